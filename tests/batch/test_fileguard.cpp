// What the batch tool refuses before it reads or writes anything: an output over an input, an
// output named twice, a lap file named twice, and standard output for a file-only output.
#include "batch/batchrun.h"
#include "batch/fileguard.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using testsupport::withoutWarnings;

namespace {

using testsupport::snapshot;

// The status starts at -1 and is overwritten by what batch::Run returns, so the tests compare only
// the run's own exit code.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// Takes over the stream: after the read it is closed, which also deletes a file made by
// std::tmpfile, so each stream can be read back only once. The bytes are decoded as UTF-8 so that
// umlauts compare equal to the u"" literals in the expected messages.
QString readBack(std::FILE *stream)
{
    // The run leaves the position at the end of what it wrote. Without going back, the loop would
    // read nothing, and C demands a repositioning or flush between writing and reading the same
    // stream.
    std::rewind(stream);
    QByteArray bytes;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, qsizetype(n));
    std::fclose(stream);
    return QString::fromUtf8(bytes);
}

// Calls the batch tool within this process, with real streams in place of stdout and stderr.
// Relative names in the arguments resolve against the current directory, so an InFixture has to be
// alive during the call.
Outcome run(const QStringList &arguments)
{
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    // qFatal ends the whole program. QVERIFY would only return from the function it stands in, and
    // needs that function to return void.
    if (!out || !err)
        qFatal("no temporary file");
    Outcome outcome;
    outcome.status = batch::Run(arguments, out, err);
    outcome.out = readBack(out);
    outcome.err = readBack(err);
    return outcome;
}

// Replaces the file's whole content. It is opened without QIODevice::Text, so the "\r\n" endings
// and raw bytes of the fixture reach the disk exactly as given.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Aborts when the file can't be opened, so a missing source list can't pass for an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The test folder's files, named relative to it (the tests run inside it).
void makeFixture(const QString &root)
{
    const QString lists = QStringLiteral(SPONSORING_DATA);
    // The two lap files differ in content, since many rows name both and expect no complaint about
    // the pair. Number 0001 has two lines here, 0002 one.
    const QByteArray st1("0001   10:00:00   A\r\n0002   10:00:05   A\r\n0001   10:04:00   A\r\n");
    const QByteArray st2("0001   10:02:00   B\r\n0002   10:03:00   B\r\n");
    write(root + u"/st1.txt"_s, st1);
    write(root + u"/st2.txt"_s, st2);
    // Same bytes as st2.txt but a file of its own, so neither path nor inode links the two; only
    // their content does.
    write(root + u"/copy.txt"_s, st2);
    write(root + u"/bom-st2.txt"_s, "\xEF\xBB\xBF" + st2); // the same text, other bytes
    // Two files with identical, empty content: the accepted rows use them to show that equal
    // content alone is no duplicate when there are no lines.
    write(root + u"/empty1.txt"_s, {});
    write(root + u"/empty2.txt"_s, {});
    // The lists are copied in, so a run that did overwrite one of its inputs would damage only the
    // temporary folder.
    write(root + u"/teilnehmer.csv"_s, readFile(lists + u"/teilnehmerliste.csv"_s));
    write(root + u"/sponsoren.csv"_s, readFile(lists + u"/sponsorenliste.csv"_s));
    write(root + u"/schluss.txt"_s, "Vielen Dank!\r\n");
    // Exists before the run with known text, so that an overwrite shows up in the snapshot just as
    // a new file does.
    write(root + u"/out.txt"_s, "alte Ausgabe\r\n");
    // \xe4 is a single Latin-1 byte, which makes the file invalid as UTF-8. The escape ends by
    // itself at the "n", which is no hex digit.
    write(root + u"/zahlungen.csv"_s, "Buchungstag;Betrag;Verwendungszweck;Auftraggeber/Empf\xe4nger\r\n");
    // Both folders come before the files and links that need them. "o" is left empty, which the
    // settlement folder test relies on when it compares the folder's full listing.
    QDir dir(root);
    if (!dir.mkdir(u"sub"_s) || !dir.mkdir(u"o"_s))
        qFatal("cannot make the folders");
    write(root + u"/sub/liste.csv"_s, readFile(lists + u"/teilnehmerliste.csv"_s));
    // The target is stored as given and resolved from the folder the link lies in, so the bare
    // name "st2.txt" means the fixture's file wherever the process currently is.
    const auto link = [&root](const char *target, const char *name) {
        if (::symlink(target, QFile::encodeName(root + u'/' + QString::fromLatin1(name)).constData()) != 0)
            qFatal("cannot link %s", name);
    };
    link("st2.txt", "link-st2.txt");
    link("out.txt", "link-out.txt");
    link("sub", "linkdir");
    // Nothing here creates new.txt. symlink() accepts a missing target, and writing through this
    // link would create new.txt.
    link("new.txt", "dangling.txt");
    // A hard link needs its target to exist, so this follows the writing of st2.txt. It has no
    // target to follow: resolving paths leaves two different names, and only the file's identity
    // on disk shows they are one.
    if (::link(QFile::encodeName(root + u"/st2.txt"_s).constData(),
               QFile::encodeName(root + u"/hard-st2.txt"_s).constData())
        != 0)
        qFatal("cannot make a hard link");
}

