#include "platform/ui/InterfaceFont.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <gtest/gtest.h>

// Windows are laid out for the interface font, whatever the machine's own
// default is; a machine without it (scripts/deps not run) is told here
// rather than by windows that no longer fit the screen.
TEST(InterfaceFont, WindowsAreDrawnInTheProportionalInterfaceFont)
{
    QLabel label("Local Server");
    const QFontInfo used(label.font());
    EXPECT_EQ(used.family(), ui::interfaceFontFamily())
        << "install the interface font (scripts/deps): the machine gave " << used.family().toStdString();
    EXPECT_FALSE(used.fixedPitch()) << used.family().toStdString();
    // Its size stays the platform's.
    EXPECT_EQ(label.font().pointSizeF(), QApplication::font().pointSizeF());
}
