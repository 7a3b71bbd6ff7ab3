// The item tools: command preconditions, currency conversion, default
// supplier, store order levels, store activation and the copy of an item,
// run on the item data module; then the dialogs and the window's commands.
#include "ItemFixture.h"

#include "items/ItemTools.h"
#include "platform/db/Field.h"
#include "stock/StockLedger.h"
#include "tests/support/Races.h"

#include <atomic>
#include <thread>

namespace {

// Rows go straight into the databases through the helpers below, and module() then opens the item
// module under test on them. Seed first and open second wherever a test depends on what the module
// has read; several tests write after module() on purpose, to see whether a tool works from the
// database or from the rows in memory.
class ToolsTest : public ItemTest {
protected:
    // dm is a member of this class, so without the reset it would live until the fixture's
    // destructor, after ItemTest::TearDown has already run.
    void TearDown() override
    {
        dm.reset();
        ItemTest::TearDown();
    }
    // Builds a fresh module on each call and drops the one before it, so a reference kept from an
    // earlier call dangles. The new module is constructed before the old one is destroyed, which
    // means two exist for a moment.
    TdmStock &module()
    {
        dm = std::make_unique<TdmStock>(switches);
        return *dm;
    }
    // The description is derived from the code and the default region is R1. ActivationCandidates
    // returns these values joined by commas, so its expected text "S001,Store S001,R1,G1" depends
    // on both.
    void store(const QString &code, const QString &type, const QString &region = "R1")
    {
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_REGION, M_TYPE, M_DEFAULTPRICE) VALUES (?, ?, ?, ?, '1')",
                 {code, "Store " + code, region, type});
    }
    void storeType(const QString &code)
    {
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES (?, ?)", {code, "Type " + code});
    }
    // The key is split at its first dash: the part before it is the item code and the whole rest
    // is the link code. "A1-A1" gives A1 and A1, while "P1-P1-R1C2" would give P1 and P1-R1C2. An
    // item code that itself holds a dash would be split in the wrong place.
    void balance(const QString &store, const QString &key, double qty = 0)
    {
        db::exec(stk,
                 "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE) "
                 "VALUES (?, ?, ?, ?, ?)",
                 {store, key.section('-', 0, 0), key.section('-', 1), key, qty});
    }
    // One number yields four distinct levels, so a mixed-up column shows in a comparison. Level 3
    // means order quantity 3, minimum 4, normal 5 and maximum 6.
    void reorder(const QString &key, const QString &store, double level)
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_REORD (M_PLULINKID, M_STORE, M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {key, store, level, level + 1, level + 2, level + 3});
    }
    // A database rule that refuses a row, to break a write part-way.
    void refuseOn(db::Database database, const QString &table, const QString &condition)
    {
        // Both names are fixed, so a database takes this rule once. The text 'refused by the test'
        // is what the dialog test looks for in the message shown to the user.
        db::exec(database, "CREATE EXCEPTION E_REFUSED 'refused by the test'");
        // The condition is pasted into the trigger as it stands and may use DELETING, INSERTING or
        // NEW.column. On a delete the NEW columns are null, so a condition on NEW alone lets
        // deletes through.
        db::exec(database, "CREATE TRIGGER T_REFUSE FOR " + table + " BEFORE INSERT OR UPDATE OR DELETE AS BEGIN IF (" +
                               condition + ") THEN EXCEPTION E_REFUSED; END");
    }
    // Turns the result into plain lists, so that one EXPECT_EQ checks the number of rows, their
    // order and their values together. A query that can return several rows needs an ORDER BY for
    // that.
    QList<QVariantList> rowsOf(db::Database d, const QString &sql, const QVariantList &values = {})
    {
        QList<QVariantList> out;
        for (const db::Row &r : db::rows(d, sql, values))
            out << r;
        return out;
    }
    int count(db::Database d, const QString &sql, const QVariantList &values = {})
    {
        return db::scalar(d, sql, values).toInt();
    }

    // Declared before dm, which is built from it: members are destroyed in reverse order, so the
    // switches outlast the module.
    ItemSwitches switches;
    std::unique_ptr<TdmStock> dm;
};

} // namespace

// ---- command preconditions --------------------------------------------------------------------

TEST(ItemCommandRefusal, FollowsTheTypeAndTheEditState)
{
    using C = ItemCommand;
    // The defaults describe a settled item: not in edit, matrix position 0,0 and attribute master
    // rows present. In the cases below -1,-1 is the parent of a matrix, 0,0 a CS item whose matrix
    // is not built, and positive numbers a child.
    const auto item = [](const char *type, int row = 0, int col = 0, bool editing = false, bool master = true) {
        ItemFacts f;
        f.type = type;
        f.csRow = row;
        f.csCol = col;
        f.editing = editing;
        f.attributeMasterRows = master;
        return f;
    };
    // An empty refusal means the command may run. Several cases fix the order of the checks: an HM
    // item in edit gets the non-inventory message for the opening balance, not the save message.
    // The same position can also be judged differently by command: CS at 0,0 may open the matrix
    // but may not update children.
    const struct {
        C command;
        ItemFacts facts;
        QString refusal;
    } cases[] = {
        {C::OpeningBalance, item("SI"), NonInventoryMessage},
        {C::OpeningBalance, item("HM"), NonInventoryMessage},
        {C::OpeningBalance, item("CS", -1, -1), NonInventoryMessage},
        {C::OpeningBalance, item("CS", 2, 3), ""},                       // a child has stock
        {C::OpeningBalance, item("NM"), ""},
        {C::OpeningBalance, item("HM", 0, 0, true), NonInventoryMessage},   // the type before the save
        {C::OpeningBalance, item("NM", 0, 0, true), SaveStockFirstMessage},
        {C::Packaging, item("NM", 0, 0, true), SaveStockFirstMessage},
        {C::Packaging, item("HM"), ""},
        {C::PurchaseWithPurchase, item("NM", 0, 0, true), SaveStockFirstMessage},
        {C::AttributeSize, item("CS", -1, -1, true), SaveStockFirstMessage},
        {C::AttributeSize, item("CS", 0, 0), ""},                        // matrix not built yet
        {C::AttributeSize, item("CS", -1, -1, false, false), NoAttributeMasterMessage},
        {C::AttributeSize, item("CS", 1, 1), ""},                        // a child: its parent is shown
        {C::AttributeSize, item("NM"), NotAttributeSizeMessage},
        {C::UpdateChildren, item("NM"), NotAttributeSizeMessage},
        {C::UpdateChildren, item("CS", 1, 2), NotAttributeParentMessage},
        {C::UpdateChildren, item("CS", 0, 0), NotAttributeParentMessage},
        {C::UpdateChildren, item("CS", -1, -1), ""},
        {C::FastTracking, item("NM", 0, 0, true), SaveDataFirstMessage},
        {C::PackageCalc, item("NM"), NotPackageMessage},
        {C::PackageCalc, item("CP"), ""},
    };
    // The streamed command number, type and row tell which line of the table failed, since the
    // cases share one assertion.
    for (const auto &c : cases)
        EXPECT_EQ(CommandRefusal(c.command, c.facts), c.refusal)
            << int(c.command) << " " << c.facts.type.toStdString() << " " << c.facts.csRow;
}

// ---- currency conversion --------------------------------------------------------------------

