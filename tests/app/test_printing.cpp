// "Drucken…" of the results: what the window hands to the printout, and the pages as a PDF
// viewer shows them.
#include "app/appwindow.h"
#include "app/printing.h"
#include "app/resultsdialog.h"
#include "tests/app/windowfakes.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace windowfakes;

namespace {

// With the minimum of 200 s set below, runner 1 gets 2 counted laps (the first line, and 10:05
// after 300 s) and 1 uncounted (10:06, after 60 s). Runner 2 gets 2 and runner 3 gets 1, which
// makes the 5 counted and 1 uncounted of the totals line.
const QByteArray eventLaps = "0001   10:00:00   A\r\n0001   10:05:00   A\r\n0001   10:06:00   A\r\n"
                             "0002   10:00:00   A\r\n0002   10:04:00   A\r\n0003   10:00:00   A\r\n";
// Runner 3 is left out on purpose: the printout must still have a row for a number that has laps
// but no entry here.
const QByteArray participantCsv = "Nr;Name;Vorname;Klasse\r\n1;Nowak;Jule;3b\r\n2;Klein;Ben;3a\r\n";
// One sponsor pays by the lap and one a fixed sum: 2 counted laps at 1,50 give runner 1 3,00 €,
// runner 2 gets 20,00 €, together 23,00 €.
const QByteArray sponsorCsv = "Nr;Sponsor;Betrag je Runde;Festbetrag\r\n1;Oma;1,50;\r\n2;Bäckerei;;20\r\n";

QList<int> numbersOf(const std::vector<sponsoring::ParticipantResult> &rows)
{
    QList<int> numbers;
    for (const sponsoring::ParticipantResult &p : rows)
        numbers.append(p.number);
    return numbers;
}

// Returns the text of the PDF at the path; the "-" sends it to standard output instead of a file.
// If the tool cannot start, runs over a minute or fails, the result is empty, which the caller
// notices as a wrong number of pages.
QString pdftotext(const QStringList &options, const QString &path)
{
    QProcess process;
    process.start(u"pdftotext"_s, options + QStringList{path, u"-"_s});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// 130 runners: more than two pages of rows.
app::ResultsPrintout largePrintout()
{
    // The values differ from row to row so that a mixed-up column or row shows: runner 5 is in
    // class 2a with 5 counted and 2 uncounted laps and 625 cents. Names hold no blanks, because
    // the test splits the printed lines at blanks to get the cells back.
    app::ResultsPrintout printout;
    printout.title = u"Sponsorenlauf 2026 der Goethe-Schule"_s;
    printout.date = u"12. Juni 2026"_s;
    printout.minLapSeconds = 180;
    for (int n = 1; n <= 130; ++n) {
        sponsoring::ParticipantResult p;
        p.number = n;
        p.name = u"Name%1"_s.arg(n);
        p.firstName = u"Vorname%1"_s.arg(n);
        p.className = u"%1a"_s.arg(1 + n % 4);
        p.counted = n % 23;
        p.uncounted = n % 3;
        p.amount = sponsoring::Cents(n) * 125;
        printout.rows.push_back(p);
    }
    printout.totals = u"Summe: 130 Teilnehmer"_s;
    return printout;
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
    ScratchSettings settings_;

private Q_SLOTS:
    // Qt Test calls this before each test function, so no test sees settings that another one left
    // behind.
    void init() { settings_.clear(); }
    void printsTheResultsAsShown();
    void resultsOnPages();
    void previewShowsTheResults();
};

// Follows one window through four printouts, each building on the state before it: no results
// dialog, dialog sorted, dialog filtered, and texts cancelled. The order of the steps matters, as
// the sorting is still on when the filter is set.
void TestPrinting::printsTheResultsAsShown()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, eventLaps));
    w.trigger(u"Teilnehmerliste laden…"_s, writeFile(dir, u"teilnehmer.csv"_s, participantCsv));
    w.trigger(u"Sponsorenliste laden…"_s, writeFile(dir, u"sponsoren.csv"_s, sponsorCsv));
    QCOMPARE(w.window.action(u"Drucken…"_s)->shortcut(), QKeySequence(u"Ctrl+P"_s));

    // Without the dialog: everyone by number, the header's texts from the document texts.
    w.window.form().Mindestzeit->setValue(200);
    // Picks the third of the items offered, "Ergebnisse", counted from 0.
    w.questions.choice = 2;
    w.trigger(u"Drucken…"_s);
    QCOMPARE(w.questions.offeredItems, (QStringList{u"Zusammenfassung"_s, u"Rundendaten"_s, u"Ergebnisse"_s}));
    QCOMPARE(w.printedResults.size(), 1);
    // Taking the printout out leaves the list empty, so each later step sees just what it printed
    // itself.
    app::ResultsPrintout printed = w.printedResults.takeFirst();
    QCOMPARE(numbersOf(printed.rows), (QList<int>{1, 2, 3}));
    QCOMPARE(printed.rows[0].name, u"Nowak"_s);
    QCOMPARE(printed.rows[0].counted, 2);
    QCOMPARE(printed.rows[0].amount, sponsoring::Cents(300));
    QCOMPARE(app::ResultsHeaderText(printed),
             u"Ergebnisse – Sponsorenlauf 2026 – 12. Juni 2026 – Mindestrundenzeit 200 s"_s);
    QCOMPARE(printed.totals, u"Summe: 3 Teilnehmer, 5 Runden gezählt, 1 nicht gezählt, 23,00 €"_s);

    // With the dialog open: its order and its filter.
    w.trigger(u"Ergebnisse…"_s);
    app::ResultsDialog *results = w.window.resultsDialog();
    QVERIFY(results);
    // Column 6 is the amount: 20,00 € for runner 2, 3,00 € for runner 1 and nothing for runner 3
    // give the order 2, 1, 3.
    results->table()->horizontalHeader()->setSortIndicator(6, Qt::DescendingOrder);
    w.trigger(u"Drucken…"_s);
    printed = w.printedResults.takeFirst();
    QCOMPARE(numbersOf(printed.rows), (QList<int>{2, 1, 3}));
    // Only runner 1 is in class 3b. The totals below must cover the filtered rows alone: 2 laps
    // and 3,00 € instead of 5 and 23,00 €.
    results->filterEdit()->setText(u"3b"_s);
    w.trigger(u"Drucken…"_s);
    printed = w.printedResults.takeFirst();
    QCOMPARE(numbersOf(printed.rows), QList<int>{1});
    QCOMPARE(printed.totals, u"Summe: 1 Teilnehmer, 2 Runden gezählt, 1 nicht gezählt, 3,00 €"_s);

    // Cancelling the texts prints nothing.
    w.texts.texts.reset();
    w.trigger(u"Drucken…"_s);
    QVERIFY(w.printedResults.isEmpty());
    QVERIFY(w.errors.shown.isEmpty());
}

