// The event session: what it derives from the inputs it holds (figures, the minimum lap time
// warning, the list findings, the settlement, the sponsor numbers, what the letters, reminders,
// certificates and the audience view show) and that a change an event file refuses is not made.
#include "event/eventfile.h"
#include "payments/reference.h"
#include "session/eventsession.h"
#include "session/storedinput.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// "number:recorded/counted" separated by spaces: the laps of an evaluation.
struct Laps {
    // lapsOf() writes both maps for each entry, so a runner with laps but none counted is present
    // in both, with 0 in this one's counterpart.
    laps::ByParticipant<qint32> recorded{};
    laps::ByParticipant<qint32> counted{};
};

// Traced with "2:4/3": runner 2 gets 4 recorded and 3 counted laps. A part that is missing or not
// a number becomes 0, because toInt() returns 0 on failure, so a typing error in a row shows up as
// a wrong count and not as an error.
Laps lapsOf(const QString &text)
{
    Laps laps;
    // Skipping empty parts makes an empty text give empty maps. Otherwise the split would yield
    // one empty entry and create a runner 0.
    for (const QString &entry : text.split(u' ', Qt::SkipEmptyParts)) {
        const int number = entry.section(u':', 0, 0).toInt();
        // The outer section() leaves what follows the colon, "4/3", and the inner one takes the
        // part before the slash. Writing through [] creates the entry if the number is new; a
        // repeated number overwrites the earlier one.
        laps.recorded[number] = entry.section(u':', 1).section(u'/', 0, 0).toInt();
        laps.counted[number] = entry.section(u'/', 1).toInt();
    }
    return laps;
}

// First name and class stay empty, which is enough for tests that only look at start numbers.
// audienceWithoutMoney() builds its own participants because it needs both.
sponsoring::ParticipantList participantsOf(const QList<int> &numbers)
{
    sponsoring::ParticipantList list;
    for (const int number : numbers)
        list.participants.push_back({number, u"Name %1"_s.arg(number), {}, {}, 0});
    return list;
}

// Each number gives one pledge by its own sponsor, in the order given. That order matters:
// sponsorNumbers() expects the event's numbers to follow it.
sponsoring::SponsorList sponsorsOf(const QList<int> &numbers)
{
    sponsoring::SponsorList list;
    for (const int number : numbers) {
        sponsoring::Pledge pledge;
        // This is the runner's start number. The sponsor's number in the event is a different one,
        // handed out by the session: for {3, 1}, "Sponsor 3" becomes number 1.
        pledge.number = number;
        // The number at the end of the name is read back by lettersLine() to work out the expected
        // reference, so the form "Sponsor N" has to stay.
        pledge.sponsor = u"Sponsor %1"_s.arg(number);
        // Amounts are in cents. 100 a lap keeps the sums easy to check: 4 counted laps cost 400,
        // 10 cost 1000.
        pledge.perLap = 100;
        list.pledges.push_back(pledge);
    }
    return list;
}

// The share fits only rows where half of the laps are lost, such as 4 counted of 8 recorded. The
// same text is expected twice in such a row, once as the figures and once as the first warning
// line.
const QString warning300 =
    u"Achtung: Bei 300 s zählen 50 % der Durchgänge nicht. Mindestrundenzeit prüfen (Auswertung → "
    "Mindestrundenzeit wählen…)"_s;

// "name=bytes/offset/watch" separated by '|': a name ending in '*' holds laps typed by hand, the
// watch is "-" when none or "position@HH:mm" of the last delivery.
QString lapFileText(const event::StoredFile &file, const QByteArray &bytes)
{
    // The bytes are a separate parameter because the files a session holds may have theirs empty.
    // lapFilesOf() fetches them from the session, lapFilesIn() takes them from the file read, and
    // both texts can then be compared directly.
    QString watch = u"-"_s;
    if (file.watchPosition) {
        // A watch without a valid time of delivery shows its position alone, "2" in place of
        // "2@08:00".
        watch = QString::number(*file.watchPosition);
        // at() builds its times in UTC, and converting back to UTC here keeps the text the same in
        // whatever time zone the tests run.
        if (file.lastDataAt.isValid())
            watch += u'@' + file.lastDataAt.toUTC().toString(u"HH:mm"_s);
    }
    // The first arg() fills %1 to %3 in one pass, the next two each fill the lowest place marker
    // left, %4 and then %5. With offset 60 and no watch, c.txt reads "c.txt=C1/60/-"; a file typed
    // by hand reads "Handeingabe*=H1/0/-".
    return u"%1%2=%3/%4/%5"_s.arg(file.name, file.byHand ? u"*"_s : QString(), QString::fromLatin1(bytes))
        .arg(file.clockOffsetSeconds)
        .arg(watch);
}

// The lap files as the event file holds them.
QString lapFilesIn(const QString &path)
{
    // A fresh read-only handle is opened for each call, so the text shows what has reached the
    // file on disk and not what the session or the test's own handle believes.
    QStringList texts;
    for (const event::StoredFile &file : event::EventFile(path, event::EventFile::Access::ReadOnly).read().lapFiles)
        texts.append(lapFileText(file, file.bytes));
    return texts.join(u'|');
}

// The lap files as the session holds them, with the bytes it gives for each.
QString lapFilesOf(const session::EventSession &session)
{
    // The loop runs over positions, since lapFileBytes() is asked by position and not by file or
    // id.
    QStringList texts;
    for (std::size_t i = 0; i < session.lapFiles().size(); ++i)
        texts.append(lapFileText(session.lapFiles()[i], session.lapFileBytes(i)));
    return texts.join(u'|');
}

QList<qint64> lapFileIds(const std::vector<event::StoredFile> &files)
{
    // Order is kept, so comparing two of these lists checks the ids and the order of the files
    // together.
    QList<qint64> ids;
    for (const event::StoredFile &file : files)
        ids.append(file.id);
    return ids;
}

QDateTime at(const QString &time)
{
    // The day is fixed and the time zone is UTC, so equal arguments give equal times on every run.
    // The text must be "HH:mm"; anything else gives an invalid time.
    return QDateTime(QDate(2026, 6, 12), QTime::fromString(time, u"HH:mm"_s), Qt::UTC);
}

event::StoredFile lapFile(const QString &name, const QByteArray &bytes, qint32 offset = 0,
                          std::optional<qint64> watch = std::nullopt, const QDateTime &lastDataAt = {})
{
    // The id and the mark for laps typed by hand keep the defaults of StoredFile. The file
    // "Handeingabe" gets its mark set by the test itself.
    event::StoredFile file;
    file.name = name;
    file.path = u"/stick/"_s + name;
    file.bytes = bytes;
    file.storedAt = at(u"07:30"_s);
    file.clockOffsetSeconds = offset;
    // Position and time of the last delivery are independent parameters, but the time only shows
    // in lapFileText() when there is a position too.
    file.watchPosition = watch;
    file.lastDataAt = lastDataAt;
    return file;
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls initTestCase() once before the first test, so each test below runs under the
    // locale set here.
    void initTestCase() { std::setlocale(LC_ALL, ""); }
    // QtTest pairs the slots by name: the one ending in _data fills a table, then its namesake
    // runs once for each row, with QFETCH reading the row's columns. A renamed test has to be
    // renamed in both places.
    void notices_data();
    void notices();
    void settlementUnderTheMinimumInEffect();
    void sponsorNumbers_data();
    void sponsorNumbers();
    void refusedWriteIsNotMade();
    void assignmentsAsTheFileKeepsThem();
    void cashStoredAtOnce();
    void statementRemoved();
    void noSponsorPaymentStored();
    void settingWrites_data();
    void settingWrites();
    void settingsWithoutFileGoIntoTheSavedEvent();
    void lapFileChanges_data();
    void lapFileChanges();
    void lettersAndReminders_data();
    void lettersAndReminders();
    void certificateEntries_data();
    void certificateEntries();
    void audienceWithoutMoney();
};

