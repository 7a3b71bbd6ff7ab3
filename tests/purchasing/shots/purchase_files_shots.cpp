// Pictures of the purchase order's workbook reader, the FTP upload log and
// the store order tool's four pages at 1366 x 768, for a person to look at.
// Not part of the test suite; the pictures go to /tmp/shots/34.
#include "purchasing/OutgoingOrders.h"
#include "purchasing/dlg_ExcelGPO.h"
#include "purchasing/dlg_FTPExec.h"
#include "purchasing/dlg_OrderTool.h"

#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
const QString Folder = "/tmp/shots/34";

// The folder has to exist already, since QFile makes none. An old file of that name is emptied,
// and the new bytes are flushed and closed when f goes out of scope, so the file can be read once
// the call returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}
} // namespace

TEST(PurchaseFilesShots, Reader)
{
    QDir().mkpath(Folder);
    testsupport::TestEnv env(false);
    const QString csv = env.path("PO-Harbour.csv");
    // The rows agree in themselves: QTY is BOX * CARTONS and CBMT is CBM * CARTONS, as in 12 * 10
    // = 120 and 0.045 * 10 = 0.45. The dates have the day first, as 30/03/2026 shows.
    writeFile(csv, "SKU,QTY,BOX,CBM,CARTONS,CBMT,INVOICE,SUPPLIER,DATE,ETD,ETA\n"
                   "955001,120,12,0.045,10,0.45,HT-2031,SUP1,05/03/2026,12/03/2026,30/03/2026\n"
                   "955002,48,6,0.032,8,0.256,HT-2031,SUP1,05/03/2026,12/03/2026,30/03/2026\n"
                   "955003,200,20,0.05,10,0.5,HT-2031,SUP1,05/03/2026,12/03/2026,30/03/2026\n"
                   "955004,36,12,0.04,3,0.12,HT-2031,SUP1,05/03/2026,12/03/2026,30/03/2026\n");
    TdlgExcelGPO dialog;
    // The path has to be in the box before the handler is called; no file dialog is opened.
    dialog.wwDBEdit1->setText(csv);
    dialog.cxButton2Click();
    testsupport::saveDialogPicture(&dialog, Folder + "/reader.png");
}

TEST(PurchaseFilesShots, FtpLog)
{
    QDir().mkpath(Folder);
    testsupport::TestEnv env;
    testsupport::FtpServer server;
    ASSERT_TRUE(server.start(env.path("ftproot"), "buyer", "pw")) << server.why().toStdString();
    const QString folder = env.path("Data/Kivo_doc/U1");
    QDir().mkpath(folder);
    QDir().mkpath(env.path("Data/Kivo_doc_2/U1"));
    QStringList entries;
    for (int i = 1; i <= 3; ++i) {
        const QString path = folder + QString("/PO-S01-000000000%1-SUP1.dat").arg(i);
        // The second file is left out, so the log is pictured with a missing file between two that
        // exist.
        if (i != 2)
            writeFile(path, "S_ID|\r\n");
        // An entry is the file's path and the order's number, joined by a bar.
        entries << path + QString("|S01-P-000000000%1-S01").arg(i);
    }
    TdlgFTPExec dialog(env.db("POSSTK"), env.path("Setup.ini"), env.path("Data/Kivo_doc_2/U1"));
    // Host, login and mode have to be set before SendFiles runs, and so does KeepOpen, because the
    // picture is taken after that call has returned.
    dialog.Settings.server = server.host();
    dialog.Settings.user = "buyer";
    dialog.Settings.password = "pw";
    dialog.Settings.passive = true;
    dialog.Settings.waitMs = 0;
    dialog.KeepOpen = true;
    // The second argument is a line about an order that was left out: its file name is the one the
    // first order already uses, as the store is not part of what differs.
    dialog.SendFiles(entries, {"Skipped     > S02-P-0000000001-S01 [PO-S01-0000000001-SUP1.dat taken by "
                               "S01-P-0000000001-S01]"});
    testsupport::saveDialogPicture(&dialog, Folder + "/ftp_log.png");
}

TEST(PurchaseFilesShots, OrderToolPages)
{
    QDir().mkpath(Folder);
    testsupport::TestEnv env;
    db::Database sys = env.db("POSSYS");
    // Code, name and region. Two of the five stores are in NORTH, the region chosen below, so the
    // choice covers some of the stores and not all of them.
    const char *stores[][3] = {{"S01", "Head Office Store", "NORTH"}, {"S02", "Riverside Mall", "NORTH"},
                               {"S03", "Harbour Point", "SOUTH"},     {"S04", "Airport Kiosk", "EAST"},
                               {"S05", "Old Town", "SOUTH"}};
    for (auto &s : stores)
        db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE, M_REGION) VALUES (?, ?, 'P1', 'F', 'F', '', ?)",
                 {s[0], s[1], s[2]});
    // The name is the code with its first letter kept and the rest in small letters: NORTH becomes
    // North.
    for (const char *region : {"NORTH", "SOUTH", "EAST"})
        db::exec(sys, "INSERT INTO MAS_REGION (M_CODE, M_DESC) VALUES (?, ?)",
                 {region, QString(region).left(1) + QString(region).mid(1).toLower()});
    const QString pda = env.path("PDA");
    QDir().mkpath(pda);
    writeFile(pda + "/Template.dbf", "x");
    // DEFAULT_TARGET names the section that holds the target's folder. Folder, template and ini
    // file are all in place before the tool is built with the application's path. The template is
    // a single byte, not a readable table.
    writeFile(env.path("PdaPalm.ini"), ("[GENERAL]\r\nDEFAULT_TARGET=PALM1\r\n[PALM1]\r\nDESTINATION_DIR=" + pda + "\r\n").toUtf8());
    TdlgOrderTool tool(sys, env.appPath());
    // The region is entered before the button's handler runs, so the first picture shows the
    // outcome of that choice.
    tool.wwDBLookupCombo1->setEditText("NORTH");
    tool.cxButton3Click();
    testsupport::saveDialogPicture(&tool, Folder + "/ordertool_page1.png");
    // Each call moves on one page, so three calls give four pictures; the numbers in the file
    // names depend on this order.
    tool.cxButton5Click();
    testsupport::saveDialogPicture(&tool, Folder + "/ordertool_page2.png");
    tool.cxButton5Click();
    testsupport::saveDialogPicture(&tool, Folder + "/ordertool_page3.png");
    tool.cxButton5Click();
    testsupport::saveDialogPicture(&tool, Folder + "/ordertool_page4.png");
}
