/*
 * Decides which laps count, working on whole milliseconds read from the lap texts. Each LapRule
 * owns a cache of read times, and its templates in the header fetch the times they compare through
 * milliseconds(). CountLaps runs a new rule over every participant. LapCounter keeps finished
 * counts beside the stamps they were made for and decides only participants whose stamp differs.
 */
#include "evaluation/laprule.h"

#include "evaluation/timeofday.h"

#include <vector>

namespace evaluation {

// Times by lap entry for texts of unusual shape: open addressing, as a race has far fewer
// distinct times than laps. Key and time share a slot, so a lookup touches one cache line.
class LapRule::Cache {
public:
    Cache(const platform::RegionalSettings &regional, const platform::Collator &collator) : reader_(regional, collator)
    {
        grow();
    }

    qint32 get(laps::LapEntry entry, QStringView text)
    {
        if (const std::optional<qint32> ms = reader_.plainMilliseconds(text))
            return *ms;
        // Keeps the table at most half full, so find() always meets a free slot and ends. With
        // 4096 slots the 2048th entry still fits; the next one doubles the table first. Growing
        // must come before the slot reference is taken, as it replaces the vector.
        if ((used_ + 1) * 2 > slots_.size())
            grow();
        Slot &s = slots_[find(entry)];
        if (s.key != entry) {
            // Read before the entry is taken in, so a failed read leaves no trace.
            s.ms = reader_.readMilliseconds(text);
            s.key = entry;
            ++used_;
        }
        return s.ms;
    }

private:
    // No entry has all bits set: a pooled entry keeps the bits between flag and id clear.
    static constexpr laps::LapEntry Free = ~laps::LapEntry(0);
    struct Slot {
        laps::LapEntry key = Free;
        qint32 ms = 0;
    };

    std::size_t find(laps::LapEntry entry) const
    {
        // The size is 4096 doubled some number of times, always a power of two, so the mask
        // replaces a modulo.
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = std::size_t((entry * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        while (slots_[i].key != Free && slots_[i].key != entry)
            i = (i + 1) & mask;
        return i;
    }

    void grow()
    {
        std::vector<Slot> old(slots_.empty() ? 4096 : slots_.size() * 2);
        // After the swap find() probes the larger, empty table while the old slots are moved over;
        // used_ stays as it is.
        old.swap(slots_);
        for (const Slot &s : old) {
            if (s.key != Free)
                slots_[find(s.key)] = s;
        }
    }

    TimeOfDayReader reader_;
    std::vector<Slot> slots_;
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

// Defined here because unique_ptr needs the complete Cache to delete it.
LapRule::~LapRule() = default;

qint32 LapRule::milliseconds(laps::LapEntry entry, QStringView text)
{
    return cache_->get(entry, text);
}

laps::ByParticipant<qint32> CountLaps(const laps::LapState &state, qint32 minLapSeconds,
                                      const platform::RegionalSettings &regional)
{
    laps::ByParticipant<qint32> counted;
    LapRule rule(state, regional);
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        qint32 &count = counted[n];
        rule.decide(n, minLapSeconds,
                    [&count](qint32, const LapVerdict &verdict, QStringView) { count += verdict.counted ? 1 : 0; });
    }
    return counted;
}

const laps::ByParticipant<qint32> &LapCounter::count(const laps::LapState &state, qint32 minLapSeconds,
                                                     const platform::RegionalSettings &regional)
{
    if (state.id() != stateId_ || minLapSeconds != minimum_ || !(regional == regional_)) {
        stateId_ = state.id();
        minimum_ = minLapSeconds;
        regional_ = regional;
        stamps_ = {};
    }
    std::optional<LapRule> rule;
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        const std::uint64_t stamp = state.ParticipantTable[n].stamp;
        // An empty stamp equals no number, so after a reset every participant is decided.
        if (stamps_[n] == stamp)
            continue;
        stamps_[n].reset();
        // Built on the first changed participant and then shared, so an unchanged state allocates
        // no table.
        if (!rule)
            rule.emplace(state, regional);
        // Counted locally, since decide() can throw halfway through a participant.
        qint32 count = 0;
        rule->decide(n, minLapSeconds,
                     [&count](qint32, const LapVerdict &verdict, QStringView) { count += verdict.counted ? 1 : 0; });
        counted_[n] = count;
        stamps_[n] = stamp;
    }
    return counted_;
}

} // namespace evaluation
