/*
 * Exercises the correction of a station's clock by a whole number of seconds, from a single time
 * text up to whole imported lap files. The import tests write a fixture to a temporary directory,
 * prepare it with an offset, record it into a LapState, sort, and then read back the participants'
 * marked laps. Other tests replace or remove recorded files and compare the state with one built
 * afresh. The last group goes the opposite way: it turns lines into passages in seconds and
 * derives a suggested offset from a file and a reference.
 */
#include "laps/clockoffset.h"
#include "laps/lapfilechanges.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "laps/laptable.h"
#include "platform/errors.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace laps;
using namespace Qt::StringLiterals;

namespace {

// Built on the first call and kept until the program ends, so the reference stays valid for every
// LapState made from it.
const platform::Collator &rootCollator()
{
    static const platform::Collator collator{QByteArray("root")};
    return collator;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return testsupport::writeFixture(dir.path(), name, bytes);
}

// Lists the entries in the order the table holds them, so a caller that expects them by time has
// to run SortAllLaps first. Each text is the time, an underscore and the mark; a lap without a
// mark ends in the underscore.
QStringList markedTexts(const LapState &state, int n)
{
    QStringList out;
    for (LapEntry e : state.ParticipantTable[n].MarkedLapTimes)
        out.append(state.text(e).toString());
    return out;
}

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

} // namespace

// The slots share no state except the collator: each builds its own LapState and temporary
// directory where it needs them, so they can run alone or in any order.
class TestClockOffset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once per
    // row, so the two names must stay in step.
    void shift_data();
    void shift();
    void importShifts_data();
    void importShifts();
    void importRefuses_data();
    void importRefuses();
    void zeroChangesNothing();
    void replaceKeepsPlace();
    void offsetText();
    void matchRule_data();
    void matchRule();
    void passagesOfLines();
};

void TestClockOffset::shift_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("shifted"); // empty: refused

    QTest::newRow("forward") << "12:03:45" << 12 << "12:03:57";
    QTest::newRow("back") << "12:03:45" << -46 << "12:02:59";
    QTest::newRow("carry into the hour") << "09:59:59" << 1 << "10:00:00";
    // The sum wraps at 86400 seconds: 23:59:50 is 86390, plus 15 gives 86405, which leaves 5.
    // Backwards, 5 - 10 = -5 becomes 86395, or 23:59:55.
    QTest::newRow("past midnight forward") << "23:59:50" << 15 << "00:00:05";
    QTest::newRow("past midnight back") << "00:00:05" << -10 << "23:59:55";
    QTest::newRow("plus an hour") << "12:00:00" << 3600 << "13:00:00";
    QTest::newRow("minus an hour") << "12:00:00" << -3600 << "11:00:00";
    QTest::newRow("plus an hour past midnight") << "23:30:00" << 3600 << "00:30:00";
    QTest::newRow("minus an hour past midnight") << "00:30:00" << -3600 << "23:30:00";
    QTest::newRow("onto midnight") << "23:59:59" << 1 << "00:00:00";
    QTest::newRow("from midnight back") << "00:00:00" << -1 << "23:59:59";
    QTest::newRow("refused: no seconds") << "12:03" << 5 << "";
    QTest::newRow("refused: empty") << "" << 5 << "";
    // This text and the next are eight characters long like a good one, so a length check alone
    // would let them through.
    QTest::newRow("refused: one-digit hour") << " 9:03:45" << 5 << "";
    QTest::newRow("refused: trailing blank") << "12:03:4 " << 5 << "";
    QTest::newRow("refused: dots") << "12.03.45" << 5 << "";
    // These are digits to Unicode, though not ASCII ones; a test such as QChar::isDigit would
    // accept them.
    QTest::newRow("refused: other digits") << QStringLiteral("١٢:03:45") << 5 << "";
    // The input itself must be a valid time of day. Five seconds back from 24:00:00 would give a
    // valid 23:59:55, yet it is refused.
    QTest::newRow("refused: hour 24") << "24:00:00" << -5 << "";
    QTest::newRow("refused: minute 60") << "12:60:00" << 5 << "";
    QTest::newRow("refused: second 60") << "12:00:60" << 5 << "";
}

