/*
 * Adds the event-day functions to an event window: watched station files, laps typed by hand,
 * clock corrections, the audience view and, where compiled in, the network view. The constructor
 * builds the menu entries and status bar widgets and hooks into the form; after that, signals
 * drive the work. Changed laps start two single-shot timers, one leading to checkClocks for the
 * clock hint, the other through refresh to refreshNow for the shown figures. Settings are written
 * through the EventController, which can refuse them, so what is on screen follows only after the
 * write or is put back. When another event is in the window, takeUpEvent rebuilds this state, with
 * applyingSettings_ keeping the restored ticks from being written back.
 */
#include "app/eventday.h"

#include "app/clockoffsetdialog.h"
#include "app/eventcontroller.h"
#include "app/eventwindow.h"
#include "app/mainwindow.h"
#include "app/savecommands.h"
#include "event/eventdata.h"
#include "laps/clockoffset.h"
#include "laps/lapfilechanges.h"
#include "sponsoring/audience.h"
#include "sponsoring/settlement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#if defined(SPONSORENLAUF_NETWORK_VIEW)
#include "app/networkviewdialog.h"

#include <QHostAddress>
#endif
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

namespace app {

// The main window is the QObject parent and deletes this object. The menus, labels and dialogs
// created below mostly have the main window as parent too, so they are siblings of this object and
// not its children.
EventDay::EventDay(EventWindow &window)
    : QObject(&window.mainWindow()),
      window_(window),
      form_(window.form()),
      watcher_(new StationWatcher(window.form(), this)),
      handFile_(window.form()),
      stationDialog_(FilePrompt::Mode::Open, window.form().filePrompt(), QStringLiteral("Station beobachten")),
      now_([] { return QDateTime::currentDateTime(); })
{
    // The questions are held as functions so that they can be exchanged. A cancelled dialog gives
    // nullopt, because the returned number alone cannot tell a cancel from a confirmed preset.
    askNumber_ = [this](const QString &title, const QString &label, int value, int low, int high) {
        bool ok = false;
        const int chosen = QInputDialog::getInt(&window_.mainWindow(), title, label, value, low, high, 1, &ok);
        return ok ? std::optional<int>(chosen) : std::nullopt;
    };
    askClock_ = [](ClockOffsetDialog &dialog) {
        return dialog.exec() == QDialog::Accepted ? std::optional<int>(dialog.seconds()) : std::nullopt;
    };

    // After "Neu beginnen", before the lists.
    QMenu *file = window.fileMenu();
    // The entry is found by its visible text without the mnemonic's ampersand. The literal must
    // match the label in the file menu; when it does not, the new entries land at the end of the
    // menu.
    QAction *lists = nullptr;
    for (QAction *a : file->actions())
        if (a->text().remove(u'&') == QStringLiteral("Teilnehmerliste laden…"))
            lists = a;
    QAction *watch = new QAction(QStringLiteral("Station &beobachten…"), file);
    watch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(watch, &QAction::triggered, this, &EventDay::watchStation);
    QAction *byHand = new QAction(QStringLiteral("Runden von &Hand erfassen…"), file);
    byHand->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(byHand, &QAction::triggered, this, &EventDay::enterLapsByHand);
    // Both entries are inserted before the separator, so the order is watch, by hand, separator,
    // lists. Without the lists entry the separator is appended and the two still stand before it.
    QAction *separator = lists ? file->insertSeparator(lists) : file->addSeparator();
    file->insertAction(separator, watch);
    file->insertAction(separator, byHand);

    displayMenu_ = new QMenu(QStringLiteral("A&nzeige"), &window.mainWindow());
    window.mainWindow().menuBar()->insertMenu(window.helpMenu()->menuAction(), displayMenu_);
    QAction *view = displayMenu_->addAction(QStringLiteral("Anzeige für &Zuschauer"));
    view->setShortcut(QKeySequence(Qt::Key_F11));
    connect(view, &QAction::triggered, this, &EventDay::showAudienceView);
    numbersOnly_ = displayMenu_->addAction(QStringLiteral("Nur &Startnummern zeigen"));
    numbersOnly_->setCheckable(true);
    connect(numbersOnly_, &QAction::toggled, this, &EventDay::setNumbersOnly);
#if defined(SPONSORENLAUF_NETWORK_VIEW)
    network_ = new NetworkViewDialog(form_.errorDisplay(), &window.mainWindow());
    QAction *network = displayMenu_->addAction(QStringLiteral("Im &Netzwerk zeigen…"));
    connect(network, &QAction::triggered, this, &EventDay::showNetworkView);
    serving_ = new QLabel(&window.mainWindow());
    serving_->setTextFormat(Qt::PlainText);
    serving_->hide();
    window.mainWindow().statusBar()->addPermanentWidget(serving_);
    connect(network_->firstNamesBox(), &QCheckBox::toggled, this, &EventDay::setNetworkFirstNames);
    // The figures are sent as soon as serving begins; otherwise the phones would have to wait for
    // the next change of laps.
    connect(network_, &NetworkViewDialog::servingChanged, this, [this](bool on) {
        serving_->setText(on ? QStringLiteral("Im Netzwerk: %1").arg(network_->url()) : QString());
        serving_->setVisible(on);
        if (on)
            refreshNow();
    });
#endif
    displayMenu_->addSeparator();
    QAction *silent = displayMenu_->addAction(QStringLiteral("Stille Station melden nach…"));
    connect(silent, &QAction::triggered, this, &EventDay::chooseSilentMinutes);

    silence_ = new QLabel(&window.mainWindow());
    silence_->setTextFormat(Qt::PlainText);
    silence_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    window.mainWindow().statusBar()->addPermanentWidget(silence_);
    connect(watcher_, &StationWatcher::silenceChanged, silence_, &QLabel::setText);

    clockHint_ = new QPushButton(&window.mainWindow());
    clockHint_->setFlat(true);
    clockHint_->setCursor(Qt::PointingHandCursor);
    clockHint_->setVisible(false);
    window.mainWindow().statusBar()->addPermanentWidget(clockHint_);
    // hintedFile_ dates from the last checkClocks, and the list may have become shorter since;
    // correctClock therefore checks the index again.
    connect(clockHint_, &QPushButton::clicked, this, [this] {
        if (hintedFile_)
            correctClock(*hintedFile_);
    });
    clockTimer_ = new QTimer(this);
    clockTimer_->setSingleShot(true);
    clockTimer_->setInterval(ClockCheckMilliseconds);
    connect(clockTimer_, &QTimer::timeout, this, &EventDay::checkClocks);
    connect(&form_, &TForm1::lapsChanged, this, &EventDay::clockChanged);

    // The form asks through these two hooks when it shows a file's entry or menu; the index is the
    // position in state().ImportedFiles.
    form_.fileEntryNote = [this](std::size_t index) { return fileEntryNote(index); };
    form_.extendFilesMenu = [this](QMenu &menu, std::size_t index) { extendFilesMenu(menu, index); };

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &EventDay::refreshNow);
    connect(&form_, &TForm1::lapsChanged, this, &EventDay::refresh);
    connect(&window_.events(), &EventController::eventChanged, this, &EventDay::takeUpEvent);
    // The minimum lap time decides which laps count, so the figures change here although no lap
    // does.
    connect(form_.Mindestzeit, &SpinEdit::changed, this, &EventDay::refresh);
}

