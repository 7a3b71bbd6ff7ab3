// Pictures of the stock range entry screen for a person to look at (not a
// test): as it opens over the main window (1366 x 768), then with a brand
// range built and quantities typed. They go to $SHOTS_FOLDER or
// /tmp/shots/main-window.
#include "sales/SalesKinds.h"
#include "sales/dlg_StockEntry.h"
#include "sales/dm_Sales.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableView>

using namespace sales;

// Needs nothing beyond the program fixture; the rows and the held delivery are made inside the
// test.
class StockEntryShots : public ProgramTest {};

TEST_F(StockEntryShots, RangeScreen)
{
    DEFAULT_STORE = "S01";
    window->UserCode = "U1";
    window->UserGroup = "G1";
    // The session is started with the same user and group as the main window, before a document is
    // created.
    BeginSession("U1", "G1");
    RegisterSalesKinds();
    db::Database sys = env.db("POSSYS"), app = env.db("POSAPP"), stk = env.db("POSSTK");
    db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                  " M_DOCUMENT_UPDATE) VALUES ('S01', 'Main Store', 'P1', 'T', 'F', '')");
    db::exec(app, "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Harbour Cafe', 'P1')");
    // The last brand has an empty second description, so the data covers that case too.
    const char *brands[][3] = {{"BAK", "Baker's Choice", "Roti"}, {"FRM", "Farm Fresh", "Segar"},
                               {"GLD", "Golden Grain", "Emas"}, {"SUN", "Sunrise Foods", ""}};
    for (const auto &b : brands)
        db::exec(app, "INSERT INTO MAS_BRAND (M_CODE, M_DESC, M_ODESC) VALUES (?, ?, ?)", {b[0], b[1], b[2]});
    // Inserted once and named by every stock row below as its default supplier.
    db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_SHORTDESC) VALUES ('SUP01', 'Northern Mills Sdn Bhd', 'N. Mills')");
    const char *names[] = {"Rice 5kg",     "Cooking Oil 2L", "Sugar 1kg",     "Flour 1kg",      "Wholemeal Bread",
                           "Butter 250g", "Fresh Milk 1L",  "Eggs (10)",     "Oats 500g",      "Corn Flakes 375g",
                           "Honey 500g",  "Jam Strawberry", "Peanut Butter", "Instant Noodles", "Green Tea (25)"};
    const char *colours[] = {"", "", "", "", "WHITE", "", "", "BROWN", "", "", "", "RED", "", "CURRY", ""};
    // Fifteen items, FD1001 to FD1015, take the four brands in turn, so FD1001 and FD1005 are both
    // BAK. Every third item has size L. Cost starts at 1.5 and price at 2.9, both rising by 1,
    // which keeps them 1.4 apart.
    for (int i = 0; i < 15; ++i) {
        const QString code = QString("FD%1").arg(1001 + i);
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL,"
                 " M_BRAND, M_COLOR, M_SIZE, M_DEFAULT_SUPPLIER)"
                 " VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0,"
                 " ?, ?, ?, 'SUP01')",
                 {code, code + "-00", names[i], "95510" + QString::number(i), 1.5 + i, 1.5 + i, brands[i % 4][0],
                  colours[i], i % 3 == 0 ? "L" : ""});
        // The level P1 is the one passed to Prepare() below; a price stored under another level
        // would not belong to it.
        db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID, M_QTY,"
                      " M_OFQTY) VALUES (?, '00', 'P1', ?, ?, 1, 1)",
                 {code, 2.9 + i, code + "-00"});
    }
    TdmDelivery dm(sys, app, stk);
    // The screen receives the module and no document key, so the held delivery is created and made
    // current before the screen is built.
    dm.CurrentId = dm.NewSalesDocument();
    db::exec(stk, "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1' WHERE S_ID = ?", {dm.CurrentId});

    TdlgStockEntry entry(dm, window.get());
    entry.Prepare("O", "P1");
    testsupport::saveDialogOverMainWindow(*window, &entry, testsupport::mainWindowShot("StockEntry_Opened.png"));
    // The first range is ticked before its boxes are set. Positions 0 to 2 reach from BAK to GLD
    // if the box lists the brands by code; that leaves out SUN and gives 12 of the 15 items.
    entry.ticks[0]->setChecked(true);
    entry.fromBoxes[0]->setCurrentIndex(0);
    entry.toBoxes[0]->setCurrentIndex(2);
    entry.BitBtn1Click();
    // Quantities are set after the build, because they are addressed by the link keys of rows
    // already in the list. FD1001 and FD1002 belong to the first two brands. The second quantity
    // is negative, so the picture shows one of each sign.
    entry.list()->SetQuantity("FD1001-00", 12);
    entry.list()->SetQuantity("FD1002-00", -2);
    // The quantities went into the list past the model, so the model is reloaded before the grid
    // is pictured.
    entry.model()->reload();
    // Puts the cursor on the quantity cell of the third row, one that has no quantity typed.
    entry.wwDBGrid1->setCurrentIndex(entry.model()->index(2, StockEntryModel::Qty));
    testsupport::saveDialogOverMainWindow(*window, &entry, testsupport::mainWindowShot("StockEntry_Built.png"));
    // Pictures alone would not tell that the range came out empty; this makes such a run fail.
    EXPECT_GT(entry.model()->rowCount(), 0);
}
