// The batch tool with event files: a run kept as a new event and evaluated again from it gives
// the same bytes after the station files are gone; options given win over the event's own; a
// wrong call or a bad event writes nothing.
#include "batch/batchrun.h"
#include "event/eventfile.h"
#include "event/eventlock.h"
#include "payments/receiptsettings.h"
#include "platform/errors.h"
#include "tests/support/batchrunner.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using testsupport::readAll;
using testsupport::withoutWarnings;

namespace {

using RunResult = testsupport::BatchResult;

RunResult run(const QStringList &arguments)
{
    return testsupport::runBatch(arguments);
}

// Returns the target path so that a fixture can copy and remember a file in one step. A failure
// ends the test program, because without its inputs no later check would mean anything.
QString copy(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
    return to;
}

// Replaces a file that already exists, which the tests use to damage an event and to change a
// settings file. The flush is checked too, since an error in writing may not show until buffered
// bytes reach the file.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// Every output of a run that has stable bytes: listing, summary, protocol and the settlement
// tables, by name.
QMap<QString, QByteArray> outputsIn(const QString &folder)
{
    // Hidden files are included, so a leftover temporary file appears as an extra entry and makes
    // two folders differ. Names and contents are compared together.
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files.insert(name, readAll(QDir(folder).filePath(name)));
    return files;
}

// The first three options take a file name, while --settlement-csv takes the folder and puts its
// tables there. Each run gets a folder of its own so that the results can be compared by name.
QStringList outputOptions(const QString &folder)
{
    return {u"--listing"_s,  folder + u"/rundendaten.txt"_s, u"--summary"_s,        folder + u"/zusammenfassung.txt"_s,
            u"--protocol"_s, folder + u"/protokoll.csv"_s,   u"--settlement-csv"_s, folder};
}

// Joins numbers and names in stored order, for example 1=Bäckerei Korn|2=Oma Berg. A single
// comparison then covers numbers, names and order, and a failure shows the whole list.
QString numbersText(const std::vector<event::NumberedSponsor> &numbers)
{
    QStringList items;
    for (const event::NumberedSponsor &n : numbers)
        items << u"%1=%2"_s.arg(n.number).arg(n.sponsor.name);
    return items.join(u'|');
}

// Gives each test its own copies of the inputs in a temporary folder, so a test may delete or
// damage them without touching the shared test data. The folder is removed with the fixture, so
// paths taken from it must not be used afterwards.
class Fixture {
public:
    Fixture()
    {
        const QString data = QStringLiteral(TEST_DATA);
        station1 = copy(data + u"/event/station1.txt"_s, path(u"station1.txt"_s));
        station2 = copy(data + u"/event/station2.txt"_s, path(u"station2.txt"_s));
        laps = copy(data + u"/sponsoring/laps.txt"_s, path(u"laps.txt"_s));
        participants = copy(data + u"/sponsoring/teilnehmerliste.csv"_s, path(u"teilnehmer.csv"_s));
        sponsors = copy(data + u"/sponsoring/sponsorenliste.csv"_s, path(u"sponsoren.csv"_s));
        // Written with CR LF and a final line end on purpose: the event is expected to hold the
        // cleaned text, not these bytes.
        letterText = writeFile(path(u"schluss.txt"_s), "Vielen Dank!\r\nIhre Goethe-Schule\r\n");
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Creates the folder as well as naming it, because the outputs are written into it.
    QString folder(const QString &name) const
    {
        QDir(dir.path()).mkdir(name);
        return path(name);
    }

    // Declared before the paths, and ready when the constructor body runs, which already copies
    // files into it.
    QTemporaryDir dir;
    QString station1, station2, laps, participants, sponsors, letterText;
};

} // namespace

// Each test builds its own Fixture, so no test depends on what an earlier one left behind.
class TestEventOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameBytesFromTheEvent();
    void eventFilesComeFirst();
    void givenOptionsWin();
    void refused_data();
    void refused();
    void storedFileThatNoLongerImports();
    void readOnlyAndOpenInAWindow();
    void olderVersion();
    void damagedStoredFile();
    void receiptSettingsKept();
};

