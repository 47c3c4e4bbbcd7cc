/*
 * Recognises, stores and cross-checks the options for donation receipts and reads their settings
 * file. Options with a value and the flag without one go through separate pairs of functions that
 * fill the same ReceiptOptions. CheckReceiptOptions belongs after the last option has been taken,
 * since a combination can be judged only when it is complete. ReadReceiptSettings then opens the
 * file named and leaves its contents to payments::ParseReceiptSettings.
 */
#include "batch/receiptoptions.h"

#include "batch/batchrun.h"
#include "laps/textlines.h"
#include "platform/errors.h"

#include <QFileInfo>

namespace batch {

// A name added here also needs its own branch in TakeReceiptOption, or its value would end up in
// registerCsv.
bool IsReceiptOption(const QString &name)
{
    return name == QStringLiteral("--receipt-settings") || name == QStringLiteral("--issue-receipts")
        || name == QStringLiteral("--receipt-date") || name == QStringLiteral("--receipt-register");
}

bool IsReceiptFlag(const QString &name)
{
    return name == QStringLiteral("--simplified-receipt-note");
}

void TakeReceiptOption(const QString &name, const QString &value, ReceiptOptions &options)
{
    // The date is handled before the file name tests, so an empty value is reported as a wrong
    // date and not as a missing file name.
    if (name == QStringLiteral("--receipt-date")) {
        // A date that does not exist, such as 2026-02-30, gives an invalid QDate just as a wrong
        // format does, so one test covers both.
        const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            throw UsageError{
                QStringLiteral("Ungültiger Wert für --receipt-date: \"%1\" (erwartet JJJJ-MM-TT)").arg(value)};
        options.date = date;
        return;
    }
    if (value.isEmpty())
        throw UsageError{QStringLiteral("Die Option %1 braucht einen Dateinamen").arg(name)};
    // Only the bare "-" is refused; "./-" still names a file of that name.
    if (value == QStringLiteral("-"))
        throw UsageError{
            QStringLiteral("Die Option %1 braucht einen Dateinamen, nicht die Standardein- oder -ausgabe").arg(name)};
    if (name == QStringLiteral("--receipt-settings"))
        options.settingsFile = value;
    else if (name == QStringLiteral("--issue-receipts"))
        options.issue = value;
    else
        options.registerCsv = value;
}

// The name is ignored because IsReceiptFlag accepts a single one. A second flag would have to be
// told apart here, or it would set simplifiedNote too.
void TakeReceiptFlag(const QString &, ReceiptOptions &options)
{
    options.simplifiedNote = true;
}

void CheckReceiptOptions(const ReceiptOptions &options, const QString &event, const QString &newEvent)
{
    // A register alone does not justify the date: --receipt-date with --receipt-register but
    // without --issue-receipts is refused.
    if (options.date && options.issue.isEmpty())
        throw UsageError{QStringLiteral("Die Option --receipt-date gilt nur zusammen mit --issue-receipts")};
    for (const auto &[option, given] : {std::pair{"--issue-receipts", !options.issue.isEmpty()},
                                        std::pair{"--receipt-register", !options.registerCsv.isEmpty()}}) {
        // Only --event counts; an option given with --new-event alone fails here. If both options
        // lack an event, the message names --issue-receipts, the first in the list.
        if (given && event.isEmpty())
            throw UsageError{QStringLiteral("Die Option %1 braucht eine Veranstaltung (--event), in der die "
                                            "Zuwendungsbestätigungen verzeichnet sind")
                                 .arg(QString::fromLatin1(option))};
    }
    // The receipts are recorded in the event read; a new event would not hold them.
    if (!options.issue.isEmpty() && !newEvent.isEmpty())
        throw UsageError{QStringLiteral("Die Option --issue-receipts gilt nicht zusammen mit --new-event")};
}

QString ReceiptUsageText()
{
    return QStringLiteral("  --receipt-settings DATEI  Angaben des Vereins für Zuwendungsbestätigungen (UTF-8,\n"
                          "                       Zeilen \"Schlüssel = Wert\"); mit --new-event gespeichert\n"
                          "  --simplified-receipt-note  auf den Sponsorenbriefen den vereinfachten Spendennachweis\n"
                          "                       (§ 50 Abs. 4 EStDV) drucken; mit --new-event gespeichert\n"
                          "  --issue-receipts DATEI  alle fälligen Zuwendungsbestätigungen als PDF in DATEI schreiben\n"
                          "                       und in der Veranstaltung (--event) verzeichnen; die einzige Option,\n"
                          "                       die eine vorhandene Veranstaltung ändert\n"
                          "  --receipt-date JJJJ-MM-TT  Ausstellungsdatum der Zuwendungsbestätigungen (Vorgabe heute)\n"
                          "  --receipt-register DATEI  Verzeichnis der Zuwendungsbestätigungen (zuwendungen.csv)\n"
                          "                       in DATEI schreiben\n");
}

std::optional<payments::ReceiptSettings> ReadReceiptSettings(const ReceiptOptions &options)
{
    // No file gives nullopt, which the caller can tell apart from settings that were read.
    if (options.settingsFile.isEmpty())
        return std::nullopt;
    // A file of exactly 65,536 bytes still passes the limit below; one byte more throws.
    const QByteArray bytes = laps::ReadFileBytes(options.settingsFile);
    // A settings file is a few lines; anything far larger is not one.
    if (bytes.size() > 64 * 1024)
        throw platform::ConversionError(
            QStringLiteral("Die Datei \"%1\" ist zu groß für Angaben des Vereins.").arg(options.settingsFile));
    // The last argument is the settings file's own folder, made absolute: "verein/angaben.txt"
    // read from /lauf gives /lauf/verein.
    return payments::ParseReceiptSettings(bytes, options.settingsFile, QFileInfo(options.settingsFile).absolutePath());
}

} // namespace batch
