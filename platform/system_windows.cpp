#include "platform/system.h"

#include <QDir>
#include <QSettings>

#include <windows.h>

#include <shellapi.h>

namespace platform {

std::string nativeName(const QString &name)
{
    return name.toStdString();
}

QString fromNativeName(const std::string &name)
{
    return QString::fromStdString(name);
}

QStringList commandLineArguments(int, char **)
{
    QStringList arguments;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.append(QString::fromWCharArray(wide[i]));
    LocalFree(wide);
    return arguments;
}

QString temporaryFolder()
{
    // %TMP%, else %TEMP%, else the Windows folder's: what GetTempPath answers.
    return QDir::tempPath();
}

void keepSettingsInFile()
{
    // A file the user can find, copy and delete, rather than the registry.
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

QByteArray systemLocaleId()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0)
        return "root";
    return QString::fromWCharArray(name).replace(u'-', u'_').toLatin1();
}

} // namespace platform
