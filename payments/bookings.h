#pragma once

#include "sponsoring/money.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace payments {

// The largest amount a booking may have: 999 999 999,99 €, far above any transfer of a run and
// far enough below the range of whole cents that no sum of bookings overflows.
inline constexpr sponsoring::Cents MaxBookingAmount = sponsoring::Cents(99999999999);

// One incoming payment as a statement lists it, or money the bank took back (a negative amount:
// a returned or reversed credit); texts trimmed.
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

// The purpose proper of a bank's text: with SEPA field tags ("EREF+", "SVWZ+", ...) the text of
// "SVWZ+", else the text before the first tag; without tags the whole text.
QString PurposeProper(QStringView text);

// Whether two bookings of different downloads are one transfer. Both with a bank reference: the
// references and positions are equal. Else: equal date and amount, equal purposes proper with
// blanks and case ignored, equal IBANs where both give one, and names that agree as far as both
// give one (letters and digits only, case and umlaut spelling ignored, one may be cut short).
bool SameTransfer(const Booking &a, const Booking &b);

// A booking of the event: its key and which of the bookings with that key it is (0, 1, ...), so
// that two equal transfers in one download stay two.
struct EventBooking {
    Booking booking;
    QString key;
    int occurrence = 0;
    // The same transfer as other downloads hold it: their keys and occurrences, so that an
    // assignment made to one of them still finds it.
    std::vector<std::pair<QString, int>> aliases;
};

// The bookings of all statements, one per transfer (see SameTransfer): a booking of a later
// statement is the one of an earlier statement that is the same transfer and that no other
// booking of the later statement already is (bookings with equal keys first); two equal
// transfers in one statement stay two. Ordered by date, then by first appearance (statements in
// the order given, bookings in their order there); each keeps the key of its first appearance.
std::vector<EventBooking> MergeStatements(const std::vector<Statement> &statements);

// How many bookings the added statements bring that the earlier ones do not hold.
qsizetype NewBookingCount(const std::vector<Statement> &earlier, const std::vector<Statement> &added);

} // namespace payments
