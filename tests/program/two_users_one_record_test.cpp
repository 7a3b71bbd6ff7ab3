// Two users on one record, over every record window the main window opens:
// each window whose navigator keeps a table (every master, the item window,
// users, vouchers, promotions ...; not the documents) is opened twice, as two workstations
// would, on the same record. The first saves a new text into a field the
// window lets the user type; the second, whose window read the record before
// that save, saves another text into the same field: it is refused in the
// program's words, its edit stays for the user to see, the first user's
// value is what the database holds, and a Cancel shows it.
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "shell/frm_FileMain.h"
#include "tests/support/EveryWindow.h"
#include "tests/support/FillEmptyFields.h"

#include <QTableView>
#include <QTest>

namespace {

class TwoUsersOneRecord : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        grant({"CHGMAS", "DELMAS"});
        AddItemP1(env, 50);
        showMainWindow();
    }

    // The navigator of a window over a table, and that table.
    static TDBNavigator *navigatorOf(QWidget *w, db::Table **table)
    {
        for (TDBNavigator *n : w->findChildren<TDBNavigator *>()) {
            auto *t = qobject_cast<db::Table *>(n->dataSource());
            if (t && t->active() && !n->readOnly() && n->button(TDBNavigator::Post)) {
                *table = t;
                return n;
            }
        }
        return nullptr;
    }

    // A text field of the table the window lets the user type: a box of
    // the window bound to it, or an editable column of its grid. M_DESC
    // first, as most records have one.
    static QStringList typedFields(QWidget *w, db::Table &t)
    {
        const QStringList key = t.primaryKey();
        const auto fits = [&](const QString &name) {
            const db::Field *f = t.findField(name);
            return f && f->isData() && !f->readOnly() && f->type() == QMetaType::QString && f->size() >= 6 &&
                   !key.contains(f->name());
        };
        QStringList candidates;
        for (TDBEdit *e : w->findChildren<TDBEdit *>())
            if (e->dataSource() == &t && !e->isReadOnly() && fits(e->dataField().toUpper()))
                candidates << e->dataField().toUpper();
        for (QTableView *g : w->findChildren<QTableView *>()) {
            auto *model = qobject_cast<ui::DatasetModel *>(g->model());
            if (!model || &model->dataset() != &t || g->editTriggers() == QAbstractItemView::NoEditTriggers)
                continue;
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->fieldIndex(c) >= 0 && model->column(c).editor != ui::EditorKind::ReadOnly &&
                    fits(t.field(model->fieldIndex(c)).name()))
                    candidates << t.field(model->fieldIndex(c)).name();
        }
        if (candidates.contains("M_DESC"))
            candidates.prepend("M_DESC");
        candidates.removeDuplicates();
        return candidates;
    }

    // A first record for a window whose table has none, made through the
    // window as a user makes one: Insert, a value in each field a save
    // needs, Save.
    void addRecord(TDBNavigator &nav, db::Table &t)
    {
        answerEvery(ui::Yes);   // a save's confirmation
        nav.BtnClick(TDBNavigator::Insert);
        if (!t.inEditMode())
            return;
        testsupport::FillEmptyFields(t);
        nav.BtnClick(TDBNavigator::Post);
        if (t.inEditMode())
            ui::RunGuarded([&] { t.cancel(); });
        settle();
    }

    // One user's save of `text` into the field through the window: Edit,
    // the text typed into the field's box (or set as its grid cell sets it),
    // Save.
    static void save(QWidget *w, TDBNavigator &nav, db::Table &t, const QString &field, const QString &text)
    {
        nav.BtnClick(TDBNavigator::Edit);
        TDBEdit *box = nullptr;
        for (TDBEdit *e : w->findChildren<TDBEdit *>())
            if (e->dataSource() == &t && e->dataField().compare(field, Qt::CaseInsensitive) == 0 && !e->isReadOnly())
                box = e;
        if (box) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
        } else {
            ui::RunGuarded([&] { t.fieldByName(field).setText(text); });
        }
        nav.BtnClick(TDBNavigator::Post);
        settle();
    }

    static QVariantList keyOf(db::Table &t)
    {
        QVariantList key;
        for (const QString &k : t.primaryKey())
            key << t.fieldByName(k).asVariant();
        return key;
    }

    QVariant stored(db::Table &t, const QString &field, const QVariantList &key)
    {
        QStringList where;
        for (const QString &k : t.primaryKey())
            where << k + " = ?";
        return db::scalar(t.connection(),
                          "SELECT " + field + " FROM " + t.tableName() + " WHERE " + where.join(" AND "), key);
    }
};

