// The window's import against the plain import of the same station file: the window also
// rebuilds the listing of the whole table and fills the result box with it.
#include "app/appwindow.h"
#include "app/mainwindow.h"
#include "eventgen.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "platform/memory.h"

#include <QApplication>
#include <QSettings>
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
    std::optional<QString> ask(Mode, const QString &, const QString &, const QString &) override { return next; }
};

struct NoErrors final : app::ErrorDisplay {
    void showError(const QString &message, const QString &) override { qFatal("%s", qPrintable(message)); }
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

// "Datei entfernen" on the whole event: one of ten files taken out, the listing shown again.
// To be set against BM_WindowImport/9, the import of one file into the same window.
void BM_WindowRemoveFile(benchmark::State &st)
{
    const auto &paths = eventFiles();
    for (auto _ : st) {
        st.PauseTiming();
        ScriptedPrompt prompt;
        NoErrors errors;
        app::TForm1 window({&prompt, &errors});
        for (const QString &path : paths) {
            prompt.next = path;
            window.AddClick();
        }
        QCoreApplication::processEvents();
        st.ResumeTiming();
        window.removeImportedFile(std::size_t(st.range(0)));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_WindowRemoveFile)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

// What the batch tool does for one file: read, record and sort.
void BM_PlainImport(benchmark::State &st)
{
    const auto &paths = eventFiles();
    const auto before = std::size_t(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        auto state = std::make_unique<laps::LapState>();
        for (std::size_t i = 0; i < before; ++i) {
            laps::ImportChosenLapFile(*state, paths[i]);
            laps::SortAllLaps(*state);
        }
        st.ResumeTiming();
        laps::ImportChosenLapFile(*state, paths[before]);
        laps::SortAllLaps(*state);
    }
}
BENCHMARK(BM_PlainImport)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

struct NoQuestions final : app::QuestionPrompt {
    bool confirm(const QString &) override { return true; }
    std::optional<int> chooseItem(const QString &, const QString &, const QStringList &) override { return 0; }
};

// The whole window with the event of ten files, as the organiser has it in the evening.
struct EventWindow {
    ScriptedPrompt prompt;
    NoErrors errors;
    NoQuestions questions;
    app::AppWindow window{{&prompt, &errors, &questions}};
    EventWindow()
    {
        for (const QString &path : eventFiles()) {
            prompt.next = path;
            window.form().AddClick();
        }
        QCoreApplication::processEvents();
    }
};

// The status bar after a new minimum lap time: the figures (or the warning) and the start
// numbers the lists do not know. Interactive, so within 50 ms.
void BM_StatusAfterMinimumChange(benchmark::State &st)
{
    EventWindow w;
    int minimum = 170;
    for (auto _ : st) {
        minimum = minimum == 170 ? 190 : 170;
        w.window.form().Mindestzeit->setValue(minimum);
        benchmark::DoNotOptimize(w.window.figuresLabel()->text().size());
    }
}
BENCHMARK(BM_StatusAfterMinimumChange)->Unit(benchmark::kMillisecond);

// The status bar after the laps changed (an import or a removal): evaluated once more, right
// after the listing is shown.
void BM_StatusAfterLapsChange(benchmark::State &st)
{
    EventWindow w;
    for (auto _ : st) {
        Q_EMIT w.window.form().lapsChanged();
        QCoreApplication::processEvents(); // the status follows from the event loop
        benchmark::DoNotOptimize(w.window.figuresLabel()->text().size());
    }
}
BENCHMARK(BM_StatusAfterLapsChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    platform::keepFreedMemory(); // as the window program does
    QApplication application(argc, argv);
    // The open dialogs remember their folder; not in the user's settings.
    QTemporaryDir settings;
    QCoreApplication::setOrganizationName(QStringLiteral("sponsorenlauf-bench"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
