// Handheld files posted into a goods-receiving note on real databases: the
// lines as the note takes them, the note's refusals met before anything is
// written, and a run that stops leaving note and file as they were.
#include "HandheldDocumentFiles.h"
#include "tests/support/Races.h"
#include "tests/receiving/ReceivingFixture.h"

#include "stocktake/HandheldPostingReceiving.h"
#include "documents/uni_StockW.h"

namespace {

// Runs handheld files through the posting dialog into goods-receiving notes and reads the outcome
// back from the databases. A test makes a note with noteWith, writes a file with makeFile and lets
// postFile validate it and press OK; noteLines, line, header and states then tell what note and
// file hold. The "R" branch must be registered before a file is posted, so SetUp does it once the
// databases are up and TearDown withdraws it. The race and progress tests go past the dialog and
// hand records already in state "V" to the posting code.
class HandheldReceivingTest : public ReceivingTest, public HandheldDocumentFiles {
protected:
    // HandheldDocumentFiles takes env while the bases are still being built, so ReceivingTest has
    // to stay first in the base list: bases are constructed in that order, whatever the
    // initializer says.
    HandheldReceivingTest() : HandheldDocumentFiles(env) {}
    void SetUp() override
    {
        ReceivingTest::SetUp();
        handheld::RegisterPostingBranch("R", handheld::ReceivingBranch());
        setUpFiles();
    }
    void TearDown() override
    {
        // The registration is held outside the fixture object and would outlast it. Passing
        // nullptr under the same letter withdraws it, so a later test does not find the receiving
        // branch still in place.
        handheld::RegisterPostingBranch("R", nullptr);
        ReceivingTest::TearDown();
    }
    void addPrice(const QString &plucode, const QString &level, double qty, double ofQty, double price)
    {
        // The link id is built as plucode + "-1" to meet the one the note's lines carry: the rows
        // for P2 hang on P2-1.
        db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE)"
                        " VALUES (?, '1', ?, ?, ?, ?, ?)",
                 {plucode, plucode + "-1", level, qty, ofQty, price});
    }
    // M_CODE is derived from the symbol ("SR" gives "TSR"). With active "F" the row exists but is
    // inactive, which the tax test needs to tell an inactive code from a working one.
    void addInputTax(const QString &symbol, double rate, const QString &active = "T")
    {
        db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_RATE, M_ACTIVE)"
                        " VALUES (?, '1', ?, 'I', ?, ?)",
                 {"T" + symbol, symbol, rate, active});
    }
    // "seqno:item:qty" of the note's lines.
    QStringList noteLines(const QString &id)
    {
        QStringList l;
        for (const db::Row &r : db::rows(stk(), "SELECT S_SEQNO, S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ?"
                                                " ORDER BY S_SEQNO",
                                         {id}))
            l << QString("%1:%2:%3").arg(r.at(0).toInt()).arg(r.at(1).toString()).arg(r.at(2).toDouble());
        return l;
    }
};

} // namespace

