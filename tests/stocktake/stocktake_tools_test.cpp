// The stock-take window's bulk line tools: "Excel In", the prepared item
// entry, copy and paste, Clear All and the store exchange commands, with
// another user posting the document under the window.
#include "StockTakeFixture.h"

#include "stocktake/dlg_PdaPalmCombine.h"
#include "stocktake/dlg_StockTakeInfo.h"
#include "stocktake/frm_StockTake.h"

#include "documents/DocumentPosting.h"
#include "documents/ExcelDoc.h"
#include "documents/LineClipboard.h"
#include "documents/LineCommandChecks.h"
#include "documents/uni_StockW.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/Races.h"
#include "tests/support/RunProbe.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QTimer>
#include <atomic>

namespace {

// Each text is one sheet row: its number, the item code and the quantity, closed by a comma.
std::vector<documents::ImportRow> sheet(const QStringList &texts)
{
    std::vector<documents::ImportRow> rows;
    for (const QString &t : texts)
        rows.push_back(documents::ImportRow::parse(t));
    return rows;
}

} // namespace

// Some tests call the fixture's module dm directly, others work through the window. After open()
// dm is null, and the window's module is reached with dmStockTake().
class StockTakeToolsTest : public StockTakeTest {
protected:
    // The costs 2.5 and 1.2 reappear in the imported lines, for example 7 x 2.5 = 17.5. Both items
    // start with a balance but nothing counted.
    void SetUp() override
    {
        StockTakeTest::SetUp();
        STOCK_POST = "Y";
        addItem("P1", "NM", 2.5);
        addItem("P2", "NM", 1.2);
        setRow("P1", 4, 0, 0, "Y");
        setRow("P2", 6, 0, 0, "Y");
    }
    void TearDown() override
    {
        // The window owns a module with database connections, so it goes before the base fixture
        // is taken down. The clipboard is shared by the whole process and would otherwise carry
        // copied lines into the next test.
        form.reset();
        STOCK_POST.clear();
        documents::Clipboard().clear();
        StockTakeTest::TearDown();
    }
    TfrmStockTake &open()
    {
        // The fixture's module is dropped first and the window gets a new one, which it owns.
        // Changes made to dm before this call, such as its CurrentId, do not carry over; what was
        // written to the tables does.
        dm.reset();
        form = std::make_unique<TfrmStockTake>(std::make_unique<TdmStockTake>(sys(), app(), stk(), his()));
        form->resize(1366, 768);
        form->show();
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        // The handler is called explicitly after the row is set, so the Hold folder is selected
        // even if the row was already current.
        form->lvStockMainOLSelectItem(int(documents::Folder::Hold));
        QApplication::processEvents();
        return *form;
    }
    // The lines as "seq:code:qty:cost:costtotal".
    QStringList lines(const QString &id)
    {
        // The text is built from the stored rows, not from the window's data set, so it shows what
        // was really written. Codes are trimmed to drop any padding from the column.
        QStringList out;
        for (const db::Row &r : db::rows(stk(), "SELECT S_SEQNO, S_PLUCODE, S_QTY, S_COST, S_COSTTOTAL, S_STATUS,"
                                                " S_SEQNO_CALL, S_EXPIRED FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                                         {id}))
            out << QString("%1:%2:%3:%4:%5")
                       .arg(r.at(0).toInt())
                       .arg(r.at(1).toString().trimmed())
                       .arg(r.at(2).toDouble())
                       .arg(r.at(3).toDouble())
                       .arg(r.at(4).toDouble());
        return out;
    }
    double headerQty(const QString &id)
    {
        return db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble();
    }
    // Serials are counted by document alone, without joining the lines, so serials left behind by
    // a deleted line are still seen.
    int serialCount(const QString &id)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt();
    }
    // Another workstation: connections and a stock-take module of its own.
    struct Other {
        // The connections have names of their own but open the same database files, so this module
        // sees and makes changes as a second user would, with its own copy of the data.
        explicit Other(testsupport::TestEnv &env)
        {
            db::Database sys = db::connectDirect("CoOtherSys", env.dbFile("POSSYS"));
            db::Database app = db::connectDirect("CoOtherApp", env.dbFile("POSAPP"));
            db::Database stk = db::connectDirect("CoOtherStk", env.dbFile("POSSTK"));
            db::Database his = db::connectDirect("CoOtherHis", env.dbFile("POSHIS"));
            dm = std::make_unique<TdmStockTake>(sys, app, stk, his);
            dm->Store = "S01";
        }
        ~Other()
        {
            // The module holds the connections, so it is released before they are closed by name.
            dm.reset();
            for (const char *n : {"CoOtherSys", "CoOtherApp", "CoOtherStk", "CoOtherHis"})
                db::disconnect(n);
        }
        documents::PostingResult post(const QString &id)
        {
            // "H" is the status the document is expected to have when it is posted.
            return documents::DocumentPosting(*dm, posting()).Update(id, "H");
        }
        std::unique_ptr<TdmStockTake> dm;
    };
    std::unique_ptr<TfrmStockTake> form;
};

// Covers numbering, unknown codes, repeated codes, the header total and the progress values. Lines
// made by document() have cost 0, while imported ones take the item's cost, which tells the two
// apart in the expected texts.
TEST_F(StockTakeToolsTest, ExcelInWritesTheSheetsKnownCodesAfterTheHighestLine)
{
    struct Case {
        const char *name;
        std::vector<documents::LineInput> before;
        QStringList rows;
        QStringList expected;
        double total;
        std::vector<int> gauge;
    };
    // In the second case the total is 1 + 1 from the lines already there plus 3 + 4 + 1 imported,
    // so 10. The gauge reports each of the four rows, the skipped one too, as its index x 100 / 3
    // rounded: 0, 33, 67, 100. A single row reports nothing.
    const std::vector<Case> cases = {
        {"one row imports it", {}, {"1,P1,7,"}, {"1:P1:7:2.5:17.5"}, 7, {}},
        {"numbered after the highest line, unknown code skipped, repeats kept",
         {line("P2", 1), line("P2", 1)},
         {"1,P1,3,", "2,NOSUCH,5,", "3,P2,4,", "4,P1,1,"},
         {"1:P2:1:0:0", "2:P2:1:0:0", "3:P1:3:2.5:7.5", "4:P2:4:1.2:4.8", "5:P1:1:2.5:2.5"},
         10,
         {0, 33, 67, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = document(c.before);
        // a gap in the numbers: the next line follows the highest, not the count
        if (!c.before.empty())
            db::exec(stk(), "UPDATE STK_SLEDGER SET S_SEQNO = 2 WHERE S_ID = ? AND S_SEQNO = 2", {id});
        std::vector<int> gauge;
        env.dialogs().clear();
        const int added = dm->ExcelIn(id, sheet(c.rows), [&](int p) { gauge.push_back(p); });
        // The result counts the lines written, not the rows read: four rows with one unknown code
        // give 3.
        EXPECT_EQ(added, int(c.expected.size() - c.before.size()));
        EXPECT_EQ(lines(id), c.expected);
        EXPECT_DOUBLE_EQ(headerQty(id), c.total);
        EXPECT_EQ(gauge, c.gauge);
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
        EXPECT_EQ(dm->MaxLineSeqNo(id), int(c.expected.size()));
    }
    // the line's store, date, expiry, kind and status come from the header
    const QString id = document({});
    // The sheet brings only a code and a quantity, so the other fields checked below must be
    // filled in by the import.
    ASSERT_EQ(dm->ExcelIn(id, sheet({"1,P1,2,"})), 1);
    const db::Row r = db::rows(stk(), "SELECT S_STORE, S_DATE, S_EXPIRED, S_DOCUMENT, S_STATUS, S_SEQNO_CALL, S_BARCODE"
                                      " FROM STK_SLEDGER WHERE S_ID = ?",
                               {id})
                          .front();
    EXPECT_EQ(r.at(0).toString().trimmed(), "S01");
    EXPECT_EQ(r.at(1).toDate(), QDate(2026, 3, 14));
    EXPECT_EQ(r.at(2).toDate(), QDate(2026, 3, 14));
    EXPECT_EQ(r.at(3).toString().trimmed(), "T");
    EXPECT_EQ(r.at(4).toString().trimmed(), "H");
    EXPECT_EQ(r.at(5).toInt(), 0);
    EXPECT_EQ(r.at(6).toString().trimmed(), "BP1");
    // A document without lines gives 0, so numbering starts at 1.
    EXPECT_EQ(dm->MaxLineSeqNo("NOSUCH"), 0);
}

// An import is kept whole or not at all. A failure returns -1, leaves the lines and the header
// quantity untouched and names the row, so the user can correct the sheet and import all of it
// again.
TEST_F(StockTakeToolsTest, ARowThatStopsExcelInLeavesTheDocumentAsItWasAndIsNamed)
{
    const QString id = document({line("P2", 2)});
    const QStringList before = lines(id);
    // row 3's quantity is not a number; the rows before it are not kept
    EXPECT_EQ(dm->ExcelIn(id, sheet({"1,P1,3,", "2,P2,4,", "3,P1,abc,", "4,P2,1,"})), -1);
    EXPECT_EQ(lines(id), before);
    EXPECT_DOUBLE_EQ(headerQty(id), 2);
    // One message is shown for the whole import, not one for each row.
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().startsWith("Excel In stopped at row 3 !")) << env.dialogs().last().toStdString();
    EXPECT_TRUE(env.dialogs().last().contains("abc"));
    // a database error (here a rule of the table refusing the quantity) is named too
    db::exec(stk(), "ALTER TABLE STK_SLEDGER ADD CONSTRAINT CHK_TEST_QTY CHECK (S_QTY < 1000)");
    env.dialogs().clear();
    // 5000 is a valid number, so this row fails only when it is written. Row 1 has been handled by
    // then and must be undone as well.
    EXPECT_EQ(dm->ExcelIn(id, sheet({"1,P1,3,", "2,P2,5000,"})), -1);
    EXPECT_EQ(lines(id), before);
    EXPECT_TRUE(env.dialogs().last().startsWith("Excel In stopped at row 2 !")) << env.dialogs().last().toStdString();
    // the corrected sheet imported again counts each row once
    env.dialogs().clear();
    EXPECT_EQ(dm->ExcelIn(id, sheet({"1,P1,3,", "2,P2,4,", "3,P1,5,", "4,P2,1,"})), 4);
    // 2 from the first line plus 3 + 4 + 5 + 1 gives 15. Anything kept from the two failed imports
    // would make it higher.
    EXPECT_DOUBLE_EQ(headerQty(id), 15);
}

// Each refusal has to come before anything opens, and the exact text tells which rule applied.
TEST_F(StockTakeToolsTest, WindowCommandsRefuseWithTheirTexts)
{
    const QString id = document({});
    TfrmStockTake &w = open();
    ASSERT_EQ(w.dmStockTake().CurrentId, id);
    bool readerShown = false, entryShown = false;
    // The hooks replace the workbook reader and the entry dialog, so a flag left false shows that
    // the command stopped before reaching them.
    w.readWorkbook = [&] { readerShown = true; };
    w.showPreparedItems = [&] { entryShown = true; };

    // Copy of a document without lines
    w.Copy1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Copy Record Not Available !"});

    // no reference number: Excel In and the prepared item entry refuse
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = '' WHERE S_ID = ?", {id});
    // The row was changed behind the window, so its data sets are read again to show the empty
    // reference number.
    w.dmStockTake().RefreshDatasets();
    env.dialogs().clear();
    w.BitBtn1->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::NoReferenceText});
    EXPECT_FALSE(readerShown);
    env.dialogs().clear();
    w.PreparedItemEntry1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Not Found !\r\nReference No. not exist."});
    // with its number but no longer held
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = 'R1', S_STATUS = 'P' WHERE S_ID = ?", {id});
    // There is no refresh this time. The window last read an empty reference number, so getting
    // the "Only Hold" text rather than "Not Found" shows that the command goes by the stored row.
    env.dialogs().clear();
    w.PreparedItemEntry1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
    EXPECT_FALSE(entryShown);
}

