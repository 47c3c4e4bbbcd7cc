#pragma once

#include "evaluation/gaptest.h"
#include "laps/laptable.h"
#include "platform/collation.h"
#include "platform/regional.h"

#include <QtGlobal>

#include <memory>
#include <utility>

namespace evaluation {

// What the minimum lap time rule decided for one entry of a participant's LapTimes.
struct LapVerdict {
    bool hasGap = false; // false for the first entry, which always counts
    // Later minus earlier time of day in milliseconds; negative when the list order runs
    // against the times (lists are sorted as texts).
    qint32 gapMs = 0;
    bool counted = true;
    // The gap is exactly the minimum, so only the roundings of the gap test decided it; most
    // such gaps do not count, depending on the clock time.
    bool borderline = false;
};

// The rule for one pair. A gap that differs from the minimum by a millisecond or more is
// decided by the true difference: the roundings of GapCounts err by far less than that.
inline bool PairCounts(qint32 gapMs, double earlier, double later, qint32 minLapSeconds)
{
    const qint64 minMs = qint64(minLapSeconds) * 1000;
    if (gapMs != minMs)
        return gapMs > minMs;
    return GapCounts(earlier, later, minLapSeconds);
}

// Reads the lap texts of one state and decides its laps. Every distinct text is read once per
// rule object; reading is a pure function of the text and an invalid text throws on its first
// read, so errors and their order are those of reading every entry afresh. The state must not
// change while the object is used.
class LapRule {
public:
    LapRule(const laps::LapState &state, const platform::RegionalSettings &regional,
            const platform::Collator &collator);
    // Designators compared with the state's own collator.
    LapRule(const laps::LapState &state, const platform::RegionalSettings &regional);
    ~LapRule();
    LapRule(const LapRule &) = delete;
    LapRule &operator=(const LapRule &) = delete;

    // Calls visit(int a, qint32 gapMs, double earlier, double later) for a = 1..LapCount-1 of
    // participant n, with the day fractions of entries a-1 and a. In each pair the later entry
    // is read before the earlier one, so platform::ConversionError names the first invalid text
    // in the summary's reading order; visits before it have happened then. Texts of a
    // participant with fewer than two laps are never read.
    template <typename Visit>
    void forEachGap(int n, Visit &&visit);

    // Calls visit(int index, const LapVerdict &) for every entry of participant n in list
    // order, each as soon as it is decided; errors as forEachGap.
    template <typename Visit>
    void decide(int n, qint32 minLapSeconds, Visit &&visit);

private:
    struct Reading {
        qint32 ms = 0;
        double fraction = 0.0;
    };
    Reading reading(laps::LapEntry entry);

    class Cache;
    const laps::LapState &state_;
    std::unique_ptr<Cache> cache_;
};

template <typename Visit>
void LapRule::forEachGap(int n, Visit &&visit)
{
    const laps::ParticipantSlot &slot = state_.ParticipantTable[n];
    Reading previous;
    for (qint32 a = 1; a < slot.LapCount; ++a) {
        const Reading later = reading(slot.LapTimes[std::size_t(a)]);
        // From the second pair on, the earlier entry was the later one of the pair before.
        const Reading earlier = a == 1 ? reading(slot.LapTimes[0]) : previous;
        visit(a, later.ms - earlier.ms, earlier.fraction, later.fraction);
        previous = later;
    }
}

template <typename Visit>
void LapRule::decide(int n, qint32 minLapSeconds, Visit &&visit)
{
    if (state_.ParticipantTable[n].LapCount == 0)
        return;
    visit(0, LapVerdict{});
    const qint64 minMs = qint64(minLapSeconds) * 1000;
    forEachGap(n, [&](qint32 a, qint32 gapMs, double earlier, double later) {
        LapVerdict verdict;
        verdict.hasGap = true;
        verdict.gapMs = gapMs;
        verdict.counted = PairCounts(gapMs, earlier, later, minLapSeconds);
        verdict.borderline = gapMs == minMs;
        visit(a, std::as_const(verdict));
    });
}

// CountedLaps as CountValidLaps would set it under minLapSeconds, without touching the state.
// Throws as CountValidLaps does.
laps::ByParticipant<qint32> CountLaps(const laps::LapState &state, qint32 minLapSeconds,
                                      const platform::RegionalSettings &regional);

} // namespace evaluation
