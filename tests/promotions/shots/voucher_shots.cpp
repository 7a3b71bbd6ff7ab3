// Pictures of the voucher window, its range generator and usage update, the
// customer point adjustment and the loyalty export windows, inside the main
// window at 1366 x 768, for a person to look at. Not part of the test suite
// (it checks nothing); the pictures go to $SHOTS_FOLDER or
// /tmp/shots/main-window.
#include "promotions/dlg_Voucher.h"
#include "promotions/frm_BL.h"
#include "promotions/frm_PointChange.h"
#include "promotions/frm_Voucher.h"

#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WindowPictures.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

namespace {

// Fills the test databases with a small shop's data and then photographs each window in turn.
// SetUp signs a clerk in and inserts all rows before the test body opens anything, so the lists
// have something to show. The single test then opens one window, saves its pictures, drives it to
// further states through its own handlers, and closes it before the next opens. The three voucher
// dialogs borrow the voucher window's connection, and one also its table, so that window has to
// stay open until they are gone.
class VoucherShots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        window->UserCode = "ANN";
        window->UserGroup = "CLERK";
        grant({"PROMON"});
        BeginSession(window->UserCode, window->UserGroup);
        DEFAULT_STORE = "S01";
        LISTING = env.path("Listing");
        const db::Database stk = env.db("POSSTK");
        const QStringList refs{"XMAS 2024", "New Year", "Staff", "Loyalty"};
        // Used counts run 0 to 5 over a total of 5, so balances run 5 down to 0, and the vouchers
        // with nothing left (the 6th, 12th, 18th and 24th) are marked "C". The first identifier is
        // "99000" + "01" + "01250" = 990000101250.
        for (int i = 0; i < 24; ++i)
            db::exec(stk,
                     "INSERT INTO MAS_VOUCHER (M_ID, M_REFERENCE, M_AMOUNT, M_TOTAL_COUNT, M_USED_COUNT,"
                     " M_BALANCE_COUNT, M_CHECK_EXPIRY, M_DATE_EXPIRY, M_STATUS, M_STORE, M_LINKING) VALUES (?, ?, ?,"
                     " 5, ?, ?, 'T', ?, ?, 'S01', 'F')",
                     {QString("99000%1").arg(i + 1, 2, 10, QChar('0')) + "01250", refs[i % 4], 12.5, i % 6,
                      5 - i % 6, QDateTime(QDate(2025, 3, 31), QTime(0, 0)), i % 6 == 5 ? "C" : "T"});
        // One payment for each of the first twelve vouchers. Those with i = 0, 3, 6 and 9 are
        // already flagged "T" as counted, which leaves eight for the usage update. The close date
        // is midnight of the machine's current day, not a fixed date.
        for (int i = 0; i < 12; ++i)
            db::exec(stk,
                     "INSERT INTO POS_PAYMENT (PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE,"
                     " PYMT_PAYAMT, PYMT_VCTYPE, PYMT_VCID, PYMT_VCREFNO, PYMT_VCUPDATE, PYMT_STATUS) VALUES ('S01',"
                     " 'C1', ?, 1, ?, 12.5, 'VC', ?, 'XMAS 2024', ?, 'NS')",
                     {100 + i, QDateTime(QDate::currentDate(), QTime(0, 0)),
                      QString("99000%1").arg(i + 1, 2, 10, QChar('0')) + "01250", i % 3 ? "F" : "T"});
        const db::Database app = env.db("POSAPP");
        for (int i = 0; i < 6; ++i)
            db::exec(app, "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_STATUS) VALUES (?, ?, '10')",
                     {QString("C%1").arg(i + 1, 4, 10, QChar('0')), QString("Customer number %1").arg(i + 1)});
        // No column list is given, so the values must match the table's columns in number and
        // order. The codes C0001 to C0006 are those of the customers inserted above into the other
        // database; the points run from 10 to 60.
        for (int i = 0; i < 6; ++i)
            db::exec(stk,
                     "INSERT INTO AR_CUSTOMER_POINT_ADJ VALUES (?, 'S01', ?, 'ANN', ?, 'Goodwill', CURRENT_TIMESTAMP)",
                     {QDateTime(QDate::currentDate(), QTime(0, 0)), QString("C%1").arg(i + 1, 4, 10, QChar('0')),
                      10.0 * (i + 1)});
        db::exec(app, "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('POINT', 'Goodwill')");
        db::exec(app,
                 "INSERT INTO MAS_BL_SETUP (M_STORE, M_DATEFROM, M_DATETO, M_PLULINKID, M_ACTIVE, M_PLUCODE,"
                 " M_XPOINTS, M_RCPTMINSPEND) VALUES ('S01', ?, ?, '', 'T', '', 3, 50)",
                 {QDateTime(QDate(2024, 6, 1), QTime(0, 0)), QDateTime(QDate(2024, 6, 30), QTime(0, 0))});
    }
};

} // namespace

TEST_F(VoucherShots, Windows)
{
    using testsupport::mainWindowShot;
    auto *voucher = new TfrmVoucher;
    testsupport::shootInMainWindow(*window, *window->mdi(), voucher, mainWindowShot("Voucher"));
    {
        TdlgVoucherAddRange dlg(voucher->coVoucheSTK(), {}, window.get());
        // Twelve numbers from 9900101 end at 9900112, clear of the seeded 9900001 to 9900024, so
        // no identifier of this range is already taken.
        QTest::keyClicks(dlg.Edit1, "9900101");
        QTest::keyClicks(dlg.Edit2, "Spring");
        QTest::keyClicks(dlg.Edit4, "1");
        QTest::keyClicks(dlg.Edit5, "12");
        testsupport::saveDialogOverMainWindow(*window, &dlg, mainWindowShot("Voucher_AddRange_Step1.png"));
        // A refused field would leave the dialog on Step 1, and the second picture would then show
        // Step 1 again without any failure.
        dlg.BitBtn1Click();
        testsupport::saveDialogOverMainWindow(*window, &dlg, mainWindowShot("Voucher_AddRange_Step2.png"));
    }
    {
        TdlgVoucherRangeCopy dlg(voucher->coVoucheSTK(), voucher->tblVouche(), {}, window.get());
        testsupport::saveDialogOverMainWindow(*window, &dlg, mainWindowShot("Voucher_RangeCopy.png"));
    }
    {
        TdlgVoucherUpdate dlg(voucher->coVoucheSTK(), window.get());
        testsupport::saveDialogOverMainWindow(*window, &dlg, mainWindowShot("Voucher_Update.png"));
    }
    voucher->close();

    auto *points = new TfrmPointChange;
    testsupport::shootInMainWindow(*window, *window->mdi(), points, mainWindowShot("PointChange"));
    points->bbtnNewClick();
    // The log lines are written by hand to show the memo with text in it; no duplicate check has
    // run.
    points->Memo_ErrLog->appendPlainText("ErrorLog:-");
    points->Memo_ErrLog->appendPlainText("1) Point ADJ Duplicate Found");
    testsupport::saveAsShown(window.get(), mainWindowShot("PointChange_Adjust.png"));
    points->close();

    auto *bl = new TfrmBL;
    testsupport::shootInMainWindow(*window, *window->mdi(), bl, mainWindowShot("BonusLink"));
    bl->PageControl1->setCurrentIndex(1);
    testsupport::saveAsShown(window.get(), mainWindowShot("BonusLink_Setting.png"));
    bl->close();
}
