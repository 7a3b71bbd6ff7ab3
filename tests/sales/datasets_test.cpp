// The module's named datasets: which exist and which the module opens per
// letter, the store-code width, their filters and links, and the calculated
// and look-up fields as a grid reads them.
#include "SalesFixture.h"

#include <set>

using namespace sales;

namespace {
std::set<QString> openDatasets(TdmSalesDocument &m)
{
    std::set<QString> open;
    for (const QString &name : m.DatasetNames())
        if (m.FindDataset(name)->active())
            open.insert(name);
    return open;
}

// Moves the header grid to the document and its line grid to the line.
void showLine(TdmSalesDocument &m, const QString &id, int seqNo = 1)
{
    m.RefreshDatasets();
    ASSERT_TRUE(m.tblMLedger().locate("S_ID", id));
    ASSERT_TRUE(m.tblSLedger().locate("S_SEQNO", seqNo));
}
} // namespace

TEST_F(SalesTest, StoreCodeFieldsTakeTheInstallationsLength)
{
    const int keep = STORE_LEN;
    for (const int length : {6, 4}) {
        SCOPED_TRACE(length);
        STORE_LEN = length;
        TdmSalesDocument &m = module("D");
        m.DataModuleCreate();
        const std::vector<std::pair<db::Dataset *, QString>> fields{{&m.tblStore(), "M_CODE"},
                                                                     {&m.tblReference(), "S_STORE_FROM"},
                                                                     {&m.tblSLedger(), "S_STORE"},
                                                                     {&m.tblMLedger(), "S_STORE_FROM"}};
        for (const auto &[ds, field] : fields)
            EXPECT_EQ(ds->fieldByName(field).size(), length) << field.toStdString();
        // kept when a dataset is opened again
        m.tblReference().close();
        m.tblReference().open();
        EXPECT_EQ(m.tblReference().fieldByName("S_STORE_FROM").size(), length);
    }
    STORE_LEN = keep;
}

