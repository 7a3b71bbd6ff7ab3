/*
 * Opens forms in a real main window and checks what the host and the forms do when windows are
 * shown, switched, closed, tiled or destroyed. The fixture builds the window, its area and the
 * host anew for each test, and the forms share one log into which their hooks write, so the order
 * of events across windows can be compared. The tests then read that log, the host's list of
 * children, the menu bar's titles and the frames' geometry. Closed windows may be deleted late, so
 * a test that checks deletion runs the pending deletes itself.
 */
#include "platform/ui/MdiChildForm.h"
#include "platform/ui/MdiHost.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

// Readable QString values in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Log = std::shared_ptr<QStringList>;

// Writes each hook call into the log as name and event, such as "A:show". Every form holds its own
// share of the log, so FormDestroy can still append however late the form is deleted.
class TestForm : public ui::MdiChildForm {
public:
    TestForm(Log log, const QString &name) : m_log(std::move(log)), m_name(name)
    {
        setWindowTitle(name);
        resize(200, 150);
    }
    // Read afresh at each close request, so a test can have one attempt refused and the next
    // accepted.
    bool refuseClose = false;

protected:
    void FormShow() override { m_log->append(m_name + ":show"); }
    void FormActivate() override { m_log->append(m_name + ":activate"); }
    void FormDeactivate() override { m_log->append(m_name + ":deactivate"); }
    void FormClose(bool &canClose) override
    {
        m_log->append(m_name + ":close");
        canClose = !refuseClose;
    }
    void FormDestroy() override { m_log->append(m_name + ":destroy"); }

private:
    Log m_log;
    QString m_name;
};

// No event loop runs between the steps of a test, and processEvents() alone can then leave objects
// given to deleteLater() alive. Their delete events are therefore sent explicitly first.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class MdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<QMainWindow>();
        area = new QMdiArea;
        main->setCentralWidget(area);
        fileMenu = main->menuBar()->addMenu(QStringLiteral("&File"));
        windowsMenu = main->menuBar()->addMenu(QStringLiteral("&Windows"));
        host = std::make_unique<ui::MdiHost>(area);
        host->setMenuBar(main->menuBar(), windowsMenu);
        main->resize(800, 600);
        main->show();
        log = std::make_shared<QStringList>();
    }
    void TearDown() override
    {
        // The host goes while the area it was built on still exists. Resetting main then deletes
        // the area along with any windows still open in it, whose callbacks may still write to the
        // fixture's members.
        host.reset();
        main.reset();
        processDeferredDeletes();
    }

    TestForm *form(const QString &name) { return new TestForm(log, name); }

    // Each menu stands in the bar as an action whose text keeps its ampersand, so the expected
    // titles are written with it.
    QStringList menuTitles() const
    {
        QStringList titles;
        for (QAction *a : main->menuBar()->actions())
            titles << a->text();
        return titles;
    }

    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    QMenu *fileMenu = nullptr;
    QMenu *windowsMenu = nullptr;
    std::unique_ptr<ui::MdiHost> host;
    Log log;
    // The one-instance pointer a main window keeps for a window class; a
    // member so that it outlives windows still open when a test ends.
    TestForm *frmStore = nullptr;
};

TEST_F(MdiTest, ShowingFiresShowThenActivateAndSwitchingDeactivatesThePrevious)
{
    TestForm *a = form("A");
    host->show(a, true);
    EXPECT_EQ(*log, (QStringList{"A:show", "A:activate"}));
    EXPECT_EQ(host->activeChild(), a);
    EXPECT_TRUE(a->subWindow()->isMaximized());

    log->clear();
    TestForm *b = form("B");
    host->show(b);
    EXPECT_TRUE(log->contains("A:deactivate"));
    // Only the order of B's own two events is fixed here; where A's deactivation falls among them
    // is left open.
    EXPECT_LT(log->indexOf("B:show"), log->indexOf("B:activate"));
    EXPECT_EQ(host->activeChild(), b);

    // Coming back to an open window activates it without showing it again.
    log->clear();
    host->show(a);
    EXPECT_EQ(*log, (QStringList{"B:deactivate", "A:activate"}));
    // The list keeps the order of opening: A stays first because it was opened first, not because
    // it is active again.
    EXPECT_EQ(host->children(), (QList<ui::MdiChildForm *>{a, b}));
}

