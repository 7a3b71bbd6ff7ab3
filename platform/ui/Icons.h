#pragma once
// Pictures of buttons, tiles and navigation items: icons of a freedesktop
// icon theme (Debian's adwaita-icon-theme unless the desktop names one of its
// own), with the style's standard icons where the theme lacks a name or is
// not installed, so that no button is ever left without a picture.
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <vector>

namespace ui {

// The theme used when the platform names none that is installed (no desktop
// session, the offscreen platform of the tests).
inline const QString DefaultIconTheme = QStringLiteral("Adwaita");

// Makes the system's icon folders part of the theme search path and, when
// the platform's theme is missing or is only the bare "hicolor" fallback,
// picks DefaultIconTheme if it is installed. Safe to call again; themeIcon
// calls it once by itself.
void setupIconTheme();

// The icon of the first of the names the theme has; the style's standard
// icon when it has none of them.
QIcon themeIcon(const QStringList &names, QStyle::StandardPixmap fallback);
QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback);

// The icon drawn at exactly side x side pixels. A theme that lacks that size
// (Adwaita's full-colour pictures come in 24 and 48) would give its next
// smaller picture; here its next larger one is scaled down instead, so that
// pictures side by side are all of one size and their captions line up.
QIcon iconAtSize(const QIcon &icon, int side);

// The buttons of a record navigator, in its order.
enum class NavButton {
    First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, SaveBookmark, RestoreBookmark
};

struct NavButtonLook {
    NavButton button;
    const char *suffix;               // of the button's object name: "DBNavigator1First"
    const char *hint;                 // tool tip
    QStringList themeNames;           // first the theme has wins
    QStyle::StandardPixmap fallback;  // the style's icon without the theme
};

// One row per button, in NavButton order.
const std::vector<NavButtonLook> &NavigatorButtons();
const NavButtonLook &navigatorButton(NavButton button);
// A picture as a disabled command shows it: grey and faint.
QPixmap fadedPixmap(const QPixmap &picture);
// The icon with a faded picture for its disabled state, whatever the
// theme gives (some themes draw a disabled arrow as an enabled one).
QIcon withFadedDisabled(const QIcon &icon);
QIcon navigatorIcon(NavButton button);

} // namespace ui
