#pragma once

#include "batch/batchrun.h"

#include <QStringList>

namespace batch {

// The lines a run prints on standard error beside its outputs, in the window's words; they do
// not change the exit status. The minimum lap time warning when the summary, the settlement or
// a document is written and more than a quarter of the passages do not count; then the start
// numbers a given list does not know ("Warnung: …").
QStringList RunWarnings(const Options &options, const Results &results, const SettlementLists &lists);

} // namespace batch
