// The stock range entry of the delivery order: the working list of one code
// range, its lines appended to the held delivery, and the screen.
#include "tests/support/HeldWrites.h"
#include "DeliveryFixture.h"

#include "sales/dlg_StockEntry.h"

#include "documents/DocumentPosting.h"
#include "documents/LineCommandChecks.h"
#include "tests/support/Races.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace sales;

namespace {

// Extends the delivery fixture with classified items and with helpers that turn lists and ledger
// lines into short strings. One comparison can then check content, order and count together.
class StockEntryTest : public DeliveryFixture {
protected:
    void SetUp() override
    {
        // The base class goes first: the calls below write to its databases, and P1 and P2 are
        // only updated here, so they must already exist.
        DeliveryFixture::SetUp();
        // P1 B1/C2, P2 B2/C1, P3 inactive, P5 a colour-size parent and its
        // cell, P4 only in the category range, P6 without a price at P1
        classify("P1", "B1", "C2", "SUP1");
        classify("P2", "B2", "C1", "SUP2");
        addItem("P3", "NM", 1, "F", 0, 0, QString(), "F");
        classify("P3", "B1", "C1", "SUP1");
        addItem("P5", "CS", 1, "F", -1, -1, "CS1");
        addItem("P5", "NM", 1.5, "F", 1, 1, "CS1");
        // The update goes by item code, so the colour-size parent and its cell get the same brand.
        // That leaves the parent inside the brand range, and its absence from the list is then not
        // due to a missing brand.
        classify("P5", "B1", "C9", "SUP1");
        addItem("P4", "NM", 3, "F");
        classify("P4", "B9", "C1", "SUP9");
        addItem("P6", "NM", 2);
        classify("P6", "B2", "C2", "SUP1");
    }
    void classify(const QString &plucode, const QString &brand, const QString &category, const QString &supplier)
    {
        db::exec(app(), "UPDATE MAS_STOCK SET M_BRAND = ?, M_CATEGORY = ?, M_DEFAULT_SUPPLIER = ? WHERE M_PLUCODE = ?",
                 {brand, category, supplier, plucode});
    }
    // Ticks one kind and leaves the others as a fresh StockRanges has them. A test that wants two
    // ticked ranges sets the second one itself.
    static StockRanges range(StockRangeKind kind, const QString &from, const QString &to)
    {
        StockRanges r;
        r[size_t(kind)] = {true, from, to};
        return r;
    }
    // Gives one text per row in list order, such as P1-00=3, so a comparison also checks the
    // sorting.
    static QStringList keys(const StockRangeList &list)
    {
        QStringList k;
        for (const StockEntryRow &r : list.Rows())
            k << r.plulinkid + "=" + QString::number(r.qty);
        return k;
    }
    // The columns go into the statement as written, which is how a caller can ask for DISTINCT
    // S_STATUS. Each line becomes one text with its trimmed values joined by bars, such as
    // 8|P2|-2.
    QStringList lineValues(const QString &id, const QString &columns)
    {
        QStringList out;
        for (const db::Row &r : db::rows(stk(), "SELECT " + columns + " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id})) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << v.toString().trimmed();
            out << cells.join("|");
        }
        return out;
    }
    // Expects the header to exist, as it takes the first row without asking. The order of the
    // columns matters to callers: position 2 is the net total.
    db::Row headerTotals(const QString &id)
    {
        return db::rows(stk(), "SELECT S_QTY, S_TOTAL, S_NETTOTAL, S_COSTTOTAL, S_TAXAMT FROM STK_MLEDGER WHERE S_ID = ?",
                        {id})
            .front();
    }
};

} // namespace

TEST_F(StockEntryTest, BuildTakesTheFirstTickedRangeOfActiveItemsAndKeepsTypedQuantities)
{
    StockRangeList list(app(), "P1");
    StockRanges both = range(StockRangeKind::Brand, "B1", "B2");
    // Both ranges are ticked, but the result below has to come from the brand alone. P4 is the
    // witness: it lies in category C1 and outside the brands B1 to B2.
    both[size_t(StockRangeKind::Category)] = {true, "C1", "C1"};
    EXPECT_EQ(list.Build(both), 4);
    EXPECT_EQ(keys(list), (QStringList{"P1-00=0", "P2-00=0", "P5-11=0", "P6-00=0"}))
        << "brand only: no inactive item, no colour-size parent, nothing of the category range";
    // The rows come sorted by link key, so index 0 is P1-00 and index 3 is P6-00, the item without
    // a price.
    const std::vector<StockEntryRow> rows = list.Rows();
    EXPECT_DOUBLE_EQ(rows[0].price, 10);
    EXPECT_DOUBLE_EQ(rows[0].cost, 2.5);
    EXPECT_DOUBLE_EQ(rows[0].origCost, 2.5);
    EXPECT_EQ(rows[0].supplier, "SUP1");
    EXPECT_DOUBLE_EQ(rows[3].price, 0) << "no price at the level";

    list.SetQuantity("P1-00", 3);
    // Build() returns the number of rows it added, not the size of the list. P1, P2 and P6 also
    // fall into this range but are already listed, so only P4 counts, and the 3 typed for P1
    // survives.
    EXPECT_EQ(list.Build(range(StockRangeKind::Category, "C1", "C2")), 1);
    EXPECT_EQ(keys(list), (QStringList{"P1-00=3", "P2-00=0", "P4-00=0", "P5-11=0", "P6-00=0"}));
    // The one item of SUP9 is P4, which is already listed, so nothing is added.
    EXPECT_EQ(list.Build(range(StockRangeKind::Supplier, "SUP9", "SUP9")), 0);

    StockRangeList other(app(), "P1");
    // The new list starts empty, so P2 and P4 both count here although the first list already has
    // them.
    EXPECT_EQ(other.Build(range(StockRangeKind::Supplier, "SUP2", "SUP9")), 2);
    other.Clear();
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(list.Count(), 5) << "another screen's Clear All leaves this list alone";
}

TEST_F(StockEntryTest, OkAppendsAfterTheLastLineAndTotalsByTheModulesRoutine)
{
    sales::TdmSalesDocument &dm = module("D");
    const QString id = document(dm);
    for (int i = 0; i < 2; ++i)
        ASSERT_GT(dm.AddItem(id, "H", "P1"), 0);
    // Moves the second line from 2 to 7 to leave a gap. The next line must then get number 8,
    // which tells numbering after the highest from numbering by count, which would give 3.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SEQNO = 7 WHERE S_ID = ? AND S_SEQNO = 2", {id});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TOTALDISC = 1.5, S_ROUNDING = 0.02 WHERE S_ID = ?", {id});
    // Brings the header in line with the discount and rounding just written, so that the quantity
    // read next is a settled starting point.
    HeldTotals(dm, id);
    const double qtyBefore = header(id, "S_QTY").toDouble();

    StockRangeList list(app(), "P1");
    list.Build(range(StockRangeKind::Brand, "B2", "B2"));
    // A return and a sale in one go: -2 at price 20 gives a total of -40 and at cost 4 a cost
    // total of -8. P6 has no price, so its total is 0 while its cost total is 4 x 2 = 8. Together
    // they raise the header quantity by 2.
    list.SetQuantity("P2-00", -2);
    list.SetQuantity("P6-00", 4);
    EXPECT_EQ(list.AppendLines(dm, id), 2) << shown();
    EXPECT_EQ(lineValues(id, "S_SEQNO, S_PLUCODE, S_QTY, S_PRICE, S_DEFAULT_PRICE, S_TOTAL, S_COST, S_COSTTOTAL,"
                             " S_BARCODE, S_STORE, S_STATUS, S_CUSTOMER")
                  .mid(2),
              (QStringList{"8|P2|-2|20|20|-40|4|-8|00|S01|H|C1", "9|P6|4|0|0|0|2|8|00|S01|H|C1"}));
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), qtyBefore + 2);
    // the header is what the module's own totals routine makes of the lines
    const db::Row after = headerTotals(id);
    // The totals were read before this second calculation; if it changed them, AppendLines() would
    // have left a header that differs from the module's own result.
    HeldTotals(dm, id);
    EXPECT_EQ(headerTotals(id), after);
    EXPECT_DOUBLE_EQ(after.at(2).toDouble(), header(id, "S_TOTAL").toDouble() - 1.5 + 0.02 +
                                                 header(id, "S_TAXAMT").toDouble())
        << "the rounding is kept in the net total";

    // a document without lines numbers from 1; rows without a quantity stay out
    const QString empty = document(dm);
    StockRangeList second(app(), "P1");
    second.Build(range(StockRangeKind::Brand, "B1", "B1"));
    // A result of 0 means there was nothing to write; a refused document gives -1 instead, as the
    // next test shows.
    EXPECT_EQ(second.AppendLines(dm, empty), 0) << "nothing typed";
    second.SetQuantity("P5-11", 1);
    EXPECT_EQ(second.AppendLines(dm, empty), 1);
    EXPECT_EQ(lineValues(empty, "S_SEQNO, S_PLULINKID"), QStringList{"1|P5-11"});
}

