// The item entry screen's list: which items a build offers (option, user
// links, parents), the supplier's costs and currencies, the filter and its
// criteria text, the separation of two users' lists, build errors, and OK
// turning every keyed row into a line of the document.
#include "DocumentFixture.h"

#include "documents/SupplierItem.h"

using documents::EntryHeader;
using documents::EntryMode;
using documents::ItemLinks;
using documents::ItemOption;
using documents::SupplierItem;
using documents::SupplierItemRow;

// Each test starts from the items and supplier costs seeded in SetUp and one new document. The
// usual path is built() for a screen, SetQuantity to key rows, WriteLines to post them to doc, and
// lines() to read back what was stored.
class SupplierItemTest : public DocumentTest {
protected:
    bool coversApplication() const override { return true; }   // the purchase order
    void SetUp() override
    {
        // The base goes first, because the item rows and the document below need its databases and
        // its document manager.
        DocumentTest::SetUp();
        GENERAL_ROUNDING_CALCULATION = true;
        // Minus two rounds to two decimals, which the tests rely on: a cost of 3.456 becomes 3.46
        // and a quantity of 3.004 becomes 3.
        CosRoundDigits = -2;
        QtyRoundDigits = -2;
        AmtRoundDigits = -2;
        PRICE_ROUNDING_CALCULATION = true;
        // fixture items P1, P2 have no brand; B-items below
        item("A1", "B01", 0, 0, 10);
        item("A2", "B02", 0, 0, 11);
        item("A3", "B03", 0, 0, 12);
        // A row and column of -1 mark a parent. PB also gets brand B01 and a supplier cost below,
        // so nothing but this mark can keep it out of the lists.
        item("PB", "B01", -1, -1, 13);   // parent of attribute-size items
        item("CB", "B01", 1, 2, 14);     // one of its children
        // A2 gets no supplier row on purpose: it separates the list of all items from the list of
        // the supplier's items.
        supp("A1", 10);
        supp("A3", 12);
        supp("CB", 14);
        supp("PB", 13);
        doc = dm->NewDocument();
        // The document carries the same supplier and date that built() passes to the screen by
        // default, so header and screen agree unless a test changes one of them.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP', S_DATE = ? WHERE S_ID = ?",
                 {QDateTime(QDate(2026, 1, 5), QTime(0, 0)), doc});
    }
    void TearDown() override
    {
        // These settings are globals that outlive the fixture, so each one changed by SetUp or by
        // a test is reset before the base is taken down.
        GENERAL_ROUNDING_CALCULATION = false;
        PRICE_ROUNDING_CALCULATION = false;
        CosRoundDigits = QtyRoundDigits = AmtRoundDigits = 0;
        NOT_ALLOW_KEY_INACTIVE_ITEM.clear();
        DocumentTest::TearDown();
    }
    // The unit cost is set half a unit above the given cost, so a test can tell which one a mode
    // took: A1 has 10 as its cost and 10.5 as its unit cost.
    void item(const QString &code, const QString &brand, int row, int col, double cost)
    {
        testkind::AddItem(app(), code, cost);
        db::exec(app(), "UPDATE MAS_STOCK SET M_BRAND = ?, M_CS_ROW = ?, M_CS_COL = ?, M_UNITCOST = ? WHERE M_PLUCODE = ?",
                 {brand, row, col, cost + 0.5, code});
    }
    // The supplier row is tied to the item by code and "-1", the same key that the tests hand to
    // SetQuantity, such as "A1-1".
    void supp(const QString &code, double orderCost)
    {
        db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST)"
                        " VALUES (?, '1', ?, 'SUP', ?)",
                 {code, code + "-1", orderCost});
    }
    // A failed build is recorded but does not stop the test, and the screen is returned either
    // way. The default header has a date but no currency, so costs stay unconverted unless a test
    // passes its own header.
    std::unique_ptr<SupplierItem> built(EntryMode mode, ItemOption option, const ItemLinks &links = {},
                                        const EntryHeader &header = {QDate(2026, 1, 5), {}, 0, 0})
    {
        auto screen = std::make_unique<SupplierItem>(mode, app(), stk());
        EXPECT_TRUE(screen->Build(option, "SUP", header, links));
        return screen;
    }
    // The codes come in the order of Rows(), so comparing this list checks the sorting and the
    // filter as well as the contents.
    static QStringList codes(const SupplierItem &screen)
    {
        QStringList out;
        for (const SupplierItemRow &r : screen.Rows())
            out << r.plucode;
        return out;
    }
    // It searches the rows that Rows() gives, so an item hidden by a filter counts as missing. A
    // miss fails the test but hands back a blank row, which lets the remaining checks run.
    static SupplierItemRow rowOf(const SupplierItem &screen, const QString &code)
    {
        for (const SupplierItemRow &r : screen.Rows())
            if (r.plucode == code)
                return r;
        ADD_FAILURE() << "no row " << code.toStdString();
        return {};
    }
    // S_PLUCODE is put in front of the requested columns, so the first requested column is at
    // index 1. The rows come in S_SEQNO order, which lets the tests address the lines by position.
    std::vector<db::Row> lines(const QString &columns)
    {
        return db::rows(stk(), "SELECT S_PLUCODE, " + columns + " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                        {doc});
    }
    QString doc;
};