void TestSession::notices_data()
{
    // This column and the next differ on purpose in one row: counts made under 180 s must not be
    // described with the session's 300 s.
    QTest::addColumn<int>("minimum");           // the session's
    QTest::addColumn<int>("countedUnder");      // the evaluation's; 0: none ran
    QTest::addColumn<QString>("laps");          // lapsOf
    QTest::addColumn<QVariant>("participants"); // QList<int>, or invalid: not loaded
    QTest::addColumn<QVariant>("sponsors");
    QTest::addColumn<QString>("figures");   // Notices::figuresText
    QTest::addColumn<QStringList>("lines"); // Notices::warningLines

    // An invalid QVariant means the list was not loaded, which is different from a loaded list
    // without entries. notices() tests isValid() and then leaves the setter out.
    const QVariant none;
    // One of 8 laps is lost, 12.5 %, which is under the quarter where the warning begins, so the
    // plain figures appear and there is no line.
    QTest::newRow("figures only") << 180 << 180 << u"1:4/4 2:4/3"_s << none << none
                                  << u"Bei 180 s gezählt: 7 von 8 Durchgängen"_s << QStringList();
    // The boundary: 2 of 8 laps lost is exactly 25 %. Only more than a quarter warns, so a
    // comparison changed to "at least" would fail here.
    QTest::newRow("exactly a quarter does not warn") << 180 << 180 << u"1:4/3 2:4/3"_s << none << none
                                                     << u"Bei 180 s gezählt: 6 von 8 Durchgängen"_s << QStringList();
    // 4 of 8 laps lost is 50 %. The warning then takes the place of the figures and is repeated as
    // a line.
    QTest::newRow("warning in the session's seconds")
        << 300 << 300 << u"1:4/2 2:4/2"_s << none << none << warning300 << QStringList{warning300};
    // Regression: the seconds came from the command line, the share from the event.
    QTest::newRow("counts under another minimum say nothing")
        << 300 << 180 << u"1:4/2 2:4/2"_s << none << none << QString() << QStringList();
    // Laps were recorded but 0 in the second column means that nothing was counted, so there is no
    // share to report, not a share of 100 % lost.
    QTest::newRow("not evaluated") << 180 << 0 << u"1:4/4"_s << none << none << QString() << QStringList();
    // An evaluation that ran over no laps also stays silent, since there is no whole to take a
    // share of.
    QTest::newRow("no laps") << 180 << 180 << QString() << none << none << QString() << QStringList();
    // Regression: the lists were those of the command line, not those in effect.
    QTest::newRow("both lists") << 180 << 180 << u"1:2/2 6:2/2"_s << QVariant::fromValue(QList<int>{1, 5})
                                << QVariant::fromValue(QList<int>{1, 5, 9})
                                << u"Bei 180 s gezählt: 4 von 4 Durchgängen"_s
                                << QStringList{u"Warnung: 1 Startnummer mit Runden fehlt in der Teilnehmerliste: 6"_s,
                                               u"Warnung: 2 Zusagen für Startnummern ohne Runden: 5, 9"_s};
    // Pins the order of the lines: the warning about the minimum comes before the findings. Only
    // runner 2 is missing from the list here, as no sponsor list is loaded.
    QTest::newRow("warning first, then the findings")
        << 300 << 300 << u"1:4/2 2:4/2"_s << QVariant::fromValue(QList<int>{1}) << none << warning300
        << QStringList{warning300, u"Warnung: 1 Startnummer mit Runden fehlt in der Teilnehmerliste: 2"_s};
    // With no laps at all, each pledge would count as one without laps. The finding waits until
    // there are some.
    QTest::newRow("pledges before any laps say nothing")
        << 180 << 0 << QString() << none << QVariant::fromValue(QList<int>{1, 2}) << QString() << QStringList();
    // Shows that the findings rest on the recorded laps: nothing has been evaluated, yet runner 1
    // has one lap and the pledge for runner 2 is reported.
    QTest::newRow("findings without an evaluation")
        << 180 << 0 << u"1:1/0"_s << none << QVariant::fromValue(QList<int>{2}) << QString()
        << QStringList{u"Warnung: 1 Zusage für eine Startnummer ohne Runden: 2"_s};
}

void TestSession::notices()
{
    QFETCH(int, minimum);
    QFETCH(int, countedUnder);
    QFETCH(QString, laps);
    QFETCH(QVariant, participants);
    QFETCH(QVariant, sponsors);
    QFETCH(QString, figures);
    QFETCH(QStringList, lines);

    // No event file is attached, so the setters change only the session, and the lists go in with
    // an empty stored input.
    session::EventSession session;
    session.setMinLapSeconds(minimum);
    // "Not loaded" must mean that the setter is not called. Passing an empty list instead would be
    // a loaded list in which the runners are missing.
    if (participants.isValid())
        session.setParticipantList(participantsOf(participants.value<QList<int>>()), {});
    if (sponsors.isValid())
        session.setSponsorList(sponsorsOf(sponsors.value<QList<int>>()), {});
    const Laps counts = lapsOf(laps);
    // Recorded laps go in before the counts, because setting them makes the session forget the
    // counts it had. The other way round, each row would behave like "not evaluated".
    session.setRecordedLaps(counts.recorded);
    if (countedUnder > 0)
        session.setCountedLaps(countedUnder, counts.counted);

    const session::Notices notices = session.notices();
    QCOMPARE(notices.figuresText(), figures);
    QCOMPARE(notices.warningLines(), lines);
    // The status bar's findings are the batch tool's lines without their prefix.
    QStringList findings;
    // Keeps only the lines that are findings. The warning about the minimum begins with "Achtung:
    // " and belongs to the figures, so it must not turn up in findingsText().
    for (const QString &line : lines)
        if (line.startsWith(u"Warnung: "_s))
            findings.append(line.mid(9));
    QCOMPARE(notices.findingsText(), findings.join(u"; "_s));
}

void TestSession::settlementUnderTheMinimumInEffect()
{
    session::EventSession session;
    // Runners 1 and 2 each have one sponsor at 100 cents a lap. With 3 and 1 counted laps the
    // settlement comes to 4 laps and 400 cents; the 6 recorded laps would have given 600.
    session.setParticipantList(participantsOf({1, 2}), {});
    session.setSponsorList(sponsorsOf({1, 2}), {});
    const Laps counts = lapsOf(u"1:4/3 2:2/1"_s);
    session.setRecordedLaps(counts.recorded);
    // The counts are handed over together with the minimum they were made under. settle() needs
    // that to match the session's minimum, which is what the next step breaks.
    session.setCountedLaps(180, counts.counted);
    const sponsoring::Settlement settlement = session.settle();
    QCOMPARE(settlement.total().laps, qint64(4));
    QCOMPARE(settlement.total().amount, sponsoring::Cents(400));
    // Counts of another minimum would pay for the wrong laps.
    session.setMinLapSeconds(300);
    // A logic_error and not an AppError: asking for a settlement without matching counts is a
    // mistake of the calling code, so callers have to evaluate again first.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, session.settle());
    // New laps forget the counts of the old ones.
    session.setMinLapSeconds(180);
    // The minimum is already back at 180, so a refusal below cannot come from a mismatch; it has
    // to come from the missing counts. The laps are even the same ones, so setting them is enough
    // to drop the counts.
    session.setRecordedLaps(counts.recorded);
    QVERIFY(!session.figures());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, session.settle());
}

void TestSession::sponsorNumbers_data()
{
    QTest::addColumn<bool>("numbers"); // the session numbers its sponsors (an event)
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<QString>("expected"); // number=sponsor|…

    // Numbers start at 1 and follow the place in the list. The pledge for runner 3 comes first, so
    // its sponsor is number 1.
    QTest::newRow("an event numbers in list order")
        << true << QList<int>{3, 1} << QList<int>() << u"1=Sponsor 3|2=Sponsor 1"_s;
    // A number once given stays: Sponsor 1 keeps 2 although it now stands first, Sponsor 3 keeps 1
    // although the second list lacks it, and Sponsor 7 gets the next free one, 3.
    QTest::newRow("a second list continues the numbers")
        << true << QList<int>{3, 1} << QList<int>{1, 7} << u"1=Sponsor 3|2=Sponsor 1|3=Sponsor 7"_s;
    // Two lists are set and still no name is numbered, so the names come out empty.
    QTest::newRow("without an event nobody gets a number") << false << QList<int>{3, 1} << QList<int>{7} << QString();
}

