#pragma once

#include "documentdata/certificateentry.h"
#include "documentdata/documenttexts.h"
#include "documentdata/sponsorletter.h"
#include "evaluation/evaluationfigures.h"
#include "event/eventdata.h"
#include "laps/laptable.h"
#include "payments/cash.h"
#include "payments/eventledger.h"
#include "payments/matching.h"
#include "session/lapfileday.h"
#include "session/notices.h"
#include "sponsoring/audience.h"
#include "sponsoring/listchecks.h"
#include "sponsoring/lists.h"
#include "sponsoring/settlement.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace event {
class EventFile;
}

namespace session {

// One event's inputs, whether or not an event file backs them, and what both front ends derive
// from them. With an event file attached every change is written there first: a write that is
// refused throws and leaves the session as it was. The laps themselves stay with their owner
// (the window's state, the batch tool's evaluation); the session keeps the counts of the last
// evaluation and the minimum lap time they were counted under.
class EventSession {
public:
    EventSession();

    // Changes are written here first from now on; nullptr: no file backs the session.
    void attach(event::EventFile *file) { file_ = file; }
    event::EventFile *file() const { return file_; }

    // Everything back to a session without inputs and no file attached; whether it numbers
    // its sponsors stays.
    void clear();

    int minLapSeconds() const { return minLapSeconds_; }
    int columns() const { return columns_; }
    // Written first, as the settings of their keys. A value beyond the range a file may hold is
    // one still being typed: in effect (the figures follow it), but neither kept nor written.
    void setMinLapSeconds(int seconds);
    void setColumns(int columns);

    // The event's settings and texts by key (event::keys, the receipt keys, the club's data), as
    // the event file holds them; without a file, the ones set since the session began.
    const QMap<QString, QString> &settings() const { return settings_; }
    std::optional<QString> setting(QStringView key) const;
    // Written first; a refused write throws and changes nothing. The keys of the minimum lap
    // time and the columns take only a number in their range (std::invalid_argument otherwise).
    void setSetting(QStringView key, const QString &value);
    void removeSetting(QStringView key);
    // Several in one change, in order; nullopt removes the key.
    using SettingChanges = std::vector<std::pair<QString, std::optional<QString>>>;
    void changeSettings(const SettingChanges &changes);
    // The settings as an event holds them, without writing them back. A minimum lap time or a
    // column count they lack (or hold out of range) stays as it was.
    void restoreSettings(QMap<QString, QString> settings);

    // A list read from stored (its bytes as read); a Sponsorenliste continues the event's
    // sponsor numbers when the session numbers its sponsors.
    void setParticipantList(sponsoring::ParticipantList list, event::StoredFile stored);
    void setSponsorList(sponsoring::SponsorList list, event::StoredFile stored);
    // Both lists as an event file holds them, without writing them back.
    void restoreLists(std::optional<sponsoring::ParticipantList> participants,
                      std::optional<event::StoredFile> storedParticipants,
                      std::optional<sponsoring::SponsorList> sponsors, std::optional<event::StoredFile> storedSponsors);
    const std::optional<sponsoring::ParticipantList> &participantList() const { return participants_; }
    const std::optional<sponsoring::SponsorList> &sponsorList() const { return sponsors_; }
    const std::optional<event::StoredFile> &storedParticipants() const { return storedParticipants_; }
    const std::optional<event::StoredFile> &storedSponsors() const { return storedSponsors_; }
    // Once an event file holds the lists' bytes, the session need not.
    void forgetListBytes();

    // Only an event numbers its sponsors: the numbers, and so the references, stay within it.
    void setNumbersSponsors(bool numbers) { numbersSponsors_ = numbers; }
    bool numbersSponsors() const { return numbersSponsors_; }
    void setSponsorNumbers(std::vector<event::NumberedSponsor> numbers) { numbers_ = std::move(numbers); }
    const std::vector<event::NumberedSponsor> &sponsorNumbers() const { return numbers_; }
    std::vector<payments::NumberedName> numberedNames() const;

