// The treasurer's largest evening: 20,000 bookings read from a bank's file and matched against
// 10,000 sponsors, up to the two payment tables.
#include "payments/ledger.h"
#include "payments/paymenttables.h"
#include "payments/reference.h"
#include "payments/statementfile.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Builds synthetic bank statements in memory and times reading them and matching their bookings to
// sponsors. Four generators write the bookings as CSV, as single CAMT entries, as one CAMT batch
// and as MT940, all taking their texts from remittance(). The bytes are made before the timed
// loop; inside it ReadStatementFile turns them into statements and a Ledger matches these against
// the sponsors' dues. Most runs also check that exactly kBookings bookings come out, so a reader
// that loses some cannot pass as a fast one.
constexpr int kBookings = 20000;
// An event numbers at most 9999 sponsors: the benchmark's 10,000 is the whole range.
constexpr int kSponsors = payments::MaxSponsorNumber;
// Goes into the references in the texts and into the ledger alike; with two different codes the
// references would not belong to the ledger's event.
const QString kCode = QStringLiteral("K7Q2");

std::vector<payments::SponsorDue> sponsors()
{
    std::vector<payments::SponsorDue> dues;
    dues.reserve(kSponsors);
    // Numbers run from 1 without gaps, so any sponsor that remittance() picks is in the list. The
    // amounts cycle from 1000 to 5900: n = 49 gives 5900, n = 50 starts again at 1000.
    for (int n = 1; n <= kSponsors; ++n)
        dues.push_back({n, QStringLiteral("Familie Nachname%1").arg(n), QStringLiteral("Weg %1\n12345 Ort").arg(n),
                        1000 + (n % 50) * 100});
    return dues;
}

// What the payers write: the printed reference, the compact one in lower case, one with
// hyphens, two references, or none at all.
QString remittance(int i)
{
    // Steps through the sponsors in scattered order: bookings 0, 1 and 2 go to sponsors 1, 7920
    // and 5840. As 7919 and 9999 have no common factor, 9999 bookings in a row reach each sponsor
    // once. The product stays below 160 million for 20,000 bookings, well within an int.
    const int sponsor = 1 + (i * 7919) % kSponsors;
    const QString reference = payments::SponsorReference(kCode, sponsor);
    // Each form gets 4,000 of the 20,000 bookings. The same form with the same sponsor would
    // return only after 49,995 bookings, so repeated texts do not blur the count of bookings.
    switch (i % 5) {
    case 0:
        return QStringLiteral("Sponsorenlauf %1 Danke").arg(payments::PrintedReference(reference));
    case 1:
        return reference.toLower();
    case 2:
        return QStringLiteral("Spende Lauf %1-%2-%3").arg(reference.left(4), reference.mid(4, 4), reference.mid(8));
    case 3:
        // The second sponsor is never the first: sponsor 1 is paired with 3, and at the end of the
        // range 9998 with 1 and 9999 with 2.
        return reference + u' ' + payments::SponsorReference(kCode, 1 + (sponsor + 1) % kSponsors);
    default:
        return QStringLiteral("Spende fuer den Sponsorenlauf der Grundschule, Kind Nummer %1").arg(i);
    }
}

// A savings bank's export: quoted, ";", Windows-1252 as such banks write it.
QByteArray csvStatement()
{
    QByteArray bytes("\"Auftragskonto\";\"Buchungstag\";\"Valutadatum\";\"Buchungstext\";\"Verwendungszweck\";"
                     "\"Beguenstigter/Zahlungspflichtiger\";\"Kontonummer/IBAN\";\"BIC (SWIFT-Code)\";\"Betrag\";"
                     "\"Waehrung\";\"Info\"\r\n");
    // Booking 4 falls on the 5th with the amount 14,04; days stop at 28. The arguments are filled
    // in one after the other, so a text containing a percent sign and a digit would catch a later
    // argument.
    for (int i = 0; i < kBookings; ++i)
        bytes += QStringLiteral("\"DE89370400440532013000\";\"%1.03.24\";\"%1.03.24\";\"GUTSCHR. UEBERWEISUNG\";"
                                "\"%2\";\"Nachname%3, Vorname\";\"DE02 1203 0000 0000 2020 51\";\"BYLADEM1001\";"
                                "\"%4,%5\";\"EUR\";\"Umsatz gebucht\"\r\n")
                     .arg(1 + i % 28, 2, 10, QChar(u'0'))
                     .arg(remittance(i))
                     .arg(i % kSponsors)
                     .arg(10 + i % 90)
                     .arg(i % 100, 2, 10, QChar(u'0'))
                     .toLatin1();
    return bytes;
}

