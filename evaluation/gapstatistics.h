#pragma once

#include "laps/laptable.h"
#include "platform/regional.h"

#include <QString>
#include <QtGlobal>

#include <array>

namespace evaluation {

// The gaps between neighbouring entries of every participant's LapTimes, gathered once so
// that the figures for any minimum lap time from 1 to MaxMinimum s come at once.
class GapStatistics {
public:
    static constexpr qint32 MaxMinimum = 600;
    // Bins 0..MaxMinimum-1 hold the gaps of at least s and less than s + 1 seconds; the last
    // bin holds MaxMinimum seconds and more. Negative gaps are in no bin.
    using Histogram = std::array<qint64, MaxMinimum + 1>;

    struct Figures {
        qint64 counted = 0;
        qint64 notCounted = 0;
        qint32 participantsAffected = 0; // with at least one lap not counted
        bool operator==(const Figures &) const = default;
    };

    struct Suggestion {
        qint32 seconds = 0;
        QString explanation; // one German sentence
    };

    // Reads the texts as the summary does and raises its platform::ConversionError.
    GapStatistics(const laps::LapState &state, const platform::RegionalSettings &regional);

    // What CountValidLaps would decide under minLapSeconds, which must lie in 1..MaxMinimum.
    Figures figures(qint32 minLapSeconds) const;
    const Histogram &histogram() const { return histogram_; }
    qint64 negativeGaps() const { return negativeGaps_; }
    qint64 laps() const { return laps_; }
    // A minimum in the thinnest stretch of gaps below the typical lap: between the double reads
    // of a station and the real laps.
    const Suggestion &suggestion() const { return suggestion_; }

private:
    void suggest();

    // Index t: how many pairs (participants) first stop counting (have a lap not counted) at a
    // minimum of t seconds, summed over all minima up to t. Index MaxMinimum + 1: never.
    std::array<qint64, MaxMinimum + 2> pairsFailingBy_{};
    std::array<qint32, MaxMinimum + 2> participantsFailingBy_{};
    Histogram histogram_{};
    qint64 negativeGaps_ = 0;
    qint64 laps_ = 0;
    qint64 pairs_ = 0;
    Suggestion suggestion_;
};

} // namespace evaluation
