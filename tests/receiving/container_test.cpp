// The container check before CONTAINER IN: the work table of the user's
// own, the rows of the workbook, the validation against the posted orders
// of the store, PROCEED and CANCEL.
#include "ReceivingFixture.h"

#include "receiving/dlg_ExcelContainerDESC.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace receiving;
using documents::ImportRow;

namespace {
// The number before the first comma is the row of the sheet and the cells follow it, so in
// "3,P2,4.5,INV,C," the 4.5 is column 2 of row 3.
std::vector<ImportRow> rowsOf(const QStringList &texts)
{
    std::vector<ImportRow> rows;
    for (const QString &t : texts)
        rows.push_back(ImportRow::parse(t));
    return rows;
}
} // namespace

class ContainerCheckTest : public ReceivingTest {
protected:
    // The base SetUp has to run first, because the new note is made through its dm.
    void SetUp() override
    {
        ReceivingTest::SetUp();
        note = dm->NewDocument();
    }
    // A posted order line of the store under the invoice.
    void orderLine(const QString &refNo, const QString &invoice, const QString &plucode, double qty, double due,
                   const QString &status = "P", const QString &store = "S01")
    {
        // Only the front part follows the store, so order 0000000004 of S02 gets the id
        // S02-P-0000000004-S01.
        const QString id = store + "-P-" + refNo + "-S01";
        // S_SEQNO is the count of lines already under the id plus one: the two lines of order
        // 0000000001 get 1 and 2. The sent quantity is what is no longer due, 10 - 4.6 = 5.4 for
        // the first of them.
        db::exec(stk(),
                 "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STORE, S_STATUS, S_PLUCODE, S_QTY,"
                 " S_DUEQTY, S_SENTQTY, S_INVOICENO) VALUES (?, (SELECT COUNT(*) + 1 FROM STK_SLEDGER WHERE S_ID = ?),"
                 " 'P', ?, ?, ?, ?, ?, ?, ?, ?)",
                 {id, id, refNo, store, status, plucode, qty, due, qty - due, invoice});
    }
    // Each call opens another dialog on the same note and work folder, so two of them differ only
    // by user. The caller owns the dialog, and its work file lasts as long as it does.
    std::unique_ptr<TdlgExcelContainerDESC> check(const QString &user = "U1")
    {
        return std::make_unique<TdlgExcelContainerDESC>(*dm, note, nullptr, env.path("work"), user);
    }
    QString note;
};

TEST_F(ContainerCheckTest, AHeadingAloneLoadsNothingAndValidatingEnablesProceed)
{
    auto d = check();
    d->PrepareLines(rowsOf({"1,SKUCODE,SELQTY,PURCH.INVC,CONTAINER,"}));
    EXPECT_TRUE(d->workTable().Rows().empty());
    EXPECT_FALSE(d->BitBtn2->isEnabled());
    // With no rows there can be no errors, so PROCEED opens and the box that allows errors stays
    // disabled.
    d->BitBtn1Click();
    EXPECT_TRUE(d->BitBtn2->isEnabled());
    EXPECT_FALSE(d->CheckBox1->isEnabled());
}

