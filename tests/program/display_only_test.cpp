// Every data-aware box and every grid column of every window and dialog the
// main window opens, walked as the user works the window: moving to another
// record (the window's master record too), Edit, Cancel and a refresh.
// - A box read-only on a record (a status, a balance, a sum, a stamp) is so
//   on every record and after every step, and keys typed or pasted into it,
//   its record in edit and saved, change nothing in the database.
// - A column the program owns (the registry of program columns, as every
//   dataset over its table applies it) is read-only in every box and grid
//   column over it: a grid cell over it opens no editor and takes no key,
//   no paste and no value set through the grid.
// A document window has two held documents with a line each; the item
// window two items with balances; every page of a window is shown once so
// that the grids of its pages open. A box or column the walk cannot read or
// never sees on a record is a failure naming it, unless it is on the list of
// those left out on purpose, with the reason.
#include "platform/db/ProgramColumns.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "shell/LookCboDlg2.h"
#include "tests/support/EveryWindow.h"
#include "tests/support/FillEmptyFields.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

// Windows whose boxes and columns the walk leaves out on purpose, with the
// reason: the walk's databases hold no record of what they show. The list
// may only shrink: a window whose every box and column is reached is a
// failure too, so that it comes off.
const std::map<QString, QString> &leftOut()
{
    static const std::map<QString, QString> list = {
        {"TdlgSystemSetup", "made by its factory in the walk it opens nothing, at times (not yet known why)"},
        {"TdlgStockSetup", "made by its factory in the walk it opens nothing, at times (not yet known why)"},
        {"TfrmStock", "the walk's items have no purchase history or price row of a level for the sub-grids of"
                      " its pages"},
        {"TfrmPointChange", "no point change"},
    };
    return list;
}

// The window an instance's name starts with ("TfrmStock.edBalance", "TfrmStockTake (T).DBEdit6").
QString windowOf(const QString &instance)
{
    return instance.section(QRegularExpression("[ .(]"), 0, 0);
}

// The field a data-aware control shows, whatever its class; null for a
// widget that is no such control.
bool boundField(QWidget *w, db::Dataset *&ds, QString &field)
{
    if (auto *e = qobject_cast<TDBEdit *>(w)) {
        ds = e->dataSource(), field = e->dataField();
    } else if (auto *m = qobject_cast<TDBMemo *>(w)) {
        ds = m->dataSource(), field = m->dataField();
    } else if (auto *d = qobject_cast<TDBDateEdit *>(w)) {
        ds = d->dataSource(), field = d->dataField();
    } else if (auto *c = qobject_cast<TDBCheckBox *>(w)) {
        ds = c->dataSource(), field = c->dataField();
    } else if (auto *l = qobject_cast<TLookupComboDg *>(w)) {
        // a look-up bound to no field is a chooser, not a box over a column
        if (!l->DataSource())
            return false;
        ds = l->DataSource(), field = l->DataField();
    } else if (auto *k = qobject_cast<TDBCodeCombo *>(w)) {
        ds = k->dataSource(), field = k->dataField();
    } else {
        return false;
    }
    return true;
}

// Is the dataset's field one the program owns (its own declaration or the
// registry's, as the dataset applied them)?
bool programOwned(const db::Dataset &ds, const QString &field)
{
    const db::Field *f = ds.findField(field);
    return f && f->isData() && ds.programColumns().contains(f->name().toUpper());
}

// Why a dataset's field cannot be looked at now; empty when it can.
QString unreadable(db::Dataset *ds, const QString &field)
{
    if (!ds)
        return QStringLiteral("bound to no dataset");
    if (field.isEmpty())
        return QStringLiteral("bound to no field");
    if (!ds->active())
        return QStringLiteral("its dataset never open");
    if (!ds->findField(field))
        return "its dataset has no field " + field;
    if (ds->row() < 0)
        return QStringLiteral("its dataset never on a record");
    return QString();
}

