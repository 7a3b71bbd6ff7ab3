#pragma once
// "Auto Generate P.O.": fills the open, held purchase order with the
// supplier's items at or below their reorder (or alert) level, each up to
// its maximum level in whole multiples of its normal order quantity.
#include "PurchaseToolsData.h"

#include "platform/ui/ModalDialog.h"

class QRadioButton;
class QPushButton;
class TdmPurchase;

class TdlgAutoGPO : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgAutoGPO(TdmPurchase &dm, const QString &id, QWidget *parent = nullptr);

    QRadioButton *rbReorder = nullptr, *rbAlert = nullptr;   // RadioGroup1
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;       // OK, Cancel

    purchasing::ReorderMode Mode() const;
    // OK: generates with the grid's updates suspended (resumed on every
    // path) and closes; the lines written.
    int BitBtn1Click();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    TdmPurchase &m_dm;
    QString m_id;
};
