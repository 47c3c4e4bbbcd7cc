#pragma once

#include <QString>

namespace documents {

// Whole cents as a German amount for printed documents: thousands grouped by ".", a decimal
// comma, always two decimals and " €", e.g. 125050 -> "1.250,50 €", 0 -> "0,00 €". Integer
// arithmetic only; a negative amount gets a leading "-".
QString FormatEuro(qint64 cents);

// A whole number in German words as the Duden writes it: below one million one lower-case word
// ("einhunderteins", "neunhundertneunundneunzigtausend"), "einhundert" and "eintausend" rather
// than "hundert" and "tausend" so that nothing can be put in front; from one million on separate
// words ("eine Million zweitausend", "zwei Millionen"). A final one is "eins" standing alone and
// "ein" before a noun (beforeNoun: "einhundertein Euro").
QString GermanNumberWords(quint64 number, bool beforeNoun = false);

// An amount of whole cents in words for a donation receipt: "einhundertzwanzig Euro fünfzig
// Cent", "ein Euro", "null Euro ein Cent"; the cents are left out when there are none. The euros
// are always named, so no word can be put in front of the cents. amount must not be negative.
QString AmountInWords(qint64 cents);

} // namespace documents
