// Posting a receiving note of 1,000 and of 10,000 lines through the posting
// engine (half of the lines from one purchase order with its commitment,
// the average cost and its log on, the settlement after one receipt off),
// against the same writes made by raw prepared statements in one
// transaction: the balance row read and written, the commitment, the order
// line, the cost-log row, the lines' status and the order's settle flag.
#include "BenchEnv.h"
#include "ReceivingBenchData.h"

#include "platform/db/Sql.h"
#include "receiving/ReceivingPosting.h"
#include "receiving/dm_Receiving.h"
#include "shell/Session.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// Measures what the posting engine costs on top of its SQL: one benchmark posts a note through
// PostReceiving, the other issues the writes by hand. Both first call module(), which on its first
// call sets up the session, the items and the settings, and then take a fresh held note from
// prepareNote in each iteration while the clock is paused. The item count equals the longest note,
// so no item occurs twice in one note. The notes share the balance rows, so stock and average cost
// carry over from one iteration to the next.
constexpr int Items = 10000;

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }
db::Database hisDb() { return bench::env().db("POSHIS"); }

// Builds the data module on the first call and hands out the same one afterwards. prepareNote
// depends on it having run, because the balance rows its lines refer to are inserted here.
TdmReceiving &module()
{
    // left to the end of the program: the databases go with the environment
    static TdmReceiving *dm = nullptr;
    if (!dm) {
        AppPath = bench::env().appPath();
        DEFAULT_STORE = "S01";
        dmMMGroupAccess = new TdmMMGroupAccess(AppPath);   // the rights the session reads
        // The group's right has to be in the table before BeginSession opens a session for that
        // group.
        db::exec(bench::env().db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('G1', 'POSTDC')");
        BeginSession("U1", "G1");
        receiving::RegisterReceivingKind();
        bench::ReceivingData data;
        data.items = Items;
        // Same value as S_GST_NO on the notes of prepareNote; it is unrelated to the user group G1
        // above.
        data.supplierGstNo = "G1";
        data.serialFlag = "F";
        // Gives an item 10 in stock at an average cost of 2. The link id is the item code plus
        // "-1", the key by which the later statements find this row.
        data.balanceRow = [](const QString &item) {
            db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                              " S_AVGCOST) VALUES ('S01', ?, '1', ?, 10, 2)",
                     {item, item + "-1"});
        };
        bench::AddReceivingData(sysDb(), appDb(), stkDb(), data);
        dm = new TdmReceiving(sysDb(), appDb(), stkDb());
        // s is a copy, so the changes below reach the module only through SetSettings.
        receiving::ReceivingSettings s = dm->Settings();
        s.setup["PURCHASE_POSTING_WITHOUT_COMMIT_IN"] = "F";
        s.setup["CALCULATE_AVG_COST_RECEIVE"] = "T";
        s.setup["RETRIEVE_BY_RECEIVING_ONCE_ONLY"] = "F";
        s.rounding.costDigits = s.rounding.amountDigits = -2;
        s.rounding.qtyDigits = -3;
        s.rounding.enabled = true;
        dm->SetSettings(s);
        COST_METHOD = "AVERAGE";
    }
    return *dm;
}

// A held note of n lines (the first half from a new committed order of the
// same items) and the order; returns the note's key and the order's.
std::pair<QString, QString> prepareNote(int n)
{
    // Shared by both benchmarks, so no two notes or orders get the same key. The first call makes
    // order S01-P-0000000001-S01 and note S01-R-0000500001-S01.
    static int serial = 0;
    ++serial;
    const QString orderRef = QStringLiteral("%1").arg(serial, 10, 10, QChar('0'));
    const QString noteRef = QStringLiteral("%1").arg(500000 + serial, 10, 10, QChar('0'));
    const QString order = "S01-P-" + orderRef + "-S01", note = "S01-R-" + noteRef + "-S01";
    const QDateTime day(QDate(2026, 3, 1), QTime());
    db::Transaction tx(std::vector<db::Database>{stkDb()});
    // The order goes in as already posted and with its commitment marked as added, so the loop
    // below has to raise S_COMMIT_IN itself to match.
    db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_DATE, S_STATUS, S_SUPPLIER,"
                      " S_SETTLE, S_COMMIT_ADDED) VALUES (?, 'S01', 'P', ?, ?, 'P', 'SUP1', 'N', 'T')",
             {order, orderRef, day});
    // S_REFNO_CALL takes the order's bare reference number, not its full key.
    db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_DATE, S_STATUS, S_SUPPLIER,"
                      " S_REFNO_CALL, S_TRANSIT, S_GST_NO) VALUES (?, 'S01', 'R', ?, ?, 'H', 'SUP1', ?, 'F', 'G1')",
             {note, noteRef, day, orderRef});
    for (int i = 0; i < n; ++i) {
        const QString item = "M" + QString::number(i % Items);
        const bool ordered = i < n / 2;
        if (ordered) {
            db::exec(stkDb(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STORE, S_STATUS, S_PLUCODE,"
                              " S_LINKCODE, S_PLULINKID, S_QTY, S_SENTQTY, S_DUEQTY) VALUES (?, ?, 'P', ?, 'S01', 'P', ?,"
                              " '1', ?, 10, 0, 10)",
                     {order, i + 1, orderRef, item, item + "-1"});
            // Adds the 10 of the order line just inserted, so commitment and due quantity agree
            // before the posting.
            db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_COMMIT_IN = S_COMMIT_IN + 10 WHERE S_STORE = 'S01'"
                              " AND S_PLULINKID = ?",
                     {item + "-1"});
        }
        // Receives 4 at cost 3, total 12, so an ordered line stays open with 6 due. S_SEQNO_CALL
        // names the order line, and 0 means the line has no order.
        db::exec(stkDb(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STORE, S_DATE, S_STATUS,"
                          " S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY, S_FOC, S_COST, S_COSTTOTAL, S_SEQNO_CALL)"
                          " VALUES (?, ?, 'R', ?, 'S01', ?, 'H', ?, '1', ?, 4, 0, 3, 12, ?)",
                 {note, i + 1, noteRef, day, item, item + "-1", ordered ? i + 1 : 0});
    }
    tx.commit();
    return {note, order};
}

