/*
 * Holds one event's lists, settings, payments, lap files and lap counts in memory and derives
 * notices, settlements, the ledger and the letters from them. Methods that write to an attached
 * event file do so before they touch the members, so a write that throws leaves memory as it was.
 * Lap counts come from outside: setRecordedLaps, then setCountedLaps under the minimum in effect,
 * after which settle() gives the settlement that ledger(), letters() and reminders() take. The
 * restore methods fill the members from an event already read and write nothing.
 */
#include "session/eventsession.h"

#include "documentdata/fromsettlement.h"
#include "event/eventfile.h"
#include "platform/errors.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace session {

namespace {

std::vector<event::SponsorKey> sponsorsOf(const sponsoring::SponsorList &list)
{
    std::vector<event::SponsorKey> keys;
    keys.reserve(list.pledges.size());
    for (const sponsoring::Pledge &pledge : list.pledges)
        keys.push_back({pledge.sponsor, pledge.address});
    return keys;
}

std::optional<int> numberIn(const QString &text, int low, int high)
{
    // toInt reports text that is no int, an overflowing number included, through ok; both bounds
    // belong to the range.
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < low || number > high)
        return std::nullopt;
    return number;
}

} // namespace

EventSession::EventSession() = default;

void EventSession::clear()
{
    // The assignment below resets every member, down to the file pointer, the event flag and the
    // defaults of 180 s and 9 columns, so this flag has to be carried across. The event file is
    // not owned and not touched.
    const bool numbers = numbersSponsors_;
    *this = EventSession();
    numbersSponsors_ = numbers;
}

void EventSession::forgetListBytes()
{
    for (std::optional<event::StoredFile> *stored : {&storedParticipants_, &storedSponsors_}) {
        if (*stored)
            (*stored)->bytes = QByteArray();
    }
}

void EventSession::setMinLapSeconds(int seconds)
{
    // A value out of range goes into the member alone, so settings_ keeps what it held before.
    // figures() gives nothing until setCountedLaps names the same minimum.
    if (seconds < event::MinLapSecondsLow || seconds > event::MinLapSecondsHigh) {
        minLapSeconds_ = seconds;
        return;
    }
    setSetting(event::keys::MinLapSeconds, QString::number(seconds));
}

void EventSession::setColumns(int columns)
{
    if (columns < event::ColumnsLow || columns > event::ColumnsHigh) {
        columns_ = columns;
        return;
    }
    setSetting(event::keys::Columns, QString::number(columns));
}

std::optional<QString> EventSession::setting(QStringView key) const
{
    // Not through an iterator: GCC 12 then sees a null dereference in QMap's empty state.
    const QString name = key.toString();
    if (!settings_.contains(name))
        return std::nullopt;
    return settings_.value(name);
}

void EventSession::setSetting(QStringView key, const QString &value)
{
    changeSettings({{key.toString(), value}});
}

void EventSession::removeSetting(QStringView key)
{
    changeSettings({{key.toString(), std::nullopt}});
}

void EventSession::changeSettings(const SettingChanges &changes)
{
    // The typed settings are checked before anything is written.
    int seconds = minLapSeconds_;
    int columns = columns_;
    // A removal (nullopt) fails here as well, so the two typed settings can be replaced but not
    // removed through this method. An exception at this point leaves the file and the members as
    // they were.
    const auto checked = [](const std::optional<QString> &value, int low, int high) {
        const std::optional<int> number = value ? numberIn(*value, low, high) : std::nullopt;
        if (!number)
            throw std::invalid_argument("setting without a number in its range");
        return *number;
    };
    // Each value of a typed key must pass, even if a later change of the same key replaces it; the
    // last one takes effect.
    for (const auto &[key, value] : changes) {
        if (key == event::keys::MinLapSeconds)
            seconds = checked(value, event::MinLapSecondsLow, event::MinLapSecondsHigh);
        else if (key == event::keys::Columns)
            columns = checked(value, event::ColumnsLow, event::ColumnsHigh);
    }
    if (file_) {
        const auto write = [this](const QString &key, const std::optional<QString> &value) {
            if (value)
                file_->setSetting(key, *value);
            else
                file_->removeSetting(key);
        };
        // A single write stands by itself; several share one Change, committed after the last, so
        // a refused one does not leave the earlier ones in the event.
        if (changes.size() == 1) {
            write(changes.front().first, changes.front().second);
        } else {
            event::EventFile::Change change(*file_);
            for (const auto &[key, value] : changes)
                write(key, value);
            change.commit();
        }
    }
    for (const auto &[key, value] : changes) {
        if (value)
            settings_.insert(key, *value);
        else
            settings_.remove(key);
    }
    minLapSeconds_ = seconds;
    columns_ = columns;
}

