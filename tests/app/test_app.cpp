/*
 * Drives the program's windows with simulated keys, clicks and menu commands and checks labels,
 * state, messages and written files. Fakes stand in for file dialogs, error boxes and questions: a
 * test scripts their answers, runs a command and then reads what they recorded. Lap files and
 * lists are written to temporary folders, so the real import, evaluation and saving run. Where a
 * real Qt dialog is under test, a timer set beforehand answers it from within its own event loop,
 * because the call that opens it blocks.
 */
#include "app/appwindow.h"
#include "app/errordisplay.h"
#include "app/filedialogs.h"
#include "app/mainwindow.h"
#include "app/minlaptimedialog.h"
#include "app/spinedit.h"
#include "app/translations.h"
#include "documents/certificates.h"
#include "documents/letters.h"
#include "laps/laptable.h"
#include "tests/app/windowfakes.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using app::FilePrompt;
using app::SpinEdit;
using app::TForm1;

using namespace windowfakes;

namespace {

// The window with fake dialogs and error display, shown and active so focus moves as for a user.
struct Window {
    // The fakes are declared before the form: they exist when the form is constructed with them,
    // and they outlive it when the struct is destroyed in reverse order.
    FakePrompt prompt;
    FakeErrors errors;
    FakeQuestions questions;
    TForm1 form{fakeSeams(prompt, errors, questions)};

    // Gives false when the window does not become active in time. Tests that send keys or check
    // the focus stop there, as focus is only meaningful in the active window. Tests that merely
    // call command methods such as AddClick can do without it.
    bool show()
    {
        form.show();
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }
};

// The bytes expected of a saved text file: Latin-1, with CR LF after every line including the
// last. An empty list gives no bytes, which is also what saving an empty listing must write.
QByteArray crlfLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

// Goes through the real clipboard and Ctrl+V, because the spin box treats pasted text differently
// from typed characters: letters are refused when typed but accepted when pasted. The previous
// clipboard content is lost.
void paste(QWidget *widget, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
}

// One input of the spin box table: "clear", "selectall", "type <text>", "paste <text>",
// "key up", "key down", "button up", "button down".
bool applyInput(SpinEdit *spin, const QString &input)
{
    // Splits at the first blank only, so further blanks belong to the argument: "paste   42"
    // pastes "  42" with two leading blanks, and "paste 42 " keeps its trailing one.
    const qsizetype blank = input.indexOf(u' ');
    // Without a blank the index is -1, and left() then returns the whole text, so "clear" is its
    // own verb.
    const QString verb = input.left(blank);
    const QString argument = blank < 0 ? QString() : input.mid(blank + 1);
    // Counts as a single change in the table, since selecting alters no text and one Backspace
    // removes all of it.
    if (verb == u"clear") {
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(spin, Qt::Key_Backspace);
    } else if (verb == u"selectall") {
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    } else if (verb == u"type") {
        QTest::keyClicks(spin, argument);
    } else if (verb == u"paste") {
        paste(spin, argument);
    } else if (input == u"key up" || input == u"key down") {
        // The whole input was compared, so the argument can only be "up" or "down" here, and one
        // test for "up" settles it. The same holds for the buttons below.
        QTest::keyClick(spin, argument == u"up" ? Qt::Key_Up : Qt::Key_Down);
    } else if (input == u"button up" || input == u"button down") {
        QTest::mouseClick(argument == u"up" ? spin->upButton() : spin->downButton(), Qt::LeftButton);
    } else {
        // An input the function does not know makes the row fail with that input as the message,
        // so a misspelt table entry cannot pass as a step that did nothing.
        return false;
    }
    return true;
}

// Three laps of two participants, not in the order of their numbers. The listing below shows what
// an import makes of them: one line per participant, ascending by number, with 42's two laps
// joined on one line.
const QByteArray smallLapFile = "0042   12:03:45   A\r\n"
                                "0007   12:04:10   B\r\n"
                                "0042   12:07:00   C\r\n";
const QStringList smallListing = {u"0007 12:04:10_B"_s, u"0042 12:03:45_A 12:07:00_C"_s};

} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data is not a test itself but
// fills the table for the slot without that ending, which then runs once per row.
class TestApp : public QObject {
    Q_OBJECT
    ScratchSettings settings_;

private Q_SLOTS:
    // QTest calls this before every test function and every table row, so a folder remembered by
    // one run cannot decide where the next one's dialogs start.
    void init() { settings_.clear(); }
    void startState();
    void layout_data();
    void layout();
    void tabOrder();
    void spinRules_data();
    void spinRules();
    void stepButtonTakesFocus();
    void commandSeesClampedSettings();
    void keyboardPressesFocusedButton_data();
    void keyboardPressesFocusedButton();
    void importThroughDialog();
    void listingShownAsKept_data();
    void listingShownAsKept();
    void failedImportChangesNothing_data();
    void failedImportChangesNothing();
    void saveCommandsShareDialogMemory();
    void saveNameCompletion_data();
    void saveNameCompletion();
    void summaryUsesSpinBoxSettings();
    void evaluationErrorComesBeforeDialog();
    void saveErrorKeepsChosenName();
    void errorBoxContent_data();
    void errorBoxContent();
    void messageBoxShowsPlainTextError();
    void realFileDialogConfiguration();
    void removeFileGivesStateOfOtherImports_data();
    void removeFileGivesStateOfOtherImports();
    void removeAndRestartKeepSettings();
    void badTimeWarnsAndIsFound();
    void alreadyImportedAsksFirst();
    void replaceAsksFirst();
    void severalFilesAtOnce();
    void menuBarAroundClientArea();
    void listsAndSettlementThroughMenu();
    void evaluationDialogsFollowTheWindow();
    void invalidTimeStopsEveryEvaluationCommand_data();
    void invalidTimeStopsEveryEvaluationCommand();
    void documentsAndPrinting();
    void openDialogsStartWhereTheLastFileWas();
    void contextMenuRemovalAsksFirst();
    void listChosenAsLapFile_data();
    void listChosenAsLapFile();
    void chooserShowsWholeTexts();
    void nothingToCertifyComesBeforeTheTexts();
};

