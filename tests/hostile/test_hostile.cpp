// Hostile input: huge, binary and broken lap files, and saves that cannot complete. Nothing
// refused may change the state, no message may hide what failed, and no previous file may be lost.
#include "batch/batchrun.h"
#include "evaluation/lapvalidation.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "laps/laptable.h"
#include "platform/errors.h"
#include "platform/memory.h"
#include "tests/support/batchrunner.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowimport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The feature test
// stands in an #if of its own because a preprocessor that lacks __has_feature could not parse the
// call, even behind a defined() in the same condition.
#define HOSTILE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTILE_UNDER_ASAN 1
#endif
#endif

using namespace laps;
using testsupport::inChild;
using testsupport::mountSmallFileSystem;
using testsupport::readAll;
using testsupport::snapshot;

namespace {

// Everything a refused import must leave alone: the table entry by entry (unsorted tails
// included), the counts, the lap total and what the window shows.
QStringList dump(const LapState &state, const testsupport::WindowImport &view)
{
    QStringList out;
    out << QStringLiteral("TotalLaps %1").arg(state.TotalLaps) << QStringLiteral("shown %1").arg(view.shownTotal)
        << QStringLiteral("files ") + view.loadedFiles.join(u'|')
        << QStringLiteral("listing updates %1").arg(view.listingUpdates);
    out += view.listing;
    // Participant numbers index the table directly and start at 1, so slot 0 is passed over.
    for (int n = 1; n <= MaxParticipants; ++n) {
        const ParticipantSlot &slot = state.ParticipantTable[n];
        // A slot is left out when its counts and both lists are empty. A remnant in just one of
        // them, such as a raised sortedCount without entries, still gives a line and breaks the
        // comparison.
        if (slot.LapCount == 0 && slot.LapTimes.empty() && slot.MarkedLapTimes.empty() && slot.sortedCount == 0
            && state.CountedLaps[n] == 0)
            continue;
        QString line = QStringLiteral("%1: count %2 counted %3 sorted %4 |")
                           .arg(n)
                           .arg(slot.LapCount)
                           .arg(state.CountedLaps[n])
                           .arg(slot.sortedCount);
        // The entries come in stored order, not sorted, so a refused import that merely re-sorted
        // a participant's laps would show as a change.
        for (LapEntry e : slot.LapTimes)
            line += u' ' + state.text(e).toString();
        line += QStringLiteral(" |");
        for (LapEntry e : slot.MarkedLapTimes)
            line += u' ' + state.text(e).toString();
        out << line;
    }
    return out;
}

// Writes a fixture and hands its path back, so the call can stand inside an import call. An
// existing file is replaced. The flush is checked too, because a buffered write reports success
// before the bytes reach the system. A failure ends the process, since no test could go on without
// its input.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// Copies the UTF-16 code units as they lie in memory, two bytes each, which is little endian on a
// little-endian machine. Lone surrogates pass unchanged. No byte order mark is added; callers put
// FF FE in front themselves.
QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A state with two participants imported, and CountedLaps set by an evaluation.
const QByteArray kGoodFile("0001   09:00:00   A\r\n0002   09:05:00   B\r\n0001   09:04:00   C\r\n");
// What the window lists for kGoodFile: one line per participant with the laps in time order,
// although participant 2 stands between the two laps of participant 1 in the file. The file adds
// three laps, the base of the totals expected further down.
const QStringList kGoodListing{QStringLiteral("0001 09:00:00_A 09:04:00_C"), QStringLiteral("0002 09:05:00_B")};

// Gives the tests their starting point: three laps, kGoodListing shown and good.txt as the loaded
// file. The evaluation comes after the import so that the counted laps are filled as well and
// dump() can notice an import that resets them.
void importGood(LapState &state, testsupport::WindowImport &view, const QTemporaryDir &dir)
{
    view.import(state, writeFile(dir.filePath(QStringLiteral("good.txt")), kGoodFile));
    evaluation::CountValidLaps(state, platform::RegionalSettings());
}

// The message of the error that `body` raises, or "no error".
QString errorOf(const std::function<void()> &body)
{
    // Just platform::AppError counts as a refusal. Another kind of exception passes through to the
    // caller and is not mistaken for a proper message.
    try {
        body();
        return QStringLiteral("no error");
    } catch (const platform::AppError &e) {
        return e.message();
    }
}

// A line "Name:   1234 kB" of /proc/self/status, in bytes; -1 if missing.
qint64 statusBytes(const char *name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // The colon belongs to the prefix so that a name does not match a longer one starting the same
    // way. With "VmRSS:   1234 kB" the rest is trimmed to "1234 kB", its first word is 1234, and
    // the result is 1234 * 1024 = 1263616.
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Lets VmHWM start again from the present resident size (Linux 4.0 and later).
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // The kernel's answer to the write may come only when the buffer is flushed, so the flush
    // decides as much as the write does.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1 && f.flush();
}

// A participant's lap record at fixed positions.
QByteArray record(int participant, int second, char mark)
{
    // The second counts from midnight: 36200 becomes 10:03:20. With a participant of up to four
    // digits and a time within the day a record is 21 bytes long: 4 for the number, 3 spaces, 8
    // for the time, 3 spaces, the mark and the line break.
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%04d   %02d:%02d:%02d   %c\r\n", participant, second / 3600,
                                second / 60 % 60, second % 60, mark);
    return QByteArray(line, n);
}