void TestClockOffset::shift()
{
    QFETCH(QString, time);
    QFETCH(int, seconds);
    QFETCH(QString, shifted);
    // An empty expected text stands for a refusal. The "<refused>" fallback below makes an
    // unexpected refusal readable in the failure message.
    const std::optional<QString> result = ShiftedTimeText(time, seconds);
    if (shifted.isEmpty())
        QVERIFY2(!result, qPrintable(result.value_or(QString())));
    else
        QCOMPARE(result.value_or(QStringLiteral("<refused>")), shifted);
}

void TestClockOffset::importShifts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QStringList>("marked"); // of participant 7, sorted

    // Fields are found by column: counted from zero, the time fills columns 7 to 14 and the mark
    // is at 18. The x, the y and the rest must neither move the time nor reach the stored text.
    // The shifted lap wraps to 00:00:05 and so sorts before 10:00:15.
    QTest::newRow("fields around the time stay") << QByteArray("0007 x 23:59:50 y A rest\r\n0007   10:00:00   B\r\n")
                                                 << 15 << texts({"00:00:05_A", "10:00:15_B"});
    QTest::newRow("line without a mark") << QByteArray("0007   00:10:00\n") << -3600 << texts({"23:10:00_"});
    QByteArray utf16 = QByteArray::fromHex("fffe");
    // Writes each UTF-16 unit low byte first, as the FF FE mark announces; U+00C4 becomes C4 00.
    for (const QChar c : QStringLiteral("0007   12:00:00   \u00c4\r\n"))
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    QTest::newRow("utf-16 with a mark beyond ascii") << utf16 << 3600 << QStringList{QStringLiteral("13:00:00_Ä")};
}

void TestClockOffset::importShifts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, seconds);
    QFETCH(QStringList, marked);
    QTemporaryDir dir;
    LapState state(rootCollator());
    RecordLapFile(state, PrepareLapFile(writeFile(dir, QStringLiteral("s.txt"), bytes), KeepBytes::No, seconds));
    SortAllLaps(state);
    QCOMPARE(markedTexts(state, 7), marked);
    QCOMPARE(state.ImportedFiles.back().clockOffsetSeconds, seconds);
}

// The messages quote the text cut from the time columns, blanks included. A line that ends early
// gives what there is: "10:0" for the short line, nothing for a bare number.
void TestClockOffset::importRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");

    QTest::newRow("time text with blanks")
        << QByteArray("0001   10:00:00   A\r\n0002    9:00:00   A\r\n")
        << QStringLiteral("'' 9:00:00'' kann nicht um die Uhrzeitkorrektur verschoben werden") << 2;
    QTest::newRow("short line") << QByteArray("0001   10:00:00   A\n0002   10:0\n")
                                << QStringLiteral("''10:0'' kann nicht um die Uhrzeitkorrektur verschoben werden") << 2;
    QTest::newRow("number only") << QByteArray("0001\n")
                                 << QStringLiteral("'''' kann nicht um die Uhrzeitkorrektur verschoben werden") << 1;
    // The first faulty line decides which error is reported, whatever its kind; this row and the
    // next swap the kinds to show it. Only within one line does the number go before the time.
    QTest::newRow("time fault before a number fault")
        << QByteArray("0001   10:00:00   A\n0002   10.00.00   A\n00x3   10:00:00   A\n")
        << QStringLiteral("''10.00.00'' kann nicht um die Uhrzeitkorrektur verschoben werden") << 2;
    QTest::newRow("number fault before a time fault")
        << QByteArray("0001   10:00:00   A\n00x2   10:00:00   A\n0003   10.00.00   A\n")
        << QStringLiteral("''00x2'' ist kein gültiger Integer-Wert") << 2;
    QTest::newRow("both faults in one line: the number first")
        << QByteArray("0001   10:00:00   A\n3001   10.00.00   A\n")
        << QStringLiteral("''3001'' ist keine gültige Teilnehmernummer") << 2;
}

