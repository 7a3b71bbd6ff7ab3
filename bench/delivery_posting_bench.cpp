// The delivery's posting: deliveries of 1,000 and 10,000 lines (half of them
// from one sales order, a tenth serial-tracked, every hundredth a package of
// two parts) posted through the engine, against the same writes as raw
// prepared statements in one transaction; "Send Commit" of 1,000 lines; and
// the rebuild of a store's commitments over 50,000 balance rows.
//
//   build/bench/delivery_posting_bench --benchmark_filter=Posting
//   build/bench/delivery_posting_bench --benchmark_filter=SendCommit
//   build/bench/delivery_posting_bench --benchmark_filter=Rebuild
#include "SalesBenchData.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "sales/DeliveryPacking.h"
#include "sales/SalesKinds.h"
#include "sales/SalesPosting.h"
#include "sales/dm_Sales.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// Number of items created, and so the longest delivery possible: line i uses item i. The last
// package is item 9907, whose parts 9908 and 9909 still exist.
constexpr int MaxLines = 10000;
constexpr int RebuildRows = 50000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

// Once per run: stores S01 and S09, 10,000 items with their balance rows in
// S01 (item i: a tenth serial-tracked, every hundredth a package of the two
// items after it), a customer, and 50,000 balance rows in S09.
void prepare()
{
    // Each benchmark calls prepare, and the library may enter a benchmark function more than once,
    // while the inserts below can run only once. The flag is set before the work starts, so a
    // failed preparation isn't tried again.
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareSalesStores({"S01", "S09"});
    STOCK_POST = "Y";
    // Puts the delivery's settings back to their defaults. The lookup and the cast are used
    // directly, so kind "D" must already be registered with DeliveryHooks at this point.
    std::dynamic_pointer_cast<sales::DeliveryHooks>(documents::FindKind("D")->hooks)->delivery =
        sales::DeliveryPostingSettings{};
    // Item i gets the code 'M' and seven digits, and the link id adds '-1': 107 becomes
    // M0000107-1. A remainder of 7 by 100 makes a package with one of the next item and two of the
    // one after; a remainder of 3 by 10 makes a serial-tracked item. No number meets both
    // conditions. The raw run repeats these rules in C++, so they must change together.
    db::exec(appDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                          " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                          " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE,"
                          " M_SN, M_COST_EFFECT, M_ACTIVE, M_CS_ROW, M_CS_COL)"
                          " VALUES (:c, '1', :c || '-1', 'Item ' || :c, :c, 1, 1, 0, 0, 0, 0, 1, 1, 0, '2030-01-01',"
                          " 0, 0, 0, 0, IIF(MOD(:i, 100) = 7, 'HM', 'NM'), IIF(MOD(:i, 10) = 3, 'T', 'F'), 'T', 'T',"
                          " 0, 0);"
                          " IF (MOD(:i, 100) = 7) THEN BEGIN"
                          " INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                          " M_HMPLULINKID, M_QTY) VALUES (:c, '1', :c || '-1', 'M' || LPAD(:i + 1, 7, '0'), '1',"
                          " 'M' || LPAD(:i + 1, 7, '0') || '-1', 1);"
                          " INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                          " M_HMPLULINKID, M_QTY) VALUES (:c, '1', :c || '-1', 'M' || LPAD(:i + 2, 7, '0'), '1',"
                          " 'M' || LPAD(:i + 2, 7, '0') || '-1', 2); END"
                          " i = i + 1; END END")
                          .arg(MaxLines));
    bench::AddBalanceRun(MaxLines);
    // These rows have their own store and their own 'R' codes, which keeps them apart from the S01
    // rows that the posting runs change and reset.
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'R' || LPAD(i, 7, '0');"
                          " INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                          " S_COMMIT_OUT, S_AVGCOST) VALUES ('S09', :c, '1', :c || '-1', 10, 3, 1);"
                          " i = i + 1; END END")
                          .arg(RebuildRows));
}

// The ids join store, document letter, number and store key, the same values makeDocuments writes
// into the separate columns. The order and the delivery share a number and differ in the letter.
const QString OrderId = "S01-S-9000000001-S01";
const QString DeliveryId = "S01-D-9000000001-S01";

