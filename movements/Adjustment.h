#pragma once
// The stock adjustment's own rules: the reason list, the values an item
// brings to a line, the store's available quantity, one reason for all
// lines, the workbook import, the price rows' margins after a new unit cost,
// and the posting hooks (the reason and serial checks, the movement of one
// line, the item writes of an average-cost adjustment).
#include "MovementRules.h"
#include "MovementHooks.h"
#include "Production.h"

#include "documents/ExcelDoc.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <QHash>
#include <functional>
#include <memory>

namespace stock {
class BalanceMoves;
}

class TdmStkMain;
class TdmMovement;

namespace movements {

extern const QString ReasonEmptyText;       // "Reason found empty."
extern const QString SerialNumberErrorText; // "Serial Number Error !"
extern const QString AdjustReasonList;      // "ADJUST"

// Whether a sub-document code moves average costs ("AC") rather than quantities.
bool IsAverageCostAdjustment(const QString &subDocument);
// The store's "WH.COST" flag (its M_LOCALCOST "T"): quantity lines valued at
// the item's warehouse cost.
bool StoreWarehouseCost(db::Database sys, const QString &store);

// ---- reasons --------------------------------------------------------------

// The "ADJUST" reasons of MAS_REASON in a table with their rules attached: a
// new reason belongs to the list; one saved with an empty text is dropped
// without a word; saves and deletes are written to the stock log under the
// caption given.
std::unique_ptr<db::Table> OpenReasonTable(db::Database app, const QString &user, const QString &caption);
// The texts of the list, in order.
QStringList Reasons(db::Database app, const QString &list = AdjustReasonList);

// True when every line of the document has a reason. A reason never set
// counts as empty. A database error shows its text and gives false.
bool ReasonsComplete(db::Database stk, const QString &id);

// Gives every line of a held document the reason (possibly empty), outside
// any posting. False (nothing written) when the document is not on hold
// (as the window shows it, and again inside the write, where a document
// posted meanwhile is refused with the ledger's text) or something is being
// edited; a database error is shown and gives false.
bool ReasonToAllLines(TdmStkMain &doc, const QString &id, const QString &status, bool editing,
                      const QString &reason);

// ---- item entry -----------------------------------------------------------

// The store's balance less its transit-out quantity (0 without a row).
double StoreAvailableQty(db::Database stk, const QString &store, const QString &plucode, const QString &linkcode);
// The store's available quantities of several items at once (key: plu code
// + "\t" + link code), read when the lines are read, so the lines' grid
// asks nothing per row.
QHash<QString, double> StoreAvailableQtys(db::Database stk, const QString &store, const QString &id);

// What an item brings to a new adjustment line.
struct AdjustmentItemEntry {
    QString plucode, linkcode, plulinkid, barcode;
    double qty = 0;
    double avgCost = 0;      // the store's average cost, at the cost digits
    double cost = 0;         // "Adjust To"
    double sentQty = 0;      // the store's balance ("Balance Qty")
    bool setsSentQty = true; // an average-cost line leaves it
    QString refusal;         // a text to show; the line takes nothing
};
// An item keyed (or imported) at an attribute-size position: its code must
// exist at that position and be active when inactive items are refused.
// warehouseCost: the store's "WH.COST" flag (an adjustment by quantity is
// valued at the item's M_LOCALCOST).
// linkCondition: the user's item links ("\r\nand M_Brand In (...)"), empty
// for none; an item outside them is not found.
AdjustmentItemEntry KeyedItem(db::Database app, db::Database stk, const QString &store, const QString &subDocument,
                    const QString &plucode, int csRow, int csCol, bool warehouseCost, bool refuseInactive,
                    const QString &linkCondition = QString());
// An item picked from the lookup list (its extra barcode, if any, wins).
AdjustmentItemEntry PickedItem(db::Database app, db::Database stk, const QString &store, const QString &subDocument,
                     const QString &plulinkid, const QString &pickedBarcode, bool refuseInactive);

// A line's calculated values: the new balance and the line's value.
struct LineFigures {
    double newBalance = 0;
    double totalCost = 0;
};
LineFigures Figures(double sentQty, double qty, double avgCost, double cost, bool warehouseCost);

// The colour-size parent a typed code names (its family has a layout):
// the entry opens the family's matrix instead.
bool IsAttributeSizeParentCode(db::Database app, const QString &plucode);

// The adjustment's entry on the open adjustment's lines: a typed code and a
// code picked from the item list fill the line with what the item brings,
// and the grid's new balance, store balance ("WH/BAL") and value are worked
// out from figures read once per document. Each rule chains to the handler
// the data module had.
class AdjustmentLineEntry {
public:
    // Attaches to the module's lines (now, or when they are first opened).
    explicit AdjustmentLineEntry(TdmMovement &dm);
    AdjustmentLineEntry(const AdjustmentLineEntry &) = delete;
    AdjustmentLineEntry &operator=(const AdjustmentLineEntry &) = delete;

