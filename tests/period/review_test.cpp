// The error review: its datasets and flag mappings, "Clear Error", "Back
// Error", the password, and the "Error Sales Listing" as a PDF.
#include "tests/period/SalesFixture.h"

#include "period/dlg_SalesPreview.h"
#include "period/dm_StkUpdate.h"
#include "platform/db/Errors.h"
#include "platform/report/Report.h"
#include "security/dlg_Access.h"
#include "shell/PasswordHash.h"
#include "shell/Settings.h"
#include "tests/support/RunProbe.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace salestest;

namespace {

// Drives the error review window and its data module over five receipts whose flags cover the
// posted, error, cleared and restored states. SetUp writes the rows, open() shows the window for
// store S01 over March 2026, and password() unlocks editing. The tests then act through the window
// or call dm directly, and compare the grids with the flags read back from the database by
// receiptFlag and lineFlag.
class ReviewTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // Only A gets an item record here. X, Y and Z stay without one, so a later test can add X
        // and see its lines post while Y still fails.
        item("A");
        // 1: posted; 2: error E with an E line and a T line; 3: cleared t
        // with a t line and an E line; 4: HB error; 5: restored e
        receipt(1, day(2), "T");
        line(1, 1, day(2), {"A", 1, 10, 0, 0, 2, "NM", "T"});
        receipt(2, day(2), "E");
        line(2, 1, day(2), {"X", 1, 10, 0, 0, 2, "NM", "E"});
        line(2, 2, day(2), {"A", 1, 10, 0, 0, 2, "NM", "T"});
        receipt(3, day(3), "t");
        line(3, 1, day(3), {"X", 1, 10, 0, 0, 2, "NM", "t"});
        line(3, 2, day(3), {"Y", 1, 10, 0, 0, 2, "NM", "E"});
        receipt(4, day(3), "E", "HB");
        line(4, 1, day(3), {"X", 1, 10, 0, 0, 2, "NM", "E", "HB"});
        receipt(5, day(4), "e", "RD");
        line(5, 1, day(4), {"Z", 3, 12.5, 0, 0, 2, "NM", "e", "RD"});
        // dm belongs to the fixture and is handed to each window by reference, so the windows,
        // being locals of the test bodies, are gone before it is.
        dm = std::make_unique<period::TdmStkUpdate>(sys(), app(), stk());
    }

    std::unique_ptr<TdlgSalesPreview> open()
    {
        auto w = std::make_unique<TdlgSalesPreview>(*dm, QStringList{"S01"}, QDate(2026, 3, 1), QDate(2026, 3, 31));
        w->resize(1366, 700);
        w->show();
        return w;
    }

    // Opens the password dialog and types into it.
    void password(TdlgSalesPreview &w, const QString &typed)
    {
        // Queued before BitBtn5Click because that call returns only when the dialog has closed;
        // the timer fires inside the dialog's own event loop. The text is captured by value.
        QTimer::singleShot(0, [typed] {
            // A failed assertion here leaves only the lambda: it is recorded and the null pointer
            // is not used, but the calling test goes on.
            ASSERT_NE(dlgAccess, nullptr);
            QTest::keyClicks(dlgAccess->Password, typed);
            dlgAccess->OKBtn->click();
        });
        w.BitBtn5Click();
    }

    std::unique_ptr<period::TdmStkUpdate> dm;
};

// Column 0 carries the check box. The row has to exist, since QTableWidget::item returns null for
// a cell that was never filled.
bool ticked(QTableWidget *g, int row)
{
    return g->item(row, 0)->checkState() == Qt::Checked;
}

} // namespace

