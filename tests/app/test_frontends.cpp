// The window and the batch tool say the same about the same event: the batch tool's warning
// lines, when it makes the event and when it reads it again with --event, are the window's
// status texts once it has opened that event. The batch tool runs as a process, as users run it.
#include "app/appwindow.h"
#include "app/paymentsdialog.h"
#include "app/statustext.h"
#include "event/eventfile.h"
#include "payments/receiptregister.h"
#include "payments/reference.h"
#include "session/receiptrecords.h"
#include "tests/app/windowfakes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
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
// Runner 5 is listed but has no passage in lapFile, while runner 6 has a passage but is not
// listed. The rows with --participants rest on that gap.
const QByteArray participantCsv = "Nr;Name;Vorname\r\n1;Berg;Jule\r\n2;Klein;Ben\r\n3;Roth;Clara\r\n5;Roth;Ida\r\n";
// Only the pledge for 1 meets a runner in lapFile. 5 and 9 have no passages, and 9 is not in
// participantCsv either.
const QByteArray sponsorCsv = "Nr;Sponsor;Betrag je Runde\r\n1;Oma;1\r\n5;Opa;1\r\n9;Tante;2\r\n";

// The outcome of one run of the batch tool. A status of -1 means that it did not come to a normal
// end, so a comparison with 0 fails for a crash as for an error code.
struct BatchRun {
    int status = -1;
    QStringList lines; // standard error, line by line
};

// Runs the batch tool to its end and blocks meanwhile. Only standard error is kept, since the
// warnings and messages compared here appear there.
BatchRun runBatch(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(BATCH_TOOL), arguments);
    BatchRun run;
    // -1 waits without a time limit. The call returns false when the process could not be started,
    // and the caller then gets status -1 and no lines.
    if (!process.waitForFinished(-1))
        return run;
    // exitCode() means something only after a normal exit, so a crash is turned into -1 instead of
    // passing on whatever the code happens to be.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The line break after the last message would otherwise leave an empty entry at the end, and
    // the exact comparisons with the expected lists would fail.
    run.lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

// Needs the program pdftotext in the search path; "-" sends the text to standard output. An empty
// string stands for a failure of any kind, so two failed conversions would compare equal. Where
// two PDFs are compared, the test therefore also looks for a known phrase in one of them.
QString pdftotext(const QString &path)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Sponsors by first appearance: 1 Oma Berg, 2 Opa Rößler, 3 Autohaus Klein (a company), 4 Tante
// Ute without an address of two lines.
const QByteArray receiptSponsors = "Nr;Sponsor;Festbetrag;Anschrift;Art\r\n"
                                   "1;Oma Berg;40;\"Hauptstr. 1\n12345 Stadt\";\r\n"
                                   "2;Opa R\xc3\xb6\xc3\x9fler;50;\"Weg 2\n12345 Stadt\";\r\n"
                                   "3;Autohaus Klein;100;\"Ring 3\n12345 Stadt\";Firma\r\n"
                                   "3;Tante Ute;10;Stadt;\r\n";

// "\\n" puts a backslash and an n into the file, so name, street and town of the Aussteller stay
// within one line of the INI text. The plain "\n" ends an entry.
const QByteArray receiptSettings =
    "[Zuwendungen]\n"
    "Aussteller = F\xc3\xb6rderverein der Goethe-Schule e. V.\\nSchulweg 1\\n12345 Stadt\n"
    "Finanzamt = Stadt\nSteuernummer = 12/345/67890\n"
    "Freistellungsbescheid = 14.03.2024\nVeranlagungszeitraum = 2021 bis 2023\n"
    "Zwecke = der Erziehung, Volks- und Berufsbildung\n"
    "MitgliedsbeitraegeAbziehbar = ja\nOrt = Stadt\nUnterzeichner = Anna Schmidt, Vorsitzende\n";

