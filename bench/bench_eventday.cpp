// The event day on the large event: a watched station's next 100 lines taken into the window
// (and into its event file, each take written through to the disk) with the listing and the
// view for the audience following, and one refresh of that view alone.
#include "app/appwindow.h"
#include "app/eventcontroller.h"
#include "app/eventday.h"
#include "app/stationwatcher.h"
#include "benchwindow.h"
#include "eventgen.h"
#include "platform/memory.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::NoErrors;
using bench::NoQuestions;
using bench::OnePath;
using bench::writeFile;

// The large event in a window with a Teilnehmerliste of 24 classes and the view for the
// audience open; the last station file is watched, with its last `heldBack` lines not yet
// written.
struct EventDayWindow {
    QTemporaryDir dir;
    std::vector<QByteArray> files = bench::generateEvent({});
    NoErrors errors;
    NoQuestions questions;
    OnePath prompt;
    std::unique_ptr<app::AppWindow> window;
    QString watched;
    QByteArray rest; // still to be written, whole lines
    qsizetype written = 0;

    EventDayWindow(qsizetype heldBack, bool eventFile)
    {
        app::WindowSeams seams;
        seams.errorDisplay = &errors;
        seams.questions = &questions;
        seams.filePrompt = &prompt;
        window = std::make_unique<app::AppWindow>(seams);
        QByteArray list = "Nr;Name;Vorname;Klasse\r\n";
        for (int n = 1; n <= 3000; ++n)
            list +=
                QStringLiteral("%1;Name%1;Vorname%1;%2%3\r\n").arg(n).arg(n % 6 + 5).arg(QChar(u'a' + n % 4)).toUtf8();
        const QString listPath = dir.filePath(QStringLiteral("teilnehmer.csv"));
        if (!writeFile(listPath, list))
            qFatal("cannot write the list");
        window->loadParticipantListFrom(listPath);
        const std::vector<QString> paths =
            bench::writeEvent(std::vector<QByteArray>(files.begin(), files.end() - 1), dir.path());
        for (const QString &path : paths)
            window->form().importFile(path);
        const QByteArray &last = files.back();
        qsizetype cut = last.size();
        for (qsizetype k = 0; k < heldBack; ++k)
            cut = last.lastIndexOf('\n', cut - 2) + 1;
        watched = dir.filePath(QStringLiteral("station10.txt"));
        if (!writeFile(watched, last.first(cut)))
            qFatal("cannot write the station file");
        rest = last.sliced(cut);
        if (eventFile) {
            prompt.path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
            window->events().saveEventAs();
            if (window->events().eventPath() != prompt.path)
                qFatal("cannot save the event");
        }
        window->eventDay().watcher().setNotifications(false);
        window->eventDay().watcher().watch(watched);
        waitForReads();
        window->eventDay().showAudienceView();
        QCoreApplication::processEvents();
    }

    void waitForReads()
    {
        while (window->eventDay().watcher().isReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // The next n lines as the station writes them.
    void writeLines(int n)
    {
        qsizetype end = written;
        for (int k = 0; k < n; ++k)
            end = rest.indexOf('\n', end) + 1;
        if (end <= written || !writeFile(watched, rest.sliced(written, end - written), QIODevice::Append))
            qFatal("out of lines to write");
        written = end;
    }
};

// The bytes this process has handed to write() so far (Linux); -1 where it cannot say.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

void BM_WatchTakes100Lines(benchmark::State &st)
{
    EventDayWindow event(100 * 64, st.range(0) != 0);
    app::EventDay &day = event.window->eventDay();
    qint64 written = 0;
    for (auto _ : st) {
        st.PauseTiming();
        event.writeLines(100);
        const qint64 before = bytesWritten();
        st.ResumeTiming();
        day.watcher().pollAll(); // reads the file; the lines are taken when the read comes back
        event.waitForReads();
        day.refreshNow();
        QCoreApplication::processEvents();
        st.PauseTiming();
        written += bytesWritten() - before;
        st.ResumeTiming();
    }
    // What a take writes (the event file and its journal), against the 2100 bytes of the lines.
    st.counters["written_per_take"] = double(written) / double(st.iterations());
    if (event.window->form().state().TotalLaps != 600000 - 100 * 64 + 100 * qint32(st.iterations()))
        st.SkipWithError("the lines were not taken");
}
// 0: no event file, 1: into the event file.
BENCHMARK(BM_WatchTakes100Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_AudienceRefresh(benchmark::State &st)
{
    EventDayWindow event(0, false);
    app::EventDay &day = event.window->eventDay();
    for (auto _ : st) {
        day.refreshNow();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_AudienceRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    platform::keepFreedMemory();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
