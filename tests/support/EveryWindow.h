#pragma once
// The fixture of the tests run over every window the main window opens (a
// test binary that includes it links the program's features): the clerk of
// every window, the walk over the windows the command registry names, each
// opened as its command opens it and closed as the user closes it, and the
// document a document window is given to work on.
#include "app/ProgramFeatures.h"
#include "documents/dm_StkMain.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/MdiHost.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "tests/support/AgreeingUser.h"
#include "tests/support/EveryCommand.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/StoredRows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>
#include <utility>
#include <vector>

// The item P1 with `balance` on hand at the average cost 2 in both stores.
inline void AddItemP1InBothStores(testsupport::TestEnv &env, double balance)
{
    AddItemP1(env, balance);
    db::exec(env.db("POSSTK"), "UPDATE STK_MOVEMENT SET S_AVGCOST = 2 WHERE S_PLULINKID = 'P1-1'");
    db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                               " S_AVGCOST) VALUES ('S02', 'P1', '1', 'P1-1', ?, 2)",
             {balance});
}

// The columns of a table, in their order.
inline QStringList ColumnsOf(db::Database db, const QString &table)
{
    return testsupport::StoredColumnsOf(db, table);
}

// Closes the modal dialog in front (a question's own dialog met on the way)
// every tenth of a second while it lives.
class ModalCloser {
public:
    ModalCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                modal->reject();
        });
        m_timer.start(100);
    }

private:
    QTimer m_timer;
};

// The windows a walk visits.
enum class WindowsOf {
    Every,      // every window and dialog a command opens
    Children,   // the windows a command opens inside the main window (records and documents)
};

