/*
 * Turns the notices into text by precedence: a non-empty minimum warning replaces the figures,
 * even when there are none, and stands unprefixed ahead of the findings in the line list.
 */
#include "session/notices.h"

namespace session {

QString Notices::figuresText() const
{
    if (!minimumWarning.isEmpty())
        return minimumWarning;
    return figures ? evaluation::LapFiguresText(*figures) : QString();
}

QString Notices::findingsText() const
{
    return findings.join(QStringLiteral("; "));
}

QStringList Notices::warningLines() const
{
    QStringList lines;
    if (!minimumWarning.isEmpty())
        lines.append(minimumWarning);
    for (const QString &finding : findings)
        lines.append(QStringLiteral("Warnung: ") + finding);
    return lines;
}

} // namespace session
