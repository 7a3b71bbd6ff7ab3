// The price and cost change listings by user: the rows the statement finds
// (date bounds, ranges, order), the texts they print, the error box, and the
// listings printed to PDF and read back.
#include "ItemFixture.h"

#include "items/ItemCommands.h"
#include "items/ItemToolWindows.h"
#include "items/StockChangeListing.h"
#include "items/dlg_StockChange.h"
#include "items/dlg_StockFilter2.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

using changelisting::Kind;

// Stands in for the report output while it is in scope: installing itself in the constructor sends
// previews to a PDF file instead of a window. The destructor installs null rather than the output
// that was there before, so two of these must not overlap.
class PdfOutput : public ReportOutput {
public:
    explicit PdfOutput(QString file) : m_file(std::move(file)) { install(this); }
    ~PdfOutput() override { install(nullptr); }
    // The count goes up only after renderPdf returns, so a render that throws is not counted, and
    // a test can tell one print from none or two.
    void preview(report::Report &r, QWidget *) override
    {
        r.renderPdf(m_file);
        ++rendered;
    }
    int rendered = 0;

private:
    QString m_file;
};

class ChangeListingTest : public ItemTest {
protected:
    // The base set-up comes first because it provides the app database that the inserts below use.
    // Templates, price levels and users have to be in place before a test opens a dialog, since
    // the range boxes take their defaults from these rows.
    void SetUp() override
    {
        ItemTest::SetUp();
        // These settings are globals. The two-decimal pictures are what make the PDF tests find
        // 3.5 printed as 3.50 and 1.5 as 1.50.
        QTY_PICTURE = "0.000";
        COS_PICTURE = AMT_PICTURE = RAT_PICTURE = "0.00";
        LICENSEE_NAME = "Kivo Stores";
        LICENSEE_REG = "REG-77";
        for (const auto &[kind, pattern] : {std::pair<QString, QString>{"Listing", "Stock*Change - User.rtm"},
                                            {"Misc", "Change Price Log.rtm"}}) {
            // The templates are copied into the folder the program itself looks in. QFile::copy
            // does not create directories, hence mkpath first.
            const QString folder = TemplateFolder(kind == "Misc" ? MISC : LISTING, kind);
            QDir().mkpath(folder);
            for (const QString &f : QDir(DRAVLIN_REPORTS_DIR "/" + kind).entryList({pattern}, QDir::Files))
                QFile::copy(DRAVLIN_REPORTS_DIR "/" + kind + "/" + f, folder + "/" + f);
        }
        // the price levels: the last one is the To of the level pair
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('1', 'Retail')");
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('2', 'Member')");
        // Only U1 and U2 get a name. A test that needs a change by an unknown user writes another
        // code, such as U9, into the price row.
        db::exec(app, "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('U1', 'Ann Lee', 'G1', 'x')");
        db::exec(app, "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('U2', 'Bo Chen', 'G1', 'x')");
    }
    // Adds one price row for an item whose link code equals its code, so A1 gets the key A1-A1.
    // The values are bound in column order, where the new price comes before the old one, the
    // reverse of the parameters.
    void price(const QString &code, const QString &level, const QString &user, const QDateTime &when,
               double old = 1, double now = 2)
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_PRICE_OLD, "
                 "M_USER, M_UPDATE_PRICE, M_QTY, M_OFQTY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 1)",
                 {code, code, code + "-" + code, level, now, old, user, when});
    }
    // Turns the result into one string per row, with the cells joined by a slash, so that content
    // and order are compared in one go. An empty cell stays visible as two slashes together.
    // Starting at first() lets it run on a query that was already read; it leaves the query at its
    // end.
    QStringList rows(db::Query &q, const QStringList &fields)
    {
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (const QString &f : fields)
                cells << q.fieldByName(f).asTrimmed();
            out << cells.join('/');
        }
        return out;
    }
    // Linkage codes blank rather than null, as item entry leaves them, so the ranges can match.
    void blankLinkage()
    {
        // There is no WHERE, so this changes every item present and has to run after the last
        // addItem. COALESCE keeps a brand that a test has set; the other codes are overwritten.
        db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = COALESCE(M_BRAND, ''), M_CATEGORY = '', M_DEPARTMENT = '', "
                      "M_GROUP = '', M_DEFAULT_SUPPLIER = '', M_ACTIVE = 'T'");
    }
    // The days are in May 2024, the month the dialog proposes by default: the range test expects
    // it to open with 1 to 6 May.
    static QDateTime at(int day, int h, int m, int s) { return QDateTime(QDate(2024, 5, day), QTime(h, m, s)); }
};

