// The window and the batch tool say the same about the same event: the batch tool's warning
// lines, when it makes the event and when it reads it again with --event, are the window's
// status texts once it has opened that event. The batch tool runs as a process, as users run it.
#include "app/appwindow.h"
#include "app/statustext.h"
#include "tests/app/windowfakes.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace windowfakes;

namespace {

// Runner 1: laps of 200 and 300 s; runner 2: laps of 100 s; runner 3: laps of 200 s; 6: one
// passage. Under 180 s too few passages fail to count for a warning; under 250 s and under 300 s
// six of eleven (55 %).
const QByteArray lapFile = "0001   10:00:00   A\r\n0001   10:03:20   B\r\n0001   10:08:20   A\r\n"
                           "0002   10:00:00   A\r\n0002   10:01:40   B\r\n0002   10:03:20   A\r\n"
                           "0003   10:00:00   A\r\n0003   10:03:20   A\r\n0003   10:06:40   A\r\n"
                           "0003   10:10:00   A\r\n0006   10:00:00   A\r\n";
const QByteArray participantCsv = "Nr;Name;Vorname\r\n1;Berg;Jule\r\n2;Klein;Ben\r\n3;Roth;Clara\r\n5;Roth;Ida\r\n";
const QByteArray sponsorCsv = "Nr;Sponsor;Betrag je Runde\r\n1;Oma;1\r\n5;Opa;1\r\n9;Tante;2\r\n";

struct BatchRun {
    int status = -1;
    QStringList lines; // standard error, line by line
};

BatchRun runBatch(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(BATCH_TOOL), arguments);
    BatchRun run;
    if (!process.waitForFinished(-1))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

// The window's status texts as the batch tool's lines: the warning where it stands, then each
// finding.
QStringList windowLines(app::AppWindow &window)
{
    QStringList lines;
    if (window.figuresLabel()->isWarning())
        lines.append(window.figuresLabel()->text());
    const QString findings = window.findingsLabel()->text();
    for (const QString &finding : findings.split(u"; "_s, Qt::SkipEmptyParts))
        lines.append(u"Warnung: "_s + finding);
    return lines;
}

} // namespace

class TestFrontEnds : public QObject {
    Q_OBJECT
    ScratchSettings settings_;

private Q_SLOTS:
    void init() { settings_.clear(); }
    void sameWarnings_data();
    void sameWarnings();
    void samePaymentTables();
};

void TestFrontEnds::sameWarnings_data()
{
    QTest::addColumn<QStringList>("options"); // of the run that makes the event; @ the folder
    QTest::addColumn<QStringList>("expected");

    const QString warning300 = u"Achtung: Bei 300 s zählen 55 % der Durchgänge nicht. Mindestrundenzeit prüfen "
                               "(Auswertung → Mindestrundenzeit wählen…)"_s;
    const QString warning250 = u"Achtung: Bei 250 s zählen 55 % der Durchgänge nicht. Mindestrundenzeit prüfen "
                               "(Auswertung → Mindestrundenzeit wählen…)"_s;
    const QString unlisted = u"Warnung: 1 Startnummer mit Runden fehlt in der Teilnehmerliste: 6"_s;
    const QString pledges = u"Warnung: 2 Zusagen für Startnummern ohne Runden: 5, 9"_s;

    QTest::newRow("nothing to say") << QStringList() << QStringList();
    // Read with --event, the seconds came from the options (180), the share from the event.
    QTest::newRow("the event's minimum") << QStringList{u"--min-lap-seconds"_s, u"300"_s} << QStringList{warning300};
    // Read with --event, the lists the event brought were not looked at.
    QTest::newRow("the event's lists") << QStringList{u"--participants"_s, u"@/teilnehmer.csv"_s, u"--sponsors"_s,
                                                      u"@/sponsoren.csv"_s}
                                       << QStringList{unlisted, pledges};
    QTest::newRow("the event's Teilnehmerliste alone")
        << QStringList{u"--participants"_s, u"@/teilnehmer.csv"_s} << QStringList{unlisted};
    QTest::newRow("the event's Sponsorenliste alone")
        << QStringList{u"--sponsors"_s, u"@/sponsoren.csv"_s} << QStringList{pledges};
    QTest::newRow("minimum and lists") << QStringList{u"--min-lap-seconds"_s, u"250"_s,        u"--participants"_s,
                                                      u"@/teilnehmer.csv"_s,  u"--sponsors"_s, u"@/sponsoren.csv"_s}
                                       << QStringList{warning250, unlisted, pledges};
}

