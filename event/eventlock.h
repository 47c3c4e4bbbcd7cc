#pragma once

#include <QLockFile>
#include <QString>

namespace event {

// Marks an event file as open in a window, by a lock file beside it ("X.lock"), so that a
// second window refuses it. A lock whose process has ended on this computer is taken over; a
// lock of a live process is never taken over, however old.
class EventLock {
public:
    // Throws platform::AppError: "Die Veranstaltung "X" ist bereits in einem anderen Fenster
    // geöffnet." when it is locked, or a message saying why no lock file can be made.
    explicit EventLock(const QString &eventPath);
    ~EventLock();
    EventLock(const EventLock &) = delete;
    EventLock &operator=(const EventLock &) = delete;

    static QString lockPathOf(const QString &eventPath);

private:
    QLockFile lock_;
};

} // namespace event
