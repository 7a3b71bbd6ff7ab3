// The error review against a sales update at another workstation: a flag is
// written only while it is still the one the review showed, so a line or
// receipt posted meanwhile is never put back to error and posted twice.
#include "tests/period/SalesFixture.h"

#include "documents/uni_StockW.h"
#include "period/dlg_SalesPreview.h"
#include "period/dm_StkUpdate.h"
#include "security/dlg_Access.h"
#include "shell/PasswordHash.h"
#include "tests/support/Races.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace salestest;

namespace {

const QString &changed() { return documents::DocumentChangedText; }

class ReviewRaceTest : public SalesTest {
protected:
    using Workstation = testsupport::Workstation<period::TdmStkUpdate>;

    // Receipt 7 in error: its one line sells a unit of N, an item nobody has
    // made yet.
    void SetUp() override
    {
        SalesTest::SetUp();
        receipt(7, day(2), "E");
        line(7, 1, day(2), {"N", 1, 10, 0, 0, 2, "NM", "E"});
        dm = std::make_unique<period::TdmStkUpdate>(sys(), app(), stk());
    }

    // Another workstation makes the item with a balance of 10 and runs the
    // sales update: the line is posted ('T'), the balance 9.
    void otherWorkstationPosts(Workstation &other)
    {
        db::exec(other.app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_STOCKPACK)"
                 " VALUES ('N', '1', 'N', 'Item N', 'BN', 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, 'NM', 'F', 'PCS')",
                 {QDate(2030, 1, 1).startOfDay()});
        db::exec(other.stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                            " VALUES ('S01', 'N', '1', 'N', 10, 1)");
        postOn(other);
    }
    period::StorePostingResult postOn(Workstation &other)
    {
        period::StorePostingInput in;
        in.store = "S01";
        in.from = QDate(2026, 3, 1);
        in.thru = QDate(2026, 3, 31);
        return period::PostStoreSales({other.sys, other.app, other.stk}, in);
    }

    std::unique_ptr<TdlgSalesPreview> openInEditMode()
    {
        ACCESS_PASSWORD_HASH = HashPassword("OPEN");
        auto w = std::make_unique<TdlgSalesPreview>(*dm, QStringList{"S01"}, QDate(2026, 3, 1), QDate(2026, 3, 31));
        w->resize(1366, 700);
        w->show();
        QTimer::singleShot(0, [] {
            ASSERT_NE(dlgAccess, nullptr);
            QTest::keyClicks(dlgAccess->Password, "OPEN");
            dlgAccess->OKBtn->click();
        });
        w->BitBtn5Click();
        w->PageControl1->setCurrentIndex(1);
        return w;
    }

    // The user presses Space on the tick of the error line's row.
    static void pressTick(QTableWidget *grid, int row)
    {
        grid->setFocus();
        grid->setCurrentCell(row, 0);
        QTest::keyClick(grid, Qt::Key_Space);
    }

    double sold() { return mv("N", "S_SALE").toDouble(); }
    double balanceOfN() { return mv("N", "S_BALANCE").toDouble(); }

    std::unique_ptr<period::TdmStkUpdate> dm;
};

bool ticked(QTableWidget *g, int row)
{
    return g->item(row, 0)->checkState() == Qt::Checked;
}

} // namespace

