// The event file: what goes in comes out byte for byte, bad files are refused with a message
// naming them, a failed or killed change leaves the state before or after it, and a window's
// lock keeps a second window out.
#include "event/eventdata.h"
#include "event/eventfile.h"
#include "event/eventlock.h"
#include "event/sqlite.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "tests/support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace event;
using namespace Qt::StringLiterals;
using testsupport::inChild;

namespace {

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

StoredFile stored(const QString &name, const QByteArray &bytes, const QString &time = {})
{
    StoredFile file;
    file.name = name;
    file.path = QStringLiteral("/media/USB-Stick/Lauf 2026/") + name;
    file.bytes = bytes;
    if (!time.isEmpty())
        file.storedAt = QDateTime::fromString(time, Qt::ISODateWithMs);
    return file;
}

// An event with every kind of content, and bytes no text reader would keep as they are.
EventContents sample()
{
    EventContents c;
    c.code = QStringLiteral("K7Q2");
    c.lapFiles.push_back(stored(QStringLiteral("station1.txt"),
                                QByteArray("0001   10:00:00   A\r\n0002   10:00:05   A\r\n"),
                                QStringLiteral("2026-06-12T10:15:00.123Z")));
    c.lapFiles.push_back(stored(QStringLiteral("station2.txt"),
                                QByteArray("\xff\xfe"
                                           "0\0"
                                           "0\0"
                                           "0\0"
                                           "3\0\r\0\n\0",
                                           14)
                                    + QByteArray("\0\x80\x9f\r", 4),
                                QStringLiteral("2026-06-12T10:16:00.000Z")));
    c.lapFiles.push_back(stored(QStringLiteral("leer.txt"), QByteArray(), QStringLiteral("2026-06-12T10:17:00.999Z")));
    c.participants =
        stored(QStringLiteral("teilnehmer.csv"), QByteArray("Nr;Name;Vorname\r\n1;M\xfcller;J\xfcrgen\r\n"),
               QStringLiteral("2026-06-12T09:00:00.000Z"));
    c.sponsors = stored(QStringLiteral("sponsoren.csv"),
                        QByteArray("\xef\xbb\xbfNr;Sponsor;Anschrift\n1;Oma;\"Weg 1\n12345 Dorf\"\n"),
                        QStringLiteral("2026-06-12T09:01:00.000Z"));
    c.settings.insert(keys::MinLapSeconds.toString(), QStringLiteral("150"));
    c.settings.insert(keys::Columns.toString(), QStringLiteral("7"));
    c.settings.insert(keys::Title.toString(), QStringLiteral("Sponsorenlauf 2026 der Goethe-Schule – „Wir laufen“"));
    c.settings.insert(keys::Date.toString(), QStringLiteral("12. Juni 2026"));
    c.settings.insert(keys::LetterText.toString(),
                      QStringLiteral("Vielen Dank!\n\nIBAN DE02 1203 0000 0000 2020 51\n"));
    c.settings.insert(keys::LetterTextZero.toString(), QString());
    c.sponsorNumbers = {{1, {QStringLiteral("Oma"), QStringLiteral("Weg 1\n12345 Dorf")}},
                        {2, {QStringLiteral("Oma"), QString()}},
                        {5, {QStringLiteral("Bäckerei Korn"), QString()}}};
    c.statements.push_back(stored(QStringLiteral("camt.zip"), QByteArray("PK\x03\x04\0\x80", 6),
                                  QStringLiteral("2026-07-01T08:00:00.000Z")));
    c.statements.push_back(stored(QStringLiteral("umsaetze.csv"), QByteArray("Buchungstag;Betrag\r\n"),
                                  QStringLiteral("2026-07-02T08:00:00.000Z")));
    c.assignments = {{QStringLiteral("A\x1f"
                                     "2026-07-01"),
                      0,
                      {{5, 2000}, {1, 650}}},
                     {QStringLiteral("A\x1f"
                                     "2026-07-01"),
                      1,
                      {{2, 2650}}}};
    return c;
}

QString describeFile(const StoredFile &f)
{
    return QStringLiteral("%1 | %2 | %3 | %4")
        .arg(f.name, f.path, f.storedAt.toUTC().toString(Qt::ISODateWithMs), QString::fromLatin1(f.bytes.toHex()));
}

// Everything of an event as lines, so a comparison shows what differs. The rows' ids are left
// out: they belong to the file, not to the contents.
QStringList describe(const EventContents &c)
{
    QStringList out{QStringLiteral("code ") + c.code};
    for (const StoredFile &f : c.lapFiles)
        out << QStringLiteral("lap file ") + describeFile(f);
    out << QStringLiteral("participants ") + (c.participants ? describeFile(*c.participants) : QStringLiteral("-"));
    out << QStringLiteral("sponsors ") + (c.sponsors ? describeFile(*c.sponsors) : QStringLiteral("-"));
    for (auto it = c.settings.constBegin(); it != c.settings.constEnd(); ++it)
        out << QStringLiteral("setting %1 = [%2]").arg(it.key(), it.value());
    for (const NumberedSponsor &s : c.sponsorNumbers)
        out << QStringLiteral("sponsor %1 [%2] [%3]").arg(s.number).arg(s.sponsor.name, s.sponsor.address);
    for (const StoredFile &f : c.statements)
        out << QStringLiteral("statement ") + describeFile(f);
    for (const StoredAssignment &a : c.assignments) {
        QString line = QStringLiteral("assignment [%1] %2:").arg(a.key).arg(a.occurrence);
        for (const StoredShare &share : a.shares)
            line += QStringLiteral(" %1=%2").arg(share.sponsor).arg(share.cents);
        if (a.noSponsorPayment)
            line += QStringLiteral(" keine Sponsorzahlung");
        out << line;
    }
    for (const StoredCashPayment &cash : c.cashPayments)
        out << QStringLiteral("cash %1 %2 %3 [%4] %5")
                   .arg(cash.sponsor)
                   .arg(cash.cents)
                   .arg(cash.date.toString(Qt::ISODate), cash.receivedBy,
                        cash.enteredAt.toUTC().toString(Qt::ISODateWithMs));
    return out;
}

void create(const QString &path, const EventContents &contents)
{
    NewEventFile file(path, contents.code);
    file.addContents(contents);
    file.commit();
}

// The message of the AppError body throws, or "no error".
QString messageOf(const std::function<void()> &body)
{
    try {
        body();
    } catch (const platform::AppError &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// Runs SQL on a file directly, as another program or a damaged disk would change it.
void runSql(const QString &path, const char *statements)
{
    sql::Connection db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec(statements);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// "Oma/Weg 1|Opa" as sponsors; "1=Oma/Weg 1|3=Opa" as numbered ones.
std::vector<SponsorKey> keysOf(const QString &text)
{
    std::vector<SponsorKey> list;
    for (const QString &item : text.split(u'|', Qt::SkipEmptyParts))
        list.push_back({item.section(u'/', 0, 0), item.section(u'/', 1)});
    return list;
}

std::vector<NumberedSponsor> numberedOf(const QString &text)
{
    std::vector<NumberedSponsor> list;
    for (const QString &item : text.split(u'|', Qt::SkipEmptyParts)) {
        const SponsorKey key = keysOf(item.section(u'=', 1)).front();
        list.push_back({item.section(u'=', 0, 0).toInt(), key});
    }
    return list;
}

QString textOf(const std::vector<NumberedSponsor> &numbers)
{
    QStringList items;
    for (const NumberedSponsor &n : numbers)
        items << QStringLiteral("%1=%2").arg(n.number).arg(
            n.sponsor.address.isEmpty() ? n.sponsor.name : n.sponsor.name + u'/' + n.sponsor.address);
    return items.join(u'|');
}

} // namespace

class TestEvent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip();
    void changesAreKept();
    void donationReceipts();
    void changeIsAllOrNothing();
    void sponsorNumbering_data();
    void sponsorNumbering();
    void sponsorNumbersInFile();
    void eventCode_data();
    void eventCode();
    void badFile_data();
    void badFile();
    void olderVersion();
    void cashAndMarks();
    void damagedStoredFile_data();
    void damagedStoredFile();
    void readOnlyFile();
    void readOnlyFolder();
    void readWhileWindowWrites();
    void readingLeavesNoTrace_data();
    void readingLeavesNoTrace();
    void interruptedChange();
    void fullDisk();
    void errorCauses_data();
    void errorCauses();
    void goneWhileOpen_data();
    void goneWhileOpen();
    void lock();
    void lockUnderAnotherName_data();
    void lockUnderAnotherName();
    void lockOfANewFile();
    void newEventFile_data();
    void newEventFile();
    void killedWhileChanging();
    void killedWhileUpgrading();
    void leftoversOfKilledRuns();
};

void TestEvent::roundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    const EventContents contents = sample();
    create(path, contents);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("fest.sponsorenlauf")});

    for (const EventFile::Access access : {EventFile::Access::ReadOnly, EventFile::Access::ReadWrite}) {
        EventFile file(path, access);
        QCOMPARE(file.code(), QStringLiteral("K7Q2"));
        QCOMPARE(describe(file.read()), describe(contents));
        // Without the bytes: the same list, bytes left out; each file's bytes on demand.
        const EventContents names = file.read(false);
        QCOMPARE(names.lapFiles.size(), contents.lapFiles.size());
        for (std::size_t i = 0; i < names.lapFiles.size(); ++i) {
            QVERIFY(names.lapFiles[i].bytes.isEmpty());
            QCOMPARE(names.lapFiles[i].name, contents.lapFiles[i].name);
            QCOMPARE(file.lapFileBytes(names.lapFiles[i].id), contents.lapFiles[i].bytes);
        }
    }
    // Nothing beside the file once it is closed: a rollback journal, not a write-ahead log.
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("fest.sponsorenlauf")});

    sql::Connection db(path, SQLITE_OPEN_READONLY);
    QCOMPARE(db.queryInt("PRAGMA application_id"), qint64(0x53504C46));
    QCOMPARE(db.queryInt("PRAGMA user_version"), qint64(event::EventSchemaVersion));
    QCOMPARE(db.queryText("PRAGMA journal_mode"), QStringLiteral("delete"));
}

