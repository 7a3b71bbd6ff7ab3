#pragma once
// Pictures of windows as a user sees them on a 1366 x 768 screen, for the
// programs that save them for a person to look at (they check nothing).
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace testsupport {

inline void settleEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A window at the size it has, as it stands.
inline void saveAsShown(QWidget *w, const QString &file)
{
    settleEvents();
    w->grab().save(file);
}

// A window of the main window's area: grabbed at the full screen size.
inline void saveWindowPicture(QWidget *w, const QString &file)
{
    w->resize(1366, 768);
    w->show();
    settleEvents();
    w->grab().save(file);
}

// A dialog: grabbed at its own size, centred on a screen-sized background.
inline void saveDialogPicture(QWidget *w, const QString &file)
{
    w->show();
    settleEvents();
    QPixmap screen(1366, 768);
    screen.fill(QColor(90, 110, 130));
    QPainter p(&screen);
    const QPixmap dialog = w->grab();
    p.drawPixmap((1366 - dialog.width()) / 2, (768 - dialog.height()) / 2, dialog);
    p.end();
    screen.save(file);
}

} // namespace testsupport
