#include "laps/clockoffset.h"

#include "laps/lapimport.h"
#include "platform/errors.h"

namespace laps {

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
    return QStringLiteral("%1%2 s").arg(seconds > 0 ? QStringLiteral("+") : QString()).arg(seconds);
}

} // namespace laps
