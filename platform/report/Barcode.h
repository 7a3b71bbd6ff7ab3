#pragma once
// Barcodes through libzint: encoded to bars and digits, drawn as vectors.
#include "platform/report/Report.h"

#include <QRectF>

class QPainter;

namespace report {

// Empty when the data can be encoded in the symbology, else the reason
// ("EAN-13 needs 12 or 13 digits"). A full EAN text (8 or 13 digits) must end
// in its check digit; a body (7 or 12 digits) gets it added when drawn.
QString barcodeError(BarcodeType type, const QString &data);

// The check digit of an EAN body (7 digits for EAN-8, 12 for EAN-13, or any
// other length): the digits weigh 3 and 1 alternately from the right, and the
// digit brings the sum up to a multiple of 10. -1 when the body is empty or
// holds anything but the digits 0 to 9.
int eanCheckDigit(QStringView body);

// Draws the symbol scaled into rect (painter unit: mm; deviceDpi: the
// logical DPI of the painter's device, for the digits' font). An error is
// drawn as its text in the box.
void paintBarcode(QPainter &p, const QRectF &rect, BarcodeType type, const QString &data,
                  bool withDigits, double deviceDpi);

} // namespace report
