// The ledger model: numbering, the document key, the header and line rules
// and their refusals, on real databases.
#include "DocumentFixture.h"

#include "documents/LedgerRules.h"
#include "documents/uni_StockW.h"
#include "platform/db/StatementLog.h"
#include "tests/support/RowsRead.h"

using namespace documents;

TEST(LedgerRules, NextReferenceNumber)
{
    const struct {
        QVariant last;
        QString next;
    } cases[] = {
        {QVariant(), "0000000001"},            // no numbering row
        {QString("  "), "0000000001"},
        {QString("0000000123"), "0000000124"},
        {QString("2147483647"), "2147483648"},  // past the 32-bit range
        {QString("9999999998"), "9999999999"},
        {QString("9999999999"), "0000000001"},  // the sequence wraps
        {QString(" 45 "), "0000000046"},
    };
    // A null and a blank both start the sequence at 1. Other values are trimmed, raised by one and
    // padded to ten digits, so " 45 " becomes 0000000046. Ten nines have no successor of that
    // width and lead back to 1.
    for (const auto &c : cases)
        EXPECT_EQ(NextReferenceNumber(c.last), c.next) << c.last.toString().toStdString();
    // Text that is no number is refused. Starting again at 1 would hide a damaged numbering row
    // and hand out old numbers.
    EXPECT_THROW(NextReferenceNumber(QString("12A")), std::invalid_argument);
}

TEST(LedgerRules, KeyPaddingAndSafeFileNames)
{
    // The number alone is padded, to ten digits; the store codes and the kind go into the key as
    // given.
    EXPECT_EQ(DocumentKey("0001", "O", "37", "0001"), "0001-O-0000000037-0001");
    EXPECT_EQ(PadReferenceNumber(" 45"), "0000000045");
    EXPECT_TRUE(IsSafeFileKey("0001-O-0000000037-0001"));
    // Path separators, ".." and an empty key are refused, since a key used as a file name could
    // otherwise lead out of its folder or name no file.
    for (const QString bad : {"../x", "a/b", "a\\b", "..", ""})
        EXPECT_FALSE(IsSafeFileKey(bad)) << bad.toStdString();
}

TEST_F(DocumentTest, NewDocumentsAreNumberedAndSavedAtOnce)
{
    const QString first = dm->NewDocument();
    // The numbering row keeps the last number given out, not the next one. It is written along
    // with the document, so the first document leaves 1 there.
    EXPECT_EQ(first, "S01-A-0000000001-S01");
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S01' AND S_DOCUMENT = 'A'").toString(),
              "0000000001");
    const auto header = db::rows(stk(), "SELECT S_STATUS, S_SUB_DOCUMENT, S_STORE_KEY, S_DOCUMENT FROM STK_MLEDGER WHERE S_ID = ?", {first});
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0], (db::Row{"H", "AQ", "S01", "A"}));

    db::exec(stk(), "UPDATE STK_REFERENCE SET S_REFNO = '0000000123'");
    EXPECT_EQ(dm->NewDocument(), "S01-A-0000000124-S01");
    // the wrap gives number 1, taken already: the next free number is drawn
    // and written back, so the sequence never sticks on a taken number
    db::exec(stk(), "UPDATE STK_REFERENCE SET S_REFNO = '9999999999'");
    EXPECT_EQ(dm->NewDocument(), "S01-A-0000000002-S01");
    // Passing over the taken number is done without telling the user.
    EXPECT_EQ(env.dialogs().texts(), QStringList());
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE").toString(), "0000000002");
    // With number 1 free again, the same wrap must take it at once.
    db::exec(stk(), "DELETE FROM STK_MLEDGER WHERE S_REFNO = '0000000001'");
    db::exec(stk(), "UPDATE STK_REFERENCE SET S_REFNO = '9999999999'");
    EXPECT_EQ(dm->NewDocument(), "S01-A-0000000001-S01");
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE").toString(), "0000000001")
        << "the wrap is written back as it is";

    // A number given by the caller is padded like a drawn one and also moves the sequence, so the
    // next document would follow 45.
    EXPECT_EQ(dm->NewDocument("45"), "S01-A-0000000045-S01");
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE").toString(), "0000000045");
    // Numbers 1, 124, 2, 1 and 45: one log entry for each of the five documents.
    EXPECT_EQ(logActions().count("Insert"), 5);
}

