#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace event {

// One input kept in the event: a lap file or a list, with its bytes exactly as they were read.
struct StoredFile {
    qint64 id = 0;      // its row in the event file; 0 when it is in no file yet
    QString name;       // the file's name, as listed and named in messages
    QString path;       // where it was chosen from
    QByteArray bytes;   // empty when the contents were read without the bytes
    QDateTime storedAt; // when it was imported or loaded, in UTC

    // Of a lap file only. byHand: the window's own file of laps typed by hand, not an import.
    // While a station's file is watched, watchPosition is how many of its bytes are taken (the
    // bytes above are those) and lastDataAt when it last delivered a line.
    bool byHand = false;
    qint32 clockOffsetSeconds = 0;
    std::optional<qint64> watchPosition = std::nullopt;
    QDateTime lastDataAt = QDateTime();
};

enum class ListKind { Participants, Sponsors };

// Which table a stored file lives in.
enum class StoredKind { LapFile, ParticipantList, SponsorList, Statement };

// A stored file whose bytes no longer match the checksum written with them (a decayed stick, a
// changed byte). Reading leaves it out of the contents and reports it here, so the rest of the
// event still opens; EventFile::removeStoredFile(kind, id) takes it out of the file.
struct DamagedFile {
    StoredKind kind = StoredKind::LapFile;
    qint64 id = 0; // its row, as StoredFile::id
    QString name;  // as StoredFile::name
    // Why, in German, as a sentence of its own.
    QString cause;
};

// "Die gespeicherte Rundendatei "station1.txt" ist beschädigt. Ihr Inhalt passt nicht mehr zu der
// Prüfsumme, die beim Speichern berechnet wurde." (Teilnehmerliste, Sponsorenliste, Kontoauszug
// for the other kinds).
QString DamagedFileText(const DamagedFile &file);

// A sponsor as the letters tell sponsors apart: its name and its address, compared exactly.
struct SponsorKey {
    QString name;
    QString address;
    friend bool operator==(const SponsorKey &, const SponsorKey &) = default;
};

struct NumberedSponsor {
    int number = 0; // 1..MaxSponsors, never given twice within an event
    SponsorKey sponsor;
    friend bool operator==(const NumberedSponsor &, const NumberedSponsor &) = default;
};

inline constexpr int MaxSponsors = 9999;

// The part of a bank booking the treasurer gave one sponsor by hand.
struct StoredShare {
    int sponsor = 0;
    qint64 cents = 0;
    friend bool operator==(const StoredShare &, const StoredShare &) = default;
};

// A booking assigned by hand: the booking by its key and which of the bookings with that key it
// is, and its shares in their order; or, without shares, a booking the treasurer marked as no
// sponsor's payment.
struct StoredAssignment {
    QString key;
    int occurrence = 0;
    std::vector<StoredShare> shares;
    bool noSponsorPayment = false;
    friend bool operator==(const StoredAssignment &, const StoredAssignment &) = default;
};

// Money a sponsor handed over in cash, as the treasurer entered it.
struct StoredCashPayment {
    qint64 id = 0; // its row in the event file; 0 when it is in no file yet
    int sponsor = 0;
    qint64 cents = 0;
    QDate date;
    QString receivedBy;
    QDateTime enteredAt; // UTC
    friend bool operator==(const StoredCashPayment &, const StoredCashPayment &) = default;
};

// One payment a donation receipt covers: a sponsor's share of a booking.
struct StoredReceiptGift {
    QString key;
    int occurrence = 0;
    int sponsor = 0;
    friend bool operator==(const StoredReceiptGift &, const StoredReceiptGift &) = default;
};

// A donation receipt the club issued, with the PDF of its copy; cancelled ones stay.
struct StoredReceipt {
    QString number;
    QDate issued;
    int sponsor = 0;
    QString name;
    qint64 cents = 0;
    QDate firstDay;
    QDate lastDay;
    bool collective = false;
    QString replaces;
    QByteArray pdf;
    QDate cancelledOn; // null: valid
    QString cancelReason;
    std::vector<StoredReceiptGift> covers;
    friend bool operator==(const StoredReceipt &, const StoredReceipt &) = default;
};

// The keys of the event's settings and texts. A text not set is absent, so a front end can
// tell it from one set to be empty; later texts are added as keys, not as a new schema.
namespace keys {
inline constexpr QStringView MinLapSeconds = u"min_lap_seconds";
inline constexpr QStringView Columns = u"columns";
inline constexpr QStringView Title = u"title";
inline constexpr QStringView Date = u"date";
inline constexpr QStringView LetterText = u"letter_text";
inline constexpr QStringView LetterTextZero = u"letter_text_zero"; // "Schlusstext ohne Betrag"
inline constexpr QStringView ReminderText = u"reminder_text";
inline constexpr QStringView PayeeName = u"payee_name";
inline constexpr QStringView PayeeIban = u"payee_iban";
inline constexpr QStringView PayeeBic = u"payee_bic";
inline constexpr QStringView PayeeAddress = u"payee_address"; // for the letters' sender line
inline constexpr QStringView SilentMinutes = u"silent_station_minutes";
inline constexpr QStringView AudienceNumbersOnly = u"audience_numbers_only"; // "1": no first names
inline constexpr QStringView NetworkFirstNames = u"network_first_names";     // "1": phones see first names
} // namespace keys

// The ranges a stored number must lie in; anything else makes the file damaged.
inline constexpr int MinLapSecondsLow = 1;
inline constexpr int MinLapSecondsHigh = 600;
inline constexpr int ColumnsLow = 1;
inline constexpr int ColumnsHigh = 20;
inline constexpr int SilentMinutesLow = 1;
inline constexpr int SilentMinutesHigh = 60;

// Everything one event holds.
struct EventContents {
    QString code;
    std::vector<StoredFile> lapFiles; // in import order
    std::optional<StoredFile> participants;
    std::optional<StoredFile> sponsors;
    QMap<QString, QString> settings;
    std::vector<NumberedSponsor> sponsorNumbers; // ascending by number
    std::vector<StoredFile> statements;          // bank statements, in the order read
    std::vector<StoredAssignment> assignments;   // by key, then occurrence
    std::vector<StoredCashPayment> cashPayments; // in the order entered (by id)
    std::vector<StoredReceipt> receipts;         // donation receipts in the order issued
    // Stored files left out above because their bytes are damaged; found only when the
    // contents are read with their bytes. In the order lap files, lists, statements.
    std::vector<DamagedFile> damaged;

    std::optional<int> minLapSeconds() const { return intSetting(keys::MinLapSeconds); }
    std::optional<int> columns() const { return intSetting(keys::Columns); }
    std::optional<QString> setting(QStringView key) const;
    std::optional<int> intSetting(QStringView key) const;
};

// The characters of an event code: no 0/O, 1/I, that a reader could mix up.
inline constexpr QStringView EventCodeAlphabet = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr qsizetype EventCodeLength = 4;

bool IsValidEventCode(QStringView code);
// Four characters of the alphabet from the system's random source.
QString NewEventCode();

// The sponsor numbers after loading a Sponsorenliste: known sponsors keep their numbers, the
// sponsors of the list not known yet get the next free numbers in their order of first
// appearance, and no number is ever given again, also when its sponsor is no longer listed.
// Throws platform::AppError when the event would hold more than MaxSponsors. The result is
// ascending by number.
std::vector<NumberedSponsor> NumberSponsors(const std::vector<NumberedSponsor> &known,
                                            const std::vector<SponsorKey> &listInOrder);

} // namespace event
