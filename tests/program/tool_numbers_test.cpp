// Every tool's question for a number, typed as a clerk types: every window
// the main window opens, and every dialog its commands open, is searched for
// the boxes that ask for a number, a month or a year (the boxes marked
// through the one conversion, so a new dialog's box is found the day it is
// made). Each bad text of the shared table is typed into each box and the
// box's command pressed: the text is refused with a message naming the box,
// and nothing is written to any database. A box that looks like a number's
// (a number validator or a pattern of digits) but is not marked reads its text
// another way, and fails the test by name. The number cells of a dialog's
// grid (the columns marked as number columns: an order adjustment's
// Quantity, a retrieval's Sel Qty) are typed the same way, through the
// cell's own editor; a marked column none of whose cells can be typed into
// fails by name.
#include "app/ProgramFeatures.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/numbers/Numbers.h"
#include "platform/ui/Layout.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/NumberCells.h"
#include "security/AccessCatalogue.h"
#include "shell/FeatureCommands.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "tests/support/BadInputs.h"
#include "tests/support/EveryCommand.h"
#include "tests/support/ProgramFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QIntValidator>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <set>

namespace {

// A user who answers No to what a command asks and cancels its choosers,
// except while a typed figure is being confirmed: then Yes, so that the
// command goes on to read the box.
class Answers : public ui::Dialogs {
public:
    explicit Answers(ui::Dialogs *previous) : m_previous(previous) { ui::Dialogs::install(this); }
    ~Answers() override { ui::Dialogs::install(m_previous); }
    int message(const QString &text, ui::MsgType, ui::Buttons buttons, const QString &, ui::Button) override
    {
        texts << text;
        if (agree && (buttons & ui::Yes))
            return ui::Yes;
        if (buttons & ui::No)
            return ui::No;
        if (buttons & ui::Cancel)
            return ui::Cancel;
        return buttons & ui::Ok ? ui::Ok : ui::NoButton;
    }
    std::optional<QString> inputBox(const QString &, const QString &prompt, const QString &, bool) override
    {
        texts << prompt;
        return std::nullopt;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QStringList texts;
    bool agree = false;

private:
    ui::Dialogs *m_previous;
};

// The texts typed into a box: the shared table, empty, and what the box's
// own bounds refuse (a sign it does not take, a decimal too many, sixteen
// digits).
QStringList badTexts(const QLineEdit *box)
{
    switch (ui::numberBoxKind(box)) {
    case ui::BoxKind::Month:
        return badinputs::MonthPeriods() << QString();
    case ui::BoxKind::Year:
        return badinputs::Years() << QString();
    case ui::BoxKind::Number:
        break;
    }
    const numbers::Allowed allowed = ui::numberBounds(box);
    QStringList texts = badinputs::Numbers() << QString() << QStringLiteral("1234567890123456");
    if (allowed.minimum >= 0)
        texts << QStringLiteral("-1");
    if (allowed.decimals >= 0)
        texts << "1." + QString(allowed.decimals + 1, QLatin1Char('7'));
    return texts;
}

// The bad texts of a number column: the shared table, empty, and what its
// bounds refuse.
QStringList badCellTexts(const numbers::Allowed &allowed)
{
    QStringList texts = badinputs::Numbers() << QString() << QStringLiteral("1234567890123456");
    if (allowed.minimum >= 0)
        texts << QStringLiteral("-1");
    if (allowed.decimals >= 0)
        texts << "1." + QString(allowed.decimals + 1, QLatin1Char('7'));
    return texts;
}

// A box that takes only a number's keys (a number validator).
bool looksLikeANumbersBox(const QLineEdit *edit)
{
    if (qobject_cast<const QIntValidator *>(edit->validator()) ||
        qobject_cast<const QDoubleValidator *>(edit->validator()))
        return true;
    // a pattern of digits and signs only ("[0-9.\\-]*")
    if (auto *pattern = qobject_cast<const QRegularExpressionValidator *>(edit->validator())) {
        const QString p = pattern->regularExpression().pattern();
        return p.contains("0-9") && !p.contains("a-z") && !p.contains("A-Z") && !p.contains("\\w");
    }
    return false;
}

// Every write any database saw: the inserts, updates and deletes of every
// attachment of the five databases (the program's connections and the
// test's own).
qint64 writes(testsupport::TestEnv &env)
{
    qint64 sum = 0;
    for (const char *alias : {"POSSYS", "POSAPP", "POSSTK", "POSHIS", "POSTMP"}) {
        // the monitoring tables are a snapshot of the transaction's start: a fresh one each time
        db::Transaction fresh(env.db(alias));
        sum += db::scalar(env.db(alias),
                          "SELECT COALESCE(SUM(r.MON$RECORD_INSERTS + r.MON$RECORD_UPDATES + r.MON$RECORD_DELETES), 0)"
                          " FROM MON$ATTACHMENTS a JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID")
                   .toLongLong();
        fresh.rollback();
    }
    return sum;
}

void settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

class ToolNumbersEveryDialog : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        RegisterProgramFeatures();
        SignInClerkAtS01(*window);
        grant(EveryCommandCode());
        TimeNow = TimeNumber(QTime(12, 0));
        UserTimeFrom = 1010;
        UserTimeTo = 9999;
        AddStoresAndParties(env);
        AddItemP1(env, 50);
        window->resize(1366, 768);
        window->show();
    }
    void TearDown() override
    {
        STOCK_POST = "";
        MAIN_STORE = "";
        ProgramTest::TearDown();
    }

