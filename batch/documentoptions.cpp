/*
 * Turns the document options of the command line into rendered documents held as staged files.
 * TakeDocumentOption only stores what was given; ReadDocumentTexts then fills in defaults and
 * reads the text files, and its result is passed to StageDocumentOutputs, which renders each
 * requested document from the session and the settlement. An empty file name means "not requested"
 * throughout, which is why an empty value is refused for the options that name a file.
 */
#include "batch/documentoptions.h"

#include "batch/batchrun.h"
#include "documents/cashlists.h"
#include "documents/certificates.h"
#include "documents/headless.h"
#include "documents/letters.h"
#include "laps/textlines.h"
#include "output/textfile.h"
#include "platform/errors.h"
#include "session/eventsession.h"

#include <QDate>
#include <QStringDecoder>

namespace batch {

bool IsDocumentOption(const QString &name)
{
    return name == QStringLiteral("--certificates") || name == QStringLiteral("--letters")
        || name == QStringLiteral("--title") || name == QStringLiteral("--date")
        || name == QStringLiteral("--letter-text-file") || name == QStringLiteral("--zero-letter-text-file")
        || name == QStringLiteral("--reminders") || name == QStringLiteral("--reminder-text-file")
        || name == QStringLiteral("--cash-lists") || name == QStringLiteral("--reminder-date")
        || name == QStringLiteral("--payee-address");
}

void TakeDocumentOption(const QString &name, const QString &value, DocumentOptions &options)
{
    // Title, dates and payee address are free text and may be empty. They are stored as optionals,
    // so an empty title given on purpose stays empty instead of becoming the default.
    if (name == QStringLiteral("--title")) {
        options.title = value;
        return;
    }
    if (name == QStringLiteral("--date")) {
        options.date = value;
        return;
    }
    if (name == QStringLiteral("--reminder-date")) {
        options.reminderDate = value;
        return;
    }
    if (name == QStringLiteral("--payee-address")) {
        options.payeeAddress = value;
        return;
    }
    if (value.isEmpty())
        throw UsageError{QStringLiteral("Die Option %1 braucht einen Dateinamen").arg(name)};
    // The last branch takes whatever name is left, so call this only for names IsDocumentOption
    // accepts. A new file option needs its own branch here, or its value lands in
    // zeroLetterTextFile.
    if (name == QStringLiteral("--certificates"))
        options.certificates = value;
    else if (name == QStringLiteral("--letters"))
        options.letters = value;
    else if (name == QStringLiteral("--letter-text-file"))
        options.letterTextFile = value;
    else if (name == QStringLiteral("--reminders"))
        options.reminders = value;
    else if (name == QStringLiteral("--reminder-text-file"))
        options.reminderTextFile = value;
    else if (name == QStringLiteral("--cash-lists"))
        options.cashLists = value;
    else
        options.zeroLetterTextFile = value;
}

QString DocumentUsageText()
{
    return QStringLiteral("  --certificates DATEI Urkunden als PDF in DATEI schreiben (eine Seite je Teilnehmer\n"
                          "                       mit gezählten Runden)\n"
                          "  --letters DATEI      Sponsorenbriefe als PDF in DATEI schreiben (ein Brief je Sponsor)\n"
                          "  --title TEXT         Veranstaltung auf Urkunden und Briefen (Vorgabe \"Sponsorenlauf\")\n"
                          "  --date TEXT          Datum auf Urkunden und Briefen, so wie angegeben\n"
                          "                       (Vorgabe das heutige, z. B. \"12. Juni 2026\")\n"
                          "  --letter-text-file DATEI  Schlusstext der Sponsorenbriefe aus DATEI lesen (UTF-8),\n"
                          "                       etwa Bankverbindung und Gruß (Vorgabe kein Schlusstext)\n"
                          "  --zero-letter-text-file DATEI  Schlusstext der Briefe über 0,00 € (UTF-8) aus\n"
                          "                       DATEI, statt des Schlusstexts (Vorgabe ein Dank, keine\n"
                          "                       Bitte um Überweisung)\n");
}

namespace {

// Reads a closing text as UTF-8 and reduces its line ends to "\n", so that texts from different
// systems come out alike.
QString readLetterText(const QString &path)
{
    // The decoder drops a leading byte-order mark; malformed bytes become U+FFFD.
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(laps::ReadFileBytes(path));
    // The pairs must go first: replacing single "\r" before them would turn each "\r\n" into two
    // line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Drops line breaks at the end, so "Gruß\r\n\r\n" becomes "Gruß". Spaces are kept, and a last
    // line holding only spaces ends the trimming.
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

} // namespace

documents::DocumentTexts ReadDocumentTexts(const DocumentOptions &options)
{
    documents::DocumentTexts texts;
    texts.title = options.title.value_or(QStringLiteral("Sponsorenlauf"));
    // A given date is used as it stands, without being parsed; only the default passes through
    // GermanDate.
    texts.date = options.date ? *options.date : documents::GermanDate(QDate::currentDate());
    texts.reminderDate = options.reminderDate ? *options.reminderDate : documents::GermanDate(QDate::currentDate());
    texts.payeeAddress = options.payeeAddress.value_or(QString());
    // Without a file the text keeps the value DocumentTexts starts with. A file that is given but
    // empty sets an empty text instead.
    if (!options.letterTextFile.isEmpty())
        texts.letterText = readLetterText(options.letterTextFile);
    if (!options.zeroLetterTextFile.isEmpty())
        texts.zeroLetterText = readLetterText(options.zeroLetterTextFile);
    if (!options.reminderTextFile.isEmpty())
        texts.reminderText = readLetterText(options.reminderTextFile);
    return texts;
}

// Returns the staged files in a fixed order: certificates, letters, reminders, cash lists, leaving
// out those not requested. The caller owns them. The ledger may be null as long as no cash lists
// are requested.
std::vector<std::unique_ptr<output::StagedFile>> StageDocumentOutputs(const DocumentOptions &options,
                                                                      const documents::DocumentTexts &texts,
                                                                      const session::EventSession &session,
                                                                      const sponsoring::Settlement &settlement,
                                                                      const payments::Ledger *ledger)
{
    std::vector<std::unique_ptr<output::StagedFile>> staged;
    if (!options.anyOutput())
        return staged;
    // Not used by name below, but it has to live until the last render is done, so keep it at
    // function scope. It comes after the early return, so a run without documents never creates
    // it.
    const documents::HeadlessGui gui;
    if (!options.certificates.isEmpty()) {
        staged.push_back(std::make_unique<output::StagedFile>(
            documents::RenderCertificates(session.certificateEntries(settlement), texts), options.certificates));
    }
    if (!options.letters.isEmpty()) {
        staged.push_back(std::make_unique<output::StagedFile>(
            documents::RenderSponsorLetters(session.letters(settlement, texts, ledger), texts), options.letters));
    }
    if (!options.reminders.isEmpty()) {
        staged.push_back(std::make_unique<output::StagedFile>(
            documents::RenderPaymentReminders(session.reminders(settlement, texts, ledger), texts), options.reminders));
    }
    if (!options.cashLists.isEmpty()) {
        // Letters and reminders hand the pointer on, while the cash lists dereference it, hence
        // the check here. The exception also discards the documents staged before it, since the
        // vector goes out of scope.
        if (!ledger)
            throw platform::AppError(QStringLiteral("Kassenlisten brauchen eine Veranstaltung."));
        staged.push_back(std::make_unique<output::StagedFile>(
            documents::RenderCashLists(documents::CashLists(settlement, *ledger), texts.title), options.cashLists));
    }
    return staged;
}

} // namespace batch
