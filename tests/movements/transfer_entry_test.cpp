// The transfer's line entry: typed and picked items, the destination's
// prices and offers, the balance check, the two taxes, the header sums and
// the destination store's re-pricing question.
#include "tests/support/HeldWrites.h"
#include "TransferFixture.h"

#include "documents/OpenDocuments.h"
#include "movements/TransferEntry.h"
#include "movements/TransferEvents.h"

using namespace movements;

namespace {

// The marker separates a column the rules left out of their answer from one they set to null,
// which comes back as an invalid QVariant. Callers rely on that difference: a column left out
// keeps whatever the line already had.
QVariant valueOf(const LineValues &values, const QString &column)
{
    for (const auto &[name, value] : values)
        if (name == column)
            return value;
    return QStringLiteral("<unset>");
}

} // namespace

// The rules are mostly tried without a dataset: enter hands a header and an item to a new
// TransferEntry, and the test reads the column values it returns. The last test runs the same
// rules through the transfer's own tables.
class TransferEntryTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        id = transferWith({});
        // The document date is the last day of the P1 offer below, so the default set-up already
        // sits on the edge of the offer. An invalid QTime beside a valid date means midnight.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(QDate(2026, 3, 10), QTime()), id});
        // At level P1 the normal price is 12 and the offer 10. At level NM both are 7 with no
        // dates, so a price of 7 in a result shows that level NM was used.
        price("P1-1", "P1", 12, 10, QDate(2026, 3, 1), QDate(2026, 3, 10));
        price("P1-1", "NM", 7, 7, QDate(), QDate());
        price("P2-1", "XX", 99, 99, QDate(), QDate());   // no row at the destination's level
        AMT_PICTURE = "#,##0.00";
    }
    void TearDown() override
    {
        // The picture, the rounding switches and the digits are globals, so a value left here
        // would reach the tests that run next.
        AMT_PICTURE.clear();
        GENERAL_ROUNDING_CALCULATION = false;
        PRICE_ROUNDING_CALCULATION = false;
        CosRoundDigits = AmtRoundDigits = 0;
        TransferTest::TearDown();
    }
    // The code is the part before the dash, so P1-1 gives P1. An invalid date is stored as null,
    // which leaves that side of the offer period without a date.
    void price(const QString &item, const QString &level, double normal, double offer, QDate from, QDate to)
    {
        const QString code = item.left(item.indexOf('-'));
        db::exec(app(),
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_DISCPRICE,"
                 " M_DATEFROM, M_DATETO, M_DATEACTIVE, M_QTY, M_OFQTY) VALUES (?, '1', ?, ?, ?, ?, ?, ?, 'T', 1, 1)",
                 {code, item, level, normal, offer, from.isValid() ? QVariant(QDateTime(from, QTime())) : QVariant(),
                  to.isValid() ? QVariant(QDateTime(to, QTime())) : QVariant()});
    }
    // A new entry is made for each call, so settings do not carry over. The header is fetched
    // again each time, which lets a test change S_DATE by SQL between calls. Clearing the dialogs
    // keeps earlier messages out of the next check.
    EntryResult enter(const TransferSettings &settings, const ItemEntry &item)
    {
        TransferEntry entry(sys(), app(), stk(), "S01", settings);
        env.dialogs().clear();
        return entry.EnterItem(dm->Header(id), "GST-1", item);
    }
    static ItemEntry typed(const QString &code, const QString &destination = "S02")
    {
        ItemEntry e;
        e.code = code;
        e.destination = destination;
        return e;
    }
    // A picked item is identified by its link id and the picked flag, a typed one by its code. The
    // rules treat the two differently on unknown stores, refusals and rounding.
    static ItemEntry picked(const QString &plulinkid, const QString &destination = "S02")
    {
        ItemEntry e;
        e.picked = true;
        e.plulinkid = plulinkid;
        e.destination = destination;
        return e;
    }
    static TransferSettings prices(bool offer)
    {
        TransferSettings s;
        s.showSellingPrice = true;
        s.offerPrice = offer;
        return s;
    }
    // The transfer without lines made in SetUp. Tests move its S_DATE to step in and out of the
    // offer period.
    QString id;
};

