#pragma once

#include "sponsoring/money.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace payments {

// How a booking came to its sponsor, or why it has none.
enum class Assignment {
    Reference, // the text names exactly one sponsor of the list by its reference
    Manual,    // the treasurer assigned it, to one sponsor or split over several
    Ambiguous, // the text names several sponsors of the list
    Unassigned // the text names none
};

// "Referenz", "von Hand", "mehrdeutig", "nicht zugeordnet".
QString AssignmentText(Assignment assignment);

// The part of a booking that goes to one sponsor.
struct Share {
    int sponsor = 0;
    sponsoring::Cents amount = 0;
    bool operator==(const Share &) const = default;
};

// A booking assigned by hand, as the event keeps it: the booking by its key and occurrence
// (see EventBooking), and the shares. It stays stored while no statement holds the booking.
struct ManualAssignment {
    QString key;
    int occurrence = 0;
    std::vector<Share> shares;
    bool operator==(const ManualAssignment &) const = default;
};

// Shares for a booking of amount: at least one, each a sponsor number 1..9999 at most once
// with an amount above 0 (below 0 for money taken back), together exactly amount. Throws platform::ConversionError
// otherwise.
void CheckShares(const std::vector<Share> &shares, sponsoring::Cents amount);

// The words of a name for comparing a payer with a sponsor: runs of letters and digits of at
// least two characters, case ignored, umlauts and ß spelt out as banks transmit them ("Müller"
// and "MUELLER" are one word), other accents dropped.
QStringList NameWords(QStringView name);

// Whether the two names have a word in common.
bool NamesShareWord(QStringView a, QStringView b);

} // namespace payments
