// The supplier return note's window parts: "Auto C/N No." on a held note,
// the depreciation entries' wording and guard, the issue-tax "=" only on a
// held note, and the "Grid Size" button.
#include "movements/frm_Movement.h"
#include "movements/ReturnPosting.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

class SupplierReturnWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        DEFAULT_STORE = "S01";
        STOCK_POST = "";
        movements::RegisterMovementKinds();
        movements::RegisterMovementWindows();
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO) VALUES ('SUP', 'Sunrise', 'G1')");
        window->UserCode = "U1";
        window->UserGroup = "G1";
        BeginSession("U1", "G1");
        form = std::make_unique<TfrmSupplierRetrun>();
        form->resize(1366, 700);
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        ProgramTest::TearDown();
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
    }
    // A held note of the window with one line of total 100, shown in Hold.
    QString note()
    {
        TdmMovement &dm = form->dmMovement();
        const QString id = dm.NewDocument();
        db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_SUPPLIER = 'SUP' WHERE S_ID = ?", {id});
        EXPECT_TRUE(dm.AddLines(id, "H", {{"P1", "1", "P1-1", "P1", 1, 100, 0, QString(), {}}}));
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        EXPECT_TRUE(dm.tblMLedger().locate("S_ID", id));
        dm.CurrentId = id;
        return id;
    }
    QString value(const QString &sql, const QString &id)
    {
        return db::scalar(env.db("POSSTK"), sql, {id}).toString();
    }
    std::unique_ptr<TfrmMovement> form;
};

} // namespace

TEST_F(SupplierReturnWindowTest, AutoCreditNoteNumbersAHeldNoteOnce)
{
    const QString id = note();
    auto *autoCn = form->Process1->findChild<QAction *>("AutoCNNo1");
    ASSERT_TRUE(autoCn);
    autoCn->trigger();
    const QString number = movements::CreditNoteNumber("CN-", QDate::currentDate(), 1);
    EXPECT_EQ(value("SELECT S_INVOICENO FROM AP_SRF WHERE S_ID = ?", id), number);
    EXPECT_EQ(value("SELECT S_INVOICENO FROM AP_SRF_DETAIL WHERE S_ID = ?", id), number);
    autoCn->trigger();
    EXPECT_EQ(value("SELECT S_INVOICENO FROM AP_SRF WHERE S_ID = ?", id), number) << "a numbered note keeps it";
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join('|').toStdString();
}

TEST_F(SupplierReturnWindowTest, DepreciationAndIssueTaxWaitForAHeldNote)
{
    const QString id = note();
    auto *item = form->findChild<QAction *>("ItemDiscountBy1");
    auto *sub = form->findChild<QAction *>("SubtotalDiscountBy1");
    ASSERT_TRUE(item && sub);
    EXPECT_EQ(item->text(), "Item Depreciate By %");
    EXPECT_EQ(sub->text(), "Sub Total Depreciate By %");

    db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_STATUS = 'L' WHERE S_ID = ?", {id});
    sub->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
    form->wwDBEditTaxCode->setText("TX");
    form->wwDBEditTaxPct->setText("6");
    form->bbtnIssue_Tax->click();
    EXPECT_EQ(value("SELECT S_GST_TAX_I FROM AP_SRF_DETAIL WHERE S_ID = ?", id).toDouble(), 0)
        << "the button does nothing for a note not held";

    db::exec(env.db("POSSTK"), "UPDATE AP_SRF SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    form->bbtnIssue_Tax->click();
    EXPECT_DOUBLE_EQ(value("SELECT S_GST_COST FROM AP_SRF_DETAIL WHERE S_ID = ?", id).toDouble(), 106);
}

TEST_F(SupplierReturnWindowTest, GridSizeDoublesTheHeaderAndBringsItBack)
{
    auto *gridSize = form->findChild<QPushButton *>("cxButtonGridSize");
    ASSERT_TRUE(gridSize);
    const int designed = form->Panel4->height();
    gridSize->click();
    EXPECT_EQ(form->Panel4->height(), 2 * designed);
    gridSize->click();
    EXPECT_EQ(form->Panel4->height(), designed);
    EXPECT_TRUE(form->findChild<QPushButton *>("BitBtn1")) << "Excel In";
}
