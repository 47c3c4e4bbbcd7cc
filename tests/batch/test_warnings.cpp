// The lines the batch tool prints beside its outputs: run as main() runs it, with standard
// output and standard error caught in files.
#include "batch/batchrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct RunResult {
    int status = -1;
    QString err;
};

QString readStream(std::FILE *stream)
{
    std::fflush(stream);
    std::rewind(stream);
    QByteArray bytes;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, qsizetype(got));
    return QString::fromUtf8(bytes);
}

RunResult run(const QStringList &arguments)
{
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    if (!out || !err)
        qFatal("no temporary streams");
    RunResult result;
    result.status = batch::Run(arguments, out, err);
    result.err = readStream(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// Four runners: 1 with laps of 200 and 300 s, 2 with laps of 100 s, 199 and 251 with one lap each.
// Under 180 s, 2 of 8 passages do not count (a quarter); under 250 s, 3 (37.5 %, shown as 38 %).
const QByteArray lapFile = "0001   10:00:00   A\r\n0001   10:03:20   B\r\n0001   10:08:20   A\r\n"
                           "0002   10:00:00   A\r\n0002   10:01:40   B\r\n0002   10:03:20   A\r\n"
                           "0199   10:00:00   A\r\n0251   10:00:00   A\r\n";
const QString warningAt250 =
    u"Achtung: Bei 250 s zählen 38 % der Durchgänge nicht. Mindestrundenzeit prüfen (Auswertung → "
    "Mindestrundenzeit wählen…)\n"_s;

} // namespace

class TestWarnings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { std::setlocale(LC_ALL, ""); }
    void minimumWarning_data();
    void minimumWarning();
    void numbersTheListsDoNotKnow();
    void listGivenAsLapFile();
};

void TestWarnings::minimumWarning_data()
{
    QTest::addColumn<QStringList>("options"); // output options; "@" stands for the folder
    QTest::addColumn<int>("min");
    QTest::addColumn<bool>("warned");

    QTest::newRow("summary, a quarter") << QStringList{u"--summary"_s, u"@/s.txt"_s} << 180 << false;
    QTest::newRow("summary") << QStringList{u"--summary"_s, u"@/s.txt"_s} << 250 << true;
    QTest::newRow("summary by default") << QStringList() << 250 << true;
    QTest::newRow("settlement") << QStringList{u"--settlement-csv"_s, u"@"_s} << 250 << true;
    QTest::newRow("workbook") << QStringList{u"--settlement"_s, u"@/a.xlsx"_s} << 250 << true;
    QTest::newRow("certificates") << QStringList{u"--certificates"_s, u"@/u.pdf"_s} << 250 << true;
    QTest::newRow("listing only") << QStringList{u"--listing"_s, u"@/l.txt"_s} << 250 << false;
    QTest::newRow("protocol only") << QStringList{u"--protocol"_s, u"@/p.csv"_s} << 250 << false;
}

void TestWarnings::minimumWarning()
{
    QFETCH(QStringList, options);
    QFETCH(int, min);
    QFETCH(bool, warned);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList arguments{u"--min-lap-seconds"_s, QString::number(min)};
    for (const QString &option : options)
        arguments.append(option.startsWith(u'@') ? dir.path() + option.mid(1) : option);
    arguments.append(writeFile(dir, u"runden.txt"_s, lapFile));
    const RunResult result = run(arguments);
    QCOMPARE(result.status, batch::ExitOk);
    QCOMPARE(result.err, warned ? warningAt250 : QString());
}

void TestWarnings::numbersTheListsDoNotKnow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString laps = writeFile(dir, u"runden.txt"_s, lapFile);
    const QString participants = writeFile(dir, u"teilnehmer.csv"_s, "Nr;Name\r\n1;Berg\r\n2;Klein\r\n77;Roth\r\n");
    const QString sponsors = writeFile(dir, u"sponsoren.csv"_s, "Nr;Sponsor\r\n1;Oma\r\n77;Opa\r\n199;Tante\r\n");
    const QString listing = dir.filePath(u"l.txt"_s);

    // With both lists: runners 199 and 251 are not in the Teilnehmerliste, 77 has a pledge but
    // no laps. The outputs are written all the same.
    RunResult result =
        run({u"--participants"_s, participants, u"--sponsors"_s, sponsors, u"--listing"_s, listing, laps});
    QCOMPARE(result.status, batch::ExitOk);
    QCOMPARE(result.err,
             u"Warnung: 2 Startnummern mit Runden fehlen in der Teilnehmerliste: 199, 251\n"
             "Warnung: 1 Zusage für eine Startnummer ohne Runden: 77\n"_s);
    QVERIFY(QFile::exists(listing));

    // Each list only speaks for itself.
    result = run({u"--sponsors"_s, sponsors, u"--listing"_s, listing, laps});
    QCOMPARE(result.err, u"Warnung: 1 Zusage für eine Startnummer ohne Runden: 77\n"_s);
    result = run({u"--participants"_s, participants, u"--listing"_s, listing, laps});
    QCOMPARE(result.err, u"Warnung: 2 Startnummern mit Runden fehlen in der Teilnehmerliste: 199, 251\n"_s);

    // The minimum lap time warning comes first.
    // The tables go to a folder of their own: the one holding the lists would be refused.
    QVERIFY(QDir(dir.path()).mkdir(u"abrechnung"_s));
    result = run({u"--min-lap-seconds"_s, u"250"_s, u"--participants"_s, participants, u"--settlement-csv"_s,
                  dir.filePath(u"abrechnung"_s), laps});
    QCOMPARE(result.status, batch::ExitOk);
    QCOMPARE(result.err,
             warningAt250 + u"Warnung: 2 Startnummern mit Runden fehlen in der Teilnehmerliste: 199, 251\n"_s);
}

void TestWarnings::listGivenAsLapFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString list = writeFile(dir, u"sponsoren.csv"_s, "Nr;Sponsor\r\n1;Oma\r\n");
    const QString listing = dir.filePath(u"l.txt"_s);
    RunResult result = run({u"--listing"_s, listing, list});
    QCOMPARE(result.status, batch::ExitFailed);
    QCOMPARE(result.err,
             u"''Nr;S'' ist kein gültiger Integer-Wert.\n  in %1, Zeile 1\nDie Datei sieht wie eine Liste "
             "mit Spalten aus, nicht wie eine Rundendatei. Listen werden über \"Teilnehmerliste laden…\" "
             "und \"Sponsorenliste laden…\" geladen.\n"_s.arg(list));
    QVERIFY(!QFile::exists(listing));

    // A lap file with a bad line keeps the message and its line alone.
    const QString bad = writeFile(dir, u"runden.txt"_s, "0001   10:00:00   A\r\nx;     10:01:00   A\r\n");
    result = run({u"--listing"_s, listing, bad});
    QCOMPARE(result.status, batch::ExitFailed);
    QCOMPARE(result.err, u"''x;  '' ist kein gültiger Integer-Wert.\n  in %1, Zeile 2\n"_s.arg(bad));
}

QTEST_APPLESS_MAIN(TestWarnings)
#include "test_warnings.moc"
