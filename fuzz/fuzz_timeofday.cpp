// Time texts under arbitrary regional settings, checked against a plain reading of the rules.
//
// Input: newline-separated parts. The first byte picks the collation; then come the time
// separator, the decimal separator, the morning and the afternoon designator, and every further
// part is a time text. Bytes below 0xF0 stand for the character of that code (Latin-1); 0xF0 and
// up take the next two bytes as one UTF-16 unit, so any unit (lone surrogates included) can occur.
#include "evaluation/gaptest.h"
#include "evaluation/timeofday.h"
#include "platform/collation.h"
#include "platform/errors.h"
#include "platform/regional.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

const platform::Collator &collatorFor(std::uint8_t choice)
{
    // Turkish folds i and I differently; German and root are the usual ones.
    static const std::array<std::unique_ptr<platform::Collator>, 4> collators{
        std::make_unique<platform::Collator>(QByteArray("root")),
        std::make_unique<platform::Collator>(QByteArray("de_DE")),
        std::make_unique<platform::Collator>(QByteArray("tr_TR")),
        std::make_unique<platform::Collator>(QByteArray("ko_KR")),
    };
    return *collators[choice % collators.size()];
}

QString decodePart(const std::uint8_t *data, std::size_t size)
{
    QString text;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] >= 0xF0 && i + 2 < size) {
            text.append(QChar(char16_t((data[i + 1] << 8) | data[i + 2])));
            i += 2;
        } else {
            text.append(QChar(char16_t(data[i])));
        }
    }
    return text;
}

// The reading rules step by step, with the collator asked afresh every time.
class Reference {
public:
    Reference(const platform::RegionalSettings &regional, const platform::Collator &collator)
        : collator_(collator),
          regional_(regional)
    {}

    std::optional<qint64> milliseconds(QStringView text) const
    {
        qsizetype pos = 0;
        skipBlanks(text, pos);
        int designator = designatorAt(text, pos);
        if (designator >= 0)
            skipBlanks(text, pos);
        skipBlanks(text, pos);
        qint64 hours = 0, minutes = 0, seconds = 0, millis = 0;
        if (!number(text, pos, hours))
            return std::nullopt;
        skipBlanks(text, pos);
        if (at(text, pos, regional_.timeSeparator)) {
            ++pos;
            skipBlanks(text, pos);
            if (!number(text, pos, minutes))
                return std::nullopt;
            skipBlanks(text, pos);
            if (at(text, pos, regional_.timeSeparator)) {
                ++pos;
                skipBlanks(text, pos);
                if (!number(text, pos, seconds))
                    return std::nullopt;
                skipBlanks(text, pos);
                if (at(text, pos, regional_.decimalSeparator)) {
                    ++pos;
                    skipBlanks(text, pos);
                    if (!number(text, pos, millis))
                        return std::nullopt;
                }
            }
        }
        if (designator < 0) {
            skipBlanks(text, pos);
            designator = designatorAt(text, pos);
        }
        if (designator >= 0) {
            if (hours < 1 || hours > 12)
                return std::nullopt;
            hours = (hours == 12 ? 0 : hours) + designator;
        }
        skipBlanks(text, pos);
        if (hours >= 24 || minutes >= 60 || seconds >= 60 || millis >= 1000 || pos != text.size())
            return std::nullopt;
        return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
    }

private:
    static void skipBlanks(QStringView text, qsizetype &pos)
    {
        while (pos < text.size() && text[pos] == u' ')
            ++pos;
    }
    static bool at(QStringView text, qsizetype pos, QChar c) { return pos < text.size() && text[pos] == c; }

    static bool number(QStringView text, qsizetype &pos, qint64 &value)
    {
        const qsizetype start = pos;
        value = 0;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            // Anything this large is out of range for every field.
            value = std::min<qint64>(value * 10 + (text[pos].unicode() - u'0'), 1'000'000'000);
            ++pos;
        }
        return pos > start;
    }

    // 0 for morning, 12 for afternoon, -1 for none; pos moves past the designator. Near the
    // end of the text a designator is compared with what is left.
    int designatorAt(QStringView text, qsizetype &pos) const
    {
        const std::array<std::pair<QString, int>, 4> tried{{{regional_.morningDesignator, 0},
                                                            {QStringLiteral("AM"), 0},
                                                            {regional_.afternoonDesignator, 12},
                                                            {QStringLiteral("PM"), 12}}};
        for (const auto &[designator, hour] : tried) {
            if (designator.isEmpty())
                continue;
            const qsizetype length = std::min(designator.size(), text.size() - pos);
            if (collator_.compare(designator, text.mid(pos, length)) == 0) {
                pos += length;
                return hour;
            }
        }
        return -1;
    }

    const platform::Collator &collator_;
    const platform::RegionalSettings &regional_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const platform::Collator &collator = collatorFor(data[0]);

    std::vector<QString> parts;
    std::size_t start = 1;
    for (std::size_t i = 1; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            parts.push_back(decodePart(data + start, i - start));
            start = i + 1;
        }
    }
    platform::RegionalSettings regional;
    if (parts.size() > 0 && !parts[0].isEmpty())
        regional.timeSeparator = parts[0].front();
    if (parts.size() > 1 && !parts[1].isEmpty())
        regional.decimalSeparator = parts[1].front();
    if (parts.size() > 2)
        regional.morningDesignator = parts[2];
    if (parts.size() > 3)
        regional.afternoonDesignator = parts[3];

    // One reader for all texts, so that what it remembers from one text meets the next.
    evaluation::TimeOfDayReader shared(regional, collator);
    const Reference reference(regional, collator);
    for (std::size_t i = 4; i < parts.size(); ++i) {
        const QString &text = parts[i];
        const std::optional<qint32> got = shared.milliseconds(text);
        const std::optional<qint64> expected = reference.milliseconds(text);
        if (got.has_value() != expected.has_value() || (got && qint64(*got) != *expected))
            std::abort();
        if (got && (*got < 0 || *got >= evaluation::MillisecondsPerDay))
            std::abort();

        // The free function reads with a fresh reader: the same answer, or the exact message.
        try {
            const double fraction = evaluation::ParseTimeOfDay(text, regional, collator);
            if (!got || fraction != evaluation::DayFraction(*got) || !(fraction >= 0.0 && fraction < 1.0))
                std::abort();
        } catch (const platform::ConversionError &e) {
            if (got || e.message() != QStringLiteral("''") + text + QStringLiteral("'' ist keine gültige Zeitangabe"))
                std::abort();
        }
    }
    return 0;
}
