/*
 * Runs the whole application window with fake dialogs and a clock set by the test, and checks the
 * work of an event day: watching station files, correcting clocks, entering passages by hand,
 * keeping it in the event file and showing it to the audience. A test writes lap files into a
 * temporary folder, lets the watcher poll, waits until the reads are back, and then compares
 * listing, file list and lap total. What must survive a restart is read from the event file by a
 * separate connection, or by opening the event in a second window.
 */
#include "app/appwindow.h"
#include "app/audienceview.h"
#include "app/clockoffsetdialog.h"
#include "app/eventcontroller.h"
#include "app/eventday.h"
#include "app/handentrydialog.h"
#include "app/stationwatcher.h"
#include "event/eventfile.h"
#include "laps/lapfileline.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "laps/textlines.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QFile>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Holds the reads of watched files until it is opened, as a share that has gone quiet would.
struct Gate {
    // Guards open. The two counters are atomic instead, because the test looks at them without the
    // lock while a read is running.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    // Reads that have begun, including those still waiting at the gate.
    std::atomic<int> reads{0};
    // Reads whose poll is done. It is raised before the result is handed back, so it does not say
    // that the window has received the result.
    std::atomic<int> finished{0};
    // Opens the gate for good: waiting reads go on and later ones pass straight through. The flag
    // is set under the lock, so a reader between its check and its wait cannot miss the wake-up.
    void release()
    {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    // A reader of watched files that waits at the gate.
    static app::StationWatcher::Reader reader(const std::shared_ptr<Gate> &gate)
    {
        // The function holds the gate by shared pointer, so the gate stays alive for a read that
        // outlasts the window it was started from.
        return [gate](const laps::LapFileTail &tail) {
            ++gate->reads;
            {
                std::unique_lock lock(gate->mutex);
                gate->changed.wait(lock, [&gate] { return gate->open; });
            }
            // The file is looked at after the wait, so the step holds what the file contains once
            // the gate is open, not when the read was asked for.
            laps::LapFileTail::Step step = tail.poll();
            ++gate->finished;
            return step;
        };
    }
};

// Answers every file dialog, for opening and for saving, with the same path. A test therefore sets
// next again before each step that asks for another file.
struct FakePrompt final : app::FilePrompt {
    // Empty means that the user cancels.
    QString next;
    QStringList titles; // of every dialog shown
    std::optional<QString> ask(Mode, const QString &, const QString &, const QString &title) override
    {
        titles.append(title);
        return next.isEmpty() ? std::nullopt : std::optional<QString>(next);
    }
};

// Keeps errors and warnings apart. Each message takes two entries, so a size of 2 is one warning,
// and index 2 is the text of the second.
struct FakeErrors final : app::ErrorDisplay {
    QStringList errors;   // message, then detail
    QStringList warnings; // message, then detail
    void showError(const QString &message, const QString &detail) override { errors << message << detail; }
    void showWarning(const QString &message, const QString &detail) override { warnings << message << detail; }
};

// Says yes to every question and takes the first item of a list, so no test stops at a prompt.
struct FakeQuestions final : app::QuestionPrompt {
    bool confirm(const QString &) override { return true; }
    std::optional<int> chooseItem(const QString &, const QString &, const QStringList &) override { return 0; }
};

// The window with fake dialogs and a clock the test sets.
struct Window {
    // The fakes and the time stand before the window on purpose of lifetime: members are built in
    // this order and destroyed in reverse, so what the window points to outlives it.
    FakePrompt prompt;
    FakeErrors errors;
    FakeQuestions questions;
    // The time a test starts at. The file list's "zuletzt" shows this clock, not a time from the
    // lap lines.
    QDateTime now = QDateTime(QDate(2026, 6, 12), QTime(10, 0, 0));
    // Built by a function called in place, since the pointers to the fakes have to be ready when
    // the window is constructed.
    app::AppWindow window{[this] {
        app::WindowSeams seams;
        seams.filePrompt = &prompt;
        seams.errorDisplay = &errors;
        seams.questions = &questions;
        return seams;
    }()};

