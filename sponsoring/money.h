#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace sponsoring {

// Money in whole cents; no amount of the program ever passes through floating point.
using Cents = qint64;

inline constexpr Cents MaxListAmount = Cents(1000000) * 100;

// An amount read from a list, or why the text is none.
struct AmountReading {
    std::optional<Cents> cents;
    QString problem; // German, without a final full stop; empty when cents is set
};

// An amount as the lists and the letters write it: digits, optionally "," or "." and one or two
// decimals; or German digit grouping, where a point only separates thousands in groups of three
// ("1.000", "12.345,50"; the first group without a leading zero) and the decimals follow a comma.
// A point with one or two digits after it is a decimal point ("7.5"), with three a thousands
// separator. "€" or "EUR" (capitals only) may stand after the number or, as some currency formats
// write it, before it, not both; blanks (space, TAB, no-break spaces) may stand between the
// symbol and the number and at the end, not at the start. No sign, at most 1 000 000.
AmountReading ReadAmount(QStringView text);

// ReadAmount without the reason.
std::optional<Cents> ParseAmount(QStringView text);

// Comma, exactly two decimals, no grouping: "12,50", "0,00", "1234,00".
QString FormatCents(Cents amount);

// The same with points between thousands, as German texts for people write it: "1.234,00".
QString FormatGroupedCents(Cents amount);

// A ratio rounded half up to hundredths, for the laps per participant; denominator > 0 and
// numerator >= 0.
qint64 RoundedHundredths(qint64 numerator, qint64 denominator);

} // namespace sponsoring
