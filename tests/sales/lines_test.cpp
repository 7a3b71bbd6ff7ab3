// Line entry of the sales documents: item validation, the delivery's
// on-hand checks, prices and offers, the recalculations and the line save.
#include "SalesFixture.h"

using namespace sales;

// Drives item entry and line changes of the sales modules and compares the stored line and header
// rows, and the message texts, with worked figures. A test takes a module from the fixture, makes
// a document with it and adds lines numbered from 1; AddItem returns that number or 0 for a
// refusal, ChangeLine returns whether the change was taken. Global switches and the settings given
// to the module decide which checks run, and SQL updates play another user or an earlier step.
// Message texts pile up, so they are cleared before an action whose texts are compared.
TEST_F(SalesTest, ItemValidationRefusals)
{
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    addItem("OLD", "NM", 1, "F", 0, 0, QString(), "F");
    addItem("CSP", "CS", 1, "F", 0, 0, "LAY1");         // parent with a layout
    addItem("CSX", "CS", 1, "F", 1, 2);                    // a family without a layout, no row 0/0
    struct Case {
        QString code;
        QStringList texts;
        QStringList matrices;
    };
    // A refusal shows either one text or one matrix. A code too long for the column gets the same
    // text as an unknown one, and a parent with a layout opens its matrix in place of a message.
    const std::vector<Case> cases{
        {"NOPE", {SkuNotFoundText}, {}},
        {"A-CODE-LONGER-THAN-THE-COLUMN", {SkuNotFoundText}, {}},
        {"OLD", {InactiveItemText}, {}},
        {"CSP", {}, {"CSP"}},
        {"CSX", {SkuNotFoundText}, {}},
    };
    TdmSalesDocument &m = module("Q");
    const QString id = document(m);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        env.dialogs().clear();
        form.matrices.clear();
        EXPECT_EQ(m.AddItem(id, "H", c.code), 0);
        EXPECT_EQ(env.dialogs().texts(), c.texts);
        EXPECT_EQ(form.matrices, c.matrices);
        // The typed code is remembered even when the entry is refused, and the overlong one is
        // kept at full length.
        EXPECT_EQ(TdmSalesDocument::State("Q").LastPluCode, c.code);
    }
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {id}));
    // a family member picked from the list keeps its row and column
    m.LookupPicked = "Y";
    EXPECT_EQ(m.AddItem(id, "H", "CSX", std::pair(1, 2)), 1);
    EXPECT_EQ(line(id, 1, "S_PLULINKID").toString(), "CSX-12");
}

TEST_F(SalesTest, NewLineFigures)
{
    struct Case {
        QString letter;
        double sentQty, dueQty;
        QVariant seqNoCall;
    };
    // The kinds differ in where the first unit counts: a delivery takes it as sent with nothing
    // due, a quotation or an order as due with nothing sent.
    for (const Case &c : std::vector<Case>{{"Q", 0, 1, QVariant()}, {"S", 0, 1, 0}, {"D", 1, 0, 0}}) {
        SCOPED_TRACE(c.letter.toStdString());
        TdmSalesDocument &m = module(c.letter);
        const QString id = document(m);
        ASSERT_EQ(m.AddItem(id, "H", "P2"), 1);   // the first line is number 1
        // After a successful entry the state holds the number just given, not the one after it: 1
        // here and 2 after the second line. The next attempt moves it on before the item is
        // refused, which is why it reads 3 further down.
        EXPECT_EQ(TdmSalesDocument::State(c.letter).NextSeqNo, 1);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 1);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 20);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 20);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 4);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 4);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_SENTQTY").toDouble(), c.sentQty);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_DUEQTY").toDouble(), c.dueQty);
        EXPECT_EQ(line(id, 1, "S_CUSTOMER").toString(), "C1");
        EXPECT_EQ(line(id, 1, "S_STORE").toString(), "S01");
        EXPECT_EQ(line(id, 1, "S_STATUS").toString(), "H");
        EXPECT_EQ(line(id, 1, "S_DOCUMENT").toString(), c.letter);
        EXPECT_EQ(line(id, 1, "S_SUPPLIER").toString(), "");
        ASSERT_EQ(m.AddItem(id, "H", "P1"), 2);
        EXPECT_EQ(TdmSalesDocument::State(c.letter).NextSeqNo, 2);
        // a refused entry leaves the number the next line will take
        EXPECT_EQ(m.AddItem(id, "H", "NO-SUCH"), 0);
        EXPECT_EQ(TdmSalesDocument::State(c.letter).NextSeqNo, 3);
    }
    // the average cost with the cost switch, the unit cost without a balance row
    setBalance("P1-00", 5);
    SalesSettings avg;
    avg.setAsAvgCost = true;
    TdmSalesDocument &s = module("S", avg);
    const QString id = document(s);
    s.AddItem(id, "H", "P1");
    s.AddItem(id, "H", "P2");
    // P1's unit cost is 2.5, so 3.5 can only come from the average in its balance row. P2 has no
    // such row and falls back to its unit cost of 4.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_COST").toDouble(), 4.0);
    // a customer without a price row: price and total 0
    addCustomer("C9", "NOLVL");
    const QString none = document(s, "C9");
    s.AddItem(none, "H", "P1");
    EXPECT_DOUBLE_EQ(line(none, 1, "S_PRICE").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(line(none, 1, "S_TOTAL").toDouble(), 0.0);
}

