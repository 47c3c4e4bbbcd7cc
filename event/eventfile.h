#pragma once

#include "event/eventdata.h"
#include "platform/errors.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace event {

namespace sql {
class Connection;
class Error;
class Statement;
} // namespace sql

// An event file that cannot be opened or read; the message names the file and says why.
class EventOpenError : public platform::AppError {
public:
    using AppError::AppError;
};

// A change that was not written; the file still holds the state before it.
class EventWriteError : public platform::AppError {
public:
    using AppError::AppError;
};

inline constexpr qint32 EventApplicationId = 0x53504C46; // "SPLF"
// The versions of the event file's schema, each named after what it added; a new one goes
// last, with its step in the list of upgrades (eventfile.cpp).
enum EventSchema : int {
    SchemaFirst = 1,
    SchemaCash,             // cash entries and bookings marked as no sponsor payment
    SchemaLapFileChunks,    // a watched station's takes stored as appended chunks
    SchemaDonationReceipts, // the register of issued donation receipts
    SchemaEnd               // not a version: one past the latest
};
inline constexpr int EventSchemaVersion = SchemaEnd - 1;
inline constexpr QStringView EventFileSuffix = u".sponsorenlauf";

// One event file: an SQLite database that holds every input of one run. Every change is one
// transaction, written through to the disk before the call returns (rollback journal,
// synchronous FULL), so a crash leaves the state before or after it, never a mix.
class EventFile {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Opens and checks the file: an SQLite database of this program, of a schema version this
    // program knows, undamaged; for ReadWrite also one that may be changed. Throws
    // EventOpenError (platform::FileOpenError when the file cannot be read at all).
    EventFile(const QString &path, Access access);
    ~EventFile();
    EventFile(const EventFile &) = delete;
    EventFile &operator=(const EventFile &) = delete;

    // The file's path as given, as messages name it.
    const QString &path() const { return path_; }
    Access access() const { return access_; }
    const QString &code() const { return code_; }
    // The file's schema version, SchemaFirst..EventSchemaVersion: readers leave out what an
    // older file cannot hold.
    int version() const { return version_; }

    // A file of an older version is read as it is; the window upgrades it before it changes it,
    // all steps in one transaction (EventWriteError: the file stays as it was).
    bool needsUpgrade() const { return version_ < EventSchemaVersion; }
    void upgrade();

    // Everything the file holds; the bytes of stored files only when withBytes. Each is then
    // checked against the checksum written with it: a stored file whose bytes no longer match is
    // left out of the contents and named in contents.damaged, the rest reads as usual. Throws
    // EventOpenError when the file itself is damaged.
    EventContents read(bool withBytes = true);
    // The stored bytes of one lap file, checked: a damaged one throws EventOpenError with
    // DamagedFileText.
    QByteArray lapFileBytes(qint64 id);

    // Each change is a transaction of its own, unless a Change is open: then it is part of
    // that. A failed change throws EventWriteError and leaves the file as it was.
    // Stores the file after the others (keeping file.storedAt when set, else now) and sets
    // file.id.
    void addLapFile(StoredFile &file);
    void removeLapFile(qint64 id);
    void removeAllLapFiles();
    // Puts the lap file first, the others after it in their order (the first file's clock is
    // the one the others are compared with).
    void moveLapFileToFront(qint64 id);
    // Takes a stored file out of the event, by its kind and id as DamagedFile names them (a
    // list's id is StoredFile::id of the list). A kind and id naming no file is refused.
    void removeStoredFile(StoredKind kind, qint64 id);
    // Stores the list in place of the one before. For the Sponsorenliste, sponsors are its
    // sponsors in their order of first appearance: those not numbered yet are numbered
    // (NumberSponsors). Returns the event's sponsor numbers after the change.
    std::vector<NumberedSponsor> setList(ListKind kind, StoredFile &file, const std::vector<SponsorKey> &sponsors = {});
    void setSetting(QStringView key, const QString &value);
    void removeSetting(QStringView key);
    // Adds numbers as they are, for an event made from another one's contents.
    void addSponsorNumbers(const std::vector<NumberedSponsor> &numbers);
    // Stores a bank statement file after the others (keeping file.storedAt when set, else now)
    // and sets file.id.
    void addStatement(StoredFile &file);
    // Replaces the manual assignment of one booking; no shares removes it, and so its mark as no
    // sponsor payment.
    void setAssignment(const QString &key, int occurrence, const std::vector<StoredShare> &shares);
    // Marks one booking as no sponsor's payment, in place of its manual assignment.
    void setNoSponsorPayment(const QString &key, int occurrence);
    // Stores a cash entry after the others (keeping payment.enteredAt when set, else now) and
    // sets payment.id.
    void addCashPayment(StoredCashPayment &payment);
    // Takes a cash entry out; an id naming none is refused.
    void removeCashPayment(qint64 id);

    // Donation receipts: records the newly issued ones after the others (as one change); a file
    // older than SchemaDonationReceipts is refused (EventWriteError) and reads no receipts.
    void addReceipts(const std::vector<StoredReceipt> &receipts);
    // Marks a receipt cancelled, on day and for reason; one that does not exist or is
    // cancelled already is refused.
    void cancelReceipt(const QString &number, const QDate &day, const QString &reason);

