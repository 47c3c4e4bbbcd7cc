/*
 * Draws settlement letters or payment reminders for sponsors into one PDF, each letter starting on
 * a new page. For each letter the pledge table is sized first, then the body is built as a list of
 * blocks that know their height and draw themselves at a given position. The blocks are spread
 * over pages before anything is painted, since the page numbering needs the total. The drawing
 * closures refer back to the table, so it must stay alive and unchanged until the letter's last
 * page is drawn.
 */
#include "documents/letters.h"

#include "documents/money.h"
#include "documents/paymentcode.h"
#include "documents/pdfdocument.h"
#include "platform/errors.h"

#include <QFontMetricsF>
#include <QPen>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace documents {

namespace {

// DIN 5008 form B, in millimetres from the page's top-left corner.
constexpr double kLeft = 25;
constexpr double kRight = 190;
// 165 mm, shared by the title, the running text and the table.
constexpr double kTextWidth = kRight - kLeft;
constexpr double kAddressTop = 62.7; // below the 17.7 mm of the endorsement zone
constexpr double kSenderTop = 57.7;  // the return address: the last 5 mm of that zone
// The address box ends at 62.7 + 27.3 = 90 mm, above the start of the body.
constexpr double kAddressHeight = 27.3;
constexpr double kAddressWidth = 75;
constexpr double kInfoLeft = 125;
constexpr double kInfoTop = 50;
constexpr double kBodyTop = 98.46;
// Continuation pages carry no address, so their body starts higher than on the first page.
constexpr double kFollowTop = 25;
// Pages are broken at this height, which leaves room for the page number at 280 mm.
constexpr double kBodyBottom = 272;
constexpr double kCellPad = 2;
constexpr double kRowPad = 1.3;
constexpr double kBodyPoints = 10.5;

// Headers, widths and cells share this column order. The table code relies on column 0 being the
// runner and the last column being the amount.
constexpr std::size_t kColumns = 6;
const std::array<QString, kColumns> kHeaders = {QStringLiteral("Teilnehmer"),   QStringLiteral("Runden"),
                                                QStringLiteral("je Runde"),     QStringLiteral("Festbetrag"),
                                                QStringLiteral("Höchstbetrag"), QStringLiteral("Betrag")};

// The kind matters only for page breaks: a Space is dropped at the top of a continuation page, and
// a TableRow that opens one gets the header above it. The total and the extra sums of a reminder
// are TableRows as well.
enum class Kind { Text, Space, TableHeader, TableRow };

// One piece of the letter's body; heights and positions in device units.
struct Block {
    Kind kind = Kind::Text;
    double height = 0;
    // Set for the table header, so that it moves to the next page together with its first row
    // instead of standing alone at the bottom.
    bool keepWithNext = false;
    // Empty for a Space. It runs only after pagination, so whatever it captures by reference must
    // still exist then.
    std::function<void(double top)> draw;
};

// One type size holds for the whole table, because the column widths are measured with it.
struct Table {
    double points = 9.5;
    std::array<double, kColumns> widths{}; // device units; the first column takes the rest
    std::vector<std::array<QString, kColumns>> cells;
};

// Zero means that the pledge has no such part, so it is shown as a dash and not as 0,00 €.
QString moneyOrDash(qint64 cents)
{
    return cents == 0 ? QStringLiteral("–") : FormatEuro(cents);
}

// Gives "Anna Berg (Nr. 17)", or just "Nr. 17" when the name is blank. A missing cap becomes a
// dash, while a cap of 0 is printed as money, since the two mean different things. The resulting
// amount is printed even when it is zero.
std::array<QString, kColumns> rowCells(const PledgeLine &pledge)
{
    const QString number = QStringLiteral("Nr. %1").arg(pledge.number);
    const QString runner = OneLine(pledge.runnerName).trimmed();
    return {runner.isEmpty() ? number : runner + QStringLiteral(" (") + number + u')',
            QString::number(pledge.countedLaps),
            moneyOrDash(pledge.perLapCents),
            moneyOrDash(pledge.fixedCents),
            pledge.capCents ? FormatEuro(*pledge.capCents) : QStringLiteral("–"),
            FormatEuro(pledge.amountCents)};
}

// Numbers get the width they need; the runner's column takes the rest, and the type shrinks
// until that rest is wide enough for a name.
Table layoutTable(PdfDocument &pdf, const SponsorLetter &letter, const QString &total)
{
    Table table;
    for (const PledgeLine &pledge : letter.pledges)
        table.cells.push_back(rowCells(pledge));
    // Tries 9.5, 9, 8.5 and so on down to 7 points, which is accepted whatever width remains. If
    // the numbers need 120 mm at 9.5 points, 20 mm of it padding, the runner gets only 45 mm; at 9
    // points they need about 114.7 mm, the runner gets 50.3 mm and the search ends.
    for (double points = 9.5;; points -= 0.5) {
        table.points = points;
        const QFontMetricsF plain(DocumentFont(points), pdf.device());
        const QFontMetricsF bold(DocumentFont(points, true), pdf.device());
        double numbers = 0;
        for (std::size_t column = 1; column < kColumns; ++column) {
            double width = bold.horizontalAdvance(kHeaders[column]);
            for (const auto &row : table.cells)
                width = std::max(width, plain.horizontalAdvance(row[column]));
            // The total stands in bold below the amounts and can be wider than each of them, so it
            // is measured too.
            if (column == kColumns - 1)
                width = std::max(width, bold.horizontalAdvance(total));
            // The stored width includes the padding on both sides, 4 mm in all; drawRow and
            // rowHeight take it off again.
            table.widths[column] = width + 2 * pdf.mm(kCellPad);
            numbers += table.widths[column];
        }
        table.widths[0] = pdf.mm(kTextWidth) - numbers;
        if (table.widths[0] >= pdf.mm(50) || points <= 7)
            return table;
    }
}

// Column 0 starts at the left margin, column 2 after the widths of columns 0 and 1.
double columnLeft(PdfDocument &pdf, const Table &table, std::size_t column)
{
    double x = pdf.mm(kLeft);
    for (std::size_t i = 0; i < column; ++i)
        x += table.widths[i];
    return x;
}

// Draws only the text, with the pen the caller has set; backgrounds and rules must be painted by
// the caller, and a background before this call. The numbers are right-aligned so that their
// digits line up.
void drawRow(PdfDocument &pdf, const Table &table, const std::array<QString, kColumns> &cells, double top,
             double height, bool bold)
{
    QPainter &painter = pdf.painter();
    const QFont font = DocumentFont(table.points, bold);
    const double pad = pdf.mm(kCellPad);
    for (std::size_t column = 0; column < kColumns; ++column) {
        const QRectF cell(columnLeft(pdf, table, column) + pad, top + pdf.mm(kRowPad), table.widths[column] - 2 * pad,
                          height - 2 * pdf.mm(kRowPad));
        DrawWrapped(painter, cell, font, cells[column],
                    int(column == 0 ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignRight | Qt::AlignTop));
    }
}

// Measures the first column alone: layoutTable makes the others wide enough for their headers and
// pledge values, whereas a long runner name may wrap. Font and width must match those in drawRow,
// or the text would not fit the reserved height.
double rowHeight(PdfDocument &pdf, const Table &table, const QString &runner, bool bold)
{
    const QFont font = DocumentFont(table.points, bold);
    return WrappedHeight(pdf.device(), font, table.widths[0] - 2 * pdf.mm(kCellPad), runner) + 2 * pdf.mm(kRowPad);
}

// The sponsor always takes the first line, with the address below it. Blank address lines are left
// out, so they cost no height in the address box.
QStringList addressLines(const SponsorLetter &letter)
{
    QStringList lines{OneLine(letter.sponsor).trimmed()};
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : letter.address.split(breaks))
        if (const QString shown = OneLine(line).trimmed(); !shown.isEmpty())
            lines.append(shown);
    return lines;
}

