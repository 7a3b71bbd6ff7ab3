// Every document window the main window opens, worked by keys as a clerk
// works it: a code, Return, a quantity, Return, the next code and Tab give
// the lines typed; a description the item keeps is never typed over; a
// figure typed into the header moves its totals; no key of the window's
// commands belongs to two commands.
#include "tests/support/HeldWrites.h"
#include "tests/support/KeyItems.h"
#include "app/ProgramFeatures.h"
#include "documents/dlg_AttrSizeInput.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DBNavigator.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <set>

namespace {

using testsupport::WaitFor;

class DocumentKeysTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterProgramFeatures();
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        window->UserCode = "U1";
        window->UserGroup = "G1";
        BeginSession("U1", "G1");
        QStringList codes;
        for (const FeatureCommand &c : FeatureCommands())
            if (c.code && *c.code)
                codes << c.code;
        codes.removeDuplicates();
        grant(codes);
        TimeNow = 2000;
        UserTimeFrom = 1010;
        UserTimeTo = 3359;
        for (const char *store : {"S01", "S02"})
            db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT,"
                                       " M_SALES_UPDATE, M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                     {store, QString("Store ") + store});
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
        db::exec(app(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_SHIPDESC, M_SHIP1, M_TERMS,"
                        " M_SALESPERSON) VALUES ('C1', 'Customer', 'P1', 'Ship to', 'Line 1', '30 days', 'SP1')");
        for (const char *code : {"P1", "P2"})
            addItem(code, "NM", 0, 0, code + QString("-00"), code);
        // a production makes packages only
        for (const char *code : {"K1", "K2"})
            addItem(code, "CP", 0, 0, code + QString("-00"), code);
        window->resize(1366, 768);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void addItem(const QString &code, const QString &type, int row, int col, const QString &plulinkid,
                 const QString &barcode, const QString &linkcode = "1")
    {
        testsupport::AddKeyItem(app(), stk(), code, type, row, col, plulinkid, barcode, linkcode);
    }
    void addShirt() { testsupport::AddShirt(app(), stk()); }
    void TearDown() override
    {
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        STOCK_POST = "";
        ProgramTest::TearDown();
    }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    // The commands of the main window that open a document window.
    std::vector<const FeatureCommand *> documentCommands()
    {
        std::vector<const FeatureCommand *> out;
        std::set<QString> seen;
        for (const FeatureCommand &c : FeatureCommands()) {
            if (c.kind != OpenKind::Single || !c.className || !FindFeature(c.className) ||
                !seen.insert(c.className).second)
                continue;
            QPointer<QWidget> w = window->RunCommand(c.handler);
            if (qobject_cast<TfrmStkMain *>(w.data()))
                out.push_back(&c);
            window->CloseAllForm1Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            env.dialogs().clear();
        }
        return out;
    }

    // Opens the window of the command on a new held document of the
    // supplier, customer and destination store given; null when refused.
    TfrmStkMain *openOnNewDocument(const FeatureCommand &c, QString &id)
    {
        return testsupport::OpenOnNewDocument(*window, c, id);
    }

    std::vector<std::pair<QString, double>> storedLines(TfrmStkMain &form, const QString &id)
    {
        std::vector<std::pair<QString, double>> out;
        for (const db::Row &r : db::rows(stk(),
                                         "SELECT S_PLUCODE, S_QTY FROM " + form.dm().kind().lineTable +
                                             " WHERE S_ID = ? ORDER BY S_SEQNO",
                                         {id}))
            out.emplace_back(r.at(0).toString().trimmed(), r.at(1).toDouble());
        return out;
    }
};

// The line grid's column of a field (-1 when it shows none).
int lineColumn(const TfrmStkMain &form, const QString &field)
{
    const ui::DatasetModel *model = ui::gridModel(form.wwDBGrid2);
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (model->column(c).field == field)
            return c;
    return -1;
}

// The cell editor that has the focus inside the grid, if any.
// The cell editor that has the keys. Keys typed while a line step ends are
// held and handed to the cell it leaves open, which opens once the event loop
// runs: the cell is waited for, as a clerk's next key would be.
QWidget *focusedCell(QTableView *grid)
{
    const auto cell = [grid]() -> QWidget * {
        QWidget *w = QApplication::focusWidget();
        return w && w != grid && grid->isAncestorOf(w) ? w : nullptr;
    };
    WaitFor([&] { return cell() != nullptr; });
    return cell();
}

TEST_F(DocumentKeysTest, EveryDocumentWindowTakesCodeReturnQuantityReturnNextCodeTab)
{
    const auto commands = documentCommands();
    ASSERT_GE(commands.size(), 10u);
    for (const FeatureCommand *c : commands) {
        SCOPED_TRACE(c->handler);
        QString id;
        TfrmStkMain *form = openOnNewDocument(*c, id);
        ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
        QTableView *grid = form->wwDBGrid2;
        db::Table &lines = form->dm().tblSLedger();
        env.dialogs().clear();
        grid->setFocus();
        const QString letter = form->dm().kind().caption == "Production" ? "K" : "P";

        // the first code: the line is looked up and stored, its quantity is next
        QTest::keyClicks(grid, letter);
        QWidget *cell = focusedCell(grid);
        ASSERT_NE(cell, nullptr) << env.dialogs().texts().join(" | ").toStdString();
        QTest::keyClicks(cell, "1");
        QTest::keyClick(cell, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return storedLines(*form, id).size() == 1 && !lines.inEditMode(); }))
            << env.dialogs().texts().join(" | ").toStdString();
        ASSERT_TRUE(WaitFor([&] { return grid->currentIndex().column() == lineColumn(*form, "S_QTY"); }))
            << grid->currentIndex().column();

