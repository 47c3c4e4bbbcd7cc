#pragma once

#include "batch/batchrun.h"
#include "session/eventsession.h"

#include <QStringList>

namespace batch {

// The lines a run prints on standard error beside its outputs, the window's status texts for
// the same event; they do not change the exit status. The minimum lap time warning when the
// summary, the settlement or a document is written and more than a quarter of the passages do
// not count; then the start numbers the lists in effect (given or the event's) do not know
// ("Warnung: …").
QStringList RunWarnings(const Options &options, const session::EventSession &session);

} // namespace batch