void EventSession::restoreSettings(QMap<QString, QString> settings)
{
    // Moved in first because setting() below reads settings_. A number that is unreadable or out
    // of range leaves the member at its current value, while its text stays in settings_.
    settings_ = std::move(settings);
    if (const std::optional<QString> value = setting(event::keys::MinLapSeconds))
        minLapSeconds_ = numberIn(*value, event::MinLapSecondsLow, event::MinLapSecondsHigh).value_or(minLapSeconds_);
    if (const std::optional<QString> value = setting(event::keys::Columns))
        columns_ = numberIn(*value, event::ColumnsLow, event::ColumnsHigh).value_or(columns_);
}

void EventSession::setParticipantList(sponsoring::ParticipantList list, event::StoredFile stored)
{
    if (file_) {
        // setList needs the bytes, so they are dropped only after it; the members change last
        // because a throw must leave the old list in place.
        file_->setList(event::ListKind::Participants, stored);
        // The file keeps the bytes; the session need not hold them twice.
        stored.bytes = QByteArray();
    }
    participants_ = std::move(list);
    storedParticipants_ = std::move(stored);
}

void EventSession::setSponsorList(sponsoring::SponsorList list, event::StoredFile stored)
{
    // The numbers come from one of three places: the attached file, NumberSponsors continuing the
    // present ones when the session numbers its sponsors, or the present ones unchanged. They are
    // worked out before list is moved from, since sponsorsOf reads it.
    std::vector<event::NumberedSponsor> numbers = numbers_;
    if (file_) {
        numbers = file_->setList(event::ListKind::Sponsors, stored, sponsorsOf(list));
        stored.bytes = QByteArray();
    } else if (numbersSponsors_) {
        numbers = event::NumberSponsors(numbers_, sponsorsOf(list));
    }
    numbers_ = std::move(numbers);
    sponsors_ = std::move(list);
    storedSponsors_ = std::move(stored);
}

void EventSession::restoreLists(std::optional<sponsoring::ParticipantList> participants,
                                std::optional<event::StoredFile> storedParticipants,
                                std::optional<sponsoring::SponsorList> sponsors,
                                std::optional<event::StoredFile> storedSponsors)
{
    participants_ = std::move(participants);
    storedParticipants_ = std::move(storedParticipants);
    sponsors_ = std::move(sponsors);
    storedSponsors_ = std::move(storedSponsors);
}

std::vector<payments::NumberedName> EventSession::numberedNames() const
{
    std::vector<payments::NumberedName> names;
    names.reserve(numbers_.size());
    for (const event::NumberedSponsor &numbered : numbers_)
        names.push_back({numbered.number, numbered.sponsor.name, numbered.sponsor.address});
    return names;
}

void EventSession::addStatements(std::vector<payments::Statement> statements)
{
    statements_.insert(statements_.end(), std::make_move_iterator(statements.begin()),
                       std::make_move_iterator(statements.end()));
}

void EventSession::setAssignment(const QString &key, int occurrence, const std::vector<payments::Share> &shares)
{
    std::vector<event::StoredShare> stored;
    stored.reserve(shares.size());
    for (const payments::Share &share : shares)
        stored.push_back({share.sponsor, share.amount});
    if (file_)
        file_->setAssignment(key, occurrence, stored);
    keepAssignment({key, occurrence, std::move(stored), false});
}

void EventSession::markNoSponsorPayment(const QString &key, int occurrence)
{
    if (file_)
        file_->setNoSponsorPayment(key, occurrence);
    // No shares but the mark set: keepAssignment replaces an assignment of the same booking by
    // this entry instead of removing it.
    keepAssignment({key, occurrence, {}, true});
}

