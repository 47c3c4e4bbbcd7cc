#pragma once

#include "payments/ledger.h"
#include "sponsoring/settlement.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace output {
class StagedFile;
}

namespace payments {

// zahlungen.csv as rows, header first: one per sponsor by number, amounts as "12,50" ("-5,00"
// when negative), text fields formula-guarded.
std::vector<QStringList> SponsorPaymentRows(const Ledger &ledger);

// buchungen.csv as rows, header first: one per booking in the ledger's order, a split booking
// one per share; the date as dd.mm.yyyy; Sponsornummer only when the row belongs to one sponsor.
std::vector<QStringList> BookingRows(const Ledger &ledger);

// "zahlungen.csv" and "buchungen.csv" in the program's own table format.
std::vector<sponsoring::NamedBytes> EncodePaymentsCsv(const Ledger &ledger);

// Both files staged in folder, which must exist (platform::FileCreateError otherwise); commit
// each to put them in place. Nothing is left behind when they are dropped uncommitted.
std::vector<std::unique_ptr<output::StagedFile>> StagePaymentsCsv(const Ledger &ledger, const QString &folder);

// The same two tables as sheets "Zahlungen" and "Buchungen" of a workbook: numbers and dates
// as such, amounts in a euro format, the header bold and frozen. Made by output::MakeWorkbook:
// throws platform::FileCreateError naming fileName (only used in the message) when that fails.
QByteArray EncodePaymentsWorkbook(const Ledger &ledger, const QString &fileName);
std::unique_ptr<output::StagedFile> StagePaymentsWorkbook(const Ledger &ledger, const QString &fileName);

} // namespace payments
