// The quantity push of a transfer into the marketplace: the work rows of its
// lines, the marketplace's quantities added, the quantities sent (the
// service played by a local Python server), and the dialog around it.
#include "SalesFixture.h"

#include "sales/MarketplacePush.h"
#include "sales/dlg_UpdatePriceQuantityParser.h"
#include "tests/sales/MarketplaceServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace sales;

// Gives each test a transfer of four ledger lines, a running local marketplace service and a
// client logged in to it, on top of what SalesTest sets up. Tests fill a MarketplacePush from
// those lines, script the service's answers, then compare the rows with the requests the service
// recorded. Download answers and the work table live in separate subfolders of one temporary
// directory.
class MarketplacePushTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // The server must be up before its baseUrl is read for the client below. A fatal failure
        // here ends SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(server.start(dir.filePath("service")));
        QDir().mkpath(download());
        QDir().mkpath(work());
        client = std::make_unique<MarketplaceClient>(MarketplaceLogin{server.baseUrl(), "shop@example.com", "KEY-7"},
                                                     download(), 10);
        // P1 stands twice, to show which row takes the marketplace's quantity; 2.6 exercises
        // rounding, and ZZ is a code without an item. The tests index rows by this order.
        addLines({{"P1", 2.6}, {"P2", 1}, {"P1", 4}, {"ZZ", 1}});
    }
    QString download() const { return dir.filePath("download"); }
    QString work() const { return dir.filePath("work"); }
    void addLines(const std::vector<std::pair<QString, double>> &lines)
    {
        // Incremented before use, so the lines are numbered from 1 in the order given.
        int seq = 0;
        for (const auto &[code, qty] : lines)
            db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_PLUCODE, S_QTY)"
                            " VALUES ('S01-T-0000000001', ?, 'T', 'S01', ?, ?)",
                     {++seq, code, qty});
    }
    // (seller SKU, Lazada quantity, total) of each row
    std::vector<std::tuple<QString, double, double>> figures(MarketplacePush &push)
    {
        std::vector<std::tuple<QString, double, double>> out;
        for (const PushRow &r : push.Rows())
            out.emplace_back(r.sellerSku, r.lazadaQty, r.total);
        return out;
    }
    // Declared first and so destroyed last: the client and the server are gone before the
    // directory is removed.
    QTemporaryDir dir;
    testsupport::MarketplaceServer server;
    std::unique_ptr<MarketplaceClient> client;
};

TEST_F(MarketplacePushTest, TheTransfersLinesBecomeWorkRows)
{
    MarketplacePush push(work());
    push.FillFromTransfer(app(), stk(), "S01-T-0000000001", 1);
    const std::vector<PushRow> rows = push.Rows();
    // Fatal, because the fixed indexes below would run past a shorter vector.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].sellerSku, "P1");
    EXPECT_EQ(rows[0].skuCode, "P1");
    EXPECT_EQ(rows[0].descr, "Item P1");
    EXPECT_DOUBLE_EQ(rows[0].kivoQty, 3);   // 2.6 shows as 3
    EXPECT_DOUBLE_EQ(rows[0].total, 2.6);
    EXPECT_DOUBLE_EQ(rows[2].kivoQty, 4);
    EXPECT_EQ(rows[3].descr, "");           // no item of that code
    EXPECT_TRUE(QFile::exists(QDir(work()).filePath(PushWorkTableName)));

    // each opening starts empty; a sign turns the quantities round
    MarketplacePush again(work());
    // Opened on the folder that was filled just above, so leftover rows would show up here.
    EXPECT_TRUE(again.Rows().empty());
    again.FillFromTransfer(app(), stk(), "S01-T-0000000001", -1);
    // Row 1 is P2 with quantity 1, and 1 times the sign -1 gives -1.
    EXPECT_DOUBLE_EQ(again.Rows()[1].kivoQty, -1);
}

TEST_F(MarketplacePushTest, DownloadAddsTheMarketplacesQuantityToTheFirstRowOfEachSku)
{
    MarketplacePush push(work());
    push.FillFromTransfer(app(), stk(), "S01-T-0000000001", 1);
    // OTHER has no line in the transfer; the comparison of all rows below proves that no row is
    // added for it.
    server.setAnswer("getProductParser", {{"P1", "10"}, {"ZZ", "5"}, {"OTHER", "7"}}, {0});
    const PushDownload d = push.Download(*client);
    EXPECT_TRUE(d.found);
    EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
    using F = std::tuple<QString, double, double>;
    // The total uses the rounded quantity: the first P1 is 10 + 3 = 13, not 12.6. The second P1
    // gets 0 and stays at 4, so the marketplace's 10 is counted once per SKU.
    EXPECT_EQ(figures(push), (std::vector<F>{{"P1", 10, 13}, {"P2", 0, 1}, {"P1", 0, 4}, {"ZZ", 5, 6}}));
    // The answer file is gone once it has been imported.
    EXPECT_FALSE(QFile::exists(client->answerPath(ProductsAnswerFile)));
    ASSERT_EQ(server.requestsOf("getProductParser").size(), 1);
    EXPECT_EQ(server.value(server.requestsOf("getProductParser").front(), "UserID"), "shop@example.com");
}

