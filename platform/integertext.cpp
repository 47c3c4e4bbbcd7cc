/*
 * Parses in one left-to-right pass over a shared index: blanks, sign, base prefix, then digits,
 * accumulated in 64 bits and narrowed to 32 at the end.
 */
#include "platform/integertext.h"

#include <limits>

namespace platform {

namespace {
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
} // namespace

std::optional<qint32> readInteger(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits after it, would otherwise read as 0.
    if (i == n)
        return std::nullopt;
    // Decimal -2147483648 is allowed, 2147483648 is not.
    const qint64 limit = base == 10 ? qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0)
                                    : qint64(std::numeric_limits<quint32>::max());
    qint64 value = 0;
    for (; i < n; ++i) {
        const int digit = hexDigit(text[i].unicode());
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so value stays below 2^32 before the next multiplication and
        // cannot overflow 64 bits, however long the text.
        if (value > limit)
            return std::nullopt;
    }
    // "$FFFFFFFF" becomes -1 here, so "-$FFFFFFFF" gives 1.
    if (base == 16)
        value = qint32(quint32(value));
    // -$80000000 wraps to itself, as 32-bit negation does.
    return qint32(quint32(quint64(negative ? -value : value)));
}

} // namespace platform
