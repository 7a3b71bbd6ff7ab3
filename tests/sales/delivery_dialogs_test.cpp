// The delivery's dialogs: the output-tax chooser, the commitment rebuild's
// window, the delivery's stock history and the packing status list.
#include "DeliveryFixture.h"

#include "sales/DeliveryPacking.h"
#include "sales/dlg_DeliveryInfo.h"
#include "sales/dlg_GSTAdjust.h"
#include "sales/dlg_IntrBillNoteInfo.h"
#include "sales/dlg_SendCommit.h"
#include "tests/support/RunProbe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace sales;
using documents::PostingResult;

// Drives the delivery's dialogs with simulated clicks and keys over the fixture's databases, then
// checks the texts shown, the dialog's result and the stored rows. Each test first writes the rows
// it needs, often by plain UPDATE to force a state. An answer to a question box is queued in
// env.dialogs() before the click that raises the question. Where a test asks more than once, the
// dialogs are cleared in between, so that texts() holds only the questions of the last step.
class DeliveryDialogsTest : public DeliveryFixture {};

// The factor is 1 + rate / 100 as text with two decimals, and 1.00 when TAX1 is missing or
// inactive. An exact half goes to the even digit: 6.5 gives 1.065 and so 1.06, while 7.5 gives
// 1.075 and so 1.08.
TEST_F(DeliveryDialogsTest, TaxFactorOfTax1)
{
    struct Case {
        const char *name;
        // No value means that no TAX1 row is inserted at all.
        std::optional<double> rate;
        QString active;
        QString factor;
    };
    const std::vector<Case> cases{
        {"rate 6", 6, "T", "1.06"},
        {"inactive", 6, "F", "1.00"},
        {"missing", std::nullopt, "T", "1.00"},
        {"halves to the even neighbour", 6.5, "T", "1.06"},
        {"halves up to the even neighbour", 7.5, "T", "1.08"},
    };
    for (const Case &c : cases) {
        // The "missing" case depends on this delete, as the case before it leaves a TAX1 row
        // behind.
        db::exec(app(), "DELETE FROM MAS_TAX WHERE M_CODE = 'TAX1'");
        if (c.rate)
            db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_RATE, M_ACTIVE)"
                            " VALUES ('TAX1', 'TAX1', 'O', ?, ?)",
                     {*c.rate, c.active});
        EXPECT_EQ(GstFactorText(app()), c.factor) << c.name;
    }
}

