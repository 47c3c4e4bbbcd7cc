#pragma once

#include "platform/errors.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace sponsoring {

// A list file's text: a UTF-8 or UTF-16 byte-order mark decides; without one, valid UTF-8 is
// UTF-8 and anything else Windows-1252. Bytes invalid in the chosen encoding (a lone
// surrogate, an odd last byte of UTF-16, the five bytes Windows-1252 leaves unassigned)
// become U+FFFD. Text in UTF-16 without a mark is refused (platform::AppError positioned at
// line 1, the path left empty for the caller): read as bytes it would give a garbled list.
QString DecodeListBytes(QByteArrayView bytes);

// One record after the header; line is the physical line, counted from 1, where it starts, row
// the spreadsheet's row, counted from 1 (a quoted field over several lines is one row; rows left
// out, empty ones and those before the header, are counted).
struct ListRecord {
    qint64 line = 0;
    qint64 row = 0;
    platform::TextPosition position() const { return {QString(), line, row}; }
    QStringList fields;
    // A short row has empty fields at its end.
    QString field(qsizetype column) const { return column >= 0 && column < fields.size() ? fields[column] : QString(); }
};

// The header of a spreadsheet's export; ReadListRecords hands on the records after it. The
// header is the first line holding more than blanks, ";", TAB and ","; its first physical line
// decides the separator (";", else TAB, else ","). Quoting follows RFC 4180; blanks (space, and TAB unless it
// separates) around a field outside quotes are dropped; a line break inside quotes becomes LF. Records whose fields are
// all empty are left out.
struct ListTable {
    qint64 headerLine = 0; // 0: the text has no header
    qint64 headerRow = 0;
    QStringList header;

    // The first header name equal to name under case folding, surrounding blanks ignored;
    // -1 when there is none.
    qsizetype column(QStringView name) const;
};

// Calls take(table, nullptr) once the header is read, then take(table, &record) for every
// record in order while reading, so a caller that checks fields as they come reports the error
// of the earliest line; never called when the text has no header. Throws platform::AppError,
// positioned at the record's first line and row (the path left empty for the caller), for a quote not
// closed before the end of the text or text after a closing quote.
template <typename Take>
ListTable ReadListRecords(const QString &text, Take &&take);

namespace detail {
class ListScanner {
public:
    explicit ListScanner(const QString &text);
    // False when the text has no header.
    bool findHeader();
    bool atEnd() const { return pos_ >= text_.size(); }
    // The next record; line is where it starts.
    ListRecord next();

private:
    bool isBlank(QChar c) const { return c == u' ' || (c == u'\t' && separator_ != u'\t'); }
    void skipBlanks();
    bool atLineBreak() const;
    void takeLineBreak();
    QString quotedField(const ListRecord &record);

    const QString &text_;
    qsizetype pos_ = 0;
    qint64 line_ = 1;
    qint64 row_ = 1;
    QChar separator_ = u',';
};
} // namespace detail

template <typename Take>
ListTable ReadListRecords(const QString &text, Take &&take)
{
    ListTable table;
    detail::ListScanner scanner(text);
    if (!scanner.findHeader())
        return table;
    ListRecord header = scanner.next();
    table.headerLine = header.line;
    table.headerRow = header.row;
    table.header = std::move(header.fields);
    take(table, static_cast<const ListRecord *>(nullptr));
    while (!scanner.atEnd()) {
        ListRecord record = scanner.next();
        bool empty = true;
        for (const QString &f : record.fields)
            empty = empty && f.isEmpty();
        if (!empty)
            take(table, &record);
    }
    return table;
}

} // namespace sponsoring