// "Förderverein Süd e.V. · Schulweg 1 · 12345 Dorf": the payee's name and address on one line.
QString senderLine(const DocumentTexts &texts)
{
    QStringList parts;
    if (texts.payee)
        parts.append(OneLine(texts.payee->name).trimmed());
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : texts.payeeAddress.split(breaks))
        if (const QString shown = OneLine(line).trimmed(); !shown.isEmpty())
            parts.append(shown);
    // A payee whose name is blank leaves an empty part behind. QString() compares equal to an
    // empty string, so this removes it and no separator is printed without text before it.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

// Draws the parts of the first page that stand at fixed positions, outside the flow of blocks. The
// lowest box ends at 90 mm, so the body can start at kBodyTop without regard to how long the
// address or the title is.
void drawFirstPage(PdfDocument &pdf, const SponsorLetter &letter, const DocumentTexts &texts, const QString &date)
{
    QPainter &painter = pdf.painter();
    painter.setPen(kPrimary);
    DrawFitted(painter, pdf.mmRect(kLeft, 14, kTextWidth, 22), texts.title.trimmed(), DocumentFont(18, true), 18, 9,
               Qt::AlignLeft | Qt::AlignBottom);
    painter.setPen(QPen(kAccent, pdf.mm(0.6)));
    painter.drawLine(QPointF(pdf.mm(kLeft), pdf.mm(38)), QPointF(pdf.mm(kRight), pdf.mm(38)));

    if (const QString sender = senderLine(texts); !sender.isEmpty()) {
        painter.setPen(kMuted);
        // The box is 62.7 - 57.7 - 0.5 = 4.5 mm high; the half millimetre keeps the sender line
        // off the address below.
        DrawFitted(painter, pdf.mmRect(kLeft, kSenderTop, kAddressWidth, kAddressTop - kSenderTop - 0.5), sender,
                   DocumentFont(7), 7, 4.5, Qt::AlignLeft | Qt::AlignBottom);
    }
    painter.setPen(kInk);
    DrawFitted(painter, pdf.mmRect(kLeft, kAddressTop, kAddressWidth, kAddressHeight), addressLines(letter).join(u'\n'),
               DocumentFont(10.5), 10.5, 6, Qt::AlignLeft | Qt::AlignTop);

    painter.setPen(kMuted);
    painter.setFont(DocumentFont(8));
    painter.drawText(pdf.mmRect(kInfoLeft, kInfoTop, kRight - kInfoLeft, 4), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Datum"));
    painter.setPen(kInk);
    DrawFitted(painter, pdf.mmRect(kInfoLeft, kInfoTop + 4, kRight - kInfoLeft, 6), date.trimmed(), DocumentFont(10.5),
               10.5, 7, Qt::AlignLeft | Qt::AlignTop);
}

// Fold marks at 105 and 210 mm and the punch mark at the page's middle.
void drawMarks(PdfDocument &pdf)
{
    QPainter &painter = pdf.painter();
    painter.setPen(QPen(kMuted, pdf.mm(0.2)));
    // 148.5 mm is half of the 297 mm of an A4 page. The marks start 4 mm from the left edge, so
    // the longest ends at 12 mm, well before the text.
    for (const auto &[y, length] : {std::pair{105.0, 5.0}, std::pair{148.5, 8.0}, std::pair{210.0, 5.0}})
        painter.drawLine(QPointF(pdf.mm(4), pdf.mm(y)), QPointF(pdf.mm(4 + length), pdf.mm(y)));
}

// Both kinds share the layout. The kind selects the heading, the opening, the date and the closing
// text; a reminder adds the sums paid and open, and only a settlement can carry the donation note.
enum class LetterKind { Settlement, Reminder };

// The reference line and, beside it on the right, the payment code; the code keeps its quiet
// zone free of anything else.
void addPayment(PdfDocument &pdf, std::vector<Block> &blocks, const SponsorLetter &letter)
{
    // With neither reference nor code no block is added. A code without a reference is still
    // drawn, beside an empty line.
    if (letter.reference.isEmpty() && letter.paymentCode.isEmpty())
        return;
    const QString line =
        letter.reference.isEmpty() ? QString() : QStringLiteral("Verwendungszweck: ") + letter.reference;
    const QFont font = DocumentFont(kBodyPoints, true);
    const double textHeight = WrappedHeight(pdf.device(), font, pdf.mm(kTextWidth), line);
    // Without a code the reference may use the full text width.
    if (letter.paymentCode.isEmpty()) {
        blocks.push_back({Kind::Text, textHeight, false, [&pdf, line, font](double top) {
                              pdf.painter().setPen(kInk);
                              DrawWrapped(pdf.painter(), QRectF(pdf.mm(kLeft), top, pdf.mm(kTextWidth), 1), font, line,
                                          Qt::AlignLeft | Qt::AlignTop);
                          }});
        return;
    }
    // The closure is stored in a std::function, which copies what it captures; through the shared
    // pointer the copies use one matrix, which lives as long as the block.
    const auto matrix = std::make_shared<payments::QrMatrix>(payments::EncodeQrCode(letter.paymentCode));
    const QSizeF codeMm = PaymentCodeSizeMm(*matrix);
    // The text wraps 5 mm before the code: beside a code 40 mm wide it would get 165 - 40 - 5 =
    // 120 mm.
    const double textWidth = pdf.mm(kTextWidth - codeMm.width() - 5);
    // What the banking app will show, since the code may carry the names shortened.
    QStringList carriedLines;
    if (!letter.codePayee.isEmpty())
        carriedLines.append(QStringLiteral("Empfänger im Code: ") + letter.codePayee);
    if (!letter.codeText.isEmpty())
        carriedLines.append(QStringLiteral("Verwendungszweck im Code: ") + letter.codeText);
    const QString carried = carriedLines.join(u'\n');
    const QFont carriedFont = DocumentFont(8.5);
    const double lineHeight = WrappedHeight(pdf.device(), font, textWidth, line);
    // The 2 mm are the gap between the reference and the smaller lines below it, and must match
    // the offset used when drawing.
    const double carriedHeight =
        carried.isEmpty() ? 0 : WrappedHeight(pdf.device(), carriedFont, textWidth, carried) + pdf.mm(2);
    const double height = std::max(lineHeight + carriedHeight, pdf.mm(codeMm.height()));
    blocks.push_back(
        {Kind::Text, height, false,
         [&pdf, line, font, matrix, codeMm, textWidth, carried, carriedFont, lineHeight](double top) {
             QPainter &painter = pdf.painter();
             painter.setPen(kInk);
             // The line stands level with the code's first modules, beside it.
             const double moduleMm = codeMm.width() > 0 ? kPaymentCodeWidthMm / matrix->size : 0;
             const double lineTop = top + pdf.mm(kQuietZoneModules * moduleMm);
             DrawWrapped(painter, QRectF(pdf.mm(kLeft), lineTop, textWidth, 1), font, line,
                         Qt::AlignLeft | Qt::AlignTop);
             if (!carried.isEmpty()) {
                 painter.setPen(kMuted);
                 DrawWrapped(painter, QRectF(pdf.mm(kLeft), lineTop + lineHeight + pdf.mm(2), textWidth, 1),
                             carriedFont, carried, Qt::AlignLeft | Qt::AlignTop);
                 painter.setPen(kInk);
             }
             // The code's position is passed in millimetres, whereas top is in device units and
             // has to be converted back. Subtracting the code's width from kRight makes it end at
             // the right margin.
             const double unitsPerMm = pdf.mm(1);
             DrawPaymentCode(painter, unitsPerMm, QPointF(kRight - codeMm.width(), top / unitsPerMm), *matrix);
         }});
}

// Builds the body from heading to donation note in reading order and paints nothing yet. The table
// header is also handed out through header, because paginate repeats it on later pages. The
// closures keep references to pdf and table, so the caller must hold both until everything is
// drawn.
std::vector<Block> bodyBlocks(PdfDocument &pdf, const DocumentTexts &texts, const SponsorLetter &letter,
                              LetterKind kind, const Table &table, const QString &total, const QString &closing,
                              Block &header)
{
    std::vector<Block> blocks;
    const double width = pdf.mm(kTextWidth);
    // Measures and draws with the same font and width, so that the reserved height matches the
    // wrapped text. The closure copies content, since the strings passed in are often temporaries.
    auto text = [&](const QString &content, const QFont &font) {
        blocks.push_back({Kind::Text, WrappedHeight(pdf.device(), font, width, content), false,
                          [&pdf, content, font, width](double top) {
                              pdf.painter().setPen(kInk);
                              DrawWrapped(pdf.painter(), QRectF(pdf.mm(kLeft), top, width, 1), font, content,
                                          Qt::AlignLeft | Qt::AlignTop);
                          }});
    };
    // A space has a height but no draw function; paginate relies on this to leave it off the
    // pages.
    auto space = [&](double millimetres) { blocks.push_back({Kind::Space, pdf.mm(millimetres), false, {}}); };

    const QString title = texts.title.trimmed();
    if (kind == LetterKind::Reminder)
        text(QStringLiteral("Zahlungserinnerung"), DocumentFont(11.5, true));
    else
        text(title.isEmpty() ? QStringLiteral("Abrechnung Ihrer Zusagen")
                             : QStringLiteral("Abrechnung Ihrer Zusagen – ") + title,
             DocumentFont(11.5, true));
    space(8);
    text(QStringLiteral("Guten Tag,"), DocumentFont(kBodyPoints));
    space(3);
    if (kind == LetterKind::Reminder)
        text(QStringLiteral("vor einiger Zeit haben wir Ihnen die Abrechnung Ihrer Zusagen für unseren Sponsorenlauf "
                            "geschickt. Bis heute ist bei uns noch nicht der ganze Betrag eingegangen:"),
             DocumentFont(kBodyPoints));
    else
        text(QStringLiteral("vielen Dank, dass Sie unseren Sponsorenlauf unterstützen! Hier sehen Sie, wie viele "
                            "Runden die von Ihnen unterstützten Läuferinnen und Läufer geschafft haben und welcher "
                            "Betrag sich daraus ergibt:"),
             DocumentFont(kBodyPoints));
    space(5);

    const double headerHeight = rowHeight(pdf, table, kHeaders[0], true);
    // The true is keepWithNext. A next block always exists, because the total row follows even
    // when there are no pledges.
    header = {Kind::TableHeader, headerHeight, true, [&pdf, &table, headerHeight](double top) {
                  QPainter &painter = pdf.painter();
                  painter.fillRect(QRectF(pdf.mm(kLeft), top, pdf.mm(kTextWidth), headerHeight), kPrimary);
                  painter.setPen(Qt::white);
                  std::array<QString, kColumns> cells;
                  std::copy(kHeaders.begin(), kHeaders.end(), cells.begin());
                  drawRow(pdf, table, cells, top, headerHeight, true);
              }};
    blocks.push_back(header);
    for (std::size_t i = 0; i < table.cells.size(); ++i) {
        // Refers into table.cells and is captured by reference below, so the cells must not be
        // moved or changed before drawing.
        const auto &cells = table.cells[i];
        const double height = rowHeight(pdf, table, cells[0], false);
        blocks.push_back({Kind::TableRow, height, false, [&pdf, &table, &cells, height, i](double top) {
                              QPainter &painter = pdf.painter();
                              // Shades the second, fourth and further even rows. The index counts
                              // through the whole table, so the pattern continues across a page
                              // break.
                              if (i % 2 == 1)
                                  painter.fillRect(QRectF(pdf.mm(kLeft), top, pdf.mm(kTextWidth), height), kTint);
                              painter.setPen(kInk);
                              drawRow(pdf, table, cells, top, height, false);
                          }});
    }
    std::array<QString, kColumns> totalCells{QStringLiteral("Gesamtbetrag")};
    totalCells[kColumns - 1] = total;
    // The extra millimetre holds the double rule under the total: one line at its top, the other
    // 0.7 mm lower. It is taken off again where the text is drawn.
    const double totalHeight = rowHeight(pdf, table, totalCells[0], true) + pdf.mm(1);
    blocks.push_back({Kind::TableRow, totalHeight, false, [&pdf, &table, totalCells, totalHeight](double top) {
                          QPainter &painter = pdf.painter();
                          const QPointF left(pdf.mm(kLeft), top);
                          const QPointF right(pdf.mm(kRight), top);
                          painter.setPen(QPen(kInk, pdf.mm(0.35)));
                          painter.drawLine(left, right);
                          const QPointF below(0, totalHeight - pdf.mm(1));
                          painter.drawLine(left + below, right + below);
                          painter.drawLine(left + below + QPointF(0, pdf.mm(0.7)),
                                           right + below + QPointF(0, pdf.mm(0.7)));
                          painter.setPen(kInk);
                          drawRow(pdf, table, totalCells, top, totalHeight - pdf.mm(1), true);
                      }});
    if (kind == LetterKind::Reminder) {
        // The open amount is the sum of the pledges less what has been paid: with 5000 cents
        // pledged and 2000 paid, the rows show 20,00 € and 30,00 €.
        qint64 sum = 0;
        for (const PledgeLine &pledge : letter.pledges)
            sum += pledge.amountCents;
        const std::array<std::pair<QString, qint64>, 2> rows{
            std::pair{QStringLiteral("Bereits eingegangen"), letter.paidCents},
            std::pair{QStringLiteral("Noch offen"), sum - letter.paidCents}};
        for (const auto &[label, cents] : rows) {
            std::array<QString, kColumns> cells{label};
            cells[kColumns - 1] = FormatEuro(cents);
            const double height = rowHeight(pdf, table, cells[0], true);
            blocks.push_back({Kind::TableRow, height, false, [&pdf, &table, cells, height](double top) {
                                  pdf.painter().setPen(kInk);
                                  drawRow(pdf, table, cells, top, height, true);
                              }});
        }
    }
    space(5);
    // A letter with nothing to pay names no reference: there is no transfer to mark.
    if (kind == LetterKind::Reminder
        || !std::all_of(letter.pledges.begin(), letter.pledges.end(),
                        [](const PledgeLine &p) { return p.amountCents == 0; }))
        addPayment(pdf, blocks, letter);
    space(6);

    // The pair \r\n has to come first in the pattern. Otherwise it would count as two breaks, and
    // each Windows line end would add an empty line to the closing text.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : closing.split(breaks)) {
        // Blank lines become spaces, so a gap between paragraphs that falls on a page break
        // disappears instead of pushing down the text of the next page.
        if (line.trimmed().isEmpty())
            space(4.5);
        else
            text(line, DocumentFont(kBodyPoints));
    }
    // The note is printed for sums from 1 to 30000 cents: exactly 300,00 € still carries it,
    // 300,01 € does not, and with a sum of zero there is no donation to prove.
    qint64 sum = 0;
    for (const PledgeLine &pledge : letter.pledges)
        sum += pledge.amountCents;
    // Above 300 € the tax office wants a receipt; the note would then mislead.
    if (kind == LetterKind::Settlement && !texts.donationNote.isEmpty() && sum > 0
        && sum <= SimplifiedProofLimitCents) {
        space(6);
        text(texts.donationNote, DocumentFont(8.5));
    }
    return blocks;
}

