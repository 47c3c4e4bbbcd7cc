#pragma once

#include "platform/errors.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace laps {

// A decoded text and the places of its lines; no line holds a line break.
class TextLines {
public:
    // 32 bits each: a lap file is far smaller than 4 G characters, and the line count is
    // what drives memory for files of very short lines.
    struct Span {
        std::uint32_t start;
        std::uint32_t length;
    };

    TextLines() = default;
    TextLines(QString text, std::vector<Span> spans) : text_(std::move(text)), spans_(std::move(spans)) {}

    qsizetype size() const { return qsizetype(spans_.size()); }
    bool isEmpty() const { return spans_.empty(); }
    QStringView operator[](qsizetype i) const
    {
        const Span &s = spans_[std::size_t(i)];
        return QStringView(text_).mid(qsizetype(s.start), qsizetype(s.length));
    }
    QStringList toStringList() const;
    // Overwrites line i's characters from position `from` on with `with`, which must fit in
    // the line: the line keeps its length and every other line stays as it is.
    void overwrite(qsizetype i, qsizetype from, QStringView with);
    // The whole decoded text, line breaks included.
    QStringView text() const { return text_; }

private:
    QString text_;
    std::vector<Span> spans_;
};

// Decodes a lap file's bytes by its byte-order mark (UTF-8, UTF-16 LE/BE), else as the ANSI
// code page. Invalid UTF-8 after its mark gives an empty text; a last odd byte of UTF-16 is
// ignored. The text ends before the first NUL character.
QString DecodeLapFileBytes(QByteArrayView bytes);

// Cuts at CR LF, CR and LF; a break at the very end makes no empty last line. The text must
// be shorter than 4 G characters (std::length_error otherwise).
TextLines SplitTextLines(QString text);

// Reads, decodes and cuts the file; fails with platform::FileOpenError
// "Datei %s kann nicht geöffnet werden. %s".
TextLines ReadTextLines(const QString &path);

// Far beyond any event (a 24-hour run of 3000 participants takes some 30 MB), and small enough
// that every count and conversion stays in range. A larger file, or one that never ends such
// as a device, is refused as too large instead of filling the memory.
inline constexpr qsizetype MaxLapFileBytes = qsizetype(1) << 30;

// "Datei <absolute path> kann nicht geöffnet werden. <the system's text for errno code>".
platform::FileOpenError FileOpenFailure(const QString &path, int code);

// The whole file's bytes, or platform::FileOpenError.
QByteArray ReadFileBytes(const QString &path);

// The same, but nothing once the file holds more than maxBytes: no more than that is ever read.
std::optional<QByteArray> ReadFileBytesUpTo(const QString &path, qsizetype maxBytes);

} // namespace laps
