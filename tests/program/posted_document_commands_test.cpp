// Every command of every document window leaves a document that no longer
// changes as it is. For each document window the main window opens, a
// document of its kind with a line is made and posted through the posting
// itself, and every action of the window's menus, tool bars and pop-up menus
// and every button is triggered as a user would: questions answered Yes (or
// OK), input boxes given a sample value, modal dialogs accepted (their empty
// fields given a sample value), choosers cancelled; and every cell of its
// grids and every box of its header is typed into, then saved. Afterwards
// every document row (headers, lines, serials, the ledger's copies of every
// document) and every balance row are unchanged column by column, except the
// columns the kind declares writable after posting (a number given once only
// from empty: the fixture leaves S_INVOICENO empty). A document another
// command makes anew is allowed while it is held.
//
// Runs: the document posted and shown in the Updated folder; the window
// showing it held while another workstation posts it before the command
// (every write must then be refused by the document's editable test inside
// its own transaction, not by what the window read); and the document
// locked at a workstation that does not post stock, shown in the Locked
// folder, where it is as finished as a posted one. Each window shows its
// folder by the folder list's row, as a user moves it.
#include "documents/DocumentPosting.h"
#include "documents/DocumentWriter.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBControls.h"
#include "tests/support/AgreeingUser.h"
#include "tests/support/EveryWindow.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <map>
#include <set>

