/*
 * Checks how a settlement becomes sponsor letters and certificate entries, on plain data without
 * rendering. Compact rows are expanded into a settlement, grouped by SponsorLetters and flattened
 * into strings, so a table row can state a whole grouping result. Amounts and lap counts are
 * written into the settlement by hand, so these tests cover only how figures are carried over, not
 * how they are calculated.
 */
#include "documentdata/fromsettlement.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Row {
    int number;
    QString sponsor;
    QString address;
};

// Keeps the order of the rows, which the grouping cases rely on. Fields a row doesn't hold keep
// their defaults until a test sets them.
sponsoring::Settlement settlementOf(const std::vector<Row> &rows)
{
    sponsoring::Settlement settlement;
    for (const Row &row : rows) {
        sponsoring::PledgeResult result;
        result.pledge.number = row.number;
        result.pledge.sponsor = row.sponsor;
        result.pledge.address = row.address;
        settlement.pledges.push_back(result);
    }
    return settlement;
}

// "sponsor|address: numbers" for each letter, in letter order.
QStringList describe(const std::vector<documents::SponsorLetter> &letters)
{
    QStringList out;
    for (const documents::SponsorLetter &letter : letters) {
        QStringList numbers;
        for (const documents::PledgeLine &line : letter.pledges)
            numbers.append(QString::number(line.number));
        // The separators stay even when a part is empty: a sponsor without an address reads "Oma|:
        // 2". Line breaks within an address are kept as they are.
        out.append(letter.sponsor + u'|' + letter.address + u": "_s + numbers.join(u' '));
    }
    return out;
}

} // namespace

class TestFromSettlement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lettersPerSponsor_data()
    {
        QTest::addColumn<std::vector<Row>>("rows");
        QTest::addColumn<QStringList>("letters");
        QTest::newRow("equal names, different addresses")
            << std::vector<Row>{{1, u"Oma"_s, u"Weg 1\n11111 A"_s}, {2, u"Oma"_s, u"Weg 2\n22222 B"_s}}
            << QStringList{u"Oma|Weg 1\n11111 A: 1"_s, u"Oma|Weg 2\n22222 B: 2"_s};
        // Letters follow the first appearance of their sponsor, and numbers follow the list rather
        // than being sorted: 3 opens Oma's letter, 1 opens Opa's, then 2 joins Oma's as "3 2".
        QTest::newRow("equal names without address, list order kept")
            << std::vector<Row>{{3, u"Oma"_s, {}}, {1, u"Opa"_s, {}}, {2, u"Oma"_s, {}}}
            << QStringList{u"Oma|: 3 2"_s, u"Opa|: 1"_s};
        // A missing address counts as a different one, so pledge 2 gets its own letter, while 1
        // and 3 still share theirs across it.
        QTest::newRow("one with, one without address")
            << std::vector<Row>{{1, u"Oma"_s, u"Weg 1"_s}, {2, u"Oma"_s, {}}, {3, u"Oma"_s, u"Weg 1"_s}}
            << QStringList{u"Oma|Weg 1: 1 3"_s, u"Oma|: 2"_s};
        QTest::newRow("names compared exactly")
            << std::vector<Row>{{1, u"Oma"_s, {}}, {2, u"oma"_s, {}}} << QStringList{u"Oma|: 1"_s, u"oma|: 2"_s};
        QTest::newRow("no pledges") << std::vector<Row>{} << QStringList{};
    }

    void lettersPerSponsor()
    {
        QFETCH(std::vector<Row>, rows);
        QFETCH(QStringList, letters);
        QCOMPARE(describe(documents::SponsorLetters(settlementOf(rows))), letters);
    }

    // Every figure of a pledge reaches its line; a runner the Teilnehmerliste lacks has no name.
    void pledgeLines()
    {
        // Same sponsor and no address on both, so the two pledges land in one letter, in this
        // order.
        sponsoring::Settlement settlement = settlementOf({{4, u"Firma"_s, {}}, {9, u"Firma"_s, {}}});
        sponsoring::PledgeResult &known = settlement.pledges[0];
        // The surrounding spaces must be gone from the joined runner name.
        known.firstName = u" Anna "_s;
        known.name = u"Berg"_s;
        known.counted = 7;
        known.pledge.perLap = 150;
        known.pledge.fixed = 1000;
        known.pledge.cap = 1500;
        // 7 laps at 150 plus the fixed 1000 make 2050, which the cap holds to 1500.
        known.amount = 1500;
        sponsoring::PledgeResult &unknown = settlement.pledges[1];
        unknown.counted = 2;
        unknown.pledge.perLap = 25;
        unknown.amount = 50;

        const std::vector<documents::SponsorLetter> letters = documents::SponsorLetters(settlement);
        // A mismatch leaves the test function here, so letters[0] is only read when there is a
        // letter.
        QCOMPARE(letters.size(), 1u);
        const documents::PledgeLine &first = letters[0].pledges.at(0);
        QCOMPARE(first.runnerName, u"Anna Berg"_s);
        QCOMPARE(first.countedLaps, 7);
        QCOMPARE(first.perLapCents, 150);
        QCOMPARE(first.fixedCents, 1000);
        QCOMPARE(first.capCents, std::optional<qint64>(1500));
        QCOMPARE(first.amountCents, 1500);
        const documents::PledgeLine &second = letters[0].pledges.at(1);
        QCOMPARE(second.number, 9);
        // With both name parts empty, no stray joining space may remain.
        QCOMPARE(second.runnerName, QString());
        // A pledge without a cap must stay distinguishable from one capped at zero.
        QCOMPARE(second.capCents, std::nullopt);
        QCOMPARE(second.amountCents, 50);
    }

    void certificateEntries_data()
    {
        QTest::addColumn<bool>("sponsorListLoaded");
        QTest::newRow("with a Sponsorenliste") << true;
        QTest::newRow("without a Sponsorenliste") << false;
    }

    // One entry per participant, laps included even at zero (the renderer drops those); the
    // amount, even a zero one, only when there is a sponsor list.
    void certificateEntries()
    {
        QFETCH(bool, sponsorListLoaded);
        sponsoring::Settlement settlement;
        // Filled by position: the surname comes before the first name, and the amount in cents is
        // last.
        settlement.participants.push_back({1, u"Berg"_s, u"Anna"_s, u"5a"_s, 12, 1, 2450});
        settlement.participants.push_back({8, {}, {}, {}, 0, 3, 0});
        const std::vector<documents::CertificateEntry> entries =
            documents::CertificateEntries(settlement, sponsorListLoaded);
        QCOMPARE(entries.size(), 2u);
        QCOMPARE(entries[0].number, 1);
        QCOMPARE(entries[0].firstName, u"Anna"_s);
        QCOMPARE(entries[0].name, u"Berg"_s);
        QCOMPARE(entries[0].className, u"5a"_s);
        QCOMPARE(entries[0].countedLaps, 12);
        QCOMPARE(entries[1].number, 8);
        QCOMPARE(entries[1].countedLaps, 0);
        if (sponsorListLoaded) {
            QCOMPARE(entries[0].amountCents, std::optional<qint64>(2450));
            // An amount of zero is still a value here, unlike the empty optional expected without
            // a list.
            QCOMPARE(entries[1].amountCents, std::optional<qint64>(0));
        } else {
            QCOMPARE(entries[0].amountCents, std::nullopt);
            QCOMPARE(entries[1].amountCents, std::nullopt);
        }
    }
};

QTEST_APPLESS_MAIN(TestFromSettlement)
#include "test_fromsettlement.moc"
