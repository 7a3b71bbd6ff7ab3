// The Stock Receive window's transit and retrieval commands: the menu
// entries, the right to reverse, and the purchase button reaching the
// retrieval dialog.
#include "receiving/frm_Receiving.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "receiving/dlg_Purchase.h"
#include "receiving/dlg_TransitLog.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dlg_SmallWindows.h"
#include "ReceivingWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

using namespace receiving;

// Both tests work on the data seeded here: supplier SUP1 and one active stock item, P1, whose link
// id P1-1 joins item, order line and movement row. Each test opens the window, makes a held note
// through the window's own data module and then triggers a command as the user would. Results are
// read back from the database with SQL, so a value that changed only on screen does not pass.
class TransitWindowTest : public ReceivingWindowFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the inserts below already go through env's
        // databases.
        ReceivingWindowFixture::SetUp();
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_LOCALCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW,"
                 " M_CS_COL, M_SN) VALUES ('P1', '1', 'P1-1', 'Item P1', 'P1', 1, 1, 0, 0, 0, 0, 2.5, 1.75, 3, 0,"
                 " '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0, 'F')");
    }
    void TearDown() override
    {
        ReceivingWindowFixture::TearDown();
    }
    // Looks through the actions placed directly on Process1. A missing entry gives nullptr, so the
    // caller checks the pointers before it triggers anything.
    QAction *action(TfrmReceiving *form, const QString &name)
    {
        for (QAction *a : form->Process1->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    // Reads the stored flag rather than the dataset's copy. A missing row gives an empty string,
    // which matches neither "T" nor "F".
    QString transitOf(const QString &id)
    {
        return db::scalar(env.db("POSSTK"), "SELECT S_TRANSIT FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    }
};

TEST_F(TransitWindowTest, TheMenuSendsReversesWithTheRightAndListsTheLog)
{
    // RVTSIT is left out here on purpose: the first reversal below has to be refused, and the
    // right is granted only afterwards.
    grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC"});
    TfrmReceiving *form = open();
    ASSERT_NE(form, nullptr);
    TdmReceiving &dm = form->dmReceiving();
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    const QString id = dm.NewDocument();
    // The supplier is written past the data module, so the datasets must be refreshed before the
    // window sees it. The check that follows makes sure the refresh left this note current, as the
    // menu commands act on the current note.
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    dm.RefreshDatasets();
    ASSERT_EQ(dm.CurrentId, id);
    ASSERT_GT(dm.AddItem(id, "H", "P1"), 0);

    QAction *send = action(form, "SendTransit1"), *reverse = action(form, "ReverseTransit1"),
            *log = action(form, "TransitLog1");
    ASSERT_TRUE(send && reverse && log);
    EXPECT_EQ(send->text(), "Send Transit");
    // each balance statement shows in the running log while the send goes on
    QStringList memo;
    int logWindows = 0;
    // The log window is created inside the send command, so there is no pointer to it beforehand;
    // a filter on the whole application catches it as it is shown. Returning false lets each event
    // go on to its receiver.
    struct LogWatch : QObject {
        std::function<void(TdlgMemoLog *)> seen;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                if (auto *log = qobject_cast<TdlgMemoLog *>(o))
                    seen(log);
            return false;
        }
    } watch;
    // The text is copied at the moment of showing and again at each change, because the window may
    // be gone once trigger() returns. Using the log as the connection's context ends the
    // connection with it.
    watch.seen = [&](TdlgMemoLog *log) {
        ++logWindows;
        memo = log->Memo1->toPlainText().split('\n');
        QObject::connect(log->Memo1, &QPlainTextEdit::textChanged, log,
                         [&memo, log] { memo = log->Memo1->toPlainText().split('\n'); });
    };
    qApp->installEventFilter(&watch);
    send->trigger();
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(logWindows, 1);
    // The note holds one line of P1 with quantity 1, so the send makes exactly one statement,
    // raising the transit-in of S01 by 1.
    EXPECT_EQ(memo, QStringList{"UPDATE STK_MOVEMENT SET S_TRANSIT_IN=S_TRANSIT_IN+1 WHERE S_STORE='S01' AND "
                                "S_PLULINKID='P1-1'"});
    // A window given to deleteLater() lives until its deferred delete event is delivered.
    // Delivering those events here means the loop below meets only windows that are really left,
    // and these must be hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (TdlgMemoLog *left : form->findChildren<TdlgMemoLog *>())
        EXPECT_FALSE(left->isVisible()) << "the log goes when the send is done";
    EXPECT_EQ(transitOf(id), "T");
    EXPECT_EQ(form->DBText1->text(), "( TRANSIT )");

    reverse->trigger();
    EXPECT_EQ(env.dialogs().last(), "User access denied !");
    EXPECT_EQ(transitOf(id), "T");
    // The same action succeeds without reopening the window, so the right is looked up when the
    // command runs and not when the menu is built.
    grant({"RVTSIT"});
    reverse->trigger();
    EXPECT_EQ(transitOf(id), "F");

    QString shown;
    // Starting at -1 tells a dialog that never appeared from one that listed no rows.
    int rows = -1;
    // The log opens modally and trigger() does not return until it closes. The timer is queued
    // first and fires inside the dialog's own event loop, where it reads the rows and closes the
    // dialog.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = dynamic_cast<TdlgTransitLog *>(QApplication::activeModalWidget())) {
            shown = dialog->windowTitle();
            rows = int(dialog->rows().size());
            dialog->reject();
        }
    });
    log->trigger();
    EXPECT_EQ(shown, "Receiving Transit Log");
    // Three commands ran, but the refused reversal leaves no row: the send and the allowed
    // reversal make two.
    EXPECT_EQ(rows, 2);
}

