#pragma once
// Base of every feature window shown inside the main window's MDI area.
//
// A feature window overrides the handlers below under the names the program
// uses; the base hooks them to Qt's events:
//   - the constructor does what a creation handler does;
//   - FormShow runs when the window is shown: the first time, and again
//     after hide() on the form (not when only its frame is minimised,
//     maximised or restored);
//   - FormActivate / FormDeactivate run when the window becomes / stops
//     being the active child of the MDI area (for a window shown on its own:
//     when it becomes / stops being the active window);
//   - FormClose runs on every request to close; clearing canClose refuses it.
//     Before it, the records the window edits are settled (UnsavedRecords):
//     one the user keeps open keeps the window open;
//   - FormDestroy runs once, just before the window is deleted through the
//     event loop (its MDI frame closing, or deleteLater()), while the
//     subclass's members are still alive. A plain `delete` cannot run it:
//     by then the subclass is already gone.
//
// Inside an MDI area the window lives in a QMdiSubWindow that deletes itself
// and the form when closed; calling close() on the form closes that frame too.
#include "platform/ui/UnsavedRecords.h"

#include <QList>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace ui {

class MdiChildForm : public QWidget {
    Q_OBJECT
public:
    explicit MdiChildForm(QWidget *parent = nullptr);
    ~MdiChildForm() override;

    // Menus that the main window shows in its own menu bar while this window
    // is the active child (Qt has no automatic menu merging). The menus are
    // owned by the form.
    QMenu *addMergedMenu(const QString &title, const QString &objectName = QString());
    QList<QMenu *> mergedMenus() const;

    // Called once when the window has closed for good; the main window uses it
    // to clear the one-instance pointer it keeps for the window's class.
    void setOnClosed(std::function<void()> onClosed) { m_onClosed = std::move(onClosed); }

    // Whether the frame offers its own Close command (title-bar button and the
    // system menu's Close). Windows that must be closed through their own
    // button switch it off: the frame's close box is then greyed (also where
    // a maximised frame puts it, at the end of the menu bar) and a close
    // asked of the frame itself is refused; close() on the form and the main
    // window's Close All still close it. Applies to the current and any
    // later frame.
    void setCloseCommandEnabled(bool enabled);
    bool closeCommandEnabled() const { return m_closeCommandEnabled; }

    // The MDI frame holding the form, or nullptr when it is shown on its own.
    QMdiSubWindow *subWindow() const;

    // The datasets whose pending record closing the window must not drop.
    UnsavedRecords &unsavedRecords() { return m_unsaved; }

    bool isActiveChild() const { return m_active; }
    bool isClosed() const { return m_closeAccepted; }

signals:
    void activated(ui::MdiChildForm *form);
    void deactivated(ui::MdiChildForm *form);
    // Emitted once, after FormClose accepted the close.
    void closed(ui::MdiChildForm *form);

protected:
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormDeactivate() {}
    virtual void FormClose(bool &canClose) {}
    virtual void FormDestroy() {}

    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void attachToFrame();
    void applyCloseCommand();
    void setActive(bool active);
    void runFormDestroy();

    QList<QPointer<QMenu>> m_menus;
    UnsavedRecords m_unsaved;
    std::function<void()> m_onClosed;
    QPointer<QMdiSubWindow> m_frame;
    bool m_closeCommandEnabled = true;
    bool m_active = false;
    bool m_shown = false;             // FormShow ran for the current showing
    bool m_pendingActivate = false;   // activation seen before the first show
    bool m_frameClosing = false;      // the frame started this close
    bool m_formClosingFrame = false;  // the form closes its frame
    bool m_closeAccepted = false;
    bool m_destroyed = false;
};

} // namespace ui
