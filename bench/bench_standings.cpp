// The standings server under the day's load: 200 phones on loopback, each asking /stand.json
// every 2 s, for a minute, while the large event's last station file grows by 100 lines a second
// and the window takes them (the view for the audience and the phones follow at most once a
// second, on the same thread as the server). Reports the phones' latencies (p50, p95, max: from
// connecting to the last byte of the answer) and the window's resident memory before and after.
// BENCH_STANDINGS_SECONDS shortens the run for a try.
#include "app/appwindow.h"
#include "app/eventcontroller.h"
#include "app/eventday.h"
#include "app/networkviewdialog.h"
#include "app/stationwatcher.h"
#include "benchwindow.h"
#include "eventgen.h"
#include "netview/standingsserver.h"
#include "platform/memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

using bench::NoErrors;
using bench::NoQuestions;
using bench::OnePath;
using bench::writeFile;

// Resident memory of this process in MiB (Linux; 0 elsewhere).
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

// The phones, on a thread of their own: each asks, waits for the whole answer, and asks again
// two seconds after it asked last, on a new connection as a phone that slept would.
class Phones : public QObject {
public:
    Phones(quint16 port, int count, qint64 milliseconds) : port_(port), count_(count), duration_(milliseconds) {}

    void run()
    {
        clock_.start();
        for (int i = 0; i < count_; ++i)
            QTimer::singleShot(QRandomGenerator::global()->bounded(2000), this, [this] { ask(); });
    }

    std::vector<double> latencies; // milliseconds
    std::atomic<int> errors{0};
    std::atomic<bool> done{false};

private:
    void ask()
    {
        if (clock_.elapsed() >= duration_) {
            if (--count_ == 0)
                done = true;
            return;
        }
        auto *socket = new QTcpSocket(this);
        auto *received = new QByteArray;
        const qint64 started = clock_.nsecsElapsed();
        const qint64 next = clock_.elapsed() + 2000;
        const auto finish = [this, socket, received, started, next](bool ok) {
            if (ok)
                latencies.push_back(double(clock_.nsecsElapsed() - started) / 1e6);
            else
                ++errors;
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
            delete received;
            QTimer::singleShot(int(std::max<qint64>(0, next - clock_.elapsed())), this, [this] { ask(); });
        };
        connect(socket, &QTcpSocket::connected, socket, [socket] {
            socket->write("GET /stand.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        });
        connect(socket, &QTcpSocket::readyRead, socket, [socket, received, finish] {
            *received += socket->readAll();
            const qsizetype head = received->indexOf("\r\n\r\n");
            if (head < 0)
                return;
            const qsizetype at = received->indexOf("Content-Length: ");
            if (at < 0 || at > head)
                return finish(false);
            const qsizetype length = received->mid(at + 16, received->indexOf('\r', at) - at - 16).toLongLong();
            if (received->size() >= head + 4 + length)
                finish(received->startsWith("HTTP/1.1 200"));
        });
        connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { finish(false); });
        socket->connectToHost(QHostAddress::LocalHost, port_);
    }

    quint16 port_;
    int count_;
    qint64 duration_;
    QElapsedTimer clock_;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

void BM_PhonesWhileAStationGrows(benchmark::State &st)
{
    const qint64 seconds = qEnvironmentVariableIsSet("BENCH_STANDINGS_SECONDS")
        ? qEnvironmentVariableIntValue("BENCH_STANDINGS_SECONDS")
        : 60;
    QTemporaryDir dir;
    NoErrors errors;
    NoQuestions questions;
    OnePath prompt;
    app::WindowSeams seams;
    seams.errorDisplay = &errors;
    seams.questions = &questions;
    seams.filePrompt = &prompt;
    auto window = std::make_unique<app::AppWindow>(seams);
    const std::vector<QByteArray> files = bench::generateEvent({});
    QByteArray list = "Nr;Name;Vorname;Klasse\r\n";
    for (int n = 1; n <= 3000; ++n)
        list += QStringLiteral("%1;Name%1;Vorname%1;%2%3\r\n").arg(n).arg(n % 6 + 5).arg(QChar(u'a' + n % 4)).toUtf8();
    const QString listPath = dir.filePath(QStringLiteral("teilnehmer.csv"));
    if (!writeFile(listPath, list))
        qFatal("cannot write the list");
    window->loadParticipantListFrom(listPath);
    for (const QString &path : bench::writeEvent(std::vector<QByteArray>(files.begin(), files.end() - 1), dir.path()))
        window->form().importFile(path);
    // The last station has written a third of its lines; the rest come during the run.
    const QByteArray &last = files.back();
    const qsizetype cut = last.lastIndexOf('\n', last.size() / 3) + 1;
    const QString watched = dir.filePath(QStringLiteral("station10.txt"));
    if (!writeFile(watched, last.first(cut)))
        qFatal("cannot write the station file");
    QByteArray rest = last.sliced(cut);
    prompt.path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    window->events().saveEventAs();
    app::EventDay &day = window->eventDay();
    day.watcher().setNotifications(false);
    day.watcher().watch(watched);
    while (day.watcher().isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    day.showAudienceView();
    if (!day.startNetworkView(QStringLiteral("127.0.0.1"), 0))
        qFatal("cannot serve");
    QCoreApplication::processEvents();
    const double before = residentMiB();
    const qint32 lapsBefore = window->form().state().TotalLaps;

    // The station: 100 lines a second, taken as the window's watch takes them.
    qsizetype written = 0;
    int takes = 0;
    QTimer station;
    station.setInterval(1000);
    QObject::connect(&station, &QTimer::timeout, [&] {
        qsizetype end = written;
        for (int k = 0; k < 100 && end < rest.size(); ++k)
            end = rest.indexOf('\n', end) + 1;
        if (end > written && writeFile(watched, rest.sliced(written, end - written), QIODevice::Append)) {
            written = end;
            ++takes;
        }
        day.watcher().pollAll();
    });

    for (auto _ : st) {
        QThread thread;
        Phones phones(day.networkView()->server()->port(), 200, seconds * 1000);
        phones.moveToThread(&thread);
        // Its sockets go before the thread does.
        QObject::connect(
            &thread, &QThread::finished, &phones, [&phones] { qDeleteAll(phones.children()); }, Qt::DirectConnection);
        thread.start();
        station.start();
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(&phones, [&phones] { phones.run(); });
        while (!phones.done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        station.stop();
        st.SetIterationTime(double(clock.elapsed()) / 1000);
        thread.quit();
        thread.wait();
        const double after = residentMiB();
        st.counters["requests"] = double(phones.latencies.size());
        st.counters["errors"] = double(phones.errors.load());
        st.counters["p50_ms"] = percentile(phones.latencies, 0.50);
        st.counters["p95_ms"] = percentile(phones.latencies, 0.95);
        st.counters["max_ms"] = percentile(phones.latencies, 1.0);
        st.counters["rss_before_MiB"] = before;
        st.counters["rss_after_MiB"] = after;
        st.counters["station_takes"] = takes;
    }
    while (day.watcher().isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    day.refreshNow();
    if (window->form().state().TotalLaps <= lapsBefore)
        st.SkipWithError("the station's lines were not taken");
}
BENCHMARK(BM_PhonesWhileAStationGrows)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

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