// Six payments for the four sponsors of receiptSponsors. Sponsor 1 gets 20,00 from herself and
// 20,00 from a payer of another name, sponsor 2 pays 30,00 and 20,00, sponsor 3 is the company,
// sponsor 4 lacks a full address. The code must be the event's code, or the references do not
// belong to its sponsors.
QByteArray receiptStatement(const QString &code)
{
    // The number is the sponsor's place by first appearance in the list, so the order of rows in
    // receiptSponsors decides whose payment this is.
    const auto ref = [&](int number) { return payments::PrintedReference(payments::SponsorReference(code, number)); };
    return u"Buchungstag;Betrag;Verwendungszweck;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter\r\n"
           "01.06.2026;20,00;%1;Oma Berg;\r\n"
           "02.06.2026;30,00;%2;Opa R\u00f6\u00dfler;\r\n"
           "03.06.2026;20,00;%2;Opa R\u00f6\u00dfler;\r\n"
           "04.06.2026;100,00;%3;Autohaus Klein GmbH;\r\n"
           "05.06.2026;20,00;%1;Familie Schmidt;\r\n"
           "06.06.2026;10,00;%4;Tante Ute;\r\n"_s.arg(ref(1), ref(2), ref(3), ref(4))
               .toUtf8();
}

// The window's status texts as the batch tool's lines: the warning where it stands, then each
// finding.
QStringList windowLines(app::AppWindow &window)
{
    QStringList lines;
    // The label also shows plain figures when there is nothing to warn about, so its text counts
    // as a line only while it is marked as a warning.
    if (window.figuresLabel()->isWarning())
        lines.append(window.figuresLabel()->text());
    // The window joins its findings with "; " in one label, while the batch tool prints each on
    // its own line after "Warnung: ". An empty label gives no line. A finding that contained "; "
    // itself would be torn in two here.
    const QString findings = window.findingsLabel()->text();
    for (const QString &finding : findings.split(u"; "_s, Qt::SkipEmptyParts))
        lines.append(u"Warnung: "_s + finding);
    return lines;
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls a slot ending in _data first to
// get the rows for the slot of the same name. receiptEvent stands outside the slots section so
// that it is not run as a test.
class TestFrontEnds : public QObject {
    Q_OBJECT
    ScratchSettings settings_;

private Q_SLOTS:
    // Qt Test calls init() before each test function and before each data row, so settings stored
    // by one do not reach the next.
    void init() { settings_.clear(); }
    void sameWarnings_data();
    void sameWarnings();
    void samePaymentTables();
    void sameLettersAndReminders();
    void sameReceipts();
    void receiptCancelledAndReplaced_data();
    void receiptCancelledAndReplaced();
    void receiptCopy();
    void companiesFromTheEvent();
    void companyTickedInPaymentsDialog();
    void payerConfirmedInPaymentsDialog();

private:
    // An event made by the batch tool with the receipts' fixture, its club data stored.
    QString receiptEvent(const QTemporaryDir &dir);
};

// Each row gives the options for making the event and the lines then expected from both front
// ends. The folder is made anew for each row in sameWarnings, so its path is not known here and
// "@" holds its place.
void TestFrontEnds::sameWarnings_data()
{
    QTest::addColumn<QStringList>("options"); // of the run that makes the event; @ the folder
    QTest::addColumn<QStringList>("expected");

    // The share comes from the gap to the runner's preceding passage: 200 s once for runner 1, 100
    // s twice for runner 2 and 200 s three times for runner 3 are too short. That is 6 of 11, or
    // 54.5 %, shown as 55. Runner 1's lap of exactly 300 s still counts.
    const QString warning300 = u"Achtung: Bei 300 s zählen 55 % der Durchgänge nicht. Mindestrundenzeit prüfen "
                               "(Auswertung → Mindestrundenzeit wählen…)"_s;
    // The same six gaps are under 250 s, so the share stays at 55 % and only the seconds in the
    // text differ.
    const QString warning250 = u"Achtung: Bei 250 s zählen 55 % der Durchgänge nicht. Mindestrundenzeit prüfen "
                               "(Auswertung → Mindestrundenzeit wählen…)"_s;
    // 6 has a passage in lapFile but no row in participantCsv.
    const QString unlisted = u"Warnung: 1 Startnummer mit Runden fehlt in der Teilnehmerliste: 6"_s;
    // Being in the Teilnehmerliste does not help 5: the pledge is reported because lapFile has no
    // passage for that number.
    const QString pledges = u"Warnung: 2 Zusagen für Startnummern ohne Runden: 5, 9"_s;

    // Under 180 s only runner 2's two laps of 100 s fail, 2 of 11 passages, which is too small a
    // share for the warning. Without lists there is nothing to check the numbers against.
    QTest::newRow("nothing to say") << QStringList() << QStringList();
    // Read with --event, the seconds came from the options (180), the share from the event.
    QTest::newRow("the event's minimum") << QStringList{u"--min-lap-seconds"_s, u"300"_s} << QStringList{warning300};
    // Read with --event, the lists the event brought were not looked at.
    QTest::newRow("the event's lists") << QStringList{u"--participants"_s, u"@/teilnehmer.csv"_s, u"--sponsors"_s,
                                                      u"@/sponsoren.csv"_s}
                                       << QStringList{unlisted, pledges};
    // Without a Sponsorenliste there are no pledges to report, so only the finding on number 6
    // remains.
    QTest::newRow("the event's Teilnehmerliste alone")
        << QStringList{u"--participants"_s, u"@/teilnehmer.csv"_s} << QStringList{unlisted};
    // Without a Teilnehmerliste number 6 is not reported as missing from it.
    QTest::newRow("the event's Sponsorenliste alone")
        << QStringList{u"--sponsors"_s, u"@/sponsoren.csv"_s} << QStringList{pledges};
    // The lists are compared in order: first the warning on the minimum, then the Teilnehmerliste,
    // then the Sponsorenliste. A change of that order in one front end fails here.
    QTest::newRow("minimum and lists") << QStringList{u"--min-lap-seconds"_s, u"250"_s,        u"--participants"_s,
                                                      u"@/teilnehmer.csv"_s,  u"--sponsors"_s, u"@/sponsoren.csv"_s}
                                       << QStringList{warning250, unlisted, pledges};
}

// Holds three results against the same expected lines: the run that makes the event, a run that
// reads it again, and the window that opens it.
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
    // "@/teilnehmer.csv" becomes the folder's path followed by "/teilnehmer.csv"; options without
    // the "@" are passed on as they are.
    for (const QString &option : options)
        making.append(option.startsWith(u'@') ? dir.path() + option.mid(1) : option);
    making.append(laps);
    const BatchRun made = runBatch(making);
    QCOMPARE(made.status, 0);
    QCOMPARE(made.lines, expected);

    // Neither the minimum nor the lists are given again, so the warnings can come only from what
    // the event has stored.
    const BatchRun read = runBatch({u"--event"_s, event, u"--summary"_s, dir.filePath(u"read.txt"_s)});
    QCOMPARE(read.status, 0);
    QCOMPARE(read.lines, expected);

    FullWindow w;
    QVERIFY(w.window.events().openEventFrom(event));
    // Lets work that the window has queued in the event loop run before its labels are read.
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
    // Both front ends write the same two file names, so each needs a folder of its own.
    QVERIFY(QDir(dir.path()).mkpath(u"batch"_s) && QDir(dir.path()).mkpath(u"window"_s));
    const QString event = dir.filePath(u"fest.sponsorenlauf"_s);
    // The first payment carries the reference of sponsor 1, Oma, the first in sponsorCsv. The
    // second has no reference, an amount with a thousands point, and a purpose that starts with
    // "=", for the check at the end.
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
        // Without this check, two empty tables would pass as equal.
        QVERIFY(!batch.isEmpty());
        QCOMPARE(readFile(dir.filePath(u"window/"_s + name)), batch);
    }
    // A spreadsheet would take a cell starting with "=" for a formula; the apostrophe put before
    // it keeps it text. As both files are equal, this holds for the batch tool's table too.
    QVERIFY(readFile(dir.filePath(u"window/buchungen.csv"_s)).contains("'=Spende Startnummer 5"));
}

