// Handheld files posted into a held return outwards and a held supplier
// return note on real databases: the supplier and remark from the file name,
// the walks and their messages, the cost and tax rules, serial rows, and a
// refused run writing nothing.
#include "HandheldPostingFixture.h"

#include "tests/movements/MovementFixture.h"
#include "tests/support/Races.h"

#include "documents/uni_StockW.h"

#include "movements/ReturnPosting.h"
#include "movements/SupplierReturnPosting.h"
#include "stocktake/HandheldPostingReturn.h"

// Posts the same kind of handheld file into two documents, a return under letter "E" and a
// supplier return note under "N", which keep their data in different tables. SetUp registers a
// branch for each letter and seeds items, suppliers and tax codes. A test calls open first: it
// makes the document and sets letter, id and dm, on which the table names and the reading helpers
// depend. Then files->make writes a file and files->post validates and posts it, running an
// optional callback in between, where tests change the data under the open dialog.
class HandheldReturnTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        for (const QString letter : {"E", "N"})
            handheld::RegisterPostingBranch(letter, handheld::ReturnBranch(letter));
        // These settings belong to hooks shared between tests, and the cost test changes them.
        // Starting from default values keeps the last purchase cost switched off wherever a test
        // does not ask for it.
        movements::ReturnHooksOf()->returnSettings = movements::ReturnSettings();
        movements::SupplierReturnHooksOf()->returnSettings = movements::ReturnSettings();
        files = std::make_unique<HandheldFolder>(env);
        // Each item answers to a different code per kind: P1 is also BP1 as barcode and AP1 as
        // ALU. Items a test adds later miss this update and need their codes set there.
        db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = 'B' || M_PLUCODE, M_ALU = 'A' || M_PLUCODE,"
                        " M_LOCALCOST = 1.75, M_GST_CODE_INPUT = 'ITX', M_GST_TRANS_INPUT = 'IT', M_GST_TYPE_INPUT = 'S'");
        // One supplier has an active code, one has none and one has an inactive code. The rates 6,
        // 10 and 8 differ, so the rate stored in a line tells which code was used.
        for (const auto &[code, gstCode] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"SUP01", "STX"}, {"SUP02", ""}, {"SUP03", "OLD"}})
            db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_CODE_INPUT, M_GST_TRANS_INPUT,"
                            " M_GST_TYPE_INPUT) VALUES (?, 'Supplier', ?, 'ST', 'Z')",
                     {code, gstCode});
        addTax("T1", "STX", 6, "T");
        addTax("T2", "ITX", 10, "T");
        addTax("T3", "OLD", 8, "F");
    }
    void TearDown() override
    {
        // The module goes first, while the fixture it was made from is still standing.
        dm.reset();
        for (const QString letter : {"E", "N"})
            handheld::RegisterPostingBranch(letter, nullptr);
        files.reset();
        MovementTest::TearDown();
    }
    void addTax(const QString &code, const QString &symbol, double rate, const QString &active)
    {
        db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                        " M_ACTIVE) VALUES (?, '1', ?, 'I', 'S', ?, ?)",
                 {code, symbol, rate, active});
    }
    // Follows the letter set by open; before that call the letter is empty and the return's table
    // would be named.
    QString headerTable() const { return letter == "N" ? "AP_SRF" : "STK_MLEDGER"; }
    QString lineTable() const { return letter == "N" ? "AP_SRF_DETAIL" : "STK_SLEDGER"; }
    // A held document of the letter for SUP01 with a tax number, open in its module.
    void open(const QString &l, const QString &supplier = "SUP01", const QString &gstNo = "G-1")
    {
        // The old module is released before the next is made. The letter has to be set before the
        // UPDATE, since headerTable reads it, and CurrentId comes last, when the row already holds
        // supplier, tax number and remark.
        dm.reset();
        letter = l;
        dm = module(l);
        dm->Store = "S01";
        id = dm->NewDocument();
        db::exec(stk(), "UPDATE " + headerTable() + " SET S_SUPPLIER = ?, S_GST_NO = ?, S_REMARK = 'OLD' WHERE S_ID = ?",
                 {supplier, gstNo, id});
        dm->CurrentId = id;
    }
    QStringList lines() { return LineList(stk(), lineTable(), id); }
    QVariant lineValue(int seqNo, const QString &column)
    {
        // Table and column are joined into the text because SQL parameters can stand for values
        // only; the id and the sequence number are passed as parameters.
        return db::scalar(stk(), "SELECT " + column + " FROM " + lineTable() + " WHERE S_ID = ? AND S_SEQNO = ?",
                          {id, seqNo});
    }
    QString header(const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM " + headerTable() + " WHERE S_ID = ?", {id}).toString();
    }
    void dropItem(const QString &plucode) { db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLUCODE = ?", {plucode}); }

    std::unique_ptr<HandheldFolder> files;
    std::unique_ptr<TdmMovement> dm;
    QString letter, id;
};