    Window()
    {
        // The function reads the member at each call, so a test moves the time just by assigning
        // to now.
        window.eventDay().setClock([this] { return now; });
    }
    app::TForm1 &form() { return window.form(); }
    app::EventDay &day() { return window.eventDay(); }
    app::StationWatcher &watcher() { return window.eventDay().watcher(); }
    // Waits until every read of a watched file has come back and is taken.
    void settle() { QTRY_VERIFY(!watcher().isReading()); }
    // pollAll() only starts the reads; without the wait a comparison could run before their lines
    // are taken.
    void poll()
    {
        watcher().pollAll();
        settle();
    }
    // Goes straight to the watcher, without the file dialog that watchStation() asks.
    void watch(const QString &path)
    {
        watcher().watch(path);
        settle();
    }
    // One entry per file in the order of the list. With no file this is a list holding one empty
    // string, not an empty list.
    QStringList fileList() const
    {
        return window.findChild<QPlainTextEdit *>(u"LoadedFiles"_s)->toPlainText().split(u'\n');
    }
    // The entries of the file list shown in red.
    QStringList redEntries() const
    {
        // Red comes from the editor's extra selections; the text itself carries no colour, so the
        // marks are read instead.
        QStringList red;
        for (const QTextEdit::ExtraSelection &mark :
             window.findChild<QPlainTextEdit *>(u"LoadedFiles"_s)->extraSelections())
            if (mark.format.foreground().color() == Qt::red)
                red.append(mark.cursor.selectedText());
        return red;
    }
    // Runs the entry of the file list's context menu for file index.
    bool runFileMenuEntry(std::size_t index, const QString &text)
    {
        // Fills a menu as for the file at this index of the list. The answer is false when the
        // entry is missing or disabled, so a test can demand that it was really run.
        QMenu menu;
        form().extendFilesMenu(menu, index);
        for (QAction *action : menu.actions())
            if (action->text() == text && action->isEnabled()) {
                action->trigger();
                return true;
            }
        return false;
    }
    // Marks a disabled entry with " (aus)", so one comparison covers the texts, their order and
    // whether they can be used.
    QStringList fileMenuEntries(std::size_t index)
    {
        QMenu menu;
        form().extendFilesMenu(menu, index);
        QStringList texts;
        for (QAction *action : menu.actions())
            texts.append(action->text() + (action->isEnabled() ? u""_s : u" (aus)"_s));
        return texts;
    }
};

// Replaces the file by default and adds to it with QIODevice::Append. The path comes back so that
// a call can stand inside another; a failed write ends the run, since later comparisons would mean
// nothing.
QString writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    if (!file.open(mode) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// Makes count lap lines of 21 bytes, CR LF included, one second apart from 10:00:00. firstNumber
// counts from zero: lapLines(3, 2, 'C') gives the numbers 0003 to 0005 at 10:00:00 to 10:00:02.
// Numbers go back to 1 after 3000, and each call starts again at 10:00:00.
QByteArray lapLines(int count, int firstNumber, char mark)
{
    QByteArray bytes;
    for (int k = 0; k < count; ++k)
        bytes += QStringLiteral("%1   10:%2:%3   %4\r\n")
                     .arg((firstNumber + k) % 3000 + 1, 4, 10, QLatin1Char('0'))
                     .arg(k / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(k % 60, 2, 10, QLatin1Char('0'))
                     .arg(QLatin1Char(mark))
                     .toLatin1();
    return bytes;
}

// The listing that a plain import of the bytes gives, made without a window. Watched files are
// measured against it: however the bytes arrived, the result has to be the same.
QStringList listingOf(const QByteArray &bytes)
{
    laps::LapState state;
    // The order matters: bytes to text, text to lines, lines checked and prepared, then recorded;
    // the sort follows before the listing is built.
    laps::RecordLapFile(state, laps::PrepareLapLines(u"x"_s, laps::SplitTextLines(laps::DecodeLapFileBytes(bytes))));
    laps::SortAllLaps(state);
    return laps::BuildLapListing(state);
}

// A shell script that appends the bytes to its first argument in bursts of the given sizes.
QString burstScript(const QByteArray &bytes, const std::vector<qsizetype> &bursts)
{
    // Builds one printf per burst. The sizes should add up to the length of the bytes, as at moves
    // on by each size; any remainder would not be written.
    QString script;
    qsizetype at = 0;
    for (const qsizetype size : bursts) {
        QString octal;
        // Each byte becomes an octal escape of exactly three digits, so CR is \015 and a digit
        // after it cannot be taken for part of the escape. The cast to unsigned char keeps bytes
        // above 127 from turning into huge numbers.
        for (const char c : bytes.mid(at, size))
            octal += u"\\%1"_s.arg(uint(static_cast<unsigned char>(c)), 3, 8, QLatin1Char('0'));
        // A failed append ends the script with code 1, which the tests see in the exit code. The
        // pause gives the watcher time to meet the file between two bursts.
        script += u"printf '%1' >> \"$1\" || exit 1; sleep 0.02\n"_s.arg(octal);
        at += size;
    }
    return script;
}

// Random burst sizes that cut the bytes anywhere, in lines and in their CR LF.
std::vector<qsizetype> randomBursts(qsizetype size, quint32 seed)
{
    // A fixed seed gives the same cuts on every run, so a failure can be repeated.
    QRandomGenerator random(seed);
    std::vector<qsizetype> bursts;
    for (qsizetype left = size; left > 0;) {
        // Sizes run from 1 to 159 bytes against lines of 21. The last one is cut down to what is
        // left, so the sum is exactly size, and a size of 0 gives no bursts.
        bursts.push_back(std::min(left, qsizetype(random.bounded(1, 160))));
        left -= bursts.back();
    }
    return bursts;
}

// The lap files as the event file holds them now, read by a connection of its own as the
// next start after a crash would read them.
std::vector<event::StoredFile> storedLapFiles(const QString &path)
{
    // Opened read-only beside the connection the window may still hold, so only what has been
    // written to the file counts and not what the window has in memory.
    event::EventFile reader(path, event::EventFile::Access::ReadOnly);
    return reader.read(true).lapFiles;
}

} // namespace

// Apart from the settings folder, which lives as long as this object, a test shares nothing with
// the others: window, files and event are its own.
class TestEventDay : public QObject {
    Q_OBJECT
    QTemporaryDir settingsDir_;

private Q_SLOTS:
    void initTestCase();
    void menus();
    void watchDialogHasItsTitle();
    void clockCorrection();
    void clockSuggested();
    void watchTakesEveryLineOnce_data();
    void watchTakesEveryLineOnce();
    void watchStopsAndResumes();
    void watchOnlyRegularFiles_data();
    void watchOnlyRegularFiles();
    void stalledReadBlocksNothing();
    void stalledReadOutlivesTheWindow();
    void watchEndsWithItsFile();
    void watchGoesOnAfterReopening_data();
    void watchGoesOnAfterReopening();
    void watchKeptInEvent();
    void silentStation();
    void handEntry();
    void handEntryKeptInEvent();
    void correctionAndSettingsKeptInEvent();
    void settingsOfTheDayKeptUntilSaved();
    void audienceFollows();
    void audienceReadableAt1080p();
};

void TestEventDay::initTestCase()
{
    // The list of recent events goes to a folder of the test's own.
    QVERIFY(settingsDir_.isValid());
    // Set before a Window is made, since settings take these names when they are created without
    // explicit ones.
    QCoreApplication::setOrganizationName(u"sponsorenlauf-test"_s);
    QCoreApplication::setApplicationName(u"sponsorenlauf-test"_s);
    // Affects only settings objects created afterwards. On Windows and macOS it has no effect for
    // the native format, so there the names above alone keep the test's settings apart.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
}

// Checks the order of the menus and the entries that belong to the day, with their shortcuts.
void TestEventDay::menus()
{
    Window w;
    QStringList menus;
    for (QAction *action : w.window.menuBar()->actions())
        menus.append(action->text().remove(u'&'));
    QCOMPARE(menus, (QStringList{u"Datei"_s, u"Auswertung"_s, u"Zahlungen"_s, u"Anzeige"_s, u"Hilfe"_s}));
    QStringList file;
    // Text, a blank, then the shortcut. An entry without a shortcut therefore ends in a blank, and
    // a separator is the blank alone.
    for (QAction *action : w.window.fileMenu()->actions())
        file.append(action->text().remove(u'&') + u' ' + action->shortcut().toString());
    const qsizetype restart = file.indexOf(u"Neu beginnen "_s);
    // Looks at the entries relative to "Neu beginnen", so entries added before it do not disturb
    // the test: separator, the two entries of the day, separator.
    QCOMPARE(file.mid(restart + 1, 4),
             (QStringList{u" "_s, u"Station beobachten… Ctrl+B"_s, u"Runden von Hand erfassen… Ctrl+H"_s, u" "_s}));
    QCOMPARE(file.value(restart + 5), u"Teilnehmerliste laden… "_s);

    QCOMPARE(w.day().displayMenu()->actions().first()->text().remove(u'&'), u"Anzeige für Zuschauer"_s);
    QCOMPARE(w.day().displayMenu()->actions().first()->shortcut(), QKeySequence(Qt::Key_F11));
}

void TestEventDay::watchDialogHasItsTitle()
{
    Window w;
    // The fake prompt has no path, which counts as cancelling: the title is recorded all the same,
    // and cancelling is no error.
    w.day().watchStation(); // cancelled
    QCOMPARE(w.prompt.titles, QStringList{u"Station beobachten"_s});
    QVERIFY(w.errors.errors.isEmpty());
}

// Corrects a file's clock through the menu and directly. An offset holds for the file as imported
// and replaces the one before, so it does not add up.
void TestEventDay::clockCorrection()
{
    QTemporaryDir dir;
    Window w;
    const QString station =
        writeFile(dir.filePath(u"station2.txt"_s), "0042   23:59:50   A\r\n0007   12:04:10   B\r\n");
    const QString bad = writeFile(dir.filePath(u"bad.txt"_s), "0001   10:00:00   A\r\n0002   12:00      A\r\n");
    w.form().importFile(station);
    w.form().importFile(bad);
    int asked = 0;
    // Runs in place of showing the dialog; the returned seconds are applied, an empty optional
    // cancels.
    w.day().setClockPrompt([&](app::ClockOffsetDialog &dialog) {
        ++asked;
        const QSpinBox *field = dialog.secondsField();
        // The checks in here answer by cancelling, since a comparison macro cannot leave a
        // function that returns a value. A failed one then shows below as a missing "(+12 s)".
        if (field->minimum() != -3600 || field->maximum() != 3600 || dialog.seconds() != 0)
            return std::optional<int>();
        // Two passages have no partner in another file: nothing to suggest.
        if (dialog.suggestionLabel()->text() != u"Bezugsdatei für die Vorschläge (die erste Datei der Liste)"_s
            || dialog.takeButton()->isEnabled())
            return std::optional<int>();
        dialog.setSeconds(12);
        return std::optional<int>(dialog.seconds());
    });
    // The file at index 0 is the reference already, so the entry that would make it one is
    // disabled.
    QCOMPARE(w.fileMenuEntries(0),
             (QStringList{u"Uhrzeit korrigieren…"_s, u"Als Bezugsdatei an den Anfang stellen (aus)"_s}));
    QVERIFY(w.runFileMenuEntry(0, u"Uhrzeit korrigieren…"_s));
    QCOMPARE(asked, 1);
    QCOMPARE(w.fileList(), (QStringList{u"station2.txt (+12 s)"_s, u"bad.txt"_s}));
    // Both passages of the file move by 12 s. 12:04:10 becomes 12:04:22, and 23:59:50 goes past
    // midnight to 00:00:02.
    QCOMPARE(w.form().listing(),
             (QStringList{u"0001 10:00:00_A"_s, u"0002 12:00   _A"_s, u"0007 12:04:22_B"_s, u"0042 00:00:02_A"_s}));

    // A time text that cannot be moved: refused with file and line, nothing changes.
    const QStringList before = w.form().listing();
    // The first line of bad.txt could be moved, but the correction is taken for the whole file or
    // not at all: 10:00:00 stays, and so does the offset 0.
    w.day().setClockOffset(1, -30);
    QCOMPARE(w.errors.errors,
             (QStringList{u"''12:00   '' kann nicht um die Uhrzeitkorrektur verschoben werden"_s,
                          u"Datei bad.txt, Zeile 2"_s}));
    QCOMPARE(w.form().listing(), before);
    QCOMPARE(w.form().state().ImportedFiles[1].clockOffsetSeconds, 0);

    // The bytes kept at the import are read again, whatever the file on the disk holds now.
    writeFile(station, "0042   08:00:00   A\r\n");
    w.errors.errors.clear();
    // Counted from the imported times, not from the corrected ones: 12:04:10 less 60 s is
    // 12:03:10, while the 12:04:22 shown until now would give 12:03:22.
    w.day().setClockOffset(0, -60);
    QVERIFY(w.errors.errors.isEmpty());
    QCOMPARE(w.form().listing(),
             (QStringList{u"0001 10:00:00_A"_s, u"0002 12:00   _A"_s, u"0007 12:03:10_B"_s, u"0042 23:58:50_A"_s}));
    QCOMPARE(w.fileList().first(), u"station2.txt (-60 s)"_s);
    // Back to none: the file as it was imported.
    w.day().setClockOffset(0, 0);
    QCOMPARE(w.form().listing(),
             (QStringList{u"0001 10:00:00_A"_s, u"0002 12:00   _A"_s, u"0007 12:04:10_B"_s, u"0042 23:59:50_A"_s}));
    QCOMPARE(w.fileList().first(), u"station2.txt"_s);
}

// Station C's clock is 47 s behind station A's: the status bar says so unasked, its click opens
// the correction with the suggestion, whose button takes it; then the hint goes.
void TestEventDay::clockSuggested()
{
    // Three files of 120 passages: the reference A, a split file with other runners, and C.
    QTemporaryDir dir;
    Window w;
    QByteArray a;
    QByteArray c;
    QByteArray split;
    // 40 runners with 3 laps each give the 120 shared passages that the suggestion names.
    for (int number = 1; number <= 40; ++number) {
        for (int lap = 0; lap < 3; ++lap) {
            // Runner 1 starts at 10:00:11 and comes every 300 s; each further runner is 11 s
            // later, so neighbours do not share a time.
            const int t = 10 * 3600 + number * 11 + lap * 300;
            const auto text = [](int s) {
                return u"%1:%2:%3"_s.arg(s / 3600, 2, 10, QChar(u'0'))
                    .arg(s / 60 % 60, 2, 10, QChar(u'0'))
                    .arg(s % 60, 2, 10, QChar(u'0'));
            };
            a += laps::LapFileLine(number, text(t), u"A");
            // The third lap of runners 31 to 40 is only 46 s behind. Those 10 passages against 110
            // with 47 s show that the suggestion holds with a little scatter.
            c += laps::LapFileLine(number, text(t - 47 + (lap == 2 && number > 30 ? 1 : 0)), u"C");
            // Numbers 1001 to 1040, none of which the other two files have.
            split += laps::LapFileLine(number + 1000, text(t), u"S");
        }
    }
    w.form().importFile(writeFile(dir.filePath(u"station_A.txt"_s), a));
    w.form().importFile(writeFile(dir.filePath(u"split_B.txt"_s), split));
    w.form().importFile(writeFile(dir.filePath(u"station_C.txt"_s), c));
    // Importing alone does not show the hint in the same moment. The test calls checkClocks()
    // itself instead of waiting for the window to do it.
    QVERIFY(w.day().clockHint()->isHidden());
    w.day().checkClocks();
    QVERIFY(!w.day().clockHint()->isHidden());
    QCOMPARE(w.day().clockHint()->text(),
             u"Die Uhr von station_C.txt geht vermutlich 47 s falsch – Uhrzeit korrigieren…"_s);

    QStringList shown;
    bool enabled = false;
    // Takes the suggestion only where the button is enabled. Otherwise the dialog's seconds go
    // back as they are, which leaves the split file at 0 further down.
    w.day().setClockPrompt([&](app::ClockOffsetDialog &dialog) {
        shown << dialog.suggestionLabel()->text() << dialog.unevenLabel()->text();
        enabled = dialog.takeButton()->isEnabled();
        if (enabled)
            dialog.takeButton()->click();
        return std::optional<int>(dialog.seconds());
    });
    w.day().clockHint()->click();
    QCOMPARE(shown, (QStringList{u"Vorschlag: 47 s (120 gemeinsame Durchgänge mit station_A.txt)"_s, QString()}));
    QVERIFY(enabled);
    // Index 2 is station_C.txt, the third file imported.
    QCOMPARE(w.form().state().ImportedFiles[2].clockOffsetSeconds, 47);
    // The comparison uses the corrected times, so with the offset in place no clock stands out any
    // more.
    w.day().checkClocks();
    QVERIFY(w.day().clockHint()->isHidden());

    // The split file shares no runner with the reference.
    shown.clear();
    // Without shared passages there is nothing to compare: no suggestion, a disabled button, and
    // an offset that stays 0.
    w.day().correctClock(1);
    QCOMPARE(shown, (QStringList{u"Kein Vorschlag (zu wenige gemeinsame Durchgänge)"_s, QString()}));
    QVERIFY(!enabled);
    QCOMPARE(w.form().state().ImportedFiles[1].clockOffsetSeconds, 0);

    // Another file as the reference: station_C's clock, corrected, is compared with now.
    QVERIFY(w.runFileMenuEntry(2, u"Als Bezugsdatei an den Anfang stellen"_s));
    // The chosen file moves to the front with its correction, and the others keep their order
    // behind it.
    QCOMPARE(w.form().LoadedFiles->toPlainText(), u"station_C.txt (+47 s)\nstation_A.txt\nsplit_B.txt"_s);
    // Moving a file changes the order only: still three times 120 passages.
    QCOMPARE(w.form().state().TotalLaps, 360);
    shown.clear();
    // Index 1 is station_A.txt now. Against the corrected clock of station C it needs 0 s; against
    // the uncorrected one it would be 47 s off.
    w.day().correctClock(1);
    QCOMPARE(shown, (QStringList{u"Vorschlag: 0 s (120 gemeinsame Durchgänge mit station_C.txt)"_s, QString()}));
    QVERIFY(w.errors.errors.isEmpty());
}

// Notices from the file system can be missing, so the same test runs with them and with polling
// alone.
void TestEventDay::watchTakesEveryLineOnce_data()
{
    QTest::addColumn<bool>("notifications");
    QTest::newRow("notices and polling") << true;
    QTest::newRow("polling alone, as on a network share") << false;
}

// A station writes in bursts that cut lines anywhere, while the window watches: every complete
// line is taken once, and the last half line waits.
void TestEventDay::watchTakesEveryLineOnce()
{
    QFETCH(bool, notifications);
    QTemporaryDir dir;
    Window w;
    w.watcher().setNotifications(notifications);
    const QString path = writeFile(dir.filePath(u"station3.txt"_s), lapLines(5, 0, 'C'));
    w.prompt.next = path;
    w.day().watchStation();
    w.settle();
    QCOMPARE(w.form().state().TotalLaps, 5);
    // 10:00:00 is the window's clock when the lines came in; the last of the five lines itself
    // says 10:00:04.
    QCOMPARE(w.fileList(), QStringList{u"station3.txt – beobachtet, zuletzt 10:00:00"_s});

    // 150 complete lines and the start of one more, which has no line break and must not be taken.
    const QByteArray more = lapLines(150, 5, 'C') + "0001   11:0";
    QRandomGenerator random(3);
    // Cuts the bytes as randomBursts() does, with a seed of its own.
    std::vector<qsizetype> bursts;
    for (qsizetype left = more.size(); left > 0;) {
        bursts.push_back(std::min(left, qsizetype(random.bounded(1, 160))));
        left -= bursts.back();
    }
    QProcess station;
    // After -c and the script comes the shell's own name as $0, so the path arrives as $1, the
    // file the bursts go to.
    station.start(u"/bin/sh"_s, {u"-c"_s, burstScript(more, bursts), u"sh"_s, path});
    QVERIFY(station.waitForStarted());
    // Waits with the event loop turning, so the window takes lines while the station writes. A
    // blocking wait for the process would bring them all in one read.
    QTRY_VERIFY_WITH_TIMEOUT(station.state() == QProcess::NotRunning, 60000);
    QCOMPARE(station.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.form().state().TotalLaps, 155, 10000);
    // One more poll takes nothing more: the half line waits for its break.
    w.poll();
    QCOMPARE(w.form().state().TotalLaps, 155);
    // The bursts go into the one file of the list; they do not become files of their own.
    QCOMPARE(w.form().state().ImportedFiles.size(), std::size_t(1));
    QCOMPARE(w.form().listing(), listingOf(lapLines(5, 0, 'C') + lapLines(150, 5, 'C')));
    // The bytes kept end with the last complete line. The half line is missing here, so a later
    // read can take it whole.
    QCOMPARE(*w.watcher().takenBytes(0), lapLines(5, 0, 'C') + lapLines(150, 5, 'C'));
    QVERIFY(w.errors.warnings.isEmpty());
}

// Follows one watch through its states: running, stopped at a bad line, resumed, not readable,
// ended by a shortened file, resumed again, ended by the user.
void TestEventDay::watchStopsAndResumes()
{
    QTemporaryDir dir;
    Window w;
    // Without notices a read starts only where the test asks for one, so the state between two
    // steps is certain.
    w.watcher().setNotifications(false);
    const QString path = writeFile(dir.filePath(u"station3.txt"_s), lapLines(2, 0, 'C'));
    w.watch(path);
    QCOMPARE(w.fileMenuEntries(0),
             (QStringList{u"Uhrzeit korrigieren…"_s, u"Als Bezugsdatei an den Anfang stellen (aus)"_s,
                          u"Beobachten beenden"_s}));

    // A bad number stops before its line; the lines before it are taken.
    writeFile(path, "0003   10:00:05   C\r\n00x4   10:00:06   C\r\n0005   10:00:07   C\r\n", QIODevice::Append);
    w.now = w.now.addSecs(42);
    w.poll();
    // Two lines from the start and 0003; neither the bad line nor the good one behind it is taken.
    QCOMPARE(w.form().state().TotalLaps, 3);
    QCOMPARE(
        w.errors.warnings,
        (QStringList{u"Die Beobachtung von station3.txt ist angehalten: ''00x4'' ist kein gültiger Integer-Wert."_s,
                     u"Datei station3.txt, Zeile 4. Die Zeilen davor sind übernommen. \"Beobachten fortsetzen\" im "
                     "Kontextmenü der Dateiliste versucht es erneut."_s}));
    QCOMPARE(w.fileList(), QStringList{u"station3.txt – Beobachtung angehalten"_s});
    QCOMPARE(w.redEntries(), w.fileList());
    // A stopped watch is not read again by itself, so the warning does not come back with each
    // poll: two entries are still one warning.
    w.poll();
    QCOMPARE(w.errors.warnings.size(), 2);

    // The station wrote the line anew: resumed, the rest is taken.
    QByteArray bytes = lapLines(2, 0, 'C') + "0003   10:00:05   C\r\n0004   10:00:06   C\r\n0005   10:00:07   C\r\n";
    // The lines taken before are unchanged and the corrected line has the same length, so the file
    // is not shorter and reading can go on behind the third line.
    writeFile(path, bytes);
    QVERIFY(w.runFileMenuEntry(0, u"Beobachten fortsetzen"_s));
    w.settle();
    QCOMPARE(w.form().state().TotalLaps, 5);
    QCOMPARE(w.fileList(), QStringList{u"station3.txt – beobachtet, zuletzt 10:00:42"_s});
    QVERIFY(w.redEntries().isEmpty());

    // A clock correction of a watched file works from the bytes taken, even when the file is gone.
    QVERIFY(QFile::remove(path));
    // Moves the kept bytes by one hour. The file has just been deleted, so a correction that read
    // the disk would lose the five passages.
    w.day().setClockOffset(0, 3600);
    QCOMPARE(w.form().listing().first(), u"0001 11:00:00_C"_s);
    QCOMPARE(w.form().state().TotalLaps, 5);
    // A missing file does not end the watch; the entry only says that it cannot be read, and the
    // file may come back.
    w.poll();
    QCOMPARE(w.fileList().first(), u"station3.txt (+3600 s) – beobachtet, nicht lesbar"_s);

    // Shorter than taken: the watch ends, nothing taken goes.
    writeFile(path, lapLines(1, 0, 'C'));
    // One line of 21 bytes against the 105 already taken. The place to read on from is gone, so
    // the watch ends, but the five passages stay.
    w.poll();
    // Index 2 is the text of the second warning.
    QCOMPARE(w.errors.warnings.value(2),
             u"Die Beobachtung von station3.txt ist beendet: Die Datei %1 ist kürzer geworden, als sie schon gelesen "
             "war."_s.arg(path));
    QCOMPARE(w.form().state().TotalLaps, 5);

    // Ended by the user: nothing more is taken.
    bytes += "0006   10:00:08   C\r\n";
    // Five known lines and a sixth: the file is longer than what was taken again, so the ended
    // watch can be resumed and takes only the sixth.
    writeFile(path, bytes);
    QVERIFY(w.runFileMenuEntry(0, u"Beobachten fortsetzen"_s));
    w.settle();
    QCOMPARE(w.form().state().TotalLaps, 6);
    QVERIFY(w.runFileMenuEntry(0, u"Beobachten beenden"_s));
    QCOMPARE(w.fileList(), QStringList{u"station3.txt (+3600 s) – Beobachtung beendet"_s});
    // Added after the user ended the watch; the total must stay at 6 after the poll.
    writeFile(path, "0007   10:00:09   C\r\n", QIODevice::Append);
    w.poll();
    QCOMPARE(w.form().state().TotalLaps, 6);
}

void TestEventDay::watchOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
}

// A pipe has no end and would never deliver one; a folder has no lines.
void TestEventDay::watchOnlyRegularFiles()
{
    // Makes a folder or a pipe under the same name and tries to watch it. Both must be refused
    // with a message and leave no entry in the list.
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"station"_s);
    if (kind == u"folder"_s) {
        QVERIFY(QDir(dir.path()).mkdir(u"station"_s));
    } else {
        QProcess mkfifo;
        mkfifo.start(u"mkfifo"_s, {path});
        // Where the command is missing or fails, the pipe row is skipped and not counted as a
        // failure.
        if (!mkfifo.waitForFinished() || mkfifo.exitCode() != 0)
            QSKIP("no mkfifo here");
    }
    Window w;
    w.prompt.next = path;
    w.day().watchStation();
    w.settle();
    QCOMPARE(w.errors.errors.value(0),
             u"Die Datei \"%1\" ist keine gewöhnliche Datei und kann nicht beobachtet werden."_s.arg(path));
    QVERIFY(w.form().state().ImportedFiles.empty());
    // No read may be left behind: opening a pipe for reading can wait without end for a writer.
    QVERIFY(!w.watcher().isReading());
}

