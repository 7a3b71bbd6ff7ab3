// Goods receiving: the item and supplier cost steps of a 1,000-line note
// posted with the item's costs replaced (1,000 items of 10 price rows each:
// item row, cost memo, price-row margins, supplier rows, last receipt), and
// the same note with only the supplier records kept. Each run is one
// transaction over stock, application and history that commits, as the
// posting does; the line costs alternate between runs so that every run
// changes every item's cost.
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "receiving/ReceivingItemCosts.h"
#include "shell/Settings.h"

#include <QCoreApplication>

namespace {

// Two benchmarks pass a note's lines through ItemAndSupplierCosts() with cost replacement on or
// off, and a third issues comparable SQL directly, so that the difference shows the price of the
// rules. All three use the items seeded once by prepare() and the two notes built by note(), at
// costs 4 and 5. Each run opens a transaction over three databases, handles the 1,000 lines in
// order and commits inside the measured time. Rates are given per line, which makes the three
// directly comparable.
constexpr int Lines = 1000;
// Used for both the price level master and the price rows of each item, so that every price row
// names a level that exists.
constexpr int Levels = 10;

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }
db::Database hisDb() { return bench::env().db("POSHIS"); }

// Pads the number to five digits, so 7 gives C00007. The seed and the notes both build codes here,
// which keeps them matching.
QString itemCode(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QChar('0')); }

