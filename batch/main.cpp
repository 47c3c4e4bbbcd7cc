#include "batch/batchrun.h"
#include "batch/interrupt.h"
#include "platform/memory.h"

#include <QStringList>

#include <clocale>

int main(int argc, char **argv)
{
    batch::InstallInterruptHandling();
    // Regional settings, collation and the system's error texts follow the process locale.
    std::setlocale(LC_ALL, "");
    // Numbers in files never do: libraries such as libxlsxwriter format them with printf.
    std::setlocale(LC_NUMERIC, "C");
    platform::keepFreedMemory();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return batch::Run(arguments, stdout, stderr);
}
