// The window never writes onto a file it reads from: every save refuses a name that is one of
// its inputs (by another spelling or through a link too) with the batch tool's words, before it
// asks to replace anything, and the input stays as it was.
#include "app/appwindow.h"
#include "app/eventday.h"
#include "app/stationwatcher.h"
#include "tests/app/windowfakes.h"

#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace windowfakes;

namespace {

const QByteArray kLaps = "0001   10:00:00   A\r\n0001   10:05:00   A\r\n0002   10:00:00   A\r\n";
const QByteArray kParticipants = "Nr;Name;Vorname;Klasse\r\n1;Nowak;Jule;3b\r\n2;Klein;Ben;3a\r\n";
const QByteArray kSponsors = "Nr;Sponsor;Betrag je Runde\r\n1;Oma;1\r\n";
const QByteArray kStatement =
    "Buchungstag;Betrag;Verwendungszweck;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter\r\n"
    "03.06.2026;12,00;Spende;Bäckerei Sonne;\r\n";

// An unreadable file gives a marker text instead of empty bytes. An input that a save deletes
// therefore differs from what was read before, and cannot pass for a file that was merely emptied.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(nicht lesbar)");
}

} // namespace

// Each row of outputOntoAnInputRefused() builds its input in a folder of its own, checks that the
// set-up raised no error, remembers the input's bytes, saves onto it and compares. QTest calls
// init() before each row, so a row does not start with the settings of the one before.
class TestAppInputs : public QObject {
    Q_OBJECT
    ScratchSettings settings_;

private Q_SLOTS:
    void init() { settings_.clear(); }
    void outputOntoAnInputRefused_data();
    void outputOntoAnInputRefused();
    void settlementFolderHoldingAnInput();
};

void TestAppInputs::outputOntoAnInputRefused_data()
{
    QTest::addColumn<QString>("input");  // which input is hit
    QTest::addColumn<QString>("entry");  // the save command
    QTest::addColumn<QString>("chosen"); // the name given to the dialog, relative to the folder
    QTest::addColumn<QString>("named");  // how the message names the input, and the output
    QTest::addColumn<int>("choice");     // of the settlement's question

    QTest::newRow("lap file, listing") << u"laps"_s << u"Rundendaten speichern…"_s << u"station.txt"_s
                                       << u"station.txt"_s << -1;
    // The dialog gives "station" and the window completes it to station.txt. The check has to use
    // the completed name, because "station" itself matches no input.
    QTest::newRow("lap file, name completed")
        << u"laps"_s << u"Zusammenfassung speichern…"_s << u"station"_s << u"station.txt"_s << -1;
    // The text differs from the input's path although the file is the same, so comparing strings
    // is not enough. The test creates the folder sub because some systems resolve "sub/.." only
    // when it exists.
    QTest::newRow("lap file, other spelling")
        << u"laps"_s << u"Rundendaten speichern…"_s << u"sub/../station.txt"_s << u"station.txt"_s << -1;
    QTest::newRow("lap file, through a link")
        << u"laps"_s << u"Rundendaten speichern…"_s << u"verweis.txt"_s << u"station.txt"_s << -1;
    QTest::newRow("watched station") << u"watched"_s << u"Rundendaten speichern…"_s << u"station.txt"_s
                                     << u"station.txt"_s << -1;
    // Choice 0 answers the settlement's question with the item that takes a file name;
    // settlementFolderHoldingAnInput() uses 1 for the folder. A choice of -1 leaves the fake's
    // answer as it is.
    QTest::newRow("Teilnehmerliste, workbook")
        << u"participants"_s << u"Abrechnung speichern…"_s << u"teilnehmer.xlsx"_s << u"teilnehmer.xlsx"_s << 0;
    QTest::newRow("Sponsorenliste, certificates")
        << u"sponsors"_s << u"Urkunden als PDF speichern…"_s << u"sponsoren.pdf"_s << u"sponsoren.pdf"_s << -1;
    QTest::newRow("event file") << u"event"_s << u"Rundendaten speichern…"_s << u"lauf.txt.sponsorenlauf"_s
                                << u"lauf.txt.sponsorenlauf"_s << -1;
    QTest::newRow("bank statement") << u"statement"_s << u"Rundendaten speichern…"_s << u"auszug.txt"_s
                                    << u"auszug.txt"_s << -1;
    QTest::newRow("lap file, saved as event") << u"laps"_s << u"Veranstaltung speichern unter…"_s
                                              << u"station.txt.sponsorenlauf"_s << u"station.txt.sponsorenlauf"_s << -1;
}

