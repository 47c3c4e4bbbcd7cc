#pragma once

#include <QByteArray>
#include <QStringView>

namespace laps {

// One passage as a station writes it: the number in four digits at positions 1-4, the time
// text at 8-15, the mark at 19, blanks between, CR LF; Windows-1252. The number must lie in
// 1..MaxParticipants, the time text be 8 characters and the mark 1.
QByteArray LapFileLine(int number, QStringView time, QStringView mark);

} // namespace laps
