// Store activation of 10,000 items in 50 stores, as the wizard does it for
// each item in turn: the candidate stores (every store without a balance row
// of the item), then one transaction writing a balance row per store. The
// target is under 5 s for all 500,000 rows. CPU time is reported beside the
// wall time: each item's commit waits on the disk. The second benchmark
// writes the same rows in one transaction, to tell the writer's cost from
// the commits'.
#include "bench/BenchEnv.h"
#include "items/ItemTools.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/items/ItemCatalogue.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Items = 10000;
constexpr int Stores = 50;

void prepare()
{
    static bool built = false;
    if (built)
        return;
    testsupport::TestEnv &env = bench::env();
    DEFAULT_STORE = "S000";
    testsupport::FillItemCatalogue(env.db("POSAPP"), env.db("POSSTK"), Items, DEFAULT_STORE);
    db::Database sys = env.db("POSSYS");
    for (int g = 0; g < 5; ++g)
        db::exec(sys, "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES (?, ?)",
                 {QString("G%1").arg(g), QString("Group %1").arg(g)});
    for (int s = 0; s <= Stores; ++s)
        db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_REGION, M_TYPE, M_DEFAULTPRICE) VALUES (?, ?, 'R1', ?, '1')",
                 {QString("S%1").arg(s, 3, 10, QChar('0')), QString("Store %1").arg(s), QString("G%1").arg(s % 5)});
    built = true;
}

struct Item {
    stock::BalanceKey key;
    double cost = 0;
};

std::vector<Item> catalogue(int count)
{
    std::vector<Item> items;
    for (const db::Row &r : db::rows(bench::env().db("POSAPP"),
                                     "SELECT FIRST " + QString::number(count) +
                                         " M_PLUCODE, M_LINKCODE, M_PLULINKID, M_UNITCOST FROM MAS_STOCK ORDER BY M_PLUCODE"))
        items.push_back(Item{stock::BalanceKey{QString(), r[0].toString(), r[1].toString(), r[2].toString()},
                             r[3].toDouble()});
    return items;
}

void clearActivations(benchmark::State &state)
{
    state.PauseTiming();
    db::exec(bench::env().db("POSSTK"), "DELETE FROM STK_MOVEMENT WHERE S_STORE <> 'S000'");
    state.ResumeTiming();
}

// Each item as one run of the wizard: its candidate stores, then its own
// transaction (the unit of work a user starts).
void BM_ActivationRunPerItem(benchmark::State &state)
{
    prepare();
    db::Database sys = bench::env().db("POSSYS"), stk = bench::env().db("POSSTK");
    const std::vector<Item> items = catalogue(int(state.range(0)));
    const QStringList groups{"G0", "G1", "G2", "G3", "G4"};
    int created = 0;
    for (auto _ : state) {
        created = 0;
        for (const Item &item : items) {
            QStringList stores;
            for (const QString &c : ActivationCandidates(sys, stk, item.key.plulinkid, QString(), groups))
                stores << c.section(',', 0, 0);
            created += ActivateItem(stk, item.key, stores, item.cost);
        }
        clearActivations(state);
    }
    if (created != int(items.size()) * Stores)
        state.SkipWithError("not every store was activated");
    state.counters["rows"] = double(created);
}
BENCHMARK(BM_ActivationRunPerItem)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The balance-row writer alone: all 500,000 rows in one transaction.
void BM_ActivationRowsOneTransaction(benchmark::State &state)
{
    prepare();
    db::Database stk = bench::env().db("POSSTK");
    const std::vector<Item> items = catalogue(Items);
    QStringList stores;
    for (int s = 1; s <= Stores; ++s)
        stores << QString("S%1").arg(s, 3, 10, QChar('0'));
    int created = 0;
    for (auto _ : state) {
        created = 0;
        db::Transaction tx(stk);
        for (const Item &item : items)
            created += stock::ActivateBalanceRows(stk, item.key, stores, item.cost, QDateTime::currentDateTime());
        tx.commit();
        clearActivations(state);
    }
    if (created != Items * Stores)
        state.SkipWithError("not every store was activated");
    state.counters["rows"] = double(created);
}
BENCHMARK(BM_ActivationRowsOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
