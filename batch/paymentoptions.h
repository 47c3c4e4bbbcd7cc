#pragma once

#include "payments/cash.h"
#include "payments/eventledger.h"
#include "payments/ledger.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace output {
class StagedFile;
}

namespace batch {

// The payee, the bank statements and the payment tables of the command line; absent or empty:
// not given. The payee's values are kept as checked and normalised (IBAN without blanks).
struct PaymentOptions {
    std::optional<QString> payeeName;
    std::optional<QString> payeeIban;
    std::optional<QString> payeeBic;
    QStringList statements; // --bank-statement, in the order given
    QString csvFolder;      // --payments-csv
    QString workbook;       // --payments
    QString cashFile;       // --cash-payments
    bool anyOutput() const { return !csvFolder.isEmpty() || !workbook.isEmpty(); }
};

bool IsPaymentOption(const QString &name);

// Stores the value of an option IsPaymentOption accepts; throws UsageError for an empty file
// name and for a payee name, IBAN or BIC that is not valid.
void TakePaymentOption(const QString &name, const QString &value, PaymentOptions &options);

// The lines of --help for these options.
QString PaymentUsageText();
// The paragraph on payments among the notes after the options.
QString PaymentNotesText();

// The bytes of the statement files given, read in order; platform::FileOpenError for one that
// cannot be read.
std::vector<payments::StatementBytes> ReadGivenStatements(const PaymentOptions &options);

// The cash entries of --cash-payments, checked against the event's sponsor numbers (see
// payments::ReadCashPayments); none without the option.
std::vector<payments::CashPayment> ReadGivenCashPayments(const PaymentOptions &options, const QSet<int> &sponsors);

// Stages the payment tables asked for; nothing when none is asked for.
std::vector<std::unique_ptr<output::StagedFile>> StagePaymentOutputs(const PaymentOptions &options,
                                                                     const payments::Ledger &ledger);

} // namespace batch
