#pragma once

#include "payments/ledger.h"
#include "sponsoring/settlement.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace documents {

// One sponsor of one runner on a class's cash list.
struct CashListSponsor {
    int number = 0; // the sponsor's number in the event
    QString sponsor;
    sponsoring::Cents owed = 0; // what the sponsor's pledges for this runner come to
    sponsoring::Cents open = 0; // of that, still open
};

struct CashListRunner {
    int number = 0; // start number
    QString name;
    QString firstName;
    std::vector<CashListSponsor> sponsors; // by sponsor number
};

struct CashListClass {
    QString label; // the class as the Teilnehmerliste writes it, or "ohne Klasse"
    std::vector<CashListRunner> runners;
    sponsoring::Cents open() const;
};

// What the class teachers collect: per class, each runner with the sponsors that still owe for
// them. A sponsor's payments cover its pledges in the order of the Sponsorenliste, so a sponsor
// of two runners who paid for one is open for the other only, and what is open across a
// sponsor's rows adds up to what the sponsor owes in all. Rows without an open amount, runners
// without such rows and classes without such runners are left out. Classes by name under the
// collation, "ohne Klasse" (also for start numbers the Teilnehmerliste does not hold) last;
// runners by surname, then first name under the collation, then by start number.
std::vector<CashListClass> CashLists(const sponsoring::Settlement &settlement, const payments::Ledger &ledger,
                                     const platform::Collator &collator = platform::Collator::user());

// The lists as one A4 PDF: each class starts on a page of its own and takes as many as it needs,
// a runner's rows kept together where they fit on a page; every row has a box to tick. title
// heads every page. Throws platform::AppError when nothing is open, or as PdfDocument does.
QByteArray RenderCashLists(const std::vector<CashListClass> &classes, const QString &title);

} // namespace documents