TEST_F(SalesTest, DeliveryOnHandCheckAtEntry)
{
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    struct Case {
        double balance, commitOut;
        QString notAccept;
        QStringList texts;
        bool added;
    };
    // The one unit entered is compared with the balance less what is committed: 1 - 0 covers it, 1
    // - 1 does not. A shortfall shows the text in each case, and only "T" in the second switch
    // turns the warning into a refusal; "F" and an empty value let the line in.
    const std::vector<Case> cases{
        {1, 0, "T", {}, true},
        {1, 1, "F", {QtyNotEnoughText}, true},
        {1, 1, "T", {QtyNotEnoughText}, false},
        {-1, 0, "", {QtyNotEnoughText}, true},
    };
    TdmSalesDocument &d = module("D");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.balance - c.commitOut);
        // A new document for each case, because the check below expects the added line to be
        // number 1.
        const QString id = document(d);
        setBalance("P1-00", c.balance, c.commitOut);
        NOT_ACCEPT_THE_ITEM = c.notAccept;
        env.dialogs().clear();
        EXPECT_EQ(d.AddItem(id, "H", "P1") == 1, c.added);
        EXPECT_EQ(env.dialogs().texts(), c.texts);
    }
    // no row of the store at all, and the check switched off
    const QString id = document(d);
    NOT_ACCEPT_THE_ITEM = "T";
    env.dialogs().clear();
    // A missing balance row counts as nothing on hand, so the entry is refused while the switch is
    // still "T".
    EXPECT_EQ(d.AddItem(id, "H", "P2"), 0);
    EXPECT_EQ(env.dialogs().texts(), QStringList{QtyNotEnoughText});
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "F";
    EXPECT_EQ(d.AddItem(id, "H", "P2"), 1);
    // With the alert switched off a change to 50 passes too, although the other switch is still
    // "T": that one refuses nothing by itself.
    EXPECT_TRUE(d.ChangeLine(id, "H", 1, LineField::Qty, 50));
    // an item of type "SI" is never checked
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    addItem("SRV", "SI", 0);
    EXPECT_EQ(d.AddItem(id, "H", "SRV"), 2);
}

TEST_F(SalesTest, DeliveryPackageChecksNameTheComponent)
{
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    addItem("PK", "HM", 5);
    // One PK is made of 2 P1. The check multiplies the packages by this quantity, compares the
    // result with the component's balance, and ends its text with the code of the component that
    // is short.
    db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                    " M_HMPLULINKID, M_QTY) VALUES ('PK', '00', 'PK-00', 'P1', '00', 'P1-00', 2)");
    setBalance("P1-00", 3);
    TdmSalesDocument &d = module("D");
    const QString id = document(d);
    // one package takes 2 of 3: accepted without a word
    ASSERT_EQ(d.AddItem(id, "H", "PK"), 1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // two packages take 4
    EXPECT_TRUE(d.ChangeLine(id, "H", 1, LineField::Qty, 2));
    EXPECT_EQ(env.dialogs().texts(), QStringList{PackagePluNotEnoughText + "P1"});
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 2);
    NOT_ACCEPT_THE_ITEM = "T";
    env.dialogs().clear();
    // 3 packages would take 6 of 3. The change is now refused and the row keeps the 2 stored
    // before.
    EXPECT_FALSE(d.ChangeLine(id, "H", 1, LineField::Qty, 3));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 2);
    setBalance("P1-00", 1);
    env.dialogs().clear();
    // Even one package needs 2 and only 1 is left. Entry reports the shortage with a different
    // text from the one a quantity change uses.
    EXPECT_EQ(d.AddItem(id, "H", "PK"), 0);
    EXPECT_EQ(env.dialogs().texts(), QStringList{PackageSkuNotEnoughText + "P1"});
}

