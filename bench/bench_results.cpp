// The results table after a change of the minimum lap time: 3000 rows replaced, sorted and
// filtered as the user left them.
#include "app/resultsdialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

// Times how the results dialog takes in a new settlement while its sorting and filter stay set.
// Two settlements are built ahead of the loop and alternate, so counted laps and amounts differ in
// each row on every refresh, while names and classes stay the same. Events are processed within
// the timing, so pending repaints count too.
sponsoring::Settlement settlement(int lapsShift)
{
    sponsoring::Settlement s;
    for (int n = 1; n <= 3000; ++n) {
        sponsoring::ParticipantResult p;
        p.number = n;
        p.name = QStringLiteral("Nachname %1").arg((n * 37) % 3000);
        p.firstName = QStringLiteral("Vorname %1").arg(n);
        p.className = QStringLiteral("%1%2").arg(5 + n % 6).arg(QChar(u'a' + n % 5));
        p.counted = (n * 13 + lapsShift) % 200;
        p.uncounted = n % 4;
        p.amount = sponsoring::Cents(p.counted) * 150;
        s.participants.push_back(p);
    }
    return s;
}

void BM_ResultsRefresh(benchmark::State &st)
{
    app::ResultsDialog dialog;
    dialog.table()->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    // Class 5a needs n divisible by both 6 and 5, which leaves 100 of the 3000 participants.
    if (st.range(0) != 0)
        dialog.filterEdit()->setText(QStringLiteral("5a"));
    dialog.show();
    const sponsoring::Settlement a = settlement(0);
    const sponsoring::Settlement b = settlement(1);
    bool flip = false;
    for (auto _ : st) {
        dialog.setSettlement(flip ? a : b);
        flip = !flip;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ResultsRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform when constructed; a value already
    // set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
