// The status bar of the window: the evaluation's figures, the minimum lap time warning and its
// question, the start numbers the lists do not know, and the confirmations of every save.
#include "app/appwindow.h"
#include "app/lapprotocoldialog.h"
#include "app/minlaptimedialog.h"
#include "app/resultsdialog.h"
#include "app/statustext.h"
#include "evaluation/evaluationfigures.h"
#include "tests/app/windowfakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace windowfakes;

namespace {

// Runner 1: 10:00, 10:05, 10:06; runner 2: 10:00, 10:04; runner 3: 10:00. Under 120 to 200 s
// five of six passages count; under 290 s four (a third not counted).
const QByteArray eventLaps = "0001   10:00:00   A\r\n0001   10:05:00   A\r\n0001   10:06:00   A\r\n"
                             "0002   10:00:00   A\r\n0002   10:04:00   A\r\n0003   10:00:00   A\r\n";
// Leaves out runner 3, who has laps in eventLaps, so that number is the one reported as missing
// once this list is loaded.
const QByteArray participantCsv = "Nr;Name;Vorname;Klasse\r\n1;Nowak;Jule;3b\r\n2;Klein;Ben;3a\r\n";
// Pledges for 1 and 3 match runners with laps, while 9 has no passage and becomes the pledge
// without laps.
const QByteArray sponsorCsv = "Nr;Sponsor;Betrag je Runde\r\n1;Oma;1\r\n3;Bäckerei;2\r\n9;Opa;1\r\n";

// The percentage is the share that does not count. The first arg() fills %1 and the second %2, so
// the order of the calls matters; the bare percent sign after %2 is no place marker and stays in
// the text.
QString warningAt(int seconds, int percent)
{
    return u"Achtung: Bei %1 s zählen %2 % der Durchgänge nicht. Mindestrundenzeit prüfen (Auswertung → "
           "Mindestrundenzeit wählen…)"_s.arg(seconds)
               .arg(percent);
}

// Looks at the form's own per-runner counts, to show that working out the figures left them at
// zero. Start numbers begin at 1, so index 0 is not looked at.
bool noCountedLaps(const laps::LapState &state)
{
    for (int n = 1; n <= laps::MaxParticipants; ++n)
        if (state.CountedLaps[n] != 0)
            return false;
    return true;
}

} // namespace

// Each test builds its own FullWindow, so windows share nothing but the settings. The member
// settings_ redirects those to a scratch folder as soon as the test object exists, before the
// first window reads them.
class TestStatusBar : public QObject {
    Q_OBJECT
    ScratchSettings settings_;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a setting stored by one
    // window cannot change what the next one starts with.
    void init() { settings_.clear(); }
    void figuresFollowTheWindow();
    void warningOpensTheMinimumDialog();
    void questionBeforeSavingWhileWarned_data();
    void questionBeforeSavingWhileWarned();
    void numbersTheListsDoNotKnow();
    void everySaveSaysSo();
    void longTextsNeverWidenTheWindow();
    void figuresWholeWithBothLists();
};