// batch::Run with its two streams caught; "status N: <error text>".
QString runBatch(const QStringList &arguments)
{
    // The error text keeps its line break, which the expected texts must contain. It is inserted
    // last, so a percent sign in it is not taken for a placeholder.
    const testsupport::BatchResult result = testsupport::runBatch(arguments);
    return QStringLiteral("status %1: %2").arg(result.status).arg(result.err);
}

} // namespace

// Feeds broken input to the import, the evaluation and the batch tool, and checks the exact
// message together with what must have stayed the same. Each test takes its rows from the _data
// slot of the same name. Where memory is measured, a file system is mounted or standard error is
// redirected, the work runs through inChild, which hands back one text; the test compares that
// text, and a text starting with "skip: " skips the row.
class TestHostile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bigFileInBoundedMemory_data();
    void bigFileInBoundedMemory();
    void hostileFileKeepsState_data();
    void hostileFileKeepsState();
    void messageNamesWhatFailed_data();
    void messageNamesWhatFailed();
    void failedSaveKeepsPreviousFiles_data();
    void failedSaveKeepsPreviousFiles();
    void workbookOnFullDisk_data();
    void workbookOnFullDisk();
};

void TestHostile::bigFileInBoundedMemory_data()
{
    QTest::addColumn<int>("kind"); // 0: one long line, 1: many lines, 2: many lines, the last one bad
    QTest::addColumn<QString>("outcome");
    // The line begins as a valid record of participant 1, so it counts as one lap on top of the
    // three from good.txt. The filler behind the mark must not reach the listing.
    QTest::newRow("one line of 200 MB")
        << 0 << QStringLiteral("total 4, participant 1 has 3, listing 0001 09:00:00_A 09:04:00_C 10:00:00_A");
    // 5,000,000 lines over 3000 participants are 1666 rounds and 2000 lines more. Participant 1
    // therefore gets 1667 laps plus the two from good.txt, 1669 in all, while participant 3000
    // stays at 1666.
    QTest::newRow("5 million lines") << 1
                                     << QStringLiteral(
                                            "total 5000003, participant 1 has 1669, participant 3000 has 1666");
    // 4,999,999 good lines come before the bad one, so an import that recorded while reading would
    // leave plenty behind.
    QTest::newRow("5 million lines, the last one bad")
        << 2 << QStringLiteral("refused: ''00x1'' ist kein gültiger Integer-Wert; state unchanged");
}

