// The lap data stages on a large event: 3000 participants x 200 laps in 10 station files.
#include "eventgen.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "laps/textlines.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Breaks the way from station file to listing into stages and times them next to the whole import.
// The event is generated once as bytes, and both the files on disk and the decoded lines derive
// from these bytes, so the stages all work on the same laps. These inputs are statics, built on
// first use and kept until the program ends. From recording onwards the stages fill their tables
// through recordAll, and a listing is built only after SortAllLaps.
const std::vector<QByteArray> &eventBytes()
{
    static const std::vector<QByteArray> files = bench::generateEvent({});
    return files;
}

const std::vector<QString> &eventFiles()
{
    // Statics are destroyed in reverse order, so the directory, which removes its files when it
    // goes, must come first.
    static QTemporaryDir dir;
    static const std::vector<QString> paths = bench::writeEvent(eventBytes(), dir.path());
    return paths;
}

const std::vector<laps::TextLines> &eventLines()
{
    static const std::vector<laps::TextLines> lines = [] {
        std::vector<laps::TextLines> all;
        for (const QByteArray &bytes : eventBytes())
            all.push_back(laps::SplitTextLines(laps::DecodeLapFileBytes(bytes)));
        return all;
    }();
    return lines;
}

// Fills a table from the decoded lines in memory, so neither the disk nor the decoding is
// involved. The laps are left unsorted: a caller that wants a listing has to sort afterwards.
void recordAll(laps::LapState &state)
{
    for (const laps::TextLines &lines : eventLines())
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const laps::LapLineFields f = laps::SplitLapLine(lines[k]);
            laps::RecordLap(state, laps::ParseParticipantNumber(f.number), f.time, f.mark);
        }
}

// The whole import of all files, each sorted and listed as the window does it.
void BM_ImportEvent(benchmark::State &st)
{
    // Fetched before the loop, so generating and writing the files does not count.
    const auto &paths = eventFiles();
    std::int64_t records = 0;
    for (auto _ : st) {
        laps::LapState state;
        for (const QString &path : paths) {
            records += laps::ImportChosenLapFile(state, path);
            // The work grows with each file, up to all 600,000 laps after the tenth.
            laps::SortAllLaps(state);
            benchmark::DoNotOptimize(laps::BuildLapListing(state).size());
        }
    }
    st.SetItemsProcessed(records);
}
BENCHMARK(BM_ImportEvent)->Unit(benchmark::kMillisecond);

// Reading from the file system, decoding and cutting into lines.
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

// Decoding and cutting only, from bytes in memory.
void BM_DecodeAndSplit(benchmark::State &st)
{
    std::int64_t lines = 0;
    for (auto _ : st)
        for (const QByteArray &bytes : eventBytes())
            lines += laps::SplitTextLines(laps::DecodeLapFileBytes(bytes)).size();
    st.SetItemsProcessed(lines);
    // 600,000 lines of 21 bytes, line ends included, are 12,600,000 bytes per pass.
    st.SetBytesProcessed(st.iterations() * 12'600'000);
}
BENCHMARK(BM_DecodeAndSplit)->Unit(benchmark::kMillisecond);

void BM_ParseParticipantNumber(benchmark::State &st)
{
    std::int64_t fields = 0;
    for (auto _ : st)
        for (const laps::TextLines &lines : eventLines())
            for (qsizetype k = 0; k < lines.size(); ++k) {
                // Splitting the line is part of the measured time; only its number field goes on
                // to the parser.
                benchmark::DoNotOptimize(laps::ParseParticipantNumber(laps::SplitLapLine(lines[k]).number));
                ++fields;
            }
    st.SetItemsProcessed(fields);
}
BENCHMARK(BM_ParseParticipantNumber)->Unit(benchmark::kMillisecond);

// Fields split, numbers parsed and every lap recorded into a fresh table.
void BM_RecordLap(benchmark::State &st)
{
    for (auto _ : st) {
        laps::LapState state;
        recordAll(state);
        // Reading one count back keeps the recording from being dropped as unused work.
        benchmark::DoNotOptimize(state.ParticipantTable[1].LapCount);
    }
    st.SetItemsProcessed(st.iterations() * 600'000);
}
BENCHMARK(BM_RecordLap)->Unit(benchmark::kMillisecond);

// Sorting the whole table once, all laps unsorted.
void BM_SortAllLaps(benchmark::State &st)
{
    for (auto _ : st) {
        // Filling the table stays out of the time. It is repeated per iteration because a table
        // sorted once would hand the next pass sorted input.
        st.PauseTiming();
        auto state = std::make_unique<laps::LapState>();
        recordAll(*state);
        st.ResumeTiming();
        laps::SortAllLaps(*state);
    }
    st.SetItemsProcessed(st.iterations() * 600'000);
}
BENCHMARK(BM_SortAllLaps)->Unit(benchmark::kMillisecond);

void BM_BuildLapListing(benchmark::State &st)
{
    // Filled and sorted once ahead of the loop, which then holds the listing alone.
    laps::LapState state;
    recordAll(state);
    laps::SortAllLaps(state);
    for (auto _ : st)
        benchmark::DoNotOptimize(laps::BuildLapListing(state));
    st.SetItemsProcessed(st.iterations() * 600'000);
}
BENCHMARK(BM_BuildLapListing)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
