#pragma once
// The stock history of a supplier document (purchase order, receiving
// note): for the current line's item, the posted lines of the same item in
// documents of the kind (narrowed to the document's store and supplier on
// request, sorted by a clicked column), and the item's balances per store,
// or for a package its components' balances in a chosen store. The kind's
// member (HistoryMembers) gives its caption, columns and rules.
#include "HistoryMembers.h"
#include "dlg_PartyDocInfo.h"
#include "dlg_StkMainInfo.h"

#include "platform/db/Table.h"
#include "platform/ui/DatasetModel.h"

#include <QStringList>
#include <memory>
#include <vector>

class QComboBox;

namespace documents {

// The history filter of a kind with a party: posted lines of the letter, the
// party before the store.
QString PartyHistoryFilter(const HistoryMember &member, bool onlyStore, bool onlyParty, const QString &store,
                           const QString &party);

// ---- what the history dialogs on TdlgStkMainInfo share ----
// "S_Document = '<letter>' and S_Status = 'P'": the posted lines of a kind.
QString PostedLinesFilter(const QString &letter);
// base, then the party test (asked, and the kind has a party column), then
// the store test.
QString NarrowedHistoryFilter(const QString &base, const QString &partyField, bool onlyParty, const QString &party,
                              bool onlyStore, const QString &store);
// The dialog's history grid over rows in place of the one it has, with the
// sort marker shown.
QTableView *ReplaceHistoryGrid(TdlgStkMainInfo &dlg, db::Dataset &rows, std::vector<ui::GridColumn> columns);
// The package view's store chooser, with its label, in front of the
// component box: every store, code and name shown, the code as data.
QComboBox *AddPackageStoreChooser(TdlgStkMainInfo &dlg, db::Database sys, const QString &name, const QString &label,
                                  int minWidth);
// The package's component balances in a store; a package without
// components runs no query, its grid stays empty.
void OpenComponentBalances(TdlgStkMainInfo &dlg, const QString &store);
// The package components' texts and quantity per package (PartDesc,
// PartColor, PartSize, HMQty) looked up on the dialog's component balances
// by key; the query returned (its parameter PACKAGE the package's key) is
// the caller's to keep and to open for each package.
std::unique_ptr<db::Query> AddPartLookups(TdlgStkMainInfo &dlg, db::Database app);
// The component grid in place of the dialog's: code, description, attribute
// and size (when attrSize), then quantity per package, commitments in and
// out and balance under the kind's titles.
struct PartsGridTitles {
    QString qty, in, out;
};
void ReplacePartsGrid(TdlgStkMainInfo &dlg, bool attrSize, const PartsGridTitles &titles);
// The history rows of one item read again under filter.
void ReopenHistory(db::Table &rows, const QString &item, const QString &filter);
// The history rows of one item ordered by a column.
void SortHistory(db::Table &rows, const QString &item, const QString &field);
// A title clicked: the rows ordered by its column and the marker on it; a
// column that does not sort is left alone.
void SortHistoryByTitle(TdlgStkMainInfo &dlg, db::Table &rows, const QString &item, const HistoryMember &member,
                        const QString &field);
// The sortable column the rows are ordered by ("S_DATE" for the opening
// order); empty when none.
QString SortedHistoryColumn(const db::Table &rows, const QStringList &sortable);
// On closing: the history and balances closed, the document's store table
// back on the store.
void CloseHistory(TdlgStkMainInfo &dlg, TdmStkMain &dm, db::Table &rows, const QString &store);

} // namespace documents

class TdlgSupplierDocInfo : public TdlgPartyDocInfo {
    Q_OBJECT
public:
    // otherCostsShown: whether the kind shows other costs of receiving (the
    // percentage rule of some kinds).
    TdlgSupplierDocInfo(TdmStkMain &dm, const QString &letter, bool otherCostsShown, QWidget *parent = nullptr);
    ~TdlgSupplierDocInfo() override;

protected:
    // the order's store, and its supplier by name
    PartyHeader ReadHeader() const override;
};
