/*
 * Shifts the times of lap lines by a number of seconds and estimates that number by comparing a
 * file's passages with a reference. Times are read as whole seconds since midnight, and a shift
 * wraps within one day. MatchClocks pairs passages of the same start number through forEachPair,
 * looks for the most common difference and takes medians around it. Both of its lists must arrive
 * sorted by number and then time, because forEachPair walks them in step.
 */
#include "laps/clockoffset.h"

#include "laps/lapimport.h"
#include "platform/errors.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace laps {

// Accepts exactly eight characters with two ASCII digits per part, so 9:05:00 and digits of other
// scripts give nothing.
std::optional<qint32> SecondsOfTimeText(QStringView time)
{
    if (time.size() != 8 || time[2] != u':' || time[5] != u':')
        return std::nullopt;
    int value[3] = {};
    for (int part = 0; part < 3; ++part) {
        const char16_t tens = time[part * 3].unicode();
        const char16_t ones = time[part * 3 + 1].unicode();
        if (tens < u'0' || tens > u'9' || ones < u'0' || ones > u'9')
            return std::nullopt;
        value[part] = (tens - u'0') * 10 + (ones - u'0');
    }
    // A text such as 25:70:00 is no time of day; shifted, it would turn into one and hide the
    // fault from the evaluation.
    if (value[0] >= 24 || value[1] >= 60 || value[2] >= 60)
        return std::nullopt;
    return (value[0] * 60 + value[1]) * 60 + value[2];
}