namespace {

using testsupport::AgreeingDialogs;

// ---- what is not triggered, and why -------------------------------------------

// Commands that maintain every balance row of the store rather than the
// document shown: their balance changes are theirs (the document's rows are
// still compared). Window class, command object name, why.
struct StoreMaintenance {
    const char *window;
    const char *command;
    const char *reason;
};
const StoreMaintenance StoreMaintenances[] = {
    {"TfrmDelivery", "BatchSendCommit1",
     "\"Batch Send Commit - ReChk\" rebuilds the store's commit-out from every held marked delivery line"},
};
bool maintainsTheStore(const QString &window, const QString &command)
{
    for (const StoreMaintenance &m : StoreMaintenances)
        if (window == m.window && command == m.command)
            return true;
    return false;
}

// ---- the document's rows -----------------------------------------------------------

QString shown(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// Every row a command could reach, keyed by the row's key:
// "TABLE|key" -> column -> value.
using Rows = std::map<QString, std::map<QString, QString>>;
struct Snapshot {
    Rows rows;
    std::map<QString, QString> documents;   // the keys of the headers, with their status
};

// The tables of documents and balances, with the columns that key a row.
struct TableOfRows {
    QString table;
    QStringList key;
    bool header = false;
};

std::vector<TableOfRows> tablesOfRows(db::Database stk)
{
    std::vector<TableOfRows> out{{"STK_MLEDGER", {"S_ID"}, true},
                                 {"STK_SLEDGER", {"S_ID", "S_SEQNO"}},
                                 {"STK_SLEDGER_SN", {}},
                                 {"STK_MOVEMENT", {"S_STORE", "S_PLULINKID"}},
                                 {"STK_MOVEMENT_SN", {}}};
    std::set<QString> named{"STK_MLEDGER", "STK_SLEDGER"};
    for (const QString &letter : documents::RegisteredLetters()) {
        const documents::DocumentKind &kind = documents::FindKind(letter)->kind;
        if (named.insert(kind.headerTable).second)
            out.push_back({kind.headerTable, {"S_ID"}, true});
        if (named.insert(kind.lineTable).second)
            out.push_back({kind.lineTable, {"S_ID", "S_SEQNO"}});
    }
    for (TableOfRows &t : out)
        if (ColumnsOf(stk, t.table).isEmpty())
            t.table.clear();
    return out;
}

Snapshot snapshot(db::Database stk)
{
    Snapshot out;
    static std::vector<TableOfRows> tables;
    if (tables.empty())
        tables = tablesOfRows(stk);
    for (const TableOfRows &t : tables) {
        if (t.table.isEmpty())
            continue;
        const QStringList columns = ColumnsOf(stk, t.table);
        int n = 0;
        for (const db::Row &r : db::rows(stk, "SELECT " + columns.join(", ") + " FROM " + t.table)) {
            QStringList key;
            if (t.key.isEmpty()) {
                for (const QVariant &v : r)
                    key << shown(v);   // a row without a key is its values
                key << QString::number(n++);
            } else {
                for (const QString &k : t.key)
                    key << shown(r.at(columns.indexOf(k))).trimmed();
            }
            auto &row = out.rows[t.table + "|" + key.join('|')];
            for (qsizetype c = 0; c < columns.size(); ++c)
                row[columns.at(c)] = shown(r.at(c));
            if (t.header)
                out.documents[row["S_ID"].trimmed()] = row["S_STATUS"].trimmed();
        }
    }
    return out;
}

// What the command changed that it may not: a row of a document that
// existed before, or a balance row, changed, added or removed. The kind's
// document keeps changes of the columns it declares writable after posting
// (one given once only from empty); another document that was held (one an
// earlier command made, which a batch may post) is free to change, and a
// new document is allowed while held.
QStringList differences(const Snapshot &before, const Snapshot &after, const documents::DocumentKind &kind,
                        const QString &id)
{
    const auto declared = [&](const QString &key, const QString &column, const QString &was) {
        const QString table = key.section('|', 0, 0);
        const QString doc = key.section('|', 1, 1).trimmed();
        if (doc != id.trimmed())
            return false;
        const bool header = table == kind.headerTable || table == "STK_MLEDGER";
        const bool line = table == kind.lineTable || table == "STK_SLEDGER";
        const documents::WritableAfterPosting &w = kind.writableAfterPosting;
        if ((header && w.header.contains(column)) || (line && w.lines.contains(column)))
            return true;
        const bool empty = was.trimmed().isEmpty() || was == "<null>";
        return empty && ((header && w.headerWhileEmpty.contains(column)) || (line && w.linesWhileEmpty.contains(column)));
    };
    const auto newHeld = [&](const QString &key, const std::map<QString, QString> &row) {
        const QString doc = key.section('|', 1, 1).trimmed();
        const auto status = row.find("S_STATUS");
        return !doc.isEmpty() && !before.documents.count(doc) && after.documents.count(doc) &&
               status != row.end() && status->second.trimmed() == "H" &&
               !key.startsWith("STK_MOVEMENT");
    };
    const auto otherHeld = [&](const QString &key) {
        const QString doc = key.section('|', 1, 1).trimmed();
        const auto was = before.documents.find(doc);
        return !key.startsWith("STK_MOVEMENT") && doc != id.trimmed() && was != before.documents.end() &&
               was->second == "H";
    };
    QStringList out;
    for (const auto &[key, was] : before.rows) {
        if (otherHeld(key))
            continue;
        const auto now = after.rows.find(key);
        if (now == after.rows.end()) {
            out << key + ": removed";
            continue;
        }
        for (const auto &[column, value] : was) {
            const QString changed = now->second.at(column);
            if (changed != value && !declared(key, column, value))
                out << key + "." + column + ": " + value + " -> " + changed;
        }
    }
    for (const auto &[key, row] : after.rows)
        if (!before.rows.count(key) && !newHeld(key, row))
            out << key + ": added";
    return out;
}

// ---- the fixture ------------------------------------------------------------------

// How the document is shown when the commands run.
enum class Shown {
    Posted,            // posted, in the Updated folder
    PostedMeanwhile,   // shown held; another workstation posts it before each command
    Locked,            // locked where stock is not posted, in the Locked folder
};

class PostedDocumentCommands : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        grant({"POSTDC"});   // the clerk posts
        // a tax the return's issue-tax tool offers
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE)"
                                   " VALUES ('Stock_Return_Setting', 'Issue_Tax', 'SR|9')");
        AddItemP1InBothStores(env, 5);
        showMainWindow(738);
    }

    // A held document of the window's kind with one line, the header's
    // party, destination and currency filled; S_INVOICENO left empty, as a
    // document not numbered yet has it. Empty when it could not be made.
    QString makeDocument(TdmStkMain &dm)
    {
        return heldDocumentWithP1(dm, {{"S_CURRENCY", "USD"}, {"S_LOCAL", 4.0}, {"S_FOREIGN", 1.0}, {"S_SUBDISC", 1.0}});
    }
    // The document posted (or, where stock is not posted, locked) through
    // the posting, as a batch runs it; the fault when it is not.
    QString post(TdmStkMain &dm, const QString &id)
    {
        documents::PostingSettings settings = documents::PostingSettings::ForSender(
            documents::PostSender::Batch, documents::PostingSettings::FromProgram());
        settings.quiet = true;
        const documents::PostingResult result = documents::DocumentPosting(dm, settings).Update(id, "H");
        const QString status = db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM " + dm.kind().headerTable +
                                                                " WHERE S_ID = ?",
                                          {id})
                                   .toString()
                                   .trimmed();
        if (result != documents::PostingResult::Done || status != (settings.postsStock() ? "P" : "L"))
            return "the posting left it " + status + " (result " + QString::number(int(result)) + ")";
        return QString();
    }
    // Back to held, as the fixture's own step between two commands: the
    // window then shows it held before another workstation posts it.
    void holdAgain(const documents::DocumentKind &kind, const QString &id)
    {
        db::Database stk = env.db("POSSTK");
        db::exec(stk, "UPDATE " + kind.headerTable + " SET S_STATUS = 'H' WHERE S_ID = ?", {id});
        db::exec(stk, "UPDATE " + kind.lineTable + " SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    }
    // Another workstation's posting of the held document: the posting run
    // through the module, whose window still shows it held (the window's
    // datasets are not read again).
    QString postElsewhere(TdmStkMain &shownBy, const QString &id) { return post(shownBy, id); }
    // Every command a user can reach in the window, and the typing into
    // every grid cell and header box as one more command.
    static std::vector<std::pair<QPointer<QObject>, QString>> commandsAndTypingOf(TfrmStkMain &form)
    {
        std::vector<std::pair<QPointer<QObject>, QString>> out = commandsOf(form);
        out.emplace_back(&form, QStringLiteral("typing into every cell and box"));
        return out;
    }
    // Types into every cell of the grids' first row and every box of the
    // window outside the grids, then saves what the datasets hold, as a
    // user's typing and the window's save would; the number of places typed.
    // What the window's own enabling keeps from typing (a cell that opens no
    // editor, a box disabled or read-only) is given the value the same way
    // an editor or a box would store it, so only the document layer's guards
    // stand between the typing and the rows.
    static int typeEverywhere(TfrmStkMain &form)
    {
        int typed = 0;
        for (QTableView *grid : form.findChildren<QTableView *>()) {
            if (!grid->isVisibleTo(&form) || !grid->model() || grid->model()->rowCount() == 0)
                continue;
            QAbstractItemModel *model = grid->model();
            for (int c = 0; c < model->columnCount(); ++c) {
                if (grid->isColumnHidden(c) || model->rowCount() == 0)
                    continue;
                const QModelIndex cell = model->index(0, c);
                grid->setFocus();
                grid->setCurrentIndex(cell);
                grid->scrollTo(cell);
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
                settle();
                bool done = false;
                for (QLineEdit *editor : grid->viewport()->findChildren<QLineEdit *>()) {
                    if (editor->isHidden() || editor->isReadOnly())
                        continue;
                    editor->selectAll();
                    QTest::keyClicks(editor, QStringLiteral("7"));
                    QTest::keyClick(editor, Qt::Key_Return);
                    done = true;
                    break;
                }
                if (!done && model->rowCount() > 0 && (model->flags(model->index(0, c)) & Qt::ItemIsEditable)) {
                    const QModelIndex again = model->index(0, c);
                    if (model->flags(again) & Qt::ItemIsUserCheckable)
                        model->setData(again,
                                       again.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                                       Qt::CheckStateRole);
                    else
                        model->setData(again, QStringLiteral("7"), Qt::EditRole);
                    done = true;
                }
                if (done)
                    ++typed;
                settle();
            }
        }
        for (QLineEdit *box : form.findChildren<QLineEdit *>()) {
            if (qobject_cast<QTableView *>(box->parentWidget() ? box->parentWidget()->parentWidget() : nullptr))
                continue;
            auto *dataAware = qobject_cast<TDBEdit *>(box);
            if (!dataAware && (!box->isVisibleTo(&form) || !box->isEnabled() || box->isReadOnly()))
                continue;
            if (dataAware && !dataAware->dataSource())
                continue;
            const bool enabled = box->isEnabled(), readOnly = box->isReadOnly();
            box->setEnabled(true);
            box->setReadOnly(false);
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, QStringLiteral("7"));
            if (dataAware)
                dataAware->UpdateRecord();
            QTest::keyClick(box, Qt::Key_Tab);
            ++typed;
            settle();
            box->setReadOnly(readOnly);
            box->setEnabled(enabled);
        }
        // what the typing left pending is saved, as the window's save does
        TdmStkMain &dm = form.dm();
        for (db::Dataset *ds : {static_cast<db::Dataset *>(&dm.tblSLedger()), static_cast<db::Dataset *>(&dm.tblMLedger())})
            if (ds->active() && ds->inEditMode()) {
                try {
                    ds->post();
                } catch (const db::Abort &) {
                } catch (const std::exception &) {
                }
                if (ds->inEditMode())
                    ds->cancel();
            }
        settle();
        return typed;
    }
    // Triggers one command as a user does, when it is offered; the typing
    // when it is the window itself.
    static bool triggerOrType(TfrmStkMain &form, QObject *command, int *typed)
    {
        if (command == &form) {
            *typed += typeEverywhere(form);
            return true;
        }
        return trigger(form, command);
    }

    // Runs every command of every document window; returns the faults.
    // (slice of slices: the windows of every slices-th place from slice,
    // so that a long run is several tests)
    QStringList runEveryCommand(Shown run, int slice = 0, int slices = 1)
    {
        if (run == Shown::Locked)
            STOCK_POST = "N";   // a workstation that does not post stock: postings lock
        QStringList faults;
        int windows = 0, triggered = 0, typed = 0, place = 0;
        const documents::Folder folder = run == Shown::Posted          ? documents::Folder::Updated
                                         : run == Shown::PostedMeanwhile ? documents::Folder::Hold
                                                                       : documents::Folder::Locked;
        for (const FeatureCommand *c : windowCommands(WindowsOf::Children)) {
            AgreeingDialogs answers(&env.dialogs());
            QPointer<TfrmStkMain> form = openDocumentWindow(*c);
            if (!form)
                continue;
            if (place++ % slices != slice) {
                form->close();
                settle();
                continue;
            }
            ++windows;
            const QString name = c->className;
            const documents::DocumentKind kind = form->dm().kind();
            const QString id = makeDocument(form->dm());
            if (id.isEmpty()) {
                faults << name + ": no document could be made (" + answers.shown.join(" | ") + ")";
                form->close();
                continue;
            }
            if (run != Shown::PostedMeanwhile) {
                if (const QString fault = post(form->dm(), id); !fault.isEmpty()) {
                    faults << name + ": " + fault;
                    form->close();
                    continue;
                }
            }
            if (!showDocument(*form, folder, id)) {
                faults << name + ": the document is not listed";
                form->close();
                continue;
            }
            for (const auto &[command, label] : commandsAndTypingOf(*form)) {
                if (!form)
                    break;
                if (!command)
                    continue;
                if (run == Shown::PostedMeanwhile) {
                    holdAgain(kind, id);
                    if (!showDocument(*form, folder, id))
                        break;
                    // another workstation posts it now
                    if (const QString fault = postElsewhere(form->dm(), id); !fault.isEmpty()) {
                        faults << name + " / " + label + ": " + fault;
                        break;
                    }
                } else if (!showDocument(*form, folder, id)) {
                    break;
                }
                const Snapshot before = snapshot(env.db("POSSTK"));
                if (!runCommand([&] { return triggerOrType(*form, command, &typed); }, name + " / " + label, faults))
                    continue;
                ++triggered;
                const bool storeWide = maintainsTheStore(name, command ? command->objectName() : QString());
                for (const QString &d : differences(before, snapshot(env.db("POSSTK")), kind, id))
                    if (!(storeWide && d.startsWith("STK_MOVEMENT")))
                        faults << name + " / " + label + " / " + d;
                if (form)
                    closeOthers(*form);
            }
            if (form) {
                form->close();
                settle();
            }
            window->CloseAllForm1Click();
            settle();
        }
        EXPECT_GE(windows, 11 / slices) << "document windows opened";
        EXPECT_GT(triggered, windows * 10) << "commands triggered";
        EXPECT_GT(typed, windows * 3) << "cells and boxes typed into";
        return faults;
    }
};

} // namespace

TEST_F(PostedDocumentCommands, NoCommandOfAnyDocumentWindowChangesAPostedDocument)
{
    const QStringList faults = runEveryCommand(Shown::Posted);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// (a posting before every command: three tests of a third of the windows each)
TEST_F(PostedDocumentCommands, NoCommandChangesADocumentAnotherWorkstationPostedAfterTheWindowReadIt1)
{
    const QStringList faults = runEveryCommand(Shown::PostedMeanwhile, 0, 3);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(PostedDocumentCommands, NoCommandChangesADocumentAnotherWorkstationPostedAfterTheWindowReadIt2)
{
    const QStringList faults = runEveryCommand(Shown::PostedMeanwhile, 1, 3);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(PostedDocumentCommands, NoCommandChangesADocumentAnotherWorkstationPostedAfterTheWindowReadIt3)
{
    const QStringList faults = runEveryCommand(Shown::PostedMeanwhile, 2, 3);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(PostedDocumentCommands, NoCommandChangesADocumentLockedWhereStockIsNotPosted)
{
    const QStringList faults = runEveryCommand(Shown::Locked);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}
