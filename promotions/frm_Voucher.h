#pragma once
// `TfrmVoucher` ("Voucher Maintenance"): the vouchers the tills accept,
// typed in the Browse grid. It asks for no rights of its own: whoever may
// open it may insert, change and delete vouchers. Its Tools menu opens the
// range generator, the range copy and the usage update; Print opens the
// voucher listing.
#include "platform/db/Dataset.h"
#include "shell/frm_MasterFile.h"

#include <memory>

const MasterFileDef &VoucherDef();

// `TdlgVoucherDoc`: the voucher listing ("Voucher", template Voucher.rtm).
// The window's grid does not follow the report through the rows while it is
// open.
class TdlgVoucherDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgVoucherDoc(db::Dataset *dataset, QWidget *parent = nullptr);
    ~TdlgVoucherDoc() override;

private:
    std::unique_ptr<db::DisableControls> m_frozen;
};

class TfrmVoucher : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmVoucher(QWidget *parent = nullptr);
    ~TfrmVoucher() override;

    db::Table &tblVouche() const { return tblMaster(); }
    db::Database coVoucheSTK() const { return masterConnection(); }
    db::Query &qryVouche() { return *m_search; }

    QAction *AddbyRange1 = nullptr;     // "Add by Range" (Ctrl+A)
    QAction *CopybyRange1 = nullptr;    // "Copy by Range" (Ctrl+C)
    QAction *VoucherUpdate1 = nullptr;  // "Voucher Update" (Ctrl+U)

    void AddbyRange1Click();
    void CopybyRange1Click();
    void VoucherUpdate1Click();

protected:
    void BeforePost() override;
    void AfterPost() override;
    void AfterCancel() override;
    TdlgMasterDoc *CreateListing() override { return new TdlgVoucherDoc(&tblMaster()); }

private:
    void cancelEdit();
    std::unique_ptr<db::Query> m_search;
    bool m_totalTyped = false;   // the total count changed in the row being edited
};

// Registers the voucher, customer point and loyalty export windows.
void RegisterVoucherWindows();