// An empty QVariant means the column is set to null, while <unset> means it is not in the answer.
// For P2, whose one price row is at level XX, the offer setting yields price 0 alone. Without that
// setting the default price is nulled and the total becomes 0 as well. For an unknown store a
// typed item falls back to level NM and gets 7, but a picked one finds no level and gets 0.
TEST_F(TransferEntryTest, PricesAtTheDestinationsLevel)
{
    const struct {
        const char *what;
        TransferSettings settings;
        ItemEntry item;
        QDate date;
        QVariant price, defaultPrice, total;
    } cases[] = {
        {"offer ending on the document date is active", prices(true), typed("P1"), {2026, 3, 10}, 10.0, 12.0, 10.0},
        {"offer starting the day after is not", prices(true), typed("P1"), {2026, 2, 28}, 12.0, 12.0, 12.0},
        {"without the offer setting the normal price", prices(false), typed("P1"), {2026, 3, 5}, 12.0, 12.0, 12.0},
        {"no row at the level, offer setting: price 0, the rest kept", prices(true), typed("P2"), {2026, 3, 5}, 0.0,
         "<unset>", "<unset>"},
        {"no row at the level, no offer setting", prices(false), typed("P2"), {2026, 3, 5}, 0.0, QVariant(), 0.0},
        {"typed for a store not found: level NM", prices(false), typed("P1", "ZZ"), {2026, 3, 5}, 7.0, 7.0, 7.0},
        {"picked for a store not found: no level", prices(false), picked("P1-1", "ZZ"), {2026, 3, 5}, 0.0, QVariant(),
         0.0},
        {"prices not shown", TransferSettings(), typed("P1"), {2026, 3, 5}, "<unset>", "<unset>", "<unset>"},
    };
    for (const auto &c : cases) {
        // The date is written before the entry because the offer is chosen by the header's date.
        // On 28 February the offer of 1 March has not begun, so P1 costs 12. On 10 March it still
        // holds, so P1 costs 10.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(c.date, QTime()), id});
        const EntryResult r = enter(c.settings, c.item);
        ASSERT_EQ(r.outcome, EntryOutcome::Filled) << c.what;
        EXPECT_EQ(valueOf(r.values, "S_PRICE"), c.price) << c.what;
        EXPECT_EQ(valueOf(r.values, "S_DEFAULT_PRICE"), c.defaultPrice) << c.what;
        EXPECT_EQ(valueOf(r.values, "S_TOTAL"), c.total) << c.what;
        // The quantity starts at 1, which is why the expected total equals the price wherever a
        // total is set.
        EXPECT_EQ(valueOf(r.values, "S_QTY"), 1.0) << c.what;
    }
}

TEST_F(TransferEntryTest, TheOfferRemarkCarriesTheDatesAndTheNormalPrice)
{
    TransferSettings s = prices(true);
    s.offerRemark = true;
    EXPECT_EQ(valueOf(enter(s, typed("P1")).values, "S_REASON"), "01/03/2026 - 10/03/2026 (Default 12.00)");
    // One day after the offer ends the remark is set to an empty text, which wipes an old one.
    // That differs from the missing price row below, where the column is not touched.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(QDate(2026, 3, 11), QTime()), id});
    EXPECT_EQ(valueOf(enter(s, typed("P1")).values, "S_REASON"), "");
    EXPECT_EQ(valueOf(enter(s, typed("P2")).values, "S_REASON"), "<unset>") << "no row at the level: left alone";
    // a normal price in the thousands: the remark cut to the line's remark column
    AMT_PICTURE = "#,##0.00";
    db::exec(app(), "UPDATE MAS_STOCK_PRICE SET M_PRICE = 12345.5 WHERE M_PLULINKID = 'P1-1' AND M_LEVEL = 'P1'");
    // The date goes back inside the offer, since the earlier step moved it past the end and no
    // remark would be made.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(QDate(2026, 3, 5), QTime()), id});
    // The full remark would be 43 characters, ending in 12,345.50). It is cut at 40, which drops
    // the last three. The earlier remark with 12.00 has 39 and fits whole.
    EXPECT_EQ(valueOf(enter(s, typed("P1")).values, "S_REASON"), "01/03/2026 - 10/03/2026 (Default 12,345.");
}