// Both date bounds are inclusive to the second. Of the seven rows, the one a second before 1 May
// and the one at 0:00:00 on 7 May fall out, which leaves five.
TEST_F(ChangeListingTest, PriceRowsInTheDayBoundsOrderedByUserCodeOrDescriptionAndLevel)
{
    addItem("B1");
    addItem("A1");
    // Without the new description both sort orders would give the same list. With it A1 comes
    // first by code and last by description.
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Zebra' WHERE M_PLUCODE = 'A1'");
    price("B1", "2", "U1", at(1, 0, 0, 0));      // the From day at 0:00:00
    price("B1", "1", "U1", at(6, 23, 59, 59));   // the To day at 23:59:59
    price("A1", "1", "U1", at(3, 12, 0, 0));
    price("A1", "2", "U2", at(3, 12, 0, 0));
    price("A1", "3", "U2", at(7, 0, 0, 0));      // after the To day
    price("B1", "3", "U2", at(1, 0, 0, 0).addSecs(-1));   // before the From day
    price("A1", "4", "U9", at(4, 9, 0, 0));      // a user no longer in the user file: listed without a name
    TfrmStock &f = open();
    TdlgStockFilter2 w(f.dm(), &f);
    w.DateFrom->setDate(QDate(2024, 5, 1));
    w.DateTo->setDate(QDate(2024, 5, 6));
    ASSERT_TRUE(w.btnOKClick(false));
    // The order is user, then item code, then level, so the rows of B1 come out as level 1 and 2
    // although they were inserted the other way round. U9 has no user row, yet its change stays in
    // the list with an empty name.
    EXPECT_EQ(rows(*w.query(), {"M_USER", "M_USER_TEXT", "M_PLUCODE", "M_LEVEL"}),
              (QStringList{"U1/Ann Lee/A1/1", "U1/Ann Lee/B1/1", "U1/Ann Lee/B1/2", "U2/Bo Chen/A1/2", "U9//A1/4"}));
    EXPECT_EQ(w.statement().dateText, "Date Range : 01/05/2024 To 06/05/2024");
    EXPECT_EQ(w.statement().sortText, "Sort Order by : Plu Code");
    EXPECT_TRUE(w.statement().criteriaText.isEmpty());

    // The choice takes effect with the next btnOKClick, which builds the statement and the query
    // again. Within U1 the item B1 now precedes Zebra, while the levels of B1 still ascend.
    w.rbDescription->setChecked(true);
    ASSERT_TRUE(w.btnOKClick(false));
    EXPECT_EQ(rows(*w.query(), {"M_USER", "M_PLUCODE", "M_LEVEL"}),
              (QStringList{"U1/B1/1", "U1/B1/2", "U1/A1/1", "U2/A1/2", "U9/A1/4"}));
    EXPECT_EQ(w.statement().sortText, "Sort Order by : Description");

    // a To date before the From date: empty, not an error
    w.DateTo->setDate(QDate(2024, 4, 1));
    ASSERT_TRUE(w.btnOKClick(false));
    EXPECT_TRUE(rows(*w.query(), {"M_PLUCODE"}).isEmpty());
}

