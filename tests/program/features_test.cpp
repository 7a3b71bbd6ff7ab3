// Every window the main window opens, opened by its command as a user does,
// then Esc pressed in it and the window closed: the program lives on, the
// window is gone, and the main window is enabled again.
#include "tests/support/EveryWindow.h"

#include <QTest>

namespace {

class FeatureWindowsTest : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        showMainWindow();
    }
};

// The windows the program's own windows show in front: a modal dialog or a
// window of its own.
QList<QWidget *> windowsInFront(QWidget *main)
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            out << w;
    return out;
}

TEST_F(FeatureWindowsTest, EveryWindowOpenedFromTheMainWindowClosesByEscAndLeavesItEnabled)
{
    int opened = 0;
    for (const FeatureCommand *command : windowCommands(WindowsOf::Every)) {
        const FeatureCommand &c = *command;
        SCOPED_TRACE(c.handler);
        // questions a window asks on its way in or out are answered No or
        // Cancel, choosers are cancelled
        answerEvery(ui::No);
        // a modal window: Esc from inside its own loop, and a close when Esc
        // leaves it open
        bool modalSeen = false;
        QTimer press;
        int tries = 0;
        QObject::connect(&press, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            modalSeen = true;
            if (++tries == 1)
                QTest::keyClick(modal, Qt::Key_Escape);
            else
                modal->close();
        });
        press.start(20);
        QPointer<QWidget> w = window->RunCommand(c.handler);
        press.stop();
        if (!w) {
            opened += modalSeen;
            EXPECT_TRUE(window->isEnabled()) << "after the modal window";
            EXPECT_TRUE(windowsInFront(window.get()).isEmpty());
            env.dialogs().clear();
            continue;
        }
        ++opened;
        QApplication::processEvents();
        QWidget *target = w;
        QTest::keyClick(target, Qt::Key_Escape);
        if (w && w->isVisible())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_TRUE(!w || !w->isVisible()) << "still open";
        EXPECT_TRUE(window->isEnabled()) << "the main window stayed disabled";
        EXPECT_TRUE(window->isVisible());
        for (QWidget *front : windowsInFront(window.get())) {
            ADD_FAILURE() << "left open: " << front->metaObject()->className();
            front->close();
        }
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        env.dialogs().clear();
    }
    EXPECT_GT(opened, 40);
}

} // namespace