TEST_F(TransferEntryTest, RefusalsAndWarningsOfAnEnteredItem)
{
    addItem("CS1", "CS", 1);
    addItem("CS2", "CS", 1);
    addItem("OFF", "NM", 1);
    // The two parents differ in M_CS alone. With SHIRTS there the matrix opens, while an empty
    // value gives the same refusal as an unknown code.
    db::exec(app(), "UPDATE MAS_STOCK SET M_CS = 'SHIRTS', M_CS_ROW = -1, M_CS_COL = -1 WHERE M_PLUCODE = 'CS1'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_CS = '', M_CS_ROW = -1, M_CS_COL = -1 WHERE M_PLUCODE = 'CS2'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'F' WHERE M_PLUCODE = 'OFF'");
    stockRow("S01", "C1", 1, 1);   // one package of two needs 2
    // A balance of 1 against an entered quantity of 1 is the edge where the check still passes.
    stockRow("S01", "P2", 1, 1);
    // This transfer already holds P2, so typing P2 into it again makes the duplicate. The same
    // entry into the empty transfer brings no such message.
    const QString pid = transferWith({{"P2", 1, 4, 4}});
    TransferSettings check;
    check.promptQtyNotEnough = true;
    // Starts from the check settings, so the prompt stays on and the refusal is added to it. With
    // the prompt alone the item is still filled in after the message.
    TransferSettings refuse = check;
    refuse.notAcceptItem = true;
    TransferSettings inactive;
    inactive.notAllowInactive = true;
    TransferSettings duplicates;
    duplicates.promptDuplicated = true;
    // The line already holds SN1-1 and another item is picked over it. The rule looks at what the
    // line has, not at the new item, and applies with default settings.
    ItemEntry serialLine = picked("P1-1");
    serialLine.lineItem = "SN1-1";
    const struct {
        const char *what;
        TransferSettings settings;
        ItemEntry item;
        // The outcome also depends on how the item came in: for the same shortage or inactive
        // item, a typed code is Refused while a picked one is LineCancelled.
        QString document;   // empty: the empty transfer
        EntryOutcome outcome;
        QStringList texts;
    } cases[] = {
        {"colour-size parent opens the matrix", {}, typed("CS1"), "", EntryOutcome::OpenMatrix, {}},
        {"colour-size parent without a matrix", {}, typed("CS2"), "", EntryOutcome::Refused, {"Sku Code Not Found !"}},
        {"unknown code", {}, typed("NOPE"), "", EntryOutcome::Refused, {"Sku Code Not Found !"}},
        {"no balance row counts as short", check, typed("P1"), "", EntryOutcome::Filled, {"Quantity On Hand Not Enough !"}},
        {"short and not accepted", refuse, typed("P1"), "", EntryOutcome::Refused, {"Quantity On Hand Not Enough !"}},
        {"short, picked: line cancelled", refuse, picked("P1-1"), "", EntryOutcome::LineCancelled,
         {"Quantity On Hand Not Enough !"}},
        {"balance of 1 is enough", refuse, typed("P2"), "", EntryOutcome::Filled, {}},
        {"package component short", refuse, typed("K1"), "", EntryOutcome::Refused,
         {"Package Item Quantity On Hand Not Enough !\r\nPlu Code : C1"}},
        {"inactive typed", inactive, typed("OFF"), "", EntryOutcome::Refused, {"Inactive Item !\r\nOnly active item allow to enter."}},
        {"inactive picked", inactive, picked("OFF-1"), "", EntryOutcome::LineCancelled,
         {"Inactive Item !\r\nOnly active item allow to enter."}},
        {"duplicate warns and goes on", duplicates, typed("P2"), pid, EntryOutcome::Filled, {"Dupliacte Sku Found !"}},
        {"serial line keeps its item", {}, serialLine, "", EntryOutcome::LineCancelled,
         {"Change Denied!\n\r\n\rSerial Number Items Not Allow to Change"}},
    };
    for (const auto &c : cases) {
        // Built here instead of through enter because the document changes from case to case and
        // the destination's tax number is left empty.
        TransferEntry entry(sys(), app(), stk(), "S01", c.settings);
        env.dialogs().clear();
        const EntryResult r = entry.EnterItem(dm->Header(c.document.isEmpty() ? id : c.document), "", c.item);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        // The whole list is compared, so an extra message fails the case as much as a missing one.
        // Cases without a message expect an empty list.
        EXPECT_EQ(env.dialogs().texts(), c.texts) << c.what;
        if (c.outcome == EntryOutcome::OpenMatrix) {
            // The matrix is opened with the code of the parent item, not with the SHIRTS value
            // stored on it.
            EXPECT_EQ(r.matrixCode, "CS1");
        }
    }
}

