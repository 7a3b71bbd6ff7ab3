// The delivery window's file commands and its stock range entry, by their keys.
#include "sales/DeliveryFiles.h"
#include "sales/SalesKinds.h"
#include "sales/dlg_StockEntry.h"
#include "sales/frm_Delivery.h"

#include "documents/DocumentKind.h"
#include "documents/ExcelDoc.h"
#include "documents/LineCommandChecks.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "sales/SalesDocTools.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"
#include "tests/documents/DocumentWindowFixture.h"
#include "tests/support/RunProbe.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace sales;
using documents::Folder;

namespace {

// Keeps letter, mode and file name only; the document's id is left out, because the window test
// checks what the key handed over.
struct Handheld : documents::HandheldFiles {
    QStringList asked;
    bool ChooseFile(const QString &, const QString &, QWidget *, QString &, QString &) override { return false; }
    void Validate(const QString &, const QString &, const QString &, bool, QWidget *) override {}
    bool ExportLines(const QString &letter, const QString &mode, const QString &fileName, const QString &,
                     QWidget *) override
    {
        asked = {letter, mode, fileName};
        return true;
    }
};

class DeliveryFilesWindowTest : public DocumentWindowTest {
protected:
    DeliveryFilesWindowTest() : DocumentWindowTest("D") {}
    // The delivery command of the main window can open a form only after the sales kinds and
    // windows are registered.
    void RegisterKindAndWindows() override
    {
        RegisterSalesKinds();
        RegisterSalesWindows();
    }
    // Registrations outlive a single test, so they are taken back here, and the handheld object
    // with them.
    void ResetGlobals() override
    {
        documents::UnregisterKind("Q");
        documents::UnregisterKind("S");
        documents::RegisterHandheldFiles(nullptr);
    }
    // The base setup runs first because the rows below go into the databases it prepares. Note
    // that 'P1' is both the item's code and the customer's price level.
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        db::exec(app(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_CS_ROW, M_CS_COL, M_ACTIVE,"
                 " M_BRAND) VALUES ('P1', '00', 'P1-00', 'Item P1', 'P1-00', 1, 1, 0, 0, 0, 0, 2, 2, 0, '2030-01-01',"
                 " 0, 0, 0, 0, 'NM', 'F', 0, 0, 'T', 'B1')");
        // This price of 10 at level P1 is what a line gets when no price is typed; the expected
        // lines below rely on it.
        db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID, M_QTY,"
                        " M_OFQTY) VALUES ('P1', '00', 'P1', 10, 'P1-00', 1, 1)");
        db::exec(app(), "INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES ('B1', 'Brand one')");
    }
    db::Database stk() { return env.db("POSSTK"); }
    db::Database app() { return env.db("POSAPP"); }
    // Returns null when the command opens no delivery window, so each test asserts on the result
    // before using it.
    TfrmDelivery *open()
    {
        // The right has to be granted before the command runs.
        grant({"DELIVE"});
        auto *form = dynamic_cast<TfrmDelivery *>(window->RunCommand("biDeliveryOrderClick"));
        if (!form)
            return nullptr;
        // Selects the folder of held documents, where a new delivery belongs. The handler is
        // called directly as well, so the window follows the selection without relying on a
        // signal.
        form->lvStockMainOL->setCurrentRow(int(Folder::Hold));
        form->lvStockMainOLSelectItem(int(Folder::Hold));
        QWidget *top = form->window();
        top->resize(1366, 768);
        top->show();
        top->activateWindow();
        // Qt delivers shortcuts only to an active window, so the keys sent later would be lost
        // without this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(top));
        form->setFocus();
        return form;
    }
    // Makes an empty held delivery for C1 and leaves it as the current document of the window, so
    // the file commands have something to work on.
    QString held(TfrmDelivery &form)
    {
        TdmSalesDocument &dm = form.module();
        const QString id = dm.NewSalesDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1' WHERE S_ID = ?", {id});
        // The customer was written by SQL behind the open datasets, so they are read again before
        // the row is located. The lookup box does not follow that update either, and is given the
        // code by hand.
        dm.RefreshDatasets();
        dm.tblMLedger().locate("S_ID", id);
        dm.CurrentId = id;
        form.wwDBLookupCombo13->edit()->setText("C1");
        return id;
    }
    // Gives each stored line as "number|code|quantity|price" in line order, so that one comparison
    // covers count, order and values.
    QStringList lines(const QString &id)
    {
        QStringList out;
        for (const db::Row &r :
             db::rows(stk(), "SELECT S_SEQNO, S_PLUCODE, S_QTY, S_PRICE FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            out << r.at(0).toString() + "|" + r.at(1).toString().trimmed() + "|" + r.at(2).toString() + "|" +
                       r.at(3).toString();
        return out;
    }
    QString shown() { return env.dialogs().texts().join(" | "); }
};

} // namespace

TEST_F(DeliveryFilesWindowTest, FileCommandsAnswerTheirKeys)
{
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = held(*form);
    TdmSalesDocument &dm = form->module();
    auto files = std::make_shared<Handheld>();
    documents::RegisterHandheldFiles(files);

    // "Excel In": the delivery's own import, the workbook reader replaced
    auto *excel = form->findChild<QPushButton *>("cxButton1");
    ASSERT_NE(excel, nullptr);
    auto *tools = form->findChild<SalesDocTools *>("SalesDocTools");
    ASSERT_NE(tools, nullptr);
    // Replaces the workbook dialog and reader. The rows go into the shared import list, from which
    // the command takes them; one has no price and one has its own.
    tools->readWorkbook = [] {
        documents::ImportRows() = {documents::ImportRow::parse("1,P1,2,"), documents::ImportRow::parse("2,P1,1,4.5")};
    };
    excel->setFocus();
    QTest::keyClick(excel, Qt::Key_Space);
    // The first line takes the level price of 10, the second keeps its 4.5. The same item twice
    // stays two lines.
    EXPECT_EQ(lines(id), (QStringList{"1|P1|2|10", "2|P1|1|4.5"})) << shown().toStdString();

    // "Details+Curr.Total": the export by hand into the chosen file
    QTemporaryDir dir;
    QString proposed;
    // Answers in place of the file dialog, which would otherwise wait for a user, and keeps the
    // name that the window proposed.
    form->exportFileChooser = [&](const QString &name) {
        proposed = name;
        return dir.filePath(name);
    };
    // (the offscreen platform matches no Ctrl+Alt shortcut: the key is checked, the command triggered)
    ASSERT_NE(form->DetailsCurrTotal1, nullptr);
    EXPECT_EQ(form->DetailsCurrTotal1->shortcut(), QKeySequence("Ctrl+Alt+T"));
    form->DetailsCurrTotal1->trigger();
    const QString ref = dm.Header(id).refNo.trimmed();
    EXPECT_EQ(proposed, "C1-D-" + ref + "-S01.CSV") << shown().toStdString();
    QFile csv(dir.filePath(proposed));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The costs are 0.0000 because these lines have no local cost; the item's unit cost of 2 is
    // not used in its place.
    EXPECT_EQ(csv.readAll(), "P1,2.0000,0.0000,\r\nP1,1.0000,0.0000,\r\n");

    // F8: the handheld file
    // (the progress window of the import took the activation with it)
    form->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->window()));
    // The key goes to the window and not to a button, so this passes only if F8 is bound there.
    QTest::keyClick(form->window(), Qt::Key_F8);
    EXPECT_EQ(files->asked, (QStringList{"D", "EXPORT", "C1#" + ref + "#S01.#DR"})) << shown().toStdString();

    // Ctrl+E: the range screen, built, typed and confirmed by keys
    env.dialogs().clear();
    // Ctrl+E opens a modal screen, and the key press below does not return until it closes. The
    // timer is therefore set beforehand and fires inside the screen's own event loop.
    QTimer::singleShot(100, [] {
        auto *entry = qobject_cast<TdlgStockEntry *>(QApplication::activeModalWidget());
        if (!entry)
            return;
        // Space sets the first tick, and the first button then fills the grid. The quantity can be
        // typed only after that, because the grid has no row before.
        entry->ticks[0]->setFocus();
        QTest::keyClick(entry->ticks[0], Qt::Key_Space);
        QTest::keyClick(entry->BitBtn1, Qt::Key_Space);
        QTableView *grid = entry->wwDBGrid1;
        grid->setFocus();
        grid->setCurrentIndex(entry->model()->index(0, StockEntryModel::Qty));
        QTest::keyClick(grid, '-');   // opens the cell's editor, which takes the rest
        // typed into the editor itself: under load a late activation of the
        // main window can take the focus away from the range screen
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, "2");
        // Tab leaves the editor, which hands the typed -2 to the model. Events are processed
        // before the second button confirms, so that the value is in place by then.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QTest::keyClick(entry->BitBtn2, Qt::Key_Space);

    });
    QTest::keyClick(form->window(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(lines(id), (QStringList{"1|P1|2|10", "2|P1|1|4.5", "3|P1|-2|10"})) << shown().toStdString();
    // The header follows the entry: 2 + 1 - 2 = 1. A negative quantity is accepted as a line and
    // lowers the total.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 1);
}

// Esc, the close and every command of the window fired while "Excel In"
// writes the sheet are refused: the sheet's lines are written once.
TEST_F(DeliveryFilesWindowTest, ExcelInRefusesEscCloseAndASecondCommand)
{
    window->show();   // the held window is shown, as a user has it
    TfrmDelivery *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = held(*form);
    auto *excel = form->findChild<QPushButton *>("cxButton1");
    ASSERT_NE(excel, nullptr);
    auto *tools = form->findChild<SalesDocTools *>("SalesDocTools");
    ASSERT_NE(tools, nullptr);
    int read = 0;
    // Counts the readings, so a second command that slipped through during the run would show even
    // if it wrote no lines.
    tools->readWorkbook = [&read] {
        ++read;
        documents::ImportRows() = {documents::ImportRow::parse("1,P1,2,"), documents::ImportRow::parse("2,P1,1,4.5")};
    };
    {
        // The probe must exist before the click, because the import runs inside it and the
        // attempts to disturb it have to happen meanwhile. The block ends its life before the
        // final checks.
        testsupport::RunProbe probe;
        QTest::mouseClick(excel, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        // The window held during the run may be the form itself or one that contains it.
        EXPECT_TRUE(probe.window() && (probe.window() == form || probe.window()->isAncestorOf(form))) << "the run held the window";
    }
    EXPECT_EQ(read, 1);
    // Two lines and not four: the rows were written by a single run.
    EXPECT_EQ(lines(id), (QStringList{"1|P1|2|10", "2|P1|1|4.5"})) << shown().toStdString();
    // The refused close must not take effect later, and the hold on the windows has to end with
    // the run; otherwise the user would be left with a closed or dead window.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(excel->isEnabled());
    EXPECT_TRUE(window->isEnabled());
}
