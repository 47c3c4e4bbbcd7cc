#pragma once

#include "platform/errors.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace output {

// How a cell looks: bold, an amount in euros ("1.234,50 €" in a German spreadsheet), two
// decimals, text wrapped at its line breaks, a date as dd.mm.yyyy.
enum class CellStyle { Plain, Bold, Euro, Hundredths, Wrapped, Date };

class Workbook;

// Excel's limit for the text of one cell: longer texts are cut there.
inline constexpr qsizetype MaxCellText = 32767;
// Rows of one sheet, the header's included.
inline constexpr qint64 MaxSheetRows = 1048576;

// One sheet of a workbook being made; rows and columns count from 0, row 0 holding the header.
// Each column is as wide as the widest width given to widen(), at least 8 and at most 60.
class WorkbookSheet {
public:
    // A NUL in the text becomes U+FFFD rather than ending it early.
    void text(quint32 row, quint16 column, const QString &text, CellStyle style = CellStyle::Plain);
    void number(quint32 row, quint16 column, double value, CellStyle style = CellStyle::Plain);
    void date(quint32 row, quint16 column, QDate day, CellStyle style);
    // Row 0 stays in view while scrolling.
    void freezeHeader();
    void widen(quint16 column, qsizetype width);

private:
    friend class Workbook;
    WorkbookSheet(void *sheet, const Workbook &book, quint16 columns);
    void applyWidths();

    void *sheet_;
    const Workbook &book_;
    std::vector<qsizetype> widths_;
};

// The workbook handed to the function that fills it (MakeWorkbook).
class Workbook {
public:
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    ~Workbook();
    WorkbookSheet &addSheet(const char *name, quint16 columns);

private:
    friend class WorkbookSheet;
    friend QByteArray MakeWorkbook(const QString &, std::initializer_list<CellStyle>,
                                   const std::function<void(Workbook &)> &);
    Workbook(void *book, std::initializer_list<CellStyle> styles);
    void *format(CellStyle style) const;
    void applyWidths();

    void *book_;
    std::vector<std::pair<CellStyle, void *>> formats_;
    std::vector<std::unique_ptr<WorkbookSheet>> sheets_;
};

// "Die Arbeitsmappe "<fileName, absolute>" kann nicht erstellt werden. <cause>"
platform::FileCreateError WorkbookFailure(const QString &fileName, const QString &cause);

// An .xlsx workbook filled by fill, as bytes. styles are the cell styles the sheets use, in
// the order the file lists them. The library (libxlsxwriter) writes a file, so the workbook is
// made in a folder of its own in the temporary folder and read back. Its numbers have a point
// whatever the locale. The library's own "[ERROR]" and "[WARNING]" lines never reach standard
// error (what else is written there meanwhile is passed on). Throws WorkbookFailure with the
// cause in the user's language; fileName is only used in that message. What fill throws
// passes through.
QByteArray MakeWorkbook(const QString &fileName, std::initializer_list<CellStyle> styles,
                        const std::function<void(Workbook &)> &fill);

} // namespace output