TEST(ItemCurrency, ConvertsBothWaysAndRefusesAZeroDivisor)
{
    // The direction decides which rate divides. Foreign to local is amount / foreign x local, so
    // 100 at 2 and 3 gives 100 / 2 x 3 = 150; local to foreign is amount / local x foreign, so 150
    // / 3 x 2 = 100. A zero divisor gives no result, while a zero multiplier gives a plain 0.
    const struct {
        Conversion direction;
        double amount, foreign, local;
        std::optional<double> result;
    } cases[] = {
        {Conversion::ForeignToLocal, 10, 1, 4.5, 45},
        {Conversion::ForeignToLocal, 100, 2, 3, 150},
        {Conversion::LocalToForeign, 45, 1, 4.5, 10},
        {Conversion::LocalToForeign, 150, 2, 3, 100},
        {Conversion::ForeignToLocal, 10, 0, 4.5, std::nullopt},
        {Conversion::LocalToForeign, 10, 1, 0, std::nullopt},
        {Conversion::LocalToForeign, 10, 0, 4, 0},   // zero only multiplies here
    };
    for (const auto &c : cases) {
        const std::optional<double> got = ConvertAmount(c.direction, c.amount, c.foreign, c.local);
        // This has to be an ASSERT: it leaves the test when just one side holds a value, so the
        // comparison below does not read an empty optional.
        ASSERT_EQ(got.has_value(), c.result.has_value()) << c.amount << " " << c.foreign << " " << c.local;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.result);
        }
    }
}

// Four links cover a usable rate, a zero rate, no currency and an unknown currency. The conversion
// is all or nothing: one link with a zero divisor also holds back the links that could have been
// converted.
TEST_F(ToolsTest, SupplierLinksConvertedWithTheirRatesAndAZeroRateChangesNothing)
{
    addItem("A1");
    for (const auto &[code, foreign, local] : {std::tuple{"USD", 1.0, 4.5}, std::tuple{"EUR", 0.0, 5.0}})
        db::exec(app, "INSERT INTO MAS_EXCHANGE (M_CODE, M_FOREIGN, M_LOCAL) VALUES (?, ?, ?)",
                 {QString(code), foreign, local});
    // The order costs start at 1 to 4, different from what the currency amounts would convert to,
    // so a written cost can be told from an untouched one.
    const auto link = [this](const char *supplier, const QVariant &currency, double amount, double cost) {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_CURRENCY, "
                 "M_CURRENCY_AMT, M_ORDERCOST) VALUES ('A1', 'A1', 'A1-A1', ?, ?, ?, ?)",
                 {QString(supplier), currency, amount, cost});
    };
    link("S1", "USD", 10, 1);
    link("S2", "EUR", 20, 2);
    link("S3", QVariant(QMetaType(QMetaType::QString)), 30, 3);   // no currency
    link("S4", "XXX", 40, 4);                                      // unknown currency
    // Reads both the cost and the currency amount, sorted by supplier, so that index 0 is S1 and
    // index 3 is S4 in the checks below.
    const auto costs = [this] {
        return rowsOf(app, "SELECT M_SUPPLIER, M_ORDERCOST, M_CURRENCY_AMT FROM MAS_STOCK_SUPP ORDER BY M_SUPPLIER");
    };
    const auto before = costs();
    TdmStock &m = module();
    // EUR has foreign rate 0, which is the divisor in this direction. S1 in USD could be converted
    // to 45, yet it must keep its cost of 1 as well, which the comparison with the first snapshot
    // proves.
    EXPECT_EQ(ConvertSupplierLinks(m, Conversion::ForeignToLocal), ZeroRateMessage("EUR"));
    EXPECT_EQ(costs(), before);

    db::exec(app, "UPDATE MAS_EXCHANGE SET M_FOREIGN = 2 WHERE M_CODE = 'EUR'");
    // With the EUR rate repaired the same module converts without being reopened, so the rates
    // have to be read afresh. S3 and S4 have no usable rate; they are skipped without a refusal
    // and keep their costs.
    EXPECT_EQ(ConvertSupplierLinks(m, Conversion::ForeignToLocal), "");
    const auto after = costs();
    EXPECT_DOUBLE_EQ(after[0][1].toDouble(), 45);   // 10 / 1 x 4.5
    EXPECT_DOUBLE_EQ(after[1][1].toDouble(), 50);   // 20 / 2 x 5
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);

    // Local to foreign divides by the local rate, so now it is M_LOCAL that must not be zero. EUR
    // is still convertible at 2 and 5, and its link stays unchanged too.
    db::exec(app, "UPDATE MAS_EXCHANGE SET M_LOCAL = 0 WHERE M_CODE = 'USD'");
    EXPECT_EQ(ConvertSupplierLinks(m, Conversion::LocalToForeign), ZeroRateMessage("USD"));
    EXPECT_EQ(costs(), after);
}

// The conversion must work from the amounts in the database, not from the rows the module read
// earlier. The first half changes the amount before the conversion starts, the second while it
// runs.
TEST_F(ToolsTest, SupplierLinksConvertTheAmountsAnotherUserSaved)
{
    addItem("A1");
    db::exec(app, "INSERT INTO MAS_EXCHANGE (M_CODE, M_FOREIGN, M_LOCAL) VALUES ('USD', 1, 4)");
    db::exec(app,
             "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_CURRENCY, M_CURRENCY_AMT,"
             " M_ORDERCOST) VALUES ('A1', 'A1', 'A1-A1', 'S1', 'USD', 10, 1)");
    TdmStock &m = module();   // the window reads the link: amount 10
    // A connection of its own gives the second user separate transactions; an update through app
    // would not compete with the module in the same way.
    db::Database other = db::connectDirect("LinkOtherUser", env.dbFile("POSAPP"));
    const auto cost = [this] {
        return db::scalar(app, "SELECT M_ORDERCOST FROM MAS_STOCK_SUPP WHERE M_SUPPLIER = 'S1'").toDouble();
    };

    // saved by another user after the window read the link
    db::exec(other, "UPDATE MAS_STOCK_SUPP SET M_CURRENCY_AMT = 20 WHERE M_SUPPLIER = 'S1'");
    EXPECT_EQ(ConvertSupplierLinks(m, Conversion::ForeignToLocal), "");
    EXPECT_DOUBLE_EQ(cost(), 80);   // 20 x 4, not the window's 10 x 4

    // saved by another user while the conversion runs: waited for, then converted
    std::atomic<bool> holding{false};
    // The update stays uncommitted for half a second, so the link row is locked when the
    // conversion reaches it. The conversion has to wait for the commit and then use 30; taking the
    // last committed amount would give 20 x 4 = 80 again.
    std::thread user(testsupport::guarded("other user", [&] {
        db::Transaction tx(other);
        db::exec(other, "UPDATE MAS_STOCK_SUPP SET M_CURRENCY_AMT = 30 WHERE M_SUPPLIER = 'S1'");
        // Raised after the UPDATE and not before it, so the main thread starts converting when the
        // row is already held.
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        tx.commit();
    }));
    // Without this wait the conversion could finish before the other user touches the row, and the
    // test would pass or fail by chance of scheduling.
    while (!holding)
        std::this_thread::yield();
    QString refusal;
    // A database error is turned into text here so that the join below is reached: destroying a
    // std::thread that has not been joined ends the whole program. The text then appears in the
    // failed comparison with the empty string.
    try {
        refusal = ConvertSupplierLinks(m, Conversion::ForeignToLocal);
    } catch (const db::DbError &e) {
        refusal = e.text();
    }
    user.join();
    EXPECT_EQ(refusal, "");
    // 30 x 4, the amount committed during the wait. The module's own row must show the same cost
    // and amount, so the conversion also has to refresh what the window holds.
    EXPECT_DOUBLE_EQ(cost(), 120);
    EXPECT_DOUBLE_EQ((*m.tblStockSupp)["M_ORDERCOST"].asFloat(), 120);   // and the window shows it
    EXPECT_DOUBLE_EQ((*m.tblStockSupp)["M_CURRENCY_AMT"].asFloat(), 30);
    db::disconnect("LinkOtherUser");
}