TEST_F(SupplierItemTest, BuildOffersItemsByOptionAndUserLinksAndNeverParents)
{
    // The first member of the links switches the restriction on. Without it the codes do not
    // matter; with it only the listed brands pass, which drops P1 and P2 for having no brand, and
    // an empty code list leaves nothing.
    const struct {
        ItemOption option;
        ItemLinks links;
        QStringList expected;
    } cases[] = {
        {ItemOption::AllItems, {}, {"A1", "A2", "A3", "CB", "P1", "P2"}},
        {ItemOption::AllItems, {1, {"B01", "B02"}}, {"A1", "A2", "CB"}},
        {ItemOption::AllItems, {1, {}}, {}},
        {ItemOption::SupplierItems, {}, {"A1", "A3", "CB"}},
        {ItemOption::SupplierItems, {1, {"B01"}}, {"A1", "CB"}},
    };
    for (const auto &c : cases) {
        const auto screen = built(EntryMode::Purchase, c.option, c.links);
        EXPECT_EQ(codes(*screen), c.expected) << c.links.codes.join(",").toStdString();
        // With no filter applied, the shown and the total count are the same number, hence %1
        // twice.
        EXPECT_EQ(screen->Counter(), QString("#Items:%1/%1").arg(c.expected.size()));
    }

    // costs by mode: the order cost for a purchase order, the unit cost (and
    // its copy) for a receiving; quantities start at 0, no nulls
    const SupplierItemRow p = rowOf(*built(EntryMode::Purchase, ItemOption::AllItems), "A1");
    // The value is 10 and not the 10.5 of M_UNITCOST. The original cost stays 0 because neither
    // the row nor the header has a currency.
    EXPECT_DOUBLE_EQ(p.cost, 10);
    EXPECT_DOUBLE_EQ(p.origCost, 0);
    EXPECT_DOUBLE_EQ(p.balance, 0);
    const SupplierItemRow r = rowOf(*built(EntryMode::Receiving, ItemOption::AllItems), "P1");
    EXPECT_DOUBLE_EQ(r.cost, 2.5);
    EXPECT_DOUBLE_EQ(r.origCost, 2.5);
    EXPECT_EQ(r.brand, "");
    EXPECT_EQ(r.shelf, "");

    // the user's quoted code list, inner quotes doubled
    EXPECT_EQ(ItemLinks::ParseCodes("('B01','B''2')"), QStringList({"B01", "B'2"}));
    EXPECT_EQ(ItemLinks::ParseCodes(""), QStringList());
}

