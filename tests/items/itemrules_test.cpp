/*
 * Drives the item window the way a user would and checks the rules behind saving, deleting,
 * supplier links and the cost and price log. A test prepares globals, setup text, rights and rows,
 * opens the window, types into its table and posts, then compares the stored rows and the dialogs
 * shown. Three databases take part: app holds the item and its satellite tables, stk the balances
 * per store, and his the log memos. Setup text and rights come before the window is opened, and
 * answers are queued before the step that asks. The first two tests need no window and check plain
 * functions.
 */
#include "ItemFixture.h"

#include "items/ItemRules.h"
#include "items/dlg_StockChange.h"
#include "platform/numbers/Numbers.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBNavigator.h"
#include "shell/UserLinkFilter.h"
#include "stock/StockLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using Nav = TDBNavigator;
using State = db::Dataset::State;

// Fixture for the window tests. It pins the globals that influence a save, since these outlive a
// single test, and adds helpers to key an item, post it, and make a database refuse writes.
class ItemRulesTest : public ItemTest {
protected:
    // The base fixture runs first, so the values set here win over whatever it prepares. The three
    // pictures must be in place before DerivePictureDigits is called, which takes its input from
    // globals. With two decimals in the cost picture, a typed 6.13 is accepted and 6.125 refused
    // further down.
    void SetUp() override
    {
        ItemTest::SetUp();
        COS_PICTURE = "0.00";
        AMT_PICTURE = "0.00";
        QTY_PICTURE = "0.000";
        DerivePictureDigits();
        GENERAL_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = 0;
        COST_METHOD = "FIFO";
        AUTO_ADD_DEFINED_PRICE_LEVEL = "F";
        UserLinkType = 0;
        // A brand or supplier list remembered by an earlier test would otherwise be filled into
        // the first new item of this one.
        ForgetRememberedItemValues();
        ActiveItemWindow = "Stock";
    }
    void TearDown() override
    {
        // One test switches the brand restriction on. Resetting it here as well keeps it from
        // reaching tests of other fixtures that run later in the same process.
        UserLinkType = 0;
        ItemTest::TearDown();
    }
    // The item window on a new item with the code typed.
    db::Table &newItem(const QString &code)
    {
        // A window is opened only if there is none, so a test that changes the setup text between
        // cases must reset frm first. The returned reference belongs to that window's data module
        // and must not be used after the reset.
        if (!frm)
            open();
        db::Table &stock = *frm->dm().tblStock;
        // Insert goes through the navigator button, the same path post() uses, rather than
        // straight to the table, so whatever the window does around a button press is covered too.
        frm->DBNavigator1->BtnClick(Nav::Insert);
        stock["M_PLUCODE"].setText(code);
        stock["M_DESC"].setText("Item " + code);
        return stock;
    }
    // Success is read from the table's state: a save that goes through leaves it browsing, while a
    // refused one leaves it in Insert or Edit. The retry tests depend on this, as they call post()
    // again without typing anything anew.
    bool post()
    {
        frm->DBNavigator1->BtnClick(Nav::Post);
        return frm->dm().tblStock->state() == State::Browse;
    }
    // Takes the first value of the result as an integer, so the statement should be a single
    // COUNT.
    int count(db::Database d, const QString &sql, const QVariantList &values = {})
    {
        return db::scalar(d, sql, values).toInt();
    }
    // Reads the log memo from his under the item's key, which is code and link code joined by a
    // dash, such as A100-A100. Without a second argument it is the cost memo.
    QString memo(const QString &key, stocklog::Memo which = stocklog::Memo::Cost)
    {
        return stocklog::ReadLogMemo(his, key, which);
    }
    // A failure the database raises while a table is written.
    void failWrites(db::Database d, const QString &table, const QString &when = "INSERT")
    {
        // The exception must exist before the trigger that names it. Both names are fixed, so a
        // second call on the same database needs allowWrites first. The trigger fires per row:
        // with UPDATE or DELETE, a statement that matches no row raises nothing, so the table
        // needs a matching row for the failure to happen.
        db::exec(d, "CREATE EXCEPTION E_TEST 'write refused by the test'");
        db::exec(d, "CREATE TRIGGER T_TEST FOR " + table + " BEFORE " + when + " AS BEGIN EXCEPTION E_TEST; END");
    }
    void allowWrites(db::Database d)
    {
        // Dropped in the reverse order of creation, because the exception cannot go while the
        // trigger still depends on it.
        db::exec(d, "DROP TRIGGER T_TEST");
        db::exec(d, "DROP EXCEPTION E_TEST");
    }
};

// Twenty characters: eight leading positions, the senior flag in the 9th, the PWD flag in the
// 10th, then two five-digit percentages in hundredths, senior first. 7.5 % is 750 hundredths,
// hence 00750, and the PWD percentage stays 00000.
const QString SeniorExample = "00000000" + QString("1") + "0" + "00750" + "00000";

} // namespace

// ---- the status text and the four taxes ----------------------------------------------------

