#include "output/protocolcsv.h"

#include "output/csvfile.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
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

// Copies text to out as bytes and says whether it was printable ASCII that needs neither
// quoting, nor re-encoding, nor a formula guard; what was copied counts only then. One pass,
// without branches per character: this runs for every passage of the event.
bool copyPlain(QStringView text, char *out)
{
    if (text.isEmpty())
        return true;
    const char16_t first = text.front().unicode();
    bool plain = first != u'=' && first != u'+' && first != u'-' && first != u'@';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        plain &= u >= 0x20 && u <= 0x7E && u != u';' && u != u'"';
        *out++ = char(u);
    }
    return plain;
}

} // namespace

QString FormatGapSeconds(qint32 gapMs)
{
    char buffer[16];
    const char *end = writeGap(buffer, gapMs);
    return QString::fromLatin1(buffer, qsizetype(end - buffer));
}

LapProtocolWriter::LapProtocolWriter()
{
    QByteArray header = CsvByteOrderMark();
    AppendCsvRow(header,
                 {QStringLiteral("Nr"), QStringLiteral("Uhrzeit"), QStringLiteral("Station"), QStringLiteral("Abstand"),
                  QStringLiteral("gezählt")});
    std::memcpy(room(header.size()), header.constData(), std::size_t(header.size()));
    used_ += header.size();
}

char *LapProtocolWriter::room(qsizetype more)
{
    if (used_ + more > bytes_.size())
        bytes_.resize(std::max(used_ + more, 2 * bytes_.size() + 4096));
    return bytes_.data() + used_;
}

void LapProtocolWriter::reserve(qsizetype rows)
{
    // A usual row: "1234;12:34:56;A;123,456;nein\r\n".
    room(rows * 30);
}

QByteArray LapProtocolWriter::take()
{
    bytes_.truncate(used_);
    used_ = 0;
    return std::move(bytes_);
}

void LapProtocolWriter::append(int number, QStringView time, QStringView station, std::optional<qint32> gapMs,
                               bool counted)
{
    // Number, gap and the rest take at most 12 + 16 + 10 bytes besides the two texts.
    char *const start = room(time.size() + station.size() + 40);
    // A participant's rows follow each other: the number is written once per participant.
    if (number != prefixNumber_) {
        prefixNumber_ = number;
        char *end = std::to_chars(prefix_, prefix_ + 12, number).ptr;
        *end++ = ';';
        prefixSize_ = std::size_t(end - prefix_);
    }
    std::memcpy(start, prefix_, sizeof prefix_);
    char *out = start + prefixSize_;
    const bool plainTime = copyPlain(time, out);
    out += time.size();
    *out++ = ';';
    const bool plainStation = copyPlain(station, out);
    out += station.size();
    if (!plainTime || !plainStation) {
        // Rare: written again the general way over what was copied.
        QByteArray row;
        AppendCsvRow(row,
                     {QString::number(number), GuardFormula(time.toString()), GuardFormula(station.toString()),
                      gapMs ? FormatGapSeconds(*gapMs) : QString(),
                      counted ? QStringLiteral("ja") : QStringLiteral("nein")});
        std::memcpy(room(row.size()), row.constData(), std::size_t(row.size()));
        used_ += row.size();
        return;
    }
    *out++ = ';';
    if (gapMs)
        out = writeGap(out, *gapMs);
    static constexpr std::string_view ja(";ja\r\n");
    static constexpr std::string_view nein(";nein\r\n");
    const std::string_view end = counted ? ja : nein;
    std::memcpy(out, end.data(), end.size());
    used_ += qsizetype(out + end.size() - start);
}

} // namespace output