TEST_F(TransferEntryTest, TypedItemsAreRoundedAtOncePickedOnesKeepTheirCost)
{
    // Digits of -2 round to two decimals, so 2.3456 becomes 2.35 and 12.345 becomes 12.35. Both
    // switches are on here, and TearDown turns them off again.
    GENERAL_ROUNDING_CALCULATION = PRICE_ROUNDING_CALCULATION = true;
    CosRoundDigits = AmtRoundDigits = -2;
    db::exec(app(), "UPDATE MAS_STOCK SET M_UNITCOST = 2.3456 WHERE M_PLUCODE = 'P1'");
    db::exec(app(), "UPDATE MAS_STOCK_PRICE SET M_PRICE = 12.345 WHERE M_LEVEL = 'P1'");
    // P2 gets a balance row with its own average cost and P1 gets none, so the two sources of
    // S_AVGCOST can be told apart.
    stockRow("S01", "P2", 5, 3.14159);
    const EntryResult t = enter(prices(false), typed("P1"));
    EXPECT_EQ(valueOf(t.values, "S_COST"), 2.35);
    EXPECT_EQ(valueOf(t.values, "S_COSTTOTAL"), 2.35);
    EXPECT_EQ(valueOf(t.values, "S_TOTAL"), 12.35);
    EXPECT_EQ(valueOf(t.values, "S_AVGCOST"), 2.3456) << "no snapshot row: the unit cost, unrounded";
    // The same item with the same settings, but picked: cost and totals come back with all their
    // decimals.
    const EntryResult p = enter(prices(false), picked("P1-1"));
    EXPECT_EQ(valueOf(p.values, "S_COST"), 2.3456);
    EXPECT_EQ(valueOf(p.values, "S_COSTTOTAL"), 2.3456);
    EXPECT_EQ(valueOf(p.values, "S_TOTAL"), 12.345);
    EXPECT_EQ(valueOf(enter({}, typed("P2")).values, "S_AVGCOST"), 3.14159) << "the store's snapshot";
    // the quantity handler rounds both totals
    const LineValues q = TransferEntry::QuantityChanged(3, 2.3456, 0.5, 12.345);
    // 3 x 2.3456 is 7.0368. The 0.5 comes off once for the line, not per piece, leaving 6.5368,
    // which rounds to 6.54.
    EXPECT_EQ(valueOf(q, "S_COSTTOTAL"), 6.54);
    // 3 x 12.345 is 37.035 and rounds up to 37.04.
    EXPECT_EQ(valueOf(q, "S_TOTAL"), 37.04);
}

