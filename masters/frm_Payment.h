#pragma once
// The payment window: the kinds of payment the tills accept, on the
// master-file pattern, with their payment group, sequence number, limits,
// rounding, drawer, point and remark flags, GL code and the one default
// payment set by its own button; and the payment listing, which names each
// printed payment's group.
#include "masters/dm_Payment.h"
#include "shell/frm_MasterFile.h"

#include <memory>

class QPushButton;
class TDBCheckBox;
namespace ui {
class EnterToTab;
}

const MasterFileDef &PaymentDef();

class TdlgPaymentDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgPaymentDoc(db::Dataset *dataset, QWidget *parent = nullptr);

    // The default layout: the columns, with DRAWER and DEFAULT as check
    // marks and a hidden POINT column.
    static report::Template PaymentLayout();

protected:
    report::Template Layout() const override { return PaymentLayout(); }
};

class TfrmPayment : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmPayment(QWidget *parent = nullptr);

    TdmPayment &data() { return *m_data; }
    db::Database CoPaymentDB() const { return masterConnection(); }

    TDBCodeCombo *cbPayType = nullptr;       // "Payment Group"
    TDBEdit *edtSeqNo = nullptr;             // "Sequence No."
    TDBEdit *edtGLCode = nullptr;            // "GL Code"
    TDBCheckBox *cbRemark[3] = {};           // "Payment Remark 1" ... 3
    TDBEdit *edtRemNote[3] = {};
    TDBEdit *edtHighLimit = nullptr;         // "High Limit"
    TDBEdit *edtLowLimit = nullptr;          // "Low Limit"
    TDBEdit *edtDefaultValue = nullptr;      // "Default Value"
    TDBCheckBox *cbDefault = nullptr;        // "Default Payment", never clickable
    QPushButton *BitBtn1 = nullptr;          // "Set as Default"
    TDBCheckBox *cbDrawer = nullptr;         // "Kick Drawer"
    TDBCheckBox *cbPoint = nullptr;          // "Point Collection"
    TDBCheckBox *cbRound = nullptr;          // "Rounding"
    TDBCodeCombo *cbRoundMethod = nullptr;   // "Round Method"
    TDBCodeCombo *cbRoundAmt = nullptr;      // "Round To"
    QWidget *cxTabSheet3 = nullptr;          // kept for docking panels; its tab is hidden
    ui::EnterToTab *enterToTab = nullptr;

    // ---- handlers ----
    void BitBtn1Click();
    void bbtnPasteClick() override;
    void RefreshRecord() override;

protected:
    void BeforeInsert() override;
    void NewRecord() override;
    void BeforePost() override;
    TdlgMasterDoc *CreateListing() override { return new TdlgPaymentDoc(&tblMaster()); }

private:
    void buildRecordTab();
    std::unique_ptr<TdmPayment> m_data;
    int m_nextSeqNo = 1;
};
