#pragma once

#include "payments/bookings.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace payments {

// How many lines from the top a bank's export may spend on its preamble before the header.
inline constexpr int MaxPreambleLines = 30;

// A booking's amount as German banks export it: "12,50", "-7,50", "1.234,56", "+5", optionally
// followed by "€" or "EUR"; at most 999 999 999,99 €.
std::optional<sponsoring::Cents> ParseBankAmount(QStringView text);

// "dd.mm.yy" (20yy), "dd.mm.yyyy" or "yyyy-mm-dd", a real day.
QDate ParseBankDate(QStringView text);

// A bank's export of account transactions (text as sponsoring::DecodeListBytes gives it). The
// header is the first of the first 30 lines, split by ";", TAB or ",", that names a date, an
// amount (or "Soll" and "Haben") and a purpose, name or booking text column, by the names of
// the one table in bankcsv.cpp; without such a line, a file whose first record reads as
// date; text; debit; credit (Targobank) is read so. Nothing when neither is found. Throws
// platform::AppError naming the file when a line names two kinds of columns but lacks the
// amount, the date or any text column, and when the currency column names no "EUR" at all (an
// account in another currency). Every row's amount, then date, must be valid: otherwise throws
// platform::ConversionError positioned at source and the row's line, and the file gives
// nothing; a row without any amount and date (a closing balance) is passed over. Rows with a
// negative amount are left out unless their texts say the money was taken back (Rückbuchung,
// Retoure, Rücküberweisung, Storno), rows with 0 or a currency other than "EUR" always;
// PayPal's activity list (a "Transaktionscode" column) gives only completed rows that are no
// hold ("Einbehaltung"), with their gross amount.
std::optional<Statement> ReadBankCsv(QString text, const QString &source);

// The same from the file's bytes (decoded as sponsoring::DecodeListBytes decodes them). A list
// above a few megabytes is decoded and read piece by piece, so that reading it takes little more
// than its bookings beside the bytes; whatever goes wrong there is read again as one text.
std::optional<Statement> ReadBankCsvBytes(QByteArrayView bytes, const QString &source);

} // namespace payments