// A file the first version wrote (sample(), station1 watched at 44 bytes, station2 corrected by
// -47 s): read as it is without a trace, and upgraded by the window in one step.
void TestEvent::olderVersion()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("alt.sponsorenlauf"));
    QVERIFY(QFile::copy(QStringLiteral(TEST_DATA "/event/version1.sponsorenlauf"), path));
    const QStringList before = testsupport::snapshot(dir.path());
    const auto check = [&](EventFile &file, int version) {
        QCOMPARE(file.version(), version);
        const EventContents contents = file.read();
        QCOMPARE(describe(contents), describe(sample()));
        QCOMPARE(contents.lapFiles[0].watchPosition, std::optional<qint64>(44));
        QCOMPARE(contents.lapFiles[1].clockOffsetSeconds, -47);
    };
    {
        EventFile reader(path, EventFile::Access::ReadOnly);
        check(reader, SchemaFirst);
        QVERIFY(reader.needsUpgrade());
    }
    QCOMPARE(testsupport::snapshot(dir.path()), before);
    {
        EventFile file(path, EventFile::Access::ReadWrite);
        check(file, SchemaFirst);
        file.upgrade();
        check(file, EventSchemaVersion);
        QVERIFY(!file.needsUpgrade());
    }
    EventFile again(path, EventFile::Access::ReadOnly);
    check(again, EventSchemaVersion);
}

// A file of the first version holds no cash and no marks; upgraded, it keeps both, a mark takes
// the place of a booking's shares and goes with them, and a new event made from the contents
// keeps everything.
void TestEvent::cashAndMarks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("alt.sponsorenlauf"));
    QVERIFY(QFile::copy(QStringLiteral(TEST_DATA "/event/version1.sponsorenlauf"), path));
    {
        EventFile reader(path, EventFile::Access::ReadOnly);
        const EventContents contents = reader.read();
        QVERIFY(contents.cashPayments.empty());
        QCOMPARE(contents.assignments.size(), std::size_t(2));
    }
    EventFile file(path, EventFile::Access::ReadWrite);
    file.upgrade();
    QCOMPARE(file.version(), EventSchemaVersion);
    StoredCashPayment cash{0,
                           2,
                           1250,
                           QDate(2026, 7, 3),
                           QStringLiteral("Klasse 4ä"),
                           QDateTime::fromString(QStringLiteral("2026-07-03T10:00:00.000Z"), Qt::ISODateWithMs)};
    file.addCashPayment(cash);
    QVERIFY(cash.id > 0);
    StoredCashPayment taken{0, 5, 300, QDate(2026, 7, 4), QString(), {}};
    file.addCashPayment(taken);
    QVERIFY(taken.enteredAt.isValid());
    file.removeCashPayment(taken.id);
    QVERIFY_THROWS_EXCEPTION(EventWriteError, file.removeCashPayment(taken.id));
    const QString key = QStringLiteral("A\x1f"
                                       "2026-07-01");
    file.setNoSponsorPayment(key, 1);
    file.setNoSponsorPayment(QStringLiteral("B"), 0);

    EventContents expected = sample();
    expected.assignments[1] = {key, 1, {}, true};
    expected.assignments.push_back({QStringLiteral("B"), 0, {}, true});
    EventContents contents = file.read();
    QCOMPARE(contents.cashPayments, std::vector<StoredCashPayment>{cash});
    QCOMPARE(contents.assignments, expected.assignments);

    const QString copy = dir.filePath(QStringLiteral("neu.sponsorenlauf"));
    create(copy, contents);
    const EventContents copied = EventFile(copy, EventFile::Access::ReadOnly).read();
    QCOMPARE(describe(copied), describe(contents));
    QCOMPARE(copied.assignments, contents.assignments);
    QCOMPARE(copied.cashPayments.size(), std::size_t(1));
    QCOMPARE(copied.cashPayments[0].receivedBy, cash.receivedBy);
    QCOMPARE(copied.cashPayments[0].enteredAt, cash.enteredAt);

    // No shares take the mark away, as they take an assignment away.
    file.setAssignment(key, 1, {});
    contents = file.read();
    QCOMPARE(contents.assignments.size(), std::size_t(2));
    QVERIFY(!contents.assignments[0].noSponsorPayment);
    QVERIFY(contents.assignments[1].noSponsorPayment);
}

void TestEvent::donationReceipts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    create(path, sample());
    StoredReceipt first{QStringLiteral("2026-0001"),
                        QDate(2026, 7, 1),
                        12,
                        QStringLiteral("Hans Müller"),
                        4600,
                        QDate(2026, 5, 11),
                        QDate(2026, 5, 11),
                        false,
                        QString(),
                        QByteArray("%PDF-1 copy"),
                        QDate(),
                        QString(),
                        {{QStringLiteral("k1"), 0, 12}}};
    StoredReceipt second{QStringLiteral("2026-0002"),
                         QDate(2026, 7, 1),
                         3,
                         QStringLiteral("Erika"),
                         5050,
                         QDate(2026, 5, 2),
                         QDate(2026, 6, 1),
                         true,
                         QString(),
                         QByteArray("%PDF-2"),
                         QDate(),
                         QString(),
                         {{QStringLiteral("k2"), 0, 3}, {QStringLiteral("k2"), 1, 3}}};
    {
        EventFile file(path, EventFile::Access::ReadWrite);
        file.addReceipts({first, second});
        file.cancelReceipt(QStringLiteral("2026-0001"), QDate(2026, 7, 3), QStringLiteral("Betrag falsch"));
        QCOMPARE(
            messageOf([&] { file.cancelReceipt(QStringLiteral("2026-0001"), QDate(2026, 7, 4), QStringLiteral("x")); }),
            QStringLiteral("Die Zuwendungsbestätigung Nr. 2026-0001 gibt es nicht oder sie ist schon storniert."));
    }
    first.cancelledOn = QDate(2026, 7, 3);
    first.cancelReason = QStringLiteral("Betrag falsch");
    const EventContents contents = EventFile(path, EventFile::Access::ReadOnly).read(false);
    QCOMPARE(contents.receipts.size(), std::size_t(2));
    QVERIFY(contents.receipts[0] == first);
    QVERIFY(contents.receipts[1] == second);

    // A file of the first version holds no register and takes none until upgraded.
    const QString old = dir.filePath(QStringLiteral("alt.sponsorenlauf"));
    QVERIFY(QFile::copy(QStringLiteral(TEST_DATA "/event/version1.sponsorenlauf"), old));
    QVERIFY(QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner));
    EventFile file(old, EventFile::Access::ReadWrite);
    QVERIFY(file.read(false).receipts.empty());
    QCOMPARE(messageOf([&] { file.addReceipts({second}); }),
             QStringLiteral("Die Veranstaltung \"%1\" hat ein älteres Format ohne Verzeichnis der "
                            "Zuwendungsbestätigungen; bitte einmal im Programm öffnen, damit es sie umstellt.")
                 .arg(old));
    file.upgrade();
    file.addReceipts({second});
    QCOMPARE(file.read(false).receipts.size(), std::size_t(1));
}

