/*
 * Turns an Enter that an entry control leaves unused into a move to the next control. The filter
 * sits on the root window only and relies on Qt passing unused keys up from child to parent. It
 * then looks up the focused widget itself, checks that it is an entry control, and walks the focus
 * chain.
 */
#include "platform/ui/EnterToTab.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace ui {

EnterToTab *EnterToTab::install(QWidget *root)
{
    // Parented to the root, so it is deleted with it and the caller need not keep the pointer.
    return new EnterToTab(root);
}

EnterToTab::EnterToTab(QWidget *root) : QObject(root), m_root(root)
{
    root->installEventFilter(this);
}

bool EnterToTab::isEntryControl(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QComboBox *>(widget);
}

bool EnterToTab::focusNext(QWidget *root, QWidget *from)
{
    if (!root || !from)
        return false;
    // The chain is a ring through the whole window, so the walk wraps and ends on returning to the
    // start.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (!root->isAncestorOf(w))
            continue;
        // Widgets with a focus proxy are passed over because setFocus on them would land on
        // another widget. Visibility is judged relative to the root.
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy()
            || !w->isVisibleTo(root) || !w->isEnabled())
            continue;
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

bool EnterToTab::eventFilter(QObject *watched, QEvent *event)
{
    // A key the focused editor did not use travels up to the window, where
    // this filter sees it before the window's own handling (default button).
    if (!m_enabled || watched != m_root || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter on the numeric keypad carries the keypad modifier and is let through; Shift, Ctrl or
    // Alt with Enter is left alone.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !m_root->isAncestorOf(focus) || !isEntryControl(focus))
        return false;
    // An open completer or drop-down list takes Enter as its choice.
    if (auto *edit = qobject_cast<QLineEdit *>(focus); edit && edit->completer()
        && edit->completer()->popup() && edit->completer()->popup()->isVisible())
        return false;
    // The key is consumed even when no other control can take the focus, so the default button is
    // not pressed in that case either.
    focusNext(m_root, focus);
    key->accept();
    return true;
}

} // namespace ui