void TestSession::sponsorNumbers()
{
    QFETCH(bool, numbers);
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(QString, expected);

    session::EventSession session;
    // Switched before the first list arrives, so that this list is already treated according to
    // the row.
    session.setNumbersSponsors(numbers);
    session.setSponsorList(sponsorsOf(first), {});
    // An empty column means that no second list is set. Setting an empty one would be a different
    // case, with the first list replaced.
    if (!second.isEmpty())
        session.setSponsorList(sponsorsOf(second), {});
    QStringList got;
    // The order of numberedNames() is part of what is checked, as the texts are joined without
    // sorting.
    for (const payments::NumberedName &named : session.numberedNames())
        got.append(u"%1=%2"_s.arg(named.number).arg(named.sponsor));
    QCOMPARE(got.join(u'|'), expected);
}

void TestSession::refusedWriteIsNotMade()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The directory and all in it are deleted when the test returns, so each test starts with a
    // path where no file exists yet.
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    {
        // The block ends the life of the new file's object after commit(), before the path is
        // opened again as an ordinary event file.
        event::NewEventFile created(path, u"K7Q2"_s);
        created.commit();
    }
    const QString listPath = dir.filePath(u"teilnehmer.csv"_s);
    const QByteArray listBytes = "Nr;Name\r\n1;Berg\r\n";

    // Written to the file first; the session keeps no second copy of the bytes.
    {
        // The session holds only a pointer to the file. Declaring the file first makes it outlive
        // the session, as locals are destroyed in reverse order.
        event::EventFile file(path, event::EventFile::Access::ReadWrite);
        session::EventSession session;
        session.attach(&file);
        session.setParticipantList(participantsOf({1}), session::StoredInput(listPath, listBytes));
        session.setMinLapSeconds(240);
        // The stored input is still known to the session, only without its bytes. Code that needs
        // them has to read them from the event file.
        QVERIFY(session.storedParticipants());
        QVERIFY(session.storedParticipants()->bytes.isEmpty());
    }
    // Read after the block has destroyed the first handle and the session, so the values can only
    // come from the disk.
    const event::EventContents written = event::EventFile(path, event::EventFile::Access::ReadOnly).read();
    QVERIFY(written.participants);
    QCOMPARE(written.participants->bytes, listBytes);
    QCOMPARE(written.minLapSeconds(), 240);

    // A file that may not be changed refuses, and the session stays as it was.
    event::EventFile readOnly(path, event::EventFile::Access::ReadOnly);
    session::EventSession session;
    // Must come before attach(): with the read-only file attached, the same call is refused, as
    // shown further down.
    session.setMinLapSeconds(180);
    session.attach(&readOnly);
    QVERIFY_THROWS_EXCEPTION(
        platform::AppError,
        session.setParticipantList(participantsOf({1, 2}), session::StoredInput(listPath, listBytes)));
    // Both the parsed list and its stored input have to be missing. A setter that took over the
    // list and then failed at the write would leave the first one set.
    QVERIFY(!session.participantList());
    QVERIFY(!session.storedParticipants());
    QVERIFY_THROWS_EXCEPTION(platform::AppError, session.setMinLapSeconds(300));
    QCOMPARE(session.minLapSeconds(), 180);
    // Assignments follow the same rule as lists and settings: the refused write leaves no entry
    // behind in the session.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, session.setAssignment(u"b1"_s, 0, {{1, 500}}));
    QVERIFY(session.assignments().empty());
}

void TestSession::assignmentsAsTheFileKeepsThem()
{
    session::EventSession session;
    // An assignment is identified by its key and occurrence together, so b/0 and b/1 are two
    // entries. They are set out of order here to show the sorting.
    session.setAssignment(u"b"_s, 1, {{2, 300}});
    session.setAssignment(u"a"_s, 0, {{1, 100}});
    session.setAssignment(u"b"_s, 0, {{3, 200}});
    // Setting b/1 a second time replaces its shares as a whole: "2:300" becomes "2:250,4:50", with
    // nothing added up or left over.
    session.setAssignment(u"b"_s, 1, {{2, 250}, {4, 50}});
    QStringList got;
    for (const payments::ManualAssignment &assignment : session.manualAssignments()) {
        QStringList shares;
        for (const payments::Share &share : assignment.shares)
            shares.append(u"%1:%2"_s.arg(share.sponsor).arg(share.amount));
        got.append(u"%1/%2=%3"_s.arg(assignment.key).arg(assignment.occurrence).arg(shares.join(u',')));
    }
    // Sorted by key, then by occurrence, whatever the order of the calls. The extra parentheses
    // keep the commas of the list from splitting the macro's arguments.
    QCOMPARE(got, (QStringList{u"a/0=1:100"_s, u"b/0=3:200"_s, u"b/1=2:250,4:50"_s}));
    // No shares take the assignment away.
    session.setAssignment(u"b"_s, 0, {});
    // Three entries less b/0. Empty shares remove the entry and do not leave one that assigns
    // nothing.
    QCOMPARE(session.assignments().size(), std::size_t(2));
}

namespace {

payments::Booking bankBooking(int day, qint64 cents, const QString &text)
{
    // Equal arguments give equal bookings, which is how one booking can turn up in two statements.
    // Day, amount and text are what the callers vary.
    return {QDate(2026, 5, day), cents, u"Zahler"_s, QString(), text, QString(), 0};
}

// First "number:paid/amount" for each sponsor, in cents, then the assignment of each booking.
// "3:400/1000" is sponsor 3 with 400 paid of 1000; "bar" is a cash entry, "von Hand" an assignment
// made by hand.
QString ledgerLine(const payments::Ledger &ledger)
{
    QStringList parts;
    for (const payments::SponsorAccount &account : ledger.sponsors())
        parts.append(u"%1:%2/%3"_s.arg(account.number).arg(account.paid).arg(account.amount));
    // The bookings carry no sponsor number in this text, so it is the sponsor part that shows whom
    // a payment was credited to.
    for (const payments::LedgerBooking &booking : ledger.bookings())
        parts.append(payments::AssignmentText(booking.assignment));
    return parts.join(u' ');
}

// A new event with sponsors 1..3 pledging 1,00 € a lap for runners 1..3, who ran 10 laps each.
session::EventSession eventSession(event::EventFile *file)
{
    // Returned by value with the raw pointer inside, so the caller's file has to live longer than
    // the returned session. nullptr gives the same session without a file.
    session::EventSession session;
    // Numbering is on before the sponsor list is set, and with {1, 2, 3} each sponsor's number
    // equals the start number of the runner and the number in the name. The ledger texts and the
    // references rely on that.
    session.setNumbersSponsors(true);
    session.attach(file);
    session.setCode(u"K7Q2"_s);
    session.setSponsorList(sponsorsOf({1, 2, 3}), session::StoredInput(u"sponsoren.csv"_s, "Nr;Sponsor\r\n"));
    const Laps laps = lapsOf(u"1:10/10 2:10/10 3:10/10"_s);
    // Recorded laps first, then the counts, since the first call drops earlier counts.
    session.setRecordedLaps(laps.recorded);
    // Using the session's own minimum makes sure that settle() accepts the counts. Each sponsor
    // then owes 10 laps at 100 cents, 1000 cents.
    session.setCountedLaps(session.minLapSeconds(), laps.counted);
    return session;
}

} // namespace

