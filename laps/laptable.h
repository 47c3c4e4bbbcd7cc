#pragma once

#include "platform/collation.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <vector>

namespace laps {

inline constexpr int MaxParticipants = 3000;

using LapTextId = std::uint32_t;

// Every distinct lap text is stored once, with its collation sort key made once when it is
// first seen, so sorting compares bytes instead of calling the collator per comparison.
class LapTextPool {
public:
    explicit LapTextPool(const platform::Collator &collator);

    LapTextId intern(QStringView text);
    QStringView text(LapTextId id) const
    {
        const Entry &e = entries_[id];
        return QStringView(texts_.data() + e.textOffset, qsizetype(e.textLength));
    }
    // Order under the collation; equal keys mean the texts compare equal.
    int compareKeys(LapTextId a, LapTextId b) const;
    bool less(LapTextId a, LapTextId b) const { return compareKeys(a, b) < 0; }
    std::size_t size() const { return entries_.size(); }
    const platform::Collator &collator() const { return collator_; }

private:
    struct Entry {
        std::uint64_t keyOffset;
        std::uint32_t textOffset;
        std::uint32_t textLength;
        std::uint32_t keyLength;
    };
    std::size_t slotFor(QStringView text, std::uint32_t hash) const;
    void grow();

    const platform::Collator &collator_;
    std::vector<char16_t> texts_;
    QByteArray keys_;
    std::vector<Entry> entries_;
    // Open addressing; a slot holds the text's hash in its high half and id + 1 in its low
    // half (0 is free), so most probes never touch the texts.
    std::vector<std::uint64_t> slots_;
};

struct ParticipantSlot {
    qint32 LapCount = 0;
    std::vector<LapTextId> LapTimes;
    std::vector<LapTextId> MarkedLapTimes;
    // Entries before this index are in order; later ones were appended since the last sort.
    std::size_t sortedCount = 0;
};

// An array addressed by participant number 1..MaxParticipants.
template <typename T>
class ByParticipant {
public:
    T &operator[](int n)
    {
        Q_ASSERT(n >= 1 && n <= MaxParticipants);
        return items_[std::size_t(n - 1)];
    }
    const T &operator[](int n) const
    {
        Q_ASSERT(n >= 1 && n <= MaxParticipants);
        return items_[std::size_t(n - 1)];
    }

private:
    std::array<T, MaxParticipants> items_{};
};

// The whole program state: created empty, only ever added to or overwritten.
class LapState {
public:
    explicit LapState(const platform::Collator &collator = platform::Collator::user());
    LapState(const LapState &) = delete;
    LapState &operator=(const LapState &) = delete;

    ByParticipant<ParticipantSlot> ParticipantTable;
    ByParticipant<qint32> CountedLaps;
    qint32 TotalLaps = 0;
    qint32 MinLapSeconds = 180;
    qint32 ColumnsPerLine = 9;

    LapTextPool &texts() { return texts_; }
    const LapTextPool &texts() const { return texts_; }
    QStringView text(LapTextId id) const { return texts_.text(id); }
    // Entry i (0-based) of a participant's lists, as text.
    QStringView lapTime(int n, std::size_t i) const { return text(ParticipantTable[n].LapTimes[i]); }
    QStringView markedLapTime(int n, std::size_t i) const { return text(ParticipantTable[n].MarkedLapTimes[i]); }

private:
    LapTextPool texts_;
};

// Appends one lap record; number must lie in 1..MaxParticipants. Nothing is sorted here.
void RecordLap(LapState &state, int number, QStringView timeText, QStringView mark);

// Sorts both lists of every participant ascending under CompareLapTexts.
void SortAllLaps(LapState &state);

// The user's locale collation with letter case ignored.
int CompareLapTexts(QStringView a, QStringView b);
int CompareLapTexts(const platform::Collator &collator, QStringView a, QStringView b);

} // namespace laps
