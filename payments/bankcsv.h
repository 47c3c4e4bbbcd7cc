#pragma once

#include "payments/bookings.h"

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

// A German bank's export of account transactions (text as sponsoring::DecodeListBytes gives
// it). Nothing when none of the first 30 lines, split by ";", TAB or ",", names a date, an
// amount, a text and a name column. Every row's amount, then date, must be valid: otherwise
// throws platform::ConversionError positioned at source and the row's line, and the file gives
// nothing. Rows with an amount <= 0 or a currency other than euros are left out.
std::optional<Statement> ReadBankCsv(const QString &text, const QString &source);

} // namespace payments
