// Purchase orders: posting 1,000- and 10,000-line orders (commitments on,
// item and supplier costs replaced, half the lines making a new supplier
// link) against the same writes as raw prepared statements in one
// transaction over both databases; and opening the order's data module on
// its Hold folder with 200,000 items and 20,000 orders of the store.
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "purchasing/dm_Purchase.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDateTime>

namespace {

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

void prepare()
{
    static bool once = false;
    if (once)
        return;
    once = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    purchasing::RegisterPurchaseKind();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(appDb(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'Supplier', 'F')");
}

// Items B<size>-0 .. of a size, every other one with a supplier link kept
// across runs (M_MEMO 'keep'); the links the postings make are removed again.
void addItems(const QString &prefix, int count, bool links)
{
    db::Transaction tx(std::vector<db::Database>{appDb()});
    for (int i = 0; i < count; ++i) {
        const QString item = prefix + QString::number(i);
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT,"
                 " M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 3, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0)",
                 {item, item + "-1", "Item " + item, item});
        if (links && i % 2 == 0)
            db::exec(appDb(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST,"
                              " M_MEMO) VALUES (?, '1', ?, 'SUP1', 3, 'keep')",
                     {item, item + "-1"});
    }
    tx.commit();
}

struct Order {
    QString id;
    std::unique_ptr<TdmPurchase> dm;
};

// the orders made, one per size
std::map<int, Order> made;

Order &order(int lines)
{
    auto it = made.find(lines);
    if (it != made.end())
        return it->second;
    prepare();
    if (made.empty())
        bench::clearBeforeExit([] { made.clear(); });
    const QString prefix = QStringLiteral("B%1-").arg(lines);
    addItems(prefix, lines, true);
    {
        // the store's balance rows exist, as for goods ordered before
        db::Transaction tx(std::vector<db::Database>{stkDb()});
        for (int i = 0; i < lines; ++i)
            db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_AVGCOST)"
                              " VALUES ('S01', ?, '1', ?, 3)",
                     {prefix + QString::number(i), prefix + QString::number(i) + "-1"});
        tx.commit();
    }
    Order &o = made[lines];
    o.dm = std::make_unique<TdmPurchase>(sysDb(), appDb(), stkDb());
    purchasing::PurchaseSettings s = o.dm->Settings();
    s.postingWithoutCommitIn = "F";
    s.replaceOrderCost = true;
    s.replaceSupplierOrderCost = true;
    s.discountLogOn = false;
    o.dm->SetSettings(s);
    o.dm->Store = "S01";
    o.id = o.dm->NewDocument();
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {o.id});
    std::vector<documents::LineInput> input;
    for (int i = 0; i < lines; ++i) {
        const QString item = prefix + QString::number(i);
        documents::LineInput l;
        l.plucode = item;
        l.linkcode = "1";
        l.plulinkid = item + "-1";
        l.qty = 2;
        l.cost = 3;
        input.push_back(l);
    }
    o.dm->AddLines(o.id, "H", input);
    return o;
}

// Back to held, without the links the last run made.
void reset(const QString &id)
{
    db::Transaction tx(std::vector<db::Database>{stkDb(), appDb()});
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    db::exec(appDb(), "DELETE FROM MAS_STOCK_SUPP WHERE M_MEMO IS NULL");
    tx.commit();
}

void BM_PostPurchaseOrder(benchmark::State &state)
{
    Order &o = order(int(state.range(0)));
    documents::PostingSettings settings;
    settings.stockPost = "Y";
    settings.confirm = false;
    for (auto _ : state) {
        state.PauseTiming();
        reset(o.id);
        state.ResumeTiming();
        if (documents::DocumentPosting(*o.dm, settings).Update(o.id) != documents::PostingResult::Done)
            state.SkipWithError("the posting failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same writes as prepared statements: the header, per line the item,
// the commitment and the supplier link (an update, or an insert for every
// other line), then the lines' status.
void BM_RawPurchaseWrites(benchmark::State &state)
{
    const int lines = int(state.range(0));
    Order &o = order(lines);
    const QString prefix = QStringLiteral("B%1-").arg(lines);
    for (auto _ : state) {
        state.PauseTiming();
        reset(o.id);
        state.ResumeTiming();
        db::Transaction tx(std::vector<db::Database>{stkDb(), appDb()});
        const QDateTime now = QDateTime::currentDateTime();
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_USER_POST = ?, S_UPDATE = ?, S_INVOICENO = ?,"
                          " S_COMMIT_ADDED = 'T' WHERE S_ID = ? AND S_STATUS = 'H'",
                 {"", now, "S01-1", o.id});
        for (int i = 0; i < lines; ++i) {
            const QString item = prefix + QString::number(i), key = item + "-1";
            db::exec(appDb(), "UPDATE MAS_STOCK SET M_ORDERDATE = NULL, M_UPDATE = ?, M_ORDERCOST = ? WHERE M_PLULINKID = ?",
                     {now, 3.0, key});
            db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_COMMIT_IN = S_COMMIT_IN + ?, S_UPDATE = ?"
                              " WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                     {2.0, now, key});
            if (i % 2 == 0)
                db::exec(appDb(), "UPDATE MAS_STOCK_SUPP SET M_ORDERCOST = ?, M_CURRENCY_AMT = ? WHERE M_SUPPLIER = 'SUP1'"
                                  " AND M_PLULINKID = ?",
                         {3.0, 3.0, key});
            else
                db::exec(appDb(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER,"
                                  " M_ORDERCOST, M_CURRENCY_AMT) VALUES (?, '1', ?, 'SUP1', 3, 3)",
                         {item, key});
        }
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_INVOICENO = ?, S_EXPIRED = ?, S_STATUS = 'P' WHERE S_ID = ?",
                 {"S01-1", now, o.id});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

// 200,000 items and 20,000 held orders of the store, made once.
void bigMaster()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    prepare();
    addItems("M", 200000, false);
    db::Transaction tx(std::vector<db::Database>{stkDb()});
    for (int i = 0; i < 20000; ++i) {
        const QString ref = QStringLiteral("%1").arg(500000 + i, 10, 10, QChar('0'));
        db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                          " S_DATE, S_SUPPLIER) VALUES (?, 'S01', 'P', ?, 'S01', 'H', CURRENT_DATE, 'SUP1')",
                 {"S01-P-" + ref + "-S01", ref});
    }
    tx.commit();
}

void BM_OpenPurchaseOrders(benchmark::State &state)
{
    bigMaster();
    for (auto _ : state) {
        TdmPurchase dm(sysDb(), appDb(), stkDb());
        dm.Store = "S01";
        dm.SelectFolder(documents::Folder::Hold);
        benchmark::DoNotOptimize(dm.CurrentId);
    }
}

} // namespace

BENCHMARK(BM_PostPurchaseOrder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPurchaseWrites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenPurchaseOrders)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    const int result = bench::runBenchmarks<QApplication>(argc, argv, bench::Order::RandomInterleaving);
    // the databases are gone with the environment: the modules are left to
    // the end of the program rather than closed over them
    for (auto &entry : made)
        (void)entry.second.dm.release();
    return result;
}
