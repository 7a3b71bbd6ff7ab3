// The item-history dialogs of the movement documents: the kind's filter with
// the check boxes, what each sub-document shows, the parts view of a
// package or a production line, the settings that hide columns, the sorting.
#include "MovementFixture.h"

#include "documents/HistoryMembers.h"
#include "movements/dlg_MovementHistory.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using movements::HistoryMemberOf;

namespace {

// Builds posted and held documents by writing their status straight into the stock database, so
// the dialog is tested on known lines without running a posting. Two stores and two suppliers give
// each filter box something to keep and something to drop.
class HistoryTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        addStore("S02");
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP1', 'First Supplier')");
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP2', 'Second Supplier')");
    }
    // A posted document of the kind holding one line of P1 of quantity q.
    QString posted(const QString &letter, double qty, const QString &store = "S01", const QString &party = "SUP1",
                   const QString &subDocument = "AQ", double costDisc = 0, double costTotal = 0)
    {
        auto dm = module(letter);
        dm->Store = store;
        const QString id = dm->NewDocument();
        EXPECT_FALSE(id.isEmpty());
        // A quantity of 0 is entered as 1 and gets its real value from the line update below, so
        // AddLines is not handed a 0. Lines of 0 are needed because the filter of the AC
        // adjustments looks for S_Qty = 0.
        dm->AddLines(id, "H", {line("P1", qty == 0 ? 1 : qty, 2.5)});
        // The party goes into both S_SUPPLIER and S_STORE_TO, so one argument serves the return,
        // filtered by supplier, and the transfer, filtered by destination store.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_SUB_DOCUMENT = ?, S_SUPPLIER = ?, S_STORE_TO = ?"
                        " WHERE S_ID = ?",
                 {subDocument, party, party, id});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = 'P', S_QTY = ?, S_STORE = ?, S_SUPPLIER = ?, S_STORE_TO = ?,"
                        " S_COSTDISC = ?, S_COSTTOTAL = ? WHERE S_ID = ?",
                 {qty, store, party, party, costDisc, costTotal, id});
        return id;
    }
    // The open document: a held one of the kind, standing on it.
    std::unique_ptr<TdmMovement> open(const QString &letter, const QString &subDocument = "AQ",
                                      const QString &party = "SUP1")
    {
        auto dm = module(letter);
        dm->Store = "S01";
        dm->CurrentId = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = ?, S_SUPPLIER = ?, S_STORE_TO = ? WHERE S_ID = ?",
                 {subDocument, party, party, dm->CurrentId});
        // The document has no lines and stays held, so it adds no row to the histories. The
        // dialogs take the module by reference: the caller must keep the returned pointer alive
        // longer than the dialog built on it.
        return dm;
    }
    static QStringList refNos(db::Dataset &ds)
    {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds["S_REFNO"].asString().trimmed();
        return out;
    }
    void setup(const QString &key, const QString &value)
    {
        // The value stays in the file until it is written again, so tests that loop over switches
        // set them in every pass, before the dialog is built.
        ini::IniFile(os::joinPath(AppPath, "Setup.ini")).writeString("GENERAL", key, value);
    }
};

TEST_F(HistoryTest, TheFilterHoldsTheKindThePartyAndTheStoreInThatOrder)
{
    const auto &a = *HistoryMemberOf("A");
    const auto &e = *HistoryMemberOf("E");
    const auto &o = *HistoryMemberOf("O");
    // The sub-document is matched in lower case too and chooses the quantity condition: aq takes
    // lines with a quantity other than 0, ac those of exactly 0. Kind C gets no such condition.
    EXPECT_EQ(movements::HistoryBaseFilter(a, "aq"), "S_Document = 'A' and S_Status = 'P' and S_Qty <> 0");
    EXPECT_EQ(movements::HistoryBaseFilter(a, "ac"), "S_Document = 'A' and S_Status = 'P' and S_Qty = 0");
    EXPECT_EQ(movements::HistoryBaseFilter(*HistoryMemberOf("C"), ""), "S_Document = 'C' and S_Status = 'P'");
    const QString base = movements::HistoryBaseFilter(e, "");
    // Each tail is what the two boxes add to the base: first the party, then the store. The party
    // column is S_Supplier for E and S_Store_To for O, while A has none and ignores the box. The
    // quote in O'K is doubled so that it does not end the SQL string.
    const struct {
        const movements::HistoryMember *m;
        bool store, party;
        const char *tail;
    } cases[] = {{&e, false, false, ""},
                 {&e, true, false, " and S_Store = 'S01'"},
                 {&e, false, true, " and S_Supplier = 'O''K'"},
                 {&e, true, true, " and S_Supplier = 'O''K' and S_Store = 'S01'"},
                 {&o, true, true, " and S_Store_To = 'O''K' and S_Store = 'S01'"},
                 {&a, true, true, " and S_Store = 'S01'"}};   // no party in the adjustment
    for (const auto &c : cases)
        EXPECT_EQ(movements::HistoryFilter(*c.m, base, c.store, c.party, "S01", "O'K"), base + c.tail)
            << c.m->letter.toStdString() << c.store << c.party;
    // The result is the first figure as a share of both: 2 out of 2 + 8 is 20 percent. With 2 and
    // -2 the sum is 0, and the result is 0 instead of a division by zero.
    EXPECT_EQ(documents::HistoryDiscountPercent(2, 8), 20);
    EXPECT_EQ(documents::HistoryDiscountPercent(0, 8), 0);
    EXPECT_EQ(documents::HistoryDiscountPercent(2, -2), 0);
}

