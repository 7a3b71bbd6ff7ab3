#pragma once
// The main window's handling of its MDI children: showing a feature window,
// Close All, Cascade and Tile, and putting the active child's own menus into
// the main menu bar while it is active (Qt does not merge menus by itself).
#include <QAction>
#include <QList>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include "platform/ui/MdiChildForm.h"

namespace ui {

class MdiHost : public QObject {
    Q_OBJECT
public:
    explicit MdiHost(QMdiArea *area, QObject *parent = nullptr);
    ~MdiHost() override;

    QMdiArea *area() const { return m_area; }

    // Puts the form into the area (first call) and shows and activates it.
    // Calling it again for a form already in the area brings it back to the
    // front (restoring it when minimised).
    QMdiSubWindow *show(MdiChildForm *form, bool maximised = false);

    // Asks every child to close, the most recently opened first. A child that
    // refuses stays open and the others are still asked; false when at least
    // one refused.
    bool closeAll();

    // Settles the records being typed in every child (each may ask what to
    // do with its own, UnsavedRecords); false as soon as one is kept open.
    // The program asks it before it ends, so that a record the user keeps
    // is never lost with the program.
    bool settleUnsavedRecords();

    void cascade();
    // Vertical: the windows side by side, each the full height of the area.
    // Horizontal: one above the other, each the full width.
    void tile(Qt::Orientation orientation = Qt::Vertical);

    // The current child (also while the program is not the active
    // application), or nullptr.
    MdiChildForm *activeChild() const;
    // Open children in the order they were opened.
    QList<MdiChildForm *> children() const;

    // Menu merging: while a child is active, its mergedMenus() stand in `bar`
    // just before `insertBefore` (the main window's "Windows" menu; nullptr
    // appends them at the end). The main window's own menus are not touched.
    void setMenuBar(QMenuBar *bar, QMenu *insertBefore = nullptr);
    // The form whose menus are in the bar now, or nullptr.
    MdiChildForm *mergedChild() const { return m_mergedForm; }

private:
    void fitIntoArea(QMdiSubWindow *sub) const;

signals:
    // The current child changed (nullptr when none is left).
    void activeChildChanged(ui::MdiChildForm *form);

private:
    void onSubWindowActivated(QMdiSubWindow *sub);
    void onChildClosed(MdiChildForm *form);
    void mergeMenus(MdiChildForm *form);
    void unmergeMenus();

    QPointer<QMdiArea> m_area;
    QPointer<QMenuBar> m_bar;
    QPointer<QMenu> m_insertBefore;
    QPointer<MdiChildForm> m_mergedForm;
    QList<QPointer<QAction>> m_mergedActions;
};

} // namespace ui
