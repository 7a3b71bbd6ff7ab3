// The receiving note's data module on real databases: numbering and key,
// the duplicate supplier invoice, the supplier in the lines, the totals,
// the line defaults and chain, the refusals, the purchase-order pick, the
// life of a note from creation to deletion and a change by another user.
#include "tests/support/HeldWrites.h"
#include "ReceivingFixture.h"
#include "LineTyping.h"

#include "platform/ui/Guard.h"
#include "tests/support/Races.h"

#include <QDirIterator>
#include <QFile>

using namespace receiving;

namespace {
// The stock log lines of the program folder holding `what`.
QStringList logLinesWith(const QString &folder, const QString &what)
{
    // Files that cannot be opened are passed over. The folder walk gives no fixed order of files,
    // so callers should look at the number and content of the lines, not at their sequence across
    // files.
    QStringList found;
    QDirIterator it(folder, {"Stock_*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            for (const QString &l : QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts))
                if (l.contains(what))
                    found << l;
    }
    return found;
}

// A line deleted through the line dataset, as the window's line navigator
// deletes it: true when it is gone.
bool removeLine(TdmReceiving &dm, const QString &id, int seqNo)
{
    // The header table lists the notes of the selected folder, so the note has to be held to be
    // found. False can therefore mean a note or line not found as well as a refused deletion.
    dm.SelectFolder(documents::Folder::Hold);
    if (!dm.tblMLedger().locate("S_ID", id))
        return false;
    dm.CurrentId = id;
    db::Table &lines = dm.tblSLedger();
    if (!lines.locate("S_SEQNO", seqNo))
        return false;
    // A refusal is caught by the guard. The result is then read from the database, so it tells
    // what really happened to the row.
    ui::RunGuarded([&] { lines.remove(); });
    return !db::exists(dm.stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
}
} // namespace

TEST_F(ReceivingTest, NumberingDefaultsAndTheInsertLine)
{
    db::exec(stk(), "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('S01', 'R', '0000000041')");
    const QString id = dm->NewDocument();
    // The stored counter stands at 41, so the note takes 42, padded to ten digits between the
    // store and document letter and the closing store code.
    EXPECT_EQ(id, "S01-R-0000000042-S01");
    EXPECT_EQ(header(id, "S_REFNO").toString(), "0000000042");
    EXPECT_EQ(header(id, "S_REFNO_CALL").toString(), "0000000000");
    EXPECT_EQ(header(id, "S_PRINTLABEL").toString(), "T");
    EXPECT_EQ(header(id, "S_TRANSIT").toString(), "F");
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    const QStringList inserts = logLinesWith(env.appPath(), "{Insert");
    // One creation writes one log line. The size is asserted first because front() on an empty
    // list is undefined.
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_TRUE(inserts.front().contains("S01-R-0000000042-S01")) << inserts.front().toStdString();
}

TEST_F(ReceivingTest, TheKeyCarriesThePaddedNumberSoTheDuplicateProbeFindsIt)
{
    // a shorter typed number: the key carries it padded, as S_REFNO does
    const QString id = dm->NewDocument("45");
    EXPECT_EQ(id, "S01-R-0000000045-S01");
    EXPECT_EQ(header(id, "S_REFNO").toString(), "0000000045");
    // the same number typed in full is the same note: refused
    EXPECT_TRUE(dm->NewDocument("0000000045").isEmpty());
    EXPECT_EQ(env.dialogs().last(), "Found !\r\nReference No. already exist.");
    // The refused second call must not have left a row behind.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_REFNO = '0000000045'").toInt(), 1);
}

TEST_F(ReceivingTest, DuplicateSupplierInvoiceOnlyWithTheSwitch)
{
    const QString first = dm->NewDocument();
    const QString second = dm->NewDocument();
    ASSERT_TRUE(dm->SaveHeader(first, {{"S_INVOICENO", "INV-7"}}));
    // passes silently without the switch
    env.dialogs().clear();
    // Both notes now carry INV-7. The save further down repeats this same number on the second
    // note, so with the switch on an unchanged number is checked as well.
    EXPECT_TRUE(dm->SaveHeader(second, {{"S_INVOICENO", "INV-7"}}));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    set([](ReceivingSettings &s) { s.notAllowSupplierInvoice = true; });
    EXPECT_FALSE(dm->SaveHeader(second, {{"S_INVOICENO", "INV-7"}, {"S_REMARK", "changed"}}));
    EXPECT_EQ(env.dialogs().last(), "Found duplicate Supplier INV#");
    // The duplicate stops the whole save, so the remark sent along with the number is not written
    // either.
    EXPECT_NE(header(second, "S_REMARK").toString(), "changed");   // nothing written
    // the same number on the same note is never a duplicate
    const QString third = dm->NewDocument();
    ASSERT_TRUE(dm->SaveHeader(third, {{"S_INVOICENO", "INV-9"}}));
    // Saving the number a note already carries must pass, so the search has to leave out the note
    // itself.
    EXPECT_TRUE(dm->SaveHeader(third, {{"S_INVOICENO", "INV-9"}, {"S_REMARK", "again"}}));
    EXPECT_EQ(header(third, "S_REMARK").toString(), "again");
}

TEST_F(ReceivingTest, TheSupplierReachesEveryLineAtTheNextSave)
{
    addSupplier("SUP2");
    const QString id = noteWith({1, 2, 3});
    EXPECT_EQ(lines(id, "S_SUPPLIER"), (QVariantList{"SUP1", "SUP1", "SUP1"}));
    // Only the header is saved here. The data module itself carries the new supplier into the
    // three lines and takes its SupplierChanged flag down again.
    ASSERT_TRUE(dm->SaveHeader(id, {{"S_SUPPLIER", "SUP2"}}));
    EXPECT_EQ(lines(id, "S_SUPPLIER"), (QVariantList{"SUP2", "SUP2", "SUP2"}));
    EXPECT_FALSE(dm->SupplierChanged);
}

TEST_F(ReceivingTest, SubTotalIncludesTheLinesInputTax)
{
    const QString id = noteWith({1});
    HeldLineValues(*dm, id, 1, {{"S_GST_PCN_I", 6.0}, {"S_GST_TYPE_I", "S"}});
    // The rate and type were stored first, so typing the cost works out the tax as well: 1 x
    // 100.00 at 6 percent gives 6.00, and 106.00 with tax.
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::Cost, 100.00));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_I").toDouble(), 6.00);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_COST").toDouble(), 106.00);
    // The header totals include the tax, while S_GST_AMT_S_I keeps the 100.00 on which the tax was
    // worked out.
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 106.00);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTNETTTL").toDouble(), 106.00);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_I").toDouble(), 6.00);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_AMT_S_I").toDouble(), 100.00);
}

