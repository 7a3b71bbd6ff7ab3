#pragma once
// Enter moves to the next control, as Tab does, in the data-entry windows
// that want it. Installed on a window (a dialog or an MDI child), it takes the
// Enter key that a one-line editor leaves unused and moves the focus on,
// instead of letting it press the window's default button. Multi-line editors,
// buttons and grids keep their own meaning of Enter.
#include <QObject>

class QWidget;

namespace ui {

class EnterToTab : public QObject {
    Q_OBJECT
public:
    // Filters `root` and everything inside it; owned by `root`.
    static EnterToTab *install(QWidget *root);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // The editors that pass Enter on to the next control.
    static bool isEntryControl(const QWidget *widget);
    // Moves the focus from `from` to the next control of `root` that takes
    // Tab focus (wrapping round); false when there is none.
    static bool focusNext(QWidget *root, QWidget *from);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EnterToTab(QWidget *root);
    QWidget *m_root;
    bool m_enabled = true;
};

} // namespace ui