TEST_F(MarketplacePushTest, DownloadFailures)
{
    MarketplacePush push(work());
    push.FillFromTransfer(app(), stk(), "S01-T-0000000001", 1);
    // no answer: the folder's file is named, quantities stay
    server.failScript("getProductParser", 404);
    PushDownload d = push.Download(*client);
    EXPECT_FALSE(d.found);
    EXPECT_EQ(d.error, "File not found.\n\r" + download() + "\\data_export_getProducts.csv");
    EXPECT_DOUBLE_EQ(push.Rows()[0].lazadaQty, 0);

    // a quantity that is no whole number ends the import; rows before stay
    server.healScript("getProductParser");
    // The order matters: P2 comes before the bad value and is applied, while ZZ comes after it and
    // is never reached.
    server.setAnswer("getProductParser", {{"P2", "8"}, {"P1", "2.5"}, {"ZZ", "5"}}, {0});
    d = push.Download(*client);
    // An answer that arrived counts as found even when its import breaks off; the error text
    // carries the offending value.
    EXPECT_TRUE(d.found);
    EXPECT_TRUE(d.error.contains("2.5")) << d.error.toStdString();
    EXPECT_DOUBLE_EQ(push.Rows()[1].lazadaQty, 8);
    EXPECT_DOUBLE_EQ(push.Rows()[0].lazadaQty, 0);
    EXPECT_DOUBLE_EQ(push.Rows()[3].lazadaQty, 0);
    EXPECT_FALSE(QFile::exists(client->answerPath(ProductsAnswerFile)));
}

TEST_F(MarketplacePushTest, UploadStampsOnlyRowsTheMarketplaceReceived)
{
    MarketplacePush push(work());
    push.FillFromTransfer(app(), stk(), "S01-T-0000000001", 1);
    const QDateTime first(QDate(2024, 3, 1), QTime(10, 0, 0));

    // refused: nothing stamped, every row counted as not sent
    server.failScript("UpdatePriceQuantityParser", 500);
    PushUpload up = push.Upload(*client, first);
    EXPECT_EQ(up.notSent, 4);
    EXPECT_EQ(up.message, "Upload done.\n\r4 row(s) not sent.");
    for (const PushRow &r : push.Rows())
        EXPECT_EQ(r.remark1, "");

    // before any download the transferred quantity goes alone
    server.healScript("UpdatePriceQuantityParser");
    // Starts the count afresh, so the sizes 4 and 8 below cover only requests made from here on.
    server.clearRequests();
    up = push.Upload(*client, first);
    EXPECT_EQ(up.sent, 4);
    EXPECT_EQ(up.message, "Upload done.");
    const auto sent = server.requestsOf("UpdatePriceQuantityParser");
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(server.value(sent[0], "sellerSKU"), "P1");
    // The rounded 3 is sent, although the row's total is still 2.6 before a download.
    EXPECT_EQ(server.value(sent[0], "quantity"), "3");
    // The price parameter has to be present yet empty, so its presence is checked apart from its
    // value.
    EXPECT_TRUE(sent[0]["query"].toObject().contains("price"));
    EXPECT_EQ(server.value(sent[0], "price"), "");
    EXPECT_EQ(server.value(sent[2], "quantity"), "4");
    for (const PushRow &r : push.Rows())
        EXPECT_EQ(r.remark1, "UpdatePriceQuantityParser - 01/03/2024 10:00:00");

    // a second upload sends nothing and renews the stamps
    const QDateTime later = first.addSecs(90);
    // Rows already sent are skipped, so the request count stays at 4, but their remark takes the
    // new time: 10:00:00 plus 90 seconds is 10:01:30.
    up = push.Upload(*client, later);
    EXPECT_EQ(up.sent, 0);
    EXPECT_EQ(server.requestsOf("UpdatePriceQuantityParser").size(), 4);
    EXPECT_EQ(push.Rows()[3].remark1, "UpdatePriceQuantityParser - 01/03/2024 10:01:30");

    // Re-Send: all go again
    push.ReSend();
    // With the sent state cleared, the four rows go out once more, making 4 + 4 = 8 requests.
    push.Upload(*client, later);
    EXPECT_EQ(server.requestsOf("UpdatePriceQuantityParser").size(), 8);
}

TEST_F(MarketplacePushTest, TheDialogListsTheTransferAndKeepsTheServiceOffWithoutAnEmail)
{
    db::exec(sys(), "UPDATE MAS_STORE SET M_APIEMAIL = 'shop@example.com', M_APIPASSWORD = 'PW', M_APIKEY = 'K'"
                    " WHERE M_CODE = 'S01'");
    {
        // The inner scope destroys this dialog before the folder is checked and before a second
        // dialog opens on the same work folder.
        TdlgUpdatePriceQuantityParser dlg(sys(), app(), stk(), nullptr, work());
        EXPECT_TRUE(dlg.windowTitle().startsWith("integration_DOC | UpdatePriceQuantityParser | "));
        dlg.LoadTransfer("S01", "S01-T-0000000001", 1);
        EXPECT_EQ(dlg.lblStore->text(), "S01 - Store S01");
        EXPECT_EQ(dlg.wwDBGrid1->rowCount(), 4);
        EXPECT_EQ(dlg.wwDBGrid1->item(0, 3)->text(), "3");
        EXPECT_EQ(dlg.edtPassword->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(dlg.btnDownload->isEnabled());
        EXPECT_TRUE(dlg.btnUpload->isEnabled());
        dlg.btnCloseClick();
    }
    // closing empties the work folder
    EXPECT_TRUE(QDir(work()).entryList(QDir::Files).isEmpty());

    // Only the email is cleared; password and key stay set, so the disabled buttons below depend
    // on the email alone. The transfer's lines are still listed.
    db::exec(sys(), "UPDATE MAS_STORE SET M_APIEMAIL = '' WHERE M_CODE = 'S01'");
    TdlgUpdatePriceQuantityParser dlg(sys(), app(), stk(), nullptr, work());
    dlg.LoadTransfer("S01", "S01-T-0000000001", 1);
    EXPECT_EQ(dlg.wwDBGrid1->rowCount(), 4);
    EXPECT_FALSE(dlg.btnDownload->isEnabled());
    EXPECT_FALSE(dlg.btnUpload->isEnabled());
}
