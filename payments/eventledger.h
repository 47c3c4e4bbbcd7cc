#pragma once

#include "payments/account.h"
#include "payments/bookings.h"
#include "payments/ledger.h"
#include "payments/matching.h"
#include "sponsoring/settlement.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace payments {

// A sponsor as the event numbers it: name and address, compared exactly.
struct NumberedName {
    int number = 0;
    QString sponsor;
    QString address;
};

// The totals with the event's numbers, by number. Throws platform::AppError when a sponsor of
// the settlement has no number, which the event gives every sponsor of its list.
std::vector<SponsorDue> NumberTotals(const std::vector<SponsorTotal> &totals, const std::vector<NumberedName> &numbers);

// A statement file kept by the event or given for a run: its name and its bytes.
struct StatementBytes {
    QString name;
    QByteArray bytes;
};

// Every statement the files hold, in their order; each file is read as ReadStatementFile reads
// it, and the first damaged one throws.
std::vector<Statement> ReadStatements(const std::vector<StatementBytes> &files);

// The ledger of an event, built alike by the window and the batch tool: the settlement's
// sponsors with the event's numbers, the bookings of all statements, the assignments by hand
// and the cash entries.
Ledger EventLedger(const QString &eventCode, const sponsoring::Settlement &settlement,
                   const std::vector<NumberedName> &numbers, const std::vector<Statement> &statements,
                   std::vector<ManualAssignment> manual = {}, const std::vector<CashPayment> &cash = {});

} // namespace payments
