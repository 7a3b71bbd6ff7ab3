#pragma once
// "Purchase Order - Stock History": for the current line's item, the posted
// lines of the same item in purchase orders (narrowed to the order's store
// and supplier on request, sorted by a clicked column), and the item's
// balances per store, or for a package its components' balances in a
// chosen store.
#include "documents/dlg_StkMainInfo.h"

#include "platform/db/Table.h"

#include <memory>

class QComboBox;
class TdmPurchase;

namespace purchasing {
// The history filter: posted order lines, the supplier before the store.
QString PurchaseHistoryFilter(bool onlyStore, bool onlySupplier, const QString &store, const QString &supplier);
// The line's discount percent of a history row.
double PurchaseHistoryPercentage(double costDisc, double costTotal);
} // namespace purchasing

class TdlgPurchaseInfo : public TdlgStkMainInfo {
    Q_OBJECT
public:
    TdlgPurchaseInfo(TdmPurchase &dm, QWidget *parent = nullptr);
    ~TdlgPurchaseInfo() override;

    // Fills for the item of the current line without showing.
    void Fill(const QString &plulinkid);
    // Fills and shows modally (the flag has no further effect).
    void ShowHistory(const QString &plulinkid, const QString &flag = QStringLiteral("F"));
    // The components' balances of a package in a store.
    void LoadPackageBalances(const QString &store);

    db::Table &tblSLedgerInfo() { return *m_info; }
    bool PackageView() const { return m_package; }
    void ApplyHistoryFilter() override;
    void wwDBGrid1TitleButtonClick(const QString &field);
    // The column showing the sort marker.
    QString SortedColumn() const;

    QComboBox *cbStore = nullptr;   // "Select Store"

protected:
    void FormClose(bool &canClose) override;

private:
    TdmPurchase &m_dm;
    std::unique_ptr<db::Table> m_info;
    QString m_item, m_store;
    bool m_package = false;
    bool m_filling = true;
};

namespace purchasing {
// The stock information command: false when the line has no item key.
bool ShowPurchaseHistory(QWidget *parent, TdmPurchase &dm, const QString &plulinkid);
} // namespace purchasing
