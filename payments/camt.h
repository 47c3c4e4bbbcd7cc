#pragma once

#include "payments/bookings.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace payments {

// A CAMT bank statement (.052, .053 or .054, any version, .001.01 with its message names
// ending in "V01"; elements by local name, namespaces ignored). Nothing when the bytes are no
// XML whose root "Document" holds BkToCstmrStmt, BkToCstmrAcctRpt or BkToCstmrDbtCdtNtfctn.
// Every booked ("BOOK") credit ("CRDT") entry in euros gives one booking per transaction
// detail, or one when it has none; a single detail gets the entry's booked amount, the details
// of a batch their own amounts in euros (one in another currency is left out). A booked debit
// that reverses a credit (RvslInd true) or returns it (RtrInf) gives the same with a negative
// amount; other entries are left out. Throws platform::AppError, positioned at source and the
// line, when such a statement is damaged or one of its credits has no valid amount or booking
// date; and, naming source, when an account of the file is kept in another currency than
// euros (Acct/Ccy, else the currency of all its entries).
std::optional<Statement> ReadCamt(QByteArrayView bytes, const QString &source);

} // namespace payments