// ---- default supplier ---------------------------------------------------------------------

TEST_F(ToolsTest, DefaultSupplierNeedsSavedRecordsAndASupplierCode)
{
    addItem("A1");
    db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP1', 'One')");
    db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) "
                  "VALUES ('A1', 'A1', 'A1-A1', 'SUP1')");
    TdmStock &m = module();
    const auto defaultSupplier = [this] {
        return db::scalar(app, "SELECT M_DEFAULT_SUPPLIER FROM MAS_STOCK WHERE M_PLULINKID = 'A1-A1'").toString();
    };
    // The two refusals are provoked one after the other: first an item in edit, then a new
    // supplier link that has not been posted. Each state is cancelled before the next step so that
    // one cause at a time is tested.
    m.tblStock->edit();
    EXPECT_EQ(MakeDefaultSupplier(m), StockNotSavedMessage);
    m.tblStock->cancel();
    m.tblStockSupp->append();   // an unsaved new link
    EXPECT_EQ(MakeDefaultSupplier(m), SupplierLinkNotSavedMessage);
    m.tblStockSupp->cancel();
    // Read from the database before the successful call, to show that neither refusal wrote a
    // default supplier.
    EXPECT_EQ(defaultSupplier(), "");
    EXPECT_EQ(MakeDefaultSupplier(m), "");
    EXPECT_EQ(defaultSupplier(), "SUP1");
    // The tool writes to the item itself, so it must also leave the item out of edit mode;
    // otherwise the next command would be refused as unsaved.
    EXPECT_EQ(m.tblStock->state(), db::Dataset::State::Browse);
}

// ---- store order levels --------------------------------------------------------------------

TEST_F(ToolsTest, ClearAllZeroesTheBalanceLevelsAndDeletesTheRowsOrNothing)
{
    addItem("A1");
    for (const char *s : {"S001", "S002"}) {
        balance(s, "A1-A1");
        reorder("A1-A1", s, 5);
    }
    TdmStock &m = module();
    // The balance rows get the same four levels as the reorder rows, 5 to 8. After the failed
    // clear these numbers must still be there, and after the successful one they must be zero.
    stock::SetOrderLevels(stk, "S001", "A1-A1", {5, 6, 7, 8});
    stock::SetOrderLevels(stk, "S002", "A1-A1", {5, 6, 7, 8});
    const auto levels = [this] {
        return rowsOf(stk, "SELECT M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL FROM STK_MOVEMENT ORDER BY S_STORE");
    };
    // the level rows cannot go: the balance levels stay as they were
    refuseOn(app, "MAS_STOCK_REORD", "DELETING");
    // The level rows live in one database and the balance levels in the other. A refused delete in
    // the first must leave the second as it was, or the two would disagree about the order levels.
    EXPECT_THROW(ClearStoreLevels(m), db::DbError);
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_REORD"), 2);
    EXPECT_EQ(levels()[0], (QVariantList{5.0, 6.0, 7.0, 8.0}));
    EXPECT_EQ(levels()[1], (QVariantList{5.0, 6.0, 7.0, 8.0}));

    // Dropping the trigger is enough to let the deletes through; the exception it raised stays
    // defined but unused.
    db::exec(app, "DROP TRIGGER T_REFUSE");
    ClearStoreLevels(m);
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_REORD"), 0);
    EXPECT_EQ(levels()[0], (QVariantList{0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(levels()[1], (QVariantList{0.0, 0.0, 0.0, 0.0}));
    // The window's own row set must be empty too, not just the table behind it.
    EXPECT_TRUE(m.tblStoreReord->isEmpty());
}

TEST_F(ToolsTest, ReCheckWritesTheLevelsToTwoDecimalsAndSkipsStoresWithoutABalanceRow)
{
    addItem("A1");
    balance("S001", "A1-A1");
    reorder("A1-A1", "S001", 2.5);
    reorder("A1-A1", "S002", 4);   // no balance row there
    TdmStock &m = module();
    // The result counts the balance rows written, not the level rows read: of S001 and S002 only
    // S001 has a balance row, so the answer is 1 and no row is created for S002.
    EXPECT_EQ(ReCheckStoreLevels(m), 1);
    // Level 2.5 arrives as 2.5, 3.5, 4.5 and 5.5. The update time is compared with a fixed moment,
    // so it cannot come from the running clock.
    EXPECT_EQ(rowsOf(stk, "SELECT S_STORE, M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL, S_UPDATE FROM STK_MOVEMENT"),
              (QList<QVariantList>{{"S001", 2.5, 3.5, 4.5, 5.5, QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15))}}));
}

// Types and stores are chosen to differ: T1 has two stores, T2 none, T3 one, and T4 one that is
// taken out of the list. This separates the number of types from the number of rows written.
TEST_F(ToolsTest, StoreTypeLevelsGoToEveryStoreOfEachTypeInOneTransaction)
{
    addItem("A1");
    for (const char *t : {"T1", "T2", "T3", "T4"})
        storeType(t);
    store("S001", "T1");
    store("S002", "T1");
    store("S003", "T3");
    store("S004", "T4");
    balance("S001", "A1-A1");
    reorder("A1-A1", "S002", 9);   // levels there already
    TdmStock &m = module();
    // The rows must come sorted by type code, because the steps below reach T1, T3 and T4 by
    // position. A type starts with level 1, as seen for T1's reorder level.
    std::vector<StoreTypeLevels> types = StoreTypeRows(m);
    ASSERT_EQ(types.size(), 4u);
    EXPECT_EQ(types[0].code, "T1");
    EXPECT_EQ(types[0].description, "Type T1");
    EXPECT_EQ(types[0].reorder, 1);
    types.pop_back();   // T4 deleted from the grid: its store gets nothing
    types[2].maximum = 7.5;

    // Three types are passed and three rows are written, but not one for each: T1 gives S001 and
    // S002, T2 has no store, and T3 gives S003. S002's earlier levels of 9 to 12 are replaced by
    // the type's levels, not kept or added a second time.
    EXPECT_EQ(WriteStoreTypeLevels(m, types), 3);
    EXPECT_EQ(rowsOf(app, "SELECT M_STORE, M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL FROM MAS_STOCK_REORD "
                          "ORDER BY M_STORE"),
              (QList<QVariantList>{{"S001", 1.0, 1.0, 1.0, 1.0},
                                   {"S002", 1.0, 1.0, 1.0, 1.0},
                                   {"S003", 1.0, 1.0, 1.0, 7.5}}));
    // mirrored as whole numbers into the one store with a balance row
    EXPECT_EQ(rowsOf(stk, "SELECT S_STORE, M_ORDQTY, M_MAXLEVEL FROM STK_MOVEMENT"),
              (QList<QVariantList>{{"S001", 1.0, 1.0}}));
    // The rows the window holds are read again after the write, so the grid shows the three stores
    // without reopening the item.
    EXPECT_EQ(m.tblStoreReord->recordCount(), 3);

    // a failure at the last store keeps none of the rows
    db::exec(app, "DELETE FROM MAS_STOCK_REORD");
    // S003 is the last store to be written, so S001 and S002 have already been accepted when the
    // trigger refuses. An empty table afterwards proves that they were rolled back.
    refuseOn(app, "MAS_STOCK_REORD", "NEW.M_STORE = 'S003'");
    EXPECT_THROW(WriteStoreTypeLevels(m, types), db::DbError);
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_REORD"), 0);
}

// ---- store activation ------------------------------------------------------------------------

TEST_F(ToolsTest, ActivationCandidatesFollowDepartmentGroupsAndExistingRows)
{
    addItem("A1");
    db::Database sys = env.db("POSSYS");
    store("S001", "G1");
    store("S002", "G2");
    store("S003", "G1");
    store("S004", "G3");
    db::exec(sys, "INSERT INTO MAS_STORE_DEPARTMENT (M_CODE, M_DESC) VALUES ('D1', 'Fresh')");
    // Within D1 a store's group differs from its store type: S002 is type G2 but group G1, and
    // S004 is type G3 but group G2. S003 has no entry here, and its balance row below rules it out
    // anyway.
    for (const auto &[s, g] : {std::pair{"S001", "G1"}, std::pair{"S002", "G1"}, std::pair{"S004", "G2"}})
        db::exec(sys, "INSERT INTO MAS_STORE_ORDERGROUP (M_STORE, M_STORE_DEPARTMENT, M_STORE_GROUP) VALUES (?, 'D1', ?)",
                 {QString(s), QString(g)});
    balance("S003", "A1-A1");
    TdmStock &m = module();
    // Without a department the groups filter on the store type; with one they filter on the
    // store's group in that department, and the last field shows that group. So D1 with G2 finds
    // S004 and not S002, although S002's store type is G2. An empty group list means no filter,
    // while a group nobody has gives an empty result.
    const struct {
        QString department;
        QStringList groups;
        QStringList stores;
    } cases[] = {
        {"", {}, {"S001,Store S001,R1,G1", "S002,Store S002,R1,G2", "S004,Store S004,R1,G3"}},
        {"", {"G1", "G3"}, {"S001,Store S001,R1,G1", "S004,Store S004,R1,G3"}},
        {"", {"G9"}, {}},
        {"D1", {}, {"S001,Store S001,R1,G1", "S002,Store S002,R1,G1", "S004,Store S004,R1,G2"}},
        {"D1", {"G2"}, {"S004,Store S004,R1,G2"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ActivationCandidates(m, c.department, c.groups), c.stores)
            << c.department.toStdString() << " " << c.groups.join(",").toStdString();
    // every store stocked: nothing to offer
    for (const char *s : {"S001", "S002", "S004"})
        balance(s, "A1-A1");
    // The balance rows were added after the module was opened, so the stocked stores have to be
    // looked up at the moment of the call.
    EXPECT_TRUE(ActivationCandidates(m, "", {}).isEmpty());
}

TEST_F(ToolsTest, ActivationWritesRoundedCostAndFlagNOrNothing)
{
    addItem("A1");
    db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 7.126 WHERE M_PLUCODE = 'A1'");
    TdmStock &m = module();
    QStringList log;
    EXPECT_EQ(ActivateStores(m, {"S001", "S002"}, [&log](const QString &line) { log << line; }), 2);
    // The cost 7.126 is rounded to 7.13 before it is stored. The new rows start with balance 0 and
    // stocktake flag N, so an activated store has a record but no stock.
    EXPECT_EQ(rowsOf(stk, "SELECT S_STORE, S_PLUCODE, S_LINKCODE, S_AVGCOST, S_STKTAKE_FLAG, S_BALANCE, S_UPDATE "
                          "FROM STK_MOVEMENT ORDER BY S_STORE"),
              (QList<QVariantList>{{"S001", "A1", "A1", 7.13, "N", 0.0, QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15))},
                                   {"S002", "A1", "A1", 7.13, "N", 0.0, QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15))}}));
    // The log shows a readable statement with its values filled in, compared here letter for
    // letter, including its mixed case and 'Now'. The stored time is the one checked in the rows
    // above.
    EXPECT_EQ(log.value(0), "INSERT INTO STK_MOVEMENT (S_Store,S_PluCode,S_LinkCode,S_pluLinkid,S_AvgCost,"
                            "S_StkTake_Flag,S_Update) Values ('S001','A1','A1','A1-A1',7.13,'N','Now')");
    EXPECT_EQ(ActivateDoneMessage(2), "Stock Activate Done !\n\r2 Store Record Created.");

    // the third store fails: the two before it are not kept
    EXPECT_THROW(ActivateStores(m, {"S003", "S004", "S001"}), db::DbError);
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT"), 2);
}

