#pragma once
// "Change ETD/ETA/Quantity": new ship and arrival dates for a posted order
// and its lines, and a new quantity for the current line while nothing of
// it has been received, written in one transaction.
#include "PurchaseToolsData.h"

#include "platform/ui/ModalDialog.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TdmPurchase;

class TdlgChangeETD : public ui::ModalDialog {
    Q_OBJECT
public:
    // The order `id` and its line `seqNo`.
    TdlgChangeETD(TdmPurchase &dm, const QString &id, int seqNo, QWidget *parent = nullptr);

    QDateEdit *wwDBDateTimePicker1 = nullptr, *wwDBDateTimePicker2 = nullptr, *wwDBDateTimePicker3 = nullptr,
              *wwDBDateTimePicker4 = nullptr;
    QLineEdit *wwDBEdit1 = nullptr, *wwDBEdit2 = nullptr, *wwDBEdit3 = nullptr, *wwDBEdit4 = nullptr,
              *wwDBEdit5 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BtnOK = nullptr, *BtnCancel = nullptr;

    // OK: asks, writes, reports; true when the change was written.
    bool BtnOKClick();

private:
    TdmPurchase &m_dm;
    QString m_id;
    purchasing::OrderLine m_line;
};
