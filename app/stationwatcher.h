#pragma once

#include "app/mainwindow.h"
#include "laps/lapfiletail.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace app {

// Follows lap files that stations are still writing and takes each new complete line into the
// form's state as a record of that file, within one poll (file-system notices where the file
// system gives them, else every PollMilliseconds). A file is found in the list by its path;
// when it leaves the list, its watch ends.
//
// The files are read on threads of their own, never on the window's: a file whose reading stalls
// (a share gone quiet) stalls only its own watch. What a read brings is taken on the window's
// thread, one read at a time per file and in the order the file grew, and the event file is
// written there too.
//
// What a watch needs to go on after a restart is its path, its clock offset and the bytes
// taken (LapFileTail): the event file keeps exactly these as the file's copy, written through
// the form's LapChanges before each take is recorded.
class StationWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMilliseconds = 2000;

    explicit StationWatcher(TForm1 &form, QObject *parent = nullptr);
    ~StationWatcher() override;

    // The window's clock; tests set their own.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    // Off: polling alone, as on a network share that sends no notices.
    void setNotifications(bool on);

    // Reads a watched file as it stands now, off the window's thread. Tests set their own.
    using Reader = std::function<laps::LapFileTail::Step(const laps::LapFileTail &tail)>;
    void setReader(Reader reader) { reader_ = std::move(reader); }

    // Starts following path: its complete lines are taken as a new file of the list once its
    // first read comes back, then every line that follows. A file in the list already, and one
    // that is no regular file (a folder, a pipe, a device), are refused at once
    // (platform::AppError); one that cannot be read is reported when its first read comes back.
    void watch(const QString &path);
    // True while a read has not come back.
    bool isReading() const;
    // Goes on with ImportedFiles[fileIndex], recorded from taken (the bytes kept of it): from
    // where it stood, as after a restart. lastDataAt: when it last delivered, if known.
    void restore(std::size_t fileIndex, const QByteArray &taken, const QDateTime &lastDataAt);
    // Forgets every watch, as when another event is opened.
    void clear();
    void stop(std::size_t fileIndex);
    // Reads on from where the watch stopped, at once.
    void resume(std::size_t fileIndex);
    bool isWatched(std::size_t fileIndex) const { return find(fileIndex) != nullptr; }
    bool isActive(std::size_t fileIndex) const;
    // The bytes taken of a watched file, nothing for another one.
    const QByteArray *takenBytes(std::size_t fileIndex) const;
    // Records the taken lines again with another clock offset; the lines that follow get it too.
    void setClockOffset(std::size_t fileIndex, qint32 seconds);

    // Starts a read of every running watch that has none under way, then checks for silent
    // stations. What the reads bring is taken as each comes back.
    void pollAll();

    // A watched file that has delivered nothing for this long while another has is silent.
    void setSilentMinutes(int minutes);
    int silentMinutes() const { return silentMinutes_; }
    // " – beobachtet, zuletzt 10:42:17" and the like; empty for a file not watched. alarm is
    // set for a silent station.
    TForm1::FileEntryNote note(std::size_t fileIndex) const;
    // "Station B liefert seit 6 Minuten keine Daten." for each silent station; empty for none.
    QString silenceText() const;

    struct Warning {
        QString message;
        QString detail;
    };

Q_SIGNALS:
    // The silent stations changed; text is silenceText().
    void silenceChanged(const QString &text);
    // A read came back and what it brought is taken.
    void readDone();

private:
    enum class State { Running, Unreadable, Stopped, Halted };
    struct Watch {
        laps::LapFileTail tail;
        State state = State::Running;
        QDateTime lastDelivery; // of a line, or the start of the watch
        std::optional<QDateTime> lastLine;
        QString mark; // of the last line taken
        bool silent = false;
        quint64 id = 0;    // the same for the whole watch
        quint64 epoch = 0; // raised when the tail is replaced: a read begun before is stale
        bool reading = false;
        bool again = false; // polled while reading: read once more when the read comes back
    };
    struct Mailbox;

    // What the event keeps of a watched file, and the change written there before it is made.
    LapFileDay dayOf(const Watch &watch, bool watching) const;
    void keep(std::size_t fileIndex, const Watch &watch, const QByteArray *bytes, bool watching = true);
    Watch *find(std::size_t fileIndex);
    const Watch *find(std::size_t fileIndex) const;
    std::optional<std::size_t> indexOf(const Watch &watch) const;
    // Starts reading watch's file on a thread of its own; comes back in arrived().
    void startRead(Watch &watch);
    void arrived(quint64 id, quint64 epoch, const laps::LapFileTail::Step &step);
    // The first read of a watch that is not in the list yet.
    void begin(Watch watch, const laps::LapFileTail::Step &step);
    // Throws "bereits eingelesen" when path is imported or its first read is under way.
    void refuseIfRead(const QString &path) const;
    // Takes what the file adds; true when lines were recorded. Warns and stops on a fault.
    bool take(Watch &watch, const laps::LapFileTail::Step &step, std::vector<Warning> &warnings);
    void forgetRemoved();
    void updateSilence();
    void updateTimer();
    QString stationName(const Watch &watch) const;

    TForm1 &form_;
    std::vector<Watch> watches_;
    QFileSystemWatcher *notices_ = nullptr;
    QTimer *timer_;
    std::function<QDateTime()> now_;
    // Watches whose first read has not come back.
    std::vector<Watch> starting_;
    Reader reader_;
    std::shared_ptr<Mailbox> mailbox_;
    quint64 lastId_ = 0;
    int silentMinutes_ = 5;
    QString silence_;
};

} // namespace app
