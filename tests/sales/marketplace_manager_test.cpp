// The marketplace order manager as a user works it: the store's mark taken
// while it is open and released on every way out (also by a killed
// program's end), the search and its ticks, scans typed into the search
// edit, deleting whole orders, the order-number export, the download
// against the service played by a local HTTP server, and "Posting D/O".
#include "DeliveryFixture.h"

#include "documents/OpenDocuments.h"
#include "platform/os/OpenDocument.h"
#include "sales/MarketplaceDelivery.h"
#include "sales/MarketplaceDocuments.h"
#include "sales/dlg_Lazada.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dlg_Report.h"
#include "shell/Clock.h"
#include "shell/dm_MMGroupAccess.h"
#include "tests/sales/MarketplaceAnswers.h"
#include "tests/sales/MarketplaceServer.h"
#include "tests/support/KilledPosting.h"
#include "tests/support/RunProbe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QProgressBar>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>

using namespace sales;

namespace {
// A fixed afternoon makes times predictable: log lines begin with "09/03/2024 03:30:00 PM", the
// log file is 2024M3/log_9.txt, and the age of a pending line is counted back from 15:30.
const QDateTime clockNow(QDate(2024, 3, 9), QTime(15, 30, 0));
}

// Drives the real dialog through its widgets and checks the result in the databases. The clock,
// the program that opens documents and the answers to message boxes are replaced, so no test waits
// for a person or starts a viewer.
class MarketplaceManagerTest : public DeliveryFixture {
protected:
    // The base fixture goes first, because the statements below need its databases.
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        SetClockForTests([] { return clockNow; });
        // Notes the path and reports success instead of starting the desktop's program, so tests
        // can count the documents that were opened.
        os::setDocumentOpener([this](const QString &path) {
            opened << path;
            return true;
        });
        // The email and the key contain "+", "@", "&" and "=", which have a meaning of their own
        // in a query string. Sent without encoding, the key would end at its "&" and the service
        // would see another parameter.
        db::exec(sys(), "UPDATE MAS_STORE SET M_APIEMAIL='shop+1@example.com', M_APIPASSWORD='Pa55-word',"
                        " M_APIKEY='key&=secret' WHERE M_CODE='S01'");
        addCustomer("LAZADA", "P1");
        // The access module exists only around BeginSession. The global pointer is set back to
        // null after the delete, so nothing can follow it to the freed object.
        dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());
        BeginSession("U1", "G1");
        delete dmMMGroupAccess;
        dmMMGroupAccess = nullptr;
        // Tests compare the whole list of messages, so whatever setup caused is dropped.
        env.dialogs().clear();
    }
    // The dialog goes first: its destruction releases the store's mark, which needs the databases
    // that the base class takes down last.
    void TearDown() override
    {
        manager.reset();
        SetClockForTests({});
        os::setDocumentOpener({});
        DeliveryFixture::TearDown();
    }
    // Assigning a new dialog destroys the previous one, so a reference returned by an earlier call
    // must not be used after the next open(). The old dialog is gone before OpenStore runs, but
    // only after the new one has been constructed.
    TdlgLazada &open(const QString &store = "S01")
    {
        manager = std::make_unique<TdlgLazada>(sys(), app(), stk());
        EXPECT_TRUE(manager->OpenStore(store)) << env.dialogs().texts().join(" | ").toStdString();
        return *manager;
    }
    // Reads the mark from the database and not from the dialog: "T" while the store is held, "F"
    // when it is free. Trimming drops any padding of the column.
    QString mark(const QString &store = "S01")
    {
        return db::scalar(sys(), "SELECT M_CONNECT FROM MAS_STORE WHERE M_CODE=?", {store}).toString().trimmed();
    }
    // The order row starts ticked, so a test can see that opening the manager unticks it.
    void addOrder(const QString &store, const QString &orderId, const QString &number)
    {
        db::exec(stk(), "INSERT INTO POS_ONLINESALES (S_ID, S_STORE, S_ORDERID, S_ORDERNUMBER, S_STATUS, S_TICK)"
                        " VALUES (?, ?, ?, ?, 'pending', 'T')",
                 {store + "-" + orderId, store, orderId, number});
    }
    // Writes the line only; a test that needs the order row calls addOrder as well. The order
    // number is "N" and the order id, so line and order agree when the test passes the same number
    // there. The date serves both for S_ORDERDATE and, at 10:00, for S_CREATEDAT, and a filled
    // refNo stands for a line already posted.
    void addLine(const QString &store, const QString &orderId, const QString &itemId, const QString &status,
                 const QString &tracking = {}, const QString &refNo = {}, const QString &date = "2024-03-08")
    {
        db::exec(stk(), "INSERT INTO POS_ONLINESALESDTL (S_ID, S_STORE, S_ORDERID, S_ORDERITEMID, S_ORDERNUMBER,"
                        " S_REFNO_CALL, S_SKU, S_ITEMPRICE, S_STATUS, S_SHIPPINGTYPE, S_TRACKINGCODE, S_CREATEDAT,"
                        " S_ORDERDATE, S_TICK) VALUES (?, ?, ?, ?, ?, ?, 'P1', 106, ?, 'Dropshipping', ?, ?, ?, 'F')",
                 {store + "-" + orderId, store, orderId, itemId, "N" + orderId, refNo, status, tracking,
                  date + " 10:00:00", date});
    }
    // Reads the ticks of all stores from the table, so it also shows lines that the current search
    // hides.
    QStringList ticked()
    {
        QStringList ids;
        for (const db::Row &r : db::rows(stk(), "SELECT S_ORDERITEMID FROM POS_ONLINESALESDTL WHERE S_TICK='T'"
                                                " ORDER BY S_ORDERITEMID"))
            ids << r.at(0).toString();
        return ids;
    }
    int lines()
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM POS_ONLINESALESDTL").toInt();
    }
    // Choosing a status alone does not change the grid; the search button applies it.
    void choose(TdlgLazada &m, const QString &status)
    {
        m.cbStatus->setCurrentText(status);
        m.btnSearch->click();
    }
    // A file that cannot be opened reads as an empty string, so a missing file fails a comparison
    // with text but cannot be told from an empty one.
    QString readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Owns the open dialog. Tests hold plain references into it, which end with the next open() or
    // reset().
    std::unique_ptr<TdlgLazada> manager;
    QStringList opened;
};

