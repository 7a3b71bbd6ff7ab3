// Handheld files posted into a delivery order on real databases: whole
// rows numbered over every record, a return's negatives, the cost, price,
// tax and currency rules, and the order's guards met before anything is
// written.
#include "HandheldDocumentFiles.h"
#include "tests/support/Races.h"
#include "tests/sales/DeliveryFixture.h"

#include "stocktake/HandheldPostingDelivery.h"

namespace {

// The tests share one path: order() makes a held delivery, makeFile writes a scanner file,
// postFile validates it and presses OK, and line, rows and header read the result back from the
// databases. DeliveryFixture is named first because bases are constructed in that order and the
// second one is handed env.
class HandheldDeliveryTest : public DeliveryFixture, public HandheldDocumentFiles {
protected:
    HandheldDeliveryTest() : HandheldDocumentFiles(env) {}
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        // The branch goes into a registry outside the fixture, keyed by the document letter, so it
        // has to be in place before a test calls postFile("D", ...).
        handheld::RegisterPostingBranch("D", handheld::DeliveryBranch());
        setUpFiles();
    }
    void TearDown() override
    {
        // Registering nullptr drops the branch again, so a later test in the same process does not
        // find one left over from here.
        handheld::RegisterPostingBranch("D", nullptr);
        DeliveryFixture::TearDown();
    }
    // A held delivery of C1 in a module with these settings, with `lines`
    // lines of P1 already.
    QString order(const sales::SalesSettings &settings = {}, int lines = 0)
    {
        sales::TdmSalesDocument &m = module("D", settings);
        m.Store = "S01";
        const QString id = document(m);
        // The date is pinned to midnight of the fixed day, so offer windows are compared with a
        // known document date and not with the day the test runs.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(day, QTime(0, 0)), id});
        // Existing lines go in through the module's own AddItem, so their numbers and prices
        // follow its rules; each has to return a value above 0.
        for (int i = 0; i < lines; ++i)
            EXPECT_GT(m.AddItem(id, "H", "P1"), 0) << shown();
        return id;
    }
    // Gives each row as "number:item:quantity" in number order, so one list comparison shows gaps
    // in the numbering, wrong items and wrong quantities together.
    QStringList rows(const QString &id)
    {
        QStringList l;
        for (const db::Row &r : db::rows(stk(), "SELECT S_SEQNO, S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ?"
                                                " ORDER BY S_SEQNO",
                                         {id}))
            l << QString("%1:%2:%3").arg(r.at(0).toInt()).arg(r.at(1).toString()).arg(r.at(2).toDouble());
        return l;
    }
    void expectNumber(const QVariant &stored, const QVariant &expected, const char *column)
    {
        EXPECT_EQ(stored.isNull(), expected.isNull()) << column;
        if (!expected.isNull()) {
            EXPECT_NEAR(stored.toDouble(), expected.toDouble(), 1e-9) << column;
        }
    }

    // Document date of every order made here; the offer windows in CostAndPriceRules are counted
    // in days from it.
    const QDate day{2026, 3, 10};
};

} // namespace

