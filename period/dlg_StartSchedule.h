#pragma once
// "Start Schedule": the first date and the time of day of the Sales Update
// window's scheduled start.
#include <QDialog>

class QDateEdit;
class QPushButton;
class QTimeEdit;
class TdlgStkUpdate;

class TdlgStartSchedule : public QDialog {
    Q_OBJECT
public:
    explicit TdlgStartSchedule(TdlgStkUpdate *owner);

    QDateEdit *dtpDate = nullptr;   // "Select Date : "
    QTimeEdit *dtpTime = nullptr;   // "Select Time : "
    QPushButton *bbtnOK = nullptr;
    QPushButton *bbtnCancel = nullptr;

    void FormCreate();
    void bbtnOKClick();
    void bbtnCancelClick();

    // The pause before the dialog closes after OK (tests shorten it).
    static int closePauseMs;

private:
    TdlgStkUpdate *m_owner;
};
