// The attribute-and-size matrix of a document line: which cells become
// lines (size by size), missing and inactive children, numbers with
// thousands separators, Esc keeping what was typed, and OK writing all the
// lines at once or none.
#include "DocumentFixture.h"

#include "documents/AttrSizeMatrix.h"
#include "documents/dlg_AttrSizeInput.h"
#include "shell/Settings.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace {

// A parent "SHIRT" with attributes Red, Blue and sizes S, M, L; the child of
// Blue / L is missing.
void AddShirt(db::Database app)
{
    testkind::AddItem(app, "SHIRT", 10);
    db::exec(app, "UPDATE MAS_STOCK SET M_TYPE = 'CS', M_CS = 'CS1', M_CS_ROW = -1, M_CS_COL = -1"
                  " WHERE M_PLUCODE = 'SHIRT'");
    db::exec(app, "INSERT INTO MAS_STOCK_CS (M_CS, M_PLUCODE, M_ROW, M_COLUMN, M_LINKCODE, M_PLULINKID)"
                  " VALUES ('CS1', 'SHIRT', ?, ?, '1', 'SHIRT-1')",
             {"Red\r\nBlue\r\n", "S\r\nM\r\nL"});
    const QStringList attributes = {"Red", "Blue"}, sizes = {"S", "M", "L"};
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 2; ++r) {
            if (r == 2 && c == 3)
                continue;
            const QString link = QString("1-%1-%2").arg(c, 3, 10, QChar('0')).arg(r, 3, 10, QChar('0'));
            db::exec(app,
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                     " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                     " M_COMMISSION, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_CS,"
                     " M_CS_ROW, M_CS_COL, M_COLOR, M_SIZE, M_REMARK, M_ACTIVE, M_EXPIRE)"
                     " VALUES ('SHIRT', ?, ?, 'Shirt', ?, 1, 1, 0, 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 'CS', 'CS1',"
                     " ?, ?, ?, ?, 'SHIRT', 'T', ?)",
                     {link, "SHIRT-" + link, QString("888%1%2").arg(r).arg(c), r, c, attributes[r - 1],
                      sizes[c - 1], QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        }
}

} // namespace

