// The supplier return note: posting a 1,000-line note with its copy into
// the ledger through the engine, against raw prepared inserts of the same
// header and line rows into the ledger in one transaction (with the note's
// own status writes); and the header sums with the sixteen tax-group sums
// over 1,000 lines.
#include "MovementBenchData.h"

#include "documents/DocumentPosting.h"
#include "movements/SupplierReturnPosting.h"
#include "movements/SupplierReturnRules.h"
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

QString item(int i) { return QStringLiteral("N%1").arg(i); }

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareMovementStores();
    bench::AddSupplier();
    db::Transaction tx(appDb());
    for (int i = 0; i < Lines; ++i) {
        bench::BenchItem note;
        note.code = item(i);
        note.balance = std::nullopt;   // the note moves no stock
        bench::AddBenchItem(note);
    }
    tx.commit();
}

// The held note of 1,000 lines in four tax groups, made once.
const QString &noteId()
{
    static QString id;
    if (!id.isEmpty())
        return id;
    prepare();
    TdmSupplierReturn dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    id = dm.NewDocument();
    db::exec(stkDb(), "UPDATE AP_SRF SET S_SUPPLIER = 'SUP', S_GST_NO = 'G1' WHERE S_ID = ?", {id});
    std::vector<documents::LineInput> lines;
    const char *groups[] = {"S", "Z", "E", "O"};
    for (int i = 0; i < Lines; ++i) {
        documents::LineInput l{item(i), "1", item(i) + "-1", item(i), 1, 2, 0, QString(), {}};
        l.values = {{"S_GST_PCN_I", 6.0}, {"S_GST_TYPE_I", groups[i % 4]}};
        lines.push_back(l);
    }
    dm.AddLines(id, "H", lines);
    return id;
}

// Back on hold, without a ledger copy.
void holdAgain(const QString &id)
{
    db::Transaction tx(stkDb());
    db::exec(stkDb(), "UPDATE AP_SRF SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    db::exec(stkDb(), "UPDATE AP_SRF_DETAIL SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {id});
    db::exec(stkDb(), "DELETE FROM STK_MLEDGER WHERE S_ID = ?", {id});
    tx.commit();
}

void BM_PostNoteWithLedgerCopy(benchmark::State &state)
{
    const QString id = noteId();
    TdmSupplierReturn dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    bench::PostRuns(state, dm, bench::RunPostingSettings(), id, Lines, {[id] { holdAgain(id); }});
}

// The note's status writes and the same header and line rows inserted into
// the ledger by prepared statements, row by row, in one transaction.
void BM_RawLedgerInserts(benchmark::State &state)
{
    const QString id = noteId();
    struct Copy {
        QString insert;
        std::vector<db::Row> rows;
    };
    std::vector<Copy> copies;
    for (const auto &[from, to] : {std::pair{"AP_SRF", "STK_MLEDGER"}, std::pair{"AP_SRF_DETAIL", "STK_SLEDGER"}}) {
        const QStringList columns = movements::TableColumns(stkDb(), from);
        Copy c;
        c.insert = "INSERT INTO " + QString(to) + " (" + columns.join(", ") + ") VALUES (" +
                   QStringList(columns.size(), "?").join(", ") + ")";
        c.rows = db::rows(stkDb(), "SELECT " + columns.join(", ") + " FROM " + QString(from) + " WHERE S_ID = ?", {id});
        copies.push_back(c);
    }
    for (auto _ : state) {
        state.PauseTiming();
        holdAgain(id);
        state.ResumeTiming();
        db::Transaction tx(stkDb());
        db::exec(stkDb(), "UPDATE AP_SRF SET S_STATUS = 'P', S_USER_POST = '', S_UPDATE = ? WHERE S_ID = ? AND S_STATUS = 'H'",
                 {QDateTime::currentDateTime(), id});
        db::exec(stkDb(), "UPDATE AP_SRF_DETAIL SET S_EXPIRED = ?, S_STATUS = 'P', S_INVOICENO = '', S_ACCTCODE = ''"
                          " WHERE S_ID = ?", {QDateTime::currentDateTime(), id});
        for (const Copy &c : copies)
            for (const db::Row &row : c.rows)
                db::exec(stkDb(), c.insert, row);
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_HeaderSumsWithTaxGroups(benchmark::State &state)
{
    const QString id = noteId();
    for (auto _ : state)
        movements::SupplierReturnHeaderSums(stkDb(), "AP_SRF", "AP_SRF_DETAIL", id);
    state.SetItemsProcessed(state.iterations() * Lines);
}

} // namespace

BENCHMARK(BM_PostNoteWithLedgerCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RawLedgerInserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_HeaderSumsWithTaxGroups)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
