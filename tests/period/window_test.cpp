// The Sales Update window: a run with its checks, messages, rerun passes and
// log file; Check Date and Locking Reset; the scheduled start on the test
// clock; the subtotal-discount setting as loaded at start-up.
#include "tests/period/SalesFixture.h"

#include "period/SalesUpdateRun.h"
#include "period/UpdateLog.h"
#include "period/dlg_StartSchedule.h"
#include "period/dlg_StkUpdate.h"
#include "platform/db/Connection.h"
#include "shell/Clock.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "tests/support/RunProbe.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace salestest;

namespace {

// Runs the Sales Update window against a test database and a clock that the tests move by hand.
// SetUp leaves one receipt of 2 March selling two of A, so a posted run shows as an S_SALE of 2
// and a refused one as 0. The log's file name, its time stamps and the schedule's ticks all follow
// the fixture's clock, which makes their exact text testable.
class SalesWindowTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // One extra pass of each kind. Tests that need other counts rewrite the file before they
        // call open().
        env.writeFile("Setup.ini", "[GENERAL]\nRERUN_SALES_UPDATE=1\nRERUN_SALES_UPDATE_BYDATE=1\n");
        clock = QDateTime(QDate(2026, 3, 10), QTime(9, 30, 0));
        // The lambda reads the member at each call, so assigning to clock later moves the time the
        // program sees.
        SetClockForTests([this] { return clock; });
        item("A");
        receipt(1, day(2));
        line(1, 1, day(2), {"A", 2});
    }
    // The installed lambda holds this fixture's address, so it has to be removed before the
    // fixture is destroyed; otherwise a later reader of the clock would go through a dangling
    // pointer.
    void TearDown() override { SetClockForTests({}); }

    // The period of 1 to 10 March takes in the receipt of day 2 and ends on the clock's own day.
    std::unique_ptr<TdlgStkUpdate> open()
    {
        auto w = std::make_unique<TdlgStkUpdate>();
        w->resize(1366, 700);
        w->show();
        w->dtpFrom->setDate(QDate(2026, 3, 1));
        w->dtpThru->setDate(QDate(2026, 3, 10));
        return w;
    }
    // Cleared first because keyClicks adds to the text already in the box.
    void type(TdlgStkUpdate &w, const QString &keyword)
    {
        w.edtKeyword->clear();
        QTest::keyClicks(w.edtKeyword, keyword);
    }
    // Reads the log of the clock's current day, with entries of both kinds, and keeps the message,
    // the column after date, time and store. A missing file gives an empty list, so a check that
    // something is absent passes then too.
    QStringList logMessages()
    {
        QStringList out;
        const auto rows = period::ReadUpdateLog(period::UpdateLogPath(env.appPath(), clock.date()), false);
        if (rows)
            for (const auto &r : *rows)
                out << r.columns.value(3);
        return out;
    }

    QDateTime clock;
};

} // namespace

