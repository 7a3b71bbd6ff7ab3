// Promotions over a catalogue of 200,000 items: the item picker to its first
// screen, "Add Item" of 1,000 picked items, and the activation of a
// promotion of 10,000 lines (3 price rows per item at its level) against the
// same writes made by plain prepared statements in one transaction.
//
//   build/bench/promotions_bench --benchmark_filter='Picker|AddItem' --benchmark_repetitions=3
//   build/bench/promotions_bench --benchmark_filter=BM_Activate10k
//   build/bench/promotions_bench --benchmark_filter=BM_RawActivationWrites10k
//
// The two activation figures are each taken once, in a process of its own
// over fresh databases: stamping the same 10,000 items again and again piles
// up record versions and index entries that make every later run of either
// side many times slower than the first, whatever the code.
#include "bench/BenchEnv.h"
#include "platform/db/Sql.h"
#include "promotions/PromotionData.h"
#include "promotions/dlg_PluSelected.h"
#include "tests/items/ItemCatalogue.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace promotions;

namespace {

constexpr int ItemRows = 200000;
constexpr int ActivatedLines = 10000;
constexpr int AddedItems = 1000;

QString key(int i)
{
    const QString c = "I" + QString::number(i).rightJustified(6, '0');
    return c + "-" + c;
}
QString barcode(int i)
{
    return "955" + QString::number(i).rightJustified(10, '0');
}

db::Database app()
{
    static bool made = false;
    testsupport::TestEnv &env = bench::env();
    if (!made) {
        made = true;
        testsupport::FillItemCatalogue(env.db("POSAPP"), env.db("POSSTK"), ItemRows, "S001");
        // 3 price rows at RETAIL of the first 10,000 items, one line each in M00001
        db::execSql(env.db("POSAPP"), QString(R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE C VARCHAR(15);
BEGIN
  WHILE (I < %1) DO BEGIN
    C = 'I' || LPAD(:I, 6, '0');
    INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE)
      VALUES (:C, :C, :C || '-' || :C, 'RETAIL', 1, 1, 10);
    INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE)
      VALUES (:C, :C, :C || '-' || :C, 'RETAIL', 6, 1, 9);
    INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE)
      VALUES (:C, :C, :C || '-' || :C, 'RETAIL', 12, 1, 8);
    INSERT INTO MAS_PROMOTION_GROUP (M_PROMTYPE, M_LEVEL, M_CODE, M_DESC, M_ODESC, M_PLUCODE, M_LINKCODE,
      M_PLULINKID, M_BARCODE, M_SEQ) VALUES ('MB', 'RETAIL', 'M00001', 'Big offer', 'MB_M00001', :C, :C,
      :C || '-' || :C, '955' || LPAD(:I, 10, '0'), :I + 1);
    I = I + 1;
  END
END)")
                                                  .arg(ActivatedLines));
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_PROMOTION (M_PROMTYPE, M_LEVEL, M_CODE, M_DESC, M_ODESC, M_ALL_STORE, M_STATUS)"
                 " VALUES ('MB', 'RETAIL', 'M00001', 'Big offer', 'MB_M00001', 'T', 'C')");
    }
    return env.db("POSAPP");
}

// The picker opened over the whole catalogue: its filter lists, the item
// query and the rows of its first screen.
void BM_PickerFirstScreen200k(benchmark::State &state)
{
    db::Database a = app();
    for (auto _ : state) {
        TdlgPluSelected picker(a);
        picker.Prepare(LinePickSql);
        PickModel &m = picker.model();
        if (m.canFetchMore({}))
            m.fetchMore({});
        if (m.rowCount() < 30 || m.data(m.index(29, 1)).toString().isEmpty()) {
            state.SkipWithError("the first screen is not there");
            return;
        }
    }
}
BENCHMARK(BM_PickerFirstScreen200k)->Unit(benchmark::kMillisecond);

