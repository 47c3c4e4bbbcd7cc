/*
 * Tests the import of lap files from raw bytes to the finished listing, first stage by stage and
 * then as a whole. Bytes are decoded to text, the text is cut into lines and a line into fields at
 * fixed positions, and the number field is parsed. The laps are then recorded per participant,
 * sorted by a collator and written out as one listing line per participant. The import tests run
 * this chain on fixture files through WindowImport, which also notes what is shown. An import
 * takes a whole file or leaves both state and display as they were.
 */
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "laps/laptable.h"
#include "laps/textlines.h"
#include "platform/errors.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowimport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace laps;

namespace {

// Built at the first call and kept until the program ends, so it outlives the states the tests
// make with it.
const platform::Collator &rootCollator()
{
    static const platform::Collator collator{QByteArray("root")};
    return collator;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return testsupport::writeFixture(dir.path(), name, bytes);
}

// An entry is turned back into text by the state that holds it, so slot and text() must belong to
// the same state. With marked set the texts have the form time_mark, otherwise they are the bare
// times.
QStringList slotTexts(const LapState &state, int n, bool marked)
{
    QStringList out;
    const ParticipantSlot &slot = state.ParticipantTable[n];
    for (LapEntry e : marked ? slot.MarkedLapTimes : slot.LapTimes)
        out.append(state.text(e).toString());
    return out;
}

} // namespace

class TestLaps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseNumber_data();
    void parseNumber();
    void decode_data();
    void decode();
    void lineCutting_data();
    void lineCutting();
    void fieldPositions_data();
    void fieldPositions();
    void sortOrder_data();
    void sortOrder();
    void storedTextsKeepOrderAndText_data();
    void storedTextsKeepOrderAndText();
    void sortKeepsCaseEqualEntries();
    void sortAfterFurtherRecords();
    void listing_data();
    void listing();
    void importRecordsSortsAndLists();
    void importEncodingsGiveSameRecords();
    void importEmptyFile();
    void importSameFileTwice();
    void importRefusesWholeFile_data();
    void importRefusesWholeFile();
    void importMissingFile();
    void prepareBytesAsFile_data();
    void prepareBytesAsFile();
};

// The rows describe the accepted form: leading blanks, at most one sign, then decimal digits, or
// hex digits after $, x, X, 0x or 0X. Zero and negative numbers pass here, because the range of
// participant numbers is a separate check that importRefusesWholeFile covers.
void TestLaps::parseNumber_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    // Leading zeros do not make the number octal: 0042 is 42.
    QTest::newRow("zero-filled") << QStringLiteral("0042") << true << 42;
    QTest::newRow("leading blanks") << QStringLiteral("  42") << true << 42;
    QTest::newRow("plus sign") << QStringLiteral("+042") << true << 42;
    // The positive hex rows reach the same 42 as 2 * 16 + 10, with digits in either case.
    QTest::newRow("dollar hex") << QStringLiteral("$02A") << true << 42;
    QTest::newRow("x hex") << QStringLiteral("x2a") << true << 42;
    QTest::newRow("X hex") << QStringLiteral(" X2A") << true << 42;
    QTest::newRow("0x hex") << QStringLiteral("0x2A") << true << 42;
    QTest::newRow("0X hex") << QStringLiteral("0X2a") << true << 42;
    QTest::newRow("minus hex") << QStringLiteral("-$2A") << true << -42;
    QTest::newRow("zero") << QStringLiteral("0000") << true << 0;
    QTest::newRow("minus one") << QStringLiteral("-001") << true << -1;
    QTest::newRow("max field") << QStringLiteral("9999") << true << 9999;
    QTest::newRow("min field") << QStringLiteral("-999") << true << -999;
    QTest::newRow("single digit") << QStringLiteral("7") << true << 7;
    QTest::newRow("3000") << QStringLiteral("3000") << true << 3000;
    // Blanks may stand in front but not behind, so a short number has to be right-aligned in its
    // field.
    QTest::newRow("trailing blanks") << QStringLiteral("42  ") << false << 0;
    QTest::newRow("inner blank") << QStringLiteral(" 4 2") << false << 0;
    QTest::newRow("decimal point") << QStringLiteral("4.2 ") << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("blanks only") << QStringLiteral("    ") << false << 0;
    QTest::newRow("sign only") << QStringLiteral("-") << false << 0;
    QTest::newRow("blank after sign") << QStringLiteral("+ 42") << false << 0;
    // Of white space, the blank alone is skipped; a tab makes the field invalid.
    QTest::newRow("tab") << QStringLiteral("\t42") << false << 0;
    QTest::newRow("dollar only") << QStringLiteral("$") << false << 0;
    QTest::newRow("0x only") << QStringLiteral("0x") << false << 0;
    // Without a prefix the field is decimal, and a hex digit in it is an error rather than a hint
    // at the base.
    QTest::newRow("hex digit in decimal") << QStringLiteral("00A1") << false << 0;
    QTest::newRow("bad hex digit") << QStringLiteral("$0G1") << false << 0;
    QTest::newRow("two signs") << QStringLiteral("+-42") << false << 0;
    // U+FF12 is a digit to Unicode, but just the ASCII digits 0 to 9 are accepted.
    QTest::newRow("fullwidth digit") << QStringLiteral("004\uFF12") << false << 0;
    QTest::newRow("overflow") << QStringLiteral("99999999999") << false << 0;
    // Hex digits are read as a 32-bit pattern, so eight F give -1. The decimal number in the row
    // above does not fit into 32 bits and is refused.
    QTest::newRow("hex pattern") << QStringLiteral("$FFFFFFFF") << true << -1;
}