// The user ticks, then unticks, the line another workstation posted while
// the review showed it in error: the tick is refused with the changed-record
// text, the grids show the receipt gone from the errors, and the next sales
// update leaves the sale posted once.
TEST_F(ReviewRaceTest, ATickOverALinePostedMeanwhileIsRefusedAndTheSaleStaysPostedOnce)
{
    auto w = openInEditMode();
    ASSERT_EQ(w->errorRows().size(), 1u);
    ASSERT_EQ(w->gridError->rowCount(), 1);
    EXPECT_FALSE(ticked(w->gridError, 0));
    {
        Workstation other(env, "Till2");
        otherWorkstationPosts(other);
    }
    ASSERT_EQ(lineFlag(7, 1), "T");
    ASSERT_DOUBLE_EQ(balanceOfN(), 9);

    env.dialogs().clear();
    pressTick(w->gridError, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(env.dialogs().texts(), QStringList{changed()});
    EXPECT_EQ(lineFlag(7, 1), "T");
    EXPECT_EQ(w->errorRows().size(), 0u) << "the grids were read again";
    EXPECT_EQ(w->gridError->rowCount(), 0);
    EXPECT_EQ(w->lblStatus->text(), "Completed");
    // had the line stayed on screen, the user unticks it again
    if (w->gridError->rowCount() == 1) {
        pressTick(w->gridError, 0);
        QCoreApplication::processEvents();
    }

    const auto again = post(1, 31);
    EXPECT_EQ(lineFlag(7, 1), "T");
    EXPECT_EQ(receiptFlag(7), "T");
    EXPECT_DOUBLE_EQ(sold(), 1) << "one unit sold, posted once";
    EXPECT_DOUBLE_EQ(balanceOfN(), 9);
}

// The same tick on a line still in error is written, and unticked again,
// through the grid: the path that refuses a changed flag writes an unchanged one.
TEST_F(ReviewRaceTest, ATickAndUntickOfALineStillInErrorAreWritten)
{
    auto w = openInEditMode();
    env.dialogs().clear();
    pressTick(w->gridError, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(lineFlag(7, 1), "t");
    EXPECT_TRUE(ticked(w->gridError, 0));
    pressTick(w->gridError, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(lineFlag(7, 1), "E");
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
}

// Every flag write of the review over a receipt posted by another run since
// it was shown: refused, nothing written, and the next run posts nothing again.
TEST_F(ReviewRaceTest, EveryFlagWriteOverAReceiptPostedSinceItWasShownIsRefused)
{
    struct Case {
        const char *what;
        std::function<bool(period::TdmStkUpdate &, const period::Receipt &, const period::ReceiptLine &)> write;
    };
    const std::vector<Case> cases{
        {"receipt ticked", [](auto &m, auto &r, auto &) { return m.SaveErrorReceipt(r, "t"); }},
        {"receipt unticked", [](auto &m, auto &r, auto &) { return m.SaveErrorReceipt(r, "E"); }},
        {"line ticked", [](auto &m, auto &, auto &l) { return m.SaveLine(l, "t"); }},
        {"line unticked", [](auto &m, auto &, auto &l) { return m.SaveLine(l, "E"); }},
        {"Clear Error", [](auto &m, auto &r, auto &) { return m.ClearErrors({r}); }},
        {"Back Error", [](auto &m, auto &r, auto &) {
             period::Receipt cleared = r;
             cleared.update = "t";   // shown cleared; restored and posted since
             return m.BackErrors({cleared});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::exec(stk(), "UPDATE POS_SALES SET SALES_UPDATE = 'E' WHERE SALES_TRANSNO = 7");
        db::exec(stk(), "UPDATE POS_SALESDTL SET SDTL_UPDATE = 'E' WHERE SDTL_TRANSNO = 7");
        db::exec(app(), "DELETE FROM MAS_STOCK");
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        const std::vector<period::Receipt> shown = dm->ErrorReceipts();
        ASSERT_EQ(shown.size(), 1u);
        const std::vector<period::ReceiptLine> lines = dm->Lines(shown[0], true);
        ASSERT_EQ(lines.size(), 1u);
        {
            Workstation other(env, "Till2");
            otherWorkstationPosts(other);
        }
        ASSERT_EQ(receiptFlag(7), "T");

        EXPECT_FALSE(c.write(*dm, shown[0], lines[0]));
        EXPECT_EQ(receiptFlag(7), "T");
        EXPECT_EQ(lineFlag(7, 1), "T");
        post(1, 31);
        EXPECT_DOUBLE_EQ(sold(), 1);
    }
}

// "Clear Error" and "Back Error" pressed in the window over receipts another
// run posted: the changed-record text, no completion message, nothing written
// (not even the receipts that had not changed), the grids read again.
TEST_F(ReviewRaceTest, ClearErrorOverAReceiptPostedMeanwhileWritesNothing)
{
    receipt(8, day(3), "E");
    line(8, 1, day(3), {"GONE", 1, 10, 0, 0, 2, "NM", "E"});
    auto w = openInEditMode();
    ASSERT_EQ(w->errorRows().size(), 2u);
    {
        Workstation other(env, "Till2");
        otherWorkstationPosts(other);
    }
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(w->BitBtn6, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Clear all error records ?\r\nAre you sure ?", changed()}));
    EXPECT_EQ(receiptFlag(7), "T");
    EXPECT_EQ(receiptFlag(8), "E") << "one action, one transaction";
    EXPECT_EQ(lineFlag(8, 1), "E");
    ASSERT_EQ(w->errorRows().size(), 1u) << "read again";
    EXPECT_EQ(w->errorRows()[0].transno, 8);

    // pressed again over what it now shows, it clears the one left
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(w->BitBtn6, Qt::LeftButton);
    EXPECT_TRUE(env.dialogs().last().startsWith("Processing Completed !")) << env.dialogs().last().toStdString();
    EXPECT_EQ(receiptFlag(8), "t");
    EXPECT_EQ(lineFlag(8, 1), "t");
}

// Two workstations at once, many rounds: the review ticks and unticks the
// error line while the other runs the sales update. Whichever goes first, the
// next run leaves one unit sold.
TEST_F(ReviewRaceTest, TickAndUntickRacingASalesUpdateNeverPostTwice)
{
    testsupport::ThreadSafeDialogs dialogs;
    constexpr int Rounds = 30;
    int refused = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        db::exec(stk(), "UPDATE POS_SALES SET SALES_UPDATE = 'E' WHERE SALES_TRANSNO = 7");
        db::exec(stk(), "UPDATE POS_SALESDTL SET SDTL_UPDATE = 'E' WHERE SDTL_TRANSNO = 7");
        db::exec(app(), "DELETE FROM MAS_STOCK");
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        item("N");
        balance("N", 10);
        Workstation review(env, "Review"), poster(env, "Poster");
        period::ReceiptLine shown = review.dm->Lines(review.dm->ErrorReceipts().at(0), true).at(0);
        // the tick lands before, during or after the other's run by turns
        const auto delay = std::chrono::milliseconds(round % 10 * 20);
        testsupport::together(testsupport::guarded("review",
                                                   [&] {
                                                       std::this_thread::sleep_for(delay);
                                                       if (!review.dm->SaveLine(shown, "t")) {
                                                           ++refused;
                                                           return;
                                                       }
                                                       shown.update = "t";
                                                       review.dm->SaveLine(shown, "E");
                                                   }),
                              testsupport::guarded("sales update", [&] { postOn(poster); }));
        post(1, 31);
        EXPECT_DOUBLE_EQ(sold(), 1);
        EXPECT_DOUBLE_EQ(balanceOfN(), 9);
        EXPECT_EQ(lineFlag(7, 1), "T");
    }
    EXPECT_TRUE(dialogs.all().isEmpty()) << dialogs.all().join(" | ").toStdString();
    EXPECT_GT(refused, 0) << "no round had the sales update first";
    RecordProperty("refused", refused);
}
