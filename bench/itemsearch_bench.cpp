// Finding items in a catalogue (200,000 items, or ITEMSEARCH_BENCH_ITEMS):
// the clerk's item list of a document line searched by code and by
// description, the item window's trimming search, the fast search by
// barcode, code or ALU (an extra barcode first), the first fast search of a
// freshly opened item module, and the column filter of the browse list with
// its first screen read. Run at 20,000 and at 200,000 items: a search that
// reads by index takes about the same time at both.
#include "bench/BenchEnv.h"
#include "documents/LineItemBox.h"
#include "items/ItemSearch.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Plan.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"
#include "tests/items/ItemCatalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const int ItemRows = bench::setting("ITEMSEARCH_BENCH_ITEMS", 200000);

// The code of item n of the catalogue.
QString code(int n)
{
    return "I" + QString::number(n).rightJustified(6, '0');
}

struct Fixture {
    ItemSwitches switches;
    std::unique_ptr<TdmStock> dm;
    std::unique_ptr<ItemSearch> search;
};

Fixture &fixture()
{
    // kept to the end of the process: the databases go with the environment
    static Fixture &f = *new Fixture;
    if (!f.dm) {
        testsupport::TestEnv &env = bench::env();
        DEFAULT_STORE = "S001";
        db::Database app = env.db("POSAPP");
        testsupport::FillItemCatalogue(app, env.db("POSSTK"), ItemRows, DEFAULT_STORE);
        db::exec(app, "UPDATE MAS_STOCK SET M_ACTIVE = 'T'");
        // ten descriptions a clerk looks for, the same ten at every size
        db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Golden Kiwi ' || M_PLUCODE WHERE M_PLUCODE BETWEEN ? AND ?",
                 {code(100), code(109)});
        db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES (?, ?)",
                 {code(ItemRows * 3 / 4) + "-" + code(ItemRows * 3 / 4), "EXTRA"});
        // the versions the updates left behind are collected now, by a walk
        // of the table, not by the first search measured
        db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK WHERE M_ACTIVE = 'T'");
        f.dm = std::make_unique<TdmStock>(f.switches);
        f.search = std::make_unique<ItemSearch>(*f.dm, "P");
        bench::clearBeforeExit([] {
            fixture().search.reset();
            fixture().dm.reset();
        });
    }
    return f;
}

// One search in an open search window, as the clerk makes it.
void typeAndEnter(TfrmLookupDlg &w, const QString &field, const QString &text)
{
    if (w.SearchField() != field) {
        w.cboSearchBy->setCurrentIndex(w.cboSearchBy->findData(field));
        w.cboSearchByChange();
    }
    w.rbBegin->click();
    w.edtSearchChr->setText(text);
    w.edtSearchChrKeyDown(Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::processEvents();   // the grid reads what it shows
}

// Begin-match searches of a code and of a description in an item list,
// each checked for the rows it must find.
void searchList(benchmark::State &state, db::Query &q, const db::Database &app)
{
    const QString kept = q.sql();
    q.open();
    TLookupDialog lookup;
    lookup.LookupTable = &q;
    TfrmLookupDlg window(lookup, DefaultLookupColumns(q));
    window.show();
    QCoreApplication::processEvents();
    struct Case {
        const char *field, *typed;
        int rows;
        QString first;
    } cases[] = {{"M_PLUCODE", "i0012", 100, code(1200)}, {"M_DESC", "golden kiwi", 10, code(100)}};
    const bench::EngineIo before = bench::engineIo(app);
    for (auto _ : state) {
        for (const Case &c : cases) {
            typeAndEnter(window, c.field, c.typed);
            q.first();
            if (q.recordCount() != c.rows || q.fieldByName("M_PLUCODE").asString() != c.first) {
                state.SkipWithError(QString("%1 \"%2\" found %3 rows from %4")
                                        .arg(c.field, c.typed)
                                        .arg(q.recordCount())
                                        .arg(q.fieldByName("M_PLUCODE").asString())
                                        .toUtf8()
                                        .constData());
                return;
            }
        }
    }
    bench::countIo(state, app, before);
    // the plan of the last statement run, as evidence beside the time
    const bool natural = db::statementPlan(app, q.sql()).contains("MAS_STOCK NATURAL");
    state.counters["walks_item_table"] = natural ? 1 : 0;
    state.counters["items"] = ItemRows;
    state.counters["searches"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    window.hide();
    // the list's own statement again, as after a search window
    q.close();
    q.setSql(kept);
}

// The clerk's item list on a document line (the item box's drop-down).
void BM_LineItemListSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    db::Query list(f.dm->CoStockDB, documents::ItemListSql(QString(), "F", QString()));
    searchList(state, list, f.dm->CoStockDB);
}
BENCHMARK(BM_LineItemListSearch)->Unit(benchmark::kMillisecond);

// The item window's trimming-search list.
void BM_ItemWindowTrimSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    searchList(state, f.search->qryStock(), f.dm->CoStockDB);
}
BENCHMARK(BM_ItemWindowTrimSearch)->Unit(benchmark::kMillisecond);

