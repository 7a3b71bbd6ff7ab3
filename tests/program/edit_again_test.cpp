// Every document window the main window opens, worked as one clerk works
// it: a line typed (code, quantity) and saved, then the same line edited
// again (its quantity, a price or cost cell that takes typing), the header's
// remark saved after the lines moved its totals, the line and the header
// once more. Between those saves the program rewrites the rows by its own
// statements (the header's sums, a kind's taxes and costs of the line); none
// of that is another user's change, so no save is refused and the database
// holds what was typed last. So does a tool's write through the document's
// writer between two of the user's saves.
#include "app/ProgramFeatures.h"
#include "documents/DocumentWriter.h"
#include "documents/dm_StkMain.h"
#include "documents/frm_StkMain.h"
#include "documents/uni_StockW.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/EveryCommand.h"
#include "tests/support/KeyItems.h"
#include "tests/support/ProgramFixture.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <functional>
#include <set>

namespace {

using testsupport::WaitFor;

class EditAgainTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterProgramFeatures();
        SignInClerkAtS01(*window);
        BeginSession("U1", "G1");
        grant(EveryCommandCode());
        TimeNow = 2000;
        UserTimeFrom = 1010;
        UserTimeTo = 3359;
        AddStoresAndParties(env);
        AddItemP1(env, 100);
        // a production makes packages only
        db::exec(app(), "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                        " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                        " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE,"
                        " M_SN, M_CS_ROW, M_CS_COL, M_ACTIVE) VALUES ('K1', '1', 'K1-1', 'Package K1', 'BK1', 1, 1,"
                        " 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, 'CP', 'F', 0, 0, 'T')",
                 {QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE)"
                        " VALUES ('S01', 'K1', '1', 'K1-1', 100)");
        // both prepared for a count
        db::exec(stk(), "UPDATE STK_MOVEMENT SET S_STKTAKE_FLAG = 'Y', S_AVGCOST = 2");
        window->resize(1366, 768);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        STOCK_POST = "";
        MAIN_STORE = "";
        ProgramTest::TearDown();
    }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    // The window of the command on a new held document of the supplier,
    // customer and destination store, made by the header navigator's
    // Insert and Save; null when refused.
    TfrmStkMain *openOnNewDocument(const FeatureCommand &c, QString &id)
    {
        return testsupport::OpenOnNewDocument(*window, c, id, "V1");
    }

    // A column of the document's first line (or its header) as stored.
    QVariant storedLine(TfrmStkMain &form, const QString &id, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM " + form.dm().kind().lineTable +
                                     " WHERE S_ID = ? ORDER BY S_SEQNO", {id});
    }
    QVariant storedHeader(TfrmStkMain &form, const QString &id, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM " + form.dm().kind().headerTable + " WHERE S_ID = ?",
                          {id});
    }
};

// The line grid's column of a field, -1 when it shows none or the first
// line's cell takes no typing.
int typedColumn(const TfrmStkMain &form, const QString &field)
{
    const ui::DatasetModel *model = ui::gridModel(form.wwDBGrid2);
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (model->column(c).field == field && !form.wwDBGrid2->isColumnHidden(c) && model->rowCount() > 0 &&
            (model->flags(model->index(0, c)) & Qt::ItemIsEditable))
            return c;
    return -1;
}

QWidget *focusedCell(QTableView *grid)
{
    QWidget *w = QApplication::focusWidget();
    return w && w != grid && grid->isAncestorOf(w) ? w : nullptr;
}

// Types `text` into the first line's cell of the column as a clerk does
// (the key starts the cell's editor, Return leaves it) and saves the line
// as leaving it does; false when the cell took no typing.
bool typeIntoFirstLine(TfrmStkMain &form, int column, const QString &text)
{
    QTableView *grid = form.wwDBGrid2;
    db::Table &lines = form.dm().tblSLedger();
    // the line entry settles on its next cell or line; an empty new line
    // it opened is left by Escape, as a clerk leaves it
    QTest::qWait(30);
    if (QWidget *open = focusedCell(grid))
        QTest::keyClick(open, Qt::Key_Escape);
    if (lines.state() == db::Dataset::State::Insert)
        QTest::keyClick(grid, Qt::Key_Escape);
    QTest::qWait(20);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, column));
    if (grid->currentIndex() != grid->model()->index(0, column))
        return false;
    QTest::keyClicks(grid, text.left(1));
    QWidget *cell = focusedCell(grid);
    if (!cell)
        return false;
    QTest::keyClicks(cell, text.mid(1));
    QTest::keyClick(cell, Qt::Key_Return);
    QTest::qWait(20);
    if (lines.inEditMode())
        ui::RunGuarded([&] { lines.post(); });
    return true;
}

