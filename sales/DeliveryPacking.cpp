#include "DeliveryPacking.h"

#include "SalesPosting.h"
#include "dm_Sales.h"

#include "documents/DocumentWriter.h"
#include "documents/LedgerRules.h"
#include "documents/uni_StockW.h"
#include "platform/db/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/uni_Common.h"
#include "stock/StockLedger.h"

#include <map>

namespace sales {

const QString StoreBlockedText = QStringLiteral("Store [BLOCK] !\n\rPlease check your store status.");
const QString StoreCodeEmptyText = QStringLiteral("Store Code Empty !\r\nPlease key in the store code.");
const QString ReadyPackingQuestion = QStringLiteral("Confirm To Ready Packing ?");

double ReservedQuantity(const QVariant &quantity)
{
    return std::max(0.0, RoundToMode(quantity.toDouble(), -2, RoundNearest));
}

namespace {

QString text(const QVariant &v) { return v.toString().trimmed(); }

double committed(const QVariant &v) { return ReservedQuantity(v); }

QString errorText(const std::exception &e)
{
    const auto *db = dynamic_cast<const db::DbError *>(&e);
    return db ? db->text() : QString::fromUtf8(e.what());
}

// The guards both packing commands share, in their order; the store's block
// is only told.
bool savedWithReference(const documents::EditState &state, bool storeBlocked, const QVariant &refNo)
{
    if (storeBlocked)
        ui::showWarning(StoreBlockedText);
    if (state.headerEditing) {
        ui::showError(documents::SaveDocumentFirstText);
        return false;
    }
    if (state.lineEditing) {
        ui::showError(documents::SaveItemFirstText);
        return false;
    }
    if (text(refNo).isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return false;
    }
    return true;
}

} // namespace

PackingResult ReadyToPack(TdmSalesDocument &dm, const QString &id, const PackingCall &call)
{
    const auto h = db::rows(dm.stk(), "SELECT S_REFNO, S_CUSTOMER, S_STATUS, S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?",
                            {id});
    if (!savedWithReference(call.state, call.storeBlocked, h.empty() ? QVariant() : h.front().at(0)))
        return PackingResult::Refused;
    const db::Row &r = h.front();
    if (text(r.at(1)).isEmpty()) {
        ui::showError(StoreCodeEmptyText);
        return PackingResult::Refused;
    }
    if (call.currentItem.trimmed().isEmpty()) {
        ui::showError(documents::NoItemText);
        return PackingResult::Refused;
    }
    if (text(r.at(2)) != "H" || text(r.at(3)) != "N") {
        ui::showError(AccessDeniedText);
        return PackingResult::Refused;
    }
    if (call.confirm && !ui::confirm(ReadyPackingQuestion))
        return PackingResult::Cancelled;
    try {
        // The state the question was asked on, or nothing: the guarded write
        // holds the header (a write of the document by another user first
        // commits, and the state is then tested on what it left), and the
        // packing state is read under that hold.
        bool moved = false;
        const bool held = documents::WriteDocument(dm, id, dm.ShownStatus(), [&](documents::DocumentWriter &w) {
            const db::Row now = w.Header("S_STATUS, S_SETTLE");
            if (now.size() < 2 || text(now.at(0)) != "H" || text(now.at(1)) != "N")
                return;
            moved = w.SetHeader({{"S_SETTLE", QStringLiteral("R")}, {"S_UPDATE", QDateTime::currentDateTime()}}) == 1;
        });
        if (!held) {
            dm.RefreshDatasets();
            return PackingResult::Changed;
        }
        if (!moved) {
            ui::showError(documents::DocumentChangedText);
            dm.RefreshDatasets();
            return PackingResult::Changed;
        }
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return PackingResult::Failed;
    }
    dm.RefreshDatasets();
    return PackingResult::Done;
}

int ReleaseCommitted(db::Database stk, const QString &id, const QString &store, bool clearMarks,
                     const std::function<void(const QString &)> &logLine)
{
    int released = 0;
    for (const db::Row &l : db::rows(stk,
                                     "SELECT S_PLUCODE, S_LINKCODE, S_PLULINKID, S_FOC FROM STK_SLEDGER"
                                     " WHERE S_ID = ? AND S_SUPPLIER = 'COMMIT' ORDER BY S_SEQNO",
                                     {id})) {
        const double quantity = committed(l.at(3));
        if (quantity != 0)
            stock::AddCommitOut(stk, {store, text(l.at(0)), text(l.at(1)), text(l.at(2))}, -quantity);
        if (logLine)
            logLine("Update Commit out " + text(l.at(0)) + "...");
        ++released;
    }
    // the marks a posted or erased delivery keeps no more: columns its kind
    // declares writable once the document no longer changes
    if (clearMarks)
        documents::WriteAfterPosting(stk, documents::FindKind(QStringLiteral("D"))->kind, id, documents::EveryLine,
                                     {{"S_FOC", 0.0}, {"S_SUPPLIER", QString()}});
    return released;
}

PackingResult SendCommit(TdmSalesDocument &dm, const QString &id, const PackingCall &call, int *marked)
{
    if (marked)
        *marked = 0;
    db::Database stk = dm.stk();
    const auto h = db::rows(stk, "SELECT S_REFNO, S_CUSTOMER, S_STATUS, S_STORE_FROM FROM STK_MLEDGER WHERE S_ID = ?",
                            {id});
    if (!savedWithReference(call.state, call.storeBlocked, h.empty() ? QVariant() : h.front().at(0)))
        return PackingResult::Refused;
    if (text(h.front().at(1)).isEmpty()) {
        ui::showError(CustomerEmptyText);
        return PackingResult::Refused;
    }
    if (call.currentItem.trimmed().isEmpty()) {
        ui::showError(documents::NoItemText);
        return PackingResult::Refused;
    }
    if (text(h.front().at(2)) != "H")
        return PackingResult::Refused;
    const QString store = text(h.front().at(3));
    int reserved = 0;
    try {
        // The guarded write holds the header for the whole command: a posting,
        // a packing or another "Send Commit" of the document waits for this
        // one, and a document no longer held (or in packing) is left alone.
        const bool written = documents::WriteDocument(dm, id, dm.ShownStatus(), [&](documents::DocumentWriter &w) {
            for (const db::Row &l : w.Lines("S_SEQNO, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY",
                                            "COALESCE(S_SUPPLIER, '') = ''")) {
                const double quantity = committed(l.at(4));
                // only the line this write marks is reserved, for what it now keeps
                if (w.SetLines({{"S_SUPPLIER", QStringLiteral("COMMIT")}, {"S_FOC", quantity}},
                               "S_SEQNO = ? AND COALESCE(S_SUPPLIER, '') = ''", {l.at(0)}) != 1)
                    continue;
                if (quantity != 0)
                    stock::AddCommitOut(stk, {store, text(l.at(1)), text(l.at(2)), text(l.at(3))}, quantity,
                                        [] { return 0.0; });
                ++reserved;
            }
        });
        if (!written) {
            dm.RefreshDatasets();
            return PackingResult::Changed;
        }
    } catch (const std::exception &e) {
        dm.RefreshDatasets();
        ui::showError(errorText(e));
        return PackingResult::Failed;
    }
    if (marked)
        *marked = reserved;
    dm.RefreshDatasets();
    return PackingResult::Done;
}

PackingResult RebuildCommitOut(db::Database sys, db::Database stk, const QString &store, const RebuildLog &log,
                               QString *error)
{
    const auto say = [&](const QString &line) {
        if (log.line)
            log.line(line);
    };
    stock::StoreHold mark(sys, store.trimmed());
    QString failure;
    const stock::StoreHold::Outcome taken = mark.take(QStringLiteral("D"), &failure);
    if (taken != stock::StoreHold::Outcome::Taken) {
        if (error)
            *error = taken == stock::StoreHold::Outcome::Busy ? documents::StoreLockedText : failure;
        return PackingResult::Refused;
    }
    PackingResult result = PackingResult::Done;
    try {
        // Every writer of a reservation (Send Commit, a posting, Erase,
        // Cancel, Settlement, Clear All, a line's delete) changes the store's
        // balance row in the transaction that changes its lines or dues. The
        // rebuild reads those lines and dues as of one moment (a snapshot)
        // and then writes every balance row of the store: a writer committed
        // after that moment makes the write conflict and the rebuild fail
        // (to be run again) instead of losing its change, and one that comes
        // later waits for the rebuild.
        db::Transaction tx(stk, db::Isolation::Snapshot);
        // per balance row: what the store's open orders and held reservations hold
        std::map<QString, std::pair<QString, double>> held;   // plulinkid -> (code, quantity)
        for (const db::Row &r : db::rows(stk,
                                         "SELECT L.S_PLULINKID, MAX(L.S_PLUCODE), SUM(L.S_DUEQTY) FROM STK_SLEDGER L"
                                         " JOIN STK_MLEDGER H ON H.S_ID = L.S_ID WHERE H.S_DOCUMENT = 'S'"
                                         " AND H.S_STATUS = 'P' AND COALESCE(H.S_SETTLE, 'N') NOT IN ('Y', 'C')"
                                         " AND H.S_STORE_FROM = ? AND L.S_DUEQTY > 0 GROUP BY L.S_PLULINKID",
                                         {store})) {
            auto &entry = held[text(r.at(0))];
            entry.first = text(r.at(1));
            entry.second += r.at(2).toDouble();
        }
        for (const db::Row &r : db::rows(stk,
                                         "SELECT L.S_PLULINKID, L.S_PLUCODE, L.S_FOC FROM STK_SLEDGER L"
                                         " JOIN STK_MLEDGER H ON H.S_ID = L.S_ID WHERE H.S_DOCUMENT = 'D'"
                                         " AND H.S_STATUS = 'H' AND H.S_STORE_FROM = ? AND L.S_SUPPLIER = 'COMMIT'",
                                         {store})) {
            auto &entry = held[text(r.at(0))];
            entry.first = text(r.at(1));
            entry.second += committed(r.at(2));
        }
        say(QStringLiteral("> CLEAR COMMIT IN"));
        stock::ClearCommitOut(stk, store);
        for (const auto &[plulinkid, entry] : held) {
            if (entry.second != 0)
                stock::AddCommitOut(stk, {store, entry.first, QString(), plulinkid}, entry.second);
            say("> UPDATE COMMIT OUT > " + entry.first);
        }
        tx.commit();
    } catch (const std::exception &e) {
        if (error)
            *error = errorText(e);
        result = PackingResult::Failed;
    }
    const QDateTime now = log.now ? log.now() : QDateTime::currentDateTime();
    say("= END " + now.toString(QStringLiteral("dd-MM-yy hh:mm:ss")));
    return result;
}

} // namespace sales
