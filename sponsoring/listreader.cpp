/*
 * Turns the bytes of a list file into text and cuts that text into records. DecodeListBytes
 * settles the encoding; a ListScanner then walks the text with one shared position, which its
 * methods advance together with a line and a row counter. findHeader has to run before next,
 * because it chooses the separator that splitting and blank handling depend on. Errors leave here
 * with line and row but an empty path. ListTable::column later maps a header name to a field
 * index.
 */
#include "sponsoring/listreader.h"

#include "platform/codepage.h"
#include "platform/errors.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace sponsoring {

namespace {

constexpr char16_t Replacement = 0xFFFD;

// Works in place, one unit for one, so the length stays the same. A high surrogate in the last
// position has no partner and is replaced too.
void replaceLoneSurrogates(QString &text)
{
    const qsizetype n = text.size();
    QChar *data = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        // The extra step passes over the low half of a valid pair, which would otherwise be tested
        // alone and replaced.
        if (data[i].isHighSurrogate() && i + 1 < n && data[i + 1].isLowSurrogate())
            ++i;
        else if (data[i].isSurrogate())
            data[i] = QChar(Replacement);
    }
}

QString decodeUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    // Clearing the lowest bit rounds down to whole units: of 7 bytes 6 are decoded, and the
    // seventh becomes one U+FFFD at the end.
    const qsizetype even = bytes.size() & ~qsizetype(1);
    // The caller has already cut off the mark, so a further U+FEFF at the start is text;
    // ConvertInitialBom keeps the decoder from swallowing it.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes.first(even));
    if (even != bytes.size())
        text.append(QChar(Replacement));
    replaceLoneSurrogates(text);
    return text;
}

QString decodeUtf8(QByteArrayView bytes)
{
    // Qt's decoder writes U+FFFD for every ill-formed sequence, encoded surrogates included.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// A spreadsheet's "Unicode text" saved without its mark: ASCII text gives a zero byte in every
// unit, always at the same half. Zero bytes at the other half, or fewer than three units in four
// with one, are something else (binary files have zero bytes anywhere).
constexpr qsizetype Utf16Probe = 512;

bool looksLikeUtf16WithoutMark(QByteArrayView bytes)
{
    // A single byte makes no unit and is left to the other encodings.
    const qsizetype units = std::min(bytes.size(), Utf16Probe) / 2;
    if (units == 0)
        return false;
    qsizetype zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i < units; ++i) {
        zeroEven += bytes[2 * i] == 0 ? 1 : 0;
        zeroOdd += bytes[2 * i + 1] == 0 ? 1 : 0;
    }
    // Three quarters without fractions: of 256 units 192 are enough, since 4 * 192 = 3 * 256. The
    // rest leaves room for characters such as "€" that have no zero byte.
    const auto most = [units](qsizetype zeros) { return 4 * zeros >= 3 * units; };
    return (zeroEven == 0 && most(zeroOdd)) || (zeroOdd == 0 && most(zeroEven));
}

} // namespace

QString DecodeListBytes(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(bytes.sliced(2), QStringConverter::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(bytes.sliced(2), QStringConverter::Utf16BE);
    // Has to come before the UTF-8 test: a zero byte is valid UTF-8, so ASCII text in UTF-16 would
    // pass there with a NUL beside every letter.
    if (looksLikeUtf16WithoutMark(bytes)) {
        platform::AppError error(QStringLiteral(
            "Die Datei ist UTF-16 ohne Byte-Reihenfolge-Markierung; bitte als UTF-8 oder mit Markierung speichern."));
        error.setPosition({QString(), 1});
        throw error;
    }
    if (std::optional<QString> text = platform::decodeUtf8Strict(bytes))
        return *std::move(text);
    QString text = platform::decodeAnsi(bytes);
    // Looks for the unassigned bytes as characters of the same number, for example byte 0x81 as
    // U+0081.
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D)
            c = QChar(Replacement);
    }
    return text;
}

qsizetype ListTable::column(QStringView name) const
{
    const QString wanted = name.toString().toCaseFolded();
    for (qsizetype i = 0; i < header.size(); ++i) {
        QStringView h = header[i];
        // next() has already trimmed unquoted names; blanks inside quotes are still here.
        while (!h.isEmpty() && (h.front() == u' ' || h.front() == u'\t'))
            h = h.sliced(1);
        while (!h.isEmpty() && (h.back() == u' ' || h.back() == u'\t'))
            h.chop(1);
        if (h.toString().toCaseFolded() == wanted)
            return i;
    }
    return -1;
}

