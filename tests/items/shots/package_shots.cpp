// Pictures of the package windows for a person to look at: the package
// window with three components, the package price at a level, the packaging
// utilities of a component and the package entry; written to /tmp/shots/20.
// Not part of the test suite (it checks nothing).
#include "../ItemFixture.h"
#include "tests/support/WindowPictures.h"

#include "items/PackageRules.h"
#include "items/dlg_CalPrice.h"
#include "items/dlg_PackageMain.h"
#include "items/dlg_UpdPkgCost.h"
#include "items/frm_Stock_Pkg.h"
#include "platform/db/Field.h"
#include "shell/LookCboDlg2.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const QString Folder = "/tmp/shots/20";

class Shots : public ItemTest {
protected:
    // The fixture's own SetUp runs first because the lines below already use its database and its
    // main window.
    void SetUp() override
    {
        ItemTest::SetUp();
        QDir().mkpath(Folder);
        AMT_PICTURE = "#,##0.00";
        COS_PICTURE = "#,##0.00";
        QTY_PICTURE = "#,##0.000";
        DerivePictureDigits();
        AUTO_ADD_DEFINED_PRICE_LEVEL = "F";
        grant({"CHGMAS", "DELMAS"});
        // Two packages, HAMPER01 and GIFT02, and three plain items that serve as their components.
        // The hamper's own cost is 0, while its components cost 2 x 3.85 + 3 x 4.2 + 12.75 =
        // 33.05.
        const struct {
            const char *code, *type, *desc;
            double cost;
        } items[] = {{"HAMPER01", "HM", "Christmas hamper, large wicker basket", 0},
                     {"GIFT02", "CP", "Tea and biscuit gift box", 18.4},
                     {"TEA100", "NM", "Ceylon black tea 100 bags", 3.85},
                     {"BISC250", "NM", "Butter biscuits 250 g tin", 4.2},
                     {"WINE750", "NM", "Red wine, Shiraz 750 ml", 12.75}};
        // The one cost is bound twice, as unit cost and as order cost, so the two never differ in
        // these pictures.
        for (const auto &i : items) {
            addItem(i.code, i.type);
            db::exec(app, "UPDATE MAS_STOCK SET M_DESC = ?, M_UNITCOST = ?, M_ORDERCOST = ?, M_STOCKPACK = 'PCS' "
                          "WHERE M_PLUCODE = ?",
                     {QString(i.desc), i.cost, i.cost, QString(i.code)});
        }
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_ODESC) VALUES ('1.NORM', 'Normal price', 'Retail')");
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_ODESC) VALUES ('2.MEMB', 'Member price', 'Club')");
        // Every component has a price at level 1.NORM, so the hamper's parts come to 2 x 5.5 + 3 x
        // 6.9 + 19.9 = 51.6 there. At 2.MEMB only the tea has a price.
        for (const auto &[code, level, price] :
             {std::tuple{"TEA100", "1.NORM", 5.5}, std::tuple{"BISC250", "1.NORM", 6.9},
              std::tuple{"WINE750", "1.NORM", 19.9}, std::tuple{"TEA100", "2.MEMB", 4.95}})
            db::exec(app,
                     "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, "
                     "M_PRICE) VALUES (?, ?, ?, ?, 1, 1, ?)",
                     {QString(code), QString(code), QString(code) + "-" + code, QString(level), price});
        // The first three columns name the package and the M_HM columns its component. The keys
        // start from a QString because the tuple holds plain char pointers, which cannot be joined
        // with "+" directly.
        for (const auto &[package, item, qty] :
             {std::tuple{"HAMPER01", "TEA100", 2.0}, std::tuple{"HAMPER01", "BISC250", 3.0},
              std::tuple{"HAMPER01", "WINE750", 1.0}, std::tuple{"GIFT02", "TEA100", 1.0},
              std::tuple{"GIFT02", "BISC250", 1.0}})
            db::exec(app,
                     "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE, "
                     "M_HMPLULINKID, M_QTY) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {QString(package), QString(package), QString(package) + "-" + package, QString(item),
                      QString(item), QString(item) + "-" + item, qty});
        window->resize(1366, 768);
        window->show();
    }
    // The package window goes before the fixture is taken down, so it does not outlive the
    // databases and the main window that the fixture provides. Deleting a null pointer does
    // nothing, so a test that never opened it is fine.
    void TearDown() override
    {
        delete frmStock_Pkg;
        ItemTest::TearDown();
    }
};

} // namespace

TEST_F(Shots, PackageWindows)
{
    TfrmStock &f = open();
    // Makes the hamper the current item, which the two commands below work on.
    f.dm().tblStock->locate("M_PLUCODE", "HAMPER01");
    f.ToolButton5->click();
    QApplication::processEvents();
    // If the click opened no package window, its two pictures are left out and the run goes on
    // with the others.
    if (frmStock_Pkg) {
        testsupport::saveAsShown(window.get(), Folder + "/StockPkg-InMainWindow.png");
        testsupport::saveAsShown(frmStock_Pkg, Folder + "/StockPkg.png");
    }
    // TearDown deletes through the same pointer, so it must read null once this window is gone.
    delete frmStock_Pkg;

    f.cxButton1->click();
    if (auto *price = window->findChild<TdlgCalPrice *>()) {
        // findData searches the stored codes, not the visible text, and gives -1 for an unknown
        // code, which would leave the box without a selection.
        price->wwDBLookupCombo1->setCurrentIndex(price->wwDBLookupCombo1->findData("1.NORM"));
        // Setting the index in code opens and closes no list, so the handler for the closing list
        // is called by hand.
        price->wwDBLookupCombo1CloseUp();
        testsupport::saveDialogPicture(price, Folder + "/CalPrice.png");
        price->close();
    }

    // The tea is a component of both packages, unlike the wine, which is only in the hamper.
    f.dm().tblStock->locate("M_PLUCODE", "TEA100");
    {
        TdlgUpdPkgCost utilities(f.dm(), &f);
        utilities.show();
        // Needs at least one row in the list: topLevelItem(0) returns null for an empty one.
        utilities.ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
        testsupport::saveDialogPicture(&utilities, Folder + "/UpdPkgCost.png");
        // Mode "A" gets an empty package code, which is typed in below. Both entry dialogs use the
        // rules object of the utilities window; as locals they are destroyed before it, in reverse
        // order of creation.
        TdlgPackageMain add(f.dm(), utilities.utilities(), "A", "TEA100-TEA100", QString(), 1, &utilities);
        add.show();
        // setText does not move the focus, so the handler for leaving the field is called by hand
        // on the next line.
        add.wwDBLookupCombo1->edit()->setText("GIFT02");
        add.wwDBLookupCombo1Exit();
        testsupport::saveDialogPicture(&add, Folder + "/PackageMain-A.png");
        // Mode "M" starts from an existing row instead: HAMPER01 with a quantity of 2, as inserted
        // in SetUp.
        TdlgPackageMain change(f.dm(), utilities.utilities(), "M", "TEA100-TEA100", "HAMPER01", 2, &utilities);
        change.show();
        testsupport::saveDialogPicture(&change, Folder + "/PackageMain-M.png");
    }
}
