// Lap validation and summary report of a large event: 3000 participants x 200 laps.
#include "evaluation/lapvalidation.h"
#include "evaluation/summaryreport.h"
#include "evaluation/timeofday.h"
#include "eventgen.h"
#include "laps/lapimport.h"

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

} // namespace

BENCHMARK_MAIN();
