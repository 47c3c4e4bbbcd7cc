#pragma once

#include "laps/textlines.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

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

} // namespace laps