// The plain run, the same run keeping a new event, and a run of that event alone after every
// station file and list is deleted: the same bytes each time.
void TestEventOptions::sameBytesFromTheEvent()
{
    Fixture f;
    // The minimum of 150 seconds and the 4 columns are chosen values, not left out, so the last
    // run can match only if the event brings them back along with lists, title, date and letter
    // text.
    const QStringList inputs{u"--min-lap-seconds"_s,
                             u"150"_s,
                             u"--columns"_s,
                             u"4"_s,
                             u"--participants"_s,
                             f.participants,
                             u"--sponsors"_s,
                             f.sponsors,
                             u"--title"_s,
                             u"Sponsorenlauf 2026 der Goethe-Schule"_s,
                             u"--date"_s,
                             u"12. Juni 2026"_s,
                             u"--letter-text-file"_s,
                             f.letterText,
                             f.laps,
                             f.station1};
    // The reference result, made without any event.
    const QString plain = f.folder(u"plain"_s);
    RunResult result = run(outputOptions(plain) + inputs);
    // Warnings about the lists are expected with this data; any other text on standard error is a
    // failure.
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(result.status, 0);

    const QString event = f.path(u"fest.sponsorenlauf"_s);
    const QString kept = f.folder(u"kept"_s);
    result = run(outputOptions(kept) + QStringList{u"--new-event"_s, event, u"--event-code"_s, u"K7Q2"_s} + inputs);
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(result.status, 0);
    // Keeping an event must not change what the run writes.
    QCOMPARE(outputsIn(kept), outputsIn(plain));
    // Guards against comparing folders that are empty or nearly so: the three named files and
    // several settlement tables must be there.
    QVERIFY(outputsIn(plain).size() >= 6);

    // The event holds every input exactly as read, and the settings and texts in effect.
    {
        // The block closes the event again before the inputs are deleted and the tool reads it.
        event::EventFile file(event, event::EventFile::Access::ReadOnly);
        const event::EventContents contents = file.read();
        QCOMPARE(contents.code, u"K7Q2"_s);
        QCOMPARE(contents.lapFiles.size(), std::size_t(2));
        QCOMPARE(contents.lapFiles[0].name, u"laps.txt"_s);
        QCOMPARE(contents.lapFiles[0].path, f.laps);
        // The stored bytes must equal the file, line ends included, because the later evaluation
        // imports them anew.
        QCOMPARE(contents.lapFiles[0].bytes, readAll(f.laps));
        QCOMPARE(contents.lapFiles[1].name, u"station1.txt"_s);
        QCOMPARE(contents.lapFiles[1].bytes, readAll(f.station1));
        QCOMPARE(contents.participants->bytes, readAll(f.participants));
        QCOMPARE(contents.sponsors->name, u"sponsoren.csv"_s);
        QCOMPARE(contents.sponsors->bytes, readAll(f.sponsors));
        QCOMPARE(contents.minLapSeconds(), 150);
        QCOMPARE(contents.columns(), 4);
        QCOMPARE(contents.setting(event::keys::Title), u"Sponsorenlauf 2026 der Goethe-Schule"_s);
        QCOMPARE(contents.setting(event::keys::Date), u"12. Juni 2026"_s);
        // Unlike the lap files, the letter text is stored as it will be printed: line feeds only,
        // and no line end after the last line.
        QCOMPARE(contents.setting(event::keys::LetterText), u"Vielen Dank!\nIhre Goethe-Schule"_s);
        // In the order of first appearance in the Sponsorenliste.
        QVERIFY2(numbersText(contents.sponsorNumbers).startsWith(u"1=Bäckerei Korn|2=Oma Berg|3=Autohaus Blitz"_s),
                 qPrintable(numbersText(contents.sponsorNumbers)));
    }
    // Nothing but the outputs and the event is left beside the inputs.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(u".tmp"_s), QStringList());

    // Removes every file of the fixture, including station2.txt, which this test did not use, so
    // nothing but the event can supply the data.
    for (const QString &input : {f.laps, f.station1, f.station2, f.participants, f.sponsors, f.letterText})
        QVERIFY(QFile::remove(input));
    const QString again = f.folder(u"again"_s);
    // Neither settings nor lists nor texts are given here; all of them have to come from the
    // event.
    result = run(outputOptions(again) + QStringList{u"--event"_s, event});
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(result.status, 0);
    // Compared with the run that had no event, not with the second run, so an error shared by both
    // event runs would still show.
    QCOMPARE(outputsIn(again), outputsIn(plain));
}

