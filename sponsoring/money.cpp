/*
 * Reads amounts of money from text and writes them back, in integer cents throughout. ReadAmount
 * goes through the text once from left to right and either accounts for every character or returns
 * the reason for refusing it. ParseAmount drops that reason. FormatGroupedCents adds points to the
 * output of FormatCents and relies on its fixed two decimals.
 */
#include "sponsoring/money.h"

namespace sponsoring {

namespace {
bool isBlank(QChar c)
{
    // Currency formats put a no-break space between number and symbol.
    return c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\u202F';
}

// ASCII only: digits of other scripts would give wrong values when u'0' is subtracted.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A start at or past the end gives 0, so callers may look behind the last character.
qsizetype digitsAt(QStringView text, qsizetype from)
{
    qsizetype i = from;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i - from;
}

qsizetype symbolLength(QStringView text)
{
    if (text.startsWith(u'€'))
        return 1;
    if (text.startsWith(u"EUR"))
        return 3;
    return 0;
}

AmountReading refuse(const QString &problem)
{
    return {std::nullopt, problem};
}

AmountReading refuseForm()
{
    return refuse(QStringLiteral("erwartet wird eine Zahl wie 12,50, 1.000 oder 1.000,00 €"));
}

AmountReading refuseGrouping()
{
    return refuse(QStringLiteral("ein Punkt trennt nur Tausender, in Gruppen zu drei Ziffern wie in 1.000,00"));
}
} // namespace

AmountReading ReadAmount(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    const qsizetype leadingSymbol = symbolLength(text);
    if (leadingSymbol > 0) {
        i = leadingSymbol;
        while (i < n && isBlank(text[i]))
            ++i;
    }
    // Tested after a leading symbol, so "-5" and "€ -5" get the same message. U+2212 is the
    // typographic minus.
    if (i < n && (text[i] == u'-' || text[i] == u'+' || text[i] == u'\u2212'))
        return refuse(QStringLiteral("Beträge stehen ohne Vorzeichen"));

    Cents euros = 0;
    bool tooLarge = false;
    // Saturates, so long digit runs cannot overflow; the form is still checked to the end.
    const auto addDigits = [&](qsizetype from, qsizetype count) {
        for (qsizetype k = from; k < from + count; ++k) {
            euros = euros * 10 + (text[k].unicode() - u'0');
            // MaxListAmount is in cents but euros are counted here, so this only guards against
            // overflow: 2000000 passes and is refused at the end.
            if (euros > MaxListAmount) {
                euros = MaxListAmount + 1;
                tooLarge = true;
            }
        }
    };

    const qsizetype firstStart = i;
    const qsizetype first = digitsAt(text, i);
    if (first == 0)
        return refuseForm();
    addDigits(i, first);
    i += first;

    // A point followed by three digits or more can only be a thousands separator.
    bool grouped = false;
    if (i < n && text[i] == u'.' && digitsAt(text, i + 1) >= 3) {
        // Refuses "1234.000" and "0.500", whose first group is too long or starts with zero.
        if (first > 3 || text[firstStart] == u'0')
            return refuseGrouping();
        while (i < n && text[i] == u'.') {
            // Every group is checked again: "1.0000" and "1.000.00" fail here.
            if (digitsAt(text, i + 1) != 3)
                return refuseGrouping();
            addDigits(i + 1, 3);
            i += 4;
        }
        grouped = true;
    }

    Cents cents = 0;
    // After grouping only a comma can start the decimals.
    if (i < n && (text[i] == u',' || (!grouped && text[i] == u'.'))) {
        const qsizetype decimals = digitsAt(text, i + 1);
        if (decimals == 0)
            return refuseForm();
        if (decimals > 2)
            return refuse(QStringLiteral("nach dem Komma stehen höchstens zwei Ziffern"));
        // A single decimal means tens of cents: "7,5" gives 50, "7,05" gives 5.
        cents = (text[i + 1].unicode() - u'0') * 10;
        if (decimals == 2)
            cents += text[i + 2].unicode() - u'0';
        i += 1 + decimals;
    }
    // "1.00,00", "1,00.00": a second separator after the decimals.
    if (i < n && (text[i] == u'.' || text[i] == u','))
        return refuseGrouping();

    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n) {
        const qsizetype trailingSymbol = symbolLength(text.mid(i));
        // A symbol on both sides, as in "€ 5 EUR", is refused.
        if (trailingSymbol == 0 || leadingSymbol > 0)
            return refuseForm();
        for (i += trailingSymbol; i < n; ++i) {
            if (!isBlank(text[i]))
                return refuseForm();
        }
    }
    // "1.234,50" gives 1234 * 100 + 50 = 123450.
    const Cents amount = euros * 100 + cents;
    if (tooLarge || amount > MaxListAmount)
        return refuse(QStringLiteral("ein Betrag ist höchstens 1.000.000,00 €"));
    return {amount, QString()};
}

std::optional<Cents> ParseAmount(QStringView text)
{
    return ReadAmount(text).cents;
}

QString FormatCents(Cents amount)
{
    const bool negative = amount < 0;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(amount) : quint64(amount);
    const quint64 fraction = magnitude % 100;
    return QStringLiteral("%1%2,%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(fraction, 2, 10, QChar(u'0'));
}

QString FormatGroupedCents(Cents amount)
{
    QString text = FormatCents(amount);
    const qsizetype digitsStart = amount < 0 ? 1 : 0;
    // Starts three digits left of the comma: "1234567,00" has 10 characters, so points go in at 4
    // and 1. Stopping at digitsStart keeps a point from leading "123,00" or following the minus.
    for (qsizetype at = text.size() - 3 - 3; at > digitsStart; at -= 3)
        text.insert(at, u'.');
    return text;
}

// Integer division is the floor here since neither value is negative: 2 / 3 gives 403 / 6 = 67,
// and 1 / 8 gives 208 / 16 = 13. 200 * numerator must fit in qint64.
qint64 RoundedHundredths(qint64 numerator, qint64 denominator)
{
    // floor(100 n / d + 1/2) = floor((200 n + d) / 2d)
    return (200 * numerator + denominator) / (2 * denominator);
}

} // namespace sponsoring
