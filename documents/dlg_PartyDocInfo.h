#pragma once
// The stock history of a document with a party (the supplier documents, the
// sales documents): for the current line's item, the posted lines of the
// same item in documents of the kind (narrowed to the document's store and
// party on request, sorted by a clicked title), and the item's balances per
// store, or for a package its components' balances in a chosen store. The
// kind's member (HistoryMembers) gives its caption, columns and rules; a
// kind's dialog reads its header and adds what it shows beyond them.
#include "HistoryMembers.h"
#include "dlg_StkMainInfo.h"

#include "platform/db/Table.h"

#include <memory>

class QComboBox;

class TdlgPartyDocInfo : public TdlgStkMainInfo {
    Q_OBJECT
public:
    ~TdlgPartyDocInfo() override;

    // Fills for the item of the current line without showing.
    void Fill(const QString &plulinkid);
    // Fills and shows modally (the flag has no further effect).
    void ShowHistory(const QString &plulinkid, const QString &flag = QStringLiteral("F"));
    // The components' balances of a package in a store.
    void OpenPackageBalances(const QString &store);

    db::Table &tblSLedgerInfo() { return *m_info; }
    bool PackageView() const { return m_package; }
    void ApplyHistoryFilter() override;
    void wwDBGrid1TitleButtonClick(const QString &field);
    // The column showing the sort marker.
    QString SortedColumn() const;
    const documents::HistoryMember &member() const { return m_member; }

    QComboBox *cbStore = nullptr;   // the package view's store

protected:
    // The line columns a row's discount percent is worked out from, and
    // whether other costs of receiving are shown.
    struct PercentSource {
        const char *discount, *total;
        bool otherCostsShown;
    };
    TdlgPartyDocInfo(TdmStkMain &dm, const QString &letter, const PercentSource &percent, QWidget *parent);

    // What the kind reads from the document's header.
    struct PartyHeader {
        QString storeFrom;      // the store the first tick narrows to
        QString namedStore;     // the store whose name the first tick shows
        QString balanceStore;   // the store the balances and the package view stand on
        QString partyCode, partyName;
    };
    virtual PartyHeader ReadHeader() const = 0;
    // After filling, before the window shows: what the kind adds.
    virtual void Filled(const HistoryRequest &) {}

    void FormClose(bool &canClose) override;

    TdmStkMain &m_dm;
    const documents::HistoryMember &m_member;
    std::unique_ptr<db::Table> m_info;
    QString m_item, m_store, m_storeFrom, m_party;
    bool m_package = false;
    bool m_filling = true;
};
