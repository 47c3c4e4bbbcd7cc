#include "platform/files.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace platform {

namespace {

// The nearest errno for a Windows error, so that the messages read as they do on Linux.
int errnoFromWindows(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_NO_MORE_FILES:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_USER_MAPPED_FILE:
        return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
        return EPERM;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_A_REPARSE_POINT:
        return EINVAL;
    case ERROR_NOT_SUPPORTED:
        return ENOTSUP;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_TOO_MANY_LINKS:
        return EMLINK;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_NO_UNICODE_TRANSLATION:
        return EILSEQ;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_BUSY:
    case ERROR_PATH_BUSY:
        return EBUSY;
    case ERROR_SEM_TIMEOUT:
        return ETIMEDOUT;
    case ERROR_OPERATION_ABORTED:
        return ECANCELED;
    default: // ERROR_NOT_READY, ERROR_DEV_NOT_EXIST, ERROR_NETNAME_DELETED, ERROR_UNEXP_NET_ERR, ...
        return EIO;
    }
}

int failWith(int code)
{
    errno = code;
    return -1;
}

int failWithLastError()
{
    return failWith(errnoFromWindows(GetLastError()));
}

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The absolute wide name with the \\?\ prefix, which lifts the 260-character limit. Devices
// (\\.\NUL) and names that carry the prefix already are taken as they are.
int systemName(const std::string &path, std::wstring &wide)
{
    if (path.empty())
        return ENOENT;
    if (path.find('\0') != std::string::npos || path.size() > INT_MAX)
        return EINVAL;
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), nullptr, 0);
    if (length <= 0)
        return EINVAL;
    std::wstring name(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), name.data(), length);
    if (name.starts_with(L"\\\\?\\")) {
        wide = std::move(name);
        return 0;
    }
    DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return errnoFromWindows(GetLastError());
    std::wstring full(needed, L'\0');
    needed = GetFullPathNameW(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (needed == 0 || needed >= full.size())
        return needed == 0 ? errnoFromWindows(GetLastError()) : EIO;
    full.resize(needed);
    if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\"))
        wide = std::move(full);
    else if (full.size() > 2 && isSeparator(full[0]) && isSeparator(full[1]))
        wide = L"\\\\?\\UNC\\" + full.substr(2);
    else
        wide = L"\\\\?\\" + full;
    return 0;
}

std::string utf8Of(const wchar_t *text, std::size_t size)
{
    if (size == 0)
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, int(size), nullptr, 0, nullptr, nullptr);
    std::string result(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, int(size), result.data(), length, nullptr, nullptr);
    return result;
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(h_);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    void reset(HANDLE h)
    {
        if (valid())
            CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_;
};

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a name for its metadata only; nothing is read and nobody is locked out.
HANDLE openForInformation(const std::wstring &name, bool followLinks, DWORD access = 0)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(name.c_str(), access, shareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

bool isSymbolicLink(HANDLE h)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)
        && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
}

int statusOfHandle(HANDLE h, FileStatus &st, bool reportLinks)
{
    st = FileStatus{};
    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
            return errnoFromWindows(GetLastError());
        // Devices and pipes have no volume and index; they all share the zero id.
        st.kind = type == FILE_TYPE_CHAR ? FileKind::CharacterDevice : FileKind::Other;
        st.permissions = 0666;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return errnoFromWindows(GetLastError());
    if (reportLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && isSymbolicLink(h))
        st.kind = FileKind::Link;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        st.kind = FileKind::Directory;
    else
        st.kind = FileKind::Regular;
    if (st.kind == FileKind::Directory)
        st.permissions = 0777; // the read-only mark means nothing to Windows on folders
    else
        st.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    st.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    st.id.volume = info.dwVolumeSerialNumber;
    st.id.index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return 0;
}

bool isDirectory(const std::wstring &name)
{
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A descriptor of the C runtime for a handle; closes the handle when none is left.
int descriptorOf(HANDLE h, int flags)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(h);
        return failWith(EMFILE);
    }
    return fd;
}

