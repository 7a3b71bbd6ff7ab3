// Pictures of the marketplace order manager's three pages (order items with
// lines of every state, the log, the settings) as the dialog opens on a
// 1366 x 768 screen; for a person to look at. Not part of the test suite;
// the pictures go to $SHOTS_FOLDER, else /tmp/shots/63.
#include "tests/sales/SalesFixture.h"

#include "sales/dlg_Lazada.h"
#include "shell/Clock.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace sales;

namespace {

// The variable is read afresh on each call and an empty value counts as unset, so SHOTS_FOLDER=
// still leads to the fallback. mkpath also creates missing parent folders and accepts a folder
// that is already there, so the pictures can be saved straight into the returned path.
QString folder()
{
    QString f = qEnvironmentVariable("SHOTS_FOLDER");
    if (f.isEmpty())
        f = QStringLiteral("/tmp/shots/63");
    QDir().mkpath(f);
    return f;
}

} // namespace

class MarketplaceShots : public SalesTest {};

TEST_F(MarketplaceShots, ManagerPages)
{
    // The clock is pinned to the afternoon of the day the order rows below carry, so what the
    // dialog reads through it stays the same from run to run.
    SetClockForTests([] { return QDateTime(QDate(2024, 3, 9), QTime(15, 30)); });
    db::exec(sys(), "UPDATE MAS_STORE SET M_APIEMAIL='shop@example.com', M_APIPASSWORD='secret',"
                    " M_APIKEY='0123456789abcdef' WHERE M_CODE='S01'");
    const char *names[] = {"Ceramic mug 350 ml, blue", "Bamboo cutting board", "Stainless water bottle 1 l",
                           "Cotton tote bag", "LED desk lamp", "Notebook A5 dotted"};
    const char *statuses[] = {"pending", "pending", "ready to-ship", "pending", "delivered", "pending"};
    // Two lines share one order: i = 0 and 1 give 300100, i = 16 and 17 give 300108. The status
    // goes by line, not by order, so order 300101 holds one "ready to-ship" line and one "pending"
    // line.
    for (int i = 0; i < 18; ++i) {
        const QString order = QString::number(300100 + i / 2);
        const QString status = statuses[i % 6];
        // The remainders spread the cases over the rows: a called reference on every fifth, a
        // tracking code where i % 3 is 1, a voucher of 10 on every fourth, a tick on every
        // seventh. Each row is created 25 minutes before the previous one; the last, i = 17, falls
        // at 08:25 and so stays on the same day.
        db::exec(stk(),
                 "INSERT INTO POS_ONLINESALESDTL (S_ID, S_STORE, S_ORDERID, S_ORDERITEMID, S_ORDERNUMBER, S_REFNO_CALL,"
                 " S_NAME, S_SKU, S_SELLERSKU, S_SHIPPINGTYPE, S_ITEMPRICE, S_PAIDPRICE, S_CURRENCY,"
                 " S_SHIPPINGPROVIDERTYPE, S_TRACKINGCODE, S_SHIPPINGAMOUNT, S_SHIPPPINGSVRCOST, S_VOUCHERCODE,"
                 " S_VOUCHERAMOUNT, S_STATUS, S_INVOICENUMBER, S_CREATEDAT, S_UPDATEDAT, S_ORDERDATE, S_TICK)"
                 " VALUES (?, 'S01', ?, ?, ?, ?, ?, 'P1', ?, 'Dropshipping', ?, ?, 'MYR', 'LEX MY', ?, 4.9, 1.2, ?, ?,"
                 " ?, ?, ?, ?, '2024-03-09', ?)",
                 {"S01-" + order, order, QString::number(900000 + i), "26" + order, i % 5 == 0 ? "S01-0000000042" : "",
                  names[i % 6], "SS-" + QString::number(i % 6), 1234.5 + i, 1200.0 + i,
                  i % 3 == 1 ? "MYLM" + QString::number(7000 + i) : QString(), i % 4 == 0 ? "VC10" : "",
                  i % 4 == 0 ? 10.0 : 0.0, status, order,
                  QDateTime(QDate(2024, 3, 9), QTime(15, 30)).addSecs(-1500 * i).toString("yyyy-MM-dd HH:mm:ss"),
                  "2024-03-09 15:29:00", i % 7 == 0 ? "T" : "F"});
    }
    TdlgLazada m(sys(), app(), stk());
    // Stops the test when the store cannot be opened, so no pictures are taken of a dialog without
    // its store.
    ASSERT_TRUE(m.OpenStore("S01"));
    // Chosen before the search runs, because the rows hold several statuses and the picture is to
    // show them together.
    m.cbStatus->setCurrentText("All");
    m.btnSearchClick();
    // The log text is handed over directly, with the key already masked; these calls only fill the
    // log page.
    m.AddLog("download > getOrdersParser > http://localhost/getOrdersParser.php/?UserID=shop%40example.com&ApiKEY=***"
             "&Status=pending&CreatedAFTER=&UpdatedAFTER=&UpdatedBEFORE=");
    m.AddLog("download > getOrderItemsParser > http://localhost/getOrderItemsParser.php/?UserID=shop%40example.com"
             "&ApiKEY=***&Status=pending&CreatedAFTER=&UpdatedAFTER=&UpdatedBEFORE=");
    m.MemoOrderNum->setPlainText("S01-300100\nS01-300101");
    m.MemoOrderId->setPlainText("300100\n300101");
    m.Edit1->setText("http://localhost/getOrdersParser.php/?UserID=shop%40example.com&ApiKEY=***&Status=pending");

    const QString f = folder();
    const char *files[] = {"manager_items.png", "manager_log.png", "manager_settings.png"};
    // One dialog serves for the three pictures, so the order of the file names has to follow the
    // order of the tabs.
    for (int page = 0; page < 3; ++page) {
        m.PageControl1->setCurrentIndex(page);
        testsupport::saveDialogPicture(&m, f + "/" + files[page]);
    }
    // The dialog is closed while the clock is still pinned; the empty function then takes the
    // place of the fixed time.
    m.reject();
    SetClockForTests({});
}
