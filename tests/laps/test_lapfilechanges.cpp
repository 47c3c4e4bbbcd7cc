/*
 * Checks that changing recorded laps step by step ends in the same state as importing the
 * resulting files afresh. Text goes through prepared() into line records, which are then recorded,
 * appended, dropped or removed in a LapState, and stateText() turns two states into strings that
 * can be compared. A kept LapListing is driven the same way and held against a newly built one
 * after each step. Files are addressed by their index in the order of recording, so index 0 is the
 * first file recorded.
 */
#include "laps/lapfilechanges.h"
#include "laps/lapfileline.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "laps/laptable.h"
#include "laps/textlines.h"

#include <QTest>

#include <functional>

using namespace laps;
using namespace Qt::StringLiterals;

namespace {

// One collator serves the states of these tests, so two states that are compared order their texts
// by the same rules.
const platform::Collator &rootCollator()
{
    static const platform::Collator collator{QByteArray("root")};
    return collator;
}

// firstLine is the place the first of these lines has in its file: a file that already holds two
// lines goes on with 3.
PreparedLapFile prepared(const QByteArray &bytes, qint64 firstLine = 1)
{
    return PrepareLapLines(u"s.txt"_s, SplitTextLines(DecodeLapFileBytes(bytes)), 0, firstLine);
}

// The listing, the lap total and every participant's count, as one text.
QString stateText(LapState &state)
{
    // Sorting changes the state, hence the non-const parameter. One lap each for participants 1
    // and 2 gives, for example, 0001 10:00:00_A|0002 10:00:10_A|2|1:1|2:1.
    SortAllLaps(state);
    QStringList parts = BuildLapListing(state);
    parts.append(QString::number(state.TotalLaps));
    for (int n = 1; n <= MaxParticipants; ++n)
        if (state.ParticipantTable[n].LapCount != 0)
            parts.append(u"%1:%2"_s.arg(n).arg(state.ParticipantTable[n].LapCount));
    return parts.join(u'|');
}

} // namespace

