// The receiving note's bulk tools on real databases: the input tax of a
// chosen code, "GST Total", the currency "=", the other-cost dialog's
// transaction (OK, Cancel, a deleted line, a posting from another
// workstation waiting on it) and the remark texts.
#include "tests/support/HeldWrites.h"
#include "ReceivingFixture.h"
#include "LineTyping.h"

#include "documents/uni_StockW.h"
#include "receiving/ReceivingBulkTools.h"
#include "receiving/dlg_ExtraDesc.h"
#include "receiving/dlg_OtherCostUnit.h"

#include "platform/ui/DatasetModel.h"
#include "tests/support/Races.h"

#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <thread>

using namespace receiving;

namespace {
// Adds one active tax code to MAS_TAX. The tests look a tax up by `symbol`, not by `code`, and
// `transaction` separates input codes ("I", the default) from output codes ("O").
void addTax(db::Database app, const QString &code, const QString &symbol, const QString &group, double rate,
            const QString &transaction = "I")
{
    db::exec(app,
             "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE, M_ACTIVE)"
             " VALUES (?, '1', ?, ?, ?, ?, 'T')",
             {code, symbol, transaction, group, rate});
}
// Returns the first value stored under `column`. A column that is not in the list gives an invalid
// QVariant, which reads as 0 or as an empty text, so an expected 0 does not tell a zero from a
// column left out.
QVariant valueOf(const ColumnValues &values, const QString &column)
{
    for (const auto &[name, value] : values)
        if (name == column)
            return value;
    return QVariant();
}
} // namespace

TEST_F(ReceivingTest, AChosenTaxCodeSetsTheLinesTaxFromItsTotal)
{
    addTax(app(), "T1", "SR", "S", 6);
    addTax(app(), "T2", "OUT6", "S", 6, "O");   // an output code is not an input code
    // The total is the line's amount before tax, and the cost is that total plus the rounded tax:
    // 6% of 33.33 is 1.9998, so the tax is 2.00 and the cost 35.33. A symbol with no input code
    // behind it is still written to the line, with rate 0, no group and the cost equal to the
    // total.
    struct Case {
        const char *symbol;
        double total, rate, tax, cost;
        const char *group;
    } cases[] = {
        {"SR", 100.00, 6, 6.00, 106.00, "S"},
        {"SR", 33.33, 6, 2.00, 35.33, "S"},
        {"XX", 100.00, 0, 0, 100.00, ""},
        {"OUT6", 100.00, 0, 0, 100.00, ""},
    };
    for (const Case &c : cases) {
        const ColumnValues v = LineTaxValues(app(), c.symbol, c.total, dm->Settings().rounding);
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(valueOf(v, "S_GST_CODE_I").toString(), c.symbol);
        EXPECT_DOUBLE_EQ(valueOf(v, "S_GST_AMT_I").toDouble(), c.total);
        EXPECT_DOUBLE_EQ(valueOf(v, "S_GST_PCN_I").toDouble(), c.rate);
        EXPECT_DOUBLE_EQ(valueOf(v, "S_GST_TAX_I").toDouble(), c.tax);
        EXPECT_DOUBLE_EQ(valueOf(v, "S_GST_COST").toDouble(), c.cost);
        EXPECT_EQ(valueOf(v, "S_GST_TYPE_I").toString(), c.group);
    }
}

TEST_F(ReceivingTest, GstTotalMovesTheDifferenceIntoOneLinesTaxAndTheHeader)
{
    const QString id = noteWith({1, 1});
    for (int seq : {1, 2}) {
        // The rate goes in before the cost is typed, because typing the cost is what works out the
        // tax: 100.00 at 6% gives 6.00 and a taxed cost of 106.00 on each line.
        HeldLineValues(*dm, id, seq, {{"S_GST_PCN_I", 6.0}, {"S_GST_TYPE_I", "S"}});
        ASSERT_TRUE(TypeIntoLine(*dm, id, seq, Typed::Cost, 100.00));
    }
    EXPECT_EQ(GstTotalValues(*dm, id, 1), header(id, "S_REFNO").toString() + ",P1,Item P1,106.00,106.00,");
    ASSERT_TRUE(ApplyGstTotal(*dm, id, 1, "105.50"));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_COST").toDouble(), 105.50);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_I").toDouble(), 5.50);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_GST_COST").toDouble(), 106.00);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_GST_TAX_I").toDouble(), 6.00);
    // the header's tax sums follow at once
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_I").toDouble(), 11.50);
    // 105.50 + 106.00, as the tax sum above is 5.50 + 6.00.
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 211.50);

    // an answer that is no number changes nothing
    env.dialogs().clear();
    EXPECT_FALSE(ApplyGstTotal(*dm, id, 1, "abc"));
    EXPECT_EQ(env.dialogs().last(), "'abc' is not a valid number for field 'GST Total'.");
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_COST").toDouble(), 105.50);
}

