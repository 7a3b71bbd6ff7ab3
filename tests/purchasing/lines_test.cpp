// Lines of a purchase order on real databases: entry by code and from the
// item list, the supplier's prices and discounts, typed figures, the
// maximum level, the header totals and the supplier change.
#include "tests/support/HeldWrites.h"
#include "PurchaseFixture.h"
#include "tests/purchasing/TypedFigures.h"

#include "documents/OpenDocuments.h"

#include <QFile>

using namespace purchasing;

// The key is built from the store, P, a ten-digit number and the store again. A fresh order is
// held (H), unsettled (N) and not yet added to the commitments (F).
TEST_F(PurchaseTest, NewOrderIsHeldWithItsDefaultsAndLogsItsKey)
{
    const QString id = dm->NewDocument();
    EXPECT_EQ(id, "S01-P-0000000001-S01");
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_EQ(header(id, "S_SETTLE").toString(), "N");
    EXPECT_EQ(header(id, "S_COMMIT_ADDED").toString(), "F");
    EXPECT_EQ(logActions(), QStringList{"Insert"});
    // a typed 123 is kept padded in the key too, so a later 0000000123 meets it
    const QString typed = dm->NewDocument("123");
    EXPECT_EQ(typed, "S01-P-0000000123-S01");
    env.dialogs().clear();
    // The refusal is reported by an empty key together with a message. The dialogs are cleared
    // first so that last() can only be the message of this call.
    EXPECT_TRUE(dm->NewDocument("0000000123").isEmpty());
    EXPECT_EQ(env.dialogs().last(), documents::ReferenceExistsText);
}

// AddItem returns the new line's sequence number, or 0 when it refuses, with the reason left in
// the last dialog.
TEST_F(PurchaseTest, ItemEntryRefusals)
{
    const QString id = orderWith({1});
    addItem("P9", 3.0, "F");
    set([](PurchaseSettings &s) { s.notAllowKeyInactiveItem = true; });
    // P1 is already on the order, NOPE is in no item master, and P9 was added above as inactive,
    // which is refused because of the setting just made.
    struct Case {
        QString code;
        QString text;
    } cases[] = {{"P1", "SKU Found !"},
                 {"NOPE", "Sku Code Not Found !"},
                 {"P9", "Inactive Item !\r\nOnly active item allow to enter."}};
    for (const Case &c : cases) {
        env.dialogs().clear();
        EXPECT_EQ(dm->AddItem(id, "H", c.code), 0) << c.code.toStdString();
        EXPECT_EQ(env.dialogs().last(), c.text);
    }
    // Still the one line from the start: none of the refusals left a partial line behind.
    EXPECT_EQ(lines(id, "S_PLUCODE").size(), 1);
    set([](PurchaseSettings &s) { s.readOnly = true; });
    EXPECT_EQ(dm->AddItem(id, "H", "P2"), 0);
    EXPECT_EQ(env.dialogs().last(), "Access Denied -> Purchase Order Read-Only.");
}

TEST_F(PurchaseTest, PickedLinesTakeTheListsBarcodeAndMayRepeat)
{
    db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('P2-1', '8880002')");
    const QString id = orderWith({});
    EXPECT_EQ(dm->AddItem(id, "H", "P2", 0, 0, true), 1);
    EXPECT_EQ(dm->AddItem(id, "H", "P2", 0, 0, true), 2);
    EXPECT_EQ(lines(id, "S_BARCODE"), (QVariantList{"8880002", "8880002"}));
    EXPECT_EQ(lines(id, "S_QTY"), (QVariantList{1.0, 1.0}));
    EXPECT_EQ(lines(id, "S_DUEQTY"), (QVariantList{1.0, 1.0}));
    EXPECT_EQ(lines(id, "S_SENTQTY"), (QVariantList{0.0, 0.0}));
    EXPECT_EQ(lines(id, "S_RECVUNIT"), (QVariantList{0.0, 0.0})) << "the rate is derived when the line is saved";
}