// A data-aware box as the walk sees it.
struct Box {
    QPointer<QWidget> widget;
    QString name;   // window.control
    QPointer<db::Dataset> dataset;
    QString field;
    QStringList readOnlyAt, writableAt;   // the steps it was seen read-only or taking keys, on a record
    QString whyNot;                       // why it was not read the last time (when never read)
    bool reached = false;
    bool owned = false;                   // over a column the program owns

    bool readOnly() const
    {
        QWidget *w = widget.data();
        if (auto *e = qobject_cast<TDBEdit *>(w))
            return e->isReadOnly();
        if (auto *m = qobject_cast<TDBMemo *>(w))
            return m->isReadOnly();
        if (auto *d = qobject_cast<TDBDateEdit *>(w))
            return d->isReadOnly();
        if (auto *c = qobject_cast<TDBCheckBox *>(w))
            return c->testAttribute(Qt::WA_TransparentForMouseEvents);
        if (auto *l = qobject_cast<TLookupComboDg *>(w))
            return l->ReadOnly() || l->edit()->isReadOnly();
        if (qobject_cast<TDBCodeCombo *>(w)) {
            // the drop-down has no state of its own (a window may switch it
            // off while browsing): its field refuses
            const db::Field *f = dataset ? dataset->findField(field) : nullptr;
            return !f || f->readOnly();
        }
        return false;
    }
    bool displayOnly() const { return owned || !readOnlyAt.isEmpty(); }
};

// A grid column over a dataset's field.
struct Column {
    QPointer<QTableView> grid;
    QPointer<ui::DatasetModel> model;
    int column = 0;
    QString name;   // window.grid[caption]
    QString field;
    QStringList editableAt;
    QString whyNot;
    bool reached = false;
    bool owned = false;
};

