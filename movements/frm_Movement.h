#pragma once
// The window of the five movement documents: one class on the document
// window base, laid out from the kind's description, its column tables and
// its settings. The thin classes below only choose the kind; everything
// that differs between the kinds is data.
#include "MovementLayout.h"
#include "MovementWindowData.h"
#include "dm_Movements.h"

#include "documents/LineItemBox.h"
#include "documents/frm_StkMain.h"
#include "platform/ini/IniFile.h"

#include <QHash>
#include <functional>
#include <vector>
#include <optional>
#include <stdexcept>
#include <map>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TDBEdit;
class TDBMemo;
class TfrmMovement;
class TLookupComboDg;
namespace db { class Query; }

namespace movements {

// The row picked from a line's item list.
// The row chosen in the line's item list.
using PickedListItem = documents::PickedItem;

// What a kind's own issue adds to its window. Empty functions: nothing.
struct MovementWindowExtras {
    // Runs after Erase was confirmed and before the status changes (the
    // returns give a note without a credit-note number its number here).
    std::function<void(TfrmMovement &, const QString &id)> beforeErase;
    // Prints an erased document to its PDF file (the window stands on it).
    std::function<void(TfrmMovement &, const QString &id)> printErased;
    // The issue-tax "=" button: writes the typed tax into the setting and
    // the held document's lines. Without it the button stays disabled.
    std::function<void(TfrmMovement &)> applyIssueTax;
    // Adds the kind's own entry rules and tools to the window, once, at the
    // end of its creation.
    std::function<void(TfrmMovement &)> onCreate;
    // The line's item list was dropped down (PickedFromList is "Y").
    std::function<void(TfrmMovement &)> itemListDroppedDown;
    // The line's item list closed: with the picked row, or nullptr when
    // nothing was picked. Without it a pick writes the item code into the
    // line, where the kind's rules for a typed code take it.
    std::function<void(TfrmMovement &, const PickedListItem *picked)> itemListClosed;
};
void RegisterMovementWindowExtras(const QString &letter, MovementWindowExtras extras);
const MovementWindowExtras *FindMovementWindowExtras(const QString &letter);

// Connects the five windows to the main window's commands.
void RegisterMovementWindows();
// The transfer window's own parts (entry rules, clone, FOC, Excel In, export).
void RegisterTransferWindow();
// The adjustment window's own parts (sub-document, Excel In, reasons).
void RegisterAdjustmentWindow();
// The return window's own parts (its settings, line sums, tax and card tools).
void RegisterReturnWindow();
// The supplier return note's own parts (its settings, credit notes, depreciation, Excel In).
void RegisterSupplierReturnWindow();
// Production's item list: a pick goes through the package rule, no pick cancels the line.
void RegisterProductionWindow();

} // namespace movements

// The data module is created before the window base, which needs it.
struct MovementModuleOwner {
    explicit MovementModuleOwner(std::unique_ptr<TdmMovement> m) : module(std::move(m)) {}
    std::unique_ptr<TdmMovement> module;
};

// A kind's data module on connections of its own, named after the module
// (CoAdjustmentSysDB ...).
template <class Module>
std::unique_ptr<TdmMovement> OpenMovementModule(const QString &letter)
{
    const movements::MovementDescription *d = movements::Description(letter);
    if (!d)
        throw std::logic_error(("no movement kind " + letter).toStdString());
    return std::make_unique<Module>(db::connect(d->sysDatabase, "POSSYS"), db::connect(d->appDatabase, "POSAPP"),
                                    db::connect(d->stkDatabase, "POSSTK"));
}

class TfrmMovement : private MovementModuleOwner, public TfrmStkMain {
public:
    // The window takes the kind's data module and works on its connections.
    explicit TfrmMovement(std::unique_ptr<TdmMovement> dataModule, QWidget *parent = nullptr);
    ~TfrmMovement() override;

    TdmMovement &dmMovement() const { return *module; }
    const movements::MovementDescription &description() const { return module->description(); }
    const movements::MovementWindowTraits &traits() const { return *m_traits; }

    // ---- what the window holds for its lifetime ----
    QString StoreCode;
    std::unique_ptr<ini::IniFile> SetupFile;
    QString PdfFolder;
    // The settings read when the window was created or shown (key -> value,
    // upper-cased where the setting says so).
    std::map<QString, QString> Settings;
    QString setting(const QString &key) const;
    // The suppliers whose returns leave the stock on hand uncut, ending in
    // "NORMAL_END" (a kind that reads UNCUT_SOH_SUPPLIER only).
    QStringList UncutSuppliers;