class AttrSizeInputTest : public DocumentTest {
protected:
    bool coversApplication() const override { return true; }
    void SetUp() override
    {
        DocumentTest::SetUp();
        AddShirt(app());
        doc = dm->NewDocument();
    }
    void TearDown() override
    {
        NOT_ALLOW_KEY_INACTIVE_ITEM.clear();
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH.clear();
        NOT_ACCEPT_THE_ITEM.clear();
        PROMPT_ALERT_MESSAGE_DUPLICATED_O.clear();
        QTY_PICTURE = savedPicture;
        DerivePictureDigits();
        DocumentTest::TearDown();
    }
    documents::MatrixDocument matrixDocument()
    {
        return documents::MatrixDocument::Read(sys(), app(), stk(), "S01", dm->Header(doc));
    }
    std::vector<db::Row> lines()
    {
        return db::rows(stk(), "SELECT S_PLUCODE, S_LINKCODE, S_QTY FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                        {doc});
    }
    QString doc;
    QString savedPicture = QTY_PICTURE;
};

TEST_F(AttrSizeInputTest, CellsBecomeLinesSizeBySizeAndMissingChildrenAreNamed)
{
    const documents::MatrixLayout layout = documents::MatrixLayout::Of(app(), "SHIRT");
    EXPECT_EQ(layout.attributes, QStringList({"Red", "Blue"}));
    EXPECT_EQ(layout.sizes, QStringList({"S", "M", "L"}));
    EXPECT_TRUE(documents::IsMatrixParent(app(), "SHIRT"));
    EXPECT_FALSE(documents::IsMatrixParent(app(), "P1"));
    EXPECT_TRUE(documents::MatrixLayout::Of(app(), "P1").isEmpty());

    // cells[size][attribute]
    const std::vector<std::vector<double>> cells = {{1, 2}, {0, -3}, {4, 5}};
    const documents::MatrixDocument document = matrixDocument();
    const documents::PasteSettings settings;
    const std::vector<documents::LineInput> above =
        documents::MatrixLines(layout, cells, document, documents::PlainMatrixRules(), settings);
    // S/Red, S/Blue, L/Red: the negative cell is skipped, Blue / L has no child
    ASSERT_EQ(above.size(), 3u);
    EXPECT_EQ(above[0].linkcode, "1-001-001");
    EXPECT_EQ(above[1].linkcode, "1-001-002");
    EXPECT_EQ(above[2].linkcode, "1-003-001");
    EXPECT_EQ(above[2].plucode, "SHIRT");
    EXPECT_EQ(above[2].barcode, "88813");
    EXPECT_DOUBLE_EQ(above[1].qty, 2);
    EXPECT_EQ(env.dialogs().last(), "Sku Code Not Found !\r\nAttribute : Blue\r\nSize : L");

    // a kind that takes any sign (an adjustment, a delivery)
    const std::vector<documents::LineInput> any =
        documents::MatrixLines(layout, cells, document, *documents::AdjustmentMatrixRules(), settings);
    ASSERT_EQ(any.size(), 4u);
    EXPECT_EQ(any[2].linkcode, "1-002-002");
    EXPECT_DOUBLE_EQ(any[2].qty, -3);

    // an inactive child is refused when inactive items may not be keyed
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'F' WHERE M_LINKCODE = '1-001-002'");
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    env.dialogs().clear();
    EXPECT_EQ(documents::MatrixLines(layout, cells, document, documents::PlainMatrixRules(), settings).size(), 2u);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Inactive Item !\r\nOnly active item allow to enter.",
                                                  "Sku Code Not Found !\r\nAttribute : Blue\r\nSize : L"}));
    NOT_ALLOW_KEY_INACTIVE_ITEM = "F";
    EXPECT_EQ(documents::MatrixLines(layout, cells, document, documents::PlainMatrixRules(), settings).size(), 3u);
}