void TestFrontEnds::sameWarnings()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir, u"teilnehmer.csv"_s, participantCsv);
    writeFile(dir, u"sponsoren.csv"_s, sponsorCsv);
    const QString laps = writeFile(dir, u"station1.txt"_s, lapFile);
    const QString event = dir.filePath(u"fest.sponsorenlauf"_s);

    QStringList making{u"--new-event"_s, event, u"--summary"_s, dir.filePath(u"made.txt"_s)};
    for (const QString &option : options)
        making.append(option.startsWith(u'@') ? dir.path() + option.mid(1) : option);
    making.append(laps);
    const BatchRun made = runBatch(making);
    QCOMPARE(made.status, 0);
    QCOMPARE(made.lines, expected);

    const BatchRun read = runBatch({u"--event"_s, event, u"--summary"_s, dir.filePath(u"read.txt"_s)});
    QCOMPARE(read.status, 0);
    QCOMPARE(read.lines, expected);

    FullWindow w;
    QVERIFY(w.window.events().openEventFrom(event));
    QCoreApplication::processEvents();
    QVERIFY(w.errors.shown.isEmpty());
    QCOMPARE(windowLines(w.window), expected);
}

// "Zahlungsliste speichern…" in the window writes the batch tool's zahlungen.csv and
// buchungen.csv of the same event, byte for byte.
void TestFrontEnds::samePaymentTables()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(u"batch"_s) && QDir(dir.path()).mkpath(u"window"_s));
    const QString event = dir.filePath(u"fest.sponsorenlauf"_s);
    const QByteArray statement = "Buchungstag;Betrag;Verwendungszweck;Name Zahlungsbeteiligter;IBAN "
                                 "Zahlungsbeteiligter\r\n"
                                 "01.06.2026;5,00;RF39 K7Q2 0001;Oma;\r\n"
                                 "02.06.2026;1.200,00;=Spende Startnummer 5;Opa R\xc3\xb6\xc3\x9fler;\r\n";
    const BatchRun made = runBatch({u"--new-event"_s, event, u"--event-code"_s, u"K7Q2"_s, u"--sponsors"_s,
                                    writeFile(dir, u"sponsoren.csv"_s, sponsorCsv), u"--bank-statement"_s,
                                    writeFile(dir, u"juni.csv"_s, statement), u"--payments-csv"_s,
                                    dir.filePath(u"batch"_s), writeFile(dir, u"station1.txt"_s, lapFile)});
    QCOMPARE(made.status, 0);

    FullWindow w;
    QVERIFY(w.window.events().openEventFrom(event));
    w.questions.choice = 1;
    w.trigger(u"Zahlungsliste speichern…"_s, dir.filePath(u"window"_s));
    QCOMPARE(w.errors.shown, QStringList());
    for (const QString &name : {u"zahlungen.csv"_s, u"buchungen.csv"_s}) {
        const QByteArray batch = readFile(dir.filePath(u"batch/"_s + name));
        QVERIFY(!batch.isEmpty());
        QCOMPARE(readFile(dir.filePath(u"window/"_s + name)), batch);
    }
    QVERIFY(readFile(dir.filePath(u"window/buchungen.csv"_s)).contains("'=Spende Startnummer 5"));
}

QTEST_MAIN(TestFrontEnds)
#include "test_frontends.moc"