TEST_F(HistoryTest, EachAdjustmentShowsItsOwnSubDocumentsPostedLines)
{
    // The quantities -3 in S01 and 5 in S02 give AQ two rows, the line of 0 gives AC one, and the
    // C document must appear in neither.
    posted("A", -3, "S01", "", "AQ");
    posted("A", 0, "S01", "", "AC");
    posted("A", 5, "S02", "", "AQ");
    posted("C", 4);
    for (const QString &sub : {QString("AQ"), QString("AC")}) {
        auto dm = open("A", sub);
        TdlgMovementInfo dlg(*dm);
        dlg.Fill("P1-1", 1, {});
        const QStringList rows = refNos(dlg.tblSLedgerInfo());
        EXPECT_EQ(rows.size(), sub == "AQ" ? 2 : 1) << rows.join(",").toStdString();
        EXPECT_TRUE(dlg.windowTitle().endsWith(sub == "AQ" ? " : Quantity" : " : Avg.Cost"));
        QTableView *grid = dlg.wwDBGrid2;
        EXPECT_EQ(grid->isColumnHidden(4), sub == "AC") << "Quantity";
        EXPECT_EQ(grid->isColumnHidden(5), sub == "AQ") << "Avg.Cost";
        if (sub == "AC") {
            EXPECT_EQ(grid->model()->headerData(5, Qt::Horizontal).toString(), "Latest Cost");
        }
        // only the document's store
        dlg.CheckBox1->setChecked(true);
        // For AQ the box drops the S02 line and leaves one of two; the AC line is in S01, so its
        // count stays at 1.
        EXPECT_EQ(refNos(dlg.tblSLedgerInfo()).size(), sub == "AQ" ? 1 : 1);
        // The dialog is not shown here, so isVisible would be false for every control in it;
        // isVisibleTo tells whether the box would appear with its window.
        EXPECT_FALSE(dlg.CheckBox2->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.CheckBox1->text(), "Only Store : [S01] : Store S01");
    }
}

TEST_F(HistoryTest, TheReturnNarrowsToSupplierAndStore)
{
    // Of the three returns two are for SUP1 and two from S01, but only this one is both, so
    // ticking the boxes in turn leaves 3, 2 and then 1 row.
    posted("E", 1, "S01", "SUP1", "", 2, 8);
    posted("E", 2, "S02", "SUP1");
    posted("E", 3, "S01", "SUP2");
    setup("SHOW_OTHER_COST_RECEIVE", "t");
    setup("SHOW_PERCENTAGE_FIGURE_ALL", "t");
    auto dm = open("E");
    TdlgMovementInfo dlg(*dm);
    dlg.Fill("P1-1", 1, {});
    EXPECT_EQ(dlg.CheckBox2->text(), "Only Supplier : [SUP1] : First Supplier");
    db::Table &t = dlg.tblSLedgerInfo();
    EXPECT_EQ(t.recordCount(), 3);
    dlg.CheckBox2->setChecked(true);
    EXPECT_EQ(t.recordCount(), 2);
    dlg.CheckBox1->setChecked(true);
    EXPECT_EQ(t.filter(), "S_Document = 'E' and S_Status = 'P' and S_Supplier = 'SUP1' and S_Store = 'S01'");
    ASSERT_EQ(t.recordCount(), 1);
    t.first();
    EXPECT_EQ(t["Percentage"].asFloat(), 20);
    EXPECT_FALSE(dlg.wwDBGrid2->isColumnHidden(7));
    // the calculated column does not sort
    dlg.wwDBGrid1TitleButtonClick("Percentage");
    EXPECT_EQ(dlg.SortedColumn(), "S_DATE");
    dlg.wwDBGrid1TitleButtonClick("S_REFNO");
    // The item key stays the leading index field and the clicked column comes second, so the sort
    // orders the rows within the item.
    EXPECT_EQ(t.indexFieldNames(), "S_PLULINKID;S_REFNO");
    EXPECT_EQ(dlg.SortedColumn(), "S_REFNO");
}

