/*
 * Checks the platform layer through Qt Test: POSIX locale names, collation, the single-byte ANSI
 * code page, strict UTF-8, 32-bit integer parsing and system error texts. Qt Test pairs a slot
 * with its "_data" twin by name, calls the twin first to fill a table, then runs the slot once per
 * row with QFETCH reading the columns. The slots share no state, so each can run alone or in a
 * different order. Expected values are literals, and conversions are also run backwards where they
 * must be reversible.
 */
#include "platform/codepage.h"
#include "platform/collation.h"
#include "platform/errors.h"
#include "platform/integertext.h"

#include <QTest>

#include <cerrno>

class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localeIdFromPosix_data();
    void localeIdFromPosix();
    void collationOrder_data();
    void collationOrder();
    void sortKeysAgreeWithCompare();
    void ansiRoundTrip_data();
    void ansiRoundTrip();
    void ansiKeepsUnassignedBytes();
    void strictUtf8_data();
    void strictUtf8();
    void readIntegerRange_data();
    void readIntegerRange();
    void errorTextIsTrimmed_data();
    void errorTextIsTrimmed();
};

void TestPlatform::localeIdFromPosix_data()
{
    // The column name and type must match the QFETCH in the test slot. A mismatch compiles and
    // only fails when the test runs.
    QTest::addColumn<QByteArray>("posix");
    QTest::addColumn<QByteArray>("icu");
    QTest::newRow("german utf8") << QByteArray("de_DE.UTF-8") << QByteArray("de_DE");
    QTest::newRow("modifier") << QByteArray("de_DE@euro") << QByteArray("de_DE");
    QTest::newRow("C") << QByteArray("C") << QByteArray("root");
    // The codeset suffix must not hide the special name: "C.UTF-8" has to give "root" just as
    // plain "C" does.
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << QByteArray("root");
    QTest::newRow("POSIX") << QByteArray("POSIX") << QByteArray("root");
}

void TestPlatform::localeIdFromPosix()
{
    QFETCH(QByteArray, posix);
    QFETCH(QByteArray, icu);
    QCOMPARE(platform::Collator::localeIdFromPosix(posix), icu);
}

// Sign of compare(a, b) under root and German collation: the properties the lap lists rely on.
void TestPlatform::collationOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    // A result of 0 therefore does not mean identical strings, so code that needs a unique order
    // cannot rely on compare() alone.
    QTest::newRow("case ignored") << QStringLiteral("12:03:45_a") << QStringLiteral("12:03:45_A") << 0;
    QTest::newRow("umlaut case ignored") << QStringLiteral("ä") << QStringLiteral("Ä") << 0;
    QTest::newRow("digits by value") << QStringLiteral("09:59:59") << QStringLiteral("10:00:00") << -1;
    QTest::newRow("prefix first") << QStringLiteral("12:03:45_") << QStringLiteral("12:03:45_A") << -1;
    QTest::newRow("short time first") << QStringLiteral("12:03") << QStringLiteral("12:03:45") << -1;
    QTest::newRow("punctuation before digit") << QStringLiteral(":") << QStringLiteral("0") << -1;
    QTest::newRow("underscore before digit") << QStringLiteral("_") << QStringLiteral("0") << -1;
    QTest::newRow("blank before digit") << QStringLiteral(" ") << QStringLiteral("0") << -1;
    QTest::newRow("digit before letter") << QStringLiteral("9") << QStringLiteral("a") << -1;
    // Digits compare one position at a time, not as whole numbers: "9" against "1" decides before
    // the lengths matter, so 9:59:00 sorts after 10:00:00. Times need their leading zero to sort
    // chronologically.
    QTest::newRow("no leading zero after ten") << QStringLiteral("9:59:00") << QStringLiteral("10:00:00") << 1;
    QTest::newRow("midnight first") << QStringLiteral("00:02:00") << QStringLiteral("23:59:00") << -1;
    QTest::newRow("identical") << QStringLiteral("10:00:00_B") << QStringLiteral("10:00:00_B") << 0;
}

void TestPlatform::collationOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    for (const char *locale : {"root", "de_DE", "en_US"}) {
        // With parentheses instead of braces this line would declare a function taking a
        // QByteArray named locale.
        const platform::Collator collator{QByteArray(locale)};
        const int c = collator.compare(a, b);
        // Only the sign of compare() is relied on, so it is reduced to -1, 0 or 1: c = 7 gives 1 -
        // 0 = 1, c = -3 gives 0 - 1 = -1. The message names the locale that failed.
        QVERIFY2((c > 0) - (c < 0) == sign, locale);
        // Swapping the arguments must flip the sign, and a tie must stay a tie; sorting needs this
        // symmetry.
        QVERIFY2((collator.compare(b, a) > 0) - (collator.compare(b, a) < 0) == -sign, locale);
    }
}

