/*
 * Reduces a settlement to the figures an audience may see and formats them as text or JSON.
 * AudienceFiguresOf does all the ordering and ranking; StandingsJson writes the classes and
 * runners in the order it receives them, so a change of order belongs in the former. First names
 * are trimmed there too, which lets both outputs test for a missing name with isEmpty alone.
 */
#include "sponsoring/audience.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

namespace sponsoring {

AudienceFigures AudienceFiguresOf(const Settlement &settlement, std::size_t topCount,
                                  const platform::Collator &collator)
{
    AudienceFigures figures;
    std::vector<AudienceClass> without;
    // The total goes into its own field, real classes into the list to be sorted, and any other
    // kind is set aside so that sorting cannot move it.
    for (const ClassResult &c : settlement.classes) {
        if (c.kind == ClassResult::Total)
            figures.totalCounted = c.laps;
        else
            (c.kind == ClassResult::Class ? figures.classes : without)
                .push_back({c.label, c.laps, c.participants, c.lapsPerParticipantHundredths});
    }
    std::sort(figures.classes.begin(), figures.classes.end(), [&collator](const auto &a, const auto &b) {
        if (a.counted != b.counted)
            return a.counted > b.counted;
        // The collator may call two different labels equal; the plain comparison then decides, so
        // the order does not depend on the sort.
        const int order = collator.compare(a.label, b.label);
        return order != 0 ? order < 0 : a.label < b.label;
    });
    // Appended after sorting, so these rows stay last even when they have more laps than a class.
    figures.classes.insert(figures.classes.end(), without.begin(), without.end());

    // Pointers into the settlement avoid copying participants; they are used only within this
    // call.
    std::vector<const ParticipantResult *> runners;
    for (const ParticipantResult &p : settlement.participants)
        if (p.counted > 0)
            runners.push_back(&p);
    // Limits the count to the runners there are, since partial_sort must not be given a middle
    // beyond the end. Only these first places are put in order.
    const std::size_t shown = std::min(topCount, runners.size());
    std::partial_sort(runners.begin(), runners.begin() + std::ptrdiff_t(shown), runners.end(),
                      [](const ParticipantResult *a, const ParticipantResult *b) {
                          return a->counted != b->counted ? a->counted > b->counted : a->number < b->number;
                      });
    for (std::size_t i = 0; i < shown; ++i) {
        // A runner with as many laps as the one before takes over that rank, otherwise the rank is
        // the position: 12, 12, 12 and 9 laps give 1, 1, 1 and 4.
        const int rank = i > 0 && runners[i]->counted == runners[i - 1]->counted ? figures.top.back().rank : int(i) + 1;
        figures.top.push_back({rank, runners[i]->number, runners[i]->firstName.trimmed(), runners[i]->counted});
    }
    return figures;
}

QString AudienceRunnerText(const AudienceRunner &runner, bool numbersOnly)
{
    if (numbersOnly || runner.firstName.isEmpty())
        return QString::number(runner.number);
    return QStringLiteral("%1 %2").arg(runner.number).arg(runner.firstName);
}

QString AudienceNumberText(qint64 n)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(n);
}

QString AudienceHundredthsText(qint64 hundredths)
{
    // The remainder is padded to two digits: 1205 becomes "12,05", which without padding would
    // read "12,5".
    return QStringLiteral("%1,%2").arg(AudienceNumberText(hundredths / 100)).arg(hundredths % 100, 2, 10, QChar(u'0'));
}

QByteArray StandingsJson(const AudienceFigures &figures, const QString &title, bool firstNames)
{
    QJsonArray classes;
    for (const AudienceClass &c : figures.classes)
        classes.append(QJsonObject{{QStringLiteral("name"), c.label},
                                   {QStringLiteral("laps"), c.counted},
                                   {QStringLiteral("runners"), c.runners},
                                   {QStringLiteral("lapsPerRunner"), double(c.lapsPerRunnerHundredths) / 100}});
    QJsonArray top;
    for (const AudienceRunner &r : figures.top) {
        QJsonObject runner{{QStringLiteral("rank"), r.rank},
                           {QStringLiteral("number"), r.number},
                           {QStringLiteral("laps"), r.counted}};
        if (firstNames && !r.firstName.isEmpty())
            runner.insert(QStringLiteral("firstName"), r.firstName);
        top.append(runner);
    }
    const QJsonObject standings{{QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Sponsorenlauf") : title},
                                {QStringLiteral("totalLaps"), figures.totalCounted},
                                {QStringLiteral("classes"), classes},
                                {QStringLiteral("top"), top}};
    return QJsonDocument(standings).toJson(QJsonDocument::Compact);
}

} // namespace sponsoring
