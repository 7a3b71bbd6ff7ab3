#pragma once
// The font every window is drawn in. The windows are laid out for DejaVu Sans
// (installed by scripts/deps): a machine's own default for "sans-serif" can
// be anything (a minimal Debian with only the Liberation fonts gives a
// fixed-width one), and a wider font cuts captions and pushes buttons off
// the screen. The program and the tests that measure windows both name it.
#include <QString>

namespace ui {

QString interfaceFontFamily();

// Makes the interface font the application's default (its size kept);
// false when the font is not installed, and the machine's default stays.
bool useInterfaceFont();

} // namespace ui
