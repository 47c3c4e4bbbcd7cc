#pragma once

#include "laps/clockoffset.h"
#include "laps/lapimport.h"
#include "laps/laptable.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace session {

// One lap file as the clock suggestions see it.
struct ClockFile {
    QString name; // as shown: the file's name without its folder
    // What the station's clock said, sorted; nothing when not every time is hh:mm:ss.
    std::optional<std::vector<laps::Passage>> passages;
    qint32 offsetSeconds = 0; // the correction in effect
};

// ImportedFiles[index] of a state that keeps its records (the window's).
ClockFile ClockFileOf(const laps::LapState &state, std::size_t index);
// A file prepared without a correction, to be taken with offsetSeconds.
ClockFile ClockFileOf(const laps::PreparedLapFile &file, qint32 offsetSeconds);

// What the clock correction of one file should be, found from the passages the reference (the
// first file of the list, whose clock the organiser trusts) saw of the same runners.
struct ClockSuggestion {
    enum class Kind {
        Reference, // the first file
        Suggested,
        TooFew,      // too few common passages
        NoTimes,     // not every time of this file is hh:mm:ss
        NoReference, // not every time of the reference is hh:mm:ss
    };
    Kind kind = Kind::TooFew;
    laps::ClockMatch match;
    QString referenceName;

    // "Bezugsdatei", "47 s (2545 gemeinsame Durchgänge mit station_A.txt)", "kein Vorschlag (…)".
    QString text() const;
    // "Vorschlag: 47 s (…)", "Kein Vorschlag (…)" or "Bezugsdatei für die Vorschläge".
    QString dialogText() const;
    // "Die Uhr dieser Station läuft ungleichmäßig (…)."; empty when it runs evenly.
    QString unevenText() const;
    // Worth saying unasked: the suggestion differs from the correction in effect by
    // ClockHintSeconds or more.
    bool worthHint(qint32 offsetSeconds) const;
};

inline constexpr qint32 ClockHintSeconds = 5;

// One per file, in order; files[0] is the reference.
std::vector<ClockSuggestion> SuggestClockOffsets(const std::vector<ClockFile> &files);

// "Die Uhr von station_C.txt geht vermutlich 47 s falsch – Uhrzeit korrigieren…"
QString ClockHintText(const QString &name, qint32 seconds);

// The batch tool's lines: "station_B.txt: 47 s (…)", one per file.
QStringList ClockSuggestionLines(const std::vector<ClockFile> &files);

} // namespace session
