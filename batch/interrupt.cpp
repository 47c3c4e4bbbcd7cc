/*
 * Registers the removal of temporary files as the platform's action on an interruption.
 */
#include "batch/interrupt.h"

#include "output/tempfiles.h"
#include "platform/process.h"

namespace batch {

void InstallInterruptHandling()
{
    platform::endOnInterruption(output::RemoveTempFiles);
}

} // namespace batch