void TestLaps::parseNumber()
{
    QFETCH(QString, field);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // In the rows that must fail, value is a filler and is not looked at.
    if (ok) {
        QCOMPARE(ParseParticipantNumber(field), value);
        return;
    }
    try {
        ParseParticipantNumber(field);
        QFAIL("no error");
    } catch (const platform::ConversionError &e) {
        // The message quotes the field as it was given, blanks included, between doubled
        // apostrophes.
        QCOMPARE(e.message(), QStringLiteral("''%1'' ist kein gültiger Integer-Wert").arg(field));
    }
}

// A mark at the start chooses UTF-8 or UTF-16; without one each byte is read as an ANSI character.
// The literals are split because a hex escape would swallow following hex digits, and \0 followed
// by 2 would become one octal escape. Arrays with a NUL inside need their length given, or they
// would end there.
void TestLaps::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ansi") << QByteArray("0042 \xE4") << QStringLiteral("0042 ä");
    QTest::newRow("utf8 mark") << QByteArray("\xEF\xBB\xBF"
                                             "0042 \xC3\xA4")
                               << QStringLiteral("0042 ä");
    // Valid UTF-8 is not guessed at: without the mark, C3 and A4 are two characters.
    QTest::newRow("utf8 without mark is ansi") << QByteArray("\xC3\xA4") << QStringLiteral("Ã¤");
    // One invalid byte empties the whole text, and the valid 0042 before it is lost too.
    QTest::newRow("utf8 invalid after mark") << QByteArray("\xEF\xBB\xBF"
                                                           "0042\xFF")
                                             << QString();
    // A sequence cut off at the end counts as invalid as well, so ab does not survive.
    QTest::newRow("utf8 truncated sequence") << QByteArray("\xEF\xBB\xBF"
                                                           "ab\xC3")
                                             << QString();
    // Eight bytes: the mark FF FE, then three units with the low byte first.
    QTest::newRow("utf16le") << QByteArray("\xFF\xFE"
                                           "4\0"
                                           "2\0\xE4\0",
                                           8)
                             << QStringLiteral("42ä");
    QTest::newRow("utf16be") << QByteArray("\xFE\xFF\0"
                                           "4\0"
                                           "2\0\xE4",
                                           8)
                             << QStringLiteral("42ä");
    // Unlike broken UTF-8, a last byte that fills no 16-bit unit is dropped and the text before it
    // stays.
    QTest::newRow("utf16 odd last byte") << QByteArray("\xFF\xFE"
                                                       "4\0"
                                                       "2",
                                                       5)
                                         << QStringLiteral("4");
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << QString();
    QTest::newRow("utf16 mark only") << QByteArray("\xFF\xFE") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    // The text ends at the NUL even though a line break and more characters follow.
    QTest::newRow("nul ends text") << QByteArray("ab\0cd\nef", 8) << QStringLiteral("ab");
    // Here the NUL is a whole 16-bit unit; the zero high byte of the letter a does not end the
    // text.
    QTest::newRow("utf16 nul") << QByteArray("\xFF\xFE"
                                             "a\0\0\0b\0",
                                             8)
                               << QStringLiteral("a");
    // One mark is removed. The second belongs to the text and stays as U+FEFF.
    QTest::newRow("second mark kept") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                    "a")
                                      << QStringLiteral("\uFEFFa");
}

void TestLaps::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeLapFileBytes(bytes), text);
}

// CR LF, LF and CR each end a line and may be mixed. A break at the end of the text closes the
// last line and does not open an empty one.
void TestLaps::lineCutting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("crlf") << QStringLiteral("a\r\nb\r\n") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("lf") << QStringLiteral("a\nb\n") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("cr") << QStringLiteral("a\rb\r") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("no final break") << QStringLiteral("a\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // LF before CR is not a pair, so these are two breaks with an empty line between them.
    QTest::newRow("lf cr") << QStringLiteral("a\n\rb")
                           << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    // The first CR stands alone and the second joins the LF, which makes two breaks, not three.
    QTest::newRow("cr cr lf") << QStringLiteral("a\r\r\nb")
                              << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    // The first break ends a, the second ends an empty line. Import refuses such a line, so it
    // must not be lost here.
    QTest::newRow("two final breaks") << QStringLiteral("a\r\n\r\n") << QStringList{QStringLiteral("a"), QString()};
    // A single break gives one empty line, whereas the empty text below gives none.
    QTest::newRow("only break") << QStringLiteral("\n") << QStringList{QString()};
    QTest::newRow("empty") << QString() << QStringList{};
}

