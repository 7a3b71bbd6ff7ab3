#pragma once
// A page of a tab widget shown, or taken from the user (a page the group's
// rights leave out). A page taken away is hidden and disabled both: the keys
// that turn pages (Ctrl+Tab, Ctrl+Shift+Tab) pass over a disabled page but
// stop on one that is only hidden, which would then show and take typing.
#include <QTabWidget>

namespace ui {

inline void showPage(QTabWidget *tabs, QWidget *page, bool shown)
{
    const int index = tabs ? tabs->indexOf(page) : -1;
    if (index < 0)
        return;
    tabs->setTabVisible(index, shown);
    tabs->setTabEnabled(index, shown);   // disables the page's boxes as well
}

} // namespace ui
