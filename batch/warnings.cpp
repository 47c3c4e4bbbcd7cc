#include "batch/warnings.h"

#include "evaluation/evaluationfigures.h"
#include "sponsoring/listchecks.h"

namespace batch {

QStringList RunWarnings(const Options &options, const Results &results, const SettlementLists &lists)
{
    QStringList lines;
    const bool evaluated =
        !options.summary.isEmpty() || options.settlement.anyOutput() || options.documents.anyOutput();
    if (evaluated) {
        const evaluation::LapFigures figures =
            evaluation::FiguresOfCounts(options.minLapSeconds, results.counts.recorded, results.counts.counted);
        if (evaluation::WarnsAboutMinimum(figures))
            lines.append(evaluation::MinimumWarningText(figures));
    }
    const bool participants = !options.settlement.participants.isEmpty();
    const bool sponsors = !options.settlement.sponsors.isEmpty();
    const sponsoring::ListFindings findings = sponsoring::CheckLists(
        participants ? &lists.participants : nullptr, sponsors ? &lists.sponsors : nullptr, results.counts.recorded);
    for (const QString &text :
         {sponsoring::UnlistedNumbersText(findings), sponsoring::PledgesWithoutLapsText(findings)}) {
        if (!text.isEmpty())
            lines.append(QStringLiteral("Warnung: ") + text);
    }
    return lines;
}

} // namespace batch