TEST_F(HistoryTest, TheTransferShowsPricesOnlyForYAndCostsOnlyForT)
{
    // The two switches accept different letters: y shows the prices, T shows the costs. Each
    // switch is also given the other's letter, so reading both by one common rule would fail here.
    const struct {
        const char *price, *cost;
        bool pricesShown, costsShown;
    } cases[] = {{"T", "T", false, true}, {"y", "Y", true, false}, {"", "", false, false}};
    for (const auto &c : cases) {
        setup("SHOW_SELLING_PRICE_TRANSFER", c.price);
        setup("SHOW_AVG_COST_TRANSFER", c.cost);
        auto dm = open("O", "", "S02");
        TdlgMovementInfo dlg(*dm);
        dlg.Fill("P1-1", 1, {});
        EXPECT_EQ(!dlg.wwDBGrid2->isColumnHidden(7), c.pricesShown) << c.price;   // S_PRICE
        EXPECT_EQ(!dlg.wwDBGrid2->isColumnHidden(8), c.pricesShown) << c.price;   // S_TOTAL
        EXPECT_EQ(!dlg.wwDBGrid2->isColumnHidden(5), c.costsShown) << c.cost;     // S_COST
        EXPECT_EQ(dlg.CheckBox2->text(), "Only Store To : [S02] : Store S02");
    }
    // attribute and size follow SHOW_ATTR_SIZE, upper-cased
    for (const char *v : {"n", "Y"}) {
        setup("SHOW_ATTR_SIZE", v);
        auto dm = open("O");
        TdlgMovementInfo dlg(*dm);
        dlg.Fill("P1-1", 1, {});
        EXPECT_EQ(dlg.wwDBEdit3->isVisibleTo(&dlg), QString(v) == "Y") << v;
    }
}

TEST_F(HistoryTest, AProductionLineMakingPackagesShowsItsPartsInTheWorkingStore)
{
    addItem("PK", "CP", 10);
    for (const auto &[part, qty] : {std::pair{"P1", 2}, std::pair{"P2", 3}})
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', ?, '1', ?, ?)",
                 {part, QString(part) + "-1", qty});
    // Both parts have a balance in S01 but only P1 has one in S02, so changing the store must
    // bring the rows from two down to one. PK's own balances in both stores serve the lines of 0
    // and less at the end.
    setBalance("P1", 7, "S01");
    setBalance("P2", 9, "S01");
    setBalance("P1", 4, "S02");
    setBalance("PK", 1, "S01");
    setBalance("PK", 6, "S02");
    auto dm = open("C");
    {
        TdlgMovementInfo dlg(*dm);
        dlg.Fill("PK-1", 10, {"S01", {}, {}, {}});
        EXPECT_TRUE(dlg.PartsView());
        EXPECT_EQ(dlg.PartList(), "'P1-1','P2-1'");
        EXPECT_FALSE(dlg.wwDBGrid1->isVisibleTo(&dlg));
        EXPECT_TRUE(dlg.wwDBGrid3->isVisibleTo(&dlg));
        EXPECT_FALSE(dlg.wwDBEdit3->isVisibleTo(&dlg)) << "production hides attribute and size";
        db::Query &parts = dlg.qryQtyMoveHM();
        EXPECT_EQ(parts.recordCount(), 2);
        ASSERT_TRUE(parts.locate("S_PLULINKID", "P2-1"));
        EXPECT_EQ(parts["PartDesc"].asString(), "Item P2");
        EXPECT_EQ(parts["HMQty"].asFloat(), 3);
        // another store re-reads the parts there
        dlg.cbStore->setCurrentIndex(dlg.cbStore->findData("S02"));
        EXPECT_EQ(parts.recordCount(), 1);
        parts.first();
        EXPECT_EQ(parts["S_BALANCE"].asFloat(), 4);
    }
    // a line of 0 or less: the product's own balances per store
    for (double q : {0.0, -4.0}) {
        TdlgMovementInfo dlg(*dm);
        dlg.Fill("PK-1", q, {"S01", {}, {}, {}});
        EXPECT_FALSE(dlg.PartsView());
        EXPECT_EQ(dlg.qryQtyMove().recordCount(), 2);
        // Read without moving the query first, because the row on which Fill left it is what is
        // being tested.
        EXPECT_EQ(dlg.qryQtyMove()["S_STORE"].asString().trimmed(), "S01") << "standing on the working store";
    }
}

