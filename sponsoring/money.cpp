#include "sponsoring/money.h"

namespace sponsoring {

namespace {
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

std::optional<Cents> ParseAmount(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    Cents euros = 0;
    const qsizetype digitsStart = i;
    while (i < n && isDigit(text[i])) {
        euros = euros * 10 + (text[i].unicode() - u'0');
        if (euros > MaxListAmount) // stops long digit runs before they overflow
            return std::nullopt;
        ++i;
    }
    if (i == digitsStart)
        return std::nullopt;
    Cents cents = 0;
    if (i < n && (text[i] == u',' || text[i] == u'.')) {
        ++i;
        if (i >= n || !isDigit(text[i]))
            return std::nullopt;
        cents = (text[i].unicode() - u'0') * 10;
        ++i;
        if (i < n && isDigit(text[i])) {
            cents += text[i].unicode() - u'0';
            ++i;
        }
    }
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n) {
        const QStringView rest = text.mid(i);
        qsizetype symbol = 0;
        if (rest.startsWith(u'€'))
            symbol = 1;
        else if (rest.startsWith(u"EUR"))
            symbol = 3;
        else
            return std::nullopt;
        for (i += symbol; i < n; ++i) {
            if (!isBlank(text[i]))
                return std::nullopt;
        }
    }
    const Cents amount = euros * 100 + cents;
    if (amount > MaxListAmount)
        return std::nullopt;
    return amount;
}

QString FormatCents(Cents amount)
{
    const bool negative = amount < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(amount) : quint64(amount);
    const quint64 fraction = magnitude % 100;
    return QStringLiteral("%1%2,%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(fraction, 2, 10, QChar(u'0'));
}

qint64 RoundedHundredths(qint64 numerator, qint64 denominator)
{
    // floor(100 n / d + 1/2) = floor((200 n + d) / 2d)
    return (200 * numerator + denominator) / (2 * denominator);
}

} // namespace sponsoring
