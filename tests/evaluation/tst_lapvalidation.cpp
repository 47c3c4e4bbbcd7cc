#include "evaluation/gaptest.h"
#include "evaluation/lapvalidation.h"
#include "evaluation/timeofday.h"
#include "laps/laptable.h"
#include "platform/collation.h"
#include "platform/errors.h"
#include "platform/regional.h"

#include <QTest>

#include <functional>
#include <limits>
#include <memory>

using namespace evaluation;
using namespace Qt::StringLiterals;

namespace {

constexpr qint32 SecondsPerDay = 86'400;

const platform::Collator &germanCollator()
{
    static const platform::Collator collator("de_DE");
    return collator;
}

qint32 hms(int h, int m, int s, int ms = 0)
{
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

bool haveExtended()
{
    return std::numeric_limits<long double>::digits == 64;
}

// The reference computation in the x87 80-bit format: each division and difference rounded to
// the 64-bit significand and then to double, the product exact in the 64-bit significand.
double extendedDayFraction(qint32 ms)
{
    return double(static_cast<long double>(ms) / 86'400'000.0L);
}

double extendedGap(double earlier, double later)
{
    return double(static_cast<long double>(later) - static_cast<long double>(earlier));
}

bool extendedCounts(qint32 earlierMs, qint32 laterMs, qint32 minLapSeconds)
{
    const double gap = extendedGap(extendedDayFraction(earlierMs), extendedDayFraction(laterMs));
    return static_cast<long double>(gap) * 3600.0L * 24.0L >= static_cast<long double>(minLapSeconds);
}

bool libraryCounts(qint32 earlierMs, qint32 laterMs, qint32 minLapSeconds)
{
    return GapCounts(DayFraction(earlierMs), DayFraction(laterMs), minLapSeconds);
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

} // namespace

class TestLapValidation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dayFractionMatchesExtended();
    void roundsTwice_data();
    void roundsTwice();
    void gapFiguresForThreeMinutes();
    void nearMinimumDecidedByTrueDifference();
    void exactGaps_data();
    void exactGaps();
    void gapTestMatchesExtended_data();
    void gapTestMatchesExtended();
    void timeTexts_data();
    void timeTexts();
    void readerRemembersDesignatorsExactly();
    void plainShapeReadAsTheReaderDoes_data();
    void plainShapeReadAsTheReaderDoes();
    void countValidLaps_data();
    void countValidLaps();
    void countValidLapsUsesRegionalSettings();
    void errorNamesFirstTextInReadingOrder_data();
    void errorNamesFirstTextInReadingOrder();
    void countedLapsWhenReadingFails();
};

void TestLapValidation::dayFractionMatchesExtended()
{
    if (!haveExtended())
        QSKIP("long double has no 64-bit significand here");
    QCOMPARE(DayFraction(0), 0.0);
    int mismatches = 0;
    qint32 first = -1;
    const auto check = [&](qint32 ms) {
        if (DayFraction(ms) != extendedDayFraction(ms)) {
            if (mismatches++ == 0)
                first = ms;
        }
    };
    for (qint32 s = 0; s < SecondsPerDay; ++s)
        check(s * 1000);
    // Every millisecond of a few stretches: near midnight, noon and the end of the day.
    for (qint32 ms = 0; ms < 2'000'000; ++ms) {
        check(ms);
        check(hms(12, 0, 0) + ms);
        check(MillisecondsPerDay - 1 - ms);
    }
    QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 mismatches, first at %2 ms").arg(mismatches).arg(first)));
}

void TestLapValidation::roundsTwice_data()
{
    QTest::addColumn<int>("earlier");
    QTest::addColumn<int>("later");
    QTest::addColumn<double>("expected");

    // From midnight the gap is the later day fraction itself.
    QTest::newRow("day fraction 43039 ms") << 0 << 43039 << 0x1.052ac25b51cecp-11;
    QTest::newRow("day fraction 46445 ms") << 0 << 46445 << 0x1.19d5cbc89909ep-11;
    QTest::newRow("day fraction 60069 ms") << 0 << 60069 << 0x1.6c81f17db5f66p-11;
    QTest::newRow("gap 2379 ms to 67739625 ms") << 2379 << 67739625 << 0x1.9167e93541d18p-1;
    QTest::newRow("gap 1281 ms to 47498493 ms") << 1281 << 47498493 << 0x1.1977079e59f2cp-1;
    QTest::newRow("gap 183 ms to 67799089 ms") << 183 << 67799089 << 0x1.91c57393b5344p-1;
}

void TestLapValidation::roundsTwice()
{
    // Cases where the first rounding, to the 64-bit significand, ends on a tie that a single
    // rounding to double would not see.
    QFETCH(int, earlier);
    QFETCH(int, later);
    QFETCH(double, expected);

    const double gap = RoundedGap(DayFraction(earlier), DayFraction(later));
    QVERIFY(gap == expected);
    const double once = earlier == 0 ? double(later) / 86'400'000.0 : DayFraction(later) - DayFraction(earlier);
    QVERIFY(once != expected);
    if (haveExtended())
        QVERIFY(extendedGap(extendedDayFraction(earlier), extendedDayFraction(later)) == expected);
}

void TestLapValidation::gapFiguresForThreeMinutes()
{
    const qint32 min = 180;
    int pairs = 0;
    int counting = 0;
    int decidedOtherwise = 0;
    qint32 latestOtherwise = -1;
    for (qint32 s = 0; s + min < SecondsPerDay; ++s) {
        ++pairs;
        const bool counts = libraryCounts(s * 1000, (s + min) * 1000, min);
        counting += counts ? 1 : 0;
        // The same pair with every step rounded to double, the product included.
        const double earlier = double(s * 1000) / 86'400'000.0;
        const double later = double((s + min) * 1000) / 86'400'000.0;
        double product = (later - earlier) * 3600.0;
        product = product * 24.0;
        if ((product >= min) != counts) {
            ++decidedOtherwise;
            latestOtherwise = s;
        }
    }
    QCOMPARE(pairs, 86'220);
    QCOMPARE(counting, 12'457);
    QCOMPARE(decidedOtherwise, 193);
    QCOMPARE(latestOtherwise, 5 * 60 + 37); // all of them start between 00:00:00 and 00:05:37
}

void TestLapValidation::nearMinimumDecidedByTrueDifference()
{
    int wrong = 0;
    for (qint32 min : {1, 60, 180, 600}) {
        for (qint32 s = 0; s < SecondsPerDay; ++s) {
            const qint32 earlier = s * 1000;
            const qint32 exact = earlier + min * 1000;
            if (exact + 1000 >= MillisecondsPerDay)
                break;
            wrong += libraryCounts(earlier, exact - 1000, min) ? 1 : 0;
            wrong += libraryCounts(earlier, exact - 1, min) ? 1 : 0;
            wrong += libraryCounts(earlier, exact + 1, min) ? 0 : 1;
            wrong += libraryCounts(earlier, exact + 1000, min) ? 0 : 1;
            wrong += libraryCounts(exact, earlier, min) ? 1 : 0; // negative gap
        }
    }
    QCOMPARE(wrong, 0);
}

void TestLapValidation::exactGaps_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    QTest::addColumn<bool>("counts");

    QTest::newRow("180 from midnight") << 180 << u"00:00:00"_s << u"00:03:00"_s << false;
    QTest::newRow("180 from 00:00:03") << 180 << u"00:00:03"_s << u"00:03:03"_s << true;
    QTest::newRow("180 from 10:00:00") << 180 << u"10:00:00"_s << u"10:03:00"_s << false;
    QTest::newRow("180 from 10:00:06") << 180 << u"10:00:06"_s << u"10:03:06"_s << true;
    QTest::newRow("180 from noon") << 180 << u"12:00:00"_s << u"12:03:00"_s << false;
    QTest::newRow("180 from 12:00:11") << 180 << u"12:00:11"_s << u"12:03:11"_s << true;
    QTest::newRow("60 from midnight") << 60 << u"00:00:00"_s << u"00:01:00"_s << true;
    QTest::newRow("60 from 10:00:00") << 60 << u"10:00:00"_s << u"10:01:00"_s << false;
    QTest::newRow("600 from midnight") << 600 << u"00:00:00"_s << u"00:10:00"_s << false;
    QTest::newRow("600 from 10:00:00") << 600 << u"10:00:00"_s << u"10:10:00"_s << false;
    QTest::newRow("600 from 10:00:01") << 600 << u"10:00:01"_s << u"10:10:01"_s << true;
}

void TestLapValidation::exactGaps()
{
    QFETCH(int, min);
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    QFETCH(bool, counts);

    const platform::RegionalSettings regional;
    const double e = ParseTimeOfDay(earlier, regional, germanCollator());
    const double l = ParseTimeOfDay(later, regional, germanCollator());
    QCOMPARE(GapCounts(e, l, min), counts);
    if (e == 0.0) {
        // From midnight the product rounded to double would have said yes.
        double product = RoundedGap(e, l) * 3600.0;
        product = product * 24.0;
        QVERIFY(product >= min);
    }
}

void TestLapValidation::gapTestMatchesExtended_data()
{
    QTest::addColumn<int>("min");
    for (int min : {1, 60, 180, 600})
        QTest::addRow("min %d", min) << min;
}

void TestLapValidation::gapTestMatchesExtended()
{
    if (!haveExtended())
        QSKIP("long double has no 64-bit significand here");
    QFETCH(int, min);

    int compared = 0;
    int mismatches = 0;
    QString first;
    const auto check = [&](qint32 earlier, qint32 later) {
        ++compared;
        const double e = DayFraction(earlier);
        const double l = DayFraction(later);
        const bool gapDiffers = RoundedGap(e, l) != extendedGap(e, l);
        if (gapDiffers || GapCounts(e, l, min) != extendedCounts(earlier, later, min)) {
            if (mismatches++ == 0)
                first = QStringLiteral("%1 ms -> %2 ms").arg(earlier).arg(later);
        }
    };
    // Every whole-second pair exactly min apart, their neighbours a second and a millisecond
    // off, and each pair the other way round.
    for (qint32 s = 0; s < SecondsPerDay; ++s) {
        for (qint32 offset : {-1000, -1, 0, 1, 1000}) {
            const qint32 earlier = s * 1000;
            const qint32 later = earlier + min * 1000 + offset;
            if (later >= MillisecondsPerDay)
                continue;
            check(earlier, later);
            check(later, earlier);
        }
    }
    QVERIFY(compared > 800'000);
    QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 mismatches, first %2").arg(mismatches).arg(first)));
}

void TestLapValidation::timeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separators"); // time separator, then decimal separator
    QTest::addColumn<QString>("morning");
    QTest::addColumn<QString>("afternoon");
    QTest::addColumn<int>("expected"); // milliseconds, or -1 when the text is not valid

    const QString am = QStringLiteral("am");
    const QString pm = QStringLiteral("pm");
    const QString vorm = QStringLiteral("vorm.");
    const QString nachm = QStringLiteral("nachm.");
    const QString plain = QStringLiteral(":.");
    const QString comma = QStringLiteral(":,");

    QTest::newRow("hh:mm:ss") << u"12:03:45"_s << plain << am << pm << hms(12, 3, 45);
    QTest::newRow("midnight") << u"00:00:00"_s << plain << am << pm << 0;
    QTest::newRow("last second") << u"23:59:59"_s << plain << am << pm << hms(23, 59, 59);
    QTest::newRow("single digits") << u"7:5:3"_s << plain << am << pm << hms(7, 5, 3);
    QTest::newRow("hours only") << u"9"_s << plain << am << pm << hms(9, 0, 0);
    QTest::newRow("hours and minutes") << u"9:30"_s << plain << am << pm << hms(9, 30, 0);
    QTest::newRow("leading zeros") << u"0009:0005:0003"_s << plain << am << pm << hms(9, 5, 3);
    QTest::newRow("milliseconds") << u"1:2:3.5"_s << plain << am << pm << hms(1, 2, 3, 5);
    QTest::newRow("milliseconds comma") << u"1:2:3,5"_s << comma << am << pm << hms(1, 2, 3, 5);
    QTest::newRow("milliseconds 999") << u"1:2:3,999"_s << comma << am << pm << hms(1, 2, 3, 999);
    QTest::newRow("dot separators") << u"10.15.30"_s << QStringLiteral(".,") << am << pm << hms(10, 15, 30);
    QTest::newRow("blanks everywhere") << u"  12 : 03 : 45 . 6  "_s << plain << am << pm << hms(12, 3, 45, 6);
    QTest::newRow("designator behind") << u"1:00 pm"_s << plain << am << pm << hms(13, 0, 0);
    QTest::newRow("designator behind, no blank") << u"1:00pm"_s << plain << am << pm << hms(13, 0, 0);
    QTest::newRow("designator in front") << u"pm 1:00"_s << plain << am << pm << hms(13, 0, 0);
    QTest::newRow("designator in front, no blank") << u"pm1"_s << plain << am << pm << hms(13, 0, 0);
    QTest::newRow("morning in front") << u" am 9:15 "_s << plain << am << pm << hms(9, 15, 0);
    QTest::newRow("designator case ignored") << u"3:00 Nachm."_s << plain << vorm << nachm << hms(15, 0, 0);
    QTest::newRow("long morning designator") << u"vorm. 3:00"_s << plain << vorm << nachm << hms(3, 0, 0);
    QTest::newRow("literal PM") << u"3:00 PM"_s << plain << vorm << nachm << hms(15, 0, 0);
    QTest::newRow("literal AM, lower case") << u"am 3:00"_s << plain << vorm << nachm << hms(3, 0, 0);
    QTest::newRow("literal PM without designators") << u"9:00 pm"_s << plain << QString() << QString() << hms(21, 0, 0);
    QTest::newRow("no designators, plain time") << u"9:00"_s << plain << QString() << QString() << hms(9, 0, 0);
    QTest::newRow("12 AM is midnight") << u"12 AM"_s << plain << am << pm << 0;
    QTest::newRow("12:30 am") << u"12:30 am"_s << plain << am << pm << hms(0, 30, 0);
    QTest::newRow("12 PM is noon") << u"12 PM"_s << plain << am << pm << hms(12, 0, 0);
    QTest::newRow("designator after milliseconds") << u"1:02:03.5 pm"_s << plain << am << pm << hms(13, 2, 3, 5);
    QTest::newRow("full-width designator") << u"1:00 \uFF50\uFF4D"_s << plain << am << pm << hms(13, 0, 0);

    QTest::newRow("empty") << u""_s << plain << am << pm << -1;
    QTest::newRow("blanks only") << u"   "_s << plain << am << pm << -1;
    QTest::newRow("24:00:00") << u"24:00:00"_s << plain << am << pm << -1;
    QTest::newRow("12:60:00") << u"12:60:00"_s << plain << am << pm << -1;
    QTest::newRow("12:61:00") << u"12:61:00"_s << plain << am << pm << -1;
    QTest::newRow("12:00:60") << u"12:00:60"_s << plain << am << pm << -1;
    QTest::newRow("1000 milliseconds") << u"1:2:3,1000"_s << comma << am << pm << -1;
    QTest::newRow("12:30:") << u"12:30:"_s << plain << am << pm << -1;
    QTest::newRow("12:") << u"12:"_s << plain << am << pm << -1;
    QTest::newRow("no hours") << u":30"_s << plain << am << pm << -1;
    QTest::newRow("9.05.00") << u"9.05.00"_s << plain << am << pm << -1;
    QTest::newRow("decimal point after minutes") << u"12:30.5"_s << plain << am << pm << -1;
    QTest::newRow("wrong decimal separator") << u"1:2:3.5"_s << comma << am << pm << -1;
    QTest::newRow("decimal separator without number") << u"1:2:3."_s << plain << am << pm << -1;
    QTest::newRow("four fields") << u"12:30:00:00"_s << plain << am << pm << -1;
    QTest::newRow("blank inside number") << u"1 2:00:00"_s << plain << am << pm << -1;
    QTest::newRow("tab in front") << u"\t12:00:00"_s << plain << am << pm << -1;
    QTest::newRow("tab behind") << u"12:00:00\t"_s << plain << am << pm << -1;
    QTest::newRow("no-break space") << u"12:00:00\u00A0"_s << plain << am << pm << -1;
    QTest::newRow("full-width digits") << u"\uFF11\uFF12:00"_s << plain << am << pm << -1;
    QTest::newRow("0 with designator") << u"0:30 pm"_s << plain << am << pm << -1;
    QTest::newRow("13 with designator") << u"13:00 am"_s << plain << am << pm << -1;
    QTest::newRow("two designators") << u"am 1:00 pm"_s << plain << am << pm << -1;
    QTest::newRow("blank inside designator") << u"1:00 p m"_s << plain << am << pm << -1;
    QTest::newRow("designator cut short") << u"1:00 p"_s << plain << am << pm << -1;
    QTest::newRow("letter after designator") << u"1:00 pmx"_s << plain << am << pm << -1;
    QTest::newRow("huge hours") << u"99999999999:00"_s << plain << am << pm << -1;
    QTest::newRow("letters") << u"1x:00:00"_s << plain << am << pm << -1;
}

void TestLapValidation::timeTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, separators);
    QFETCH(QString, morning);
    QFETCH(QString, afternoon);
    QFETCH(int, expected);