// The result is one comma-separated text: the tick as T or F, the factor, then the codes of the
// first and the second combo. It stays empty until the question is answered with Yes.
TEST_F(DeliveryDialogsTest, TaxChooserGivesItsResultOnlyOnOk)
{
    addTax("ZR", "O", "Z", 0);
    db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_RATE, M_ACTIVE)"
                    " VALUES ('TAX1', 'TAX1', 'I', 6, 'T')");
    struct Case {
        const char *name;
        bool untick;
        int answer;
        QString expected;
    };
    for (const Case &c : {Case{"ticked", false, ui::Yes, "T,1.06,SR,ZR"}, Case{"unticked", true, ui::Yes, "F,1.06,SR,ZR"},
                          Case{"answered no", false, ui::No, QString()}}) {
        TdlgGSTAdjust dlg(app());
        dlg.show();
        EXPECT_EQ(dlg.EditGST->text(), "1.06") << c.name;
        EXPECT_FALSE(dlg.EditGST->isEnabled());
        ASSERT_EQ(dlg.wwDBLookupCombo1->currentData().toString(), "SR") << c.name;
        // Only the second combo is moved, so the two codes differ and a swap of them in the result
        // would show.
        dlg.wwDBLookupCombo2->setFocus();
        QTest::keyClick(dlg.wwDBLookupCombo2, Qt::Key_Down);   // SR -> ZR
        ASSERT_EQ(dlg.wwDBLookupCombo2->currentData().toString(), "ZR") << c.name;
        // The click goes near the left edge because a check box wider than its label does not
        // react to a click in its empty part.
        if (c.untick)
            QTest::mouseClick(dlg.cbExcl_GST, Qt::LeftButton, {}, QPoint(5, dlg.cbExcl_GST->height() / 2));
        env.dialogs().clear();
        env.dialogs().answer(c.answer);
        QTest::mouseClick(dlg.bbtnOK, Qt::LeftButton);
        EXPECT_EQ(texts(), QStringList{GstAdjustQuestion}) << c.name;
        EXPECT_EQ(dlg.Result(), c.expected) << c.name;
        // Yes closes the dialog; No leaves it open with an empty result, so the user can choose
        // again.
        EXPECT_EQ(dlg.isVisible(), c.expected.isEmpty()) << c.name;
    }
    TdlgGSTAdjust cancelled(app());
    cancelled.show();
    QTest::mouseClick(cancelled.bbtnCancel, Qt::LeftButton);
    EXPECT_TRUE(cancelled.Result().isEmpty());
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(DeliveryDialogsTest, SendCommitWindowRebuildsAfterTheQuestion)
{
    DEFAULT_STORE = "S01";
    setBalance("P1-00", 10, 9);
    const QString id = delivery({{"P1", 3}});
    PackingCall c;
    c.currentItem = "P1";
    ASSERT_EQ(SendCommit(*modules.back(), id, c), PackingResult::Done);
    // Puts a wrong 9 over the commitment, so that the rebuild has something to correct.
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = 9 WHERE S_PLULINKID = 'P1-00'");
    TdlgSendCommit dlg(sys(), stk());
    // A fixed clock makes the log's last line, which holds the end time, comparable as text.
    dlg.clock = [] { return QDateTime(QDate(2026, 12, 16), QTime(5, 6, 7)); };
    dlg.show();
    // Cancel must leave both the log empty and the wrong 9 in place.
    env.dialogs().answer(ui::Cancel);
    QTest::mouseClick(dlg.BtnStart, Qt::LeftButton);
    EXPECT_TRUE(dlg.Memo1->toPlainText().isEmpty());
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 9);
    env.dialogs().clear();
    env.dialogs().answer(ui::Ok);
    QTest::mouseClick(dlg.BtnStart, Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{StartQuestion});
    EXPECT_EQ(dlg.Memo1->toPlainText(), "> CLEAR COMMIT IN\n> UPDATE COMMIT OUT > P1\n= END 16-12-26 05:06:07");
    // The 3 is the quantity of the delivery's line: the rebuild replaces the old figure, where
    // adding to it would give 12.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 3);
    EXPECT_TRUE(dlg.BtnStart->isEnabled());
}

