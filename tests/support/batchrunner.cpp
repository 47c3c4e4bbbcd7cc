/*
 * Runs the batch code on two temporary streams and reads each back from the start, so a test can
 * compare the output.
 */
#include "tests/support/batchrunner.h"

#include "batch/batchrun.h"

#include <cstdio>

namespace testsupport {

namespace {

// Everything written to a temporary stream (tmpfile: on every system, unlike open_memstream).
QByteArray contentsOf(std::FILE *stream)
{
    QByteArray bytes;
    // The flush must come before the seek and the reads, as C requires between writing and reading
    // one stream.
    if (std::fflush(stream) != 0 || std::fseek(stream, 0, SEEK_SET) != 0)
        qFatal("cannot read back a temporary stream");
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

} // namespace

BatchResult runBatch(const QStringList &arguments)
{
    std::FILE *err = std::tmpfile();
    std::FILE *out = std::tmpfile();
    if (!err || !out)
        qFatal("tmpfile failed");
    BatchResult result;
    // The callee must leave both streams open, since they are read and closed below.
    result.status = batch::Run(arguments, out, err);
    result.err = QString::fromUtf8(contentsOf(err));
    result.out = contentsOf(out);
    std::fclose(err);
    std::fclose(out);
    return result;
}

} // namespace testsupport
