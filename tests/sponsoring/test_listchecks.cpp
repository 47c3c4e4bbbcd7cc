/*
 * Checks the German warnings about start numbers that do not match between the laps, the
 * participant list and the sponsor list. Each row names the numbers with laps, the listed ones and
 * the pledged ones; texts() builds real lists from them, passes them to CheckLists() and compares
 * the two texts made from its findings. A list that was not supplied is kept apart from an empty
 * one throughout: it is an empty optional in the row and a null pointer in the call.
 */
#include "laps/laptable.h"
#include "sponsoring/listchecks.h"
#include "sponsoring/lists.h"

#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

sponsoring::ParticipantList participantsNumbered(const QList<int> &numbers)
{
    sponsoring::ParticipantList list;
    for (const int n : numbers)
        list.participants.push_back({n, u"Name %1"_s.arg(n), QString(), QString(), 0});
    return list;
}

// Makes one pledge per entry and keeps repeats, so {77, 2, 77} yields two pledges for number 77.
sponsoring::SponsorList pledgesFor(const QList<int> &numbers)
{
    sponsoring::SponsorList list;
    for (const int n : numbers) {
        sponsoring::Pledge pledge;
        pledge.number = n;
        pledge.sponsor = u"Sponsor für %1"_s.arg(n);
        list.pledges.push_back(pledge);
    }
    return list;
}

// Both ends are included: range(2980, 3000) holds 21 numbers. It is empty when from is greater
// than to.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int n = from; n <= to; ++n)
        out.append(n);
    return out;
}

} // namespace

class TestListChecks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
};