// assignments_ must already be sorted by key and occurrence, also as setAssignments hands it in,
// or the binary search misses entries.
void EventSession::keepAssignment(event::StoredAssignment assignment)
{
    // Kept as the file reads them back: by key, then occurrence.
    const auto at =
        std::lower_bound(assignments_.begin(), assignments_.end(), std::pair{assignment.key, assignment.occurrence},
                         [](const event::StoredAssignment &a, const std::pair<QString, int> &b) {
                             // Pairs compare by key first, then by occurrence: with (A,1), (A,2)
                             // and (B,1) kept, (A,3) lands before (B,1).
                             return std::pair{a.key, a.occurrence} < b;
                         });
    const bool present =
        at != assignments_.end() && at->key == assignment.key && at->occurrence == assignment.occurrence;
    // Neither shares nor a mark means there is nothing to keep; removing an absent entry does
    // nothing.
    if (assignment.shares.empty() && !assignment.noSponsorPayment) {
        if (present)
            assignments_.erase(at);
    } else if (present) {
        *at = std::move(assignment);
    } else {
        assignments_.insert(at, std::move(assignment));
    }
}

namespace {

using BookingId = std::pair<QString, int>;

// Names each booking by key and occurrence, as the assignments do, after merging all the given
// statements. The ids are sorted because set_difference in gone() and the binary search in
// removeStatements need them in order.
std::vector<BookingId> bookingIds(const std::vector<payments::Statement> &statements)
{
    std::vector<BookingId> ids;
    for (payments::EventBooking &booking : payments::MergeStatements(statements))
        ids.emplace_back(std::move(booking.key), booking.occurrence);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<payments::Statement> without(const std::vector<payments::Statement> &statements, std::size_t first,
                                         std::size_t count)
{
    // Testing first before subtracting keeps size() - first from wrapping, and no sum is formed
    // that could overflow. Of 5 statements, first 3 with count 2 passes and with count 3 throws;
    // count 0 gives a full copy.
    if (first > statements.size() || count > statements.size() - first)
        throw std::out_of_range("statements to remove");
    std::vector<payments::Statement> rest(statements.begin(), statements.begin() + qsizetype(first));
    rest.insert(rest.end(), statements.begin() + qsizetype(first + count), statements.end());
    return rest;
}

// The bookings before that after no longer holds.
std::vector<BookingId> gone(const std::vector<payments::Statement> &before,
                            const std::vector<payments::Statement> &after)
{
    const std::vector<BookingId> was = bookingIds(before);
    const std::vector<BookingId> is = bookingIds(after);
    std::vector<BookingId> lost;
    // Both ranges must be sorted. Bookings A, B, C before and A, C after give B.
    std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(lost));
    return lost;
}

} // namespace

qsizetype EventSession::bookingsOnlyIn(std::size_t first, std::size_t count) const
{
    // The same calculation as in removeStatements, so a caller can announce the number before
    // removing anything. Both throw std::out_of_range for a range beyond the statements.
    return qsizetype(gone(statements_, without(statements_, first, count)).size());
}

qsizetype EventSession::removeStatements(std::size_t first, std::size_t count, qint64 storedId)
{
    // Everything is worked out on copies first: rest is what stays, lost the bookings no remaining
    // statement holds. With one statement holding bookings 1 to 3 and another 3 to 5, removing the
    // first loses 1 and 2, while booking 3 keeps its assignment.
    std::vector<payments::Statement> rest = without(statements_, first, count);
    const std::vector<BookingId> lost = gone(statements_, rest);
    std::vector<BookingId> dropped;
    // dropped takes over the order of assignments_, which is sorted; the binary search in erase_if
    // depends on it.
    for (const event::StoredAssignment &assignment : assignments_) {
        const BookingId id{assignment.key, assignment.occurrence};
        if (std::binary_search(lost.begin(), lost.end(), id))
            dropped.push_back(id);
    }
    if (file_) {
        // One Change for the stored file and the assignments keeps the event from holding
        // assignments to bookings it no longer has.
        event::EventFile::Change change(*file_);
        file_->removeStoredFile(event::StoredKind::Statement, storedId);
        for (const BookingId &id : dropped)
            file_->setAssignment(id.first, id.second, {});
        change.commit();
    }
    std::erase_if(assignments_, [&dropped](const event::StoredAssignment &a) {
        return std::binary_search(dropped.begin(), dropped.end(), BookingId{a.key, a.occurrence});
    });
    statements_ = std::move(rest);
    return qsizetype(lost.size());
}

payments::CashPayment EventSession::addCashPayment(payments::CashPayment payment)
{
    payments::CheckCashPayment(payment);
    if (!payment.enteredAt.isValid())
        payment.enteredAt = QDateTime::currentDateTimeUtc();
    if (file_) {
        event::StoredCashPayment stored{
            0, payment.sponsor, payment.amount, payment.date, payment.receivedBy, payment.enteredAt};
        // stored goes in with id 0 and comes back with the id of its row.
        file_->addCashPayment(stored);
        payment.id = stored.id;
    } else {
        // One more than the highest id, not the number of entries plus one: with ids 1 and 3 left,
        // counting would give 3 again. An empty list starts at 1.
        qint64 last = 0;
        for (const payments::CashPayment &kept : cash_)
            last = std::max(last, kept.id);
        payment.id = last + 1;
    }
    cash_.push_back(payment);
    return payment;
}

