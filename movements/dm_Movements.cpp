/*
 * Chains the movement kinds' rules onto the header and line datasets of the base data module. A
 * new handler captures the one it replaces and calls it, so the base's own rules go on running,
 * and a refusal leaves a handler as db::Abort. Line field rules wait for the line table's
 * afterOpen and are attached once. Entries that fill a line from one code silence the quantity's
 * test while they write and report the quantity through QuantityTested, so that the save's
 * repeated test recognises it.
 */
#include "dm_Movements.h"
#include "ReturnRules.h"
#include "SupplierReturnRules.h"

#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <stdexcept>
#include <utility>

using namespace movements;

TdmMovement::TdmMovement(const QString &letter, db::Database sys, db::Database app, db::Database stk)
    : TdmStkMain(letter, sys, app, stk)
{
    const documents::RegisteredKind *registered = documents::FindKind(letter);
    // The hooks are shared with the registered kind, not copied, so the settings and the store
    // list set below are seen by whoever else holds them. The cast gives null when the kind was
    // registered with hooks of another type.
    m_movementHooks = std::dynamic_pointer_cast<MovementHooks>(registered->hooks);
    if (!m_movementHooks)
        throw std::logic_error(("the kind " + letter + " is not a movement document").toStdString());
    m_movementHooks->settings = MovementSettings::FromProgram();
    // Store is read when the list is asked for, so the module's current store is left out even
    // after the user has changed it.
    m_movementHooks->destinationStores = [this] {
        QStringList stores;
        for (const db::Row &row : db::rows(this->sys(), "SELECT M_CODE FROM MAS_STORE WHERE M_CODE <> ? ORDER BY M_CODE",
                                           {Store}))
            stores << row.at(0).toString().trimmed();
        return stores;
    };

    // the supplier-invoice test comes before the header's own save rules
    db::Table &header = tblMLedger();
    header.beforePost = [this, previous = header.beforePost](db::Dataset &ds) {
        const QString refusal =
            SupplierInvoiceRefusal(ds["S_INVOICENO"].asTrimmed(), ds["S_ID"].oldValue().toString());
        // An empty text means no refusal. The earlier handler runs only after this test, so a
        // refused header never reaches the rules chained before it.
        if (!refusal.isEmpty()) {
            ui::showError(refusal);
            throw db::Abort{};
        }
        if (previous)
            previous(ds);
    };
    db::Table &lines = tblSLedger();
    lines.afterOpen = [this, previous = lines.afterOpen](db::Dataset &ds) {
        if (previous)
            previous(ds);
        attachLineFieldRules();
    };
}

void TdmMovement::attachLineFieldRules()
{
    // fields outlive a closing of their table: attached once, the rules
    // would otherwise run once more after every reopening
    if (m_lineRulesAttached)
        return;
    m_lineRulesAttached = true;
    db::Table &lines = tblSLedger();
    db::Field &qty = lines["S_QTY"];
    qty.onValidate = [this, previous = qty.onValidate](db::Field &field) {
        db::Table &l = tblSLedger();
        // the test runs once a change of the quantity: the line's save sets
        // the quantity again, and its warnings were already said
        const std::pair<QString, double> now{l["S_PLULINKID"].asTrimmed(), field.asFloat()};
        // An unset m_testedQty differs from any pair, so the first quantity is tested. With item X
        // accepted at 5, setting 5 again skips the test and 6 runs it; a changed item runs it too.
        // A refused value is not recorded and is tested again next time.
        if (m_testedQty != now) {
            if (!QuantityAccepted(CurrentId, now.first, now.second))
                throw db::Abort{};
            m_testedQty = now;
        }
        if (previous)
            previous(field);
    };
    // what was tested belongs to the line being entered only
    for (std::function<void(db::Dataset &)> *event : {&lines.afterInsert, &lines.afterEdit, &lines.afterPost,
                                                       &lines.afterCancel})
        *event = [this, previous = *event](db::Dataset &ds) {
            // Without this, 5 of item X accepted on one line would let 5 of the same item on the
            // next line pass untested.
            m_testedQty.reset();
            if (previous)
                previous(ds);
        };
    db::Field &code = lines["S_PLUCODE"];
    code.onChange = [this, previous = code.onChange](db::Field &field) {
        if (previous)
            previous(field);
        db::Table &l = tblSLedger();
        if (ItemChangeRefused(l.state() == db::Dataset::State::Edit, l["S_PLULINKID"].asTrimmed()))
            throw db::Abort{};
    };
}