TEST_F(SalesTest, EachLetterHasAndOpensItsDatasets)
{
    const std::set<QString> common{"qryStockR", "tblStock", "tblStore", "tblStoreKey", "tblReference", "tblMLedger2",
                                   "tblMLedger", "tblSLedger", "qrySumTotal", "tblTaxI", "tblTaxO", "qrySumTotal_GST",
                                   "tblCustomer", "tblUser", "tblTerms", "tblStockR",
                                   "tblStockPriceR"};   // the search list's price look-up
    struct Case {
        QString letter;
        std::set<QString> alsoOpened;
        std::set<QString> closed;    // exist, left to the window
        std::set<QString> absent;
    };
    const std::vector<Case> cases{
        {"Q", {"tblStockPrice"}, {"tblSLedgerInfo", "qryStockCS", "tblStockHM", "qryMLedger"},
         {"tblMovement", "tblMQuotation", "tblPdaBarcode", "tblCreditNote", "PrcStoreConnected"}},
        {"S", {"tblStockPrice", "tblStore1", "tblMovement", "tblMQuotation", "tblSQuotation", "tblPdaBarcode"},
         {"tblMQuotation2", "qryTmp", "tblSLedgerInfo"},
         {"tblMSalesOrder", "tblCreditNote", "tblSLedSN", "PrcStoreConnected"}},
        {"D",
         {"tblCreditNote", "tblMovement", "tblMSalesOrder", "tblStockPrice", "tblSSalesOrder", "tblPdaBarcode",
          "tblMovementVW"},   // the lines' balance look-up
         {"tblMSalesOrder2", "tblSLedSN", "tblMoveSN", "qryMoveSN", "tblMovementHM", "PrcStoreConnected",
          "tblStockOrder"},
         {"tblMQuotation", "tblStore1", "qryTmp"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letter.toStdString());
        TdmSalesDocument &m = module(c.letter);
        m.DataModuleCreate();
        std::set<QString> expected = common;
        expected.insert(c.alsoOpened.begin(), c.alsoOpened.end());
        EXPECT_EQ(openDatasets(m), expected);
        for (const QString &name : c.closed) {
            ASSERT_NE(m.FindDataset(name), nullptr) << name.toStdString();
            // each one the window opens later (a work query: once it has its text) opens on this database
            auto *work = dynamic_cast<db::Query *>(m.FindDataset(name));
            if (!work || !work->sql().isEmpty())
                m.FindDataset(name)->open();
        }
        for (const QString &name : c.absent)
            EXPECT_EQ(m.FindDataset(name), nullptr) << name.toStdString();
        EXPECT_THROW(m.table("qrySumTotal"), std::logic_error);
    }
}

TEST_F(SalesTest, DatasetFiltersAndLinks)
{
    addTax("ZR", "O", "Z", 0);
    db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                    " M_ACTIVE) VALUES ('OLD', '1', 'OL', 'O', 'S', 5, 'F')");
    db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID, M_QTY, M_OFQTY)"
                    " VALUES ('P1', '00', 'P1', 25, 'P1-00', 3, 1)");
    TdmSalesDocument &q = module("Q");
    const QString earlier = document(q);
    ASSERT_EQ(q.AddItem(earlier, "H", "P1"), 1);
    TdmSalesDocument &d = module("D");
    const QString other = document(d);
    ASSERT_EQ(d.AddItem(other, "H", "P1"), 1);
    const QString id = document(q);
    ASSERT_EQ(q.AddItem(id, "H", "P1"), 1);
    ASSERT_EQ(q.AddItem(id, "H", "P2"), 2);
    q.DataModuleCreate();
    showLine(q, id);

    // the output codes: active ones of the tax system, with their group's name
    std::map<QString, QString> output;
    db::Table &taxO = q.tblTaxO();
    for (taxO.first(); !taxO.eof(); taxO.next())
        output[taxO["M_TAX_SYMBOL"].asTrimmed()] = taxO["GroupDesc"].asString();
    EXPECT_EQ(output, (std::map<QString, QString>{{"SR", "Standard-Rated"}, {"ZR", "Zero-Rated"}}));
    EXPECT_EQ(q.tblTaxI().recordCount(), 1);

    // the customer's single-unit prices
    ASSERT_TRUE(q.tblCustomer().locate("M_CODE", "C1"));
    EXPECT_EQ(q.tblStockPrice().recordCount(), 2);
    ASSERT_TRUE(q.tblStockR().locate("M_PLULINKID", "P1-00"));
    EXPECT_DOUBLE_EQ(q.tblStockR()["UnitPrice"].asFloat(), 10);

    // the item's earlier lines of this letter only (the delivery's left out)
    q.tblSLedgerInfo().open();
    std::set<QString> ids;
    for (q.tblSLedgerInfo().first(); !q.tblSLedgerInfo().eof(); q.tblSLedgerInfo().next())
        ids.insert(q.tblSLedgerInfo()["S_ID"].asTrimmed());
    EXPECT_EQ(ids, (std::set<QString>{earlier.trimmed(), id.trimmed()}));
    EXPECT_TRUE(q.tblSLedgerInfo()["S_QTY"].readOnly());

    // the sums follow the header in view
    EXPECT_DOUBLE_EQ(q.qrySumTotal().field(0).asFloat(), 30);   // 10 + 20
    EXPECT_DOUBLE_EQ(q.qrySumTotal().field(2).asFloat(), 2);
    ASSERT_TRUE(q.tblMLedger().locate("S_ID", earlier));
    EXPECT_DOUBLE_EQ(q.qrySumTotal().field(0).asFloat(), 10);

    // the delivery's pick list: posted sales orders of one store; a store
    // code is a bound value, a quote in it selects nothing
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STATUS, S_DEPOSIT)"
                    " VALUES ('SO-1', 'S01', 'S', '0000000001', 'P', 5)");
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STATUS)"
                    " VALUES ('SO-2', 'S02', 'S', '0000000002', 'P')");
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STATUS)"
                    " VALUES ('SO-3', 'S01', 'S', '0000000003', 'H')");
    d.FilterSalesOrders("S01");
    d.tblMSalesOrder2().open();
    ASSERT_EQ(d.tblMSalesOrder2().recordCount(), 1);
    EXPECT_EQ(d.tblMSalesOrder2()["S_ID"].asTrimmed(), "SO-1");
    d.FilterSalesOrders("S'1");
    EXPECT_EQ(d.tblMSalesOrder2().recordCount(), 0);
}