// Several prices are valid at once here, and the test fixes which one wins. The general order cost
// setting is switched off so that the supplier's link can price the line.
TEST_F(PurchaseTest, SupplierLinkPricesTheLineAndItsDiscountIsDerived)
{
    set([](PurchaseSettings &s) { s.alwaysGeneralOrderCost = false; });
    const QString id = orderWith({});
    // The order is dated 20 March 2024, inside the price and discount periods below. It must be
    // set before the item is added, since the line takes its cost on entry.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(QDate(2024, 3, 20), QTime()), id});
    // The candidates are the order cost 4, the special cost 5 valid through March, and the second
    // cost 6 from 15 March. The special cost is the one expected.
    db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST,"
                    " M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_ORDERCOST2, M_COSTDATE2, M_DISCOUNT,"
                    " M_DISCOUNT_DATEFROM, M_DISCOUNT_DATETO)"
                    " VALUES ('P1', '1', 'P1-1', 'SUP1', 4, 5, '2024-03-01', '2024-03-31', 6, '2024-03-15', 5,"
                    " '2024-03-01', '2024-03-31')");
    const int seq = dm->AddItem(id, "H", "P1");
    ASSERT_EQ(seq, 1);
    EXPECT_TRUE(TypeIntoLine(*dm, id, seq, "S_QTY", 10));
    // The 5 percent discount is kept as the rate 0.05. Ten at 5 make 50, the discount is 50 x 0.05
    // = 2.5, and the line total is 47.5.
    const LineFigures f = dm->Figures(id, seq);
    EXPECT_DOUBLE_EQ(f.cost, 5);
    EXPECT_DOUBLE_EQ(f.recvUnit, 0.05);
    EXPECT_DOUBLE_EQ(f.costDisc, 2.5);
    EXPECT_DOUBLE_EQ(f.costTotal, 47.5);
    EXPECT_DOUBLE_EQ(f.dueQty, 10);
    EXPECT_EQ(lines(id, "S_SUPPLIER"), QVariantList{"SUP1"});
}

TEST_F(PurchaseTest, CurrencyLineAndAnUnknownCurrency)
{
    addSupplier("SUPU", "USD");
    db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_CURRENCY,"
                    " M_CURRENCY_AMT) VALUES ('P1', '1', 'P1-1', 'SUPU', 'USD', 10)");
    const QString id = orderWith({}, "SUPU");
    // The exchange rate is deliberately still absent, so the line is refused and the currency
    // named. The same entry succeeds once the rate row exists, and gets number 1 because the
    // refusal used none up.
    EXPECT_EQ(dm->AddItem(id, "H", "P1"), 0);
    EXPECT_EQ(env.dialogs().last(), "Currency Not Found !\r\nUSD");
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_LOCAL, M_FOREIGN) VALUES ('USD', 4.2, 1)");
    const int seq = dm->AddItem(id, "H", "P1");
    ASSERT_EQ(seq, 1);
    const LineFigures f = dm->Figures(id, seq);
    // localCost holds the supplier's own figure of 10 USD, while cost is that figure converted: 10
    // x 4.2 / 1 = 42.
    EXPECT_DOUBLE_EQ(f.localCost, 10);
    EXPECT_DOUBLE_EQ(f.cost, 42);
    EXPECT_EQ(lines(id, "S_CURRENCY"), QVariantList{"USD"});
    // a local figure on a currency line changes nothing
    EXPECT_FALSE(TypeIntoLine(*dm, id, seq, "S_COST", 50));
    EXPECT_DOUBLE_EQ(dm->Figures(id, seq).cost, 42);
}

TEST_F(PurchaseTest, TypedFiguresAndTheDiscountLog)
{
    set([](PurchaseSettings &s) { s.alwaysGeneralOrderCost = false; });
    const QString id = orderWith({10});
    EXPECT_TRUE(TypeIntoLine(*dm, id, 1, "S_COST", 2));
    EXPECT_TRUE(TypeIntoLine(*dm, id, 1, "S_COSTDISC", 1));
    // Ten at cost 2 make 20, so a typed discount amount of 1 becomes the rate 1 / 20 = 0.05.
    EXPECT_DOUBLE_EQ(dm->Figures(id, 1).recvUnit, 0.05);
    EXPECT_TRUE(TypeIntoLine(*dm, id, 1, "S_QTY", 20));
    LineFigures f = dm->Figures(id, 1);
    // The rate is what a quantity change keeps, not the amount: 20 at 2 make 40, the discount
    // grows to 40 x 0.05 = 2, and 38 remain.
    EXPECT_DOUBLE_EQ(f.costDisc, 2);
    EXPECT_DOUBLE_EQ(f.costTotal, 38);
    // A typed total is worked back to the unit cost through the rate: 38 / 0.95 = 40, and 40 / 20
    // = 2. The figures agree already, so the cost must come out unchanged.
    EXPECT_TRUE(TypeIntoLine(*dm, id, 1, "S_COSTTOTAL", 38));
    EXPECT_DOUBLE_EQ(dm->Figures(id, 1).cost, 2);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 38);

    QFile log(env.path("PODisc.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList written = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // One entry only, for the typed discount, with the quantity and cost of that moment. The later
    // quantity change altered the discount amount but not the rate, and logged nothing.
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written.front().endsWith(" <CHANGE> SID: S01-P-0000000001-S01|PLULink: P1-1|Qty: 10|Cost: 2|"
                                         "Old Disc%: 0|New Disc%: 0.05"))
        << written.front().toStdString();

    // a discount on a line of cost 0 is refused and the line stays
    EXPECT_TRUE(TypeIntoLine(*dm, id, 1, "S_COST", 0));
    // All figures are captured before the attempt, so the comparison below catches any of them
    // being moved by the refused discount.
    const LineFigures before = dm->Figures(id, 1);
    EXPECT_FALSE(TypeIntoLine(*dm, id, 1, "S_COSTDISC", 1));
    EXPECT_EQ(env.dialogs().last(), ZeroDiscountBaseText);
    EXPECT_EQ(dm->Figures(id, 1), before);
}