// Points into the block list or to the separate header, so both must outlive the pages and the
// list must not grow after pagination.
struct Placed {
    const Block *block;
    double top;
};

// Blocks onto pages: a block that does not fit below what a page holds starts the next page,
// a table continued there gets its header again, and space at the top of a page is dropped.
std::vector<std::vector<Placed>> paginate(PdfDocument &pdf, const std::vector<Block> &blocks, const Block &header)
{
    // Starts with one page, so pages.back() is valid from the first block on.
    std::vector<std::vector<Placed>> pages(1);
    double top = pdf.mm(kBodyTop);
    const double bottom = pdf.mm(kBodyBottom);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block &block = blocks[i];
        // A block kept with the next one needs room for both. A header and a row of 7 mm each at
        // 260 mm would end at 274 mm, past the limit of 272 mm, so both go to the next page.
        double needed = block.height;
        if (block.keepWithNext && i + 1 < blocks.size())
            needed += blocks[i + 1].height;
        // A block taller than a whole page is still placed when the page is empty; without that
        // test it would only leave a blank page before it.
        if (top + needed > bottom && !pages.back().empty()) {
            pages.emplace_back();
            top = pdf.mm(kFollowTop);
            // The header block itself is of another kind, so it is not doubled when it is the one
            // that opens the page.
            if (block.kind == Kind::TableRow) {
                pages.back().push_back({&header, top});
                top += header.height;
            }
        }
        // This also covers a space that has just caused the break: it opens the page but takes no
        // height there.
        if (block.kind == Kind::Space && pages.back().empty() && pages.size() > 1)
            continue;
        // Spaces only move the position on and are not recorded, so a page counts as empty until
        // something visible stands on it.
        if (block.draw)
            pages.back().push_back({&block, top});
        top += block.height;
    }
    return pages;
}