    platform::RegionalSettings regional;
    regional.timeSeparator = separators.at(0);
    regional.decimalSeparator = separators.at(1);
    regional.morningDesignator = morning;
    regional.afternoonDesignator = afternoon;

    TimeOfDayReader reader(regional, germanCollator());
    const std::optional<qint32> ms = reader.milliseconds(text);
    if (expected >= 0) {
        QVERIFY(ms.has_value());
        QCOMPARE(*ms, expected);
        QVERIFY(ParseTimeOfDay(text, regional, germanCollator()) == DayFraction(expected));
    } else {
        QVERIFY2(!ms.has_value(), qPrintable(QString::number(ms.value_or(0))));
        const QString message = conversionMessage([&] { ParseTimeOfDay(text, regional, germanCollator()); });
        QCOMPARE(message, u"''"_s + text + u"'' ist keine gültige Zeitangabe"_s);
    }
}

void TestLapValidation::readerRemembersDesignatorsExactly()
{
    // One reader for many texts must answer as a fresh reader does for each, whatever it has
    // remembered from texts that begin alike.
    platform::RegionalSettings regional;
    regional.morningDesignator = u"vorm."_s;
    regional.afternoonDesignator = u"nachm."_s;
    const QStringList texts{u"nachm. 1:00"_s, u"nachx 1:00"_s,  u"nach 1"_s,       u"NACHM.1"_s, u"1:00 nachm."_s,
                            u"1:00 nachm"_s,  u"1:00 NACHM."_s, u"1:00 nachm.x"_s, u"vorm. 1"_s, u"vorm 1"_s,
                            u"am 1"_s,        u"AM1"_s,         u"1 pm"_s,         u"1 p"_s,     u"1"_s,
                            u"1 "_s,          u"pm"_s};
    TimeOfDayReader shared(regional, germanCollator());
    int valid = 0;
    for (int round = 0; round < 2; ++round) {
        for (const QString &text : texts) {
            TimeOfDayReader fresh(regional, germanCollator());
            const std::optional<qint32> expected = fresh.milliseconds(text);
            QCOMPARE(shared.milliseconds(text), expected);
            valid += expected ? 1 : 0;
        }
    }
    QCOMPARE(valid, 2 * 10);
}

