#include "evaluation/gapstatistics.h"
#include "evaluation/laprule.h"
#include "evaluation/lapvalidation.h"
#include "laps/lapimport.h"
#include "laps/laptable.h"
#include "platform/collation.h"
#include "platform/errors.h"
#include "platform/regional.h"
#include "tests/support/testevents.h"

#include <QRandomGenerator>
#include <QTest>

#include <functional>
#include <memory>

using namespace evaluation;
using namespace Qt::StringLiterals;

namespace {

const platform::Collator &germanCollator()
{
    static const platform::Collator collator("de_DE");
    return collator;
}

QString conversionMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const platform::ConversionError &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

std::unique_ptr<laps::LapState> participantWith(const QStringList &times)
{
    auto state = std::make_unique<laps::LapState>(germanCollator());
    for (const QString &time : times)
        laps::RecordLap(*state, 42, time, u"A");
    laps::SortAllLaps(*state);
    return state;
}

} // namespace

class TestLapRule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pairRuleIsTheGapTest();
    void verdicts_data();
    void verdicts();
    void countsAgainstHandCounts_data();
    void countsAgainstHandCounts();
    void figuresMatchCountValidLapsForEveryMinimum();
    void histogram();
    void suggestion_data();
    void suggestion();
    void errorsAreTheSummarys_data();
    void errorsAreTheSummarys();
    void counterFollowsChanges();
};

void TestLapRule::pairRuleIsTheGapTest()
{
    // The shortcut by milliseconds must decide every pair as the exact gap test does: pairs at,
    // and a millisecond or a second around, the minimum, and random ones of any sign.
    QRandomGenerator random(5);
    int mismatches = 0;
    QString first;
    const auto check = [&](qint32 earlier, qint32 later, qint32 min) {
        if (later < 0 || later >= MillisecondsPerDay)
            return;
        if (PairCounts(earlier, later, min) != GapCounts(DayFraction(earlier), DayFraction(later), min)
            && mismatches++ == 0)
            first = QStringLiteral("%1 ms -> %2 ms, min %3").arg(earlier).arg(later).arg(min);
    };
    for (int i = 0; i < 200'000; ++i) {
        const qint32 min = random.bounded(1, 601);
        const qint32 earlier = random.bounded(0, MillisecondsPerDay);
        for (qint32 offset : {-1000, -1, 0, 1, 1000})
            check(earlier, earlier + min * 1000 + offset, min);
        check(earlier, random.bounded(0, MillisecondsPerDay), min);
    }
    QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 mismatches, first %2").arg(mismatches).arg(first)));
}

void TestLapRule::verdicts_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<QStringList>("times"); // recorded in this order, then sorted
    // Per entry in list order: "ja" or "<gap ms> ja|nein", " Grenzfall" for a gap of exactly min.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("single lap") << 180 << QStringList{u"10:00:00"_s} << QStringList{u"ja"_s};
    QTest::newRow("reference stays on a rejected lap")
        << 180 << QStringList{u"10:00:00"_s, u"10:01:00"_s, u"10:03:30"_s}
        << QStringList{u"ja"_s, u"60000 nein"_s, u"150000 nein"_s};
    QTest::newRow("equal times") << 1 << QStringList{u"10:00:00"_s, u"10:00:00"_s} << QStringList{u"ja"_s, u"0 nein"_s};
    QTest::newRow("negative gap") << 180 << QStringList{u"9:59:00"_s, u"10:00:00"_s}
                                  << QStringList{u"ja"_s, u"-60000 nein"_s};
    QTest::newRow("both sides of midnight")
        << 180 << QStringList{u"23:59:00"_s, u"00:02:00"_s} << QStringList{u"ja"_s, u"86220000 ja"_s};
    QTest::newRow("milliseconds") << 180 << QStringList{u"10:00:00.5"_s, u"10:03:00.4"_s, u"10:06:00.5"_s}
                                  << QStringList{u"ja"_s, u"179999 nein"_s, u"180001 ja"_s};
    QTest::newRow("exactly 180 s from 10:00:00")
        << 180 << QStringList{u"10:00:00"_s, u"10:03:00"_s} << QStringList{u"ja"_s, u"180000 nein Grenzfall"_s};
    QTest::newRow("exactly 180 s from 10:00:06")
        << 180 << QStringList{u"10:00:06"_s, u"10:03:06"_s} << QStringList{u"ja"_s, u"180000 ja Grenzfall"_s};
    QTest::newRow("exactly 60 s from midnight")
        << 60 << QStringList{u"00:00:00"_s, u"00:01:00"_s} << QStringList{u"ja"_s, u"60000 ja Grenzfall"_s};
}