// A CAMT day statement with every booking as an entry of its own.
QByteArray camtStatement()
{
    QByteArray bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:"
                     "camt.053.001.08\"><BkToCstmrStmt><Stmt>\n");
    // The amount stands in the entry and again in its only transaction, both from the same two
    // arguments. The reference R with the booking's index is different for each entry.
    for (int i = 0; i < kBookings; ++i)
        bytes += QStringLiteral("<Ntry><Amt Ccy=\"EUR\">%1.%2</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
                                "<BookgDt><Dt>2024-03-%3</Dt></BookgDt><AcctSvcrRef>R%4</AcctSvcrRef><NtryDtls>"
                                "<TxDtls><Amt Ccy=\"EUR\">%1.%2</Amt><RltdPties><Dbtr><Pty><Nm>Nachname%5 Vorname"
                                "</Nm></Pty></Dbtr><DbtrAcct><Id><IBAN>DE02120300000000202051</IBAN></Id></DbtrAcct>"
                                "</RltdPties><RmtInf><Ustrd>%6</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n")
                     .arg(10 + i % 90)
                     .arg(i % 100, 2, 10, QChar(u'0'))
                     .arg(1 + i % 28, 2, 10, QChar(u'0'))
                     .arg(i)
                     .arg(i % kSponsors)
                     .arg(remittance(i))
                     .toUtf8();
    bytes += "</Stmt></BkToCstmrStmt></Document>\n";
    return bytes;
}

// The same bookings as one batch booking of 20,000 transactions, as a collection run delivers them.
QByteArray camtBatch()
{
    // Date and bank reference stand once, in the entry, for all transactions. The entry's 1.00 is
    // not their sum; the amounts that vary are those in the transactions.
    QByteArray bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document><BkToCstmrStmt><Stmt>\n<Ntry>"
                     "<Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
                     "<BookgDt><Dt>2024-03-01</Dt></BookgDt><AcctSvcrRef>BATCH</AcctSvcrRef><NtryDtls>\n");
    // The debtor's name stands directly under Dbtr here and under Pty in camtStatement(), so the
    // two inputs cover both shapes.
    for (int i = 0; i < kBookings; ++i)
        bytes += QStringLiteral("<TxDtls><Amt Ccy=\"EUR\">%1.%2</Amt><RltdPties><Dbtr><Nm>Nachname%3 Vorname</Nm>"
                                "</Dbtr></RltdPties><RmtInf><Ustrd>%4</Ustrd></RmtInf></TxDtls>\n")
                     .arg(10 + i % 90)
                     .arg(i % 100, 2, 10, QChar(u'0'))
                     .arg(i % kSponsors)
                     .arg(remittance(i))
                     .toUtf8();
    bytes += "</NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>\n";
    return bytes;
}

// The same bookings as an MT940 statement: ":61:" and ":86:" with SEPA tags, as savings banks
// write them.
QByteArray mt940Statement()
{
    QByteArray bytes(":20:STARTUMSE\r\n:25:37040044/0532013000\r\n:28C:00001/001\r\n:60F:C240301EUR0,00\r\n");
    // Day, amount, name and text follow the same formulas as in csvStatement(). They have to
    // change together, because BM_CsvAndMt940OfOnePeriod expects both files to describe the same
    // transfers.
    for (int i = 0; i < kBookings; ++i) {
        const QString day = QStringLiteral("%1").arg(1 + i % 28, 2, 10, QChar(u'0'));
        // The day is used twice, for the value date with its year and for the booking date
        // without: booking 0 starts with 2403010301, then C10,00.
        bytes += (u":61:2403"_s + day + u"03"_s + day
                  + QStringLiteral("C%1,%2NTRFNONREF\r\n:86:166?00GUTSCHR. UEBERWEISUNG?20EREF+NOTPROVIDED?21SVWZ+%3"
                                   "?31DE02120300000000202051?32Nachname%4, Vorname\r\n")
                        .arg(10 + i % 90)
                        .arg(i % 100, 2, 10, QChar(u'0'))
                        .arg(remittance(i))
                        .arg(i % kSponsors))
                     .toLatin1();
    }
    bytes += ":62F:C240331EUR0,00\r\n-\r\n";
    return bytes;
}

