// Pictures of the document base window and the shared small windows at
// 1366 x 768, with sample rows, for a person to look at. Not part of the
// test suite (it checks nothing); the pictures go to /tmp/shots/17.
#include "../TestKind.h"

#include "documents/DocumentPosting.h"
#include "documents/dlg_ApprovalFolder.h"
#include "documents/dlg_ChangeDetails.h"
#include "documents/dlg_SpecialInst.h"
#include "documents/dlg_StkMainInfo.h"
#include "documents/frm_StkMain.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"

#include "tests/support/WindowPictures.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace {

const QString Folder = "/tmp/shots/17";

void settle()
{
    testsupport::settleEvents();
}

void shoot(QWidget *w, const QString &name)
{
    testsupport::saveWindowPicture(w, Folder + "/" + name + ".png");
}

void shootDialog(QWidget *w, const QString &name)
{
    testsupport::saveDialogPicture(w, Folder + "/" + name + ".png");
}

class Shots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        testkind::Register();
        testkind::AddStore(env.db("POSSYS"), "S01");
        for (int i = 1; i <= 6; ++i)
            testkind::AddItem(env.db("POSAPP"), QString("P%1").arg(i), 1.5 * i);
        dm = std::make_unique<TdmStkMain>("A", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
        id = dm->NewDocument();
        std::vector<documents::LineInput> lines;
        for (int i = 1; i <= 6; ++i)
            lines.push_back(testkind::Line(QString("P%1").arg(i), i * 2, 1.5 * i));
        dm->AddLines(id, "H", lines);
        documents::PostingSettings s;
        s.stockPost = "";
        s.confirm = false;
        documents::DocumentPosting(*dm, s).Update(id);
        dm->NewDocument();
    }
    void TearDown() override
    {
        dm.reset();
        documents::UnregisterKind("A");
        ProgramTest::TearDown();
    }
    std::unique_ptr<TdmStkMain> dm;
    QString id;
};

} // namespace

TEST_F(Shots, DocumentWindow)
{
    TfrmStkMain f(*dm);
    f.show();
    settle();
    f.lvStockMainOL->setCurrentRow(4);   // Locked
    shoot(&f, "StkMain_Locked");
    f.ListViewing1->trigger();
    f.lvStockMainOL->setCurrentRow(1);
    shoot(&f, "StkMain_Hold_List");
}

TEST_F(Shots, SmallWindows)
{
    dm->CurrentId = id;
    TdlgStkMainInfo info(*dm, "Adjustment - Stock History");
    info.Prepare({"P2-1", "Store S01", "Supplier", "", "", "Quantity", ""});
    shootDialog(&info, "StkMainInfo");
    TdlgChangeDetails change;
    change.Prepare("GST Total", "0000000001,P1,Item P1,5.00,6.00");
    change.adjustSize();
    shootDialog(&change, "ChangeDetails");
    TdlgSpecialInst memo;
    QPushButton b;
    b.setObjectName("bbtnSpecialInst");
    dm->SelectFolder(documents::Folder::Locked);
    memo.Prepare("A", &b);
    shootDialog(&memo, "SpecialInst");
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_ASK_APPROVE = 'T', S_STATUS = 'H', S_REMARK = 'Waiting'");
    TdlgApprovalFolder folder(env.db("POSSTK"), env.db("POSAPP"));
    folder.Prepare("A");
    shootDialog(&folder, "ApprovalFolder");
}
