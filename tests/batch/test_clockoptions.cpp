/*
 * Tests how the batch tool corrects station clocks: parsing --clock-offset, shifting times in a
 * listing, keeping offsets in an event, and deriving offsets with --suggest-clock-offsets. Most
 * tests write small lap files to a temporary folder, run the tool on them and compare exit status,
 * standard output and error text. For the suggestions, makeStation invents the passages two
 * stations would record, stationBytes turns them into lap files, and bruteForce works out the
 * expected answer slowly and independently. The same passages are then handed to
 * session::SuggestClockOffsets directly, so the printed line and the session code are checked
 * against one expectation.
 */
#include "batch/batchrun.h"
#include "batch/clockoptions.h"
#include "event/eventfile.h"
#include "laps/clockoffset.h"
#include "laps/lapfileline.h"
#include "session/clocksuggestions.h"
#include "tests/support/batchrunner.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return testsupport::writeFixture(dir.path(), name, bytes);
}

using RunResult = testsupport::BatchResult;

// The test class has a slot called run as well, which hides this function inside the class; its
// members therefore have to write ::run.
RunResult run(const QStringList &arguments)
{
    return testsupport::runBatch(arguments);
}

// A run of `runners` runners, `laps` passages each, as two stations at one line see it: the
// reference's clock is right, the other's shows the true time minus error(true time). A
// station leaves out the runners `sees` refuses. Seconds since midnight per start number.
struct Station {
    std::vector<std::pair<int, int>> passages; // number, time as the station wrote it
};

// Start number and lap alone determine the true times, so two calls with the same counts describe
// the same race and differ just in clock error and in what was seen. A lap takes 200 to 399
// seconds, which keeps two passages of one runner at least 200 seconds apart. The error is
// subtracted: a positive one means the clock is behind, and the suggested correction is that same
// positive number. The result is grouped by runner, not sorted by time.
Station makeStation(int runners, int laps, const std::function<int(int)> &error,
                    const std::function<bool(int number, int lap)> &sees)
{
    Station station;
    for (int number = 1; number <= runners; ++number) {
        // Runner 1 starts from 36007; the first lap adds 200 + 37, so the true time is 36244, or
        // 10:04:04. With an error of 47 the station writes 36197, or 10:03:17.
        int t = 10 * 3600 + number * 7;
        for (int lap = 0; lap < laps; ++lap) {
            // The time advances even for a passage the station misses. Otherwise one missed lap
            // would shift all later passages of that runner and the two stations would no longer
            // describe the same race.
            t += 200 + (number * 37 + lap * 53) % 200;
            if (sees(number, lap))
                station.passages.emplace_back(number, t - error(t));
        }
    }
    return station;
}

QByteArray stationBytes(const Station &station, char mark)
{
    QByteArray bytes;
    for (const auto &[number, t] : station.passages) {
        // Two digits with leading zeros give the hh:mm:ss form that the suggestion needs: 36244
        // becomes 10:04:04. There is no wrap at midnight, so times must stay below 86400, which
        // races starting at ten o'clock do.
        const QString time = u"%1:%2:%3"_s.arg(t / 3600, 2, 10, QChar(u'0'))
                                 .arg(t / 60 % 60, 2, 10, QChar(u'0'))
                                 .arg(t % 60, 2, 10, QChar(u'0'));
        bytes += laps::LapFileLine(number, time, QString(QChar::fromLatin1(mark)));
    }
    return bytes;
}

// The rule as written, every pair against every pair: the check of the fast walk.
struct Expected {
    // Counts pairs of passages near the best shift. It is filled in even when there are too few of
    // them for a suggestion.
    qint64 matched = 0;
    // Seconds to add to the file's times; unset when too few pairs matched.
    std::optional<int> suggestion;
    // Median difference at the start and at the end of the run, set when they are at least 2
    // seconds apart.
    std::optional<std::pair<int, int>> uneven;
};

