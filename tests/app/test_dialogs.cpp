/*
 * Drives the dialogs for the minimum lap time and the lap protocol over a small lap state held in
 * memory and compares what their widgets show. A test builds and sorts the state first, then
 * constructs a dialog on it, reaches the widgets by object name and moves them as a user would.
 * The dialog works on the caller's state, so a change made there while it is open shows only after
 * refresh(). Errors go to a recording fake, which lets a test also prove that no message came up.
 */
#include "app/errordisplay.h"
#include "app/lapprotocoldialog.h"
#include "app/minlaptimedialog.h"
#include "laps/laptable.h"
#include "platform/errors.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Takes the place of message boxes, which would block the run. The detail text is dropped, so
// tests can compare only the messages and their number.
struct FakeErrors final : app::ErrorDisplay {
    QStringList shown;
    void showError(const QString &message, const QString &) override { shown.append(message); }
};

// Participant 1: 60 s (exactly the minimum when it is 60, which this pair does not pass), then
// 150 s at another station; participant 2: 300 s, the second passage from a line without a mark;
// participant 3: one lap.
std::unique_ptr<laps::LapState> smallEvent()
{
    auto state = std::make_unique<laps::LapState>();
    // Participant 1's latest passage goes in first; the sort below brings the three to 10:00:00,
    // 10:01:00, 10:03:30, which gives the gaps 60 and 150.
    laps::RecordLap(*state, 1, u"10:03:30", u"B");
    laps::RecordLap(*state, 1, u"10:00:00", u"A");
    laps::RecordLap(*state, 1, u"10:01:00", u"A");
    laps::RecordLap(*state, 2, u"10:00:00", u"C");
    laps::RecordLap(*state, 2, u"10:05:00", u"");
    laps::RecordLap(*state, 3, u"11:00:00", u"A");
    // Has to come after the last RecordLap: the gaps are taken between neighbours, so the expected
    // figures hold for the sorted order only.
    laps::SortAllLaps(*state);
    return state;
}

// Gives the message of an AppError thrown by the action. An exception of another type passes
// through and fails the calling test.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const platform::AppError &error) {
        return error.message();
    }
    // Stands for "nothing was thrown"; it equals none of the messages the tests expect, so a
    // missing exception fails the comparison.
    return u"<no error>"_s;
}

// Finds a widget by type and object name, at whatever depth below the parent. Callers use the
// result without a null check, so a missing name ends the whole run here; renaming a widget in a
// dialog means renaming it in these tests.
template <typename T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no child %s", name);
    return found;
}

// Flattens the table to one string per row, the cells joined by bars. An empty cell leaves two
// bars side by side: "10:00:00|A||ja|" is a first passage, with no gap and no note.
QStringList tableRows(QTableWidget *table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        // Cells without text need an item as well, since item() gives null for a cell that has
        // none.
        for (int c = 0; c < table->columnCount(); ++c)
            cells.append(table->item(r, c)->text());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

} // namespace

// A slot whose name ends in _data fills the rows for the slot of the same name without the ending.
// Every test with a dialog builds its own state, so the tests do not depend on their order.
class TestDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void minLapTimeControlsInStep_data();
    void minLapTimeControlsInStep();
    void minLapTimeButtons_data();
    void minLapTimeButtons();
    void minLapTimeSuggestion();
    void dialogsRefuseInvalidTimes();
    void protocolTable_data();
    void protocolTable();
    void protocolListsUncountedFirst();
    void protocolCopyAndSave();
    void protocolSaveError();
    void protocolRefresh();
    void protocolNamesFromTheList();
    void protocolShowsTheStationOfADoubleScan();
    void negativeGapsNote_data();
    void negativeGapsNote();
};