class DisplayOnlyEveryWindow : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        // a user who may change and add master records: a box that only
        // shows must stay so when Edit is allowed, and an empty table gets
        // records made through its window
        grant({"CHGMAS"});
        AddItemP1(env, 50);
        // a second item with its balance, so that the item window moves
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_CS_ROW, M_CS_COL, M_ACTIVE,"
                 " M_DEFAULT_SUPPLIER) VALUES ('P2', '1', 'P2-1', 'Item P2', 'BP2', 1, 1, 0, 0, 0, 0, 3, 3, 0, ?, 0, 0,"
                 " 0, 0, 'NM', 'F', 0, 0, 'T', 'V1')",
                 {QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                                   " S_AVGCOST) VALUES ('S01', 'P2', '1', 'P2-1', 20, 3)");
        showMainWindow();
    }

    // A navigator of the window on the dataset, if it has one.
    static TDBNavigator *navigatorOf(QWidget *window, db::Dataset *ds)
    {
        for (TDBNavigator *nav : window->findChildren<TDBNavigator *>())
            if (nav->dataSource() == ds)
                return nav;
        return nullptr;
    }

    // The window's writable navigator over a table, and that table.
    static std::pair<TDBNavigator *, db::Table *> tableNavigatorOf(QWidget *window)
    {
        for (TDBNavigator *n : window->findChildren<TDBNavigator *>()) {
            auto *t = qobject_cast<db::Table *>(n->dataSource());
            if (t && t->active() && !n->readOnly() && n->button(TDBNavigator::Post))
                return {n, t};
        }
        return {nullptr, nullptr};
    }

    // Does what the user does with a navigator's button, through the
    // window's navigator where it has one on the dataset.
    void act(QWidget *window, db::Dataset *ds, TDBNavigator::Button button)
    {
        answerEvery(ui::No);
        if (!ds || !ds->active())
            return;
        if (TDBNavigator *nav = navigatorOf(window, ds); nav && nav->button(button)->isEnabled()) {
            nav->BtnClick(button);
        } else {
            ui::RunGuarded([&] {
                switch (button) {
                case TDBNavigator::Next:
                    if (ds->row() + 1 < ds->recordCount())
                        ds->next();
                    else
                        ds->prior();
                    break;
                case TDBNavigator::Edit: ds->edit(); break;
                case TDBNavigator::Post:
                    if (ds->inEditMode())
                        ds->post();
                    break;
                case TDBNavigator::Cancel:
                    if (ds->inEditMode())
                        ds->cancel();
                    break;
                case TDBNavigator::Refresh:
                    if (!ds->inEditMode())
                        ds->refresh();
                    break;
                default: break;
                }
            });
        }
        settle();
    }

    // The dataset a move starts from: the top of its master links.
    static db::Dataset *rootOf(db::Dataset *ds)
    {
        for (int depth = 0; depth < 8; ++depth) {
            auto *table = qobject_cast<db::Table *>(ds);
            if (!table || !table->masterSource() || !table->masterSource()->active())
                break;
            ds = table->masterSource();
        }
        return ds;
    }

    // The boxes and grid columns of the window, new ones added, and each
    // looked at as it is after `step`.
    void observe(QWidget *window, const QString &windowName, const QString &step)
    {
        if (!window)
            return;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            db::Dataset *ds = nullptr;
            QString field;
            // a box the window hid itself is no box a user can type into
            if (!boundField(w, ds, field) || w->isHidden())
                continue;
            auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Box &b) { return b.widget == w; });
            if (it == boxes.end()) {
                const QString control = w->objectName().isEmpty()
                                            ? QString(w->metaObject()->className()) + " over " + field
                                            : w->objectName();
                boxes.push_back({w, windowName + "." + control, ds, field});
                it = boxes.end() - 1;
            }
            Box &b = *it;
            b.dataset = ds, b.field = field;
            b.whyNot = unreadable(ds, field);
            if (!b.whyNot.isEmpty())
                continue;
            b.reached = true;
            b.owned = b.owned || programOwned(*ds, field);
            (b.readOnly() ? b.readOnlyAt : b.writableAt) << step;
        }
        for (QTableView *grid : window->findChildren<QTableView *>()) {
            auto *model = qobject_cast<ui::DatasetModel *>(grid->model());
            if (!model) {
                gridsOfOtherModels.insert(grid);
                continue;
            }
            db::Dataset &ds = model->dataset();
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString field = model->column(c).field;
                auto it = std::find_if(columns.begin(), columns.end(),
                                       [&](const Column &k) { return k.grid == grid && k.column == c; });
                if (it == columns.end()) {
                    const QString caption = model->column(c).caption.trimmed();
                    columns.push_back({grid, model, c,
                                       windowName + "." + grid->objectName() + "[" +
                                           (caption.isEmpty() ? field : caption) + "]",
                                       field});
                    it = columns.end() - 1;
                }
                Column &k = *it;
                k.whyNot = unreadable(&ds, field);
                // a column the grid works out itself is over no field: nothing to type into
                if (ds.active() && ds.row() >= 0 && !ds.findField(field))
                    k.whyNot.clear();
                if (!k.whyNot.isEmpty())
                    continue;
                k.reached = true;
                k.owned = k.owned || programOwned(ds, field);
                const QModelIndex cell = model->index(std::max(0, ds.row()), c);
                if (cell.isValid() && (model->flags(cell) & Qt::ItemIsEditable))
                    k.editableAt << step;
            }
        }
    }

    // Shows every page of the window's tab widgets once, so that the grids
    // and boxes of its pages open, looking at each.
    void showEveryPage(const QPointer<QWidget> &window, const QString &windowName)
    {
        if (!window)
            return;
        // Guarded before the first page is shown: showing a page may close a
        // window or rebuild a page, and a tab widget deleted by an earlier
        // page must not be reached through a stale pointer.
        QList<QPointer<QTabWidget>> all;
        for (QTabWidget *t : window->findChildren<QTabWidget *>())
            all.append(t);
        for (const QPointer<QTabWidget> &tabs : all) {
            if (!window)
                break;
            if (!tabs)
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; window && tabs && i < tabs->count(); ++i) {
                answerEvery(ui::No);
                if (!tabs->isTabEnabled(i))
                    continue;
                const QString page = tabs->tabText(i).remove('&');
                tabs->setCurrentIndex(i);
                settle();
                if (!window)
                    break;
                observe(window, windowName, "showing the page \"" + page + "\"");
            }
            if (window && tabs)
                tabs->setCurrentIndex(was);
            settle();
        }
    }

    // Types and pastes into a control as a user does: keys for an editor, a
    // click and the space bar for a check box, the arrow keys for a drop-down.
    static void typeInto(const Box &s)
    {
        QWidget *w = s.widget.data();
        const db::Field *f = s.dataset->findField(s.field);
        const QString keys = f && f->isNumeric() ? QStringLiteral("777") : f && f->isDateTime() ? "01012031" : "P";
        if (auto *c = qobject_cast<TDBCheckBox *>(w)) {
            QTest::mouseClick(c, Qt::LeftButton);
            QTest::keyClick(c, Qt::Key_Space);
            return;
        }
        if (auto *k = qobject_cast<TDBCodeCombo *>(w)) {
            k->setFocus();
            QTest::keyClick(k, Qt::Key_Down);
            QTest::keyClick(k, Qt::Key_Up);
            return;
        }
        QWidget *target = w;
        if (auto *l = qobject_cast<TLookupComboDg *>(w))
            target = l->edit();
        target->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(target))
            e->selectAll();
        QTest::keyClicks(target, keys);
        QApplication::clipboard()->setText(keys);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        if (auto *l = qobject_cast<TLookupComboDg *>(w))
            l->UpdateRecord();
    }

    // Keys, a paste and a value set through the grid into a program column's
    // cell of the current row: whether any of them opened an editor or was
    // taken by the grid's model.
    static QString typeIntoCell(const Column &k)
    {
        QTableView &grid = *k.grid;
        db::Dataset &ds = k.model->dataset();
        const QModelIndex cell = k.model->index(std::max(0, ds.row()), k.column);
        if (!cell.isValid())
            return QString();
        QStringList taken;
        if (!grid.isColumnHidden(k.column) && grid.isVisible()) {
            if (openCell(grid, cell))
                taken << "a double click opens an editor";
            grid.setCurrentIndex(cell);
            QTest::keyClick(&grid, Qt::Key_F2);
            QTest::keyClicks(&grid, "7");
            QApplication::clipboard()->setText("7");
            QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
            for (QLineEdit *e : grid.viewport()->findChildren<QLineEdit *>())
                if (!e->isHidden())
                    taken << "keys open an editor";
            ui::UpdatePendingEditors(&grid);
            grid.setCurrentIndex(QModelIndex());
        }
        bool set = false;
        ui::RunGuarded([&] { set = k.model->setData(cell, "7", Qt::EditRole); });
        if (set)
            taken << "the grid takes a value set in its cell";
        return taken.join(", ");
    }

    std::vector<Box> boxes;
    std::vector<Column> columns;
    std::set<QTableView *> gridsOfOtherModels;
};

