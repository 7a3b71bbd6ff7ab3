// Saving a user group's rights: every right of the catalogue ticked and
// written back in one transaction, as the rights editor's Save does. Target:
// well under half a second for the whole catalogue.
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "security/AccessCatalogue.h"
#include "security/dm_UserGroupAccess.h"
#include "bench/BenchEnv.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_SaveEveryRightOfTheCatalogue(benchmark::State &state)
{
    db::Database sys = bench::env().db("POSSYS");
    db::exec(sys, "DELETE FROM MAS_USERGROUPACCESS WHERE M_CODE = 'BENCH'");
    db::Query qryusr(sys);
    db::Table table(sys, "MAS_USERGROUPACCESS");
    table.setIndexFieldNames("M_CODE");
    OpenGroupRights(qryusr, "BENCH");
    TGroupRights rights(qryusr, table, "BENCH");
    rights.Load();
    const QStringList all = AllAccessCodes();
    for (const QString &code : all)
        rights.set(code, true);
    int written = 0;
    for (auto _ : state) {
        rights.Save({});
        state.PauseTiming();
        written = db::scalar(sys, "SELECT COUNT(*) FROM MAS_USERGROUPACCESS WHERE M_CODE = 'BENCH'").toInt();
        state.ResumeTiming();
    }
    if (written != rights.codes().size())
        state.SkipWithError("the save did not write every right");
    state.counters["rights"] = written;
}
BENCHMARK(BM_SaveEveryRightOfTheCatalogue)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