// The event's lap files are read first, then those of the command line; a new event made from
// both keeps the first event's code, names and import times.
void TestEventOptions::eventFilesComeFirst()
{
    Fixture f;
    const QString first = f.path(u"erste.sponsorenlauf"_s);
    // Stores station2.txt first and adds station1.txt later. Sorting by name would reverse them,
    // so the checks below can tell reading order from alphabetical order.
    QCOMPARE(run({u"--new-event"_s, first, f.station2}).status, 0);
    // The event object lives only for this statement, so the file is closed again before the tool
    // opens it.
    const event::EventContents before = event::EventFile(first, event::EventFile::Access::ReadOnly).read();

    const QString plain = f.folder(u"plain"_s);
    // The same two files in the order expected of the combined run, the event's own file before
    // the one on the command line.
    QCOMPARE(run(outputOptions(plain) + QStringList{f.station2, f.station1}).status, 0);
    const QString fromEvent = f.folder(u"event"_s);
    const QString second = f.path(u"zweite.sponsorenlauf"_s);
    const RunResult result =
        run(outputOptions(fromEvent) + QStringList{u"--event"_s, first, u"--new-event"_s, second, f.station1});
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(outputsIn(fromEvent), outputsIn(plain));

    const event::EventContents after = event::EventFile(second, event::EventFile::Access::ReadOnly).read();
    // No --event-code is given, so the second event must take its code from the first.
    QCOMPARE(after.code, before.code);
    QCOMPARE(after.lapFiles.size(), std::size_t(2));
    QCOMPARE(after.lapFiles[0].name, before.lapFiles[0].name);
    QCOMPARE(after.lapFiles[0].path, before.lapFiles[0].path);
    // The import time belongs to the first reading of the file and must not be renewed when the
    // file is carried into another event.
    QCOMPARE(after.lapFiles[0].storedAt, before.lapFiles[0].storedAt);
    QCOMPARE(after.lapFiles[1].name, u"station1.txt"_s);
    // The event read was not changed.
    QCOMPARE(event::EventFile(first, event::EventFile::Access::ReadOnly).read().lapFiles.size(), std::size_t(1));
}