// Pins the window as it is before any input. Other tests build on these values, above all on the
// defaults of 180 seconds and 9 columns and on the focus starting at the Add button.
void TestApp::startState()
{
    Window w;
    QVERIFY(w.show());
    TForm1 &f = w.form;

    QCOMPARE(f.windowTitle(), u"Auswertung Sponsorenlauf"_s);
    QCOMPARE(f.size(), QSize(645, 474));
    QCOMPARE(f.Label1->text(), u"Auswertung Sponsorenlauf"_s);
    QCOMPARE(f.Label2->text(), u"Runden insgesamt:"_s);
    QCOMPARE(f.Runden->text(), u"0"_s);
    QCOMPARE(f.Label3->text(), u"Minimale Rundenzeit"_s);
    QCOMPARE(f.Label4->text(), u"Sekunden"_s);
    QCOMPARE(f.Label5->text(), u"Anzahl der Spalten"_s);
    QCOMPARE(f.Add->text(), u"Datei hinzufügen"_s);
    QCOMPARE(f.AllesSpeichern->text(), u"Rundendaten speichern"_s);
    QCOMPARE(f.Zusammenfassung->text(), u"Zusammenfassung speichern"_s);
    QCOMPARE(f.Mindestzeit->text(), u"180"_s);
    QCOMPARE(f.Spaltenzahl->text(), u"9"_s);
    QVERIFY(f.LoadedFiles->toPlainText().isEmpty());
    QVERIFY(f.Ergebnis->toPlainText().isEmpty());

    // The state has to agree with the spin boxes from the beginning, not only after the first
    // edit: text "180" goes with the number 180, and "9" with 9.
    QCOMPARE(f.state().TotalLaps, 0);
    QCOMPARE(f.state().MinLapSeconds, 180);
    QCOMPARE(f.state().ColumnsPerLine, 9);
    QCOMPARE(f.Mindestzeit->minValue(), 1);
    QCOMPARE(f.Mindestzeit->maxValue(), 600);
    QCOMPARE(f.Spaltenzahl->minValue(), 1);
    QCOMPARE(f.Spaltenzahl->maxValue(), 20);
    QVERIFY(f.OpenDialog1.fileName().isEmpty());
    QVERIFY(f.SaveDialog1.fileName().isEmpty());

    // tabOrder counts its key presses from this starting point, and stepButtonTakesFocus checks
    // that a click moves the focus away from it.
    QCOMPARE(QApplication::focusWidget(), f.Add);
    const QList<QPushButton *> buttons = f.findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 3);
    // With a default button, Return could run a command other than the one that has the focus. The
    // texts hold no "&" either, so none of them defines a keyboard mnemonic.
    for (const QPushButton *button : buttons) {
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
        QVERIFY(!button->text().contains(u'&'));
    }

    QVERIFY(f.LoadedFiles->isReadOnly());
    // A click focuses the file list, for scrolling and selecting, but Tab passes it by; tabOrder
    // checks both.
    QCOMPARE(f.LoadedFiles->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(f.LoadedFiles->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(f.LoadedFiles->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(f.Ergebnis->isReadOnly());
    // Without wrapping, each participant keeps exactly one visible line however many laps it
    // holds, and the horizontal scroll bar reaches the rest. The file list above wraps instead.
    QCOMPARE(f.Ergebnis->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(f.Ergebnis->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(f.Ergebnis->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(f.Ergebnis->textInteractionFlags() & Qt::TextSelectableByKeyboard);
}

// One row per control, with its place at the designed size and in the enlarged window. The
// difference between the two rectangles states how it is anchored: Label2 moves down from 448 to
// 548, Bevel1 widens from 634 to 734, Ergebnis grows both ways, and Label1 stays where it is.
void TestApp::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<QRect>("grown"); // in a window 100 pixels wider and taller
    // 0 means that the font is not checked, as for Bevel1.
    QTest::addColumn<int>("fontPixels");
    // Labels are compared more loosely, since their width follows the text and the font.
    QTest::addColumn<bool>("label");

    QTest::newRow("Bevel1") << u"Bevel1"_s << QRect(7, 3, 634, 70) << QRect(7, 3, 734, 70) << 0 << false;
    QTest::newRow("Label1") << u"Label1"_s << QRect(104, 12, 444, 42) << QRect(104, 12, 444, 42) << 37 << true;
    QTest::newRow("Label2") << u"Label2"_s << QRect(8, 448, 133, 18) << QRect(8, 548, 133, 18) << 16 << true;
    QTest::newRow("Runden") << u"Runden"_s << QRect(164, 446, 9, 18) << QRect(164, 546, 9, 18) << 16 << true;
    QTest::newRow("Label3") << u"Label3"_s << QRect(221, 445, 144, 18) << QRect(221, 545, 144, 18) << 16 << true;
    QTest::newRow("Label4") << u"Label4"_s << QRect(433, 446, 70, 18) << QRect(433, 546, 70, 18) << 16 << true;
    QTest::newRow("Label5") << u"Label5"_s << QRect(360, 166, 130, 18) << QRect(360, 166, 130, 18) << 16 << true;
    QTest::newRow("LoadedFiles") << u"LoadedFiles"_s << QRect(8, 74, 305, 89) << QRect(8, 74, 305, 89) << 11 << false;
    QTest::newRow("Add") << u"Add"_s << QRect(8, 168, 289, 25) << QRect(8, 168, 289, 25) << 16 << false;
    QTest::newRow("Ergebnis") << u"Ergebnis"_s << QRect(-2, 200, 639, 237) << QRect(-2, 200, 739, 337) << 11 << false;
    QTest::newRow("Mindestzeit") << u"Mindestzeit"_s << QRect(374, 443, 51, 28) << QRect(374, 543, 51, 28) << 16
                                 << false;
    QTest::newRow("AllesSpeichern") << u"AllesSpeichern"_s << QRect(344, 88, 225, 25) << QRect(344, 88, 225, 25) << 16
                                    << false;
    QTest::newRow("Zusammenfassung") << u"Zusammenfassung"_s << QRect(344, 135, 225, 25) << QRect(344, 135, 225, 25)
                                     << 16 << false;
    QTest::newRow("Spaltenzahl") << u"Spaltenzahl"_s << QRect(496, 166, 51, 28) << QRect(496, 166, 51, 28) << 16
                                 << false;
}

void TestApp::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, designed);
    QFETCH(QRect, grown);
    QFETCH(int, fontPixels);
    QFETCH(bool, label);

    Window w;
    QVERIFY(w.show());
    auto *control = w.form.findChild<QWidget *>(name);
    QVERIFY(control);
    // The expected rectangles are relative to the form. A control placed in some inner container
    // would report other coordinates, so the direct parent is checked first.
    QCOMPARE(control->parentWidget(), &w.form);
    if (fontPixels > 0) {
        QCOMPARE(control->font().family(), u"Arial"_s);
        QCOMPARE(control->font().pixelSize(), fontPixels);
    }

    // Compares the control's present geometry with a rectangle of the table. It is called at the
    // designed size, after growing, and again after shrinking, to show that the layout returns
    // exactly to where it began.
    const auto check = [&](const QRect &expected) {
        const QRect actual = control->geometry();
        if (!label) {
            QCOMPARE(actual, expected);
            return;
        }
        // A label is as wide as its text in the stand-in font, which is close to the design.
        QCOMPARE(actual.topLeft(), expected.topLeft());
        QCOMPARE(actual.height(), expected.height());
        const qreal textWidth =
            QFontMetricsF(control->font()).horizontalAdvance(qobject_cast<QLabel *>(control)->text());
        // The label must hold its whole text with less than one pixel to spare. The next check
        // allows 8 pixels of difference from the designed width, so that a slightly different font
        // does not fail the row.
        QVERIFY2(actual.width() >= textWidth && actual.width() < textWidth + 1,
                 qPrintable(QString::number(actual.width())));
        QVERIFY2(qAbs(actual.width() - expected.width()) <= 8, qPrintable(QString::number(actual.width())));
    };
    check(designed);
    // A failed QCOMPARE inside the lambda only returns from the lambda. Without this query the
    // test would carry on and pile up errors that follow from the first.
    if (QTest::currentTestFailed())
        return;

    w.form.resize(745, 574);
    // The new size may only take effect once events have been processed, so this waits for it
    // instead of comparing at once.
    QTRY_COMPARE(w.form.size(), QSize(745, 574));
    check(grown);
    // Shrinking stops at the designed size, where nothing overlaps.
    w.form.resize(300, 200);
    // The request for 300 x 200 has to end at the designed size, which shows that the window has
    // that minimum.
    QTRY_COMPARE(w.form.size(), QSize(TForm1::DesignedClientWidth, TForm1::DesignedClientHeight));
    check(designed);
    w.form.resize(745, 574);
    QTRY_COMPARE(w.form.size(), QSize(745, 574));
    // Nothing covers a control.
    // (The title lies inside the frame by design.)
    if (name != u"Bevel1") {
        // childAt returns the innermost widget at that point, which may be a part inside the
        // control, such as the viewport of a text area. Both the control and its descendants
        // therefore count as a hit; anything else lies on top of it.
        QWidget *hit = w.form.childAt(control->geometry().center());
        QVERIFY(hit == control || control->isAncestorOf(hit));
    }
}

void TestApp::tabOrder()
{
    Window w;
    QVERIFY(w.show());
    QStringList visited;
    // Six presses make a full round: Add has the focus at the start and must be reached again as
    // the sixth stop. LoadedFiles is missing from the expected list because it takes the focus by
    // click only.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited,
             (QStringList{u"Ergebnis"_s, u"Mindestzeit"_s, u"AllesSpeichern"_s, u"Zusammenfassung"_s, u"Spaltenzahl"_s,
                          u"Add"_s}));
    // One step backwards from Add shows that the round is the same in the other direction.
    QTest::keyClick(w.form.Add, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w.form.Spaltenzahl);

    // Not a tab stop, but a click still focuses it.
    QTest::mouseClick(w.form.LoadedFiles->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w.form.LoadedFiles);
}

// Each row describes two moments. While the box has the focus, its text may be anything and the
// state follows it at once, even out of range; text that is no number counts as the minimum. When
// the focus leaves, the text is replaced if it is unreadable or outside the range, and left alone
// otherwise. The change counts show how many signals each phase sends.
void TestApp::spinRules_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("separator"); // the locale's decimal separator
    QTest::addColumn<QString>("start");     // written before the inputs; null keeps the default
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("textBefore"); // while the box still has the focus
    QTest::addColumn<int>("storedBefore");
    QTest::addColumn<int>("changesBefore");
    QTest::addColumn<QString>("textAfter"); // once the focus has left
    QTest::addColumn<int>("storedAfter");
    QTest::addColumn<int>("changesOnLeave");

    const QString M = u"Mindestzeit"_s;
    const QString S = u"Spaltenzahl"_s;
    // Start text and separator come last with defaults, because few rows need them: a null start
    // keeps the window's own value, and the usual separator is a point.
    const auto row = [&](const char *name, const QString &box, const QStringList &inputs, const QString &textBefore,
                         int storedBefore, int changesBefore, const QString &textAfter, int storedAfter,
                         int changesOnLeave, const QString &start = QString(), const QString &separator = u"."_s) {
        QTest::newRow(name) << box << separator << start << inputs << textBefore << storedBefore << changesBefore
                            << textAfter << storedAfter << changesOnLeave;
    };

    // Typing
    row("delete all of Mindestzeit", M, {u"clear"_s}, u""_s, 1, 1, u"1"_s, 1, 1);
    row("zero in emptied Spaltenzahl", S, {u"clear"_s, u"type 0"_s}, u"0"_s, 0, 2, u"1"_s, 1, 1);
    // Clearing and three digits make 4 changes. The 700 is stored while typing, and leaving the
    // box sends one more change as it turns to 600.
    row("700 in Mindestzeit", M, {u"clear"_s, u"type 700"_s}, u"700"_s, 700, 4, u"600"_s, 600, 1);
    row("21 in Spaltenzahl", S, {u"clear"_s, u"type 21"_s}, u"21"_s, 21, 3, u"20"_s, 20, 1);
    // A minus alone is not yet a number, so the minimum 1 is stored. On leaving, the number stays
    // 1 but the text changes from "-" to "1", which is why a change is still counted.
    row("lone minus", M, {u"clear"_s, u"type -"_s}, u"-"_s, 1, 2, u"1"_s, 1, 1);
    row("negative number", M, {u"clear"_s, u"type -5"_s}, u"-5"_s, -5, 3, u"1"_s, 1, 1);
    row("plus sign", M, {u"clear"_s, u"type +42"_s}, u"+42"_s, 42, 4, u"+42"_s, 42, 0);
    // The text reads as 7, which is in range, so it is neither reformatted nor reported again on
    // leaving.
    row("leading zeros stay", M, {u"clear"_s, u"type 007"_s}, u"007"_s, 7, 4, u"007"_s, 7, 0);
    // The locale's separator may be typed, yet only whole numbers can be read. "1.5" therefore
    // counts as unreadable and becomes the minimum 1; it is not rounded or cut off.
    row("typed decimal point", M, {u"clear"_s, u"type 1.5"_s}, u"1.5"_s, 1, 4, u"1"_s, 1, 1);
    row("comma refused where point is the separator", M, {u"clear"_s, u"type 1,5"_s}, u"15"_s, 15, 3, u"15"_s, 15, 0);
    row("typed decimal comma", M, {u"clear"_s, u"type 1,5"_s}, u"1,5"_s, 1, 4, u"1"_s, 1, 1, QString(), u","_s);
    // The blank, the letters and the dollar sign are dropped one by one, leaving "18". A refused
    // key sends no change, hence 3: the clearing and two digits.
    row("letters and blanks refused", M, {u"clear"_s, u"type 1 8O$x"_s}, u"18"_s, 18, 3, u"18"_s, 18, 0);
    // No clearing here: the cursor stands behind "180", so one typed 0 makes 1800.
    row("appended digit past the range", M, {u"type 0"_s}, u"1800"_s, 1800, 1, u"600"_s, 600, 1);

    // Pasting is not filtered
    row("pasted letters", M, {u"clear"_s, u"paste 18O"_s}, u"18O"_s, 1, 2, u"1"_s, 1, 1);
    row("pasted decimal comma", M, {u"clear"_s, u"paste 1,5"_s}, u"1,5"_s, 1, 2, u"1"_s, 1, 1);
    // Too large for 32 bits, so it counts as unreadable and gives the minimum 1, whereas 700 was
    // readable and clamped to the maximum.
    row("pasted eleven digits", M, {u"clear"_s, u"paste 12345678901"_s}, u"12345678901"_s, 1, 2, u"1"_s, 1, 1);
    row("pasted 32-bit maximum", M, {u"clear"_s, u"paste 2147483647"_s}, u"2147483647"_s, 2147483647, 2, u"600"_s, 600,
        1);
    // One more than the row above. That value can still be read and ends at 600, while this one
    // cannot and ends at 1.
    row("pasted past 32-bit maximum", M, {u"clear"_s, u"paste 2147483648"_s}, u"2147483648"_s, 1, 2, u"1"_s, 1, 1);
    // Written as a subtraction because 2147483648 does not fit into an int, so the plain negated
    // literal would have a wider type than the column.
    row("pasted 32-bit minimum", M, {u"clear"_s, u"paste -2147483648"_s}, u"-2147483648"_s, -2147483647 - 1, 2, u"1"_s,
        1, 1);
    // Leading blanks are allowed in a number; the next two rows show that a trailing blank or one
    // after the sign is not.
    row("pasted leading blanks", M, {u"clear"_s, u"paste   42"_s}, u"  42"_s, 42, 2, u"  42"_s, 42, 0);
    row("pasted trailing blank", M, {u"clear"_s, u"paste 42 "_s}, u"42 "_s, 1, 2, u"1"_s, 1, 1);
    row("pasted blank after sign", M, {u"clear"_s, u"paste - 42"_s}, u"- 42"_s, 1, 2, u"1"_s, 1, 1);
    // Hexadecimal text is understood when pasted, with "$", "0x" or "X" in front: $10 is 16 and
    // X1f is 31. In range it stays as written, so the box goes on showing "$10" after the focus
    // has left.
    row("pasted hex with dollar", S, {u"clear"_s, u"paste $10"_s}, u"$10"_s, 16, 2, u"$10"_s, 16, 0);
    row("pasted hex with 0x", S, {u"clear"_s, u"paste 0x0A"_s}, u"0x0A"_s, 10, 2, u"0x0A"_s, 10, 0);
    row("pasted hex with X past the range", S, {u"clear"_s, u"paste X1f"_s}, u"X1f"_s, 31, 2, u"20"_s, 20, 1);
    row("pasted negative hex", M, {u"clear"_s, u"paste -$10"_s}, u"-$10"_s, -16, 2, u"1"_s, 1, 1);
    // Eight hexadecimal digits fill all 32 bits and are read as a signed number, so $FFFFFFFF is
    // -1 and clamps to the minimum. The ninth digit in the next row makes the text unreadable.
    row("pasted hex of all bits", M, {u"clear"_s, u"paste $FFFFFFFF"_s}, u"$FFFFFFFF"_s, -1, 2, u"1"_s, 1, 1);
    row("pasted hex past 32 bits", M, {u"clear"_s, u"paste $100000000"_s}, u"$100000000"_s, 1, 2, u"1"_s, 1, 1);
    row("pasted dollar alone", M, {u"clear"_s, u"paste $"_s}, u"$"_s, 1, 2, u"1"_s, 1, 1);
    // Replacing the text by the same text is no change, so nothing is signalled.
    row("same text pasted over itself", M, {u"selectall"_s, u"paste 180"_s}, u"180"_s, 180, 0, u"180"_s, 180, 0);

    // Stepping, with the Up and Down keys and the step buttons
    row("up on empty Spaltenzahl", S, {u"clear"_s, u"key up"_s}, u"2"_s, 2, 2, u"2"_s, 2, 0);
    // An empty box counts as the minimum 1. Down would lead to 0 and is held at 1, while Up in the
    // row above gives 2. The text appears in either case, so the step counts as a change after the
    // clearing.
    row("down on empty Spaltenzahl", S, {u"clear"_s, u"key down"_s}, u"1"_s, 1, 2, u"1"_s, 1, 0);
    // At a limit the step changes neither number nor text, and no signal is sent. The start value
    // is set before counting begins.
    row("up at 600", M, {u"key up"_s}, u"600"_s, 600, 0, u"600"_s, 600, 0, u"600"_s);
    row("down at 1", M, {u"key down"_s}, u"1"_s, 1, 0, u"1"_s, 1, 0, u"1"_s);
    // The step starts from the number typed and clamps the result: 701 becomes 600. Clearing,
    // three digits and the step make 5 changes, and nothing is left to correct when the focus
    // leaves.
    row("up from 700 clamps", M, {u"clear"_s, u"type 700"_s, u"key up"_s}, u"600"_s, 600, 5, u"600"_s, 600, 0);
    row("down from -5 clamps", M, {u"clear"_s, u"type -5"_s, u"key down"_s}, u"1"_s, 1, 4, u"1"_s, 1, 0);
    // The step from the largest 32-bit number must clamp like any other and not wrap round to a
    // negative one.
    row("up from 32-bit maximum", M, {u"clear"_s, u"paste 2147483647"_s, u"key up"_s}, u"600"_s, 600, 3, u"600"_s, 600,
        0);
    row("up from letters counts from MinValue", M, {u"clear"_s, u"paste abc"_s, u"key up"_s}, u"2"_s, 2, 3, u"2"_s, 2,
        0);
    // Unlike leaving the box, a step writes the number out afresh, so "07" becomes "8" and not
    // "08".
    row("up rewrites leading zeros", M, {u"clear"_s, u"type 07"_s, u"key up"_s}, u"8"_s, 8, 4, u"8"_s, 8, 0);
    row("up button", M, {u"button up"_s}, u"181"_s, 181, 1, u"181"_s, 181, 0);
    row("down button", S, {u"button down"_s}, u"8"_s, 8, 1, u"8"_s, 8, 0);
    row("up button at 20", S, {u"button up"_s}, u"20"_s, 20, 0, u"20"_s, 20, 0, u"20"_s);
}

