// The item-file tools over ITEMS items x STORES stores: one move of the item
// window re-reading the turnover enquiry's eight queries; the tax switch-on
// loop over every item (the data path, and the window's button with its key
// read) against raw prepared updates of the same rows in one transaction;
// the price change listing of one price row per item to PDF against the
// report engine laying out the same rows without the names.
//
// The sizes of the issue are the defaults of the full cases; each case also has
// a small one (1,000 items x 5 stores) that ends in moments. Other sizes
// through the environment:
//   ITEMTOOLS_BENCH_ITEMS=200000 ITEMTOOLS_BENCH_STORES=50 \
//     build/bench/itemfiletools_bench --benchmark_repetitions=3
// Only the move reads the stores; the tax and listing runs need the items
// alone, so at full item count they run in minutes with one store:
//   ITEMTOOLS_BENCH_ITEMS=200000 ITEMTOOLS_BENCH_STORES=1 \
//     build/bench/itemfiletools_bench --benchmark_filter='Pdf|Tax'
#include "BenchEnv.h"

#include "items/StockChangeListing.h"
#include "items/StockTaxable.h"
#include "items/StockTurnover.h"
#include "items/dlg_StockTaxable.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/report/Report.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>

namespace {

db::Database app() { return bench::env().db("POSAPP"); }
db::Database stk() { return bench::env().db("POSSTK"); }

using bench::setting;
const int Items = setting("ITEMTOOLS_BENCH_ITEMS", 200000);
const int Stores = setting("ITEMTOOLS_BENCH_STORES", 50);
const QDateTime Changed(QDate(2024, 5, 3), QTime(10, 0));

QString key(int i) { return QStringLiteral("I%1").arg(i, 7, 10, QLatin1Char('0')); }
QString store(int s) { return QStringLiteral("S%1").arg(s, 3, 10, QLatin1Char('0')); }

QStringList &keys()
{
    static QStringList k;
    return k;
}

// Items and their price rows row by row in one transaction; the balance rows
// of the first store too, the other stores and the two snapshots copied by the server.
// The three item indexes of the balance tables are switched off while the
// other stores and the snapshots are copied and rebuilt once at the end: kept
// on, every copied row went into a random page of a tree far larger than the
// database cache, and 50 stores (30 million rows) had not been made after an
// hour under load.
const char *const ItemIndexes[] = {"STK_MOVEMENT_PLULINKID", "STK_MOVEMENT_LMTH_ITEM", "STK_MOVEMENT_LYR_ITEM"};
// The case's size: items and stores; the data is made again when a case of
// another size runs.
struct Size {
    int items = 0;
    int stores = 0;
    bool operator==(const Size &o) const { return items == o.items && stores == o.stores; }
};
Size sizeOf(const benchmark::State &state) { return {int(state.range(0)), int(state.range(1))}; }
void makeData(const Size &size)
{
    static Size made;
    if (made == size)
        return;
    AppPath = bench::env().appPath();
    if (made.items) {
        for (const char *table : {"MAS_STOCK_PRICE", "MAS_STOCK", "MAS_USER"})
            db::exec(app(), QStringLiteral("DELETE FROM %1").arg(table));
        for (const char *table : {"STK_MOVEMENT", "STK_MOVEMENT_LMTH", "STK_MOVEMENT_LYR"})
            db::exec(stk(), QStringLiteral("DELETE FROM %1").arg(table));
        keys().clear();
    }
    made = size;
    {
        db::Transaction tx({app(), stk()});
        for (int i = 0; i < size.items; ++i) {
            keys() << key(i);
            db::exec(app(),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_SHORTDESC, M_TYPE, "
                     "M_BARCODE, M_ALU, M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, "
                     "M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, "
                     "M_QTY_PER_RCPT, M_CS_ROW, M_CS_COL, M_TAX1, M_TAX2, M_TAX3, M_TAX4, M_USER, M_STATUS) "
                     "VALUES (?, ?, ?, ?, ?, 'NM', ?, ?, 1, 1, 1, 1, 1, 1, 0, 0, 0, ?, 0, 0, 1, 0, 0, 0, 'F', 'F', ?, "
                     "'F', ?, '00000000000000000000')",
                     {key(i), key(i), key(i), "Item " + key(i), "Short " + key(i), key(i), key(i),
                      QDateTime(QDate(2080, 1, 1), QTime(0, 0)), i % 10 == 0 ? "T" : "F", QString("U%1").arg(i % 5)});
            db::exec(app(),
                     "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_PRICE_OLD, "
                     "M_USER, M_UPDATE_PRICE, M_QTY, M_OFQTY) VALUES (?, ?, ?, '1', ?, ?, ?, ?, 1, 1)",
                     {key(i), key(i), key(i), 2.5 + i % 100, 2.0 + i % 100, QString("U%1").arg(i % 5), Changed});
            db::exec(stk(),
                     "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST, "
                     "S_SALE, S_YSALE, S_RECEIVE, S_YRECEIVE, S_STKTAKE_FLAG) VALUES (?, ?, ?, ?, ?, 2, ?, ?, 5, 5, 'N')",
                     {store(0), key(i), key(i), key(i), i % 50, i % 7, i % 9});
        }
        for (int u = 0; u < 5; ++u)
            db::exec(app(), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES (?, ?, 'G1', 'x')",
                     {QString("U%1").arg(u), QString("User %1").arg(u)});
        tx.commit();
    }
    for (const char *index : ItemIndexes)
        db::exec(stk(), QStringLiteral("ALTER INDEX %1 INACTIVE").arg(index));
    for (int s = 1; s < size.stores; ++s) {
        db::Transaction tx(stk());
        db::exec(stk(),
                 "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST, S_SALE,"
                 " S_YSALE, S_RECEIVE, S_YRECEIVE, S_STKTAKE_FLAG) SELECT ?, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                 " S_BALANCE, S_AVGCOST, S_SALE, S_YSALE, S_RECEIVE, S_YRECEIVE, 'N' FROM STK_MOVEMENT WHERE S_STORE = ?",
                 {store(s), store(0)});
        tx.commit();
    }
    {
        db::Transaction tx(stk());
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_LMTH (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, "
                        "S_AVGCOST, S_SALE, S_RECEIVE) SELECT S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, "
                        "S_AVGCOST, S_SALE, S_RECEIVE FROM STK_MOVEMENT");
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_LYR (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, "
                        "S_AVGCOST, S_YSALE, S_YRECEIVE) SELECT S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, "
                        "S_AVGCOST, S_YSALE, S_YRECEIVE FROM STK_MOVEMENT");
        tx.commit();
    }
    for (const char *index : ItemIndexes)
        db::exec(stk(), QStringLiteral("ALTER INDEX %1 ACTIVE").arg(index));
    db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT");
    db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_LMTH");
    db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_LYR");
    db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK");
}

// One move of the item window: the eight queries read for the next item.
void BM_TurnoverMove(benchmark::State &state)
{
    const Size size = sizeOf(state);
    makeData(size);
    static turnover::TurnoverQueries *queries = [] {
        auto *q = new turnover::TurnoverQueries(stk(), nullptr);
        bench::clearBeforeExit([q] { delete q; });
        return q;
    }();
    int i = 0;
    for (auto _ : state) {
        queries->read(keys().at((i += 7919) % size.items));
        benchmark::DoNotOptimize(queries->perStore(turnover::MonthToDate).recordCount());
    }
    state.counters["stores"] = size.stores;
}
// a small case (ends in moments) and the full one
void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"items", "stores"})->Args({1000, 5})->Args({Items, Stores});
}
BENCHMARK(BM_TurnoverMove)->Apply(sizes)->Unit(benchmark::kMillisecond);

