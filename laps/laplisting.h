#pragma once

#include "laps/laptable.h"

#include <QStringList>

namespace laps {

// One line per participant with laps, in ascending number order: the number as "%4.4d", then
// " " and each marked lap time in list order.
QStringList BuildLapListing(const LapState &state);

} // namespace laps