    void setCode(const QString &code) { code_ = code; }
    const QString &code() const { return code_; }
    void setStatements(std::vector<payments::Statement> statements) { statements_ = std::move(statements); }
    void addStatements(std::vector<payments::Statement> statements);
    const std::vector<payments::Statement> &statements() const { return statements_; }
    void setAssignments(std::vector<event::StoredAssignment> assignments) { assignments_ = std::move(assignments); }
    const std::vector<event::StoredAssignment> &assignments() const { return assignments_; }
    // Written first; no shares remove the assignment (or the mark below).
    void setAssignment(const QString &key, int occurrence, const std::vector<payments::Share> &shares);
    // Marks a booking as no sponsor's payment, in place of its assignment by hand; written first.
    void markNoSponsorPayment(const QString &key, int occurrence);
    std::vector<payments::ManualAssignment> manualAssignments() const;

    // Takes statements [first, first + count) out (what one stored file gave), together with the
    // assignments by hand and marks of the bookings only they held; with a file attached the
    // stored file storedId goes in the same change. Returns how many bookings went.
    qsizetype removeStatements(std::size_t first, std::size_t count, qint64 storedId);
    // How many bookings statements [first, first + count) hold that no other statement does.
    qsizetype bookingsOnlyIn(std::size_t first, std::size_t count) const;

    // The cash entries, in the order entered.
    const std::vector<payments::CashPayment> &cashPayments() const { return cash_; }
    // As an event file holds them, without writing them back.
    void setCashPayments(std::vector<payments::CashPayment> cash) { cash_ = std::move(cash); }
    // Checked (CheckCashPayment), written first, then kept; the entry gets its id (the file's
    // row, or the next free one without a file) and, when it has none, the time it was entered.
    // Returns it as kept.
    payments::CashPayment addCashPayment(payments::CashPayment payment);
    // Takes a cash entry back, written first; false when there is none of that id.
    bool removeCashPayment(qint64 id);

    // --- The event's lap files ---
    // One per imported lap file, in the window's order (the first is the others' reference);
    // with a file attached each is written there first and kept without its bytes, without one
    // the bytes are kept until the work is saved as an event. An index beyond the files changes
    // nothing and reads as empty.
    const std::vector<event::StoredFile> &lapFiles() const { return lapFiles_; }
    // Recorded after the others; with a file attached it gets its id there.
    void addLapFile(event::StoredFile stored);
    void removeLapFile(std::size_t index);
    // The file at index becomes the first, the others following in their order.
    void moveLapFileToFront(std::size_t index);
    void clearLapFiles();
    // Its bytes become *bytes (null: the same bytes) and what is kept beyond them day; its
    // by-hand flag stays. One change: all of it or none.
    void changeLapFile(std::size_t index, const QByteArray *bytes, const LapFileDay &day);
    // The same when the new bytes are the kept ones followed by added: only these are written.
    void appendLapFileBytes(std::size_t index, QByteArrayView added, const LapFileDay &day);
    // The bytes as the event holds them: the file's when one is attached.
    QByteArray lapFileBytes(std::size_t index) const;
    LapFileDay lapFileDay(std::size_t index) const;
    // As an event file holds them, without writing them back; their bytes are not kept.
    void restoreLapFiles(std::vector<event::StoredFile> files);
    // The work was saved as an event whose lap files are stored (read back, in the same order):
    // the session takes their ids and need not hold the bytes any more.
    void lapFilesStored(const std::vector<event::StoredFile> &stored);

    // The laps as recorded; counted laps are forgotten, they belonged to other laps.
    void setRecordedLaps(const laps::ByParticipant<qint32> &recorded);
    // The counts of an evaluation under minimum; figures only follow while it is the session's.
    void setCountedLaps(qint32 minimum, const laps::ByParticipant<qint32> &counted);
    // The evaluation could not run (an unreadable time text): the figures give way to reason.
    void setEvaluationFailed(const QString &reason);
    qint64 recordedTotal() const { return recordedTotal_; }
    const QString &evaluationError() const { return evaluationError_; }

