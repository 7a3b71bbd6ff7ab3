// The small shared windows: the wait message, the running log and the memo.
#include "shell/dlg_SmallWindows.h"
#include "platform/ui/RunGuard.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBlock>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

// Drives the small windows directly and checks what they show and how they end. Zero-interval
// timers do the probing: one counts the turns the event loop gets while log lines are added, and
// single shots press buttons inside the modal loops of the memo and the note. The log and the note
// hang on shared pointers that must read null once their deferred deletion is delivered.
TEST(SmallWindows, MemoLogShowsEachLineWhileTheLoopRuns)
{
    dlgMemoLog = new TdlgMemoLog;
    // a timer stands for the rest of the user interface: it must get its turn
    // during the loop, not only after it
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    int ticksSeenInLoop = 0;
    // the loop is a run that holds the memo's window: the memo pumps under
    // that guard only, not under another window's
    dlgMemoLog->AddLine(QString("Line %1").arg(0));
    EXPECT_EQ(ticks, 0) << "messages let through outside a run";
    {
        QWidget other;
        ui::RunGuard elsewhere(&other);
        dlgMemoLog->AddLine(QString("Line %1").arg(0));
        EXPECT_EQ(ticks, 0) << "messages let through under another window's run";
    }
    // An emptied document still has one block, which the next line fills, so blockCount() is 1 at
    // i = 1.
    dlgMemoLog->Memo1->clear();
    {
        ui::RunGuard run(dlgMemoLog.data());
        for (int i = 1; i <= 100; ++i) {
            dlgMemoLog->AddLine(QString("Line %1").arg(i));
            ASSERT_TRUE(dlgMemoLog->isVisible());
            ASSERT_EQ(dlgMemoLog->Memo1->blockCount(), i);
            // Taken inside the loop so that ticks arriving after the last AddLine do not count.
            ticksSeenInLoop = ticks;
        }
    }
    timer.stop();
    EXPECT_GE(ticksSeenInLoop, 50);
    EXPECT_EQ(dlgMemoLog->Memo1->document()->lastBlock().text(), "Line 100");
    dlgMemoLog->close();
    // No event loop is running here, so the deferred deletion has to be delivered by hand before
    // the pointer can clear.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlgMemoLog.isNull());
}

TEST(SmallWindows, MemoCancelLeavesTheCallersTextAndOkTakesTheEdit)
{
    struct Case { const char *button; QString expected; bool result; };
    const Case cases[] = {{"btnCancel", "original", false}, {"btnOK", "edited", true}};
    for (const Case &c : cases) {
        TdlgMemo memo;
        QString text = "original";
        // Queued before Execute blocks, so it runs inside the memo's own loop.
        QTimer::singleShot(0, &memo, [&memo, &c] {
            EXPECT_EQ(memo.Memo1->toPlainText(), "original");
            memo.Memo1->setPlainText("edited");
            memo.findChild<QPushButton *>(c.button)->click();
            // Keeps Execute from blocking forever when the click did not close the memo.
            if (memo.isVisible())
                memo.reject();
        });
        EXPECT_EQ(memo.Execute(nullptr, text), c.result) << c.button;
        EXPECT_EQ(text, c.expected) << c.button;
    }
}

TEST(SmallWindows, NoteFreesItselfAndStatusShowsItsText)
{
    dlgNote = new TdlgNote;
    const QStringList lines = dlgNote->Memo1->toPlainText().split('\n');
    // Stops the test here, since lines[19] needs all 20 entries.
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[1], "  - For qty [1] of qty [1] items only.");
    EXPECT_EQ(lines[19], "  - Zero unit price will be ignore.");
    QTimer::singleShot(0, dlgNote, [] { dlgNote->btnCancel->click(); });
    dlgNote->exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlgNote.isNull());

    TdlgStatusBar status;
    // No loop runs afterwards, so window and text must be in place when ShowStatus returns.
    status.ShowStatus("Posting 3 of 10");
    EXPECT_TRUE(status.isVisible());
    EXPECT_EQ(status.Panel1->text(), "Posting 3 of 10");
    EXPECT_EQ(status.windowTitle(), "Status");
}
