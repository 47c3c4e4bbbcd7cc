#include "laps/laplisting.h"

namespace laps {

QStringList BuildLapListing(const LapState &state)
{
    QStringList lines;
    for (int n = 1; n <= MaxParticipants; ++n) {
        const ParticipantSlot &slot = state.ParticipantTable[n];
        if (slot.LapCount == 0)
            continue;
        const auto count = std::size_t(slot.LapCount);
        qsizetype length = 4;
        for (std::size_t i = 0; i < count; ++i)
            length += 1 + state.text(slot.MarkedLapTimes[i]).size();
        QString line;
        line.reserve(length);
        line += QString::number(n).rightJustified(4, u'0');
        for (std::size_t i = 0; i < count; ++i) {
            line += u' ';
            line += state.text(slot.MarkedLapTimes[i]);
        }
        lines.append(std::move(line));
    }
    return lines;
}

} // namespace laps
