// The movement documents: erasing a 1,000-line document with and without
// the refresh of its lines' descriptions (the refresh runs inside the
// erase's transaction), and 1,000 lines typed into a return through the line
// dataset's events with the on-hand test of every quantity on (and off, for
// comparison). Each typed line is saved at once, in a commit of its own.
#include "MovementBenchData.h"

#include "documents/DocumentPosting.h"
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

// Once per run: a store, 1,000 items, each with a balance of 1,000,000 there.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareMovementStores();
    db::Transaction tx({appDb(), stkDb()});
    for (int i = 0; i < Lines; ++i)
        bench::AddBenchItem({QStringLiteral("M%1").arg(i)});
    tx.commit();
}

documents::LineInput line(int i)
{
    const QString item = QStringLiteral("M%1").arg(i);
    return {item, "1", item + "-1", item, 1, 1, 0, QString(), {}};
}

void BM_EraseWithDescriptionRefresh(benchmark::State &state)
{
    prepare();
    const bool refresh = state.range(0) != 0;
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    const QString id = dm.NewDocument();
    std::vector<documents::LineInput> input;
    for (int i = 0; i < Lines; ++i)
        input.push_back(line(i));
    dm.AddLines(id, "H", input);
    documents::PostingSettings settings;
    settings.confirm = false;
    settings.updateLedgerDesc = refresh;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // every item renamed, so every line is rewritten
        db::exec(appDb(), "UPDATE MAS_STOCK SET M_DESC = ? WHERE M_PLUCODE STARTING WITH 'M'",
                 {QStringLiteral("Renamed %1").arg(++round)});
        documents::DocumentPosting(dm, settings).Back(id);
        state.ResumeTiming();
        if (documents::DocumentPosting(dm, settings).Erase(id) != documents::PostingResult::Done)
            state.SkipWithError("the erase failed");
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_TypeLinesWithOnHandTest(benchmark::State &state)
{
    prepare();
    // 1: the on-hand test of every quantity on; 0: off, for comparison
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = state.range(0) ? "T" : "F";
    NOT_ACCEPT_THE_ITEM = "T";
    TdmReturn dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    dm.SetSettings(movements::MovementSettings::FromProgram());
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = dm.NewDocument();
        dm.SelectFolder(documents::Folder::Hold);
        dm.tblMLedger().locate("S_ID", id);
        state.ResumeTiming();
        db::Table &l = dm.tblSLedger();
        for (int i = 0; i < Lines; ++i) {
            const documents::LineInput in = line(i);
            l.append();
            l["S_PLUCODE"].setValue(in.plucode);
            l["S_LINKCODE"].setValue(in.linkcode);
            l["S_PLULINKID"].setValue(in.plulinkid);
            l["S_COST"].setValue(1.0);
            l["S_QTY"].setValue(2.0);
            l.post();
        }
        state.PauseTiming();
        if (db::scalar(stkDb(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt() != Lines)
            state.SkipWithError("lines were lost");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

} // namespace

BENCHMARK(BM_EraseWithDescriptionRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeLinesWithOnHandTest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