// "Add Item" of 1,000 picked items into an empty promotion.
void BM_AddItem1000(benchmark::State &state)
{
    db::Database a = app();
    std::vector<PickedItem> picked;
    for (int i = 0; i < AddedItems; ++i)
        picked.push_back({barcode(100000 + i), key(100000 + i)});
    Header h = NewHeader(KindOf("QP"), "Q00001", "RETAIL", QDate(2024, 5, 6));
    h.desc = "Added";
    for (auto _ : state) {
        const RowErrors r = AddLines(a, h, picked, QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
        state.PauseTiming();
        if (r.written != AddedItems)
            state.SkipWithError("not every item became a line");
        db::exec(a, "DELETE FROM MAS_PROMOTION_GROUP WHERE M_CODE = 'Q00001'");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddItem1000)->Unit(benchmark::kMillisecond);

// Every run starts from the same state: the stamps and marks cleared, and
// the record versions the last run and the clearing left behind collected
// (a full read of each table collects them), so that no run pays for the
// garbage of the runs before it.
void clearActivation(db::Database a)
{
    db::exec(a, "UPDATE MAS_PROMOTION_GROUP SET M_REMARK = NULL WHERE M_CODE = 'M00001'");
    db::exec(a, "UPDATE MAS_STOCK SET M_PROMTYPE = NULL, M_PROMCODE = NULL, M_PROMDESC = NULL"
                " WHERE M_PROMTYPE = 'MB' AND M_PROMCODE = 'M00001'");
    db::exec(a, "UPDATE MAS_STOCK_PRICE SET M_PROMTYPE = NULL, M_PROMCODE = NULL, M_PROMDESC = NULL"
                " WHERE M_PROMTYPE = 'MB' AND M_PROMCODE = 'M00001'");
    for (const char *table : {"MAS_PROMOTION_GROUP", "MAS_STOCK", "MAS_STOCK_PRICE"})
        db::scalar(a, QString("SELECT COUNT(*) FROM ") + table);
}

// "Set Start" of a promotion of 10,000 lines.
void BM_Activate10k(benchmark::State &state)
{
    db::Database a = app();
    for (auto _ : state) {
        state.PauseTiming();
        clearActivation(a);
        state.ResumeTiming();
        if (Activate(a, "MB", "M00001", QDateTime(QDate(2024, 5, 6), QTime(9, 0))) != ActivatedLines)
            state.SkipWithError("not every line was activated");
    }
}
BENCHMARK(BM_Activate10k)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same writes by prepared statements, the keys known beforehand.
void BM_RawActivationWrites10k(benchmark::State &state)
{
    db::Database a = app();
    std::vector<QString> keys;
    for (int i = 0; i < ActivatedLines; ++i)
        keys.push_back(key(i));
    for (auto _ : state) {
        state.PauseTiming();
        clearActivation(a);
        state.ResumeTiming();
        db::Transaction t(a);
        for (const QString &k : keys) {
            db::exec(a,
                     "UPDATE MAS_STOCK SET M_UPDATE = 'Now', M_PROMTYPE = ?, M_PROMCODE = ?, M_PROMDESC = ?"
                     " WHERE M_PLULINKID = ?",
                     {"MB", "M00001", "Big offer", k});
            db::exec(a,
                     "UPDATE MAS_STOCK_PRICE SET M_PROMTYPE = ?, M_PROMCODE = ?, M_PROMDESC = ?"
                     " WHERE M_PLULINKID = ? AND M_LEVEL = ?",
                     {"MB", "M00001", "Big offer", k, "RETAIL"});
        }
        db::exec(a, "UPDATE MAS_PROMOTION_GROUP SET M_REMARK = '(activated)', M_UPDATE = ? WHERE M_CODE = 'M00001'",
                 {QDateTime(QDate(2024, 5, 6), QTime(9, 0))});
        t.commit();
    }
}
BENCHMARK(BM_RawActivationWrites10k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
