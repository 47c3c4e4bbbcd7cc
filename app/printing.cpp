#include "app/printing.h"

#include "app/errordisplay.h"
#include "platform/errors.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace app {

namespace {

constexpr int kIndent = 5; // a continued lap listing line starts under the first lap
constexpr double kBodyPoints = 9;

// Breaks one line into pieces of at most columns characters (columns > kIndent, so every
// piece takes at least one character of the line).
void wrapLine(const QString &line, qsizetype columns, QStringList &out)
{
    QString rest = line;
    while (rest.size() > columns) {
        // A break at a blank in the last third of the piece keeps entries whole.
        qsizetype cut = rest.lastIndexOf(u' ', columns);
        if (cut < columns * 2 / 3)
            cut = columns;
        out.append(rest.left(cut));
        rest = QString(kIndent, u' ') + rest.mid(cut).trimmed();
    }
    out.append(rest);
}

} // namespace

int PaintTextLines(QPrinter &printer, const QStringList &lines, const QString &title)
{
    printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::AppError(QStringLiteral("Drucken ist nicht möglich: Der Drucker kann nicht benutzt werden."));

    QFont body(QStringLiteral("Liberation Mono"));
    body.setPointSizeF(kBodyPoints);
    body.setStyleHint(QFont::Monospace);
    QFont header(QStringLiteral("Liberation Sans"));
    header.setPointSizeF(9);
    header.setBold(true);

    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QFontMetricsF bodyMetrics(body, &printer);
    const QFontMetricsF headerMetrics(header, &printer);
    const double lineHeight = bodyMetrics.lineSpacing();
    const double headerHeight = headerMetrics.lineSpacing() * 2;
    const auto columns =
        std::max<qsizetype>(kIndent + 1, qsizetype(page.width() / bodyMetrics.horizontalAdvance(u'0')));
    const auto linesPerPage = std::max(1, int((page.height() - headerHeight) / lineHeight));

    QStringList visual;
    for (const QString &line : lines)
        wrapLine(line, columns, visual);
    const int pages = std::max(1, int((visual.size() + linesPerPage - 1) / linesPerPage));

    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        if (pageIndex > 0 && !printer.newPage())
            throw platform::AppError(
                QStringLiteral("Drucken ist nicht möglich: Die Seite kann nicht begonnen werden."));
        // Painter coordinates start at the paintable area's corner.
        const QRectF headerRect(0, 0, page.width(), headerMetrics.lineSpacing());
        painter.setFont(header);
        painter.drawText(headerRect, Qt::AlignLeft | Qt::AlignTop,
                         headerMetrics.elidedText(title, Qt::ElideRight, page.width() * 0.7));
        painter.drawText(headerRect, Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("Seite %1 von %2").arg(pageIndex + 1).arg(pages));
        const double ruleY = headerMetrics.lineSpacing() * 1.3;
        painter.drawLine(QPointF(0, ruleY), QPointF(page.width(), ruleY));

        painter.setFont(body);
        const qsizetype first = qsizetype(pageIndex) * linesPerPage;
        const qsizetype last = std::min<qsizetype>(visual.size(), first + linesPerPage);
        for (qsizetype i = first; i < last; ++i)
            painter.drawText(QPointF(0, headerHeight + double(i - first) * lineHeight + bodyMetrics.ascent()),
                             visual[i]);
    }
    if (!painter.end())
        throw platform::AppError(QStringLiteral("Drucken ist nicht möglich: Der Druckauftrag ist fehlgeschlagen."));
    return pages;
}

void PrintTextLines(QWidget *parent, const QStringList &lines, const QString &title, ErrorDisplay &errors)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 15),
                                      QPageLayout::Millimeter));
    printer.setDocName(title);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Druckvorschau – ") + title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter *target) { RunHandler(errors, [&] { PaintTextLines(*target, lines, title); }); });
    preview.exec();
}

} // namespace app