// Runs inside the fixture folder, so names are given as a user in that folder gives them.
class InFixture {
public:
    // Remembers the old directory before entering the new one. The fixture is filled by absolute
    // path beforehand, so makeFixture doesn't depend on the current directory.
    InFixture() : previous_(QDir::currentPath())
    {
        if (!dir_.isValid())
            qFatal("no temporary folder");
        makeFixture(dir_.path());
        if (!QDir::setCurrent(dir_.path()))
            qFatal("cannot enter the fixture");
    }
    // The body runs before the members are destroyed, so the process has left the folder when
    // QTemporaryDir deletes it. A failed QCOMPARE returns from the test and so passes through here
    // too, leaving the next row a sound starting directory.
    ~InFixture() { QDir::setCurrent(previous_); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Both names are expected as typed on the command line, not resolved: "./sub/../st2.txt" stays
// that way in the message. The two-argument arg() fills both places in one pass.
QString overwrite(const QString &output, const QString &input)
{
    return u"Die Ausgabe \"%1\" würde die Eingabe \"%2\" überschreiben.\n"_s.arg(output, input);
}

QString twice(const QString &output)
{
    return u"Die Ausgabe \"%1\" ist mehrfach angegeben.\n"_s.arg(output);
}

QString folder(const QString &output)
{
    return u"Die Ausgabe \"%1\" ist ein Ordner; bitte einen Dateinamen angeben.\n"_s.arg(output);
}

QString lapFileTwice(const QString &second, int first)
{
    return u"Die Datei \"%1\" ist bereits als %2. Datei angegeben.\n"_s.arg(second).arg(first);
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row.
// Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class TestFileGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();
    void accepted_data();
    void accepted();
    void standardOutputOnlyForStreams_data();
    void standardOutputOnlyForStreams();
    void settlementFolderTablesAreTheGuardedOnes();
};

void TestFileGuard::refusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Splits at every single space, so no argument may contain one and a doubled space would yield
    // an empty argument.
    const auto row = [](const char *tag, const QString &arguments, const QString &message) {
        QTest::newRow(tag) << arguments.split(u' ') << message;
    };
    // An output over an input: compared as files, whatever the spelling.
    row("listing over its lap file", u"--listing st1.txt st1.txt"_s, overwrite(u"st1.txt"_s, u"st1.txt"_s));
    row("summary over a lap file by another path", u"--summary ./sub/../st2.txt st1.txt st2.txt"_s,
        overwrite(u"./sub/../st2.txt"_s, u"st2.txt"_s));
    row("protocol through a symbolic link", u"--protocol link-st2.txt st1.txt st2.txt"_s,
        overwrite(u"link-st2.txt"_s, u"st2.txt"_s));
    row("listing over a hard link", u"--listing hard-st2.txt st1.txt st2.txt"_s,
        overwrite(u"hard-st2.txt"_s, u"st2.txt"_s));
    // Both lists would be hit, yet the message names just the participants' one. The output is
    // expected as folder, slash and table name: "." gives "./teilnehmer.csv".
    row("settlement folder over both lists",
        u"--participants teilnehmer.csv --sponsors sponsoren.csv --settlement-csv . st1.txt"_s,
        overwrite(u"./teilnehmer.csv"_s, u"teilnehmer.csv"_s));
    row("settlement folder over the sponsor list", u"--sponsors sponsoren.csv --settlement-csv . st1.txt"_s,
        overwrite(u"./sponsoren.csv"_s, u"sponsoren.csv"_s));
    row("workbook over the sponsor list", u"--sponsors sponsoren.csv --settlement sponsoren.csv st1.txt"_s,
        overwrite(u"sponsoren.csv"_s, u"sponsoren.csv"_s));
    row("letters over their closing text",
        u"--sponsors sponsoren.csv --letter-text-file schluss.txt --letters schluss.txt st1.txt"_s,
        overwrite(u"schluss.txt"_s, u"schluss.txt"_s));
    row("certificates over a list through a linked folder",
        u"--participants sub/liste.csv --certificates linkdir/liste.csv st1.txt"_s,
        overwrite(u"linkdir/liste.csv"_s, u"sub/liste.csv"_s));
    row("listing over the event file read", u"--event st2.txt --listing st2.txt st1.txt"_s,
        overwrite(u"st2.txt"_s, u"st2.txt"_s));
    row("payment tables over a bank statement",
        u"--new-event e.sl --bank-statement zahlungen.csv --payments-csv . st1.txt"_s,
        overwrite(u"./zahlungen.csv"_s, u"zahlungen.csv"_s));
    row("reminders over their closing text",
        u"--new-event e.sl --reminder-text-file schluss.txt --reminders schluss.txt st1.txt"_s,
        overwrite(u"schluss.txt"_s, u"schluss.txt"_s));
    row("cash lists over the cash file",
        u"--new-event e.sl --cash-payments schluss.txt --cash-lists schluss.txt st1.txt"_s,
        overwrite(u"schluss.txt"_s, u"schluss.txt"_s));
    // Breaks two rules at once, an output over an input and an output named twice, and so pins
    // down which is reported.
    row("overwriting is named before naming twice", u"--listing st1.txt --summary st1.txt st1.txt"_s,
        overwrite(u"st1.txt"_s, u"st1.txt"_s));
    // One output named twice.
    row("listing and summary", u"--listing x.txt --summary x.txt st1.txt"_s, twice(u"x.txt"_s));
    // x.txt doesn't exist yet, so there is no file identity to compare; the match has to come from
    // resolving the folder part and adding the name.
    row("new file by two paths", u"--listing x.txt --summary ./sub/../x.txt st1.txt"_s, twice(u"./sub/../x.txt"_s));
    row("new file through a linked folder", u"--listing sub/x.txt --protocol linkdir/x.txt st1.txt"_s,
        twice(u"linkdir/x.txt"_s));
    row("dangling link and its target", u"--listing dangling.txt --summary new.txt st1.txt"_s, twice(u"new.txt"_s));
    row("existing file and a link to it", u"--listing out.txt --summary link-out.txt st1.txt"_s,
        twice(u"link-out.txt"_s));
    row("new event and listing", u"--new-event x.txt --listing x.txt st1.txt"_s, twice(u"x.txt"_s));
    row("certificates and letters", u"--certificates c.pdf --letters c.pdf st1.txt"_s, twice(u"c.pdf"_s));
    // The clash is between a name the folder option only implies and one spelled out. Since "o" is
    // empty, it must be found without either file existing.
    row("settlement folder and workbook", u"--settlement-csv o --settlement o/teilnehmer.csv st1.txt"_s,
        twice(u"o/teilnehmer.csv"_s));
    row("payments folder and payments workbook",
        u"--new-event e.sl --payments-csv o --payments o/buchungen.csv st1.txt"_s, twice(u"o/buchungen.csv"_s));
    row("letters and reminders", u"--new-event e.sl --letters b.pdf --reminders b.pdf st1.txt"_s, twice(u"b.pdf"_s));
    row("reminders and cash lists", u"--new-event e.sl --reminders b.pdf --cash-lists b.pdf st1.txt"_s,
        twice(u"b.pdf"_s));
    // An output that is a folder, said so, whichever output it is.
    row("new event onto a folder", u"--new-event sub st1.txt"_s, folder(u"sub"_s));
    row("listing onto a folder through a link", u"--listing linkdir st1.txt"_s, folder(u"linkdir"_s));
    row("workbook onto a folder", u"--settlement o st1.txt"_s, folder(u"o"_s));
    row("summary onto the current folder", u"--summary . st1.txt"_s, folder(u"."_s));
    // One lap file named twice: the second name, the first one's place.
    row("lap file by the same name", u"--listing out.txt st1.txt st2.txt st1.txt"_s, lapFileTwice(u"st1.txt"_s, 1));
    row("lap file by another path", u"--listing out.txt st1.txt st2.txt ./st2.txt"_s, lapFileTwice(u"./st2.txt"_s, 2));
    row("lap file through a hard link", u"--listing out.txt st1.txt st2.txt hard-st2.txt"_s,
        lapFileTwice(u"hard-st2.txt"_s, 2));
    // The order decides who is blamed: the link is lap file 1 and st1.txt is 2, so the real
    // st2.txt, coming third, is reported as the repeat of number 1.
    row("lap file through a symbolic link", u"--listing out.txt link-st2.txt st1.txt st2.txt"_s,
        lapFileTwice(u"st2.txt"_s, 1));
    row("same content under another name", u"--listing out.txt st1.txt st2.txt copy.txt"_s,
        lapFileTwice(u"copy.txt"_s, 2));
    row("same text with a byte-order mark", u"--listing out.txt st2.txt st1.txt bom-st2.txt"_s,
        lapFileTwice(u"bom-st2.txt"_s, 1));
}

void TestFileGuard::refusedBeforeAnythingIsWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const InFixture fixture;
    // Taken after the fixture is built and before the run, so any difference later comes from the
    // run.
    const QStringList before = snapshot(fixture.path());
    const Outcome outcome = run(arguments);
    // Compared first, because a wrong message tells more on failure than a wrong status. The whole
    // error text must match, so an additional warning fails the row as well.
    QCOMPARE(outcome.err, message);
    QCOMPARE(outcome.status, batch::ExitFailed);
    QCOMPARE(outcome.out, QString());
    QCOMPARE(snapshot(fixture.path()), before);
}

