/*
 * Prices every pledge from the counted laps and lays the outcome out as three tables. Settle works
 * in stages that each read the finished one before: pledges are priced and summed per participant
 * number, participant rows take up those sums, and class rows are added up from the participant
 * rows. Money sums are checked and throw instead of wrapping. The row builders only read the
 * finished Settlement, and the CSV encoding and staging are stacked on them.
 */
#include "sponsoring/settlement.h"

#include "output/csvfile.h"
#include "output/textfile.h"
#include "platform/errors.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <map>

namespace sponsoring {

namespace {

qint64 checkedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // The builtin reports whether the exact sum fits into qint64, so the overflow is noticed
    // without relying on a wrapped signed result.
    if (__builtin_add_overflow(a, b, &sum))
        throw platform::ConversionError(QStringLiteral("Die Summe der Beträge ist zu groß."));
    return sum;
}

// The cap applies last, to laps and fixed amount together: 100 cents for each of 2 laps plus 1000
// fixed gives 1200, which a cap of 1100 cuts to 1100. The overflow checks run before it, so a
// product that is too large throws even with a small cap.
Cents pledgeAmount(const Pledge &pledge, qint32 counted)
{
    Cents amount = 0;
    if (__builtin_mul_overflow(pledge.perLap, qint64(counted), &amount))
        throw platform::ConversionError(QStringLiteral("Die Summe der Beträge ist zu groß."));
    amount = checkedAdd(amount, pledge.fixed);
    if (pledge.cap && amount > *pledge.cap)
        amount = *pledge.cap;
    return amount;
}

// Empty text gives true as well, so a participant missing from the list, whose class stays empty,
// counts as having no class.
bool onlyBlanks(const QString &text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

void addTo(ClassResult &row, const ParticipantResult &p)
{
    row.participants += 1;
    row.laps += p.counted;
    row.amount = checkedAdd(row.amount, p.amount);
}

// Call once all rows are added. Settle also finishes the total of an empty event, hence the guard
// against dividing by zero. 5 laps of 3 participants give 167.
void finish(ClassResult &row)
{
    row.lapsPerParticipantHundredths = row.participants > 0 ? RoundedHundredths(row.laps, row.participants) : 0;
}

QString number(qint64 n)
{
    return QString::number(n);
}

QString text(const QString &t)
{
    return output::GuardFormula(t);
}

} // namespace

LapCounts LapCountsOf(const laps::LapState &state)
{
    LapCounts counts;
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        counts.recorded[n] = state.ParticipantTable[n].LapCount;
        counts.counted[n] = state.CountedLaps[n];
    }
    return counts;
}

Settlement Settle(const ParticipantList &participants, const SponsorList &sponsors, const LapCounts &counts,
                  const platform::Collator &collator)
{
    // One slot more than there are participants, so that a participant number is its own index and
    // slot 0 stays unused. List and pledge numbers must therefore lie within 1 to MaxParticipants.
    constexpr std::size_t Slots = std::size_t(laps::MaxParticipants) + 1;
    std::vector<const Participant *> listed(Slots, nullptr);
    for (const Participant &p : participants.participants)
        listed[std::size_t(p.number)] = &p;

    Settlement result;
    std::vector<Cents> amounts(Slots, 0);
    std::vector<bool> pledged(Slots, false);
    result.pledges.reserve(sponsors.pledges.size());
    for (const Pledge &pledge : sponsors.pledges) {
        const auto slot = std::size_t(pledge.number);
        PledgeResult row;
        row.pledge = pledge;
        // A pledge for a number that is not listed is still priced; only its names stay empty.
        if (const Participant *p = listed[slot]) {
            row.name = p->name;
            row.firstName = p->firstName;
        }
        row.counted = counts.counted[pledge.number];
        row.amount = pledgeAmount(pledge, row.counted);
        amounts[slot] = checkedAdd(amounts[slot], row.amount);
        // Kept apart from the amount, because a pledge that comes to 0 must still give its number
        // a row below.
        pledged[slot] = true;
        result.pledges.push_back(std::move(row));
    }

    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        const auto slot = std::size_t(n);
        const Participant *p = listed[slot];
        if (!p && !pledged[slot] && counts.recorded[n] == 0)
            continue;
        ParticipantResult row;
        row.number = n;
        if (p) {
            row.name = p->name;
            row.firstName = p->firstName;
            row.className = p->className;
        }
        row.counted = counts.counted[n];
        row.uncounted = counts.recorded[n] - counts.counted[n];
        row.amount = amounts[slot];
        result.uncountedLaps += row.uncounted;
        result.participants.push_back(std::move(row));
    }

    // Classes told apart by their exact text; a class of blanks only counts as none.
    std::map<QString, ClassResult> classes;
    ClassResult without;
    without.kind = ClassResult::WithoutClass;
    without.label = QStringLiteral("ohne Klasse");
    ClassResult total;
    total.kind = ClassResult::Total;
    total.label = QStringLiteral("Gesamt");
    // Each row enters exactly one class or "ohne Klasse", and always the total, so the total
    // equals the sum of the rows above it.
    for (const ParticipantResult &p : result.participants) {
        if (onlyBlanks(p.className)) {
            addTo(without, p);
        } else {
            ClassResult &row = classes[p.className];
            row.label = p.className;
            addTo(row, p);
        }
        addTo(total, p);
    }
    std::vector<ClassResult> ordered;
    ordered.reserve(classes.size() + 2);
    for (auto &entry : classes) {
        finish(entry.second);
        ordered.push_back(std::move(entry.second));
    }
    // Exact ratios compared crosswise. A class has at most MaxParticipants members of at most
    // 2^31 laps each, so both products stay far below 2^63.
    std::sort(ordered.begin(), ordered.end(), [&collator](const ClassResult &a, const ClassResult &b) {
        // 5 laps of 2 against 7 laps of 3 compares 15 with 14, so the first class leads, without
        // any rounding.
        const qint64 left = a.laps * b.participants;
        const qint64 right = b.laps * a.participants;
        if (left != right)
            return left > right;
        if (const int c = collator.compare(a.label, b.label); c != 0)
            return c < 0;
        // The collation may treat different texts as equal. The labels are distinct map keys, so
        // this last comparison leaves no ties and the order is fully determined.
        return a.label < b.label;
    });
    if (without.participants > 0) {
        finish(without);
        ordered.push_back(std::move(without));
    }
    finish(total);
    // Added even when there are no participants, since Settlement::total() reads the last element.
    ordered.push_back(std::move(total));
    result.classes = std::move(ordered);
    return result;
}

