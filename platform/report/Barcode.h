#pragma once
// Barcodes through libzint: encoded to bars and digits, drawn as vectors.
#include "platform/report/Report.h"

#include <QRectF>

class QPainter;

namespace report {

// Empty when the data can be encoded in the symbology, else the reason
// ("EAN-13 needs 12 or 13 digits").
QString barcodeError(BarcodeType type, const QString &data);

// Draws the symbol scaled into rect (painter unit: mm; deviceDpi: the
// logical DPI of the painter's device, for the digits' font). An error is
// drawn as its text in the box.
void paintBarcode(QPainter &p, const QRectF &rect, BarcodeType type, const QString &data,
                  bool withDigits, double deviceDpi);

} // namespace report