TEST_F(StockEntryTest, OkOnADocumentPostedOrPackedMeanwhileWritesNothing)
{
    sales::TdmSalesDocument &dm = module("D");
    const QString id = document(dm);
    ASSERT_GT(dm.AddItem(id, "H", "P1"), 0);
    StockRangeList list(app(), "P1");
    list.Build(range(StockRangeKind::Brand, "B2", "B2"));
    list.SetQuantity("P2-00", 1);
    // Kept to prove after the refusal that the header totals are untouched, not only that no line
    // was added.
    const db::Row before = headerTotals(id);

    // another workstation posts the document while the list is typed
    {
        // The posting runs through a module of its own and is finished before the append starts,
        // so dm still knows the document as held. The block ends the other workstation first.
        testsupport::Workstation<TdmDelivery> other(env, "Poster");
        ASSERT_EQ(documents::DocumentPosting(*other.dm, posting()).Update(id, "H"), documents::PostingResult::Done);
    }
    // Cleared so that the comparison below sees the messages of the append alone, and exactly one
    // of them.
    env.dialogs().clear();
    EXPECT_EQ(list.AppendLines(dm, id), -1);
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::DocumentChangedText});
    EXPECT_EQ(lineValues(id, "S_SEQNO"), QStringList{"1"});
    EXPECT_EQ(headerTotals(id), before);

    const QString packed = document(dm);
    // The settle mark is written directly, without touching the status, so this refusal comes from
    // the mark and brings a different message from the one for a changed document.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'R' WHERE S_ID = ?", {packed});
    env.dialogs().clear();
    EXPECT_EQ(list.AppendLines(dm, packed), -1);
    EXPECT_EQ(env.dialogs().texts(), QStringList{AccessDeniedText});
    EXPECT_TRUE(lineValues(packed, "S_SEQNO").isEmpty());
}

