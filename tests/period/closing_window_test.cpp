// The Month End and Year End windows as a user drives them: the period typed,
// the checks and their texts, the outstanding list, both modes of the run.
#include "ClosingFixture.h"
#include "tests/support/BadInputs.h"
#include "tests/support/RunProbe.h"

#include "period/PeriodClose.h"
#include "period/dlg_StkClosing.h"
#include "shell/Clock.h"
#include "shell/Settings.h"

#include <QDateEdit>
#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace closingtest;

namespace {

// Every test starts with stores A, B and C and a clock standing at 15 December 2026, which makes
// 12/2026 and 2026 the last periods that may be closed. Several tests address the store list by
// row and count on this order: row 0 is A, row 1 is B.
class ClosingWindowTest : public ClosingTest {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        for (const QString code : {"A", "B", "C"})
            db::exec(env.db("POSSYS"),
                     "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                     " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                     {code, "Store " + code});
        SetClockForTests([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); });
    }
    // The clock is set for the whole process, so the empty function takes the fixed date away
    // before another test runs.
    void TearDown() override { SetClockForTests({}); }

    // The caller owns the window. show() returns at once, so the test goes on to drive the window
    // itself; the window is destroyed when the pointer leaves its scope.
    template <class W>
    std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>();
        w->show();
        return w;
    }
    // Types the period as a user does and leaves the entry.
    void type(TdlgStkClosing &w, const QString &text)
    {
        // Selecting everything first makes the typed text replace an earlier period instead of
        // being added to it; some tests type twice into the same window.
        w.DateTimePicker2->setFocus();
        w.DateTimePicker2->selectAll();
        QTest::keyClicks(w.DateTimePicker2, text);
        // Key clicks alone neither press Enter nor move the focus, so the signal that leaving the
        // entry would give is emitted by hand.
        emit w.DateTimePicker2->editingFinished();
    }
    // Sets the whole selection, not an addition to it: stores that are not named are unticked, and
    // an empty list clears all ticks. A code that is not in the list is passed over silently.
    void tick(TdlgStkClosing &w, const QStringList &stores)
    {
        for (int i = 0; i < w.lvStore->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = w.lvStore->topLevelItem(i);
            row->setCheckState(0, stores.contains(row->text(0)) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Makes a pass fail midway for one store. Call it once per database at most, because the
    // exception and the trigger have fixed names. The code is pasted into the trigger text, so it
    // must not contain a quote.
    void refuseSerialsOf(const QString &store)
    {
        // The trigger fires per updated row, so the store needs a serial row for the pass to run
        // into it. The trigger guards updates only and would let this insert through.
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_REMARK_2) VALUES ('I', ?, ?,"
                        " 'FOUND')",
                 {"S" + store, store});
        // The trigger body contains semicolons of its own, so the script switches the terminator
        // to ^ around it and back afterwards.
        db::runScript(stk(), "CREATE EXCEPTION SERIAL_REFUSED 'serial refused';\n"
                             "SET TERM ^ ;\n"
                             "CREATE TRIGGER SN_REFUSE FOR STK_MOVEMENT_SN BEFORE UPDATE AS BEGIN\n"
                             "  IF (NEW.S_STORE = '" +
                                 store +
                                 "') THEN EXCEPTION SERIAL_REFUSED;\n"
                                 "END^\n"
                                 "SET TERM ; ^\n");
    }
    // Gives one "store:memo" entry per closing row, sorted by store. "M" selects the month end
    // rows and "Y" the year end rows. With one-letter codes, mid(2) on an entry leaves the memo
    // alone.
    QStringList memos(const QString &period = "M")
    {
        QStringList out;
        for (const db::Row &r :
             db::rows(stk(), "SELECT S_STORE, S_MEMO FROM STK_PERIOD_CLOSE WHERE S_PERIOD = ? ORDER BY S_STORE",
                      {period}))
            out << r.value(0).toString() + ":" + r.value(1).toString();
        return out;
    }
};

} // namespace

