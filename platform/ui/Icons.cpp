/*
 * Finds pictures for commands by theme icon name and reworks them for a fixed size or for the
 * disabled state. navigatorIcon looks up the button's row and passes its names to themeIcon, which
 * sets up the icon theme on first use and ends at the application style's picture when no name is
 * found. The sizing and fading functions work on an icon already obtained, and navigatorIcon
 * applies neither. The fallback needs the application's style, so themeIcon is to be called after
 * the QApplication exists.
 */
#include "platform/ui/Icons.h"

#include <QImage>
#include <QPixmap>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QStandardPaths>
#include <mutex>

namespace ui {

namespace {

bool themeInstalled(const QString &theme, const QStringList &paths)
{
    // A theme counts as installed when its index.theme file is in one of the folders; a theme
    // folder without that file does not count.
    for (const QString &dir : paths)
        if (QFileInfo::exists(QDir(dir).filePath(theme + QStringLiteral("/index.theme"))))
            return true;
    return false;
}

// Guards the call made by themeIcon; a direct call of setupIconTheme does its work again.
std::once_flag themeReady;

} // namespace

void setupIconTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    QStringList system = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                   QStandardPaths::LocateDirectory);
    system << QStringLiteral("/usr/share/icons");
    // Folders are appended, so those already on the path are searched first, and a folder found
    // twice is added once.
    for (const QString &dir : system)
        if (!paths.contains(dir) && QFileInfo(dir).isDir())
            paths << dir;
    QIcon::setThemeSearchPaths(paths);

    const QString current = QIcon::themeName();
    const bool usable = !current.isEmpty() && current != QStringLiteral("hicolor") && themeInstalled(current, paths);
    if (!usable && themeInstalled(DefaultIconTheme, paths))
        QIcon::setThemeName(DefaultIconTheme);
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

QIcon themeIcon(const QStringList &names, QStyle::StandardPixmap fallback)
{
    std::call_once(themeReady, setupIconTheme);
    for (const QString &name : names)
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return QApplication::style()->standardIcon(fallback);
}

QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    return themeIcon(QStringList{name}, fallback);
}

QIcon iconAtSize(const QIcon &icon, int side)
{
    QSize source;
    // Picks the narrowest size that is at least side: of 24 and 48, side 32 takes 48. With 16 and
    // 24 alone none qualifies, and 64 is asked for below.
    for (const QSize &size : icon.availableSizes())
        if (size.width() >= side && (!source.isValid() || size.width() < source.width()))
            source = size;
    if (!source.isValid())
        source = QSize(side, side) * 2;   // a scalable or unknown icon: drawn larger, then scaled
    QPixmap picture = icon.pixmap(source);
    if (picture.isNull())
        return icon;
    // scaled() counts device pixels, so the ratio is reset first; a picture that kept a ratio of 2
    // would show at half of side.
    picture.setDevicePixelRatio(1.0);
    return QIcon(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

const std::vector<NavButtonLook> &NavigatorButtons()
{
    // The freedesktop standard icon names first, then names the Adwaita
    // theme has where the standard has none.
    static const std::vector<NavButtonLook> buttons = {
        {NavButton::First, "First", "Move to first record", {"go-first"}, QStyle::SP_MediaSkipBackward},
        {NavButton::Prior, "Prior", "Move to prior record", {"go-previous"}, QStyle::SP_ArrowLeft},
        {NavButton::Next, "Next", "Move to next record", {"go-next"}, QStyle::SP_ArrowRight},
        {NavButton::Last, "Last", "Move to last record", {"go-last"}, QStyle::SP_MediaSkipForward},
        {NavButton::Insert, "Insert", "Insert new record", {"list-add", "document-new"}, QStyle::SP_FileIcon},
        {NavButton::Delete, "Delete", "Delete current record", {"edit-delete", "list-remove"}, QStyle::SP_TrashIcon},
        {NavButton::Edit, "Edit", "Edit current record", {"document-edit", "accessories-text-editor"},
         QStyle::SP_FileDialogDetailedView},
        {NavButton::Post, "Post", "Post changes of current record", {"document-save"}, QStyle::SP_DialogSaveButton},
        {NavButton::Cancel, "Cancel", "Cancel changes made to current record", {"edit-undo", "dialog-cancel"},
         QStyle::SP_DialogCancelButton},
        {NavButton::Refresh, "Refresh", "Refresh the contents of the dataset", {"view-refresh"},
         QStyle::SP_BrowserReload},
        {NavButton::SaveBookmark, "SaveBookmark", "Bookmark current record", {"bookmark-new"},
         QStyle::SP_DialogApplyButton},
        {NavButton::RestoreBookmark, "RestoreBookmark", "Go back to saved bookmark", {"go-jump"},
         QStyle::SP_ArrowBack},
    };
    return buttons;
}

const NavButtonLook &navigatorButton(NavButton button)
{
    // The enum value is the row index: Insert is 4 and reads the fifth row. A new button must take
    // the same place in the enum and in the table, or later buttons get each other's looks; at()
    // throws for a value past the last row.
    return NavigatorButtons().at(size_t(button));
}

QPixmap fadedPixmap(const QPixmap &picture)
{
    // grey and faint: a command that cannot run now looks so at a glance
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Brightness 0 to 255 becomes 128 to 255: black gives 128, white 128 + 127 = 255.
            // Opaque alpha 255 drops to 89, and transparent pixels stay transparent. ARGB32 is not
            // premultiplied, so the grey needs no adjusting to the alpha.
            const int grey = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 35 / 100);
        }
    }
    QPixmap faded = QPixmap::fromImage(image);
    faded.setDevicePixelRatio(picture.devicePixelRatio());
    return faded;
}

QIcon withFadedDisabled(const QIcon &base)
{
    QIcon icon;
    for (const int side : {16, 20, 24, 32}) {
        const QPixmap normal = base.pixmap(side, side);
        if (normal.isNull())
            continue;
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(normal, QIcon::Active);
        icon.addPixmap(fadedPixmap(normal), QIcon::Disabled);
    }
    // When no size gave a picture, the base icon goes back as it came instead of an empty one.
    return icon.isNull() ? base : icon;
}

QIcon navigatorIcon(NavButton button)
{
    const NavButtonLook &look = navigatorButton(button);
    return themeIcon(look.themeNames, look.fallback);
}

} // namespace ui