TEST_F(ReceivingTest, EqualsTakesTheCurrencyIntoEveryLineWithTheDiscountOnce)
{
    set([](ReceivingSettings &s) { s.showCurrency = true; });
    const QString id = noteWith({4, 3});
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::Cost, 10.00));
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::CostDisc, 2.00));
    ASSERT_TRUE(TypeIntoLine(*dm, id, 2, Typed::Cost, 0));
    // a rate of 0.5 is no whole number: the line save converts nothing again,
    // so what "=" writes stays
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'EUR', S_LOCAL = 0.5, S_FOREIGN = 1 WHERE S_ID = ?", {id});
    // Keeps the last step reported. The callback gets the step and the number of lines, so it must
    // end at 2 for this note.
    int steps = 0;
    ASSERT_TRUE(TakeCurrencyIntoLines(*dm, id, [&](int k, int n) {
        EXPECT_EQ(n, 2);
        steps = k;
    }));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(lines(id, "S_CURRENCY"), (QVariantList{"EUR", "EUR"}));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCAL").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 10.00);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTDISC").toDouble(), 2.00);
    // 4 x 10.00 - 2.00, not (10.00 - 2.00) x 4
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 38.00);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_LOCALCOST").toDouble(), 0.01);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_LOCALCOSTTOTAL").toDouble(), 0.03);
    EXPECT_DOUBLE_EQ(header(id, "S_LOCALCOSTTOTAL").toDouble(), 38.03);

    // a whole rate converts again in the line save, from the rate pair
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_LOCAL = 2, S_FOREIGN = 1 WHERE S_ID = ?", {id});
    ASSERT_TRUE(TakeCurrencyIntoLines(*dm, id));
    // 10.00 / 2 = 5.00, and the discount is converted too, 2.00 / 2 = 1.00, so the total is 4 x
    // 5.00 - 1.00 = 19.00.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 5.00);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 19.00);

    // a rate of 0 changes no line
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'XXX', S_LOCAL = 0 WHERE S_ID = ?", {id});
    // The currency was changed to XXX along with the rate, so a line that had been written would
    // show it. The lines still say EUR.
    EXPECT_FALSE(TakeCurrencyIntoLines(*dm, id));
    EXPECT_EQ(lines(id, "S_CURRENCY"), (QVariantList{"EUR", "EUR"}));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 19.00);
}

TEST_F(ReceivingTest, OtherCostPerUnitAndInTotal)
{
    const Rounding &r = dm->Settings().rounding;
    LineFigures l;
    l.qty = 8;
    l.cost = 3.00;
    l.otherUnit = 0.25;
    // From the unit amount to the total: 8 x 0.25 = 2.00, then 8 x 3.00 + 2.00 = 26.00.
    OtherCostFromUnit(l, r);
    EXPECT_DOUBLE_EQ(l.otherCost, 2.00);
    EXPECT_DOUBLE_EQ(l.costTotal, 26.00);

    LineFigures t;
    t.qty = 4;
    t.cost = 2.00;
    t.costDisc = 1.00;
    t.otherCost = 5.00;
    // The other way round: 5.00 / 4 = 1.25 per unit, and the line total is 4 x 2.00 - 1.00 + 5.00
    // = 12.00.
    ASSERT_TRUE(OtherUnitFromCost(t, r));
    EXPECT_DOUBLE_EQ(t.otherUnit, 1.25);
    EXPECT_DOUBLE_EQ(t.costTotal, 12.00);

    LineFigures none;
    none.otherUnit = 0.40;
    none.otherCost = 5.00;
    none.costTotal = 7.00;
    // No quantity is set, so there is nothing to divide by: the call returns false and must leave
    // the figures as they were.
    EXPECT_FALSE(OtherUnitFromCost(none, r));
    EXPECT_DOUBLE_EQ(none.otherUnit, 0.40);
    EXPECT_DOUBLE_EQ(none.costTotal, 7.00);
}

