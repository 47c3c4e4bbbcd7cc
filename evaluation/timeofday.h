#pragma once

#include "platform/collation.h"
#include "platform/regional.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace evaluation {

// Reads time texts under one set of regional values. Designators are compared with the
// collator (case ignored); its answers are remembered, so texts of one shape cost only a few
// collator calls in all.
class TimeOfDayReader {
public:
    TimeOfDayReader(const platform::RegionalSettings &regional, const platform::Collator &collator);

    // Milliseconds since midnight, or nothing when the text is not a valid time.
    std::optional<qint32> milliseconds(QStringView text);
    // The time as a day fraction (DayFraction); platform::ConversionError when it is not valid.
    double read(QStringView text);
    // Milliseconds since midnight; the same error as read() when the text is not valid.
    qint32 readMilliseconds(QStringView text);

    // The time of a valid text of the usual shape "hh:mm:ss" (two ASCII digits each, the time
    // separator between), read without the collator; nothing for any other text, which
    // milliseconds() then decides. The shape alone decides the reading when no designator can
    // match a digit: each one is empty or starts with a letter, and the separator is no digit.
    std::optional<qint32> plainMilliseconds(QStringView text) const
    {
        if (!plainShapeDecides_ || text.size() != 8 || text[2] != timeSeparator_ || text[5] != timeSeparator_)
            return std::nullopt;
        const auto digit = [&text](qsizetype i) { return int(text[i].unicode()) - '0'; };
        for (qsizetype i : {0, 1, 3, 4, 6, 7}) {
            if (digit(i) < 0 || digit(i) > 9)
                return std::nullopt;
        }
        const int hours = digit(0) * 10 + digit(1);
        const int minutes = digit(3) * 10 + digit(4);
        const int seconds = digit(6) * 10 + digit(7);
        if (hours >= 24 || minutes >= 60 || seconds >= 60)
            return std::nullopt;
        return ((hours * 60 + minutes) * 60 + seconds) * 1000;
    }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>{}(s); }
    };
    // Index into designators_ of the first one that matches at pos, or -1.
    int firstMatch(QStringView text, qsizetype pos) const;
    // 0 for morning, 12 for afternoon, -1 when no designator matches at pos; pos moves past it.
    int scanDesignator(QStringView text, qsizetype &pos);

    const platform::Collator &collator_;
    QChar timeSeparator_;
    QChar decimalSeparator_;
    // In the order they are tried: morning, "AM", afternoon, "PM".
    std::array<QString, 4> designators_;
    qsizetype longestDesignator_ = 0;
    bool plainShapeDecides_ = false;
    // Which designator matches is decided by the next longestDesignator_ characters alone, so
    // the answer is remembered per such text; lap texts of one shape share a handful of them.
    std::unordered_map<std::u16string, int, KeyHash, std::equal_to<>> matchByPrefix_;
    std::optional<int> matchAtEnd_;
};

// Reads a time text as a fraction of a day. A text that is not a valid time fails with
// platform::ConversionError "''<text>'' ist keine gültige Zeitangabe".
double ParseTimeOfDay(QStringView text, const platform::RegionalSettings &regional, const platform::Collator &collator);

} // namespace evaluation
