#pragma once

#include "sponsoring/money.h"

#include <QDate>
#include <QString>

#include <vector>

namespace payments {

// The largest amount a booking may have: 999 999 999,99 €, far above any transfer of a run and
// far enough below the range of whole cents that no sum of bookings overflows.
inline constexpr sponsoring::Cents MaxBookingAmount = sponsoring::Cents(99999999999);

// One incoming payment as a statement lists it; texts trimmed.
struct Booking {
    QDate date;
    sponsoring::Cents amount = 0;
    QString name;
    QString iban;
    QString text;
    // The bank's reference of the entry (AcctSvcrRef), empty when it has none, and the position
    // of the transaction in that entry (0 for an entry without details).
    QString servicerReference;
    int detail = 0;
};

// The bookings of one file, or of one member of a ZIP archive, in their order there.
struct Statement {
    QString source; // the file's name as given, with the member's name for an archive
    std::vector<Booking> bookings;
};

// What identifies a booking across downloads: the bank's reference and the position in its
// entry when the entry has a reference, else date, amount, name, IBAN and text. As one text, so
// that it can be stored and compared as it is.
QString BookingKey(const Booking &booking);

// A booking of the event: its key and which of the bookings with that key it is (0, 1, ...), so
// that two equal transfers in one download stay two.
struct EventBooking {
    Booking booking;
    QString key;
    int occurrence = 0;
};

// The bookings of all statements, each key as often as the most any single statement holds it
// (the same transfer in two overlapping downloads is one payment), ordered by date, then by
// first appearance (statements in the order given, bookings in their order there).
std::vector<EventBooking> MergeStatements(const std::vector<Statement> &statements);

// How many bookings the added statements bring that the earlier ones do not hold.
qsizetype NewBookingCount(const std::vector<Statement> &earlier, const std::vector<Statement> &added);

} // namespace payments