// What each kind writes into a cell's line (one cell: Red / S, child
// 1-001-001 with unit cost 10 and order cost 10).
TEST_F(AttrSizeInputTest, EachKindFillsTheCellsLineByItsOwnRules)
{
    const documents::MatrixLayout layout = documents::MatrixLayout::Of(app(), "SHIRT");
    const QString child = "SHIRT-1-001-001";
    const auto one = [&](const documents::MatrixRuleSet &rules, const documents::MatrixDocument &d,
                         const documents::PasteSettings &settings, double q) {
        std::vector<documents::LineInput> lines = documents::MatrixLines(layout, {{q}}, d, rules, settings);
        documents::LineValues values;
        if (lines.size() == 1)
            for (const auto &[column, value] : lines.front().values)
                values.set(column, value);
        return std::pair{int(lines.size()), values};
    };
    documents::PasteSettings settings;
    documents::MatrixDocument d = matrixDocument();
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                    " VALUES ('S01', 'SHIRT', '1-001-001', ?, 3, 7.5)",
             {child});

    // quotation: the store's average only when asked, then due quantity
    settings.SET_AS_AVG_COST_QUOTATION = true;
    auto [n, q] = one(*documents::QuotationMatrixRules(), d, settings, 2);
    ASSERT_EQ(n, 1);
    EXPECT_DOUBLE_EQ(q.number("S_COST"), 7.5);
    EXPECT_DOUBLE_EQ(q.number("S_COSTTOTAL"), 15);
    EXPECT_DOUBLE_EQ(q.number("S_DUEQTY"), 2);
    db::exec(stk(), "DELETE FROM STK_MOVEMENT");
    EXPECT_DOUBLE_EQ(one(*documents::QuotationMatrixRules(), d, settings, 2).second.number("S_COST"), 10)
        << "no balance row in the store: the unit cost";

    // purchase order: a special cost inside its window wins over the second cost;
    // a foreign order with a zero local rate keeps the cost unconverted
    d.header.ledger.supplier = "SUP";
    d.header.date = QDateTime(QDate(2026, 3, 10), QTime(0, 0));
    db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST,"
                    " M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_ORDERCOST2, M_COSTDATE2)"
                    " VALUES ('SHIRT', '1-001-001', ?, 'SUP', 9, 6, ?, ?, 8, ?)",
             {child, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 31), QTime(0, 0)),
              QDateTime(QDate(2026, 1, 1), QTime(0, 0))});
    d.header.ledger.currency = "USD";
    d.header.foreign = 4;
    d.header.local = 0;
    auto [pn, p] = one(*documents::PurchaseMatrixRules(), d, settings, 3);
    ASSERT_EQ(pn, 1);
    EXPECT_DOUBLE_EQ(p.number("S_COST"), 6);
    EXPECT_DOUBLE_EQ(p.number("S_COSTTOTAL"), 18);
    EXPECT_DOUBLE_EQ(p.number("S_DUEQTY"), 3);
    EXPECT_FALSE(p.has("S_PRICE")) << "no selling price unless SHOW_SELLING_PRICE_PURCHASE is T";
    d.header.date = QDateTime(QDate(2026, 4, 10), QTime(0, 0));
    d.header.local = 2;   // 4 foreign for 2 local
    EXPECT_DOUBLE_EQ(one(*documents::PurchaseMatrixRules(), d, settings, 1).second.number("S_COST"), 16)
        << "second cost 8 converted";

    // adjustment: -5 against a balance of 3 warns, and is refused when items
    // short of stock are not accepted; an average-cost adjustment takes costs
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                    " VALUES ('S01', 'SHIRT', '1-001-001', ?, 3, 7.5)",
             {child});
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    env.dialogs().clear();
    EXPECT_EQ(one(*documents::AdjustmentMatrixRules(), d, settings, -5).first, 1);
    EXPECT_EQ(env.dialogs().last(), "Quantity On Hand Not Enough !\r\nSHIRT : Shirt : Red : S");
    NOT_ACCEPT_THE_ITEM = "T";
    EXPECT_EQ(one(*documents::AdjustmentMatrixRules(), d, settings, -5).first, 0);
    env.dialogs().clear();
    EXPECT_EQ(one(*documents::AdjustmentMatrixRules(), d, settings, 2).first, 1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "stock coming in is not tested";
    d.header.ledger.subDocument = "ac";
    auto [an, a] = one(*documents::AdjustmentMatrixRules(), d, settings, 12.5);
    ASSERT_EQ(an, 1);
    EXPECT_DOUBLE_EQ(a.number("S_QTY"), 0);
    EXPECT_DOUBLE_EQ(a.number("S_AVGCOST"), 7.5);
    EXPECT_DOUBLE_EQ(a.number("S_COST"), 12.5);

    // transfer out: a child already on the document warns, the line is written
    PROMPT_ALERT_MESSAGE_DUPLICATED_O = "T";
    NOT_ACCEPT_THE_ITEM = "F";
    d.header.ledger.subDocument.clear();
    db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY)"
                    " VALUES (?, 1, 'SHIRT', '1-001-001', ?, 1)",
             {doc, child});
    env.dialogs().clear();
    auto [on, o] = one(*documents::TransferOutMatrixRules(), d, settings, 2);
    EXPECT_EQ(on, 1);
    EXPECT_TRUE(env.dialogs().texts().contains("Dupliacte Sku Found !"));
    EXPECT_DOUBLE_EQ(o.number("S_COSTTOTAL"), 20);

    // a delivery return takes negative cells without the stock test
    d.header.ledger.subDocument = "DR";
    env.dialogs().clear();
    auto [dn, dr] = one(*documents::DeliveryMatrixRules(), d, settings, -4);
    EXPECT_EQ(dn, 1);
    EXPECT_DOUBLE_EQ(dr.number("S_QTY"), -4);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    // a stock take carries the identity and the quantity only
    auto [tn, t] = one(*documents::StockTakeMatrixRules(), d, settings, 6);
    EXPECT_EQ(tn, 1);
    QStringList columns;
    for (const auto &[column, value] : t.all())
        columns << column;
    EXPECT_EQ(columns, QStringList({"S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_BARCODE", "S_QTY"}));
}

