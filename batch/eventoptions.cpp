/*
 * Takes the event file options and carries a batch run that may read one event and write another.
 * The constructor loads the read event into the session and lays the command line's values over
 * it; the read steps then fill in lists, texts, statements, cash entries and receipt data, with
 * the command line ahead of the event. Lap files reach the new event one by one through the
 * recorder while they are imported, and everything else is written in stage(). The new event is
 * built under a temporary name, so nothing stands at its target until commit(), which withdraw()
 * can undo. Cash entries need the sponsor numbers, so readLists() comes before readCashPayments().
 */
#include "batch/eventoptions.h"

#include "output/tempfiles.h"
#include "payments/account.h"
#include "payments/eventledger.h"
#include "session/storedinput.h"

#include "batch/batchrun.h"
#include "event/eventfile.h"
#include "laps/textlines.h"
#include "platform/errors.h"
#include "sponsoring/lists.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace batch {

// TakeEventOption takes a name that is neither --event-code nor --event for --new-event, so a name
// must pass this check first.
bool IsEventOption(const QString &name)
{
    return name == QStringLiteral("--event") || name == QStringLiteral("--new-event")
        || name == QStringLiteral("--event-code");
}

void TakeEventOption(const QString &name, const QString &value, EventOptions &options)
{
    // The code is handled first and returns, since the file name rules below do not apply to it.
    if (name == QStringLiteral("--event-code")) {
        if (!event::IsValidEventCode(value))
            throw UsageError{QStringLiteral("Ungültiger Wert für --event-code: \"%1\" (erlaubt sind vier Zeichen aus "
                                            "%2)")
                                 .arg(value, event::EventCodeAlphabet.toString())};
        options.code = value;
        return;
    }
    if (value.isEmpty())
        throw UsageError{QStringLiteral("Die Option %1 braucht einen Dateinamen").arg(name)};
    // A database is no stream: it is read and written in place.
    if (value == QStringLiteral("-"))
        throw UsageError{
            QStringLiteral("Die Option %1 braucht einen Dateinamen, nicht die Standardein- oder -ausgabe").arg(name)};
    (name == QStringLiteral("--event") ? options.event : options.newEvent) = value;
}

// Works on the finished set of options: --event-code may stand before --new-event on the command
// line, so this can be judged only after the last option is taken.
void CheckEventOptions(const EventOptions &options)
{
    if (!options.code.isEmpty() && options.newEvent.isEmpty())
        throw UsageError{QStringLiteral("Die Option --event-code gilt nur zusammen mit --new-event")};
}

QString EventUsageText()
{
    return QStringLiteral("  --event DATEI        Veranstaltung (.sponsorenlauf) lesen, ohne sie zu ändern:\n"
                          "                       erst ihre Rundendateien, dann die angegebenen; ihre Listen,\n"
                          "                       Einstellungen und Texte, soweit keine Option sie angibt\n"
                          "  --new-event DATEI    eine neue Veranstaltung mit allen Eingaben und Einstellungen\n"
                          "                       dieses Laufs in DATEI schreiben (nie über eine vorhandene)\n"
                          "  --event-code CODE    Code der neuen Veranstaltung: vier Zeichen aus\n"
                          "                       ABCDEFGHJKLMNPQRSTUVWXYZ23456789 (Vorgabe der Code der\n"
                          "                       gelesenen Veranstaltung, sonst ein zufälliger)\n");
}

