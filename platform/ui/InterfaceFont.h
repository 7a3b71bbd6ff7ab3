#pragma once
// The font every window is drawn in. The windows are laid out for DejaVu Sans
// (installed by scripts/deps): a machine's own default for "sans-serif" can
// be anything (a minimal Debian with only the Liberation fonts gives a
// fixed-width one), and a wider font cuts captions and pushes buttons off
// the screen. The program and the tests that measure windows both name it.
#include <QString>
#include <QStringList>

namespace ui {

QString interfaceFontFamily();

// Makes the interface font the application's default (its size kept), with
// the script fallbacks below; false when the font is not installed, and the
// machine's default stays.
bool useInterfaceFont();

// Installed families that hold the characters the interface and report
// fonts lack (Chinese, Japanese, Korean item names), best first: a glyph
// missing from a font is taken from them, on screen and in PDFs alike
// (scripts/deps installs one). Empty when none is installed.
QStringList scriptFallbackFamilies();
// The family, then the script fallbacks: what a QFont is given so that
// every name prints.
QStringList familiesWithFallbacks(const QString &family);

} // namespace ui
