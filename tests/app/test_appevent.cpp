// The window's event file: saved with everything read so far, every later change written at
// once, opened again with the same figures after the station files are gone; a second window,
// a bad file or a failed write never loses what is open; work in no file is asked about.
#include "app/appwindow.h"
#include "app/errordisplay.h"
#include "app/eventcontroller.h"
#include "app/filedialogs.h"
#include "app/mainwindow.h"
#include "app/questionprompt.h"
#include "event/eventfile.h"
#include "event/eventlock.h"
#include "event/sqlite.h"

#include "platform/errors.h"
#include <sqlite3.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#if !defined(Q_OS_WIN)
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using event::EventFile;

namespace {

// Answers the file dialogs from a queue; an empty queue cancels.
struct FakePrompt final : app::FilePrompt {
    // Answers are handed out in the order they were queued, whatever the mode or title of the
    // dialog, so a test queues them in the order its dialogs will open.
    std::deque<QString> answers;
    std::optional<QString> ask(Mode, const QString &, const QString &, const QString &) override
    {
        if (answers.empty())
            return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Collects messages instead of showing boxes, so a test can run unattended and compare them. The
// detail of an error is dropped. A warning adds two entries, so a size of 2 means one warning,
// with its detail at index 1.
struct FakeErrors final : app::ErrorDisplay {
    QStringList errors;
    QStringList warnings; // message, then detail
    void showError(const QString &message, const QString &) override { errors.append(message); }
    void showWarning(const QString &message, const QString &detail) override { warnings << message << detail; }
};

// Both kinds of question land in the same list, in the order asked, so comparing that list also
// proves that no other of these questions came up. The default for unsaved work is Cancel: a test
// that wants the window to go on must set another answer.
struct FakeQuestions final : app::QuestionPrompt {
    QStringList asked;
    bool answer = true;
    SaveAnswer saveAnswer = SaveAnswer::Cancel;
    bool confirm(const QString &question) override
    {
        asked.append(question);
        return answer;
    }
    // Answers as if the choice were cancelled and leaves no trace in the list of questions.
    std::optional<int> chooseItem(const QString &, const QString &, const QStringList &) override
    {
        return std::nullopt;
    }
    SaveAnswer askToSave(const QString &question) override
    {
        asked.append(question);
        return saveAnswer;
    }
};

// Without texts set, the prompt counts as cancelled.
struct FakeTexts final : app::DocumentTextsPrompt {
    std::optional<documents::DocumentTexts> texts;
    std::optional<documents::DocumentTexts> ask() override { return texts; }
};

// A real application window with its dialogs replaced by the fakes above. The window is declared
// last and so destroyed first: it holds pointers to the fakes, which must still exist while it
// shuts down.
struct Window {
    FakePrompt prompt;
    FakeErrors errors;
    FakeQuestions questions;
    FakeTexts texts;
    std::unique_ptr<app::AppWindow> window;

    Window()
    {
        app::WindowSeams seams;
        // These are addresses of this object's own members, so a Window has to stay where it was
        // constructed.
        seams.filePrompt = &prompt;
        seams.errorDisplay = &errors;
        seams.questions = &questions;
        seams.documentTexts = &texts;
        window = std::make_unique<app::AppWindow>(seams);
        window->show();
    }
    app::TForm1 &form() { return window->form(); }
    app::EventController &events() { return window->events(); }
    QString shownFiles() { return form().LoadedFiles->toPlainText(); }
    QString listing() { return form().Ergebnis->toPlainText(); }
    // Runs the real menu action with the given dialog answer. The result says whether the window
    // has an event file afterwards, so it proves a successful save only when the window had none
    // before.
    bool saveAs(const QString &answer)
    {
        prompt.answers.push_back(answer);
        window->action(u"Veranstaltung speichern unter…"_s)->trigger();
        return !window->events().eventPath().isEmpty();
    }
};

// Returns the path so that a fixture can be written inside a member initialiser. A failure ends
// the whole run through qFatal, since QVERIFY returns without a value and cannot be used in a
// function with a result. The flush belongs to the check because a write error may show up only
// when the buffer goes out.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// The marker for a failed read keeps a missing file from passing as an empty one in a comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Opens the file separately from the window, read only, and closes it again at the end of the
// statement. The tests thus see what has reached the disk, not what the window remembers, even
// while the window has the event open.
event::EventContents contentsOf(const QString &path)
{
    return EventFile(path, EventFile::Access::ReadOnly).read();
}

// Covers the lap files in their stored order; participant and sponsor lists are not among them.
QStringList namesOf(const event::EventContents &contents)
{
    QStringList names;
    for (const event::StoredFile &file : contents.lapFiles)
        names.append(file.name);
    return names;
}

// Station files and lists of a small event.
struct Inputs {
    // Must stay the first member: the initialisers below run in declaration order and write into
    // this folder. It is deleted with everything in it when the object goes, so tests declare
    // Inputs before Window, which lets the window close its event while the folder still exists.
    QTemporaryDir dir;
    // Runner 1 passes twice, 240 s apart, and runner 2 once. These three lines are the 3 laps
    // expected where station1 is the only file read.
    QString station1 = writeFile(dir.filePath(u"station1.txt"_s),
                                 "0001   10:00:00   A\r\n0002   10:00:30   A\r\n0001   10:04:00   A\r\n");
    // The last two readings of runner 1 are just 60 s apart, below the minimum of 150 s that some
    // tests set. Together with station1 this makes six lines, the "6" expected after reopening.
    QString station2 = writeFile(dir.filePath(u"station2.txt"_s),
                                 "0002   10:05:00   B\r\n0001   10:08:00   B\r\n0001   10:09:00   B\r\n");
    QString station3 = writeFile(dir.filePath(u"station3.txt"_s), "0003   10:00:00   C\r\n0003   10:05:00   C\r\n");
    QString participants =
        writeFile(dir.filePath(u"teilnehmer.csv"_s), "Nr;Name;Vorname\r\n1;Berg;Anna\r\n2;Klein;Ben\r\n");
    // Four rows but three different sponsors, as Oma stands in the first and the last. Numbered by
    // first appearance they are 1 Oma, 2 Autohaus and 3 Bäckerei, which is why the tests expect
    // three numbers with Bäckerei at index 2.
    QString sponsors =
        writeFile(dir.filePath(u"sponsoren.csv"_s),
                  "Nr;Sponsor;Betrag je Runde\r\n1;Oma;1\r\n2;Autohaus;0,50\r\n1;Bäckerei;2\r\n2;Oma;1\r\n");
    QString path(const QString &name) const { return dir.filePath(name); }
};

} // namespace

// Qt Test runs each private slot as a test; a slot with the suffix _data supplies the rows for the
// slot of the same name, which then runs once per row. The names initTestCase and init are
// reserved for the preparation before the whole run and before each single run.
class TestAppEvent : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;

private Q_SLOTS:
    // Runs once, before any window exists. A default-constructed QSettings finds its place through
    // these two names, and setPath moves file-based settings into the temporary folder, so the
    // list of recent events does not mix with that of a real user.
    void initTestCase()
    {
        QVERIFY(settingsDir_.isValid());
        QCoreApplication::setOrganizationName(u"sponsorenlauf-test"_s);
        QCoreApplication::setApplicationName(u"sponsorenlauf-test"_s);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    }