void TestClockOffset::importRefuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(int, line);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("station2.txt"), bytes);
    try {
        // The offset must not be zero here, because without a correction the time texts are not
        // checked at all.
        PrepareLapFile(path, KeepBytes::No, -12);
        QFAIL("not refused");
    } catch (const platform::ConversionError &e) {
        QCOMPARE(e.message(), message);
        // QVERIFY leaves the function on failure, so the position is not dereferenced when it is
        // absent. Line numbers count from 1.
        QVERIFY(e.position());
        QCOMPARE(e.position()->path, path);
        QCOMPARE(e.position()->line, qint64(line));
    }
}

void TestClockOffset::zeroChangesNothing()
{
    // Time texts no correction could move import as they stand without one.
    const QByteArray bytes("0001   10:00:00   A\r\n0001    9:00   B\r\n0001   \r\n0001   25:61:00   C\r\n");
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("s.txt"), bytes);
    const PreparedLapFile plain = PrepareLapFile(path);
    const PreparedLapFile zero = PrepareLapFile(path, KeepBytes::No, 0);
    QCOMPARE(zero.lines.text(), plain.lines.text());
    QCOMPARE(zero.lines.toStringList(), plain.lines.toStringList());
    QCOMPARE(zero.lines.size(), qsizetype(4));

    // A correction leaves the file recognisable as the same content.
    const QString good = writeFile(dir, QStringLiteral("g.txt"), "0001   10:00:00   A\r\n");
    LapState state(rootCollator());
    RecordLapFile(state, PrepareLapFile(good, KeepBytes::No, 30));
    const QString copy = writeFile(dir, QStringLiteral("copy.txt"), "0001   10:00:00   A\r\n");
    // The recorded file has another path and was shifted by 30 seconds, while the copy is
    // unshifted. Finding it at index 0 therefore means that neither path nor offset has to agree.
    QCOMPARE(FindImportedFile(state, PrepareLapFile(copy)), std::optional<std::size_t>(0));
}

void TestClockOffset::replaceKeepsPlace()
{
    QTemporaryDir dir;
    const QString a = writeFile(dir, QStringLiteral("a.txt"), "0001   10:00:00   A\n0002   10:01:00   A\n");
    const QString b = writeFile(dir, QStringLiteral("b.txt"), "0001   10:05:00   B\n");
    const QString c = writeFile(dir, QStringLiteral("c.txt"), "0002   23:59:30   C\n");
    LapState state(rootCollator());
    for (const QString &path : {a, b, c})
        RecordLapFile(state, PrepareLapFile(path));
    SortAllLaps(state);

    // The index is the place in ImportedFiles, here in import order: a is 0, b is 1, c is 2. The
    // laps have already been sorted, so the replacement must find b's records among the others.
    // 10:05:00 - 600 s gives 09:55:00, which moves b's lap ahead of a's.
    ReplaceLapFile(state, 1, PrepareLapFile(b, KeepBytes::No, -600));
    ReplaceLapFile(state, 2, PrepareLapFile(c, KeepBytes::No, 60));
    SortAllLaps(state);

    // Importing the same files in the same order with the final offsets must give the same
    // listing, so a replacement leaves no trace of the earlier version.
    LapState fresh(rootCollator());
    RecordLapFile(fresh, PrepareLapFile(a));
    RecordLapFile(fresh, PrepareLapFile(b, KeepBytes::No, -600));
    RecordLapFile(fresh, PrepareLapFile(c, KeepBytes::No, 60));
    SortAllLaps(fresh);
    QCOMPARE(BuildLapListing(state), BuildLapListing(fresh));
    QCOMPARE(state.TotalLaps, 4);
    QCOMPARE(state.ImportedFiles.size(), std::size_t(3));
    QCOMPARE(state.ImportedFiles[1].path, b);
    QCOMPARE(state.ImportedFiles[1].clockOffsetSeconds, -600);
    QCOMPARE(state.ImportedFiles[2].path, c);
    QCOMPARE(markedTexts(state, 1), texts({"09:55:00_B", "10:00:00_A"}));
    QCOMPARE(markedTexts(state, 2), texts({"00:00:30_C", "10:01:00_A"}));

    // Back to no correction, then taken out: nothing of the corrected records stays.
    ReplaceLapFile(state, 1, PrepareLapFile(b));
    QCOMPARE(markedTexts(state, 1), texts({"10:00:00_A", "10:05:00_B"}));
    RemoveLapFile(state, 1);
    SortAllLaps(state);
    QCOMPARE(markedTexts(state, 1), texts({"10:00:00_A"}));
    QCOMPARE(state.TotalLaps, 3);
}