void TestLaps::lineCutting()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitTextLines(text).toStringList(), lines);
}

// Counted from 0, the number is at 0 to 3, the time at 7 to 14 and the mark at 18. A field that
// the line does not reach is empty, and one it reaches in part is shortened.
void TestLaps::fieldPositions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("mark");
    QTest::newRow("full record") << QStringLiteral("0042   12:03:45   A") << QStringLiteral("0042")
                                 << QStringLiteral("12:03:45") << QStringLiteral("A");
    // What stands between and behind the fields is ignored, whether blank or not.
    QTest::newRow("longer line") << QStringLiteral("0042xxx12:03:45yyyBzzz") << QStringLiteral("0042")
                                 << QStringLiteral("12:03:45") << QStringLiteral("B");
    QTest::newRow("no mark") << QStringLiteral("0042   12:03:45") << QStringLiteral("0042")
                             << QStringLiteral("12:03:45") << QString();
    // Position 18 would be the nineteenth character, so this line has no mark.
    QTest::newRow("18 chars") << QStringLiteral("0042   12:03:45   ") << QStringLiteral("0042")
                              << QStringLiteral("12:03:45") << QString();
    QTest::newRow("12 chars") << QStringLiteral("0042   12:03") << QStringLiteral("0042") << QStringLiteral("12:03")
                              << QString();
    QTest::newRow("7 chars") << QStringLiteral("0042   ") << QStringLiteral("0042") << QString() << QString();
    QTest::newRow("4 chars") << QStringLiteral("0042") << QStringLiteral("0042") << QString() << QString();
    QTest::newRow("2 chars") << QStringLiteral("42") << QStringLiteral("42") << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString() << QString();
    // A blank at position 18 is a mark of its own and differs from a missing one.
    QTest::newRow("blank mark") << QStringLiteral("0042   12:03:45    ") << QStringLiteral("0042")
                                << QStringLiteral("12:03:45") << QStringLiteral(" ");
    // Positions count 16-bit units: a character outside the BMP takes two, and a field may
    // take half of one.
    QTest::newRow("surrogate pair") << QStringLiteral("0042  \U0001F600:03:45   A") << QStringLiteral("0042")
                                    << QString(QChar(0xDE00)) + QStringLiteral(":03:45 ") << QString();
}

void TestLaps::fieldPositions()
{
    QFETCH(QString, line);
    QFETCH(QString, number);
    QFETCH(QString, time);
    QFETCH(QString, mark);
    // In the surrogate pair row the pair fills positions 6 and 7, so the time starts with its
    // second half. The A then lies at 17, one short of the mark position, and the mark is empty.
    const LapLineFields f = SplitLapLine(line);
    QCOMPARE(f.number.toString(), number);
    QCOMPARE(f.time.toString(), time);
    QCOMPARE(f.mark.toString(), mark);
}

// Times are ordered as texts by the collator. Nothing here interprets them as clock times.
void TestLaps::sortOrder_data()
{
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("chronological") << QStringList{QStringLiteral("10:15:30"), QStringLiteral("10:12:05"),
                                                  QStringLiteral("09:00:00")}
                                   << QStringList{QStringLiteral("09:00:00"), QStringLiteral("10:12:05"),
                                                  QStringLiteral("10:15:30")};
    // A time after midnight sorts before the evening one, since no day is recorded.
    QTest::newRow("midnight") << QStringList{QStringLiteral("23:59:00"), QStringLiteral("00:02:00")}
                              << QStringList{QStringLiteral("00:02:00"), QStringLiteral("23:59:00")};
    QTest::newRow("prefix first") << QStringList{QStringLiteral("12:03:45"), QStringLiteral("12:03")}
                                  << QStringList{QStringLiteral("12:03"), QStringLiteral("12:03:45")};
    // The root order puts blanks first, then punctuation, digits and letters.
    QTest::newRow("punctuation digits letters")
        << QStringList{QStringLiteral("a"), QStringLiteral("5"), QStringLiteral(":"), QStringLiteral(" ")}
        << QStringList{QStringLiteral(" "), QStringLiteral(":"), QStringLiteral("5"), QStringLiteral("a")};
    // As texts, 1 sorts before 9, so 10:00:00 precedes 9:59:00. Times need their leading zero to
    // sort by the clock.
    QTest::newRow("no leading zero") << QStringList{QStringLiteral("9:59:00"), QStringLiteral("10:00:00")}
                                     << QStringList{QStringLiteral("10:00:00"), QStringLiteral("9:59:00")};
    // Equal times are separate laps, and sorting must not merge them.
    QTest::newRow("duplicates kept") << QStringList{QStringLiteral("10:00:00"), QStringLiteral("09:00:00"),
                                                    QStringLiteral("10:00:00")}
                                     << QStringList{QStringLiteral("09:00:00"), QStringLiteral("10:00:00"),
                                                    QStringLiteral("10:00:00")};
}

