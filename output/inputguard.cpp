#include "output/inputguard.h"

#include "output/textfile.h"
#include "platform/errors.h"
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>

namespace output {

std::optional<FileIdentity> IdentityOf(const QString &path, bool mayBeNew)
{
    platform::FileStatus st;
    if (platform::fileStatus(platform::nativeName(path), st) == 0) {
        if (st.kind == platform::FileKind::CharacterDevice)
            return std::nullopt;
        return FileIdentity{st.id, {}};
    }
    if (!mayBeNew)
        return std::nullopt;
    // Where the save would create it: a dangling link names its target.
    const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(FollowedTarget(path)));
    // path() keeps a root whole ("/", "C:/"), so a new file at the top of a drive is found too.
    const QFileInfo info(target);
    if (platform::fileStatus(platform::nativeName(info.path()), st) == 0)
        return FileIdentity{st.id, platform::nativeName(info.fileName())};
    return FileIdentity{{}, platform::nativeName(target)};
}

QString OverwritesInputText(const QString &output, const QString &input)
{
    return QStringLiteral("Die Ausgabe \"%1\" würde die Eingabe \"%2\" überschreiben").arg(output, input);
}

void RefuseOverwritingInput(const QString &output, const QStringList &inputs)
{
    const std::optional<FileIdentity> written = IdentityOf(output, true);
    if (!written)
        return;
    for (const QString &input : inputs)
        if (IdentityOf(input, false) == written)
            throw platform::AppError(OverwritesInputText(output, input));
}

} // namespace output
