#include "documents/pdfdocument.h"

#include "documents/bundledfonts.h"
#include "platform/errors.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>

namespace documents {

namespace {

const QString kFamily = QStringLiteral("Liberation Sans");
constexpr int kResolution = 1200;

void requireFont()
{
    UseBundledFonts();
    // Checked once per document: the font database answers with a substitute when the family
    // is missing, and the documents would then look different everywhere.
    const QFontInfo info{QFont(kFamily)};
    if (info.family() != kFamily)
        throw platform::AppError(
            QStringLiteral("Die Schrift \"Liberation Sans\" ist nicht installiert (Paket fonts-liberation2)."));
}

constexpr double kUnlimited = 1e9;
// Below this, text is no longer legible on paper; only a text far beyond the lists' limits
// gets there.
constexpr double kSmallestPoints = 3;

// Wrapped at the usual break opportunities (blanks, hyphens), a word wider than width sticks
// out of the measured box.
bool wrapsCleanly(const QFontMetricsF &metrics, const QString &text, double width, int alignment)
{
    const QRectF used = metrics.boundingRect(QRectF(0, 0, width, kUnlimited), alignment | Qt::TextWordWrap, text);
    return used.width() <= width;
}

int wrapFlags(const QFontMetricsF &metrics, const QString &text, double width)
{
    return wrapsCleanly(metrics, text, width, Qt::AlignLeft) ? Qt::TextWordWrap : Qt::TextWrapAnywhere;
}

} // namespace

PdfDocument::PdfDocument(const QString &title) : buffer_(&bytes_)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw platform::AppError(QStringLiteral("PDF-Dokumente brauchen eine grafische Anwendung (QGuiApplication)."));
    requireFont();
    if (!buffer_.open(QIODevice::WriteOnly))
        throw platform::StreamWriteError(QStringLiteral("Stream-Schreibfehler"));
    writer_ = std::make_unique<QPdfWriter>(&buffer_);
    writer_->setResolution(kResolution);
    writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer_->setTitle(title);
    writer_->setCreator(QStringLiteral("Auswertung Sponsorenlauf"));
    unitsPerMm_ = kResolution / 25.4;
    if (!painter_.begin(writer_.get()))
        throw platform::StreamWriteError(QStringLiteral("Stream-Schreibfehler"));
    painter_.setRenderHint(QPainter::Antialiasing);
}

PdfDocument::~PdfDocument()
{
    if (painter_.isActive())
        painter_.end();
}

void PdfDocument::newPage()
{
    if (!writer_->newPage())
        throw platform::StreamWriteError(QStringLiteral("Stream-Schreibfehler"));
}

QByteArray PdfDocument::finish()
{
    if (!painter_.end())
        throw platform::StreamWriteError(QStringLiteral("Stream-Schreibfehler"));
    buffer_.close();
    return bytes_;
}

QFont DocumentFont(double pointSize, bool bold)
{
    QFont font(kFamily);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    // Kerning follows the font; hinting would distort the outlines printed at high resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

FittedText FitText(const QPaintDevice *device, const QString &text, QFont font, double maxPoints, double minPoints,
                   const QSizeF &box, int alignment)
{
    const QRectF bounds(0, 0, box.width(), kUnlimited);
    const auto fits = [&](double points, int wrap) {
        font.setPointSizeF(points);
        const QFontMetricsF metrics(font, device);
        const QRectF used = metrics.boundingRect(bounds, alignment | wrap, text);
        return used.width() <= box.width() && used.height() <= box.height();
    };
    // Whole words while the type may shrink; then words broken, as large as that allows; then
    // smaller than wanted rather than over whatever lies next to the box.
    for (double points = maxPoints; points >= minPoints; points -= 0.5)
        if (fits(points, Qt::TextWordWrap))
            return {font, alignment | Qt::TextWordWrap};
    for (double points = maxPoints; points >= kSmallestPoints; points -= 0.5)
        if (fits(points, Qt::TextWrapAnywhere))
            return {font, alignment | Qt::TextWrapAnywhere};
    font.setPointSizeF(kSmallestPoints);
    return {font, alignment | Qt::TextWrapAnywhere | Qt::TextDontClip};
}

QString OneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    return line;
}

void DrawFitted(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, double maxPoints,
                double minPoints, int alignment)
{
    const FittedText fitted = FitText(painter.device(), text, font, maxPoints, minPoints, rect.size(), alignment);
    painter.setFont(fitted.font);
    painter.drawText(rect, fitted.flags, text);
}

double WrappedHeight(const QPaintDevice *device, const QFont &font, double width, const QString &text)
{
    const QFontMetricsF metrics(font, device);
    if (text.isEmpty())
        return metrics.height();
    return metrics.boundingRect(QRectF(0, 0, width, kUnlimited), wrapFlags(metrics, text, width), text).height();
}

void DrawWrapped(QPainter &painter, const QRectF &rect, const QFont &font, const QString &text, int alignment)
{
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.drawText(rect, alignment | wrapFlags(metrics, text, rect.width()) | Qt::TextDontClip, text);
}

} // namespace documents
