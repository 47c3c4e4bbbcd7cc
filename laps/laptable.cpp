#include "laps/laptable.h"

#include <QHashFunctions>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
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
        std::size_t i = (slot >> 32) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::uint32_t LapTextPool::intern(QStringView text)
{
    // Lap texts differ in few characters; mix well so the low bits used for the slot spread.
    const auto hash = std::uint32_t((qHash(text, 0x9E3779B9u) * 0x9E3779B97F4A7C15ull) >> 32);
    const std::size_t slot = slotFor(text, hash);
    if (slots_[slot] != 0)
        return std::uint32_t(slots_[slot]) - 1;

    Entry e{};
    e.textOffset = std::uint32_t(texts_.size());
    e.textLength = std::uint32_t(text.size());
    e.keyOffset = std::uint64_t(keys_.size());
    texts_.insert(texts_.end(), text.utf16(), text.utf16() + text.size());
    collator_.appendSortKey(text, keys_);
    e.keyLength = std::uint32_t(std::uint64_t(keys_.size()) - e.keyOffset);
    const auto id = std::uint32_t(entries_.size());
    entries_.push_back(e);
    slots_[slot] = (std::uint64_t(hash) << 32) | (std::uint64_t(id) + 1);
    // Keep the table at most half full so probes stay short.
    if (entries_.size() * 2 > slots_.size())
        grow();
    return id;
}

namespace {
bool isAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

LapTextStore::LapTextStore(const platform::Collator &collator) : collator_(collator), pool_(collator)
{
    setUpPacking();
}

// Packing relies on the collation ordering these characters one by one, each on its own
// weight, with capitals and small letters equal. That holds for every usual locale; it is
// checked here against the collator itself on all texts of up to two characters (letters only
// last, as packed texts have them), and packing stays off where it does not hold.
void LapTextStore::setUpPacking()
{
    std::vector<char16_t> chars;
    for (char16_t c : u" _:.,-/+0123456789")
        if (c != 0)
            chars.push_back(c);
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        chars.push_back(c);
    const auto one = [](const char16_t &c) { return QStringView(&c, 1); };
    std::stable_sort(chars.begin(), chars.end(),
                     [&](char16_t a, char16_t b) { return collator_.compare(one(a), one(b)) < 0; });
    std::uint8_t rank = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && collator_.compare(one(chars[i - 1]), one(chars[i])) == 0)
            return; // two different characters that collate alike cannot be told apart
        ++rank;
        rank_[chars[i]] = rank;
        charOfRank_[rank] = chars[i];
    }
    for (char16_t c = u'a'; c <= u'z'; ++c) {
        const char16_t capital = char16_t(c - u'a' + u'A');
        if (collator_.compare(one(c), one(capital)) != 0) {
            rank_.fill(0);
            return;
        }
        rank_[c] = rank_[capital];
    }
    Q_ASSERT(rank + 1 == Base);
    packing_ = true;

    std::vector<QString> probes{QString()};
    for (char16_t c = 1; c < 128; ++c) {
        if (rank_[c] == 0)
            continue;
        probes.push_back(QString(QChar(c)));
        if (isAsciiLetter(c))
            continue;
        for (char16_t d = 1; d < 128; ++d)
            if (rank_[d] != 0)
                probes.push_back(QString(QChar(c)) + QChar(d));
    }
    std::sort(probes.begin(), probes.end(),
              [this](const QString &a, const QString &b) { return collator_.compare(a, b) < 0; });
    for (std::size_t i = 1; i < probes.size(); ++i) {
        LapEntry a = 0, b = 0;
        const bool packed = pack(probes[i - 1], a) && pack(probes[i], b);
        const int packedOrder = a >> 1 < b >> 1 ? -1 : (a >> 1 > b >> 1 ? 1 : 0);
        if (!packed || packedOrder != sign(collator_.compare(probes[i - 1], probes[i]))) {
            packing_ = false;
            rank_.fill(0);
            return;
        }
    }
}

bool LapTextStore::pack(QStringView text, LapEntry &entry) const
{
    const qsizetype length = text.size();
    if (!packing_ || length > LapText::MaxPacked)
        return false;
    std::uint64_t code = 0;
    for (qsizetype i = 0; i < LapText::MaxPacked; ++i) {
        std::uint64_t digit = 0;
        if (i < length) {
            const char16_t c = text[i].unicode();
            if (c >= 128 || rank_[c] == 0)
                return false;
            // A letter only last: two letters could form a contraction in some locales.
            if (isAsciiLetter(c) && i != length - 1)
                return false;
            digit = rank_[c];
        }
        code = code * Base + digit;
    }
    const bool small = length > 0 && text[length - 1].unicode() >= u'a' && text[length - 1].unicode() <= u'z';
    entry = (code << 1) | (small ? 1 : 0);
    return true;
}

LapEntry LapTextStore::store(QStringView text)
{
    LapEntry entry = 0;
    if (pack(text, entry))
        return entry;
    return PooledFlag | pool_.intern(text);
}