TEST_F(SupplierItemTest, SupplierCostsFollowTheOrderDateAndTheCurrency)
{
    // A1: special cost 8 from 1 to 10 January, second cost 9 from 5 January
    db::exec(app(), "UPDATE MAS_STOCK_SUPP SET M_SPCORDERCOST = 8, M_DATEFROM = ?, M_DATETO = ?, M_ORDERCOST2 = 9,"
                    " M_COSTDATE2 = ? WHERE M_PLUCODE = 'A1'",
             {QDateTime(QDate(2026, 1, 1), QTime()), QDateTime(QDate(2026, 1, 10), QTime()),
              QDateTime(QDate(2026, 1, 5), QTime())});
    // A3: bought in a foreign currency
    db::exec(app(), "UPDATE MAS_STOCK_SUPP SET M_CURRENCY = 'USD', M_CURRENCY_AMT = 3.456, M_ORDERCOST = 13.8"
                    " WHERE M_PLUCODE = 'A3'");
    // On 5 January both costs apply and the special 8 wins over the second 9. On the 11th the
    // special window is over and 9 holds; on the 4th only the special applies; on 31 December
    // neither does, which leaves the order cost of 10.
    const struct {
        QDate date;
        double a1;
    } days[] = {{QDate(2026, 1, 5), 8}, {QDate(2026, 1, 11), 9}, {QDate(2026, 1, 4), 8}, {QDate(2025, 12, 31), 10}};
    for (const auto &d : days) {
        const auto screen = built(EntryMode::Purchase, ItemOption::SupplierItems, {}, {d.date, {}, 0, 0});
        const SupplierItemRow a1 = rowOf(*screen, "A1");
        EXPECT_DOUBLE_EQ(a1.cost, d.a1) << d.date.toString().toStdString();
        // In a purchase list the shelf field carries the row's currency code, so it is empty for
        // A1 and USD for A3.
        EXPECT_EQ(a1.shelf, "");
        EXPECT_EQ(a1.supplier, "SUP");
        const SupplierItemRow a3 = rowOf(*screen, "A3");
        EXPECT_EQ(a3.shelf, "USD");
        // The foreign amount of 3.456 is rounded to two decimals, while the local cost keeps the
        // order cost of 13.8 as stored.
        EXPECT_DOUBLE_EQ(a3.origCost, 3.46);
        EXPECT_DOUBLE_EQ(a3.cost, 13.8);
        // "Curr. Cost" is the cost of a row with a currency, "Order Cost" of one without
        EXPECT_TRUE(screen->CostEditable(a3, true));
        EXPECT_FALSE(screen->CostEditable(a3, false));
        EXPECT_FALSE(screen->CostEditable(a1, true));
        EXPECT_TRUE(screen->CostEditable(a1, false));
    }

    // a header in a foreign currency converts the item's cost
    const auto screen = built(EntryMode::Purchase, ItemOption::SupplierItems, {}, {QDate(2025, 12, 1), "EUR", 2, 1});
    const SupplierItemRow cb = rowOf(*screen, "CB");
    EXPECT_EQ(cb.shelf, "EUR");
    EXPECT_DOUBLE_EQ(cb.origCost, 28);
    EXPECT_DOUBLE_EQ(cb.cost, 14);
}

TEST_F(SupplierItemTest, TwoUsersBuildingTheItemEntryScreenAtOnceSeeOnlyTheirOwnRows)
{
    SupplierItem first(EntryMode::Purchase, app(), stk());
    // The second user gets database objects from separate env.db calls and another mode, to stand
    // for a second workstation.
    SupplierItem second(EntryMode::Receiving, env.db("POSAPP"), env.db("POSSTK"));
    ASSERT_TRUE(first.Build(ItemOption::AllItems, "SUP", {QDate(2026, 1, 5), {}, 0, 0}, {1, {"B01"}}));
    first.SetQuantity("A1-1", 2);
    // This build comes after the first user has keyed a quantity, so a work list shared between
    // the screens would lose that quantity or mix the brands.
    ASSERT_TRUE(second.Build(ItemOption::AllItems, "SUP", {QDate(2026, 1, 5), {}, 0, 0}, {1, {"B02"}}));
    second.SetQuantity("A2-1", 7);

    EXPECT_EQ(codes(first), QStringList({"A1", "CB"}));
    EXPECT_DOUBLE_EQ(rowOf(first, "A1").balance, 2);
    EXPECT_EQ(codes(second), QStringList({"A2"}));
    EXPECT_DOUBLE_EQ(rowOf(second, "A2").balance, 7);
    // OK of the first writes its own rows only
    ASSERT_TRUE(first.WriteLines(*dm, doc, "H", QString(), false));
    const std::vector<db::Row> written = lines("S_QTY");
    // The count is asserted because the next line indexes the result; the 7 keyed for A2 on the
    // other screen must not add a line.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].at(0).toString(), "A1");
}