TEST_F(HandheldDeliveryTest, RecordsBecomeRowsNumberedOverEveryRecord)
{
    // Seven lines already stand in the order, so the first record of the file gets number 8.
    const QString id = order({}, 7);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REMARK = 'VAN' WHERE S_ID = ?", {id});
    // The records count from 8 to 12. NONE matches no item and writes no row, but it uses up
    // number 9, so the rows written are 8, 10, 11 and 12.
    const QString path = makeFile("S01#R2.#DD", {scan("P1", 2), scan("NONE", 1), scan("P2", 1.5), scan("P1", 1),
                                                scan("P2", 3)});
    ASSERT_TRUE(postFile("D", "S01#R2.#DD")) << shown();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_EQ(rows(id).mid(7), QStringList({"8:P1-00:2", "10:P2-00:1.5", "11:P1-00:1", "12:P2-00:3"}));
    // One state per record in file order: Y for a posted record, E for the code that was not
    // found.
    EXPECT_EQ(states(path), QStringList({"Y", "E", "Y", "Y", "Y"}));
    // The part of the file name between # and the dot, R2, is added straight behind the remark
    // already there.
    EXPECT_EQ(header(id, "S_REMARK").toString(), "VANR2");
    EXPECT_EQ(line(id, 8, "S_BARCODE").toString(), "P1") << "the code as scanned";
    EXPECT_EQ(line(id, 8, "S_CUSTOMER").toString(), "C1");
    EXPECT_EQ(line(id, 8, "S_STORE").toString(), "S01");
    EXPECT_EQ(line(id, 8, "S_STATUS").toString(), "H");
    EXPECT_EQ(line(id, 8, "S_DOCUMENT").toString(), "D");
    EXPECT_EQ(line(id, 8, "S_DATE").toDateTime().date(), day);
    EXPECT_DOUBLE_EQ(line(id, 10, "S_FOC").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(line(id, 10, "S_LABELQTY").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(line(id, 10, "S_COST").toDouble(), 4);
    EXPECT_DOUBLE_EQ(line(id, 10, "S_COSTTOTAL").toDouble(), 6);
    EXPECT_DOUBLE_EQ(line(id, 10, "S_PRICE").toDouble(), 20);
    EXPECT_DOUBLE_EQ(line(id, 10, "S_TOTAL").toDouble(), 30);
    // without the tax tick only the output percent, 0
    expectNumber(line(id, 10, "S_GST_PCN_O"), 0.0, "S_GST_PCN_O");
    // These columns must stay NULL and not become 0, which is why the expected value is an empty
    // QVariant.
    for (const char *column : {"S_GST_AMT_O", "S_GST_TAX_O", "S_GST_PCN_I", "S_GST_PRICE"})
        expectNumber(line(id, 10, column), QVariant(), column);
    // the header totals once, from every line
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 7 * 10 + 20 + 30 + 10 + 60);
    // The four posted records bring 2 + 1.5 + 1 + 3 = 7.5; the 1 scanned for NONE is not counted.
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 7 + 7.5);
}

TEST_F(HandheldDeliveryTest, AReturnGetsNegatives)
{
    const QString id = order();
    // The sub document alone turns the delivery into a return; the scanned quantity in the file
    // stays positive.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'dr' WHERE S_ID = ?", {id});
    makeFile("S01.#DD", {scan("P1", 2)});
    ASSERT_TRUE(postFile("D", "S01.#DD")) << shown();
    // Quantities and totals change sign while the unit cost and price stay positive: -2 x 2.5 = -5
    // and -2 x 10 = -20.
    for (const auto &[column, value] : {std::pair{"S_QTY", -2.0}, std::pair{"S_FOC", -2.0}, std::pair{"S_LABELQTY", -2.0},
                                        std::pair{"S_COSTTOTAL", -5.0}, std::pair{"S_TOTAL", -20.0},
                                        std::pair{"S_COST", 2.5}, std::pair{"S_PRICE", 10.0}})
        expectNumber(line(id, 1, column), value, column);
}

TEST_F(HandheldDeliveryTest, CostAndPriceRules)
{
    setBalance("P1-00", 5);   // average cost 3.5 in S01
    // The three cost sources hold different figures, 2.5 for the unit cost, 3.5 for the average
    // and 1.25 for the local cost, so S_COST shows which rule was taken.
    db::exec(app(), "UPDATE MAS_STOCK SET M_LOCALCOST = 1.25 WHERE M_PLUCODE = 'P1'");
    // avgCost and offerOption go into the module's settings, storeLocalCost into the store's row,
    // and from, to and active into the item's price row. The last two members are the expected
    // unit cost and price.
    struct Case {
        const char *name;
        bool avgCost;
        const char *storeLocalCost;
        const char *offerOption;
        QDate from, to;
        const char *active;
        double cost, price;
    } cases[] = {
        {"unit cost, plain price", false, "F", "", day.addDays(-1), day, "T", 2.5, 10},
        {"average cost", true, "F", "", QDate(), QDate(), "F", 3.5, 10},
        {"store's local cost wins", true, "T", "", QDate(), QDate(), "F", 1.25, 10},
        {"offer running to the document date", false, "F", "T", day.addDays(-1), day, "T", 2.5, 8},
        {"offer ended the day before", false, "F", "T", day.addDays(-5), day.addDays(-1), "T", 2.5, 10},
        {"offer not active", false, "F", "T", day.addDays(-1), day, "F", 2.5, 10},
        {"offer without dates", false, "F", "T", QDate(), QDate(), "T", 2.5, 10},
    };
    // Every case writes all its switches anew, since the store and price rows persist from one
    // round to the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::exec(sys(), "UPDATE MAS_STORE SET M_LOCALCOST = ? WHERE M_CODE = 'S01'", {QString(c.storeLocalCost)});
        // The offer price is 8 in every case, so a price of 10 means that the option, the window
        // or the active flag kept the offer out. An invalid QDate is stored as NULL.
        db::exec(app(), "UPDATE MAS_STOCK_PRICE SET M_DISCPRICE = 8, M_DATEFROM = ?, M_DATETO = ?, M_DATEACTIVE = ?"
                        " WHERE M_PLUCODE = 'P1'",
                 {c.from.isValid() ? QVariant(QDateTime(c.from, QTime(0, 0))) : QVariant(),
                  c.to.isValid() ? QVariant(QDateTime(c.to, QTime(0, 0))) : QVariant(), QString(c.active)});
        sales::SalesSettings s;
        s.setAsAvgCost = c.avgCost;
        s.offerPrice = c.offerOption;
        // The order is made after the settings are filled in, because order() hands them to the
        // module that creates it.
        const QString id = order(s);
        makeFile("S01.#DD", {scan("P1", 2)});
        ASSERT_TRUE(postFile("D", "S01.#DD")) << shown();
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), c.cost);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 2 * c.cost);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), c.price);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 2 * c.price);
    }
}

