// The posting from the Stock Receive window: the Update button asks and
// posts, the next held note becomes current; the batch's posting command
// asks nothing; a refused note stays current; Esc, the close and every
// command fired while an order's due quantities are released are refused.
#include "receiving/ReceivingPosting.h"
#include "receiving/frm_Receiving.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "ReceivingWindowFixture.h"
#include "tests/support/RunProbe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>

using namespace receiving;

class ReceivingPostingWindowTest : public ReceivingWindowFixture {
protected:
    void SetUp() override
    {
        ReceivingWindowFixture::SetUp();
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_LOCALCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW,"
                 " M_CS_COL, M_SN) VALUES ('P1', '1', 'P1-1', 'Item P1', 'P1', 1, 1, 0, 0, 0, 0, 2.5, 1.75, 3, 0,"
                 " '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0, 'F')");
        grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST"});
    }
    void TearDown() override
    {
        UnregisterWindowCommand("Update");
        RegisterPostCommand(nullptr);
        ReceivingWindowFixture::TearDown();
    }
    QString held(TdmReceiving &dm, bool withLine)
    {
        const QString id = dm.NewDocument();
        db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        if (withLine) {
            EXPECT_GT(dm.AddItem(id, "H", "P1"), 0);
        }
        return id;
    }
    QString status(const QString &id)
    {
        return db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    }
};

TEST_F(ReceivingPostingWindowTest, UpdateAsksPostsAndTheNextHeldNoteBecomesCurrent)
{
    auto *form = dynamic_cast<TfrmReceiving *>(window->RunCommand("biStockReceiveClick"));
    ASSERT_NE(form, nullptr);
    form->FormShow();
    TdmReceiving &dm = form->dmReceiving();
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    const QString first = held(dm, true), second = held(dm, true), third = held(dm, false);
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    ASSERT_TRUE(dm.tblMLedger().locate("S_ID", first));
    ASSERT_EQ(dm.CurrentId, first);

    env.dialogs().answer(ui::Yes);
    form->bbtnPost1->click();
    EXPECT_EQ(env.dialogs().texts().value(0), "Confirm To UPDATE The Document ?");
    EXPECT_EQ(status(first), "P");
    EXPECT_EQ(dm.CurrentId, second) << "the posted note left the Hold folder";

    // the batch's command: no question
    env.dialogs().clear();
    ASSERT_TRUE(RegisteredPostCommand());
    EXPECT_TRUE(RegisteredPostCommand()(*form, PostSender::Batch));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(status(second), "P");
    EXPECT_EQ(dm.CurrentId, third);

    // a note that stops at a check stays current (the batch tries it again)
    EXPECT_FALSE(RegisteredPostCommand()(*form, PostSender::Batch));
    EXPECT_EQ(env.dialogs().last(), "Item Not Found !");
    EXPECT_EQ(status(third), "H");
    EXPECT_EQ(dm.CurrentId, third);
}

// A note taken from an order, posted where the first receipt settles the
// order: while the posting shows the release of the order's remaining due
// quantities, Esc, the close and every command of the window fired from
// inside the run are refused; the note is posted once and the order's due
// released once.
TEST_F(ReceivingPostingWindowTest, TheReleaseOfAnOrdersDueRefusesEscCloseAndASecondCommand)
{
    window->show();   // the held window is shown, as a user has it
    TfrmReceiving *form = open();
    ASSERT_NE(form, nullptr);
    TdmReceiving &dm = form->dmReceiving();
    ReceivingSettings settings = dm.Settings();
    settings.setup["RETRIEVE_BY_RECEIVING_ONCE_ONLY"] = "T";
    settings.setup["SETTLE_PURCHASE_AFTER_POSTED"] = "T";
    dm.SetSettings(settings);
    const std::shared_ptr<ReceivingPostingHooks> hooks = RegisteredReceivingHooks();
    ASSERT_TRUE(hooks);
    hooks->options.pause = [](int) {};   // the view's own steps let the messages through
    struct Restore {
        std::shared_ptr<ReceivingPostingHooks> hooks;
        ~Restore() { hooks->options.pause = WaitShowing; }
    } restore{hooks};

    const QString order = "S01-P-0000000001-S01";
    db::exec(env.db("POSSTK"),
             "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_DATE, S_STATUS, S_SUPPLIER, S_SETTLE,"
             " S_COMMIT_ADDED) VALUES (?, 'S01', 'P', '0000000001', '2026-01-05', 'P', 'SUP1', 'N', 'F')",
             {order});
    db::exec(env.db("POSSTK"),
             "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STORE, S_STATUS, S_PLUCODE, S_LINKCODE,"
             " S_PLULINKID, S_QTY, S_SENTQTY, S_DUEQTY) VALUES (?, 1, 'P', '0000000001', 'S01', 'P', 'P1', '1', 'P1-1',"
             " 10, 0, 10)",
             {order});
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    const QString note = held(dm, true);
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000001' WHERE S_ID = ?", {note});
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_SEQNO_CALL = S_SEQNO WHERE S_ID = ?", {note});
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    ASSERT_TRUE(dm.tblMLedger().locate("S_ID", note));
    ASSERT_EQ(dm.CurrentId, note);

    env.dialogs().answer(ui::Yes);
    bool releaseShown = false;
    {
        // fired at the first pump: the release window's
        testsupport::RunProbe probe([&](QWidget *) {
            for (QWidget *w : QApplication::topLevelWidgets())
                releaseShown = releaseShown || (w->objectName() == "dlgUpdDueQTY" && w->isVisible());
        });
        QTest::mouseClick(form->bbtnPost1, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        EXPECT_TRUE(probe.window() && (probe.window() == form || probe.window()->isAncestorOf(form)));
    }
    EXPECT_TRUE(releaseShown) << "the probe fired while the release showed its window";
    EXPECT_EQ(env.dialogs().texts().filter("Confirm To UPDATE The Document ?").size(), 1);
    EXPECT_EQ(status(note), "P") << env.dialogs().texts().join(" | ").toStdString();
    const auto orderLine = [&](const char *column) {
        return db::scalar(env.db("POSSTK"), QString("SELECT %1 FROM STK_SLEDGER WHERE S_ID = ?").arg(column), {order})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(orderLine("S_SENTQTY"), 1);
    EXPECT_DOUBLE_EQ(orderLine("S_DUEQTY"), 0) << "what remained due was released";
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {order}).toString(), "Y");
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_DOCUMENT = 'R' AND S_STATUS = 'P'")
                  .toInt(), 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(window->isEnabled());
}
