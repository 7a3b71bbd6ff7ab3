// The run guard: a window's commands wait while its run lets messages
// through, Esc and every kind of close are refused with a message, the window
// lives to the end, and what the guard disabled comes back; a window that
// disables the others gives them back however it ends.
#include "platform/db/Sql.h"
#include "platform/ui/MdiChildForm.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/RunGuard.h"
#include "tests/support/RunProbe.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <utility>

namespace {

// A dialog with a Start that runs a loop of ten pumped steps, a Close and a
// Stop the run keeps open; Start counts the runs and the steps.
class LoopDialog : public ui::ModalDialog {
public:
    LoopDialog()
    {
        auto *layout = new QVBoxLayout(this);
        start = new QPushButton("Start", this);
        start->setObjectName("btnStart");
        closeButton = new QPushButton("Close", this);
        closeButton->setObjectName("btnClose");
        already = new QPushButton("Off", this);
        already->setEnabled(false);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        for (QPushButton *b : {start, closeButton, already})
            layout->addWidget(b);
        action = new QAction("Again", this);
        addAction(action);
        connect(start, &QPushButton::clicked, this, [this] { run(); });
        connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
        connect(action, &QAction::triggered, this, [this] { run(); });
    }
    void run()
    {
        ++runs;
        ui::RunGuard guard(this);
        for (int i = 0; i < 10; ++i) {
            ++steps;
            guard.pump();
        }
    }
    QPushButton *start, *closeButton, *already;
    QLineEdit *edit;
    QAction *action;
    int runs = 0, steps = 0;
};

TEST(RunGuardTest, EscCloseAndASecondClickDuringTheRunAreRefusedAndTheCommandsComeBack)
{
    testsupport::TestEnv env(false);
    LoopDialog dialog;
    dialog.show();
    testsupport::RunProbe probe;
    QTest::mouseClick(dialog.start, Qt::LeftButton);
    probe.expectRefused(env.dialogs());
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_EQ(dialog.steps, 10) << "the result equals one run's";
    EXPECT_TRUE(dialog.isVisible());
    // back as before the run: what was enabled, and what was not
    EXPECT_TRUE(dialog.start->isEnabled());
    EXPECT_TRUE(dialog.closeButton->isEnabled());
    EXPECT_TRUE(dialog.edit->isEnabled());
    EXPECT_TRUE(dialog.action->isEnabled());
    EXPECT_FALSE(dialog.already->isEnabled());
    // and after it Esc closes as ever
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(RunGuardTest, AnActionOfTheWindowWaitsAndReturnsToo)
{
    testsupport::TestEnv env(false);
    LoopDialog dialog;
    dialog.show();
    bool triggeredDuring = false;
    ui::RunGuard::setPumpHook([&](QWidget *) {
        triggeredDuring = dialog.action->isEnabled();
        dialog.action->trigger();
    });
    dialog.run();
    ui::RunGuard::setPumpHook({});
    EXPECT_FALSE(triggeredDuring);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_TRUE(dialog.action->isEnabled());
}

TEST(RunGuardTest, RejectAndDoneDuringTheRunAreRefused)
{
    testsupport::TestEnv env(false);
    LoopDialog dialog;
    dialog.show();
    bool fired = false;
    ui::RunGuard::setPumpHook([&](QWidget *) {
        if (std::exchange(fired, true))
            return;
        dialog.reject();
        dialog.done(QDialog::Accepted);
    });
    dialog.run();
    ui::RunGuard::setPumpHook({});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(env.dialogs().texts().count(ui::RunningText), 2);
}

TEST(RunGuardTest, AGuardsPumpLetsPendingMessagesThrough)
{
    testsupport::TestEnv env(false);
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    {
        ui::RunGuard guard(nullptr);
        guard.pump();
    }
    EXPECT_TRUE(delivered);
}

// A run in one MDI window leaves the others and the main window's menus
// free, but closing the main window, or the run's frame, is refused.
TEST(RunGuardTest, AnMdiRunHoldsItsOwnWindowAndTheMainWindowsClose)
{
    testsupport::TestEnv env(false);
    QMainWindow main;
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    QAction *menuCommand = main.menuBar()->addAction("Open");
    auto *busy = new ui::MdiChildForm;
    auto *busyButton = new QPushButton("Go", busy);
    auto *other = new ui::MdiChildForm;
    auto *otherButton = new QPushButton("Go", other);
    QMdiSubWindow *busyFrame = area->addSubWindow(busy);
    area->addSubWindow(other);
    main.show();
    busy->show();
    other->show();
    QPointer<ui::MdiChildForm> alive(busy);
    bool busyEnabled = true, otherEnabled = false, menuEnabled = false, frameClosed = true, mainClosed = true;
    ui::RunGuard::setPumpHook([&](QWidget *window) {
        EXPECT_EQ(window, busy);
        busyEnabled = busyButton->isEnabled();
        otherEnabled = otherButton->isEnabled();
        menuEnabled = menuCommand->isEnabled();
        frameClosed = busyFrame->close();
        mainClosed = main.close();
    });
    {
        ui::RunGuard guard(busyButton);
        guard.pump();
    }
    ui::RunGuard::setPumpHook({});
    EXPECT_FALSE(busyEnabled);
    EXPECT_TRUE(otherEnabled);
    EXPECT_TRUE(menuEnabled);
    EXPECT_FALSE(frameClosed);
    EXPECT_FALSE(mainClosed);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(busyButton->isEnabled());
    EXPECT_TRUE(main.isVisible());
}

TEST(RunGuardTest, OtherWindowsComeBackHoweverTheWindowEnds)
{
    testsupport::TestEnv env(false);
    QWidget main;
    main.show();
    {
        auto *dialog = new QDialog;
        auto others = std::make_unique<ui::OtherWindowsDisabled>(dialog);
        EXPECT_FALSE(main.isEnabled());
        // deleted without a close: the scope goes with it
        others.reset();
        delete dialog;
        EXPECT_TRUE(main.isEnabled());
    }
    {
        QDialog dialog;
        ui::OtherWindowsDisabled others(&dialog);
        EXPECT_FALSE(main.isEnabled());
        others.release();
        EXPECT_TRUE(main.isEnabled());
        main.setEnabled(false);
        others.release();   // once only
        EXPECT_FALSE(main.isEnabled());
        main.setEnabled(true);
    }
}

// A window whose run turns its own commands back on before the run ends
// (a step that re-enables Start and the action, an inner run of the same
// window ending, a command it had disabled itself), then pumps again: every
// command stays refused to the run's last pump, and the guard's end turns
// them all on.
class EnablingDialog : public LoopDialog {
public:
    void runEnablingMidway()
    {
        ++runs;
        closeButton->setEnabled(false);   // off by the window itself before the run
        ui::RunGuard guard(this);
        guard.pump();
        start->setEnabled(true);
        action->setEnabled(true);
        closeButton->setEnabled(true);
        guard.pump();
        {
            ui::RunGuard inner(this);
            inner.pump();
        }
        guard.pump();
    }
};

TEST(RunGuardTest, CommandsTheWindowEnablesDuringTheRunWaitForItsEnd)
{
    testsupport::TestEnv env(false);
    EnablingDialog dialog;
    QObject::disconnect(dialog.start, nullptr, nullptr, nullptr);
    QObject::disconnect(dialog.action, nullptr, nullptr, nullptr);
    QObject::connect(dialog.start, &QPushButton::clicked, &dialog, [&dialog] { dialog.runEnablingMidway(); });
    QObject::connect(dialog.action, &QAction::triggered, &dialog, [&dialog] { dialog.runEnablingMidway(); });
    dialog.show();
    testsupport::RunProbe probe;
    probe.atEveryPump();
    QTest::mouseClick(dialog.start, Qt::LeftButton);
    probe.expectRefused(env.dialogs());
    EXPECT_EQ(probe.pumps(), 4);
    EXPECT_EQ(dialog.runs, 1) << "no second run started from a later step";
    EXPECT_TRUE(dialog.isVisible());
    for (QWidget *w : QList<QWidget *>{dialog.start, dialog.closeButton, dialog.edit})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(dialog.action->isEnabled());
    EXPECT_FALSE(dialog.already->isEnabled());
}

// A widget marked as a command (a side bar's clickable label) is off while
// the run holds its window, its clicks do nothing, and it comes back.
TEST(RunGuardTest, AWidgetMarkedAsACommandIsOffDuringTheRun)
{
    testsupport::TestEnv env(false);
    LoopDialog dialog;
    auto *link = new QLabel("Start again", &dialog);
    link->setObjectName("lblLink");
    dialog.layout()->addWidget(link);
    ui::markAsCommand(link);
    auto *plain = new QLabel("Caption", &dialog);
    dialog.layout()->addWidget(plain);
    // the label's click runs again, as a side bar's entry does
    struct Clicks : QObject {
        LoopDialog *dialog;
        bool eventFilter(QObject *watched, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonRelease && static_cast<QWidget *>(watched)->isEnabled())
                dialog->run();
            return false;
        }
    } clicks;
    clicks.dialog = &dialog;
    link->installEventFilter(&clicks);
    dialog.show();
    bool linkEnabled = true;
    testsupport::RunProbe probe([&](QWidget *) {
        linkEnabled = link->isEnabled();
        QTest::mouseClick(link, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.start, Qt::LeftButton);
    probe.expectRefused(env.dialogs());
    EXPECT_FALSE(linkEnabled);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_TRUE(link->isEnabled());
    EXPECT_TRUE(plain->isEnabled());
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(dialog.runs, 2) << "after the run the label works again";
}

// A run's own progress window beside the held window: Esc in it and the
// user's close of it are refused while the run goes on, the run's code
// puts it away at the end, and afterwards it closes as any dialog does.
// A command a step of the run makes and shows is off until the run's end.
TEST(RunGuardTest, ARunsProgressWindowAndACommandMadeDuringTheRunWaitForItsEnd)
{
    testsupport::TestEnv env(false);
    LoopDialog dialog;
    dialog.show();
    QDialog gauge(&dialog);
    ui::markAsRunDisplay(&gauge);
    QPushButton *made = nullptr;
    bool madeEnabled = true, gaugeUp = false, escLeftIt = false;
    int madeClicks = 0;
    ui::RunGuard::setPumpHook([&](QWidget *) {
        if (!made) {
            made = new QPushButton("Made", &dialog);
            QObject::connect(made, &QPushButton::clicked, [&madeClicks] { ++madeClicks; });
            dialog.layout()->addWidget(made);
            made->show();
            gauge.show();
            return;
        }
        madeEnabled = made->isEnabled();
        QTest::mouseClick(made, Qt::LeftButton);
        QTest::keyClick(&gauge, Qt::Key_Escape);
        escLeftIt = gauge.isVisible();
        gauge.windowHandle()->close();   // as the title bar's close does
        gaugeUp = gauge.isVisible();
    });
    {
        ui::RunGuard run(&dialog);
        for (int i = 0; i < 3; ++i)
            run.pump();
        gauge.hide();   // the run's own code puts its gauge away
        EXPECT_FALSE(gauge.isVisible());
    }
    ui::RunGuard::setPumpHook({});
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(madeEnabled);
    EXPECT_EQ(madeClicks, 0);
    EXPECT_TRUE(escLeftIt) << "Esc left the gauge up";
    EXPECT_TRUE(gaugeUp) << "the title bar's close left the gauge up";
    EXPECT_GE(env.dialogs().texts().count(ui::RunningText), 2);
    EXPECT_TRUE(made->isEnabled()) << "the command made during the run comes back";
    gauge.show();
    QTest::keyClick(&gauge, Qt::Key_Escape);
    EXPECT_FALSE(gauge.isVisible()) << "outside a run Esc closes it";
}

} // namespace

// A run waiting on a long statement lets events through all along (the
// clock of the window moves, it answers the window manager), and a close
// and a second start meanwhile are refused; without a run nothing pumps.
TEST(RunGuardTest, ARunWaitingOnTheDatabaseLetsEventsThrough)
{
    testsupport::TestEnv env;
    db::Database db = env.db("POSSTK");
    const QString longStatement =
        "EXECUTE BLOCK AS DECLARE S TIMESTAMP; BEGIN S = CURRENT_TIMESTAMP; "
        "WHILE (DATEDIFF(MILLISECOND FROM S TO CAST('NOW' AS TIMESTAMP)) < 1500) DO S = S; END";
    LoopDialog dialog;
    dialog.show();
    int ticks = 0, longestGapMs = 0, nested = 0;
    QElapsedTimer sinceTick;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        if (ticks++ > 0)
            longestGapMs = std::max(longestGapMs, int(sinceTick.elapsed()));
        sinceTick.restart();
    });
    clock.start(20);
    {
        ui::RunGuard run(&dialog);
        env.dialogs().clear();
        QTimer::singleShot(300, [&] {
            dialog.close();                                  // refused
            QTest::mouseClick(dialog.start, Qt::LeftButton); // off during the run
        });
        db::exec(db, longStatement);
    }
    EXPECT_GE(ticks, 8) << "the window did not answer during the statement";
    EXPECT_LT(longestGapMs, 500) << "events waited " << longestGapMs << " ms";
    EXPECT_TRUE(dialog.isVisible()) << "the window closed during the run";
    EXPECT_EQ(dialog.runs, 0) << "a second start during the run";
    EXPECT_TRUE(env.dialogs().texts().contains(ui::RunningText)) << env.dialogs().texts().join(" | ").toStdString();

    // a read made meanwhile (a grid painting) waits for the call, then runs
    {
        ui::RunGuard run(&dialog);
        QTimer::singleShot(300, [&] { nested = db::scalar(db, "SELECT COUNT(*) FROM RDB$DATABASE").toInt(); });
        db::exec(db, longStatement);
        run.pump();
    }
    EXPECT_EQ(nested, 1) << "the read made while the run waited";

    // no run: the statement holds the thread, nothing is pumped
    ticks = 0;
    db::exec(db, longStatement);
    EXPECT_LE(ticks, 1);
}
