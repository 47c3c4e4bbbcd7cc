/*
 * Turns the receipts that are due into numbered, printable ones and into records for the register.
 * IssueDueReceipts first checks the club's data, then sets aside sponsors without a usable
 * address, then numbers the others and renders each one twice: as an original in the common PDF
 * and as a marked copy in its record. It returns the result and leaves storing the records to the
 * caller. StoredCopy reads such a copy back by its number.
 */
#include "documents/receiptissue.h"

#include "documents/receipts.h"
#include "platform/errors.h"

#include <QRegularExpression>

namespace documents {

namespace {

int addressLines(const QString &address)
{
    // Blank lines are not counted, so "Weg 1", an empty line and "12345 Ort" make 2.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    int lines = 0;
    for (const QString &line : address.split(breaks))
        if (!line.trimmed().isEmpty())
            ++lines;
    return lines;
}

DonationReceipt printed(const payments::DueReceipt &due, const QString &number, const QString &replaces)
{
    DonationReceipt receipt;
    receipt.number = number;
    receipt.donor = due.name;
    receipt.address = due.address;
    receipt.replaces = replaces;
    // The order of the gifts is kept, as the printed period runs from the first to the last.
    for (const payments::Gift &gift : due.gifts)
        receipt.gifts.push_back({gift.date, gift.amount});
    return receipt;
}

} // namespace

IssuedBatch IssueDueReceipts(const payments::Certifiable &due, const std::vector<payments::IssuedReceipt> &issued,
                             const payments::ReceiptSettings &settings, const QDate &issueDate)
{
    if (const QStringList missing = payments::MissingReceiptData(settings); !missing.isEmpty())
        throw platform::AppError(payments::MissingReceiptDataText(missing));
    if (const std::optional<QString> refusal = payments::ExemptionAgeRefusal(settings, issueDate))
        throw platform::AppError(*refusal);
    IssuedBatch batch;
    // Points into due.due, which stays unchanged during the call.
    std::vector<const payments::DueReceipt *> printable;
    for (const payments::DueReceipt &receipt : due.due) {
        if (addressLines(receipt.address) < 2)
            batch.withoutAddress.append(QStringLiteral("%1 %2").arg(receipt.sponsor).arg(receipt.name));
        else
            printable.push_back(&receipt);
    }
    // Sponsors without an address are still reported here, with an empty PDF.
    if (printable.empty())
        return batch;
    // Counted after the sorting out, so a sponsor who is left out uses up no number.
    const QStringList numbers = payments::NextReceiptNumbers(issued, issueDate, int(printable.size()));
    std::vector<DonationReceipt> originals;
    for (std::size_t i = 0; i < printable.size(); ++i) {
        const payments::DueReceipt &receipt = *printable[i];
        const QString replaces = payments::ReplacedReceipt(issued, receipt);
        originals.push_back(printed(receipt, numbers[qsizetype(i)], replaces));
        // Taken after the original is stored, so the mark reaches only the copy.
        DonationReceipt copy = originals.back();
        copy.copy = true;
        payments::IssuedReceipt record;
        record.number = numbers[qsizetype(i)];
        record.issued = issueDate;
        record.sponsor = receipt.sponsor;
        record.name = receipt.name;
        record.total = receipt.total();
        record.firstDay = receipt.firstDay();
        record.lastDay = receipt.lastDay();
        record.collective = receipt.gifts.size() > 1;
        record.covers = receipt.covers;
        record.replaces = replaces;
        record.pdf = RenderDonationReceipts({copy}, settings, issueDate);
        batch.receipts.push_back(std::move(record));
    }
    batch.pdf = RenderDonationReceipts(originals, settings, issueDate);
    return batch;
}

QByteArray StoredCopy(const std::vector<payments::IssuedReceipt> &issued, const QString &number)
{
    for (const payments::IssuedReceipt &receipt : issued)
        if (receipt.number == number)
            return receipt.pdf;
    throw platform::AppError(QStringLiteral("Eine Zuwendungsbestätigung Nr. %1 gibt es nicht.").arg(number));
}

} // namespace documents
