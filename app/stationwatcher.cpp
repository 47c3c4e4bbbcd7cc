/*
 * Follows lap files while they grow and adds their new lines to the form's laps. Each read runs on
 * a detached thread with its own copy of the file's tail; the result returns through the mailbox
 * as a queued call to arrived(), so watches and laps change only on the object's own thread. A new
 * file waits in starting_ until begin() accepts its first read, then moves to watches_, where
 * timer and file notices drive pollAll(). A watch is tied to its imported file by path, and
 * changes go to the form's LapChanges before the laps are altered.
 */
#include "app/stationwatcher.h"

#include "app/errordisplay.h"
#include "laps/lapfilechanges.h"
#include "laps/textlines.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/system.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <mutex>
#include <thread>
#include <utility>

namespace app {

namespace {

// Shared by begin() and take() for a step that stopped at a fault. The text promises that the
// lines before it are taken, so use it only where those have been recorded.
StationWatcher::Warning haltWarning(const QString &path, const laps::LapFileTail::Step &step)
{
    return {QStringLiteral("Die Beobachtung von %1 ist angehalten: %2")
                .arg(QFileInfo(path).fileName(), platform::errorDisplayText(step.message)),
            (step.position ? PositionText(*step.position) + QStringLiteral(". ") : QString())
                + QStringLiteral("Die Zeilen davor sind übernommen. \"Beobachten fortsetzen\" im Kontextmenü der "
                                 "Dateiliste versucht es erneut.")};
}

} // namespace

// Where a reading thread hands its result back. The thread may outlive the watcher (a read that
// never returns); once the watcher is gone, owner is null and the result is dropped.
struct StationWatcher::Mailbox {
    // Guards owner. A reading thread holds it from the null check until its call is posted, so the
    // watcher cannot be destroyed in between.
    std::mutex mutex;
    StationWatcher *owner = nullptr;
};

// The clock and the reader are replaceable functions. reader_ is copied into every reading thread,
// so it must work from the tail it is given and leave form and watches alone.
StationWatcher::StationWatcher(TForm1 &form, QObject *parent)
    : QObject(parent),
      form_(form),
      timer_(new QTimer(this)),
      now_([] { return QDateTime::currentDateTime(); }),
      reader_([](const laps::LapFileTail &tail) { return tail.poll(); }),
      mailbox_(std::make_shared<Mailbox>())
{
    mailbox_->owner = this;
    timer_->setInterval(PollMilliseconds);
    connect(timer_, &QTimer::timeout, this, &StationWatcher::pollAll);
    connect(&form_, &TForm1::lapsChanged, this, &StationWatcher::forgetRemoved);
    setNotifications(true);
}

StationWatcher::~StationWatcher()
{
    // Results posted before this are dropped with the object's pending events.
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->owner = nullptr;
}

bool StationWatcher::isReading() const
{
    return !starting_.empty()
        || std::any_of(watches_.begin(), watches_.end(), [](const Watch &watch) { return watch.reading; });
}

// The thread gets copies of tail, id and epoch, never the Watch itself: the vectors may move or
// erase it during the read. arrived() finds the watch again by id and uses epoch to tell whether
// the tail is still the one that was read.
void StationWatcher::startRead(Watch &watch)
{
    const laps::LapFileTail tail = watch.tail;
    const quint64 id = watch.id;
    const quint64 epoch = watch.epoch;
    try {
        std::thread([mailbox = mailbox_, reader = reader_, tail, id, epoch] {
            laps::LapFileTail::Step step;
            try {
                step = reader(tail);
            } catch (const platform::AppError &error) {
                step.fault = laps::LapFileTail::Fault::Unreadable;
                step.message = error.message();
            } catch (...) {
                step = laps::LapFileTail::Step{};
                step.fault = laps::LapFileTail::Fault::Unreadable;
            }
            const std::lock_guard lock(mailbox->mutex);
            if (StationWatcher *owner = mailbox->owner)
                QMetaObject::invokeMethod(
                    owner, [owner, id, epoch, step] { owner->arrived(id, epoch, step); }, Qt::QueuedConnection);
        }).detach();
        // Not too late here: the result is queued to this object's event loop, so arrived() cannot
        // run before the flag is set.
        watch.reading = true;
    } catch (const std::system_error &) {
        // No thread to be had now: the next poll tries again.
    }
}

// Takes the result of one read, first or later. Every path emits readDone once, also when the
// result is dropped because the watch is gone, has a newer tail or no longer runs.
void StationWatcher::arrived(quint64 id, quint64 epoch, const laps::LapFileTail::Step &step)
{
    const auto first = std::find_if(starting_.begin(), starting_.end(), [id](const Watch &w) { return w.id == id; });
    if (first != starting_.end()) {
        // The watch must leave starting_ before begin() runs, because refuseIfRead() searches that
        // list and would otherwise refuse the file on account of its own entry.
        Watch watch = std::move(*first);
        starting_.erase(first);
        begin(std::move(watch), step);
        Q_EMIT readDone();
        return;
    }
    const auto it = std::find_if(watches_.begin(), watches_.end(), [id](const Watch &w) { return w.id == id; });
    // Gone meanwhile (removed, another event): dropped.
    if (it == watches_.end()) {
        Q_EMIT readDone();
        return;
    }
    // A read for a replaced tail: the current one is under way or comes with the next poll.
    if (it->epoch != epoch) {
        Q_EMIT readDone();
        return;
    }
    it->reading = false;
    // Stopped or halted during the read: the result is dropped without advancing the tail, so a
    // later resume reads the same bytes again.
    if (it->state == State::Stopped || it->state == State::Halted) {
        it->again = false;
        Q_EMIT readDone();
        return;
    }
    std::vector<Warning> warnings;
    const State before = it->state;
    const bool recorded = take(*it, step, warnings);
    // True for every change of state, also to Unreadable and back to Running, so the file list is
    // redrawn for those as well.
    const bool halted = it->state != before;
    if (notices_ && it->state == State::Running && !notices_->files().contains(it->tail.path()))
        notices_->addPath(it->tail.path()); // a file written anew loses its notices
    // A notice that came during the read asks for one more read, however many there were. The flag
    // is cleared even if the watch no longer runs.
    if (std::exchange(it->again, false) && it->state == State::Running)
        startRead(*it);
    // Showing the laps may end watches (a file removed): nothing of it is used after this.
    if (recorded)
        form_.showChangedLaps();
    else if (halted)
        form_.showFileList();
    updateTimer();
    updateSilence();
    Q_EMIT readDone();
    // Shown last: a box runs an event loop of its own, and nothing above may change under it.
    for (const Warning &warning : warnings)
        form_.errorDisplay().showWarning(warning.message, warning.detail);
}

// Switching off leaves notices_ null, and the timer alone then drives the polls. Switching on
// starts with a fresh watcher, so the paths of all present watches are added again.
void StationWatcher::setNotifications(bool on)
{
    delete notices_;
    notices_ = nullptr;
    if (!on)
        return;
    notices_ = new QFileSystemWatcher(this);
    connect(notices_, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        for (Watch &watch : watches_)
            if (watch.tail.path() == path && watch.state != State::Stopped && watch.state != State::Halted) {
                // Several notices may come for one write; the next turn of the loop sees them all.
                QTimer::singleShot(0, this, &StationWatcher::pollAll);
                return;
            }
    });
    for (const Watch &watch : watches_)
        notices_->addPath(watch.tail.path());
}