TEST_F(HandheldDeliveryTest, TaxWithAndWithoutTaxIncluded)
{
    addCustomer("C2", "P1");
    db::exec(app(), "UPDATE MAS_CUSTOMER SET M_GST_CODE_OUTPUT = 'ZR', M_GST_TRANS_OUTPUT = 'O', M_GST_TYPE_OUTPUT = 'Z',"
                    " M_GST_CODE_INPUT = 'TX', M_GST_TRANS_INPUT = 'I', M_GST_TYPE_INPUT = 'S' WHERE M_CODE = 'C2'");
    // ZR is a known code with rate 0, so the customer's case expects real zeros; the inactive code
    // OLD expects NULL as its percent.
    addTax("ZR", "O", "Z", 0);
    db::exec(app(), "UPDATE MAS_STOCK SET M_GST_CODE_OUTPUT = 'OLD' WHERE M_PLUCODE = 'P2'");
    struct Case {
        const char *name;
        const char *customer, *plucode, *incl;
        QVariant codeO, pcnO, amtO, taxO, gstPrice, pcnI, amtI, taxI;
    } cases[] = {
        // P1: 2 x 10 = 20, cost 2 x 2.5 = 5
        {"item's codes, tax added", "C1", "P1", "F", "SR", 6.0, 20.0, 1.2, 21.2, 6.0, 5.0, 0.3},
        {"item's codes, tax included", "C1", "P1", "T", "SR", 6.0, 18.87, 1.13, 20.0, 6.0, 5.0, 0.3},
        {"customer's codes", "C2", "P1", "F", "ZR", 0.0, 20.0, 0.0, 20.0, 6.0, 5.0, 0.3},
        // P2: 2 x 20 = 40, cost 8; an inactive output code counts as rate 0
        {"inactive output code, tax included", "C1", "P2", "T", "OLD", QVariant(), 40.0, 0.0, 40.0, 6.0, 8.0, 0.48},
        {"inactive output code, tax added", "C1", "P2", "F", "OLD", QVariant(), QVariant(), QVariant(), 40.0, 6.0, 8.0,
         0.48},
    };
    // With 6 % included, 20 / 1.06 gives 18.87 and leaves 1.13 of tax; with the tax added, 20
    // gains 1.2 and S_GST_PRICE is 21.2. The input tax is 6 % of the cost either way: 0.3 on 5 and
    // 0.48 on 8.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = order();
        // Customer and tax flag are changed on the stored header after the order was made, so the
        // posting has to take both from the database.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = ?, S_INCL_GST = ? WHERE S_ID = ?",
                 {QString(c.customer), QString(c.incl), id});
        makeFile("S01.#DD", {scan(c.plucode, 2)});
        // The first flag is the tax tick; without it the tax amounts stay NULL, as the first test
        // of this fixture shows.
        ASSERT_TRUE(postFile("D", "S01.#DD", {true, false})) << shown();
        EXPECT_EQ(line(id, 1, "S_GST_CODE_O").toString(), c.codeO.toString());
        expectNumber(line(id, 1, "S_GST_PCN_O"), c.pcnO, "S_GST_PCN_O");
        expectNumber(line(id, 1, "S_GST_AMT_O"), c.amtO, "S_GST_AMT_O");
        expectNumber(line(id, 1, "S_GST_TAX_O"), c.taxO, "S_GST_TAX_O");
        expectNumber(line(id, 1, "S_GST_PRICE"), c.gstPrice, "S_GST_PRICE");
        expectNumber(line(id, 1, "S_GST_PCN_I"), c.pcnI, "S_GST_PCN_I");
        expectNumber(line(id, 1, "S_GST_AMT_I"), c.amtI, "S_GST_AMT_I");
        expectNumber(line(id, 1, "S_GST_TAX_I"), c.taxI, "S_GST_TAX_I");
    }
}

