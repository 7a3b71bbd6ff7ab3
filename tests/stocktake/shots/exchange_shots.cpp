// Pictures of the store exchange windows over the main window (1366 x 768):
// the send list, its log page after a send to a local FTP server, and the
// receive window after fetching and importing, for a person to look at. Not
// part of the test suite (it checks nothing); the pictures go to /tmp/shots/61.
#include "stocktake/StockTakeKind.h"
#include "stocktake/dlg_FTPRecv.h"
#include "stocktake/dlg_FTPSend.h"
#include "stocktake/dm_StockTake.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/FtpServer.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

const QString Folder = "/tmp/shots/61";

class ExchangeShots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        window->UserCode = "MARY";
        window->UserGroup = "STORES";
        BeginSession("MARY", "STORES");
        stocktake::RegisterStockTakeKind();
        ASSERT_TRUE(server.start(ftpRoot.filePath("server"), "harbour", "h4rb0ur"));
        const QString tpl = env.path("Data/PdaPalm");
        QDir().mkpath(tpl);
        handheld_dbf::makeTable(tpl + "/Template.dbf", {},
                                QString(handheld_dbf::kHandheldFields) + "; STORE C(6); SHELF C(6); FILENAME C(10)");
        env.writeFile("Setup.ini", "[GENERAL]\r\nFTPSEND_SERVER=" + server.host() + "\r\nFTPSEND_USER=harbour\r\n"
                                   "FTPSEND_PWD=h4rb0ur\r\nFTPSEND_FOLDER=FTP_SEND\r\nFTPSEND_PASSIVE=T\r\n");
        env.writeFile("PdaPalm.ini", "[GENERAL]\r\nTEMPLATE_FILE_PATH=" + tpl + "\r\n");
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE) VALUES ('S01', 'Harbour Street', 'P1', 'T', 'F', '')");
        const QStringList names{"Blue cotton shirt", "Canvas tote bag", "Ceramic mug 350 ml", "Desk lamp"};
        for (int i = 0; i < names.size(); ++i) {
            const QString code = QStringLiteral("ST%1").arg(i + 1, 3, 10, QChar('0'));
            db::exec(env.db("POSAPP"),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                     " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                     " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN)"
                     " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, 'N', 'F')",
                     {code, code + "-1", names[i], "955" + code, QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        }
        TdmStockTake dm(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"), env.db("POSHIS"));
        dm.Store = "S01";
        const QStringList remarks{"AISLE 1", "AISLE 2 AND 3", "BACK STORE", "WINDOW DISPLAY"};
        for (int d = 0; d < remarks.size(); ++d) {
            const QString id = dm.NewDocument();
            std::vector<documents::LineInput> lines;
            for (int i = 0; i <= d; ++i) {
                const QString code = QStringLiteral("ST%1").arg(i + 1, 3, 10, QChar('0'));
                lines.push_back({code, "1", code + "-1", "955" + code, double(4 + i * 3), 0, 0, QString(), {}});
            }
            dm.AddLines(id, "H", lines);
            db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_TOARSYS = ?, S_REMARK = ?,"
                                       " S_QTY = ?, S_DATE = ? WHERE S_ID = ?",
                     {d == 3 ? "T" : "F", remarks[d], 4 + d * 3, QDateTime(QDate::currentDate().addDays(-d), QTime()),
                      id});
        }
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        documents::UnregisterKind("T");
    }
    QTemporaryDir ftpRoot;
    testsupport::FtpServer server;
};

} // namespace

TEST_F(ExchangeShots, SendAndReceive)
{
    {
        TdlgFTPSend send(env.db("POSSTK"), window.get());
        send.timeoutSeconds = 10;
        send.Prepare("T", "S01");
        testsupport::saveDialogOverMainWindow(*window, &send, Folder + "/FtpSend_List.png");
        send.bbtnExtra->click();
        send.bbtnSearch->click();
        testsupport::saveDialogOverMainWindow(*window, &send, Folder + "/FtpSend_Extra.png");
        send.bbtnExtra->click();
        env.dialogs().answer(ui::Yes);
        send.bbtnSend->click();
        send.bbtnLog->click();
        testsupport::saveDialogOverMainWindow(*window, &send, Folder + "/FtpSend_Log.png");
        send.bbtnLog->click();
        send.close();
    }
    DEFAULT_STORE = "HQ";
    TdlgFTPRecv recv(env.db("POSSTK"), env.db("POSAPP"), "MARY", window.get());
    recv.timeoutSeconds = 10;
    recv.Prepare("T", "HQ");
    testsupport::saveDialogOverMainWindow(*window, &recv, Folder + "/FtpRecv_Settings.png");
    env.dialogs().answer(ui::Yes);
    recv.bbtnRecv->click();
    testsupport::saveDialogOverMainWindow(*window, &recv, Folder + "/FtpRecv_Log.png");
    recv.close();
    testsupport::settleEvents();
}