    // Under the session's minimum lap time; nullopt without laps or evaluation under it.
    std::optional<evaluation::LapFigures> figures() const;
    // The start numbers the loaded lists and the recorded laps disagree about. Before any laps
    // every pledge would lack them, which says nothing yet.
    sponsoring::ListFindings findings() const;
    Notices notices() const;
    // With the lists loaded (an empty one where none is) and the counts of the last evaluation.
    sponsoring::Settlement settle() const;
    payments::Ledger ledger(const sponsoring::Settlement &settlement) const;

    // --- What the letters, reminders, certificates and the audience view show ---

    // Whether these inputs are an event's (the window's open event, the event the batch tool
    // reads or makes): only an event's letters name the sponsors' references and carry payment
    // codes, and only an event has reminders. clear() ends it.
    void setIsEvent(bool isEvent) { isEvent_ = isEvent; }
    bool isEvent() const { return isEvent_; }
    // One entry per participant of settlement; the amounts only with a Sponsorenliste loaded.
    std::vector<documents::CertificateEntry> certificateEntries(const sponsoring::Settlement &settlement) const;
    // The letters of settlement: an event's with each sponsor's reference and payment code, from
    // known when the caller has the ledger of settlement already, else from ledger(settlement);
    // outside an event the plain ones.
    std::vector<documents::SponsorLetter> letters(const sponsoring::Settlement &settlement,
                                                  const documents::DocumentTexts &texts,
                                                  const payments::Ledger *known = nullptr) const;
    // One reminder per sponsor with an open amount (ledger as for letters); throws
    // platform::AppError outside an event.
    std::vector<documents::SponsorLetter> reminders(const sponsoring::Settlement &settlement,
                                                    const documents::DocumentTexts &texts,
                                                    const payments::Ledger *known = nullptr) const;
    // What the audience sees under counts: the Teilnehmerliste's names and classes, no money
    // (the Sponsorenliste stays out), so the counts may come from the caller's own cache.
    sponsoring::AudienceFigures audienceFigures(const sponsoring::LapCounts &counts) const;

    // Stored files left out as damaged when the event was read (EventContents::damaged); both
    // front ends say so with these words, each in its own frame.
    void setDamagedFiles(std::vector<event::DamagedFile> damaged) { damaged_ = std::move(damaged); }
    const std::vector<event::DamagedFile> &damagedFiles() const { return damaged_; }
    // The window's warning on opening eventPath, and its detail; empty without damaged files.
    QString damagedMessage(const QString &eventPath) const;
    QString damagedDetail() const;
    // The question whether to take them out of the event.
    QString damagedRemovalQuestion() const;
    // The batch tool's "Warnung: …" lines, one per file.
    QStringList damagedWarningLines(const QString &eventPath) const;
    // Takes the damaged files out of the attached event file, all in one change; throws and
    // keeps them when it is refused.
    void removeDamagedFiles();

private:
    void keepAssignment(event::StoredAssignment assignment);

    event::EventFile *file_ = nullptr;
    int minLapSeconds_ = 180;
    int columns_ = 9;
    QMap<QString, QString> settings_;
    std::optional<sponsoring::ParticipantList> participants_;
    std::optional<sponsoring::SponsorList> sponsors_;
    std::optional<event::StoredFile> storedParticipants_;
    std::optional<event::StoredFile> storedSponsors_;
    bool numbersSponsors_ = false;
    std::vector<event::NumberedSponsor> numbers_;
    QString code_;
    std::vector<payments::Statement> statements_;
    std::vector<event::StoredAssignment> assignments_;
    std::vector<payments::CashPayment> cash_;
    // The event's lap files.
    std::vector<event::StoredFile> lapFiles_;

    laps::ByParticipant<qint32> recorded_{};
    qint64 recordedTotal_ = 0;
    std::optional<laps::ByParticipant<qint32>> counted_;
    qint32 countedMinimum_ = 0;
    QString evaluationError_;
    bool isEvent_ = false;
    std::vector<event::DamagedFile> damaged_;
};

} // namespace session