// The window goes on while a watched file's read hangs; the lines come when the read does.
void TestEventDay::stalledReadBlocksNothing()
{
    // The first two lines are taken by the normal reader; the gate comes in only afterwards, so
    // just the second read hangs.
    QTemporaryDir dir;
    Window w;
    w.watcher().setNotifications(false);
    const QString path = writeFile(dir.filePath(u"station3.txt"_s), lapLines(2, 0, 'C'));
    w.watch(path);
    QCOMPARE(w.form().state().TotalLaps, 2);

    auto gate = std::make_shared<Gate>();
    w.watcher().setReader(Gate::reader(gate));
    writeFile(path, lapLines(3, 2, 'C'), QIODevice::Append);
    // pollAll() and not w.poll(), which would wait for the read that the gate is holding.
    w.watcher().pollAll();
    // Waits until the read has really begun, so that the steps below happen while it hangs.
    QTRY_COMPARE(gate->reads.load(), 1);
    // The event loop turns, and the window takes other work meanwhile.
    bool turned = false;
    // Fires only if the event loop comes round, which a read on the window's own thread would
    // prevent.
    QTimer::singleShot(0, &w.window, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    // An import during the hanging read: 2 watched passages and this one make 3.
    w.form().importFile(writeFile(dir.filePath(u"station1.txt"_s), "0009   09:00:00   A\r\n"));
    QCOMPARE(w.form().state().TotalLaps, 3);
    QVERIFY(w.watcher().isReading());
    // Polled again while its read hangs: no second read of the same file.
    w.watcher().pollAll();
    QCoreApplication::processEvents();
    QCOMPARE(gate->reads.load(), 1);

    // The held read comes back with all three added lines, 6 passages in total.
    gate->release();
    w.settle();
    QCOMPARE(w.form().state().TotalLaps, 6);
    QCOMPARE(*w.watcher().takenBytes(0), lapLines(2, 0, 'C') + lapLines(3, 2, 'C'));
    // The late lines belong to station3.txt, although another file joined the list in the
    // meantime.
    QCOMPARE(w.fileList(), (QStringList{u"station3.txt – beobachtet, zuletzt 10:00:00"_s, u"station1.txt"_s}));
    // One more read after the late one must not take the same lines again.
    w.poll();
    QCOMPARE(w.form().state().TotalLaps, 6);
    QVERIFY(w.errors.warnings.isEmpty());
    QVERIFY(w.errors.errors.isEmpty());
}

// A read that comes back after its window has closed is dropped.
void TestEventDay::stalledReadOutlivesTheWindow()
{
    // The window closes while its first read waits at the gate, and the read ends only afterwards.
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath(u"station3.txt"_s), lapLines(2, 0, 'C'));
    auto gate = std::make_shared<Gate>();
    {
        Window w;
        w.watcher().setReader(Gate::reader(gate));
        // Calls the watcher directly, since the helper w.watch() would wait for a read that cannot
        // end yet.
        w.watcher().watch(path);
        QTRY_COMPARE(gate->reads.load(), 1);
        // The file joins the list with its first read, so it is still empty here.
        QVERIFY(w.form().state().ImportedFiles.empty());
    }
    // The gate opens only after the window is gone. A destructor that waited for its reads would
    // therefore hang at the end of the block above.
    gate->release();
    QTRY_COMPARE(gate->finished.load(), 1);
    // Lets a result that was posted late be delivered now; it must not reach the destroyed window.
    QCoreApplication::processEvents();
}