TEST_F(MdiTest, ClosingClearsTheInstancePointerAndRemovesTheFrame)
{
    // Both ways a user closes a child: the form's own Close button (close() on
    // the form) and the frame's close command.
    for (bool viaFrame : {false, true}) {
        SCOPED_TRACE(viaFrame ? "frame" : "form");
        log->clear();
        frmStore = form("S");
        // The callback is what empties the pointer; without it frmStore would dangle once the form
        // is deleted.
        frmStore->setOnClosed([this] { frmStore = nullptr; });
        int closedSignals = 0;
        QObject::connect(frmStore, &ui::MdiChildForm::closed, [&](ui::MdiChildForm *) { ++closedSignals; });
        QPointer<QMdiSubWindow> frame = host->show(frmStore);
        QPointer<TestForm> alive = frmStore;

        if (viaFrame)
            EXPECT_TRUE(frame->close());
        else
            EXPECT_TRUE(frmStore->close());
        // These checks come before the pending deletes run, because the pointer, the signal and
        // the host's list must be right as soon as close() returns. Closing through the frame also
        // reaches the form, yet FormClose and the signal must each occur just once.
        EXPECT_EQ(frmStore, nullptr);
        EXPECT_EQ(closedSignals, 1);
        EXPECT_EQ(log->count("S:close"), 1);
        EXPECT_TRUE(host->children().isEmpty());

        // The form and its frame may live on until here. The QPointers turn null by themselves
        // when their objects are deleted, so they can be tested without touching freed memory.
        processDeferredDeletes();
        EXPECT_TRUE(frame.isNull());
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(log->last(), "S:destroy");
        EXPECT_TRUE(area->subWindowList().isEmpty());
    }
}

TEST_F(MdiTest, RefusedCloseKeepsTheWindowAndItsPointer)
{
    frmStore = form("S");
    frmStore->setOnClosed([this] { frmStore = nullptr; });
    QPointer<QMdiSubWindow> frame = host->show(frmStore);
    frmStore->refuseClose = true;
    EXPECT_FALSE(frmStore->close());
    EXPECT_FALSE(frame->close());
    // Any deletion that a refused close had scheduled by mistake would happen here and show in the
    // checks below.
    processDeferredDeletes();
    ASSERT_NE(frmStore, nullptr);
    EXPECT_FALSE(frame.isNull());
    EXPECT_TRUE(frmStore->isVisible());
    EXPECT_EQ(host->children().size(), 1);
}

TEST_F(MdiTest, CloseAllAsksLastOpenedFirstAndGoesPastARefusal)
{
    TestForm *a = form("A");
    TestForm *b = form("B");
    TestForm *c = form("C");
    int cleared = 0;
    for (TestForm *f : {a, b, c})
        f->setOnClosed([&cleared] { ++cleared; });
    host->show(a);
    host->show(b);
    host->show(c);
    b->refuseClose = true;

    log->clear();
    // B's refusal makes the result false but does not stop the round: C closes, B stays, A closes.
    // That gives two callbacks and leaves B alone in the list; the second call brings the count to
    // three.
    EXPECT_FALSE(host->closeAll());
    QStringList asked;
    for (const QString &e : *log)
        if (e.endsWith(":close"))
            asked << e;
    EXPECT_EQ(asked, (QStringList{"C:close", "B:close", "A:close"}));
    EXPECT_EQ(cleared, 2);
    EXPECT_EQ(host->children(), (QList<ui::MdiChildForm *>{b}));

    b->refuseClose = false;
    EXPECT_TRUE(host->closeAll());
    EXPECT_EQ(cleared, 3);
    EXPECT_TRUE(host->children().isEmpty());
    EXPECT_TRUE(host->closeAll());   // nothing left to ask
}

TEST_F(MdiTest, MergedMenusStandInTheMenuBarWhileTheirChildIsActive)
{
    const QStringList own{"&File", "&Windows"};
    EXPECT_EQ(menuTitles(), own);

    TestForm *a = form("A");
    QMenu *navigator = a->addMergedMenu("&Navigator");
    QAction *closeAction = navigator->addAction("Close");
    a->addMergedMenu("&Tools");
    TestForm *b = form("B");
    b->addMergedMenu("&Page");

    host->show(a, true);
    // A's menus go in front of the Windows menu that was given to setMenuBar(), in the order in
    // which they were added.
    EXPECT_EQ(menuTitles(), (QStringList{"&File", "&Navigator", "&Tools", "&Windows"}));
    EXPECT_EQ(host->mergedChild(), a);

    host->show(b);
    EXPECT_EQ(menuTitles(), (QStringList{"&File", "&Page", "&Windows"}));

    host->show(a);
    EXPECT_EQ(menuTitles(), (QStringList{"&File", "&Navigator", "&Tools", "&Windows"}));

    // The child's menu commands act on it while merged.
    QObject::connect(closeAction, &QAction::triggered, a, &QWidget::close);
    // Closing A makes B the active child, so B's menu replaces A's two without another call to
    // show().
    closeAction->trigger();
    EXPECT_EQ(menuTitles(), (QStringList{"&File", "&Page", "&Windows"}));

    ASSERT_TRUE(b->close());
    EXPECT_EQ(menuTitles(), own);
    EXPECT_EQ(host->mergedChild(), nullptr);
    // The bar is read again once the closed forms are really gone, to see that their deletion does
    // not disturb it.
    processDeferredDeletes();
    EXPECT_EQ(menuTitles(), own);
}