TEST_F(MarketplaceManagerTest, TheMarkIsHeldWhileOpenAndReleasedOnEveryWayOut)
{
    TdlgLazada &m = open();
    EXPECT_EQ(mark(), "T");
    EXPECT_EQ(m.windowTitle(), "integration_DOC | Lazada - Manage Orders | http://localhost/");
    EXPECT_EQ(m.lblStore->text(), "S01 - Store S01");
    EXPECT_EQ(m.EditEmail->text(), "shop+1@example.com");
    EXPECT_EQ(m.EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(m.login().email, "shop+1@example.com");
    EXPECT_EQ(m.login().apiKey, "key&=secret");
    m.reject();   // closed by the window's close box or Esc
    EXPECT_EQ(mark(), "F");

    // deleted without being shown (an error while opening): released too
    open();
    EXPECT_EQ(mark(), "T");
    manager.reset();
    EXPECT_EQ(mark(), "F");

    // a store that is not there: said, and the window opens without credentials
    env.dialogs().clear();
    // open() expects OpenStore to return true, so an unknown store is no reason to refuse: there
    // is a message and the window comes up with empty fields. False is kept for a store held by
    // someone else.
    TdlgLazada &none = open("S99");
    EXPECT_EQ(env.dialogs().texts(), QStringList{"StoreError.Not Found - S99"});
    EXPECT_TRUE(none.EditEmail->text().isEmpty());
}

TEST_F(MarketplaceManagerTest, AnotherProcessHoldingTheStoreKeepsTheManagerOutUntilItDies)
{
    modules.clear();
    // A second real process is needed, since the case of a holder that dies cannot be played
    // inside the test program. It works on the same three database files, and the helper returns
    // once the child has printed "taken".
    QProcess child;
    const QString failed = testsupport::StartAndWaitUntilItSays(
        child, MARKETPLACE_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), "S01"}, "taken");
    // The helper returns the reason of a failure, so an empty string means that the child holds
    // the store.
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    EXPECT_EQ(mark(), "T");

    // Built directly and not through open(), which expects success.
    TdlgLazada refused(sys(), app(), stk());
    EXPECT_FALSE(refused.OpenStore("S01"));
    EXPECT_EQ(env.dialogs().last(), "API connected by other user.\n\rPlease try again later.");
    TdmSalesDocument &delivery = module("D");
    env.dialogs().clear();
    EXPECT_TRUE(delivery.IsStoreConnected("S01")) << "the delivery window refuses a second manager";

    // A killed process runs no cleanup, so it cannot write "F" itself. The checks below require
    // that its leftover mark no longer keeps others out.
    ASSERT_TRUE(testsupport::KillNow(child));
    env.dialogs().clear();
    EXPECT_FALSE(delivery.IsStoreConnected("S01")) << "a killed holder's mark is free";
    TdlgLazada &m = open();
    EXPECT_EQ(mark(), "T");

    // now this process holds the store: the other one is turned away
    QProcess second;
    // The roles are swapped: this child is expected to end by itself after printing "busy", so the
    // test waits for its exit with a limit of one minute.
    second.start(MARKETPLACE_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), "S01"});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), "busy");
    // Closing with accept releases the mark just as reject does.
    m.accept();
    EXPECT_EQ(mark(), "F");
}

TEST_F(MarketplaceManagerTest, OpeningDeletesOnlyAnswerFilesAndClosingWritesTheDaysLog)
{
    const QString folder = env.path("Data");
    QDir().mkpath(folder + "/sub");
    // Two answer files lie beside a fetched invoice and a foreign text file, and a third lies in a
    // subfolder. Only the first two may go: the name pattern protects the others, and the search
    // does not enter subfolders.
    for (const QString &name : {"data_export_getOrders.csv", "data_export_getOrderItems.csv", "Lazada-invoice-11.pdf",
                                "notes.txt", "sub/data_export_getOrders.csv"}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TdlgLazada &m = open();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"Lazada-invoice-11.pdf", "notes.txt"}));
    EXPECT_TRUE(QFile::exists(folder + "/sub/data_export_getOrders.csv"));

    m.AddLog("first");
    m.AddLog("second");
    EXPECT_EQ(m.MemoLog->toPlainText(), "09/03/2024 03:30:00 PM first\n09/03/2024 03:30:00 PM second");
    // Month and day are written without leading zeros, so 9 March 2024 gives the folder 2024M3 and
    // the file log_9.txt.
    const QString logFile = env.path("Data/Log/Lazada_log/2024M3/log_9.txt");
    EXPECT_EQ(m.LogFileName, logFile);
    EXPECT_FALSE(QFile::exists(logFile)) << "the log reaches the file at closing";
    m.reject();
    // The memo's lines are joined by a bare line feed, and one carriage return with line feed
    // closes the whole block. The comparison is exact, so a change of either shows up.
    EXPECT_EQ(readFile(logFile), "09/03/2024 03:30:00 PM first\n09/03/2024 03:30:00 PM second\r\n");
}