// Keeps a reference to the options, so they must outlive the run. The order inside matters: the
// read event fills the session first, then the command line's values replace what they are meant
// to replace, and last come the flags that depend on both events.
EventRun::EventRun(const Options &options) : options_(options)
{
    const EventOptions &given = options.event;
    if (!given.event.isEmpty()) {
        event::EventFile file(given.event, event::EventFile::Access::ReadOnly);
        read_ = file.read(true);
        session_.setDamagedFiles(read_->damaged);
        session_.restoreSettings(read_->settings);
        session_.setSponsorNumbers(read_->sponsorNumbers);
        session_.setAssignments(read_->assignments);
        // The clock options are checked against the command line's files and the stored ones
        // together, as a correction may name a lap file that exists only inside the event.
        QStringList names = options.lapFiles;
        for (const event::StoredFile &stored : read_->lapFiles)
            names.append(stored.name);
        CheckClockOptions(options.clock, names);
        // A correction given on the command line wins over the one stored for the file.
        for (event::StoredFile stored : read_->lapFiles) {
            // With 5 seconds stored for a file, a correction of 12 given under its stored name
            // yields 12; without one the 5 stay. The result goes into both the source and the
            // stored entry, so the new event keeps the correction this run used.
            stored.clockOffsetSeconds = options.clock.offsets.value(stored.name, stored.clockOffsetSeconds);
            // sources_ and storedFrom_ grow in step, one entry each per lap file, because
            // recorder() finds the stored entry by its position. The source copies name and bytes
            // before the entry is moved away.
            sources_.push_back({stored.name, stored.bytes, stored.clockOffsetSeconds});
            storedFrom_.push_back(std::move(stored));
        }
    }
    for (const QString &path : options.lapFiles) {
        // A stored file brings its bytes along; a file of the command line has only its path here
        // and is read later.
        sources_.push_back({path, std::nullopt, options.clock.offsetFor(path)});
        event::StoredFile stored;
        stored.name = event::StoredName(path);
        stored.path = QFileInfo(path).absoluteFilePath();
        stored.clockOffsetSeconds = options.clock.offsetFor(path);
        storedFrom_.push_back(std::move(stored));
    }
    // The command line's settings win over the event's, the event's over the defaults.
    if (options.minLapSecondsGiven || !session_.setting(event::keys::MinLapSeconds))
        session_.setMinLapSeconds(options.minLapSeconds);
    if (options.columnsGiven || !session_.setting(event::keys::Columns))
        session_.setColumns(options.columns);
    if (read_)
        session_.setCode(read_->code);
    if (!given.newEvent.isEmpty()) {
        // The code given comes first, then the read event's, then a new one. The session gets it
        // before the file is made, so both carry the same code.
        session_.setCode(!given.code.isEmpty() ? given.code : read_ ? read_->code : event::NewEventCode());
        new_ = std::make_unique<event::NewEventFile>(given.newEvent, session_.code());
        // An interruption removes the half-written event with the other temporary files.
        tempNoted_ = new_->tempPath();
        output::NoteTempFile(tempNoted_);
        output::NoteTempFile(tempNoted_ + "-journal");
    }
    // Only an event numbers its sponsors; a list of its own continues the event's numbers.
    session_.setNumbersSponsors(hasEvent());
    // hasEvent() looks at read_ and new_, so this call and the one before it must follow the
    // setting of both.
    session_.setIsEvent(hasEvent());
}

// Defined here because the header only declares NewEventFile, and unique_ptr needs the whole type
// to delete it.
EventRun::~EventRun() = default;

QStringList EventRun::warnings() const
{
    return session_.damagedWarningLines(options_.event.event);
}

// The function returned refers to this run and must not outlive it. It has to be called once per
// source in the order of lapSources(): the third call takes storedFrom_[2], and a skipped file
// would put the following contents under the wrong names.
std::function<void(const laps::PreparedLapFile &)> EventRun::recorder()
{
    if (!new_)
        return {};
    return [this](const laps::PreparedLapFile &file) {
        event::StoredFile stored = storedFrom_[recorded_++];
        // The bytes come from the prepared file, so the new event holds what this run imported,
        // even if the file on disk changes afterwards.
        stored.bytes = file.bytes;
        // Files from the read event keep the time they were first stored; those of the command
        // line have none yet and get the current time in UTC.
        if (!stored.storedAt.isValid())
            stored.storedAt = QDateTime::currentDateTimeUtc();
        new_->file().addLapFile(stored);
    };
}

// Each list is decided on its own, so participants from the command line can go with sponsors from
// the event. With neither source, the session's list is left as it is.
void EventRun::readLists()
{
    const SettlementOptions &given = options_.settlement;
    if (!given.participants.isEmpty()) {
        // The file is read once, and the same bytes are parsed and kept for the new event, so the
        // two cannot differ.
        const QByteArray bytes = laps::ReadFileBytes(given.participants);
        session_.setParticipantList(sponsoring::ReadParticipantList(bytes, given.participants),
                                    session::StoredInput(given.participants, bytes));
    } else if (read_ && read_->participants) {
        // The stored entry is handed on as it is, so a list carried into the new event keeps its
        // stored data.
        session_.setParticipantList(
            sponsoring::ReadParticipantList(read_->participants->bytes, read_->participants->name),
            *read_->participants);
    }
    if (!given.sponsors.isEmpty()) {
        const QByteArray bytes = laps::ReadFileBytes(given.sponsors);
        session_.setSponsorList(sponsoring::ReadSponsorList(bytes, given.sponsors),
                                session::StoredInput(given.sponsors, bytes));
    } else if (read_ && read_->sponsors) {
        session_.setSponsorList(sponsoring::ReadSponsorList(read_->sponsors->bytes, read_->sponsors->name),
                                *read_->sponsors);
    }
}