        // the quantity
        QTest::keyClicks(grid, "5");
        cell = focusedCell(grid);
        ASSERT_NE(cell, nullptr) << "the quantity cell takes no typing";
        QTest::keyClick(cell, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] {
            const auto stored = storedLines(*form, id);
            return !stored.empty() && stored.front().second == 5 && !lines.inEditMode();
        })) << env.dialogs().texts().join(" | ").toStdString();

        // the next code starts the next line
        QTest::qWait(20);
        QTest::keyClicks(grid, letter);
        cell = focusedCell(grid);
        ASSERT_NE(cell, nullptr);
        QTest::keyClicks(cell, "2");
        QTest::keyClick(cell, Qt::Key_Tab);
        ASSERT_TRUE(WaitFor([&] {
            return lines["S_PLUCODE"].asTrimmed() == letter + "2" || storedLines(*form, id).size() == 2;
        })) << env.dialogs().texts().join(" | ").toStdString();
        QTest::keyClick(grid, Qt::Key_Escape);
        QTest::qWait(20);
        if (lines.inEditMode())
            lines.post();
        const auto stored = storedLines(*form, id);
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].first, letter + "1");
        EXPECT_DOUBLE_EQ(stored[0].second, 5);
        EXPECT_EQ(stored[1].first, letter + "2");
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();

        // the item keeps its description: "7" typed on it renames nothing
        const int desc = lineColumn(*form, "S_DESC");
        if (desc >= 0 && !grid->isColumnHidden(desc)) {
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, desc));
            QTest::keyClicks(grid, "7");
            if (QWidget *typed = focusedCell(grid))
                QTest::keyClick(typed, Qt::Key_Return);
            QTest::qWait(20);
            if (lines.inEditMode())
                lines.post();
            EXPECT_EQ(db::scalar(stk(),
                                 "SELECT S_DESC FROM " + form->dm().kind().lineTable +
                                     " WHERE S_ID = ? AND S_PLUCODE = ?",
                                 {id, letter + "1"})
                          .toString()
                          .trimmed(),
                      "Item " + letter + "1");
        }

        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A colour-size parent typed with Return opens its matrix alone (no message
// behind it), and the line of a cell costs as the same item typed by its
// code does: every kind with a matrix rule set.
TEST_F(DocumentKeysTest, AParentCodeOpensItsMatrixAloneAndItsCellsLinesCostAsTypedLines)
{
    addShirt();
    const auto commands = documentCommands();
    int matrices = 0;
    for (const FeatureCommand *c : commands) {
        SCOPED_TRACE(c->handler);
        QString id;
        TfrmStkMain *form = openOnNewDocument(*c, id);
        ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
        const documents::RegisteredKind *kind = documents::FindKind(form->dm().kind().letter);
        ASSERT_NE(kind, nullptr);
        // a production makes packages, never a colour-size family's items
        if (form->dm().kind().caption == "Production") {
            window->CloseAllForm1Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            continue;
        }
        const QString letter = "P";
        QTableView *grid = form->wwDBGrid2;
        db::Table &lines = form->dm().tblSLedger();
        env.dialogs().clear();
        grid->setFocus();
        // the plain item first, by its code
        QTest::keyClicks(grid, letter);
        QWidget *cell = focusedCell(grid);
        ASSERT_NE(cell, nullptr);
        QTest::keyClicks(cell, "1");
        QTest::keyClick(cell, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return storedLines(*form, id).size() == 1 && !lines.inEditMode(); }))
            << env.dialogs().texts().join(" | ").toStdString();
        ASSERT_TRUE(WaitFor([&] { return grid->currentIndex().column() == lineColumn(*form, "S_QTY"); }));
        QTest::keyClicks(grid, "1");
        cell = focusedCell(grid);
        ASSERT_NE(cell, nullptr);
        QTest::keyClick(cell, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return grid->currentIndex().column() == form->LineCodeColumn(); }));
        const QString sql = "SELECT S_COST FROM " + form->dm().kind().lineTable + " WHERE S_ID = ? AND S_PLULINKID = ?";
        const double typedCost = db::scalar(stk(), sql, {id, letter + "1-00"}).toDouble();

        // then the parent: 2 typed into Red/S
        bool opened = false;
        QTimer fill;
        QObject::connect(&fill, &QTimer::timeout, [&] {
            auto *matrix = qobject_cast<TdlgAttrSizeInput *>(QApplication::activeModalWidget());
            if (!matrix)
                return;
            fill.stop();
            opened = true;
            matrix->setCellText(1, 1, "2");
            matrix->BitBtn1Click();
        });
        fill.start(20);
        QTest::keyClicks(grid, "S");
        cell = focusedCell(grid);
        ASSERT_NE(cell, nullptr);
        QTest::keyClicks(cell, "HIRT");
        QTest::keyClick(cell, Qt::Key_Return);
        const bool written = WaitFor([&] { return opened && storedLines(*form, id).size() == 2; });
        fill.stop();
        QTest::qWait(50);
        if (opened) {
            // a window that opens the matrix fills its cells by its kind's rules
            ++matrices;
            EXPECT_NE(kind->kind.matrixRules, nullptr);
            EXPECT_TRUE(written);
            EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
            // (an adjustment's cost column is the cost adjusted to, typed by the clerk)
            if (form->dm().kind().caption != "Stock Adjustment")
                EXPECT_DOUBLE_EQ(db::scalar(stk(), sql, {id, "SHIRT-1"}).toDouble(), typedCost);
        } else {
            EXPECT_EQ(kind->kind.matrixRules, nullptr) << "the kind's matrix never opens";
        }
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GE(matrices, 10);
}

