#pragma once
// `TfrmStock`, "Product Master": the item window. The Browse page lists the
// items with a column filter; the Record page shows one item with its
// sub-pages (information, price levels, supplier links, store levels, stock
// per store, store shelves, other, incoming purchase orders). The data and
// the record rules are the data module's (`TdmStock`), which the window
// creates with itself and frees when it closes.
#include "items/ItemSwitches.h"
#include "items/dm_Stock.h"
#include "items/ItemRules.h"
#include "items/ItemSearch.h"
#include "shell/frm_FileMain.h"

#include <QHash>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TDBCheckBox;

// The hint of the colour-size commands while System Setup's "Attribute &
// Size" switch is off.
inline const QString AttrSizeOffHint =
    QStringLiteral("Attribute & Size items are off: tick \"Attribute & Size\" in System Setup (Stock Setup, "
                   "SKU Control) to use them.");

// Which item window is active: "Stock" while the item window is.
extern QString ActiveItemWindow;

class TfrmStock : public TfrmFileMain {
    Q_OBJECT
public:
    // Reads Setup.ini and Register.ini of the program folder, creates the
    // data module and builds the window (throws db::DbError when a database
    // cannot be reached).
    TfrmStock();
    ~TfrmStock() override;

    TdmStock &dm() const { return *m_dm; }
    const ItemSwitches &switches() const { return m_switches; }
    bool displaySwitch(const QString &key) const { return m_display.value(key); }

    // ---- fields ----
    QString CopySourceId, CopySourceCode, CopySourceDesc;
    QString SnTrackingDefault;
    bool PriceRightDenied = false;
    bool ProfitInclTax = false;
    int ShelfDigits = 2;
    QStringList AutoPriceLevels;

    // ---- controls ----
    QLineEdit *Edit4 = nullptr;                 // "Search ..."
    QTableView *wwDBGrid1 = nullptr;            // the browse grid
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
              *CheckBox5 = nullptr, *CheckBox8 = nullptr;
    QComboBox *DBLookupCombo1 = nullptr, *DBLookupCombo2 = nullptr, *DBLookupCombo3 = nullptr,
              *DBLookupCombo4 = nullptr, *DBLookupCombo5 = nullptr, *wwDBLookupCboSupp = nullptr;
    QPushButton *btnApplyFilter = nullptr;

    QWidget *TabSheet2 = nullptr;               // "Record"
    QWidget *Panel2 = nullptr;                  // head of the record
    TDBCodeCombo *wwDBComboBox1 = nullptr, *wwDBComboBox3 = nullptr;
    TDBEdit *DBEdit1 = nullptr, *DBEdit2 = nullptr;
    QCheckBox *CheckBox7 = nullptr;             // "Copy Mode"
    QTabWidget *PageControl3 = nullptr;
    QWidget *TabSheet6 = nullptr, *TabSheet9 = nullptr, *TabSheet10 = nullptr, *cxTabSheet7 = nullptr,
            *cxTabSheet3 = nullptr, *cxTabSheet4 = nullptr, *TabSheet7 = nullptr, *TabSheet8 = nullptr;

    // Information
    QLabel *Image10 = nullptr;
    QGroupBox *gbTaxOption = nullptr, *gbGeneralInfo = nullptr, *gbLinkage = nullptr, *gbGeneralStatus = nullptr,
              *gbStockInfo = nullptr, *gbOrderInfo = nullptr, *gbStockOrder = nullptr, *gbPicture = nullptr;
    QLabel *lbTax1 = nullptr, *lbTax2 = nullptr, *lbTax3 = nullptr, *lbTax4 = nullptr;
    TDBCheckBox *DBCheckBox10 = nullptr, *DBCheckBox11 = nullptr, *DBCheckBox12 = nullptr, *DBCheckBox13 = nullptr;
    TDBCodeCombo *wwDBLookupCombo21 = nullptr, *wwDBLookupCombo22 = nullptr;
    TDBEdit *DBEdit3 = nullptr, *DBEdit7 = nullptr, *DBEdit5 = nullptr, *DBEdit9 = nullptr;
    QComboBox *ComboBox1 = nullptr;             // "Percent" / "Amount"
    QPushButton *Button1 = nullptr;
    QCheckBox *CheckBox6 = nullptr;             // "Copy to Shelf"
    TDBCheckBox *DBCheckBox1 = nullptr, *DBCheckBox2 = nullptr, *DBCheckBox3 = nullptr, *DBCheckBox4 = nullptr,
                *DBCheckBox5 = nullptr, *DBCheckBox6 = nullptr;
    QWidget *pnlBIR = nullptr;
    QCheckBox *CheckBox10 = nullptr, *CheckBox11 = nullptr, *CheckBox12 = nullptr, *CheckBox13 = nullptr,
              *CheckBox14 = nullptr;
    QLineEdit *edSC_Disc = nullptr, *edPWD_Disc = nullptr;
    QPushButton *btnPriceLevel = nullptr;       // "Price Level >>"

