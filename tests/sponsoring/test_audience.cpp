#include "sponsoring/audience.h"
#include "sponsoring/settlement.h"

#include <QTest>

using namespace sponsoring;
using namespace Qt::StringLiterals;

namespace {

const platform::Collator &root()
{
    static const platform::Collator collator{QByteArray("root")};
    return collator;
}

// "number:counted:uncounted" per runner; a Teilnehmerliste of "number:first name:class".
Settlement settle(const QStringList &laps, const QStringList &listed)
{
    ParticipantList list;
    for (const QString &row : listed) {
        const QStringList f = row.split(u':');
        list.participants.push_back({f[0].toInt(), u"Name"_s, f[1], f[2], 0});
    }
    LapCounts counts;
    for (const QString &row : laps) {
        const QStringList f = row.split(u':');
        counts.counted[f[0].toInt()] = f[1].toInt();
        counts.recorded[f[0].toInt()] = f[1].toInt() + f[2].toInt();
    }
    return Settle(list, {}, counts, root());
}

QString describe(const AudienceFigures &f)
{
    QStringList parts{QString::number(f.totalCounted)};
    QStringList classes;
    for (const AudienceClass &c : f.classes)
        classes.append(u"%1=%2"_s.arg(c.label).arg(c.counted));
    parts.append(classes.join(u','));
    QStringList top;
    for (const AudienceRunner &r : f.top)
        top.append(u"%1=%2"_s.arg(AudienceRunnerText(r, false)).arg(r.counted));
    parts.append(top.join(u','));
    return parts.join(u" | ");
}

} // namespace

class TestAudience : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figures_data()
    {
        QTest::addColumn<QStringList>("laps");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing yet") << QStringList{} << QStringList{} << 10 << u"0 |  | "_s;
        QTest::newRow("uncounted laps do not show")
            << QStringList{u"5:0:3"_s, u"6:2:4"_s} << QStringList{} << 10 << u"2 | ohne Klasse=2 | 6=2"_s;
        QTest::newRow("ties by the lower number, only the first places")
            << QStringList{u"30:5:0"_s, u"4:7:0"_s, u"12:7:0"_s, u"9:5:0"_s, u"2:1:0"_s} << QStringList{} << 3
            << u"25 | ohne Klasse=25 | 4=7,12=7,9=5"_s;
        QTest::newRow("classes by name, without class last, listed runners without laps count nothing")
            << QStringList{u"1:10:0"_s, u"2:20:1"_s, u"3:5:0"_s, u"7:3:0"_s}
            << QStringList{u"1:Anna:6b"_s, u"2:Ben:5a"_s, u"3:Cem:  "_s, u"4:Dana:10c"_s, u"5:Eva:6b"_s} << 10
            << u"38 | 10c=0,5a=20,6b=10,ohne Klasse=8 | 2 Ben=20,1 Anna=10,3 Cem=5,7=3"_s;
        QTest::newRow("case-different classes stay apart")
            << QStringList{u"1:1:0"_s, u"2:2:0"_s} << QStringList{u"1:A:5a"_s, u"2:B:5A"_s} << 10
            << u"3 | 5A=2,5a=1 | 2 B=2,1 A=1"_s;
    }

    void figures()
    {
        QFETCH(QStringList, laps);
        QFETCH(QStringList, listed);
        QFETCH(int, top);
        QFETCH(QString, expected);
        QCOMPARE(describe(AudienceFiguresOf(settle(laps, listed), std::size_t(top), root())), expected);
    }

    void runnerText()
    {
        const AudienceRunner anna{42, u"Anna"_s, 3};
        QCOMPARE(AudienceRunnerText(anna, false), u"42 Anna"_s);
        QCOMPARE(AudienceRunnerText(anna, true), u"42"_s);
        QCOMPARE(AudienceRunnerText({7, QString(), 1}, false), u"7"_s);
    }
};

QTEST_GUILESS_MAIN(TestAudience)
#include "test_audience.moc"