void TestLapValidation::plainShapeReadAsTheReaderDoes_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("morning");
    QTest::addColumn<bool>("shortcut"); // whether the usual shape is read without the collator

    QTest::newRow("colon, am") << u":"_s << u"am"_s << true;
    QTest::newRow("dot, no designator") << u"."_s << QString() << true;
    QTest::newRow("letter separator") << u"h"_s << u"vorm."_s << true;
    QTest::newRow("designator starting with a digit") << u":"_s << u"1a"_s << false;
    QTest::newRow("full-width digit designator") << u":"_s << u"\uFF11"_s << false;
    QTest::newRow("designator starting with a blank") << u":"_s << u" am"_s << false;
    QTest::newRow("blank separator") << u" "_s << u"am"_s << false;
    QTest::newRow("digit separator") << u"0"_s << u"am"_s << false;
}

void TestLapValidation::plainShapeReadAsTheReaderDoes()
{
    QFETCH(QString, separator);
    QFETCH(QString, morning);
    QFETCH(bool, shortcut);

    platform::RegionalSettings regional;
    regional.timeSeparator = separator.at(0);
    regional.morningDesignator = morning;
    TimeOfDayReader reader(regional, germanCollator());
    const QString sep = separator;
    int taken = 0;
    for (const QString &text :
         {u"10"_s + sep + u"15"_s + sep + u"30"_s, u"00"_s + sep + u"00"_s + sep + u"00"_s,
          u"23"_s + sep + u"59"_s + sep + u"59"_s, u"24"_s + sep + u"00"_s + sep + u"00"_s,
          u"12"_s + sep + u"60"_s + sep + u"00"_s, u"1a"_s + sep + u"00"_s + sep + u"00"_s,
          u"10"_s + sep + u"15"_s + sep + u"3"_s, u"\uFF11\uFF10"_s + sep + u"00"_s + sep + u"00"_s}) {
        const std::optional<qint32> plain = reader.plainMilliseconds(text);
        if (plain) {
            ++taken;
            QCOMPARE(plain, reader.milliseconds(text));
        }
    }
    // The three valid texts of the usual shape, and never an invalid one.
    QCOMPARE(taken, shortcut ? 3 : 0);
}

