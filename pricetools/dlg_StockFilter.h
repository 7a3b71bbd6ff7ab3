#pragma once
// `TdlgStockFilter`: the "Filter" window, the single entry to the item
// listings. The user picks a listing, a sort and, with "Filter" ticked,
// ranges; OK prepares the listing's data (the item data module's listing
// datasets, or the window's own grouped and last-user queries) and opens
// the listing dialog modally on top. The window stays open for further runs.
#include "pricetools/StockFilterData.h"
#include "pricetools/StockFilterRules.h"
#include "platform/ui/ModalDialog.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class TLookupComboDg;
class TdmStock;
class TdlgStockListing;

class TdlgStockFilter : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgStockFilter(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgStockFilter() override;

    // ---- window state ----
    QString CriteriaText;
    QString RangesLoaded;

    // ---- controls ----
    QListWidget *ListBox1 = nullptr;
    QGroupBox *rgFilter = nullptr;        // hidden: the listing's mode
    QGroupBox *rgSort = nullptr;          // "Stock Sort By"
    QRadioButton *rgSortCode = nullptr, *rgSortDesc = nullptr;
    QCheckBox *cbFilter = nullptr;
    QWidget *Panel1 = nullptr;
    TLookupComboDg *wwDBLookupCombo3 = nullptr, *wwDBLookupCombo4 = nullptr;     // brand
    TLookupComboDg *wwDBLookupCombo5 = nullptr, *wwDBLookupCombo6 = nullptr;     // category
    TLookupComboDg *wwDBLookupCombo7 = nullptr, *wwDBLookupCombo8 = nullptr;     // group
    TLookupComboDg *wwDBLookupCombo9 = nullptr, *wwDBLookupCombo10 = nullptr;    // department
    TLookupComboDg *wwDBLookupCombo17 = nullptr, *wwDBLookupCombo18 = nullptr;   // price level
    TLookupComboDg *wwDBLookupCombo11 = nullptr, *wwDBLookupCombo12 = nullptr;   // supplier
    TLookupComboDg *wwDBLookupCombo1 = nullptr, *wwDBLookupCombo2 = nullptr;     // shelf
    TLookupComboDg *wwDBLookupCombo13 = nullptr;   // "Select Store : ", never shown nor read
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QLabel *lblGroupBy = nullptr;         // "Price Group by :"
    QComboBox *ComboBox1 = nullptr;
    QPushButton *bbtnOK = nullptr, *bbtnCancel = nullptr;

    // ---- state read by the listings ----
    int FilterMode() const;               // rgFilter's index
    int SortIndex() const;                // 0 "Sku Code", 1 "Description"
    QString SortText() const;
    int Entry() const;                    // the chosen listing, -1 before a choice
    FilterRanges Ranges() const;
    StockFilterData &data() { return m_data; }

    // ---- handlers and operations ----
    void ListBox1Click();
    void rgFilterClick();
    void ComboBox1Change();
    void cbFilterClick();
    void BitBtn1Click();                  // OK
    void BitBtn2Click();                  // Cancel
    void LoadRangeDefaults();
    void ClearListFilters();
    void ExecPriceLevelFilter();
    void ExecLastUserFilter();

    // How a prepared listing is shown: modally by default; tests replace it.
    using ListingShow = std::function<void(TdlgStockListing &)>;
    static void setListingShow(ListingShow show);

protected:
    void FormClose(bool &canClose) override;

private:
    void buildWindow();
    void setMode(int mode);
    void showListing(TdlgStockListing &dialog);
    TLookupComboDg *rangeBox(const QString &name, db::Dataset *list);

    TdmStock &m_dm;
    StockFilterData m_data;
    QList<QRadioButton *> m_modes;
};

// The open filter window, else nullptr.
extern TdlgStockFilter *dlgStockFilter;
