// Certificates for every runner of a large event, and letters for many sponsors, as PDF.
#include "documents/certificates.h"
#include "documents/headless.h"
#include "documents/letters.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Read by both benchmarks and changed by neither. The closing text has an empty line between its
// two paragraphs.
const documents::DocumentTexts kTexts{
    u"Sponsorenlauf 2026 der Goethe-Schule"_s, u"12. Juni 2026"_s,
    u"Bitte überweisen Sie den Betrag an den Förderverein.\n\nMit freundlichen Grüßen"_s};

void BM_Certificates(benchmark::State &state)
{
    std::vector<documents::CertificateEntry> entries;
    // 3001 is prime, so n * 7919 % 3001 gives 3000 different surnames in scattered order: 1917 for
    // n = 1, 833 for n = 2. Laps range from 20 to 59.
    for (int n = 1; n <= state.range(0); ++n)
        entries.push_back({n, u"Vorname%1"_s.arg(n), u"Nachname-%1"_s.arg(n * 7919 % 3001), u"%1b"_s.arg(5 + n % 6),
                           20 + n % 40, qint64(n) * 137});
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = documents::RenderCertificates(entries, kTexts);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    // Shows the size of the last PDF rendered; 3,145,728 bytes would appear as 3.
    state.counters["MiB"] = double(bytes) / (1 << 20);
}
BENCHMARK(BM_Certificates)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(2);

// 3000 runners with 10,000 pledges among 2500 sponsors.
void BM_SponsorLetters(benchmark::State &state)
{
    std::vector<documents::SponsorLetter> letters(2500);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        letters[i].sponsor = u"Sponsor %1"_s.arg(i + 1);
        letters[i].address = u"Musterweg %1\n12345 Musterstadt"_s.arg(i + 1);
    }
    for (int p = 0; p < 10000; ++p) {
        // 7 shares no factor with 3000, nor 13 with 2500, so every runner gets three or four
        // pledges and every sponsor exactly four. For p = 1, runner 8 with 28 laps goes to letter
        // 13 with an amount of 50 * 28 + 500 = 1900. At 59 laps the amount is 3450, so the limit
        // of 5000 never applies.
        const int runner = 1 + p * 7 % 3000;
        const int laps = 20 + runner % 40;
        letters[std::size_t(p * 13 % 2500)].pledges.push_back({runner, u"Vorname%1 Nachname%1"_s.arg(runner), laps, 50,
                                                               500, 5000, std::min<qint64>(50 * laps + 500, 5000)});
    }
    for (auto _ : state) {
        const QByteArray pdf = documents::RenderSponsorLetters(letters, kTexts);
        benchmark::DoNotOptimize(pdf.constData());
    }
}
BENCHMARK(BM_SponsorLetters)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // Lives until main returns and so spans every rendering, which BENCHMARK_MAIN would leave no
    // place for.
    const documents::HeadlessGui gui;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
