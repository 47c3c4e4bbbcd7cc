#include "evaluation/lapvalidation.h"

#include "evaluation/gaptest.h"
#include "evaluation/timeofday.h"

#include <vector>

namespace evaluation {

void CountValidLaps(laps::LapState &state, const platform::RegionalSettings &regional,
                    const platform::Collator &collator)
{
    TimeOfDayReader reader(regional, collator);
    // Lap texts are interned, so each distinct text is read once per run. Reading is a pure
    // function of the text, and an invalid text throws on its first read, so the errors and
    // their order are those of reading every entry afresh.
    constexpr double Unread = -1.0;
    std::vector<double> fractions(state.texts().size(), Unread);
    const auto fractionOf = [&](laps::LapTextId id) {
        double &fraction = fractions[id];
        if (fraction == Unread)
            fraction = reader.read(state.text(id));
        return fraction;
    };

    const qint32 minLapSeconds = state.MinLapSeconds;
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        const laps::ParticipantSlot &slot = state.ParticipantTable[n];
        qint32 &counted = state.CountedLaps[n];
        counted = slot.LapCount > 0 ? 1 : 0;
        double previous = 0.0;
        for (qint32 a = 1; a < slot.LapCount; ++a) {
            const double later = fractionOf(slot.LapTimes[std::size_t(a)]);
            // From the second pair on, the earlier entry was the later one of the pair before.
            const double earlier = a == 1 ? fractionOf(slot.LapTimes[0]) : previous;
            if (GapCounts(earlier, later, minLapSeconds))
                ++counted;
            previous = later;
        }
    }
}

void CountValidLaps(laps::LapState &state, const platform::RegionalSettings &regional)
{
    CountValidLaps(state, regional, state.texts().collator());
}

} // namespace evaluation