TEST_F(StockEntryTest, RangeOkRacingThePostingNeverLeavesAHeldLineOnAPostedDelivery)
{
    setBalance("P1-00", 100);
    setBalance("P2-00", 100);
    // Which side wins is not fixed, so the checks accept either order and the race is repeated
    // four times. The trace adds the round number to a failure message.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const QString id = delivery({{"P1", 1}});
        // The fixture's own modules are dropped before two separate workstations take over, one
        // for each side of the race.
        modules.clear();
        testsupport::ThreadSafeDialogs dialogs;
        testsupport::Workstation<TdmDelivery> a(env, "A"), b(env, "B");
        // The list is built on the database of workstation b, the side that later appends.
        StockRangeList list(b.app, "P1");
        list.Build(range(StockRangeKind::Brand, "B2", "B2"));
        list.SetQuantity("P2-00", 5);
        // The lines are taken out as plain values before the race, so the racing part covers the
        // writing and not the building of the list.
        const std::vector<documents::LineInput> lines = list.PendingLines();
        documents::PostingResult posted{};
        int appended = 0;
        // Each side works on its own module and writes its own result variable; both are read only
        // after this call has returned.
        testsupport::together([&] { posted = documents::DocumentPosting(*a.dm, posting()).Update(id, "H"); },
                              [&] { appended = AppendRangeLines(*b.dm, id, lines); });
        // The balance started at 100, so this is 5 when the appended line was posted along with
        // the delivery and 0 when it was not.
        const double moved = 100 - movement("P2-00", "S_BALANCE");
        if (posted != documents::PostingResult::Done) {
            // the posting met the line write and refused, or found the
            // document changed by it: nothing posted, the lines held
            EXPECT_TRUE(posted == documents::PostingResult::Refused || posted == documents::PostingResult::Changed)
                << dialogs.all().join(" | ").toStdString();
            // When the posting did not go through, the append must have succeeded; a round in
            // which both sides fail would be an error.
            EXPECT_EQ(appended, 1);
            EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
            EXPECT_EQ(lineValues(id, "DISTINCT S_STATUS"), QStringList{"H"});
            EXPECT_DOUBLE_EQ(moved, 0);
        } else {
            EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
            EXPECT_EQ(lineValues(id, "DISTINCT S_STATUS"), QStringList{"P"}) << "no held line in a posted delivery";
            if (appended == 1) {
                EXPECT_DOUBLE_EQ(moved, 5) << "appended first: posted with the delivery";
            } else {
                // The posting came first, so the append must have been refused, which is -1 and
                // not 0, and P2 must not have moved.
                EXPECT_EQ(appended, -1);
                EXPECT_DOUBLE_EQ(moved, 0);
            }
        }
        // A round may have taken 5 from P2, so the balance is put back for the next one, which
        // again measures from 100.
        setBalance("P2-00", 100);
    }
}

