/*
 * Turns a computed settlement into the records that documents are made from: one certificate entry
 * per participant, and the pledges grouped into one letter per sponsor and address. Both functions
 * copy their values out of the settlement and keep its order.
 */
#include "documents/fromsettlement.h"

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
        if (sponsorListLoaded)
            entry.amountCents = participant.amount;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<SponsorLetter> SponsorLetters(const sponsoring::Settlement &settlement)
{
    std::vector<SponsorLetter> letters;
    // Holds an index into letters rather than a pointer, because push_back may move the elements.
    QHash<QPair<QString, QString>, std::size_t> letterOf;
    for (const sponsoring::PledgeResult &result : settlement.pledges) {
        const sponsoring::Pledge &pledge = result.pledge;
        // Compared exactly: one sponsor with two spellings of the address gets two letters.
        const QPair<QString, QString> key(pledge.sponsor, pledge.address);
        auto found = letterOf.constFind(key);
        if (found == letterOf.constEnd()) {
            // The size before push_back is the index the new letter will get, 0 for the first, so
            // the insert must come first.
            found = letterOf.insert(key, letters.size());
            letters.push_back({pledge.sponsor, pledge.address, {}});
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

} // namespace documents