void TestPlatform::sortKeysAgreeWithCompare()
{
    const platform::Collator collator{QByteArray("de_DE")};
    // Mixes ties (case pairs), prefixes, an empty text, a letter among the digits and non-ASCII
    // letters. Each text meets every other in both orders and also itself.
    const QStringList texts = {QStringLiteral("12:03:45_A"), QStringLiteral("12:03:45_a"), QStringLiteral("12:03:45_"),
                               QStringLiteral("12:03:4"),    QStringLiteral(""),           QStringLiteral("_"),
                               QStringLiteral("9:00:00_Z"),  QStringLiteral("1a:00:00"),   QStringLiteral("12 03 45"),
                               QStringLiteral("ä"),          QStringLiteral("Ä"),          QStringLiteral("ae"),
                               QStringLiteral("00:00:00_ß"), QStringLiteral("00:00:00_s")};
    for (const QString &a : texts) {
        for (const QString &b : texts) {
            const int c = collator.compare(a, b);
            // Sorting by key must give the same order as compare(), ties included: "12:03:45_A"
            // and "12:03:45_a" compare as 0, so their keys must be equal too. Magnitudes may
            // differ, hence the comparison of signs.
            const int k = collator.sortKey(a).compare(collator.sortKey(b));
            QVERIFY2((c > 0) - (c < 0) == (k > 0) - (k < 0), qPrintable(a + QStringLiteral(" / ") + b));
        }
    }
}

void TestPlatform::ansiRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("0042   12:03:45   A") << QStringLiteral("0042   12:03:45   A");
    QTest::newRow("umlauts") << QByteArray("\xE4\xF6\xFC\xDF\xC4") << QStringLiteral("äöüßÄ");
    // Unlike the umlauts, whose byte equals their Unicode value (0xE4 is U+00E4), this byte needs
    // a real mapping: 0x80 is U+20AC.
    QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("€");
    QTest::newRow("quotes") << QByteArray("\x84\x93") << QStringLiteral("„“");
}

void TestPlatform::ansiRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(platform::decodeAnsi(bytes), text);
    QCOMPARE(platform::encodeAnsi(text), bytes);
}

void TestPlatform::ansiKeepsUnassignedBytes()
{
    // Every byte gives exactly one character, so a lap file never loses one.
    QByteArray all;
    // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = platform::decodeAnsi(all);
    // A failed QCOMPARE leaves the slot, so the text.at() calls below stay within range.
    QCOMPARE(text.size(), 256);
    // Windows-1252 assigns no character to 0x81 and 0x9D. They become the control characters of
    // the same value, which lets encodeAnsi() restore them.
    QCOMPARE(text.at(0x81).unicode(), char16_t(0x0081));
    QCOMPARE(text.at(0x9D).unicode(), char16_t(0x009D));
    QCOMPARE(platform::encodeAnsi(text), all);
    // Each byte alone, so texts without the bytes 0x80..0x9F take the same path as the rest.
    for (int b = 0; b < 256; ++b) {
        // The count-and-character constructor yields one byte even for b = 0, where a C string
        // would be empty.
        const QByteArray one(1, char(b));
        QCOMPARE(platform::decodeAnsi(one), QString(text.at(b)));
        QCOMPARE(platform::encodeAnsi(QString(text.at(b))), one);
    }
    // Outside the code page: "?" or a best fit, never an error and never an empty result.
    QCOMPARE(platform::encodeAnsi(QStringLiteral("中")), QByteArray("?"));
    // Invisible characters become "?" too instead of vanishing from the line.
    QCOMPARE(platform::encodeAnsi(QStringLiteral("a\u200Bb\uFEFFc")), QByteArray("a?b?c"));
    // This character takes two UTF-16 units in a QString, yet must give a single "?", so
    // replacement works per code point and not per unit.
    QCOMPARE(platform::encodeAnsi(QStringLiteral("\U0001F600")), QByteArray("?"));
}

