#include "app/savecommands.h"

#include "evaluation/lapvalidation.h"
#include "evaluation/summaryreport.h"
#include "output/textfile.h"
#include "platform/regional.h"

namespace app {

void SaveLapListing(const QStringList &listing, SaveView &view)
{
    const std::optional<QString> name = view.chooseSaveFile();
    if (!name)
        return;
    output::SaveTextLines(listing, output::CompleteTxtFileName(*name));
}

void SaveSummary(laps::LapState &state, SaveView &view)
{
    // The regional settings as they stand now: the user may have changed them since start.
    evaluation::CountValidLaps(state, platform::RegionalSettings::fromSystem());
    const QStringList report = evaluation::BuildSummaryReport(state);
    const std::optional<QString> name = view.chooseSaveFile();
    if (!name)
        return;
    output::SaveTextLines(report, output::CompleteTxtFileName(*name));
}

} // namespace app