TEST_F(ReceivingTest, TheChainOnASavedLine)
{
    const QString id = noteWith({1});
    HeldLineValues(*dm, id, 1, {{"S_DUEQTY", 0.20}});
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::Qty, 10));
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::Cost, 2.50));
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::CostDisc, 1.00));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_SENTQTY").toDouble(), 2.00);
    // The chain is quantity x cost, less the line discount, plus the other cost: 10 x 2.50 - 1.00
    // + 10 x 0.20 = 26.00.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 26.00);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LABELQTY").toDouble(), 10);
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::CostTotal, 30.00));
    // A typed total runs the chain backwards: (30.00 + 1.00 - 2.00) / 10 = 2.90. Discount and
    // other cost keep their values.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.90);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 30.00);
    // a total the cost cannot give exactly: the cost rounded, the typed
    // total kept by the save (its rules do not work it again from the cost)
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::CostTotal, 30.05));
    // (30.05 + 1.00 - 2.00) / 10 = 2.905, kept as 2.91. Worked forward again, 2.91 would give
    // 30.10, which is why the typed total must not be recalculated on saving.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.91);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 30.05);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 30.05);
    // a figure with more decimals than the note keeps is kept rounded
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::Cost, 2.555));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.56);
    // The total uses the rounded cost: 10 x 2.56 - 1.00 + 2.00 = 26.60. The unrounded 2.555 would
    // have given 26.55.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 26.60);
}

TEST_F(ReceivingTest, TheCurrencyTotalTakesTheLineDiscountOnce)
{
    set([](ReceivingSettings &s) { s.showCurrency = true; });
    const QString id = noteWith({1});
    // With a rate of 1 to 1 the currency figures must equal the plain ones, so any difference
    // comes from the calculation and not from the rate.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 1, S_FOREIGN = 1 WHERE S_ID = ?", {id});
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::Qty, 10));
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::Cost, 2.50));
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, Typed::CostDisc, 1.00));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 24.00);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 2.50);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTDISC").toDouble(), 1.00);
    // 10 x 2.50 - 1.00 = 24.00. Taking the discount off a second time would give 23.00.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 24.00);
    EXPECT_EQ(line(id, 1, "S_CURRENCY").toString(), "USD");
    EXPECT_DOUBLE_EQ(header(id, "S_LOCALCOSTTOTAL").toDouble(), 24.00);
}