void TestLapRule::verdicts()
{
    QFETCH(int, min);
    QFETCH(QStringList, times);
    QFETCH(QStringList, expected);

    auto state = participantWith(times);
    LapRule rule(*state, platform::RegionalSettings());
    QStringList actual;
    qint32 expectedIndex = 0;
    rule.decide(42, min, [&](qint32 index, const LapVerdict &v, QStringView) {
        QCOMPARE(index, expectedIndex++);
        QString text = v.hasGap ? QString::number(v.gapMs) + u' ' : QString();
        text += v.counted ? u"ja"_s : u"nein"_s;
        if (v.borderline)
            text += u" Grenzfall"_s;
        actual.append(text);
    });
    QCOMPARE(actual, expected);
}

void TestLapRule::countsAgainstHandCounts_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<QStringList>("records"); // "number time mark", recorded in this order
    QTest::addColumn<QString>("expected");    // "number=counted" for every runner with laps

    // The first lap in text order counts; each later one counts when it follows the lap before
    // it (counted or not) by more than the minimum.
    QTest::newRow("no laps") << 180 << QStringList{} << QString();
    QTest::newRow("one lap") << 180 << QStringList{u"5 10:00:00 A"_s} << u"5=1"_s;
    // Gaps 210 s each, all above 180 s: 1 + 4.
    QTest::newRow("steady runner") << 180
                                   << QStringList{u"1 10:00:00 A"_s, u"1 10:03:30 A"_s, u"1 10:07:00 A"_s,
                                                  u"1 10:10:30 A"_s, u"1 10:14:00 A"_s}
                                   << u"1=5"_s;
    // 10:02 is 120 s after 10:00: not counted. 10:04 is 240 s after the last counted lap but
    // 120 s after the lap before it, which is what is measured: not counted either. 1 + 0 + 0.
    QTest::newRow("gap from the previous lap, not the last counted one")
        << 180 << QStringList{u"1 10:00:00 A"_s, u"1 10:02:00 A"_s, u"1 10:04:00 A"_s} << u"1=1"_s;
    // Sorted: 10:00:00 A, 10:00:00 B, 10:05:00 A, 10:05:01 B; gaps 0 s, 300 s, 1 s: 1 + 0 + 1 + 0.
    QTest::newRow("seen at two stations")
        << 180 << QStringList{u"7 10:05:01 B"_s, u"7 10:00:00 A"_s, u"7 10:05:00 A"_s, u"7 10:00:00 B"_s} << u"7=2"_s;
    // At 1 s equal times still do not count: gaps 0 s, 2 s: 1 + 0 + 1.
    QTest::newRow("minimum 1 s") << 1 << QStringList{u"2 10:00:00 A"_s, u"2 10:00:00 B"_s, u"2 10:00:02 A"_s}
                                 << u"2=2"_s;
    // Gaps 599 s (below 600 s) and 601 s: 1 + 0 + 1.
    QTest::newRow("minimum 600 s") << 600 << QStringList{u"3 10:00:00 A"_s, u"3 10:09:59 A"_s, u"3 10:20:00 A"_s}
                                   << u"3=2"_s;
    // Gaps 179.9 s and 180.1 s: 1 + 0 + 1.
    QTest::newRow("milliseconds") << 180 << QStringList{u"4 10:00:00.5 A"_s, u"4 10:03:00.4 A"_s, u"4 10:06:00.5 A"_s}
                                  << u"4=2"_s;
    // In text order "10:00:00" comes before "9:59:00": a gap of -60 s, not counted.
    QTest::newRow("text order, not clock order") << 180 << QStringList{u"6 9:59:00 A"_s, u"6 10:00:00 A"_s} << u"6=1"_s;
    // "00:02:00" before "23:59:00": a gap of 23 h 57 min, counted.
    QTest::newRow("both sides of midnight") << 180 << QStringList{u"8 23:59:00 A"_s, u"8 00:02:00 A"_s} << u"8=2"_s;
    // A gap of exactly the minimum is decided by the clock time (see verdicts): from 10:00:00 it
    // does not count, from 10:00:06 it does.
    QTest::newRow("exactly the minimum") << 180
                                         << QStringList{u"10 10:00:00 A"_s, u"10 10:03:00 A"_s, u"11 10:00:06 A"_s,
                                                        u"11 10:03:06 A"_s}
                                         << u"10=1 11=2"_s;
    // Interleaved runners are measured each against their own laps only. Runner 1: gaps 200 s,
    // 100 s, 200 s: 1 + 1 + 0 + 1 = 3. Runner 2: gaps 200 s, 200 s: 3. Runner 3000: gap 179 s: 1.
    // Measured against the record just before in the file, no gap would reach 180 s.
    QTest::newRow("interleaved runners") << 180
                                         << QStringList{u"1 10:00:00 A"_s, u"2 10:01:40 A"_s,    u"1 10:03:20 A"_s,
                                                        u"2 10:05:00 A"_s, u"1 10:05:00 A"_s,    u"3000 10:06:00 A"_s,
                                                        u"2 10:08:20 A"_s, u"3000 10:08:59 A"_s, u"1 10:08:20 A"_s}
                                         << u"1=3 2=3 3000=1"_s;
}