class EveryWindowTest : public ProgramTest {
protected:
    // The program's features registered, the clerk of every window signed in.
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterProgramFeatures();
        setUpClerkOfEveryWindow();
    }
    void TearDown() override
    {
        STOCK_POST = "";
        MAIN_STORE = "";
        ProgramTest::TearDown();
    }

    // The main window at the screen's width and `height` (738: maximised
    // above the task bar), shown.
    void showMainWindow(int height = 768)
    {
        window->resize(1366, height);
        window->show();
    }

    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every question on the way answered `answer`, input boxes and choosers
    // cancelled.
    void answerEvery(ui::Button answer)
    {
        while (env.dialogs().pendingAnswers() < 24) {
            env.dialogs().answer(answer);
            env.dialogs().answerText(std::nullopt);
            env.dialogs().answerPath(QString());
        }
    }

    // The commands whose windows a walk visits, each window class once.
    static std::vector<const FeatureCommand *> windowCommands(WindowsOf which)
    {
        std::vector<const FeatureCommand *> out;
        std::set<QString> seen;
        for (const FeatureCommand &c : FeatureCommands()) {
            const bool kind = which == WindowsOf::Every
                                  ? c.kind != OpenKind::Nothing && c.kind != OpenKind::Program
                                  : c.kind == OpenKind::Single || c.kind == OpenKind::New;
            if (kind && c.className && *c.className && FindFeature(c.className) && seen.insert(c.className).second)
                out.push_back(&c);
        }
        return out;
    }
    static bool isDialog(const FeatureCommand &c) { return c.kind == OpenKind::Modal || c.kind == OpenKind::ModalOnce; }

    // The command's window, opened as the main window opens it; a dialog is
    // made by its factory and shown without its own loop.
    QPointer<QWidget> openWindow(const FeatureCommand &c)
    {
        if (!isDialog(c))
            return window->RunCommand(c.handler);
        QPointer<QWidget> w = FindFeature(c.className)();
        if (w)
            w->show();
        return w;
    }
    // What openWindow opened is gone: a dialog deleted, a window closed with
    // every other; deferred deletes run and the texts shown forgotten.
    void closeWindow(const FeatureCommand &c, const QPointer<QWidget> &w)
    {
        if (isDialog(c)) {
            delete w.data();
        } else {
            if (w && w->isVisible())
                w->close();
            window->CloseAllForm1Click();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        env.dialogs().clear();
    }
    // The command's window when it is a document window; another is closed.
    QPointer<TfrmStkMain> openDocumentWindow(const FeatureCommand &c)
    {
        QPointer<QWidget> opened = window->RunCommand(c.handler);
        QPointer<TfrmStkMain> form = qobject_cast<TfrmStkMain *>(opened.data());
        if (!form) {
            if (opened)
                opened->close();
            settle();
        }
        return form;
    }

    // Opens the window of every document kind the main window opens, each
    // kind once, runs `visit` on it with the window's name (its class and
    // kind letter), and closes the windows after; the letters visited.
    std::set<QString> forEachDocumentKind(const std::function<void(TfrmStkMain &, const QString &name)> &visit)
    {
        std::set<QString> letters;
        for (const FeatureCommand *c : windowCommands(WindowsOf::Children)) {
            QPointer<TfrmStkMain> form = openDocumentWindow(*c);
            if (!form)
                continue;
            const QString letter = form->dm().kind().letter;
            if (letters.insert(letter).second)
                visit(*form, QString(c->className) + " (" + letter + ")");
            if (form)
                form->close();
            settle();
            window->CloseAllForm1Click();
            settle();
        }
        return letters;
    }

    // A document window's new document with one line of P1 (GiveDocumentWithP1),
    // made in the Hold folder when `inHold`.
    static void giveDocument(TfrmStkMain &form, bool inHold = false)
    {
        if (inHold) {
            form.lvStockMainOLSelectItem(int(documents::Folder::Hold));
            settle();
        }
        GiveDocumentWithP1(form);
        settle();
    }

    // Opens a grid's cell as a clerk does, a click and a double click, and
    // gives the editor that opened in it (null when none did).
    template <class Editor = QLineEdit>
    static Editor *openCell(QTableView &grid, const QModelIndex &cell)
    {
        grid.setFocus();
        grid.scrollTo(cell);
        const QPoint at = grid.visualRect(cell).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
        Editor *editor = nullptr;
        for (Editor *e : grid.viewport()->findChildren<Editor *>())
            if (!e->isHidden())
                editor = e;
        return editor;
    }

    // A held document of the module's kind with one line of P1 (2 at cost 6,
    // price 10), its header's supplier V1, customer C1, destination S02 and
    // `more` filled where the kind's header has them. Empty when it could not
    // be made.
    QString heldDocumentWithP1(TdmStkMain &dm, const std::vector<std::pair<QString, QVariant>> &more = {})
    {
        const QString id = dm.NewDocument();
        if (id.isEmpty())
            return id;
        documents::LineInput line{"P1", "1", "P1-1", "BP1", 2, 6, 10, QString(), {}};
        if (dm.AddLine(id, "H", line) == 0)
            return QString();
        db::Database stk = env.db("POSSTK");
        const QStringList columns = ColumnsOf(stk, dm.kind().headerTable);
        std::vector<std::pair<QString, QVariant>> values{{"S_SUPPLIER", "V1"}, {"S_CUSTOMER", "C1"}, {"S_STORE_TO", "S02"}};
        values.insert(values.end(), more.begin(), more.end());
        for (const auto &[column, value] : values)
            if (columns.contains(column))
                db::exec(stk, "UPDATE " + dm.kind().headerTable + " SET " + column + " = ? WHERE S_ID = ?",
                         {value, id});
        return id;
    }

    // The window shows the document of the store S01 in the folder, chosen by
    // the folder list's row as a user does; false when it cannot.
    static bool showDocument(TfrmStkMain &form, documents::Folder folder, const QString &id)
    {
        TdmStkMain &dm = form.dm();
        for (db::Dataset *ds : {static_cast<db::Dataset *>(&dm.tblSLedger()), static_cast<db::Dataset *>(&dm.tblMLedger())})
            if (ds->active() && (ds->state() == db::Dataset::State::Edit || ds->state() == db::Dataset::State::Insert))
                ds->cancel();
        if (dm.Store != "S01")
            dm.SelectStore("S01");
        if (form.lvStockMainOL->currentRow() != int(folder))
            form.lvStockMainOL->setCurrentRow(int(folder));
        else
            form.lvStockMainOLSelectItem(int(folder));
        settle();
        if (form.lvStockMainOL->currentRow() != int(folder))
            return false;
        dm.RefreshDatasets();
        if (!dm.tblMLedger().locate("S_ID", id))
            return false;
        dm.CurrentId = id;
        form.ApplyLineGridEditability();
        settle();
        return true;
    }

    // Every command of a document window a user can reach, with its label:
    // the actions of its menus, tool bars and pop-up menus and its buttons,
    // but those that close it (nothing would be left to trigger after them).
    // File choosers are not left out: the service's choosers are cancelled
    // and a file dialog of Qt's own is rejected.
    static std::vector<std::pair<QPointer<QObject>, QString>> commandsOf(TfrmStkMain &form)
    {
        static const QStringList closing{"Close1", "Close", "Exit", "E&xit", "&Close"};
        const auto closes = [](const QObject *o, QString text) {
            return closing.contains(o->objectName()) || closing.contains(text) || closing.contains(text.remove('&'));
        };
        std::vector<std::pair<QPointer<QObject>, QString>> out;
        for (QAction *a : form.findChildren<QAction *>()) {
            if (a->isSeparator() || a->menu() || a->text().isEmpty() || closes(a, a->text()))
                continue;
            out.emplace_back(a, "action " + (a->objectName().isEmpty() ? a->text() : a->objectName()) + " \"" +
                                    a->text().remove('&') + "\"");
        }
        for (QAbstractButton *b : form.findChildren<QAbstractButton *>()) {
            if (closes(b, b->text()))
                continue;
            out.emplace_back(b, "button " + (b->objectName().isEmpty() ? QString(b->metaObject()->className())
                                                                        : b->objectName()) +
                                    (b->text().isEmpty() ? QString() : " \"" + b->text().remove('&') + "\"") +
                                    (b->toolTip().isEmpty() ? QString() : " (" + b->toolTip() + ")"));
        }
        return out;
    }
    // Triggers a command as a user does when it is offered: enabled and
    // visible. `hiddenToo`: a hidden one too, as a path around the hiding
    // would reach it.
    static bool trigger(TfrmStkMain &form, QObject *command, bool hiddenToo = false)
    {
        if (auto *a = qobject_cast<QAction *>(command)) {
            if (!a->isEnabled() || (!a->isVisible() && !hiddenToo))
                return false;
            a->trigger();
            return true;
        }
        auto *b = qobject_cast<QAbstractButton *>(command);
        if (!b || !b->isEnabled() || (!b->isVisibleTo(&form) && !hiddenToo))
            return false;
        b->click();
        return true;
    }
    // Runs a command with a user who agrees to every modal dialog it opens
    // (ModalDriver), and lets what it started settle; what it throws is a
    // fault of `label`. Whether the command ran.
    static bool runCommand(const std::function<bool()> &command, const QString &label, QStringList &faults)
    {
        testsupport::ModalDriver modals;
        try {
            const bool ran = command();
            settle();
            return ran;
        } catch (const std::exception &e) {
            faults << label + ": threw " + QString::fromUtf8(e.what());
            return false;
        }
    }
    // What a command left open besides the window is closed.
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
