// The event file of the large event (3000 participants x 200 laps in 10 station files):
// saving it as a new event and opening it again against importing the station files, and one
// change written to it. Real time, since the disk's syncs are part of the cost; the CPU time of
// the whole process beside it, since opening checks the next file on a second thread.
#include "event/eventfile.h"
#include "eventgen.h"
#include "laps/lapimport.h"
#include "platform/memory.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <future>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

const std::vector<QByteArray> &eventBytes()
{
    static const std::vector<QByteArray> files = bench::generateEvent({});
    return files;
}

const std::vector<QString> &eventFiles()
{
    static const std::vector<QString> paths = bench::writeEvent(eventBytes(), folder().path());
    return paths;
}

event::EventContents contentsOf()
{
    event::EventContents contents;
    contents.code = QStringLiteral("BNCH");
    for (std::size_t i = 0; i < eventBytes().size(); ++i) {
        event::StoredFile file;
        file.path = eventFiles()[i];
        file.name = event::StoredName(file.path);
        file.bytes = eventBytes()[i];
        contents.lapFiles.push_back(std::move(file));
    }
    contents.settings.insert(event::keys::MinLapSeconds.toString(), QStringLiteral("180"));
    contents.settings.insert(event::keys::Columns.toString(), QStringLiteral("9"));
    contents.settings.insert(event::keys::Title.toString(), QStringLiteral("Sponsorenlauf 2026"));
    return contents;
}

// The large event as a file, made once.
const QString &eventPath()
{
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("gross.sponsorenlauf"));
        event::NewEventFile file(p, QStringLiteral("BNCH"));
        file.addContents(contentsOf());
        file.commit();
        return p;
    }();
    return path;
}

// Importing the station files as the window does: read, check, record and sort each.
void BM_ImportStationFiles(benchmark::State &st)
{
    const auto &paths = eventFiles();
    for (auto _ : st) {
        laps::LapState state;
        for (const QString &path : paths)
            laps::ImportChosenLapFile(state, path);
        benchmark::DoNotOptimize(state.TotalLaps);
    }
}
BENCHMARK(BM_ImportStationFiles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Saving the imported event as a new event file: every file's bytes, the settings, one sync.
void BM_SaveAsNewEvent(benchmark::State &st)
{
    const event::EventContents contents = contentsOf();
    const QString path = folder().filePath(QStringLiteral("neu.sponsorenlauf"));
    for (auto _ : st) {
        st.PauseTiming();
        QFile::remove(path);
        st.ResumeTiming();
        event::NewEventFile file(path, contents.code);
        file.addContents(contents);
        file.commit();
    }
}
BENCHMARK(BM_SaveAsNewEvent)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Opening the event file: the checks and checksums, then every stored file through the import,
// the next one checked while this one is recorded, as the batch tool imports.
void BM_OpenEvent(benchmark::State &st)
{
    const QString &path = eventPath();
    for (auto _ : st) {
        event::EventFile file(path, event::EventFile::Access::ReadOnly);
        const event::EventContents contents = file.read(true);
        laps::LapState state;
        const auto prepare = [&contents](std::size_t i) {
            return std::async(std::launch::async, [&contents, i] {
                return laps::PrepareLapBytes(contents.lapFiles[i].name, contents.lapFiles[i].bytes);
            });
        };
        std::future<laps::PreparedLapFile> next = prepare(0);
        for (std::size_t i = 0; i < contents.lapFiles.size(); ++i) {
            const laps::PreparedLapFile prepared = next.get();
            if (i + 1 < contents.lapFiles.size())
                next = prepare(i + 1);
            laps::RecordLapFile(state, prepared);
            laps::SortAllLaps(state);
        }
        benchmark::DoNotOptimize(state.TotalLaps);
    }
}
BENCHMARK(BM_OpenEvent)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The part of opening that the import does not have: the checks, reading the stored bytes and
// their checksums.
void BM_ReadAndCheckEvent(benchmark::State &st)
{
    for (auto _ : st) {
        event::EventFile file(eventPath(), event::EventFile::Access::ReadOnly);
        benchmark::DoNotOptimize(file.read(true).lapFiles.size());
    }
}
BENCHMARK(BM_ReadAndCheckEvent)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One change on the open large event: a text, then a Sponsorenliste of 10,000 pledges.
void BM_ChangeSetting(benchmark::State &st)
{
    event::EventFile file(eventPath(), event::EventFile::Access::ReadWrite);
    int round = 0;
    for (auto _ : st)
        file.setSetting(event::keys::Title, QStringLiteral("Sponsorenlauf %1").arg(++round));
}
BENCHMARK(BM_ChangeSetting)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChangeSponsorList(benchmark::State &st)
{
    QByteArray bytes("Nr;Sponsor;Betrag je Runde\r\n");
    std::vector<event::SponsorKey> sponsors;
    for (int i = 0; i < 10000; ++i) {
        bytes += QByteArray::number(i % 3000 + 1) + ";Sponsor " + QByteArray::number(i % 2500) + ";0,50\r\n";
        if (i < 2500)
            sponsors.push_back({QStringLiteral("Sponsor %1").arg(i), QString()});
    }
    event::EventFile file(eventPath(), event::EventFile::Access::ReadWrite);
    for (auto _ : st) {
        event::StoredFile list;
        list.name = QStringLiteral("sponsoren.csv");
        list.path = folder().filePath(list.name);
        list.bytes = bytes;
        benchmark::DoNotOptimize(file.setList(event::ListKind::Sponsors, list, sponsors).size());
    }
}
BENCHMARK(BM_ChangeSponsorList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    platform::keepFreedMemory(); // as both programs do
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
