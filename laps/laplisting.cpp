/*
 * Builds one text line per participant with laps, either for the whole state at once or kept
 * between updates. Both ways go through LapListingLine, so their lines agree. The kept form
 * rebuilds a line only when the slot's stamp differs from the one last seen, which relies on
 * LapState::touch following every change to the lists.
 */
#include "laps/laplisting.h"

namespace laps {

QString LapListingLine(const LapState &state, int n)
{
    const ParticipantSlot &slot = state.ParticipantTable[n];
    if (slot.LapCount == 0)
        return {};
    const auto count = std::size_t(slot.LapCount);
    QString line;
    // Well-formed entries take 11 characters with their blank; others grow the line.
    line.reserve(4 + qsizetype(count) * 11);
    line += QString::number(n).rightJustified(4, u'0');
    for (std::size_t i = 0; i < count; ++i) {
        line += u' ';
        line += state.text(slot.MarkedLapTimes[i]).view();
    }
    return line;
}

QStringList BuildLapListing(const LapState &state)
{
    QStringList lines;
    for (int n = 1; n <= MaxParticipants; ++n) {
        if (state.ParticipantTable[n].LapCount != 0)
            lines.append(LapListingLine(state, n));
    }
    return lines;
}

std::optional<std::vector<LapListing::Change>> LapListing::update(const LapState &state)
{
    // State ids start at 1, so the initial 0 makes the first update run afresh.
    const bool afresh = state.id() != stateId_;
    stateId_ = state.id();
    std::vector<Change> changes;
    for (int n = 1; n <= MaxParticipants; ++n) {
        const ParticipantSlot &slot = state.ParticipantTable[n];
        if (!afresh && stamps_[n] == slot.stamp)
            continue;
        stamps_[n] = slot.stamp;
        QString line = LapListingLine(state, n);
        const bool had = !lines_[n].isEmpty();
        const bool has = !line.isEmpty();
        // A new stamp need not mean a new text: sorting touches a slot even if its order stays the
        // same.
        if (!afresh && (had || has) && line != lines_[n])
            changes.push_back({n, had, has});
        lineCount_ += (has ? 1 : 0) - (had ? 1 : 0);
        lines_[n] = std::move(line);
    }
    if (afresh)
        return std::nullopt;
    return changes;
}

QStringList LapListing::lines() const
{
    QStringList lines;
    lines.reserve(lineCount_);
    for (int n = 1; n <= MaxParticipants; ++n) {
        if (!lines_[n].isEmpty())
            lines.append(lines_[n]);
    }
    return lines;
}

} // namespace laps