TEST_F(HandheldReturnTest, TheFileNameNamesTheSupplierAndAddsToTheRemark)
{
    for (const QString l : {"E", "N"}) {
        SCOPED_TRACE(l.toStdString());
        open(l);
        ASSERT_TRUE(dm->AddLines(id, "H", {line("P2", 1, 4)}));
        files->make("S01-X.#RE", {HandheldFolder::scan("P1", 1)});
        files->post(l, "S01-X.#RE");
        EXPECT_EQ(header("S_SUPPLIER"), "SUP01") << "no \"#\" after the store code: nothing changes";
        EXPECT_EQ(header("S_REMARK"), "OLD");
        files->make("S01#SUP02.#RE", {HandheldFolder::scan("P1", 1)});
        files->post(l, "S01#SUP02.#RE");
        EXPECT_EQ(header("S_SUPPLIER"), "SUP02");
        EXPECT_EQ(header("S_REMARK"), "OLDSUP02");
        EXPECT_EQ(lines(), QStringList({"1:P2-1:1", "2:P1-1:1", "3:P1-1:1"}));
        for (int seq = 1; seq <= 3; ++seq)
            EXPECT_EQ(lineValue(seq, "S_SUPPLIER").toString(), "SUP02") << seq;
    }
}

TEST_F(HandheldReturnTest, TheCostRuleByStoreFlagAndLastPurchaseCost)
{
    addItem("P3", "NM", 6);
    // P3 was added after SetUp gave the items their codes and local cost, so it gets its own here.
    // Without the barcode, the case of kind "B" would not find BP3.
    db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = 'BP3', M_LOCALCOST = 1.75 WHERE M_PLUCODE = 'P3'");
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_LPCOST)"
                    " VALUES ('S01', 'P1', '1', 'P1-1', 10, 0)");
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_LPCOST)"
                    " VALUES ('S01', 'P3', '1', 'P3-1', 10, 3.25)");
    // The unit costs are 2.5, 4 and 6, and the local cost is 1.75 for all three items. A last
    // purchase cost goes before both when it is above 0: with both flags on, P3 takes 3.25, while
    // P1 with 0 and P2 without a balance row fall back to 1.75.
    struct Case {
        QString letter, kind;
        bool localCost, lastPurchase;
        double p1, p2, p3;   // P1: last purchase cost 0; P2: no balance row; P3: 3.25
    };
    const Case cases[] = {
        {"E", "P", false, false, 2.5, 4, 6},
        {"E", "P", true, false, 1.75, 1.75, 1.75},
        {"N", "B", true, false, 1.75, 1.75, 1.75},
        {"E", "Z", true, false, 2.5, 4, 6},   // all codes: the unit cost whatever the store
        {"E", "P", false, true, 2.5, 4, 3.25},
        {"N", "P", true, true, 1.75, 1.75, 3.25},
        {"N", "Z", false, true, 2.5, 4, 3.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.letter + c.kind + (c.localCost ? " local" : "") + (c.lastPurchase ? " lp" : "")).toStdString());
        db::exec(sys(), "UPDATE MAS_STORE SET M_LOCALCOST = ? WHERE M_CODE = 'S01'", {c.localCost ? "T" : "F"});
        open(c.letter);
        // The two modules keep this switch in different places: the return in the hook's settings,
        // the supplier return in a member of its own. It is set after open because open makes a
        // new module.
        if (c.letter == "E")
            movements::ReturnHooksOf()->returnSettings.lastPurchaseCost = c.lastPurchase;
        else
            static_cast<TdmSupplierReturn &>(*dm).ItemWithLpCost = c.lastPurchase;
        files->setCodeKind(c.kind);
        const QString code = c.kind == "B" ? "B" : "";
        files->make("S01.#RE", {HandheldFolder::scan(code + "P1", 2), HandheldFolder::scan(code + "P2", 1),
                                HandheldFolder::scan(code + "P3", 1)});
        EXPECT_TRUE(files->post(c.letter, "S01.#RE").isEmpty());
        ASSERT_EQ(lines().size(), 3);
        EXPECT_DOUBLE_EQ(lineValue(1, "S_COST").toDouble(), c.p1);
        EXPECT_DOUBLE_EQ(lineValue(1, "S_COSTTOTAL").toDouble(), 2 * c.p1);
        EXPECT_DOUBLE_EQ(lineValue(2, "S_COST").toDouble(), c.p2);
        EXPECT_DOUBLE_EQ(lineValue(3, "S_COST").toDouble(), c.p3);
        EXPECT_DOUBLE_EQ(lineValue(1, "S_COSTDISC").toDouble(), 0);
    }
}

