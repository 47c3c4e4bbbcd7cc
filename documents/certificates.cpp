/*
 * Draws one A4 certificate per runner with counted laps, in the order of the start numbers.
 * RenderCertificates selects and sorts the entries and calls drawCertificate for each page, which
 * places frame, texts and signature lines at fixed heights in millimetres. The helpers share the
 * document's painter and leave their pen and brush set, so each step sets the pen it needs itself.
 */
#include "documents/certificates.h"

#include "documents/money.h"
#include "documents/pdfdocument.h"
#include "platform/errors.h"

#include <QPen>

#include <algorithm>

namespace documents {

namespace {

constexpr double kPageWidth = 210;

// A missing first name or surname leaves no stray space; with both missing the result is empty,
// which drawCertificate takes as a runner without a name.
QString fullName(const CertificateEntry &entry)
{
    return (OneLine(entry.firstName).trimmed() + u' ' + OneLine(entry.name).trimmed()).trimmed();
}

QString numberText(const CertificateEntry &entry)
{
    return QStringLiteral("Startnummer %1").arg(entry.number);
}

// Number and class below the name; the number is left out when it is the name already.
QString runnerDetails(const CertificateEntry &entry, bool named)
{
    // A named runner 12 of class 4a gets both parts, a runner without a class only the number, and
    // one with neither name nor class an empty line.
    QStringList parts;
    if (named)
        parts.append(numberText(entry));
    if (const QString className = OneLine(entry.className).trimmed(); !className.isEmpty())
        parts.append(QStringLiteral("Klasse ") + className);
    return parts.join(QStringLiteral("  ·  "));
}

// Text centred between the page's inner margins, in a band from top to top + height (mm).
void centred(PdfDocument &pdf, double top, double height, const QString &text, const QFont &font, double minPoints,
             const QColor &colour, double inset = 25)
{
    // The default inset of 25 leaves a band of 210 - 50 = 160 mm.
    QPainter &painter = pdf.painter();
    painter.setPen(colour);
    DrawFitted(painter, pdf.mmRect(inset, top, kPageWidth - 2 * inset, height), text, font, font.pointSizeF(),
               minPoints, Qt::AlignHCenter | Qt::AlignVCenter);
}

void drawFrame(PdfDocument &pdf)
{
    QPainter &painter = pdf.painter();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kPrimary, pdf.mm(1.4)));
    painter.drawRect(pdf.mmRect(12, 12, kPageWidth - 24, 297 - 24));
    painter.setPen(QPen(kAccent, pdf.mm(0.35)));
    painter.drawRect(pdf.mmRect(15, 15, kPageWidth - 30, 297 - 30));
    // Corner ornaments: small filled diamonds on the inner frame.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    for (const double x : {15.0, kPageWidth - 15})
        for (const double y : {15.0, 297.0 - 15}) {
            const QPointF centre(pdf.mm(x), pdf.mm(y));
            // Distance from the centre to each tip, so a diamond is 4.4 mm wide and high.
            const double r = pdf.mm(2.2);
            const QPointF diamond[] = {centre + QPointF(0, -r), centre + QPointF(r, 0), centre + QPointF(0, r),
                                       centre + QPointF(-r, 0)};
            painter.drawPolygon(diamond, 4);
        }
    // Takes the fill away again, so that shapes drawn later are not filled by accident.
    painter.setBrush(Qt::NoBrush);
}

// A line centred on the page: a width of 50 runs from 80 to 130 mm.
void rule(PdfDocument &pdf, double y, double width, const QColor &colour, double thickness)
{
    QPainter &painter = pdf.painter();
    painter.setPen(QPen(colour, pdf.mm(thickness)));
    painter.drawLine(QPointF(pdf.mm((kPageWidth - width) / 2), pdf.mm(y)),
                     QPointF(pdf.mm((kPageWidth + width) / 2), pdf.mm(y)));
}

