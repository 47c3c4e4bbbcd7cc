#pragma once

#include "laps/laptable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace laps {

// One line per participant with laps, in ascending number order: the number as "%4.4d", then
// " " and each marked lap time in list order.
QStringList BuildLapListing(const LapState &state);

// The line of participant n in that listing; empty without laps.
QString LapListingLine(const LapState &state, int n);

// The listing kept from one update to the next, so that a state which changes a little (a
// station's next lines) costs only the lines of the participants whose laps changed.
class LapListing {
public:
    struct Change {
        int number = 0;
        bool hadLine = false; // before this update
        bool hasLine = false; // after it
    };

    // Brings the lines in step with state. Returns the participants whose line changed, in
    // ascending order; nothing when every line was made afresh (another state, or the first
    // update).
    std::optional<std::vector<Change>> update(const LapState &state);

    QStringList lines() const;
    const QString &line(int n) const { return lines_[n]; }
    qsizetype lineCount() const { return lineCount_; }

private:
    std::uint64_t stateId_ = 0;
    ByParticipant<std::uint64_t> stamps_{};
    ByParticipant<QString> lines_;
    qsizetype lineCount_ = 0;
};

} // namespace laps
