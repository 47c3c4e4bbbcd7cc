#include "batch/batchrun.h"
#include "platform/memory.h"

#include <QStringList>

#include <clocale>

int main(int argc, char **argv)
{
    // Regional settings, collation and the system's error texts follow the process locale.
    std::setlocale(LC_ALL, "");
    platform::keepFreedMemory();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return batch::Run(arguments, stdout, stderr);
}