void TestEvent::changesAreKept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    EventContents expected;
    expected.code = QStringLiteral("ABCD");
    create(path, expected);

    EventFile file(path, EventFile::Access::ReadWrite);
    // Each step changes the file and the expected contents alike; the file is read again by a
    // second connection, as the next start of the program would.
    const auto check = [&](const char *step) {
        EventFile reader(path, EventFile::Access::ReadOnly);
        const QStringList got = describe(reader.read());
        if (got != describe(expected))
            qWarning("after %s", step);
        QCOMPARE(got, describe(expected));
    };
    std::vector<qint64> ids;
    for (int i = 1; i <= 3; ++i) {
        StoredFile f = stored(QStringLiteral("s%1.txt").arg(i), QByteArray("0001   10:00:0") + char('0' + i),
                              QStringLiteral("2026-06-12T10:00:0%1.000Z").arg(i));
        file.addLapFile(f);
        QVERIFY(f.id > 0);
        ids.push_back(f.id);
        expected.lapFiles.push_back(f);
    }
    check("three imports");
    file.removeLapFile(ids[1]);
    expected.lapFiles.erase(expected.lapFiles.begin() + 1);
    check("removing the second");
    StoredFile again = stored(QStringLiteral("s2.txt"), "again", QStringLiteral("2026-06-12T11:00:00.000Z"));
    file.addLapFile(again);
    expected.lapFiles.push_back(again);
    check("importing after a removal");
    // expected: s1, s3, again. The last goes first; a file no longer there is refused.
    file.moveLapFileToFront(again.id);
    std::rotate(expected.lapFiles.begin(), expected.lapFiles.end() - 1, expected.lapFiles.end());
    check("the last file moved to the front");
    file.moveLapFileToFront(expected.lapFiles[1].id);
    std::rotate(expected.lapFiles.begin(), expected.lapFiles.begin() + 1, expected.lapFiles.begin() + 2);
    check("the second file moved to the front");
    QVERIFY_THROWS_EXCEPTION(EventWriteError, file.moveLapFileToFront(ids[1]));
    check("a removed file not moved");
    StoredFile fourth = stored(QStringLiteral("s4.txt"), "4", QStringLiteral("2026-06-12T11:00:01.000Z"));
    file.addLapFile(fourth);
    expected.lapFiles.push_back(fourth);
    check("importing after a move");

    StoredFile list = stored(QStringLiteral("t.csv"), "Nr\n1\n", QStringLiteral("2026-06-12T11:00:00.000Z"));
    file.setList(ListKind::Participants, list);
    expected.participants = list;
    check("a Teilnehmerliste");
    StoredFile other = stored(QStringLiteral("t2.csv"), "Nr\n2\n", QStringLiteral("2026-06-12T11:01:00.000Z"));
    file.setList(ListKind::Participants, other);
    expected.participants = other;
    check("another Teilnehmerliste");

    file.setSetting(keys::Title, QStringLiteral("Lauf"));
    file.setSetting(keys::MinLapSeconds, QStringLiteral("120"));
    file.setSetting(keys::Title, QStringLiteral("Lauf für alle"));
    expected.settings.insert(keys::Title.toString(), QStringLiteral("Lauf für alle"));
    expected.settings.insert(keys::MinLapSeconds.toString(), QStringLiteral("120"));
    check("settings");
    file.removeSetting(keys::Title);
    expected.settings.remove(keys::Title.toString());
    check("a setting removed");

    StoredFile statement =
        stored(QStringLiteral("auszug.xml"), "<Document/>", QStringLiteral("2026-07-01T08:00:00.000Z"));
    file.addStatement(statement);
    QVERIFY(statement.id > 0);
    expected.statements.push_back(statement);
    check("a bank statement");
    const QString key = QStringLiteral("2026-07-01|20,00|Oma");
    file.setAssignment(key, 0, {{3, 1500}, {1, 500}});
    expected.assignments.push_back({key, 0, {{3, 1500}, {1, 500}}});
    check("a booking split by hand");
    file.setAssignment(key, 0, {{2, 2000}});
    expected.assignments.back().shares = {{2, 2000}};
    check("the booking assigned again");
    file.setAssignment(key, 0, {});
    expected.assignments.clear();
    check("the assignment undone");

    file.removeAllLapFiles();
    expected.lapFiles.clear();
    check("starting again");
    // An import time not given is the time of the import.
    StoredFile now = stored(QStringLiteral("neu.txt"), "x");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    file.addLapFile(now);
    QVERIFY(now.storedAt >= before.addMSecs(-1) && now.storedAt <= QDateTime::currentDateTimeUtc());
    expected.lapFiles.push_back(now);
    check("an import now");
}

void TestEvent::changeIsAllOrNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    const EventContents contents = sample();
    create(path, contents);
    EventFile file(path, EventFile::Access::ReadWrite);
    {
        // Ended without commit.
        EventFile::Change change(file);
        StoredFile f = stored(QStringLiteral("x.txt"), "x");
        file.addLapFile(f);
        file.setSetting(keys::Title, QStringLiteral("anders"));
    }
    QCOMPARE(describe(EventFile(path, EventFile::Access::ReadOnly).read()), describe(contents));
    // A change that fails half way: the first part is not kept either.
    const QString message = messageOf([&] {
        EventFile::Change change(file);
        file.setSetting(keys::Title, QStringLiteral("anders"));
        StoredFile list = stored(QStringLiteral("s.csv"), "viele");
        std::vector<SponsorKey> many;
        for (int i = 0; i < 9998; ++i)
            many.push_back({QStringLiteral("S%1").arg(i), QString()});
        file.setList(ListKind::Sponsors, list, many);
        change.commit();
    });
    QCOMPARE(message,
             QStringLiteral("Für die Sponsoren dieser Liste reichen die Sponsornummern nicht: Eine "
                            "Veranstaltung vergibt höchstens 9999 Nummern, nötig wären 10003."));
    QCOMPARE(describe(EventFile(path, EventFile::Access::ReadOnly).read()), describe(contents));
    // The file takes the next change as usual.
    file.setSetting(keys::Title, QStringLiteral("danach"));
    QCOMPARE(EventFile(path, EventFile::Access::ReadOnly).read().setting(keys::Title), QStringLiteral("danach"));
}

void TestEvent::sponsorNumbering_data()
{
    QTest::addColumn<QString>("known");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("expected"); // or the error message

    QTest::newRow("first list, order of first appearance")
        << QString() << QStringLiteral("Oma|Bäckerei|Oma|Autohaus|Bäckerei")
        << QStringLiteral("1=Oma|2=Bäckerei|3=Autohaus");
    QTest::newRow("second list keeps the numbers, new ones next")
        << QStringLiteral("1=Oma|2=Bäckerei|3=Autohaus") << QStringLiteral("Autohaus|Zahnarzt|Oma|Kiosk")
        << QStringLiteral("1=Oma|2=Bäckerei|3=Autohaus|4=Zahnarzt|5=Kiosk");
    QTest::newRow("a sponsor gone keeps its number, never given again")
        << QStringLiteral("1=Oma|2=Bäckerei|3=Autohaus") << QStringLiteral("Oma|Kiosk")
        << QStringLiteral("1=Oma|2=Bäckerei|3=Autohaus|4=Kiosk");
    QTest::newRow("a sponsor back gets its old number")
        << QStringLiteral("1=Oma|2=Bäckerei|3=Autohaus|4=Kiosk") << QStringLiteral("Kiosk|Bäckerei")
        << QStringLiteral("1=Oma|2=Bäckerei|3=Autohaus|4=Kiosk");
    QTest::newRow("next after the highest, gaps stay")
        << QStringLiteral("1=Oma|7=Opa") << QStringLiteral("Neu") << QStringLiteral("1=Oma|7=Opa|8=Neu");
    QTest::newRow("name and address decide")
        << QStringLiteral("1=Oma/Weg 1") << QStringLiteral("Oma|Oma/Weg 2|Oma/Weg 1|oma/Weg 1")
        << QStringLiteral("1=Oma/Weg 1|2=Oma|3=Oma/Weg 2|4=oma/Weg 1");
    QTest::newRow("empty list") << QStringLiteral("1=Oma") << QString() << QStringLiteral("1=Oma");
    QTest::newRow("9999 is the last number")
        << QStringLiteral("9997=A") << QStringLiteral("B|C") << QStringLiteral("9997=A|9998=B|9999=C");
    QTest::newRow("no number beyond 9999")
        << QStringLiteral("9997=A") << QStringLiteral("B|C|D")
        << QStringLiteral("Für die Sponsoren dieser Liste reichen die Sponsornummern nicht: Eine Veranstaltung "
                          "vergibt höchstens 9999 Nummern, nötig wären 10000.");
    QTest::newRow("numbers given and taken out count")
        << QStringLiteral("9999=A") << QStringLiteral("A|B")
        << QStringLiteral("Für die Sponsoren dieser Liste reichen die Sponsornummern nicht: Eine Veranstaltung "
                          "vergibt höchstens 9999 Nummern, nötig wären 10000.");
}