// Runs the other-cost dialog on a two-line note. Each test passes `show` a function that types,
// deletes and closes while the dialog is up, then reads the database to see what was committed or
// rolled back.
class OtherCostDialogTest : public ReceivingTest {
protected:
    // A note of lines 8 x 3.00 and 4 x 2.00, the second with a serial row.
    QString note()
    {
        const QString id = noteWith({8, 4});
        // EXPECT and not ASSERT, since a gtest ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(TypeIntoLine(*dm, id, 1, Typed::Cost, 3.00));
        EXPECT_TRUE(TypeIntoLine(*dm, id, 2, Typed::Cost, 2.00));
        // The rate is written straight to the table, so the line has 10% but no stored tax yet.
        // The tax appears only once the dialog recalculates this line.
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_GST_PCN_I = 10 WHERE S_ID = ? AND S_SEQNO = 1", {id});
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 2, 'P2-1', 'SN-2')",
                 {id});
        return id;
    }
    // Runs the dialog; `inside` acts on it while it is shown.
    bool show(const QString &id, const std::function<void(TdlgOtherCostUnit &)> &inside)
    {
        TdlgOtherCostUnit dialog(*dm);
        // Queued before ShowDocument, which blocks, so it fires from the dialog's own event loop.
        // With the dialog as its context it is dropped if the dialog is refused and destroyed
        // without being shown.
        QTimer::singleShot(0, &dialog, [&] { inside(dialog); });
        return dialog.ShowDocument(id);
    }
    // Edits one line as the grid would. The post is what makes the dialog work out the figures
    // that depend on the field.
    static void type(TdlgOtherCostUnit &d, int seqNo, const char *field, double value)
    {
        db::Table &t = d.Table1();
        ASSERT_TRUE(t.locate("S_SEQNO", seqNo));
        t.edit();
        t[field].setValue(value);
        t.post();
    }
};

TEST_F(OtherCostDialogTest, OkCommitsTheLinesTheirTaxAndTheHeaderTotals)
{
    const QString id = note();
    EXPECT_TRUE(show(id, [&](TdlgOtherCostUnit &d) {
        EXPECT_EQ(d.Table1().recordCount(), 2);
        EXPECT_EQ(d.windowTitle(), "Other Cost Per Unit");
        type(d, 1, "S_DUEQTY", 0.25);
        type(d, 2, "S_SENTQTY", 5.00);
        d.btnOK->click();
    }));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_SENTQTY").toDouble(), 2.00);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 26.00);
    // 10% of the new total of 26.00, other cost included.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_I").toDouble(), 2.60);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_DUEQTY").toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_COSTTOTAL").toDouble(), 13.00);
    // the header matches its lines: 26.00 + 2.60 tax + 13.00
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 41.60);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTNETTTL").toDouble(), 41.60);
}

TEST_F(OtherCostDialogTest, CancelAndTheCloseBoxRestoreEveryLine)
{
    const QString id = note();
    const QVariantList before = lines(id, "S_COSTTOTAL");
    const QVariant headerBefore = header(id, "S_COSTTOTAL");
    // Both ways of closing run on the same note, so the second round also starts from what the
    // first one restored.
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "Cancel" : "close box");
        EXPECT_FALSE(show(id, [&](TdlgOtherCostUnit &d) {
            type(d, 1, "S_DUEQTY", 0.25);
            type(d, 2, "S_SENTQTY", 5.00);
            // The answer must be waiting before DeleteCurrentLine asks its question. The deleted
            // line has to come back as well as the typed costs.
            env.dialogs().answer(ui::Yes);
            d.Table1().locate("S_SEQNO", 1);
            d.DeleteCurrentLine();
            if (button)
                d.btnCancel->click();
            else
                d.close();
            EXPECT_EQ(d.ClosedByButton, button);
        }));
        EXPECT_EQ(lines(id, "S_COSTTOTAL"), before);
        EXPECT_EQ(lines(id, "S_SENTQTY"), (QVariantList{0.0, 0.0}));
        EXPECT_EQ(header(id, "S_COSTTOTAL"), headerBefore);
    }
}

