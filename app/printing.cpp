/*
 * Paints two kinds of printout, wrapped monospaced lines and the table of results, and shows
 * either in Qt's print preview. Both painters take the same path: they start a painter on the
 * printer, measure the fonts against it, settle the page count, then draw page by page. The count
 * has to come first because the header of every page names the total. The preview hands its
 * printer to the painter on request, so layout is worked out afresh from that printer each time.
 * Failures to begin, turn a page or finish are thrown as AppError; under the preview they end up
 * in the ErrorDisplay.
 */
#include "app/printing.h"

#include "app/errordisplay.h"
#include "platform/errors.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <array>

namespace app {

namespace {

constexpr int kIndent = 5; // a continued lap listing line starts under the first lap
constexpr double kBodyPoints = 9;

// Breaks one line into pieces of at most columns characters (columns > kIndent, so every
// piece takes at least one character of the line).
void wrapLine(const QString &line, qsizetype columns, QStringList &out)
{
    // An empty line skips the loop and is appended as it is, so blank lines keep their row on
    // paper.
    QString rest = line;
    while (rest.size() > columns) {
        // A break at a blank in the last third of the piece keeps entries whole.
        qsizetype cut = rest.lastIndexOf(u' ', columns);
        // With 90 columns a blank at positions 60 to 90 is taken as the break; one at 59, or none
        // at all (-1), gives a hard cut after 90 characters. A blank at position 90 itself counts,
        // because the piece before it is exactly 90 long.
        if (cut < columns * 2 / 3)
            cut = columns;
        out.append(rest.left(cut));
        // Trimming drops the blank at the break, so the continuation starts exactly at the indent.
        // The indent counts towards the width: at 90 columns a continued piece has room for 85
        // more characters.
        rest = QString(kIndent, u' ') + rest.mid(cut).trimmed();
    }
    out.append(rest);
}

} // namespace

// Wraps all lines before drawing anything, since wrapping decides how many pages "Seite N von M"
// has to name.
int PaintTextLines(QPrinter &printer, const QStringList &lines, const QString &title)
{
    printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::AppError(QStringLiteral("Drucken ist nicht möglich: Der Drucker kann nicht benutzt werden."));

    QFont body(QStringLiteral("Liberation Mono"));
    body.setPointSizeF(kBodyPoints);
    // If the named family is not installed, the hint makes Qt look for another monospaced one. The
    // wrapping counts characters and relies on each being as wide as "0".
    body.setStyleHint(QFont::Monospace);
    QFont header(QStringLiteral("Liberation Sans"));
    header.setPointSizeF(9);
    header.setBold(true);

    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Measured against the printer, not the screen, so that text sizes are in the same pixels as
    // the page rectangle.
    const QFontMetricsF bodyMetrics(body, &printer);
    const QFontMetricsF headerMetrics(header, &printer);
    const double lineHeight = bodyMetrics.lineSpacing();
    // Two header lines are reserved: the text fills the first, the rule is drawn at 1.3, and the
    // rest is space above the body.
    const double headerHeight = headerMetrics.lineSpacing() * 2;
    // The lower bound keeps wrapLine's precondition even on a very narrow page. A page 4700 pixels
    // wide with a "0" of 50 gives 94 columns.
    const auto columns =
        std::max<qsizetype>(kIndent + 1, qsizetype(page.width() / bodyMetrics.horizontalAdvance(u'0')));
    // At least one line per page, as the page count below divides by it.
    const auto linesPerPage = std::max(1, int((page.height() - headerHeight) / lineHeight));

    QStringList visual;
    for (const QString &line : lines)
        wrapLine(line, columns, visual);
    // Rounds up: 121 lines at 60 per page make (121 + 59) / 60 = 3 pages. Without lines there is
    // still one page, with only its header.
    const int pages = std::max(1, int((visual.size() + linesPerPage - 1) / linesPerPage));

    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        // Starting the painter has already opened the first page, so a new one is begun from the
        // second on.
        if (pageIndex > 0 && !printer.newPage())
            throw platform::AppError(
                QStringLiteral("Drucken ist nicht möglich: Die Seite kann nicht begonnen werden."));
        // Painter coordinates start at the paintable area's corner.
        const QRectF headerRect(0, 0, page.width(), headerMetrics.lineSpacing());
        painter.setFont(header);
        // The title gets at most 70 % of the width, which leaves the right end to the page number
        // on the same line.
        painter.drawText(headerRect, Qt::AlignLeft | Qt::AlignTop,
                         headerMetrics.elidedText(title, Qt::ElideRight, page.width() * 0.7));
        painter.drawText(headerRect, Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("Seite %1 von %2").arg(pageIndex + 1).arg(pages));
        const double ruleY = headerMetrics.lineSpacing() * 1.3;
        painter.drawLine(QPointF(0, ruleY), QPointF(page.width(), ruleY));

        painter.setFont(body);
        const qsizetype first = qsizetype(pageIndex) * linesPerPage;
        const qsizetype last = std::min<qsizetype>(visual.size(), first + linesPerPage);
        // Drawing at a point places the baseline there, hence the ascent; i - first starts again
        // at the top of each page.
        for (qsizetype i = first; i < last; ++i)
            painter.drawText(QPointF(0, headerHeight + double(i - first) * lineHeight + bodyMetrics.ascent()),
                             visual[i]);
    }
    // Ended explicitly, because a failure found only when the job is closed would go unnoticed in
    // the destructor.
    if (!painter.end())
        throw platform::AppError(QStringLiteral("Drucken ist nicht möglich: Der Druckauftrag ist fehlgeschlagen."));
    return pages;
}

