#include "platform/errors.h"

#include <cstring>

namespace platform {

QString trimErrorText(QString text)
{
    qsizetype end = text.size();
    while (end > 0) {
        const QChar c = text.at(end - 1);
        if (c == u' ' || c == u'.' || c.category() == QChar::Other_Control || c.isSpace())
            --end;
        else
            break;
    }
    text.truncate(end);
    return text;
}

QString errorDisplayText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString systemErrorText(int code)
{
    char buffer[512];
    // GNU strerror_r: returns a pointer that may or may not point into buffer.
    const char *text = strerror_r(code, buffer, sizeof buffer);
    return trimErrorText(QString::fromLocal8Bit(text));
}

} // namespace platform