TEST_F(ClosingWindowTest, TheTypedPeriodSetsTheClosingAndPurgeUntilDates)
{
    auto w = open<TdlgStkMthProcess>();
    // The months to remain, from which the purge date follows: closing month less 18, then the
    // last day of that month.
    EXPECT_EQ(w->SpinEdit1->value(), 18);
    type(*w, "02/2024");
    EXPECT_EQ(w->closingDate(), QDate(2024, 2, 29));
    EXPECT_EQ(w->DateTimePicker2->toolTip(), "29/02/2024");
    // 02/2024 less 18 months is 08/2022, so the date is 31 August. It is the end of the month
    // reached, not the 29th carried over from the closing date.
    EXPECT_EQ(w->purgeUntil(), QDate(2022, 8, 31));
    type(*w, "12/2023");
    EXPECT_EQ(w->closingDate(), QDate(2023, 12, 31));

    auto y = open<TdlgStkYrProcess>();
    type(*y, "2019");
    EXPECT_EQ(y->closingDate(), QDate(2019, 12, 31));
    // The year end counts from December: 12/2019 less 18 months is 06/2018, whose last day is the
    // 30th.
    EXPECT_EQ(y->DateTimePicker3->toolTip(), "30/06/2018");
}

// A period that is no month or year, or one beyond the current period, is
// refused with a message and nothing is closed: "12/9999" would stop every
// later closing of the store for good.
TEST_F(ClosingWindowTest, APeriodBeyondTheCurrentOneOrNoPeriodIsRefused)
{
    const QDate today(2026, 12, 15);
    // 01/2027 is the first month after the current one and so tests the limit itself; 12/9999 is
    // the far end.
    for (const QString &text : badinputs::MonthPeriods() + QStringList{"01/2027", "12/9999"}) {
        const period::ClosingPeriod p = period::ReadClosingPeriod(stock::ClosingKind::Month, text, today);
        EXPECT_FALSE(p.closing.isValid()) << text.toStdString();
        EXPECT_FALSE(p.refusal.isEmpty()) << text.toStdString();
    }
    for (const QString &text : badinputs::Years() + QStringList{"2027", "9999"}) {
        const period::ClosingPeriod p = period::ReadClosingPeriod(stock::ClosingKind::Year, text, today);
        EXPECT_FALSE(p.closing.isValid()) << text.toStdString();
        EXPECT_FALSE(p.refusal.isEmpty()) << text.toStdString();
    }
    // The current period is accepted although its last day, 31 December, is still ahead of the
    // 15th. The limit compares periods, not the closing date with today.
    EXPECT_EQ(period::ReadClosingPeriod(stock::ClosingKind::Month, "12/2026", today).closing, QDate(2026, 12, 31));
    EXPECT_EQ(period::ReadClosingPeriod(stock::ClosingKind::Year, "2026", today).closing, QDate(2026, 12, 31));

    // through the windows, as typed
    auto w = open<TdlgStkMthProcess>();
    type(*w, "12/9999");
    tick(*w, {"A"});
    w->BitBtn1->click();
    EXPECT_EQ(env.dialogs().last(), "The closing period 12/9999 is beyond the current period 12/2026.\r\n"
                                    "Please type in a period that has begun.");
    auto y = open<TdlgStkYrProcess>();
    type(*y, "9999");
    tick(*y, {"A"});
    y->BitBtn1->click();
    EXPECT_EQ(env.dialogs().last(), "The closing period 9999 is beyond the current period 2026.\r\n"
                                    "Please type in a period that has begun.");
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE"), 0);
}

