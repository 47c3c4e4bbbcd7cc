/*
 * Checks how a settled run is turned into figures for spectators: lap totals, classes ranked by
 * laps, the leading runners, and the texts and JSON built from them. Compact strings become a
 * participant list and lap counts in settle(), go through Settle() and AudienceFiguresOf(), and
 * come back as one line from describe() for comparison with the expected text. The JSON test
 * builds its lists by hand because it also needs surnames and a pledge to search for. The same
 * collator serves settlement and figures, so both order names by one rule.
 */
#include "sponsoring/audience.h"
#include "sponsoring/settlement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

using namespace sponsoring;
using namespace Qt::StringLiterals;

namespace {

// Reading digits as numbers is what puts U8 before U14; compared character by character, "1" would
// sort ahead of "8". The static local is built on the first call and reused afterwards.
const platform::Collator &root()
{
    static const platform::Collator collator{QByteArray("root"), platform::Collator::Digits::AsNumbers};
    return collator;
}

// "number:counted:uncounted" per runner; a Teilnehmerliste of "number:first name:class".
Settlement settle(const QStringList &laps, const QStringList &listed)
{
    // Each row needs both colons, even for a blank class as in "3:Cem:  ", because the fields are
    // taken by index.
    ParticipantList list;
    for (const QString &row : listed) {
        const QStringList f = row.split(u':');
        list.participants.push_back({f[0].toInt(), u"Name"_s, f[1], f[2], 0});
    }
    LapCounts counts;
    for (const QString &row : laps) {
        const QStringList f = row.split(u':');
        // The recorded count is the sum of both fields, so it never falls below the counted one
        // for non-negative input: "2:20:1" gives 20 counted and 21 recorded.
        counts.counted[f[0].toInt()] = f[1].toInt();
        counts.recorded[f[0].toInt()] = f[1].toInt() + f[2].toInt();
    }
    return Settle(list, {}, counts, root());
}

// Joins total, classes and top runners with " | ". An empty list still contributes its empty part,
// so a run without laps reads "0 |  | ".
QString describe(const AudienceFigures &f)
{
    QStringList parts{QString::number(f.totalCounted)};
    QStringList classes;
    for (const AudienceClass &c : f.classes)
        classes.append(u"%1=%2"_s.arg(c.label).arg(c.counted));
    parts.append(classes.join(u','));
    QStringList top;
    for (const AudienceRunner &r : f.top)
        top.append(u"%1. %2=%3"_s.arg(r.rank).arg(AudienceRunnerText(r, false)).arg(r.counted));
    parts.append(top.join(u','));
    return parts.join(u" | ");
}

} // namespace

