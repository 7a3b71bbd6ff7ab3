// Lookup speed over an item-sized table of 200,000 rows: a partial search
// typed into the search window runs on the server and reads only the rows
// the grid shows; the table lookup's locate is answered by the server too.
// The counters report the rows read from the database per search.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "shell/LookDlg.h"
#include "bench/BenchEnv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int ItemRows = 200000;
constexpr int KiwiRows = ItemRows / 10000;   // the descriptions holding "kiwi"

// Skips the benchmark with an error unless the dataset stands on the row
// whose description is `expected`: a fast search that lands on the wrong row
// measures nothing.
bool landedOn(benchmark::State &state, db::Dataset &dataset, const QString &expected)
{
    const QString desc = dataset.isEmpty() ? QString("<no row>") : dataset.fieldByName("M_DESC").asString();
    if (desc == expected)
        return true;
    state.SkipWithError(("landed on \"" + desc + "\" instead of \"" + expected + "\"").toUtf8().constData());
    return false;
}

testsupport::TestEnv &env()
{
    return bench::env();
}

db::Database itemDb()
{
    static bool built = false;
    db::Database db = env().db("POSTMP");
    if (!built) {
        db::runScript(db, R"(
CREATE TABLE BENCH_ITEM (
  M_CODE   VARCHAR(15) NOT NULL PRIMARY KEY,
  M_DESC   VARCHAR(50),
  M_ACTIVE CHAR(1)
);
)");
        // one description in 10,000 holds the word the searches look for
        db::execSql(db, QString(R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < %1) DO BEGIN
    INSERT INTO BENCH_ITEM VALUES (LPAD(:I, 8, '0'),
      IIF(MOD(:I, 10000) = 77, 'Golden Kiwi ' || :I, 'Plain item number ' || :I), 'T');
    I = I + 1;
  END
END)").arg(ItemRows));
        built = true;
    }
    return db;
}

void typeAndEnter(TfrmLookupDlg &w, const QString &text)
{
    w.edtSearchChr->clear();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w.edtSearchChr, &press);
    }
    w.edtSearchChrKeyDown(Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::processEvents();   // the grid reads what it shows
}

// The search window over a query: one partial search per iteration.
void BM_QueryLookupPartialSearch200k(benchmark::State &state)
{
    db::Database db = itemDb();
    db::Query q(db, "Select M_CODE, M_DESC From BENCH_ITEM Where M_ACTIVE = 'T'");
    q.open();
    TLookupDialog lookup;
    lookup.LookupTable = &q;
    lookup.DefaultFieldSearch = "M_DESC";
    TfrmLookupDlg window(lookup, DefaultLookupColumns(q));
    window.show();
    QCoreApplication::processEvents();
    qint64 fetched = 0;
    int found = 0;
    for (auto _ : state) {
        const qint64 before = q.rowsFetched();
        typeAndEnter(window, "kiwi");
        found = q.recordCount();
        fetched = q.rowsFetched() - before;
    }
    // every description holding the word, and nothing else
    if (found != KiwiRows)
        state.SkipWithError(QString("found %1 rows instead of %2").arg(found).arg(KiwiRows).toUtf8().constData());
    state.counters["rows_found"] = found;
    state.counters["rows_fetched_per_search"] = double(fetched);
    state.counters["table_rows"] = ItemRows;
    window.hide();
}
BENCHMARK(BM_QueryLookupPartialSearch200k)->Unit(benchmark::kMillisecond);

// The whole run: open, search, Enter again to choose, the query put back on
// its own text and standing on the chosen row.
void BM_QueryLookupChooseAndRelocate200k(benchmark::State &state)
{
    db::Database db = itemDb();
    db::Query q(db, "Select M_CODE, M_DESC From BENCH_ITEM Where M_ACTIVE = 'T'");
    q.open();
    TLookupDialog lookup;
    lookup.LookupTable = &q;
    lookup.DefaultFieldSearch = "M_DESC";
    lookup.OnInitDialog = [](TfrmLookupDlg &w) {
        QTimer::singleShot(0, &w, [&w] {
            typeAndEnter(w, "golden kiwi 19");
            w.edtSearchChrKeyDown(Qt::Key_Return, Qt::NoModifier);
            if (w.isVisible())
                w.reject();
        });
    };
    qint64 fetched = 0;
    for (auto _ : state) {
        const qint64 before = q.rowsFetched();
        if (!lookup.Execute()) {
            state.SkipWithError("nothing chosen");
            return;
        }
        fetched = q.rowsFetched() - before;
        if (!landedOn(state, q, "Golden Kiwi 190077"))
            return;
    }
    state.counters["chosen_row"] = q.row();
    state.counters["rows_fetched_per_run"] = double(fetched);
}
BENCHMARK(BM_QueryLookupChooseAndRelocate200k)->Unit(benchmark::kMillisecond);

// The search window over a table: the locate goes to the server.
void BM_TableLookupLocate200k(benchmark::State &state)
{
    db::Database db = itemDb();
    db::Table t(db, "BENCH_ITEM");
    t.setIndexFieldNames("M_DESC");
    t.open();
    TLookupDialog lookup;
    lookup.LookupTable = &t;
    lookup.DefaultFieldSearch = "M_DESC";
    TfrmLookupDlg window(lookup, DefaultLookupColumns(t));
    window.show();
    QCoreApplication::processEvents();
    qint64 rows = 0, keys = 0;
    for (auto _ : state) {
        t.first();
        const qint64 rowsBefore = t.rowsFetched(), keysBefore = t.keysFetched();
        typeAndEnter(window, "plain item number 1999");
        rows = t.rowsFetched() - rowsBefore;
        keys = t.keysFetched() - keysBefore;
        if (!landedOn(state, t, "Plain item number 1999"))
            break;
    }
    state.counters["rows_fetched_per_search"] = double(rows);
    state.counters["keys_fetched_per_search"] = double(keys);
    window.hide();
}
BENCHMARK(BM_TableLookupLocate200k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