void TestLaps::sortOrder()
{
    QFETCH(QStringList, recorded);
    QFETCH(QStringList, sorted);
    LapState state(rootCollator());
    for (const QString &t : recorded)
        RecordLap(state, 7, t, QStringLiteral("A"));
    SortAllLaps(state);
    QCOMPARE(slotTexts(state, 7, false), sorted);
    // The marked list is sorted on its own texts but must come out in the same order. For the
    // prefix row this means 12:03_A before 12:03:45_A, so the underscore has to sort before the
    // colon.
    QStringList marked;
    for (const QString &t : sorted)
        marked.append(t + QStringLiteral("_A"));
    QCOMPARE(slotTexts(state, 7, true), marked);
}

// Short texts of the common alphabet are packed into the entry; every other text is pooled.
// Either way the text must come back unchanged and entries must order as the collator does,
// also when both kinds meet in one list.
void TestLaps::storedTextsKeepOrderAndText_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<bool>("packs");
    // The alphabets of da_DK, cs_CZ and lt_LT give aa, ch and y places of their own. The texts
    // with aa, ch and Y below meet these rules, which a packed entry must follow too.
    for (const char *locale : {"root", "de_DE", "en_US", "da_DK", "cs_CZ", "lt_LT", "ja_JP"})
        QTest::newRow(locale) << QByteArray(locale) << true;
    // Turkish capital I is not the capital of i: packing is off and everything is pooled.
    QTest::newRow("tr_TR") << QByteArray("tr_TR") << false;
}

void TestLaps::storedTextsKeepOrderAndText()
{
    QFETCH(QByteArray, locale);
    QFETCH(bool, packs);
    const platform::Collator collator(locale);
    LapTextStore store(collator);
    QCOMPARE(store.packing(), packs);
    // The list mixes texts that differ in case alone, empty and very short texts, accented
    // letters, a text with a longer mark and half a surrogate pair, so that packed and pooled
    // entries are compared with each other.
    const QStringList texts = {QStringLiteral("12:03:45_A"), QStringLiteral("12:03:45_a"),
                               QStringLiteral("12:03:45_"),  QStringLiteral("12:03:45"),
                               QStringLiteral("12:03:4"),    QString(),
                               QStringLiteral("_"),          QStringLiteral("9:00:00_Z"),
                               QStringLiteral("09:00:00_z"), QStringLiteral("23:59:59_9"),
                               QStringLiteral("00:00:00_ "), QStringLiteral("12 03 45_-"),
                               QStringLiteral("1a:00:00"),   QStringLiteral("12:03:45_Ä"),
                               QStringLiteral("12:03:45_ä"), QStringLiteral("12:03:45_ß"),
                               QStringLiteral("12:03:45_s"), QStringLiteral("aa:00:00_A"),
                               QStringLiteral("ch:00:00_H"), QStringLiteral("12.03.45_c"),
                               QStringLiteral("12:03:45_Y"), QStringLiteral("12:03:45_i"),
                               QStringLiteral("12:03:45_I"), QStringLiteral("12:03:45_İ"),
                               QStringLiteral("99:99:99_X"), QStringLiteral("12:03:45_AB"),
                               QStringLiteral("+1/2,3"),     QString(QChar(0xDE00)) + QStringLiteral(":03:45 ")};
    std::vector<LapEntry> entries;
    for (const QString &t : texts) {
        entries.push_back(store.store(t));
        // Read back at once and exactly: case and accents must survive even where the collator
        // treats two texts as equal.
        QCOMPARE(store.text(entries.back()).toString(), t);
    }
    QCOMPARE(LapTextStore::isPacked(store.store(QStringLiteral("12:03:45_a"))), packs);
    // Ä is outside the packed alphabet, so this text is pooled in each locale, also where packing
    // is on.
    QVERIFY(!LapTextStore::isPacked(store.store(QStringLiteral("12:03:45_Ä"))));
    // Each pair is compared in both directions, and each entry with itself, which must give 0.
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = 0; j < entries.size(); ++j) {
            const int want = collator.compare(texts[qsizetype(i)], texts[qsizetype(j)]);
            const int got = store.compare(entries[i], entries[j]);
            // Both results are reduced to -1, 0 or 1, because the two functions need not return
            // the same magnitudes for the same order.
            QVERIFY2((want > 0) - (want < 0) == (got > 0) - (got < 0),
                     qPrintable(texts[qsizetype(i)] + QStringLiteral(" / ") + texts[qsizetype(j)]));
        }
    // Sorting a mixed list, and merging further entries into a sorted one.
    std::vector<LapEntry> list(entries.begin(), entries.begin() + 10);
    // The second argument is the number of leading entries already in order; 0 means that none
    // are.
    store.sort(list, 0);
    list.insert(list.end(), entries.begin() + 10, entries.end());
    // The first 10 entries are sorted by the call above and the rest were appended unsorted. A
    // count that is too high would promise an order that is not there.
    store.sort(list, 10);
    for (std::size_t i = 1; i < list.size(); ++i)
        QVERIFY(store.compare(list[i - 1], list[i]) <= 0);
    // A merge that lost or doubled an entry could still be in order, so the size is checked as
    // well.
    QCOMPARE(list.size(), entries.size());
}