void TestAppInputs::outputOntoAnInputRefused()
{
    QFETCH(QString, input);
    QFETCH(QString, entry);
    QFETCH(QString, chosen);
    QFETCH(QString, named);
    QFETCH(int, choice);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    FullWindow w;

    QString inputPath;
    if (input == u"laps"_s || input == u"watched"_s) {
        // A file named for the event as well, for the row that saves the event onto it.
        const QString lapName = entry.startsWith(u"Veranstaltung"_s) ? named : u"station.txt"_s;
        inputPath = writeFile(dir, lapName, kLaps);
        // Only the row that saves through the link needs it, so a system without symbolic links
        // skips that row and still runs the others.
        if (!QFile::link(inputPath, dir.filePath(u"verweis.txt"_s)) && chosen == u"verweis.txt"_s)
            QSKIP("no symbolic links here");
        if (input == u"laps"_s)
            w.trigger(u"Datei hinzufügen…"_s, inputPath);
        else
            w.window.eventDay().watcher().watch(inputPath);
        // Reading can go on after the call returns. QTRY_VERIFY keeps the event loop turning until
        // it ends; without the wait the file might not be imported yet.
        QTRY_VERIFY(!w.window.eventDay().watcher().isReading());
        QCOMPARE(w.window.form().state().ImportedFiles.size(), std::size_t(1));
    } else {
        w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"andere.txt"_s, kLaps));
    }
    w.window.loadSponsorListFrom(writeFile(dir, input == u"sponsors"_s ? named : u"liste-s.csv"_s, kSponsors));
    if (input == u"participants"_s) {
        inputPath = writeFile(dir, named, kParticipants);
        w.window.loadParticipantListFrom(inputPath);
    }
    if (input == u"sponsors"_s)
        inputPath = dir.filePath(named);
    if (input == u"event"_s || input == u"statement"_s) {
        // Statements are read into an open event, so both rows save one first. In the statement
        // row inputPath then moves on to the statement itself.
        inputPath = dir.filePath(u"lauf.txt.sponsorenlauf"_s);
        w.trigger(u"Veranstaltung speichern unter…"_s, inputPath);
        QCOMPARE(w.window.events().eventPath(), inputPath);
    }
    if (input == u"statement"_s) {
        inputPath = writeFile(dir, named, kStatement);
        w.window.readBankStatementsFrom({inputPath});
    }
    QVERIFY2(w.errors.shown.isEmpty(), qPrintable(w.errors.shown.join(u'\n')));
    // Taken only after the set-up, since the event row's input is a file the window has just
    // written. The status message and the questions are cleared here too, so whatever is found
    // later comes from the save under test.
    const QByteArray before = contentOf(inputPath);
    w.window.statusBar()->clearMessage();
    w.questions.asked.clear();
    if (choice >= 0)
        w.questions.choice = choice;

    w.trigger(entry, dir.filePath(chosen));

    // The output as completed, spelled as given; the input as it was read.
    const QString written = chosen == u"station"_s ? dir.filePath(named) : dir.filePath(chosen);
    QCOMPARE(
        w.errors.shown,
        QStringList{u"Die Ausgabe \"%1\" würde die Eingabe \"%2\" überschreiben"_s.arg(written, dir.filePath(named))});
    // Refused before the question whether to replace it.
    for (const QString &question : std::as_const(w.questions.asked))
        QVERIFY2(!question.contains(u"Ersetzen"_s), qPrintable(question));
    QCOMPARE(contentOf(inputPath), before);
    QCOMPARE(w.window.statusBar()->currentMessage(), QString());
}

void TestAppInputs::settlementFolderHoldingAnInput()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station.txt"_s, kLaps));
    const QString list = writeFile(dir, u"sponsoren.csv"_s, kSponsors);
    w.window.loadSponsorListFrom(list);
    // Item 1 saves into a folder, and the export chooses the names there. Only sponsoren.csv
    // collides with an input, yet teilnehmer.csv and klassen.csv must not appear either, so the
    // names have to be checked before the first file is written.
    w.questions.choice = 1;
    w.trigger(u"Abrechnung speichern…"_s, dir.path());
    QCOMPARE(w.errors.shown,
             QStringList{u"Die Ausgabe \"%1\" würde die Eingabe \"%2\" überschreiben"_s.arg(
                 QDir(dir.path()).filePath(u"sponsoren.csv"_s), list)});
    QCOMPARE(contentOf(list), kSponsors);
    // None of the three written.
    QVERIFY(!QFile::exists(dir.filePath(u"teilnehmer.csv"_s)));
    QVERIFY(!QFile::exists(dir.filePath(u"klassen.csv"_s)));
}

QTEST_MAIN(TestAppInputs)
#include "test_appinputs.moc"
