#pragma once

#include "sponsoring/money.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <vector>

namespace payments {

// Money a sponsor handed over in cash, usually in an envelope through the runner's class
// teacher. It counts for the sponsor like a transfer.
struct CashPayment {
    qint64 id = 0; // its row in the event; unique within a session
    int sponsor = 0;
    sponsoring::Cents amount = 0;
    QDate date;
    QString receivedBy;  // "angenommen von", e.g. "Klasse 4a"; may be empty
    QDateTime enteredAt; // UTC
    bool operator==(const CashPayment &) const = default;
};

// "angenommen von" is a short label, not a note.
inline constexpr qsizetype MaxReceivedByCharacters = 60;

// A cash payment the event may keep: a sponsor number 1..9999, an amount above 0,00 and at most
// MaxBookingAmount, a valid date, a receiver of at most MaxReceivedByCharacters on one line.
// Throws platform::ConversionError saying what is wrong.
void CheckCashPayment(const CashPayment &payment);

// "Barzahlung, angenommen von Klasse 4a", or "Barzahlung" without a receiver: the text a cash
// entry carries where a transfer has its purpose.
QString CashBookingText(const CashPayment &payment);

// A date as the cash file writes it: TT.MM.JJJJ (a leading zero of day or month may be missing,
// as spreadsheets drop it); nullopt for anything else or a day that does not exist.
std::optional<QDate> ParseCashDate(QStringView text);

// The cash file of the batch tool: a header "Sponsornummer;Betrag;Datum;Angenommen von" (column
// names as the lists compare them, in any order; "Angenommen von" may be missing), UTF-8 or
// Windows-1252, amounts as the lists write them, dates as ParseCashDate reads them. Each row is
// checked as CheckCashPayment checks it, and its number must be one of sponsors (the event's
// numbered sponsors). Read whole or not at all: an error is a platform::AppError positioned at
// path and the line of the row (the header's for a missing column). The entries have no id and
// enteredAt.
std::vector<CashPayment> ReadCashPayments(QByteArrayView bytes, const QString &path, const QSet<int> &sponsors);

} // namespace payments
