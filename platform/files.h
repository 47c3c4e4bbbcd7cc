#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The file services the program needs, with one contract on every system. Names are the
// system's own bytes (platform/system.h makes them): on Linux what QFile::encodeName gives, on
// Windows UTF-8 with either slash, drive letters, UNC shares and names beyond 260 characters.
// Descriptors are the C runtime's. Failures are errno values (EACCES, ENOENT, ...), Windows'
// own errors mapped to the nearest one, so platform::systemErrorText explains them.
namespace platform {

enum class FileKind { Regular, Directory, Link, CharacterDevice, Other };

// What makes two names the same file: device and inode, or volume serial number and file index.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId &) const = default;
};

struct FileStatus {
    FileKind kind = FileKind::Other;
    unsigned permissions = 0; // rwxrwxrwx; on Windows 0666, or 0444 when marked read-only
    unsigned owner = 0;       // user and group; 0 on Windows
    unsigned group = 0;
    std::int64_t size = 0;
    FileId id;
};

// 0 with st filled, or an errno (ENOENT for a missing file). Without followLinks a symbolic
// link is reported itself (FileKind::Link).
int fileStatus(const std::string &path, FileStatus &st, bool followLinks = true);
int fileStatus(int fd, FileStatus &st);

// The text of symbolic link path: 0, or an errno (EINVAL when path is not a link).
int readLink(const std::string &path, std::string &target);

// 0 when this user may read (or write) the existing file or folder, else an errno. Writing to a
// folder includes entering it. Root's privilege over permission bits counts as on Linux.
int checkAccess(const std::string &path, bool write);

// 0 when a new file of this name fits the system's limits of a name and a path, or
// ENAMETOOLONG.
int checkNewName(const std::string &path);

// Each returns a descriptor, or -1 with errno set. None is inherited by child processes.
int openForReading(const std::string &path);
// An existing file (or device) for writing, neither created nor truncated.
int openForWriting(const std::string &path);
// A file that does not exist yet (EEXIST otherwise), with permissions as open(2) takes them.
int createNewFile(const std::string &path, unsigned permissions);

// Takes this program's own lock of an open regular file without waiting: 0, EWOULDBLOCK while
// another open of the file (in this process or another) holds it, or another errno. The lock
// belongs to the open file, not to the process, and lasts until fd is closed; it covers a byte
// far beyond any data, so it never meets the byte-range locks SQLite takes. Whatever name the
// file was opened by (a link, another spelling), it is the same lock. fd must be open for
// writing.
int tryLockFile(int fd);

// read(2), write(2), fsync(2) and close(2)'s contracts. syncFile writes the file's data
// through to the disk (FlushFileBuffers on Windows).
std::ptrdiff_t readFile(int fd, char *data, std::size_t size);
std::ptrdiff_t writeFile(int fd, const char *data, std::size_t size);
int syncFile(int fd);
int closeFile(int fd);

// Gives the open new file the owner (where allowed) and permission bits of `like`: 0, or -1
// with errno set. Nothing to do on Windows.
int matchOwnerAndPermissions(int fd, const FileStatus &like);

// rename(2)'s contract (0, or -1 with errno set): `to` is replaced in one step and written
// through to the disk (MoveFileEx with write-through on Windows).
int replaceFile(const char *from, const char *to);
// The same, but never replaces: -1 with EEXIST when `to` exists.
int renameNewFile(const std::string &from, const std::string &to);
// A second name for the file: 0, or -1 with errno set.
int linkFile(const std::string &from, const std::string &to);
// 0, or -1 with errno set.
int removeFile(const std::string &path);

// Creates a new folder whose name is `name` with its final "XXXXXX" made unique, as mkdtemp(3):
// 0 with name completed, or an errno.
int createUniqueFolder(std::string &name);

// A descriptor by which a folder's entries can be synced (syncFile), or -1 with errno set
// where the system has none (Windows writes renames through instead).
int openFolderForSync(const std::string &folder);

// The folder part of a name ("." without one; the root keeps its separator) and its last part.
std::string folderOf(const std::string &path);
std::string lastPartOf(const std::string &path);
// The name of an entry of folder.
std::string joinPath(const std::string &folder, const std::string &name);

} // namespace platform
