/*
 * Reads a lap file into text lines: the raw bytes are fetched under a size limit, decoded
 * according to their leading byte mark and cut into spans. The spans are start and length pairs
 * into the one decoded text. Failures to open or read surface as the exception that
 * FileOpenFailure builds. A file over the limit is an empty result from ReadFileBytesUpTo, which
 * ReadFileBytes turns into that same exception.
 */
#include "laps/textlines.h"

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/system.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace laps {

QStringList TextLines::toStringList() const
{
    QStringList lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.append((*this)[i].toString());
    return lines;
}

// Writes over characters in place and never changes a line's length, so the spans of all lines
// stay valid. The range is checked only by the assertion, which release builds drop, so callers
// must make sure it fits.
void TextLines::overwrite(qsizetype i, qsizetype from, QStringView with)
{
    const Span &s = spans_[std::size_t(i)];
    Q_ASSERT(from >= 0 && from + with.size() <= qsizetype(s.length));
    std::copy(with.begin(), with.end(), text_.begin() + qsizetype(s.start) + from);
}

namespace {
QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2; // a last odd byte is ignored
    QString text(units, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned hi = bigEndian ? in[2 * i] : in[2 * i + 1];
        const unsigned lo = bigEndian ? in[2 * i + 1] : in[2 * i];
        out[i] = char16_t((hi << 8) | lo);
    }
    return text;
}

QString decodeUtf8Strict(QByteArrayView bytes)
{
    // A further mark after the first is kept as a character, not swallowed.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // One malformed sequence discards the whole text, not just the characters around it.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    return text;
}

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> mark)
{
    if (bytes.size() < qsizetype(mark.size()))
        return false;
    qsizetype i = 0;
    // The cast matters where char is signed: a byte 0xEF would otherwise compare as a negative
    // number.
    for (unsigned char b : mark)
        if (static_cast<unsigned char>(bytes[i++]) != b)
            return false;
    return true;
}
} // namespace

QString DecodeLapFileBytes(QByteArrayView bytes)
{
    QString text;
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        text = decodeUtf8Strict(bytes.sliced(3));
    else if (startsWith(bytes, {0xFF, 0xFE}))
        text = decodeUtf16(bytes.sliced(2), false);
    else if (startsWith(bytes, {0xFE, 0xFF}))
        text = decodeUtf16(bytes.sliced(2), true);
    else
        text = platform::decodeAnsi(bytes);

    // The cut comes after decoding because in UTF-16 plain letters contain zero bytes themselves.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

// CR, LF and CR LF each end a line. "a\r\nb\n\nc" gives the spans {0,1}, {3,1}, {5,0} and {6,1}; a
// terminator at the very end adds no empty line after it.
TextLines SplitTextLines(QString text)
{
    // Spans hold 32-bit offsets, so a longer text would wrap them.
    if (quint64(text.size()) > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text too long to cut into lines");
    std::vector<TextLines::Span> spans;
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        if (c != u'\r' && c != u'\n')
            continue;
        spans.push_back({std::uint32_t(start), std::uint32_t(i - start)});
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        spans.push_back({std::uint32_t(start), std::uint32_t(n - start)});
    return TextLines(std::move(text), std::move(spans));
}

// Only builds the exception; the caller throws it. Both arguments go into one arg call, so a "%2"
// inside the path is not taken for a placeholder.
platform::FileOpenError FileOpenFailure(const QString &path, int code)
{
    return platform::FileOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden. %2")
                                       .arg(QFileInfo(path).absoluteFilePath(), platform::systemErrorText(code)));
}

std::optional<QByteArray> ReadFileBytesUpTo(const QString &path, qsizetype maxBytes)
{
    const std::string native = platform::nativeName(path);
    if (native.empty())
        throw FileOpenFailure(path, ENOENT);
    const int fd = platform::openForReading(native);
    if (fd < 0)
        throw FileOpenFailure(path, errno);

    QByteArray bytes;
    platform::FileStatus st;
    qsizetype capacity = 1 << 16;
    if (platform::fileStatus(fd, st) == 0 && st.kind == platform::FileKind::Regular && st.size > 0) {
        if (st.size > maxBytes) {
            platform::closeFile(fd);
            return std::nullopt;
        }
        // For 500 bytes the first read leaves one byte free, and the next read can return 0 there.
        capacity = qsizetype(st.size) + 1; // one more, so the end shows without a regrow
    }
    // Read to the end rather than trusting the size, which may change or be unknown.
    qsizetype used = 0;
    bytes.resize(capacity);
    for (;;) {
        if (used == bytes.size()) {
            if (used > maxBytes) {
                platform::closeFile(fd);
                return std::nullopt;
            }
            // Growth stops one byte above the limit, which tells a file that just fits from one
            // too large. With a limit of 100000 the buffer goes from 65536 to 100001, and filling
            // that proves the excess.
            bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
        }
        const std::ptrdiff_t got = platform::readFile(fd, bytes.data() + used, std::size_t(bytes.size() - used));
        if (got > 0) {
            used += qsizetype(got);
            continue;
        }
        if (got == 0)
            break;
        if (errno == EINTR)
            continue;
        // Saved first, since closing the file may change errno.
        const int code = errno;
        platform::closeFile(fd);
        throw FileOpenFailure(path, code);
    }
    platform::closeFile(fd);
    // Still needed after the loop: with a small limit the starting buffer can be larger than the
    // limit and never fill up.
    if (used > maxBytes)
        return std::nullopt;
    bytes.truncate(used);
    return bytes;
}

QByteArray ReadFileBytes(const QString &path)
{
    std::optional<QByteArray> bytes = ReadFileBytesUpTo(path, MaxLapFileBytes);
    if (!bytes)
        throw FileOpenFailure(path, EFBIG);
    return *std::move(bytes);
}

TextLines ReadTextLines(const QString &path)
{
    return SplitTextLines(DecodeLapFileBytes(ReadFileBytes(path)));
}

} // namespace laps
