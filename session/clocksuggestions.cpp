/*
 * Works out by how many seconds each station's clock should be corrected and words the result in
 * German. ClockFileOf reduces a lap file to its passages as the clock said them, with the
 * correction in effect kept apart. SuggestClockOffsets compares the other files with the first
 * one, and the ClockSuggestion methods turn the kind and match it fills in into text. A suggestion
 * is only reported: no file's offset is changed here.
 */
#include "session/clocksuggestions.h"

#include <QFileInfo>

#include <cstdlib>

namespace session {

namespace {

QString shownName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

ClockFile ClockFileOf(const laps::LapState &state, std::size_t index)
{
    const laps::ImportedLapFile &file = state.ImportedFiles[index];
    ClockFile clock{shownName(file.path), std::nullopt, file.clockOffsetSeconds};
    // The state holds the corrected texts; the correction is taken back out.
    clock.passages = laps::PassagesOf(
        file.numbers,
        [&](std::size_t k) {
            const laps::LapText text = state.text(file.lapTimes[k]);
            return laps::SecondsOfTimeText(text.view());
        },
        file.clockOffsetSeconds);
    return clock;
}

ClockFile ClockFileOf(const laps::PreparedLapFile &file, qint32 offsetSeconds)
{
    return {shownName(file.path), laps::PassagesOfLines(file.numbers, file.lines, file.clockOffsetSeconds),
            offsetSeconds};
}

QString ClockSuggestion::text() const
{
    switch (kind) {
    case Kind::Reference:
        return QStringLiteral("Bezugsdatei");
    case Kind::Suggested:
        // match.suggestion is read without a test because SuggestClockOffsets sets this kind only
        // when it holds a value. The name goes in last, so a "%1" within it is not taken for a
        // place marker.
        return QStringLiteral("%1 s (%2 gemeinsame Durchgänge mit %3)")
            .arg(*match.suggestion)
            .arg(match.matched)
            .arg(referenceName);
    case Kind::TooFew:
        return QStringLiteral("kein Vorschlag (zu wenige gemeinsame Durchgänge)");
    case Kind::NoTimes:
        return QStringLiteral("kein Vorschlag (nicht alle Uhrzeiten haben die Form hh:mm:ss)");
    case Kind::NoReference:
        return QStringLiteral("kein Vorschlag (nicht alle Uhrzeiten der Bezugsdatei %1 haben die Form hh:mm:ss)")
            .arg(referenceName);
    }
    return QString();
}

QString ClockSuggestion::dialogText() const
{
    if (kind == Kind::Reference)
        return QStringLiteral("Bezugsdatei für die Vorschläge (die erste Datei der Liste)");
    if (kind == Kind::Suggested)
        return QStringLiteral("Vorschlag: ") + text();
    QString line = text();
    // The kinds left here all begin with "kein", so there is a first letter to raise.
    line[0] = line[0].toUpper();
    return line;
}

QString ClockSuggestion::unevenText() const
{
    if (kind != Kind::Suggested || !match.uneven)
        return QString();
    return QStringLiteral("Die Uhr dieser Station läuft ungleichmäßig (am Anfang %1 s, am Ende %2 s).")
        .arg(match.uneven->first)
        .arg(match.uneven->second);
}

bool ClockSuggestion::worthHint(qint32 offsetSeconds) const
{
    // Both values are whole corrections of the uncorrected clock: 47 suggested with 42 in effect
    // differ by 5 and give a hint, with 43 in effect they differ by 4 and give none.
    return kind == Kind::Suggested && std::abs(*match.suggestion - offsetSeconds) >= ClockHintSeconds;
}

std::vector<ClockSuggestion> SuggestClockOffsets(const std::vector<ClockFile> &files)
{
    std::vector<ClockSuggestion> suggestions(files.size());
    if (files.empty())
        return suggestions;
    const ClockFile &reference = files.front();
    std::optional<std::vector<laps::Passage>> corrected;
    // The reference is shifted by its own correction while the other files stay uncorrected, so a
    // suggestion is the full correction of its file, not an addition to the one in effect.
    if (reference.passages)
        corrected = laps::ShiftedPassages(*reference.passages, reference.offsetSeconds);
    for (std::size_t i = 0; i < files.size(); ++i) {
        ClockSuggestion &s = suggestions[i];
        s.referenceName = reference.name;
        // The order decides what is told: a file without usable times says so even when the
        // reference has none either.
        if (i == 0)
            s.kind = ClockSuggestion::Kind::Reference;
        else if (!files[i].passages)
            s.kind = ClockSuggestion::Kind::NoTimes;
        else if (!corrected)
            s.kind = ClockSuggestion::Kind::NoReference;
        else {
            s.match = laps::MatchClocks(*files[i].passages, *corrected);
            s.kind = s.match.suggestion ? ClockSuggestion::Kind::Suggested : ClockSuggestion::Kind::TooFew;
        }
    }
    return suggestions;
}

QString ClockHintText(const QString &name, qint32 seconds)
{
    // The sign is dropped: -47 and 47 both read "47 s".
    return QStringLiteral("Die Uhr von %1 geht vermutlich %2 s falsch – Uhrzeit korrigieren…")
        .arg(name, QString::number(std::abs(seconds)));
}

QStringList ClockSuggestionLines(const std::vector<ClockFile> &files)
{
    const std::vector<ClockSuggestion> suggestions = SuggestClockOffsets(files);
    QStringList lines;
    for (std::size_t i = 0; i < files.size(); ++i)
        lines.append(QStringLiteral("%1: %2").arg(files[i].name, suggestions[i].text()));
    return lines;
}

} // namespace session