    // The command a box names, or the window's OK.
    static QObject *commandOf(QWidget *window, const QLineEdit *box)
    {
        const QString name = ui::numberBoxCommand(box);
        if (!name.isEmpty()) {
            for (QObject *o : window->findChildren<QObject *>(name))
                if (qobject_cast<QAbstractButton *>(o) || qobject_cast<QAction *>(o))
                    return o;
            return nullptr;
        }
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->isDefault() || b->text().remove('&').trimmed().compare("OK", Qt::CaseInsensitive) == 0)
                return b;
        return nullptr;
    }

    // Types every bad text into every marked box of `window` and presses the
    // box's command; notes what is wrong in `faults`.
    void typeBadTexts(QWidget *window, const QString &name)
    {
        if (!checkedWindows.insert(window->metaObject()->className()).second)
            return;
        for (QLineEdit *edit : window->findChildren<QLineEdit *>())
            if (!edit->isReadOnly() && looksLikeANumbersBox(edit) &&
                ui::numberBoxCaption(edit).isEmpty())
                faults << name + ": the box " + edit->objectName() + " takes a number without the one conversion";
        for (QLineEdit *box : ui::numberBoxes(window)) {
            QPointer<QLineEdit> alive(box);
            // a box its window hides for good is skipped; one on another
            // page of the window is typed as well
            if (box->isHidden() || !box->isEnabled() || box->isReadOnly())
                continue;
            const QString caption = ui::numberBoxCaption(box);
            const QString label = name + " / " + caption;
            QObject *command = commandOf(window, box);
            if (!command) {
                faults << label + ": no command reads the box";
                continue;
            }
            // a box whose command is not offered yet (a step of the window
            // enables both) is typed where its window's own test gives it
            if (auto *b = qobject_cast<QAbstractButton *>(command); b && !b->isEnabled())
                continue;
            if (auto *a = qobject_cast<QAction *>(command); a && !a->isEnabled())
                continue;
            ++boxes;
            reached << label;
            for (const QString &text : badTexts(box)) {
                if (!alive || !window->isVisible()) {
                    faults << label + ": the window closed before \"" + numbers::quotedPart(text) + "\"";
                    break;
                }
                // the window's other fields hold what a user gives them: a
                // valid figure in each other marked box, a sample in each
                // empty box, so that only the typed text can be refused
                for (QLineEdit *other : window->findChildren<QLineEdit *>())
                    if (other != box && other->isEnabled() && !other->isReadOnly() &&
                        (!ui::numberBoxCaption(other).isEmpty() || other->text().trimmed().isEmpty()))
                        other->setText(QStringLiteral("1"));
                box->setFocus();
                box->selectAll();
                QTest::keyClick(box, Qt::Key_Delete);
                // typed as keys; a long text's rest goes in as a paste does
                // (fifty thousand key events would only measure the box's layout)
                QTest::keyClicks(box, text.left(64));
                if (text.size() > 64)
                    box->insert(text.mid(64));
                const qint64 before = writes(env);
                const qsizetype shown = answers->texts.size();
                answers->agree = true;
                if (auto *a = qobject_cast<QAction *>(command))
                    a->trigger();
                else if (auto *b = qobject_cast<QAbstractButton *>(command); b && b->isEnabled())
                    b->click();
                answers->agree = false;
                settle();
                ++typed;
                const QStringList said = answers->texts.mid(shown);
                bool named = false;
                for (const QString &s : said)
                    named = named || s.contains(caption, Qt::CaseInsensitive);
                const QString what = "\"" + numbers::quotedPart(text) + "\" (box shows \"" +
                                     (alive ? numbers::quotedPart(box->text()) : QString("-")) + "\")";
                if (!named)
                    faults << label + ": " + what + " not refused naming the box; said: " + said.join(" | ");
                if (writes(env) != before)
                    faults << label + ": " + what + " wrote to the database";
            }
        }
    }

    // Types every bad text into a cell of every marked number column of the
    // window's grids, through the cell's editor as a clerk does, and
    // commits it with Enter: the text is refused naming the column, or (a
    // validator kept the keys out) what the cell took is within its bounds;
    // nothing is written.
    void typeBadCells(QWidget *window, const QString &name)
    {
        for (QTableWidget *grid : window->findChildren<QTableWidget *>()) {
            for (const ui::NumberColumn &c : ui::numberColumns(grid)) {
                const QString label = name + " / " + grid->objectName() + " / " + c.caption;
                int row = -1;
                for (int r = 0; r < grid->rowCount() && row < 0; ++r)
                    if (QTableWidgetItem *item = grid->item(r, c.column); item && (item->flags() & Qt::ItemIsEditable))
                        row = r;
                if (row < 0 || !grid->isEnabled() || !grid->isVisible()) {
                    faults << label + ": no cell of the number column can be typed into (" +
                                  QString::number(grid->rowCount()) + " rows)";
                    continue;
                }
                reached << label;
                ++cells;
                for (const QString &text : badCellTexts(c.allowed)) {
                    if (!window->isVisible() || !grid->item(row, c.column))
                        break;
                    grid->setCurrentCell(row, c.column);
                    grid->editItem(grid->item(row, c.column));
                    settle();
                    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                    if (!editor) {
                        faults << label + ": the cell opens no editor to type into";
                        break;
                    }
                    editor->selectAll();
                    QTest::keyClick(editor, Qt::Key_Delete);
                    QTest::keyClicks(editor, text.left(64));
                    if (text.size() > 64)
                        editor->insert(text.mid(64));
                    const QString entered = editor->text();
                    const qint64 before = writes(env);
                    const qsizetype shown = answers->texts.size();
                    QTest::keyClick(editor, Qt::Key_Return);
                    settle();
                    ++typed;
                    const QStringList said = answers->texts.mid(shown);
                    bool named = false;
                    for (const QString &s : said)
                        named = named || s.contains(c.caption, Qt::CaseInsensitive);
                    const QTableWidgetItem *after = grid->item(row, c.column);
                    const bool keptOut = entered != text && after &&
                                         numbers::accepted(after->text(), c.allowed).has_value();
                    const QString what = "\"" + numbers::quotedPart(text) + "\" (cell shows \"" +
                                         (after ? numbers::quotedPart(after->text()) : QString("-")) + "\")";
                    if (!named && !keptOut)
                        faults << label + ": " + what + " not refused naming the column; said: " + said.join(" | ");
                    if (!keptOut && writes(env) != before)
                        faults << label + ": " + what + " wrote to the database";
                }
            }
        }
    }

    // What the command left open besides `keep` is closed.
    void closeOthers(QWidget *keep)
    {
        for (QMdiSubWindow *sub : window->mdi()->area()->subWindowList())
            if (sub->widget() != keep)
                sub->close();
        settle();
    }

    std::unique_ptr<Answers> answers;
    std::set<QString> checkedWindows;
    QStringList faults;
    QStringList reached;
    int boxes = 0, cells = 0, typed = 0;
};

