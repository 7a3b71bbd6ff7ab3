// "Update UC/W1cost": unit cost, line total, input tax and W1 cost of a held
// receiving note's lines from workbook rows, cells read as numbers (a cell of
// SQL text changes nothing and is listed), rows without a line listed, a
// posted note untouched; and the command on the window with a workbook read
// through the reader dialog.
#include "tests/support/HeldWrites.h"
#include "ReceivingFixture.h"

#include "receiving/ReceivingCostUpdate.h"
#include "receiving/frm_Receiving.h"

#include "documents/dlg_ExcelDoc.h"
#include "platform/files/XlsxWriter.h"
#include "shell/Session.h"
#include "ReceivingWindowFixture.h"
#include "tests/support/RunProbe.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

using namespace receiving;
using documents::ImportRow;

namespace {

class CostUpdateTest : public ReceivingTest {
protected:
    // A held note of SUP1: line 1 ABC quantity 4, discount 2, input tax 6 %,
    // W1 3; line 2 P1 quantity 1 at 2.5; line 3 P2.
    QString note()
    {
        addItem("ABC");
        const QString id = noteWith({});
        for (const char *code : {"ABC", "P1", "P2"})
            EXPECT_GT(dm->AddItem(id, "H", code), 0);
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_QTY = 4, S_COSTDISC = 2, S_GST_PCN_I = 6, S_AVGCOST = 3,"
                        " S_SALEUNIT = 1 WHERE S_ID = ? AND S_PLUCODE = 'ABC'", {id});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_SALEUNIT = 1 WHERE S_ID = ?", {id});
        HeldTotals(*dm, id);
        return id;
    }
    // Line columns by item: cost, total, taxable, tax, tax plus cost, W1, sale unit.
    std::vector<double> figures(const QString &id, const QString &plucode)
    {
        const db::Row r = db::rows(stk(), "SELECT S_COST, S_COSTTOTAL, S_GST_AMT_I, S_GST_TAX_I, S_GST_COST, S_AVGCOST,"
                                          " S_SALEUNIT FROM STK_SLEDGER WHERE S_ID = ? AND S_PLUCODE = ?",
                                  {id, plucode})
                              .front();
        std::vector<double> values;
        for (const QVariant &v : r)
            values.push_back(v.toDouble());
        return values;
    }
    static std::vector<ImportRow> rows(std::initializer_list<ImportRow> list) { return list; }
};

} // namespace

TEST_F(CostUpdateTest, RowsSetTheCostsOfTheNotesLinesAndListWhatTheyCannot)
{
    const QString id = note();
    const std::vector<double> p2Before = figures(id, "P2");
    std::vector<double> p1Expected = figures(id, "P1");
    p1Expected[5] = 8.2;   // W1
    p1Expected[6] = 0;     // sale unit
    const QVariant totalBefore = header(id, "S_COSTTOTAL");
    const int linesBefore = db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER").toInt();
    const ImportRow sql{5, {"P2", "1; DELETE FROM STK_SLEDGER --", "0"}};
    const ImportRow injected{6, {"P2", "0", "0, S_COST = 99"}};
    const CostUpdateResult result = UpdateLineCosts(*dm, id,
                                                    rows({{1, {"SKU", "COST", "W1"}},
                                                          {2, {"ABC", "12.5", "0"}},
                                                          {3, {"P1", "0", "8.20"}},
                                                          {4, {"NOPE", "1", "1"}},
                                                          sql,
                                                          injected}));
    EXPECT_EQ(result.rowsApplied, 2);
    EXPECT_EQ(result.errors, (QStringList{"4,NOPE,1,1", sql.text() + " -> cost is not a number",
                                          injected.text() + " -> W1 is not a number"}));

    // cost 12.5 on quantity 4, discount 2, tax 6 %: the W1 cell "0" keeps W1
    EXPECT_EQ(figures(id, "ABC"), (std::vector<double>{12.5, 48, 48, 2.88, 50.88, 3, 0}));
    // cost "0" with W1 8.20: only the W1 cost and the sale unit change
    EXPECT_EQ(figures(id, "P1"), p1Expected);
    // the cells of SQL text reach no statement
    EXPECT_EQ(figures(id, "P2"), p2Before);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER").toInt(), linesBefore);

    // the header totals followed the rows
    const QVariant total = header(id, "S_COSTTOTAL");
    HeldTotals(*dm, id);
    EXPECT_EQ(header(id, "S_COSTTOTAL"), total);
    EXPECT_NE(total, totalBefore);
}