TEST_F(SupplierItemTest, ABuildErrorIsShownInEveryMode)
{
    // a database without the item master
    for (const EntryMode mode : {EntryMode::Purchase, EntryMode::Receiving}) {
        // Dialogs collect in the shared environment, so they are cleared in each pass for the
        // count of one to hold for that mode alone.
        env.dialogs().clear();
        // The stock database is passed where the application database belongs, so the query for
        // the items fails on MAS_STOCK.
        SupplierItem screen(mode, stk(), stk());
        EXPECT_FALSE(screen.Build(ItemOption::AllItems, "SUP", {QDate(2026, 1, 5), {}, 0, 0}, {}));
        ASSERT_EQ(env.dialogs().shown().size(), 1);
        EXPECT_EQ(env.dialogs().shown()[0].type, ui::MsgType::Error);
        EXPECT_TRUE(env.dialogs().last().contains("MAS_STOCK")) << env.dialogs().last().toStdString();
        // After a failed build the list is empty and its counter can still be read.
        EXPECT_EQ(screen.Counter(), "#Items:0/0");
    }
}

TEST_F(SupplierItemTest, TheFilterKeepsTheRangesAndWritesItsCriteria)
{
    const auto screen = built(EntryMode::Purchase, ItemOption::AllItems);
    documents::FilterRanges ranges;
    // The five places are brand, category, group, department and shelf, in the order of the
    // criteria text below. Only the brand limit bites here: B03 lies above B02, so A3 drops out,
    // while ZZ lies above the other codes in use.
    ranges.to = {"B02", "ZZ", "ZZ", "ZZ", "ZZ"};
    screen->ApplyFilter(true, ranges, true);
    // an empty From admits the empty brands too
    EXPECT_EQ(codes(*screen), QStringList({"A1", "A2", "CB", "P1", "P2"}));
    EXPECT_EQ(screen->Counter(), "#Items:5/6");
    EXPECT_EQ(screen->FilterCriteria(), "Filter Criteria :-\r\n"
                                        "Brand       :  To B02\r\n"
                                        "Category    :  To ZZ\r\n"
                                        "Group       :  To ZZ\r\n"
                                        "Department  :  To ZZ\r\n"
                                        "Shelf       :  To ZZ");
    // With From and To both at B02 a single brand remains, and the items without a brand now fall
    // below the lower limit.
    ranges.from[0] = "B02";
    // The last argument asks for the criteria text; without it the rows are filtered just the
    // same, but the text is empty.
    screen->ApplyFilter(true, ranges, false);
    EXPECT_EQ(codes(*screen), QStringList({"A2"}));
    EXPECT_EQ(screen->FilterCriteria(), "");
    // Switching the filter off brings back all six rows and clears the text, even though the text
    // is asked for.
    screen->ApplyFilter(false, ranges, true);
    EXPECT_EQ(screen->Counter(), "#Items:6/6");
    EXPECT_EQ(screen->FilterCriteria(), "");

    // Empty brands sort first, and items of the same brand keep their code order, as A1 before CB
    // shows.
    screen->SortBy("Brand");
    EXPECT_EQ(codes(*screen), QStringList({"P1", "P2", "A1", "CB", "A2", "A3"}));
}