TEST_F(TransitWindowTest, ThePurchaseButtonOpensTheRetrieval)
{
    grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC"});
    db::Database stk = env.db("POSSTK");
    db::exec(stk, "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STATUS, S_SETTLE, S_SUPPLIER)"
                  " VALUES ('S01P1', 'S01', 'P', 'PO1', 'P', 'N', 'SUP1')");
    // The full quantity of 10 is due and nothing is selected yet, so Due All has something to
    // take.
    db::exec(stk, "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_STATUS, S_PLUCODE, S_LINKCODE,"
                  " S_PLULINKID, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_COST, S_COSTDISC)"
                  " VALUES ('S01P1', 1, 'P', 'S01', 'P', 'P1', '1', 'P1-1', 10, 10, 0, 0, 3, 0)");
    TfrmReceiving *form = open();
    ASSERT_NE(form, nullptr);
    TdmReceiving &dm = form->dmReceiving();
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    const QString id = dm.NewDocument();
    // The note names its order through S_REFNO_CALL, which holds the order's S_REFNO (PO1) and not
    // its S_ID (S01P1).
    db::exec(stk, "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1', S_REFNO_CALL = 'PO1' WHERE S_ID = ?", {id});
    dm.RefreshDatasets();

    int lines = -1;
    // Queued before the click for the same reason as with the transit log. Due All must come
    // before OK, since the order line starts with a selection of 0.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = dynamic_cast<TdlgPurchase *>(QApplication::activeModalWidget())) {
            lines = int(dialog->lines().size());
            dialog->BitBtn3Click();   // Due All
            dialog->BitBtn1Click();   // OK
        }
    });
    form->bbtnPurchaseClick();
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(dm.LineCount(id), 1);
    // The retrieval must also leave the bulk-update state behind when it ends.
    EXPECT_FALSE(dm.InBulkUpdate());

    // a cancelled order is not offered
    db::exec(stk, "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = 'S01P1'");
    env.dialogs().clear();
    // No timer is needed this time: the refusal comes as a message before any retrieval dialog
    // opens, and it names the order on its second line.
    form->RunCommand("RetrievePurchase");
    EXPECT_EQ(env.dialogs().last(), "Purchase Order Cancelled !\r\nPO1");
}
