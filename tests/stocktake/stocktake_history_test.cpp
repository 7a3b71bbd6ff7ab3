// The stock take's stock history: the posted counts of the line's item,
// narrowed to the document's store, sorted by a title; a package's
// components' balances in a chosen store; the store tables after closing.
#include "StockTakeFixture.h"

#include "stocktake/dlg_StockTakeInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

// Checks what the stock history dialog lists for an ordinary item and for a package. SetUp adds
// the item P1 and the package PK, made of two C1 and one C2; the tests add ledger lines with
// countLine and balances with setRow, make a document current and call Fill with a link id. The
// helpers quantities and stores walk the dialog's datasets from the first row and return plain
// lists, so that an expectation covers content and order together. They move the cursor of the
// dataset they read.
class StockTakeHistoryTest : public StockTakeTest {
protected:
    void SetUp() override
    {
        StockTakeTest::SetUp();
        addItem("P1", "NM", 2.0);
        addItem("C1", "NM", 1.0);
        addItem("C2", "NM", 1.0);
        addItem("PK", "HM", 3.0);
        addParts("PK", {{"C1", 2}, {"C2", 1}});
    }
    // A line of the item in a stock take of the store with the given status.
    void countLine(const QString &store, const QString &status, double qty, const QDate &date,
                   const QString &kind = "T")
    {
        // The counter is raised before use and keeps ids unique within a test: the first call
        // gives S01-T-1, the second for S02 gives S02-T-2. The reference number below takes the
        // same counter value.
        const QString id = store + "-" + kind + "-" + QString::number(++m_count);
        db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STATUS, S_STORE, S_DATE, S_REFNO,"
                        " S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY) VALUES (?, 1, ?, ?, ?, ?, ?, 'P1', '1', 'P1-1', ?)",
                 {id, kind, status, store, QDateTime(date, QTime(0, 0)), "R" + QString::number(m_count), qty});
    }
    // Reads S_QTY in the dataset's present order and under its present filter, which is how the
    // tests see the effect of the check box and of sorting.
    static QVariantList quantities(TdlgStockTakeInfo &dlg)
    {
        QVariantList values;
        db::Table &t = dlg.tblSLedgerInfo();
        for (t.first(); !t.eof(); t.next())
            values << t["S_QTY"].asFloat();
        return values;
    }
    // Formats each row as store:link id=balance, for example S01:P1-1=4. Key fields are trimmed so
    // that padding in the columns does not matter.
    static QStringList stores(db::Dataset &balances)
    {
        QStringList values;
        for (balances.first(); !balances.eof(); balances.next())
            values << balances["S_STORE"].asTrimmed() + ":" + balances["S_PLULINKID"].asTrimmed() + "=" +
                          QString::number(balances["S_BALANCE"].asFloat());
        return values;
    }
    int m_count = 0;
};

