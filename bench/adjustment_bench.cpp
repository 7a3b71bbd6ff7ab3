// Posting a 1,000-line quantity adjustment (a tenth of the lines packages of
// three parts, some lines serial-tracked with one serial each) and a
// 1,000-line production of three-part packages through the posting engine,
// each beside the same balance writes as plain prepared statements in one
// transaction. Arg: 1 with the rounding switch on (balances are read and
// written back), 0 with it off (one UPDATE per row).
#include "MovementBenchData.h"

#include "documents/DocumentPosting.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDateTime>

namespace {

constexpr int Lines = 1000;
constexpr int Packages = 100;
constexpr int SerialEvery = 25;   // every 25th plain line is serial-tracked

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

// Once per run: a store; 1,000 plain items with balances; 100 uncountable
// ("HM") and 100 countable ("CP") packages, each of three plain items.
void prepare()
{
    // Every benchmark calls this before its timed loop, and the library may enter a benchmark
    // function more than once; the flag keeps the items from being inserted again.
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareMovementStores();
    SERIAL_NUMBER = "F";
    db::Transaction tx({appDb(), stkDb()});
    // The serial flag is "T" by the same i % SerialEvery == 1 test that newDocument and the raw
    // adjustment use to write serial numbers, so the three have to change together.
    for (int i = 0; i < Lines; ++i)
        bench::AddBenchItem({QStringLiteral("M%1").arg(i), "NM", {}, i % SerialEvery == 1 ? "T" : "F", "T", {}, 1000000,
                             1.25});
    for (int p = 0; p < Packages; ++p)
        for (const QString &type : {QString("HM"), QString("CP")}) {
            const QString package = type + QString::number(p);
            bench::AddBenchItem({package, type, {}, "F", "T", {}, std::nullopt});   // no balance row
            for (int part = 0; part < 3; ++part) {
                // Package p holds items 3p, 3p + 1 and 3p + 2 in quantities 1, 2 and 3: HM37 and
                // CP37 both hold M111, M112 and M113. The raw benchmarks work the parts out by
                // this same formula instead of reading them back, so a change here must be
                // repeated there. The modulo would wrap only past 333 packages.
                const QString item = QStringLiteral("M%1").arg((p * 3 + part) % Lines);
                db::exec(appDb(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE,"
                                  " M_HMLINKCODE, M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, ?)",
                         {package, package + "-1", item, item + "-1", part + 1});
            }
        }
    tx.commit();
}

// The values fill LineInput by position. The third joins the item and its link code "1", as in
// M7-1, which is the key the balance rows are found by.
documents::LineInput line(const QString &item, double qty)
{
    return {item, "1", item + "-1", item, qty, 1, 0, QString(), {}};
}

// The adjustment's lines: every tenth a package; serial lines bring one serial in.
std::vector<documents::LineInput> adjustmentLines()
{
    std::vector<documents::LineInput> lines;
    for (int i = 0; i < Lines; ++i)
        lines.push_back(i % 10 == 0 ? line(QStringLiteral("HM%1").arg(i / 10), 2) : line(QStringLiteral("M%1").arg(i), 1));
    return lines;
}

// The number is needed only by the raw adjustment, which writes it into the serial rows; the
// engine's posting is given the id alone.
struct Ready {
    QString id;
    QString refNo;
};

// Makes a held document and leaves it ready to post; callers pause the timer around it.
Ready newDocument(TdmMovement &dm, const std::vector<documents::LineInput> &lines, int round)
{
    const QString id = dm.NewDocument();
    dm.AddLines(id, "H", lines);
    // S_SEQNO is the line's index plus one, so this relies on AddLines numbering a new document's
    // lines from 1 in the order given. Index 26 in round 2 gets serial SN2-26 at sequence number
    // 27.
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].plucode.startsWith("HM") && int(i) % SerialEvery == 1)
            db::exec(stkDb(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, ?, ?, ?)",
                     {id, int(i) + 1, lines[i].plulinkid, QStringLiteral("SN%1-%2").arg(round).arg(i)});
    return {id, db::scalar(stkDb(), "SELECT S_REFNO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString()};
}

// Called inside the timed stretch of both engine benchmarks, so each posting's time includes
// building these settings.
documents::PostingSettings posting()
{
    documents::PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;
    return s;
}

void BM_PostAdjustment(benchmark::State &state)
{
    prepare();
    // The switch is a global that keeps its value after the benchmark ends, so a benchmark that
    // depends on it sets it for itself.
    GENERAL_ROUNDING_CALCULATION = state.range(0) != 0;
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    const std::vector<documents::LineInput> lines = adjustmentLines();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Ready doc = newDocument(dm, lines, ++round);
        state.ResumeTiming();
        // Anything but Done is reported as an error, so that a refused or rolled back posting is
        // not taken for a fast one.
        if (documents::DocumentPosting(dm, posting()).Update(doc.id) != documents::PostingResult::Done)
            state.SkipWithError("the posting failed");
    }
    // Items are document lines, not balance writes: the 900 plain lines and 100 packages of three
    // parts come to 1,200 balance changes.
    state.SetItemsProcessed(state.iterations() * Lines);
}

// The same writes by hand: each plain line's balance and adjustment
// counters, each package's row looked up and its three parts moved, the
// serials brought in, the header's and lines' status.
void BM_RawAdjustmentWrites(benchmark::State &state)
{
    prepare();
    GENERAL_ROUNDING_CALCULATION = state.range(0) != 0;
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    // The statements below name 'S01' outright, so this store has to stay the same as theirs.
    dm.Store = "S01";
    const std::vector<documents::LineInput> lines = adjustmentLines();
    const QString add = "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_ADJUST = S_ADJUST + ?,"
                        " S_ADJUST_COST = S_ADJUST_COST + ? * S_AVGCOST, S_YADJUST = S_YADJUST + ?,"
                        " S_YADJUST_COST = S_YADJUST_COST + ? * S_AVGCOST, S_UPDATE = ?"
                        " WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    const QString read = "SELECT S_BALANCE, S_AVGCOST, S_ADJUST, S_ADJUST_COST, S_YADJUST, S_YADJUST_COST"
                         " FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    const QString write = "UPDATE STK_MOVEMENT SET S_BALANCE = ?, S_ADJUST = ?, S_ADJUST_COST = ?, S_YADJUST = ?,"
                          " S_YADJUST_COST = ?, S_UPDATE = ? WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    // Moves one balance row by q, the cost counters by q times the row's average cost: q of 2 at
    // an average of 1.25 adds 2.5. With the switch off the database adds to the columns in one
    // statement. With it on the row is read and whole new values are written, so the key must have
    // a row, and a repeated item needs the read to see the transaction's earlier write.
    const auto move = [&](const QString &key, double q) {
        const QDateTime now = QDateTime::currentDateTime();
        if (!GENERAL_ROUNDING_CALCULATION) {
            db::exec(stkDb(), add, {q, q, q, q, q, now, key});
            return;
        }
        const db::Row r = db::rows(stkDb(), read, {key}).front();
        const double c = r.at(1).toDouble();
        db::exec(stkDb(), write, {r.at(0).toDouble() + q, r.at(2).toDouble() + q, r.at(3).toDouble() + q * c,
                                  r.at(4).toDouble() + q, r.at(5).toDouble() + q * c, now, key});
    };
    // The first document here takes 100001, well away from the engine benchmark's rounds, which
    // count from 1.
    static int round = 100000;   // serial numbers never repeat between runs
    for (auto _ : state) {
        state.PauseTiming();
        const Ready doc = newDocument(dm, lines, ++round);
        state.ResumeTiming();
        // Opened and committed within the timed stretch, so the commit counts as it does in the
        // engine's posting.
        db::Transaction tx(stkDb());
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ? AND S_STATUS = 'H'", {doc.id});
        for (size_t i = 0; i < lines.size(); ++i) {
            const documents::LineInput &l = lines[i];
            if (l.plucode.startsWith("HM")) {
                // The answer is not used; the lookup is there for its time alone.
                db::exists(stkDb(), "SELECT 1 FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = ?", {l.plulinkid});
                // Dropping the "HM" leaves the package number: HM37 gives 37, and a quantity of 2
                // moves M111, M112 and M113 by 2, 4 and 6.
                const int p = l.plucode.mid(2).toInt();
                for (int part = 0; part < 3; ++part)
                    move(QStringLiteral("M%1-1").arg((p * 3 + part) % Lines), (part + 1) * l.qty);
                // Also keeps a package line away from the serial insert below.
                continue;
            }
            move(l.plulinkid, l.qty);
            // Builds the same serial text newDocument stored for this line, since round is raised
            // just once per document.
            if (int(i) % SerialEvery == 1)
                db::exec(stkDb(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN,"
                                  " S_DATE_IN, S_REFNO_IN, S_DOCUMENT_IN, S_MODIFY_DATE) VALUES (?, ?, 'S01', 'F',"
                                  " 'S01', ?, ?, 'A', ?)",
                         {l.plulinkid, QStringLiteral("SN%1-%2").arg(round).arg(i), QDate::currentDate(),
                          doc.refNo, QDate::currentDate()});
        }
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_EXPIRED = ?, S_STATUS = 'P' WHERE S_ID = ?",
                 {QDateTime::currentDateTime(), doc.id});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

// Each of the 100 packages comes up ten times, so CP37 takes 1 ten times over, and its parts give
// up 10, 20 and 30 in one document.
std::vector<documents::LineInput> productionLines()
{
    std::vector<documents::LineInput> lines;
    for (int i = 0; i < Lines; ++i)
        lines.push_back(line(QStringLiteral("CP%1").arg(i % Packages), 1));
    return lines;
}

void BM_PostProduction(benchmark::State &state)
{
    prepare();
    GENERAL_ROUNDING_CALCULATION = true;   // production rounds nothing either way
    TdmProduction dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    const std::vector<documents::LineInput> lines = productionLines();
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = dm.NewDocument();
        dm.AddLines(id, "H", lines);
        state.ResumeTiming();
        if (documents::DocumentPosting(dm, posting()).Update(id) != documents::PostingResult::Done)
            state.SkipWithError("the posting failed");
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

// Leaves the rounding switch alone, as none of the timed statements looks at it.
void BM_RawProductionWrites(benchmark::State &state)
{
    prepare();
    TdmProduction dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    const std::vector<documents::LineInput> lines = productionLines();
    const QString in = "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_PROIN = S_PROIN + ?,"
                       " S_PROIN_COST = S_PROIN_COST + ? * S_AVGCOST, S_YPROIN = S_YPROIN + ?,"
                       " S_YPROIN_COST = S_YPROIN_COST + ? * S_AVGCOST, S_UPDATE = ?"
                       " WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    const QString out = "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_PROOUT = S_PROOUT + ?,"
                        " S_PROOUT_COST = S_PROOUT_COST + ? * S_AVGCOST, S_YPROOUT = S_YPROOUT + ?,"
                        " S_YPROOUT_COST = S_YPROOUT_COST + ? * S_AVGCOST, S_UPDATE = ?"
                        " WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = dm.NewDocument();
        dm.AddLines(id, "H", lines);
        state.ResumeTiming();
        db::Transaction tx(stkDb());
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ? AND S_STATUS = 'H'", {id});
        for (const documents::LineInput &l : lines) {
            const QDateTime now = QDateTime::currentDateTime();
            const double q = l.qty;
            db::exec(stkDb(), in, {q, q, q, q, q, now, l.plulinkid});
            const int p = l.plucode.mid(2).toInt();
            for (int part = 0; part < 3; ++part) {
                const double m = (part + 1) * q;
                // The balance takes the negative amount while the production-out counters and
                // their costs grow by the positive one: for a quantity of 1, the third part's
                // balance falls by 3 and its counter rises by 3.
                db::exec(stkDb(), out, {-m, m, m, m, m, now, QStringLiteral("M%1-1").arg((p * 3 + part) % Lines)});
            }
        }
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_EXPIRED = ?, S_STATUS = 'P' WHERE S_ID = ?",
                 {QDateTime::currentDateTime(), id});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

} // namespace

// Real time is measured because waiting for the database would not show in this process's CPU
// time. The count is fixed at three since every iteration needs a new thousand-line document, made
// while the timer is paused.
BENCHMARK(BM_PostAdjustment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RawAdjustmentWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PostProduction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RawProductionWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    // Declared order keeps each engine benchmark next to its raw counterpart. They share one set
    // of data, and nothing here removes the documents or resets the balances between them.
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
