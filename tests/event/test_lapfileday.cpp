// What the event keeps of a lap file on the day of the run: where a watched station's file
// stands, the laps typed by hand and a clock correction, each change written at once and whole.
#include "event/eventdata.h"
#include "event/eventfile.h"
#include "platform/errors.h"

#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <functional>

using namespace event;
using namespace Qt::StringLiterals;

namespace {

StoredFile lapFile(const QString &name, const QByteArray &bytes)
{
    StoredFile file;
    file.name = name;
    file.path = u"/media/stick/"_s + name;
    file.bytes = bytes;
    file.storedAt = QDateTime(QDate(2026, 6, 12), QTime(9, 0), Qt::UTC);
    return file;
}

QString describe(const StoredFile &f)
{
    return u"%1 hand=%2 offset=%3 watch=%4 last=%5 bytes=%6"_s.arg(f.name)
        .arg(f.byHand)
        .arg(f.clockOffsetSeconds)
        .arg(f.watchPosition ? QString::number(*f.watchPosition) : u"-"_s)
        .arg(f.lastDataAt.isValid() ? f.lastDataAt.toUTC().toString(Qt::ISODateWithMs) : u"-"_s)
        .arg(QString::fromLatin1(f.bytes));
}

QStringList lapFilesOf(const QString &path)
{
    EventFile reader(path, EventFile::Access::ReadOnly);
    QStringList out;
    for (const StoredFile &f : reader.read(true).lapFiles)
        out.append(describe(f));
    return out;
}

} // namespace

class TestLapFileDay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keptWithTheFile();
    void changesWrittenAtOnce();
    void takesAppendChunks();
    void refusedChangeLeavesTheFile_data();
    void refusedChangeLeavesTheFile();
};

// A new event made from contents (saving the window's work, the batch tool) keeps all of it.
void TestLapFileDay::keptWithTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    EventContents contents;
    contents.code = u"K7Q2"_s;
    StoredFile watched = lapFile(u"station3.txt"_s, "0001   10:00:00   C\r\n");
    watched.watchPosition = 21;
    watched.lastDataAt = QDateTime(QDate(2026, 6, 12), QTime(10, 42, 17, 5), Qt::UTC);
    watched.clockOffsetSeconds = -3600;
    StoredFile hand = lapFile(u"handerfassung.txt"_s, "0042   10:15:00   H\r\n");
    hand.byHand = true;
    hand.path = u"handerfassung.txt"_s;
    StoredFile plain = lapFile(u"station2.txt"_s, "0002   10:00:00   B\r\n");
    plain.clockOffsetSeconds = 3600;
    contents.lapFiles = {watched, hand, plain};
    contents.settings.insert(keys::SilentMinutes.toString(), u"12"_s);
    {
        NewEventFile file(path, contents.code);
        file.addContents(contents);
        file.commit();
    }
    QCOMPARE(lapFilesOf(path), (QStringList{describe(watched), describe(hand), describe(plain)}));
    EventFile reader(path, EventFile::Access::ReadOnly);
    QCOMPARE(reader.read(false).intSetting(keys::SilentMinutes), std::optional<int>(12));
}

void TestLapFileDay::changesWrittenAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    {
        NewEventFile file(path, u"K7Q2"_s);
        file.commit();
    }
    EventFile file(path, EventFile::Access::ReadWrite);
    StoredFile station = lapFile(u"station3.txt"_s, "0001   10:00:00   C\r\n");
    station.watchPosition = 21;
    file.addLapFile(station);
    StoredFile other = lapFile(u"station1.txt"_s, "0009   10:00:00   A\r\n");
    file.addLapFile(other);

    // A take: the bytes with the lines after them, the position and the time, read back by a
    // second connection as after a crash; the checksum fits the new bytes.
    station.bytes += "0002   10:00:04   C\r\n";
    station.watchPosition = 42;
    station.lastDataAt = QDateTime(QDate(2026, 6, 12), QTime(10, 0, 5), Qt::UTC);
    file.setLapFileBytes(station.id, station.bytes, station.watchPosition, station.lastDataAt);
    QCOMPARE(lapFilesOf(path), (QStringList{describe(station), describe(other)}));
    QCOMPARE(file.lapFileBytes(station.id), station.bytes);

    // "Beobachten beenden", then a correction: the bytes stay.
    file.setLapFileWatch(station.id, std::nullopt, station.lastDataAt);
    station.watchPosition.reset();
    file.setLapFileClockOffset(station.id, 12);
    station.clockOffsetSeconds = 12;
    QCOMPARE(lapFilesOf(path), (QStringList{describe(station), describe(other)}));

    // A hand entry taken back: the bytes get shorter.
    file.setLapFileBytes(other.id, QByteArray(), std::nullopt, QDateTime());
    other.bytes.clear();
    QCOMPARE(lapFilesOf(path), (QStringList{describe(station), describe(other)}));
}

namespace {

// The lap file's stored bytes and its chunks' bytes, as the file holds them.
QStringList storedParts(const QString &path)
{
    sqlite3 *db = nullptr;
    QStringList out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *rows = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT 'base ' || id, bytes FROM lap_file UNION ALL "
                           "SELECT 'chunk ' || lap_file || '.' || position, bytes FROM lap_file_chunk ORDER BY 1",
                           -1, &rows, nullptr);
        while (rows && sqlite3_step(rows) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 0))) + u' '
                    + QString::fromLatin1(static_cast<const char *>(sqlite3_column_blob(rows, 1)),
                                          sqlite3_column_bytes(rows, 1));
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return out;
}