TEST_F(HandheldReceivingTest, RecordsBecomeWholeLinesNumberedOverEveryRecord)
{
    addItem("P6");
    addItem("P7");
    // Three prices compete for P2, and each would show in the line: 9 from the higher level, 7
    // from the larger quantity, 6 from the row that must win. For 2 pieces the total of 12 then
    // proves the same choice.
    addPrice("P2", "P2", 1, 1, 9);
    addPrice("P2", "P1", 5, 1, 7);
    addPrice("P2", "P1", 1, 2, 6);   // the first row: lowest level, quantity, offer quantity
    // Seven lines beforehand make the new numbers start at 8. The five records take 8 to 12: P2
    // gets 8, the unknown code uses up 9 without a line, P3 gets 10, the second P2 11, and the
    // record already posted 12, again without a line.
    const QString id = noteWith({1, 1, 1, 1, 1, 1, 1});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REMARK = 'FROM PDA', S_REFNO_CALL = ? WHERE S_ID = ?",
             {receiving::NoPurchaseOrder, id});
    const QString path = makeFile("S01#CAP.#DR", {scan("P2", 2), scan("NONE", 1), scan("P3", 1.5), scan("P2", 1),
                                                 scan("P1", 4, "Y")});
    // the last record was posted before: it keeps its number but gives no line
    ASSERT_TRUE(postFile("R", "S01#CAP.#DR")) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "no message for the code not found";
    EXPECT_EQ(noteLines(id).mid(7), QStringList({"8:P2-1:2", "10:P3-1:1.5", "11:P2-1:1"}));
    EXPECT_EQ(states(path), QStringList({"Y", "E", "Y", "Y", "Y"}));
    // The part of the file name between "#" and the extension, here CAP, is put straight after the
    // remark already there, with no separator.
    EXPECT_EQ(header(id, "S_REMARK").toString(), "FROM PDACAP");

    EXPECT_EQ(line(id, 8, "S_BARCODE").toString(), "P2");
    EXPECT_EQ(line(id, 8, "S_SUPPLIER").toString(), "SUP1");
    EXPECT_EQ(line(id, 8, "S_STATUS").toString(), "H");
    EXPECT_EQ(line(id, 8, "S_STORE").toString(), "S01");
    EXPECT_DOUBLE_EQ(line(id, 8, "S_LABELQTY").toDouble(), 2);
    EXPECT_DOUBLE_EQ(line(id, 8, "S_COST").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(line(id, 8, "S_COSTTOTAL").toDouble(), 5);
    EXPECT_DOUBLE_EQ(line(id, 8, "S_PRICE").toDouble(), 6);
    EXPECT_DOUBLE_EQ(line(id, 8, "S_TOTAL").toDouble(), 12);
    EXPECT_DOUBLE_EQ(line(id, 8, "S_DISCOUNT").toDouble(), 0);
    // an item without price rows: no price, total 0
    EXPECT_TRUE(line(id, 10, "S_PRICE").isNull());
    EXPECT_DOUBLE_EQ(line(id, 10, "S_TOTAL").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(id, 10, "S_COSTTOTAL").toDouble(), 3.75);
    // the header totals take the new lines
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 7 + 4.5);

    // a second run on the same file posts nothing more
    ASSERT_TRUE(postFile("R", "S01#CAP.#DR"));
    // Seven lines from the start and three from the first run. The records are in state "Y" or "E"
    // by now, so none of them gives a line again.
    EXPECT_EQ(noteLines(id).size(), 10);
}

TEST_F(HandheldReceivingTest, TheCostFollowsCostEqualsPriceAndTheStoresLocalCost)
{
    // The scanned price is 4.25 in each case, so it can become the cost only through the tick. The
    // last case leaves the store's flag on as well, which shows the tick winning over the local
    // cost of 1.75. Totals for 2 pieces are 5, 3.5 and 8.5.
    struct Case {
        const char *name;
        bool priceCost;
        const char *storeLocalCost;
        double cost;
    } cases[] = {
        {"unit cost", false, "F", 2.5},
        {"local cost of the store", false, "T", 1.75},
        {"the scanned price", true, "T", 4.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::exec(sys(), "UPDATE MAS_STORE SET M_LOCALCOST = ? WHERE M_CODE = 'S01'", {QString(c.storeLocalCost)});
        const QString id = noteWith({});
        makeFile("S01.#DR", {scan("P1", 2, "N", 4.25)});
        // The two options are the input tax tick and "cost equals price", in that order; the tax
        // test below sets the first and leaves the second off.
        ASSERT_TRUE(postFile("R", "S01.#DR", {false, c.priceCost}));
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), c.cost);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 2 * c.cost);
    }

    // a price of more decimals than a cost keeps is refused as the file is
    // read, naming the record and the field; the note takes nothing
    {
        const QString id = noteWith({});
        const QString path = makeFile("S01.#DR", {scan("P1", 2, "N", 4.254)});
        const QByteArray made = bytes(path);
        env.dialogs().clear();
        // The dialog is driven by hand here because the refusal comes out of Validate itself and
        // OK is never reached. Comparing the bytes afterwards shows that not even a record state
        // was written.
        TdlgPdaPalm dialog;
        dialog.cbDelete->setChecked(false);
        EXPECT_FALSE(dialog.Validate("R", folder, "S01.#DR", false));
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_TRUE(env.dialogs().texts().front().contains("S01.#DR, record 1: '4.254' is not a valid value for field 'PRICE'"))
            << env.dialogs().texts().front().toStdString();
        dialog.reject();
        EXPECT_TRUE(noteLines(id).isEmpty());
        EXPECT_EQ(bytes(path), made);
    }

    // the file's price read as a cost keeps the decimals a cost keeps, more
    // than a price keeps; the note's cost rounding then applies
    {
        // Both globals are put back before the ASSERT on the result. A failed ASSERT returns from
        // the test at once, and later tests would then run with these decimals.
        const int costDecimals = CosDecimals, amountDecimals = AmtDecimals;
        CosDecimals = 3;
        AmtDecimals = 2;
        const QString id = noteWith({});
        makeFile("S01.#DR", {scan("P1", 2, "N", 4.254)});
        const bool posted = postFile("R", "S01.#DR", {false, true});
        CosDecimals = costDecimals;
        AmtDecimals = amountDecimals;
        ASSERT_TRUE(posted);
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 4.25);
        // The total comes from the cost already rounded: 2 x 4.25 = 8.5. Taken from the file's
        // 4.254 it would be 8.508, which rounds to 8.51.
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 8.5);
    }
}

