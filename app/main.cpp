#include "app/mainwindow.h"
#include "platform/memory.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::keepFreedMemory();
    QApplication application(argc, argv);
    app::TForm1 Form1;
    Form1.show();
    return application.exec();
}
