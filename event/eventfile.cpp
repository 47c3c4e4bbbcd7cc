/*
 * Keeps one event in a single SQLite file: opens and checks it, reads it out, changes it and makes
 * new ones. Opening goes from access checks through the connection's settings to validate, which
 * sets version_ and code_; later tests of version_ guard several uses of the newer tables. Changes
 * pass through write, in a transaction of their own or, while a Change is open, in that one. A new
 * event is built under a temporary name beside its target and gets its real name when
 * NewEventFile::commit renames it. SQLite errors leave through failRead or failWrite as exceptions
 * with German texts.
 */
#include "event/eventfile.h"

#include "event/sqlite.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/system.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <stdio.h>
#include <thread>
#include <tuple>

namespace event {

namespace {

// Version 1. Every stored file has a BLAKE2b-256 checksum of its bytes: SQLite checks its pages'
// structure, not what a blob holds, and a file that lives on a USB stick for weeks may decay.
// The tables for bank statements, manual assignments, clock corrections and
// watched files are here from the start, so that later features add rows, not a new schema.
constexpr const char *SchemaSql = R"sql(
CREATE TABLE event (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    code TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE lap_file (
    id INTEGER PRIMARY KEY,
    position INTEGER NOT NULL UNIQUE,
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    bytes BLOB NOT NULL,
    checksum BLOB NOT NULL,
    imported_at TEXT NOT NULL,
    origin TEXT NOT NULL DEFAULT 'import' CHECK (origin IN ('import', 'hand')),
    clock_offset INTEGER NOT NULL DEFAULT 0 CHECK (clock_offset BETWEEN -3600 AND 3600),
    watch_position INTEGER CHECK (watch_position >= 0),
    last_data_at TEXT
);
CREATE TABLE list (
    kind TEXT PRIMARY KEY CHECK (kind IN ('participants', 'sponsors')),
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    bytes BLOB NOT NULL,
    checksum BLOB NOT NULL,
    loaded_at TEXT NOT NULL
);
CREATE TABLE setting (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE sponsor (
    number INTEGER PRIMARY KEY CHECK (number BETWEEN 1 AND 9999),
    name TEXT NOT NULL,
    address TEXT NOT NULL,
    UNIQUE (name, address)
);
CREATE TABLE bank_statement (
    id INTEGER PRIMARY KEY,
    position INTEGER NOT NULL UNIQUE,
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    bytes BLOB NOT NULL,
    checksum BLOB NOT NULL,
    imported_at TEXT NOT NULL
);
CREATE TABLE manual_assignment (
    booking_key TEXT NOT NULL,
    occurrence INTEGER NOT NULL CHECK (occurrence >= 0),
    part INTEGER NOT NULL CHECK (part >= 0),
    sponsor_number INTEGER NOT NULL CHECK (sponsor_number BETWEEN 1 AND 9999),
    cents INTEGER NOT NULL,
    PRIMARY KEY (booking_key, occurrence, part)
);
)sql";

// A watched station's file grows by a few lines at a time. Each take appends the new bytes as a
// chunk with a checksum of its own, so that a take writes what is new rather than the whole file
// again; a file's bytes are those in lap_file followed by its chunks in order. An older file
// holds no chunks: the table alone converts it.
constexpr const char *LapFileChunksSql = R"sql(
CREATE TABLE lap_file_chunk (
    lap_file INTEGER NOT NULL,
    position INTEGER NOT NULL CHECK (position >= 1),
    bytes BLOB NOT NULL,
    checksum BLOB NOT NULL,
    PRIMARY KEY (lap_file, position)
);
)sql";

// One step from the version before to `version`: its statements, then, where the step moves
// rows into a new form, convert. Both run inside the upgrade's transaction; convert changes rows,
// never the schema, so that a new file gets the same schema from the statements alone.
struct SchemaStep {
    int version;
    const char *sql;
    // Null where the statements alone make the new form. createSchema leaves it alone, as a new
    // file has no rows to move; upgrade calls it right after the step's own statements.
    void (*convert)(sql::Connection &db) = nullptr;
};

// Cash a sponsor handed over, and the bank bookings the treasurer set aside as no sponsor's
// money (by the booking's key and occurrence, as manual_assignment names them).
constexpr const char *CashSql = R"sql(
CREATE TABLE cash_payment (
    id INTEGER PRIMARY KEY,
    sponsor_number INTEGER NOT NULL CHECK (sponsor_number BETWEEN 1 AND 9999),
    cents INTEGER NOT NULL CHECK (cents > 0),
    date TEXT NOT NULL,
    received_by TEXT NOT NULL,
    entered_at TEXT NOT NULL
);
CREATE TABLE no_sponsor_payment (
    booking_key TEXT NOT NULL,
    occurrence INTEGER NOT NULL CHECK (occurrence >= 0),
    PRIMARY KEY (booking_key, occurrence)
);
)sql";

// The steps have to stand in rising order of version, because createSchema and upgrade run them in
// list order and a later step may build on an earlier one's tables. A further step also needs
// EventSchemaVersion raised to its number: createSchema stops there by default, expectedSchema
// builds its models up to there, and validate refuses a file above it.
const std::vector<SchemaStep> &schemaSteps()
{
    static const std::vector<SchemaStep> steps = {
        {SchemaCash, CashSql},
        {SchemaLapFileChunks, LapFileChunksSql},
        {SchemaDonationReceipts, R"sql(
CREATE TABLE donation_receipt (
    number TEXT PRIMARY KEY,
    position INTEGER NOT NULL UNIQUE,
    issued_on TEXT NOT NULL,
    sponsor_number INTEGER NOT NULL CHECK (sponsor_number BETWEEN 1 AND 9999),
    sponsor_name TEXT NOT NULL,
    cents INTEGER NOT NULL CHECK (cents > 0),
    first_day TEXT NOT NULL,
    last_day TEXT NOT NULL,
    collective INTEGER NOT NULL CHECK (collective IN (0, 1)),
    replaces TEXT NOT NULL,
    pdf BLOB NOT NULL,
    checksum BLOB NOT NULL,
    cancelled_on TEXT,
    cancel_reason TEXT NOT NULL
);
CREATE TABLE donation_receipt_gift (
    number TEXT NOT NULL REFERENCES donation_receipt (number),
    booking_key TEXT NOT NULL,
    occurrence INTEGER NOT NULL CHECK (occurrence >= 0),
    sponsor_number INTEGER NOT NULL CHECK (sponsor_number BETWEEN 1 AND 9999),
    PRIMARY KEY (number, booking_key, occurrence, sponsor_number)
);
)sql"},
    };
    return steps;
}

// The schema of a new file: the first version and every step after it.
void createSchema(sql::Connection &db, int upTo = EventSchemaVersion)
{
    // The first version's tables come before the steps, which are then taken up to and including
    // upTo. expectedSchema passes older versions to get their models, while a new event takes the
    // default and so the newest form.
    db.exec(SchemaSql);
    for (const SchemaStep &step : schemaSteps())
        if (step.version <= upTo)
            db.exec(step.sql);
}

using SchemaEntry = std::tuple<QString, QString, QString, QString>;

// Returns a set, so that the order in which the tables were made does not count. sqlite_schema
// also lists the indexes SQLite makes itself for UNIQUE and PRIMARY KEY, so these are compared
// too. The root page is left out on purpose: it depends on how a file grew and may differ between
// two files of the same schema.
std::set<SchemaEntry> schemaOf(sql::Connection &db)
{
    std::set<SchemaEntry> entries;
    sql::Statement rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    while (rows.step())
        entries.insert(SchemaEntry(rows.text(0), rows.text(1), rows.text(2), rows.text(3)));
    return entries;
}

// What a file of a version holds in its schema table, made by SQLite itself so that the
// comparison does not depend on how SQLite stores the statements.
const std::set<SchemaEntry> &expectedSchema(int version)
{
    // Built once, at the first call, with one in-memory database for each version from SchemaFirst
    // to the newest. The models sit in version order, which is what the index at the end counts
    // on.
    static const std::vector<std::set<SchemaEntry>> expected = [] {
        std::vector<std::set<SchemaEntry>> schemas;
        for (int v = SchemaFirst; v <= EventSchemaVersion; ++v) {
            sql::Connection db(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            createSchema(db, v);
            schemas.push_back(schemaOf(db));
        }
        return schemas;
    }();
    // SchemaFirst has index 0, the version after it index 1. validate has refused versions outside
    // this range before it asks; at() would throw for one that slipped past.
    return expected.at(std::size_t(version - SchemaFirst));
}

// Times are stored in UTC with milliseconds, so that the text means the same on a computer in
// another time zone: 14:30 two hours ahead of UTC is written as 12:30 with a trailing Z. parseTime
// reads this form back.
QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Nothing is returned for a text that is no time. The callers take that as damage where the column
// must hold a time, rather than going on with an invalid QDateTime.
std::optional<QDateTime> parseTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

// As large as a lap file the program reads at all.
constexpr qsizetype MaxStoredLapFileBytes = qsizetype(1) << 30;

QByteArray checksum(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
}

// Whether each part of the bytes has its checksum; a last part of length -1 runs to the end.
bool partsMatch(QByteArrayView bytes, const std::vector<EventFile::CheckedPart> &parts)
{
    // The parts lie end to end, and `at` is where the next one begins. With 150 bytes and parts of
    // 100, 20 and 30, the slices begin at 0, 100 and 120, and `at` ends at 150.
    qsizetype at = 0;
    for (const EventFile::CheckedPart &part : parts) {
        // An open length takes whatever is left, so it makes sense only for the last part.
        // readChunks replaces it by the real length as soon as another part follows.
        const qsizetype length = part.length < 0 ? bytes.size() - at : part.length;
        // The bounds are tested before the slice is taken, since sliced() must not be asked for
        // bytes beyond the end.
        if (length < 0 || at + length > bytes.size() || checksum(bytes.sliced(at, length)) != part.sum)
            return false;
        at += length;
    }
    // Bytes that no part covers are a mismatch too, even when each part by itself is right.
    return at == bytes.size();
}

// Whether each file's bytes have their checksums, the files shared out over the processors.
std::vector<char> checksumsMatch(const std::vector<StoredFile *> &files,
                                 const std::vector<std::pair<StoredKind, std::vector<EventFile::CheckedPart>>> &sums)
{
    // hardware_concurrency may return 0 when the number is not known; the clamp makes that one
    // worker. Four is the upper limit.
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    // One char for each file, not vector<bool>: the workers write neighbouring entries at the same
    // time, and packed bits in one byte would be a data race.
    std::vector<char> match(files.size(), 0);
    std::vector<std::future<void>> done;
    // No more tasks are started than there are files; with two files and four workers, two tasks
    // take one file each.
    for (std::size_t w = 0; w < std::min(workers, files.size()); ++w)
        done.push_back(std::async(std::launch::async, [&files, &sums, &match, w, workers] {
            // Each worker steps by the number of workers, so no file is checked twice. With four
            // workers and ten files, worker 0 takes 0, 4 and 8, worker 1 takes 1, 5 and 9, worker
            // 2 takes 2 and 6, and worker 3 takes 3 and 7.
            for (std::size_t i = w; i < files.size(); i += workers)
                match[i] = partsMatch(files[i]->bytes, sums[i].second);
        }));
    // get() waits and passes on an exception from a worker. Should one throw, the other futures
    // from std::async still wait when they are destroyed, before `match`, which their tasks write
    // to, goes away.
    for (std::future<void> &result : done)
        result.get();
    return match;
}

QString DamagedCause()
{
    return QStringLiteral("Ihr Inhalt passt nicht mehr zu der Prüfsumme, die beim Speichern berechnet wurde.");
}

// These texts are the ones the list table's CHECK allows and removeStoredFile's statements name; a
// change here has to be made there as well.
QString listKindText(ListKind kind)
{
    return kind == ListKind::Participants ? QStringLiteral("participants") : QStringLiteral("sponsors");
}

// The event's folder, or the file itself, is gone since it was opened (a stick pulled, the
// folder deleted): that, not a lack of rights, is why SQLite cannot go on. Empty when both are
// there. A file being made is not looked for: it is not at its name yet.
QString goneCause(const QString &path, bool fileExpected)
{
    // The folder is looked at first: when it is gone the file is gone too, and the folder is the
    // more useful thing to name.
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder))
        return QStringLiteral("Ihr Ordner \"%1\" ist nicht mehr vorhanden").arg(folder);
    if (fileExpected && !QFileInfo::exists(path))
        return QStringLiteral("Die Datei ist nicht mehr vorhanden; sie wurde gelöscht oder verschoben");
    return {};
}

} // namespace

