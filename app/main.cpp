#include "app/appwindow.h"
#include "app/translations.h"
#include "platform/memory.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::keepFreedMemory();
    QApplication application(argc, argv);
    // Without the translations the program still works, with Qt's English dialog texts.
    app::InstallGermanQtTexts(application);
    app::AppWindow window;
    window.show();
    return application.exec();
}