// Looks the file up by path each time, since positions in ImportedFiles shift when an entry is
// removed. Nothing is returned once the file has left the list.
std::optional<std::size_t> StationWatcher::indexOf(const Watch &watch) const
{
    const auto &files = form_.state().ImportedFiles;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].path == watch.tail.path())
            return i;
    return std::nullopt;
}

StationWatcher::Watch *StationWatcher::find(std::size_t fileIndex)
{
    return const_cast<Watch *>(std::as_const(*this).find(fileIndex));
}

// If a path is listed twice, only its first entry has the watch: indexOf() returns the first
// match, and the comparison turns the later entry away.
const StationWatcher::Watch *StationWatcher::find(std::size_t fileIndex) const
{
    const auto &files = form_.state().ImportedFiles;
    if (fileIndex >= files.size())
        return nullptr;
    for (const Watch &watch : watches_)
        if (watch.tail.path() == files[fileIndex].path && indexOf(watch) == fileIndex)
            return &watch;
    return nullptr;
}

// Unreadable counts as active because pollAll() goes on trying such a file.
bool StationWatcher::isActive(std::size_t fileIndex) const
{
    const Watch *watch = find(fileIndex);
    return watch && (watch->state == State::Running || watch->state == State::Unreadable);
}

// The pointer leads into the watch's tail; do not hold it across calls that change the watches.
const QByteArray *StationWatcher::takenBytes(std::size_t fileIndex) const
{
    const Watch *watch = find(fileIndex);
    return watch ? &watch->tail.taken() : nullptr;
}

