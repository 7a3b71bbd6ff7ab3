#pragma once
// The one guard of every command that runs more than a moment and lets
// messages through (progress bars, log lines, waits for a file or a server).
//
//   ui::RunGuard run(this);            // the window's commands are disabled
//   for (...) { ...; run.pump(); }     // repaints, timers; clicks are refused
//                                      // leaving the scope enables them again
//
// While a run holds a window:
//   - its commands (buttons, actions, choosers, grids, and widgets marked by
//     markAsCommand) are disabled, but for the ones named to stay (a Stop
//     button, the wait window's Cancel); a command the window enables during
//     the run stays off until the run ends, so no step of the run can open a
//     command before its end;
//   - Esc in it, a close of it (its Close, the title bar's close, reject() and
//     done(), which close the dialog) and a close of any window holding it are
//     refused with RunningText, so the window lives until the run ends;
//   - a command the window creates or shows during the run is off too;
//   - messages are let through only by pump(): a window pumps under a guard
//     or not at all.
// Leaving the scope (also by an exception) enables again what the guard
// disabled and what the window enabled during the run: a window leaves the
// enabling of its commands to the guard. A command that has to stay off
// after the run is disabled after the guard's scope.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;

namespace ui {

// A widget that acts as a command though it is no button, chooser or grid
// (a clickable label of a side bar): runs disable it with the window's other
// commands. Its click has to do nothing while it is disabled.
void markAsCommand(QWidget *widget);
bool isMarkedCommand(const QWidget *widget);

// A window of its own that only shows how far a run has come (a progress
// gauge shown beside the window the run holds): while any run is under way,
// Esc in it and the user's close of it are refused as the held window's are,
// so the gauge stays up to the run's end. The run's own code puts it away
// with hide() (or by deleting it): a close() is refused like the user's.
void markAsRunDisplay(QWidget *window);

// Shown when Esc or a close is refused during a run.
extern const QString RunningText;   // "Please wait until the process is completed."

class RunGuard {
public:
    explicit RunGuard(QWidget *window, QList<QWidget *> keepEnabled = {});
    ~RunGuard();
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

    // Lets pending messages run (paints, timers, the refusals above). The
    // only way to pump: a run that holds no guard cannot let messages in, so
    // no click can start a command inside a step that nothing protects.
    void pump();

    QWidget *window() const { return m_window; }

    // A run the user may give up: Esc in the window it holds (or in a run's
    // wait window) calls `cancel` instead of being refused.
    void setEscapeCancels(std::function<void()> cancel) { m_escape = std::move(cancel); }
    // The innermost run holding `window` that Esc gives up: told, and true;
    // false when none (the key is refused then).
    static bool escapeGivesUp(const QWidget *window);

    // The innermost run that holds `widget` (a run of its window or of a
    // window around it), or null. A step far from its command's guard (a
    // progress callback, a log line) pumps through the guard this finds, so
    // a window that no run holds pumps nothing, whatever other window's run
    // is under way.
    static RunGuard *holding(const QWidget *widget);

    // True while a run holds `window` or a window inside it.
    static bool isRunning(const QWidget *window);
    // True while any run is under way, in whatever window.
    static bool anyRunning();
    // For what ends every window at once (the program's end, a switch of
    // user): true, with RunningText shown, while any run is under way.
    static bool refuseWhileAnyRuns();
    // For reject() and closeEvent of windows that close by their own path:
    // true, with RunningText shown, when a run holds the window.
    static bool refuseClose(const QWidget *window);

    // Tests: called with the window of the innermost run on each pump, to
    // press keys and click commands from inside a run.
    static void setPumpHook(std::function<void(QWidget *window)> hook);

    // A command enabled while a run holds its window (by the window, or by
    // the end of an inner run): off again now, on at the end of the
    // outermost run of the window. False when no run holds it (or one keeps
    // it open).
    static bool holdBack(QWidget *command);

private:
    static RunGuard *holderOf(const QWidget *window, const QWidget *w);
    static bool holdBack(QAction *action, const QWidget *window);
    bool kept(const QWidget *w) const;

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_kept;
    QList<QPointer<QWidget>> m_disabledWidgets;
    QList<QPointer<QAction>> m_disabledActions;
    QList<QMetaObject::Connection> m_watches;
    std::function<void()> m_escape;
};

// Lets pending messages run through the run that holds `widget`
// (RunGuard::holding); does nothing when no run holds it.
void pumpUnderRun(const QWidget *widget);

// Runs `step` under a guard of `window` and returns what it returns: the guard
// ends before the caller goes on (to close the window, say).
template <class Step>
auto underRun(QWidget *window, Step &&step)
{
    RunGuard run(window);
    return step();
}

// A window that disables the program's other windows while it is open (the
// sales update, the month and year end): the scope enables them again
// however the window ends (closed, rejected by Esc, deleted).
class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(QWidget *window);
    ~OtherWindowsDisabled() { release(); }
    OtherWindowsDisabled(const OtherWindowsDisabled &) = delete;
    OtherWindowsDisabled &operator=(const OtherWindowsDisabled &) = delete;

    // Enables the windows again and gives the focus back to the one that was
    // active; later calls do nothing.
    void release();

private:
    QList<QPointer<QWidget>> m_disabled;
    QPointer<QWidget> m_previous;
};

} // namespace ui
