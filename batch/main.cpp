#include "batch/batchrun.h"
#include "batch/interrupt.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/system.h"

#include <QStringList>

#include <clocale>

int main(int argc, char **argv)
{
    batch::InstallInterruptHandling();
    platform::prepareStandardStreams();
    // Regional settings, collation and the system's error texts follow the process locale.
    std::setlocale(LC_ALL, "");
    // Numbers in files never do: libraries such as libxlsxwriter format them with printf.
    std::setlocale(LC_NUMERIC, "C");
    platform::keepFreedMemory();
    return batch::Run(platform::commandLineArguments(argc, argv), stdout, stderr);
}
