#pragma once

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace payments {

// The club's data a donation receipt prints, as the treasurer gives it once per event. Every
// field may be missing while it is being filled in; MissingReceiptData says what a receipt still
// needs.
struct ReceiptSettings {
    QString issuer;                               // Aussteller: name and address, lines separated by '\n'
    QString taxOffice;                            // Finanzamt
    QString taxNumber;                            // Steuernummer
    QDate exemptionNotice;                        // Freistellungsbescheid; null: none
    QString assessmentPeriod;                     // Veranlagungszeitraum of the Freistellungsbescheid
    QDate statusDetermination;                    // Feststellung60a: the notice under § 60a AO; null: none
    QString purposes;                             // Zwecke, continuing "Förderung …"
    std::optional<bool> membershipFeesDeductible; // MitgliedsbeitraegeAbziehbar
    QString place;                                // Ort
    QString signer;                               // Unterzeichner: name and function
    QDate machineNotifiedOn;                      // MaschinellAngezeigtAm; null: receipts are signed by hand
    QByteArray signatureImage;                    // Unterschriftsbild: PNG bytes of the facsimile
    // The short note on the sponsor letters that a small donation needs no receipt.
    bool simplifiedNote = false;

    friend bool operator==(const ReceiptSettings &, const ReceiptSettings &) = default;
};

// The names of the keys in a settings file, in the order they are documented.
QStringList ReceiptSettingKeys();

// Reads a settings file: UTF-8 text (a byte-order mark is dropped) of "Schlüssel = Wert" lines,
// an optional "[Zuwendungen]" header above them, '#' starting a comment line, blank lines
// ignored; dates as TT.MM.JJJJ; "\n" inside a value is a line break. Unterschriftsbild names a
// PNG file, relative to the folder of the settings file (folder). Every value is checked; a
// fault throws platform::ConversionError with a German message naming the file, the line and
// the key. Keys not given stay empty.
ReceiptSettings ParseReceiptSettings(const QByteArray &bytes, const QString &fileName, const QString &folder);

// Checks one value as the settings file and the texts dialog take it; the error message in
// German naming the key, nothing when the value is fine. An empty value is fine (not given).
std::optional<QString> CheckReceiptValue(const QString &key, const QString &value);

// Refuses (German message naming the keys) values that do not go together: both kinds of
// exemption notice, a Veranlagungszeitraum without its Freistellungsbescheid or the reverse, a
// facsimile without MaschinellAngezeigtAm or the reverse. Nothing when they fit.
std::optional<QString> CheckReceiptCombination(const ReceiptSettings &settings);

// Reads a PNG of the signature for Unterschriftsbild (named value in messages): at most 2 MB, a
// PNG by its signature. Throws platform::ConversionError with a German message naming the key.
QByteArray ReadSignatureImage(const QString &path, const QString &value);

// The event's settings (key -> value) that hold these, and back. Absent keys are absent
// values; FromEventSettings throws platform::ConversionError for a stored value it cannot take.
QMap<QString, QString> ToEventSettings(const ReceiptSettings &settings);
ReceiptSettings FromEventSettings(const QMap<QString, QString> &settings);
// Every key ToEventSettings may write, so that a value taken away can be removed.
QStringList ReceiptEventKeys();

// What a receipt still needs, by the names of the settings file's keys; empty: complete.
QStringList MissingReceiptData(const ReceiptSettings &settings);

// "Für Zuwendungsbestätigungen fehlen noch Angaben des Vereins: Finanzamt, Steuernummer."
QString MissingReceiptDataText(const QStringList &missing);

// Refuses (with the German sentence) a receipt issued on issueDate when the exemption notice is
// older than five years, or the notice under § 60a AO older than three, counted to the day; nothing
// when it may be issued.
std::optional<QString> ExemptionAgeRefusal(const ReceiptSettings &settings, const QDate &issueDate);

// TT.MM.JJJJ
QString ReceiptDate(const QDate &date);

} // namespace payments