void TestEvent::sponsorNumbering()
{
    QFETCH(QString, known);
    QFETCH(QString, list);
    QFETCH(QString, expected);
    QString got;
    const QString error = messageOf([&] { got = textOf(NumberSponsors(numberedOf(known), keysOf(list))); });
    QCOMPARE(error == QStringLiteral("no error") ? got : error, expected);
}

void TestEvent::sponsorNumbersInFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    EventContents empty;
    empty.code = QStringLiteral("WXYZ");
    create(path, empty);
    EventFile file(path, EventFile::Access::ReadWrite);
    StoredFile first = stored(QStringLiteral("s1.csv"), "eins");
    QCOMPARE(textOf(file.setList(ListKind::Sponsors, first, keysOf(QStringLiteral("Oma|Opa/Weg 1|Oma")))),
             QStringLiteral("1=Oma|2=Opa/Weg 1"));
    StoredFile second = stored(QStringLiteral("s2.csv"), "zwei");
    QCOMPARE(textOf(file.setList(ListKind::Sponsors, second, keysOf(QStringLiteral("Tante|Oma")))),
             QStringLiteral("1=Oma|2=Opa/Weg 1|3=Tante"));
    // A Teilnehmerliste numbers nobody.
    StoredFile participants = stored(QStringLiteral("t.csv"), "t");
    QCOMPARE(textOf(file.setList(ListKind::Participants, participants)), QStringLiteral("1=Oma|2=Opa/Weg 1|3=Tante"));
    // A list past the limit is refused whole: neither the list nor any number is kept.
    std::vector<SponsorKey> many = keysOf(QStringLiteral("Oma"));
    for (int i = 0; i < 9997; ++i)
        many.push_back({QStringLiteral("S%1").arg(i), QString()});
    StoredFile third = stored(QStringLiteral("s3.csv"), "drei");
    QVERIFY(messageOf([&] { file.setList(ListKind::Sponsors, third, many); }).contains(u"nötig wären 10000"));
    const EventContents after = EventFile(path, EventFile::Access::ReadOnly).read();
    QCOMPARE(textOf(after.sponsorNumbers), QStringLiteral("1=Oma|2=Opa/Weg 1|3=Tante"));
    QCOMPARE(after.sponsors->bytes, QByteArray("zwei"));
    many.pop_back();
    QCOMPARE(file.setList(ListKind::Sponsors, third, many).back().number, 9999);
}

void TestEvent::eventCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("letters and digits") << QStringLiteral("K7Q2") << true;
    QTest::newRow("every digit allowed") << QStringLiteral("2345") << true;
    QTest::newRow("lower case") << QStringLiteral("k7q2") << false;
    QTest::newRow("three characters") << QStringLiteral("K7Q") << false;
    QTest::newRow("five characters") << QStringLiteral("K7Q2A") << false;
    QTest::newRow("zero") << QStringLiteral("K0Q2") << false;
    QTest::newRow("one") << QStringLiteral("K1Q2") << false;
    QTest::newRow("letter O") << QStringLiteral("KOQ2") << false;
    QTest::newRow("letter I") << QStringLiteral("KIQ2") << false;
    QTest::newRow("umlaut") << QStringLiteral("KÄQ2") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestEvent::eventCode()
{
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(IsValidEventCode(code), valid);
    // New codes are valid and not all alike.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString fresh = NewEventCode();
        QVERIFY2(IsValidEventCode(fresh), qPrintable(fresh));
        seen.insert(fresh);
    }
    QVERIFY(seen.size() > 150);
}

void TestEvent::badFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message"); // %1: the path

    QTest::newRow("missing") << QStringLiteral("missing")
                             << QStringLiteral("Die Veranstaltung \"%1\" kann nicht geöffnet werden. ")
            + platform::systemErrorText(ENOENT);
    QTest::newRow("a folder") << QStringLiteral("folder")
                              << QStringLiteral("Die Veranstaltung \"%1\" kann nicht geöffnet werden. ")
            + platform::systemErrorText(EISDIR);
    QTest::newRow("a text file") << QStringLiteral("text")
                                 << QStringLiteral("Die Datei \"%1\" ist keine Veranstaltung.");
    QTest::newRow("an empty file") << QStringLiteral("empty")
                                   << QStringLiteral("Die Datei \"%1\" ist keine Veranstaltung.");
    QTest::newRow("an empty database") << QStringLiteral("empty database")
                                       << QStringLiteral("Die Datei \"%1\" ist keine Veranstaltung.");
    QTest::newRow("another program's database")
        << QStringLiteral("other database")
        << QStringLiteral("Die Datei \"%1\" ist keine Veranstaltung, sondern die Datenbank eines anderen Programms.");
    QTest::newRow("another application id")
        << QStringLiteral("other id")
        << QStringLiteral("Die Datei \"%1\" ist keine Veranstaltung, sondern die Datenbank eines anderen Programms.");
    QTest::newRow("a newer schema") << QStringLiteral("newer")
                                    << QStringLiteral(
                                           "Die Veranstaltung \"%1\" wurde mit einer neueren Programmversion "
                                           "gespeichert und kann mit dieser nicht geöffnet werden.");
    const QString damaged = QStringLiteral("Die Veranstaltung \"%1\" ist beschädigt.");
    QTest::newRow("no schema version") << QStringLiteral("version 0") << damaged;
    QTest::newRow("the first half only") << QStringLiteral("truncated") << damaged;
    QTest::newRow("a page overwritten") << QStringLiteral("page") << damaged;
    QTest::newRow("a trigger added") << QStringLiteral("trigger") << damaged;
    QTest::newRow("a table missing") << QStringLiteral("no table") << damaged;
    QTest::newRow("a column added") << QStringLiteral("column") << damaged;
    QTest::newRow("an invalid code") << QStringLiteral("code") << damaged;
    QTest::newRow("no event row") << QStringLiteral("no event") << damaged;
    QTest::newRow("a minimum out of range") << QStringLiteral("minimum") << damaged;
    QTest::newRow("columns not a number") << QStringLiteral("columns") << damaged;
    QTest::newRow("an invalid import time") << QStringLiteral("time") << damaged;
    QTest::newRow("a sponsor number out of range") << QStringLiteral("sponsor") << damaged;
}

void TestEvent::badFile()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x.sponsorenlauf"));
    const auto sql = [&path](const char *statements) { runSql(path, statements); };
    if (setup == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.sponsorenlauf")));
    } else if (setup == u"text") {
        writeFile(path, "0001   10:00:00   A\r\n");
    } else if (setup == u"empty") {
        writeFile(path, QByteArray());
    } else if (setup == u"empty database") {
        sql("PRAGMA user_version=1");
    } else if (setup == u"other database") {
        sql("CREATE TABLE kunden (name TEXT)");
    } else if (setup == u"other id") {
        sql("CREATE TABLE event (id INTEGER); PRAGMA application_id=1347571270; PRAGMA user_version=1");
    } else if (setup != u"missing") {
        create(path, sample());
        if (setup == u"newer") {
            sql(("PRAGMA user_version=" + QByteArray::number(event::EventSchemaVersion + 1)).constData());
        } else if (setup == u"version 0") {
            sql("PRAGMA user_version=0");
        } else if (setup == u"truncated" || setup == u"page") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (setup == u"truncated") {
                QVERIFY(f.resize(f.size() / 2));
            } else {
                // The second page holds the first table's root: a b-tree page no longer one.
                QVERIFY(f.seek(4096));
                QCOMPARE(f.write(QByteArray(4096, '\x5a')), qint64(4096));
            }
        } else if (setup == u"trigger") {
            sql("CREATE TRIGGER t AFTER INSERT ON lap_file BEGIN DELETE FROM lap_file; END");
        } else if (setup == u"no table") {
            sql("DROP TABLE bank_statement");
        } else if (setup == u"column") {
            sql("ALTER TABLE setting ADD COLUMN extra TEXT");
        } else if (setup == u"code") {
            sql("UPDATE event SET code = 'K0Q2'");
        } else if (setup == u"no event") {
            sql("DELETE FROM event");
        } else if (setup == u"minimum") {
            sql("UPDATE setting SET value = '601' WHERE key = 'min_lap_seconds'");
        } else if (setup == u"columns") {
            sql("UPDATE setting SET value = 'neun' WHERE key = 'columns'");
        } else if (setup == u"time") {
            sql("UPDATE lap_file SET imported_at = 'gestern' WHERE name = 'leer.txt'");
        } else if (setup == u"sponsor") {
            sql("PRAGMA ignore_check_constraints=ON; UPDATE sponsor SET number = 10000 WHERE number = 5");
        } else {
            QFAIL("unknown setup");
        }
    }
    message = message.arg(path);
    const QStringList before = testsupport::snapshot(dir.path());
    for (const EventFile::Access access : {EventFile::Access::ReadOnly, EventFile::Access::ReadWrite}) {
        QCOMPARE(messageOf([&] { EventFile(path, access).read(); }), message);
        // Refusing a file changes nothing in it or beside it.
        QCOMPARE(testsupport::snapshot(dir.path()), before);
    }
}

