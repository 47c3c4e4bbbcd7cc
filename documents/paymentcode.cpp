/*
 * Measures and draws a payment code with its blank margin and its label. DrawPaymentCode takes its
 * rectangle from PaymentCodeSizeMm, so the room a caller reserves is the room the drawing covers.
 * Sizes are worked out in millimetres and turned into device units by unitsPerMm.
 */
#include "documents/paymentcode.h"

#include "documents/pdfdocument.h"

#include <QPainterPath>

namespace documents {

QSizeF PaymentCodeSizeMm(const payments::QrMatrix &matrix, double widthMm)
{
    // The guard avoids a division by zero. With 25 modules on 30 mm a module is 1.2 mm, so the
    // side is 30 + 2 * 4 * 1.2 = 39.6 mm and the height 44.6 mm.
    const double module = matrix.size > 0 ? widthMm / matrix.size : 0;
    const double side = widthMm + 2 * kQuietZoneModules * module;
    return {side, side + kPaymentCodeLabelMm};
}

QRectF DrawPaymentCode(QPainter &painter, double unitsPerMm, const QPointF &topLeftMm, const payments::QrMatrix &matrix,
                       double widthMm)
{
    const QSizeF sizeMm = PaymentCodeSizeMm(matrix, widthMm);
    const QRectF whole(topLeftMm * unitsPerMm, sizeMm * unitsPerMm);
    if (matrix.size <= 0)
        return whole;
    const double module = widthMm / matrix.size * unitsPerMm;
    const double side = sizeMm.width() * unitsPerMm;
    const QPointF origin = whole.topLeft() + QPointF(kQuietZoneModules * module, kQuietZoneModules * module);

    // One path for all dark modules, each row's runs as one rectangle: filled at once, so no
    // renderer draws hairline seams between neighbouring modules.
    QPainterPath dark;
    dark.setFillRule(Qt::WindingFill);
    for (int y = 0; y < matrix.size; ++y) {
        // No step in the loop's head: x moves on by one light module or past a whole dark run.
        for (int x = 0; x < matrix.size;) {
            if (!matrix.dark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < matrix.size && matrix.dark(x, y))
                ++x;
            dark.addRect(QRectF(origin.x() + start * module, origin.y() + y * module, (x - start) * module, module));
        }
    }

    painter.save();
    // Off for the modules so their edges stay hard, on again for the label.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(whole.topLeft(), QSizeF(side, side)), Qt::white);
    painter.fillPath(dark, Qt::black);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(kInk);
    painter.setFont(DocumentFont(8));
    painter.drawText(QRectF(whole.left(), whole.top() + side, side, kPaymentCodeLabelMm * unitsPerMm),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Bezahlen mit Code"));
    painter.restore();
    return whole;
}

} // namespace documents