TEST_F(ChangeListingTest, RangesAreBoundAndAPairEmptiedOnBothSidesMatchesOnlyEmptyCodes)
{
    addItem("A1");
    addItem("B1");
    // The quote in the code shows whether values are bound: pasted into the statement text it
    // would end the literal early.
    addItem("C'1");
    db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = 'BR1' WHERE M_PLUCODE = 'A1'");
    db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = '' WHERE M_PLUCODE <> 'A1'");
    blankLinkage();
    for (const char *c : {"A1", "B1", "C'1"})
        price(c, "1", "U1", at(3, 10, 0, 0));
    TfrmStock &f = open();
    TdlgStockFilter2 w(f.dm(), &f);
    EXPECT_EQ(w.DateFrom->date(), QDate(2024, 5, 1));   // the first of this month
    EXPECT_EQ(w.DateTo->date(), QDate(2024, 5, 6));     // today
    EXPECT_TRUE(w.fromBoxes[0]->currentText().isEmpty());
    w.cbFilter->setChecked(true);
    EXPECT_TRUE(w.pnlCriteria->isVisibleTo(&w));
    // the brand pair emptied on both sides
    w.toBoxes[1]->setEditText(QString());
    // Pair 0 is the item code and pair 1 the brand, the order in which the criteria text names
    // them. A1 falls out on both: its code sorts before B1 and its brand is BR1, not empty.
    w.fromBoxes[0]->setEditText("B1");
    w.toBoxes[0]->setEditText("C'1");
    ASSERT_TRUE(w.btnOKClick(false));
    EXPECT_EQ(rows(*w.query(), {"M_PLUCODE"}), (QStringList{"B1", "C'1"}));
    const QString criteria = w.statement().criteriaText;
    EXPECT_TRUE(criteria.startsWith("Filter Criteria:-\rPlu Code From B1 To C'1\rBrand From  To \r")) << criteria.toStdString();
    // Pairs the test did not touch keep an empty From and the last code as To, here user U2 and
    // price level 2 from SetUp.
    EXPECT_TRUE(criteria.endsWith("\rUser From  To U2\rPrice Level From  To 2\r")) << criteria.toStdString();
    // One return ends the heading and one ends each of the eight range lines.
    EXPECT_EQ(criteria.count('\r'), 9);
    // the error box's statement carries the values as the user would read them
    EXPECT_TRUE(w.statement().shown().contains("M.M_PluCode<='C''1'"));
    // The statement text writes the month first, unlike the printed date range, which writes the
    // day first.
    EXPECT_TRUE(w.statement().shown().contains("P.M_Update_Price>='05/01/2024 00:00:00'"));
    EXPECT_TRUE(w.statement().shown().contains("P.M_Update_Price<='05/06/2024 23:59:59'"));
    EXPECT_FALSE(w.statement().sql.contains("C'1"));
}

// The cost change is kept in the item row itself, so an item gives at most one line here. A1 has
// no cost change date and drops out.
TEST_F(ChangeListingTest, CostListingLeavesOutItemsWithoutACostChange)
{
    addItem("A1");
    addItem("B1");
    db::exec(app, "UPDATE MAS_STOCK SET M_USER = 'U2', M_UPDATE_COST = ?, M_UNITCOST_OLD = 1.5, M_UNITCOST = 2.25 "
                  "WHERE M_PLUCODE = 'B1'", {at(2, 8, 0, 0)});
    TfrmStock &f = open();
    TdlgStockFilter2 w(f.dm(), &f);
    w.ListBox1->setCurrentRow(1);
    // A cost has no price level, so choosing the cost listing hides that range.
    EXPECT_FALSE(w.levelRow.front()->isVisibleTo(&w));
    ASSERT_TRUE(w.btnOKClick(false));
    EXPECT_EQ(rows(*w.query(), {"M_USER", "M_PLUCODE", "M_UNITCOST_OLD", "M_UNITCOST_NEW"}),
              QStringList{"U2/B1/1.5/2.25"});
}