TEST(ItemStatusText, PositionsOfFlagsAndPercentages)
{
    // Builds an entry from the defaults plus the few fields a case changes, so a row of the table
    // shows just what matters to it.
    const auto state = [](std::function<void(ItemEntryState &)> set) {
        ItemEntryState e;
        set(e);
        return e;
    };
    // The 3rd position takes the commission kind and the 8th the exemption: 1 for all, 2 senior, 3
    // PWD, 4 for senior and PWD together. Exempt for all wins over a senior exemption set with it.
    // 12.345 % becomes 1234.5 hundredths and is stored as 01235. The bir argument gates the senior
    // discount but not the PWD one. An empty old status gives the same zeros as a full one.
    const struct {
        const char *name;
        QString old;
        ItemEntryState entry;
        bool bir;
        QString status;
    } cases[] = {
        {"senior 7.5 %", "00000000000000000000",
         state([](ItemEntryState &e) { e.seniorDiscount = true, e.seniorPercent = "7.5"; }), true, SeniorExample},
        {"senior without BIR", "00000000000000000000",
         state([](ItemEntryState &e) { e.seniorDiscount = true, e.seniorPercent = "7.5"; }), false,
         "00000000000000000000"},
        {"PWD without BIR", "00000000000000000000",
         state([](ItemEntryState &e) { e.pwdDiscount = true, e.pwdPercent = "20"; }), false, "00000000010000002000"},
        {"positions 1-2 kept, amount commission", "71000000000000000000",
         state([](ItemEntryState &e) { e.commissionKind = 1; }), false, "71100000000000000000"},
        {"exempt for all wins", "", state([](ItemEntryState &e) { e.exemptAll = e.exemptSenior = true; }), true,
         "00000001000000000000"},
        {"both exemptions", "", state([](ItemEntryState &e) { e.exemptSenior = e.exemptPwd = true; }), true,
         "00000004000000000000"},
        {"senior exemption", "", state([](ItemEntryState &e) { e.exemptSenior = true; }), true,
         "00000002000000000000"},
        {"PWD exemption", "", state([](ItemEntryState &e) { e.exemptPwd = true; }), true, "00000003000000000000"},
        {"more decimals are rounded to fit", "",
         state([](ItemEntryState &e) { e.seniorDiscount = true, e.seniorPercent = "12.345"; }), true,
         "00000000100123500000"},
        {"100 percent", "", state([](ItemEntryState &e) { e.pwdDiscount = true, e.pwdPercent = "100"; }), true,
         "00000000010000010000"},
    };
    for (const auto &c : cases) {
        const QString status = ItemStatusText(c.old, c.entry, c.bir);
        EXPECT_EQ(status, c.status) << c.name;
        // The fields are found by position, so the length has to stay at 20 whatever the old text
        // or the percentage. 100 % is the tight case: 10000 fills its five digits completely.
        EXPECT_EQ(status.size(), 20) << c.name;
    }
}

// Several combinations can match at once, and one message has to be chosen. With all four taxes
// set, 1-2-3 is reported and not 2-3-4; with 2, 3 and 4 set, the triple is reported and not one of
// the pairs inside it. Taxes 1 and 2, or 1 and 4, are allowed together and give an empty text.
TEST(FourTaxMessage, TheLastMatchingRuleNamesTheMessage)
{
    const struct {
        bool t1, t2, t3, t4;
        const char *message;
    } cases[] = {
        {true, true, true, true, "Invalid Canadian Tax : Tax 1,TAX 2,Tax 3"},
        {false, true, true, true, "Invalid Canadian Tax : Tax 2,TAX 3,Tax 4"},
        {false, true, true, false, "Invalid Canadian Tax : TAX 2,Tax 3"},
        {true, true, false, true, "Invalid Canadian Tax : TAX 2,Tax 4"},
        {false, false, true, true, "Invalid Canadian Tax : TAX 3,Tax 4"},
        {true, true, false, false, ""},
        {true, false, false, true, ""},
        {false, false, false, false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FourTaxMessage(c.t1, c.t2, c.t3, c.t4), c.message) << c.t1 << c.t2 << c.t3 << c.t4;
}

// ---- saving --------------------------------------------------------------------------------

TEST_F(ItemRulesTest, ANewItemIsStoredWithItsBalanceRowStatusAndServerStamps)
{
    // The tax defaults must be in the setup text before newItem opens the window. They show up on
    // the fresh row as F for tax 1 and T for tax 2, before anything is saved.
    setup("BIR_ENABLE=T\r\nDEFAULT_TAX2=1\r\nDEFAULT_TAX1=0");
    BIR_ENABLE = "T";
    grant({"CHGMAS", "CHGPRI"});
    db::Table &stock = newItem("A100");
    // The checkbox and the percentage are not table fields of their own: they reach the database
    // as positions inside M_STATUS, which is why the stored status is compared with SeniorExample
    // below.
    frm->CheckBox10->setChecked(true);
    frm->edSC_Disc->setText("7.5");
    EXPECT_EQ(stock["M_TAX1"].asString(), "F");
    EXPECT_EQ(stock["M_TAX2"].asString(), "T");
    // The lower bound for the server's stamps. Five seconds of slack absorb small differences
    // between the server's clock and this process. The program's own clock is fixed in 2024, so a
    // stamp taken from it by mistake would fall far below this bound.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    ASSERT_TRUE(post()) << env.dialogs().texts().join("|").toStdString();
    const db::Row item =
        db::rows(app, "SELECT M_STATUS, M_CREATE, M_UPDATE, M_USER_CHANGE, M_CS_ROW FROM MAS_STOCK").at(0);
    EXPECT_EQ(item.at(0).toString(), SeniorExample);
    EXPECT_EQ(item.at(1).toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)));   // the program's clock
    EXPECT_GE(item.at(2).toDateTime(), before);                                             // the server's
    EXPECT_EQ(item.at(3).toString(), "ANN");
    EXPECT_EQ(item.at(4).toInt(), 0);
    // The item save also creates the balance row for store S001 in the other database, with a
    // server stamp of its own.
    EXPECT_GE(db::scalar(stk, "SELECT S_UPDATE FROM STK_MOVEMENT WHERE S_STORE = 'S001' AND S_PLULINKID = 'A100-A100'")
                  .toDateTime(),
              before);
    EXPECT_EQ(LastSavedItemId, "A100-A100");
    EXPECT_EQ(logCount("Post"), 1);
}

