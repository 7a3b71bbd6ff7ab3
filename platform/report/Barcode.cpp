/*
 * Checks barcode data, has libzint encode it and draws the resulting rectangles and digits with
 * QPainter. paintBarcode calls encode, which asks barcodeError first, so that wrong EAN lengths
 * and check digits are turned away before the library sees them. When encoding fails, the reason
 * is written into the box in place of the bars.
 */
#include "platform/report/Barcode.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <memory>
#include <zint.h>

namespace report {

namespace {

// isDigit() also accepts the digits of other scripts, hence the ASCII limit. An empty text does
// not count as digits.
bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return !s.isEmpty();
}

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Encodes and lays out the symbol; the error text in `error` when it fails.
Symbol encode(BarcodeType type, const QString &data, bool withDigits, QString &error)
{
    error = barcodeError(type, data);
    if (!error.isEmpty())
        return nullptr;
    Symbol s(ZBarcode_Create());
    const int digits = int(data.size());
    switch (type) {
    case BarcodeType::Ean8:
        // With 8 digits the last one is the check digit, which the _CHK form verifies; with 7 the
        // library works it out and adds it.
        s->symbology = digits == 8 ? BARCODE_EANX_CHK : BARCODE_EANX;
        break;
    case BarcodeType::Ean13:
        s->symbology = digits == 13 ? BARCODE_EANX_CHK : BARCODE_EANX;
        break;
    case BarcodeType::Code128:
        s->symbology = BARCODE_CODE128;
        s->input_mode = UNICODE_MODE;
        break;
    }
    s->show_hrt = withDigits ? 1 : 0;
    const QByteArray bytes = data.toUtf8();
    int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol can still be drawn.
    if (rc >= ZINT_ERROR) {
        error = QString::fromLatin1(s->errtxt);
        return nullptr;
    }
    rc = ZBarcode_Buffer_Vector(s.get(), 0);
    if (rc >= ZINT_ERROR || !s->vector) {
        error = QString::fromLatin1(s->errtxt);
        return nullptr;
    }
    return s;
}

} // namespace

int eanCheckDigit(QStringView body)
{
    if (body.isEmpty())
        return -1;
    int sum = 0;
    int weight = 3;
    for (qsizetype i = body.size() - 1; i >= 0; --i) {
        const char16_t c = body[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        sum += (c - u'0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    // For 9638507 the sum from the right is 21+0+15+8+9+6+27 = 86, so the digit is 4. The outer %
    // 10 turns 10 into 0 when the sum is already a multiple of 10.
    return (10 - sum % 10) % 10;
}

namespace {
// The reason a full EAN text's last digit is not its check digit, else empty.
QString checkDigitError(const char *name, const QString &data)
{
    // The caller has checked digits and length, so a body of 7 or 12 digits is left.
    const int digit = eanCheckDigit(QStringView(data).chopped(1));
    if (data.back().unicode() - u'0' == digit)
        return QString();
    return QStringLiteral("%1 check digit should be %2: \"%3\"").arg(QLatin1String(name)).arg(digit).arg(data);
}
} // namespace

QString barcodeError(BarcodeType type, const QString &data)
{
    switch (type) {
    case BarcodeType::Ean8:
        if (!allDigits(data) || (data.size() != 7 && data.size() != 8))
            return QStringLiteral("EAN-8 needs 7 or 8 digits: \"%1\"").arg(data);
        if (data.size() == 8)
            return checkDigitError("EAN-8", data);
        break;
    case BarcodeType::Ean13:
        if (!allDigits(data) || (data.size() != 12 && data.size() != 13))
            return QStringLiteral("EAN-13 needs 12 or 13 digits: \"%1\"").arg(data);
        if (data.size() == 13)
            return checkDigitError("EAN-13", data);
        break;
    case BarcodeType::Code128:
        // Only emptiness is judged here; other data that cannot be encoded comes back as an error
        // from ZBarcode_Encode.
        if (data.isEmpty())
            return QStringLiteral("Code 128 needs a value");
        break;
    }
    return QString();
}

void paintBarcode(QPainter &p, const QRectF &rect, BarcodeType type, const QString &data,
                  bool withDigits, double deviceDpi)
{
    if (data.trimmed().isEmpty())
        return;   // nothing to print, like an empty field
    QString error;
    Symbol s = encode(type, data, withDigits, error);
    if (!s) {
        QFont f(QStringLiteral("Arial"));
        // A font is points * dpi / 72 painter units high, and the unit is mm, so this gives 6 pt
        // in real size, about 2.1 mm.
        f.setPointSizeF(6 * 25.4 / deviceDpi);
        p.save();
        p.setFont(f);
        p.setPen(Qt::red);
        p.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, error);
        p.restore();
        return;
    }
    // The vector belongs to the symbol and is freed with it, so s must live until the drawing is
    // done.
    const zint_vector *v = s->vector;
    if (v->width <= 0 || v->height <= 0)
        return;
    // Width and height scale separately, so the bars fill rect; the digits' font takes the smaller
    // factor.
    const double sx = rect.width() / v->width;
    const double sy = rect.height() / v->height;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next) {
        const QColor colour = r->colour == 8 ? QColor(Qt::white) : QColor(Qt::black);
        p.fillRect(QRectF(rect.left() + r->x * sx, rect.top() + r->y * sy, r->width * sx, r->height * sy), colour);
    }
    p.setPen(Qt::black);
    for (const zint_vector_string *t = v->strings; t; t = t->next) {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(t->text), t->length);
        QFont f(QStringLiteral("DejaVu Sans"));
        const double heightMm = t->fsize * std::min(sx, sy);
        f.setPointSizeF(heightMm * 72 / deviceDpi);
        p.setFont(f);
        QFontMetricsF fm(f, p.device());
        const double w = fm.horizontalAdvance(text);
        double x = rect.left() + t->x * sx;
        // 0 centres the text on x and 2 ends it there; otherwise it starts at x.
        if (t->halign == 0)
            x -= w / 2;
        else if (t->halign == 2)
            x -= w;
        p.drawText(QPointF(x, rect.top() + t->y * sy), text);
    }
    p.restore();
}

} // namespace report