TEST_F(SalesTest, DeliveryReturnLineStartsAtMinusOneUnchecked)
{
    // Both switches are on, so an ordinary delivery line short of stock would be refused; the line
    // below passes because a return is not checked.
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    NOT_ACCEPT_THE_ITEM = "T";
    TdmSalesDocument &d = module("D");
    // Set before the document is made. The lower-case form counts as well, as the starting
    // quantity of -1 shows.
    d.SubDocumentMode = "dr";
    const QString id = document(d);
    ASSERT_EQ(d.AddItem(id, "H", "P1"), 1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), -1);
    // The price stays positive and the quantity carries the sign: -1 x 10 = -10.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), -10);
    EXPECT_TRUE(d.ChangeLine(id, "H", 1, LineField::Qty, -7));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(SalesTest, DeliveryOfferPriceOnItsLastDayOnly)
{
    const QDate to(2026, 6, 30);
    // The existing price row is removed first, so that the row with the offer is the only one for
    // P1-00.
    db::exec(app(), "DELETE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'P1-00'");
    addPrice("P1", "P1", 10, 7.5, QDate(2026, 6, 1), to, "T");
    // Formats the normal price inside the offer remark: 10 is written as 10.00.
    AMT_PICTURE = "#,##0.00";
    SalesSettings settings;
    settings.offerPrice = "T";
    settings.offerRemark = "T";
    TdmSalesDocument &d = module("D", settings);
    struct Case {
        QDate date;
        double price;
        QString reason;
    };
    for (const Case &c : std::vector<Case>{{to, 7.5, "01/06/2026 - 30/06/2026 (Default 10.00)"}, {to.addDays(1), 10, ""}}) {
        SCOPED_TRACE(c.date.toString().toStdString());
        const QString id = document(d);
        // The document's own date decides whether the offer holds, not today's, so it must be set
        // before the line is added.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(c.date, QTime(0, 0)), id});
        ASSERT_EQ(d.AddItem(id, "H", "P1"), 1);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), c.price);
        EXPECT_EQ(line(id, 1, "S_REASON").toString(), c.reason);
    }
    // without the offer switch the plain price, whatever the day
    SalesSettings plain;
    TdmSalesDocument &q = module("D", plain);
    const QString id = document(q);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(to, QTime(0, 0)), id});
    q.AddItem(id, "H", "P1");
    EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 10);
    // a normal price in the thousands makes the remark longer than the
    // line's remark column: the line is still added, its remark cut to it
    db::exec(app(), "DELETE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'P1-00'");
    addPrice("P1", "P1", 12345.5, 7.5, QDate(2026, 6, 1), to, "T");
    {
        TdmSalesDocument &o = module("D", settings);
        const QString big = document(o);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(to, QTime(0, 0)), big});
        ASSERT_EQ(o.AddItem(big, "H", "P1"), 1) << env.dialogs().texts().join(" | ").toStdString();
        // The whole remark would end in "12,345.50)" and take 43 characters; 40 are kept. The
        // remark with 10.00 is 39 long and fits uncut.
        EXPECT_EQ(line(big, 1, "S_REASON").toString(), "01/06/2026 - 30/06/2026 (Default 12,345.");
    }
}

TEST_F(SalesTest, SerialItemCodeLockedInDeliveries)
{
    addItem("SN1", "NM", 1, "T");
    for (const QString letter : {"D", "S"}) {
        TdmSalesDocument &m = module(letter);
        const QString id = document(m);
        ASSERT_EQ(m.AddItem(id, "H", "SN1"), 1);
        env.dialogs().clear();
        // True means the change is refused. Only the delivery locks a serial-tracked item and says
        // so; the order lets it change without a message.
        EXPECT_EQ(m.ItemChangeRefused(id, 1), letter == "D");
        EXPECT_EQ(env.dialogs().texts(), letter == "D" ? QStringList{SerialChangeText} : QStringList());
    }
}

