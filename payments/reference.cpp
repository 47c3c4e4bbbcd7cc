/*
 * Builds, checks and finds references of the form RF, two check digits, event code and sponsor
 * number. SponsorReference assembles one and takes its check digits from ReferenceCheckDigits;
 * ReferencedSponsorNumbers goes the other way and passes each candidate it finds in free text to
 * IsValidReference. The search upper-cases its text first, because the code alphabet and the
 * validation accept capitals and digits but no small letters.
 */
#include "payments/reference.h"

#include "payments/mod97.h"
#include "platform/errors.h"

#include <algorithm>

namespace payments {

namespace {

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

} // namespace

bool IsEventCode(QStringView code)
{
    if (code.size() != EventCodeLength)
        return false;
    const QStringView alphabet(EventCodeAlphabet);
    return std::all_of(code.begin(), code.end(), [&alphabet](QChar c) { return alphabet.contains(c); });
}

int ReferenceCheckDigits(QStringView body)
{
    // The body's remainder seeds the second call, which gives the remainder of body and "RF00"
    // read as one number without joining them. Remainders run from 0 to 96, so the result runs
    // from 2 to 98 and fits two digits. K7Q20017 reads as 2072620017271500, which leaves 6, hence
    // 92.
    return 98 - Mod97(u"RF00", Mod97(body));
}

bool IsValidReference(QStringView compact)
{
    // The length is tested first so that indexing positions 2 and 3 stays in bounds; five
    // characters leave at least one for the body.
    if (compact.size() < 5 || compact.size() > 25 || !compact.startsWith(u"RF") || !isAsciiDigit(compact[2].unicode())
        || !isAsciiDigit(compact[3].unicode()))
        return false;
    const QStringView body = compact.sliced(4);
    if (!std::all_of(body.begin(), body.end(),
                     [](QChar c) { return isAsciiDigit(c.unicode()) || isAsciiUpper(c.unicode()); }))
        return false;
    return RearrangedMod97(compact) == 1;
}

QString SponsorReference(QStringView eventCode, int sponsorNumber)
{
    if (!IsEventCode(eventCode))
        throw platform::ConversionError(QStringLiteral("\"%1\" ist kein gültiger Veranstaltungscode.").arg(eventCode));
    if (sponsorNumber < 1 || sponsorNumber > MaxSponsorNumber)
        throw platform::ConversionError(QStringLiteral("%1 ist keine gültige Sponsornummer (1 bis %2).")
                                            .arg(QString::number(sponsorNumber), QString::number(MaxSponsorNumber)));
    // The fixed width is what ReferencedSponsorNumbers relies on when it cuts out the last four
    // characters: 17 becomes 0017.
    const QString body = eventCode.toString() + QStringLiteral("%1").arg(sponsorNumber, 4, 10, QChar(u'0'));
    return QStringLiteral("RF%1").arg(ReferenceCheckDigits(body), 2, 10, QChar(u'0')) + body;
}

QString PrintedReference(QStringView compact)
{
    QString printed;
    for (qsizetype i = 0; i < compact.size(); i += 4) {
        if (i > 0)
            printed.append(u' ');
        printed.append(compact.mid(i, 4));
    }
    return printed;
}

std::vector<int> ReferencedSponsorNumbers(QStringView text, QStringView eventCode)
{
    std::vector<int> numbers;
    if (!IsEventCode(eventCode))
        return numbers;
    const qsizetype length = 4 + EventCodeLength + 4;
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isAsciiDigit(c) || isAsciiUpper(c))
            cleaned.append(ch);
        else if (c >= u'a' && c <= u'z')
            cleaned.append(QChar(char16_t(c - u'a' + u'A')));
    }
    // Stepping on by one, not by a whole reference, keeps a stray "RF" from hiding a real
    // reference that begins inside its twelve characters.
    for (qsizetype at = cleaned.indexOf(u"RF"); at >= 0 && at + length <= cleaned.size();
         at = cleaned.indexOf(u"RF", at + 1)) {
        const QStringView place = QStringView(cleaned).sliced(at, length);
        if (!isAsciiDigit(place[2].unicode()) || !isAsciiDigit(place[3].unicode())
            || place.sliced(4, EventCodeLength) != eventCode)
            continue;
        const QStringView digits = place.sliced(4 + EventCodeLength);
        int number = 0;
        bool ok = true;
        // A letter makes number meaningless, but it also clears ok, and the place is then skipped.
        for (const QChar c : digits) {
            ok = ok && isAsciiDigit(c.unicode());
            number = number * 10 + (c.unicode() - u'0');
        }
        if (!ok || number == 0 || !IsValidReference(place))
            continue;
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(number);
    }
    return numbers;
}

} // namespace payments
