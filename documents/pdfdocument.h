#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QString>

#include <memory>

namespace documents {

// The house colours of the printed documents.
inline const QColor kInk(0x1a, 0x1a, 0x1a);
inline const QColor kPrimary(0x1f, 0x4e, 0x79);
inline const QColor kAccent(0xc0, 0x95, 0x1e);
inline const QColor kMuted(0x5f, 0x63, 0x68);
inline const QColor kTint(0xe9, 0xef, 0xf6);

// An A4 portrait PDF in memory, painted in device units; mm() converts from millimetres
// measured from the page's top-left corner (the page has no margins of its own).
// Throws platform::AppError when no QGuiApplication exists or Liberation Sans is not installed,
// so a missing font never turns silently into a fallback.
class PdfDocument {
public:
    explicit PdfDocument(const QString &title);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    QPainter &painter() { return painter_; }
    QPaintDevice *device() { return writer_.get(); }
    double mm(double millimetres) const { return millimetres * unitsPerMm_; }
    QRectF mmRect(double left, double top, double width, double height) const
    {
        return {mm(left), mm(top), mm(width), mm(height)};
    }
    // Starts the next page; the first page exists from the start.
    void newPage();
    // Ends painting and hands over the file's bytes.
    QByteArray finish();

private:
    QByteArray bytes_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    double unitsPerMm_ = 0;
};

// Liberation Sans at the given size.
QFont DocumentFont(double pointSize, bool bold = false);

// A text placed in a box: the font it fits with and the flags to draw it with.
struct FittedText {
    QFont font;
    int flags = 0;
};

// The largest size from maxPoints down to minPoints (in half points) at which text, wrapped at
// blanks, fits the box without any word being wider than the box. When none does, text is
// wrapped anywhere, at the largest size from maxPoints down that fits, below minPoints if need
// be, so a long text never leaves its box; a text that fits at no legible size is drawn at the
// smallest without clipping, so nothing is ever cut off.
FittedText FitText(const QPaintDevice *device, const QString &text, QFont font, double maxPoints, double minPoints,
                   const QSizeF &box, int alignment);

// The text with every line break (LF, CR, VT, FF, NEL, U+2028, U+2029) turned into a blank, for
// a field that belongs on one line, such as a name.
QString OneLine(const QString &text);

// Draws text as FitText fits it into rect.
void DrawFitted(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, double maxPoints,
                double minPoints, int alignment);

// The height text takes when wrapped (at blanks, or anywhere inside a word wider than width).
double WrappedHeight(const QPaintDevice *device, const QFont &font, double width, const QString &text);

// Draws text wrapped as WrappedHeight measures it, from the top-left of rect.
void DrawWrapped(QPainter &painter, const QRectF &rect, const QFont &font, const QString &text, int alignment);

} // namespace documents