class TestAudience : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives laps, listed runners, the limit for top places and the line describe() should
    // return.
    void figures_data()
    {
        QTest::addColumn<QStringList>("laps");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing yet") << QStringList{} << QStringList{} << 10 << u"0 |  | "_s;
        // Runner 5 has only uncounted laps and is missing from the top places; the 4 uncounted
        // laps of runner 6 do not raise the total of 2.
        QTest::newRow("uncounted laps do not show")
            << QStringList{u"5:0:3"_s, u"6:2:4"_s} << QStringList{} << 10 << u"2 | ohne Klasse=2 | 1. 6=2"_s;
        // Runners 4 and 12 share rank 1, so the next rank is 3. The limit of 4 drops runner 2 from
        // the top places, but that one lap still belongs to the total: 7+7+5+5+1 = 25.
        QTest::newRow("ties share a rank, by the lower number, only the first places")
            << QStringList{u"30:5:0"_s, u"4:7:0"_s, u"12:7:0"_s, u"9:5:0"_s, u"2:1:0"_s} << QStringList{} << 4
            << u"25 | ohne Klasse=25 | 1. 4=7,1. 12=7,3. 9=5,3. 30=5"_s;
        // One runner is ahead of three tied at rank 2, so the next rank is 1+3+1 = 5.
        QTest::newRow("a tie after a tie takes the place after both")
            << QStringList{u"1:9:0"_s, u"2:8:0"_s, u"3:8:0"_s, u"4:8:0"_s, u"5:2:0"_s} << QStringList{} << 10
            << u"35 | ohne Klasse=35 | 1. 1=9,2. 2=8,2. 3=8,2. 4=8,5. 5=2"_s;
        // Blank class names and unlisted numbers fall together: 5 laps of runner 3 plus 3 of
        // runner 7 make 8. That group stays last even though 10c has 0 laps.
        QTest::newRow("classes by laps, without class last, listed runners without laps count nothing")
            << QStringList{u"1:10:0"_s, u"2:20:1"_s, u"3:5:0"_s, u"7:3:0"_s}
            << QStringList{u"1:Anna:6b"_s, u"2:Ben:5a"_s, u"3:Cem:  "_s, u"4:Dana:10c"_s, u"5:Eva:6b"_s} << 10
            << u"38 | 5a=20,6b=10,10c=0,ohne Klasse=8 | 1. 2 Ben=20,2. 1 Anna=10,3. 3 Cem=5,4. 7=3"_s;
        // A limit of 0 leaves the third part empty while classes are still worked out. U16 leads
        // by laps; the collator decides only among the three classes with 4.
        QTest::newRow("equal laps: names in natural order, U8 before U14")
            << QStringList{u"1:4:0"_s, u"2:4:0"_s, u"3:4:0"_s, u"4:6:0"_s}
            << QStringList{u"1:A:U14"_s, u"2:B:U8"_s, u"3:C:U10"_s, u"4:D:U16"_s} << 0
            << u"18 | U16=6,U8=4,U10=4,U14=4 | "_s;
        // Both classes have one lap, so this row also fixes their order: 5A comes before 5a.
        QTest::newRow("case-different classes stay apart")
            << QStringList{u"1:1:0"_s, u"2:1:0"_s} << QStringList{u"1:A:5a"_s, u"2:B:5A"_s} << 10
            << u"2 | 5A=1,5a=1 | 1. 1 A=1,1. 2 B=1"_s;
    }

    void figures()
    {
        QFETCH(QStringList, laps);
        QFETCH(QStringList, listed);
        QFETCH(int, top);
        QFETCH(QString, expected);
        QCOMPARE(describe(AudienceFiguresOf(settle(laps, listed), std::size_t(top), root())), expected);
    }

    void lapsPerRunner()
    {
        // Runner 4 is listed without laps but still counts in the divisor; leaving that runner out
        // would give 22 / 3 instead.
        const AudienceFigures f = AudienceFiguresOf(
            settle({u"1:10:0"_s, u"2:5:0"_s, u"3:7:0"_s}, {u"1:A:4a"_s, u"2:B:4a"_s, u"3:C:4a"_s, u"4:D:4a"_s}), 10,
            root());
        QCOMPARE(f.classes.size(), std::size_t(1));
        QCOMPARE(f.classes[0].runners, 4);
        // 22 / 4 = 5.5
        QCOMPARE(f.classes[0].lapsPerRunnerHundredths, 550);
        // The average is held as whole hundredths, so 550 prints as "5,50" with a decimal comma
        // and both decimals.
        QCOMPARE(AudienceHundredthsText(f.classes[0].lapsPerRunnerHundredths), u"5,50"_s);
    }

    void numberTexts_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        // The casts are needed because Qt Test checks each value against the column's type, and a
        // plain int would not match qint64.
        QTest::newRow("small") << qint64(999) << u"999"_s;
        QTest::newRow("thousands") << qint64(12345) << u"12.345"_s;
        QTest::newRow("millions") << qint64(1234567) << u"1.234.567"_s;
    }

    void numberTexts()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(AudienceNumberText(n), text);
        // Whatever the user's locale: the audience reads German.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(AudienceNumberText(n), text);
        // The default locale is process-wide, so the US setting must not linger for the tests that
        // follow.
        QLocale::setDefault(QLocale::c());
    }

    // What leaves the program for the phones: numbers only by default, first names when allowed,
    // never a surname, sponsor or amount.
    void standingsJson()
    {
        ParticipantList list;
        list.participants.push_back({1, u"Nachname"_s, u"Anna"_s, u"U8"_s, 0});
        list.participants.push_back({2, u"Zuname"_s, u"Ben"_s, u"U14"_s, 0});
        SponsorList sponsors;
        // 150 for each of 1200 laps comes to 180000, the amount the last check searches for in the
        // JSON.
        sponsors.pledges.push_back({1, u"Oma Erna"_s, 150, 0, {}, QString(), false, 2});
        LapCounts counts;
        counts.counted[1] = 1200;
        counts.recorded[1] = 1200;
        counts.counted[2] = 3;
        counts.recorded[2] = 3;
        const AudienceFigures f = AudienceFiguresOf(Settle(list, sponsors, counts, root()), 10, root());

        const QByteArray hidden = StandingsJson(f, u"Lindenlauf"_s, false);
        const QJsonObject o = QJsonDocument::fromJson(hidden).object();
        QCOMPARE(o.value(u"title"_s).toString(), u"Lindenlauf"_s);
        QCOMPARE(o.value(u"totalLaps"_s).toInteger(), 1203);
        const QJsonArray classes = o.value(u"classes"_s).toArray();
        QCOMPARE(classes.size(), 2);
        QCOMPARE(classes[0].toObject().value(u"name"_s).toString(), u"U8"_s);
        QCOMPARE(classes[0].toObject().value(u"laps"_s).toInteger(), 1200);
        // The JSON carries the average in laps, not in hundredths: 1200 laps by one runner give
        // 1200.0, not 120000.
        QCOMPARE(classes[0].toObject().value(u"lapsPerRunner"_s).toDouble(), 1200.0);
        QCOMPARE(classes[1].toObject().value(u"name"_s).toString(), u"U14"_s);
        const QJsonArray top = o.value(u"top"_s).toArray();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0].toObject().value(u"number"_s).toInt(), 1);
        QCOMPARE(top[0].toObject().value(u"rank"_s).toInt(), 1);
        QCOMPARE(top[1].toObject().value(u"rank"_s).toInt(), 2);
        // Searching the raw bytes catches a name under whatever key it might appear.
        QVERIFY(!hidden.contains("Anna"));
        QVERIFY(!hidden.contains("Ben"));

        // An empty title is passed here to check the fallback to "Sponsorenlauf".
        const QByteArray shown = StandingsJson(f, QString(), true);
        QCOMPARE(QJsonDocument::fromJson(shown)
                     .object()
                     .value(u"top"_s)
                     .toArray()[0]
                     .toObject()
                     .value(u"firstName"_s)
                     .toString(),
                 u"Anna"_s);
        QCOMPARE(QJsonDocument::fromJson(shown).object().value(u"title"_s).toString(), u"Sponsorenlauf"_s);
        // Both outputs are searched, since allowing first names must not let through surnames,
        // sponsors or amounts.
        for (const QByteArray &json : {hidden, shown}) {
            QVERIFY(!json.contains("Nachname"));
            QVERIFY(!json.contains("Zuname"));
            QVERIFY(!json.contains("Erna"));
            QVERIFY(!json.contains("180000"));
        }
    }

    // The flag here hides the name when true, whereas the last argument of StandingsJson() shows
    // it when true. Without a first name the text is the bare number, with no trailing space.
    void runnerText()
    {
        const AudienceRunner anna{1, 42, u"Anna"_s, 3};
        QCOMPARE(AudienceRunnerText(anna, false), u"42 Anna"_s);
        QCOMPARE(AudienceRunnerText(anna, true), u"42"_s);
        QCOMPARE(AudienceRunnerText({1, 7, QString(), 1}, false), u"7"_s);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAudience)
#include "test_audience.moc"