void TestLapValidation::countValidLaps_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<QStringList>("times"); // recorded in this order, then sorted
    QTest::addColumn<int>("counted");

    QTest::newRow("no laps") << 180 << QStringList() << 0;
    QTest::newRow("one lap") << 180 << QStringList{u"10:00:00"_s} << 1;
    QTest::newRow("one invalid lap is never read") << 180 << QStringList{u"kaputt"_s} << 1;
    QTest::newRow("same time twice") << 1 << QStringList{u"10:00:00"_s, u"10:00:00"_s} << 1;
    QTest::newRow("all far enough apart") << 180 << QStringList{u"10:10:00"_s, u"10:00:00"_s, u"10:05:00"_s} << 3;
    QTest::newRow("reference stays on a rejected lap")
        << 180 << QStringList{u"10:00:00"_s, u"10:01:00"_s, u"10:03:30"_s} << 1;
    QTest::newRow("rejected lap then one far enough")
        << 180 << QStringList{u"10:00:00"_s, u"10:01:00"_s, u"10:04:01"_s} << 2;
    QTest::newRow("179 s") << 180 << QStringList{u"10:00:00"_s, u"10:02:59"_s} << 1;
    QTest::newRow("181 s") << 180 << QStringList{u"10:00:00"_s, u"10:03:01"_s} << 2;
    QTest::newRow("exactly 180 s from midnight") << 180 << QStringList{u"00:00:00"_s, u"00:03:00"_s} << 1;
    QTest::newRow("exactly 180 s from 00:00:03") << 180 << QStringList{u"00:00:03"_s, u"00:03:03"_s} << 2;
    // "10:00:00" sorts before "9:59:00", so the list runs against the times.
    QTest::newRow("negative gap") << 180 << QStringList{u"9:59:00"_s, u"10:00:00"_s} << 1;
    QTest::newRow("negative gap after a counted lap")
        << 180 << QStringList{u"9:59:00"_s, u"10:00:00"_s, u"10:30:00"_s} << 2;
    QTest::newRow("both sides of midnight") << 180 << QStringList{u"23:59:00"_s, u"00:02:00"_s} << 2;
    QTest::newRow("minimum 600") << 600 << QStringList{u"10:00:00"_s, u"10:09:59"_s, u"10:20:00"_s} << 2;
}