TEST_F(ReviewTest, PagesAndTheirFlagMappings)
{
    auto w = open();
    // Every receipt is listed, the HB one included, in number order: row 1 is receipt 2 and row 4
    // is receipt 5.
    ASSERT_EQ(w->gridSales->rowCount(), 5);
    EXPECT_TRUE(ticked(w->gridSales, 0)) << "first page: T ticked";
    EXPECT_FALSE(ticked(w->gridSales, 1));
    EXPECT_FALSE(ticked(w->gridSales, 2)) << "t is not T";
    // The style of column 2 tells the flags apart: red for E (receipt 2), underlined for e
    // (receipt 5), struck out for t (receipt 3).
    EXPECT_EQ(w->gridSales->item(1, 2)->foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(w->gridSales->item(4, 2)->font().underline());
    EXPECT_TRUE(w->gridSales->item(2, 2)->font().strikeOut());

    // second page: NS and RD errors only, never HB
    ASSERT_EQ(w->errorRows().size(), 2u);
    // Both kinds of open error qualify, E on receipt 2 and e on receipt 5. Receipt 3 is already
    // cleared to t and so is absent.
    EXPECT_EQ(w->errorRows()[0].transno, 2);
    EXPECT_EQ(w->errorRows()[1].transno, 5);
    EXPECT_FALSE(ticked(w->gridErrorS, 0)) << "second page: E unticked";
    EXPECT_NE(w->gridErrorS->item(0, 2)->foreground().color(), QColor(Qt::red));
    // Receipt 2 also has a T line for A; that one is left out, so the single row is its E line for
    // X.
    ASSERT_EQ(w->gridError->rowCount(), 1) << "only the error lines";
    EXPECT_EQ(w->gridError->item(0, 1)->text(), "X");
    EXPECT_EQ(w->PageControl1->tabText(1), "All Error Records : 2");

    // BitBtn6 changes its job with the page: it clears errors on page 1 and restores them on page
    // 0. Tests must select the page before pressing it.
    w->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(w->BitBtn6->text(), "Clear Error");
    EXPECT_TRUE(w->BitBtn2->isEnabled());
    w->PageControl1->setCurrentIndex(0);
    EXPECT_EQ(w->BitBtn6->text(), "Back Error");
    EXPECT_FALSE(w->BitBtn2->isEnabled());
}

TEST_F(ReviewTest, PasswordOpensEditingAndATickSavesTheReceiptWithItsLines)
{
    // The hash is made from the upper-case word and the lower-case one is accepted below, so
    // letter case does not matter.
    ACCESS_PASSWORD_HASH = HashPassword("OPEN");
    auto w = open();
    EXPECT_FALSE(w->BitBtn6->isEnabled()) << "each opening starts read-only";
    password(*w, "wrong");
    EXPECT_FALSE(w->CheckBox1->isEnabled());
    EXPECT_FALSE(w->BitBtn6->isEnabled());
    password(*w, "open");
    EXPECT_TRUE(w->CheckBox1->isChecked());
    EXPECT_TRUE(w->BitBtn6->isEnabled());

    w->PageControl1->setCurrentIndex(1);
    // Changing the check state is enough: the window saves at once, with no button pressed.
    // Receipt 2 and its E line become t, while its T line stays posted.
    w->gridErrorS->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(receiptFlag(2), "t");
    EXPECT_EQ(lineFlag(2, 1), "t");
    EXPECT_EQ(lineFlag(2, 2), "T");
    // unticking puts the receipt back to E; its lines stay t
    w->gridErrorS->item(0, 0)->setCheckState(Qt::Unchecked);
    // Unticking gives E, unlike Back Error, which turns a t receipt into e.
    EXPECT_EQ(receiptFlag(2), "E");
    EXPECT_EQ(lineFlag(2, 1), "t");
}

TEST_F(ReviewTest, ClearErrorAndBackError)
{
    ACCESS_PASSWORD_HASH = HashPassword("OPEN");
    auto w = open();
    password(*w, "OPEN");
    w->PageControl1->setCurrentIndex(1);
    // Set before the click, because the question is asked and answered inside BitBtn6Click.
    env.dialogs().answer(ui::Yes);
    w->BitBtn6Click();
    EXPECT_TRUE(env.dialogs().last().startsWith("Processing Completed !\r\nAll records updated.\r\nElapsed Time : "));
    EXPECT_EQ(receiptFlag(2), "t");
    EXPECT_EQ(lineFlag(2, 1), "t");
    // Receipt 5 started as e, so clearing takes restored errors as well as E ones.
    EXPECT_EQ(receiptFlag(5), "t");
    EXPECT_EQ(lineFlag(5, 1), "t");
    EXPECT_EQ(receiptFlag(4), "E") << "HB is not listed, so not cleared";
    EXPECT_EQ(w->errorRows().size(), 0u) << "refreshed";

    // Back Error: only t receipts, only their t lines
    w->PageControl1->setCurrentIndex(0);
    env.dialogs().answer(ui::Yes);
    w->BitBtn6Click();
    EXPECT_EQ(receiptFlag(3), "e");
    EXPECT_EQ(lineFlag(3, 1), "e");
    EXPECT_EQ(lineFlag(3, 2), "E") << "an E line of such a receipt stays E";
    EXPECT_EQ(receiptFlag(1), "T");
    EXPECT_EQ(lineFlag(1, 1), "T");
    // Receipt 2 is t only because of the clearing above, so this half of the test depends on the
    // first having run.
    EXPECT_EQ(receiptFlag(2), "e");
    EXPECT_EQ(lineFlag(2, 2), "T");

    // a restored receipt is posted by the next run
    item("X");
    // The run covers day 3 only, which holds receipts 3 and 4. Each has one X line of quantity 1,
    // hence the total of 2.
    const auto r = post(3, 3);
    EXPECT_DOUBLE_EQ(mv("X", "S_SALE").toDouble(), 2) << "its restored line and the HB receipt's error line";
    EXPECT_EQ(lineFlag(3, 1), "T");
    EXPECT_EQ(receiptFlag(3), "E") << "its other line's item is still missing";
}

TEST_F(ReviewTest, AFailingReceiptRollsTheWholePressBack)
{
    // The trigger body contains semicolons, so the script switches its terminator to ^ around it.
    // Only updates of receipt 5 are refused.
    db::runScript(stk(), "CREATE EXCEPTION E_FAIL 'refused';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER T_FAIL FOR POS_SALES BEFORE UPDATE AS BEGIN"
                         " IF (NEW.SALES_TRANSNO = 5) THEN EXCEPTION E_FAIL; END^\n"
                         "SET TERM ; ^\n");
    // Called on dm without the window, so the exception reaches the test. Receipt 2 could be
    // updated on its own; finding it still E shows that one refusal leaves no receipt cleared.
    EXPECT_THROW(dm->ClearErrors(dm->ErrorReceipts()), db::DbError);
    EXPECT_EQ(receiptFlag(2), "E");
    EXPECT_EQ(lineFlag(2, 1), "E");
}

TEST_F(ReviewTest, TheErrorListingAsPdf)
{
    // Both values are set before the listing is built, as its heading joins them into "Harbour
    // Retail (123-X)".
    LICENSEE_NAME = "Harbour Retail";
    LICENSEE_REG = "(123-X)";
    auto w = open();
    auto rpt = w->ErrorListing();
    const QString pdf = env.path("errors.pdf");
    rpt->renderPdf(pdf);
    QProcess p;
    // Needs the pdftotext tool on the path; "-" sends the text to standard output. If it cannot
    // start, waitForFinished returns false and the test stops there.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Opened without text mode, so even a difference in line endings alone fails the comparison.
    QFile shipped(DRAVLIN_REPORTS_DIR "/Misc/Sales Error.rtm");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(shipped.readAll()), QString::fromUtf8(SalesErrorLayout)) << "the built-in layout is the shipped one";
    // The two dates are those of the listed receipts, 2 and 5.
    for (const char *s : {"Error Sales Listing", "Harbour Retail (123-X)", "PERIOD : Error To Date", "CLOSE DATE", "STORE",
                          "TERMINAL", "TRANSACTION TIME", "RCPT NO", "DESCRIPTION", "QTY", "UOM", "TOTAL",
                          "02/03/2026", "04/03/2026", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(s)) << s << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("PLU\\s+CODE"))) << "the text reader joins its two blanks";
    EXPECT_TRUE(text.contains(QDate::currentDate().toString("dd/MM/yyyy"))) << "the footer's print date";
    EXPECT_FALSE(text.contains("03/03/2026")) << "HB and cleared receipts are not listed";
}