// Prints 130 rows to a PDF, reads the file back as text and compares it cell by cell with the data
// that went in. Skipped where pdftotext is not installed.
void TestPrinting::resultsOnPages()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) reads the printout back");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ergebnisse.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Paper size and margins are fixed here because the 3 pages expected below depend on how many
    // rows fit on one.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 15),
                                      QPageLayout::Millimeter));
    const app::ResultsPrintout printout = largePrintout();
    const int pages = app::PaintResults(printer, printout);
    QCOMPARE(pages, 3);

    // The layout option keeps the cells of a table row on one line. A form feed ends each page, so
    // 3 pages split into 4 pieces, and the empty last one is dropped.
    QStringList texts = pdftotext({u"-layout"_s}, path).split(u'\f');
    texts.removeLast();
    QCOMPARE(texts.size(), pages);
    QList<int> numbers;
    for (int page = 0; page < pages; ++page) {
        const QStringList lines = texts[page].split(u'\n', Qt::SkipEmptyParts);
        // The header line: event, date, minimum and the page; then the column titles.
        QVERIFY2(lines.value(0).contains(u"Ergebnisse – Sponsorenlauf 2026 der Goethe-Schule – 12. Juni 2026 – "
                                         "Mindestrundenzeit 180 s"_s),
                 qPrintable(lines.value(0)));
        QVERIFY2(lines.value(0).trimmed().endsWith(u"Seite %1 von %2"_s.arg(page + 1).arg(pages)),
                 qPrintable(lines.value(0)));
        // Splitting at blanks breaks the two lap titles into words, so the seven columns give ten
        // strings.
        const QStringList titles = lines.value(1).simplified().split(u' ');
        QCOMPARE(titles,
                 (QStringList{u"Nr"_s, u"Name"_s, u"Vorname"_s, u"Klasse"_s, u"Runden"_s, u"gezählt"_s, u"Runden"_s,
                              u"nicht"_s, u"gezählt"_s, u"Betrag"_s}));
        for (const QString &line : lines.mid(2)) {
            const QStringList cells = line.simplified().split(u' ');
            if (cells.value(0) == u"Summe:") {
                // The totals belong below the last row, so they may appear on the last page only.
                QCOMPARE(page, pages - 1);
                QCOMPARE(line.simplified(), printout.totals);
                continue;
            }
            const int n = cells.value(0).toInt();
            // The rows were built in the order of their numbers from 1, so runner n is at index n
            // - 1.
            const sponsoring::ParticipantResult &p = printout.rows[std::size_t(n - 1)];
            // Nr, Name, Vorname, Klasse, counted, uncounted, amount and "€".
            QCOMPARE(cells,
                     (QStringList{QString::number(n), p.name, p.firstName, p.className, QString::number(p.counted),
                                  QString::number(p.uncounted), sponsoring::FormatCents(p.amount), u"€"_s}));
            numbers.append(n);
        }
    }
    QList<int> expected;
    for (int n = 1; n <= 130; ++n)
        expected.append(n);
    // Comparing the whole sequence shows that no row is lost, doubled or out of order where one
    // page ends and the next begins.
    QCOMPARE(numbers, expected);
}

// Opens the real preview dialog and counts its pages from inside the dialog's own event loop.
void TestPrinting::previewShowsTheResults()
{
    FakeErrors errors;
    // Stays at -1 if the preview or its page widget is not found, so the comparison at the end
    // fails.
    int previewPages = -1;
    // Must be set up before PrintResults is called: that call blocks while the modal preview is
    // open, and the timer fires inside it.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
            previewPages = widget->pageCount();
        // Closes the preview, which lets PrintResults return to the test.
        preview->reject();
    });
    app::PrintResults(nullptr, largePrintout(), errors);
    QCOMPARE(previewPages, 3);
    QCOMPARE(errors.shown, QStringList());
}

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
