// The sales documents: 1,000 lines typed into a delivery through the line
// rules with the on-hand check of every quantity on (each line saved at
// once, in a commit of its own, the header re-totalled each time); one
// re-total of a 1,000-line document; and a delivery module opened on
// 200,000 items and 20,000 documents.
//
// What bounds the first figure: each line is committed on its own (the
// engine's synchronous page writes, about 1-5 ms each on a shared disk), and
// each re-total reads every line of the document once through the one
// aggregate statement, so its share grows with the lines already there
// (about two fifths of the CPU time). A line's number is read from the top of
// a descending index, not from every line, and a line is one transaction
// (the item master is read through the connection's read-only one).
//
// Run alone: build/bench/sales_bench (SALES_BENCH_ITEMS=2000 for a quick look).
#include "documents/DocumentWriter.h"
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "sales/dm_Sales.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

constexpr int Lines = 1000;
// SALES_BENCH_ITEMS may make the item master smaller for a quick look.
const int Items = qEnvironmentVariableIntValue("SALES_BENCH_ITEMS") > 0 ? qEnvironmentVariableIntValue("SALES_BENCH_ITEMS")
                                                                         : 200000;
constexpr int Documents = 20000;

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

QString code(int i) { return QStringLiteral("M%1").arg(i, 7, 10, QChar('0')); }

// Once per run: a store, 200,000 items (the first 1,000 with a balance and
// a customer price), a customer, and 20,000 held deliveries of one line.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    GENERAL_ROUNDING_CALCULATION = PRICE_ROUNDING_CALCULATION = true;
    QtyRoundDigits = AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    sales::RegisterSalesKinds();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store', 'P1', 'T', 'F', '')");
    db::exec(appDb(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
    db::exec(appDb(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                      " M_ACTIVE) VALUES ('SRO', '1', 'SR', 'O', 'S', 6, 'T')");
    db::exec(appDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                          " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                          " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE,"
                          " M_ACTIVE, M_CS_ROW, M_CS_COL, M_GST_CODE_OUTPUT, M_GST_TYPE_OUTPUT)"
                          " VALUES (:c, '1', :c || '-1', 'Item ' || :c, :c, 1, 1, 0, 0, 0, 0, 1, 1, 0, '2030-01-01',"
                          " 0, 0, 0, 0, 'NM', 'T', 0, 0, 'SR', 'S');"
                          " IF (i < %2) THEN INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE,"
                          " M_PLULINKID, M_QTY, M_OFQTY) VALUES (:c, '1', 'P1', 2.5, :c || '-1', 1, 1);"
                          " i = i + 1; END END")
                          .arg(Items)
                          .arg(Lines));
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                          " S_COMMIT_OUT, S_AVGCOST) VALUES ('S01', :c, '1', :c || '-1', 1000000, 0, 1);"
                          " i = i + 1; END END")
                          .arg(Lines));
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE r VARCHAR(10); BEGIN"
                          " WHILE (i <= %1) DO BEGIN r = LPAD(i, 10, '0');"
                          " INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                          " S_DATE, S_CUSTOMER, S_USER, S_QTY, S_TOTAL)"
                          " VALUES ('S01-D-' || :r || '-S01', 'S01', 'D', :r, 'S01', 'H', CURRENT_DATE, 'C1', 'U1', 1, 1);"
                          " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE, S_LINKCODE,"
                          " S_PLULINKID, S_QTY, S_PRICE, S_TOTAL, S_COST, S_COSTTOTAL)"
                          " VALUES ('S01-D-' || :r || '-S01', 1, 'S01', 'D', 'H', 'M0000001', '1', 'M0000001-1',"
                          " 1, 1, 1, 1, 1);"
                          " i = i + 1; END END")
                          .arg(Documents));
    db::exec(stkDb(), "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('S01', 'D', ?)",
             {QStringLiteral("%1").arg(Documents, 10, 10, QChar('0'))});
}

std::unique_ptr<sales::TdmDelivery> delivery()
{
    auto dm = std::make_unique<sales::TdmDelivery>(sysDb(), appDb(), stkDb());
    sales::SalesSettings settings;
    settings.showGst = true;
    dm->SetSettings(settings);
    return dm;
}

QString newDelivery(sales::TdmSalesDocument &dm)
{
    const QString id = dm.NewSalesDocument();
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_GST_NO = 'G1' WHERE S_ID = ?", {id});
    return id;
}

void BM_DeliveryLinesWithOnHandCheck(benchmark::State &state)
{
    prepare();
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    NOT_ACCEPT_THE_ITEM = "T";
    auto dm = delivery();
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = newDelivery(*dm);
        state.ResumeTiming();
        for (int i = 0; i < Lines; ++i)
            if (dm->AddItem(id, "H", code(i)) != i + 1) {
                state.SkipWithError("a line was refused");
                break;
            }
        state.PauseTiming();
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {id});
        db::exec(stkDb(), "DELETE FROM STK_MLEDGER WHERE S_ID = ?", {id});
        state.ResumeTiming();
    }
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH.clear();
    NOT_ACCEPT_THE_ITEM.clear();
}
BENCHMARK(BM_DeliveryLinesWithOnHandCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RetotalThousandLines(benchmark::State &state)
{
    prepare();
    auto dm = delivery();
    const QString id = newDelivery(*dm);
    std::vector<documents::LineInput> lines;
    for (int i = 0; i < Lines; ++i) {
        documents::LineInput l{code(i), "1", code(i) + "-1", code(i), 2, 1, 2.5, QString(), {}};
        l.values = {{"S_TOTAL", 5.0}, {"S_GST_TYPE_O", i % 2 ? "S" : "Z"}, {"S_GST_AMT_O", 5.0}, {"S_GST_TAX_O", 0.3}};
        lines.push_back(l);
    }
    if (!dm->AddLines(id, "H", lines))
        state.SkipWithError("lines refused");
    for (auto _ : state)
        documents::WriteDocument(*dm, id, "H", [&](documents::DocumentWriter &w) { dm->UpdateTotals(w); });
    if (db::scalar(stkDb(), "SELECT S_TOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble() != 5300.0)
        state.SkipWithError("wrong total");
    db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {id});
    db::exec(stkDb(), "DELETE FROM STK_MLEDGER WHERE S_ID = ?", {id});
}
BENCHMARK(BM_RetotalThousandLines)->Unit(benchmark::kMillisecond);

void BM_OpenDeliveryModule(benchmark::State &state)
{
    prepare();
    for (auto _ : state) {
        auto dm = delivery();
        dm->DataModuleCreate();
        if (dm->CurrentId.isEmpty())
            state.SkipWithError("no document listed");
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDeliveryModule)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
