#pragma once
// The Stock Receive window's line tools: the item list, F.O.C., the line
// memo, serial-number entry and the serial check of a posting, the discount
// dialogs, copy and paste, stock information, the supplier's item entry
// screen, the two Clear All commands and "Batch Update > Hold"; the tax,
// currency and "GST Total" tools; the other costs and their remark texts.
// They act on the window and its data module (whose bulk writers are in
// ReceivingBulkTools.h), so tests run them without showing anything.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;
class TdlgBatchProgress;
class TfrmReceiving;
class TLookupComboDg;
class TLookupDialog;

namespace db {
class Query;
class Table;
} // namespace db

namespace receiving {

extern const QString NoSerialTrackingText;    // "No Serial Number Tracking !"
extern const QString BatchHoldQuestionText;   // "Are you sure want to Batch Update [Hold]?"
extern const QString RemarkCode;              // "RECEIV": the lines' remark texts
// "Sku Code : " + code + CR LF + "Serial Number Error !"
QString SerialErrorText(const QString &plucode);

class ReceivingLineTools : public QObject {
    Q_OBJECT
public:
    explicit ReceivingLineTools(TfrmReceiving &form);
    ~ReceivingLineTools() override;

    // ---- commands added to the window ----
    QAction *FOCItem1 = nullptr, *PLUMemoEntry1 = nullptr, *SerialNumberEntry99 = nullptr,
            *SuppliersItemEntry1 = nullptr, *StockInformation1 = nullptr, *ClearAll1 = nullptr,
            *BatchUpdateHold1 = nullptr, *GSTTotal1 = nullptr, *OtherCostPerUnit1 = nullptr,
            *CostDescription1 = nullptr;
    QPushButton *BitBtn_Clear_All = nullptr;   // hidden, as the design has it
    QToolButton *LookupComboDg1 = nullptr;     // the item list of the line bar
    TLookupDialog *LookupItems = nullptr;
    TLookupComboDg *wwDBLookupComboTaxI = nullptr;    // input tax of the current line
    TLookupComboDg *wwDBLookupComboDlgCurr = nullptr; // the note's currency
    QPushButton *SpeedButton2 = nullptr;              // "=" beside the currency
    // The batch window while a batch that stopped early leaves it open.
    TdlgBatchProgress *BatchProgress = nullptr;

    // ---- handlers ----
    // An item chosen in the item list: an attribute-size master opens its
    // matrix; any other item becomes a new line with its entry defaults.
    // The line's S_SEQNO, 0 when none was added.
    int LookupComboDg1CloseUp(const QString &plucode, int csRow, int csCol);
    void LookupComboDg1DropDown();
    void FOCItem1Click();
    void PLUMemoEntry1Click();
    void SerialNumberEntry99Click();
    // The posting's serial check of every line; the Update button as sender
    // checks silently, any other sender opens each serial-tracked line's
    // serials. True when all pass (at once without serial tracking).
    bool CheckSerialNumbers(QObject *sender);
    void SubtotalDiscountBy1Click(bool subTotal);
    void Copy1Click();
    void Paste1Click();
    void SuppliersItemEntry1Click();
    void BitBtn_Clear_AllClick();
    void ClearAllRecord1Click();
    void BatchUpdateHold1Click();
    void wwDBLookupComboTaxICloseUp(const QString &symbol);
    void GSTTotal1Click();
    void wwDBLookupComboDlgCurrCloseUp(const QString &code);
    void SpeedButton2Click();
    void OtherCostPerUnit1Click();
    void CostDescription1Click();

    // ---- what the tools open; tests replace them ----
    std::function<bool(QString &memo)> memoEditor;
    // Loads a line's serials: shown for entry, or checked silently when the
    // sender is the Update button. Whether the line has all its serials.
    std::function<bool(QObject *sender, const QString &id, const QString &itemType, int qty,
                       const QString &plulinkid, int seqNo)>
        serialLoader;
    std::function<void(bool subTotal)> discountDialog;
    std::function<void(const QString &id)> itemEntryScreen;
    std::function<bool(const QString &id, const QString &parentCode)> matrixDialog;
    // The change dialog of "GST Total": true with the answer on OK.
    std::function<bool(const QString &values, QString &answer)> gstTotalDialog;
    std::function<void(const QString &id)> otherCostDialog;
    std::function<void()> extraDescDialog;

private:
    bool refusedReadOnly() const;
    bool hasRefNo() const;
    QString folderCaption() const;
    QString status() const;
    QString supplier() const;
    int currentSeqNo() const;
    bool serialTracking() const;
    void buildCommands();
    void buildTaxAndCurrency();
    void buildRemarks();
    void reselect(int seqNo);

    TfrmReceiving &m_form;
    std::unique_ptr<db::Table> m_taxes, m_currencies;
};

// At start, after the note's kind and window are registered: the note's
// lines travel through the line clipboard, every receiving window made by
// the main window gets the tools, and the window commands "OtherCost",
// "OtherCostDescription", "GstTotal" and "BatchUpdateHold" run them.
void RegisterReceivingLineTools();
// Adds the tools to the window (once); the window owns them.
void InstallReceivingLineTools(TfrmReceiving &form);
// The tools of a window; nullptr when none were installed.
ReceivingLineTools *LineToolsOf(TfrmReceiving &form);
// The serial check a posting runs; true on a window without the tools.
bool CheckSerialNumbers(TfrmReceiving &form, QObject *sender);

} // namespace receiving
