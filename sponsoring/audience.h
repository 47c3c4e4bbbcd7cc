#pragma once

#include "platform/collation.h"
#include "sponsoring/settlement.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace sponsoring {

// What the view for the audience shows, in the window and on the phones alike: counted laps
// only, and of the runners no more than number and first name.
struct AudienceRunner {
    // Shared by runners with as many laps: 1., 1., 3.
    int rank = 0;
    int number = 0;
    QString firstName; // empty without a Teilnehmerliste entry
    qint32 counted = 0;
    bool operator==(const AudienceRunner &) const = default;
};

struct AudienceClass {
    QString label; // the class's text, or "ohne Klasse"
    qint64 counted = 0;
    qint64 runners = 0;                 // the class's rows in the Teilnehmerliste
    qint64 lapsPerRunnerHundredths = 0; // rounded half up; 0 without runners
    bool operator==(const AudienceClass &) const = default;
};

struct AudienceFigures {
    qint64 totalCounted = 0;
    // Most counted laps first, ties by label in natural order (U8 before U14); "ohne Klasse" last.
    std::vector<AudienceClass> classes;
    // Most counted laps first, ties by the lower number; only runners with a counted lap.
    std::vector<AudienceRunner> top;
    bool operator==(const AudienceFigures &) const = default;
};

AudienceFigures AudienceFiguresOf(const Settlement &settlement, std::size_t topCount = 10,
                                  const platform::Collator &collator = platform::Collator::userNatural());

// "42 Anna"; the number alone when numbersOnly or without a first name.
QString AudienceRunnerText(const AudienceRunner &runner, bool numbersOnly);
// "12.345": a count as the audience reads it, grouped by thousands whatever the user's locale.
QString AudienceNumberText(qint64 n);
// "12,50" for 1250.
QString AudienceHundredthsText(qint64 hundredths);

// The standings for the page on the phones, as JSON: title, total, classes and top runners.
// First names only when firstNames; nothing else of a runner ever goes in.
QByteArray StandingsJson(const AudienceFigures &figures, const QString &title, bool firstNames);

} // namespace sponsoring