// Each cash entry is in the event file before the session counts it; taken back, it goes from
// both. A file that may not be changed refuses it, and the session stays as it was.
void TestSession::cashStoredAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    {
        event::NewEventFile created(path, u"K7Q2"_s);
        created.commit();
    }
    {
        // Declared ahead of the session that points to it, so it is destroyed after it.
        event::EventFile file(path, event::EventFile::Access::ReadWrite);
        session::EventSession session = eventSession(&file);
        // The caller passes 0 as the id and no time of entry. The returned payment is the one to
        // keep, because it has both filled in, and the id is needed to take the payment back.
        const payments::CashPayment first =
            session.addCashPayment({0, 2, 1000, QDate(2026, 5, 11), u"Klasse 4a"_s, {}});
        const payments::CashPayment second = session.addCashPayment({0, 3, 400, QDate(2026, 5, 12), QString(), {}});
        // Ids are positive and rise with each entry, which keeps them apart from the 0 of a
        // payment not yet stored.
        QVERIFY(first.id > 0 && second.id > first.id);
        QVERIFY(first.enteredAt.isValid());
        // Sponsor 2 has paid all of 1000, sponsor 3 has paid 400 of it, and two cash bookings
        // follow. The ledger is computed anew from the settlement and the payments on each call.
        QCOMPARE(ledgerLine(session.ledger(session.settle())), u"1:0/1000 2:1000/1000 3:400/1000 bar bar"_s);
        // A wrong entry is refused before anything is written.
        QVERIFY_THROWS_EXCEPTION(platform::AppError,
                                 session.addCashPayment({0, 2, 0, QDate(2026, 5, 11), QString(), {}}));
        // True means that an entry was taken out. The same id a second time gives false and no
        // exception, so removing twice is harmless for the caller.
        QVERIFY(session.removeCashPayment(second.id));
        QVERIFY(!session.removeCashPayment(second.id));
        // The 400 of sponsor 3 are gone along with one "bar", and the refused entry of 0 cents has
        // left no trace.
        QCOMPARE(ledgerLine(session.ledger(session.settle())), u"1:0/1000 2:1000/1000 3:0/1000 bar"_s);
    }
    const event::EventContents written = event::EventFile(path, event::EventFile::Access::ReadOnly).read();
    // One entry remains: the second was taken back and the third, with 0 cents, was refused before
    // the write.
    QCOMPARE(written.cashPayments.size(), std::size_t(1));
    QCOMPARE(written.cashPayments[0].sponsor, 2);
    QCOMPARE(written.cashPayments[0].cents, qint64(1000));
    QCOMPARE(written.cashPayments[0].date, QDate(2026, 5, 11));
    QCOMPARE(written.cashPayments[0].receivedBy, u"Klasse 4a"_s);

    event::EventFile readOnly(path, event::EventFile::Access::ReadOnly);
    session::EventSession session;
    session.attach(&readOnly);
    QVERIFY_THROWS_EXCEPTION(platform::AppError,
                             session.addCashPayment({0, 2, 500, QDate(2026, 5, 11), QString(), {}}));
    // The payment must not stay in memory after the refusal, or the ledger would count money that
    // the file does not know.
    QVERIFY(session.cashPayments().empty());
}

// A statement taken out takes the bookings only it held and their assignments and marks with
// it; a booking another statement holds too keeps its assignment.
void TestSession::statementRemoved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    {
        event::NewEventFile created(path, u"K7Q2"_s);
        created.commit();
    }
    // This booking is in both statements. The other two are only in the second, so they are the
    // ones that leave with it.
    const payments::Booking shared = bankBooking(1, 1000, u"Spende"_s);
    const payments::Booking own = bankBooking(2, 1000, u"Lauf"_s);
    const payments::Booking refund = bankBooking(3, 5000, u"Erstattung Catering"_s);
    const std::vector<payments::Statement> statements{{u"mai.csv"_s, {shared}},
                                                      {u"falsch.csv"_s, {shared, own, refund}}};
    {
        event::EventFile file(path, event::EventFile::Access::ReadWrite);
        session::EventSession session = eventSession(&file);
        // Named variables and not temporaries, because removeStatements() later needs the id of
        // the second stored statement.
        event::StoredFile first = session::StoredInput(u"mai.csv"_s, "a");
        event::StoredFile second = session::StoredInput(u"falsch.csv"_s, "b");
        file.addStatement(first);
        file.addStatement(second);
        // The file got the raw statements through addStatement(); the session gets the parsed
        // bookings here. Both have to be in the same order, as removal works by position on one
        // side and by id on the other.
        session.setStatements(statements);
        // The statements hold four bookings together, but the ledger lists three, since the shared
        // one counts once. Positions 0, 1 and 2 are then the shared booking, the own one and the
        // refund.
        const payments::Ledger ledger = session.ledger(session.settle());
        session.setAssignment(ledger.bookings()[0].entry.key, 0, {{1, 1000}});
        session.setAssignment(ledger.bookings()[1].entry.key, 0, {{2, 1000}});
        // The refund of 5000 cents is neither credited to a sponsor nor left open; it shows as
        // "keine Sponsorzahlung" and changes no sponsor's paid sum.
        session.markNoSponsorPayment(ledger.bookings()[2].entry.key, 0);
        QCOMPARE(ledgerLine(session.ledger(session.settle())),
                 u"1:1000/1000 2:1000/1000 3:0/1000 von Hand von Hand keine Sponsorzahlung"_s);
        // The second statement alone holds two bookings. The first alone holds none, because its
        // single booking is in the other one too.
        QCOMPARE(session.bookingsOnlyIn(1, 1), qsizetype(2));
        QCOMPARE(session.bookingsOnlyIn(0, 1), qsizetype(0));
        // The result is the number of bookings that went, the same 2 that bookingsOnlyIn()
        // announced.
        QCOMPARE(session.removeStatements(1, 1, second.id), qsizetype(2));
        // Sponsor 2 falls back to 0 with its booking. Sponsor 1 keeps its 1000, as the shared
        // booking is still in the remaining statement with its assignment by hand.
        QCOMPARE(ledgerLine(session.ledger(session.settle())), u"1:1000/1000 2:0/1000 3:0/1000 von Hand"_s);
        QCOMPARE(session.assignments().size(), std::size_t(1));
    }
    const event::EventContents written = event::EventFile(path, event::EventFile::Access::ReadOnly).read();
    QCOMPARE(written.statements.size(), std::size_t(1));
    QCOMPARE(written.statements[0].name, u"mai.csv"_s);
    // The file has dropped the same two entries as the session, the assignment of the own booking
    // and the mark of the refund. Left behind, they would refer to bookings that no longer exist.
    QCOMPARE(written.assignments.size(), std::size_t(1));
    QCOMPARE(written.assignments[0].shares, (std::vector<event::StoredShare>{{1, 1000}}));
}

// A mark is kept by the file as the session keeps it, and taking the assignment away takes it too.
void TestSession::noSponsorPaymentStored()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    {
        event::NewEventFile created(path, u"K7Q2"_s);
        created.commit();
    }
    {
        event::EventFile file(path, event::EventFile::Access::ReadWrite);
        session::EventSession session;
        session.attach(&file);
        session.setAssignment(u"b"_s, 0, {{1, 500}});
        // Marks the entry b/0 that already has a share. It changes that entry and does not add
        // one, which is why three entries and not four are counted below.
        session.markNoSponsorPayment(u"b"_s, 0);
        session.markNoSponsorPayment(u"a"_s, 2);
        session.setAssignment(u"c"_s, 0, {{2, 100}});
        QCOMPARE(session.assignments().size(), std::size_t(3));
        // Sorted by key the entries are a/2, b/0 and c/0, so position 1 is the marked b/0 although
        // it was set first.
        QVERIFY(session.assignments()[1].noSponsorPayment);
        // Compares whole entries, in order, so a mark or a sort order that differed between file
        // and session would fail here.
        QCOMPARE(event::EventFile(path, event::EventFile::Access::ReadOnly).read().assignments, session.assignments());
        // The entry a/2 has only a mark and no shares to begin with. Setting no shares still
        // removes it, mark included.
        session.setAssignment(u"a"_s, 2, {});
        QCOMPARE(event::EventFile(path, event::EventFile::Access::ReadOnly).read().assignments, session.assignments());
        QCOMPARE(session.assignments().size(), std::size_t(2));
        // With a/2 gone, b/0 is the first entry, and its mark also reaches the form that the
        // ledger works with.
        QCOMPARE(session.manualAssignments().front().noSponsorPayment, true);
    }
}