TEST_F(StockTakeHistoryTest, PostedCountsOfTheItemNarrowedToTheStoreAndSortedByATitle)
{
    // The quantities 5, 3 and 8 are not in rising order by date, so sorting by date and sorting by
    // quantity give different lists.
    countLine("S01", "P", 5, QDate(2026, 1, 10));
    countLine("S02", "P", 3, QDate(2026, 2, 10));
    countLine("S01", "P", 8, QDate(2026, 3, 10));
    // The last three lines each break one condition of the filter: status H, status T, and
    // document kind A. Their quantities 11, 12 and 13 must not turn up in any list below.
    countLine("S01", "H", 11, QDate(2026, 3, 11));   // held
    countLine("S01", "T", 12, QDate(2026, 3, 12));   // trashed
    countLine("S01", "P", 13, QDate(2026, 3, 13), "A");   // another kind
    setRow("P1", 0, 0, 4, "K");
    setRow("P1", 0, 0, 9, "K", "S02");
    dm->CurrentId = document({line("P1", 1)});
    TdlgStockTakeInfo dlg(*dm, "S01", "Main Store");
    dlg.Fill("P1-1");
    EXPECT_EQ(dlg.windowTitle(), "Stock Take - Stock History");
    EXPECT_EQ(dlg.CheckBox1->text(), "Only Store : [S01] : Main Store");
    EXPECT_TRUE(dlg.CheckBox2->isHidden());
    // Without the store restriction the three posted counts of both stores appear in date order,
    // the order the dialog starts with.
    EXPECT_EQ(quantities(dlg), (QVariantList{5.0, 3.0, 8.0}));
    EXPECT_EQ(dlg.SortedColumn(), "S_DATE");
    dlg.CheckBox1->setChecked(true);
    // The count of 3 belongs to S02 and drops out; the two of S01 stay.
    EXPECT_EQ(quantities(dlg), (QVariantList{5.0, 8.0}));
    EXPECT_EQ(stocktake::StockTakeHistoryFilter(true, "S01"),
              "S_Document = 'T' and S_Status = 'P' and S_Store = 'S01'");
    dlg.CheckBox1->setChecked(false);
    // The box is unticked first, so the sort is checked on all three counts: 5, 3, 8 by date
    // becomes 3, 5, 8 by quantity.
    dlg.wwDBGrid1TitleButtonClick("S_QTY");
    EXPECT_EQ(quantities(dlg), (QVariantList{3.0, 5.0, 8.0}));
    EXPECT_EQ(dlg.SortedColumn(), "S_QTY");
    // the balances of every store, standing on the window's store
    EXPECT_EQ(stores(dlg.qryQtyMove()), (QStringList{"S01:P1-1=4", "S02:P1-1=9"}));
    EXPECT_FALSE(dlg.PackageView());
}

TEST_F(StockTakeHistoryTest, APackageShowsItsComponentsInTheWindowsStoreAndAnotherStoreReloadsThem)
{
    // C1 has balances in both stores but C2 only in S01. That difference shows whether a change of
    // store really reloads the components.
    setRow("C1", 0, 0, 6, "K");
    setRow("C2", 0, 0, 2, "K");
    setRow("C1", 0, 0, 20, "K", "S02");
    dm->CurrentId = document({line("PK", 1)});
    dm->SelectFolder(documents::Folder::Hold);
    {
        TdlgStockTakeInfo dlg(*dm, "S01", "Store S01");
        dlg.Fill("PK-1");
        EXPECT_TRUE(dlg.PackageView());
        EXPECT_EQ(dlg.ComponentKeys(), (QStringList{"C1-1", "C2-1"}));
        EXPECT_EQ(stores(dlg.qryQtyMoveHM()), (QStringList{"S01:C1-1=6", "S01:C2-1=2"}));
        EXPECT_EQ(dlg.wwDBLookupCombo1Store->currentData().toString(), "S01");
        // Choosing an entry by its data and not by its position keeps the test independent of the
        // order of the stores in the list.
        dlg.wwDBLookupCombo1Store->setCurrentIndex(dlg.wwDBLookupCombo1Store->findData("S02"));
        // C2 has no row in S02, so it is left out and not listed with a zero.
        EXPECT_EQ(stores(dlg.qryQtyMoveHM()), (QStringList{"S02:C1-1=20"}));
        // Moves the shared store table to S02 on purpose. Otherwise the check after the block
        // would pass even if the dialog never put the table back on S01.
        ASSERT_TRUE(dm->tblStore().locate("M_CODE", "S02"));
        dlg.reject();
    }
    // the window's store table is left on the window's store
    EXPECT_EQ(dm->tblStore()["M_CODE"].asTrimmed(), "S01");

    // a package without components: an empty list, no query
    addItem("PK2", "HM", 3.0);
    TdlgStockTakeInfo empty(*dm, "S01", "Store S01");
    empty.Fill("PK2-1");
    EXPECT_TRUE(empty.PackageView());
    EXPECT_TRUE(empty.ComponentKeys().isEmpty());
    // The query for component balances must not even be opened when there are no keys to ask for.
    EXPECT_FALSE(empty.qryQtyMoveHM().active());
}

