#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace output {

// One field as the program's own tables write it: enclosed in '"' (inner '"' doubled) when it
// holds ';', '"', CR or LF, otherwise as it is.
QString CsvField(const QString &text);

// A text field that a spreadsheet would run as a formula (it starts with '=', '+', '-', '@', TAB
// or CR) gets a leading apostrophe, so it stays text. Only for text columns: numbers and amounts
// are written as they are.
QString GuardFormula(const QString &text);

// The program's own table format: UTF-8 with a byte-order mark, fields separated by ';',
// every row (the last included) ended by CR LF. A lone UTF-16 surrogate is written as U+FFFD.
QByteArray EncodeCsv(const std::vector<QStringList> &rows);

// Appends one row's bytes (without the byte-order mark), for writers that stream many rows.
void AppendCsvRow(QByteArray &out, const QStringList &row);

// The byte-order mark that starts every table.
inline const QByteArray &CsvByteOrderMark()
{
    static const QByteArray bom("\xEF\xBB\xBF", 3);
    return bom;
}

} // namespace output