class TestLapFileChanges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineImportsAsWritten_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one") << 1 << u"00:00:00"_s << "0001   00:00:00   H\r\n"_ba;
        QTest::newRow("forty-two") << 42 << u"12:03:45"_s << "0042   12:03:45   H\r\n"_ba;
        QTest::newRow("highest") << 3000 << u"23:59:59"_s << "3000   23:59:59   H\r\n"_ba;
    }

    void lineImportsAsWritten()
    {
        QFETCH(int, number);
        QFETCH(QString, time);
        QFETCH(QByteArray, bytes);
        const QByteArray line = LapFileLine(number, time, u"H");
        QCOMPARE(line, bytes);
        // Written twice, so that the line end has to part the two records and must not leave a
        // third, empty one.
        const PreparedLapFile file = prepared(line + line);
        QCOMPARE(file.lines.size(), 2);
        QCOMPARE(file.numbers, (std::vector<qint16>{qint16(number), qint16(number)}));
        const LapLineFields fields = SplitLapLine(file.lines[1]);
        QCOMPARE(fields.time.toString(), time);
        QCOMPARE(fields.mark.toString(), u"H"_s);
    }

    // Lines added to a file, and taken off its end again, leave what importing the file as it
    // then stands gives.
    void appendAndDrop()
    {
        const QByteArray a = "0001   10:00:00   A\r\n0002   10:00:10   A\r\n"_ba;
        const QByteArray b = "0001   09:00:00   B\r\n0003   10:00:20   B\r\n0001   10:00:00   a\r\n"_ba;
        const QByteArray other = "0001   11:00:00   C\r\n"_ba;
        LapState grown(rootCollator());
        RecordLapFile(grown, prepared(a));
        // Sorted here so that the append below meets lists already in order; the second file then
        // makes file 0 no longer the last one recorded.
        SortAllLaps(grown);
        RecordLapFile(grown, prepared(other));
        // The last line of b repeats a time of participant 1 with mark a instead of A. The two
        // compare equal, so the state texts match only if both routes leave the pair in the same
        // order.
        QCOMPARE(AppendLapLines(grown, 0, prepared(b, 3)), 3);
        QCOMPARE(grown.ImportedFiles[0].lines, 5);

        LapState whole(rootCollator());
        RecordLapFile(whole, prepared(a + b));
        RecordLapFile(whole, prepared(other));
        QCOMPARE(stateText(grown), stateText(whole));

        DropLastLapLines(grown, 0, 2);
        LapState shorter(rootCollator());
        // A line is 21 bytes long with its CR LF, so first(21) is the one line of b that remains
        // after two of its three are dropped.
        RecordLapFile(shorter, prepared(a + b.first(21)));
        RecordLapFile(shorter, prepared(other));
        QCOMPARE(stateText(grown), stateText(shorter));
        QCOMPARE(grown.ImportedFiles[0].lines, 3);

        // Taken out whole afterwards: nothing of the file stays.
        RemoveLapFile(grown, 0);
        LapState rest(rootCollator());
        RecordLapFile(rest, prepared(other));
        QCOMPARE(stateText(grown), stateText(rest));
    }

    // The listing kept from step to step names exactly the lines that changed and ends equal to
    // the listing made afresh, whatever the step: lines added, taken off, a file removed, all
    // cleared.
    void listingFollowsChanges()
    {
        LapState state(rootCollator());
        LapListing listing;
        const auto withLaps = [&state] {
            QList<int> numbers;
            for (int n = 1; n <= MaxParticipants; ++n)
                if (state.ParticipantTable[n].LapCount != 0)
                    numbers.append(n);
            return numbers;
        };
        // expected holds the changed participants in ascending order, whatever the order of the
        // file lines. before must be read ahead of the change, as hadLine is checked against it.
        const auto step = [&](const char *what, const std::function<void()> &change, const QList<int> &expected) {
            const QList<int> before = withLaps();
            change();
            SortAllLaps(state);
            const std::optional<std::vector<LapListing::Change>> changes = listing.update(state);
            QVERIFY2(changes, what);
            QList<int> changed;
            for (const LapListing::Change &c : *changes) {
                changed.append(c.number);
                QCOMPARE(c.hadLine, before.contains(c.number));
                QCOMPARE(c.hasLine, state.ParticipantTable[c.number].LapCount != 0);
            }
            QVERIFY2(changed == expected, what);
            QCOMPARE(listing.lines(), BuildLapListing(state));
            QCOMPARE(listing.lineCount(), BuildLapListing(state).size());
        };
        // Has to come before the steps: a first update reports no changes, and step() would fail
        // on that.
        QVERIFY(!listing.update(state)); // the first update makes every line
        step("a file", [&] { RecordLapFile(state, prepared("0007   10:00:00   A\r\n0002   10:00:10   A\r\n"_ba)); },
             {2, 7});
        step("lines added",
             [&] { AppendLapLines(state, 0, prepared("0002   09:00:00   A\r\n0005   10:01:00   A\r\n"_ba, 3)); },
             {2, 5});
        step("a second file", [&] { RecordLapFile(state, prepared("3000   11:00:00   B\r\n"_ba)); }, {3000});
        // The last line of file 0 was the single lap of participant 5, so the listing loses that
        // line: hadLine is true, hasLine false.
        step("lines taken off", [&] { DropLastLapLines(state, 0, 1); }, {5});
        step("nothing", [] {}, {});
        step("a file removed", [&] { RemoveLapFile(state, 0); }, {2, 7});
        step("all cleared", [&] { ClearLaps(state); }, {3000});
        // Another state is listed afresh.
        LapState other(rootCollator());
        RecordLapFile(other, prepared("0001   10:00:00   A\r\n"_ba));
        QVERIFY(!listing.update(other));
        QCOMPARE(listing.lines(), BuildLapListing(other));
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLapFileChanges)
#include "test_lapfilechanges.moc"