void TestLaps::sortKeepsCaseEqualEntries()
{
    LapState state(rootCollator());
    // Recorded in the order b, a, A and no mark, so the sort has to move entries.
    RecordLap(state, 1, QStringLiteral("12:03:45"), QStringLiteral("b"));
    RecordLap(state, 1, QStringLiteral("12:03:45"), QStringLiteral("a"));
    RecordLap(state, 1, QStringLiteral("12:03:45"), QStringLiteral("A"));
    RecordLap(state, 1, QStringLiteral("12:03:45"), QString());
    SortAllLaps(state);
    const QStringList marked = slotTexts(state, 1, true);
    QCOMPARE(marked.size(), 4);
    // A missing mark leaves the underscore at the end, and this shorter text sorts before those
    // with a mark.
    QCOMPARE(marked[0], QStringLiteral("12:03:45_"));
    // a and A compare equal: both kept, side by side, in either order.
    QCOMPARE(QSet<QString>(marked.begin() + 1, marked.begin() + 3),
             (QSet<QString>{QStringLiteral("12:03:45_a"), QStringLiteral("12:03:45_A")}));
    // b is a different letter and not just a different case, so its place is fixed.
    QCOMPARE(marked[3], QStringLiteral("12:03:45_b"));
    QCOMPARE(state.ParticipantTable[1].LapCount, 4);
}

void TestLaps::sortAfterFurtherRecords()
{
    // Records added after a sort are merged into the right places by the next sort.
    LapState state(rootCollator());
    for (const char *t : {"10:00:00", "12:00:00", "14:00:00"})
        RecordLap(state, 3000, QString::fromLatin1(t), QString());
    SortAllLaps(state);
    // These fall between, before and onto the sorted laps; 12:00:00 is there already and must
    // appear twice.
    for (const char *t : {"13:00:00", "09:00:00", "12:00:00"})
        RecordLap(state, 3000, QString::fromLatin1(t), QString());
    SortAllLaps(state);
    QCOMPARE(slotTexts(state, 3000, false),
             (QStringList{QStringLiteral("09:00:00"), QStringLiteral("10:00:00"), QStringLiteral("12:00:00"),
                          QStringLiteral("12:00:00"), QStringLiteral("13:00:00"), QStringLiteral("14:00:00")}));
}

// A listing line is the number filled with zeros to four digits, followed by the sorted time_mark
// texts, each after a blank. Participants without laps have no line.
void TestLaps::listing_data()
{
    QTest::addColumn<QStringList>("lines"); // lap file lines
    QTest::addColumn<QStringList>("listing");
    QTest::newRow("empty table") << QStringList{} << QStringList{};
    QTest::newRow("sorted marks") << QStringList{QStringLiteral("0007   10:15:30   A"),
                                                 QStringLiteral("0007   10:12:05   B")}
                                  << QStringList{QStringLiteral("0007 10:12:05_B 10:15:30_A")};
    QTest::newRow("missing mark") << QStringList{QStringLiteral("0042   10:12:05")}
                                  << QStringList{QStringLiteral("0042 10:12:05_")};
    // A line with nothing but a number still counts as a lap. Time and mark are empty, and the
    // underscore alone remains.
    QTest::newRow("four characters") << QStringList{QStringLiteral("0042")} << QStringList{QStringLiteral("0042 _")};
    // The blank mark is kept, so the listing line ends in a blank.
    QTest::newRow("blank mark last") << QStringList{QStringLiteral("0042   10:12:05    ")}
                                     << QStringList{QStringLiteral("0042 10:12:05_ ")};
    // 1 and 3000 are the bounds of the valid numbers. The number written with leading blanks is
    // listed with zeros.
    QTest::newRow("first and last participant")
        << QStringList{QStringLiteral("3000   10:00:00   Z"), QStringLiteral("   1   09:00:00   a")}
        << QStringList{QStringLiteral("0001 09:00:00_a"), QStringLiteral("3000 10:00:00_Z")};
    QTest::newRow("ascending numbers") << QStringList{QStringLiteral("0012   10:00:00   A"),
                                                      QStringLiteral("0005   10:00:00   A")}
                                       << QStringList{QStringLiteral("0005 10:00:00_A"),
                                                      QStringLiteral("0012 10:00:00_A")};
    QTest::newRow("duplicate record") << QStringList{QStringLiteral("0005   10:00:00   A"),
                                                     QStringLiteral("0005   10:00:00   A")}
                                      << QStringList{QStringLiteral("0005 10:00:00_A 10:00:00_A")};
    // 10:00:00_ is the beginning of 10:00:00_A and therefore sorts first, although it was recorded
    // second.
    QTest::newRow("no mark before mark") << QStringList{QStringLiteral("0005   10:00:00   A"),
                                                        QStringLiteral("0005   10:00:00")}
                                         << QStringList{QStringLiteral("0005 10:00:00_ 10:00:00_A")};
}