TEST_F(HandheldReturnTest, TheTaxRuleUnderTheGstTickAndTheHeadersTaxNumber)
{
    // Two pieces of P1 at 2.5 make 5, so 6 percent gives 0.3 and the item's 10 percent gives 0.5.
    // The supplier's code is taken even when it is inactive: SUP03 stores OLD without a rate,
    // although the item has an active code. A tax number of one blank counts as none.
    struct Case {
        QString letter, supplier, gstNo;
        bool gst;
        QString code;    // S_GST_CODE_I stored
        QVariant pcn;    // S_GST_PCN_I stored (none: no rate)
        double tax;
    };
    const Case cases[] = {
        {"E", "SUP01", "G-1", false, "", QVariant(), 0},        // GST not ticked
        {"N", "SUP01", " ", true, "", QVariant(), 0},           // no tax number
        {"E", "SUP01", "G-1", true, "STX", 6.0, 0.3},           // the supplier's codes
        {"N", "SUP02", "G-1", true, "ITX", 10.0, 0.5},          // the supplier has none: the item's
        {"E", "SUP03", "G-1", true, "OLD", QVariant(), 0},      // an inactive code: no rate
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.letter + " " + c.supplier + " " + c.code).toStdString());
        open(c.letter, c.supplier, c.gstNo);
        files->make("S01.#RE", {HandheldFolder::scan("P1", 2)});
        files->post(c.letter, "S01.#RE", c.gst);
        ASSERT_EQ(lines().size(), 1);
        EXPECT_EQ(lineValue(1, "S_GST_CODE_I").toString(), c.code);
        EXPECT_DOUBLE_EQ(lineValue(1, "S_GST_PCN_I").toDouble(), c.pcn.toDouble()) << "no rate: none stored";
        EXPECT_DOUBLE_EQ(lineValue(1, "S_GST_TAX_I").toDouble(), c.tax);
        // Without tax the cost with tax is still the plain 5, and so is the taxable amount below,
        // even when GST is not ticked.
        EXPECT_DOUBLE_EQ(lineValue(1, "S_GST_COST").toDouble(), 5 + c.tax);
        EXPECT_DOUBLE_EQ(lineValue(1, "S_GST_AMT_I").toDouble(), 5);
    }
}

TEST_F(HandheldReturnTest, WalksTakeTheirStatesAndNameWhatIsNotFound)
{
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    // P1 has 100 in stock and P2 has no balance row, so P2 is the record that comes out short and
    // gets "H".
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE)"
                    " VALUES ('S01', 'P1', '1', 'P1-1', 100)");
    // A record with "H" is posted or held back by notAccept: when false it turns to "Y" and there
    // are two lines, when true it stays "H" and there is one. The last record is "Y" from the
    // start, so it never adds a line.
    struct Case {
        QString letter, kind;
        bool notAccept;
        QStringList after;   // the states after the run
        QStringList shown;
        int lines;
    };
    // records: P1 (passes), P2 (short of stock: "H"), GONE (its item goes after validation), NONE, P1 already posted
    const Case cases[] = {
        {"E", "P", false, {"Y", "Y", "V", "E", "Y"}, {"Plu Code Not Found !\r\nSku Code : GONE"}, 2},
        {"N", "P", true, {"Y", "H", "V", "E", "Y"}, {"Plu Code Not Found !\r\nSku Code : GONE"}, 1},
        {"N", "A", false, {"Y", "Y", "V", "E", "Y"}, {"Alu Not Found !\r\nAlu : AGONE"}, 2},
        // all codes: "H" never taken, the record without an item named whatever its state,
        // the item gone since validation passed over silently
        {"E", "Z", false, {"Y", "H", "V", "E", "Y"}, {"All Code Not Found !\r\nCode : NONE"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.letter + c.kind).toStdString());
        // The callback below deletes this item, so it has to be made again for each case.
        addItem("GONE", "NM", 1);
        db::exec(app(), "UPDATE MAS_STOCK SET M_ALU = 'AGONE' WHERE M_PLUCODE = 'GONE'");
        // The balance row outlives the deleted item, and from the second case on it is already
        // there; MATCHING updates it where a plain INSERT would add it twice. The 100 in stock
        // lets GONE pass validation as "V" and not as "H".
        db::exec(stk(), "UPDATE OR INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE)"
                        " VALUES ('S01', 'GONE', '1', 'GONE-1', 100) MATCHING (S_STORE, S_PLULINKID)");
        open(c.letter);
        files->setCodeKind(c.kind);
        const QString prefix = c.kind == "A" ? "A" : "";
        const QString path = files->make("S01.#RE", {HandheldFolder::scan(prefix + "P1", 1), HandheldFolder::scan(prefix + "P2", 1),
                                                     HandheldFolder::scan(prefix + "GONE", 1), HandheldFolder::scan("NONE", 1),
                                                     HandheldFolder::scan(prefix + "P1", 1, "Y")});
        // The callback runs after validation and before OK. The item must still exist when its
        // record is tested, or the record would get "E" like NONE and the path for an item that
        // has vanished would not be taken.
        const QStringList shown = files->post(c.letter, "S01.#RE", false, [&] {
            movements::MovementSettings settings = dm->Settings();
            settings.notAcceptItem = c.notAccept;
            dm->SetSettings(settings);
            dropItem("GONE");
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(HandheldFolder::states(path), c.after);
        EXPECT_EQ(lines().size(), c.lines);
    }
}

TEST_F(HandheldReturnTest, SerialRowsForTheReturnOnly)
{
    for (const QString l : {"E", "N"}) {
        SCOPED_TRACE(l.toStdString());
        open(l);
        // Only the first record has a serial number, so the return must write one serial row for
        // two lines, and the supplier return none.
        files->make("S01.#RE", {HandheldFolder::scan("P1", 1, "N", "SN-1"), HandheldFolder::scan("P2", 1)});
        files->post(l, "S01.#RE");
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt(), l == "E" ? 1 : 0);
        // the note keeps S_BARCODE out of code kind "P"; the return writes it
        EXPECT_EQ(lineValue(1, "S_BARCODE").toString(), l == "E" ? "BP1" : "");
    }
}

