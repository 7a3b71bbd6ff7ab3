/*
 * Moves the quantities of a held receiving note into the stock balances' in-transit figure, or
 * takes them out again, and logs each completed move. A window command saves pending header edits
 * and calls RunTransit, which checks the note, opens the transaction and lets WriteTransit do the
 * writing. Posting reaches WriteTransit directly through a registered step and supplies its own
 * transaction. The note's S_TRANSIT flag ties both paths together: it decides whether a move may
 * happen, and it changes together with the balances and the log. The registration functions must
 * run before the menu commands can find their handlers.
 */
#include "ReceivingTransit.h"

#include "ReceivingPostingSteps.h"
#include "ReceivingRetrieval.h"
#include "dlg_TransitLog.h"
#include "frm_Receiving.h"

#include "documents/DocumentPosting.h"
#include "documents/DocumentWriter.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "purchasing/PurchaseRules.h"
#include "shell/Session.h"
#include "shell/dlg_SmallWindows.h"
#include "stock/StockTransit.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <cmath>
#include <stdexcept>

namespace receiving {

// These two texts are stored in S_ACTION and matched exactly by TransitLog's filter, so changing
// one would stop the filter from finding rows already written.
const QString SendTransitAction = QStringLiteral("SEND TRANSIT");
const QString ReverseTransitAction = QStringLiteral("REVERSE TRANSIT");
const QString UserAccessDeniedText = QStringLiteral("User access denied !");

QString TransitStatementText(TransitMove move, const QString &store, const QString &plulinkid, double qty)
{
    // only shown: the stock ledger writes the balance rows
    const QString balances = QStringLiteral("STK_MOVEMENT");
    // Fifteen significant digits keep a quantity such as 12.5 readable as typed, without binary
    // rounding noise.
    return ("UPDATE " + balances + " SET S_TRANSIT_IN=S_TRANSIT_IN" + (move == TransitMove::Send ? "+" : "-") +
            QString::number(qty, 'g', 15) + " WHERE S_STORE=" + db::quoted(store.trimmed()) +
            " AND S_PLULINKID=" + db::quoted(plulinkid.trimmed()))
        .trimmed();
}

// Writes one move inside the caller's transaction and never commits it. Returns false when the
// flag was already in the target state; in that case lines, balances and log stay untouched.
bool WriteTransit(db::Database stk, const QString &id, TransitMove move, const QString &expectedStatus,
                  const QString &user, const QDate &today, bool keepTypedExpiry,
                  const std::function<double(const QString &plulinkid)> &unitCost,
                  const std::function<void(const QString &)> &statement)
{
    const documents::RegisteredKind *note = documents::FindKind(QStringLiteral("R"));
    if (!note)
        throw std::logic_error("the receiving note is not registered");
    const bool send = move == TransitMove::Send;
    // A missing flag counts as not in transit: the send condition turns NULL into F, while the
    // reverse condition simply does not match NULL.
    const QString flag = send ? QStringLiteral("T") : QStringLiteral("F");
    // The flag changes only from the state the move starts from, so of two
    // users pressing the same button one moves the quantities.
    const QString from = send ? QStringLiteral("COALESCE(S_TRANSIT, 'F') <> 'T'") : QStringLiteral("S_TRANSIT = 'T'");
    const QDateTime stamp(today, QTime(0, 0));
    bool moved = false;
    // the note still has the status its window showed (held, or the
    // status a posting starts from), tested in the caller's transaction
    documents::WriteDocument(
        stk, note->kind, id, expectedStatus,
        [&](documents::DocumentWriter &w) {
            // The header flag is changed first because its row count decides whether this call
            // owns the move. Zero rows means the quantities must not be moved a second time.
            if (w.SetRows(note->kind.headerTable, {{"S_TRANSIT", flag}, {"S_TRANSITDATE", stamp}}, from) == 0)
                return;
            documents::ColumnValues lines{{"S_TRANSIT", flag}};
            // Only sending stamps the lines, so after a reversal they keep the day they were sent,
            // while the header carries the day of the reversal.
            if (send)
                lines.push_back({"S_TRANSITDATE", stamp});
            // Without an expiry column a line's expiry is its document's date,
            // so a date changed after the lines were keyed reaches them here;
            // dates typed in the column stay for the posting to carry into the items.
            if (!keepTypedExpiry)
                lines.push_back({"S_EXPIRED", w.Header("S_DATE").at(0)});
            w.SetLines(lines);
            for (const db::Row &l : w.Lines("S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY")) {
                // The key columns follow the order of the select list above; changing one without
                // the other would address the wrong balance.
                const stock::BalanceKey key{l.at(0).toString(), l.at(1).toString(), l.at(2).toString(),
                                            l.at(3).toString()};
                const double qty = l.at(4).toDouble();
                if (statement)
                    statement(TransitStatementText(move, key.store, key.plulinkid, qty));
                // The cost lookup matters only when sending and yields 0 if the caller gave none.
                // Reversing takes the same line quantity off and needs no cost.
                if (send)
                    stock::AddTransitIn(stk, key, qty, [&] { return unitCost ? unitCost(key.plulinkid) : 0.0; });
                else
                    stock::TakeTransitIn(stk, key, qty);
            }
            const db::Row r = w.Header("S_STORE_FROM, S_SUPPLIER, S_DOCUMENT, S_REFNO, S_DATE, S_INVOICENO, S_QTY,"
                                       " S_COSTNETTTL, S_STATUS, S_REMARK");
            // The log row belongs to the same transaction as the balances, so a rollback removes
            // both. The quantity is logged as a whole number, 12.5 as 13, although the balances
            // moved by the exact figure. S_DATETIME is not supplied here, so the table has to fill
            // it for TransitLog to find the row.
            db::exec(stk,
                     "INSERT INTO STK_TRANSIT_LOG (S_ID, S_STORE_FROM, S_SUPPLIER, S_DOCUMENT, S_REFNO, S_DATE,"
                     " S_INVOICENO, S_QTY, S_TOTAL, S_STATUS, S_REMARK, S_ACTION, S_USER_POST)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {id, r.at(0), r.at(1), r.at(2), r.at(3), r.at(4), r.at(5), std::round(r.at(6).toDouble()),
                      r.at(7).toDouble(), r.at(8), r.at(9), send ? SendTransitAction : ReverseTransitAction, user});
            moved = true;
        },
        true);
    return moved;
}

