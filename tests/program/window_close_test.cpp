// A window never outlives its run or its user. While a run holds a window,
// no way of closing it gets through (its frame's close box and Ctrl+F4, a
// close of the window itself, Window > "Close All Windows", the main
// window's close, Switch User): each is refused and the window lives to the
// run's end. Switch User ends only with every window closed: one that stays
// open (its user keeps a change) keeps the old user logged in.
#include "platform/db/Sql.h"
#include "platform/ui/MdiChildForm.h"
#include "platform/ui/RunGuard.h"
#include "shell/Session.h"
#include "shell/frm_MasterFile.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/UnsavedRecords.h"
#include "period/dlg_StartSchedule.h"
#include "period/dlg_StkUpdate.h"
#include "stocktake/frm_StockTake.h"
#include "tests/support/EveryWindow.h"

#include <QTest>

namespace {

class WindowCloseTest : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        showMainWindow();
    }
    void TearDown() override
    {
        ui::RunGuard::setPumpHook({});
        EveryWindowTest::TearDown();
    }
    // Every way a user closes `w` or takes it away with the program or the
    // login: its frame's close box and Ctrl+F4 (in the MDI area), Esc and a
    // close of its own, Close All, the main window's close, Switch User.
    void tryEveryClose(QWidget *w)
    {
        QPointer<QWidget> target = w;
        if (auto *form = qobject_cast<ui::MdiChildForm *>(w); form && form->subWindow()) {
            form->subWindow()->close();
            if (target && form->subWindow())
                QTest::keyClick(form->subWindow(), Qt::Key_F4, Qt::ControlModifier);
        }
        if (target)
            QTest::keyClick(w, Qt::Key_Escape);
        if (target)
            w->close();
        window->action("CloseAllForm1")->trigger();
        window->close();
        window->action("LogOnAsDifferentUser1")->trigger();
    }
};

// The fault seen: the stock take's batch under way, its window closed by its
// close box or by Close All, and the program aborted. Every close is tried
// from inside the batch, as the user's clicks reach it between documents.
TEST_F(WindowCloseTest, NoWayClosesTheStockTakeWindowDuringItsBatch)
{
    grant({"POSTDC"});
    AddItemP1(env, 5);
    db::exec(env.db("POSSTK"), "UPDATE STK_MOVEMENT SET S_STKTAKE_FLAG = 'Y' WHERE S_STORE = 'S01'");
    QPointer<TfrmStkMain> opened = qobject_cast<TfrmStkMain *>(window->RunCommand("biStockTakeClick"));
    TfrmStockTake *form = dynamic_cast<TfrmStockTake *>(opened.data());
    ASSERT_TRUE(form);
    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        const QString id = form->dm().NewDocument();
        ASSERT_FALSE(id.isEmpty());
        ASSERT_EQ(form->dm().AddLine(id, "H", {"P1", "1", "P1-1", "BP1", double(i + 1), 0, 0, QString(), {}}), 1);
        ids << id;
    }
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    form->lvStockMainOLSelectItem(int(documents::Folder::Hold));
    settle();

    int tries = 0;
    ui::RunGuard::setPumpHook([&](QWidget *) {
        if (tries++ == 0)
            tryEveryClose(opened);
    });
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);   // "Are you sure want to Batch Update [Hold]?"
    form->BatchUpdateHold1->trigger();
    ui::RunGuard::setPumpHook({});
    settle();

    ASSERT_GT(tries, 0) << "the batch let no message through";
    ASSERT_TRUE(opened) << "the window was deleted during its batch";
    EXPECT_FALSE(opened->isClosed());
    EXPECT_TRUE(opened->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->UserCode, "U1");
    const QStringList texts = env.dialogs().texts();
    EXPECT_GE(texts.count(ui::RunningText), 4) << texts.join(" | ").toStdString();
    EXPECT_FALSE(texts.contains("Are You Sure To Log Off ?"));
    EXPECT_FALSE(texts.contains("Are You Sure To Exit ?"));
    for (const QString &id : ids)
        EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(),
                  "P");
    // the run over, the window closes as always
    opened->close();
    settle();
    EXPECT_TRUE(!opened || opened->isClosed());
}