// One search each of an extra barcode, a main barcode, a code and an ALU,
// spread over the catalogue, in a window that has been in use (its key list
// read once).
void BM_FastSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    const int barcodeItem = ItemRows * 5 / 8;
    const std::pair<QString, QString> cases[] = {
        {"EXTRA", code(ItemRows * 3 / 4)},
        {"955" + QString::number(barcodeItem).rightJustified(10, '0'), code(barcodeItem)},
        {code(ItemRows - 2), code(ItemRows - 2)},
        {"A" + code(42), code(42)}};
    // a window in use: its key list was read once (the first search is
    // BM_FastSearchFirstJump's)
    for (const auto &[text, found] : cases)
        f.search->FastSearch(text);
    for (auto _ : state) {
        for (const auto &[text, found] : cases) {
            if (!f.search->FastSearch(text) || f.dm->tblStock->fieldByName("M_PLUCODE").asString() != found) {
                state.SkipWithError("the search did not find its item");
                return;
            }
        }
    }
    state.counters["items"] = ItemRows;
    state.counters["searches"] = benchmark::Counter(4.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FastSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first search of a freshly opened item module for an item near the end
// of the catalogue: the item table reads its key list up to the found item.
void BM_FastSearchFirstJump(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = std::make_unique<TdmStock>(f.switches);
        ItemSearch search(*dm, "P");
        state.ResumeTiming();
        if (!search.FastSearch(code(ItemRows - 2))) {
            state.SkipWithError("the search did not find its item");
            return;
        }
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = ItemRows;
}
BENCHMARK(BM_FastSearchFirstJump)->Unit(benchmark::kMillisecond)->Iterations(3);

// The statements alone, without making the item current.
void BM_FastSearchKey(benchmark::State &state)
{
    Fixture &f = fixture();
    const QStringList texts = {"EXTRA", "955" + QString::number(ItemRows * 5 / 8).rightJustified(10, '0'),
                               code(ItemRows - 2), "A" + code(42)};
    for (auto _ : state)
        for (const QString &text : texts)
            benchmark::DoNotOptimize(FastSearchKey(f.dm->CoStockDB, text));
}
BENCHMARK(BM_FastSearchKey)->Unit(benchmark::kMillisecond);

// Brand and type ticked, then the first screen of the browse list; then the
// filter taken off again (back to the whole catalogue).
void BM_ColumnFilter(benchmark::State &state)
{
    Fixture &f = fixture();
    db::Table &stock = *f.dm->tblStock;
    for (auto _ : state) {
        ColumnFilterChoices c;
        c.brand = "BR3";
        c.type = "CP Countable Package";
        f.search->ApplyColumnFilter(c);
        int shown = 0;
        for (stock.first(); !stock.eof() && shown < 30; stock.next())
            ++shown;
        // brand BR3 is every 7th item, CP every 10th: the first is I000059
        stock.first();
        if (shown != 30 || stock.fieldByName("M_PLUCODE").asString() != "I000059") {
            state.SkipWithError("the filter did not show its items");
            return;
        }
        f.search->ApplyColumnFilter({});
    }
}
BENCHMARK(BM_ColumnFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