std::optional<QString> ShiftedTimeText(QStringView time, qint32 seconds)
{
    const std::optional<qint32> start = SecondsOfTimeText(time);
    if (!start)
        return std::nullopt;
    constexpr qint32 day = 24 * 60 * 60;
    // The remainder keeps the sign of the sum, so a negative one needs a day added: 00:00:05
    // shifted by -10 gives -5, then 86395, which is 23:59:55.
    qint32 total = (*start + seconds) % day;
    if (total < 0)
        total += day;
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

void ShiftLapLineTime(TextLines &lines, qsizetype k, qint32 seconds, const QString &path, qint64 firstLine)
{
    const QStringView time = SplitLapLine(lines[k]).time;
    const std::optional<QString> shifted = ShiftedTimeText(time, seconds);
    if (!shifted) {
        platform::ConversionError error(
            QStringLiteral("''%1'' kann nicht um die Uhrzeitkorrektur verschoben werden").arg(time));
        error.setPosition({path, firstLine + k});
        throw error;
    }
    lines.overwrite(k, 7, *shifted);
}

QString ClockOffsetText(qint32 seconds)
{
    if (seconds == 0)
        return QString();
    // A negative number brings its own minus sign, so only the plus is added: 90 gives +90 s.
    return QStringLiteral("%1%2 s").arg(seconds > 0 ? QStringLiteral("+") : QString()).arg(seconds);
}

std::optional<std::vector<Passage>> PassagesOfLines(const std::vector<qint16> &numbers, const TextLines &lines,
                                                    qint32 offsetSeconds)
{
    return PassagesOf(
        numbers, [&lines](std::size_t k) { return SecondsOfTimeText(SplitLapLine(lines[qsizetype(k)]).time); },
        offsetSeconds);
}

std::vector<Passage> ShiftedPassages(std::vector<Passage> passages, qint32 seconds)
{
    constexpr qint32 day = 24 * 60 * 60;
    if (seconds % day != 0) {
        for (Passage &p : passages) {
            p.seconds = (p.seconds + seconds) % day;
            if (p.seconds < 0)
                p.seconds += day;
        }
    }
    // Wrapping can break the order: 86390 moved by 20 becomes 10 and now belongs before later
    // times of that day.
    std::sort(passages.begin(), passages.end());
    return passages;
}

namespace {

// Calls pair(fileSeconds, difference) for every pair of one start number whose times lie within
// the pair window; both lists sorted by number, then time.
template <typename Pair>
void forEachPair(const std::vector<Passage> &file, const std::vector<Passage> &reference, Pair &&pair)
{
    std::size_t r = 0;
    std::size_t rNumberEnd = 0;
    for (std::size_t f = 0; f < file.size();) {
        const qint16 number = file[f].number;
        // The reference's passages of this number: [r, rNumberEnd).
        while (r < reference.size() && reference[r].number < number)
            ++r;
        rNumberEnd = r;
        while (rNumberEnd < reference.size() && reference[rNumberEnd].number == number)
            ++rNumberEnd;
        // File times ascend within a number, so this lower bound only moves forward. A match does
        // not use it up: two file passages may both pair with the same reference passage.
        std::size_t low = r;
        for (; f < file.size() && file[f].number == number; ++f) {
            const qint32 t = file[f].seconds;
            while (low < rNumberEnd && reference[low].seconds < t - ClockPairWindowSeconds)
                ++low;
            for (std::size_t k = low; k < rNumberEnd && reference[k].seconds <= t + ClockPairWindowSeconds; ++k)
                pair(t, reference[k].seconds - t);
        }
        r = rNumberEnd;
    }
}

// The lower of the two middle values for an even count.
qint32 lowerMedian(std::vector<qint32> values)
{
    // The list must not be empty, since size() - 1 is unsigned and would wrap. Four values give
    // index 1.
    const auto middle = values.begin() + std::ptrdiff_t((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

ClockMatch MatchClocks(const std::vector<Passage> &file, const std::vector<Passage> &reference)
{
    constexpr qint32 w = ClockPairWindowSeconds;
    std::array<qint64, 2 * w + 1> byDifference{};
    forEachPair(file, reference, [&](qint32, qint32 d) { ++byDifference[std::size_t(d + w)]; });
    const auto pairsAt = [&](qint32 d) { return d < -w || d > w ? 0 : byDifference[std::size_t(d + w)]; };

    qint32 best = 0;
    // Starting at -1 lets the first candidate win; with no pairs at all, the tie rule then leads
    // to 0.
    qint64 bestCount = -1;
    for (qint32 s = -w; s <= w; ++s) {
        qint64 count = 0;
        for (qint32 d = s - ClockCountSlackSeconds; d <= s + ClockCountSlackSeconds; ++d)
            count += pairsAt(d);
        // Ties: the smallest correction, then the smaller one.
        const bool better = count > bestCount
            || (count == bestCount && (std::abs(s) < std::abs(best) || (std::abs(s) == std::abs(best) && s < best)));
        if (better) {
            best = s;
            bestCount = count;
        }
    }

    ClockMatch match;
    for (qint32 d = best - ClockMatchSlackSeconds; d <= best + ClockMatchSlackSeconds; ++d)
        match.matched += pairsAt(d);
    // Pairs must number at least a third of the file's passages: for 100 passages 33 are too few,
    // while 34 pass if MinClockMatches is also met.
    if (match.matched < MinClockMatches || match.matched * 3 < qint64(file.size()))
        return match;

    std::vector<std::pair<qint32, qint32>> pairs; // the file's time, the difference
    pairs.reserve(std::size_t(match.matched));
    // The counters hold no times, so the pairs are walked again; the same bounds as above collect
    // exactly match.matched of them.
    forEachPair(file, reference, [&](qint32 t, qint32 d) {
        if (d >= best - ClockMatchSlackSeconds && d <= best + ClockMatchSlackSeconds)
            pairs.emplace_back(t, d);
    });
    std::vector<qint32> differences;
    differences.reserve(pairs.size());
    for (const auto &p : pairs)
        differences.push_back(p.second);
    // Differences are reference minus file, so this median is the amount to add to the file's
    // times.
    match.suggestion = lowerMedian(differences);

    std::sort(pairs.begin(), pairs.end());
    // Ten pairs, sorted by file time, give the first three and the last three. Fewer than three
    // pairs would hand lowerMedian an empty list, so MinClockMatches has to stay at 3 or more.
    const std::size_t third = pairs.size() / 3;
    std::vector<qint32> first;
    std::vector<qint32> last;
    for (std::size_t k = 0; k < third; ++k) {
        first.push_back(pairs[k].second);
        last.push_back(pairs[pairs.size() - third + k].second);
    }
    const qint32 atStart = lowerMedian(first);
    const qint32 atEnd = lowerMedian(last);
    if (std::abs(atEnd - atStart) >= UnevenClockSeconds)
        match.uneven = std::pair(atStart, atEnd);
    return match;
}

} // namespace laps