// "Sponsorenbriefe…" and "Zahlungserinnerungen…" in the window write what the batch tool writes
// from the same event and texts: the letters with the sponsors' references and payment codes,
// the reminder to the sponsor who paid part.
void TestFrontEnds::sameLettersAndReminders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = dir.filePath(u"fest.sponsorenlauf"_s);
    // Oma owes 2,00 € for runner 1's two laps and has paid 1,00 €.
    const QByteArray statement = "Buchungstag;Betrag;Verwendungszweck;Name Zahlungsbeteiligter;IBAN "
                                 "Zahlungsbeteiligter\r\n"
                                 "01.06.2026;1,00;RF39 K7Q2 0001;Oma;\r\n";
    // The payee is given to this run only. The next run names none, yet its letters must show the
    // payment code, so the account has to come from the event.
    const BatchRun made =
        runBatch({u"--new-event"_s, event, u"--event-code"_s, u"K7Q2"_s, u"--participants"_s,
                  writeFile(dir, u"teilnehmer.csv"_s, participantCsv), u"--sponsors"_s,
                  writeFile(dir, u"sponsoren.csv"_s, sponsorCsv), u"--bank-statement"_s,
                  writeFile(dir, u"juni.csv"_s, statement), u"--payee-name"_s, u"Förderverein"_s, u"--payee-iban"_s,
                  u"DE89370400440532013000"_s, writeFile(dir, u"station1.txt"_s, lapFile)});
    QCOMPARE(made.status, 0);
    const BatchRun written =
        runBatch({u"--event"_s, event, u"--title"_s, u"Sponsorenlauf 2026"_s, u"--date"_s, u"12. Juni 2026"_s,
                  u"--reminder-date"_s, u"1. Juli 2026"_s, u"--letter-text-file"_s,
                  writeFile(dir, u"schluss.txt"_s, "Vielen Dank!\n"), u"--letters"_s,
                  dir.filePath(u"batch-briefe.pdf"_s), u"--reminders"_s, dir.filePath(u"batch-erinnerungen.pdf"_s)});
    QCOMPARE(written.status, 0);

    FullWindow w;
    QVERIFY(w.window.events().openEventFrom(event));
    // The window's texts must match those given to the batch tool, since the PDFs' texts are
    // compared as a whole below.
    w.texts.texts->reminderDate = u"1. Juli 2026"_s;
    w.texts.texts->payee = payments::PayeeAccount{u"Förderverein"_s, u"DE89370400440532013000"_s, QString()};
    w.trigger(u"Sponsorenbriefe als PDF speichern…"_s, dir.filePath(u"briefe.pdf"_s));
    w.trigger(u"Zahlungserinnerungen als PDF speichern…"_s, dir.filePath(u"erinnerungen.pdf"_s));
    QCOMPARE(w.errors.shown, QStringList());

    const QString letters = pdftotext(dir.filePath(u"batch-briefe.pdf"_s));
    // Oma stands first in sponsorCsv, hence sponsor number 1.
    const QString reference = payments::PrintedReference(payments::SponsorReference(u"K7Q2"_s, 1));
    QVERIFY2(letters.contains(u"Verwendungszweck: "_s + reference), qPrintable(letters));
    QVERIFY2(letters.contains(u"Bezahlen mit Code"_s), qPrintable(letters));
    // The extracted text is compared rather than the bytes, because PDF files with the same
    // content can still differ, for example in their creation time.
    QCOMPARE(pdftotext(dir.filePath(u"briefe.pdf"_s)), letters);
    const QString reminders = pdftotext(dir.filePath(u"batch-erinnerungen.pdf"_s));
    // Oma still owes 2,00 − 1,00 = 1,00 €. Opa's pledge is for runner 5, who has no laps, so
    // nothing is due from him and he must not be reminded.
    QVERIFY2(reminders.contains(u"Zahlungserinnerung"_s) && reminders.contains(u"Oma"_s)
                 && !reminders.contains(u"Opa"_s),
             qPrintable(reminders));
    QCOMPARE(pdftotext(dir.filePath(u"erinnerungen.pdf"_s)), reminders);
}