int openFile(const std::string &path, DWORD access, DWORD disposition, DWORD attributes, int flags)
{
    std::wstring name;
    if (const int error = systemName(path, name))
        return failWith(error);
    // A handle that is not inheritable (no security attributes) and that lets others rename or
    // replace the file beside us, as they may on Linux.
    HANDLE h = CreateFileW(name.c_str(), access, shareAll, nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Windows refuses folders with "access denied"; say what open(2) would.
        if (error == ERROR_ACCESS_DENIED && isDirectory(name))
            return failWith(disposition == CREATE_NEW ? EEXIST : EISDIR);
        if (disposition == CREATE_NEW && error == ERROR_ACCESS_DENIED
            && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES)
            return failWith(EEXIST);
        return failWith(errnoFromWindows(error));
    }
    return descriptorOf(h, flags);
}

// A virus scanner or the search indexer briefly opens fresh files without letting others
// rename them; such a refusal passes within moments.
bool isPassingRefusal(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

int moveFile(const char *from, const char *to, DWORD flags)
{
    std::wstring source, target;
    if (const int error = systemName(from, source))
        return failWith(error);
    if (const int error = systemName(to, target))
        return failWith(error);
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        // Windows refuses to replace a read-only file; Wine would replace it. Say it the same
        // way on both, before anything moves.
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)
            && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return failWith(EACCES);
    }
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), flags))
            return 0;
        const DWORD error = GetLastError();
        if (isPassingRefusal(error)) {
            const DWORD targetAttributes = GetFileAttributesW(target.c_str());
            if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
                if (!(flags & MOVEFILE_REPLACE_EXISTING))
                    return failWith(EEXIST);
                if (targetAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    return failWith(isDirectory(source) ? ENOTEMPTY : EISDIR);
                if (targetAttributes & FILE_ATTRIBUTE_READONLY)
                    return failWith(EACCES);
            }
            if (attempt < 20) {
                Sleep(50);
                continue;
            }
        }
        return failWith(errnoFromWindows(error));
    }
}

// The length of the part of a name that names a root: "C:\", "C:", "\", "\\server\share".
std::size_t rootLength(const std::string &path)
{
    const auto separator = [&](std::size_t i) { return i < path.size() && (path[i] == '/' || path[i] == '\\'); };
    const auto drive = [&](std::size_t i) {
        return i + 1 < path.size() && path[i + 1] == ':'
            && ((path[i] >= 'A' && path[i] <= 'Z') || (path[i] >= 'a' && path[i] <= 'z'));
    };
    if (separator(0) && separator(1)) {
        std::size_t start = 2;
        // \\?\C:\..., \\.\NUL and \\?\UNC\server\share\...
        if (path.size() > 3 && (path[2] == '?' || path[2] == '.') && separator(3)) {
            start = 4;
            if (drive(start))
                return separator(start + 2) ? start + 3 : start + 2;
            if (path.compare(start, 4, "UNC\\") == 0 || path.compare(start, 4, "UNC/") == 0)
                start += 4;
        }
        // server and share
        std::size_t end = start;
        for (int part = 0; part < 2 && end <= path.size(); ++part) {
            while (end < path.size() && !separator(end))
                ++end;
            if (part == 0 && end < path.size())
                ++end;
        }
        return end;
    }
    if (drive(0))
        return separator(2) ? 3 : 2;
    return separator(0) ? 1 : 0;
}

bool isSeparatorByte(char c)
{
    return c == '/' || c == '\\';
}

// The name without trailing separators, the root left whole.
std::size_t trimmedLength(const std::string &path, std::size_t root)
{
    std::size_t end = path.size();
    while (end > root && isSeparatorByte(path[end - 1]))
        --end;
    return end;
}

} // namespace

int fileStatus(const std::string &path, FileStatus &st, bool followLinks)
{
    std::wstring name;
    if (const int error = systemName(path, name))
        return error;
    Handle h(openForInformation(name, followLinks));
    // The console (CON) opens only for reading or writing.
    if (!h.valid() && name.starts_with(L"\\\\.\\"))
        h.reset(openForInformation(name, followLinks, GENERIC_READ));
    if (!h.valid())
        return errnoFromWindows(GetLastError());
    return statusOfHandle(h.get(), st, !followLinks);
}