// The import holds the file's bytes, its text in UTF-16 (twice as many bytes) and one place per
// line at once, then the recorded entries. The bound: peak growth at most five times the file.
void TestHostile::bigFileInBoundedMemory()
{
#ifdef HOSTILE_UNDER_ASAN
    QSKIP("Under AddressSanitizer the peak includes its shadow memory and the quarantine of freed "
          "blocks, so the bound would not measure the program; the normal build runs this test.");
#endif
    QFETCH(int, kind);
    QFETCH(QString, outcome);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("gross.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == 0) {
            QVERIFY(f.write("0001   10:00:00   A") == 19);
            const QByteArray chunk(1 << 20, 'x');
            // The record's 19 bytes are taken off, so the file is exactly 200 * 1048576 =
            // 209715200 bytes. It contains no line break at all.
            qint64 left = 200 * qint64(1 << 20) - 19;
            while (left > 0) {
                const qint64 n = std::min<qint64>(left, chunk.size());
                QCOMPARE(f.write(chunk.constData(), n), n);
                left -= n;
            }
        } else {
            QByteArray chunk;
            constexpr int lines = 5'000'000;
            for (int i = 0; i < lines; ++i) {
                // The division comes before the multiplication, so one round of 3000 participants
                // shares a time and the next is 30 seconds later. The last round, 1666, is at
                // 49980 seconds or 13:53:00, which keeps the times within the day.
                chunk += (kind == 2 && i == lines - 1) ? QByteArray("00x1   10:00:00   A\r\n")
                                                       : record(i % 3000 + 1, i / 3000 * 30, 'A');
                // Writes in portions of about 1 MB to keep this process small. The second
                // condition writes the remainder after the last line.
                if (chunk.size() >= (1 << 20) || i == lines - 1) {
                    QCOMPARE(f.write(chunk), chunk.size());
                    chunk.clear();
                }
            }
        }
        QVERIFY(f.flush());
    }
    const qint64 fileSize = QFileInfo(path).size();

    const QString result = inChild([&]() -> QString {
        platform::keepFreedMemory(); // as the window and the batch tool do at start
        auto state = std::make_unique<LapState>();
        testsupport::WindowImport view;
        // The first import and the dump come before the peak is reset, so their memory belongs to
        // the starting size and not to the growth.
        importGood(*state, view, dir);
        const QStringList before = dump(*state, view);
        // Without the reset an earlier, higher peak would stay in VmHWM and be charged to the
        // import. The order matters: reset, read the present size, import, read the peak.
        if (!resetPeak())
            return QStringLiteral("cannot reset the memory peak");
        const qint64 start = statusBytes("VmRSS");
        const QString error = errorOf([&] { view.import(*state, path); });
        // Read right after the import, before the dump and the texts below can raise the peak.
        const qint64 growth = statusBytes("VmHWM") - start;

        QString got;
        if (error != QStringLiteral("no error"))
            got = QStringLiteral("refused: %1; state %2")
                      .arg(error, dump(*state, view) == before ? u"unchanged" : u"changed");
        else if (kind == 0)
            got = QStringLiteral("total %1, participant 1 has %2, listing %3")
                      .arg(state->TotalLaps)
                      .arg(state->ParticipantTable[1].LapCount)
                      .arg(view.listing.value(0));
        else
            got = QStringLiteral("total %1, participant 1 has %2, participant 3000 has %3")
                      .arg(state->TotalLaps)
                      .arg(state->ParticipantTable[1].LapCount)
                      .arg(state->ParticipantTable[3000].LapCount);
        // The outcome contains no line break, so the one added here separates it from the growth.
        return got + u'\n' + QString::number(growth);
    });
    const QStringList parts = result.split(u'\n');
    // A child that could not reset the peak returns a single line and fails here.
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0], outcome);
    const qint64 growth = parts[1].toLongLong();
    qInfo("file %lld bytes, peak memory growth %lld bytes (%.2f times the file)", fileSize, growth,
          double(growth) / double(fileSize));
    // If VmHWM is missing, statusBytes gives -1 and the growth is zero or negative, which must not
    // pass as a small one.
    QVERIFY(growth > 0);
    QVERIFY2(growth <= 5 * fileSize,
             qPrintable(QStringLiteral("peak growth %1 bytes for a file of %2 bytes").arg(growth).arg(fileSize)));
}