// Returns the event's path, or an empty string when the batch tool failed. QVERIFY and QCOMPARE
// return without a value and so cannot be used in a function that returns a string; the callers
// check the result instead.
QString TestFrontEnds::receiptEvent(const QTemporaryDir &dir)
{
    const QString event = dir.filePath(u"spenden.sponsorenlauf"_s);
    const BatchRun made =
        runBatch({u"--new-event"_s, event, u"--event-code"_s, u"K7Q2"_s, u"--sponsors"_s,
                  writeFile(dir, u"sponsoren.csv"_s, receiptSponsors), u"--bank-statement"_s,
                  writeFile(dir, u"juni.csv"_s, receiptStatement(u"K7Q2"_s)), u"--receipt-settings"_s,
                  writeFile(dir, u"verein.ini"_s, receiptSettings), writeFile(dir, u"station1.txt"_s, lapFile)});
    if (made.status != 0)
        qWarning() << made.lines;
    return made.status == 0 ? event : QString();
}

// The window issues what the batch tool issues on the same event: the same register rows, the
// same receipts' text, the same warnings; and then nothing more, as the batch tool says too.
void TestFrontEnds::sameReceipts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = receiptEvent(dir);
    QVERIFY(!event.isEmpty());
    const QString batchEvent = dir.filePath(u"batch.sponsorenlauf"_s);
    // Issuing writes receipts into the event. The copy must be made before either side issues, so
    // that both start from the same payments and both begin at number 0001.
    QVERIFY(QFile::copy(event, batchEvent));
    // Kept in a variable because the same command is run a second time at the end, when nothing is
    // due any more.
    const QStringList issue = {
        u"--event"_s,        batchEvent,      u"--issue-receipts"_s,   dir.filePath(u"batch.pdf"_s),
        u"--receipt-date"_s, u"2026-07-01"_s, u"--receipt-register"_s, dir.filePath(u"batch.csv"_s)};
    const BatchRun issued = runBatch(issue);
    QCOMPARE(issued.status, 0);

    FullWindow w;
    QVERIFY(w.window.events().openEventFrom(event));
    // The date must be the one in the batch tool's arguments, as it appears in the register's
    // rows.
    w.window.issueReceiptsTo(dir.filePath(u"window.pdf"_s), QDate(2026, 7, 1));
    QCOMPARE(w.errors.shown, QStringList());
    // The batch tool's warnings, in one box.
    QCOMPARE(w.errors.warnings, (QStringList{issued.lines.join(u'\n'), QString()}));
    // The 20,00 from "Familie Schmidt" carries Oma Berg's reference, but the payer's name shares
    // no word with hers, so it is held back and not added to her receipt.
    QVERIFY2(issued.lines.join(u'\n').contains(u"Zahler weicht vom Sponsor ab: 1 Oma Berg"_s),
             qPrintable(issued.lines.join(u'\n')));
    // Her address is just "Stadt", one line where two are needed.
    QVERIFY(issued.lines.join(u'\n').contains(u"Keine Zuwendungsbestätigung für 4 Tante Ute"_s));
    w.trigger(u"Verzeichnis der Zuwendungsbestätigungen speichern…"_s, dir.filePath(u"window.csv"_s));
    QCOMPARE(w.errors.shown, QStringList());
    const QByteArray batchCsv = readFile(dir.filePath(u"batch.csv"_s));
    QCOMPARE(readFile(dir.filePath(u"window.csv"_s)), batchCsv);
    // Oma Berg's 20,00 alone, Opa Rößler's two payments together; the company left out.
    const QStringList rows = QString::fromUtf8(batchCsv).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // mid(1) leaves out the heading. Opa Rößler's 30,00 and 20,00 make 50,00 with the span of both
    // dates. The two empty fields at the end are for the date and the reason of a cancellation.
    QCOMPARE(rows.mid(1),
             (QStringList{u"2026-0001;01.07.2026;1;Oma Berg;20,00;01.06.2026;Einzelbestätigung;;"_s,
                          u"2026-0002;01.07.2026;2;Opa Rößler;50,00;02.06.2026 bis 03.06.2026;"
                          "Sammelbestätigung;;"_s}));
    const QString windowText = pdftotext(dir.filePath(u"window.pdf"_s));
    // Oma Berg's 20,00 in words. It also shows that text was extracted, so the comparison that
    // follows is not one of two empty strings.
    QVERIFY(windowText.contains(u"zwanzig Euro"_s));
    QCOMPARE(windowText, pdftotext(dir.filePath(u"batch.pdf"_s)));

    // Nothing due: said as information, nothing asked, nothing written.
    w.errors.warnings.clear();
    // Saving the register may have left calls here; they are cleared so that the check below
    // speaks of the next action alone.
    w.prompt.calls.clear();
    w.trigger(u"Zuwendungsbestätigungen als PDF speichern…"_s, dir.filePath(u"again.pdf"_s));
    QCOMPARE(w.errors.shown, QStringList());
    QCOMPARE(
        w.errors.informations,
        QStringList{u"Keine neuen Zuwendungsbestätigungen: alle eingegangenen Zahlungen sind bereits bestätigt."_s});
    QVERIFY(w.prompt.calls.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(u"again.pdf"_s)));
    const BatchRun again = runBatch(issue);
    QCOMPARE(again.status, 0);
    // Warnings may come before it on standard error, so only the last line is held against the
    // window's message.
    QCOMPARE(again.lines.last(), w.errors.informations.front());
}

