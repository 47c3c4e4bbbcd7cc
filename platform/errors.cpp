/*
 * Shapes the German wording of error messages: where the error lies, and how the text ends.
 */
#include "platform/errors.h"

namespace platform {

QString trimErrorText(QString text)
{
    qsizetype end = text.size();
    // Works from the end, one character per pass: "Kein Zugriff. \r\n" loses four, and a text of
    // nothing else becomes empty. Full stops inside the text stay.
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

QString LineText(const TextPosition &position)
{
    QString text = QStringLiteral("Zeile %1").arg(position.line);
    if (position.tableRow > 0 && position.tableRow != position.line)
        text += QStringLiteral(" (Zeile %1 der Tabelle)").arg(position.tableRow);
    return text;
}

QString errorDisplayText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

} // namespace platform
