#include "output/textfile.h"

#include "output/tempfiles.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <cerrno>
#include <string>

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

} // namespace

QByteArray EncodeTextLines(const QStringList &lines)
{
    return platform::encodeAnsiLines(lines, u"\r\n");
}

namespace {

using platform::FileKind;
using platform::folderOf;

struct Target {
    std::string path; // symbolic links in the last component followed
    bool exists = false;
    platform::FileStatus st;
};

// Follows a chain of symbolic links the way open() does, so that the link stays a link and
// the file it names is the one replaced. A dangling link names the file to be created.
// Returns 0, or the errno of the step that failed.
int resolveTarget(const std::string &name, Target &t)
{
    t.path = name;
    for (int hops = 0;; ++hops) {
        if (const int code = platform::fileStatus(t.path, t.st, false))
            return code == ENOENT ? 0 : code; // a missing folder is reported when the file is created
        if (t.st.kind != FileKind::Link) {
            t.exists = true;
            return 0;
        }
        if (hops == 40) // the kernel's own limit for one path
            return ELOOP;
        std::string link;
        if (const int code = platform::readLink(t.path, link))
            return code;
        t.path = link.starts_with('/') ? link : platform::joinPath(folderOf(t.path), link);
    }
}

// Refuses an existing target the original program could not have opened for writing.
void checkReplaceable(const Target &t, const QString &fileName)
{
    if (t.st.kind == FileKind::Directory)
        failCreate(fileName, EISDIR);
    // Replacing a device or a pipe by a regular file would do harm, writing to a pipe may block;
    // a character device (/dev/null) is written to in place instead.
    if (t.st.kind != FileKind::Regular && t.st.kind != FileKind::CharacterDevice)
        failCreate(fileName, EINVAL);
    // The rename needs write permission on the folder only, so the file's own protection is
    // checked here. access() lets root write to anything; a file with no write bit at all is
    // the user's "read-only" mark, and it is refused for root as for everyone else.
    if ((t.st.permissions & 0222) == 0)
        failCreate(fileName, EACCES);
    // Covers other users' files, ACLs, immutable files and read-only mounts.
    if (const int code = platform::checkAccess(t.path, true))
        failCreate(fileName, code);
}

// A new file's name is proven without creating it: its folder by creating the temporary file
// there, its length here (the temporary name is short).
void checkNewName(const std::string &path, const QString &fileName)
{
    if (const int code = platform::checkNewName(path))
        failCreate(fileName, code);
}

// Hands every byte to fd, offering the rest again after a short write. A repeated offer that
// takes nothing is a failure. Returns 0 or an errno.
int writeAll(int fd, const QByteArray &bytes, const WriteStep &write)
{
    const char *data = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    bool offeredBefore = false;
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (std::size_t(n) > left || (n == 0 && offeredBefore))
            return EIO;
        offeredBefore = true;
        data += n;
        left -= std::size_t(n);
    }
    return 0;
}

ssize_t systemWrite(int fd, const char *data, std::size_t size)
{
    return platform::writeFile(fd, data, size);
}

} // namespace

QString FollowedTarget(const QString &fileName)
{
    Target t;
    if (fileName.contains(QChar(u'\0')) || resolveTarget(platform::nativeName(fileName), t) != 0)
        return fileName;
    return platform::fromNativeName(t.path);
}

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

WriteStep StagedTextFile::defaultWrite()
{
    return systemWrite;
}

StagedFile::StagedFile(const QByteArray &bytes, const QString &fileName) : StagedFile(bytes, fileName, systemWrite)
{}

StagedFile::~StagedFile() = default;

StagedFile::Pending::~Pending()
{
    // Whatever is unfinished is removed again; results are not checked because a failure is
    // being reported already.
    if (fd >= 0)
        platform::closeFile(fd);
    if (!temp.empty()) {
        platform::removeFile(temp);
        ForgetTempFile(temp);
    }
}

StagedFile::StagedFile(const QByteArray &bytes, const QString &fileName, const WriteStep &write, WriteErrors errors)
    : fileName_(fileName),
      errors_(errors),
      write_(write)
{
    // The kernel would silently cut the name at a NUL and write to a different file.
    if (fileName.contains(QChar(u'\0')))
        failCreate(fileName, EINVAL);
    Target target;
    if (const int code = resolveTarget(platform::nativeName(fileName), target))
        failCreate(fileName, code);
    if (target.exists) {
        checkReplaceable(target, fileName);
        if (target.st.kind == FileKind::CharacterDevice) {
            device_ = true;
            deviceBytes_ = bytes;
            target_ = target.path;
            return;
        }
    } else {
        checkNewName(target.path, fileName);
    }

    // A new file gets the permissions umask and default ACL make for it, as open() would give
    // the target itself; a replaced one starts no wider than the file it replaces.
    const unsigned mode = target.exists ? target.st.permissions : 0666;
    pending_.fd = CreateTempFile(folderOf(target.path), mode, pending_.temp);
    if (pending_.fd < 0)
        failCreate(fileName, errno); // e.g. a missing folder or one without write permission

    if (target.exists && platform::matchOwnerAndPermissions(pending_.fd, target.st) != 0)
        failCreate(fileName, errno);

    if (const int code = writeAll(pending_.fd, bytes, write))
        failWrite(code);
    if (platform::syncFile(pending_.fd) != 0)
        failWrite(errno);
    const int fd = pending_.fd;
    pending_.fd = -1;
    // Linux releases the descriptor even when close() reports EINTR; the data is synced then.
    if (platform::closeFile(fd) != 0 && errno != EINTR)
        failWrite(errno);
    target_ = target.path;
}

