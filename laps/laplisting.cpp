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
        QString line;
        // Well-formed entries take 11 characters with their blank; others grow the line.
        line.reserve(4 + qsizetype(count) * 11);
        line += QString::number(n).rightJustified(4, u'0');
        for (std::size_t i = 0; i < count; ++i) {
            line += u' ';
            line += state.text(slot.MarkedLapTimes[i]).view();
        }
        lines.append(std::move(line));
    }
    return lines;
}

} // namespace laps