TEST_F(StockTakeToolsTest, ExcelInFromTheWindowFillsTheLinesAndAPostedDocumentIsLeftAlone)
{
    const QString id = document({line("P2", 1)});
    TfrmStockTake &w = open();
    // The hook stands in for the reader, which hands its rows over through the shared
    // ImportRows(); the button then imports what it finds there.
    w.readWorkbook = [] { documents::ImportRows() = sheet({"1,P1,2,", "2,P2,3,"}); };
    w.BitBtn1->click();
    EXPECT_EQ(lines(id), (QStringList{"1:P2:1:0:0", "2:P1:2:2.5:5", "3:P2:3:1.2:3.6"}));
    // CEdit1 shows the number of lines, 3, and not the total quantity, which would be 1 + 2 + 3 =
    // 6.
    EXPECT_EQ(w.CEdit1->text(), "3");
    EXPECT_EQ(w.dmStockTake().tblSLedger().recordCount(), 3);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();

    // a reader closed without rows adds nothing
    w.readWorkbook = [] {};
    // The rows of the previous click must not be imported a second time when the reader brings
    // none.
    w.BitBtn1->click();
    EXPECT_EQ(lines(id).size(), 3);

    // posted and shown as posted: nothing happens, without a message
    ASSERT_EQ(documents::DocumentPosting(w.dmStockTake(), posting()).Update(id, "H"), documents::PostingResult::Done);
    // After the refresh the window itself shows the document as posted, and the button then does
    // nothing at all. A window still showing it as held gets a message instead, as the test with
    // another user checks.
    w.dmStockTake().RefreshDatasets();
    bool readerShown = false;
    w.readWorkbook = [&] { readerShown = true; };
    env.dialogs().clear();
    w.BitBtn1->click();
    EXPECT_FALSE(readerShown);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(StockTakeToolsTest, ClearAllEmptiesAHeldDocumentWithItsSerialsAndLeavesAPostedOne)
{
    const QString id = document({line("P1", 2), line("P2", 3)});
    // The serials belong to line number 1, the number that the first line imported after the
    // clearing takes again.
    addSerials(id, 1, "P1", {"A1", "A2"});
    TfrmStockTake &w = open();
    // answered No: nothing changes
    env.dialogs().answer(ui::No);
    w.ClearAllRecord1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Are you sure want to Clear All ?"});
    EXPECT_EQ(lines(id).size(), 2);
    // Yes: lines, their serials and the header quantity go
    env.dialogs().clear();
    // The answer is set before the command, because the question is asked and answered inside the
    // call.
    env.dialogs().answer(ui::Yes);
    w.ClearAllRecord1Click();
    EXPECT_TRUE(lines(id).isEmpty());
    EXPECT_EQ(serialCount(id), 0) << "a later line 1 would inherit the old serials";
    EXPECT_DOUBLE_EQ(headerQty(id), 0);
    EXPECT_EQ(w.CEdit1->text(), "0");
    // a new line numbered 1 again carries no serials
    w.readWorkbook = [] { documents::ImportRows() = sheet({"1,P1,1,"}); };
    w.BitBtn1->click();
    EXPECT_EQ(lines(id), QStringList{"1:P1:1:2.5:2.5"});
    EXPECT_EQ(serialCount(id), 0);

    // a posted document: nothing, not even the question
    ASSERT_EQ(documents::DocumentPosting(w.dmStockTake(), posting()).Update(id, "H"), documents::PostingResult::Done);
    w.dmStockTake().RefreshDatasets();
    env.dialogs().clear();
    w.ClearAllRecord1Click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // The line imported after the clearing is the one that was posted, and it must still be there.
    EXPECT_EQ(lines(id).size(), 1);
}

TEST_F(StockTakeToolsTest, PasteFollowsTheStockTakeRules)
{
    const QString source = document({line("P1", 2)}, "SOURCE");
    const QString target = document({}, "TARGET");
    TfrmStockTake &w = open();
    TdmStockTake &m = w.dmStockTake();
    // Which of the two documents is current after open() is not assumed: the row is located,
    // CurrentId set and the data sets read again, in that order, before each command that depends
    // on it.
    ASSERT_TRUE(m.tblMLedger().locate("S_ID", source));
    m.CurrentId = source;
    m.RefreshDatasets();
    w.Copy1Click();
    ASSERT_TRUE(documents::Clipboard().filled());
    ASSERT_TRUE(m.tblMLedger().locate("S_ID", target));
    m.CurrentId = target;
    m.RefreshDatasets();
    // a line being edited
    env.dialogs().clear();
    // An appended but unsaved line puts the data set into editing, which is the state Paste must
    // refuse.
    m.tblSLedger().append();
    w.Paste1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Please Save The Item First"});
    // Cancelling drops the unsaved line, so the next Paste is judged on a data set at rest and the
    // target is still empty.
    m.tblSLedger().cancel();
    EXPECT_TRUE(lines(target).isEmpty());
    // saved: pasted
    env.dialogs().clear();
    w.Paste1Click();
    EXPECT_EQ(lines(target).size(), 1) << env.dialogs().texts().join("|").toStdString();
    // into a posted document: refused
    ASSERT_EQ(documents::DocumentPosting(m, posting()).Update(target, "H"), documents::PostingResult::Done);
    // The refresh brings the posted status into the window. Paste then refuses with a text, unlike
    // Excel In and Clear All, which stay silent on a document shown as posted.
    m.RefreshDatasets();
    env.dialogs().clear();
    w.Paste1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
    EXPECT_EQ(lines(target).size(), 1);
}

TEST_F(StockTakeToolsTest, ADocumentPostedByAnotherUserUnderTheWindowKeepsItsLines)
{
    // the window read the document while it was held; another user posts it
    const QString id = document({line("P1", 2)});
    const QString second = document({line("P2", 1)}, "SECOND");
    TfrmStockTake &w = open();
    // Two held documents exist, so the first is chosen explicitly before the other user posts it.
    ASSERT_TRUE(w.dmStockTake().tblMLedger().locate("S_ID", id));
    w.dmStockTake().CurrentId = id;
    ASSERT_EQ(w.dmStockTake().ShownStatus(), "H");
    Other other(env);
    ASSERT_EQ(other.post(id), documents::PostingResult::Done);
    // The test depends on this stale copy: if the window already showed "P", the commands would
    // stop early and the check against the stored status would not be reached.
    ASSERT_EQ(w.dmStockTake().ShownStatus(), "H") << "the window still shows its copy";

    // Clear All: the lines stay, the user is told and the window refreshed
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    w.ClearAllRecord1Click();
    // The question still appears, because the window believes the document is held. The change is
    // found only when the lines are about to be cleared, and the second text reports it.
    EXPECT_EQ(env.dialogs().texts(), (QStringList{documents::ClearAllQuestionText, documents::DocumentChangedText}));
    EXPECT_EQ(lines(id).size(), 1);
    EXPECT_EQ(column("STK_SLEDGER", "S_STATUS", id), "P");

    // Excel In into the same stale copy: no held line lands in it
    w.dmStockTake().SelectFolder(documents::Folder::Hold);
    ASSERT_TRUE(w.dmStockTake().tblMLedger().locate("S_ID", second));
    w.dmStockTake().CurrentId = second;
    // The posting falls between the window reading the document and the import, so the import has
    // to check the stored status and not the one shown.
    ASSERT_EQ(other.post(second), documents::PostingResult::Done);
    env.dialogs().clear();
    w.readWorkbook = [] { documents::ImportRows() = sheet({"1,P1,5,"}); };
    w.BitBtn1->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::DocumentChangedText});
    // The line is the original P2 with quantity 1; the sheet's P1 row must not have been added.
    EXPECT_EQ(lines(second), QStringList{"1:P2:1:0:0"});
}

