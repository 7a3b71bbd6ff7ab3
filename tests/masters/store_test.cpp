/*
 * Drives the store window and its department dialog as a user would, through navigator buttons,
 * typed keys and label clicks, and then checks the result in the databases, the recorded message
 * boxes, the stamps and the log. Rights, register settings and rows are put in place before a
 * window is built, and answers to questions are queued before the click that asks them. Stores,
 * their re-order groups and store departments live in POSSYS; price levels, suppliers, terminals
 * and item departments in POSAPP, so several tests follow one action across both. The fixture's
 * fixed clock makes the saved times comparable.
 */
#include "MastersFixture.h"

#include "masters/dlg_StoreDepartment.h"
#include "masters/frm_Store.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DataGrid.h"
#include "tests/support/RunProbe.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

using Nav = TDBNavigator;

// Starts each test with one price level, P1, and known values for the global settings. No store
// exists until a test adds one, either through the window or with addStore().
class StoreTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // These are globals shared by all tests in the program, so they are set here and put back
        // in TearDown; the terminal test switches BIR_ENABLE on.
        STORE_LEN = 4;
        BIR_ENABLE = "F";
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('P1', 'Retail')");
        // The function holds a pointer to the fixture and reads its member at every call, so a
        // changed time takes effect at once. It may be called only while the fixture exists.
        SetClockForTests([this] { return now; });
    }
    void TearDown() override
    {
        STORE_LEN = 4;
        BIR_ENABLE = "F";
        MastersTest::TearDown();
    }

    // Writes the row directly, past the window's checks, stamps and log. The price level is the
    // one from SetUp, so the store is one the window would accept for saving.
    void addStore(const QString &code)
    {
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES (?, ?, 'P1')",
                 {code, "Store " + code});
    }
    void addOrderGroup(const QString &store, const QString &dept, const QString &group)
    {
        db::exec(env.db("POSSYS"),
                 "INSERT INTO MAS_STORE_ORDERGROUP (M_STORE, M_STORE_DEPARTMENT, M_STORE_GROUP) VALUES (?, ?, ?)",
                 {store, dept, group});
    }
    // "DEPT=GROUP" of a store's re-order groups, by department.
    QStringList orderGroups(const QString &store)
    {
        QStringList list;
        for (const db::Row &r : db::rows(env.db("POSSYS"),
                                         "SELECT M_STORE_DEPARTMENT, M_STORE_GROUP FROM MAS_STORE_ORDERGROUP "
                                         "WHERE M_STORE = ? ORDER BY M_STORE_DEPARTMENT",
                                         {store}))
            list << r.at(0).toString() + "=" + r.at(1).toString();
        return list;
    }
    // Sends key presses that carry text but no key code, straight to the widget. Setting the
    // field's value instead would pass by the edit box, and with it the length limit and the
    // change to capitals that the test wants to see.
    void typeKeys(QWidget *edit, const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &key);
        }
    }

    // The time that stamps, supplier updates and terminal dates are compared with.
    QDateTime now{QDate(2024, 11, 5), QTime(10, 30)};
};

} // namespace