void TestFileGuard::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("written"); // every entry then differs from before
    // A file without lines doubles nothing.
    QTest::newRow("two empty lap files") << u"--listing out.txt empty1.txt st1.txt empty2.txt"_s.split(u' ')
                                         << QStringList{u"out.txt"_s};
    // A character device is no file that gets overwritten.
    QTest::newRow("/dev/null twice") << u"--listing /dev/null --summary /dev/null st1.txt st2.txt"_s.split(u' ')
                                     << QStringList{};
    QTest::newRow("several outputs on standard output")
        << u"--listing - --summary - --protocol - st1.txt st2.txt"_s.split(u' ') << QStringList{};
    QTest::newRow("same name in two folders")
        << u"--listing x.txt --summary sub/x.txt st1.txt"_s.split(u' ') << QStringList{u"x.txt"_s, u"sub/x.txt"_s};
    // The link is the only name given for st2.txt here, so reading through it clashes with
    // nothing.
    QTest::newRow("an input read through a link, written nowhere")
        << u"--listing out.txt link-st2.txt st1.txt"_s.split(u' ') << QStringList{u"out.txt"_s};
}

void TestFileGuard::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, written);
    const InFixture fixture;
    const QStringList before = snapshot(fixture.path());
    const Outcome outcome = run(arguments);
    // Unlike the refused rows, warnings are tolerated here; whatever else is on the error stream
    // fails the test.
    QCOMPARE(withoutWarnings(outcome.err), QString());
    QCOMPARE(outcome.status, batch::ExitOk);
    QStringList changed;
    for (const QString &entry : snapshot(fixture.path())) {
        // Whole entries are compared, so a rewritten out.txt counts as changed although its name
        // was there before. The name is the part up to the first space, which requires fixture
        // names without spaces.
        if (!before.contains(entry))
            changed.append(entry.section(u' ', 0, 0));
    }
    // Both lists are sorted because the rows are written in reading order: {"x.txt", "sub/x.txt"}
    // becomes {"sub/x.txt", "x.txt"} before the comparison.
    changed.sort();
    written.sort();
    QCOMPARE(changed, written);
}

