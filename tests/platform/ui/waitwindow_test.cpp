/*
 * Runs ui::ProgressScope through short jobs and inspects the window it puts up: its text, bar and
 * cancel button. Widgets are reached by object name through findChild, so renaming one in the
 * window makes the lookup return null. The count of open windows covers the whole application, so
 * a window left over from an earlier test in the same run also fails a later count.
 */
#include "platform/ui/WaitWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Top-level widgets include hidden ones, so a window that was merely hidden at the end of a job is
// still counted.
int openWaitWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<ui::WaitWindow *>(w))
            ++n;
    return n;
}

TEST(WaitWindowTest, ScopeShowsTextAndProgressAndClosesAtTheEnd)
{
    // Declared outside the block to outlive the scope: a QPointer turns null only once the window
    // is destroyed, which hiding would not do.
    QPointer<ui::WaitWindow> window;
    {
        ui::ProgressScope progress("...Please Wait...");
        window = progress.window();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        auto *label = window->findChild<QLabel *>("Label1");
        auto *bar = window->findChild<QProgressBar *>("ProgressBar1");
        ASSERT_TRUE(label && bar);
        EXPECT_EQ(label->text(), "...Please Wait...");
        EXPECT_FALSE(bar->isVisible());   // no range yet

        progress.setRange(0, 10);
        EXPECT_TRUE(bar->isVisible());
        for (int i = 0; i < 4; ++i)
            progress.step();
        EXPECT_EQ(bar->value(), 4);
        for (int i = 0; i < 20; ++i)   // more steps than the range: stays at the end
            progress.step();
        EXPECT_EQ(bar->value(), 10);
        progress.setValue(-5);
        EXPECT_EQ(bar->value(), 0);

        progress.setText("...Please Wait 25");
        EXPECT_EQ(label->text(), "...Please Wait 25");
        EXPECT_FALSE(progress.cancelled());
    }
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(openWaitWindows(), 0);
}

TEST(WaitWindowTest, ScopeClosesTheWindowWhenTheJobThrows)
{
    QPointer<ui::WaitWindow> window;
    EXPECT_THROW(
        {
            ui::ProgressScope progress("...Please Wait...");
            window = progress.window();
            progress.setRange(0, 100);
            progress.step();
            throw std::runtime_error("job failed");
        },
        std::runtime_error);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(openWaitWindows(), 0);
}

TEST(WaitWindowTest, CancelPressedDuringTheJobIsSeenThroughTheUpdates)
{
    ui::ProgressScope progress("Working", nullptr, true);
    auto *cancel = progress.window()->findChild<QPushButton *>("btnCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());

    // The press arrives as an event while the job runs; only the scope's
    // updates let it through.
    QTimer::singleShot(0, cancel, &QPushButton::click);
    // Ends the loop after ten seconds if the press never gets through, so the test fails below
    // instead of hanging.
    QElapsedTimer guard;
    guard.start();
    int steps = 0;
    while (!progress.cancelled() && guard.elapsed() < 10000) {
        progress.step();
        ++steps;
    }
    EXPECT_TRUE(progress.cancelled());
    EXPECT_GT(steps, 0);
}

TEST(WaitWindowTest, CancelButtonOnlyWhenTheJobCanBeCancelled)
{
    ui::ProgressScope progress("Working");
    auto *cancel = progress.window()->findChild<QPushButton *>("btnCancel");
    ASSERT_NE(cancel, nullptr);
    // The button exists either way; only its visibility tells the two kinds of job apart.
    EXPECT_FALSE(cancel->isVisible());
}

} // namespace
