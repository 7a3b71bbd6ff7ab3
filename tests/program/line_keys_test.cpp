// Every document window the main window opens, worked by the keyboard alone
// as a clerk works it, at the main window's first size and maximised on a
// 1366 x 768 screen. Each key goes to the widget that has the focus, as the
// keyboard sends it (capitals with Shift). A table of key scripts runs on a
// new document of each window; after each script the database's lines, the
// grid's rows and the header figures say the same, the keys are on the line
// the clerk was on, no window came to the front and no dialog but the
// expected ones was shown.
//
// The windows are found from the main window's commands; the test is split
// into shards (one ctest entry each) so that each runs in seconds.
#include "app/ProgramFeatures.h"
#include "documents/AttrSizeMatrix.h"
#include "documents/DocumentKind.h"
#include "documents/dlg_AttrSizeInput.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "shell/LookCboDlg2.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/MainLook.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/EveryCommand.h"
#include "tests/support/KeyItems.h"
#include "tests/support/ProgramFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <set>

namespace {

constexpr int Shards = 4;

struct Line {
    QString item;   // S_PLULINKID
    double qty;
    bool operator==(const Line &o) const { return item == o.item && qty == o.qty; }
};
std::ostream &operator<<(std::ostream &os, const Line &l)
{
    return os << l.item.toStdString() << " x " << l.qty;
}

class LineKeys : public ProgramTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterProgramFeatures();
        SignInClerkAtS01(*window);
        MAIN_STORE = "";
        BeginSession("U1", "G1");
        // every command, and the rights of the status commands and line tools
        grant(EveryCommandCode() + QStringList{"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        TimeNow = 2000;
        UserTimeFrom = 1010;
        UserTimeTo = 3359;
        AddStoresAndParties(env);
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
        db::exec(app(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C2', 'Other', 'P1')");
        // (the codes start with no letter a window's key uses, but for
        // the one that starts with "P" as the print key's letter)
        for (const char *code : {"ITEMA", "ITEMB", "PITEM"})
            addItem(code, "NM", 0, 0, code + QString("-00"), code);
        // a production makes packages only
        for (const char *code : {"KITA", "KITB", "PKIT"})
            addItem(code, "CP", 0, 0, code + QString("-00"), code);
        addShirt();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // a dialog no script expects is recorded and closed, so that it
        // never waits for a key that does not come
        QObject::connect(&m_watch, &QTimer::timeout, [this] { watchModals(); });
        m_watch.start(15);
    }
    void TearDown() override
    {
        m_watch.stop();
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        STOCK_POST = "";
        ProgramTest::TearDown();
    }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    void addItem(const QString &code, const QString &type, int row, int col, const QString &plulinkid,
                 const QString &barcode, const QString &linkcode = "1")
    {
        testsupport::AddKeyItem(app(), stk(), code, type, row, col, plulinkid, barcode, linkcode);
    }
    void addShirt() { testsupport::AddShirt(app(), stk()); }

    // ---- the windows ----

    // The main window's commands that open a document window, in order.
    std::vector<const FeatureCommand *> documentCommands()
    {
        std::vector<const FeatureCommand *> out;
        std::set<QString> seen;
        for (const FeatureCommand &c : FeatureCommands()) {
            if (c.kind != OpenKind::Single || !c.className || !FindFeature(c.className) ||
                !seen.insert(c.className).second)
                continue;
            // the class the command opens, made and let go without being shown
            std::unique_ptr<QWidget> w(FindFeature(c.className)());
            if (qobject_cast<TfrmStkMain *>(w.get()))
                out.push_back(&c);
            w.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            env.dialogs().clear();
        }
        return out;
    }

    // The window of the command on a new held document; null when refused.
    // A new held document of the supplier, customer and destination store
    // given, in the window; false when refused.
    bool newDocument(TfrmStkMain &shown, QString &id)
    {
        TfrmStkMain *form = &shown;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        form->lvStockMainOL->setCurrentRow(1);
        id = testsupport::NewHeldDocument(*form);
        if (id.isEmpty())
            return false;
        settle(5);
        return true;
    }

    // ---- keys, as the keyboard sends them: to the widget with the focus ----

    static void settle(int rounds = 3)
    {
        for (int i = 0; i < rounds; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The widget the keys go to; a key with nowhere to go is a fault.
    QWidget *keysTarget()
    {
        QWidget *w = QApplication::focusWidget();
        if (!w) {
            ADD_FAILURE() << "a key went nowhere: no widget has the focus";
            m_lost = true;
        }
        return w;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        if (m_lost)
            return;
        if (QWidget *w = keysTarget())
            QTest::keyClick(w, k, mods);
        settle();
    }
    void type(const QString &text)
    {
        for (const QChar ch : text) {
            if (m_lost)
                return;
            QWidget *w = keysTarget();
            if (!w)
                return;
            Qt::Key k;
            Qt::KeyboardModifiers mods;
            if (ch.isUpper()) {
                k = Qt::Key(Qt::Key_A + (ch.unicode() - 'A'));
                mods = Qt::ShiftModifier;
            } else if (ch.isLower()) {
                k = Qt::Key(Qt::Key_A + (ch.unicode() - 'a'));
            } else if (ch == '-') {
                k = Qt::Key_Minus;
            } else if (ch == '.') {
                k = Qt::Key_Period;
            } else {
                k = Qt::Key(ch.unicode());
            }
            QTest::sendKeyEvent(QTest::Click, w, k, ch, mods);
            settle(1);
        }
        settle();
    }
    // Keys typed ahead, as a scanner sends them: each to the widget with
    // the focus as it arrives, none waiting for the event loop to run the
    // steps the keys before it began ('\r' is Return).
    void ahead(const QString &keys)
    {
        for (const QChar ch : keys) {
            QWidget *w = keysTarget();
            if (!w)
                return;
            if (ch == '\r') {
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
                continue;
            }
            const bool upper = ch.isUpper();
            const Qt::Key k = ch.isLetter() ? Qt::Key(Qt::Key_A + (ch.toUpper().unicode() - 'A')) : Qt::Key(ch.unicode());
            QTest::sendKeyEvent(QTest::Click, w, k, ch, upper ? Qt::ShiftModifier : Qt::NoModifier);
        }
        settle(60);
    }
    void ret() { key(Qt::Key_Return); }
    void tab() { key(Qt::Key_Tab); }

    // ---- dialogs ----

    // Modal windows other than the scripted messages: the matrix is given
    // to the script's handler; a lookup list is let go (a clerk's Esc);
    // anything else is a fault, closed.
    void watchModals()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->property("lineKeysSeen").toBool())
            return;
        modal->setProperty("lineKeysSeen", true);
        if (auto *matrix = qobject_cast<TdlgAttrSizeInput *>(modal); matrix && m_onMatrix) {
            auto handler = std::move(m_onMatrix);
            m_onMatrix = nullptr;
            handler(matrix);
            return;
        }
        if (modal->objectName().contains("Lookup", Qt::CaseInsensitive) ||
            QString(modal->metaObject()->className()).contains("Lookup")) {
            ++m_lookups;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : modal, Qt::Key_Escape);
            if (QApplication::activeModalWidget() == modal)
                modal->close();
            return;
        }
        m_unexpected << QString(modal->metaObject()->className()) + " " + modal->objectName() + " \"" +
                            modal->windowTitle() + "\"";
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    // ---- what is checked after each script ----

    std::vector<Line> storedLines(const QString &id)
    {
        std::vector<Line> out;
        for (const db::Row &r : db::rows(stk(),
                                         "SELECT S_PLULINKID, S_QTY FROM " + m_form->dm().kind().lineTable +
                                             " WHERE S_ID = ? ORDER BY S_SEQNO",
                                         {id}))
            out.push_back({r.at(0).toString().trimmed(), r.at(1).toDouble()});
        return out;
    }
    std::vector<Line> gridLines()
    {
        std::vector<Line> out;
        QTableView *grid = m_form->wwDBGrid2;
        const ui::DatasetModel *model = ui::gridModel(grid);
        db::Dataset &lines = m_form->dm().tblSLedger();
        const db::Field *item = lines.findField("S_PLULINKID");
        const db::Field *qty = lines.findField("S_QTY");
        if (!model || !item || !qty)
            return out;
        // the rows the grid shows (a hidden row is no line shown)
        for (int r = 0; r < model->rowCount(); ++r) {
            if (grid->isRowHidden(r))
                continue;
            out.push_back({lines.rowValue(r, item->index()).toString().trimmed(),
                           lines.rowValue(r, qty->index()).toDouble()});
        }
        return out;
    }
    // The header's figures on screen against the stored header.
    QStringList staleFigures(const QString &id)
    {
        QStringList stale;
        db::Table &h = m_form->dm().tblMLedger();
        if (!h.active() || h.inEditMode() || h.findField("S_ID") == nullptr || h["S_ID"].asTrimmed() != id)
            return {"the header shown is not the document's"};
        for (TDBEdit *box : m_form->Panel4->findChildren<TDBEdit *>()) {
            const db::Field *f = box->dataSource() == &h ? h.findField(box->dataField()) : nullptr;
            if (!f || !f->isData() || !f->isNumeric())
                continue;
            const QVariant stored = db::scalar(stk(),
                                               "SELECT " + f->name() + " FROM " + m_form->dm().kind().headerTable +
                                                   " WHERE S_ID = ?",
                                               {id});
            if (std::abs(stored.toDouble() - f->asFloat()) > 1e-6)
                stale << QString("%1 shows %2, stored %3").arg(f->name()).arg(f->asFloat()).arg(stored.toDouble());
        }
        return stale;
    }
    bool focusOnLines()
    {
        QWidget *w = QApplication::focusWidget();
        QTableView *grid = m_form->wwDBGrid2;
        return w && (w == grid || grid->isAncestorOf(w));
    }
    QString focusName()
    {
        QWidget *w = QApplication::focusWidget();
        return w ? QString(w->metaObject()->className()) + " " + w->objectName() : "nothing";
    }
    // Everything a script leaves must agree.
    void checkAgrees(const QString &id, const std::vector<Line> &expected, bool linesHaveKeys = true)
    {
        settle(5);
        EXPECT_TRUE(m_unexpected.isEmpty()) << m_unexpected.join(" | ").toStdString();
        EXPECT_EQ(storedLines(id), expected) << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_EQ(gridLines(), storedLines(id)) << "the grid's rows and the stored lines differ";
        // and a few lines are all in view in the grid, none scrolled away
        QTableView *grid = m_form->wwDBGrid2;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            EXPECT_TRUE(grid->rowViewportPosition(r) >= 0 &&
                        grid->rowViewportPosition(r) + grid->rowHeight(r) <= grid->viewport()->height())
                << "line " << r + 1 << " of " << grid->model()->rowCount() << " is out of the grid's view (at "
                << grid->rowViewportPosition(r) << ", " << grid->rowHeight(r) << " high, in "
                << grid->viewport()->height() << ")";
        const QStringList stale = staleFigures(id);
        EXPECT_TRUE(stale.isEmpty()) << stale.join("; ").toStdString();
        EXPECT_TRUE(m_form->Update1->isVisible() && m_form->bbtnPost1->isVisibleTo(m_form));
        EXPECT_EQ(m_form->Update1->isEnabled(), m_form->bbtnPost1->isEnabled()) << "Process > Update and the Update button";
        QMdiSubWindow *front = m_form->subWindow() ? m_form->subWindow()->mdiArea()->activeSubWindow() : nullptr;
        EXPECT_EQ(front, m_form->subWindow()) << "another window came to the front";
        if (linesHaveKeys)
            EXPECT_TRUE(focusOnLines()) << "the keys are on " << focusName().toStdString();
    }

    // ---- the scripts ----

    struct Script {
        const char *name;
        std::function<void(LineKeys &)> run;
    };
    static const std::vector<Script> &scripts();

    // The items the window's kind takes: 1 and 2, and 0 the one whose code
    // starts with "P".
    QString code(int n) const
    {
        const bool kit = m_form->dm().kind().caption == "Production";
        return n == 0 ? (kit ? "PKIT" : "PITEM") : (kit ? "KIT" : "ITEM") + QString(QChar('A' + n - 1));
    }
    QString item(int n) const { return code(n) + "-00"; }

    // Every script on a new document of the window, at one size.
    void runScripts(const FeatureCommand &c, const QString &size)
    {
        QPointer<TfrmStkMain> form = qobject_cast<TfrmStkMain *>(window->RunCommand(c.handler));
        ASSERT_NE(form, nullptr);
        for (const Script &s : scripts()) {
            SCOPED_TRACE(QString("%1 at the %2: %3").arg(c.handler, size, s.name).toStdString());
            m_unexpected.clear();
            m_lookups = 0;
            m_lost = false;
            m_onMatrix = nullptr;
            env.dialogs().clear();
            // (a script that failed goes no further; the next one starts afresh)
            ASSERT_TRUE(form && newDocument(*form, m_id)) << env.dialogs().texts().join(" | ").toStdString();
            m_form = form;
            env.dialogs().clear();
            // the keys are on the first line once the header is saved
            ASSERT_TRUE(focusOnLines()) << "after the header is saved the keys are on " << focusName().toStdString();
            s.run(*this);
            for (db::Table *table : {&m_form->dm().tblSLedger(), &m_form->dm().tblMLedger()})
                if (table->inEditMode())
                    ui::RunGuarded([&] { table->cancel(); });
            m_form = nullptr;
        }
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTimer m_watch;
    std::function<void(TdlgAttrSizeInput *)> m_onMatrix;
    QStringList m_unexpected;
    int m_lookups = 0;
    bool m_lost = false;
    TfrmStkMain *m_form = nullptr;
    QString m_id;
};

// A header box for Ctrl+End: a stored field of the header.
bool headerBoxTakesTyping(db::Table &h, TDBEdit *box)
{
    const db::Field *f = h.findField(box->dataField());
    return f && f->isData() && !f->readOnly();
}

// The line grid's column of a field; -1 when none.
int columnOf(TfrmStkMain &form, const QString &field)
{
    return form.LineColumn(field);
}
QString currentField(TfrmStkMain &form)
{
    const ui::DatasetModel *model = ui::gridModel(form.wwDBGrid2);
    const QModelIndex cell = form.wwDBGrid2->currentIndex();
    return model && cell.isValid() ? model->column(cell.column()).field : QString();
}

const std::vector<LineKeys::Script> &LineKeys::scripts()
{
    static const std::vector<Script> table = {
        {"code Return quantity Return",
         [](LineKeys &t) {
             t.type(t.code(1)); t.ret(); t.type("5"); t.ret();
             t.type(t.code(2)); t.ret(); t.type("3"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(1), 5}, {t.item(2), 3}});
             EXPECT_TRUE(t.env.dialogs().texts().isEmpty()) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"keys typed ahead of the line's steps",
         [](LineKeys &t) {
             t.ahead(t.code(1) + "\r5\r" + t.code(2) + "\r3\r");
             t.checkAgrees(t.m_id, {{t.item(1), 5}, {t.item(2), 3}});
             EXPECT_TRUE(t.env.dialogs().texts().isEmpty()) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"a code starting with \"P\"",
         [](LineKeys &t) {
             t.type(t.code(1)); t.ret(); t.type("5"); t.ret();
             t.type(t.code(0)); t.ret(); t.type("2"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(1), 5}, {t.item(0), 2}});
             EXPECT_TRUE(t.env.dialogs().texts().isEmpty()) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"code Tab quantity Return",
         [](LineKeys &t) {
             t.type(t.code(1)); t.tab();
             EXPECT_EQ(currentField(*t.m_form), "S_QTY");
             t.type("5"); t.ret();
             t.type(t.code(2)); t.tab(); t.type("3"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(1), 5}, {t.item(2), 3}});
             EXPECT_TRUE(t.env.dialogs().texts().isEmpty()) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"each cell by Tab",
         [](LineKeys &t) {
             TfrmStkMain &form = *t.m_form;
             t.type(t.code(1)); t.tab();
             const int row = form.wwDBGrid2->currentIndex().row();
             bool costTyped = false;
             // every cell Tab stops on takes typing; Tab from the last starts the next line
             for (int step = 0; step < 20; ++step) {
                 const QModelIndex cell = form.wwDBGrid2->currentIndex();
                 if (cell.row() != row || currentField(form) == "S_PLUCODE")
                     break;
                 const QString field = currentField(form);
                 EXPECT_TRUE(cell.flags() & Qt::ItemIsEditable) << "Tab stopped on " << field.toStdString();
                 EXPECT_FALSE(form.wwDBGrid2->isColumnHidden(cell.column())) << field.toStdString();
                 if (field == "S_QTY")
                     t.type("4");
                 else if (field == "S_COST") {
                     t.type("3");
                     costTyped = true;
                 }
                 t.tab();
             }
             EXPECT_EQ(currentField(form), "S_PLUCODE") << "Tab from the last cell leads to the next line";
             t.type(t.code(2)); t.ret(); t.type("1"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(1), 4}, {t.item(2), 1}});
             if (costTyped)
                 EXPECT_DOUBLE_EQ(db::scalar(t.stk(), "SELECT S_COST FROM " + form.dm().kind().lineTable +
                                                          " WHERE S_ID = ? AND S_PLULINKID = ?",
                                             {t.m_id, t.item(1)})
                                      .toDouble(),
                                  3);
             EXPECT_TRUE(t.env.dialogs().texts().isEmpty()) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"a matrix item, then the next code",
         [](LineKeys &t) {
             const documents::RegisteredKind *kind = documents::FindKind(t.m_form->dm().kind().letter);
             ASSERT_NE(kind, nullptr);
             if (!kind->kind.matrixRules)
                 return;   // the kind takes no colour-size family (a production)
             t.type(t.code(1)); t.ret(); t.type("1"); t.ret();
             bool opened = false, closed = false;
             t.m_onMatrix = [&](TdlgAttrSizeInput *matrix) {
                 opened = true;
                 // the keys go to the matrix once it is the active window
                 for (int i = 0; i < 100 && !(QApplication::focusWidget() && matrix->isAncestorOf(QApplication::focusWidget())); ++i)
                     QTest::qWait(5);
                 // 4 in Red/S, 5 in Red/M, and OK: all by keys
                 t.type("4"); t.ret(); t.type("5"); t.ret(); t.ret();
                 closed = !matrix->isVisible();
                 if (!closed) {
                     ADD_FAILURE() << "the matrix's OK cannot be reached by keys";
                     matrix->BitBtn1Click();
                 }
             };
             t.type("SHIRT"); t.ret();
             for (int i = 0; i < 50 && !opened; ++i)
                 QTest::qWait(10);
             if (!opened)
                 t.m_onMatrix = nullptr;
             ASSERT_TRUE(opened) << "the matrix did not open";
             t.settle(5);
             t.type(t.code(2)); t.ret(); t.type("2"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(1), 1}, {"SHIRT-1", 4}, {"SHIRT-2", 5}, {t.item(2), 2}});
             EXPECT_TRUE(t.env.dialogs().texts().isEmpty()) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"a code typed over a saved line replaces the whole line",
         [](LineKeys &t) {
             t.type(t.code(1)); t.ret(); t.type("5"); t.ret();
             t.type(t.code(2)); t.ret(); t.type("3"); t.ret();
             t.key(Qt::Key_Up);
             t.type(t.code(0)); t.ret();
             EXPECT_EQ(currentField(*t.m_form), "S_QTY") << "the new item's quantity is typed next";
             t.type("7"); t.ret();
             // and the next code starts a new line again
             t.type(t.code(1)); t.ret(); t.type("1"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(0), 7}, {t.item(2), 3}, {t.item(1), 1}});
             const QString desc = db::scalar(t.stk(), "SELECT S_DESC FROM " + t.m_form->dm().kind().lineTable +
                                                          " WHERE S_ID = ? AND S_PLULINKID = ?",
                                             {t.m_id, t.item(0)})
                                      .toString()
                                      .trimmed();
             EXPECT_EQ(desc, "Item " + t.code(0)) << "the old item's description stayed";
             EXPECT_TRUE(t.env.dialogs().texts().isEmpty()) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"a line deleted in the middle, then the next code",
         [](LineKeys &t) {
             t.type(t.code(1)); t.ret(); t.type("5"); t.ret();
             t.type(t.code(2)); t.ret(); t.type("3"); t.ret();
             t.type(t.code(0)); t.ret(); t.type("2"); t.ret();
             t.key(Qt::Key_Up);
             // Del deletes the line the grid stands on, asking first
             t.env.dialogs().answer(ui::Yes);
             t.key(Qt::Key_Delete);
             t.settle(5);
             while (t.env.dialogs().pendingAnswers() > 0)
                 t.env.dialogs().message("drop", ui::MsgType::Confirmation, ui::Yes | ui::No, QString(), ui::NoButton);
             ASSERT_EQ(t.storedLines(t.m_id), (std::vector<Line>{{t.item(1), 5}, {t.item(0), 2}}));
             t.env.dialogs().clear();
             t.type(t.code(2)); t.ret(); t.type("4"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(1), 5}, {t.item(0), 2}, {t.item(2), 4}});
             EXPECT_TRUE(t.env.dialogs().texts().isEmpty()) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"Esc on a new line drops it quietly",
         [](LineKeys &t) {
             t.type(t.code(1)); t.ret(); t.type("5"); t.ret();
             t.type(t.code(2)); t.key(Qt::Key_Escape);
             t.type(t.code(0)); t.ret(); t.type("2"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(1), 5}, {t.item(0), 2}});
             EXPECT_TRUE(t.env.dialogs().texts().isEmpty()) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"the matrix refuses a figure beyond its bounds and never drops a minus",
         [](LineKeys &t) {
             const documents::RegisteredKind *kind = documents::FindKind(t.m_form->dm().kind().letter);
             ASSERT_NE(kind, nullptr);
             if (!kind->kind.matrixRules)
                 return;   // the kind takes no colour-size family (a production)
             bool opened = false;
             QStringList shown;
             QString minusKept;
             t.m_onMatrix = [&](TdlgAttrSizeInput *matrix) {
                 opened = true;
                 for (int i = 0; i < 100 && !(QApplication::focusWidget() && matrix->isAncestorOf(QApplication::focusWidget())); ++i)
                     QTest::qWait(5);
                 // beyond every kind's bound: refused, the cell stays open for the correction
                 t.type("9999999999999"); t.ret();
                 shown = t.env.dialogs().texts();
                 t.env.dialogs().clear();
                 t.type("4"); t.ret();
                 // a minus: refused where the kind takes none, else kept
                 t.type("-3"); t.ret();
                 if (t.env.dialogs().texts().isEmpty())
                     minusKept = matrix->cellText(2, 1);
                 else
                     t.type("5"), t.ret();
                 t.env.dialogs().clear();
                 if (matrix->isVisible())
                     matrix->BitBtn2Click();
             };
             t.type("SHIRT"); t.ret();
             for (int i = 0; i < 50 && !opened; ++i)
                 QTest::qWait(10);
             if (!opened)
                 t.m_onMatrix = nullptr;
             ASSERT_TRUE(opened) << "the matrix did not open";
             ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
             EXPECT_TRUE(shown.front().contains("9999999999999") && shown.front().contains("Red / S"))
                 << shown.front().toStdString();
             if (!minusKept.isEmpty())
                 EXPECT_EQ(documents::MatrixCellValue(minusKept), -3) << minusKept.toStdString();
             t.settle(5);
             t.type(t.code(1)); t.ret(); t.type("2"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(1), 2}});
         }},
        {"a refused quantity, then its correction",
         [](LineKeys &t) {
             t.type(t.code(1)); t.ret(); t.type("1e300"); t.ret();
             EXPECT_EQ(t.env.dialogs().texts().size(), 1) << t.env.dialogs().texts().join(" | ").toStdString();
             EXPECT_EQ(currentField(*t.m_form), "S_QTY") << "a refused value leaves the same cell";
             t.type("3"); t.ret();
             t.type(t.code(2)); t.ret(); t.type("2"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(1), 3}, {t.item(2), 2}});
             EXPECT_EQ(t.env.dialogs().texts().size(), 1) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"an unknown code, then a known one",
         [](LineKeys &t) {
             t.type(t.code(1)); t.ret(); t.type("2"); t.ret();
             t.type("ZZ9"); t.ret();
             const QStringList shown = t.env.dialogs().texts();
             EXPECT_TRUE(t.m_lookups > 0 || (shown.size() == 1 && shown.front().startsWith("Sku Code Not Found")))
                 << shown.join(" | ").toStdString();
             t.env.dialogs().clear();
             EXPECT_EQ(currentField(*t.m_form), "S_PLUCODE") << "an unknown code leaves the code cell";
             t.type(t.code(2)); t.ret(); t.type("3"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(1), 2}, {t.item(2), 3}});
             EXPECT_TRUE(t.env.dialogs().texts().isEmpty()) << t.env.dialogs().texts().join(" | ").toStdString();
         }},
        {"Ctrl+End from a header box",
         [](LineKeys &t) {
             TfrmStkMain &form = *t.m_form;
             t.type(t.code(1)); t.ret(); t.type("2"); t.ret();
             db::Table &h = form.dm().tblMLedger();
             form.wwDBNavigator1->BtnClick(TDBNavigator::Edit);
             ASSERT_TRUE(h.inEditMode());
             t.settle();
             // the remark box, else the first box that takes typing
             TDBEdit *box = nullptr;
             for (TDBEdit *b : form.Panel4->findChildren<TDBEdit *>())
                 if (b->dataSource() == &h && b->isVisibleTo(&form) && b->isEnabled() && !b->isReadOnly() &&
                     (!box || b->dataField() == "S_REMARK") && headerBoxTakesTyping(h, b))
                     box = b;
             ASSERT_NE(box, nullptr) << "no header box takes typing";
             box->setFocus(Qt::MouseFocusReason);
             t.settle();
             const bool remark = box->dataField() == "S_REMARK";
             if (remark) {
                 box->selectAll();
                 t.type("Rush");
             }
             t.key(Qt::Key_End, Qt::ControlModifier);
             EXPECT_FALSE(h.inEditMode()) << "Ctrl+End did not post the header from " << box->objectName().toStdString();
             if (remark)
                 EXPECT_EQ(db::scalar(t.stk(), "SELECT S_REMARK FROM " + form.dm().kind().headerTable +
                                                   " WHERE S_ID = ?",
                                      {t.m_id})
                               .toString()
                               .trimmed(),
                           "Rush");
             t.checkAgrees(t.m_id, {{t.item(1), 2}});
         }},
        {"Alt+U after the last line",
         [](LineKeys &t) {
             TfrmStkMain &form = *t.m_form;
             t.type(t.code(1)); t.ret(); t.type("2"); t.ret();
             for (int i = 0; i < 12; ++i)
                 t.env.dialogs().answer(ui::Yes);
             const QString table = form.dm().kind().headerTable;
             t.key(Qt::Key_U, Qt::AltModifier);
             t.settle(10);
             const QString status =
                 db::scalar(t.stk(), "SELECT S_STATUS FROM " + table + " WHERE S_ID = ?", {t.m_id}).toString().trimmed();
             EXPECT_NE(status, "H") << "Alt+U did not update: " << t.env.dialogs().texts().join(" | ").toStdString();
             EXPECT_TRUE(t.m_unexpected.isEmpty()) << t.m_unexpected.join(" | ").toStdString();
             EXPECT_EQ(t.storedLines(t.m_id), (std::vector<Line>{{t.item(1), 2}}));
             EXPECT_EQ(t.gridLines(), t.storedLines(t.m_id));
             // the answers the update did not ask for are dropped
             while (t.env.dialogs().pendingAnswers() > 0)
                 t.env.dialogs().message("drop", ui::MsgType::Confirmation, ui::Yes | ui::No, QString(), ui::NoButton);
         }},
        {"Ctrl+End from a header look-up box",
         [](LineKeys &t) {
             TfrmStkMain &form = *t.m_form;
             db::Table &h = form.dm().tblMLedger();
             // (before any line: a kind may drop the lines of another party)
             form.wwDBNavigator1->BtnClick(TDBNavigator::Edit);
             ASSERT_TRUE(h.inEditMode());
             t.settle();
             // the party's box: another code of the same list typed into it
             const std::map<QString, QString> other{{"S_SUPPLIER", "V1"}, {"S_CUSTOMER", "C2"}};
             TLookupComboDg *box = nullptr;
             for (TLookupComboDg *b : form.Panel4->findChildren<TLookupComboDg *>())
                 if (b->DataSource() == &h && other.count(b->DataField()) && b->isVisibleTo(&form) && b->isEnabled() &&
                     !b->ReadOnly())
                     box = b;
             if (!box) {
                 ui::RunGuarded([&] { h.cancel(); });
                 return;   // the window's header names no party by a look-up box
             }
             const QString typed = other.at(box->DataField());
             box->edit()->setFocus(Qt::MouseFocusReason);
             t.settle();
             box->edit()->selectAll();
             t.type(typed);
             t.key(Qt::Key_End, Qt::ControlModifier);
             EXPECT_FALSE(h.inEditMode()) << "Ctrl+End did not post the header from " << box->objectName().toStdString()
                                          << ": " << t.env.dialogs().texts().join(" | ").toStdString();
             EXPECT_EQ(db::scalar(t.stk(), "SELECT " + box->DataField() + " FROM " + form.dm().kind().headerTable +
                                               " WHERE S_ID = ?",
                                  {t.m_id})
                           .toString()
                           .trimmed(),
                       typed)
                 << "what the box showed was not saved";
             // and the keys are back on the lines: the next code makes a line
             t.type(t.code(0)); t.ret(); t.type("3"); t.ret();
             t.checkAgrees(t.m_id, {{t.item(0), 3}});
         }},
    };
    return table;
}

TEST_P(LineKeys, EveryKeyScriptInTheShardsDocumentWindowsAtBothSizes)
{
    const auto commands = documentCommands();
    ASSERT_GE(commands.size(), 10u);
    const QMargins frame(4, 28, 4, 4);
    const QSize firstSize = MainWindowFrame(QRect(0, 0, 1366, 768), frame).size().shrunkBy(frame);
    int windows = 0;
    for (size_t i = size_t(GetParam()); i < commands.size(); i += Shards) {
        ++windows;
        for (const auto &[size, name] : {std::pair{firstSize, "first size"}, {QSize(1366, 768), "maximised"}}) {
            window->resize(size);
            settle();
            runScripts(*commands[i], name);
        }
    }
    EXPECT_GT(windows, 0);
}

INSTANTIATE_TEST_SUITE_P(Shard, LineKeys, ::testing::Range(0, Shards));

} // namespace