TEST_F(SupplierItemTest, OkWritesEveryRowWithAQuantityEvenWhenFilteredOut)
{
    const auto screen = built(EntryMode::Purchase, ItemOption::AllItems);
    screen->SetQuantity("A1-1", 2);
    screen->SetQuantity("A2-1", 3.004);   // rounded as a quantity
    // A3 is the one row left visible by the filter below, and its quantity of zero gives no line.
    // Both lines written must therefore come from hidden rows.
    screen->SetQuantity("A3-1", 0);
    documents::FilterRanges ranges;
    ranges.from = {"B03", "", "", "", ""};
    ranges.to = {"B03", "ZZ", "ZZ", "ZZ", "ZZ"};
    screen->ApplyFilter(true, ranges, true);   // shows A3 only
    ASSERT_TRUE(screen->WriteLines(*dm, doc, "H", QString(), false));

    const std::vector<db::Row> written = lines("S_QTY, S_COST, S_COSTTOTAL, S_DUEQTY, S_SENTQTY");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].at(0).toString(), "A1");
    EXPECT_DOUBLE_EQ(written[0].at(1).toDouble(), 2);
    // Two pieces at 10 make 20. The next two columns show that a new order line has its full
    // quantity due and nothing sent.
    EXPECT_DOUBLE_EQ(written[0].at(3).toDouble(), 20);
    EXPECT_DOUBLE_EQ(written[0].at(4).toDouble(), 2);
    EXPECT_DOUBLE_EQ(written[0].at(5).toDouble(), 0);
    EXPECT_EQ(written[1].at(0).toString(), "A2");
    EXPECT_DOUBLE_EQ(written[1].at(1).toDouble(), 3);
    // The total uses the rounded quantity: 3 x 11 = 33, where 3.004 would have given 33.04.
    EXPECT_DOUBLE_EQ(written[1].at(3).toDouble(), 33);
    // the header's totals once, from the lines
    const db::Row totals =
        db::rows(stk(), "SELECT S_QTY, S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {doc}).front();
    // The header sums both lines: 2 + 3 = 5 pieces and 20 + 33 = 53 in cost.
    EXPECT_DOUBLE_EQ(totals.at(0).toDouble(), 5);
    EXPECT_DOUBLE_EQ(totals.at(1).toDouble(), 53);

    // another user put the document out of hold meanwhile: nothing written
    const QString other = dm->NewDocument();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'U' WHERE S_ID = ?", {other});
    // The refusal is reported through the return value, and the count below confirms that no line
    // was left behind.
    EXPECT_FALSE(screen->WriteLines(*dm, other, "H", QString(), false));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {other}).toInt(), 0);
}