TEST_F(MarketplaceManagerTest, TheSearchChoosesLinesAndUnticksEveryStoresOrders)
{
    // A line and a ticked order of another store are present, to show that the counts leave S02
    // out while the unticking of orders does not.
    addOrder("S02", "900", "N900");
    addLine("S01", "100", "1", "pending");
    addLine("S01", "100", "2", "pending", "TRK9");
    addLine("S01", "101", "3", "ready to-ship", "TRK1");
    // This line serves three cases: it is the delivered one, the one with a document number, and
    // the one dated before the searched days.
    addLine("S01", "102", "4", "delivered", {}, "S01-0000000007", "2024-02-01");
    addLine("S02", "900", "9", "pending");
    TdlgLazada &m = open();
    EXPECT_EQ(db::scalar(stk(), "SELECT S_TICK FROM POS_ONLINESALES WHERE S_ID='S02-900'").toString(), "F");
    const struct {
        QString status;
        bool byDate;
        QString count;
    } cases[] = {
        {"pending", false, "[ 2 ]"},     {"ready to-ship", false, "[ 1 ]"}, {"delivered", false, "[ 1 ]"},
        {"posting D/O", false, "[ 1 ]"}, {"All", false, "[ 4 ]"},           {"All", true, "[ 3 ]"},
    };
    // Both dates are set before the loop but have no effect until the date box is checked, which
    // the two "All" cases show.
    m.DateFrom->setDate(QDate(2024, 3, 1));
    m.DateTo->setDate(QDate(2024, 3, 9));
    for (const auto &c : cases) {
        m.cbDate->setChecked(c.byDate);
        choose(m, c.status);
        EXPECT_EQ(m.lblCount->text(), c.count) << c.status.toStdString() << " " << c.byDate;
    }

    // "Tick All" on "All" without dates ticks every line of the store only
    m.cbDate->setChecked(false);
    choose(m, "All");
    m.btnTickAll->click();
    EXPECT_EQ(ticked(), QStringList({"1", "2", "3", "4"}));
    choose(m, "pending");
    m.btnUnTick->click();
    EXPECT_EQ(ticked(), QStringList({"3", "4"}));
}

TEST_F(MarketplaceManagerTest, AScanTypedIntoTheSearchEditTicksTheWholeOrder)
{
    addLine("S01", "100", "1", "pending");
    addLine("S01", "100", "2", "pending", "TRK9");
    addLine("S01", "101", "3", "pending", "TRK1");
    TdlgLazada &m = open();
    // The window has to be shown, because a hidden one cannot give the edit the keyboard focus.
    m.show();
    m.wwDBEditSearch->clear();
    m.wwDBEditSearch->setFocus();
    // A scanner works like a keyboard that ends with Return, so the keys are sent one by one and
    // not set as text.
    QTest::keyClicks(m.wwDBEditSearch, "TRK9");
    QTest::keyClick(m.wwDBEditSearch, Qt::Key_Return);
    EXPECT_EQ(ticked(), QStringList({"1", "2"}));
    EXPECT_TRUE(m.wwDBEditSearch->text().isEmpty());
    EXPECT_EQ(m.focusWidget(), m.wwDBEditSearch) << "ready for the next scan";

    QTest::keyClicks(m.wwDBEditSearch, "NOPE");
    // Enter on the number pad is a separate key code in Qt and has to start the search as Return
    // does.
    QTest::keyClick(m.wwDBEditSearch, Qt::Key_Enter);
    EXPECT_EQ(env.dialogs().last(), "S_TRACKINGCODE not found.");

    // With the box cleared the same edit looks for order numbers instead of tracking numbers.
    m.cbTrackingNum->setChecked(false);
    m.wwDBEditSearch->clear();
    QTest::keyClicks(m.wwDBEditSearch, "N101");
    QTest::keyClick(m.wwDBEditSearch, Qt::Key_Return);
    EXPECT_EQ(ticked(), QStringList({"1", "2", "3"}));
}

TEST_F(MarketplaceManagerTest, DeletingTakesEveryLineOfATickedOrderAfterAsking)
{
    addOrder("S01", "100", "N100");
    addLine("S01", "100", "1", "pending");
    addLine("S01", "100", "2", "pending");
    addLine("S01", "100", "3", "pending");
    addLine("S01", "101", "4", "pending");
    TdlgLazada &m = open();
    // Only the middle one of three lines is ticked, straight in the table, so the removal of the
    // other two must come from their common order.
    db::exec(stk(), "UPDATE POS_ONLINESALESDTL SET S_TICK='T' WHERE S_ORDERITEMID='2'");
    // The answer is set before the click, because the question is asked and answered inside it.
    env.dialogs().answer(ui::No);
    m.Label15->click();
    EXPECT_EQ(lines(), 4);
    env.dialogs().answer(ui::Yes);
    m.Label15->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList(2, "Are you sure want to DELETE selected record?"));
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(m.lblCount->text(), "[ 1 ]");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM POS_ONLINESALES").toInt(), 1) << "order rows stay";
}

TEST_F(MarketplaceManagerTest, ExcelOutListsTheTickedOrderNumbersAndTickCountCountsOrders)
{
    addLine("S01", "100", "1", "pending");
    addLine("S01", "100", "2", "pending");
    addLine("S01", "101", "3", "pending");
    TdlgLazada &m = open();
    const QString path = env.path("RESULT_Lazada.csv");
    // With nothing ticked the file is still written and opened, and holds the heading alone.
    m.btnExcel_OUT->click();
    EXPECT_EQ(readFile(path), "No, ORDER_NUMBER\r\n");
    EXPECT_EQ(opened, QStringList{path});

    db::exec(stk(), "UPDATE POS_ONLINESALESDTL SET S_TICK='T'");
    m.btnExcel_OUT->click();
    // Order 100 has two ticked lines but gets one row, so the running number counts orders. Each
    // number is preceded by "#".
    EXPECT_EQ(readFile(path), "No, ORDER_NUMBER\r\n1,#N100\r\n2,#N101\r\n");
    EXPECT_TRUE(m.btnExcel_OUT->isEnabled());

    // Three ticked lines belong to two orders, hence 2. The two memos list the same orders, once
    // by the full key and once by the service's own id.
    m.btnTickCount->click();
    EXPECT_EQ(env.dialogs().last(), "OrderNum Tick Count -> 2");
    EXPECT_EQ(m.btnTickCount->text(), "Tick=2");
    EXPECT_EQ(m.MemoOrderNum->toPlainText(), "S01-100\nS01-101");
    EXPECT_EQ(m.MemoOrderId->toPlainText(), "100\n101");
}