void TestApp::spinRules()
{
    QFETCH(QString, box);
    QFETCH(QString, separator);
    QFETCH(QString, start);
    QFETCH(QStringList, inputs);
    QFETCH(QString, textBefore);
    QFETCH(int, storedBefore);
    QFETCH(int, changesBefore);
    QFETCH(QString, textAfter);
    QFETCH(int, storedAfter);
    QFETCH(int, changesOnLeave);

    Window w;
    QVERIFY(w.show());
    const bool minTime = box == u"Mindestzeit";
    SpinEdit *spin = minTime ? w.form.Mindestzeit : w.form.Spaltenzahl;
    // Reads the evaluation's state, not the box, so each row also checks that the edit has reached
    // the place where the commands look it up.
    const auto stored = [&] { return minTime ? w.form.state().MinLapSeconds : w.form.state().ColumnsPerLine; };

    spin->setDecimalSeparator(separator);
    // isNull, not isEmpty: only a row that gives no start text keeps the default, so a row could
    // still ask for an empty box.
    if (!start.isNull())
        spin->setText(start);
    spin->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), spin);
    // Puts the cursor behind the text and drops any selection that came with the focus. Otherwise
    // the first typed character could replace the value instead of being added to it.
    QTest::keyClick(spin, Qt::Key_End);

    // Created after start text and focus are set, so that only the changes caused by the inputs
    // are counted.
    QSignalSpy changes(spin, &SpinEdit::changed);
    for (const QString &input : inputs)
        QVERIFY2(applyInput(spin, input), qPrintable(input));
    // The inputs must not have moved the focus; otherwise the box would have been corrected
    // already and the "before" values would mean nothing.
    QCOMPARE(QApplication::focusWidget(), spin);
    QCOMPARE(spin->text(), textBefore);
    QCOMPARE(stored(), storedBefore);
    QCOMPARE(changes.size(), changesBefore);

    // Tab makes the box lose the focus, which sets off the correction. The difference in the last
    // line leaves only the changes that came with it.
    QTest::keyClick(spin, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != spin);
    QCOMPARE(spin->text(), textAfter);
    QCOMPARE(stored(), storedAfter);
    QCOMPARE(changes.size() - changesBefore, changesOnLeave);
}

void TestApp::stepButtonTakesFocus()
{
    Window w;
    QVERIFY(w.show());
    QCOMPARE(QApplication::focusWidget(), w.form.Add);
    // The step button belongs to the box, so clicking it must both raise the value from 180 to 181
    // and move the focus there. From then on, leaving the box corrects its text as after typing.
    QTest::mouseClick(w.form.Mindestzeit->upButton(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w.form.Mindestzeit);
    QCOMPARE(w.form.Mindestzeit->text(), u"181"_s);
    QCOMPARE(w.form.state().MinLapSeconds, 181);
}

void TestApp::commandSeesClampedSettings()
{
    Window w;
    QVERIFY(w.show());
    QTest::mouseClick(w.form.Mindestzeit, Qt::LeftButton);
    QVERIFY(applyInput(w.form.Mindestzeit, u"clear"_s));
    QTest::keyClicks(w.form.Mindestzeit, u"700"_s);
    // Clicking the second box takes the focus from the first, which turns its 700 into 600. The
    // second box still has the focus when the 0 is checked below, so that value is stored
    // uncorrected.
    QTest::mouseClick(w.form.Spaltenzahl, Qt::LeftButton);
    QVERIFY(applyInput(w.form.Spaltenzahl, u"clear"_s));
    QTest::keyClicks(w.form.Spaltenzahl, u"0"_s);
    QCOMPARE(w.form.state().ColumnsPerLine, 0);

    // The button takes the focus before its click is handled, so the box is clamped first.
    QString seenText;
    qint32 seenMinimum = 0;
    qint32 seenColumns = 0;
    // The fake calls this at the moment the command opens its file dialog, so it records the
    // settings as the running command finds them. The empty optional it returns means that the
    // dialog was cancelled.
    w.prompt.respond = [&](const FakePrompt::Call &) {
        seenText = w.form.Spaltenzahl->text();
        seenMinimum = w.form.state().MinLapSeconds;
        seenColumns = w.form.state().ColumnsPerLine;
        return std::optional<QString>();
    };
    QTest::mouseClick(w.form.Zusammenfassung, Qt::LeftButton);
    QCOMPARE(w.prompt.calls.size(), 1);
    QCOMPARE(seenText, u"1"_s);
    QCOMPARE(seenColumns, 1);
    QCOMPARE(seenMinimum, 600);
    QCOMPARE(w.form.Mindestzeit->text(), u"600"_s);
    QVERIFY(w.errors.shown.isEmpty());
}

void TestApp::keyboardPressesFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestApp::keyboardPressesFocusedButton()
{
    QFETCH(int, key);
    Window w;
    QVERIFY(w.show());
    // Exactly one dialog call is expected, so a key that ran the command on pressing and again on
    // releasing would be noticed. With no answer scripted, the fake cancels and nothing is
    // imported.
    QTest::keyClick(w.form.Add, Qt::Key(key));
    QCOMPARE(w.prompt.calls.size(), 1);
    QCOMPARE(w.prompt.calls[0].mode, FilePrompt::Mode::Open);
}

// Follows one file through three uses of the dialog: chosen, confirmed again as offered, and
// cancelled. After each one the file list, the lap count and the listing must agree, both in the
// state and in what the window shows.
void TestApp::importThroughDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFile(dir, u"station1.txt"_s, smallLapFile);
    Window w;
    QVERIFY(w.show());
    TForm1 &f = w.form;

    w.prompt.respond = choose(path);
    QTest::mouseClick(f.Add, Qt::LeftButton);
    QCOMPARE(w.prompt.calls.size(), 1);
    QCOMPARE(w.prompt.calls[0].mode, FilePrompt::Mode::Open);
    // Nothing opened before: the home folder, never the program's own.
    QCOMPARE(w.prompt.calls[0].folder, QDir::homePath());
    QCOMPARE(w.prompt.calls[0].title, u"Rundendatei hinzufügen"_s);
    QCOMPARE(w.prompt.calls[0].offered, QString());
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt"_s);
    QCOMPARE(f.Runden->text(), u"3"_s);
    QCOMPARE(f.state().TotalLaps, 3);
    QCOMPARE(f.listing(), smallListing);
    QCOMPARE(f.Ergebnis->toPlainText(), smallListing.join(u'\n'));
    // Runden grows with its text.
    QVERIFY(f.Runden->width() >= QFontMetricsF(f.Runden->font()).horizontalAdvance(u"3"_s));

    // Confirming the offered name reads the same file again.
    w.prompt.respond = acceptOffered;
    // The file is known by now, so the import asks first, and the fake's preset answer lets it go
    // ahead. Every lap is then present twice.
    QTest::mouseClick(f.Add, Qt::LeftButton);
    QCOMPARE(w.prompt.calls[1].offered, path);
    QCOMPARE(w.prompt.calls[1].folder, dir.path());
    QCOMPARE(w.questions.asked.size(), 1);
    QVERIFY(w.questions.asked[0].contains(u"station1.txt ist bereits eingelesen"_s));
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt\nstation1.txt"_s);
    QCOMPARE(f.Runden->text(), u"6"_s);
    // Identical records are kept, not merged: each stands next to its double, which makes 6 laps
    // in the two lines.
    const QStringList doubled = {u"0007 12:04:10_B 12:04:10_B"_s,
                                 u"0042 12:03:45_A 12:03:45_A 12:07:00_C 12:07:00_C"_s};
    QCOMPARE(f.listing(), doubled);
    QCOMPARE(f.Ergebnis->toPlainText(), doubled.join(u'\n'));

    // Cancelling changes nothing and keeps the remembered name.
    w.prompt.respond = nullptr;
    QTest::mouseClick(f.Add, Qt::LeftButton);
    QCOMPARE(w.prompt.calls.size(), 3);
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt\nstation1.txt"_s);
    QCOMPARE(f.Runden->text(), u"6"_s);
    QCOMPARE(f.listing(), doubled);
    QCOMPARE(f.OpenDialog1.fileName(), path);
    QVERIFY(w.errors.shown.isEmpty());
}

// Each row is chosen for the listing lines a change touches: lines put in before, between or after
// the existing ones, lines that merely grow, and the first or last line going away.
void TestApp::listingShownAsKept_data()
{
    // Files added in this order, then taken out in that order (indexes as they then stand).
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<QList<int>>("removals");
    const QByteArray middle = "0010   10:00:00   A\r\n0020   10:00:00   A\r\n0030   10:00:00   A\r\n"_ba;
    // Three files, then index 1 goes, which leaves the first and the third. Index 0 removes the
    // first, and the remaining 0 is what used to be the third, so the listing ends up empty.
    QTest::newRow("lines before, between, after and changed")
        << QList<QByteArray>{middle, "0005   10:01:00   B\r\n0015   10:01:00   B\r\n"_ba,
                             "0020   10:05:00   C\r\n0040   10:05:00   C\r\n"_ba}
        << QList<int>{1, 0, 0};
    QTest::newRow("first and last taken out")
        << QList<QByteArray>{middle, "0001   10:01:00   B\r\n0099   10:01:00   B\r\n"_ba} << QList<int>{1, 0};
    QTest::newRow("down to none and up again") << QList<QByteArray>{"0007   10:00:00   A\r\n"_ba} << QList<int>{0};
    // A paragraph separator would make two lines of one: set whole, and edited again after.
    QTest::newRow("a break inside a line")
        << QList<QByteArray>{middle, "0020   10:00\xe2\x80\xa9:01   B\r\n"_ba, "0025   10:02:00   C\r\n"_ba}
        << QList<int>{1, 1};
}