// The form goes first, with the window's other children.
EventDay::~EventDay() = default;

// Runs body through RunHandler with the form's error display. Nothing is returned, so a caller
// that must know whether body ran to its end sets a flag as its last statement, as setNumbersOnly
// does with kept.
template <typename Body>
void EventDay::handle(Body &&body)
{
    RunHandler(form_.errorDisplay(), std::forward<Body>(body));
}

void EventDay::setClock(std::function<QDateTime()> now)
{
    // The watcher must get now_ and not the parameter, which has been moved from by then.
    now_ = std::move(now);
    watcher_->setClock(now_);
    // The dialog asks through now_ already.
}

// The clock correction is put in front of the watcher's own text; a correction of 0 adds nothing.
TForm1::FileEntryNote EventDay::fileEntryNote(std::size_t index) const
{
    TForm1::FileEntryNote note = watcher_->note(index);
    const qint32 offset = form_.state().ImportedFiles[index].clockOffsetSeconds;
    if (offset != 0)
        note.text = QStringLiteral(" (%1)").arg(laps::ClockOffsetText(offset)) + note.text;
    return note;
}

// The actions capture the index by value, so they hold for the order of files at the time the menu
// is built. A watched file gets one of two entries, ending or resuming, depending on whether its
// watching is active.
void EventDay::extendFilesMenu(QMenu &menu, std::size_t index)
{
    const bool hand = form_.state().ImportedFiles[index].path == HandEntryFile::fileName();
    QAction *clock = menu.addAction(QStringLiteral("Uhrzeit korrigieren…"));
    // Hand entries take the laptop's own clock, and later ones could not be moved alike.
    clock->setEnabled(!hand);
    connect(clock, &QAction::triggered, this, [this, index] { correctClock(index); });
    QAction *front = menu.addAction(QStringLiteral("Als Bezugsdatei an den Anfang stellen"));
    // The others' clocks are compared with the first file's; typed laps have no station clock.
    front->setEnabled(index != 0 && !hand);
    connect(front, &QAction::triggered, this, [this, index] { form_.moveFileToFront(index); });
    if (!watcher_->isWatched(index))
        return;
    if (watcher_->isActive(index)) {
        QAction *stop = menu.addAction(QStringLiteral("Beobachten beenden"));
        connect(stop, &QAction::triggered, this, [this, index] { handle([this, index] { watcher_->stop(index); }); });
    } else {
        QAction *resume = menu.addAction(QStringLiteral("Beobachten fortsetzen"));
        connect(resume, &QAction::triggered, this,
                [this, index] { handle([this, index] { watcher_->resume(index); }); });
    }
}