TEST(ItemActivationCost, RoundsHalvesAwayFromZero)
{
    // 7.125 can be held exactly in binary, so it is a true half: rounding away from zero gives
    // 7.13 where rounding to even would give 7.12. The value 3.0 checks that a cost with nothing
    // to round is left alone.
    for (const auto &[cost, written] : {std::pair{7.126, 7.13}, std::pair{7.125, 7.13}, std::pair{7.124, 7.12},
                                        std::pair{0.005, 0.01}, std::pair{3.0, 3.0}})
        EXPECT_DOUBLE_EQ(stock::ActivationCost(cost), written) << cost;
}

// ---- copy of an item ----------------------------------------------------------------------------

namespace {

// Prepares a source item with prices, suppliers and stock, and a target that already has rows of
// its own in the four tables. The target's old rows use values the source lacks, such as price
// level 9, supplier SUP9 and store S009, so a leftover is easy to tell from a copy.
class CopyTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        addItem("SRC");
        addItem("NEW");
        db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 3.25 WHERE M_PLUCODE = 'NEW'");
        // The old price, user and status are to be copied while the promotion type and code are
        // not, so each of these columns needs a value here; with empty promotion fields the test
        // could not see the difference.
        for (const char *level : {"1", "2", "3"})
            db::exec(app,
                     "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_PRICE_OLD, "
                     "M_USER, M_STATUS, M_PROMTYPE, M_PROMCODE) VALUES ('SRC', 'SRC', 'SRC-SRC', ?, 9.9, 8.8, 'ANN', "
                     "'1', 'PW', 'PROMO1')",
                     {QString(level)});
        for (const char *s : {"SUP1", "SUP2"})
            db::exec(app,
                     "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST, "
                     "M_DISCOUNT, M_MEMO) VALUES ('SRC', 'SRC', 'SRC-SRC', ?, 2.5, 10, 'memo')",
                     {QString(s)});
        // the new item's own rows, which the copy replaces
        db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE) "
                      "VALUES ('NEW', 'NEW', 'NEW-NEW', '9', 1)");
        db::exec(app, "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER) "
                      "VALUES ('NEW', 'NEW', 'NEW-NEW', 'SUP9')");
        // The source gets no reorder levels in this setup. A test that wants them copied adds them
        // itself; without them the copy must still remove this row of the target.
        reorder("NEW-NEW", "S009", 1);
        balance("S001", "NEW-NEW");
        balance("S001", "SRC-SRC", 12);
        balance("S002", "SRC-SRC", 4);
        // The source's average cost of 2 differs from the target's unit cost of 3.25, which shows
        // which of the two ends up in the new balance rows.
        db::exec(stk, "UPDATE STK_MOVEMENT SET M_ORDQTY = 3, M_MAXLEVEL = 9, S_AVGCOST = 2 WHERE S_PLULINKID = 'SRC-SRC'");
    }
    void copy(QStringList *log = nullptr)
    {
        // Each call opens a new module, which stays reachable as dm afterwards. The copy is told
        // the target's key, codes and unit cost, and its log lines are dropped when the caller
        // passes no list.
        CopyItemRows(module(), "SRC-SRC", CopyTarget{"NEW-NEW", "NEW", "NEW", 3.25},
                     [log](const QString &line) {
                         if (log)
                             *log << line;
                     });
    }
    // Binds the target's key as the one parameter, so the statement must contain exactly one
    // question mark.
    QList<QVariantList> newRows(const QString &sql) { return rowsOf(app, sql, {"NEW-NEW"}); }
};

} // namespace

