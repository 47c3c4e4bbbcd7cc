/*
 * Registers the .ttf files of one folder with Qt.
 */
#include "documents/bundledfonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

namespace documents {

void UseBundledFonts()
{
    // Set only once an application object exists, since the folder is found through it; an earlier
    // call leaves the chance to a later one.
    static bool done = false;
    if (done || !QCoreApplication::instance())
        return;
    done = true;
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString &name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name))
        QFontDatabase::addApplicationFont(fonts.filePath(name)); // a broken file only costs itself
}

} // namespace documents
