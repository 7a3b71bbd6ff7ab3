/*
 * Wraps an MDI feature window in a scroll area that stands in for it towards the frame. Title,
 * icon and modified mark are copied outwards from the form, while focus and close requests are
 * passed inwards. The two free functions find the way between form and frame, with or without the
 * scroll area between them.
 */
#include "platform/ui/FormScrollArea.h"

#include "platform/ui/MdiChildForm.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

namespace ui {

FormScrollArea::FormScrollArea(MdiChildForm *form)
{
    setObjectName("FormScrollArea");
    setFrameShape(QFrame::NoFrame);
    // The form grows with the frame, and scroll bars appear once the frame is smaller than the
    // form's minimum size.
    setWidgetResizable(true);
    // The scroll area takes ownership of the form and makes it a child of its viewport, which
    // frameOfForm relies on.
    setWidget(form);
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(form);
    // Copied once here, since eventFilter sees only later changes.
    setWindowTitle(form->windowTitle());
    setWindowIcon(form->windowIcon());
    form->installEventFilter(this);
}

MdiChildForm *FormScrollArea::form() const
{
    return qobject_cast<MdiChildForm *>(widget());
}

QSize FormScrollArea::sizeHint() const
{
    // the window's own size, not the scroll area's capped guess
    const QWidget *f = widget();
    if (!f)
        return QScrollArea::sizeHint();
    // a window without a layout gives its own size
    const QSize hint = f->sizeHint().isValid() ? f->sizeHint() : f->size();
    // The larger value wins in each direction: a hint of 800 by 300 with a minimum of 600 by 400
    // gives 800 by 400.
    return hint.expandedTo(f->minimumSizeHint());
}

bool FormScrollArea::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == widget()) {
        if (e->type() == QEvent::WindowTitleChange)
            setWindowTitle(widget()->windowTitle());
        else if (e->type() == QEvent::WindowIconChange)
            setWindowIcon(widget()->windowIcon());
        else if (e->type() == QEvent::ModifiedChange)
            setWindowModified(widget()->isWindowModified());
    }
    // The base class also watches its widget, to follow its size, so events are passed on and not
    // swallowed.
    return QScrollArea::eventFilter(watched, e);
}

void FormScrollArea::closeEvent(QCloseEvent *e)
{
    // the frame closing asks the window, which may refuse
    QWidget *f = widget();
    // close() runs the form's own closeEvent and returns false when that ignores the event;
    // ignoring this one too keeps the frame open.
    if (f && !f->close()) {
        e->ignore();
        return;
    }
    e->accept();
}

MdiChildForm *formOfFrame(const QMdiSubWindow *frame)
{
    if (!frame)
        return nullptr;
    if (auto *scroll = qobject_cast<FormScrollArea *>(frame->widget()))
        return scroll->form();
    return qobject_cast<MdiChildForm *>(frame->widget());
}

QMdiSubWindow *frameOfForm(const QWidget *form)
{
    QWidget *parent = form->parentWidget();
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parent))
        return frame;
    // The form's parent is the viewport, so the scroll area is one level further up and the frame
    // one above that. The form itself must not be null.
    if (auto *scroll = parent ? qobject_cast<FormScrollArea *>(parent->parentWidget()) : nullptr)
        return qobject_cast<QMdiSubWindow *>(scroll->parentWidget());
    return nullptr;
}

} // namespace ui