TEST_F(TransferEntryTest, BothTaxesFromTheItemsCodes)
{
    // Two active codes: SR for output at 6 percent and TX for input at 10 percent. The different
    // rates show which of them a result was worked from.
    for (const char *values : {"'S001', '1', 'SR', 'O', 'S', 6, 'T'", "'P001', '1', 'TX', 'I', 'S', 10, 'T'"})
        db::exec(app(), QString("INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                                " M_RATE, M_ACTIVE) VALUES (%1)").arg(values));
    db::exec(app(), "UPDATE MAS_STOCK SET M_GST_CODE_OUTPUT = 'SR', M_GST_TRANS_OUTPUT = 'O', M_GST_TYPE_OUTPUT = 'S',"
                    " M_GST_CODE_INPUT = 'TX', M_GST_TYPE_INPUT = 'S' WHERE M_PLUCODE = 'P1'");
    // ZZ has no row among the tax codes, so it stands for a symbol the active list does not know.
    db::exec(app(), "UPDATE MAS_STOCK SET M_GST_CODE_OUTPUT = 'ZZ', M_GST_TYPE_OUTPUT = 'Z' WHERE M_PLUCODE = 'P2'");
    TransferSettings s = prices(false);
    s.showGstAll = true;
    const EntryResult r = enter(s, typed("P1"));
    EXPECT_EQ(valueOf(r.values, "S_GST_AMT_O"), 12.0);
    EXPECT_EQ(valueOf(r.values, "S_GST_PCN_O"), 6.0);
    // 6 percent of the total 12 is 0.72, which makes the price with tax 12.72.
    EXPECT_DOUBLE_EQ(valueOf(r.values, "S_GST_TAX_O").toDouble(), 0.72);
    EXPECT_DOUBLE_EQ(valueOf(r.values, "S_GST_PRICE").toDouble(), 12.72);
    // The input tax is worked on the same total of 12, not on the item's cost: 10 percent is 1.2,
    // giving 13.2.
    EXPECT_DOUBLE_EQ(valueOf(r.values, "S_GST_TAX_I").toDouble(), 1.2);
    EXPECT_DOUBLE_EQ(valueOf(r.values, "S_GST_COST").toDouble(), 13.2);
    // a symbol outside the active list: copied, the line's tax kept
    ItemEntry outside = typed("P2");
    // These stand for what the line held before the entry. P2 has no price at this level, so its
    // new total is 0, and the kept tax of 1.5 added to it gives 1.5. The old total of 20 plays no
    // part.
    outside.currentTotal = 20;
    outside.currentTaxOut = 1.5;
    TransferEntry entry(sys(), app(), stk(), "S01", s);
    const EntryResult o = entry.EnterItem(dm->Header(id), "GST-1", outside);
    EXPECT_EQ(valueOf(o.values, "S_GST_CODE_O"), "ZZ");
    EXPECT_EQ(valueOf(o.values, "S_GST_TYPE_O"), "Z");
    EXPECT_EQ(valueOf(o.values, "S_GST_TAX_O"), "<unset>");
    EXPECT_EQ(valueOf(o.values, "S_GST_PRICE"), 1.5);
    // no tax number at the destination: no tax at all
    EXPECT_EQ(valueOf(entry.EnterItem(dm->Header(id), " ", typed("P1")).values, "S_GST_CODE_O"), "<unset>");
    // the grid's tax box
    EXPECT_EQ(entry.TaxCodeChosen("SR", 50), (LineValues{{"S_GST_TRANS_O", "O"}, {"S_GST_TYPE_O", "S"}, {"S_GST_AMT_O", 50.0},
                                                     {"S_GST_PCN_O", 6.0}, {"S_GST_TAX_O", 3.0}, {"S_GST_PRICE", 53.0}}));
    // In the tax box an unknown code behaves differently from item entry: the tax is set to 0
    // instead of being kept, and the price falls back to the bare total of 50. With SR the same 50
    // gives a tax of 3 and a price of 53.
    EXPECT_EQ(entry.TaxCodeChosen("??", 50), (LineValues{{"S_GST_TRANS_O", ""}, {"S_GST_TYPE_O", ""}, {"S_GST_AMT_O", 50.0},
                                                     {"S_GST_PCN_O", 0.0}, {"S_GST_TAX_O", 0.0}, {"S_GST_PRICE", 50.0}}));
}

TEST_F(TransferEntryTest, HeaderSumsFollowEverySaveAndDelete)
{
    const QString doc = transferWith({{"P1", 2, 5, 2.5}, {"P2", 3, 12, 4}});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_TOTAL = 20, S_GST_TYPE_O = 'S', S_GST_AMT_O = 20, S_GST_TAX_O = 1.2,"
                    " S_GST_TYPE_I = 'Z', S_GST_AMT_I = 20, S_GST_TAX_I = 0 WHERE S_ID = ? AND S_SEQNO = 1",
             {doc});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_TOTAL = 30, S_GST_TYPE_O = 'E', S_GST_AMT_O = 30, S_GST_TAX_O = 0"
                    " WHERE S_ID = ? AND S_SEQNO = 2",
             {doc});
    // The amounts above were written straight to the lines, so the header has to be summed again
    // before it is first checked.
    HeldTotals(*dm, doc);
    // Reads the row anew at each call, so every check below sees the header as stored after the
    // latest change.
    const auto header = [&] {
        return db::rows(stk(), "SELECT S_COSTNETTTL, S_NETTOTAL, S_QTY, S_GST_AMT_S_O, S_GST_TAX_S_O, S_GST_AMT_E_O,"
                               " S_GST_AMT_Z_I, S_GST_AMT_O_O FROM STK_MLEDGER WHERE S_ID = ?",
                        {doc})
            .front();
    };
    // Costs 5 and 12 give 17, and the totals 20 and 30 plus the tax of 1.2 give 51.2. The last
    // column is 0 because no line has output type O.
    EXPECT_EQ(header(), (db::Row{17.0, 51.2, 5.0, 20.0, 1.2, 30.0, 20.0, 0.0}));
    ASSERT_TRUE(dm->DeleteLine(doc, "H", 2));
    EXPECT_EQ(header(), (db::Row{5.0, 21.2, 2.0, 20.0, 1.2, 0.0, 20.0, 0.0}));
    ASSERT_TRUE(dm->DeleteLine(doc, "H", 1));
    EXPECT_EQ(header(), (db::Row{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0})) << "the last line deleted: zero sums";
}

