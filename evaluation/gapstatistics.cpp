#include "evaluation/gapstatistics.h"

#include "evaluation/laprule.h"

#include <algorithm>

namespace evaluation {

namespace {

// The smallest minimum in 1..MaxMinimum under which the pair does not count, or MaxMinimum + 1.
// Below the gap it counts and above it it does not; at exactly the gap the roundings decide.
qint32 failingMinimum(qint32 earlier, qint32 later)
{
    const qint32 gapMs = later - earlier;
    constexpr qint32 Never = GapStatistics::MaxMinimum + 1;
    if (gapMs < 1000)
        return 1;
    const qint32 whole = gapMs / 1000;
    if (whole > GapStatistics::MaxMinimum)
        return Never;
    if (gapMs % 1000 != 0)
        return whole + 1;
    return PairCounts(earlier, later, whole) ? whole + 1 : whole;
}

} // namespace

GapStatistics::GapStatistics(const laps::LapState &state, const platform::RegionalSettings &regional)
{
    LapRule rule(state, regional);
    std::array<qint64, MaxMinimum + 2> pairsAt{};
    std::array<qint32, MaxMinimum + 2> participantsAt{};
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        const qint32 count = state.ParticipantTable[n].LapCount;
        if (count == 0)
            continue;
        laps_ += count;
        if (count < 2)
            continue;
        qint32 first = MaxMinimum + 1;
        rule.forEachGap(n, [&](qint32, qint32 earlier, qint32 later, QStringView) {
            const qint32 failing = failingMinimum(earlier, later);
            const qint32 gapMs = later - earlier;
            ++pairsAt[std::size_t(failing)];
            first = std::min(first, failing);
            if (gapMs < 0)
                ++negativeGaps_;
            else
                ++histogram_[std::size_t(std::min(gapMs / 1000, MaxMinimum))];
        });
        pairs_ += count - 1;
        ++participantsAt[std::size_t(first)];
    }
    for (std::size_t t = 1; t < pairsAt.size(); ++t) {
        pairsFailingBy_[t] = pairsFailingBy_[t - 1] + pairsAt[t];
        participantsFailingBy_[t] = participantsFailingBy_[t - 1] + participantsAt[t];
    }
    suggest();
}

GapStatistics::Figures GapStatistics::figures(qint32 minLapSeconds) const
{
    Q_ASSERT(minLapSeconds >= 1 && minLapSeconds <= MaxMinimum);
    const auto t = std::size_t(std::clamp(minLapSeconds, 1, MaxMinimum));
    Figures f;
    f.notCounted = pairsFailingBy_[t];
    f.counted = laps_ - f.notCounted;
    f.participantsAffected = participantsFailingBy_[t];
    return f;
}

void GapStatistics::suggest()
{
    const qint64 gaps = pairs_ - negativeGaps_;
    if (gaps == 0) {
        suggestion_ = {180,
                       QStringLiteral("Es gibt noch keine zwei Durchgänge eines Teilnehmers, "
                                      "daher wird die Vorgabe von 180 s vorgeschlagen.")};
        return;
    }
    // The typical lap: the median gap, in whole seconds (MaxMinimum when it lies above).
    qint32 median = MaxMinimum;
    qint64 below = 0;
    for (qint32 s = 0; s <= MaxMinimum; ++s) {
        below += histogram_[std::size_t(s)];
        if (2 * below >= gaps) {
            median = s;
            break;
        }
    }
    if (median <= 1) {
        suggestion_ = {1,
                       QStringLiteral("Die Hälfte aller Abstände ist kürzer als 2 s, daher wird "
                                      "der kleinste Wert von 1 s vorgeschlagen.")};
        return;
    }
    // The widest run of the fewest gaps per second between 1 s and the median; a minimum in the
    // middle of it stays clear of the double reads below and the real laps above.
    const auto begin = histogram_.begin() + 1;
    const auto end = histogram_.begin() + median;
    const qint64 fewest = *std::min_element(begin, end);
    qint32 bestFrom = 1;
    qint32 bestLength = 0;
    for (qint32 s = 1; s < median;) {
        if (histogram_[std::size_t(s)] != fewest) {
            ++s;
            continue;
        }
        qint32 to = s;
        while (to + 1 < median && histogram_[std::size_t(to + 1)] == fewest)
            ++to;
        if (to - s + 1 > bestLength) {
            bestFrom = s;
            bestLength = to - s + 1;
        }
        s = to + 1;
    }
    const qint32 upTo = bestFrom + bestLength; // the run covers gaps from bestFrom to below upTo
    suggestion_.seconds = std::clamp((bestFrom + upTo + 1) / 2, 1, MaxMinimum);
    suggestion_.explanation =
        QStringLiteral("Gefunden als Mitte der breitesten Stelle unterhalb des Medians aller Abstände (%1 s), "
                       "an der die wenigsten Abstände liegen: %2 je Sekunde von %3 s bis unter %4 s.")
            .arg(median)
            .arg(fewest)
            .arg(bestFrom)
            .arg(upTo);
}

} // namespace evaluation
