// Saves pictures of the program's windows as a user sees them on a 1366 x 768
// screen, to be looked at (scripts/screenshot runs it after the main window):
//
//   dravlin-shots <folder> [name ...]      (no names: every picture)
//
// Each picture is one entry of the table at the end ("documents" saves one
// picture of every document window at each of the main window's sizes): it
// opens its windows
// over a fresh program folder and fresh databases, waits for the window to
// show, and saves the whole screen as <folder>/<name>.png. A message shown
// on the way is printed, and makes the run fail.
#include "app/ProgramFeatures.h"
#include "documents/dm_StkMain.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/report/Designer.h"
#include "platform/report/Preview.h"
#include "security/Register.h"
#include "security/dlg_FileAccess.h"
#include "security/dm_UserGroupAccess.h"
#include "platform/db/Query.h"
#include "security/frm_User.h"
#include "platform/ui/Guard.h"
#include "platform/ui/InterfaceFont.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/NavBar.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/support/ShirtsDocument.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>
#include <memory>
#include <set>

namespace {

QTextStream err(stderr);

// Let the windows settle: layouts and scroll bars follow their sizes by events.
void settleEvents()
{
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Saves the whole screen: the window in front with what lies under it.
bool saveScreen(const QString &file)
{
    settleEvents();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    if (screen.isNull() || !screen.save(file)) {
        err << "cannot save " << file << "\n";
        return false;
    }
    QTextStream(stdout) << "saved " << file << "\n";
    return true;
}

template <class T>
void onModal(std::function<void(T *)> act)
{
    reporttest::onModal<T>(act, [] { err << "a window did not open\n"; });
}

// The program's state a listing needs: settings, the access data module, a
// logged-in administrator, a few users in two groups.
class Program {
public:
    Program()
    {
        env.writeFile("Register.ini", "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") +
                                          "\r\n[LICENSEE]\r\nLICENSEE_NAME=My Company\r\n");
        AppPath = env.appPath();
        LICENSEE_NAME = "My Company";
        DEFAULT_STORE = "HQ";
        DEFAULT_SERVER = "C";
        DATABASE_SERVER = "LOCAL";
        UserTimeFrom = 1010;
        UserTimeTo = 3369;
        DEFAULT_REPORT_DESIGN = "T";
        dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());
        main = std::make_unique<TfrmSystem>();
        main->UserCode = "SYSDBA";
        main->UserName = "SYSTEM ADMINISTRATOR";
        main->UserGroup = "XXXXXX";
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('XXXXXX', 'SDESIG')");
        for (const char *group : {"SALES", "MANAGE"})
            db::exec(env.db("POSSYS"), "INSERT INTO MAS_USERGROUP (M_CODE, M_DESC) VALUES (?, ?)",
                     {group, QString(group) == "SALES" ? "Sales Counter" : "Store Managers"});
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('HQ', 'Head Office', 'P1')");
        const char *users[][6] = {
            {"ANN", "Ann Tan", "Tan Ai Ling", "SALES", "03-7781 2231", "ann.tan@kedaimaju.my"},
            {"BEN", "Ben Lim", "Lim Boon Eng", "SALES", "03-7781 2232", "ben.lim@kedaimaju.my"},
            {"CHONG", "Chong Wei Ming", "", "MANAGE", "012-334 9810", "weiming@kedaimaju.my"},
            {"DEVI", "Devi Ramasamy", "Devi a/p Ramasamy", "MANAGE", "019-220 4471", "devi.r@kedaimaju.my"},
        };
        for (const auto &u : users)
            db::exec(env.db("POSAPP"),
                     "INSERT INTO MAS_USER (M_CODE, M_DESC, M_ODESC, M_USERGROUP, M_TEL, M_EMAIL, M_PASSWORD) "
                     "VALUES (?, ?, ?, ?, ?, ?, 'x')",
                     {u[0], u[1], u[2], u[3], u[4], u[5]});
        BeginSession(main->UserCode, main->UserGroup);
        users_ = std::make_unique<TfrmUser>();
    }
    ~Program()
    {
        users_.reset();
        main.reset();
        delete dmMMGroupAccess;
        dmMMGroupAccess = nullptr;
    }
    TfrmUser &users() { return *users_; }
    TfrmSystem &mainWindow() { return *main; }

