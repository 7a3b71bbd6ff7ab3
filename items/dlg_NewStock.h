#pragma once
// `TdlgNewStock`, "Auto Format Sku Code": proposes the next free item code
// for a prefix and writes it into the code of the item being inserted.
#include "platform/ui/ModalDialog.h"

#include <functional>

class QLineEdit;
class QPushButton;
class TdmStock;

class TdlgNewStock : public ui::ModalDialog {
    Q_OBJECT
public:
    // writeCode receives the new code (the item window's code edit).
    TdlgNewStock(TdmStock &dm, std::function<void(const QString &)> writeCode, QWidget *parent = nullptr);

    QLineEdit *edCode = nullptr;   // the prefix, at most AUTO_PLUCODE_PREFIX characters; Enter acts as OK
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    // Finds the next code and writes it; a refusal keeps the dialog open
    // with the prefix focused. True when a code was written.
    bool btnOKClick();

private:
    TdmStock &m_dm;
    std::function<void(const QString &)> m_writeCode;
};