void StationWatcher::refuseIfRead(const QString &path) const
{
    // Also catches the same file under another name, such as a symbolic link. The canonical path
    // of a missing file is empty, and two missing files must not count as equal, so then only the
    // literal path decides.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const auto same = [&](const QString &other) {
        return other == path || (!canonical.isEmpty() && QFileInfo(other).canonicalFilePath() == canonical);
    };
    const bool read = std::any_of(form_.state().ImportedFiles.begin(), form_.state().ImportedFiles.end(),
                                  [&](const laps::ImportedLapFile &file) { return same(file.path); })
        || std::any_of(starting_.begin(), starting_.end(), [&](const Watch &watch) { return same(watch.tail.path()); });
    if (read)
        throw platform::AppError(QStringLiteral("Die Datei %1 ist bereits eingelesen. Um sie zu beobachten, zuerst "
                                                "mit \"Datei entfernen\" herausnehmen")
                                     .arg(QFileInfo(path).fileName()));
}

// Only starts the first read. The file joins the imported files later, in begin(), so a failed
// read leaves no entry behind.
void StationWatcher::watch(const QString &path)
{
    refuseIfRead(path);
    // Only a file that ends: a pipe or a device may never deliver an end, and a folder has no lines.
    // A file that does not exist is reported by its read, as an import reports it.
    platform::FileStatus st;
    if (platform::fileStatus(platform::nativeName(path), st) == 0 && st.kind != platform::FileKind::Regular)
        throw platform::AppError(
            QStringLiteral("Die Datei \"%1\" ist keine gewöhnliche Datei und kann nicht beobachtet werden.").arg(path));
    Watch watch{laps::LapFileTail(path), State::Running, now_(), std::nullopt, QString(), false};
    watch.id = ++lastId_;
    starting_.push_back(std::move(watch));
    startRead(starting_.back());
    // pollAll() does not visit starting_, so an entry without a thread would never finish and
    // would make refuseIfRead() refuse the path from then on.
    if (!starting_.back().reading)
        starting_.pop_back();
}

// Turns a finished first read into an imported file and its watch. A throw before RecordLapFile
// leaves the laps untouched and drops the watch.
void StationWatcher::begin(Watch watch, const laps::LapFileTail::Step &step)
{
    watch.reading = false;
    RunHandler(form_.errorDisplay(), [&] {
        const QString path = watch.tail.path();
        if (step.fault == laps::LapFileTail::Fault::Unreadable)
            throw platform::FileOpenError(step.message);
        // Imported while its first read was under way.
        refuseIfRead(path);
        watch.lastDelivery = now_();
        laps::PreparedLapFile first;
        first.path = path;
        if (step.lines)
            first = *step.lines;
        watch.tail.advance(step);
        // Read after advance(), so that the file's bytes match the position from which the next
        // read goes on.
        first.bytes = watch.tail.taken();
        if (!first.lines.isEmpty()) {
            watch.lastLine = watch.lastDelivery;
            watch.mark = laps::SplitLapLine(first.lines[first.lines.size() - 1]).mark.toString();
        }
        if (step.fault != laps::LapFileTail::Fault::None)
            watch.state = State::Halted;
        // Comes before the recording, so that a throw here leaves the laps without the file. The
        // day is marked as watched even when the read halted at a fault.
        if (LapChanges *changes = form_.lapChanges())
            changes->adding(first, dayOf(watch, true));
        laps::RecordLapFile(form_.state(), first);
        laps::SortAllLaps(form_.state());
        // The file is in ImportedFiles by now. forgetRemoved() drops any watch whose path is not
        // listed, so the watch must not join before its file.
        watches_.push_back(std::move(watch));
        if (notices_)
            notices_->addPath(path);
        form_.showChangedLaps();
        updateTimer();
        if (step.fault != laps::LapFileTail::Fault::None) {
            const Warning warning = haltWarning(path, step);
            form_.errorDisplay().showWarning(warning.message, warning.detail);
        }
    });
}