TEST_F(DeliveryDialogsTest, HistoryOfDeliveriesAndReturns)
{
    struct Case {
        const char *name;
        bool isReturn, onlyStore, onlyCustomer;
        QString expected;
    };
    // The filter is compared as text, so the order of its conditions counts: document, status,
    // sign of the quantity, then customer, then store.
    const std::vector<Case> cases{
        {"delivery", false, false, false, "S_Document = 'D' and S_Status = 'P' and S_Qty > 0"},
        {"return", true, false, false, "S_Document = 'D' and S_Status = 'P' and S_Qty < 0"},
        {"both ticks, the customer first", false, true, true,
         "S_Document = 'D' and S_Status = 'P' and S_Qty > 0 and S_Customer = 'C1' and S_Store = 'S01'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeliveryHistoryFilter(c.isReturn, c.onlyStore, c.onlyCustomer, "S01", "C1"), c.expected) << c.name;

    // a posted delivery and a posted return of P1: each history lists its own
    const QString out = delivery({{"P1", 5}});
    ASSERT_EQ(post(out), PostingResult::Done) << shown();
    const QString back = delivery({{"P1", 1}});
    // The document is turned into a return before it is posted, with both the sub-document and a
    // negative quantity.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'DR' WHERE S_ID = ?", {back});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_QTY = -2 WHERE S_ID = ?", {back});
    ASSERT_EQ(post(back), PostingResult::Done) << shown();
    TdmSalesDocument &d = *modules.back();
    for (const auto &[id, qty, caption] :
         {std::tuple{out, 5.0, "Delivery Order - Stock History : Supply"},
          std::tuple{back, -2.0, "Delivery Order - Stock History : Return"}}) {
        // Supply or return follows from the current document, the only thing that changes between
        // the two rounds, so it is set before the dialog is built and filled.
        d.CurrentId = id;
        TdlgDeliveryInfo dlg(d, "S01");
        dlg.Fill("P1-00");
        EXPECT_EQ(dlg.windowTitle(), caption);
        db::Table &rows = dlg.tblSLedgerInfo();
        // Both posted documents hold P1, so a single row shows that the sign condition separates 5
        // from -2.
        ASSERT_EQ(rows.recordCount(), 1) << caption;
        rows.first();
        EXPECT_DOUBLE_EQ(rows["S_QTY"].asFloat(), qty);
        EXPECT_EQ(dlg.member().letter, "D");
    }
}

TEST_F(DeliveryDialogsTest, PackingListOfHeldDocuments)
{
    const QString fresh = delivery({{"P1", 1}});
    const QString ready = delivery({{"P1", 1}});
    const QString done = delivery({{"P1", 1}});
    const QString posted = delivery({{"P1", 1}});
    // The settle mark carries the packing state: R shows as Ready and C is found under Completed,
    // while the untouched document shows as Hold.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'R' WHERE S_ID = ?", {ready});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = ?", {done});
    ASSERT_EQ(post(posted), PostingResult::Done) << shown();
    const auto refNos = [&](const std::vector<PackingListRow> &rows) {
        QStringList r;
        for (const PackingListRow &row : rows)
            r << row.refNo;
        return r;
    };
    const QString rf = header(fresh, "S_REFNO").toString(), rr = header(ready, "S_REFNO").toString(),
                  rd = header(done, "S_REFNO").toString();
    // The posted delivery drops out, and the order fresh, ready, done gives the grid rows 0, 1 and
    // 2 used below.
    EXPECT_EQ(refNos(PackingList(stk(), app(), "D", "S01")), (QStringList{rf, rr, rd}));
    EXPECT_EQ(refNos(PackingList(stk(), app(), "D", "S02")), QStringList{});

    TdlgIntrBillNoteInfo dlg(stk(), app());
    dlg.ShowList("D", "S01", false);
    EXPECT_EQ(dlg.wwDBGrid2->rowCount(), 3);
    EXPECT_EQ(dlg.wwDBGrid2->item(1, 8)->text(), "Ready");
    EXPECT_EQ(dlg.wwDBGrid2->item(1, 0)->foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(dlg.wwDBGrid2->item(2, 0)->foreground().color(), QColor(Qt::gray));
    EXPECT_EQ(dlg.wwDBGrid2->item(0, 7)->text(), "Hold");
    EXPECT_EQ(dlg.wwDBGrid2->item(0, 3)->text(), "Customer C1");
    // "Completed", then "<ALL>" again, chosen by keys
    dlg.show();
    dlg.wwDBComboBox1->setFocus();
    // Four steps down from the first entry reach the fifth, so an entry added before "Completed"
    // changes this count.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(dlg.wwDBComboBox1, Qt::Key_Down);
    ASSERT_EQ(dlg.wwDBComboBox1->currentText(), "Completed");
    QTest::mouseClick(dlg.SBtnRename, Qt::LeftButton);
    ASSERT_EQ(dlg.wwDBGrid2->rowCount(), 1);
    EXPECT_EQ(dlg.wwDBGrid2->item(0, 0)->text(), rd);
    QTest::keyClick(dlg.wwDBComboBox1, Qt::Key_Home);
    QTest::mouseClick(dlg.SBtnRename, Qt::LeftButton);
    EXPECT_EQ(dlg.wwDBGrid2->rowCount(), 3);
}

// Esc, the close and a second click of Start fired while the commitments are
// rebuilt are refused: the log holds one rebuild.
TEST_F(DeliveryDialogsTest, SendCommitRefusesEscCloseAndASecondStart)
{
    DEFAULT_STORE = "S01";
    setBalance("P1-00", 10, 9);
    const QString id = delivery({{"P1", 3}});
    PackingCall c;
    c.currentItem = "P1";
    ASSERT_EQ(SendCommit(*modules.back(), id, c), PackingResult::Done);
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = 9 WHERE S_PLULINKID = 'P1-00'");
    TdlgSendCommit dlg(sys(), stk());
    dlg.clock = [] { return QDateTime(QDate(2026, 12, 16), QTime(5, 6, 7)); };
    dlg.show();
    env.dialogs().answer(ui::Ok);
    {
        // The probe must exist before the click, because the rebuild runs inside the click and has
        // ended when mouseClick returns.
        testsupport::RunProbe probe;
        QTest::mouseClick(dlg.BtnStart, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    // Counts the start question alone, whatever other texts were shown during the run.
    EXPECT_EQ(texts().filter(StartQuestion).size(), 1) << "asked once";
    EXPECT_EQ(dlg.Memo1->toPlainText(), "> CLEAR COMMIT IN\n> UPDATE COMMIT OUT > P1\n= END 16-12-26 05:06:07");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 3);
    // The refused Esc and close leave the window open, and Start can be used again once the
    // rebuild has ended.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.BtnStart->isEnabled());
}
