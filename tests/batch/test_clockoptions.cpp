#include "batch/batchrun.h"
#include "batch/clockoptions.h"
#include "event/eventfile.h"
#include "tests/support/batchrunner.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return testsupport::writeFixture(dir.path(), name, bytes);
}

using RunResult = testsupport::BatchResult;

RunResult run(const QStringList &arguments)
{
    return testsupport::runBatch(arguments);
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
        QTest::newRow("two files, both forms")
            << QStringList{u"--clock-offset"_s, u"a.txt=12"_s, u"--clock-offset=b=c.txt=-3600"_s} << QString() << 12
            << -3600;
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
        QTest::newRow("no file") << QStringList{u"--clock-offset==12"_s}
                                 << u"Ungültiger Wert für --clock-offset: \"=12\" (erwartet DATEI=SEKUNDEN, Sekunden "
                                    "von -3600 bis 3600)"_s
                                 << 0 << 0;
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
        const RunResult shifted = ::run({u"--listing"_s, u"-"_s, u"--clock-offset"_s, a + u"=15"_s, a, b});
        QCOMPARE(shifted.err, QString());
        QCOMPARE(shifted.status, batch::ExitOk);
        QCOMPARE(shifted.out, QByteArray("0001 00:00:05_A 00:05:00_B 00:10:15_A\r\n"));

        const QString bad = writeFile(dir, u"bad.txt"_s, "0001   10:00:00   A\r\n0002   10:00      A\r\n");
        const RunResult refused = ::run({u"--clock-offset="_s + bad + u"=-1"_s, a, bad});
        QCOMPARE(refused.status, batch::ExitFailed);
        QCOMPARE(refused.out, QByteArray());
        QCOMPARE(refused.err,
                 u"''10:00   '' kann nicht um die Uhrzeitkorrektur verschoben werden.\n  in %1, Zeile 2\n"_s.arg(bad));

        const QString listing = dir.filePath(u"listing.txt"_s);
        const RunResult unknown = ::run({u"--listing"_s, listing, u"--clock-offset=c.txt=1"_s, a});
        QCOMPARE(unknown.status, batch::ExitUsage);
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

        QVERIFY(QFile::remove(a));
        const RunResult stored = ::run({u"--event"_s, first, u"--listing"_s, u"-"_s});
        QCOMPARE(stored.err, QString());
        QCOMPARE(stored.out, QByteArray("0001 00:00:05_A 00:05:00_B 00:10:15_A\r\n"));

        const QString second = dir.filePath(u"zweite.sponsorenlauf"_s);
        const RunResult overridden = ::run({u"--event"_s, first, u"--new-event"_s, second, u"--listing"_s, u"-"_s,
                                            u"--clock-offset=a.txt=-10"_s, u"--clock-offset=b.txt=0"_s});
        QCOMPARE(overridden.err, QString());
        QCOMPARE(overridden.out, QByteArray("0001 00:05:00_B 00:09:50_A 23:59:40_A\r\n"));
        QCOMPARE(offsets(second), (QList<int>{-10, 0}));
        QCOMPARE(offsets(first), (QList<int>{15, 0}));

        const QString listing = dir.filePath(u"listing.txt"_s);
        const RunResult unknown = ::run({u"--event"_s, first, u"--listing"_s, listing, u"--clock-offset=c.txt=1"_s, b});
        QCOMPARE(unknown.status, batch::ExitUsage);
        QVERIFY(!QFile::exists(listing));
        QCOMPARE(unknown.err,
                 u"sponsorenlauf-batch: --clock-offset nennt c.txt, das ist keine der angegebenen Rundendateien\n"
                 "Aufruf: sponsorenlauf-batch --help\n"_s);
    }
};

QTEST_GUILESS_MAIN(TestClockOptions)
#include "test_clockoptions.moc"