TEST_F(CopyTest, ReplacesFourTablesWithTheSourcesRows)
{
    reorder("SRC-SRC", "S001", 3);
    QStringList log;
    copy(&log);
    // Prices arrive with old price, user and status, but the promotion type PW and code PROMO1
    // come back empty. The target's own level 9 is gone, since the copy replaces rows and does not
    // merge them.
    EXPECT_EQ(newRows("SELECT M_PLUCODE, M_LEVEL, M_PRICE, M_PRICE_OLD, M_USER, M_STATUS, M_PROMTYPE, M_PROMCODE "
                      "FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? ORDER BY M_LEVEL"),
              (QList<QVariantList>{{"NEW", "1", 9.9, 8.8, "ANN", "1", "", ""},
                                   {"NEW", "2", 9.9, 8.8, "ANN", "1", "", ""},
                                   {"NEW", "3", 9.9, 8.8, "ANN", "1", "", ""}}));
    // Order cost and memo are taken over, while the discount of 10 becomes 0 on the new item.
    EXPECT_EQ(newRows("SELECT M_LINKCODE, M_SUPPLIER, M_ORDERCOST, M_MEMO, M_DISCOUNT FROM MAS_STOCK_SUPP "
                      "WHERE M_PLULINKID = ? ORDER BY M_SUPPLIER"),
              (QList<QVariantList>{{"NEW", "SUP1", 2.5, "memo", 0.0}, {"NEW", "SUP2", 2.5, "memo", 0.0}}));
    // The maximum 6 is level 3 plus 3 from the helper. The creation date is set by the copy, as
    // the source's row was inserted without one.
    EXPECT_EQ(newRows("SELECT M_STORE, M_ORDQTY, M_MAXLEVEL, M_DATE_CREATE FROM MAS_STOCK_REORD WHERE M_PLULINKID = ?"),
              (QList<QVariantList>{{"S001", 3.0, 6.0, QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15))}}));
    // balance rows: the source's stores and levels, the new unit cost, no stock
    EXPECT_EQ(rowsOf(stk, "SELECT S_STORE, S_PLUCODE, S_AVGCOST, S_BALANCE, M_ORDQTY, M_MAXLEVEL FROM STK_MOVEMENT "
                          "WHERE S_PLULINKID = 'NEW-NEW' ORDER BY S_STORE"),
              (QList<QVariantList>{{"S001", "NEW", 3.25, 0.0, 3.0, 9.0}, {"S002", "NEW", 3.25, 0.0, 3.0, 9.0}}));
    // the source is untouched
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'SRC-SRC'"), 3);
    // 12 in S001 and 4 in S002 make 16: the source keeps its stock, and none of it is moved to the
    // new item.
    EXPECT_EQ(count(stk, "SELECT SUM(S_BALANCE) FROM STK_MOVEMENT WHERE S_PLULINKID = 'SRC-SRC'"), 16);
    EXPECT_TRUE(log.contains("Delete From Mas_Stock_Price Where M_PluLinkId='NEW-NEW'"));
    EXPECT_TRUE(log.contains("Mas_Stock_price | NEW-NEW | 2"));
    EXPECT_TRUE(log.contains("M_Stock_SUPP | NEW-NEW | SUP2"));
    EXPECT_TRUE(log.contains("STK_MOVEMENT | NEW-NEW | S002"));
    // the balance rows' statements as the log shows them, before their rows
    const qsizetype deleted = log.indexOf("Delete From STK_MOVEMENT Where S_PluLinkId='NEW-NEW'");
    const qsizetype read = log.indexOf("Select * From STK_MOVEMENT Where S_PluLinkId='SRC-SRC'");
    EXPECT_GE(deleted, 0);
    // The read must be logged directly after the delete, and both before the first row, so that
    // the log follows the order of the work.
    EXPECT_EQ(read, deleted + 1);
    EXPECT_LT(read, log.indexOf("STK_MOVEMENT | NEW-NEW | S001"));
}

TEST_F(CopyTest, ASourceWithoutLevelsLeavesNoneAndAFailureKeepsEverything)
{
    // The target started with a level row for S009. The source has none, so the table must be
    // empty after the copy instead of keeping the old row.
    copy();
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_REORD"), 0);

    // the last write fails: the deletes and copies before it are undone
    db::exec(app, "DELETE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'NEW-NEW'");
    // The first copy left levels 1 to 3 on the target. They are swapped for level 9 so that the
    // failed second copy can be recognised: a price write that was kept would show 1 to 3 again.
    db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE) "
                  "VALUES ('NEW', 'NEW', 'NEW-NEW', '9', 1)");
    // Deletes and the row for S001 pass and the insert for S002 fails, so the copy breaks when
    // most of its work is done. The price rows are in the other database, and they must come back
    // too.
    refuseOn(stk, "STK_MOVEMENT", "INSERTING AND NEW.S_STORE = 'S002'");
    EXPECT_THROW(copy(), db::DbError);
    EXPECT_EQ(newRows("SELECT M_LEVEL FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?"), (QList<QVariantList>{{"9"}}));
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT WHERE S_PLULINKID = 'NEW-NEW'"), 2);

    // onto itself: nothing is deleted
    CopyItemRows(*dm, "SRC-SRC", CopyTarget{"SRC-SRC", "SRC", "SRC", 1});
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'SRC-SRC'"), 3);
}

// ---- the dialogs --------------------------------------------------------------------------------

#include "items/ItemCommands.h"
#include "items/dlg_ActivateStock.h"
#include "items/dlg_CopyRec.h"
#include "items/dlg_StoreReOrdN.h"
#include "shell/SiblingPrograms.h"
#include "shell/Session.h"
#include "tests/support/RunProbe.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

TEST_F(CopyTest, TheDialogAsksFirstAndCopiesOnYes)
{
    TdmStock &m = module();
    // The dialog takes its target from the module's current item, so the module must stand on the
    // new item before the dialog is built. The source is handed over separately with SetSource.
    ASSERT_TRUE(m.tblStock->locate("M_PLULINKID", QVariantList{QString("NEW-NEW")}));
    TdlgCopyRec dialog(m);
    dialog.SetSource("SRC-SRC", "SRC", "Item SRC");
    EXPECT_EQ(dialog.lbToId->text(), "NEW-NEW");
    EXPECT_EQ(dialog.lbFromDesc->text(), "Item SRC");

    // The answer is set before the click, because the question is asked inside BitBtn1Click and
    // that call does not return until it has been answered.
    env.dialogs().answer(ui::No);
    dialog.BitBtn1Click();
    EXPECT_EQ(env.dialogs().last(), CopyQuestion);
    // After No, the target still has its own level 9 and Start stays enabled, so the user can try
    // again from the same dialog.
    EXPECT_EQ(newRows("SELECT M_LEVEL FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?"), (QList<QVariantList>{{"9"}}));
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());

    bool reopened = false;
    dialog.afterCopy = [&reopened] { reopened = true; };
    env.dialogs().answer(ui::Yes);
    dialog.BitBtn1Click();
    EXPECT_EQ(env.dialogs().last(), CopyDoneMessage);
    EXPECT_TRUE(reopened);
    EXPECT_EQ(m.tblStockPrice->recordCount(), 3);   // the window's rows show the copy
    EXPECT_TRUE(dialog.MemoLog->toPlainText().contains("M_Stock_SUPP | NEW-NEW | SUP1"));
}

