/*
 * Builds repeatable lap data from a seed. For each participant a running time in milliseconds
 * grows by randomly chosen gaps, is turned into clock text and recorded as a lap; the sort comes
 * once, after the last lap.
 */
#include "tests/support/testevents.h"

#include <QList>
#include <QRandomGenerator>

namespace testsupport {

QString clockText(qint64 ms, bool leadingZero, bool millis)
{
    // Wraps times past midnight: 86,465,000 becomes 65,000, which gives "00:01:05".
    ms %= 86'400'000;
    const qint64 h = ms / 3'600'000;
    QString text = leadingZero ? QString::number(h).rightJustified(2, u'0') : QString::number(h);
    text +=
        QStringLiteral(":%1:%2").arg((ms / 60'000) % 60, 2, 10, QChar(u'0')).arg((ms / 1000) % 60, 2, 10, QChar(u'0'));
    if (millis)
        text += QStringLiteral(".%1").arg(ms % 1000);
    return text;
}

std::unique_ptr<laps::LapState> generatedEvent(quint32 seed, int participants, const platform::Collator &collator)
{
    // The generator is seeded just here, so adding, removing or reordering draws changes the event
    // that a seed gives.
    QRandomGenerator random(seed);
    const QList<int> exactGaps{1, 60, 120, 180, 300, 600};
    auto state = std::make_unique<laps::LapState>(collator);
    for (int n = 1; n <= participants; ++n) {
        const int count = random.bounded(0, 40);
        // Every seventh starts shortly before midnight.
        qint64 ms = random.bounded(0, 86'400) * qint64(1000) + (n % 7 == 0 ? 86'000'000 : 0);
        // ms itself is never wrapped, so gaps simply add up across midnight.
        for (int i = 0; i < count; ++i) {
            const int kind = random.bounded(0, 10);
            if (kind == 0)
                ms += random.bounded(0, 6000); // a double read
            else if (kind <= 3)
                ms += qint64(exactGaps[random.bounded(0, int(exactGaps.size()))]) * 1000;
            else
                ms += random.bounded(100, 500) * qint64(1000) + (kind == 9 ? random.bounded(0, 1000) : 0);
            laps::RecordLap(*state, n, clockText(ms, kind != 5, kind == 9 || kind == 0), u"A");
        }
    }
    laps::SortAllLaps(*state);
    return state;
}

} // namespace testsupport
