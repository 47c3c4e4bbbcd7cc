// Arbitrary participant number fields, checked against a plain reference reading.
#include "laps/lapimport.h"
#include "platform/errors.h"

#include <cctype>
#include <cstdlib>
#include <optional>

namespace {
// The accepted forms, read the slow and obvious way.
std::optional<qint64> reference(QStringView f)
{
    qsizetype i = 0;
    while (i < f.size() && f[i] == u' ')
        ++i;
    bool negative = false;
    if (i < f.size() && (f[i] == u'+' || f[i] == u'-'))
        negative = f[i++] == u'-';
    int base = 10;
    const QStringView rest = f.mid(i);
    if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X')) {
        base = 16;
        i += 1;
    } else if (rest.startsWith(QStringLiteral("0x")) || rest.startsWith(QStringLiteral("0X"))) {
        base = 16;
        i += 2;
    }
    const QStringView digits = f.mid(i);
    if (digits.isEmpty() || digits.size() > 4)
        return std::nullopt;
    bool ok = false;
    const qint64 v = digits.toString().toLongLong(&ok, base);
    for (QChar c : digits)
        if (!(c.unicode() < 128 && std::isxdigit(c.unicode()) && (base == 16 || std::isdigit(c.unicode()))))
            return std::nullopt;
    if (!ok)
        return std::nullopt;
    return negative ? -v : v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Up to four UTF-16 units, the width of the field in a lap line.
    const qsizetype units = qsizetype(std::min<std::size_t>(size / 2, 4));
    const QString field = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), units);
    std::optional<qint64> got;
    try {
        got = laps::ParseParticipantNumber(field);
    } catch (const platform::ConversionError &) {
    }
    if (got != reference(field))
        std::abort();
    return 0;
}
