#include "sponsoring/audience.h"

#include <algorithm>

namespace sponsoring {

AudienceFigures AudienceFiguresOf(const Settlement &settlement, std::size_t topCount,
                                  const platform::Collator &collator)
{
    AudienceFigures figures;
    std::vector<AudienceClass> without;
    for (const ClassResult &c : settlement.classes) {
        if (c.kind == ClassResult::Total)
            figures.totalCounted = c.laps;
        else
            (c.kind == ClassResult::Class ? figures.classes : without).push_back({c.label, c.laps});
    }
    std::sort(figures.classes.begin(), figures.classes.end(), [&collator](const auto &a, const auto &b) {
        const int order = collator.compare(a.label, b.label);
        return order != 0 ? order < 0 : a.label < b.label;
    });
    figures.classes.insert(figures.classes.end(), without.begin(), without.end());

    std::vector<const ParticipantResult *> runners;
    for (const ParticipantResult &p : settlement.participants)
        if (p.counted > 0)
            runners.push_back(&p);
    const std::size_t shown = std::min(topCount, runners.size());
    std::partial_sort(runners.begin(), runners.begin() + std::ptrdiff_t(shown), runners.end(),
                      [](const ParticipantResult *a, const ParticipantResult *b) {
                          return a->counted != b->counted ? a->counted > b->counted : a->number < b->number;
                      });
    for (std::size_t i = 0; i < shown; ++i)
        figures.top.push_back({runners[i]->number, runners[i]->firstName.trimmed(), runners[i]->counted});
    return figures;
}

QString AudienceRunnerText(const AudienceRunner &runner, bool numbersOnly)
{
    if (numbersOnly || runner.firstName.isEmpty())
        return QString::number(runner.number);
    return QStringLiteral("%1 %2").arg(runner.number).arg(runner.firstName);
}

} // namespace sponsoring
