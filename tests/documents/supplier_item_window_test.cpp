// The item entry screen's window: what the document must be before it
// opens, the build, quantities and costs typed into the grid (the cost of a
// row taken in one column only, a bad number refused), the filter dialog's
// bounds and criteria, and OK writing the keyed rows as lines.
#include "DocumentFixture.h"

#include "documents/dlg_Filteration.h"
#include "documents/dlg_PriceChange.h"
#include "documents/dlg_SupplierItem.h"
#include "documents/dlg_SupplierItemDoc.h"
#include "platform/ini/IniFile.h"
#include "platform/report/Report.h"
#include "shell/Settings.h"
#include "tests/masters/ListingOutput.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

using documents::EntryMode;

namespace {
// grid columns used below
constexpr int SkuColumn = 0, QtyColumn = 9, CostColumn = 10, CurrCostColumn = 11;
}

// Shared ground for the tests: three items A1 to A3 with brands B01 to B03, all linked to supplier
// SUP, and one held document of that supplier. The prepared-item tests further down build on the
// same data.
class SupplierItemWindowTest : public DocumentTest {
protected:
    bool coversApplication() const override { return true; }
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Only the first element spells out std::pair. The list's type is deduced from it, and the
        // bare braces that follow convert to that type, so the first element must keep its
        // explicit form.
        for (const auto &[code, brand] : {std::pair{"A1", "B01"}, {"A2", "B02"}, {"A3", "B03"}}) {
            testkind::AddItem(app(), code, 10);
            db::exec(app(), "UPDATE MAS_STOCK SET M_BRAND = ? WHERE M_PLUCODE = ?", {brand, code});
            db::exec(app(), "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES (?, ?)", {brand, "Brand " + QString(brand)});
        }
        // The order cost 8 differs on purpose from the unit cost 10 given to AddItem, so a test
        // can tell which of the two a mode shows: 8 in a purchase, 10 in a receiving.
        for (const char *code : {"A1", "A2", "A3"})
            db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST)"
                            " VALUES (?, '1', ?, 'SUP', 8)",
                     {code, QString(code) + "-1"});
        // A3 is bought in dollars
        db::exec(app(), "UPDATE MAS_STOCK_SUPP SET M_CURRENCY = 'USD', M_CURRENCY_AMT = 2 WHERE M_PLUCODE = 'A3'");
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP', 'Sunrise Traders')");
        // A new document is held but names no supplier, and the window refuses that. The supplier
        // is therefore written straight into the ledger header, with a fixed date that does not
        // depend on the day of the run.
        doc = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP', S_DATE = ? WHERE S_ID = ?",
                 {QDateTime(QDate(2026, 1, 5), QTime(0, 0)), doc});
    }
    void TearDown() override
    {
        // The setting is a global that one test turns on. Clearing it here rather than in that
        // test also covers a test left early by a failed ASSERT.
        REPORT_WITH_FILTER_CRITERIA.clear();
        DocumentTest::TearDown();
    }
    // Finds a row by the code it shows, because row numbers change with the sort and the filter.
    // The number returned holds only until the grid is next sorted or filtered.
    int rowOf(TdlgSupplierItem &screen, const QString &code)
    {
        QAbstractItemModel &m = *screen.wwDBGrid1->model();
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.index(r, SkuColumn).data().toString() == code)
                return r;
        // A fatal ASSERT needs a function returning void, so a missing code is recorded as a plain
        // failure and -1 goes back to the caller, whose test carries on.
        ADD_FAILURE() << "no row " << code.toStdString();
        return -1;
    }
    QString doc;
};