TEST_F(HandheldReceivingTest, InputTaxOnlyWithTheTickAndTheSuppliersTaxNumber)
{
    addInputTax("SR", 6);
    addInputTax("OLD", 10, "F");
    db::exec(app(), "UPDATE MAS_STOCK SET M_GST_CODE_INPUT = 'SR', M_GST_TRANS_INPUT = 'TX', M_GST_TYPE_INPUT = 'S'"
                    " WHERE M_PLUCODE = 'P1'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_GST_CODE_INPUT = 'OLD' WHERE M_PLUCODE = 'P2'");
    addSupplier("SUP2");
    db::exec(app(), "UPDATE MAS_SUPPLIER SET M_GST_CODE_INPUT = 'SR', M_GST_TRANS_INPUT = 'SP', M_GST_TYPE_INPUT = 'Z'"
                    " WHERE M_CODE = 'SUP2'");
    // Four pieces at 2.5 make 10; 6 percent adds 0.6 and the cost with tax is 10.6. The supplier's
    // code goes before the item's: SUP2 brings SR for P2, whose own code is the inactive OLD. An
    // empty QVariant stands for a column that must be NULL.
    struct Case {
        const char *name;
        const char *supplier;
        const char *gstNo;
        bool tick;
        const char *plucode;
        QVariant code, type, pcn, amt, tax;
        double gstCost;
    } cases[] = {
        {"item's active code", "SUP1", "G1", true, "P1", "SR", "S", 6.0, 10.0, 0.6, 10.6},
        {"inactive code kept, no tax", "SUP1", "G1", true, "P2", "OLD", QVariant(), QVariant(), QVariant(), QVariant(), 10},
        {"supplier's codes", "SUP2", "G1", true, "P2", "SR", "Z", 6.0, 10.0, 0.6, 10.6},
        {"no tick", "SUP1", "G1", false, "P1", QVariant(), QVariant(), 0.0, 0.0, 0.0, 0},
        {"no tax number", "SUP1", " ", true, "P1", QVariant(), QVariant(), 0.0, 0.0, 0.0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = noteWith({}, c.supplier);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_GST_NO = ? WHERE S_ID = ?", {QString(c.gstNo), id});
        makeFile("S01.#DR", {scan(c.plucode, 4)});
        ASSERT_TRUE(postFile("R", "S01.#DR", {c.tick, false}));
        EXPECT_EQ(line(id, 1, "S_GST_CODE_I").toString(), c.code.toString());
        EXPECT_EQ(line(id, 1, "S_GST_TYPE_I").toString(), c.type.toString());
        for (const auto &[column, value] : {std::pair{"S_GST_PCN_I", c.pcn}, std::pair{"S_GST_AMT_I", c.amt},
                                            std::pair{"S_GST_TAX_I", c.tax}}) {
            const QVariant stored = line(id, 1, column);
            EXPECT_EQ(stored.isNull(), value.isNull()) << column;
            if (!value.isNull()) {
                EXPECT_DOUBLE_EQ(stored.toDouble(), value.toDouble()) << column;
            }
        }
        EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_COST").toDouble(), c.gstCost);
    }
}

TEST_F(HandheldReceivingTest, AFileGivingNoLineLeavesTheNoteEmptySilently)
{
    const QString id = noteWith({});
    const double before = header(id, "S_QTY").toDouble();
    // One code is unknown and the other record is already posted, so nothing is left to post. The
    // run still counts as done and the dialog closes; that the unknown code was met shows only in
    // its state "E".
    const QString path = makeFile("S01.#DR", {scan("NONE", 1), scan("P1", 1, "Y")});
    ASSERT_TRUE(postFile("R", "S01.#DR"));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_TRUE(noteLines(id).isEmpty());
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), before);
    EXPECT_EQ(states(path), QStringList({"E", "Y"}));
}

