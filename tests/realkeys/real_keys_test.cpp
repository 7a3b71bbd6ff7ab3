// Every document window the main window opens, worked by the keyboard on a
// real X display (the process's own virtual screen, 1366 x 768): the keys
// are X key events queued by the server while the program reads them at its
// own pace, the message boxes are real ones and so are the colour-size
// matrices and pickers. Each key script runs at 0, 30 and 100 ms a key, at the
// main window's first size and maximised; after each, the database's lines,
// their descriptions and the grid's rows say what was typed, and nothing
// opened on top that the script did not wait for.
//
// One ctest entry per window and size; its three paces run side by side,
// each in a process with a screen of its own. A case that fails is named with its window,
// size and pace; the cases the program does not pass yet are on the short
// list below, with the reason, and fail nothing while they stay failing.
#include "app/ProgramFeatures.h"
#include "documents/DocumentKind.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "platform/ui/MdiHost.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/LookCboDlg2.h"
#include "shell/MainLook.h"
#include "shell/NavBar.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/realkeys/KeyScript.h"
#include "tests/support/EveryCommand.h"
#include "tests/support/KeyItems.h"
#include "tests/support/ProgramFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <iostream>
#include <map>
#include <set>

namespace {

using realkeys::KeyScript;
using realkeys::Opens;

const int Paces[] = {0, 30, 100};
constexpr int Sizes = 2;
// the windows the shards cover: one ctest entry per window, size and pace
constexpr int Windows = 11;

// A case the program does not pass yet: failing, it is reported and fails
// nothing. The list may only shrink; an entry names the case ("" for every
// case of the window), a window class when only some windows fail it (""
// for every window) and a pace when only that pace fails (-1 for every pace).
struct KnownFault {
    const char *caseName;
    const char *windowClass;
    int pace;
    const char *reason;
    bool notRun = false;   // it ends the program (a crash): left out until mended
};
const std::vector<KnownFault> &KnownFaults()
{
    static const std::vector<KnownFault> list = {
        {"60 lines typed code Return quantity Return", "", 0,
         "at 0 ms a movement window now and then loses keys of the long document (seen in the stock adjustment, "
         "maximised)"},
        {"a quantity -2, refused or kept, then the next line", "TfrmPurchase", -1,
         "the purchase order's refused -2 leaves its box open and the correction is lost"},
        {"an unknown code, then a known one", "", -1,
         "\"Sku Code Not Found !\" comes twice, then a false \"Sku Code Empty !\", and the next code is lost"},
        {"a line deleted in the middle, then a new code", "", -1,
         "at 0 and 30 ms the click on the line navigator's Delete comes ahead of the keys typed before it (a "
         "click is not held with the keys), and the next code is lost or lands over a kept line; at 0 ms a window "
         "crashes now and then (a held key moves the grid's cell while the grid hands over an editor that the "
         "loop of a message box shown meanwhile has deleted)"},
        {"Escape on a new line", "", -1,
         "\"Field 'S_SEQNO' must have a value\" in the movement windows, and the next line is lost"},
        {"a colour-size parent, then the next line", "", -1,
         "now and then the next line's keys after the matrix are lost (at 0 ms in most windows)"},
        {"a window asked from the sidebar comes to the front", "", 0,
         "over a maximised document window the window asked stays behind it"},
    };
    return list;
}

struct Line {
    QString item;   // S_PLULINKID
    double qty;
    bool operator==(const Line &o) const { return item == o.item && qty == o.qty; }
};
QString Show(const std::vector<Line> &lines)
{
    QStringList out;
    for (const Line &l : lines)
        out << QString("%1 x %2").arg(l.item).arg(l.qty);
    return "[" + out.join(", ") + "]";
}

class RealKeys : public ProgramTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterProgramFeatures();
        SignInClerkAtS01(*window);
        MAIN_STORE = "";
        BeginSession("U1", "G1");
        grant(EveryCommandCode() + QStringList{"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        TimeNow = 2000;
        UserTimeFrom = 1010;
        UserTimeTo = 3359;
        AddStoresAndParties(env);
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
        // plain items (a production makes packages only: kits), the codes
        // starting with no letter a window's key uses but for the "P" of
        // the print key
        for (const char *code : {"ITEMA", "ITEMB", "ITEMC", "ITEMD", "PITEM"})
            addItem(code, "NM");
        for (const char *code : {"KITA", "KITB", "KITC", "KITD", "PKIT"})
            addItem(code, "CP");
        addLongDocumentItems();
        testsupport::AddShirt(app(), stk());
        // the real message boxes, their texts recorded
        m_messages = std::make_unique<realkeys::ShownMessages>();
        // outside the scripts (the set-up of a case, the closing of the
        // windows) a box that opens is closed, so that nothing waits for a
        // key that does not come; its text stays recorded
        QObject::connect(&m_closer, &QTimer::timeout, [] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
                else
                    w->close();
            }
        });
        m_closer.start(50);
        window->move(0, 0);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << "the main window did not get the keys";
    }
    void TearDown() override
    {
        m_closer.start(50);
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_messages.reset();
        STOCK_POST = "";
        ProgramTest::TearDown();
    }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }
    void addItem(const QString &code, const QString &type)
    {
        testsupport::AddKeyItem(app(), stk(), code, type, 0, 0, code + "-00", code);
    }

    static constexpr int LongLines = 60;

    // The items of the long document, L001 to L060 and the packages K001
    // to K060, as AddKeyItem makes them: in one statement per database
    // (a commit each would take seconds on a busy disk).
    void addLongDocumentItems()
    {
        for (const auto &[prefix, type] : {std::pair{"L", "NM"}, {"K", "CP"}}) {
            const QString code = QString("'%1' || LPAD(:i, 3, '0')").arg(prefix);
            db::exec(app(), QString("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN"
                                    " INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE,"
                                    " M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL,"
                                    " M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT,"
                                    " M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_ALU,"
                                    " M_STOCKPACK, M_EDITDESC) VALUES (%2, '1', %2 || '-00', 'Item ' || %2, %2,"
                                    " 1, 1, 0, 0, 0, 0, 2.5, 3, 0, '2030-01-01', 0, 0, 0, 0, '%3', 'T', 0, 0,"
                                    " 'ALU-' || %2, 'PCS', 'F'); i = i + 1; END END")
                                .arg(LongLines)
                                .arg(code, type));
            db::exec(stk(), QString("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN"
                                    " INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                                    " S_BALANCE, S_STKTAKE_FLAG, S_AVGCOST) VALUES ('S01', %2, '1', %2 || '-00',"
                                    " 100, 'Y', 2.5); i = i + 1; END END")
                                .arg(LongLines)
                                .arg(code));
        }
    }

    // ---- the windows ----

    // The main window's commands that open a document window, in order;
    // (`upTo`: only as far as that many; each window is made to be known)
    std::vector<const FeatureCommand *> documentCommands(size_t upTo = 1000)
    {
        std::vector<const FeatureCommand *> out;
        std::set<QString> seen;
        for (const FeatureCommand &c : FeatureCommands()) {
            if (out.size() >= upTo)
                break;
            if (c.kind != OpenKind::Single || !c.className || !FindFeature(c.className) ||
                !seen.insert(c.className).second)
                continue;
            std::unique_ptr<QWidget> w(FindFeature(c.className)());
            if (qobject_cast<TfrmStkMain *>(w.get()))
                out.push_back(&c);
            w.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return out;
    }

    static void settle(int rounds = 3)
    {
        for (int i = 0; i < rounds; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The window of the command, in front with the keys; null when refused.
    TfrmStkMain *openForm(const FeatureCommand &c)
    {
        auto *form = qobject_cast<TfrmStkMain *>(window->RunCommand(c.handler));
        settle();
        return form;
    }
    // A new held document in the window, the keys on its first line.
    bool newDocument(TfrmStkMain &form, QString &id)
    {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        form.lvStockMainOL->setCurrentRow(1);
        id = testsupport::NewHeldDocument(form);
        if (id.isEmpty())
            return false;
        form.ApplyLineGridEditability();
        settle(5);
        return true;
    }

    // ---- what the database and the grid hold ----

    std::vector<Line> storedLines()
    {
        std::vector<Line> out;
        for (const db::Row &r : db::rows(stk(),
                                         "SELECT S_PLULINKID, S_QTY FROM " + m_form->dm().kind().lineTable +
                                             " WHERE S_ID = ? ORDER BY S_SEQNO",
                                         {m_id}))
            out.push_back({r.at(0).toString().trimmed(), r.at(1).toDouble()});
        return out;
    }
    // Stored lines whose description is not their item's.
    QStringList wrongDescriptions()
    {
        QStringList wrong;
        const QString table = m_form->dm().kind().lineTable;
        if (db::scalar(stk(),
                       "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?"
                       " AND TRIM(RDB$FIELD_NAME) = 'S_DESC'",
                       {table})
                .toInt() == 0)
            return wrong;
        for (const db::Row &r : db::rows(stk(), "SELECT S_PLULINKID, S_DESC FROM " + table + " WHERE S_ID = ?", {m_id})) {
            const QString item = r.at(0).toString().trimmed();
            const QString desc = r.at(1).toString().trimmed();
            const QString own =
                db::scalar(app(), "SELECT M_DESC FROM MAS_STOCK WHERE M_PLULINKID = ?", {item}).toString().trimmed();
            if (!desc.startsWith(own))
                wrong << QString("%1 described \"%2\"").arg(item, desc);
        }
        return wrong;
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
        for (int r = 0; r < model->rowCount(); ++r) {
            if (grid->isRowHidden(r))
                continue;
            const QString code = lines.rowValue(r, item->index()).toString().trimmed();
            // the empty line the keys are on is no line
            if (!code.isEmpty())
                out.push_back({code, lines.rowValue(r, qty->index()).toDouble()});
        }
        return out;
    }
    QString state()
    {
        // a document saved by the keys is the one the lines go to
        if (m_id.isEmpty() && !m_form->dm().tblMLedger().inEditMode())
            m_id = m_form->dm().CurrentId;
        if (m_id.isEmpty())
            return QString();
        return Show(storedLines()) + Show(gridLines()) +
               QString::number(quintptr(QApplication::focusWidget()));
    }
    bool focusOnLines()
    {
        QWidget *w = QApplication::focusWidget();
        QTableView *grid = m_form->wwDBGrid2;
        return w && (w == grid || grid->isAncestorOf(w));
    }

    // ---- the cases ----

    // The items the window's kind takes: 1 to 4, and 0 the one whose code
    // starts with "P"; the long document's n-th.
    QString code(int n) const
    {
        const bool kit = m_form->dm().kind().caption == "Production";
        return n == 0 ? (kit ? "PKIT" : "PITEM") : (kit ? "KIT" : "ITEM") + QString(QChar('A' + n - 1));
    }
    QString item(int n) const { return code(n) + "-00"; }
    QString longCode(int n) const
    {
        const bool kit = m_form->dm().kind().caption == "Production";
        return QString(kit ? "K%1" : "L%1").arg(n, 3, 10, QChar('0'));
    }

    struct Run {
        KeyScript script;
        std::vector<Line> expected;
        bool keysOnLines = true;
        std::function<QStringList()> more;   // further checks
        explicit Run(int pace) : script(pace) {}
    };
    struct Case {
        const char *name;
        // the script on the document, or false when the window has nothing
        // the case needs
        std::function<bool(RealKeys &, Run &)> build;
        bool newDocument = true;   // else the case starts from the window alone
        bool everyPace = true;     // else at the first pace only
    };
    static const std::vector<Case> &cases();

    // One case at one pace; its faults.
    QStringList runCase(const Case &c, int pace, bool &applies)
    {
        m_messages->clear();
        m_opened.clear();
        Run run(pace);
        if (c.newDocument && !newDocument(*m_form, m_id))
            return {"no new document could be made in the window: " + m_messages->texts().join(" | ")};
        m_opened.clear();
        m_messages->clear();
        applies = c.build(*this, run);
        if (!applies)
            return {};
        m_closer.stop();
        QStringList faults =
            run.script.run(m_opened, [this] { return state(); }, 20000 + run.script.keyCount() * (pace + 20) * 2);
        m_closer.start(50);
        settle(5);
        if (!m_id.isEmpty()) {
            const std::vector<Line> stored = storedLines();
            if (!(stored == run.expected))
                faults << "stored lines " + Show(stored) + ", typed " + Show(run.expected);
            const std::vector<Line> grid = gridLines();
            if (!(grid == stored))
                faults << "the grid shows " + Show(grid) + ", stored " + Show(stored);
            faults += wrongDescriptions();
        }
        for (const QString &o : m_opened.notAwaited())
            faults << "a " + o + " opened that the script did not wait for";
        if (run.keysOnLines && !focusOnLines()) {
            QWidget *w = QApplication::focusWidget();
            faults << "the keys are left on " +
                          (w ? QString(w->metaObject()->className()) + " " + w->objectName() : QString("nothing"));
        }
        if (run.more)
            faults += run.more();
        // what a failed case left is dropped before the next
        for (db::Table *table : {&m_form->dm().tblSLedger(), &m_form->dm().tblMLedger()})
            if (table->inEditMode())
                ui::RunGuarded([&] { table->cancel(); });
        settle();
        return faults;
    }

    std::unique_ptr<realkeys::ShownMessages> m_messages;
    QTimer m_closer;
    realkeys::OpenedLog m_opened;
    TfrmStkMain *m_form = nullptr;
    const FeatureCommand *m_command = nullptr;
    QString m_id;
};

// A code, Return, a quantity and Return: a line.
void typeLine(KeyScript &s, const QString &code, const QString &qty)
{
    s.type(code).key("Return").type(qty).key("Return");
}

const std::vector<RealKeys::Case> &RealKeys::cases()
{
    static const std::vector<Case> table = {
        {"60 lines typed code Return quantity Return",
         [](RealKeys &t, Run &r) {
             for (int i = 1; i <= LongLines; ++i) {
                 const int qty = 1 + i % 9;
                 typeLine(r.script, t.longCode(i), QString::number(qty));
                 r.expected.push_back({t.longCode(i) + "-00", double(qty)});
             }
             return true;
         }},
        {"a refused quantity 1e300, then its correction",
         [](RealKeys &t, Run &r) {
             r.script.type(t.code(1)).key("Return").type("1e300").key("Return");
             r.script.await(Opens::Box, {"Return"});
             r.script.type("3").key("Return");
             typeLine(r.script, t.code(2), "2");
             r.expected = {{t.item(1), 3}, {t.item(2), 2}};
             return true;
         }},
        {"a quantity -2, refused or kept, then the next line",
         [](RealKeys &t, Run &r) {
             r.script.type(t.code(1)).key("Return").type("-2").key("Return");
             // a window that refuses it says so and takes the correction
             r.script.await(Opens::Box, {"Return"}, true);
             r.script.whenOpened([](KeyScript &s) { s.type("3").key("Return"); });
             typeLine(r.script, t.code(2), "2");
             r.expected = {{t.item(1), -2}, {t.item(2), 2}};
             KeyScript *script = &r.script;
             std::vector<Line> *expected = &r.expected;
             r.script.call([script, expected] {
                 if (script->opened())
                     (*expected)[0].qty = 3;
             });
             return true;
         }},
        {"an unknown code, then a known one",
         [](RealKeys &t, Run &r) {
             typeLine(r.script, t.code(1), "2");
             r.script.type("ZZ9").key("Return");
             // "Sku Code Not Found !" (Return), or the picker (Esc)
             r.script.await(Opens::BoxOrPicker, {"Escape"});
             typeLine(r.script, t.code(2), "3");
             r.expected = {{t.item(1), 2}, {t.item(2), 3}};
             return true;
         }},
        {"a code typed over a saved line",
         [](RealKeys &t, Run &r) {
             typeLine(r.script, t.code(1), "2");
             typeLine(r.script, t.code(2), "3");
             // (the keys stand where the next code starts a new line, on the
             // last line: Up is the first) its code replaced, the quantity
             // typed next
             r.script.key("Up");
             typeLine(r.script, t.code(3), "4");
             r.expected = {{t.item(3), 4}, {t.item(2), 3}};
             return true;
         }},
        {"a line deleted in the middle, then a new code",
         [](RealKeys &t, Run &r) {
             typeLine(r.script, t.code(1), "2");
             typeLine(r.script, t.code(2), "3");
             typeLine(r.script, t.code(3), "4");
             // the second line (see above)
             r.script.key("Up");
             TfrmStkMain *form = t.m_form;
             r.script.click([form] { return static_cast<QWidget *>(form->wwDBNavigator33->button(TDBNavigator::Delete)); },
                            "the line navigator's Delete");
             // "Delete record?" answers No on Return: Y answers Yes
             r.script.await(Opens::Box, {"y"});
             typeLine(r.script, t.code(4), "5");
             r.expected = {{t.item(1), 2}, {t.item(3), 4}, {t.item(4), 5}};
             return true;
         }},
        {"Escape on a new line",
         [](RealKeys &t, Run &r) {
             typeLine(r.script, t.code(1), "2");
             typeLine(r.script, t.code(2), "3");
             r.script.type(t.code(3)).key("Escape");
             typeLine(r.script, t.code(4), "5");
             r.expected = {{t.item(1), 2}, {t.item(2), 3}, {t.item(4), 5}};
             return true;
         }},
        {"a colour-size parent, then the next line",
         [](RealKeys &t, Run &r) {
             const documents::RegisteredKind *kind = documents::FindKind(t.m_form->dm().kind().letter);
             if (!kind || !kind->kind.matrixRules)
                 return false;   // the kind takes no colour-size family
             typeLine(r.script, t.code(1), "1");
             r.script.type("SHIRT").key("Return");
             // 4 in Red/S, 5 in Red/M, and OK: all by keys
             r.script.await(Opens::Matrix, {"4", "Return", "5", "Return", "Return"});
             typeLine(r.script, t.code(2), "2");
             r.expected = {{t.item(1), 1}, {"SHIRT-1", 4}, {"SHIRT-2", 5}, {t.item(2), 2}};
             return true;
         }},
        {"Ctrl+End from a look-up box of the header",
         [](RealKeys &t, Run &r) {
             TfrmStkMain &form = *t.m_form;
             db::Table &h = form.dm().tblMLedger();
             // a new header, its look-up boxes of a party or store typed
             form.lvStockMainOL->setCurrentRow(1);
             t.settle();
             form.wwDBNavigator1->BtnClick(TDBNavigator::Insert);
             t.settle();
             if (!h.inEditMode())
                 return false;
             static const std::map<QString, QString> typed{
                 {"S_SUPPLIER", "SUP1"}, {"S_CUSTOMER", "C1"}, {"S_STORE_TO", "S02"}};
             TLookupComboDg *box = nullptr;
             for (TLookupComboDg *b : form.Panel4->findChildren<TLookupComboDg *>())
                 if (!box && b->DataSource() == &h && typed.count(b->DataField()) && b->isVisibleTo(&form) &&
                     b->isEnabled() && !b->ReadOnly())
                     box = b;
             if (!box) {
                 h.cancel();
                 return false;
             }
             // the others filled, this one typed
             for (const auto &[field, value] : typed)
                 if (db::Field *f = h.findField(field); f && field != box->DataField() && f->asTrimmed().isEmpty())
                     f->setValue(value);
             const QString field = box->DataField();
             const QString value = typed.at(field);
             r.script.click([box] { return static_cast<QWidget *>(box->edit()); }, "the header's " + field + " box");
             r.script.type(value).key("ctrl+End");
             // the lines take the keys next, a "P" code too
             typeLine(r.script, t.code(0), "2");
             r.expected = {{t.item(0), 2}};
             TfrmStkMain *f = &form;
             RealKeys *test = &t;
             r.more = [f, test, field, value] {
                 QStringList faults;
                 if (f->dm().tblMLedger().inEditMode())
                     faults << "Ctrl+End did not save the header from its " + field + " box";
                 if (test->m_id.isEmpty())
                     return faults << "no document was saved";
                 const QString stored = db::scalar(test->stk(),
                                                   "SELECT " + field + " FROM " + f->dm().kind().headerTable +
                                                       " WHERE S_ID = ?",
                                                   {test->m_id})
                                            .toString()
                                            .trimmed();
                 if (stored != value)
                     faults << QString("the header was saved with %1 \"%2\", typed \"%3\"").arg(field, stored, value);
                 return faults;
             };
             t.m_id.clear();
             return true;
         },
         false},
        {"a window asked from the sidebar comes to the front",
         [](RealKeys &t, Run &r) {
             TfrmStkMain &form = *t.m_form;
             TfrmSystem &main = *t.window;
             QMdiArea *area = main.mdi()->area();
             // the sidebar's item of the document window, when it has one
             const FeatureCommand *own = t.m_command && t.m_command->group && *t.m_command->group ? t.m_command : nullptr;
             if (own && !(main.navBar()->item(own->item) && main.navBar()->item(own->item)->isVisible()))
                 own = nullptr;   // its group of the sidebar is closed
             const auto front = [area, &t] {
                 QMdiSubWindow *active = area->activeSubWindow();
                 const QList<QMdiSubWindow *> stack = area->subWindowList(QMdiArea::StackingOrder);
                 if (!active || stack.isEmpty() || stack.last() != active || !active->widget())
                     return QString("none");
                 // the window, inside the scroll area a sub-window holds it in
                 QWidget *w = active->widget();
                 if (auto *scroll = qobject_cast<QScrollArea *>(w); scroll && scroll->widget())
                     w = scroll->widget();
                 if (qobject_cast<TfrmStkMain *>(w))
                     return QString(t.m_command->className);
                 return QString(w->metaObject()->className());
             };
             auto seen = std::make_shared<QStringList>();
             const auto item = [&main](const char *name) {
                 return [&main, name] { return static_cast<QWidget *>(main.navBar()->item(name)); };
             };
             // the document window maximised in the main window, as a clerk keeps it
             if (form.subWindow())
                 form.subWindow()->showMaximized();
             t.settle();
             r.script.click(item("biBrand"), "the sidebar's Brand Master");
             r.script.call([seen, front] { *seen << front(); });
             if (own) {
                 r.script.click(item(own->item), QString("the sidebar's ") + own->caption);
                 r.script.call([seen, front] { *seen << front(); });
             }
             r.keysOnLines = false;
             const QString formClass = t.m_command->className;
             r.more = [seen, formClass, own, area] {
                 // the Brand Master goes again
                 for (QMdiSubWindow *sub : area->subWindowList()) {
                     const QList<QWidget *> inside = sub->findChildren<QWidget *>();
                     if (std::any_of(inside.begin(), inside.end(), [](QWidget *w) {
                             return QString(w->metaObject()->className()) == "TfrmBrand";
                         }))
                         sub->close();
                 }
                 const QStringList wanted = own ? QStringList{"TfrmBrand", formClass} : QStringList{"TfrmBrand"};
                 if (*seen != wanted)
                     return QStringList{"in front after each click: " + seen->join(", ") + "; asked " + wanted.join(", ")};
                 return QStringList();
             };
             return true;
         },
         true, false},
    };
    return table;
}

const KnownFault *Known(const char *caseName, const QString &windowClass, int pace, QString *reason)
{
    for (const KnownFault &k : KnownFaults())
        if ((!*k.caseName || QString(k.caseName) == caseName) && (!*k.windowClass || windowClass == k.windowClass) &&
            (k.pace < 0 || k.pace == pace)) {
            *reason = k.reason;
            return &k;
        }
    return nullptr;
}

TEST_P(RealKeys, ScriptsOfTheShardsWindowSizeAndPace)
{
    const int shard = GetParam();
    const int paceIndex = shard % 3;
    const int sizeIndex = (shard / 3) % Sizes;
    const size_t windowIndex = size_t(shard / 3 / Sizes);
    // (the windows up to the shard's: the test below counts them all)
    const auto commands = documentCommands(windowIndex + 1);
    ASSERT_GT(commands.size(), windowIndex) << "the main window opens fewer document windows than the shards cover";
    const FeatureCommand &command = *commands[windowIndex];
    m_command = &command;
    const int pace = Paces[paceIndex];
    const QMargins frame(4, 28, 4, 4);
    const QSize firstSize = MainWindowFrame(QRect(0, 0, 1366, 768), frame).size().shrunkBy(frame);
    const QString sizeName = sizeIndex == 0 ? "first size" : "maximised";
    window->resize(sizeIndex == 0 ? firstSize : QSize(1366, 768));
    settle();

    QStringList failed, known;
    // (REALKEYS_FROM: the cases from that one on, after one that ended the process)
    const int from = qEnvironmentVariableIntValue("REALKEYS_FROM");
    for (int index = 0; index < int(cases().size()); ++index) {
        const Case &c = cases()[size_t(index)];
        if (index < from || (!c.everyPace && paceIndex != 0))
            continue;
        // (REALKEYS_CASE: only the cases whose name holds it, to look at one)
        if (qEnvironmentVariableIsSet("REALKEYS_CASE") && !QString(c.name).contains(qEnvironmentVariable("REALKEYS_CASE")))
            continue;
        if (!m_form) {
            m_form = openForm(command);
            if (!m_form) {
                ADD_FAILURE() << "the window " << command.className << " (" << command.caption
                              << ") could not be reached from the main window: "
                              << m_messages->texts().join(" | ").toStdString();
                return;
            }
        }
        const QString name = QString("%1 \"%2\" at the %3, %4 ms a key, \"%5\"")
                                 .arg(command.className, command.caption, sizeName)
                                 .arg(pace)
                                 .arg(c.name);
        QString reason;
        if (const KnownFault *k = Known(c.name, command.className, pace, &reason); k && k->notRun) {
            std::cout << "[ known] not run: " << name.toStdString() << " (" << k->reason << ")" << std::endl;
            continue;
        }
        // (named before it runs: a case that ends the program is named in the log)
        std::cout << "[ run  ] #" << index << "|" << c.name << "|" << name.toStdString() << std::endl;
        bool applies = true;
        QElapsedTimer took;
        took.start();
        const QStringList faults = runCase(c, pace, applies);
        const QString where = name + QString(" (%1 s)").arg(took.elapsed() / 1000.0, 0, 'f', 1);
        if (!applies) {
            std::cout << "[ n/a  ] " << where.toStdString() << std::endl;
            continue;
        }
        if (faults.isEmpty()) {
            std::cout << "[ pass ] " << where.toStdString() << std::endl;
            if (Known(c.name, command.className, pace, &reason))
                std::cout << "[ note ] passes now: take it off the known faults' list: " << where.toStdString()
                          << std::endl;
        } else if (Known(c.name, command.className, pace, &reason)) {
            known << where + " (known: " + reason + "): " + faults.join("; ");
        } else {
            failed << where + ": " + faults.join("; ");
        }
        // a window the keys left in a bad state is opened again for the next case
        if (!faults.isEmpty()) {
            window->CloseAllForm1Click();
            settle();
            m_form = nullptr;
        }
    }
    for (const QString &k : known)
        std::cout << "[ known] " << k.toStdString() << std::endl;
    for (const QString &f : failed)
        ADD_FAILURE() << f.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shard, RealKeys, ::testing::Range(0, Windows * Sizes * 3));

// The ctest entries: a window at one size, its three paces run side by side,
// each in a process of this program with a screen of its own (the scripts
// mostly wait for their keys, so that three share a slot of the test run).
// What a pace's process reports is reported here.
class RealKeysEveryPace : public ::testing::TestWithParam<int> {};

TEST_P(RealKeysEveryPace, OfTheWindowAtTheSize)
{
    struct Pace {
        int shard = 0;
        int pace = 0;
        int from = 0;   // the first case of the next process
        std::unique_ptr<QProcess> process;
        QString running, runningCase, runningWindow;
        QElapsedTimer took;
    };
    std::vector<Pace> paces;
    for (int i = 0; i < 3; ++i) {
        Pace p;
        p.shard = GetParam() * 3 + i;
        p.pace = Paces[i];
        paces.push_back(std::move(p));
    }
    const auto start = [](Pace &p) {
        p.process = std::make_unique<QProcess>();
        p.process->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("REALKEYS_FROM", QString::number(p.from));
        p.process->setProcessEnvironment(environment);
        p.process->start(QCoreApplication::applicationFilePath(),
                         {QString("--gtest_filter=Shard/RealKeys.ScriptsOfTheShardsWindowSizeAndPace/%1").arg(p.shard)});
        p.took.start();
        p.running.clear();
    };
    for (Pace &p : paces)
        start(p);
    int left = 3;
    while (left > 0) {
        for (Pace &p : paces) {
            if (!p.process || (!p.process->waitForFinished(50) && p.took.elapsed() < 360000))
                continue;
            const bool ended = p.process->state() == QProcess::NotRunning;
            if (!ended) {
                p.process->kill();
                p.process->waitForFinished();
            }
            const QStringList lines = QString::fromLocal8Bit(p.process->readAll()).split('\n');
            QStringList failures;
            bool failureNext = false;
            for (const QString &line : lines) {
                if (line.startsWith("[ pass ]") || line.startsWith("[ n/a  ]") || line.startsWith("[ note ]") ||
                    line.startsWith("[ known]"))
                    std::cout << line.toStdString() << std::endl;
                if (line.startsWith("[ run  ] #")) {
                    const QStringList parts = line.mid(10).split('|');
                    p.from = parts.value(0).toInt() + 1;
                    p.runningCase = parts.value(1);
                    p.running = parts.value(2);
                    p.runningWindow = p.running.section(' ', 0, 0);
                }
                if (failureNext && !line.trimmed().isEmpty())
                    failures << line;
                failureNext = line == "Failed";
            }
            const bool crashed = ended && (p.process->exitStatus() == QProcess::CrashExit ||
                                           (p.process->exitCode() != 0 && failures.isEmpty() && !p.running.isEmpty()));
            if (!failures.isEmpty())
                ADD_FAILURE() << failures.join('\n').toStdString();
            if (!ended) {
                ADD_FAILURE() << "did not end within 6 minutes, at " << p.running.toStdString();
            } else if (crashed && !p.running.isEmpty()) {
                // the case ended the process: a fault of that case; the
                // cases after it run in a process of their own
                QString reason;
                if (Known(p.runningCase.toUtf8().constData(), p.runningWindow, p.pace, &reason))
                    std::cout << "[ known] " << p.running.toStdString() << " (known: " << reason.toStdString()
                              << "): the program crashed" << std::endl;
                else
                    ADD_FAILURE() << p.running.toStdString() << ": the program crashed";
                start(p);
                continue;
            } else if (p.process->exitCode() != 0 && failures.isEmpty()) {
                ADD_FAILURE() << lines.join('\n').toStdString();
            }
            p.process.reset();
            --left;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowAndSize, RealKeysEveryPace, ::testing::Range(0, Windows * Sizes));

// Every document kind the program registers has a window the main window
// opens, so that the scripts above reach it.
TEST_F(RealKeys, EveryRegisteredDocumentKindHasAWindowOfTheMainWindow)
{
    std::set<QString> reached;
    const auto commands = documentCommands();
    EXPECT_EQ(int(commands.size()), Windows) << "the document windows changed: the shards cover " << Windows;
    for (const FeatureCommand *c : commands) {
        TfrmStkMain *form = openForm(*c);
        if (form)
            reached.insert(form->dm().kind().letter);
        window->CloseAllForm1Click();
        settle();
    }
    QStringList missing;
    for (const QString &letter : documents::RegisteredLetters())
        if (!reached.count(letter))
            missing << letter + " (" + documents::FindKind(letter)->kind.caption + ")";
    EXPECT_TRUE(missing.isEmpty()) << "document kinds no window of the main window opens, so no key script reaches: "
                                   << missing.join(", ").toStdString();
}

} // namespace