void TestClockOffset::offsetText()
{
    QCOMPARE(ClockOffsetText(12), QStringLiteral("+12 s"));
    QCOMPARE(ClockOffsetText(-3600), QStringLiteral("-3600 s"));
    QCOMPARE(ClockOffsetText(0), QString());
}

using Differences = QList<QPair<int, int>>; // (difference in seconds, how many pairs)

// Lets the column travel through Qt's meta-type system to QFETCH. The alias is needed because the
// macro would split the bare type at the comma inside QPair<int, int>.
Q_DECLARE_METATYPE(Differences)

void TestClockOffset::matchRule_data()
{
    // Each (d, k) row makes k runners of their own, each seen once by both stations with the
    // reference d seconds later; every pair stands alone.
    QTest::addColumn<Differences>("differences");
    QTest::addColumn<int>("extraFilePassages"); // the file's passages the reference never saw
    QTest::addColumn<int>("matched");
    // Suggestions stay within 600 seconds either way, so -9999 cannot be mistaken for one.
    QTest::addColumn<int>("suggestion"); // -9999: none
    // The medians of the first and last third, when uneven. Every passage here has one time,
    // so the pairs go by difference within it.
    QTest::addColumn<QString>("uneven");

    QTest::newRow("one offset") << Differences{{47, 12}} << 0 << 12 << 47 << QString();
    QTest::newRow("nine are too few") << Differences{{47, 9}} << 0 << 9 << -9999 << QString();
    QTest::newRow("ten are enough") << Differences{{-30, 10}} << 0 << 10 << -30 << QString();
    // Ten matched of 30 passages is a third exactly; of 31 it is less.
    QTest::newRow("a third of the file") << Differences{{5, 10}} << 20 << 10 << 5 << QString();
    QTest::newRow("less than a third") << Differences{{5, 10}} << 21 << 10 << -9999 << QString();
    // Equal counts at -4 and 4 (each window holds one group): the smaller |s|, then the smaller s.
    QTest::newRow("tie goes to the smaller second") << Differences{{-5, 10}, {5, 10}} << 0 << 10 << -5 << QString();
    // s = 3 and s = 4 both count 10; s = 3 wins and matches both groups: the lower middle.
    QTest::newRow("even count: lower middle") << Differences{{3, 5}, {4, 5}} << 0 << 10 << 3 << QString();
    // Both groups match, and the sixth of the eleven sorted differences is 4. The thirds have
    // medians 3 and 4; one second apart does not yet count as uneven, whereas 20 and 22 in the
    // next row do.
    QTest::newRow("odd count: the middle") << Differences{{3, 5}, {4, 6}} << 0 << 11 << 4 << QString();
    // Within two seconds of the best second they match, three away they do not.
    // Best s = 21 (20 to 22 hold 13): 19 to 23 match, 24 is three away.
    QTest::newRow("slack of two") << Differences{{20, 10}, {22, 3}, {24, 4}} << 0 << 13 << 20 << u"20 22"_s;
    QTest::newRow("the window's edge") << Differences{{600, 10}} << 0 << 10 << 600 << QString();
    // Differences beyond 600 are not even counted: 601 is only a second away from the permitted
    // 600, yet nothing matches.
    QTest::newRow("beyond the window") << Differences{{601, 10}, {-601, 10}} << 0 << 0 << -9999 << QString();
    // The count is compared before the size of the shift, so 250 with eleven pairs beats -100 with
    // ten.
    QTest::newRow("the most common wins") << Differences{{-100, 10}, {250, 11}} << 0 << 11 << 250 << QString();
}