TEST_F(SupplierItemTest, PurchaseLinesTakeTheRowsCurrencyAndTheSuppliersDiscount)
{
    // One dollar is worth 4 in local money. XYZ, given to A3 below, is deliberately missing from
    // this table.
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'Dollar', 4, 1)");
    db::exec(app(), "UPDATE MAS_STOCK_SUPP SET M_CURRENCY = 'USD', M_CURRENCY_AMT = 2.5 WHERE M_PLUCODE = 'A1'");
    db::exec(app(), "UPDATE MAS_STOCK_SUPP SET M_CURRENCY = 'XYZ', M_CURRENCY_AMT = 7 WHERE M_PLUCODE = 'A3'");
    db::exec(app(), "UPDATE MAS_STOCK_SUPP SET M_DISCOUNT = 5, M_DISCOUNT_DATEFROM = ?, M_DISCOUNT_DATETO = ?"
                    " WHERE M_PLUCODE = 'CB'",
             {QDateTime(QDate(2026, 1, 1), QTime()), QDateTime(QDate(2026, 1, 5), QTime())});
    // The discount window ends on 5 January and includes that day: 5 % of 140 is 7. One day later
    // nothing is deducted.
    const struct {
        QDate orderDate;
        double cbDiscount;
    } dates[] = {{QDate(2026, 1, 5), 7}, {QDate(2026, 1, 6), 0}};
    for (const auto &d : dates) {
        // The document is reused, so the lines of the previous pass are removed to keep the count
        // at three and the positions fixed.
        db::exec(stk(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {doc});
        // The order date goes into the stored header as well as into the screen's header, so that
        // the two never disagree on which side of the window the order falls.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(d.orderDate, QTime()), doc});
        const auto screen = built(EntryMode::Purchase, ItemOption::SupplierItems, {}, {d.orderDate, {}, 0, 0});
        for (const char *code : {"A1-1", "A3-1", "CB-1"})
            screen->SetQuantity(code, 10);
        ASSERT_TRUE(screen->WriteLines(*dm, doc, "H", QString(), false));
        const std::vector<db::Row> written =
            lines("S_CURRENCY, S_FOREIGN, S_LOCAL, S_LOCALCOST, S_COST, S_COSTDISC, S_COSTTOTAL, S_LOCALCOSTTOTAL");
        ASSERT_EQ(written.size(), 3u);
        // A1 in dollars at 1 = 4
        EXPECT_EQ(written[0].at(1).toString(), "USD");
        // S_LOCALCOST holds the amount in the row's own currency, here 2.5 dollars, and S_COST the
        // converted one: 2.5 x 4 / 1 = 10.
        EXPECT_DOUBLE_EQ(written[0].at(4).toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(written[0].at(5).toDouble(), 10);
        // For ten pieces the totals follow the same split: 100 in S_COSTTOTAL and 25 in
        // S_LOCALCOSTTOTAL.
        EXPECT_DOUBLE_EQ(written[0].at(7).toDouble(), 100);
        EXPECT_DOUBLE_EQ(written[0].at(8).toDouble(), 25);
        // A3 in a currency the exchange table lacks: rate 1/1, no currency
        EXPECT_TRUE(written[1].at(1).isNull() || written[1].at(1).toString().isEmpty());
        EXPECT_DOUBLE_EQ(written[1].at(2).toDouble(), 1);
        EXPECT_DOUBLE_EQ(written[1].at(3).toDouble(), 1);
        // The currency amount of 7 is still used as the cost, not the supplier's order cost of 12;
        // at a rate of 1/1 both cost columns are equal.
        EXPECT_DOUBLE_EQ(written[1].at(4).toDouble(), 7);
        EXPECT_DOUBLE_EQ(written[1].at(5).toDouble(), 7);
        // CB: 5 % of 10 x 14 inside the discount window, none a day after
        EXPECT_DOUBLE_EQ(written[2].at(6).toDouble(), d.cbDiscount);
        // S_COSTTOTAL is net of the discount: 133 inside the window and 140 after it.
        EXPECT_DOUBLE_EQ(written[2].at(7).toDouble(), 140 - d.cbDiscount);
    }
}

TEST_F(SupplierItemTest, UnknownAndInactiveItemsAreReportedAndSkipped)
{
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'F' WHERE M_PLUCODE = 'A2'");
    // T has to run first. Its pass deletes A1 from the item master, so in the F pass A1 is no
    // longer listed, keying A1-1 gives no line and no message appears.
    for (const QString &setting : {QString("T"), QString("F")}) {
        NOT_ALLOW_KEY_INACTIVE_ITEM = setting;
        db::exec(stk(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {doc});
        env.dialogs().clear();
        const auto screen = built(EntryMode::Receiving, ItemOption::AllItems);
        for (const char *code : {"A1-1", "A2-1", "P1-1"})
            screen->SetQuantity(code, 1);
        // The item is deleted after the list was built and keyed, so its absence first shows when
        // the lines are written.
        if (setting == "T")
            db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLUCODE = 'A1'");
        // A skipped row does not make the whole posting fail: the result is true in both passes,
        // and P1 is written each time.
        ASSERT_TRUE(screen->WriteLines(*dm, doc, "H", QString(), false));
        QStringList written;
        for (const db::Row &r : lines("S_PRICE"))
            written << r.at(0).toString();
        if (setting == "T") {
            // The messages come in row order, A1 as not found and then A2 as inactive. The
            // inactive item is still offered in the list and is stopped only at this point.
            EXPECT_EQ(env.dialogs().texts(),
                      QStringList({"Sku Code Not Found !\r\nPlu Code : A1\r\nDescription : Item A1",
                                   "Inactive Item !\r\nOnly active item allow to enter."}));
            EXPECT_EQ(written, QStringList({"P1"}));
        } else {
            EXPECT_TRUE(env.dialogs().texts().isEmpty());
            EXPECT_EQ(written, QStringList({"A2", "P1"}));
        }
    }
}

TEST_F(SupplierItemTest, ReceivingLinesTakeTheSellingPriceOnlyWhenShown)
{
    // Here 'P1' is a price level, not the item of the same code; WriteLines gets it as its fourth
    // argument.
    db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY)"
                    " VALUES ('A1', '1', 'A1-1', 'P1', 19.9, 1, 1)");
    for (const bool shown : {false, true}) {
        db::exec(stk(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {doc});
        const auto screen = built(EntryMode::Receiving, ItemOption::AllItems);
        screen->SetQuantity("A1-1", 2);
        ASSERT_TRUE(screen->WriteLines(*dm, doc, "H", "P1", shown));
        const db::Row line = lines("S_COST, S_COSTTOTAL, S_PRICE, S_TOTAL").front();
        // A receiving takes the unit cost of 10.5, which makes 21 for two pieces, whether or not
        // prices are shown.
        EXPECT_DOUBLE_EQ(line.at(1).toDouble(), 10.5);
        EXPECT_DOUBLE_EQ(line.at(2).toDouble(), 21);
        EXPECT_DOUBLE_EQ(line.at(3).toDouble(), shown ? 19.9 : 0);
        // Two pieces at 19.9 make 39.8; with the price not shown, both the price and the total
        // stay at 0.
        EXPECT_DOUBLE_EQ(line.at(4).toDouble(), shown ? 39.8 : 0);
    }
}

// A stock take lists what the store was prepared with: its count list and
// serials in the history database, never another store's, never a parent.
class StockTakeItemTest : public SupplierItemTest {
protected:
    void SetUp() override
    {
        SupplierItemTest::SetUp();
        // S1: A1 (brand B01, shelf SH1), A2 (no brand, no shelf), the parent PB and its child CB; S2: A3
        prepared("S1", "A1", "B01", "SH1", 0, 0);
        // Nulls instead of empty strings and zeros, to check how the list reads missing values.
        prepared("S1", "A2", QVariant(), QVariant(), QVariant(), QVariant());
        prepared("S1", "PB", "B01", "SH1", -1, -1);
        prepared("S1", "CB", "B01", "SH2", 1, 2);
        prepared("S2", "A3", "B03", "SH1", 0, 0);
        // The serials go in out of order, so a sorted result cannot come from the order of
        // insertion.
        for (const char *sn : {"SN3", "SN1", "SN2"})
            serial("S1", "A1-1", sn);
        // The same item key is used in both stores, so only the store can keep SN9 apart from the
        // serials of S1.
        serial("S2", "A1-1", "SN9");
        serial("S1", "CB-1", "C1");
    }
    db::Database his() { return env.db("POSHIS"); }
    // Brand, shelf, row and column are passed as QVariant so that a caller can store a null in
    // each of them.
    void prepared(const QString &store, const QString &code, const QVariant &brand, const QVariant &shelf,
                  const QVariant &row, const QVariant &col)
    {
        db::exec(his(),
                 "INSERT INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BRAND, M_SHELF,"
                 " M_CS_ROW, M_CS_COL) VALUES (?, ?, '1', ?, ?, ?, ?, ?, ?)",
                 {store, code, code + "-1", "Item " + code, brand, shelf, row, col});
    }
    void serial(const QString &store, const QString &key, const QString &sn)
    {
        db::exec(his(), "INSERT INTO MAS_STOCK_TAKE_SN (M_STORE, M_PLUCODE, M_PLULINKID, M_SN) VALUES (?, ?, ?, ?)",
                 {store, key.left(15), key, sn});
    }
    // A count passes the store code in the place where the other modes pass the supplier, and it
    // needs the history database as a fourth argument. The header is left empty.
    std::unique_ptr<SupplierItem> count(const QString &store, const ItemLinks &links = {})
    {
        auto screen = std::make_unique<SupplierItem>(EntryMode::StockTake, app(), stk(), his());
        EXPECT_TRUE(screen->Build(ItemOption::AllItems, store, {}, links));
        return screen;
    }
};

TEST_F(StockTakeItemTest, ListsTheItemsAndSerialsPreparedForTheStore)
{
    // S1 holds four prepared rows but counts three, since the parent PB is left out even when its
    // brand B01 is linked. A store without prepared rows still builds successfully, with an empty
    // list.
    const struct {
        const char *what;
        QString store;
        ItemLinks links;
        QStringList codes;
        QString counter;
    } cases[] = {
        {"the store's items, parent left out", "S1", {}, {"A1", "A2", "CB"}, "#Items:3/3"},
        {"linked to brand B01", "S1", {1, {"B01"}}, {"A1", "CB"}, "#Items:2/2"},
        {"linked to nothing", "S1", {1, {}}, {}, "#Items:0/0"},
        {"another store", "S2", {}, {"A3"}, "#Items:1/1"},
        {"a store never prepared", "S9", {}, {}, "#Items:0/0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto screen = count(c.store, c.links);
        EXPECT_EQ(codes(*screen), c.codes);
        EXPECT_EQ(screen->Counter(), c.counter);
    }
    const auto screen = count("S1");
    const SupplierItemRow a1 = rowOf(*screen, "A1"), a2 = rowOf(*screen, "A2");
    EXPECT_EQ(a1.shelf, "SH1");
    EXPECT_EQ(a1.brand, "B01");
    EXPECT_DOUBLE_EQ(a1.balance, 0);
    EXPECT_EQ(a2.brand, "");   // nulls read as empty codes
    EXPECT_EQ(a2.shelf, "");
    // A null row number reads as 0, so A2 is not taken for a parent, which has -1.
    EXPECT_EQ(a2.csRow, 0);
    // a count keys quantities only
    EXPECT_FALSE(screen->CostEditable(a1, false));
    EXPECT_FALSE(screen->CostEditable(a1, true));
    // the store's serials only, in serial order
    EXPECT_EQ(screen->Serials("A1-1"), QStringList({"SN1", "SN2", "SN3"}));
    EXPECT_EQ(screen->SerialsByItem().value("CB-1"), QStringList({"C1"}));
    // An item without serials gives an empty list, not an error.
    EXPECT_TRUE(screen->Serials("A2-1").isEmpty());
    EXPECT_EQ(count("S2")->Serials("A1-1"), QStringList({"SN9"}));
}

TEST_F(StockTakeItemTest, TwoUsersCountingTwoStoresKeepTheirOwnRowsAndSerials)
{
    const auto first = count("S1");
    // The quantity is keyed before the second screen is built, so the check below would notice if
    // that build reset it.
    first->SetQuantity("A1-1", 4);
    const auto second = count("S2");   // built after the first: empties nothing of it
    second->SetQuantity("A3-1", 1);
    EXPECT_EQ(codes(*first), QStringList({"A1", "A2", "CB"}));
    EXPECT_DOUBLE_EQ(rowOf(*first, "A1").balance, 4);
    EXPECT_EQ(first->Serials("A1-1"), QStringList({"SN1", "SN2", "SN3"}));
    EXPECT_EQ(codes(*second), QStringList({"A3"}));
    // Both screens are asked for the same key, A1-1, and each answers from its own store, although
    // A1 is not even in the list of S2.
    EXPECT_EQ(second->Serials("A1-1"), QStringList({"SN9"}));
}

TEST_F(StockTakeItemTest, OkWritesTheCountedQuantitiesAsLines)
{
    const auto screen = count("S1");
    screen->SetQuantity("A1-1", 2.5);
    screen->SetQuantity("CB-1", 1);
    // a filter hiding a counted row does not keep it from the document
    documents::FilterRanges ranges;
    // The limits are brand up to B01 and shelf up to SH1. A2 passes because its brand and shelf
    // are empty.
    ranges.to = {"B01", "", "", "", "SH1"};
    screen->ApplyFilter(true, ranges, false);
    EXPECT_EQ(codes(*screen), QStringList({"A1", "A2"}));   // CB's shelf SH2 is out
    ASSERT_TRUE(screen->WriteLines(*dm, doc, "H", QString(), false));
    const std::vector<db::Row> written = lines("S_LINKCODE, S_PLULINKID, S_QTY");
    // A2 is visible but was not counted, so it gets no line; CB was counted and is hidden, and it
    // does get one.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].at(0).toString(), "A1");
    // The item code is column 0, so S_PLULINKID is at 2 and S_QTY at 3.
    EXPECT_EQ(written[0].at(2).toString(), "A1-1");
    EXPECT_DOUBLE_EQ(written[0].at(3).toDouble(), 2.5);
    EXPECT_EQ(written[1].at(0).toString(), "CB");
    EXPECT_DOUBLE_EQ(written[1].at(3).toDouble(), 1);
}

TEST_F(StockTakeItemTest, ABuildErrorIsShownAsInTheOtherModes)
{
    // a history database without the count list
    SupplierItem screen(EntryMode::StockTake, app(), stk(), stk());
    EXPECT_FALSE(screen.Build(ItemOption::AllItems, "S1", {}, {}));
    // Exactly one message is expected, and the check is an assertion because the next line reads
    // the first entry.
    ASSERT_EQ(env.dialogs().shown().size(), 1);
    EXPECT_EQ(env.dialogs().shown()[0].type, ui::MsgType::Error);
    EXPECT_TRUE(env.dialogs().last().contains("MAS_STOCK_TAKE")) << env.dialogs().last().toStdString();
    EXPECT_EQ(screen.Counter(), "#Items:0/0");
}
