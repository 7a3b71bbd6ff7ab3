#pragma once
// The item-history dialogs ("Stock Information", F11) of the adjustment,
// production, return outwards and transfer out: one dialog on the shared
// stock-history window, driven by the kind's member (documents/HistoryMembers). It
// shows the posted lines of the document's kind for the current line's item,
// narrowed to the document's store and party on request and ordered by a
// clicked column, with the item's balances per store or, for a package, its
// parts' balances in one store.
#include "documents/HistoryMembers.h"
#include "documents/dlg_StkMainInfo.h"

#include "platform/db/Table.h"

#include <QStringList>
#include <memory>
#include <vector>

class QComboBox;
class TdmMovement;

namespace movements {

using documents::HistoryMember;
using documents::HistoryMemberOf;

// The kind's base filter of the history ("S_Document = 'A' and ...").
QString HistoryBaseFilter(const HistoryMember &member, const QString &subDocument);
// The filter with the check boxes: the party test before the store test.
QString HistoryFilter(const HistoryMember &member, const QString &base, bool onlyStore, bool onlyParty,
                      const QString &store, const QString &party);

// What the document window shows that the dialog repeats.
struct HistoryContext {
    QString storeCode;        // the window's working store (StoreCode)
    QString storeName;        // texts of the window's header boxes; empty: read
    QString partyName;
    QString subDocumentText;
};

} // namespace movements

class TdlgMovementInfo : public TdlgStkMainInfo {
    Q_OBJECT
public:
    TdlgMovementInfo(TdmMovement &dm, QWidget *parent = nullptr);
    ~TdlgMovementInfo() override;

    const movements::HistoryMember &member() const { return m_member; }
    // Fills for the current line (plulinkid, quantity) without showing.
    void Fill(const QString &plulinkid, double lineQty, const movements::HistoryContext &context);
    // Fills and shows modally.
    void ShowHistory(const QString &plulinkid, double lineQty, const movements::HistoryContext &context);

    // The history rows (STK_SLEDGER, filtered on the server).
    db::Table &tblSLedgerInfo() { return *m_info; }
    const QString &BaseFilter() const { return m_baseFilter; }
    const QString &PartList() const { return m_partList; }
    bool PartsView() const { return m_partsView; }

    // Handlers.
    void ApplyHistoryFilter() override;       // both check boxes
    void wwDBGrid1TitleButtonClick(const QString &field);
    void OpenPartBalances(const QString &store);
    // The column showing the sort marker (empty: none).
    QString SortedColumn() const;

    QComboBox *cbStore = nullptr;             // the parts view's store

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    void applySettings();
    void buildHistoryGrid(const QString &avgCostTitle);
    void buildPartsGrid(bool attrSize);

    TdmMovement &m_dm;
    const movements::HistoryMember &m_member;
    std::unique_ptr<db::Table> m_info;
    std::unique_ptr<db::Query> m_parts;   // the package's parts with their item texts
    QString m_baseFilter, m_partList, m_storeCode, m_item;
    bool m_partsView = false;
    bool m_filling = false;
    bool m_otherCostsShown = false;   // the percentage rule's switch
};

namespace movements {
// The "Stock Information" tool: for a line with an item key, the kind's
// history dialog, filled and shown modally; false when nothing opens (no
// item key, or a kind without history).
bool ShowMovementHistory(QWidget *parent, TdmMovement &dm, const QString &plulinkid, double lineQty,
                         const HistoryContext &context);
} // namespace movements
