#include "tests/support/batchrunner.h"

#include "batch/batchrun.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

BatchResult runBatch(const QStringList &arguments)
{
    char *errText = nullptr;
    std::size_t errSize = 0;
    char *outText = nullptr;
    std::size_t outSize = 0;
    std::FILE *err = ::open_memstream(&errText, &errSize);
    std::FILE *out = ::open_memstream(&outText, &outSize);
    if (!err || !out)
        qFatal("open_memstream failed");
    BatchResult result;
    result.status = batch::Run(arguments, out, err);
    std::fclose(err);
    std::fclose(out);
    result.err = QString::fromLocal8Bit(errText, qsizetype(errSize));
    result.out = QByteArray(outText, qsizetype(outSize));
    std::free(errText);
    std::free(outText);
    return result;
}

} // namespace testsupport