void TestEvent::damagedStoredFile_data()
{
    QTest::addColumn<QString>("names");     // the stored files whose bytes change, by name
    QTest::addColumn<bool>("onDisk");       // one byte changed in the file itself, not by SQL
    QTest::addColumn<QStringList>("texts"); // what is reported

    const QString cause = QStringLiteral(" ist beschädigt. Ihr Inhalt passt nicht mehr zu der Prüfsumme, die beim "
                                         "Speichern berechnet wurde.");
    QTest::newRow("one byte of a lap file on disk")
        << QStringLiteral("station1.txt") << true
        << QStringList{QStringLiteral("Die gespeicherte Rundendatei \"station1.txt\"") + cause};
    QTest::newRow("a lap file changed") << QStringLiteral("station2.txt") << false
                                        << QStringList{QStringLiteral("Die gespeicherte Rundendatei \"station2.txt\"")
                                                       + cause};
    QTest::newRow("the Teilnehmerliste")
        << QStringLiteral("teilnehmer.csv") << false
        << QStringList{QStringLiteral("Die gespeicherte Teilnehmerliste \"teilnehmer.csv\"") + cause};
    QTest::newRow("the Sponsorenliste")
        << QStringLiteral("sponsoren.csv") << false
        << QStringList{QStringLiteral("Die gespeicherte Sponsorenliste \"sponsoren.csv\"") + cause};
    QTest::newRow("a bank statement") << QStringLiteral("umsaetze.csv") << false
                                      << QStringList{QStringLiteral("Der gespeicherte Kontoauszug \"umsaetze.csv\"")
                                                     + cause};
    QTest::newRow("several") << QStringLiteral("camt.zip|leer.txt|sponsoren.csv") << false
                             << QStringList{QStringLiteral("Die gespeicherte Rundendatei \"leer.txt\"") + cause,
                                            QStringLiteral("Die gespeicherte Sponsorenliste \"sponsoren.csv\"") + cause,
                                            QStringLiteral("Der gespeicherte Kontoauszug \"camt.zip\"") + cause};
}

// A stored file whose bytes no longer match their checksum costs that file only: the rest of
// the event reads, the file is named, and it can be taken out.
void TestEvent::damagedStoredFile()
{
    QFETCH(QString, names);
    QFETCH(bool, onDisk);
    QFETCH(QStringList, texts);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    EventContents contents = sample();
    // A lap file long enough to find on disk and no other file's bytes inside it.
    contents.lapFiles.front().bytes = QByteArray("0001   10:00:00   A\r\n").repeated(40);
    create(path, contents);
    const QStringList damagedNames = names.split(u'|');
    EventContents expected = contents;
    const auto isDamaged = [&](const StoredFile &f) { return damagedNames.contains(f.name); };
    std::erase_if(expected.lapFiles, isDamaged);
    std::erase_if(expected.statements, isDamaged);
    if (isDamaged(*expected.participants))
        expected.participants.reset();
    if (isDamaged(*expected.sponsors))
        expected.sponsors.reset();
    if (onDisk) {
        QByteArray bytes = testsupport::readAll(path);
        const qsizetype at = bytes.indexOf(contents.lapFiles.front().bytes);
        QVERIFY(at > 0);
        bytes[at + 300] = 'B';
        writeFile(path, bytes);
    } else {
        for (const QString &name : damagedNames) {
            const QByteArray update =
                QStringLiteral("UPDATE %1 SET bytes = bytes || X'00' WHERE name = '%2'")
                    .arg(name.endsWith(u".txt")                                      ? QStringLiteral("lap_file")
                             : name == u"teilnehmer.csv" || name == u"sponsoren.csv" ? QStringLiteral("list")
                                                                                     : QStringLiteral("bank_statement"),
                         name)
                    .toUtf8();
            runSql(path, update.constData());
        }
    }
    for (const EventFile::Access access : {EventFile::Access::ReadOnly, EventFile::Access::ReadWrite}) {
        EventFile file(path, access);
        const EventContents got = file.read();
        QCOMPARE(describe(got), describe(expected));
        QStringList reported;
        for (const DamagedFile &damaged : got.damaged)
            reported << DamagedFileText(damaged);
        QCOMPARE(reported, texts);
        // Without the bytes nothing is checked, and nothing is left out.
        QCOMPARE(file.read(false).lapFiles.size(), contents.lapFiles.size());
    }
    const QString lapFile = damagedNames.filter(QStringLiteral(".txt")).value(0);
    EventFile file(path, EventFile::Access::ReadWrite);
    if (!lapFile.isEmpty()) {
        qint64 id = 0;
        for (const StoredFile &f : file.read(false).lapFiles)
            if (f.name == lapFile)
                id = f.id;
        QCOMPARE(messageOf([&] { file.lapFileBytes(id); }), texts.front());
    }
    for (const DamagedFile &damaged : file.read().damaged)
        file.removeStoredFile(damaged.kind, damaged.id);
    const EventContents after = EventFile(path, EventFile::Access::ReadOnly).read();
    QVERIFY(after.damaged.empty());
    QCOMPARE(describe(after), describe(expected));
    // An id that names no such file is refused and changes nothing.
    QVERIFY(messageOf([&] {
                file.removeStoredFile(StoredKind::Statement, 999);
            }).startsWith(QStringLiteral("Die Änderung wurde nicht gespeichert.")));
    QCOMPARE(describe(EventFile(path, EventFile::Access::ReadOnly).read()), describe(expected));
}

void TestEvent::readOnlyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    create(path, sample());
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Refused for a window, also for root, whose access() ignores the mark.
    QCOMPARE(messageOf([&] { EventFile(path, EventFile::Access::ReadWrite); }),
             QStringLiteral("Die Veranstaltung \"%1\" kann nicht geändert werden. Die Datei ist schreibgeschützt")
                 .arg(path));
    // The batch tool reads it.
    QCOMPARE(describe(EventFile(path, EventFile::Access::ReadOnly).read()), describe(sample()));
    // What a read-only file is counts before that it is read-only.
    const QString text = writeFile(dir.filePath(QStringLiteral("text.sponsorenlauf")), "kein SQLite");
    QVERIFY(QFile::setPermissions(text, QFile::ReadOwner));
    QCOMPARE(messageOf([&] { EventFile(text, EventFile::Access::ReadWrite); }),
             QStringLiteral("Die Datei \"%1\" ist keine Veranstaltung.").arg(text));
    // A file opened for reading takes no change.
    EventFile reader(path, EventFile::Access::ReadOnly);
    QCOMPARE(
        messageOf([&] { reader.setSetting(keys::Title, QStringLiteral("x")); }),
        QStringLiteral("Die Änderung wurde nicht gespeichert. Die Veranstaltung \"%1\" ist nur zum Lesen geöffnet.")
            .arg(path));
}

void TestEvent::readOnlyFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("lesen"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lesen")));
    const QString path = folder + QStringLiteral("/fest.sponsorenlauf");
    create(path, sample());
    // SQLite writes its journal beside the file, so the folder must take files too. As a user
    // other than root, who may write anywhere.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    const QString result = inChild([&]() -> QString {
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            return QStringLiteral("cannot change the user");
        const QString write = messageOf([&] { EventFile(path, EventFile::Access::ReadWrite); });
        const QString read = messageOf([&] { EventFile(path, EventFile::Access::ReadOnly).read(); });
        return write + u'|' + read;
    });
    QCOMPARE(result,
             QStringLiteral("Die Veranstaltung \"%1\" kann nicht geändert werden. In ihren Ordner kann nicht "
                            "geschrieben werden: %2|no error")
                 .arg(path, platform::systemErrorText(EACCES)));
}

void TestEvent::readWhileWindowWrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    create(path, sample());
    EventLock lock(path);
    EventFile window(path, EventFile::Access::ReadWrite);
    {
        // A change under way: a reader sees the state before it.
        EventFile::Change change(window);
        StoredFile f = stored(QStringLiteral("neu.txt"), "neu");
        window.addLapFile(f);
        QCOMPARE(describe(EventFile(path, EventFile::Access::ReadOnly).read()), describe(sample()));
        change.commit();
    }
    QCOMPARE(EventFile(path, EventFile::Access::ReadOnly).read().lapFiles.back().name, QStringLiteral("neu.txt"));
}

void TestEvent::readingLeavesNoTrace_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message"); // %1: the path; empty: read
    QTest::newRow("rollback journal") << QStringLiteral("delete") << QString();
    QTest::newRow("write-ahead log") << QStringLiteral("wal") << QString();
    QTest::newRow("write-ahead log, empty log beside") << QStringLiteral("empty log") << QString();
    QTest::newRow("write-ahead log, changes in the log")
        << QStringLiteral("live log")
        << QStringLiteral("Die Veranstaltung \"%1\" ist gerade in einem anderen Programm geöffnet, oder ihre letzten "
                          "Änderungen stehen noch in der Datei \"%1-wal\". Sie kann erst wieder gelesen werden, wenn "
                          "sie einmal im Programmfenster geöffnet wurde.");
}

