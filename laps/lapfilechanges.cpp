/*
 * Changes what an imported file has recorded: all of it, by adding lines, or by taking lines off
 * its end. Participant slots, state.TotalLaps and the entry in state.ImportedFiles change
 * together, since a later removal finds its laps through the entry's parallel lists.
 */
#include "laps/lapfilechanges.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace laps {

void ReplaceLapFile(LapState &state, std::size_t index, const PreparedLapFile &file)
{
    Q_ASSERT(state.KeepRecordsForRemoval && index < state.ImportedFiles.size());
    // The new records first: when they cannot be taken, the old ones are still all there.
    RecordLapFile(state, file);
    RemoveLapFile(state, index);
    // RecordLapFile put the new entry last. With files A, B, C and index 1, recording N and
    // removing B leaves A, C, N; the rotation makes it A, N, C.
    std::rotate(state.ImportedFiles.begin() + std::ptrdiff_t(index), state.ImportedFiles.end() - 1,
                state.ImportedFiles.end());
}

qint32 AppendLapLines(LapState &state, std::size_t index, const PreparedLapFile &more)
{
    Q_ASSERT(index < state.ImportedFiles.size());
    const qsizetype count = more.lines.size();
    // Tested before the first lap is recorded, so a refusal changes nothing; subtracting from the
    // maximum keeps the test itself from overflowing.
    if (count > qsizetype(std::numeric_limits<qint32>::max() - state.TotalLaps))
        throw FileOpenFailure(more.path, EFBIG);
    ImportedLapFile &file = state.ImportedFiles[index];
    const bool keep = state.KeepRecordsForRemoval;
    for (qsizetype k = 0; k < count; ++k) {
        const LapLineFields fields = SplitLapLine(more.lines[k]);
        const qint16 number = more.numbers[std::size_t(k)];
        const auto [time, marked] = RecordLap(state, number, fields.time, fields.mark);
        // One entry per line in each list, which DropLastLapLines pops in step.
        if (keep) {
            file.numbers.push_back(number);
            file.lapTimes.push_back(time);
            file.markedLapTimes.push_back(marked);
        }
    }
    file.lines += qint32(count);
    // Still recognised by its path; its content is no longer the one first read.
    file.contentHash ^= more.contentHash;
    state.TotalLaps += qint32(count);
    return qint32(count);
}

void DropLastLapLines(LapState &state, std::size_t index, qint32 count)
{
    Q_ASSERT(state.KeepRecordsForRemoval && index < state.ImportedFiles.size());
    ImportedLapFile &file = state.ImportedFiles[index];
    Q_ASSERT(count >= 0 && count <= file.lines && std::size_t(file.lines) == file.numbers.size());
    for (qint32 k = 0; k < count; ++k) {
        const qint16 number = file.numbers.back();
        ParticipantSlot &slot = state.ParticipantTable[number];
        // Any one of equal entries will do: the order depends on the texts alone.
        const auto drop = [](std::vector<LapEntry> &list, LapEntry entry) {
            // base() is one past the entry found, hence the step back; the entry must be in the
            // list.
            list.erase(std::find(list.rbegin(), list.rend(), entry).base() - 1);
        };
        // Compared before the drops change the size: 12 sorted of 12 becomes 11 of 11, but 10 of
        // 12 becomes 0.
        const bool sorted = slot.sortedCount == slot.LapTimes.size();
        drop(slot.LapTimes, file.lapTimes.back());
        drop(slot.MarkedLapTimes, file.markedLapTimes.back());
        slot.LapCount -= 1;
        slot.sortedCount = sorted ? slot.LapTimes.size() : 0;
        state.touch(slot);
        file.numbers.pop_back();
        file.lapTimes.pop_back();
        file.markedLapTimes.pop_back();
    }
    file.lines -= count;
    state.TotalLaps -= count;
}

} // namespace laps