namespace {

// The preview of what paint puts on an A4 printer; the user prints from it.
template <typename Paint>
void preview(QWidget *parent, const QString &title, ErrorDisplay &errors, Paint paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 15),
                                      QPageLayout::Millimeter));
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Druckvorschau – ") + title);
    // The preview can ask for painting more than once, for example after a change of the page
    // setup, so paint must work from target alone and leave its data unchanged. Capturing by
    // reference holds because exec() returns only after the dialog has closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter *target) { RunHandler(errors, [&] { paint(*target); }); });
    dialog.exec();
}

QString euro(sponsoring::Cents amount)
{
    return sponsoring::FormatCents(amount) + QStringLiteral(" €");
}

} // namespace

void PrintTextLines(QWidget *parent, const QStringList &lines, const QString &title, ErrorDisplay &errors)
{
    preview(parent, title, errors, [&](QPrinter &printer) { PaintTextLines(printer, lines, title); });
}

// Title and date count as empty when they consist of blanks only; their dash goes with them. The
// minimum lap time is printed even when it is 0.
QString ResultsHeaderText(const ResultsPrintout &printout)
{
    QStringList parts{QStringLiteral("Ergebnisse")};
    for (const QString &text : {printout.title.trimmed(), printout.date.trimmed()})
        if (!text.isEmpty())
            parts.append(text);
    parts.append(QStringLiteral("Mindestrundenzeit %1 s").arg(printout.minLapSeconds));
    return parts.join(QStringLiteral(" – "));
}

