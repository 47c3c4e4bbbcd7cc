/*
 * Carries out the file services with direct Linux system calls and keeps no state between them.
 * Failures are reported in two ways: functions that query, lock or make a unique folder return the
 * errno itself, while those that open, transfer, sync, rename, link or remove return -1 and leave
 * errno set, to be read before another call changes it. The functions that split and join names
 * work on the text alone and never ask the file system.
 */
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Directory;
    if (S_ISLNK(mode))
        return FileKind::Link;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    return FileKind::Other;
}

void fill(const struct stat &s, FileStatus &st)
{
    st.kind = kindOf(s.st_mode);
    st.permissions = s.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    st.owner = s.st_uid;
    st.group = s.st_gid;
    st.size = s.st_size;
    st.id = FileId{s.st_dev, s.st_ino};
}

} // namespace

int fileStatus(const std::string &path, FileStatus &st, bool followLinks)
{
    struct stat s {};
    // On failure st keeps its former contents, since fill runs only after success.
    if ((followLinks ? ::stat(path.c_str(), &s) : ::lstat(path.c_str(), &s)) != 0)
        return errno;
    fill(s, st);
    return 0;
}

int fileStatus(int fd, FileStatus &st)
{
    struct stat s {};
    if (::fstat(fd, &s) != 0)
        return errno;
    fill(s, st);
    return 0;
}

int readLink(const std::string &path, std::string &target)
{
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0)
        return errno;
    // readlink cuts a long text silently and adds no terminating zero, so a completely filled
    // buffer may hold only part of the target.
    if (std::size_t(n) >= link.size())
        return ENAMETOOLONG;
    link.resize(std::size_t(n));
    target = std::move(link);
    return 0;
}

int checkAccess(const std::string &path, bool write)
{
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0)
        return errno;
    // Creating an entry in a folder takes both write and search permission, hence the extra X_OK.
    const int mode = !write ? R_OK : S_ISDIR(s.st_mode) ? W_OK | X_OK : W_OK;
    // AT_EACCESS checks the effective user, the one that open would be judged by; without it the
    // real user counts.
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

int checkNewName(const std::string &path)
{
    const std::string name = lastPartOf(path);
    // PATH_MAX counts the terminating zero and NAME_MAX does not, hence ">=" beside ">": with 4096
    // and 255, a path of 4095 bytes and a name of 255 still pass.
    return path.size() >= PATH_MAX || name.size() > NAME_MAX ? ENAMETOOLONG : 0;
}

int openForReading(const std::string &path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int openForWriting(const std::string &path)
{
    // O_NOCTTY keeps a terminal device opened here from becoming the controlling terminal.
    return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

int createNewFile(const std::string &path, unsigned permissions)
{
    // O_EXCL makes the test and the creation one step, and refuses even a dangling symbolic link.
    // The umask still clears bits from permissions.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
}

std::ptrdiff_t readFile(int fd, char *data, std::size_t size)
{
    return ::read(fd, data, size);
}

// May write fewer bytes than asked; the caller has to go on from the returned count.
std::ptrdiff_t writeFile(int fd, const char *data, std::size_t size)
{
    return ::write(fd, data, size);
}

int syncFile(int fd)
{
    return ::fsync(fd);
}

int tryLockFile(int fd)
{
    // The empty braces matter: F_OFD_SETLK demands that l_pid be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(1) << 62;
    lock.l_len = 1;
    // An open file description's lock: a process's own (F_SETLK) would be dropped as soon as
    // any descriptor of the file is closed, SQLite's included.
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return 0;
    // POSIX allows either errno for a lock held elsewhere, so both become the one answer callers
    // test for.
    return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
}

int closeFile(int fd)
{
    return ::close(fd);
}

int matchOwnerAndPermissions(int fd, const FileStatus &like)
{
    struct stat s {};
    if (::fstat(fd, &s) != 0)
        return -1;
    // Only root may give a file away; for everyone else the replaced file becomes their own.
    if ((s.st_uid != like.owner || s.st_gid != like.group) && ::fchown(fd, like.owner, like.group) != 0) {
        // tolerated: keeping the owner is best effort
    }
    // Permission bits only: set-user-ID and friends must not move to a file of another owner.
    return ::fchmod(fd, like.permissions & (S_IRWXU | S_IRWXG | S_IRWXO));
}

int replaceFile(const char *from, const char *to)
{
    return ::rename(from, to);
}

int renameNewFile(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS mean that the file system or the kernel lacks the flag. Other errors,
    // EEXIST among them, are final and go to the caller with errno untouched.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the exclusive rename: a hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0)
        return -1;
    ::unlink(from.c_str());
    return 0;
}

int linkFile(const std::string &from, const std::string &to)
{
    return ::link(from.c_str(), to.c_str());
}

int removeFile(const std::string &path)
{
    return ::unlink(path.c_str());
}

int createUniqueFolder(std::string &name)
{
    // mkdtemp overwrites the final "XXXXXX" inside name's own buffer, so the length stays the
    // same. The new folder is open to its owner only.
    return ::mkdtemp(name.data()) ? 0 : errno;
}

int openFolderForSync(const std::string &folder)
{
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" the general case below would yield an empty name instead of the root.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string lastPartOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string &folder, const std::string &name)
{
    // Avoids a doubled separator: "/" and "x" give "/x", "a" and "x" give "a/x".
    return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

} // namespace platform
