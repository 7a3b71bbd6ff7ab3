// Pictures of the attribute-and-size window, the attribute-and-size grid in
// both modes and the purchase-with-purchase window at 1366 x 768, for a
// person to look at; written to /tmp/shots/20. Not part of the test suite.
#include "../ColourSizeFixture.h"
#include "tests/support/WindowPictures.h"

#include "items/dlg_AttrSizeInput2.h"
#include "items/dm_Stock.h"
#include "items/frm_Stock_CS.h"
#include "items/frm_Stock_PWP.h"
#include "platform/db/Field.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QTabWidget>
#include <QTableView>

namespace {

const QString Folder = "/tmp/shots/20";
// Order matters: the position of a name, counted from 1, becomes its number in the item keys, so
// Red is 001 and Black is 004.
const QStringList Attrs{"Red", "Navy Blue", "White", "Black"};
const QStringList Sizes{"XS", "S", "M", "L", "XL", "XXL"};

class Shots : public MatrixItemsTest {
protected:
    void SetUp() override
    {
        MatrixItemsTest::SetUp();
        QDir().mkpath(Folder);
        grant({"CHGMAS", "CHGPRI", "STKPRI", "STKINF", "DELMAS"});
        // Begun after the grants so that the windows opened by the tests run with these rights.
        BeginSession(window->UserCode, window->UserGroup);
        addLevel("1.NORM");
        addLevel("2.MEMB");
        addChildren("2001", Attrs, Sizes);
        db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Polo shirt cotton' WHERE M_PLUCODE = '2001'");
        // Takes out size 6 with attribute 4, the black XXL, so that the matrix has one combination
        // without an item.
        db::exec(app, "DELETE FROM MAS_STOCK WHERE M_PLULINKID = '2001-2001-006-004'");
        int i = 0;
        for (int c = 1; c <= Sizes.size(); ++c)
            for (int r = 1; r <= Attrs.size(); ++r, ++i) {
                // Size comes before attribute in the key, each padded to three digits. With c = 3
                // and r = 2 this gives 2001-2001-003-002, the navy blue M, with cost 11.5, normal
                // price 22.9 and member price 20.5.
                const QString key = QString("2001-2001-%1-%2").arg(c, 3, 10, QChar('0')).arg(r, 3, 10, QChar('0'));
                // This item was deleted above; skipping it avoids adding prices for a key that has
                // no item.
                if (key == "2001-2001-006-004")
                    continue;
                db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = ? WHERE M_PLULINKID = ?", {8.5 + c, key});
                // Each remaining item gets a normal price, but attribute 3, White, gets no member
                // price, so the pictures include items priced at one level only.
                addPrice(key, "1.NORM", 19.9 + c);
                if (r != 3)
                    addPrice(key, "2.MEMB", 17.5 + c);
            }
        // The names are stored one per line, attributes in M_ROW and sizes in M_COLUMN.
        db::exec(app, "INSERT INTO MAS_COLORSIZE (M_CODE, M_DESC, M_ROW, M_COLUMN) VALUES ('CS01', 'Shirts', ?, ?)",
                 {Attrs.join("\r\n"), Sizes.join("\r\n")});
        addItem("1001");
        addItem("1002");
        addItem("PK1", "HM");
    }
};

} // namespace

TEST_F(Shots, ColourSizeWindow)
{
    TfrmStock &f = open();
    // The window is made on f.dm(), so its stock table must stand on the parent item first.
    ASSERT_TRUE(f.dm().tblStock->locate("M_PLULINKID", "2001-2001"));
    TfrmStock_CS w(f.dm());
    w.resize(1366, 768);
    w.show();
    testsupport::saveAsShown(&w, Folder + "/stockcs_setup.png");
    w.TabControl1->setCurrentIndex(1);
    testsupport::saveAsShown(&w, Folder + "/stockcs_matrix_names.png");
    // The number is the button's id in the group, not its position. QButtonGroup returns null for
    // an id it lacks, so changed ids would make this line crash.
    w.choices->button(2)->click();
    w.StringGrid1->setCurrentIndex(w.matrix->index(1, 2));
    testsupport::saveAsShown(&w, Folder + "/stockcs_matrix_cost.png");
    w.choices->button(14)->click();
    // Opens the editor of the cell, so that the picture shows it in use.
    w.StringGrid1->edit(w.matrix->index(1, 2));
    testsupport::saveAsShown(&w, Folder + "/stockcs_matrix_yesno.png");
    w.TabControl1->setCurrentIndex(2);
    testsupport::saveAsShown(&w, Folder + "/stockcs_linear.png");
}

TEST_F(Shots, ColourSizeWindowBeforeCreate)
{
    // Cleared before open(), so that the item window loads the parent in this state.
    db::exec(app, "UPDATE MAS_STOCK SET M_CS = NULL WHERE M_PLULINKID = '2001-2001'");
    TfrmStock &f = open();
    ASSERT_TRUE(f.dm().tblStock->locate("M_PLULINKID", "2001-2001"));
    TfrmStock_CS w(f.dm());
    w.resize(1366, 768);
    w.show();
    testsupport::saveAsShown(&w, Folder + "/stockcs_precreate.png");
    TdlgCSModify m("ADD SIZE");
    testsupport::saveDialogPicture(&m, Folder + "/csmodify.png");
}

TEST_F(Shots, AttrSizeGrid)
{
    TdlgAttrSizeInput2 pkg(app, "PKG", "2001");
    // Calls the edit handler directly in place of typing into a cell.
    pkg.CellEdited(1, 2, 1);
    pkg.CellEdited(2, 3, 1500);
    testsupport::saveDialogPicture(&pkg, Folder + "/attrsize_pkg.png");
    TdlgAttrSizeInput2 offer(app, "PWPAMT", "2001");
    offer.wwDBLookupCombo1->setCurrentIndex(offer.wwDBLookupCombo1->findData("2.MEMB"));
    // Setting the index from code does not close a drop-down list, so the handler for that is
    // called by hand, before the prices are entered.
    offer.wwDBLookupCombo1CloseUp();
    offer.CellEdited(1, 1, 15);
    offer.CellEdited(2, 2, 16.5);
    testsupport::saveDialogPicture(&offer, Folder + "/attrsize_offer.png");
}

TEST_F(Shots, PurchaseWithPurchase)
{
    TfrmStock_PWP w(app);
    PwpRules &r = w.rules();
    for (const auto &[code, desc, from, to] : {std::tuple{"P01", "Spend 50 get a mug", 50.0, 99.99},
                                               std::tuple{"P02", "Spend 100 get a towel", 100.0, 1000.0}}) {
        // The offers are entered before w.show(), so the tables must already be open once the
        // window has been constructed.
        r.tblPAmt->append();
        (*r.tblPAmt)["M_CODE"].setText(code);
        (*r.tblPAmt)["M_DESC"].setText(desc);
        (*r.tblPAmt)["M_PRICEFROM"].setValue(from);
        (*r.tblPAmt)["M_PRICETO"].setValue(to);
        r.tblPAmt->post();
    }
    // The loop leaves the offer posted last as the current one. Going back to the first puts both
    // items below under that offer, which is also the one current in the picture.
    r.tblPAmt->first();
    for (const char *code : {"1001", "1002"}) {
        r.tblPAmtStk->append();
        (*r.tblPAmtStk)["M_PLUCODE"].setText(code);
        (*r.tblPAmtStk)["M_PRICE"].setValue(4.9);
        r.tblPAmtStk->post();
    }
    w.resize(1366, 768);
    w.show();
    testsupport::saveAsShown(&w, Folder + "/pwp.png");
}