TEST_F(SalesWindowTest, ARunAsksConfirmsPostsAndLogs)
{
    auto w = open();
    EXPECT_EQ(w->lblTotalStore->text(), "Total Store: 1");
    EXPECT_EQ(w->lvStore->topLevelItem(0)->checkState(0), Qt::Checked);

    // refusals, each before anything is posted
    w->BitBtn10Click();
    // BitBtn10Click has just unticked every store, and BitBtn9Click below ticks them again for the
    // next check.
    w->Button4Click();
    EXPECT_EQ(env.dialogs().last(), "No Store Specified !\r\nPlease select at least one store.");
    w->BitBtn9Click();
    // The start, 11 March, now lies after the end, 10 March.
    w->dtpFrom->setDate(QDate(2026, 3, 11));
    w->Button4Click();
    EXPECT_EQ(env.dialogs().last(), "Date Range Defined Error !\r\nPlease re-define the date range again.");
    w->dtpFrom->setDate(QDate(2026, 3, 1));
    // Emptied so that the next check can prove the wrong keyword raised no message at all.
    env.dialogs().clear();
    type(*w, "updat");
    w->Button4Click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "a wrong keyword stops without a word";
    env.dialogs().answer(ui::No);
    // Lower case is accepted, while "updat", one letter short, was not. The answer No then leaves
    // the balance at 0.
    type(*w, "update");
    w->Button4Click();
    EXPECT_EQ(env.dialogs().last(),
              "Are you sure to update the sales which period show as below ?\r\n\r\nPeriod : 01/03/2026 - 10/03/2026");
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 0);

    // Enter in the keyword box runs it
    env.dialogs().answer(ui::Yes);
    type(*w, "update");
    QTest::keyClick(w->edtKeyword, Qt::Key_Return);
    EXPECT_TRUE(env.dialogs().last().startsWith(
        "Processing Completed !\r\nAll records updated.\r\nTotal Elapsed Time : "));
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 2);
    // The run empties the box, so the keyword has to be typed again for every further run.
    EXPECT_EQ(w->edtKeyword->text(), "");
    EXPECT_EQ(w->edtUpdated->text(), "1");
    // This is the date of the receipt posted, not the clock's 10 March and not the end of the
    // period.
    EXPECT_EQ(w->lvStore->topLevelItem(0)->text(TdlgStkUpdate::ColLastUpdate), "02/03/2026");
    EXPECT_EQ(w->lvStore->topLevelItem(0)->checkState(0), Qt::Checked) << "every row ticked again";

    // the file: kind, mm-dd-yyyy, hh:mm:ss AMPM, store, message, record
    QFile file(period::UpdateLogPath(env.appPath(), clock.date()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // The closing comma is the empty record field; the entry checked next has 1 in that place.
    EXPECT_EQ(lines.value(0), "0,03-10-2026,09:30:00 AM,S01,Consolidate Sales Period : 01/03/2026 - 10/03/2026,");
    EXPECT_TRUE(lines.contains("0,03-10-2026,09:30:00 AM,S01,Update Stock Inventory/Movement,1"));
    // Setup.ini asks for a rerun of each kind, so this shows that the passes run only when a store
    // has failed.
    EXPECT_FALSE(logMessages().join("|").contains("RERUN")) << "no rerun pass when every store completed";
    EXPECT_TRUE(logMessages().contains("Total Store : 1"));
    // The receipt's quantity is 2, so the average of 1.00 does not count units sold.
    EXPECT_TRUE(logMessages().contains("Avg Sales/Store : 1.00"));

    // the viewer reads it back; "Error Log" keeps kind 1 only
    w->dtpLog->setDate(clock.date());
    w->cxButton3Click();
    // Each line of the file becomes one row of the viewer when no filter is set.
    EXPECT_EQ(w->lvLog->topLevelItemCount(), lines.size());
    EXPECT_EQ(w->lvLog->topLevelItem(0)->text(1), "09:30:00 AM");
    w->chkErrorLog->setChecked(true);
    w->cxButton3Click();
    // A run without failures writes no entry of kind 1, so the filtered list is empty.
    EXPECT_EQ(w->lvLog->topLevelItemCount(), 0);
    w->dtpLog->setDate(QDate(2026, 3, 9));
    w->cxButton3Click();
    EXPECT_EQ(env.dialogs().last(),
              "Logfile not found !\n\r" + period::UpdateLogPath(env.appPath(), QDate(2026, 3, 9)));
}

TEST_F(SalesWindowTest, AStoreFailingEveryPassIsTriedOnePlusNPlusMTimes)
{
    store("S02");
    item("B");
    receipt(2, day(3), "N", "NS", "S02");
    line(2, 1, day(3), {"B", 1}, "S02");
    // The trigger refuses both inserts and updates, so S02 fails whether or not its balance row
    // exists, while S01 posts normally.
    db::runScript(stk(), "CREATE EXCEPTION E_FAIL 'refused';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER T_FAIL FOR STK_MOVEMENT BEFORE INSERT OR UPDATE AS BEGIN"
                         " IF (NEW.S_STORE = 'S02') THEN EXCEPTION E_FAIL; END^\n"
                         "SET TERM ; ^\n");
    env.writeFile("Setup.ini", "[GENERAL]\nRERUN_SALES_UPDATE=2\nRERUN_SALES_UPDATE_BYDATE=1\n");
    auto w = open();
    env.dialogs().answer(ui::Yes);
    type(*w, "UPDATE");
    w->Button4Click();
    const QStringList log = logMessages();
    // One entry for each attempt: the first pass, two under RERUN_SALES_UPDATE=2 and one under
    // RERUN_SALES_UPDATE_BYDATE=1, four in all.
    EXPECT_EQ(log.filter("Update Denied").size(), 1 + 2 + 1);
    EXPECT_TRUE(log.contains("=========== RERUN (1) ==========="));
    EXPECT_TRUE(log.contains("=========== RERUN (2) ==========="));
    EXPECT_TRUE(log.contains("=========== RERUN STK_DATE_UPDATE (1) ==========="));
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 2) << "the other store posted once";
    // The flag is back at F, so a store that failed is not left locked.
    EXPECT_EQ(salesFlag("S02"), "F");

    // the end names the store not posted, never "All records updated."
    EXPECT_TRUE(env.dialogs().last().startsWith(
        "Processing Completed !\r\nStore(s) not updated : S02\r\nTotal Elapsed Time : "))
        << env.dialogs().last().toStdString();

    // the engine's message (several lines) is one entry of one line, read
    // back whole by the viewer's "Error Log"
    QFile file(period::UpdateLogPath(env.appPath(), clock.date()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Every line must begin with a kind and a time stamp. A message that kept its line breaks
    // would leave a line without them and fail here.
    for (const QString &l : lines)
        EXPECT_TRUE(QRegularExpression("^[01],03-10-2026,09:30:00 AM,").match(l).hasMatch()) << l.toStdString();
    w->dtpLog->setDate(clock.date());
    w->chkErrorLog->setChecked(true);
    w->cxButton3Click();
    // Asserted, not just expected, because the loop below reads rows 0 to 3. The four are the same
    // four denied attempts.
    ASSERT_EQ(w->lvLog->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const QString message = w->lvLog->topLevelItem(i)->text(3);
        EXPECT_TRUE(message.startsWith("EDatabaseError Error - Update Denied - ")) << message.toStdString();
        // The exception's text and the trigger's name are both looked for, so a message cut at its
        // first line break would be noticed.
        EXPECT_TRUE(message.contains("refused") && message.contains("T_FAIL")) << message.toStdString();
        EXPECT_EQ(w->lvLog->topLevelItem(i)->text(2), "S02");
    }
}

// Calls the log functions directly with the time given in each entry, so neither a window nor the
// test clock takes part.
TEST(SalesUpdateLog, AMessageWithLineBreaksOrCommasIsOneEntryReadBackWhole)
{
    testsupport::TestEnv env(false);
    const QString path = period::UpdateLogPath(env.appPath(), QDate(2026, 3, 10));
    const QDateTime at(QDate(2026, 3, 10), QTime(14, 5, 0));
    // Each line break becomes one blank, with \r\n counting as one break, and the break at the end
    // is dropped. The comma survives although commas also separate the fields of the file.
    period::AppendUpdateLog(path, {1, "S01", "first\r\nsecond\nthird, with a comma\r\n", "7", at});
    period::AppendUpdateLog(path, {0, "", "plain", "", at});
    const auto rows = period::ReadUpdateLog(path, false);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    // The kind is not among the columns; they start with the date. 14:05 is written on the
    // twelve-hour clock as 02:05:00 PM.
    EXPECT_EQ(rows->at(0).columns,
              QStringList({"03-10-2026", "02:05:00 PM", "S01", "first second third, with a comma", "7"}));
    // An empty store and an empty record keep their places, so the message is found in column 3
    // here as well.
    EXPECT_EQ(rows->at(1).columns, QStringList({"03-10-2026", "02:05:00 PM", "", "plain", ""}));
}

TEST(SalesUpdateEnd, TheMessageNamesTheStoresNotPosted)
{
    // The second argument is in seconds: 65 gives 00:01:05. An empty list selects the "All records
    // updated." wording.
    EXPECT_EQ(period::CompletedText({}, 65), "Processing Completed !\r\nAll records updated.\r\nTotal Elapsed Time : 00:01:05");
    EXPECT_EQ(period::CompletedText({"S02", "S07"}, 65),
              "Processing Completed !\r\nStore(s) not updated : S02, S07\r\nTotal Elapsed Time : 00:01:05");
}

TEST_F(SalesWindowTest, NonNumericRerunSettingStillEndsTheRunProperly)
{
    env.writeFile("Setup.ini", "[GENERAL]\nRERUN_SALES_UPDATE=x\n");
    auto w = open();
    env.dialogs().answer(ui::Yes);
    type(*w, "UPDATE");
    w->Button4Click();
    const QStringList texts = env.dialogs().texts();
    // The next line reads the last message but one, so at least two have to be there. The
    // completion message comes first and the conversion error after it, with the sale already
    // posted.
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts[texts.size() - 2].startsWith("Processing Completed !"));
    EXPECT_EQ(texts.last(), "'x' is not a valid integer value");
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 2);
}