void TestFileGuard::standardOutputOnlyForStreams_data()
{
    QTest::addColumn<QString>("option");
    // A fragment for the middle of the message. Its open parenthesis is closed by the template's
    // text: "bitte einen Dateinamen angeben (eine Datei namens "-" als "./-")".
    QTest::addColumn<QString>("what");
    QTest::newRow("workbook") << u"--settlement"_s << u"einen Dateinamen angeben (eine Datei"_s;
    QTest::newRow("settlement folder") << u"--settlement-csv"_s << u"einen Ordner angeben (einen Ordner"_s;
    QTest::newRow("certificates") << u"--certificates"_s << u"einen Dateinamen angeben (eine Datei"_s;
    QTest::newRow("letters") << u"--letters"_s << u"einen Dateinamen angeben (eine Datei"_s;
    QTest::newRow("reminders") << u"--reminders"_s << u"einen Dateinamen angeben (eine Datei"_s;
    QTest::newRow("payments folder") << u"--payments-csv"_s << u"einen Ordner angeben (einen Ordner"_s;
    QTest::newRow("payments workbook") << u"--payments"_s << u"einen Dateinamen angeben (eine Datei"_s;
    QTest::newRow("cash lists") << u"--cash-lists"_s << u"einen Dateinamen angeben (eine Datei"_s;
}

