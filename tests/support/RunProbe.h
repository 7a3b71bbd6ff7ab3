#pragma once
// What a user tries while a long run holds a window, fired from inside the
// run (at its first pump, or at every pump with atEveryPump()): Esc, a close
// of the window (as its title bar does), a click of every button and of
// every widget marked as a command shown, a trigger of every action of the
// window (menus, tool bars, shortcuts), and whatever else the test names.
// The probe notes what got through; the test checks the run's result
// afterwards.
//
//   testsupport::RunProbe probe;
//   window.BitBtnStartClick();
//   probe.expectRefused(env.dialogs());
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

class RunProbe {
public:
    // `more` is called with the held window after the probe's own clicks,
    // for commands that are no buttons or actions.
    explicit RunProbe(std::function<void(QWidget *window)> more = {})
        : m_more(std::move(more))
    {
        ui::RunGuard::setPumpHook([this](QWidget *window) { fire(window); });
    }
    ~RunProbe() { ui::RunGuard::setPumpHook({}); }
    RunProbe(const RunProbe &) = delete;
    RunProbe &operator=(const RunProbe &) = delete;

    // Fires at every pump of the run, not only the first: for runs whose
    // later steps change the window's commands.
    RunProbe &atEveryPump()
    {
        m_every = true;
        return *this;
    }

    bool fired() const { return m_fired; }
    int pumps() const { return m_pumps; }
    // The window the run held, while it lives.
    QWidget *window() const { return m_window; }
    // Commands found enabled during the run (each was clicked).
    const QStringList &enabledCommands() const { return m_enabled; }
    bool closed() const { return m_closed; }

    // The probe fired, the window lived through it, no command was open to
    // a click, and Esc and the close were both refused with the guard's text.
    void expectRefused(const ui::ScriptedDialogs &dialogs) const
    {
        ASSERT_TRUE(m_fired) << "the run let no message through";
        EXPECT_FALSE(m_closed) << "the window closed during its run";
        EXPECT_TRUE(m_window) << "the window was deleted during its run";
        EXPECT_TRUE(m_enabled.isEmpty()) << "enabled during the run: " << m_enabled.join(", ").toStdString();
        EXPECT_GE(dialogs.texts().count(ui::RunningText), 2) << dialogs.texts().join(" | ").toStdString();
    }

private:
    void fire(QWidget *window)
    {
        if ((m_fired && !m_every) || !window || !window->isVisible())
            return;
        m_fired = true;
        ++m_pumps;
        m_window = window;
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, Qt::Key_Escape);
        m_closed = window->close() || !window->isVisible() || m_closed;
        if (!m_window)
            return;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            auto *b = qobject_cast<QAbstractButton *>(w);
            if ((!b && !ui::isMarkedCommand(w)) || !w->isVisible() || w->window() != window->window())
                continue;
            if (w->isEnabled())
                m_enabled << (w->objectName().isEmpty() && b ? b->text() : w->objectName());
            QTest::mouseClick(w, Qt::LeftButton);
            if (!m_window)
                return;
        }
        for (QAction *a : window->findChildren<QAction *>()) {
            auto *owner = qobject_cast<QWidget *>(a->parent());
            // a menu pops up as a window of its own but belongs to the
            // window it hangs from
            while (qobject_cast<QMenu *>(owner) && owner->parentWidget())
                owner = owner->parentWidget();
            if (owner && owner->window() != window->window())
                continue;
            if (!a->isEnabled())
                continue;
            m_enabled << "action " + (a->objectName().isEmpty() ? a->text() : a->objectName());
            a->trigger();
            if (!m_window)
                return;
        }
        if (m_more)
            m_more(window);
    }

    std::function<void(QWidget *)> m_more;
    bool m_fired = false;
    bool m_every = false;
    int m_pumps = 0;
    bool m_closed = false;
    QPointer<QWidget> m_window;
    QStringList m_enabled;
};

} // namespace testsupport