// A full read of the rows the listings join, so that neither pays for
// sweeping the old versions the tax writes left.
void sweep()
{
    db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK WHERE M_DESC <> '' AND M_TAX2 <> 'X'");
    db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_PRICE >= 0");
}

// Every tax run starts from the same rows in the same state: flag 2 off
// again, written by one untimed statement and read once. Run after another
// one's writes instead, a run paid for the old versions of every row that the
// one before it left (at 50,000 items the window's key read alone took three
// times as long after the raw updates as on its own), and each figure
// depended on the order of the runs.
void settle()
{
    db::exec(app(), "UPDATE MAS_STOCK SET M_TAX2 = 'F'");
    sweep();
}

// The tax 2 switch-on over every item in one transaction, by key.
void BM_TaxSwitchOnLoop(benchmark::State &state)
{
    makeData(sizeOf(state));
    settle();
    for (auto _ : state) {
        const taxflags::LoopResult r = taxflags::SwitchOnRowByRow(app(), 2, keys(), Changed);
        benchmark::DoNotOptimize(r.written);
        state.counters["written"] = r.written;
    }
}
BENCHMARK(BM_TaxSwitchOnLoop)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows written by plain prepared updates in one transaction.
void BM_TaxRawUpdates(benchmark::State &state)
{
    makeData(sizeOf(state));
    settle();
    for (auto _ : state) {
        db::Transaction tx(app());
        int written = 0;
        for (const QString &k : keys())
            written += db::exec(app(), "UPDATE MAS_STOCK SET M_TAX2 = 'T', M_UPDATE = ? WHERE M_PLULINKID = ?",
                                {Changed, k});
        tx.commit();
        state.counters["written"] = written;
    }
}
BENCHMARK(BM_TaxRawUpdates)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The Tax 2 button of the window as a user presses it: the listed items'
// keys read from its grid's table, then the loop, then the grid read again.
void BM_TaxButtonInWindow(benchmark::State &state)
{
    makeData(sizeOf(state));
    static TdlgStockTaxable *window = [] {
        auto *w = new TdlgStockTaxable();
        bench::clearBeforeExit([w] { delete w; });
        return w;
    }();
    settle();
    for (auto _ : state) {
        window->chkbox2->setChecked(false);
        window->BitBtnClick(2);
    }
}
BENCHMARK(BM_TaxButtonInWindow)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

