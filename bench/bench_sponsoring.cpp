// The settlement of a large event: 3000 participants x 200 laps, 3000 listed participants and
// 10,000 pledges, from the lists' bytes to the finished tables.
#include "evaluation/lapvalidation.h"
#include "eventgen.h"
#include "laps/lapimport.h"
#include "sponsoring/lists.h"
#include "sponsoring/settlement.h"
#include "sponsoring/workbook.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The event imported and evaluated as the window has it before a settlement.
const sponsoring::LapCounts &eventCounts()
{
    static const sponsoring::LapCounts counts = [] {
        QTemporaryDir dir;
        auto s = std::make_unique<laps::LapState>();
        for (const QString &path : bench::writeEvent(bench::generateEvent({}), dir.path()))
            laps::ImportChosenLapFile(*s, path);
        laps::SortAllLaps(*s);
        evaluation::CountValidLaps(*s, platform::RegionalSettings());
        return sponsoring::LapCountsOf(*s);
    }();
    return counts;
}

// A Teilnehmerliste of 3000 with 30 classes, as a spreadsheet exports it.
QByteArray participantListBytes()
{
    QByteArray bytes("\xEF\xBB\xBFNr;Name;Vorname;Klasse\r\n");
    for (int n = 1; n <= 3000; ++n)
        bytes += QStringLiteral("%1;Nachname %1;Vorname %1;%2%3\r\n")
                     .arg(n)
                     .arg(5 + n % 6)
                     .arg(QChar(u'a' + n % 5))
                     .toUtf8();
    return bytes;
}

// 10,000 pledges: per lap, fixed, capped, a few with a two-line address.
QByteArray sponsorListBytes()
{
    QByteArray bytes("\xEF\xBB\xBFNr;Sponsor;Betrag je Runde;Festbetrag;H\xC3\xB6"
                     "chstbetrag;Anschrift\r\n");
    for (int i = 0; i < 10000; ++i)
        bytes += QStringLiteral("%1;Sponsor %2;%3,%4 €;%5;%6;%7\r\n")
                     .arg(1 + (i * 7) % 3000)
                     .arg(i % 4000)
                     .arg(i % 3)
                     .arg(i % 100, 2, 10, QChar(u'0'))
                     .arg(i % 7 == 0 ? QStringLiteral("10") : QString())
                     .arg(i % 5 == 0 ? QStringLiteral("150,00") : QString())
                     .arg(i % 3 == 0 ? QStringLiteral("\"Weg %1\r\n12345 Ort\"").arg(i) : QString())
                     .toUtf8();
    return bytes;
}

void BM_ReadLists(benchmark::State &st)
{
    const QByteArray participants = participantListBytes();
    const QByteArray sponsors = sponsorListBytes();
    for (auto _ : st) {
        benchmark::DoNotOptimize(sponsoring::ReadParticipantList(participants, QStringLiteral("t.csv")));
        benchmark::DoNotOptimize(sponsoring::ReadSponsorList(sponsors, QStringLiteral("s.csv")));
    }
}
BENCHMARK(BM_ReadLists)->Unit(benchmark::kMillisecond);

// What follows a change of the minimum lap time: new counts, new settlement.
void BM_Settle(benchmark::State &st)
{
    const sponsoring::LapCounts &counts = eventCounts();
    const auto participants = sponsoring::ReadParticipantList(participantListBytes(), QStringLiteral("t.csv"));
    const auto sponsors = sponsoring::ReadSponsorList(sponsorListBytes(), QStringLiteral("s.csv"));
    for (auto _ : st)
        benchmark::DoNotOptimize(sponsoring::Settle(participants, sponsors, counts));
}
BENCHMARK(BM_Settle)->Unit(benchmark::kMillisecond);

// The whole settlement command: lists read, settled, three CSV tables and the workbook made.
void BM_SettlementOutputs(benchmark::State &st)
{
    const sponsoring::LapCounts &counts = eventCounts();
    const QByteArray participantBytes = participantListBytes();
    const QByteArray sponsorBytes = sponsorListBytes();
    for (auto _ : st) {
        const auto participants = sponsoring::ReadParticipantList(participantBytes, QStringLiteral("t.csv"));
        const auto sponsors = sponsoring::ReadSponsorList(sponsorBytes, QStringLiteral("s.csv"));
        const sponsoring::Settlement settlement = sponsoring::Settle(participants, sponsors, counts);
        benchmark::DoNotOptimize(sponsoring::EncodeSettlementCsv(settlement));
        benchmark::DoNotOptimize(sponsoring::EncodeSettlementWorkbook(settlement, QStringLiteral("abrechnung.xlsx")));
    }
}
BENCHMARK(BM_SettlementOutputs)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
