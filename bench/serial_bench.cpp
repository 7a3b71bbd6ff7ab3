// Checking the 1,000 serials of one receiving line: the buffer's duplicate
// query, the serial register read for every serial, the document test over
// the document's saved serials (1,000 of another line among them), and the
// results written back into the buffer.
#include "BenchEnv.h"

#include "documents/SerialEntry.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/documents/TestKind.h"

#include <QApplication>

namespace {

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

constexpr int Serials = 1000;

struct Fixture {
    std::unique_ptr<TdmStkMain> dm;
    std::unique_ptr<documents::SerialEntry> entry;
};

// A document with two lines of 1,000 units: the first with its serials
// saved, the second being entered; the register holds 10,000 serials of the
// item, none of those entered.
Fixture &fixture()
{
    static Fixture f;
    if (f.entry)
        return f;
    bench::clearBeforeExit([] {
        f.entry.reset();
        f.dm.reset();
    });
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    testkind::Register();
    testkind::AddStore(sysDb(), "S01");
    testkind::AddItem(appDb(), "P1", 1);
    f.dm = std::make_unique<TdmStkMain>("A", sysDb(), appDb(), stkDb());
    const QString id = f.dm->NewDocument();
    f.dm->AddLines(id, "H", {testkind::Line("P1", Serials), testkind::Line("P1", Serials)});
    {
        db::Transaction tx(stkDb());
        for (int i = 0; i < 10 * Serials; ++i)
            db::exec(stkDb(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS) VALUES ('P1-1', ?, 'S01', 'T')",
                     {QStringLiteral("OLD%1").arg(i)});
        for (int i = 0; i < Serials; ++i)
            db::exec(stkDb(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN) VALUES (?, 1, 'P1-1', '', ?)",
                     {id, QStringLiteral("FIRST%1").arg(i)});
        tx.commit();
    }
    f.entry = std::make_unique<documents::SerialEntry>(appDb(), stkDb(), documents::SerialRule::Receiving(),
                                                       bench::env().path("sn.db"));
    f.entry->Load({id, 2, "P1-1", "NM", Serials});
    for (int i = 0; i < Serials; ++i)
        f.entry->SetSerial(i, QStringLiteral("NEW%1").arg(i));
    return f;
}

void BM_CheckSerialsOfOneLine(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!f.entry->Check())
            state.SkipWithError("a serial failed its check");
    }
    state.SetItemsProcessed(state.iterations() * Serials);
}

} // namespace

BENCHMARK(BM_CheckSerialsOfOneLine)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
