/*
 * On POSIX systems, turns names and arguments from bytes to QString and back by Qt's conversions,
 * reads the temporary folder from TMPDIR, and answers the settings and locale calls without asking
 * the system.
 */
#include "platform/system.h"

#include <QFile>

namespace platform {

std::string nativeName(const QString &name)
{
    return QFile::encodeName(name).toStdString();
}

QString fromNativeName(const std::string &name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

QString temporaryFolder()
{
    // As given: QDir::tempPath() answers "" for a missing folder, which would mean "/".
    return qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
}

void keepSettingsInFile()
{}

QByteArray systemLocaleId()
{
    return "root";
}

} // namespace platform