// The reason is what the question for it returns: no value when the user closes it, an empty
// string when it is confirmed without text. The error texts name 2026 and are adapted to the
// current year in the test.
void TestFrontEnds::receiptCancelledAndReplaced_data()
{
    QTest::addColumn<std::optional<QString>>("reason");
    QTest::addColumn<QString>("error");
    QTest::newRow("with reason") << std::optional<QString>(u"Betrag falsch"_s) << QString();
    QTest::newRow("empty reason") << std::optional<QString>(QString())
                                  << u"Zum Stornieren der Zuwendungsbestätigung Nr. 2026-0001 fehlt der Grund."_s;
    // Spaces alone do not count as a reason.
    QTest::newRow("blank reason") << std::optional<QString>(u"   "_s)
                                  << u"Zum Stornieren der Zuwendungsbestätigung Nr. 2026-0001 fehlt der Grund."_s;
    // The name means that the question was cancelled, not the receipt: no error is shown and the
    // receipt stays valid.
    QTest::newRow("cancelled") << std::optional<QString>() << QString();
}

// "Zuwendungsbestätigung stornieren…" needs a reason; cancelled, the receipt stays in the
// register with its reason and the next receipt for its payments replaces it.
void TestFrontEnds::receiptCancelledAndReplaced()
{
    QFETCH(std::optional<QString>, reason);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = receiptEvent(dir);
    QVERIFY(!event.isEmpty());
    FullWindow w;
    QVERIFY(w.window.events().openEventFrom(event));
    w.window.issueReceiptsTo(dir.filePath(u"erste.pdf"_s), QDate::currentDate());
    QCOMPARE(w.errors.shown, QStringList());
    // Receipt numbers start with the year of their date, here today's.
    const QString year = QString::number(QDate::currentDate().year());

    // Picks the first receipt offered, Oma Berg's number 0001.
    w.questions.choice = 0;
    w.questions.text = reason;
    w.trigger(u"Zuwendungsbestätigung stornieren…"_s);
    // One receipt each for Oma Berg and Opa Rößler; the company and Tante Ute have none.
    QCOMPARE(w.questions.offeredItems.size(), 2);
    QVERIFY2(w.questions.offeredItems.front().startsWith(year + u"-0001 vom "_s),
             qPrintable(w.questions.offeredItems.front()));
    QCOMPARE(w.errors.shown, error.isEmpty() ? QStringList() : QStringList{error.replace(u"2026"_s, year)});
    w.trigger(u"Verzeichnis der Zuwendungsbestätigungen speichern…"_s, dir.filePath(u"register.csv"_s));
    const QString register_ = QString::fromUtf8(readFile(dir.filePath(u"register.csv"_s)));
    // True only for the row "with reason", the one case in which the receipt really is cancelled.
    const bool cancelled = reason && error.isEmpty();
    // Date of cancellation and reason are the last two fields of a register row, so the line break
    // is part of the text looked for.
    QCOMPARE(register_.contains(u";%1;Betrag falsch\r\n"_s.arg(payments::ReceiptDate(QDate::currentDate()))),
             cancelled);

    // Only a cancelled receipt frees its payments.
    w.errors.informations.clear();
    w.window.issueReceiptsTo(dir.filePath(u"zweite.pdf"_s), QDate::currentDate());
    // The errors were not cleared since the cancelling, so a refused reason still counts as one.
    // The number shows that issuing again added none.
    QCOMPARE(w.errors.shown.size(), error.isEmpty() ? 0 : 1);
    // With no receipt cancelled, the payments are still certified: the window says so once and
    // writes no file.
    if (!cancelled) {
        QCOMPARE(w.errors.informations.size(), 1);
        QVERIFY(!QFile::exists(dir.filePath(u"zweite.pdf"_s)));
        return;
    }
    // Only Oma Berg's payment was freed. Opa Rößler's receipt still stands, so his name must not
    // appear in the second PDF.
    const QString text = pdftotext(dir.filePath(u"zweite.pdf"_s));
    QVERIFY2(text.contains(u"Ersetzt Nr. %1-0001"_s.arg(year)), qPrintable(text));
    QVERIFY(text.contains(u"Oma Berg"_s));
    QVERIFY(!text.contains(u"Rößler"_s));
}