TEST_F(TransferEntryTest, ANewDestinationRepricesTheLinesOrOnlyTakesTheStore)
{
    db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_GST_NO) VALUES"
                    " ('S03', 'Store S03', 'NM', 'T', 'GST-3')");
    const QString doc = transferWith({{"P1", 2, 5, 2.5}});
    // The line starts at 2 x 12 = 24 with a tax rate of 10 but no tax worked out yet. That makes
    // it visible when a re-pricing also computes the tax.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_PRICE = 12, S_TOTAL = 24, S_GST_PCN_O = 10 WHERE S_ID = ?", {doc});
    TransferEntry entry(sys(), app(), stk(), "S01", prices(false));
    // DestinationSaved takes the rules from the hook, so the hook must be set before the call.
    hooks()->entry = &entry;
    dm->CurrentId = doc;
    EXPECT_EQ(entry.DestinationGstNo("S03"), "GST-3");
    EXPECT_EQ(entry.DestinationGstNo("S99"), "");
    // The store is changed by plain SQL, so the test calls DestinationSaved itself, as would
    // follow a saved header.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S03' WHERE S_ID = ?", {doc});
    auto line = [&] {
        return db::rows(stk(), "SELECT S_STORE_TO, S_PRICE, S_TOTAL, S_GST_TAX_O FROM STK_SLEDGER WHERE S_ID = ?", {doc})
            .front();
    };
    env.dialogs().answer(ui::No);
    EXPECT_TRUE(DestinationSaved(*dm, doc));
    EXPECT_EQ(line(), (db::Row{"S03", 12.0, 24.0, 0.0})) << "No: only the destination";
    // The store is already S03 on both header and line, yet the question comes up again, so it
    // does not depend on the line's store still being the old one.
    env.dialogs().answer(ui::Yes);
    EXPECT_TRUE(DestinationSaved(*dm, doc));
    EXPECT_EQ(env.dialogs().last(), RefreshPriceQuestion);
    // The NM price of 7 times 2 makes 14, and the line's own rate of 10 percent gives a tax of
    // 1.4. The header then shows 15.4.
    EXPECT_EQ(line(), (db::Row{"S03", 7.0, 14.0, 1.4})) << "level NM of the new destination, its tax on the new total";
    EXPECT_DOUBLE_EQ(column("STK_MLEDGER", "S_NETTOTAL", doc).toDouble(), 15.4);
    env.dialogs().clear();
    EXPECT_FALSE(DestinationSaved(*dm, id)) << "no lines: nothing asked";
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // The entry is a local of this test, so the hook must let go of it before it is destroyed.
    hooks()->entry = nullptr;
}