TEST_F(SupplierItemWindowTest, OpensOnlyForAHeldDocumentWithASupplier)
{
    // The posted document gets a supplier as well, so its status 'P' is the only reason left to
    // refuse it. The document after it is the reverse case: held, but without a supplier.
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
    // An empty reference and an unknown one lead to the same message. Each refusal must both
    // return false and leave its own text as the last dialog shown.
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
    // Nothing is chosen yet, so Build is closed, and OK is closed as well because there are no
    // rows to write. Choosing an option opens Build; OK waits for the build itself.
    EXPECT_FALSE(screen.BitBtn5->isEnabled());
    EXPECT_FALSE(screen.BitBtn1->isEnabled());
    screen.SupplierItems->setChecked(true);
    // The next line calls the handler directly, which would run even with the button disabled. The
    // enabled state is therefore asserted on its own first.
    ASSERT_TRUE(screen.BitBtn5->isEnabled());
    screen.BitBtn5Click();

    // built once: the option and Build are spent, filter and sort offered
    EXPECT_EQ(screen.Label2->text(), "#Items:3/3");
    // the counter stands under its caption
    const QLabel *caption = screen.findChild<QLabel *>("Label4");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Item # :");
    EXPECT_FALSE(screen.RadioGroup1->isEnabled());
    EXPECT_FALSE(screen.BitBtn5->isEnabled());
    EXPECT_TRUE(screen.BitBtn1->isEnabled());
    // The screen has not been shown yet, so isVisible() would be false for every child. isHidden()
    // tells whether the widget itself was hidden, which is what the build changes.
    EXPECT_FALSE(screen.BitBtn4->isHidden());
    // The leading spaces belong to the column title, so the comparison must keep them.
    EXPECT_EQ(screen.VisibleColumns(), QStringList({"Sku Code", "Description", "    Quantity", "Order Cost", "Curr. Cost"}));

    // the cost of a row is taken in its currency's column only
    QAbstractItemModel &m = *screen.wwDBGrid1->model();
    // Both row numbers are used to the end of the test. That works because nothing below sorts or
    // filters the grid again.
    const int local = rowOf(screen, "A1"), dollars = rowOf(screen, "A3");
    EXPECT_TRUE(m.index(local, CostColumn).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(m.index(local, CurrCostColumn).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(m.index(dollars, CostColumn).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(m.index(dollars, CurrCostColumn).flags() & Qt::ItemIsEditable);
    // The same column is compared in both rows, so the difference comes from the currency and not
    // from the column. No particular colour is required.
    EXPECT_NE(m.index(local, CurrCostColumn).data(Qt::BackgroundRole), m.index(dollars, CurrCostColumn).data(Qt::BackgroundRole));
    // The model must refuse the write itself and not rely on the cell's flags alone, since setData
    // can be called without an editor. The 8 from the supplier link stays.
    EXPECT_FALSE(m.setData(m.index(dollars, CostColumn), "99"));
    EXPECT_DOUBLE_EQ(m.index(dollars, CostColumn).data(Qt::EditRole).toDouble(), 8);
    // A3 starts with a currency cost of 2. The 2.5 written here is the figure expected in
    // S_LOCALCOST after OK.
    EXPECT_TRUE(m.setData(m.index(dollars, CurrCostColumn), "2.5"));
    EXPECT_DOUBLE_EQ(m.index(dollars, CurrCostColumn).data(Qt::EditRole).toDouble(), 2.5);

    // a quantity that is not a number is refused and the old one stays
    EXPECT_FALSE(m.setData(m.index(local, QtyColumn), "two"));
    // Only the start of the message is compared, and the whole text is printed when it differs.
    EXPECT_TRUE(env.dialogs().last().startsWith("'two' is not a valid number")) << env.dialogs().last().toStdString();
    EXPECT_DOUBLE_EQ(m.index(local, QtyColumn).data(Qt::EditRole).toDouble(), 0);
    EXPECT_TRUE(m.setData(m.index(local, QtyColumn), "2"));
    // A2 is left at quantity 0. It serves as the plain row in the colour comparison below, and it
    // must not become a line when OK is pressed.
    EXPECT_TRUE(m.setData(m.index(dollars, QtyColumn), "3"));
    // a row with a quantity stands out from the others
    EXPECT_NE(m.index(local, SkuColumn).data(Qt::BackgroundRole), m.index(rowOf(screen, "A2"), SkuColumn).data(Qt::BackgroundRole));

    // The window is shown first so that the check after OK means something: isVisible() would also
    // be false for a window that was never opened.
    screen.show();
    screen.BitBtn1Click();
    EXPECT_EQ(screen.result(), QDialog::Accepted);
    EXPECT_FALSE(screen.isVisible());
    const std::vector<db::Row> lines =
        db::rows(stk(), "SELECT S_PLUCODE, S_QTY, S_LOCALCOST FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {doc});
    // Three rows were built but only A1 and A3 have a quantity, so two lines are expected. The
    // assert stops the test before lines[0] and lines[1] are read from a shorter result.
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
    // The first figure counts the rows shown and the second the rows built. The five are A1 to A3
    // plus two items without a brand, which is why a bound of B02 later leaves four.
    EXPECT_EQ(screen.Label2->text(), "#Items:5/5");
    // a receiving has no order or currency cost
    EXPECT_EQ(screen.VisibleColumns(), QStringList({"Sku Code", "Description", "    Quantity", "   Unit Cost"}));

    // first opening: every "To" bound at the highest code, the boxes off
    // until "With Filteration" is ticked; View narrows to brands up to B02
    // (the items without a brand included)
    bool seen = false;
    // BitBtn4Click does not return until the dialog is closed, so the work inside it has to be
    // queued beforehand. The zero timer fires once the dialog runs its own event loop.
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<TdlgFilteration *>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda leaves only the lambda. The flag set after it lets the outer
        // test notice that the dialog was never reached.
        ASSERT_NE(f, nullptr);
        seen = true;
        // Index 0 is the brand pair of bounds. B03 is the highest brand set up, while the lower
        // bound starts empty and so leaves the range open at the bottom.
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
    // A1 with B01, A2 with B02 and the two items without a brand remain, which makes four of five.
    // A3 with B03 falls outside the bound.
    EXPECT_EQ(screen.Label2->text(), "#Items:4/5");
    EXPECT_EQ(screen.wwDBGrid1->model()->rowCount(), 4);
    // All five ranges are listed, including those whose upper bound is empty, and an empty lower
    // bound leaves a gap before "To".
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
    // Unticking the box lifts the bounds altogether although "B02" was still in the field, and the
    // criteria text goes empty with them.
    EXPECT_EQ(screen.Label2->text(), "#Items:5/5");
    EXPECT_EQ(screen.list().FilterCriteria(), "");

    // sorting by brand shows the brand column
    screen.ComboBox1->setCurrentText("Brand");
    EXPECT_TRUE(screen.VisibleColumns().contains("Brand"));
    // In brand order the two items without a brand come first, then B01, B02 and B03. A3 is
    // therefore the fifth row, index 4.
    EXPECT_EQ(screen.wwDBGrid1->model()->index(4, SkuColumn).data().toString(), "A3");
}

// ---- price change and listing ------------------------------------------------------------------

namespace {

// Pictures and rounding of the figures below, restored afterwards.
class Pictures {
public:
    // The globals are saved in the initializer list, before the body overwrites them. A test
    // declares this object first so that it is destroyed last, after the windows that use the
    // pictures.
    Pictures(const QString &amount, const QString &cost, const QString &rate)
        : m_saved{AMT_PICTURE, COS_PICTURE, RAT_PICTURE}, m_general(GENERAL_ROUNDING_CALCULATION),
          m_price(PRICE_ROUNDING_CALCULATION)
    {
        PRICE_ROUNDING_CALCULATION = true;
        AMT_PICTURE = amount;
        COS_PICTURE = cost;
        RAT_PICTURE = rate;
        GENERAL_ROUNDING_CALCULATION = true;
        // This comes after the pictures are assigned, here and in the destructor, so that the
        // derived digits match the pictures then in force.
        DerivePictureDigits();
    }
    ~Pictures()
    {
        AMT_PICTURE = m_saved[0];
        COS_PICTURE = m_saved[1];
        RAT_PICTURE = m_saved[2];
        GENERAL_ROUNDING_CALCULATION = m_general;
        PRICE_ROUNDING_CALCULATION = m_price;
        DerivePictureDigits();
    }

private:
    QString m_saved[3];
    bool m_general, m_price;
};

// Text of the last previewed report, as laid out on its pages.
class TextOutput : public ReportOutput {
public:
    // The object installs itself as the report output and takes itself out again on destruction,
    // so it must stay alive from before the Preview click until the text has been read.
    explicit TextOutput(QString path) : m_path(std::move(path)) { install(this); }
    ~TextOutput() override { install(nullptr); }
    // The report is written to a text file instead of being shown in a window, so the test can
    // read it back and needs no one to close a preview.
    void preview(report::Report &report, QWidget *) override { report.exportText(m_path); }
    // Gives an empty string when the file cannot be opened, for instance because no preview has
    // run. The checks for expected words then fail instead of the read.
    QString text() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString m_path;
};

} // namespace

// Worked from cost 10 and price 12.50: profit is 2.50, mark-up 2.50 / 10 = 25 and mark-down 2.50 /
// 12.50 = 20. A discounted price of 11 gives a discount of 1.50, which is 12 percent of 12.50.
TEST(PriceChangeFigures, FollowThePriceAgainstTheRowsCost)
{
    Pictures pictures("#,##0.00", "#,##0.00", "0.00");
    const struct {
        double cost, price, discPrice;
        double profit, markUp, markDown, discAmt, discPerc;
    } cases[] = {
        {10, 12.50, 12.50, 2.50, 25, 20, 0, 0},
        {0, 12.50, 12.50, 12.50, 0, 0, 0, 0},            // no cost: no percentages
        {10, 0, 0, -10, -100, 0, 0, 0},                  // no price: no mark-down
        {10, 12.50, 11, 2.50, 25, 20, 1.50, 12},         // the discount follows the price
        {3, 10, 10, 7, 233.33, 70, 0, 0},                // rates rounded to two places
    };
    for (const auto &c : cases) {
        documents::PriceFigures row;
        row.price = c.price;
        row.discPrice = c.discPrice;
        // PriceChanged takes price and discPrice from the row and fills in the other five figures.
        // The cost is passed separately because it is not part of the row.
        documents::PriceChanged(row, c.cost);
        const std::string at = "cost " + std::to_string(c.cost) + " price " + std::to_string(c.price);
        EXPECT_DOUBLE_EQ(row.profit, c.profit) << at;
        EXPECT_DOUBLE_EQ(row.markUp, c.markUp) << at;
        EXPECT_DOUBLE_EQ(row.markDown, c.markDown) << at;
        EXPECT_DOUBLE_EQ(row.discAmt, c.discAmt) << at;
        EXPECT_DOUBLE_EQ(row.discPerc, c.discPerc) << at;
    }
}

TEST_F(SupplierItemWindowTest, PriceChangeEditsTheUnitPricesOfEachLevelOnly)
{
    Pictures pictures("#,##0.00", "#,##0.00", "0.00");
    // A1: unit prices of two levels and a deal of level 1 (3 for 30)
    const char *insert = "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY,"
                         " M_PRICE, M_DISCPRICE) VALUES ('A1', '1', 'A1-1', ?, ?, ?, ?, ?)";
    // The bound values are level, quantity, of-quantity, price and discounted price. Level 2 has a
    // discounted price of 11, so a new price of 12.50 gives the same figures as the discount case
    // in the table above.
    db::exec(app(), insert, {"1", 1, 1, 15, 15});
    db::exec(app(), insert, {"2", 1, 1, 14, 11});
    db::exec(app(), insert, {"1", 3, 3, 30, 30});

    TdlgSupplierItem screen(*dm);
    screen.SetMode(EntryMode::Receiving, doc, "SUP", "Sunrise Traders", "S01");
    EXPECT_FALSE(screen.lblHint->isHidden());   // "[F8] Price Change"
    screen.AllItems->setChecked(true);
    screen.BitBtn5Click();
    // The row is returned by value, so it stays valid whatever the screen's list does later.
    // Without an A1 a blank row comes back, and the assert on its code stops the test.
    const documents::SupplierItemRow row = [&] {
        for (const documents::SupplierItemRow &r : screen.list().Rows())
            if (r.plucode == "A1")
                return r;
        return documents::SupplierItemRow{};
    }();
    ASSERT_EQ(row.plucode, "A1");
    ASSERT_DOUBLE_EQ(row.origCost, 10);   // the unit cost, in receiving

    TdlgPriceChange change(app(), row);
    EXPECT_EQ(change.edtSku->text(), "A1");
    db::Table &prices = change.tblPrice();
    ASSERT_EQ(prices.recordCount(), 2);   // the deal row is not offered
    prices.first();
    EXPECT_EQ(prices.fieldByName("M_LEVEL").asString().trimmed(), "1");
    // The rows come in level order, so the second one is level 2, the row whose stored figures are
    // read back below.
    prices.next();
    prices.edit();
    prices.fieldByName("M_PRICE").setValue(12.504);   // rounded as a price
    EXPECT_DOUBLE_EQ(prices.fieldByName("M_PRICE").asFloat(), 12.50);
    // The profit follows as soon as the price is set and before the row is saved: 12.50 less the
    // unit cost of 10.
    EXPECT_DOUBLE_EQ(prices.fieldByName("M_PROFIT").asFloat(), 2.50);
    // closing the window saves the price still in edit
    change.show();
    change.reject();
    EXPECT_FALSE(prices.inEditMode());
    const std::vector<db::Row> stored = db::rows(
        app(), "SELECT M_PRICE, M_PROFIT, M_MARKUP, M_MARKDOWN, M_DISCAMT, M_DISCPERC FROM MAS_STOCK_PRICE"
               " WHERE M_PLULINKID = 'A1-1' AND M_LEVEL = '2' AND M_QTY = 1");
    ASSERT_EQ(stored.size(), 1u);
    // The discounted price was not touched and is still 11, so the new price alone moves the
    // discount to 1.50 and 12 percent.
    const double expected[] = {12.50, 2.50, 25, 20, 1.50, 12};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(stored[0].at(i).toDouble(), expected[i]) << i;
    // The deal shares its item and level with a unit price row and differs only in quantity. Its
    // price must still be the 30 it was stored with.
    EXPECT_DOUBLE_EQ(db::scalar(app(), "SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'A1-1'"
                                       " AND M_LEVEL = '1' AND M_QTY = 3").toDouble(), 30);

    // a purchase order has no price change: F8 only goes back to the grid
    TdlgSupplierItem purchase(*dm);
    purchase.SetMode(EntryMode::Purchase, doc, "SUP", "Sunrise Traders", "S01");
    EXPECT_TRUE(purchase.lblHint->isHidden());
}

TEST_F(SupplierItemWindowTest, EnterMovesToTheNextCellToKey)
{
    TdlgSupplierItem screen(*dm);
    screen.SetMode(EntryMode::Purchase, doc, "SUP", "Sunrise Traders", "S01");
    screen.SupplierItems->setChecked(true);
    screen.BitBtn5Click();
    screen.show();
    QAbstractItemModel &m = *screen.wwDBGrid1->model();
    const int local = rowOf(screen, "A1");
    // quantity -> order cost of a local row; its dollar column is skipped
    screen.wwDBGrid1->setCurrentIndex(m.index(local, QtyColumn));
    QTest::keyClick(screen.wwDBGrid1, Qt::Key_Return);
    EXPECT_EQ(screen.wwDBGrid1->currentIndex(), m.index(local, CostColumn));
    // the last cell to key in a row goes on to the next row's quantity
    QTest::keyClick(screen.wwDBGrid1, Qt::Key_Return);
    // A1 is a local row, so its order cost is the last cell to key in. The check needs a row below
    // A1, which the three supplier items provide.
    EXPECT_EQ(screen.wwDBGrid1->currentIndex(), m.index(local + 1, QtyColumn));
    // typing a quantity and Enter stores it and moves on
    screen.wwDBGrid1->setCurrentIndex(m.index(local, QtyColumn));
    screen.wwDBGrid1->edit(m.index(local, QtyColumn));
    auto *editor = screen.wwDBGrid1->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "4");
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter in a cell editor may be handled only after the key event has returned, so the new
    // position is waited for instead of being read at once.
    QTRY_COMPARE(screen.wwDBGrid1->currentIndex(), m.index(local, CostColumn));
    EXPECT_DOUBLE_EQ(m.index(local, QtyColumn).data(Qt::EditRole).toDouble(), 4);
}

TEST_F(SupplierItemWindowTest, TheListingPrintsTheRowsAsShownWithTheSortAndCriteria)
{
    // The cost picture has three decimals and the amount picture two, so "10.000" in the text can
    // only have come from the cost picture.
    Pictures pictures("#,##0.00", "#,##0.000", "0.00");
    TextOutput output(env.appPath() + "/listing.txt");
    TdlgSupplierItem screen(*dm);
    screen.SetMode(EntryMode::Receiving, doc, "SUP", "Sunrise Traders", "S01");
    EXPECT_FALSE(screen.BitBtn7->isEnabled());
    screen.AllItems->setChecked(true);
    screen.BitBtn5Click();
    EXPECT_TRUE(screen.BitBtn7->isEnabled());
    // Quantities are set by the item's link id, "A2-1", and not by its code or its row in the
    // grid.
    screen.list().SetQuantity("A2-1", 7);
    // the brands up to B02, with their criteria, in brand order
    documents::FilterRanges ranges;
    // The lower bound and the other four ranges stay empty and so leave out nothing.
    ranges.to[0] = "B02";
    screen.list().ApplyFilter(true, ranges, true);
    screen.ComboBox1->setCurrentText("Brand");

    TdlgSupplierItemDoc listing(EntryMode::Receiving, screen.list().Rows(), {}, screen.ComboBox1->currentText(),
                                screen.list().FilterCriteria());
    EXPECT_EQ(listing.DocumentType(), "Item Entry Receiving");
    listing.BitBtn1Click();   // Preview
    const QString text = output.text();
    EXPECT_TRUE(text.contains("Item Entry Receiving")) << text.toStdString();
    EXPECT_TRUE(text.contains("DOCUMENT :") && text.contains("Receiving"));
    EXPECT_TRUE(text.contains("SORT BY :") && text.contains("Brand"));
    EXPECT_TRUE(text.contains("Filter Criteria :-"));
    EXPECT_TRUE(text.contains("10.000")) << "cost in the cost picture";
    const int a1 = text.indexOf("A1"), a2 = text.indexOf("A2");
    // indexOf gives -1 for a missing text. Asking for a1 >= 0 and a2 > a1 therefore proves that
    // both codes are printed as well as their order.
    EXPECT_TRUE(a1 >= 0 && a2 > a1);
    EXPECT_FALSE(text.contains("A3")) << "filtered out";
    EXPECT_EQ(TdlgSupplierItemDoc::ReportName(EntryMode::Purchase), "Item Entry Purchase Order");
}

// The stock take's "Prepared Item Entry Screen ": the store's prepared items
// with no option to choose and no costs; the listing with or without the
// prepared serials under each item.
class PreparedItemWindowTest : public SupplierItemWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the tests here use its document and its items.
        SupplierItemWindowTest::SetUp();
        // Only two of the three supplier items are prepared, so a count of 2/2 shows that the
        // build reads this table and not the item master.
        for (const char *code : {"A1", "A2"})
            db::exec(his(),
                     "INSERT INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BRAND)"
                     " VALUES ('S01', ?, '1', ?, ?, 'B01')",
                     {code, QString(code) + "-1", "Item " + QString(code)});
        // The numbers are padded to three digits, SN001 to SN009, so text order is also number
        // order. Nine serials at four a line give two full lines and one short one.
        for (int i = 1; i <= 9; ++i)
            db::exec(his(), "INSERT INTO MAS_STOCK_TAKE_SN (M_STORE, M_PLUCODE, M_PLULINKID, M_SN)"
                            " VALUES ('S01', 'A1-1', 'A1-1', ?)",
                     {QString("SN%1").arg(i, 3, 10, QChar('0'))});
    }
    db::Database his() { return env.db("POSHIS"); }
    // Brings the window to the built state. The history database is handed over before Build,
    // which lists the prepared items kept there, and no option is clicked because this mode
    // presets it.
    void built(TdlgSupplierItem &screen)
    {
        screen.SetHistory(his());
        screen.SetMode(EntryMode::StockTake, doc, "S01", "Store S01", "S01");
        screen.BitBtn5Click();
    }
};

TEST_F(PreparedItemWindowTest, OpensOnTheStoresPreparedItemsWithoutCosts)
{
    // refused as the other modes, but no supplier is asked for
    const QString posted = dm->NewDocument();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {posted});
    for (const auto &[id, message] : {std::pair<QString, QString>{"", "Not Found !\r\nReference No. not exist."},
                                      {posted, "Edit Denied !\r\nOnly Hold document can edit."}}) {
        EXPECT_FALSE(TdlgSupplierItem::ShowPrepared(*dm, his(), id));
        EXPECT_EQ(env.dialogs().last(), message);
    }
    const QString noSupplier = dm->NewDocument();
    QString caption;
    // ShowPrepared opens a modal window, so the caption is read and the window cancelled from a
    // queued call. The cancel is also why ShowPrepared returns false although the document was
    // accepted.
    QTimer::singleShot(0, [&] {
        if (auto *s = qobject_cast<TdlgSupplierItem *>(QApplication::activeModalWidget())) {
            caption = s->Label1->text();
            s->reject();
        }
    });
    EXPECT_FALSE(TdlgSupplierItem::ShowPrepared(*dm, his(), noSupplier));
    EXPECT_EQ(caption, "Store : S01 - Store S01");

    TdlgSupplierItem screen(*dm);
    screen.SetHistory(his());
    screen.SetMode(EntryMode::StockTake, doc, "S01", "Store S01", "S01");
    // "All Items" preset and fixed: Build at once
    EXPECT_TRUE(screen.AllItems->isChecked());
    EXPECT_FALSE(screen.RadioGroup1->isEnabled());
    EXPECT_TRUE(screen.BitBtn5->isEnabled());
    EXPECT_TRUE(screen.lblHint->isHidden());
    EXPECT_TRUE(screen.cbSNTracking->isHidden());
    screen.BitBtn5Click();
    EXPECT_EQ(screen.Label2->text(), "#Items:2/2");
    EXPECT_FALSE(screen.cbSNTracking->isHidden());
    EXPECT_EQ(screen.VisibleColumns(), QStringList({"Sku Code", "Description", "    Quantity"}));
    QAbstractItemModel &m = *screen.wwDBGrid1->model();
    const int a1 = rowOf(screen, "A1");
    EXPECT_FALSE(m.index(a1, CostColumn).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(m.setData(m.index(a1, QtyColumn), "5"));
    // F8 only puts the focus back on the grid
    screen.Action1Execute();
    // The two dialogs are the refusals at the start of the test. A third would mean that F8 had
    // opened or reported something.
    EXPECT_EQ(env.dialogs().shown().size(), 2);
    screen.show();
    screen.BitBtn1Click();
    EXPECT_EQ(screen.result(), QDialog::Accepted);
    const std::vector<db::Row> lines =
        db::rows(stk(), "SELECT S_PLUCODE, S_QTY FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {doc});
    // Only A1 was given a quantity. A2 was built too, but it stays at 0 and writes no line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at(0).toString().trimmed(), "A1");
    EXPECT_DOUBLE_EQ(lines[0].at(1).toDouble(), 5);
}

TEST(SerialMemo, PutsTheSerialsInRowsOfTheSetWidth)
{
    const auto serials = [](int n) {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out << QString("S%1").arg(i);
        return out;
    };
    // Rows are the count divided by the row width, rounded up, and each row is 0.15 high: nine
    // serials at four a row need 3 rows and a height of 0.45.
    const struct {
        int count, perRow, rows;
        double height;
    } cases[] = {{9, 4, 3, 0.45}, {8, 4, 2, 0.30}, {1, 4, 1, 0.15}, {0, 4, 0, 0}, {5, 1, 5, 0.75}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        const documents::SerialMemoText memo = documents::SerialMemo(serials(c.count), c.perRow, 20);
        EXPECT_EQ(memo.rows, c.rows);
        EXPECT_NEAR(memo.height, c.height, 1e-9);
        // A break follows each full row, even the last one. Eight serials at four a row give two
        // breaks for two rows, while nine give two breaks for three.
        EXPECT_EQ(memo.text.count('\r'), c.count / c.perRow);
    }
    // each serial trimmed, padded to the width or cut
    EXPECT_EQ(documents::SerialMemo({" AB ", "ABCDEFGH", "C"}, 2, 5).text, "AB   ABCDE\rC    ");
    // Serials that are blank after trimming are dropped before the rows are counted, so nothing is
    // left to print.
    EXPECT_EQ(documents::SerialMemo({" ", ""}, 4, 5).rows, 0);
}

TEST_F(PreparedItemWindowTest, TheListingPrintsTheSerialsUnderTheirItemWhenTracked)
{
    PdfOutput output(env.appPath() + "/count.pdf");
    TdlgSupplierItem screen(*dm);
    built(screen);
    EXPECT_EQ(TdlgSupplierItemDoc::DocumentName(EntryMode::StockTake), "Stock Take");
    const struct {
        bool tracked;
        const char *report;
    } cases[] = {{false, "Item Entry Stock Take"}, {true, "Item Entry Stock Take With Serial Number"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        TdlgSupplierItemDoc listing(EntryMode::StockTake, screen.list().Rows(), {}, "Sku Code", QString(), nullptr,
                                    c.tracked, screen.list().SerialsByItem());
        EXPECT_EQ(listing.DocumentType(), c.report);
        listing.BitBtn1Click();   // Preview
        const QString text = output.text();
        EXPECT_TRUE(text.contains("Stock Take")) << text.toStdString();
        EXPECT_TRUE(text.contains("A1") && text.contains("A2"));
        // Compared with the flag itself, so the serials must be absent from the plain listing as
        // well as present in the tracked one.
        EXPECT_EQ(text.contains("SN001"), c.tracked) << text.toStdString();
        if (!c.tracked)
            continue;
        // four serials a line, A1's three lines before A2
        const QStringList lines = text.split('\n');
        QStringList serialLines;
        for (const QString &l : lines)
            if (l.contains("SN0"))
                serialLines << l.simplified();
        // simplified() has already reduced the padding between the serials to single spaces, so
        // this compares their grouping and order and not the column widths.
        EXPECT_EQ(serialLines, QStringList({"SN001 SN002 SN003 SN004", "SN005 SN006 SN007 SN008", "SN009"}));
        // SN009 is the last serial of A1. If it stands before A2, the whole block lies under its
        // own item.
        EXPECT_LT(text.indexOf("SN009"), text.indexOf("A2"));
    }
    // the two variants keep their own template files
    EXPECT_EQ(TdlgSupplierItemDoc::TemplateFile(EntryMode::StockTake, true), "Item Entry Stock Take SN.rtm");
    EXPECT_EQ(TdlgSupplierItemDoc::TemplateFile(EntryMode::StockTake, false), "Item Entry Stock Take.rtm");
}