TEST_F(DisplayOnlyEveryWindow, ABoxThatOnlyShowsAndAProgramColumnTakeNoKeyOnAnyRecord)
{
    QStringList faults, unreached;
    std::set<QString> checked, checkedColumns, openedWindows;
    int windows = 0;
    ModalCloser closer;
    for (const FeatureCommand *c : windowCommands(WindowsOf::Every)) {
        SCOPED_TRACE(c->handler);
        QString name = c->className;
        answerEvery(ui::No);
        QPointer<QWidget> w = openWindow(*c);
        settle();
        if (!w) {
            unreached << name + " (its command opened nothing)";
            continue;
        }
        ++windows;
        // two held documents of the window's kind, each with a line of P1
        if (auto *document = qobject_cast<TfrmStkMain *>(w.data())) {
            name += " (" + document->dm().kind().letter + ")";
            for (int n = 0; n < 2; ++n)
                giveDocument(*document);
        }
        // a window over a table the walk's databases leave empty gets two
        // records made through it, Insert, every field a save needs, Post,
        // so its boxes are walked on a record and on a move between two
        else if (auto [nav, table] = tableNavigatorOf(w); nav && table->isEmpty()) {
            for (int n = 0; n < 2 && w; ++n) {
                answerEvery(ui::Yes);
                ui::RunGuarded([&] { nav->BtnClick(TDBNavigator::Insert); });
                if (!table->inEditMode())
                    break;
                ui::RunGuarded([&] { testsupport::FillEmptyFields(*table); });
                ui::RunGuarded([&] { nav->BtnClick(TDBNavigator::Post); });
                if (table->inEditMode())
                    ui::RunGuarded([&] { table->cancel(); });
                settle();
            }
            answerEvery(ui::No);
        }
        openedWindows.insert(name);
        const size_t firstBox = boxes.size(), firstColumn = columns.size();
        observe(w, name, "opening the window");
        showEveryPage(w, name);

        // every step on every dataset the boxes and columns show
        std::vector<QPointer<db::Dataset>> datasets;
        const auto addDataset = [&](db::Dataset *ds) {
            if (ds && std::find(datasets.begin(), datasets.end(), ds) == datasets.end())
                datasets.push_back(ds);
        };
        for (size_t i = firstBox; i < boxes.size(); ++i)
            addDataset(boxes[i].dataset);
        for (size_t i = firstColumn; i < columns.size(); ++i)
            if (columns[i].model)
                addDataset(&columns[i].model->dataset());
        for (const QPointer<db::Dataset> &ds : datasets) {
            if (!w || !ds)
                break;
            act(w, rootOf(ds), TDBNavigator::Next);
            observe(w, name, "moving to another record");
            act(w, ds, TDBNavigator::Next);
            observe(w, name, "moving to another record");
            act(w, ds, TDBNavigator::Edit);
            observe(w, name, "Edit");
            act(w, ds, TDBNavigator::Cancel);
            observe(w, name, "Cancel");
            act(w, ds, TDBNavigator::Refresh);
            observe(w, name, "a refresh");
        }

        // keys and a paste into each box that only shows, its record in
        // edit and saved
        for (size_t i = firstBox; i < boxes.size(); ++i) {
            const Box &s = boxes[i];
            if (!s.reached || !s.displayOnly())
                continue;
            if (!w || !s.widget || !s.dataset || !s.dataset->active() || s.dataset->row() < 0)
                continue;
            db::Dataset &ds = *s.dataset;
            act(w, &ds, TDBNavigator::Refresh);
            const QVariant before = ds.fieldByName(s.field).value();
            const int row = ds.row();
            act(w, &ds, TDBNavigator::Edit);
            if (!s.widget)
                continue;
            typeInto(s);
            settle();
            answerEvery(ui::No);
            ui::UpdatePendingEditors(w);
            act(w, &ds, TDBNavigator::Post);
            act(w, &ds, TDBNavigator::Cancel);
            act(w, &ds, TDBNavigator::Refresh);
            if (!w || !s.dataset || !ds.active())
                continue;
            checked.insert(s.name);
            if (ds.row() == row && ds.row() >= 0) {
                const QVariant after = ds.fieldByName(s.field).value();
                if (after != before && !(after.isNull() && before.isNull()))
                    faults << s.name + " (" + s.field + ") saved " + after.toString() + " over " + before.toString();
            }
        }
        // keys, a paste and a value set through the grid into each program
        // column's cell, the row saved
        for (size_t i = firstColumn; i < columns.size(); ++i) {
            const Column &k = columns[i];
            if (!k.reached || !k.owned || !w || !k.grid || !k.model)
                continue;
            db::Dataset &ds = k.model->dataset();
            if (!ds.active() || ds.row() < 0)
                continue;
            act(w, &ds, TDBNavigator::Refresh);
            const QVariant before = ds.fieldByName(k.field).value();
            const int row = ds.row();
            const QString taken = typeIntoCell(k);
            if (!taken.isEmpty())
                faults << k.name + " (" + k.field + "): " + taken;
            settle();
            answerEvery(ui::No);
            act(w, &ds, TDBNavigator::Post);
            act(w, &ds, TDBNavigator::Cancel);
            act(w, &ds, TDBNavigator::Refresh);
            if (!w || !k.model || !ds.active())
                continue;
            checkedColumns.insert(k.name);
            if (ds.row() == row && ds.row() >= 0) {
                const QVariant after = ds.fieldByName(k.field).value();
                if (after != before && !(after.isNull() && before.isNull()))
                    faults << k.name + " (" + k.field + ") saved " + after.toString() + " over " + before.toString();
            }
        }

        answerEvery(ui::No);
        closeWindow(*c, w);
    }

    // what the walk saw of each box and column
    int boxesReached = 0, columnsReached = 0, ownedColumns = 0;
    for (const Box &b : boxes) {
        if (!b.reached) {
            unreached << b.name + " (" + b.whyNot + ")";
            continue;
        }
        ++boxesReached;
        if (b.displayOnly() && !b.writableAt.isEmpty())
            faults << b.name + " (" + b.field + ") takes keys after " + b.writableAt.front() +
                          (b.owned ? QStringLiteral(", a column the program owns")
                                   : ", read-only after " + b.readOnlyAt.front());
    }
    for (const Column &k : columns) {
        if (!k.reached) {
            unreached << k.name + " (" + k.whyNot + ")";
            continue;
        }
        ++columnsReached;
        if (!k.owned)
            continue;
        ++ownedColumns;
        if (!k.editableAt.isEmpty())
            faults << k.name + " (" + k.field + "), a column the program owns, is editable after " +
                          k.editableAt.front();
    }
    // each left out on purpose says why; one reached again comes off the list
    QStringList notLeftOut;
    for (const QString &u : unreached)
        if (!leftOut().count(windowOf(u)))
            notLeftOut << u;
    for (const auto &[window, reason] : leftOut()) {
        const bool stillUnreached =
            std::any_of(unreached.begin(), unreached.end(), [&](const QString &u) { return windowOf(u) == window; });
        // an entry reached only at times stays until the walk reaches it every time
        if (reason.contains(QLatin1String("at times")))
            continue;
        EXPECT_TRUE(stillUnreached) << window.toStdString() << " is reached whole now (" << reason.toStdString()
                                    << "): take it off the list";
    }
    for (const QString &u : qEnvironmentVariableIsSet("DRAVLIN_WALK_ALL") ? unreached : notLeftOut)
        std::printf("[ unreached ] %s\n", qPrintable(u));
    std::printf("[ walk ] %d windows, %d boxes reached (%zu only showing checked), %d grid columns reached"
                " (%d over program columns, %zu checked), %zu grids over no dataset, %zu left out\n",
                windows, boxesReached, checked.size(), columnsReached, ownedColumns, checkedColumns.size(),
                gridsOfOtherModels.size(), leftOut().size());

    EXPECT_GT(windows, 40);
    // the examples the rule was found by are among those checked
    for (const char *example :
         {"TfrmStock.edBalance", "TfrmStock.edAvgCost", "TfrmStock.DBEdit35", "TfrmStockTake (T).DBEdit9",
          "TfrmStockTake (T).DBEdit4", "TfrmStockTake (T).DBEdit10", "TfrmStockTake (T).DBEdit7",
          "TfrmStockTake (T).DBEdit6"})
        EXPECT_TRUE(checked.count(example)) << example;
    EXPECT_GT(checked.size(), 100u);
    for (const char *example : {"TfrmPurchase (P).wwDBGrid2[Sent Qty]", "TfrmPurchase (P).wwDBGrid2[Due Qty]",
                                "TfrmStockTake (T).wwDBGrid2[#No.]", "TfrmStockTake (T).wwDBGrid2[Barcode]",
                                "TfrmQuotation (Q).wwDBGrid2[Sent Qty]", "TfrmSalesOrder (S).wwDBGrid2[Due Qty]"})
        EXPECT_TRUE(checkedColumns.count(example)) << example;
    EXPECT_GT(ownedColumns, 25);
    EXPECT_EQ(notLeftOut, QStringList());
    EXPECT_EQ(faults, QStringList());
}

} // namespace