TEST_F(HandheldDeliveryTest, CurrencyAmountsInTheHeadersCurrency)
{
    addItem("P3", "NM", 1);   // no price row
    sales::SalesSettings s;
    s.currencyVisible = true;
    const QString id = order(s);
    // One unit of USD stands for 4 local, so P1's selling price of 10 becomes 2.5 and three of
    // them 7.5.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_FOREIGN = 1, S_LOCAL = 4 WHERE S_ID = ?", {id});
    makeFile("S01.#DD", {scan("P1", 3), scan("P3", 3)});
    ASSERT_TRUE(postFile("D", "S01.#DD")) << shown();
    EXPECT_EQ(line(id, 1, "S_CURRENCY").toString(), "USD");
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCAL").toDouble(), 4);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTDISC").toDouble(), 0);
    // a zero selling price still converts to 0.01
    EXPECT_TRUE(line(id, 2, "S_PRICE").isNull());
    // The row keeps a NULL price, yet its converted amount is raised to 0.01, and the total is
    // built from that: 3 x 0.01 = 0.03.
    EXPECT_DOUBLE_EQ(line(id, 2, "S_LOCALCOST").toDouble(), 0.01);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_LOCALCOSTTOTAL").toDouble(), 0.03);

    // without a rate on the header no currency is written
    const QString plain = order(s);
    makeFile("S01.#DD", {scan("P1", 3)});
    ASSERT_TRUE(postFile("D", "S01.#DD")) << shown();
    // The module still has currencyVisible set here, so the switch alone is not enough; the header
    // needs its rate as well.
    EXPECT_TRUE(line(plain, 1, "S_LOCALCOST").isNull());
}

TEST_F(HandheldDeliveryTest, ACodeTwoItemsAnswerToIsPostedAsTheItemValidationTested)
{
    // "P1" is item P1's SKU code and item P2's entry in the barcode table
    db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('P2-00', 'P1')");
    const QString id = order();
    makeFile("S01.#DD", {scan("P1", 3)});
    ASSERT_TRUE(postFile("D", "S01.#DD")) << shown();
    // The SKU match wins over the barcode entry: the row is P1-00 and no row for P2-00 appears.
    EXPECT_EQ(rows(id), QStringList({"1:P1-00:3"}));
}

TEST_F(HandheldDeliveryTest, TheOrdersGuardsWriteNothing)
{
    // Each case alters the order after its file has passed validation, then names the one message
    // that OK has to give.
    struct Case {
        const char *name;
        std::function<void(const QString &id)> change;   // between validation and OK
        QStringList texts;
    };
    const std::vector<Case> cases = {
        {"posted by another workstation",
         [this](const QString &id) {
             // The second workstation has its own connections, so the first one can learn of the
             // posting only from the database.
             OtherWorkstation other(env);
             sales::TdmDelivery otherOrder(other.sys, other.app, other.stk);
             otherOrder.Store = "S01";
             // ASSERT_EQ leaves only this lambda when it fails, not the test around it.
             ASSERT_EQ(documents::DocumentPosting(otherOrder, posting()).Update(id, "H"), documents::PostingResult::Done)
                 << shown();
             // Messages from the other workstation's posting are dropped, so the list compared
             // later holds only what OK itself shows.
             env.dialogs().clear();
         },
         {documents::DocumentChangedText}},
        {"packing begun", [this](const QString &id) {
             db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'R' WHERE S_ID = ?", {id});
         },
         {sales::AccessDeniedText}},
        {"packed", [this](const QString &id) {
             db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'L' WHERE S_ID = ?", {id});
         },
         {sales::AccessDeniedText}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = order({}, 1);
        // The remark and total are read before the run, so the checks below compare with the
        // order's own values and not with fixed figures.
        const QVariant remark = header(id, "S_REMARK");
        const double total = header(id, "S_TOTAL").toDouble();
        const QString path = makeFile("S01#R2.#DD", {scan("P1", 2), scan("P2", 1)});
        QByteArray validated;
        const bool closed = postFile("D", "S01#R2.#DD", {false, false}, [&] {
            // The bytes are taken here because validation itself writes states into the file; the
            // file as first made would not match.
            validated = bytes(path);
            env.dialogs().clear();
            c.change(id);
        });
        EXPECT_FALSE(closed) << "the dialog stays open";
        EXPECT_EQ(texts(), c.texts);
        EXPECT_EQ(rows(id).size(), 1);
        EXPECT_EQ(header(id, "S_REMARK"), remark);
        EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), total);
        EXPECT_EQ(bytes(path), validated) << "the file keeps its states";
    }
}

