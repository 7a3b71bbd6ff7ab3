/*
 * Drives the price tool dialogs as a user would, by typed keys, clicks and direct calls of their
 * button handlers, and checks what they show and what they leave in the databases. The tests seed
 * levels, items, costs and price rows through the fixture first, because the dialogs read them
 * while opening or searching. Answers to questions are queued in env.dialogs() before the action
 * that asks, and the texts shown are read back from there afterwards. The last two tests fire
 * further input from inside a running command and check that the work is done once.
 */
#include "PriceToolsFixture.h"

#include "items/PriceImport.h"
#include "items/dlg_ImportPrice.h"
#include "items/dlg_PluExcel_Import.h"
#include "items/ItemSwitches.h"
#include "items/dm_Stock.h"
#include "platform/db/Table.h"
#include "platform/os/OpenDocument.h"
#include "pricetools/dlg_CopyPriceRange.h"
#include "pricetools/dlg_PriceFromAvgCost.h"
#include "pricetools/dlg_PricePreset.h"
#include "pricetools/dlg_PriceProfitCalc.h"
#include "tests/support/RunProbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Adds to the shared fixture a helper for input files and the reset of the document opener. The
// opener is process-wide state, so a test that installs one relies on TearDown to remove it.
class PriceToolWindows : public PriceToolsTest {
protected:
    void TearDown() override
    {
        // The installed opener may hold a reference to a local of the test body, which is gone by
        // now, so it is dropped before the base class tears down the rest.
        os::setDocumentOpener({});
        PriceToolsTest::TearDown();
    }
    // Writes the bytes unchanged, so line ends are those the test spells out, and returns the full
    // path. The QFile is destroyed on return, which flushes and closes it before the caller hands
    // the path to a dialog.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile f(env.path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return env.path(name);
    }
};

// ---- the import picker ----------------------------------------------------------------------

TEST_F(PriceToolWindows, PickerReturnsTheShownLinesOnOkAndNothingOnCancel)
{
    const QString path = file("in.csv", "CODE,PRICE\r\nA1,2\r\n\r\nB2,3\r\n");
    QStringList picked;
    {
        TdlgPluExcel_Import dialog;
        // Execute blocks in the dialog's own event loop, so the user's input has to be queued
        // beforehand. The zero timer fires once that loop runs, and the click on OK is what lets
        // Execute return.
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClicks(dialog.FilenameEdit1, path);
            QTest::mouseClick(dialog.cxButton1, Qt::LeftButton);
        });
        picked = dialog.Execute();
    }
    // the dialog is gone; its list lives on, the blank line in its place
    EXPECT_EQ(picked, (QStringList{"CODE,PRICE", "A1,2", "", "B2,3"}));

    TdlgPluExcel_Import cancelled;
    QTimer::singleShot(0, &cancelled, [&] {
        QTest::keyClicks(cancelled.FilenameEdit1, path);
        // The memo is already filled by the typing alone. This proves that Cancel throws away
        // lines that were loaded, and that the empty result below doesn't come from a file never
        // read.
        EXPECT_FALSE(cancelled.Memo1->toPlainText().isEmpty());
        QTest::mouseClick(cancelled.cxButton2, Qt::LeftButton);
    });
    EXPECT_TRUE(cancelled.Execute().isEmpty());
}

TEST_F(PriceToolWindows, PickerLoadsNothingForAFolderAndStaysOpenOnAnEmptyOk)
{
    TdlgPluExcel_Import dialog;
    QTest::keyClicks(dialog.FilenameEdit1, env.appPath());   // a folder: every prefix of it too
    EXPECT_TRUE(dialog.Memo1->toPlainText().isEmpty());
    dialog.show();
    // With no lines loaded, OK must not close the dialog. The handler is called directly, without
    // an event loop, so visibility can be checked straight after it.
    dialog.cxButton1Click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.lines().isEmpty());
}