// Esc, the close and a second click of Clear Error, Refresh and the rest fired
// while the errors are cleared and while the lists are read are refused: the
// errors are cleared once and the window works on afterwards.
TEST_F(ReviewTest, ClearingAndRefreshingRefuseEscCloseAndASecondClick)
{
    ACCESS_PASSWORD_HASH = HashPassword("OPEN");
    auto w = open();
    password(*w, "OPEN");
    w->PageControl1->setCurrentIndex(1);
    // Emptied so that the counts below cover this one press only.
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    {
        SCOPED_TRACE("clear error");
        // The probe must exist before the click, because the whole clearing runs inside it.
        testsupport::RunProbe probe;
        QTest::mouseClick(w->BitBtn6, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().filter("Processing Completed !").size(), 1);
    EXPECT_EQ(env.dialogs().texts().filter("Clear all error records ?").size(), 1) << "asked once";
    EXPECT_EQ(receiptFlag(2), "t");
    EXPECT_EQ(lineFlag(2, 1), "t");
    EXPECT_EQ(receiptFlag(4), "E");
    EXPECT_EQ(w->errorRows().size(), 0u);
    {
        SCOPED_TRACE("refresh");
        env.dialogs().clear();
        testsupport::RunProbe probe;
        QTest::mouseClick(w->BitBtn4, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(w->lblStatus->text(), "Completed");
    EXPECT_TRUE(w->isVisible());
    // The commands have to be enabled again once the work ends, or the window would stay locked.
    for (QPushButton *b : {w->BitBtn1, w->BitBtn4, w->BitBtn6})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
}