TEST_F(ToolNumbersEveryDialog, EveryToolBoxRefusesTheBadTextsNamingItselfAndWritesNothing)
{
    QStringList changes;
    for (const QString &code : AllAccessCodes())
        changes << code;
    grant(changes);
    answers = std::make_unique<Answers>(&ui::Dialogs::instance());
    // a dialog a command opens is searched and typed into, then closed
    bool inDialog = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            QMetaObject::invokeMethod(popup, "close", Qt::QueuedConnection);
            return;
        }
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal || inDialog)
            return;
        inDialog = true;
        QPointer<QDialog> d(modal);
        if (!qobject_cast<QFileDialog *>(modal)) {
            const bool first = !checkedWindows.count(modal->metaObject()->className());
            typeBadTexts(modal, modal->metaObject()->className());
            if (first && d)
                typeBadCells(modal, modal->metaObject()->className());
        }
        if (d)
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        inDialog = false;
    });
    driver.start(30);
    std::set<QString> seen;
    int windows = 0, commands = 0;
    for (const FeatureCommand &c : FeatureCommands()) {
        if (c.kind == OpenKind::Nothing || c.kind == OpenKind::Program || !c.className || !*c.className ||
            !FindFeature(c.className) || !seen.insert(c.className).second)
            continue;
        SCOPED_TRACE(c.handler);
        const QString name = c.className;
        QPointer<QWidget> w;
        bool own = false;
        if (c.kind == OpenKind::Modal || c.kind == OpenKind::ModalOnce) {
            w = FindFeature(c.className)();
            own = true;
            if (w)
                w->show();
        } else {
            w = window->RunCommand(c.handler);
        }
        settle();
        if (!w)
            continue;
        ++windows;
        if (auto *document = qobject_cast<TfrmStkMain *>(w.data())) {
            document->lvStockMainOLSelectItem(1);
            settle();
            GiveDocumentWithP1(*document);
            settle();
        }
        const bool first = !checkedWindows.count(w->metaObject()->className());
        typeBadTexts(w, name);
        if (first && w)
            typeBadCells(w, name);
        // every command of the window, for the dialogs it opens
        std::vector<QPointer<QObject>> triggers;
        for (QAction *a : w->findChildren<QAction *>())
            if (!a->isSeparator() && !a->menu() && !a->text().isEmpty())
                triggers.emplace_back(a);
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            triggers.emplace_back(b);
        for (const QPointer<QObject> &t : triggers) {
            if (!w || !w->isVisible())
                break;
            if (!t)
                continue;
            const QString text = qobject_cast<QAction *>(t.data()) ? qobject_cast<QAction *>(t.data())->text()
                                                                   : qobject_cast<QAbstractButton *>(t.data())->text();
            const QString plain = QString(text).remove('&').trimmed().toLower();
            if (plain == "close" || plain == "exit" || plain == "cancel" || t->objectName().startsWith("Close"))
                continue;
            if (auto *a = qobject_cast<QAction *>(t.data())) {
                if (!a->isEnabled() || !a->isVisible())
                    continue;
                a->trigger();
            } else if (auto *b = qobject_cast<QAbstractButton *>(t.data())) {
                if (!b->isEnabled() || !b->isVisibleTo(w))
                    continue;
                b->click();
            }
            ++commands;
            settle();
            if (w && !own)
                closeOthers(w);
        }
        if (own) {
            delete w.data();
        } else {
            if (w && w->isVisible())
                w->close();
            window->CloseAllForm1Click();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    driver.stop();
    EXPECT_GT(windows, 40);
    EXPECT_GT(commands, windows * 3);
    // the tools' figures are reached through the windows' commands: the
    // price presetting's task figure and the voucher range's
    EXPECT_GE(boxes, 4) << reached.join(", ").toStdString();
    EXPECT_TRUE(reached.join(",").contains("TdlgPricePreset")) << reached.join(", ").toStdString();
    EXPECT_TRUE(reached.join(",").contains("TdlgVoucherAddRange")) << reached.join(", ").toStdString();
    EXPECT_GE(typed, boxes * 14);
    EXPECT_EQ(faults, QStringList());
}

} // namespace