bool EventSession::removeCashPayment(qint64 id)
{
    const auto at =
        std::find_if(cash_.begin(), cash_.end(), [id](const payments::CashPayment &c) { return c.id == id; });
    if (at == cash_.end())
        return false;
    if (file_)
        file_->removeCashPayment(id);
    cash_.erase(at);
    return true;
}

std::vector<payments::ManualAssignment> EventSession::manualAssignments() const
{
    std::vector<payments::ManualAssignment> manual;
    manual.reserve(assignments_.size());
    for (const event::StoredAssignment &stored : assignments_) {
        payments::ManualAssignment assignment{stored.key, stored.occurrence, {}, stored.noSponsorPayment};
        for (const event::StoredShare &share : stored.shares)
            assignment.shares.push_back({share.sponsor, share.cents});
        manual.push_back(std::move(assignment));
    }
    return manual;
}

// --- The event's lap files ---

void EventSession::addLapFile(event::StoredFile stored)
{
    if (file_) {
        // Must see the bytes before they are dropped, and sets the id by which later changes
        // address the file.
        file_->addLapFile(stored);
        // The file keeps the bytes; the session need not hold them twice.
        stored.bytes = QByteArray();
    }
    lapFiles_.push_back(std::move(stored));
}

void EventSession::removeLapFile(std::size_t index)
{
    if (index >= lapFiles_.size())
        return;
    if (file_)
        file_->removeLapFile(lapFiles_[index].id);
    lapFiles_.erase(lapFiles_.begin() + std::ptrdiff_t(index));
}

void EventSession::moveLapFileToFront(std::size_t index)
{
    if (index >= lapFiles_.size())
        return;
    if (file_)
        file_->moveLapFileToFront(lapFiles_[index].id);
    // rotate moves one element forward and shifts those before it back by one: A, B, C, D with
    // index 2 becomes C, A, B, D. Index 0 leaves the order as it is.
    const auto moved = lapFiles_.begin() + std::ptrdiff_t(index);
    std::rotate(lapFiles_.begin(), moved, moved + 1);
}

void EventSession::clearLapFiles()
{
    if (file_)
        file_->removeAllLapFiles();
    lapFiles_.clear();
}

void EventSession::changeLapFile(std::size_t index, const QByteArray *bytes, const LapFileDay &day)
{
    if (index >= lapFiles_.size())
        return;
    event::StoredFile &stored = lapFiles_[index];
    if (file_) {
        // New bytes take the watch values with them in one write; without new bytes these are
        // written only if they differ, as is the clock offset in both cases. The comparisons need
        // the old values, so stored is updated after the commit.
        event::EventFile::Change change(*file_);
        if (bytes)
            file_->setLapFileBytes(stored.id, *bytes, day.watchPosition, day.lastDataAt);
        else if (day.watchPosition != stored.watchPosition || day.lastDataAt != stored.lastDataAt)
            file_->setLapFileWatch(stored.id, day.watchPosition, day.lastDataAt);
        if (day.clockOffsetSeconds != stored.clockOffsetSeconds)
            file_->setLapFileClockOffset(stored.id, day.clockOffsetSeconds);
        change.commit();
    } else if (bytes) {
        stored.bytes = *bytes;
    }
    stored.clockOffsetSeconds = day.clockOffsetSeconds;
    stored.watchPosition = day.watchPosition;
    stored.lastDataAt = day.lastDataAt;
}

void EventSession::appendLapFileBytes(std::size_t index, QByteArrayView added, const LapFileDay &day)
{
    if (index >= lapFiles_.size())
        return;
    event::StoredFile &stored = lapFiles_[index];
    if (file_) {
        event::EventFile::Change change(*file_);
        // Nothing here compares the earlier bytes, so the caller must be sure they are unchanged;
        // otherwise changeLapFile is the call to use. Kept bytes "abc" with "de" added become
        // "abcde".
        file_->appendLapFileBytes(stored.id, added, day.watchPosition, day.lastDataAt);
        if (day.clockOffsetSeconds != stored.clockOffsetSeconds)
            file_->setLapFileClockOffset(stored.id, day.clockOffsetSeconds);
        change.commit();
    } else {
        stored.bytes.append(added);
    }
    stored.clockOffsetSeconds = day.clockOffsetSeconds;
    stored.watchPosition = day.watchPosition;
    stored.lastDataAt = day.lastDataAt;
}

