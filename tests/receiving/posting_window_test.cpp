// The posting from the Stock Receive window: the Update button asks and
// posts, the next held note becomes current; the batch's posting command
// asks nothing; a refused note stays current.
#include "receiving/ReceivingPosting.h"
#include "receiving/frm_Receiving.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "ReceivingWindowFixture.h"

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