TEST_F(StockEntryTest, ScreenBuildsTypesAndRefusesRowsAddedByHand)
{
    sales::TdmSalesDocument &dm = module("D");
    const QString id = document(dm);
    // The range boxes need brand records to choose from; the brand codes on the stock items alone
    // are not enough for them.
    db::exec(app(), "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('B1', 'Brand one')");
    db::exec(app(), "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('B2', 'Brand two')");
    TdlgStockEntry dlg(dm);
    dlg.Prepare("O", "P1");
    dlg.show();
    dlg.activateWindow();
    // Typed keys go to the focused widget, and there is one only while the window is active, so
    // the test waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_FALSE(dlg.fromBoxes[0]->isEnabled());
    // Clicks near the left edge at half height, on the tick itself; the middle of a wide check box
    // may lie beyond its text, where a click does nothing.
    QTest::mouseClick(dlg.ticks[0], Qt::LeftButton, {}, QPoint(5, dlg.ticks[0]->height() / 2));
    EXPECT_TRUE(dlg.fromBoxes[0]->isEnabled() && dlg.toBoxes[0]->isEnabled());
    // Position 1 is B2, the second of the two brands, and the lower box stays as it is. The range
    // B1 to B2 gives the same four rows as in the first test.
    dlg.toBoxes[0]->setCurrentIndex(1);
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    ASSERT_EQ(dlg.model()->rowCount(), 4);   // P1, P2, P5's cell, P6
    // the quantity typed as a user types it
    QTableView *grid = dlg.wwDBGrid1;
    grid->setFocus();
    grid->setCurrentIndex(dlg.model()->index(0, StockEntryModel::Qty));
    // The key opens the cell's editor, which takes the focus. Return is therefore sent to the
    // focused widget and not to the grid.
    QTest::keyClicks(grid, "3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();   // the grid takes the typed value after the key
    EXPECT_DOUBLE_EQ(dlg.list()->Rows()[0].qty, 3);
    // a text is no quantity
    grid->setCurrentIndex(dlg.model()->index(1, StockEntryModel::Qty));
    // The row had quantity 0 and keeps it, so a refused text neither changes the value nor clears
    // it.
    QTest::keyClicks(grid, "x");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(dlg.list()->Rows()[1].qty, 0);
    // colours of the read-only columns
    EXPECT_EQ(dlg.model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFE, 0xCF, 0xFB));
    EXPECT_EQ(dlg.model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0xCE, 0xE0, 0xCD));
    // rows cannot be added by hand
    env.dialogs().clear();
    // Starts from the last row, because Down from there would go beyond the end, the place where a
    // grid might add a row. Down and Insert must each bring the message once, and the row count
    // stays at 4.
    grid->setCurrentIndex(dlg.model()->index(dlg.model()->rowCount() - 1, 0));
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(env.dialogs().texts(), (QStringList{UserInsertDeniedText, UserInsertDeniedText}));
    EXPECT_EQ(dlg.model()->rowCount(), 4);

    // The whole way is checked here, from typed key to ledger line. P1 alone has a quantity, so
    // the other three rows leave no line in the delivery.
    QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << shown();
    EXPECT_EQ(lineValues(id, "S_PLUCODE, S_QTY"), QStringList{"P1|3"});
}