TEST_F(SalesTest, TypedFiguresRecalculateTheLine)
{
    TdmSalesDocument &m = module("S");
    const QString id = document(m);
    ASSERT_EQ(m.AddItem(id, "H", "P1"), 1);
    // The figures follow the quantity: 2 x 10 = 20 for the total, 2 x 2.5 = 5 for the cost, and 2
    // due because nothing has been sent.
    ASSERT_TRUE(m.ChangeLine(id, "H", 1, LineField::Qty, 2));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 20);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 5);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_DUEQTY").toDouble(), 2);
    // a total of 10 at quantity 2: price 5, the total stays 10
    ASSERT_TRUE(m.ChangeLine(id, "H", 1, LineField::Total, 10));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 5);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 10);
    // The discount is rounded to cents with the half going up, 1.005 to 1.01, before it is taken
    // off: 5 x 2 - 1.01 = 8.99. The header total follows, as this is the only line.
    ASSERT_TRUE(m.ChangeLine(id, "H", 1, LineField::Discount, 1.005));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_DISCOUNT").toDouble(), 1.01);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 8.99);
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 8.99);
    // at quantity 0 a typed total keeps the price and goes back to price x 0 - discount
    ASSERT_TRUE(m.ChangeLine(id, "H", 1, LineField::Qty, 0));
    // The price normally comes from dividing the typed total by the quantity, which cannot be done
    // at 0, so the old price of 5 stays and the total is worked out from it again.
    ASSERT_TRUE(m.ChangeLine(id, "H", 1, LineField::Total, 50));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 5);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), -1.01);
}

TEST_F(SalesTest, DeliveryQuantityMovesSentAndCommittedUntilCommitted)
{
    TdmSalesDocument &d = module("D");
    const QString id = document(d);
    ASSERT_EQ(d.AddItem(id, "H", "P1"), 1);
    // Until the line is committed, the sent quantity and S_FOC move with the typed quantity.
    ASSERT_TRUE(d.ChangeLine(id, "H", 1, LineField::Qty, 3));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_SENTQTY").toDouble(), 3);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_FOC").toDouble(), 3);
    // These two updates play the commit, marking first the line and then the header.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SUPPLIER = 'COMMIT' WHERE S_ID = ?", {id});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = ?", {id});
    // A committed line still accepts a new quantity, but the two figures keep the 3 they had at
    // the commit.
    ASSERT_TRUE(d.ChangeLine(id, "H", 1, LineField::Qty, 4));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_SENTQTY").toDouble(), 3);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_FOC").toDouble(), 3);
}

TEST_F(SalesTest, LineSaveRefusals)
{
    TdmSalesDocument &m = module("Q");
    const QString id = document(m);
    // AddLine is called directly, without AddItem's item lookup, so the line save itself has to
    // refuse the input with the empty second field.
    EXPECT_EQ(m.AddLine(id, "H", documents::LineInput{"P1", "", "P1-00", "", 1, 0, 0, "", {}}), 0);
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::SkuEmptyText});
    // another user posted the document meanwhile
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    env.dialogs().clear();
    // The caller still passes "H" while the stored status is now "P". The save goes by the stored
    // row, so a document posted in the meantime takes no more lines.
    EXPECT_EQ(m.AddItem(id, "H", "P1"), 0);
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::DocumentChangedText});
}

TEST_F(SalesTest, DeliveryLineGuardUnderPacking)
{
    TdmSalesDocument &d = module("D");
    const QString id = document(d);
    ASSERT_EQ(d.AddItem(id, "H", "P1"), 1);
    // Either settle value closes the document both to new lines and to changes of the line added
    // before it was set.
    for (const char *settle : {"R", "L"}) {
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = ? WHERE S_ID = ?", {settle, id});
        env.dialogs().clear();
        EXPECT_EQ(d.AddItem(id, "H", "P1"), 0);
        EXPECT_FALSE(d.ChangeLine(id, "H", 1, LineField::Qty, 5));
        // The texts are cleared once per pass, so there is one for each of the two refused calls.
        EXPECT_EQ(env.dialogs().texts(), (QStringList{AccessDeniedText, AccessDeniedText}));
    }
}