// Either side may win a round, so the checks accept both orders and reject only a mixture: held
// lines in a posted document, or balances that do not match the lines posted.
TEST_F(StockTakeToolsTest, ClearAllOrExcelInRacingAPostingNeverLeavesHeldLinesInAPostedCount)
{
    // Messages may be raised from either thread during the race, so dialogs that can take this are
    // put in place first.
    testsupport::ThreadSafeDialogs quiet;
    Other other(env);
    constexpr int Rounds = 6;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        // The postings of earlier rounds changed the balances, so each round starts again from the
        // same two rows.
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        setRow("P1", 4, 0, 0, "Y");
        setRow("P2", 6, 0, 0, "Y");
        const QString id = document({line("P1", 2), line("P2", 1)});
        // Even rounds race Clear All against the posting, odd rounds Excel In.
        const bool clear = round % 2 == 0;
        bool mine = false;
        documents::PostingResult theirs{};
        // Each thread uses its own module and connections. dm and other must not be shared between
        // the two functions.
        testsupport::together(
            [&] {
                // mine is true when the change was made: ClearLines says so itself, and ExcelIn by
                // a positive count, since 0 or -1 means that no lines were written.
                mine = clear ? dm->ClearLines(id, "H") : dm->ExcelIn(id, sheet({"1,P1,5,", "2,P2,1,"})) > 0;
            },
            [&] { theirs = other.post(id); });
        const QString status = column("STK_MLEDGER", "S_STATUS", id).trimmed();
        const QStringList now = lines(id);
        const int held = db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS = 'H'", {id}).toInt();
        if (status == "P") {
            ASSERT_EQ(theirs, documents::PostingResult::Done);
            EXPECT_EQ(held, 0) << "a posted count holds no held line";
            // posted after my change or with its lines kept
            if (!mine)
                EXPECT_EQ(now.size(), 2);
            // what was posted is what the balances show
            const double counted = row("P1").at(1).toDouble();
            // P1 started with a line of 2. Clearing first posts 0, importing 5 first posts 2 + 5 =
            // 7, and a change that was refused leaves 2.
            EXPECT_DOUBLE_EQ(counted, clear ? (mine ? 0 : 2) : (mine ? 7 : 2));
        } else {
            // If the document was not posted, my change must have gone through: clearing leaves no
            // lines, and the import adds two to the two already there.
            EXPECT_TRUE(mine);
            EXPECT_EQ(now.size(), clear ? 0 : 4);
        }
    }
}