TEST_F(ReceivingTest, EntryDefaultsOfAKeyedLine)
{
    const QString id = dm->NewDocument();
    // A fixed document date makes the expected expiry, and the cost periods further down,
    // independent of the day the test runs.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1', S_DATE = ? WHERE S_ID = ?",
             {QDateTime(QDate(2026, 5, 12), QTime(0, 0)), id});
    // the unit cost, the document date as expiry
    ASSERT_EQ(dm->AddItem(id, "H", "P1"), 1);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.50);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 1);
    EXPECT_EQ(line(id, 1, "S_EXPIRED").toDateTime().date(), QDate(2026, 5, 12));
    EXPECT_EQ(line(id, 1, "S_SEQNO_CALL").toInt(), 0);
    // with the expiry column the item's expiry; with the supplier-cost switch
    // a supplier cost of 0 falls to the item's order cost, a special cost
    // covering the date wins
    set([](ReceivingSettings &s) {
        s.showExpired = true;
        s.setup.insert("REPLACE_UNIT_ORDER_WITH_SUPPLIER_COST_RECV", "T");
    });
    // This supplier cost of 0 counts as not given, so P2 takes the item's own order cost of 3.00.
    db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST)"
                    " VALUES ('P2', '1', 'P2-1', 'SUP1', 0)");
    // Three costs compete for P3 on 12 May: 4 as the plain order cost, 3.9 dated from 10 May, and
    // the special 3.3 valid from 1 to 31 May. The special one is expected.
    db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST,"
                    " M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_ORDERCOST2, M_COSTDATE2)"
                    " VALUES ('P3', '1', 'P3-1', 'SUP1', 4, 3.3, ?, ?, 3.9, ?)",
             {QDateTime(QDate(2026, 5, 1), QTime(0, 0)), QDateTime(QDate(2026, 5, 31), QTime(0, 0)),
              QDateTime(QDate(2026, 5, 10), QTime(0, 0))});
    ASSERT_EQ(dm->AddItem(id, "H", "P2"), 2);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_COST").toDouble(), 3.00);
    EXPECT_EQ(line(id, 2, "S_EXPIRED").toDateTime().date(), QDate(2030, 1, 1));
    ASSERT_EQ(dm->AddItem(id, "H", "P3"), 3);
    EXPECT_DOUBLE_EQ(line(id, 3, "S_COST").toDouble(), 3.30);
    // unknown code
    EXPECT_EQ(dm->AddItem(id, "H", "NOPE"), 0);
    // AddItem returns the new line's number, so 0 stands for no line added; the reason is given in
    // the dialog.
    EXPECT_EQ(env.dialogs().last(), "Sku Code Not Found !");
}

TEST_F(ReceivingTest, RefusalsOfLineChanges)
{
    const QString id = noteWith({1, 1});
    // a quantity of a line taken from a purchase invoice
    HeldLineValues(*dm, id, 1, {{"S_INVOICENO_CALL", "PINV-1"}});
    // A line carrying a purchase invoice number has its quantity locked. The lock covers that
    // figure and not the whole line, as the change of cost below shows.
    EXPECT_FALSE(TypeIntoLine(*dm, id, 1, Typed::Qty, 5));
    EXPECT_EQ(env.dialogs().last(), "Access Denied - Purchase Order [ LOCKED ].");
    EXPECT_TRUE(TypeIntoLine(*dm, id, 1, Typed::Cost, 5));   // its cost may change
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 1);

    // a note in transit refuses without a word
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {id});
    // Cleared once for the three attempts that follow, so the empty list afterwards covers adding,
    // typing and deleting together.
    env.dialogs().clear();
    EXPECT_EQ(dm->AddItem(id, "H", "P3"), 0);
    EXPECT_FALSE(TypeIntoLine(*dm, id, 2, Typed::Cost, 9));
    EXPECT_FALSE(removeLine(*dm, id, 2));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'F' WHERE S_ID = ?", {id});

    // the read-only window
    set([](ReceivingSettings &s) { s.readOnly = true; });
    // Unlike a note in transit, the read-only window gives its reason each time it refuses.
    EXPECT_EQ(dm->AddItem(id, "H", "P3"), 0);
    EXPECT_EQ(env.dialogs().last(), "Access Denied -> Receiving Read-Only.");
    EXPECT_FALSE(removeLine(*dm, id, 2));
    EXPECT_EQ(lines(id, "S_SEQNO").size(), 2);
}

