// The all-code item entry screen: an item found by any of its codes in one
// statement (the user's links applied), the rows typed into the user's own
// work table, the hand-over file written at OK, and the Stock Receive
// window importing it only after OK, deleting it once its lines are in.
#include "receiving/AllCodeEntry.h"
#include "receiving/AllCodeEntryCommand.h"
#include "receiving/dlg_EnterPluDetails.h"
#include "receiving/frm_Receiving.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "ReceivingWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include "platform/ui/DBNavigator.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>

using namespace receiving;

namespace {

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class AllCodeEntryTest : public ReceivingWindowFixture {
protected:
    void SetUp() override
    {
        ReceivingWindowFixture::SetUp();
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
        addItem("P1", "1", "BC-P1", "ALU-P1", "B1", "T", 2.5, 1.75);
        addItem("C1", "1", "BC-C1-1", "", "B1", "T", 4, 3);
        addItem("C1", "2", "BC-C1-2", "", "B1", "T", 4, 3);
        addItem("P2", "1", "BC-P2", "", "B2", "T", 6, 5);
        addItem("P3", "1", "BC-P3", "", "B1", "F", 7, 7);
        // extra barcodes name an item key
        db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('C1-2', 'RED-L')");
        db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('P2-1', 'EXTRA-2')");
        ASSERT_TRUE(work.isValid());
    }
    void TearDown() override
    {
        UserLinkType = 0;
        UserLinkCodes.clear();
        ReceivingWindowFixture::TearDown();
    }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    void addItem(const QString &plu, const QString &link, const QString &barcode, const QString &alu,
                 const QString &brand, const QString &active, double unitCost, double localCost)
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_ALU, M_BRAND,"
                 " M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_LOCALCOST,"
                 " M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT,"
                 " M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_SN)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 3, 0, '2030-01-01', 0, 0, 0, 0, 'NM', ?, 0, 0,"
                 " 'F')",
                 {plu, link, plu + "-" + link, "Item " + plu + "-" + link, barcode, alu, brand, unitCost, localCost,
                  active});
    }
    // Types a code (and a quantity) into a new row and saves it.
    static void typeRow(TdlgEnterPluDetails &screen, const QString &code, double qty = 0)
    {
        db::LocalTable &t = screen.table();
        t.append();
        t["ENTERCODE"].setValue(code);
        if (qty != 0)
            t["QTY"].setValue(qty);
        t.post();
    }
    std::unique_ptr<TdlgEnterPluDetails> screen(const QString &user = "U1", const QString &costKind = "UNITCOST")
    {
        auto s = std::make_unique<TdlgEnterPluDetails>(app(), nullptr, work.path(), user);
        s->PrepareEntry("S01-R-0000000001-S01", "S01", costKind, QString(), "SUP1");
        return s;
    }

    QTemporaryDir work;
};

TEST_F(AllCodeEntryTest, AnyCodeFindsItsItemInOneStatementWithinTheUsersLinks)
{
    struct Case {
        const char *code;
        int linkType;
        QStringList linkCodes;
        const char *key;   // empty: not found
    };
    const Case cases[] = {
        {"P1", 0, {}, "P1-1"},           // item code
        {" ALU-P1 ", 0, {}, "P1-1"},     // ALU, typed with blanks
        {"BC-P1", 0, {}, "P1-1"},        // barcode
        {"C1", 0, {}, "C1-1"},           // an item code names its first link code
        {"C1-2", 0, {}, "C1-2"},         // item key
        {"BC-C1-2", 0, {}, "C1-2"},      // a colour's own barcode
        {"RED-L", 0, {}, "C1-2"},        // an extra barcode, through its item key
        {"EXTRA-2", 0, {}, "P2-1"},
        {"NOPE", 0, {}, ""},
        {"P1' OR '1'='1", 0, {}, ""},    // a value, never SQL
        {"EXTRA-2", 1, {"B1"}, ""},      // the user's brands leave P2 out
        {"P1", 1, {"B1"}, "P1-1"},
        {"P1", 1, {}, ""},               // linked to nothing: sees nothing
    };
    for (const Case &c : cases) {
        documents::ItemLinks links;
        links.type = c.linkType;
        links.codes = c.linkCodes;
        const std::optional<AnyCodeItem> item = FindItemByAnyCode(app(), c.code, links);
        EXPECT_EQ(item ? item->plulinkid : QString(), QString(c.key)) << c.code << " links " << c.linkType;
    }
    const std::optional<AnyCodeItem> p3 = FindItemByAnyCode(app(), "P3", {});
    ASSERT_TRUE(p3);
    EXPECT_FALSE(p3->active);
}