TEST_F(PriceToolWindows, ExcelInTakesItsLinesThroughThePicker)
{
    setup(QString());
    grant({"CHGMAS"});
    addItem("A100");
    TfrmStock &f = open();
    int asked = 0;
    // Stands in for the picker dialog. The first call returns only blank lines and the second a
    // header with one shelf row, so the two ExcelInShelves calls below take different paths.
    SetImportPickerForTests([&asked](QWidget *) {
        ++asked;
        return asked == 1 ? QStringList{"", "  "} : QStringList{"STORE,SHELF,CODE", "S001,SH1,A100"};
    });
    ExcelInShelves(f);   // blanks only: nothing happens
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    ExcelInShelves(f);
    // The stub refers to the local counter, so it must be removed before the test returns.
    SetImportPickerForTests({});
    // Two calls show that the blank result did come from the picker, and that the first import
    // stopped after asking for it.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(env.dialogs().texts(), QStringList{priceimport::ShelfDoneMessage});
    EXPECT_EQ(db::scalar(app, "SELECT M_SHELF FROM MAS_STOCK_SHELF WHERE M_PLULINKID = 'A100-A100'").toString(), "SH1");
}

// ---- presetting -------------------------------------------------------------------------------

TEST_F(PriceToolWindows, PresettingAsTypedRunsAndOpensItsLog)
{
    setup("STOCK_LOG=T");
    level("RETAIL");
    items(3, 8);
    // Items 1 and 3 get a RETAIL price and item 2 gets none, so the run meets a priced item, an
    // item without a price row, and one that will lie outside the range.
    priceRow(code(1), "RETAIL", 12);
    priceRow(code(3), "RETAIL", 20);
    ItemSwitches switches;
    TdmStock dm(switches);
    QStringList opened;
    // Records the path in place of starting a viewer. Returning true reports to the dialog that
    // the document was opened.
    os::setDocumentOpener([&opened](const QString &path) {
        opened << path;
        return true;
    });
    TdlgPricePreset dialog(dm);
    dialog.show();
    EXPECT_TRUE(dialog.stockLog());
    EXPECT_TRUE(dialog.CEdtDiscP->isEnabled());   // opens on task 3
    EXPECT_FALSE(dialog.CEdtPriceP->isEnabled());
    // The upper end of the range opens on the last item, so without a change the run would cover
    // all three.
    EXPECT_EQ(dialog.cboSkuTo->currentText(), code(3));

    dialog.BitBtn1Click();   // no level yet
    EXPECT_EQ(env.dialogs().texts(), QStringList{pricepreset::NoLevelMessage});

    QTest::keyClicks(dialog.cboLevel->lineEdit(), "RETAIL");
    // Choosing a task switches the inputs: the price percentage becomes editable and the date is
    // locked. The percentage can only be typed after this click.
    dialog.rbTask[0]->click();
    EXPECT_TRUE(dialog.CEdtPriceP->isEnabled());
    EXPECT_FALSE(dialog.DateFrom->isEnabled());
    QTest::keyClicks(dialog.CEdtPriceP, "10");
    dialog.cboSkuTo->setEditText(code(2));   // narrows the range to items 1 and 2
    // The answer must be waiting before the click, because the confirmation is asked inside
    // BitBtn1Click.
    env.dialogs().answer(ui::Yes);
    dialog.BitBtn1Click();
    // The first text, the missing level message, is skipped. The question counts 2 items, since it
    // goes by the range, although only item 1 has a RETAIL price to raise.
    EXPECT_EQ(env.dialogs().texts().mid(1),
              (QStringList{pricepreset::ConfirmMessage(2), pricepreset::DoneMessage}));
    // 12 raised by 10 % is 13.2. Item 3 keeps its 20 because the range now ends at item 2.
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_PRICE").toDouble(), 13.2);
    EXPECT_DOUBLE_EQ(priceField(code(3), "RETAIL", "M_PRICE").toDouble(), 20);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], dialog.lastLogFile());
    QFile log(opened[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("Task function : [0]Set Unit Price By %\r\n")) << (text).toStdString();
    // The log holds the prices from before the run: 12.0000 for item 1, not 13.2, and 0.0000 for
    // item 2, which has no price row.
    EXPECT_TRUE(text.endsWith("I0001,I0001,12.0000\r\nI0002,I0002,0.0000\r\n")) << (text).toStdString();

    env.dialogs().answer(ui::No);   // answered No: nothing written, no new log
    dialog.BitBtn1Click();
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_PRICE").toDouble(), 13.2);
    EXPECT_EQ(opened.size(), 1);
}

// ---- copy price range ---------------------------------------------------------------------------