// The same over every window the main window opens: a run holding it (as
// every long command of it does) and every close tried; the window stays,
// and closes as usual once the run is over.
TEST_F(WindowCloseTest, NoWindowTheMainWindowOpensClosesWhileARunHoldsIt)
{
    int held = 0;
    for (const FeatureCommand *command : windowCommands(WindowsOf::Every)) {
        const FeatureCommand &c = *command;
        SCOPED_TRACE(c.handler);
        answerEvery(ui::No);
        // a modal window runs in a loop of its own, in front of the main
        // window: closed at once (Esc, then a close), it is not one to try
        QTimer modalCloser;
        QObject::connect(&modalCloser, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        modalCloser.start(20);
        QPointer<QWidget> w = window->RunCommand(c.handler);
        modalCloser.stop();
        settle();
        if (!w || !w->isVisible()) {
            env.dialogs().clear();
            continue;
        }
        ++held;
        {
            ui::RunGuard run(w);
            env.dialogs().clear();
            tryEveryClose(w);
            settle();
            ASSERT_TRUE(w) << "deleted during a run";
            EXPECT_TRUE(w->isVisible()) << "closed during a run";
            if (auto *form = qobject_cast<ui::MdiChildForm *>(w.data()))
                EXPECT_FALSE(form->isClosed());
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->UserCode, "U1");
            EXPECT_FALSE(env.dialogs().texts().contains("Are You Sure To Log Off ?"));
            EXPECT_TRUE(env.dialogs().texts().contains(ui::RunningText));
        }
        while (env.dialogs().pendingAnswers() < 24)
            env.dialogs().answer(ui::No);
        window->CloseAllForm1Click();
        settle();
        EXPECT_TRUE(!w || !w->isVisible()) << "still open after the run";
        env.dialogs().clear();
    }
    EXPECT_GT(held, 40);
}

// A window whose user keeps a record when it asks ("Save changes of current
// record ?" answered Cancel) stays open: Switch User then stops, and the old
// user stays logged in with the window. Answered No, every window closes and
// the next user logs in to an empty main window.
TEST_F(WindowCloseTest, SwitchUserEndsOnlyWithEveryWindowClosed)
{
    grant({"CHGMAS"});
    auto *form = qobject_cast<TfrmMasterFile *>(window->RunCommand("biStoreGroupClick"));
    ASSERT_TRUE(form);
    QPointer<QWidget> w = form;
    db::Table &t = form->tblMaster();
    if (t.state() == db::Dataset::State::Browse)
        form->DBNavigator1->BtnClick(TDBNavigator::Insert);
    t["M_CODE"].setValue("K1");
    t["M_DESC"].setValue("Kept");
    int logins = 0;
    RegisterFeature("TdlgPassword", [&] {
        ++logins;
        auto *dialog = new QDialog;
        QTimer::singleShot(0, dialog, &QDialog::reject);
        return dialog;
    });
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);      // "Are You Sure To Log Off ?"
    env.dialogs().answer(ui::Cancel);   // "Save changes of current record ?"
    window->LogOnAsDifferentUser1Click();
    settle();
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"Are You Sure To Log Off ?", ui::SaveChangesQuestion}));
    EXPECT_EQ(logins, 0) << "the login came while a window stayed open";
    EXPECT_EQ(window->UserCode, "U1");
    EXPECT_EQ(CurrentSession().UserCode(), "U1");
    EXPECT_EQ(logCount("Logout"), 0);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(t.state(), db::Dataset::State::Insert);

    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);   // "Are You Sure To Log Off ?"
    env.dialogs().answer(ui::No);    // the record is dropped
    env.dialogs().answer(ui::No);    // "Are You Sure To Exit ?" after the cancelled login
    window->LogOnAsDifferentUser1Click();
    settle();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(!w || !w->isVisible());
    EXPECT_TRUE(window->mdi()->children().isEmpty());
    EXPECT_EQ(window->instance("frmStoreGroup"), nullptr);
    RegisterFeature("TdlgPassword", WindowFactory());
}

// A scheduled Sales Update keeps its window open: Switch User and Exit are
// refused with the reason, before any question, and the user stays logged in;
// the schedule stopped, Switch User asks again.
TEST_F(WindowCloseTest, SwitchUserAndExitSayWhyAScheduledSalesUpdateKeepsThem)
{
    grant({"POSPST"});
    QPointer<TdlgStkUpdate> update = qobject_cast<TdlgStkUpdate *>(window->RunCommand("Salesupdate1Click"));
    ASSERT_TRUE(update);
    TdlgStartSchedule::closePauseMs = 0;
    QTimer::singleShot(0, [&] { update->findChild<TdlgStartSchedule *>()->bbtnOK->click(); });
    update->cxButton2Click();   // Start, the schedule dialog's OK
    ASSERT_TRUE(update->ScheduleOn);
    update->Timer1->stop();
    const QString next = update->lblNextSchedule->text();
    for (const auto &[name, command] : std::vector<std::pair<QString, std::function<void()>>>{
             {"Switch User", [&] { window->LogOnAsDifferentUser1Click(); }}, {"Exit", [&] { window->close(); }}}) {
        SCOPED_TRACE(name.toStdString());
        env.dialogs().clear();
        command();
        settle();
        ASSERT_EQ(env.dialogs().texts().size(), 1) << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_TRUE(env.dialogs().last().startsWith("A Sales Update is scheduled at " + next + "."))
            << env.dialogs().last().toStdString();
        EXPECT_TRUE(update && update->isVisible());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(CurrentSession().UserCode(), "U1");
    }
    update->cxButton2Click();   // Stop
    env.dialogs().clear();
    env.dialogs().answer(ui::No);   // "Are You Sure To Log Off ?"
    window->LogOnAsDifferentUser1Click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Are You Sure To Log Off ?"});
    update->close();
    settle();
}

} // namespace
