#pragma once
// "Quotation - Stock History" and "Sales Order - Stock History": for the
// item of the current line of the open quotation or sales order, the posted
// lines of the same kind for that item (narrowed to the document's customer
// and store on request, sorted by a clicked title), and the item's balances
// per store, or for a package its components' balances in a chosen store.
// The kind's row of the history member table gives what differs.
#include "documents/HistoryMembers.h"
#include "documents/dlg_StkMainInfo.h"

#include "platform/db/Table.h"

#include <memory>

class QComboBox;
class TfrmSalesDocument;

namespace sales {
class TdmSalesDocument;
// The history filter: posted lines of the letter, the customer before the store.
QString SalesHistoryFilter(const QString &letter, bool onlyStore, bool onlyCustomer, const QString &store,
                           const QString &customer);
} // namespace sales

class TdlgSalesDocInfo : public TdlgStkMainInfo {
    Q_OBJECT
public:
    // storeCode: the window's store, on which the balances stand.
    TdlgSalesDocInfo(sales::TdmSalesDocument &dm, const QString &storeCode, QWidget *parent = nullptr);
    ~TdlgSalesDocInfo() override;

    // Fills for the item without showing; ShowHistory fills and shows (the
    // mode has no further effect).
    void Fill(const QString &plulinkid);
    void ShowHistory(const QString &plulinkid, const QString &mode = QStringLiteral("F"));
    // The components' balances of a package in a store.
    void OpenPackageBalances(const QString &store);

    db::Table &tblSLedgerInfo() { return *m_info; }
    bool PackageView() const { return m_package; }
    void ApplyHistoryFilter() override;
    void wwDBGrid1TitleButtonClick(const QString &field);
    QString SortedColumn() const;
    const documents::HistoryMember &member() const { return m_member; }

    QComboBox *cbStore = nullptr;   // the package view's store

protected:
    void FormClose(bool &canClose) override;

private:
    sales::TdmSalesDocument &m_dm;
    const documents::HistoryMember &m_member;
    std::unique_ptr<db::Table> m_info;
    QString m_item, m_store, m_storeFrom, m_customer;
    bool m_package = false;
    bool m_filling = true;
};

class TdlgQuotationInfo : public TdlgSalesDocInfo {
    Q_OBJECT
public:
    using TdlgSalesDocInfo::TdlgSalesDocInfo;
};
class TdlgSalesOrderInfo : public TdlgSalesDocInfo {
    Q_OBJECT
public:
    using TdlgSalesDocInfo::TdlgSalesDocInfo;
};

namespace sales {
// "Stock Information" of the window: false when the line has no item key.
bool ShowSalesHistory(TfrmSalesDocument &form, const QString &plulinkid);
} // namespace sales