TEST_F(MarketplaceManagerTest, PendingSinceReadsTheMinutesSinceTheLineWasCreated)
{
    // The limits belong to the lower step: 30 minutes is still "less than 30 minute" and 31 moves
    // on to an hour, 120 still counts as two hours and 720 as twelve. Zero minutes gives the
    // 30-minute text, not the one for 1 minute.
    const struct {
        int minutes;
        QString text;
    } cases[] = {{0, "less than 30 minute"},  {1, "less than 1 minute"},  {30, "less than 30 minute"},
                 {31, "less than 1 hour"},    {120, "less than 2 hours"}, {300, "less than 8 hours"},
                 {720, "less than 12 hours"}, {780, "MORE than 12 hours"}};
    for (const auto &c : cases) {
        // Counts back from the fixed time, so 31 minutes gives "2024-03-09 14:59:00".
        const QString created = clockNow.addSecs(-60 * c.minutes).toString("yyyy-MM-dd HH:mm:ss");
        EXPECT_EQ(PendingSince("pending", "Dropshipping", created, clockNow), c.text) << c.minutes;
    }
    // These two lines are 30 minutes old and would get a text if both conditions held. One fails
    // on its status, the other on its shipping type, and each gives an empty string.
    EXPECT_EQ(PendingSince("ready to-ship", "Dropshipping", "2024-03-09 15:00:00", clockNow), "");
    EXPECT_EQ(PendingSince("pending", "Lazada-Delivered", "2024-03-09 15:00:00", clockNow), "");

    // the grid's column, on the settable clock
    addLine("S01", "100", "1", "pending", {}, {}, "2024-03-09");   // created 10:00, 5.5 hours before
    TdlgLazada &m = open();
    m.items().first();
    // From 10:00 to 15:30 is 330 minutes, which is past the two-hour step and within the
    // eight-hour one.
    EXPECT_EQ(m.items()["S_PENDINGSINCE"].asString(), "less than 8 hours");
}

TEST_F(MarketplaceManagerTest, DownloadAsksTheServiceAndImportsWithTheKeyKeptOutOfTheLog)
{
    QTemporaryDir dir;
    testsupport::MarketplaceServer server;
    ASSERT_TRUE(server.start(dir.filePath("service")));
    // The address of the service is written before the manager is opened, so its requests go to
    // the local server.
    env.writeFile("Setup.ini", "[GENERAL]\nAPI_URL=" + server.baseUrl() + "\n");
    server.setAnswer("getOrdersParser",
                     {{"100", "Ali", "B", "N100"}, {"101", "Chong", "C", "N101"}},
                     testsupport::OrderQuoted, testsupport::OrderWidth);
    // the service answers the status columns bare
    QVector<QStringList> orders = {{"100", "Ali", "B", "N100"}, {"101", "Chong", "C", "N101"}};
    // Fills each row with "0" up to the full width, because the importer finds its values by
    // column position. Column 19 is the order's status.
    for (QStringList &o : orders) {
        while (o.size() < testsupport::OrderWidth)
            o << "0";
        o[19] = "pending";
    }
    // Only the two name columns are quoted. The status arrives without quotes, as the comparison
    // with "pending" expects it.
    server.setAnswer("getOrdersParser", orders, {1, 2}, testsupport::OrderWidth);
    QVector<QStringList> items = {{"501", "", "100", "Mug", "P1", "SS-1", "Dropshipping"},
                                  {"502", "", "101", "Cup", "P2", "SS-2", "Dropshipping"}};
    // In an item row the status is column 18 and the creation time column 31, one place away from
    // the order's status column. The shipping type in column 6 is what makes the pending import
    // take the line.
    for (QStringList &i : items) {
        while (i.size() < testsupport::ItemWidth)
            i << "0";
        i[18] = "pending";
        i[31] = "2024-03-09 09:00:00";
    }
    server.setAnswer("getOrderItemsParser", items, {3, 4, 5, 31}, testsupport::ItemWidth);

    TdlgLazada &m = open();
    // The click returns only when the whole download is over, so the results can be checked right
    // after it.
    m.BtnDownload->click();
    ASSERT_EQ(env.dialogs().texts(), QStringList{"Download done."}) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM POS_ONLINESALES WHERE S_STORE='S01'").toInt(), 2);
    // The item answer carries the order id 101 but no order number; N101 is looked up in the order
    // imported just before. This is why orders have to be fetched ahead of items.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_ORDERNUMBER FROM POS_ONLINESALESDTL WHERE S_ORDERITEMID='502'").toString(),
              "N101");
    EXPECT_EQ(m.lblCount->text(), "[ 2 ]");
    EXPECT_TRUE(m.BtnDownload->isEnabled());

    const auto requests = server.requests();
    // One download makes exactly two requests, the orders first and then their items.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0]["script"].toString(), "getOrdersParser");
    EXPECT_EQ(testsupport::MarketplaceServer::value(requests[0], "UserID"), "shop+1@example.com");
    // The server gets the key back in one piece after decoding, so the "&" and "=" inside it were
    // encoded on the way.
    EXPECT_EQ(testsupport::MarketplaceServer::value(requests[0], "ApiKEY"), "key&=secret");
    EXPECT_EQ(testsupport::MarketplaceServer::value(requests[1], "Status"), "pending");
    for (const QJsonObject &r : requests)
        EXPECT_FALSE(r["path"].toString().contains("Pa55")) << "the password is never sent";
    // The log shows the real address with everything encoded, except that the key is replaced by
    // three asterisks.
    EXPECT_TRUE(m.MemoLog->toPlainText().contains("download > getOrdersParser > " + server.baseUrl()
                                                  + "getOrdersParser.php/?UserID=shop%2B1%40example.com&ApiKEY=***&"));
    EXPECT_TRUE(m.Edit1->text().contains("ApiKEY=***"));
    // Neither answer file stays in the data folder after the import.
    EXPECT_TRUE(QDir(env.path("Data")).entryList({"data_export_*"}, QDir::Files).isEmpty());

    // a refused items request: the orders' answer imported, no items; done
    server.failScript("getOrderItemsParser");
    db::exec(stk(), "DELETE FROM POS_ONLINESALESDTL");
    env.dialogs().clear();
    m.BtnDownload->click();
    // The user still gets the usual closing message; the failure is written to the log only.
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Download done."});
    EXPECT_EQ(lines(), 0);
    m.reject();
    const QString log = readFile(env.path("Data/Log/Lazada_log/2024M3/log_9.txt"));
    EXPECT_TRUE(log.contains("download > getOrderItemsParser > failed: HTTP 500"));
    EXPECT_FALSE(log.contains("secret")) << "the key never reaches the log file";
    // The key begins "key%26" in its encoded form, so this check catches an address that was
    // logged with the key encoded but not masked.
    EXPECT_FALSE(log.contains("key%26"));
}