    // Runs before each test and each data row. Recent events are kept in the settings and would
    // otherwise carry over: menuEntries needs an empty list, recentFiles an exact one. The sync
    // writes the clearing out before a window reads the settings.
    void init()
    {
        QSettings settings;
        settings.clear();
        settings.sync();
    }

    void menuEntries()
    {
        Window w;
        QStringList texts;
        // Compares only the first six entries, so entries further down can change without touching
        // this test. A separator has no text and is shown as "|"; the "&" marking a keyboard
        // mnemonic is removed.
        for (QAction *action : w.window->fileMenu()->actions().mid(0, 6))
            texts.append(action->isSeparator() ? u"|"_s : action->text().remove(u'&'));
        QCOMPARE(texts,
                 (QStringList{u"Neue Veranstaltung"_s, u"Veranstaltung öffnen…"_s, u"Veranstaltung speichern unter…"_s,
                              u"Zuletzt geöffnet"_s, u"|"_s, u"Datei hinzufügen…"_s}));
        QCOMPARE(w.window->action(u"Veranstaltung öffnen…"_s)->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
        // Disabled because init has just emptied the settings, so there is no recent event to
        // offer.
        QVERIFY(!w.window->action(u"Zuletzt geöffnet"_s)->isEnabled());
        // Without an event file the window is the one of every start.
        QCOMPARE(w.window->windowTitle(), u"Auswertung Sponsorenlauf"_s);
        QCOMPARE(w.events().eventPath(), QString());
    }

    // Saved with everything read so far; after that every change is in the file at once.
    void saveAsThenEveryChangeWritten()
    {
        Inputs in;
        Window w;
        w.form().importFile(in.station1);
        w.form().importFile(in.station2);
        w.window->loadParticipantListFrom(in.participants);
        w.window->loadSponsorListFrom(in.sponsors);
        // Differs from the starting value of 180, so the 150 read back from the file can only come
        // from this change.
        w.form().Mindestzeit->setValue(150);
        // The answer has no suffix on purpose: the file must still be created as
        // fest.sponsorenlauf, and the title shows the name without the suffix.
        QVERIFY(w.saveAs(in.path(u"fest"_s)));
        const QString path = in.path(u"fest.sponsorenlauf"_s);
        QCOMPARE(w.events().eventPath(), path);
        QCOMPARE(w.window->windowTitle(), u"fest – Auswertung Sponsorenlauf"_s);
        QCOMPARE(w.errors.errors, QStringList());

        event::EventContents c = contentsOf(path);
        QVERIFY(event::IsValidEventCode(c.code));
        QCOMPARE(namesOf(c), (QStringList{u"station1.txt"_s, u"station2.txt"_s}));
        // The original path is stored beside the content, but the content is what counts later:
        // the bytes are compared with the source files to show that they were taken over
        // unchanged.
        QCOMPARE(c.lapFiles[0].path, in.station1);
        QCOMPARE(c.lapFiles[1].bytes, readFile(in.station2));
        QCOMPARE(c.participants->bytes, readFile(in.participants));
        QCOMPARE(c.sponsors->bytes, readFile(in.sponsors));
        QCOMPARE(c.minLapSeconds(), 150);
        // Nobody touched this setting, so 9 is the starting value, stored all the same.
        QCOMPARE(c.columns(), 9);
        QCOMPARE(c.sponsorNumbers.size(), std::size_t(3));
        QCOMPARE(c.sponsorNumbers[2].sponsor.name, u"Bäckerei"_s);
        QCOMPARE(app::EventController::recentFiles(), QStringList{path});

        // From here on there is no further save: each step makes one change in the window and
        // reads the file right after it.
        w.form().importFile(in.station3);
        QCOMPARE(namesOf(contentsOf(path)), (QStringList{u"station1.txt"_s, u"station2.txt"_s, u"station3.txt"_s}));
        w.form().removeImportedFile(0);
        QCOMPARE(namesOf(contentsOf(path)), (QStringList{u"station2.txt"_s, u"station3.txt"_s}));
        w.form().Spaltenzahl->setValue(5);
        QCOMPARE(contentsOf(path).columns(), 5);
        // Oma is known from the first list, Neu is not. The numbers 1 to 3 are taken, so Neu gets
        // 4, although Autohaus and Bäckerei are missing from this list: a number once given is not
        // handed to another sponsor.
        const QString other =
            writeFile(in.path(u"andere.csv"_s), "Nr;Sponsor;Betrag je Runde\r\n1;Neu;1\r\n1;Oma;2\r\n");
        w.window->loadSponsorListFrom(other);
        c = contentsOf(path);
        QCOMPARE(c.sponsors->bytes, readFile(other));
        QCOMPARE(c.sponsorNumbers.back().number, 4);
        QCOMPARE(c.sponsorNumbers.back().sponsor.name, u"Neu"_s);
        // The texts asked for the documents.
        w.texts.texts = documents::DocumentTexts{u"Lauf 2026"_s, u"12. Juni 2026"_s, u"Danke!\nIhre Schule"_s};
        // The queue of file dialog answers is empty by now, so a file dialog opened here is
        // cancelled. The texts must be in the event regardless of whether any certificate was
        // written.
        w.window->saveCertificates();
        c = contentsOf(path);
        QCOMPARE(c.setting(event::keys::Title), u"Lauf 2026"_s);
        QCOMPARE(c.setting(event::keys::Date), u"12. Juni 2026"_s);
        QCOMPARE(c.setting(event::keys::LetterText), u"Danke!\nIhre Schule"_s);
        // "Neu beginnen" takes the laps out, and keeps lists and settings.
        w.form().RestartClick();
        c = contentsOf(path);
        QCOMPARE(namesOf(c), QStringList());
        QCOMPARE(c.columns(), 5);
        QVERIFY(c.participants.has_value());
        QCOMPARE(w.errors.errors, QStringList());
    }

    // Opened again in another window after the station files are gone: the same figures.
    void openGivesTheSameWindow()
    {
        Inputs in;
        const QString path = in.path(u"fest.sponsorenlauf"_s);
        // Declared outside the block because they must outlive the first window: they are the
        // figures the second one is measured against.
        QString listing, files, status;
        std::vector<event::NumberedSponsor> numbers;
        {
            Window w;
            w.form().importFile(in.station1);
            w.form().importFile(in.station2);
            w.window->loadParticipantListFrom(in.participants);
            w.window->loadSponsorListFrom(in.sponsors);
            w.form().Mindestzeit->setValue(150);
            w.form().Spaltenzahl->setValue(3);
            QVERIFY(w.saveAs(path));
            listing = w.listing();
            files = w.shownFiles();
            status = w.window->statusLabel()->text();
            numbers = w.events().sponsorNumbers();
        }
        // The end of the block destroyed the window, and that must also release the lock, or
        // opening the event below would be refused as open elsewhere.
        QVERIFY(!QFile::exists(event::EventLock::lockPathOf(path)));
        // With the sources deleted, whatever the second window shows can only come from the event
        // file itself.
        for (const QString &input : {in.station1, in.station2, in.participants, in.sponsors})
            QVERIFY(QFile::remove(input));

        Window w;
        w.prompt.answers.push_back(path);
        // Goes through the menu and the file dialog, while most later tests call openEventFrom
        // directly.
        w.window->action(u"Veranstaltung öffnen…"_s)->trigger();
        QCOMPARE(w.errors.errors, QStringList());
        QCOMPARE(w.errors.warnings, QStringList());
        QCOMPARE(w.events().eventPath(), path);
        QCOMPARE(w.window->windowTitle(), u"fest – Auswertung Sponsorenlauf"_s);
        QCOMPARE(w.listing(), listing);
        QCOMPARE(w.shownFiles(), files);
        QCOMPARE(w.form().Runden->text(), u"6"_s);
        QCOMPARE(w.window->statusLabel()->text(), status);
        // The box and the state used for counting hold the minimum separately, so both are
        // checked: a box showing 150 over a count made with 180 would be wrong.
        QCOMPARE(w.form().Mindestzeit->value(), 150);
        QCOMPARE(w.form().state().MinLapSeconds, 150);
        QCOMPARE(w.form().Spaltenzahl->value(), 3);
        QVERIFY(w.events().sponsorNumbers() == numbers);
        // Opening wrote nothing back: no second copy of a setting, no change at all.
        QCOMPARE(contentsOf(path).columns(), 3);
        // And the opened event takes changes as before.
        w.form().removeImportedFile(1);
        QCOMPARE(namesOf(contentsOf(path)), QStringList{u"station1.txt"_s});

        // The same event under another name is the one open already: nothing to refuse or ask.
        QStringList others{in.path(u"weich.sponsorenlauf"_s)};
        // A symbolic link has another path but leads to the same file, so comparing the path texts
        // is not enough to recognise it.
        QVERIFY(QFile::link(path, others[0]));
#if !defined(Q_OS_WIN)
        others.append(in.path(u"hart.sponsorenlauf"_s));
        // A hard link is harder still: neither name points to the other, so resolving links does
        // not help and the identity of the file itself has to be compared. encodeName gives the
        // bytes the system call expects for a file name.
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(others[1]).constData()), 0);
#endif
        for (const QString &other : std::as_const(others)) {
            // The path must remain the one the event was first opened under, not change to the
            // link's name.
            w.events().openEventFrom(other);
            QCOMPARE(w.errors.errors, QStringList());
            QCOMPARE(w.questions.asked, QStringList());
            QCOMPARE(w.events().eventPath(), path);
        }
    }