TEST_F(ClosingWindowTest, TheChecksOfOkSayWhatIsMissing)
{
    // Store B starts with January 2024 closed and A with nothing closed, so the same period is
    // refused for one store and not for the other.
    db::exec(stk(), "INSERT INTO STK_PERIOD_CLOSE (S_DATE, S_STORE, S_PERIOD) VALUES (?, 'B', 'M')",
             {at(2024, 1, 31)});
    auto w = open<TdlgStkMthProcess>();
    EXPECT_EQ(w->lvStore->topLevelItem(1)->text(2), "31/01/2024");
    // Neither a period nor a store is given here, and the message about the period is the one that
    // comes.
    w->BitBtn1->click();
    EXPECT_EQ(env.dialogs().last(), "Closing Period Empty !\r\nPlease define the closing period.");
    type(*w, "01/2024");
    // One closed store is enough to refuse the whole selection, and the message names B only.
    tick(*w, {"A", "B"});
    w->BitBtn1->click();
    EXPECT_EQ(env.dialogs().last(), "You have selected a period which has been closed !\r\n\r\nStore : B\r\n"
                                    "Last Closing : 31/01/2024");
    tick(*w, {});
    w->BitBtn1->click();
    EXPECT_EQ(env.dialogs().last(), "No Store Specified !\r\nPlease select at least one store.");
    // March is accepted although February was not closed; No ends the click.
    type(*w, "03/2024");
    tick(*w, {"B"});
    // The answer is queued before the click because the question is asked and answered while
    // click() is still running.
    env.dialogs().answer(ui::No);
    w->BitBtn1->click();
    EXPECT_EQ(env.dialogs().last(), "Are you sure to close the period which show as below ?\r\n\r\nPeriod : 03/2024");
    // The one row is B's January row inserted at the start, so No has written nothing.
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE"), 1);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ClosingWindowTest, TogetherEveryStoreGetsTheSameMemoOrNothingIsKept)
{
    // Only A has a balance row. B still gets its closing row below, so a store without stock is
    // closed as well.
    balanceRow("A", "I1", 1);
    auto w = open<TdlgStkMthProcess>();
    type(*w, "01/2024");
    tick(*w, {"A", "B"});
    env.dialogs().answer(ui::Yes);
    w->BitBtn1->click();
    EXPECT_TRUE(env.dialogs().last().startsWith("Processing Completed !\r\nAll records updated.\r\nElapsed Time : "))
        << env.dialogs().last().toStdString();
    EXPECT_FALSE(w->isVisible()) << "the window closes after the pass";
    const QStringList m = memos();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].mid(2), m[1].mid(2));
    const QStringList lines = m[0].mid(2).split("\r\n");
    EXPECT_EQ(lines[0], "Store :- ('A','B')");
    // 01/2024 less 18 months is 07/2022, and its last day is the 31st.
    EXPECT_EQ(lines[1], "Purge Until :- 31/07/2022");
    EXPECT_TRUE(lines.contains("... Update Month End Processing Period ..."));

    // A failure at the serial step of store C rolls back the whole pass.
    refuseSerialsOf("C");
    auto again = open<TdlgStkMthProcess>();
    type(*again, "02/2024");
    // A has nothing that would make it fail. That its February row is missing as well shows that
    // both stores share one transaction.
    tick(*again, {"A", "C"});
    env.dialogs().answer(ui::Yes);
    again->BitBtn1->click();
    const QString error = env.dialogs().last();
    EXPECT_TRUE(error.contains("serial refused")) << error.toStdString();
    EXPECT_TRUE(error.contains("\r\nThe database will be roll back.\r\nElapsed Time : ")) << error.toStdString();
    // The message ends with the step that was running when the error came, which tells the user
    // where the pass stopped.
    EXPECT_TRUE(error.endsWith("\r\n\r\n... Update Serial Number (STK_MOVEMENT_SN) ...")) << error.toStdString();
    EXPECT_EQ(memos().size(), 2) << "no row of February";
    // In this mode the window closes after a failed pass too, whereas the store-by-store run
    // leaves it open.
    EXPECT_FALSE(again->isVisible());
}

