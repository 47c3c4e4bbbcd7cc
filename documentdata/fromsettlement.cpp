/*
 * Converts a settlement, together with the ledger and the organiser's texts where needed, into the
 * plain data that certificates and sponsor letters are printed from. SponsorLetters does the
 * grouping by sponsor; EventSponsorLetters and PaymentReminders both start from its result and add
 * what the ledger knows. Letters and accounts are matched by the exact pair of sponsor name and
 * address, so both sides must spell it alike. Nothing is drawn or stored here.
 */
#include "documentdata/fromsettlement.h"

#include "payments/paymentcode.h"

#include <QHash>
#include <QPair>

namespace documents {

std::vector<CertificateEntry> CertificateEntries(const sponsoring::Settlement &settlement, bool sponsorListLoaded)
{
    std::vector<CertificateEntry> entries;
    entries.reserve(settlement.participants.size());
    for (const sponsoring::ParticipantResult &participant : settlement.participants) {
        CertificateEntry entry;
        entry.number = participant.number;
        entry.firstName = participant.firstName;
        entry.name = participant.name;
        entry.className = participant.className;
        entry.countedLaps = participant.counted;
        // The amount stays absent otherwise, which is different from an amount of 0.
        if (sponsorListLoaded)
            entry.amountCents = participant.amount;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<SponsorLetter> SponsorLetters(const sponsoring::Settlement &settlement)
{
    std::vector<SponsorLetter> letters;
    // Holds positions, not pointers, because letters may move its elements when it grows.
    QHash<QPair<QString, QString>, std::size_t> letterOf;
    for (const sponsoring::PledgeResult &result : settlement.pledges) {
        const sponsoring::Pledge &pledge = result.pledge;
        const QPair<QString, QString> key(pledge.sponsor, pledge.address);
        auto found = letterOf.constFind(key);
        if (found == letterOf.constEnd()) {
            // The size before push_back is the position the new letter will get. Pledges of
            // sponsors A, B, A thus give letter 0 with two pledges and letter 1 with one.
            found = letterOf.insert(key, letters.size());
            SponsorLetter letter;
            letter.sponsor = pledge.sponsor;
            letter.address = pledge.address;
            letters.push_back(std::move(letter));
        }
        PledgeLine line;
        line.number = pledge.number;
        // Empty when the Teilnehmerliste does not know the runner; the letter then shows the number.
        line.runnerName = (result.firstName.trimmed() + u' ' + result.name.trimmed()).trimmed();
        line.countedLaps = result.counted;
        line.perLapCents = pledge.perLap;
        line.fixedCents = pledge.fixed;
        line.capCents = pledge.cap;
        line.amountCents = result.amount;
        letters[*found].pledges.push_back(std::move(line));
    }
    return letters;
}

namespace {

// Reads letter.reference, so the caller must set that first. Without a payee, or with nothing to
// pay, the three code fields stay empty.
void addCode(SponsorLetter &letter, const DocumentTexts &texts, qint64 cents)
{
    if (!texts.payee || cents <= 0)
        return;
    const payments::PaymentCode code =
        payments::MakePaymentCode(*texts.payee, cents, letter.reference, texts.title.trimmed());
    // Payee and text are taken from the finished code, not from the settings, so the print beside
    // it matches what it carries.
    letter.paymentCode = code.bytes;
    letter.codePayee = code.name;
    letter.codeText = code.remittance;
}

qint64 totalOf(const SponsorLetter &letter)
{
    qint64 sum = 0;
    for (const PledgeLine &pledge : letter.pledges)
        sum += pledge.amountCents;
    return sum;
}

// The pointers lead into the ledger's own list, which must outlive the map. Should two accounts
// share a name and address, the later one replaces the earlier.
QHash<QPair<QString, QString>, const payments::SponsorAccount *> accountsByName(const payments::Ledger &ledger)
{
    QHash<QPair<QString, QString>, const payments::SponsorAccount *> accounts;
    for (const payments::SponsorAccount &account : ledger.sponsors())
        accounts.insert({account.sponsor, account.address}, &account);
    return accounts;
}

} // namespace

std::vector<SponsorLetter> EventSponsorLetters(const sponsoring::Settlement &settlement, const payments::Ledger &ledger,
                                               const DocumentTexts &texts)
{
    std::vector<SponsorLetter> letters = SponsorLetters(settlement);
    const auto accounts = accountsByName(ledger);
    for (SponsorLetter &letter : letters) {
        const payments::SponsorAccount *account = accounts.value({letter.sponsor, letter.address});
        // A sponsor without an account keeps its letter, only without reference and code.
        if (!account)
            continue;
        letter.reference = account->reference;
        addCode(letter, texts, totalOf(letter));
    }
    return letters;
}

std::vector<SponsorLetter> PaymentReminders(const sponsoring::Settlement &settlement, const payments::Ledger &ledger,
                                            const DocumentTexts &texts)
{
    std::vector<SponsorLetter> letters = SponsorLetters(settlement);
    QHash<QPair<QString, QString>, std::size_t> letterOf;
    for (std::size_t i = 0; i < letters.size(); ++i)
        letterOf.insert({letters[i].sponsor, letters[i].address}, i);
    // Built in the order of the ledger's accounts, not in that of the letters.
    std::vector<SponsorLetter> reminders;
    for (const payments::SponsorAccount &account : ledger.sponsors()) {
        if (account.status != payments::PaymentStatus::Open && account.status != payments::PaymentStatus::Partial)
            continue;
        const auto found = letterOf.constFind({account.sponsor, account.address});
        // An account whose sponsor has no pledge in the settlement has nothing to list and gets no
        // reminder.
        if (found == letterOf.constEnd())
            continue;
        SponsorLetter letter = letters[*found];
        letter.reference = account.reference;
        letter.paidCents = account.paid;
        // The code asks for what is still open, whereas the pledge lines keep their full amounts.
        addCode(letter, texts, account.open());
        reminders.push_back(std::move(letter));
    }
    return reminders;
}

} // namespace documents