TEST_F(PurchaseTest, MaximumLevelRefusesALineAboveIt)
{
    set([](PurchaseSettings &s) { s.notAllowMoreThanMaxLevel = true; });
    db::exec(app(), "UPDATE MAS_STOCK SET M_MAXLEVEL = 10 WHERE M_PLULINKID = 'P1-1'");
    // With 8 in stock and a maximum of 10, the entry of one piece passes (9), while a typed
    // quantity of 3 would reach 11 and is refused, leaving the line at 1.
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE)"
                    " VALUES ('S01', 'P1', '1', 'P1-1', 8)");
    const QString id = orderWith({});
    ASSERT_EQ(dm->AddItem(id, "H", "P1"), 1);
    EXPECT_FALSE(TypeIntoLine(*dm, id, 1, "S_QTY", 3));
    EXPECT_EQ(env.dialogs().last(),
              "Order Qty + Balance Not Allow Exceed Max Level !\n\r\n\rBalance Qty   : 8\n\rMaximum Level : 10");
    EXPECT_DOUBLE_EQ(dm->Figures(id, 1).qty, 1);
    // an item without a maximum level (0) is refused too
    EXPECT_EQ(dm->AddItem(id, "H", "P2"), 0);
}

// The line dataset refuses a read-only window before the line is edited:
// a typed figure moves nothing and nothing is saved.
TEST_F(PurchaseTest, AReadOnlyWindowTypesNoFigureIntoALine)
{
    // The order is built before the window becomes read-only, because adding an item is refused in
    // that state as well.
    const QString id = orderWith({5});
    set([](PurchaseSettings &s) { s.readOnly = true; });
    EXPECT_FALSE(TypeIntoLine(*dm, id, 1, "S_QTY", 7));
    EXPECT_EQ(env.dialogs().last(), ReadOnlyText);
    EXPECT_FALSE(dm->tblSLedger().inEditMode());
    EXPECT_DOUBLE_EQ(dm->Figures(id, 1).qty, 5);
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 5);
}

TEST_F(PurchaseTest, OrderedQuantitiesOutOfRangeAreRefusedNamingTheLine)
{
    const QString id = orderWith({5});
    const QString refusal = "Quantity Out Of Range !\r\nSku Code : P1\r\nOrdered quantity must be from 0.001 to 9999999.";
    // a negative order would post a negative commitment
    for (const double qty : {0.0, -1.0, -0.5, 10000000.0, 99999999.0}) {
        SCOPED_TRACE(qty);
        env.dialogs().clear();
        EXPECT_FALSE(TypeIntoLine(*dm, id, 1, "S_QTY", qty));
        EXPECT_EQ(env.dialogs().last(), refusal);
        EXPECT_DOUBLE_EQ(dm->Figures(id, 1).qty, 5);
    }
    // The upper limit itself is accepted, and the header quantity follows it.
    EXPECT_TRUE(TypeIntoLine(*dm, id, 1, "S_QTY", 9999999));
    EXPECT_DOUBLE_EQ(dm->Figures(id, 1).qty, 9999999);
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 9999999);
}

TEST_F(PurchaseTest, HeaderTotalsWithInputTaxAndTaxGroups)
{
    set([](PurchaseSettings &s) { s.alwaysGeneralOrderCost = false; });
    const QString id = orderWith({});
    db::exec(app(), "UPDATE MAS_STOCK SET M_ORDERCOST = 50");
    ASSERT_EQ(dm->AddItem(id, "H", "P1"), 1);
    ASSERT_EQ(dm->AddItem(id, "H", "P2"), 2);
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_GST_PCN_I = 6, S_GST_TYPE_I = 'S' WHERE S_ID = ? AND S_SEQNO = 1", {id});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_GST_TYPE_I = 'Z' WHERE S_ID = ? AND S_SEQNO = 2", {id});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_COSTTTLDISC = 10 WHERE S_ID = ?", {id});
    EXPECT_TRUE(TypeIntoLine(*dm, id, 1, "S_QTY", 2));   // 100 with 6 tax
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 156);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTNETTTL").toDouble(), 146);
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 3);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_AMT_S_I").toDouble(), 100);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_I").toDouble(), 6);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_AMT_Z_I").toDouble(), 50);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_Z_I").toDouble(), 0);

    // every line trashed: the totals are 0, the tax-group sums still count them
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = 'T' WHERE S_ID = ?", {id});
    // The status was changed by a plain statement, so the header totals have to be recalculated
    // explicitly before they are read.
    HeldTotals(*dm, id);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 0);
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 0);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_AMT_S_I").toDouble(), 100);
}