void TestDialogs::minLapTimeControlsInStep_data()
{
    QTest::addColumn<QString>("control"); // which one the user moves
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("figures");

    // Of six passages only the gap of 60 falls at a minimum of 60, since a gap equal to the
    // minimum does not pass here: 5 counted, 1 not.
    QTest::newRow("slider to 60") << u"slider"_s << 60 << 60
                                  << u"Bei 60 s: 5 Runden gezählt, 1 nicht gezählt, 1 Teilnehmer betroffen."_s;
    // At 180 the gaps 60 and 150 fall, both of participant 1, so two passages but only one
    // participant are affected.
    QTest::newRow("spin box to 180") << u"seconds"_s << 180 << 180
                                     << u"Bei 180 s: 4 Runden gezählt, 2 nicht gezählt, 1 Teilnehmer betroffen."_s;
    // One second above participant 2's gap of 300: that passage falls too, and what is left are
    // the three first passages, which have no gap to fail on.
    QTest::newRow("slider to 301") << u"slider"_s << 301 << 301
                                   << u"Bei 301 s: 3 Runden gezählt, 3 nicht gezählt, 2 Teilnehmer betroffen."_s;
    // The upper end of the range. Nothing changes against 301, because first passages count
    // whatever the minimum is.
    QTest::newRow("spin box to 600") << u"seconds"_s << 600 << 600
                                     << u"Bei 600 s: 3 Runden gezählt, 3 nicht gezählt, 2 Teilnehmer betroffen."_s;
    // The lower end of the range: the smallest gap is 60, so all six passages count.
    QTest::newRow("spin box to 1") << u"seconds"_s << 1 << 1
                                   << u"Bei 1 s: 6 Runden gezählt, 0 nicht gezählt, 0 Teilnehmer betroffen."_s;
}

// Moves one of the two controls and expects the other control, the chosen value and the figures to
// follow. The start value 120 is in none of the rows, so each row is a real change and the
// controls send their signals.
void TestDialogs::minLapTimeControlsInStep()
{
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(int, chosen);
    QFETCH(QString, figures);

    auto state = smallEvent();
    app::MinLapTimeDialog dialog(*state, 120);
    auto *slider = child<QSlider>(dialog, "slider");
    auto *spin = child<QSpinBox>(dialog, "seconds");
    QCOMPARE(dialog.chosenSeconds(), 120);
    if (control == u"slider")
        slider->setValue(value);
    else
        spin->setValue(value);
    QCOMPARE(dialog.chosenSeconds(), chosen);
    QCOMPARE(slider->value(), chosen);
    QCOMPARE(spin->value(), chosen);
    QCOMPARE(child<QLabel>(dialog, "figures")->text(), figures);
}

void TestDialogs::minLapTimeButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");

    QTest::newRow("Übernehmen") << u"accept"_s << int(QDialog::Accepted);
    QTest::newRow("Abbrechen") << u"cancel"_s << int(QDialog::Rejected);
}

// Closes the dialog by either button. The start value 900 is above the range and comes back as
// 600.
void TestDialogs::minLapTimeButtons()
{
    QFETCH(QString, button);
    QFETCH(int, result);

    auto state = smallEvent();
    app::MinLapTimeDialog dialog(*state, 900); // clamped
    QCOMPARE(dialog.chosenSeconds(), 600);
    QCOMPARE(child<QPushButton>(dialog, "accept")->text(), u"Übernehmen"_s);
    QCOMPARE(child<QPushButton>(dialog, "cancel")->text(), u"Abbrechen"_s);
    // Shows the dialog without a nested event loop; exec() would block here and the click below
    // would not be reached.
    dialog.open();
    child<QSpinBox>(dialog, "seconds")->setValue(240);
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
    // The value stays at 240 after Abbrechen too, so a caller has to look at result() before using
    // it.
    QCOMPARE(dialog.chosenSeconds(), 240);
}

// Compares with the suggestion the dialog's own statistics give instead of a fixed number, so only
// the way from the statistics to label, button and slider is checked here.
void TestDialogs::minLapTimeSuggestion()
{
    auto state = smallEvent();
    app::MinLapTimeDialog dialog(*state, 200);
    const evaluation::GapStatistics::Suggestion &suggestion = dialog.statistics().suggestion();
    QVERIFY(child<QLabel>(dialog, "suggestion")->text().contains(suggestion.explanation));
    QTest::mouseClick(child<QPushButton>(dialog, "useSuggestion"), Qt::LeftButton);
    QCOMPARE(dialog.chosenSeconds(), suggestion.seconds);
    QCOMPARE(child<QSlider>(dialog, "slider")->value(), suggestion.seconds);
}

// An invalid time makes both constructors throw. Participant 4 has two passages, so 12:61:00 is
// needed for a gap; participant 5 has one, whose text is not needed, and the message therefore
// names 12:61:00 and not "kaputt".
void TestDialogs::dialogsRefuseInvalidTimes()
{
    auto state = smallEvent();
    laps::RecordLap(*state, 4, u"10:00:00", u"A");
    laps::RecordLap(*state, 4, u"12:61:00", u"A");
    laps::RecordLap(*state, 5, u"kaputt", u"A"); // one lap: never read
    laps::SortAllLaps(*state);
    const QString message = u"''12:61:00'' ist keine gültige Zeitangabe"_s;
    FakeErrors errors;
    QCOMPARE(errorOf([&] { app::MinLapTimeDialog dialog(*state, 180); }), message);
    QCOMPARE(errorOf([&] { app::LapProtocolDialog dialog(*state, errors, {}); }), message);
    // The exception is the only report; a dialog that also showed a box would tell the user twice.
    QVERIFY(errors.shown.isEmpty());
}

