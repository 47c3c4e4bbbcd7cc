#include "evaluation/timeofday.h"

#include "evaluation/gaptest.h"
#include "platform/errors.h"

#include <algorithm>

namespace evaluation {

namespace {

// Larger numbers are out of range for every field; capping keeps long digit runs from overflowing.
constexpr qint64 NumberCap = 1'000'000;

// Only U+0020 is a blank; tabs and other white space are not.
void skipBlanks(QStringView text, qsizetype &pos)
{
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
}

// Skips blanks and reads one or more ASCII digits as a decimal number.
bool scanNumber(QStringView text, qsizetype &pos, qint64 &value)
{
    skipBlanks(text, pos);
    qsizetype end = pos;
    qint64 number = 0;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') {
        number = std::min(number * 10 + (text[end].unicode() - u'0'), NumberCap);
        ++end;
    }
    if (end == pos)
        return false;
    pos = end;
    value = number;
    return true;
}

bool scanChar(QStringView text, qsizetype &pos, QChar c)
{
    skipBlanks(text, pos);
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::u16string_view toStd(QStringView s)
{
    return {s.utf16(), std::size_t(s.size())};
}

QString invalidTimeMessage(QStringView text)
{
    QString message;
    message.reserve(text.size() + 40);
    message.append(u"''");
    message.append(text);
    message.append(QStringLiteral("'' ist keine gültige Zeitangabe"));
    return message;
}

} // namespace

TimeOfDayReader::TimeOfDayReader(const platform::RegionalSettings &regional, const platform::Collator &collator)
    : collator_(collator),
      timeSeparator_(regional.timeSeparator),
      decimalSeparator_(regional.decimalSeparator),
      designators_{regional.morningDesignator, QStringLiteral("AM"), regional.afternoonDesignator, QStringLiteral("PM")}
{
    // A letter's collation weight is never a digit's, so such a designator cannot match in
    // front of or behind "hh:mm:ss" (behind, nothing is left to match).
    plainShapeDecides_ = !timeSeparator_.isDigit() && timeSeparator_ != u' ';
    for (const QString &designator : designators_) {
        longestDesignator_ = std::max(longestDesignator_, designator.size());
        if (!designator.isEmpty() && !designator.at(0).isLetter())
            plainShapeDecides_ = false;
    }
}

int TimeOfDayReader::firstMatch(QStringView text, qsizetype pos) const
{
    for (std::size_t i = 0; i < designators_.size(); ++i) {
        const QString &designator = designators_[i];
        if (designator.isEmpty())
            continue;
        // As many characters as the designator has, or what is left of the text.
        const QStringView candidate = text.sliced(pos, std::min(designator.size(), text.size() - pos));
        if (collator_.equal(designator, candidate))
            return int(i);
    }
    return -1;
}

int TimeOfDayReader::scanDesignator(QStringView text, qsizetype &pos)
{
    skipBlanks(text, pos);
    if (pos == text.size()) {
        // The usual case behind a time: nothing left, which only a designator that compares
        // equal to the empty text could match.
        if (!matchAtEnd_)
            matchAtEnd_ = firstMatch(text, pos);
        return *matchAtEnd_ < 0 ? -1 : (*matchAtEnd_ < 2 ? 0 : 12);
    }
    const std::u16string_view key = toStd(text.sliced(pos, std::min(longestDesignator_, text.size() - pos)));
    auto known = matchByPrefix_.find(key);
    if (known == matchByPrefix_.end())
        known = matchByPrefix_.emplace(key, firstMatch(text, pos)).first;
    const int index = known->second;
    if (index < 0)
        return -1;
    pos = std::min(pos + designators_[std::size_t(index)].size(), text.size());
    return index < 2 ? 0 : 12;
}

std::optional<qint32> TimeOfDayReader::milliseconds(QStringView text)
{
    qsizetype pos = 0;
    int baseHour = scanDesignator(text, pos);
    if (baseHour >= 0)
        skipBlanks(text, pos);

    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
    qint64 millis = 0;
    if (!scanNumber(text, pos, hours))
        return std::nullopt;
    // Seconds only follow minutes, and milliseconds only follow seconds.
    if (scanChar(text, pos, timeSeparator_)) {
        if (!scanNumber(text, pos, minutes))
            return std::nullopt;
        if (scanChar(text, pos, timeSeparator_)) {
            if (!scanNumber(text, pos, seconds))
                return std::nullopt;
            if (scanChar(text, pos, decimalSeparator_) && !scanNumber(text, pos, millis))
                return std::nullopt;
        }
    }

    if (baseHour < 0)
        baseHour = scanDesignator(text, pos);
    if (baseHour >= 0) {
        if (hours < 1 || hours > 12)
            return std::nullopt;
        hours = (hours == 12 ? 0 : hours) + baseHour;
    }
    skipBlanks(text, pos);
    if (hours >= 24 || minutes >= 60 || seconds >= 60 || millis >= 1000 || pos != text.size())
        return std::nullopt;
    return qint32(((hours * 60 + minutes) * 60 + seconds) * 1000 + millis);
}

double TimeOfDayReader::read(QStringView text)
{
    return DayFraction(readMilliseconds(text));
}

qint32 TimeOfDayReader::readMilliseconds(QStringView text)
{
    const std::optional<qint32> ms = milliseconds(text);
    if (!ms)
        throw platform::TimeTextError(invalidTimeMessage(text), text.toString());
    return *ms;
}

double ParseTimeOfDay(QStringView text, const platform::RegionalSettings &regional, const platform::Collator &collator)
{
    TimeOfDayReader reader(regional, collator);
    return reader.read(text);
}

} // namespace evaluation