// The change runs in two steps: SupplierChanged brings the supplier's terms and ship date into the
// header, and HeaderSaved then asks about the costs and updates the lines.
TEST_F(PurchaseTest, SupplierChangeAsksToRefreshTheCosts)
{
    set([](PurchaseSettings &s) { s.alwaysGeneralOrderCost = false; });
    addSupplier("SUP2", "");
    db::exec(app(), "UPDATE MAS_SUPPLIER SET M_LEADTIME = 7, M_TERMS = '60D' WHERE M_CODE = 'SUP2'");
    db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST)"
                    " VALUES ('P1', '1', 'P1-1', 'SUP2', 7)");
    const QString id = orderWith({1});
    dm->SupplierChanged(id, "SUP2");
    EXPECT_EQ(header(id, "S_TERMS").toString(), "60D");
    EXPECT_EQ(header(id, "S_SHIPDATE").toDate(), QDate::currentDate().addDays(7));
    // The answer is queued before the call that asks the question. Yes reprices the line from
    // SUP2's link, so the cost and the header total both become 7.
    env.dialogs().answer(ui::Yes);
    dm->HeaderSaved(id);
    EXPECT_EQ(env.dialogs().last(), "Would you like to refresh the item's cost ?");
    EXPECT_EQ(lines(id, "S_SUPPLIER"), QVariantList{"SUP2"});
    EXPECT_DOUBLE_EQ(dm->Figures(id, 1).cost, 7);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 7);
    // answered once: a second save asks nothing
    env.dialogs().clear();
    dm->HeaderSaved(id);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

// The same change made through the header table: setting the supplier and posting must bring in
// its details without the test calling SupplierChanged or HeaderSaved itself.
TEST_F(PurchaseTest, ASupplierTypedIntoTheHeaderBringsItsTermsCurrencyAndTaxNumber)
{
    addSupplier("SUP2", "USD");
    db::exec(app(), "UPDATE MAS_SUPPLIER SET M_LEADTIME = 7, M_TERMS = '60D', M_GST_NO = 'G2' WHERE M_CODE = 'SUP2'");
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_FOREIGN, M_LOCAL) VALUES ('USD', 'Dollar', 4.2, 1)");
    const QString id = orderWith({1});
    // The new order is a held one, so the Hold folder is selected before the order is looked for
    // in the header table.
    dm->SelectFolder(documents::Folder::Hold);
    db::Table &h = dm->tblMLedger();
    ASSERT_TRUE(h.locate("S_ID", id));
    h.edit();
    h["S_SUPPLIER"].setValue("SUP2");
    // Queued before post, because posting raises the question. No declines only the new costs: the
    // line still takes SUP2 as its supplier below.
    env.dialogs().answer(ui::No);
    h.post();
    EXPECT_EQ(env.dialogs().last(), "Would you like to refresh the item's cost ?");
    EXPECT_EQ(header(id, "S_TERMS").toString(), "60D");
    EXPECT_EQ(header(id, "S_SHIPDATE").toDate(), QDate::currentDate().addDays(7));
    EXPECT_EQ(header(id, "S_CURRENCY").toString().trimmed(), "USD");
    EXPECT_DOUBLE_EQ(header(id, "S_LOCAL").toDouble(), 1);
    EXPECT_DOUBLE_EQ(header(id, "S_FOREIGN").toDouble(), 4.2);
    EXPECT_EQ(header(id, "S_GST_NO").toString(), "G2");
    EXPECT_EQ(lines(id, "S_SUPPLIER"), QVariantList{"SUP2"});
    // a supplier without currency: none, at rates 1 and 1
    env.dialogs().clear();
    h.edit();
    h["S_SUPPLIER"].setValue("SUP1");
    env.dialogs().answer(ui::No);
    h.post();
    // Going back to SUP1 must clear what SUP2 brought in, so its currency, rate of 4.2 and tax
    // number do not linger.
    EXPECT_EQ(header(id, "S_CURRENCY").toString().trimmed(), "");
    EXPECT_DOUBLE_EQ(header(id, "S_LOCAL").toDouble(), 1);
    EXPECT_DOUBLE_EQ(header(id, "S_FOREIGN").toDouble(), 1);
    EXPECT_EQ(header(id, "S_GST_NO").toString(), "");
    // a save that keeps the supplier asks nothing
    env.dialogs().clear();
    h.edit();
    h["S_REMARK"].setValue("call first");
    h.post();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}