TEST_F(HandheldReturnTest, ARefusalOnTheThirdOfFiveRecordsLeavesDocumentTotalsAndFileAsBefore)
{
    for (const QString c : {"R3", "R4", "R5"})
        addItem(c, "NM", 1);
    for (const QString l : {"E", "N"}) {
        SCOPED_TRACE(l.toStdString());
        // The pass for "E" ends with the link code of R3 emptied. It is restored here so that R3
        // passes validation again in the pass for "N".
        db::exec(app(), "UPDATE MAS_STOCK SET M_LINKCODE = '1'");
        open(l);
        // The document starts with a line of its own, so the comparison also covers a line and
        // totals that were there before the run.
        ASSERT_TRUE(dm->AddLines(id, "H", {line("P2", 4, 4)}));
        const QString name = "S01#SUP02.#RE";
        const QString path = files->make(name, {HandheldFolder::scan("P1", 1), HandheldFolder::scan("P2", 1, "N", "SN1"),
                                                HandheldFolder::scan("R3", 1), HandheldFolder::scan("R4", 1),
                                                HandheldFolder::scan("R5", 1)});
        const QString before = DocumentDump(stk(), headerTable(), lineTable(), id);
        QByteArray fileBefore;
        bool accepted = true;
        const QStringList shown = files->post(l, name, true, [&] {
            fileBefore = HandheldFolder::bytes(path);
            // Emptied only after validation, so the run gets as far as the third record. By then
            // P1 and P2 have been handled and the file name asks for SUP02; none of this may
            // remain in the document.
            db::exec(app(), "UPDATE MAS_STOCK SET M_LINKCODE = '' WHERE M_PLUCODE = 'R3'");
        }, &accepted);
        EXPECT_FALSE(accepted);
        EXPECT_EQ(shown, QStringList({documents::SkuEmptyText}));
        EXPECT_EQ(DocumentDump(stk(), headerTable(), lineTable(), id), before) << "supplier, remark, totals, lines";
        EXPECT_EQ(HandheldFolder::bytes(path), fileBefore);
    }
}

TEST_F(HandheldReturnTest, ADocumentChangedByAnotherUserBeforeOkTakesNothing)
{
    // the note's own line writes make no status test; its handheld posting does
    for (const QString l : {"E", "N"}) {
        SCOPED_TRACE(l.toStdString());
        open(l);
        const QString path = files->make("S01#SUP02.#RE", {HandheldFolder::scan("P1", 1)});
        QByteArray validated;
        // Starts as true so that the check below can only hold if the run itself reports the
        // refusal.
        bool accepted = true;
        const QStringList shown = files->post(l, "S01#SUP02.#RE", false, [&] {
            validated = HandheldFolder::bytes(path);
            // TdmReturn serves for both letters because only its database connection is used: the
            // UPDATE names the table itself. The workstation name includes the letter and so
            // differs between the two passes.
            testsupport::Workstation<TdmReturn> other(env, "R" + l);
            db::exec(other.stk, "UPDATE " + headerTable() + " SET S_STATUS = 'L' WHERE S_ID = ?", {id});
        }, &accepted);
        EXPECT_FALSE(accepted);
        EXPECT_EQ(shown, QStringList({documents::DocumentChangedText}));
        EXPECT_TRUE(lines().isEmpty());
        EXPECT_EQ(header("S_SUPPLIER"), "SUP01");
        EXPECT_EQ(HandheldFolder::bytes(path), validated);
    }
}