// Safe to call from every benchmark: the flag lets the INSERTs run once, whichever benchmark comes
// first.
void prepare()
{
    static bool once = false;
    if (once)
        return;
    once = true;
    AppPath = bench::env().appPath();
    COS_PICTURE = "0.00";
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::Transaction tx(std::vector<db::Database>{appDb()});
    db::exec(appDb(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'Supplier', 'F')");
    // The symbol SR matches the items' M_GST_CODE_OUTPUT, and the rate of 10 is what the raw
    // benchmark takes out of a price when it divides by 1.1.
    db::exec(appDb(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                      " M_RATE, M_CALCULATION, M_ACTIVE) VALUES ('TAX1', '1', 'SR', 'O', 'S', 10, '1', 'T')");
    for (int l = 1; l <= Levels; ++l)
        db::exec(appDb(), "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES (?, ?, 'U')",
                 {"P" + QString::number(l), "Level " + QString::number(l)});
    for (int i = 0; i < Lines; ++i) {
        const QString code = itemCode(i);
        // All three costs start at 3, a value neither note uses, so the first note posted with
        // replacement finds a cost to change.
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_LOCALCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL,"
                 " M_TAX1, M_GST_CODE_OUTPUT) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 3, 3, 3, 0, '2030-01-01', 0, 0,"
                 " 0, 0, 'NM', 'T', 0, 0, 'T', 'SR')",
                 {code, code + "-1", "Item " + code, code});
        // Prices run from 11 at P1 to 20 at P10, above both note costs, so every margin stays
        // positive.
        for (int l = 1; l <= Levels; ++l)
            db::exec(appDb(),
                     "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE)"
                     " VALUES (?, '1', ?, ?, 1, 1, ?)",
                     {code, code + "-1", "P" + QString::number(l), 10.0 + l});
    }
    tx.commit();
}

// Builds the lines in memory without touching a database. Only the cost differs between two notes;
// with 10 pieces a line, cost 4 gives a line total of 40.
std::vector<receiving::ReceivedLine> note(double cost)
{
    std::vector<receiving::ReceivedLine> lines;
    for (int i = 0; i < Lines; ++i) {
        receiving::ReceivedLine l;
        l.id = "S01-R-0000000001-S01";
        l.store = "S01";
        l.seqNo = i + 1;
        l.date = QDate(2026, 3, 4);
        l.refNo = "0000000001";
        l.supplier = "SUP1";
        l.plucode = itemCode(i);
        l.linkcode = "1";
        l.plulinkid = l.plucode + "-1";
        l.itemType = "NM";
        l.qty = 10;
        l.cost = cost;
        l.costTotal = 10 * cost;
        lines.push_back(l);
    }
    return lines;
}

void runNote(benchmark::State &state, bool replaceCosts)
{
    prepare();
    receiving::ItemCostSettings s;
    // One flag drives both the unit cost and the order cost, so the two benchmarks differ in
    // nothing else.
    s.replaceUnitCostRecv = replaceCosts;
    s.replaceOrderCostRecv = replaceCosts;
    s.rounding.costDigits = s.rounding.amountDigits = -2;
    s.rounding.qtyDigits = -3;
    s.rounding.enabled = true;
    s.rateDigits = -2;
    // Both notes are made before the loop, so building them is not timed. run % 2 then picks cost
    // 4, 5, 4 and so on.
    const std::vector<receiving::ReceivedLine> notes[2] = {note(4), note(5)};
    int run = 0;
    for (auto _ : state) {
        // The context below hands the same three databases to the cost steps, so their writes fall
        // under this transaction. The system database is passed as well but is not part of it.
        db::Transaction tx({stkDb(), appDb(), hisDb()});
        documents::PostingContext context;
        context.sys = sysDb();
        context.app = appDb();
        context.stk = stkDb();
        context.user = "U1";
        context.today = QDate::currentDate();
        context.header.storeFrom = "S01";
        context.his = hisDb();
        for (const receiving::ReceivedLine &line : notes[run % 2])
            receiving::ItemAndSupplierCosts(context, line, s);
        // The commit sits inside the loop because writing the changes out is part of what a
        // posting costs.
        tx.commit();
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_ItemCostsReplaced1000Lines(benchmark::State &state) { runNote(state, true); }
void BM_SupplierRecordsOnly1000Lines(benchmark::State &state) { runNote(state, false); }

// The same reads and writes as the replaced-costs note, as bare statements
// with figures worked out inline: what the rules cost on top of the writes.
void BM_RawSameWrites1000Lines(benchmark::State &state)
{
    prepare();
    const std::vector<receiving::ReceivedLine> notes[2] = {note(4), note(5)};
    int run = 0;
    for (auto _ : state) {
        db::Transaction tx({stkDb(), appDb(), hisDb()});
        // One time stamp serves the whole run, so all rows written by it carry the same update
        // time.
        const QDateTime now = QDateTime::currentDateTime();
        for (const receiving::ReceivedLine &line : notes[run % 2]) {
            // front() needs a row to be there; prepare() has inserted every item that note()
            // names.
            const db::Row item =
                db::rows(appDb(), "SELECT M_PLUCODE, M_UNITCOST, M_LOCALCOST, M_TAX1, M_CS_ROW, M_CS_COL"
                                  " FROM MAS_STOCK WHERE M_PLULINKID = ?",
                         {line.plulinkid})
                    .front();
            // Column 1 is M_UNITCOST. It must be read before the UPDATE below overwrites it, since
            // both M_UNITCOST_OLD and the memo need the earlier cost.
            const double old = item.at(1).toDouble();
            // prepare() seeds no supplier links, so the INSERT runs just for an item not yet
            // linked to SUP1; later runs only pay for the look-up.
            if (!db::exists(appDb(), "SELECT 1 FROM MAS_STOCK_SUPP WHERE M_PLULINKID = ? AND M_SUPPLIER = ?",
                            {line.plulinkid, line.supplier}))
                db::exec(appDb(), "INSERT INTO MAS_STOCK_SUPP (M_PLULINKID, M_PLUCODE, M_LINKCODE, M_SUPPLIER,"
                                  " M_ORDERCOST) VALUES (?, ?, ?, ?, ?)",
                         {line.plulinkid, line.plucode, line.linkcode, line.supplier, line.cost});
            // MATCHING makes the item and supplier pair the key: the first receipt inserts the row
            // and later ones overwrite it, so the table does not grow with the runs.
            db::exec(stkDb(),
                     "UPDATE OR INSERT INTO STK_STOCK_SUPP (S_PLULINKID, S_SUPPLIER, S_PLUCODE, S_LINKCODE, S_LPDATE,"
                     " S_LPCOST, S_STORE, S_QTY, S_REFNO, S_UPDATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                     " MATCHING (S_PLULINKID, S_SUPPLIER)",
                     {line.plulinkid, line.supplier, line.plucode, line.linkcode, QDateTime(line.date, QTime(0, 0)),
                      line.cost, line.store, line.qty, line.refNo, now});
            db::exec(appDb(),
                     "UPDATE MAS_STOCK SET M_UNITCOST = ?, M_UNITCOST_OLD = ?, M_ORDERCOST = ?, M_UPDATE = ?, M_USER = ?,"
                     " M_UPDATE_COST = ?, M_UNITCOST_FROM = ? WHERE M_PLULINKID = ?",
                     {line.cost, old, line.cost, now, "U1", now, "Stock Receiving", line.plulinkid});
            // An item without a log row yields an empty memo, to which the first entry is then
            // added.
            const QString memo = db::scalar(hisDb(), "SELECT M_COST_MEMO FROM MAS_STOCK_LOG WHERE M_PLULINKID = ?",
                                            {line.plulinkid})
                                     .toString();
            // Each run appends a line with the old and the new cost, such as "3 4", so the memo
            // read and rewritten gets longer as the runs go on.
            db::exec(hisDb(),
                     "UPDATE OR INSERT INTO MAS_STOCK_LOG (M_PLULINKID, M_COST_MEMO) VALUES (?, ?) MATCHING (M_PLULINKID)",
                     {line.plulinkid, memo + "\r\n" + QString::number(old) + " " + QString::number(line.cost)});
            for (const db::Row &p : db::rows(appDb(), "SELECT M_LEVEL, M_QTY, M_OFQTY, M_PRICE FROM MAS_STOCK_PRICE"
                                                      " WHERE M_PLULINKID = ?",
                                             {line.plulinkid})) {
                // At level P1 the price of 11 gives a net of 10; with cost 4 the profit is 6, the
                // markup 6 / 4 = 150 percent and the markdown 6 / 10 = 60 percent. Neither divisor
                // can be zero with the seeded prices and note costs.
                const double net = p.at(3).toDouble() / 1.1, profit = net - line.cost;
                // Level and both quantities complete the key, so each UPDATE changes one of the
                // item's ten rows, 10,000 in a run.
                db::exec(appDb(),
                         "UPDATE MAS_STOCK_PRICE SET M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?"
                         " WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = ? AND M_OFQTY = ?",
                         {profit, profit / line.cost * 100, profit / net * 100, line.plulinkid, p.at(0), p.at(1),
                          p.at(2)});
            }
        }
        tx.commit();
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

} // namespace

// A minimum time, not a fixed count, lets the library choose how many runs each benchmark needs
// for a steady figure.
BENCHMARK(BM_ItemCostsReplaced1000Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SupplierRecordsOnly1000Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_RawSameWrites1000Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char **argv)
{
    // Interleaving mixes the repetitions of the three benchmarks, so that slow drift of the
    // machine or growing data does not fall on one of them alone.
    return bench::runBenchmarks<QCoreApplication>(argc, argv, bench::Order::RandomInterleaving);
}