// Each case types one bad value into the new item C300 and expects exactly one box, the focus on
// TabSheet2, and no row written in either database.
TEST_F(ItemRulesTest, RefusedSavesShowTheirMessageAndWriteNothing)
{
    // B200 exists to be collided with. Its code doubles as the barcode in the first case, X999 is
    // its extra barcode, and its ALU is emptied so that another emptied ALU counts as a duplicate:
    // empty values are compared like any other.
    addItem("B200");
    db::exec(app, "UPDATE MAS_STOCK SET M_ALU = '' WHERE M_PLUCODE = 'B200'");
    db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('B200-B200', 'X999')");
    // Has no effect while UserLinkType is 0, so the cases in the table are not restricted. It
    // comes into play in the last part of the test, where ANN may use brand B1 only.
    db::exec(app, "INSERT INTO MAS_USER_LINK (M_USER, M_LINK, M_CODE) VALUES ('ANN', 1, 'B1')");
    grant({"CHGMAS"});
    const struct {
        const char *name;
        QString setupText;
        std::function<void(db::Table &)> type;
        QString message;
        ui::Button button;
    } cases[] = {
        {"barcode of another item", "", [](db::Table &s) { s["M_BARCODE"].setText("B200"); },
         "Barcode Found !\r\nCode already exist.", ui::Cancel},
        {"extra barcode of another item", "", [](db::Table &s) { s["M_BARCODE"].setText("X999"); },
         "M/Barcode Found !\r\nCode already exist.\n\rtblStockBefore.Post\n\r\n\rX999", ui::Cancel},
        {"an emptied ALU meets another empty one", "", [](db::Table &s) { s["M_ALU"].setText(""); },
         "Alu Found !\r\nCode already exist.", ui::Cancel},
        {"code is an extra barcode", "", [](db::Table &s) { s["M_PLUCODE"].setText("X999"); },
         "Sku Code equal Multiple Barcode Found !\r\nCode already exist.", ui::Cancel},
        {"no type", "", [](db::Table &s) { s["M_TYPE"].clear(); },
         "Type Is Nil !\r\nPlease choice one of the selection.", ui::Cancel},
        {"four taxes", "", [](db::Table &s) { for (const char *t : {"M_TAX1", "M_TAX2", "M_TAX3", "M_TAX4"}) s[t].setValue("T"); },
         "Error Tax System\n\r\n\rInvalid Canadian Tax : Tax 1,TAX 2,Tax 3", ui::Ok},
        {"linkage left at the defaults", "DEFAULT_BRAND_DIFFERENT=1\r\nDEFAULT_GROUP_DIFFERENT=1", {},
         "Linkage Not Defined !\r\nPlease define linkage properly.\r\n\r\nBrand : No Define !\r\nGroup : No Define !\r\n",
         ui::Ok},
    };
    for (const auto &c : cases) {
        // The setup text of a case replaces the previous one. Dropping the window makes newItem
        // open another under the new text, and clearing the dialogs lets the case count its own
        // boxes from zero.
        setup(c.setupText);
        frm.reset();
        env.dialogs().clear();
        db::Table &stock = newItem("C300");
        // The linkage case has no typing function, because there the untouched defaults of a new
        // item are what gets refused.
        if (c.type)
            c.type(stock);
        if (c.button == ui::Cancel)
            env.dialogs().answer(ui::Cancel);
        EXPECT_FALSE(post()) << c.name;
        // Stops the test on a mismatch, since the next line reads the first box shown and needs it
        // to exist.
        ASSERT_EQ(env.dialogs().texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(env.dialogs().shown().at(0).buttons, ui::Buttons(c.button)) << c.name;
        EXPECT_EQ(frm->PageControl1->currentWidget(), frm->TabSheet2) << c.name;
        // The one remaining row is B200, so C300 was not stored.
        EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK"), 1) << c.name;
        EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT"), 0) << c.name;
        // The refused item is still in Insert state. It is given up here so the next case does not
        // drop a window with an unsaved row.
        frm->dm().tblStock->cancel();
    }

    // a user restricted to brand B1
    UserLinkType = 1;
    // Removes the linkage switches left by the last case. Otherwise the brand and group defaults
    // would be refused before the user's restriction could show its own message.
    setup(QString());
    frm.reset();
    env.dialogs().clear();
    db::Table &stock = newItem("C300");
    EXPECT_FALSE(post());
    EXPECT_EQ(env.dialogs().texts(),
              QStringList{"Wrong Linkage Defined !\r\nPlease define linkage properly.\r\n\r\nBrand : Wrong Define !\r\n"});
    env.dialogs().clear();
    // The correction is made in the same unsaved row and posted again. A refusal therefore must
    // not discard the item or block a second attempt.
    stock["M_BRAND"].setValue("B1");
    EXPECT_TRUE(post()) << env.dialogs().texts().join("|").toStdString();
}

// Unit cost and local cost follow different rules: STOCK_LOG decides whether a unit cost change is
// logged, while a local cost change is logged with the switch at F too. The mark (*) tells the two
// kinds of line apart.
TEST_F(ItemRulesTest, UnitCostIsLoggedOnlyWithTheSwitchLocalCostAlways)
{
    grant({"CHGMAS"});
    // Start of a log line: the fixture's fixed clock with the day first, so 06/05/2024 is 6 May,
    // then the user.
    const QString when = "06/05/2024 09:30:15    ANN    ";
    const struct {
        const char *name;
        QString stockLog;
        double unitCost, localCost;
        QStringList lines;   // of the cost memo, header excluded
        QString from;        // M_UNITCOST_FROM left in the item
    } cases[] = {
        {"unit cost with the switch", "T", 5, 0, {when + "      0.00       5.00 Stock Maintenance   "},
         "Stock Maintenance"},
        {"unit cost without it", "F", 5, 0, {}, ""},
        {"local cost without it", "F", 0, 2.5, {when + "      0.00       2.50 Stock Maintenance(*)"},
         "Stock Maintenance(*)"},
        {"both: the local cost is left in the item", "T", 5, 2.5,
         {when + "      0.00       5.00 Stock Maintenance   ", when + "      0.00       2.50 Stock Maintenance(*)"},
         "Stock Maintenance(*)"},
    };
    int n = 0;
    for (const auto &c : cases) {
        setup("STOCK_LOG=" + c.stockLog);
        frm.reset();
        // A fresh code per case, N1 to N4, keeps the memos apart. The last one, N4 with unit cost
        // 5 and the switch on, is reused by the edit after the loop.
        const QString code = QString("N%1").arg(++n);
        db::Table &stock = newItem(code);
        stock["M_UNITCOST"].setValue(c.unitCost);
        stock["M_LOCALCOST"].setValue(c.localCost);
        ASSERT_TRUE(post()) << c.name << env.dialogs().texts().join("|").toStdString();
        const QString key = code + "-" + code;
        const QString text = memo(key);
        // No logged change means no memo text at all, not a memo holding just the header. With
        // lines present, the header comes once, the lines are joined by line breaks, and nothing
        // follows the last one.
        if (c.lines.isEmpty())
            EXPECT_TRUE(text.isEmpty()) << c.name;
        else
            EXPECT_EQ(text, stocklog::CostLogHeader() + c.lines.join("\r\n")) << c.name;
        // Names the source of the last cost written. The unit cost is handled first and the local
        // cost second, so when both change the text with (*) remains.
        EXPECT_EQ(db::scalar(app, "SELECT M_UNITCOST_FROM FROM MAS_STOCK WHERE M_PLULINKID = ?", {key}).toString(),
                  c.from)
            << c.name;
    }

    // an edit logs from the cost the edit started with
    db::Table &stock = *frm->dm().tblStock;
    stock.edit();
    // typed with more decimals than the cost keeps: refused, never rounded
    for (const char *typed : {"6.125", "1e-300"}) {
        // The refusal comes when the text is set, before any save, and the field keeps its 5.
        // Rounding would turn 1e-300 into 0.00 and silently wipe out the cost.
        EXPECT_THROW(stock["M_UNITCOST"].setText(typed), numbers::Refused) << typed;
        EXPECT_DOUBLE_EQ(stock["M_UNITCOST"].asFloat(), 5) << typed;
    }
    stock["M_UNITCOST"].setText("6.13");
    EXPECT_DOUBLE_EQ(stock["M_UNITCOST"].asFloat(), 6.13);
    ASSERT_TRUE(post());
    // The old lines stay and the new one is appended after a line break. It runs from 5.00, the
    // cost before the edit, to 6.13; the two refused entries leave no trace in it.
    EXPECT_TRUE(memo("N4-N4").endsWith("\r\n" + when + "      5.00       6.13 Stock Maintenance   "));
    EXPECT_DOUBLE_EQ(db::scalar(app, "SELECT M_UNITCOST_OLD FROM MAS_STOCK WHERE M_PLULINKID = 'N4-N4'").toDouble(), 5);
}

// One save writes to three databases. When the extra barcode is refused, the item, the balance row
// and the log line must all be taken back, and the window must still hold the typed values for
// another try.
TEST_F(ItemRulesTest, ASaveFailingInItsLastStepLeavesNothingAndCanBeRetried)
{
    setup("STOCK_LOG=T\r\nAUTO_ADD_MULTIPLE_BARCODE=T");
    grant({"CHGMAS"});
    // AUTO_ADD_MULTIPLE_BARCODE makes the save insert into this table, which is what brings the
    // trigger into play.
    failWrites(app, "MAS_STOCK_BARCODE");
    db::Table &stock = newItem("A100");
    stock["M_UNITCOST"].setValue(5);
    EXPECT_FALSE(post());
    EXPECT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("write refused by the test")) << env.dialogs().last().toStdString();
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK"), 0);
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT"), 0);
    EXPECT_EQ(count(his, "SELECT COUNT(*) FROM MAS_STOCK_LOG"), 0);
    // the item is still being keyed, with what was typed
    ASSERT_EQ(stock.state(), State::Insert);
    EXPECT_EQ(stock["M_PLUCODE"].asString(), "A100");
    EXPECT_EQ(stock["M_DESC"].asString(), "Item A100");

    // Nothing is typed again: the second post works from the row the failed one left behind. State
    // that the first try changed and did not restore would show up here, for instance as a
    // duplicate or a second log line.
    allowWrites(app);
    env.dialogs().clear();
    ASSERT_TRUE(post()) << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_BARCODE WHERE M_BARCODE = 'A100'"), 1);
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT"), 1);
    EXPECT_EQ(memo("A100-A100").count("Stock Maintenance"), 1);   // one line, not one per try
}