void drawCertificate(PdfDocument &pdf, const CertificateEntry &entry, const DocumentTexts &texts)
{
    drawFrame(pdf);
    QFont heading = DocumentFont(46, true);
    // Widens the step after each letter by 12 percent of the letter's width.
    heading.setLetterSpacing(QFont::PercentageSpacing, 112);
    centred(pdf, 32, 24, QStringLiteral("URKUNDE"), heading, 30, kPrimary);
    centred(pdf, 58, 26, texts.title.trimmed(), DocumentFont(22), 11, kInk);
    rule(pdf, 92, 50, kAccent, 0.6);

    centred(pdf, 102, 10, QStringLiteral("Diese Urkunde erhält"), DocumentFont(14), 14, kMuted);
    // Without a name the start number takes its place in large type, and runnerDetails is told not
    // to repeat it below.
    const QString name = fullName(entry);
    const bool named = !name.isEmpty();
    centred(pdf, 113, 34, named ? name : numberText(entry), DocumentFont(36, true), 12, kInk);
    centred(pdf, 148, 10, runnerDetails(entry, named), DocumentFont(14), 9, kMuted);

    centred(pdf, 166, 10, QStringLiteral("für"), DocumentFont(14), 14, kMuted);
    centred(pdf, 176, 38, QString::number(entry.countedLaps), DocumentFont(96, true), 40, kPrimary);
    centred(pdf, 214, 12,
            entry.countedLaps == 1 ? QStringLiteral("gelaufene Runde") : QStringLiteral("gelaufene Runden"),
            DocumentFont(20), 20, kInk);
    // Tests whether an amount is present, not its value: an amount of 0 is printed too, while an
    // absent one leaves out both the rule and the line.
    if (entry.amountCents) {
        rule(pdf, 232, 50, kAccent, 0.6);
        centred(pdf, 236, 12, QStringLiteral("Erlaufene Spenden: ") + FormatEuro(*entry.amountCents),
                DocumentFont(17, true), 10, kInk);
    }

    // Date on the left, signature on the right, each above its line and label.
    QPainter &painter = pdf.painter();
    const double lineY = 266;
    // The lines run from 30 to 90 and from 120 to 180 mm, which leaves 30 mm on either side of the
    // page.
    for (const double left : {30.0, 120.0}) {
        painter.setPen(QPen(kInk, pdf.mm(0.3)));
        painter.drawLine(QPointF(pdf.mm(left), pdf.mm(lineY)), QPointF(pdf.mm(left + 60), pdf.mm(lineY)));
    }
    painter.setPen(kInk);
    // The box ends 1 mm above the line and the text is aligned to its bottom, so the date sits
    // just over the line. An empty date leaves room to write one by hand.
    DrawFitted(painter, pdf.mmRect(30, lineY - 9, 60, 8), texts.date.trimmed(), DocumentFont(12), 12, 7,
               Qt::AlignHCenter | Qt::AlignBottom);
    painter.setPen(kMuted);
    painter.setFont(DocumentFont(9));
    painter.drawText(pdf.mmRect(30, lineY + 1, 60, 5), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Datum"));
    painter.drawText(pdf.mmRect(120, lineY + 1, 60, 5), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Unterschrift"));
}

} // namespace

QByteArray RenderCertificates(const std::vector<CertificateEntry> &entries, const DocumentTexts &texts)
{
    // Points into entries, which is neither copied nor reordered and must stay in place until the
    // last page is drawn.
    std::vector<const CertificateEntry *> pages;
    for (const CertificateEntry &entry : entries)
        if (entry.countedLaps > 0)
            pages.push_back(&entry);
    // Covers both an empty list and one in which nobody has a counted lap.
    if (pages.empty())
        throw platform::AppError(QStringLiteral("Keine Urkunden: Niemand hat eine gezählte Runde."));
    // Entries with the same start number keep the order in which they were passed in.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const CertificateEntry *a, const CertificateEntry *b) { return a->number < b->number; });

    PdfDocument pdf(texts.title.trimmed().isEmpty() ? QStringLiteral("Urkunden")
                                                    : QStringLiteral("Urkunden – ") + texts.title.trimmed());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // A new page is begun between certificates only, so there is no blank one at the end.
        if (i > 0)
            pdf.newPage();
        drawCertificate(pdf, *pages[i], texts);
    }
    return pdf.finish();
}

} // namespace documents