namespace {

// "key=value" sets, "key-" removes; separated by "|".
session::EventSession::SettingChanges changesOf(const QString &text)
{
    session::EventSession::SettingChanges changes;
    for (const QString &change : text.split(u'|', Qt::SkipEmptyParts)) {
        // Tested before looking for "=", so a value that ends in "-" would be taken for a removal.
        // Values in the table must not end that way.
        if (change.endsWith(u'-'))
            changes.emplace_back(change.chopped(1), std::nullopt);
        else
            changes.emplace_back(change.section(u'=', 0, 0), change.section(u'=', 1));
    }
    return changes;
}

// QMap iterates in ascending key order, so the text does not depend on the order in which the
// settings were written. The expected texts in the table have to be sorted the same way.
QString settingsText(const QMap<QString, QString> &settings)
{
    QStringList entries;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        entries.append(it.key() + u'=' + it.value());
    return entries.join(u'|');
}

} // namespace

// A setting is written to the event file before the session holds it; a write the file refuses,
// or a minimum lap time or column count out of range, changes neither.
void TestSession::settingWrites_data()
{
    QTest::addColumn<QString>("how");    // minimum, columns: the typed setters; else changeSettings
    QTest::addColumn<QString>("change"); // changesOf
    // Empty, or why it is refused: "read-only" file, no "journal" (SQLite cannot make one),
    // "out of range" (a typed setting).
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("after"); // settingsText of file and session; refused: as before

    // The state that settingWrites() creates for each row, and the expected result wherever the
    // change is refused.
    const QString before = u"columns=9|min_lap_seconds=180|title=Lauf"_s;
    QTest::newRow("minimum lap time") << u"minimum"_s << u"min_lap_seconds=240"_s << QString()
                                      << u"columns=9|min_lap_seconds=240|title=Lauf"_s;
    QTest::newRow("columns") << u"columns"_s << u"columns=4"_s << QString()
                             << u"columns=4|min_lap_seconds=180|title=Lauf"_s;
    QTest::newRow("a setting of the event day")
        << u"settings"_s << u"silent_station_minutes=12"_s << QString()
        << u"columns=9|min_lap_seconds=180|silent_station_minutes=12|title=Lauf"_s;
    // Changes are applied in order and the last one for a key wins: title is set, taken away and
    // set again, ending as "Lauf 2027". "payee_name=" sets an empty text, which stays as an entry
    // and is not a removal.
    QTest::newRow("texts at once, one taken away")
        << u"settings"_s << u"title=Lauf 2026|date=12. Juni|title-|title=Lauf 2027|payee_name="_s << QString()
        << u"columns=9|date=12. Juni|min_lap_seconds=180|payee_name=|title=Lauf 2027"_s;
    QTest::newRow("removed") << u"settings"_s << u"title-"_s << QString() << u"columns=9|min_lap_seconds=180"_s;
    QTest::newRow("minimum, read-only file") << u"minimum"_s << u"min_lap_seconds=240"_s << u"read-only"_s << before;
    QTest::newRow("minimum, no journal") << u"minimum"_s << u"min_lap_seconds=240"_s << u"journal"_s << before;
    QTest::newRow("columns, no journal") << u"columns"_s << u"columns=4"_s << u"journal"_s << before;
    QTest::newRow("one setting, read-only file")
        << u"settings"_s << u"audience_numbers_only=1"_s << u"read-only"_s << before;
    // The title and the date are valid changes, but as the write fails none of the three is kept,
    // neither in the file nor in the session.
    QTest::newRow("several, no journal") << u"settings"_s << u"title=Neu|min_lap_seconds=300|date=heute"_s
                                         << u"journal"_s << before;
    // 601 is one beyond the end of the range. The title stands before it in the list and would be
    // fine alone, yet it is not changed either: the changes are taken together or not at all.
    QTest::newRow("minimum out of range")
        << u"settings"_s << u"title=Neu|min_lap_seconds=601"_s << u"out of range"_s << before;
    QTest::newRow("columns not a number") << u"settings"_s << u"columns=neun"_s << u"out of range"_s << before;
    // A required setting cannot be removed. The refusal is the same as for a value out of range,
    // not a fall back to a default.
    QTest::newRow("minimum taken away") << u"settings"_s << u"min_lap_seconds-"_s << u"out of range"_s << before;
}

void TestSession::settingWrites()
{
    QFETCH(QString, how);
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    QFETCH(QString, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    {
        event::NewEventFile created(path, u"K7Q2"_s);
        event::EventContents contents;
        contents.settings = {{u"min_lap_seconds"_s, u"180"_s}, {u"columns"_s, u"9"_s}, {u"title"_s, u"Lauf"_s}};
        created.addContents(contents);
        created.commit();
    }
    // Opens the file anew at each call, so a comparison sees the state on disk at that moment and
    // not a cached one.
    const auto stored = [&path] {
        return settingsText(event::EventFile(path, event::EventFile::Access::ReadOnly).read(false).settings);
    };
    QCOMPARE(stored(), u"columns=9|min_lap_seconds=180|title=Lauf"_s);
    event::EventFile file(
        path, refusal == u"read-only"_s ? event::EventFile::Access::ReadOnly : event::EventFile::Access::ReadWrite);
    session::EventSession session;
    session.attach(&file);
    // Takes over what the file already holds. This works with the read-only handle too, so it does
    // not write.
    session.restoreSettings(file.read(false).settings);
    QCOMPARE(session.minLapSeconds(), 180);
    QCOMPARE(session.columns(), 9);
    // SQLite keeps its rollback journal beside the database under the name with "-journal" added.
    // A directory of that name stops it from creating the journal, so the write fails although the
    // file itself may be written.
    if (refusal == u"journal"_s)
        QVERIFY(QDir(dir.path()).mkdir(u"fest.sponsorenlauf-journal"_s));

    const session::EventSession::SettingChanges changes = changesOf(change);
    // Picks the entry point by the row: the two typed setters, the removal or setting of a single
    // key, or the call for several changes. All of them have to keep the same rule, so the checks
    // afterwards are shared.
    const auto run = [&] {
        if (how == u"minimum"_s)
            session.setMinLapSeconds(changes.front().second->toInt());
        else if (how == u"columns"_s)
            session.setColumns(changes.front().second->toInt());
        else if (changes.size() == 1 && !changes.front().second)
            session.removeSetting(changes.front().first);
        else if (changes.size() == 1)
            session.setSetting(changes.front().first, *changes.front().second);
        else
            session.changeSettings(changes);
    };
    // The type tells the reasons apart: a value out of range is an invalid_argument, a file that
    // refuses the write is an AppError. Callers can treat the first as a wrong input.
    if (refusal == u"out of range"_s)
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, run());
    else if (!refusal.isEmpty())
        QVERIFY_THROWS_EXCEPTION(platform::AppError, run());
    else
        run();

    // The directory has to go before the file is read again, so that SQLite finds no odd journal
    // beside the database.
    if (refusal == u"journal"_s)
        QVERIFY(QDir(dir.path()).rmdir(u"fest.sponsorenlauf-journal"_s));
    // File and session are compared with the same text, so they must agree after success as well
    // as after a refusal.
    QCOMPARE(stored(), after);
    QCOMPARE(settingsText(session.settings()), after);
    const event::EventContents now = event::EventFile(path, event::EventFile::Access::ReadOnly).read(false);
    // Reading through the optional is sound here because no row succeeds in removing the minimum
    // or the column count. The typed getters must follow the stored texts, not lag behind them.
    QCOMPARE(session.minLapSeconds(), *now.minLapSeconds());
    QCOMPARE(session.columns(), *now.columns());
}