// The new prices and the taxes on their totals are one user action: a
// failure of the taxes' writes leaves the old prices too, never new totals
// with taxes of the old ones.
TEST_F(TransferEntryTest, ARepricingWhoseTaxesFailLeavesTheOldPrices)
{
    db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_GST_NO) VALUES"
                    " ('S03', 'Store S03', 'NM', 'T', 'GST-3')");
    const QString doc = transferWith({{"P1", 2, 5, 2.5}});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_PRICE = 12, S_TOTAL = 24, S_GST_PCN_O = 10 WHERE S_ID = ?", {doc});
    TransferEntry entry(sys(), app(), stk(), "S01", prices(false));
    hooks()->entry = &entry;
    dm->CurrentId = doc;
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S03' WHERE S_ID = ?", {doc});
    // The trigger fails an update only when it changes the tax, so a write of the prices alone
    // gets through and the failure comes at the taxes. IS DISTINCT FROM also counts a change from
    // null. SET TERM lets the semicolons inside the trigger body pass without ending the
    // statement.
    db::runScript(stk(), "CREATE EXCEPTION E_INJECTED 'injected failure';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER T_INJECTED FOR STK_SLEDGER BEFORE UPDATE AS BEGIN "
                         "IF (NEW.S_GST_TAX_O IS DISTINCT FROM OLD.S_GST_TAX_O) THEN EXCEPTION E_INJECTED; END^\n"
                         "SET TERM ; ^\n");
    env.dialogs().answer(ui::Yes);
    // The call still returns true although the writes failed. The failure shows in the last dialog
    // and in the stored line, not in the result.
    EXPECT_TRUE(DestinationSaved(*dm, doc));
    EXPECT_TRUE(env.dialogs().last().contains("injected failure")) << env.dialogs().last().toStdString();
    const db::Row line = db::rows(stk(), "SELECT S_PRICE, S_TOTAL, S_GST_TAX_O FROM STK_SLEDGER WHERE S_ID = ?", {doc})
                             .front();
    // Had the new prices been kept, the line would show 7 and 14 here.
    EXPECT_EQ(line, (db::Row{12.0, 24.0, 0.0})) << "the prices went without their taxes";
    hooks()->entry = nullptr;
}

