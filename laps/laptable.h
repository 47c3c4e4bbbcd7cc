#pragma once

#include "platform/collation.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace laps {

inline constexpr int MaxParticipants = 3000;

// One entry of a lap list. A short text of the usual lap alphabet is packed into the value
// itself so that integer order is collation order; any other text lives once in the pool and
// the entry refers to it. Either way the text comes back unchanged.
using LapEntry = std::uint64_t;

// A lap text read back from an entry. Packed texts are rebuilt into the object itself, so keep
// the object alive as long as a view of it is used.
class LapText {
public:
    static constexpr int MaxPacked = 10;
    QStringView view() const { return pooled_ ? QStringView(pooled_, length_) : QStringView(buffer_, length_); }
    QString toString() const { return view().toString(); }
    qsizetype size() const { return length_; }

private:
    friend class LapTextStore;
    const char16_t *pooled_ = nullptr;
    qsizetype length_ = 0;
    char16_t buffer_[MaxPacked] = {};
};

// Every distinct text that cannot be packed is stored once, with its collation sort key made
// once when it is first seen.
class LapTextPool {
public:
    explicit LapTextPool(const platform::Collator &collator);

    std::uint32_t intern(QStringView text);
    QStringView text(std::uint32_t id) const
    {
        const Entry &e = entries_[id];
        return QStringView(texts_.data() + e.textOffset, qsizetype(e.textLength));
    }
    QByteArrayView key(std::uint32_t id) const
    {
        const Entry &e = entries_[id];
        return QByteArrayView(keys_.constData() + e.keyOffset, qsizetype(e.keyLength));
    }
    std::size_t size() const { return entries_.size(); }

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

// Turns lap texts into entries and back, and orders entries under the collation.
class LapTextStore {
public:
    explicit LapTextStore(const platform::Collator &collator);

    LapEntry store(QStringView text);
    LapText text(LapEntry entry) const;
    // The last character of the entry's text when the text is exactly `length` long, else
    // nothing; a packed text is not rebuilt for it (the station of every protocol row).
    std::optional<QChar> lastCharacter(LapEntry entry, qsizetype length) const;
    static bool isPacked(LapEntry entry) { return (entry >> 63) == 0; }
    // Negative, zero or positive as a sorts before, together with or after b.
    int compare(LapEntry a, LapEntry b) const;
    // Sorts the list ascending; entries before sortedCount are in order already.
    void sort(std::vector<LapEntry> &list, std::size_t sortedCount) const;

    const platform::Collator &collator() const { return collator_; }
    // False when the collation of this locale does not allow packing; every text is pooled then.
    bool packing() const { return packing_; }

private:
    static constexpr std::uint64_t PooledFlag = std::uint64_t(1) << 63;
    // Ranks 1..44 for the alphabet's 18 signs and digits and 26 letters; 0 ends the text.
    static constexpr std::uint64_t Base = 45;
    void setUpPacking();
    bool pack(QStringView text, LapEntry &entry) const;
    QByteArray sortKey(LapEntry entry) const;

    const platform::Collator &collator_;
    LapTextPool pool_;
    bool packing_ = false;
    std::array<std::uint8_t, 128> rank_{}; // 0: not packable
    std::array<char16_t, 128> charOfRank_{};
};

struct ParticipantSlot {
    qint32 LapCount = 0;
    std::vector<LapEntry> LapTimes;
    std::vector<LapEntry> MarkedLapTimes;
    // Entries before this index are in order; later ones were appended since the last sort.
    std::size_t sortedCount = 0;
    // Set anew by every change of the lists or their order, to a value the state never gave
    // before (LapState::touch); 0 only for a slot that never held a lap since it was cleared. Equal
    // stamps of one state mean equal lists, so a result made from them can be kept.
    std::uint64_t stamp = 0;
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

// One imported lap file, as the state remembers it: enough to recognise it again and to take
// its records out again.
struct ImportedLapFile {
    QString path;
    std::uint64_t contentHash = 0; // of the decoded text
    qint32 lines = 0;
    qint32 clockOffsetSeconds = 0; // the correction its time texts were recorded with
    // One per line, in file order; empty when the state does not keep records for removal.
    std::vector<qint16> numbers;
    std::vector<LapEntry> lapTimes;
    std::vector<LapEntry> markedLapTimes;
};

// The whole program state. The window adds files and may take them out again; the batch tool
// only adds.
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
    // Every imported file in import order.
    std::vector<ImportedLapFile> ImportedFiles;
    // Off where no file is ever removed (the batch tool): saves some 18 bytes per lap.
    bool KeepRecordsForRemoval = true;

    LapTextStore &texts() { return texts_; }
    const LapTextStore &texts() const { return texts_; }
    LapText text(LapEntry entry) const { return texts_.text(entry); }

    // Never the same for two states of one process, so stamps are compared only within one.
    std::uint64_t id() const { return id_; }
    // To be called by everything that changes a slot's lists.
    void touch(ParticipantSlot &slot) { slot.stamp = ++lastStamp_; }

private:
    LapTextStore texts_;
    std::uint64_t id_;
    std::uint64_t lastStamp_ = 0;
};

// Appends one lap record; number must lie in 1..MaxParticipants. Nothing is sorted here.
// Returns the two entries recorded (lap time, marked lap time).
std::pair<LapEntry, LapEntry> RecordLap(LapState &state, int number, QStringView timeText, QStringView mark);

// Sorts both lists of every participant ascending in the user's locale collation, letter case
// ignored. Only the laps added since the last sort are sorted and merged in; the order comes from
// the entries' sort keys, never from comparing texts one pair at a time.
void SortAllLaps(LapState &state);

} // namespace laps