// Changes the laps and the minimum step by step and compares the label after each step. The
// expected figures follow from the gaps in eventLaps: 300 s and 60 s for runner 1, 240 s for
// runner 2, none for runner 3.
void TestStatusBar::figuresFollowTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    app::TForm1 &f = w.window.form();
    app::StatusText *figures = w.window.figuresLabel();
    QVERIFY(figures->isHidden());

    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, eventLaps));
    // A runner's first passage counts without a gap before it. At 180 s only the 60 s gap of
    // runner 1 is too short, which leaves 5 of 6.
    QCOMPARE(figures->text(), u"Bei 180 s gezählt: 5 von 6 Durchgängen"_s);
    QVERIFY(!figures->isHidden() && !figures->isWarning());

    f.Mindestzeit->setValue(1);
    QCOMPARE(figures->text(), u"Bei 1 s gezählt: 6 von 6 Durchgängen"_s);
    f.Mindestzeit->setValue(290);
    // At 290 s the gaps of 60 s and 240 s both fail: 2 of 6 passages, 33 % after rounding.
    QCOMPARE(figures->text(), warningAt(290, 33));
    QVERIFY(figures->isWarning());
    QVERIFY(figures->toolTip().contains(u"Mindestrundenzeit wählen"_s));
    // A value typed beyond the range counts as typed until the box is left.
    f.Mindestzeit->setText(u"700"_s);
    QCOMPARE(f.state().MinLapSeconds, 700);
    // At 700 s the 300 s gap fails as well. Only the three first passages count, so 3 of 6 are
    // lost, which is 50 %.
    QCOMPARE(figures->text(), warningAt(700, 50));
    f.Mindestzeit->setValue(200);
    // One passage in six lost, about 17 %, is still reported as plain figures; the warning has to
    // go away again when the minimum drops.
    QCOMPARE(figures->text(), u"Bei 200 s gezählt: 5 von 6 Durchgängen"_s);

    // Computed beside the described window: its controls, the listing and the lap state's
    // counts stay as they were.
    QCOMPARE(f.Runden->text(), u"6"_s);
    QCOMPARE(f.Ergebnis->toPlainText(), f.listing().join(u'\n'));
    QVERIFY(noCountedLaps(f.state()));

    // The second station gives runner 3 a passage 300 s after the first, so both the counted and
    // the total number rise by one.
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station2.txt"_s, "0003   10:05:00   B\r\n"));
    QCOMPARE(figures->text(), u"Bei 200 s gezählt: 6 von 7 Durchgängen"_s);
    f.removeImportedFile(1);
    // removeImportedFile() is called directly, without the event processing that trigger() does
    // afterwards, so the comparison is retried while the event loop runs.
    QTRY_COMPARE(figures->text(), u"Bei 200 s gezählt: 5 von 6 Durchgängen"_s);
    f.removeImportedFile(0);
    // With the last file gone there are no passages left to give figures for, and the label hides
    // as it did at the start.
    QTRY_VERIFY(figures->isHidden());
    QVERIFY(w.errors.shown.isEmpty());
}

void TestStatusBar::warningOpensTheMinimumDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, eventLaps));
    app::StatusText *figures = w.window.figuresLabel();

    // The plain figures are no button.
    int opened = 0;
    // Must be called before the click: the dialog runs its own event loop inside mouseClick(),
    // which returns only when the dialog is closed. The zero timer fires in that loop, enters the
    // seconds and accepts. If no such dialog is open, it does nothing and opened stays as it is.
    const auto takeDialog = [&opened](int seconds) {
        QTimer::singleShot(0, [&opened, seconds] {
            auto *dialog = qobject_cast<app::MinLapTimeDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++opened;
            dialog->setChosenSeconds(seconds);
            dialog->accept();
        });
    };
    takeDialog(120);
    QTest::mouseClick(figures, Qt::LeftButton);
    // Lets the pending timer run out now. Left over, it could answer the dialog of the second
    // click and blur which click opened it.
    QApplication::processEvents();
    QCOMPARE(opened, 0);

    w.window.form().Mindestzeit->setValue(290);
    QVERIFY(figures->isWarning());
    takeDialog(120);
    QTest::mouseClick(figures, Qt::LeftButton);
    QCOMPARE(opened, 1);
    QCOMPARE(w.window.form().Mindestzeit->text(), u"120"_s);
    // The accepted value reaches the form and the figures together. 120 s still exceeds the 60 s
    // gap, so one passage remains uncounted, too few for a warning.
    QCOMPARE(figures->text(), u"Bei 120 s gezählt: 5 von 6 Durchgängen"_s);
    QVERIFY(!figures->isWarning());
}

// Qt Test runs the test of the same name once per row. The target is given without a suffix, so
// the written column also shows which one the command appends.
void TestStatusBar::questionBeforeSavingWhileWarned_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("written"); // in the folder when the user goes on
    QTest::newRow("Abrechnung") << u"Abrechnung speichern…"_s << u"ausgabe.xlsx"_s;
    QTest::newRow("Urkunden") << u"Urkunden als PDF speichern…"_s << u"ausgabe.pdf"_s;
    QTest::newRow("Sponsorenbriefe") << u"Sponsorenbriefe als PDF speichern…"_s << u"ausgabe.pdf"_s;
}

