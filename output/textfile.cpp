#include "output/textfile.h"

#include "platform/codepage.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace output {

QString CompleteTxtFileName(const QString &chosenName)
{
    if (chosenName.contains(u".txt") || chosenName.contains(u".TXT"))
        return chosenName;
    return chosenName + QStringLiteral(".txt");
}

namespace {

// Made absolute by text alone, "." and ".." resolved, no link followed. QFileInfo would do the
// same but warns about a name holding a NUL.
QString absoluteName(const QString &fileName)
{
    return QDir::cleanPath(QDir::isAbsolutePath(fileName) ? fileName : QDir::currentPath() + u'/' + fileName);
}

[[noreturn]] void failCreate(const QString &fileName, int code)
{
    // The two-argument arg() substitutes in one pass, so a "%2" inside the path stays as it is.
    throw platform::FileCreateError(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
                                        .arg(absoluteName(fileName), platform::systemErrorText(code)));
}

[[noreturn]] void failWrite()
{
    throw platform::StreamWriteError(QStringLiteral("Stream-Schreibfehler"));
}

} // namespace

QByteArray EncodeTextLines(const QStringList &lines)
{
    return platform::encodeAnsiLines(lines, u"\r\n");
}

namespace {

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

struct Target {
    std::string path; // symbolic links in the last component followed
    bool exists = false;
    struct stat st {};
};

// Follows a chain of symbolic links the way open() does, so that the link stays a link and
// the file it names is the one replaced. A dangling link names the file to be created.
Target resolveTarget(const std::string &name, const QString &fileName)
{
    Target t;
    t.path = name;
    for (int hops = 0;; ++hops) {
        if (::lstat(t.path.c_str(), &t.st) != 0) {
            if (errno == ENOENT)
                return t; // a missing folder is reported when the file is created
            failCreate(fileName, errno);
        }
        if (!S_ISLNK(t.st.st_mode)) {
            t.exists = true;
            return t;
        }
        if (hops == 40) // the kernel's own limit for one path
            failCreate(fileName, ELOOP);
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(t.path.c_str(), link.data(), link.size());
        if (n < 0)
            failCreate(fileName, errno);
        if (std::size_t(n) >= link.size())
            failCreate(fileName, ENAMETOOLONG);
        link.resize(std::size_t(n));
        t.path = link.starts_with('/') ? link : folderOf(t.path) + '/' + link;
    }
}

// Refuses an existing target the original program could not have opened for writing.
void checkReplaceable(const Target &t, const QString &fileName)
{
    if (S_ISDIR(t.st.st_mode))
        failCreate(fileName, EISDIR);
    // Replacing a device or a pipe by a regular file would do harm, writing to one may block.
    if (!S_ISREG(t.st.st_mode))
        failCreate(fileName, EINVAL);
    // The rename needs write permission on the folder only, so the file's own protection is
    // checked here. access() lets root write to anything; a file with no write bit at all is
    // the user's "read-only" mark, and it is refused for root as for everyone else.
    if ((t.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        failCreate(fileName, EACCES);
    // Covers other users' files, ACLs, immutable files and read-only mounts.
    if (::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0)
        failCreate(fileName, errno);
}

} // namespace

void SaveTextLines(const QStringList &lines, const QString &fileName)
{
    StagedTextFile(lines, fileName).commit();
}

void SaveTextLines(const QStringList &lines, const QString &fileName, const WriteStep &write)
{
    StagedTextFile(lines, fileName, write).commit();
}

void SaveBytes(const QByteArray &bytes, const QString &fileName)
{
    StagedFile(bytes, fileName).commit();
}

StagedFile::StagedFile(const QByteArray &bytes, const QString &fileName)
    : StagedFile(bytes, fileName, [](int fd, const char *data, std::size_t size) { return ::write(fd, data, size); })
{}

StagedFile::~StagedFile() = default;

StagedFile::Pending::~Pending()
{
    // Whatever is unfinished is removed again; results are not checked because a failure is
    // being reported already.
    if (fd >= 0)
        ::close(fd);
    if (!temp.empty())
        ::unlink(temp.c_str());
    if (!placeholder.empty())
        ::unlink(placeholder.c_str());
}

StagedFile::StagedFile(const QByteArray &bytes, const QString &fileName, const WriteStep &write)
{
    // The kernel would silently cut the name at a NUL and write to a different file.
    if (fileName.contains(QChar(u'\0')))
        failCreate(fileName, EINVAL);
    const QByteArray native = QFile::encodeName(fileName);

    Target target;
    mode_t mode = 0;
    for (int attempt = 0;; ++attempt) {
        target = resolveTarget(native.toStdString(), fileName);
        if (target.exists) {
            checkReplaceable(target, fileName);
            mode = target.st.st_mode;
            break;
        }
        // Creating the file proves its name and folder before any byte is written, and gives
        // it the permissions umask and default ACL make for a new file. It is replaced later.
        const int fd = ::open(target.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            pending_.placeholder = target.path;
            const int statResult = ::fstat(fd, &target.st);
            const int statError = errno;
            if (::close(fd) != 0)
                failCreate(fileName, errno);
            if (statResult != 0)
                failCreate(fileName, statError);
            mode = target.st.st_mode;
            break;
        }
        // EEXIST: someone created the file since it was looked up; look again.
        if (errno != EEXIST || attempt == 2)
            failCreate(fileName, errno);
    }

    std::string temp = folderOf(target.path) + "/.sponsorenlauf-XXXXXX";
    pending_.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (pending_.fd < 0)
        failCreate(fileName, errno); // e.g. a folder without write permission
    pending_.temp = temp;

    struct stat tempSt {};
    if (::fstat(pending_.fd, &tempSt) != 0)
        failCreate(fileName, errno);
    // Only root may give a file away; for everyone else the replaced file becomes their own.
    if ((tempSt.st_uid != target.st.st_uid || tempSt.st_gid != target.st.st_gid)
        && ::fchown(pending_.fd, target.st.st_uid, target.st.st_gid) != 0) {
        // tolerated: keeping the owner is best effort
    }
    // Permission bits only: set-user-ID and friends must not move to a file of another owner.
    if (::fchmod(pending_.fd, mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != 0)
        failCreate(fileName, errno);

    const char *data = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    // The rest is offered again after a short write, also after a first write that took
    // nothing; a repeated offer that takes nothing is a failure.
    bool offeredBefore = false;
    while (left > 0) {
        const ssize_t n = write(pending_.fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || std::size_t(n) > left || (n == 0 && offeredBefore))
            failWrite();
        offeredBefore = true;
        data += n;
        left -= std::size_t(n);
    }
    if (::fsync(pending_.fd) != 0)
        failWrite();
    const int fd = pending_.fd;
    pending_.fd = -1;
    // Linux releases the descriptor even when close() reports EINTR; the data is synced then.
    if (::close(fd) != 0 && errno != EINTR)
        failWrite();
    target_ = target.path;
}

void StagedFile::commit()
{
    commit([](int fd) { return ::fsync(fd); });
}

void StagedFile::commit(const SyncStep &syncFolder)
{
    if (pending_.temp.empty())
        return;
    if (::rename(pending_.temp.c_str(), target_.c_str()) != 0)
        failWrite();
    pending_.temp.clear();
    pending_.placeholder.clear();

    // Makes the rename itself durable, where the folder can be opened and synced. Whatever
    // happens here, the target already holds the new text: reporting a failure now would make
    // the user believe the old file were still there.
    const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        syncFolder(folder);
        ::close(folder); // read only: nothing to lose
    }
}

} // namespace output
