#include "RunGuard.h"

#include "platform/db/CallPump.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormScrollArea.h"
#include "platform/ui/MdiChildForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QThread>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>


namespace ui {

const QString RunningText = QStringLiteral("Please wait until the process is completed.");

namespace {

// The windows held by runs, innermost last.
QList<QPointer<QWidget>> &runWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// The runs under way, outermost first.
QList<RunGuard *> &runs()
{
    static QList<RunGuard *> guards;
    return guards;
}

// While a run waits on the database (a statement, a commit), its window
// goes on answering: paints, timers, the window manager's pings, and the
// refusals of clicks, Esc and closes. Not the notice of a termination
// signal: the program ends at the run's next own pump, once the call has
// returned, so that it never ends under a call in progress.
void pumpWhileWaiting()
{
    if (!runs().isEmpty())
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

const char *const CommandProperty = "dravlinRunCommand";
const char *const DisplayProperty = "dravlinRunDisplay";

std::function<void(QWidget *)> &pumpHook()
{
    static std::function<void(QWidget *)> hook;
    return hook;
}

// The window a run holds for `w`: its top-level window, or the feature window
// shown in an MDI frame, so that a run in one MDI window leaves the others
// and the main window's menus alone. A feature window is itself the window
// held, also where it sits in a scroll area inside its frame: a close asked
// of it (Close All asks the window, not its frame) is then refused like one
// of its frame. A window's own menus (and their submenus) pop up as windows
// of their own but belong to the window they hang from, so their actions
// are its commands.
QWidget *runWindowOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if ((w->isWindow() && !(qobject_cast<QMenu *>(w) && w->parentWidget())) || (qobject_cast<MdiChildForm *>(w) && frameOfForm(w)) ||
            qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return w;
    return nullptr;
}

bool holds(const QWidget *outer, const QWidget *inner)
{
    for (const QWidget *w = inner; w; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

bool heldByRun(const QWidget *window)
{
    if (!window)
        return false;
    for (const QPointer<QWidget> &held : std::as_const(runWindows()))
        if (held && holds(window, held))
            return true;
    return false;
}

// A run's own progress window, while a run is under way.
bool displayOfARun(const QWidget *window)
{
    return window && window->property(DisplayProperty).toBool() && !runWindows().isEmpty();
}

// A control the user could start something with or move a dataset by.
bool isCommand(const QWidget *w)
{
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w) ||
        qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
        qobject_cast<const QTabBar *>(w) || isMarkedCommand(w))
        return true;
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        return !edit->isReadOnly();
    if (auto *edit = qobject_cast<const QTextEdit *>(w))
        return !edit->isReadOnly();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return !edit->isReadOnly();
    return false;
}

// Refuses Esc and closes of the windows a run holds, whichever path they come
// by: the key, the title bar, close(), QDialog::done().
class RunFilter : public QObject {
public:
    static void ensure()
    {
        static RunFilter *filter = nullptr;
        if (!filter && qApp) {
            filter = new RunFilter;
            filter->moveToThread(qApp->thread());
            qApp->installEventFilter(filter);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (runWindows().isEmpty() || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (e->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(e);
            QWidget *window = runWindowOf(widget);
            if (key->key() == Qt::Key_Escape && (heldByRun(window) || displayOfARun(window))) {
                if (!RunGuard::escapeGivesUp(window))
                    refuse();
                return true;
            }
        } else if (e->type() == QEvent::Close && (heldByRun(widget) || displayOfARun(widget))) {
            e->ignore();
            refuse();
            return true;
        } else if ((e->type() == QEvent::EnabledChange || e->type() == QEvent::Show) && widget->isEnabled() &&
                   isCommand(widget)) {
            // the window (or the end of an inner run) enabled a command, or
            // a step of the run made and showed a new one, while a run holds
            // it: the outermost run gives it back
            RunGuard::holdBack(widget);
        }
        return false;
    }

private:
    static void refuse()
    {
        static bool showing = false;
        if (showing)
            return;
        showing = true;
        try {
            showWarning(RunningText);
        } catch (...) {
            showing = false;
            throw;
        }
        showing = false;
    }
};

} // namespace

void markAsCommand(QWidget *widget)
{
    if (widget)
        widget->setProperty(CommandProperty, true);
}

bool isMarkedCommand(const QWidget *widget)
{
    return widget && widget->property(CommandProperty).toBool();
}

void markAsRunDisplay(QWidget *window)
{
    if (window) {
        RunFilter::ensure();
        window->setProperty(DisplayProperty, true);
    }
}

RunGuard::RunGuard(QWidget *window, QList<QWidget *> keepEnabled)
    : m_window(runWindowOf(window))
{
    RunFilter::ensure();
    for (QWidget *k : keepEnabled)
        m_kept << k;
    if (m_window) {
        for (QWidget *w : m_window->findChildren<QWidget *>()) {
            if (runWindowOf(w) != m_window || !isCommand(w) || w->testAttribute(Qt::WA_ForceDisabled) ||
                kept(w))
                continue;
            w->setEnabled(false);
            m_disabledWidgets << w;
        }
        for (QAction *a : m_window->findChildren<QAction *>()) {
            auto *owner = qobject_cast<QWidget *>(a->parent());
            if (owner && (runWindowOf(owner) != m_window || kept(owner)))
                continue;
            // one the window enables during the run waits for its end too
            m_watches << QObject::connect(a, &QAction::enabledChanged, a,
                                          [a, window = m_window.data()](bool enabled) {
                                              if (enabled)
                                                  holdBack(a, window);
                                          });
            if (!a->isEnabled())
                continue;
            a->setEnabled(false);
            m_disabledActions << a;
        }
    }
    runWindows() << m_window;
    if (runs().isEmpty() && QThread::currentThread() == QCoreApplication::instance()->thread())
        db::fb::setCallPump(&pumpWhileWaiting);
    runs() << this;
}

bool RunGuard::kept(const QWidget *w) const
{
    for (const QPointer<QWidget> &k : m_kept)
        if (k && holds(k, w))
            return true;
    return false;
}

// The outermost run holding `window`, unless a run of it keeps `w` open.
RunGuard *RunGuard::holderOf(const QWidget *window, const QWidget *w)
{
    RunGuard *outermost = nullptr;
    for (RunGuard *run : std::as_const(runs())) {
        if (!window || run->m_window != window)
            continue;
        if (w && run->kept(w))
            return nullptr;
        if (!outermost)
            outermost = run;
    }
    return outermost;
}

bool RunGuard::escapeGivesUp(const QWidget *window)
{
    const QList<RunGuard *> all = runs();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        RunGuard *run = *it;
        if (!run->m_escape || !(displayOfARun(window) || (run->m_window && holds(window, run->m_window))))
            continue;
        const std::function<void()> cancel = run->m_escape;
        cancel();
        return true;
    }
    return false;
}

bool RunGuard::holdBack(QWidget *command)
{
    RunGuard *run = command ? holderOf(runWindowOf(command), command) : nullptr;
    if (!run)
        return false;
    if (!run->m_disabledWidgets.contains(command))
        run->m_disabledWidgets << command;
    command->setEnabled(false);
    return true;
}

bool RunGuard::holdBack(QAction *action, const QWidget *window)
{
    RunGuard *run = holderOf(window, qobject_cast<QWidget *>(action->parent()));
    if (!run)
        return false;
    if (!run->m_disabledActions.contains(action))
        run->m_disabledActions << action;
    action->setEnabled(false);
    return true;
}

RunGuard::~RunGuard()
{
    for (const QMetaObject::Connection &c : std::as_const(m_watches))
        QObject::disconnect(c);
    runs().removeOne(this);
    if (runs().isEmpty())
        db::fb::setCallPump({});
    runWindows().removeOne(m_window);
    runWindows().removeAll(nullptr);
    for (const QPointer<QWidget> &w : std::as_const(m_disabledWidgets))
        if (w)
            w->setEnabled(true);
    for (const QPointer<QAction> &a : std::as_const(m_disabledActions))
        if (a)
            a->setEnabled(true);
}

void RunGuard::pump()
{
    if (pumpHook()) {
        // The hook may pump itself (a click answered by a message): once at a time.
        static bool inHook = false;
        if (!inHook) {
            inHook = true;
            const auto hook = pumpHook();
            QWidget *window = runWindows().last();
            try {
                if (window)
                    hook(window);
            } catch (...) {
                inHook = false;
                throw;
            }
            inHook = false;
        }
    }
    QApplication::processEvents();
}

RunGuard *RunGuard::holding(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    const QList<RunGuard *> &all = runs();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if ((*it)->m_window && holds((*it)->m_window, widget))
            return *it;
    return nullptr;
}

void pumpUnderRun(const QWidget *widget)
{
    if (RunGuard *run = RunGuard::holding(widget))
        run->pump();
}

bool RunGuard::isRunning(const QWidget *window)
{
    return heldByRun(window);
}

bool RunGuard::anyRunning()
{
    return !runs().isEmpty();
}

bool RunGuard::refuseWhileAnyRuns()
{
    if (!anyRunning())
        return false;
    showWarning(RunningText);
    return true;
}

bool RunGuard::refuseClose(const QWidget *window)
{
    if (!heldByRun(window))
        return false;
    showWarning(RunningText);
    return true;
}

void RunGuard::setPumpHook(std::function<void(QWidget *)> hook)
{
    pumpHook() = std::move(hook);
}

OtherWindowsDisabled::OtherWindowsDisabled(QWidget *window)
    : m_previous(QApplication::activeWindow())
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            m_disabled << w;
        }
}

void OtherWindowsDisabled::release()
{
    for (const QPointer<QWidget> &w : std::as_const(m_disabled))
        if (w)
            w->setEnabled(true);
    m_disabled.clear();
    if (m_previous)
        m_previous->activateWindow();
    m_previous = nullptr;
}

} // namespace ui
