#pragma once
// The payment-voucher window: vouchers numbered by the program (ten digits,
// the highest + 1, safe for two users adding at once), with their type, batch,
// three description lines and date range, the "Change log" of who saved each
// last and when; and its listing. It works like a master window without a
// menu, its code never typed.
#include "shell/frm_MasterFile.h"

#include <memory>

class QGroupBox;
namespace ui {
class EnterToTab;
}

const MasterFileDef &PaymentVoucherDef();

class TdlgPaymentVoucherDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgPaymentVoucherDoc(db::Dataset *dataset, QWidget *parent = nullptr);
};

class TfrmPaymentVoucher : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmPaymentVoucher(QWidget *parent = nullptr);
    ~TfrmPaymentVoucher() override;

    db::Database CoPaymentV() const { return masterConnection(); }
    db::Query &tblSearchR() { return *m_search; }

    TDBEdit *edtType = nullptr;       // "Voucher Type", 2 characters
    TDBEdit *edtBatch = nullptr;      // "Batch No.", 3 characters
    TDBEdit *edtDesc[3] = {};         // "Payment Description"
    TDBEdit *edtDateFrom = nullptr;   // "Date From"
    TDBEdit *edtDateTo = nullptr;     // "Date To"
    QGroupBox *pnlChangeLog = nullptr;   // "Change log", never editable
    TDBEdit *edtDateChange = nullptr;
    TDBEdit *edtUser = nullptr;
    ui::EnterToTab *enterToTab = nullptr;

    void bbtnPasteClick() override;
    void RefreshRecord() override;

protected:
    void FormShow() override;
    void BeforeInsert() override;
    void NewRecord() override;
    void AfterInsert() override;
    void BeforePost() override;
    db::ErrorAction PostError(const db::DbError &error) override;
    TdlgMasterDoc *CreateListing() override { return new TdlgPaymentVoucherDoc(&tblMaster()); }

private:
    void buildRecordTab();
    std::unique_ptr<db::Query> m_search;
    qint64 m_nextNumber = 0;
    int m_retries = 0;
};