// Settles the column widths over all rows before the first page, so that columns stand at the same
// place on every page.
int PaintResults(QPrinter &printer, const ResultsPrintout &printout)
{
    printer.setDocName(QStringLiteral("Ergebnisse"));
    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::AppError(QStringLiteral("Drucken ist nicht möglich: Der Drucker kann nicht benutzt werden."));

    QFont body(QStringLiteral("Liberation Sans"));
    body.setPointSizeF(kBodyPoints);
    QFont bold = body;
    bold.setBold(true);
    const QFontMetricsF bodyMetrics(body, &printer);
    const QFontMetricsF boldMetrics(bold, &printer);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double rowHeight = bodyMetrics.lineSpacing() * 1.25;
    const double gap = bodyMetrics.horizontalAdvance(QStringLiteral("00"));

    constexpr int Columns = 7;
    const std::array<QString, Columns> titles{
        QStringLiteral("Nr"),     QStringLiteral("Name"),           QStringLiteral("Vorname"),
        QStringLiteral("Klasse"), QStringLiteral("Runden gezählt"), QStringLiteral("Runden nicht gezählt"),
        QStringLiteral("Betrag")};
    // Decides both alignment and which columns may shrink; its order has to match titles and
    // cells.
    constexpr std::array<bool, Columns> isText{false, true, true, true, false, false, false};
    const auto cells = [](const sponsoring::ParticipantResult &p) {
        return std::array<QString, Columns>{
            QString::number(p.number),    p.name,        p.firstName, p.className, QString::number(p.counted),
            QString::number(p.uncounted), euro(p.amount)};
    };

    // Every column as wide as its widest cell; when that is more than the page, the text
    // columns give up room in proportion to their width.
    std::array<double, Columns> widths{};
    // Titles are measured in bold and cells in the body font, each as it is drawn.
    for (int c = 0; c < Columns; ++c)
        widths[std::size_t(c)] = boldMetrics.horizontalAdvance(titles[std::size_t(c)]);
    for (const sponsoring::ParticipantResult &p : printout.rows) {
        const auto row = cells(p);
        for (int c = 0; c < Columns; ++c)
            widths[std::size_t(c)] =
                std::max(widths[std::size_t(c)], bodyMetrics.horizontalAdvance(row[std::size_t(c)]));
    }
    // What cannot shrink: the six gaps, to which the loop adds the number columns.
    double fixed = gap * (Columns - 1);
    double texts = 0;
    for (int c = 0; c < Columns; ++c)
        (isText[std::size_t(c)] ? texts : fixed) += widths[std::size_t(c)];
    if (fixed + texts > page.width() && texts > 0) {
        // On a page of 4700 with 2000 fixed and 3600 of texts the scale is 2700 / 3600 = 0.75, so
        // a name column of 1600 becomes 1200. Numbers keep their full width. If the fixed part
        // alone exceeds the page, the text columns shrink to 0 instead of going negative.
        const double scale = std::max(0.0, page.width() - fixed) / texts;
        for (int c = 0; c < Columns; ++c)
            if (isText[std::size_t(c)])
                widths[std::size_t(c)] *= scale;
    }

    const double headerHeight = boldMetrics.lineSpacing() * 2;
    const double tableTop = headerHeight + rowHeight; // below the column titles
    const auto rowsPerPage = std::max(1, int((page.height() - tableTop) / rowHeight));
    // The totals take the place of one more row.
    const qsizetype lines = qsizetype(printout.rows.size()) + (printout.totals.isEmpty() ? 0 : 1);
    // Rounds up with the totals counted in: 40 rows and totals at 20 per page are 41 lines and
    // make 3 pages, the last holding only the totals.
    const int pages = std::max(1, int((lines + rowsPerPage - 1) / rowsPerPage));
    const QString header = ResultsHeaderText(printout);

    // Shortens with the given metrics but draws in the painter's current font, so callers must set
    // the font those metrics belong to.
    const auto drawRow = [&](double top, const std::array<QString, Columns> &row, const QFontMetricsF &metrics) {
        double x = 0;
        for (int c = 0; c < Columns; ++c) {
            const double w = widths[std::size_t(c)];
            const QRectF cell(x, top, w, rowHeight);
            const QString text = metrics.elidedText(row[std::size_t(c)], Qt::ElideRight, w);
            painter.drawText(cell, (isText[std::size_t(c)] ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, text);
            x += w + gap;
        }
    };

    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        if (pageIndex > 0 && !printer.newPage())
            throw platform::AppError(
                QStringLiteral("Drucken ist nicht möglich: Die Seite kann nicht begonnen werden."));
        const QString pageText = QStringLiteral("Seite %1 von %2").arg(pageIndex + 1).arg(pages);
        const QRectF headerRect(0, 0, page.width(), boldMetrics.lineSpacing());
        painter.setFont(bold);
        painter.drawText(headerRect, Qt::AlignRight | Qt::AlignTop, pageText);
        // The header may use all the width the page number and one gap leave free.
        painter.drawText(headerRect, Qt::AlignLeft | Qt::AlignTop,
                         boldMetrics.elidedText(header, Qt::ElideRight,
                                                page.width() - boldMetrics.horizontalAdvance(pageText) - gap));
        const double ruleY = boldMetrics.lineSpacing() * 1.3;
        painter.drawLine(QPointF(0, ruleY), QPointF(page.width(), ruleY));

        // Drawn while the bold font is still set; the body font follows only afterwards.
        drawRow(headerHeight, titles, boldMetrics);
        painter.setFont(body);
        const qsizetype first = qsizetype(pageIndex) * rowsPerPage;
        const qsizetype last = std::min<qsizetype>(lines, first + rowsPerPage);
        for (qsizetype i = first; i < last; ++i) {
            const double top = tableTop + double(i - first) * rowHeight;
            // The one index past the rows stands for the totals, which run across the whole page
            // instead of the columns.
            if (i < qsizetype(printout.rows.size())) {
                drawRow(top, cells(printout.rows[std::size_t(i)]), bodyMetrics);
                continue;
            }
            painter.setFont(bold);
            painter.drawText(QRectF(0, top, page.width(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             boldMetrics.elidedText(printout.totals, Qt::ElideRight, page.width()));
            painter.setFont(body);
        }
    }
    if (!painter.end())
        throw platform::AppError(QStringLiteral("Drucken ist nicht möglich: Der Druckauftrag ist fehlgeschlagen."));
    return pages;
}

void PrintResults(QWidget *parent, const ResultsPrintout &printout, ErrorDisplay &errors)
{
    preview(parent, QStringLiteral("Ergebnisse"), errors, [&](QPrinter &printer) { PaintResults(printer, printout); });
}

} // namespace app