void EventDay::watchStation()
{
    handle([this] {
        if (!stationDialog_.execute())
            return;
        watcher_->watch(stationDialog_.fileName());
    });
}

// The suggestions are indexed like ImportedFiles, one for each file. They are worked out before
// the dialog opens, and a cancelled dialog changes nothing. While the dialog runs, its event loop
// lets timers and watchers go on, which is why setClockOffset looks the file up again instead of
// using the reference from here.
void EventDay::correctClock(std::size_t index)
{
    handle([this, index] {
        if (index >= form_.state().ImportedFiles.size())
            return;
        const std::vector<session::ClockSuggestion> suggestions = clockSuggestions();
        const laps::ImportedLapFile &file = form_.state().ImportedFiles[index];
        ClockOffsetDialog dialog(QFileInfo(file.path).fileName(), file.clockOffsetSeconds, suggestions[index],
                                 &window_.mainWindow());
        const std::optional<int> seconds = askClock_(dialog);
        if (seconds)
            setClockOffset(index, *seconds);
    });
}

// Setting the correction a file already has does nothing, so confirming the dialog unchanged
// writes nothing to the event. A watched file is corrected through its watcher; for the others the
// laps are read again here. The preparation comes first, so bytes that cannot be read fail before
// the event or the laps are touched.
void EventDay::setClockOffset(std::size_t index, qint32 seconds)
{
    handle([this, index, seconds] {
        laps::LapState &state = form_.state();
        if (index >= state.ImportedFiles.size() || state.ImportedFiles[index].clockOffsetSeconds == seconds)
            return;
        if (watcher_->isWatched(index)) {
            watcher_->setClockOffset(index, seconds);
            form_.showChangedLaps();
            return;
        }
        // The bytes the event keeps, read again with the new correction: the file on the disk
        // may have changed or gone since.
        EventController &events = window_.events();
        const laps::PreparedLapFile file =
            laps::PrepareLapBytes(state.ImportedFiles[index].path, events.storedBytes(index), seconds);
        // Starts from what the event keeps, so that the other day data of the file survive and
        // only the correction differs.
        LapFileDay day = events.lapFileDay(index);
        day.clockOffsetSeconds = seconds;
        // Must come before ReplaceLapFile: if the event refuses the change, the exception leaves
        // the laps in the window as they were. The null bytes mean that only the day data change,
        // not the file's stored content.
        events.changing(index, nullptr, day);
        laps::ReplaceLapFile(state, index, file);
        // Shifted times can change the order among files: a correction of 60 seconds may put a lap
        // behind one from another station that it used to precede.
        laps::SortAllLaps(state);
        form_.showChangedLaps();
    });
}