// The listing shown is the one kept, line for line, whichever lines a change touched, and it
// shows from its start as after setting it whole.
void TestApp::listingShownAsKept()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QList<int>, removals);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    QVERIFY(w.show());
    TForm1 &f = w.form;
    // True when the window shows the kept listing from its top: same text, scrolled to 0, cursor
    // at 0. It is evaluated after each single step, so the failing step can be told from the
    // others.
    const auto shown = [&f] {
        // The editor gives a paragraph separator back as a line break.
        const QString kept = f.listing().join(u'\n').replace(QChar::ParagraphSeparator, u'\n');
        return f.Ergebnis->toPlainText() == kept && f.Ergebnis->verticalScrollBar()->value() == 0
            && f.Ergebnis->textCursor().position() == 0;
    };
    for (int i = 0; i < files.size(); ++i) {
        // Scrolls down first, so that a view left where it was would be noticed wherever the
        // listing is longer than the window.
        f.Ergebnis->verticalScrollBar()->setValue(f.Ergebnis->verticalScrollBar()->maximum());
        w.prompt.respond = choose(writeFile(dir, u"station%1.txt"_s.arg(i), files[i]));
        f.AddClick();
        QVERIFY2(shown(), qPrintable(f.Ergebnis->toPlainText()));
    }
    for (const int index : removals) {
        f.removeImportedFile(std::size_t(index));
        QVERIFY2(shown(), qPrintable(f.Ergebnis->toPlainText()));
    }
    // Adds to what the removals have left. In the last row the first file is still imported, so
    // the same content arrives a second time and passes the question with the fake's preset
    // answer.
    w.prompt.respond = choose(writeFile(dir, u"again.txt"_s, files.first()));
    f.AddClick();
    QVERIFY(shown());
    QVERIFY(!f.listing().isEmpty());
    QVERIFY(w.errors.shown.isEmpty());
}

// The faulty line comes after at least one good line in the first rows, so an import that stored
// lines as it read them would leave traces. The detail must name the right line under each kind of
// line ending.
void TestApp::failedImportChangesNothing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes"); // empty: the file does not exist
    QTest::addColumn<QString>("message");  // %1: the file's full path
    QTest::addColumn<QString>("detail");

    QTest::newRow("bad number in the last line")
        << u"bad.txt"_s << QByteArray("0001   10:00:00   A\r\nab12   10:05:00   B\r\n")
        << u"''ab12'' ist kein gültiger Integer-Wert"_s << u"Datei bad.txt, Zeile 2"_s;
    QTest::newRow("number outside the table")
        << u"big.txt"_s << QByteArray("0001   10:00:00   A\r\n3001   10:05:00   B\r\n")
        << u"''3001'' ist keine gültige Teilnehmernummer"_s << u"Datei big.txt, Zeile 2"_s;
    QTest::newRow("empty line after LF CR")
        << u"empty.txt"_s << QByteArray("0001   10:00:00   A\n\r0001   10:05:00   B\r\n")
        << u"'''' ist kein gültiger Integer-Wert"_s << u"Datei empty.txt, Zeile 2"_s;
    QTest::newRow("number outside the table, CR line ends")
        << u"big2.txt"_s << QByteArray("0001   10:00:00   A\r0001   10:01:00   A\r3001   10:05:00   B\r")
        << u"''3001'' ist keine gültige Teilnehmernummer"_s << u"Datei big2.txt, Zeile 3"_s;
    // No bytes means that the test does not create the file. The failure then concerns the file as
    // a whole, so no line is given and the detail stays empty.
    QTest::newRow("missing file") << u"missing.txt"_s << QByteArray()
                                  << u"Datei %1 kann nicht geöffnet werden. No such file or directory"_s << QString();
}

void TestApp::failedImportChangesNothing()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(QString, detail);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = writeFile(dir, u"station1.txt"_s, smallLapFile);
    const QString failing = bytes.isEmpty() ? dir.filePath(fileName) : writeFile(dir, fileName, bytes);
    Window w;
    QVERIFY(w.show());
    TForm1 &f = w.form;
    w.prompt.respond = choose(good);
    QTest::mouseClick(f.Add, Qt::LeftButton);

    w.prompt.respond = choose(failing);
    QTest::mouseClick(f.Add, Qt::LeftButton);
    // The path is only known when the test runs, so it is filled in here, and only for the message
    // that has a place for it. Comparing with a list of one also checks that a single error was
    // shown.
    QCOMPARE(w.errors.shown, QStringList{message.contains(u"%1") ? message.arg(failing) : message});
    QCOMPARE(w.errors.details, QStringList{detail});
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt"_s);
    QCOMPARE(f.Runden->text(), u"3"_s);
    QCOMPARE(f.state().TotalLaps, 3);
    QCOMPARE(f.listing(), smallListing);
    QCOMPARE(f.Ergebnis->toPlainText(), smallListing.join(u'\n'));

    // The window goes on at once with the data as they were.
    w.prompt.respond = choose(good);
    // The good file is taken a second time, so 6 laps show that nothing of the failed import is
    // mixed in. The error count must stay at 1.
    QTest::mouseClick(f.Add, Qt::LeftButton);
    QCOMPARE(w.errors.shown.size(), 1);
    QCOMPARE(f.Runden->text(), u"6"_s);
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt\nstation1.txt"_s);
}

// Both save commands use the same remembered name, while the open dialog keeps its own. The test
// walks through six dialog calls, numbered 0 to 5, and checks at each what was offered.
void TestApp::saveCommandsShareDialogMemory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    QVERIFY(w.show());
    TForm1 &f = w.form;

    // Nothing imported yet: the listing file is empty.
    const QString listingName = dir.filePath(u"runden"_s);
    w.prompt.respond = choose(listingName);
    QTest::mouseClick(f.AllesSpeichern, Qt::LeftButton);
    QCOMPARE(w.prompt.calls.size(), 1);
    QCOMPARE(w.prompt.calls[0].mode, FilePrompt::Mode::Save);
    QCOMPARE(w.prompt.calls[0].folder, QString());
    QCOMPARE(w.prompt.calls[0].offered, QString());
    // The file gets ".txt" added, but the dialog remembers the name as it was chosen, without the
    // ending. That is why later calls offer the short name while reads use the completed one.
    QCOMPARE(readFile(listingName + u".txt"_s), QByteArray());
    QCOMPARE(f.SaveDialog1.fileName(), listingName);

    // After an import the lines of Ergebnis are written, under the name offered again.
    w.prompt.respond = choose(writeFile(dir, u"station1.txt"_s, smallLapFile));
    QTest::mouseClick(f.Add, Qt::LeftButton);
    QCOMPARE(w.prompt.calls[1].offered, QString()); // the open dialog remembers on its own
    w.prompt.respond = acceptOffered;
    QTest::mouseClick(f.AllesSpeichern, Qt::LeftButton);
    QCOMPARE(w.prompt.calls.size(), 3);
    QCOMPARE(w.prompt.calls[2].offered, listingName);
    QCOMPARE(readFile(listingName + u".txt"_s), crlfLines(smallListing));

    // Cancelling either command writes nothing and keeps the name.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    w.prompt.respond = nullptr;
    QTest::mouseClick(f.AllesSpeichern, Qt::LeftButton);
    QTest::mouseClick(f.Zusammenfassung, Qt::LeftButton);
    QCOMPARE(w.prompt.calls.size(), 5);
    QCOMPARE(w.prompt.calls[3].offered, listingName);
    QCOMPARE(w.prompt.calls[4].offered, listingName);
    // Comparing the folder's file names shows that no extra file appeared under either name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    QCOMPARE(f.SaveDialog1.fileName(), listingName);

    // The summary offers the name chosen for the listing and replaces that file, after a
    // question.
    w.prompt.respond = acceptOffered;
    QTest::mouseClick(f.Zusammenfassung, Qt::LeftButton);
    // (The listing's second save, above, replaced its first after the same question.)
    const QString replace = u"Datei \"%1\" existiert bereits. Ersetzen?"_s.arg(listingName + u".txt"_s);
    QCOMPARE(w.questions.asked, (QStringList{replace, replace}));
    QCOMPARE(w.prompt.calls.size(), 6);
    QCOMPARE(w.prompt.calls[5].offered, listingName);
    QVERIFY(readFile(listingName + u".txt"_s).startsWith("Bei folgenden Teilnehmern"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    QVERIFY(w.errors.shown.isEmpty());
}

// A name holding ".txt" or ".TXT" is written as it is, even with more text behind it. The
// comparison distinguishes case, so "daten.Txt" does not count and gets a second ending.
void TestApp::saveNameCompletion_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << u"daten"_s << u"daten.txt"_s;
    QTest::newRow("lower-case .txt") << u"daten.txt"_s << u"daten.txt"_s;
    QTest::newRow("upper-case .TXT") << u"daten.TXT"_s << u"daten.TXT"_s;
    QTest::newRow(".txt inside the name") << u"daten.txt.alt"_s << u"daten.txt.alt"_s;
    QTest::newRow("mixed case .Txt") << u"daten.Txt"_s << u"daten.Txt.txt"_s;
}

void TestApp::saveNameCompletion()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    QVERIFY(w.show());
    w.prompt.respond = choose(writeFile(dir, u"lauf"_s, smallLapFile));
    QTest::mouseClick(w.form.Add, Qt::LeftButton);

    w.prompt.respond = choose(dir.filePath(chosen));
    QTest::mouseClick(w.form.AllesSpeichern, Qt::LeftButton);
    QVERIFY(w.errors.shown.isEmpty());
    // The lap file has a name without an ending, so it cannot collide with any name under test,
    // and the folder must hold exactly these two files. The dialog's memory keeps the chosen name,
    // not the completed one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{written, u"lauf"_s}));
    QCOMPARE(readFile(dir.filePath(written)), crlfLines(smallListing));
    QCOMPARE(w.form.SaveDialog1.fileName(), dir.filePath(chosen));
}

void TestApp::summaryUsesSpinBoxSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    QVERIFY(w.show());
    TForm1 &f = w.form;
    // Participant 3's records are 120 seconds apart, participant 5's only 30. With a minimum of 60
    // the former both count and the latter only once, which gives 1 uncounted lap out of 6. A
    // participant's first record counts without any earlier one to compare with.
    w.prompt.respond = choose(writeFile(dir, u"lauf.txt"_s,
                                        "0001   10:00:00   A\r\n"
                                        "0002   10:00:00   A\r\n"
                                        "0003   10:00:00   A\r\n"
                                        "0003   10:02:00   B\r\n"
                                        "0005   10:00:00   A\r\n"
                                        "0005   10:00:30   B\r\n"));
    QTest::mouseClick(f.Add, Qt::LeftButton);

    // 60 seconds lets participant 3's two-minute lap count; at 180 it would not.
    QTest::mouseClick(f.Mindestzeit, Qt::LeftButton);
    QVERIFY(applyInput(f.Mindestzeit, u"clear"_s));
    QTest::keyClicks(f.Mindestzeit, u"60"_s);
    QTest::mouseClick(f.Spaltenzahl, Qt::LeftButton);
    QVERIFY(applyInput(f.Spaltenzahl, u"clear"_s));
    QTest::keyClicks(f.Spaltenzahl, u"2"_s);

    const QString summary = dir.filePath(u"zusammenfassung"_s);
    w.prompt.respond = choose(summary);
    QTest::mouseClick(f.Zusammenfassung, Qt::LeftButton);
    QVERIFY(w.errors.shown.isEmpty());
    // With 2 columns the four participants fill two lines. Number 4 has no record and is left out,
    // so 3 and 5 stand side by side. The blanks at the line ends belong to the format.
    const QStringList expected = {
        u"Bei folgenden Teilnehmern wurden Runden wegen Unregelmäßigkeiten nicht gezählt:"_s,
        QString(),
        u"0005 01  "_s,
        QString(),
        u"Insgesamt wurden 1 von 6  Runden nicht gewertet."_s,
        QString(),
        u"Hier die gewerteten Runden der Teilnehmer:"_s,
        QString(),
        u"0001 01  0002 01  "_s,
        u"0003 02  0005 01  "_s,
    };
    QCOMPARE(readFile(summary + u".txt"_s), crlfLines(expected));
    // The command leaves the counts in the state, where they can be read after it has finished.
    QCOMPARE(f.state().CountedLaps[3], 2);
    QCOMPARE(f.state().CountedLaps[5], 1);
}

