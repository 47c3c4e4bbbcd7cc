#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

// What the system gives the program: file names, arguments, settings, the user's language.
namespace platform {

// A file name as the system's file services take it (platform/files.h): on Linux the bytes
// QFile::encodeName makes, on Windows UTF-8, so every character of a name survives.
std::string nativeName(const QString &name);
QString fromNativeName(const std::string &name);

// The program's arguments after its name, every character as typed (Windows gives them as
// UTF-16, whatever the code page).
QStringList commandLineArguments(int argc, char **argv);

// The folder for temporary files, as the user set it (it may be missing).
QString temporaryFolder();

// QSettings keeps the user's choices in a file (on Windows under %APPDATA%, not in the
// registry). Call before the first QSettings is made.
void keepSettingsInFile();

// The ICU locale id of the user's language when the environment names none (LC_ALL,
// LC_COLLATE, LANG): "root" on Linux, the user's Windows locale ("de_DE") on Windows.
QByteArray systemLocaleId();

} // namespace platform
