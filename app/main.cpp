#include "app/mainwindow.h"
#include "platform/memory.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char *argv[])
{
    platform::keepFreedMemory();
    QApplication application(argc, argv);
    // Wayland desktops find the menu entry, and with it the icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(SPONSORENLAUF_APP_ID));
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString &name : icons.entryList(QDir::Files))
        icon.addFile(icons.filePath(name));
    QApplication::setWindowIcon(icon);
    app::TForm1 Form1;
    Form1.show();
    return application.exec();
}