// A watch belongs to its entry in the list: taking the file out ends it, and a file already read
// in cannot be watched as well.
void TestEventDay::watchEndsWithItsFile()
{
    QTemporaryDir dir;
    Window w;
    w.watcher().setNotifications(false);
    const QString other = writeFile(dir.filePath(u"a.txt"_s), "0001   09:00:00   A\r\n");
    const QString path = writeFile(dir.filePath(u"station3.txt"_s), lapLines(3, 0, 'C'));
    w.form().importFile(other);
    w.watch(path);
    writeFile(path, lapLines(4, 3, 'C'), QIODevice::Append);
    w.poll();
    // One passage from a.txt, three from the first read and four added ones.
    QCOMPARE(w.form().state().TotalLaps, 8);

    // A file in the list already is not watched twice.
    w.day().watchStation(); // the prompt answers nothing: cancelled
    QVERIFY(w.errors.errors.isEmpty());
    w.prompt.next = other;
    w.day().watchStation();
    w.settle();
    // The message names the way out: a file has to leave the list before it can be watched.
    QCOMPARE(w.errors.errors.value(0),
             u"Die Datei a.txt ist bereits eingelesen. Um sie zu beobachten, zuerst mit "
             "\"Datei entfernen\" herausnehmen"_s);

    QCOMPARE(w.form().state().ImportedFiles.size(), std::size_t(2));

    // Index 1 is the watched file. Its passages go with it, and index 0, a.txt, must not inherit
    // the watch.
    w.form().removeImportedFile(1);
    QVERIFY(!w.watcher().isWatched(0));
    QCOMPARE(w.form().listing(), QStringList{u"0001 09:00:00_A"_s});
    // The station writes on, but nobody listens any more: only the passage of a.txt remains.
    writeFile(path, lapLines(1, 7, 'C'), QIODevice::Append);
    w.poll();
    QCOMPARE(w.form().state().TotalLaps, 1);
}

