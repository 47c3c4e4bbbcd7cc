#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace platform {

// A whole number as the settings and lap files write it: leading blanks (U+0020 only), an
// optional sign, then decimal digits, or "$", "x", "X", "0x", "0X" and hexadecimal digits, up
// to the end of the text. Decimal values must lie in the signed 32-bit range; hexadecimal ones
// must fit in 32 bits and are read as a signed 32-bit pattern. Anything else gives nothing.
std::optional<qint32> readInteger(QStringView text);

} // namespace platform