// Turns an SQLite result into a sentence for the user. `code` may be an extended code; systemErrno
// is the system's own error, or 0 if there was none. fileExpected is false while an event is being
// made, so that a file not yet under its name is not reported as deleted.
QString EventErrorCause(int code, int systemErrno, const QString &path, bool fileExpected)
{
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, or 3 * 256
    // + 10, and 778 & 0xff gives 10, SQLITE_IOERR. The cases below can so stand for whole families
    // of codes.
    const int primary = code & 0xff;
    // Whatever SQLite calls it, a folder or file that went away is named as such.
    if (primary == SQLITE_READONLY || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        if (const QString gone = goneCause(path, fileExpected); !gone.isEmpty())
            return gone;
    }
    switch (primary) {
    case SQLITE_FULL:
        return platform::systemErrorText(ENOSPC);
    case SQLITE_READONLY:
        // This compares the full code, since the primary one no longer tells a moved file from a
        // protected one. It is reached when something still lies under the name, as goneCause has
        // dealt with a missing file above.
        if (code == SQLITE_READONLY_DBMOVED)
            return QStringLiteral("Die Datei wurde seit dem Öffnen ersetzt oder verschoben");
        return QStringLiteral("Die Datei ist schreibgeschützt");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
        return QStringLiteral("Ein anderes Programm ändert sie gerade");
    case SQLITE_NOMEM:
        return platform::systemErrorText(ENOMEM);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Sie ist beschädigt");
    case SQLITE_TOOBIG:
    case SQLITE_NOLFS:
        return platform::systemErrorText(EFBIG);
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return platform::systemErrorText(EACCES);
    case SQLITE_NOTFOUND:
        return QStringLiteral("Die gespeicherte Datei gibt es in ihr nicht");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("Ein Wert liegt außerhalb dessen, was sie aufnehmen kann");
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        // A failed read or write the system gave no reason for is still one.
        return platform::systemErrorText(systemErrno != 0 ? systemErrno : EIO);
    default:
        break;
    }
    // Reached by codes without a case of their own. The system's reason is preferred, because it
    // tells the user more than SQLite's number.
    if (systemErrno != 0)
        return platform::systemErrorText(systemErrno);
    return QStringLiteral("Die Datenbank meldet den unerwarteten Fehler %1").arg(code);
}

namespace {

QString readOnlyCause(const QString &path)
{
    // Looks for what would stop a change before SQLite is asked, and returns an empty text if
    // nothing does. The file itself comes first, then its folder.
    const std::string native = platform::nativeName(path);
    platform::FileStatus st;
    // No write bit for anyone counts as protected, whatever the access check below would say for
    // this user. Mode 0444 & 0222 is 0 and stops here; 0644 & 0222 leaves 0200 and goes on.
    if (platform::fileStatus(native, st) == 0 && (st.permissions & 0222) == 0)
        return QStringLiteral("Die Datei ist schreibgeschützt");
    if (const int code = platform::checkAccess(native, true))
        return platform::systemErrorText(code);
    // SQLite writes its journal beside the file.
    if (const int code = platform::checkAccess(platform::nativeName(QFileInfo(path).absolutePath()), true))
        return QStringLiteral("In ihren Ordner kann nicht geschrieben werden: %1").arg(platform::systemErrorText(code));
    return {};
}

// A URI naming the file (an absolute name) as one that nothing changes while it is read, so
// that SQLite neither locks it nor looks for (or makes) files beside it.
std::string immutableUri(const std::string &native)
{
    std::string uri = "file:";
    std::string path = native;
    std::replace(path.begin(), path.end(), '\\', '/');
    // A drive ("C:/...") or a share ("//server/...") after an empty authority.
    if (!path.starts_with('/') || path.starts_with("//"))
        uri += "//";
    if (!path.starts_with('/'))
        uri += '/';
    static constexpr char hex[] = "0123456789ABCDEF";
    // Bytes outside the plain set are written as % and two hex digits. This matters most for '?',
    // '#' and '%', which would otherwise end the path or start an escape: '?' is 0x3F and becomes
    // %3F. A letter outside ASCII is encoded byte by byte. The zero byte is tested apart because
    // strchr would find the string's own end.
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z')
            || (byte != 0 && std::strchr("/-._~:", c)))
            uri += c;
        else
            uri += {'%', hex[byte >> 4], hex[byte & 15]};
    }
    return uri + "?immutable=1";
}

// Syncs the folder that holds `path`. A rename changes the folder, not the file, so this is what
// helps the new name survive a power cut.
void fsyncFolder(const std::string &path)
{
    const std::string folder = platform::nativeName(QFileInfo(platform::fromNativeName(path)).absolutePath());
    const int fd = platform::openFolderForSync(folder);
    if (fd >= 0) {
        // The file is in place already; a folder that cannot be synced changes nothing for it.
        platform::syncFile(fd);
        platform::closeFile(fd);
    }
}

// The temporary files this process is making now: never leftovers, whatever their lock says.
std::mutex &tempsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Native names, entered by TempFile::hold and taken out by TempFile::release. Each use has to hold
// tempsMutex.
std::set<std::string> &tempsInUse()
{
    static std::set<std::string> names;
    return names;
}

// The first bytes of a file, as many as there are up to size.
QByteArray headOf(const std::string &path, int size)
{
    // A file that cannot be opened gives an empty result, and a failed read gives what came before
    // it. Neither matches what the callers compare with, so such a file is not taken for ours.
    const int fd = platform::openForReading(path);
    if (fd < 0)
        return {};
    QByteArray head(size, '\0');
    qsizetype have = 0;
    // One read may return fewer bytes than asked for, hence the loop; 0 is the end of the file and
    // a negative number an error.
    while (have < size) {
        const std::ptrdiff_t n = platform::readFile(fd, head.data() + have, std::size_t(size - have));
        if (n <= 0)
            break;
        have += n;
    }
    platform::closeFile(fd);
    head.truncate(have);
    return head;
}

// An event file being made (SQLite's header with this program's application id), or one
// killed before its first byte.
bool isEventInTheMaking(const std::string &path, std::int64_t size)
{
    if (size == 0)
        return true;
    // 72 bytes are just enough: SQLite's header keeps the application id in the four bytes from
    // offset 68. The size test below makes a shorter file fail.
    const QByteArray head = headOf(path, 72);
    const QByteArray id = QByteArray::fromHex("53504C46"); // EventApplicationId, big-endian
    return head.size() == 72 && head.startsWith(QByteArrayView("SQLite format 3\0", 16)) && head.mid(68, 4) == id;
}

// SQLite's rollback journal, or one killed before its first byte.
bool isJournal(const std::string &path, std::int64_t size)
{
    // A file with fewer than eight bytes gives a shorter array, which does not equal the
    // eight-byte magic.
    return size == 0 || headOf(path, 8) == QByteArray::fromHex("d9d505f920a163d7");
}

} // namespace