// A browser named by Http_GET gets each request as its parameter and saves
// the answer in the download folder; the manager's timer counts from the
// request's start value and closes the browser, which would otherwise stay
// open, at 10. Without a browser there the built-in client asks (above).
TEST_F(MarketplaceManagerTest, AnHttpGetBrowserTakesTheRequestsAndTheTimerClosesItAtTen)
{
    QTemporaryDir dir;
    const QString asked = dir.filePath("asked.txt");
    const QString answers = dir.filePath("orders.csv");
    testsupport::WriteAnswer(answers, {testsupport::OrderLine("100", "N100", "pending")}, testsupport::OrderWidth);
    const QString browser = dir.filePath("browser.sh");
    {
        QFile f(browser);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script notes its parameter and saves an answer for the orders request only. The
        // sleep runs in the background because a shell handles a signal during wait at once, but
        // would finish a foreground command first. "closed" is written when it is terminated, and
        // "ended" only if nobody closes it within 30 seconds.
        f.write(("#!/bin/sh\n"
                 "echo \"$1\" >> '" + asked + "'\n"
                 "case \"$1\" in *getOrdersParser*) cp '" + answers + "' '" + env.path("Data") +
                 "/data_export_getOrders.csv';; esac\n"
                 "trap 'kill $pid; echo closed >> \"" + asked + "\"; exit 0' TERM\n"
                 "sleep 30 & pid=$!\n"
                 "wait $pid\n"
                 "echo ended >> '" + asked + "'\n")
                    .toUtf8());
        f.close();
        // Without the execute permission the script could not be started as a program.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    env.writeFile("Setup.ini", "[LAZADA]\nHTTP_GET=" + browser + "\n");

    TdlgLazada &m = open();
    EXPECT_FALSE(m.Timer1->isActive()) << "off until a request starts it";
    ASSERT_EQ(m.Timer1->interval(), 1000);
    // The count runs over 75 ticks, which would take 75 seconds at the real interval and takes
    // well under one at 5 milliseconds.
    m.Timer1->setInterval(5);   // the seconds of the test pass quicker
    QStringList counted;
    // Qt calls slots in the order they were connected. The manager connected its own first, so the
    // label already shows the new value when it is noted here.
    QObject::connect(m.Timer1, &QTimer::timeout, &m, [&] { counted << m.lblTimer->text(); });
    m.BtnDownload->click();
    ASSERT_EQ(env.dialogs().texts(), QStringList{"Download done."}) << env.dialogs().texts().join(" | ").toStdString();

    // each request went to the browser, and each browser was closed by the timer
    const QStringList lines = readFile(asked).split('\n', Qt::SkipEmptyParts);
    // Two requests leave two lines each, the parameter and "closed". An "ended" in place of a
    // "closed" would mean that the script ran out by itself.
    ASSERT_EQ(lines.size(), 4) << lines.join(" | ").toStdString();
    // The browser has to get the real key, encoded; only log and screen show it masked.
    EXPECT_TRUE(lines[0].contains("getOrdersParser.php/?UserID=shop%2B1%40example.com&ApiKEY=key%26%3Dsecret"));
    EXPECT_EQ(lines[1], "closed");
    EXPECT_TRUE(lines[2].contains("getOrderItemsParser.php/"));
    EXPECT_EQ(lines[3], "closed");
    // the orders' answer the browser saved was imported
    EXPECT_EQ(db::scalar(stk(), "SELECT S_ORDERNUMBER FROM POS_ONLINESALES WHERE S_ID='S01-100'").toString(), "N100");
    // from -5 to 10, then from -50 to 10; then the timer is off
    ASSERT_EQ(counted.size(), 15 + 60);
    // The first noted value is -4 and not -5, since the label is read after the first step. Index
    // 14 is the 15th and last tick of the first request, and index 15 begins the second with -49.
    EXPECT_EQ(counted.front(), "-4");
    EXPECT_EQ(counted[14], "10");
    EXPECT_EQ(counted[15], "-49");
    EXPECT_EQ(counted.back(), "10");
    EXPECT_FALSE(m.Timer1->isActive());
    EXPECT_TRUE(m.MemoLog->toPlainText().contains("download > getOrdersParser > ")) << "the request is logged";
    EXPECT_FALSE(m.MemoLog->toPlainText().contains("secret")) << "with its key masked";
}

TEST_F(MarketplaceManagerTest, PostingDoLeavesTheDeliveryWindowsDocumentCurrent)
{
    // A delivery window is already open and registered as the current "D" document. Posting builds
    // deliveries of its own and has to leave this registration as it was.
    TdmSalesDocument &window = module("D");
    ASSERT_EQ(documents::OpenDocumentOf("D"), &window);
    addOrder("S01", "100", "N100");
    addLine("S01", "100", "1", "pending");
    addLine("S01", "100", "2", "pending");
    TdlgLazada &m = open();

    // After Cancel the question is the only message, so the posting did not run.
    env.dialogs().answer(ui::Cancel);
    m.BtnPosting->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Are you sure want Post to delivery ?"});
    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    // Confirming without a ticked line is no error; the run ends with the normal message.
    m.BtnPosting->click();   // nothing ticked
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Are you sure want Post to delivery ?", "Posting D/O Done."}));

    // Only one of the order's two lines is ticked. The checks below find both with a document
    // number and one delivery, so an order is posted whole.
    db::exec(stk(), "UPDATE POS_ONLINESALESDTL SET S_TICK='T' WHERE S_ORDERITEMID='1'");
    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    m.BtnPosting->click();
    EXPECT_EQ(env.dialogs().last(), "Posting D/O Done.") << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM POS_ONLINESALESDTL WHERE S_REFNO_CALL<>''").toInt(), 2);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_DOCUMENT='D' AND S_STATUS='H'").toInt(), 1);
    EXPECT_EQ(documents::OpenDocumentOf("D"), &window);
    // The bar stands at its end after the run.
    EXPECT_EQ(m.ProgressBar1->value(), 100);
}