TEST_F(ReceivingTest, AReceivedQuantityAboveTheRangeIsRefusedNamingTheLine)
{
    const QString id = noteWith({1});
    // typed into the grid, the quantity's cell refuses it first
    EXPECT_FALSE(TypeIntoLine(*dm, id, 1, Typed::Qty, 10000000));
    // The cell refuses the number before the note's own range rule is reached, so this message
    // names the field and not the item.
    EXPECT_TRUE(env.dialogs().last().startsWith("'10000000' is not a valid value for field"))
        << env.dialogs().last().toStdString();
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 1);
    // The limit itself is still accepted: 9999999 passes and 10000000 does not.
    EXPECT_TRUE(TypeIntoLine(*dm, id, 1, Typed::Qty, 9999999));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 9999999);

    // the same through the line dataset: the line stays open with its typed quantity
    dm->SelectFolder(documents::Folder::Hold);
    dm->tblMLedger().locate("S_ID", id);
    db::Table &l = dm->tblSLedger();
    env.dialogs().clear();
    // Setting the fields directly bypasses the grid's cell, so the range is checked when the line
    // is posted, and the message can name the item and the limit.
    ui::RunGuarded([&] {
        l.append();
        l["S_PLUCODE"].setValue("P2");
        l["S_QTY"].setValue(12345678);
        l.post();
    });
    EXPECT_EQ(env.dialogs().last(),
              "Quantity Out Of Range !\r\nSku Code : P2\r\nReceived quantity must be at most 9999999.");
    EXPECT_TRUE(l.inEditMode());
    // The appended line is still open with its typed values. Cancelling drops it, so that only the
    // first line is left to count.
    l.cancel();
    EXPECT_EQ(lines(id, "S_SEQNO").size(), 1);
}

TEST_F(ReceivingTest, SerialItemsKeepTheirItemAndADeletedLineTakesItsSerials)
{
    addItem("SN1", "T");
    const QString id = noteWith({1});
    ASSERT_EQ(dm->AddItem(id, "H", "SN1"), 2);
    for (const char *sn : {"A1", "A2"})
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 2, 'SN1-1', ?)",
                 {id, sn});
    EXPECT_FALSE(dm->MayChangeItem(id, 2));
    EXPECT_EQ(env.dialogs().last(), "Change Denied!\n\r\n\rSerial Number Items Not Allow to Change");
    EXPECT_TRUE(dm->MayChangeItem(id, 1));
    ASSERT_TRUE(removeLine(*dm, id, 2));
    // The serial rows are in a table of their own, so the deletion of the line has to remove them
    // as well.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt(), 0);
}