    // The event day: lap files that grow while the event is open. Replaces a lap file's bytes
    // (lines taken from a watched station, a lap typed by hand or taken back) together with
    // where its watch stands and when it last delivered, in one transaction.
    void setLapFileBytes(qint64 id, const QByteArray &bytes, std::optional<qint64> watchPosition,
                         const QDateTime &lastDataAt);
    // The same when the new bytes only follow the stored ones (a take of a watched station, a
    // lap typed by hand): only `added` is written, as a chunk with its own checksum.
    void appendLapFileBytes(qint64 id, QByteArrayView added, std::optional<qint64> watchPosition,
                            const QDateTime &lastDataAt);
    // Where a lap file's watch stands; nothing: not watched.
    void setLapFileWatch(qint64 id, std::optional<qint64> watchPosition, const QDateTime &lastDataAt);
    // The clock correction of a lap file, -3600..3600 s.
    void setLapFileClockOffset(qint64 id, qint32 seconds);

    // A part of a stored file's bytes and the checksum written with it; length -1: to the end.
    struct CheckedPart {
        qsizetype length = -1;
        QByteArray sum;
    };

    // Several changes as one transaction: all of them are written by commit(), none when the
    // Change ends without it.
    class Change {
    public:
        explicit Change(EventFile &file);
        ~Change();
        Change(const Change &) = delete;
        Change &operator=(const Change &) = delete;
        void commit();

    private:
        EventFile &file_;
        bool open_ = false;
    };

private:
    friend class NewEventFile;
    struct Creating {};
    // A new, empty event at path (an empty file or none), named displayPath in messages.
    EventFile(Creating, const QString &path, const QString &displayPath, const QString &code);

    // Runs body as a transaction of its own, or as part of the open Change.
    void write(const std::function<void()> &body);
    void configure();
    void checkWritable() const;
    [[noreturn]] void failWrite(const sql::Error &error) const;
    [[noreturn]] void failRead(const sql::Error &error) const;
    [[noreturn]] void damaged() const;
    void openConnection(int flags);
    void leaveNoTrace();
    // The event day's columns of a lap file.
    static void bindLapFileDay(sql::Statement &statement, int first, const StoredFile &file);
    void readLapFileDay(const sql::Statement &rows, StoredFile &file) const;
    void requireOneChange() const;
    void validate();
    struct StoredRow {
        StoredFile file;
        std::vector<CheckedPart> sums; // the checksums written with the bytes
        QString kind;                  // of a list
    };
    std::vector<StoredRow> readStoredRows(const char *table, bool withBytes);
    void readAssignments(EventContents &contents);
    void readCashPayments(EventContents &contents);
    void readReceipts(EventContents &contents);
    void leaveOutDamaged(EventContents &contents,
                         const std::vector<std::pair<StoredKind, std::vector<CheckedPart>>> &sums);
    // Appends the chunks of lap file id to bytes, with their checksums to parts.
    void readChunks(qint64 id, QByteArray &bytes, std::vector<CheckedPart> &parts);
    void removeChunks(const char *where, qint64 id);
    void close();

    QString path_;
    Access access_;
    QString code_;
    int version_ = EventSchemaVersion;
    std::unique_ptr<sql::Connection> db_;
    bool inChange_ = false;
    bool creating_ = false; // errors then say the file cannot be made
    // A change was cut off, and this connection may not roll it back.
    mutable bool interrupted_ = false;
};

// A new event file, made complete in a temporary file beside its target and moved into place
// by commit(), so an interrupted run leaves no event file behind. Destroyed without commit(),
// it leaves nothing. Errors name the target.
class NewEventFile {
public:
    enum class Existing { Refuse, Replace };

    // Refuses (platform::FileCreateError) an existing target unless Replace.
    NewEventFile(const QString &target, const QString &code, Existing existing = Existing::Refuse);
    ~NewEventFile();
    NewEventFile(const NewEventFile &) = delete;
    NewEventFile &operator=(const NewEventFile &) = delete;

    // Everything added here is written by commit() as one transaction.
    EventFile &file() { return *file_; }
    // Adds all of contents: lap files, lists, settings and sponsor numbers (the code is the
    // one given to the constructor).
    void addContents(const EventContents &contents);
    // Writes and closes the file: after this only moving it into place is left, which cannot
    // fail for a full disk.
    void finish();
    // Finishes the file if that has not been done, and moves it into place; with
    // Existing::Refuse it fails when a file of the target's name has appeared meanwhile.
    void commit();
    // The temporary file while the event is being written (its journal lies beside it, with
    // "-journal" appended); empty once moved into place.
    const std::string &tempPath() const { return temp_.path; }

private:
    // Removes the temporary file unless it has been moved into place; declared before the
    // file so that it goes last, also when the constructor fails.
    struct TempFile {
        std::string path; // empty once moved into place
        std::string held; // the name it was made under, while it is locked
        int fd = -1;      // holds the lock
        TempFile() = default;
        TempFile(const TempFile &) = delete;
        TempFile &operator=(const TempFile &) = delete;
        ~TempFile();
        void hold(const std::string &name, int descriptor);
        // Gives up the lock (after the file's own connection is closed).
        void release();
    };

    QString target_;
    Existing existing_;
    TempFile temp_;
    std::unique_ptr<EventFile> file_;
    std::unique_ptr<EventFile::Change> change_;
};

// Removes what runs killed while making a new event left in folder: their temporary event
// files (".NAME.xxxxxxxx.tmp", an event file in the making) and journals. A file that is in use
// (locked), that cannot be locked, or that is not one of ours stays. Done when a new event is
// made in the folder or an event there is opened for changing; failures are left unreported.
void RemoveLeftoverTempFiles(const QString &folder);

// Why an SQLite call on the event file at path failed, in the user's words (German, no full
// stop): code is SQLite's extended result code, systemErrno the errno behind it (0: none).
// fileExpected: the file should be at path (false while a new event is being made).
QString EventErrorCause(int code, int systemErrno, const QString &path, bool fileExpected = true);

// "station3.txt" from "/media/stick/station3.txt": the name a stored file is listed under.
QString StoredName(const QString &path);

} // namespace event