// The time 12:61:00 does not hinder the import, which stores the text as it is; only the
// evaluation has to read it. The summary must then fail before it asks for a file name, so the
// number of dialog calls stays at 1 and no name is remembered.
void TestApp::evaluationErrorComesBeforeDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    QVERIFY(w.show());
    w.prompt.respond = choose(writeFile(dir, u"lauf.txt"_s,
                                        "0009   10:00:00   A\r\n"
                                        "0009   12:61:00   B\r\n"));
    QTest::mouseClick(w.form.Add, Qt::LeftButton);
    QCOMPARE(w.prompt.calls.size(), 1);

    w.prompt.respond = choose(dir.filePath(u"zusammenfassung"_s));
    QTest::mouseClick(w.form.Zusammenfassung, Qt::LeftButton);
    QCOMPARE(w.errors.shown, QStringList{u"''12:61:00'' ist keine gültige Zeitangabe"_s});
    QCOMPARE(w.prompt.calls.size(), 1);
    QVERIFY(w.form.SaveDialog1.fileName().isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"lauf.txt"_s});

    // The listing is still saved at once.
    QTest::mouseClick(w.form.AllesSpeichern, Qt::LeftButton);
    // Saving the listing needs no evaluation, so the bad time is no obstacle. The scripted answer
    // still applies, which is why the listing lands in zusammenfassung.txt.
    QCOMPARE(w.prompt.calls.size(), 2);
    QCOMPARE(w.errors.shown.size(), 1);
    QVERIFY(QFile::exists(dir.filePath(u"zusammenfassung.txt"_s)));
}

void TestApp::saveErrorKeepsChosenName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    QVERIFY(w.show());
    // The folder "fehlt" does not exist, so the file cannot be created. The message shows the
    // completed name, while the dialog memory takes the chosen one.
    const QString chosen = dir.filePath(u"fehlt/runden"_s);
    w.prompt.respond = choose(chosen);
    QTest::mouseClick(w.form.AllesSpeichern, Qt::LeftButton);
    QCOMPARE(w.errors.shown,
             QStringList{u"Datei \"%1.txt\" kann nicht erstellt werden. No such file or directory"_s.arg(chosen)});
    QCOMPARE(w.form.SaveDialog1.fileName(), chosen);

    w.prompt.respond = nullptr;
    QTest::mouseClick(w.form.Zusammenfassung, Qt::LeftButton);
    // The other command offers the name whose saving failed, so the user can correct it instead of
    // typing it again.
    QCOMPARE(w.prompt.calls.size(), 2);
    QCOMPARE(w.prompt.calls[1].offered, chosen);
}

// The first group fixes when a full stop is added. In these rows the last characters that get one,
// such as letters, digits, a colon or a slash, all have a higher character code than the full
// stop; those that get none, such as a hyphen, a parenthesis or a blank, have a lower one. An
// empty message stays empty.
void TestApp::errorBoxContent_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    const QString program = u"/usr/local/bin/sponsorenlauf"_s;
    const QString name = u"sponsorenlauf"_s;
    QTest::newRow("ends in a letter") << u"Fehler"_s << program << u"Fehler."_s << name;
    QTest::newRow("ends in a full stop") << u"Fehler."_s << program << u"Fehler."_s << name;
    QTest::newRow("empty") << QString() << program << QString() << name;
    QTest::newRow("ends in a digit") << u"Fehler 42"_s << program << u"Fehler 42."_s << name;
    QTest::newRow("ends in a colon") << u"Fehler:"_s << program << u"Fehler:."_s << name;
    QTest::newRow("ends in a question mark") << u"Fehler?"_s << program << u"Fehler?."_s << name;
    QTest::newRow("ends in a slash") << u"a/"_s << program << u"a/."_s << name;
    QTest::newRow("ends in a hyphen") << u"a-"_s << program << u"a-"_s << name;
    QTest::newRow("ends in an exclamation mark") << u"Fehler!"_s << program << u"Fehler!"_s << name;
    QTest::newRow("ends in a parenthesis") << u"(Fehler)"_s << program << u"(Fehler)"_s << name;
    QTest::newRow("ends in apostrophes") << u"''ab''"_s << program << u"''ab''"_s << name;
    QTest::newRow("ends in a quotation mark") << u"\"a\""_s << program << u"\"a\""_s << name;
    QTest::newRow("ends in a blank") << u"Fehler "_s << program << u"Fehler "_s << name;
    QTest::newRow("ends in an umlaut") << u"zu groß für ä"_s << program << u"zu groß für ä."_s << name;
    QTest::newRow("ends in markup") << u"<b>fett</b>"_s << program << u"<b>fett</b>."_s << name;

    // The title comes from the program's file name alone: folders are cut off, the name ends at
    // its first full stop, and everything after the first letter becomes lower case. "EVAL.V2.EXE"
    // thus gives "Eval", "mIxEd" gives "mixed", and ".hidden" leaves nothing.
    QTest::newRow("title up to the first full stop") << u"x."_s << u"EVAL.V2.EXE"_s << u"x."_s << u"Eval"_s;
    QTest::newRow("title ignores dots in folders") << u"x."_s << u"/opt/a.b/PROG.bin"_s << u"x."_s << u"Prog"_s;
    QTest::newRow("title keeps the first letter") << u"x."_s << u"/opt/mIxEd"_s << u"x."_s << u"mixed"_s;
    QTest::newRow("title with umlauts") << u"x."_s << u"/opt/ÄRGER.EXE"_s << u"x."_s << u"Ärger"_s;
    QTest::newRow("title of a name starting with a dot") << u"x."_s << u"/opt/.hidden"_s << u"x."_s << QString();
}

void TestApp::errorBoxContent()
{
    QFETCH(QString, message);
    QFETCH(QString, program);
    QFETCH(QString, text);
    QFETCH(QString, title);
    // A plain function of its two texts, so neither a window nor a fake is needed here. The next
    // test checks that the real box uses it.
    const app::ErrorBoxContent box = app::ComposeErrorBox(message, program);
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, title);
}

void TestApp::messageBoxShowsPlainTextError()
{
    QWidget parent;
    parent.show();
    app::MessageBoxErrorDisplay display(&parent);

    // The starting values differ from the ones expected below, so a field that was never read from
    // a box makes the test fail.
    struct Seen {
        bool found = false;
        QString title;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool modal = false;
    } seen;
    // showError does not return until the box is closed. The timer, set before, fires inside the
    // box's event loop, copies what it shows and clicks OK; without that click the test would
    // hang.
    QTimer::singleShot(0, &parent, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {true,        box->windowTitle(),     box->text(),   box->textFormat(),
                box->icon(), box->standardButtons(), box->isModal()};
        box->button(QMessageBox::Ok)->click();
    });
    display.showError(u"<b>fett</b>"_s, QString());

    QVERIFY(seen.found);
    // The markup must appear as typed, with the full stop added after its last character. The
    // title is the name of the running test program, which shows where the box takes it from.
    QCOMPARE(seen.text, u"<b>fett</b>."_s);
    QCOMPARE(seen.title, u"test_app"_s);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(seen.modal);
}

void TestApp::realFileDialogConfiguration()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QWidget parent;
    parent.show();
    app::QtFilePrompt prompt(&parent);

    // Preset to the opposite of what the first dialog should report wherever the type allows, so
    // that an unread value is not mistaken for a correct one.
    struct Seen {
        bool found = false;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QFileDialog::FileMode fileMode = QFileDialog::Directory;
        bool confirmOverwrite = true;
        QString defaultSuffix;
        QStringList nameFilters;
        QString directory;
        QStringList selected;
        QString title;
    };
    // Must be called before prompt.ask, which blocks until the dialog closes. The timer's lambda
    // refers to the caller's Seen object, which stays alive for that whole time, and takes the
    // decision to accept or cancel by value.
    const auto inspectThen = [&](Seen &seen, bool accept) {
        QTimer::singleShot(0, &parent, [&seen, accept] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Filled by position, so the order here has to be that of the members of Seen.
            seen = {true,
                    dialog->acceptMode(),
                    dialog->fileMode(),
                    !dialog->testOption(QFileDialog::DontConfirmOverwrite),
                    dialog->defaultSuffix(),
                    dialog->nameFilters(),
                    dialog->directory().absolutePath(),
                    dialog->selectedFiles(),
                    dialog->windowTitle()};
            QDialog *asDialog = dialog; // accept() is public on QDialog only
            accept ? asDialog->accept() : asDialog->reject();
        });
    };

    // The save dialog offers the remembered full name and returns it unchanged; the file need
    // not exist and no overwrite question comes.
    const QString offered = dir.filePath(u"runden"_s);
    Seen save;
    inspectThen(save, true);
    const std::optional<QString> saved = prompt.ask(FilePrompt::Mode::Save, QString(), offered, QString());
    QVERIFY(save.found);
    QCOMPARE(save.acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(save.fileMode, QFileDialog::AnyFile);
    QVERIFY(!save.confirmOverwrite);
    // The dialog itself adds no ending and asks nothing about replacing: completing the name and
    // asking are left to the window's commands, which saveNameCompletion and replaceAsksFirst
    // check.
    QVERIFY(save.defaultSuffix.isEmpty());
    QCOMPARE(save.nameFilters.size(), 1); // Qt's own "all files"
    QVERIFY(save.nameFilters.front().endsWith(u"(*)"));
    QCOMPARE(save.selected, QStringList{offered});
    QCOMPARE(saved, std::optional<QString>(offered));

    // The open dialog starts in the given folder; cancelling gives nothing.
    Seen open;
    inspectThen(open, false);
    const std::optional<QString> opened =
        prompt.ask(FilePrompt::Mode::Open, dir.path(), QString(), u"Teilnehmerliste laden"_s);
    QVERIFY(open.found);
    QCOMPARE(open.title, u"Teilnehmerliste laden"_s);
    QCOMPARE(open.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(open.directory, QDir(dir.path()).absolutePath());
    // An empty optional stands for cancelling, so the caller need not treat an empty name as a
    // special case.
    QCOMPARE(opened, std::optional<QString>());
}

namespace {

// Three station files that share participants, identical records, texts that differ in case
// only, and texts outside the packed alphabet.
const QList<QPair<QString, QByteArray>> threeStations = {
    {u"station1.txt"_s, "0001   10:00:00   A\r\n0002   10:05:00   B\r\n0001   10:03:00   a\r\n"},
    {u"station2.txt"_s, "0001   10:00:00   A\r\n0001   10:03:00   A\r\n0003   11:00:0\xE4   x\r\n"},
    {u"station3.txt"_s, "0002   10:05:00   b\r\n0001   10:00:0A   C\r\n0003   11:00:0\xC4   y\r\n"},
};

// Everything the window shows and the evaluation reads, in one list.
QStringList windowDump(TForm1 &f)
{
    // Comparing two of these lists compares two windows completely: the visible texts, the kept
    // listing and the table the evaluation works on. A remnant in the table that the listing does
    // not show would still be found.
    QStringList out{f.LoadedFiles->toPlainText(), f.Runden->text(), f.Ergebnis->toPlainText(),
                    QString::number(f.state().TotalLaps)};
    out += f.listing();
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        const laps::ParticipantSlot &slot = f.state().ParticipantTable[n];
        // Left out only when both are empty. A slot whose count is 0 but which still holds entries
        // appears in the list, so the two getting out of step is noticed.
        if (slot.LapCount == 0 && slot.LapTimes.empty())
            continue;
        QString line = u"%1: %2 |"_s.arg(n).arg(slot.LapCount);
        // Each entry is resolved to its text by the state it belongs to. The comparison therefore
        // holds the recorded texts against each other and not the way each window happens to store
        // them.
        for (const laps::LapEntry e : slot.LapTimes)
            line += u' ' + f.state().text(e).toString();
        out.append(line);
    }
    return out;
}

} // namespace

void TestApp::removeFileGivesStateOfOtherImports_data()
{
    QTest::addColumn<int>("removed");
    QTest::newRow("first") << 0;
    QTest::newRow("second") << 1;
    QTest::newRow("third") << 2;
}