TEST_F(MdiTest, CloseCommandCanBeTakenOffTheFrame)
{
    TestForm *a = form("A");
    a->setCloseCommandEnabled(false);
    QMdiSubWindow *frame = host->show(a, true);
    EXPECT_FALSE(frame->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QAction *systemClose = nullptr;
    // The close entry is recognised by its standard shortcut, since its text depends on the
    // language.
    for (QAction *action : frame->systemMenu()->actions())
        if (action->shortcuts() == QKeySequence::keyBindings(QKeySequence::Close))
            systemClose = action;
    ASSERT_NE(systemClose, nullptr);
    EXPECT_FALSE(systemClose->isEnabled());
    // the frame's close box is greyed: a close asked of the frame is refused
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(host->children(), QList<ui::MdiChildForm *>{a});

    // The form's own close still works, and so does Close All.
    EXPECT_TRUE(a->close());
    EXPECT_TRUE(host->children().isEmpty());
    TestForm *b = form("B");
    b->setCloseCommandEnabled(false);
    host->show(b, true);
    EXPECT_TRUE(host->closeAll());
    EXPECT_TRUE(host->children().isEmpty());
}

TEST_F(MdiTest, TileLaysWindowsSideBySideOrOneAboveTheOther)
{
    TestForm *a = form("A");
    TestForm *b = form("B");
    host->show(a, true);
    host->show(b);
    const QRect view = area->viewport()->rect();

    host->tile(Qt::Vertical);
    // A was opened maximized, so tiling has to restore it before it can share the area.
    EXPECT_FALSE(a->subWindow()->isMaximized());
    QRect first = b->subWindow()->geometry();   // the active one comes first
    QRect second = a->subWindow()->geometry();
    EXPECT_EQ(first.left(), 0);
    EXPECT_EQ(first.height(), view.height());
    // QRect's right() is the last column inside the rectangle: a window at 0 that is 400 wide has
    // right() 399, and its neighbour starts at 400. With the sum of the widths below, this proves
    // there is no gap, no overlap and no pixel left over.
    EXPECT_EQ(second.left(), first.right() + 1);
    EXPECT_EQ(first.width() + second.width(), view.width());

    host->tile(Qt::Horizontal);
    first = b->subWindow()->geometry();
    second = a->subWindow()->geometry();
    EXPECT_EQ(first.top(), 0);
    EXPECT_EQ(first.width(), view.width());
    EXPECT_EQ(second.top(), first.bottom() + 1);
    EXPECT_EQ(first.height() + second.height(), view.height());
}

// Here no close is asked for, so the callback has to run from the destruction itself. The host
// outlives its area in this test, and TearDown then resets a main that is already null, which does
// nothing.
TEST_F(MdiTest, WindowDeletedWithoutClosingStillClearsItsPointer)
{
    frmStore = form("S");
    frmStore->setOnClosed([this] { frmStore = nullptr; });
    host->show(frmStore);
    main.reset();   // the whole main window goes, as at the end of the program
    EXPECT_EQ(frmStore, nullptr);
}

} // namespace

// A window wider than the area is made as wide as the area and, its rows
// wrapping, as high as the area; a smaller one opens at its own size.
TEST_F(MdiTest, AWindowNarrowedToTheAreaTakesTheAreasWholeHeight)
{
    // a form whose contents ask for a size, and may be made smaller
    class Contents : public QWidget {
    public:
        explicit Contents(QSize hint) : m_hint(hint) {}
        QSize sizeHint() const override { return m_hint; }
        // The small minimum lets the layout shrink the form below its size hint; with a larger one
        // the wide form could not be narrowed to the area.
        QSize minimumSizeHint() const override { return {50, 50}; }

    private:
        QSize m_hint;
    };
    const QSize room = area->viewport()->size();
    TestForm *wide = form("W");
    (new QVBoxLayout(wide))->addWidget(new Contents(QSize(room.width() + 400, room.height() / 2)));
    host->show(wide);
    // The contents ask for 400 pixels more than the area's width but only half its height, so the
    // full height comes from the narrowing and not from the hint.
    EXPECT_EQ(wide->subWindow()->size(), room);
    EXPECT_EQ(wide->subWindow()->pos(), QPoint(0, 0));

    TestForm *small = form("S");
    (new QVBoxLayout(small))->addWidget(new Contents(QSize(room.width() / 2, room.height() / 3)));
    host->show(small);
    EXPECT_LT(small->subWindow()->width(), room.width());
    // The frame adds its title bar and borders to the contents, so the bound is looser than the
    // hint: in an area 600 high the contents ask for 200 and the frame must stay under 400.
    EXPECT_LT(small->subWindow()->height(), room.height() * 2 / 3);
    EXPECT_GE(small->width(), room.width() / 2);
}