TEST_F(PriceToolWindows, CopyAsksOnlyWithTicksAndClosesWithItsCount)
{
    level("L1");
    level("L2");
    addItem("A100");
    // Three decimals on purpose: the header shows 12.35, and the copy to L2 below must store that
    // same rounded figure, not 12.345.
    priceRow("A100", "L1", 12.345);
    TfrmStock &f = open();
    // The dialog takes its item from the current row of the stock table, so the cursor has to be
    // placed before the dialog is built.
    ASSERT_TRUE(f.dm().tblStock->locate("M_PLUCODE", "A100"));
    TdlgCopyPriceRange dialog(f.dm());
    ASSERT_TRUE(dialog.hasSource());
    EXPECT_EQ(dialog.lblHeader->text(), "Price Level Reference : L1 (12.35)");
    // All levels start ticked, the source level L1 among them. That is why the count at the end is
    // 2 and not 1.
    EXPECT_EQ(dialog.tickedLevels(), (QStringList{"L1", "L2"}));
    // BitBtn2 clears the ticks, BitBtn1 further down sets them again, and BitBtn3 starts the copy.
    dialog.BitBtn2Click();
    dialog.BitBtn3Click();   // none ticked: no question
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    dialog.BitBtn1Click();
    env.dialogs().answer(ui::Yes);
    dialog.BitBtn3Click();
    EXPECT_EQ(env.dialogs().texts().last(), copyprice::DoneMessage(2));
    // A successful copy clears the ticks, in contrast to a failed one, which keeps them for
    // another try.
    EXPECT_TRUE(dialog.tickedLevels().isEmpty());
    EXPECT_DOUBLE_EQ(priceField("A100", "L2", "M_PRICE").toDouble(), 12.35);
}

