// The return outwards: posting a 1,000-line return (a tenth of them
// packages of two components, every item still to be linked to the
// supplier) through the engine, against the same writes as raw prepared
// statements in one transaction over both databases; and the header sums
// over 1,000 lines.
#include "MovementBenchData.h"

#include "documents/DocumentPosting.h"
#include "movements/ReturnPosting.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDateTime>

namespace {

constexpr int Lines = 1000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

QString item(int i) { return QStringLiteral("R%1").arg(i); }
bool isPackage(int i) { return i % 10 == 0; }

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareMovementStores();
    bench::AddSupplier();
    db::Transaction tx({appDb(), stkDb()});
    auto addItem = [](const QString &code, const QString &type) {
        bench::BenchItem item;
        item.code = code;
        item.type = type;
        item.costEffect = "T";
        bench::AddBenchItem(item);
    };
    for (int i = 0; i < Lines; ++i) {
        addItem(item(i), isPackage(i) ? "HM" : "NM");
        if (!isPackage(i))
            continue;
        for (const QString c : {"A", "B"}) {
            addItem(item(i) + c, "NM");
            db::exec(appDb(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                              " M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, 2)",
                     {item(i), item(i) + "-1", item(i) + c, item(i) + c + "-1"});
        }
    }
    tx.commit();
}

// The held return of 1,000 lines, made once; each benchmark opens its own
// data module on it (closed before the databases are).
const QString &returnId()
{
    static QString id;
    if (!id.isEmpty())
        return id;
    prepare();
    TdmReturn dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    id = dm.NewDocument();
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP', S_GST_NO = 'G1' WHERE S_ID = ?", {id});
    std::vector<documents::LineInput> lines;
    for (int i = 0; i < Lines; ++i) {
        documents::LineInput l{item(i), "1", item(i) + "-1", item(i), 1, 2, 0, QString(), {}};
        l.values = {{"S_GST_PCN_I", 6.0}, {"S_GST_TYPE_I", "S"}};
        lines.push_back(l);
    }
    dm.AddLines(id, "H", lines);
    return id;
}

// Back on hold with no supplier links, so that every posting adds them all.
void holdAgain(const QString &id)
{
    db::Transaction tx({appDb(), stkDb()});
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    db::exec(appDb(), "DELETE FROM MAS_STOCK_SUPP");
    tx.commit();
}

void BM_PostReturn(benchmark::State &state)
{
    const QString id = returnId();
    TdmReturn dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    bench::PostRuns(state, dm, bench::RunPostingSettings(), id, Lines, {[id] { holdAgain(id); }});
}

// The same rows written by prepared statements, one transaction over both
// databases: each line's balance row, the packages' components, the link
// with the item's change stamp, and the lines' status.
void BM_RawReturnWrites(benchmark::State &state)
{
    const QString id = returnId();
    const QString balance = QStringLiteral(
        "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE - ?, S_RETURN = S_RETURN + ?, S_RETURN_COST = S_RETURN_COST + ?,"
        " S_YRETURN = S_YRETURN + ?, S_YRETURN_COST = S_YRETURN_COST + ?, S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
    for (auto _ : state) {
        state.PauseTiming();
        holdAgain(id);
        state.ResumeTiming();
        db::Transaction tx({appDb(), stkDb()});
        const QDateTime now = QDateTime::currentDateTime();
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
        for (int i = 0; i < Lines; ++i) {
            if (isPackage(i)) {
                for (const QString c : {"A", "B"})
                    db::exec(stkDb(), balance, {2.0, 2.0, 2.0, 2.0, 2.0, now, "S01", item(i) + c + "-1"});
            } else
                db::exec(stkDb(), balance, {1.0, 1.0, 2.0, 1.0, 2.0, now, "S01", item(i) + "-1"});
            db::exec(appDb(), "INSERT INTO MAS_STOCK_SUPP (M_PLULINKID, M_PLUCODE, M_LINKCODE, M_SUPPLIER, M_CS_ROW,"
                              " M_CS_COL, M_COUNTRY, M_CURRENCY) VALUES (?, ?, '1', 'SUP', 0, 0, '', '')",
                     {item(i) + "-1", item(i)});
            db::exec(appDb(), "UPDATE MAS_STOCK SET M_UPDATE = ? WHERE M_PLULINKID = ?", {now, item(i) + "-1"});
        }
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_HeaderSums(benchmark::State &state)
{
    const QString id = returnId();
    for (auto _ : state)
        movements::ReturnHeaderSums(stkDb(), id);
    state.SetItemsProcessed(state.iterations() * Lines);
}

} // namespace

BENCHMARK(BM_PostReturn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RawReturnWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_HeaderSums)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