// Reading an event adds nothing beside it and changes nothing in it, whatever its journal.
void TestEvent::readingLeavesNoTrace()
{
    QFETCH(QString, mode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    create(path, sample());
    std::optional<sql::Connection> writer;
    if (mode != u"delete")
        runSql(path, "PRAGMA journal_mode=WAL");
    if (mode == u"empty log")
        writeFile(path + QStringLiteral("-wal"), QByteArray());
    if (mode == u"live log") {
        writer.emplace(path, SQLITE_OPEN_READWRITE);
        writer->exec("UPDATE setting SET value = 'neu' WHERE key = 'title'");
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
    }
    const QStringList before = testsupport::snapshot(dir.path());
    const QDateTime modified = QFileInfo(path).lastModified();
    QTest::qSleep(20); // so that a write would show in the time
    const QString got = messageOf([&] {
        EventFile file(path, EventFile::Access::ReadOnly);
        QCOMPARE(describe(file.read()), describe(sample()));
        QCOMPARE(file.lapFileBytes(file.read(false).lapFiles.front().id), sample().lapFiles.front().bytes);
    });
    QCOMPARE(got, message.isEmpty() ? QStringLiteral("no error") : message.arg(path));
    QCOMPARE(testsupport::snapshot(dir.path()), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    if (mode == u"wal") {
        // The window makes it a file of a rollback journal again.
        EventFile window(path, EventFile::Access::ReadWrite);
        QCOMPARE(describe(window.read()), describe(sample()));
    }
}

// A change cut off by a crash: a reader that may not roll it back says so, a file that may not
// be changed says that, and the first window to open it rolls it back to the state before.
void TestEvent::interruptedChange()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    create(path, sample());
    const QString crashed = inChild([&]() -> QString {
        EventFile file(path, EventFile::Access::ReadWrite);
        EventFile::Change change(file);
        file.removeLapFile(file.read(false).lapFiles.front().id);
        // More than SQLite's page cache holds, so that pages reach the file before the commit.
        StoredFile big = stored(QStringLiteral("gross.txt"), QByteArray(8 * 1024 * 1024, 'x'));
        file.addLapFile(big);
        // Ends without rolling back, as a killed process would.
        ::_exit(QFile::exists(path + QStringLiteral("-journal")) ? 0 : 3);
    });
    QCOMPARE(crashed, QString());
    QCOMPARE(messageOf([&] { EventFile(path, EventFile::Access::ReadOnly); }),
             QStringLiteral("Die Veranstaltung \"%1\" wurde bei einer Änderung unterbrochen und kann erst wieder "
                            "gelesen werden, wenn sie einmal im Programmfenster geöffnet wurde.")
                 .arg(path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    QCOMPARE(messageOf([&] { EventFile(path, EventFile::Access::ReadWrite); }),
             QStringLiteral("Die Veranstaltung \"%1\" kann nicht geändert werden. Die Datei ist schreibgeschützt")
                 .arg(path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(describe(EventFile(path, EventFile::Access::ReadWrite).read()), describe(sample()));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("fest.sponsorenlauf")});
    QCOMPARE(describe(EventFile(path, EventFile::Access::ReadOnly).read()), describe(sample()));
}

void TestEvent::fullDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("klein"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("klein")));
    const QString path = folder + QStringLiteral("/fest.sponsorenlauf");
    const QString result = inChild([&]() -> QString {
        if (const std::optional<QString> error = testsupport::mountSmallFileSystem(folder, 256 * 1024))
            return QStringLiteral("skip: ") + *error;
        QStringList out;
        create(path, sample());
        const QStringList before = testsupport::snapshot(folder);
        EventFile file(path, EventFile::Access::ReadWrite);
        StoredFile big = stored(QStringLiteral("gross.txt"), QByteArray(400 * 1024, 'x'));
        out << messageOf([&] { file.addLapFile(big); });
        // The file holds the state before, and nothing was left beside it.
        out << (describe(EventFile(path, EventFile::Access::ReadOnly).read()) == describe(sample())
                    ? QStringLiteral("state kept")
                    : QStringLiteral("state changed"));
        out << (testsupport::snapshot(folder) == before ? QStringLiteral("nothing beside")
                                                        : testsupport::snapshot(folder).join(u','));
        // A small change still fits.
        file.setSetting(keys::Title, QStringLiteral("klein"));
        out << EventFile(path, EventFile::Access::ReadOnly).read().setting(keys::Title).value_or(QString());
        // A new event that does not fit leaves nothing.
        const QString second = folder + QStringLiteral("/zweite.sponsorenlauf");
        out << messageOf([&] {
            EventContents contents = sample();
            contents.lapFiles.push_back(big);
            create(second, contents);
        });
        out << (QFile::exists(second) ? QStringLiteral("left") : QStringLiteral("no file"));
        out << (testsupport::snapshot(folder).size() == before.size() ? QStringLiteral("no temporary file")
                                                                      : testsupport::snapshot(folder).join(u','));
        return out.join(u'\n');
    });
    if (result.startsWith(QStringLiteral("skip: ")))
        QSKIP(qPrintable(result.mid(6)));
    const QString full = platform::systemErrorText(ENOSPC);
    QCOMPARE(result.split(u'\n'),
             QStringList({QStringLiteral("Die Änderung wurde nicht gespeichert. Die Veranstaltung \"%1\" kann nicht "
                                         "geändert werden. %2")
                              .arg(path, full),
                          QStringLiteral("state kept"), QStringLiteral("nothing beside"), QStringLiteral("klein"),
                          QStringLiteral("Die Veranstaltung \"%1/zweite.sponsorenlauf\" kann nicht angelegt werden. %2")
                              .arg(folder, full),
                          QStringLiteral("no file"), QStringLiteral("no temporary file")}));
}

void TestEvent::errorCauses_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("systemErrno");
    QTest::addColumn<QString>("where"); // "there": file and folder there; "no file"; "no folder"
    QTest::addColumn<QString>("cause"); // %1: the folder

    QTest::newRow("I/O error without a reason") << SQLITE_IOERR << 0 << u"there"_s << platform::systemErrorText(EIO);
    QTest::newRow("short read") << SQLITE_IOERR_SHORT_READ << 0 << u"there"_s << platform::systemErrorText(EIO);
    QTest::newRow("write error with a reason")
        << SQLITE_IOERR_WRITE << ENOSPC << u"there"_s << platform::systemErrorText(ENOSPC);
    QTest::newRow("disk full") << SQLITE_FULL << 0 << u"there"_s << platform::systemErrorText(ENOSPC);
    QTest::newRow("read-only file") << SQLITE_READONLY << 0 << u"there"_s << u"Die Datei ist schreibgeschützt"_s;
    QTest::newRow("read-only, folder deleted")
        << SQLITE_READONLY_DBMOVED << 0 << u"no folder"_s << u"Ihr Ordner \"%1\" ist nicht mehr vorhanden"_s;
    QTest::newRow("I/O error, folder deleted")
        << SQLITE_IOERR_FSTAT << ENOENT << u"no folder"_s << u"Ihr Ordner \"%1\" ist nicht mehr vorhanden"_s;
    QTest::newRow("cannot open, file deleted")
        << SQLITE_CANTOPEN << ENOENT << u"no file"_s
        << u"Die Datei ist nicht mehr vorhanden; sie wurde gelöscht oder verschoben"_s;
    QTest::newRow("file moved away") << SQLITE_READONLY_DBMOVED << 0 << u"there"_s
                                     << u"Die Datei wurde seit dem Öffnen ersetzt oder verschoben"_s;
    QTest::newRow("busy") << SQLITE_BUSY << 0 << u"there"_s << u"Ein anderes Programm ändert sie gerade"_s;
    QTest::newRow("a check failed") << SQLITE_CONSTRAINT_CHECK << 0 << u"there"_s
                                    << u"Ein Wert liegt außerhalb dessen, was sie aufnehmen kann"_s;
    QTest::newRow("no such row") << SQLITE_NOTFOUND << 0 << u"there"_s
                                 << u"Die gespeicherte Datei gibt es in ihr nicht"_s;
    QTest::newRow("anything else") << SQLITE_INTERNAL << 0 << u"there"_s
                                   << u"Die Datenbank meldet den unerwarteten Fehler 2"_s;
}

