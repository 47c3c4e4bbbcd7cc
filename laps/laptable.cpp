#include "laps/laptable.h"

#include <QHashFunctions>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace laps {

LapTextPool::LapTextPool(const platform::Collator &collator) : collator_(collator)
{
    slots_.assign(1024, 0);
}

std::size_t LapTextPool::slotFor(QStringView text, std::uint32_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0)
            return i;
        if (std::uint32_t(slot >> 32) == hash && this->text(std::uint32_t(slot) - 1) == text)
            return i;
    }
}

void LapTextPool::grow()
{
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint64_t slot : old) {
        if (slot == 0)
            continue;
        std::size_t i = std::size_t(slot >> 32) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

LapTextId LapTextPool::intern(QStringView text)
{
    // Lap texts differ in few characters; mix well so the low bits used for the slot spread.
    const auto hash = std::uint32_t((std::uint64_t(qHash(text, 0x9E3779B9u)) * 0x9E3779B97F4A7C15ull) >> 32);
    const std::size_t slot = slotFor(text, hash);
    if (slots_[slot] != 0)
        return std::uint32_t(slots_[slot]) - 1;

    Entry e{};
    e.textOffset = std::uint32_t(texts_.size());
    e.textLength = std::uint32_t(text.size());
    e.keyOffset = std::uint64_t(keys_.size());
    texts_.insert(texts_.end(), reinterpret_cast<const char16_t *>(text.utf16()),
                  reinterpret_cast<const char16_t *>(text.utf16()) + text.size());
    collator_.appendSortKey(text, keys_);
    e.keyLength = std::uint32_t(std::uint64_t(keys_.size()) - e.keyOffset);
    const auto id = LapTextId(entries_.size());
    entries_.push_back(e);
    slots_[slot] = (std::uint64_t(hash) << 32) | (std::uint64_t(id) + 1);
    // Keep the table at most half full so probes stay short.
    if (entries_.size() * 2 > slots_.size())
        grow();
    return id;
}

int LapTextPool::compareKeys(LapTextId a, LapTextId b) const
{
    const Entry &ea = entries_[a];
    const Entry &eb = entries_[b];
    const std::uint32_t common = std::min(ea.keyLength, eb.keyLength);
    const int c = std::memcmp(keys_.constData() + ea.keyOffset, keys_.constData() + eb.keyOffset, common);
    if (c != 0)
        return c;
    return ea.keyLength < eb.keyLength ? -1 : (ea.keyLength > eb.keyLength ? 1 : 0);
}

LapState::LapState(const platform::Collator &collator) : texts_(collator) {}

void RecordLap(LapState &state, int number, QStringView timeText, QStringView mark)
{
    ParticipantSlot &slot = state.ParticipantTable[number];
    ++slot.LapCount;
    LapTextPool &pool = state.texts();
    slot.LapTimes.push_back(pool.intern(timeText));
    QVarLengthArray<QChar, 16> marked;
    marked.append(timeText.data(), timeText.size());
    marked.append(u'_');
    marked.append(mark.data(), mark.size());
    slot.MarkedLapTimes.push_back(pool.intern(QStringView(marked.data(), marked.size())));
}

namespace {
// Sorts the entries appended since the last sort and merges them into the sorted front.
void sortList(std::vector<LapTextId> &list, std::size_t sortedCount, const LapTextPool &pool)
{
    const auto less = [&pool](LapTextId a, LapTextId b) { return pool.less(a, b); };
    const auto middle = list.begin() + std::ptrdiff_t(sortedCount);
    std::sort(middle, list.end(), less);
    std::inplace_merge(list.begin(), middle, list.end(), less);
}
} // namespace

void SortAllLaps(LapState &state)
{
    const LapTextPool &pool = state.texts();
    for (int n = 1; n <= MaxParticipants; ++n) {
        ParticipantSlot &slot = state.ParticipantTable[n];
        if (slot.LapTimes.size() < 2 || slot.sortedCount == slot.LapTimes.size()) {
            slot.sortedCount = slot.LapTimes.size();
            continue;
        }
        sortList(slot.LapTimes, slot.sortedCount, pool);
        sortList(slot.MarkedLapTimes, slot.sortedCount, pool);
        slot.sortedCount = slot.LapTimes.size();
    }
}

int CompareLapTexts(const platform::Collator &collator, QStringView a, QStringView b)
{
    return collator.compare(a, b);
}

int CompareLapTexts(QStringView a, QStringView b)
{
    return CompareLapTexts(platform::Collator::user(), a, b);
}

} // namespace laps
