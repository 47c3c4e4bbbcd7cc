#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace output {

// A gap of milliseconds written in seconds: whole seconds without decimals ("205", "-60"),
// otherwise a comma and the milliseconds without trailing zeros ("179,5", "0,125"). A negative
// gap has its sign before the whole seconds, also when they are 0 ("-0,5").
QString FormatGapSeconds(qint32 gapMs);

// A marked lap text (the time text, "_" and the line's one-character mark) with a mark is
// exactly this long: a line long enough for the mark holds the whole time field.
inline constexpr qsizetype MarkedTextWithStation = 10;

// The station of a protocol row: the mark within a marked lap text, exactly as recorded; empty
// when the line had no mark.
inline QStringView StationOf(QStringView markedText)
{
    return markedText.size() == MarkedTextWithStation ? markedText.last(1) : QStringView();
}

// The lap protocol as a table of the program's own format (csvfile.h): the header
// "Nr;Uhrzeit;Station;Abstand;gezählt", then one row per lap entry: the participant number in
// plain decimal, the time text as stored, the station, the gap (empty for none) and "ja" or
// "nein". Time and station are text fields, guarded against formulas (GuardFormula).
class LapProtocolWriter {
public:
    // Starts with the byte-order mark and the header row.
    LapProtocolWriter();
    void reserve(qsizetype rows);
    void append(int number, QStringView time, QStringView station, std::optional<qint32> gapMs, bool counted);
    QByteArray bytes() const { return bytes_.first(used_); }
    QByteArray take();

private:
    // Room for at least `more` bytes after the used ones.
    char *room(qsizetype more);

    // Grown ahead of use and written through a pointer; only the first used_ bytes count.
    QByteArray bytes_;
    qsizetype used_ = 0;
    // "1234;" of the number written last.
    int prefixNumber_ = -1;
    char prefix_[16] = {};
    std::size_t prefixSize_ = 0;
};

} // namespace output
