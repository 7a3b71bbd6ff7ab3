#pragma once
// System Setup: the machine settings of Register.ini, the business options of
// Setup.ini ([GENERAL] and [POS]) and the store-detail attachment folder of
// MAS_SETTINGS. Every key is read when the dialog is made and written back by
// OK, which also brings the program-wide settings that follow them up to date.
#include "SetupKeys.h"
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class TSideBar;

// The dialog's database work: the store list and the attachment folder.
class TdmSystemSetup {
public:
    // Opens CoSystemSetupSysDB (POSSYS) and CoSystemSetupAppDB (POSAPP);
    // throws db::DbError.
    TdmSystemSetup();
    ~TdmSystemSetup();
    TdmSystemSetup(const TdmSystemSetup &) = delete;
    TdmSystemSetup &operator=(const TdmSystemSetup &) = delete;

    struct Store {
        QString code, desc, odesc;
    };
    // MAS_STORE in code order.
    std::vector<Store> Stores() const;
    // M_KEYDESC of the STORE_DETAIL / AGREEMENT_ATTACH row, or def when there is none.
    QString AttachmentFolder(const QString &def) const;
    // Stores the folder in that row (made when missing) when the row still
    // holds `shown` (def standing for no row), read with a lock and written
    // in one transaction; false, nothing written, when another user changed
    // it since the window showed it.
    bool SetAttachmentFolder(const QString &folder, const QString &shown, const QString &def);

private:
    db::Database m_sys, m_app;
};

class TdlgSystemSetup : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgSystemSetup();
    ~TdlgSystemSetup() override;

    SetupKeys &keys() { return *m_keys; }
    TdmSystemSetup *data() const { return m_data.get(); }

    TSideBar *PanelLinks = nullptr;   // "System Setup" ... "Common Settings"
    QStackedWidget *PageControl1 = nullptr;
    QTabWidget *PageGeneral = nullptr;   // "Configure Palette", "Figure Picture", "API Url Address"
    QTabWidget *PageStock = nullptr;     // "Default Status", "Disable View", "SKU Control", "Processing Rules"
    QTabWidget *PagePOS = nullptr;       // "Scale With SKU", "Purchase Promotion", "Point System"
    QComboBox *cboDefaultStore = nullptr;
    QLineEdit *edtStoreName = nullptr;   // description of the chosen store
    QPushButton *btnPrinter = nullptr;
    QLineEdit *edtAttachPath = nullptr;  // "Store Details Attchment Path:"
    QPushButton *bbtnOK = nullptr;
    QPushButton *bbtnCancel = nullptr;

    // Pages in the side bar's order.
    enum Page { PageSystem, PageGeneralSetup, PageStockSetup, PagePointOfSales, PageVoucher, PageCommon };
    void LinkClick(int page);

    void cboDefaultStoreChange();
    void MainStoreClick();
    void btnPrinterClick();
    void RoundingClick();
    void ScaleClick();
    void PurchaseWithPurchaseClick();

    // OK: Apply, then close when it went through.
    void bbtnOKClick();
    // Apply: the checks, then every key and the program-wide settings. False
    // when a check or an error stopped it (keys written before an error stay).
    bool bbtnApplyClick();
    void bbtnCancelClick();

    // The printer set-up: the current printer name in, the chosen one out
    // (an empty text when cancelled). Tests replace it.
    static std::function<QString(const QString &current)> PrinterChooser;

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    QWidget *buildSystemPage();
    QWidget *buildGeneralPage();
    QWidget *buildStockPage();
    QWidget *buildPosPage();
    QWidget *buildVoucherPage();
    QWidget *buildCommonPage();
    void carryHiddenKeys();
    bool CheckDefaults();
    void apply();
    void reloadStockPageSettings();

    std::unique_ptr<SetupKeys> m_keys;
    std::unique_ptr<TdmSystemSetup> m_data;
    std::vector<TdmSystemSetup::Store> m_stores;
    QWidget *m_activeWindow = nullptr;
    // What the store choice, its description and the attachment folder
    // showed when the dialog opened: Apply writes them only when changed.
    QString m_shownStore, m_shownStoreName, m_shownAttachPath;
    bool m_loading = true;
};

extern TdlgSystemSetup *dlgSystemSetup;
