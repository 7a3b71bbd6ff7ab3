#pragma once
// Access Dialog: one fixed password that unlocks a guarded function. The
// caller sets the caption to the function's name and runs exec(); the result
// is Accepted when access is granted. Only "Sales Update" can be granted.
#include "platform/ui/ModalDialog.h"

class QLineEdit;
class QPushButton;

class TdlgAccess : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgAccess();
    ~TdlgAccess() override;

    QLineEdit *Password = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void OKBtnClick();
};

extern TdlgAccess *dlgAccess;