LapText LapTextStore::text(LapEntry entry) const
{
    LapText t;
    if (!isPacked(entry)) {
        const QStringView s = pool_.text(std::uint32_t(entry));
        t.pooled_ = s.utf16();
        t.length_ = s.size();
        return t;
    }
    // Two halves of five digits each, so the divisions are 32-bit ones by a constant.
    constexpr std::uint64_t halfBase = Base * Base * Base * Base * Base;
    static_assert(LapText::MaxPacked == 10 && halfBase < (std::uint64_t(1) << 32));
    const std::uint64_t code = entry >> 1;
    std::uint32_t halves[2] = {std::uint32_t(code / halfBase), std::uint32_t(code % halfBase)};
    std::uint8_t digits[LapText::MaxPacked];
    for (int h = 0; h < 2; ++h)
        for (int i = 4; i >= 0; --i) {
            digits[h * 5 + i] = std::uint8_t(halves[h] % std::uint32_t(Base));
            halves[h] /= std::uint32_t(Base);
        }
    qsizetype length = 0;
    while (length < LapText::MaxPacked && digits[length] != 0) {
        t.buffer_[length] = charOfRank_[digits[length]];
        ++length;
    }
    if ((entry & 1) != 0 && length > 0)
        t.buffer_[length - 1] = char16_t(t.buffer_[length - 1] - u'A' + u'a');
    t.length_ = length;
    return t;
}

QByteArray LapTextStore::sortKey(LapEntry entry) const
{
    if (isPacked(entry))
        return collator_.sortKey(text(entry).view());
    return pool_.key(std::uint32_t(entry)).toByteArray();
}

std::optional<QChar> LapTextStore::lastCharacter(LapEntry entry, qsizetype length) const
{
    if (!isPacked(entry)) {
        const QStringView s = pool_.text(std::uint32_t(entry));
        return s.size() == length && length > 0 ? std::optional<QChar>(s.back()) : std::nullopt;
    }
    // The digits run from the first character on and end at the first 0, so the text is
    // exactly MaxPacked long when the last digit is not 0.
    if (length != LapText::MaxPacked) {
        const LapText t = text(entry);
        return t.size() == length && length > 0 ? std::optional<QChar>(t.view().back()) : std::nullopt;
    }
    const auto last = std::uint32_t((entry >> 1) % Base);
    if (last == 0)
        return std::nullopt;
    const char16_t c = charOfRank_[last];
    return QChar((entry & 1) != 0 ? char16_t(c - u'A' + u'a') : c);
}

int LapTextStore::compare(LapEntry a, LapEntry b) const
{
    if (isPacked(a) && isPacked(b))
        return (a >> 1) < (b >> 1) ? -1 : ((a >> 1) > (b >> 1) ? 1 : 0);
    return sign(sortKey(a).compare(sortKey(b)));
}

void LapTextStore::sort(std::vector<LapEntry> &list, std::size_t sortedCount) const
{
    if (std::all_of(list.begin(), list.end(), isPacked)) {
        // Integer order is collation order here, and a total order: texts that differ only in
        // case differ in the lowest bit.
        const auto middle = list.begin() + std::ptrdiff_t(sortedCount);
        std::sort(middle, list.end());
        std::inplace_merge(list.begin(), middle, list.end());
        return;
    }
    // Texts outside the packed alphabet: sort by collation keys, each made once.
    std::vector<std::pair<QByteArray, LapEntry>> keyed;
    keyed.reserve(list.size());
    for (LapEntry e : list)
        keyed.emplace_back(sortKey(e), e);
    // Texts with equal keys (differing in case only) are ordered by their code units, so the
    // order depends on the texts alone and not on the order in which files were imported.
    std::sort(keyed.begin(), keyed.end(), [this](const auto &x, const auto &y) {
        if (x.first != y.first)
            return x.first < y.first;
        return x.second != y.second && text(x.second).view() < text(y.second).view();
    });
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = keyed[i].second;
}

namespace {
std::atomic<std::uint64_t> lastStateId{0};
}

LapState::LapState(const platform::Collator &collator) : texts_(collator), id_(++lastStateId)
{}

std::pair<LapEntry, LapEntry> RecordLap(LapState &state, int number, QStringView timeText, QStringView mark)
{
    ParticipantSlot &slot = state.ParticipantTable[number];
    state.touch(slot);
    ++slot.LapCount;
    LapTextStore &store = state.texts();
    const LapEntry time = store.store(timeText);
    slot.LapTimes.push_back(time);
    QVarLengthArray<QChar, 16> marked;
    marked.append(timeText.data(), timeText.size());
    marked.append(u'_');
    marked.append(mark.data(), mark.size());
    const LapEntry markedTime = store.store(QStringView(marked.data(), marked.size()));
    slot.MarkedLapTimes.push_back(markedTime);
    return {time, markedTime};
}

void SortAllLaps(LapState &state)
{
    const LapTextStore &store = state.texts();
    for (int n = 1; n <= MaxParticipants; ++n) {
        ParticipantSlot &slot = state.ParticipantTable[n];
        if (slot.LapTimes.size() >= 2 && slot.sortedCount < slot.LapTimes.size()) {
            store.sort(slot.LapTimes, slot.sortedCount);
            store.sort(slot.MarkedLapTimes, slot.sortedCount);
            state.touch(slot);
        }
        slot.sortedCount = slot.LapTimes.size();
    }
}

} // namespace laps