// Options given win over the event's settings, texts and lists; a Sponsorenliste given continues
// the event's sponsor numbers.
void TestEventOptions::givenOptionsWin()
{
    Fixture f;
    const QString event = f.path(u"fest.sponsorenlauf"_s);
    // Neu is unknown to the event but stands first, and Oma Berg is known but comes second. This
    // shows that known sponsors keep their numbers whatever their place in the new list.
    const QString otherSponsors = writeFile(f.path(u"andere.csv"_s),
                                            "Nr;Sponsor;Betrag je Runde\r\n"
                                            "2;Neu;1\r\n"
                                            "1;Oma Berg;1\r\n");
    const RunResult made =
        run({u"--new-event"_s, event, u"--min-lap-seconds"_s, u"150"_s, u"--columns"_s, u"4"_s, u"--participants"_s,
             f.participants, u"--sponsors"_s, f.sponsors, u"--title"_s, u"Alt"_s, f.laps});
    // Gaps between the lists and the laps are reported as warnings and leave the exit status at 0.
    QCOMPARE(made.status, 0);
    const QString unlisted = u"Warnung: 1 Startnummer mit Runden fehlt in der Teilnehmerliste: 6\n"_s;
    QCOMPARE(made.err, unlisted + u"Warnung: 2 Zusagen für Startnummern ohne Runden: 5, 9\n"_s);
    // Gives the summary, or the error text if the run failed, so that a failing comparison shows
    // the reason at once.
    const auto summaryOf = [](const QStringList &arguments) {
        const RunResult result = run(QStringList{u"--summary"_s, u"-"_s} + arguments);
        return result.status == 0 ? result.out : result.err.toUtf8();
    };
    // The event's minimum and columns stand in for options not given.
    QCOMPARE(summaryOf({u"--event"_s, event}),
             summaryOf({u"--min-lap-seconds"_s, u"150"_s, u"--columns"_s, u"4"_s, f.laps}));
    // Overrides one setting at a time: the minimum is now 30, while the 4 columns must still come
    // from the event.
    QCOMPARE(summaryOf({u"--event"_s, event, u"--min-lap-seconds"_s, u"30"_s}),
             summaryOf({u"--min-lap-seconds"_s, u"30"_s, u"--columns"_s, u"4"_s, f.laps}));
    // The run compared with gives no --columns, so this row also relies on 9 being the number used
    // without that option.
    QCOMPARE(summaryOf({u"--event"_s, event, u"--columns"_s, u"9"_s}),
             summaryOf({u"--min-lap-seconds"_s, u"150"_s, f.laps}));

    const QString second = f.path(u"zweite.sponsorenlauf"_s);
    // The event's Teilnehmerliste stands in for the one not given, and so do its findings.
    QCOMPARE(
        run({u"--event"_s, event, u"--new-event"_s, second, u"--sponsors"_s, otherSponsors, u"--title"_s, u"Neu"_s})
            .err,
        unlisted);
    const event::EventContents contents = event::EventFile(second, event::EventFile::Access::ReadOnly).read();
    // Lists are replaced one by one: the sponsors are the new file, the participants still the
    // bytes stored in the first event.
    QCOMPARE(contents.sponsors->bytes, readAll(otherSponsors));
    QCOMPARE(contents.participants->bytes, readAll(f.participants));
    QCOMPARE(contents.setting(event::keys::Title), u"Neu"_s);
    QCOMPARE(contents.minLapSeconds(), 150);
    const event::EventContents first = event::EventFile(event, event::EventFile::Access::ReadOnly).read();
    // The old numbers stay in front, unchanged, even for sponsors missing from the new list. Neu
    // gets the next one: with n sponsors stored, it becomes n + 1.
    QCOMPARE(numbersText(contents.sponsorNumbers),
             numbersText(first.sponsorNumbers) + u"|%1=Neu"_s.arg(first.sponsorNumbers.size() + 1));
}