// Every failure is told in German and names the real cause; SQLite's English never shows.
void TestEvent::errorCauses()
{
    QFETCH(int, code);
    QFETCH(int, systemErrno);
    QFETCH(QString, where);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"lauf"_s);
    QVERIFY(QDir(dir.path()).mkdir(u"lauf"_s));
    const QString path = folder + u"/fest.sponsorenlauf"_s;
    if (where == u"there")
        writeFile(path, "x");
    else if (where == u"no folder")
        QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(EventErrorCause(code, systemErrno, path), cause.arg(folder));
    for (int primary = 1; primary <= SQLITE_WARNING; ++primary)
        QVERIFY2(!EventErrorCause(primary, 0, path).contains(QString::fromUtf8(sqlite3_errstr(primary))),
                 sqlite3_errstr(primary));
}

void TestEvent::goneWhileOpen_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("folder deleted") << u"folder"_s;
    QTest::newRow("file deleted") << u"file"_s;
}

// The event's folder or file deleted while a window has it open: a change says so.
void TestEvent::goneWhileOpen()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"lauf"_s);
    QVERIFY(QDir(dir.path()).mkdir(u"lauf"_s));
    const QString path = folder + u"/fest.sponsorenlauf"_s;
    create(path, sample());
    EventFile file(path, EventFile::Access::ReadWrite);
    if (what == u"folder")
        QVERIFY(QDir(folder).removeRecursively());
    else
        QVERIFY(QFile::remove(path));
    const QString cause = what == u"folder"
        ? u"Ihr Ordner \"%1\" ist nicht mehr vorhanden"_s.arg(folder)
        : u"Die Datei ist nicht mehr vorhanden; sie wurde gelöscht oder verschoben"_s;
    QCOMPARE(messageOf([&] { file.setSetting(keys::Title, u"neu"_s); }),
             u"Die Änderung wurde nicht gespeichert. Die Veranstaltung \"%1\" kann nicht geändert werden. %2"_s.arg(
                 path, cause));
}

void TestEvent::lock()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    create(path, sample());
    const QString refused =
        QStringLiteral("Die Veranstaltung \"%1\" ist bereits in einem anderen Fenster geöffnet.").arg(path);
    {
        EventLock first(path);
        QVERIFY(QFile::exists(path + QStringLiteral(".lock")));
        QCOMPARE(messageOf([&] { EventLock second(path); }), refused);
        // Another process is refused as well.
        QCOMPARE(inChild([&] { return messageOf([&] { EventLock second(path); }); }), refused);
    }
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    QCOMPARE(messageOf([&] { EventLock again(path); }), QStringLiteral("no error"));

    // A lock whose window was killed: its process is gone, the lock is taken over.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    QVERIFY(gone > 0);
    int status = 0;
    QCOMPARE(::waitpid(gone, &status, 0), gone);
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    writeFile(path + QStringLiteral(".lock"),
              QByteArray::number(gone) + "\nsponsorenlauf\n" + host + "\n" + QSysInfo::machineUniqueId() + "\n");
    QCOMPARE(messageOf([&] { EventLock taken(path); }), QStringLiteral("no error"));

    // A lock of another computer cannot be checked: refused, saying where and what to do.
    writeFile(path + QStringLiteral(".lock"), "4242\nsponsorenlauf\nschulrechner-7\n");
    QCOMPARE(messageOf([&] { EventLock other(path); }),
             refused
                 + QStringLiteral(" Sie ist auf dem Rechner \"schulrechner-7\" geöffnet. Ist das Fenster dort längst "
                                  "geschlossen, löschen Sie die Datei \"%1.lock\".")
                       .arg(path));
}

void TestEvent::lockUnderAnotherName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("symbolic link") << QStringLiteral("link");
    QTest::newRow("link to the folder") << QStringLiteral("folder link");
    QTest::newRow("hard link") << QStringLiteral("hard link");
    QTest::newRow("dots in the path") << QStringLiteral("dots");
    QTest::newRow("relative path") << QStringLiteral("relative");
}

// However the second window names the file, it is refused, in this process and in another; and
// the window's hand laps can no longer be overwritten by a window that took it for another file.
void TestEvent::lockUnderAnotherName()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lauf")));
    const QString path = dir.filePath(QStringLiteral("lauf/real.sponsorenlauf"));
    create(path, sample());
    QString other;
    if (name == u"link") {
        other = dir.filePath(QStringLiteral("verweis.sponsorenlauf"));
        QVERIFY(QFile::link(path, other));
    } else if (name == u"folder link") {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("lauf")), dir.filePath(QStringLiteral("kurz"))));
        other = dir.filePath(QStringLiteral("kurz/real.sponsorenlauf"));
    } else if (name == u"hard link") {
        other = dir.filePath(QStringLiteral("zweiter-name.sponsorenlauf"));
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    } else if (name == u"dots") {
        other = dir.filePath(QStringLiteral("lauf/./../lauf//real.sponsorenlauf"));
    } else {
        QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("lauf"))));
        other = QStringLiteral("real.sponsorenlauf");
    }
    const QString refused =
        QStringLiteral("Die Veranstaltung \"%1\" ist bereits in einem anderen Fenster geöffnet.").arg(other);
    {
        EventLock first(path);
        QCOMPARE(messageOf([&] { EventLock second(other); }), refused);
        QCOMPARE(inChild([&] { return messageOf([&] { EventLock second(other); }); }), refused);
    }
    // Opened first under the other name, the file's own name is refused as well.
    {
        EventLock first(other);
        QCOMPARE(inChild([&] { return messageOf([&] { EventLock second(path); }); }),
                 QStringLiteral("Die Veranstaltung \"%1\" ist bereits in einem anderen Fenster geöffnet.").arg(path));
    }
    QCOMPARE(messageOf([&] { EventLock again(other); }), QStringLiteral("no error"));
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
}

// An event saved under a new name is locked as soon as it exists, also by the system's lock.
void TestEvent::lockOfANewFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("neu.sponsorenlauf"));
    EventLock lock(path);
    create(path, sample());
    lock.lockFileInPlace();
    const QString hard = dir.filePath(QStringLiteral("anders.sponsorenlauf"));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(hard).constData()), 0);
    QCOMPARE(inChild([&] { return messageOf([&] { EventLock second(hard); }); }),
             QStringLiteral("Die Veranstaltung \"%1\" ist bereits in einem anderen Fenster geöffnet.").arg(hard));
}

void TestEvent::newEventFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("target exists") << QStringLiteral("exists");
    QTest::newRow("not committed") << QStringLiteral("abandoned");
    QTest::newRow("target appears meanwhile") << QStringLiteral("appears");
    QTest::newRow("replacing when asked to") << QStringLiteral("replace");
}

void TestEvent::newEventFile()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    const QString exists =
        QStringLiteral("Die Datei \"%1\" gibt es schon; eine neue Veranstaltung ersetzt keine vorhandene Datei.")
            .arg(path);
    if (how == u"exists") {
        writeFile(path, "alt");
        QCOMPARE(messageOf([&] { NewEventFile file(path, QStringLiteral("ABCD")); }), exists);
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("fest.sponsorenlauf")});
        QCOMPARE(testsupport::readAll(path), QByteArray("alt"));
    } else if (how == u"abandoned") {
        {
            NewEventFile file(path, QStringLiteral("ABCD"));
            file.addContents(sample());
            // Only the temporary file and its journal, hidden.
            QVERIFY(!entriesOf(dir.path()).isEmpty());
            for (const QString &entry : entriesOf(dir.path()))
                QVERIFY2(entry.startsWith(u'.'), qPrintable(entry));
        }
        QCOMPARE(entriesOf(dir.path()), QStringList());
    } else if (how == u"appears") {
        QCOMPARE(messageOf([&] {
                     NewEventFile file(path, QStringLiteral("ABCD"));
                     file.addContents(sample());
                     writeFile(path, "dazwischen");
                     file.commit();
                 }),
                 exists);
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("fest.sponsorenlauf")});
        QCOMPARE(testsupport::readAll(path), QByteArray("dazwischen"));
    } else {
        writeFile(path, "alt");
        NewEventFile file(path, QStringLiteral("ABCD"), NewEventFile::Existing::Replace);
        file.addContents(sample());
        file.commit();
        EventContents expected = sample();
        expected.code = QStringLiteral("ABCD");
        QCOMPARE(describe(EventFile(path, EventFile::Access::ReadOnly).read()), describe(expected));
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("fest.sponsorenlauf")});
    }
}

