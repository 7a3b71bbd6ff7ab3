// Handheld files posted into a purchase order on real databases: lines
// through the order's line rules, the supplier cost rule of SKU, barcode
// and ALU files, the all-codes rule with currency and discounts, and a run
// that stops writing nothing.
#include "HandheldDocumentFiles.h"
#include "tests/purchasing/PurchaseFixture.h"

#include "stocktake/HandheldPostingPurchase.h"

#include "documents/uni_StockW.h"

namespace {

// Runs the same path as the delivery tests against a purchase order: order() makes a held one,
// makeFile and postFile validate and post a scanner file, and line, rows and header read back what
// was stored. PurchaseTest comes first because its construction has to precede the base that is
// handed env.
class HandheldPurchaseTest : public PurchaseTest, public HandheldDocumentFiles {
protected:
    HandheldPurchaseTest() : HandheldDocumentFiles(env) {}
    void SetUp() override
    {
        PurchaseTest::SetUp();
        handheld::RegisterPostingBranch("P", handheld::PurchaseBranch());
        set([](purchasing::PurchaseSettings &s) {
            // The digits are powers of ten: -2 rounds costs and amounts to two decimals and -3
            // quantities to three. The expected cents in the currency test rest on this.
            s.rounding.costDigits = s.rounding.amountDigits = -2;
            s.rounding.qtyDigits = -3;
            s.rounding.enabled = s.rounding.priceEnabled = true;
        });
        setUpFiles();
    }
    void TearDown() override
    {
        // The branch and the inactive item switch both live outside the fixture, so they are reset
        // here and do not carry over into the next test.
        handheld::RegisterPostingBranch("P", nullptr);
        NOT_ALLOW_KEY_INACTIVE_ITEM.clear();
        PurchaseTest::TearDown();
    }
    // A held order of the supplier dated `day`.
    QString order(const QString &supplier = "SUP1", const std::vector<double> &existing = {})
    {
        const QString id = orderWith(existing, supplier);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(day, QTime(0, 0)), id});
        return id;
    }
    // Adds one terms row of SUP1 for an item. `values` must match `columns` in number and order,
    // since one placeholder is added per value behind the two for the item: six columns give eight
    // placeholders.
    void addTerms(const QString &plucode, const QString &columns, const QVariantList &values)
    {
        db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, " + columns +
                            ") VALUES (?, '1', ?, 'SUP1'" + QString(", ?").repeated(int(values.size())) + ")",
                 QVariantList{plucode, plucode + "-1"} + values);
    }
    // An invalid date becomes a null QVariant and so a NULL column; a valid one is stored as
    // midnight, like the order's date.
    static QVariant at(const QDate &d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }
    QVariant line(const QString &id, int seqNo, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    }
    QStringList rows(const QString &id)
    {
        QStringList l;
        for (const db::Row &r : db::rows(stk(), "SELECT S_SEQNO, S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ?"
                                                " ORDER BY S_SEQNO",
                                         {id}))
            l << QString("%1:%2:%3").arg(r.at(0).toInt()).arg(r.at(1).toString()).arg(r.at(2).toDouble());
        return l;
    }
    std::string shown() { return env.dialogs().texts().join(" | ").toStdString(); }

    const QDate day{2026, 3, 10};
};

} // namespace

