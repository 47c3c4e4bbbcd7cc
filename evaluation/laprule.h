#pragma once

#include "evaluation/gaptest.h"
#include "laps/laptable.h"
#include "platform/collation.h"
#include "platform/regional.h"

#include <QStringView>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <optional>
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

// The rule for one pair, given the two times in milliseconds since midnight. A gap that
// differs from the minimum by a millisecond or more is decided by the true difference: the
// roundings of GapCounts err by far less than that. Only a gap of exactly the minimum needs
// the day fractions.
inline bool PairCounts(qint32 earlierMs, qint32 laterMs, qint32 minLapSeconds)
{
    const qint64 gapMs = qint64(laterMs) - earlierMs;
    const qint64 minMs = qint64(minLapSeconds) * 1000;
    if (gapMs != minMs)
        return gapMs > minMs;
    return GapCounts(DayFraction(earlierMs), DayFraction(laterMs), minLapSeconds);
}

// Reads the lap texts of one state and decides its laps. A text of the usual shape is read
// directly, any other once per rule object; reading is a pure function of the text and an
// invalid text throws on its first read, so errors and their order are those of reading every
// entry afresh. The state must not change while the object is used.
class LapRule {
public:
    LapRule(const laps::LapState &state, const platform::RegionalSettings &regional,
            const platform::Collator &collator);
    // Designators compared with the state's own collator.
    LapRule(const laps::LapState &state, const platform::RegionalSettings &regional);
    ~LapRule();
    LapRule(const LapRule &) = delete;
    LapRule &operator=(const LapRule &) = delete;

    // Calls visit(int a, qint32 earlierMs, qint32 laterMs, QStringView laterText) for
    // a = 1..LapCount-1 of participant n, with the times of entries a-1 and a in milliseconds
    // since midnight and the text of entry a. In each pair the later entry is read before the
    // earlier one, so platform::ConversionError names the first invalid text in the summary's
    // reading order; visits before it have happened then. Texts of a participant with fewer
    // than two laps are never read.
    template <typename Visit>
    void forEachGap(int n, Visit &&visit);

    // Calls visit(int index, const LapVerdict &, QStringView text) for every entry of
    // participant n in list order, each as soon as it is decided; errors as forEachGap.
    template <typename Visit>
    void decide(int n, qint32 minLapSeconds, Visit &&visit);

private:
    qint32 milliseconds(laps::LapEntry entry, QStringView text);

    class Cache;
    const laps::LapState &state_;
    std::unique_ptr<Cache> cache_;
};

template <typename Visit>
void LapRule::forEachGap(int n, Visit &&visit)
{
    const laps::ParticipantSlot &slot = state_.ParticipantTable[n];
    if (slot.LapCount < 2)
        return;
    const laps::LapText first = state_.text(slot.LapTimes[0]);
    qint32 previous = 0;
    for (qint32 a = 1; a < slot.LapCount; ++a) {
        const laps::LapEntry entry = slot.LapTimes[std::size_t(a)];
        const laps::LapText text = state_.text(entry);
        const qint32 later = milliseconds(entry, text.view());
        // From the second pair on, the earlier entry was the later one of the pair before.
        const qint32 earlier = a == 1 ? milliseconds(slot.LapTimes[0], first.view()) : previous;
        visit(a, earlier, later, text.view());
        previous = later;
    }
}

template <typename Visit>
void LapRule::decide(int n, qint32 minLapSeconds, Visit &&visit)
{
    const laps::ParticipantSlot &slot = state_.ParticipantTable[n];
    if (slot.LapCount == 0)
        return;
    {
        const laps::LapText first = state_.text(slot.LapTimes[0]);
        visit(0, LapVerdict{}, first.view());
    }
    const qint64 minMs = qint64(minLapSeconds) * 1000;
    forEachGap(n, [&](qint32 a, qint32 earlier, qint32 later, QStringView text) {
        LapVerdict verdict;
        verdict.hasGap = true;
        verdict.gapMs = later - earlier;
        verdict.counted = PairCounts(earlier, later, minLapSeconds);
        verdict.borderline = verdict.gapMs == minMs;
        visit(a, std::as_const(verdict), text);
    });
}

// CountedLaps as CountValidLaps would set it under minLapSeconds, without touching the state.
// Throws as CountValidLaps does.
laps::ByParticipant<qint32> CountLaps(const laps::LapState &state, qint32 minLapSeconds,
                                      const platform::RegionalSettings &regional);

// CountLaps for a state that changes a little between calls, as on the event day: a participant
// whose laps are unchanged since the last call (same state, stamp, minimum and regional
// settings) keeps the count it had, the others are decided afresh. Results and errors are those
// of CountLaps.
class LapCounter {
public:
    const laps::ByParticipant<qint32> &count(const laps::LapState &state, qint32 minLapSeconds,
                                             const platform::RegionalSettings &regional);

private:
    std::uint64_t stateId_ = 0;
    qint32 minimum_ = 0;
    platform::RegionalSettings regional_;
    // Only counts that were finished are known: a participant whose text failed is read again.
    laps::ByParticipant<std::optional<std::uint64_t>> stamps_{};
    laps::ByParticipant<qint32> counted_{};
};

} // namespace evaluation
