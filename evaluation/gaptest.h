#pragma once

#include <QtGlobal>

namespace evaluation {

inline constexpr qint32 MillisecondsPerDay = 86'400'000;

// The time of day as a fraction of a day: milliseconds / 86,400,000 rounded to nearest, ties to
// even, first to a 64-bit significand and then to double. milliseconds must lie in
// [0, MillisecondsPerDay).
double DayFraction(qint32 milliseconds);

// later - earlier, taken exactly and then rounded in two steps like DayFraction. Both arguments
// must be day fractions as DayFraction makes them.
double RoundedGap(double earlier, double later);

// True when RoundedGap(earlier, later) x 86,400, taken exactly, is at least minLapSeconds.
// A gap of exactly minLapSeconds can go either way, depending on the roundings.
bool GapCounts(double earlier, double later, qint32 minLapSeconds);

} // namespace evaluation
