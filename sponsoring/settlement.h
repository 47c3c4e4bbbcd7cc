#pragma once

#include "laps/laptable.h"
#include "platform/collation.h"
#include "sponsoring/lists.h"
#include "sponsoring/money.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace output {
class StagedFile;
}

namespace sponsoring {

// What the settlement needs of the evaluation: every participant's recorded laps (LapCount)
// and counted laps (CountedLaps under the current minimum lap time).
struct LapCounts {
    laps::ByParticipant<qint32> recorded;
    laps::ByParticipant<qint32> counted;
};

// Call after evaluation::CountValidLaps for the minimum lap time in effect.
LapCounts LapCountsOf(const laps::LapState &state);

struct ParticipantResult {
    int number = 0;
    QString name;
    QString firstName;
    QString className;
    qint32 counted = 0;
    qint32 uncounted = 0;
    Cents amount = 0;
};

struct PledgeResult {
    Pledge pledge;
    QString name; // of the participant, empty when not in the Teilnehmerliste
    QString firstName;
    qint32 counted = 0;
    Cents amount = 0;
};

struct ClassResult {
    enum Kind { Class, WithoutClass, Total };
    Kind kind = Class;
    QString label; // the class's text, "ohne Klasse" or "Gesamt"
    qint64 participants = 0;
    qint64 laps = 0;
    qint64 lapsPerParticipantHundredths = 0; // rounded half up; 0 without participants
    Cents amount = 0;
};

struct Settlement {
    // Everyone in the Teilnehmerliste, with a recorded lap or with a pledge, by number.
    std::vector<ParticipantResult> participants;
    // One per pledge, in the list's order.
    std::vector<PledgeResult> pledges;
    // The classes of the Teilnehmerliste by laps per participant (highest first; ties by name
    // under the collation, then by exact text), then "ohne Klasse" if any row has no class,
    // then "Gesamt".
    std::vector<ClassResult> classes;
    const ClassResult &total() const { return classes.back(); }
    qint64 uncountedLaps = 0;
};

// Each pledge: per-lap amount times counted laps plus the fixed amount, capped at the
// Höchstbetrag where there is one; a participant's amount is the sum of their pledges.
// Throws platform::ConversionError when a sum leaves
// the range of whole cents, which no real event comes near.
Settlement Settle(const ParticipantList &participants, const SponsorList &sponsors, const LapCounts &counts,
                  const platform::Collator &collator = platform::Collator::user());

// The three tables as rows, header first, in the text format of the CSV files: a text field
// that a spreadsheet would run as a formula is guarded (output::GuardFormula).
std::vector<QStringList> ParticipantTableRows(const Settlement &settlement);
std::vector<QStringList> PledgeTableRows(const Settlement &settlement);
std::vector<QStringList> ClassTableRows(const Settlement &settlement);

// "teilnehmer.csv", "sponsoren.csv" and "klassen.csv" with their bytes.
struct NamedBytes {
    QString fileName;
    QByteArray bytes;
};
std::vector<NamedBytes> EncodeSettlementCsv(const Settlement &settlement);

// All three files staged in folder, which must exist (platform::FileCreateError otherwise);
// commit each to put them in place. Nothing is left behind when they are dropped uncommitted.
std::vector<std::unique_ptr<output::StagedFile>> StageSettlementCsv(const Settlement &settlement,
                                                                    const QString &folder);

} // namespace sponsoring
