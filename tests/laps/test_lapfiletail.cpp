/*
 * Tests reading a lap file that is still being written, where new bytes may end in the middle of a
 * line, a character or a CR LF. next() is given the whole file as it stands and returns a step
 * with the complete new lines, their bytes and a possible fault; the tail itself moves on when
 * advance() is given that step. Most tests feed byte arrays straight to next(), while unreadable()
 * goes through poll(), which reads the file from disk. Bytes already taken must stay as they were,
 * otherwise the step reports a fault and takes nothing.
 */
#include "laps/lapfiletail.h"
#include "laps/lapimport.h"
#include "laps/textlines.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace laps;
using namespace Qt::StringLiterals;

namespace {

// The text in a file's encoding, with its mark.
QByteArray encoded(const QString &text, const QByteArray &encoding)
{
    // Latin-1 is enough for the ANSI case, as the one character used beyond ASCII, U+00C4, is the
    // byte C4 there. In UTF-16 it becomes C4 00 in little-endian and 00 C4 in big-endian order. An
    // encoding not named here comes out as UTF-16 BE.
    if (encoding == "ansi")
        return text.toLatin1();
    if (encoding == "utf-8")
        return "\xEF\xBB\xBF"_ba + text.toUtf8();
    QByteArray bytes = encoding == "utf-16le" ? "\xFF\xFE"_ba : "\xFE\xFF"_ba;
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xff);
        if (encoding == "utf-16le")
            bytes.append(lo).append(hi);
        else
            bytes.append(hi).append(lo);
    }
    return bytes;
}

// Every line taken, in order, as the records would be made of them.
struct Taken {
    QStringList lines;
    QList<int> numbers;
    void add(const LapFileTail::Step &step)
    {
        // A step without a complete new line has no lines at all, so the optional must be tested
        // before it is read.
        if (!step.lines)
            return;
        lines += step.lines->lines.toStringList();
        for (const qint16 n : step.lines->numbers)
            numbers.append(n);
    }
};

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY cannot be used in a function that returns a value, so a failed write ends the
    // program. The file is closed when f goes out of scope, before the caller reads it.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

} // namespace

class TestLapFileTail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCutTakesEachLineOnce_data();
    void everyCutTakesEachLineOnce();
    void randomBursts();
    void shrunkAndChanged();
    void badLineStopsBeforeIt();
    void zerosWaitForData();
    void clockOffsetAndResume();
    void unreadable();
};

void TestLapFileTail::everyCutTakesEachLineOnce_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("text");
    // The Ä takes two bytes in UTF-8, so some cuts fall inside a character; in UTF-16 each odd cut
    // falls inside a 16-bit unit. $0A3 is a number written in hex, 10 * 16 + 3 = 163.
    const QString crlf = u"0001   10:00:00   A\r\n0002   10:00:01   \u00c4\r\n$0A3   10:00:02   C\r\n"_s;
    QTest::newRow("ansi, CR LF") << "ansi"_ba << crlf;
    QTest::newRow("ansi, LF") << "ansi"_ba << u"0001   10:00:00   A\n0002   10:00:01   B\n0003\n"_s;
    // The text ends in a lone CR, which must complete the line at once: the test expects the whole
    // file to be taken without an LF ever following.
    QTest::newRow("ansi, CR") << "ansi"_ba << u"0001   10:00:00   A\r0002   10:00:01   B\r"_s;
    QTest::newRow("ansi, mixed") << "ansi"_ba << u"0001   10:00:00   A\r\n0002   10:00:01   B\r0003\n"_s;
    QTest::newRow("utf-8") << "utf-8"_ba << crlf;
    QTest::newRow("utf-16 le") << "utf-16le"_ba << crlf;
    QTest::newRow("utf-16 be") << "utf-16be"_ba << crlf;
}

// The file as a station writes it, cut after each byte in turn: the tail takes every line once
// and the same lines an import of the whole file takes.
void TestLapFileTail::everyCutTakesEachLineOnce()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, text);
    const QByteArray file = encoded(text, encoding);
    const TextLines whole = SplitTextLines(DecodeLapFileBytes(file));
    // Both ends count: cut 0 starts from an empty file, and with cut equal to the size the second
    // round finds nothing new.
    for (qsizetype cut = 0; cut <= file.size(); ++cut) {
        LapFileTail tail(u"s.txt"_s);
        Taken taken;
        for (const QByteArrayView now : {QByteArrayView(file).first(cut), QByteArrayView(file)}) {
            const LapFileTail::Step step = tail.next(now);
            QCOMPARE(step.fault, LapFileTail::Fault::None);
            taken.add(step);
            tail.advance(step);
        }
        QCOMPARE(taken.lines, whole.toStringList());
        // The taken bytes must add up to the file itself, including its mark and an LF that was
        // cut off from its CR.
        QCOMPARE(tail.taken(), file);
        QCOMPARE(tail.linesTaken(), whole.size());
    }
}

