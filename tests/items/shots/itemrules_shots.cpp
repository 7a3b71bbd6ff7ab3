// Pictures of the price and cost log viewer ("Stock->Price/Cost Log") of an
// item with a cost history and two price levels, for a person to look at;
// written to /tmp/shots/18a. Not part of the test suite (it checks nothing).
#include "../ItemFixture.h"
#include "tests/support/WindowPictures.h"

#include "items/dlg_StockChange.h"
#include "stock/StockLog.h"

#include <QApplication>
#include <QDir>

namespace {

const QString Folder = "/tmp/shots/18a";

// Takes the bare picture name: "StockChange-CostMemo" is written to
// /tmp/shots/18a/StockChange-CostMemo.png, and a second run replaces the picture of the first.
void shoot(QWidget *w, const QString &name)
{
    testsupport::saveAsShown(w, Folder + "/" + name + ".png");
}

class Shots : public ItemTest {};

} // namespace

TEST_F(Shots, PriceCostLog)
{
    QDir().mkpath(Folder);
    AMT_PICTURE = "#,##0.00";
    COS_PICTURE = "#,##0.00";
    QTY_PICTURE = "0.000";
    ATTRIBUTE_SIZE = "T";
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "STKSUP", "DELCPL"});
    addItem("A100");
    db::exec(app, "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('ANN', 'Ann Lee', 'CLERK', 'x')");
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('1.NORM', 'Normal price')");
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('2.MEMB', 'Member price')");
    // The change from 3.4 to 3.65 by ANN at 09:30:15 is the same as in the newest cost log line
    // below, so keep the two in step when you change either.
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Apple juice 1 litre carton', M_COLOR = 'GREEN', M_SIZE = '1L', "
                  "M_UNITCOST = 3.65, M_UNITCOST_OLD = 3.4, M_USER = 'ANN', M_UPDATE_COST = '2024-05-06 09:30:15', "
                  "M_UNITCOST_FROM = 'Stock Maintenance'");
    const QDateTime when(QDate(2024, 5, 6), QTime(9, 30, 15));
    // Each tuple reads level, old price, price, but the statement wants M_PRICE before
    // M_PRICE_OLD. For "1.NORM" the bound values are therefore 4.5 and then 4.2.
    for (const auto &[level, oldPrice, price] : {std::tuple{"1.NORM", 4.2, 4.5}, std::tuple{"2.MEMB", 4.0, 4.3}})
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE, "
                 "M_PRICE_OLD, M_USER, M_UPDATE_PRICE, M_PRICE_FROM) VALUES ('A100', 'A100', 'A100-A100', ?, 1, 1, ?, "
                 "?, 'ANN', ?, 'Stock Maintenance')",
                 {QString(level), price, oldPrice, when});
    // Lines are appended oldest first. This one is dated 6 April 2024, 30 days before the next,
    // and its new cost 3.4 is the old cost of the next line, so the history has no gap.
    stocklog::AppendLogLine(his, "A100-A100", stocklog::Memo::Cost,
                            stocklog::CostLogLine(when.addDays(-30), "ANN", 0, 3.4, "Stock Maintenance"));
    stocklog::AppendLogLine(his, "A100-A100", stocklog::Memo::Cost,
                            stocklog::CostLogLine(when, "ANN", 3.4, 3.65, "Goods Receive"));
    setup("STOCK_LOG=T\r\nATTRIBUTE_SIZE=T");
    TfrmStock &f = open();
    TdlgStockChange dlg(f.dm());
    dlg.show();
    shoot(&dlg, "StockChange-LastChanges");
    // The handler is called directly instead of clicking the button, and the same dialog is then
    // pictured a second time.
    dlg.BitBtn1Click();
    shoot(&dlg, "StockChange-CostMemo");
}
