#pragma once
// Colours that settings and window designs give as numbers are Windows colour
// values, 0x00BBGGRR: red in the low byte, blue in the third.
#include <QColor>

namespace ui {

// Only the low 24 bits are read.
QColor fromBgr(int value);
int toBgr(const QColor &color);

} // namespace ui
