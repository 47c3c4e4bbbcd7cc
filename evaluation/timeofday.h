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
    // Which designator matches is decided by the next longestDesignator_ characters alone, so
    // the answer is remembered per such text; lap texts of one shape share a handful of them.
    std::unordered_map<std::u16string, int, KeyHash, std::equal_to<>> matchByPrefix_;
    std::optional<int> matchAtEnd_;
};

// Reads a time text as a fraction of a day. A text that is not a valid time fails with
// platform::ConversionError "''<text>'' ist keine gültige Zeitangabe".
double ParseTimeOfDay(QStringView text, const platform::RegionalSettings &regional, const platform::Collator &collator);

} // namespace evaluation