// Removing a file must leave the same result as never having imported it. Two windows show this:
// one takes all three files and gives one up, the other takes only the remaining two in the same
// order.
void TestApp::removeFileGivesStateOfOtherImports()
{
    QFETCH(int, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    for (const auto &[name, bytes] : threeStations)
        paths.append(writeFile(dir, name, bytes));

    Window all;
    Window others;
    for (int i = 0; i < paths.size(); ++i) {
        all.prompt.respond = choose(paths[i]);
        all.form.AddClick();
        if (i != removed) {
            others.prompt.respond = choose(paths[i]);
            others.form.AddClick();
        }
    }
    // Set up after the imports, so the count covers the removal alone, which must report itself
    // exactly once.
    QSignalSpy changed(&all.form, &TForm1::lapsChanged);
    all.form.removeImportedFile(std::size_t(removed));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(windowDump(all.form), windowDump(others.form));
    QVERIFY(all.errors.shown.isEmpty());

    // The rest can go too, down to the start state.
    while (!all.form.state().ImportedFiles.empty())
        all.form.removeImportedFile(0);
    // An untouched window is the measure for being empty, including any entries left behind in the
    // table.
    Window fresh;
    QCOMPARE(windowDump(all.form), windowDump(fresh.form));
}

// Removing files and starting over concern the laps only. The minimum lap time, the column count
// and the remembered save name have to survive both, so they are first given values that differ
// from the defaults.
void TestApp::removeAndRestartKeepSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    QVERIFY(w.show());
    TForm1 &f = w.form;
    for (const auto &[name, bytes] : threeStations) {
        w.prompt.respond = choose(writeFile(dir, name, bytes));
        QTest::mouseClick(f.Add, Qt::LeftButton);
    }
    f.Mindestzeit->setValue(60);
    f.Spaltenzahl->setValue(4);
    w.prompt.respond = choose(dir.filePath(u"runden"_s));
    QTest::mouseClick(f.AllesSpeichern, Qt::LeftButton);

    // "Datei entfernen" offers every imported file; cancelling it changes nothing.
    const QStringList before = windowDump(f);
    f.RemoveFileClick();
    QCOMPARE(
        w.questions.offeredItems,
        (QStringList{u"1. %1"_s.arg(dir.filePath(u"station1.txt"_s)), u"2. %1"_s.arg(dir.filePath(u"station2.txt"_s)),
                     u"3. %1"_s.arg(dir.filePath(u"station3.txt"_s))}));
    QCOMPARE(windowDump(f), before);
    // The choice is a position counted from 0, so 1 means the entry shown as "2.". Three files of
    // three laps each leave 6 laps.
    w.questions.choice = 1;
    f.RemoveFileClick();
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt\nstation3.txt"_s);
    QCOMPARE(f.Runden->text(), u"6"_s);

    // "Neu beginnen" asks; "Nein" keeps everything.
    w.questions.answer = false;
    f.RestartClick();
    // The only yes-or-no question so far: choosing a file from the list in the two commands before
    // did not ask another one.
    QCOMPARE(w.questions.asked.size(), 1);
    QCOMPARE(f.state().TotalLaps, 6);
    w.questions.answer = true;
    f.RestartClick();
    Window fresh;
    QCOMPARE(windowDump(f), windowDump(fresh.form));
    QCOMPARE(f.state().MinLapSeconds, 60);
    QCOMPARE(f.state().ColumnsPerLine, 4);
    QCOMPARE(f.Mindestzeit->text(), u"60"_s);
    QCOMPARE(f.SaveDialog1.fileName(), dir.filePath(u"runden"_s));
    QVERIFY(w.errors.shown.isEmpty());
}

void TestApp::badTimeWarnsAndIsFound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    TForm1 &f = w.form;
    w.prompt.respond = choose(writeFile(dir, u"station1.txt"_s, smallLapFile));
    f.AddClick();
    QVERIFY(w.errors.warnings.isEmpty());

    // Two bad texts; the one of a runner with a single lap is never read and not counted.
    const QString bad = writeFile(dir, u"station3.txt"_s,
                                  "0050   13:00:00   A\r\n0050   13:0500    A\r\n0042   24:00:00   B\r\n"
                                  "0099   xx:yy:zz   C\r\n");
    w.prompt.respond = choose(bad);
    f.AddClick();
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt\nstation3.txt"_s);
    QCOMPARE(w.errors.warnings,
             (QStringList{u"Die Datei station3.txt ist eingelesen, enthält aber 2 ungültige Zeitangaben. Damit kann "
                          u"keine Zusammenfassung erstellt werden. Die erste: ''13:0500 '' ist keine gültige "
                          u"Zeitangabe."_s,
                          u"Datei station3.txt, Zeile 2. \"Datei entfernen\" im Menü \"Datei\" nimmt die Datei "
                          u"wieder heraus."_s}));

    // The summary names the first record, in import order, that holds the text it stopped on.
    w.prompt.respond = choose(dir.filePath(u"zusammenfassung"_s));
    f.ZusammenfassungClick();
    // Participants are evaluated in ascending order, so 42's text stops it first.
    QCOMPARE(w.errors.shown, QStringList{u"''24:00:00'' ist keine gültige Zeitangabe"_s});
    QCOMPARE(w.errors.details, QStringList{u"Datei station3.txt, Zeile 3"_s});

    // Taking the file out again makes the summary work.
    f.removeImportedFile(1);
    f.ZusammenfassungClick();
    // Still the one error from before, so the second summary ran through.
    QCOMPARE(w.errors.shown.size(), 1);
    QVERIFY(readFile(dir.filePath(u"zusammenfassung.txt"_s)).startsWith("Bei folgenden Teilnehmern"));
}

// A file counts as known either by its path or by its content. The copy has a different name but
// the same bytes, and its question names both files.
void TestApp::alreadyImportedAsksFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = writeFile(dir, u"station1.txt"_s, smallLapFile);
    const QString copy = writeFile(dir, u"kopie.txt"_s, smallLapFile);
    Window w;
    TForm1 &f = w.form;
    w.prompt.respond = choose(first);
    f.AddClick();
    QVERIFY(w.questions.asked.isEmpty());

    // "Nein" (the default) reads nothing, for the same path and for the same content.
    w.questions.answer = false;
    for (const QString &path : {first, copy}) {
        w.prompt.respond = choose(path);
        f.AddClick();
    }
    QCOMPARE(w.questions.asked,
             (QStringList{u"Die Datei station1.txt ist bereits eingelesen. Ein zweites Einlesen verdoppelt ihre "
                          u"Runden. Trotzdem einlesen?"_s,
                          u"Die Datei kopie.txt hat denselben Inhalt wie die bereits eingelesene Datei station1.txt. "
                          u"Ein zweites Einlesen verdoppelt ihre Runden. Trotzdem einlesen?"_s}));
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt"_s);
    QCOMPARE(f.state().TotalLaps, 3);

    // The prompt still answers with the copy, the last path of the loop, so agreeing now imports
    // kopie.txt and the laps double to 6.
    w.questions.answer = true;
    f.AddClick();
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt\nkopie.txt"_s);
    QCOMPARE(f.state().TotalLaps, 6);
    QVERIFY(w.errors.shown.isEmpty());
}

void TestApp::replaceAsksFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = writeFile(dir, u"runden.txt"_s, "alt\r\n");
    Window w;
    TForm1 &f = w.form;
    w.prompt.respond = choose(writeFile(dir, u"station1.txt"_s, smallLapFile));
    f.AddClick();

    // Offered under the name without ".txt", it still replaces runden.txt: the question
    // names the completed file.
    w.questions.answer = false;
    w.prompt.respond = choose(dir.filePath(u"runden"_s));
    // Both commands ask the same question about the same file, and after two refusals its old
    // content must be unchanged.
    f.AllesSpeichernClick();
    f.ZusammenfassungClick();
    const QString question = u"Datei \"%1\" existiert bereits. Ersetzen?"_s.arg(target);
    QCOMPARE(w.questions.asked, (QStringList{question, question}));
    QCOMPARE(readFile(target), QByteArray("alt\r\n"));

    w.questions.answer = true;
    f.AllesSpeichernClick();
    QCOMPARE(readFile(target), crlfLines(smallListing));
    // A new file is written without a question.
    w.prompt.respond = choose(dir.filePath(u"neu.txt"_s));
    f.ZusammenfassungClick();
    // Two refusals and one agreement make 3. The save to neu.txt, which did not exist, must add
    // none.
    QCOMPARE(w.questions.asked.size(), 3);
    QVERIFY(readFile(dir.filePath(u"neu.txt"_s)).startsWith("Bei folgenden Teilnehmern"));
}

// Four files in one choice: two good ones around a faulty one and a missing one. The good ones are
// named b and a, so a sorted result would differ from the order chosen. The first line of
// kaputt.txt is valid but must not be counted, hence 2 laps.
void TestApp::severalFilesAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList paths{writeFile(dir, u"b.txt"_s, "0001   10:00:00   A\r\n"),
                            writeFile(dir, u"kaputt.txt"_s, "0001   10:00:00   A\r\nx      10:01:00   A\r\n"),
                            dir.filePath(u"fehlt.txt"_s), writeFile(dir, u"a.txt"_s, "0002   10:00:00   A\r\n")};
    Window w;
    TForm1 &f = w.form;
    w.prompt.many = paths;
    f.AddClick();
    // In the order chosen, each whole or not at all, one box per refused file.
    QCOMPARE(f.LoadedFiles->toPlainText(), u"b.txt\na.txt"_s);
    QCOMPARE(f.state().TotalLaps, 2);
    QCOMPARE(w.errors.shown.size(), 2);
    // The missing file has no line to point to, so its detail is empty. The two lists run in
    // parallel, one entry per box.
    QCOMPARE(w.errors.details, (QStringList{u"Datei kaputt.txt, Zeile 2"_s, QString()}));
    // The first file of the choice is remembered, even though others were read after it.
    QCOMPARE(f.OpenDialog1.fileName(), paths.front());
}

