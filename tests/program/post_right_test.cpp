// The right to post ("Allow To [Post] Document") is the posting's own test.
// A clerk holding every right of the main window's commands but that one
// opens every document window, and with a held document of its kind shown
// in the Hold folder triggers every command the window offers him (its
// batch commands among them) and its Update, which the window hides from
// him: nothing is posted or locked anywhere, no balance moves, and the
// refusal is shown.
#include "app/ProgramFeatures.h"
#include "documents/DocumentPosting.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/MdiHost.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/AgreeingUser.h"
#include "tests/support/ProgramFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <set>

namespace {

using testsupport::AgreeingDialogs;
using testsupport::ModalDriver;
using testsupport::settle;

const QStringList ClosingCommands{"Close1", "Close", "Exit", "E&xit", "&Close"};

class PostRightTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterProgramFeatures();
        setUpClerkOfEveryWindow();
        ASSERT_FALSE(CurrentSession().HasAccess(documents::PostRight));
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                 " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN,"
                 " M_CS_ROW, M_CS_COL, M_ACTIVE)"
                 " VALUES ('P1', '1', 'P1-1', 'Item P1', 'BP1', 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, 'NM',"
                 " 'F', 0, 0, 'T')",
                 {QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        for (const char *store : {"S01", "S02"})
            db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                                       " S_BALANCE, S_AVGCOST, S_STKTAKE_FLAG) VALUES (?, 'P1', '1', 'P1-1', 5, 2, 'Y')",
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

    // A held document of the window's kind with one line, its party,
    // destination and currency filled; empty when it could not be made.
    QString heldDocument(TdmStkMain &dm)
    {
        const QString id = dm.NewDocument();
        if (id.isEmpty() || dm.AddLine(id, "H", {"P1", "1", "P1-1", "BP1", 2, 6, 10, QString(), {}}) == 0)
            return QString();
        db::Database stk = env.db("POSSTK");
        QStringList columns;
        for (const db::Row &r : db::rows(stk, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                              " WHERE RDB$RELATION_NAME = ?",
                                         {dm.kind().headerTable}))
            columns << r.at(0).toString();
        const std::vector<std::pair<QString, QVariant>> values{
            {"S_SUPPLIER", "V1"}, {"S_CUSTOMER", "C1"}, {"S_STORE_TO", "S02"}, {"S_CURRENCY", "USD"},
            {"S_LOCAL", 4.0},     {"S_FOREIGN", 1.0},   {"S_INVOICENO", "INV1"}};
        for (const auto &[column, value] : values)
            if (columns.contains(column))
                db::exec(stk, "UPDATE " + dm.kind().headerTable + " SET " + column + " = ? WHERE S_ID = ?",
                         {value, id});
        return id;
    }
    static bool showHeld(TfrmStkMain &form, const QString &id)
    {
        TdmStkMain &dm = form.dm();
        for (db::Dataset *ds : {static_cast<db::Dataset *>(&dm.tblSLedger()), static_cast<db::Dataset *>(&dm.tblMLedger())})
            if (ds->active() && (ds->state() == db::Dataset::State::Edit || ds->state() == db::Dataset::State::Insert))
                ds->cancel();
        if (dm.Store != "S01")
            dm.SelectStore("S01");
        form.lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        form.lvStockMainOLSelectItem(int(documents::Folder::Hold));
        dm.RefreshDatasets();
        if (!dm.tblMLedger().locate("S_ID", id))
            return false;
        dm.CurrentId = id;
        form.ApplyLineGridEditability();
        settle();
        return true;
    }
    // What a posting would change: every header no longer held (and not
    // erased) of the kind's table and of the ledger, and the balances.
    QStringList postedAndBalances(const documents::DocumentKind &kind)
    {
        QStringList out;
        db::Database stk = env.db("POSSTK");
        for (const QString &table : QStringList{kind.headerTable, "STK_MLEDGER"})
            for (const db::Row &r : db::rows(stk, "SELECT S_ID, S_STATUS FROM " + table +
                                                      " WHERE S_STATUS IN ('P', 'L') ORDER BY S_ID"))
                out << table + " " + r.at(0).toString().trimmed() + " " + r.at(1).toString();
        for (const db::Row &r : db::rows(stk, "SELECT S_STORE, S_BALANCE, S_AVGCOST FROM STK_MOVEMENT ORDER BY S_STORE, S_PLULINKID"))
            out << "balance " + r.at(0).toString() + " " + r.at(1).toString() + " " + r.at(2).toString();
        return out;
    }
    // Every command of the window: its actions (menus, tool bars, pop-ups)
    // and buttons, but those that close it.
    static std::vector<std::pair<QPointer<QObject>, QString>> commandsOf(TfrmStkMain &form)
    {
        std::vector<std::pair<QPointer<QObject>, QString>> out;
        for (QAction *a : form.findChildren<QAction *>())
            if (!a->isSeparator() && !a->menu() && !a->text().isEmpty() && !ClosingCommands.contains(a->objectName()) &&
                !ClosingCommands.contains(a->text()))
                out.emplace_back(a, "action " + a->objectName() + " \"" + a->text().remove('&') + "\"");
        for (QAbstractButton *b : form.findChildren<QAbstractButton *>())
            if (!ClosingCommands.contains(b->objectName()) && !ClosingCommands.contains(b->text()))
                out.emplace_back(b, "button " + b->objectName() + " \"" + b->text().remove('&') + "\"");
        return out;
    }
    // Triggers a command as a user does when it is offered; the window's
    // Update also where the window hides it from this user, as a path
    // around the hiding would reach it.
    static bool trigger(TfrmStkMain &form, QObject *command)
    {
        const bool update = command == form.Update1 || command == form.bbtnPost1;
        if (auto *a = qobject_cast<QAction *>(command)) {
            if (!a->isEnabled() || (!a->isVisible() && !update))
                return false;
            a->trigger();
            return true;
        }
        auto *b = qobject_cast<QAbstractButton *>(command);
        if (!b || !b->isEnabled() || (!b->isVisibleTo(&form) && !update))
            return false;
        b->click();
        return true;
    }
    void closeOthers(TfrmStkMain &form)
    {
        for (QMdiSubWindow *sub : window->mdi()->area()->subWindowList())
            if (sub->widget() != &form && !sub->isAncestorOf(&form))
                sub->close();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                w->close();
        settle();
    }
};

} // namespace

