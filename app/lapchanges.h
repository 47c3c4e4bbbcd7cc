#pragma once

#include "laps/lapimport.h"

#include <cstddef>

namespace app {

// Told of every change of the imported lap files before the window makes it, so that it can
// be written elsewhere first (the event file). An exception refuses the change: the window
// then leaves its state as it was.
class LapChanges {
public:
    virtual ~LapChanges() = default;
    // The file, prepared with its bytes, is about to be recorded after the others.
    virtual void adding(const laps::PreparedLapFile &file) = 0;
    // state().ImportedFiles[index] is about to be taken out.
    virtual void removing(std::size_t index) = 0;
    // Every file is about to be taken out.
    virtual void clearing() = 0;
};

} // namespace app
