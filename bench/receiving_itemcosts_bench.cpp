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

constexpr int Lines = 1000;
constexpr int Levels = 10;

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }
db::Database hisDb() { return bench::env().db("POSHIS"); }

QString itemCode(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QChar('0')); }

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
    db::exec(appDb(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                      " M_RATE, M_CALCULATION, M_ACTIVE) VALUES ('TAX1', '1', 'SR', 'O', 'S', 10, '1', 'T')");
    for (int l = 1; l <= Levels; ++l)
        db::exec(appDb(), "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES (?, ?, 'U')",
                 {"P" + QString::number(l), "Level " + QString::number(l)});
    for (int i = 0; i < Lines; ++i) {
        const QString code = itemCode(i);
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_RECVUNIT, M_SALEUNIT,"
                 " M_UNITCOST, M_LOCALCOST, M_ORDERCOST, M_EXPIRE, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_TAX1,"
                 " M_GST_CODE_OUTPUT) VALUES (?, '1', ?, ?, 1, 1, 3, 3, 3, '2030-01-01', 'NM', 'T', 0, 0, 'T', 'SR')",
                 {code, code + "-1", "Item " + code});
        for (int l = 1; l <= Levels; ++l)
            db::exec(appDb(),
                     "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE)"
                     " VALUES (?, '1', ?, ?, 1, 1, ?)",
                     {code, code + "-1", "P" + QString::number(l), 10.0 + l});
    }
    tx.commit();
}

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
    s.replaceUnitCostRecv = replaceCosts;
    s.replaceOrderCostRecv = replaceCosts;
    s.rounding.costDigits = s.rounding.amountDigits = -2;
    s.rounding.qtyDigits = -3;
    s.rounding.enabled = true;
    s.rateDigits = -2;
    const std::vector<receiving::ReceivedLine> notes[2] = {note(4), note(5)};
    int run = 0;
    for (auto _ : state) {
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
        tx.commit();
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_ItemCostsReplaced1000Lines(benchmark::State &state) { runNote(state, true); }
void BM_SupplierRecordsOnly1000Lines(benchmark::State &state) { runNote(state, false); }

} // namespace

BENCHMARK(BM_ItemCostsReplaced1000Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SupplierRecordsOnly1000Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