void TestDialogs::protocolTable_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QStringList>("rows");

    // A gap runs from the passage just before, counted or not: 10:03:30 is 150 s after 10:01:00
    // and fails at 180, although it is 210 s after the last counted passage at 10:00:00.
    QTest::newRow("180, participant 1") << 180 << 1 << u"3 Durchgänge, 1 gezählt"_s
                                        << QStringList{u"10:00:00|A||ja|"_s, u"10:01:00|A|60|nein|"_s,
                                                       u"10:03:30|B|150|nein|"_s};
    // The gap of 60 equals the minimum, so the row is not counted and carries the note; 150 then
    // passes.
    QTest::newRow("60, participant 1: a borderline gap")
        << 60 << 1 << u"3 Durchgänge, 2 gezählt"_s
        << QStringList{u"10:00:00|A||ja|"_s, u"10:01:00|A|60|nein|Grenzfall"_s, u"10:03:30|B|150|ja|"_s};
    // The empty mark leaves the station cell empty, and the passage counts like any other.
    QTest::newRow("participant 2: a line without a mark")
        << 180 << 2 << u"2 Durchgänge, 2 gezählt"_s << QStringList{u"10:00:00|C||ja|"_s, u"10:05:00||300|ja|"_s};
    QTest::newRow("participant 3: one lap")
        << 180 << 3 << u"1 Durchgang, 1 gezählt"_s << QStringList{u"11:00:00|A||ja|"_s};
    // A number without passages gives an empty table and a zero count, not an error.
    QTest::newRow("participant without laps") << 180 << 2999 << u"0 Durchgänge, 0 gezählt"_s << QStringList();
}

void TestDialogs::protocolTable()
{
    QFETCH(int, min);
    QFETCH(int, number);
    QFETCH(QString, counts);
    QFETCH(QStringList, rows);

    auto state = smallEvent();
    // Set before the dialog is built, since the protocol takes its minimum from the state and not
    // from a constructor argument.
    state->MinLapSeconds = min;
    FakeErrors errors;
    app::LapProtocolDialog dialog(*state, errors, {});
    child<QSpinBox>(dialog, "participantNumber")->setValue(number);
    QCOMPARE(dialog.participant(), number);
    auto *table = child<QTableWidget>(dialog, "protocol");
    const QStringList shown = tableRows(table);
    QCOMPARE(shown, rows);
    QCOMPARE(child<QLabel>(dialog, "counts")->text(), counts);
    for (int r = 0; r < table->rowCount(); ++r) {
        const bool counted = table->item(r, 3)->text() == u"ja";
        const bool borderline = table->item(r, 4)->text() == u"Grenzfall";
        // Column 3 says whether a passage counts, column 4 holds the note. A row that does not
        // count has a background brush; the longer tooltip belongs to borderline rows alone.
        QCOMPARE(table->item(r, 0)->background().style() != Qt::NoBrush, !counted);
        // In plain words: the gap equals the minimum to the second, the rounding of the two
        // times decides, as it always did.
        const QString tip = table->item(r, 0)->toolTip();
        QCOMPARE(tip.contains(u"auf die Sekunde genau die Mindestrundenzeit von %1 s"_s.arg(min)), borderline);
        QCOMPARE(tip.contains(u"wie die beiden Uhrzeiten bei der Prüfung gerundet werden"_s), borderline);
        QCOMPARE(tip.contains(u"bisherigen Auswertung"_s), borderline);
    }
    QVERIFY(errors.shown.isEmpty());
}

// Checks the texts and order of the participant list, and that picking a row moves the participant
// and the number field. The state keeps its own minimum here; the expected texts need one that 150
// fails and 300 passes.
void TestDialogs::protocolListsUncountedFirst()
{
    auto state = smallEvent();
    FakeErrors errors;
    app::LapProtocolDialog dialog(*state, errors, {});
    auto *list = child<QListWidget>(dialog, "participants");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    QCOMPARE(items,
             (QStringList{u"0001: 2 von 3 nicht gezählt"_s, u"0002: alle 2 gezählt"_s, u"0003: alle 1 gezählt"_s}));
    QCOMPARE(dialog.participant(), 1);
    // Row 2 is participant 3. The dialog started with participant 1, the first row.
    list->setCurrentRow(2);
    QCOMPARE(dialog.participant(), 3);
    QCOMPARE(child<QSpinBox>(dialog, "participantNumber")->value(), 3);
}