void TestListChecks::texts_data()
{
    QTest::addColumn<QList<int>>("withLaps");
    QTest::addColumn<std::optional<QList<int>>>("listed");  // nothing: no Teilnehmerliste
    QTest::addColumn<std::optional<QList<int>>>("pledged"); // nothing: no Sponsorenliste
    QTest::addColumn<QString>("unlisted");
    QTest::addColumn<QString>("pledgesWithoutLaps");

    // Lists in the optional columns are wrapped in std::optional below, because Qt Test requires
    // the streamed type to match the column's type.
    const QList<int> laps{1, 2, 199, 251};
    QTest::newRow("no lists") << laps << std::optional<QList<int>>() << std::optional<QList<int>>() << QString()
                              << QString();
    // Number 3 is listed but has no laps, which is no finding by itself.
    QTest::newRow("everyone listed") << laps << std::optional(QList<int>{1, 2, 3, 199, 251})
                                     << std::optional(QList<int>{1, 2}) << QString() << QString();
    // The list is deliberately out of order; matching goes by number, not position.
    QTest::newRow("two unlisted") << laps << std::optional(QList<int>{2, 1, 3}) << std::optional<QList<int>>()
                                  << u"2 Startnummern mit Runden fehlen in der Teilnehmerliste: 199, 251"_s
                                  << QString();
    // A single number needs the singular noun and verb, "Startnummer" and "fehlt".
    QTest::newRow("one unlisted") << QList<int>{1, 199} << std::optional(QList<int>{1}) << std::optional<QList<int>>()
                                  << u"1 Startnummer mit Runden fehlt in der Teilnehmerliste: 199"_s << QString();
    // Here a list exists but has no entries, so all four runners are reported, unlike the first
    // row, where no list means no text.
    QTest::newRow("an empty list misses everyone")
        << laps << std::optional(QList<int>{}) << std::optional<QList<int>>()
        << u"4 Startnummern mit Runden fehlen in der Teilnehmerliste: 1, 2, 199, 251"_s << QString();
    // Twenty is the largest count still written out in full.
    QTest::newRow("twenty are all named") << range(1, 20) << std::optional(QList<int>{}) << std::optional<QList<int>>()
                                          << u"20 Startnummern mit Runden fehlen in der Teilnehmerliste: 1, 2, 3, 4, "
                                             "5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20"_s
                                          << QString();
    // The count still says 21, but only the first twenty numbers are named; the ellipsis takes the
    // place of 3000.
    QTest::newRow("twenty-one end in an ellipsis")
        << range(2980, 3000) << std::optional(QList<int>{}) << std::optional<QList<int>>()
        << u"21 Startnummern mit Runden fehlen in der Teilnehmerliste: 2980, 2981, 2982, 2983, 2984, 2985, 2986, "
           "2987, 2988, 2989, 2990, 2991, 2992, 2993, 2994, 2995, 2996, 2997, 2998, 2999, …"_s
        << QString();
    // A pledge for a runner with laps is fine, listed or not; one without laps is not.
    QTest::newRow("one pledge without laps")
        << laps << std::optional<QList<int>>() << std::optional(QList<int>{1, 77, 199}) << QString()
        << u"1 Zusage für eine Startnummer ohne Runden: 77"_s;
    // The pledges come in as 78, 1, 77 and the text names 77 before 78. Number 1 has laps and is
    // left out.
    QTest::newRow("two pledges, two numbers")
        << laps << std::optional<QList<int>>() << std::optional(QList<int>{78, 1, 77}) << QString()
        << u"2 Zusagen für Startnummern ohne Runden: 77, 78"_s;
    // The leading count is of pledges, while the wording after "für" follows the distinct numbers:
    // two pledges for 77 give "2 Zusagen" but "eine Startnummer", and 77 is named once.
    QTest::newRow("two pledges, one number")
        << laps << std::optional<QList<int>>() << std::optional(QList<int>{77, 2, 77}) << QString()
        << u"2 Zusagen für eine Startnummer ohne Runden: 77"_s;
    // Being on the participant list does not excuse a pledge; only laps do. All three pledges for
    // number 5 are counted.
    QTest::newRow("listed runner without laps")
        << laps << std::optional(QList<int>{1, 2, 5, 199, 251}) << std::optional(QList<int>{5, 5, 5}) << QString()
        << u"3 Zusagen für eine Startnummer ohne Runden: 5"_s;
    // Number 199 is reported as unlisted, yet its pledge is fine because it has laps. Only the
    // pledge for 9 is left over.
    QTest::newRow("both at once") << laps << std::optional(QList<int>{1, 2}) << std::optional(QList<int>{9, 199})
                                  << u"2 Startnummern mit Runden fehlen in der Teilnehmerliste: 199, 251"_s
                                  << u"1 Zusage für eine Startnummer ohne Runden: 9"_s;
    // Without laps nobody can be missing from the list, while every pledge lacks its laps, whether
    // the number is listed (1) or not (2).
    QTest::newRow("no laps at all") << QList<int>{} << std::optional(QList<int>{1}) << std::optional(QList<int>{1, 2})
                                    << QString() << u"2 Zusagen für Startnummern ohne Runden: 1, 2"_s;
}

void TestListChecks::texts()
{
    QFETCH(QList<int>, withLaps);
    QFETCH(std::optional<QList<int>>, listed);
    QFETCH(std::optional<QList<int>>, pledged);
    QFETCH(QString, unlisted);
    QFETCH(QString, pledgesWithoutLaps);

    // Every number gets the same 3 laps, as the expected texts depend on which numbers have laps
    // and not on how many. Other numbers have no entry at all.
    laps::ByParticipant<qint32> recorded;
    for (const int n : withLaps)
        recorded[n] = 3;
    // The optionals own the lists that CheckLists() receives by pointer, so they have to stay
    // alive for the call.
    const std::optional<sponsoring::ParticipantList> participants =
        listed ? std::optional(participantsNumbered(*listed)) : std::nullopt;
    const std::optional<sponsoring::SponsorList> sponsors =
        pledged ? std::optional(pledgesFor(*pledged)) : std::nullopt;
    const sponsoring::ListFindings findings =
        sponsoring::CheckLists(participants ? &*participants : nullptr, sponsors ? &*sponsors : nullptr, recorded);
    // Both texts come from the same findings, so each row also checks that one kind of finding
    // does not spill into the other's text.
    QCOMPARE(sponsoring::UnlistedNumbersText(findings), unlisted);
    QCOMPARE(sponsoring::PledgesWithoutLapsText(findings), pledgesWithoutLaps);
}

QTEST_GUILESS_MAIN(TestListChecks)
#include "test_listchecks.moc"