    // A second window, a file that is no event and a damaged one: refused with a message, and
    // what the window holds stays as it was.
    void refusedOpenKeepsTheWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("open in another window") << u"locked"_s;
        QTest::newRow("no event") << u"text"_s;
        QTest::newRow("damaged") << u"damaged"_s;
    }

    void refusedOpenKeepsTheWindow()
    {
        QFETCH(QString, how);
        Inputs in;
        const QString path = in.path(u"fest.sponsorenlauf"_s);
        // In the row "locked" this window stays alive to the end of the test and keeps its lock.
        // In the other rows it is closed first, so the file can be overwritten with nobody holding
        // it.
        Window first;
        first.form().importFile(in.station1);
        QVERIFY(first.saveAs(path));
        QString message = u"Die Veranstaltung \"%1\" ist bereits in einem anderen Fenster geöffnet."_s.arg(path);
        if (how != u"locked") {
            first.window.reset();
            if (how == u"text") {
                writeFile(path, "0001   10:00:00   A\r\n");
                message = u"Die Datei \"%1\" ist keine Veranstaltung."_s.arg(path);
            } else {
                QFile file(path);
                // The first 4096 bytes stay as they are, and the SQLite header with them. The file
                // therefore still looks like a database and the damage is met further in, which
                // separates this row from "no event".
                QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(4096));
                QCOMPARE(file.write(QByteArray(4096, '\x33')), qint64(4096));
                message = u"Die Veranstaltung \"%1\" ist beschädigt."_s.arg(path);
            }
        }
        Window second;
        // This window has unsaved work of its own. The refused open must neither replace it nor
        // ask about it, hence the empty list of questions below.
        second.form().importFile(in.station2);
        const QString listing = second.listing();
        QVERIFY(!second.events().openEventFrom(path));
        QCOMPARE(second.errors.errors, QStringList{message});
        QCOMPARE(second.listing(), listing);
        QCOMPARE(second.shownFiles(), u"station2.txt"_s);
        QCOMPARE(second.window->windowTitle(), u"Auswertung Sponsorenlauf"_s);
        QCOMPARE(second.questions.asked, QStringList());
        // A refused open holds no lock: the first window still has its own, or none is left.
        QCOMPARE(QFile::exists(event::EventLock::lockPathOf(path)), how == u"locked");
    }

    // A change that cannot be written is not made, and says so.
    void failedWriteChangesNothing()
    {
        Inputs in;
        const QString path = in.path(u"fest.sponsorenlauf"_s);
        Window w;
        w.form().importFile(in.station1);
        w.window->loadParticipantListFrom(in.participants);
        QVERIFY(w.saveAs(path));
        const QStringList before = w.form().LoadedFiles->toPlainText().split(u'\n');
        const QString status = w.window->statusLabel()->text();
        // SQLite cannot make its journal where a folder of that name stands.
        QVERIFY(QDir(in.dir.path()).mkdir(u"fest.sponsorenlauf-journal"_s));
        // Only this beginning is compared with startsWith; the cause that may follow is left open.
        const QString failed = u"Die Änderung wurde nicht gespeichert. Die Veranstaltung \"%1\" kann nicht geändert "
                               "werden. "_s.arg(path);

        w.form().importFile(in.station2);
        // The error count grows by exactly one per refused change through this test: 1, 2, 3, 4. A
        // larger step would mean that one change was reported twice.
        QCOMPARE(w.errors.errors.size(), 1);
        QVERIFY2(w.errors.errors.last().startsWith(failed), qPrintable(w.errors.errors.last()));
        QCOMPARE(w.form().LoadedFiles->toPlainText().split(u'\n'), before);
        QCOMPARE(w.form().state().ImportedFiles.size(), std::size_t(1));

        w.form().Spaltenzahl->setValue(4);
        QCOMPARE(w.errors.errors.size(), 2);
        QVERIFY2(w.errors.errors.last().startsWith(failed), qPrintable(w.errors.errors.join(u"|"_s)));
        // The box had already taken the 4 and must be put back to 9. The count of 2 above also
        // shows that putting it back did not start a second failing write.
        QCOMPARE(w.form().Spaltenzahl->value(), 9);
        QCOMPARE(w.form().state().ColumnsPerLine, 9);

        w.window->loadSponsorListFrom(in.sponsors);
        QCOMPARE(w.errors.errors.size(), 3);
        // The list itself was readable; it is dropped because the event could not take it, so that
        // the window and the file keep saying the same.
        QVERIFY(!w.window->sponsorList().has_value());
        QCOMPARE(w.window->statusLabel()->text(), status);

        // Removing is a change like adding: the file stays in the window because it is still in
        // the event.
        w.form().removeImportedFile(0);
        QCOMPARE(w.errors.errors.size(), 4);
        QCOMPARE(w.form().state().ImportedFiles.size(), std::size_t(1));

        // Once the disk takes it again (here: SQLite may make its journal), so does the event,
        // which holds the state before the failed changes.
        QVERIFY(QDir(in.dir.path()).rmdir(u"fest.sponsorenlauf-journal"_s));
        const event::EventContents kept = contentsOf(path);
        QCOMPARE(namesOf(kept), QStringList{u"station1.txt"_s});
        QCOMPARE(kept.columns(), 9);
        QVERIFY(!kept.sponsors);
        // The same import as at the start of the failures now goes through, and the count stays at
        // 4. The refused attempt left nothing behind that would get in its way.
        w.form().importFile(in.station2);
        QCOMPARE(w.errors.errors.size(), 4);
        QCOMPARE(namesOf(contentsOf(path)), (QStringList{u"station1.txt"_s, u"station2.txt"_s}));
    }

    // A minimum lap time the file refuses: the box, the laps and the session stay at the one the
    // event holds, and so do the figures; once the file takes it, they all follow.
    void refusedMinimumKeepsTheFigures()
    {
        Inputs in;
        const QString path = in.path(u"fest.sponsorenlauf"_s);
        Window w;
        w.form().importFile(in.station1);
        QVERIFY(w.saveAs(path));
        // The label may be filled in only after the event loop has run, so this waits for the
        // starting minimum of 180 s to appear. Taking the text earlier could compare against an
        // unfinished label.
        QTRY_VERIFY(w.window->figuresLabel()->text().contains(u"180 s"_s));
        const QString figures = w.window->figuresLabel()->text();
        QVERIFY(QDir(in.dir.path()).mkdir(u"fest.sponsorenlauf-journal"_s));

        w.form().Mindestzeit->setValue(300);
        // One error for one change: setting the box back from 300 to 180 must not count as another
        // change to be written.
        QCOMPARE(w.errors.errors.size(), 1);
        // The minimum is held in three places, the box, the form's state and the session, and each
        // has to be back at 180.
        QCOMPARE(w.form().Mindestzeit->value(), 180);
        QCOMPARE(w.form().state().MinLapSeconds, 180);
        QCOMPARE(w.events().session().minLapSeconds(), 180);
        QCOMPARE(w.window->figuresLabel()->text(), figures);

        QVERIFY(QDir(in.dir.path()).rmdir(u"fest.sponsorenlauf-journal"_s));
        w.form().Mindestzeit->setValue(300);
        QCOMPARE(w.errors.errors.size(), 1);
        QCOMPARE(contentsOf(path).minLapSeconds(), 300);
        QCOMPARE(w.form().state().MinLapSeconds, 300);
        // Checked without waiting, unlike the first look at the label, so the new figures have to
        // be there when setValue returns.
        QVERIFY2(w.window->figuresLabel()->text().contains(u"300 s"_s), qPrintable(w.window->figuresLabel()->text()));
    }

    // Quitting or a new event with work in no file asks; the answer decides.
    void unsavedWorkIsAsked_data()
    {
        // The columns say what is done, how the question is answered, whether the save dialog gets
        // a file name, and then the two results: whether the window goes on and whether a file
        // exists.
        QTest::addColumn<bool>("quit"); // else "Neue Veranstaltung"
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveDialogAnswers");
        QTest::addColumn<bool>("goesOn"); // the window closed, or started anew
        QTest::addColumn<bool>("saved");
        using A = app::QuestionPrompt::SaveAnswer;
        QTest::newRow("quit, cancel") << true << int(A::Cancel) << false << false << false;
        QTest::newRow("quit, discard") << true << int(A::Discard) << false << true << false;
        QTest::newRow("quit, save") << true << int(A::Save) << true << true << true;
        // Choosing to save and then cancelling the dialog has to act like Cancel. Going on here
        // would lose the laps that the user wanted to keep.
        QTest::newRow("quit, save, dialog cancelled") << true << int(A::Save) << false << false << false;
        QTest::newRow("new event, cancel") << false << int(A::Cancel) << false << false << false;
        QTest::newRow("new event, discard") << false << int(A::Discard) << false << true << false;
        QTest::newRow("new event, save") << false << int(A::Save) << true << true << true;
    }

    void unsavedWorkIsAsked()
    {
        QFETCH(bool, quit);
        QFETCH(int, answer);
        QFETCH(bool, saveDialogAnswers);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        Inputs in;
        const QString path = in.path(u"fest.sponsorenlauf"_s);
        Window w;
        w.form().importFile(in.station1);
        // Moves the setting away from 180, so the check at the end can tell a window that started
        // anew (180) from one that stayed as it was (120).
        w.form().Mindestzeit->setValue(120);
        w.questions.saveAnswer = app::QuestionPrompt::SaveAnswer(answer);
        // In the rows without an answer the queue stays empty, which cancels the save dialog.
        if (saveDialogAnswers)
            w.prompt.answers.push_back(path);
        if (quit)
            w.window->close();
        else
            w.window->action(u"Neue Veranstaltung"_s)->trigger();
        QCOMPARE(w.questions.asked, QStringList{app::EventController::unsavedQuestion()});
        QCOMPARE(w.errors.errors, QStringList());
        QCOMPARE(QFile::exists(path), saved);
        if (saved)
            QCOMPARE(namesOf(contentsOf(path)), QStringList{u"station1.txt"_s});
        if (quit) {
            // A refused close leaves the window visible. The checks after this branch concern a
            // window started anew, so the quit rows end here.
            QCOMPARE(w.window->isVisible(), !goesOn);
            return;
        }
        // A new event is the start state: nothing read, the starting settings, no file.
        QCOMPARE(w.form().state().ImportedFiles.empty(), goesOn);
        QCOMPARE(w.form().Mindestzeit->value(), goesOn ? 180 : 120);
        // True in each of the remaining rows: after Cancel there was no event file to begin with,
        // and after a new start there is none any more.
        QCOMPARE(w.window->windowTitle(), u"Auswertung Sponsorenlauf"_s);
        QCOMPARE(w.events().eventPath(), QString());
        // The event saved on the way is closed again.
        QVERIFY(!QFile::exists(event::EventLock::lockPathOf(path)));
    }

    // Nothing to lose, nothing asked: an empty window, or everything in an event file.
    void nothingToLoseNothingAsked()
    {
        Inputs in;
        {
            Window w;
            w.window->close();
            QVERIFY(!w.window->isVisible());
            QCOMPARE(w.questions.asked, QStringList());
        }
        Window w;
        w.form().importFile(in.station1);
        QVERIFY(w.saveAs(in.path(u"fest.sponsorenlauf"_s)));
        w.window->action(u"Neue Veranstaltung"_s)->trigger();
        QCOMPARE(w.questions.asked, QStringList());
        QVERIFY(w.form().state().ImportedFiles.empty());
        // The closed event is free for another window.
        event::EventLock lock(in.path(u"fest.sponsorenlauf"_s));
        // The counterpart to the silent cases: work that is in no file again brings the question,
        // exactly once. Discard is needed here because the default answer would keep the window
        // open.
        w.form().importFile(in.station2);
        w.questions.saveAnswer = app::QuestionPrompt::SaveAnswer::Discard;
        w.window->close();
        QCOMPARE(w.questions.asked, QStringList{app::EventController::unsavedQuestion()});
    }

    // A stored file this version no longer reads is named; the rest of the event opens.
    void storedFileThatNoLongerImports()
    {
        Inputs in;
        const QString path = in.path(u"alt.sponsorenlauf"_s);
        {
            // Builds the event directly instead of through a window, since an import would refuse
            // the bad files and they could not get into it. The block ends before the window opens
            // the event, so the builder is gone by then.
            event::NewEventFile file(path, u"K7Q2"_s);
            event::StoredFile good{0, u"station1.txt"_s, in.station1, readFile(in.station1), {}};
            // The first line is valid, the second has the number 3001, which the import refuses.
            // One bad line leaves out the whole file: the lap count below is 3, all from station1,
            // and not 4.
            event::StoredFile bad{0,
                                  u"station9.txt"_s,
                                  u"/media/stick/station9.txt"_s,
                                  "0001   10:00:00   A\r\n3001   10:00:00   A\r\n",
                                  {}};
            // Number 1 is given to two participants, so the list is refused as a whole and the
            // window has none.
            event::StoredFile list{0, u"teilnehmer.csv"_s, in.participants, "Nr;Name\r\n1;A\r\n1;B\r\n", {}};
            file.file().addLapFile(good);
            file.file().addLapFile(bad);
            file.file().setList(event::ListKind::Participants, list);
            file.commit();
        }
        Window w;
        QVERIFY(w.events().openEventFrom(path));
        QCOMPARE(w.shownFiles(), u"station1.txt"_s);
        QCOMPARE(w.form().state().TotalLaps, 3);
        QVERIFY(!w.window->participantList());
        // Two entries are one warning: both files are named in a single message, and its detail
        // has one line per file with the cause.
        QCOMPARE(w.errors.warnings.size(), 2);
        QCOMPARE(w.errors.warnings[0],
                 u"Die Veranstaltung \"%1\" ist geöffnet, aber nicht alles in ihr lässt sich mit "
                 "dieser Programmversion lesen. Es fehlen: station9.txt, teilnehmer.csv"_s.arg(path));
        // As the message box shows it: a sentence that ends, not "Es fehlt:.".
        QVERIFY(app::ComposeErrorBox(w.errors.warnings[0], u"sponsorenlauf"_s)
                    .text.endsWith(u"Es fehlen: station9.txt, teilnehmer.csv."_s));
        const QStringList missing = w.errors.warnings[1].split(u'\n');
        QCOMPARE(missing.size(), 2);
        QCOMPARE(missing[0], u"station9.txt: ''3001'' ist keine gültige Teilnehmernummer. (Zeile 2)"_s);
        QVERIFY2(missing[1].startsWith(u"teilnehmer.csv: "_s), qPrintable(missing[1]));
        // Removing the file that is shown takes the right one out of the event.
        w.form().removeImportedFile(0);
        // The file that could not be read was not deleted by opening the event. It stays stored
        // although the window does not show it, and removing another file must not take it along.
        QCOMPARE(namesOf(contentsOf(path)), QStringList{u"station9.txt"_s});
    }

    // A stored file with a changed byte is named with its cause; the rest of the event opens.
    void damagedStoredFile_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("taken out") << true;
        QTest::newRow("kept") << false;
    }

    // A damaged stored file costs that file only; taken out, the event opens whole again.
    void damagedStoredFile()
    {
        QFETCH(bool, remove);
        Inputs in;
        const QString path = in.path(u"fest.sponsorenlauf"_s);
        {
            Window first;
            first.form().importFile(in.station1);
            first.form().importFile(in.station2);
            QVERIFY(first.saveAs(path));
        }
        QByteArray bytes = readFile(path);
        // Finds the content of station2 inside the raw event file, where it lies unchanged and in
        // one piece. A result of -1 would mean it was not found.
        const qsizetype at = bytes.indexOf(readFile(in.station2));
        QVERIFY(at > 0);
        // Picks a digit that differs from the one there, so the byte really changes while the
        // length stays the same and the database remains intact. In "0002   10:05:00" offset 10 is
        // the first digit of the minutes, which gives 10:75:00. The expected message speaks of the
        // checksum and not of a bad time, so the checksum has to be compared before the content is
        // read as laps.
        bytes[at + 10] = bytes[at + 10] == '7' ? '8' : '7';
        writeFile(path, bytes);

        // Message and detail, in the order in which FakeErrors records them.
        const QStringList warnings{u"Die Veranstaltung \"%1\" ist geöffnet, aber gespeicherte Dateien in ihr sind "
                                   "beschädigt und fehlen: station2.txt"_s.arg(path),
                                   u"Die gespeicherte Rundendatei \"station2.txt\" ist beschädigt. Ihr Inhalt passt "
                                   "nicht mehr zu der Prüfsumme, die beim Speichern berechnet wurde."_s};
        {
            Window w;
            // The answer decides only whether the damaged file is taken out; the event opens
            // either way.
            w.questions.answer = remove;
            QVERIFY(w.events().openEventFrom(path));
            QCOMPARE(w.errors.errors, QStringList());
            QCOMPARE(w.shownFiles(), u"station1.txt"_s);
            QCOMPARE(w.errors.warnings, warnings);
            QCOMPARE(w.questions.asked,
                     QStringList{u"Die beschädigten Dateien aus der Veranstaltung entfernen? Sonst bleiben sie in "
                                 u"ihr und fehlen bei jedem Öffnen: station2.txt"_s});
        }
        // Opening a second time shows what the answer did to the file: after removal there is no
        // warning left, otherwise the very same warning comes again.
        Window again;
        QVERIFY(again.events().openEventFrom(path));
        QCOMPARE(again.errors.errors, QStringList());
        QCOMPARE(again.shownFiles(), u"station1.txt"_s);
        QCOMPARE(again.errors.warnings, remove ? QStringList() : warnings);
    }

    void olderVersion_data()
    {
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("upgraded") << true;
        QTest::newRow("declined") << false;
    }

    // An event of an older version opens only after the user agreed to its upgrade; declined, the
    // file stays as it was.
    void olderVersion()
    {
        QFETCH(bool, upgrade);
        Inputs in;
        const QString path = in.path(u"alt.sponsorenlauf"_s);
        // Works on a copy because an upgrade rewrites the file, and the stored sample has to stay
        // at its old version for the next run.
        QVERIFY(QFile::copy(QStringLiteral(TEST_DATA "/event/version1-stations.sponsorenlauf"), path));
        const QByteArray before = readFile(path);
        Window w;
        w.questions.answer = upgrade;
        // Declining makes openEventFrom return false, yet it is no error: the lists of errors and
        // warnings stay empty in both rows.
        QCOMPARE(w.events().openEventFrom(path), upgrade);
        QCOMPARE(w.questions.asked, QStringList{app::EventController::upgradeQuestion(path)});
        QCOMPARE(w.errors.errors, QStringList());
        QCOMPARE(w.errors.warnings, QStringList());
        if (upgrade) {
            QCOMPARE(w.shownFiles(), u"station1.txt\nstation2.txt"_s);
            // The 2 comes from the old event; the starting value would be 9, so the settings
            // survived the upgrade.
            QCOMPARE(w.form().Spaltenzahl->value(), 2);
            QCOMPARE(EventFile(path, EventFile::Access::ReadOnly).version(), event::EventSchemaVersion);
        } else {
            QCOMPARE(w.events().eventPath(), QString());
            // Compared byte by byte, so even a look at the file that changed nothing visible but
            // wrote to it would fail here.
            QCOMPARE(readFile(path), before);
        }
    }

    // The six events opened or saved last, newest first; choosing one opens it.
    void recentFiles()
    {
        Inputs in;
        Window w;
        QStringList paths;
        // Seven events are one more than the list holds, so lauf1 has to drop out. Each path is
        // put in front, which leaves lauf7 at index 0 and lauf4 at index 3.
        for (int i = 1; i <= 7; ++i) {
            w.form().importFile(in.station1);
            paths.prepend(in.path(u"lauf%1.sponsorenlauf"_s.arg(i)));
            QVERIFY(w.saveAs(paths.front()));
            // Closes the event and empties the window, so the next round has to import again and
            // its saveAs starts without an event path.
            w.window->action(u"Neue Veranstaltung"_s)->trigger();
        }
        QVERIFY(w.events().openEventFrom(paths[3]));
        QStringList expected = paths.mid(0, 6);
        // The six newest are lauf7 to lauf2. Opening lauf4 again moves it to the front instead of
        // listing it twice: 4, 7, 6, 5, 3, 2.
        expected.move(3, 0);
        QCOMPARE(app::EventController::recentFiles(), expected);

        // The new window gets the list from the settings, not from the first window, which still
        // has lauf4 open.
        Window other;
        QMenu *recent = other.window->action(u"Zuletzt geöffnet"_s)->menu();
        QVERIFY(recent->isEnabled());
        QCOMPARE(recent->actions().size(), 6);
        // The entries are numbered from 1, so index 1 carries "2", with "&" making that digit its
        // key in the menu.
        QCOMPARE(recent->actions()[1]->text(), u"&2 %1"_s.arg(expected[1]));
        // Takes the second entry, lauf7, because the first one is still locked by the other window
        // and would be refused.
        recent->actions()[1]->trigger();
        QCOMPARE(other.events().eventPath(), expected[1]);
        QCOMPARE(other.errors.errors, QStringList());
    }
};

// Supplies main with the application object that the widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAppEvent)
#include "test_appevent.moc"