// Without an event file the session keeps every setting, the event day's too, and attaching a
// file writes none of them back; the work saved as an event holds them.
void TestSession::settingsWithoutFileGoIntoTheSavedEvent()
{
    session::EventSession session;
    // The typed setters and setSetting() feed the same set of settings, which is why
    // session.settings() can be saved as a whole further down.
    session.setMinLapSeconds(150);
    session.setColumns(9);
    session.setSetting(event::keys::SilentMinutes, u"12"_s);
    session.setSetting(event::keys::AudienceNumbersOnly, u"1"_s);
    session.setSetting(event::keys::Title, u"Lauf"_s);
    // A setting taken away without a file is gone, not kept as empty, and so it does not reach the
    // saved event.
    session.removeSetting(event::keys::Title);
    QCOMPARE(session.setting(event::keys::SilentMinutes), std::optional<QString>(u"12"_s));
    QVERIFY(!session.setting(event::keys::Title));
    // A setting refused leaves the others.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, session.setSetting(event::keys::Columns, u"0"_s));
    QCOMPARE(session.columns(), 9);
    // A column count still being typed beyond the range is in effect, but not kept.
    session.setColumns(25);
    QCOMPARE(session.columns(), 25);
    QCOMPARE(session.setting(event::keys::Columns), std::optional<QString>(u"9"_s));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    {
        event::NewEventFile created(path, u"K7Q2"_s);
        event::EventContents contents;
        // The session's settings are copied into the new event by hand. Attaching a file later
        // would not bring them there.
        contents.settings = session.settings();
        created.addContents(contents);
        created.commit();
    }
    const event::EventContents saved = event::EventFile(path, event::EventFile::Access::ReadOnly).read(false);
    QCOMPARE(saved.minLapSeconds(), 150);
    QCOMPARE(saved.setting(event::keys::SilentMinutes), std::optional<QString>(u"12"_s));
    QCOMPARE(saved.setting(event::keys::AudienceNumbersOnly), std::optional<QString>(u"1"_s));
    QVERIFY(!saved.settings.contains(event::keys::Title.toString()));

    QCOMPARE(saved.columns(), 9);

    // From now on each change goes to the file first; a minimum being typed beyond the range
    // does not.
    event::EventFile file(path, event::EventFile::Access::ReadWrite);
    session.attach(&file);
    session.setSetting(event::keys::SilentMinutes, u"5"_s);
    // Beyond the range of the minimum: the session works with 700 while the file keeps 150, so
    // nothing invalid is stored and no exception interrupts the typing.
    session.setMinLapSeconds(700);
    QCOMPARE(session.minLapSeconds(), 700);
    const event::EventContents written = event::EventFile(path, event::EventFile::Access::ReadOnly).read(false);
    QCOMPARE(written.setting(event::keys::SilentMinutes), std::optional<QString>(u"5"_s));
    QCOMPARE(written.minLapSeconds(), 150);
    // Left at the end of the range, it is.
    session.setMinLapSeconds(600);
    QCOMPARE(event::EventFile(path, event::EventFile::Access::ReadOnly).read(false).minLapSeconds(), 600);

    // A new event begins without any of them, and with no file.
    session.clear();
    QVERIFY(!session.file());
    QVERIFY(session.settings().isEmpty());
    QCOMPARE(session.minLapSeconds(), 180);
}

// Each change of the lap files is written to the event file first and the session keeps them
// without their bytes; a write the file refuses changes neither. Without a file the session
// keeps the bytes, and the work saved as an event holds the files as changed.
void TestSession::lapFileChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal"); // empty, "read-only", "journal" (SQLite cannot make one), "no file"
    QTest::addColumn<QString>("after");   // lapFilesIn and lapFilesOf; refused: as before

    // Three files that differ in what a change could damage: b.txt has a watch at position 2,
    // c.txt a clock offset of 60 seconds. A change of one file must leave the values of the others
    // as they are.
    const QString before = u"a.txt=A1/0/-|b.txt=B1/0/2@08:00|c.txt=C1/60/-"_s;
    // Several words in a change are steps run in turn. In "front remove", b.txt moves to the
    // front, which puts a.txt at position 1, so it is a.txt that the second step takes away.
    const struct {
        const char *name;
        QString change;
        QString after;
    } changes[] = {
        {"added", u"add"_s, before + u"|Handeingabe*=H1/0/-"_s},
        {"removed", u"remove"_s, u"a.txt=A1/0/-|c.txt=C1/60/-"_s},
        {"moved to the front", u"front"_s, u"b.txt=B1/0/2@08:00|a.txt=A1/0/-|c.txt=C1/60/-"_s},
        {"cleared", u"clear"_s, QString()},
        {"cleared, then one added", u"clear add"_s, u"Handeingabe*=H1/0/-"_s},
        {"moved, then removed", u"front remove"_s, u"b.txt=B1/0/2@08:00|c.txt=C1/60/-"_s},
        {"bytes replaced", u"bytes"_s, u"a.txt=A2/0/2@09:15|b.txt=B1/0/2@08:00|c.txt=C1/60/-"_s},
        {"watch moved", u"watch"_s, u"a.txt=A1/0/-|b.txt=B1/0/7@09:15|c.txt=C1/60/-"_s},
        {"delivered again", u"delivered"_s, u"a.txt=A1/0/-|b.txt=B1/0/2@09:15|c.txt=C1/60/-"_s},
        {"watch ended", u"unwatch"_s, u"a.txt=A1/0/-|b.txt=B1/0/-|c.txt=C1/60/-"_s},
        {"clock corrected", u"offset"_s, u"a.txt=A1/0/-|b.txt=B1/0/2@08:00|c.txt=C1/-30/-"_s},
        {"appended with a correction", u"append"_s, u"a.txt=A1/0/-|b.txt=B1B2/15/4@09:15|c.txt=C1/60/-"_s},
        {"beyond the files", u"beyond"_s, before},
    };
    // Each change runs twice, with and without an event file, and must end in the same text. Only
    // where the bytes are kept differs.
    for (const auto &[name, change, after] : changes) {
        QTest::newRow(name) << change << QString() << after;
        QTest::newRow(qPrintable(u"%1, no file"_s.arg(QLatin1String(name)))) << change << u"no file"_s << after;
    }
    // The steps that must fail as a whole when the file refuses. "beyond" could not be listed
    // here, since positions past the end change nothing and there is no write to refuse.
    for (const char *name : {"add", "remove", "front", "clear", "bytes", "watch", "offset", "append"}) {
        QTest::newRow(qPrintable(u"%1, read-only file"_s.arg(QLatin1String(name))))
            << QString::fromLatin1(name) << u"read-only"_s << before;
        QTest::newRow(qPrintable(u"%1, no journal"_s.arg(QLatin1String(name))))
            << QString::fromLatin1(name) << u"journal"_s << before;
    }
}

