#pragma once

#include "laps/laptable.h"
#include "platform/errors.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// What the save commands need of the window: a file name from the save dialog, which offers
// the name chosen last; nothing when it is cancelled.
class SaveView {
public:
    virtual ~SaveView() = default;
    virtual std::optional<QString> chooseSaveFile() = 0;
    // Asked before an existing file is replaced; false keeps it and ends the command.
    virtual bool confirmReplace(const QString &target) = 0;
    // Every file the window has read from and may read again: a save onto one is refused.
    virtual QStringList inputFiles() const = 0;
};

// The question before an existing file is replaced.
QString ReplaceQuestion(const QString &target);

// Gives an invalid time text's error the file and line of the first record, in import order,
// that holds the text (unless it has a position already).
void AddTimeTextPosition(const laps::LapState &state, platform::TimeTextError &error);

// Runs the evaluation; an invalid time text is reported with its file and line.
void EvaluateLocated(laps::LapState &state);

// "Rundendaten speichern": the listing's lines as they stand, under the chosen name completed
// by the ".txt" rule. Returns the file written, nothing when the user cancelled.
std::optional<QString> SaveLapListing(const QStringList &listing, SaveView &view);

// "Zusammenfassung speichern": evaluates every participant's laps and builds the report before
// the dialog is shown, so an unreadable lap time is reported without asking for a name.
// CountedLaps keep the new counts even when the dialog is cancelled. Returns the file written.
std::optional<QString> SaveSummary(laps::LapState &state, SaveView &view);

} // namespace app