TEST_F(TransferEntryTest, TheRulesRunThroughTheTransfersDatasets)
{
    db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT) VALUES ('S03', 'S03', 'NM', 'T')");
    stockRow("S01", "P1", 10, 2.2);
    TransferEntry entry(sys(), app(), stk(), "S01", prices(true));
    // Ties the rules to the module's datasets, so from here on setting a field or posting a row
    // runs them without a direct call to the entry.
    TransferEvents events(*dm, entry);
    QStringList matrices;
    events.openMatrix = [&](const QString &code) { matrices << code; };
    // The folder, the current header row and CurrentId are all set before a line is appended, so
    // the new line belongs to this transfer.
    dm->SelectFolder(documents::Folder::Hold);
    ASSERT_TRUE(dm->tblMLedger().locate("S_ID", id));
    dm->CurrentId = id;
    db::Table &l = dm->tblSLedger();
    l.append();
    // Setting the code fills the other columns at once, so they can be checked before the line is
    // posted.
    l["S_PLUCODE"].setValue("P1");
    EXPECT_EQ(l["S_PLULINKID"].asTrimmed(), "P1-1");
    EXPECT_DOUBLE_EQ(l["S_AVGCOST"].asFloat(), 2.2);
    EXPECT_DOUBLE_EQ(l["S_PRICE"].asFloat(), 10) << "the offer of the document date";
    l["S_QTY"].setValue(3.0);
    EXPECT_DOUBLE_EQ(l["S_TOTAL"].asFloat(), 30);
    // 3 pieces at the item's cost of 2.5. The average cost of 2.2 is kept in its own column and
    // would have given 6.6.
    EXPECT_DOUBLE_EQ(l["S_COSTTOTAL"].asFloat(), 7.5);
    l.post();
    EXPECT_DOUBLE_EQ(column("STK_MLEDGER", "S_NETTOTAL", id).toDouble(), 30);
    // an unknown code is refused and the line keeps its item
    l.edit();
    // The abort comes out of the assignment itself and the row is still being edited, so it is
    // cancelled before the next line is appended.
    EXPECT_THROW(l["S_PLUCODE"].setValue("NOPE"), db::Abort);
    EXPECT_EQ(l["S_PLUCODE"].asTrimmed(), "P1");
    l.cancel();
    // picked: the list's barcode, the unrounded cost
    l.append();
    ASSERT_TRUE(events.ItemPicked("P2-1", "EXTRA-7"));
    EXPECT_EQ(l["S_PLUCODE"].asTrimmed(), "P2");
    EXPECT_EQ(l["S_BARCODE"].asTrimmed(), "EXTRA-7");
    l.post();
    // the grid's tax box on the first line: the code, its rate and the tax on the line's total
    db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                    " M_ACTIVE) VALUES ('S001', '1', 'SR', 'O', 'S', 6, 'T')");
    ASSERT_EQ(entry.OutputTaxCodes().size(), 1u);
    EXPECT_EQ(entry.OutputTaxCodes().front().group, "Standard-Rated");
    // The picked line was posted last, so the first line has to be made current before the tax
    // code is applied to it.
    ASSERT_TRUE(l.locate("S_SEQNO", 1));
    events.TaxCodeChosen("SR");
    l.post();
    // 6 percent of 30 is 1.8, which makes the price with tax 31.8.
    EXPECT_EQ(db::rows(stk(), "SELECT S_GST_CODE_O, S_GST_PCN_O, S_GST_TAX_O, S_GST_PRICE FROM STK_SLEDGER"
                              " WHERE S_ID = ? AND S_SEQNO = 1",
                       {id}),
              (std::vector<db::Row>{{"SR", 6.0, 1.8, 31.8}}));
    // P2 has no price at this level and the offer setting leaves its total unset, so a null is
    // read as 0 here.
    const double secondTotal =
        db::scalar(stk(), "SELECT COALESCE(S_TOTAL, 0) FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 2", {id}).toDouble();
    EXPECT_DOUBLE_EQ(column("STK_MLEDGER", "S_NETTOTAL", id).toDouble(), 30 + 1.8 + secondTotal)
        << "the header's price total takes the output tax";
    // a new destination: Yes re-prices at its level
    dm->tblMLedger().edit();
    dm->tblMLedger()["S_STORE_TO"].setValue("S03");
    // The answer is given before the post, because posting the header is what brings up the
    // question.
    env.dialogs().answer(ui::Yes);
    dm->tblMLedger().post();
    EXPECT_EQ(env.dialogs().last(), RefreshPriceQuestion);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_PRICE FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 1", {id}).toDouble(), 7);
    // Both lines take the new store, including the picked one that has no price at the new level.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STORE_TO = 'S03'", {id}).toInt(), 2);
}