bool TdmMovement::QuantityAccepted(const QString &id, const QString &plulinkid, double qty) const
{
    if (!Settings().promptQtyNotEnough)
        return true;
    // only the adjustment's test looks at the sub-document
    const QString subDocument = description().onHand == OnHandCheck::Reductions ? Header(id).subDocument : QString();
    return movements::QuantityAccepted(description(), Settings(), stk(), app(), Store, plulinkid, subDocument, qty);
}

QString TdmMovement::SupplierInvoiceRefusal(const QString &invoiceNo, const QString &currentId) const
{
    return movements::SupplierInvoiceRefusal(description(), Settings(), stk(), invoiceNo, currentId);
}

bool TdmMovement::ItemChangeRefused(bool lineEditing, const QString &plulinkid) const
{
    // The serial look-up stands last because it needs the database: it is reached only for a kind
    // that refuses such changes, on a line in edit that already has an item key.
    if (!description().refusesSerialItemChange || !lineEditing || plulinkid.isEmpty() ||
        !IsSerialItem(app(), plulinkid))
        return false;
    ui::showError(SerialChangeDeniedText);
    return true;
}

QString TdmMovement::HeaderEditDenied(documents::Folder folder, const QString &id,
                                      const QString &currentLineStatus) const
{
    // The result is the text to show; an empty one permits the edit. Outside the Hold folder the
    // statuses are not looked at.
    if (folder != documents::Folder::Hold)
        return documents::InvalidFolderText;
    const QString status = Header(id).status;
    if (status == "H" || (description().editAllowsLockedLine && currentLineStatus == "L"))
        return QString();
    if (!description().editAllowsLockedLine && (status == "T" || status == "L"))
        return QString();
    return documents::OnlyHoldText;
}

TdmProduction::TdmProduction(db::Database sys, db::Database app, db::Database stk) : TdmMovement("C", sys, app, stk)
{
    // the code's rule, once the line fields exist (they stay across reopening)
    db::Table &lines = tblSLedger();
    // The flag is held by a shared_ptr because a std::function may be copied: the copies share one
    // flag, so the rule is chained once whichever copy runs.
    lines.afterOpen = [this, previous = lines.afterOpen, attached = std::make_shared<bool>(false)](db::Dataset &ds) {
        if (previous)
            previous(ds);
        if (!*attached) {
            *attached = true;
            attachPackageEntry();
        }
    };
}

void TdmProduction::attachPackageEntry()
{
    // A code keyed into a line must be a countable package at the cell
    // looked for; a refusal keeps the field's previous value.
    db::Field &code = tblSLedger()["S_PLUCODE"];
    code.onValidate = [this, previous = code.onValidate](db::Field &field) {
        if (previous)
            previous(field);
        const QString typed = field.asTrimmed();
        // takePackage may write S_PLUCODE itself, which brings control back here; the flag stops
        // that second entry. An emptied code is let through without a look-up.
        if (m_enteringPackage || typed.isEmpty())
            return;
        const auto [row, col] = keyedPosition ? keyedPosition() : std::pair<int, int>{0, 0};
        const PackageEntry entry =
            KeyedPackage(app(), stk(), Store, Settings(), typed, row, col, NOT_ALLOW_KEY_INACTIVE_ITEM == "T");
        if (!entry.accepted)
            throw db::Abort{};
        takePackage(entry, false);
    };
}

bool TdmProduction::PackagePicked(const QString &plulinkid)
{
    db::Table &lines = tblSLedger();
    const PackageEntry entry =
        PickedPackage(app(), stk(), Store, Settings(), plulinkid, NOT_ALLOW_KEY_INACTIVE_ITEM == "T");
    if (!entry.accepted) {
        if (lines.inEditMode())
            lines.cancel();
        return false;
    }
    // Editing starts before takePackage because afterEdit clears m_testedQty; the other order
    // would forget the quantity that takePackage records.
    if (!lines.inEditMode())
        lines.edit();
    takePackage(entry, true);
    return true;
}

// Needs the line in edit or insert state. The quantity rule and the flag are put back on both ways
// out, since a rule left off after a failed write would leave later quantities untested.
void TdmProduction::takePackage(const PackageEntry &entry, bool withCode)
{
    db::Table &lines = tblSLedger();
    db::Field &qty = lines["S_QTY"];
    const auto qtyRule = qty.onValidate;
    qty.onValidate = nullptr;
    m_enteringPackage = true;
    try {
        if (withCode)
            lines["S_PLUCODE"].setValue(entry.plucode);
        lines["S_LINKCODE"].setValue(entry.linkcode);
        lines["S_PLULINKID"].setValue(entry.plulinkid);
        qty.setValue(entry.qty);
        // the package rule tested its parts at this quantity
        QuantityTested(entry.plulinkid, entry.qty);
    } catch (...) {
        qty.onValidate = qtyRule;
        m_enteringPackage = false;
        throw;
    }
    qty.onValidate = qtyRule;
    m_enteringPackage = false;
}