void TestStatusBar::questionBeforeSavingWhileWarned()
{
    QFETCH(QString, entry);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, eventLaps));
    w.trigger(u"Sponsorenliste laden…"_s, writeFile(dir, u"sponsoren.csv"_s, sponsorCsv));
    w.prompt.calls.clear();
    // Picks the first item where a command offers a choice; for the Abrechnung that is the single
    // xlsx file rather than the three CSV files.
    w.questions.choice = 0;
    const QString target = dir.filePath(u"ausgabe"_s);

    // No warning, no question.
    w.trigger(entry, target);
    QCOMPARE(w.questions.asked, QStringList());
    // remove() succeeds only if the file exists, so this proves the save and also clears the
    // folder for the check after "Nein".
    QVERIFY(QFile::remove(dir.filePath(written)));

    // "Nein" (the default) ends the command before any dialog; "Ja" goes on.
    w.window.form().Mindestzeit->setValue(290);
    w.questions.answer = false;
    w.prompt.calls.clear();
    // The first save may already have asked for the document texts, so the count is compared with
    // this value and not with zero.
    const int textsAsked = w.texts.asked;
    w.trigger(entry, target);
    // Comparing the whole list also shows that exactly one question was asked. The 2 of 6 are the
    // passages after 60 s and 240 s.
    QCOMPARE(w.questions.asked,
             QStringList{u"Bei der Mindestrundenzeit von 290 s zählen 33 % der Durchgänge nicht (2 von 6), Runden "
                         "und Beträge fallen entsprechend kleiner aus. Bitte die Mindestrundenzeit prüfen "
                         "(Auswertung → Mindestrundenzeit wählen…).\n\nTrotzdem speichern?"_s});
    QVERIFY(w.prompt.calls.isEmpty());
    QCOMPARE(w.texts.asked, textsAsked);
    QVERIFY(!QFile::exists(dir.filePath(written)));

    w.questions.answer = true;
    w.trigger(entry, target);
    QVERIFY(QFile::exists(dir.filePath(written)));
    // The message gives the file name with its suffix, without the folder.
    QCOMPARE(w.window.statusBar()->currentMessage(), u"Gespeichert: "_s + written);
    QVERIFY(w.errors.shown.isEmpty());
}

// Loads the lists in an order that brings up one finding at a time, then checks that the open
// dialogs follow. Runner 3 has laps but no entry in the first Teilnehmerliste; number 9 has a
// pledge but no laps.
void TestStatusBar::numbersTheListsDoNotKnow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    app::StatusText *findings = w.window.findingsLabel();
    // Before any laps a pledge without laps says nothing yet.
    w.trigger(u"Sponsorenliste laden…"_s, writeFile(dir, u"sponsoren.csv"_s, sponsorCsv));
    QVERIFY(findings->isHidden());
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, eventLaps));
    // Without a Teilnehmerliste nobody is missing from it.
    QCOMPARE(findings->text(), u"1 Zusage für eine Startnummer ohne Runden: 9"_s);

    w.trigger(u"Teilnehmerliste laden…"_s, writeFile(dir, u"teilnehmer.csv"_s, participantCsv));
    QCOMPARE(w.window.statusLabel()->text(), u"2 Teilnehmer, 3 Zusagen"_s);
    QCOMPARE(w.window.figuresLabel()->text(), u"Bei 180 s gezählt: 5 von 6 Durchgängen"_s);
    // Both findings share one label, separated by a semicolon, with the missing participants
    // first.
    QCOMPARE(findings->text(),
             u"1 Startnummer mit Runden fehlt in der Teilnehmerliste: 3; 1 Zusage für eine "
             "Startnummer ohne Runden: 9"_s);

    // "Ergebnisse" marks runner 3 and can show it alone.
    w.trigger(u"Ergebnisse…"_s);
    app::ResultsDialog *results = w.window.resultsDialog();
    QVERIFY(results);
    results->unlistedOnlyBox()->setChecked(true);
    // Runners 1 and 2 are listed and 9 has no laps, so the filter leaves runner 3 alone.
    QCOMPARE(results->table()->model()->rowCount(), 1);
    QCOMPARE(results->table()->model()->index(0, 0).data().toString(), u"3"_s);

    // The protocol names the runners the list knows.
    w.trigger(u"Rundenprotokoll…"_s);
    app::LapProtocolDialog *protocol = w.window.protocolDialog();
    QVERIFY(protocol);
    protocol->showParticipant(1);
    // The passage 60 s after the second one falls below the 180 s minimum, hence 2 of 3.
    QCOMPARE(protocol->findChild<QLabel *>(u"counts"_s)->text(), u"Jule Nowak: 3 Durchgänge, 2 gezählt"_s);

    // A list that knows runner 3 too clears the mark everywhere.
    w.trigger(u"Teilnehmerliste laden…"_s,
              writeFile(dir, u"alle.csv"_s, participantCsv + QByteArray("3;Roth;Clara;4a\r\n")));
    QCOMPARE(findings->text(), u"1 Zusage für eine Startnummer ohne Runden: 9"_s);
    // Everyone listed, with laps or with a pledge.
    QCOMPARE(results->table()->model()->rowCount(), 4);
    QVERIFY(results->unlistedOnlyBox()->isHidden());
    QVERIFY(w.errors.shown.isEmpty());
}