TEST_F(MarketplaceManagerTest, DocumentAndFulfilmentButtonsWorkOnlyOnPendingLinesAndAskFirst)
{
    QTemporaryDir dir;
    testsupport::MarketplaceServer server;
    ASSERT_TRUE(server.start(dir.filePath("service")));
    // The answer is a tiny PDF given as raw bytes, since documents do not come in the column
    // format of the other answers.
    server.setRawAnswer("getDocumentParser", "%PDF-1.4\n%%EOF\n", "pdf");
    env.writeFile("Setup.ini", "[GENERAL]\nAPI_URL=" + server.baseUrl() + "\n");
    addOrder("S01", "100", "N100");
    addLine("S01", "100", "A1", "pending", "T1");
    addLine("S01", "100", "A2", "pending", "T2");
    db::exec(stk(), "UPDATE POS_ONLINESALESDTL SET S_TICK='T', S_SHIPPINGPROVIDERTYPE='LEX MY'");
    TdlgLazada &m = open();

    // outside "pending" nothing happens, nothing is asked
    choose(m, "All");
    m.BtnPrintShip->click();
    m.btnReadyToShip->click();
    m.BtnPackedByMarketPlace->click();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    choose(m, "pending");
    // Ticks every line again so that the commands below surely have both to work on.
    db::exec(stk(), "UPDATE POS_ONLINESALESDTL SET S_TICK='T'");   // the search left the lines' ticks alone
    m.BtnPrintShip->click();   // one line per order: the first
    m.cbLazadaInvC->setChecked(true);
    m.btnPrintINVC->click();   // every line, in reverse order
    const auto documents = server.requestsOf("getDocumentParser");
    ASSERT_EQ(documents.size(), 2);
    // The two lines belong to one order, so a single label is asked for, with the id of the first
    // line.
    EXPECT_EQ(testsupport::MarketplaceServer::value(documents[0], "OrderItemID"), "A1");
    EXPECT_EQ(testsupport::MarketplaceServer::value(documents[0], "documentTYPE"), "shippingLabel");
    // An invoice covers all ticked lines in one request, their ids joined by a comma with the last
    // line first.
    EXPECT_EQ(testsupport::MarketplaceServer::value(documents[1], "OrderItemID"), "A2,A1");
    // The edit shows the latest request, with the key masked and the comma between the ids left as
    // it is.
    EXPECT_TRUE(m.Edit1->text().contains("ApiKEY=***&OrderItemID=A2,A1&documentTYPE=invoice"));
    EXPECT_EQ(opened.size(), 2) << "each document opened with the desktop's program";

    // Cancel has to stop the command before anything is sent, so the server's list is checked and
    // not only the messages.
    env.dialogs().answer(ui::Cancel);
    m.btnReadyToShip->click();
    EXPECT_TRUE(server.requestsOf("setStatusToReadyToShipParser").isEmpty());
    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    m.btnReadyToShip->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Are you sure want to ReadyToShip?", "[ ReadyToShip ] done."}));
    // Each of the two lines has its own request here, unlike the label and the invoice, which
    // needed one each.
    EXPECT_EQ(server.requestsOf("setStatusToReadyToShipParser").size(), 2);
    // The local status follows the service, so the lines are found under "ready to-ship" from now
    // on.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM POS_ONLINESALESDTL WHERE S_STATUS='ready to-ship'").toInt(), 2);
    EXPECT_TRUE(m.MemoLog->toPlainText().contains("ReadyToShip > setStatusToReadyToShipParser > "));
    EXPECT_FALSE(m.MemoLog->toPlainText().contains("secret"));
    EXPECT_TRUE(m.btnReadyToShip->isEnabled());
}

