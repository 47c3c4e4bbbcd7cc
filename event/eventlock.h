#pragma once

#include <QLockFile>
#include <QString>

namespace event {

// Marks an event file as open in a window, so that a second window refuses it, whatever name it
// is given there: a lock file beside the file itself, symbolic links resolved ("X.lock"), and
// the system's lock on the event file (platform::tryLockFile), which also covers hard links and
// windows on other processes. A lock file whose process has ended on this computer is taken
// over; a lock of a live process is never taken over, however old.
class EventLock {
public:
    // Throws platform::AppError: "Die Veranstaltung "X" ist bereits in einem anderen Fenster
    // geöffnet." when it is locked, or a message saying why no lock file can be made. A file
    // that does not exist yet is locked by its lock file only, until lockFileInPlace().
    explicit EventLock(const QString &eventPath);
    ~EventLock();
    EventLock(const EventLock &) = delete;
    EventLock &operator=(const EventLock &) = delete;

    // The event file has been made or replaced since the lock was taken: takes the system's
    // lock on the file now there. Throws platform::AppError as the constructor does.
    void lockFileInPlace();

    // The lock file of the event file, beside the file the path leads to.
    static QString lockPathOf(const QString &eventPath);
    // The path with symbolic links and "." and ".." resolved; for a file that does not exist
    // yet, its folder's.
    static QString resolvedPathOf(const QString &eventPath);

private:
    void lockFile();

    QString eventPath_;
    QLockFile lock_;
    int fd_ = -1;
};

} // namespace event