// "Kopie speichern…" writes the stored copy of the receipt chosen, marked "Kopie"; a cancelled
// one can still be written again.
void TestFrontEnds::receiptCopy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = receiptEvent(dir);
    QVERIFY(!event.isEmpty());
    FullWindow w;
    QVERIFY(w.window.events().openEventFrom(event));
    // Nothing issued yet: nothing to choose.
    w.trigger(u"Kopie speichern…"_s, dir.filePath(u"kopie.pdf"_s));
    QCOMPARE(w.errors.shown, QStringList{u"Die Veranstaltung enthält keine Zuwendungsbestätigung."_s});
    // Removes the expected message so that the later check sees new errors only.
    w.errors.shown.clear();
    w.window.issueReceiptsTo(dir.filePath(u"original.pdf"_s), QDate(2026, 7, 1));
    const QString original = pdftotext(dir.filePath(u"original.pdf"_s));
    QVERIFY(!original.contains(u"Kopie"_s));

    // Picks the second receipt, 2026-0002 for Opa Rößler. Oma Berg's must not be in the copy,
    // which shows that one receipt is written and not the whole PDF.
    w.questions.choice = 1;
    w.trigger(u"Kopie speichern…"_s, dir.filePath(u"kopie.pdf"_s));
    QCOMPARE(w.errors.shown, QStringList());
    const QString copy = pdftotext(dir.filePath(u"kopie.pdf"_s));
    QVERIFY2(copy.contains(u"Kopie"_s), qPrintable(copy));
    QVERIFY(copy.contains(u"2026-0002"_s));
    QVERIFY(copy.contains(u"Opa Rößler"_s));
    QVERIFY(!copy.contains(u"Oma Berg"_s));
}

