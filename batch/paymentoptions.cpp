/*
 * Turns the payment options of the command line into a PaymentOptions, and that later into the
 * data read and the tables staged. A name has to pass IsPaymentOption before TakePaymentOption
 * gets it, because the last branch there takes whatever name is left. Payee values are checked as
 * they are taken, whereas the files named are opened only by the ReadGiven functions.
 * StagePaymentOutputs works from a ledger its caller supplies and hands the staged files back to
 * that caller.
 */
#include "batch/paymentoptions.h"

#include "batch/batchrun.h"
#include "output/textfile.h"
#include "payments/account.h"
#include "payments/paymenttables.h"
#include "payments/statementfile.h"
#include "platform/errors.h"

namespace batch {

namespace {

// The payee's options, each checked by its field's own check when it is read.
struct PayeeOption {
    // A view is enough because the table below holds only string literals, which live as long as
    // the program.
    QStringView name;
    payments::PayeeField field;
    // Points to the member that receives the value, so one loop can store any of the payee
    // options.
    std::optional<QString> PaymentOptions::*value;
};

// IsPaymentOption and TakePaymentOption both walk this table, so a row added here is recognised
// and stored without a change to either.
constexpr PayeeOption PayeeOptions[] = {
    {u"--payee-name", payments::PayeeField::Name, &PaymentOptions::payeeName},
    {u"--payee-iban", payments::PayeeField::Iban, &PaymentOptions::payeeIban},
    {u"--payee-bic", payments::PayeeField::Bic, &PaymentOptions::payeeBic},
};

} // namespace

// Some names listed in PaymentUsageText, such as --payee-address and --cash-lists, give false here
// and must not be passed to TakePaymentOption.
bool IsPaymentOption(const QString &name)
{
    for (const PayeeOption &option : PayeeOptions) {
        if (name == option.name)
            return true;
    }
    return name == QStringLiteral("--bank-statement") || name == QStringLiteral("--payments-csv")
        || name == QStringLiteral("--payments") || name == QStringLiteral("--cash-payments");
}

void TakePaymentOption(const QString &name, const QString &value, PaymentOptions &options)
{
    // The payee options come before the test for an empty file name: an empty --payee-bic is
    // judged by NormalizedPayeeField, not reported as a missing file name.
    for (const PayeeOption &option : PayeeOptions) {
        if (name != option.name)
            continue;
        try {
            // The assignment happens only once the check has returned, so a refused value leaves
            // the field as it was.
            options.*option.value = payments::NormalizedPayeeField(option.field, value);
        } catch (const platform::AppError &error) {
            // Both texts go in with one arg() call, so a "%1" inside the error message is not
            // itself replaced.
            throw UsageError{QStringLiteral("Ungültiger Wert für %1: %2").arg(name, error.message())};
        }
        // Without this return a payee's value would fall through to the last branch below and be
        // stored as the workbook's name.
        return;
    }
    if (value.isEmpty())
        throw UsageError{QStringLiteral("Die Option %1 braucht einen Dateinamen").arg(name)};
    // Statements accumulate when the option is repeated; for the other options here the last value
    // replaces the earlier one.
    if (name == QStringLiteral("--bank-statement"))
        options.statements.append(value);
    else if (name == QStringLiteral("--payments-csv"))
        options.csvFolder = value;
    else if (name == QStringLiteral("--cash-payments"))
        options.cashFile = value;
    else
        options.workbook = value;
}

QString PaymentUsageText()
{
    return QStringLiteral("  --payee-name TEXT    Empfänger des Zahlungscodes auf den Briefen (höchstens 70 Zeichen)\n"
                          "  --payee-iban IBAN    IBAN des Empfängers (Leerzeichen und Kleinbuchstaben erlaubt)\n"
                          "  --payee-bic BIC      BIC des Empfängers (8 oder 11 Zeichen, freiwillig)\n"
                          "  --payee-address TEXT  Anschrift des Empfängers für die Absenderzeile der Briefe\n"
                          "  --bank-statement DATEI  Kontoauszug lesen: CAMT (.xml), ZIP mit CAMT-Dateien oder\n"
                          "                       Umsatzliste (CSV) einer Bank; mehrfach möglich\n"
                          "  --payments-csv ORDNER  Zahlungen als zahlungen.csv und buchungen.csv in den\n"
                          "                       vorhandenen ORDNER schreiben\n"
                          "  --payments DATEI     Zahlungen als Arbeitsmappe (.xlsx) in DATEI schreiben\n"
                          "  --cash-payments DATEI  Barzahlungen aus DATEI lesen (CSV: Sponsornummer;Betrag;Datum;\n"
                          "                       Angenommen von; Datum als TT.MM.JJJJ); mit --new-event bleiben\n"
                          "                       sie in der neuen Veranstaltung\n"
                          "  --cash-lists DATEI   Kassenlisten je Klasse als PDF in DATEI schreiben (jeder Läufer\n"
                          "                       mit den Sponsoren, die noch einen offenen Betrag haben)\n"
                          "  --reminders DATEI    Zahlungserinnerungen als PDF in DATEI schreiben (ein Brief je\n"
                          "                       Sponsor mit offenem Betrag)\n"
                          "  --reminder-text-file DATEI  Schlusstext der Zahlungserinnerungen aus DATEI (UTF-8)\n"
                          "  --reminder-date TEXT  Datum der Zahlungserinnerungen, so wie angegeben\n"
                          "                       (Vorgabe das heutige)\n");
}

QString PaymentNotesText()
{
    return QStringLiteral("Referenz, Zahlungscode, Kontoauszüge und Zahlungen brauchen eine Veranstaltung\n"
                          "(--event oder --new-event), damit die Nummern der Sponsoren gleich bleiben.\n");
}

std::vector<payments::StatementBytes> ReadGivenStatements(const PaymentOptions &options)
{
    std::vector<payments::StatementBytes> files;
    // Each path stays with its bytes. The first file that cannot be read ends the loop by its
    // exception, so no partial list is returned; a path listed twice is read twice.
    for (const QString &path : options.statements)
        files.push_back({path, payments::ReadStatementBytes(path)});
    return files;
}

std::vector<payments::CashPayment> ReadGivenCashPayments(const PaymentOptions &options, const QSet<int> &sponsors)
{
    // An empty name means the option was not given, so it must not reach ReadFileBytes as a path.
    if (options.cashFile.isEmpty())
        return {};
    return payments::ReadCashPayments(laps::ReadFileBytes(options.cashFile), options.cashFile, sponsors);
}

std::vector<std::unique_ptr<output::StagedFile>> StagePaymentOutputs(const PaymentOptions &options,
                                                                     const payments::Ledger &ledger)
{
    std::vector<std::unique_ptr<output::StagedFile>> staged;
    if (!options.csvFolder.isEmpty())
        staged = payments::StagePaymentsCsv(ledger, options.csvFolder);
    // This has to follow the CSV step, whose assignment replaces the whole list. With both outputs
    // asked for, the tables come first and the workbook last; if staging the workbook throws, the
    // vector destroys the tables' StagedFile objects.
    if (!options.workbook.isEmpty())
        staged.push_back(payments::StagePaymentsWorkbook(ledger, options.workbook));
    return staged;
}

} // namespace batch