TEST_F(ReceivingTest, RetrievedOrderLinesAreNotSavedFromTheGridOutsideTheBulkUpdate)
{
    set([](ReceivingSettings &s) { s.setup.insert("NOT_ALLOW_TO_CHANGE_RETRIEVE_PO_DETAILS", "T"); });
    const QString id = noteWith({1});   // no order yet: keyed lines are saved
    // An order number in the header is what turns the switch into a lock; the keyed line above was
    // saved under the same setting.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000007' WHERE S_ID = ?", {id});
    EXPECT_FALSE(TypeIntoLine(*dm, id, 1, Typed::Qty, 4));
    EXPECT_EQ(env.dialogs().last(), "Change Denied !\r\nCannot change retrieved P.O. Item Details.");
    EXPECT_EQ(dm->AddItem(id, "H", "P2"), 0);
    {
        // The scope object lifts the lock for as long as it lives, which lets the program fill in
        // order lines that a user may not change.
        TdmReceiving::BulkUpdate bulk(*dm);
        EXPECT_TRUE(dm->InBulkUpdate());
        EXPECT_EQ(dm->AddItem(id, "H", "P2"), 2);
    }
    EXPECT_FALSE(dm->InBulkUpdate());
    // off again when the scope is left by an error
    try {
        TdmReceiving::BulkUpdate bulk(*dm);
        // Unwinding destroys bulk before the handler is entered, so the lock is back even though
        // the block did not reach its end.
        throw std::runtime_error("failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(dm->InBulkUpdate());
    EXPECT_EQ(dm->AddItem(id, "H", "P3"), 0);
}

TEST_F(ReceivingTest, ALineEditAfterAnotherUserChangedTheStatusIsRefused)
{
    const QString id = noteWith({1});
    // the window shows the note held, its line current in the grid
    dm->SelectFolder(documents::Folder::Hold);
    ASSERT_TRUE(dm->tblMLedger().locate("S_ID", id));
    dm->CurrentId = id;
    db::Table &l = dm->tblSLedger();
    ASSERT_TRUE(l.locate("S_SEQNO", 1));
    // A second user with a database connection of its own, so the change below does not pass
    // through this data module and its loaded record still shows the note as held.
    testsupport::Workstation<TdmReceiving> other(env, "other");
    db::exec(other.stk, "UPDATE STK_MLEDGER SET S_STATUS = 'L' WHERE S_ID = ?", {id});
    // The guard returns false when the refusal comes. The whole edit is inside it, so the test
    // does not depend on which of the three steps notices the other user's change.
    EXPECT_FALSE(ui::RunGuarded([&] {
        l.edit();
        l["S_QTY"].setText("7");
        l.post();
    }));
    // Whether the line is still open depends on the step that refused, so it is cancelled only if
    // needed.
    if (l.inEditMode())
        l.cancel();
    EXPECT_EQ(env.dialogs().last(),
              "Document Changed !\r\nDocument has been changed by other user, refresh will be execute now.");
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 1);
}

TEST_F(ReceivingTest, ANoteFromCreationToDeletion)
{
    const QString id = noteWith({2, 3});
    // With a serial row present, the final deletion has to clear three tables: header, lines and
    // serial numbers.
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'P1-1', 'X1')", {id});
    // Erasing does not remove rows. It moves the note and its lines to status T, from which Back
    // returns them to H.
    EXPECT_EQ(dm->Erase(id, posting()), documents::PostingResult::Done);
    EXPECT_EQ(header(id, "S_STATUS").toString(), "T");
    EXPECT_EQ(lines(id, "S_STATUS"), (QVariantList{"T", "T"}));
    EXPECT_EQ(dm->Back(id, posting()), documents::PostingResult::Done);
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_EQ(dm->Erase(id, posting()), documents::PostingResult::Done);
    // neither touched stock
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT").toInt(), 0);
    // The final deletion is made only after the note has been erased a second time, so it starts
    // from status T.
    ASSERT_TRUE(dm->DeleteDocument(id));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MLEDGER WHERE S_ID = ?", {id}));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {id}));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}));
    // One entry for each step, in order. Erase is logged as Trash and Back as Hold, so the names
    // differ from the methods.
    EXPECT_EQ(logActions(), (QStringList{"Insert", "Trash", "Hold", "Trash", "Delete"}));
}

TEST_F(ReceivingTest, BackAndEraseAskFirstAndEraseLeavesANoteInTransit)
{
    const QString id = noteWith({1});
    // A copy with the question turned on; the settings that posting() gives let the steps run
    // without asking, as the test above relies on.
    documents::PostingSettings asking = posting();
    asking.confirm = true;
    env.dialogs().answer(ui::No);
    // Answering No gives Cancelled, which callers can tell apart from Refused, the result when the
    // note's own rules stop the step.
    EXPECT_EQ(dm->Erase(id, asking), documents::PostingResult::Cancelled);
    EXPECT_EQ(env.dialogs().last(), "Confirm To ERASE The Document ?");
    env.dialogs().answer(ui::No);
    EXPECT_EQ(dm->Back(id, asking), documents::PostingResult::Cancelled);
    EXPECT_EQ(env.dialogs().last(), "Confirm To HOLD BACK The Document ?");

    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {id});
    env.dialogs().clear();
    // The transit rule comes before the question, so nothing is asked although confirmation is on.
    EXPECT_EQ(dm->Erase(id, asking), documents::PostingResult::Refused);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");

    set([](ReceivingSettings &s) { s.readOnly = true; });
    EXPECT_EQ(dm->Back(id, asking), documents::PostingResult::Refused);
    EXPECT_EQ(env.dialogs().last(), "Access Denied -> Receiving Read-Only.");
}