TEST_F(AllCodeEntryTest, TypedCodesFillTheirRowsAndOkHandsTheItemsOver)
{
    auto s = screen();
    EXPECT_EQ(s->Label1->text(), "Record : 0");
    EXPECT_EQ(s->Panels[0]->text(), "S01-R-0000000001-S01");
    EXPECT_EQ(s->Panels[2]->text(), "SUP1");
    EXPECT_EQ(s->Panels[4]->text(), "UNITCOST");
    db::LocalTable &t = s->table();
    // a code no item has is refused
    t.append();
    EXPECT_THROW(t["ENTERCODE"].setValue("NOPE"), db::Abort);
    EXPECT_EQ(env.dialogs().last(), CodeNotFoundText);
    EXPECT_TRUE(t["ENTERCODE"].isNull());
    // an extra barcode shows the colour it names
    t["ENTERCODE"].setValue("RED-L");
    EXPECT_EQ(t["DESCR"].asTrimmed(), "Item C1-2");
    EXPECT_EQ(t["PLUCODE"].asTrimmed(), "C1");
    EXPECT_EQ(t["QTY"].asFloat(), 1.0);
    EXPECT_EQ(t["COST"].asFloat(), 4.0);
    EXPECT_EQ(t["PRICE"].asFloat(), 0.0);
    t["QTY"].setValue(2.5);
    t.post();
    EXPECT_EQ(s->Label1->text(), "Record : 1");
    typeRow(*s, "ALU-P1", 3.5);
    // an inactive item keeps its code but has no item
    env.dialogs().clear();
    t.append();
    t["ENTERCODE"].setValue("P3");
    EXPECT_EQ(env.dialogs().last(), "Inactive Item !\r\nOnly active item allow to enter.");
    EXPECT_EQ(t["ENTERCODE"].asTrimmed(), "P3");
    EXPECT_TRUE(t["PLUCODE"].asTrimmed().isEmpty());
    t.post();
    EXPECT_EQ(s->Label1->text(), "Record : 3");

    s->BitBtn1Click();
    EXPECT_EQ(s->result(), int(QDialog::Accepted));
    // halves to even, the cost with two decimals, the inactive code left out
    EXPECT_EQ(fileLines(s->HandOverFile()), (QStringList{"0,C1,2,4.00,C1-2,", "0,P1,4,2.50,P1-1,"}));
    EXPECT_EQ(QDir::cleanPath(s->HandOverFile()), QDir::cleanPath(env.path("Data/U1_EntrPlu.txt")));

    // a warehouse-costing store takes the local cost
    auto local = screen("U2", "LOCALCOST");
    local->table().append();
    local->table()["ENTERCODE"].setValue("P1");
    EXPECT_EQ(local->table()["COST"].asFloat(), 1.75);
}

TEST_F(AllCodeEntryTest, TheGridInsertsRowsAndTakesCodesAsTyped)
{
    auto s = screen();
    QTableView *grid = s->wwDBGrid1;
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(grid, &insert);
    EXPECT_EQ(s->table().state(), db::Dataset::State::Insert);
    EXPECT_EQ(grid->currentIndex().column(), 0);
    QAbstractItemModel *model = grid->model();
    EXPECT_FALSE(model->setData(model->index(0, 0), "NOPE"));
    EXPECT_EQ(env.dialogs().last(), CodeNotFoundText);
    EXPECT_TRUE(model->index(0, 0).data().toString().isEmpty());
    EXPECT_TRUE(model->setData(model->index(0, 0), "EXTRA-2"));
    EXPECT_EQ(model->index(0, 1).data().toString().trimmed(), "Item P2-1");
    EXPECT_EQ(model->index(0, 2).data().toString().trimmed(), "P2");
    // Enter moves to the next column
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(grid, &enter);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    s->DBNavigator1->BtnClick(TDBNavigator::Post);
    EXPECT_EQ(s->Label1->text(), "Record : 1");
    // the hidden Delete names the code it deletes
    env.dialogs().answer(ui::Yes);
    s->lnkDeleteClick();
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to DELETE EXTRA-2?");
    EXPECT_EQ(s->Label1->text(), "Record : 0");
    EXPECT_FALSE(s->lnkDelete->isVisibleTo(s.get()));
}

