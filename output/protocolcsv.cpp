#include "output/protocolcsv.h"

#include "output/csvfile.h"

#include <QStringList>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace output {

namespace {

// Writes the gap as FormatGapSeconds does; returns the end. 16 bytes are enough.
char *writeGap(char *out, qint32 gapMs)
{
    const qint64 magnitude = std::llabs(qint64(gapMs));
    if (gapMs < 0)
        *out++ = '-';
    out = std::to_chars(out, out + 12, magnitude / 1000).ptr;
    int fraction = int(magnitude % 1000);
    if (fraction != 0) {
        *out++ = ',';
        int digits = 3;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (int d = digits - 1; d >= 0; --d) {
            out[d] = char('0' + fraction % 10);
            fraction /= 10;
        }
        out += digits;
    }
    return out;
}

// Printable ASCII that needs neither quoting nor re-encoding.
bool isPlain(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7E || u == u';' || u == u'"')
            return false;
    }
    return true;
}

} // namespace

QString FormatGapSeconds(qint32 gapMs)
{
    char buffer[16];
    const char *end = writeGap(buffer, gapMs);
    return QString::fromLatin1(buffer, qsizetype(end - buffer));
}

LapProtocolWriter::LapProtocolWriter() : bytes_(CsvByteOrderMark())
{
    AppendCsvRow(
        bytes_,
        {QStringLiteral("Nr"), QStringLiteral("Uhrzeit"), QStringLiteral("Abstand"), QStringLiteral("gezählt")});
}

void LapProtocolWriter::reserve(qsizetype rows)
{
    // A usual row: "1234;12:34:56;123,456;nein\r\n".
    bytes_.reserve(bytes_.size() + rows * 28);
}

void LapProtocolWriter::append(int number, QStringView time, std::optional<qint32> gapMs, bool counted)
{
    if (!isPlain(time)) {
        AppendCsvRow(bytes_,
                     {QString::number(number), time.toString(), gapMs ? FormatGapSeconds(*gapMs) : QString(),
                      counted ? QStringLiteral("ja") : QStringLiteral("nein")});
        return;
    }
    char buffer[64];
    char *out = std::to_chars(buffer, buffer + 12, number).ptr;
    *out++ = ';';
    bytes_.append(buffer, qsizetype(out - buffer));
    const qsizetype at = bytes_.size();
    bytes_.resize(at + time.size());
    char *text = bytes_.data() + at;
    for (QChar c : time)
        *text++ = char(c.unicode());
    out = buffer;
    *out++ = ';';
    if (gapMs)
        out = writeGap(out, *gapMs);
    *out++ = ';';
    for (const char c : counted ? std::string_view("ja\r\n") : std::string_view("nein\r\n"))
        *out++ = c;
    bytes_.append(buffer, qsizetype(out - buffer));
}

} // namespace output