std::vector<QStringList> ParticipantTableRows(const Settlement &settlement)
{
    std::vector<QStringList> rows;
    rows.reserve(settlement.participants.size() + 1);
    rows.push_back({QStringLiteral("Nr"), QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Klasse"),
                    QStringLiteral("Runden gezählt"), QStringLiteral("Runden nicht gezählt"),
                    QStringLiteral("Betrag")});
    for (const ParticipantResult &p : settlement.participants)
        rows.push_back({number(p.number), text(p.name), text(p.firstName), text(p.className), number(p.counted),
                        number(p.uncounted), FormatCents(p.amount)});
    return rows;
}

std::vector<QStringList> PledgeTableRows(const Settlement &settlement)
{
    std::vector<QStringList> rows;
    rows.reserve(settlement.pledges.size() + 1);
    rows.push_back({QStringLiteral("Sponsor"), QStringLiteral("Anschrift"), QStringLiteral("Nr"),
                    QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Runden"),
                    QStringLiteral("Betrag je Runde"), QStringLiteral("Festbetrag"), QStringLiteral("Höchstbetrag"),
                    QStringLiteral("Betrag")});
    for (const PledgeResult &r : settlement.pledges) {
        const Pledge &p = r.pledge;
        // A missing cap becomes an empty field, which keeps it distinct from a cap of zero.
        rows.push_back({text(p.sponsor), text(p.address), number(p.number), text(r.name), text(r.firstName),
                        number(r.counted), FormatCents(p.perLap), FormatCents(p.fixed),
                        p.cap ? FormatCents(*p.cap) : QString(), FormatCents(r.amount)});
    }
    return rows;
}

std::vector<QStringList> ClassTableRows(const Settlement &settlement)
{
    std::vector<QStringList> rows;
    rows.reserve(settlement.classes.size() + 1);
    rows.push_back({QStringLiteral("Klasse"), QStringLiteral("Teilnehmer"), QStringLiteral("Runden"),
                    QStringLiteral("Runden je Teilnehmer"), QStringLiteral("Betrag")});
    // Hundredths of laps have two decimals just like cents, so FormatCents serves for both.
    for (const ClassResult &c : settlement.classes)
        rows.push_back({text(c.label), number(c.participants), number(c.laps),
                        FormatCents(c.lapsPerParticipantHundredths), FormatCents(c.amount)});
    return rows;
}

std::vector<NamedBytes> EncodeSettlementCsv(const Settlement &settlement)
{
    return {{QStringLiteral("teilnehmer.csv"), output::EncodeCsv(ParticipantTableRows(settlement))},
            {QStringLiteral("sponsoren.csv"), output::EncodeCsv(PledgeTableRows(settlement))},
            {QStringLiteral("klassen.csv"), output::EncodeCsv(ClassTableRows(settlement))}};
}

std::vector<std::unique_ptr<output::StagedFile>> StageSettlementCsv(const Settlement &settlement, const QString &folder)
{
    // If staging a later file throws, the vector drops the files staged so far, uncommitted.
    std::vector<std::unique_ptr<output::StagedFile>> staged;
    const QDir dir(folder);
    for (const NamedBytes &file : EncodeSettlementCsv(settlement))
        staged.push_back(std::make_unique<output::StagedFile>(file.bytes, dir.filePath(file.fileName)));
    return staged;
}

} // namespace sponsoring
