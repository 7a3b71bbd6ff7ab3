#pragma once
// The stock history of a supplier document (purchase order, receiving
// note): for the current line's item, the posted lines of the same item in
// documents of the kind (narrowed to the document's store and supplier on
// request, sorted by a clicked column), and the item's balances per store,
// or for a package its components' balances in a chosen store. A kind
// gives its letter, caption, word and discount-percent rule.
#include "dlg_StkMainInfo.h"

#include "platform/db/Table.h"

#include <functional>
#include <memory>

class QComboBox;

namespace documents {

struct SupplierHistoryMember {
    QString letter;     // S_DOCUMENT of the posted lines
    QString caption;    // "Purchase Order - Stock History"
    QString word;       // the history grid's heading
    // The discount percent of a history row; a null value leaves it empty.
    std::function<QVariant(double costDisc, double costTotal)> percentage;
};

// The history filter: posted lines of the letter, the supplier before the
// store.
QString SupplierHistoryFilter(const QString &letter, bool onlyStore, bool onlySupplier, const QString &store,
                              const QString &supplier);
// The line's discount percent of a history row.
double HistoryDiscountPercent(double costDisc, double costTotal);

} // namespace documents

class TdlgSupplierDocInfo : public TdlgStkMainInfo {
    Q_OBJECT
public:
    TdlgSupplierDocInfo(TdmStkMain &dm, documents::SupplierHistoryMember member, QWidget *parent = nullptr);
    ~TdlgSupplierDocInfo() override;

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
    TdmStkMain &m_dm;
    documents::SupplierHistoryMember m_member;
    std::unique_ptr<db::Table> m_info;
    QString m_item, m_store;
    bool m_package = false;
    bool m_filling = true;
};