int fileStatus(int fd, FileStatus &st)
{
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE)
        return EBADF;
    return statusOfHandle(h, st, false);
}

int readLink(const std::string &path, std::string &target)
{
    std::wstring name;
    if (const int error = systemName(path, name))
        return error;
    Handle h(openForInformation(name, false, FILE_READ_ATTRIBUTES));
    if (!h.valid())
        return errnoFromWindows(GetLastError());
    // REPARSE_DATA_BUFFER's symbolic link variant; the DDK's declaration is not in windows.h.
    struct SymbolicLinkData {
        DWORD tag;
        WORD dataLength;
        WORD reserved;
        WORD substituteOffset;
        WORD substituteLength;
        WORD printOffset;
        WORD printLength;
        DWORD flags;
        WCHAR text[1];
    };
    alignas(SymbolicLinkData) char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD bytes = 0;
    if (!DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &bytes, nullptr)) {
        const DWORD error = GetLastError();
        // Not a reparse point, or a file system without them (FAT): not a link either way.
        return error == ERROR_NOT_A_REPARSE_POINT || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED
            ? EINVAL
            : errnoFromWindows(error);
    }
    const auto *data = reinterpret_cast<const SymbolicLinkData *>(buffer);
    if (bytes < offsetof(SymbolicLinkData, text) || data->tag != IO_REPARSE_TAG_SYMLINK)
        return EINVAL;
    const std::size_t available = bytes - offsetof(SymbolicLinkData, text);
    const auto textOf = [&](WORD offset, WORD length) -> std::wstring {
        if (std::size_t(offset) + length > available)
            return {};
        return std::wstring(data->text + offset / sizeof(WCHAR), length / sizeof(WCHAR));
    };
    // The print name is the text as the link's maker wrote it; the substitute name carries the
    // NT prefix \??\ for absolute targets.
    std::wstring text = textOf(data->printOffset, data->printLength);
    if (text.empty()) {
        text = textOf(data->substituteOffset, data->substituteLength);
        if (text.starts_with(L"\\??\\UNC\\"))
            text = L"\\\\" + text.substr(8);
        else if (text.starts_with(L"\\??\\"))
            text.erase(0, 4);
    }
    if (text.empty())
        return EIO;
    target = utf8Of(text.data(), text.size());
    return 0;
}

int checkAccess(const std::string &path, bool write)
{
    std::wstring name;
    if (const int error = systemName(path, name))
        return error;
    // Opening with the access in question asks the file system itself: the read-only mark,
    // the access control lists and a device's own rules all count. On a folder, writing means
    // adding files and entering it.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // Devices such as NUL have no attributes but open all the same.
        if (!name.starts_with(L"\\\\.\\"))
            return errnoFromWindows(error);
    } else if (write && (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Windows refuses to write such a file whoever asks; Wine run by root would let the
        // open below pass.
        return EACCES;
    }
    Handle h(openForInformation(name, true, write ? FILE_WRITE_DATA : FILE_READ_DATA));
    if (h.valid())
        return 0;
    const DWORD error = GetLastError();
    // Someone holds the file open without sharing; that says nothing about our right to it.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return 0;
    return errnoFromWindows(error);
}

int checkNewName(const std::string &path)
{
    std::wstring name;
    if (const int error = systemName(path, name))
        return error;
    if (name.size() > 32000)
        return ENAMETOOLONG;
    std::size_t start = name.size();
    while (start > 0 && !isSeparator(name[start - 1]))
        --start;
    if (name.size() - start > 255)
        return ENAMETOOLONG;
    return 0;
}

int openForReading(const std::string &path)
{
    return openFile(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, _O_RDONLY);
}

int openForWriting(const std::string &path)
{
    return openFile(path, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, _O_WRONLY);
}

