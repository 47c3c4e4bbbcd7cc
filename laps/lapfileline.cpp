/*
 * Builds a lap line at the positions SplitLapLine cuts.
 */
#include "laps/lapfileline.h"

#include "laps/laptable.h"
#include "platform/codepage.h"

#include <QString>

namespace laps {

QByteArray LapFileLine(int number, QStringView time, QStringView mark)
{
    Q_ASSERT(number >= 1 && number <= MaxParticipants && time.size() == 8 && mark.size() == 1);
    // Number 7 becomes 0007; three blanks put the time at position 8.
    const QString line = QStringLiteral("%1   %2   %3\r\n").arg(number, 4, 10, QLatin1Char('0')).arg(time, mark);
    return platform::encodeAnsi(line);
}

} // namespace laps