void TestHostile::hostileFileKeepsState_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");     // empty: the file is taken
    QTest::addColumn<QStringList>("listing"); // after a taken file
    QTest::addColumn<int>("lines");           // lines counted for a taken file

    // The length is given because the bytes contain NULs, at which a plain literal would end. The
    // first four characters are read as the number; byte 0x89 is expected as U+2030, its character
    // in Windows-1252.
    QTest::newRow("PNG image") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0", 20)
                               << QStringLiteral("''\u2030PNG'' ist kein gültiger Integer-Wert") << QStringList() << 0;
    QByteArray jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
    // A fixed seed and unsigned arithmetic that wraps give the same noise on each run. The top
    // byte is used because the low bits of such a generator repeat quickly.
    quint32 seed = 12345;
    for (int i = 0; i < 64 * 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        jpeg.append(char(seed >> 24));
    }
    QTest::newRow("JPEG image") << jpeg << QStringLiteral("''\u00FF\u00D8\u00FF\u00E0'' ist kein gültiger Integer-Wert")
                                << QStringList() << 0;
    // The file is taken although it yields no lap: it appears among the loaded files, and the
    // listing and total stay as they were.
    QTest::newRow("only NUL bytes") << QByteArray(1 << 20, '\0') << QString() << kGoodListing << 0;

    const QString twoLaps = QStringLiteral("0003   10:00:00   C\r\n0004   10:01:00   D\r\n");
    // The single byte at the end forms no character, and the two laps before it must still be
    // recorded.
    QTest::newRow("UTF-16 with a last odd byte")
        << QByteArray("\xFF\xFE") + utf16le(twoLaps) + QByteArray("\x30") << QString()
        << kGoodListing + QStringList{QStringLiteral("0003 10:00:00_C"), QStringLiteral("0004 10:01:00_D")} << 2;
    // One byte lost inside: the rest pairs up wrongly (U+3000 is the ideographic space), and the
    // line breaks vanish with it.
    QByteArray shifted = QByteArray("\xFF\xFE") + utf16le(twoLaps);
    // Skips the mark's 2 bytes and the first record's 21 characters of 2 bytes each, then drops
    // byte 44, the low half of the second line's first digit. The first lap stays intact, so it
    // would show if it were recorded. The bytes 00 30 00 30 00 34 00 20 then read as U+3000,
    // U+3000, U+3400 and U+2000.
    shifted.remove(2 + 2 * 21, 1);
    QTest::newRow("UTF-16 with a byte lost")
        << shifted << QStringLiteral("''\u3000\u3000\u3400\u2000'' ist kein gültiger Integer-Wert") << QStringList()
        << 0;

    // The number field is four characters wide, so the message quotes four marks. The expected
    // text is the same for the three encodings.
    const QString marks(4, QChar(u'\uFEFF'));
    QTest::newRow("only UTF-8 marks") << QByteArray("\xEF\xBB\xBF").repeated(1000)
                                      << QStringLiteral("''%1'' ist kein gültiger Integer-Wert").arg(marks)
                                      << QStringList() << 0;
    QTest::newRow("only UTF-16 LE marks")
        << QByteArray("\xFF\xFE").repeated(1000) << QStringLiteral("''%1'' ist kein gültiger Integer-Wert").arg(marks)
        << QStringList() << 0;
    QTest::newRow("only UTF-16 BE marks")
        << QByteArray("\xFE\xFF").repeated(1000) << QStringLiteral("''%1'' ist kein gültiger Integer-Wert").arg(marks)
        << QStringList() << 0;
    QTest::newRow("one mark alone") << QByteArray("\xEF\xBB\xBF") << QString() << kGoodListing << 0;

    // Valid laps first, so a partial import would show.
    QByteArray outOfRange;
    for (int i = 0; i < 500; ++i)
        outOfRange += record(i % 3000 + 1, 40000 + i, 'E');
    // The numbers run from 3001 to 9999, 6999 of them, and then begin again, so they keep to four
    // digits. The message names the first one met.
    for (int i = 0; i < 10'000; ++i)
        outOfRange += record(3001 + i % 6999, 40000 + i, 'E');
    QTest::newRow("10,000 participants out of range")
        << outOfRange << QStringLiteral("''3001'' ist keine gültige Teilnehmernummer") << QStringList() << 0;
}

void TestHostile::hostileFileKeepsState()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(QStringList, listing);
    QFETCH(int, lines);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    LapState state;
    testsupport::WindowImport view;
    importGood(state, view, dir);
    QCOMPARE(view.listing, kGoodListing);
    const QStringList before = dump(state, view);

    const QString error =
        errorOf([&] { view.import(state, writeFile(dir.filePath(QStringLiteral("feindlich.txt")), bytes)); });
    // An empty message marks a row whose file is taken. A refused file must leave the whole dump
    // equal, including the number of listing updates.
    if (!message.isEmpty()) {
        QCOMPARE(error, message);
        QCOMPARE(dump(state, view), before);
        // Nothing half recorded turns up when the next import sorts and lists.
        view.show(state);
        QCOMPARE(view.listing, kGoodListing);
        QCOMPARE(view.loadedFiles, QStringList{QStringLiteral("good.txt")});
        return;
    }
    QCOMPARE(error, QStringLiteral("no error"));
    QCOMPARE(view.loadedFiles, (QStringList{QStringLiteral("good.txt"), QStringLiteral("feindlich.txt")}));
    // The three laps of good.txt are already in the state, so the new file adds to them.
    QCOMPARE(state.TotalLaps, 3 + lines);
    QCOMPARE(view.shownTotal, 3 + lines);
    QCOMPARE(view.listing, listing);
}

