#include "event/eventlock.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>

namespace event {

namespace {

QString refusedText(const QString &eventPath)
{
    return QStringLiteral("Die Veranstaltung \"%1\" ist bereits in einem anderen Fenster geöffnet.").arg(eventPath);
}

} // namespace

QString EventLock::resolvedPathOf(const QString &eventPath)
{
    const QFileInfo info(eventPath);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    if (const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath(); !folder.isEmpty())
        return QDir(folder).filePath(info.fileName());
    return info.absoluteFilePath();
}

QString EventLock::lockPathOf(const QString &eventPath)
{
    return resolvedPathOf(eventPath) + QStringLiteral(".lock");
}

EventLock::EventLock(const QString &eventPath) : eventPath_(eventPath), lock_(lockPathOf(eventPath))
{
    // A window keeps its event open for hours: only a lock left by an ended process is stale.
    lock_.setStaleLockTime(0);
    if (lock_.tryLock(0)) {
        lockFile();
        return;
    }
    switch (lock_.error()) {
    case QLockFile::LockFailedError: {
        QString message = refusedText(eventPath);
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

EventLock::~EventLock()
{
    // After the event file's own connection is closed (the owner destroys that first): closing
    // a descriptor of a file ends every POSIX lock this process holds on it, SQLite's too.
    if (fd_ >= 0)
        platform::closeFile(fd_);
}

void EventLock::lockFileInPlace()
{
    if (fd_ >= 0) {
        platform::closeFile(fd_);
        fd_ = -1;
    }
    lockFile();
}

void EventLock::lockFile()
{
    const std::string native = platform::nativeName(resolvedPathOf(eventPath_));
    platform::FileStatus st;
    // Nothing to lock yet, or nothing a window could change: the lock file is all there is.
    if (platform::fileStatus(native, st) != 0 || st.kind != platform::FileKind::Regular)
        return;
    const int fd = platform::openForWriting(native);
    if (fd < 0)
        return;
    const int result = platform::tryLockFile(fd);
    if (result == EWOULDBLOCK) {
        platform::closeFile(fd);
        throw platform::AppError(refusedText(eventPath_));
    }
    // A file system without such locks (some network shares) keeps the lock file only.
    if (result != 0) {
        platform::closeFile(fd);
        return;
    }
    fd_ = fd;
}

} // namespace event