TEST_F(TwoUsersOneRecord, EveryRecordWindowRefusesTheSecondSaveOfOneField)
{
    QStringList faults, raced, skipped;
    ModalCloser closer;
    for (const FeatureCommand *command : windowCommands(WindowsOf::Children)) {
        const FeatureCommand &c = *command;
        const QString name = c.className;
        SCOPED_TRACE(name.toStdString());
        env.dialogs().clear();
        answerEvery(ui::Yes);
        // the first workstation's window, as the main window opens it
        QPointer<QWidget> first = window->RunCommand(c.handler);
        settle();
        db::Table *t1 = nullptr;
        // (a document's header is written by the document layer, under the
        // document's own status rule, and raced by the document tests)
        TDBNavigator *nav1 = first && !qobject_cast<TfrmStkMain *>(first.data()) ? navigatorOf(first, &t1) : nullptr;
        if (!nav1) {
            skipped << name + (first ? " (no navigator over a table)" : " (not opened)");
            window->CloseAllForm1Click();
            settle();
            continue;
        }
        const QStringList fields = typedFields(first, *t1);
        if (fields.isEmpty()) {
            skipped << name + " (no text field to type)";
            window->CloseAllForm1Click();
            settle();
            continue;
        }
        if (t1->isEmpty())
            addRecord(*nav1, *t1);
        if (t1->isEmpty() || t1->inEditMode()) {
            faults << name + ": no record to race on (" + env.dialogs().texts().join(" | ") + ")";
            window->CloseAllForm1Click();
            settle();
            continue;
        }
        const QVariantList key = keyOf(*t1);
        const QString table = t1->tableName();

        // the second workstation's window reads the same record
        // (its connections are the first window's: each of its writes
        // commits by itself, as another workstation's does)
        QPointer<QWidget> second = FindFeature(c.className)();
        const auto dropSecond = [&] {
            if (second)
                delete second.data();
        };
        db::Table *t2 = nullptr;
        TDBNavigator *nav2 = second ? navigatorOf(second, &t2) : nullptr;
        if (!nav2 || t2->tableName() != table ||
            !t2->locate(t2->primaryKey().join(";"), key)) {
            faults << name + ": a second window on the record could not be opened";
            dropSecond();
            window->CloseAllForm1Click();
            settle();
            continue;
        }
        second->show();
        settle();

        // the first field whose typed text the window saves as typed (a
        // box may take only codes of a list)
        QString field, mine, theirs;
        for (const QString &candidate : fields) {
            const int width = t1->fieldByName(candidate).size();
            mine = QStringLiteral("FIRST SAVE").left(width);
            env.dialogs().clear();
            answerEvery(ui::Yes);
            save(first, *nav1, *t1, candidate, mine);
            if (t1->inEditMode())
                ui::RunGuarded([&] { nav1->BtnClick(TDBNavigator::Cancel); });
            if (stored(*t1, candidate, key).toString().trimmed() == mine) {
                field = candidate;
                theirs = QStringLiteral("SECOND SAVE").left(width);
                break;
            }
        }
        if (field.isEmpty()) {
            faults << name + ": no first save of " + fields.join("/") + " went through (" +
                          env.dialogs().texts().join(" | ") + ")";
        } else {
            raced << name + "." + field;
            env.dialogs().clear();
            answerEvery(ui::Yes);
            save(second, *nav2, *t2, field, theirs);
            const QString now = stored(*t1, field, key).toString().trimmed();
            if (now != mine)
                faults << name + ": " + table + "." + field + " holds '" + now + "', the first save's '" + mine +
                              "' is lost";
            if (!env.dialogs().texts().contains(db::RecordChangedText))
                faults << name + ": the second save was not refused in the program's words (" +
                              env.dialogs().texts().join(" | ") + ")";
            if (!t2->inEditMode() || t2->fieldByName(field).asString().trimmed() != theirs)
                faults << name + ": the refused edit is not kept for the user to see";
            ui::RunGuarded([&] { nav2->BtnClick(TDBNavigator::Cancel); });
            if (t2->fieldByName(field).asString().trimmed() != mine)
                faults << name + ": after Cancel the second window shows '" + t2->fieldByName(field).asString() +
                              "', not the record as saved";
        }
        answerEvery(ui::Yes);
        if (t2->inEditMode())
            ui::RunGuarded([&] { t2->cancel(); });
        dropSecond();
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    // the masters of the issue are among the windows raced
    for (const char *w : {"TfrmCustomer", "TfrmSupplierN", "TfrmStore", "TfrmStoreGroup", "TfrmPayment",
                          "TfrmDiscount", "TfrmPriceLevel", "TfrmShift", "TfrmForex", "TfrmCustomerClass",
                          "TfrmVoucher", "TfrmUserGroup", "TfrmUser", "TfrmStock"})
        EXPECT_FALSE(raced.filter(QString(w) + ".").isEmpty()) << w << " was not raced: " << raced.join(", ").toStdString() << "; "
                                                    << skipped.join(", ").toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

} // namespace
