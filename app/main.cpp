#include "app/appwindow.h"
#include "app/eventday.h"
#include "app/startoptions.h"
#include "app/translations.h"
#include "documents/bundledfonts.h"
#include "platform/memory.h"
#include "platform/system.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include <clocale>

int main(int argc, char *argv[])
{
    platform::keepFreedMemory();
    QApplication application(argc, argv);
    // Qt's start set the C library's locale from the environment; numbers in files must not
    // follow it (libxlsxwriter formats them with printf).
    std::setlocale(LC_NUMERIC, "C");
    // Where QSettings keeps what the user chose: ~/.config/sponsorenlauf/sponsorenlauf.conf, or
    // %APPDATA%\sponsorenlauf\sponsorenlauf.ini on Windows.
    platform::keepSettingsInFile();
    QCoreApplication::setOrganizationName(QStringLiteral("sponsorenlauf"));
    QCoreApplication::setApplicationName(QStringLiteral("sponsorenlauf"));
    // Wayland desktops find the menu entry, and with it the icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(SPONSORENLAUF_APP_ID));
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString &name : icons.entryList(QDir::Files))
        icon.addFile(icons.filePath(name));
    QApplication::setWindowIcon(icon);
    documents::UseBundledFonts();
    // Without the translations the program still works, with Qt's English dialog texts.
    app::InstallGermanQtTexts(application);
    app::AppWindow window;
    window.show();
    // An event file given on the command line (a double-click on it in the file manager) opens
    // once the window is up, so any message about it has a window to stand on. A kiosk machine
    // adds --network-view ADDRESS:PORT and serves the standings as soon as the event is open.
    const std::optional<app::StartOptions> options = app::ParseStartOptions(QCoreApplication::arguments().mid(1));
    QTimer::singleShot(0, &window, [&window, options] {
        if (!options) {
            window.form().errorDisplay().showError(app::StartOptionsUsage(), QString());
            return;
        }
        if (!options->eventPath.isEmpty() && !window.events().openEventFrom(options->eventPath))
            return;
        if (options->networkView)
            window.eventDay().startNetworkView(options->networkView->address, options->networkView->port);
    });
    return application.exec();
}