QString StagedFile::writeErrorMessage(int code) const
{
    if (errors_ == WriteErrors::Described)
        return QStringLiteral("Stream-Schreibfehler");
    return QStringLiteral("Datei \"%1\" kann nicht geschrieben werden. %2")
        .arg(absoluteName(fileName_), platform::systemErrorText(code));
}

void StagedFile::failWrite(int code) const
{
    throw platform::StreamWriteError(writeErrorMessage(code));
}

void StagedFile::commit()
{
    Commit({this}).run();
}

void StagedFile::commit(const SyncStep &syncFolder)
{
    Commit({this}).run(platform::replaceFile, syncFolder);
}

namespace {

// One target being replaced, and how to undo it.
struct Replacement {
    std::string target;
    std::string backup; // the previous file; empty when the target was new
};

// Keeps the previous file under a hidden name beside it. A hard link leaves the target in
// place until the rename replaces it in one step; where the file system has no hard links the
// file is moved aside (the target is missing for a moment then). Returns 0 or an errno.
int keepPrevious(const std::string &target, std::string &backup)
{
    const std::string folder = folderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = RandomTempName(folder);
        if (platform::linkFile(target, name) == 0) {
            backup = std::move(name);
            return 0;
        }
        if (errno == EEXIST)
            continue;
        if (platform::renameNewFile(target, name) == 0) {
            backup = std::move(name);
            return 0;
        }
        if (errno == EEXIST)
            continue;
        return errno;
    }
    return EEXIST;
}

} // namespace

void Commit::run()
{
    run(platform::replaceFile, platform::syncFile);
}

void Commit::run(const RenameStep &rename, const StagedFile::SyncStep &syncFolder)
{
    // Devices cannot be put back, so they are written before any file is replaced.
    for (StagedFile *file : files_) {
        if (!file->device_)
            continue;
        const int fd = platform::openForWriting(file->target_);
        if (fd < 0)
            file->failWrite(errno);
        const int code = writeAll(fd, file->deviceBytes_, file->write_);
        const int closed = platform::closeFile(fd);
        if (code != 0)
            file->failWrite(code);
        if (closed != 0 && errno != EINTR)
            file->failWrite(errno);
        file->device_ = false; // written
        file->deviceBytes_.clear();
    }

    std::vector<StagedFile *> pending;
    for (StagedFile *file : files_) {
        if (!file->pending_.temp.empty())
            pending.push_back(file);
    }
    if (pending.empty())
        return;

    const std::unique_lock interruption = HoldOffInterruption();
    std::vector<Replacement> done;
    // Puts back what was replaced, newest first; names every previous file that stays aside.
    const auto undo = [&done]() -> QString {
        QString kept;
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const bool back = it->backup.empty() ? platform::removeFile(it->target) == 0
                                                 : platform::replaceFile(it->backup.c_str(), it->target.c_str()) == 0;
            if (!back && !it->backup.empty())
                kept += QStringLiteral(". Die vorige Fassung von \"%1\" liegt noch in \"%2\"")
                            .arg(platform::fromNativeName(it->target), platform::fromNativeName(it->backup));
        }
        return kept;
    };
    const auto failure = [&undo](const StagedFile *file, int code) {
        const QString kept = undo();
        return platform::StreamWriteError(file->writeErrorMessage(code) + kept);
    };

    for (std::size_t i = 0; i < pending.size(); ++i) {
        StagedFile *file = pending[i];
        Replacement step{file->target_, {}};
        platform::FileStatus st;
        const bool exists = platform::fileStatus(step.target, st, false) == 0;
        // The last file needs no copy of its previous one: after it, nothing can fail.
        if (exists && i + 1 < pending.size()) {
            if (const int code = keepPrevious(step.target, step.backup))
                throw failure(file, code);
        }
        if (rename(file->pending_.temp.c_str(), step.target.c_str()) != 0) {
            const int code = errno;
            // A file moved aside goes back at once; a hard link is simply dropped.
            if (!step.backup.empty() && platform::fileStatus(step.target, st, false) != 0)
                done.push_back(step);
            else if (!step.backup.empty())
                platform::removeFile(step.backup);
            throw failure(file, code);
        }
        ForgetTempFile(file->pending_.temp);
        file->pending_.temp.clear();
        done.push_back(std::move(step));
    }

    std::vector<std::string> folders;
    for (const Replacement &step : done) {
        if (!step.backup.empty())
            platform::removeFile(step.backup); // left over at worst, as a hidden file
        const std::string folder = folderOf(step.target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    // Makes the renames durable, where a folder can be opened and synced. Whatever happens
    // here, the targets already hold the new files: reporting a failure now would make the
    // user believe the old files were still there.
    for (const std::string &folder : folders) {
        const int fd = platform::openFolderForSync(folder);
        if (fd >= 0) {
            syncFolder(fd);
            platform::closeFile(fd); // read only: nothing to lose
        }
    }
}

} // namespace output