TEST_F(StoreTest, ANewStoreTakesThePresetsAndNeedsAPriceLevel)
{
    grant({"CHGMAS"});
    TfrmStore frm;
    db::Table &t = frm.tblStore();
    QStringList tabs;
    for (int i = 0; i < frm.PageControl1->count(); ++i)
        tabs << frm.PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Browse", "Record", "POS Counter", "Api Settings"}));
    // The window isn't shown in this test, and a child of an unshown window reports itself as not
    // visible in any case. isHidden() tells whether the panel itself was hidden.
    EXPECT_TRUE(frm.pnlDocumentPreset->isHidden());
    EXPECT_FALSE(frm.copyToSupplier());

    frm.DBNavigator1->BtnClick(Nav::Insert);
    // ASSERT stops the test here if the insert was refused, since the checks below would say
    // nothing about a new record.
    ASSERT_EQ(t.state(), db::Dataset::State::Insert);
    // Each document type has its own preset, a 1 and a letter of its own, so a preset written to
    // the wrong field is noticed.
    const struct {
        const char *field;
        const char *preset;
    } presets[] = {{"M_QUOTATION", "1Q"}, {"M_ORDER", "1S"},  {"M_DELIVERY", "1D"}, {"M_PURCHASE", "1P"},
                   {"M_RECEIVE", "1R"},   {"M_ADJUST", "1A"}, {"M_RETURN", "1E"},   {"M_TRFIN", "1I"},
                   {"M_TRFOUT", "1O"},    {"M_STKTAKE", "1T"}, {"M_PRODUCE", "1C"}};
    for (const auto &p : presets)
        EXPECT_EQ(t[p.field].asString(), p.preset) << p.field;
    EXPECT_TRUE(frm.cbDefault->isChecked());
    EXPECT_EQ(t["M_TIN"].asString(), QString(20, '0'));
    frm.btnDocumentClick();
    EXPECT_FALSE(frm.pnlDocumentPreset->isHidden());
    EXPECT_EQ(frm.presetEdits.size(), 10);   // all but transfer in
    EXPECT_EQ(frm.presetEdits.first()->text(), "1Q");

    // a fifth character does not go into the code
    frm.DBEdit1->setFocus();
    // Five characters are typed with STORE_LEN at 4: the s becomes a capital, 001 follows and the
    // 2 is dropped, which leaves S001.
    typeKeys(frm.DBEdit1, "s0012");
    EXPECT_EQ(t["M_CODE"].asString(), "S001");
    t["M_DESC"].setValue("Main Street");

    // A refused save must leave no trace: the record stays in insert state for correction, and
    // there is no row and no stamp.
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"No Price Level !\r\nPlease define the price level."});
    EXPECT_EQ(t.state(), db::Dataset::State::Insert);
    EXPECT_TRUE(codes("POSSYS", "MAS_STORE").isEmpty());
    EXPECT_TRUE(stamps().isEmpty());

    // Choosing the code has to bring the description along; "Retail" comes from the price level
    // inserted in SetUp.
    frm.cbPriceCode->choose("P1");
    EXPECT_EQ(frm.cbPriceDesc->currentText(), "Retail");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(codes("POSSYS", "MAS_STORE"), QStringList{"S001"});
    EXPECT_EQ(stamps().value("STOREX"), now);
    EXPECT_EQ(logCount("Post", "S001"), 1);
    // no supplier copy unless Register.ini asks for it
    EXPECT_TRUE(codes("POSAPP", "MAS_SUPPLIER").isEmpty());
    // The count is still one, the refusal from the first try, so the successful save showed no
    // message of its own.
    EXPECT_EQ(env.dialogs().texts().size(), 1);
}

// Two workstations on one store copied into the supplier master, both
// windows read before either saves: the first saves a new address, the
// second a new description; the supplier keeps both, and a column of the
// supplier neither store save changed keeps what it holds.
TEST_F(StoreTest, TwoSavesOfOneStoreEachCopyOnlyWhatTheyChanged)
{
    grant({"CHGMAS"});
    // The register is written before the window is built, here as in the next test. The block then
    // makes the store and its supplier copy through a window that is gone before the two under
    // test open.
    writeRegister("[STORE]\r\nCOPY_STORE_TO_SUPPLIER=T\r\n");
    {
        TfrmStore frm;
        db::Table &t = frm.tblStore();
        frm.DBNavigator1->BtnClick(Nav::Insert);
        t["M_CODE"].setValue("S002");
        t["M_DESC"].setValue("Corner");
        t["M_ADDR1"].setValue("1 Old Road");
        t["M_DEFAULTPRICE"].setValue("P1");
        frm.DBNavigator1->BtnClick(Nav::Post);
    }
    // Changes the supplier behind the store's back. A copy that wrote all its columns would put
    // the store's own telephone value over this one.
    db::exec(env.db("POSAPP"), "UPDATE MAS_SUPPLIER SET M_TEL = '555-9' WHERE M_CODE = 'S002'");
    // Both windows are open before either saves, so the second one read the address as "1 Old
    // Road". If its save copied the whole record, that old address would replace "2 New Road" in
    // the supplier.
    TfrmStore first, second;
    ASSERT_TRUE(first.tblStore().locate("M_CODE", "S002"));
    ASSERT_TRUE(second.tblStore().locate("M_CODE", "S002"));
    first.DBNavigator1->BtnClick(Nav::Edit);
    first.tblStore()["M_ADDR1"].setValue("2 New Road");
    first.DBNavigator1->BtnClick(Nav::Post);
    second.DBNavigator1->BtnClick(Nav::Edit);
    second.tblStore()["M_DESC"].setValue("Corner Shop");
    second.DBNavigator1->BtnClick(Nav::Post);
    // Neither save may end in a message; the second is not refused because the first came between.
    EXPECT_EQ(env.dialogs().texts(), QStringList());
    const db::Row supplier =
        db::rows(env.db("POSAPP"), "SELECT M_DESC, M_ADDR1, M_TEL FROM MAS_SUPPLIER WHERE M_CODE = 'S002'").at(0);
    EXPECT_EQ(supplier.at(0).toString(), "Corner Shop");
    EXPECT_EQ(supplier.at(1).toString(), "2 New Road") << "the first save's address is lost from the supplier";
    EXPECT_EQ(supplier.at(2).toString(), "555-9");
}