// A posted sales order of lines / 2 lines (due 1 each) and a held delivery
// of `lines` lines (item i, quantity 1, total 1), the first half from the
// order; serial-tracked lines carry one serial each, in stock.
void makeDocuments(int lines)
{
    db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS, S_DATE,"
                      " S_CUSTOMER, S_USER, S_SETTLE, S_REFNO_CALL) VALUES (?, 'S01', 'S', '9000000001', 'S01', 'P',"
                      " CURRENT_DATE, 'C1', 'U1', 'N', '0000000000')",
             {OrderId});
    // The delivery starts held, status 'H', and points to the order through S_REFNO_CALL. Each
    // line totals 1, so the net total equals the number of lines.
    db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS, S_DATE,"
                      " S_CUSTOMER, S_USER, S_SETTLE, S_REFNO_CALL, S_NETTOTAL) VALUES (?, 'S01', 'D', '9000000001',"
                      " 'S01', 'H', CURRENT_DATE, 'C1', 'U1', 'N', '9000000001', ?)",
             {DeliveryId, lines});
    // With 1,000 lines, i from 0 to 499 writes an order line and a delivery line that names it in
    // S_SEQNO_CALL; from 500 on there is only a delivery line, with 0 there. The serial's stock
    // row is updated or inserted because dropDocuments leaves it in place: a serial marked 'T' by
    // the last posting goes back to 'F' here.
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " IF (i < %1 / 2) THEN"
                          " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE, S_LINKCODE,"
                          " S_PLULINKID, S_QTY, S_PRICE, S_TOTAL, S_DUEQTY, S_SENTQTY)"
                          " VALUES ('%2', :i + 1, 'S01', 'S', 'P', :c, '1', :c || '-1', 1, 1, 1, 1, 0);"
                          " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE, S_LINKCODE,"
                          " S_PLULINKID, S_QTY, S_PRICE, S_TOTAL, S_COST, S_COSTTOTAL, S_FOC, S_SUPPLIER, S_SEQNO_CALL)"
                          " VALUES ('%3', :i + 1, 'S01', 'D', 'H', :c, '1', :c || '-1', 1, 1, 1, 1, 1, 1, '',"
                          " IIF(:i < %1 / 2, :i + 1, 0));"
                          " IF (MOD(:i, 10) = 3) THEN BEGIN"
                          " INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES ('%3', :i + 1, :c || '-1',"
                          " 'SN' || :c);"
                          " UPDATE OR INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN)"
                          " VALUES (:c || '-1', 'SN' || :c, 'S01', 'F', 'S01') MATCHING (S_PLULINKID, S_SN); END"
                          " i = i + 1; END END")
                          .arg(lines)
                          .arg(OrderId, DeliveryId));
    // Gives each ordered item the one unit that its open order line commits, so that releasing it
    // during the posting brings the figure back to 0.
    db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = 1 WHERE S_STORE = 'S01' AND S_PLULINKID IN"
                      " (SELECT S_PLULINKID FROM STK_SLEDGER WHERE S_ID = ?)",
             {OrderId});
}
// Undoes a run so the next one starts from the same figures: serials and lines go before their
// header, then the balances of S01 are reset. It must follow each makeDocuments, which inserts the
// same ids again.
void dropDocuments()
{
    for (const QString &id : {OrderId, DeliveryId}) {
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER_SN WHERE S_ID = ?", {id});
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {id});
        db::exec(stkDb(), "DELETE FROM STK_MLEDGER WHERE S_ID = ?", {id});
    }
    // A posting takes at most 3 units from one item: item 9 is delivered once itself and twice as
    // a part of package 7. A balance of 1,000 therefore stays far above zero.
    db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = 0, S_BALANCE = 1000, S_DELIVERY = 0, S_DELIVERY_AMT = 0,"
                      " S_YDELIVERY = 0, S_YDELIVERY_AMT = 0 WHERE S_STORE = 'S01'");
}

