/*
 * Builds the filter for the order list, marks quantities on purchase order lines and copies the
 * marked lines into a receiving note. S_SELQTY on the order lines is the shared state:
 * SelectAllDue sets it, SetContainerDescription and the two Write functions work on lines that
 * carry it, and ClearSelections puts it back to 0. Marks are written order by order through
 * eachOrder. Both Write functions read through selectedLines and leave the building of note lines
 * to writeLines; neither calls ClearSelections, so that remains a step for the caller.
 */
#include "InvoiceRetrieval.h"

#include "documents/DocumentWriter.h"
#include "documents/dm_StkMain.h"
#include "purchasing/PurchaseKind.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/uni_Common.h"

namespace receiving {

const QString OrderNotFoundText = QStringLiteral("Purchase Order Not Found.\n\r -> ");
const QString DueAllDoneText = QStringLiteral("Quantity All-Due done.");
const QString ContainerDoneText = QStringLiteral("Update ContainerDESC done.");
const QString PostedOrderLineText = QStringLiteral("Delete Denied !\r\nPosted purchase order line.");
const QString WriteToReceivingText = QStringLiteral("Are you sure write to Receiving?");

namespace {
// Position ties these codes to the first four texts of RetrievalStates, so both lists must keep
// the same order. The fifth text covers two codes and has no entry here.
const QStringList StateCodes{"Y", "N", "K", "C"};
}

const QStringList &RetrievalStates()
{
    static const QStringList states{"Completed", "Un-Retrieve", "Partial", "Cancelled", "Un-Retrieve + Partial"};
    return states;
}

QString RetrievalStateText(const QString &settle)
{
    // "K" is found at index 2 and shows as "Partial"; a blank or unknown code gives an empty text.
    const qsizetype at = StateCodes.indexOf(settle.trimmed());
    return at < 0 ? QString() : RetrievalStates().at(at);
}

QString UnretrievedFilterText(const UnretrievedFilter &f)
{
    QString text = "S_DOCUMENT=" + db::quoted("P") + " AND " + "S_STATUS=" + db::quoted("P") + " AND " +
                   "S_STORE_FROM=" + db::quoted(f.store);
    if (!f.prefix.trimmed().isEmpty())
        text += " AND S_CUSTOMER=" + db::quoted(f.prefix);
    if (f.invoiceOnly)
        text += " AND S_INVOICENO<>''";
    // Index 4, and an index out of range such as -1, falls to the other branch and lists N and K
    // together. The brackets there are needed because AND binds tighter than OR.
    if (f.state >= 0 && f.state < 4)
        text += " AND S_SETTLE=" + db::quoted(StateCodes.at(f.state));
    else
        text += " AND (S_SETTLE=" + db::quoted("N") + " OR S_SETTLE=" + db::quoted("K") + ")";
    // The lower bound is exclusive: to list from the 1st of a month, the filter's from-date has to
    // be the last day of the month before.
    text += " AND S_DATE>" + db::quoted(f.from.toString("dd/MM/yyyy")) + " AND S_DATE<=" +
            db::quoted(f.to.toString("dd/MM/yyyy"));
    return text;
}

QString PaddedOrderNumber(const QString &typed)
{
    // A typed "123" becomes "0000000123", the form in which it can match a stored number.
    return PadL(typed.trimmed(), 10, QLatin1Char('0'));
}

namespace {

// Runs the statement for each order; a failing order is reported and the
// next one follows.
// Writes the receiving's selection marks on each order's lines (the orders
// are posted: only the columns the order kind keeps writable after posting).
void eachOrder(db::Database stk, const QStringList &orderIds, const documents::ColumnValues &values,
               const QString &condition)
{
    static const documents::DocumentKind orders = purchasing::PurchaseKind();
    for (const QString &id : orderIds) {
        // Only DbError is absorbed here; another exception leaves the loop and the remaining
        // orders unmarked.
        try {
            documents::WriteDeclaredColumns(stk, orders, id, documents::EveryLine, values, condition);
        } catch (const db::DbError &e) {
            ui::showError(e.text());
        }
    }
}

// The selected lines of the orders, by order and line.
std::vector<db::Row> selectedLines(db::Database stk, const QString &condition, const QVariantList &values)
{
    // writeLines reads these columns by position, so a new one belongs at the end. The condition
    // is joined to the quantity test with AND, so one containing OR would need its own brackets.
    return db::rows(stk,
                    "SELECT S_ID, S_SEQNO, S_PLULINKID, S_SELQTY, S_COST, S_INVOICENO, S_STOCKNO, S_CONTAINERDESC,"
                    " S_QTY_PER_BOX, S_CBM_PER_CARTON, S_CARTONTOTAL, S_CBMTOTAL, S_ETD, S_ETA, S_REFNO"
                    " FROM STK_SLEDGER WHERE " + condition + " AND S_SELQTY > 0 ORDER BY S_ID, S_SEQNO",
                    values);
}

int writeLines(TdmReceiving &dm, const QString &id, const std::vector<db::Row> &orderLines)
{
    const ReceivingSettings &s = dm.Settings();
    const Rounding &r = s.rounding;
    QStringList keys;
    for (const db::Row &l : orderLines)
        keys << l.at(2).toString();
    // One lookup serves the keys of all the order lines, instead of a query per line.
    const ImportItems items = ItemsByKey(dm.app(), keys);
    const InputTaxOfNote tax(dm, id, false);
    std::vector<NoteLine> lines;
    lines.reserve(orderLines.size());
    for (const db::Row &l : orderLines) {
        const auto found = items.find(l.at(2).toString());
        if (found == items.end())
            continue;   // an item the master no longer has
        if (s.notAllowKeyInactiveItem && !found->second.active) {
            ui::showError(purchasing::InactiveItemText + "\n\r ->" + found->second.plucode);
            continue;
        }
        NoteLine line;
        line.item = found->second;
        line.origin = "purchase order " + l.at(14).toString() + " line " + l.at(1).toString();
        line.qty = r.qty(l.at(3).toDouble());
        line.cost = l.at(4).toDouble();   // as the order keeps it
        // Only the total is rounded, not the unit cost: 3 pieces at 1.2345 come to 3.7035, which
        // is 3.70 when costs round to two places. The tax below is taken from this rounded total,
        // the same figure that goes into S_COSTTOTAL.
        const double costTotal = r.cost(line.cost * line.qty);
        line.values = {{"S_SEQNO_CALL", l.at(1)},    {"S_INVOICENO_CALL", l.at(5)}, {"S_COSTTOTAL", costTotal},
                       {"S_STOCKNO", l.at(6)},       {"S_CONTAINERDESC", l.at(7)},  {"S_QTY_PER_BOX", l.at(8)},
                       {"S_CBM_PER_CARTON", l.at(9)}, {"S_CARTONTOTAL", l.at(10)},  {"S_CBMTOTAL", l.at(11)},
                       {"S_ETD", l.at(12)},          {"S_ETA", l.at(13)}};
        tax.apply(line, costTotal);
        lines.push_back(std::move(line));
    }
    // An empty invoice list yields no header value at all, so S_PURCHASE is not overwritten with a
    // blank.
    const bool written = WriteNoteLines(dm, id, lines, [&dm, &id]() -> Values {
        const QString invoices = PurchaseInvoiceList(dm, id);
        return invoices.isEmpty() ? Values{} : Values{{"S_PURCHASE", invoices}};
    });
    // Counts the lines built, not those selected: three selected lines, one with an item gone from
    // the master, return 2.
    return written ? int(lines.size()) : -1;
}

} // namespace

void SelectAllDue(db::Database stk, const QStringList &orderIds)
{
    // The expression copies column to column, so each line gets its own due quantity; lines with
    // nothing due keep the selection they had.
    eachOrder(stk, orderIds, {documents::Expr("S_SELQTY", "S_DUEQTY")}, "S_DUEQTY > 0");
}

void SetContainerDescription(db::Database stk, const QStringList &orderIds, const QString &text)
{
    eachOrder(stk, orderIds, {{"S_CONTAINERDESC", text}}, "S_SELQTY <> 0");
}

void ClearSelections(db::Database stk, const QStringList &orderIds)
{
    eachOrder(stk, orderIds, {{"S_SELQTY", 0}}, "S_SELQTY <> 0");
}

int WriteSelectedLines(TdmReceiving &dm, const QString &id, const QStringList &orderIds)
{
    // the orders a few at a time: the engine takes a bounded IN list
    std::vector<db::Row> lines;
    // Duplicates go because an order falling into two slices would be read twice and its lines
    // written twice. Sorting first lets the slices follow each other in order number, as the rows
    // within each slice do; 1200 orders give slices of 500, 500 and 200.
    QStringList sorted = orderIds;
    sorted.sort();
    sorted.removeDuplicates();
    for (qsizetype at = 0; at < sorted.size(); at += 500) {
        const QStringList slice = sorted.mid(at, 500);
        QVariantList values;
        for (const QString &o : slice)
            values << o;
        for (db::Row &row : selectedLines(dm.stk(), "S_ID IN (" + QStringList(slice.size(), "?").join(", ") + ")", values))
            lines.push_back(std::move(row));
    }
    return writeLines(dm, id, lines);
}

int WriteMarkedOrdersLines(TdmReceiving &dm, const QString &id)
{
    // The marked orders are picked by a subquery on the server, so no list of ids is sent and no
    // slicing is needed.
    return writeLines(dm, id,
                      selectedLines(dm.stk(), "S_ID IN (SELECT S_ID FROM STK_MLEDGER WHERE S_TOARSYS = ?)", {"T"}));
}

} // namespace receiving