TEST_F(HandheldPurchaseTest, PassedRecordsBecomeLinesThroughTheOrdersRules)
{
    const QString id = order("SUP1", {2});
    // The barcode differs from the scanned SKU, so S_BARCODE shows whether the item's code or the
    // scanned one was stored.
    db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = '955P2' WHERE M_PLUCODE = 'P2'");
    db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE)"
                    " VALUES ('P2', '1', 'P2-1', 'P1', 1, 1, 7.5)");
    // With this switch on, the inactive item OFF does not pass validation and its record gets the
    // state I.
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    addItem("OFF", 3, "F");
    // Five records for two lines: NONE is unknown, OFF is inactive, and P5 already carries Y from
    // an earlier posting, so it is passed over.
    const QString path = makeFile("S01#PDA.#DP", {scan("P2", 2), scan("NONE", 1), scan("OFF", 3), scan("P5", 1, "Y"),
                                                 scan("P2", 1.5)});
    ASSERT_TRUE(postFile("P", "S01#PDA.#DP")) << shown();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "no message for records that did not pass: " << shown();
    // the same code twice: two lines after the order's own
    EXPECT_EQ(rows(id), QStringList({"1:P1-1:2", "2:P2-1:2", "3:P2-1:1.5"}));
    EXPECT_EQ(states(path), QStringList({"Y", "E", "I", "Y", "Y"}));
    EXPECT_EQ(line(id, 2, "S_BARCODE").toString(), "955P2") << "the item's barcode";
    EXPECT_EQ(line(id, 2, "S_SUPPLIER").toString(), "SUP1");
    EXPECT_DOUBLE_EQ(line(id, 2, "S_COST").toDouble(), 3);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_COSTTOTAL").toDouble(), 6);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_COSTDISC").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_LOCALCOSTTOTAL").toDouble(), 6);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_DUEQTY").toDouble(), 2);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_SENTQTY").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_PRICE").toDouble(), 0) << "no selling price without the switch";
    // The order's own 2 plus 2 and 1.5 of P2; P5's quantity of 1 must not be added a second time.
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 2 + 3.5);
    EXPECT_TRUE(header(id, "S_REMARK").toString().endsWith("PDA"));

    // with the switch the selling price of the window's level
    set([](purchasing::PurchaseSettings &s) { s.showSellingPrice = true; });
    makeFile("S01.#DP", {scan("P2", 2)});
    ASSERT_TRUE(postFile("P", "S01.#DP")) << shown();
    EXPECT_DOUBLE_EQ(line(id, 4, "S_PRICE").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(line(id, 4, "S_TOTAL").toDouble(), 15);
}

TEST_F(HandheldPurchaseTest, AnItemGoneSinceValidationIsNamedByTheCodeKind)
{
    // Each item gets an ALU that differs from its SKU, such as AP3 for P3, so the third case can
    // match only through that column.
    db::exec(app(), "UPDATE MAS_STOCK SET M_ALU = 'A' || M_PLUCODE");
    const struct {
        const char *kind, *code, *other, *text;
    } cases[] = {
        {"P", "P3", "P1", "Sku Code Not Found !\r\nSku Code : P3"},
        {"B", "P3", "P1", "Barcode Not Found !\r\nBarcode : P3"},
        {"A", "AP3", "AP1", "Alu Not Found !\r\nAlu : AP3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        setCodeKind(c.kind);
        const QString id = order();
        const QString path = makeFile("S01.#DP", {scan(c.code, 1), scan(c.other, 2)});
        env.dialogs().clear();
        ASSERT_TRUE(postFile("P", "S01.#DP", {false, false}, [&] {
            // The item's link changes between validation and OK, so a record that has passed can
            // no longer be matched when it is posted.
            db::exec(app(), "UPDATE MAS_STOCK SET M_PLULINKID = 'P3-GONE' WHERE M_PLUCODE = 'P3'");
        }));
        // The link is put back before the next code kind runs, as its validation has to find P3
        // again.
        db::exec(app(), "UPDATE MAS_STOCK SET M_PLULINKID = 'P3-1' WHERE M_PLUCODE = 'P3'");
        EXPECT_EQ(env.dialogs().texts(), QStringList({c.text}));
        EXPECT_EQ(rows(id), QStringList({"1:P1-1:2"}));
        EXPECT_EQ(states(path), QStringList({"V", "Y"}));
    }
}

TEST_F(HandheldPurchaseTest, TheSupplierCostRule)
{
    const QDate from = day.addDays(-10);
    struct Case {
        const char *name;
        int dayShift;   // the order's date against the special window's end
        QVariant orderCost, special, specialFrom, specialTo, second, secondFrom;
        double cost;
    };
    // The first cost that applies is taken: the special cost inside its window, last day included,
    // then the second cost once its date has come, then the terms' cost. A missing or zero terms
    // cost falls back to the item's 3.
    const std::vector<Case> cases = {
        {"no terms", 0, {}, {}, {}, {}, {}, {}, 3},
        {"terms cost 0", 0, 0.0, {}, {}, {}, {}, {}, 3},
        {"terms cost", 0, 4.0, {}, {}, {}, {}, {}, 4},
        {"special on its last day", 0, 4.0, 2.0, at(from), at(day), 5.0, at(from), 2},
        {"a day later, second cost come", 1, 4.0, 2.0, at(from), at(day), 5.0, at(from), 5},
        {"a day later, second cost not come", 1, 4.0, 2.0, at(from), at(day), 5.0, at(day.addDays(9)), 4},
        {"special window without its start", 0, 4.0, 2.0, QVariant(), at(day), {}, {}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Terms of the case before are removed, so exactly one row, or none in the first case, can
        // decide the cost.
        db::exec(app(), "DELETE FROM MAS_STOCK_SUPP");
        if (c.name != std::string("no terms"))
            addTerms("P1", "M_ORDERCOST, M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_ORDERCOST2, M_COSTDATE2",
                     {c.orderCost, c.special, c.specialFrom, c.specialTo, c.second, c.secondFrom});
        const QString id = order();
        // Moving the order one day on puts it past the special window. The second cost then counts
        // if it began ten days before `day`, giving 5, but not if it begins nine days after,
        // giving 4.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {at(day.addDays(c.dayShift)), id});
        makeFile("S01.#DP", {scan("P1", 2)});
        ASSERT_TRUE(postFile("P", "S01.#DP")) << shown();
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), c.cost);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 2 * c.cost);
    }
}

