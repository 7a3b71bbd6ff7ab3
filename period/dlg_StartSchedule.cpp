/*
 * Takes a start date and time from the user and hands both to the owning window, which is called
 * directly rather than through the dialog's result. The constructor builds the widgets and then
 * has FormCreate fill in the defaults. OK sends the values, waits briefly and accepts; Cancel
 * tells the owner to cancel before rejecting.
 */
#include "period/dlg_StartSchedule.h"

#include "period/dlg_StkUpdate.h"
#include "shell/Clock.h"
#include "platform/ui/RunGuard.h"

#include <QDateEdit>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

int TdlgStartSchedule::closePauseMs = 1000;

TdlgStartSchedule::TdlgStartSchedule(TdlgStkUpdate *owner) : QDialog(owner), m_owner(owner)
{
    setObjectName("dlgStartSchedule");
    setWindowTitle("Start Schedule");
    auto *root = new QVBoxLayout(this);
    auto *group = new QGroupBox("Start Schedule", this);
    auto *grid = new QGridLayout(group);
    dtpDate = new QDateEdit(group);
    dtpDate->setObjectName("dtpDate");
    dtpDate->setDisplayFormat("dd/MM/yyyy");
    dtpDate->setCalendarPopup(true);
    dtpTime = new QTimeEdit(group);
    dtpTime->setObjectName("dtpTime");
    dtpTime->setDisplayFormat("HH:mm:ss");
    grid->addWidget(new QLabel("Select Date : "), 0, 0);
    grid->addWidget(dtpDate, 0, 1);
    grid->addWidget(new QLabel("Select Time : "), 1, 0);
    grid->addWidget(dtpTime, 1, 1);
    root->addWidget(group);
    auto *buttons = new QHBoxLayout;
    bbtnOK = new QPushButton("OK", this);
    bbtnOK->setObjectName("bbtnOK");
    bbtnCancel = new QPushButton("Cancel", this);
    bbtnCancel->setObjectName("bbtnCancel");
    buttons->addStretch();
    buttons->addWidget(bbtnOK);
    buttons->addWidget(bbtnCancel);
    root->addLayout(buttons);
    connect(bbtnOK, &QPushButton::clicked, this, [this] { bbtnOKClick(); });
    connect(bbtnCancel, &QPushButton::clicked, this, [this] { bbtnCancelClick(); });
    // Comes after the widgets are built, because it writes to both editors.
    FormCreate();
}

void TdlgStartSchedule::FormCreate()
{
    dtpDate->setDate(Now().date());
    // The last second of today, so the untouched defaults still lie ahead.
    dtpTime->setTime(QTime(23, 59, 59));
}

void TdlgStartSchedule::bbtnOKClick()
{
    m_owner->SetSchedule(dtpDate->date(), dtpTime->time());
    // Zero or less skips the wait. The local event loop keeps the dialog painting while the guard
    // is held.
    if (closePauseMs > 0) {
        ui::RunGuard run(this);
        QEventLoop pause;
        QTimer::singleShot(closePauseMs, &pause, &QEventLoop::quit);
        pause.exec();
    }
    accept();
}

void TdlgStartSchedule::bbtnCancelClick()
{
    m_owner->CancelSchedule();
    reject();
}
