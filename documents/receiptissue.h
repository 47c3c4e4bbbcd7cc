#pragma once

#include "payments/certifiable.h"
#include "payments/receiptregister.h"
#include "payments/receiptsettings.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>

#include <vector>

namespace documents {

// What issuing the due receipts brings: the new receipts as one PDF for printing or sending,
// each with its record for the register (number, payments covered, the club's copy), and
// the sponsors left out for want of an address.
struct IssuedBatch {
    QByteArray pdf; // empty when nothing was issued
    std::vector<payments::IssuedReceipt> receipts;
    // "12 Hans Müller": sponsors whose address has fewer than two lines.
    QStringList withoutAddress;
};

// Refuses, each with its German message (platform::AppError), club data that is incomplete and
// an exemption notice too old on issueDate; then issues every due receipt whose sponsor has an
// address of at least two lines, numbered on from the register, a replacement naming the
// cancelled receipt it replaces. Nothing due gives an empty batch.
IssuedBatch IssueDueReceipts(const payments::Certifiable &due, const std::vector<payments::IssuedReceipt> &issued,
                             const payments::ReceiptSettings &settings, const QDate &issueDate);

// The receipt's stored copy to write again, marked "Kopie" as it already is.
QByteArray StoredCopy(const std::vector<payments::IssuedReceipt> &issued, const QString &number);

} // namespace documents
