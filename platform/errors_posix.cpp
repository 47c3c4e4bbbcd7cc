#include "platform/errors.h"

#include <cstring>

namespace platform {

QString systemErrorText(int code)
{
    char buffer[512];
    // GNU strerror_r: returns a pointer that may or may not point into buffer.
    const char *text = strerror_r(code, buffer, sizeof buffer);
    return trimErrorText(QString::fromLocal8Bit(text));
}

} // namespace platform