TEST_F(StockTakeHistoryTest, AttributeAndSizeHideWithTheSwitchN)
{
    dm->CurrentId = document({line("P1", 1)});
    // The switch is read without regard to case, and only N hides the fields: Y and an empty value
    // both show them.
    for (const auto &[setting, shown] : {std::pair{"N", false}, {"n", false}, {"Y", true}, {"", true}}) {
        env.writeFile("Setup.ini", QString("[GENERAL]\r\nSHOW_ATTR_SIZE=") + setting + "\r\n");
        // A new dialog is built after each write of the file, so every case is checked with its
        // own setting.
        TdlgStockTakeInfo dlg(*dm, "S01", "Store S01");
        dlg.Fill("P1-1");
        // The dialog is never shown, so isVisible would be false in every case. isVisibleTo tells
        // whether the field would appear if the dialog were shown.
        EXPECT_EQ(dlg.wwDBEdit3->isVisibleTo(&dlg), shown) << setting;
        EXPECT_EQ(dlg.Label4->isVisibleTo(&dlg), shown) << setting;
    }
}

// The component grid as the user reads it: each component's code, text,
// attribute, size and quantity in the package beside its commitments and
// balance, in key order; attribute and size go when the installation hides
// them.
TEST_F(StockTakeHistoryTest, TheComponentGridShowsEachComponentsTextsAndQuantityPerPackageInKeyOrder)
{
    db::exec(app(), "UPDATE MAS_STOCK SET M_DESC = 'Part two', M_COLOR = 'RED', M_SIZE = 'XL' WHERE M_PLUCODE = 'C2'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_DESC = 'Part one' WHERE M_PLUCODE = 'C1'");
    // C2 is inserted before C1, so the key order expected below cannot come from the order of
    // insertion alone.
    setRow("C2", 0, 0, 2, "K");
    setRow("C1", 0, 0, 6, "K");
    dm->CurrentId = document({line("PK", 1)});
    // Returns the grid as text: the visible column titles first, then one line for each row, with
    // cells joined by a bar. Hidden columns are skipped in both, so titles and cells stay aligned.
    const auto grid = [](TdlgStockTakeInfo &dlg) {
        QStringList rows;
        QAbstractItemModel *m = dlg.wwDBGrid3->model();
        // rowCount covers only the rows fetched so far, so everything has to be loaded before the
        // rows are read.
        while (m->canFetchMore(QModelIndex()))   // as the grid fetches while it is scrolled
            m->fetchMore(QModelIndex());
        QStringList titles;
        for (int c = 0; c < m->columnCount(); ++c)
            if (!dlg.wwDBGrid3->isColumnHidden(c))
                titles << m->headerData(c, Qt::Horizontal).toString();
        rows << titles.join("|");
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                if (!dlg.wwDBGrid3->isColumnHidden(c))
                    cells << m->index(r, c).data().toString().trimmed();
            rows << cells.join("|");
        }
        return rows;
    };
    {
        TdlgStockTakeInfo dlg(*dm, "S01", "Store S01");
        dlg.Fill("PK-1");
        const QStringList rows = grid(dlg);
        // One line of titles and two components. The test stops here on any other size, because
        // at(1) and at(2) below need those rows.
        ASSERT_EQ(rows.size(), 3) << rows.join("\n").toStdString();
        EXPECT_EQ(rows.at(0), "Plu Code|Description|Attribute|Size|HM Qty|Cm In|Cm Out|Balance");
        // C1 was given no colour or size, so two empty cells stand between its description and the
        // 2 pieces in each package.
        EXPECT_TRUE(rows.at(1).startsWith("C1|Part one|||2")) << rows.at(1).toStdString();
        EXPECT_TRUE(rows.at(2).startsWith("C2|Part two|RED|XL|1")) << rows.at(2).toStdString();
        // Accepts 6 with or without decimals, so the check is about the balance and not its number
        // format.
        EXPECT_TRUE(rows.at(1).endsWith("|6") || rows.at(1).endsWith("|6.00")) << rows.at(1).toStdString();
        dlg.reject();
    }
    env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_ATTR_SIZE=n\r\n");
    TdlgStockTakeInfo dlg(*dm, "S01", "Store S01");
    dlg.Fill("PK-1");
    // value(0) gives an empty string for an empty list, so a missing grid fails the comparison and
    // does not stop the program.
    EXPECT_EQ(grid(dlg).value(0), "Plu Code|Description|HM Qty|Cm In|Cm Out|Balance");
    dlg.reject();
}
