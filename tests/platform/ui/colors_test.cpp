#include "platform/ui/Colors.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorsTest, WindowsColourNumbersKeepRedInTheLowByte)
{
    struct Case {
        int bgr;
        QColor rgb;
    };
    const Case cases[] = {
        {0x0000FF, QColor(255, 0, 0)},        // red
        {0x00FF00, QColor(0, 255, 0)},        // green
        {0xFF0000, QColor(0, 0, 255)},        // blue
        {0x000000, QColor(0, 0, 0)},
        {0xFFFFFF, QColor(255, 255, 255)},
        {0x8CE6F0, QColor(0xF0, 0xE6, 0x8C)}, // khaki #F0E68C
        {10542814, QColor(0xDE, 0xDE, 0xA0)}, // a grid shade: pale olive #DEDEA0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bgr);
        EXPECT_EQ(ui::fromBgr(c.bgr), c.rgb);
        EXPECT_EQ(ui::toBgr(c.rgb), c.bgr);
    }
}

TEST(ColorsTest, OnlyTheColourBytesCount)
{
    EXPECT_EQ(ui::fromBgr(0x020000FF), QColor(255, 0, 0));
    EXPECT_EQ(ui::fromBgr(0x020000FF).alpha(), 255);
    // Colours in other models convert through RGB.
    EXPECT_EQ(ui::toBgr(QColor::fromHsv(240, 255, 255)), 0xFF0000);
}

} // namespace
