// The order header's boxes: the store's prefix and the status beside the
// number, the stores with their names, who posted, the settlement in words,
// the tracking text, the line count, the Sub.Disc. as a percentage, the
// profit and price totals, the input-tax sums and the warehouse costing of
// the store; the terms and the supplier's VAT/GST number typed by the clerk
// are kept with the order.
#include "tests/support/HeldWrites.h"
#include "PurchaseWindowFixture.h"

#include "purchasing/PurchaseHeaderBoxes.h"
#include "platform/db/Table.h"
#include "platform/ui/DBCheckBox.h"
#include "shell/LookCboDlg2.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using purchasing::PurchaseHeaderBoxes;

namespace {
// The caption of the form row holding `field` (directly or in a row of boxes).
QString captionOf(QWidget *field)
{
    for (QWidget *w = field->parentWidget(); w; w = w->parentWidget())
        for (QLabel *label : w->findChildren<QLabel *>())
            if (label->buddy() == field)
                return label->text();
    return QString();
}
} // namespace

TEST_F(PurchaseWindowTest, TheHeaderShowsTheOrdersStoresStatusSettlementCountAndWorkedOutFigures)
{
    setup("SHOW_GST_ALL", "T");
    setup("SHOW_PROFITABLE_AMOUNT_PURCHASE", "T");
    setup("SHOW_SELLING_PRICE_PURCHASE", "T");
    AMT_PICTURE = COS_PICTURE = RAT_PICTURE = "0.00";
    AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_PURCHASE = 'PO', M_LOCALCOST = 'T' WHERE M_CODE = 'S01'");
    addSupplier();
    for (const char *code : {"P1", "P2", "P3"})
        addItem(code);
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {"P1", "P2", "P3"});
    // lines at cost 3, one each, sold at 5: two standard-rated with 0.18 of
    // input tax each, one zero-rated; Sub.Total 9.36 with the tax
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_PRICE = 5, S_TOTAL = 5, S_GST_TYPE_I = 'S', S_GST_AMT_I = 3,"
                    " S_GST_PCN_I = 6, S_GST_TAX_I = 0.18 WHERE S_ID = ? AND S_PLUCODE <> 'P3'", {id});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_PRICE = 5, S_TOTAL = 5, S_GST_TYPE_I = 'Z', S_GST_AMT_I = 3,"
                    " S_GST_PCN_I = 0, S_GST_TAX_I = 0 WHERE S_ID = ? AND S_PLUCODE = 'P3'", {id});
    HeldTotals(form->dmPurchase(), id);
    // a settlement partly received, a tracking text, who posted
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'K', S_TOARSYS = 'T', S_TRACKING = 'TRK-77',"
                    " S_USER_POST = 'U9' WHERE S_ID = ?", {id});
    form->dmPurchase().RefreshDatasets();
    form->dmPurchase().tblMLedger().locate("S_ID", id);
    form->resize(1366, 768);
    form->show();
    QApplication::setActiveWindow(form);
    PurchaseHeaderBoxes &b = *form->headerBoxes;

    EXPECT_EQ(b.DBEdit3->text(), "PO");
    EXPECT_EQ(b.DBEdit8->text(), "H");
    EXPECT_EQ(b.DBEdit4->text(), "S01");
    EXPECT_EQ(b.DBEdit5->text(), "S01");
    EXPECT_EQ(b.StoreKeyName->text(), "Store S01");
    EXPECT_EQ(b.StoreFromName->text(), "Store S01");
    EXPECT_EQ(b.UserPosting->text(), "U9");
    EXPECT_EQ(b.DBEdit14->text(), "K");
    EXPECT_EQ(b.wwDBComboBox3->currentText(), "Partial");
    EXPECT_EQ(b.DBText1->text(), "TRK-77");
    EXPECT_EQ(b.CEdit1->text(), "3");
    EXPECT_EQ(b.Percentage->text(), "0.00");   // no Sub.Disc. yet
    EXPECT_EQ(b.Profit->text(), "5.64");       // 15 - 9.36
    EXPECT_TRUE(b.WarehouseCosting->isChecked());
    EXPECT_TRUE(b.PanelGST->isVisibleTo(form));
    EXPECT_EQ(b.InputAmount->text(), "9.00");
    EXPECT_EQ(b.InputTax->text(), "0.36");
    EXPECT_TRUE(b.Profit->isVisibleTo(form));
    EXPECT_TRUE(b.PriceTotal->isVisibleTo(form));
    EXPECT_EQ(captionOf(b.Profit), "Profit Total");
    EXPECT_EQ(captionOf(b.PriceTotal), "Price Total");
    // nothing of it is typed: the boxes only show
    for (QLineEdit *shown : std::initializer_list<QLineEdit *>{b.DBEdit3, b.DBEdit8, b.DBEdit4, b.DBEdit5,
                                                               b.UserPosting, b.DBEdit14, b.Percentage, b.Profit})
        EXPECT_TRUE(shown->isReadOnly()) << shown->objectName().toStdString();

    // the settlement word follows a settlement made elsewhere
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = ?", {id});
    form->dmPurchase().RefreshDatasets();
    form->dmPurchase().tblMLedger().locate("S_ID", id);
    EXPECT_EQ(b.wwDBComboBox3->currentText(), "Cancelled");

    // a Sub.Disc. of 3 typed into the header: the Grd.Total, the share and
    // the profit follow it, and the order keeps them
    db::Table &h = form->dmPurchase().tblMLedger();
    auto *subDisc = form->findChild<QLineEdit *>("edS_COSTTTLDISC");
    ASSERT_NE(subDisc, nullptr);
    form->wwDBNavigator1->BtnClick(TDBNavigator::Edit);
    ASSERT_TRUE(h.inEditMode());
    subDisc->setFocus();
    subDisc->selectAll();
    QTest::keyClicks(subDisc, "3");
    QTest::keyClick(subDisc, Qt::Key_Return);
    form->wwDBGrid2->setFocus();   // the header left
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.inEditMode());
    const auto saved = db::rows(stk(), "SELECT S_COSTTOTAL, S_COSTTTLDISC, S_COSTNETTTL FROM STK_MLEDGER WHERE S_ID = ?",
                                {id});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_DOUBLE_EQ(saved[0].value(0).toDouble(), 9.36);
    EXPECT_DOUBLE_EQ(saved[0].value(1).toDouble(), 3);
    EXPECT_DOUBLE_EQ(saved[0].value(2).toDouble(), 6.36);
    EXPECT_EQ(b.Percentage->text(), "32.05");   // 3 of the 9.36 before it
    EXPECT_EQ(b.Profit->text(), "8.64");        // 15 - 6.36

    // a line deleted: the count follows
    form->dmPurchase().tblSLedger().first();
    form->dmPurchase().tblSLedger().remove();
    EXPECT_EQ(b.CEdit1->text(), "2");
}