TEST_F(SalesWindowTest, CheckDateAndLockingReset)
{
    store("S02");
    // The only receipt of S02 is already posted, so Check Date has no date to show for it and must
    // leave the cell alone. The text "kept" makes an overwrite visible.
    receipt(5, day(1), "T", "NS", "S02");
    auto w = open();
    w->lvStore->topLevelItem(1)->setText(TdlgStkUpdate::ColCheckDate, "kept");
    env.dialogs().answer(ui::Yes);
    w->cxButton4Click();
    EXPECT_EQ(w->lvStore->topLevelItem(0)->text(TdlgStkUpdate::ColCheckDate), "02/03/2026");
    EXPECT_EQ(w->lvStore->topLevelItem(1)->text(TdlgStkUpdate::ColCheckDate), "kept");
    EXPECT_EQ(env.dialogs().last(), "[CHECK] date finish.");

    db::exec(sys(), "UPDATE MAS_STORE SET M_SALES_UPDATE = 'T' WHERE M_CODE = 'S02'");
    // The lock was set straight in the database, so the list has to be read again before the row
    // turns red.
    w->ListStore();
    EXPECT_EQ(w->lvStore->topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
    env.dialogs().answer(ui::Yes);
    w->cxButton5Click();
    EXPECT_EQ(env.dialogs().texts().filter("Are you sure want to reset the locking ?").size(), 1);
    EXPECT_EQ(env.dialogs().last(), "Reset Done !");
    // Checked in both places: the reset must reach the database and also the list on screen.
    EXPECT_EQ(salesFlag("S02"), "F");
    EXPECT_EQ(w->lvStore->topLevelItem(1)->text(TdlgStkUpdate::ColLocked), "F");
}

// Esc, the close and every command fired while Check Date fills the list are
// refused; the dates are shown and the window works on afterwards.
TEST_F(SalesWindowTest, CheckDateRefusesEscCloseAndASecondClick)
{
    store("S02");
    auto w = open();
    env.dialogs().answer(ui::Yes);
    {
        // Put in place before the click, since Check Date runs to its end inside it.
        testsupport::RunProbe probe;
        QTest::mouseClick(w->cxButton4, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().filter("Are you sure want to [CHECK] date ?").size(), 1) << "asked once";
    EXPECT_EQ(env.dialogs().last(), "[CHECK] date finish.");
    EXPECT_EQ(w->lvStore->topLevelItem(0)->text(TdlgStkUpdate::ColCheckDate), "02/03/2026");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->cxButton4->isEnabled());
    EXPECT_TRUE(w->Button4->isEnabled());
}

TEST_F(SalesWindowTest, TheScheduleFiresAtItsSecondAndMovesOnADay)
{
    env.writeFile("Setup.ini", "[GENERAL]\nCALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT=T\n");
    LoadSettings(env.appPath());   // start-up: the stock setup dialog never opened
    AppPath = env.appPath();
    EXPECT_EQ(CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT, "T");
    // With the setting on, the subtotal discount comes off the amount, 30 - 5 = 25, and is added
    // to the line's discount, 0 + 5 = 5, as the checks after the run expect.
    db::exec(stk(), "UPDATE POS_SALESDTL SET SDTL_NETPRICE = 30, SDTL_DISCSUBTOTAL = 5");
    // No wait before the schedule window closes. The member is static, so the value stays for
    // later tests until one sets it again.
    TdlgStartSchedule::closePauseMs = 0;
    auto w = open();

    // Cancel empties the keyword box
    type(*w, "typed");
    // Queued first because cxButton2Click returns only after the schedule window has closed. That
    // window is a child of w, which is how findChild reaches it.
    QTimer::singleShot(0, [&] { w->findChild<TdlgStartSchedule *>()->bbtnCancel->click(); });
    w->cxButton2Click();
    EXPECT_FALSE(w->ScheduleOn);
    EXPECT_EQ(w->edtKeyword->text(), "");

    QTimer::singleShot(0, [&] {
        auto *d = w->findChild<TdlgStartSchedule *>();
        d->dtpDate->setDate(QDate(2026, 3, 10));
        d->dtpTime->setTime(QTime(23, 59, 59));
        d->bbtnOK->click();
    });
    w->cxButton2Click();
    ASSERT_TRUE(w->ScheduleOn);
    EXPECT_TRUE(w->Timer1->isActive());
    // A coarse Qt timer may drift by some percent of its interval and step over a second. The
    // schedule starts only on its exact second, so a tick that skipped it would lose that day's
    // run.
    EXPECT_EQ(w->Timer1->timerType(), Qt::PreciseTimer);
    w->Timer1->stop();   // the test's clock drives the ticks
    EXPECT_EQ(w->cxButton2->text(), "Stop");
    EXPECT_FALSE(w->Button4->isEnabled());
    // The date and time picked in the schedule window appear here as the next start.
    EXPECT_EQ(w->lblNextSchedule->text(), "10/03/2026 23:59:59");
    w->close();
    EXPECT_TRUE(w->isVisible()) << "no closing while scheduled";

    clock = QDateTime(QDate(2026, 3, 10), QTime(23, 59, 58));
    // One second early: the tick refreshes the clock label but must not post.
    w->Timer1Timer();
    EXPECT_EQ(w->lblClock->text(), "10/03/2026 23:59:58");
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 0) << "not yet";
    clock = clock.addSecs(1);
    // Emptied so that whatever the scheduled run might show would be caught.
    env.dialogs().clear();
    w->Timer1Timer();
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 2);
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE_AMT").toDouble(), 25) << "n - s with the setting on";
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE_DISC").toDouble(), 5) << "d + s";
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "no question and no final message while scheduled";
    // After the run the date moves from 10 to 11 March and the time stays. The end of the period
    // moves with it, so the next run takes in the new day.
    EXPECT_EQ(w->ScheduleDate, QDate(2026, 3, 11));
    EXPECT_EQ(w->lblNextSchedule->text(), "11/03/2026 23:59:59");
    EXPECT_EQ(w->dtpThru->date(), QDate(2026, 3, 11));
    EXPECT_FALSE(w->Button4->isEnabled());

    // a missed second never fires
    clock = QDateTime(QDate(2026, 3, 12), QTime(0, 0, 1));
    // The clock is now two seconds past the next start. The tick neither catches up nor moves the
    // schedule on, so the label stays as it was.
    w->Timer1Timer();
    EXPECT_EQ(w->lblNextSchedule->text(), "11/03/2026 23:59:59");

    // The same button starts and stops. Stopping gives back the manual run and lets the window
    // close.
    w->cxButton2Click();   // Stop
    EXPECT_FALSE(w->ScheduleOn);
    EXPECT_TRUE(w->Button4->isEnabled());
    w->close();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(SalesWindowTest, OpenedFromItsCommandItDisablesEveryOtherWindowUntilClosed)
{
    QWidget mainWindow;
    mainWindow.show();
    // The registration has to come first, since CreateFeature finds the window by its name. The
    // unique_ptr then owns what it returns.
    RegisterSalesUpdateWindows();
    std::unique_ptr<QWidget> created(CreateFeature("TdlgStkUpdate"));
    auto *w = qobject_cast<TdlgStkUpdate *>(created.get());
    ASSERT_NE(w, nullptr);
    w->show();
    // The window is not modal to Qt; it disables the other windows itself, so its close must
    // enable them again.
    EXPECT_FALSE(w->isModal());
    EXPECT_FALSE(mainWindow.isEnabled());
    // This test does not use open(), which would resize the window and hide the height it takes by
    // itself.
    EXPECT_EQ(w->height(), 614);
    w->close();
    EXPECT_TRUE(mainWindow.isEnabled());
}