QByteArray EventSession::lapFileBytes(std::size_t index) const
{
    if (index >= lapFiles_.size())
        return QByteArray();
    // The session drops its copy once the file has the bytes, so with a file attached they are
    // read from there.
    return file_ ? file_->lapFileBytes(lapFiles_[index].id) : lapFiles_[index].bytes;
}

LapFileDay EventSession::lapFileDay(std::size_t index) const
{
    if (index >= lapFiles_.size())
        return {};
    const event::StoredFile &stored = lapFiles_[index];
    return {stored.byHand, stored.clockOffsetSeconds, stored.watchPosition, stored.lastDataAt};
}

void EventSession::restoreLapFiles(std::vector<event::StoredFile> files)
{
    // From here on lapFileBytes depends on an attached file; without one it returns nothing for
    // these entries.
    for (event::StoredFile &file : files)
        file.bytes = QByteArray();
    lapFiles_ = std::move(files);
}

void EventSession::lapFilesStored(const std::vector<event::StoredFile> &stored)
{
    // Entries are matched by position alone, so both lists must be in the same order. If stored is
    // shorter, the remaining entries keep their bytes and ids.
    for (std::size_t i = 0; i < lapFiles_.size() && i < stored.size(); ++i) {
        lapFiles_[i].id = stored[i].id;
        lapFiles_[i].bytes = QByteArray();
    }
}

void EventSession::setRecordedLaps(const laps::ByParticipant<qint32> &recorded)
{
    recorded_ = recorded;
    // Summed over the start numbers 1 to MaxParticipants in 64 bits; figures(), findings() and
    // settle() take a total of 0 as no laps.
    recordedTotal_ = 0;
    for (int n = 1; n <= laps::MaxParticipants; ++n)
        recordedTotal_ += recorded[n];
    counted_.reset();
    evaluationError_.clear();
}

void EventSession::setCountedLaps(qint32 minimum, const laps::ByParticipant<qint32> &counted)
{
    counted_ = counted;
    countedMinimum_ = minimum;
    evaluationError_.clear();
}

void EventSession::setEvaluationFailed(const QString &reason)
{
    // The recorded laps stay, so if there are any, settle() throws until counts under the minimum
    // in effect arrive.
    counted_.reset();
    evaluationError_ = reason;
}

std::optional<evaluation::LapFigures> EventSession::figures() const
{
    // Counts made under 180 s stay kept when the minimum goes to 200: nothing is returned
    // meanwhile, and back at 180 the figures follow again without a new evaluation.
    if (recordedTotal_ == 0 || !counted_ || countedMinimum_ != minLapSeconds_)
        return std::nullopt;
    return evaluation::FiguresOfCounts(minLapSeconds_, recorded_, *counted_);
}

sponsoring::ListFindings EventSession::findings() const
{
    const bool laps = recordedTotal_ > 0;
    // A null pointer stands for a list that is not loaded or, for the sponsors, not yet worth
    // checking. The participants are passed on even without laps.
    return sponsoring::CheckLists(participants_ ? &*participants_ : nullptr, sponsors_ && laps ? &*sponsors_ : nullptr,
                                  recorded_);
}

Notices EventSession::notices() const
{
    Notices notices;
    notices.figures = figures();
    if (notices.figures && evaluation::WarnsAboutMinimum(*notices.figures))
        notices.minimumWarning = evaluation::MinimumWarningText(*notices.figures);
    const sponsoring::ListFindings found = findings();
    for (const QString &text : {sponsoring::UnlistedNumbersText(found), sponsoring::PledgesWithoutLapsText(found)}) {
        if (!text.isEmpty())
            notices.findings.append(text);
    }
    return notices;
}

sponsoring::Settlement EventSession::settle() const
{
    // A settlement under counts of another minimum would pay for the wrong laps.
    if (recordedTotal_ > 0 && (!counted_ || countedMinimum_ != minLapSeconds_))
        throw std::logic_error("settlement without an evaluation under the minimum lap time in effect");
    // Without recorded laps no evaluation is needed to get here, and a list that is not loaded
    // counts as an empty one.
    sponsoring::LapCounts counts;
    counts.recorded = recorded_;
    if (counted_)
        counts.counted = *counted_;
    return sponsoring::Settle(participants_.value_or(sponsoring::ParticipantList{}),
                              sponsors_.value_or(sponsoring::SponsorList{}), counts);
}