TEST_F(HandheldDeliveryTest, ARunStoppedOnTheThirdRecordLeavesOrderAndFileAsBefore)
{
    const QString id = order({}, 2);
    const double total = header(id, "S_TOTAL").toDouble();
    // A line with quantity 666 is made to fail in the database, so the run breaks at its third
    // record, after two that would have passed.
    FailLinesOfQuantity(stk(), 666);
    const QString path = makeFile("S01#R2.#DD", {scan("P1", 1), scan("P2", 2), scan("P1", 666), scan("P2", 4),
                                                scan("P1", 5)});
    EXPECT_FALSE(postFile("D", "S01#R2.#DD"));
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().front().contains("test: line refused")) << shown();
    // Only the two lines from order() remain; the rows of records 1 and 2 must be gone together
    // with the refused one.
    EXPECT_EQ(rows(id).size(), 2);
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), total);
    EXPECT_TRUE(header(id, "S_REMARK").toString().indexOf("R2") < 0);
    // V is the state validation left. No record may read Y, since the file would otherwise skip it
    // when it is posted again.
    EXPECT_EQ(states(path), QStringList({"V", "V", "V", "V", "V"}));
}

TEST_F(HandheldDeliveryTest, APostingRacingOkNeverLeavesHeldRowsInAPostedOrder)
{
    // A round takes at most 3 of P1 and 1 of P2, so six rounds stay far below these balances.
    setBalance("P1-00", 1000);
    setBalance("P2-00", 1000);
    // The records are built already in state V, as validation leaves them, because the race calls
    // the posting without a file or dialog.
    const std::vector<handheld::Record> records{{"P1", 2, "V", {}, 0, 0}, {"P2", 1, "V", {}, 0, 0}};
    // Which side wins depends on timing, so the race is run several times and the checks accept
    // either order.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const QString id = order({}, 1);
        modules.clear();
        testsupport::ThreadSafeDialogs dialogs;
        testsupport::Workstation<sales::TdmDelivery> a(env, "A"), b(env, "B");
        a.dm->Store = b.dm->Store = "S01";
        // The item maps are loaded before the race, so only the writing itself competes with the
        // other workstation.
        const handheld::ItemMaps maps = handheld::LoadItemMaps(a.app, a.stk, {"S01", false, false});
        const HandheldPostingRace race = RaceHandheldAgainstPosting(*a.dm, *b.dm, id, "D", records, maps, posting());
        const bool landed = race.landed, done = race.done;
        // Both can succeed when the handheld rows land first and the posting then takes them
        // along. Only a round in which neither succeeds is wrong.
        ASSERT_TRUE(landed || done) << dialogs.all().join(" | ").toStdString();
        // When the posting did not go through, the order must still be held, and the checks for a
        // posted order do not apply.
        if (!done) {
            EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
            continue;
        }
        // every line of the posted order carries its status, the handheld
        // rows too when they landed first
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS <> 'P'", {id}).toInt(),
                  0);
        const int rowsNow = rows(id).size();
        // Landed rows make 1 + 2 = 3 lines with both records marked Y; otherwise the order keeps
        // its single line and no state is handed back.
        if (landed) {
            EXPECT_EQ(rowsNow, 3);
            EXPECT_EQ(race.written, std::vector<QString>({"Y", "Y"}));
        } else {
            EXPECT_EQ(rowsNow, 1);
            EXPECT_TRUE(race.written.empty());
        }
    }
}
