// Pictures of the two setup dialogs (every page and sub-page), the database
// upgrade window before and after a run, and the database tool, centred on a
// 1366 x 768 screen, for a person to look at: run the program and look in the
// folder (/tmp/shots/15 unless SHOTS_FOLDER says otherwise).
// Not part of the test suite (it checks nothing).
#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "shell/Register.h"
#include "shell/Settings.h"
#include "shell/SideBar.h"
#include "shell/dlg_DatabaseTool.h"
#include "shell/dlg_DbUpdate.h"
#include "shell/dlg_StockSetup.h"
#include "shell/dlg_SystemSetup.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/WindowPictures.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

QString folder()
{
    // An unset variable and an empty one both read as empty here, so either gives the default
    // folder.
    const QString f = qEnvironmentVariable("SHOTS_FOLDER");
    return f.isEmpty() ? QStringLiteral("/tmp/shots/15") : f;
}

// Over the main window when there is one (its navigation bar shown).
QWidget *mainWindow = nullptr;

// The picture's file name is the given name plus .png, so names have to differ within a run or a
// later picture replaces an earlier one.
void shootDialog(QWidget *w, const QString &name)
{
    if (mainWindow)
        testsupport::saveDialogOverMainWindow(*mainWindow, w, folder() + "/" + name + ".png");
    else
        testsupport::saveDialogPicture(w, folder() + "/" + name + ".png");
}

QString plain(QString s)
{
    // Keeps only letters and digits so that a label can be part of a file name: "A / B-1" becomes
    // "AB1". Labels that differ only in the removed characters would share one file.
    return s.remove(QRegularExpression("[^A-Za-z0-9]"));
}

// Every sub-page of a tab widget, one picture each.
void shootTabs(QWidget *dialog, QTabWidget *tabs, const QString &prefix)
{
    for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        shootDialog(dialog, prefix + plain(tabs->tabText(t)));
    }
    // Leaves the dialog on its first tab again, as the next page or picture may expect.
    tabs->setCurrentIndex(0);
}

class Shots : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base class has to run first: the lines below use the window and the environment it
        // provides.
        ProgramTest::SetUp();
        window->UserCode = "ADM";
        AppPath = env.appPath();
        QDir().mkpath(folder());
        env.writeFile("Register.ini", "");
        env.writeFile("Setup.ini", "");
        // Two stores give the dialogs rows to show in place of empty lists.
        for (const auto &s : {std::tuple{"KL01", "Kuala Lumpur Central", "KL Sentral"},
                              {"PG01", "Penang Gurney", "Gurney"}})
            db::exec(env.db("POSSYS"),
                     "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_ODESC, M_DEFAULTPRICE) VALUES (?, ?, ?, 'NORM')",
                     {std::get<0>(s), std::get<1>(s), std::get<2>(s)});
        mainWindow = window.get();
    }
    void TearDown() override
    {
        // The pointer does not own the window, so it is cleared before the base class takes the
        // window down.
        mainWindow = nullptr;
        ProgramTest::TearDown();
    }
};

TEST_F(Shots, SystemSetup)
{
    TdlgSystemSetup d;
    // The names follow the page numbers given to LinkClick, so the order and the loop's limit have
    // to match the dialog's pages.
    const char *names[] = {"System", "General", "Stock", "PointOfSales", "Voucher", "Common"};
    for (int page = 0; page < 6; ++page) {
        d.LinkClick(page);
        QWidget *current = d.PageControl1->currentWidget();
        // findChild searches all levels below the page and gives null when there is no tab widget;
        // the page then gets a single picture.
        QTabWidget *tabs = current ? current->findChild<QTabWidget *>() : nullptr;
        if (tabs)
            shootTabs(&d, tabs, QString("SystemSetup") + names[page]);
        else
            shootDialog(&d, QString("SystemSetup") + names[page]);
    }
}

TEST_F(Shots, StockSetup)
{
    TdlgStockSetup d;
    const char *names[] = {"Stock", "Documents", "Closing", "Handheld", "Ftp"};
    for (int page = 0; page < 5; ++page) {
        d.LinkClick(page);
        shootDialog(&d, QString("StockSetup") + names[page]);
    }
    d.LinkClick(TdlgStockSetup::PageDocumentation);
    for (int row = 0; row < d.lstDocuments->count(); ++row) {
        d.lstDocuments->setCurrentRow(row);
        // Selecting a row in code is not a click, so the handler is called by hand to bring up the
        // page that belongs to the row.
        d.lstDocumentsClick();
        QWidget *page = d.PageDocuments->currentWidget();
        // The page may be a tab widget itself. findChild looks only at descendants and would miss
        // that, so the cast is tried first.
        auto *inner = qobject_cast<QTabWidget *>(page);
        if (!inner)
            inner = page->findChild<QTabWidget *>();
        const QString name = "StockSetupDoc" + plain(d.lstDocuments->item(row)->text());
        if (inner)
            shootTabs(&d, inner, name);
        else
            shootDialog(&d, name);
    }
}

TEST_F(Shots, DbUpdateAndTool)
{
    const auto file = [this](const char *alias) { return env.dbFile(alias); };
    // Points each database key at the test's own files, and has to be written before the upgrade
    // window is built.
    env.writeFile("Register.ini", "[DATABASE]\r\nDATABASE_SERVER=LOCAL\r\nPOSAPP_FILE=" + file("POSAPP") +
                                      "\r\nPOSHIS_FILE=" + file("POSHIS") + "\r\nPOSSTK_FILE=" + file("POSSTK") +
                                      "\r\nPOSSYS_FILE=" + file("POSSYS") + "\r\nPOSTMP_FILE=" + file("POSTMP") +
                                      "\r\nSERVER_NAME=\r\nPOSSTK_FILE_R=\r\n");
    // the application database one version behind, so the run has work to show
    db::exec(env.db("POSAPP"), "UPDATE TMP_VERSION SET M_VERSION = M_VERSION - 1");
    {
        TdlgDbUpdate d(DRAVLIN_SCHEMA_DIR);
        shootDialog(&d, "DbUpdateOpened");
        d.PanelLogClick("PanelApp");
        shootDialog(&d, "DbUpdateApplicationList");
        // The answer is queued before the start, as nobody is there to press a button during the
        // run.
        env.dialogs().answer(ui::Yes);
        d.PanelStartClick("PanelStart");
        d.PanelLogClick("PanelLog");
        shootDialog(&d, "DbUpdateAfterRun");
    }
    // The users are added before the tool is opened, so its run has accounts in different groups
    // to work on.
    for (const auto &u : {std::pair{"ANN", "CLERK"}, {"BOB", "STORE"}, {"CHUA", "HQ"}})
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES (?, ?, ?, 'X')",
                 {u.first, u.first, u.second});
    TdlgDatabaseTool tool;
    shootDialog(&tool, "DatabaseTool");
    tool.btnUpdateUserGroupClick();
    shootDialog(&tool, "DatabaseToolAfterRun");
}

} // namespace
