#include "app/mainwindow.h"
#include "platform/memory.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::keepFreedMemory();
    QApplication application(argc, argv);
    // Where QSettings keeps what the program remembers: ~/.config/sponsorenlauf/sponsorenlauf.conf
    QCoreApplication::setOrganizationName(QStringLiteral("sponsorenlauf"));
    QCoreApplication::setApplicationName(QStringLiteral("sponsorenlauf"));
    app::TForm1 Form1;
    Form1.show();
    return application.exec();
}
