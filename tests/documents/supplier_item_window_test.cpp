// The item entry screen's window: what the document must be before it
// opens, the build, quantities and costs typed into the grid (the cost of a
// row taken in one column only, a bad number refused), the filter dialog's
// bounds and criteria, and OK writing the keyed rows as lines.
#include "DocumentFixture.h"

#include "documents/dlg_Filteration.h"
#include "documents/dlg_SupplierItem.h"
#include "platform/ini/IniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

using documents::EntryMode;

namespace {
// grid columns used below
constexpr int SkuColumn = 0, QtyColumn = 9, CostColumn = 10, CurrCostColumn = 11;
}

class SupplierItemWindowTest : public DocumentTest {
protected:
    bool coversApplication() const override { return true; }
    void SetUp() override
    {
        DocumentTest::SetUp();
        for (const auto &[code, brand] : {std::pair{"A1", "B01"}, {"A2", "B02"}, {"A3", "B03"}}) {
            testkind::AddItem(app(), code, 10);
            db::exec(app(), "UPDATE MAS_STOCK SET M_BRAND = ? WHERE M_PLUCODE = ?", {brand, code});
            db::exec(app(), "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES (?, ?)", {brand, "Brand " + QString(brand)});
        }
        for (const char *code : {"A1", "A2", "A3"})
            db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST)"
                            " VALUES (?, '1', ?, 'SUP', 8)",
                     {code, QString(code) + "-1"});
        // A3 is bought in dollars
        db::exec(app(), "UPDATE MAS_STOCK_SUPP SET M_CURRENCY = 'USD', M_CURRENCY_AMT = 2 WHERE M_PLUCODE = 'A3'");
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP', 'Sunrise Traders')");
        doc = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP', S_DATE = ? WHERE S_ID = ?",
                 {QDateTime(QDate(2026, 1, 5), QTime(0, 0)), doc});
    }
    void TearDown() override
    {
        REPORT_WITH_FILTER_CRITERIA.clear();
        DocumentTest::TearDown();
    }
    int rowOf(TdlgSupplierItem &screen, const QString &code)
    {
        QAbstractItemModel &m = *screen.wwDBGrid1->model();
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.index(r, SkuColumn).data().toString() == code)
                return r;
        ADD_FAILURE() << "no row " << code.toStdString();
        return -1;
    }
    QString doc;
};

TEST_F(SupplierItemWindowTest, OpensOnlyForAHeldDocumentWithASupplier)
{
    const QString posted = dm->NewDocument();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_SUPPLIER = 'SUP' WHERE S_ID = ?", {posted});
    const QString noSupplier = dm->NewDocument();
    const struct {
        QString id;
        const char *message;
    } refusals[] = {
        {"", "Not Found !\r\nReference No. not exist."},
        {"NO-SUCH-ID", "Not Found !\r\nReference No. not exist."},
        {posted, "Edit Denied !\r\nOnly Hold document can edit."},
        {noSupplier, "Supplier Code Empty !\r\nPlease key in the supplier code."},
    };
    for (const auto &r : refusals) {
        EXPECT_FALSE(TdlgSupplierItem::Show(*dm, r.id, EntryMode::Purchase, QString()));
        EXPECT_EQ(env.dialogs().last(), r.message) << r.id.toStdString();
    }
}

