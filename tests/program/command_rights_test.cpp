// Every right of the access catalogue, tested where its commands run.
//
// A walk opens every window and modal dialog the main window's commands open
// (a dialog walked while its own loop runs) and reads what each of its
// commands (actions, whatever menu, tool bar or shortcut reaches them, and
// buttons, the record navigators' among them) declares: its own right, or
// the right of the window its command opened. A command that declares
// nothing fails by name, and so does a dialog the walk could not open unless
// it is listed with its reason.
//
// Then, for every right, a clerk holding every other right of the catalogue:
// - a right that opens a window: the main window's command refuses, and
//   nothing is written;
// - a right a command declares: every window holding such a command opens,
//   a held document shown where the window keeps documents, and each such
//   command is fired by every path (its action triggered, its shortcut
//   typed, its button clicked, hidden or not), every question answered Yes:
//   no table of any database is written, and the refusal is shown;
// - a window-level read-only right (held, not lacking): every command of
//   the window is fired, and no document table is written;
// - the rights this program never asks (the tills' and the reporting
//   program's pages) and the rights still asked in place rather than by a
//   command's declaration are listed below with their reason. A right in
//   none of these fails by name.
//
// The rights are split over shards, each its own test, so that ctest runs
// them side by side.
#include "documents/WindowCommands.h"
#include "security/AccessCatalogue.h"
#include "shell/CommandRights.h"
#include "shell/Session.h"
#include "tests/support/AgreeingUser.h"
#include "tests/support/EveryWindow.h"
#include "tests/support/WriteCounters.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QKeySequence>
#include <QTest>
#include <QTimer>
#include <QDialog>
#include <map>

