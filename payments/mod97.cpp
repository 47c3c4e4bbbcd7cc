/*
 * Takes the remainder after each character, so a text of any length needs no big integer.
 */
#include "payments/mod97.h"

namespace payments {

int Mod97(QStringView text, int remainder)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= u'0' && c <= u'9')
            remainder = (remainder * 10 + (c - u'0')) % 97;
        else
            remainder = (remainder * 100 + (c - u'A' + 10)) % 97;
    }
    return remainder;
}

int RearrangedMod97(QStringView text)
{
    // A shorter text is all prefix, which keeps both cuts in range.
    const qsizetype split = text.size() < 4 ? text.size() : 4;
    return Mod97(text.first(split), Mod97(text.sliced(split)));
}

} // namespace payments
