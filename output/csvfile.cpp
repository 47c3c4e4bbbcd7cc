/*
 * Turns rows of text into the bytes of a table. EncodeCsv() puts the byte-order mark first and
 * passes each row to AppendCsvRow(), which quotes through CsvField() and converts to UTF-8.
 * GuardFormula() is not applied on this path: callers use it on their text columns beforehand.
 */
#include "output/csvfile.h"

#include <algorithm>

namespace output {

QString CsvField(const QString &text)
{
    const bool quote = std::any_of(text.begin(), text.end(),
                                   [](QChar c) { return c == u';' || c == u'"' || c == u'\r' || c == u'\n'; });
    if (!quote)
        return text;
    QString quoted = text;
    // Doubled before the enclosing quotes are added, or those would be doubled too: a"b becomes
    // "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString GuardFormula(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
        return u'\'' + text;
    return text;
}

void AppendCsvRow(QByteArray &out, const QStringList &row)
{
    QString line;
    for (qsizetype k = 0; k < row.size(); ++k) {
        if (k > 0)
            line += u';';
        line += CsvField(row[k]);
    }
    line += QStringLiteral("\r\n");
    // QString::toUtf8 would write a lone surrogate as "?".
    for (qsizetype k = 0; k < line.size(); ++k) {
        const QChar c = line.at(k);
        // The extra step passes over a valid pair, so its low half is not taken for a lone one.
        if (c.isHighSurrogate() && k + 1 < line.size() && line.at(k + 1).isLowSurrogate())
            ++k;
        else if (c.isSurrogate())
            line[k] = QChar(QChar::ReplacementCharacter);
    }
    out += line.toUtf8();
}

QByteArray EncodeCsv(const std::vector<QStringList> &rows)
{
    QByteArray out = CsvByteOrderMark();
    for (const QStringList &row : rows)
        AppendCsvRow(out, row);
    return out;
}

} // namespace output