void TestFileGuard::standardOutputOnlyForStreams()
{
    QFETCH(QString, option);
    QFETCH(QString, what);
    const InFixture fixture;
    const QStringList before = snapshot(fixture.path());
    // Tries "--letters -" and "--letters=-" alike. The first element must spell out QStringList,
    // as the loop's element type is deduced from it and bare braces give none.
    for (const QStringList &arguments : {QStringList{option, u"-"_s, u"st1.txt"_s}, {option + u"=-"_s, u"st1.txt"_s}}) {
        const Outcome outcome = run(arguments);
        // Refused as a usage error, not with the ExitFailed of the file clashes.
        QCOMPARE(outcome.status, batch::ExitUsage);
        QCOMPARE(
            outcome.err,
            u"sponsorenlauf-batch: Die Option %1 kann nicht auf die Standardausgabe (\"-\") "
            "schreiben; bitte %2 namens \"-\" als \"./-\")\nAufruf: sponsorenlauf-batch --help\n"_s.arg(option, what));
        QCOMPARE(outcome.out, QString());
    }
    // Checked once after both spellings; a file literally called "-" would appear here.
    QCOMPARE(snapshot(fixture.path()), before);
}

// The guard knows a settlement folder's tables by name; they must be the ones the settlement writes.
void TestFileGuard::settlementFolderTablesAreTheGuardedOnes()
{
    const InFixture fixture;
    const Outcome outcome =
        run({u"--participants"_s, u"teilnehmer.csv"_s, u"--settlement-csv"_s, u"o"_s, u"st1.txt"_s});
    QCOMPARE(withoutWarnings(outcome.err), QString());
    QCOMPARE(outcome.status, batch::ExitOk);
    // Sorted by plain string comparison, the order QDir::Name gives the listing below.
    QStringList expected = batch::SettlementCsvNames();
    expected.sort();
    // Must match exactly, so a table added on one side only fails. Hidden files are listed too,
    // which would reveal a dot file left behind in "o".
    QCOMPARE(QDir(u"o"_s).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// Sets up a QCoreApplication without a GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestFileGuard)
#include "test_fileguard.moc"
