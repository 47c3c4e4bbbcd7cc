/*
 * Puts an event's ledger together from its parts. The settlement is summed per sponsor, each sum
 * gets the event's number by exact name and address, and the result goes into the Ledger with
 * bookings, manual assignments and cash entries. Statement files are read in a separate step
 * before that.
 */
#include "payments/eventledger.h"

#include "payments/statementfile.h"
#include "platform/errors.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <iterator>

namespace payments {

std::vector<SponsorDue> NumberTotals(const std::vector<SponsorTotal> &totals, const std::vector<NumberedName> &numbers)
{
    QHash<QPair<QString, QString>, int> numberOf;
    numberOf.reserve(qsizetype(numbers.size()));
    // If a name and address occur twice, the later number replaces the earlier one.
    for (const NumberedName &name : numbers)
        numberOf.insert({name.sponsor, name.address}, name.number);
    std::vector<SponsorDue> dues;
    dues.reserve(totals.size());
    for (const SponsorTotal &total : totals) {
        const auto it = numberOf.constFind({total.sponsor, total.address});
        // Skipping the sponsor would silently drop the amount it owes from the ledger.
        if (it == numberOf.constEnd())
            throw platform::AppError(
                QStringLiteral("Der Sponsor \"%1\" hat in der Veranstaltung keine Nummer.").arg(total.sponsor));
        dues.push_back({*it, total.sponsor, total.address, total.amount, total.runners});
    }
    std::sort(dues.begin(), dues.end(), [](const SponsorDue &a, const SponsorDue &b) { return a.number < b.number; });
    return dues;
}

std::vector<Statement> ReadStatements(const std::vector<StatementBytes> &files)
{
    std::vector<Statement> statements;
    for (const StatementBytes &file : files) {
        std::vector<Statement> read = ReadStatementFile(file.bytes, file.name);
        // Moves the statements over, as the bookings in them need not be copied.
        statements.insert(statements.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    }
    return statements;
}

Ledger EventLedger(const QString &eventCode, const sponsoring::Settlement &settlement,
                   const std::vector<NumberedName> &numbers, const std::vector<Statement> &statements,
                   std::vector<ManualAssignment> manual, const std::vector<CashPayment> &cash)
{
    return Ledger(eventCode, NumberTotals(SponsorTotals(settlement), numbers), statements, std::move(manual), cash);
}

} // namespace payments
