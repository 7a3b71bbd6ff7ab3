// Posting a document of the test kind (1,000 and 10,000 lines, each adding
// its quantity to an existing balance row) against the raw cost of the same
// balance updates as one prepared statement run per line in one transaction.
// The items are in the master and have their balance rows, as the posting
// asks.
#include "BenchEnv.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/documents/TestKind.h"

#include <QApplication>
#include <QDateTime>

namespace {

// The document's id and the module that made it stay together because later postings go through
// this same module, not a new one.
struct Fixture {
    QString id;
    std::unique_ptr<TdmStkMain> dm;
};

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

// A held document of `lines` lines over as many items, each with a balance
// row in the store; made once per size.
Fixture &fixture(int lines)
{
    // References into a std::map stay valid when other sizes are inserted, so a benchmark can hold
    // its Fixture & while another size is made.
    static std::map<int, Fixture> made;
    auto it = made.find(lines);
    if (it != made.end())
        return it->second;
    static bool once = false;
    // The store and the test kind are shared by both sizes, so they are set up with the first
    // fixture only.
    if (!once) {
        once = true;
        AppPath = bench::env().appPath();
        DEFAULT_STORE = "S01";
        testkind::Register();
        testkind::AddStore(sysDb(), "S01");
        // Clearing the map destroys the modules through this hook instead of leaving them to the
        // destruction of statics after main.
        bench::clearBeforeExit([] { made.clear(); });
    }
    Fixture &f = made[lines];
    f.dm = std::make_unique<TdmStkMain>("A", sysDb(), appDb(), stkDb());
    f.dm->Store = "S01";
    f.id = f.dm->NewDocument();
    std::vector<documents::LineInput> input;
    {
        // the posting refuses a line whose item the master does not hold
        db::exec(appDb(),
                 "EXECUTE BLOCK (n INTEGER = ?) AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15);"
                 " BEGIN WHILE (i < n) DO BEGIN c = 'B' || i;"
                 " UPDATE OR INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                 " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE,"
                 " M_ACTIVE, M_CS_ROW, M_CS_COL)"
                 " VALUES (:c, '1', :c || '-1', 'Item ' || :c, :c, 1, 1, 0, 0, 0, 0, 1, 1, 0, '2030-01-01',"
                 " 0, 0, 0, 0, 'NM', 'T', 0, 0) MATCHING (M_PLULINKID);"
                 " i = i + 1; END END",
                 {lines});
        db::Transaction tx(stkDb());
        for (int i = 0; i < lines; ++i) {
            const QString item = QStringLiteral("B%1").arg(i);
            // Making the second size sets the balances of the rows it shares with the first back
            // to 0 at cost 1.
            db::exec(stkDb(),
                     "UPDATE OR INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                     " VALUES ('S01', ?, '1', ?, 0, 1) MATCHING (S_STORE, S_PLULINKID)",
                     {item, item + "-1"});
            input.push_back(testkind::Line(item, 1, 1));
        }
        tx.commit();
    }
    f.dm->AddLines(f.id, "H", input);
    return f;
}

// Puts header and lines back to held in one transaction, so the same document can be posted again.
// The balances are not taken back: they keep growing from one iteration to the next.
void holdAgain(const QString &id)
{
    db::Transaction tx(stkDb());
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    tx.commit();
}

void BM_PostDocument(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    documents::PostingSettings settings;
    settings.stockPost = "Y";
    settings.confirm = false;
    for (auto _ : state) {
        // Resetting the status is preparation, so its two updates and their commit stay out of the
        // measured time.
        state.PauseTiming();
        holdAgain(f.id);
        state.ResumeTiming();
        const documents::PostingResult result = documents::DocumentPosting(*f.dm, settings).Update(f.id);
        if (result != documents::PostingResult::Done)
            state.SkipWithError("the posting failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RawBalanceUpdates(benchmark::State &state)
{
    const int lines = int(state.range(0));
    // Only the balance rows are needed here, not the document; making them before the loop keeps
    // that work untimed.
    fixture(lines);
    const QString sql = QStringLiteral(
        "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_ADJUST = S_ADJUST + ?,"
        " S_ADJUST_COST = S_ADJUST_COST + ? * S_AVGCOST, S_YADJUST = S_YADJUST + ?,"
        " S_YADJUST_COST = S_YADJUST_COST + ? * S_AVGCOST, S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
    for (auto _ : state) {
        // The transaction opens and commits inside the loop, so the commit is part of the measured
        // cost.
        db::Transaction tx(stkDb());
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < lines; ++i)
            db::exec(stkDb(), sql, {1.0, 1.0, 1.0, 1.0, 1.0, now, "S01", QStringLiteral("B%1-1").arg(i)});
        tx.commit();
    }
    // Counts lines, not documents: 3 iterations of 1,000 lines give 3,000 items, so the two
    // benchmarks' rates compare directly.
    state.SetItemsProcessed(state.iterations() * lines);
}

} // namespace

BENCHMARK(BM_PostDocument)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawBalanceUpdates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // With the runs mixed, either benchmark may reach a size first, so both get their rows through
    // fixture().
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::RandomInterleaving);
}