void BM_PostReceiving(benchmark::State &state)
{
    TdmReceiving &dm = module();
    documents::PostingSettings settings;
    settings.stockPost = "Y";
    // the application database serves the posting's item reads
    const bench::EngineIo before = bench::engineIo(appDb());
    for (auto _ : state) {
        state.PauseTiming();
        const auto [note, order] = prepareNote(int(state.range(0)));
        // PostReceiving gets no key as an argument; the note to post is chosen through CurrentId.
        dm.CurrentId = note;
        state.ResumeTiming();
        const documents::PostingResult r =
            receiving::PostReceiving(dm, receiving::PostSender::Batch, settings, {});
        if (r != documents::PostingResult::Done)
            state.SkipWithError("the posting failed");
    }
    bench::countIo(state, appDb(), before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same writes as the posting makes, by prepared statements.
void BM_RawReceivingWrites(benchmark::State &state)
{
    // Called only for its setup, so this benchmark also works when it is run alone.
    module();
    for (auto _ : state) {
        state.PauseTiming();
        const auto [note, order] = prepareNote(int(state.range(0)));
        state.ResumeTiming();
        const QDateTime now = QDateTime::currentDateTime();
        // One transaction spans three databases, so the stock rows and the cost log are committed
        // together and the timing includes that commit. No statement in this loop writes to
        // POSAPP.
        db::Transaction tx(std::vector<db::Database>{stkDb(), appDb(), hisDb()});
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_UPDATE = ? WHERE S_ID = ? AND S_STATUS = 'H'",
                 {now, note});
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_UPDATE = ? WHERE S_ID = ?", {now, order});
        for (const db::Row &l : db::rows(stkDb(), "SELECT S_SEQNO, S_PLULINKID, S_QTY, S_COSTTOTAL, S_SEQNO_CALL, S_DATE"
                                                  " FROM STK_SLEDGER WHERE S_ID = ?",
                                         {note})) {
            const QString key = l.at(1).toString();
            const double q = l.at(2).toDouble(), t = l.at(3).toDouble();
            // front() needs a row to exist; it does, because module() inserts a balance row for
            // every item that prepareNote can name.
            const db::Row m = db::rows(stkDb(), "SELECT S_BALANCE, S_AVGCOST, S_COMMIT_IN, S_RECEIVE, S_YRECEIVE,"
                                                " S_RECEIVE_COST, S_YRECEIVE_COST FROM STK_MOVEMENT"
                                                " WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                                      {key})
                                  .front();
            const double b = m.at(0).toDouble(), a = m.at(1).toDouble();
            // Weighted average of old stock and receipt: the first time an item is received, (10 *
            // 2 + 12) / (10 + 4) gives about 2.29. The divisor cannot be zero here, since balances
            // start at 10 and each receipt adds 4.
            const double avg = (b * a + t) / (b + q);
            const bool ordered = l.at(4).toInt() > 0;
            // Writes absolute values worked out from the row just read, so the read must come
            // directly before it within the same transaction. On an ordered line the commitment
            // drops by the 4 received, on others it stays.
            db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_STORE = ?, S_LPDATE = ?, S_LPCOST = ?, S_COMMIT_IN = ?,"
                              " S_BALANCE = ?, S_RECEIVE = ?, S_YRECEIVE = ?, S_RECEIVE_COST = ?, S_YRECEIVE_COST = ?,"
                              " S_AVGCOST = ?, S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?",
                     {"S01", l.at(5), 3.0, m.at(2).toDouble() - (ordered ? q : 0), b + q, m.at(3).toDouble() + q,
                      m.at(4).toDouble() + q, m.at(5).toDouble() + t, m.at(6).toDouble() + t, avg, now, "S01", key});
            // Logs the quantity and cost from before the receipt (b and a) beside the new average;
            // t / q is the receipt's unit cost, 12 / 4 = 3.
            db::exec(hisDb(),
                     "UPDATE OR INSERT INTO STK_STOCKCOST_LOG (S_ID, S_STORE, S_SEQNO, S_DATE, S_LINKCODE, S_PRIORQTY,"
                     " S_PRIORCOST, S_RECVQTY, S_RECVCOST, S_CALCAVGCOST, S_UPDATE)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP) MATCHING (S_ID, S_STORE, S_SEQNO, S_LINKCODE)",
                     {note, "S01", l.at(0).toDouble(), l.at(5), "1", b, a, q, t / q, avg});
            // 10 is the ordered quantity set in prepareNote, so 4 are sent and 6 stay due. Plain
            // assignment is enough because each order line is received once.
            if (ordered)
                db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_SENTQTY = ?, S_DUEQTY = ? WHERE S_ID = ? AND S_SEQNO = ?",
                         {q, 10 - q, order, l.at(4)});
        }
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_SETTLE = 'K', S_UPDATE = ? WHERE S_ID = ?", {now, order});
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_EXPIRED = ?, S_STATUS = 'P', S_INVOICENO = '', S_ACCTCODE = ''"
                          " WHERE S_ID = ?",
                 {QDateTime(QDate(2026, 3, 1), QTime()), note});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// The iteration count is fixed because each pass adds another note and order to the database.
// Process CPU time covers all threads, not just the calling one.
BENCHMARK(BM_PostReceiving)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
BENCHMARK(BM_RawReceivingWrites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
