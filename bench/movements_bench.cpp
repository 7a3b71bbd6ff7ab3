// The movement documents: erasing a 1,000-line document with and without
// the refresh of its lines' descriptions (the refresh runs inside the
// erase's transaction), and 1,000 lines typed into a return through the line
// dataset's events with the on-hand test of every quantity on (and off, for
// comparison). Each typed line is saved at once, in a commit of its own.
#include "BenchEnv.h"

#include "documents/DocumentPosting.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDateTime>

namespace {

constexpr int Lines = 1000;

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

// Once per run: a store, 1,000 items, each with a balance of 1,000,000 there.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    movements::RegisterMovementKinds();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store', 'P1', 'T', 'F', '')");
    db::Transaction tx({appDb(), stkDb()});
    for (int i = 0; i < Lines; ++i) {
        const QString item = QStringLiteral("M%1").arg(i);
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 1, 1, 0, ?, 0, 0, 0, 0, 'NM')",
                 {item, item + "-1", "Item " + item, item, QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                          " VALUES ('S01', ?, '1', ?, 1000000, 1)",
                 {item, item + "-1"});
    }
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