void TestEventDay::watchGoesOnAfterReopening_data()
{
    QTest::addColumn<bool>("notifications");
    QTest::newRow("notices and polling") << true;
    QTest::newRow("polling alone, as on a network share") << false;
}

// The station goes on writing while the event is closed and opened again (as after a crash of
// the laptop): every complete line is taken once, none twice, none lost.
void TestEventDay::watchGoesOnAfterReopening()
{
    // Closes the first window while the station is writing, opens the event in a second one and
    // expects the same result as one import of the complete file.
    QFETCH(bool, notifications);
    QTemporaryDir dir;
    const QString eventPath = dir.filePath(u"fest.sponsorenlauf"_s);
    const QString path = writeFile(dir.filePath(u"station3.txt"_s), lapLines(5, 0, 'C'));
    const QByteArray complete = lapLines(5, 0, 'C') + lapLines(300, 5, 'C');
    // The first five lines, 21 bytes each, are in the file already; the station adds the other 300
    // and half a line that stays untaken.
    const QByteArray more = complete.mid(5 * 21) + "0001   11:0";

    // Held by pointer, so the first window can be destroyed at a chosen moment and the second
    // opened while the station goes on.
    auto first = std::make_unique<Window>();
    first->watcher().setNotifications(notifications);
    first->prompt.next = eventPath;
    // Saved before the watch begins, so each take of this window has an event file to go to.
    first->window.events().saveEventAs();
    QCOMPARE(first->window.events().eventPath(), eventPath);
    first->prompt.next = path;
    first->day().watchStation();
    QTRY_VERIFY(!first->watcher().isReading());
    QCOMPARE(first->form().state().TotalLaps, 5);

    QProcess station;
    station.start(u"/bin/sh"_s, {u"-c"_s, burstScript(more, randomBursts(more.size(), 7)), u"sh"_s, path});
    QVERIFY(station.waitForStarted());
    // With 60 of 305 lines taken the station is normally still writing, which puts the change of
    // windows in the middle of the bursts.
    QTRY_VERIFY_WITH_TIMEOUT(first->form().state().TotalLaps >= 60, 30000);
    // Every take is in the event file before it is shown.
    const QByteArray taken = *first->watcher().takenBytes(0);
    // No event loop turns between the copy of the taken bytes and these checks, so the watcher
    // cannot add lines in between.
    const std::vector<event::StoredFile> kept = storedLapFiles(eventPath);
    QCOMPARE(kept.size(), std::size_t(1));
    QCOMPARE(kept[0].bytes, taken);
    // The stored position equals the number of bytes taken; that is where the next window reads
    // on.
    QCOMPARE(kept[0].watchPosition, std::optional<qint64>(taken.size()));
    // A line ends at its CR: a burst may stop between CR and LF, and the line is taken all the same.
    QCOMPARE(qsizetype(first->form().state().TotalLaps), taken.count('\r'));
    // Destroys the first window without saving again: the event file must already hold what the
    // second one needs.
    first.reset();

    Window second;
    second.watcher().setNotifications(notifications);
    // Opening the event takes up the watch by itself; the file is not chosen again.
    QVERIFY(second.window.events().openEventFrom(eventPath));
    QTRY_VERIFY_WITH_TIMEOUT(station.state() == QProcess::NotRunning, 60000);
    QCOMPARE(station.exitCode(), 0);
    // The 5 lines from the start and the 300 of the station.
    QTRY_COMPARE_WITH_TIMEOUT(second.form().state().TotalLaps, 305, 10000);
    second.poll();
    QCOMPARE(second.form().state().TotalLaps, 305);
    QCOMPARE(second.form().listing(), listingOf(complete));
    QCOMPARE(*second.watcher().takenBytes(0), complete);
    // The event file ends up with the same bytes as the watcher, so another start would go on from
    // there too.
    QCOMPARE(storedLapFiles(eventPath)[0].bytes, complete);
    QCOMPARE(second.fileList(), QStringList{u"station3.txt – beobachtet, zuletzt 10:00:00"_s});
    QVERIFY(second.errors.warnings.isEmpty());
    QVERIFY(second.errors.errors.isEmpty());
}

