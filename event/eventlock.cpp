#include "event/eventlock.h"

#include "platform/errors.h"

#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>

namespace event {

QString EventLock::lockPathOf(const QString &eventPath)
{
    return eventPath + QStringLiteral(".lock");
}

EventLock::EventLock(const QString &eventPath) : lock_(lockPathOf(eventPath))
{
    // A window keeps its event open for hours: only a lock left by an ended process is stale.
    lock_.setStaleLockTime(0);
    if (lock_.tryLock(0))
        return;
    switch (lock_.error()) {
    case QLockFile::LockFailedError: {
        QString message =
            QStringLiteral("Die Veranstaltung \"%1\" ist bereits in einem anderen Fenster geöffnet.").arg(eventPath);
        qint64 pid = 0;
        QString host;
        QString application;
        // A lock made on another computer cannot be checked from here; the user can tell.
        if (lock_.getLockInfo(&pid, &host, &application) && !host.isEmpty() && host != QSysInfo::machineHostName())
            message += QStringLiteral(" Sie ist auf dem Rechner \"%1\" geöffnet. Ist das Fenster dort längst "
                                      "geschlossen, löschen Sie die Datei \"%2\".")
                           .arg(host, lockPathOf(eventPath));
        throw platform::AppError(message);
    }
    case QLockFile::PermissionError:
        throw platform::AppError(QStringLiteral("Die Veranstaltung \"%1\" kann nicht geändert werden. %2")
                                     .arg(eventPath, platform::systemErrorText(EACCES)));
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        break;
    }
    throw platform::AppError(
        QStringLiteral("Die Veranstaltung \"%1\" kann nicht geöffnet werden. Die Sperrdatei \"%2\" "
                       "kann nicht angelegt werden.")
            .arg(eventPath, lockPathOf(eventPath)));
}

EventLock::~EventLock() = default;

} // namespace event