TEST_F(ClosingWindowTest, StoreByStoreAFailedStoreDoesNotStopTheOthers)
{
    // This switch swaps the buttons: BitBtnOK runs store by store and is shown in place of
    // BitBtn1.
    setup("MONTH_BY_STORE_Y=T\r\n");
    balanceRow("A", "I1", 1);
    balanceRow("B", "I1", 2);
    balanceRow("C", "I1", 3);
    refuseSerialsOf("B");
    // Taken before the run, to be compared afterwards: B's balance must come back unchanged from
    // its rolled back pass.
    const auto before = row("STK_MOVEMENT", "B", "I1");
    auto w = open<TdlgStkMthProcess>();
    EXPECT_TRUE(w->BitBtnOK->isVisible());
    EXPECT_FALSE(w->BitBtn1->isVisible());
    type(*w, "01/2024");
    w->BitBtnTick->click();
    env.dialogs().answer(ui::Yes);
    w->BitBtnOK->click();
    const QStringList m = memos();
    // A and C remain. C comes after B in the list, so its row proves that the run went on past the
    // failure.
    ASSERT_EQ(m.size(), 2) << m.join('|').toStdString();
    EXPECT_TRUE(m[0].startsWith("A:Store :- ('A') [01/2024]")) << m[0].toStdString();
    EXPECT_TRUE(m[0].endsWith("...Normal End...")) << m[0].toStdString();
    EXPECT_TRUE(m[1].startsWith("C:"));
    EXPECT_EQ(row("STK_MOVEMENT", "B", "I1"), before);
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_LMTH WHERE S_STORE = 'B'"), 0);
    EXPECT_TRUE(w->MemoErrorLog->toPlainText().startsWith("Store :=('B')")) << w->MemoErrorLog->toPlainText().toStdString();
    EXPECT_TRUE(w->isVisible()) << "the window stays open";
    EXPECT_FALSE(w->BitBtnOK->isEnabled());
    EXPECT_TRUE(w->BitBtn2->isEnabled());
    // The list is brought up to date after the run: A shows its new closing date, while B, which
    // failed, stays blank.
    EXPECT_EQ(w->lvStore->topLevelItem(0)->text(2), "31/01/2024");
    EXPECT_EQ(w->lvStore->topLevelItem(1)->text(2), "");
}

TEST_F(ClosingWindowTest, TheOutstandingListComesBeforeTheConfirmation)
{
    setup("CHECK_NOT_ALLOW_CLOSING_MONTH=0\r\n");
    const char *doc = "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_STATUS, S_DATE) VALUES (?, ?, 'R', 'H', ?)";
    // The documents of 10 and 31 January fall into the period, the last day included; the one of 1
    // February does not. Hence the count of 2 below.
    db::exec(stk(), doc, {"1", "A", at(2024, 1, 10)});
    db::exec(stk(), doc, {"2", "B", at(2024, 1, 31)});
    db::exec(stk(), doc, {"3", "A", at(2024, 2, 1)});
    auto w = open<TdlgStkMthProcess>();
    type(*w, "01/2024");
    tick(*w, {"A", "B"});
    QString caption, rowText;
    bool continueOn = false;
    // The list is modal and holds click() until it is closed. The timer must therefore be set
    // before the click; it fires inside the list's own event loop, reads what is shown and
    // cancels.
    QTimer::singleShot(0, [&] {
        auto *list = qobject_cast<TdlgStkMthError *>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        caption = list->windowTitle();
        QTreeWidgetItem *r = list->wwDBGrid1->topLevelItem(0);
        rowText = r->text(0) + "|" + r->text(1) + "|" + r->text(2);
        continueOn = list->btnContinue->isEnabled();
        list->btnCancel->click();
    });
    w->BitBtn1->click();
    EXPECT_EQ(caption, "Outstanding Document & Sales Receipt List [ Closing Month : 31/01/2024 ]");
    EXPECT_EQ(rowText, "ALL|ALL|2");
    EXPECT_TRUE(continueOn);
    EXPECT_EQ(env.dialogs().shown().size(), 0) << "Cancel ends the click without a message";
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE"), 0);

    // With both settings at 1 the list no longer lets the user go on: Continue is disabled, and
    // the first row names the kind of document instead of ALL.
    setup("CHECK_NOT_ALLOW_CLOSING_MONTH=1\r\nNOT_ALLOW_CLOSING_MONTH=1\r\n");
    auto refused = open<TdlgStkMthProcess>();
    type(*refused, "01/2024");
    tick(*refused, {"A"});
    QTimer::singleShot(0, [&] {
        auto *list = qobject_cast<TdlgStkMthError *>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        rowText = list->wwDBGrid1->topLevelItem(0)->text(1);
        continueOn = list->btnContinue->isEnabled();
        list->btnCancel->click();
    });
    refused->BitBtn1->click();
    EXPECT_FALSE(continueOn);
    EXPECT_EQ(rowText, "Receiving");
}

