#pragma once

#include "laps/laptable.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace testsupport {

// "HH:MM:SS" of ms modulo a day, without the hours' leading zero if asked, with ".<ms>" (the
// milliseconds as a whole number) if asked.
QString clockText(qint64 ms, bool leadingZero = true, bool millis = false);

// A sorted event whose gaps hit every case of the lap rule: double reads, gaps of exactly 1, 60,
// 120, 180, 300 and 600 s, real laps, texts without leading zero (list order against the
// times), milliseconds, laps across midnight. Participants 1..participants, 0 to 39 laps each.
std::unique_ptr<laps::LapState> generatedEvent(quint32 seed, int participants, const platform::Collator &collator);

} // namespace testsupport