void TestLapValidation::countValidLaps()
{
    QFETCH(int, min);
    QFETCH(QStringList, times);
    QFETCH(int, counted);

    auto state = std::make_unique<laps::LapState>(germanCollator());
    state->MinLapSeconds = min;
    for (const QString &time : times)
        laps::RecordLap(*state, 42, time, QStringLiteral("A"));
    // A neighbour with one lap keeps the table from being trivially empty around 42.
    laps::RecordLap(*state, 43, QStringLiteral("10:00:00"), QStringLiteral("B"));
    laps::SortAllLaps(*state);
    state->CountedLaps[42] = 99;
    state->CountedLaps[7] = 99;

    CountValidLaps(*state, platform::RegionalSettings());
    QCOMPARE(state->CountedLaps[42], counted);
    QCOMPARE(state->CountedLaps[43], 1);
    QCOMPARE(state->CountedLaps[7], 0);
}

void TestLapValidation::countValidLapsUsesRegionalSettings()
{
    auto state = std::make_unique<laps::LapState>(germanCollator());
    state->MinLapSeconds = 180;
    for (const char16_t *time : {u"10.00.00", u"10.05.00", u"10.06.00,500"})
        laps::RecordLap(*state, 1, QStringView(time), QStringView());
    for (const char16_t *time : {u"11:00 nachm.", u"nachm. 11:05", u"11:58 NACHM."})
        laps::RecordLap(*state, 2, QStringView(time), QStringView());

    platform::RegionalSettings regional;
    regional.timeSeparator = u'.';
    regional.decimalSeparator = u',';
    regional.afternoonDesignator = QStringLiteral("nachm.");
    const QString message = conversionMessage([&] { CountValidLaps(*state, regional); });
    QCOMPARE(message, QStringLiteral("''nachm. 11:05'' ist keine gültige Zeitangabe"));
    QCOMPARE(state->CountedLaps[1], 2);

    regional.timeSeparator = u':';
    auto second = std::make_unique<laps::LapState>(germanCollator());
    for (const char16_t *time : {u"11:00 nachm.", u"nachm. 11:05", u"11:58 NACHM."})
        laps::RecordLap(*second, 2, QStringView(time), QStringView());
    CountValidLaps(*second, regional);
    QCOMPARE(second->CountedLaps[2], 3);
}

