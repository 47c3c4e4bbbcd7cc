#include "platform/errors.h"
#include "platform/errortexts.h"

namespace platform {

// The C runtime's own texts are English; the program speaks German everywhere.
QString systemErrorText(int code)
{
    return trimErrorText(QString::fromStdString(systemErrorTextUtf8(code)));
}

} // namespace platform