// A sponsor the event marks as a company (the setting the payments dialog keeps) gets no receipt,
// from the window as from the batch tool.
void TestFrontEnds::companiesFromTheEvent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = receiptEvent(dir);
    QVERIFY(!event.isEmpty());
    // Marks sponsor 2, Opa Rößler, as a company. The "x" is no number and must not keep the 2 from
    // being read. The EventFile is a temporary that ends with this statement, before the event is
    // copied.
    event::EventFile(event, event::EventFile::Access::ReadWrite)
        .setSetting(session::receiptkeys::CompanySponsors, u"2, x"_s);
    const QString batchEvent = dir.filePath(u"batch.sponsorenlauf"_s);
    QVERIFY(QFile::copy(event, batchEvent));
    QCOMPARE(runBatch({u"--event"_s, batchEvent, u"--issue-receipts"_s, dir.filePath(u"batch.pdf"_s),
                       u"--receipt-date"_s, u"2026-07-01"_s, u"--receipt-register"_s, dir.filePath(u"batch.csv"_s)})
                 .status,
             0);
    FullWindow w;
    QVERIFY(w.window.events().openEventFrom(event));
    w.window.issueReceiptsTo(dir.filePath(u"window.pdf"_s), QDate(2026, 7, 1));
    w.trigger(u"Verzeichnis der Zuwendungsbestätigungen speichern…"_s, dir.filePath(u"window.csv"_s));
    QCOMPARE(w.errors.shown, QStringList());
    const QByteArray batchCsv = readFile(dir.filePath(u"batch.csv"_s));
    QCOMPARE(readFile(dir.filePath(u"window.csv"_s)), batchCsv);
    const QStringList rows = QString::fromUtf8(batchCsv).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // One row is left: sponsor 2 is a company by the setting, 3 by the column Art, and 4 lacks a
    // full address.
    QCOMPARE(rows.mid(1), QStringList{u"2026-0001;01.07.2026;1;Oma Berg;20,00;01.06.2026;Einzelbestätigung;;"_s});
}

