#pragma once
// The stock-history window every document kind opens for the current line's
// item ("Stock Information"): the posted lines of the kind for that item,
// narrowed to the document's store and party on request, and the item's
// balances per store. A kind's window calls ShowHistory with its own words.
#include "dm_StkMain.h"

#include "platform/db/Query.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// What a kind tells the history window about its document and line.
struct HistoryRequest {
    QString plulinkid;
    QString storeName;       // of the header's S_STORE_FROM
    QString partyWord;       // "Supplier", "Customer"
    QString partyCode;
    QString partyName;
    QString subDocumentText; // appended to the caption after " : "
    QString extraFilter;     // the sub-document's lines ("S_Qty <> 0")
    QString partyColumn = QStringLiteral("S_SUPPLIER");   // the line column of the party
    // The package view (components in place of the store balances): -1 by
    // the item's type ("HM"), 0 never, 1 always.
    int packageView = -1;
};

class TdlgStkMainInfo : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgStkMainInfo(TdmStkMain &dm, const QString &caption, QWidget *parent = nullptr);
    ~TdlgStkMainInfo() override;

    // Fills the window for the current line and shows it modally.
    void ShowHistory(const HistoryRequest &request);
    // Fills without showing (ShowHistory's steps 1 to 6).
    void Prepare(const HistoryRequest &request);
    virtual void ApplyHistoryFilter();

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr;
    QLineEdit *wwDBEdit1 = nullptr, *wwDBEdit2 = nullptr, *wwDBEdit3 = nullptr, *wwDBEdit4 = nullptr,
              *wwDBEdit5 = nullptr, *wwDBEdit6 = nullptr, *wwDBEdit7 = nullptr, *wwDBEdit8 = nullptr;
    QTableView *wwDBGrid1 = nullptr, *wwDBGrid2 = nullptr, *wwDBGrid3 = nullptr;
    QComboBox *wwDBLookupCombo1 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr;
    QPushButton *BitBtn1 = nullptr;

    db::Query &tblSLedgerInfo() { return *m_history; }
    db::Query &qryQtyMove() { return *m_balances; }
    // The balances of a package's components in the document's store.
    db::Query &qryQtyMoveHM() { return *m_componentBalances; }
    // The keys of the package's components, each once (empty for an item
    // that is not a package).
    const QStringList &ComponentKeys() const { return m_components; }
    // A component chosen: its description, and the components' balances in
    // the document's store standing on its row.
    void wwDBLookupCombo1Change();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    TdmStkMain &m_dm;
    HistoryRequest m_request;
    QString m_caption;
    void showPackage(const QString &plulinkid);
    std::unique_ptr<db::Query> m_history, m_balances, m_componentBalances;
    QStringList m_components, m_componentDescriptions;
    QString m_store;
    QWidget *m_componentRow = nullptr;
};
