#include "evaluation/summaryreport.h"
#include "laps/laptable.h"
#include "platform/collation.h"

#include <QTest>

#include <memory>

using namespace evaluation;
using namespace Qt::StringLiterals;

namespace {

const platform::Collator &rootCollator()
{
    static const platform::Collator collator("root");
    return collator;
}

struct Participant {
    int number;
    int lapCount;
    int counted;
};

// A state whose participants have the given lap counts and, as a validation would have left
// them, counted laps.
std::unique_ptr<laps::LapState> makeState(const std::vector<Participant> &participants, int columns)
{
    auto state = std::make_unique<laps::LapState>(rootCollator());
    state->ColumnsPerLine = columns;
    for (const Participant &p : participants) {
        for (int i = 0; i < p.lapCount; ++i)
            laps::RecordLap(*state, p.number, u"10:00:00", u"A");
        state->CountedLaps[p.number] = p.counted;
    }
    return state;
}

QStringList report(const QStringList &uncounted, const QString &totals, const QStringList &counted)
{
    QStringList lines{u"Bei folgenden Teilnehmern wurden Runden wegen Unregelmäßigkeiten nicht gezählt:"_s, QString()};
    lines << uncounted << QString() << totals << QString() << u"Hier die gewerteten Runden der Teilnehmer:"_s
          << QString() << counted;
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Participant>)

class TestSummaryReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workedExample();
    void nothingImported();
    void layout_data();
    void layout();
};

void TestSummaryReport::workedExample()
{
    const auto state = makeState({{1, 5, 5}, {2, 4, 3}, {7, 2, 1}, {12, 12, 10}, {15, 1, 1}, {120, 3, 2}}, 3);
    const QStringList expected{
        u"Bei folgenden Teilnehmern wurden Runden wegen Unregelmäßigkeiten nicht gezählt:"_s,
        QString(),
        u"0002 01  0007 01  0012 02  "_s,
        u"0120 01  "_s,
        QString(),
        u"Insgesamt wurden 5 von 27  Runden nicht gewertet."_s,
        QString(),
        u"Hier die gewerteten Runden der Teilnehmer:"_s,
        QString(),
        u"0001 05  0002 03  0007 01  "_s,
        u"0012 10  0015 01  0120 02  "_s,
    };
    const QStringList lines = BuildSummaryReport(*state);
    QCOMPARE(lines.size(), 11);
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(lines.at(i), expected.at(i));
}

void TestSummaryReport::nothingImported()
{
    auto state = std::make_unique<laps::LapState>(rootCollator());
    // Lines counted by an import that stopped are not laps of the table.
    state->TotalLaps = 12;
    const QStringList lines = BuildSummaryReport(*state);
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines, report({}, u"Insgesamt wurden 0 von 0  Runden nicht gewertet."_s, {}));
    QVERIFY(lines.last().isEmpty());
}

void TestSummaryReport::layout_data()
{
    QTest::addColumn<std::vector<Participant>>("participants");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("uncounted");
    QTest::addColumn<QString>("totals");
    QTest::addColumn<QStringList>("counted");

    const std::vector<Participant> three{{3, 4, 2}, {10, 2, 1}, {3000, 7, 5}};
    QTest::newRow("one entry per line") << three << 1 << QStringList{u"0003 02  "_s, u"0010 01  "_s, u"3000 02  "_s}
                                        << u"Insgesamt wurden 5 von 13  Runden nicht gewertet."_s
                                        << QStringList{u"0003 02  "_s, u"0010 01  "_s, u"3000 05  "_s};
    QTest::newRow("one line when wider than the section")
        << three << 20 << QStringList{u"0003 02  0010 01  3000 02  "_s}
        << u"Insgesamt wurden 5 von 13  Runden nicht gewertet."_s << QStringList{u"0003 02  0010 01  3000 05  "_s};
    QTest::newRow("exact multiple of the line width")
        << std::vector<Participant>{{1, 2, 1}, {2, 2, 1}, {3, 2, 1}, {4, 2, 1}} << 2
        << QStringList{u"0001 01  0002 01  "_s, u"0003 01  0004 01  "_s}
        << u"Insgesamt wurden 4 von 8  Runden nicht gewertet."_s
        << QStringList{u"0001 01  0002 01  "_s, u"0003 01  0004 01  "_s};
    QTest::newRow("every lap counts") << std::vector<Participant>{{5, 3, 3}, {6, 1, 1}} << 9 << QStringList()
                                      << u"Insgesamt wurden 0 von 4  Runden nicht gewertet."_s
                                      << QStringList{u"0005 03  0006 01  "_s};
    QTest::newRow("counts of three digits")
        << std::vector<Participant>{{5, 230, 100}, {8, 1234, 1234}, {9, 20, 19}} << 2
        << QStringList{u"0005 130  0009 01  "_s} << u"Insgesamt wurden 131 von 1484  Runden nicht gewertet."_s
        << QStringList{u"0005 100  0008 1234  "_s, u"0009 19  "_s};
    QTest::newRow("line width 0 taken as 1")
        << std::vector<Participant>{{1, 2, 1}, {2, 1, 1}} << 0 << QStringList{u"0001 01  "_s}
        << u"Insgesamt wurden 1 von 3  Runden nicht gewertet."_s << QStringList{u"0001 01  "_s, u"0002 01  "_s};
}

void TestSummaryReport::layout()
{
    QFETCH(std::vector<Participant>, participants);
    QFETCH(int, columns);
    QFETCH(QStringList, uncounted);
    QFETCH(QString, totals);
    QFETCH(QStringList, counted);

    const auto state = makeState(participants, columns);
    QCOMPARE(BuildSummaryReport(*state), report(uncounted, totals, counted));
}

QTEST_GUILESS_MAIN(TestSummaryReport)
#include "tst_summaryreport.moc"
