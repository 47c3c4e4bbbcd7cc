#include "evaluation/lapvalidation.h"

#include "evaluation/gaptest.h"
#include "evaluation/timeofday.h"

#include <vector>

namespace evaluation {

namespace {
// Day fractions by lap entry: open addressing, as a race has far fewer distinct times than laps.
class FractionCache {
public:
    static constexpr double Unread = -1.0;

    double &at(laps::LapEntry entry)
    {
        if ((used_ + 1) * 2 > keys_.size())
            grow();
        std::size_t i = slot(entry);
        if (keys_[i] != entry) {
            keys_[i] = entry;
            values_[i] = Unread;
            ++used_;
        }
        return values_[i];
    }

private:
    // No entry has all bits set: a pooled entry keeps the bits between flag and id clear.
    static constexpr laps::LapEntry Free = ~laps::LapEntry(0);

    std::size_t slot(laps::LapEntry entry) const
    {
        const std::size_t mask = keys_.size() - 1;
        std::size_t i = std::size_t((entry * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        while (keys_[i] != Free && keys_[i] != entry)
            i = (i + 1) & mask;
        return i;
    }

    void grow()
    {
        std::vector<laps::LapEntry> oldKeys(keys_.empty() ? 4096 : keys_.size() * 2, Free);
        std::vector<double> oldValues(oldKeys.size());
        oldKeys.swap(keys_);
        oldValues.swap(values_);
        for (std::size_t j = 0; j < oldKeys.size(); ++j) {
            if (oldKeys[j] == Free)
                continue;
            const std::size_t i = slot(oldKeys[j]);
            keys_[i] = oldKeys[j];
            values_[i] = oldValues[j];
        }
    }

    std::vector<laps::LapEntry> keys_;
    std::vector<double> values_;
    std::size_t used_ = 0;
};
} // namespace

void CountValidLaps(laps::LapState &state, const platform::RegionalSettings &regional,
                    const platform::Collator &collator)
{
    TimeOfDayReader reader(regional, collator);
    // Equal texts have equal entries, so each distinct text is read once per run. Reading is a
    // pure function of the text, and an invalid text throws on its first read, so the errors
    // and their order are those of reading every entry afresh.
    FractionCache fractions;
    const auto fractionOf = [&](laps::LapEntry entry) {
        double &fraction = fractions.at(entry);
        if (fraction == FractionCache::Unread)
            fraction = reader.read(state.text(entry).view());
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