TEST_F(HandheldPurchaseTest, AllCodesPostEveryRecordWithItsOwnItem)
{
    // Kind Z looks a scanned code up in every code column, so a single file can mix SKUs and ALUs.
    setCodeKind("Z");
    db::exec(app(), "UPDATE MAS_STOCK SET M_ALU = 'ALU3' WHERE M_PLUCODE = 'P3'");
    db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE)"
                    " VALUES ('P3', '1', 'P3-1', 'P1', 1, 1, 9)");
    // terms cost 4 with 10 % off in the window; the general order cost still wins
    addTerms("P3", "M_ORDERCOST, M_DISCOUNT, M_DISCOUNT_DATEFROM, M_DISCOUNT_DATETO",
             {4.0, 10.0, at(day.addDays(-1)), at(day)});
    const QString id = order();
    const QString path = makeFile("S01.#DP", {scan("P1", 1, "Y"), scan("NONE", 1), scan("ALU3", 2), scan("P2", 1)});
    ASSERT_TRUE(postFile("P", "S01.#DP"));
    // With this kind an unknown code is named in a message, yet the run goes on and posts the
    // records after it.
    EXPECT_EQ(env.dialogs().texts(), QStringList({"All Code Not Found !\r\nCode : NONE"}));
    EXPECT_EQ(rows(id), QStringList({"1:P3-1:2", "2:P2-1:1"}));
    EXPECT_EQ(states(path), QStringList({"Y", "E", "Y", "Y"}));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 3);
    // The discount of the terms applies even though their cost does not: 2 x 3 = 6, less 10 % is
    // 5.4.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTDISC").toDouble(), 0.6);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 5.4);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 5.4);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 9) << "all codes always price";
    EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 18);
    // P2 has no price row, so its price is 0 and the line is still posted.
    EXPECT_DOUBLE_EQ(line(id, 2, "S_PRICE").toDouble(), 0);

    // without the general cost switch the terms' cost
    set([](purchasing::PurchaseSettings &s) { s.alwaysGeneralOrderCost = false; });
    const QString second = order();
    makeFile("S01.#DP", {scan("P3", 1)});
    ASSERT_TRUE(postFile("P", "S01.#DP"));
    EXPECT_DOUBLE_EQ(line(second, 1, "S_COST").toDouble(), 4);
    // Cost and discount now both come from the terms: 4 less 10 % is 3.6.
    EXPECT_DOUBLE_EQ(line(second, 1, "S_COSTTOTAL").toDouble(), 3.6);
}

