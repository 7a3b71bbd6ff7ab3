// Pictures of the item tools (copy of an item, store activation wizard,
// re-order levels by store type) and the item window's Store Ordering page,
// for a person to look at; written to /tmp/shots/21. Not part of the test
// suite (it checks nothing).
#include "../ItemFixture.h"
#include "tests/support/WindowPictures.h"

#include "items/ItemCommands.h"
#include "items/ItemTools.h"
#include "items/dlg_ActivateStock.h"
#include "items/dlg_CopyRec.h"
#include "items/dlg_StoreReOrdN.h"
#include "platform/db/Field.h"

#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

const QString Folder = "/tmp/shots/21";

class Shots : public ItemTest {
protected:
    // Builds an uneven sample on purpose of the tools: A100 has prices, a supplier, balances and
    // re-order levels, while B200 gets only a description and a cost. Three of the six stores,
    // S004 to S006, get no row for A100.
    void fill()
    {
        db::Database sys = env.db("POSSYS");
        const char *types[][2] = {{"HYPER", "Hypermarkets"}, {"MALL", "Shopping mall outlets"}, {"TOWN", "Town shops"}};
        // The codes are used again as M_TYPE of the stores below. HYPER, MALL and TOWN each end up
        // with two stores, for example S001 and S005 for HYPER.
        for (const auto &t : types)
            db::exec(sys, "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES (?, ?)", {QString(t[0]), QString(t[1])});
        const char *stores[][4] = {{"S001", "Kedai Maju Damansara", "KL", "HYPER"},
                                   {"S002", "Kedai Maju Bangsar", "KL", "MALL"},
                                   {"S003", "Kedai Maju Ipoh Garden", "NORTH", "TOWN"},
                                   {"S004", "Kedai Maju Penang Gurney", "NORTH", "MALL"},
                                   {"S005", "Kedai Maju Johor Bahru", "SOUTH", "HYPER"},
                                   {"S006", "Kedai Maju Melaka Raya", "SOUTH", "TOWN"}};
        // The default price '1' is the same for the six stores and is one of the levels that A100
        // gets a price for further down.
        for (const auto &s : stores)
            db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_REGION, M_TYPE, M_DEFAULTPRICE) VALUES (?, ?, ?, ?, '1')",
                     {QString(s[0]), QString(s[1]), QString(s[2]), QString(s[3])});
        db::exec(sys, "INSERT INTO MAS_STORE_DEPARTMENT (M_CODE, M_DESC, M_ODESC) VALUES ('FRESH', 'Fresh food', 'Chilled and frozen')");
        addItem("A100");
        addItem("B200");
        db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Jasmine rice 5kg bag', M_UNITCOST = 18.426 WHERE M_PLUCODE = 'A100'");
        db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Basmati rice 5kg bag', M_UNITCOST = 21.5 WHERE M_PLUCODE = 'B200'");
        for (const char *level : {"1", "2", "3"})
            db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE) "
                          "VALUES ('A100', 'A100', 'A100-A100', ?, 24.9)", {QString(level)});
        db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) "
                      "VALUES ('A100', 'A100', 'A100-A100', 'SUP001')");
        // The same order quantity 10 and levels 5, 20 and 60 go into both the balance row and the
        // re-order row of a store, so change both together. The balance of 40 lies between the
        // normal level 20 and the maximum 60.
        for (const char *s : {"S001", "S002", "S003"}) {
            db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, M_ORDQTY, "
                          "M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL) VALUES (?, 'A100', 'A100', 'A100-A100', 40, 10, 5, 20, 60)",
                     {QString(s)});
            db::exec(app, "INSERT INTO MAS_STOCK_REORD (M_PLULINKID, M_STORE, M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL) "
                          "VALUES ('A100-A100', ?, 10, 5, 20, 60)", {QString(s)});
        }
    }
};

} // namespace

TEST_F(Shots, ItemTools)
{
    QDir().mkpath(Folder);
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "STKSUP", "STKBAL"});
    fill();
    TfrmStock &f = open();
    f.resize(1366, 768);
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    f.PageControl3->setCurrentWidget(f.cxTabSheet7);
    // The command object is looked up by its type among the window's children, as the test has no
    // direct access to it through a member.
    ItemCommands *c = f.findChild<ItemCommands *>();
    c->btnMovementClick();
    testsupport::saveWindowPicture(&f, Folder + "/ProductMaster-StoreOrdering.png");

    TdmStock &dm = f.dm();
    {
        // The data module's current record is shared by the dialogs below. Here it stands on B200
        // while the source A100 is named separately. The braces destroy each dialog before the
        // next block moves the record or opens another.
        dm.tblStock->locate("M_PLULINKID", QVariantList{QString("B200-B200")});
        TdlgCopyRec copy(dm, &f);
        copy.SetSource("A100-A100", "A100", "Jasmine rice 5kg bag");
        testsupport::saveDialogPicture(&copy, Folder + "/CopyRecord.png");
        // The answer has to be waiting before the handler runs, because the question comes up
        // inside BitBtn1Click and nobody is there to press a button.
        env.dialogs().answer(ui::Yes);
        copy.show();
        copy.BitBtn1Click();
    }
    {
        // Back to A100, since only this item has re-order rows in the sample; on B200 the dialog
        // would have no stored levels to start from.
        dm.tblStock->locate("M_PLULINKID", QVariantList{QString("A100-A100")});
        TdlgStoreReOrdN levels(dm, &f);
        testsupport::saveDialogPicture(&levels, Folder + "/ReOrderLevel.png");
    }
    {
        // One wizard object is walked through its four steps. Each picture is taken after the Next
        // handler returns, so the order of calls decides which step a file shows.
        TdlgActivateStock wizard(dm, &f);
        testsupport::saveDialogPicture(&wizard, Folder + "/ActivateStock-1-Selection.png");
        // Picks the first entry of the list, whatever it is, before the first Next; the pictures
        // of the later steps depend on this choice.
        wizard.wwDBLookupCombo1->setCurrentIndex(0);
        wizard.btnNextClick();
        testsupport::saveDialogPicture(&wizard, Folder + "/ActivateStock-2-Candidates.png");
        wizard.btnNextClick();
        testsupport::saveDialogPicture(&wizard, Folder + "/ActivateStock-3-Confirmation.png");
        // Only the third Next gets an answer prepared. It is the step from the confirmation to the
        // log, and the answer must be in place before the call.
        env.dialogs().answer(ui::Yes);
        wizard.btnNextClick();
        testsupport::saveDialogPicture(&wizard, Folder + "/ActivateStock-4-Log.png");
    }
}