// Draws one letter onto the page that is already open and adds further pages as needed; the caller
// starts the page for the next letter.
void drawLetter(PdfDocument &pdf, const SponsorLetter &letter, const DocumentTexts &texts, LetterKind kind)
{
    qint64 sum = 0;
    for (const PledgeLine &pledge : letter.pledges)
        sum += pledge.amountCents;
    const QString total = FormatEuro(sum);
    // Must live to the end of this function, because the blocks' closures read it while drawing.
    const Table table = layoutTable(pdf, letter, total);
    // A sponsor with nothing to pay is thanked, not asked for a transfer.
    QString closing =
        kind == LetterKind::Reminder ? texts.reminderText : (sum == 0 ? texts.zeroLetterText : texts.letterText);
    // The placeholder is replaced before the blocks are built, since the inserted text changes how
    // lines wrap. Without a reference the event's title stands in, and without a title the word
    // "Sponsorenlauf".
    if (closing.contains(ReferencePlaceholder)) {
        const QString title = texts.title.trimmed();
        closing.replace(ReferencePlaceholder,
                        !letter.reference.isEmpty() ? letter.reference
                            : title.isEmpty()       ? QStringLiteral("Sponsorenlauf")
                                                    : title);
    }
    // Declared here and not inside bodyBlocks because the pages may point to it several times,
    // once for each page on which the table continues.
    Block header;
    const std::vector<Block> blocks = bodyBlocks(pdf, texts, letter, kind, table, total, closing, header);
    const auto pages = paginate(pdf, blocks, header);

    QPainter &painter = pdf.painter();
    for (std::size_t page = 0; page < pages.size(); ++page) {
        if (page == 0) {
            drawFirstPage(pdf, letter, texts, kind == LetterKind::Reminder ? texts.reminderDate : texts.date);
        } else {
            // Later pages name the sponsor at the top, so that a loose sheet can be matched to its
            // letter.
            pdf.newPage();
            painter.setPen(kMuted);
            DrawFitted(painter, pdf.mmRect(kLeft, 12, kTextWidth, 6), OneLine(letter.sponsor).trimmed(),
                       DocumentFont(8), 8, 6, Qt::AlignLeft | Qt::AlignVCenter);
        }
        drawMarks(pdf);
        for (const Placed &placed : pages[page])
            placed.block->draw(placed.top);
        // Counts the pages of this letter, not of the whole PDF; a letter of one page gets no
        // number.
        if (pages.size() > 1) {
            painter.setPen(kMuted);
            painter.setFont(DocumentFont(8));
            painter.drawText(pdf.mmRect(kLeft, 280, kTextWidth, 5), Qt::AlignRight | Qt::AlignTop,
                             QStringLiteral("Seite %1 von %2").arg(page + 1).arg(pages.size()));
        }
    }
}

} // namespace