// The edit counterpart of the failed insert. The item row in app is written first and the failure
// comes from stk, so the write in app has to be undone although its own database raised no error.
TEST_F(ItemRulesTest, AnEditFailingAfterTheRowWasWrittenKeepsTheOldRowAndTheTypedValues)
{
    setup("UPDATE_AVERAGE_COST=T");
    addItem("A100");
    // The balance row must exist beforehand. The trigger fires on UPDATE, and mirroring the cost
    // into a table without a matching row would never reach it.
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_AVGCOST) "
                  "VALUES ('S001', 'A100', 'A100', 'A100-A100', 1)");
    grant({"CHGMAS"});
    failWrites(stk, "STK_MOVEMENT", "UPDATE");
    open();
    db::Table &stock = *frm->dm().tblStock;
    stock.edit();
    stock["M_DESC"].setText("Changed");
    stock["M_UNITCOST"].setValue(4);
    EXPECT_FALSE(post());
    EXPECT_EQ(db::scalar(app, "SELECT M_DESC FROM MAS_STOCK").toString(), "Item A100");
    ASSERT_EQ(stock.state(), State::Edit);
    EXPECT_EQ(stock["M_DESC"].asString(), "Changed");
    allowWrites(stk);
    ASSERT_TRUE(post());
    // The average moves from 1 to 4, which shows that the retry carried out the mirroring too and
    // not just the item row.
    EXPECT_DOUBLE_EQ(db::scalar(stk, "SELECT S_AVGCOST FROM STK_MOVEMENT").toDouble(), 4);
}

