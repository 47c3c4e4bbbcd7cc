#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <optional>

namespace session {

// What the event keeps of a lap file beyond its bytes: whether it holds the laps typed by hand,
// its clock correction, and while a station's file is watched how many of its bytes are taken
// and when it last delivered a line.
struct LapFileDay {
    bool byHand = false;
    qint32 clockOffsetSeconds = 0;
    std::optional<qint64> watchPosition;
    QDateTime lastDataAt;
};

} // namespace session
