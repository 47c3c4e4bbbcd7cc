#pragma once

#include "evaluation/evaluationfigures.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace session {

// What both front ends say beside the results: the figures under the minimum lap time in
// effect, the warning when too many passages do not count, and the start numbers the loaded
// lists and the laps disagree about. The window shows them in its status bar, the batch tool
// prints them on standard error; both take them from here, so they say the same.
struct Notices {
    std::optional<evaluation::LapFigures> figures; // nullopt: no laps, or not evaluated
    QString minimumWarning;                        // empty: none
    QStringList findings;                          // each a sentence, empty ones left out

    // "Bei 180 s gezählt: …", or the warning when it stands; empty without figures.
    QString figuresText() const;
    // The findings in one line, as the status bar shows them.
    QString findingsText() const;
    // The lines the batch tool prints: the warning, then each finding as "Warnung: …".
    QStringList warningLines() const;
    bool operator==(const Notices &) const = default;
};

} // namespace session