// Returns suggestions in the order of ImportedFiles, which the callers rely on for indexing. The
// derived data of each file are cached by position and worked out again only when path, line
// count, correction or content hash differ. With three different files, new lines in the second
// renew one entry, while moving the third to the front renews all three, as each position then
// holds another file.
std::vector<session::ClockSuggestion> EventDay::clockSuggestions()
{
    const laps::LapState &state = form_.state();
    clockFiles_.resize(state.ImportedFiles.size());
    std::vector<session::ClockFile> files;
    for (std::size_t i = 0; i < state.ImportedFiles.size(); ++i) {
        const laps::ImportedLapFile &imported = state.ImportedFiles[i];
        CachedClockFile &cached = clockFiles_[i];
        if (cached.path != imported.path || cached.lines != imported.lines
            || cached.offset != imported.clockOffsetSeconds || cached.contentHash != imported.contentHash) {
            cached = {imported.path, imported.lines, imported.clockOffsetSeconds, imported.contentHash,
                      session::ClockFileOf(state, i)};
        }
        files.push_back(cached.file);
    }
    return session::SuggestClockOffsets(files);
}

// A running timer is not restarted. With laps arriving steadily, a restart each time would keep
// pushing the check back and the hint might not appear.
void EventDay::clockChanged()
{
    if (!clockTimer_->isActive())
        clockTimer_->start();
}

// Shows one hint at a time, for the first file that deserves it. If the second and fourth files
// do, the second is named; once it is corrected, the changed laps start a new check that can reach
// the fourth. Stopping the timer first drops a pending check that this one replaces.
void EventDay::checkClocks()
{
    clockTimer_->stop();
    const std::vector<session::ClockSuggestion> suggestions = clockSuggestions();
    const laps::LapState &state = form_.state();
    hintedFile_.reset();
    for (std::size_t i = 0; i < suggestions.size() && !hintedFile_; ++i) {
        const laps::ImportedLapFile &file = state.ImportedFiles[i];
        // Hand entries take the laptop's own clock and cannot be corrected.
        if (file.path != HandEntryFile::fileName() && suggestions[i].worthHint(file.clockOffsetSeconds))
            hintedFile_ = i;
    }
    // The suggestion is dereferenced without a test, which relies on worthHint being true only
    // where there is one.
    if (hintedFile_) {
        clockHint_->setText(session::ClockHintText(QFileInfo(state.ImportedFiles[*hintedFile_].path).fileName(),
                                                   *suggestions[*hintedFile_].match.suggestion));
    }
    clockHint_->setVisible(hintedFile_.has_value());
}

// Old state goes first: the network view stops, so another event is not shown to the phones until
// it is started again, and the watches are cleared because their indexes belong to the previous
// files. Only then are watches and hand entries restored from the event.
void EventDay::takeUpEvent()
{
#if defined(SPONSORENLAUF_NETWORK_VIEW)
    network_->stop();
#endif
    EventController &events = window_.events();
    watcher_->clear();
    for (std::size_t i = 0; i < form_.state().ImportedFiles.size(); ++i) {
        // Only files with a stored watch position were watched. Each restore has its own handle,
        // so one station that fails does not keep the following ones from being restored.
        const LapFileDay day = events.lapFileDay(i);
        if (day.watchPosition)
            handle([&] { watcher_->restore(i, events.storedBytes(i), day.lastDataAt); });
    }
    handle([this] { handFile_.restore(); });
    if (hand_)
        hand_->showEntries();

    // A missing setting becomes an empty text, for which toInt leaves ok false, so the default
    // applies, as it does for a text that is no number.
    bool ok = false;
    const int minutes = events.daySetting(event::keys::SilentMinutes).value_or(QString()).toInt(&ok);
    watcher_->setSilentMinutes(ok ? minutes : DefaultSilentMinutes);
    // While this is set, the two setters below only show the value; without it, reading an event
    // would write its settings straight back. A missing setting compares unequal to "1" and counts
    // as off.
    applyingSettings_ = true;
    setNumbersOnly(events.daySetting(event::keys::AudienceNumbersOnly) == QStringLiteral("1"));
#if defined(SPONSORENLAUF_NETWORK_VIEW)
    network_->setFirstNames(events.daySetting(event::keys::NetworkFirstNames) == QStringLiteral("1"));
#endif
    applyingSettings_ = false;
    form_.showFileList();
    // What the stations wrote while the event was closed, once the window shows the event.
    QTimer::singleShot(0, watcher_, &StationWatcher::pollAll);
}