// The shared loop of the four single-format benchmarks. The dues are built once outside it, so the
// time covers reading the bytes and building the ledger.
void readAndMatch(benchmark::State &state, const QByteArray &bytes)
{
    const std::vector<payments::SponsorDue> dues = sponsors();
    for (auto _ : state) {
        const std::vector<payments::Statement> statements = payments::ReadStatementFile(bytes, QStringLiteral("a"));
        const payments::Ledger ledger(kCode, dues, statements);
        // A wrong count marks the run as failed instead of reporting a time. For the batch this
        // means one booking per transaction, not one per entry.
        if (ledger.bookings().size() != std::size_t(kBookings))
            state.SkipWithError("bookings lost");
        benchmark::DoNotOptimize(ledger.sponsors().data());
    }
}

void BM_CsvReadAndMatch(benchmark::State &state)
{
    readAndMatch(state, csvStatement());
}
BENCHMARK(BM_CsvReadAndMatch)->Unit(benchmark::kMillisecond);

void BM_CamtReadAndMatch(benchmark::State &state)
{
    readAndMatch(state, camtStatement());
}
BENCHMARK(BM_CamtReadAndMatch)->Unit(benchmark::kMillisecond);

void BM_CamtBatchReadAndMatch(benchmark::State &state)
{
    readAndMatch(state, camtBatch());
}
BENCHMARK(BM_CamtBatchReadAndMatch)->Unit(benchmark::kMillisecond);

void BM_Mt940ReadAndMatch(benchmark::State &state)
{
    readAndMatch(state, mt940Statement());
}
BENCHMARK(BM_Mt940ReadAndMatch)->Unit(benchmark::kMillisecond);

// The same 20,000 transfers as a bank's CSV and as MT940: each compared by its content, one
// payment each.
void BM_CsvAndMt940OfOnePeriod(benchmark::State &state)
{
    const QByteArray csv = csvStatement();
    const QByteArray mt940 = mt940Statement();
    const std::vector<payments::SponsorDue> dues = sponsors();
    for (auto _ : state) {
        std::vector<payments::Statement> statements = payments::ReadStatementFile(csv, QStringLiteral("a.csv"));
        std::vector<payments::Statement> more = payments::ReadStatementFile(mt940, QStringLiteral("a.sta"));
        // Joined into one list because the ledger gets all statements at once; this copying is
        // part of the time.
        statements.insert(statements.end(), more.begin(), more.end());
        const payments::Ledger ledger(kCode, dues, statements);
        // 40,000 entries go in and 20,000 bookings must remain, one for each transfer found in
        // both files.
        if (ledger.bookings().size() != std::size_t(kBookings))
            state.SkipWithError("transfers counted twice");
        benchmark::DoNotOptimize(ledger.sponsors().data());
    }
}
BENCHMARK(BM_CsvAndMt940OfOnePeriod)->Unit(benchmark::kMillisecond);

// Read, matched and both tables encoded, as the batch tool does it.
void BM_CamtToTables(benchmark::State &state)
{
    const QByteArray bytes = camtStatement();
    const std::vector<payments::SponsorDue> dues = sponsors();
    for (auto _ : state) {
        const payments::Ledger ledger(kCode, dues, payments::ReadStatementFile(bytes, QStringLiteral("a")));
        // The pointer comes from a temporary result, which lives until the end of this statement.
        benchmark::DoNotOptimize(payments::EncodePaymentsCsv(ledger).data());
    }
}
BENCHMARK(BM_CamtToTables)->Unit(benchmark::kMillisecond);

// One assignment by hand on the large ledger, as the dialog does it.
void BM_AssignByHand(benchmark::State &state)
{
    // Built once, outside the loop, so only the change to an existing ledger is timed.
    payments::Ledger ledger(kCode, sponsors(), payments::ReadStatementFile(camtStatement(), QStringLiteral("a")));
    std::size_t booking = 4; // a booking without a reference
    for (auto _ : state) {
        // The whole amount of the booking goes to number 1. Taking it back right away gives the
        // next iteration the same starting point, so the time is that of both calls.
        ledger.assign(booking, {{1, ledger.bookings()[booking].entry.booking.amount}});
        ledger.unassign(booking);
    }
}
BENCHMARK(BM_AssignByHand)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