TEST_F(DocumentTest, DuplicateNumberStoresNothing)
{
    ASSERT_FALSE(dm->NewDocument("7").isEmpty());
    // Set apart from 7, so that a refused document which still wrote its number back would be
    // noticed.
    db::exec(stk(), "UPDATE STK_REFERENCE SET S_REFNO = '0000000003'");
    // An empty key means that no document was made. A number typed in is refused when taken; the
    // search for the next free one is for drawn numbers.
    EXPECT_TRUE(dm->NewDocument("7").isEmpty());
    EXPECT_EQ(env.dialogs().last(), ReferenceExistsText);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER").toInt(), 1);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE").toString(), "0000000003");
    db::exec(stk(), "UPDATE STK_REFERENCE SET S_REFNO = 'X1'");
    EXPECT_TRUE(dm->NewDocument().isEmpty()) << "an unreadable last number starts no document";
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER").toInt(), 1);
}

TEST_F(DocumentTest, GuardsOfHeadersAndLines)
{
    const QString id = dm->NewDocument();
    EXPECT_EQ(dm->EditDenied(Folder::Hold, id), "");
    // The folder is tested as well as the document: this one is on hold, yet editing from the
    // Updated folder is refused.
    EXPECT_EQ(dm->EditDenied(Folder::Updated, id), "Edit Denied !\r\nInvalid status selection.");
    // Changes the status behind the module's back, as another user's posting would, while the
    // calls below still pass the status their view shows.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    EXPECT_EQ(dm->EditDenied(Folder::Hold, id), "Edit Denied !\r\nOnly Hold document can edit.");

    EXPECT_FALSE(dm->DeleteDocument(id));
    EXPECT_EQ(env.dialogs().last(), "Delete Denied !\r\nOnly Trash document can delete.");
    // AddLine returns the new line's number, and 0 when it refuses. It compares the status passed
    // in with the stored one before it writes.
    EXPECT_EQ(dm->AddLine(id, "H", testkind::Line("P1", 1)), 0) << "another user posted it";
    EXPECT_EQ(env.dialogs().last(),
              "Document Changed !\r\nDocument has been changed by other user, refresh will be execute now.");
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    LineInput noSku = testkind::Line("P1", 1);
    noSku.linkcode.clear();
    EXPECT_EQ(dm->AddLine(id, "H", noSku), 0);
    EXPECT_EQ(env.dialogs().last(), "Sku Code Empty !\r\nPlease key in the sku code.");
    EXPECT_EQ(dm->AddLine(id, "H", testkind::Line("P1", 0)), 0) << "the kind's own line rule";
    EXPECT_EQ(env.dialogs().last(), "0 is not a valid for field 'Quantity'. The allowed range is not 0.");
    // With this sub-document the line is accepted but its quantity is stored as 0, although 5 was
    // passed. It gets number 1, so the refused attempts above used up no number.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'AC' WHERE S_ID = ?", {id});
    ASSERT_EQ(dm->AddLine(id, "H", testkind::Line("P1", 5, 2.75)), 1);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 0);
    EXPECT_TRUE(CheckLedgerStatus(id, "H", stk()));
    EXPECT_FALSE(CheckLedgerStatus(id, "P", stk()));
}