TEST_F(CopyTest, AFailedCopyKeepsTheDialogOpenWithStartOff)
{
    TdmStock &m = module();
    ASSERT_TRUE(m.tblStock->locate("M_PLULINKID", QVariantList{QString("NEW-NEW")}));
    // Refusing all inserts into the balance table breaks the copy in the second database, after
    // the dialog has asked its question and begun its work.
    refuseOn(stk, "STK_MOVEMENT", "INSERTING");
    TdlgCopyRec dialog(m);
    dialog.SetSource("SRC-SRC", "SRC", "Item SRC");
    dialog.show();
    env.dialogs().answer(ui::Yes);
    dialog.BitBtn1Click();
    // The database's own text has to reach the user. The dialog then stays visible with Start
    // disabled, and the target's level 9 shows that nothing was kept.
    EXPECT_TRUE(env.dialogs().last().contains("refused by the test")) << env.dialogs().last().toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    EXPECT_EQ(newRows("SELECT M_LEVEL FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?"), (QList<QVariantList>{{"9"}}));
}

TEST_F(ToolsTest, ReOrderWindowWritesTheGridsLevelsAndChecksItsNumbers)
{
    addItem("A1");
    storeType("T1");
    storeType("T2");
    store("S001", "T1");
    store("S002", "T2");
    TdmStock &m = module();
    TdlgStoreReOrdN dialog(m);
    EXPECT_EQ(dialog.edPluCode->text(), "A1");
    ASSERT_EQ(dialog.wwDBGrid1->rowCount(), 2);
    // The grid is edited as a user would type. One valid and one invalid number are entered
    // together, so the check of the table below shows that the valid 4 is not written on its own.
    dialog.wwDBGrid1->item(0, 3)->setText("4");   // normal order of T1
    dialog.wwDBGrid1->item(0, 5)->setText("x");
    dialog.btnUpdateClick();
    EXPECT_TRUE(env.dialogs().last().startsWith("Invalid Number !")) << env.dialogs().last().toStdString();
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_REORD"), 0);

    dialog.wwDBGrid1->item(0, 5)->setText("9");
    // The delete works on the current row, so row 1, which is T2, has to be made current before
    // the button is used.
    dialog.wwDBGrid1->setCurrentCell(1, 0);
    env.dialogs().answer(ui::Yes);
    dialog.btnDeleteClick();   // T2 goes: S002 gets nothing
    EXPECT_EQ(env.dialogs().last(), "Delete record ?");
    dialog.btnUpdateClick();
    EXPECT_EQ(env.dialogs().last(), LevelsUpdatedMessage);
    // T1's typed normal level 4 and maximum 9 are written next to the untouched starting value 1
    // for order quantity and minimum. S002 is missing because its type was removed from the grid.
    EXPECT_EQ(rowsOf(app, "SELECT M_STORE, M_ORDQTY, M_NORMLEVL, M_MINLEVEL, M_MAXLEVEL FROM MAS_STOCK_REORD"),
              (QList<QVariantList>{{"S001", 1.0, 4.0, 1.0, 9.0}}));
}

// A level is a quantity: below the quantity's smallest unit or with more
// decimals than the setup keeps it is refused and nothing written.
TEST_F(ToolsTest, ReOrderLevelsAreQuantitiesAtTheSetupsDecimals)
{
    addItem("A1");
    storeType("T1");
    store("S001", "T1");
    TdmStock &m = module();
    // The inputs all read as numbers, so a plain conversion would accept them: one far below the
    // smallest unit, one with too many decimals, one negative and two too large. Each must be
    // refused for its size or form.
    for (const char *typed : {"1e-300", "1.23456", "-5", "99999999999999", "1e300"}) {
        db::exec(app, "DELETE FROM MAS_STOCK_REORD");
        // A new dialog for each input starts again from the default levels, so a value typed in an
        // earlier round cannot cause the refusal.
        TdlgStoreReOrdN dialog(m);
        ASSERT_EQ(dialog.wwDBGrid1->rowCount(), 1);
        dialog.wwDBGrid1->item(0, 2)->setText(typed);
        // Emptied before the click, otherwise the message of the round before would satisfy the
        // check.
        env.dialogs().clear();
        dialog.btnUpdateClick();
        EXPECT_TRUE(env.dialogs().last().startsWith("Invalid Number !")) << typed;
        EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_REORD"), 0)
            << typed << " stored as "
            << db::scalar(app, "SELECT MAX(M_ORDQTY) FROM MAS_STOCK_REORD").toString().toStdString();
    }
}

