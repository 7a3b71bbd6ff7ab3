// A posting whose store another posting holds waits for the store, up to
// the process's store wait, rather than being refused at once: it takes the
// store as soon as the other lets it go, and is refused (Busy) only when the
// wait runs out; with no wait set it is refused at once, as before. A
// posting from a window that waits more than a second shows the wait window
// over it, and Esc there gives the wait up with nothing of the posting
// written.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "platform/ui/RunGuard.h"
#include "stock/StockLedger.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <thread>

namespace {

class StoreWaitTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        other = db::connectDirect("CoStoreWaitOther", env.dbFile("POSSYS"));
    }
    void TearDown() override
    {
        stock::SetStoreWait(0);
        db::disconnect("CoStoreWaitOther");
        MovementTest::TearDown();
    }
    db::Database other;

    // The wait window while it is up, else null.
    static QWidget *waitWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "dlgMessage" && w->isVisible())
                return w;
        return nullptr;
    }
    QString mark() { return db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString(); }
};

} // namespace

TEST_F(StoreWaitTest, ABusyStoreIsWaitedForUntilItIsLetGoOrTheWaitRunsOut)
{
    stock::StoreHold first(other, "S01");
    ASSERT_EQ(first.take("A"), stock::StoreHold::Outcome::Taken);

    // no wait: refused at once
    QElapsedTimer clock;
    clock.start();
    {
        stock::StoreHold second(sys(), "S01");
        EXPECT_EQ(second.take("T"), stock::StoreHold::Outcome::Busy);
    }
    EXPECT_LT(clock.elapsed(), 1000);

    // a wait that runs out while the store stays busy
    stock::SetStoreWait(400);
    clock.restart();
    {
        stock::StoreHold second(sys(), "S01");
        EXPECT_EQ(second.take("T"), stock::StoreHold::Outcome::Busy);
    }
    EXPECT_GE(clock.elapsed(), 400);

    // the other posting lets the store go meanwhile: taken then, long before the wait's end
    stock::SetStoreWait(20000);
    std::thread release([&first] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first.release();
    });
    clock.restart();
    stock::StoreHold second(sys(), "S01");
    const stock::StoreHold::Outcome taken = second.take("T");
    const qint64 waited = clock.elapsed();
    release.join();
    EXPECT_EQ(taken, stock::StoreHold::Outcome::Taken);
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 10000);
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString(), "T");
    second.release();
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString(), "");
}

// Two users: the other one's posting holds the store; this clerk posts an
// adjustment from his window and waits.
TEST_F(StoreWaitTest, AWaitOfMoreThanASecondShowsTheWaitWindowAndEscGivesItUp)
{
    setBalance("P1", 10);
    auto dm = module("A");
    const QString id = dm->NewDocument();
    ASSERT_GT(dm->AddLine(id, "H", line("P1", 3)), 0);
    QWidget window;
    window.show();
    documents::PostingSettings settings;
    settings.stockPost = "Y";
    settings.confirm = false;
    settings.window = &window;
    stock::SetStoreWait(20000);

    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc pressed" : "the store let go");
        stock::StoreHold held(other, "S01");
        ASSERT_EQ(held.take("O"), stock::StoreHold::Outcome::Taken);
        QElapsedTimer clock;
        clock.start();
        qint64 shownAt = -1;
        QString shownText;
        std::thread letGo;
        ui::RunGuard::setPumpHook([&](QWidget *) {
            QWidget *shown = waitWindow();
            if (!shown || shownAt >= 0)
                return;
            shownAt = clock.elapsed();
            shownText = shown->findChild<QLabel *>("Label1")->text();
            if (escape) {
                // the clerk presses Esc in his window
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&window, &esc);
            } else {
                // the other posting ends a moment later
                letGo = std::thread([&held] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    held.release();
                });
            }
        });
        const documents::PostingResult result = documents::DocumentPosting(*dm, settings).Update(id);
        ui::RunGuard::setPumpHook({});
        if (letGo.joinable())
            letGo.join();
        EXPECT_GE(shownAt, documents::StoreWaitShownAfterMs);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_TRUE(shownText.contains("S01")) << shownText.toStdString();
        EXPECT_EQ(waitWindow(), nullptr);
        EXPECT_TRUE(window.isEnabled());
        if (escape) {
            // given up before anything was written: no message, the
            // document held, no balance moved, the other's mark kept
            EXPECT_EQ(result, documents::PostingResult::Cancelled);
            EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
            EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
            EXPECT_EQ(column("STK_SLEDGER", "S_STATUS", id), "H");
            EXPECT_EQ(stock::Balance(stk(), "S01", "P1-1"), 10);
            EXPECT_EQ(mark(), "O");
        } else {
            EXPECT_EQ(result, documents::PostingResult::Done) << env.dialogs().texts().join("|").toStdString();
            EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "P");
            EXPECT_EQ(stock::Balance(stk(), "S01", "P1-1"), 13);
            EXPECT_EQ(mark(), "");
        }
    }
}