TEST_F(OtherCostDialogTest, ALineDeletedThereTakesItsSerials)
{
    const QString id = note();
    EXPECT_TRUE(show(id, [&](TdlgOtherCostUnit &d) {
        ASSERT_TRUE(d.Table1().locate("S_SEQNO", 2));
        env.dialogs().answer(ui::Yes);
        d.DeleteCurrentLine();
        d.btnOK->click();
    }));
    EXPECT_EQ(lines(id, "S_SEQNO"), (QVariantList{1}));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}));
    // the first line keeps its stored tax (none): 8 x 3.00
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 24.00);
}

TEST_F(OtherCostDialogTest, APostingFromElsewhereWaitsThenFailsMovingNothing)
{
    const QString id = note();
    const int lockWait = db::lockTimeout();
    // Keeps the wait short. The test thread joins the poster while the dialog still holds its
    // locks, so the posting has to give up by itself before Cancel can be clicked.
    db::setLockTimeout(1);
    testsupport::Workstation<TdmReceiving> other(env, "other");
    // Starts as Done, so the check for Changed fails if the posting never sets it.
    documents::PostingResult result = documents::PostingResult::Done;
    EXPECT_FALSE(show(id, [&](TdlgOtherCostUnit &d) {
        type(d, 1, "S_DUEQTY", 0.25);
        std::thread poster([&] { result = documents::DocumentPosting(*other.dm, posting()).Update(id, "H"); });
        poster.join();
        d.btnCancel->click();
    }));
    db::setLockTimeout(lockWait);
    // the dialog holds the note itself: the posting's status change waits
    // on it and is refused before anything moves
    EXPECT_EQ(result, documents::PostingResult::Changed);
    EXPECT_EQ(env.dialogs().last(), documents::DocumentChangedText);
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_EQ(lines(id, "S_STATUS"), (QVariantList{"H", "H"}));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT").toInt(), 0);
    // with the dialog gone the same posting goes through: the store is free

    EXPECT_EQ(documents::DocumentPosting(*other.dm, posting()).Update(id, "H"), documents::PostingResult::Done);
}

// The dialog held the note's lines but not its state: a note another
// workstation posted while this window still showed it on hold took the
// other costs and new totals into its posted lines.
TEST_F(OtherCostDialogTest, ANotePostedElsewhereBeforeItOpensIsRefusedAndNeverShown)
{
    const QString id = note();
    testsupport::Workstation<TdmReceiving> other(env, "other");
    // Joined at once: the note is fully posted before the dialog is asked to open it.
    std::thread([&] {
        EXPECT_EQ(documents::DocumentPosting(*other.dm, posting()).Update(id, "H"), documents::PostingResult::Done);
    }).join();
    // Taken after the posting, so the comparison below is with the posted lines.
    const QVariantList totals = lines(id, "S_COSTTOTAL");
    env.dialogs().clear();
    bool shown = false;
    EXPECT_FALSE(show(id, [&](TdlgOtherCostUnit &d) {
        shown = true;
        type(d, 1, "S_DUEQTY", 0.25);
        d.btnOK->click();
    }));
    EXPECT_FALSE(shown);
    // Exactly one message, the refusal. The list was cleared after the posting.
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::DocumentChangedText});
    EXPECT_EQ(lines(id, "S_COSTTOTAL"), totals);
    EXPECT_EQ(lines(id, "S_SENTQTY"), (QVariantList{0.0, 0.0}));
}

TEST_F(ReceivingTest, ARemarkTextAddedInExtraIsOfferedAtOnce)
{
    // Two texts under different codes: the dialog prepared for RECEIV must list only the first.
    db::exec(app(), "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('RECEIV', 'Freight')");
    db::exec(app(), "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('ADJUST', 'Broken')");
    TdlgExtraDesc dialog(app());
    EXPECT_EQ(dialog.windowTitle(), "Extra");
    dialog.Prepare("RECEIV");
    db::Table &t = dialog.wwTable1();
    EXPECT_EQ(t.recordCount(), 1);
    t.append();
    // Only the text is typed. The new row gets its code from the dialog, or RemarkTexts would not
    // find it under RECEIV.
    t["M_DESC"].setValue("Handling");
    t.post();
    EXPECT_EQ(RemarkTexts(app(), "RECEIV"), (QStringList{"Freight", "Handling"}));
    // a text is required
    t.append();
    EXPECT_THROW(t.post(), db::RequiredFieldMissing);
    // The refused row is still being inserted after the exception, so it is dropped here.
    t.cancel();
    EXPECT_EQ(RemarkTexts(app(), "ADJUST"), (QStringList{"Broken"}));
}
