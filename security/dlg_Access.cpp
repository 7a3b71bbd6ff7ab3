/*
 * Password prompt for guarded functions: the caller's window title names the function, and OK
 * turns title and typed text into the dialog result.
 */
#include "dlg_Access.h"

#include "shell/PasswordHash.h"
#include "shell/Settings.h"
#include "platform/ui/Layout.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgAccess *dlgAccess = nullptr;

TdlgAccess::TdlgAccess()
{
    dlgAccess = this;
    setObjectName("dlgAccess");
    setWindowTitle("Access Dialog");
    Password = ui::makeEdit(this, "Password");
    Password->setEchoMode(QLineEdit::Password);
    OKBtn = ui::makeButton(this, "OKBtn", "OK");
    OKBtn->setDefault(true);
    CancelBtn = makeCancelButton("CancelBtn", "Cancel");

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(ui::fieldGrid({{"&Password", Password}}));
    layout->addLayout(ui::buttonRow({OKBtn, CancelBtn}));
    connect(OKBtn, &QPushButton::clicked, this, &TdlgAccess::OKBtnClick);
}

TdlgAccess::~TdlgAccess()
{
    // A later dialog may have taken the global over; then it is left alone.
    if (dlgAccess == this)
        dlgAccess = nullptr;
}

void TdlgAccess::OKBtnClick()
{
    // The title must be set before exec(): under the constructor's "Access Dialog" even the right
    // password gives Rejected.
    const bool granted = windowTitle() == QLatin1String("Sales Update") &&
                         CheckPasswordHash(Password->text().toUpper(), ACCESS_PASSWORD_HASH);
    done(granted ? QDialog::Accepted : QDialog::Rejected);
}
