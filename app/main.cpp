#include "app/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    app::TForm1 Form1;
    Form1.show();
    return application.exec();
}