// Fails on an empty list before a document is created. Otherwise the letters are drawn in the
// order given, with nothing sorted or left out.
QByteArray RenderSponsorLetters(const std::vector<SponsorLetter> &letters, const DocumentTexts &texts)
{
    if (letters.empty())
        throw platform::AppError(QStringLiteral("Keine Sponsorenbriefe: Die Sponsorenliste enthält keine Zusagen."));
    PdfDocument pdf(texts.title.trimmed().isEmpty() ? QStringLiteral("Sponsorenbriefe")
                                                    : QStringLiteral("Sponsorenbriefe – ") + texts.title.trimmed());
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // The new page comes before each letter but the first, so the document neither begins nor
        // ends with a blank page.
        if (i > 0)
            pdf.newPage();
        drawLetter(pdf, letters[i], texts, LetterKind::Settlement);
    }
    return pdf.finish();
}

// Works like RenderSponsorLetters, but prints a reminder for every letter it is given without
// looking at the open amount; choosing the sponsors who still owe something is up to the caller.
QByteArray RenderPaymentReminders(const std::vector<SponsorLetter> &letters, const DocumentTexts &texts)
{
    if (letters.empty())
        throw platform::AppError(QStringLiteral("Keine Zahlungserinnerungen: Kein Sponsor hat einen offenen Betrag."));
    PdfDocument pdf(texts.title.trimmed().isEmpty()
                        ? QStringLiteral("Zahlungserinnerungen")
                        : QStringLiteral("Zahlungserinnerungen – ") + texts.title.trimmed());
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        drawLetter(pdf, letters[i], texts, LetterKind::Reminder);
    }
    return pdf.finish();
}

} // namespace documents
