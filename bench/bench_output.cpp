// Saving a large lap listing: 3000 lines of about 2200 characters (200 laps each).
#include "output/textfile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QStringList largeListing()
{
    QStringList lines;
    lines.reserve(3000);
    for (int n = 1; n <= 3000; ++n) {
        QString line = QString::asprintf("%04d", n);
        for (int lap = 0; lap < 200; ++lap) {
            const int s = 9 * 3600 + lap * 150 + n % 97;
            line += QString::asprintf(" %02d:%02d:%02d_%c", s / 3600, s / 60 % 60, s % 60, 'A' + n % 10);
        }
        lines.append(line);
    }
    return lines;
}

std::int64_t encodedSize(const QStringList &lines)
{
    std::int64_t bytes = 0;
    for (const QString &line : lines)
        bytes += line.size() + 2; // every character is one byte in Windows-1252
    return bytes;
}

// The whole save as the user triggers it: join, convert, write, sync, rename.
void BM_SaveTextLines(benchmark::State &st)
{
    const QStringList lines = largeListing();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runden.txt"));
    for (auto _ : st)
        output::SaveTextLines(lines, path);
    st.SetBytesProcessed(st.iterations() * encodedSize(lines));
}
BENCHMARK(BM_SaveTextLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the bytes discarded instead of written: what joining, converting and the
// temporary file cost without the data reaching the disk.
void BM_SaveTextLinesDataDiscarded(benchmark::State &st)
{
    const QStringList lines = largeListing();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runden.txt"));
    const output::WriteStep discard = [](int, const char *, std::size_t size) { return ssize_t(size); };
    for (auto _ : st)
        output::SaveTextLines(lines, path, discard);
    st.SetBytesProcessed(st.iterations() * encodedSize(lines));
}
BENCHMARK(BM_SaveTextLinesDataDiscarded)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
