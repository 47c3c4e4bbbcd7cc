#pragma once

#include "laps/laptable.h"

#include <QStringList>

namespace evaluation {

// The summary's lines: the participants with uncounted laps (LapCount - CountedLaps), the
// totals line, and every participant's counted laps, ColumnsPerLine entries of
// "%4.4d %2.2d  " to a line. Expects CountValidLaps to have run just before. A ColumnsPerLine
// below 1 is taken as 1.
QStringList BuildSummaryReport(const laps::LapState &state);

} // namespace evaluation