TEST_F(ChangeListingTest, ListingsPrintTitleUserGroupsColumnsCriteriaAndPages)
{
    addItem("A1");
    db::exec(app, "UPDATE MAS_STOCK SET M_SHORTDESC = 'Apple', M_USER = 'U1', M_UPDATE_COST = ?, "
                  "M_UNITCOST_OLD = 1.5, M_UNITCOST = 2.25 WHERE M_PLUCODE = 'A1'", {at(2, 8, 0, 0)});
    price("A1", "1", "U1", at(3, 10, 0, 0), 3.5, 4.75);
    price("A1", "2", "U2", at(3, 10, 0, 0), 5, 6);
    // With the filter ticked the code ranges apply, and in SQL a null code satisfies no
    // comparison; the item would be missing from the print.
    blankLinkage();
    TfrmStock &f = open();
    TdlgStockFilter2 w(f.dm(), &f);
    w.cbFilter->setChecked(true);
    const QString pdf = env.path("price.pdf");
    {
        // The block ends the life of this output before the cost listing installs its own further
        // down.
        PdfOutput out(pdf);
        ASSERT_TRUE(w.btnOKClick(false));
        // The listing prints the query of the dialog, so btnOKClick has to run first and the
        // dialog has to outlive the listing. The texts are handed over separately, before the
        // print button is clicked.
        TdlgStockChangeListing listing(ChangeListingDefOf("TdlgStockPriceChg"), w.query(), &w);
        listing.criteria = w.statement().criteriaText;
        listing.dateText = w.statement().dateText;
        listing.sortText = w.statement().sortText;
        listing.show();
        listing.BitBtn1->click();
        ASSERT_EQ(out.rendered, 1);
    }
    const QString text = reporttest::pdfText(pdf);
    for (const char *s : {"Stock Price Change by User", "Kivo Stores REG-77", "Date Range : 01/05/2024 To 06/05/2024",
                          "Sort Order by : Plu Code", "U1", "Ann Lee", "U2", "Bo Chen", "PLU CODE", "OLD PRICE",
                          "NEW PRICE", "DATE CHANGE", "Apple", "3.50", "4.75", "Filter Criteria:-",
                          "Plu Code From", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(s)) << s << "\n" << text.toStdString();
    // The position in the text shows the order of the user groups, which finding the names alone
    // would not.
    EXPECT_LT(text.indexOf("Ann Lee"), text.indexOf("Bo Chen"));

    const QString costPdf = env.path("cost.pdf");
    {
        PdfOutput out(costPdf);
        w.ListBox1->setCurrentRow(1);
        ASSERT_TRUE(w.btnOKClick(false));
        TdlgStockChangeListing listing(ChangeListingDefOf("TdlgStockCostChg"), w.query(), &w);
        listing.show();
        listing.BitBtn1->click();
    }
    const QString cost = reporttest::pdfText(costPdf);
    for (const char *s : {"Stock Cost Change by User", "OLD COST", "NEW COST", "1.50", "2.25", "Ann Lee"})
        EXPECT_TRUE(cost.contains(s)) << s << "\n" << cost.toStdString();
}

TEST_F(ChangeListingTest, PriceAndCostLogPrintsTheItemsRowsFromTheLogWindow)
{
    RegisterItemToolWindows();
    addItem("A1");
    db::exec(app, "UPDATE MAS_STOCK SET M_USER = 'U1', M_UPDATE_COST = ?, M_UNITCOST_OLD = 1.5, M_UNITCOST = 2.25, "
                  "M_UNITCOST_FROM = 'Receiving' WHERE M_PLUCODE = 'A1'", {at(2, 8, 0, 0)});
    db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PRICE_FROM = 'Excel' WHERE M_PLUCODE = 'A1'");
    price("A1", "1", "U1", at(3, 10, 0, 0), 3.5, 4.75);
    TfrmStock &f = open();
    TdlgStockChange log(f.dm(), &f);
    log.show();
    const QString pdf = env.path("log.pdf");
    PdfOutput out(pdf);
    // the listing is modal: print it as soon as it shows
    QTimer::singleShot(0, [] {
        // The click on the print button does not return while the modal listing is open, so this
        // has to be queued beforehand and runs inside the listing's own event loop. The test holds
        // no pointer to that window and looks for it among the top-level ones.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *l = qobject_cast<TdlgStockChangeListing *>(w)) {
                l->BitBtn1->click();
                // Closing the listing ends its event loop; without this the print click below
                // would never return.
                l->reject();
            }
    });
    log.BitBtnPrint->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList());
    ASSERT_EQ(out.rendered, 1);
    const QString text = reporttest::pdfText(pdf);
    for (const char *s : {"Change Price Log", "Kivo Stores REG-77", "OLD COST", "1.50", "2.25", "Receiving",
                          "LAST SELLING PRICE CHANGE", "Retail", "3.50", "4.75"})
        EXPECT_TRUE(text.contains(s)) << s << "\n" << text.toStdString();
}

} // namespace