payments::Ledger EventSession::ledger(const sponsoring::Settlement &settlement) const
{
    // Built from the session's present statements, assignments and cash, so a ledger a caller has
    // kept is out of date once any of them changes.
    return payments::EventLedger(code_, settlement, numberedNames(), statements_, manualAssignments(), cash_);
}

// --- What the letters, reminders, certificates and the audience view show ---

std::vector<documents::CertificateEntry>
EventSession::certificateEntries(const sponsoring::Settlement &settlement) const
{
    return documents::CertificateEntries(settlement, sponsors_.has_value());
}

std::vector<documents::SponsorLetter> EventSession::letters(const sponsoring::Settlement &settlement,
                                                            const documents::DocumentTexts &texts,
                                                            const payments::Ledger *known) const
{
    if (!isEvent_)
        return documents::SponsorLetters(settlement);
    // known has to belong to this settlement and to the session's present payments; nothing here
    // checks that. Without it the ledger is worked out anew on each call.
    if (known)
        return documents::EventSponsorLetters(settlement, *known, texts);
    return documents::EventSponsorLetters(settlement, ledger(settlement), texts);
}

std::vector<documents::SponsorLetter> EventSession::reminders(const sponsoring::Settlement &settlement,
                                                              const documents::DocumentTexts &texts,
                                                              const payments::Ledger *known) const
{
    if (!isEvent_)
        throw platform::AppError(QStringLiteral("Zahlungserinnerungen brauchen eine Veranstaltung."));
    if (known)
        return documents::PaymentReminders(settlement, *known, texts);
    return documents::PaymentReminders(settlement, ledger(settlement), texts);
}

sponsoring::AudienceFigures EventSession::audienceFigures(const sponsoring::LapCounts &counts) const
{
    // Takes only the participants from the session. The counts are the caller's, so settle()'s
    // check of the minimum lap time does not apply here.
    return sponsoring::AudienceFiguresOf(
        sponsoring::Settle(participants_.value_or(sponsoring::ParticipantList{}), sponsoring::SponsorList{}, counts));
}

QString EventSession::damagedMessage(const QString &eventPath) const
{
    if (damaged_.empty())
        return QString();
    QStringList names;
    for (const event::DamagedFile &damaged : damaged_)
        names.append(damaged.name);
    // Both texts go into one arg call, so a "%2" within the path stays as it is.
    return QStringLiteral("Die Veranstaltung \"%1\" ist geöffnet, aber gespeicherte Dateien in ihr sind beschädigt "
                          "und fehlen: %2")
        .arg(eventPath, names.join(QStringLiteral(", ")));
}

QString EventSession::damagedDetail() const
{
    QStringList texts;
    for (const event::DamagedFile &damaged : damaged_)
        texts.append(event::DamagedFileText(damaged));
    return texts.join(u'\n');
}

QString EventSession::damagedRemovalQuestion() const
{
    // Unlike damagedMessage, this gives a question even for an empty list, so it should be asked
    // only when damagedFiles() has entries.
    QStringList names;
    for (const event::DamagedFile &damaged : damaged_)
        names.append(damaged.name);
    return QStringLiteral("Die beschädigten Dateien aus der Veranstaltung entfernen? Sonst bleiben sie in ihr und "
                          "fehlen bei jedem Öffnen: %1")
        .arg(names.join(QStringLiteral(", ")));
}

QStringList EventSession::damagedWarningLines(const QString &eventPath) const
{
    QStringList lines;
    for (const event::DamagedFile &damaged : damaged_)
        lines.append(QStringLiteral("Warnung: Veranstaltung \"%1\": %2 Die Auswertung geht ohne diese Datei weiter.")
                         .arg(eventPath, event::DamagedFileText(damaged)));
    return lines;
}

void EventSession::removeDamagedFiles()
{
    // Without an attached file only the list is forgotten. With one, a throw up to and including
    // commit() skips the clear(), so the removal can be tried again.
    if (file_ && !damaged_.empty()) {
        event::EventFile::Change change(*file_);
        for (const event::DamagedFile &damaged : damaged_)
            file_->removeStoredFile(damaged.kind, damaged.id);
        change.commit();
    }
    damaged_.clear();
}

} // namespace session
