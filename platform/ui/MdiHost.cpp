#include "platform/ui/MdiHost.h"

#include <algorithm>

#include "platform/ui/FormScrollArea.h"
#include "platform/ui/MdiChildForm.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace ui {

namespace {

MdiChildForm *formOf(QMdiSubWindow *sub)
{
    MdiChildForm *form = formOfFrame(sub);
    return form && !form->isClosed() ? form : nullptr;
}

} // namespace

void MdiHost::fitIntoArea(QMdiSubWindow *sub) const
{
    // A window opened larger than the area is made as small as the area (or
    // as its least size lets it) and starts at the area's corner: its left
    // part and its title are never off the area.
    const QSize room = m_area->viewport()->size();
    if (room.isEmpty())
        return;
    QSize size = sub->size().boundedTo(room).expandedTo(sub->minimumSize());
    // Made narrower, its rows wrap and need more height: it takes the area's
    // whole height, so that nothing wrapped is cut off below.
    if (sub->width() > room.width() || sub->sizeHint().width() > room.width())
        size.setHeight(std::max(size.height(), room.height()));
    if (size != sub->size())
        sub->resize(size);
    if (!QRect(QPoint(), room).contains(sub->geometry()))
        sub->move(std::max(0, std::min(sub->x(), room.width() - sub->width())),
                  std::max(0, std::min(sub->y(), room.height() - sub->height())));
}

MdiHost::MdiHost(QMdiArea *area, QObject *parent) : QObject(parent), m_area(area)
{
    connect(area, &QMdiArea::subWindowActivated, this, &MdiHost::onSubWindowActivated);
}

MdiHost::~MdiHost()
{
    unmergeMenus();
}

QMdiSubWindow *MdiHost::show(MdiChildForm *form, bool maximised)
{
    if (!form || !m_area)
        return nullptr;
    QMdiSubWindow *sub = form->subWindow();
    if (!sub || sub->mdiArea() != m_area) {
        sub = m_area->addSubWindow(new FormScrollArea(form));
        // the form's parent is the scroll area's viewport, which did not
        // change: it is told that its frame did
        QEvent moved(QEvent::ParentChange);
        QCoreApplication::sendEvent(form, &moved);
        connect(form, &MdiChildForm::closed, this, &MdiHost::onChildClosed);
        if (maximised) {
            sub->showMaximized();
        } else {
            sub->show();
            fitIntoArea(sub);
        }
    } else if (sub->isMinimized() || sub->isHidden()) {
        if (maximised)
            sub->showMaximized();
        else
            sub->showNormal();
    }
    m_area->setActiveSubWindow(sub);
    return sub;
}

bool MdiHost::closeAll()
{
    if (!m_area)
        return true;
    bool allClosed = true;
    const QList<QMdiSubWindow *> subs = m_area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QPointer<QMdiSubWindow> sub = *it;
        if (!sub)
            continue;
        // asked through the form: a frame whose own Close is off still closes
        auto *form = formOfFrame(sub);
        if (!(form ? form->close() : sub->close()))
            allClosed = false;
    }
    return allClosed;
}

bool MdiHost::settleUnsavedRecords()
{
    for (MdiChildForm *form : children()) {
        if (!form->unsavedRecords().pending(form))
            continue;
        show(form, form->subWindow() && form->subWindow()->isMaximized());   // the one asking is in front
        if (!form->unsavedRecords().settle(form))
            return false;
    }
    return true;
}

void MdiHost::cascade()
{
    if (m_area)
        m_area->cascadeSubWindows();
}

void MdiHost::tile(Qt::Orientation orientation)
{
    if (!m_area)
        return;
    QList<QMdiSubWindow *> subs;
    for (QMdiSubWindow *sub : m_area->subWindowList(QMdiArea::StackingOrder)) {
        if (!sub->isVisible() || sub->isMinimized())
            continue;
        if (sub->isMaximized() || sub->isShaded())
            sub->showNormal();
        subs.append(sub);
    }
    if (subs.isEmpty())
        return;
    // The active window goes first (top or left), the others in stacking order.
    if (QMdiSubWindow *current = m_area->currentSubWindow(); subs.removeOne(current))
        subs.prepend(current);

    const QRect area = m_area->viewport()->rect();
    const int count = int(subs.size());
    for (int i = 0; i < count; ++i) {
        QRect r;
        if (orientation == Qt::Vertical) {
            const int left = area.width() * i / count;
            const int right = area.width() * (i + 1) / count;
            r = QRect(left, 0, right - left, area.height());
        } else {
            const int top = area.height() * i / count;
            const int bottom = area.height() * (i + 1) / count;
            r = QRect(0, top, area.width(), bottom - top);
        }
        subs[i]->setGeometry(r);
    }
}

MdiChildForm *MdiHost::activeChild() const
{
    return m_area ? formOf(m_area->currentSubWindow()) : nullptr;
}

QList<MdiChildForm *> MdiHost::children() const
{
    QList<MdiChildForm *> forms;
    if (!m_area)
        return forms;
    for (QMdiSubWindow *sub : m_area->subWindowList(QMdiArea::CreationOrder))
        if (MdiChildForm *form = formOf(sub))
            forms.append(form);
    return forms;
}

void MdiHost::setMenuBar(QMenuBar *bar, QMenu *insertBefore)
{
    unmergeMenus();
    m_bar = bar;
    m_insertBefore = insertBefore;
    mergeMenus(activeChild());
}

void MdiHost::onSubWindowActivated(QMdiSubWindow *sub)
{
    MdiChildForm *form = formOf(sub);
    if (form != m_mergedForm)
        mergeMenus(form);
    emit activeChildChanged(form);
}

void MdiHost::onChildClosed(MdiChildForm *form)
{
    if (form == m_mergedForm)
        unmergeMenus();
}

void MdiHost::mergeMenus(MdiChildForm *form)
{
    unmergeMenus();
    if (!form || !m_bar)
        return;
    QAction *before = m_insertBefore ? m_insertBefore->menuAction() : nullptr;
    if (before && !m_bar->actions().contains(before))
        before = nullptr;
    for (QMenu *menu : form->mergedMenus()) {
        m_bar->insertAction(before, menu->menuAction());
        m_mergedActions.append(menu->menuAction());
    }
    m_mergedForm = form;
}

void MdiHost::unmergeMenus()
{
    if (m_bar)
        for (const QPointer<QAction> &action : m_mergedActions)
            if (action)
                m_bar->removeAction(action);
    m_mergedActions.clear();
    m_mergedForm = nullptr;
}

} // namespace ui