// A process changing the event is killed at random moments. Every time, the file opens and
// holds the state of a whole change, the last one reported or the one after it, never a mix:
// the checksum of all lap files, written in the same transaction, says which.
void TestEvent::killedWhileChanging()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    EventContents empty;
    empty.code = QStringLiteral("K7LL");
    create(path, empty);
    QRandomGenerator random(20260612);
    int lastDone = 0;
    int midChange = 0;
    int refusedReads = 0;
    // At least 30 kills, and enough of them in the middle of a change to mean something.
    for (int round = 0; round < 30 || (midChange < 5 && round < 200); ++round) {
        QProcess helper;
        helper.start(QStringLiteral(KILL_HELPER), {path, QString::number(1024 * 1024)});
        QVERIFY(helper.waitForStarted());
        QVERIFY2(helper.waitForReadyRead(30000), qPrintable(QString::fromLocal8Bit(helper.readAllStandardError())));
        QTest::qWait(random.bounded(20, 400));
        QCOMPARE(::kill(pid_t(helper.processId()), SIGKILL), 0);
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        for (const QByteArray &line : helper.readAllStandardOutput().split('\n'))
            if (line.startsWith("done "))
                lastDone = line.mid(5).toInt();
        if (QFile::exists(path + QStringLiteral("-journal")))
            ++midChange;

        // A reader that may not roll the interrupted change back says so, or reads a whole state.
        const QString readOnly = messageOf([&] { EventFile(path, EventFile::Access::ReadOnly).read(); });
        if (readOnly != QStringLiteral("no error")) {
            ++refusedReads;
            QCOMPARE(readOnly,
                     QStringLiteral("Die Veranstaltung \"%1\" wurde bei einer Änderung unterbrochen und "
                                    "kann erst wieder gelesen werden, wenn sie einmal im Programmfenster "
                                    "geöffnet wurde.")
                         .arg(path));
        }
        EventFile file(path, EventFile::Access::ReadWrite);
        const EventContents contents = file.read();
        const QString probe = contents.setting(u"probe").value_or(QStringLiteral("0:"));
        const int state = probe.section(u':', 0, 0).toInt();
        QVERIFY2(
            state == lastDone || state == lastDone + 1,
            qPrintable(QStringLiteral("round %1: state %2, last reported %3").arg(round).arg(state).arg(lastDone)));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const StoredFile &f : contents.lapFiles)
            hash.addData(f.bytes);
        if (state > 0)
            QCOMPARE(probe.section(u':', 1), QString::fromLatin1(hash.result().toHex()));
        QCOMPARE(int(contents.lapFiles.size()), std::min(state, 4));
        for (std::size_t i = 0; i < contents.lapFiles.size(); ++i)
            QCOMPARE(contents.lapFiles[i].name,
                     QStringLiteral("station%1.txt").arg(state - int(contents.lapFiles.size()) + 1 + int(i)));
        lastDone = state;
    }
    QVERIFY(lastDone > 0);
    QVERIFY(midChange >= 5);
    qInfo("%d kills interrupted a change; %d times a reader was told to open it in the window first", midChange,
          refusedReads);
}

// A process that upgrades a file of the first version and then changes it is killed at random
// moments: every time the file opens, whole, of either version, with the contents it had or
// those of the change reported.
void TestEvent::killedWhileUpgrading()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    QRandomGenerator random(20261218);
    int upgraded = 0;
    for (int round = 0; round < 12; ++round) {
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral(TEST_DATA "/event/version1.sponsorenlauf"), path));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QProcess helper;
        helper.start(QStringLiteral(KILL_HELPER), {QStringLiteral("--upgrade"), path, QString::number(256 * 1024)});
        QVERIFY(helper.waitForStarted());
        QTest::qWait(random.bounded(0, 300));
        QCOMPARE(::kill(pid_t(helper.processId()), SIGKILL), 0);
        QVERIFY(helper.waitForFinished(30000));
        int lastDone = 0;
        for (const QByteArray &line : helper.readAllStandardOutput().split('\n'))
            if (line.startsWith("done "))
                lastDone = line.mid(5).toInt();

        EventFile file(path, EventFile::Access::ReadWrite);
        const EventContents contents = file.read();
        QVERIFY(contents.damaged.empty());
        const QString probe = contents.setting(u"probe").value_or(QStringLiteral("0:"));
        const int state = probe.section(u':', 0, 0).toInt();
        QVERIFY(state == lastDone || state == lastDone + 1);
        if (file.version() == EventSchemaVersion)
            ++upgraded;
        else
            QCOMPARE(file.version(), int(SchemaFirst));
        if (state == 0) {
            // Upgraded or not, what the file held.
            QCOMPARE(describe(contents), describe(sample()));
        } else {
            QCOMPARE(file.version(), int(EventSchemaVersion));
            QCryptographicHash hash(QCryptographicHash::Sha256);
            for (const StoredFile &f : contents.lapFiles)
                hash.addData(f.bytes);
            QCOMPARE(probe.section(u':', 1), QString::fromLatin1(hash.result().toHex()));
        }
    }
    QVERIFY(upgraded > 0);
}

namespace {

// Starts a run making a new event at target and waits until its temporary file is half written.
bool startMaking(QProcess &helper, const QString &target)
{
    helper.start(QStringLiteral(KILL_HELPER), {QStringLiteral("--new"), target, QString::number(4 * 1024 * 1024)});
    return helper.waitForStarted() && helper.waitForReadyRead(30000) && helper.readAllStandardOutput() == "ready\n";
}

bool kill(QProcess &helper)
{
    return ::kill(pid_t(helper.processId()), SIGKILL) == 0 && helper.waitForFinished(30000)
        && helper.exitStatus() == QProcess::CrashExit;
}

} // namespace

// A run killed while it makes a new event leaves its temporary file and journal; the next run
// that makes or opens an event in that folder removes them, but never a file in use by a run
// still alive, nor a file that only looks like one of ours, nor anything when it only reads.
void TestEvent::leftoversOfKilledRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto temporaries = [&dir] {
        return entriesOf(dir.path()).filter(QRegularExpression(QStringLiteral("^\\.(erste|zweite|dritte)")));
    };
    const QStringList foreign{QStringLiteral(".notizen.txt.0123abcd.tmp"), QStringLiteral(".leer.0123abcd.tmp-journal"),
                              QStringLiteral("fest.sponsorenlauf.tmp"), QStringLiteral(".fest.sponsorenlauf.tmp")};
    writeFile(dir.filePath(foreign[0]), "Notizen, die ein anderes Programm gerade schreibt");
    writeFile(dir.filePath(foreign[1]), "kein Journal");
    writeFile(dir.filePath(foreign[2]), QByteArray());
    writeFile(dir.filePath(foreign[3]), QByteArray());

    QProcess killed;
    QVERIFY(startMaking(killed, dir.filePath(QStringLiteral("erste.sponsorenlauf"))));
    QVERIFY(kill(killed));
    const QStringList left = temporaries();
    QCOMPARE(left.size(), 2);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\.erste\\.sponsorenlauf\\.[0-9a-f]{8}\\.tmp$")).match(left[0]).hasMatch(),
        qPrintable(left[0]));
    QCOMPARE(left[1], left[0] + QStringLiteral("-journal"));

    QProcess alive;
    QVERIFY(startMaking(alive, dir.filePath(QStringLiteral("zweite.sponsorenlauf"))));
    const QStringList aliveFiles = temporaries().filter(QStringLiteral(".zweite."));
    QCOMPARE(aliveFiles.size(), 2);

    // Making an event removes the killed run's leftovers, not those of the run still alive.
    create(dir.filePath(QStringLiteral("fest.sponsorenlauf")), sample());
    QCOMPARE(temporaries(), aliveFiles);
    // Once that one is killed too, reading an event there still changes nothing.
    QVERIFY(kill(alive));
    EventFile(dir.filePath(QStringLiteral("fest.sponsorenlauf")), EventFile::Access::ReadOnly).read();
    QCOMPARE(temporaries(), aliveFiles);
    // A window opening an event in the folder removes them.
    EventFile(dir.filePath(QStringLiteral("fest.sponsorenlauf")), EventFile::Access::ReadWrite).read();
    QCOMPARE(temporaries(), QStringList());
    for (const QString &name : foreign)
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
    QCOMPARE(testsupport::readAll(dir.filePath(foreign[0])),
             QByteArray("Notizen, die ein anderes Programm gerade schreibt"));

    // An orphaned journal of ours goes; a run in progress in this process is left alone.
    QProcess third;
    QVERIFY(startMaking(third, dir.filePath(QStringLiteral("dritte.sponsorenlauf"))));
    QVERIFY(kill(third));
    const QString orphan = temporaries().filter(QStringLiteral("-journal")).value(0);
    QVERIFY(!orphan.isEmpty());
    QVERIFY(QFile::remove(dir.filePath(orphan.chopped(8))));
    NewEventFile making(dir.filePath(QStringLiteral("dritte.sponsorenlauf")), QStringLiteral("ABCD"));
    making.addContents(sample());
    const QString mine = platform::fromNativeName(making.tempPath());
    QVERIFY(!QFile::exists(dir.filePath(orphan)));
    RemoveLeftoverTempFiles(dir.path());
    QVERIFY(QFile::exists(mine));
    making.commit();
    QCOMPARE(temporaries(), QStringList());
}

QTEST_GUILESS_MAIN(TestEvent)
#include "test_event.moc"
