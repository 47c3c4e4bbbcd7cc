#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace platform {

// The ANSI code page stands for Windows-1252 here: one byte is one character, and decoding
// never fails.
QString decodeAnsi(QByteArrayView bytes);

// Converts the whole text at once. A character the code page cannot represent becomes its
// best fit where the converter has one, otherwise "?"; this is never an error.
QByteArray encodeAnsi(QStringView text);

// The lines, each followed by lineEnd, encoded as encodeAnsi would encode them joined, but
// without building the joined text first.
QByteArray encodeAnsiLines(const QStringList &lines, QStringView lineEnd);

} // namespace platform