TEST_F(PriceToolWindows, CopyFailingAtALevelWritesNoneAndKeepsTheTicks)
{
    level("L1");
    level("L2");
    addItem("A100");
    priceRow("A100", "L1", 12);
    // Makes the write for L2 fail while L1 can still be written. Only a copy that runs as one
    // transaction then leaves L1 untouched.
    failWrites(app, "MAS_STOCK_PRICE", "M_LEVEL", "L2");
    TfrmStock &f = open();
    ASSERT_TRUE(f.dm().tblStock->locate("M_PLUCODE", "A100"));
    TdlgCopyPriceRange dialog(f.dm());
    dialog.show();
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(dialog.BitBtn3, Qt::LeftButton);
    EXPECT_TRUE(env.dialogs().last().contains("injected failure")) << env.dialogs().last().toStdString();
    EXPECT_EQ(dialog.tickedLevels(), (QStringList{"L1", "L2"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(priceField("A100", "L1", "M_USER").isNull());   // the source level was not rewritten either
}

TEST_F(PriceToolWindows, CopyOfAnItemWithoutPriceRowsDoesNothing)
{
    level("L1");
    addItem("B200");
    TfrmStock &f = open();
    ASSERT_TRUE(f.dm().tblStock->locate("M_PLUCODE", "B200"));
    TdlgCopyPriceRange dialog(f.dm());
    EXPECT_FALSE(dialog.hasSource());
    // Without a source price there is nothing to copy, so the button must neither ask nor create a
    // row for the item.
    dialog.BitBtn3Click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE").toInt(), 0);
}

// ---- profit recalculation -------------------------------------------------------------------------

TEST_F(PriceToolWindows, RecalculationListsTheLevelLogsItsStatementsAndGoesToTheItem)
{
    // With this switch on, profit is measured against the stored price itself. No tax row is
    // needed for the figures below.
    setup("ITEM_PROFIT_INCL_TAX=T");
    level("RETAIL", "U");
    addItem("A100");
    addItem("B200");
    costs("A100", 8);
    priceRow("A100", "RETAIL", 12);
    TfrmStock &f = open();
    TdlgPriceProfitCalc dialog(f);
    EXPECT_TRUE(dialog.profitInclTax());
    EXPECT_EQ(dialog.wwDBGrid1->horizontalHeaderItem(7)->text(), "Price Incl.Tax");
    // An entry joins the cost type and the level code with a comma: U for the cost type, RETAIL
    // for the level.
    EXPECT_EQ(dialog.cboLevel->currentText(), "U,RETAIL");
    EXPECT_EQ(dialog.cboBrandTo->currentText(), "ZZZZZZ");
    dialog.bbtnSearchClick();
    // B200 has no RETAIL price row, so the search lists A100 alone.
    EXPECT_EQ(dialog.lblCount->text(), "Record 1");
    env.dialogs().answer(ui::Yes);
    dialog.bbtnStartClick();
    // Price 12 less cost 8 gives a profit of 4. The markup is 4 / 8 = 50 % and the markdown 4 / 12
    // = 33.3333 %.
    EXPECT_TRUE(dialog.MemoLog->toPlainText().startsWith("Update Mas_Stock_Price Set M_Profit=4.0000, "
                                                         "M_Markup=50.0000, M_MarkDown=33.3333"));
    EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.wwDBGrid1);
    // The cell still shows the figure from the search, while the database already holds the new
    // one. A user has to search again to see it.
    EXPECT_EQ(dialog.wwDBGrid1->item(0, 10)->text(), "0.00");   // the list is not read again
    EXPECT_DOUBLE_EQ(priceField("A100", "RETAIL", "M_MARKUP").toDouble(), 50);
    // Moves the stock form's own table to the item of the selected row, which is why the dialog is
    // given the form and not just a database.
    dialog.bbtnGotoClick();
    EXPECT_EQ(f.dm().tblStock->fieldByName("M_PLUCODE").asString(), "A100");
}

// The "VAT/GST" and companion price cells by the tax mode: tax taken out of a
// price that includes it, or added on top of one that does not; an item
// without tax, or whose output code names no active rate, shows none. START
// measures profit against the companion shown.
TEST_F(PriceToolWindows, RecalculationShowsTheTaxAndTheOtherPriceByTheTaxMode)
{
    setup("ITEM_PROFIT_INCL_TAX=F");
    level("RETAIL", "U");
    for (const char *code : {"A100", "B200", "C300"}) {
        addItem(code);
        costs(code, 8);
        priceRow(code, "RETAIL", 12);
    }
    // The first statement gives all items tax and the code SR; the next two then make the
    // exceptions, so they have to follow it. B200 loses its tax flag but keeps SR, and C300 keeps
    // the flag but points to ZR.
    db::exec(app, "UPDATE MAS_STOCK SET M_TAX1 = 'T', M_GST_CODE_OUTPUT = 'SR'");
    db::exec(app, "UPDATE MAS_STOCK SET M_TAX1 = 'F' WHERE M_PLUCODE = 'B200'");
    db::exec(app, "UPDATE MAS_STOCK SET M_GST_CODE_OUTPUT = 'ZR' WHERE M_PLUCODE = 'C300'");
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_RATE, M_CALCULATION, M_ACTIVE) "
                  "VALUES ('TAX1', '1', 'SR', 6, '1', 'T')");
    // The rate is 5 and not 0 so that the active flag matters: if the inactive row were used, C300
    // would show 11.43 in place of 12.00 in the first mode.
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_RATE, M_CALCULATION, M_ACTIVE) "
                  "VALUES ('ZERO', '1', 'ZR', 5, '1', 'F')");
    struct Mode {
        const char *calculation, *storedCaption;
        QStringList a100;         // price, tax, companion
        // Worked at 6 % with cost 8. Included: 12 / 1.06 = 11.3208, tax 0.6792, profit 3.3208.
        // Added on top: 12 x 1.06 = 12.72, tax 0.72, profit 4.72. The cells round to two decimals,
        // but the profit is taken from the finer figure.
        const char *a100Profit;   // the companion less the cost, as START stores it
    } modes[] = {{"1", "Price Incl.Tax", {"12.00", "0.68", "11.32"}, "3.3208"},
                 {"2", "Price Excl.Tax", {"12.00", "0.72", "12.72"}, "4.72"}};
    TfrmStock &f = open();
    for (const Mode &mode : modes) {
        SCOPED_TRACE(mode.calculation);
        // The mode is changed before the dialog is built, as its column captions are checked
        // before any search. Stored prices stay at 12 through both rounds, because START rewrites
        // only the figures derived from them.
        db::exec(app, "UPDATE MAS_TAX SET M_CALCULATION = ? WHERE M_CODE = 'TAX1'", {QString(mode.calculation)});
        TdlgPriceProfitCalc dialog(f);
        dialog.show();
        EXPECT_EQ(dialog.wwDBGrid1->horizontalHeaderItem(7)->text(), mode.storedCaption);
        dialog.cboLevel->setFocus();
        // The box opens with a level already in it, so it is emptied first; typed keys would
        // otherwise mix with that text.
        dialog.cboLevel->clearEditText();
        QTest::keyClicks(dialog.cboLevel, "U,RETAIL");
        QTest::mouseClick(dialog.bbtnSearch, Qt::LeftButton);
        // Must hold before the cells are read, since a missing row has no cell items to take text
        // from.
        ASSERT_EQ(dialog.wwDBGrid1->rowCount(), 3);
        const auto cells = [&](int row) {
            return QStringList{dialog.wwDBGrid1->item(row, 7)->text(), dialog.wwDBGrid1->item(row, 8)->text(),
                               dialog.wwDBGrid1->item(row, 9)->text()};
        };
        EXPECT_EQ(cells(0), mode.a100);
        EXPECT_EQ(cells(1), (QStringList{"12.00", "0.00", "12.00"}));   // no tax on the item
        EXPECT_EQ(cells(2), (QStringList{"12.00", "0.00", "12.00"}));   // its rate is not active
        EXPECT_EQ(dialog.lblTaxBar->text(), "VAT/GST: SR   [x] TAX1   [ ] TAX2");
        dialog.wwDBGrid1->setFocus();
        // Moves to B200. The bar still names SR, because the code stays on the item, but the TAX1
        // box follows the item's own flag and is now clear.
        QTest::keyClick(dialog.wwDBGrid1, Qt::Key_Down);
        EXPECT_EQ(dialog.lblTaxBar->text(), "VAT/GST: SR   [ ] TAX1   [ ] TAX2");

        env.dialogs().answer(ui::Yes);
        QTest::mouseClick(dialog.bbtnStart, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(priceField("A100", "RETAIL", "M_PROFIT").toDouble(), QString(mode.a100Profit).toDouble());
        // Without tax the companion equals the stored price, so the profit is 12 - 8 = 4 in both
        // modes.
        EXPECT_DOUBLE_EQ(priceField("B200", "RETAIL", "M_PROFIT").toDouble(), 4);
        EXPECT_DOUBLE_EQ(priceField("C300", "RETAIL", "M_PROFIT").toDouble(), 4);
    }
}

