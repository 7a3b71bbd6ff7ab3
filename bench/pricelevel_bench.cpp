// The cost cascade of the item window: a new unit cost recomputes profit,
// mark-up and mark-down of every price row of the item and stores them in
// one transaction. Measured on one item with 50 price rows, and as a batch of
// cascades over many items beside the raw UPDATEs of the same rows.
#include "bench/BenchEnv.h"
#include "items/PriceLevelRules.h"
#include "items/PriceMath.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "shell/Settings.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int LevelCount = 50;
constexpr int BatchItems = 10000;

QString levelCode(int i)
{
    return QString("L%1").arg(i, 3, 10, QChar('0'));
}

QString itemCode(int i)
{
    return QString("P%1").arg(i, 6, 10, QChar('0'));
}

// Items P000000 ... with `rows` price rows each, levels L000 ... of unit cost.
void fill(int items, int rows)
{
    static int filledItems = 0, filledRows = 0;
    if (filledItems >= items && filledRows == rows)
        return;
    testsupport::TestEnv &env = bench::env();
    db::Database app = env.db("POSAPP");
    GENERAL_ROUNDING_CALCULATION = true;
    AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    db::Transaction tx(app);
    db::exec(app, "DELETE FROM MAS_STOCK_PRICE");
    db::exec(app, "DELETE FROM MAS_STOCK");
    db::exec(app, "DELETE FROM MAS_PRICELEVEL");
    for (int l = 0; l < rows; ++l)
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES (?, ?, 'U')",
                 {levelCode(l), "Level " + levelCode(l)});
    for (int i = 0; i < items; ++i) {
        const QString code = itemCode(i);
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_TYPE, M_BARCODE, "
                 "M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, "
                 "M_LOCALCOST, M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, "
                 "M_CS_ROW, M_CS_COL, M_STATUS) VALUES (?, ?, ?, ?, 'NM', ?, 1, 1, 1, 1, 1, 1, 5, 0, 0, 0, ?, 0, 0, "
                 "1, 0, 0, 0, '00000000000000000000')",
                 {code, code, code + "-" + code, "Item " + code, code, QDateTime(QDate(2080, 1, 1), QTime(0, 0))});
        for (int l = 0; l < rows; ++l)
            db::exec(app,
                     "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, "
                     "M_OFQTY, M_MIX_MATCH) VALUES (?, ?, ?, ?, ?, 1, 1, 'N')",
                     {code, code, code + "-" + code, levelCode(l), 10.0 + l});
    }
    tx.commit();
    filledItems = items;
    filledRows = rows;
}

// One new unit cost typed into the item: the cascade runs over its rows.
void typeCost(TdmStock &dm, double cost)
{
    dm.tblStock->edit();
    dm.tblStock->fieldByName("M_UNITCOST").setValue(cost);
    dm.tblStock->cancel();
}

void BM_CostCascadeOverFiftyRows(benchmark::State &state)
{
    fill(1, LevelCount);
    ItemSwitches switches;
    TdmStock dm(switches);
    dm.tblStock->first();
    double cost = 1;
    for (auto _ : state)
        typeCost(dm, cost += 0.25);
    const double markUp = db::scalar(dm.CoStockDB, "SELECT M_MARKUP FROM MAS_STOCK_PRICE WHERE M_LEVEL = 'L000'")
                              .toDouble();
    pricemath::Row expected;
    expected.price = 10;
    pricemath::CostChanged(expected, pricemath::TotalCost("U", cost, 0, 1, CosRoundDigits), pricemath::Tax{},
                           pricemath::Rounding::FromSettings());
    if (std::abs(markUp - expected.markUp) > 1e-9)
        state.SkipWithError(("the rows do not hold the last cost's mark-up: " + QString::number(markUp) + " at cost " + QString::number(cost)).toStdString().c_str());
    state.counters["rows"] = LevelCount;
}
BENCHMARK(BM_CostCascadeOverFiftyRows)->Unit(benchmark::kMillisecond)->Iterations(50);

// A cascade on each of many items in turn, rows per item as the argument.
void BM_CostCascadeBatch(benchmark::State &state)
{
    const int rows = int(state.range(0));
    fill(BatchItems, rows);
    ItemSwitches switches;
    TdmStock dm(switches);
    double cost = 1;
    for (auto _ : state) {
        cost += 0.25;
        state.PauseTiming();
        dm.tblStock->first();
        state.ResumeTiming();
        for (int i = 0; i < BatchItems; ++i) {
            typeCost(dm, cost);
            // moving to the next item re-reads the window's ten detail tables: not the cascade's cost
            state.PauseTiming();
            dm.tblStock->next();
            state.ResumeTiming();
        }
    }
    state.counters["cascades"] = BatchItems;
    state.counters["rows"] = double(BatchItems) * rows;
}
BENCHMARK(BM_CostCascadeBatch)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows written by hand: one UPDATE per row, one transaction per item.
void BM_RawUpdatesBatch(benchmark::State &state)
{
    const int rows = int(state.range(0));
    fill(BatchItems, rows);
    db::Database app = bench::env().db("POSAPP");
    const pricemath::Rounding rounding = pricemath::Rounding::FromSettings();
    double cost = 1;
    for (auto _ : state) {
        cost += 0.25;
        for (int i = 0; i < BatchItems; ++i) {
            const QString key = itemCode(i) + "-" + itemCode(i);
            db::Transaction tx(app);
            for (int l = 0; l < rows; ++l) {
                pricemath::Row row;
                row.price = 10.0 + l;
                pricemath::CostChanged(row, cost, pricemath::Tax{}, rounding);
                db::exec(app,
                         "UPDATE MAS_STOCK_PRICE SET M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ? WHERE "
                         "M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = 1 AND M_OFQTY = 1",
                         {row.profit, row.markUp, row.markDown, key, levelCode(l)});
            }
            tx.commit();
        }
    }
    state.counters["rows"] = double(BatchItems) * rows;
}
BENCHMARK(BM_RawUpdatesBatch)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