void TestLapRule::countsAgainstHandCounts()
{
    QFETCH(int, min);
    QFETCH(QStringList, records);
    QFETCH(QString, expected);

    auto state = std::make_unique<laps::LapState>(germanCollator());
    for (const QString &record : records) {
        const QStringList fields = record.split(u' ');
        laps::RecordLap(*state, fields[0].toInt(), fields[1], fields[2]);
    }
    laps::SortAllLaps(*state);
    laps::ByParticipant<qint32> hand{};
    for (const QString &pair : expected.split(u' ', Qt::SkipEmptyParts))
        hand[pair.section(u'=', 0, 0).toInt()] = pair.section(u'=', 1).toInt();

    const laps::ByParticipant<qint32> counted = CountLaps(*state, min, platform::RegionalSettings());
    state->MinLapSeconds = min;
    CountValidLaps(*state, platform::RegionalSettings());
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        const QByteArray where = "number " + QByteArray::number(n);
        QVERIFY2(counted[n] == hand[n], (where + ": CountLaps " + QByteArray::number(counted[n])).constData());
        QVERIFY2(state->CountedLaps[n] == hand[n],
                 (where + ": CountValidLaps " + QByteArray::number(state->CountedLaps[n])).constData());
    }
}

void TestLapRule::figuresMatchCountValidLapsForEveryMinimum()
{
    auto state = testsupport::generatedEvent(7, 120, germanCollator());
    const GapStatistics statistics(*state, platform::RegionalSettings());
    qint64 laps = 0;
    for (int n = 1; n <= laps::MaxParticipants; ++n)
        laps += state->ParticipantTable[n].LapCount;
    QCOMPARE(statistics.laps(), laps);
    for (int min = 1; min <= GapStatistics::MaxMinimum; ++min) {
        state->MinLapSeconds = min;
        CountValidLaps(*state, platform::RegionalSettings());
        GapStatistics::Figures expected;
        for (int n = 1; n <= laps::MaxParticipants; ++n) {
            const qint32 lapCount = state->ParticipantTable[n].LapCount;
            expected.counted += state->CountedLaps[n];
            expected.notCounted += lapCount - state->CountedLaps[n];
            expected.participantsAffected += state->CountedLaps[n] < lapCount ? 1 : 0;
        }
        if (statistics.figures(min) != expected)
            QFAIL(qPrintable(QStringLiteral("min %1: %2/%3/%4, expected %5/%6/%7")
                                 .arg(min)
                                 .arg(statistics.figures(min).counted)
                                 .arg(statistics.figures(min).notCounted)
                                 .arg(statistics.figures(min).participantsAffected)
                                 .arg(expected.counted)
                                 .arg(expected.notCounted)
                                 .arg(expected.participantsAffected)));
    }
}