// Esc, the close and a second click of Start and every other command fired
// while the rows are copied are refused: the rows are copied once.
TEST_F(CopyTest, CopyRefusesEscCloseAndASecondClick)
{
    TdmStock &m = module();
    ASSERT_TRUE(m.tblStock->locate("M_PLULINKID", QVariantList{QString("NEW-NEW")}));
    TdlgCopyRec dialog(m);
    dialog.SetSource("SRC-SRC", "SRC", "Item SRC");
    dialog.show();
    int after = 0;
    dialog.afterCopy = [&after] { ++after; };
    env.dialogs().answer(ui::Yes);
    {
        // The probe lives just for this block, around the one click that starts the copy. Its
        // findings are read before it goes out of scope.
        testsupport::RunProbe probe;
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    // The row counts alone would not show a second run, because a copy replaces the rows it finds.
    // One done message and one afterCopy call are what prove a single run.
    EXPECT_EQ(env.dialogs().texts().filter(CopyDoneMessage).size(), 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(newRows("SELECT M_LEVEL FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? ORDER BY M_LEVEL"),
              (QList<QVariantList>{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT WHERE S_PLULINKID = 'NEW-NEW'"), 2);
    // Accepted shows that the dialog was closed by the finished copy; an Esc that got through
    // would have left it rejected.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ToolsTest, ActivationWizardWalksItsPagesAndCreatesTheTickedStores)
{
    addItem("A1");
    db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 7.126");
    storeType("G1");
    storeType("G2");
    store("S001", "G1");
    store("S002", "G2");
    store("S003", "G1");
    TdmStock &m = module();
    TdlgActivateStock w(m);
    EXPECT_EQ(w.lbTitle->text(), "[A1] Set activate");
    EXPECT_EQ(w.CheckListBox1->count(), 2);
    EXPECT_EQ(w.wwDBLookupCombo1->currentData().toString(), "");   // no departments
    w.btnNextClick();
    EXPECT_EQ(w.page(), TdlgActivateStock::Candidates);
    // The candidates arrive ticked, so a user who changes nothing activates all the stores
    // offered.
    EXPECT_EQ(TdlgActivateStock::tickedStores(w.ListView1), (QStringList{"S001", "S002", "S003"}));
    w.cbGroup->setChecked(true);
    w.ComboBox2->setCurrentText("G1");
    w.btnGroupFilterClick();
    // The filter rebuilds the list for G1, which drops S002. From here on the second entry of the
    // list is S003, the one unticked next.
    EXPECT_EQ(TdlgActivateStock::tickedStores(w.ListView1), (QStringList{"S001", "S003"}));
    w.ListView1->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    w.btnChkCountClick();
    EXPECT_EQ(env.dialogs().last(), "1 Store Selected !");
    w.btnUnTickClick();
    // Going on without a ticked store must keep the page, since the confirmation would have
    // nothing to create.
    w.btnNextClick();   // nothing ticked: stays
    EXPECT_EQ(w.page(), TdlgActivateStock::Candidates);
    w.btnTickAllClick();
    w.btnNextClick();
    EXPECT_EQ(w.page(), TdlgActivateStock::Confirmation);
    EXPECT_EQ(w.ListView2->topLevelItemCount(), 2);
    w.btnBackClick();
    EXPECT_EQ(w.page(), TdlgActivateStock::Candidates);
    // Going back and forward again must not lose the ticks: both stores are still created below.
    w.btnNextClick();
    env.dialogs().answer(ui::Yes);
    w.btnNextClick();
    // The dialogs also hold the earlier count message, so just the last two are compared: the
    // question, then the done message for two stores.
    EXPECT_EQ(env.dialogs().texts().mid(env.dialogs().texts().size() - 2),
              (QStringList{ActivateQuestion, ActivateDoneMessage(2)}));
    EXPECT_EQ(w.page(), TdlgActivateStock::Log);
    // Both buttons are off on the log page, so the finished activation cannot be started again or
    // gone back to.
    EXPECT_FALSE(w.btnNext->isEnabled());
    EXPECT_FALSE(w.btnBack->isEnabled());
    EXPECT_TRUE(w.MemoLog->toPlainText().contains("'S003','A1','A1','A1-A1',7.13,'N','Now'"));
    EXPECT_EQ(rowsOf(stk, "SELECT S_STORE, S_AVGCOST FROM STK_MOVEMENT ORDER BY S_STORE"),
              (QList<QVariantList>{{"S001", 7.13}, {"S003", 7.13}}));
}

// The same for the activation: each ticked store gets its row once.
TEST_F(ToolsTest, ActivationRefusesEscCloseAndASecondClick)
{
    addItem("A1");
    storeType("G1");
    store("S001", "G1");
    store("S002", "G1");
    TdlgActivateStock w(module());
    w.show();
    // Two clicks lead from the first page over the candidates to the confirmation, with both
    // stores still ticked. The click inside the probe's block is the one that writes.
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    ASSERT_EQ(w.page(), TdlgActivateStock::Confirmation);
    env.dialogs().answer(ui::Yes);
    {
        testsupport::RunProbe probe;
        QTest::mouseClick(w.btnNext, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().last(), ActivateDoneMessage(2));
    // Two stores, two rows, and the done line appears once in the log. Unlike the copy dialog,
    // this window stays open afterwards, so that the log can be read.
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT"), 2);
    EXPECT_EQ(w.MemoLog->toPlainText().count("Store Record Created."), 1);
    EXPECT_EQ(w.page(), TdlgActivateStock::Log);
    EXPECT_TRUE(w.isVisible());
}

// ---- the window's commands -------------------------------------------------------------------------

namespace {

class CommandTest : public ToolsTest {
protected:
    ItemCommands &commands(TfrmStock &f)
    {
        auto *c = f.findChild<ItemCommands *>();
        // An EXPECT is used because GoogleTest's ASSERT macros return without a value, which does
        // not compile in a function that returns a reference.
        EXPECT_NE(c, nullptr);
        return *c;
    }
};

} // namespace

TEST_F(CommandTest, ToolButtonsCheckTheirPreconditionsThenOpenTheRegisteredTool)
{
    addItem("P1", "CS", -1, -1);
    addItem("P1", "CS", 1, 2, "P1-R1C2");
    // The child carries P1, its parent's code, in M_REMARK. The matrix command below is run on the
    // child and has to end up on P1-P1.
    db::exec(app, "UPDATE MAS_STOCK SET M_REMARK = 'P1' WHERE M_LINKCODE = 'P1-R1C2'");
    grant({"CHGMAS", "STKBAL"});
    TfrmStock &f = open();
    ItemCommands &c = commands(f);
    db::Table &stock = *f.dm().tblStock;
    ASSERT_TRUE(stock.locate("M_PLULINKID", QVariantList{QString("P1-P1")}));
    c.btnOpeningClick();
    EXPECT_EQ(env.dialogs().last(), NonInventoryMessage);

    QStringList opened;
    // The registered function records the window's current item at the moment it is called, so the
    // test sees both that the tool was opened and for which item.
    RegisterItemTool(OpeningBalanceWindowName, [&opened](TfrmStock &form) {
        opened << "opening " + form.dm().tblStock->fieldByName("M_PLULINKID").asString();
    });
    RegisterItemTool(AttributeSizeWindowName, [&opened](TfrmStock &form) {
        opened << "matrix " + form.dm().tblStock->fieldByName("M_PLULINKID").asString();
    });
    ASSERT_TRUE(stock.locate("M_PLULINKID", QVariantList{QString("P1-P1-R1C2")}));
    // Clicking the real button also checks that it is connected to the command, which a direct
    // call of the handler would not show.
    f.btnOpening->click();
    c.btnAttrSizeClick();   // a child: its parent's matrix
    EXPECT_EQ(opened, (QStringList{"opening P1-P1-R1C2", "matrix P1-P1"}));

    // with nobody registered the command says so
    RegisterItemTool(OpeningBalanceWindowName, {});
    RegisterItemTool(AttributeSizeWindowName, {});
    env.dialogs().clear();
    // The matrix command has moved the window from the child to its parent, so this command passes
    // its own check and gets as far as the missing tool. On the child it would be refused with a
    // different message.
    c.btnUpdateASClick();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Not available yet"});
    stock.edit();
    c.ToolButton5Click();
    EXPECT_EQ(env.dialogs().last(), SaveStockFirstMessage);
    stock.cancel();
}

TEST_F(CommandTest, StoreLevelWritersNeedTheChangeRight)
{
    addItem("A1");
    balance("S001", "A1-A1");
    reorder("A1-A1", "S001", 3);
    // STKINF without CHGMAS: the user may see the stock information but not change it. Each of the
    // three commands must refuse before asking its question, as the list of messages holds nothing
    // else.
    grant({"STKINF"});
    TfrmStock &f = open();
    ItemCommands &c = commands(f);
    c.btnClearAllClick();
    c.btnReCheckClick();
    c.btnCreateAllClick();
    EXPECT_EQ(env.dialogs().texts(), (QStringList{ChangeDeniedMessage, ChangeDeniedMessage, ChangeDeniedMessage}));
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_REORD"), 1);
}

TEST_F(CommandTest, StoreLevelCommandsAskAndShowTheBalanceLevels)
{
    addItem("A1");
    balance("S001", "A1-A1");
    reorder("A1-A1", "S001", 3);
    reorder("A1-A1", "S002", 4);
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    ItemCommands &c = commands(f);
    c.btnMovementClick();
    ASSERT_FALSE(c.pnlMoveOrder->isHidden());
    // Two level rows exist but just S001 has a balance row, and the panel lists balance rows.
    EXPECT_EQ(c.tblMoveOrder().recordCount(), 1);
    env.dialogs().answer(ui::Yes);
    c.btnReCheckClick();
    EXPECT_EQ(env.dialogs().texts(), (QStringList{StoreReCheckQuestion, StoreReCheckDoneMessage}));
    // Level 3 gives a normal level of 5. The open panel has to show it at once, so the command
    // refreshes the panel's rows after writing.
    EXPECT_EQ(c.tblMoveOrder()["M_NORMLEVL"].asFloat(), 5.0);

    env.dialogs().answer(ui::No);
    // Answering No must leave both level rows in place; the same command with Yes then deletes
    // them and sets the balance levels shown to 0.
    c.btnClearAllClick();
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_REORD"), 2);
    env.dialogs().answer(ui::Yes);
    c.btnClearAllClick();
    EXPECT_EQ(env.dialogs().last(), ClearAllQuestion);
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_REORD"), 0);
    EXPECT_EQ(c.tblMoveOrder()["M_NORMLEVL"].asFloat(), 0.0);
    c.btnMovementClick();
    EXPECT_TRUE(c.pnlMoveOrder->isHidden());
}

TEST_F(CommandTest, ScaleLinkStartsTheSiblingProgramWithItsArgument)
{
    addItem("A1");
    const QString program = env.path(ScaleBridgeName);
    // A small script takes the program's place and writes its arguments one per line. It writes to
    // a temporary name and renames the file afterwards, so the test cannot find the result half
    // written.
    env.writeFile(ScaleBridgeName, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/scale-args.tmp\" && "
                                   "mv \"$(dirname \"$0\")/scale-args.tmp\" \"$(dirname \"$0\")/scale-args.txt\"\n");
    // A newly written file is not executable, and starting it would fail without these two
    // permissions.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    grant({"STKPRI"});   // "Scale Link >>" lies on the price page
    TfrmStock &f = open();
    ASSERT_TRUE(f.cxButton3->isEnabled());
    f.cxButton3->click();
    QFile args(env.path("scale-args.txt"));
    QElapsedTimer t;
    t.start();
    // The program runs on its own and the click does not wait for it, so the result is polled for
    // up to five seconds. If it never appears, the open below fails the test.
    while (!args.exists() && t.elapsed() < 5000)
        QThread::msleep(20);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), "-#C\n");
}

TEST_F(CommandTest, SavingInCopyModeOpensTheCopyDialog)
{
    addItem("SRC");
    db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE) "
                  "VALUES ('SRC', 'SRC', 'SRC-SRC', '1', 5)");
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "STKSUP"});
    TfrmStock &f = open();
    // Copy mode is switched on while SRC is the current item, which makes it the source. The new
    // item is typed afterwards, and saving it is what opens the dialog.
    f.bbtnCopyClick();
    ASSERT_TRUE(f.CheckBox7->isChecked());
    db::Table &stock = *f.dm().tblStock;
    stock.append();
    stock["M_PLUCODE"].setText("NEW");
    stock["M_DESC"].setText("Copied item");
    QString shownFrom;
    // Posting the item opens the dialog and does not return until it closes, so the answer has to
    // be queued beforehand. The timer fires in the dialog's own event loop, when dlgCopyRec
    // exists. An ASSERT in here leaves the lambda and not the test.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(dlgCopyRec, nullptr);
        shownFrom = dlgCopyRec->lbFromCode->text();
        env.dialogs().answer(ui::Yes);
        dlgCopyRec->BitBtn1Click();
    });
    stock.post();
    // Filled in by the timer during post(). An empty text here would mean that the dialog was
    // never reached.
    EXPECT_EQ(shownFrom, "SRC");
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'NEW-NEW' AND M_LEVEL = '1'"), 1);
}