TEST_F(ReceivingTest, PurchaseOrdersOfferedAndThePickCopiesTheOrder)
{
    // Writes a posted purchase order straight into the ledger. Only the number, the settle mark
    // and the valid date vary; the other values are the ones the pick has to copy.
    const auto order = [&](const QString &refNo, const QString &settle, const QDate &valid) {
        db::exec(stk(),
                 "INSERT INTO STK_MLEDGER (S_ID, S_REFNO, S_DOCUMENT, S_STORE_FROM, S_STORE_KEY, S_STATUS, S_SETTLE,"
                 " S_VALIDDATE, S_SUPPLIER, S_REMARK, S_MEMO, S_TERMS, S_COSTTTLDISC, S_DATE)"
                 " VALUES (?, ?, 'P', 'S01', 'S01', 'P', ?, ?, 'SUP2', 'order remark', 'order memo', '60D', 3.5, ?)",
                 {"S01-P-" + refNo + "-S01", refNo, settle, QDateTime(valid, QTime(0, 0)),
                  QDateTime(QDate(2026, 5, 1), QTime(0, 0))});
    };
    addSupplier("SUP2");
    const QDate today(2026, 5, 12);
    order("0000000001", "N", today);               // valid today
    order("0000000002", "N", today.addDays(-1));   // valid till yesterday
    order("0000000003", "K", today);               // partly received
    order("0000000004", "Y", today);               // settled
    // Asks the database again at each call, so the same orders can be compared under one switch
    // after another.
    const auto offered = [&] {
        QStringList refs;
        for (const db::Row &r : dm->PurchaseOrders(today))
            refs << r.at(0).toString();
        return refs;
    };
    // Without switches an order past its valid date is still offered. Only the settled one is left
    // out, and it stays out under the switches below.
    EXPECT_EQ(offered(), (QStringList{"0000000001", "0000000002", "0000000003"}));
    NO_RECALL_INVALIDATE_DOCUMENT = "T";
    // The switch drops order 2, whose validity ended the day before. Order 1, valid until today,
    // counts as still valid.
    EXPECT_EQ(offered(), (QStringList{"0000000001", "0000000003"}));
    set([](ReceivingSettings &s) { s.setup.insert("RETRIEVE_BY_RECEIVING_ONCE_ONLY", "T"); });
    // A partly received order has already been retrieved once, so this switch removes order 3 as
    // well.
    EXPECT_EQ(offered(), QStringList{"0000000001"});

    const QString id = dm->NewDocument();
    // The pick keeps to the list offered under the present switches, so a number that is in the
    // ledger can still be refused.
    EXPECT_FALSE(dm->PickPurchaseOrder(id, "0000000003", today));   // not offered
    ASSERT_TRUE(dm->PickPurchaseOrder(id, "0000000001", today));
    EXPECT_EQ(header(id, "S_REFNO_CALL").toString(), "0000000001");
    EXPECT_EQ(header(id, "S_SUPPLIER").toString(), "SUP2");
    // The order row holds no GST number, so this value has to come from the supplier's record.
    EXPECT_EQ(header(id, "S_GST_NO").toString(), "GST-SUP2");
    EXPECT_EQ(header(id, "S_REMARK").toString(), "order remark");
    EXPECT_EQ(header(id, "S_MEMO").toString(), "order memo");
    EXPECT_EQ(header(id, "S_TERMS").toString(), "60D");
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTTLDISC").toDouble(), 3.5);
    // The pick brings the order's discount but no lines yet, so the net total is 0 - 3.5 = -3.5.
    EXPECT_DOUBLE_EQ(header(id, "S_COSTNETTTL").toDouble(), -3.5);
}