void TestLapValidation::errorNamesFirstTextInReadingOrder_data()
{
    QTest::addColumn<QStringList>("times"); // list order as recorded, not sorted
    QTest::addColumn<QString>("named");

    QTest::newRow("entries 0 and 1 invalid") << QStringList{u"erst"_s, u"zweit"_s} << u"zweit"_s;
    QTest::newRow("only entry 0 invalid") << QStringList{u"erst"_s, u"10:00:00"_s} << u"erst"_s;
    QTest::newRow("only entry 1 invalid") << QStringList{u"10:00:00"_s, u"zweit"_s, u"dritt"_s} << u"zweit"_s;
    QTest::newRow("last entry invalid") << QStringList{u"10:00:00"_s, u"10:05:00"_s, u"10:7O:00"_s} << u"10:7O:00"_s;
    QTest::newRow("12:61:00") << QStringList{u"12:00:00"_s, u"12:61:00"_s} << u"12:61:00"_s;
}

void TestLapValidation::errorNamesFirstTextInReadingOrder()
{
    QFETCH(QStringList, times);
    QFETCH(QString, named);

    auto state = std::make_unique<laps::LapState>(germanCollator());
    for (const QString &time : times)
        laps::RecordLap(*state, 5, time, QString());
    const QString message = conversionMessage([&] { CountValidLaps(*state, platform::RegionalSettings()); });
    QCOMPARE(message, u"''"_s + named + u"'' ist keine gültige Zeitangabe"_s);
}