void TestLapRule::histogram()
{
    auto state = std::make_unique<laps::LapState>(germanCollator());
    // Gaps: 0.999 s, 1 s, 599.999 s, 600 s, 23 h 57 min, -60 s; a single lap adds none.
    for (const char16_t *time : {u"10:00:00", u"10:00:00.999", u"10:00:01.999", u"10:10:01.998", u"10:20:01.998"})
        laps::RecordLap(*state, 1, QStringView(time), u"A");
    for (const char16_t *time : {u"23:59:00", u"00:02:00"})
        laps::RecordLap(*state, 2, QStringView(time), u"A");
    for (const char16_t *time : {u"9:59:00", u"10:00:00"})
        laps::RecordLap(*state, 3, QStringView(time), u"A");
    laps::RecordLap(*state, 4, u"10:00:00", u"A");
    laps::SortAllLaps(*state);

    const GapStatistics statistics(*state, platform::RegionalSettings());
    GapStatistics::Histogram expected{};
    expected[0] = 1;
    expected[1] = 1;
    expected[599] = 1;
    expected[600] = 2;
    QVERIFY(statistics.histogram() == expected);
    QCOMPARE(statistics.negativeGaps(), 1);
    QCOMPARE(statistics.laps(), 10);
}

void TestLapRule::suggestion_data()
{
    QTest::addColumn<QList<int>>("gaps"); // seconds between one participant's passages
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("explanation");

    QList<int> doubleReadsAndLaps;
    for (int i = 0; i < 10; ++i)
        doubleReadsAndLaps << 2 << 300 << 301;
    QTest::newRow("double reads and laps")
        << doubleReadsAndLaps << 152
        << u"Gefunden als Mitte der breitesten Stelle unterhalb des Medians aller Abstände (300 s), an der "
           "die wenigsten Abstände liegen: 0 je Sekunde von 3 s bis unter 300 s."_s;
    QTest::newRow("no gaps") << QList<int>{} << 180
                             << u"Es gibt noch keine zwei Durchgänge eines Teilnehmers, daher wird die Vorgabe "
                                "von 180 s vorgeschlagen."_s;
    QTest::newRow("mostly double reads") << QList<int>{1, 0, 1, 200} << 1
                                         << u"Die Hälfte aller Abstände ist kürzer als 2 s, daher wird der "
                                            "kleinste Wert von 1 s vorgeschlagen."_s;
}

void TestLapRule::suggestion()
{
    QFETCH(QList<int>, gaps);
    QFETCH(int, seconds);
    QFETCH(QString, explanation);

    auto state = std::make_unique<laps::LapState>(germanCollator());
    qint64 ms = 1000;
    laps::RecordLap(*state, 1, testsupport::clockText(ms), u"A");
    for (int gap : gaps) {
        ms += gap * 1000;
        laps::RecordLap(*state, 1, testsupport::clockText(ms), u"A");
    }
    laps::SortAllLaps(*state);
    const GapStatistics statistics(*state, platform::RegionalSettings());
    QCOMPARE(statistics.suggestion().seconds, seconds);
    QCOMPARE(statistics.suggestion().explanation, explanation);
}

void TestLapRule::errorsAreTheSummarys_data()
{
    QTest::addColumn<QStringList>("times"); // participant 5, list order as recorded
    QTest::addColumn<QString>("error");     // empty: none

    QTest::newRow("entries 0 and 1 invalid")
        << QStringList{u"erst"_s, u"zweit"_s} << u"''zweit'' ist keine gültige Zeitangabe"_s;
    QTest::newRow("only entry 0 invalid")
        << QStringList{u"erst"_s, u"10:00:00"_s} << u"''erst'' ist keine gültige Zeitangabe"_s;
    QTest::newRow("24:00:00") << QStringList{u"10:00:00"_s, u"24:00:00"_s}
                              << u"''24:00:00'' ist keine gültige Zeitangabe"_s;
    QTest::newRow("single invalid lap is never read") << QStringList{u"kaputt"_s} << QString();
}