    // ---- controls beyond the base ----
    QLabel *Label24 = nullptr;            // the band caption
    QLineEdit *DBEdit1 = nullptr;         // the store's name
    TDBEdit *DBEdit2 = nullptr;           // reference number
    TDBEdit *PartyEdit = nullptr;         // supplier or destination, when the kind has one
    // The box the party lock acts on (PartyEdit unless a kind picks the
    // party in a box of its own) and the box that takes the focus when the
    // party is fixed.
    QWidget *PartyBox = nullptr;
    QWidget *PartyNext = nullptr;
    TDBEdit *DBEditUserPost = nullptr;    // "User Posting": who locked or posted the document
    TDBMemo *DBMemoSpecial = nullptr;     // "Special Instruction"
    QLineEdit *StoreFromName = nullptr;   // the name of the document's store, where shown
    QLineEdit *CEdit1 = nullptr;          // number of lines
    QWidget *Panel_IssueGST = nullptr;
    QLineEdit *wwDBEditTaxCode = nullptr, *wwDBEditTaxPct = nullptr;
    QPushButton *bbtnIssue_Tax = nullptr;
    QPushButton *cxButtonGridSize = nullptr;   // "&Grid Size"

    // ---- the line's item list ----
    // The items a line may pick (built at creation from the settings and
    // the user's links).
    db::Query &qryStockR() const { return *m_qryStockR; }
    // "Y" from the list's drop-down until the next new line.
    QString PickedFromList = QStringLiteral("N");
    // The attribute-size position of the row last picked.
    int PickedCsRow = 0, PickedCsCol = 0;
    // The item-code box of the line being edited (nullptr while none is open).
    TLookupComboDg *LookupComboDg1 = nullptr;
    // Sets up an item-code box of the line grid on the list.
    void PrepareItemBox(TLookupComboDg &box);
    void LookupComboDg1DropDown();
    // The list closed, with a picked row or without (nullptr).
    void LookupComboDg1CloseUp(const movements::PickedListItem *picked);
    // What the line grid shows of the line's item (cached per document).
    movements::LineItemFacts LineItem(const QString &id, const QString &plulinkid);
    // Forget what the lines' look-ups read (another document, a posting).
    void ResetLineLookups();
    // The working store's stock of a line's item, as the grid shows it.
    movements::LineBalance LineStock(const QString &id, const QString &plucode, const QString &linkcode);
    void showLineStock(db::Dataset &ds);
    // A kind's own read of the lines' figures is reset with the window's.
    void AddLineLookupReset(std::function<void()> reset) { m_lineLookupResets.push_back(std::move(reset)); }

    // ---- operations ----
    void ApplyLineGridEditability() override;
    // False (after its message) while the header or a line is unsaved.
    bool CheckDocumentSaved();
    // The folder chosen; nullopt while none is.
    std::optional<documents::Folder> CurrentFolder() const;

    // ---- handlers ----
    void FormShow() override;
    void lvStockMainOLSelectItem(int index) override;
    // "Stock Information": the kind's item history for the current line.
    void StockInformation1Click();
    // The lines' serials are checked before the posting is asked for.
    void bbtnPost1Click() override;
    void bbtnHold1Click() override;
    void bbtnTrash1Click() override;
    // "&Grid Size": the header groups give their room to the lines, or take it back.
    void cxButtonGridSizeClick();

protected:
    bool OpensInHoldFolder() const override { return false; }

private:
    void create();
    void buildHeader();
    void applyColumns();
    void applyFolderFilter();
    // The issue-tax "=" by the folder shown.
    void showIssueTaxButton();
    void showLineCount();
    void showStoreName();
    void showStoreFromName();
    // Lists the folder again after Back or Erase, whatever their outcome:
    // the folder's filter is back at once and the list is current.
    void reselectFolder();
    void createItemList();
    void addLineLookups();
    void showFiguresByPictures();
    void lockParty(bool focusNext);
    void rereadHeaderFigures();
    bool m_rereadPending = false;
    const movements::MovementWindowTraits *m_traits = nullptr;
    bool m_columnsBuilt = false;
    std::unique_ptr<db::Query> m_qryStockR;
    QString m_lookupsOf;   // the document whose items m_lineItems holds
    QHash<QString, movements::LineItemFacts> m_lineItems;
    QString m_balancesOf;  // the document and store whose stock m_lineBalances holds
    QHash<QString, movements::LineBalance> m_lineBalances;
    std::vector<std::function<void()>> m_lineLookupResets;
};

class TfrmAdjustment : public TfrmMovement {
public:
    TfrmAdjustment() : TfrmMovement(OpenMovementModule<TdmAdjustment>("A")) {}
};
class TfrmProduction : public TfrmMovement {
public:
    TfrmProduction() : TfrmMovement(OpenMovementModule<TdmProduction>("C")) {}
};
class TfrmReturn : public TfrmMovement {
public:
    TfrmReturn() : TfrmMovement(OpenMovementModule<TdmReturn>("E")) {}
};
class TfrmSupplierRetrun : public TfrmMovement {
public:
    TfrmSupplierRetrun() : TfrmMovement(OpenMovementModule<TdmSupplierReturn>("N")) {}
};
class TfrmTransferOut : public TfrmMovement {
public:
    TfrmTransferOut() : TfrmMovement(OpenMovementModule<TdmTransferOut>("O")) {}
};
