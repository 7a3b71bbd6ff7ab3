// Every command of every document window leaves a document that no longer
// changes as it is. For each document window the main window opens, a
// document of its kind with a line is made and posted, and every action of
// the window's menus, tool bars and pop-up menus and every button is
// triggered as a user would: questions answered Yes (or OK), input boxes
// given a sample value, modal dialogs accepted (their empty fields given a
// sample value), choosers cancelled. Afterwards the document's rows (header, lines, serials, the
// ledger's copies) and the item's balances are unchanged column by column,
// except the columns the kind declares writable after posting.
//
// Twice: with the document shown in the Updated folder, and with the window
// showing it held while another workstation posts it before the command
// runs (every write must then be refused by the document's editable test
// inside its own transaction, not by what the window read).
#include "app/ProgramFeatures.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MdiHost.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "tests/support/AgreeingUser.h"
#include "tests/support/ProgramFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <set>

namespace {

using testsupport::AgreeingDialogs;
using testsupport::ModalDriver;
using testsupport::settle;

// ---- what is not triggered, and why -------------------------------------------

// Commands that close the window (nothing would be left to trigger after
// them). File choosers are not skipped: the service's choosers are cancelled
// and a file dialog of Qt's own is rejected.
const QStringList ClosingCommands{"Close1", "Close", "Exit", "E&xit", "&Close"};

bool skipped(const QObject *o, const QString &text)
{
    QString plain = text;
    plain.remove('&');
    return ClosingCommands.contains(o->objectName()) || ClosingCommands.contains(text) ||
           ClosingCommands.contains(plain);
}

// ---- the document's rows -----------------------------------------------------------

QStringList columnsOf(db::Database stk, const QString &table)
{
    QStringList columns;
    for (const db::Row &r : db::rows(stk, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                          " WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION",
                                     {table}))
        columns << r.at(0).toString();
    return columns;
}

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

// "TABLE[row].COLUMN" -> value, for every column of the rows.
using Snapshot = std::map<QString, QString>;

void addRows(Snapshot &out, db::Database stk, const QString &table, const QString &where, const QVariantList &bound,
             const QStringList &writable)
{
    const QStringList columns = columnsOf(stk, table);
    if (columns.isEmpty())
        return;
    const std::vector<db::Row> rows =
        db::rows(stk, "SELECT " + columns.join(", ") + " FROM " + table + " WHERE " + where + " ORDER BY " +
                          QStringList(columns.mid(0, std::min<qsizetype>(columns.size(), 4))).join(", "),
                 bound);
    out[table + ".rows"] = QString::number(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < columns.size(); ++c)
            if (!writable.contains(columns.at(c), Qt::CaseInsensitive))
                out[QString("%1[%2].%3").arg(table).arg(r).arg(columns.at(c))] = shown(rows[r].at(c));
}

Snapshot snapshot(db::Database stk, const documents::DocumentKind &kind, const QString &id)
{
    Snapshot out;
    addRows(out, stk, kind.headerTable, "S_ID = ?", {id}, kind.writableAfterPosting.header);
    addRows(out, stk, kind.lineTable, "S_ID = ?", {id}, kind.writableAfterPosting.lines);
    addRows(out, stk, "STK_SLEDGER_SN", "S_ID = ?", {id}, {});
    // the ledger's copies of a kind kept in tables of its own
    if (kind.headerTable != "STK_MLEDGER") {
        addRows(out, stk, "STK_MLEDGER", "S_ID = ?", {id}, kind.writableAfterPosting.header);
        addRows(out, stk, "STK_SLEDGER", "S_ID = ?", {id}, kind.writableAfterPosting.lines);
    }
    addRows(out, stk, "STK_MOVEMENT", "S_PLULINKID = ?", {"P1-1"}, {});
    addRows(out, stk, "STK_MOVEMENT_SN", "S_PLULINKID = ?", {"P1-1"}, {});
    return out;
}

QStringList differences(const Snapshot &before, const Snapshot &after)
{
    QStringList out;
    std::set<QString> keys;
    for (const auto &[k, v] : before)
        keys.insert(k);
    for (const auto &[k, v] : after)
        keys.insert(k);
    for (const QString &k : keys) {
        const auto b = before.find(k), a = after.find(k);
        const QString was = b == before.end() ? "<none>" : b->second;
        const QString now = a == after.end() ? "<none>" : a->second;
        if (was != now)
            out << k + ": " + was + " -> " + now;
    }
    return out;
}

// ---- the fixture ------------------------------------------------------------------

class PostedDocumentCommands : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterProgramFeatures();
        setUpClerkOfEveryWindow();
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                 " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN,"
                 " M_CS_ROW, M_CS_COL, M_ACTIVE)"
                 " VALUES ('P1', '1', 'P1-1', 'Item P1', 'BP1', 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, 'NM',"
                 " 'F', 0, 0, 'T')",
                 {QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        // a tax the return's issue-tax tool offers
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE)"
                                   " VALUES ('Stock_Return_Setting', 'Issue_Tax', 'SR|9')");
        for (const char *store : {"S01", "S02"})
            db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                                       " S_BALANCE, S_AVGCOST) VALUES (?, 'P1', '1', 'P1-1', 5, 2)",
                     {store});
        window->resize(1366, 738);
        window->show();
    }
    void TearDown() override
    {
        STOCK_POST = "";
        MAIN_STORE = "";
        ProgramTest::TearDown();
    }

    // A document of the window's kind with one line, the header's party,
    // destination and currency filled; empty when it could not be made.
    QString makeDocument(TdmStkMain &dm)
    {
        const QString id = dm.NewDocument();
        if (id.isEmpty())
            return id;
        documents::LineInput line{"P1", "1", "P1-1", "BP1", 2, 6, 10, QString(), {}};
        if (dm.AddLine(id, "H", line) == 0)
            return QString();
        db::Database stk = env.db("POSSTK");
        const QStringList columns = columnsOf(stk, dm.kind().headerTable);
        const std::vector<std::pair<QString, QVariant>> values{
            {"S_SUPPLIER", "V1"}, {"S_CUSTOMER", "C1"}, {"S_STORE_TO", "S02"}, {"S_CURRENCY", "USD"},
            {"S_LOCAL", 4.0},     {"S_FOREIGN", 1.0},   {"S_INVOICENO", "INV1"}, {"S_SUBDISC", 1.0}};
        for (const auto &[column, value] : values)
            if (columns.contains(column))
                db::exec(stk, "UPDATE " + dm.kind().headerTable + " SET " + column + " = ? WHERE S_ID = ?",
                         {value, id});
        return id;
    }
    // Another workstation's posting as the window sees it: the status of
    // the header and its lines.
    void setStatus(const documents::DocumentKind &kind, const QString &id, const QString &status)
    {
        db::Database stk = env.db("POSSTK");
        db::exec(stk, "UPDATE " + kind.headerTable + " SET S_STATUS = ? WHERE S_ID = ?", {status, id});
        db::exec(stk, "UPDATE " + kind.lineTable + " SET S_STATUS = ? WHERE S_ID = ?", {status, id});
    }
    // The window shows the document in the folder; false when it cannot.
    static bool show(TfrmStkMain &form, documents::Folder folder, const QString &id)
    {
        TdmStkMain &dm = form.dm();
        for (db::Dataset *ds : {static_cast<db::Dataset *>(&dm.tblSLedger()), static_cast<db::Dataset *>(&dm.tblMLedger())})
            if (ds->active() && (ds->state() == db::Dataset::State::Edit || ds->state() == db::Dataset::State::Insert))
                ds->cancel();
        if (dm.Store != "S01")
            dm.SelectStore("S01");
        form.lvStockMainOLSelectItem(int(folder));
        dm.RefreshDatasets();
        if (!dm.tblMLedger().locate("S_ID", id))
            return false;
        dm.CurrentId = id;
        form.ApplyLineGridEditability();
        settle();
        return true;
    }

    // Every command a user can reach in the window: enabled, visible
    // actions (menus, tool bars, pop-up menus) and buttons.
    static std::vector<std::pair<QPointer<QObject>, QString>> commandsOf(TfrmStkMain &form)
    {
        std::vector<std::pair<QPointer<QObject>, QString>> out;
        for (QAction *a : form.findChildren<QAction *>()) {
            if (a->isSeparator() || a->menu() || a->text().isEmpty() || skipped(a, a->text()))
                continue;
            out.emplace_back(a, "action " + (a->objectName().isEmpty() ? a->text() : a->objectName()) + " \"" +
                                    a->text().remove('&') + "\"");
        }
        for (QAbstractButton *b : form.findChildren<QAbstractButton *>()) {
            if (skipped(b, b->text()))
                continue;
            out.emplace_back(b, "button " + (b->objectName().isEmpty() ? QString(b->metaObject()->className())
                                                                        : b->objectName()) +
                                    (b->text().isEmpty() ? QString() : " \"" + b->text().remove('&') + "\"") +
                                    (b->toolTip().isEmpty() ? QString() : " (" + b->toolTip() + ")"));
        }
        return out;
    }
    // Triggers one command as a user does, when it is offered.
    static bool trigger(TfrmStkMain &form, QObject *command)
    {
        if (auto *a = qobject_cast<QAction *>(command)) {
            if (!a->isEnabled() || !a->isVisible())
                return false;
            a->trigger();
            return true;
        }
        auto *b = qobject_cast<QAbstractButton *>(command);
        if (!b || !b->isEnabled() || !b->isVisibleTo(&form))
            return false;
        b->click();
        return true;
    }
    // What the command left open besides the window is closed.
    void closeOthers(TfrmStkMain &form)
    {
        for (QMdiSubWindow *sub : window->mdi()->area()->subWindowList())
            if (sub->widget() != &form)
                sub->close();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                w->close();
        settle();
    }

    // Runs every command of every document window; returns the faults.
    QStringList runEveryCommand(bool postedMeanwhile)
    {
        QStringList faults;
        std::set<QString> seen;
        int windows = 0, triggered = 0;
        for (const FeatureCommand &c : FeatureCommands()) {
            if (!*c.className || (c.kind != OpenKind::Single && c.kind != OpenKind::New) ||
                !FindFeature(c.className) || !seen.insert(c.className).second)
                continue;
            AgreeingDialogs answers(&env.dialogs());
            QPointer<QWidget> opened = window->RunCommand(c.handler);
            QPointer<TfrmStkMain> form = qobject_cast<TfrmStkMain *>(opened.data());
            if (!form) {
                if (opened)
                    opened->close();
                settle();
                continue;
            }
            ++windows;
            const QString name = c.className;
            const documents::DocumentKind kind = form->dm().kind();
            const QString id = makeDocument(form->dm());
            if (id.isEmpty()) {
                faults << name + ": no document could be made (" + answers.shown.join(" | ") + ")";
                form->close();
                continue;
            }
            setStatus(kind, id, postedMeanwhile ? "H" : "P");
            const documents::Folder folder = postedMeanwhile ? documents::Folder::Hold : documents::Folder::Updated;
            if (!show(*form, folder, id)) {
                faults << name + ": the document is not listed";
                form->close();
                continue;
            }
            for (const auto &[command, label] : commandsOf(*form)) {
                if (!form)
                    break;
                if (!command)
                    continue;
                if (postedMeanwhile) {
                    setStatus(kind, id, "H");
                    if (!show(*form, folder, id))
                        break;
                    // another workstation posts it now
                    setStatus(kind, id, "P");
                } else if (!show(*form, folder, id)) {
                    break;
                }
                const Snapshot before = snapshot(env.db("POSSTK"), kind, id);
                ModalDriver modals;
                bool ran = false;
                try {
                    ran = trigger(*form, command);
                    settle();
                } catch (const std::exception &e) {
                    faults << name + " / " + label + ": threw " + QString::fromUtf8(e.what());
                }
                if (!ran)
                    continue;
                ++triggered;
                for (const QString &d : differences(before, snapshot(env.db("POSSTK"), kind, id)))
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
        EXPECT_GE(windows, 11) << "document windows opened";
        EXPECT_GT(triggered, windows * 10) << "commands triggered";
        return faults;
    }
};

} // namespace

TEST_F(PostedDocumentCommands, NoCommandOfAnyDocumentWindowChangesAPostedDocument)
{
    const QStringList faults = runEveryCommand(false);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(PostedDocumentCommands, NoCommandChangesADocumentAnotherWorkstationPostedAfterTheWindowReadIt)
{
    const QStringList faults = runEveryCommand(true);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}