TEST_F(HandheldReceivingTest, ACodeTwoItemsAnswerToIsPostedAsTheItemValidationTested)
{
    // "P1" is item P1's SKU code and item P2's entry in the barcode table
    db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('P2-1', 'P1')");
    // The line has to go to P1-1 under both code kinds. A line for P2-1 would mean that the row in
    // the barcode table had been preferred to the SKU code.
    for (const QString kind : {"P", "Z"}) {
        SCOPED_TRACE(kind.toStdString());
        setCodeKind(kind);
        const QString id = noteWith({});
        makeFile("S01.#DR", {scan("P1", 3)});
        ASSERT_TRUE(postFile("R", "S01.#DR"));
        EXPECT_EQ(noteLines(id), QStringList({"1:P1-1:3"}));
    }
}

TEST_F(HandheldReceivingTest, TheNotesRefusalsWriteNothing)
{
    struct Case {
        const char *name;
        std::function<void(const QString &id)> change;   // between validation and OK
        QStringList texts;
    };
    const std::vector<Case> cases = {
        {"posted by another workstation",
         [this](const QString &id) {
             // The other workstation posts the whole note while this dialog is open, so the status
             // this side validated against no longer holds. Its messages are cleared afterwards,
             // leaving only what OK itself shows.
             OtherWorkstation other(env);
             TdmReceiving otherNote(other.sys, other.app, other.stk);
             otherNote.Store = "S01";
             ASSERT_EQ(documents::DocumentPosting(otherNote, posting()).Update(id, "H"), documents::PostingResult::Done)
                 << env.dialogs().texts().join(" | ").toStdString();
             env.dialogs().clear();
         },
         {documents::DocumentChangedText}},
        {"read-only window", [this](const QString &) { set([](receiving::ReceivingSettings &s) { s.readOnly = true; }); },
         {receiving::ReadOnlyText}},
        {"in transit", [this](const QString &id) {
             // A note in transit is refused without a message, hence the empty list. The open
             // dialog, the unchanged note and the states still at "V" are the evidence for this
             // case.
             db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {id});
         },
         {}},
        {"taken from an order that keeps its lines",
         [this](const QString &id) {
             set([](receiving::ReceivingSettings &s) { s.setup.insert("NOT_ALLOW_TO_CHANGE_RETRIEVE_PO_DETAILS", "T"); });
             db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = 'PO00000001' WHERE S_ID = ?", {id});
         },
         {receiving::RetrievedLineText}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set([](receiving::ReceivingSettings &s) {
            // Settings stay on the module from one case to the next. Without this reset, the
            // read-only flag of the second case would refuse the later ones before their own rule
            // was reached.
            s.readOnly = false;
            s.setup.remove("NOT_ALLOW_TO_CHANGE_RETRIEVE_PO_DETAILS");
        });
        const QString id = noteWith({1});
        const QVariant remark = header(id, "S_REMARK");
        const QString path = makeFile("S01#CAP.#DR", {scan("P2", 2), scan("P3", 1)});
        bool validatedBytesSame = false;
        QByteArray validated;
        const bool closed = postFile("R", "S01#CAP.#DR", {false, false}, [&] {
            // The reference bytes are taken here and not after makeFile, because validation has
            // already written "V" into the records. What must stay the same is the validated file.
            validated = bytes(path);
            env.dialogs().clear();
            c.change(id);
        });
        validatedBytesSame = bytes(path) == validated;
        EXPECT_FALSE(closed) << "the dialog stays open";
        EXPECT_EQ(env.dialogs().texts(), c.texts);
        EXPECT_EQ(noteLines(id).size(), 1);
        EXPECT_EQ(header(id, "S_REMARK"), remark);
        EXPECT_TRUE(validatedBytesSame) << "the file keeps its states";
        EXPECT_EQ(states(path), QStringList({"V", "V"}));
    }
}

