#pragma once

#include "payments/bookings.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace payments {

// A CAMT bank statement (.052, .053 or .054, any version; elements by local name, namespaces
// ignored). Nothing when the bytes are no XML whose root "Document" holds BkToCstmrStmt,
// BkToCstmrAcctRpt or BkToCstmrDbtCdtNtfctn. Every booked ("BOOK") credit ("CRDT") entry in
// euros gives one booking per transaction detail, or one when it has none; other entries are
// left out. Throws platform::AppError, positioned at source and the line, when such a
// statement is damaged or one of its credits has no valid amount or booking date.
std::optional<Statement> ReadCamt(QByteArrayView bytes, const QString &source);

} // namespace payments