// The Tools menu lists it once (the base form's entry, on F11).
TEST_F(StockTakeToolsTest, StockInformationOpensTheHistoryOfTheCurrentLinesItem)
{
    const QString id = document({line("P2", 1)});
    TfrmStockTake &w = open();
    ASSERT_EQ(w.dmStockTake().CurrentId, id);
    QString title, item;
    // The trigger below does not return while the modal dialog is open, so the timer is set first.
    // It fires in the dialog's own event loop, reads the fields and closes it. If the dialog never
    // opens, title and item stay empty and the checks fail.
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<TdlgStockTakeInfo *>(QApplication::activeModalWidget())) {
            title = dlg->windowTitle();
            item = dlg->wwDBEdit1->text();
            dlg->reject();
        }
    });
    w.StockInformation1->trigger();
    EXPECT_EQ(title, "Stock Take - Stock History");
    EXPECT_EQ(item.trimmed(), "P2");
    int listed = 0;
    // Each visible entry with this text adds 1, so a second entry would make the sum 2.
    for (QAction *a : w.Tools1->actions())
        listed += a->text() == "Stock Information" && a->isVisible();
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(w.StockInformation1->shortcut(), QKeySequence("F11"));
}

TEST_F(StockTakeToolsTest, ImportDetailsCombineOpensTheCombineOfTheWindowsStoreForAHeldDocument)
{
    // the window shows S02 (not the default store) with a held count
    dm->Store = "S02";
    // The document is made while the module is on S02, so it is not among those of S01, the store
    // the window starts with.
    const QString id = document({line("P1", 1)});
    const QString folder = env.path("Pda");
    QDir().mkpath(folder);
    // The settings name SHOP as the target, and its DESTINATION_DIR is the folder where the
    // combine looks for files.
    env.writeFile("PdaPalm.ini", "[GENERAL]\r\nDEFAULT_TARGET=SHOP\r\n[SHOP]\r\nDESTINATION_DIR=" + folder + "\r\n");
    handheld_dbf::makeTable(folder + "/Template.dbf", {});
    // One file for each store, told apart by the start of the name; only the S02 file may be
    // offered.
    handheld_dbf::makeTable(folder + "/S01-2603-100000.#dc", {handheld_dbf::row("A", 2)});
    handheld_dbf::makeTable(folder + "/S02-2603-110000.#dc", {handheld_dbf::row("B", 3)});
    TfrmStockTake &w = open();
    // The store is changed after opening, and the Hold folder is then selected again so that the
    // held document of S02 becomes current.
    w.ShowStore("S02");
    w.lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    w.lvStockMainOLSelectItem(int(documents::Folder::Hold));
    ASSERT_EQ(w.dmStockTake().CurrentId, id);

    // the command as the Tools menu offers it
    QAction *command = nullptr;
    for (QAction *a : w.Tools1->actions())
        if (a->text() == "Import Details Combine...")
            command = a;
    // The entry is found by its text and must be the window's own action, so the triggers below
    // run what a user would pick.
    ASSERT_EQ(command, w.ImportDetailsCombine1);
    ASSERT_TRUE(command->isEnabled());

    // Each trigger: what the combine showed when it opened (it is then closed),
    // or nothing when it did not open.
    const auto run = [&] {
        QStringList seen;
        // The timer is queued before the trigger, so it runs inside the combine's modal loop,
        // notes the sources and the target and closes it with BitBtn2.
        QTimer::singleShot(0, [&] {
            if (auto *dlg = dynamic_cast<stocktake::TdlgPdaPalmCombine *>(QApplication::activeModalWidget())) {
                // Only the first four characters of the target are compared, the store and its
                // dash; the rest of the name is left open.
                seen << dlg->sources() << dlg->edtTarget->text().left(4);
                dlg->BitBtn2->click();
            }
        });
        env.dialogs().clear();
        command->trigger();
        // When the command is refused no modal loop runs and the timer is still waiting. It is let
        // go here, while the variable seen, which it refers to, still exists.
        QApplication::processEvents();
        return seen;
    };
    EXPECT_EQ(run(), QStringList({"S02-2603-110000.#dc", "S02-"})) << "the window's store's files and target";
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/S02-2603-110000.#dc")) << "closing combines nothing";

    // refused as the import is: no reference, then not held; the combine stays shut
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = '' WHERE S_ID = ?", {id});
    // The combine is refused on the same two conditions as the prepared item entry, with the same
    // texts; an empty result shows that it did not open.
    w.dmStockTake().RefreshDatasets();
    EXPECT_TRUE(run().isEmpty());
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Not Found !\r\nReference No. not exist."});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = 'R1', S_STATUS = 'P' WHERE S_ID = ?", {id});
    w.dmStockTake().RefreshDatasets();
    EXPECT_TRUE(run().isEmpty());
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
}

// Esc, the close and a second click of Excel In and every other command fired
// while the sheet is written are refused: the sheet's lines are written once.
TEST_F(StockTakeToolsTest, ExcelInRefusesEscCloseAndASecondClickWhileItWrites)
{
    const QString id = document({});
    TfrmStockTake &w = open();
    w.readWorkbook = [] { documents::ImportRows() = sheet({"1,P1,2,", "2,P2,3,"}); };
    {
        // The probe is in place before the click, because its attempts have to happen while the
        // import runs. The block ends its life before the window is checked.
        testsupport::RunProbe probe;
        // A real mouse click goes the way a user's click does, so the button's enabled state
        // counts.
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(lines(id), (QStringList{"1:P1:2:2.5:5", "2:P2:3:1.2:3.6"}));
    EXPECT_TRUE(w.isVisible());
    // The refusals last only as long as the import: the window stayed open and the button can be
    // used again.
    EXPECT_TRUE(w.BitBtn1->isEnabled());
}
