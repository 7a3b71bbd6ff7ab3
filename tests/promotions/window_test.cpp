// The promotion window as a user works it.
#include "PromotionFixture.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "items/PriceLevelRules.h"
#include "promotions/dlg_PluSelected.h"
#include "promotions/frm_Promotion.h"
#include "shell/FeatureRegistry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace promotions;

namespace {

// Keeps the window under test in frm between the base fixture's set-up and tear-down. The tests
// grant rights and add rows first, then call open(), drive the window through its controls, and
// check the outcome in the page's dataset, the database or the recorded dialogs.
class WindowTest : public PromotionTest {
protected:
    void SetUp() override
    {
        PromotionTest::SetUp();
        addStore("S001", "RETAIL");
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('RETAIL', 'Retail')");
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('WHOLE', 'Wholesale')");
    }
    void TearDown() override
    {
        // The window goes first, so that it never outlives what the base tear-down takes away.
        frm.reset();
        PromotionTest::TearDown();
    }
    // Replaces any window opened earlier in the test; the reference returned holds until the next
    // open() or TearDown.
    TfrmPromotion &open()
    {
        frm = std::make_unique<TfrmPromotion>();
        frm->resize(1366, 700);
        frm->show();
        return *frm;
    }
    // Needs open() first, as it searches in frm; gives null when no button has that name.
    QPushButton *button(const QString &name) { return frm->findChild<QPushButton *>(name); }
    std::unique_ptr<TfrmPromotion> frm;
};

} // namespace

TEST_F(WindowTest, RegisteredForBothEntriesAndOpensOnTheBxDetailPage)
{
    RegisterPromotionWindows();
    ClearPriceRowSavedHooks();
    ASSERT_TRUE(FindFeature("TfrmPromotion"));
    TfrmPromotion &f = open();
    EXPECT_EQ(f.windowTitle(), "Promotion Menu");
    EXPECT_EQ(f.currentPage(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.page(i).subPages->currentIndex(), 0);
    // pages without tabs, switched by the tree; the root shows BX
    EXPECT_EQ(f.TopBar->height(), 33);
    // The bar toggles: the first click raises it from 33 to 139 and expands the tree, the second
    // undoes both.
    f.btnBarClick();
    EXPECT_EQ(f.TopBar->height(), 139);
    QTreeWidgetItem *root = f.tvModule->topLevelItem(0);
    EXPECT_TRUE(root->isExpanded());
    // A child's place in the tree is its page's index, so child 3 gives page 3, although the tab
    // sheet there is named TabSheet5.
    f.tvModuleClick(root->child(3));
    EXPECT_EQ(f.currentPage(), 3);
    EXPECT_EQ(f.PageControl1->currentWidget()->objectName(), "TabSheet5");
    f.tvModuleClick(root);
    EXPECT_EQ(f.currentPage(), 0);
    f.btnBarClick();
    EXPECT_EQ(f.TopBar->height(), 33);
    EXPECT_FALSE(root->isExpanded());
    // The digit before the x counts pages from 1, the one after it counts buttons: the fifth
    // button has another caption on page 1 than on page 0.
    EXPECT_EQ(button("cxButton1x5")->text(), "Activate...");
    EXPECT_EQ(button("cxButton2x5")->text(), "Set Start");
}

TEST_F(WindowTest, InsertTypeDescriptionAddItemsAndActivate)
{
    grant({"CHGMAS"});
    addItem("A1", "111");
    addItem("A2", "");
    addPrice("A1", "RETAIL", 10);
    TfrmPromotion &f = open();
    f.tvModuleClick(f.tvModule->topLevelItem(0)->child(1));   // Multibuy
    const TfrmPromotion::Page &p = f.page(1);
    p.navigator->BtnClick(TDBNavigator::Insert);
    // The code is there before the post: the first MB header in an empty table gets M00001.
    EXPECT_EQ(p.data->header()["M_CODE"].asString(), "M00001");
    QTest::keyClicks(p.edtDesc, "Two for one");
    p.navigator->BtnClick(TDBNavigator::Post);
    EXPECT_EQ(db::scalar(app, "SELECT M_DESC FROM MAS_PROMOTION WHERE M_CODE = 'M00001'").toString(), "Two for one");

    std::vector<QString> asked;
    // Takes the place of the item picker and records the statement it is handed, so the test can
    // check what would be listed without a dialog.
    f.pickItems = [&asked](const QString &sql) {
        asked.push_back(sql);
        return std::vector<PickedItem>{{"111", "A1-A1"}, {"", "A2-A2"}};
    };
    QTest::mouseClick(button("cxButton2x1"), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], LinePickSql);
    EXPECT_EQ(p.gridLines->model()->rowCount(), 2);
    EXPECT_EQ(lines("MB", "M00001"), QStringList({"111|A1-A1|", "|A2-A2|"}));

    QTest::mouseClick(button("cxButton2x5"), Qt::LeftButton);
    // A2 has neither a barcode nor a price row and is stamped all the same, so activation can't
    // depend on either.
    EXPECT_EQ(itemStamp("A1"), "MB|M00001|Two for one");
    EXPECT_EQ(itemStamp("A2"), "MB|M00001|Two for one");
    EXPECT_EQ(lines("MB", "M00001"), QStringList({"111|A1-A1|(activated)", "|A2-A2|(activated)"}));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
}

TEST_F(WindowTest, QuickFindOnTheQdPageAndReadOnlyHeadersWithoutChangeRight)
{
    header("QD", "D00007", "Seven");
    header("QD", "D00009", "Nine");
    TfrmPromotion &f = open();
    f.tvModuleClick(f.tvModule->topLevelItem(0)->child(3));
    const TfrmPromotion::Page &p = f.page(3);
    // A bare number is enough: 7 finds D00007.
    QTest::keyClicks(p.TextEdit, "7");
    QTest::keyClick(p.TextEdit, Qt::Key_Return);
    EXPECT_EQ(p.data->header()["M_CODE"].asString(), "D00007");
    // The box keeps its text after a hit, so this key makes 71, which no header matches.
    QTest::keyClicks(p.TextEdit, "1");   // "71"
    QTest::keyClick(p.TextEdit, Qt::Key_Return);
    EXPECT_EQ(env.dialogs().texts(), QStringList({RecordNotFoundMessage}));
    // no CHGMAS: headers and stores offer no insert and their fields are read-only
    EXPECT_TRUE(p.navigator->readOnly());
    EXPECT_TRUE(p.storeNavigator->readOnly());
    EXPECT_TRUE(p.edtDesc->isReadOnly());
    QTest::keyClicks(p.edtDesc, "X");
    EXPECT_EQ(db::scalar(app, "SELECT M_DESC FROM MAS_PROMOTION WHERE M_CODE = 'D00007'").toString(), "Seven");
}

TEST_F(WindowTest, ClosingAsksForAHeaderBeingTypedAndKeepsItOnCancel)
{
    grant({"CHGMAS"});
    TfrmPromotion &f = open();
    const TfrmPromotion::Page &p = f.page(0);
    p.navigator->BtnClick(TDBNavigator::Insert);
    QTest::keyClicks(p.edtDesc, "Half typed");
    // The answer is queued before close(), because the question is asked and answered inside that
    // call.
    env.dialogs().answer(ui::Cancel);
    EXPECT_FALSE(f.close());
    EXPECT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_EQ(p.data->header()["M_DESC"].asString(), "Half typed");
    // The header was begun with Insert, yet the state expected after the cancelled close is Edit,
    // with the typed text still in the buffer.
    EXPECT_EQ(p.data->header().state(), db::Dataset::State::Edit);
}