void runSql(const QString &path, const char *statements)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// Each take writes only its new bytes, as a chunk of their own; reading puts them back behind
// the stored bytes. Replacing the bytes (a hand entry taken back) or taking the file out takes
// its chunks with it, so a later file under the same id starts clean; a damaged chunk costs
// its file only.
void TestLapFileDay::takesAppendChunks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    {
        NewEventFile file(path, u"K7Q2"_s);
        file.commit();
    }
    EventFile file(path, EventFile::Access::ReadWrite);
    QCOMPARE(file.version(), int(EventSchemaVersion));
    StoredFile station = lapFile(u"station3.txt"_s, "0001   10:00:00   C\r\n");
    file.addLapFile(station);
    StoredFile other = lapFile(u"station1.txt"_s, "0009   10:00:00   A\r\n");
    file.addLapFile(other);

    const QByteArray first = "0002   10:00:04   C\r\n";
    const QByteArray second = "0003   10:00:09   C\r\n0004   10:00:10   C\r\n";
    file.appendLapFileBytes(station.id, first, 42, station.storedAt);
    file.appendLapFileBytes(station.id, second, 84, station.storedAt.addSecs(5));
    station.bytes += first + second;
    station.watchPosition = 84;
    station.lastDataAt = station.storedAt.addSecs(5);
    QCOMPARE(lapFilesOf(path), (QStringList{describe(station), describe(other)}));
    QCOMPARE(file.lapFileBytes(station.id), station.bytes);
    const QString s = QString::number(station.id);
    const QString o = QString::number(other.id);
    QCOMPARE(
        storedParts(path),
        (QStringList{u"base "_s + s + u" 0001   10:00:00   C\r\n"_s, u"base "_s + o + u" 0009   10:00:00   A\r\n"_s,
                     u"chunk "_s + s + u".1 "_s + QString::fromLatin1(first),
                     u"chunk "_s + s + u".2 "_s + QString::fromLatin1(second)}));

    // A chunk that no longer fits its checksum: that file is left out and named, the other reads.
    runSql(path, "UPDATE lap_file_chunk SET bytes = CAST('0003   10:00:09   X' AS BLOB) WHERE position = 2");
    {
        EventFile reader(path, EventFile::Access::ReadOnly);
        const EventContents contents = reader.read(true);
        QCOMPARE(contents.lapFiles.size(), std::size_t(1));
        QCOMPARE(contents.lapFiles[0].name, other.name);
        QCOMPARE(contents.damaged.size(), std::size_t(1));
        QCOMPARE(contents.damaged[0].name, station.name);
        QVERIFY_THROWS_EXCEPTION(EventOpenError, reader.lapFileBytes(station.id));
    }

    // Replaced whole: the chunks go.
    file.setLapFileBytes(station.id, "0001   10:00:00   C\r\n", 21, station.lastDataAt);
    QCOMPARE(
        storedParts(path),
        (QStringList{u"base "_s + s + u" 0001   10:00:00   C\r\n"_s, u"base "_s + o + u" 0009   10:00:00   A\r\n"_s}));
    file.appendLapFileBytes(other.id, first, std::nullopt, QDateTime());
    file.removeLapFile(other.id);
    StoredFile again = lapFile(u"station4.txt"_s, "0005   10:00:00   D\r\n");
    file.addLapFile(again);
    QCOMPARE(file.lapFileBytes(again.id), again.bytes);
    QCOMPARE(storedParts(path).size(), 2);
}

void TestLapFileDay::refusedChangeLeavesTheFile_data()
{
    QTest::addColumn<std::function<void(EventFile &, qint64)>>("change");
    QTest::newRow("a take of a file not in the event") << std::function<void(EventFile &, qint64)>(
        [](EventFile &f, qint64 id) { f.appendLapFileBytes(id + 1, "0002   10:00:04   C\r\n", 42, QDateTime()); });
    QTest::newRow("a take with a negative watch position") << std::function<void(EventFile &, qint64)>(
        [](EventFile &f, qint64 id) { f.appendLapFileBytes(id, "0002   10:00:04   C\r\n", -1, QDateTime()); });
    QTest::newRow("bytes of a file not in the event") << std::function<void(EventFile &, qint64)>(
        [](EventFile &f, qint64 id) { f.setLapFileBytes(id + 1, "x", 1, QDateTime()); });
    QTest::newRow("watch of a file not in the event")
        << std::function<void(EventFile &, qint64)>([](EventFile &f, qint64 id) { f.setLapFileWatch(id + 1, 0, {}); });
    QTest::newRow("correction past an hour")
        << std::function<void(EventFile &, qint64)>([](EventFile &f, qint64 id) { f.setLapFileClockOffset(id, 3601); });
    QTest::newRow("negative watch position") << std::function<void(EventFile &, qint64)>(
        [](EventFile &f, qint64 id) { f.setLapFileBytes(id, "0001   10:00:00   C\r\n", -1, QDateTime()); });
}

void TestLapFileDay::refusedChangeLeavesTheFile()
{
    QFETCH(std::function<void(EventFile &, qint64)>, change);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    {
        NewEventFile file(path, u"K7Q2"_s);
        file.commit();
    }
    EventFile file(path, EventFile::Access::ReadWrite);
    StoredFile station = lapFile(u"station3.txt"_s, "0001   10:00:00   C\r\n");
    station.watchPosition = 21;
    file.addLapFile(station);
    const QStringList before = lapFilesOf(path);
    QVERIFY_THROWS_EXCEPTION(EventWriteError, change(file, station.id));
    QCOMPARE(lapFilesOf(path), before);
}

QTEST_GUILESS_MAIN(TestLapFileDay)
#include "test_lapfileday.moc"
