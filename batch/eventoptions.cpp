#include "batch/eventoptions.h"

#include "output/tempfiles.h"

#include "batch/batchrun.h"
#include "event/eventfile.h"
#include "laps/textlines.h"
#include "platform/errors.h"
#include "sponsoring/lists.h"

#include <QFile>
#include <QFileInfo>

namespace batch {

namespace {

std::vector<event::SponsorKey> sponsorsOf(const sponsoring::SponsorList &list)
{
    std::vector<event::SponsorKey> keys;
    keys.reserve(list.pledges.size());
    for (const sponsoring::Pledge &pledge : list.pledges)
        keys.push_back({pledge.sponsor, pledge.address});
    return keys;
}

// A list file given on the command line, as the event keeps it.
event::StoredFile storedList(const QString &path, const QByteArray &bytes)
{
    event::StoredFile file;
    file.name = event::StoredName(path);
    file.path = QFileInfo(path).absoluteFilePath();
    file.bytes = bytes;
    file.storedAt = QDateTime::currentDateTimeUtc();
    return file;
}

} // namespace

bool IsEventOption(const QString &name)
{
    return name == QStringLiteral("--event") || name == QStringLiteral("--new-event")
        || name == QStringLiteral("--event-code");
}

void TakeEventOption(const QString &name, const QString &value, EventOptions &options)
{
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

EventRun::EventRun(const Options &options) : options_(options)
{
    const EventOptions &given = options.event;
    if (!given.event.isEmpty()) {
        event::EventFile file(given.event, event::EventFile::Access::ReadOnly);
        read_ = file.read(true);
        numbers_ = read_->sponsorNumbers;
        QStringList names = options.lapFiles;
        for (const event::StoredFile &stored : read_->lapFiles)
            names.append(stored.name);
        CheckClockOptions(options.clock, names);
        // A correction given on the command line wins over the one stored for the file.
        for (event::StoredFile stored : read_->lapFiles) {
            stored.clockOffsetSeconds = options.clock.offsets.value(stored.name, stored.clockOffsetSeconds);
            sources_.push_back({stored.name, stored.bytes, stored.clockOffsetSeconds});
            storedFrom_.push_back(std::move(stored));
        }
    }
    for (const QString &path : options.lapFiles) {
        sources_.push_back({path, std::nullopt, options.clock.offsetFor(path)});
        event::StoredFile stored;
        stored.name = event::StoredName(path);
        stored.path = QFileInfo(path).absoluteFilePath();
        stored.clockOffsetSeconds = options.clock.offsetFor(path);
        storedFrom_.push_back(std::move(stored));
    }
    if (!given.newEvent.isEmpty()) {
        code_ = !given.code.isEmpty() ? given.code : read_ ? read_->code : event::NewEventCode();
        new_ = std::make_unique<event::NewEventFile>(given.newEvent, code_);
        // An interruption removes the half-written event with the other temporary files.
        tempNoted_ = new_->tempPath();
        output::NoteTempFile(tempNoted_);
        output::NoteTempFile(tempNoted_ + "-journal");
    }
}

EventRun::~EventRun() = default;

QStringList EventRun::warnings() const
{
    QStringList lines;
    if (read_)
        for (const event::DamagedFile &damaged : read_->damaged)
            lines.append(
                QStringLiteral("Warnung: Veranstaltung \"%1\": %2 Die Auswertung geht ohne diese Datei weiter.")
                    .arg(options_.event.event, event::DamagedFileText(damaged)));
    return lines;
}

int EventRun::minLapSeconds() const
{
    if (!options_.minLapSecondsGiven && read_ && read_->minLapSeconds())
        return *read_->minLapSeconds();
    return options_.minLapSeconds;
}

int EventRun::columns() const
{
    if (!options_.columnsGiven && read_ && read_->columns())
        return *read_->columns();
    return options_.columns;
}

std::function<void(const laps::PreparedLapFile &)> EventRun::recorder()
{
    if (!new_)
        return {};
    return [this](const laps::PreparedLapFile &file) {
        event::StoredFile stored = storedFrom_[recorded_++];
        stored.bytes = file.bytes;
        if (!stored.storedAt.isValid())
            stored.storedAt = QDateTime::currentDateTimeUtc();
        new_->file().addLapFile(stored);
    };
}

SettlementLists EventRun::readLists()
{
    const SettlementOptions &given = options_.settlement;
    SettlementLists lists;
    if (!given.participants.isEmpty()) {
        const QByteArray bytes = laps::ReadFileBytes(given.participants);
        lists.participants = sponsoring::ReadParticipantList(bytes, given.participants);
        participants_ = storedList(given.participants, bytes);
    } else if (read_ && read_->participants) {
        lists.participants = sponsoring::ReadParticipantList(read_->participants->bytes, read_->participants->name);
        participants_ = read_->participants;
    }
    if (!given.sponsors.isEmpty()) {
        const QByteArray bytes = laps::ReadFileBytes(given.sponsors);
        lists.sponsors = sponsoring::ReadSponsorList(bytes, given.sponsors);
        sponsors_ = storedList(given.sponsors, bytes);
    } else if (read_ && read_->sponsors) {
        lists.sponsors = sponsoring::ReadSponsorList(read_->sponsors->bytes, read_->sponsors->name);
        sponsors_ = read_->sponsors;
    }
    // Only an event numbers its sponsors; a list of its own continues the event's numbers.
    if (read_ || new_)
        numbers_ = event::NumberSponsors(numbers_, sponsorsOf(lists.sponsors));
    return lists;
}

documents::DocumentTexts EventRun::readTexts()
{
    DocumentOptions given = options_.documents;
    if (read_) {
        if (!given.title)
            given.title = read_->setting(event::keys::Title);
        if (!given.date)
            given.date = read_->setting(event::keys::Date);
    }
    documents::DocumentTexts texts = ReadDocumentTexts(given);
    if (read_ && given.letterTextFile.isEmpty())
        texts.letterText = read_->setting(event::keys::LetterText).value_or(texts.letterText);
    if (read_ && given.zeroLetterTextFile.isEmpty())
        texts.zeroLetterText = read_->setting(event::keys::LetterTextZero).value_or(texts.zeroLetterText);
    if (read_ && given.reminderTextFile.isEmpty())
        texts.reminderText = read_->setting(event::keys::ReminderText).value_or(texts.reminderText);
    texts.payee = payee();
    return texts;
}

// The command line's payee values in place of the event's, one by one.
std::optional<payments::PayeeAccount> EventRun::payee() const
{
    const PaymentOptions &given = options_.payments;
    const auto stored = [this](QStringView key) { return read_ ? read_->setting(key).value_or(QString()) : QString(); };
    const QString name = given.payeeName.value_or(stored(event::keys::PayeeName));
    const QString iban = given.payeeIban.value_or(stored(event::keys::PayeeIban));
    const QString bic = given.payeeBic.value_or(stored(event::keys::PayeeBic));
    if ((given.payeeName || given.payeeIban || given.payeeBic) && (name.isEmpty() || iban.isEmpty()))
        throw platform::AppError(
            name.isEmpty() ? QStringLiteral("Für den Zahlungscode fehlt der Empfänger (--payee-name).")
                           : QStringLiteral("Für den Zahlungscode fehlt die IBAN des Empfängers (--payee-iban)."));
    try {
        return payments::StoredPayee(name, iban, bic);
    } catch (const platform::AppError &error) {
        throw platform::AppError(QStringLiteral("Die Veranstaltung \"%1\" enthält einen ungültigen Empfänger: %2")
                                     .arg(options_.event.event, error.message()));
    }
}

std::vector<payments::StatementBytes> EventRun::readStatements()
{
    std::vector<payments::StatementBytes> files;
    if (read_) {
        for (const event::StoredFile &stored : read_->statements)
            files.push_back({stored.name, stored.bytes});
    }
    givenStatements_.clear();
    for (payments::StatementBytes &given : ReadGivenStatements(options_.payments)) {
        event::StoredFile stored = storedList(given.name, given.bytes);
        givenStatements_.push_back(std::move(stored));
        files.push_back(std::move(given));
    }
    return files;
}

std::vector<payments::ManualAssignment> EventRun::assignments() const
{
    std::vector<payments::ManualAssignment> manual;
    if (!read_)
        return manual;
    for (const event::StoredAssignment &stored : read_->assignments) {
        payments::ManualAssignment assignment{stored.key, stored.occurrence, {}};
        for (const event::StoredShare &share : stored.shares)
            assignment.shares.push_back({share.sponsor, share.cents});
        manual.push_back(std::move(assignment));
    }
    return manual;
}

QString EventRun::code() const
{
    return new_ ? code_ : read_ ? read_->code : QString();
}

std::vector<payments::NumberedName> EventRun::numberedNames() const
{
    std::vector<payments::NumberedName> names;
    names.reserve(numbers_.size());
    for (const event::NumberedSponsor &numbered : numbers_)
        names.push_back({numbered.number, numbered.sponsor.name, numbered.sponsor.address});
    return names;
}

void EventRun::stage(const documents::DocumentTexts &texts)
{
    if (!new_)
        return;
    event::EventFile &file = new_->file();
    if (participants_)
        file.setList(event::ListKind::Participants, *participants_);
    if (sponsors_)
        file.setList(event::ListKind::Sponsors, *sponsors_);
    // The read event's settings first, so that texts this run does not know are kept.
    if (read_) {
        for (auto it = read_->settings.constBegin(); it != read_->settings.constEnd(); ++it)
            file.setSetting(it.key(), it.value());
    }
    file.setSetting(event::keys::MinLapSeconds, QString::number(minLapSeconds()));
    file.setSetting(event::keys::Columns, QString::number(columns()));
    file.setSetting(event::keys::Title, texts.title);
    file.setSetting(event::keys::Date, texts.date);
    file.setSetting(event::keys::LetterText, texts.letterText);
    file.setSetting(event::keys::LetterTextZero, texts.zeroLetterText);
    file.setSetting(event::keys::ReminderText, texts.reminderText);
    if (texts.payee) {
        file.setSetting(event::keys::PayeeName, texts.payee->name);
        file.setSetting(event::keys::PayeeIban, texts.payee->iban);
        file.setSetting(event::keys::PayeeBic, texts.payee->bic);
    }
    file.addSponsorNumbers(numbers_);
    if (read_) {
        for (event::StoredFile stored : read_->statements)
            file.addStatement(stored);
        for (const event::StoredAssignment &assignment : read_->assignments)
            file.setAssignment(assignment.key, assignment.occurrence, assignment.shares);
    }
    for (event::StoredFile stored : givenStatements_)
        file.addStatement(stored);
    new_->finish();
}

void EventRun::commit()
{
    if (!new_)
        return;
    new_->commit();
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
    committed_ = false;
}

} // namespace batch
