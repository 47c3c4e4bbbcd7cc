#pragma once

#include "platform/files.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace output {

// What makes two names the same file: the identity of an existing file (device and inode, or
// volume and file index); of a file yet to be made, its folder's identity and its own name, or,
// without a folder, the cleaned absolute path. Another spelling of a path, or a hard or symbolic
// link, has the identity of the file it names.
struct FileIdentity {
    platform::FileId id;
    std::string name; // empty for an existing file
    bool operator==(const FileIdentity &) const = default;
};

// Nothing for a character device (/dev/null is never a file that gets overwritten), and for a
// missing file unless mayBeNew (an output yet to be made; a dangling link names its target).
std::optional<FileIdentity> IdentityOf(const QString &path, bool mayBeNew);

// "Die Ausgabe "X" würde die Eingabe "Y" überschreiben", the names as given.
QString OverwritesInputText(const QString &output, const QString &input);

// Throws platform::AppError with that text when output is the same file as one of inputs. An
// output that does not exist yet is no input.
void RefuseOverwritingInput(const QString &output, const QStringList &inputs);

} // namespace output
