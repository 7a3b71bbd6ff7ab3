/*
 * Packs and unpacks colours by shifting and masking; 0x0000FF gives pure red, and alpha is not
 * carried over.
 */
#include "platform/ui/Colors.h"

namespace ui {

QColor fromBgr(int value)
{
    const auto v = static_cast<unsigned>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int toBgr(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

} // namespace ui