void TestEventOptions::refused_data()
{
    // Placeholders stand for paths because the folder does not exist yet when the rows are built;
    // refused() fills them in.
    QTest::addColumn<QStringList>("arguments"); // %D: the folder, %S: a good lap file
    // In these rows 2 stands for a call that is wrong in itself, and 1 for a call that is well
    // formed but fails on the files it names.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // the first line of standard error

    const QString usage = u"Aufruf: sponsorenlauf-batch --help"_s;
    // A code in small letters is refused, not converted to capitals.
    QTest::newRow("code in lower case")
        << QStringList{u"--new-event"_s, u"%D/neu.sponsorenlauf"_s, u"--event-code"_s, u"k7q2"_s, u"%S"_s} << 2
        << u"sponsorenlauf-batch: Ungültiger Wert für --event-code: \"k7q2\" (erlaubt sind vier Zeichen aus "
           "ABCDEFGHJKLMNPQRSTUVWXYZ23456789)"_s;
    QTest::newRow("code of three characters")
        << QStringList{u"--new-event"_s, u"%D/neu.sponsorenlauf"_s, u"--event-code=K7Q"_s, u"%S"_s} << 2
        << u"sponsorenlauf-batch: Ungültiger Wert für --event-code: \"K7Q\" (erlaubt sind vier Zeichen aus "
           "ABCDEFGHJKLMNPQRSTUVWXYZ23456789)"_s;
    QTest::newRow("code with a zero")
        << QStringList{u"--new-event"_s, u"%D/neu.sponsorenlauf"_s, u"--event-code"_s, u"K0Q2"_s, u"%S"_s} << 2
        << u"sponsorenlauf-batch: Ungültiger Wert für --event-code: \"K0Q2\" (erlaubt sind vier Zeichen aus "
           "ABCDEFGHJKLMNPQRSTUVWXYZ23456789)"_s;
    QTest::newRow("code without a new event")
        << QStringList{u"--event-code"_s, u"K7Q2"_s, u"%S"_s} << 2
        << u"sponsorenlauf-batch: Die Option --event-code gilt nur zusammen mit --new-event"_s;
    QTest::newRow("new event to standard output")
        << QStringList{u"--new-event"_s, u"-"_s, u"%S"_s} << 2
        << u"sponsorenlauf-batch: Die Option --new-event braucht einen Dateinamen, nicht die Standardein- oder "
           "-ausgabe"_s;
    // A new event is an output and does not count as a source of laps.
    QTest::newRow("neither lap file nor event") << QStringList{u"--new-event"_s, u"%D/neu.sponsorenlauf"_s} << 2
                                                << u"sponsorenlauf-batch: Keine Rundendatei angegeben"_s;
    // The listing is asked for too, so the test also shows that the refusal comes before any other
    // output is written.
    QTest::newRow("new event over an existing file")
        << QStringList{u"--new-event"_s, u"%D/alt.sponsorenlauf"_s, u"--listing"_s, u"%D/rundendaten.txt"_s, u"%S"_s}
        << 1
        << u"Die Datei \"%D/alt.sponsorenlauf\" gibt es schon; eine neue Veranstaltung ersetzt keine vorhandene Datei."_s;
    // Here the existing file is also the input, and the message about overwriting an input takes
    // precedence over the one about an existing file.
    QTest::newRow("new event over the event read")
        << QStringList{u"--event"_s, u"%D/gut.sponsorenlauf"_s, u"--new-event"_s, u"%D/gut.sponsorenlauf"_s} << 1
        << u"Die Ausgabe \"%D/gut.sponsorenlauf\" würde die Eingabe \"%D/gut.sponsorenlauf\" überschreiben."_s;
    // A good file precedes the bad one, so the error turns up after part of the input has been
    // read; still no event may remain.
    QTest::newRow("a bad lap file leaves no event")
        << QStringList{u"--new-event"_s, u"%D/neu.sponsorenlauf"_s, u"%S"_s, u"%D/schlecht.txt"_s} << 1
        << u"''00x1'' ist kein gültiger Integer-Wert."_s;
    // The number marker is filled in here with the system's text for a missing file. The %D is no
    // numbered marker, so it stays for refused() to replace.
    QTest::newRow("an event that is missing")
        << QStringList{u"--event"_s, u"%D/fehlt.sponsorenlauf"_s, u"--listing"_s, u"%D/rundendaten.txt"_s} << 1
        << u"Die Veranstaltung \"%D/fehlt.sponsorenlauf\" kann nicht geöffnet werden. %1."_s.arg(
               platform::systemErrorText(ENOENT));
    // A readable lap file passed as an event: it must be recognised by its content, not merely
    // fail to open.
    QTest::newRow("an event that is no event")
        << QStringList{u"--event"_s, u"%S"_s, u"--new-event"_s, u"%D/neu.sponsorenlauf"_s} << 1
        << u"Die Datei \"%S\" ist keine Veranstaltung."_s;
    QTest::newRow("receipt settings with a wrong key")
        << QStringList{u"--receipt-settings"_s, u"%D/verein.ini"_s, u"--new-event"_s, u"%D/neu.sponsorenlauf"_s,
                       u"%S"_s}
        << 1
        << u"In \"%D/verein.ini\", Zeile 2: Freistellungsbescheid: \"2024-03-14\" ist kein Datum der Form TT.MM.JJJJ."_s;
    QTest::newRow("receipts without an event")
        << QStringList{u"--issue-receipts"_s, u"%D/neu.pdf"_s, u"%S"_s} << 2
        << u"sponsorenlauf-batch: Die Option --issue-receipts braucht eine Veranstaltung (--event), in der die "
           "Zuwendungsbestätigungen verzeichnet sind"_s;
    // The date itself is valid and --receipt-register is another output, so the missing
    // --issue-receipts is the one thing wrong.
    QTest::newRow("receipt date alone")
        << QStringList{u"--event"_s,    u"%D/gut.sponsorenlauf"_s, u"--receipt-date"_s,
                       u"2026-07-01"_s, u"--receipt-register"_s,   u"%D/z.csv"_s}
        << 2 << u"sponsorenlauf-batch: Die Option --receipt-date gilt nur zusammen mit --issue-receipts"_s;
    // On the command line the order is year, month, day, the opposite of the settings file, so the
    // German form is refused here.
    QTest::newRow("receipt date in German")
        << QStringList{u"--event"_s,    u"%D/gut.sponsorenlauf"_s, u"--receipt-date"_s,
                       u"01.07.2026"_s, u"--issue-receipts"_s,     u"%D/neu.pdf"_s}
        << 2 << u"sponsorenlauf-batch: Ungültiger Wert für --receipt-date: \"01.07.2026\" (erwartet JJJJ-MM-TT)"_s;
    QTest::newRow("issuing into a new event")
        << QStringList{u"--event"_s,    u"%D/gut.sponsorenlauf"_s, u"--issue-receipts"_s,
                       u"%D/neu.pdf"_s, u"--new-event"_s,          u"%D/neu.sponsorenlauf"_s}
        << 2 << u"sponsorenlauf-batch: Die Option --issue-receipts gilt nicht zusammen mit --new-event"_s;
}

void TestEventOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    Fixture f;
    // Not an event, just a file in the way: any content must be protected from being replaced.
    writeFile(f.path(u"alt.sponsorenlauf"_s), "alt");
    writeFile(f.path(u"schlecht.txt"_s), "0001   10:00:00   A\r\n00x1   10:00:00   A\r\n");
    writeFile(f.path(u"verein.ini"_s), "[Zuwendungen]\nFreistellungsbescheid = 2024-03-14\n");
    // Made by the tool itself and before the snapshot, so that it counts among the files that must
    // stay unchanged.
    QCOMPARE(run({u"--new-event"_s, f.path(u"gut.sponsorenlauf"_s), f.station2}).status, 0);
    // Applied to arguments and expected message alike, so the paths in both agree. The text is
    // taken by value because the replacement changes it in place.
    const auto expand = [&f](QString text) { return text.replace(u"%D"_s, f.dir.path()).replace(u"%S"_s, f.station1); };
    for (QString &argument : arguments)
        argument = expand(argument);
    // Must come after the last fixture file is written and before the run under test; anything
    // added or altered between the two snapshots is then the tool's doing.
    const QStringList before = testsupport::snapshot(f.dir.path());
    const RunResult result = run(arguments);
    // Compares the first line only, since further lines may give the place in a file or point to
    // the help.
    QCOMPARE(result.err.section(u'\n', 0, 0), expand(message));
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, QByteArray());
    // No output, no event, no temporary file; nothing read is changed.
    QCOMPARE(testsupport::snapshot(f.dir.path()), before);
}