TEST_F(EditAgainTest, EveryDocumentKindTakesASecondEditOfItsSavedLineAndHeader)
{
    QStringList faults, priced, remarked;
    int kinds = 0;
    std::set<QString> seen;
    for (const FeatureCommand &c : FeatureCommands()) {
        if (c.kind != OpenKind::Single || !c.className || !FindFeature(c.className) || !seen.insert(c.className).second)
            continue;
        {
            QPointer<QWidget> probe = window->RunCommand(c.handler);
            const bool document = qobject_cast<TfrmStkMain *>(probe.data()) != nullptr;
            window->CloseAllForm1Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            env.dialogs().clear();
            if (!document)
                continue;
        }
        SCOPED_TRACE(c.handler);
        QString id;
        TfrmStkMain *form = openOnNewDocument(c, id);
        ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
        ++kinds;
        TdmStkMain &dm = form->dm();
        const QString kind = dm.kind().caption;
        const auto fault = [&](const QString &what) {
            faults << kind + ": " + what + " (" + env.dialogs().texts().join(" | ") + ")";
        };
        QTableView *grid = form->wwDBGrid2;
        db::Table &lines = dm.tblSLedger();
        db::Table &h = dm.tblMLedger();
        env.dialogs().clear();

        // a line: its code, Return, its quantity, Return
        grid->setFocus();
        QTest::keyClicks(grid, kind == "Production" ? "K" : "P");
        // the code's cell opens once the step a new header started is over
        // (keys typed meanwhile are held for it, as a clerk's are)
        QWidget *cell = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (cell = focusedCell(grid)) != nullptr; })) << kind.toStdString();
        QTest::keyClicks(cell, "1");
        QTest::keyClick(cell, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return storedLine(*form, id, "S_PLUCODE").isValid() && !lines.inEditMode(); }))
            << kind.toStdString() << " " << env.dialogs().texts().join(" | ").toStdString();
        const int qty = typedColumn(*form, "S_QTY");
        ASSERT_GE(qty, 0) << kind.toStdString();
        // the line entry moves on to the quantity
        ASSERT_TRUE(WaitFor([&] { return grid->currentIndex().column() == qty; })) << kind.toStdString();

        const auto lineTakes = [&](int column, const QString &field, const QString &text, double value) {
            if (!typeIntoFirstLine(*form, column, text))
                return fault(field + " " + text + ": the cell took no typing");
            if (lines.inEditMode()) {
                ui::RunGuarded([&] { lines.cancel(); });
                return fault(field + " " + text + ": the line is not saved");
            }
            const double stored = storedLine(*form, id, field).toDouble();
            if (stored != value)
                fault(field + " " + text + ": " + QString::number(stored) + " stored");
        };
        const auto headerTakes = [&](const QString &text) {
            TDBEdit *box = nullptr;
            for (TDBEdit *e : form->findChildren<TDBEdit *>())
                if (e->dataSource() == &h && e->dataField().compare("S_REMARK", Qt::CaseInsensitive) == 0 &&
                    e->isVisibleTo(form))
                    box = e;
            if (!box)
                return;
            form->wwDBNavigator1->BtnClick(TDBNavigator::Edit);
            if (!h.inEditMode() || box->isReadOnly() || !box->isEnabled())
                return fault("the header's remark takes no typing");
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
            QTest::keyClick(box, Qt::Key_Return);
            form->wwDBNavigator1->BtnClick(TDBNavigator::Post);
            QTest::qWait(20);
            if (h.inEditMode()) {
                ui::RunGuarded([&] { h.cancel(); });
                fault("the header's remark " + text + " is not saved");
            } else if (storedHeader(*form, id, "S_REMARK").toString().trimmed() != text) {
                fault("the header's remark " + text + ": " + storedHeader(*form, id, "S_REMARK").toString() +
                      " stored");
            } else if (!remarked.contains(kind)) {
                remarked << kind;
            }
        };

        lineTakes(qty, "S_QTY", "5", 5);
        // the same line again, after its save and the sums it wrote
        lineTakes(qty, "S_QTY", "7", 7);
        for (const QString field : {"S_PRICE", "S_COST"}) {
            const int column = typedColumn(*form, field);
            if (column < 0)
                continue;
            lineTakes(column, field, "4", 4);
            priced << kind;
            break;
        }
        // a tool of the window rewrites the line and the header through the
        // document's writer, as a command does
        const int seqNo = storedLine(*form, id, "S_SEQNO").toInt();
        const bool remarkable = h.findField("S_REMARK") != nullptr;
        ui::RunGuarded([&] {
            documents::WriteDocument(dm, id, dm.ShownStatus(), [&](documents::DocumentWriter &w) {
                w.SetLine(seqNo, {{"S_QTY", 6.0}});
                if (remarkable)
                    w.SetHeader({{"S_REMARK", "By a tool"}});
                dm.UpdateTotals(w);
            });
        });
        if (storedLine(*form, id, "S_QTY").toDouble() != 6)
            fault("the tool's write did not go through");
        // the header, after the lines moved its totals; the line and the
        // header once more
        headerTakes("Second look");
        lineTakes(qty, "S_QTY", "9", 9);
        headerTakes("Third look");

        const QStringList shown = env.dialogs().texts();
        if (shown.contains(db::RecordChangedText) || shown.contains(documents::DocumentChangedText))
            fault("a save was refused");

        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        env.dialogs().clear();
    }
    EXPECT_GE(kinds, 10);
    EXPECT_GE(priced.size(), 6) << priced.join(", ").toStdString();
    EXPECT_GE(remarked.size(), 8) << remarked.join(", ").toStdString();
    EXPECT_EQ(faults, QStringList());
}

} // namespace
