#pragma once

#include "laps/laptable.h"
#include "platform/collation.h"
#include "platform/regional.h"

namespace evaluation {

// Sets CountedLaps[n] for n = 1..MaxParticipants: the first lap in list order counts, and each
// further one counts unless it follows the previous entry of LapTimes by less than
// MinLapSeconds (GapCounts). A rejected lap stays the reference for the next one.
//
// In each pair the later entry is read before the earlier one, so a platform::ConversionError
// names the first invalid text in that order. When it is thrown, CountedLaps holds the new
// counts below the failing participant, 1 plus the pairs counted so far for it, and the old
// values above it. Texts of a participant with fewer than two laps are never read.
//
// Designators are compared with collator; the two-argument form uses the state's own collator.
void CountValidLaps(laps::LapState &state, const platform::RegionalSettings &regional,
                    const platform::Collator &collator);
void CountValidLaps(laps::LapState &state, const platform::RegionalSettings &regional);

} // namespace evaluation
