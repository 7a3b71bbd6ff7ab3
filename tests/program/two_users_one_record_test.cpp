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
#include "tests/support/StoredRows.h"

#include <QMap>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <iostream>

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
    static QStringList typedFields(QWidget *w, db::Table &t, bool numbers = false)
    {
        const QStringList key = t.primaryKey();
        const auto fits = [&](const QString &name) {
            const db::Field *f = t.findField(name);
            if (!f || !f->isData() || f->readOnly() || key.contains(f->name()))
                return false;
            if (f->type() == QMetaType::QString)
                return f->size() >= 6;
            return numbers && (f->type() == QMetaType::Double || f->type() == QMetaType::Int ||
                               f->type() == QMetaType::LongLong);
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

    // What is stored in the databases and INI files, and what a second save
    // undid of the first's.
    using Snapshot = testsupport::StoredRows;
    Snapshot snapshot() { return testsupport::ReadStoredRows(env); }
    static QStringList undone(const Snapshot &before, const Snapshot &first, const Snapshot &second)
    {
        return testsupport::UndoneBetween(before, first, second);
    }

    // What a walk could not race, each named with where it is raced instead
    // or why it is not: a skip not declared here fails the test, and so
    // does a declaration the walk no longer needs.
    static QStringList undeclared(const QStringList &skipped, const QMap<QString, QString> &declared)
    {
        QStringList out;
        QSet<QString> names;
        for (const QString &s : skipped) {
            const QString name = s.left(s.indexOf(" ("));
            names.insert(name);
            if (!declared.contains(name))
                out << s;
        }
        for (auto d = declared.cbegin(); d != declared.cend(); ++d)
            if (!names.contains(d.key()))
                out << d.key() + " is declared not raced (" + d.value() + ") but the walk raced it";
        return out;
    }
    static const QMap<QString, QString> &notWalked()
    {
        static const QMap<QString, QString> reasons = [] {
            QMap<QString, QString> m;
            const QString document = "a document window: its header and lines are written by the document layer "
                                     "under the document's status rule (PostingHeaderRace races a header against a "
                                     "posting; DocumentTwoUsers races a header field and a line's quantity saved "
                                     "by two workstations in every kind)";
            for (const char *w : {"TfrmQuotation", "TfrmSalesOrder", "TfrmDelivery", "TfrmPurchase", "TfrmReceiving",
                                  "TfrmReturn", "TfrmSupplierRetrun", "TfrmAdjustment", "TfrmTransferOut",
                                  "TfrmProduction", "TfrmStockTake"})
                m.insert(w, document);
            for (const char *w : {"TdlgStkUpdate", "TdlgStkTAKEProcess", "TdlgStkMthProcess", "TdlgStkYrProcess"})
                m.insert(w, "a run over the stock, no record save");
            m.insert("TdlgSystemSetup", "a modal dialog: writes only the keys changed (SystemSetupTest)");
            m.insert("TdlgStockSetup",
                     "a modal dialog: raced by StockSetupTest.ConfirmingWritesOnlyWhatTheUserChanged");
            m.insert("TfrmStoreExpenses", "settings raced by StoreExpensesTest.TwoWindowsSavingSettingsKeepEachOthers"
                                          "Changes; its rows are typed in a tree grid with no navigator");
            return m;
        }();
        return reasons;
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
    // a window the walk could not race is named, not left out
    QMap<QString, QString> declared = notWalked();
    for (const char *w : {"TfrmEmployeeReport", "TfrmPointChange", "TfrmBL"})
        declared.insert(w, "no text field: its numbers are raced by WhatASaveWritesBeyondItsRecordIsKeptFromAStaleSave");
    const QStringList missed = undeclared(skipped, declared);
    EXPECT_TRUE(missed.isEmpty()) << "not raced: " << missed.join("\n").toStdString();
}

// What a save writes beyond its record (a mirror of the item's cost into the
// balance rows, a store's copy in the supplier master, a level row's levels
// in the balance row, log rows) is written on what its user saw, as the
// record is. Over every record window and every table a navigator of it
// saves (the record and its sub-grids): the first workstation saves each
// field the window lets the user type but one, a save each; the second,
// whose window read the record before, saves that one. Its save merges or
// is refused in the program's words, and nothing the first's saves wrote,
// anywhere in the databases, is put back as it was before them. A window
// or table the walk cannot race is a failure naming it.
TEST_F(TwoUsersOneRecord, WhatASaveWritesBeyondItsRecordIsKeptFromAStaleSave)
{
    // the switches under which a record's save writes beyond its row
    env.writeFile("Setup.ini", "[GENERAL]\r\nCOST_METHOD=LATEST\r\nUPDATE_AVERAGE_COST=T\r\n");
    writeRegister("[STORE]\r\nCOPY_STORE_TO_SUPPLIER=T\r\n");
    const QString costMethod = COST_METHOD;
    COST_METHOD = "LATEST";
    // the store S01's copy in the supplier master
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_REMARK) VALUES ('S01', 'Store S01', 'POS_STORE')");
    // P1's level row of the store S01, mirrored into its balance row
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_STOCK_REORD (M_PLULINKID, M_STORE, M_ORDQTY, M_NORMLEVL, M_MINLEVEL,"
                               " M_MAXLEVEL) VALUES ('P1-1', 'S01', 1, 2, 3, 4)");
    db::exec(env.db("POSSTK"), "UPDATE STK_MOVEMENT SET M_ORDQTY = 1, M_NORMLEVL = 2, M_MINLEVEL = 3, M_MAXLEVEL = 4,"
                               " S_AVGCOST = 2");

    QStringList faults, raced, skipped;
    ModalCloser closer;
    for (const FeatureCommand *command : windowCommands(WindowsOf::Children)) {
        const FeatureCommand &c = *command;
        const QString name = c.className;
        SCOPED_TRACE(name.toStdString());
        env.dialogs().clear();
        answerEvery(ui::Yes);
        QPointer<QWidget> first = window->RunCommand(c.handler);
        settle();
        std::vector<std::pair<TDBNavigator *, db::Table *>> saves;
        if (first && !qobject_cast<TfrmStkMain *>(first.data()))
            for (TDBNavigator *n : first->findChildren<TDBNavigator *>()) {
                auto *t = qobject_cast<db::Table *>(n->dataSource());
                if (t && t->active() && !n->readOnly() && n->button(TDBNavigator::Post) && !n->objectName().isEmpty())
                    saves.emplace_back(n, t);
            }
        if (saves.empty())
            skipped << name + (first ? (qobject_cast<TfrmStkMain *>(first.data()) ? " (a document window)"
                                                                                    : " (no navigator over a table)")
                                     : " (not opened)");
        for (auto [nav1, t1] : saves) {
            const QString what = name + "." + nav1->objectName();
            const QStringList fields = typedFields(first, *t1, true);
            if (fields.isEmpty()) {
                skipped << what + " (no field to type)";
                continue;
            }
            if (t1->isEmpty())
                addRecord(*nav1, *t1);
            if (t1->isEmpty() || t1->inEditMode()) {
                skipped << what + " (no record)";
                if (t1->inEditMode())
                    ui::RunGuarded([&] { t1->cancel(); });
                continue;
            }
            const QVariantList key = keyOf(*t1);
            QPointer<QWidget> second = FindFeature(c.className)();
            auto *nav2 = second ? second->findChild<TDBNavigator *>(nav1->objectName()) : nullptr;
            auto *t2 = nav2 ? qobject_cast<db::Table *>(nav2->dataSource()) : nullptr;
            if (!t2 || !t2->active() || t2->tableName() != t1->tableName() ||
                !t2->locate(t2->primaryKey().join(";"), key)) {
                skipped << what + " (a second window on the record could not be opened)";
                delete second.data();
                continue;
            }
            second->show();
            settle();

            // the second's field: a text no field rule works anything out
            // from (a save that merges runs its handlers on the stale copy),
            // a description first (free text every window takes)
            QString last = fields.last();
            int rank = 0;
            for (const QString &f : fields) {
                const db::Field &field = t1->fieldByName(f);
                if (field.type() != QMetaType::QString || field.onChange || field.onValidate)
                    continue;
                const int r = f == "M_DESC" ? 3 : f.contains("DESC") ? 2 : 1;
                if (r > rank) {
                    rank = r;
                    last = f;
                }
            }
            const Snapshot before = snapshot();
            // (a table of one field: the first saves it too, and the second is refused)
            for (const QString &f : fields) {
                if (f == last && fields.size() > 1)
                    continue;
                const db::Field &field = t1->fieldByName(f);
                const QString text = field.type() == QMetaType::QString
                                         ? QStringLiteral("FIRST SAVE").left(field.size())
                                         : QString::number(qint64(field.asFloat()) + 7);
                env.dialogs().clear();
                answerEvery(ui::Yes);
                save(first, *nav1, *t1, f, text);
                if (t1->inEditMode())
                    ui::RunGuarded([&] { nav1->BtnClick(TDBNavigator::Cancel); });
            }
            const Snapshot afterFirst = snapshot();
            const db::Field &lastField = t2->fieldByName(last);
            const QString theirs = lastField.type() == QMetaType::QString
                                       ? QStringLiteral("SECOND SAVE").left(lastField.size())
                                       : QString::number(qint64(lastField.asFloat()) + 11);
            env.dialogs().clear();
            answerEvery(ui::Yes);
            save(second, *nav2, *t2, last, theirs);
            const Snapshot afterSecond = snapshot();
            for (const QString &lost : undone(before, afterFirst, afterSecond))
                faults << what + ": " + lost;
            const bool refused = env.dialogs().texts().contains(db::RecordChangedText);
            const bool merged = stored(*t1, last, key).toString().trimmed() == theirs;
            if (!refused && !merged)
                faults << what + ": the second save of " + last + " neither went through nor was refused in the "
                                 "program's words (" + env.dialogs().texts().join(" | ") + ")";
            else
                raced << what + "." + last;
            answerEvery(ui::Yes);
            if (t2->inEditMode())
                ui::RunGuarded([&] { t2->cancel(); });
            delete second.data();
            settle();
        }
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    COST_METHOD = costMethod;
    std::cout << "raced " << raced.size() << ": " << raced.join(", ").toStdString() << "\n";
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    QMap<QString, QString> declared = notWalked();
    for (const char *t : {"TfrmStore.navStoreTerminal", "TfrmStock.wwDBNavigator2", "TfrmSupplierN.navSalesPerson",
                          "TfrmStore.navOrderGroup", "TfrmMeasurement.navLink"})
        declared.insert(t, "no record could be added through the window in the walk");
    for (const char *t : {"TfrmUser.navUserStore", "TfrmEmployeeReport.DBNavigator1", "TfrmDiscount.navDiscStore",
                          "TfrmPromotion.wwDBNavigator5Store", "TfrmPromotion.wwDBNavigator4Store",
                          "TfrmPromotion.wwDBNavigator2Store", "TfrmPromotion.wwDBNavigator1Store",
                          "TfrmGroup.navPurchaser", "TfrmStock.wwDBNavigator4", "TfrmCustomer.navCard",
                          "TfrmPointChange.DBNavigator1"})
        declared.insert(t, "nothing typed: its columns are keys, codes picked from a list, ticks or dates");
    const QStringList missed = undeclared(skipped, declared);
    EXPECT_TRUE(missed.isEmpty()) << "not raced: " << missed.join("\n").toStdString();
}

} // namespace
