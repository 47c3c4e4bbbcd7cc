#pragma once

#include "laps/laptable.h"

#include <QString>
#include <QtGlobal>

namespace evaluation {

// How many passages the evaluation counts under one minimum lap time. The window and the batch
// tool both word their figures and warnings from this, so the two never say different things.
struct LapFigures {
    qint32 minLapSeconds = 0;
    qint64 passages = 0; // every recorded passage
    qint64 counted = 0;
    qint64 uncounted() const { return passages - counted; }
    bool operator==(const LapFigures &) const = default;
};

// From the counts of an evaluation run (CountValidLaps, CountLaps).
LapFigures FiguresOfCounts(qint32 minLapSeconds, const laps::ByParticipant<qint32> &recorded,
                           const laps::ByParticipant<qint32> &counted);

// The uncounted share in whole percent, rounded half up; 0 without passages.
int UncountedPercent(const LapFigures &figures);

// More than a quarter of the passages not counted: the minimum is probably longer than a real
// lap. Decided on the exact counts, so exactly a quarter does not warn.
bool WarnsAboutMinimum(const LapFigures &figures);

// A whole number with a point between groups of three digits ("1.262"), whatever the locale.
QString GermanNumber(qint64 value);

// "Bei 180 s gezählt: 1.262 von 2.857 Durchgängen"
QString LapFiguresText(const LapFigures &figures);

// "Achtung: Bei 180 s zählen 56 % der Durchgänge nicht. Mindestrundenzeit prüfen (Auswertung →
// Mindestrundenzeit wählen…)"
QString MinimumWarningText(const LapFigures &figures);

// The question before documents or the settlement are saved while the warning stands.
QString MinimumQuestionText(const LapFigures &figures);

} // namespace evaluation