// Lines ticked under an earlier search and hidden by the current one are
// left alone by every command: each takes only what the grid shows ticked.
TEST_F(MarketplaceManagerTest, EveryCommandTakesOnlyTheTickedLinesTheSearchShows)
{
    QTemporaryDir dir;
    testsupport::MarketplaceServer server;
    ASSERT_TRUE(server.start(dir.filePath("service")));
    server.setRawAnswer("getDocumentParser", "%PDF-1.4\n%%EOF\n", "pdf");
    env.writeFile("Setup.ini", "[GENERAL]\nAPI_URL=" + server.baseUrl() + "\n");
    module("D");
    addOrder("S01", "100", "N100");
    addOrder("S01", "200", "N200");
    addLine("S01", "100", "A1", "pending", "T1");
    // This line is ticked by "Tick All" but falls outside the dates searched later, which makes it
    // the hidden one.
    addLine("S01", "200", "B1", "pending", "T2", {}, "2024-02-01");   // before the searched days
    db::exec(stk(), "UPDATE POS_ONLINESALESDTL SET S_SHIPPINGPROVIDERTYPE='LEX MY'");
    TdlgLazada &m = open();
    choose(m, "All");
    m.btnTickAll->click();
    m.DateFrom->setDate(QDate(2024, 3, 1));
    m.DateTo->setDate(QDate(2024, 3, 9));
    m.cbDate->setChecked(true);
    choose(m, "pending");
    // Both ticks must still be in the table at this point; otherwise the commands would leave B1
    // alone simply because it was no longer ticked.
    ASSERT_EQ(ticked(), QStringList({"A1", "B1"})) << "the search leaves the lines' ticks alone";
    ASSERT_EQ(m.lblCount->text(), "[ 1 ]");
    m.cbDate->setChecked(false);   // changed, not searched: the grid still shows the dates' lines

    m.BtnPrintShip->click();
    m.cbLazadaInvC->setChecked(true);
    m.btnPrintINVC->click();
    const auto documents = server.requestsOf("getDocumentParser");
    ASSERT_EQ(documents.size(), 2);
    // Joining B1 in would show up as a second id in the invoice request, or as a wrong or further
    // label request.
    EXPECT_EQ(testsupport::MarketplaceServer::value(documents[0], "OrderItemID"), "A1");
    EXPECT_EQ(testsupport::MarketplaceServer::value(documents[1], "OrderItemID"), "A1");

    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    // This command asks for confirmation as well, so the answer is set again after the messages
    // were cleared.
    m.BtnPackedByMarketPlace->click();
    const auto packed = server.requestsOf("setStatusToPackedByMarketPlaceParser");
    ASSERT_EQ(packed.size(), 1);
    EXPECT_EQ(testsupport::MarketplaceServer::value(packed.first(), "OrderItemID"), "A1");

    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    m.BtnPosting->click();
    EXPECT_EQ(env.dialogs().last(), "Posting D/O Done.") << env.dialogs().texts().join(" | ").toStdString();
    // One row in all: order 200 made no delivery, and its line B1 keeps an empty document number.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_DOCUMENT='D'").toInt(), 1);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO_CALL FROM POS_ONLINESALESDTL WHERE S_ORDERITEMID='B1'").toString(), "");
    EXPECT_NE(db::scalar(stk(), "SELECT S_REFNO_CALL FROM POS_ONLINESALESDTL WHERE S_ORDERITEMID='A1'").toString(), "");

    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    // Comes last because it changes the status of A1, which the commands before it need as
    // "pending".
    m.btnReadyToShip->click();
    EXPECT_EQ(server.requestsOf("setStatusToReadyToShipParser").size(), 1);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_STATUS FROM POS_ONLINESALESDTL WHERE S_ORDERITEMID='B1'").toString(),
              "pending");
}