TEST_F(HandheldReceivingTest, ARunStoppedOnTheThirdRecordLeavesNoteAndFileAsBefore)
{
    const QString id = noteWith({1, 2});
    const double qty = header(id, "S_QTY").toDouble();
    const double cost = header(id, "S_COSTTOTAL").toDouble();
    // The failure is tied to the quantity, so the lines for P1 and P2 go in before P3 with 666 is
    // refused. Both must be gone afterwards along with their share of the header totals, and the
    // file must show no "Y".
    FailLinesOfQuantity(stk(), 666);
    const QString path = makeFile("S01#CAP.#DR", {scan("P1", 1), scan("P2", 2), scan("P3", 666), scan("P4", 4),
                                                 scan("P5", 5)});
    EXPECT_FALSE(postFile("R", "S01#CAP.#DR"));
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().texts().front().contains("test: line refused"));
    EXPECT_EQ(noteLines(id).size(), 2);
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), qty);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), cost);
    EXPECT_TRUE(header(id, "S_REMARK").toString().indexOf("CAP") < 0);
    EXPECT_EQ(states(path), QStringList({"V", "V", "V", "V", "V"}));
}

TEST_F(HandheldReceivingTest, APostingRacingOkNeverLeavesHeldLinesInAPostedNote)
{
    // The records are given as validated, state "V", so the race is between the writing of the
    // lines and the other workstation's posting alone.
    const std::vector<handheld::Record> records{{"P2", 2, "V", {}, 0, 0}, {"P3", 1, "V", {}, 0, 0}};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const QString id = noteWith({1});
        testsupport::ThreadSafeDialogs dialogs;
        testsupport::Workstation<TdmReceiving> a(env, "A"), b(env, "B");
        a.dm->Store = b.dm->Store = "S01";
        a.dm->SetSettings(dm->Settings());
        const handheld::ItemMaps maps = handheld::LoadItemMaps(a.app, a.stk, {"S01", false, false});
        const HandheldPostingRace race = RaceHandheldAgainstPosting(*a.dm, *b.dm, id, "R", records, maps, posting());
        const bool landed = race.landed, done = race.done;
        // Either side may win, or both may succeed one after the other, but they must not both
        // fail. Which of these happens can differ from round to round, so the checks below branch
        // on the result.
        ASSERT_TRUE(landed || done) << dialogs.all().join(" | ").toStdString();
        if (!done) {
            EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
            continue;
        }
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS <> 'P'", {id}).toInt(),
                  0);
        // If both succeeded, the lines came first and were posted with the note: 1 + 2 lines, and
        // a balance of 1 for P3-1. If the posting came first, the handheld run must have left note
        // and file alone.
        if (landed) {
            EXPECT_EQ(noteLines(id).size(), 3);
            // the landed lines were posted with the note: their stock moved
            EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = 'S01'"
                                               " AND S_PLULINKID = 'P3-1'")
                                 .toDouble(),
                             1);
        } else {
            EXPECT_EQ(noteLines(id).size(), 1);
            EXPECT_TRUE(race.written.empty());
        }
        // The balance is checked as an exact 1, so the stock moved in this round must not be
        // carried into the next.
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
    }
}

TEST_F(HandheldReceivingTest, EveryRecordIsCountedOnTheProgressBar)
{
    const QString id = noteWith({});
    std::vector<handheld::Record> records;
    for (int i = 0; i < 10; ++i)
        records.push_back({i == 1 ? "NONE" : "P1", 1, "V", {}, 0, 0});
    handheld::ItemMaps maps = handheld::LoadItemMaps(app(), stk(), {"S01", false, false});
    handheld::PostingRun run = PassedRun(*dm, id, "R", records, maps);
    std::vector<std::pair<int, int>> shown;
    // Stays -1 if the callback never reaches position 3. The expected 1 is the line of the first
    // record: the second has no item, and the third is announced before its own line is written.
    // At the end there are 9 lines for 10 records.
    int linesWhenThird = -1;
    run.progress = [&](int position, int maximum) {
        shown.emplace_back(position, maximum);
        if (position == 3)
            linesWhenThird = db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    };
    MemoryDataFiles files(records);
    ASSERT_TRUE(handheld::PostFile(run, files, "Data Details").ok);
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[2], std::make_pair(3, 10)) << "3 / 10, the bar at 30";
    EXPECT_EQ(linesWhenThird, 1) << "shown while the third record is handled";
    EXPECT_EQ(noteLines(id).size(), 9);
}
