#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace sponsoring {

// Money in whole cents; no amount of the program ever passes through floating point.
using Cents = qint64;

inline constexpr Cents MaxListAmount = Cents(1000000) * 100;

// An amount as the lists write it: digits, optionally "," or "." and one or two digits,
// optionally followed by "€" or "EUR" (capitals only) with blanks around it; no sign, no digit
// grouping, at most 1 000 000. Nothing when the text is not such an amount.
std::optional<Cents> ParseAmount(QStringView text);

// Comma, exactly two decimals, no grouping: "12,50", "0,00", "1234,00".
QString FormatCents(Cents amount);

// A ratio rounded half up to hundredths, for the laps per participant; denominator > 0 and
// numerator >= 0.
qint64 RoundedHundredths(qint64 numerator, qint64 denominator);

} // namespace sponsoring