// watchPosition is set only for a watch to be resumed when the event is opened again; leaving it
// unset ends the watching there. The time is given in UTC, and restore() turns it back into local
// time.
LapFileDay StationWatcher::dayOf(const Watch &watch, bool watching) const
{
    LapFileDay day;
    day.clockOffsetSeconds = watch.tail.clockOffsetSeconds();
    if (watching)
        day.watchPosition = watch.tail.taken().size();
    if (watch.lastLine)
        day.lastDataAt = watch.lastLine->toUTC();
    return day;
}

void StationWatcher::keep(std::size_t fileIndex, const Watch &watch, const QByteArray *bytes, bool watching)
{
    if (LapChanges *changes = form_.lapChanges())
        changes->changing(fileIndex, bytes, dayOf(watch, watching));
}

// Rebuilds a watch from the bytes already taken, without reading the file; the next poll goes on
// behind them. Does nothing for an index out of range or a file that already has a watch.
void StationWatcher::restore(std::size_t fileIndex, const QByteArray &taken, const QDateTime &lastDataAt)
{
    const auto &files = form_.state().ImportedFiles;
    if (fileIndex >= files.size() || find(fileIndex))
        return;
    const laps::ImportedLapFile &file = files[fileIndex];
    Watch watch{laps::LapFileTail(file.path, taken, file.clockOffsetSeconds),
                State::Running,
                now_(),
                std::nullopt,
                QString(),
                false};
    watch.id = ++lastId_;
    // Silence counts from the last data, not from the reopening. Without a valid time lastDelivery
    // stays at now, and lastLine stays empty.
    if (lastDataAt.isValid()) {
        watch.lastDelivery = lastDataAt.toLocalTime();
        watch.lastLine = watch.lastDelivery;
    }
    const laps::TextLines lines = laps::SplitTextLines(laps::DecodeLapFileBytes(taken));
    if (!lines.isEmpty())
        watch.mark = laps::SplitLapLine(lines[lines.size() - 1]).mark.toString();
    watches_.push_back(std::move(watch));
    if (notices_)
        notices_->addPath(file.path);
    updateTimer();
}

// Reads still under way are not waited for. Their ids are never given out again, so arrived()
// finds no watch for them and drops the results.
void StationWatcher::clear()
{
    if (notices_)
        for (const Watch &watch : watches_)
            notices_->removePath(watch.tail.path());
    watches_.clear();
    starting_.clear();
    updateTimer();
    updateSilence();
}

// The watch stays in watches_ as Stopped, so the file list can still say so and resume() can go on
// from its tail. Keeping comes first: if it throws, the watch runs on unchanged.
void StationWatcher::stop(std::size_t fileIndex)
{
    if (Watch *watch = find(fileIndex)) {
        // Not resumed when the event is opened again.
        keep(fileIndex, *watch, nullptr, false);
        watch->state = State::Stopped;
        watch->silent = false;
        updateTimer();
        updateSilence();
        form_.showFileList();
    }
}

void StationWatcher::resume(std::size_t fileIndex)
{
    Watch *watch = find(fileIndex);
    if (!watch || watch->state == State::Running)
        return;
    keep(fileIndex, *watch, nullptr, true);
    watch->state = State::Running;
    // Restarts the silence count; otherwise the time spent stopped or halted would count as
    // silence at once.
    watch->lastDelivery = now_();
    if (notices_ && !notices_->files().contains(watch->tail.path()))
        notices_->addPath(watch->tail.path());
    updateTimer();
    pollAll();
    form_.showFileList();
}

// Reads the bytes already taken anew with the other offset, without touching the file. Whatever
// can throw before the laps are replaced leaves the watch with its old tail. The form is not
// redrawn here.
void StationWatcher::setClockOffset(std::size_t fileIndex, qint32 seconds)
{
    Watch *watch = find(fileIndex);
    if (!watch)
        return;
    const QString path = watch->tail.path();
    const QByteArray taken = watch->tail.taken();
    const laps::PreparedLapFile file = laps::PrepareLapBytes(path, taken, seconds);
    laps::LapFileTail tail(path, taken, seconds);
    // keep() takes offset and position from the watch, so the new tail must be in place first. The
    // local variable then holds the old one for the rollback.
    std::swap(watch->tail, tail);
    try {
        keep(fileIndex, *watch, nullptr, watch->state != State::Stopped);
    } catch (...) {
        std::swap(watch->tail, tail);
        throw;
    }
    // A read under way was made for the old offset; the next one reads anew.
    ++watch->epoch;
    // Lets the next poll start a read while the outdated one still runs; arrived() tells the two
    // apart by epoch.
    watch->reading = false;
    laps::ReplaceLapFile(form_.state(), fileIndex, file);
    laps::SortAllLaps(form_.state());
}

