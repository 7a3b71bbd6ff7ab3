#include "TransferHooks.h"

#include "platform/db/SharedRows.h"
#include "documents/DocumentPosting.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "stock/StockLedger.h"

#include <map>

namespace movements {

const QString StoreCodeEmptyText = QStringLiteral("Store Code Empty !\r\nPlease key in the store code.");

namespace {

// What one posting reads once for all its lines.
struct PostingState {
    struct LineValues {
        double costTotal = 0;
        double avgCost = 0;
    };
    struct Item {
        QString type;
        bool serial = false;
        double unitCost = 0;
    };
    struct Part {
        QString plucode, linkcode, plulinkid;
        double qty = 0;
    };
    std::map<int, LineValues> lines;
    std::map<QString, Item> items;
    std::map<QString, std::vector<Part>> parts;
    std::multimap<int, std::pair<QString, QString>> serials;   // line -> (item, serial)
    // both stores' balance increments, several rows a statement
    std::shared_ptr<stock::BalanceMoves> moves;
};

} // namespace

// The destination's rows move too, so no posting may run there meanwhile:
// the engine holds it with the source, before the transaction.
QStringList TransferHooks::storesPostedWith(const documents::LedgerHeader &header) const
{
    const QString to = header.storeTo.trimmed();
    return to.isEmpty() ? QStringList() : QStringList{to};
}

bool TransferHooks::checkHeaderBeforeLines(const documents::PostingContext &context)
{
    if (context.header.storeTo.trimmed().isEmpty()) {
        if (!context.settings.quiet)
            ui::showError(StoreCodeEmptyText);
        return false;
    }
    return true;
}

void TransferHooks::beginPosting(documents::PostingContext &context)
{
    PostingState state;
    const QString &id = context.header.id;
    QStringList items;
    for (const db::Row &r : db::rows(context.stk,
                                     "SELECT S_SEQNO, S_COSTTOTAL, S_AVGCOST, S_PLULINKID FROM STK_SLEDGER WHERE S_ID = ?",
                                     {id})) {
        state.lines[r.at(0).toInt()] = {r.at(1).toDouble(), r.at(2).toDouble()};
        const QString item = r.at(3).toString();
        if (!state.items.count(item)) {
            state.items[item] = {};
            items << item;
        }
    }
    QStringList packages;
    for (const db::Row &r : documents::RowsForKeys(context.app, "SELECT M_PLULINKID, M_TYPE, M_SN, M_UNITCOST FROM MAS_STOCK",
                                                   "M_PLULINKID", items)) {
        PostingState::Item &item = state.items[r.at(0).toString()];
        item = {r.at(1).toString().trimmed(), r.at(2).toString().trimmed() == "T", r.at(3).toDouble()};
        if (item.type == "HM")
            packages << r.at(0).toString();
    }
    QStringList parts;
    for (const db::Row &r : documents::RowsForKeys(
             context.app, "SELECT M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE, M_HMPLULINKID, M_QTY FROM MAS_STOCK_HM",
             "M_PLULINKID", packages, " ORDER BY M_PLULINKID, M_HMPLULINKID")) {
        state.parts[r.at(0).toString()].push_back(
            {r.at(1).toString(), r.at(2).toString(), r.at(3).toString(), r.at(4).toDouble()});
        if (!state.items.count(r.at(3).toString()))
            parts << r.at(3).toString();
    }
    // the components' unit costs, for a store that has no row of them yet
    for (const db::Row &r :
         documents::RowsForKeys(context.app, "SELECT M_PLULINKID, M_UNITCOST FROM MAS_STOCK", "M_PLULINKID", parts))
        state.items[r.at(0).toString()].unitCost = r.at(1).toDouble();
    if (transfer.serialNumber)
        for (const db::Row &r :
             db::rows(context.stk, "SELECT S_SEQNO, S_PLULINKID, S_SN FROM STK_SLEDGER_SN WHERE S_ID = ? ORDER BY S_SEQNO, S_SN",
                      {id}))
            state.serials.emplace(r.at(0).toInt(), std::make_pair(r.at(1).toString(), r.at(2).toString()));
    state.moves = std::make_shared<stock::BalanceMoves>(context.stk);
    context.kindState = std::move(state);
}

void TransferHooks::postLine(documents::PostingContext &context, const documents::LedgerLine &line)
{
    auto *state = std::any_cast<PostingState>(&context.kindState);
    if (!state) {
        beginPosting(context);
        state = std::any_cast<PostingState>(&context.kindState);
    }
    const documents::LedgerHeader &h = context.header;
    const QString from = h.storeFrom.trimmed();
    const QString to = h.storeTo.trimmed();
    const double q = line.qty;
    const PostingState::LineValues values = state->lines[line.seqNo];
    const double c = values.costTotal, a = values.avgCost;
    const PostingState::Item item = state->items[line.plulinkid];
    const bool keepsStock = item.type != "SI" && item.type != "HM";
    // Every side's increment is held back and run several rows a statement.
    // Nothing here reads a balance row: the destination's average comes from
    // the line (S_AVGCOST read at the start), a part's cost is priced by the
    // row's own average inside its statement, and one row's moves run in the
    // lines' order (BalanceMoves). Serials live in a table of their own.
    stock::BalanceMoves &moves = *state->moves;

    // from side: an item that keeps no stock of its own still gets its row
    stock::StoreMove out;
    out.counter = stock::Counter::TransferOut;
    if (keepsStock) {
        out.balance = -q;
        out.quantity = q;
        out.cost = c;
    } else
        out.cost = 0.0;
    moves.move(stock::BalanceKey{from, line.plucode, line.linkcode, line.plulinkid}, out, item.unitCost);

    const bool serials = transfer.serialNumber && item.serial;
    const auto lineSerials = state->serials.equal_range(line.seqNo);
    if (serials)
        for (auto it = lineSerials.first; it != lineSerials.second; ++it)
            stock::SerialTransferOut(context.stk, it->second.first, it->second.second, h.storeFrom, context.today);

    // destination side: only a row that existed takes the line's average cost
    stock::StoreMove in;
    in.counter = stock::Counter::TransferIn;
    if (keepsStock) {
        in.balance = q;
        in.quantity = q;
        in.cost = c;
    } else
        in.cost = 0.0;
    if (transfer.updateAvgCostStore && a != 0)
        in.average = a;
    moves.move(stock::BalanceKey{to, line.plucode, line.linkcode, line.plulinkid}, in, item.unitCost);

    if (serials)
        for (auto it = lineSerials.first; it != lineSerials.second; ++it)
            stock::SerialTransferIn(context.stk,
                                    {it->second.first, it->second.second, to, h.date, h.refNo, QStringLiteral("O")},
                                    h.storeFrom, context.today);

    if (item.type == "HM") {
        for (const PostingState::Part &part : state->parts[line.plulinkid]) {
            const double k = q * part.qty;
            const double unitCost = state->items[part.plulinkid].unitCost;
            stock::StoreMove partOut;
            partOut.counter = stock::Counter::TransferOut;
            partOut.balance = -k;
            partOut.quantity = k;   // cost: k x the row's own average
            partOut.writesCodes = true;   // the codes the package names its part by
            moves.move(stock::BalanceKey{from, part.plucode, part.linkcode, part.plulinkid}, partOut, unitCost);

            stock::StoreMove partIn;
            partIn.counter = stock::Counter::TransferIn;
            partIn.balance = k;
            partIn.quantity = k;
            partIn.writesCodes = true;
            const qint64 m = stock::WholeLevel(part.qty);
            if (transfer.updateAvgCostStore && a > 0 && m != 0)
                partIn.average = RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, a / m);
            moves.move(stock::BalanceKey{to, part.plucode, part.linkcode, part.plulinkid}, partIn, unitCost);
        }
    }
    // outside the engine's walk each line's moves run with it
    if (!context.lines || &line == &context.lines->back())
        moves.flush();
}

