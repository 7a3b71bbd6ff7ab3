#pragma once
// "Stock Take": the window in which a store's count documents are raised,
// filled from the prepared items, held back, erased, posted (one by one or
// in batches) and printed.
#include "dm_StockTake.h"

#include "documents/DocumentWindowParts.h"
#include "documents/frm_StkMain.h"

#include <QColor>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDBEdit;

namespace db {
class MemoryDataset;
}
namespace documents {
struct PickedItem;
}
class TLookupComboDg;

namespace stocktake {
// The colours of a line-grid cell that is not highlighted (an invalid colour
// leaves the grid's own): the item's texts, the balances and the unit on the
// light 3-D colour, the item's barcode, ALU and other description on a pale
// blue, and the text of a serial-tracked item's line in blue.
using CellColours = documents::CellColours;
CellColours LineCellColours(const QString &field, bool serialTracked);
// The rows of the SKU lookup list a user with item links sees: those of the
// linked brands, categories, groups or departments (UserLinkType 1 to 4,
// codes as "('B01','B02')"); all for a user without links or link rows.
std::vector<StockTakeLookupRow> LinkedLookupRows(std::vector<StockTakeLookupRow> rows, int userLinkType,
                                                 const QString &linkCodes);
// The header list's user restriction: a user with item links sees the
// documents raised under their user code, or, with VIEW_DOCUMENT_BY_USERGROUP
// "T" (as read: "t" is not "T"), under their group; without links, all.
QString UserRestriction(int userLinkType, const QString &viewByGroup, const QString &user, const QString &group);
// Registers the window with the main window's "Stock Take Entry".
void RegisterStockTakeWindows();
} // namespace stocktake

// The data module is made before the window base, which needs it.
struct StockTakeModuleOwner {
    explicit StockTakeModuleOwner(std::unique_ptr<TdmStockTake> m);
    std::unique_ptr<TdmStockTake> module;
};

class TfrmStockTake : private StockTakeModuleOwner, public TfrmStkMain {
public:
    // Without a module the window opens one on the program's connections.
    explicit TfrmStockTake(std::unique_ptr<TdmStockTake> dataModule = {}, QWidget *parent = nullptr);
    ~TfrmStockTake() override;

    TdmStockTake &dmStockTake() const { return *module; }

    QString StoreCode;
    QString ViewByUserGroup;
    bool BatchByStore = false;
    // Who works in the window (the session's user and group).
    QString UserCode, UserGroup;
    // The user's rights (the session's; tests give their own).
    std::function<bool(const QString &code)> hasAccess;

    // ---- controls beyond the base ----
    QLineEdit *DBEdit1 = nullptr;   // the store's name
    TDBEdit *DBEdit2 = nullptr;     // reference number
    TDBEdit *DBEdit9 = nullptr;     // status
    QLineEdit *DBEdit3 = nullptr;   // the store's stock-take mark
    TDBEdit *DBEdit4 = nullptr;     // Process At
    TDBEdit *DBEdit5 = nullptr;     // Store
    TDBEdit *DBEditUser = nullptr, *DBEditUserPost = nullptr, *DBEditRemark = nullptr, *DBEditDate = nullptr,
            *DBEditMemo = nullptr;
    QLineEdit *CEdit1 = nullptr;    // number of lines
    TDBEdit *DBEditQty = nullptr;   // the header's counted quantity
    QCheckBox *cbRefNo_New = nullptr;
    QPushButton *cxButtonGridSize = nullptr;
    QPushButton *BitBtn1 = nullptr;   // "Excel In"
    QAction *QuickPrint1 = nullptr, *RetrieveFromPDAPalm1 = nullptr, *ImportDetailsCombine1 = nullptr,
            *PreparedItemEntry1 = nullptr, *SerialNumberEntry99 = nullptr, *StockInformation1 = nullptr,
            *BatchUpdateHold1 = nullptr, *BatchUpdateHoldByStore1 = nullptr, *FTPSend1 = nullptr,
            *FTPReceive1 = nullptr;

    // ---- handlers ----
    void lvStockMainOLSelectItem(int index) override;
    void bbtnPost1Click() override;
    void bbtnPrintClick();
    void QuickPrint1Click();
    void SerialNumberEntry99Click();
    // The serial check before posting the document `id`: every line of a
    // serial-tracked item goes through the serial-entry window. Asked by the
    // Update button it checks without showing (false when a line has fewer
    // serials than units or they fail the check); asked by any other sender
    // (the batch) it shows the line's serials to complete, false when a unit
    // had none when loaded. False shows "Plu Code : <code>" + "Serial Number
    // Error !" and stops at that line.
    bool CheckSerialNumbers(QObject *sender, const QString &id);
    void RetrieveFromPDAPalm1Click();
    // "Import Details Combine...": the combine of the window's store's count
    // files, for a held document with its reference (as the import).
    void ImportDetailsCombine1Click();
    // Neither header nor line in edit, and the document has its reference
    // and is held (else the text shown).
    bool HandheldDocumentReady();
    void BatchUpdateHold1Click();
    void BatchUpdateHoldByStore1Click();

    // ---- bulk line tools ----
    // Neither the header nor a line is being edited (else the text shown).
    bool CheckSaved();
    // "Excel In": the sheet's rows as lines of the held document.
    void BitBtn1Click();
    // Reads the sheet into the import rows (the spreadsheet reader; tests
    // give their own rows).
    std::function<void()> readWorkbook;
    // "Prepared Item Entry Screen ": the store's prepared items.
    void PreparedItemEntry1Click();
    // Shows the prepared item entry screen (tests replace it).
    std::function<void()> showPreparedItems;
    // "Clear All Record".
    void ClearAllRecord1Click() override;
    // "Stock Information": the history of the current line's item.
    void StockInformation1Click();
    // FTP Send and Receive: the store exchange windows.
    void Send1Click();
    void Receive1Click();
    // The store whose documents the window shows (the by-store batch too):
    // the headers, lines and the SKU lookup list follow it.
    void ShowStore(const QString &store);
    // The SKU lookup list (qryStockR): the store's prepared items with their
    // barcodes, plain items and matrix parents with SEARCH_ITEM_BY_MASTER_CODE
    // "T", else plain items and matrix cells, narrowed by the user's links.
    db::MemoryDataset *qryStockR = nullptr;
    void RebuildItemLookup();
    // The line's SKU box: its list drops down, a row chosen in it fills the
    // line (the code's checks in their order; a refused or no choice cancels
    // the line; a colour-size parent opens the matrix and adds no line).
    void PrepareItemBox(TLookupComboDg &box);
    void LookupComboDg1DropDown();
    void LookupComboDg1CloseUp(const documents::PickedItem *picked);
    // Whether the current line's item is serial-tracked.
    bool LineIsSerial(int row) const;
    // The header list of the folder with the user restriction.
    void ApplyHeaderFilter();

protected:
    bool OpensInHoldFolder() const override { return true; }

private:
    void buildHeader();
    void buildLineColumns();
    void buildMenus();
    void showLineCount();
    documents::Folder m_folder = documents::Folder::Hold;
};