void TestLapFileTail::randomBursts()
{
    // Many writes of random length, lines split anywhere, a CR LF split too.
    QString text;
    // The numbers run from 1 to 500, and the last line, for k = 499, reads 0500   10:08:19   F.
    for (int k = 0; k < 500; ++k)
        text += u"%1   10:%2:%3   %4\r\n"_s.arg(k % 3000 + 1, 4, 10, QLatin1Char('0'))
                    .arg(k / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(k % 60, 2, 10, QLatin1Char('0'))
                    .arg(QChar(u'A' + k % 26));
    for (const QByteArray &encoding : {"ansi"_ba, "utf-16le"_ba}) {
        const QByteArray file = encoded(text, encoding);
        // The fixed seed gives the same bursts in each run, so a failure can be repeated.
        QRandomGenerator random(23);
        LapFileTail tail(u"s.txt"_s);
        Taken taken;
        qsizetype written = 0;
        while (written < file.size()) {
            // A burst is 1 to 59 bytes. A line has 21 bytes in ANSI and 42 in UTF-16, so some
            // bursts end no line and others end one or more. At least one byte is added each time,
            // so the loop ends.
            written = std::min(file.size(), written + qsizetype(random.bounded(1, 60)));
            const LapFileTail::Step step = tail.next(QByteArrayView(file).first(written));
            QCOMPARE(step.fault, LapFileTail::Fault::None);
            taken.add(step);
            tail.advance(step);
        }
        QCOMPARE(taken.lines, SplitTextLines(text).toStringList());
        QCOMPARE(taken.numbers.size(), 500);
        QCOMPARE(taken.numbers.back(), 500);
    }
}

void TestLapFileTail::shrunkAndChanged()
{
    const QByteArray first = "0001   10:00:00   A\r\n0002   10:00:01   B\r\n"_ba;
    LapFileTail tail(u"s.txt"_s);
    tail.advance(tail.next(first));
    QCOMPARE(tail.linesTaken(), 2);

    // One missing byte is enough: only the LF of the last line is gone, yet the tail had already
    // taken it.
    const LapFileTail::Step shorter = tail.next(first.first(first.size() - 1));
    QCOMPARE(shorter.fault, LapFileTail::Fault::Shrunk);
    QVERIFY(shorter.bytes.isEmpty() && !shorter.lines);
    QCOMPARE(shorter.message, u"Die Datei s.txt ist kürzer geworden, als sie schon gelesen war"_s);

    QByteArray rewritten = first + "0003   10:00:02   C\r\n"_ba;
    // Index 5 is a blank between number and time, which no field reads. The change must be noticed
    // from the bytes, and although the file has grown by a line.
    rewritten[5] = '9';
    const LapFileTail::Step changed = tail.next(rewritten);
    QCOMPARE(changed.fault, LapFileTail::Fault::Changed);
    QVERIFY(changed.bytes.isEmpty() && !changed.lines);
    QCOMPARE(changed.message, u"In der Datei s.txt haben sich schon gelesene Zeilen geändert"_s);
    // Nothing moved: the file as it was still goes on.
    QCOMPARE(tail.next(first + "0003"_ba).bytes, QByteArray());
    // The line counts once its line end is there; 0003 alone might still go on.
    QCOMPARE(tail.next(first + "0003\n"_ba).lines->numbers, std::vector<qint16>{3});
}

void TestLapFileTail::badLineStopsBeforeIt()
{
    const QByteArray head = "0001   10:00:00   A\r\n"_ba;
    LapFileTail tail(u"s.txt"_s, head);
    const QByteArray bad = head + "0002   10:00:01   B\r\n0003   10:00:02   C\r\n00x4   10:00:03   D\r\n0005\r\n"_ba;
    const LapFileTail::Step step = tail.next(bad);
    QCOMPARE(step.fault, LapFileTail::Fault::BadLine);
    QCOMPARE(step.message, u"''00x4'' ist kein gültiger Integer-Wert"_s);
    QCOMPARE(step.position->path, u"s.txt"_s);
    QCOMPARE(step.position->line, 4);
    // The step carries a fault and lines together: the good lines before the bad one are not lost,
    // and advance() takes them in spite of the fault. The line after the bad one stays out, or the
    // order of the file would be broken.
    QCOMPARE(step.bytes, "0002   10:00:01   B\r\n0003   10:00:02   C\r\n"_ba);
    QCOMPARE(step.lines->numbers, (std::vector<qint16>{2, 3}));
    tail.advance(step);

    // Again at once: the same line, nothing more.
    const LapFileTail::Step again = tail.next(bad);
    QCOMPARE(again.fault, LapFileTail::Fault::BadLine);
    QCOMPARE(again.position->line, 4);
    QVERIFY(again.bytes.isEmpty() && !again.lines);

    // The station wrote the line again: it and the rest are taken.
    QByteArray mended = bad;
    // The bad line was never taken, so changing it is no Changed fault.
    mended.replace("00x4", "0004");
    const LapFileTail::Step after = tail.next(mended);
    QCOMPARE(after.fault, LapFileTail::Fault::None);
    QCOMPARE(after.lines->numbers, (std::vector<qint16>{4, 5}));

    // An empty line does not import either.
    LapFileTail blank(u"s.txt"_s, head);
    const LapFileTail::Step empty = blank.next(head + "\r\n0002\r\n"_ba);
    QCOMPARE(empty.message, u"'''' ist kein gültiger Integer-Wert"_s);
    QCOMPARE(empty.position->line, 2);
    QVERIFY(!empty.lines);
}

void TestLapFileTail::zerosWaitForData()
{
    const QByteArray head = "0001   10:00:00   A\n"_ba;
    LapFileTail tail(u"s.txt"_s, head);
    const QByteArray line = "0002   10:00:01   B\n0003   10:00:02   C\n"_ba;
    // Zero bytes stand where the data is still to come. They are neither taken nor a bad line.
    const LapFileTail::Step zeros = tail.next(head + QByteArray(line.size(), '\0'));
    QCOMPARE(zeros.fault, LapFileTail::Fault::None);
    QVERIFY(zeros.bytes.isEmpty());
    const LapFileTail::Step half = tail.next(head + line.first(20) + QByteArray(line.size() - 20, '\0'));
    QCOMPARE(half.lines->numbers, std::vector<qint16>{2});
    tail.advance(half);
    // The 20 zeros are now the third line. Had they been taken with the step before, this would be
    // reported as changed.
    QCOMPARE(tail.next(head + line).lines->numbers, std::vector<qint16>{3});
}

void TestLapFileTail::clockOffsetAndResume()
{
    const QByteArray head = "0001   23:59:00   A\r\n0002   23:59:30   A\r"_ba;
    // Going on from bytes kept elsewhere: the LF of the last CR LF and the line numbers follow.
    LapFileTail tail(u"s.txt"_s, head, 60);
    QCOMPARE(tail.linesTaken(), 2);
    const LapFileTail::Step step = tail.next(head + "\n0003   23:59:59   A\r\n0004   12:00   A\r\n"_ba);
    // The offset of 60 seconds carries the time over midnight: 23:59:59 becomes 00:00:59.
    QCOMPARE(step.lines->lines.toStringList(), QStringList{u"0003   00:00:59   A"_s});
    QCOMPARE(step.fault, LapFileTail::Fault::BadLine);
    // The time field is eight characters wide, so the short time is quoted with its three blanks.
    QCOMPARE(step.message, u"''12:00   '' kann nicht um die Uhrzeitkorrektur verschoben werden"_s);
    QCOMPARE(step.position->line, 4);
    QCOMPARE(step.bytes, "\n0003   23:59:59   A\r\n"_ba);
}

void TestLapFileTail::unreadable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"station.txt"_s);
    LapFileTail tail(path);
    const LapFileTail::Step missing = tail.poll();
    QCOMPARE(missing.fault, LapFileTail::Fault::Unreadable);
    QVERIFY2(missing.message.startsWith(u"Datei "_s + path), qPrintable(missing.message));
    writeFile(path, "0007   10:00:00   A\n");
    // The failed poll leaves the tail usable: the same object reads the file from its start as
    // soon as it exists.
    QCOMPARE(tail.poll().lines->numbers, std::vector<qint16>{7});
}

QTEST_GUILESS_MAIN(TestLapFileTail)
#include "test_lapfiletail.moc"