// Collects the differences between passages of the same runner, lets each whole second from -600
// to 600 count the differences close to it, and takes the median around the winner. The difference
// is corrected reference minus file, so a file 47 seconds behind a reference that is itself
// corrected by 10 gives 57. Cost grows with the product of both passage counts, which is fine for
// the small stations here.
Expected bruteForce(const Station &file, const Station &reference, int referenceOffset)
{
    std::vector<std::pair<int, int>> pairs; // file time, difference
    // The window of 600 seconds is longer than a lap, so a passage is also paired with
    // neighbouring laps. Those wrong pairs scatter because lap times vary, while the right ones
    // pile up at one difference.
    for (const auto &[fn, ft] : file.passages)
        for (const auto &[rn, rt] : reference.passages)
            if (fn == rn && std::abs(rt + referenceOffset - ft) <= 600)
                pairs.emplace_back(ft, rt + referenceOffset - ft);
    int best = 0;
    // Starting below zero lets the first shift win even with no pairs at all; the ties that follow
    // then lead to 0.
    qint64 bestCount = -1;
    for (int s = -600; s <= 600; ++s) {
        const qint64 count = std::count_if(pairs.begin(), pairs.end(),
                                           [s](const auto &p) { return p.second >= s - 1 && p.second <= s + 1; });
        // On a tie the shift nearer to zero wins. Between -s and s the negative one stays, because
        // it is tried first and the comparison is strict.
        if (count > bestCount || (count == bestCount && std::abs(s) < std::abs(best))) {
            best = s;
            bestCount = count;
        }
    }
    std::vector<std::pair<int, int>> matched;
    // The vote accepts 1 second either side, this selection 2, so a slightly drifting clock still
    // keeps pairs a little off the peak.
    for (const auto &p : pairs)
        if (p.second >= best - 2 && p.second <= best + 2)
            matched.push_back(p);
    Expected expected;
    expected.matched = qint64(matched.size());
    // A suggestion needs at least 10 pairs and at least a third as many pairs as the file has
    // passages. With 300 pairs for 1200 passages, 900 is less than 1200 and there is none.
    if (matched.size() < 10 || matched.size() * 3 < file.passages.size())
        return expected;
    // Takes the lower of the two middle values when the count is even: of four values, the one at
    // index 1. The list must not be empty, which the minimum of 10 pairs ensures for the thirds
    // too.
    const auto median = [](std::vector<int> values) {
        std::sort(values.begin(), values.end());
        return values[(values.size() - 1) / 2];
    };
    std::vector<int> all;
    for (const auto &p : matched)
        all.push_back(p.second);
    expected.suggestion = median(all);
    // Sorting by file time puts the start of the run first, which the comparison of the two ends
    // relies on.
    std::sort(matched.begin(), matched.end());
    // Rounded down, so the remainder falls into the ignored middle: with 10 pairs the ends are
    // indexes 0 to 2 and 7 to 9.
    const std::size_t third = matched.size() / 3;
    std::vector<int> first;
    std::vector<int> last;
    for (std::size_t k = 0; k < third; ++k) {
        first.push_back(matched[k].second);
        last.push_back(matched[matched.size() - third + k].second);
    }
    // A gap of 1 second can come from rounding to whole seconds and does not count as uneven.
    if (std::abs(median(first) - median(last)) >= 2)
        expected.uneven = std::pair(median(first), median(last));
    return expected;
}

} // namespace

class TestClockOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::addColumn<int>("a");         // offsets of a.txt and b=c.txt when accepted
        QTest::addColumn<int>("bc");

        QTest::newRow("none") << QStringList{} << QString() << 0 << 0;
        // The second file name contains an equals sign itself, so the value has to be split at its
        // last one: b=c.txt and -3600. The row also covers the option with its value as a separate
        // argument and joined to it.
        QTest::newRow("two files, both forms")
            << QStringList{u"--clock-offset"_s, u"a.txt=12"_s, u"--clock-offset=b=c.txt=-3600"_s} << QString() << 12
            << -3600;
        // 3600 is still accepted and 3601 in the next row is not, which pins the limit from both
        // sides.
        QTest::newRow("plus sign and the limit")
            << QStringList{u"--clock-offset=a.txt=+3600"_s} << QString() << 3600 << 0;
        QTest::newRow("beyond an hour")
            << QStringList{u"--clock-offset=a.txt=3601"_s}
            << u"Ungültiger Wert für --clock-offset: \"a.txt=3601\" (erwartet DATEI=SEKUNDEN, Sekunden von -3600 bis "
               "3600)"_s
            << 0 << 0;
        QTest::newRow("no seconds") << QStringList{u"--clock-offset=a.txt"_s}
                                    << u"Ungültiger Wert für --clock-offset: \"a.txt\" (erwartet DATEI=SEKUNDEN, "
                                       "Sekunden von -3600 bis 3600)"_s
                                    << 0 << 0;
        QTest::newRow("not a number") << QStringList{u"--clock-offset"_s, u"a.txt=12s"_s}
                                      << u"Ungültiger Wert für --clock-offset: \"a.txt=12s\" (erwartet DATEI=SEKUNDEN, "
                                         "Sekunden von -3600 bis 3600)"_s
                                      << 0 << 0;
        // The value is what follows the first equals sign, here =12, which leaves an empty file
        // name.
        QTest::newRow("no file") << QStringList{u"--clock-offset==12"_s}
                                 << u"Ungültiger Wert für --clock-offset: \"=12\" (erwartet DATEI=SEKUNDEN, Sekunden "
                                    "von -3600 bis 3600)"_s
                                 << 0 << 0;
        // Names are compared as written: ./a.txt does not match the argument a.txt, although both
        // lead to the same file.
        QTest::newRow("unknown file") << QStringList{u"--clock-offset=./a.txt=5"_s}
                                      << u"--clock-offset nennt ./a.txt, das ist keine der angegebenen Rundendateien"_s
                                      << 0 << 0;
        QTest::newRow("file twice") << QStringList{u"--clock-offset=a.txt=5"_s, u"--clock-offset=a.txt=6"_s}
                                    << u"--clock-offset ist für a.txt zweimal angegeben"_s << 0 << 0;
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(int, a);
        QFETCH(int, bc);
        // Handles both kinds of row. If parsing succeeds where an error is expected, the first
        // check fails; if it throws where none is expected, the message is compared with an empty
        // text and so appears in the failure.
        try {
            const batch::Options options = batch::ParseArguments(arguments + QStringList{u"a.txt"_s, u"b=c.txt"_s});
            QVERIFY2(error.isEmpty(), "accepted");
            QCOMPARE(options.clock.offsetFor(u"a.txt"_s), a);
            QCOMPARE(options.clock.offsetFor(u"b=c.txt"_s), bc);
        } catch (const batch::UsageError &e) {
            QCOMPARE(e.message, error);
        }
    }

    // The corrected times reach the outputs; a refused file names file and line; a wrong call
    // exits with 2 and writes nothing.
    void run()
    {
        QTemporaryDir dir;
        const QString a = writeFile(dir, u"a.txt"_s, "0001   23:59:50   A\r\n0001   00:10:00   A\r\n");
        const QString b = writeFile(dir, u"b.txt"_s, "0001   00:05:00   B\r\n");
        // Adding 15 seconds carries 23:59:50 past midnight to 00:00:05, so that passage must move
        // to the front of the listing. The file b.txt has no correction and keeps 00:05:00.
        const RunResult shifted = ::run({u"--listing"_s, u"-"_s, u"--clock-offset"_s, a + u"=15"_s, a, b});
        QCOMPARE(shifted.err, QString());
        QCOMPARE(shifted.status, batch::ExitOk);
        QCOMPARE(shifted.out, QByteArray("0001 00:00:05_A 00:05:00_B 00:10:15_A\r\n"));

        // The time in the second line lacks its seconds, so there is nothing to shift by a second.
        const QString bad = writeFile(dir, u"bad.txt"_s, "0001   10:00:00   A\r\n0002   10:00      A\r\n");
        const RunResult refused = ::run({u"--clock-offset="_s + bad + u"=-1"_s, a, bad});
        QCOMPARE(refused.status, batch::ExitFailed);
        QCOMPARE(refused.out, QByteArray());
        QCOMPARE(refused.err,
                 u"''10:00   '' kann nicht um die Uhrzeitkorrektur verschoben werden.\n  in %1, Zeile 2\n"_s.arg(bad));

        const QString listing = dir.filePath(u"listing.txt"_s);
        const RunResult unknown = ::run({u"--listing"_s, listing, u"--clock-offset=c.txt=1"_s, a});
        QCOMPARE(unknown.status, batch::ExitUsage);
        // The refusal must come before any output is opened; even an empty listing would fail
        // here.
        QVERIFY(!QFile::exists(listing));
        QVERIFY(unknown.err.contains(u"keine der angegebenen Rundendateien"_s));
    }

    // A new event keeps each file's correction with its bytes as read; reading the event applies
    // them, and a correction on the command line for one of its files wins.
    void withEvent()
    {
        QTemporaryDir dir;
        const QString a = writeFile(dir, u"a.txt"_s, "0001   23:59:50   A\r\n0001   00:10:00   A\r\n");
        const QString b = writeFile(dir, u"b.txt"_s, "0001   00:05:00   B\r\n");
        const QString first = dir.filePath(u"erste.sponsorenlauf"_s);
        const RunResult made =
            ::run({u"--new-event"_s, first, u"--listing"_s, u"-"_s, u"--clock-offset"_s, a + u"=15"_s, a, b});
        QCOMPARE(made.err, QString());
        QCOMPARE(made.status, batch::ExitOk);
        QCOMPARE(made.out, QByteArray("0001 00:00:05_A 00:05:00_B 00:10:15_A\r\n"));
        // Reads the stored corrections in file order. For a.txt it also checks the stored bytes; a
        // difference appends -99999, a value outside the permitted range, so the comparison of the
        // lists fails.
        const auto offsets = [](const QString &path) {
            event::EventFile file(path, event::EventFile::Access::ReadOnly);
            QList<int> found;
            for (const event::StoredFile &stored : file.read(true).lapFiles) {
                found.append(stored.clockOffsetSeconds);
                if (stored.name == u"a.txt"_s && stored.bytes != "0001   23:59:50   A\r\n0001   00:10:00   A\r\n")
                    found.append(-99999); // the bytes as read, not as corrected
            }
            return found;
        };
        QCOMPARE(offsets(first), (QList<int>{15, 0}));

        // With the station file gone, the next run can take these passages from nowhere but the
        // event.
        QVERIFY(QFile::remove(a));
        const RunResult stored = ::run({u"--event"_s, first, u"--listing"_s, u"-"_s});
        QCOMPARE(stored.err, QString());
        QCOMPARE(stored.out, QByteArray("0001 00:00:05_A 00:05:00_B 00:10:15_A\r\n"));

        const QString second = dir.filePath(u"zweite.sponsorenlauf"_s);
        // The option names the stored file, not a path. The -10 replaces the stored 15 and is
        // applied to the bytes as read: 23:59:50 becomes 23:59:40, where a sum of both would give
        // 23:59:55.
        const RunResult overridden = ::run({u"--event"_s, first, u"--new-event"_s, second, u"--listing"_s, u"-"_s,
                                            u"--clock-offset=a.txt=-10"_s, u"--clock-offset=b.txt=0"_s});
        QCOMPARE(overridden.err, QString());
        QCOMPARE(overridden.out, QByteArray("0001 00:05:00_B 00:09:50_A 23:59:40_A\r\n"));
        // The new event stores the corrections in effect, while the event that was read keeps its
        // own.
        QCOMPARE(offsets(second), (QList<int>{-10, 0}));
        QCOMPARE(offsets(first), (QList<int>{15, 0}));

        const QString listing = dir.filePath(u"listing.txt"_s);
        // The name c.txt is neither in the event nor on the command line, so both sources together
        // must be searched before refusing.
        const RunResult unknown = ::run({u"--event"_s, first, u"--listing"_s, listing, u"--clock-offset=c.txt=1"_s, b});
        QCOMPARE(unknown.status, batch::ExitUsage);
        QVERIFY(!QFile::exists(listing));
        QCOMPARE(unknown.err,
                 u"sponsorenlauf-batch: --clock-offset nennt c.txt, das ist keine der angegebenen Rundendateien\n"
                 "Aufruf: sponsorenlauf-batch --help\n"_s);
    }

    // Stations with known clock errors against the first file; each line as the rule gives it,
    // computed here the slow way, and the known error where there is one.
    void suggestions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("referenceOffset");
        QTest::addColumn<int>("known"); // the error built in (drifting: at the end), -9999: no suggestion
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("constant offset") << 1 << 0 << 47;
        QTest::newRow("running ahead") << 2 << 0 << -120;
        // The file is 47 seconds behind the true time and the reference is moved by 10, so the
        // file needs 57 to agree with it.
        QTest::newRow("reference corrected too") << 1 << 10 << 57;
        QTest::newRow("drifting clock") << 3 << 0 << 6; // from 0 to 6 s
        QTest::newRow("runners split between stations") << 4 << 0 << -9999;
        QTest::newRow("one station misses most") << 5 << 0 << -9999;
    }

    void suggestions()
    {
        QFETCH(int, kind);
        QFETCH(int, referenceOffset);
        QFETCH(int, known);
        const int runStart = 10 * 3600;
        // At 400 seconds a lap this lies just beyond the longest lap of 399. It sets the scale of
        // the drift.
        const int runEnd = runStart + 20 * 400;
        const auto right = [](int) { return 0; };
        const auto all = [](int, int) { return true; };
        // The other station misses a passage now and then.
        const auto most = [](int, int lap) { return lap % 10 != 3; };
        Station reference = makeStation(60, 20, right, all);
        Station file;
        switch (kind) {
        case 0:
            file = makeStation(60, 20, right, most);
            break;
        case 1:
            file = makeStation(
                60, 20, [](int) { return 47; }, most);
            break;
        case 2:
            file = makeStation(
                60, 20, [](int) { return -120; }, most);
            break;
        case 3:
            // Integer division makes the error grow in whole-second steps, one about every 1333
            // seconds: 1333 seconds into the run it is still 0, at 1334 it is 1.
            file = makeStation(
                60, 20, [=](int t) { return 6 * (t - runStart) / (runEnd - runStart); }, most);
            break;
        case 4:
            // The stations share no start number, so no pair can form however well the clocks
            // agree.
            reference = makeStation(60, 20, right, [](int n, int) { return n % 2 == 0; });
            file = makeStation(
                60, 20, [](int) { return 47; }, [](int n, int) { return n % 2 == 1; });
            break;
        default:
            // The reference sees a quarter of the runners only.
            reference = makeStation(60, 20, right, [](int n, int) { return n <= 15; });
            // The file has 1200 passages and the reference 300, so a quarter can match, which is
            // below the required third.
            file = makeStation(
                60, 20, [](int) { return 47; }, all);
            break;
        }

        QTemporaryDir dir;
        const QString a = writeFile(dir, u"station_A.txt"_s, stationBytes(reference, 'A'));
        const QString b = writeFile(dir, u"station_B.txt"_s, stationBytes(file, 'B'));
        QStringList arguments{u"--suggest-clock-offsets"_s, a, b};
        if (referenceOffset != 0)
            arguments << u"--clock-offset"_s << u"%1=%2"_s.arg(a).arg(referenceOffset);
        const RunResult result = ::run(arguments);
        QCOMPARE(result.err, QString());
        QCOMPARE(result.status, batch::ExitOk);

        const Expected expected = bruteForce(file, reference, referenceOffset);
        const QString second = expected.suggestion
            ? u"station_B.txt: %1 s (%2 gemeinsame Durchgänge mit station_A.txt)"_s.arg(*expected.suggestion)
                  .arg(expected.matched)
            : u"station_B.txt: kein Vorschlag (zu wenige gemeinsame Durchgänge)"_s;
        QCOMPARE(QString::fromUtf8(result.out), u"station_A.txt: Bezugsdatei\n"_s + second + u'\n');
        // A drifting clock has no single right answer, so the suggestion is only held between 0
        // and the end of the drift.
        if (kind == 3) // somewhere within the drift
            QVERIFY(expected.suggestion && *expected.suggestion >= 0 && *expected.suggestion <= known);
        else
            QCOMPARE(expected.suggestion.value_or(-9999), known);
        // The reference saw everything, so each passage of the file must find exactly its own
        // partner: none lost and no neighbouring lap counted.
        if (known != -9999 && kind != 3)
            QCOMPARE(expected.matched, qint64(file.passages.size()));

        // The window's dialog says whether the clock runs unevenly from the same derivation.
        std::vector<session::ClockFile> files;
        for (const auto &[station, offset, name] :
             {std::tuple(&reference, referenceOffset, u"station_A.txt"_s), std::tuple(&file, 0, u"station_B.txt"_s)}) {
            std::vector<laps::Passage> passages;
            for (const auto &[number, t] : station->passages)
                passages.push_back({qint16(number), t});
            // makeStation groups passages by runner, so they are put in order before being handed
            // over.
            std::sort(passages.begin(), passages.end());
            files.push_back({name, passages, offset});
        }
        // Index 1 is the second file; index 0 belongs to the reference.
        const session::ClockSuggestion found = session::SuggestClockOffsets(files)[1];
        QCOMPARE(found.unevenText(),
                 expected.uneven ? u"Die Uhr dieser Station läuft ungleichmäßig (am Anfang %1 s, am Ende %2 s)."_s
                                       .arg(expected.uneven->first)
                                       .arg(expected.uneven->second)
                                 : QString());
        // Checks the expectation itself: of the kinds here, the drifting clock alone may be called
        // uneven.
        QCOMPARE(expected.uneven.has_value(), kind == 3);
    }

    // Files whose times are not all hh:mm:ss take no part; a third file is compared with the
    // first, not the second; the option stands alone.
    void suggestionEdges()
    {
        QTemporaryDir dir;
        const auto all = [](int, int) { return true; };
        const Station reference = makeStation(
            30, 10, [](int) { return 0; }, all);
        // Both later stations get the same times. If station_C were compared with station_B, its
        // suggestion would be 0 instead of 30.
        const Station late = makeStation(
            30, 10, [](int) { return 30; }, all);
        const QString a = writeFile(dir, u"station_A.txt"_s, stationBytes(reference, 'A'));
        const QString b = writeFile(dir, u"station_B.txt"_s, stationBytes(late, 'B'));
        const QString c = writeFile(dir, u"station_C.txt"_s, stationBytes(late, 'C'));
        const QString odd = writeFile(dir, u"hand.txt"_s, "0001   10:00:00   H\r\n0002   10:00      H\r\n");
        // The unusable file stands between the others, so it must neither stop the run nor affect
        // the file after it. All 30 runners times 10 laps are shared, hence 300.
        const RunResult result = ::run({u"--suggest-clock-offsets"_s, a, b, odd, c});
        QCOMPARE(result.status, batch::ExitOk);
        QCOMPARE(QString::fromUtf8(result.out),
                 u"station_A.txt: Bezugsdatei\n"
                 "station_B.txt: 30 s (300 gemeinsame Durchgänge mit station_A.txt)\n"
                 "hand.txt: kein Vorschlag (nicht alle Uhrzeiten haben die Form hh:mm:ss)\n"
                 "station_C.txt: 30 s (300 gemeinsame Durchgänge mit station_A.txt)\n"_s);

        // When the first file is the unusable one, no other takes its place as reference; the
        // message for station_B names it as the cause.
        const RunResult noReference = ::run({u"--suggest-clock-offsets"_s, odd, b});
        QCOMPARE(noReference.status, batch::ExitOk);
        QCOMPARE(QString::fromUtf8(noReference.out),
                 u"hand.txt: Bezugsdatei\n"
                 "station_B.txt: kein Vorschlag (nicht alle Uhrzeiten der Bezugsdatei hand.txt haben die Form "
                 "hh:mm:ss)\n"_s);

        const QString listing = dir.filePath(u"listing.txt"_s);
        const RunResult both = ::run({u"--suggest-clock-offsets"_s, u"--listing"_s, listing, a, b});
        QCOMPARE(both.status, batch::ExitUsage);
        QVERIFY(!QFile::exists(listing));
        QCOMPARE(both.err,
                 u"sponsorenlauf-batch: Die Option --suggest-clock-offsets steht ohne weitere Ausgaben\n"
                 "Aufruf: sponsorenlauf-batch --help\n"_s);
    }
};

QTEST_GUILESS_MAIN(TestClockOptions)
#include "test_clockoptions.moc"