TEST_F(AllCodeEntryTest, OkNeedsSavedRowsCancelAndDeleteAllKeepNothing)
{
    auto s = screen();
    // nothing typed: OK does nothing, not even close
    s->BitBtn1Click();
    EXPECT_NE(s->result(), int(QDialog::Accepted));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_FALSE(QFile::exists(s->HandOverFile()));
    // a row still being typed
    typeRow(*s, "P1");
    s->table().append();
    s->table()["ENTERCODE"].setValue("C1");
    s->BitBtn1Click();
    EXPECT_EQ(env.dialogs().last(), SaveTheItemText);
    EXPECT_NE(s->result(), int(QDialog::Accepted));
    EXPECT_FALSE(QFile::exists(s->HandOverFile()));
    s->table().post();
    // Delete All asks; No keeps the rows, Yes empties the table
    env.dialogs().answer(ui::No);
    s->lnkDeleteAllClick();
    EXPECT_EQ(s->Label1->text(), "Record : 2");
    env.dialogs().answer(ui::Yes);
    s->lnkDeleteAllClick();
    EXPECT_EQ(env.dialogs().last(), DeleteAllQuestion);
    EXPECT_EQ(s->Label1->text(), "Record : 0");
    EXPECT_TRUE(s->table().isEmpty());
    // Cancel drops a row being typed and hands nothing over
    s->table().append();
    s->table()["ENTERCODE"].setValue("P1");
    s->BitBtn2Click();
    EXPECT_EQ(s->result(), int(QDialog::Rejected));
    EXPECT_EQ(s->workTable().RowCount(), 0);
    EXPECT_FALSE(QFile::exists(s->HandOverFile()));
    EXPECT_TRUE(env.dialogs().unexpected().isEmpty());
}

TEST_F(AllCodeEntryTest, EachUserHasHisOwnWorkFileRemovedOnClose)
{
    auto first = screen("U1");
    auto second = screen("U2");
    EXPECT_NE(first->workTable().path(), second->workTable().path());
    EXPECT_NE(first->HandOverFile(), second->HandOverFile());
    typeRow(*first, "P1");
    EXPECT_EQ(second->Label1->text(), "Record : 0");
    const QString firstFile = first->workTable().path();
    EXPECT_TRUE(QFile::exists(firstFile));
    EXPECT_TRUE(QFileInfo(firstFile).absolutePath().startsWith(QDir(work.path()).absolutePath()));
    first.reset();
    EXPECT_FALSE(QFile::exists(firstFile));
    EXPECT_TRUE(QFile::exists(second->workTable().path()));

    // a table left by a run that never closed: said, then used with its rows
    {
        db::LocalDatabase left(AllCodeWorkTable::FileOf(work.path(), "U3"));
        left.exec("CREATE TABLE PDoxTbl (ID INTEGER PRIMARY KEY AUTOINCREMENT, ENTERCODE CHAR(20), DESCR CHAR(40),"
                  " PLUCODE CHAR(20), BARCODE CHAR(40), ALU CHAR(20), QTY FLOAT, COST FLOAT, PRICE FLOAT,"
                  " PLULINKID CHAR(60))");
        left.exec("INSERT INTO PDoxTbl (ENTERCODE, PLUCODE, QTY, COST, PLULINKID) VALUES ('P1', 'P1', 2, 2.5, 'P1-1')");
    }
    env.dialogs().clear();
    auto third = screen("U3");
    ASSERT_FALSE(env.dialogs().texts().isEmpty());
    EXPECT_TRUE(env.dialogs().texts().front().contains("already exists")) << env.dialogs().texts().front().toStdString();
    EXPECT_EQ(third->Label1->text(), "Record : 1");
    EXPECT_EQ(third->table().recordCount(), 1);
}

// ---- the window command --------------------------------------------------------------------

