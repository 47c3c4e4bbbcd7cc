#pragma once

#include "payments/bookings.h"

#include <QString>

namespace payments {

// Whether the text is an MT940 statement (.sta, .mta): one of its first 30 lines starts with the
// field ":20:" and a later one with ":25:", ":60F:", ":60M:" or ":61:".
bool IsMt940(const QString &text);

// The bookings of an MT940 statement: each ":61:" line with mark "C" (a credit) or "RD" (a
// reversed debit, money coming in) gives a booking, "RC" (a reversed credit) one with a
// negative amount; "D" lines are left out. The date is the entry date when the line gives one,
// else the value date; the following ":86:" gives purpose (?20-?29, ?60-?63, joined as
// written), name (?32, ?33) and account (?31), or, unstructured, the purpose alone. Throws
// platform::AppError naming source when the opening balance is in another currency than euros,
// positioned at source and the line for a ":61:" line that cannot be read.
Statement ReadMt940(const QString &text, const QString &source);

} // namespace payments
