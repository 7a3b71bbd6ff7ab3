#pragma once
// The purchase order window: the document window base with the order's
// header fields (supplier, terms, dates, invoice, currency and totals), its
// line columns, and the commands that release an order's commitment
// (Cancel Document, Settlement). The window owns its data module.
#include "dm_Purchase.h"

#include "documents/frm_StkMain.h"

#include <memory>

class QComboBox;
class QToolButton;

namespace purchasing {
// Holds the window's data module: made before the window base, which works
// on it, and freed after it.
class PurchaseModuleHolder {
protected:
    PurchaseModuleHolder();
    std::unique_ptr<TdmPurchase> m_module;
};
} // namespace purchasing

class TfrmPurchase : private purchasing::PurchaseModuleHolder, public TfrmStkMain {
public:
    explicit TfrmPurchase(QWidget *parent = nullptr);

    TdmPurchase &dmPurchase() const { return *m_module; }

    QComboBox *cbPrefix = nullptr;   // the purchase-invoice prefixes
    QAction *CancelDocument2 = nullptr, *PurchaseSettlement1 = nullptr;

    void bbtnPost1Click() override;
    void CancelDocument2Click();
    void PurchaseSettlement1Click();
    // Re-reads the prefix list.
    void LoadPrefixes();
    // "+": the prefix settings, then the list again.
    QToolButton *BtnAddSettings = nullptr;
    void BtnAddSettingsClick();

private:
    void buildHeader();
};

// Registers the window with the main window's commands.
void RegisterPurchaseWindows();
