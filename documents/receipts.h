#pragma once

#include "payments/receiptsettings.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

namespace documents {

// One payment on a receipt: "Tag der Zuwendung" and the amount in whole cents (above 0).
struct ReceiptGift {
    QDate date;
    qint64 cents = 0;
};

// One donation receipt: a single receipt (the official form for one money gift) when it lists
// one gift, a Sammelbestätigung with its Anlage when it lists several.
struct DonationReceipt {
    QString number; // "2026-0001", printed at the top right; empty: none
    QString donor;
    QString address;                // lines separated by '\n'
    std::vector<ReceiptGift> gifts; // by date
    QString replaces;               // the number of the cancelled receipt it replaces; empty: none
    bool copy = false;              // marked "Kopie": the club's copy, or one written again
    qint64 total() const;
};

// The receipts as one A4 PDF, each starting on a new page, in the official wording: the
// issuer, the title, the donor's name and address in the address field of the letters (so it
// shows in the window of a DL envelope), amount in figures and words, the one exemption
// paragraph that applies, the membership sentence only when fees are not deductible, place,
// date (issueDate) and signer (a line for the hand signature, or the facsimile and the sentence
// on the notified Finanzamt), both Hinweise. A Sammelbestätigung's Anlage follows on the same
// page when it fits there, else on the next. No thanks, no advertising. Needs a
// QGuiApplication; throws platform::AppError when there is no receipt, the settings are
// incomplete, a receipt lists no gift, or the facsimile is no readable PNG.
QByteArray RenderDonationReceipts(const std::vector<DonationReceipt> &receipts,
                                  const payments::ReceiptSettings &settings, const QDate &issueDate);

// The note on a sponsor letter by which a donation of at most 300 € needs no receipt (§ 50
// Abs. 4 EStDV): that the amount is a donation, the purpose it serves and the exemption data.
// Throws platform::AppError naming what is missing when the club's data is incomplete.
QString SimplifiedDonationNote(const payments::ReceiptSettings &settings);

} // namespace documents
