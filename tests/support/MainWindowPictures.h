#pragma once
// Pictures of a feature window inside the main window on a 1366 x 768 screen
// with the navigation bar shown (the program's default): as opened, then
// maximised. For the programs that save pictures for a person to look at.
#include "platform/ui/MdiHost.h"
#include "shell/frm_Dravlin.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>

namespace testsupport {

// Saves <prefix>_InMainWindow.png and <prefix>_InMainWindow_Maximised.png;
// the form is left open (maximised) for further pictures.
inline void shootInMainWindow(QWidget &mainWindow, ui::MdiHost &mdi, ui::MdiChildForm *form, const QString &prefix)
{
    QDir().mkpath(QFileInfo(prefix).absolutePath());
    mainWindow.resize(1366, 768);
    mainWindow.show();
    settleEvents();
    mdi.show(form);
    saveAsShown(&mainWindow, prefix + "_InMainWindow.png");
    form->subWindow()->showMaximized();
    saveAsShown(&mainWindow, prefix + "_InMainWindow_Maximised.png");
}

// Where these pictures go: $SHOTS_FOLDER, else /tmp/shots/main-window.
inline QString mainWindowShot(const QString &name)
{
    QString folder = qEnvironmentVariable("SHOTS_FOLDER");
    if (folder.isEmpty())
        folder = QStringLiteral("/tmp/shots/main-window");
    QDir().mkpath(folder);
    return folder + "/" + name;
}

// A dialog as it opens over the main window (1366 x 768, navigation bar
// shown): centred on the screen, cut where the screen ends.
inline void saveDialogOverMainWindow(QWidget &mainWindow, QWidget *dialog, const QString &file)
{
    mainWindow.resize(1366, 768);
    mainWindow.show();
    dialog->show();
    settleEvents();
    QPixmap screen(1366, 768);
    screen.fill(Qt::black);
    QPainter p(&screen);
    p.drawPixmap(0, 0, mainWindow.grab());
    const QPixmap picture = dialog->grab();
    p.drawPixmap((1366 - picture.width()) / 2, (768 - picture.height()) / 2, picture);
    p.end();
    screen.save(file);
}

} // namespace testsupport