TEST_F(SalesTest, HeaderCalculatedFieldsThroughTheGrid)
{
    struct Case {
        QString letter, settle;
        double netTotal, totalDisc, costNet, deposit;
        double profit, percentage;
        QVariant netBalance;    // null: no such field
        QString packStatus, status;
    };
    AMT_PICTURE = "#,##0.00";
    const std::vector<Case> cases{
        // Q: profit from the net total; a discount of minus the net total gives 0 %
        {"Q", "N", 100, -100, 40, 0, 60, 0, {}, {}, {}},
        {"Q", "N", 90, 10, 40, 0, 50, 10, {}, {}, {}},
        // S: profit from the output amount; NetBalance = net total - its own deposit
        {"S", "N", 106, 0, 40, 30, 60, 0, 76.0, {}, {}},
        // D: the sales order's deposit; packing state and status texts
        {"D", "R", 106, 0, 40, 5, 60, 0, 101.0, "Ready", "Hold"},
        {"D", "X", 106, 0, 40, 5, 60, 0, 101.0, "", "Hold"},
    };
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STATUS, S_DEPOSIT)"
                    " VALUES ('SO-1', 'S01', 'S', '0000000077', 'P', 5)");
    for (const Case &c : cases) {
        SCOPED_TRACE((c.letter + " " + c.settle).toStdString());
        TdmSalesDocument &m = module(c.letter);
        const QString id = document(m);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_NETTOTAL = ?, S_TOTALDISC = ?, S_COSTNETTTL = ?, S_DEPOSIT = ?,"
                        " S_SETTLE = ?, S_GST_AMT_S_O = 100, S_GST_AMT_Z_O = 0, S_GST_AMT_E_O = 0, S_GST_AMT_O_O = 0,"
                        " S_GST_TAX_S_O = 6, S_REFNO_CALL = '0000000077' WHERE S_ID = ?",
                 {c.netTotal, c.totalDisc, c.costNet, c.letter == "S" ? c.deposit : 0, c.settle, id});
        m.DataModuleCreate();
        m.RefreshDatasets();
        db::Table &h = m.tblMLedger();
        ASSERT_TRUE(h.locate("S_ID", id));
        EXPECT_DOUBLE_EQ(h["S_GST_AMT_O"].asFloat(), 100);
        EXPECT_DOUBLE_EQ(h["S_GST_TAX_O"].asFloat(), 6);
        EXPECT_DOUBLE_EQ(h["Profit"].asFloat(), c.profit);
        EXPECT_DOUBLE_EQ(h["Percentage"].asFloat(), c.percentage);
        if (c.netBalance.isNull())
            EXPECT_EQ(h.findField("NetBalance"), nullptr);
        else
            EXPECT_DOUBLE_EQ(h["NetBalance"].asFloat(), c.netBalance.toDouble());
        if (c.letter == "D") {
            EXPECT_EQ(h["PackStatus"].asString(), c.packStatus);
            EXPECT_EQ(h["Status"].asString(), c.status);
            EXPECT_DOUBLE_EQ(h["Deposit"].asFloat(), 5);
        }
        if (c.letter == "S") {
            // shown by the amount picture's decimals; a picture ending in 0: none
            EXPECT_EQ(h["NetBalance"].displayText(), "76.00");
            AMT_PICTURE = "#,##0";
            EXPECT_EQ(h["NetBalance"].displayText(), "76");
            AMT_PICTURE = "#,##0.00";
        }
    }
}