void TestApp::menuBarAroundClientArea()
{
    FakePrompt prompt;
    FakeErrors errors;
    FakeQuestions questions;
    // The complete main window, which holds the form of the other tests below its menu bar. The
    // fakes stand before it for the same reason as in Window.
    app::AppWindow window(fakeSeams(prompt, errors, questions));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The described client area at its designed size, below the menu bar.
    QCOMPARE(window.form().size(), QSize(TForm1::DesignedClientWidth, TForm1::DesignedClientHeight));
    QCOMPARE(window.form().Add->geometry(), QRect(8, 168, 289, 25));
    QVERIFY(window.form().geometry().top() >= window.menuBar()->geometry().bottom());
    QCOMPARE(window.windowTitle(), u"Auswertung Sponsorenlauf"_s);

    QStringList menus;
    for (QAction *menu : window.menuBar()->actions())
        menus.append(menu->text());
    QCOMPARE(menus, (QStringList{u"&Datei"_s, u"&Auswertung"_s, u"&Zahlungen"_s, u"A&nzeige"_s, u"&Hilfe"_s}));
    // Entries are looked up by their shown text, including the ellipsis character, so renaming one
    // in the menu means changing it here as well.
    QCOMPARE(window.action(u"Datei hinzufügen…"_s)->shortcut(), QKeySequence(u"Ctrl+O"_s));
    QCOMPARE(window.action(u"Beenden"_s)->shortcut(), QKeySequence(u"Ctrl+Q"_s));

    // An entry that repeats a button runs the button's command.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    prompt.respond = choose(writeFile(dir, u"station1.txt"_s, smallLapFile));
    window.action(u"Datei hinzufügen…"_s)->trigger();
    QCOMPARE(window.form().LoadedFiles->toPlainText(), u"station1.txt"_s);
    prompt.respond = choose(dir.filePath(u"zusammenfassung"_s));
    window.action(u"Zusammenfassung speichern…"_s)->trigger();
    QVERIFY(readFile(dir.filePath(u"zusammenfassung.txt"_s)).startsWith("Bei folgenden Teilnehmern"));
    // Position 0, the only file imported, so the file list must be empty afterwards.
    questions.choice = 0;
    window.action(u"Datei entfernen…"_s)->trigger();
    QCOMPARE(window.form().LoadedFiles->toPlainText(), QString());
    QVERIFY(errors.shown.isEmpty());

    // The about box names the version and the licence the program is released under.
    QString aboutText;
    // The about box is a real one and blocks the trigger call below. The timer reads its text and
    // closes it.
    QTimer::singleShot(0, &window, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            aboutText = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    window.action(u"Über Auswertung Sponsorenlauf…"_s)->trigger();
    const QStringList aboutLines = aboutText.split(u'\n');
    QCOMPARE(aboutLines.size(), 5);
    // The version is a macro holding a string literal, which the compiler joins to the text before
    // it.
    QCOMPARE(aboutLines.front(), QStringLiteral("Auswertung Sponsorenlauf " SPONSORENLAUF_VERSION));
    QVERIFY(aboutLines[2].startsWith(u"Wertet die Rundendateien eines Sponsorenlaufs aus: "_s));
    QCOMPARE(aboutLines.back(), u"Lizenz: GNU General Public License, Version 3 oder neuer (GPL-3.0-or-later)"_s);
}

namespace {

// Three runners, one without a name in the list, and pledges with a cap and a fixed amount.
const QByteArray eventLaps = "0001   10:00:00   A\r\n0001   10:05:00   A\r\n0001   10:06:00   A\r\n"
                             "0002   10:00:00   A\r\n0002   10:04:00   A\r\n0003   10:00:00   A\r\n";
// Number 3 is deliberately missing: it has a lap and a pledge, so it must still appear in the
// settlement, with empty names and an empty class.
const QByteArray participantCsv = "Nr;Name;Vorname;Klasse\r\n1;Muster;Anna;5a\r\n2;Beispiel;Ben;5b\r\n";
// The literal is split after the last escape because a hexadecimal escape takes in every
// hexadecimal digit that follows. The "c" of the next letters would otherwise become part of it.
const QByteArray sponsorCsv = "Nr;Sponsor;Betrag je Runde;Festbetrag;H\xC3\xB6"
                              "chstbetrag\r\n"
                              "1;Oma;2,50;;\r\n2;Bäckerei;1;10;11\r\n3;Oma;;5;\r\n";

} // namespace

void TestApp::listsAndSettlementThroughMenu()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    // trigger runs the menu entry of that name, with the second argument as the answer of its file
    // dialog.
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, eventLaps));
    QCOMPARE(w.window.statusLabel()->text(), u"Keine Listen geladen"_s);
    w.trigger(u"Teilnehmerliste laden…"_s, writeFile(dir, u"teilnehmer-liste.csv"_s, participantCsv));
    QCOMPARE(w.window.statusLabel()->text(), u"2 Teilnehmer, keine Sponsorenliste"_s);
    w.trigger(u"Sponsorenliste laden…"_s, writeFile(dir, u"sponsoren-liste.csv"_s, sponsorCsv));
    QCOMPARE(w.window.statusLabel()->text(), u"2 Teilnehmer, 3 Zusagen"_s);
    QVERIFY(w.errors.shown.isEmpty());

    // A refused list names file and line, and the list loaded before stays.
    w.trigger(u"Sponsorenliste laden…"_s,
              writeFile(dir, u"kaputt.csv"_s, "Nr;Sponsor;Betrag je Runde\r\n1;Opa;12,345\r\n"));
    QCOMPARE(w.errors.shown,
             QStringList{u"''12,345'' in Spalte \"Betrag je Runde\" ist kein gültiger Betrag: nach "
                         u"dem Komma stehen höchstens zwei Ziffern."_s});
    QCOMPARE(w.errors.details, QStringList{u"Datei kaputt.csv, Zeile 2"_s});
    QCOMPARE(w.window.sponsorList()->pledges.size(), std::size_t(3));
    // An address over two lines: the line and the spreadsheet's row differ, both are named.
    w.errors.shown.clear();
    w.errors.details.clear();
    w.trigger(u"Sponsorenliste laden…"_s,
              writeFile(dir, u"kaputt2.csv"_s,
                        "Nr;Sponsor;Anschrift;Festbetrag\r\n1;Opa;\"Weg 1\r\nOrt\";5\r\n"
                        "2;Oma;;1.00,00\r\n"));
    QCOMPARE(w.errors.shown,
             QStringList{u"''1.00,00'' in Spalte \"Festbetrag\" ist kein gültiger Betrag: ein Punkt "
                         u"trennt nur Tausender, in Gruppen zu drei Ziffern wie in 1.000,00."_s});
    QCOMPARE(w.errors.details, QStringList{u"Datei kaputt2.csv, Zeile 4 (Zeile 3 der Tabelle)"_s});
    QCOMPARE(w.window.sponsorList()->pledges.size(), std::size_t(3));
    QCOMPARE(w.window.statusLabel()->text(), u"2 Teilnehmer, 3 Zusagen"_s);

    // As a workbook, completed with ".xlsx"; then as three CSV files in a folder.
    w.questions.choice = 0;
    w.trigger(u"Abrechnung speichern…"_s, dir.filePath(u"abrechnung"_s));
    // An .xlsx workbook is a ZIP archive, which begins with these two letters. Its cells are not
    // examined here.
    QVERIFY(readFile(dir.filePath(u"abrechnung.xlsx"_s)).startsWith("PK"));
    w.questions.choice = 1;
    w.trigger(u"Abrechnung speichern…"_s, dir.path());
    // Under 180 s: runner 1 has 2 counted laps (10:05 follows 10:00 by 5 min, 10:06 too soon),
    // runner 2 has 2, runner 3 has 1. Oma: 2 x 2,50 + 5,00; Bäckerei: 2 x 1,00 + 10,00, capped at 11.
    QCOMPARE(readFile(dir.filePath(u"teilnehmer.csv"_s)),
             QByteArray("\xEF\xBB\xBFNr;Name;Vorname;Klasse;Runden gezählt;Runden nicht gezählt;Betrag\r\n"
                        "1;Muster;Anna;5a;2;1;5,00\r\n2;Beispiel;Ben;5b;2;0;11,00\r\n3;;;;1;0;5,00\r\n"));
    QVERIFY(QFileInfo::exists(dir.filePath(u"sponsoren.csv"_s)));
    QVERIFY(QFileInfo::exists(dir.filePath(u"klassen.csv"_s)));

    // Saving again asks first; "Nein" keeps every file.
    const QByteArray before = readFile(dir.filePath(u"teilnehmer.csv"_s));
    // At 1 second more laps count, so the amounts would differ. A file rewritten in spite of the
    // "Nein" could therefore not go unnoticed.
    w.window.form().Mindestzeit->setValue(1);
    w.questions.answer = false;
    w.trigger(u"Abrechnung speichern…"_s, dir.path());
    QCOMPARE(w.questions.asked.size(), 1);
    QVERIFY(w.questions.asked[0].contains(u"teilnehmer.csv, sponsoren.csv, klassen.csv"_s));
    QCOMPARE(readFile(dir.filePath(u"teilnehmer.csv"_s)), before);
    // The one error is still that of kaputt2.csv, since the list was cleared before it; the saves
    // added none.
    QCOMPARE(w.errors.shown.size(), 1);
}

void TestApp::evaluationDialogsFollowTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    w.window.show();
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, eventLaps));
    w.trigger(u"Ergebnisse…"_s);
    app::ResultsDialog *results = w.window.resultsDialog();
    QVERIFY(results && results->isVisible());
    // Column 4 holds the counted laps, as text. It is read through the model on every call, so it
    // gives the value shown at that moment.
    const auto countedOf = [results](int row) { return results->table()->model()->index(row, 4).data().toString(); };
    QCOMPARE(results->table()->model()->rowCount(), 3);
    QCOMPARE(countedOf(0), u"2"_s);

    // The results follow the minimum lap time, and a double-click opens the lap protocol.
    w.window.form().Mindestzeit->setValue(1);
    // Participant 1 has records at 10:00, 10:05 and 10:06. At 1 second all three count, at the
    // earlier 180 seconds only two.
    QCOMPARE(countedOf(0), u"3"_s);
    // The signal is sent directly, standing in for the double-click.
    Q_EMIT results->participantActivated(2);
    app::LapProtocolDialog *protocol = w.window.protocolDialog();
    QVERIFY(protocol && protocol->isVisible());
    QCOMPARE(protocol->participant(), 2);

    // Removing the file empties both.
    w.window.form().removeImportedFile(0);
    QCOMPARE(results->table()->model()->rowCount(), 0);

    // "Übernehmen" in the minimum lap time dialog sets the spin box; "Abbrechen" does not.
    w.trigger(u"Datei hinzufügen…"_s, dir.filePath(u"station1.txt"_s));
    // Cancelling comes first, so the spin box must still show the 1 set above; only the second
    // round may change it to 240. The timer finds the modal dialog and closes it, as the menu
    // command waits for it.
    for (const bool take : {false, true}) {
        QTimer::singleShot(0, [take] {
            auto *dialog = qobject_cast<app::MinLapTimeDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setChosenSeconds(240);
            take ? dialog->accept() : dialog->reject();
        });
        w.trigger(u"Mindestrundenzeit wählen…"_s);
        QCOMPARE(w.window.form().Mindestzeit->text(), take ? u"240"_s : u"1"_s);
        QCOMPARE(w.window.form().state().MinLapSeconds, take ? 240 : 1);
    }
    // 10:05 is 300 seconds after 10:00 and counts at 240, but 10:06 comes only 60 seconds later.
    QCOMPARE(countedOf(0), u"2"_s);
    QVERIFY(w.errors.shown.isEmpty());

    // A file with an invalid time: one box, the import's warning; both open views say in their
    // own place why they show nothing, and where the text is.
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station2.txt"_s, "0001   10:0500    A\r\n"));
    QCOMPARE(w.errors.shown, QStringList());
    // The fake notes the text of a warning and its detail as two entries, so 2 entries stand for a
    // single box.
    QCOMPARE(w.errors.warnings.size(), 2);
    QVERIFY(w.errors.warnings[0].startsWith(u"Die Datei station2.txt ist eingelesen, enthält aber eine ungültige"_s));
    const QString unavailable =
        u"Keine Auswertung: ''10:0500 '' ist keine gültige Zeitangabe. Datei station2.txt, Zeile 1"_s;
    // All three places have to carry the same sentence, which includes the file and the line.
    QCOMPARE(results->totalsLabel()->text(), unavailable);
    QCOMPARE(results->table()->model()->rowCount(), 0);
    QCOMPARE(protocol->findChild<QLabel *>(u"counts"_s)->text(), unavailable);
    QCOMPARE(w.window.figuresLabel()->text(), unavailable);
    // A new minimum meanwhile brings no box either; taking the file out brings everything back.
    w.window.form().Mindestzeit->setValue(200);
    QCOMPARE(w.errors.shown, QStringList());
    w.window.form().removeImportedFile(1);
    QCOMPARE(results->table()->model()->rowCount(), 3);
    QCOMPARE(protocol->findChild<QLabel *>(u"counts"_s)->text(), u"2 Durchgänge, 2 gezählt"_s);
    // At 200 seconds participants 1, 2 and 3 have 2, 2 and 1 counted laps, together 5 of the 6
    // recorded. The label may be updated a little later, so the test waits for the text.
    QTRY_COMPARE(w.window.figuresLabel()->text(), u"Bei 200 s gezählt: 5 von 6 Durchgängen"_s);
}

void TestApp::invalidTimeStopsEveryEvaluationCommand_data()
{
    QTest::addColumn<QString>("entry");
    // The entry's text serves both as the row's name and as its value, so a failure names the menu
    // command. Each of these commands needs counted laps.
    for (const char16_t *entry :
         {u"Ergebnisse…", u"Rundenprotokoll…", u"Mindestrundenzeit wählen…", u"Abrechnung speichern…",
          u"Urkunden als PDF speichern…", u"Sponsorenbriefe als PDF speichern…"})
        QTest::newRow(QString::fromUtf16(entry).toUtf8().constData()) << QString::fromUtf16(entry);
}

void TestApp::invalidTimeStopsEveryEvaluationCommand()
{
    QFETCH(QString, entry);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, eventLaps + "0003   10:0500    A\r\n"));
    w.errors.warnings.clear();
    w.questions.choice = 0;
    w.trigger(entry, dir.filePath(u"ausgabe"_s));
    // The summary's message before any dialog or question, and nothing written.
    QCOMPARE(w.errors.shown, QStringList{u"''10:0500 '' ist keine gültige Zeitangabe"_s});
    QCOMPARE(w.errors.details, QStringList{u"Datei station1.txt, Zeile 7"_s});
    // The one dialog call is the import. The command under test opened no file dialog and offered
    // no choice, although an answer to both had been prepared.
    QVERIFY(w.prompt.calls.size() == 1 && w.questions.offeredItems.isEmpty());
    QVERIFY(!w.window.resultsDialog() && !w.window.protocolDialog());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"station1.txt"_s});
    QCOMPARE(w.window.form().state().MinLapSeconds, 180);
}

