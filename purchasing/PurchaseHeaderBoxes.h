#pragma once
// The purchase order header's boxes that show rather than take: the store's
// order prefix and the order's status beside its number, the two stores
// with their names, who posted it, the settlement in words and the tracking
// text, the line count and quantity, the Sub.Disc. as a percentage, the
// profit and selling value, the input-tax sums and whether the store costs
// as a warehouse; and the two boxes the clerk types into on the supplier's
// side (the payment terms, chosen from their master, and the supplier's
// VAT/GST number). The window places each where its group wants it.
#include "platform/ui/DBControls.h"

#include <QObject>
#include <map>
#include <memory>

class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;
class TDBCheckBox;
class TLookupComboDg;
class TfrmPurchase;
class TdmPurchase;
namespace db {
class Table;
}

namespace purchasing {

struct PurchaseWindowSettings;

// A code box that shows the word of its field's code and is never changed
// by the user (no list, no wheel, no keys).
class ShownCodeCombo : public TDBCodeCombo {
public:
    explicit ShownCodeCombo(QWidget *parent = nullptr);
    void showPopup() override {}

protected:
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

class PurchaseHeaderBoxes : public QObject {
public:
    PurchaseHeaderBoxes(TfrmPurchase &form, TdmPurchase &dm, const PurchaseWindowSettings &settings);
    ~PurchaseHeaderBoxes() override;

    // The order's number between the store's order prefix and its status.
    void placeAroundRefNo(QFormLayout *order, QWidget *refNo);
    // "Process At" and "Store", each shown with its store's name.
    void placeStores(QWidget *box, QFormLayout *order);
    // "User Posting" (who locked or posted the order) beside "Prepare By".
    void placeUserPosting(QFormLayout *form, QWidget *preparedBy);
    // "Credit Terms" chosen from the terms, and the "VAT/GST No.".
    void placeSupplierBoxes(QWidget *box, QFormLayout *supplier);
    // "Settle": the settlement's code and word; the tracking text under it.
    void placeSettle(QWidget *box, QFormLayout *form);
    // "# Item/Qty:", the discounts and totals; the Sub.Disc. is the one
    // typed (the window's totals follow it).
    void placeTotals(QGroupBox *box, QFormLayout *totals);
    // "WAREHOUSE COSTING" beside "&Grid Size" and the input-tax sums
    // (PanelGST) at the end of the header.
    void placeBesideHeader(QWidget *gridSize);

    // Shows the worked-out figures, names and count of the current order.
    void Refresh();

    QLineEdit *DBEdit3 = nullptr;   // the store's order prefix (M_PURCHASE)
    TDBEdit *DBEdit8 = nullptr;     // S_STATUS
    TDBEdit *DBEdit4 = nullptr, *DBEdit5 = nullptr;   // S_STORE_KEY, S_STORE_FROM
    QLineEdit *StoreKeyName = nullptr, *StoreFromName = nullptr;
    TDBEdit *UserPosting = nullptr;   // S_USER_POST
    TLookupComboDg *wwDBLookupCombo5 = nullptr;   // S_TERMS over the terms
    TDBEdit *wwDBEdit9 = nullptr;     // S_GST_NO
    TDBEdit *DBEdit14 = nullptr;      // S_SETTLE's code
    ShownCodeCombo *wwDBComboBox3 = nullptr;   // S_SETTLE in words
    QLabel *DBText1 = nullptr;        // S_TRACKING
    QLabel *CEdit1 = nullptr;         // the number of lines
    QLineEdit *Percentage = nullptr, *Profit = nullptr;
    QLabel *ProfitLabel = nullptr, *PriceLabel = nullptr;
    TDBEdit *PriceTotal = nullptr;    // S_NETTOTAL
    QGroupBox *PanelGST = nullptr;
    QLineEdit *InputAmount = nullptr, *InputTax = nullptr;   // the four groups' sums
    TDBCheckBox *WarehouseCosting = nullptr;   // the store's M_LOCALCOST

private:
    TfrmPurchase &m_form;
    TdmPurchase &m_dm;
    const PurchaseWindowSettings &m_settings;
    std::unique_ptr<db::Table> m_terms;
    QString m_countedId;   // the order whose lines CEdit1 counts
    std::map<QString, QString> m_storeNames;
};

} // namespace purchasing