// Esc, the close and a second click of every command fired while the orders
// download and while the ticked orders are posted are refused: the orders
// come in once and make one delivery.
TEST_F(MarketplaceManagerTest, DownloadAndPostingRefuseEscCloseAndASecondClick)
{
    QTemporaryDir dir;
    testsupport::MarketplaceServer server;
    ASSERT_TRUE(server.start(dir.filePath("service")));
    env.writeFile("Setup.ini", "[GENERAL]\nAPI_URL=" + server.baseUrl() + "\n");
    // One order with one item is enough here: a second run would be seen in the number of requests
    // and messages.
    QVector<QStringList> orders = {{"100", "Ali", "B", "N100"}};
    for (QStringList &o : orders) {
        while (o.size() < testsupport::OrderWidth)
            o << "0";
        o[19] = "pending";
    }
    server.setAnswer("getOrdersParser", orders, {1, 2}, testsupport::OrderWidth);
    QVector<QStringList> items = {{"501", "", "100", "Mug", "P1", "SS-1", "Dropshipping"}};
    for (QStringList &i : items) {
        while (i.size() < testsupport::ItemWidth)
            i << "0";
        i[18] = "pending";
        i[31] = "2024-03-09 09:00:00";
    }
    server.setAnswer("getOrderItemsParser", items, {3, 4, 5, 31}, testsupport::ItemWidth);
    TdmSalesDocument &window = module("D");
    TdlgLazada &m = open();
    // The window must be visible for real mouse clicks and for the check that neither Esc nor the
    // close took it away.
    m.show();
    {
        SCOPED_TRACE("download");
        // The probe has to exist before the click, because the click does not return until the
        // download has ended. Its findings are read afterwards.
        testsupport::RunProbe probe;
        QTest::mouseClick(m.BtnDownload, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    // Only the closing message is counted, so other messages seen during the run do not disturb
    // the check.
    EXPECT_EQ(env.dialogs().texts().filter("Download done.").size(), 1);
    // The two requests are the orders and the items of a single download.
    EXPECT_EQ(server.requests().size(), 2) << "one download";
    EXPECT_EQ(lines(), 1);
    EXPECT_TRUE(m.BtnDownload->isEnabled());

    // The search after the download leaves the new line unticked, and posting needs a ticked one.
    db::exec(stk(), "UPDATE POS_ONLINESALESDTL SET S_TICK='T'");
    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    {
        SCOPED_TRACE("posting");
        // A new probe for the second run, so its result is not mixed with that of the download.
        testsupport::RunProbe probe;
        QTest::mouseClick(m.BtnPosting, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().filter("Posting D/O Done.").size(), 1) << env.dialogs().texts().join(" | ").toStdString();
    // A second posting run let through would show up as a second row here.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_DOCUMENT='D' AND S_STATUS='H'").toInt(), 1);
    EXPECT_EQ(documents::OpenDocumentOf("D"), &window);
    // The window survived Esc and the close, and its button was enabled again once the run was
    // over.
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(m.BtnPosting->isEnabled());
}

// Esc, the close and a second click of every command fired while a
// shipping label and an invoice are fetched from the service are refused:
// each document is asked for and opened once, and the window works on.
TEST_F(MarketplaceManagerTest, TheDocumentFetchRefusesEscCloseAndASecondClick)
{
    QTemporaryDir dir;
    testsupport::MarketplaceServer server;
    ASSERT_TRUE(server.start(dir.filePath("service")));
    server.setRawAnswer("getDocumentParser", "%PDF-1.4\n%%EOF\n", "pdf");
    env.writeFile("Setup.ini", "[GENERAL]\nAPI_URL=" + server.baseUrl() + "\n");
    addOrder("S01", "100", "N100");
    addLine("S01", "100", "A1", "pending", "T1");
    db::exec(stk(), "UPDATE POS_ONLINESALESDTL SET S_TICK='T', S_SHIPPINGPROVIDERTYPE='LEX MY'");
    TdlgLazada &m = open();
    m.show();
    choose(m, "pending");
    // Ticks are set after the search, straight in the table, so both commands find the line
    // ticked.
    db::exec(stk(), "UPDATE POS_ONLINESALESDTL SET S_TICK='T'");
    m.cbLazadaInvC->setChecked(true);
    // Both commands go through the same check, and the trace names the button if one fails.
    for (QPushButton *command : {m.BtnPrintShip, m.btnPrintINVC}) {
        SCOPED_TRACE(command->objectName().toStdString());
        env.dialogs().clear();
        // Created inside the loop, so each click is watched by a probe of its own.
        testsupport::RunProbe probe;
        QTest::mouseClick(command, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    const auto documents = server.requestsOf("getDocumentParser");
    ASSERT_EQ(documents.size(), 2) << "one request per click";
    EXPECT_EQ(testsupport::MarketplaceServer::value(documents[0], "documentTYPE"), "shippingLabel");
    EXPECT_EQ(testsupport::MarketplaceServer::value(documents[1], "documentTYPE"), "invoice");
    EXPECT_EQ(opened.size(), 2);
    // The total equals the number of document requests, so no status change or download slipped in
    // while a document was being fetched.
    EXPECT_EQ(server.requests().size(), 2) << "no other command reached the service";
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(m.BtnPrintShip->isEnabled());
    EXPECT_TRUE(m.btnPrintINVC->isEnabled());
    EXPECT_TRUE(m.BtnDownload->isEnabled());
}

// The manager's "ReportDesigner" is a way into the designer like every
// other: a user without the designer's right is refused and nothing is
// written; one with it designs the tax invoice, starting from the built-in
// layout when the form folder has no template yet.
TEST_F(MarketplaceManagerTest, TheReportDesignerOpensOnlyWithTheDesignRight)
{
    // Notes the file it is asked to design and returns false, so no designer window opens and the
    // test does not have to close one.
    struct Recording : ReportOutput {
        QStringList designed;
        bool design(const QString &file, QWidget *, const QStringList &) override
        {
            designed << file;
            return false;
        }
    } output;
    // The installed object is a local variable, so it has to be taken out again before the test
    // ends, or the global pointer would outlive it.
    ReportOutput::install(&output);
    // FORM is a global shared with the other tests of the program; it is kept here and put back at
    // the end.
    const QString savedForm = FORM;
    FORM = env.path("Form");
    const QString file = env.path("Form/LZRTAXINVC.rtm");
    TdlgLazada &m = open();
    env.dialogs().clear();
    // The session begun in SetUp has not been given the design right, so this click must end with
    // the refusal alone.
    m.BtnDesigner->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{LevelDeniedText});
    EXPECT_TRUE(output.designed.isEmpty());
    // The template is written only after the right has been checked, so a refused click leaves no
    // file.
    EXPECT_FALSE(QFile::exists(file));

    // The same user and group with "SDESIG" added, so the right is the only difference between the
    // two clicks.
    BeginSession(TSession("U1", "G1", {"SDESIG"}));
    env.dialogs().clear();
    m.BtnDesigner->click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    ASSERT_EQ(output.designed.size(), 1);
    // Canonical paths are compared because the two may spell the same file differently, for
    // example through a symbolic link.
    EXPECT_EQ(QFileInfo(output.designed.front()).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    // The form folder had no template, so the file read back must match the built-in layout in
    // name, bands and number of elements per band.
    const report::Template written = report::loadTemplate(file), builtIn = TaxInvoiceLayout();
    EXPECT_EQ(written.name, builtIn.name);
    // Must be an ASSERT, because the loop below indexes both lists with the same number.
    ASSERT_EQ(written.bands.size(), builtIn.bands.size());
    for (size_t i = 0; i < builtIn.bands.size(); ++i)
        EXPECT_EQ(written.bands[i].elements.size(), builtIn.bands[i].elements.size());
    FORM = savedForm;
    ReportOutput::install(nullptr);
}
