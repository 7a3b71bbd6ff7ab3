// Pictures of the Sales Update window (after a run, and scheduled) and of
// the error review at 1366 x 768, for a person to look at. Not part of the
// test suite (it checks nothing); the pictures go to /tmp/shots/46.
#include "tests/period/SalesFixture.h"

#include "period/dlg_SalesPreview.h"
#include "period/dlg_StkClosing.h"
#include "period/dlg_StkUpdate.h"
#include "platform/report/Report.h"
#include "shell/Clock.h"
#include "tests/support/WindowPictures.h"

#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace salestest;

namespace {
class Shots : public SalesTest {};
} // namespace

TEST_F(Shots, SalesUpdate)
{
    QDir().mkpath("/tmp/shots/46");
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
    w.resize(1366, 768);
    w.show();
    w.Button4Click();
    testsupport::saveAsShown(&w, "/tmp/shots/46/sales_update.png");
    w.PageControl->setCurrentIndex(1);
    testsupport::saveAsShown(&w, "/tmp/shots/46/sales_update_log.png");
    w.PageControl->setCurrentIndex(0);
    w.SetSchedule(QDate(2026, 3, 31), QTime(23, 59, 59));
    w.Timer1Timer();
    testsupport::saveAsShown(&w, "/tmp/shots/46/sales_update_scheduled.png");
    w.CancelSchedule();

    period::TdmStkUpdate dm(sys(), app(), stk());
    TdlgSalesPreview review(dm, {"S01"}, QDate(2026, 3, 1), QDate(2026, 3, 31));
    review.resize(1366, 768);
    review.show();
    testsupport::saveAsShown(&review, "/tmp/shots/46/review_selective.png");
    review.PageControl1->setCurrentIndex(1);
    testsupport::saveAsShown(&review, "/tmp/shots/46/review_errors.png");
    auto listing = review.ErrorListing();
    listing->renderPdf("/tmp/shots/46/error_listing.pdf");
}

// The month end over three stores with a closed store and a store-by-store
// run, the year end, the outstanding list and the stock-take closing layout;
// the pictures go to /tmp/shots/51.
TEST_F(Shots, Closing)
{
    QDir().mkpath("/tmp/shots/51");
    AppPath = env.appPath();
    store("S02");
    store("S03");
    env.writeFile("Setup.ini", "[GENERAL]\r\nMONTH_BY_STORE_Y=T\r\nFRONT_POS_SALES_TRANSACTION=1\r\n");
    db::exec(stk(), "INSERT INTO STK_PERIOD_CLOSE (S_DATE, S_STORE, S_PERIOD, S_MEMO) VALUES (?, 'S02', 'M', ?)",
             {QDate(2026, 1, 31).startOfDay(), "Store :- ('S02')\r\nPurge Until :- 31/07/2024"});
    TdlgStkMthProcess w;
    w.resize(1366, 768);
    w.show();
    w.DateTimePicker2->setText("02/2026");
    w.SetClosingPeriod();
    w.BitBtnTick->click();
    env.dialogs().answer(ui::Yes);
    w.BitBtnOKClick();
    testsupport::saveAsShown(&w, "/tmp/shots/51/month_end.png");
    w.PageControl->setCurrentIndex(1);
    testsupport::saveAsShown(&w, "/tmp/shots/51/month_end_options.png");
    w.PageControl->setCurrentIndex(2);
    testsupport::saveAsShown(&w, "/tmp/shots/51/month_end_log.png");
    w.close();

    TdlgStkYrProcess y;
    y.resize(1366, 768);
    y.show();
    y.DateTimePicker2->setText("2025");
    y.SetClosingPeriod();
    testsupport::saveAsShown(&y, "/tmp/shots/51/year_end.png");
    y.close();

    TdlgStkMthError list({{"ALL", "ALL", 3}}, {{"S01", "05/02/2026", 2}, {"S02", "06/02/2026", 1}}, false,
                         "28/02/2026");
    list.show();
    testsupport::saveAsShown(&list, "/tmp/shots/51/outstanding.png");
    TdlgStkTAKEProcess take;
    take.resize(1366, 768);
    take.show();
    testsupport::saveAsShown(&take, "/tmp/shots/51/stock_take_closing.png");
}