namespace {

using testsupport::AgreeingDialogs;

constexpr int Shards = 4;

// Rights asked where their rule runs rather than declared on a command, each
// with the place that asks it. This list may only shrink: a right moved to a
// command's declaration leaves it.
const std::map<QString, const char *> &AskedInPlace()
{
    static const std::map<QString, const char *> rights{
        {"SDESIG", "the report dialog's designer buttons: the dialog is opened by the windows' print commands, not"
                   " by the main window's, so the walk does not reach it"},
        {"DELCPL", "the stock-change dialog's log deletion: the dialog is opened by the item window, not by the"
                   " main window's commands, so the walk does not reach it"},
        {"STKINF", "the item window's information page, shown or hidden: its buttons are the page's and the"
                   " price-level button there needs STKPRI of its own (a command declares one right)"},
        {"STOREG", "the store window's re-order group panel, shown or hidden: no command"},
        {"STORRE", "the store detail's rental page and dashboard columns, shown or hidden: no command"},
        {"SJOBEP", "the store expenses' job page, kept or removed: no command"},
        {"SSETEP", "the store expenses' settings page, kept or removed: no command"},
        {"STORRO", "the store detail's datasets are opened read-only with it: every writing path meets them"},
        {"CHGMAS", "a master window's table is opened read-only without it (the master-file pattern): every"
                   " writing path meets it"},
        {"DELMAS", "a master window's table asks it before any delete (the master-file pattern), whatever"
                   " command or key deletes"},
        {"NOTMEM", "the starting value of the point-change window's member search choice: refuses nothing"},
        {"NOTDEB", "the starting value of the point-change window's debtor search choice: refuses nothing"},
        {"RVTSIT", "the receiving's transit command reverses a transit only with it; the command itself runs"
                   " without it"},
        {"INVCST", "the purchase order's and the receiving's cost columns are read-only without it: a column, not a"
                   " command"},
        {"PRUNPS", "every kind's print refuses an unposted document without it, a posted one prints: no right of"
                   " the command's own"},
        {"PRDELY", "the delivery's print, as PRUNPS"},
        {"PRBILL", "the internal billing program's print"},
        {"TERMIN", "the terminal window (not in this program's menus)"},
        {"SURVEY", "the survey window (not in this program's menus)"},
    };
    return rights;
}

// The modal dialogs of the main window's commands that the walk cannot
// open, each with the reason. This list may only shrink.
const std::map<QString, const char *> &DialogsNotWalked()
{
    static const std::map<QString, const char *> dialogs{};
    return dialogs;
}

// The catalogue's pages whose rights other programs ask.
QString LeftToOtherPrograms(AccessPage page)
{
    if (page == AccessPage::MirtSystem)
        return QStringLiteral("the tills ask them");
    if (page == AccessPage::OfficeReporting)
        return QStringLiteral("the reporting program asks them");
    return QString();
}

struct Command {
    QPointer<QObject> object;
    QString label;
};

class CommandRightsTest : public EveryWindowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        AddItemP1InBothStores(env, 5);
        showMainWindow(738);
    }

    // The clerk holds `rights` from now on, as after a login.
    void holdOnly(const QSet<QString> &rights)
    {
        BeginSession(TSession(window->UserCode, window->UserGroup, rights));
    }
    static QSet<QString> everyRightBut(const QString &lacking)
    {
        QSet<QString> rights;
        for (const QString &code : AllAccessCodes())
            if (code != lacking)
                rights.insert(code);
        // the read-only rights narrow what a group may do: held only where tested
        for (const QString &owner : readOnlyOwners())
            rights.remove(rights::ReadOnlyRightOf(owner)->code);
        return rights;
    }
    static QStringList readOnlyOwners()
    {
        QStringList owners;
        for (QChar letter : QStringLiteral("QSDPRACENOT"))
            if (rights::ReadOnlyRightOf(letter))
                owners << letter;
        return owners;
    }

    // Every command of a window: its actions (but menus and separators) and
    // its buttons, but those that close it.
    static std::vector<Command> commandsOf(QWidget &w)
    {
        static const QStringList closing{"Close1", "Close", "Exit", "E&xit", "&Close", "btnClose", "bbtnClose"};
        const auto closes = [](const QObject *o, QString text) {
            return closing.contains(o->objectName()) || closing.contains(text) || closing.contains(text.remove('&'));
        };
        std::vector<Command> out;
        for (QAction *a : w.findChildren<QAction *>()) {
            if (a->isSeparator() || a->menu() || a->text().isEmpty() || closes(a, a->text()))
                continue;
            out.push_back({a, "action " + (a->objectName().isEmpty() ? a->text() : a->objectName()) + " \"" +
                                  a->text().remove('&') + "\""});
        }
        for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
            // a check box or a choice is a value the window keeps, not a command
            if (closes(b, b->text()) || qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
                continue;
            out.push_back({b, "button " + (b->objectName().isEmpty() ? QString(b->metaObject()->className())
                                                                      : b->objectName()) +
                                  (b->text().isEmpty() ? QString() : " \"" + b->text().remove('&') + "\"") +
                                  (b->toolTip().isEmpty() ? QString() : " (" + b->toolTip() + ")")});
        }
        return out;
    }
    // What a command declares, itself or through the window (or part of it)
    // it belongs to.
    static std::optional<rights::CommandRight> declaredFor(const QObject *command)
    {
        for (const QObject *o = command; o; o = o->parent())
            if (auto right = rights::Declared(o))
                return right;
        return std::nullopt;
    }
    static QString ownRight(const QObject *command)
    {
        const auto right = rights::Declared(command);
        return right ? right->code : QString();
    }

    // The written counters of every database.
    QMap<QString, qint64> writes()
    {
        QMap<QString, qint64> all;
        for (const char *alias : {"POSSYS", "POSAPP", "POSSTK", "POSHIS", "POSTMP"})
            for (auto [table, n] : testsupport::WritesOf(env.db(alias)).asKeyValueRange())
                all.insert(QString(alias) + "." + table, n);
        return all;
    }

    // Fires a command by every path that reaches it: its action triggered
    // and its shortcuts typed to the window, or its button clicked; hidden
    // or not.
    void fireEveryPath(QWidget &w, QObject *command)
    {
        if (auto *a = qobject_cast<QAction *>(command)) {
            for (const QKeySequence &key : a->shortcuts())
                if (!key.isEmpty())
                    QTest::keySequence(&w, key);
            settle();
            if (command)
                a->trigger();
        } else if (auto *b = qobject_cast<QAbstractButton *>(command)) {
            b->click();
        }
        settle();
    }

    // The window made ready for its commands: a document window shows a held
    // document of its kind with one line.
    void prepare(QWidget &w)
    {
        if (auto *form = qobject_cast<TfrmStkMain *>(&w)) {
            const QString id = heldDocumentWithP1(form->dm());
            if (!id.isEmpty())
                showDocument(*form, documents::Folder::Hold, id);
        }
    }
    void closeAll()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                w->close();
        window->CloseAllForm1Click();
        settle();
        env.dialogs().clear();
    }

    // The walk with every right: the windows, each command's declaration,
    // the windows holding a command that declares each right, and the
    // commands that declare nothing.
    // Whether a user is offered the command: shown and enabled.
    static bool offered(QWidget &w, QObject *command)
    {
        if (auto *a = qobject_cast<QAction *>(command))
            return a->isVisible() && a->isEnabled();
        auto *b = qobject_cast<QAbstractButton *>(command);
        return b && b->isVisibleTo(&w) && b->isEnabled();
    }
    std::map<QString, bool> facesOf(QWidget &w, const QString &windowClass)
    {
        std::map<QString, bool> faces;
        for (const Command &command : commandsOf(w))
            faces[windowClass + " / " + command.label] = offered(w, command.object);
        return faces;
    }
    struct Walk {
        std::map<QString, bool> faces;   // "window / command" -> offered to a user with every right
        std::map<QString, QString> owns; // "window / command" -> its own declared right
        int windows = 0, dialogs = 0, notWalked = 0, commands = 0;
        std::map<QString, std::vector<const FeatureCommand *>> windowsDeclaring;   // right -> windows
        QStringList undeclared;
    };
    Walk walk()
    {
        holdOnly(everyRightBut(QString()));
        Walk out;
        for (const FeatureCommand *c : windowCommands(WindowsOf::Every)) {
            const auto unreached = DialogsNotWalked().find(c->className);
            const bool met = visit(*c, [&](QWidget &w) {
                ++(isDialog(*c) ? out.dialogs : out.windows);
                std::set<QString> declared;
                for (const Command &command : commandsOf(w)) {
                    ++out.commands;
                    const auto right = declaredFor(command.object);
                    if (!right)
                        out.undeclared << QString(c->className) + " / " + command.label;
                    else if (const QString own = ownRight(command.object); !own.isEmpty())
                        declared.insert(own);
                }
                for (const QString &right : declared)
                    out.windowsDeclaring[right].push_back(c);
                for (const auto &[label, shown] : facesOf(w, c->className))
                    out.faces[label] = shown;
                for (const Command &command : commandsOf(w))
                    out.owns[QString(c->className) + " / " + command.label] = ownRight(command.object);
            });
            if (met && unreached != DialogsNotWalked().end())
                out.undeclared << QString(c->className) + ": walked, but listed as not reached (" + unreached->second + ")";
            else if (!met && unreached == DialogsNotWalked().end())
                out.undeclared << QString(c->className) + ": did not open (" + env.dialogs().texts().join(" | ") + ")";
            else if (!met)
                ++out.notWalked;
        }
        return out;
    }

    // Opens the command's window as the main window does and runs `run` on
    // it, then closes it; a modal dialog is given to `run` while its own
    // loop runs (the main window's command is waiting on it) and rejected
    // after. Whether the window or dialog opened.
    bool visit(const FeatureCommand &c, const std::function<void(QWidget &)> &run)
    {
        if (!isDialog(c)) {
            QPointer<QWidget> w = window->RunCommand(c.handler);
            const bool opened = w;
            if (w)
                run(*w);
            closeAll();
            return opened;
        }
        bool met = false;
        QTimer hook;
        QObject::connect(&hook, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || met)
                return;
            met = true;
            hook.stop();
            QPointer<QDialog> d = dialog;
            // the agreeing user drives the dialogs its commands open, not this one
            d->setProperty(testsupport::WalkedDialogProperty, true);
            run(*d);
            if (d)
                d->reject();
        });
        hook.start(20);
        window->RunCommand(c.handler);
        hook.stop();
        closeAll();
        return met;
    }

    // The clerk lacking `right` opens the window and fires each command
    // declaring it: nothing is written, the refusal is shown. Faults added.
    QStringList metDisabled;   // commands declaring a right met disabled
    int fireDeclaring(const QString &right, const FeatureCommand &c, QStringList &faults)
    {
        AgreeingDialogs answers(&env.dialogs());
        int fired = 0;
        const bool opened = visit(c, [&](QWidget &opened) {
            QPointer<QWidget> w = &opened;
            prepare(*w);
            for (const Command &command : commandsOf(*w)) {
                if (!w)
                    break;
                if (!command.object || ownRight(command.object) != right)
                    continue;
                // a disabled action or button is fired by no path (Qt refuses its
                // trigger, click and shortcut alike): nothing to refuse
                // a command its face disables (for this user, or for the document
                // shown) is enabled as a path around the face would reach it: the
                // refusal must be the command's own
                auto *widget = qobject_cast<QWidget *>(command.object.data());
                auto *action = qobject_cast<QAction *>(command.object.data());
                if (widget && !widget->isEnabled())
                    widget->setEnabled(true);
                if (action && !action->isEnabled())
                    action->setEnabled(true);
                if ((widget && !widget->isEnabled()) || (action && !action->isEnabled())) {
                    metDisabled << right + ": " + c.className + " / " + command.label;
                    continue;
                }
                const QString refusal = rights::RefusalOf(*rights::Declared(command.object));
                const QMap<QString, qint64> before = writes();
                answers.shown.clear();
                runCommand([&] { fireEveryPath(*w, command.object); return true; },
                           c.className + QString(" / ") + command.label, faults);
                ++fired;
                const QStringList moved = testsupport::WritesBetween(before, writes());
                if (!moved.isEmpty())
                    faults << right + ": " + c.className + " / " + command.label + " wrote " + moved.join(", ");
                if (!answers.shown.contains(refusal))
                    faults << right + ": " + c.className + " / " + command.label + " was not refused with \"" +
                                  refusal + "\" (shown: " + answers.shown.join(" | ") + ")";
                if (w)
                    closeOthers(*w);
            }
        });
        if (!opened)
            faults << right + ": " + c.className + " did not open";
        return fired;
    }
    void closeOthers(QWidget &w)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != window.get() && top != &w && !top->isAncestorOf(&w) && top->isVisible() &&
                (top->windowType() == Qt::Window || top->windowType() == Qt::Dialog))
                top->close();
        settle();
    }
};

