// Goods receiving's bulk tools on a 1,000-line held note: "=" taking the
// note's currency into every line (the line save rules, one transaction,
// the header totals once), and what OK of "Other Cost Per Unit" writes when
// every line's other cost changed (the lines held, their input tax, the
// header totals, one transaction).
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "receiving/ReceivingBulkTools.h"
#include "receiving/dm_Receiving.h"
#include "shell/Session.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/Settings.h"

#include <QApplication>
#include <set>

namespace {

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

// A held note of 1,000 lines of 1,000 items, made once.
TdmReceiving &note(QString &id)
{
    static std::unique_ptr<TdmReceiving> dm;
    static QString made;
    if (!dm) {
        bench::clearBeforeExit([] { dm.reset(); });
        AppPath = bench::env().appPath();
        DEFAULT_STORE = "S01";
        dmMMGroupAccess = new TdmMMGroupAccess(AppPath);   // the rights the data module reads
        BeginSession("U1", "G1");
        receiving::RegisterReceivingKind();
        db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                          " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
        db::exec(appDb(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'Supplier', 'F')");
        dm = std::make_unique<TdmReceiving>(sysDb(), appDb(), stkDb());
        dm->Store = "S01";
        receiving::ReceivingSettings s = dm->Settings();
        s.showCurrency = true;
        dm->SetSettings(s);
        made = dm->NewDocument();
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1', S_CURRENCY = 'USD', S_LOCAL = 4, S_FOREIGN = 1"
                          " WHERE S_ID = ?",
                 {made});
        std::vector<documents::LineInput> lines;
        for (int i = 0; i < 1000; ++i) {
            documents::LineInput l;
            l.plucode = "M" + QString::number(i);
            l.linkcode = "1";
            l.plulinkid = l.plucode + "-1";
            l.qty = 6;
            l.cost = 3.5;
            l.values = {{"S_SEQNO_CALL", 0}, {"S_COSTDISC", 1.0}, {"S_GST_PCN_I", 6.0}};
            lines.push_back(l);
        }
        dm->AddLines(made, "H", lines);
    }
    id = made;
    return *dm;
}

void BM_EqualsOverAThousandLines(benchmark::State &state)
{
    QString id;
    TdmReceiving &dm = note(id);
    for (auto _ : state)
        if (!receiving::TakeCurrencyIntoLines(dm, id))
            state.SkipWithError("nothing converted");
}

void BM_OtherCostOkOverAThousandLines(benchmark::State &state)
{
    QString id;
    TdmReceiving &dm = note(id);
    std::set<int> all;
    for (int i = 1; i <= 1000; ++i)
        all.insert(i);
    for (auto _ : state) {
        db::Transaction tx(dm.stk());
        receiving::HoldNoteLines(dm.stk(), id);
        receiving::FinishOtherCosts(dm, id, all);
        tx.commit();
    }
}

} // namespace

BENCHMARK(BM_EqualsOverAThousandLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OtherCostOkOverAThousandLines)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
