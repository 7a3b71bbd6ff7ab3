// Pictures of the item window's price rows after typed cascades and of the
// periodical offer dialog at 1366 x 768, for a person to look at; written to
// /tmp/shots/19. Not part of the test suite (it checks nothing).
#include "../ItemFixture.h"
#include "tests/support/WindowPictures.h"

#include "items/dlg_StockOfferPrice.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

namespace {

const QString Folder = "/tmp/shots/19";

void shoot(QWidget *w, const QString &name)
{
    testsupport::saveAsShown(w, Folder + "/" + name + ".png");
}

class Shots : public ItemTest {};

} // namespace

TEST_F(Shots, PriceLevels)
{
    QDir().mkpath(Folder);
    AMT_PICTURE = COS_PICTURE = "#,##0.00";
    RAT_PICTURE = "#,##0.00";
    QTY_PICTURE = "0.000";
    GENERAL_ROUNDING_CALCULATION = true;
    AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "STKSUP", "DELMAS"});
    for (const char *sql :
         {"INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('1.NORM', 'Normal price', 'U')",
          "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('2.MEMB', 'Member price', 'U')",
          "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('3.WHSL', 'Wholesale', 'W')"})
        db::exec(app, sql);
    // prices include a 7 % tax 1, so the tax columns show what is in each price
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_DESC, M_TAX_SYSTEM, M_RATE, M_ACTIVE, M_CALCULATION) "
                  "VALUES ('TAX1', 'Sales tax', '2', 7, 'T', '3')");
    addItem("A100");
    // There is no WHERE clause, so every item is changed; A100 is the only one at this point. An
    // item added above would need the code in the condition.
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Apple juice 1 litre carton', M_UNITCOST = 3.2, "
                  "M_LOCALCOST = 2.9, M_TAX1 = 'T'");
    setup("STOCK_LOG=T");
    TfrmStock &f = open();
    f.resize(1366, 768);
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    f.PageControl3->setCurrentWidget(f.TabSheet9);
    db::Table &p = *f.dm().tblStockPrice;
    // Each row is driven from a different field, so the picture shows prices entered as markup,
    // price, markdown and profit. The two 2.MEMB rows differ in quantity: 1 of 1 and 2 of 3.
    const struct {
        const char *level;
        int qty, ofQty;
        const char *field, *text;
    } rows[] = {{"1.NORM", 1, 1, "M_MARKUP", "40"},
                {"2.MEMB", 1, 1, "M_PRICE", "4.20"},
                {"2.MEMB", 2, 3, "M_MARKDOWN", "25"},
                {"3.WHSL", 1, 1, "M_PROFIT", "0.80"}};
    for (const auto &r : rows) {
        p.append();
        // Level and quantities go in before the typed field, so that whatever is worked out from
        // that field finds them already set.
        p["M_LEVEL"].setText(r.level);
        p["M_OFQTY"].setValue(r.ofQty);
        p["M_QTY"].setValue(r.qty);
        p[r.field].setText(r.text);
        // Only the row with 2 of 3 has an "of" quantity above 1 and gets "R"; the other three get
        // "N".
        p["M_MIX_MATCH"].setValue(r.ofQty > 1 ? "R" : "N");
        // The level is turned into a QString to compare its text; "==" on two char pointers would
        // compare addresses.
        if (QString(r.level) == "1.NORM")
            p["M_DISCPERC"].setText("10");
        p.post();
    }
    // Returns to the first row, because the offer dialog opened below works on this same table.
    p.first();
    shoot(&f, "PriceLevel-Cascades");

    TdlgStockOfferPrice dlg(*f.dm().tblStockPrice, &f);
    db::Table &offers = dlg.tblOfferPrice();
    offers.append();
    // The three discounts fit the 1.NORM row: cost 3.2 plus 40 % is 4.48, 15 % of that is 0.67,
    // and 4.48 - 0.67 leaves 3.81.
    offers["M_DISCPERC"].setText("15");
    offers["M_DISCAMT"].setText("0.67");
    offers["M_DISCPRICE"].setText("3.81");
    offers["M_DATEACTIVE"].setValue("T");
    offers["M_DATEFROM"].setValue(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    offers["M_DATETO"].setValue(QDateTime(QDate(2024, 6, 30), QTime(0, 0)));
    offers["M_TIMEACTIVE"].setValue("F");
    // 30 December 1899 is day zero of the OLE date format, used here as the date part of a plain
    // time of day. The pair covers 00:00 to 23:59.
    offers["M_TIMEFROM"].setValue(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    offers["M_TIMETO"].setValue(QDateTime(QDate(1899, 12, 30), QTime(23, 59)));
    offers["M_MIX_MATCH"].setValue("N");
    offers.post();
    dlg.show();
    shoot(&dlg, "StockOfferPrice");
}
