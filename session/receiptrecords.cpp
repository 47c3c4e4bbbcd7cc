/*
 * Converts receipts between the event's stored records and the payments types, and turns two
 * settings texts into sets and back. SetCompanyTicked and ConfirmPayer parse the current text,
 * change the set and write the whole text again, so the reader and writer of each setting must
 * agree on its format. DueForCertification parses both settings afresh on each call and joins them
 * with the sponsor list and the issued receipts into one set of rules; ReceiptWarnings words what
 * the result holds back.
 */
#include "session/receiptrecords.h"

#include "payments/receiptsettings.h"
#include "session/eventsession.h"
#include "sponsoring/money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <tuple>

namespace session {

// Keeps the order of the records and filters nothing, so cancelled receipts come along with their
// cancellation date and reason.
std::vector<payments::IssuedReceipt> FromStored(const std::vector<event::StoredReceipt> &stored)
{
    std::vector<payments::IssuedReceipt> issued;
    for (const event::StoredReceipt &r : stored) {
        // Values are matched to members by position. The empty braces in ninth place stand for
        // covers, which the loop below fills; a changed member order in either struct must be
        // followed here and in ToStored.
        payments::IssuedReceipt receipt{r.number,   r.issued,      r.sponsor,     r.name, r.cents,
                                        r.firstDay, r.lastDay,     r.collective,  {},     r.replaces,
                                        r.pdf,      r.cancelledOn, r.cancelReason};
        for (const event::StoredReceiptGift &gift : r.covers)
            receipt.covers.push_back({gift.key, gift.occurrence, gift.sponsor});
        issued.push_back(std::move(receipt));
    }
    return issued;
}

std::vector<event::StoredReceipt> ToStored(const std::vector<payments::IssuedReceipt> &issued)
{
    std::vector<event::StoredReceipt> stored;
    for (const payments::IssuedReceipt &r : issued) {
        // The stored record has covers as its last member, not its ninth, so this list is not a
        // copy of the one in FromStored.
        event::StoredReceipt receipt{r.number,  r.issued,     r.sponsor,  r.name, r.total,       r.firstDay,
                                     r.lastDay, r.collective, r.replaces, r.pdf,  r.cancelledOn, r.cancelReason,
                                     {}};
        for (const payments::GiftId &gift : r.covers)
            receipt.covers.push_back({gift.key, gift.occurrence, gift.sponsor});
        stored.push_back(std::move(receipt));
    }
    return stored;
}

QSet<int> TickedCompanies(const QMap<QString, QString> &settings)
{
    // Without the setting the text is empty and splits into one empty entry, which toInt rejects,
    // so the result is an empty set. A text of "3, x,7" gives 3 and 7.
    QSet<int> companies;
    // A value that is no number is left out: it names no sponsor, so no receipt is withheld for it.
    for (const QString &number : settings.value(receiptkeys::CompanySponsors.toString()).split(u',')) {
        bool ok = false;
        const int sponsor = number.trimmed().toInt(&ok);
        if (ok)
            companies.insert(sponsor);
    }
    return companies;
}

QString TickedCompaniesText(const QSet<int> &companies)
{
    // A QSet iterates in no fixed order. Sorting the numbers before they become text turns {10, 2}
    // into "2,10", where sorting the texts would put "10" first.
    QList<int> numbers(companies.begin(), companies.end());
    std::sort(numbers.begin(), numbers.end());
    QStringList texts;
    for (int number : numbers)
        texts.append(QString::number(number));
    return texts.join(u',');
}

QSet<payments::GiftId> ConfirmedPayers(const QMap<QString, QString> &settings)
{
    QSet<payments::GiftId> confirmed;
    // An entry that is not what ConfirmedPayersText writes confirms nothing: the payment stays held back.
    const QJsonDocument document =
        QJsonDocument::fromJson(settings.value(receiptkeys::ConfirmedPayers.toString()).toUtf8());
    // A missing or malformed text parses to a null document, whose array is empty, so the loop
    // does not run and no payment counts as confirmed.
    for (const QJsonValue &value : document.array()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue key = entry.value(QStringLiteral("key"));
        const QJsonValue occurrence = entry.value(QStringLiteral("occurrence"));
        const QJsonValue sponsor = entry.value(QStringLiteral("sponsor"));
        // The types are checked first because toString and toInt fall back to default values on a
        // wrong type, and such an entry would then confirm a gift that the text does not name.
        if (key.isString() && occurrence.isDouble() && sponsor.isDouble())
            confirmed.insert({key.toString(), occurrence.toInt(), sponsor.toInt()});
    }
    return confirmed;
}

QString ConfirmedPayersText(const QSet<payments::GiftId> &confirmed)
{
    std::vector<payments::GiftId> ids(confirmed.begin(), confirmed.end());
    // In a fixed order, so the same confirmations store the same text.
    std::sort(ids.begin(), ids.end(), [](const payments::GiftId &a, const payments::GiftId &b) {
        // All three fields take part: two gifts that differ in the sponsor alone would otherwise
        // compare as equal and could change places from one write to the next.
        return std::tie(a.key, a.occurrence, a.sponsor) < std::tie(b.key, b.occurrence, b.sponsor);
    });
    QJsonArray entries;
    for (const payments::GiftId &id : ids)
        entries.append(QJsonObject{{QStringLiteral("key"), id.key},
                                   {QStringLiteral("occurrence"), id.occurrence},
                                   {QStringLiteral("sponsor"), id.sponsor}});
    return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

void SetCompanyTicked(EventSession &session, int sponsor, bool company)
{
    QSet<int> companies = TickedCompanies(session.settings());
    if (company)
        companies.insert(sponsor);
    else
        companies.remove(sponsor);
    // Removing the last tick removes the setting itself instead of storing an empty text;
    // TickedCompanies reads both as no companies.
    if (companies.isEmpty())
        session.removeSetting(receiptkeys::CompanySponsors);
    else
        session.setSetting(receiptkeys::CompanySponsors, TickedCompaniesText(companies));
}

void ConfirmPayer(EventSession &session, const payments::GiftId &gift)
{
    // Starts from the confirmations already stored, so they survive the rewrite. Confirming the
    // same gift twice leaves the set, and so the text, unchanged.
    QSet<payments::GiftId> confirmed = ConfirmedPayers(session.settings());
    confirmed.insert(gift);
    session.setSetting(receiptkeys::ConfirmedPayers, ConfirmedPayersText(confirmed));
}

payments::Certifiable DueForCertification(const EventSession &session, const payments::Ledger &ledger,
                                          const std::vector<payments::IssuedReceipt> &issued)
{
    payments::CertifyRules rules;
    if (session.sponsorList())
        rules.companies = payments::CompanySponsors(*session.sponsorList(), session.numberedNames());
    // Adds to the companies from the sponsor list instead of replacing them: one source is enough
    // to make a sponsor a company, and removing a tick does not undo what the list says. Without a
    // sponsor list the ticks alone count.
    rules.companies += TickedCompanies(session.settings());
    rules.confirmedPayers = ConfirmedPayers(session.settings());
    rules.certified = payments::CertifiedGifts(issued);
    return payments::WhatMayBeCertified(ledger, rules);
}

QStringList ReceiptWarnings(const payments::Certifiable &due, const QStringList &withoutAddress)
{
    QStringList lines;
    // The number is filled in first, then the remaining texts in a single arg call. That call
    // replaces its markers in one pass, so a name or payer that itself contains "%3" is printed as
    // it is.
    for (const payments::HeldBackGift &held : due.payerDiffers)
        lines.append(QStringLiteral("Warnung: Zahler weicht vom Sponsor ab: %1 %2, %3 %4 € von \"%5\"; erst nach "
                                    "Bestätigung im Zahlungsdialog bescheinigt.")
                         .arg(held.sponsor)
                         .arg(held.name, payments::ReceiptDate(held.gift.date),
                              sponsoring::FormatCents(held.gift.amount), held.gift.payer));
    for (const payments::HeldBackGift &held : due.unbalancedReversals)
        lines.append(
            QStringLiteral("Warnung: Rückbuchung ohne offene Zahlung: %1 %2, %3 %4 €; eine schon ausgestellte "
                           "Zuwendungsbestätigung ist zu stornieren.")
                .arg(held.sponsor)
                .arg(held.name, payments::ReceiptDate(held.gift.date), sponsoring::FormatCents(held.gift.amount)));
    for (const QString &sponsor : withoutAddress)
        lines.append(QStringLiteral("Warnung: Keine Zuwendungsbestätigung für %1: Die Anschrift hat keine zwei Zeilen.")
                         .arg(sponsor));
    return lines;
}

} // namespace session
