#include "platform/ui/MdiChildForm.h"

#include "platform/ui/FormScrollArea.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>
#include <QHideEvent>
#include <QShowEvent>

namespace ui {

namespace {
bool isClipboardKey(const QKeySequence &keys)
{
    for (auto standard : {QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Undo})
        if (QKeySequence::keyBindings(standard).contains(keys))
            return true;
    return false;
}

// A window's own commands come before what the control holding the focus
// would do with the same keys: Ctrl+End posts from inside an edit, where a
// line editor would only move to its end. The editors keep their clipboard
// keys.
class FormShortcutsFirst : public QObject {
public:
    static void install()
    {
        static FormShortcutsFirst *filter = nullptr;
        if (!filter && QCoreApplication::instance()) {
            filter = new FormShortcutsFirst(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(filter);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && m_ran != QKeyCombination()) {
            // the key of a command just run goes no further
            const bool ran = static_cast<QKeyEvent *>(e)->keyCombination() == m_ran;
            m_ran = QKeyCombination();
            return ran;
        }
        if (e->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(e);
        const QKeySequence keys(key->keyCombination());
        if (isClipboardKey(keys))
            return false;
        if (isGridOwnKey(*key, watched)) {
            // Taken by the grid: accepted here, the override stops climbing to
            // the grid's parents (where the window's commands would match it)
            // and the shortcut map leaves the key to the grid.
            e->accept();
            return true;
        }
        if (isTyping(*key))
            return false;
        for (auto *w = static_cast<QWidget *>(watched); w; w = w->parentWidget()) {
            auto *form = qobject_cast<MdiChildForm *>(w);
            if (!form && w->isWindow())
                return false;   // a dialog over the window keeps its own keys
            if (!form)
                continue;
            QList<QAction *> actions = w->actions();
            // the commands of the menus the window gives the main window's bar
            for (QMenu *menu : form->mergedMenus())
                actions += menuCommands(menu);
            // The command runs at once: a button's mnemonic giving the same
            // command (the Update button's "&Update" and Process > Update,
            // Alt+U) would otherwise make the key ambiguous and run neither.
            for (QAction *a : actions)
                if (a->isEnabled() && a->shortcuts().contains(keys)) {
                    e->accept();
                    m_ran = key->keyCombination();
                    a->trigger();
                    return true;
                }
            return false;
        }
        return false;
    }

private:
    // A character typed (Shift allowed) is text for the control that has
    // the focus, never a window's command: an item code "P..." typed into a
    // line does not print.
    static bool isTyping(const QKeyEvent &key)
    {
        return !key.text().isEmpty() && key.text().at(0).isPrint() &&
               !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }
    // On a grid, F2 opens its cell for editing, as on every grid, and a
    // character typed goes into the cell: neither is a window's command.
    static bool isGridOwnKey(const QKeyEvent &key, QObject *watched)
    {
        const bool editKey = key.key() == Qt::Key_F2 && key.modifiers() == Qt::NoModifier;
        if (!editKey && !isTyping(key))
            return false;
        for (QObject *o = watched; o; o = o->parent()) {
            if (qobject_cast<QAbstractItemView *>(o))
                return true;
            if (o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
                break;
        }
        return false;
    }
    static QList<QAction *> menuCommands(QMenu *menu)
    {
        QList<QAction *> out;
        for (QAction *a : menu->actions()) {
            if (a->menu())
                out += menuCommands(a->menu());
            else
                out << a;
        }
        return out;
    }

    using QObject::QObject;
    QKeyCombination m_ran;
};
// Draws the close box of a frame whose form has switched its Close command
// off as a greyed box: in the frame's title bar, and among the controls a
// maximised frame puts into the main window's menu bar.
class FrameStyle : public QProxyStyle {
public:
    static void install()
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || dynamic_cast<FrameStyle *>(QApplication::style()))
            return;
        // a style of its own to wrap: the application deletes the one it replaces
        QApplication::setStyle(new FrameStyle(QStyleFactory::create(QApplication::style()->name())));
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const SubControl close = control == CC_TitleBar     ? SC_TitleBarCloseButton
                                 : control == CC_MdiControls ? SC_MdiCloseButton
                                                             : SC_None;
        if (close == SC_None || !(option->subControls & close) || !closeGreyed(control, widget))
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        // everything else as the style draws it, then the close box greyed
        if (const auto *title = qstyleoption_cast<const QStyleOptionTitleBar *>(option)) {
            QStyleOptionTitleBar rest(*title);
            rest.subControls &= ~close;
            rest.activeSubControls &= ~close;
            QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        } else {
            // the buttons are placed by how many there are: keep the close
            // box in place, not hovered, and paint it over greyed
            QStyleOptionComplex rest(*option);
            rest.activeSubControls &= ~close;
            QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        }
        const QRect box = subControlRect(control, option, close, widget);
        if (control == CC_MdiControls) {
            painter->fillRect(box, option->palette.window());
            QStyleOptionButton button;
            button.QStyleOption::operator=(*option);
            button.rect = box;
            button.state &= ~(State_Enabled | State_MouseOver | State_Sunken | State_On);
            drawPrimitive(PE_PanelButtonCommand, &button, painter, widget);
        }
        const int side = std::max(1, std::min(box.width(), box.height()) - 4);
        const QPixmap cross = standardIcon(SP_TitleBarCloseButton, option, widget)
                                  .pixmap(QSize(side, side), painter->device()->devicePixelRatio(), QIcon::Disabled);
        drawItemPixmap(painter, box, Qt::AlignCenter, cross);
    }

private:
    using QProxyStyle::QProxyStyle;

    // The frame drawn: the title bar's own, or the maximised one whose
    // controls stand in the menu bar.
    static bool closeGreyed(ComplexControl control, const QWidget *widget)
    {
        const QMdiSubWindow *frame = nullptr;
        if (control == CC_TitleBar)
            frame = qobject_cast<const QMdiSubWindow *>(widget);
        else if (const auto *area = qobject_cast<const QMdiArea *>(widget))
            frame = area->currentSubWindow();
        const auto *form = formOfFrame(frame);
        return form && !form->closeCommandEnabled();
    }
};
} // namespace

MdiChildForm::MdiChildForm(QWidget *parent) : QWidget(parent)
{
    FormShortcutsFirst::install();
    attachToFrame();
}

MdiChildForm::~MdiChildForm()
{
    // A window deleted without being closed (its frame or the whole area went
    // away) must still clear the instance pointer that refers to it.
    if (m_onClosed) {
        auto onClosed = std::move(m_onClosed);
        m_onClosed = nullptr;
        onClosed();
    }
}

QMenu *MdiChildForm::addMergedMenu(const QString &title, const QString &objectName)
{
    auto *menu = new QMenu(title, this);
    menu->setObjectName(objectName);
    m_menus.append(menu);
    return menu;
}

QList<QMenu *> MdiChildForm::mergedMenus() const
{
    QList<QMenu *> menus;
    for (const QPointer<QMenu> &menu : m_menus)
        if (menu)
            menus.append(menu);
    return menus;
}

QMdiSubWindow *MdiChildForm::subWindow() const
{
    return m_frame;
}

void MdiChildForm::coverBackground()
{
    if (m_frame && !m_frame->isMaximized())
        m_frame->showMaximized();
}

void MdiChildForm::setCloseCommandEnabled(bool enabled)
{
    if (m_closeCommandEnabled == enabled)
        return;
    m_closeCommandEnabled = enabled;
    applyCloseCommand();
}

void MdiChildForm::attachToFrame()
{
    QMdiSubWindow *frame = frameOfForm(this);
    if (frame == m_frame)
        return;
    if (m_frame) {
        m_frame->removeEventFilter(this);
        disconnect(m_frame, nullptr, this, nullptr);
    }
    m_frame = frame;
    if (!m_frame)
        return;
    m_frame->installEventFilter(this);
    FrameStyle::install();
    connect(m_frame, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates, Qt::WindowStates now) {
                setActive(now.testFlag(Qt::WindowActive));
            });
    applyCloseCommand();
}

void MdiChildForm::applyCloseCommand()
{
    if (!m_frame)
        return;
    const bool visible = m_frame->isVisible();
    if (m_closeCommandEnabled)
        m_frame->setWindowFlags(Qt::SubWindow);
    else
        m_frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    // The system menu's Close (and its Ctrl+F4 shortcut) follows the button.
    if (QMenu *menu = m_frame->systemMenu()) {
        const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
        for (QAction *action : menu->actions())
            if (!action->shortcuts().isEmpty() && action->shortcuts() == closeKeys)
                action->setEnabled(m_closeCommandEnabled);
    }
    if (visible)
        m_frame->show();
}

void MdiChildForm::setActive(bool active)
{
    if (m_closeAccepted || active == m_active)
        return;
    if (active && !m_shown) {
        // The frame activates before the form has had its show event; the
        // window is shown first, as users of these handlers expect.
        m_pendingActivate = true;
        return;
    }
    m_pendingActivate = false;
    m_active = active;
    if (active) {
        FormActivate();
        emit activated(this);
    } else {
        FormDeactivate();
        emit deactivated(this);
    }
}

void MdiChildForm::runFormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    FormDestroy();
}