// Copying and saving give different forms of the same rows: the clipboard gets a heading, tabs and
// the note column, the file gets semicolons and the participant's number in each row, without the
// notes.
void TestDialogs::protocolCopyAndSave()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"protokoll.csv"_s);
    auto state = smallEvent();
    FakeErrors errors;
    int asked = 0;
    // Stands in for the file dialog and counts how often it is asked; an empty optional would mean
    // cancelled.
    app::LapProtocolDialog dialog(*state, errors, [&] {
        ++asked;
        return std::optional<QString>(path);
    });
    dialog.showParticipant(1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Emptied first, so text left from earlier cannot satisfy the comparison.
    QApplication::clipboard()->clear();
    QTest::keyClick(child<QTableWidget>(dialog, "protocol"), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             u"Teilnehmer 1: 3 Durchgänge, 1 gezählt\n"
             "Uhrzeit\tStation\tAbstand (s)\tgezählt\tHinweis\n"
             "10:00:00\tA\t\tja\t\n"
             "10:01:00\tA\t60\tnein\t\n"
             "10:03:30\tB\t150\tnein\t\n"_s);

    // Has to exist before the click, since a spy records only signals sent after its construction.
    QSignalSpy saved(&dialog, &app::LapProtocolDialog::saved);
    QTest::mouseClick(child<QPushButton>(dialog, "save"), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file begins with the UTF-8 byte order mark and its lines end in CR LF. The comparison is
    // made on bytes, so a change of encoding or line ends shows up here.
    QCOMPARE(file.readAll(),
             QByteArray("\xEF\xBB\xBFNr;Uhrzeit;Station;Abstand;gez\xC3\xA4hlt\r\n"
                        "1;10:00:00;A;;ja\r\n"
                        "1;10:01:00;A;60;nein\r\n"
                        "1;10:03:30;B;150;nein\r\n"));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.front().front().toString(), path);
    QVERIFY(errors.shown.isEmpty());
}

// The folder "fehlt" is not there, so the file cannot be created: one message is shown, and
// nothing is left on the disk.
void TestDialogs::protocolSaveError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fehlt/protokoll.csv"_s);
    auto state = smallEvent();
    FakeErrors errors;
    app::LapProtocolDialog dialog(*state, errors, [&] { return std::optional<QString>(path); });
    dialog.save();
    QCOMPARE(errors.shown.size(), 1);
    // Only the beginning is fixed; what follows the sentence is left open.
    QVERIFY2(errors.shown[0].startsWith(u"Datei \""_s + path + u"\" kann nicht erstellt werden."_s),
             qPrintable(errors.shown[0]));
    QVERIFY(!QFile::exists(path));
}

// The state changes under an open dialog. refresh() evaluates it anew and keeps the participant
// chosen before.
void TestDialogs::protocolRefresh()
{
    auto state = smallEvent();
    FakeErrors errors;
    app::LapProtocolDialog dialog(*state, errors, {});
    dialog.showParticipant(2);
    QCOMPARE(child<QLabel>(dialog, "counts")->text(), u"2 Durchgänge, 2 gezählt"_s);

    // One second above participant 2's gap of 300, so the count goes from 2 to 1.
    state->MinLapSeconds = 301;
    dialog.refresh();
    QCOMPARE(dialog.participant(), 2);
    QCOMPARE(child<QLabel>(dialog, "counts")->text(), u"2 Durchgänge, 1 gezählt"_s);
    QCOMPARE(child<QListWidget>(dialog, "participants")->item(1)->text(), u"0002: 1 von 2 nicht gezählt"_s);

    // Laps with an invalid text imported while the dialog is open: no box (the import warns),
    // no exception; the dialog says why it is empty.
    laps::RecordLap(*state, 2, u"99:00:00", u"A");
    // The new text must be sorted in before refresh(). Unlike the constructor, refresh() does not
    // throw on an invalid time but empties the table and the list.
    laps::SortAllLaps(*state);
    dialog.refresh();
    QCOMPARE(errors.shown, QStringList());
    QCOMPARE(child<QLabel>(dialog, "counts")->text(),
             u"Keine Auswertung: ''99:00:00'' ist keine gültige Zeitangabe."_s);
    QCOMPARE(child<QTableWidget>(dialog, "protocol")->rowCount(), 0);
    QCOMPARE(child<QListWidget>(dialog, "participants")->count(), 0);
    // With nothing evaluated the export is still well formed: the byte order mark and the heading,
    // without rows.
    QCOMPARE(dialog.csv(), QByteArray("\xEF\xBB\xBFNr;Uhrzeit;Station;Abstand;gez\xC3\xA4hlt\r\n"));
}