TdmReturn::TdmReturn(db::Database sys, db::Database app, db::Database stk) : TdmMovement("E", sys, app, stk)
{
    // The switch is read through the lambda at each use, so settings given later through
    // SetSettings, as the window does after this constructor, are followed.
    AddReturnLineFigures(tblSLedger(), [this] { return Settings().showOtherCost; });
}

TdmSupplierReturn::TdmSupplierReturn(db::Database sys, db::Database app, db::Database stk)
    : TdmMovement("N", sys, app, stk)
{
    AddReturnLineFigures(tblSLedger(), [this] { return Settings().showOtherCost; });
    db::Table &header = tblMLedger();
    header.beforePost = [this, previous = header.beforePost](db::Dataset &ds) {
        if (previous)
            previous(ds);
        // Both sides are trimmed, so a difference in padding alone is no change of supplier. An
        // Abort from the earlier handler leaves before the flag is set.
        m_supplierChanged = ds["S_SUPPLIER"].asTrimmed() != ds["S_SUPPLIER"].oldValue().toString().trimmed();
    };
    // a save that changed the supplier carries it onto the lines in the
    // save's own transaction
    auto &ledger = static_cast<documents::LedgerTable &>(header);
    // Reads the flag that beforePost has just set and leaves its own result for afterPost.
    // Anything but an update, or an update with the supplier unchanged, takes the ordinary write;
    // otherwise SaveHeaderWithSupplier gets that write as a callback.
    ledger.aroundWrite = [this, saveHeader = ledger.aroundWrite](documents::LedgerTable::Write kind,
                                                                 const std::function<void()> &write) {
        if (kind != documents::LedgerTable::Write::Update || !m_supplierChanged) {
            saveHeader(kind, write);
            return;
        }
        m_linesTookSupplier = SaveHeaderWithSupplier(*this, [&] { saveHeader(kind, write); });
    };
    header.afterPost = [this, previous = header.afterPost](db::Dataset &ds) {
        if (previous)
            previous(ds);
        m_supplierChanged = false;
        // The exchange clears the flag even when the lines are closed, so it cannot cause a
        // refresh after a later save. Open lines are read again because the save changed their
        // rows in the database.
        if (std::exchange(m_linesTookSupplier, false) && tblSLedger().active())
            tblSLedger().refresh();
    };
    // the line rules, once the line fields exist (they stay across reopening)
    db::Table &lines = tblSLedger();
    lines.afterOpen = [this, previous = lines.afterOpen, attached = std::make_shared<bool>(false)](db::Dataset &ds) {
        if (previous)
            previous(ds);
        if (!*attached) {
            *attached = true;
            AttachReturnLineRules(static_cast<db::Table &>(ds));
            attachItemEntry();
        }
    };
}

void TdmSupplierReturn::attachItemEntry()
{
    // A SKU code typed into a line brings the item's codes, quantity 1, its
    // cost and tax; a code refused keeps the field's previous value.
    db::Table &lines = tblSLedger();
    db::Field &code = lines["S_PLUCODE"];
    code.onValidate = [this, previous = code.onValidate](db::Field &field) {
        if (previous)
            previous(field);
        const QString typed = field.asTrimmed();
        if (m_enteringItem || typed.isEmpty())
            return;
        const ReturnItemEntry entry = EnterSupplierReturnItem(*this, CurrentId, typed, 0, 0, QString(), ItemWithLpCost);
        if (entry.outcome != ReturnItemEntry::Outcome::Accepted)
            throw db::Abort{};
        db::Dataset &l = field.dataset();
        m_enteringItem = true;
        // the quantity was tested by the entry: its own test stays silent
        db::Field &qty = l["S_QTY"];
        const auto qtyRule = qty.onValidate;
        qty.onValidate = nullptr;
        try {
            l["S_LINKCODE"].setValue(entry.line.linkcode);
            l["S_PLULINKID"].setValue(entry.line.plulinkid);
            l["S_BARCODE"].setValue(entry.line.barcode);
            l["S_COST"].setValue(entry.line.cost);
            // The quantity follows the codes and the cost, so a change handler on it finds them
            // already in the line.
            qty.setValue(entry.line.qty);
            QuantityTested(entry.line.plulinkid, entry.line.qty);
            for (const auto &[column, value] : entry.line.values)
                if (db::Field *f = l.findField(column))
                    f->setValue(value);
        } catch (...) {
            qty.onValidate = qtyRule;
            m_enteringItem = false;
            throw;
        }
        qty.onValidate = qtyRule;
        m_enteringItem = false;
    };
}
