#pragma once
// `TdlgCopyRec`, "Copy Record": after an item saved in copy mode, copies the
// source item's price rows, supplier links, store levels and balance rows
// onto it, replacing the new item's own. One Start is one transaction: it
// copies everything or, on an error, nothing.
#include "platform/ui/ModalDialog.h"

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TdmStock;

class TdlgCopyRec : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgCopyRec(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgCopyRec() override;

    // The item copied from (as the window's Copy command remembered it); the
    // item pasted to is the data module's current item.
    void SetSource(const QString &id, const QString &code, const QString &description);

    // ---- handlers ----
    void BitBtn1Click();   // "Start"

    // Called after a copy, before the dialog closes (the window reopens what it shows).
    std::function<void()> afterCopy;

    // ---- controls ----
    QLabel *lbFromId = nullptr, *lbFromCode = nullptr, *lbFromDesc = nullptr;
    QLabel *lbToId = nullptr, *lbToCode = nullptr, *lbToDesc = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QPlainTextEdit *MemoLog = nullptr;

private:
    TdmStock &m_dm;
    QString m_sourceId, m_sourceCode;
};

// The dialog while it is open, else nullptr.
extern TdlgCopyRec *dlgCopyRec;