// Every save of the item mirrors its unit cost, as stored when the save
// writes, into every store's average cost: a save of another field by a
// window that read the item before (a user's, or after a posting wrote the
// cost) passes on the newer cost, never the one the window holds.
TEST_F(ItemRulesTest, EverySaveMirrorsTheUnitCostAsStored)
{
    setup("UPDATE_AVERAGE_COST=T");
    addItem("A100");
    // Item and stores start in agreement at 8, written directly, so no save rule has run yet. A
    // stale window that mirrored its own copy would later bring this 8 back.
    db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 8");
    for (const char *store : {"S001", "S002"})
        db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_AVGCOST) "
                      "VALUES (?, 'A100', 'A100', 'A100-A100', 8)",
                 {store});
    grant({"CHGMAS"});
    // Average costs as text, ordered by store, so one comparison covers both stores and a
    // difference shows which one is off.
    const auto averages = [&] {
        QStringList out;
        for (const db::Row &r : db::rows(stk, "SELECT S_AVGCOST FROM STK_MOVEMENT ORDER BY S_STORE"))
            out << r.at(0).toString();
        return out;
    };
    // Must be opened before the first edit below. It then holds cost 8 while the database moves on
    // to 12.
    TfrmStock other;   // another workstation's window, read now
    other.show();
    open();
    db::Table &stock = *frm->dm().tblStock;
    stock.edit();
    stock["M_UNITCOST"].setValue(12);
    ASSERT_TRUE(post());
    EXPECT_EQ(averages(), (QStringList{"12", "12"}));

    // (a field no rule works anything out from: the save merges; refused
    // all the same, it is typed again over the item as stored)
    db::Table &stale = *other.dm().tblStock;
    // Posts on the table itself instead of through the navigator, so a conflict reaches the test
    // as an exception rather than a dialog.
    const auto saveDescription = [&] {
        stale.edit();
        stale["M_ODESC"].setText("New description");
        stale.post();
    };
    // Two outcomes are accepted: the save merges with the newer row, or it is refused as changed,
    // and then the description is typed again after a cancel. In both cases the averages must
    // remain 12, during the refusal as well.
    try {
        saveDescription();
    } catch (const db::RecordChanged &) {
        EXPECT_EQ(averages(), (QStringList{"12", "12"}));
        stale.cancel();
        saveDescription();
    }
    EXPECT_EQ(db::scalar(app, "SELECT M_ODESC FROM MAS_STOCK").toString(), "New description");
    EXPECT_EQ(averages(), (QStringList{"12", "12"})) << "the other window's unit cost came back";

    // a store's average cost moved apart (another program's write): the next
    // save of any field brings every store back to the latest cost
    db::exec(stk, "UPDATE STK_MOVEMENT SET S_AVGCOST = 3 WHERE S_STORE = 'S002'");
    // Neither window touches the cost here. The mirroring depends on a save taking place, not on a
    // changed cost field, so S002 goes from 3 back to 12.
    stale.edit();
    stale["M_ODESC"].setText("Third description");
    ASSERT_NO_THROW(stale.post());
    EXPECT_EQ(averages(), (QStringList{"12", "12"}));

    // a posting wrote the unit cost since the window read it
    db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 15");
    stock.edit();
    stock["M_DESC"].setText("Again");
    // Same tolerance as above, but posted through the navigator, where the conflict arrives as a
    // dialog text. The window read 12 and the database holds 15; whichever way the save goes, 15
    // must survive in the item and reach both stores.
    if (!post()) {
        EXPECT_EQ(env.dialogs().last(), db::RecordChangedText);
        stock.cancel();
        stock.edit();
        stock["M_DESC"].setText("Again");
        ASSERT_TRUE(post()) << env.dialogs().texts().join("|").toStdString();
    }
    EXPECT_DOUBLE_EQ(db::scalar(app, "SELECT M_UNITCOST FROM MAS_STOCK").toDouble(), 15);
    EXPECT_EQ(averages(), (QStringList{"15", "15"}));
}

// Covers the work done after the item row is written. The item is saved twice, first as type CS
// and then as NM, to show that the follow-up steps can run again on an existing item.
TEST_F(ItemRulesTest, AfterSaveWorkAddsTheExtraBarcodeAndPositionsTheSupplierLinks)
{
    setup("AUTO_ADD_MULTIPLE_BARCODE=T");
    grant({"CHGMAS"});
    db::Table &stock = newItem("A100");
    stock["M_TYPE"].setValue("CS");   // a parent: no remark
    ASSERT_TRUE(post());
    EXPECT_EQ(db::scalar(app, "SELECT M_PLULINKID FROM MAS_STOCK_BARCODE WHERE M_BARCODE = 'A100'").toString(),
              "A100-A100");
    // A parent is marked by -1 in both row and column, where the plain new item saved earlier in
    // these tests has row 0.
    EXPECT_EQ(db::scalar(app, "SELECT M_CS_ROW || '|' || M_CS_COL FROM MAS_STOCK").toString(), "-1|-1");
    // Row and column 5 match neither the parent's -1 nor the normal item's 0, so the 0|0 found
    // later can only come from the second save.
    db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_CS_ROW, M_CS_COL) "
                  "VALUES ('A100', 'A100', 'A100-A100', 'S1', 5, 5)");
    // saved again as a normal item: the links follow, the extra barcode is not added twice
    stock.edit();
    stock["M_TYPE"].setValue("NM");
    ASSERT_TRUE(post()) << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(db::scalar(app, "SELECT M_CS_ROW || '|' || M_CS_COL FROM MAS_STOCK_SUPP").toString(), "0|0");
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_BARCODE"), 1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

// The question follows a save that has already succeeded. Missing components do not refuse a CP
// item; they lead to an offer to define them.
TEST_F(ItemRulesTest, PackageItemsWithoutComponentsOfferThePackageWindow)
{
    grant({"CHGMAS"});
    open();
    int opened = 0;
    // The hook is replaced by a counter, so the Yes answer is observed without a real package
    // window coming up.
    frm->dm().rules().definePackage = [&opened] { ++opened; };
    db::Table &stock = newItem("P100");
    stock["M_TYPE"].setValue("CP");
    env.dialogs().answer(ui::Yes);
    ASSERT_TRUE(post());
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Package Items Not Found !\r\nWould you like to define Packaging items ?"});
    EXPECT_EQ(opened, 1);
}

TEST_F(ItemRulesTest, AutomaticPriceLevelsGoThroughTheirHookInsideTheSave)
{
    // Set before open(), because the window collects the names of the automatic levels while
    // opening, as the check on AutoPriceLevels shows. SetUp leaves the switch at F.
    AUTO_ADD_DEFINED_PRICE_LEVEL = "T";
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_AUTO_ADD) VALUES ('RETAIL', 'Retail', 'T')");
    grant({"CHGMAS", "CHGPRI"});
    open();
    ASSERT_EQ(frm->AutoPriceLevels, QStringList{"RETAIL"});
    newItem("A100");
    ASSERT_TRUE(post());
    EXPECT_EQ(db::scalar(app, "SELECT M_LEVEL FROM MAS_STOCK_PRICE WHERE M_QTY = 1 AND M_OFQTY = 1").toString(),
              "RETAIL");
    // The open price table shows the row as well, without the test refreshing it.
    EXPECT_EQ(frm->dm().tblStockPrice->recordCount(), 1);

    // a hook that fails takes the whole save back
    frm->dm().rules().addAutoPriceLevels = [](db::Dataset &, const QStringList &) {
        // Thrown in place of a real price write. Because the hook runs inside the save, its error
        // must undo the item and the balance row that belong to the same save. The counts ask for
        // A200, as A100 from the first half stays stored.
        throw db::DbError("price level refused", -1, -1);
    };
    newItem("A200");
    EXPECT_FALSE(post());
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK WHERE M_PLUCODE = 'A200'"), 0);
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT WHERE S_PLUCODE = 'A200'"), 0);
}

