/*
 * Ties the main window, its session and an event file together. Opening locks and reads a file,
 * asks the user what must be asked, then binds the file to the session and plays its contents into
 * the window; saving gathers the contents, writes a new file and goes on in that one. file_ is
 * null as long as no event is open: then work can be unsaved, the texts live in the application's
 * QSettings, and the payment methods throw. While the window is being filled, applying_ keeps the
 * spin boxes' signals from being taken for the user's entries.
 */
#include "app/eventcontroller.h"

#include "session/receiptrecords.h"

#include "app/errordisplay.h"
#include "app/eventwindow.h"
#include "app/mainwindow.h"
#include "app/savecommands.h"
#include "event/eventfile.h"
#include "event/eventlock.h"
#include "laps/textlines.h"
#include "output/inputguard.h"
#include "payments/statementfile.h"
#include "session/storedinput.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>

#include <algorithm>
#include <future>
#include <utility>

namespace app {

namespace {

const QString kRecentKey = QStringLiteral("Veranstaltungen/Zuletzt");

// The event's texts and where the texts dialog remembers each.
const std::pair<QStringView, QString> kTextKeys[] = {
    {event::keys::Title, textkeys::Title},
    {event::keys::Date, textkeys::Date},
    {event::keys::LetterText, textkeys::LetterText},
    {event::keys::LetterTextZero, textkeys::ZeroLetterText},
    {event::keys::ReminderText, textkeys::ReminderText},
    {event::keys::PayeeName, textkeys::PayeeName},
    {event::keys::PayeeIban, textkeys::PayeeIban},
    {event::keys::PayeeBic, textkeys::PayeeBic},
    {event::keys::PayeeAddress, textkeys::PayeeAddress},
};

bool sameFile(const QString &a, const QString &b)
{
    if (QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath())
        return true;
    // Another spelling, a symbolic or a hard link: the same file on the disk.
    const std::optional<output::FileIdentity> identity = output::IdentityOf(a, false);
    // The first test matters: two files without an identity would compare equal, as two empty
    // optionals do, and two missing files would pass for the same one.
    return identity && identity == output::IdentityOf(b, false);
}

QString withSuffix(QString path)
{
    // The suffix is compared without regard to case, so a name that has it in capitals does not
    // get a second one.
    if (!path.endsWith(event::EventFileSuffix, Qt::CaseInsensitive))
        path += event::EventFileSuffix;
    return path;
}

} // namespace

// Shows the open event's texts and keeps the ones accepted in it.
class EventController::TextsPrompt final : public DocumentTextsPrompt {
public:
    TextsPrompt(EventController &events, DocumentTextsPrompt *inner) : events_(events), inner_(inner) {}
    std::optional<documents::DocumentTexts> ask() override
    {
        // The texts dialog reads QSettings when it opens, so the event's texts must be there
        // before ask(). If the user cancels, the event stays as it is, but what was seeded remains
        // in QSettings.
        events_.seedTexts();
        std::optional<documents::DocumentTexts> texts = inner_->ask();
        if (texts)
            events_.storeTexts(*texts);
        return texts;
    }

private:
    EventController &events_;
    // Borrowed from the caller of documentTexts(), not deleted here, so it must live as long as
    // this prompt is used.
    DocumentTextsPrompt *inner_;
};

QString EventController::unsavedQuestion()
{
    return QStringLiteral("Die Auswertung ist nicht als Veranstaltung gespeichert. Speichern?");
}

// The spin boxes' values are taken here, before any event can change them; newEvent() goes back to
// them through startSettings(). The main window is the QObject parent and thus deletes the
// controller.
EventController::EventController(EventWindow &window, QMenu *fileMenu)
    : QObject(&window.mainWindow()),
      window_(window),
      openDialog_(FilePrompt::Mode::Open, window.form().filePrompt()),
      saveDialog_(FilePrompt::Mode::Save, window.form().filePrompt()),
      recentMenu_(new QMenu(QStringLiteral("Zu&letzt geöffnet"), fileMenu)),
      startMinLapSeconds_(window.form().Mindestzeit->value()),
      startColumns_(window.form().Spaltenzahl->value())
{
    // The window numbers its sponsors before it is saved as an event, so the event keeps them.
    session_.setNumbersSponsors(true);
    startSettings();
    // Each command is inserted before the action that was first, so the new ones stand at the top
    // in the order of the calls below. In an empty menu value(0) is null, and insertAction() then
    // appends.
    QAction *first = fileMenu->actions().value(0);
    const auto insert = [&](const QString &text, void (EventController::*command)(), const QKeySequence &shortcut) {
        auto *action = new QAction(text, fileMenu);
        action->setShortcut(shortcut);
        fileMenu->insertAction(first, action);
        connect(action, &QAction::triggered, this, command);
    };
    insert(QStringLiteral("Neue &Veranstaltung"), &EventController::newEvent, {});
    insert(QStringLiteral("Veranstaltung ö&ffnen…"), &EventController::openEvent,
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    insert(QStringLiteral("Veranstaltung spei&chern unter…"), &EventController::saveEventAs, {});
    fileMenu->insertMenu(first, recentMenu_);
    fileMenu->insertSeparator(first);
    // The list is read again at every showing, because another window may have changed it in
    // QSettings.
    connect(recentMenu_, &QMenu::aboutToShow, this, &EventController::fillRecentMenu);
    // The first filling cannot wait for aboutToShow: it also decides whether the submenu is
    // enabled, and a disabled submenu is not opened.
    fillRecentMenu();

    TForm1 &form = window_.form();
    // From here on the form reports its lap files to this object, through adding(), removing() and
    // the other overrides below.
    form.setLapChanges(this);
    connect(form.Mindestzeit, &SpinEdit::changed, this,
            [this] { settingChanged(event::keys::MinLapSeconds, window_.form().Mindestzeit->value()); });
    connect(form.Spaltenzahl, &SpinEdit::changed, this,
            [this] { settingChanged(event::keys::Columns, window_.form().Spaltenzahl->value()); });
}

EventController::~EventController()
{
    // The form holds a plain pointer to this object, which would dangle if the form used it after
    // this.
    window_.form().setLapChanges(nullptr);
}

bool EventController::hasUnsavedWork() const
{
    // With an event open nothing counts as unsaved, since changes go into its file as they are
    // made. Without one, lap files or a list count; a changed minimum lap time or number of
    // columns alone does not.
    return !file_ && (!session_.lapFiles().empty() || session_.storedParticipants() || session_.storedSponsors());
}

// True means that the caller may replace or close the evaluation. "Save" gives the result of
// saveAs(), so cancelling the file dialog or a failed saving stops the caller just as "Cancel"
// does.
bool EventController::confirmDiscard()
{
    if (!hasUnsavedWork())
        return true;
    switch (window_.form().questions().askToSave(unsavedQuestion())) {
    case QuestionPrompt::SaveAnswer::Save:
        return saveAs();
    case QuestionPrompt::SaveAnswer::Discard:
        return true;
    case QuestionPrompt::SaveAnswer::Cancel:
        break;
    }
    return false;
}

bool EventController::mayClose()
{
    // Stays false when the question or the saving throws: after a shown error the window remains
    // open and the work is kept.
    bool may = false;
    RunHandler(window_.form().errorDisplay(), [this, &may] { may = confirmDiscard(); });
    return may;
}

void EventController::newEvent()
{
    RunHandler(window_.form().errorDisplay(), [this] {
        if (!confirmDiscard())
            return;
        TForm1 &form = window_.form();
        // Setting the spin boxes below emits their changed signal; with applying_ set,
        // settingChanged() ignores it.
        applying_ = true;
        form.replaceLaps([](laps::LapState &) {});
        session_.clear();
        // Must follow clear() and come before the spin boxes are set, because these take their
        // values from the session.
        startSettings();
        window_.listsChanged();
        form.Mindestzeit->setValue(session_.minLapSeconds());
        form.Spaltenzahl->setValue(session_.columns());
        applying_ = false;
        // The session was attached to this object by a plain pointer, so it is cleared above
        // before the file is destroyed. The lock goes after the file, which is thus locked until
        // it is closed.
        file_.reset();
        lock_.reset();
        path_.clear();
        statementFiles_.clear();
        statementCounts_.clear();
        // Reads path_, which therefore has to be cleared first for the window to get its plain
        // title back.
        updateTitle();
        Q_EMIT eventChanged();
    });
}

void EventController::openEvent()
{
    bool chosen = false;
    // Only the file dialog runs in this handler. openEventFrom() has one of its own, so an error
    // in opening is shown there.
    RunHandler(window_.form().errorDisplay(), [this, &chosen] { chosen = openDialog_.execute(); });
    if (chosen)
        openEventFrom(openDialog_.fileName());
}

// Returns true only when the event was newly opened. A refusal, a cancelled question, an error and
// an event that is open already all give false, and no eventChanged is sent.
bool EventController::openEventFrom(const QString &path)
{
    bool opened = false;
    RunHandler(window_.form().errorDisplay(), [this, &path, &opened] {
        if (file_ && sameFile(path, path_))
            return;
        // Every refusal comes before anything of the window changes.
        auto lock = std::make_unique<event::EventLock>(path);
        // Declared after the lock, so when a later step returns or throws, the file is closed
        // before its lock is released.
        auto file = std::make_unique<event::EventFile>(path, event::EventFile::Access::ReadWrite);
        event::EventContents contents = file->read(true);
        // Asked after the file has been read, so that an unreadable file costs the user no
        // question. If the answer is to save, file_ is by now the event just saved, and take()
        // below replaces it.
        if (!confirmDiscard())
            return;
        // An older file is changed only with the user's consent; refusing leaves it as it was. The
        // contents are read a second time because those read above describe the file before the
        // upgrade.
        if (file->needsUpgrade()) {
            if (!window_.form().questions().confirm(upgradeQuestion(path)))
                return;
            file->upgrade();
            contents = file->read(true);
        }
        // Has to come before apply(), which names the event by path_ in its warnings and needs
        // file_ to offer the removal of damaged files.
        take(std::move(lock), std::move(file), path, contents.code);
        apply(contents);
        rememberRecent(path);
        opened = true;
    });
    // Sent after the handler, when path, title, session and window all belong to the new event.
    if (opened)
        Q_EMIT eventChanged();
    return opened;
}

QString EventController::upgradeQuestion(const QString &path)
{
    return QStringLiteral("Die Veranstaltung \"%1\" wurde mit einer älteren Programmversion gespeichert. Zum Öffnen "
                          "wird sie auf diese Version umgestellt; ältere Programmversionen können sie danach nicht "
                          "mehr öffnen. Umstellen und öffnen?")
        .arg(path);
}

// Plays the contents into the window and the session, using them up on the way, since files are
// moved out of them. An entry that cannot be read is left out and noted instead of ending the
// opening; one warning at the end names them all. take() must have run before.
void EventController::apply(event::EventContents &contents)
{
    TForm1 &form = window_.form();
    QStringList problems;
    QStringList missing;
    const auto problem = [&problems, &missing](const QString &name, const platform::AppError &error) {
        // Both values go into one arg() call, which does not look for place markers in the
        // inserted text: a file name containing "%2" stays as it is.
        QString text = QStringLiteral("%1: %2").arg(name, platform::errorDisplayText(error.message()));
        if (error.position())
            text += QStringLiteral(" (Zeile %1)").arg(error.position()->line);
        problems.append(text);
        // The names alone go into the warning's sentence, the full lines of problems into the
        // detail under it.
        missing.append(name);
    };

    applying_ = true;
    session_.restoreLapFiles({});
    form.replaceLaps([&](laps::LapState &state) {
        // The next file is checked while this one is recorded, as the batch tool imports.
        std::vector<event::StoredFile> &files = contents.lapFiles;
        // The task holds a reference to the vector, which keeps its size throughout the loop; an
        // element is moved away only after its own task has finished. A future from std::async
        // with this policy waits in its destructor, so an exception cannot leave a task reading
        // files that are gone.
        const auto prepare = [&files](std::size_t i) {
            return std::async(std::launch::async, [&files, i] {
                return laps::PrepareLapBytes(files[i].path, files[i].bytes, files[i].clockOffsetSeconds);
            });
        };
        std::vector<event::StoredFile> kept;
        std::future<laps::PreparedLapFile> next;
        if (!files.empty())
            next = prepare(0);
        // With three files, file 0 is started before the loop, file 1 at the start of round 0 and
        // file 2 at the start of round 1; round 2 starts none. So at most two files are being
        // prepared at once, while the laps are recorded in the files' order on this thread.
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::future<laps::PreparedLapFile> current = std::move(next);
            if (i + 1 < files.size())
                next = prepare(i + 1);
            try {
                // An error thrown in the task comes out of get(), so a file refused in preparation
                // and one refused in recording are handled by the same catch.
                const laps::PreparedLapFile prepared = current.get();
                laps::RecordLapFile(state, prepared);
            } catch (const platform::AppError &error) {
                // A file the rules of this version refuse: the rest of the event still opens.
                problem(files[i].name, error);
                // The next file was started before this one was tried, so leaving one out does not
                // disturb the sequence.
                continue;
            }
            kept.push_back(std::move(files[i]));
        }
        // Holds just the files whose laps were recorded, in that order: the form later names a lap
        // file by its index, which has to mean the same file in both.
        session_.restoreLapFiles(std::move(kept));
    });

    std::optional<sponsoring::ParticipantList> participants;
    std::optional<sponsoring::SponsorList> sponsors;
    std::optional<event::StoredFile> storedParticipants;
    std::optional<event::StoredFile> storedSponsors;
    if (contents.participants) {
        try {
            participants = sponsoring::ReadParticipantList(contents.participants->bytes, contents.participants->path);
            storedParticipants = contents.participants;
            // The bytes stay in the event file, so they need no second copy in memory. This copy
            // is made only after the list was read; an unreadable list leaves both optionals
            // empty.
            storedParticipants->bytes = QByteArray();
        } catch (const platform::AppError &error) {
            problem(contents.participants->name, error);
        }
    }
    if (contents.sponsors) {
        try {
            sponsors = sponsoring::ReadSponsorList(contents.sponsors->bytes, contents.sponsors->path);
            storedSponsors = contents.sponsors;
            storedSponsors->bytes = QByteArray();
        } catch (const platform::AppError &error) {
            problem(contents.sponsors->name, error);
        }
    }
    // These two lists run in parallel: entry i of each belongs to the same statement file. A file
    // may hold several statements, and the counts tell later which of the session's statements
    // came from it.
    statementFiles_.clear();
    statementCounts_.clear();
    std::vector<payments::Statement> statements;
    for (event::StoredFile &file : contents.statements) {
        try {
            std::vector<payments::Statement> read = payments::ReadStatementFile(file.bytes, file.name);
            statementCounts_.push_back(read.size());
            statements.insert(statements.end(), std::make_move_iterator(read.begin()),
                              std::make_move_iterator(read.end()));
        } catch (const platform::AppError &error) {
            problem(file.name, error);
            // Skips both parallel lists, as the count is added only after a successful reading.
            continue;
        }
        // What remains is the entry with its name and id; removeStatement() needs the id to name
        // the file.
        file.bytes = QByteArray();
        statementFiles_.push_back(file);
    }
    session_.setStatements(std::move(statements));
    session_.setAssignments(contents.assignments);
    std::vector<payments::CashPayment> cash;
    for (const event::StoredCashPayment &stored : contents.cashPayments)
        cash.push_back({stored.id, stored.sponsor, stored.cents, stored.date, stored.receivedBy, stored.enteredAt});
    session_.setCashPayments(std::move(cash));
    session_.setSponsorNumbers(contents.sponsorNumbers);
    session_.restoreLists(std::move(participants), std::move(storedParticipants), std::move(sponsors),
                          std::move(storedSponsors));
    window_.listsChanged();
    // The spin boxes, and with them the laps' settings, follow the event's.
    session_.restoreSettings(contents.settings);
    // Done while applying_ is still set, otherwise the event's own values would come back through
    // settingChanged() as new entries.
    form.Mindestzeit->setValue(session_.minLapSeconds());
    form.Spaltenzahl->setValue(session_.columns());
    applying_ = false;

    session_.setDamagedFiles(contents.damaged);
    if (!session_.damagedFiles().empty()) {
        form.errorDisplay().showWarning(session_.damagedMessage(path_), session_.damagedDetail());
        // Kept, a damaged file goes missing at every opening; taken out, the event is whole again.
        if (file_ && form.questions().confirm(session_.damagedRemovalQuestion())) {
            // Caught here and not passed on: thrown further, it would make openEventFrom() report
            // an open event as not opened, and the warning below would be lost.
            try {
                session_.removeDamagedFiles();
            } catch (const platform::AppError &error) {
                form.errorDisplay().showError(error.message(), QString());
            }
        }
    }
    if (!problems.isEmpty())
        form.errorDisplay().showWarning(
            QStringLiteral("Die Veranstaltung \"%1\" ist geöffnet, aber nicht alles in ihr lässt sich mit dieser "
                           "Programmversion lesen. Es %2: %3")
                .arg(path_, missing.size() == 1 ? QStringLiteral("fehlt") : QStringLiteral("fehlen"),
                     missing.join(QStringLiteral(", "))),
            problems.join(u'\n'));
}

// Makes file the open event; an event open until now is closed by the assignments. Both callers
// ask their questions and do their checks before this call, as there is no way back from here.
void EventController::take(std::unique_ptr<event::EventLock> lock, std::unique_ptr<event::EventFile> file,
                           const QString &path, const QString &code)
{
    // The new lock is held before the old one goes, so no moment has neither.
    file_ = std::move(file);
    lock_ = std::move(lock);
    path_ = path;
    // The session gets a plain pointer while file_ stays the owner, so a replaced file_ must be
    // attached anew before the session is used again.
    session_.attach(file_.get());
    session_.setIsEvent(true);
    session_.setCode(code);
    updateTitle();
}

void EventController::saveEventAs()
{
    saveAs();
}

// Writes the evaluation or a copy of the open event to a new file and goes on working in that.
// True means that the work is in an event file, also when the user chose the file already open;
// cancelling, a refusal or an error gives false.
bool EventController::saveAs()
{
    bool saved = false;
    RunHandler(window_.form().errorDisplay(), [this, &saved] {
        if (!saveDialog_.execute())
            return;
        const QString target = withSuffix(saveDialog_.fileName());
        if (file_ && sameFile(target, path_)) {
            // Every change is in it already.
            saved = true;
            return;
        }
        output::RefuseOverwritingInput(target, window_.inputFiles());
        // Looked up with the suffix added, because this is the file that would be replaced, and
        // its name may differ from the one chosen in the dialog.
        const bool exists = QFileInfo::exists(target);
        if (exists && !window_.form().questions().confirm(ReplaceQuestion(target)))
            return;
        // A file open in another window is never replaced.
        auto lock = std::make_unique<event::EventLock>(target);
        // An open event is copied from its file, which also holds what contents() does not gather,
        // such as statements and assignments. The local name hides the method, hence this->.
        const event::EventContents contents = file_ ? file_->read(true) : this->contents();
        // Refuse is passed when there was no file at the check above, so one that has appeared
        // since is not replaced without a question.
        event::NewEventFile created(target, contents.code,
                                    exists ? event::NewEventFile::Existing::Replace
                                           : event::NewEventFile::Existing::Refuse);
        created.addContents(contents);
        created.commit();
        // Possible only after commit(), when the new file lies at target; the lock itself was
        // taken before anything was written.
        lock->lockFileInPlace();
        auto file = std::make_unique<event::EventFile>(target, event::EventFile::Access::ReadWrite);
        // From now on the bytes are in the file only.
        const event::EventContents stored = file->read(false);
        session_.lapFilesStored(stored.lapFiles);
        session_.forgetListBytes();
        for (std::size_t i = 0; i < statementFiles_.size() && i < stored.statements.size(); ++i)
            statementFiles_[i].id = stored.statements[i].id;
        take(std::move(lock), std::move(file), target, contents.code);
        // The texts remembered by the window went into the new file too.
        session_.restoreSettings(contents.settings);
        rememberRecent(target);
        // Set last, so an error in any step before it leaves false and confirmDiscard() does not
        // let the work go.
        saved = true;
    });
    return saved;
}

// Gathers an evaluation that has no event file yet, for saveAs(). The values come from three
// places: the session, its current minimum and columns where no setting is kept for them, and the
// texts in QSettings.
event::EventContents EventController::contents() const
{
    event::EventContents contents;
    // A code the session has already is kept; otherwise a new one is made, which reaches the
    // session through take() once the file is written.
    contents.code = session_.code().isEmpty() ? event::NewEventCode() : session_.code();
    contents.lapFiles = session_.lapFiles();
    contents.participants = session_.storedParticipants();
    contents.sponsors = session_.storedSponsors();
    contents.sponsorNumbers = session_.sponsorNumbers();
    // The settings kept so far: those of the event day, the minimum lap time and the columns.
    // Statements and assignments exist only in an open event file, which saves from itself.
    // A value still being typed beyond its range is not one of them.
    contents.settings = session_.settings();
    if (!contents.settings.contains(event::keys::MinLapSeconds.toString()))
        contents.settings.insert(event::keys::MinLapSeconds.toString(), QString::number(session_.minLapSeconds()));
    if (!contents.settings.contains(event::keys::Columns.toString()))
        contents.settings.insert(event::keys::Columns.toString(), QString::number(session_.columns()));
    // The texts the user accepted last, if any: the ones the documents would get.
    const QSettings settings;
    // A text that was never remembered adds no key, so a missing text stays distinct from an empty
    // one. A remembered text replaces a setting of the same key from the session.
    for (const auto &[key, remembered] : kTextKeys)
        if (settings.contains(remembered))
            contents.settings.insert(key.toString(), settings.value(remembered).toString());
    return contents;
}

// Called by the form for a lap file it takes in. The bytes already read go to the session, along
// with what is known about the file's day, so the file need not be read from the disk again.
void EventController::adding(const laps::PreparedLapFile &file, const LapFileDay &day)
{
    event::StoredFile stored = session::StoredInput(file.path, file.bytes);
    // The file of laps typed by hand has no place on the disk; it is known by its name.
    if (day.byHand)
        stored.path = file.path;
    stored.byHand = day.byHand;
    stored.clockOffsetSeconds = day.clockOffsetSeconds;
    stored.watchPosition = day.watchPosition;
    stored.lastDataAt = day.lastDataAt;
    session_.addLapFile(std::move(stored));
}

// The index counts the session's lap files. A file that was refused when the event was opened is
// not among them and has no index.
void EventController::removing(std::size_t index)
{
    session_.removeLapFile(index);
}

void EventController::movingToFront(std::size_t index)
{
    session_.moveLapFileToFront(index);
}

void EventController::clearing()
{
    session_.clearLapFiles();
}

void EventController::changing(std::size_t index, const QByteArray *bytes, const LapFileDay &day)
{
    session_.changeLapFile(index, bytes, day);
}

void EventController::appending(std::size_t index, QByteArrayView added, const LapFileDay &day)
{
    session_.appendLapFileBytes(index, added, day);
}

QByteArray EventController::storedBytes(std::size_t index)
{
    return session_.lapFileBytes(index);
}

LapFileDay EventController::lapFileDay(std::size_t index) const
{
    return session_.lapFileDay(index);
}

std::optional<QString> EventController::daySetting(QStringView key) const
{
    return session_.setting(key);
}

void EventController::setDaySetting(QStringView key, const QString &value)
{
    session_.setSetting(key, value);
}

void EventController::readParticipantList(const QString &path)
{
    // Read once and used twice, so that the list evaluated and the bytes stored are the same even
    // if the file changes on the disk meanwhile.
    const QByteArray bytes = laps::ReadFileBytes(path);
    session_.setParticipantList(sponsoring::ReadParticipantList(bytes, path), session::StoredInput(path, bytes));
}

void EventController::readSponsorList(const QString &path)
{
    const QByteArray bytes = laps::ReadFileBytes(path);
    // The list is parsed before setSponsorList() is entered, so an unreadable file throws here and
    // the former sponsors stay.
    session_.setSponsorList(sponsoring::ReadSponsorList(bytes, path), session::StoredInput(path, bytes));
}

// Guards the methods that need an event file, and with it their use of file_, which is null
// without one. They do not catch the error, so their callers have to run in a handler that shows
// it.
void EventController::requireEventForPayments() const
{
    if (!file_)
        throw platform::AppError(
            QStringLiteral("Zahlungen gibt es nur in einer Veranstaltung, denn nur dort behalten die Sponsoren ihre "
                           "Nummern. Bitte zuerst eine Veranstaltung öffnen oder die Auswertung mit \"Veranstaltung "
                           "speichern unter…\" als Veranstaltung speichern."));
}

// Works in three steps: read all files, store them in the event file, then bring the lists in
// memory up to date. An error in the first two leaves the lists in memory untouched.
EventController::StatementsRead EventController::readStatements(const QStringList &paths)
{
    requireEventForPayments();
    // All files are read before anything is stored: one that cannot be read leaves the event as
    // it was, and the user chooses again without it.
    std::vector<event::StoredFile> files;
    std::vector<payments::Statement> added;
    std::vector<std::size_t> counts;
    for (const QString &path : paths) {
        const QByteArray bytes = payments::ReadStatementBytes(path);
        std::vector<payments::Statement> read = payments::ReadStatementFile(bytes, path);
        counts.push_back(read.size());
        added.insert(added.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        files.push_back(session::StoredInput(path, bytes));
    }
    // Has to be counted before addStatements() below, while the session still holds only the
    // earlier bookings to compare with.
    const qsizetype fresh = payments::NewBookingCount(session_.statements(), added);
    // Holds all the files together: if one cannot be stored, the exception leaves before commit().
    event::EventFile::Change change(*file_);
    for (event::StoredFile &file : files)
        file_->addStatement(file);
    change.commit();
    for (event::StoredFile &file : files) {
        file.bytes = QByteArray();
        statementFiles_.push_back(std::move(file));
    }
    // Added in the order of the files above, which keeps the counts parallel to statementFiles_.
    statementCounts_.insert(statementCounts_.end(), counts.begin(), counts.end());
    // Takes the size before added is moved into the session, after which it can no longer be
    // relied on.
    const StatementsRead read{qsizetype(added.size()), fresh};
    session_.addStatements(std::move(added));
    return read;
}

payments::Ledger EventController::ledger(const sponsoring::Settlement &settlement) const
{
    requireEventForPayments();
    return session_.ledger(settlement);
}

void EventController::setAssignment(const QString &key, int occurrence, const std::vector<payments::Share> &shares)
{
    requireEventForPayments();
    session_.setAssignment(key, occurrence, shares);
}

void EventController::markNoSponsorPayment(const QString &key, int occurrence)
{
    requireEventForPayments();
    session_.markNoSponsorPayment(key, occurrence);
}

// The session keeps the statements of all files in one row. With counts of 2, 3 and 1, file 0
// starts at 0, file 1 at 2 and file 2 at 2 + 3 = 5.
std::size_t EventController::firstStatementOf(std::size_t index) const
{
    std::size_t first = 0;
    for (std::size_t i = 0; i < index && i < statementCounts_.size(); ++i)
        first += statementCounts_[i];
    return first;
}

qsizetype EventController::bookingsOnlyIn(std::size_t index) const
{
    // at() throws for an index beyond the list instead of reading past its end.
    return session_.bookingsOnlyIn(firstStatementOf(index), statementCounts_.at(index));
}

qsizetype EventController::removeStatement(std::size_t index)
{
    requireEventForPayments();
    // The session goes first, while the counts still describe it; if it throws, both lists stay as
    // they were. With counts of 2, 3 and 1, removing file 1 takes three statements from position 2
    // on; the counts are then 2 and 1, and the last file starts at 2.
    const qsizetype gone =
        session_.removeStatements(firstStatementOf(index), statementCounts_.at(index), statementFiles_.at(index).id);
    statementFiles_.erase(statementFiles_.begin() + qsizetype(index));
    statementCounts_.erase(statementCounts_.begin() + qsizetype(index));
    return gone;
}

payments::CashPayment EventController::addCashPayment(const payments::CashPayment &payment)
{
    requireEventForPayments();
    return session_.addCashPayment(payment);
}

void EventController::removeCashPayment(qint64 id)
{
    requireEventForPayments();
    // False means that the session found no payment with this id, which becomes an error so that
    // the user learns nothing was removed.
    if (!session_.removeCashPayment(id))
        throw platform::AppError(QStringLiteral("Diese Barzahlung gibt es in der Veranstaltung nicht mehr."));
}

void EventController::startSettings()
{
    session_.setMinLapSeconds(startMinLapSeconds_);
    session_.setColumns(startColumns_);
}

// Stores a value the user has set in a spin box. The two connections in the constructor pass one
// of two keys, so whatever is not the minimum lap time is the number of columns.
void EventController::settingChanged(QStringView key, int value)
{
    if (applying_)
        return;
    const bool minimum = key == event::keys::MinLapSeconds;
    RunHandler(window_.form().errorDisplay(), [this, value, minimum] {
        try {
            if (minimum)
                session_.setMinLapSeconds(value);
            else
                session_.setColumns(value);
        } catch (const platform::AppError &) {
            // The session and the window go back to what the file holds, so they never disagree.
            session_.restoreSettings(session_.settings());
            // Putting the old value back emits changed again; without applying_ this would lead
            // straight back here and try to store it.
            applying_ = true;
            if (minimum)
                window_.form().Mindestzeit->setValue(session_.minLapSeconds());
            else
                window_.form().Spaltenzahl->setValue(session_.columns());
            applying_ = false;
            // Passes the same error on to RunHandler(), which shows it after the spin box has its
            // old value back.
            throw;
        }
    });
}

// The controller owns the wrapper it returns. A further call destroys the one before, so an
// earlier pointer must not be used after it.
DocumentTextsPrompt *EventController::documentTexts(DocumentTextsPrompt *inner)
{
    texts_ = std::make_unique<TextsPrompt>(*this, inner);
    return texts_.get();
}

// An open event without a title gives an empty one, not the title remembered from other work.
QString EventController::title() const
{
    if (file_)
        return session_.setting(event::keys::Title).value_or(QString());
    return QSettings().value(textkeys::Title).toString();
}

void EventController::seedTexts()
{
    if (!file_)
        return;
    const QMap<QString, QString> &stored = session_.settings();
    QSettings settings;
    // A text the event does not hold leaves the remembered one in place, which the dialog then
    // offers.
    for (const auto &[key, remembered] : kTextKeys)
        if (const std::optional<QString> text = session_.setting(key))
            settings.setValue(remembered, *text);
    // An event's letters name each sponsor's reference: the closing text offered until the
    // organiser writes one says so, where the old one said "Sponsorenlauf".
    // The club's data: the event's when it holds any, else the data accepted last (the same club
    // runs next year's event).
    const QStringList receiptKeys = payments::ReceiptEventKeys();
    // One key held by the event is enough to replace the whole group. It is emptied first, so that
    // no value from another event is mixed in with this event's data.
    if (std::any_of(receiptKeys.begin(), receiptKeys.end(), [&](const QString &key) { return stored.contains(key); })) {
        settings.remove(textkeys::ReceiptGroup);
        for (const QString &key : receiptKeys)
            if (const auto it = stored.constFind(key); it != stored.constEnd())
                settings.setValue(textkeys::ReceiptGroup + u'/' + key, *it);
    }
    const std::optional<QString> letterText = session_.setting(event::keys::LetterText);
    // The event's own text comes first, then the remembered one, then the default. Only a text
    // equal to the plain default is exchanged for the one with the reference; a text changed by
    // the user stays.
    const QString offered =
        letterText.value_or(settings.value(textkeys::LetterText, documents::DefaultLetterText(false)).toString());
    if (offered == documents::DefaultLetterText(false))
        settings.setValue(textkeys::LetterText, documents::DefaultLetterText(true));
}

void EventController::storeTexts(const documents::DocumentTexts &texts)
{
    // Without an event file the texts dialog remembers them; a new event file takes them from
    // there.
    if (!file_)
        return;
    // Without a payee the three account keys are stored empty and not left out, so an account
    // entered earlier does not survive in the event.
    session::EventSession::SettingChanges changes{
        {event::keys::Title.toString(), texts.title},
        {event::keys::Date.toString(), texts.date},
        {event::keys::LetterText.toString(), texts.letterText},
        {event::keys::LetterTextZero.toString(), texts.zeroLetterText},
        {event::keys::ReminderText.toString(), texts.reminderText},
        {event::keys::PayeeName.toString(), texts.payee ? texts.payee->name : QString()},
        {event::keys::PayeeIban.toString(), texts.payee ? texts.payee->iban : QString()},
        {event::keys::PayeeBic.toString(), texts.payee ? texts.payee->bic : QString()},
        {event::keys::PayeeAddress.toString(), texts.payeeAddress},
    };
    // Texts without receipt data leave the event's receipt settings alone. Otherwise a removal is
    // listed for every key and the values follow; this order matters, since a key with a value
    // stands in the list twice.
    if (texts.receipts) {
        // The same keys as the batch tool's --receipt-settings; a value taken away goes.
        for (const QString &key : payments::ReceiptEventKeys())
            changes.emplace_back(key, std::nullopt);
        const QMap<QString, QString> receipts = payments::ToEventSettings(*texts.receipts);
        for (auto it = receipts.constBegin(); it != receipts.constEnd(); ++it)
            changes.emplace_back(it.key(), it.value());
    }
    session_.changeSettings(changes);
}

QMap<QString, QString> EventController::storedSettings() const
{
    // Without an event file the result is empty, even though the session itself holds settings.
    return file_ ? session_.settings() : QMap<QString, QString>();
}

payments::ReceiptSettings EventController::receiptSettings() const
{
    return payments::FromEventSettings(storedSettings());
}

std::vector<payments::IssuedReceipt> EventController::receipts() const
{
    requireEventForPayments();
    // Read from the file at each call, as addReceipts() and cancelReceipt() write there directly
    // and not through the session.
    return session::FromStored(file_->read(false).receipts);
}

void EventController::addReceipts(const std::vector<payments::IssuedReceipt> &receipts)
{
    requireEventForPayments();
    file_->addReceipts(session::ToStored(receipts));
}

void EventController::cancelReceipt(const QString &number, const QDate &day, const QString &reason)
{
    requireEventForPayments();
    file_->cancelReceipt(number, day, reason);
}

void EventController::setCompanyTicked(int sponsor, bool company)
{
    requireEventForPayments();
    session::SetCompanyTicked(session_, sponsor, company);
}

void EventController::confirmPayer(const payments::GiftId &gift)
{
    requireEventForPayments();
    session::ConfirmPayer(session_, gift);
}

void EventController::updateTitle()
{
    if (path_.isEmpty()) {
        window_.mainWindow().setWindowTitle(QStringLiteral("Auswertung Sponsorenlauf"));
        return;
    }
    QString name = QFileInfo(path_).fileName();
    // The test of the size keeps a file named by nothing but the suffix from ending up with an
    // empty name in the title.
    if (name.endsWith(event::EventFileSuffix, Qt::CaseInsensitive) && name.size() > event::EventFileSuffix.size())
        name.chop(event::EventFileSuffix.size());
    window_.mainWindow().setWindowTitle(QStringLiteral("%1 – Auswertung Sponsorenlauf").arg(name));
}

QStringList EventController::recentFiles()
{
    return QSettings().value(kRecentKey).toStringList();
}

void EventController::rememberRecent(const QString &path)
{
    // Made absolute so that the entry still works from another working directory and one file is
    // not listed under two spellings of its path.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = recentFiles();
    // Removing before prepending moves a known file to the front instead of listing it twice: A,
    // B, C becomes C, A, B when C is opened.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > MaxRecentFiles)
        recent.removeLast();
    QSettings settings;
    settings.setValue(kRecentKey, recent);
    // A list not remembered costs only a search for the file next time.
    settings.sync();
    fillRecentMenu();
}

void EventController::fillRecentMenu()
{
    recentMenu_->clear();
    const QStringList recent = recentFiles();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        // The path is filled in last, so a "%1" in it is not taken for a place marker. The "&"
        // makes the number's first digit the key for the entry.
        QAction *action = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
        // The path is captured by value, because the list it comes from ends with this method
        // while the action lives on.
        connect(action, &QAction::triggered, this, [this, path] { openEventFrom(path); });
    }
    // rememberRecent() calls this method too, so the submenu becomes usable with the first event
    // remembered.
    recentMenu_->setEnabled(!recent.isEmpty());
}

} // namespace app
