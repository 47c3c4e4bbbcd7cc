#include "tests/support/testsupport.h"

#include <QFileInfo>

namespace testsupport {

// Windows has no fork(): a test that needs its own process for a limit or a mount cannot run.
QString inChild(const std::function<QString()> &)
{
    return QStringLiteral("no child processes of this kind on Windows");
}

// Windows has no permission bits and owners of the POSIX kind: the read-only mark and the
// content tell whether anything was written or left behind.
QString describeEntry(const QString &path)
{
    const QFileInfo info(path);
    QString entry = info.isDir() ? QStringLiteral("d") : info.isWritable() ? QStringLiteral("w") : QStringLiteral("r");
    if (info.isFile())
        entry += u' ' + QString::fromLatin1(readAll(path).toHex());
    return entry;
}

std::optional<QString> mountSmallFileSystem(const QString &, int)
{
    return QStringLiteral("no small file systems to mount on Windows");
}

} // namespace testsupport
