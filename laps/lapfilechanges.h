#pragma once

#include "laps/lapimport.h"
#include "laps/laptable.h"

#include <cstddef>

namespace laps {

// Records `file` in place of state.ImportedFiles[index] (read again, say with another clock
// offset): the old records go, the new ones come, and the file keeps its place in the list.
// Needs KeepRecordsForRemoval; nothing is sorted. On an error nothing changes.
void ReplaceLapFile(LapState &state, std::size_t index, const PreparedLapFile &file);

// Records `more`, the lines that followed, as further lines of state.ImportedFiles[index], as
// if the file had held them when it was imported; nothing is sorted. Returns the number taken.
qint32 AppendLapLines(LapState &state, std::size_t index, const PreparedLapFile &more);

// Takes the last `count` lines of state.ImportedFiles[index] out again, as if the file had
// ended before them. Needs KeepRecordsForRemoval; the lists stay sorted where they were.
void DropLastLapLines(LapState &state, std::size_t index, qint32 count);

} // namespace laps
