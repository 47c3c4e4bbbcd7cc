#pragma once

#include <QString>

namespace documents {

// Whole cents as a German amount for printed documents: thousands grouped by ".", a decimal
// comma, always two decimals and " €", e.g. 125050 -> "1.250,50 €", 0 -> "0,00 €". Integer
// arithmetic only; a negative amount gets a leading "-".
QString FormatEuro(qint64 cents);

} // namespace documents