// ---- price from average cost -----------------------------------------------------------------------

TEST_F(PriceToolWindows, AverageCostWizardReadsReviewsAndHandsOverToTheImport)
{
    addItem("A100");
    // Stock on hand is 30 pieces at an average cost of 4, the figures the purchase in the file is
    // averaged with.
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST) "
                  "VALUES ('S001', 'A100', 'A100', 'A100-A100', 30, 4)");
    const QString path = file("buy.csv", "Sku Code,NewQty,NewCost\r\nA100,10,5.00\r\nNOPE,1,1\r\n");
    TfrmStock &f = open();
    TdlgPriceFromAvgCost dialog(f);
    dialog.BitBtnNextClick();   // no file: stays
    EXPECT_EQ(dialog.page(), 1);
    QTest::keyClicks(dialog.FilenameEdit1, path);
    dialog.BitBtnNextClick();
    EXPECT_EQ(dialog.page(), 2);
    // Counts the data lines without the header. The unknown code NOPE is still included, as items
    // are only checked on the way to page 3.
    EXPECT_EQ(dialog.lblCounter->text(), "Count = 2");
    dialog.cbStore->setChecked(true);
    dialog.BitBtnNextClick();
    ASSERT_EQ(dialog.page(), 3);
    // The new average weighs both lots: (30 x 4 + 10 x 5) / 40 = 170 / 40 = 4.25.
    EXPECT_EQ(dialog.wwDBGrid1->item(0, 7)->text(), "4.25");
    // NOPE matches no item, so its row is marked in red and stays in the list for the user to deal
    // with.
    EXPECT_EQ(dialog.wwDBGrid1->item(1, 0)->foreground().color(), QColor(Qt::red));
    // This button narrows the list to one row without removing the other from the work; the count
    // of 2 further down shows both are still held.
    dialog.cxButton4Click();
    EXPECT_EQ(dialog.lblRecordCount->text(), "Count = 1");
    dialog.cxButton3Click();
    // The rows with an error are left out of the hand-over: only A100 goes to the import, with its
    // new average as the price and the given level on the line.
    EXPECT_EQ(dialog.work().HandOverLines(false, "W1"), (QStringList{"CODE,PRICE,LEVEL", "A100,4.25,W1"}));
    dialog.wwDBGrid1->setCurrentCell(1, 0);   // the error row, deleted with the grid's delete key
    dialog.wwDBGrid1->setFocus();
    // The delete key asks first. No must leave both rows, and only the Yes queued below removes
    // the one selected.
    env.dialogs().answer(ui::No);
    QTest::keyClick(dialog.wwDBGrid1, Qt::Key_Delete);
    EXPECT_EQ(dialog.work().Count(false), 2);
    env.dialogs().answer(ui::Yes);
    QTest::keyClick(dialog.wwDBGrid1, Qt::Key_Delete);
    EXPECT_EQ(dialog.work().Count(false), 1);
    // The path is given without an extension; the export adds .csv, and both the message and the
    // file on disk must carry the full name.
    env.dialogs().answerPath(env.path("review"));
    dialog.cxButton1Click();
    EXPECT_EQ(env.dialogs().texts().last(), avgcost::ExportDoneMessage(env.path("review.csv")));
    EXPECT_TRUE(QFile::exists(env.path("review.csv")));
}

} // namespace

