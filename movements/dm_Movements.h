#pragma once
// The data modules of the five movement documents: the ledger model of the
// base with the kind's rules attached to its datasets. Other dialogs reach
// the open one through the registry of open documents by its letter.
#include "MovementHooks.h"
#include "Production.h"

#include "documents/dm_StkMain.h"

#include <functional>
#include <optional>
#include <utility>

class TdmMovement : public TdmStkMain {
public:
    TdmMovement(const QString &letter, db::Database sys, db::Database app, db::Database stk);

    const movements::MovementDescription &description() const { return m_movementHooks->description(); }
    // The switches read when the window opens (also given to the kind's hooks).
    const movements::MovementSettings &Settings() const { return m_movementHooks->settings; }
    void SetSettings(const movements::MovementSettings &settings) { m_movementHooks->settings = settings; }

    // The on-hand test of a quantity for an item of the open document;
    // shows its warnings, false when refused.
    bool QuantityAccepted(const QString &id, const QString &plulinkid, double qty) const;
    // The supplier-invoice test of a header save (empty: the save goes on).
    QString SupplierInvoiceRefusal(const QString &invoiceNo, const QString &currentId) const;
    // An edited line may not take a serial-tracked item: shows the refusal
    // and gives true when refused.
    bool ItemChangeRefused(bool lineEditing, const QString &plulinkid) const;
    // Header edits: only in the Hold folder; a kind that allows it also for
    // a document whose current line is locked.
    QString HeaderEditDenied(documents::Folder folder, const QString &id, const QString &currentLineStatus) const;

protected:
    // An entry that tested the current line's quantity itself (with the
    // quantity's own test kept silent) says so here, so that the line's save
    // setting the same quantity again does not warn a second time.
    void QuantityTested(const QString &plulinkid, double qty) { m_testedQty = std::pair{plulinkid.trimmed(), qty}; }

private:
    void attachLineFieldRules();
    bool m_lineRulesAttached = false;
    std::shared_ptr<movements::MovementHooks> m_movementHooks;
    // The item and quantity of the line being entered that the on-hand test
    // last let through; forgotten as a line's edit begins or ends.
    std::optional<std::pair<QString, double>> m_testedQty;
};

class TdmAdjustment : public TdmMovement {
public:
    TdmAdjustment(db::Database sys, db::Database app, db::Database stk) : TdmMovement("A", sys, app, stk) {}
};

// Production: a line takes a countable package only, keyed or picked, its
// parts checked against the store at one unit.
class TdmProduction : public TdmMovement {
public:
    TdmProduction(db::Database sys, db::Database app, db::Database stk);

    // The attribute-size cell a keyed code is looked for at: the row picked
    // from the item list, (0, 0) otherwise (unset: always (0, 0)).
    std::function<std::pair<int, int>()> keyedPosition;
    // A package picked from the item list (its key): the current line takes
    // it with quantity 1. A refusal (shown) cancels the line's edit; false then.
    bool PackagePicked(const QString &plulinkid);

private:
    void attachPackageEntry();
    // Writes the package into the current line, the code's own rule and the
    // quantity's test kept silent (the entry checked at one unit).
    void takePackage(const movements::PackageEntry &entry, bool withCode);
    bool m_enteringPackage = false;
};

// The return outwards: its lines' depreciation figures.
class TdmReturn : public TdmMovement {
public:
    TdmReturn(db::Database sys, db::Database app, db::Database stk);
};

// The supplier return note: the return's line arithmetic on its lines, and
// a supplier changed in a saved header carried onto the lines.
class TdmSupplierReturn : public TdmMovement {
public:
    TdmSupplierReturn(db::Database sys, db::Database app, db::Database stk);

    // The window's "Item w/ LP COST" box for items typed into a line
    // (unset: the installation's setting).
    std::optional<bool> ItemWithLpCost;

private:
    void attachItemEntry();
    bool m_supplierChanged = false;
    bool m_linesTookSupplier = false;   // the save's lines took the new supplier
    bool m_enteringItem = false;
};

class TdmTransferOut : public TdmMovement {
public:
    TdmTransferOut(db::Database sys, db::Database app, db::Database stk) : TdmMovement("O", sys, app, stk) {}
};
