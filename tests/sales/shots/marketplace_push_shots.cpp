// Pictures of the marketplace quantity push for a person to look at (not a
// test): the dialog over a 1366 x 768 screen as opened on a transfer of six
// lines, and after a download and an upload (rows coloured by their state).
// They go to $SHOTS_FOLDER or /tmp/shots.
#include "tests/sales/SalesFixture.h"

#include "sales/dlg_UpdatePriceQuantityParser.h"
#include "tests/sales/MarketplaceServer.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace sales;

class MarketplacePushShots : public SalesTest {};

TEST_F(MarketplacePushShots, PushDialog)
{
    const QString folder = qEnvironmentVariable("SHOTS_FOLDER", "/tmp/shots");
    QDir().mkpath(folder);
    QTemporaryDir dir;
    testsupport::MarketplaceServer server;
    ASSERT_TRUE(server.start(dir.filePath("service")));
    QDir().mkpath(dir.filePath("download"));
    db::exec(sys(), "UPDATE MAS_STORE SET M_DESC = 'Online Store (Lazada)', M_APIEMAIL = 'shop@example.com',"
                    " M_APIPASSWORD = 'secret', M_APIKEY = 'KEY-123' WHERE M_CODE = 'S02'");
    const std::pair<const char *, double> lines[] = {{"P1", 12}, {"P2", 2.6}, {"P1", 4}, {"X-100", 1}, {"P2", 7}, {"P1", 30}};
    int seq = 0;
    for (const auto &[code, qty] : lines)
        db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_PLUCODE, S_QTY)"
                        " VALUES ('S01-T-0000000007', ?, 'T', 'S01', ?, ?)",
                 {++seq, QString(code), qty});
    TdlgUpdatePriceQuantityParser dlg(sys(), app(), stk(), nullptr, dir.filePath("work"));
    dlg.ApiUrl = server.baseUrl();
    dlg.edtDownload->setText(dir.filePath("download"));
    dlg.LoadTransfer("S02", "S01-T-0000000007", 1);
    testsupport::saveDialogPicture(&dlg, folder + "/MarketplacePush_Opened.png");

    server.setAnswer("getProductParser", {{"P1", "20"}, {"P2", "5"}}, {0});
    dlg.btnDownloadClick();
    testsupport::saveDialogPicture(&dlg, folder + "/MarketplacePush_Downloaded.png");
    // the first row received, the others not yet
    dlg.push().database().exec("UPDATE PDOXTBL SET REMARK1 = 'UpdatePriceQuantityParser - 01/03/2024 10:00:00'"
                               " WHERE ID = 1");
    dlg.RefreshGrid();
    testsupport::saveDialogPicture(&dlg, folder + "/MarketplacePush_Uploaded.png");
}