// ---- long runs ---------------------------------------------------------------------------------

namespace {

// Esc, the close and a second click of every command (SEARCH, Start, Next...)
// fired from inside each run are refused; the run's result is one run's.
TEST_F(PriceToolWindows, LongRunsRefuseEscCloseAndASecondClick)
{
    setup("ITEM_PROFIT_INCL_TAX=T");
    level("RETAIL", "U");
    addItem("A100");
    costs("A100", 8);
    priceRow("A100", "RETAIL", 12);
    TfrmStock &f = open();
    {
        SCOPED_TRACE("profit recalculation");
        TdlgPriceProfitCalc dialog(f);
        dialog.show();
        dialog.bbtnSearchClick();
        // Drops texts from the setup, so that the probe judges only what was shown during the run.
        env.dialogs().clear();
        env.dialogs().answer(ui::Yes);
        // The probe has to exist before the run starts, because it sends its input from within it.
        // The start button is called directly and returns when the run is over.
        testsupport::RunProbe probe;
        dialog.bbtnStartClick();
        probe.expectRefused(env.dialogs());
        // A second run would have logged the statement for the only row again.
        EXPECT_EQ(dialog.MemoLog->toPlainText().count("Update Mas_Stock_Price"), 1);
        EXPECT_DOUBLE_EQ(priceField("A100", "RETAIL", "M_MARKUP").toDouble(), 50);
        EXPECT_TRUE(dialog.isVisible());
        // The commands are locked during the run and must be usable again afterwards.
        EXPECT_TRUE(dialog.bbtnStart->isEnabled());
    }
    {
        SCOPED_TRACE("price from average cost");
        QByteArray text = "Sku Code,NewQty,NewCost\r\n";
        // The codes run from X1000 to X1299, one line each, so a file read twice would show up in
        // the count of 300.
        for (int i = 0; i < 300; ++i)
            text += "X" + QByteArray::number(1000 + i) + ",1,5.00\r\n";
        const QString path = file("many.csv", text);
        TdlgPriceFromAvgCost dialog(f);
        dialog.show();
        QTest::keyClicks(dialog.FilenameEdit1, path);
        env.dialogs().clear();
        testsupport::RunProbe probe;
        dialog.BitBtnNextClick();
        probe.expectRefused(env.dialogs());
        EXPECT_EQ(dialog.page(), 2);
        EXPECT_EQ(dialog.work().Count(false), 300) << "the file read once";
    }
}

// The same for presetting: the prices are raised once.
TEST_F(PriceToolWindows, PresettingRefusesEscCloseAndASecondClick)
{
    level("RETAIL");
    items(2, 8);
    priceRow(code(1), "RETAIL", 12);
    ItemSwitches switches;
    TdmStock dm(switches);
    // Keeps a finished run from opening a real viewer.
    os::setDocumentOpener([](const QString &) { return true; });
    TdlgPricePreset dialog(dm);
    dialog.show();
    QTest::keyClicks(dialog.cboLevel->lineEdit(), "RETAIL");
    dialog.rbTask[0]->click();
    QTest::keyClicks(dialog.CEdtPriceP, "10");
    env.dialogs().answer(ui::Yes);
    {
        // The inner block ends the probe before the messages and buttons are checked, so none of
        // its input can reach the dialog by then.
        testsupport::RunProbe probe;
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().last(), pricepreset::DoneMessage);
    // 12 raised once is 13.2; a second pass would have made it 14.52.
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_PRICE").toDouble(), 13.2) << "raised once";
    EXPECT_TRUE(dialog.isVisible());
    for (QPushButton *b : {dialog.BitBtn1, dialog.BitBtn2, dialog.BitBtn3, dialog.BitBtn4})
        EXPECT_TRUE(b->isEnabled());
}

} // namespace