// Gives the first participant with this number, or an empty text without a list or a match.
// Trimming removes the space left over when one of the two names is missing.
QString EventDay::participantName(int number) const
{
    const std::optional<sponsoring::ParticipantList> &list = window_.participantList();
    if (!list)
        return QString();
    for (const sponsoring::Participant &p : list->participants)
        if (p.number == number)
            return QStringLiteral("%1 %2").arg(p.firstName, p.name).trimmed();
    return QString();
}

// There is at most one hand entry dialog. It deletes itself on closing, and hand_ is then null, so
// the next call builds a new one; an open one is only brought to the front.
void EventDay::enterLapsByHand()
{
    HandEntryDialog *dialog = hand_.data();
    if (!dialog) {
        dialog = new HandEntryDialog(
            handFile_, [this](int number) { return participantName(number); }, &window_.mainWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setClock([this] { return now_().time(); });
        hand_ = dialog;
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->numberField()->setFocus(Qt::OtherFocusReason);
}

void EventDay::showAudienceView()
{
    handle([this] {
        // A new view is given the tick and the title here, because setNumbersOnly and setTitle
        // pass them on only to a view that exists at that moment.
        if (!audience_) {
            audience_ = new AudienceView(&window_.mainWindow());
            audience_->setAttribute(Qt::WA_DeleteOnClose);
            audience_->setNumbersOnly(numbersOnly_->isChecked());
            if (!title_.isEmpty())
                audience_->setTitle(title_);
        }
        // A second screen or a projector where there is one; else the window's own.
        const QList<QScreen *> screens = QGuiApplication::screens();
        QScreen *screen = window_.mainWindow().screen();
        if (screens.size() > 1) {
            QStringList names;
            for (QScreen *s : screens)
                names.append(QStringLiteral("%1 (%2 × %3)")
                                 .arg(s->name())
                                 .arg(s->geometry().width())
                                 .arg(s->geometry().height()));
            // The names are in the order of screens, so the chosen position is also the index of
            // the screen. With a single screen nothing is asked.
            const std::optional<int> chosen = form_.questions().chooseItem(
                QStringLiteral("Anzeige für Zuschauer"), QStringLiteral("Auf welchem Bildschirm?"), names);
            if (!chosen)
                return;
            screen = screens[*chosen];
        }
        // Called directly rather than through refresh, so that the view already has its figures
        // when it appears.
        refreshNow();
        audience_->showOn(screen);
    });
}

void EventDay::showNetworkView()
{
#if defined(SPONSORENLAUF_NETWORK_VIEW)
    network_->show();
    network_->raise();
    network_->activateWindow();
#endif
}

// Lets refresh and refreshNow ask without conditional compilation; a build without the network
// view is never serving.
bool EventDay::serving() const
{
#if defined(SPONSORENLAUF_NETWORK_VIEW)
    return network_->isServing();
#else
    return false;
#endif
}

// True only when start came back without an exception, since started is set after it. In a build
// without the network view the error is raised inside handle and the result is false.
bool EventDay::startNetworkView(const QString &address, quint16 port)
{
    bool started = false;
    handle([&] {
#if defined(SPONSORENLAUF_NETWORK_VIEW)
        network_->start(QHostAddress(address), port);
        started = true;
#else
        Q_UNUSED(address);
        Q_UNUSED(port);
        throw platform::AppError(
            QStringLiteral("Diese Ausgabe des Programms kann den Stand nicht im Netzwerk zeigen."));
#endif
    });
    return started;
}

// An empty title falls back to a general word in the audience view, while title_ itself stays
// empty. The refresh carries the new title to the phones, which get it together with the figures.
void EventDay::setTitle(const QString &title)
{
    title_ = title.trimmed();
    if (audience_)
        audience_->setTitle(title_.isEmpty() ? QStringLiteral("Sponsorenlauf") : title_);
    refresh();
}

// Reached from the menu's tick and from takeUpEvent. When the user ticks the entry and the event
// refuses the write, kept stays false, on turns back to false, and the entry is unticked again.
void EventDay::setNumbersOnly(bool on)
{
    if (!applyingSettings_) {
        bool kept = false;
        handle([this, on, &kept] {
            window_.events().setDaySetting(event::keys::AudienceNumbersOnly,
                                           on ? QStringLiteral("1") : QStringLiteral("0"));
            kept = true;
        });
        // Not kept: the menu shows what the event holds.
        if (!kept)
            on = !on;
    }
    if (numbersOnly_->isChecked() != on) {
        // Without the blocker, setChecked would emit toggled and call this method again, writing
        // the setting a second time.
        const QSignalBlocker blocker(numbersOnly_);
        numbersOnly_->setChecked(on);
    }
    if (audience_)
        audience_->setNumbersOnly(on);
}

void EventDay::setNetworkFirstNames(bool on)
{
#if defined(SPONSORENLAUF_NETWORK_VIEW)
    if (applyingSettings_)
        return;
    bool kept = false;
    handle([this, on, &kept] {
        window_.events().setDaySetting(event::keys::NetworkFirstNames, on ? QStringLiteral("1") : QStringLiteral("0"));
        kept = true;
    });
    // Not kept: the tick shows what the event holds, and so do the phones.
    if (!kept) {
        // Putting the box back emits its toggled signal, which leads here again; the flag makes
        // that call return at once instead of trying another write.
        applyingSettings_ = true;
        network_->setFirstNames(!on);
        applyingSettings_ = false;
    }
#else
    Q_UNUSED(on);
#endif
}

void EventDay::chooseSilentMinutes()
{
    handle([this] {
        const std::optional<int> minutes =
            askNumber_(QStringLiteral("Stille Station melden"),
                       QStringLiteral("Eine beobachtete Station melden, wenn sie so viele Minuten nichts liefert:"),
                       watcher_->silentMinutes(), event::SilentMinutesLow, event::SilentMinutesHigh);
        if (!minutes)
            return;
        // The event comes first: if it refuses the value, the watcher keeps its former limit and
        // both still agree.
        window_.events().setDaySetting(event::keys::SilentMinutes, QString::number(*minutes));
        watcher_->setSilentMinutes(*minutes);
    });
}

// Limits how often the figures are derived. With an interval of 1000 ms, a change 300 ms after the
// last refresh waits 700 ms, and further changes in that time are covered by the running timer.
// The first change, or one after a longer pause, gives a delay of 0. With neither view in use
// nothing is started.
void EventDay::refresh()
{
    if ((!audience_ && !serving()) || refreshTimer_->isActive())
        return;
    const qint64 since = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : RefreshMilliseconds;
    refreshTimer_->start(int(std::max<qint64>(0, RefreshMilliseconds - since)));
}

void EventDay::refreshNow()
{
    // A direct call takes the place of a waiting one, which would only derive the same figures
    // again.
    refreshTimer_->stop();
    if (!audience_ && !serving())
        return;
    // Started before the derivation, so that a failed attempt also holds off the next one for the
    // full interval.
    sinceRefresh_.start();
    try {
        const laps::LapState &state = form_.state();
        sponsoring::LapCounts counts;
        counts.counted = form_.countedLaps(state.MinLapSeconds);
        // Start numbers index the table directly, beginning at 1. recorded holds the laps as read,
        // counted those that pass the minimum lap time.
        for (int n = 1; n <= laps::MaxParticipants; ++n)
            counts.recorded[n] = state.ParticipantTable[n].LapCount;
        // One derivation for both: the phones show what the window shows.
        const sponsoring::AudienceFigures figures = window_.events().session().audienceFigures(counts);
        if (audience_)
            audience_->setFigures(figures);
#if defined(SPONSORENLAUF_NETWORK_VIEW)
        if (serving())
            network_->setStandings(figures, title_);
#endif
    } catch (const platform::AppError &) {
        // An invalid time text: the window says so where it is evaluated; the audience keeps the
        // last figures rather than an error box each second.
    }
}

} // namespace app