void TestLaps::listing()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, listing);
    QTemporaryDir dir;
    testsupport::WindowImport view;
    LapState state(rootCollator());
    // The joined lines have no final line break, and the empty table row becomes an empty file.
    view.import(state, writeFile(dir, QStringLiteral("runde.txt"), lines.join(QStringLiteral("\r\n")).toLatin1()));
    QCOMPARE(view.listing, listing);
    // The listing shown must equal the one built directly from the state, so that neither is right
    // by accident.
    QCOMPARE(BuildLapListing(state), listing);
}

void TestLaps::importRecordsSortsAndLists()
{
    QTemporaryDir dir;
    testsupport::WindowImport view;
    LapState state(rootCollator());
    view.import(state,
                writeFile(dir, QStringLiteral("station1.txt"),
                          "0002   10:05:00   A\r\n0001   10:00:00   A\r\n0002   10:01:00   B\r\n"));
    // The loaded file appears by its name, without the folder it was read from.
    QCOMPARE(view.loadedFiles, QStringList{QStringLiteral("station1.txt")});
    QCOMPARE(state.TotalLaps, 3);
    QCOMPARE(view.shownTotal, 3);
    QCOMPARE(state.ParticipantTable[2].LapCount, 2);
    // Participant 2 was read first and with the later lap first; numbers and times are both put in
    // order.
    QCOMPARE(view.listing,
             (QStringList{QStringLiteral("0001 10:00:00_A"), QStringLiteral("0002 10:01:00_B 10:05:00_A")}));

    // A second file interleaves with the first, whatever the order of reading.
    view.import(state, writeFile(dir, QStringLiteral("station2.txt"), "0001   09:59:00   C\n0002   10:03:00   C"));
    QCOMPARE(view.loadedFiles, (QStringList{QStringLiteral("station1.txt"), QStringLiteral("station2.txt")}));
    // 3 laps from the first file and 2 from the second. The second file uses LF and lacks a final
    // break, and its last line counts all the same.
    QCOMPARE(state.TotalLaps, 5);
    QCOMPARE(view.listing,
             (QStringList{QStringLiteral("0001 09:59:00_C 10:00:00_A"),
                          QStringLiteral("0002 10:01:00_B 10:03:00_C 10:05:00_A")}));
}

void TestLaps::importEncodingsGiveSameRecords()
{
    const QString text = QStringLiteral("0001   10:00:00   A\r\n0002   10:01:00   \u00C4\r\n");
    // The units are copied as they lie in memory, which on a little-endian machine is the order
    // the mark FF FE announces. size() counts 16-bit units, hence the factor 2.
    const QByteArray utf16le =
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray utf16be("\xFE\xFF");
    // For big-endian each unit is written by hand, high byte first, so Ä becomes 00 C4.
    for (QChar c : text) {
        utf16be.append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() & 0xFF));
    }
    QTemporaryDir dir;
    QStringList expected;
    for (const QByteArray &bytes : {text.toLatin1(), QByteArray("\xEF\xBB\xBF") + text.toUtf8(), utf16le, utf16be}) {
        testsupport::WindowImport view;
        LapState state(rootCollator());
        view.import(state, writeFile(dir, QStringLiteral("f.txt"), bytes));
        QCOMPARE(state.TotalLaps, 2);
        // The first encoding sets the listing that the other three have to match.
        if (expected.isEmpty())
            expected = view.listing;
        QCOMPARE(view.listing, expected);
    }
    // Checked against fixed texts too, as four listings that are wrong in the same way would still
    // be equal.
    QCOMPARE(expected, (QStringList{QStringLiteral("0001 10:00:00_A"), QStringLiteral("0002 10:01:00_\u00C4")}));
}

void TestLaps::importEmptyFile()
{
    QTemporaryDir dir;
    testsupport::WindowImport view;
    LapState state(rootCollator());
    // An empty file has no lines and so no bad line either: it is accepted and listed as loaded.
    view.import(state, writeFile(dir, QStringLiteral("leer.txt"), QByteArray()));
    QCOMPARE(view.loadedFiles, QStringList{QStringLiteral("leer.txt")});
    QCOMPARE(state.TotalLaps, 0);
    // Before a first display the total is -1, as importMissingFile shows, so 0 proves that the
    // display was updated.
    QCOMPARE(view.shownTotal, 0);
    QVERIFY(view.listing.isEmpty());
}