// Clears away what a killed run left in the folder while it made an event. A file goes only if its
// name has the right form, this process is not using it, it can be locked, it is still the file
// first looked at, and its first bytes fit. Failures are passed over, as an untidy folder is no
// reason to stop the caller.
void RemoveLeftoverTempFiles(const QString &folder)
{
    // A name from NewEventFile: a dot, the target's name, a dot, eight lowercase hex digits and
    // ".tmp", such as ".lauf.000000ab.tmp". The wildcards of the folder listing are wider than
    // this, so the pattern decides. The two places have to be changed together.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]{8}\\.tmp$"));
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".*.tmp"), QStringLiteral(".*.tmp-journal")},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        const bool journal = name.endsWith(u"-journal");
        // "-journal" has eight characters, so chopping them gives the name of the file the journal
        // belongs to, and both kinds pass the same tests.
        const QString main = journal ? name.chopped(8) : name;
        if (!pattern.match(main).hasMatch())
            continue;
        const std::string path = platform::nativeName(dir.filePath(main));
        {
            // The lock covers the look-up alone and is released before the slower work on the
            // file.
            const std::lock_guard guard(tempsMutex());
            if (tempsInUse().contains(path))
                continue;
        }
        platform::FileStatus st;
        if (journal) {
            // A journal whose file is gone belongs to nothing any more; one whose file is there
            // goes with that file.
            const std::string journalPath = path + "-journal";
            if (platform::fileStatus(path, st, false) == ENOENT && platform::fileStatus(journalPath, st, false) == 0
                && st.kind == platform::FileKind::Regular && isJournal(journalPath, st.size))
                platform::removeFile(journalPath);
            continue;
        }
        if (platform::fileStatus(path, st, false) != 0 || st.kind != platform::FileKind::Regular)
            continue;
        // A file that cannot be locked (in use, or no locks here) or is not ours stays.
        const int fd = platform::openForWriting(path);
        if (fd < 0)
            continue;
        // Taking the lock proves that no other run holds the file, and equal ids prove that the
        // opened file is the one looked at by name, not another put there in between. The content
        // is tested under the lock, as it could still change before.
        platform::FileStatus locked;
        if (platform::tryLockFile(fd) == 0 && platform::fileStatus(fd, locked) == 0 && locked.id == st.id
            && isEventInTheMaking(path, locked.size)) {
            // The journal goes before its file, and the lock is kept until both are gone. If this
            // run is killed in between, a file is left that the next cleaning recognises again.
            platform::FileStatus log;
            if (platform::fileStatus(path + "-journal", log, false) == 0 && log.kind == platform::FileKind::Regular)
                platform::removeFile(path + "-journal");
            platform::removeFile(path);
        }
        platform::closeFile(fd);
    }
}

// The name under which a file from this path is shown: the part after the last separator, so
// "/a/b/runden.txt" gives "runden.txt".
QString StoredName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Opens an existing event. The plain reasons for failure (missing, a folder, no regular file, no
// right to read) are sorted out before SQLite is asked, because its own errors would not tell them
// apart as well. After that come the connection, validate and, for a writer, the journal settings.
// Whatever fails throws, so a constructed object has passed validation.
EventFile::EventFile(const QString &path, Access access) : path_(path), access_(access)
{
    const std::string native = platform::nativeName(path);
    platform::FileStatus st;
    // A path that has no native name is reported like a file that does not exist.
    const int statusCode = native.empty() ? ENOENT : platform::fileStatus(native, st);
    if (statusCode != 0)
        throw platform::FileOpenError(QStringLiteral("Die Veranstaltung \"%1\" kann nicht geöffnet werden. %2")
                                          .arg(path, platform::systemErrorText(statusCode)));
    if (st.kind == platform::FileKind::Directory)
        throw platform::FileOpenError(QStringLiteral("Die Veranstaltung \"%1\" kann nicht geöffnet werden. %2")
                                          .arg(path, platform::systemErrorText(EISDIR)));
    if (st.kind != platform::FileKind::Regular)
        throw EventOpenError(QStringLiteral("Die Datei \"%1\" ist keine Veranstaltung.").arg(path));
    if (const int code = platform::checkAccess(native, false))
        throw platform::FileOpenError(QStringLiteral("Die Veranstaltung \"%1\" kann nicht geöffnet werden. %2")
                                          .arg(path, platform::systemErrorText(code)));

    if (access == Access::ReadWrite) {
        if (const QString cause = readOnlyCause(path); !cause.isEmpty()) {
            // What the file is matters more than whether it may be changed; but a file whose
            // interrupted change needs rolling back can only be read once it may be changed.
            access_ = Access::ReadOnly;
            // Opening and validating read-only serves to find the better message: a foreign or
            // damaged file throws from here and is reported as such. If it is a good event, the
            // code goes on to the cause that stops writing.
            try {
                openConnection(SQLITE_OPEN_READONLY);
                validate();
            } catch (const EventOpenError &) {
                // Set by failRead when the file waits for a rollback. That error would tell the
                // user to open the event in the window, which cannot help while the file is
                // protected, so the cause is reported instead.
                if (!interrupted_)
                    throw;
            }
            close();
            throw EventOpenError(
                QStringLiteral("Die Veranstaltung \"%1\" kann nicht geändert werden. %2").arg(path, cause));
        }
        openConnection(SQLITE_OPEN_READWRITE);
    } else {
        openConnection(SQLITE_OPEN_READONLY);
    }
    // Validation comes before the journal mode is set, so that another program's database is
    // refused before this code changes anything about it.
    validate();
    if (access_ == Access::ReadWrite) {
        try {
            // A file of another journal mode is turned into this one; a rollback journal leaves
            // no file beside the event once it is closed.
            if (db_->queryText("PRAGMA journal_mode=DELETE").compare(u"delete", Qt::CaseInsensitive) != 0)
                throw EventOpenError(
                    QStringLiteral("Die Veranstaltung \"%1\" kann nicht geändert werden. Ihr Journal lässt sich "
                                   "nicht umstellen")
                        .arg(path));
            // This setting belongs to the connection and is not kept in the file, so it is made at
            // each opening for writing. With FULL, SQLite syncs at the critical moments of a
            // commit, so a power cut should not spoil the file.
            db_->exec("PRAGMA synchronous=FULL");
        } catch (const sql::Error &error) {
            failRead(error);
        }
        // A reader changes nothing beside the file; a window may tidy up its folder.
        RemoveLeftoverTempFiles(QFileInfo(path).absolutePath());
    }
}

// Makes the database of a new event at `path`, the temporary name, while messages name
// displayPath, the target the user chose. creating_ makes failWrite report a failed creation
// rather than a lost change. validate is not run: what it would check is written here.
EventFile::EventFile(Creating, const QString &path, const QString &displayPath, const QString &code)
    : path_(displayPath),
      access_(Access::ReadWrite),
      code_(code),
      creating_(true)
{
    try {
        db_ = std::make_unique<sql::Connection>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        configure();
        // Both settings come before the transaction, because SQLite does not let them be changed
        // inside one.
        db_->exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
        sql::Transaction transaction(*db_);
        createSchema(*db_);
        db_->exec(QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2")
                      .arg(EventApplicationId)
                      .arg(EventSchemaVersion)
                      .toUtf8()
                      .constData());
        sql::Statement insert(*db_, "INSERT INTO event (id, code, created_at) VALUES (1, ?, ?)");
        insert.bind(1, code).bind(2, timeText(QDateTime::currentDateTimeUtc())).run();
        transaction.commit();
    } catch (const sql::Error &error) {
        failWrite(error);
    }
}

EventFile::~EventFile() = default;

// Settings of the connection, not of the file: each new connection needs them again, which is why
// openConnection calls this after leaveNoTrace may have replaced db_.
void EventFile::configure()
{
    sqlite3 *db = db_->handle();
    // The settings SQLite advises for database files from untrusted sources.
    db_->check(sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr));
    db_->check(sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr));
    db_->check(sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr));
    db_->check(sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr));
    // cell_size_check makes SQLite test pages more closely as it loads them, so damage shows up
    // earlier. With mmap_size=0 the file is read by ordinary calls, and a failed read comes back
    // as an error; on mapped memory it could end the program with a signal.
    db_->exec("PRAGMA cell_size_check=ON; PRAGMA mmap_size=0");
    // A reader waits while the window writes a change, rather than failing.
    db_->check(sqlite3_busy_timeout(db, 10000));
}

// Connects to path_ with the given flags. leaveNoTrace has to come first for a reader, as it may
// swap the connection; the settings and query_only would be lost with the old one.
void EventFile::openConnection(int flags)
{
    try {
        db_ = std::make_unique<sql::Connection>(path_, flags);
        if (flags & SQLITE_OPEN_READONLY)
            leaveNoTrace();
        configure();
        if (flags & SQLITE_OPEN_READONLY)
            db_->exec("PRAGMA query_only=ON");
    } catch (const sql::Error &error) {
        // After an error no half-configured connection stays behind; checkWritable takes an empty
        // db_ as not writable.
        db_.reset();
        failRead(error);
    }
}

