#pragma once

#include <QString>
#include <QStringList>

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace output {

// The chosen name unchanged when it holds ".txt" or ".TXT" anywhere (folder part included,
// case compared exactly), otherwise the name with ".txt" appended.
QString CompleteTxtFileName(const QString &chosenName);

// Writes every line followed by CR LF, in Windows-1252 without a byte-order mark. The bytes go
// to a temporary file in the target's folder that replaces the target only once all of them
// are on disk, so a failure never touches a previous file, and nothing appears at the target's
// name before that. A symbolic link is followed and its target replaced; a replaced file keeps
// its permissions.
// Throws platform::FileCreateError "Datei "<absolute path>" kann nicht erstellt werden. <cause>"
// when the target cannot be created or written (nothing is written then), and
// platform::StreamWriteError "Stream-Schreibfehler" when writing or committing fails: the two
// save commands of the window report it so.
void SaveTextLines(const QStringList &lines, const QString &fileName);

// The step that hands bytes to the file, with write(2)'s contract (short counts allowed, -1
// with errno set). Replaceable so tests can make writes come back short or fail.
using WriteStep = std::function<ssize_t(int fd, const char *data, std::size_t size)>;
void SaveTextLines(const QStringList &lines, const QString &fileName, const WriteStep &write);

// The bytes SaveTextLines writes: every line followed by CR LF, in Windows-1252.
QByteArray EncodeTextLines(const QStringList &lines);

// How a failure to write or to put the file in place is reported.
enum class WriteErrors {
    // platform::StreamWriteError "Datei "<absolute path>" kann nicht geschrieben werden. <cause>"
    Named,
    // platform::StreamWriteError "Stream-Schreibfehler", as the window's two save commands say it
    Described,
};

// The file a save to fileName writes: a chain of symbolic links followed as the save follows
// it (a dangling link names the file to be created). The name as it is when a link cannot be
// read.
QString FollowedTarget(const QString &fileName);

// A save in two steps, for writing several files all or none: the constructor writes every
// byte to a temporary file beside the target and raises every error SaveTextLines would (the
// target is untouched then, and no file is created at its name); commit() or CommitAll() puts
// the file in the target's place. Destroyed without a commit, it leaves nothing behind.
// A character device as target (/dev/null) is accepted: the bytes are kept and written to it
// when committed, since a device cannot be replaced.
class StagedFile {
public:
    StagedFile(const QByteArray &bytes, const QString &fileName);
    StagedFile(const QByteArray &bytes, const QString &fileName, const WriteStep &write,
               WriteErrors errors = WriteErrors::Named);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;
    // Throws platform::StreamWriteError when the rename fails. Once the file is in the target's
    // place the save has succeeded: a failure to sync the folder afterwards is not reported.
    void commit();
    // The same with the folder's sync replaceable (fsync(2)'s contract), so tests can fail it.
    using SyncStep = std::function<int(int fd)>;
    void commit(const SyncStep &syncFolder);

private:
    friend class Commit;
    QString writeErrorMessage(int code) const;
    [[noreturn]] void failWrite(int code) const;
    // A member, so it also cleans up when the constructor throws.
    struct Pending {
        int fd = -1;
        std::string temp; // noted in output/tempfiles.h until renamed or removed
        Pending() = default;
        Pending(const Pending &) = delete;
        Pending &operator=(const Pending &) = delete;
        ~Pending();
    };
    Pending pending_;
    std::string target_; // links followed
    QString fileName_;   // as given, for messages
    WriteErrors errors_;
    bool device_ = false;
    QByteArray deviceBytes_;
    WriteStep write_;
};

// The lines as SaveTextLines encodes them, staged, with its messages.
class StagedTextFile : public StagedFile {
public:
    StagedTextFile(const QStringList &lines, const QString &fileName)
        : StagedFile(EncodeTextLines(lines), fileName, defaultWrite(), WriteErrors::Described)
    {}
    StagedTextFile(const QStringList &lines, const QString &fileName, const WriteStep &write)
        : StagedFile(EncodeTextLines(lines), fileName, write, WriteErrors::Described)
    {}

private:
    static WriteStep defaultWrite();
};

// The step that puts a temporary file in its target's place, with rename(2)'s contract.
using RenameStep = std::function<int(const char *from, const char *to)>;

// Puts several staged files in their targets' places, all or none. Devices are written first;
// then the targets are replaced one after the other, each previous file kept under a hidden
// name beside it (a hard link, where the file system has none a rename) until all are
// replaced. When a step fails, the targets replaced so far get their previous file back and
// new ones are removed again; the error names the file that failed and why (in that file's
// WriteErrors style), and says where a previous file stays when it could not be put back.
// An interruption (RemoveTempFiles) waits until the targets are all new or all old.
class Commit {
public:
    explicit Commit(std::vector<StagedFile *> files) : files_(std::move(files)) {}
    void run();
    // With the rename and the folders' sync replaceable, so tests can fail one step.
    void run(const RenameStep &rename, const StagedFile::SyncStep &syncFolder);

private:
    std::vector<StagedFile *> files_;
};

// Writes bytes as they are, staged and committed; write failures are named (WriteErrors::Named).
void SaveBytes(const QByteArray &bytes, const QString &fileName);

} // namespace output
