// Every data-aware control of every window the main window opens that is
// read-only when the window opens (a box that only shows: a status, a
// balance, a sum, a stamp) stays read-only as the user works the window:
// after moving to another record (the window's master record too), Edit,
// Cancel and a refresh. Keys typed into it then, with its record in edit and
// saved, change nothing in the database. A document window has two held
// documents with a line each; the item window two items with balances.
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Guard.h"
#include "shell/LookCboDlg2.h"
#include "tests/support/EveryWindow.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <set>

namespace {

// One data-aware control as the test sees it, whatever its class.
struct Shown {
    QPointer<QWidget> widget;
    QString name;                  // window.control
    QPointer<db::Dataset> dataset;
    QString field;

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
        return false;
    }
};

// The data-aware controls of a window on an open dataset.
std::vector<Shown> shownControls(QWidget *window, const QString &windowName)
{
    std::vector<Shown> out;
    const auto add = [&](QWidget *w, db::Dataset *ds, const QString &field) {
        if (ds && ds->active() && !field.isEmpty() && ds->findField(field))
            out.push_back({w, windowName + "." + w->objectName(), ds, field});
    };
    for (TDBEdit *e : window->findChildren<TDBEdit *>())
        add(e, e->dataSource(), e->dataField());
    for (TDBMemo *m : window->findChildren<TDBMemo *>())
        add(m, m->dataSource(), m->dataField());
    for (TDBDateEdit *d : window->findChildren<TDBDateEdit *>())
        add(d, d->dataSource(), d->dataField());
    for (TDBCheckBox *c : window->findChildren<TDBCheckBox *>())
        add(c, c->dataSource(), c->dataField());
    for (TLookupComboDg *l : window->findChildren<TLookupComboDg *>())
        add(l, l->DataSource(), l->DataField());
    return out;
}

// The dataset a move starts from: the top of its master links.
db::Dataset *rootOf(db::Dataset *ds)
{
    for (int depth = 0; depth < 8; ++depth) {
        auto *table = qobject_cast<db::Table *>(ds);
        if (!table || !table->masterSource() || !table->masterSource()->active())
            break;
        ds = table->masterSource();
    }
    return ds;
}

class DisplayOnlyEveryWindow : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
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

    // Types into a control as a user does: keys for an editor, a click and
    // the space bar for a check box.
    static void typeInto(const Shown &s)
    {
        QWidget *w = s.widget.data();
        const db::Field *f = s.dataset->findField(s.field);
        const QString keys = f && f->isNumeric() ? QStringLiteral("777") : f && f->isDateTime() ? "01012031" : "P";
        if (auto *c = qobject_cast<TDBCheckBox *>(w)) {
            QTest::mouseClick(c, Qt::LeftButton);
            QTest::keyClick(c, Qt::Key_Space);
            return;
        }
        QWidget *target = w;
        if (auto *l = qobject_cast<TLookupComboDg *>(w))
            target = l->edit();
        target->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(target))
            e->selectAll();
        QTest::keyClicks(target, keys);
        if (auto *l = qobject_cast<TLookupComboDg *>(w))
            l->UpdateRecord();
    }

    // The windows' own checks, shown and counted.
    QStringList faults;
    std::set<QString> checked;
};

TEST_F(DisplayOnlyEveryWindow, ABoxThatOnlyShowsStaysSoAndTakesNoKey)
{
    int windows = 0;
    ModalCloser closer;
    for (const FeatureCommand *c : windowCommands(WindowsOf::Every)) {
        SCOPED_TRACE(c->handler);
        const QString name = c->className;
        answerEvery(ui::No);
        QPointer<QWidget> w = openWindow(*c);
        // the boxes read-only as the window shows its record (a box with no
        // record to show takes the first key of a new one), as it is made
        // and once its first events have run
        std::vector<Shown> shown;
        const auto collect = [&] {
            if (!w)
                return;
            for (const Shown &s : shownControls(w, name))
                if (s.readOnly() && s.dataset->row() >= 0 &&
                    std::none_of(shown.begin(), shown.end(), [&](const Shown &o) { return o.widget == s.widget; }))
                    shown.push_back(s);
        };
        collect();
        settle();
        if (!w)
            continue;
        ++windows;
        // two held documents of the window's kind, each with a line of P1
        if (auto *document = qobject_cast<TfrmStkMain *>(w.data()))
            for (int n = 0; n < 2; ++n)
                giveDocument(*document);
        collect();
        std::vector<QPointer<db::Dataset>> datasets;
        for (const Shown &s : shown)
            if (std::find(datasets.begin(), datasets.end(), s.dataset) == datasets.end())
                datasets.push_back(s.dataset);
        std::set<QString> failed;
        const auto check = [&](const QString &step) {
            for (const Shown &s : shown)
                if (s.widget && !s.readOnly() && failed.insert(s.name).second)
                    faults << s.name + " (" + s.field + ") takes keys after " + step;
        };
        for (const QPointer<db::Dataset> &ds : datasets) {
            if (!w || !ds)
                break;
            act(w, rootOf(ds), TDBNavigator::Next);
            check("moving to another record");
            act(w, ds, TDBNavigator::Next);
            check("moving to another record");
            act(w, ds, TDBNavigator::Edit);
            check("Edit");
            act(w, ds, TDBNavigator::Cancel);
            check("Cancel");
            act(w, ds, TDBNavigator::Refresh);
            check("a refresh");
        }

        // keys typed into each, its record in edit and saved
        for (const Shown &s : shown) {
            if (!w || !s.widget || !s.dataset || !s.dataset->active() || s.dataset->row() < 0)
                continue;
            db::Dataset &ds = *s.dataset;
            act(w, &ds, TDBNavigator::Refresh);
            const QVariant before = ds.fieldByName(s.field).value();
            const int row = ds.row();
            act(w, &ds, TDBNavigator::Edit);
            if (!s.widget)
                break;
            typeInto(s);
            settle();
            answerEvery(ui::No);
            ui::UpdatePendingEditors(w);
            act(w, &ds, TDBNavigator::Post);
            act(w, &ds, TDBNavigator::Cancel);
            act(w, &ds, TDBNavigator::Refresh);
            if (!w || !s.dataset || !ds.active())
                break;
            checked.insert(s.name);
            if (ds.row() == row && ds.row() >= 0) {
                const QVariant after = ds.fieldByName(s.field).value();
                if (after != before && !(after.isNull() && before.isNull()))
                    faults << s.name + " (" + s.field + ") saved " + after.toString() + " over " + before.toString();
            }
        }

        answerEvery(ui::No);
        closeWindow(*c, w);
    }
    EXPECT_GT(windows, 40);
    // the examples the rule was found by are among the boxes checked
    for (const char *example :
         {"TfrmStock.edBalance", "TfrmStock.edAvgCost", "TfrmStock.DBEdit35", "TfrmStockTake.DBEdit9",
          "TfrmStockTake.DBEdit4", "TfrmStockTake.DBEdit10", "TfrmStockTake.DBEdit7"})
        EXPECT_TRUE(checked.count(example)) << example;
    EXPECT_GT(checked.size(), 100u);
    EXPECT_EQ(faults, QStringList());
}

} // namespace