TEST_F(ContainerCheckTest, RowsAreCheckedAgainstThePostedOrderLinesOfTheirInvoice)
{
    orderLine("0000000001", "INV-A", "P1", 10, 4.6);
    orderLine("0000000001", "INV-A", "P2", 8, 8);
    orderLine("0000000002", "INV-B", "P1", 10, 10);
    orderLine("0000000003", "INV-C", "P3", 5, 5, "H");           // not posted
    orderLine("0000000004", "INV-D", "P4", 5, 5, "P", "S02");    // another store
    auto d = check();
    // Item and invoice must match on the same order line: P2 is ordered under INV-A only, so row 5
    // fails under INV-B. Rows 6 and 7 fail because their orders are held or belong to S02.
    d->PrepareLines(rowsOf({"1,SKUCODE,SELQTY,PURCH.INVC,CONTAINER,", "2,P1,5,INV-A,C1,", "3,P1,6,INV-A,C1,",
                            "4,P1,6,INV-B,C1,", "5,P2,9,INV-B,C1,", "6,P3,1,INV-C,C1,", "7,P4,1,INV-D,C1,",
                            "8,,,,,"}));
    d->BitBtn1Click();
    const std::vector<ContainerRow> rows = d->workTable().Rows();
    ASSERT_EQ(rows.size(), 6u);   // the blank row is left out
    struct Case {
        QString error;
        bool checked;
        double due;
    };
    // A row over its due quantity still counts as checked, since its order line was found; a row
    // without an order line is unchecked with 0 due.
    const Case expected[] = {{"", true, 5},               // due 4.6 counts 5: 5 passes
                             {"SEL.QTY", true, 5},        // 6 does not
                             {"", true, 10},              // the same item under its second invoice
                             {"Item/PURCH.INVC", false, 0},
                             {"Item/PURCH.INVC", false, 0},
                             {"Item/PURCH.INVC", false, 0}};
    // The size asserted above keeps this index inside the six expected cases.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].errorMsg, expected[i].error) << i;
        EXPECT_EQ(rows[i].checked, expected[i].checked) << i;
        EXPECT_DOUBLE_EQ(rows[i].dueQty, expected[i].due) << i;
    }
    EXPECT_DOUBLE_EQ(rows[0].poQty, 10);
    EXPECT_DOUBLE_EQ(rows[0].sentQty, 5);   // 5.4 as a whole number
    EXPECT_EQ(rows[0].containerDesc, "C1");
    // errors hold PROCEED back unless the user allows it
    EXPECT_FALSE(d->BitBtn2->isEnabled());
    d->CheckBox1->click();
    EXPECT_TRUE(d->BitBtn2->isEnabled());
    // Taking the tick away closes PROCEED again, as the errors are still there.
    d->CheckBox1->click();
    EXPECT_FALSE(d->BitBtn2->isEnabled());
}

TEST_F(ContainerCheckTest, ProceedKeepsTheRowsCancelEmptiesThem)
{
    const std::vector<ImportRow> rows = rowsOf({"1,SKU,QTY,INV,CONT,", "2,P1,1,INV-A,C,"});
    {
        // This list is shared and outlives the dialog. The second block doesn't fill it again: it
        // relies on PROCEED having left both rows, heading included, for CANCEL to empty.
        documents::ImportRows() = rows;
        auto d = check();
        d->PrepareLines(rows);
        d->BitBtn2Click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(documents::ImportRows().size(), 2u);
    }
    {
        auto d = check();
        d->PrepareLines(rows);
        d->BitBtn3Click();
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_TRUE(documents::ImportRows().empty());
    }
}

TEST_F(ContainerCheckTest, AQuantityThatIsNotAWholeNumberStopsTheLoading)
{
    auto d = check();
    try {
        // The good row 2 comes before the bad one, so the empty table at the end shows that a
        // failed load keeps none of its rows.
        d->PrepareLines(rowsOf({"1,SKU,QTY,", "2,P1,3,INV,C,", "3,P2,4.5,INV,C,"}));
        ADD_FAILURE() << "a quantity of 4.5 was loaded";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Row 3, column 2: '4.5' is not a whole number.");
    }
    EXPECT_TRUE(d->workTable().Rows().empty());
}

TEST_F(ContainerCheckTest, TwoUsersWorkInFilesOfTheirOwnRemovedOnClose)
{
    // Both dialogs stay open together, and their different row counts, 1 and 2, would show up a
    // shared table.
    auto first = check();
    const QString firstFile = first->workTable().path();
    first->PrepareLines(rowsOf({"1,SKU,", "2,P1,1,INV,C,"}));
    auto second = check("U2");
    const QString secondFile = second->workTable().path();
    second->PrepareLines(rowsOf({"1,SKU,", "2,P2,2,INV,C,", "3,P3,3,INV,C,"}));
    EXPECT_NE(firstFile, secondFile);
    EXPECT_TRUE(firstFile.startsWith(env.path("work")));
    EXPECT_TRUE(first->Label1->text().contains("U1"));
    EXPECT_EQ(first->workTable().Rows().size(), 1u);
    EXPECT_EQ(second->workTable().Rows().size(), 2u);
    // Destroying the first dialog removes its own file while the second is still in use.
    first.reset();
    EXPECT_FALSE(QFile::exists(firstFile));
    EXPECT_TRUE(QFile::exists(secondFile));
    second.reset();
    EXPECT_FALSE(QFile::exists(secondFile));
}
