#include "evaluation/lapvalidation.h"

#include "evaluation/laprule.h"

namespace evaluation {

void CountValidLaps(laps::LapState &state, const platform::RegionalSettings &regional,
                    const platform::Collator &collator)
{
    LapRule rule(state, regional, collator);
    const qint32 minLapSeconds = state.MinLapSeconds;
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        // Written as it goes, so a failed read leaves the counts of the pairs decided before it.
        qint32 &counted = state.CountedLaps[n];
        counted = 0;
        rule.decide(n, minLapSeconds, [&counted](qint32, const LapVerdict &verdict, QStringView) {
            if (verdict.counted)
                ++counted;
        });
    }
}

void CountValidLaps(laps::LapState &state, const platform::RegionalSettings &regional)
{
    CountValidLaps(state, regional, state.texts().collator());
}

} // namespace evaluation