documents::DocumentTexts EventRun::readTexts()
{
    // The session holds the read event's texts; without an event it holds none.
    DocumentOptions given = options_.documents;
    // An empty title that was given still counts as given, so it does not fall back to the
    // event's. Title, date and address are filled in before ReadDocumentTexts, which would
    // otherwise put its defaults in their place.
    if (!given.title)
        given.title = session_.setting(event::keys::Title);
    if (!given.date)
        given.date = session_.setting(event::keys::Date);
    if (!given.payeeAddress)
        given.payeeAddress = session_.setting(event::keys::PayeeAddress);
    documents::DocumentTexts texts = ReadDocumentTexts(given);
    // These texts are replaced after reading, since an absent file has already produced the
    // default by now. The order is thus file, event, default.
    if (given.letterTextFile.isEmpty())
        texts.letterText = session_.setting(event::keys::LetterText).value_or(texts.letterText);
    if (given.zeroLetterTextFile.isEmpty())
        texts.zeroLetterText = session_.setting(event::keys::LetterTextZero).value_or(texts.zeroLetterText);
    if (given.reminderTextFile.isEmpty())
        texts.reminderText = session_.setting(event::keys::ReminderText).value_or(texts.reminderText);
    // Throws when the payee is incomplete or invalid, even if the texts themselves could be read.
    texts.payee = payee();
    return texts;
}

// The command line's payee values in place of the event's, one by one.
std::optional<payments::PayeeAccount> EventRun::payee() const
{
    const PaymentOptions &given = options_.payments;
    const auto stored = [this](QStringView key) { return session_.setting(key).value_or(QString()); };
    // Each value falls back separately: with only --payee-iban given, the name and the BIC still
    // come from the event. The check therefore has to look at the combination.
    const QString name = given.payeeName.value_or(stored(event::keys::PayeeName));
    const QString iban = given.payeeIban.value_or(stored(event::keys::PayeeIban));
    const QString bic = given.payeeBic.value_or(stored(event::keys::PayeeBic));
    const payments::PayeeCheck check = payments::CheckPayee(name, iban, bic);
    if (check.incomplete()) {
        // An event holding its payee only in part has none; a payee asked for here must be whole.
        if (!given.payeeName && !given.payeeIban && !given.payeeBic)
            return std::nullopt;
        // Relies on incomplete() being true only when some problem is marked as missing, so the
        // search result is used without a test against the end.
        const auto missing = std::find_if(check.problems.begin(), check.problems.end(),
                                          [](const payments::PayeeProblem &problem) { return problem.missing; });
        throw platform::AppError(
            missing->field == payments::PayeeField::Name
                ? QStringLiteral("Für den Zahlungscode fehlt der Empfänger (--payee-name).")
                : QStringLiteral("Für den Zahlungscode fehlt die IBAN des Empfängers (--payee-iban)."));
    }
    // The options were checked when they were read: what is wrong comes from the event.
    if (!check.problems.empty())
        throw platform::AppError(QStringLiteral("Die Veranstaltung \"%1\" enthält einen ungültigen Empfänger: %2")
                                     .arg(options_.event.event, check.problems.front().reason));
    return check.payee;
}

// Stored statements go ahead of the given ones, and all of them are read in one call. The given
// ones are also kept in givenStatements_, because stage() takes the others from read_.
void EventRun::readStatements()
{
    std::vector<payments::StatementBytes> files;
    if (read_) {
        for (const event::StoredFile &stored : read_->statements)
            files.push_back({stored.name, stored.bytes});
    }
    givenStatements_.clear();
    for (payments::StatementBytes &given : ReadGivenStatements(options_.payments)) {
        // The copy for the new event is made before the next line moves the name and bytes away.
        givenStatements_.push_back(session::StoredInput(given.name, given.bytes));
        files.push_back(std::move(given));
    }
    session_.setStatements(payments::ReadStatements(files));
}

void EventRun::readCashPayments()
{
    std::vector<payments::CashPayment> cash;
    if (read_) {
        for (const event::StoredCashPayment &stored : read_->cashPayments)
            cash.push_back({stored.id, stored.sponsor, stored.cents, stored.date, stored.receivedBy, stored.enteredAt});
    }
    // This replaces the session's cash entries as a whole, so it must come before the given ones
    // are added one by one.
    session_.setCashPayments(std::move(cash));
    // The session's numbers include those handed out in readLists(), so a payment can name a
    // sponsor who is new in this run.
    QSet<int> numbers;
    for (const event::NumberedSponsor &numbered : session_.sponsorNumbers())
        numbers.insert(numbered.number);
    for (payments::CashPayment &given : ReadGivenCashPayments(options_.payments, numbers))
        session_.addCashPayment(std::move(given));
}