// A figure typed into a header box moves the header's totals with it: after
// the save the stored header is what recomputing its totals gives.
TEST_F(DocumentKeysTest, AFigureTypedIntoAnyHeaderBoxMovesTheTotals)
{
    const auto commands = documentCommands();
    int typed = 0;
    for (const FeatureCommand *c : commands) {
        SCOPED_TRACE(c->handler);
        QString id;
        TfrmStkMain *form = openOnNewDocument(*c, id);
        ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
        TdmStkMain &dm = form->dm();
        const QString table = dm.kind().headerTable;
        // a kind that owns its totals applies its typed figures itself
        if (dm.hooks().ownsTotals()) {
            window->CloseAllForm1Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            continue;
        }
        for (TDBEdit *box : form->Panel4->findChildren<TDBEdit *>()) {
            db::Table &h = dm.tblMLedger();
            const db::Field *field = box->dataSource() == &h ? h.findField(box->dataField()) : nullptr;
            if (!field || !field->isData() || !field->isNumeric() || !box->isVisibleTo(form))
                continue;
            form->wwDBNavigator1->BtnClick(TDBNavigator::Edit);
            if (!h.inEditMode() || box->isReadOnly() || !box->isEnabled())
                continue;
            SCOPED_TRACE(box->objectName().toStdString());
            ++typed;
            env.dialogs().clear();
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, "1");
            QTest::keyClick(box, Qt::Key_Return);
            form->wwDBNavigator1->BtnClick(TDBNavigator::Post);
            QTest::qWait(20);
            if (h.inEditMode())
                h.cancel();
            const db::Row before = db::rows(stk(), "SELECT * FROM " + table + " WHERE S_ID = ?", {id}).front();
            HeldTotals(dm, id);
            const db::Row after = db::rows(stk(), "SELECT * FROM " + table + " WHERE S_ID = ?", {id}).front();
            QStringList moved;
            for (size_t i = 0; i < before.size(); ++i)
                if (before.at(i) != after.at(i))
                    moved << QString("column %1: %2 -> %3").arg(i).arg(before.at(i).toString(), after.at(i).toString());
            EXPECT_TRUE(moved.isEmpty()) << moved.join("; ").toStdString() << " "
                                         << env.dialogs().texts().join(" | ").toStdString();
        }
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GT(typed, 0);
}

// No key of a document window's visible commands is given to two of them:
// the key would run neither.
TEST_F(DocumentKeysTest, NoKeyOfADocumentWindowBelongsToTwoOfItsCommands)
{
    for (const FeatureCommand *c : documentCommands()) {
        SCOPED_TRACE(c->handler);
        auto *form = qobject_cast<TfrmStkMain *>(window->RunCommand(c->handler));
        ASSERT_NE(form, nullptr);
        form->FormShow();
        std::map<QString, QStringList> byKey;
        for (QAction *a : form->findChildren<QAction *>())
            if (a->isVisible() && !a->shortcut().isEmpty())
                byKey[a->shortcut().toString()] << a->objectName();
        for (const auto &[key, names] : byKey)
            EXPECT_EQ(names.size(), 1) << key.toStdString() << ": " << names.join(", ").toStdString();
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