TEST_F(HistoryTest, APackageWithoutPartsShowsAnEmptyPartsGrid)
{
    addItem("HX", "HM", 1);
    auto dm = open("A");
    TdlgMovementInfo dlg(*dm);
    dlg.Fill("HX-1", 1, {});
    EXPECT_TRUE(dlg.PartsView());
    EXPECT_TRUE(dlg.PartList().isEmpty());
    // The parts view is chosen even though the package has no parts, and its query is then left
    // closed, so code that reads the query must check that it is active.
    EXPECT_FALSE(dlg.qryQtyMoveHM().active());
    // an empty item key opens nothing
    EXPECT_FALSE(movements::ShowMovementHistory(nullptr, *dm, " ", 1, {}));
    // the supplier return note has no history
    auto note = module("N");
    // P1-1 is a key the other kinds accept, so it is the kind alone that makes this call return
    // false.
    EXPECT_FALSE(movements::ShowMovementHistory(nullptr, *note, "P1-1", 1, {}));
}

} // namespace

namespace {

// Every kind's switches in one table: attribute and size show unless the
// switch says "N" (never in production, never in the parts view), the parts
// grid follows the switch alone, and the return's percentage column follows
// its two switches.
TEST_F(HistoryTest, EachKindFollowsTheAttributeSizeAndPercentageSwitches)
{
    posted("E", 1, "S01", "SUP1", "", 2, 8);
    const struct {
        const char *attrSize;
        bool shown;
    } switches[] = {{"", true}, {"n", false}, {"Y", true}, {"x", true}};
    for (const char *letter : {"A", "C", "E", "O"})
        for (const auto &s : switches) {
            setup("SHOW_ATTR_SIZE", s.attrSize);
            auto dm = open(letter);
            TdlgMovementInfo dlg(*dm);
            dlg.Fill("P1-1", 1, {});
            const bool boxes = s.shown && QString(letter) != "C" && !dlg.PartsView();
            EXPECT_EQ(dlg.wwDBEdit3->isVisibleTo(&dlg), boxes) << letter << s.attrSize;
            EXPECT_EQ(dlg.wwDBEdit4->isVisibleTo(&dlg), boxes) << letter << s.attrSize;
            // Here the two columns are left out of the model rather than hidden, 6 instead of 8,
            // and C follows the switch as well.
            EXPECT_EQ(dlg.wwDBGrid3->model()->columnCount(), s.shown ? 8 : 6) << letter << s.attrSize;
        }
    const struct {
        const char *figure, *otherCost;
        bool columnShown;
        // The value and the column follow different switches. With only SHOW_OTHER_COST_RECEIVE
        // on, 20 is computed though its column is hidden; with only SHOW_PERCENTAGE_FIGURE_ALL on,
        // the column shows and holds null.
        QVariant value;
    } percent[] = {{"t", "T", true, 20.0}, {"", "T", false, 20.0}, {"T", "", true, QVariant()}, {"", "", false, QVariant()}};
    for (const auto &p : percent) {
        setup("SHOW_PERCENTAGE_FIGURE_ALL", p.figure);
        setup("SHOW_OTHER_COST_RECEIVE", p.otherCost);
        auto dm = open("E");
        TdlgMovementInfo dlg(*dm);
        dlg.Fill("P1-1", 1, {});
        EXPECT_EQ(dlg.wwDBGrid2->model()->headerData(7, Qt::Horizontal).toString(), "Dprc (%)");
        EXPECT_EQ(!dlg.wwDBGrid2->isColumnHidden(7), p.columnShown) << p.figure << p.otherCost;
        ASSERT_EQ(dlg.tblSLedgerInfo().recordCount(), 1);
        dlg.tblSLedgerInfo().first();
        const QVariant value = dlg.tblSLedgerInfo()["Percentage"].value();
        EXPECT_EQ(value.isNull(), p.value.isNull()) << p.figure << p.otherCost;
        if (!p.value.isNull())
            EXPECT_DOUBLE_EQ(value.toDouble(), p.value.toDouble());
    }
    // no other kind has a percentage
    for (const char *letter : {"A", "C", "O"}) {
        auto dm = open(letter);
        TdlgMovementInfo dlg(*dm);
        dlg.Fill("P1-1", 1, {});
        EXPECT_FALSE(dlg.tblSLedgerInfo().findField("Percentage")) << letter;
    }
}

} // namespace