TEST_F(StoreTest, ASavedStoreIsCopiedIntoTheSupplierMasterWithBoundValues)
{
    grant({"CHGMAS"});
    writeRegister("[STORE]\r\nCOPY_STORE_TO_SUPPLIER=T\r\n");
    TfrmStore frm;
    ASSERT_TRUE(frm.copyToSupplier());
    db::Table &t = frm.tblStore();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    t["M_CODE"].setValue("S002");
    // The apostrophe here and the SQL text in the address would break a statement put together
    // from strings. With bound values they arrive in the supplier as typed, which the checks below
    // compare letter by letter.
    t["M_DESC"].setValue("O'Neil's Corner");
    t["M_ADDR1"].setValue("1 Quay'); DROP TABLE MAS_SUPPLIER; --");
    t["M_COMPREG"].setValue("REG-9");
    t["M_GST_NO"].setValue("GST-1");
    t["M_TEL"].setValue("555-1");
    t["M_PTC"].setValue("Contact Person With A Long Name");   // 31 characters; the supplier keeps 20
    t["M_DEFAULTPRICE"].setValue("P1");
    frm.DBNavigator1->BtnClick(Nav::Post);
    // The text after << is evaluated only when the check fails, and then there is at least one
    // message for last() to return.
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    // Runs the query anew at each call, so the checks after a later save see the current rows and
    // not an earlier result.
    const auto supplier = [&] {
        return db::rows(env.db("POSAPP"),
                        "SELECT M_DESC, M_ADDR1, M_REMARK, M_REG_NO, M_GST_NO, M_TEL, M_UPDATE, M_PTC FROM MAS_SUPPLIER "
                        "WHERE M_CODE = 'S002'");
    };
    ASSERT_EQ(supplier().size(), 1u);
    db::Row row = supplier().at(0);
    EXPECT_EQ(row.at(0).toString(), "O'Neil's Corner");
    EXPECT_EQ(row.at(1).toString(), "1 Quay'); DROP TABLE MAS_SUPPLIER; --");
    // The remark is set by the copy, as nothing in this test enters it. The company registration,
    // by contrast, moves from M_COMPREG to a column of another name, M_REG_NO.
    EXPECT_EQ(row.at(2).toString(), "POS_STORE");
    EXPECT_EQ(row.at(3).toString(), "REG-9");
    EXPECT_EQ(row.at(4).toString(), "GST-1");
    EXPECT_EQ(row.at(5).toString(), "555-1");
    EXPECT_EQ(row.at(6).toDateTime(), now);
    // The cut falls right after the blank that follows "With", and that blank is kept as the
    // twentieth character.
    EXPECT_EQ(row.at(7).toString(), "Contact Person With ");

    // a later save overwrites the same supplier
    frm.DBNavigator1->BtnClick(Nav::Edit);
    t["M_DESC"].setValue("Corner Shop");
    frm.DBNavigator1->BtnClick(Nav::Post);
    // Still one row: the second save changes the supplier it finds and doesn't add another.
    ASSERT_EQ(supplier().size(), 1u);
    EXPECT_EQ(supplier().at(0).at(0).toString(), "Corner Shop");

    // a copy that fails is shown; the store stays saved and the save logged
    db::exec(env.db("POSAPP"), "DROP TABLE MAS_SUPPLIER");
    frm.DBNavigator1->BtnClick(Nav::Edit);
    t["M_DESC"].setValue("Corner Shop 2");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_EQ(db::scalar(env.db("POSSYS"), "SELECT M_DESC FROM MAS_STORE WHERE M_CODE = 'S002'").toString(),
              "Corner Shop 2");
    EXPECT_EQ(logCount("Post", "S002"), 3);
}