void EventRun::readReceiptSettings()
{
    // A settings file is used whole, without mixing in the event's values. The event's settings
    // are looked at only when a receipt output or the simplified note was asked for.
    if (std::optional<payments::ReceiptSettings> given = ReadReceiptSettings(options_.receipts))
        receiptSettings_ = std::move(*given);
    else if (read_ && (options_.receipts.anyOutput() || options_.receipts.simplifiedNote))
        receiptSettings_ = payments::FromEventSettings(session_.settings());
    // Set after either source, so the option turns the note on even if the source has it off;
    // without the option the source decides.
    if (options_.receipts.simplifiedNote)
        receiptSettings_.simplifiedNote = true;
}

// Must follow the import of the lap files and all the read steps, since it writes what they left
// in the session and the members.
void EventRun::stage(const documents::DocumentTexts &texts)
{
    if (!new_)
        return;
    event::EventFile &file = new_->file();
    if (std::optional<event::StoredFile> participants = session_.storedParticipants())
        file.setList(event::ListKind::Participants, *participants);
    if (std::optional<event::StoredFile> sponsors = session_.storedSponsors())
        file.setList(event::ListKind::Sponsors, *sponsors);
    // The session's settings first (the read event's with this run's minimum lap time and
    // columns), so that texts this run does not know are kept.
    for (auto it = session_.settings().constBegin(); it != session_.settings().constEnd(); ++it)
        file.setSetting(it.key(), it.value());
    // The texts in effect overwrite the copies just made from the session.
    file.setSetting(event::keys::Title, texts.title);
    file.setSetting(event::keys::Date, texts.date);
    file.setSetting(event::keys::LetterText, texts.letterText);
    file.setSetting(event::keys::LetterTextZero, texts.zeroLetterText);
    file.setSetting(event::keys::ReminderText, texts.reminderText);
    // Without a complete payee nothing is written here, so a partly filled payee copied with the
    // session's settings stays as it was.
    if (texts.payee) {
        file.setSetting(event::keys::PayeeName, texts.payee->name);
        file.setSetting(event::keys::PayeeIban, texts.payee->iban);
        file.setSetting(event::keys::PayeeBic, texts.payee->bic);
    }
    if (!texts.payeeAddress.isEmpty())
        file.setSetting(event::keys::PayeeAddress, texts.payeeAddress);
    // The club's data of a settings file replaces the event's whole: what the file leaves out
    // is not kept.
    if (!options_.receipts.settingsFile.isEmpty() || options_.receipts.simplifiedNote) {
        for (const QString &key : payments::ReceiptEventKeys())
            file.removeSetting(key);
        const QMap<QString, QString> receipt = payments::ToEventSettings(receiptSettings_);
        for (auto it = receipt.constBegin(); it != receipt.constEnd(); ++it)
            file.setSetting(it.key(), it.value());
    }
    file.addSponsorNumbers(session_.sponsorNumbers());
    if (read_) {
        for (event::StoredFile stored : read_->statements)
            file.addStatement(stored);
        // An assignment either marks a booking as no sponsor payment or carries shares; the two
        // are stored by different calls.
        for (const event::StoredAssignment &assignment : read_->assignments) {
            if (assignment.noSponsorPayment)
                file.setNoSponsorPayment(assignment.key, assignment.occurrence);
            else
                file.setAssignment(assignment.key, assignment.occurrence, assignment.shares);
        }
        // What was certified stays certified in the new event.
        if (!read_->receipts.empty())
            file.addReceipts(read_->receipts);
    }
    for (event::StoredFile stored : givenStatements_)
        file.addStatement(stored);
    // The session already holds stored and given entries together, so read_ is not used here;
    // taking its entries as well would write them twice. They go in with id 0, not with their id
    // in the read event.
    for (const payments::CashPayment &cash : session_.cashPayments()) {
        event::StoredCashPayment stored{0, cash.sponsor, cash.amount, cash.date, cash.receivedBy, cash.enteredAt};
        file.addCashPayment(stored);
    }
    new_->finish();
}

void EventRun::commit()
{
    if (!new_)
        return;
    new_->commit();
    // Set only after the move succeeded: if commit() throws, withdraw() leaves the target alone.
    // The temporary names are forgotten last, so an interruption before that still clears them.
    committed_ = true;
    output::ForgetTempFile(tempNoted_);
    output::ForgetTempFile(tempNoted_ + "-journal");
}

void EventRun::withdraw()
{
    // The target did not exist before this run (an existing one is refused), so removing it
    // restores the previous state.
    if (committed_)
        QFile::remove(options_.event.newEvent);
    // A second call then removes nothing.
    committed_ = false;
}

} // namespace batch
