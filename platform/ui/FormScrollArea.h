#pragma once
// A scroll area holding a feature window inside its MDI frame: whatever of
// the window does not fit the frame (a narrow main window, a small screen)
// is reached by the scroll bars, and the window is never squeezed below the
// least size its layout asks. Title, icon and closing pass through to the
// window, and the focus goes to it.
#include <QScrollArea>

class QMdiSubWindow;

namespace ui {

class MdiChildForm;

class FormScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FormScrollArea(MdiChildForm *form);
    MdiChildForm *form() const;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
};

// The feature window a frame holds (inside its scroll area or not), or nullptr.
MdiChildForm *formOfFrame(const QMdiSubWindow *frame);

// The frame a feature window sits in: its parent, or the frame of the
// scroll area it sits in.
QMdiSubWindow *frameOfForm(const QWidget *form);

} // namespace ui
