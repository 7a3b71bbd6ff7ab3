// Opening each movement document window to its first screen on a store with
// 10,000 documents of the kind (one line each) and an item master of 200,000
// items: the window's creation, its store, settings and columns, the whole
// list of the store on its last document, and its first paint.
#include "MovementBenchData.h"

#include "movements/frm_Movement.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QApplication>

namespace {

constexpr int Items = 200000;
constexpr int Documents = 10000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

// Once per run: two stores, the items, and each kind's documents, written by
// the server in loops of its own so that the fixture takes seconds.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareMovementStores({"S01", "S02"});
    STOCK_POST = "Y";
    db::exec(appDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                          " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                          " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE)"
                          " VALUES (:c, '1', :c || '-1', 'Item ' || :c, :c, 1, 1, 0, 0, 0, 0, 1, 1, 0, '2030-01-01',"
                          " 0, 0, 0, 0, 'NM'); i = i + 1; END END")
                          .arg(Items));
    for (const movements::MovementDescription &d : movements::Descriptions()) {
        const QString letter = d.kind.letter;
        db::exec(stkDb(), QStringLiteral(
                              "EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE r VARCHAR(10); BEGIN"
                              " WHILE (i <= %1) DO BEGIN r = LPAD(i, 10, '0');"
                              " INSERT INTO %2 (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS, S_DATE,"
                              " S_SUPPLIER, S_STORE_TO, S_USER, S_REMARK, S_QTY)"
                              " VALUES ('S01%3' || :r || 'S01', 'S01', '%3', :r, 'S01', 'H', CURRENT_DATE, 'SUP',"
                              " 'S02', 'U1', 'Document ' || :r, 1);"
                              " INSERT INTO %4 (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE, S_LINKCODE,"
                              " S_PLULINKID, S_DESC, S_QTY, S_COST, S_COSTTOTAL)"
                              " VALUES ('S01%3' || :r || 'S01', 1, 'S01', '%3', 'H', 'M0000001', '1', 'M0000001-1',"
                              " 'Item M0000001', 1, 1, 1);"
                              " i = i + 1; END END")
                              .arg(Documents)
                              .arg(d.kind.headerTable, letter, d.kind.lineTable));
    }
}

void BM_OpenMovementWindow(benchmark::State &state)
{
    prepare();
    const movements::MovementDescription &d = movements::Descriptions().at(size_t(state.range(0)));
    state.SetLabel(d.windowClass.toStdString());
    for (auto _ : state) {
        auto form = std::make_unique<TfrmMovement>(std::make_unique<TdmMovement>(d.kind.letter, sysDb(), appDb(), stkDb()));
        form->resize(1366, 768);
        form->show();
        form->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (form->dmMovement().CurrentId.isEmpty())
            state.SkipWithError("no document listed");
        form.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_OpenMovementWindow)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
