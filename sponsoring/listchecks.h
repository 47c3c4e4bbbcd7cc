#pragma once

#include "laps/laptable.h"
#include "sponsoring/lists.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace sponsoring {

// Start numbers the lists and the laps disagree about. Neither stops anything: a runner with
// laps still counts and a pledge still settles, but each is most likely a typing error.
struct ListFindings {
    // With recorded laps but not in the Teilnehmerliste, ascending; empty without a list.
    std::vector<int> unlistedWithLaps;
    // Pledges for a number without recorded laps, and those numbers ascending, each once.
    qint64 pledgesWithoutLaps = 0;
    std::vector<int> numbersOfPledgesWithoutLaps;
};

// participants and sponsors may be null (not loaded).
ListFindings CheckLists(const ParticipantList *participants, const SponsorList *sponsors,
                        const laps::ByParticipant<qint32> &recorded);

// "2 Startnummern mit Runden fehlen in der Teilnehmerliste: 199, 251"; empty when there is none.
QString UnlistedNumbersText(const ListFindings &findings);

// "1 Zusage für eine Startnummer ohne Runden: 77"; empty when there is none.
QString PledgesWithoutLapsText(const ListFindings &findings);

} // namespace sponsoring
