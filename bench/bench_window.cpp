// The window's import against the plain import of the same station file: the window also
// rebuilds the listing of the whole table and fills the result box with it.
#include "app/mainwindow.h"
#include "eventgen.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "platform/memory.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const std::vector<QString> &eventFiles()
{
    static QTemporaryDir dir;
    static const std::vector<QString> paths = bench::writeEvent(bench::generateEvent({}), dir.path());
    return paths;
}

struct ScriptedPrompt final : app::FilePrompt {
    QString next;
    std::optional<QString> ask(Mode, const QString &, const QString &) override { return next; }
};

struct NoErrors final : app::ErrorDisplay {
    void showError(const QString &message, const QString &) override { qFatal("%s", qPrintable(message)); }
};

struct SilentView final : laps::ImportView {
    std::optional<QString> chooseLapFile(const QString &) override { return std::nullopt; }
    void appendLoadedFile(const QString &) override {}
    void showLapTotal(qint32) override {}
    void replaceListing(const QStringList &) override {}
};

// range(0): how many files are imported before the measured one (0 or 9).
void BM_WindowImport(benchmark::State &st)
{
    const auto &paths = eventFiles();
    const auto before = std::size_t(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        ScriptedPrompt prompt;
        NoErrors errors;
        app::TForm1 window({&prompt, &errors});
        for (std::size_t i = 0; i < before; ++i) {
            prompt.next = paths[i];
            window.AddClick();
        }
        prompt.next = paths[before];
        QCoreApplication::processEvents();
        st.ResumeTiming();
        window.AddClick();
        QCoreApplication::processEvents(); // the result box lays out and paints its text
    }
}
BENCHMARK(BM_WindowImport)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

// What the batch tool does for one file: read, record and sort.
void BM_PlainImport(benchmark::State &st)
{
    const auto &paths = eventFiles();
    const auto before = std::size_t(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        auto state = std::make_unique<laps::LapState>();
        SilentView view;
        for (std::size_t i = 0; i < before; ++i) {
            laps::ImportChosenLapFile(*state, view, paths[i]);
            laps::SortAllLaps(*state);
        }
        st.ResumeTiming();
        laps::ImportChosenLapFile(*state, view, paths[before]);
        laps::SortAllLaps(*state);
    }
}
BENCHMARK(BM_PlainImport)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    platform::keepFreedMemory(); // as the window program does
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