void TestSession::lapFileChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    QFETCH(QString, after);

    // Positions matter below: 0 is a.txt, 1 is b.txt and 2 is c.txt, and the steps address the
    // files by these numbers.
    const std::vector<event::StoredFile> files{
        lapFile(u"a.txt"_s, "A1"),
        lapFile(u"b.txt"_s, "B1", 0, 2, at(u"08:00"_s)),
        lapFile(u"c.txt"_s, "C1", 60),
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    // Used twice: to prepare the event file at the start, or at the end to save what a session
    // without a file has gathered. It creates the file, so it must run only once per row.
    const auto save = [&path](const std::vector<event::StoredFile> &lapFiles) {
        event::NewEventFile created(path, u"K7Q2"_s);
        event::EventContents contents;
        contents.lapFiles = lapFiles;
        created.addContents(contents);
        created.commit();
    };

    session::EventSession session;
    // Stays empty for the rows without a file until the session's work has been saved.
    std::optional<event::EventFile> file;
    const bool withFile = refusal != u"no file"_s;
    if (withFile) {
        save(files);
        file.emplace(
            path, refusal == u"read-only"_s ? event::EventFile::Access::ReadOnly : event::EventFile::Access::ReadWrite);
        session.attach(&*file);
        // The files are restored from a read without their bytes; the session fetches those from
        // the attached file when asked, as the next comparison shows.
        session.restoreLapFiles(file->read(false).lapFiles);
        QCOMPARE(lapFilesOf(session), lapFilesIn(path));
    } else {
        // With no file attached, the session has to keep the bytes itself, as there is nowhere to
        // fetch them from.
        for (const event::StoredFile &stored : files)
            session.addLapFile(stored);
    }
    const QString before = lapFilesOf(session);
    // Made only after the session is filled, so that the change under test is the write that
    // fails.
    if (refusal == u"journal"_s)
        QVERIFY(QDir(dir.path()).mkdir(u"fest.sponsorenlauf-journal"_s));

    // A variable because changeLapFile() takes a pointer to the new bytes; nullptr leaves the
    // bytes of the file as they are.
    const QByteArray bytes = "A2";
    const auto run = [&] {
        for (const QString &step : change.split(u' ')) {
            if (step == u"add"_s) {
                // The only file with the mark for laps typed by hand, so the "*" in the expected
                // text proves that the mark is stored and read back.
                event::StoredFile byHand = lapFile(u"Handeingabe"_s, "H1");
                byHand.byHand = true;
                session.addLapFile(byHand);
            } else if (step == u"remove"_s) {
                session.removeLapFile(1);
            } else if (step == u"front"_s) {
                session.moveLapFileToFront(1);
            } else if (step == u"clear"_s) {
                session.clearLapFiles();
            } else if (step == u"bytes"_s) {
                // The values in braces replace those of the file together: offset 0, watch
                // position 2 and the last delivery at 09:15. Bytes and values go in one call, so
                // they cannot drift apart if the write fails.
                session.changeLapFile(0, &bytes, {false, 0, 2, at(u"09:15"_s)});
            } else if (step == u"watch"_s) {
                session.changeLapFile(1, nullptr, {false, 0, 7, at(u"09:15"_s)});
            } else if (step == u"delivered"_s) {
                // The position stays at 2 and only the time moves from 08:00 to 09:15, the case of
                // a delivery that brought nothing new.
                session.changeLapFile(1, nullptr, {false, 0, 2, at(u"09:15"_s)});
            } else if (step == u"unwatch"_s) {
                // Empty values end the watch: position and time go, while the bytes "B1" remain.
                session.changeLapFile(1, nullptr, {});
            } else if (step == u"offset"_s) {
                // Offsets may be negative. As all values are replaced, the missing watch position
                // has to be given too.
                session.changeLapFile(2, nullptr, {false, -30, std::nullopt, {}});
            } else if (step == u"append"_s) {
                // Adds to the bytes and does not replace them: "B1" and "B2" become "B1B2", with
                // offset 15 and position 4 set in the same step.
                session.appendLapFileBytes(1, "B2", {false, 15, 4, at(u"09:15"_s)});
            } else if (step == u"beyond"_s) {
                // There are three files, so 3 is the first position past the end. Each of these
                // calls has to do nothing and not throw, and asking for the bytes gives an empty
                // array.
                session.removeLapFile(3);
                session.moveLapFileToFront(3);
                session.changeLapFile(3, &bytes, {});
                session.appendLapFileBytes(3, "X", {});
                QVERIFY(session.lapFileBytes(3).isEmpty());
            } else {
                // Leaves the lambda only, but the row is marked as failed, so a misspelt step in
                // the table does not pass unnoticed.
                QFAIL(qPrintable(step));
            }
        }
    };
    // Rows without a file also have a text in the refusal column, but nothing there can refuse, so
    // they go on to the normal path.
    if (withFile && !refusal.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(platform::AppError, run());
        if (refusal == u"journal"_s)
            QVERIFY(QDir(dir.path()).rmdir(u"fest.sponsorenlauf-journal"_s));
        // Compared in both places: a change made in memory before the failed write would show
        // here, a half-written one in the next line.
        QCOMPARE(lapFilesOf(session), before);
        QCOMPARE(lapFilesIn(path), before);
        return;
    }
    run();
    QCOMPARE(lapFilesOf(session), after);
    if (withFile) {
        QCOMPARE(lapFilesIn(path), after);
        // The file holds the bytes; the session only knows where they are.
        QCOMPARE(lapFileIds(session.lapFiles()), lapFileIds(file->read(false).lapFiles));
        for (const event::StoredFile &kept : session.lapFiles())
            QVERIFY(kept.bytes.isEmpty());
        return;
    }

    // Saved as an event, the files land in it with their bytes; the session then takes their ids
    // and changes them there.
    QVERIFY(!QFileInfo::exists(path));
    save(session.lapFiles());
    file.emplace(path, event::EventFile::Access::ReadWrite);
    // The saved files have ids of their own. Without taking them over before attaching, the
    // session could not find its files in the event file.
    session.lapFilesStored(file->read(false).lapFiles);
    session.attach(&*file);
    QCOMPARE(lapFilesIn(path), after);
    QCOMPARE(lapFilesOf(session), after);
    for (const event::StoredFile &kept : session.lapFiles())
        QVERIFY(kept.bytes.isEmpty());
    // After "clear" there is no file left, and size() - 1 would wrap around to a huge position as
    // the type is unsigned.
    if (!session.lapFiles().empty()) {
        const std::size_t last = session.lapFiles().size() - 1;
        // The values of the day are read from the session and handed back unchanged, so only the
        // bytes grow. The write has to reach the right file through the id just taken over.
        session.appendLapFileBytes(last, "+", session.lapFileDay(last));
        QCOMPARE(lapFilesIn(path), lapFilesOf(session));
        QVERIFY(session.lapFileBytes(last).endsWith('+'));
    }
}

namespace {

// "sponsor:paid:code" per letter, the code as the amount it asks for ("-" for none); each
// reference checked against the sponsor's number in the event.
QString lettersLine(const std::vector<documents::SponsorLetter> &letters, bool event)
{
    QStringList parts;
    for (const documents::SponsorLetter &letter : letters) {
        // "Sponsor 2" gives 2. That is also the sponsor's number in the event, because
        // eventSession() sets the list 1, 2, 3 in this order.
        const int number = letter.sponsor.section(u' ', 1).toInt();
        const QString reference =
            event ? payments::PrintedReference(payments::SponsorReference(u"K7Q2"_s, number)) : QString();
        // The mismatch is returned as the text, so the comparison in the test fails and shows
        // which letter has the wrong reference. Outside an event the reference has to be empty.
        if (letter.reference != reference)
            return u"%1 has the reference \"%2\""_s.arg(letter.sponsor, letter.reference);
        QString code = u"-"_s;
        // The payment code is text in lines, and the eighth, index 7, holds the amount with its
        // currency, such as "EUR6.00".
        if (!letter.paymentCode.isEmpty())
            code = QString::fromUtf8(letter.paymentCode).section(u'\n', 7, 7);
        parts.append(u"%1:%2:%3"_s.arg(letter.sponsor).arg(letter.paidCents).arg(code));
    }
    return parts.join(u'|');
}

} // namespace

