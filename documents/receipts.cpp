/*
 * Draws donation receipts in the official German wording as one PDF and builds the short note for
 * small donations. RenderDonationReceipts checks its input and calls drawReceipt for each receipt,
 * which sets head, amount, declarations, signature and notes from top to bottom and, for several
 * gifts, the Anlage with its table. A Flow carries the vertical position from one block to the
 * next, while the PdfDocument holds the pages and the painter they share. Page breaks are made
 * only around the Anlage, whose height is measured with the same row helpers that draw it.
 */
#include "documents/receipts.h"

#include "documents/money.h"
#include "documents/pdfdocument.h"
#include "platform/errors.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPen>
#include <QRegularExpression>

#include <array>

namespace documents {

namespace {

// The letters' page: DIN 5008 form B, in millimetres from the page's top-left corner.
constexpr double kLeft = 25;
// The text column ends 20 mm before the right edge of an A4 sheet and is 165 mm wide.
constexpr double kRight = 190;
constexpr double kWidth = kRight - kLeft;
// The address field reaches from 62.7 to 90 mm; the body starts 5 mm below it at kBodyTop.
constexpr double kAddressTop = 62.7;
constexpr double kAddressHeight = 27.3;
constexpr double kAddressWidth = 80;
constexpr double kBodyTop = 95;
// The lowest position for the Anlage's rows, 10 mm above the sheet's lower edge at 297 mm. The
// text above the Anlage is not checked against it.
constexpr double kBottom = 287;
constexpr double kBoxSize = 3.2;
// From the box's left edge to the text, which leaves 2.8 mm between them.
constexpr double kBoxIndent = 6;

constexpr double kLabelPoints = 7.5;
constexpr double kBodyPoints = 8.5;
constexpr double kNotePoints = 7.5;

// The official wording; the fields are filled in where the form has them.
const QString kIssuerLabel =
    QStringLiteral("Aussteller (Bezeichnung und Anschrift der steuerbegünstigten Einrichtung)");
const QString kSubtitle = QStringLiteral(
    "im Sinne des § 10b des Einkommensteuergesetzes an eine der in § 5 Abs. 1 Nr. 9 des "
    "Körperschaftsteuergesetzes bezeichneten Körperschaften, Personenvereinigungen oder Vermögensmassen");
const QString kDonorLabel = QStringLiteral("Name und Anschrift des Zuwendenden:");
const QString kMembershipHeading = QStringLiteral(
    "Nur für steuerbegünstigte Einrichtungen, bei denen die Mitgliedsbeiträge steuerlich nicht abziehbar sind:");
const QString kMembership =
    QStringLiteral("Es wird bestätigt, dass es sich nicht um einen Mitgliedsbeitrag handelt, dessen Abzug nach § 10b "
                   "Abs. 1 des Einkommensteuergesetzes ausgeschlossen ist.");
const QString kNoOtherReceipts = QStringLiteral(
    "Es wird bestätigt, dass über die in der Gesamtsumme enthaltenen Zuwendungen keine weiteren Bestätigungen, weder "
    "formelle Zuwendungsbestätigungen noch Beitragsquittungen oder ähnliches ausgestellt wurden und werden.");
const QString kWaiverInAnlage = QStringLiteral(
    "Ob es sich um den Verzicht auf Erstattung von Aufwendungen handelt, ist der Anlage zur Sammelbestätigung zu "
    "entnehmen.");
const QString kSignatureCaption = QStringLiteral("(Ort, Datum und Unterschrift des Zuwendungsempfängers)");
const QString kHinweis = QStringLiteral("Hinweis:");
const QString kLiability = QStringLiteral(
    "Wer vorsätzlich oder grob fahrlässig eine unrichtige Zuwendungsbestätigung erstellt oder veranlasst, dass "
    "Zuwendungen nicht zu den in der Zuwendungsbestätigung angegebenen steuerbegünstigten Zwecken verwendet werden, "
    "haftet für die entgangene Steuer (§ 10b Abs. 4 EStG, § 9 Abs. 3 KStG, § 9 Nr. 5 GewStG).");
const QString kValidity = QStringLiteral(
    "Diese Bestätigung wird nicht als Nachweis für die steuerliche Berücksichtigung der Zuwendung anerkannt, wenn das "
    "Datum des Freistellungsbescheides länger als 5 Jahre bzw. das Datum der Feststellung der Einhaltung der "
    "satzungsmäßigen Voraussetzungen nach § 60a Abs. 1 AO länger als 3 Jahre seit Ausstellung des Bescheides "
    "zurückliegt (§ 63 Abs. 5 AO).");

QString exemptionParagraph(const payments::ReceiptSettings &s)
{
    // A valid exemption notice takes precedence over the determination under § 60a AO. Each text
    // numbers its places differently: the purposes are %1 here and %4 below. All values go into
    // one arg call, so a "%1" inside a value is left as it is.
    if (s.exemptionNotice.isValid())
        return QStringLiteral("Wir sind wegen Förderung %1 nach dem Freistellungsbescheid bzw. nach der Anlage zum "
                              "Körperschaftsteuerbescheid des Finanzamtes %2 StNr. %3, vom %4 für den letzten "
                              "Veranlagungszeitraum %5 nach § 5 Abs. 1 Nr. 9 des Körperschaftsteuergesetzes von der "
                              "Körperschaftsteuer und nach § 3 Nr. 6 des Gewerbesteuergesetzes von der Gewerbesteuer "
                              "befreit.")
            .arg(s.purposes, s.taxOffice, s.taxNumber, payments::ReceiptDate(s.exemptionNotice), s.assessmentPeriod);
    return QStringLiteral(
               "Die Einhaltung der satzungsmäßigen Voraussetzungen nach den §§ 51, 59, 60 und 61 AO wurde vom "
               "Finanzamt %1, StNr. %2 mit Bescheid vom %3 nach § 60a AO gesondert festgestellt. Wir fördern "
               "nach unserer Satzung %4.")
        .arg(s.taxOffice, s.taxNumber, payments::ReceiptDate(s.statusDetermination), s.purposes);
}

QStringList lines(const QString &text)
{
    // "\r\n" comes first so that it counts as one break and not as two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList result;
    // OneLine then turns the breaks the split does not know, such as U+2028, into blanks, so each
    // entry really is one line. Blank lines are dropped: "Verein", "" and "Weg 1" give two
    // entries.
    for (const QString &line : text.split(breaks))
        if (const QString shown = OneLine(line).trimmed(); !shown.isEmpty())
            result.append(shown);
    return result;
}

// Draws from top to bottom; y in device units.
class Flow {
public:
    // Mind the units: top is in millimetres, whereas y() and setY() use device units.
    Flow(PdfDocument &pdf, double top) : pdf_(pdf), y_(pdf.mm(top)) {}
    double y() const { return y_; }
    void setY(double y) { y_ = y; }
    void space(double mm) { y_ += pdf_.mm(mm); }