TEST_F(CostUpdateTest, OnlyAHeldNoteIsChanged)
{
    const QString id = note();
    const std::vector<double> before = figures(id, "ABC");
    for (const char *status : {"P", "L", "T"}) {
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ? WHERE S_ID = ?", {status, id});
        const CostUpdateResult result =
            UpdateLineCosts(*dm, id, rows({{1, {"SKU", "COST", "W1"}}, {2, {"ABC", "12.5", "7"}}}));
        EXPECT_EQ(result.rowsApplied, 0) << status;
        EXPECT_EQ(figures(id, "ABC"), before) << status;
    }
}

namespace {

class CostUpdateWindowTest : public ReceivingWindowFixture {
protected:
    void SetUp() override
    {
        ReceivingWindowFixture::SetUp();
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_SN)"
                 " VALUES ('P1', '1', 'P1-1', 'Item P1', 'P1', 1, 1, 0, 0, 0, 0, 2.5, 3, 0, ?, 0, 0, 0, 0, 'NM', 'T',"
                 " 0, 0, 'F')",
                 {QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST"});
    }
    void TearDown() override
    {
        UnregisterWindowCommand(CostUpdateCommand);
        ReceivingWindowFixture::TearDown();
    }
    // The command with the reader dialog answered: the workbook read and OK
    // (an empty path: the dialog closed without reading).
    void run(QAction *command, const QString &workbook)
    {
        QTimer::singleShot(0, [workbook] {
            auto *reader = qobject_cast<TdlgExcelDoc *>(QApplication::activeModalWidget());
            if (!reader)
                return;
            if (workbook.isEmpty()) {
                reader->reject();
                return;
            }
            reader->ReadWorkbook(workbook);
            reader->BitBtn1Click();
        });
        command->trigger();
        QCoreApplication::processEvents();
    }
    double lineValue(const QString &id, const QString &column)
    {
        return db::scalar(env.db("POSSTK"), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble();
    }
};

} // namespace

TEST_F(CostUpdateWindowTest, TheMenuEntryReadsAWorkbookAndSaysWhatItDid)
{
    auto *form = dynamic_cast<TfrmReceiving *>(window->RunCommand("biStockReceiveClick"));
    ASSERT_NE(form, nullptr);
    form->FormShow();
    QAction *command = form->ppmCopyPaste->findChild<QAction *>("UpdateW1cost1");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), "Update UC/W1cost");
    TdmReceiving &dm = form->dmReceiving();
    const QString id = dm.NewDocument();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    ASSERT_GT(dm.AddItem(id, "H", "P1"), 0);
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_QTY = 4 WHERE S_ID = ?", {id});
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    ASSERT_TRUE(dm.tblMLedger().locate("S_ID", id));
    dm.CurrentId = id;

    // a workbook under the headings SKU, COST, W1: numbers as numbers, texts as texts
    QTemporaryDir dir;
    const QString book = dir.filePath("costs.xlsx");
    const auto write = [&book](const std::vector<std::vector<QVariant>> &rows) {
        files::XlsxWriter writer(book);
        writer.addSheet("Sheet1");
        std::vector<std::vector<QVariant>> all{{"SKU", "COST", "W1"}};
        all.insert(all.end(), rows.begin(), rows.end());
        for (int r = 0; r < int(all.size()); ++r)
            for (int c = 0; c < int(all[size_t(r)].size()); ++c) {
                const QVariant &v = all[size_t(r)][size_t(c)];
                if (v.typeId() == QMetaType::Double)
                    writer.writeNumber(r, c, v.toDouble());
                else
                    writer.writeText(r, c, v.toString());
            }
        writer.close();
    };
    // a row whose item has no line
    write({{"P1", 12.5, 8.2}, {"NOPE", 1.0, 1.0}});
    run(command, book);
    EXPECT_EQ(env.dialogs().last(), CostUpdateErrorsText + documents::ReadWorkbookRows(book)[2].text());
    EXPECT_DOUBLE_EQ(lineValue(id, "S_COST"), 12.5);
    EXPECT_DOUBLE_EQ(lineValue(id, "S_COSTTOTAL"), 50);
    EXPECT_DOUBLE_EQ(lineValue(id, "S_AVGCOST"), 8.2);
    EXPECT_DOUBLE_EQ(dm.tblMLedger()["S_COSTTOTAL"].asFloat(), 50) << "the window shows the new totals";

    // every row applied; a reader closed without rows changes nothing
    env.dialogs().clear();
    write({{"P1", "0", 9.0}});
    run(command, book);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"W1 update Done."});
    EXPECT_DOUBLE_EQ(lineValue(id, "S_AVGCOST"), 9);
    env.dialogs().clear();
    run(command, QString());
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    // a note without supplier is told so; a posted one is left alone, unread
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = '' WHERE S_ID = ?", {id});
    dm.RefreshDatasets();
    form->RefreshHeaderView();
    run(command, book);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Supplier Code Empty !\r\nPlease key in the supplier code."});
    env.dialogs().clear();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1', S_STATUS = 'P' WHERE S_ID = ?", {id});
    dm.RefreshDatasets();
    run(command, book);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_DOUBLE_EQ(lineValue(id, "S_AVGCOST"), 9);
}

