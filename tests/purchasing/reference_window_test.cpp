// The order's reference number is typed only into an order just made, and
// only where the setup allows it ("Not Allow To Change The Reference No."
// unticked); an order opened again keeps its number.
#include "PurchaseWindowFixture.h"

#include <QLineEdit>
#include <QTest>

TEST_F(PurchaseWindowTest, TheReferenceNumberIsTypedOnlyIntoANewOrderWhereTheSetupAllows)
{
    addSupplier();
    const QString saved = NOT_ALLOW_CHANGE_REFERENCE_NO;
    for (const QString setting : {"T", "", "F"}) {
        SCOPED_TRACE(setting.toStdString());
        NOT_ALLOW_CHANGE_REFERENCE_NO = setting;
        TfrmPurchase *form = open();
        ASSERT_NE(form, nullptr);
        db::Table &h = form->dmPurchase().tblMLedger();
        auto *ref = form->findChild<QLineEdit *>("edS_REFNO");
        ASSERT_NE(ref, nullptr);
        EXPECT_TRUE(ref->isReadOnly());

        form->wwDBNavigator1->BtnClick(TDBNavigator::Insert);
        ASSERT_TRUE(h.inEditMode());
        const QString given = ref->text();
        ref->setFocus();
        ref->selectAll();
        QTest::keyClicks(ref, "777");
        const bool typable = setting == "F";
        EXPECT_EQ(ref->isReadOnly(), !typable);
        EXPECT_EQ(ref->text(), typable ? QString("777") : given);
        form->wwDBNavigator1->BtnClick(TDBNavigator::Post);
        EXPECT_FALSE(h.inEditMode());
        EXPECT_TRUE(ref->isReadOnly());

        // the held order opened again keeps its number, whatever the setup
        form->wwDBNavigator1->BtnClick(TDBNavigator::Edit);
        ASSERT_TRUE(h.inEditMode());
        EXPECT_TRUE(ref->isReadOnly());
        form->wwDBNavigator1->BtnClick(TDBNavigator::Cancel);
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    NOT_ALLOW_CHANGE_REFERENCE_NO = saved;
}
