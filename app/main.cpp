// Program entry: one copy per machine, the loading window, the main window.
#include "platform/db/Connection.h"
#include "platform/os/SingleInstance.h"
#include "platform/ui/Dialogs.h"
#include "masters/Register.h"
#include "security/Register.h"
#include "shell/Register.h"
#include "shell/SiblingPrograms.h"
#include "shell/frm_Dravlin.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    // A second copy stops before it shows any window.
    os::SingleInstance instance("KIVOPOS_DRAVLIN_SYSTEM");
    if (instance.isRunning()) {
        ui::showError("Program Already Running !");
        return 1;
    }

    const QString appPath = QCoreApplication::applicationDirPath();
    QString error;
    if (!db::prepareEmbeddedEngine(appPath + "/firebird", appPath + "/firebird/lock", &error)) {
        ui::showError(error);
        return 1;
    }
    // The alias table of this machine, shared by every program started from here.
    db::AliasTable::instance().setFile(appPath + "/Aliases.ini");

    RegisterSecurityWindows();
    RegisterMasterWindows();
    RegisterShellWindows();
    RegisterSiblingPrograms();
    TfrmSystem mainWindow;
    QApplication::setApplicationName(mainWindow.Title);
    frmStartLoad = new TfrmStartLoad;
    frmStartLoad->setAttribute(Qt::WA_DeleteOnClose);
    frmStartLoad->show();
    QApplication::processEvents();

    if (!mainWindow.FormCreate()) {
        delete frmStartLoad;
        return 1;
    }
    mainWindow.show();
    return app.exec();
}
