#pragma once
// The special-instruction memo of a document header: edits S_MEMO of the
// open document of the kind that opened it, when opened by that window's
// "Special Instruction" button; saving is the header save of the window.
#include "platform/ui/ModalDialog.h"

class QLabel;
class QPushButton;
class TDBMemo;

class TdlgSpecialInst : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgSpecialInst(QWidget *parent = nullptr);
    ~TdlgSpecialInst() override;

    // The entries of the kinds that keep a memo; each shows the window modally.
    static void ShowPurchase(QWidget *sender) { ShowDocument("P", sender); }
    static void ShowReceiving(QWidget *sender) { ShowDocument("R", sender); }
    static void ShowAdjustment(QWidget *sender) { ShowDocument("A", sender); }
    static void ShowReturn(QWidget *sender) { ShowDocument("E", sender); }
    static void ShowTransferOut(QWidget *sender) { ShowDocument("O", sender); }
    static void ShowStockTake(QWidget *sender) { ShowDocument("T", sender); }
    static void ShowProduction(QWidget *sender) { ShowDocument("C", sender); }

    // Binds the memo when the sender is the button "bbtnSpecialInst" and the
    // letter has an open document; otherwise the memo stays unbound.
    void Prepare(const QString &letter, QWidget *sender);
    static void ShowDocument(const QString &letter, QWidget *sender);

    QLabel *Label1 = nullptr;
    TDBMemo *DBMemo1 = nullptr;
    QPushButton *BitBtn1 = nullptr;

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    QString m_letter;
    QWidget *m_sender = nullptr;
};