int createNewFile(const std::string &path, unsigned permissions)
{
    // Windows has only the read-only mark; the handle still writes.
    const DWORD attributes = (permissions & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    return openFile(path, GENERIC_WRITE, CREATE_NEW, attributes, _O_WRONLY);
}

std::ptrdiff_t readFile(int fd, char *data, std::size_t size)
{
    const unsigned chunk = unsigned(std::min<std::size_t>(size, 1u << 30));
    return _read(fd, data, chunk);
}

std::ptrdiff_t writeFile(int fd, const char *data, std::size_t size)
{
    const unsigned chunk = unsigned(std::min<std::size_t>(size, 1u << 30));
    const int written = _write(fd, data, chunk);
    // The C runtime calls a pipe whose reader has gone EINVAL; write(2) says EPIPE.
    if (written < 0 && (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE))
        errno = EPIPE;
    return written;
}

int syncFile(int fd)
{
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE)
        return failWith(EBADF);
    if (!FlushFileBuffers(h))
        return failWithLastError();
    return 0;
}

int tryLockFile(int fd)
{
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE)
        return EBADF;
    // Far beyond the bytes SQLite locks (Windows' byte locks are mandatory).
    OVERLAPPED where{};
    where.Offset = 0;
    where.OffsetHigh = 0x40000000;
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return 0;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : errnoFromWindows(error);
}

int closeFile(int fd)
{
    return _close(fd);
}

int matchOwnerAndPermissions(int, const FileStatus &)
{
    return 0;
}

int replaceFile(const char *from, const char *to)
{
    return moveFile(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

int renameNewFile(const std::string &from, const std::string &to)
{
    return moveFile(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
}

int linkFile(const std::string &from, const std::string &to)
{
    std::wstring source, target;
    if (const int error = systemName(from, source))
        return failWith(error);
    if (const int error = systemName(to, target))
        return failWith(error);
    if (CreateHardLinkW(target.c_str(), source.c_str(), nullptr))
        return 0;
    const DWORD error = GetLastError();
    // FAT and many network shares have no hard links and answer "invalid function".
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED)
        return failWith(ENOTSUP);
    if (error == ERROR_ACCESS_DENIED && isDirectory(source))
        return failWith(EPERM);
    return failWith(errnoFromWindows(error));
}

int removeFile(const std::string &path)
{
    std::wstring name;
    if (const int error = systemName(path, name))
        return failWith(error);
    if (DeleteFileW(name.c_str()))
        return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && isDirectory(name))
        return failWith(EISDIR);
    return failWith(errnoFromWindows(error));
}

int createUniqueFolder(std::string &name)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    if (!name.ends_with("XXXXXX"))
        return EINVAL;
    // Random enough for names nobody guesses on purpose; CreateDirectoryW refuses a taken one.
    static std::uint64_t state = GetTickCount64() ^ (std::uint64_t(GetCurrentProcessId()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            name[i] = letters[(state >> 33) % (sizeof letters - 1)];
        }
        std::wstring wide;
        if (const int error = systemName(name, wide))
            return error;
        if (CreateDirectoryW(wide.c_str(), nullptr))
            return 0;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return errnoFromWindows(error);
    }
    return EEXIST;
}

int openFolderForSync(const std::string &)
{
    return failWith(ENOTSUP);
}

std::string folderOf(const std::string &path)
{
    const std::size_t root = rootLength(path);
    std::size_t end = trimmedLength(path, root);
    while (end > root && !isSeparatorByte(path[end - 1]))
        --end;
    if (end == 0)
        return ".";
    while (end > root && isSeparatorByte(path[end - 1]))
        --end;
    return path.substr(0, end);
}

std::string lastPartOf(const std::string &path)
{
    const std::size_t root = rootLength(path);
    const std::size_t end = trimmedLength(path, root);
    if (end == root)
        return path.substr(0, root);
    std::size_t start = end;
    while (start > root && !isSeparatorByte(path[start - 1]))
        --start;
    return path.substr(start, end - start);
}

std::string joinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    // "C:" is the drive's current folder: "C:x" lies in it, "C:\x" would not.
    if (isSeparatorByte(folder.back()) || (folder.size() == 2 && rootLength(folder) == 2))
        return folder + name;
    return folder + '\\' + name;
}

} // namespace platform
