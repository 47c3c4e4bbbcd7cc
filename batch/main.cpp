#include "batch/batchrun.h"

#include <QStringList>

#include <clocale>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char **argv)
{
    // Regional settings, collation and the system's error texts follow the process locale.
    std::setlocale(LC_ALL, "");
#if defined(__GLIBC__)
    // Each lap file passes through buffers of a few megabytes. Keeping them on the heap lets
    // the next file reuse the pages instead of mapping and faulting in fresh ones every time.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return batch::Run(arguments, stdout, stderr);
}
