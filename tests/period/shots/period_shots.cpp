// Pictures of the period windows as they open over the main window on a
// 1366 x 768 screen with the navigation bar shown: the Sales Update window
// (after a run, and scheduled), its error review, the month and year end,
// the outstanding list and the stock-take closing. For a person to look at;
// not part of the test suite (it checks nothing). The pictures go to
// $SHOTS_FOLDER, else /tmp/shots/main-window; the error listing's PDF beside
// them.
#include "tests/period/SalesFixture.h"

#include "period/dlg_SalesPreview.h"
#include "period/dlg_StkClosing.h"
#include "period/dlg_StkUpdate.h"
#include "platform/report/Report.h"
#include "shell/Clock.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "tests/support/MainWindowPictures.h"

#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace salestest;

namespace {

// The sales-update data with the main window the windows open over.
class Shots : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        env.writeFile("Register.ini", "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n");
        dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());
        window = std::make_unique<TfrmSystem>();
        window->UserCode = "U1";   // logged in: no login window at the first show
        window->UserGroup = "G1";
    }
    void TearDown() override
    {
        window.reset();
        delete dmMMGroupAccess;
        dmMMGroupAccess = nullptr;
    }
    void shoot(QWidget &w, const QString &name)
    {
        testsupport::saveDialogOverMainWindow(*window, &w, testsupport::mainWindowShot(name + ".png"));
    }
    std::unique_ptr<TfrmSystem> window;
};

} // namespace

TEST_F(Shots, SalesUpdate)
{
    store("S02", "NORTH");
    store("S03", "SOUTH");
    db::exec(sys(), "INSERT INTO MAS_REGION (M_CODE, M_DESC) VALUES ('NORTH', 'North')");
    db::exec(sys(), "INSERT INTO MAS_REGION (M_CODE, M_DESC) VALUES ('SOUTH', 'South')");
    db::exec(sys(), "UPDATE MAS_STORE SET M_SALES_UPDATE = 'T' WHERE M_CODE = 'S03'");
    item("A");
    item("B");
    for (int t = 1; t <= 6; ++t) {
        receipt(t, day(2 + t % 3));
        line(t, 1, day(2 + t % 3), {"A", 1.0 * t, 10.0 * t});
        line(t, 2, day(2 + t % 3), {t == 4 ? "GONE" : "B", 2, 7.5});
    }
    TdlgStkUpdate w;
    w.dtpFrom->setDate(QDate(2026, 3, 1));
    w.dtpThru->setDate(QDate(2026, 3, 31));
    env.dialogs().answer(ui::Yes);
    w.edtKeyword->setText("UPDATE");
    shoot(w, "SalesUpdate");
    w.Button4Click();
    shoot(w, "SalesUpdate_Run");
    w.PageControl->setCurrentIndex(1);
    shoot(w, "SalesUpdate_Log");
    w.PageControl->setCurrentIndex(0);
    w.SetSchedule(QDate(2026, 3, 31), QTime(23, 59, 59));
    w.Timer1Timer();
    shoot(w, "SalesUpdate_Scheduled");
    w.CancelSchedule();
    w.close();

    period::TdmStkUpdate dm(sys(), app(), stk());
    TdlgSalesPreview review(dm, {"S01"}, QDate(2026, 3, 1), QDate(2026, 3, 31));
    shoot(review, "SalesUpdate_Review_Selective");
    review.PageControl1->setCurrentIndex(1);
    shoot(review, "SalesUpdate_Review_Errors");
    auto listing = review.ErrorListing();
    listing->renderPdf(testsupport::mainWindowShot("SalesUpdate_ErrorListing.pdf"));
}

// The month end over three stores with a closed store and a store-by-store
// run, the year end, the outstanding list and the stock-take closing layout.
TEST_F(Shots, Closing)
{
    AppPath = env.appPath();
    store("S02");
    store("S03");
    env.writeFile("Setup.ini", "[GENERAL]\r\nMONTH_BY_STORE_Y=T\r\nFRONT_POS_SALES_TRANSACTION=1\r\n");
    db::exec(stk(), "INSERT INTO STK_PERIOD_CLOSE (S_DATE, S_STORE, S_PERIOD, S_MEMO) VALUES (?, 'S02', 'M', ?)",
             {QDate(2026, 1, 31).startOfDay(), "Store :- ('S02')\r\nPurge Until :- 31/07/2024"});
    TdlgStkMthProcess w;
    shoot(w, "MonthEnd");
    w.DateTimePicker2->setText("02/2026");
    w.SetClosingPeriod();
    w.BitBtnTick->click();
    env.dialogs().answer(ui::Yes);
    w.BitBtnOKClick();
    shoot(w, "MonthEnd_Run");
    w.PageControl->setCurrentIndex(1);
    shoot(w, "MonthEnd_Options");
    w.PageControl->setCurrentIndex(2);
    shoot(w, "MonthEnd_Log");
    w.close();

    TdlgStkYrProcess y;
    y.DateTimePicker2->setText("2025");
    y.SetClosingPeriod();
    shoot(y, "YearEnd");
    y.close();

    TdlgStkMthError list({{"ALL", "ALL", 3}}, {{"S01", "05/02/2026", 2}, {"S02", "06/02/2026", 1}}, false,
                         "28/02/2026");
    shoot(list, "MonthEnd_Outstanding");
    list.close();
    TdlgStkTAKEProcess take;
    shoot(take, "StockTakeClosing");
    take.close();
}