TEST_F(CommandTest, MenuCommandsSaveOrRefuseFirstAndReachTheirTools)
{
    addItem("A1");
    grant({"CHGMAS", "STKINF"});
    TfrmStock &f = open();
    db::Table &stock = *f.dm().tblStock;
    // Finds an entry by its object name and reports that name when it is missing, as the failing
    // line is the same for all callers.
    const auto action = [&f](const char *name) {
        QAction *a = f.findChild<QAction *>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    };
    // every entry is on the window's menus
    QMenu *tools = f.findChild<QMenu *>("Tools1");
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->actions().contains(action("ActivateStock1")));
    EXPECT_EQ(action("ActivateStock1")->shortcut(), QKeySequence("Ctrl+F11"));

    // Fast Tracking refuses while the item is typed; nothing registered says so
    stock.edit();
    action("FastTracking1")->trigger();
    EXPECT_EQ(env.dialogs().last(), SaveDataFirstMessage);
    stock.cancel();
    env.dialogs().clear();
    action("FastTracking1")->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Not available yet"});

    // Stock Taxable saves the pending edit first, then the tool, then the item is read again
    QString seen;
    // The tool changes the item in the database and then throws. This checks in one run that the
    // item is read again even when the tool fails and that the error's text is shown instead of
    // escaping from the menu command.
    RegisterItemTool("TdlgStockTaxable", [&](TfrmStock &form) {
        seen = form.dm().tblStock->fieldByName("M_DESC").asString();
        db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Changed by the tool' WHERE M_PLUCODE = 'A1'");
        throw std::runtime_error("tool failed");
    });
    stock.edit();
    stock["M_DESC"].setText("Typed");
    action("StockTaxable1")->trigger();
    RegisterItemTool("TdlgStockTaxable", {});
    // The tool saw the typed text and the item is back in browse mode, so the pending edit was
    // saved before the tool started. The description shown afterwards is the tool's, not the typed
    // one.
    EXPECT_EQ(seen, "Typed");
    EXPECT_EQ(stock.state(), db::Dataset::State::Browse);
    EXPECT_EQ(stock["M_DESC"].asString(), "Changed by the tool");
    EXPECT_EQ(env.dialogs().last(), "tool failed");
}

TEST_F(CommandTest, PurchaseWithPurchaseMenuEntryIsOfferedAndChecksAsTheButtonDoes)
{
    addItem("A1");
    QStringList opened;
    const auto record = [&opened](TfrmStock &form) {
        opened << "offers from " + form.dm().tblStock->fieldByName("M_PLUCODE").asString();
    };
    struct Case {
        QString pos;      // the POS section's switch
        bool right;       // the user holds STKPWP
        bool offered;
    };
    // rights are only ever added: the case without the right comes first
    const Case cases[] = {{"T", false, false}, {"T", true, true}, {"F", true, false}};
    grant({"CHGMAS", "STKINF"});
    bool granted = false;
    // The entry is offered when the switch is on and the user holds the right. The three cases
    // cover each of these failing alone and both being met.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pos.toStdString() + (c.right ? " with right" : " without right"));
        setup("", "[POS]\r\nPURCHASE_WITH_PURCHASE=" + c.pos + "\r\n");
        if (c.right && !granted) {
            grant({"STKPWP"});
            granted = true;
        }
        TfrmStock &f = open();
        RegisterItemTool(PurchaseWithPurchaseName, record);   // after the window registered its own
        QAction *entry = f.findChild<QAction *>("PurchaseWithPurchase1");
        ASSERT_NE(entry, nullptr);
        QMenu *tools = f.findChild<QMenu *>("Tools1");
        ASSERT_NE(tools, nullptr);
        EXPECT_TRUE(tools->actions().contains(entry));
        EXPECT_EQ(entry->isVisible(), c.offered);
        // The menu entry and the button must follow the same rule, so they are compared with each
        // other as well as with the expected value.
        EXPECT_EQ(entry->isVisible(), f.btnPwP->isEnabled());
        EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::Key_F7));

        opened.clear();
        env.dialogs().clear();
        entry->trigger();
        EXPECT_EQ(opened, c.offered ? QStringList{"offers from A1"} : QStringList{});

        // while the item is typed the entry refuses as the button does
        db::Table &stock = *f.dm().tblStock;
        stock.edit();
        opened.clear();
        entry->trigger();
        EXPECT_TRUE(opened.isEmpty());
        // the command asks its right however it is reached: a hidden entry's
        // shortcut is refused in the right's words, not silently
        const QStringList without = c.right ? QStringList{} : QStringList{LevelDeniedText, LevelDeniedText};
        // The messages were cleared once, before the first trigger, so this list covers both. When
        // offered, the first opens the tool silently and the second gives the save message;
        // without the right, each trigger is refused; with the right but the switch off, both do
        // nothing and say nothing.
        EXPECT_EQ(env.dialogs().texts(), c.offered ? QStringList{SaveStockFirstMessage} : without);
        stock.cancel();
        // The window goes before the next round so that it is opened again under the new switch
        // and rights. The registration is removed too, because the function refers to this test's
        // local list.
        frm.reset();
        RegisterItemTool(PurchaseWithPurchaseName, {});
    }
}