// "Beobachten beenden" is kept; work begun without an event file goes into the event saved
// later, watch included.
void TestEventDay::watchKeptInEvent()
{
    // b.txt has the numbers 0011 to 0013, so its passages do not mix with those of a.txt.
    QTemporaryDir dir;
    const QString eventPath = dir.filePath(u"fest.sponsorenlauf"_s);
    const QString a = writeFile(dir.filePath(u"a.txt"_s), lapLines(2, 0, 'A'));
    const QString b = writeFile(dir.filePath(u"b.txt"_s), lapLines(3, 10, 'B'));
    {
        Window w;
        w.watcher().setNotifications(false);
        w.watch(a);
        w.watch(b);
        writeFile(a, lapLines(1, 2, 'A'), QIODevice::Append);
        w.poll();
        // Two and three from the start and one added line, all taken before there is an event
        // file.
        QCOMPARE(w.form().state().TotalLaps, 6);
        w.prompt.next = eventPath;
        w.window.events().saveEventAs();
        const std::vector<event::StoredFile> kept = storedLapFiles(eventPath);
        QCOMPARE(kept.size(), std::size_t(2));
        QCOMPARE(kept[0].bytes, lapLines(2, 0, 'A') + lapLines(1, 2, 'A'));
        // Saving later stores the added line and the place to read on, as if the event had been
        // there from the start.
        QCOMPARE(kept[0].watchPosition, std::optional<qint64>(kept[0].bytes.size()));
        // Ends the watch of b.txt. The event file has to follow at once, without saving again.
        QVERIFY(w.runFileMenuEntry(1, u"Beobachten beenden"_s));
        // No position means that the file is not watched; its bytes stay in the event.
        QCOMPARE(storedLapFiles(eventPath)[1].watchPosition, std::nullopt);
        QCOMPARE(storedLapFiles(eventPath)[1].bytes, lapLines(3, 10, 'B'));
    }
    // Both files grow while no window is open.
    writeFile(a, lapLines(1, 3, 'A'), QIODevice::Append);
    writeFile(b, lapLines(1, 13, 'B'), QIODevice::Append);
    Window w;
    w.watcher().setNotifications(false);
    QVERIFY(w.window.events().openEventFrom(eventPath));
    // 6 stored passages and the new line of a.txt. The new line of b.txt is left out, since its
    // watch had been ended.
    QTRY_COMPARE(w.form().state().TotalLaps, 7);
    QVERIFY(w.watcher().isActive(0));
    QVERIFY(!w.watcher().isWatched(1));
    // After reopening, b.txt is shown like a file that was simply imported, with no word of the
    // watch that ended.
    QCOMPARE(w.fileList(), (QStringList{u"a.txt – beobachtet, zuletzt 10:00:00"_s, u"b.txt"_s}));
}

// Moves the clock by hand past the limit. A station is reported when it has brought nothing for
// the set minutes while another still delivers.
void TestEventDay::silentStation()
{
    QTemporaryDir dir;
    Window w;
    w.watcher().setNotifications(false);
    const QString a = writeFile(dir.filePath(u"a.txt"_s), lapLines(1, 0, 'A'));
    const QString b = writeFile(dir.filePath(u"b.txt"_s), lapLines(1, 10, 'B'));
    w.watch(a);
    w.watch(b);
    // Picked by its place as the last label of the status bar; a label added behind it would be
    // read instead.
    QLabel *status = w.window.statusBar()->findChildren<QLabel *>().last();

    // a.txt delivers at 10:04:00, while b.txt has been silent since 10:00:00.
    w.now = w.now.addSecs(4 * 60);
    writeFile(a, lapLines(1, 1, 'A'), QIODevice::Append);
    w.poll();
    w.now = w.now.addSecs(59);
    w.poll();
    QCOMPARE(status->text(), QString()); // 4 min 59 s: not yet
    // Exactly 10:05:00: the report starts at five full minutes, not after them.
    w.now = w.now.addSecs(1);
    w.poll();
    QCOMPARE(status->text(), u"Station B liefert seit 5 Minuten keine Daten."_s);
    // The text counts on with each minute. At 10:06:00 a.txt is only two minutes old and stays
    // unmarked.
    w.now = w.now.addSecs(60);
    w.poll();
    QCOMPARE(status->text(), u"Station B liefert seit 6 Minuten keine Daten."_s);
    QCOMPARE(w.redEntries(), QStringList{u"b.txt – beobachtet, zuletzt 10:00:00"_s});
    QCOMPARE(w.fileList().first(), u"a.txt – beobachtet, zuletzt 10:04:00"_s);

    // Both silent: neither is reported, since no station delivers.
    w.now = w.now.addSecs(10 * 60);
    // At 10:16:00 the silences are 12 and 16 minutes.
    w.poll();
    QCOMPARE(status->text(), QString());

    // A longer setting, then the next line clears it.
    w.watcher().setSilentMinutes(30);
    // a.txt delivers again, so b.txt alone is silent. Its 16 minutes are still below the 30 now
    // set, and nothing is reported.
    writeFile(a, lapLines(1, 2, 'A'), QIODevice::Append);
    w.poll();
    QCOMPARE(status->text(), QString());
    // A new limit takes effect at once: the next comparison runs without a poll.
    w.watcher().setSilentMinutes(1);
    QCOMPARE(status->text(), u"Station B liefert seit 16 Minuten keine Daten."_s);
    // A new line from b.txt clears both the report and the red entry.
    writeFile(b, lapLines(1, 11, 'B'), QIODevice::Append);
    w.poll();
    QCOMPARE(status->text(), QString());
    QVERIFY(w.redEntries().isEmpty());
}

// Types passages into the dialog as a helper at the track would. Each takes the window's time at
// Enter and goes into a lap file of its own with the mark H.
void TestEventDay::handEntry()
{
    QTemporaryDir dir;
    Window w;
    w.window.loadParticipantListFrom(
        writeFile(dir.filePath(u"teilnehmer.csv"_s), "Nr;Name;Vorname;Klasse\r\n42;Berg;Anna;5a\r\n"));
    w.form().importFile(writeFile(dir.filePath(u"s.txt"_s), "0042   10:13:00   A\r\n"));
    w.now.setTime(QTime(10, 15, 0));
    w.day().enterLapsByHand();
    app::HandEntryDialog *dialog = w.day().handEntryDialog();
    // The focus checks need an active window, so the test waits for it first.
    QVERIFY(dialog && QTest::qWaitForWindowActive(dialog));
    int beeps = 0;
    // Counts the warning sounds instead of playing them.
    dialog->setBeep([&beeps] { ++beeps; });
    QLineEdit *field = dialog->numberField();
    QCOMPARE(QApplication::focusWidget(), field);

    // Types into the field and presses Enter. Nothing is cleared here, so text left in the field
    // would stand before the new one.
    const auto enter = [&](const QString &text) {
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    enter(u"42"_s);
    w.now.setTime(QTime(10, 16, 30));
    enter(u"0042"_s);
    w.now.setTime(QTime(10, 16, 31));
    enter(u"7"_s);
    // The number is written with four digits whether 42 or 0042 was typed, and the time is the
    // clock's at each Enter.
    QCOMPARE(w.day().handEntries().bytes(), "0042   10:15:00   H\r\n0042   10:16:30   H\r\n0007   10:16:31   H\r\n"_ba);
    // Field empty and focused: the next number can be typed without touching the mouse.
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->text(), QString());
    QCOMPARE(w.fileList(), (QStringList{u"s.txt"_s, u"handerfassung.txt"_s}));
    QCOMPARE(w.form().listing(), (QStringList{u"0007 10:16:31_H"_s, u"0042 10:13:00_A 10:15:00_H 10:16:30_H"_s}));
    // One imported passage and three typed ones.
    QCOMPARE(w.form().state().TotalLaps, 4);

    // Newest first, with the name; within the minimum after the previous passage: too fast.
    QStringList shown;
    for (int i = 0; i < dialog->entryList()->count(); ++i)
        shown.append(dialog->entryList()->item(i)->text());
    // The imported 10:13:00 counts as the previous passage: 10:15:00 is 120 s and 10:16:30 another
    // 90 s after it, both too fast. Number 7 has no earlier passage, and no name because the
    // participant list lacks it.
    QCOMPARE(shown,
             (QStringList{u"10:16:31   0007"_s, u"10:16:30   0042   Anna Berg   zu schnell"_s,
                          u"10:15:00   0042   Anna Berg   zu schnell"_s}));
    QCOMPARE(dialog->entryList()->item(1)->foreground().color(), QColor(Qt::red));
    QCOMPARE(dialog->entryList()->item(0)->foreground().color() == QColor(Qt::red), false);

    // Numbers outside 1..3000 are refused with a sound and stay in the field.
    for (const QString &wrong : {u"0"_s, u"3001"_s, u"4a"_s, u" "_s}) {
        // Refused text stays in the field, so it is cleared before the next one is typed.
        field->clear();
        enter(wrong);
    }
    QCOMPARE(beeps, 4);
    QCOMPARE(w.form().state().TotalLaps, 4);
    // The last refused entry is the blank, still standing in the field.
    QCOMPARE(field->text(), u" "_s);

    // Ctrl+Z takes back the last passage, not the field's typing.
    field->clear();
    // A line edit has an undo of its own on this key; the dialog must get it first. The passage
    // taken back is the newest, that of number 7.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.day().handEntries().bytes(), "0042   10:15:00   H\r\n0042   10:16:30   H\r\n"_ba);
    QCOMPARE(w.form().listing(), (QStringList{u"0042 10:13:00_A 10:15:00_H 10:16:30_H"_s}));
    QCOMPARE(dialog->entryList()->count(), 2);

    // The bytes import as what was typed.
    const laps::PreparedLapFile read = laps::PrepareLapLines(
        u"handerfassung.txt"_s, laps::SplitTextLines(laps::DecodeLapFileBytes(w.day().handEntries().bytes())));
    // Reads the bytes on the same way as an imported file and finds the numbers, times and marks
    // again.
    QCOMPARE(read.numbers, (std::vector<qint16>{42, 42}));
    QCOMPARE(laps::SplitLapLine(read.lines[1]).time.toString(), u"10:16:30"_s);
    QCOMPARE(laps::SplitLapLine(read.lines[1]).mark.toString(), u"H"_s);

    // Taken out of the list, the hand file starts afresh.
    w.form().removeImportedFile(1);
    // The dialog is still open after its file, index 1, was removed; the next Enter starts a new
    // file with only the new passage.
    w.now.setTime(QTime(11, 0, 0));
    enter(u"5"_s);
    QCOMPARE(w.day().handEntries().bytes(), "0005   11:00:00   H\r\n"_ba);
    // The imported passage and the new one; the two removed with the hand file do not come back.
    QCOMPARE(w.form().state().TotalLaps, 2);
}

