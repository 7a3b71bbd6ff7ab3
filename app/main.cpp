// Program entry: one copy per machine, the loading window, the main window.
#include "platform/db/Connection.h"
#include "platform/db/Signals.h"
#include "platform/os/SingleInstance.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InterfaceFont.h"
#include "platform/ui/RunGuard.h"
#include "app/ProgramFeatures.h"
#include "shell/DatabaseSetup.h"
#include "shell/ProgramLog.h"
#include "shell/Register.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "stock/StockLedger.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // SIGTERM and Ctrl+C end the program at any moment. Until the main
    // window takes them over (below) they end it at once: the start may be
    // waiting on the database engine for its whole bound, and the database
    // client library, which takes the two signals on its first attachment,
    // hands them on only to a handler that was there before it.
    db::reclaimTerminationSignals();
    QApplication app(argc, argv);
    ui::useInterfaceFont();
    // However the program ends (its display gone, a signal), it is gone
    // within seconds and leaves the engine free for the next start.
    db::boundExit(5);

    // A second copy stops before it shows any window.
    os::SingleInstance instance("KIVOPOS_DRAVLIN_SYSTEM");
    if (instance.isRunning()) {
        ui::showError("Program Already Running !");
        return 1;
    }

    const QString appPath = QCoreApplication::applicationDirPath();
    // what the start and the recovery of interrupted commits say is kept
    // under the log folder as well
    StartProgramLog(appPath);
    QString error;
    if (!PrepareProgramEngine(appPath, &error)) {
        ui::showError(error);
        return 1;
    }
    // The alias table of this machine, shared by every program started from here.
    db::AliasTable::instance().setFile(appPath + "/Aliases.ini");

    RegisterProgramFeatures();
    TfrmSystem mainWindow;
    QApplication::setApplicationName(mainWindow.Title);
    frmStartLoad = new TfrmStartLoad;
    frmStartLoad->setAttribute(Qt::WA_DeleteOnClose);
    frmStartLoad->show();
    ui::RunGuard(frmStartLoad).pump();   // the start window paints before the long load

    if (!mainWindow.FormCreate()) {
        delete frmStartLoad;
        return 1;
    }
    // a posting whose store is busy with another one waits for it as long
    // as for a locked row, rather than being refused at once
    stock::SetStoreWait(LOCK_TIMEOUT * 1000);
    // SIGTERM and Ctrl+C end the program as closing it does: every event
    // loop stops and every connection is closed (open work rolled back),
    // whatever the database client library does with the two signals.
    db::installTerminationHandler([&mainWindow] { mainWindow.EndOnSignal(); });
    mainWindow.show();
    const int result = app.exec();
    db::removeTerminationHandler();
    for (const QString &name : db::connectionNames())
        db::disconnect(name);
    return result;
}