TEST_F(ClosingWindowTest, AHandEditedSettingRefusesTheRun)
{
    // 1.5 is no whole number of months. The run is refused with a message naming the setting, and
    // does not go on with some other value.
    setup("MONTH_TO_REMAIN=1.5\r\n");
    auto w = open<TdlgStkMthProcess>();
    type(*w, "01/2024");
    tick(*w, {"A"});
    w->BitBtn1->click();
    EXPECT_TRUE(env.dialogs().last().contains("MONTH_TO_REMAIN")) << env.dialogs().last().toStdString();
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE"), 0);
}

TEST_F(ClosingWindowTest, TheYearEndWritesItsRowsWithTheYearMemo)
{
    balanceRow("A", "I1", 1);
    auto w = open<TdlgStkYrProcess>();
    type(*w, "2019");
    tick(*w, {"A", "B"});
    env.dialogs().answer(ui::Yes);
    w->BitBtn1->click();
    // The first text is read, not the last, because the run adds its own message after the
    // confirmation.
    EXPECT_EQ(env.dialogs().texts().at(0), "Are you sure to close the period which show as below ?\r\n\r\nPeriod : 2019");
    const QStringList m = memos("Y");
    ASSERT_EQ(m.size(), 2);
    // The year memo has no space before the purge date, unlike the month memo's "Purge Until :- ".
    // The texts are compared exactly, so the difference has to stay.
    EXPECT_TRUE(m[0].startsWith("A:Store :- ('A','B')\r\nPurge Until :-30/06/2018\r\n")) << m[0].toStdString();
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_LYR WHERE S_STORE = 'A'"), 1);
}

// Store by store, the year end's step lines carry no time (the month end's
// carry it); the two "... dd-MM-yyyy hh:mm:ss ..." lines stay.
TEST_F(ClosingWindowTest, TheYearEndStoreByStoreLogsItsStepsWithoutTheirTime)
{
    setup("YEAR_BY_STORE_Y=T\r\nMONTH_BY_STORE_Y=T\r\n");
    balanceRow("A", "I1", 1);
    // Step times are written with slashes and the run's two time lines with dashes, so neither
    // pattern matches the other's lines.
    const QRegularExpression stepTime("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d");
    const QRegularExpression runTime("^\\.\\.\\. \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d \\.\\.\\.$");
    // Drops the store code up to the first colon and keeps all later ones: "A:Store :- ('A')"
    // becomes "Store :- ('A')".
    const auto lines = [](const QString &memo) { return memo.section(':', 1).split("\r\n", Qt::SkipEmptyParts); };
    {
        auto w = open<TdlgStkYrProcess>();
        type(*w, "2019");
        tick(*w, {"A"});
        env.dialogs().answer(ui::Yes);
        w->BitBtnOK->click();
        const QStringList m = memos("Y");
        ASSERT_EQ(m.size(), 1);
        const QStringList year = lines(m[0]);
        // Without this check an almost empty memo would pass the test for missing step times
        // below.
        ASSERT_GT(year.size(), 5) << m[0].toStdString();
        EXPECT_EQ(year.filter(runTime).size(), 2) << m[0].toStdString();
        EXPECT_TRUE(year.filter(stepTime).isEmpty()) << m[0].toStdString();
    }
    env.dialogs().clear();
    auto w = open<TdlgStkMthProcess>();
    type(*w, "01/2024");
    tick(*w, {"A"});
    env.dialogs().answer(ui::Yes);
    w->BitBtnOK->click();
    const QStringList m = memos("M");
    ASSERT_EQ(m.size(), 1);
    EXPECT_GT(lines(m[0]).filter(stepTime).size(), 5) << "the month end's steps keep their time";
}

