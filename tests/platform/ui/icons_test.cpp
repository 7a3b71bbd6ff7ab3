#include "platform/ui/Icons.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ui::NavButton;

namespace {

// Keeps the icon theme settings of the process and puts them back.
struct ThemeSettings {
    QStringList paths = QIcon::themeSearchPaths();
    QString name = QIcon::themeName();
    ~ThemeSettings()
    {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(name);
    }
};

} // namespace

TEST(Icons, NavigatorButtonsComeFromTheIconTheme)
{
    ThemeSettings keep;
    ui::setupIconTheme();
    ASSERT_EQ(QIcon::themeName(), ui::DefaultIconTheme) << "is adwaita-icon-theme installed (scripts/deps)?";
    const auto &buttons = ui::NavigatorButtons();
    ASSERT_EQ(buttons.size(), 12u);
    QSet<QString> hints;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const ui::NavButtonLook &b = buttons[i];
        SCOPED_TRACE(b.suffix);
        EXPECT_EQ(b.button, NavButton(i));   // the table follows the navigator's order
        hints << b.hint;
        const QIcon icon = ui::navigatorIcon(b.button);
        // Every button's picture is one of the theme's, the first it has.
        EXPECT_TRUE(b.themeNames.contains(icon.name())) << icon.name().toStdString();
        EXPECT_FALSE(icon.pixmap(24).isNull());
    }
    EXPECT_EQ(hints.size(), 12);
    EXPECT_EQ(ui::navigatorIcon(NavButton::First).name(), "go-first");
    EXPECT_EQ(QString(ui::navigatorButton(NavButton::Delete).hint), "Delete current record");
    // A name the theme lacks falls through to the next one.
    EXPECT_EQ(ui::themeIcon(QStringList{"no-such-icon-name", "view-refresh"}, QStyle::SP_BrowserReload).name(),
              "view-refresh");
}

TEST(Icons, WithoutTheThemeEveryButtonHasTheStylesIcon)
{
    ThemeSettings keep;
    QTemporaryDir empty;
    ui::themeIcon("go-first", QStyle::SP_ArrowLeft);   // the one-time set-up has run
    QIcon::setThemeSearchPaths({empty.path()});
    QIcon::setThemeName("NoSuchTheme");
    for (const ui::NavButtonLook &b : ui::NavigatorButtons()) {
        SCOPED_TRACE(b.suffix);
        const QIcon icon = ui::navigatorIcon(b.button);
        EXPECT_FALSE(icon.isNull());
        EXPECT_TRUE(icon.name().isEmpty());   // not a theme icon
        EXPECT_FALSE(icon.pixmap(16).isNull());
    }
    EXPECT_FALSE(ui::themeIcon("no-such-icon-name", QStyle::SP_DialogSaveButton).isNull());
}

// A disabled navigator button looks disabled: its picture is fainter than
// the enabled one's, whatever the theme draws.
TEST(Icons, DisabledNavigatorButtonsLookFaded)
{
    const QIcon icon = ui::withFadedDisabled(ui::navigatorIcon(NavButton::Next));
    const QImage normal = icon.pixmap(16, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage disabled = icon.pixmap(16, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(normal.size(), disabled.size());
    const auto ink = [](const QImage &image) {
        long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return sum;
    };
    ASSERT_GT(ink(normal), 0);
    EXPECT_LT(ink(disabled) * 2, ink(normal));
}
