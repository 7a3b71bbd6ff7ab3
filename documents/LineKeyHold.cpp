#include "LineKeyHold.h"
#include <utility>

#include "platform/ui/MdiChildForm.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace documents {

namespace {
// How long a step may keep the keys when it never says it ended (a kind
// that refuses a code before the dialog it announced opens).
constexpr int LongestStepMs = 1500;
} // namespace

LineKeyHold::LineKeyHold(QWidget *form) : QObject(form), m_form(form)
{
    setObjectName("LineKeyHold");
    m_safety.setSingleShot(true);
    m_safety.setInterval(LongestStepMs);
    connect(&m_safety, &QTimer::timeout, this, [this] {
        // a dialog the step opened keeps the keys waiting until it closes
        if (QApplication::activeModalWidget())
            m_safety.start();
        else
            release();
    });
}

LineKeyHold::~LineKeyHold()
{
    listen(false);
}

void LineKeyHold::listen(bool on)
{
    if (on == m_listening)
        return;
    m_listening = on;
    m_overrideHeld = false;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void LineKeyHold::hold()
{
    m_holding = true;
    listen(true);
    m_safety.start();
}

bool LineKeyHold::ours(QObject *watched) const
{
    if (!m_form || !watched)
        return false;
    QWidget *top = m_form->window();
    if (watched->isWidgetType())
        return static_cast<QWidget *>(watched)->window() == top;
    if (watched->isWindowType())
        return watched == top->windowHandle();
    return false;
}

bool LineKeyHold::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!m_holding || m_delivering || QApplication::activeModalWidget() || !ours(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::ShortcutOverride) {
        // no command runs ahead of the keys typed before it
        key->accept();
        m_overrideHeld = true;
        return true;
    }
    if (type == QEvent::KeyPress && !std::exchange(m_overrideHeld, false))
        return false;
    if (type == QEvent::KeyPress)
        m_keys.push_back({key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->nativeScanCode(),
                          key->nativeVirtualKey(), key->nativeModifiers()});
    return true;
}

void LineKeyHold::release()
{
    m_safety.stop();
    m_holding = false;
    if (m_replaying)
        return;   // the replay under way goes on with what is left
    m_replaying = true;
    while (!m_keys.empty() && !m_holding && !QApplication::activeModalWidget() && m_form) {
        const Key key = m_keys.front();
        m_keys.pop_front();
        deliver(key);
    }
    m_replaying = false;
    if (!m_holding)
        listen(false);
}

void LineKeyHold::deliver(const Key &key)
{
    QWidget *top = m_form->window();
    QWidget *target = QApplication::focusWidget();
    // the window may not have its focus back yet after a dialog: its
    // widget that had it takes the key
    if (!target || target->window() != top)
        target = top->focusWidget();
    if (!target)
        target = m_form;
    m_delivering = true;
    // (watched from before the first event: a key may close the cell
    // editor it goes to, and a dialog's loop delete it at once)
    const QPointer<QWidget> still(target);
    QKeyEvent override(QEvent::ShortcutOverride, key.key, key.modifiers, key.scanCode, key.virtualKey,
                       key.nativeModifiers, key.text, key.autoRepeat);
    override.ignore();
    QApplication::sendEvent(target, &override);
    if ((override.isAccepted() || !triggerShortcut(key)) && still) {
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.scanCode, key.virtualKey, key.nativeModifiers,
                        key.text, key.autoRepeat);
        QApplication::sendEvent(still, &press);
        if (still) {
            QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.scanCode, key.virtualKey,
                              key.nativeModifiers, key.text, key.autoRepeat);
            QApplication::sendEvent(still, &release);
        }
    }
    m_delivering = false;
}

bool LineKeyHold::triggerShortcut(const Key &key)
{
    if (key.key == Qt::Key_unknown || !m_form)
        return false;
    const QKeySequence typed(QKeyCombination(key.modifiers & ~Qt::KeypadModifier, Qt::Key(key.key)));
    const auto within = [](QObject *o, QObject *ancestor) {
        for (; o; o = o->parent())
            if (o == ancestor)
                return true;
        return false;
    };
    const auto inOtherForm = [this](QObject *o) {
        for (; o; o = o->parent())
            if (o != m_form && qobject_cast<ui::MdiChildForm *>(o))
                return true;
        return false;
    };
    const QList<QAction *> actions = m_form->window()->findChildren<QAction *>();
    // the window's own command first, then the main window's
    for (const bool own : {true, false})
        for (QAction *action : actions) {
            if (!action->isEnabled() || !action->shortcuts().contains(typed))
                continue;
            if (own ? !within(action, m_form) : inOtherForm(action))
                continue;
            action->trigger();
            return true;
        }
    return false;
}

} // namespace documents