TEST_F(SalesTest, LineCalculatedFieldsThroughTheGrid)
{
    struct Case {
        QString letter, incl, gstNo;
        bool otherCost;
        double qty, price, discount, total, costTotal, pcn;
        double netUnit, itemDisc, exclGst, profit;
        QVariant percentage;
    };
    const std::vector<Case> cases{
        // tax-exclusive quotation: excl. price from the price, profit from the total
        {"Q", "F", "", true, 2, 50, 6, 94, 40, 6, 94, 3, 50, 54, 6.0},
        // without the other-cost switch the percentage stays empty
        {"Q", "F", "", false, 2, 50, 6, 94, 40, 6, 94, 3, 50, 54, {}},
        // tax-inclusive sales order: profit from the total without its tax
        {"S", "T", "", false, 1, 106, 0, 106, 40, 6, 100, 0, 100, 60, {}},
        // a delivery with a tax number: excl. price from the total
        {"D", "T", "G1", false, 1, 106, 0, 106, 40, 6, 100, 0, 100, 60, {}},
        // without one: profit from the whole total
        {"D", "T", "", false, 1, 106, 0, 106, 40, 6, 100, 0, 100, 66, {}},
        // quantity 0: no net unit price, no discount per unit
        {"Q", "F", "", false, 0, 50, 6, -6, 0, 0, 0, 0, 50, -6, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.letter + c.incl + c.gstNo + QString::number(c.qty)).toStdString());
        SalesSettings settings;
        settings.showOtherCostReceive = c.otherCost;
        TdmSalesDocument &m = module(c.letter, settings);
        const QString id = document(m);
        ASSERT_EQ(m.AddItem(id, "H", "P1"), 1);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_INCL_GST = ?, S_GST_NO = ? WHERE S_ID = ?", {c.incl, c.gstNo, id});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_QTY = ?, S_PRICE = ?, S_DISCOUNT = ?, S_TOTAL = ?, S_COSTTOTAL = ?,"
                        " S_GST_PCN_O = ? WHERE S_ID = ?",
                 {c.qty, c.price, c.discount, c.total, c.costTotal, c.pcn, id});
        m.DataModuleCreate();
        showLine(m, id);
        db::Table &l = m.tblSLedger();
        EXPECT_DOUBLE_EQ(l["NetUnitPrice"].asFloat(), c.netUnit);
        EXPECT_DOUBLE_EQ(l["ItemDisc"].asFloat(), c.itemDisc);
        EXPECT_DOUBLE_EQ(l["Price_ExclGST"].asFloat(), c.exclGst);
        EXPECT_DOUBLE_EQ(l["Profit"].asFloat(), c.profit);
        EXPECT_EQ(l["Percentage"].isNull(), c.percentage.isNull());
        if (!c.percentage.isNull())
            EXPECT_DOUBLE_EQ(l["Percentage"].asFloat(), c.percentage.toDouble());
        EXPECT_EQ(l["Description"].asString(), "Item P1");
    }
}

TEST_F(SalesTest, DeliveryLineShowsTheStoreBalance)
{
    setBalance("P1-00", 12);
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_TRANSIT_OUT = 2 WHERE S_PLULINKID = 'P1-00'");
    TdmSalesDocument &d = module("D");
    const QString id = document(d);
    ASSERT_EQ(d.AddItem(id, "H", "P1"), 1);
    d.DataModuleCreate();
    showLine(d, id);
    db::Table &l = d.tblSLedger();
    EXPECT_DOUBLE_EQ(l["Balance"].asFloat(), 12);
    EXPECT_DOUBLE_EQ(l["TransitOutQty"].asFloat(), 2);
    EXPECT_DOUBLE_EQ(l["BALANCEWH"].asFloat(), 10);
    EXPECT_EQ(l["SN"].asString(), "F");
}

TEST_F(SalesTest, WritesRefreshTheHeaderListAndTheSums)
{
    TdmSalesDocument &q = module("Q");
    q.DataModuleCreate();
    const QString id = document(q);
    EXPECT_TRUE(q.tblMLedger2().locate("S_ID", id)) << "the duplicate-key list knows the new header";
    ASSERT_TRUE(q.tblMLedger().locate("S_ID", id));
    ASSERT_EQ(q.AddItem(id, "H", "P1"), 1);
    EXPECT_DOUBLE_EQ(q.qrySumTotal()["S_TOTAL"].asFloat(), 10);
    ASSERT_EQ(q.AddItem(id, "H", "P2"), 2);
    EXPECT_DOUBLE_EQ(q.qrySumTotal()["S_TOTAL"].asFloat(), 30);
    ASSERT_TRUE(q.ChangeLine(id, "H", 2, LineField::Qty, 3));
    EXPECT_DOUBLE_EQ(q.qrySumTotal()["S_QTY"].asFloat(), 4);
    EXPECT_DOUBLE_EQ(q.qrySumTotal_GST()["S_GST_AMT_S_O"].asFloat(), 0) << "no tax without the switch";
}