bool MdiChildForm::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::ParentChange:
        attachToFrame();
        break;
    case QEvent::DeferredDelete:
        runFormDestroy();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

bool MdiChildForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_frame) {
        if (e->type() == QEvent::Close && !m_closeCommandEnabled && !m_formClosingFrame && !m_closeAccepted) {
            // the frame's own close box, system menu or area: greyed
            e->ignore();
            return true;
        }
        if (e->type() == QEvent::Close)
            m_frameClosing = true;
        else if (e->type() == QEvent::DeferredDelete)
            runFormDestroy();
    }
    return QWidget::eventFilter(watched, e);
}

void MdiChildForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The frame hides and re-shows its contents when it changes between
    // normal, maximised and minimised; only a real showing counts.
    if (e->spontaneous() || m_shown)
        return;
    m_shown = true;
    FormShow();
    if (m_pendingActivate)
        setActive(true);
}

void MdiChildForm::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // Hidden by hide() on the form itself (not merely with its frame): the
    // next show is a new showing.
    if (!e->spontaneous() && isHidden())
        m_shown = false;
}

void MdiChildForm::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // On its own (outside an MDI area) the form follows window activation.
    if (e->type() == QEvent::ActivationChange && isWindow() && !m_frame)
        setActive(isActiveWindow());
}

void MdiChildForm::closeEvent(QCloseEvent *e)
{
    if (m_closeAccepted) {
        e->accept();
        return;
    }
    bool canClose = m_unsaved.settle(this);
    if (canClose)
        FormClose(canClose);
    if (!canClose) {
        m_frameClosing = false;
        e->ignore();
        return;
    }
    m_closeAccepted = true;
    m_active = false;
    m_pendingActivate = false;
    e->accept();

    emit closed(this);
    if (m_onClosed) {
        auto onClosed = std::move(m_onClosed);
        m_onClosed = nullptr;
        onClosed();
    }
    // close() called on the form itself: take the frame with it, or an empty
    // frame would stay behind in the area. The frame asks the form again,
    // which is answered above without running FormClose a second time.
    if (m_frame && !m_frameClosing) {
        m_formClosingFrame = true;
        m_frame->close();
    }
}

} // namespace ui