TEST_F(HandheldPurchaseTest, AllCodesInTheSuppliersCurrency)
{
    setCodeKind("Z");
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'Dollar', 4, 1)");
    addSupplier("SUPU", "USD", 5);
    // The discount window is this single day, so the order's date has to count as inside on both
    // its first and last day.
    db::exec(app(), "UPDATE MAS_SUPPLIER SET M_DATEFROM = ?, M_DATETO = ? WHERE M_CODE = 'SUPU'",
             {at(day), at(day)});
    const QString id = order("SUPU");
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_FOREIGN = 1, S_LOCAL = 4 WHERE S_ID = ?", {id});
    makeFile("S01.#DP", {scan("P1", 2)});
    ASSERT_TRUE(postFile("P", "S01.#DP")) << shown();
    // 3 local = 0.75 USD; the supplier's 5 % within its dates
    EXPECT_EQ(line(id, 1, "S_CURRENCY").toString(), "USD");
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 0.75);
    // 5 % of 2 x 0.75 = 1.50 is 0.075, rounded to 0.08, which leaves 1.42.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTDISC").toDouble(), 0.08);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 1.42);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 3);
    // The local discount is the rounded foreign one converted back, 0.08 x 4 = 0.32, and not 5 %
    // of 6, which would be 0.30. Both totals then agree: 1.42 x 4 = 5.68.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTDISC").toDouble(), 0.32);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 5.68);

    // a header without its local rate cannot convert: the record and the
    // rate named, nothing written
    const QString unset = order("SUPU");
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_FOREIGN = 1, S_LOCAL = 0 WHERE S_ID = ?", {unset});
    const QString path = makeFile("S01#X.#DP", {scan("P2", 1), scan("P1", 2)});
    env.dialogs().clear();
    EXPECT_FALSE(postFile("P", "S01#X.#DP"));
    // The run stops at the first record it cannot convert, so only P2 is named although P1 would
    // meet the same rate.
    EXPECT_EQ(env.dialogs().texts(),
              QStringList({handheld::MissingRateText(1, "P2", "The order's local rate (S_LOCAL) is 0.")}));
    EXPECT_TRUE(rows(unset).isEmpty());
    EXPECT_EQ(states(path), QStringList({"V", "V"}));
}

TEST_F(HandheldPurchaseTest, ARefusalOnTheThirdRecordWritesNothing)
{
    const QString id = order("SUP1", {1, 2});
    const double qty = header(id, "S_QTY").toDouble();
    const QVariant remark = header(id, "S_REMARK");
    // The third quantity is too large for the file's QUANTITY field, while the two records before
    // it are valid.
    const QString path = makeFile("S01#PDA.#DP", {scan("P3", 1), scan("P4", 2), scan("P5", 10000000), scan("P3", 4),
                                                 scan("P4", 5)});
    const QByteArray made = bytes(path);
    // the figure beyond its field is refused as the file is read, naming
    // the file, the record and the field; nothing reaches the order
    env.dialogs().clear();
    // The dialog is driven directly because the run ends in Validate and never gets as far as OK.
    TdlgPdaPalm dialog;
    dialog.cbDelete->setChecked(false);
    EXPECT_FALSE(dialog.Validate("P", folder, "S01#PDA.#DP", false));
    ASSERT_EQ(env.dialogs().texts().size(), 1) << shown();
    EXPECT_TRUE(env.dialogs().texts().front().contains("S01#PDA.#DP, record 3:")) << shown();
    EXPECT_TRUE(env.dialogs().texts().front().contains("'10000000.000' is not a valid value for field 'QUANTITY'"))
        << shown();
    dialog.reject();
    EXPECT_EQ(rows(id).size(), 2);
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), qty);
    EXPECT_EQ(header(id, "S_REMARK"), remark);
    EXPECT_EQ(bytes(path), made) << "the file is left as it was";
    // The states are still N, not V: the refusal comes before a result is stored for any record,
    // even the two good ones.
    EXPECT_EQ(states(path), QStringList({"N", "N", "N", "N", "N"}));
}

TEST_F(HandheldPurchaseTest, AnOrderPostedByAnotherWorkstationBeforeOkTakesNothing)
{
    const QString id = order("SUP1", {1});
    const QString path = makeFile("S01.#DP", {scan("P2", 1)});
    QByteArray validated;
    EXPECT_FALSE(postFile("P", "S01.#DP", {false, false}, [&] {
        // Taken after validation has written its states, so the last check shows that the refused
        // OK added nothing to them.
        validated = bytes(path);
        OtherWorkstation other(env);
        TdmPurchase otherOrder(other.sys, other.app, other.stk);
        otherOrder.Store = "S01";
        ASSERT_EQ(documents::DocumentPosting(otherOrder, posting()).Update(id, "H"), documents::PostingResult::Done)
            << shown();
        // Clears what the other workstation's posting showed, leaving only the message of the
        // refused OK to compare.
        env.dialogs().clear();
    }));
    EXPECT_EQ(env.dialogs().texts(), QStringList({documents::DocumentChangedText}));
    EXPECT_EQ(rows(id).size(), 1);
    EXPECT_EQ(bytes(path), validated);
}