void TestStatusBar::everySaveSaysSo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    QStatusBar *bar = w.window.statusBar();
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, eventLaps));
    w.trigger(u"Sponsorenliste laden…"_s, writeFile(dir, u"sponsoren.csv"_s, sponsorCsv));

    // Clears the bar first, so a message left from an earlier save cannot pass for the new one.
    // Without a choice argument, a command that offers items would see the choice cancelled.
    const auto saveThrough = [&](const QString &entry, const QString &path, std::optional<int> choice = {}) {
        bar->clearMessage();
        w.questions.choice = choice;
        w.trigger(entry, path);
        return bar->currentMessage();
    };
    QCOMPARE(saveThrough(u"Rundendaten speichern…"_s, dir.filePath(u"runden"_s)), u"Gespeichert: runden.txt"_s);
    // A suffix the user typed is kept as it is, capitals included, and not added a second time.
    QCOMPARE(saveThrough(u"Zusammenfassung speichern…"_s, dir.filePath(u"summe.TXT"_s)), u"Gespeichert: summe.TXT"_s);
    QCOMPARE(saveThrough(u"Abrechnung speichern…"_s, dir.filePath(u"abrechnung"_s), 0),
             u"Gespeichert: abrechnung.xlsx"_s);
    // A folder of its own: the Sponsorenliste read above is sponsoren.csv too.
    QVERIFY(QDir(dir.path()).mkdir(u"abrechnung"_s));
    // Item 1 saves into a folder instead of a file, and the message names the three files written
    // there.
    QCOMPARE(saveThrough(u"Abrechnung speichern…"_s, dir.filePath(u"abrechnung"_s), 1),
             u"Gespeichert: teilnehmer.csv, sponsoren.csv, klassen.csv"_s);
    QCOMPARE(saveThrough(u"Urkunden als PDF speichern…"_s, dir.filePath(u"urkunden"_s)),
             u"Gespeichert: urkunden.pdf"_s);
    QCOMPARE(saveThrough(u"Sponsorenbriefe als PDF speichern…"_s, dir.filePath(u"briefe.pdf"_s)),
             u"Gespeichert: briefe.pdf"_s);
    // The buttons of the described window report through the same bar.
    bar->clearMessage();
    // This click bypasses trigger(), so the answer of the file dialog has to be set by hand.
    w.prompt.respond = choose(dir.filePath(u"knopf"_s));
    QTest::mouseClick(w.window.form().AllesSpeichern, Qt::LeftButton);
    QCOMPARE(bar->currentMessage(), u"Gespeichert: knopf.txt"_s);
    // The lap protocol's "Speichern…".
    w.trigger(u"Rundenprotokoll…"_s);
    bar->clearMessage();
    // Set only after the protocol is open, because trigger() resets respond and would discard an
    // earlier answer.
    w.prompt.respond = choose(dir.filePath(u"protokoll"_s));
    w.window.protocolDialog()->findChild<QPushButton *>(u"save"_s)->click();
    QCOMPARE(bar->currentMessage(), u"Gespeichert: protokoll.csv"_s);

    // Cancelled, or refused by the user: nothing is said.
    bar->clearMessage();
    // Without a path trigger() leaves respond empty, and the fake file dialog then answers as
    // cancelled.
    w.trigger(u"Zusammenfassung speichern…"_s);
    w.questions.answer = false;
    // runden.txt exists since the first save above. If the "Nein" were ignored, the bar would name
    // that file again.
    w.trigger(u"Rundendaten speichern…"_s, dir.filePath(u"runden"_s));
    QCOMPARE(bar->currentMessage(), QString());
    QVERIFY(w.errors.shown.isEmpty());
}