    // Price Level
    QTableView *dbgStockPrice2 = nullptr;
    TDBNavigator *wwDBNavigator1 = nullptr;
    QLabel *Label33 = nullptr;
    TDBEdit *DBEdit32 = nullptr, *DBEdit8 = nullptr, *edWhseCost = nullptr, *edMinPrice = nullptr;
    QPushButton *cxButton1 = nullptr, *cxButton2 = nullptr, *cxButton3 = nullptr, *cxButton4 = nullptr;
    QPushButton *cxButton5 = nullptr;   // "Periodical Offer": the row's periodical offer prices
    QCheckBox *cbInclGST = nullptr;
    QLineEdit *EditGST = nullptr;

    // other pages
    QTableView *wwDBGrid2 = nullptr, *wwDBGrid3 = nullptr, *wwDBGrid4 = nullptr, *wwDBGrid5 = nullptr,
               *wwDBGrid6 = nullptr;
    QLabel *Label_Excel_In_Log = nullptr;

    // tool panel
    QPushButton *ToolButton2 = nullptr, *ToolButton5 = nullptr, *btnAttrSize = nullptr, *btnUpdateAS = nullptr,
                *btnOpening = nullptr, *btnPwP = nullptr, *btnAutoCode = nullptr, *btnEnquiry = nullptr;
    QLineEdit *wwDBEditCd = nullptr;

    // ---- handlers ----
    void DBNavigator1EditClick() override;
    void Browse1Click() override;
    void Edit1Click() override;
    void bbtnCopyClick() override;
    void bbtnPasteClick() override;
    void bbtnTrimLookupClick() override;   // the item searches come with the entry rules
    // Print: cancels a pending item edit, then opens the listing filter.
    void bbtnPrintClick() override;
    // Sub Page commands (Alt+1 .. Alt+4): refused silently without the right.
    void SubPageInformation();
    void SubPagePriceLevel();
    void SubPageSupplierLink();
    void SubPageStoreOrdering();
    void btnPriceLevelClick();          // "Price Level >>": no right check of its own
    void ApplyBrowseColumns();
    // The column filter of the browse page.
    void ApplyColumnFilter();
    // The edit lock of PRESS_EDIT_TO_CHANGE_DETAIL.
    void SetDetailLocked(bool locked);
    bool detailLocked() const { return m_detailLocked; }
    // The tax panel from the current item's status text.
    void LoadBirPanel();
    // The page of a command built by a later part of the program.
    void NotAvailable(const QString &className);
    // "Price/Cost Log": the log viewer of the current item.
    void cxButton2Click();
    // What the window shows beside the record, as the record rules read it.
    ItemEntryState ItemEntry() const;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(bool &canClose) override;

private:
    void buildBrowsePage();
    void buildRecordPage();
    QWidget *buildInformationPage();
    QWidget *buildPriceLevelPage();
    void ConnectPriceRules();   // the price rows' tax, caption and detail panels
    QWidget *buildSupplierPage();
    QWidget *buildStoreOrderingPage();
    QWidget *buildStockInfoPage();
    QWidget *buildShelfPage();
    QWidget *buildOtherPage();
    QWidget *buildIncomingPoPage();
    QWidget *buildToolPanel();
    void applyCreationSwitches();
    void applyShowSwitches();
    void applyRights();
    void hideCaption(const QString &caption, QWidget *root);
    void setHidden(QWidget *w, bool hidden);
    void changeSubPage(int index);
    void ItemPosting();
    void ItemPosted();
    void ItemAfterScroll();
    void ConnectItemRules();

    ItemSwitches m_switches;
    QHash<QString, bool> m_display;
    std::unique_ptr<TdmStock> m_dm;
    bool m_detailLocked = false;
    bool m_inserting = false;
    bool m_rightInfo = true, m_rightPrice = true, m_rightSupplier = true;
    QHash<QString, QLabel *> m_captions;    // caption labels by their text
    QHash<QString, QWidget *> m_captionControls;

public:
    // ---- entry rules and searches (frm_StockEntry.cpp) ----
    // Fast search: from the search box (its trimmed text) or asked for.
    void ToolButton2Click(bool fromSearchBox);
    void acAutoCodeExecute();          // Auto Code, Ctrl+A
    void AutoFormatPluCode1Click();    // F9
    bool wwDBComboBox1DropDown();      // false: the type stays, the list stays closed
    void wwDBComboBox1Change();
    // A code ("P"), barcode ("B") or ALU ("A") edit left: EAN completion.
    void CodeEditExit(TDBEdit *edit, const QString &kind);
    void Label29Click(const QString &caption);
    void BitBtn11Click();              // picture "Load"
    void BitBtn6Click();               // picture "Clear"
    void acFastLoadExecute();          // "Fast Load F12"
    void ShowTurnOverPhoto();
    void RefreshLinkageList(TDBCodeCombo *combo, int kind, bool descriptionFirst);
    void OpenStockBarcode();
    void OpenStockAlu();
    void OpenMoreSetting();
    void OpenShelfMain();
    // The Incoming PO page's filter of the item's purchase-order lines.
    void BtnPO_FilterClick();
    ItemSearch &search() const { return *m_search; }
    // Called by the new-code dialog: the code of the item being inserted.
    void WriteNewCode(const QString &code);

private:
    void InstallEntryRules();
    void saveAndContinue();
    std::unique_ptr<ItemSearch> m_search;
};

extern TfrmStock *frmStock;
