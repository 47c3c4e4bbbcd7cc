#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace platform {

// The ANSI code page stands for Windows-1252 here: one byte is one character, and decoding
// never fails.
QString decodeAnsi(QByteArrayView bytes);

// The text of bytes that are well-formed UTF-8 (no overlong form, no encoded surrogate, nothing
// above U+10FFFF, no sequence cut short); nullopt for anything else. A pair of UTF-16
// surrogates in the result is a character outside the Basic Multilingual Plane, never a fault.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

// Converts the whole text at once. A character the code page cannot represent becomes its
// best fit where the converter has one, otherwise "?"; this is never an error.
QByteArray encodeAnsi(QStringView text);

// The lines, each followed by lineEnd, encoded as encodeAnsi would encode them joined, but
// without building the joined text first.
QByteArray encodeAnsiLines(const QStringList &lines, QStringView lineEnd);

} // namespace platform