// Each bad input through the batch tool's path; the message quotes the field, the time text or
// the path exactly.
void TestHostile::messageNamesWhatFailed_data()
{
    QTest::addColumn<QByteArray>("bytes"); // the lap file; empty: the path itself is the fault
    QTest::addColumn<QString>("name");     // the file's name below the test folder
    // The rows are built before the test creates its folder, so the path is put in later.
    QTest::addColumn<QString>("message");  // "%DIR%" stands for the test folder's absolute path

    const QString integer = QStringLiteral("''%1'' ist kein gültiger Integer-Wert");
    const QString participant = QStringLiteral("''%1'' ist keine gültige Teilnehmernummer");
    const QString time = QStringLiteral("''%1'' ist keine gültige Zeitangabe");
    // The emoji is two code units, D83D and DE00. The four-unit field ends between them, and the
    // message must carry the lone first half unchanged.
    QTest::newRow("field cut inside a surrogate pair")
        << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("000\U0001F600   10:00:00   A\r\n"))
        << QStringLiteral("a.txt") << integer.arg(QStringLiteral("000\xD83D"));
    QTest::newRow("tab before the number")
        << QByteArray("\t042   10:00:00   A\r\n") << QStringLiteral("a.txt") << integer.arg(QStringLiteral("\t042"));
    QTest::newRow("apostrophes as number")
        << QByteArray("''''   10:00:00   A\r\n") << QStringLiteral("a.txt") << integer.arg(QStringLiteral("''''"));
    // $BB9 is hexadecimal for 3001, so it passes as an integer and fails as a participant number.
    // The message quotes it as typed, not converted.
    QTest::newRow("hexadecimal beyond the table") << QByteArray("0001   10:00:00   A\r\n$BB9   10:00:00   A\r\n")
                                                  << QStringLiteral("a.txt") << participant.arg(QStringLiteral("$BB9"));
    QTest::newRow("number 9999") << QByteArray("9999   10:00:00   A\r\n") << QStringLiteral("a.txt")
                                 << participant.arg(QStringLiteral("9999"));
    // The sorted list is 10, 25; the later text is read first.
    QTest::newRow("hour 25") << QByteArray("0001   25\r\n0001   10\r\n") << QStringLiteral("a.txt")
                             << time.arg(QStringLiteral("25"));
    QTest::newRow("time of apostrophes") << QByteArray("0001   ''''''''   A\r\n0001   10:00:00   A\r\n")
                                         << QStringLiteral("a.txt") << time.arg(QStringLiteral("''''''''"));
    // The tab takes one of the eight places of the time text, so it must be quoted along with the
    // seven characters after it.
    QTest::newRow("tab in the time") << QByteArray("0001   \t10:00:0   A\r\n0001   10:00:00   A\r\n")
                                     << QStringLiteral("a.txt") << time.arg(QStringLiteral("\t10:00:0"));
    QTest::newRow("time with a lone surrogate")
        << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("0001   10:00:0\xD800   A\r\n0001   10:00:00   A\r\n"))
        << QStringLiteral("a.txt") << time.arg(QStringLiteral("10:00:0\xD800"));

    const QString open = QStringLiteral("Datei %DIR%/%1 kann nicht geöffnet werden. %2");
    // Both arguments go in with one call to arg. Two calls in a row would replace the %1 and %2 in
    // the file's name as well.
    QTest::newRow("missing file with placeholders in its name")
        << QByteArray() << QStringLiteral("%1 fehlt %2.txt")
        << open.arg(QStringLiteral("%1 fehlt %2.txt"), platform::systemErrorText(ENOENT));
    QTest::newRow("missing file with umlauts")
        << QByteArray() << QStringLiteral("Läufe ß.txt")
        << open.arg(QStringLiteral("Läufe ß.txt"), platform::systemErrorText(ENOENT));
    // The folder is created for each row, so the expected cause is EISDIR and not a missing file.
    QTest::newRow("folder instead of a file") << QByteArray() << QStringLiteral("ordner")
                                              << open.arg(QStringLiteral("ordner"), platform::systemErrorText(EISDIR));
}

