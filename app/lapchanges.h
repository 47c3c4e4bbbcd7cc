#pragma once

#include "laps/lapimport.h"
#include "session/lapfileday.h"

#include <QByteArray>

#include <cstddef>

namespace app {

using LapFileDay = session::LapFileDay;

// Told of every change of the imported lap files before the window makes it, so that it can
// be written elsewhere first (the event file). An exception refuses the change: the window
// then leaves its state as it was.
class LapChanges {
public:
    virtual ~LapChanges() = default;
    // The file, prepared with its bytes, is about to be recorded after the others.
    virtual void adding(const laps::PreparedLapFile &file, const LapFileDay &day) = 0;
    // state().ImportedFiles[index] is about to be taken out.
    virtual void removing(std::size_t index) = 0;
    // state().ImportedFiles[index] is about to become the first, the others following in
    // their order.
    virtual void movingToFront(std::size_t index) = 0;
    // Every file is about to be taken out.
    virtual void clearing() = 0;
    // state().ImportedFiles[index] is about to change: its bytes become *bytes (lines taken
    // from a watched station, a lap typed by hand or taken back; null: the same bytes), and what
    // is kept beyond them becomes day. One change: all of it or none.
    virtual void changing(std::size_t index, const QByteArray *bytes, const LapFileDay &day) = 0;
    // The same when the new bytes are the kept ones followed by `added` (a take of a watched
    // station, a lap typed by hand): only what is new needs writing.
    virtual void appending(std::size_t index, QByteArrayView added, const LapFileDay &day) = 0;
    // The bytes kept of state().ImportedFiles[index].
    virtual QByteArray storedBytes(std::size_t index) = 0;
};

} // namespace app