// Esc, the close and every command of the window fired while the costs are
// written are refused; the note's lines take the workbook's costs once.
TEST_F(CostUpdateWindowTest, TheUpdateRefusesEscCloseAndASecondCommand)
{
    window->show();   // the held window is shown, as a user has it
    auto *form = dynamic_cast<TfrmReceiving *>(window->RunCommand("biStockReceiveClick"));
    ASSERT_NE(form, nullptr);
    form->FormShow();
    QAction *command = form->ppmCopyPaste->findChild<QAction *>("UpdateW1cost1");
    ASSERT_NE(command, nullptr);
    TdmReceiving &dm = form->dmReceiving();
    const QString id = dm.NewDocument();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    ASSERT_GT(dm.AddItem(id, "H", "P1"), 0);
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_QTY = 4 WHERE S_ID = ?", {id});
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    ASSERT_TRUE(dm.tblMLedger().locate("S_ID", id));
    dm.CurrentId = id;
    QTemporaryDir dir;
    const QString book = dir.filePath("costs.xlsx");
    {
        files::XlsxWriter writer(book);
        writer.addSheet("Sheet1");
        writer.writeText(0, 0, "SKU");
        writer.writeText(0, 1, "COST");
        writer.writeText(0, 2, "W1");
        writer.writeText(1, 0, "P1");
        writer.writeNumber(1, 1, 12.5);
        writer.writeNumber(1, 2, 8.2);
        writer.close();
    }
    {
        testsupport::RunProbe probe;
        run(command, book);
        probe.expectRefused(env.dialogs());
        EXPECT_TRUE(probe.window() && (probe.window() == form || probe.window()->isAncestorOf(form))) << "the run held the window";
    }
    EXPECT_EQ(env.dialogs().texts().filter("W1 update Done.").size(), 1);
    EXPECT_DOUBLE_EQ(lineValue(id, "S_COSTTOTAL"), 50);
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(command->isEnabled());
    EXPECT_TRUE(window->isEnabled());
}