    // Whether the code being entered was just picked from the list, and the
    // attribute-size position of the picked row.
    std::function<bool()> pickedFromList;
    std::function<std::pair<int, int>()> pickedPosition;
    // Opens the attribute-size matrix of a family's parent code.
    std::function<void(const QString &code)> openMatrix;

    // The item list closed on a row (its item key and extra barcode): the
    // current line takes the item. False when refused (the line's edit is
    // then cancelled).
    bool ItemPicked(const QString &plulinkid, const QString &barcode);
    // The item list closed without a pick: the line's edit is cancelled.
    void NothingPicked();
    // The figures read for the grid are read again at the next look.
    void ResetFigures();

private:
    void attach();
    void fill(const AdjustmentItemEntry &entry, bool withCode);
    double available(const QString &id, const QString &plucode, const QString &linkcode);
    bool warehouseCost();
    QString subDocument() const;

    TdmMovement &m_dm;
    bool m_filling = false;
    QString m_figuresOf;   // document and store whose balances m_available holds
    QHash<QString, double> m_available;
    QString m_costStore;   // the store whose "WH.COST" flag m_warehouseCost holds
    bool m_warehouseCost = false;
};

// ---- workbook import ----------------------------------------------------------

struct ImportOutcome {
    int added = 0;
    int skipped = 0;        // rows whose code no item has
    QString stoppedAt;      // the row text whose value was not a number; empty when none
};
// Adds a line for each row (field 1 the item code, field 2 the quantity, or
// the cost to adjust to for an average-cost document); rows whose code no
// item has are skipped; the import stops at the first value that is not a
// number (the lines before it are kept). The header total is worked out
// once. Shows "Not Found !\r\nReference No. not exist." for a header
// without a number, and the conversion error.
ImportOutcome ImportAdjustmentRows(TdmStkMain &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                                   bool warehouseCost, const std::function<void(int percent)> &progress = {});

// ---- price rows -----------------------------------------------------------------

// One price row's margins against a unit cost: Cost = unit cost x M_QTY
// (cost digits, always rounded), profit = price - Cost, mark-up and
// mark-down in percent; a Cost of 0 gives both margins 0, a price of 0 a
// mark-down of 0.
struct PriceMargins {
    double cost = 0, profit = 0, markUp = 0, markDown = 0;
};
PriceMargins MarginsAt(double unitCost, double rowQty, double price);
// Recomputes every price row of the item against its new unit cost, on the
// connection given (inside the caller's transaction).
void FollowUnitCost(db::Database app, const QString &plulinkid, double unitCost);

// ---- posting ----------------------------------------------------------------------

class AdjustmentHooks : public MovementHooks {
public:
    using MovementHooks::MovementHooks;
    bool checkBeforePosting(const documents::LedgerHeader &header, db::Database stk) override;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override;
    documents::SerialRule serialRule(const documents::LedgerHeader &header, bool stockIn) const override;
    // The serial numbers of a quantity adjustment's lines (SERIAL_NUMBER "T").
    bool checkItemsBeforePosting(const documents::LedgerHeader &header, db::Database app,
                                 db::Database stk) override;
    // Runs the balance moves the lines held back (before the commit).
    void afterPostingLines(documents::PostingContext &context, bool posts) override;

    // Where the serial check keeps its work table; the program's log folder
    // when empty.
    QString serialWorkFolder;

private:
    struct Item {
        QString type, serial, costEffect;
        double unitCost = 0;
    };
    // What the lines of one posting need of the item master, read once.
    struct Cache {
        QHash<QString, Item> items;
        QHash<QString, std::vector<PackageComponent>> components;
        QHash<int, QStringList> serials;   // by line number
        // the lines' balance increments, several rows a statement
        std::shared_ptr<stock::BalanceMoves> moves;
    };
    // The posting's cache, read at its first line and kept in its context.
    std::shared_ptr<const Cache> cacheFor(documents::PostingContext &context);
};

} // namespace movements
