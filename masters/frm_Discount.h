#pragma once
// The discount window: discounts typed in the Browse grid (rate or amount,
// selection, option), with the stores each applies in on the "Discount
// Store" tab; a discount saved without store rows gets the row "ALL".
#include "masters/dm_Discount.h"
#include "shell/frm_MasterFile.h"

#include <memory>

class QTableView;

const MasterFileDef &DiscountDef();

class TdlgDiscountDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgDiscountDoc(db::Dataset *dataset, QWidget *parent = nullptr)
        : TdlgMasterDoc(DiscountDef().listing, dataset, parent)
    {
        setObjectName("dlgDiscountDoc");
    }

protected:
    void PrepareReport(report::Report &report) override;
};

class TfrmDiscount : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmDiscount(QWidget *parent = nullptr);
    ~TfrmDiscount() override;

    TdmDiscount &data() { return *m_data; }
    db::Table &tblDiscStore() { return m_data->tblDiscStore(); }
    db::Query &qryStore() { return m_data->qryStore(); }

    QWidget *TabSheetStore = nullptr;    // "Discount Store"
    TDBEdit *edtStoreDiscCode = nullptr;
    TDBEdit *edtStoreDiscDesc = nullptr;
    QTableView *dbgDiscStore = nullptr;
    TDBNavigator *navDiscStore = nullptr;

protected:
    void NewRecord() override;
    void AfterPost() override;
    TdlgMasterDoc *CreateListing() override { return new TdlgDiscountDoc(&tblMaster()); }

private:
    void buildStoreTab();
    std::unique_ptr<TdmDiscount> m_data;
};