// A reader changes nothing beside the file: SQLite would give an event in write-ahead-log mode a
// "-wal" and a "-shm" file to read it (a file of a rollback journal it reads as it is, under a
// shared lock that keeps a window's change out while it reads). Such a file, whole in itself,
// is read as an unchangeable one; one whose latest changes are still in its log is refused.
void EventFile::leaveNoTrace()
{
    sqlite3_file *file = nullptr;
    db_->check(sqlite3_file_control(db_->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file));
    // Read through SQLite's own descriptor: closing another one would end SQLite's locks.
    unsigned char header[20] = {};
    // The first 20 bytes are enough to learn the journal mode. A short read does not return
    // SQLITE_OK and so ends here too.
    if (!file || !file->pMethods || file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
        return; // too short to be a database: validation says so
    // In SQLite's file format, bytes 18 and 19 are the write and read versions: 1 stands for a
    // rollback journal, 2 for a write-ahead log. With neither at 2, the connection already made is
    // kept.
    if (header[18] != 2 && header[19] != 2)
        return;
    const std::string native = platform::nativeName(path_);
    platform::FileStatus log;
    // An empty or absent log means that the main file holds everything. A log with content holds
    // commits that an immutable reading would miss, so the event would look older than it is.
    if (platform::fileStatus(native + "-wal", log, false) == 0
        && (log.kind != platform::FileKind::Regular || log.size > 0))
        throw EventOpenError(QStringLiteral("Die Veranstaltung \"%1\" ist gerade in einem anderen Programm geöffnet, "
                                            "oder ihre letzten Änderungen stehen noch in der Datei \"%1-wal\". Sie "
                                            "kann erst wieder gelesen werden, wenn sie einmal im Programmfenster "
                                            "geöffnet wurde.")
                                 .arg(path_));
    // The first connection is closed before the second is opened. From here on SQLite takes no
    // locks and ignores later changes to the file; that is the price for making no files beside
    // it.
    db_.reset();
    db_ = std::make_unique<sql::Connection>(immutableUri(platform::nativeName(QFileInfo(path_).absoluteFilePath())),
                                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

void EventFile::close()
{
    db_.reset();
}

// Decides whether the open database is an event this program can read, and sets version_ and code_
// on the way. The order counts: whose file it is, then its version, then its soundness, so that
// the message names the first thing that is wrong. Each later test relies on the ones before it.
void EventFile::validate()
{
    try {
        // SQLite keeps the id as a signed 32-bit number, hence the cast before comparing.
        if (qint32(db_->queryInt("PRAGMA application_id")) != EventApplicationId) {
            // An empty database is no program's: a file of no program at all.
            if (db_->queryInt("PRAGMA application_id") == 0 && db_->queryInt("SELECT count(*) FROM sqlite_schema") == 0)
                throw EventOpenError(QStringLiteral("Die Datei \"%1\" ist keine Veranstaltung.").arg(path_));
            throw EventOpenError(
                QStringLiteral(
                    "Die Datei \"%1\" ist keine Veranstaltung, sondern die Datenbank eines anderen Programms.")
                    .arg(path_));
        }
        const qint64 version = db_->queryInt("PRAGMA user_version");
        if (version > EventSchemaVersion)
            throw EventOpenError(QStringLiteral("Die Veranstaltung \"%1\" wurde mit einer neueren Programmversion "
                                                "gespeichert und kann mit dieser nicht geöffnet werden.")
                                     .arg(path_));
        if (version < SchemaFirst)
            damaged();
        version_ = int(version);
        // quick_check answers with the single text "ok" or with a description of what is wrong. It
        // leaves out the comparison of indexes with their tables that integrity_check makes, which
        // saves time at each opening.
        if (db_->queryText("PRAGMA quick_check") != QStringLiteral("ok"))
            damaged();
        // The comparison is exact, so an additional table, index, view or trigger counts as damage
        // just like a missing one. version_ has to be set by now, as an older file is measured
        // against the schema of its own version.
        if (schemaOf(*db_) != expectedSchema(version_))
            damaged();
        sql::Statement event(*db_, "SELECT code FROM event");
        if (!event.step())
            damaged();
        code_ = event.text(0);
        // The second step asks for a further row: the event table must hold exactly one.
        if (!IsValidEventCode(code_) || event.step())
            damaged();
    } catch (const sql::Error &error) {
        failRead(error);
    }
}

// Throws and does not return. Callers count on that: many use the value they have just found
// missing or out of range on the very next line.
void EventFile::damaged() const
{
    throw EventOpenError(QStringLiteral("Die Veranstaltung \"%1\" ist beschädigt.").arg(path_));
}

// Turns an SQLite error from opening or reading into the exception for the user. What concerns the
// file's content becomes an EventOpenError; what the system or its rights prevented becomes a
// FileOpenError with EventErrorCause's reason.
void EventFile::failRead(const sql::Error &error) const
{
    switch (error.primaryCode()) {
    case SQLITE_NOTADB:
        throw EventOpenError(QStringLiteral("Die Datei \"%1\" ist keine Veranstaltung.").arg(path_));
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG:
    case SQLITE_SCHEMA:
        // There is no break because damaged() throws; control cannot run on into the busy case.
        damaged();
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw EventOpenError(
            QStringLiteral("Die Veranstaltung \"%1\" wird gerade von einem anderen Programm geändert.").arg(path_));
    case SQLITE_READONLY:
        // A change was cut off and its journal still has to be rolled back, which a read-only
        // connection may not do. interrupted_ lets the constructor tell this case from other open
        // errors.
        if (error.code() == SQLITE_READONLY_ROLLBACK) {
            interrupted_ = true;
            throw EventOpenError(
                QStringLiteral("Die Veranstaltung \"%1\" wurde bei einer Änderung unterbrochen und kann "
                               "erst wieder gelesen werden, wenn sie einmal im Programmfenster "
                               "geöffnet wurde.")
                    .arg(path_));
        }
        break;
    default:
        break;
    }
    throw platform::FileOpenError(
        QStringLiteral("Die Veranstaltung \"%1\" kann nicht geöffnet werden. %2")
            .arg(path_, EventErrorCause(error.code(), error.systemErrno(), path_, !creating_)));
}

// The counterpart for changes. The two exception types tell callers whether a new event could not
// be made or a change to an existing one was not stored.
void EventFile::failWrite(const sql::Error &error) const
{
    if (creating_)
        throw platform::FileCreateError(
            QStringLiteral("Die Veranstaltung \"%1\" kann nicht angelegt werden. %2")
                .arg(path_, EventErrorCause(error.code(), error.systemErrno(), path_, !creating_)));
    throw EventWriteError(
        QStringLiteral("Die Änderung wurde nicht gespeichert. Die Veranstaltung \"%1\" kann nicht geändert werden. %2")
            .arg(path_, EventErrorCause(error.code(), error.systemErrno(), path_, !creating_)));
}

// Called before a transaction is begun, so that a reader or a closed file gets a clear message
// rather than an SQLite error.
void EventFile::checkWritable() const
{
    if (access_ != Access::ReadWrite || !db_)
        throw EventWriteError(QStringLiteral("Die Änderung wurde nicht gespeichert. Die Veranstaltung \"%1\" ist nur "
                                             "zum Lesen geöffnet.")
                                  .arg(path_));
}

// Runs `body` as one change: either all of its statements take effect or none. Only sql::Error is
// translated here; an exception that already carries a text for the user, such as EventWriteError
// from cancelReceipt, passes through as it is.
void EventFile::write(const std::function<void()> &body)
{
    checkWritable();
    try {
        // Inside a Change the body joins the transaction that is open already, since SQLite does
        // not nest BEGIN. Nothing is committed here; that is left to Change::commit, and its
        // destructor rolls back if that is not reached.
        if (inChange_) {
            body();
            return;
        }
        sql::Transaction transaction(*db_);
        body();
        // Reached only when the body returned normally, so an exception leaves without a commit.
        transaction.commit();
    } catch (const sql::Error &error) {
        failWrite(error);
    }
}

// Reads the event into one structure, from the lap files to the receipts. A value that the program
// could not have written makes the whole event damaged, while a stored file whose bytes no longer
// fit is dropped by itself at the end. With withBytes false, the stored files come without their
// content and are not checked.
EventContents EventFile::read(bool withBytes)
{
    EventContents contents;
    contents.code = code_;
    // Each stored file with the checksum written with its bytes, checked at the end.
    std::vector<std::pair<StoredKind, std::vector<CheckedPart>>> sums;
    // Splits the rows into the files for the caller and their checksums, and appends to `sums` in
    // the same order. leaveOutDamaged pairs the two by index, so each new group of files has to be
    // added in the same place in both methods.
    const auto take = [&sums](std::vector<StoredRow> &rows, StoredKind kind) {
        std::vector<StoredFile> files;
        for (StoredRow &row : rows) {
            sums.emplace_back(kind, std::move(row.sums));
            files.push_back(std::move(row.file));
        }
        return files;
    };
    try {
        std::vector<StoredRow> laps = readStoredRows("lap_file", withBytes);
        contents.lapFiles = take(laps, StoredKind::LapFile);
        for (StoredRow &row : readStoredRows("list", withBytes)) {
            // The table is keyed by kind, so a second row of one kind or an unknown kind cannot
            // come from this program and is taken as damage. Ordering by kind puts "participants"
            // before "sponsors".
            const bool participants = row.kind == listKindText(ListKind::Participants);
            std::optional<StoredFile> &slot = participants ? contents.participants : contents.sponsors;
            if ((!participants && row.kind != listKindText(ListKind::Sponsors)) || slot)
                damaged();
            // By kind, participants first: the order leaveOutDamaged expects.
            sums.emplace_back(participants ? StoredKind::ParticipantList : StoredKind::SponsorList,
                              std::move(row.sums));
            slot = std::move(row.file);
        }
        sql::Statement settings(*db_, "SELECT key, value FROM setting");
        while (settings.step())
            contents.settings.insert(settings.text(0), settings.text(1));
        // A setting that is absent is fine and leaves the default to the reader. One that is there
        // but is no number, or lies outside low to high, fails.
        const auto inRange = [&contents](QStringView key, int low, int high) {
            if (!contents.setting(key))
                return true;
            const std::optional<int> value = contents.intSetting(key);
            return value && *value >= low && *value <= high;
        };
        if (!inRange(keys::MinLapSeconds, MinLapSecondsLow, MinLapSecondsHigh)
            || !inRange(keys::Columns, ColumnsLow, ColumnsHigh))
            damaged();
        sql::Statement sponsors(*db_, "SELECT number, name, address FROM sponsor ORDER BY number");
        while (sponsors.step()) {
            NumberedSponsor sponsor;
            const qint64 number = sponsors.int64(0);
            // Checked before the number is narrowed to int, so that a huge value cannot wrap into
            // the valid range.
            if (number < 1 || number > MaxSponsors)
                damaged();
            sponsor.number = int(number);
            sponsor.sponsor = {sponsors.text(1), sponsors.text(2)};
            contents.sponsorNumbers.push_back(std::move(sponsor));
        }
        std::vector<StoredRow> statements = readStoredRows("bank_statement", withBytes);
        contents.statements = take(statements, StoredKind::Statement);
        readAssignments(contents);
        // A file that has not been upgraded lacks the newer tables, and a query on them would fail
        // and be reported as damage. Without them the lists simply stay empty.
        if (version_ >= SchemaCash)
            readCashPayments(contents);
        if (version_ >= SchemaDonationReceipts)
            readReceipts(contents);
    } catch (const sql::Error &error) {
        failRead(error);
    }
    if (withBytes)
        leaveOutDamaged(contents, sums);
    return contents;
}

// A damaged stored file costs that file only: it is left out and reported by name. The files
// are in the order the sums were taken: lap files, lists, statements.
void EventFile::leaveOutDamaged(EventContents &contents,
                                const std::vector<std::pair<StoredKind, std::vector<CheckedPart>>> &sums)
{
    // Pointers into `contents`, which stay valid only while its vectors are left alone. That is
    // why the loop below merely notes what is damaged and the erasing comes after it.
    std::vector<StoredFile *> files;
    for (StoredFile &file : contents.lapFiles)
        files.push_back(&file);
    for (std::optional<StoredFile> *list : {&contents.participants, &contents.sponsors})
        if (*list)
            files.push_back(&**list);
    for (StoredFile &file : contents.statements)
        files.push_back(&file);
    Q_ASSERT(files.size() == sums.size());
    const std::vector<char> match = checksumsMatch(files, sums);
    // Kind and id together, because each table counts its own ids: lap file 1 and bank statement 1
    // may both exist, and only one of them may be damaged.
    std::set<std::pair<StoredKind, qint64>> gone;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (match[i])
            continue;
        contents.damaged.push_back({sums[i].first, files[i]->id, files[i]->name, DamagedCause()});
        gone.emplace(sums[i].first, files[i]->id);
    }
    if (gone.empty())
        return;
    const auto isGone = [&gone](StoredKind kind) {
        return [&gone, kind](const StoredFile &file) { return gone.contains({kind, file.id}); };
    };
    std::erase_if(contents.lapFiles, isGone(StoredKind::LapFile));
    if (contents.participants && isGone(StoredKind::ParticipantList)(*contents.participants))
        contents.participants.reset();
    if (contents.sponsors && isGone(StoredKind::SponsorList)(*contents.sponsors))
        contents.sponsors.reset();
    std::erase_if(contents.statements, isGone(StoredKind::Statement));
}

// One reader for every table of stored files (lap_file, list, bank_statement): lap files and
// statements in their order, lists by kind. Without the bytes, no checksum is taken either.
std::vector<EventFile::StoredRow> EventFile::readStoredRows(const char *table, bool withBytes)
{
    // The three queries agree in columns 0 to 4, so one loop serves them all; what a table has
    // beyond that starts at column 5. The list table has no id of its own, so SQLite's rowid takes
    // its place.
    const bool list = std::strcmp(table, "list") == 0;
    const bool lapFile = std::strcmp(table, "lap_file") == 0;
    const std::string query = list ? "SELECT rowid, name, path, loaded_at, checksum, kind FROM list ORDER BY kind"
        : lapFile ? "SELECT id, name, path, imported_at, checksum, origin, clock_offset, watch_position, last_data_at "
                    "FROM lap_file ORDER BY position"
                  : std::string("SELECT id, name, path, imported_at, checksum FROM ") + table + " ORDER BY position";
    std::vector<StoredRow> stored;
    sql::Statement rows(*db_, query.c_str());
    while (rows.step()) {
        StoredRow row;
        StoredFile &file = row.file;
        file.id = rows.int64(0);
        file.name = rows.text(1);
        file.path = rows.text(2);
        const std::optional<QDateTime> time = parseTime(rows.text(3));
        if (!time)
            damaged();
        file.storedAt = *time;
        if (withBytes) {
            file.bytes = sql::readBlob(*db_, table, "bytes", file.id);
            // Length -1 stands for all the bytes. For a lap file with chunks, readChunks sets the
            // real length.
            row.sums.push_back({-1, rows.blob(4)});
            if (lapFile)
                readChunks(file.id, file.bytes, row.sums);
        }
        if (list)
            row.kind = rows.text(5);
        if (lapFile)
            readLapFileDay(rows, file);
        stored.push_back(std::move(row));
    }
    return stored;
}

// Reads the treasurer's decisions on bank bookings: the shares assigned to sponsors and, from
// SchemaCash on, the bookings marked as no sponsor's money. Both end up in one list, ordered by
// key and occurrence.
void EventFile::readAssignments(EventContents &contents)
{
    sql::Statement shares(*db_,
                          "SELECT booking_key, occurrence, part, sponsor_number, cents FROM manual_assignment "
                          "ORDER BY booking_key, occurrence, part");
    while (shares.step()) {
        const QString key = shares.text(0);
        const qint64 occurrence = shares.int64(1);
        const qint64 number = shares.int64(3);
        if (occurrence > std::numeric_limits<int>::max() || number < 1 || number > MaxSponsors)
            damaged();
        // A new entry begins when key or occurrence changes; the query's order puts the parts of
        // one booking next to each other. The rows (K, 0, part 0) and (K, 0, part 1) become one
        // entry with two shares, and (K, 1, part 0) begins the next.
        if (contents.assignments.empty() || contents.assignments.back().key != key
            || contents.assignments.back().occurrence != int(occurrence))
            contents.assignments.push_back({key, int(occurrence), {}});
        contents.assignments.back().shares.push_back({int(number), shares.int64(4)});
    }
    if (version_ < SchemaCash)
        return;
    sql::Statement marks(*db_, "SELECT booking_key, occurrence FROM no_sponsor_payment");
    bool marked = false;
    while (marks.step()) {
        const qint64 occurrence = marks.int64(1);
        // The table's CHECK keeps the occurrence from being negative; the upper limit is checked
        // here because it becomes an int.
        if (occurrence > std::numeric_limits<int>::max())
            damaged();
        contents.assignments.push_back({marks.text(0), int(occurrence), {}, true});
        marked = true;
    }
    if (!marked)
        return;
    // By key, then occurrence, as without marks; a booking both assigned and marked is damage.
    std::sort(contents.assignments.begin(), contents.assignments.end(),
              [](const StoredAssignment &a, const StoredAssignment &b) {
                  return std::pair{a.key, a.occurrence} < std::pair{b.key, b.occurrence};
              });
    // After sorting, equal bookings are neighbours, so comparing each entry with the one before
    // finds any double.
    for (std::size_t i = 1; i < contents.assignments.size(); ++i) {
        if (contents.assignments[i].key == contents.assignments[i - 1].key
            && contents.assignments[i].occurrence == contents.assignments[i - 1].occurrence)
            damaged();
    }
}

// Appends a lap file's chunks to `bytes` and adds a part with its checksum for each. The caller
// has put in the part for the stored bytes already. With 100 stored bytes and chunks of 20 and 30,
// `parts` goes from {-1} to {100, 20, 30}, and `bytes` grows to 150.
void EventFile::readChunks(qint64 id, QByteArray &bytes, std::vector<CheckedPart> &parts)
{
    if (version_ < SchemaLapFileChunks)
        return;
    sql::Statement chunks(*db_, "SELECT bytes, checksum FROM lap_file_chunk WHERE lap_file = ? ORDER BY position");
    chunks.bind(1, id);
    bool first = true;
    while (chunks.step()) {
        // The stored bytes end where the first chunk begins.
        if (first)
            parts.back().length = bytes.size();
        first = false;
        const QByteArray chunk = chunks.blob(0);
        // Written as a subtraction, so that the sum cannot overflow before it is compared. The
        // test comes before the append, so that a damaged file cannot make the program take ever
        // more memory.
        if (bytes.size() > MaxStoredLapFileBytes - chunk.size())
            damaged();
        bytes.append(chunk);
        parts.push_back({chunk.size(), chunks.blob(1)});
    }
}

// `where` is the condition put after DELETE; the id is bound only if it has a placeholder, as
// binding a parameter that does not exist is an error in SQLite. A file without the chunk table
// has nothing to remove.
void EventFile::removeChunks(const char *where, qint64 id)
{
    if (version_ < SchemaLapFileChunks)
        return;
    sql::Statement remove(*db_, (std::string("DELETE FROM lap_file_chunk ") + where).c_str());
    if (std::strchr(where, '?'))
        remove.bind(1, id);
    remove.run();
}

// Fetches the full bytes of a single lap file, chunks included, and checks them in the same way as
// read does. As the caller needs just this file, a mismatch throws with the file's name instead of
// leaving it out.
QByteArray EventFile::lapFileBytes(qint64 id)
{
    try {
        sql::Statement sum(*db_, "SELECT checksum, name FROM lap_file WHERE id = ?");
        sum.bind(1, id);
        if (!sum.step())
            damaged();
        QByteArray bytes = sql::readBlob(*db_, "lap_file", "bytes", id);
        std::vector<CheckedPart> parts{{-1, sum.blob(0)}};
        readChunks(id, bytes, parts);
        if (!partsMatch(bytes, parts))
            throw EventOpenError(DamagedFileText({StoredKind::LapFile, id, sum.text(1), DamagedCause()}));
        return bytes;
    } catch (const sql::Error &error) {
        failRead(error);
    }
}

// Stores a lap file after those already there and fills in the caller's copy: storedAt if it was
// not set, and the id the row was given.
void EventFile::addLapFile(StoredFile &file)
{
    if (!file.storedAt.isValid())
        file.storedAt = QDateTime::currentDateTimeUtc();
    write([&] {
        sql::Statement insert(
            *db_,
            "INSERT INTO lap_file (position, name, path, bytes, checksum, imported_at, origin, "
            "clock_offset, watch_position, last_data_at) "
            "VALUES ((SELECT coalesce(max(position), 0) + 1 FROM lap_file), ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const QByteArray sum = checksum(file.bytes);
        insert.bind(1, file.name).bind(2, file.path).bindBlob(3, file.bytes).bindBlob(4, sum);
        insert.bind(5, timeText(file.storedAt));
        bindLapFileDay(insert, 6, file);
        insert.run();
        file.id = db_->lastInsertId();
    });
}

void EventFile::addStatement(StoredFile &file)
{
    if (!file.storedAt.isValid())
        file.storedAt = QDateTime::currentDateTimeUtc();
    write([&] {
        sql::Statement insert(*db_,
                              "INSERT INTO bank_statement (position, name, path, bytes, checksum, imported_at) "
                              "VALUES ((SELECT coalesce(max(position), 0) + 1 FROM bank_statement), ?, ?, ?, ?, ?)");
        const QByteArray sum = checksum(file.bytes);
        insert.bind(1, file.name).bind(2, file.path).bindBlob(3, file.bytes).bindBlob(4, sum);
        insert.bind(5, timeText(file.storedAt)).run();
        file.id = db_->lastInsertId();
    });
}

// Reads the donation receipts in the order they were issued, then hangs the gifts they cover onto
// them. Damage here refuses the whole event, unlike a damaged stored file, which is left out.
void EventFile::readReceipts(EventContents &contents)
{
    const auto day = [this](const QString &text) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            damaged();
        return date;
    };
    sql::Statement rows(*db_,
                        "SELECT number, issued_on, sponsor_number, sponsor_name, cents, first_day, last_day, "
                        "collective, replaces, pdf, checksum, cancelled_on, cancel_reason FROM donation_receipt "
                        "ORDER BY position");
    // Maps a receipt's number to its index in the vector. A pointer would not do, since the vector
    // may move its elements as it grows.
    QHash<QString, std::size_t> index;
    while (rows.step()) {
        StoredReceipt receipt;
        receipt.number = rows.text(0);
        receipt.issued = day(rows.text(1));
        receipt.sponsor = int(rows.int64(2));
        receipt.name = rows.text(3);
        receipt.cents = rows.int64(4);
        receipt.firstDay = day(rows.text(5));
        receipt.lastDay = day(rows.text(6));
        receipt.collective = rows.int64(7) != 0;
        receipt.replaces = rows.text(8);
        receipt.pdf = rows.blob(9);
        // The copy the club must keep: a changed byte is a damaged file, not a receipt to hand out.
        if (checksum(receipt.pdf) != rows.blob(10))
            damaged();
        if (!rows.isNull(11))
            receipt.cancelledOn = day(rows.text(11));
        receipt.cancelReason = rows.text(12);
        index.insert(receipt.number, contents.receipts.size());
        contents.receipts.push_back(std::move(receipt));
    }
    sql::Statement gifts(*db_,
                         "SELECT number, booking_key, occurrence, sponsor_number FROM donation_receipt_gift "
                         "ORDER BY number, booking_key, occurrence, sponsor_number");
    while (gifts.step()) {
        const auto it = index.constFind(gifts.text(0));
        const qint64 occurrence = gifts.int64(2);
        // A gift that names no receipt read above is damage; the iterator may be used only after
        // this test.
        if (it == index.constEnd() || occurrence > std::numeric_limits<int>::max())
            damaged();
        contents.receipts[*it].covers.push_back({gifts.text(1), int(occurrence), int(gifts.int64(3))});
    }
}

// Adds receipts with the gifts they cover, all in one change, so that a failure at the third
// leaves none of them behind.
void EventFile::addReceipts(const std::vector<StoredReceipt> &receipts)
{
    if (version_ < SchemaDonationReceipts)
        throw EventWriteError(QStringLiteral("Die Veranstaltung \"%1\" hat ein älteres Format ohne Verzeichnis der "
                                             "Zuwendungsbestätigungen; bitte einmal im Programm öffnen, damit es "
                                             "sie umstellt.")
                                  .arg(path_));
    write([&] {
        // Read once inside the transaction and counted up from there: with 4 as the highest
        // position, the receipts get 5, 6 and so on.
        qint64 position = db_->queryInt("SELECT COALESCE(MAX(position), 0) FROM donation_receipt");
        sql::Statement insert(*db_,
                              "INSERT INTO donation_receipt (number, position, issued_on, sponsor_number, "
                              "sponsor_name, cents, first_day, last_day, collective, replaces, pdf, checksum, "
                              "cancelled_on, cancel_reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        sql::Statement gift(*db_,
                            "INSERT INTO donation_receipt_gift (number, booking_key, occurrence, "
                            "sponsor_number) VALUES (?, ?, ?, ?)");
        for (const StoredReceipt &receipt : receipts) {
            const QByteArray sum = checksum(receipt.pdf);
            insert.reset();
            insert.bind(1, receipt.number).bind(2, ++position).bind(3, receipt.issued.toString(Qt::ISODate));
            insert.bind(4, qint64(receipt.sponsor)).bind(5, receipt.name).bind(6, receipt.cents);
            insert.bind(7, receipt.firstDay.toString(Qt::ISODate)).bind(8, receipt.lastDay.toString(Qt::ISODate));
            insert.bind(9, qint64(receipt.collective ? 1 : 0)).bind(10, receipt.replaces);
            insert.bindBlob(11, receipt.pdf).bindBlob(12, sum);
            if (receipt.cancelledOn.isValid())
                insert.bind(13, receipt.cancelledOn.toString(Qt::ISODate));
            else
                insert.bindNull(13);
            insert.bind(14, receipt.cancelReason).run();
            // The gifts refer to the receipt by its number, so they follow once its own row is in.
            for (const StoredReceiptGift &covered : receipt.covers) {
                gift.reset();
                gift.bind(1, receipt.number).bind(2, covered.key).bind(3, qint64(covered.occurrence));
                gift.bind(4, qint64(covered.sponsor)).run();
            }
        }
    });
}

// Marks a receipt as cancelled; its row and its PDF stay.
void EventFile::cancelReceipt(const QString &number, const QDate &day, const QString &reason)
{
    write([&] {
        sql::Statement cancel(*db_,
                              "UPDATE donation_receipt SET cancelled_on = ?, cancel_reason = ? "
                              "WHERE number = ? AND cancelled_on IS NULL");
        cancel.bind(1, day.toString(Qt::ISODate)).bind(2, reason).bind(3, number).run();
        // A number that does not exist and a receipt already cancelled both change no row, because
        // the UPDATE asks for an empty cancelled_on. The first cancellation's day and reason so
        // cannot be overwritten, and the exception leaves the transaction uncommitted.
        if (db_->queryInt("SELECT changes()") != 1)
            throw EventWriteError(QStringLiteral("Die Zuwendungsbestätigung Nr. %1 gibt es nicht oder sie ist schon "
                                                 "storniert.")
                                      .arg(number));
    });
}

// Replaces whatever was decided for this booking. The old shares and the mark go first, which
// keeps the rule readAssignments enforces: a booking is not both assigned and marked. An empty
// `shares` takes the decision back.
void EventFile::setAssignment(const QString &key, int occurrence, const std::vector<StoredShare> &shares)
{
    write([&] {
        sql::Statement remove(*db_, "DELETE FROM manual_assignment WHERE booking_key = ? AND occurrence = ?");
        remove.bind(1, key).bind(2, qint64(occurrence)).run();
        if (version_ >= SchemaCash) {
            sql::Statement unmark(*db_, "DELETE FROM no_sponsor_payment WHERE booking_key = ? AND occurrence = ?");
            unmark.bind(1, key).bind(2, qint64(occurrence)).run();
        }
        sql::Statement insert(*db_,
                              "INSERT INTO manual_assignment (booking_key, occurrence, part, sponsor_number, "
                              "cents) VALUES (?, ?, ?, ?, ?)");
        // The index becomes the part, the last piece of the primary key; it also keeps the order
        // of the shares for reading.
        for (std::size_t part = 0; part < shares.size(); ++part) {
            insert.reset();
            insert.bind(1, key).bind(2, qint64(occurrence)).bind(3, qint64(part));
            insert.bind(4, qint64(shares[part].sponsor)).bind(5, shares[part].cents).run();
        }
    });
}

// The reverse of setAssignment: the shares go before the mark is set. OR IGNORE makes marking the
// same booking twice harmless.
void EventFile::setNoSponsorPayment(const QString &key, int occurrence)
{
    write([&] {
        sql::Statement remove(*db_, "DELETE FROM manual_assignment WHERE booking_key = ? AND occurrence = ?");
        remove.bind(1, key).bind(2, qint64(occurrence)).run();
        sql::Statement insert(*db_, "INSERT OR IGNORE INTO no_sponsor_payment (booking_key, occurrence) VALUES (?, ?)");
        insert.bind(1, key).bind(2, qint64(occurrence)).run();
    });
}

// Fills in the caller's enteredAt, if it is not set, and the new id. The table's own checks refuse
// an amount of zero or less and a sponsor number outside 1 to 9999; that comes back as an
// EventWriteError from write.
void EventFile::addCashPayment(StoredCashPayment &payment)
{
    if (!payment.enteredAt.isValid())
        payment.enteredAt = QDateTime::currentDateTimeUtc();
    write([&] {
        sql::Statement insert(*db_,
                              "INSERT INTO cash_payment (sponsor_number, cents, date, received_by, entered_at) "
                              "VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, qint64(payment.sponsor)).bind(2, payment.cents);
        insert.bind(3, payment.date.toString(Qt::ISODate)).bind(4, payment.receivedBy);
        insert.bind(5, timeText(payment.enteredAt)).run();
        payment.id = db_->lastInsertId();
    });
}

void EventFile::removeCashPayment(qint64 id)
{
    write([&] {
        sql::Statement remove(*db_, "DELETE FROM cash_payment WHERE id = ?");
        remove.bind(1, id).run();
        // An id that is no longer there is reported instead of passing as a payment removed.
        requireOneChange();
    });
}

void EventFile::readCashPayments(EventContents &contents)
{
    sql::Statement rows(
        *db_, "SELECT id, sponsor_number, cents, date, received_by, entered_at FROM cash_payment ORDER BY id");
    while (rows.step()) {
        StoredCashPayment payment;
        payment.id = rows.int64(0);
        const qint64 number = rows.int64(1);
        // These limits repeat the table's own, because the values in a file need not have come
        // through this program's INSERT.
        if (number < 1 || number > MaxSponsors)
            damaged();
        payment.sponsor = int(number);
        payment.cents = rows.int64(2);
        payment.date = QDate::fromString(rows.text(3), Qt::ISODate);
        payment.receivedBy = rows.text(4);
        const std::optional<QDateTime> entered = parseTime(rows.text(5));
        if (payment.cents <= 0 || !payment.date.isValid() || !entered)
            damaged();
        payment.enteredAt = *entered;
        contents.cashPayments.push_back(std::move(payment));
    }
}

void EventFile::removeLapFile(qint64 id)
{
    write([&] {
        sql::Statement remove(*db_, "DELETE FROM lap_file WHERE id = ?");
        // An id without a row deletes nothing and is no error here, unlike in removeStoredFile.
        remove.bind(1, id).run();
        // Ids are taken again: a later file must not inherit these.
        removeChunks("WHERE lap_file = ?", id);
    });
}

void EventFile::removeStoredFile(StoredKind kind, qint64 id)
{
    write([&] {
        // For the lists the kind is asked for as well as the rowid, so that the id of one list can
        // never delete the other.
        const char *const statement = kind == StoredKind::LapFile ? "DELETE FROM lap_file WHERE id = ?"
            : kind == StoredKind::Statement                       ? "DELETE FROM bank_statement WHERE id = ?"
            : kind == StoredKind::ParticipantList ? "DELETE FROM list WHERE rowid = ? AND kind = 'participants'"
                                                  : "DELETE FROM list WHERE rowid = ? AND kind = 'sponsors'";
        sql::Statement remove(*db_, statement);
        remove.bind(1, id).run();
        // Has to stand directly after the delete: SQLite counts the changed rows of the latest
        // statement, so removing the chunks first would replace the number that is tested.
        requireOneChange();
        if (kind == StoredKind::LapFile)
            removeChunks("WHERE lap_file = ?", id);
    });
}

void EventFile::moveLapFileToFront(qint64 id)
{
    write([&] {
        std::vector<qint64> order;
        sql::Statement rows(*db_, "SELECT id FROM lap_file ORDER BY position");
        while (rows.step())
            order.push_back(rows.int64(0));
        const auto moved = std::find(order.begin(), order.end(), id);
        if (moved == order.end())
            throw EventWriteError(QStringLiteral("Die Änderung wurde nicht gespeichert. Die Rundendatei ist nicht "
                                                 "mehr in der Veranstaltung \"%1\".")
                                      .arg(path_));
        // Brings the one file to the front and moves those before it back by one: with ids 3, 5,
        // 8, 9 and 8 to be moved, the order becomes 8, 3, 5, 9. These then get the positions 1 to
        // 4, which also closes any gaps.
        std::rotate(order.begin(), moved, moved + 1);
        // Positions are unique: all go below zero first, then to their new places.
        db_->exec("UPDATE lap_file SET position = -position");
        // A new position cannot collide now: those not yet placed are still negative, and those
        // already placed have smaller numbers.
        sql::Statement place(*db_, "UPDATE lap_file SET position = ? WHERE id = ?");
        for (std::size_t k = 0; k < order.size(); ++k) {
            place.bind(1, qint64(k) + 1).bind(2, order[k]).run();
            place.reset();
        }
    });
}

void EventFile::removeAllLapFiles()
{
    write([&] {
        db_->exec("DELETE FROM lap_file");
        removeChunks("", 0);
    });
}

// Stores a list in place of the earlier one of its kind and returns the sponsors' numbers. The
// list and any new numbers are saved in one change, so a stored sponsor list does not stand there
// without its numbers.
std::vector<NumberedSponsor> EventFile::setList(ListKind kind, StoredFile &file,
                                                const std::vector<SponsorKey> &sponsors)
{
    if (!file.storedAt.isValid())
        file.storedAt = QDateTime::currentDateTimeUtc();
    std::vector<NumberedSponsor> numbers;
    write([&] {
        sql::Statement store(*db_,
                             "INSERT OR REPLACE INTO list (kind, name, path, bytes, checksum, loaded_at) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
        const QByteArray sum = checksum(file.bytes);
        store.bind(1, listKindText(kind)).bind(2, file.name).bind(3, file.path).bindBlob(4, file.bytes);
        store.bindBlob(5, sum).bind(6, timeText(file.storedAt)).run();
        // The REPLACE deletes the old row and inserts another, whose rowid may differ; file.id has
        // to be the one valid now.
        sql::Statement rowid(*db_, "SELECT rowid FROM list WHERE kind = ?");
        rowid.bind(1, listKindText(kind));
        file.id = rowid.step() ? rowid.int64(0) : 0;

        std::vector<NumberedSponsor> known;
        sql::Statement select(*db_, "SELECT number, name, address FROM sponsor ORDER BY number");
        while (select.step())
            known.push_back({int(select.int64(0)), {select.text(1), select.text(2)}});
        if (kind != ListKind::Sponsors) {
            numbers = std::move(known);
            // Leaves only the body; write still commits the stored list. Participants have no
            // influence on the sponsors' numbers, so the known ones are returned unchanged.
            return;
        }
        numbers = NumberSponsors(known, sponsors);
        sql::Statement insert(*db_, "INSERT INTO sponsor (number, name, address) VALUES (?, ?, ?)");
        // `known` is ordered by number, so its last entry has the highest. With numbers 1 to 3
        // known, only results from 4 on are inserted; rows already there are not touched, and so a
        // sponsor's number stays the same.
        const int highest = known.empty() ? 0 : known.back().number;
        for (const NumberedSponsor &sponsor : numbers) {
            if (sponsor.number <= highest)
                continue;
            insert.bind(1, sponsor.number).bind(2, sponsor.sponsor.name).bind(3, sponsor.sponsor.address).run();
            insert.reset();
        }
    });
    return numbers;
}

void EventFile::setSetting(QStringView key, const QString &value)
{
    write([&] {
        sql::Statement store(*db_, "INSERT OR REPLACE INTO setting (key, value) VALUES (?, ?)");
        store.bind(1, key.toString()).bind(2, value).run();
    });
}

void EventFile::removeSetting(QStringView key)
{
    write([&] {
        sql::Statement remove(*db_, "DELETE FROM setting WHERE key = ?");
        remove.bind(1, key.toString()).run();
    });
}

// Takes the numbers as they are given, without working out any. A number or a name and address
// already in the table breaks a key, and then none of them is stored.
void EventFile::addSponsorNumbers(const std::vector<NumberedSponsor> &numbers)
{
    write([&] {
        sql::Statement insert(*db_, "INSERT INTO sponsor (number, name, address) VALUES (?, ?, ?)");
        for (const NumberedSponsor &sponsor : numbers) {
            insert.bind(1, sponsor.number).bind(2, sponsor.sponsor.name).bind(3, sponsor.sponsor.address).run();
            insert.reset();
        }
    });
}

// Groups several calls of an EventFile into one transaction. inChange_ tells write to join in.
// There can be only one Change at a time for a file, and it has to end before the file does, since
// it keeps a reference.
EventFile::Change::Change(EventFile &file) : file_(file)
{
    Q_ASSERT(!file_.inChange_);
    file_.checkWritable();
    try {
        // IMMEDIATE takes the write lock now rather than at the first change, so that a busy file
        // is noticed before any work is done. If it fails, the flags below stay unset.
        file_.db_->exec("BEGIN IMMEDIATE");
    } catch (const sql::Error &error) {
        file_.failWrite(error);
    }
    open_ = true;
    file_.inChange_ = true;
}

EventFile::Change::~Change()
{
    file_.inChange_ = false;
    // After some errors, such as a full disk, SQLite may have rolled back by itself, and a second
    // ROLLBACK would fail; hence the look at inTransaction. The plain C call is used because its
    // result may be ignored, and a destructor must not throw.
    if (open_ && file_.db_ && file_.db_->inTransaction())
        sqlite3_exec(file_.db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void EventFile::Change::commit()
{
    // If COMMIT fails, open_ stays true and the destructor rolls back.
    try {
        file_.db_->exec("COMMIT");
    } catch (const sql::Error &error) {
        file_.failWrite(error);
    }
    open_ = false;
    file_.inChange_ = false;
}

// Makes the temporary file, locks it, builds the empty event in it and opens the Change that
// collects everything added until finish. The target itself is not touched. If something throws
// after temp_ has taken the file, its destructor removes it.
NewEventFile::NewEventFile(const QString &target, const QString &code, Existing existing)
    : target_(target),
      existing_(existing)
{
    const auto fail = [&target](int error) {
        throw platform::FileCreateError(QStringLiteral("Die Veranstaltung \"%1\" kann nicht angelegt werden. %2")
                                            .arg(target, platform::systemErrorText(error)));
    };
    const std::string native = platform::nativeName(target);
    // A zero character inside the name would end the C string early, and a file of another name
    // would be made.
    if (native.empty() || target.contains(QChar(u'\0')))
        fail(EINVAL);
    platform::FileStatus st;
    // This early test spares the user the work of filling an event that cannot be put in place.
    // commit tests again when it renames, as the file may appear in the meantime.
    if (existing == Existing::Refuse && platform::fileStatus(native, st, false) == 0)
        throw platform::FileCreateError(
            QStringLiteral("Die Datei \"%1\" gibt es schon; eine neue Veranstaltung ersetzt keine vorhandene Datei.")
                .arg(target));
    // Leftovers of runs that were killed while they made an event here.
    RemoveLeftoverTempFiles(QFileInfo(target).absolutePath());
    // Beside the target, so the rename stays on one file system; hidden, named so that a reader
    // sees what it was, and locked while it is in use, so that no later run takes it for a
    // leftover.
    const QFileInfo info(target);
    for (int attempt = 0;; ++attempt) {
        // The random number is padded to eight hex digits, so 0xab gives "000000ab";
        // RemoveLeftoverTempFiles finds leftovers by this form.
        const QString name = QStringLiteral(".%1.%2.tmp")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0'));
        const std::string temp = platform::nativeName(info.dir().filePath(name));
        const int fd = platform::createNewFile(temp, 0666);
        if (fd < 0) {
            // A name already taken is tried again with another number, up to a limit; any other
            // error would come back each time and is reported at once.
            if (errno != EEXIST || attempt > 100)
                fail(errno);
            continue;
        }
        // Another run's cleaning may take a file between its making and its lock: then it is
        // locked by that run, or no longer under its name, and a new name is tried.
        const int locked = platform::tryLockFile(fd);
        platform::FileStatus named;
        platform::FileStatus opened;
        // Only EWOULDBLOCK means that another run has the lock. Other lock errors, as on a file
        // system without locks, let the work go on. The ids are compared because the name may by
        // now belong to another file, or to none.
        if (locked == EWOULDBLOCK || platform::fileStatus(temp, named, false) != 0
            || platform::fileStatus(fd, opened) != 0 || named.id != opened.id) {
            platform::closeFile(fd);
            if (attempt > 100)
                fail(EEXIST);
            continue;
        }
        temp_.hold(temp, fd);
        break;
    }
    file_.reset(new EventFile(EventFile::Creating{}, platform::fromNativeName(temp_.path), target, code));
    change_ = std::make_unique<EventFile::Change>(*file_);
}

NewEventFile::~NewEventFile() = default;

// From here on the object owns both the file and its lock. `held` repeats the name because commit
// clears `path` after the rename, while release still needs the old name for the list of files in
// use.
void NewEventFile::TempFile::hold(const std::string &name, int descriptor)
{
    path = name;
    held = name;
    fd = descriptor;
    const std::lock_guard guard(tempsMutex());
    tempsInUse().insert(held);
}

// May be called twice, as commit and then the destructor do: the second time fd is -1, and erasing
// a name that is not in the set does nothing.
void NewEventFile::TempFile::release()
{
    if (fd >= 0)
        platform::closeFile(fd);
    fd = -1;
    const std::lock_guard guard(tempsMutex());
    tempsInUse().erase(held);
    held.clear();
}

NewEventFile::TempFile::~TempFile()
{
    // Results unchecked: whatever failed is being reported already. The journal first, so that
    // no journal is ever left without its file; the lock last.
    if (!path.empty()) {
        platform::removeFile(path + "-journal");
        platform::removeFile(path);
    }
    release();
}

void NewEventFile::addContents(const EventContents &contents)
{
    // Copies, because addLapFile writes the id and perhaps the time into its argument, and
    // `contents` is const. The calls follow the order of the vector, so the files keep their order
    // in the new event.
    for (StoredFile file : contents.lapFiles)
        file_->addLapFile(file);
    if (contents.participants) {
        StoredFile file = *contents.participants;
        file_->setList(ListKind::Participants, file);
    }
    if (contents.sponsors) {
        StoredFile file = *contents.sponsors;
        file_->setList(ListKind::Sponsors, file);
    }
    for (auto it = contents.settings.constBegin(); it != contents.settings.constEnd(); ++it)
        file_->setSetting(it.key(), it.value());
    // The sponsors' numbers are carried over as they stand; the setList calls above pass no
    // sponsors to be numbered.
    file_->addSponsorNumbers(contents.sponsorNumbers);
    for (StoredFile file : contents.statements)
        file_->addStatement(file);
    for (const StoredAssignment &assignment : contents.assignments) {
        if (assignment.noSponsorPayment)
            file_->setNoSponsorPayment(assignment.key, assignment.occurrence);
        else
            file_->setAssignment(assignment.key, assignment.occurrence, assignment.shares);
    }
    for (StoredCashPayment payment : contents.cashPayments)
        file_->addCashPayment(payment);
}

// Commits and closes the event while it still has its temporary name. A second call finds no file_
// and does nothing, so commit may follow an earlier finish.
void NewEventFile::finish()
{
    if (!file_)
        return;
    change_->commit();
    // The Change refers to *file_ and has to go before it.
    change_.reset();
    try {
        // Closed by hand so that an error can still be reported; a destructor could not throw it.
        file_->db_->close();
    } catch (const sql::Error &error) {
        file_->failWrite(error);
    }
    file_.reset();
}

// Puts the finished event in its place with one rename, so that no half-written file is ever seen
// under the target's name. The database has to be closed before, which finish sees to.
void NewEventFile::commit()
{
    finish();
    const std::string target = platform::nativeName(target_);
    const auto fail = [this](int code) {
        throw platform::FileCreateError(QStringLiteral("Die Veranstaltung \"%1\" kann nicht angelegt werden. %2")
                                            .arg(target_, platform::systemErrorText(code)));
    };
    if (existing_ == Existing::Replace) {
        if (platform::replaceFile(temp_.path.c_str(), target.c_str()) != 0)
            fail(errno);
    } else if (platform::renameNewFile(temp_.path, target) != 0) {
        if (errno == EEXIST)
            throw platform::FileCreateError(
                QStringLiteral("Die Datei \"%1\" gibt es schon; eine neue Veranstaltung ersetzt keine vorhandene "
                               "Datei.")
                    .arg(target_));
        fail(errno);
    }
    // The temporary name no longer belongs to this object; cleared, it keeps the destructor from
    // removing whatever may lie there later.
    temp_.path.clear();
    // In place: the event's own lock (EventLock) takes over.
    temp_.release();
    fsyncFolder(target);
}

namespace {

// A watch's position and the time of its last data at index and index + 1; NULL when absent.
void bindWatch(sql::Statement &update, int index, std::optional<qint64> watchPosition, const QDateTime &lastDataAt)
{
    if (watchPosition)
        update.bind(index, *watchPosition);
    else
        update.bindNull(index);
    if (lastDataAt.isValid())
        update.bind(index + 1, timeText(lastDataAt));
    else
        update.bindNull(index + 1);
}

} // namespace

// The event day's lap file columns, in the order origin, clock_offset, watch_position,
// last_data_at from column `first` on.
void EventFile::bindLapFileDay(sql::Statement &statement, int first, const StoredFile &file)
{
    // addLapFile passes 6 as the first column, so origin is 6, clock_offset 7, and bindWatch fills
    // 8 and 9. The columns in its INSERT have to keep this order.
    statement.bind(first, file.byHand ? QStringLiteral("hand") : QStringLiteral("import"));
    statement.bind(first + 1, qint64(file.clockOffsetSeconds));
    bindWatch(statement, first + 2, file.watchPosition, file.lastDataAt);
}

// The event day's columns of a lap file row, from column 5 on: origin, clock_offset,
// watch_position, last_data_at.
void EventFile::readLapFileDay(const sql::Statement &rows, StoredFile &file) const
{
    // The table's checks keep origin and clock_offset in range; a time that does not read is damage.
    file.byHand = rows.text(5) == QStringLiteral("hand");
    file.clockOffsetSeconds = qint32(rows.int64(6));
    // NULL leaves the position unset, which differs from position 0.
    if (!rows.isNull(7))
        file.watchPosition = rows.int64(7);
    if (!rows.isNull(8)) {
        const std::optional<QDateTime> time = parseTime(rows.text(8));
        if (!time)
            damaged();
        file.lastDataAt = *time;
    }
}

void EventFile::requireOneChange() const
{
    // An id that names no lap file is a fault of the caller; the change is not made.
    if (sqlite3_changes(db_->handle()) != 1)
        throw sql::Error(SQLITE_NOTFOUND, 0, "no such lap file");
}

// Replaces a lap file's whole content together with its checksum and the watch's state. The old
// chunks have to go in the same change, or readChunks would append them to the new bytes.
void EventFile::setLapFileBytes(qint64 id, const QByteArray &bytes, std::optional<qint64> watchPosition,
                                const QDateTime &lastDataAt)
{
    write([&] {
        sql::Statement update(*db_,
                              "UPDATE lap_file SET bytes = ?, checksum = ?, watch_position = ?, "
                              "last_data_at = ? WHERE id = ?");
        const QByteArray sum = checksum(bytes);
        update.bindBlob(1, bytes).bindBlob(2, sum);
        bindWatch(update, 3, watchPosition, lastDataAt);
        update.bind(5, id).run();
        requireOneChange();
        removeChunks("WHERE lap_file = ?", id);
    });
}

// Adds what a watched file has gained since the last take. The bytes and the new watch position
// are saved in one change, so the position does not run ahead of the data or fall behind it.
void EventFile::appendLapFileBytes(qint64 id, QByteArrayView added, std::optional<qint64> watchPosition,
                                   const QDateTime &lastDataAt)
{
    if (version_ < SchemaLapFileChunks) {
        // A file not yet upgraded (only ever the case for a file the window has not opened)
        // takes the whole bytes, as before.
        QByteArray bytes = lapFileBytes(id);
        bytes.append(added);
        setLapFileBytes(id, bytes, watchPosition, lastDataAt);
        return;
    }
    write([&] {
        sql::Statement update(*db_, "UPDATE lap_file SET watch_position = ?, last_data_at = ? WHERE id = ?");
        bindWatch(update, 1, watchPosition, lastDataAt);
        update.bind(3, id).run();
        // Tested before the chunk goes in: lap_file_chunk has no foreign key, so a chunk for an id
        // that does not exist would be accepted.
        requireOneChange();
        // Without new bytes the position and time are still saved, and no empty chunk is made.
        if (added.isEmpty())
            return;
        sql::Statement insert(*db_,
                              "INSERT INTO lap_file_chunk (lap_file, position, bytes, checksum) VALUES (?, "
                              "(SELECT coalesce(max(position), 0) + 1 FROM lap_file_chunk WHERE lap_file = ?), ?, ?)");
        // The checksum covers this chunk alone. Chunks count from 1 for each lap file; after 1 and
        // 2 the next gets 3.
        const QByteArray sum = checksum(added);
        insert.bind(1, id).bind(2, id).bindBlob(3, added).bindBlob(4, sum).run();
    });
}

// Changes the watch's state and leaves the bytes alone. An absent position or an invalid time is
// stored as NULL.
void EventFile::setLapFileWatch(qint64 id, std::optional<qint64> watchPosition, const QDateTime &lastDataAt)
{
    write([&] {
        sql::Statement update(*db_, "UPDATE lap_file SET watch_position = ?, last_data_at = ? WHERE id = ?");
        bindWatch(update, 1, watchPosition, lastDataAt);
        update.bind(3, id).run();
        requireOneChange();
    });
}

// Brings an older file to the newest schema by running the steps above its version. They are
// committed together with the new user_version, so an interrupted upgrade leaves the old form
// whole; a file with new tables and an old number would fail validate's comparison.
void EventFile::upgrade()
{
    if (!needsUpgrade())
        return;
    write([&] {
        for (const SchemaStep &step : schemaSteps()) {
            if (step.version <= version_)
                continue;
            db_->exec(step.sql);
            if (step.convert)
                step.convert(*db_);
        }
        db_->exec(QStringLiteral("PRAGMA user_version=%1").arg(EventSchemaVersion).toUtf8().constData());
    });
    // Set only after write has returned. If the upgrade throws, version_ still describes the file
    // as it is.
    version_ = EventSchemaVersion;
}

// The stored bytes stay as they were imported; the correction is kept beside them. The table
// allows -3600 to 3600 seconds, so 4000 breaks its CHECK, and write reports a value outside what
// the file can take.
void EventFile::setLapFileClockOffset(qint64 id, qint32 seconds)
{
    write([&] {
        sql::Statement update(*db_, "UPDATE lap_file SET clock_offset = ? WHERE id = ?");
        update.bind(1, qint64(seconds)).bind(2, id).run();
        requireOneChange();
    });
}

} // namespace event