TEST_F(SalesTest, DeliveryCurrencyFieldsOnSave)
{
    SalesSettings settings;
    settings.currencyVisible = true;
    TdmSalesDocument &d = module("D", settings);
    const QString id = document(d);
    // The amounts are converted by S_FOREIGN / S_LOCAL: the price of 10 x 1 / 4 gives the 2.5
    // expected below.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_FOREIGN = 1, S_LOCAL = 4 WHERE S_ID = ?", {id});
    ASSERT_EQ(d.AddItem(id, "H", "P1"), 1);
    EXPECT_EQ(line(id, 1, "S_CURRENCY").toString(), "USD");
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 2.5);
    // a conversion that gives 0 keeps 0.01
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_LOCAL = 100000 WHERE S_ID = ?", {id});
    ASSERT_EQ(d.AddItem(id, "H", "P1"), 2);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_LOCALCOST").toDouble(), 0.01);
    EXPECT_DOUBLE_EQ(header(id, "S_LOCALCOSTTOTAL").toDouble(), 2.51);
}

TEST_F(SalesTest, ModuleStateOutlivesTheModuleButNotTheLookupPick)
{
    {
        // The reference lives in a block of its own because clearing the modules below destroys
        // the object it refers to.
        TdmSalesDocument &m = module("S");
        const QString id = document(m);
        m.LookupPicked = "Y";
        ASSERT_EQ(m.AddItem(id, "H", "P2"), 1);
        ASSERT_EQ(m.AddItem(id, "H", "P1"), 2);
        // Set once more just before the module goes, so that the "N" read later shows that a new
        // module starts without the pick.
        m.LookupPicked = "Y";
        modules.clear();
    }
    TdmSalesDocument &again = module("S");
    EXPECT_EQ(TdmSalesDocument::State("S").LastPluCode, "P1");
    // The number of the last line added is still there for the new module, since the state is kept
    // by letter and not in the module object.
    EXPECT_EQ(TdmSalesDocument::State("S").NextSeqNo, 2);
    EXPECT_FALSE(TdmSalesDocument::State("S").LastDocId.isEmpty());
    EXPECT_EQ(again.LookupPicked, "N");
    // each letter keeps its own
    EXPECT_NE(TdmSalesDocument::State("Q").LastDocId, TdmSalesDocument::State("S").LastDocId);
}

TEST_F(SalesTest, PickedSourceLineStampsItsHeader)
{
    TdmSalesDocument &q = module("Q");
    const QString quotation = document(q);
    // The header is dated far back, so that only a fresh stamp can meet the comparison at the end.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_UPDATE = ? WHERE S_ID = ?",
             {QDateTime(QDate(2020, 1, 1), QTime(0, 0)), quotation});
    // One second of slack, in case the stored time is less precise than the clock read here.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The order's module stamps a document of another kind: it is handed the quotation's id, not
    // one of its own.
    module("S").StampSourceHeader(quotation);
    EXPECT_GE(header(quotation, "S_UPDATE").toDateTime(), before);
}

// A quotation or order line never takes a quantity below zero (an order's
// would free committed stock another order holds); a delivery return does.
TEST_F(SalesTest, QuotationAndOrderLinesRefuseAQuantityBelowZero)
{
    for (const char *letter : {"Q", "S"}) {
        SCOPED_TRACE(letter);
        TdmSalesDocument &m = module(letter);
        const QString id = document(m);
        ASSERT_EQ(m.AddItem(id, "H", "P1"), 1);
        env.dialogs().clear();
        // The refusal comes before anything is written, so the line keeps quantity 1 and the
        // header its total of 10.
        EXPECT_FALSE(m.ChangeLine(id, "H", 1, LineField::Qty, -5));
        EXPECT_EQ(env.dialogs().texts(), QStringList{NegativeQtyText});
        EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 1);
        EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 10);
        env.dialogs().clear();
        // Zero is the lowest quantity allowed and passes without a message.
        EXPECT_TRUE(m.ChangeLine(id, "H", 1, LineField::Qty, 0));
        EXPECT_TRUE(env.dialogs().texts().isEmpty());
    }
    TdmSalesDocument &d = module("D");
    d.SubDocumentMode = "dr";
    const QString ret = document(d);
    ASSERT_EQ(d.AddItem(ret, "H", "P1"), 1);
    env.dialogs().clear();
    EXPECT_TRUE(d.ChangeLine(ret, "H", 1, LineField::Qty, -3));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}
