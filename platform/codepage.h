#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

// The ANSI code page stands for Windows-1252 here: one byte is one character, and decoding
// never fails.
QString decodeAnsi(QByteArrayView bytes);

// Converts the whole text at once. A character the code page cannot represent becomes its
// best fit where the converter has one, otherwise "?"; this is never an error.
QByteArray encodeAnsi(QStringView text);

} // namespace platform