// Esc ends the window as Close does: the other windows come back; while a
// schedule is set, Esc and the title bar's close are both refused.
TEST_F(SalesWindowTest, EscClosesAsCloseDoesAndIsRefusedWhileScheduled)
{
    // Declared before w and so destroyed after it: the main window is still there when closing w
    // enables it again.
    QWidget mainWindow;
    mainWindow.show();
    auto w = open();
    EXPECT_FALSE(mainWindow.isEnabled());
    TdlgStartSchedule::closePauseMs = 0;
    // OK is pressed with whatever date and time the schedule window proposes, as only the fact of
    // being scheduled matters here.
    QTimer::singleShot(0, [&] { w->findChild<TdlgStartSchedule *>()->bbtnOK->click(); });
    w->cxButton2Click();   // Start
    // Stopped so that no real tick can start a run during the checks.
    w->Timer1->stop();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible()) << "Esc stopped a schedule";
    EXPECT_TRUE(w->ScheduleOn);
    // QWidget::close returns false when the window refuses the close event.
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(mainWindow.isEnabled());
    w->cxButton2Click();   // Stop
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(mainWindow.isEnabled()) << "Esc left the other windows disabled";
}

// The schedule window's short pause before it closes is a wait: Esc, the close
// and its Cancel fired from inside it are refused, and the schedule is set
// once (Cancel would have cancelled it).
TEST_F(SalesWindowTest, TheSchedulesClosingPauseRefusesEscCloseAndCancel)
{
    QWidget mainWindow;
    mainWindow.show();
    auto w = open();
    // A pause above zero is needed here, so that there is a wait during which the probe can try
    // Esc, close and Cancel.
    TdlgStartSchedule::closePauseMs = 20;
    bool probed = false;
    QTimer::singleShot(0, [&] {
        auto *d = w->findChild<TdlgStartSchedule *>();
        // A failure here leaves only the lambda; probed then stays false, and the assertion after
        // the click stops the test.
        ASSERT_NE(d, nullptr);
        testsupport::RunProbe probe;
        // fired from the pause's own loop
        QTimer::singleShot(0, d, [d] { ui::pumpUnderRun(d); });
        // The click enters the pause, whose event loop runs the call queued just above. That call
        // is tied to d, so it is dropped if d is destroyed first.
        d->bbtnOK->click();
        probe.expectRefused(env.dialogs());
        // Confirms that the attempts were made on the schedule window and not on the Sales Update
        // window behind it.
        EXPECT_EQ(probe.window(), d);
        probed = true;
    });
    w->cxButton2Click();   // Start
    // Put back to zero because the member is static and would slow later tests.
    TdlgStartSchedule::closePauseMs = 0;
    ASSERT_TRUE(probed);
    w->Timer1->stop();
    EXPECT_TRUE(w->ScheduleOn) << "Cancel fired in the pause cancelled the schedule";
    EXPECT_EQ(w->cxButton2->text(), "Stop");
    w->cxButton2Click();   // Stop
    w->close();
    EXPECT_TRUE(mainWindow.isEnabled());
}

// Esc, Close and a second OK, Check Date, Preview... fired while the run
// posts are refused; the run posts once and the window is there after it.
TEST_F(SalesWindowTest, ARunRefusesEscCloseAndEveryCommandUntilItEnds)
{
    QWidget mainWindow;
    mainWindow.show();
    auto w = open();
    type(*w, "update");
    env.dialogs().answer(ui::Yes);
    {
        // Created before the run starts, since Button4Click returns only when the posting is over.
        testsupport::RunProbe probe;
        w->Button4Click();
        probe.expectRefused(env.dialogs());
    }
    // The receipt sells two of A, so exactly 2 means its quantity was added a single time.
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 2) << "posted once";
    EXPECT_TRUE(w->isVisible());
    // The run disables the commands while it works; each has to be usable again afterwards, and
    // closing must still release the main window.
    EXPECT_TRUE(w->Button4->isEnabled());
    EXPECT_TRUE(w->btnClose->isEnabled());
    EXPECT_TRUE(w->cxButton2->isEnabled());
    w->close();
    EXPECT_TRUE(mainWindow.isEnabled());
}