// Leaves the loop to PostRuns, handing it the functions that create the documents, check the
// result and remove the documents. The check asks that the order ended with the settle flag 'Y',
// so a posting that skipped the order's part doesn't pass as a fast one.
void BM_DeliveryPostingThroughTheEngine(benchmark::State &state)
{
    prepare();
    const int lines = int(state.range(0));
    sales::TdmDelivery dm(sysDb(), appDb(), stkDb());
    documents::PostingSettings settings = bench::RunPostingSettings();
    settings.quiet = true;   // no boxes: the invoice message would wait for a click
    bench::PostRuns(state, dm, settings, DeliveryId, lines,
                    {[lines] { makeDocuments(lines); },
                     [] { return bench::SettleFault(OrderId, "Y", "the order was not completed"); },
                     dropDocuments});
}

// The same writes with prepared statements in one transaction: the status,
// per line the order's release and line, the balance and counters, the
// serial, a package's parts; the lines' status, the order's flag and the
// invoice counter.
void BM_DeliveryPostingRawStatements(benchmark::State &state)
{
    // The fixed data is made before the loop; the documents are made and removed inside it with
    // the clock stopped.
    prepare();
    const int lines = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        makeDocuments(lines);
        state.ResumeTiming();
        // All the writes down to the commit share this transaction, so the run has one commit
        // however many lines there are.
        db::Transaction tx(stkDb());
        // The condition on 'H' lets only a held delivery change to posted.
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_USER_POST = 'U1', S_UPDATE = ? WHERE S_ID = ?"
                          " AND S_STATUS = 'H'",
                 {QDateTime::currentDateTime(), DeliveryId});
        // The four queries are made once per run and executed again for each line with new values,
        // which saves building the statement thousands of times.
        db::Query release(stkDb(), "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = S_COMMIT_OUT - :Q WHERE S_STORE = 'S01'"
                                   " AND S_PLULINKID = :K");
        // Q and A occur several times in the text but are set once by name for each execution.
        db::Query out(stkDb(), "UPDATE STK_MOVEMENT SET S_LSDATE = CURRENT_DATE, S_BALANCE = S_BALANCE - :Q,"
                               " S_DELIVERY = S_DELIVERY + :Q, S_DELIVERY_AMT = S_DELIVERY_AMT + :A,"
                               " S_YDELIVERY = S_YDELIVERY + :Q, S_YDELIVERY_AMT = S_YDELIVERY_AMT + :A"
                               " WHERE S_STORE = 'S01' AND S_PLULINKID = :K");
        db::Query serial(stkDb(), "UPDATE STK_MOVEMENT_SN SET S_STATUS = 'T', S_MODIFY_DATE = CURRENT_DATE"
                                  " WHERE S_PLULINKID = :K AND S_SN = :N AND S_STORE_IN = 'S01'");
        // Firebird takes the right-hand sides from the row as it was before the update, so
        // S_SENTQTY in the second assignment is still the old figure and Q must be subtracted as
        // well. For quantity 1, sent 0 and Q 1, this gives sent 1 and due 0.
        db::Query sent(stkDb(), "UPDATE STK_SLEDGER SET S_SENTQTY = S_SENTQTY + :Q, S_DUEQTY = S_QTY - S_SENTQTY - :Q"
                                " WHERE S_ID = :ID AND S_SEQNO = :N");
        // All lines are read into memory before the first update. Their order doesn't matter,
        // because each line is handled by its own number and key.
        const auto deliveryLines = db::rows(stkDb(), "SELECT S_SEQNO, S_PLULINKID, S_QTY, S_SEQNO_CALL, S_TOTAL"
                                                     " FROM STK_SLEDGER WHERE S_ID = ?",
                                            {DeliveryId});
        for (const db::Row &l : deliveryLines) {
            const int seq = l.at(0).toInt();
            // Line numbers start at 1 and items at 0. Taking 1 off gives the item number, from
            // which the package and serial rules follow without a lookup.
            const int item = seq - 1;
            // Only lines called from the order carry a number above 0. They release the commitment
            // under the line's own key, also for a package, and raise the sent quantity of the
            // order line.
            if (l.at(3).toInt() > 0) {
                release.paramByName("Q") = l.at(2);
                release.paramByName("K") = l.at(1);
                release.execSql();
                sent.paramByName("Q") = l.at(2);
                sent.paramByName("ID") = OrderId;
                sent.paramByName("N") = l.at(3);
                sent.execSql();
            }
            const auto move = [&](const QString &key, double qty, double amount) {
                out.paramByName("Q") = qty;
                out.paramByName("A") = amount;
                out.paramByName("K") = key;
                out.execSql();
            };
            if (item % 100 == 7) {
                move(QString("M%1-1").arg(item + 1, 7, 10, QChar('0')), l.at(2).toDouble(), l.at(4).toDouble());
                move(QString("M%1-1").arg(item + 2, 7, 10, QChar('0')), 2 * l.at(2).toDouble(), l.at(4).toDouble());
            } else {
                move(l.at(1).toString(), l.at(2).toDouble(), l.at(4).toDouble());
            }
            if (item % 10 == 3) {
                serial.paramByName("K") = l.at(1);
                // Rebuilds the serial that makeDocuments wrote: the part of 'M0000003-1' before
                // the dash, with SN in front, is 'SNM0000003'.
                serial.paramByName("N") = "SN" + l.at(1).toString().section('-', 0, 0);
                serial.execSql();
            }
        }
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_STATUS = 'P', S_EXPIRED = CURRENT_DATE, S_INVOICENO = '0000000001',"
                          " S_FOC = 0, S_SUPPLIER = '' WHERE S_ID = ?",
                 {DeliveryId});
        // The delivery covers every line of the order in full, so the order can be marked complete
        // without adding up what is still due.
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_SETTLE = 'Y' WHERE S_ID = ?", {OrderId});
        // Keeps one counter row for the invoice numbers: the first run inserts it, later runs
        // update it.
        db::exec(stkDb(), "UPDATE OR INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO)"
                          " VALUES ('INVC', 'D', '0000000001') MATCHING (S_STORE_FROM, S_DOCUMENT)");
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_INVOICENO = '0000000001' WHERE S_ID = ?", {DeliveryId});
        tx.commit();
        state.PauseTiming();
        dropDocuments();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