// A stored lap file whose bytes no longer import stops the run with its name and line.
void TestEventOptions::storedFileThatNoLongerImports()
{
    Fixture f;
    const QString path = f.path(u"fest.sponsorenlauf"_s);
    {
        // Built through the event classes instead of a run, so that bytes can be stored which the
        // import refuses. The block ends before the tool opens the file.
        event::NewEventFile file(path, u"K7Q2"_s);
        event::StoredFile good{0, u"station1.txt"_s, f.station1, readAll(f.station1), {}};
        // The second line has the start number 3001, which is not valid; the first is good, so the
        // reported line must be 2.
        event::StoredFile bad{
            0, u"station9.txt"_s, u"/media/stick/station9.txt"_s, "0001   10:00:00   A\r\n3001   10:00:00   A\r\n", {}};
        file.file().addLapFile(good);
        file.file().addLapFile(bad);
        file.commit();
    }
    const RunResult result = run({u"--event"_s, path, u"--listing"_s, f.path(u"rundendaten.txt"_s)});
    // The message gives the stored name and not the path on the stick, which need not exist any
    // more.
    QCOMPARE(result.err, u"''3001'' ist keine gültige Teilnehmernummer.\n  in station9.txt, Zeile 2\n"_s);
    QCOMPARE(result.status, 1);
    // The first stored file is fine, but a listing of half the data must not appear.
    QVERIFY(!QFile::exists(f.path(u"rundendaten.txt"_s)));
}

// The batch tool reads an event it may not change, and one a window has open and is changing.
void TestEventOptions::readOnlyAndOpenInAWindow()
{
    Fixture f;
    const QString path = f.path(u"fest.sponsorenlauf"_s);
    QCOMPARE(run({u"--new-event"_s, path, u"--columns"_s, u"2"_s, f.station1, f.station2}).status, 0);
    // The same expected summary serves for both situations: the read-only file and the one being
    // changed.
    const QByteArray expected = readAll(QStringLiteral(TEST_DATA) + u"/event/expected-summary-columns2.txt"_s);

    // Takes away all write permission, so the run fails if it tries to open the event for writing.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // No output is asked for, so the summary goes to standard output.
    RunResult result = run({u"--event"_s, path});
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(result.out, expected);
    // The window below opens the event for writing and needs the permission back.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));

    // Lock, file and change are declared in this order so that they end in reverse: first the
    // change, then the file, then the lock. All three are still alive while the tool runs.
    event::EventLock lock(path);
    event::EventFile window(path, event::EventFile::Access::ReadWrite);
    event::EventFile::Change change(window);
    // The change is still open, so the tool must go on seeing the stored 2 columns and not 9.
    window.setSetting(event::keys::Columns, u"9"_s);
    result = run({u"--event"_s, path});
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(result.out, expected);
}

// An event the first version of the program made is read as it is, and stays so.
void TestEventOptions::olderVersion()
{
    Fixture f;
    // Works on a copy, so even a run that wrongly upgraded the file would leave the test data as
    // it is.
    const QString path =
        copy(QStringLiteral(TEST_DATA) + u"/event/version1-stations.sponsorenlauf"_s, f.path(u"alt.sponsorenlauf"_s));
    const QMap<QString, QByteArray> before = outputsIn(f.dir.path());
    const RunResult result = run({u"--event"_s, path});
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, readAll(QStringLiteral(TEST_DATA) + u"/event/expected-summary-columns2.txt"_s));
    // Covers every file in the folder by name and content, so neither an upgrade of the event nor
    // a new file beside it goes unnoticed.
    QCOMPARE(outputsIn(f.dir.path()), before);
}

// A stored lap file with a changed byte costs that file only: a warning names it, and the run
// goes on with the rest as if the file had never been imported.
void TestEventOptions::damagedStoredFile()
{
    Fixture f;
    const QString path = f.path(u"fest.sponsorenlauf"_s);
    QCOMPARE(run({u"--new-event"_s, path, f.station1, f.station2}).status, 0);
    // The run without the second file is the expectation, both for the summary and for any
    // warnings.
    const RunResult alone = run({f.station1});
    QCOMPARE(alone.status, 0);
    QByteArray bytes = readAll(path);
    // Looks for the stored copy inside the event file. This needs the bytes to lie there in one
    // piece and unchanged; the check below stops the test if they do not.
    const qsizetype at = bytes.indexOf(readAll(f.station2));
    QVERIFY(at > 0);
    // Guaranteed to change the byte, since a 7 becomes 8 and anything else becomes 7. The length
    // stays the same, so the rest of the event file keeps its place.
    bytes[at + 10] = bytes[at + 10] == '7' ? '8' : '7';
    writeFile(path, bytes);
    // Taken after the damage, so the comparison at the end shows that the run does not repair or
    // rewrite the event.
    const QStringList before = testsupport::snapshot(f.dir.path());

    const RunResult result = run({u"--event"_s, path});
    QCOMPARE(result.status, 0);
    // The warning about the damage comes first, followed by exactly what the run without that file
    // reports.
    QCOMPARE(result.err,
             u"Warnung: Veranstaltung \"%1\": Die gespeicherte Rundendatei \"station2.txt\" ist beschädigt. Ihr "
             "Inhalt passt nicht mehr zu der Prüfsumme, die beim Speichern berechnet wurde. Die Auswertung geht ohne "
             "diese Datei weiter.\n"_s.arg(path)
                 + alone.err);
    QCOMPARE(result.out, alone.out);
    QCOMPARE(testsupport::snapshot(f.dir.path()), before);
}