// The tick "Firma (Sponsoring)" in the payments dialog is kept in the event, where the batch tool
// reads it; a company by column Art cannot be unticked there.
void TestFrontEnds::companyTickedInPaymentsDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = receiptEvent(dir);
    QVERIFY(!event.isEmpty());
    {
        // The block ends the window's life before the batch tool works on the same event file.
        FullWindow w;
        QVERIFY(w.window.events().openEventFrom(event));
        w.trigger(u"Zahlungen…"_s);
        app::PaymentsDialog *dialog = w.window.paymentsDialog();
        QVERIFY(dialog);
        // The dialog may own several models; the sponsors' table is recognised by its number of
        // columns.
        QStandardItemModel *model = nullptr;
        for (QStandardItemModel *candidate : dialog->findChildren<QStandardItemModel *>())
            if (candidate->columnCount() == app::PaymentsDialog::SponsorColumns)
                model = candidate;
        QVERIFY(model);
        QCOMPARE(model->headerData(app::PaymentsDialog::Company, Qt::Horizontal).toString(), u"Firma (Sponsoring)"_s);
        // Finds the tick by the sponsor's number, not by row, so the table's order does not
        // matter. It searches again on each call, so no item pointer is kept across the change of
        // the tick.
        const auto tick = [&](int number) {
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->item(row, app::PaymentsDialog::Number)->text() == QString::number(number))
                    return model->item(row, app::PaymentsDialog::Company);
            return static_cast<QStandardItem *>(nullptr);
        };
        QVERIFY(tick(2) && tick(3));
        QCOMPARE(tick(3)->checkState(), Qt::Checked);
        // Sponsor 3 has "Firma" in the column Art, so the tick is set and locked.
        QVERIFY(!tick(3)->isEnabled());
        QCOMPARE(tick(2)->checkState(), Qt::Unchecked);
        tick(2)->setCheckState(Qt::Checked);
        QCOMPARE(w.errors.shown, QStringList());
        QCOMPARE(tick(2)->checkState(), Qt::Checked);
        // Reads the stored setting from the file while the window is still open. It holds just
        // "2": sponsor 3 is a company by the list and is not added.
        QCOMPARE(event::EventFile(event, event::EventFile::Access::ReadOnly)
                     .read(false)
                     .setting(session::receiptkeys::CompanySponsors),
                 std::optional<QString>(u"2"_s));
    }
    // No --receipt-date is given, so the check below leaves out the number and date and looks only
    // for the sponsor.
    const BatchRun issued = runBatch({u"--event"_s, event, u"--issue-receipts"_s, dir.filePath(u"batch.pdf"_s),
                                      u"--receipt-register"_s, dir.filePath(u"batch.csv"_s)});
    QCOMPARE(issued.status, 0);
    const QStringList rows =
        QString::fromUtf8(readFile(dir.filePath(u"batch.csv"_s))).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // The heading and one receipt: Opa Rößler has dropped out through the tick.
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows[1].contains(u";1;Oma Berg;"_s), qPrintable(rows[1]));
}

// "Zahler bestätigen…" frees a payment held back because its payer differs from the sponsor; the
// batch tool then certifies it too.
void TestFrontEnds::payerConfirmedInPaymentsDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = receiptEvent(dir);
    QVERIFY(!event.isEmpty());
    {
        FullWindow w;
        QVERIFY(w.window.events().openEventFrom(event));
        w.trigger(u"Zahlungen…"_s);
        QVERIFY(w.window.paymentsDialog());
        w.questions.choice = 0;
        w.window.paymentsDialog()->confirmPayerButton()->click();
        QCOMPARE(w.errors.shown, QStringList());
        // "Autohaus Klein GmbH" also differs from its sponsor's name but shares words with it, so
        // only the payment by "Familie Schmidt" is offered.
        QCOMPARE(w.questions.offeredItems, QStringList{u"1 Oma Berg: 05.06.2026 20,00 € von \"Familie Schmidt\""_s});
        // Nothing is left to confirm.
        w.window.paymentsDialog()->confirmPayerButton()->click();
        QCOMPARE(w.errors.shown,
                 QStringList{u"Keine Zahlung wartet auf Bestätigung: bei allen teilt der Zahler ein "
                             "Wort mit dem Namen des Sponsors."_s});
    }
    const BatchRun issued =
        runBatch({u"--event"_s, event, u"--issue-receipts"_s, dir.filePath(u"batch.pdf"_s), u"--receipt-date"_s,
                  u"2026-07-01"_s, u"--receipt-register"_s, dir.filePath(u"batch.csv"_s)});
    QCOMPARE(issued.status, 0);
    QVERIFY(!issued.lines.join(u'\n').contains(u"Familie Schmidt"_s));
    const QStringList rows =
        QString::fromUtf8(readFile(dir.filePath(u"batch.csv"_s))).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // With the confirmed payment, 20,00 + 20,00 = 40,00 from two dates, so the Einzelbestätigung
    // becomes a Sammelbestätigung. value(1) gives an empty string if the row is absent, so the
    // test fails with a message instead of reading past the end.
    QCOMPARE(rows.value(1), u"2026-0001;01.07.2026;1;Oma Berg;40,00;01.06.2026 bis 05.06.2026;Sammelbestätigung;;"_s);
}

// The class with Q_OBJECT is defined in this source file, so the generated .moc must be included
// here, after the class.
QTEST_MAIN(TestFrontEnds)
#include "test_frontends.moc"