TEST_P(CommandRightsTest, EveryRightIsAskedWhereItsCommandsRun)
{
    const int shard = GetParam();
    const Walk found = walk();
    QStringList faults;
    if (shard == 0) {
        // the declarations are the walk's; one shard reports them
        for (const QString &command : found.undeclared)
            faults << "declares no right: " + command;
        EXPECT_GE(found.windows, 40) << "windows opened";
    }
    std::map<QString, const FeatureCommand *> gates;
    for (const FeatureCommand &c : FeatureCommands())
        if (c.code && *c.code && !(c.flags & NoRights) && c.kind != OpenKind::Nothing && !gates.count(c.code))
            gates[c.code] = &c;
    // the right hiding an item is its command's too
    for (const HiddenItem &h : HiddenItems())
        for (const FeatureCommand &c : FeatureCommands())
            if (qstrcmp(c.item, h.item) == 0 && c.kind != OpenKind::Nothing && !gates.count(h.code))
                gates[h.code] = &c;

    int rights = 0, gated = 0, declared = 0, readOnly = 0, elsewhere = 0, fired = 0;
    int index = 0;
    for (const AccessList &list : AccessCatalogue())
        for (const AccessEntry &entry : list.entries) {
            if (index++ % Shards != shard)
                continue;
            ++rights;
            const QString right = entry.code;
            bool covered = false;
            if (!LeftToOtherPrograms(list.page).isEmpty() || AskedInPlace().count(right)) {
                ++elsewhere;
                covered = true;
            }
            bool isReadOnly = false;
            for (const QString &owner : readOnlyOwners())
                isReadOnly = isReadOnly || rights::ReadOnlyRightOf(owner)->code == right;
            if (isReadOnly) {
                ++readOnly;
                covered = true;   // tested below, held
                continue;
            }
            holdOnly(everyRightBut(right));
            if (auto gate = gates.find(right); gate != gates.end()) {
                ++gated;
                covered = true;
                const QMap<QString, qint64> before = writes();
                env.dialogs().clear();
                QPointer<QWidget> opened = window->RunCommand(gate->second->handler);
                if (opened)
                    faults << right + ": " + gate->second->handler + " opened its window";
                const QStringList moved = testsupport::WritesBetween(before, writes());
                if (!moved.isEmpty())
                    faults << right + ": the refused " + gate->second->handler + " wrote " + moved.join(", ");
                closeAll();
            }
            if (auto windows = found.windowsDeclaring.find(right); windows != found.windowsDeclaring.end()) {
                // a command the right's face hides or disables from this user
                // is the right's command: it declares it itself (an entry or
                // button that only follows the right's face would be a path
                // the right never asks)
                // (each window opened with every right just before, so that
                // only the right tells the two faces apart)
                for (const FeatureCommand *c : windowCommands(WindowsOf::Every)) {
                    std::map<QString, bool> faces[2];
                    for (int lacking = 0; lacking < 2; ++lacking) {
                        holdOnly(everyRightBut(lacking ? right : QString()));
                        visit(*c, [&](QWidget &w) { faces[lacking] = facesOf(w, c->className); });
                    }
                    for (const auto &[label, shown] : faces[1])
                        if (!shown && faces[0].count(label) && faces[0].at(label) && found.owns.count(label) &&
                            found.owns.at(label) != right)
                            faults << right + ": " + label + " is hidden or disabled without the right but declares \"" +
                                          found.owns.at(label) + "\"";
                }
                holdOnly(everyRightBut(right));
                ++declared;
                covered = true;
                for (const FeatureCommand *c : windows->second)
                    fired += fireDeclaring(right, *c, faults);
            }
            if (!covered)
                faults << right + " (" + entry.description + "): no command declares it, no window needs it,"
                                                            " and it is not listed as asked elsewhere";
        }

    // the read-only rights, held: no command of the window writes a document
    if (shard == Shards - 1)
        for (const QString &owner : readOnlyOwners()) {
            const rights::ReadOnlyRight right = *rights::ReadOnlyRightOf(owner);
            QSet<QString> held = everyRightBut(QString());
            held.insert(right.code);
            holdOnly(held);
            bool met = false;
            for (const FeatureCommand *c : windowCommands(WindowsOf::Children)) {
                AgreeingDialogs answers(&env.dialogs());
                QPointer<TfrmStkMain> form = openDocumentWindow(*c);
                if (!form || form->dm().kind().letter != owner) {
                    closeAll();
                    continue;
                }
                met = true;
                // the document is made as another user would, the window then shows it
                const QString id = heldDocumentWithP1(form->dm());
                int refusals = 0;
                for (const Command &command : commandsOf(*form)) {
                    if (!form)
                        break;
                    if (!command.object || !showDocument(*form, documents::Folder::Hold, id))
                        continue;
                    const QMap<QString, qint64> before = writes();
                    answers.shown.clear();
                    runCommand([&] { fireEveryPath(*form, command.object); return true; },
                               c->className + QString(" / ") + command.label, faults);
                    ++fired;
                    refusals += answers.shown.count(right.refusal);
                    QStringList moved;
                    for (const QString &table : testsupport::WritesBetween(before, writes()))
                        if (table.startsWith("POSSTK.STK_") || table.startsWith("POSSTK.PUR_") || table.startsWith("POSSTK.REC_"))
                            moved << table;
                    if (!moved.isEmpty())
                        faults << right.code + ": " + c->className + " / " + command.label + " wrote " + moved.join(", ");
                    if (form)
                        closeOthers(*form);
                }
                if (refusals == 0)
                    faults << right.code + ": " + c->className + " never showed \"" + right.refusal + "\"";
                closeAll();
                break;
            }
            if (!met)
                faults << right.code + ": no window of the kind " + owner + " opened";
        }

    std::cout << "shard " << shard << ": " << rights << " rights (" << gated << " open a window, " << declared
              << " declared by commands, " << readOnly << " read-only, " << elsewhere
              << " asked elsewhere), " << fired << " commands fired; walk: " << found.windows << " windows, "
              << found.dialogs << " dialogs (" << found.notWalked << " listed as not reached), " << found.commands
              << " commands; met disabled: " << metDisabled.join(", ").toStdString() << std::endl;
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shards, CommandRightsTest, ::testing::Range(0, Shards));

} // namespace