void TestStatusBar::longTextsNeverWidenTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray many;
    // Thirty runners with two passages 60 s apart: at 180 s, 30 of 60 do not count, which brings
    // the long warning. The participant list knows only 1 and 2, so thirty numbers are missing
    // from it and the findings are cut short.
    for (int n = 100; n < 130; ++n)
        many += QByteArray::number(n).rightJustified(4, '0') + "   10:00:00   A\r\n"
            + QByteArray::number(n).rightJustified(4, '0') + "   10:01:00   A\r\n";
    FullWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, many));
    w.trigger(u"Teilnehmerliste laden…"_s, writeFile(dir, u"teilnehmer.csv"_s, participantCsv));
    QApplication::processEvents();
    QVERIFY(w.window.figuresLabel()->isWarning());
    QVERIFY(w.window.findingsLabel()->text().endsWith(u", …"_s));
    QCOMPARE(w.window.form().size(), QSize(app::TForm1::DesignedClientWidth, app::TForm1::DesignedClientHeight));
    // A main window cannot become narrower than its status bar's minimum, so long labels must not
    // raise that minimum.
    QVERIFY(w.window.statusBar()->minimumSizeHint().width() <= app::TForm1::DesignedClientWidth);
    // Shortened where it is drawn, whole in its tool tip.
    app::StatusText *figures = w.window.figuresLabel();
    QVERIFY(figures->shownText().endsWith(u"…"_s));
    QVERIFY(figures->shownText().size() < figures->text().size());
    QVERIFY(figures->toolTip().startsWith(figures->text()));
}

void TestStatusBar::figuresWholeWithBothLists()
{
    // A school's day: 950 runners with three passages each, a Teilnehmerliste of 412 and a
    // Sponsorenliste of 980 pledges, so that every field of the bar has something to say.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray laps;
    // The gaps are 300 s, so all 2850 passages count at 180 s and the plain figures appear instead
    // of the warning.
    for (int n = 1; n <= 950; ++n)
        for (const char *time : {"10:00:00", "10:05:00", "10:10:00"})
            laps += QByteArray::number(n).rightJustified(4, '0') + "   " + time + "   A\r\n";
    QByteArray participants = "Nr;Name;Vorname;Klasse\r\n";
    // Numbers 413 to 950 run without being listed, which makes the 538 expected below.
    for (int n = 1; n <= 412; ++n)
        participants += QByteArray::number(n) + ";Name" + QByteArray::number(n) + ";Vorname;4a\r\n";
    QByteArray sponsors = "Nr;Sponsor;Betrag je Runde\r\n";
    // Numbers 951 to 980 have a pledge but no laps, so the second finding has something to say
    // too.
    for (int n = 1; n <= 980; ++n)
        sponsors += QByteArray::number(n) + ";Sponsor " + QByteArray::number(n) + ";1\r\n";
    FullWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, laps));
    w.trigger(u"Teilnehmerliste laden…"_s, writeFile(dir, u"teilnehmer.csv"_s, participants));
    w.trigger(u"Sponsorenliste laden…"_s, writeFile(dir, u"sponsoren.csv"_s, sponsors));
    QApplication::processEvents();
    // At the width the window starts with.
    QCOMPARE(w.window.width(), app::TForm1::DesignedClientWidth);
    QCOMPARE(w.window.statusLabel()->text(), u"412 Teilnehmer, 980 Zusagen"_s);
    app::StatusText *figures = w.window.figuresLabel();
    QVERIFY(!figures->isWarning());
    QVERIFY(figures->text().contains(u"von"_s));
    QCOMPARE(figures->shownText(), figures->text());
    // Measures the text against the label independently of shownText(), so a text merely clipped
    // by the label would be noticed as well.
    QVERIFY(figures->fontMetrics().horizontalAdvance(figures->text()) <= figures->contentsRect().width());
    // The findings give way, whole in their tool tip.
    app::StatusText *findings = w.window.findingsLabel();
    QVERIFY(findings->isVisible());
    QVERIFY(findings->text().startsWith(u"538 Startnummern mit Runden fehlen in der Teilnehmerliste"_s));
    QCOMPARE(findings->toolTip(), findings->text());
    QVERIFY(w.window.statusBar()->minimumSizeHint().width() <= app::TForm1::DesignedClientWidth);
    QCOMPARE(w.window.width(), app::TForm1::DesignedClientWidth);
}

// Creates the QApplication before the test object, so widgets can be built in the tests. The moc
// file is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestStatusBar)
#include "test_statusbar.moc"