// ---- supplier links ------------------------------------------------------------------------

TEST_F(ItemRulesTest, SupplierLinksAreCheckedAndRememberedForTheNextNewItem)
{
    setup("SAVE_SUPPLIER_FOR_NEXT_NEW_ITEM=T\r\nSAVE_LINKAGE_FOR_NEXT_NEW_ITEM=T");
    // Only these two codes exist, so NOPE is rejected when typed.
    for (const char *s : {"SP1", "SP2"})
        db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES (?, ?)", {QString(s), QString(s)});
    grant({"CHGMAS", "DELMAS"});
    db::Table &stock = newItem("A100");
    stock["M_BRAND"].setValue("BR7");
    // This successful save is also the moment that makes BR7 the remembered brand for the next new
    // item.
    ASSERT_TRUE(post());
    db::Table &links = *frm->dm().tblStockSupp;

    links.append();
    // The check runs when the code is set, not at post. RunGuarded turns the refusal into a dialog
    // and returns false, and the field is left null instead of keeping the bad code.
    EXPECT_FALSE(RunGuarded([&] { links["M_SUPPLIER"].setText("NOPE"); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Supplier Code Not Found !"});
    EXPECT_TRUE(links["M_SUPPLIER"].isNull());
    // an emptied code takes the new row away silently
    EXPECT_FALSE(RunGuarded([&] { links["M_SUPPLIER"].setText(""); }));
    // The row is gone and the number of dialogs is still one, so leaving the code empty serves as
    // a quiet way out of an appended link.
    EXPECT_EQ(links.state(), State::Browse);
    EXPECT_EQ(env.dialogs().texts().size(), 1);

    // Entered with SP2 first on purpose: the remembered list checked below is SP1, SP2, so it does
    // not follow the order of entry.
    for (const char *s : {"SP2", "SP1"}) {
        links.append();
        links["M_SUPPLIER"].setText(s);
        links.post();
    }
    // The first 15 characters are the code, the separator and the ten-character date; the cut
    // drops any time part. A link saved without an end date gets 1980-01-01.
    EXPECT_EQ(db::scalar(app, "SELECT M_PLUCODE || '|' || M_DATETO FROM MAS_STOCK_SUPP WHERE M_SUPPLIER = 'SP1'")
                  .toString()
                  .left(15),
              "A100|1980-01-01");
    EXPECT_EQ(NextItemSuppliers, (QStringList{"SP1", "SP2"}));
    env.dialogs().clear();
    links.append();
    links["M_SUPPLIER"].setText("SP1");
    // SP1 exists as a supplier, so setting the code passes. The duplicate link is found at post,
    // and the row stays pending until the cancel below.
    EXPECT_FALSE(RunGuarded([&] { links.post(); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Supplier Code Linked !"});
    links.cancel();

    // the next new item gets both links and the remembered brand
    db::Table &next = newItem("A200");
    // The brand is already there in the unsaved row, while the supplier links are checked once the
    // item is stored, as they carry its key.
    EXPECT_EQ(next["M_BRAND"].asString(), "BR7");
    ASSERT_TRUE(post());
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_SUPP WHERE M_PLULINKID = 'A200-A200'"), 2);
    EXPECT_EQ(links.recordCount(), 2);
}

// Removing the link of the default supplier must also empty M_DEFAULT_SUPPLIER in the item. The
// item has no type, so an ordinary save would be refused; the field has to be cleared without
// passing those checks.
TEST_F(ItemRulesTest, DeletingTheDefaultSuppliersLinkEmptiesItEvenWhenTheItemWouldNotPass)
{
    addItem("A100");
    db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SP1', 'One')");
    db::exec(app, "UPDATE MAS_STOCK SET M_DEFAULT_SUPPLIER = 'SP1', M_TYPE = NULL");   // "Type Is Nil"
    db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) "
                  "VALUES ('A100', 'A100', 'A100-A100', 'SP1')");
    grant({"CHGMAS"});
    open();
    db::Table &links = *frm->dm().tblStockSupp;
    env.dialogs().answer(ui::Cancel);
    EXPECT_FALSE(RunGuarded([&] { links.remove(); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Delete Denied !\n\rUser not allow delete record."});
    // Adds to the rights granted before. The window is not reopened, so the right is looked up at
    // the moment of deleting.
    grant({"DELMAS"});
    env.dialogs().clear();
    RunGuarded([&] { links.remove(); });
    EXPECT_TRUE(db::scalar(app, "SELECT M_DEFAULT_SUPPLIER FROM MAS_STOCK").toString().isEmpty());
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_SUPP"), 0);
    EXPECT_EQ(logCount("Delete"), 1);
}

// ---- deleting ------------------------------------------------------------------------------

TEST_F(ItemRulesTest, DeleteGuardsRefuseWithTheirMessages)
{
    // Both items are made active and A100 also has a balance of 2, so A100 would trip either of
    // the optional guards. The setup text of the case alone decides which one speaks; with an
    // empty text neither does, and C100 is refused as a child.
    addItem("A100");
    addItem("C100", "CS", 1, 2);   // a child
    db::exec(app, "UPDATE MAS_STOCK SET M_ACTIVE = 'T'");
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID, S_BALANCE) VALUES ('S001', 'A100-A100', 2)");
    const struct {
        const char *name;
        QStringList rights;
        QString setupText;
        QString code;
        QString message;
    } cases[] = {
        {"no right", {"CHGMAS"}, "", "A100", "Delete Denied !\n\rUser not allow delete record."},
        {"active", {"CHGMAS", "DELMAS"}, "ONLY_DELETE_NON_ACTIVE_STOCK=T", "A100",
         "Sku Active !\r\nOnly non active item allow to delete."},
        {"balance", {"CHGMAS", "DELMAS"}, "ONLY_DELETE_ZERO_BALANCE_QTY=T", "A100",
         "Not Zero Balance Quantity !\r\nOnly zero balance quantity allow to delete."},
        {"child", {"CHGMAS", "DELMAS"}, "", "C100",
         "Delete Attribute && Size item, may cause conflicting.\r\nDelete Denied."},
    };
    for (const auto &c : cases) {
        setup(c.setupText);
        // Rights add up from one grant to the next. Without this the case would also run with the
        // rights of the cases before it.
        db::exec(env.db("POSSYS"), "DELETE FROM MAS_USERGROUPACCESS");
        grant(c.rights);
        frm.reset();
        open();
        env.dialogs().clear();
        ASSERT_TRUE(frm->dm().tblStock->locate("M_PLUCODE", c.code)) << c.name;
        env.dialogs().answer(ui::Cancel);
        EXPECT_FALSE(RunGuarded([&] { frm->dm().tblStock->remove(); })) << c.name;
        EXPECT_EQ(env.dialogs().texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(env.dialogs().shown().at(0).buttons, ui::Buttons(ui::Cancel)) << c.name;
        // Both items are still there, so the refusal came before anything was removed.
        EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK"), 2) << c.name;
    }
}

// A delete reaches into three databases. It is tried first with a failure on the log, then for
// real, with rows in the satellite tables to tell what goes with the item from what stays.
TEST_F(ItemRulesTest, DeleteRemovesTheItemsSatellitesAndKeepsOtherItemsRows)
{
    addItem("A100");
    addItem("K200", "HM");
    const QVariantList a{"A100-A100"};
    db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) VALUES ('A100','A100',?, 'S1')", a);
    db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL) VALUES ('A100','A100',?, 'L1')", a);
    db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES (?, 'XA')", a);
    db::exec(app, "INSERT INTO MAS_STOCK_ALU (M_PLULINKID, M_ALU) VALUES (?, 'AA')", a);
    db::exec(app, "INSERT INTO MAS_STOCK_WEIGHT (M_PLULINKID) VALUES (?)", a);
    db::exec(app, "INSERT INTO MAS_STOCK_REORD (M_PLULINKID, M_STORE) VALUES (?, 'S001')", a);
    db::exec(app, "INSERT INTO MAS_STOCK_SHELF (M_PLULINKID, M_STORE, M_SHELF) VALUES (?, 'S001', 'SH1')", a);
    // A100 is a component of the package K200
    db::exec(app, "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMLINKCODE, M_HMPLULINKID) "
                  "VALUES ('K200', 'K200', 'K200-K200', 'A100', 'A100-A100')");
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID) VALUES ('S001', ?)", a);
    db::exec(stk, "INSERT INTO STK_STOCK_SUPP (S_PLUCODE, S_LINKCODE, S_SUPPLIER, S_PLULINKID) VALUES ('A100','A100','S1',?)", a);
    // Gives the DELETE trigger below a row to fire on; with an empty log table the delete would
    // not fail.
    stocklog::AppendLogLine(his, "A100-A100", stocklog::Memo::Cost, "line");
    grant({"CHGMAS", "DELMAS"});
    open();
    db::Table &stock = *frm->dm().tblStock;
    ASSERT_TRUE(stock.locate("M_PLUCODE", "A100"));

    // a failure part-way leaves everything in place
    failWrites(his, "MAS_STOCK_LOG", "DELETE");
    // The failure sits in his, while the rows in app and stk are checked afterwards. All three
    // have to be undone together, and the table must still stand on A100 so the delete can be
    // repeated.
    EXPECT_FALSE(RunGuarded([&] { stock.remove(); }));
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK WHERE M_PLULINKID = 'A100-A100'"), 1);
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE"), 1);
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT"), 1);
    EXPECT_EQ(stock["M_PLUCODE"].asString(), "A100");
    allowWrites(his);

    ASSERT_TRUE(RunGuarded([&] { stock.remove(); })) << env.dialogs().texts().join("|").toStdString();
    for (const char *table : {"MAS_STOCK_SUPP", "MAS_STOCK_PRICE", "MAS_STOCK_BARCODE", "MAS_STOCK_WEIGHT",
                              "MAS_STOCK_REORD"})
        EXPECT_EQ(count(app, QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK"), 1);
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT") + count(stk, "SELECT COUNT(*) FROM STK_STOCK_SUPP"), 0);
    EXPECT_EQ(count(his, "SELECT COUNT(*) FROM MAS_STOCK_LOG"), 0);
    // kept: the package's component row, extra ALU codes and store shelves
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_HM"), 1);
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_ALU"), 1);
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_SHELF"), 1);
    // After the delete the table moves to the remaining item, not to an empty row.
    EXPECT_EQ(stock["M_PLUCODE"].asString(), "K200");
    // Two attempts, one entry: the failed delete left no entry behind.
    EXPECT_EQ(logCount("Delete"), 1);
}

// Deleting a parent also deletes its children, so the danger is taking too much. The two
// lookalikes each share something with the real children: P1OTHER has the same code and remark but
// is type NM at 0,0, and Q9 has only the remark.
TEST_F(ItemRulesTest, AParentsDeleteTakesOnlyItsRealChildren)
{
    // The arguments after the type are row and column, then the link code where it differs from
    // the code. The keys become P1-P1, P1-P1RED and so on.
    addItem("P1", "CS", -1, -1);
    addItem("P1", "CS", 1, 1, "P1RED");     // children: code P1, remark P1
    addItem("P1", "CS", 1, 2, "P1BLUE");
    addItem("P1", "NM", 0, 0, "P1OTHER");   // same code, not a child
    addItem("Q9");                           // another item whose remark is the parent's code
    db::exec(app, "UPDATE MAS_STOCK SET M_REMARK = 'P1' WHERE M_PLULINKID IN ('P1-P1RED', 'P1-P1BLUE', 'P1-P1OTHER', 'Q9-Q9')");
    for (const char *key : {"P1-P1RED", "P1-P1OTHER", "Q9-Q9"}) {
        // One real child and both lookalikes get a barcode and a balance row. Three rows before
        // and two after means that only those of P1RED were removed.
        db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES (?, ?)",
                 {QString(key), QString(key) + "X"});
        // The part before the dash is the item code, so P1-P1RED is stored under P1. The balance
        // rows of P1RED and P1OTHER share that code, and a delete by code instead of by key would
        // take both.
        db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_PLULINKID) VALUES ('S001', ?, ?)",
                 {QString(key).section('-', 0, 0), QString(key)});
    }
    grant({"CHGMAS", "DELMAS"});
    open();
    db::Table &stock = *frm->dm().tblStock;
    ASSERT_TRUE(stock.locate("M_PLULINKID", "P1-P1"));
    // Declining leaves all five items, the parent included.
    env.dialogs().answer(ui::No);
    EXPECT_FALSE(RunGuarded([&] { stock.remove(); }));
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK"), 5);

    env.dialogs().answer(ui::Yes);
    ASSERT_TRUE(RunGuarded([&] { stock.remove(); }));
    // The question was put twice, once for No and once for Yes, so the last text is the one
    // checked.
    EXPECT_EQ(env.dialogs().texts().last(),
              "Delete AS Parent Item !\r\nThis will delete all the child items which belong to AS parent item.");
    QStringList left;
    for (const db::Row &r : db::rows(app, "SELECT M_PLULINKID FROM MAS_STOCK ORDER BY M_PLULINKID"))
        left << r.at(0).toString();
    EXPECT_EQ(left, (QStringList{"P1-P1OTHER", "Q9-Q9"}));
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_BARCODE"), 2);
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT"), 2);
    EXPECT_EQ(stock.recordCount(), 2);
}

// ---- the log viewer ---------------------------------------------------------------------------

TEST_F(ItemRulesTest, TheLogViewerShowsTheMemosAndClearsOnlyWhatIsShown)
{
    // Follows one viewer through showing, clearing and hiding. BitBtn5 clears the memo on display,
    // BitBtn6 all three; both ask first.
    setup("STOCK_LOG=T");
    addItem("A100");
    db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 5, M_UNITCOST_OLD = 4, M_USER = 'ANN', "
                  "M_UNITCOST_FROM = 'Stock Maintenance'");
    // All three memos get a line, so clearing one can be seen to leave another alone.
    for (auto m : {stocklog::Memo::Cost, stocklog::Memo::Price, stocklog::Memo::OfferPrice})
        stocklog::AppendLogLine(his, "A100-A100", m, "line");
    grant({"CHGMAS", "DELCPL"});
    open();
    TdlgStockChange dlg(frm->dm());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Stock->Price/Cost Log");
    // Asks for the widget's own hidden flag, which does not depend on whether its parents are on
    // screen.
    EXPECT_TRUE(dlg.edAttribute->isHidden());   // ATTRIBUTE_SIZE is "F"
    EXPECT_EQ(dlg.qryCost()["M_UNITCOST_FROM"].asString(), "Stock Maintenance");
    EXPECT_FALSE(dlg.BitBtn5->isEnabled());     // no memo shown

    dlg.BitBtn2Click();
    EXPECT_TRUE(dlg.DBMemo1->isHidden());
    EXPECT_FALSE(dlg.DBMemo2->isHidden());
    // The stored memo uses carriage return and line feed, while the text widget hands back plain
    // line feeds, so the expected text is converted before comparing.
    EXPECT_EQ(dlg.DBMemo2->toPlainText(), QString(stocklog::PriceLogHeader() + "line").replace("\r\n", "\n"));
    ASSERT_TRUE(dlg.BitBtn5->isEnabled());
    env.dialogs().answer(ui::No);
    dlg.BitBtn5Click();
    EXPECT_EQ(memo("A100-A100", stocklog::Memo::Price), stocklog::PriceLogHeader() + "line");
    env.dialogs().answer(ui::Yes);
    dlg.BitBtn5Click();
    // Both questions are still in the list because the dialogs were not cleared in between; the No
    // and the Yes asked the same thing.
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"Are You Sure To Clear ?", "Are You Sure To Clear ?"}));
    EXPECT_TRUE(memo("A100-A100", stocklog::Memo::Price).isEmpty());
    EXPECT_FALSE(memo("A100-A100", stocklog::Memo::Cost).isEmpty());
    EXPECT_TRUE(dlg.DBMemo2->toPlainText().isEmpty());
    // The declined attempt is not logged, so the count is one.
    EXPECT_EQ(logCount("Delete"), 1);
    // the next price line starts from the header again
    stocklog::AppendLogLine(his, "A100-A100", stocklog::Memo::Price, "next");
    EXPECT_EQ(memo("A100-A100", stocklog::Memo::Price), stocklog::PriceLogHeader() + "next");

    env.dialogs().answer(ui::Yes);
    dlg.BitBtn6Click();
    for (auto m : {stocklog::Memo::Cost, stocklog::Memo::Price, stocklog::Memo::OfferPrice})
        EXPECT_TRUE(memo("A100-A100", m).isEmpty());
    // hiding the memo again disables the clearing
    dlg.BitBtn2Click();
    EXPECT_FALSE(dlg.BitBtn5->isEnabled());
}

// The two rights act separately on BitBtn6: DELCPL decides whether it is shown and CHGMAS whether
// it is enabled. With CHGMAS alone it is enabled but hidden, so a user needs both to clear.
TEST_F(ItemRulesTest, TheLogViewersClearingNeedsBothRights)
{
    addItem("A100");
    const struct {
        QStringList rights;
        bool shown, enabled;
    } cases[] = {{{"CHGMAS"}, false, true}, {{"DELCPL"}, true, false}, {{"DELCPL", "CHGMAS"}, true, true}};
    for (const auto &c : cases) {
        // Starts the case from no rights at all, and the window and viewer are built anew after
        // the grant so they open under exactly the rights listed.
        db::exec(env.db("POSSYS"), "DELETE FROM MAS_USERGROUPACCESS");
        grant(c.rights);
        frm.reset();
        open();
        TdlgStockChange dlg(frm->dm());
        dlg.show();
        dlg.BitBtn1Click();
        EXPECT_EQ(!dlg.BitBtn6->isHidden(), c.shown) << c.rights.join(",").toStdString();
        EXPECT_EQ(dlg.BitBtn6->isEnabled(), c.enabled) << c.rights.join(",").toStdString();
    }
}