// Applies one read to a watch and returns true only if lines were recorded. Warnings are collected
// for the caller, because showing one here would run an event loop while the watch is in use.
bool StationWatcher::take(Watch &watch, const laps::LapFileTail::Step &step, std::vector<Warning> &warnings)
{
    const std::optional<std::size_t> index = indexOf(watch);
    if (!index)
        return false;
    using Fault = laps::LapFileTail::Fault;
    // No warning and no advance: the file may be back at the next poll, which then continues from
    // the same position.
    if (step.fault == Fault::Unreadable) {
        watch.state = State::Unreadable;
        return false;
    }
    watch.state = State::Running;
    if (step.fault == Fault::Shrunk || step.fault == Fault::Changed) {
        watch.state = State::Halted;
        watch.silent = false;
        try {
            // Ended: not resumed when the event is opened again.
            keep(*index, watch, nullptr, false);
        } catch (const platform::AppError &) {
            // Resumed then, and ended again with the same warning.
        }
        warnings.push_back({QStringLiteral("Die Beobachtung von %1 ist beendet: %2")
                                .arg(QFileInfo(watch.tail.path()).fileName(), platform::errorDisplayText(step.message)),
                            QStringLiteral("Die schon übernommenen Zeilen bleiben in der Auswertung.")});
        return false;
    }
    bool recorded = false;
    const bool lines = step.lines && !step.lines->lines.isEmpty();
    const QDateTime now = now_();
    if (!step.bytes.isEmpty()) {
        // Kept before it is recorded: what is recorded is never lost, and a take that cannot be
        // kept is not made.
        Watch after = watch;
        // The copy describes the watch as it will be after the take. With 100 bytes taken and 20
        // new ones, position 120 is kept while the watch itself still stands at 100, so a failure
        // needs no undoing.
        after.tail.advance(step);
        if (lines)
            after.lastLine = now;
        try {
            if (LapChanges *changes = form_.lapChanges())
                changes->appending(*index, step.bytes, dayOf(after, true));
        } catch (const platform::AppError &error) {
            // The tail has not advanced, so resuming reads these bytes again.
            watch.state = State::Halted;
            watch.silent = false;
            warnings.push_back(
                {QStringLiteral("Die Beobachtung von %1 ist angehalten: %2")
                     .arg(QFileInfo(watch.tail.path()).fileName(), platform::errorDisplayText(error.message())),
                 QStringLiteral("Die neuen Zeilen sind nicht übernommen. \"Beobachten fortsetzen\" im "
                                "Kontextmenü der Dateiliste versucht es erneut.")});
            return false;
        }
    }
    // Bytes may come without lines. They still advance the tail below, but do not count as a
    // delivery and do not end a silence.
    if (lines) {
        laps::AppendLapLines(form_.state(), *index, *step.lines);
        laps::SortAllLaps(form_.state());
        watch.lastDelivery = now;
        watch.lastLine = watch.lastDelivery;
        watch.mark = laps::SplitLapLine(step.lines->lines[step.lines->lines.size() - 1]).mark.toString();
        watch.silent = false;
        recorded = true;
    }
    watch.tail.advance(step);
    // Checked last, so that the lines before the bad one are already recorded. This take can
    // therefore return true and halt the watch at once.
    if (step.fault == Fault::BadLine) {
        watch.state = State::Halted;
        watch.silent = false;
        warnings.push_back(haltWarning(watch.tail.path(), step));
    }
    return recorded;
}

// Starts a read for each running or unreadable watch, with at most one current read per watch.
// Timer, file notices and resume() all come through here.
void StationWatcher::pollAll()
{
    for (Watch &watch : watches_) {
        if (watch.state != State::Running && watch.state != State::Unreadable)
            continue;
        // A notice of what the read under way may not have seen yet.
        if (watch.reading)
            watch.again = true;
        else
            startRead(watch);
    }
    updateTimer();
    updateSilence();
}

