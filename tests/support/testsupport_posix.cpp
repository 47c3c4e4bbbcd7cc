/*
 * Covers the parts of the test support that need POSIX or Linux calls. A forked child sends its
 * result back as UTF-8 through a pipe, and whatever it changed about itself ends with it. Mounting
 * relies on this: it moves the calling process into new namespaces, which it does not leave again.
 */
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

QString inChild(const std::function<QString()> &body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("fork failed");
    // The child leaves through _exit, so it neither runs the parent's exit handlers nor flushes
    // stdio buffers copied by the fork.
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray out = body().toUtf8();
        const char *p = out.constData();
        std::size_t left = std::size_t(out.size());
        while (left > 0) {
            // A write may take fewer bytes than offered, hence the loop.
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0)
                ::_exit(2);
            p += n;
            left -= std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray got;
    char buffer[4096];
    ssize_t n;
    // Read to the end before waiting: a child whose text overfills the pipe blocks until someone
    // reads, and waitpid would then never return.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        got.append(buffer, qsizetype(n));
    ::close(fds[0]);
    int status = 0;
    // The number reported is the raw wait status, so exit code 2 appears as 512.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child ended abnormally, status %1").arg(status);
    return QString::fromUtf8(got);
}

QString describeEntry(const QString &path)
{
    struct stat st {};
    // lstat describes a link itself, not its target, so broken links work too.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("?");
    // The octal mode includes the file type: a 0644 file owned by 1000 holding "hi" gives "100644
    // 1000 6869".
    QString entry = QString::number(st.st_mode, 8) + u' ' + QString::number(st.st_uid);
    if (S_ISREG(st.st_mode))
        entry += u' ' + QString::fromLatin1(readAll(path).toHex());
    else if (S_ISLNK(st.st_mode))
        entry += u' ' + QFile::symLinkTarget(path);
    return entry;
}

std::optional<QString> mountSmallFileSystem(const QString &folder, int size)
{
    const auto failed = [](const char *what) {
        return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (::unshare(CLONE_NEWNS) != 0) {
        // Without root, a user namespace of our own gives the right to mount.
        const uid_t uid = ::geteuid();
        // Both ids are read before unshare, because until the maps are written the new namespace
        // shows the overflow id instead.
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return failed("no mount namespace");
        const auto put = [](const char *file, const QByteArray &text) {
            QFile f(QString::fromLatin1(file));
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush();
        };
        // The kernel accepts an unprivileged gid_map only after setgroups is denied. Each map line
        // covers one id and maps it to itself, such as "1000 1000 1".
        if (!put("/proc/self/setgroups", "deny")
            || !put("/proc/self/uid_map", QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1")
            || !put("/proc/self/gid_map", QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1"))
            return failed("no identity in the user namespace");
    }
    // Without this, a shared mount tree would pass the new mount on to the namespace it was copied
    // from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("cannot make the mounts private");
    // tmpfs rounds up to whole pages, so 5000 gives 8192 bytes with 4096-byte pages; 0 means no
    // limit.
    const QByteArray options = "size=" + QByteArray::number(size);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        return failed("cannot mount a small file system");
    return std::nullopt;
}

} // namespace testsupport