// The 32-bit edges; the short forms are covered with the participant number field.
// Well-formed UTF-8 by RFC 3629 and nothing else; "-" stands for refused. Each faulty sequence
// also comes after a long ASCII run, where decoders take their fast paths.
void TestPlatform::strictUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // A column holds one type, so refusal is coded as a text. This works as long as no row has "-"
    // as its proper decoding.
    const QString refused = QStringLiteral("-");
    const QByteArray run(100, 'a');
    const QString runText(100, u'a');
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("Nr;Name") << QStringLiteral("Nr;Name");
    QTest::newRow("two-byte") << QByteArray("Wei\xC3\x9F") << QStringLiteral("Weiß");
    QTest::newRow("three-byte") << QByteArray("\xE2\x82\xAC") << QStringLiteral("€");
    QTest::newRow("four-byte emoji") << QByteArray("\xF0\x9F\x98\x80") << QStringLiteral("\U0001F600");
    QTest::newRow("four-byte after a run") << run + "\xF0\x9F\x8F\x83" << runText + QStringLiteral("\U0001F3C3");
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << QStringLiteral("\U0010FFFF");
    // ED 9F BF is U+D7FF; one step further, ED A0 80 would be U+D800, the first surrogate, which a
    // row below expects to be refused.
    QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << QStringLiteral("\uD7FF");
    QTest::newRow("first after surrogates") << QByteArray("\xEE\x80\x80") << QStringLiteral("\uE000");
    QTest::newRow("inner mark kept") << QByteArray("a\xEF\xBB\xBF") << QStringLiteral("a\uFEFF");
    QTest::newRow("lone high surrogate") << QByteArray("\xED\xA0\x80") << refused;
    QTest::newRow("lone low surrogate") << QByteArray("\xED\xBF\xBF") << refused;
    // These are D83D and DE00, the UTF-16 halves of U+1F600, each encoded on its own. The valid
    // form is the four-byte sequence in the emoji row.
    QTest::newRow("surrogate pair in six bytes") << QByteArray("\xED\xA0\xBD\xED\xB8\x80") << refused;
    QTest::newRow("surrogate after a run") << run + "\xED\xA0\x80" + run << refused;
    // The payload bits give 0x2F, the slash, which must be written as one byte. Accepting longer
    // spellings would let one character have several encodings.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << refused;
    QTest::newRow("overlong nul") << QByteArray("\xC0\x80") << refused;
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x80\xAF") << refused;
    QTest::newRow("overlong four-byte") << QByteArray("\xF0\x80\x80\xAF") << refused;
    QTest::newRow("overlong after a run") << run + "\xC1\xBF" << refused;
    // One past the highest code point: F4 8F BF BF is U+10FFFF, F4 90 80 80 would be U+110000.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << refused;
    QTest::newRow("five-byte form") << QByteArray("\xF8\x88\x80\x80\x80") << refused;
    QTest::newRow("lone continuation") << QByteArray("a\x80") << refused;
    // The literal is split because a hex escape takes every hex digit that follows, so "\xDFe"
    // would be read as one escape.
    QTest::newRow("windows-1252 umlaut") << QByteArray("Gr\xF6\xDF"
                                                       "e")
                                         << refused;
    QTest::newRow("byte FF") << QByteArray("\xFF") << refused;
    QTest::newRow("cut short at the end") << QByteArray("a\xF0\x9F\x98") << refused;
    QTest::newRow("cut short after a run") << run + "\xC3" << refused;
}

void TestPlatform::strictUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const std::optional<QString> decoded = platform::decodeUtf8Strict(bytes);
    // An empty input must give an empty text, not a refusal; value_or() keeps the two apart.
    QCOMPARE(decoded.value_or(QStringLiteral("-")), text);
    // Well-formed text comes back byte for byte.
    if (decoded)
        QCOMPARE(decoded->toUtf8(), bytes);
}

void TestPlatform::readIntegerRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("max") << QStringLiteral("2147483647") << true << 2147483647;
    QTest::newRow("above max") << QStringLiteral("2147483648") << false << 0;
    // Written as a subtraction because 2147483648 does not fit an int and the minus sign is
    // applied only afterwards.
    QTest::newRow("min") << QStringLiteral("-2147483648") << true << (-2147483647 - 1);
    QTest::newRow("below min") << QStringLiteral("-2147483649") << false << 0;
    // Cut to 32 bits this would be 820130816, a plausible positive number, so a check of the sign
    // alone would miss the overflow.
    QTest::newRow("eleven digits") << QStringLiteral("18000000000") << false << 0;
    // Hex is read as a 32-bit pattern, so eight F digits mean -1, although the same value in
    // decimal would be out of range.
    QTest::newRow("hex pattern") << QStringLiteral("$FFFFFFFF") << true << -1;
    QTest::newRow("hex too wide") << QStringLiteral("0x100000000") << false << 0;
    QTest::newRow("negated hex min") << QStringLiteral("-$80000000") << true << (-2147483647 - 1);
    // The limit is on the value, not on the number of digits.
    QTest::newRow("leading zeros") << QStringLiteral("000000000000007") << true << 7;
    QTest::newRow("decimal separator") << QStringLiteral("1,5") << false << 0;
}

void TestPlatform::readIntegerRange()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const std::optional<qint32> got = platform::readInteger(text);
    // Must come before the dereference: on a mismatch the slot returns here, so *got is reached
    // only when a value exists. For refused rows the value column is ignored.
    QCOMPARE(got.has_value(), ok);
    if (ok)
        QCOMPARE(*got, value);
}

void TestPlatform::errorTextIsTrimmed_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("full stop and line end")
        << QStringLiteral("Zugriff verweigert.\r\n") << QStringLiteral("Zugriff verweigert");
    // Dots and blanks alternate at the end, so stripping each kind once would leave some behind.
    QTest::newRow("blanks and dots") << QStringLiteral("No such file. . ") << QStringLiteral("No such file");
    QTest::newRow("inner dot kept") << QStringLiteral("a.b") << QStringLiteral("a.b");
    QTest::newRow("empty") << QString() << QString();
}

void TestPlatform::errorTextIsTrimmed()
{
    QFETCH(QString, raw);
    QFETCH(QString, trimmed);
    QCOMPARE(platform::trimErrorText(raw), trimmed);
    // The system's own text for a missing file is not empty and ends in no dot or blank.
    const QString text = platform::systemErrorText(ENOENT);
    // Needed beside the next check, since an empty text ends in neither character and would pass
    // it. The wording itself depends on the system and its language, so it is not compared.
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.endsWith(u'.') && !text.endsWith(u' '));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
