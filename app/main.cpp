#include "app/appwindow.h"
#include "app/translations.h"
#include "platform/memory.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <clocale>

int main(int argc, char *argv[])
{
    platform::keepFreedMemory();
    QApplication application(argc, argv);
    // Qt's start set the C library's locale from the environment; numbers in files must not
    // follow it (libxlsxwriter formats them with printf).
    std::setlocale(LC_NUMERIC, "C");
    // Where QSettings keeps what the user chose: ~/.config/sponsorenlauf/sponsorenlauf.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("sponsorenlauf"));
    QCoreApplication::setApplicationName(QStringLiteral("sponsorenlauf"));
    // Wayland desktops find the menu entry, and with it the icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(SPONSORENLAUF_APP_ID));
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString &name : icons.entryList(QDir::Files))
        icon.addFile(icons.filePath(name));
    QApplication::setWindowIcon(icon);
    // Without the translations the program still works, with Qt's English dialog texts.
    app::InstallGermanQtTexts(application);
    app::AppWindow window;
    window.show();
    return application.exec();
}
