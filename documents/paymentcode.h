#pragma once

#include "payments/paymentcode.h"

#include <QPainter>
#include <QRectF>
#include <QSizeF>

namespace documents {

// The width of the code's modules on paper; banking apps read it well from 3 cm on.
inline constexpr double kPaymentCodeWidthMm = 30;
// The blank margin around the modules, in modules, that a scanner needs to find the code.
inline constexpr int kQuietZoneModules = 4;
inline constexpr double kPaymentCodeLabelMm = 5;

// The room the code takes: the modules at widthMm, the quiet zone on every side and the label
// "Bezahlen mit Code" below.
QSizeF PaymentCodeSizeMm(const payments::QrMatrix &matrix, double widthMm = kPaymentCodeWidthMm);

// Draws the code with the quiet zone's top-left corner at topLeftMm, painted white, on a device
// with unitsPerMm device units per millimetre, and the label centred below it. Returns the
// rectangle covered, in device units.
QRectF DrawPaymentCode(QPainter &painter, double unitsPerMm, const QPointF &topLeftMm, const payments::QrMatrix &matrix,
                       double widthMm = kPaymentCodeWidthMm);

} // namespace documents
