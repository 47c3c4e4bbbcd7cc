/*
 * Handles test files and run output in the parts that need no system calls of their own. A
 * snapshot walks a folder and leaves the description of each entry to describeEntry, which in turn
 * reads file contents through readAll.
 */
#include "tests/support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace testsupport {

QString writeFixture(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // QFile buffers writes, so a full disk may show up no earlier than the flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return f.readAll();
}

QString withoutWarnings(const QString &err)
{
    QStringList kept;
    // Empty pieces are kept, so line ends survive: "Warnung: a\nb\n" becomes "b\n".
    for (const QString &line : err.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("Warnung: ")) && !line.startsWith(QStringLiteral("Achtung: ")))
            kept.append(line);
    }
    return kept.join(u'\n');
}

QStringList snapshot(const QString &root)
{
    QStringList entries;
    // System also lists broken links; links to folders are listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.append(QDir(root).relativeFilePath(path) + u' ' + describeEntry(path));
    }
    // The iterator promises no order, so sorting makes two snapshots comparable.
    entries.sort();
    return entries;
}

} // namespace testsupport