TEST_F(StoreTest, TerminalsTakeTheirDefaultsAndTheTaxColumnsFollowTheSetting)
{
    grant({"CHGMAS"});
    addStore("S01");
    // The same steps run with the setting off and on. It is set before the window is built, as the
    // grid's columns are checked straight after.
    for (const bool bir : {false, true}) {
        SCOPED_TRACE(bir ? "BIR" : "no BIR");
        BIR_ENABLE = bir ? "T" : "F";
        // Both rounds add a terminal T1, so the one from the first round has to go or the second
        // would be refused as a duplicate.
        db::exec(env.db("POSAPP"), "DELETE FROM MAS_WORKSTATION");
        TfrmStore frm;
        // Columns 3 to 7 are the tax columns: hidden when the setting is off, shown when it is on.
        for (int c = 3; c <= 7; ++c)
            EXPECT_EQ(frm.dbgStoreTerminal->isColumnHidden(c), !bir) << c;
        db::Table &term = frm.tblStoreTerminal();
        frm.navStoreTerminal->BtnClick(Nav::Insert);
        ASSERT_EQ(term.state(), db::Dataset::State::Insert) << env.dialogs().last().toStdString();
        EXPECT_EQ(term["M_STORE"].asString(), "S01");
        EXPECT_EQ(term["M_WSTYPE"].asString(), "C");
        EXPECT_EQ(term["M_CONNECT"].asString(), "F");
        EXPECT_EQ(term["M_MIN"].asString(), QString(20, '0'));
        EXPECT_EQ(term["M_SERIAL"].asString(), QString(20, '0'));
        EXPECT_EQ(term["M_PTUISSUED"].asDate(), now.date());
        EXPECT_EQ(term["M_PTUVALID"].asDate(), now.date());
        if (bir) {
            // The field separates its lines with a carriage return alone, while the memo gives its
            // text back with line feeds, so the same message is expected in two forms.
            EXPECT_EQ(term["M_FOOTMSG"].asString(),
                      "THIS INVOICE/RECEIPT SHALL BE VALID\rFIVE (5) YEARS FROM THE DATE OF\rTHE PERMIT TO USE");
            EXPECT_EQ(frm.memFootMsg->toPlainText(),
                      "THIS INVOICE/RECEIPT SHALL BE VALID\nFIVE (5) YEARS FROM THE DATE OF\nTHE PERMIT TO USE");
        } else {
            EXPECT_TRUE(term["M_FOOTMSG"].isNull());
        }
        EXPECT_EQ(frm.dbgStoreTerminal->currentIndex().column(), 0);
        ui::DatasetModel *grid = ui::gridModel(frm.dbgStoreTerminal);
        // The code is entered through the grid's model, the way a cell editor does it, and not by
        // setting the field. The new row's cell in column 0 is already current, ready for typing.
        ASSERT_TRUE(grid->setData(grid->index(term.row(), 0), "T1", Qt::EditRole));
        frm.navStoreTerminal->BtnClick(Nav::Post);
        // Once saved, the code is locked. The insert that follows takes a code again.
        EXPECT_TRUE(term["M_CODE"].readOnly());
        // a second terminal of the same code is refused
        frm.navStoreTerminal->BtnClick(Nav::Insert);
        term["M_CODE"].setValue("T1");
        frm.navStoreTerminal->BtnClick(Nav::Post);
        EXPECT_EQ(env.dialogs().last(), "Found !\r\nCode already exist.");
        EXPECT_EQ(term.state(), db::Dataset::State::Insert);
        // The refused terminal is still in insert state, so it is cancelled before the window
        // closes. The messages are cleared as well, so the next round starts with none.
        frm.navStoreTerminal->BtnClick(Nav::Cancel);
        env.dialogs().clear();
    }
    // terminals write no stamp and no log line
    EXPECT_TRUE(stamps().isEmpty());
    EXPECT_EQ(logCount("Post"), 0);
}