void TestLaps::importSameFileTwice()
{
    QTemporaryDir dir;
    testsupport::WindowImport view;
    LapState state(rootCollator());
    const QString path = writeFile(dir, QStringLiteral("a.txt"), "0001   10:00:00   A\r\n0001   10:05:00   B\r\n");
    // Importing does not look for files already loaded, so the second round records the same laps
    // again.
    for (int i = 0; i < 2; ++i) {
        view.import(state, path);
    }
    QCOMPARE(view.loadedFiles, (QStringList{QStringLiteral("a.txt"), QStringLiteral("a.txt")}));
    QCOMPARE(state.TotalLaps, 4);
    QCOMPARE(state.ParticipantTable[1].LapCount, 4);
    // Both copies of a lap stand side by side after sorting: two laps, read twice, make four.
    QCOMPARE(view.listing, QStringList{QStringLiteral("0001 10:00:00_A 10:00:00_A 10:05:00_B 10:05:00_B")});
}

// A file with a bad line is refused whole: nothing recorded, listed or counted.
void TestLaps::importRefusesWholeFile_data()
{
    // Rows with a good line put it before the bad one or around it, so an import that recorded
    // line by line would leave laps behind.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad number in line 2")
        << QByteArray("0002   11:00:00   A\r\n00x2   11:01:00   A\r\n0003   11:02:00   A\r\n")
        << QStringLiteral("''00x2'' ist kein gültiger Integer-Wert");
    // The second CR LF ends an empty line, whose number field is empty and cannot be parsed.
    QTest::newRow("trailing empty line") << QByteArray("0002   11:00:00   A\r\n\r\n")
                                         << QStringLiteral("'''' ist kein gültiger Integer-Wert");
    // The number field is the first four characters, 42 and two blanks, and trailing blanks are
    // not accepted.
    QTest::newRow("field with blanks") << QByteArray("42     11:00:00   A\n")
                                       << QStringLiteral("''42  '' ist kein gültiger Integer-Wert");
    // This number can be parsed but lies outside 1 to 3000, which gives a different message from a
    // field that is no number.
    QTest::newRow("participant zero") << QByteArray("0002   11:00:00   A\n0000   11:00:00   A\n")
                                      << QStringLiteral("''0000'' ist keine gültige Teilnehmernummer");
    QTest::newRow("negative participant")
        << QByteArray("-001   11:00:00   A\n") << QStringLiteral("''-001'' ist keine gültige Teilnehmernummer");
    QTest::newRow("participant 3001") << QByteArray("3001   11:00:00   A\n")
                                      << QStringLiteral("''3001'' ist keine gültige Teilnehmernummer");
}

void TestLaps::importRefusesWholeFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    testsupport::WindowImport view;
    LapState state(rootCollator());
    // A good file comes first, so the test can tell an untouched state from one that was merely
    // emptied.
    view.import(state, writeFile(dir, QStringLiteral("good.txt"), "0001   10:00:00   A\n"));
    const QStringList listing = view.listing;
    // The count of updates is kept beside the listing, because redrawing the same listing would
    // not show in its text.
    const int updates = view.listingUpdates;

    try {
        view.import(state, writeFile(dir, QStringLiteral("bad.txt"), bytes));
        QFAIL("no error");
    } catch (const platform::ConversionError &e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(view.loadedFiles, QStringList{QStringLiteral("good.txt")});
    QCOMPARE(state.TotalLaps, 1);
    QCOMPARE(view.shownTotal, 1);
    QCOMPARE(view.listingUpdates, updates);
    QCOMPARE(view.listing, listing);
    // The good file holds participant 1, so each of the others must still be without laps,
    // including those named in the good lines of the refused file.
    for (int n = 2; n <= MaxParticipants; ++n)
        QCOMPARE(state.ParticipantTable[n].LapCount, 0);
    QCOMPARE(state.ParticipantTable[1].LapCount, 1);
    // Nothing of the refused file turns up at the next import either.
    view.show(state);
    // Showing the state once more would bring out laps that had been recorded but not yet listed.
    QCOMPARE(view.listing, listing);
}