class AllCodeWindowTest : public AllCodeEntryTest {
protected:
    void SetUp() override
    {
        AllCodeEntryTest::SetUp();
        // the command opens the screen in the user's own data folder: each
        // test gets its own, or tests running side by side share one file
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", work.path().toLocal8Bit());
        grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST"});
        form = open();
        ASSERT_NE(form, nullptr);
        TdmReceiving &dm = form->dmReceiving();
        id = dm.NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        dm.CurrentId = id;
        handOver = HandOverFileOf(CurrentSession().UserCode());
        QFile::remove(handOver);
    }
    void TearDown() override
    {
        AllCodeEntryTest::TearDown();
        if (savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }
    int lineCount() { return form->dmReceiving().LineCount(id); }
    // Runs the command; screen types and closes the dialog. False when the
    // dialog was never shown.
    bool run(const std::function<void(TdlgEnterPluDetails &)> &screen)
    {
        bool shown = false;
        ItemEntryScreenAllCode1Click(*form, [&](TdlgEnterPluDetails &s) {
            shown = true;
            screen(s);
            return s.result();
        });
        return shown;
    }
    TfrmReceiving *form = nullptr;
    QString id;
    QString handOver;
    QByteArray savedDataHome;
};

TEST_F(AllCodeWindowTest, TheMenuEntryFollowsTheItemEntryScreen)
{
    auto *action = form->findChild<QAction *>("ItemEntryScreenAllCode1");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Item Entry Screen - All Code");
    EXPECT_EQ(action->shortcut(), QKeySequence("Shift+F10"));
    const QList<QAction *> tools = form->Tools1->actions();
    const qsizetype at = tools.indexOf(action);
    ASSERT_GT(at, 0);
    EXPECT_EQ(tools[at - 1]->objectName(), "SuppliersItemEntry1");
}

TEST_F(AllCodeWindowTest, OkImportsTheRowsKeepingTheirColourAndDeletesTheFile)
{
    ASSERT_TRUE(run([](TdlgEnterPluDetails &s) {
        typeRow(s, "RED-L", 2.5);
        typeRow(s, "P1", 3.5);
        typeRow(s, "P3");
        s.BitBtn1Click();
    }));
    const std::vector<db::Row> lines =
        db::rows(stk(), "SELECT S_SEQNO, S_PLULINKID, S_QTY, S_COST, S_COSTTOTAL, S_SEQNO_CALL FROM STK_SLEDGER"
                        " WHERE S_ID = ? ORDER BY S_SEQNO", {id});
    ASSERT_EQ(lines.size(), 2u);
    // the extra barcode's colour, not the item code's first one
    EXPECT_EQ(lines[0].at(1).toString().trimmed(), "C1-2");
    EXPECT_EQ(lines[0].at(2).toDouble(), 2.0);
    EXPECT_EQ(lines[0].at(3).toDouble(), 4.0);
    EXPECT_EQ(lines[1].at(1).toString().trimmed(), "P1-1");
    EXPECT_EQ(lines[1].at(2).toDouble(), 4.0);
    EXPECT_EQ(lines[1].at(3).toDouble(), 2.5);
    EXPECT_EQ(lines[1].at(4).toDouble(), 10.0);
    EXPECT_EQ(lines[1].at(5).toInt(), 0);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 18.0);
    EXPECT_FALSE(QFile::exists(handOver));
}

TEST_F(AllCodeWindowTest, CancelImportsNothingNotEvenAnEarlierFile)
{
    // what an earlier OK left behind is not taken by a Cancel
    QDir().mkpath(QFileInfo(handOver).absolutePath());
    WriteHandOverFile(handOver, {{"P1", 5, 2.5, "P1-1"}});
    ASSERT_TRUE(run([](TdlgEnterPluDetails &s) {
        typeRow(s, "P1");
        s.BitBtn2Click();
    }));
    EXPECT_EQ(lineCount(), 0);
    // an OK without item rows removes it and imports nothing
    ASSERT_TRUE(run([](TdlgEnterPluDetails &s) {
        typeRow(s, "P3");
        s.BitBtn1Click();
    }));
    EXPECT_EQ(lineCount(), 0);
    EXPECT_FALSE(QFile::exists(handOver));
}

TEST_F(AllCodeWindowTest, AnImportThatStopsWritesNothingAndKeepsTheFile)
{
    ASSERT_TRUE(run([this](TdlgEnterPluDetails &s) {
        typeRow(s, "P1");
        typeRow(s, "C1");
        s.BitBtn1Click();
        // the file spoilt between the screen and the import
        QFile file(handOver);
        ASSERT_TRUE(file.open(QIODevice::Append | QIODevice::Text));
        file.write("0,P1,abc,2.50,P1-1,\n");
    }));
    EXPECT_EQ(lineCount(), 0);
    EXPECT_TRUE(QFile::exists(handOver));
    EXPECT_EQ(env.dialogs().last(), "Stopped at row 3:\r\n'abc' is not a valid number for field 'Quantity'.\r\n"
                                    "Nothing was written; the note is as it was.");
}

TEST_F(AllCodeWindowTest, TheNoteMustBeHeldOutOfTransitWithItsSupplier)
{
    const auto typeOne = [](TdlgEnterPluDetails &s) {
        typeRow(s, "P1");
        s.BitBtn1Click();
    };
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {id});
    EXPECT_FALSE(run(typeOne));   // lines of a note in transit would never have been sent
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'F', S_STATUS = 'P' WHERE S_ID = ?", {id});
    EXPECT_FALSE(run(typeOne));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'H', S_SUPPLIER = '' WHERE S_ID = ?", {id});
    EXPECT_FALSE(run(typeOne));
    EXPECT_EQ(env.dialogs().last(), "Supplier Code Empty !\r\nPlease key in the supplier code.");
    EXPECT_EQ(lineCount(), 0);
}