// The club's data for receipts is stored by --new-event and kept by a new event made from it; a
// settings file given replaces it whole.
void TestEventOptions::receiptSettingsKept()
{
    Fixture f;
    // The doubled backslash puts a backslash and an n into the file, so the address stays on one
    // line there. The ö is written as its two UTF-8 bytes.
    const QByteArray ini = "# Verein\n[Zuwendungen]\nAussteller = F\xC3\xB6rderverein e.V.\\nSchulweg 1\\n12345 Stadt\n"
                           "Finanzamt = Stadt\nSteuernummer = 12/345/67890\nFeststellung60a = 01.02.2025\n"
                           "Zwecke = der Erziehung\nMitgliedsbeitraegeAbziehbar = ja\nOrt = Stadt\n"
                           "Unterzeichner = Erika Muster, Kassenwartin\n";
    const QString settings = writeFile(f.path(u"verein.ini"_s), ini);
    const QString first = f.path(u"erste.sponsorenlauf"_s);
    RunResult result = run({u"--new-event"_s, first, u"--receipt-settings"_s, settings, f.station1});
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(result.status, 0);
    // Parses the same bytes directly, so the test compares what the event returns with what the
    // settings file says.
    const payments::ReceiptSettings expected = payments::ParseReceiptSettings(ini, settings, f.dir.path());
    // Checks one value against a written-out date, because the two sides compared below could
    // share a parsing error. The text 01.02.2025 must mean 1 February, not 2 January.
    QCOMPARE(expected.statusDetermination, QDate(2025, 2, 1));
    // Rebuilds the receipt settings from the general settings of the event, the form in which they
    // are stored.
    const auto stored = [](const QString &path) {
        event::EventFile file(path, event::EventFile::Access::ReadOnly);
        return payments::FromEventSettings(file.read(false).settings);
    };
    QCOMPARE(stored(first), expected);

    const QString second = f.path(u"zweite.sponsorenlauf"_s);
    // No settings file is given, so the club's data has to come from the first event; the option
    // adds the note and must leave the other fields alone.
    result = run({u"--event"_s, first, u"--new-event"_s, second, u"--simplified-receipt-note"_s});
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(result.status, 0);
    payments::ReceiptSettings withNote = expected;
    withNote.simplifiedNote = true;
    QCOMPARE(stored(second), withNote);

    // Now holds the place and nothing else, to tell replacing from merging.
    writeFile(settings, "Ort = Anderswo\n");
    const QString third = f.path(u"dritte.sponsorenlauf"_s);
    result = run({u"--event"_s, second, u"--new-event"_s, third, u"--receipt-settings"_s, settings});
    QCOMPARE(result.status, 0);
    // Starts from empty settings: issuer, tax number and even the note switched on in the second
    // event must be gone, leaving the place alone. Merging would keep them.
    payments::ReceiptSettings replaced;
    replaced.place = u"Anderswo"_s;
    QCOMPARE(stored(third), replaced);
}

QTEST_GUILESS_MAIN(TestEventOptions)
#include "test_eventoptions.moc"