// While a closing window is open every other window waits; the option list
// shows the switches and a click does not change them.
TEST_F(ClosingWindowTest, OtherWindowsWaitAndTheOptionsFollowTheSettings)
{
    setup("FRONT_POS_ACTIVITIES_LOG=1\r\n");
    // Shown before the closing window opens, so that it is there to be disabled.
    QWidget other;
    other.show();
    auto w = open<TdlgStkMthProcess>();
    EXPECT_FALSE(other.isEnabled());
    QListWidgetItem *activities = w->CheckListBox1->item(5);
    ASSERT_EQ(activities->text(), "Purge MIRT Activities Log");
    EXPECT_EQ(activities->checkState(), Qt::Checked);
    activities->setCheckState(Qt::Unchecked);   // as a click on the box does
    EXPECT_EQ(activities->checkState(), Qt::Checked);
    // No setting was given for this option, so its box is clear; the ticks follow the settings and
    // are not simply all on.
    EXPECT_EQ(w->CheckListBox1->item(2)->checkState(), Qt::Unchecked);
    w->BitBtn2->click();
    EXPECT_TRUE(other.isEnabled());
}

// The store-by-store run with Esc, its Close and a second OK fired while it
// logs: refused, each store closed once; afterwards Esc ends the window as
// Close does and gives the other windows back (month end and year end).
TEST_F(ClosingWindowTest, AStoreByStoreRunRefusesEscCloseAndASecondOk)
{
    setup("MONTH_BY_STORE_Y=T\r\nYEAR_BY_STORE_Y=T\r\n");
    balanceRow("A", "I1", 1);
    balanceRow("B", "I1", 2);
    // Both rounds use the same database. The month end and the year end keep separate rows by
    // period kind, so each round finds exactly its own three.
    for (const bool month : {true, false}) {
        SCOPED_TRACE(month ? "month end" : "year end");
        QWidget other;
        other.show();
        std::unique_ptr<TdlgStkClosing> w;
        if (month)
            w = open<TdlgStkMthProcess>();
        else
            w = open<TdlgStkYrProcess>();
        EXPECT_FALSE(other.isEnabled());
        type(*w, month ? "01/2024" : "2024");
        w->BitBtnTick->click();
        env.dialogs().clear();
        env.dialogs().answer(ui::Yes);
        {
            // The probe must exist before the click, since it acts while the run is going on
            // inside click(); what it met is checked once the run is over.
            testsupport::RunProbe probe;
            w->BitBtnOK->click();
            probe.expectRefused(env.dialogs());
        }
        // One row each for A, B and C; a second run let in by the second OK would show as extra
        // rows.
        EXPECT_EQ(memos(month ? "M" : "Y").size(), 3) << memos(month ? "M" : "Y").join('|').toStdString();
        EXPECT_TRUE(w->isVisible());
        // the run's end gives the commands back, but the month end's OK
        EXPECT_EQ(w->BitBtnOK->isEnabled(), !month);
        for (QPushButton *b : {w->BitBtn2, w->BitBtnTick, w->BitBtnUnTick})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        // The same key that was refused during the run must work now, so the block has to end with
        // the run.
        QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(other.isEnabled()) << "Esc left the other windows disabled";
    }
}