void TestDialogs::protocolNamesFromTheList()
{
    auto state = smallEvent();
    FakeErrors errors;
    app::LapProtocolDialog dialog(*state, errors, {});
    laps::ByParticipant<QString> names;
    // Indexed by the participant's number. Number 2 gets no entry, which is the case of an unknown
    // runner.
    names[1] = u"Jule Nowak"_s;
    names[3] = u"Ben"_s;
    dialog.setNames(names);
    auto *list = child<QListWidget>(dialog, "participants");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    // A runner the Teilnehmerliste does not know keeps the number alone.
    QCOMPARE(items,
             (QStringList{u"0001 Jule Nowak: 2 von 3 nicht gezählt"_s, u"0002: alle 2 gezählt"_s,
                          u"0003 Ben: alle 1 gezählt"_s}));
    // The counts label puts the name before the counts, while the copied text has number and name.
    dialog.showParticipant(1);
    QCOMPARE(child<QLabel>(dialog, "counts")->text(), u"Jule Nowak: 3 Durchgänge, 1 gezählt"_s);
    QVERIFY(dialog.text().startsWith(u"Teilnehmer 1 Jule Nowak: 3 Durchgänge, 1 gezählt\n"_s));
    // Without a name the label begins with the counts, with no colon left over from participant 1.
    dialog.showParticipant(2);
    QCOMPARE(child<QLabel>(dialog, "counts")->text(), u"2 Durchgänge, 2 gezählt"_s);
}

void TestDialogs::protocolShowsTheStationOfADoubleScan()
{
    // Two passages at the same second: a double scan at station A, or seen at A and at B. The
    // station tells them apart, in the order of the listing's entries.
    auto state = std::make_unique<laps::LapState>();
    // Recorded as B, A, A and expected as A, A, B: for equal times the mark decides the order.
    for (const char16_t *mark : {u"B", u"A", u"A"})
        laps::RecordLap(*state, 7, u"10:00:00", QStringView(mark));
    // 240 s after the last of the three, so it counts; the two repeated passages have a gap of 0
    // and do not.
    laps::RecordLap(*state, 7, u"10:04:00", u"=");
    laps::SortAllLaps(*state);
    FakeErrors errors;
    app::LapProtocolDialog dialog(*state, errors, {});
    dialog.showParticipant(7);
    QCOMPARE(
        tableRows(child<QTableWidget>(dialog, "protocol")),
        (QStringList{u"10:00:00|A||ja|"_s, u"10:00:00|A|0|nein|"_s, u"10:00:00|B|0|nein|"_s, u"10:04:00|=|240|ja|"_s}));
    // In the table a spreadsheet opens, the "=" stays text.
    QVERIFY(dialog.csv().endsWith("7;10:04:00;'=;240;ja\r\n"));
}

// One row for the singular and one for the plural, since noun, adjective and verb all change with
// the number.
void TestDialogs::negativeGapsNote_data()
{
    QTest::addColumn<int>("participants");
    QTest::addColumn<QString>("note");

    QTest::newRow("one") << 1
                         << u"Nicht dargestellt: 1 negativer Abstand (die Reihenfolge der Durchgänge läuft gegen "
                            "die Uhrzeit); er zählt nie."_s;
    QTest::newRow("two") << 2
                         << u"Nicht dargestellt: 2 negative Abstände (die Reihenfolge der Durchgänge läuft gegen "
                            "die Uhrzeit); sie zählen nie."_s;
}

void TestDialogs::negativeGapsNote()
{
    QFETCH(int, participants);
    QFETCH(QString, note);
    // A text without the hour's leading zero sorts after "10:…", against the times.
    auto state = std::make_unique<laps::LapState>();
    // Each participant adds one negative gap: sorted as texts the passages stand as 10:00:00,
    // 9:59:00, which is a gap of -60 s.
    for (int n = 1; n <= participants; ++n) {
        laps::RecordLap(*state, n, u"9:59:00", u"A");
        laps::RecordLap(*state, n, u"10:00:00", u"A");
    }
    laps::SortAllLaps(*state);
    app::MinLapTimeDialog dialog(*state, 180);
    QCOMPARE(child<QLabel>(dialog, "negativeGaps")->text(), note);
}

// The class with Q_OBJECT is declared in this source file, so its generated moc file has to be
// included after it; without that the slots would not link.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