// The letters of an event name each sponsor's reference and, with a payee, carry the code for
// the total; the reminders go to those with an open amount, with the code for what is open.
// Outside an event the letters are the plain ones, numbered sponsors or not, and there are no
// reminders. A ledger the caller already has gives the same letters as the session's own.
void TestSession::lettersAndReminders_data()
{
    QTest::addColumn<bool>("event");
    QTest::addColumn<bool>("payee");
    QTest::addColumn<QList<qint64>>("cash"); // cents paid in cash by sponsors 1, 2, …
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QString>("reminders"); // empty: refused

    // The payee is given here, and still the letters have no code and no reference, because both
    // belong to an event.
    QTest::newRow("without an event") << false << true << QList<qint64>()
                                      << u"Sponsor 1:0:-|Sponsor 2:0:-|Sponsor 3:0:-"_s << QString();
    // Without a payee the letters and reminders still go out with their references, only without a
    // code. With nothing paid, all three sponsors are reminded.
    QTest::newRow("an event without payee")
        << true << false << QList<qint64>() << u"Sponsor 1:0:-|Sponsor 2:0:-|Sponsor 3:0:-"_s
        << u"Sponsor 1:0:-|Sponsor 2:0:-|Sponsor 3:0:-"_s;
    // Letters ask for the full 10.00 € and show 0 as paid even after cash came in. The reminders
    // leave out sponsor 1, who has paid all, and ask sponsor 2 for 1000 - 400 = 600 cents, while
    // sponsor 3 still owes the whole sum.
    QTest::newRow("paid, partly paid, open") << true << true << QList<qint64>{1000, 400}
                                             << u"Sponsor 1:0:EUR10.00|Sponsor 2:0:EUR10.00|Sponsor 3:0:EUR10.00"_s
                                             << u"Sponsor 2:400:EUR6.00|Sponsor 3:0:EUR10.00"_s;
    // The empty text in the last column means here that nobody is reminded and no exception is
    // thrown. The test decides between this and a refusal by the event column, not by the text.
    QTest::newRow("all paid") << true << true << QList<qint64>{1000, 1000, 1000}
                              << u"Sponsor 1:0:EUR10.00|Sponsor 2:0:EUR10.00|Sponsor 3:0:EUR10.00"_s << u""_s;
}

void TestSession::lettersAndReminders()
{
    QFETCH(bool, event);
    QFETCH(bool, payee);
    QFETCH(QList<qint64>, cash);
    QFETCH(QString, letters);
    QFETCH(QString, reminders);

    // Numbered as the window numbers them before there is an event.
    session::EventSession session = eventSession(nullptr);
    // Being an event is a flag of its own: the session already has a code and numbered sponsors
    // from eventSession(), and without the flag these must not show in the letters.
    session.setIsEvent(event);
    // The place in the column gives the sponsor: index 0 pays for sponsor 1. Sponsors beyond the
    // end of the list have paid nothing.
    for (qsizetype i = 0; i < cash.size(); ++i)
        session.addCashPayment({0, int(i) + 1, cash[i], QDate(2026, 5, 11), QString(), {}});
    documents::DocumentTexts texts;
    texts.title = u"Lauf"_s;
    if (payee)
        texts.payee = payments::PayeeAccount{u"Förderverein"_s, u"DE89370400440532013000"_s, QString()};
    const sponsoring::Settlement settlement = session.settle();
    // Built from the same settlement that the letters get, after the cash entries, so it must
    // match the ledger the session would compute itself.
    const payments::Ledger ledger = session.ledger(settlement);

    QCOMPARE(lettersLine(session.letters(settlement, texts), event), letters);
    QCOMPARE(lettersLine(session.letters(settlement, texts, &ledger), event), letters);
    if (!event) {
        // The refusal has to come with and without a ledger passed in, so handing one over is no
        // way around the check.
        QVERIFY_THROWS_EXCEPTION(platform::AppError, session.reminders(settlement, texts));
        QVERIFY_THROWS_EXCEPTION(platform::AppError, session.reminders(settlement, texts, &ledger));
        return;
    }
    QCOMPARE(lettersLine(session.reminders(settlement, texts), event), reminders);
    QCOMPARE(lettersLine(session.reminders(settlement, texts, &ledger), event), reminders);
    // A new session is no event until it is told so again.
    session.clear();
    QVERIFY(!session.isEvent());
}

void TestSession::certificateEntries_data()
{
    QTest::addColumn<bool>("sponsors");
    QTest::addColumn<QString>("expected"); // number:counted:amount, "-" for none

    // Runner 2 has no sponsor: 0,00 € with a Sponsorenliste, nothing without one.
    QTest::newRow("with a Sponsorenliste") << true << u"1:10:1000 2:3:0 3:0:0"_s;
    // The laps are the same, but the amount is missing and not 0, so a certificate can tell "no
    // money in this event" from "nobody pledged".
    QTest::newRow("without") << false << u"1:10:- 2:3:- 3:0:-"_s;
}

void TestSession::certificateEntries()
{
    QFETCH(bool, sponsors);
    QFETCH(QString, expected);

    session::EventSession session;
    session.setParticipantList(participantsOf({1, 2, 3}), {});
    // Only runner 1 has a sponsor. Leaving the call out, and not passing an empty list, is what
    // makes the second row.
    if (sponsors)
        session.setSponsorList(sponsorsOf({1}), {});
    // Runner 3 is left out on purpose, to show that the entries follow the participant list and
    // not the laps.
    const Laps laps = lapsOf(u"1:10/10 2:4/3"_s);
    session.setRecordedLaps(laps.recorded);
    session.setCountedLaps(session.minLapSeconds(), laps.counted);
    QStringList got;
    for (const documents::CertificateEntry &entry : session.certificateEntries(session.settle()))
        got.append(u"%1:%2:%3"_s.arg(entry.number)
                       .arg(entry.countedLaps)
                       .arg(entry.amountCents ? QString::number(*entry.amountCents) : u"-"_s));
    QCOMPARE(got.join(u' '), expected);
}

// The audience view takes the counts it is given (the window's cache), not those of the
// session's last evaluation, with the Teilnehmerliste's first names and classes.
void TestSession::audienceWithoutMoney()
{
    session::EventSession session;
    sponsoring::ParticipantList participants;
    participants.participants.push_back({1, u"Berg"_s, u"Jule"_s, u"4a"_s, 0});
    participants.participants.push_back({2, u"Klein"_s, u"Ben"_s, u"4b"_s, 0});
    session.setParticipantList(participants, {});
    // The session's own evaluation knows a single lap of runner 1. If the view used it, the total
    // below would be 1.
    const Laps evaluated = lapsOf(u"1:1/1"_s);
    session.setRecordedLaps(evaluated.recorded);
    session.setCountedLaps(session.minLapSeconds(), evaluated.counted);

    // Runner 7 has laps but is not in the participant list, so the view has to manage without a
    // name and a class.
    const Laps now = lapsOf(u"1:6/5 2:3/3 7:2/2"_s);
    const sponsoring::AudienceFigures figures = session.audienceFigures({now.recorded, now.counted});
    // Counted laps only: 5 + 3 + 2 = 10. The recorded ones would add up to 11.
    QCOMPARE(figures.totalCounted, qint64(10));
    QCOMPARE(figures.top.size(), std::size_t(3));
    // The top list is ordered by counted laps, 5, 3 and 2, so runner 1 leads and the unknown
    // runner 7 comes last.
    QCOMPARE(figures.top[0].number, 1);
    QCOMPARE(figures.top[0].firstName, u"Jule"_s);
    QCOMPARE(figures.top[0].counted, 5);
    QCOMPARE(figures.top[2].number, 7);
    // An unknown runner stays in the list by number, with an empty first name.
    QVERIFY(figures.top[2].firstName.isEmpty());
    QStringList classes;
    // Each class is written as "label=laps/runners", so "4a=5/1" is 5 counted laps by one runner.
    for (const sponsoring::AudienceClass &group : figures.classes)
        classes.append(u"%1=%2/%3"_s.arg(group.label).arg(group.counted).arg(group.runners));
    // Runner 7 falls into the group "ohne Klasse", which keeps the classes adding up to the same
    // 10 laps as the total.
    QCOMPARE(classes, (QStringList{u"4a=5/1"_s, u"4b=3/1"_s, u"ohne Klasse=2/1"_s}));
}

// Provides a main() that runs the tests without creating an application object, so nothing here
// may need an event loop or a window.
QTEST_APPLESS_MAIN(TestSession)
#include "test_session.moc"