QString templateFile()
{
    return QStringLiteral(DRAVLIN_SOURCE_DIR "/reports/Listing/Stock Price Change - User.rtm");
}

// The price change listing as OK and Preview make it: its statement with the
// user names, the report laid out and written as PDF.
int listingPdf(const QString &path)
{
    changelisting::Request r;
    r.from = QDate(2024, 5, 1);
    r.to = QDate(2024, 5, 31);
    const changelisting::Statement s = changelisting::Build(r);
    db::Query q(app(), s.sql);
    for (int i = 0; i < s.names.size(); ++i)
        q.paramByName(s.names.at(i)).setValue(s.values.at(i));
    q.open();
    report::Report rep(report::loadTemplate(templateFile()), &q);
    rep.setLabel("ppMemoDate", s.dateText);
    rep.setLabel("ppMemoSort", s.sortText);
    rep.renderPdf(path);
    return rep.pageCount();
}

// The report engine's own rate: the same rows and template, without what the
// listing adds (the user code standing in for the name read with it).
int enginePdf(const QString &path)
{
    changelisting::Request r;
    r.from = QDate(2024, 5, 1);
    r.to = QDate(2024, 5, 31);
    const changelisting::Statement st = changelisting::Build(r);
    QString sql = st.sql;
    sql.replace("U.M_Desc M_USER_TEXT", "P.M_User M_USER_TEXT");
    sql.replace(" Left Join Mas_User U on U.M_Code=P.M_User", "");
    db::Query q(app(), sql);
    for (int i = 0; i < st.names.size(); ++i)
        q.paramByName(st.names.at(i)).setValue(st.values.at(i));
    q.open();
    report::Report rep(report::loadTemplate(templateFile()), &q);
    rep.renderPdf(path);
    return rep.pageCount();
}

// The first report of the program grows the heap to the size of the rows and
// pages (a page fault on every new page of memory) and the first run of each
// statement warms the database's sort and the file cache; whichever ran first
// paid that alone (at 50,000 rows the first run's layout took four times as
// long as a later one), and the comparison measured the order, not the
// listing. One untimed run of each first, so both are measured in the same state.
void warmUp()
{
    static bool warm = false;
    if (warm)
        return;
    warm = true;
    QTemporaryDir dir;
    enginePdf(dir.path() + "/warm.pdf");
    listingPdf(dir.path() + "/warm.pdf");
}

void BM_PriceListingPdf(benchmark::State &state)
{
    makeData(sizeOf(state));
    sweep();
    warmUp();
    QTemporaryDir dir;
    for (auto _ : state)
        state.counters["pages"] = listingPdf(dir.path() + "/listing.pdf");
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(BM_PriceListingPdf)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EnginePdf(benchmark::State &state)
{
    makeData(sizeOf(state));
    sweep();
    warmUp();
    QTemporaryDir dir;
    for (auto _ : state)
        state.counters["pages"] = enginePdf(dir.path() + "/engine.pdf");
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(BM_EnginePdf)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