TEST_F(DocumentTest, LinesNumberCopyAndTotal)
{
    // an existing balance row gives the line its average cost
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID, S_AVGCOST) VALUES ('S01', 'P2-1', 3.75)");
    const QString id = documentWith({1, 2, 3, 4, 5});
    ASSERT_TRUE(dm->DeleteLine(id, "H", 3));
    EXPECT_EQ(dm->AddLine(id, "H", testkind::Line("P1", 10, 2)), 6);
    const auto line = db::rows(stk(), "SELECT S_STORE, S_REFNO, S_STATUS, S_DOCUMENT, S_AVGCOST, S_COSTTOTAL"
                                      " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 2", {id});
    // Store, number, status and kind are copied from the header to the line. The average cost is
    // that of the balance row above, while the total uses the line's own cost: 2 x 1.25 = 2.5.
    EXPECT_EQ(line[0], (db::Row{"S01", "0000000001", "H", "A", 3.75, 2.5}));
    // 1 + 2 + 4 + 5 = 12 after the deletion, and 10 more make 22. The cost follows in the same
    // way: 12 at 1.25 and 10 at 2 give 35.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 22);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(),
                     1.25 * 12 + 20);
}

TEST_F(DocumentTest, ABatchOfLinesReadsItsItemsAndBalanceRowsSetWise)
{
    // 450 items, each with a balance row in the issuing store and another
    // store; every other one listed twice, one not in the master at all
    constexpr int Items = 450;
    std::vector<LineInput> lines;
    {
        db::Transaction tx({app(), stk()});
        for (int i = 0; i < Items; ++i) {
            const QString code = QString("B%1").arg(i, 3, 10, QChar('0'));
            testkind::AddItem(app(), code, 1);
            // The costs run from 1.00 for B000 to 5.49 for B449, so a line that got another item's
            // cost shows it. The 99 in store S02 would show a read from the wrong store.
            db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID, S_AVGCOST) VALUES ('S01', ?, ?)",
                     {code + "-1", 1 + i / 100.0});
            db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID, S_AVGCOST) VALUES ('S02', ?, 99)",
                     {code + "-1"});
            lines.push_back(testkind::Line(code, 1));
            if (i % 2 == 0)
                lines.push_back(testkind::Line(code, 2));
        }
        // the issuing store's other items, none of them on the document
        db::exec(stk(), "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN"
                        " WHILE (i < 2000) DO BEGIN"
                        " INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID, S_AVGCOST) VALUES ('S01', 'X' || :i, 7);"
                        " i = i + 1; END END");
        tx.commit();
    }
    // The batch now has 450 + 225 + 1 = 676 lines, the last for an item the master does not know.
    lines.push_back(testkind::Line("GONE", 1));
    const QString id = dm->NewDocument();
    // Both counters are read after the document is made, so that its own statements do not count.
    const qint64 before = db::statementsRun();
    const qint64 balanceRowsBefore = testsupport::RowsReadOf(stk(), "STK_MOVEMENT");
    ASSERT_TRUE(dm->AddLines(id, "H", lines));
    const qint64 statements = db::statementsRun() - before;
    // one insert a line and a read a slice of items, not two reads an item
    EXPECT_LT(statements, qint64(lines.size()) + Items / 4) << statements << " statements for " << lines.size() << " lines";
    // each item's balance row looked up, not the store's every row read again for each slice of items
    const qint64 balanceRows = testsupport::RowsReadOf(stk(), "STK_MOVEMENT") - balanceRowsBefore;
    // The limit is 900 rows for 450 items. Store S01 alone has at least 2,450 balance rows, so a
    // single pass over them would break it.
    EXPECT_LT(balanceRows, 2 * Items) << balanceRows << " balance rows read for " << Items << " items";

    // each line has its item's snapshot and the issuing store's cost, as read one by one
    const auto line = [&](int seqNo) {
        return db::rows(stk(), "SELECT S_PLULINKID, S_AVGCOST, S_DESC FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?",
                        {id, seqNo})
            .front();
    };
    EXPECT_EQ(line(1), (db::Row{"B000-1", 1.0, "Item B000"}));
    EXPECT_EQ(line(2), (db::Row{"B000-1", 1.0, "Item B000"})) << "an item listed twice";
    // The last line but one is B449, which is listed once because its number is odd.
    EXPECT_EQ(line(int(lines.size()) - 1), (db::Row{"B449-1", 5.49, "Item B449"}));
    // An unknown item does not stop the batch: its line is stored with the link code that was
    // passed in, but with no cost and no description.
    const db::Row missing = line(int(lines.size()));
    EXPECT_EQ(missing.at(0), "GONE-1");
    EXPECT_EQ(missing.at(1).toDouble(), 0) << "no balance row: no cost";
    EXPECT_TRUE(missing.at(2).isNull()) << "no item: no description";
}

