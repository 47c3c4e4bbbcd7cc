/*
 * Compares the lists with the recorded laps in both directions: numbers with laps that the
 * participant list lacks, and pledges whose number has no laps. CheckLists only gathers the
 * findings, and the two text functions turn them into sentences, returning an empty string when
 * there is nothing to report. A list passed as null skips its check, so its findings stay empty.
 */
#include "sponsoring/listchecks.h"

#include <QStringList>

#include <algorithm>

namespace sponsoring {

namespace {

// At most this many numbers are named; a longer list ends in "…".
constexpr std::size_t MaxNamed = 20;

// Takes the numbers in the order given: 20 are written out in full, while 21 give the first 20 and
// the ellipsis.
QString numberList(const std::vector<int> &numbers)
{
    QStringList shown;
    for (std::size_t i = 0; i < numbers.size() && i < MaxNamed; ++i)
        shown.append(QString::number(numbers[i]));
    if (numbers.size() > MaxNamed)
        shown.append(QStringLiteral("…"));
    return shown.join(QStringLiteral(", "));
}

} // namespace

ListFindings CheckLists(const ParticipantList *participants, const SponsorList *sponsors,
                        const laps::ByParticipant<qint32> &recorded)
{
    ListFindings findings;
    if (participants != nullptr) {
        // One slot more than the highest number, so a start number is its own index and slot 0
        // stays unused. Entries outside the range are skipped because they would index past the
        // vector.
        std::vector<bool> listed(std::size_t(laps::MaxParticipants) + 1, false);
        for (const Participant &p : participants->participants)
            if (p.number >= 1 && p.number <= laps::MaxParticipants)
                listed[std::size_t(p.number)] = true;
        // Walking the numbers upwards gives an ascending result without duplicates, whatever the
        // order of the list.
        for (int n = 1; n <= laps::MaxParticipants; ++n)
            if (recorded[n] > 0 && !listed[std::size_t(n)])
                findings.unlistedWithLaps.push_back(n);
    }
    if (sponsors != nullptr) {
        std::vector<bool> named(std::size_t(laps::MaxParticipants) + 1, false);
        for (const Pledge &pledge : sponsors->pledges) {
            // The reader keeps numbers in range; anything else has no laps either.
            const bool inRange = pledge.number >= 1 && pledge.number <= laps::MaxParticipants;
            if (inRange && recorded[pledge.number] > 0)
                continue;
            // Counts pledges, while the flag below records each number once: two pledges for 7 and
            // one for 9, all without laps, give a count of 3 and the numbers 7 and 9. A pledge out
            // of range is counted but has no slot to be named in.
            ++findings.pledgesWithoutLaps;
            if (inRange)
                named[std::size_t(pledge.number)] = true;
        }
        for (int n = 1; n <= laps::MaxParticipants; ++n)
            if (named[std::size_t(n)])
                findings.numbersOfPledgesWithoutLaps.push_back(n);
    }
    return findings;
}

QString UnlistedNumbersText(const ListFindings &findings)
{
    const std::vector<int> &numbers = findings.unlistedWithLaps;
    if (numbers.empty())
        return {};
    // The singular needs its own sentence because the German verb changes along with the noun.
    return numbers.size() == 1
        ? QStringLiteral("1 Startnummer mit Runden fehlt in der Teilnehmerliste: %1").arg(numberList(numbers))
        : QStringLiteral("%1 Startnummern mit Runden fehlen in der Teilnehmerliste: %2")
              .arg(numbers.size())
              .arg(numberList(numbers));
}

QString PledgesWithoutLapsText(const ListFindings &findings)
{
    const qint64 pledges = findings.pledgesWithoutLaps;
    if (pledges == 0)
        return {};
    // The wording depends on two counts. Three pledges for 7 and 9 take the plural for both; two
    // pledges for 7 alone give "2 Zusagen für eine Startnummer".
    const QString numbers = numberList(findings.numbersOfPledgesWithoutLaps);
    // Several pledges can name one number; the count is of pledges, the list of numbers.
    if (findings.numbersOfPledgesWithoutLaps.size() > 1)
        return QStringLiteral("%1 Zusagen für Startnummern ohne Runden: %2").arg(pledges).arg(numbers);
    return pledges == 1 ? QStringLiteral("1 Zusage für eine Startnummer ohne Runden: %1").arg(numbers)
                        : QStringLiteral("%1 Zusagen für eine Startnummer ohne Runden: %2").arg(pledges).arg(numbers);
}

} // namespace sponsoring
