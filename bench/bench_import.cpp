// Import and listing of a large event: 3000 participants x 200 laps in 10 station files.
#include "eventgen.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "laps/textlines.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times how lap files become a listing, using files on disk that are generated once and shared by
// the three benchmarks. The full import starts from an empty table in each iteration and sorts and
// lists again after each file, while the other two take reading and listing on their own. The view
// swallows what the import reports, so no window is part of the measured time.
struct SilentView : laps::ImportView {
    std::optional<QString> chooseLapFile(const QString &) override { return std::nullopt; }
    void appendLoadedFile(const QString &) override {}
    void showLapTotal(qint32) override {}
    void replaceListing(const QStringList &lines) override { benchmark::DoNotOptimize(lines.size()); }
};

const std::vector<QString> &eventFiles()
{
    // Declared before paths, so the directory outlives the list and its files stay until the
    // program ends.
    static QTemporaryDir dir;
    static const std::vector<QString> paths = bench::writeEvent(bench::generateEvent({}), dir.path());
    return paths;
}

// The whole import of all files, each sorted and listed as the window does it.
void BM_ImportEvent(benchmark::State &st)
{
    const auto &paths = eventFiles();
    // Summed over all iterations, because SetItemsProcessed expects the total of the run and not a
    // count per iteration.
    std::int64_t records = 0;
    for (auto _ : st) {
        laps::LapState state;
        SilentView view;
        for (const QString &path : paths) {
            records += laps::ImportChosenLapFile(state, view, path);
            laps::SortAllLaps(state);
            view.replaceListing(laps::BuildLapListing(state));
        }
    }
    st.SetItemsProcessed(records);
}
BENCHMARK(BM_ImportEvent)->Unit(benchmark::kMillisecond);

void BM_ReadTextLines(benchmark::State &st)
{
    const auto &paths = eventFiles();
    std::int64_t lines = 0;
    for (auto _ : st)
        for (const QString &path : paths)
            lines += laps::ReadTextLines(path).size();
    st.SetItemsProcessed(lines);
}
BENCHMARK(BM_ReadTextLines)->Unit(benchmark::kMillisecond);

void BM_BuildLapListing(benchmark::State &st)
{
    laps::LapState state;
    SilentView view;
    for (const QString &path : eventFiles())
        laps::ImportChosenLapFile(state, view, path);
    laps::SortAllLaps(state);
    for (auto _ : st)
        benchmark::DoNotOptimize(laps::BuildLapListing(state));
    // 3000 participants with 200 laps each make 600,000 laps per listing.
    st.SetItemsProcessed(st.iterations() * 600000);
}
BENCHMARK(BM_BuildLapListing)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