    // Measures without drawing or moving y, with the font and width that text() would use.
    double height(const QString &text, const QFont &font, double widthMm) const
    {
        return WrappedHeight(pdf_.device(), font, pdf_.mm(widthMm), text);
    }
    void text(const QString &text, const QFont &font, double leftMm = kLeft, double widthMm = kWidth,
              const QColor &colour = kInk)
    {
        QPainter &painter = pdf_.painter();
        painter.setPen(colour);
        // The height of 1 is nominal: DrawWrapped does not clip, so the text runs on below the
        // rectangle.
        DrawWrapped(painter, QRectF(pdf_.mm(leftMm), y_, pdf_.mm(widthMm), 1), font, text,
                    Qt::AlignLeft | Qt::AlignTop);
        // Measured with the same wrapping as the drawing, so the next block starts right below. An
        // empty text still moves on by one line.
        y_ += height(text, font, widthMm);
    }
    // A tick box at the left margin and the text beside it.
    void ticked(const QString &content, const QFont &font)
    {
        // box() leaves y alone, so the text starts beside the box. The 0.3 mm lower the box a
        // little against the top of the first line.
        box(kLeft, y_ + pdf_.mm(0.3), true);
        text(content, font, kLeft + kBoxIndent, kWidth - kBoxIndent);
    }
    // Takes leftMm in millimetres but top in device units, and leaves its own pen set on the
    // painter.
    void box(double leftMm, double top, bool ticked)
    {
        QPainter &painter = pdf_.painter();
        const QRectF square(pdf_.mm(leftMm), top, pdf_.mm(kBoxSize), pdf_.mm(kBoxSize));
        painter.setPen(QPen(kInk, pdf_.mm(0.25)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(square);
        if (ticked) {
            painter.setPen(QPen(kInk, pdf_.mm(0.4)));
            // Keeps the cross clear of the frame: 3.2 mm less 0.6 mm on both sides leaves 2 mm.
            const double inset = pdf_.mm(0.6);
            const QRectF inner = square.adjusted(inset, inset, -inset, -inset);
            painter.drawLine(inner.topLeft(), inner.bottomRight());
            painter.drawLine(inner.topRight(), inner.bottomLeft());
        }
    }

private:
    PdfDocument &pdf_;
    double y_;
};

// Fold marks at 105 and 210 mm and the longer punch mark at 148.5 mm, half the sheet's height. A
// new page comes without them, so this has to be called for each sheet.
void drawMarks(PdfDocument &pdf)
{
    QPainter &painter = pdf.painter();
    painter.setPen(QPen(kMuted, pdf.mm(0.2)));
    for (const auto &[y, length] : {std::pair{105.0, 5.0}, std::pair{148.5, 8.0}, std::pair{210.0, 5.0}})
        painter.drawLine(QPointF(pdf.mm(4), pdf.mm(y)), QPointF(pdf.mm(4 + length), pdf.mm(y)));
}

// The three columns of the amount: figures, words, day or period.
constexpr std::array<double, 3> kAmountColumns = {kLeft, kLeft + 50, kLeft + 136};
// The columns cover 25 to 73, 75 to 159 and 161 to 190 mm, so 2 mm stay free between them.
constexpr std::array<double, 3> kAmountWidths = {48, 84, kRight - kLeft - 136};

// Measures all labels and values before drawing: the values share one top edge below the tallest
// label, and the flow goes on below the tallest value.
void amountRow(PdfDocument &pdf, Flow &flow, const std::array<QString, 3> &labels, const std::array<QString, 3> &values)
{
    const QFont label = DocumentFont(kLabelPoints);
    double labelHeight = 0;
    for (std::size_t i = 0; i < 3; ++i)
        labelHeight = std::max(labelHeight, flow.height(labels[i], label, kAmountWidths[i]));
    // The longest amounts in words are single words of some sixty letters: the type shrinks
    // until they wrap at blanks, within three lines.
    std::array<FittedText, 3> fitted;
    double valueHeight = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const QFont value = DocumentFont(kBodyPoints + 0.5, true);
        // Taken at the full 9 points, so the box keeps its height while FitText tries smaller
        // sizes down to 6.5 points and, failing that, broken words.
        const double lineHeight = QFontMetricsF(value, pdf.device()).height();
        fitted[i] = FitText(pdf.device(), values[i], value, kBodyPoints + 0.5, 6.5,
                            QSizeF(pdf.mm(kAmountWidths[i]), 3 * lineHeight), Qt::AlignLeft | Qt::AlignTop);
        // The height really used at the size chosen, so a short amount does not reserve three
        // lines.
        valueHeight =
            std::max(valueHeight, WrappedHeight(pdf.device(), fitted[i].font, pdf.mm(kAmountWidths[i]), values[i]));
    }
    const double top = flow.y();
    for (std::size_t i = 0; i < 3; ++i) {
        // text() moves the flow down, so each label has to be set back to the common top.
        flow.setY(top);
        flow.text(labels[i], label, kAmountColumns[i], kAmountWidths[i], kMuted);
    }
    const double valueTop = top + labelHeight + pdf.mm(1);
    QPainter &painter = pdf.painter();
    painter.setPen(kInk);
    for (std::size_t i = 0; i < 3; ++i) {
        painter.setFont(fitted[i].font);
        // Drawn with the flags FitText returned instead of through the flow, so the wrapping is
        // the one that was fitted.
        painter.drawText(QRectF(pdf.mm(kAmountColumns[i]), valueTop, pdf.mm(kAmountWidths[i]), valueHeight),
                         fitted[i].flags | Qt::TextDontClip, values[i]);
    }
    flow.setY(valueTop + valueHeight);
}

// The top of every receipt: issuer, number and marks, title, the donor in the address field.
void drawHead(PdfDocument &pdf, const DonationReceipt &receipt, const payments::ReceiptSettings &settings,
              bool collective)
{
    QPainter &painter = pdf.painter();
    Flow flow(pdf, 9);
    flow.text(kIssuerLabel, DocumentFont(kLabelPoints), kLeft, 110, kMuted);
    flow.space(0.8);
    const double issuerTop = flow.y();
    // The label above left the muted colour on the painter, and DrawFitted sets no pen of its own.
    painter.setPen(kInk);
    // The box ends at 33 mm, 1 mm above the title. A long issuer text shrinks to stay within it.
    DrawFitted(painter, QRectF(pdf.mm(kLeft), issuerTop, pdf.mm(110), pdf.mm(33) - issuerTop + pdf.mm(0)),
               lines(settings.issuer).join(u'\n'), DocumentFont(9), 9, 6, Qt::AlignLeft | Qt::AlignTop);

    // The running number and what marks this print, at the top right.
    Flow marks(pdf, 9);
    // Each mark is optional, and those below move up when one is absent. They run in a flow of
    // their own, so they do not push the issuer's text down.
    if (receipt.copy)
        marks.text(QStringLiteral("Kopie"), DocumentFont(14, true), 145, kRight - 145, kPrimary);
    if (!receipt.number.isEmpty())
        marks.text(QStringLiteral("Nr. ") + receipt.number, DocumentFont(9, true), 145, kRight - 145);
    if (!receipt.replaces.isEmpty())
        marks.text(QStringLiteral("Ersetzt Nr. ") + receipt.replaces, DocumentFont(8), 145, kRight - 145);

    // A fixed position, so the title stands at the same height however long the issuer's text or
    // the marks are.
    flow.setY(pdf.mm(34));
    flow.text(collective ? QStringLiteral("Sammelbestätigung über Geldzuwendungen/Mitgliedsbeiträge")
                         : QStringLiteral("Bestätigung über Geldzuwendungen/Mitgliedsbeitrag"),
              DocumentFont(11, true));
    flow.text(kSubtitle, DocumentFont(kLabelPoints));

    // The label starts at 58.2 mm, above the address field, so that the field itself holds just
    // name and address.
    flow.setY(pdf.mm(kAddressTop - 4.5));
    flow.text(kDonorLabel, DocumentFont(kLabelPoints), kLeft, kAddressWidth, kMuted);
    painter.setPen(kInk);
    // The name takes exactly one line, even when it contains line breaks; the address follows
    // without its blank lines.
    QStringList address{OneLine(receipt.donor).trimmed()};
    address += lines(receipt.address);
    DrawFitted(painter, pdf.mmRect(kLeft, kAddressTop, kAddressWidth, kAddressHeight), address.join(u'\n'),
               DocumentFont(10), 10, 6, Qt::AlignLeft | Qt::AlignTop);
}

void drawSignature(PdfDocument &pdf, Flow &flow, const payments::ReceiptSettings &settings, const QImage &facsimile,
                   const QDate &issueDate)
{
    QPainter &painter = pdf.painter();
    const QFont body = DocumentFont(kBodyPoints);
    // Leaves 14 mm above the line, enough for a signature by hand or for the facsimile of at most
    // 13 mm.
    const double lineY = flow.y() + pdf.mm(14);
    constexpr double kSignLeft = 110;
    // Null unless the machine-made receipts were notified, as RenderDonationReceipts loads the
    // image only then. The space then stays blank.
    if (!facsimile.isNull()) {
        // The facsimile stands on the line, as large as 70 x 13 mm allows.
        const QSizeF box(pdf.mm(70), pdf.mm(13));
        // The ratio is kept, so one side sets the limit: 1400 x 200 pixels become 70 x 10 mm, 400
        // x 100 pixels become 52 x 13 mm.
        const QSizeF size = QSizeF(facsimile.size()).scaled(box, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(pdf.mm(kSignLeft), lineY - size.height()), size), facsimile);
    }
    // The height of one line of body text, so that place and date end at lineY, just above the
    // line drawn 0.8 mm below it.
    flow.setY(lineY - flow.height(QStringLiteral("X"), body, 60));
    flow.text(settings.place.trimmed() + QStringLiteral(", ") + payments::ReceiptDate(issueDate), body, kLeft, 80);
    painter.setPen(QPen(kInk, pdf.mm(0.25)));
    painter.drawLine(QPointF(pdf.mm(kLeft), lineY + pdf.mm(0.8)), QPointF(pdf.mm(kRight), lineY + pdf.mm(0.8)));
    flow.setY(lineY + pdf.mm(1.5));
    flow.text(lines(settings.signer).join(QStringLiteral(", ")), DocumentFont(kLabelPoints), kSignLeft,
              kRight - kSignLeft);
    flow.text(kSignatureCaption, DocumentFont(kLabelPoints), kLeft, kWidth, kMuted);
    // The same condition under which the facsimile is loaded, so image and statement appear
    // together.
    if (settings.machineNotifiedOn.isValid()) {
        flow.space(1.5);
        flow.text(QStringLiteral("Die maschinelle Erstellung dieser Zuwendungsbestätigung wurde dem Finanzamt %1 am %2 "
                                 "angezeigt.")
                      .arg(settings.taxOffice, payments::ReceiptDate(settings.machineNotifiedOn)),
                  body);
    }
}

// The Anlage's table: date, kind, waiver, amount.
constexpr std::array<double, 4> kAnlageWidths = {32, 58, 50, kWidth - 140};
// Blank space above and below the text of each cell; rowHeight counts it twice, row() starts the
// text below it.
constexpr double kCellPad = 0.8;

using AnlageRow = std::array<QString, 4>;

const AnlageRow &anlageHeaders()
{
    static const AnlageRow headers = {
        QStringLiteral("Datum der Zuwendung"), QStringLiteral("Art der Zuwendung (Geldzuwendung/Mitgliedsbeitrag)"),
        QStringLiteral("Verzicht auf die Erstattung von Aufwendungen (ja/nein)"), QStringLiteral("Betrag")};
    return headers;
}

// Used for measuring and for drawing alike, so both see the same texts.
AnlageRow giftRow(const ReceiptGift &gift)
{
    return {payments::ReceiptDate(gift.date), QStringLiteral("Geldzuwendung"), QStringLiteral("nein"),
            FormatEuro(gift.cents)};
}

AnlageRow totalRow(const DonationReceipt &receipt)
{
    return {QStringLiteral("Gesamtsumme"), QString(), QString(), FormatEuro(receipt.total())};
}

// Repeated under each heading of the Anlage, so a loose sheet can be matched to its receipt.
// Without a number the name stands alone.
QString anlageOwner(const DonationReceipt &receipt)
{
    const QString donor = OneLine(receipt.donor).trimmed();
    return receipt.number.isEmpty() ? donor : donor + QStringLiteral(", Sammelbestätigung Nr. ") + receipt.number;
}

double rowHeight(PdfDocument &pdf, const AnlageRow &cells, const QFont &font)
{
    double height = 0;
    // The tallest cell sets the row. The 2 mm taken off are the 1 mm row() leaves free at each
    // side; if the two differed, text could wrap differently from what was measured.
    for (std::size_t i = 0; i < cells.size(); ++i)
        height = std::max(height, WrappedHeight(pdf.device(), font, pdf.mm(kAnlageWidths[i] - 2), cells[i]));
    return height + 2 * pdf.mm(kCellPad);
}

// Adds up what the heading lambda in drawAnlage draws, including its 2 mm of space and the table's
// header. Fonts and distances have to be changed in both places.
double headingHeight(PdfDocument &pdf, const QString &title, const DonationReceipt &receipt)
{
    return WrappedHeight(pdf.device(), DocumentFont(10.5, true), pdf.mm(kWidth), title)
        + WrappedHeight(pdf.device(), DocumentFont(kBodyPoints), pdf.mm(kWidth), anlageOwner(receipt)) + pdf.mm(2)
        + rowHeight(pdf, anlageHeaders(), DocumentFont(kLabelPoints, true));
}

const QString kAnlageTitle = QStringLiteral("Anlage zur Sammelbestätigung");
const QString kAnlageContinued = QStringLiteral("Anlage zur Sammelbestätigung (Fortsetzung)");

// The whole Anlage, as drawAnlage draws it on one page.
double anlageHeight(PdfDocument &pdf, const DonationReceipt &receipt)
{
    // Counts one heading and no page break, so the result is only good for asking whether
    // everything fits on the current sheet.
    double height = headingHeight(pdf, kAnlageTitle, receipt);
    for (const ReceiptGift &gift : receipt.gifts)
        height += rowHeight(pdf, giftRow(gift), DocumentFont(kBodyPoints));
    return height + rowHeight(pdf, totalRow(receipt), DocumentFont(kBodyPoints, true));
}

void drawAnlage(PdfDocument &pdf, Flow &flow, const DonationReceipt &receipt)
{
    QPainter &painter = pdf.painter();
    // Draws one line of the table at the flow's position and moves the flow below it. The cells do
    // not move the flow themselves, so they share one top.
    const auto row = [&](const AnlageRow &cells, const QFont &font, bool rule) {
        const double top = flow.y();
        const double height = rowHeight(pdf, cells, font);
        double left = kLeft;
        painter.setPen(kInk);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const QRectF cell(pdf.mm(left + 1), top + pdf.mm(kCellPad), pdf.mm(kAnlageWidths[i] - 2), height);
            // Amounts are set flush right so that their decimal commas stand below each other.
            DrawWrapped(painter, cell, font, cells[i], int(i == 3 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
            left += kAnlageWidths[i];
        }
        // The rule lies on the row's lower edge and adds no height, so rowHeight does not count
        // it.
        if (rule) {
            painter.setPen(QPen(kInk, pdf.mm(0.2)));
            painter.drawLine(QPointF(pdf.mm(kLeft), top + height), QPointF(pdf.mm(kRight), top + height));
        }
        flow.setY(top + height);
    };
    const auto heading = [&](const QString &title) {
        flow.text(title, DocumentFont(10.5, true));
        flow.text(anlageOwner(receipt), DocumentFont(kBodyPoints));
        flow.space(2);
        row(anlageHeaders(), DocumentFont(kLabelPoints, true), true);
    };
    // A long Anlage continues on the next sheet, under its heading and the table's header.
    const auto room = [&](double height) {
        // To be called before a row is drawn, with that row's height. After a break the flow is
        // back at 20 mm and stands below the repeated header when this returns.
        if (flow.y() + height <= pdf.mm(kBottom))
            return;
        pdf.newPage();
        drawMarks(pdf);
        flow.setY(pdf.mm(20));
        heading(kAnlageContinued);
    };
    // Drawn without asking for room: drawReceipt has already moved to a new sheet if the whole
    // Anlage does not fit.
    heading(kAnlageTitle);
    for (const ReceiptGift &gift : receipt.gifts) {
        const AnlageRow cells = giftRow(gift);
        room(rowHeight(pdf, cells, DocumentFont(kBodyPoints)));
        row(cells, DocumentFont(kBodyPoints), false);
    }
    const AnlageRow total = totalRow(receipt);
    // Comes before the thick line, so that the line lands on the same sheet as the total, even
    // when the total moves on alone.
    room(rowHeight(pdf, total, DocumentFont(kBodyPoints, true)));
    painter.setPen(QPen(kInk, pdf.mm(0.35)));
    painter.drawLine(QPointF(pdf.mm(kLeft), flow.y()), QPointF(pdf.mm(kRight), flow.y()));
    row(total, DocumentFont(kBodyPoints, true), false);
}

void drawReceipt(PdfDocument &pdf, const DonationReceipt &receipt, const payments::ReceiptSettings &settings,
                 const QImage &facsimile, const QDate &issueDate)
{
    // More than one gift makes a collective receipt, which changes the title, the labels of the
    // amount, the declarations and whether an Anlage follows.
    const bool collective = receipt.gifts.size() > 1;
    drawHead(pdf, receipt, settings, collective);
    drawMarks(pdf);
    Flow flow(pdf, kBodyTop);
    const QFont body = DocumentFont(kBodyPoints);
    const qint64 total = receipt.total();
    if (collective) {
        // The period is read from the first and the last gift, so the gifts have to come in order
        // of date.
        amountRow(pdf, flow,
                  {QStringLiteral("Gesamtbetrag der Zuwendung - in Ziffern -"), QStringLiteral("- in Buchstaben -"),
                   QStringLiteral("Zeitraum der Sammelbestätigung:")},
                  {FormatEuro(total), AmountInWords(total),
                   payments::ReceiptDate(receipt.gifts.front().date) + QStringLiteral(" bis ")
                       + payments::ReceiptDate(receipt.gifts.back().date)});
    } else {
        amountRow(pdf, flow,
                  {QStringLiteral("Betrag der Zuwendung - in Ziffern -"), QStringLiteral("- in Buchstaben -"),
                   QStringLiteral("Tag der Zuwendung:")},
                  {FormatEuro(total), AmountInWords(total), payments::ReceiptDate(receipt.gifts.front().date)});
        flow.space(4);
        // A gift of money is no waiver of expenses: "Nein" is ticked.
        const double top = flow.y();
        flow.text(QStringLiteral("Es handelt sich um den Verzicht auf Erstattung von Aufwendungen"), body, kLeft, 110);
        // Statement and answers stand side by side. The flow goes back to top for "Ja" and "Nein"
        // and finally continues below the statement, which may take more than one line in its 110
        // mm.
        const double after = flow.y();
        flow.setY(top);
        // The statement ends at 135 mm at the latest; each answer is followed by its box, at 146
        // and 164 mm.
        flow.text(QStringLiteral("Ja"), body, 140, 8);
        flow.box(146, top + pdf.mm(0.2), false);
        flow.setY(top);
        flow.text(QStringLiteral("Nein"), body, 156, 10);
        flow.box(164, top + pdf.mm(0.2), true);
        flow.setY(after);
    }
    flow.space(4);
    flow.ticked(exemptionParagraph(settings), body);
    flow.space(3);
    flow.text(QStringLiteral("Es wird bestätigt, dass die Zuwendung nur zur Förderung %1 verwendet wird.")
                  .arg(settings.purposes),
              body);
    // Printed just when the setting equals false, as the heading limits the statement to bodies
    // whose membership fees are not deductible.
    if (settings.membershipFeesDeductible == false) {
        flow.space(3);
        flow.text(kMembershipHeading, DocumentFont(kLabelPoints), kLeft, kWidth, kMuted);
        flow.space(0.8);
        flow.ticked(kMembership, body);
    }
    // Both statements refer to the Anlage or its sum, so a single gift goes without them; its
    // question about a waiver is answered above.
    if (collective) {
        flow.space(3);
        flow.text(kNoOtherReceipts, body);
        flow.space(3);
        flow.text(kWaiverInAnlage, body);
    }
    flow.space(3);
    drawSignature(pdf, flow, settings, facsimile, issueDate);
    flow.space(4);
    const QFont note = DocumentFont(kNotePoints);
    flow.text(kHinweis, DocumentFont(kNotePoints, true));
    flow.text(kLiability, note);
    flow.space(1.5);
    flow.text(kValidity, note);
    // A single gift has no Anlage, so its receipt ends here.
    if (!collective)
        return;
    flow.space(7);
    // The Anlage shares the sheet only if all of it fits, total included. Otherwise it starts on a
    // fresh one, and drawAnlage breaks it further if it is longer than that.
    if (flow.y() + anlageHeight(pdf, receipt) > pdf.mm(kBottom)) {
        pdf.newPage();
        drawMarks(pdf);
        // newPage() knows nothing of the flow, which would otherwise go on at the old height.
        flow.setY(pdf.mm(20));
    }
    drawAnlage(pdf, flow, receipt);
}

} // namespace

qint64 DonationReceipt::total() const
{
    // In whole cents, so nothing is rounded. No gifts give 0, which RenderDonationReceipts
    // refuses.
    qint64 sum = 0;
    for (const ReceiptGift &gift : gifts)
        sum += gift.cents;
    return sum;
}

QByteArray RenderDonationReceipts(const std::vector<DonationReceipt> &receipts,
                                  const payments::ReceiptSettings &settings, const QDate &issueDate)
{
    if (receipts.empty())
        throw platform::AppError(QStringLiteral("Keine Zuwendungsbestätigungen: Es ist keine fällig."));
    // Checked here as well as in IssueDueReceipts, since this function can be called directly.
    if (const QStringList missing = payments::MissingReceiptData(settings); !missing.isEmpty())
        throw platform::AppError(payments::MissingReceiptDataText(missing));
    QImage facsimile;
    // Without a valid notification date the image is not even read: facsimile stays null and the
    // receipt is left to be signed by hand. With one, an unreadable image stops the whole run.
    if (settings.machineNotifiedOn.isValid() && !facsimile.loadFromData(settings.signatureImage, "PNG"))
        throw platform::AppError(QStringLiteral("Das Unterschriftsbild ist kein lesbares PNG-Bild."));
    PdfDocument pdf(QStringLiteral("Zuwendungsbestätigungen"));
    for (std::size_t i = 0; i < receipts.size(); ++i) {
        const DonationReceipt &receipt = receipts[i];
        // drawReceipt relies on this: it reads the first and last gift, and AmountInWords takes no
        // negative amount. One bad receipt ends the call with no PDF at all, even if others were
        // already drawn.
        if (receipt.gifts.empty() || receipt.total() <= 0)
            throw platform::AppError(
                QStringLiteral("Die Zuwendungsbestätigung für \"%1\" nennt keine Zuwendung.").arg(receipt.donor));
        // The document starts with a page, so a break before the first receipt would leave a blank
        // sheet.
        if (i > 0)
            pdf.newPage();
        drawReceipt(pdf, receipt, settings, facsimile, issueDate);
    }
    return pdf.finish();
}

QString SimplifiedDonationNote(const payments::ReceiptSettings &settings)
{
    if (const QStringList missing = payments::MissingReceiptData(settings); !missing.isEmpty())
        throw platform::AppError(payments::MissingReceiptDataText(missing));
    // The first line of the issuer that is not blank stands for the club's name; value(0) gives an
    // empty string where there is none.
    const QString club = lines(settings.issuer).value(0);
    // The same choice as in exemptionParagraph, in a shorter wording. The second text uses %1
    // twice, so the club's name is passed once and appears in both places.
    const QString exemption = settings.exemptionNotice.isValid()
        ? QStringLiteral(
              "%1 ist wegen Förderung %2 nach dem Freistellungsbescheid des Finanzamtes %3, StNr. %4, vom %5 "
              "für den letzten Veranlagungszeitraum %6 von der Körperschaftsteuer und der Gewerbesteuer "
              "befreit.")
              .arg(club, settings.purposes, settings.taxOffice, settings.taxNumber,
                   payments::ReceiptDate(settings.exemptionNotice), settings.assessmentPeriod)
        : QStringLiteral(
              "Die Einhaltung der satzungsmäßigen Voraussetzungen von %1 wurde vom Finanzamt %2, StNr. %3, mit "
              "Bescheid vom %4 nach § 60a AO gesondert festgestellt; %1 fördert nach seiner Satzung %5.")
              .arg(club, settings.taxOffice, settings.taxNumber, payments::ReceiptDate(settings.statusDetermination),
                   settings.purposes);
    // Both values go in with one call: in a chain of calls, a "%2" inside the purposes would be
    // taken for a place to fill.
    return QStringLiteral("Nachweis Ihrer Spende (§ 50 Abs. 4 EStDV): Der Betrag ist eine Spende (Geldzuwendung), kein "
                          "Mitgliedsbeitrag, und wird nur zur Förderung %1 verwendet. %2 Bis 300 € genügen dieses "
                          "Schreiben und Ihr Kontoauszug als Nachweis für das Finanzamt.")
        .arg(settings.purposes, exemption);
}

} // namespace documents
