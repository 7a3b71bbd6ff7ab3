#pragma once
// The customer master with its card numbers, debt and credit, picture and
// tax codes, its filter and listing; and the customer classes and groups it
// points to, each kept in its grid.
//
// The customer window checks no rights: customers can always be changed and
// deleted, and it writes no change stamp and no Post or Delete log line; a
// duplicate code shows the database's own error. While it is shown the main
// window's navigation bar is hidden.
#include "masters/dm_Customer.h"
#include "masters/frm_GridMaster.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

const MasterFileDef &CustomerDef();
const MasterFileDef &CustomerClassDef();
const MasterFileDef &CustomerGroupDef();

class TdlgCustomerFilter;

class TfrmCustomer : public TfrmMasterFile {
    Q_OBJECT
public:
    TfrmCustomer();
    ~TfrmCustomer() override;

    db::Table &tblCustomer() const { return tblMaster(); }
    TdmCustomer &data() { return *m_data; }
    db::Table &tblCustomerCard() { return m_data->tblCustomerCard(); }
    db::Database CoCustomerDB() const { return masterConnection(); }

    QLabel *PanelTitle = nullptr;            // "C U S T O M E R"
    QTabWidget *PageControl2 = nullptr;      // Information, Sub Card No., Customer Point
    QWidget *tsInformation = nullptr;
    QWidget *tsSubCard = nullptr;
    QWidget *tsPoint = nullptr;
    QLabel *Dbimage1 = nullptr;
    QPushButton *btnLoadPicture = nullptr;
    QPushButton *btnClearPicture = nullptr;
    QPushButton *btnShipping = nullptr;      // "=Shipping"
    TDBCodeCombo *cbTaxInput = nullptr;
    TDBCodeCombo *cbTaxOutput = nullptr;
    TDBCodeCombo *cbCurrency = nullptr;
    TDBCodeCombo *cbSex = nullptr;
    TDBCodeCombo *cbSalesPerson = nullptr;
    TDBCodeCombo *cbClass = nullptr;
    TDBCodeCombo *cbGroup = nullptr;
    TDBCodeCombo *cbPriceLevel = nullptr;
    TDBCodeCombo *cbTerms = nullptr;
    TDBCodeCombo *cbPrepaid = nullptr;
    TDBCodeCombo *cbLimitType = nullptr;
    TDBCodeCombo *cbLimitDay = nullptr;
    TDBCodeCombo *cbCheckDate = nullptr;
    QTableView *dbgCard = nullptr;
    TDBNavigator *navCard = nullptr;
    QPushButton *btnNewCard = nullptr;       // the card grid's new-item row

    // ---- handlers ----
    void btnLoadPictureClick();
    void btnClearPictureClick();
    void btnShippingClick();
    void DescriptionExit();
    void bbtnPasteClick() override;
    void bbtnPrintClick() override;
    void bbtnTrimLookupClick() override;
    // Shows the picture of the current customer.
    void ShowPicture();
    // Reads the lists of the choosers again.
    void FillPickers();
    void RefreshRecord() override;

protected:
    void NewRecord() override;
    void BeforePost() override;
    void AfterPost() override;
    void BeforeDelete() override {}
    void AfterDelete() override;
    db::ErrorAction PostError(const db::DbError &) override { return db::ErrorAction::Fail; }
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    void buildRecordTab();
    void buildInformationPage();
    void buildCardPage();

    std::unique_ptr<TdmCustomer> m_data;
};

extern TfrmCustomer *frmCustomer;

// "Customer Filter": the ranges of customers, classes, groups and price
// levels, and optionally the month of birth, of the customer listing.
class TdlgCustomerFilter : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgCustomerFilter(TfrmCustomer &window, QWidget *parent = nullptr);
    ~TdlgCustomerFilter() override;

    QComboBox *cbCodeFrom = nullptr, *cbCodeTo = nullptr;       // "From Customer", "To"
    QComboBox *cbClassFrom = nullptr, *cbClassTo = nullptr;     // "From Class"
    QComboBox *cbGroupFrom = nullptr, *cbGroupTo = nullptr;     // "From Group"
    QComboBox *cbLevelFrom = nullptr, *cbLevelTo = nullptr;     // "From Price Level"
    QCheckBox *cbMonth = nullptr;                               // "Month of Birth"
    QComboBox *cbMonthList = nullptr;                           // JAN ... DEC
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // The ranges as chosen.
    CustomerFilter Filter() const;
    // Opens the listing's rows, then the listing (modal); the filter stays open.
    void OKBtnClick();

protected:
    void FormClose(bool &canClose) override;

private:
    TfrmCustomer &m_window;
};

// "Customer Listing" over the filtered customers.
class TdlgCustomerDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgCustomerDoc(TfrmCustomer &window, QWidget *parent = nullptr);
    ~TdlgCustomerDoc() override;

private:
    // the customer window's own grid stays still while the listing is open
    std::unique_ptr<db::DisableControls> m_customersOff;
};

// Customer classes and groups: the pattern kept in the grid, a cancel is
// logged, a duplicate code shows the database's own error.
class TfrmCustomerClass : public TfrmGridMaster {
    Q_OBJECT
public:
    TfrmCustomerClass();

protected:
    db::ErrorAction PostError(const db::DbError &) override { return db::ErrorAction::Fail; }
};

class TfrmCustomerGroup : public TfrmGridMaster {
    Q_OBJECT
public:
    TfrmCustomerGroup();

protected:
    db::ErrorAction PostError(const db::DbError &) override { return db::ErrorAction::Fail; }
};
