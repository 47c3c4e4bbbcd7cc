#pragma once

#include "laps/textlines.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace laps {

// A station's clock may be off by up to an hour either way.
inline constexpr qint32 MaxClockOffsetSeconds = 3600;

// Seconds since midnight of a time text "hh:mm:ss" (two ASCII digits each, colons, a valid
// time of day); nothing for any other text.
std::optional<qint32> SecondsOfTimeText(QStringView time);

// The time of day `time` ("hh:mm:ss", two ASCII digits each, colons, a valid time) moved by
// `seconds`, wrapping past midnight either way, in the same shape; nothing for any other text.
std::optional<QString> ShiftedTimeText(QStringView time, qint32 seconds);

// Replaces the time text of lines[k] by the shifted one. A text that cannot be shifted fails
// with platform::ConversionError "''<text>'' kann nicht um die Uhrzeitkorrektur verschoben
// werden" (the text as in the file) at line k + firstLine of path.
void ShiftLapLineTime(TextLines &lines, qsizetype k, qint32 seconds, const QString &path, qint64 firstLine = 1);

// How the file list shows a correction: "+12 s", "-5 s"; empty for none.
QString ClockOffsetText(qint32 seconds);

// One passage for finding a clock offset: a start number and its time as seconds since midnight.
struct Passage {
    qint16 number = 0;
    qint32 seconds = 0;
    auto operator<=>(const Passage &) const = default;
};

// The rule that suggests a file's correction from the passages another station saw of the
// same runners: pairs of one start number within this many seconds of each other...
inline constexpr qint32 ClockPairWindowSeconds = 600;
// ...counted in windows of one second either side of each whole second...
inline constexpr qint32 ClockCountSlackSeconds = 1;
// ...and matched within two seconds of the best.
inline constexpr qint32 ClockMatchSlackSeconds = 2;
inline constexpr qint64 MinClockMatches = 10;
// The first and the last third of the matched pairs at least this far apart: an uneven clock.
inline constexpr qint32 UnevenClockSeconds = 2;

// The passages of a file, sorted by number then time; nothing when a time text is not of the
// form hh:mm:ss. secondsOf(k) gives line k's time (SecondsOfTimeText of its text); every time is
// moved back by offsetSeconds (the correction the texts carry already), so the result is what
// the station's clock said.
template <typename SecondsOf>
std::optional<std::vector<Passage>> PassagesOf(const std::vector<qint16> &numbers, SecondsOf &&secondsOf,
                                               qint32 offsetSeconds = 0);

// The same from a prepared file's lines (numbers checked, time texts as prepared).
std::optional<std::vector<Passage>> PassagesOfLines(const std::vector<qint16> &numbers, const TextLines &lines,
                                                    qint32 offsetSeconds = 0);

// Moves every passage by seconds, wrapping past midnight, and keeps them sorted.
std::vector<Passage> ShiftedPassages(std::vector<Passage> passages, qint32 seconds);

struct ClockMatch {
    qint64 matched = 0;               // pairs within the match slack of the best second
    std::optional<qint32> suggestion; // nothing: too few common passages
    // The medians of the first and the last third by the file's time, when they are
    // UnevenClockSeconds or more apart.
    std::optional<std::pair<qint32, qint32>> uneven;
};

// The correction for a file whose clock said `file` (sorted, uncorrected) against the
// reference's corrected passages `reference` (sorted). The correction is added to the file's
// times: it is the median of (reference time - file time) over the matched pairs. Too few:
// fewer than MinClockMatches matched pairs, or fewer than a third of the file's passages (the
// two stations then saw different runners).
ClockMatch MatchClocks(const std::vector<Passage> &file, const std::vector<Passage> &reference);

template <typename SecondsOf>
std::optional<std::vector<Passage>> PassagesOf(const std::vector<qint16> &numbers, SecondsOf &&secondsOf,
                                               qint32 offsetSeconds)
{
    std::vector<Passage> passages;
    passages.reserve(numbers.size());
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const std::optional<qint32> seconds = secondsOf(k);
        if (!seconds)
            return std::nullopt;
        passages.push_back({numbers[k], *seconds});
    }
    return ShiftedPassages(std::move(passages), -offsetSeconds);
}

} // namespace laps
