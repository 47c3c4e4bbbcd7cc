/*
 * Checks how whole numbers are written with German grouping, and how the texts, the percentage and
 * the warning about a minimum lap time follow from three figures: the minimum in seconds, all
 * passages and the counted ones. Each test runs once per row of its _data method, which sets the
 * inputs beside hand-worked results. Texts are compared literally, so a change of wording has to
 * be made here too.
 */
#include "evaluation/evaluationfigures.h"

#include <QLocale>
#include <QTest>

#include <limits>

using namespace evaluation;
using namespace Qt::StringLiterals;

class TestEvaluationFigures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void germanNumber_data();
    void germanNumber();
    void texts_data();
    void texts();
};

void TestEvaluationFigures::germanNumber_data()
{
    // QTest checks the type of each value streamed into a row against its column, so the qint64()
    // casts are needed: a plain literal would be an int.
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << qint64(0) << u"0"_s;
    QTest::newRow("three digits") << qint64(999) << u"999"_s;
    QTest::newRow("four digits") << qint64(1000) << u"1.000"_s;
    QTest::newRow("the evening's count") << qint64(1262) << u"1.262"_s;
    QTest::newRow("six digits") << qint64(600000) << u"600.000"_s;
    QTest::newRow("seven digits") << qint64(1234567) << u"1.234.567"_s;
    QTest::newRow("negative") << qint64(-1234) << u"-1.234"_s;
    // The magnitude 2^63 does not fit into a qint64, so negating the value before grouping its
    // digits would overflow.
    QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << u"-9.223.372.036.854.775.808"_s;
}

void TestEvaluationFigures::germanNumber()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    // Whatever the locale says: an English default would group with commas.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(GermanNumber(value), text);
    // The second comparison runs under the C locale, which also keeps the English default from
    // reaching later rows.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(GermanNumber(value), text);
}

void TestEvaluationFigures::texts_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<qint64>("passages");
    QTest::addColumn<qint64>("counted");
    QTest::addColumn<QString>("figures");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("warns");

    // 2857 - 1262 = 1595 passages do not count; 1595 / 2857 is 55.8 %, so 56.
    QTest::newRow("the school's evening")
        << 180 << qint64(2857) << qint64(1262) << u"Bei 180 s gezählt: 1.262 von 2.857 Durchgängen"_s << 56 << true;
    QTest::newRow("all counted") << 60 << qint64(600000) << qint64(600000)
                                 << u"Bei 60 s gezählt: 600.000 von 600.000 Durchgängen"_s << 0 << false;
    // Exactly one passage takes the singular "Durchgang"; zero takes the plural, as the next row
    // shows.
    QTest::newRow("one passage") << 180 << qint64(1) << qint64(1) << u"Bei 180 s gezählt: 1 von 1 Durchgang"_s << 0
                                 << false;
    // With no passages there is nothing to divide by: the share is 0 % and there is no warning.
    QTest::newRow("no passages") << 180 << qint64(0) << qint64(0) << u"Bei 180 s gezählt: 0 von 0 Durchgängen"_s << 0
                                 << false;
    // The boundary: exactly a quarter is not more than a quarter.
    QTest::newRow("exactly a quarter") << 180 << qint64(4) << qint64(3) << u"Bei 180 s gezählt: 3 von 4 Durchgängen"_s
                                       << 25 << false;
    QTest::newRow("exactly a quarter of 400")
        << 180 << qint64(400) << qint64(300) << u"Bei 180 s gezählt: 300 von 400 Durchgängen"_s << 25 << false;
    // 101 of 400 is 25.25 %: shown as 25 like the row above, yet it warns. The limit must
    // therefore be tested on the exact figures, not on the rounded percentage.
    QTest::newRow("one more than a quarter")
        << 180 << qint64(400) << qint64(299) << u"Bei 180 s gezählt: 299 von 400 Durchgängen"_s << 25 << true;
    // Half up: 12.5 % is 13 %, 33.3 % is 33 %, 66.7 % is 67 %.
    QTest::newRow("half rounds up") << 1 << qint64(8) << qint64(7) << u"Bei 1 s gezählt: 7 von 8 Durchgängen"_s << 13
                                    << false;
    QTest::newRow("a third") << 600 << qint64(3) << qint64(2) << u"Bei 600 s gezählt: 2 von 3 Durchgängen"_s << 33
                             << true;
    QTest::newRow("two thirds") << 600 << qint64(3) << qint64(1) << u"Bei 600 s gezählt: 1 von 3 Durchgängen"_s << 67
                                << true;
    QTest::newRow("nothing counted") << 600 << qint64(2) << qint64(0) << u"Bei 600 s gezählt: 0 von 2 Durchgängen"_s
                                     << 100 << true;
}

void TestEvaluationFigures::texts()
{
    QFETCH(int, min);
    QFETCH(qint64, passages);
    QFETCH(qint64, counted);
    QFETCH(QString, figures);
    QFETCH(int, percent);
    QFETCH(bool, warns);

    // Passages come before counted; both are qint64, so swapping them would still compile.
    const LapFigures f{min, passages, counted};
    QCOMPARE(LapFiguresText(f), figures);
    QCOMPARE(UncountedPercent(f), percent);
    QCOMPARE(WarnsAboutMinimum(f), warns);
    // Compared for rows without a warning too: the text is built whatever WarnsAboutMinimum says.
    QCOMPARE(MinimumWarningText(f),
             u"Achtung: Bei %1 s zählen %2 % der Durchgänge nicht. Mindestrundenzeit prüfen (Auswertung → "
             "Mindestrundenzeit wählen…)"_s.arg(min)
                 .arg(percent));
    // Only the start and the end of the question are fixed. The first number in brackets is the
    // uncounted passages, 1.595 von 2.857 in the first row.
    QVERIFY(MinimumQuestionText(f).startsWith(
        u"Bei der Mindestrundenzeit von %1 s zählen %2 % der Durchgänge nicht (%3 von %4),"_s.arg(min).arg(percent).arg(
            GermanNumber(passages - counted), GermanNumber(passages))));
    QVERIFY(MinimumQuestionText(f).endsWith(u"\n\nTrotzdem speichern?"_s));
}

QTEST_GUILESS_MAIN(TestEvaluationFigures)
#include "tst_evaluationfigures.moc"
