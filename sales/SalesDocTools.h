#pragma once
// The tools the quotation and sales-order windows offer for filling a
// document: the customer's data taken over, the workbook import, the output
// tax chosen for a line, the tax recalculation, free of charge, discount by
// percent, the line memo, clearing all lines, the walk-in customer program
// and the line grid's colours. Written once; where the two windows differ
// the letter's row of ToolDifferences says how. The rules run on the data
// module alone, so tests call them without a window; the window wires its
// commands to SalesDocTools.
#include "SalesMoney.h"
#include "SalesPosting.h"   // CustomerEmptyText

#include "documents/ExcelDoc.h"
#include "platform/db/Dataset.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class TfrmSalesDocument;
class TLookupComboDg;

namespace sales {

class TdmSalesDocument;

extern const QString RefNoMissingText;        // "Not Found !\r\nReference No. not exist."
extern const QString ItemNotFoundText;        // "Item Not Found !"
extern const QString NetBalanceQuestionText;  // "Net Balance Amount Below Zero !\n\r\n\rAre You Sure Want To Continue ?"
extern const QString TaxRecalculatedText;     // "VAT/GST Re-Calculate [DONE]."
extern const QString ToolAccessDeniedText;    // "Access Denied !"
// "File Not Found !\n\r\n\r" + path
QString WalkInMissingText(const QString &path);

// Where the two windows' tools differ.
struct ToolDifferences {
    QString letter;
    bool itemLookup;        // the item lookup over the line grid (Q)
    bool importBarcode;     // the import writes S_BARCODE itself (Q); S leaves it to the line events
    bool balanceQuestion;   // the recalculation asks when NetBalance is below 0 (S)
    bool greyFont;          // the first column group's font grey (Q)
    bool sortMark;          // the history titles carry the sort mark (Q)
    bool lockSalesPersonName;   // link users: also the sales person's name lookup read-only (S)
};
const ToolDifferences &ToolDifferencesOf(const QString &letter);

// ---- the customer ------------------------------------------------------------------------

// The customer's ship-to block, terms and tax number (and, for a user
// without item links, the sales person) copied into the header being edited
// or inserted; a code no customer has empties the copied fields. False
// (nothing changed) when the header is not being edited.
bool TakeOverCustomer(db::Dataset &header, db::Database app, const QString &code, int userLinkType);

// ---- the item lookup over the line grid (quotation) ---------------------------------------

// An item chosen in the lookup: an inactive one refused under
// NOT_ALLOW_KEY_INACTIVE_ITEM "T"; a colour-size parent (cell -1, -1) opens
// the matrix, which writes its lines itself; any other item becomes a line.
// The line's S_SEQNO, 0 when none was added here.
int ItemChosen(TdmSalesDocument &dm, const QString &id, const QString &plucode, int csRow, int csCol,
               const std::function<bool(const QString &id, const QString &parentCode)> &openMatrix);

// ---- the workbook import -------------------------------------------------------------------

// The lines of the rows: field 1 the item code, field 2 the quantity. Codes
// no item has are skipped; a quantity that is not a number gives nullopt
// and its row's text in *badRow. progress(percent) after each row.
std::optional<std::vector<documents::LineInput>>
WorkbookLines(TdmSalesDocument &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
              const std::function<void(int percent)> &progress = {}, QString *badRow = nullptr);
// "Invalid quantity !\r\n" + row text
QString BadQuantityText(const QString &row);
// The import's checks and lines, written in one transaction with one run of
// the totals; a quantity that is not a number shows its message and writes
// nothing. The lines written; -1 when refused.
int ImportWorkbook(TdmSalesDocument &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                   const std::function<void(int percent)> &progress = {});

// ---- tax ---------------------------------------------------------------------------------

// A chosen output tax code applied to the line's figures.
void ApplyOutputTaxCode(SalesLine &line, const QString &code, const TaxCodes &taxes);
// The chosen code written to the line (with the header's totals). False when refused.
bool ChooseOutputTaxCode(TdmSalesDocument &dm, const QString &id, int seqNo, const QString &code);
// "Refresh": every line's tax recomputed and the totals once, in one
// transaction, after the refusals and (S) the balance question; ends with
// "VAT/GST Re-Calculate [DONE].". False when refused or cancelled.
bool RecalculateTax(TdmSalesDocument &dm, const QString &id);

// ---- line tools --------------------------------------------------------------------------

// F.O.C.: the line's price and discount 0, the line recomputed.
bool FreeOfCharge(TdmSalesDocument &dm, const QString &id, int seqNo);
// The refusals before the discount dialog opens; true when it may.
bool DiscountMayOpen(TdmSalesDocument &dm);
// "Clear All Record": for a held document, after the question, every line
// deleted and the totals once. False when refused or declined.
bool ClearAllLines(TdmSalesDocument &dm, const QString &id);
// The line memo written to a saved line.
bool WriteLineMemo(TdmSalesDocument &dm, const QString &id, int seqNo, const QString &memo);

// ---- the walk-in customer program --------------------------------------------------------

// The program's file name, in the folder of the running program.
extern const QString WalkInProgramName;   // "WalkInCustomer"
// Its full path in folder (the running program's folder when empty).
QString WalkInProgramPath(const QString &folder = QString());
// Started with "-#C", not waited for; "File Not Found !..." when missing.
bool StartWalkInCustomer(const QString &folder = QString());

// ---- display aids ------------------------------------------------------------------------

// A cell's colours in the line grid: background, and a font colour where
// the window gives one (invalid otherwise). Unknown fields: both invalid.
struct CellColours {
    QColor background, font;
};
CellColours LineCellColours(const QString &letter, const QString &field);

// The item search list's condition of a user with item links: "\r\nand
// M_Brand In (?, ?)" and the codes as bound values; empty for type 0 or no
// codes.
QString UserLinkSearchClause(int userLinkType, const QString &codes, QVariantList *values);

} // namespace sales

// The window side of the tools: commands added to the sales window and their
// handlers. The dialogs they open can be replaced by tests.
class SalesDocTools : public QObject {
    Q_OBJECT
public:
    explicit SalesDocTools(TfrmSalesDocument &form);

    void ExcelInClick();                 // "Excel In"
    void RefreshClick();                 // "Refresh"
    void SubtotalDiscountBy1Click(bool subTotal);
    void FOCItem1Click();
    void PLUMemoEntry1Click();
    void StockInformation1Click();
    void ClearAllRecord1Click();
    void CreateWalkInCustomer1Click();
    void ShipAddressClick();
    void CustomerCloseUp();
    // The item lookup over the line grid (quotation): the chosen row of the
    // item list becomes a line, or opens its matrix.
    void LookupComboDg1CloseUp();
    // An output tax code chosen for the current line.
    void wwDBLookupComboTaxOCloseUp(const QString &code);

    TLookupComboDg *LookupComboDg1 = nullptr;   // null in the sales order
    QComboBox *wwDBLookupComboTaxO = nullptr;

    // What the tools open; tests replace them.
    std::function<bool(QString &memo)> memoEditor;
    std::function<void(bool subTotal)> discountDialog;
    std::function<void()> readWorkbook;   // fills documents::ImportRows()
    std::function<void(const QString &plulinkid)> stockHistory;
    std::function<void()> shipAddress;
    std::function<bool(const QString &id, const QString &parentCode)> matrixDialog;

protected:
    // Esc in the item lookup cancels the line being edited.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int currentSeqNo() const;
    TfrmSalesDocument &m_form;
};