TEST(AttrSizeCellValue, ReadsGroupedNumbers)
{
    const struct {
        const char *text;
        double value;
    } cases[] = {{"1,234.000", 1234}, {"0.000", 0}, {"-2.5", -2.5}, {"", 0}, {"abc", 0}, {"1,500", 1500}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(documents::MatrixCellValue(c.text), c.value) << c.text;
}

TEST_F(AttrSizeInputTest, OkWritesTheTypedCellsAsLinesInOneGo)
{
    QTY_PICTURE = "#,##0.000";
    DerivePictureDigits();
    TdlgAttrSizeInput dialog(*dm, doc, "SHIRT");
    EXPECT_EQ(dialog.windowTitle(), "Attribute & Size Input");
    EXPECT_EQ(dialog.StringGrid1->columnCount(), 3);
    EXPECT_EQ(dialog.StringGrid1->rowCount(), 2);
    EXPECT_EQ(dialog.cellText(1, 1), "0.000");
    dialog.show();

    // typed into a cell and left with Esc: the value stays
    QTableWidget &grid = *dialog.StringGrid1;
    grid.setCurrentCell(0, 1);   // Red / M
    grid.editItem(grid.item(0, 1));
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "1500");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(dialog.cellText(2, 1), "1,500.000");
    dialog.setCellText(1, 2, "2.000");   // Blue / S

    // Clear zeroes every cell
    dialog.BitBtn3Click();
    EXPECT_EQ(dialog.cellText(2, 1), "0.000");
    dialog.setCellText(2, 1, "1,500.000");
    dialog.setCellText(1, 2, "2.000");

    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const std::vector<db::Row> written = lines();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].at(1).toString().trimmed(), "1-001-002");   // size S first
    EXPECT_DOUBLE_EQ(written[0].at(2).toDouble(), 2);
    EXPECT_EQ(written[1].at(0).toString().trimmed(), "SHIRT");
    EXPECT_EQ(written[1].at(1).toString().trimmed(), "1-002-001");
    EXPECT_DOUBLE_EQ(written[1].at(2).toDouble(), 1500);
}

TEST_F(AttrSizeInputTest, NothingIsWrittenWhenTheDocumentChangedOrAllCellsAreZero)
{
    {
        TdlgAttrSizeInput dialog(*dm, doc, "SHIRT");
        dialog.show();
        dialog.BitBtn1Click();   // all zero: closes, writes nothing
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(lines().empty());
    }
    TdlgAttrSizeInput dialog(*dm, doc, "SHIRT");
    dialog.show();
    dialog.setCellText(1, 1, "1.000");
    dialog.setCellText(3, 1, "2.000");
    // another user posted the document meanwhile: no line at all, still open
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {doc});
    dialog.BitBtn1Click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(lines().empty());

    // a layout without sizes is refused before the matrix opens
    db::exec(app(), "UPDATE MAS_STOCK_CS SET M_COLUMN = '' WHERE M_PLUCODE = 'SHIRT'");
    EXPECT_FALSE(TdlgAttrSizeInput::Show(*dm, doc, "SHIRT"));
    EXPECT_EQ(env.dialogs().last(), "Attribute And Size Blank !\r\nYou should assign the Attribute and Size first.");
}
