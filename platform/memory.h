#pragma once

namespace platform {

// Lap files and listings pass through buffers of a few megabytes each time. Keeping freed
// memory in the process lets the next import reuse those pages instead of mapping and faulting
// in fresh ones every time. Called once at program start.
void keepFreedMemory();

} // namespace platform