    // The main window as a user meets it after logging in.
    TfrmSystem &showMain()
    {
        main->ShowUser();
        main->ApplyAccessRights();
        main->ShowStatus();
        main->Timer1Timer();
        main->show();
        main->SetupApplicationLinks();
        settleEvents();
        return *main;
    }

    // The users' window opened from its navigation item, on one of its pages.
    TfrmUser *openUsers(int page)
    {
        auto *window = qobject_cast<TfrmUser *>(showMain().RunCommand("biUserClick"));
        if (!window) {
            err << "the users' window did not open\n";
            return nullptr;
        }
        window->PageControl1->setCurrentIndex(page);
        return window;
    }
    QStringList messages() { return env.dialogs().texts(); }

    // Every document window the main window opens, on a held document of
    // three lines, at the main window's first size and maximised:
    // <folder>/document-<command>-first.png and -maximised.png.
    bool documentShots(const QString &folder)
    {
        RegisterProgramFeatures();
        STOCK_POST = "Y";
        VALID_DAYS = "7";
        CUST_SHIP_DAYS = "3";
        // every command's right, and the status commands' (the designer's is there)
        QStringList codes{"HOLDDC", "POSTDC", "CANCDC", "CLEARL"};
        for (const FeatureCommand &c : FeatureCommands())
            if (c.code && *c.code && !codes.contains(c.code) && QString(c.code) != "SDESIG")
                codes << c.code;
        // and the right that hides each command's item, which opening it asks
        for (const HiddenItem &h : HiddenItems())
            if (!codes.contains(h.code) && QString(h.code) != "SDESIG")
                codes << h.code;
        for (const QString &code : codes)
            db::exec(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES (?, ?)",
                     {main->UserGroup, code});
        BeginSession(main->UserCode, main->UserGroup);
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('S02', 'Branch', 'P1')");
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('V1', 'Supplier')");
        testsupport::AddThreeShirts(env.db("POSAPP"));
        TfrmSystem &main = showMain();
        bool ok = true;
        int shown = 0;
        for (const char *size : {"first", "maximised"}) {
            if (QString(size) == "maximised")
                main.showMaximized();
            settleEvents();
            std::set<QString> seen;
            for (const FeatureCommand &c : FeatureCommands()) {
                if (c.kind != OpenKind::Single || !c.className || !FindFeature(c.className) ||
                    !seen.insert(c.className).second)
                    continue;
                auto *form = qobject_cast<TfrmStkMain *>(main.RunCommand(c.handler));
                if (form) {
                    ++shown;
                    giveDocument(*form);
                    ok = saveScreen(folder + "/document-" + QString(c.handler).remove("Click") + "-" + size + ".png") &&
                         ok;
                }
                main.CloseAllForm1Click();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        STOCK_POST = "";
        if (shown < 20)
            err << "documents: " << shown << " document windows opened at the two sizes\n";
        return ok && shown >= 20;
    }
    // A held document of the window's kind with three lines, shown.
    static void giveDocument(TfrmStkMain &form)
    {
        ui::RunGuarded([&] {
            if (!testsupport::GiveShirtsDocument(form).isEmpty())
                form.FocusFirstLine();
        });
    }

private:
    testsupport::TestEnv env;
    std::unique_ptr<TfrmSystem> main;
    std::unique_ptr<TfrmUser> users_;
};

struct Shot {
    const char *name;
    std::function<bool(Program &, const QString &file)> take;
};

const std::vector<Shot> &shots()
{
    static const std::vector<Shot> table = {
        {"main",
         [](Program &p, const QString &file) {
             p.showMain();
             return saveScreen(file);
         }},
        {"main-hover",
         [](Program &p, const QString &file) {
             // a tile under the mouse and another just clicked: captions stay readable
             TfrmSystem &main = p.showMain();
             main.PanelStoreClick("PanelMaintenance");
             main.tile("PanelStore")->setAttribute(Qt::WA_UnderMouse);
             main.tile("PanelStore")->update();
             main.tile("PanelMaintenance")->setDown(true);
             return saveScreen(file);
         }},
        {"main-all-items",
         [](Program &p, const QString &file) {
             // every group shown and open, the longest captions among them
             TfrmSystem &main = p.showMain();
             main.PanelStoreClick("PanelViewAll");
             for (TNavGroup *g : main.navBar()->groups())
                 g->setExpanded(g->objectName() == "bgStockAREntry" || g->objectName() == "bgStockAPEntry" ||
                                g->objectName() == "bgStockSetup");
             for (TNavGroup *g : main.navBar()->groups())
                 for (QToolButton *item : g->items())
                     item->setVisible(true);
             return saveScreen(file);
         }},
        {"main-window-open",
         [](Program &p, const QString &file) {
             TfrmUser *users = p.openUsers(0);
             if (!users)
                 return false;
             users->subWindow()->showNormal();
             users->subWindow()->resize(640, 360);
             return saveScreen(file);
         }},
        {"master-record",
         [](Program &p, const QString &file) { return p.openUsers(1) && saveScreen(file); }},
        {"master-browse",
         [](Program &p, const QString &file) { return p.openUsers(0) && saveScreen(file); }},
        {"rights",
         [](Program &, const QString &file) {
             // the rights editor as the user-group window opens it, for a group with a few rights
             db::Database sys = db::connect("CoShotsRights", "POSSYS");
             for (const char *code : {"REGION", "STORET", "STOREX", "USERGR"})
                 db::exec(sys, "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('SALES', ?)", {code});
             bool ok = false;
             {
                 db::Query qryusr(sys);
                 db::Table access(sys, "MAS_USERGROUPACCESS");
                 access.setIndexFieldNames("M_CODE");
                 OpenGroupRights(qryusr, "SALES");
                 TdlgFileAccess editor(qryusr, access, "SALES");
                 editor.PrepareArea(AccessArea::System);
                 if (auto *pages = editor.findChild<QTabWidget *>())
                     pages->setCurrentIndex(1);   // the masters, where the group's rights are
                 editor.show();
                 editor.move(QGuiApplication::primaryScreen()->availableGeometry().center() -
                             editor.rect().center());
                 ok = saveScreen(file);
             }
             sys = db::Database();
             db::disconnect("CoShotsRights");
             return ok;
         }},
        {"listing",
         [](Program &p, const QString &file) {
             TdlgUserDocG dlg(p.users());
             dlg.show();
             dlg.move(QGuiApplication::primaryScreen()->availableGeometry().center() - dlg.rect().center());
             return saveScreen(file);
         }},
        {"preview",
         [](Program &p, const QString &file) {
             TdlgUserDocG dlg(p.users());
             bool ok = false;
             onModal<report::PreviewWindow>([&](report::PreviewWindow *) { ok = saveScreen(file); });
             dlg.BitBtn1Click();
             return ok;
         }},
        {"print",
         [](Program &p, const QString &file) {
             TdlgUserDocG dlg(p.users());
             bool ok = false;
             onModal<report::PreviewWindow>([&](report::PreviewWindow *preview) {
                 onModal<QDialog>([&](QDialog *) { ok = saveScreen(file); });
                 preview->printClick();
             });
             dlg.BitBtn1Click();
             return ok;
         }},
        {"documents",
         [](Program &p, const QString &file) { return p.documentShots(QFileInfo(file).absolutePath()); }},
        {"designer",
         [](Program &p, const QString &file) {
             TdlgUserDocG dlg(p.users());
             dlg.cbDesign->setChecked(true);
             bool ok = false;
             onModal<report::Designer>([&](report::Designer *designer) {
                 designer->selectElement("ppLblTitle");
                 ok = saveScreen(file);
             });
             dlg.BitBtn1Click();
             return ok;
         }},
    };
    return table;
}

} // namespace

int main(int argc, char **argv)
{
    // An offscreen screen of 1366 x 768, the smallest the program is made for.
    QTemporaryDir config;
    const QString screen = config.filePath("screen.json");
    {
        QFile f(screen);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(R"({"windowFrameMargins": false, "screens": [{"name": "SHOTS", "x": 0, "y": 0,
                   "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).toUtf8());
    QApplication app(argc, argv);
    ui::useInterfaceFont();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        err << "usage: dravlin-shots <folder> [name ...]\n";
        return 2;
    }
    const QString folder = QDir(args[1]).absolutePath();
    QDir().mkpath(folder);
    const QStringList wanted = args.mid(2);
    RegisterSecurityWindows();

    bool ok = true;
    for (const Shot &shot : shots()) {
        if (!wanted.isEmpty() && !wanted.contains(shot.name))
            continue;
        Program program;
        ok = shot.take(program, folder + "/" + shot.name + ".png") && ok;
        for (const QString &message : program.messages()) {
            err << shot.name << ": message shown: " << message << "\n";
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