void TestHostile::messageNamesWhatFailed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
    const QString path = dir.filePath(name);
    // Rows without bytes write nothing, so their path stays missing or names the folder.
    if (!bytes.isEmpty())
        writeFile(path, bytes);
    message.replace(QStringLiteral("%DIR%"), QFileInfo(dir.path()).absoluteFilePath());
    QCOMPARE(errorOf([&] { batch::EvaluateLapFiles({path}, 180, 9); }), message);
}

// A save that fails part way, through the batch tool: both previous outputs stay byte for byte,
// and nothing is left beside them.
void TestHostile::failedSaveKeepsPreviousFiles_data()
{
    QTest::addColumn<int>("how"); // 0: read-only summary, 1: read-only listing, 2: full file system
    QTest::addColumn<QString>("message");
    // The listing could be written here, yet it must stay as it was: one output that cannot be
    // replaced holds back the other.
    QTest::newRow("read-only summary") << 0
                                       << QStringLiteral("Datei \"%OUT%/summary.txt\" kann nicht erstellt werden. %1.")
                                              .arg(platform::systemErrorText(EACCES));
    QTest::newRow("read-only listing") << 1
                                       << QStringLiteral("Datei \"%OUT%/listing.txt\" kann nicht erstellt werden. %1.")
                                              .arg(platform::systemErrorText(EACCES));
    // The new listing of about 110 KB does not fit into the 64 KB file system, so the failure
    // comes while writing, not while creating.
    QTest::newRow("full file system") << 2
                                      << QStringLiteral(
                                             "Datei \"%OUT%/listing.txt\" kann nicht geschrieben werden. %1.")
                                             .arg(platform::systemErrorText(ENOSPC));
}

void TestHostile::failedSaveKeepsPreviousFiles()
{
    QFETCH(int, how);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 3000 participants with three laps each: a listing of about 110 KB.
    QByteArray laps;
    // Lap by lap, not participant by participant, at 10:00:00, 10:03:20 and 10:06:40.
    for (int lap = 0; lap < 3; ++lap)
        for (int n = 1; n <= 3000; ++n)
            laps += record(n, 36000 + lap * 200, 'A');
    const QString lapFile = writeFile(dir.filePath(QStringLiteral("runden.txt")), laps);
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
    message.replace(QStringLiteral("%OUT%"), out);

    const QString result = inChild([&]() -> QString {
        if (how == 2) {
            // The mount comes before the old files are written, because it would hide what the
            // folder already contains. A machine that does not allow it skips the row.
            if (const std::optional<QString> error = mountSmallFileSystem(out, 64 * 1024))
                return QStringLiteral("skip: ") + *error;
        }
        writeFile(out + QStringLiteral("/listing.txt"), QByteArray("0001 alte Rundendaten\r\n").repeated(20));
        writeFile(out + QStringLiteral("/summary.txt"), QByteArray("alte Zusammenfassung\r\n"));
        if (how < 2) {
            const QString locked = out + (how == 0 ? QStringLiteral("/summary.txt") : QStringLiteral("/listing.txt"));
            // The folder itself stays writable, so renaming a new file over the locked one would
            // succeed. The refusal has to come from the file's own mode.
            if (::chmod(QFile::encodeName(locked).constData(), 0444) != 0)
                return QStringLiteral("cannot chmod");
        }
        // Taken after the mount and the chmod, so a difference can come only from the run. A
        // temporary file left behind would show in the second snapshot.
        const QStringList before = snapshot(out);
        const QString got = runBatch({QStringLiteral("--listing"), out + QStringLiteral("/listing.txt"),
                                      QStringLiteral("--summary"), out + QStringLiteral("/summary.txt"), lapFile});
        const QStringList after = snapshot(out);
        return got
            + (after == before ? QStringLiteral("; unchanged") : QStringLiteral("; changed: ") + after.join(u','));
    });
    if (result.startsWith(QStringLiteral("skip: ")))
        QSKIP(qPrintable(result.mid(6)));
    // The line break after the message is the one the batch tool printed. Comparing the whole text
    // also shows that nothing else was printed.
    QCOMPARE(result, QStringLiteral("status 1: ") + message + QStringLiteral("\n; unchanged"));
}