void TransferHooks::afterPostingLines(documents::PostingContext &context, bool)
{
    if (auto *state = std::any_cast<PostingState>(&context.kindState))
        state->moves->flush();
}

void TransferHooks::updateTotals(const QString &id, db::Database stk)
{
    UpdateTransferTotals(stk, id);
}

std::vector<std::pair<QString, QVariant>> TransferHooks::repriceLine(const documents::LedgerHeader &header,
                                                                     const documents::LedgerLine &line, db::Database app)
{
    std::vector<std::pair<QString, QVariant>> values{{"S_STORE_TO", header.storeTo}};
    if (!entry || !db::exists(app, "SELECT 1 FROM MAS_STOCK WHERE M_PLULINKID = ?", {line.plulinkid}))
        return values;
    const QString level = entry->LevelOf(header.storeTo, QString());
    for (auto &value : entry->Pricing(line.plulinkid, level, header.date, {line.qty, {}, {}}, true, true))
        values.push_back(value);
    return values;
}

namespace {
std::shared_ptr<TransferHooks> &registered()
{
    static std::shared_ptr<TransferHooks> hooks;
    return hooks;
}
} // namespace

void RegisterTransferHooks()
{
    for (const MovementDescription &d : Descriptions())
        if (d.lineSave == LineSave::TransferTaxes) {
            registered() = std::make_shared<TransferHooks>(d);
            documents::RegisterKind(d.kind, registered());
        }
}

std::shared_ptr<TransferHooks> RegisteredTransferHooks()
{
    return registered();
}

} // namespace movements