void TestLapValidation::countedLapsWhenReadingFails()
{
    auto state = std::make_unique<laps::LapState>(germanCollator());
    state->MinLapSeconds = 180;
    // Lists as an interrupted import leaves them: in record order.
    for (const char16_t *time : {u"09:00:00", u"09:10:00"})
        laps::RecordLap(*state, 1, QStringView(time), QStringView());
    laps::RecordLap(*state, 2, u"zz:zz", QStringView()); // one lap: never read
    for (const char16_t *time : {u"10:00:00", u"10:05:00", u"10:06:00", u"10:20:00", u"zz:zz", u"10:30:00"})
        laps::RecordLap(*state, 10, QStringView(time), QStringView());
    for (const char16_t *time : {u"11:00:00", u"11:10:00"})
        laps::RecordLap(*state, 11, QStringView(time), QStringView());
    for (const char16_t *time : {u"12:00:00", u"??"})
        laps::RecordLap(*state, 20, QStringView(time), QStringView());
    // What an earlier summary left.
    for (int n : {1, 2, 4, 10, 11, 20, 3000})
        state->CountedLaps[n] = 50 + n;

    const QString message = conversionMessage([&] { CountValidLaps(*state, platform::RegionalSettings()); });
    QCOMPARE(message, QStringLiteral("''zz:zz'' ist keine gültige Zeitangabe"));
    QCOMPARE(state->CountedLaps[1], 2);
    QCOMPARE(state->CountedLaps[2], 1);
    QCOMPARE(state->CountedLaps[4], 0);
    // 1, then 10:05:00 counts, 10:06:00 does not, 10:20:00 counts; reading zz:zz stops it.
    QCOMPARE(state->CountedLaps[10], 3);
    QCOMPARE(state->CountedLaps[11], 61);
    QCOMPARE(state->CountedLaps[20], 70);
    QCOMPARE(state->CountedLaps[3000], 3050);
}

QTEST_GUILESS_MAIN(TestLapValidation)
#include "tst_lapvalidation.moc"
