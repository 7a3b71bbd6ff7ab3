#pragma once
// The return outwards while it is written: how an item is taken onto a line
// and priced, the line arithmetic both ways, the header sums with the tax
// groups, the calculated fields, the header's supplier, tax-code and currency
// values, and the tools (issue tax, tax total, depreciation, return card,
// clear all, workbook import). Free of any window: a window passes what the
// user typed or picked and shows nothing itself beyond these answers.
#include "MovementRules.h"

#include "documents/DocumentKind.h"
#include "documents/ExcelDoc.h"
#include "documents/LineCommandChecks.h"
#include "platform/db/Connection.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TdmMovement;
namespace documents {
class DocumentWriter;
}
namespace db {
class Table;
}

namespace movements {

using Values = std::vector<std::pair<QString, QVariant>>;
// Sets a column's value, replacing one already there.
void SetValue(Values &values, const QString &column, const QVariant &value);

extern const QString SupplierEmptyText;        // "Supplier Code Empty !\r\nPlease key in the supplier code."
inline const QString &StockRecordNotSavedText = documents::LineNotSavedText;   // "Access Denied !\n\rStock record not save yet."
extern const QString ConfirmClearAllText;      // "Are You Sure Want to [CLEAR] All ?"
extern const QString ClearAllDoneText;         // "[CLEAR] All done !"

// The switches of the return's window, read when it opens.
struct ReturnSettings {
    bool showGstAll = false;        // SHOW_GST_ALL "T": entry fills the input tax
    bool showCurrency = false;      // SHOW_CURRENCY_DELIVERY "T"
    bool lastPurchaseCost = false;  // ITEM_WITH_LPCOST_RETURN "T" (cbLPCOST ticked)
    bool notAllowInactive = false;  // NOT_ALLOW_KEY_INACTIVE_ITEM "T"
    bool warehouseCosting = false;  // the working store's M_LOCALCOST "T"
    // posting
    QStringList uncutSuppliers;     // UNCUT_SOH_SUPPLIER
    QString autoCnSupplier;         // AUTO_CN_SUPPLIER
    QString autoCnFormat = QStringLiteral("CN-");   // AUTO_CN_FORMAT
    bool calculateAverage = false;  // CALCULATE_AVG_COST_RETURN "T" with COST_METHOD "AVERAGE"
    QString nonGstTaxCode = QStringLiteral("NR");   // NON_GST_TAXCODE_RETURN
    bool replaceDocDate = false;    // REPLACE_DOC_DATE_WITH_POST_DATE "T"
    QString cardStore;              // DEFAULT_STORE: the store whose return card is read
    bool batchRun = false;          // the batch return runs: no box, no question
    // From Setup.ini and the program's settings; store: the working store.
    static ReturnSettings FromProgram(db::Database sys, const QString &store);
};

// UNCUT_SOH_SUPPLIER split: fields trimmed, reading stops at the first empty
// one, at most 100 codes.
QStringList UncutSuppliers(const QString &setting);

// ---- line arithmetic ----------------------------------------------------------------
// Total of a line: cost x quantity - discount amount, cost-rounded.
double LineTotal(double cost, double qty, double discount);
// Unit cost from a typed total: (discount + total) / quantity, cost-rounded;
// none for quantity 0 (the cost stays as it is).
std::optional<double> UnitCostFromTotal(double total, double discount, double qty);
// Calculated fields of a line and of the header.
double LinePercentage(double discount, double total, bool showOtherCost);
double ItemDprc(double discount, double qty);
double HeaderPercentage(double totalDiscount, double netTotal);
// S_COSTNETTTL after a change of S_COSTTTLDISC.
double NetTotal(double costTotal, double totalDiscount);
// The lines' calculated "Dprc (%)" (Percentage) and "@ Dprc(-)" (ItemDprc)
// by the two rules above, worked out on every row shown; showOtherCost is
// asked at each row. Added before the lines first open, chained to the
// handler already there.
void AddReturnLineFigures(db::Table &lines, std::function<bool()> showOtherCost);

// The line rules on the line dataset: a change of quantity, cost or discount
// recomputes the total, a typed total the unit cost; chained to the
// handlers already there. Attach once per line table.
void AttachReturnLineRules(db::Table &lines);

// ---- item entry ----------------------------------------------------------------------
struct ReturnItemEntry {
    enum class Outcome { Accepted, Refused, Matrix } outcome = Outcome::Refused;
    documents::LineInput line;   // accepted: codes, quantity 1, cost, tax values
};
// An item typed (row, col: the attribute cell, 0 0 unless picked from the
// list) or picked for a line of the return; shows its refusals and warnings.
ReturnItemEntry EnterItem(TdmMovement &doc, const QString &id, const QString &plucode, int row, int col,
                    const ReturnSettings &settings);
// The item a pick from the line grid's list names: its code, its attribute
// cell, and whether it is a matrix parent (type "CS", cell -1 -1).
struct ReturnPick {
    QString plucode;
    int csRow = 0, csCol = 0;
    bool matrixParent = false;
};
ReturnPick ReturnPickOf(db::Database app, const QString &plulinkid);
// The cost, total and input-tax values of an item entered with a quantity.
Values PriceItem(db::Database app, db::Database stk, const QString &store, const QString &plulinkid, double qty,
                 const documents::LedgerHeader &header, const QString &gstNo, const ReturnSettings &settings);

// The values of a line for an input tax symbol picked in the grid.
Values TaxCodeValues(db::Database app, const QString &symbol, double costTotal);
// The header values of a supplier chosen while the header is edited
// (inserting: a new header takes the currency code but not its rates).
Values SupplierValues(db::Database app, const QString &supplier, bool inserting);
// After a header save that changed the supplier: the lines take it (one
// guarded write); false when the document has no line.
bool ApplySupplierToLines(TdmMovement &doc, const QString &id);
// The header's supplier written into every line, through the writer of the
// write that holds the document; the lines written.
int LinesTakeSupplier(documents::DocumentWriter &w);
// A save of the header (the dataset's own write) that changed the supplier,
// and the lines taking it, in one transaction (the caller's, when one is
// open): another user's posting comes before the save, which refuses it, or
// after both. True when lines took the supplier.
bool SaveHeaderWithSupplier(TdmMovement &doc, const std::function<void()> &save);
// The rates of a currency picked in the currency box.
Values CurrencyValues(db::Database app, const QString &currency);

// ---- header sums ------------------------------------------------------------------------
// Sub.Total (lines' totals plus their input tax), Item Dprc., Grd.Total,
// quantity, the sixteen tax-group sums and the currency total, from the
// stored lines.
void ReturnHeaderSums(db::Database stk, const QString &id);
// Header S_GST_AMT_I / _O and S_GST_TAX_I / _O from their four group fields.
double GroupSum(double s, double z, double e, double o);

// ---- line save --------------------------------------------------------------------------
// The return's own values of a saved line (supplier, total, input tax,
// document currency).
void ReturnLineSave(const documents::LedgerHeader &header, bool showCurrency, documents::LineInput &line);

// ---- tools --------------------------------------------------------------------------------
// The "=" of the currency box: every line converted with the header's rates.
// False (with its message) when refused.
bool RecomputeCurrency(TdmMovement &doc, const QString &id, bool showCurrency);

// Writes the row (only when it exists) and applies the tax to every line of
// the document. False with a message when the percentage is not a number.
bool ApplyIssueTax(TdmMovement &doc, const QString &id, const QString &symbol, const QString &percentage);

// "GST Total": the answer becomes the line's tax-plus-cost, the difference
// going into its tax. Checks first (shown); inHold false does nothing.
struct EditStateOfWindow {
    bool headerEditing = false;
    bool lineEditing = false;
};
// Its checks alone, each shown: no reference number, no line, the header or
// the line unsaved.
bool GstTotalAllowed(TdmMovement &doc, const QString &id, int seqNo, EditStateOfWindow state);
bool ApplyGstTotal(TdmMovement &doc, const QString &id, int seqNo, const QString &answer, EditStateOfWindow state,
                   bool inHold);
// The text the change-details dialog shows for a line.
QString GstTotalDetails(TdmMovement &doc, const QString &id, int seqNo);

// Depreciation by a percentage: of the sub-total, of one line, or of all lines.
bool SubTotalDepreciation(TdmMovement &doc, const QString &id, double percentage);
bool ItemDepreciation(TdmMovement &doc, const QString &id, int seqNo, double percentage, bool applyToAll);

// Lines from the return card of the document's supplier (DEFAULT_STORE's
// rows on hold); returns the lines added.
int ReadReturnCard(TdmMovement &doc, const QString &id, const ReturnSettings &settings);

// Clear All: asks, deletes every line with its serials, shows the result.
bool ClearAllLines(TdmMovement &doc, const QString &id);

// "Excel In": rows of the workbook reader (row 0 the headings); column A the
// item code, B the quantity, C an optional unit cost. Returns lines added.
int ExcelIn(TdmMovement &doc, const QString &id, const std::vector<documents::ImportRow> &rows,
            const ReturnSettings &settings);

} // namespace movements