// The line grid works on the line dataset: an item code typed takes the
// item's defaults, typed figures move the others, and the note's refusals
// stand there too.
TEST_F(ReceivingTest, TheLineDatasetTakesTheNotesRules)
{
    const QString id = noteWith({});
    dm->SelectFolder(documents::Folder::Hold);
    dm->tblMLedger().locate("S_ID", id);
    db::Table &l = dm->tblSLedger();
    ui::RunGuarded([&] {
        l.append();
        // The code is set first because it brings the item's defaults, cost included. Figures
        // typed before it could be overwritten by them.
        l["S_PLUCODE"].setValue("P2");
        l["S_DUEQTY"].setValue(0.20);
        l["S_QTY"].setValue(10);
        l["S_COSTDISC"].setValue(1.00);
        l.post();
    });
    // Asserted because the checks below read the stored line, which exists only if the post went
    // through.
    ASSERT_FALSE(l.inEditMode()) << env.dialogs().last().toStdString();
    EXPECT_EQ(line(id, 1, "S_PLULINKID").toString(), "P2-1");
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.50);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_SENTQTY").toDouble(), 2.00);
    // The cost of 2.50 came with the item: 10 x 2.50 - 1.00 + 10 x 0.20 = 26.00.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 26.00);
    EXPECT_EQ(line(id, 1, "S_SUPPLIER").toString(), "SUP1");
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 26.00);
    l.first();
    // The cost of one piece with discount and other cost included: 26.00 / 10 = 2.60.
    EXPECT_DOUBLE_EQ(l["S_ActualCost"].asFloat(), 2.60);

    // a typed total gives the cost back
    ui::RunGuarded([&] {
        l.edit();
        l["S_COSTTOTAL"].setValue(30.00);
        l.post();
    });
    // Same way back as for a line typed in the grid: (30.00 + 1.00 - 2.00) / 10 = 2.90.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.90);

    // an unknown code is refused; in transit nothing starts, without a word
    ui::RunGuarded([&] {
        l.append();
        l["S_PLUCODE"].setValue("NOPE");
    });
    // No post is made here: the unknown code is refused as soon as it is set in the field.
    EXPECT_EQ(env.dialogs().last(), "Sku Code Not Found !");
    if (l.inEditMode())
        l.cancel();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {id});
    env.dialogs().clear();
    ui::RunGuarded([&] { l.append(); });
    // In transit the append itself is refused, so no empty line is left open in the grid.
    EXPECT_FALSE(l.inEditMode());
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

// The header dataset: the duplicate invoice with the switch, the supplier
// reaching the lines after its save, the read-only window.
TEST_F(ReceivingTest, TheHeaderDatasetTakesTheNotesRules)
{
    addSupplier("SUP2");
    // This note holds INV-7 before the switch is turned on, and so gives the later edit something
    // to collide with.
    const QString other = dm->NewDocument();
    ASSERT_TRUE(dm->SaveHeader(other, {{"S_INVOICENO", "INV-7"}}));
    const QString id = noteWith({1, 1});
    dm->SelectFolder(documents::Folder::Hold);
    db::Table &h = dm->tblMLedger();
    ASSERT_TRUE(h.locate("S_ID", id));
    set([](ReceivingSettings &s) { s.notAllowSupplierInvoice = true; });
    ui::RunGuarded([&] {
        h.edit();
        h["S_INVOICENO"].setValue("INV-7");
        h.post();
    });
    EXPECT_EQ(env.dialogs().last(), "Found duplicate Supplier INV#");
    // A refused post can leave the header in edit mode. It is closed here so that the supplier
    // change starts from the stored record.
    if (h.inEditMode())
        h.cancel();
    ui::RunGuarded([&] {
        h.edit();
        h["S_SUPPLIER"].setValue("SUP2");
        h.post();
    });
    EXPECT_FALSE(h.inEditMode());
    // Posting through the dataset carries the supplier into the lines just as SaveHeader does.
    EXPECT_EQ(lines(id, "S_SUPPLIER"), (QVariantList{"SUP2", "SUP2"}));

    set([](ReceivingSettings &s) { s.readOnly = true; });
    env.dialogs().clear();
    // Each lambda has a type of its own, so they are wrapped in std::function to share one list.
    // Together they cover editing a header, adding one and adding a line.
    for (const auto &action : {std::function<void()>([&] { h.edit(); }), std::function<void()>([&] { h.insert(); }),
                               std::function<void()>([&] { dm->tblSLedger().append(); })}) {
        ui::RunGuarded(action);
        EXPECT_EQ(env.dialogs().last(), "Access Denied -> Receiving Read-Only.");
        // The refusal has to come before the dataset opens, so neither table may be left in edit
        // mode after any of the three.
        EXPECT_FALSE(h.inEditMode());
        EXPECT_FALSE(dm->tblSLedger().inEditMode());
    }
}