void StationWatcher::forgetRemoved()
{
    const auto gone = std::remove_if(watches_.begin(), watches_.end(), [this](const Watch &watch) {
        if (indexOf(watch))
            return false;
        // Released while the watch is still whole; remove_if may leave moved-from entries behind
        // the new end.
        if (notices_)
            notices_->removePath(watch.tail.path());
        return true;
    });
    if (gone == watches_.end())
        return;
    watches_.erase(gone, watches_.end());
    updateTimer();
    updateSilence();
}

void StationWatcher::updateTimer()
{
    const bool running = std::any_of(watches_.begin(), watches_.end(), [](const Watch &watch) {
        return watch.state == State::Running || watch.state == State::Unreadable;
    });
    // A running timer is left alone, since start() would begin its interval again and frequent
    // calls could put off the poll.
    if (running && !timer_->isActive())
        timer_->start();
    else if (!running)
        timer_->stop();
}

void StationWatcher::setSilentMinutes(int minutes)
{
    // Kept within 1 to 60: 0 becomes 1, 90 becomes 60.
    silentMinutes_ = std::clamp(minutes, 1, 60);
    updateSilence();
}

// A watch is silent only while another one proves that laps are still coming in; when all are
// quiet, none is reported. With a limit of 5 minutes at 12:05, a station last heard at 12:00 is
// silent if another had a line at 12:04, but not if that line came at 11:59.
void StationWatcher::updateSilence()
{
    const QDateTime now = now_();
    const qint64 limit = qint64(silentMinutes_) * 60;
    const auto running = [](const Watch &watch) {
        return watch.state == State::Running || watch.state == State::Unreadable;
    };
    bool changed = false;
    for (Watch &watch : watches_) {
        bool silent = false;
        if (running(watch) && watch.lastDelivery.secsTo(now) >= limit) {
            // Asks for lastLine, not lastDelivery: the latter is also set by starting or resuming
            // and does not show that lines arrived.
            for (const Watch &other : watches_)
                if (&other != &watch && running(other) && other.lastLine && other.lastLine->secsTo(now) < limit)
                    silent = true;
        }
        changed = changed || silent != watch.silent;
        watch.silent = silent;
    }
    const QString text = silenceText();
    if (changed)
        form_.showFileList();
    // The minutes in the text grow while the flags stay the same, so the text is compared on its
    // own. The signal also goes out with an empty text when the last silence ends.
    if (text != silence_) {
        silence_ = text;
        Q_EMIT silenceChanged(text);
    }
}

// Uses the mark of the last line taken, or the file name while there is none or it is blank.
QString StationWatcher::stationName(const Watch &watch) const
{
    if (!watch.mark.trimmed().isEmpty())
        return QStringLiteral("Station %1").arg(watch.mark);
    return QStringLiteral("Station %1").arg(QFileInfo(watch.tail.path()).fileName());
}

QString StationWatcher::silenceText() const
{
    QStringList texts;
    const QDateTime now = now_();
    for (const Watch &watch : watches_) {
        if (!watch.silent)
            continue;
        // Whole minutes, rounded down: 150 seconds give "2 Minuten".
        const qint64 minutes = watch.lastDelivery.secsTo(now) / 60;
        texts.append(QStringLiteral("%1 liefert seit %2 keine Daten.")
                         .arg(stationName(watch),
                              minutes == 1 ? QStringLiteral("1 Minute") : QStringLiteral("%1 Minuten").arg(minutes)));
    }
    return texts.join(u' ');
}

// Empty for a file without a watch. The flag is set for halted, unreadable and silent watches, but
// not for one the user stopped.
TForm1::FileEntryNote StationWatcher::note(std::size_t fileIndex) const
{
    const Watch *watch = find(fileIndex);
    if (!watch)
        return {};
    switch (watch->state) {
    case State::Stopped:
        return {QStringLiteral(" – Beobachtung beendet"), false};
    case State::Halted:
        return {QStringLiteral(" – Beobachtung angehalten"), true};
    case State::Unreadable:
        return {QStringLiteral(" – beobachtet, nicht lesbar"), true};
    case State::Running:
        break;
    }
    if (!watch->lastLine)
        return {QStringLiteral(" – beobachtet"), watch->silent};
    return {
        QStringLiteral(" – beobachtet, zuletzt %1").arg(watch->lastLine->time().toString(QStringLiteral("HH:mm:ss"))),
        watch->silent};
}

} // namespace app