// Runs a move for the window, with its checks and its own transaction. Missing rights, reference
// or supplier are shown to the user; a note that is gone, not held or already in the wanted state
// just returns false. True means that the move was committed.
bool RunTransit(TdmReceiving &dm, const QString &id, TransitMove move, bool mayReverse,
                const std::function<void(const QString &)> &statement)
{
    if (dm.Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return false;
    }
    if (move == TransitMove::Reverse && !mayReverse) {
        ui::showError(UserAccessDeniedText);
        return false;
    }
    const std::vector<db::Row> h = db::rows(
        dm.stk(), "SELECT S_STATUS, S_TRANSIT, S_REFNO, S_SUPPLIER FROM STK_MLEDGER WHERE S_ID = ?", {id});
    if (h.empty() || h.front().at(0).toString().trimmed() != "H")
        return false;
    const bool inTransit = h.front().at(1).toString().trimmed() == "T";
    // Sending needs a note outside transit and reversing one inside it. Equal values mean there is
    // nothing to do: a note in transit gives true == true for a send.
    if (inTransit == (move == TransitMove::Send))
        return false;
    if (h.front().at(2).toString().trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return false;
    }
    const QString supplier = h.front().at(3).toString().trimmed();
    if (supplier.isEmpty() || !db::exists(dm.app(), "SELECT 1 FROM MAS_SUPPLIER WHERE M_CODE = ?", {supplier})) {
        ui::showError(purchasing::SupplierEmptyText);
        return false;
    }
    // Item costs come from the application database, while the transaction below covers the stock
    // database only.
    const auto unitCost = [&dm](const QString &plulinkid) {
        return db::scalar(dm.app(), "SELECT M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toDouble();
    };
    db::Transaction tx(dm.stk());
    // The status passed is the one the window showed, not the one just read, so a change by
    // another user since then is noticed. The checks above ran outside the transaction, which is
    // why WriteTransit tests status and flag again.
    const bool done = WriteTransit(dm.stk(), id, move, dm.ShownStatusOf(id), CurrentSession().UserCode(),
                                   QDate::currentDate(), dm.Settings().showExpired, unitCost, statement);
    tx.commit();
    return done;
}

std::vector<TransitLogRow> TransitLog(db::Database stk, const QDate &from, const QDate &to, const QString &user,
                                      const QString &action)
{
    QString sql = QStringLiteral(
        "SELECT S_DATETIME, S_USER_POST, S_ACTION, S_ID, S_STORE_FROM, S_SUPPLIER, S_REFNO, S_DATE, S_INVOICENO,"
        " S_QTY, S_TOTAL, S_REMARK FROM STK_TRANSIT_LOG WHERE S_DOCUMENT = 'R' AND S_DATETIME >= ?"
        " AND S_DATETIME < ?");
    // The upper bound is midnight after the last day and is excluded, so both days count in full:
    // 1 to 3 March reads everything before 4 March 00:00.
    QVariantList values{QDateTime(from, QTime(0, 0)), QDateTime(to.addDays(1), QTime(0, 0))};
    if (!user.trimmed().isEmpty()) {
        sql += " AND S_USER_POST = ?";
        values << user.trimmed();
    }
    if (!action.isEmpty()) {
        sql += " AND S_ACTION = ?";
        values << action;
    }
    std::vector<TransitLogRow> rows;
    // Sorting by note first keeps the sends and reversals of one note together, in time order. The
    // row is filled by position from the select list, so the two must change together.
    for (const db::Row &r : db::rows(stk, sql + " ORDER BY S_ID, S_DATETIME", values))
        rows.push_back({r.at(0).toDateTime(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                        r.at(4).toString(), r.at(5).toString(), r.at(6).toString(), r.at(7).toDate(),
                        r.at(8).toString(), r.at(9).toDouble(), r.at(10).toDouble(), r.at(11).toString()});
    return rows;
}

namespace {

void runFromWindow(TfrmReceiving &form, TransitMove move)
{
    TdmReceiving &dm = form.dmReceiving();
    // RunTransit reads the note from the database, so header edits still open in the window must
    // be stored before it looks.
    if (dm.tblMLedger().inEditMode() && !dm.Settings().readOnly)
        dm.tblMLedger().post();
    if (!form.IsSaved() || dm.CurrentId.isEmpty())
        return;
    // each balance statement shows in a running log while the move goes on
    QPointer<TdlgMemoLog> log;
    const auto statement = [&form, &log](const QString &text) {
        // The log window is created with the first statement, so a refused move opens none.
        // QPointer turns null if the window is destroyed meanwhile, and the next statement then
        // opens a new one.
        if (!log)
            log = new TdlgMemoLog(&form);
        log->AddLine(text);
    };
    bool moved = false;
    try {
        moved = RunTransit(dm, dm.CurrentId, move, CurrentSession().HasAccess(ReverseTransitCode), statement);
    } catch (...) {
        // The log must close on a failure too; the exception then goes on to the caller.
        if (log)
            log->close();
        throw;
    }
    if (log)
        log->close();
    // The move wrote past the window's datasets, so they are reloaded before the header view and
    // the line grid's editability are worked out from them.
    if (moved) {
        dm.RefreshDatasets();
        form.RefreshHeaderView();
        form.ApplyLineGridEditability();
    }
}

} // namespace

void RegisterTransit()
{
    // Posting takes a note out of transit through this step, without RunTransit's checks and
    // messages. The status is the one the posting expects, and the ignored result means a note not
    // in transit is simply left as it is.
    RegisteredPostingSteps().reverseTransit = [](db::Database stk, const QString &id, const QString &status,
                                                 const QString &user, bool keepTypedExpiry) {
        WriteTransit(stk, id, TransitMove::Reverse, status, user, QDate::currentDate(), keepTypedExpiry);
    };
    RegisterWindowCommand("SendTransit", [](TfrmReceiving &form) { runFromWindow(form, TransitMove::Send); });
    RegisterWindowCommand("ReverseTransit", [](TfrmReceiving &form) { runFromWindow(form, TransitMove::Reverse); });
}

void RegisterTransitAndRetrieval()
{
    RegisterTransit();
    RegisterPurchaseRetrieval();
}

void InstallTransitCommands(TfrmReceiving &form)
{
    QMenu *menu = form.Process1;
    menu->addSeparator();
    QAction *send = menu->addAction("Send Transit");
    send->setObjectName("SendTransit1");
    QAction *reverse = menu->addAction("Reverse Transit");
    reverse->setObjectName("ReverseTransit1");
    QAction *log = menu->addAction("Transit Log");
    log->setObjectName("TransitLog1");
    // The command names must match those given in RegisterTransit. Passing the form as context
    // ends the connections with it, so the captured reference cannot outlive the form.
    QObject::connect(send, &QAction::triggered, &form, [&form] { form.RunCommand("SendTransit"); });
    QObject::connect(reverse, &QAction::triggered, &form, [&form] { form.RunCommand("ReverseTransit"); });
    QObject::connect(log, &QAction::triggered, &form, [&form] {
        // The log dialog only needs the two databases and is opened here directly instead of
        // through a registered window command.
        ui::RunGuarded([&form] {
            TdlgTransitLog dialog(form.dmReceiving().stk(), form.dmReceiving().app(), &form);
            dialog.exec();
        });
    });
}

} // namespace receiving
