#pragma once
// The store window: the stores of the chain on the master-file pattern, with
// their addresses, registration numbers, region, group and price levels, flags
// and document presets; their till terminals (page "POS Counter"), their
// marketplace account ("Api Settings"), their re-order group per store
// department; and the copy of each saved store into the supplier master when
// Register.ini asks for it. Also the store listing.
#include "masters/dm_Store.h"
#include "shell/frm_MasterFile.h"

#include <QStringList>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;
class TDBCheckBox;
class TDBMemo;
namespace ui {
class EnterToTab;
}

const MasterFileDef &StoreDef();

inline const QString CopyDoneMessage = QStringLiteral("Copy Done !");
inline const QString PasteDoneMessage = QStringLiteral("Paste Done !");
inline const QString ClearAllQuestion = QStringLiteral("Are You Sure Want to Clear All ?");
inline const QString ClearAllDoneMessage = QStringLiteral("Clear All Done !");
inline const QString NoOrderGroupsMessage = QStringLiteral("Access Denied !");

class TdlgStoreDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgStoreDoc(db::Dataset *dataset, QWidget *parent = nullptr);
    // Per store: code, description over the other description, the address
    // lines and postcode, telephone and fax, contact person and e-mail.
    static report::Template StoreLayout();

protected:
    report::Template Layout() const override { return StoreLayout(); }
};

class TfrmStore : public TfrmMasterFile {
    Q_OBJECT
public:
    explicit TfrmStore(QWidget *parent = nullptr);
    ~TfrmStore() override;

    TdmStore &data() { return *m_data; }
    db::Table &tblStore() const { return tblMaster(); }
    db::Table &tblStoreTerminal() { return m_data->tblStoreTerminal(); }
    db::Table &wwTableStoreOrderGroup() { return m_data->wwTableStoreOrderGroup(); }
    db::Database CoStoreDB() const { return masterConnection(); }
    db::Database CoStorePriceLevelDB() const;
    bool copyToSupplier() const { return m_copyToSupplier; }
    const QStringList &orderGroupClipboard() const { return m_clipboard; }

    // ---- Record page ----
    QList<TDBEdit *> recordEdits;            // the store's text and number edits
    TDBCodeCombo *cbRegionCode = nullptr;    // "Store Region"
    TDBCodeCombo *cbRegionDesc = nullptr;
    TDBCodeCombo *cbTypeCode = nullptr;      // "Store Group"
    TDBCodeCombo *cbTypeDesc = nullptr;
    TDBCodeCombo *cbPriceCode = nullptr;     // "Price Level"
    TDBCodeCombo *cbPriceDesc = nullptr;
    TDBCodeCombo *cbInvPriceCode = nullptr;  // "Inv. Price Level"
    TDBCheckBox *cbDefault = nullptr;        // "Stock Updating"
    TDBCheckBox *cbLocalCost = nullptr;      // "Warehouse Costing"
    TDBCheckBox *cbClosed = nullptr;         // "CLOSED ->"
    TDBEdit *edtClosedDate = nullptr;
    QPushButton *btnDocument = nullptr;      // "Document"
    QGroupBox *pnlDocumentPreset = nullptr;  // "Document Preset"
    QList<TDBEdit *> presetEdits;
    // the re-order group panel
    QGroupBox *pnlOrderGroup = nullptr;      // " Store Re-order Group :"
    QLabel *lblOrderGroupCount = nullptr;
    QPushButton *lblCopy = nullptr;          // "Copy"
    QPushButton *lblPaste = nullptr;         // "Paste"
    QPushButton *lblClearAll = nullptr;      // "Clear All"
    QTableView *dbgOrderGroup = nullptr;
    TDBNavigator *navOrderGroup = nullptr;
    QPushButton *btnStoreDepartment = nullptr;   // "Store Department"
    // ---- POS Counter page ----
    QWidget *TabSheet3 = nullptr;
    QTableView *dbgStoreTerminal = nullptr;
    TDBNavigator *navStoreTerminal = nullptr;
    TDBMemo *memFootMsg = nullptr;
    // ---- Api Settings page ----
    QWidget *TabSheet4 = nullptr;
    TDBEdit *edtApiEmail = nullptr;
    TDBEdit *edtApiPassword = nullptr;
    TDBEdit *edtApiKey = nullptr;
    TDBCheckBox *cbApiConnect = nullptr;
    ui::EnterToTab *enterToTab = nullptr;

    // ---- handlers ----
    void btnDocumentClick();
    void lblCopyClick();
    void lblPasteClick();
    void lblClearAllClick();
    void btnStoreDepartmentClick();
    void bbtnPasteClick() override;
    void RefreshRecord() override;
    // The count in the re-order group panel's title.
    void ShowOrderGroupCount();

protected:
    void NewRecord() override;
    void BeforeEdit() override;
    void BeforePost() override;
    void AfterPost() override;
    TdlgMasterDoc *CreateListing() override { return new TdlgStoreDoc(&tblMaster()); }

private:
    void defineFields();
    void buildRecordTab();
    void buildTerminalTab();
    void buildApiTab();
    void FillLookups(TDBCodeCombo *code, TDBCodeCombo *desc, const QString &table, TdmStore::Order order);
    void FillDepartmentList();
    void TerminalBeforeInsert();
    QWidget *StoreHeader(QWidget *page, const QString &prefix);

    std::unique_ptr<TdmStore> m_data;
    QStringList m_clipboard;
    bool m_copyToSupplier = false;
    bool m_birEnabled = false;
};
