#pragma once

#include <QString>
#include <QStringList>

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace output {

// The chosen name unchanged when it holds ".txt" or ".TXT" anywhere (folder part included,
// case compared exactly), otherwise the name with ".txt" appended.
QString CompleteTxtFileName(const QString &chosenName);

// Writes every line followed by CR LF, in Windows-1252 without a byte-order mark. The bytes go
// to a temporary file in the target's folder that replaces the target only once all of them
// are on disk, so a failure never touches a previous file. A symbolic link is followed and its
// target replaced; a replaced file keeps its permissions.
// Throws platform::FileCreateError "Datei "<absolute path>" kann nicht erstellt werden. <cause>"
// when the target cannot be created or written (nothing is written then), and
// platform::StreamWriteError "Stream-Schreibfehler" when writing or committing fails.
void SaveTextLines(const QStringList &lines, const QString &fileName);

// The step that hands bytes to the file, with write(2)'s contract (short counts allowed, -1
// with errno set). Replaceable so tests can make writes come back short or fail.
using WriteStep = std::function<ssize_t(int fd, const char *data, std::size_t size)>;
void SaveTextLines(const QStringList &lines, const QString &fileName, const WriteStep &write);

// The bytes SaveTextLines writes: every line followed by CR LF, in Windows-1252.
QByteArray EncodeTextLines(const QStringList &lines);

// A save in two steps, for writing several files all or none: the constructor writes every
// byte to a temporary file beside the target and raises every error SaveTextLines would (the
// target is untouched then); commit() puts the file in the target's place. Destroyed without
// commit(), it leaves nothing behind.
class StagedFile {
public:
    StagedFile(const QByteArray &bytes, const QString &fileName);
    StagedFile(const QByteArray &bytes, const QString &fileName, const WriteStep &write);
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
    // A member, so it also cleans up when the constructor throws.
    struct Pending {
        int fd = -1;
        std::string temp;
        std::string placeholder; // an empty target created by this save
        Pending() = default;
        Pending(const Pending &) = delete;
        Pending &operator=(const Pending &) = delete;
        ~Pending();
    };
    Pending pending_;
    std::string target_; // links followed
};

// The lines as SaveTextLines encodes them, staged.
class StagedTextFile : public StagedFile {
public:
    StagedTextFile(const QStringList &lines, const QString &fileName) : StagedFile(EncodeTextLines(lines), fileName) {}
    StagedTextFile(const QStringList &lines, const QString &fileName, const WriteStep &write)
        : StagedFile(EncodeTextLines(lines), fileName, write)
    {}
};

// Writes bytes as they are, staged and committed as SaveTextLines does.
void SaveBytes(const QByteArray &bytes, const QString &fileName);

} // namespace output