TEST_F(PostRightTest, NoCommandOfAnyDocumentWindowPostsForAUserWithoutTheRight)
{
    QStringList faults;
    std::set<QString> seen;
    int windows = 0, triggered = 0;
    for (const FeatureCommand &c : FeatureCommands()) {
        if (!*c.className || (c.kind != OpenKind::Single && c.kind != OpenKind::New) || !FindFeature(c.className) ||
            !seen.insert(c.className).second)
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
        const QString id = heldDocument(form->dm());
        if (id.isEmpty() || !showHeld(*form, id)) {
            faults << name + ": no held document to show";
            form->close();
            continue;
        }
        const QStringList before = postedAndBalances(kind);
        answers.shown.clear();
        for (const auto &[command, label] : commandsOf(*form)) {
            if (!form)
                break;
            if (!command || !showHeld(*form, id))
                continue;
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
            const QStringList after = postedAndBalances(kind);
            if (after != before)
                faults << name + " / " + label + ": " + before.join(", ") + " -> " + after.join(", ");
            if (form)
                closeOthers(*form);
        }
        if (!answers.shown.contains(LevelDeniedText))
            faults << name + ": the refusal was never shown";
        if (form) {
            form->close();
            settle();
        }
        window->CloseAllForm1Click();
        settle();
    }
    EXPECT_GE(windows, 11) << "document windows opened";
    EXPECT_GT(triggered, windows * 10) << "commands triggered";
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// With the right, the window's Update posts: the refusal above is the
// right's, not the fixture's.
TEST_F(PostRightTest, TheSameClerkWithTheRightPostsFromTheWindow)
{
    grant({documents::PostRight});
    auto *form = qobject_cast<TfrmStkMain *>(window->RunCommand("biStockTakeClick"));
    ASSERT_TRUE(form);
    const QString id = heldDocument(form->dm());
    ASSERT_TRUE(showHeld(*form, id));
    AgreeingDialogs answers(&env.dialogs());
    form->Update1->trigger();
    settle();
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(), "P")
        << answers.shown.join(" | ").toStdString();
}
