#pragma once
// The goods-receiving note's rules that need no database: the entry cost of
// a keyed line, the chain that keeps quantity, cost, discount, other cost
// and line total consistent, the converted (currency) costs of a saved line,
// the calculated columns of the lines and the header, the purchase-order
// list offered for a note, and the window's rules for editable lines,
// header fields, folder buttons, printing and the grid size.
#include "purchasing/PurchaseRules.h"

#include "documents/dm_StkMain.h"
#include "documents/PrintRefusal.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

namespace receiving {

using purchasing::Rounding;

extern const QString ReadOnlyText;           // "Access Denied -> Receiving Read-Only."
extern const QString DuplicateInvoiceText;   // "Found duplicate Supplier INV#"
extern const QString PurchaseLockedText;     // "Access Denied - Purchase Order [ LOCKED ]."
extern const QString RetrievedLineText;      // "Change Denied !\r\nCannot change retrieved P.O. Item Details."
extern const QString SerialChangeText;       // "Change Denied!\n\r\n\rSerial Number Items Not Allow to Change"
extern const QString SelectHoldText;         // "Invalid Status Selected!\n\r\n\rPlease Select Hold Status"
inline const QString &PrintPostedOnlyText = documents::PrintRefusalText;
extern const QString TransitText;            // "( TRANSIT )"
extern const QString NoPurchaseOrder;        // "0000000000": a note not taken from an order

// The refusal of a received quantity above 9999999, naming the line by its
// item code; empty when the quantity is in range.
QString ReceivedQtyRefusal(const QString &plucode, double qty);

// ---- entry cost ---------------------------------------------------------------

// The item's costs the entry cost reads.
struct ItemCosts {
    double unitCost = 0;    // M_UNITCOST
    double localCost = 0;   // M_LOCALCOST
    double orderCost = 0;   // M_ORDERCOST
};

// The unit cost of a keyed line. Without the supplier-cost switch: the
// item's unit cost (its local cost in a warehouse-costing store). With it
// and a supplier link: the special cost within its two-ended window (both
// days included), else the second cost from its day on, else the link's
// order cost when not 0, else the item's order cost. With the switch and no
// link: the item's order cost (local cost in a warehouse-costing store).
// Cost-rounded.
double EntryCost(bool supplierCostSwitch, bool storeLocalCost, const ItemCosts &item,
                 const std::optional<purchasing::SupplierLink> &link, const QDate &headerDate, const Rounding &r);

// ---- the line chain -------------------------------------------------------------

struct LineFigures {
    double qty = 0;
    double foc = 0;
    double cost = 0;        // S_COST
    double costDisc = 0;    // S_COSTDISC: the discount of the whole line
    double otherUnit = 0;   // S_DUEQTY: other cost per unit
    double otherCost = 0;   // S_SENTQTY: other cost of the line
    double costTotal = 0;   // S_COSTTOTAL
    double price = 0;       // S_PRICE
    double total = 0;       // S_TOTAL: the selling-price total
    bool operator==(const LineFigures &) const = default;
};

enum class Typed { Qty, Cost, CostDisc, OtherCost, CostTotal, Foc };

// The line after the figure `typed` (already in `line`) changed. A typed
// total gives the unit cost back (a line of quantity 0 keeps its cost); a
// free quantity moves the price total only when selling prices are shown.
void Recalculate(LineFigures &line, Typed typed, bool showSellingPrice, const Rounding &r);

// The value a typed figure is stored with.
double RoundTyped(Typed typed, double value, const Rounding &r);

// ---- converted costs -------------------------------------------------------------

struct CurrencyCosts {
    double localCost = 0, localCostDisc = 0, localCostTotal = 0;
    bool operator==(const CurrencyCosts &) const = default;
};

// The costs of a line in the note's currency. Empty when the rate `local`,
// rounded half to even to a whole number, is 0 (no conversion). A cost that
// converts to 0 is stored as 0.01. The discount is the whole line's, so the
// total is quantity x converted cost - converted discount.
std::optional<CurrencyCosts> ConvertCosts(double qty, double cost, double costDisc, double foreign, double local,
                                          const Rounding &r);

// ---- calculated columns ---------------------------------------------------------

// The digits of the shown (always rounded) columns.
struct ShownDigits {
    int rate = -2;   // RatRoundDigits
    int cost = -2;   // CosRoundDigits
    int amount = -2; // AmtRoundDigits
    static ShownDigits FromProgram();
};

struct LineColumns {
    std::optional<double> actualCost;   // empty: quantity and free quantity 0 with a total
    double markUp = 0, markDown = 0;
    std::optional<double> percentage;   // computed only with the other-cost columns
    double profitable = 0;
    double itemDisc = 0;
    double costCalc = 0;
};
LineColumns CalculateLine(const LineFigures &line, bool showOtherCost, const ShownDigits &d, const Rounding &r);

struct HeaderFigures {
    double netTotal = 0;      // S_NETTOTAL
    double costNetTotal = 0;  // S_COSTNETTTL
    double costTtlDisc = 0;   // S_COSTTTLDISC
    double gstAmtI[4] = {0, 0, 0, 0}, gstAmtO[4] = {0, 0, 0, 0};   // groups S Z E O
    double gstTaxI[4] = {0, 0, 0, 0}, gstTaxO[4] = {0, 0, 0, 0};
};
struct HeaderColumns {
    double gstAmtI = 0, gstAmtO = 0, gstTaxI = 0, gstTaxO = 0;
    double profit = 0;
    double percentage = 0;
};
HeaderColumns CalculateHeader(const HeaderFigures &h, const ShownDigits &d);

// The header's "Sub.Total": the lines' totals with their input tax.
double SubTotal(double sumCostTotal, double sumInputTax, const Rounding &r);

// ---- lists and window rules ----------------------------------------------------

// A condition with its bound values.
struct Condition {
    QString sql;
    QVariantList values;
};

struct PurchaseListOptions {
    QString store;
    bool onceOnly = false;          // RETRIEVE_BY_RECEIVING_ONCE_ONLY "T": only orders not received at all
    bool noRecallInvalid = false;   // NO_RECALL_INVALIDATE_DOCUMENT "T": only orders still valid
    bool userLink = false;          // the user has an item link: only their own orders
    QString userCode;
    QDate today;
};
// The purchase orders a note may be taken from.
Condition PurchaseOrderCondition(const PurchaseListOptions &o);

// The line grid takes changes only in the Hold folder (never in Locked),
// with a supplier, not awaiting approval, for a held note (or a locked one
// while stock is posted).
bool LineGridEditable(bool folderSelected, documents::Folder folder, const QString &supplierText,
                      const QString &askApprove, const QString &status, const QString &stockPost);

// Which header fields may change: the supplier, and the purchase-order box
// with its list and "Retrieve Document".
struct HeaderLock {
    bool supplier = true;
    bool purchaseOrder = true;
    bool focusSupplier = true;   // otherwise "Order By" takes the focus
    bool operator==(const HeaderLock &) const = default;
};
HeaderLock LockHeaderFields(bool hasLines, const QString &notAllowChangeSupplier, const QString &purchaseOrder);

// The commands a folder offers.
struct FolderButtons {
    bool work = false;        // line navigator, Update, Erase, purchase button
    bool back = false;        // Back
    bool itemEntry = false;   // "Item Entry Screen"
    bool operator==(const FolderButtons &) const = default;
};
FolderButtons ButtonsOfFolder(documents::Folder folder, const QString &stockPost);

// The print dialog's refusal; empty when it may open.
inline QString PrintRefusal(bool mayPrintAnyStatus, const QString &status)
{
    return documents::PrintRefusal(status, mayPrintAnyStatus);
}
// The approval folder's refusal; empty when it may open.
QString ApprovalRefusal(const QString &status);
// "&Grid Size": the header panel's next height.
int NextHeaderHeight(int current, int recordedStep);

// An amount kept to four decimals exactly.
class Amount4 {
public:
    Amount4() = default;
    static Amount4 FromValue(double value);
    double value() const { return static_cast<double>(m_units) / 10000.0; }
    qint64 units() const { return m_units; }
    bool operator==(const Amount4 &) const = default;

private:
    qint64 m_units = 0;
};

} // namespace receiving