// Each Enter and each taking back is in the event file at once, in the lap file format; the
// entries come back with the event.
void TestEventDay::handEntryKeptInEvent()
{
    QTemporaryDir dir;
    const QString eventPath = dir.filePath(u"fest.sponsorenlauf"_s);
    // Finds the hand file by its flag and not by its name. The two other answers are no lap lines,
    // so a wrong name and a missing file each fail with a readable text.
    const auto stored = [&eventPath]() -> QByteArray {
        for (const event::StoredFile &file : storedLapFiles(eventPath))
            if (file.byHand)
                return file.name == u"handerfassung.txt"_s ? file.bytes : QByteArray("wrong name");
        return QByteArray("none");
    };
    {
        Window w;
        w.prompt.next = eventPath;
        // Saved before the first entry, so that the event file can be checked after each Enter.
        w.window.events().saveEventAs();
        w.now.setTime(QTime(10, 15, 0));
        w.day().enterLapsByHand();
        app::HandEntryDialog *dialog = w.day().handEntryDialog();
        QVERIFY(dialog);
        QLineEdit *field = dialog->numberField();
        QTest::keyClicks(field, u"42"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(stored(), "0042   10:15:00   H\r\n"_ba);
        w.now.setTime(QTime(10, 16, 30));
        QTest::keyClicks(field, u"42"_s);
        // The Enter key of the number pad has to work like Return.
        QTest::keyClick(field, Qt::Key_Enter);
        w.now.setTime(QTime(10, 17, 0));
        // The highest number accepted, taken back again below.
        QTest::keyClicks(field, u"3000"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(stored(), "0042   10:15:00   H\r\n0042   10:16:30   H\r\n3000   10:17:00   H\r\n"_ba);
        // Taking back removes the line from the event file too, so it would not return after a
        // restart.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stored(), "0042   10:15:00   H\r\n0042   10:16:30   H\r\n"_ba);
    }
    // Opened after the first window is gone, so the entries can only come from the event file.
    Window w;
    QVERIFY(w.window.events().openEventFrom(eventPath));
    QCOMPARE(w.day().handEntries().bytes(), "0042   10:15:00   H\r\n0042   10:16:30   H\r\n"_ba);
    QCOMPARE(w.form().listing(), QStringList{u"0042 10:15:00_H 10:16:30_H"_s});
    w.now.setTime(QTime(10, 20, 0));
    w.day().enterLapsByHand();
    app::HandEntryDialog *dialog = w.day().handEntryDialog();
    QVERIFY(dialog);
    QStringList shown;
    for (int i = 0; i < dialog->entryList()->count(); ++i)
        shown.append(dialog->entryList()->item(i)->text());
    // The dialog lists the entries of the earlier window too. 10:16:30 is 90 s after 10:15:00 and
    // too fast; the first has no passage before it, and no participant list is loaded for names.
    QCOMPARE(shown, (QStringList{u"10:16:30   0042   zu schnell"_s, u"10:15:00   0042"_s}));
    QTest::keyClicks(dialog->numberField(), u"7"_s);
    QTest::keyClick(dialog->numberField(), Qt::Key_Return);
    // The same file goes on.
    QCOMPARE(w.fileList(), QStringList{u"handerfassung.txt"_s});
    // The new line joins the stored ones in the same file, behind them.
    QCOMPARE(stored(), "0042   10:15:00   H\r\n0042   10:16:30   H\r\n0007   10:20:00   H\r\n"_ba);
}

// A clock correction and the settings of the day are the event's: kept, and back on opening.
void TestEventDay::correctionAndSettingsKeptInEvent()
{
    // The first block makes the changes and the second window has to find them, with the station
    // file deleted in between.
    QTemporaryDir dir;
    const QString eventPath = dir.filePath(u"fest.sponsorenlauf"_s);
    const QString station =
        writeFile(dir.filePath(u"station2.txt"_s), "0042   23:59:50   A\r\n0007   12:04:10   B\r\n");
    const QString reference = writeFile(dir.filePath(u"station1.txt"_s), "0042   23:00:00   A\r\n");
    {
        Window w;
        w.form().importFile(reference);
        w.form().importFile(station);
        w.prompt.next = eventPath;
        w.window.events().saveEventAs();
        // The reference clock chosen is kept as the first file.
        w.form().moveFileToFront(1);
        // Each call swaps the two files. After three of them station2.txt is in front, so the
        // event file has to follow each move and not just the first.
        w.form().moveFileToFront(1);
        w.form().moveFileToFront(1);
        QCOMPARE(storedLapFiles(eventPath)[0].name, u"station2.txt"_s);
        // Takes out station1.txt, now at index 1, so the correction below concerns index 0.
        w.form().removeImportedFile(1);
        w.day().setClockOffset(0, 12);
        QCOMPARE(storedLapFiles(eventPath)[0].clockOffsetSeconds, 12);
        // Answers only if the limits offered are 1 and 60; otherwise it cancels, and the 12
        // minutes expected further down would be missing.
        w.day().setNumberPrompt([](const QString &, const QString &, int, int low, int high) {
            return low == 1 && high == 60 ? std::optional<int>(12) : std::nullopt;
        });
        w.day().chooseSilentMinutes();
        w.day().displayMenu()->actions().at(1)->trigger(); // "Nur Startnummern zeigen"
        QVERIFY(w.errors.errors.isEmpty());
    }
    // Gone from the disk: the event's bytes are what counts.
    QVERIFY(QFile::remove(station));
    Window w;
    QVERIFY(w.window.events().openEventFrom(eventPath));
    QCOMPARE(w.fileList(), QStringList{u"station2.txt (+12 s)"_s});
    QCOMPARE(w.form().listing(), (QStringList{u"0007 12:04:22_B"_s, u"0042 00:00:02_A"_s}));
    QCOMPARE(w.watcher().silentMinutes(), 12);
    QVERIFY(w.day().displayMenu()->actions().at(1)->isChecked());

    // Counts from the original times again: 12:04:10 less an hour is 11:04:10, with nothing of the
    // 12 s left. It works without the file on the disk.
    w.day().setClockOffset(0, -3600);
    QCOMPARE(w.form().listing(), (QStringList{u"0007 11:04:10_B"_s, u"0042 22:59:50_A"_s}));
    QCOMPARE(storedLapFiles(eventPath)[0].clockOffsetSeconds, -3600);
    QVERIFY(w.errors.errors.isEmpty());

    // Switched off again: kept at once.
    w.day().displayMenu()->actions().at(1)->trigger();
    // Opened after the switch, so it sees what the switch has written. Off is stored as "0" and
    // not by removing the setting.
    event::EventFile reader(eventPath, event::EventFile::Access::ReadOnly);
    QCOMPARE(reader.read(false).setting(event::keys::AudienceNumbersOnly), std::optional<QString>(u"0"_s));

    // A new event begins with the settings of every start.
    w.day().displayMenu()->actions().at(1)->trigger();
    QVERIFY(w.day().displayMenu()->actions().at(1)->isChecked());
    // The box was ticked just before, so finding it off afterwards shows that the new event resets
    // it.
    w.window.events().newEvent();
    QCOMPARE(w.watcher().silentMinutes(), app::EventDay::DefaultSilentMinutes);
    QVERIFY(!w.day().displayMenu()->actions().at(1)->isChecked());
    QCOMPARE(w.form().state().ImportedFiles.size(), std::size_t(0));
}

// Chosen before the work is an event, the settings of the day wait for it: the event saved holds
// them, and opening it brings them back.
void TestEventDay::settingsOfTheDayKeptUntilSaved()
{
    // The settings are chosen first and the event is saved afterwards, the other way round from
    // the test above.
    QTemporaryDir dir;
    const QString eventPath = dir.filePath(u"fest.sponsorenlauf"_s);
    {
        Window w;
        w.day().setNumberPrompt([](const QString &, const QString &, int, int, int) { return std::optional<int>(12); });
        w.day().chooseSilentMinutes();
        w.day().displayMenu()->actions().at(1)->trigger(); // "Nur Startnummern zeigen"
        w.prompt.next = eventPath;
        w.window.events().saveEventAs();
        QVERIFY(w.errors.errors.isEmpty());
        // Read while the window is still open: the values were written by saving and not on
        // closing.
        const event::EventContents saved = event::EventFile(eventPath, event::EventFile::Access::ReadOnly).read(false);
        QCOMPARE(saved.setting(event::keys::SilentMinutes), std::optional<QString>(u"12"_s));
        QCOMPARE(saved.setting(event::keys::AudienceNumbersOnly), std::optional<QString>(u"1"_s));
    }
    Window w;
    // A new window has the default before the event is opened, so the 12 found afterwards come
    // from the event and not from the application's settings.
    QCOMPARE(w.watcher().silentMinutes(), app::EventDay::DefaultSilentMinutes);
    QVERIFY(w.window.events().openEventFrom(eventPath));
    QCOMPARE(w.watcher().silentMinutes(), 12);
    QVERIFY(w.day().displayMenu()->actions().at(1)->isChecked());
}

// Follows the view from opening through a change of the laps to leaving full screen.
void TestEventDay::audienceFollows()
{
    QTemporaryDir dir;
    Window w;
    w.window.loadParticipantListFrom(
        writeFile(dir.filePath(u"teilnehmer.csv"_s), "Nr;Name;Vorname;Klasse\r\n1;Berg;Anna;5a\r\n2;Klein;Ben;6b\r\n"));
    w.form().importFile(writeFile(dir.filePath(u"s.txt"_s),
                                  "0001   10:00:00   A\r\n0001   10:05:00   A\r\n"
                                  "0002   10:00:00   A\r\n0003   10:00:00   A\r\n"));
    w.day().showAudienceView();
    app::AudienceView *view = w.day().audienceView();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QVERIFY(view->windowState() & Qt::WindowFullScreen);
    QCOMPARE(view->windowTitle(), u"Anzeige für Zuschauer – Auswertung Sponsorenlauf"_s);
    QCOMPARE(view->totalLabel()->text(), u"4"_s);
    // Runner 3 is not in the participant list and goes under "ohne Klasse".
    QCOMPARE(view->shownClasses(), (QStringList{u"5a"_s, u"6b"_s, u"ohne Klasse"_s}));
    // Runners 2 and 3 have one lap each and share rank 2. The parts are rank, number, first name
    // where it is known, and laps.
    QCOMPARE(view->shownRunners(), (QStringList{u"1. 1 Anna: 2"_s, u"2. 2 Ben: 1"_s, u"2. 3: 1"_s}));
    w.day().setNumbersOnly(true);
    QCOMPARE(view->shownRunners(), (QStringList{u"1. 1: 2"_s, u"2. 2: 1"_s, u"2. 3: 1"_s}));

    // A change reaches the view within a second, not at once.
    w.day().refreshNow();
    w.form().importFile(writeFile(dir.filePath(u"t.txt"_s), "0002   10:06:00   B\r\n0002   10:12:00   B\r\n"));
    // No event loop has turned since the import, so a view that followed at once would already
    // show 6 here.
    QCOMPARE(view->totalLabel()->text(), u"4"_s);
    QTRY_COMPARE_WITH_TIMEOUT(view->totalLabel()->text(), u"6"_s, 5000);
    // With 10:00, 10:06 and 10:12 runner 2 has three laps and passes runner 1.
    QCOMPARE(view->shownRunners().first(), u"1. 2: 3"_s);

    // Esc leaves full screen; the view stays open.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!view->isFullScreen());
    QVERIFY(view->isVisible());
}

// Uses the view alone, without the window, and fills it with long names and large numbers. Sizes
// of text and space are then measured on a screen of 1920 by 1080.
void TestEventDay::audienceReadableAt1080p()
{
    app::AudienceView view;
    view.setTitle(u"Sponsorenlauf der Grundschule am Lindenplatz 2026"_s);
    sponsoring::AudienceFigures figures;
    figures.totalCounted = 123456;
    // 14 classes from "Klasse 1a" to "Klasse 4b", four to a year, with values from 1000 to 2261.
    for (int i = 0; i < 14; ++i)
        figures.classes.push_back({u"Klasse %1%2"_s.arg(i / 4 + 1).arg(QChar(u'a' + i % 4)), 1000 + 97 * i});
    // Ten runners with four-digit numbers and a long first name, so the rows need much width.
    for (int i = 0; i < 10; ++i)
        figures.top.push_back({i + 1, 2990 + i, u"Maximilian-Alexander"_s, 250 - i});
    view.setFigures(figures);
    // First on a small screen, as when it opens before it is moved to the projector.
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.resize(1920, 1080);
    // A new size can arrive later through the window system, so it is waited for.
    QTRY_COMPARE(view.size(), QSize(1920, 1080));
    // Lets the layout and font changes caused by the new size finish before anything is measured.
    QApplication::processEvents();

    QVERIFY(view.totalLabel()->font().pointSizeF() >= 120);
    int labels = 0;
    for (QLabel *label : view.findChildren<QLabel *>()) {
        // Hidden and empty labels show nothing, so neither size nor count applies to them.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        ++labels;
        QVERIFY2(label->font().pointSizeF() >= 32, qPrintable(label->text()));
        // Nothing cut off.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->text()));
        QVERIFY2(label->fontMetrics().height() <= label->contentsRect().height(), qPrintable(label->text()));
    }
    // Pins the number of labels measured: a text that vanished would otherwise escape the checks
    // in the loop.
    QCOMPARE(labels, 1 + 2 + 1 + 20);
    QChart *chart = view.chart();
    QVERIFY(!chart->legend()->isVisible());
    QVERIFY(chart->title().isEmpty());
    int axes = 0;
    for (QAbstractAxis *axis : chart->axes()) {
        // Only axes with visible labels count, and there must be exactly one, as checked below.
        if (!axis->isVisible() || !axis->labelsVisible())
            continue;
        ++axes;
        QVERIFY(axis->labelsFont().pointSizeF() >= 32);
        QVERIFY(!axis->labelsTruncated());
    }
    QCOMPARE(axes, 1);
    // The bars' numbers are grouped by thousands, as the total is.
    QVERIFY2(view.shownChartTexts().contains(u"1.000"_s), qPrintable(view.shownChartTexts().join(u' ')));
    QCOMPARE(view.totalLabel()->text(), u"123.456"_s);
    for (QAbstractSeries *series : chart->series()) {
        // The cast gives null for another kind of series, which the check reports instead of
        // crashing on it.
        auto *bars = qobject_cast<QHorizontalBarSeries *>(series);
        QVERIFY(bars && bars->isLabelsVisible());
        for (QBarSet *set : bars->barSets())
            QVERIFY(set->labelFont().pointSizeF() >= 32);
    }

    // More classes than fit at that size come a page at a time, each of them once.
    QStringList seen = view.shownClasses();
    QVERIFY(seen.size() < 14);
    // Collects page after page until 14 names are there. A page that repeated a class would reach
    // 14 too early and fail the comparison below.
    while (seen.size() < 14) {
        view.nextPage();
        seen += view.shownClasses();
    }
    QStringList all;
    for (const sponsoring::AudienceClass &c : figures.classes)
        all.append(c.label);
    // Compares names and order, so the pages have to follow the order of the figures as given.
    QCOMPARE(seen, all);
}

QTEST_MAIN(TestEventDay)
#include "test_eventday.moc"