void TestLapRule::errorsAreTheSummarys()
{
    QFETCH(QStringList, times);
    QFETCH(QString, error);

    auto state = std::make_unique<laps::LapState>(germanCollator());
    for (const QString &time : times)
        laps::RecordLap(*state, 5, time, QString());
    // A later participant with an invalid text: the first error in reading order wins.
    for (const char16_t *time : {u"10:00:00", u"später"})
        laps::RecordLap(*state, 9, QStringView(time), QString());
    const QString expected = error.isEmpty() ? u"''später'' ist keine gültige Zeitangabe"_s : error;
    const platform::RegionalSettings regional;

    QCOMPARE(conversionMessage([&] { CountValidLaps(*state, regional); }), expected);
    QCOMPARE(conversionMessage([&] { CountLaps(*state, 180, regional); }), expected);
    QCOMPARE(conversionMessage([&] { GapStatistics(*state, regional); }), expected);
}

// The counts kept between calls equal CountLaps after every kind of change, under another
// minimum or other regional settings, and an invalid text fails each time until it goes.
void TestLapRule::counterFollowsChanges()
{
    auto state = std::make_unique<laps::LapState>(germanCollator());
    LapCounter counter;
    platform::RegionalSettings regional;
    const auto same = [&](qint32 minimum) {
        laps::SortAllLaps(*state);
        const laps::ByParticipant<qint32> expected = CountLaps(*state, minimum, regional);
        const laps::ByParticipant<qint32> &counted = counter.count(*state, minimum, regional);
        for (int n = 1; n <= laps::MaxParticipants; ++n) {
            if (counted[n] != expected[n])
                return u"participant %1: %2, not %3"_s.arg(n).arg(counted[n]).arg(expected[n]);
        }
        return QString();
    };
    for (int k = 0; k < 6; ++k)
        laps::RecordLap(*state, 3, testsupport::clockText(36000000 + k * 100000), u"A");
    laps::RecordLap(*state, 3000, u"10:00:00", u"A");
    QCOMPARE(same(180), QString());
    // A lap in between splits a counted gap: only the participant's count may change.
    laps::RecordLap(*state, 3, u"10:00:50", u"B");
    QCOMPARE(same(180), QString());
    QCOMPARE(same(60), QString());
    QCOMPARE(same(180), QString());
    // 10.00.00 reads as a time only with "." as the time separator.
    laps::RecordLap(*state, 3000, u"10.05.00", u"A");
    QCOMPARE(conversionMessage([&] { counter.count(*state, 180, regional); }),
             u"''10.05.00'' ist keine gültige Zeitangabe"_s);
    QCOMPARE(conversionMessage([&] { counter.count(*state, 180, regional); }),
             u"''10.05.00'' ist keine gültige Zeitangabe"_s);
    // Other regional settings: every participant is read again, in the summary's order.
    regional.timeSeparator = u'.';
    QCOMPARE(conversionMessage([&] { counter.count(*state, 180, regional); }),
             conversionMessage([&] { CountLaps(*state, 180, regional); }));
    QCOMPARE(conversionMessage([&] { counter.count(*state, 180, regional); }),
             u"''10:00:50'' ist keine gültige Zeitangabe"_s);
    laps::ClearLaps(*state);
    QCOMPARE(same(180), QString());
    // Another state whose slots went through the same steps, so with equal stamps, is counted
    // afresh.
    regional = {};
    const std::unique_ptr<laps::LapState> close = participantWith({u"10:00:00"_s, u"10:01:00"_s});
    const std::unique_ptr<laps::LapState> apart = participantWith({u"10:00:00"_s, u"11:00:00"_s});
    QCOMPARE(close->ParticipantTable[42].stamp, apart->ParticipantTable[42].stamp);
    QCOMPARE(counter.count(*close, 180, regional)[42], 1);
    QCOMPARE(counter.count(*apart, 180, regional)[42], 2);
}

QTEST_GUILESS_MAIN(TestLapRule)
#include "tst_laprule.moc"
