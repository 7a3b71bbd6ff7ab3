#pragma once
// Base of the program's modal dialogs.
//
// Handlers under the program's names, hooked to Qt's events:
//   - the constructor does what a creation handler does;
//   - FormShow runs each time the dialog is shown;
//   - FormClose runs whenever the dialog is about to close, whatever closes
//     it (OK, Cancel, Escape, the title-bar button); clearing canClose keeps
//     it open. result() tells how it is closing. Before it, the records the
//     dialog edits are settled (UnsavedRecords): one the user keeps open
//     keeps the dialog open.
// OK and Cancel buttons made here close the dialog with Accepted / Rejected.
#include "platform/ui/UnsavedRecords.h"

#include <QDialog>

class QPushButton;

namespace ui {

class EnterToTab;

class ModalDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModalDialog(QWidget *parent = nullptr);

    // Enter in a one-line editor moves to the next control, like Tab
    // (off by default; dialogs that want it switch it on).
    void setEnterAsTab(bool on);
    bool enterAsTab() const;

    // A dialog of fixed size (client area, as the layout gives it).
    void setFixedClientSize(int width, int height);

    // An "OK" button that closes the dialog with Accepted; the default button.
    QPushButton *makeOkButton(const QString &name = QStringLiteral("btnOK"),
                              const QString &caption = QStringLiteral("OK"));
    // A "Cancel" button that closes the dialog with Rejected.
    QPushButton *makeCancelButton(const QString &name = QStringLiteral("btnCancel"),
                                  const QString &caption = QStringLiteral("Cancel"));

    // Closes with `r` unless a pending record or FormClose keeps it open.
    void done(int r) override;

    // The datasets whose pending record closing the dialog must not drop.
    UnsavedRecords &unsavedRecords() { return m_unsaved; }

protected:
    virtual void FormShow() {}
    virtual void FormClose(bool &canClose) {}

    void showEvent(QShowEvent *e) override;

private:
    EnterToTab *m_enterToTab;
    UnsavedRecords m_unsaved;
};

} // namespace ui
