/*
 * Turns whole cents and whole numbers into German text, as figures and as words. FormatEuro builds
 * its text digit by digit, with no floating point involved. AmountInWords splits the cents into
 * euros and a rest and has GermanNumberWords spell both; that function cuts its number into the
 * part below one million and groups of three digits above it. The helpers nest in the same way,
 * and pass down a flag that decides between "ein" and "eins".
 */
#include "documents/money.h"

#include <QStringList>

#include <utility>

namespace documents {

QString FormatEuro(qint64 cents)
{
    const bool negative = cents < 0;
    // Through unsigned arithmetic so that the most negative value has a magnitude too.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    const QString euros = QString::number(magnitude / 100);
    QString grouped;
    grouped.reserve(euros.size() + euros.size() / 3);
    for (qsizetype i = 0; i < euros.size(); ++i) {
        // A point goes before a digit when the digits from there to the end are a multiple of
        // three: for 1250 that is at i = 1, giving "1.250". Without i > 0, 125 would start with a
        // point.
        if (i > 0 && (euros.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += euros[i];
    }
    // Between 0 and 99, written as two separate digits so that 5 cents give "05".
    const auto rest = static_cast<int>(magnitude % 100);
    return (negative ? QStringLiteral("-") : QString()) + grouped + u',' + QChar(u'0' + rest / 10)
        + QChar(u'0' + rest % 10) + QStringLiteral(" €");
}

} // namespace documents

namespace documents {

namespace {

const char16_t *const kUnits[] = {u"null",     u"eins",     u"zwei",     u"drei",     u"vier",
                                  u"fünf",     u"sechs",    u"sieben",   u"acht",     u"neun",
                                  u"zehn",     u"elf",      u"zwölf",    u"dreizehn", u"vierzehn",
                                  u"fünfzehn", u"sechzehn", u"siebzehn", u"achtzehn", u"neunzehn"};
const char16_t *const kTens[] = {u"",        u"",        u"zwanzig", u"dreißig", u"vierzig",
                                 u"fünfzig", u"sechzig", u"siebzig", u"achtzig", u"neunzig"};

// 1..19 as the first part of a compound or before a noun: "ein", else as counted.
QString unitWord(unsigned n, bool final)
{
    if (n == 1 && !final)
        return QStringLiteral("ein");
    return QString::fromUtf16(kUnits[n]);
}

// 1..999 as one word. final: nothing follows in the word and no noun follows it.
QString belowThousand(unsigned n, bool final)
{
    QString words;
    if (n >= 100) {
        words += unitWord(n / 100, false) + QStringLiteral("hundert");
        n %= 100;
    }
    if (n == 0)
        return words;
    if (n < 20)
        return words + unitWord(n, final);
    // Units come before tens: 21 gives "ein" + "und" + "zwanzig", while 20 skips this and gives
    // "zwanzig".
    if (n % 10 != 0)
        words += unitWord(n % 10, false) + QStringLiteral("und");
    return words + QString::fromUtf16(kTens[n / 10]);
}

// 1..999999 as one word.
QString belowMillion(unsigned n, bool final)
{
    QString words;
    // The thousands are never final, as "tausend" follows: 1001 gives "eintausend", then "eins" or
    // "ein" as the caller asked.
    if (n >= 1000)
        words += belowThousand(n / 1000, false) + QStringLiteral("tausend");
    if (n % 1000 != 0)
        words += belowThousand(n % 1000, final);
    return words;
}

} // namespace

QString GermanNumberWords(quint64 number, bool beforeNoun)
{
    if (number == 0)
        return QStringLiteral("null");
    // Millionen, Milliarden, Billionen, Billiarden, Trillionen: quint64 ends in the Trillionen.
    static const std::pair<const char16_t *, const char16_t *> kLarge[] = {{u"Million", u"Millionen"},
                                                                           {u"Milliarde", u"Milliarden"},
                                                                           {u"Billion", u"Billionen"},
                                                                           {u"Billiarde", u"Billiarden"},
                                                                           {u"Trillion", u"Trillionen"}};
    QStringList parts;
    const unsigned below = unsigned(number % 1000000);
    quint64 rest = number / 1000000;
    for (std::size_t level = 0; rest != 0; ++level, rest /= 1000) {
        const auto group = unsigned(rest % 1000);
        // An empty group adds no word, yet level still moves on: 1000000000 leaves rest = 1000,
        // passes level 0 and gives "eine Milliarde" at level 1.
        if (group == 0)
            continue;
        // The large numbers are feminine nouns: "eine Million", "einundzwanzig Millionen".
        parts.prepend(group == 1 ? QStringLiteral("eine ") + QString::fromUtf16(kLarge[level].first)
                                 : belowThousand(group, false) + u' ' + QString::fromUtf16(kLarge[level].second));
    }
    if (below != 0)
        parts.append(belowMillion(below, !beforeNoun));
    return parts.join(u' ');
}

QString AmountInWords(qint64 cents)
{
    // The caller has to rule out negative amounts: cast to quint64, they would become huge
    // numbers.
    Q_ASSERT(cents >= 0);
    const auto euros = quint64(cents / 100);
    const auto rest = quint64(cents % 100);
    QString words = GermanNumberWords(euros, true) + QStringLiteral(" Euro");
    if (rest != 0)
        words += u' ' + GermanNumberWords(rest, true) + QStringLiteral(" Cent");
    return words;
}

} // namespace documents