TEST_F(StoreTest, ReorderGroupsAreCopiedPastedAndCleared)
{
    grant({"CHGMAS", "STOREG"});
    addStore("S01");
    addStore("S02");
    // The two stores overlap in D1, with different groups, and each has one department the other
    // lacks. Pasting S01 into S02 therefore shows a replacement, an addition and a group left
    // alone.
    addOrderGroup("S01", "D1", "G1");
    addOrderGroup("S01", "D2", "G2");
    addOrderGroup("S02", "D1", "G9");
    addOrderGroup("S02", "D3", "G3");
    TfrmStore frm;
    db::Table &t = frm.tblStore();
    EXPECT_FALSE(frm.pnlOrderGroup->isHidden());
    EXPECT_EQ(frm.lblOrderGroupTitle->text(), " Store Re-order Group :");
    ASSERT_TRUE(t.locate("M_CODE", "S01"));
    EXPECT_EQ(frm.lblOrderGroupCount->text(), "2");

    frm.lblCopyClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Copy Done !"});
    // Each entry is the department and the group joined by a comma, and it names no store, which
    // is what lets it be pasted into another one.
    EXPECT_EQ(frm.orderGroupClipboard(), (QStringList{"D1,G1", "D2,G2"}));

    // pasted into a store with a group for the same department: replaced
    ASSERT_TRUE(t.locate("M_CODE", "S02"));
    EXPECT_EQ(frm.lblOrderGroupCount->text(), "2");
    frm.lblPasteClick();
    EXPECT_EQ(env.dialogs().last(), "Paste Done !");
    // D1 changes from G9 to G1, D2 is new and D3 stays, so two and two groups make three. The
    // label and the window's own table must show the new count without being reopened.
    EXPECT_EQ(orderGroups("S02"), (QStringList{"D1=G1", "D2=G2", "D3=G3"}));
    EXPECT_EQ(frm.lblOrderGroupCount->text(), "3");
    EXPECT_EQ(frm.wwTableStoreOrderGroup().recordCount(), 3);

    // Clear All asks; No leaves the groups
    env.dialogs().clear();
    // The answer is queued before the click, because the question is asked and answered inside it.
    env.dialogs().answer(ui::No);
    frm.lblClearAllClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Are You Sure Want to Clear All ?"});
    EXPECT_EQ(orderGroups("S02").size(), 3);
    env.dialogs().answer(ui::Yes);
    frm.lblClearAllClick();
    EXPECT_EQ(env.dialogs().last(), "Clear All Done !");
    EXPECT_TRUE(orderGroups("S02").isEmpty());
    EXPECT_EQ(frm.lblOrderGroupCount->text(), "0");
    // Clearing concerns the current store alone; S01, from which the groups were copied, keeps
    // both of its own.
    EXPECT_EQ(orderGroups("S01").size(), 2);

    // the clipboard survives moving between stores; a store without groups has nothing to copy
    env.dialogs().clear();
    frm.lblCopyClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Access Denied !"});
    EXPECT_EQ(frm.orderGroupClipboard(), (QStringList{"D1,G1", "D2,G2"}));
}

TEST_F(StoreTest, TheReorderGroupPanelNeedsStoreg)
{
    grant({"CHGMAS"});
    TfrmStore frm;
    EXPECT_TRUE(frm.pnlOrderGroup->isHidden());
}