TEST_F(DocumentTest, DeletingAnErasedDocumentTakesItsLinesAndSerials)
{
    const QString id = documentWith({1, 2});
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'P1-1', 'SN1')", {id});
    DocumentPosting posting(*dm, settings());
    // Erase moves the document to the trash and has to come first, since DeleteDocument refuses a
    // document in any other status.
    ASSERT_EQ(posting.Erase(id), PostingResult::Done);
    ASSERT_TRUE(dm->DeleteDocument(id));
    for (const char *table : {"STK_MLEDGER", "STK_SLEDGER", "STK_SLEDGER_SN"})
        EXPECT_EQ(db::scalar(stk(), QString("SELECT COUNT(*) FROM ") + table).toInt(), 0) << table;
    // The first entry, from making the document, is left out of the comparison.
    EXPECT_EQ(logActions().mid(1), (QStringList{"Trash", "Delete"}));
    // a new document given the same key inherits nothing
    db::exec(stk(), "DELETE FROM STK_REFERENCE");
    EXPECT_EQ(dm->NewDocument(), id);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt(), 0);
}

namespace {
class RepriceHooks : public testkind::AddQuantityHooks {
public:
    bool repricesLines() const override { return true; }
    std::vector<std::pair<QString, QVariant>> repriceLine(const LedgerHeader &, const LedgerLine &line,
                                                         db::Database) override
    {
        if (line.seqNo == 3)
            throw std::runtime_error("Price level not found");
        return {{"S_COST", 9.0}};
    }
};
} // namespace

// The re-pricing is one transaction: an error on the third line leaves the
// first two as they were too, and the header's totals with them.
TEST_F(DocumentTest, RefreshLinePricesReportsAnErrorAndLeavesEveryLine)
{
    auto reprice = std::make_shared<RepriceHooks>();
    // Takes the place of the hooks registered for the test kind, and comes before the module that
    // is to use them is made.
    RegisterKind(testkind::Kind(), reprice);
    TdmStkMain doc("A", sys(), app(), stk());   // now the open adjustment
    const QString id = documentWith({1, 1, 1, 1});
    // Re-pricing works on the current document of the open module, so that has to be set before
    // the call.
    doc.CurrentId = id;
    const double costTotal = db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble();
    // -1 reports a failure, and the text of the hook's exception is shown to the user; 0, as for
    // "Q" below, means that there was nothing to do.
    EXPECT_EQ(RefreshLinePrices("A"), -1);
    EXPECT_EQ(env.dialogs().last(), "Price level not found");
    std::vector<double> costs;
    for (const db::Row &r : db::rows(stk(), "SELECT S_COST FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
        costs.push_back(r.at(0).toDouble());
    EXPECT_EQ(costs, (std::vector<double>{1.25, 1.25, 1.25, 1.25}));
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), costTotal);
    EXPECT_EQ(RefreshLinePrices("Q"), 0) << "no open quotation: nothing happens";
}

TEST_F(DocumentTest, ClearAllTakesTheLinesSerialsSoANewLineInheritsNone)
{
    const QString id = documentWith({1, 2});
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'P1-1', 'SN1')", {id});
    ASSERT_TRUE(dm->ClearLines(id, "H"));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 0);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 0);
    // the next line of the same item takes number 1 again, without serials
    EXPECT_EQ(dm->AddLine(id, "H", testkind::Line("P1", 1)), 1);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt(), 0);
    // a view that no longer shows the document's status clears nothing
    env.dialogs().clear();
    // The document is still on hold, so a caller that believes it is in the trash is refused and
    // the line just added stays.
    EXPECT_FALSE(dm->ClearLines(id, "T"));
    EXPECT_EQ(env.dialogs().texts(), QStringList{DocumentChangedText});
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 1);
}
