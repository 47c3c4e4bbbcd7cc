#include "app/savecommands.h"

#include "evaluation/lapvalidation.h"
#include "evaluation/summaryreport.h"
#include "laps/lapimport.h"
#include "output/inputguard.h"
#include "output/textfile.h"
#include "platform/regional.h"

#include <QFileInfo>

namespace app {

namespace {

// The completed name of the chosen file, or nothing when the dialog is cancelled or the user
// keeps an existing file.
std::optional<QString> chooseTarget(SaveView &view)
{
    const std::optional<QString> name = view.chooseSaveFile();
    if (!name)
        return std::nullopt;
    const QString target = output::CompleteTxtFileName(*name);
    // Refused before the question: replacing an input is never offered.
    output::RefuseOverwritingInput(target, view.inputFiles());
    if (QFileInfo::exists(target) && !view.confirmReplace(target))
        return std::nullopt;
    return target;
}

} // namespace

QString ReplaceQuestion(const QString &target)
{
    return QStringLiteral("Datei \"%1\" existiert bereits. Ersetzen?").arg(QFileInfo(target).absoluteFilePath());
}

void AddTimeTextPosition(const laps::LapState &state, platform::TimeTextError &error)
{
    if (error.position())
        return;
    if (std::optional<platform::TextPosition> where = laps::LocateLapTimeText(state, error.text()))
        error.setPosition(std::move(*where));
}

void EvaluateLocated(laps::LapState &state)
{
    try {
        // The regional settings as they stand now: the user may have changed them since start.
        evaluation::CountValidLaps(state, platform::RegionalSettings::fromSystem());
    } catch (platform::TimeTextError &error) {
        AddTimeTextPosition(state, error);
        throw;
    }
}

std::optional<QString> SaveLapListing(const QStringList &listing, SaveView &view)
{
    const std::optional<QString> target = chooseTarget(view);
    if (target)
        output::SaveTextLines(listing, *target);
    return target;
}

std::optional<QString> SaveSummary(laps::LapState &state, SaveView &view)
{
    EvaluateLocated(state);
    const QStringList report = evaluation::BuildSummaryReport(state);
    const std::optional<QString> target = chooseTarget(view);
    if (target)
        output::SaveTextLines(report, *target);
    return target;
}

} // namespace app