// Times the reservation of a held delivery's lines. The documents are made anew for each
// iteration, because a second call on the same ones would not start from the same state.
void BM_SendCommit(benchmark::State &state)
{
    prepare();
    const int lines = int(state.range(0));
    sales::TdmDelivery dm(sysDb(), appDb(), stkDb());
    sales::PackingCall call;
    call.currentItem = "M0000000";
    call.confirm = false;
    for (auto _ : state) {
        state.PauseTiming();
        makeDocuments(lines);
        state.ResumeTiming();
        int marked = 0;
        // A run counts only if it succeeded and marked every line. SkipWithError records the
        // failure but doesn't leave the body, so the documents are still removed below.
        if (sales::SendCommit(dm, DeliveryId, call, &marked) != sales::PackingResult::Done || marked != lines)
            state.SkipWithError("not every line was reserved");
        state.PauseTiming();
        dropDocuments();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_RebuildCommitOut(benchmark::State &state)
{
    prepare();
    for (auto _ : state) {
        QString error;
        if (sales::RebuildCommitOut(sysDb(), stkDb(), "S09", {}, &error) != sales::PackingResult::Done)
            state.SkipWithError(error.toStdString().c_str());
        state.PauseTiming();
        // Puts back the figure that prepare gave these rows, outside the measured time, so each
        // rebuild starts from the same state.
        db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = 3 WHERE S_STORE = 'S09'");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RebuildRows);
}

} // namespace

// The iteration count is fixed because the library would otherwise choose it from the timed part
// alone, while the untimed set-up of each round takes long too. The larger argument may not exceed
// MaxLines.
BENCHMARK(BM_DeliveryPostingThroughTheEngine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeliveryPostingRawStatements)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SendCommit)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RebuildCommitOut)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // No repetitions are interleaved here; the benchmarks run in the order of the lines above.
    return bench::runBenchmarks<QCoreApplication>(argc, argv, bench::Order::AsDeclared);
}