void TestApp::documentsAndPrinting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"station1.txt"_s, eventLaps));
    w.trigger(u"Teilnehmerliste laden…"_s, writeFile(dir, u"teilnehmer-liste.csv"_s, participantCsv));
    w.trigger(u"Sponsorenliste laden…"_s, writeFile(dir, u"sponsoren-liste.csv"_s, sponsorCsv));

    w.trigger(u"Urkunden als PDF speichern…"_s, dir.filePath(u"urkunden"_s));
    QVERIFY(readFile(dir.filePath(u"urkunden.pdf"_s)).startsWith("%PDF"));
    // An ending that is already there is kept, in capitals too, while "urkunden" above had ".pdf"
    // added.
    w.trigger(u"Sponsorenbriefe als PDF speichern…"_s, dir.filePath(u"briefe.PDF"_s));
    QVERIFY(readFile(dir.filePath(u"briefe.PDF"_s)).startsWith("%PDF"));
    // Cancelling the texts writes nothing.
    w.texts.texts.reset();
    w.trigger(u"Urkunden als PDF speichern…"_s, dir.filePath(u"nichts"_s));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"nichts.pdf"_s)));

    // Choice 1 prints the listing and choice 0 the summary. Printing them in this order shows that
    // the choice decides, as each entry in printed pairs a title with its lines.
    w.questions.choice = 1;
    w.trigger(u"Drucken…"_s);
    w.questions.choice = 0;
    w.trigger(u"Drucken…"_s);
    QCOMPARE(w.printed.size(), 2);
    QCOMPARE(w.printed[0].first, u"Rundendaten"_s);
    QCOMPARE(w.printed[0].second, w.window.form().listing());
    QCOMPARE(w.printed[1].first, u"Zusammenfassung"_s);
    QVERIFY(w.printed[1].second.value(0).startsWith(u"Bei folgenden Teilnehmern"_s));
    QCOMPARE(w.window.action(u"Drucken…"_s)->shortcut(), QKeySequence(u"Ctrl+P"_s));
    QVERIFY(w.errors.shown.isEmpty());
}

// All open dialogs share one remembered folder, whichever kind of file they open. The laps and the
// lists lie in different folders, so the folder offered tells which file was opened last.
void TestApp::openDialogsStartWhereTheLastFileWas()
{
    QTemporaryDir lapsDir;
    QTemporaryDir listsDir;
    QVERIFY(lapsDir.isValid() && listsDir.isValid());
    const QString lapFile = writeFile(lapsDir, u"station1.txt"_s, smallLapFile);
    const QString participants = writeFile(listsDir, u"teilnehmer.csv"_s, "Nr;Name\r\n42;Berg\r\n");
    {
        // The block ends this window's life before the next one is created, like closing and
        // restarting the program. What carries over must come from the stored settings.
        FullWindow w;
        w.trigger(u"Teilnehmerliste laden…"_s, participants);
        w.trigger(u"Sponsorenliste laden…"_s);
        w.trigger(u"Datei hinzufügen…"_s, lapFile);
        QCOMPARE(w.prompt.calls.size(), 3);
        // Each titled by what it opens; the first in the home folder, then where the last file was.
        const QStringList titles{w.prompt.calls[0].title, w.prompt.calls[1].title, w.prompt.calls[2].title};
        QCOMPARE(titles,
                 (QStringList{u"Teilnehmerliste laden"_s, u"Sponsorenliste laden"_s, u"Rundendatei hinzufügen"_s}));
        QCOMPARE(w.prompt.calls[0].folder, QDir::homePath());
        QCOMPARE(w.prompt.calls[1].folder, listsDir.path());
        // The cancelled Sponsorenliste dialog in between did not alter the folder, which is still
        // that of the participant list.
        QCOMPARE(w.prompt.calls[2].folder, listsDir.path());
        QVERIFY(w.errors.shown.isEmpty());
    }
    // The next run starts where this one last opened a file; a cancelled dialog changes nothing.
    FullWindow next;
    next.trigger(u"Sponsorenliste laden…"_s);
    next.trigger(u"Datei hinzufügen…"_s);
    QCOMPARE(next.prompt.calls[0].folder, lapsDir.path());
    QCOMPARE(next.prompt.calls[1].folder, lapsDir.path());
    // A remembered folder that is gone gives the home folder again.
    const QString gone = lapsDir.path();
    // Deletes the folder that is remembered at this point, so the next dialog has to notice that
    // it no longer exists.
    QVERIFY(lapsDir.remove());
    next.trigger(u"Datei hinzufügen…"_s);
    QCOMPARE(next.prompt.calls[2].folder, QDir::homePath());
    QVERIFY(next.prompt.calls[2].folder != gone);
}

void TestApp::contextMenuRemovalAsksFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    QVERIFY(w.show());
    TForm1 &f = w.form;
    w.prompt.many = QStringList{writeFile(dir, u"station1.txt"_s, smallLapFile),
                                writeFile(dir, u"station2.txt"_s, "0001   10:00:00   A\r\n")};
    f.AddClick();
    QVERIFY(w.questions.asked.isEmpty());

    // The real context menu of the file list, on the second file's line, "Datei entfernen".
    const auto removeThroughMenu = [&] {
        // The menu runs its own event loop and blocks, so it is operated by a timer from inside.
        // The entry is found by its text and started with Return, just as a user would do by
        // keyboard.
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions())
                if (action->text() == u"Datei entfernen")
                    menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Line number 1 is the second file, as lines are counted from 0. The middle of that line's
        // cursor rectangle is the point clicked, from which the menu works out the file it applies
        // to.
        const QTextBlock second = f.LoadedFiles->document()->findBlockByNumber(1);
        QVERIFY(second.isValid());
        Q_EMIT f.LoadedFiles->customContextMenuRequested(f.LoadedFiles->cursorRect(QTextCursor(second)).center());
    };
    w.questions.answer = false;
    removeThroughMenu();
    QCOMPARE(w.questions.asked, QStringList{u"Die Datei station2.txt mit 1 Durchgang aus der Auswertung entfernen?"_s});
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt\nstation2.txt"_s);
    // Three laps from the first file and one from the second, all still there after the refusal.
    QCOMPARE(f.state().TotalLaps, 4);

    w.questions.answer = true;
    removeThroughMenu();
    QCOMPARE(w.questions.asked.size(), 2);
    QCOMPARE(f.LoadedFiles->toPlainText(), u"station1.txt"_s);
    QCOMPARE(f.state().TotalLaps, 3);
    QCOMPARE(f.listing(), smallListing);
    QVERIFY(w.errors.shown.isEmpty());
}

// A list opened as a lap file fails on its first characters, since the number is read from the
// start of the line: "Nr;S" is the text complained about. The error then carries a hint to the
// list commands if the file looks like a table with columns.
void TestApp::listChosenAsLapFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("hint");

    QTest::newRow("Sponsorenliste") << QByteArray("Nr;Sponsor;Betrag je Runde\r\n1;Oma;1\r\n")
                                    << u"''Nr;S'' ist kein gültiger Integer-Wert"_s << 1 << true;
    QTest::newRow("tab-separated list") << QByteArray("Nr\tName\r\n1\tBerg\r\n")
                                        << u"''Nr\tN'' ist kein gültiger Integer-Wert"_s << 1 << true;
    // Only the first line decides: a ";" further down is a bad lap line, not a list.
    QTest::newRow("lap file, bad third line")
        << QByteArray("0001   10:00:00   A\r\n0002   10:01:00   A\r\nx;;;   10:02:00   A\r\n")
        << u"''x;;;'' ist kein gültiger Integer-Wert"_s << 3 << false;
    QTest::newRow("list in the first line, fault further down")
        << QByteArray("0001;  10:00:00   A\r\n0002   10:01:00   A\r\nabc    10:02:00   A\r\n")
        << u"''abc '' ist kein gültiger Integer-Wert"_s << 3 << true;
    QTest::newRow("number out of range in a list")
        << QByteArray("9999;x\r\n") << u"''9999'' ist keine gültige Teilnehmernummer"_s << 1 << true;
}

void TestApp::listChosenAsLapFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(bool, hint);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window w;
    const QString path = writeFile(dir, u"sponsoren.csv"_s, bytes);
    w.prompt.respond = choose(path);
    w.form.AddClick();
    QCOMPARE(w.errors.shown, QStringList{message});
    QString detail = u"Datei sponsoren.csv, Zeile %1"_s.arg(line);
    // The hint follows the file and line in the same detail text, on a line of its own.
    if (hint)
        detail += u"\nDie Datei sieht wie eine Liste mit Spalten aus, nicht wie eine Rundendatei. Listen werden über "
                  "\"Teilnehmerliste laden…\" und \"Sponsorenliste laden…\" geladen."_s;
    QCOMPARE(w.errors.details, QStringList{detail});
    QCOMPARE(w.form.state().TotalLaps, 0);
}

void TestApp::chooserShowsWholeTexts()
{
    // The real chooser of "Abrechnung speichern…": every choice fits its list, nothing is cut off.
    QWidget parent;
    parent.show();
    app::MessageBoxQuestionPrompt questions(&parent);
    const QStringList kinds{u"Arbeitsmappe (.xlsx)"_s,
                            u"CSV-Dateien teilnehmer.csv, sponsoren.csv und klassen.csv in einen Ordner"_s};
    // Start at -1, so a list that was never found fails the check for a positive width and cannot
    // pass as fitting.
    int widest = -1;
    int room = -1;
    QTimer::singleShot(0, &parent, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        auto *view = dialog ? dialog->findChild<QListView *>() : nullptr;
        if (view) {
            // Compares the width the longest entry asks for with the width the list really has
            // inside its frame.
            widest = view->sizeHintForColumn(0);
            room = view->viewport()->width();
        }
        // Sent even when no list was found, since chooseItem returns only once the dialog is
        // closed. Escape means no choice, which is checked below.
        if (dialog)
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(!questions.chooseItem(u"Abrechnung speichern"_s, u"Die Abrechnung speichern als:"_s, kinds));
    QVERIFY(widest > 0);
    QVERIFY2(widest <= room, qPrintable(u"%1 > %2"_s.arg(widest).arg(room)));
}

void TestApp::nothingToCertifyComesBeforeTheTexts()
{
    // Nobody has a counted lap: no runner at all. The message comes before the texts are asked
    // for, in the words the renderer uses.
    FullWindow w;
    // Neither laps nor a file name are given: the command has to stop before it would need either
    // the texts or a name.
    w.trigger(u"Urkunden als PDF speichern…"_s);
    QCOMPARE(w.texts.asked, 0);
    QString rendererSays;
    // The expected message is taken from the renderer itself, called with nothing to render. The
    // test thus requires both to use the same words without repeating them here, and a changed
    // wording needs no change in this test.
    try {
        documents::RenderCertificates({}, {});
    } catch (const platform::AppError &error) {
        rendererSays = error.message();
    }
    QCOMPARE(w.errors.shown, QStringList{rendererSays});
    // Letters without pledges: the same order.
    w.trigger(u"Sponsorenbriefe als PDF speichern…"_s);
    QCOMPARE(w.texts.asked, 0);
    try {
        documents::RenderSponsorLetters({}, {});
    } catch (const platform::AppError &error) {
        rendererSays = error.message();
    }
    // value() gives an empty text if there is no second error, so the comparison fails in the
    // ordinary way instead of reading past the end of the list.
    QCOMPARE(w.errors.shown.value(1), rendererSays);
    QVERIFY(w.prompt.calls.isEmpty());
}

// Supplies main() with a QApplication, which the widgets need, and runs every test slot. The moc
// file has to be included here because the class with Q_OBJECT is defined in a source file and not
// in a header.
QTEST_MAIN(TestApp)
#include "test_app.moc"
