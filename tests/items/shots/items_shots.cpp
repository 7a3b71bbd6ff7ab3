// Pictures of the item window at 1366 x 768 over a sample catalogue, for a
// person to look at; written to /tmp/shots/16. Not part of the test suite
// (it checks nothing).
#include "../ItemCatalogue.h"
#include "../ItemFixture.h"

#include "tests/support/MainWindowPictures.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

namespace {

const QString Folder = "/tmp/shots/16";

// Handling one batch of events can queue another, such as a repaint after a layout. Several rounds
// let these follow-ups run, and the fixed count means a widget that keeps posting events cannot
// hold up the run.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Renders the widget itself with grab(), so the window need not be on the screen. The picture has
// the widget's own size, which is why the test resizes the window first.
void shoot(QWidget *w, const QString &name)
{
    settle();
    w->grab().save(Folder + "/" + name + ".png");
}

class Shots : public ItemTest {};

} // namespace

TEST_F(Shots, ProductMaster)
{
    QDir().mkpath(Folder);
    AMT_PICTURE = "#,##0.00";
    COS_PICTURE = "#,##0.00";
    QTY_PICTURE = "0.000";
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "STKSUP", "STKBAL", "STKPWP"});
    // Eleven statements, run one by one. The three tax inserts are each written as two adjacent
    // literals that the compiler joins; a comma between the halves would turn them into two broken
    // statements.
    for (const char *sql :
         {"INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('BR0', 'Kedai Maju House Brand')",
          "INSERT INTO MAS_CATEGORY (M_CODE, M_DESC) VALUES ('CA0', 'Beverages')",
          "INSERT INTO MAS_GROUP (M_CODE, M_DESC) VALUES ('GR0', 'Juices and Drinks')",
          "INSERT INTO MAS_DEPARTMENT (M_CODE, M_DESC) VALUES ('DP0', 'Grocery')",
          "INSERT INTO MAS_MEASUREMENT (M_CODE, M_DESC) VALUES ('UNIT', 'Unit')",
          "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('1.NORM', 'Normal price', 'U')",
          "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('2.MEMB', 'Member price', 'U')",
          "INSERT INTO MAS_TAX (M_CODE, M_DESC, M_TAX_SYSTEM, M_RATE, M_ACTIVE, M_CALCULATION) "
          "VALUES ('TAX1', 'Sales Tax 6%', '2', 6, 'T', '1')",
          "INSERT INTO MAS_TAX (M_CODE, M_DESC, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, "
          "M_RATE, M_ACTIVE) VALUES ('G1', 'Standard rated', '1', 'SR', 'O', 'S', 6, 'T')",
          "INSERT INTO MAS_TAX (M_CODE, M_DESC, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, "
          "M_RATE, M_ACTIVE) VALUES ('G2', 'Taxable purchase', '1', 'TX', 'I', 'S', 6, 'T')",
          "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP001', 'Fresh Farms Supplies Sdn Bhd')"})
        db::exec(app, sql);
    // Stores live in the POSSYS database, not in the item database. The default price names the
    // level '1.NORM' inserted above.
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('S001', 'Kedai Maju Damansara', '1.NORM')");
    testsupport::FillItemCatalogue(app, stk, 2000, DEFAULT_STORE);
    // Relies on the catalogue just filled holding an item I000000. An UPDATE that matches no row
    // raises no SQL error, so a changed code pattern would show only in the pictures.
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Apple juice 1 litre carton', M_STOCKPACK = 'UNIT' "
                  "WHERE M_PLUCODE = 'I000000'");
    // The figures belong together: a price of 4.5 with a profit of 4.0 means a cost of 0.5, so the
    // markup is 4.0 / 0.5 = 800 % and the markdown 4.0 / 4.5 = 88.89 %. Change one and the others
    // must follow.
    db::exec(app,
             "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE, "
             "M_PROFIT, M_MARKUP, M_MARKDOWN, M_MIX_MATCH, M_DATEACTIVE, M_TIMEACTIVE) VALUES "
             "('I000000', 'I000000', 'I000000-I000000', ?, 1, 1, ?, ?, ?, ?, 'N', 'F', 'F')",
             {"1.NORM", 4.5, 4.0, 800.0, 88.89});
    db::exec(app,
             "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST) "
             "VALUES ('I000000', 'I000000', 'I000000-I000000', 'SUP001', 0.45)");
    setup("STOCK_LOG=T\r\nSERIAL_NUMBER=T");
    TfrmStock &f = open();
    f.resize(1366, 768);
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    shoot(&f, "ProductMaster-Browse");
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    // Pairs each page with the name used in its picture files. The table is used twice, for the
    // window alone and again inside the main window, so a page added here gets three more
    // pictures.
    const struct {
        QWidget *page;
        const char *name;
    } pages[] = {{f.TabSheet6, "Information"}, {f.TabSheet9, "PriceLevel"},   {f.TabSheet10, "SupplierLink"},
                 {f.cxTabSheet7, "StoreOrdering"}, {f.cxTabSheet3, "StockInformation"}, {f.cxTabSheet4, "StoreShelf"},
                 {f.TabSheet7, "Other"},           {f.TabSheet8, "IncomingPO"}};
    // Only the inner page control is turned here. The outer one has to stay on TabSheet2, set
    // above, or the pictures would show the browse page each time.
    for (const auto &p : pages) {
        f.PageControl3->setCurrentWidget(p.page);
        shoot(&f, QString("ProductMaster-") + p.name);
    }
    // the same window where the main window leaves room for it
    f.resize(1366, 600);
    f.PageControl3->setCurrentWidget(f.TabSheet6);
    shoot(&f, "ProductMaster-Information-600");

    // in the main window beside the navigation bar, every page as opened and
    // maximised
    window->resize(1366, 768);
    window->show();
    // Puts the item window into the main window's area. The subWindow() calls below need this to
    // have happened.
    window->mdi()->show(&f);
    for (const auto &p : pages) {
        f.PageControl3->setCurrentWidget(p.page);
        // Undoes the maximised state that the previous page's second picture left behind; without
        // it only the first page could be pictured at its normal size.
        f.subWindow()->showNormal();
        testsupport::saveAsShown(window.get(), testsupport::mainWindowShot(QString("ProductMaster-") + p.name +
                                                                           "_InMainWindow.png"));
        f.subWindow()->showMaximized();
        testsupport::saveAsShown(window.get(), testsupport::mainWindowShot(QString("ProductMaster-") + p.name +
                                                                           "_InMainWindow_Maximised.png"));
    }
    // The window is still maximised from the last turn of the loop, so the browse picture can
    // carry "Maximised" in its name without another call.
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    testsupport::saveAsShown(window.get(), testsupport::mainWindowShot("ProductMaster-Browse_InMainWindow_Maximised.png"));
}
