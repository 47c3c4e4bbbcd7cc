/*
 * Answers questions about an event's list of issued receipts and cancels entries in it: which
 * payments are certified, which numbers come next, which cancelled receipt a new one replaces, and
 * what the register looks like as a table. Cancelled receipts stay in the list, in their old
 * position. Cancelling fills in a day and a reason, and from then on CertifiedGifts passes over
 * the receipt while ReplacedReceipt can find it.
 */
#include "payments/receiptregister.h"

#include "output/csvfile.h"
#include "payments/receiptsettings.h"
#include "platform/errors.h"

#include <QRegularExpression>

#include <algorithm>

namespace payments {

QSet<GiftId> CertifiedGifts(const std::vector<IssuedReceipt> &issued)
{
    QSet<GiftId> certified;
    for (const IssuedReceipt &receipt : issued)
        if (!receipt.cancelled())
            for (const GiftId &id : receipt.covers)
                certified.insert(id);
    return certified;
}

QStringList NextReceiptNumbers(const std::vector<IssuedReceipt> &issued, const QDate &issueDate, int count)
{
    // A number of another form does not match and has no influence on the counter.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-(\\d{4,})$"));
    qint64 highest = 0;
    // Cancelled receipts count as well, so their numbers are not given out again, and the year in
    // front is ignored. With "2026-0007" as the highest, two receipts issued in 2027 become
    // "2027-0008" and "2027-0009".
    for (const IssuedReceipt &receipt : issued)
        if (const QRegularExpressionMatch m = form.match(receipt.number); m.hasMatch())
            highest = std::max(highest, m.captured(1).toLongLong());
    QStringList numbers;
    for (int i = 1; i <= count; ++i)
        numbers.append(QStringLiteral("%1-%2").arg(issueDate.year()).arg(highest + i, 4, 10, QChar(u'0')));
    return numbers;
}

QString ReplacedReceipt(const std::vector<IssuedReceipt> &issued, const DueReceipt &due)
{
    QSet<GiftId> covers(due.covers.begin(), due.covers.end());
    // Searched from the end, so that the latest receipt wins when several fit. One shared payment
    // is enough: a cancelled receipt for A and B is replaced by a new one for B and C.
    for (auto it = issued.rbegin(); it != issued.rend(); ++it) {
        if (!it->cancelled() || it->sponsor != due.sponsor)
            continue;
        if (std::any_of(it->covers.begin(), it->covers.end(), [&](const GiftId &id) { return covers.contains(id); }))
            return it->number;
    }
    return {};
}

void CancelReceipt(std::vector<IssuedReceipt> &issued, const QString &number, const QString &reason, const QDate &day)
{
    const auto found = std::find_if(issued.begin(), issued.end(),
                                    [&](const IssuedReceipt &receipt) { return receipt.number == number; });
    // The three checks all come before the first assignment, which is what leaves the receipt
    // untouched when one of them throws.
    if (found == issued.end())
        throw platform::ConversionError(QStringLiteral("Eine Zuwendungsbestätigung Nr. %1 gibt es nicht.").arg(number));
    if (found->cancelled())
        throw platform::ConversionError(QStringLiteral("Die Zuwendungsbestätigung Nr. %1 ist schon seit %2 storniert.")
                                            .arg(number, ReceiptDate(found->cancelledOn)));
    if (reason.trimmed().isEmpty())
        throw platform::ConversionError(
            QStringLiteral("Zum Stornieren der Zuwendungsbestätigung Nr. %1 fehlt der Grund.").arg(number));
    // The day must be a valid date, since cancelled() looks at nothing else: with a null date the
    // receipt would still count as valid.
    found->cancelledOn = day;
    found->cancelReason = reason.trimmed();
}

QString ReceiptKindText(bool collective)
{
    return collective ? QStringLiteral("Sammelbestätigung") : QStringLiteral("Einzelbestätigung");
}

std::vector<QStringList> ReceiptRegisterRows(const std::vector<IssuedReceipt> &issued)
{
    std::vector<QStringList> rows;
    rows.reserve(issued.size() + 1);
    rows.push_back({QStringLiteral("Nr"), QStringLiteral("Datum"), QStringLiteral("Sponsornummer"),
                    QStringLiteral("Sponsor"), QStringLiteral("Betrag"), QStringLiteral("Zeitraum"),
                    QStringLiteral("Art"), QStringLiteral("Storniert"), QStringLiteral("Grund")});
    for (const IssuedReceipt &r : issued) {
        const QString period = r.firstDay == r.lastDay
            ? ReceiptDate(r.firstDay)
            : ReceiptDate(r.firstDay) + QStringLiteral(" bis ") + ReceiptDate(r.lastDay);
        // The number, name and reason are guarded because they are free strings to this function;
        // the other cells are formatted here from numbers, dates and fixed words.
        rows.push_back({output::GuardFormula(r.number), ReceiptDate(r.issued), QString::number(r.sponsor),
                        output::GuardFormula(r.name), sponsoring::FormatCents(r.total), period,
                        ReceiptKindText(r.collective), r.cancelled() ? ReceiptDate(r.cancelledOn) : QString(),
                        output::GuardFormula(r.cancelReason)});
    }
    return rows;
}

QByteArray EncodeReceiptRegister(const std::vector<IssuedReceipt> &issued)
{
    return output::EncodeCsv(ReceiptRegisterRows(issued));
}

QString NothingToCertifyText()
{
    return QStringLiteral("Keine neuen Zuwendungsbestätigungen: alle eingegangenen Zahlungen sind bereits bestätigt.");
}

} // namespace payments