namespace detail {

// Keeps a reference, so the text must outlive the scanner.
ListScanner::ListScanner(const QString &text) : text_(text)
{}

bool ListScanner::atLineBreak() const
{
    return pos_ < text_.size() && (text_[pos_] == u'\r' || text_[pos_] == u'\n');
}

// Call only when atLineBreak() holds, as the position is not checked here. CR LF counts as one
// line, a lone CR or LF as one each.
void ListScanner::takeLineBreak()
{
    if (text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n')
        ++pos_;
    ++pos_;
    ++line_;
}

void ListScanner::skipBlanks()
{
    while (pos_ < text_.size() && isBlank(text_[pos_]))
        ++pos_;
}

// Stops at the start of the header line without consuming it, so the following next() returns the
// header as an ordinary record.
bool ListScanner::findHeader()
{
    const qsizetype n = text_.size();
    while (pos_ < n) {
        qsizetype end = pos_;
        bool content = false;
        while (end < n && text_[end] != u'\r' && text_[end] != u'\n') {
            const QChar c = text_[end];
            content = content || !(c == u' ' || c == u'\t' || c == u';' || c == u',');
            ++end;
        }
        if (content) {
            const QStringView line = QStringView(text_).mid(pos_, end - pos_);
            // The order matters when several occur: "Nr;Name, Vorname" is split at ";" and keeps
            // its comma.
            separator_ = line.contains(u';') ? u';' : line.contains(u'\t') ? u'\t' : u',';
            return true;
        }
        pos_ = end;
        if (atLineBreak())
            takeLineBreak();
        // A skipped line holds no quote, so it is exactly one row.
        ++row_;
    }
    return false;
}

// Expects the position on the opening quote and leaves it just after the closing one. The record
// serves only to position an error at its start.
QString ListScanner::quotedField(const ListRecord &record)
{
    QString field;
    ++pos_; // the opening quote
    const qsizetype n = text_.size();
    for (;;) {
        if (pos_ >= n) {
            platform::AppError error(
                QStringLiteral("Ein Anführungszeichen wird bis zum Ende der Datei nicht geschlossen."));
            error.setPosition(record.position());
            throw error;
        }
        const QChar c = text_[pos_];
        if (c == u'"') {
            // Two quotes stand for one and the field goes on; a single one closes it.
            if (pos_ + 1 < n && text_[pos_ + 1] == u'"') {
                field.append(u'"');
                pos_ += 2;
                continue;
            }
            ++pos_;
            return field;
        }
        if (c == u'\r' || c == u'\n') {
            field.append(u'\n');
            // Raises the line counter but not the row, so later records keep their true physical
            // line.
            takeLineBreak();
            continue;
        }
        field.append(c);
        ++pos_;
    }
}

ListRecord ListScanner::next()
{
    ListRecord record;
    record.line = line_;
    record.row = row_++;
    const qsizetype n = text_.size();
    for (;;) {
        skipBlanks();
        QString field;
        if (pos_ < n && text_[pos_] == u'"') {
            field = quotedField(record);
            skipBlanks();
            if (pos_ < n && text_[pos_] != separator_ && !atLineBreak()) {
                qsizetype end = pos_;
                while (end < n && text_[end] != separator_ && text_[end] != u'\r' && text_[end] != u'\n')
                    ++end;
                platform::AppError error(
                    QStringLiteral("''%1'' steht nach dem schließenden Anführungszeichen eines Feldes.")
                        .arg(QStringView(text_).mid(pos_, end - pos_)));
                error.setPosition(record.position());
                throw error;
            }
        } else {
            // Quotes have a meaning only at the start of a field; further in they are ordinary
            // characters.
            const qsizetype start = pos_;
            while (pos_ < n && text_[pos_] != separator_ && text_[pos_] != u'\r' && text_[pos_] != u'\n')
                ++pos_;
            qsizetype end = pos_;
            while (end > start && isBlank(text_[end - 1]))
                --end;
            field = text_.mid(start, end - start);
        }
        record.fields.append(std::move(field));
        if (pos_ >= n)
            return record;
        // A separator at the very end of the text still opens one more, empty field: "a;" gives
        // two.
        if (text_[pos_] == separator_) {
            ++pos_;
            continue;
        }
        takeLineBreak();
        return record;
    }
}

} // namespace detail

} // namespace sponsoring
