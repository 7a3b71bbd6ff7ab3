#pragma once
// The confirmation window of a one-value change of a line: the reference
// number, item code, description and current value shown read-only, the
// proposed new value editable; OK (after "Are you sure want to Change
// [Details] ?") gives a non-empty value back, Cancel gives nothing.
#include "platform/numbers/Numbers.h"
#include "platform/ui/ModalDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TdlgChangeDetails : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgChangeDetails(QWidget *parent = nullptr);

    // Shows the window modally. values: reference number, item code,
    // description, current value, proposed value, separated by commas.
    // True with newValue set when the user confirmed a non-empty value.
    // With `number`, the value asked is a number of those bounds: OK refuses
    // what the one conversion refuses, naming the title, and keeps the window.
    static bool Execute(const QString &title, const QString &values, QString &newValue,
                        const numbers::Allowed *number = nullptr);

    // Fills the window (caption, title, the five fields).
    void Prepare(const QString &title, const QString &values, const numbers::Allowed *number = nullptr);
    void BitBtnOKClick();
    const QString &NewValue() const { return m_newValue; }

    QLabel *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *cxTextEdit1 = nullptr;
    QPushButton *BitBtnOK = nullptr, *BitBtnCancel = nullptr;

private:
    QString m_newValue;
};
