#include "platform/codepage.h"
#include "platform/errors.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>

namespace platform {

namespace {
struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's own substitution silently drops invisible characters such as U+200B; this one writes
// "?" for every character the table has no mapping or best fit for, so none disappears.
void substituteQuestionMark(const void *, UConverterFromUnicodeArgs *args, const UChar *, int32_t, UChar32,
                            UConverterCallbackReason reason, UErrorCode *error)
{
    if (reason > UCNV_IRREGULAR)
        return; // reset, close and clone need nothing
    *error = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, error);
}

ConverterPtr openWindows1252()
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open("windows-1252", &status));
    if (U_FAILURE(status))
        throw AppError(QStringLiteral("Der Zeichensatz Windows-1252 kann nicht geladen werden (ICU)"));
    // Best-fit mappings where ICU has them, "?" for the rest.
    ucnv_setFallback(converter.get(), true);
    status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), substituteQuestionMark, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        throw AppError(QStringLiteral("Der Zeichensatz Windows-1252 kann nicht geladen werden (ICU)"));
    return converter;
}
} // namespace

namespace {
// Windows-1252 agrees with Latin-1 everywhere but 0x80..0x9F, so a text without those
// characters converts with Qt's plain Latin-1 routines, which are much faster.
bool latin1Agrees(QByteArrayView bytes)
{
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0)
            return false;
    }
    return true;
}

bool latin1Agrees(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && (u < 0xA0 || u > 0xFF))
            return false;
    }
    return true;
}
} // namespace

QString decodeAnsi(QByteArrayView bytes)
{
    if (latin1Agrees(bytes))
        return QString::fromLatin1(bytes);
    thread_local ConverterPtr converter = openWindows1252();
    ucnv_resetToUnicode(converter.get());
    // ICU's table passes the five unassigned bytes through as U+0081 and so on, as Windows
    // does, so every byte gives exactly one UTF-16 unit and nothing is lost. The streaming call
    // takes any length; ICU's one-shot calls stop at 2 GiB.
    QString text(bytes.size(), Qt::Uninitialized);
    UChar *target = reinterpret_cast<UChar *>(text.data());
    const char *source = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, target + text.size(), &source, source + bytes.size(), nullptr, true,
                   &status);
    if (U_FAILURE(status))
        throw AppError(QStringLiteral("Text in Windows-1252 kann nicht gelesen werden (ICU)"));
    text.truncate(target - reinterpret_cast<UChar *>(text.data()));
    return text;
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    // Qt's stateless decoder flags every ill-formed sequence (encoded surrogates included) and
    // one cut short at the end; a byte-order mark is kept as a character, not dropped.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray encodeAnsi(QStringView text)
{
    if (latin1Agrees(text))
        return text.toLatin1();
    thread_local ConverterPtr converter = openWindows1252();
    ucnv_resetFromUnicode(converter.get());
    // At most one byte per UTF-16 unit: a surrogate pair gives one "?".
    QByteArray out(text.size(), Qt::Uninitialized);
    char *target = out.data();
    const UChar *source = text.utf16();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(converter.get(), &target, target + out.size(), &source, source + text.size(), nullptr, true,
                     &status);
    if (U_FAILURE(status))
        throw AppError(QStringLiteral("Text kann nicht in Windows-1252 geschrieben werden (ICU)"));
    out.truncate(target - out.data());
    return out;
}

} // namespace platform

namespace platform {

QByteArray encodeAnsiLines(const QStringList &lines, QStringView lineEnd)
{
    qsizetype length = 0;
    for (const QString &line : lines)
        length += line.size() + lineEnd.size();
    const QByteArray end = encodeAnsi(lineEnd);
    QByteArray out;
    out.reserve(length);
    // One byte per UTF-16 unit on the fast path; the code page is stateless, so converting
    // line by line gives the bytes of converting the joined text.
    for (const QString &line : lines) {
        if (latin1Agrees(line))
            out.append(QByteArrayView(line.toLatin1()));
        else
            out.append(encodeAnsi(line));
        out.append(end);
    }
    return out;
}

} // namespace platform