TEST_F(PurchaseWindowTest, WithoutTheirSettingsTheTaxPanelProfitAndPriceTotalAreHidden)
{
    addSupplier();
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    order(*form, {});
    form->resize(1366, 768);
    form->show();
    PurchaseHeaderBoxes &b = *form->headerBoxes;
    EXPECT_FALSE(b.PanelGST->isVisibleTo(form));
    EXPECT_FALSE(b.Profit->isVisibleTo(form));
    EXPECT_FALSE(b.PriceTotal->isVisibleTo(form));
    EXPECT_FALSE(b.ProfitLabel->isVisibleTo(form));
    EXPECT_FALSE(b.PriceLabel->isVisibleTo(form));
    // a store that does not cost as a warehouse
    EXPECT_FALSE(b.WarehouseCosting->isChecked());
}

TEST_F(PurchaseWindowTest, CreditTermsAndTheSuppliersVatNumberTypedIntoTheHeaderAreKept)
{
    db::exec(app(), "INSERT INTO MAS_TERMS (M_CODE, M_DESC) VALUES ('30D', 'Thirty days')");
    addSupplier();
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {});
    form->resize(1366, 768);
    form->show();
    QApplication::setActiveWindow(form);
    PurchaseHeaderBoxes &b = *form->headerBoxes;
    EXPECT_EQ(captionOf(b.wwDBLookupCombo5), "Credit Terms");
    EXPECT_EQ(captionOf(b.wwDBEdit9), "VAT/GST No.");
    // the chooser lists the terms of the terms master
    auto *termsTable = dynamic_cast<db::Table *>(b.wwDBLookupCombo5->LookupTable);
    ASSERT_NE(termsTable, nullptr);
    EXPECT_EQ(termsTable->tableName(), "MAS_TERMS");

    db::Table &h = form->dmPurchase().tblMLedger();
    form->wwDBNavigator1->BtnClick(TDBNavigator::Edit);
    ASSERT_TRUE(h.inEditMode());
    QLineEdit *terms = b.wwDBLookupCombo5->edit();
    terms->setFocus();
    QTest::keyClicks(terms, "30D");
    b.wwDBEdit9->setFocus();
    QTest::keyClicks(b.wwDBEdit9, "GST-0042");
    form->wwDBGrid2->setFocus();   // the header left
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.inEditMode());
    const auto saved = db::rows(stk(), "SELECT S_TERMS, S_GST_NO FROM STK_MLEDGER WHERE S_ID = ?", {id});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].value(0).toString().trimmed(), "30D");
    EXPECT_EQ(saved[0].value(1).toString().trimmed(), "GST-0042");
}