TEST_F(SupplierItemWindowTest, BuildTypeQuantitiesAndOkWritesTheLines)
{
    TdlgSupplierItem screen(*dm);
    screen.SetMode(EntryMode::Purchase, doc, "SUP", "Sunrise Traders", "S01");
    EXPECT_EQ(screen.Label1->text(), "Supplier : SUP - Sunrise Traders");
    EXPECT_FALSE(screen.BitBtn5->isEnabled());
    EXPECT_FALSE(screen.BitBtn1->isEnabled());
    screen.SupplierItems->setChecked(true);
    ASSERT_TRUE(screen.BitBtn5->isEnabled());
    screen.BitBtn5Click();

    // built once: the option and Build are spent, filter and sort offered
    EXPECT_EQ(screen.Label2->text(), "#Items:3/3");
    EXPECT_FALSE(screen.RadioGroup1->isEnabled());
    EXPECT_FALSE(screen.BitBtn5->isEnabled());
    EXPECT_TRUE(screen.BitBtn1->isEnabled());
    EXPECT_FALSE(screen.BitBtn4->isHidden());
    EXPECT_EQ(screen.VisibleColumns(), QStringList({"Sku Code", "Description", "    Quantity", "Order Cost", "Curr. Cost"}));

    // the cost of a row is taken in its currency's column only
    QAbstractItemModel &m = *screen.wwDBGrid1->model();
    const int local = rowOf(screen, "A1"), dollars = rowOf(screen, "A3");
    EXPECT_TRUE(m.index(local, CostColumn).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(m.index(local, CurrCostColumn).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(m.index(dollars, CostColumn).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(m.index(dollars, CurrCostColumn).flags() & Qt::ItemIsEditable);
    EXPECT_NE(m.index(local, CurrCostColumn).data(Qt::BackgroundRole), m.index(dollars, CurrCostColumn).data(Qt::BackgroundRole));
    EXPECT_FALSE(m.setData(m.index(dollars, CostColumn), "99"));
    EXPECT_DOUBLE_EQ(m.index(dollars, CostColumn).data(Qt::EditRole).toDouble(), 8);
    EXPECT_TRUE(m.setData(m.index(dollars, CurrCostColumn), "2.5"));
    EXPECT_DOUBLE_EQ(m.index(dollars, CurrCostColumn).data(Qt::EditRole).toDouble(), 2.5);

    // a quantity that is not a number is refused and the old one stays
    EXPECT_FALSE(m.setData(m.index(local, QtyColumn), "two"));
    EXPECT_EQ(env.dialogs().last(), "'two' is not a valid floating point value");
    EXPECT_DOUBLE_EQ(m.index(local, QtyColumn).data(Qt::EditRole).toDouble(), 0);
    EXPECT_TRUE(m.setData(m.index(local, QtyColumn), "2"));
    EXPECT_TRUE(m.setData(m.index(dollars, QtyColumn), "3"));
    // a row with a quantity stands out from the others
    EXPECT_NE(m.index(local, SkuColumn).data(Qt::BackgroundRole), m.index(rowOf(screen, "A2"), SkuColumn).data(Qt::BackgroundRole));

    screen.show();
    screen.BitBtn1Click();
    EXPECT_EQ(screen.result(), QDialog::Accepted);
    EXPECT_FALSE(screen.isVisible());
    const std::vector<db::Row> lines =
        db::rows(stk(), "SELECT S_PLUCODE, S_QTY, S_LOCALCOST FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {doc});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at(0).toString().trimmed(), "A1");
    EXPECT_DOUBLE_EQ(lines[0].at(1).toDouble(), 2);
    EXPECT_EQ(lines[1].at(0).toString().trimmed(), "A3");
    EXPECT_DOUBLE_EQ(lines[1].at(1).toDouble(), 3);
    EXPECT_DOUBLE_EQ(lines[1].at(2).toDouble(), 2.5);   // the dollar cost typed
}

TEST_F(SupplierItemWindowTest, TheFilterNarrowsTheGridAndWritesItsCriteria)
{
    REPORT_WITH_FILTER_CRITERIA = "T";
    TdlgSupplierItem screen(*dm);
    screen.SetMode(EntryMode::Receiving, doc, "SUP", "Sunrise Traders", "S01");
    screen.AllItems->setChecked(true);
    screen.BitBtn5Click();
    EXPECT_EQ(screen.Label2->text(), "#Items:5/5");
    // a receiving has no order or currency cost
    EXPECT_EQ(screen.VisibleColumns(), QStringList({"Sku Code", "Description", "    Quantity", "   Unit Cost"}));

    // first opening: every "To" bound at the highest code, the boxes off
    // until "With Filteration" is ticked; View narrows to brands up to B02
    // (the items without a brand included)
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<TdlgFilteration *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        seen = true;
        EXPECT_EQ(f->To[0]->currentText(), "B03");
        EXPECT_EQ(f->From[0]->currentText(), "");
        EXPECT_FALSE(f->To[0]->isEnabled());
        f->CheckBox1->setChecked(true);
        EXPECT_TRUE(f->To[0]->isEnabled());
        f->To[0]->setCurrentText("B02");
        f->BitBtn1Click();
    });
    screen.BitBtn4Click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(screen.Label2->text(), "#Items:4/5");
    EXPECT_EQ(screen.wwDBGrid1->model()->rowCount(), 4);
    EXPECT_EQ(screen.list().FilterCriteria(),
              "Filter Criteria :-\r\nBrand       :  To B02\r\nCategory    :  To \r\nGroup       :  To \r\n"
              "Department  :  To \r\nShelf       :  To ");

    // the second opening shows the remembered bounds; unticking shows all
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<TdlgFilteration *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->CheckBox1->isChecked());
        EXPECT_EQ(f->To[0]->currentText(), "B02");
        f->CheckBox1->setChecked(false);
        f->BitBtn1Click();
    });
    screen.BitBtn4Click();
    EXPECT_EQ(screen.Label2->text(), "#Items:5/5");
    EXPECT_EQ(screen.list().FilterCriteria(), "");

    // sorting by brand shows the brand column
    screen.ComboBox1->setCurrentText("Brand");
    EXPECT_TRUE(screen.VisibleColumns().contains("Brand"));
    EXPECT_EQ(screen.wwDBGrid1->model()->index(4, SkuColumn).data().toString(), "A3");
}