void TestLaps::importMissingFile()
{
    QTemporaryDir dir;
    testsupport::WindowImport view;
    LapState state(rootCollator());
    const QString path = dir.filePath(QStringLiteral("fehlt.txt"));
    try {
        view.import(state, path);
        QFAIL("no error");
    } catch (const platform::FileOpenError &e) {
        // The message joins the path and the system's text for the error code, here ENOENT for a
        // file that does not exist.
        QCOMPARE(
            e.message(),
            QStringLiteral("Datei %1 kann nicht geöffnet werden. %2").arg(path, platform::systemErrorText(ENOENT)));
    }
    QVERIFY(view.loadedFiles.isEmpty());
    // Still the value from before any display: the failed import did not reach the window.
    QCOMPARE(view.shownTotal, -1);
    QCOMPARE(view.listingUpdates, 0);
    // A file beyond any event is refused before it is read (sparse: no disk space is used).
    const QString huge = dir.filePath(QStringLiteral("riesig.txt"));
    {
        // One byte above the limit is the smallest size refused. The enclosing block closes the
        // file before it is imported.
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(MaxLapFileBytes + 1));
    }
    try {
        view.import(state, huge);
        QFAIL("no error");
    } catch (const platform::FileOpenError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Datei %1 kann nicht geöffnet werden. %2").arg(huge, platform::systemErrorText(EFBIG)));
    }
    // A folder cannot be read as a lap file either.
    QVERIFY_THROWS_EXCEPTION(platform::FileOpenError, view.import(state, dir.path()));
    // Checked after the three refusals together, as they share one state.
    QCOMPARE(state.TotalLaps, 0);
}

// Bytes kept elsewhere (an event file's copy) are prepared exactly as the file they came from,
// and a refusal names the stored file's name and the line.
void TestLaps::prepareBytesAsFile_data()
{
    // Both routes must agree on good and bad input alike, so the rows cover the encodings, an
    // early end of the text, an empty file and the two kinds of refusal.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: taken
    // $00A is participant 10, and Ä has a different byte form in each of the three encodings.
    const QString text = QStringLiteral("0001   10:00:00   A\r\n$00A   10:01:00   \u00C4\r\n");
    QTest::newRow("Windows-1252") << text.toLatin1() << QString();
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << QString();
    QTest::newRow("UTF-16 with mark") << QByteArray("\xFF\xFE")
            + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)
                                      << QString();
    // The length of 29 covers 19 characters, the CR, 0003, the NUL and four bytes after it. Those
    // last bytes are no part of the text, but they do belong to the kept bytes.
    QTest::newRow("line ends CR, a NUL ends the text")
        << QByteArray("0002   10:00:00   A\r0003\0garbage", 29) << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    // The number after the bar is the line the error position must name, counted from 1.
    QTest::newRow("bad number in line 3")
        << QByteArray("0001\n0002\n00x3\n") << QStringLiteral("''00x3'' ist kein gültiger Integer-Wert|3");
    QTest::newRow("participant 3001 in line 1")
        << QByteArray("3001   10:00:00   A\n") << QStringLiteral("''3001'' ist keine gültige Teilnehmernummer|1");
}

void TestLaps::prepareBytesAsFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("station3.txt"), bytes);
    const QString name = QStringLiteral("station3.txt");
    if (!error.isEmpty()) {
        // The same refusal is provoked once from the file and once from its bytes.
        for (int fromBytes = 0; fromBytes < 2; ++fromBytes) {
            try {
                (void)(fromBytes ? PrepareLapBytes(name, bytes) : PrepareLapFile(path, KeepBytes::Yes));
                QFAIL("no error");
            } catch (const platform::AppError &e) {
                QCOMPARE(e.message() + u'|' + QString::number(e.position()->line), error);
                // The position names whatever the caller passed in: the full path for a file, the
                // stored name for bytes.
                QCOMPARE(e.position()->path, fromBytes ? name : path);
            }
        }
        return;
    }
    const PreparedLapFile read = PrepareLapFile(path, KeepBytes::Yes);
    const PreparedLapFile kept = PrepareLapBytes(name, bytes);
    // The kept bytes are the raw file, with its mark and anything behind a NUL, so that they can
    // be prepared again later.
    QCOMPARE(read.bytes, bytes);
    QCOMPARE(kept.bytes, bytes);
    // Without KeepBytes::Yes the raw bytes are not held after the lines have been prepared.
    QVERIFY(PrepareLapFile(path).bytes.isEmpty());
    QCOMPARE(kept.path, name);
    QCOMPARE(kept.lines.toStringList(), read.lines.toStringList());
    QCOMPARE(kept.numbers, read.numbers);
    // The hash must not depend on the route or on the path, which differs between the two.
    QCOMPARE(kept.contentHash, read.contentHash);
    // Both record the same laps.
    LapState fromFile(rootCollator());
    LapState fromBytes(rootCollator());
    // Each side records into a state of its own, so the order in which the two arguments are
    // evaluated does not matter.
    QCOMPARE(RecordLapFile(fromBytes, kept), RecordLapFile(fromFile, read));
    // Both states are sorted before their listings are built, so the comparison is between
    // finished listings.
    SortAllLaps(fromFile);
    SortAllLaps(fromBytes);
    QCOMPARE(BuildLapListing(fromBytes), BuildLapListing(fromFile));
}

QTEST_GUILESS_MAIN(TestLaps)
#include "test_laps.moc"
