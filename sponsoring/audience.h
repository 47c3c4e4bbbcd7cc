#pragma once

#include "platform/collation.h"
#include "sponsoring/settlement.h"

#include <QString>

#include <vector>

namespace sponsoring {

// What the view for the audience shows: counted laps only, and of the runners no more than
// number and first name.
struct AudienceRunner {
    int number = 0;
    QString firstName; // empty without a Teilnehmerliste entry
    qint32 counted = 0;
    bool operator==(const AudienceRunner &) const = default;
};

struct AudienceClass {
    QString label; // the class's text, or "ohne Klasse"
    qint64 counted = 0;
    bool operator==(const AudienceClass &) const = default;
};

struct AudienceFigures {
    qint64 totalCounted = 0;
    // By label under the collation, so a bar keeps its place while the laps come in; "ohne
    // Klasse" last.
    std::vector<AudienceClass> classes;
    // Most counted laps first, ties by the lower number; only runners with a counted lap.
    std::vector<AudienceRunner> top;
    bool operator==(const AudienceFigures &) const = default;
};

AudienceFigures AudienceFiguresOf(const Settlement &settlement, std::size_t topCount = 10,
                                  const platform::Collator &collator = platform::Collator::user());

// "42 Anna"; the number alone when numbersOnly or without a first name.
QString AudienceRunnerText(const AudienceRunner &runner, bool numbersOnly);

} // namespace sponsoring
