// Lap validation and summary report of a large event: 3000 participants x 200 laps.
#include "batch/batchrun.h"
#include "evaluation/gapstatistics.h"
#include "evaluation/laprule.h"
#include "evaluation/lapvalidation.h"
#include "evaluation/summaryreport.h"
#include "evaluation/timeofday.h"
#include "eventgen.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "output/textfile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The event imported and sorted as the window leaves it after reading every station file.
const laps::LapState &importedEvent()
{
    static const std::unique_ptr<laps::LapState> state = [] {
        QTemporaryDir dir;
        auto s = std::make_unique<laps::LapState>();
        for (const QString &path : bench::writeEvent(bench::generateEvent({}), dir.path()))
            laps::ImportChosenLapFile(*s, path);
        laps::SortAllLaps(*s);
        return s;
    }();
    return *state;
}

laps::LapState &mutableEvent()
{
    return const_cast<laps::LapState &>(importedEvent());
}

void BM_CountValidLaps(benchmark::State &st)
{
    laps::LapState &state = mutableEvent();
    const platform::RegionalSettings regional;
    for (auto _ : st) {
        evaluation::CountValidLaps(state, regional);
        benchmark::DoNotOptimize(state.CountedLaps[laps::MaxParticipants]);
    }
    st.SetItemsProcessed(st.iterations() * 600'000);
}
BENCHMARK(BM_CountValidLaps)->Unit(benchmark::kMillisecond);

void BM_BuildSummaryReport(benchmark::State &st)
{
    laps::LapState &state = mutableEvent();
    evaluation::CountValidLaps(state, platform::RegionalSettings());
    for (auto _ : st)
        benchmark::DoNotOptimize(evaluation::BuildSummaryReport(state));
}
BENCHMARK(BM_BuildSummaryReport)->Unit(benchmark::kMillisecond);

// Every lap text read afresh, as many reads as the validation makes without sharing them.
void BM_ReadAllLapTexts(benchmark::State &st)
{
    const laps::LapState &state = importedEvent();
    const platform::RegionalSettings regional;
    for (auto _ : st) {
        evaluation::TimeOfDayReader reader(regional, state.texts().collator());
        double sum = 0;
        for (int n = 1; n <= laps::MaxParticipants; ++n)
            for (laps::LapEntry entry : state.ParticipantTable[n].LapTimes)
                sum += reader.read(state.text(entry).view());
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * 600'000);
}
BENCHMARK(BM_ReadAllLapTexts)->Unit(benchmark::kMillisecond);

// What the minimum lap time dialog does once when it opens: every text read, every gap sorted
// into the histogram and the figures for every minimum prepared.
void BM_GapStatistics(benchmark::State &st)
{
    const laps::LapState &state = importedEvent();
    for (auto _ : st) {
        const evaluation::GapStatistics statistics(state, platform::RegionalSettings());
        benchmark::DoNotOptimize(statistics.histogram().data());
    }
    st.SetItemsProcessed(st.iterations() * 600'000);
}
BENCHMARK(BM_GapStatistics)->Unit(benchmark::kMillisecond);

// What the dialog does per slider step: the figures for one new minimum (all 600 per iteration).
void BM_FiguresForEveryMinimum(benchmark::State &st)
{
    const evaluation::GapStatistics statistics(importedEvent(), platform::RegionalSettings());
    for (auto _ : st) {
        qint64 sum = 0;
        for (qint32 min = 1; min <= evaluation::GapStatistics::MaxMinimum; ++min)
            sum += statistics.figures(min).notCounted;
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * evaluation::GapStatistics::MaxMinimum);
}
BENCHMARK(BM_FiguresForEveryMinimum)->Unit(benchmark::kMicrosecond);

// The protocol dialog after a change: every participant counted without touching the state.
void BM_CountLaps(benchmark::State &st)
{
    const laps::LapState &state = importedEvent();
    for (auto _ : st)
        benchmark::DoNotOptimize(evaluation::CountLaps(state, 180, platform::RegionalSettings()));
    st.SetItemsProcessed(st.iterations() * 600'000);
}
BENCHMARK(BM_CountLaps)->Unit(benchmark::kMillisecond);

// The protocol of the whole event as the batch tool writes it, beside the listing's bytes.
void BM_LapProtocolBytes(benchmark::State &st)
{
    const laps::LapState &state = importedEvent();
    for (auto _ : st)
        benchmark::DoNotOptimize(batch::BuildLapProtocol(state, platform::RegionalSettings()));
    st.SetItemsProcessed(st.iterations() * 600'000);
}
BENCHMARK(BM_LapProtocolBytes)->Unit(benchmark::kMillisecond);

void BM_LapListingBytes(benchmark::State &st)
{
    const laps::LapState &state = importedEvent();
    for (auto _ : st)
        benchmark::DoNotOptimize(output::EncodeTextLines(laps::BuildLapListing(state)));
    st.SetItemsProcessed(st.iterations() * 600'000);
}
BENCHMARK(BM_LapListingBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