TEST_F(StoreTest, StoreDepartmentsAreCopiedFromTheItemDepartmentsOnce)
{
    grant({"STOREG"});
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_DEPARTMENT (M_CODE, M_DESC, M_ODESC) VALUES ('D1', 'Food', 'f')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_DEPARTMENT (M_CODE, M_DESC, M_ODESC) VALUES ('D2', 'Drink', 'd')");
    // D1 exists already under another description, so the test can tell a copy that skips known
    // codes from one that overwrites them.
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE_DEPARTMENT (M_CODE, M_DESC) VALUES ('D1', 'Kept as it is')");
    TfrmStore frm;   // without CHGMAS: the dialog follows STOREG only
    TdlgStoreDepartment dlg(frm.data(), &frm);
    EXPECT_EQ(dlg.windowTitle(), "Store Department");

    env.dialogs().answer(ui::No);
    dlg.lblCopyFromDepartmentClick();
    EXPECT_EQ(codes("POSSYS", "MAS_STORE_DEPARTMENT"), QStringList{"D1"});

    // The first run adds D2 and the second finds nothing left to add, yet both must end the same
    // way: same messages, same two codes, progress bar back at zero.
    for (int run = 0; run < 2; ++run) {
        env.dialogs().clear();
        env.dialogs().answer(ui::Yes);
        dlg.lblCopyFromDepartmentClick();
        EXPECT_EQ(env.dialogs().texts(),
                  (QStringList{"Are You Sure Want Copy From Department ?", "Copy From Department Done !"}));
        EXPECT_EQ(codes("POSSYS", "MAS_STORE_DEPARTMENT"), (QStringList{"D1", "D2"}));
        EXPECT_EQ(dlg.ProgressBar1->value(), 0);
        EXPECT_EQ(dlg.tblStoreDepartment().recordCount(), 2);
    }
    EXPECT_EQ(db::scalar(env.db("POSSYS"), "SELECT M_DESC FROM MAS_STORE_DEPARTMENT WHERE M_CODE = 'D1'").toString(),
              "Kept as it is");

    // a copy that fails says so and is not reported as done
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_DEPARTMENT (M_CODE, M_DESC) VALUES ('D3', 'Fresh')");
    // The trigger refuses every insert into the store departments, so the copy fails at D3, the
    // one code not there yet. SET TERM changes the statement terminator for a while, so that the
    // semicolon inside the trigger body doesn't end the statement early.
    db::runScript(env.db("POSSYS"), "CREATE EXCEPTION E_NO_DEPT 'departments are locked';\n"
                                    "SET TERM ^ ;\n"
                                    "CREATE TRIGGER NO_DEPT FOR MAS_STORE_DEPARTMENT BEFORE INSERT AS\n"
                                    "BEGIN EXCEPTION E_NO_DEPT; END^\n"
                                    "SET TERM ; ^\n");
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    dlg.lblCopyFromDepartmentClick();
    // Two messages are expected, the question and the database's error. The done message must not
    // follow.
    ASSERT_EQ(env.dialogs().texts().size(), 2);
    EXPECT_TRUE(env.dialogs().last().contains("departments are locked"));
    EXPECT_EQ(codes("POSSYS", "MAS_STORE_DEPARTMENT"), (QStringList{"D1", "D2"}));
}

// Esc, the close and a second click of the copy and every other command
// fired while the departments are copied are refused: each is copied once.
TEST_F(StoreTest, CopyFromDepartmentRefusesEscCloseAndASecondClick)
{
    grant({"STOREG"});
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_DEPARTMENT (M_CODE, M_DESC, M_ODESC) VALUES ('D1', 'Food', 'f')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_DEPARTMENT (M_CODE, M_DESC, M_ODESC) VALUES ('D2', 'Drink', 'd')");
    TfrmStore frm;
    TdlgStoreDepartment dlg(frm.data(), &frm);
    // The dialog is really shown here, since the click goes through the mouse and the checks at
    // the end ask whether it is still open.
    dlg.show();
    env.dialogs().answer(ui::Yes);
    {
        // The probe has to exist before the click, because the whole copy runs inside mouseClick;
        // what it met during the run is checked right afterwards.
        testsupport::RunProbe probe;
        QTest::mouseClick(dlg.lblCopyFromDepartment, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    // Counts the done message and not all messages, so a second copy slipping in during the first
    // would show up as two.
    EXPECT_EQ(env.dialogs().texts().filter("Copy From Department Done !").size(), 1);
    EXPECT_EQ(codes("POSSYS", "MAS_STORE_DEPARTMENT"), (QStringList{"D1", "D2"}));
    EXPECT_EQ(dlg.tblStoreDepartment().recordCount(), 2);
    // After the run the dialog is still open, and the copy label and the store window behind it
    // can be used again.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.lblCopyFromDepartment->isEnabled());
    EXPECT_TRUE(frm.isEnabled());
}
