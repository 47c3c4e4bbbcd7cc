#include "evaluation/laprule.h"

#include "evaluation/timeofday.h"

#include <vector>

namespace evaluation {

// Readings by lap entry: open addressing, as a race has far fewer distinct times than laps.
class LapRule::Cache {
public:
    Cache(const platform::RegionalSettings &regional, const platform::Collator &collator) : reader_(regional, collator)
    {}

    Reading get(laps::LapEntry entry, const laps::LapState &state)
    {
        if ((used_ + 1) * 2 > keys_.size())
            grow();
        const std::size_t i = slot(entry);
        if (keys_[i] != entry) {
            // Read before the entry is taken in, so a failed read leaves no trace.
            const qint32 ms = reader_.readMilliseconds(state.text(entry).view());
            keys_[i] = entry;
            values_[i] = Reading{ms, DayFraction(ms)};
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
        std::vector<Reading> oldValues(oldKeys.size());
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

    TimeOfDayReader reader_;
    std::vector<laps::LapEntry> keys_;
    std::vector<Reading> values_;
    std::size_t used_ = 0;
};

LapRule::LapRule(const laps::LapState &state, const platform::RegionalSettings &regional,
                 const platform::Collator &collator)
    : state_(state),
      cache_(std::make_unique<Cache>(regional, collator))
{}

LapRule::LapRule(const laps::LapState &state, const platform::RegionalSettings &regional)
    : LapRule(state, regional, state.texts().collator())
{}

LapRule::~LapRule() = default;

LapRule::Reading LapRule::reading(laps::LapEntry entry)
{
    return cache_->get(entry, state_);
}

laps::ByParticipant<qint32> CountLaps(const laps::LapState &state, qint32 minLapSeconds,
                                      const platform::RegionalSettings &regional)
{
    laps::ByParticipant<qint32> counted;
    LapRule rule(state, regional);
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        qint32 &count = counted[n];
        rule.decide(n, minLapSeconds,
                    [&count](qint32, const LapVerdict &verdict) { count += verdict.counted ? 1 : 0; });
    }
    return counted;
}

} // namespace evaluation