// Both workbooks are made in the temporary folder. When it is full, the library's own "[ERROR]"
// lines stay off standard error, and the one message names the workbook and the cause in the
// user's language.
void TestHostile::workbookOnFullDisk_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("settlement") << QStringLiteral("--settlement");
    QTest::newRow("payments") << QStringLiteral("--payments");
}

void TestHostile::workbookOnFullDisk()
{
    QFETCH(QString, option);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = QStringLiteral(TEST_DATA);
    const QString event = dir.filePath(QStringLiteral("fest.sponsorenlauf"));
    // The event is made before the small file system exists, with the normal temporary folder, so
    // this step does not meet the full disk.
    const testsupport::BatchResult made = testsupport::runBatch(
        {QStringLiteral("--new-event"), event, QStringLiteral("--event-code"), QStringLiteral("K7Q2"),
         QStringLiteral("--payee-name"), QStringLiteral("Förderverein"), QStringLiteral("--payee-iban"),
         QStringLiteral("DE89370400440532013000"), QStringLiteral("--bank-statement"),
         data + QStringLiteral("/payments/dkb.csv"), QStringLiteral("--participants"),
         data + QStringLiteral("/sponsoring/teilnehmerliste.csv"), QStringLiteral("--sponsors"),
         data + QStringLiteral("/sponsoring/sponsorenliste.csv"), data + QStringLiteral("/sponsoring/laps.txt")});
    QCOMPARE(made.status, 0);
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tmp")));
    const QString target = dir.filePath(QStringLiteral("out.xlsx"));

    const QString result = inChild([&]() -> QString {
        // The expected cause is the system's own text in German, which needs this locale. Setting
        // it in the child leaves the other tests alone.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return QStringLiteral("skip: no de_DE.UTF-8 locale");
        if (const std::optional<QString> error = mountSmallFileSystem(temp, 16 * 1024))
            return QStringLiteral("skip: ") + *error;
        // Room for the library's folder and little more.
        writeFile(temp + QStringLiteral("/voll"), QByteArray(12 * 1024, 'x'));
        // Set before the run so that the temporary folder is looked up inside the full file
        // system.
        qputenv("TMPDIR", QFile::encodeName(temp));
        // An anonymous file in memory takes over the descriptor of standard error. Output that
        // bypasses the stream caught by runBatch, such as a library's own lines, ends up here, and
        // no room on the full disk is needed.
        const int captured = memfd_create("stderr", 0);
        if (captured < 0 || ::dup2(captured, STDERR_FILENO) < 0)
            return QStringLiteral("no capture");
        const testsupport::BatchResult got = testsupport::runBatch({QStringLiteral("--event"), event, option, target});
        QByteArray printed(65536, '\0');
        // The writes have moved the offset shared by both descriptors to the end, so a plain read
        // would find nothing; pread starts at 0 regardless.
        const ssize_t n = ::pread(captured, printed.data(), std::size_t(printed.size()), 0);
        printed.truncate(std::max<ssize_t>(n, 0));
        // The status goes in first and the three texts together, so a percent sign in one text
        // cannot take in another.
        return QStringLiteral("status %1: %2--\n%3%4")
            .arg(got.status)
            .arg(testsupport::withoutWarnings(got.err), QString::fromUtf8(printed),
                 QFile::exists(target) ? QStringLiteral("written") : QStringLiteral("not written"));
    });
    if (result.startsWith(QStringLiteral("skip: ")))
        QSKIP(qPrintable(result.mid(6)));
    // A pattern is needed because the library's folder has a changing ending after
    // "sponsorenlauf-". The paths are escaped, since their dots would match any character. "not
    // written" right after the separator line means that standard error stayed empty.
    const QString pattern =
        QStringLiteral(
            "status 1: Die Arbeitsmappe \"%1\" kann nicht erstellt werden\\. Im Ordner für temporäre Dateien "
            "\"%2/sponsorenlauf-[^\"/]+\" kann nicht geschrieben werden: Auf dem Gerät ist kein "
            "Speicherplatz mehr verfügbar\\.\n--\nnot written")
            .arg(QRegularExpression::escape(target), QRegularExpression::escape(temp));
    // The anchors demand the whole text, and \z, unlike $, does not tolerate a further line break
    // at the end.
    QVERIFY2(QRegularExpression(QStringLiteral("\\A") + pattern + QStringLiteral("\\z")).match(result).hasMatch(),
             qPrintable(result));
}

QTEST_GUILESS_MAIN(TestHostile)
#include "test_hostile.moc"
