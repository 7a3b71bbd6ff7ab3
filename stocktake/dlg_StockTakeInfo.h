#pragma once
// "Stock Take - Stock History": for the item of the current stock-take
// line, the posted counts of it (narrowed to the document's store on
// request, sorted by a clicked title) and its balances per store, or for a
// package its components' balances in a chosen store (the window's store
// first). The kind's row of the history member table gives its columns.
#include "documents/HistoryMembers.h"
#include "documents/dlg_StkMainInfo.h"

#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <memory>

class QComboBox;
class TdmStockTake;

namespace stocktake {
// The history filter: posted stock-take lines, of the store when asked.
QString StockTakeHistoryFilter(bool onlyStore, const QString &store);
} // namespace stocktake

class TdlgStockTakeInfo : public TdlgStkMainInfo {
    Q_OBJECT
public:
    // storeCode and storeName: the window's store, on which the balances
    // stand, and the name the window shows for it.
    TdlgStockTakeInfo(TdmStockTake &dm, const QString &storeCode, const QString &storeName,
                      QWidget *parent = nullptr);
    ~TdlgStockTakeInfo() override;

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
    // The column whose title carries the sort mark; empty for none.
    QString SortedColumn() const;

    QComboBox *wwDBLookupCombo1Store = nullptr;   // the package view's store

protected:
    void FormClose(bool &canClose) override;

private:
    TdmStockTake &m_dm;
    const documents::HistoryMember &m_member;
    std::unique_ptr<db::Table> m_info;
    std::unique_ptr<db::Query> m_parts;   // the package's components, for the component grid's texts
    QString m_item, m_store, m_storeName, m_storeFrom;
    bool m_package = false;
    bool m_filling = true;
};