void TestClockOffset::matchRule()
{
    QFETCH(Differences, differences);
    QFETCH(int, extraFilePassages);
    QFETCH(int, matched);
    QFETCH(int, suggestion);
    QFETCH(QString, uneven);
    std::vector<Passage> file;
    std::vector<Passage> reference;
    // Runs on across the groups, so no runner number occurs twice and each file passage has just
    // one possible partner.
    qint16 number = 1;
    for (const auto &[d, k] : differences) {
        for (int i = 0; i < k; ++i, ++number) {
            file.push_back({number, 36000});
            reference.push_back({number, 36000 + d});
        }
    }
    // After the loop above, number is the first unused one, so these passages have no counterpart
    // in the reference.
    for (int i = 0; i < extraFilePassages; ++i)
        file.push_back({qint16(number + i), 36000});
    // Unsorted input would break the walk: sorted as PassagesOf sorts.
    file = ShiftedPassages(std::move(file), 0);
    reference = ShiftedPassages(std::move(reference), 0);
    // The file goes first. A positive suggestion means the reference is later, so it is the number
    // of seconds to add to the file's times.
    const ClockMatch match = MatchClocks(file, reference);
    QCOMPARE(match.matched, qint64(matched));
    QCOMPARE(match.suggestion.value_or(-9999), suggestion);
    QCOMPARE(match.uneven ? u"%1 %2"_s.arg(match.uneven->first).arg(match.uneven->second) : QString(), uneven);
}

// Times as the station's clock said them, whatever correction the texts carry; wrapping
// past midnight both ways; any text not hh:mm:ss keeps the file out.
void TestClockOffset::passagesOfLines()
{
    TextLines lines = SplitTextLines(u"0002   00:00:10   A\r\n0001   23:59:59   A\r\n0001   12:00:00   A\r\n"_s);
    // Parallel to the lines: entry i is the runner of line i. The result is ordered by runner and
    // then by time in seconds, not by line.
    const std::vector<qint16> numbers{2, 1, 1};
    const std::optional<std::vector<Passage>> plain = PassagesOfLines(numbers, lines);
    QVERIFY(plain);
    QCOMPARE(*plain, (std::vector<Passage>{{1, 43200}, {1, 86399}, {2, 10}}));
    // Texts corrected by +20 s: taken back to what the clock said.
    TextLines corrected = SplitTextLines(u"0002   00:00:30   A\r\n0001   00:00:19   A\r\n0001   12:00:20   A\r\n"_s);
    // 00:00:19 less 20 seconds is -1, which wraps to 86399. Sorting has to follow this step: as
    // written, 00:00:19 comes before 12:00:20, but the clock's own times are 86399 and 43200.
    QCOMPARE(PassagesOfLines(numbers, corrected, 20), plain);
    // The time columns of the second line hold "12:00" and three blanks. The good first line does
    // not help: the result is empty for the whole file.
    TextLines bad = SplitTextLines(u"0002   00:00:10   A\r\n0001   12:00      A\r\n"_s);
    QVERIFY(!PassagesOfLines({2, 1}, bad));
}

// Runs on a QCoreApplication, so no display is needed. The .moc include after it supplies the
// meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestClockOffset)
#include "test_clockoffset.moc"
