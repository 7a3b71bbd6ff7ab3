// Dataset layer speed against Firebird's client interface used directly:
// opening a large table by key and reading its first rows, reading many rows
// through a Query, writing many rows through Table Append/Post and Query
// parameters, each in one transaction; and what a transaction over two
// databases (two-phase commit) costs against one over a single database. The
// write runs are repeated and run in a random order mixed with each other, so
// that the layer's and the raw runs meet the same conditions and their ratio
// is fair.
#include "platform/db/Connection.h"
#include "platform/db/FbClient.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "bench/BenchEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstring>
#include <firebird/Interface.h>
#include <memory>

namespace {

// Ids run from 0 to 199999, because the fill loop in bigDb starts at 0 and stops before this
// number. It must not fall below ReadRows, or the read runs would report rows they never got.
constexpr int BigRows = 200000;
// Rows in one write run, and the factor behind its rows_per_s. The highest code is "99999", five
// characters, well inside W_CODE's twelve.
constexpr int WriteRows = 100000;

testsupport::TestEnv &env()
{
    return bench::env();
}

// Creates and fills BENCH_BIG on the first call in the process; later calls only return the
// database. The benchmarks call it ahead of their timing loop, so the fill is not measured.
db::Database bigDb()
{
    static bool built = false;
    db::Database db = env().db("POSTMP");
    if (!built) {
        db::runScript(db, R"(
CREATE TABLE BENCH_BIG (
  B_ID    INTEGER NOT NULL PRIMARY KEY,
  B_CODE  VARCHAR(12) NOT NULL,
  B_NAME  VARCHAR(40),
  B_PRICE NUMERIC(15,2),
  B_QTY   INTEGER
);
)");
        // The rows are made by a loop on the server, so none of them travels from the client. Row
        // 100, for example, becomes 'C100', 'Item number 100', price 25.00 and quantity 3 (100
        // modulo 97).
        db::execSql(db, QString(R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < %1) DO BEGIN
    INSERT INTO BENCH_BIG VALUES (:I, 'C' || :I, 'Item number ' || :I, :I * 0.25, MOD(:I, 97));
    I = I + 1;
  END
END)").arg(BigRows));
        built = true;
    }
    return db;
}

// Finds the VmHWM line, the highest resident memory the process has reached, and turns its kB into
// MB: "VmHWM: 204800 kB" gives 200. The peak belongs to the whole process and never falls, so work
// done before a benchmark counts too. Returns 0 when the file can't be opened or has no such line.
double peakRssMb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Times making the Table, opening it and stepping over 50 rows. The rows_fetched counter sets
// those 50 against what the Table really fetched, which shows whether opening reads far ahead.
void BM_OpenTable200kFirst50(benchmark::State &state)
{
    db::Database db = bigDb();
    qint64 rows = 0;
    for (auto _ : state) {
        db::Table t(db, "BENCH_BIG");
        t.open();
        for (int i = 0; i < 50 && !t.eof(); ++i) {
            // DoNotOptimize makes the compiler treat the string as used; otherwise it could drop
            // work whose result nobody reads.
            benchmark::DoNotOptimize(t.field(1).asString());
            t.next();
        }
        // Overwritten in each iteration, so the counter shows the last one and not a sum.
        rows = t.rowsFetched();
    }
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["rows_fetched"] = double(rows);
}
BENCHMARK(BM_OpenTable200kFirst50)->Unit(benchmark::kMillisecond);

// A fresh empty table for each write run.
db::Database freshWriteTable()
{
    db::Database db = env().db("POSSYS");
    // DROP TABLE fails on a table that isn't there, so the catalogue is asked first. Firebird
    // stores unquoted names in capitals, hence the spelling in the comparison.
    if (db::exists(db, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'BENCH_WRITE'"))
        db::execSql(db, "DROP TABLE BENCH_WRITE");
    db::runScript(db, R"(
CREATE TABLE BENCH_WRITE (
  W_ID    INTEGER NOT NULL PRIMARY KEY,
  W_CODE  VARCHAR(12) NOT NULL,
  W_NAME  VARCHAR(40),
  W_PRICE NUMERIC(15,2)
);
)");
    return db;
}

// Creating and opening the table happens with the clock stopped; the transaction, the 100,000
// Append/Post pairs and the commit are timed.
void BM_Write100kTableAppendPost(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        db::Database db = freshWriteTable();
        db::Table t(db, "BENCH_WRITE");
        t.open();
        state.ResumeTiming();
        // One transaction spans all the posts, so the run pays for a single commit and not for one
        // per row.
        db::Transaction tx(db);
        for (int i = 0; i < WriteRows; ++i) {
            t.append();
            t["W_ID"].setValue(i);
            t["W_CODE"].setValue(QString::number(i));
            t["W_NAME"].setValue("Row");
            t["W_PRICE"].setValue(i * 0.5);
            t.post();
        }
        tx.commit();
    }
    // kIsRate makes the library divide the total by the measured seconds: 100,000 rows in 2 s show
    // as 50,000.
    state.counters["rows_per_s"] = benchmark::Counter(double(WriteRows) * state.iterations(), benchmark::Counter::kIsRate);
}
// One iteration is enough for a run this long. The four repetitions are what the random
// interleaving set in main shuffles, so the three write benchmarks share the same settings.
BENCHMARK(BM_Write100kTableAppendPost)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4);

void BM_Write100kQueryParams(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        db::Database db = freshWriteTable();
        // The Query is made once, while the clock is stopped, and run again for each row with new
        // parameter values. Its rows are the same as those of the Table run.
        db::Query q(db, "INSERT INTO BENCH_WRITE (W_ID, W_CODE, W_NAME, W_PRICE) VALUES (:ID, :CODE, :NAME, :PRICE)");
        state.ResumeTiming();
        db::Transaction tx(db);
        for (int i = 0; i < WriteRows; ++i) {
            q.paramByName("ID").setValue(i);
            q.paramByName("CODE").setValue(QString::number(i));
            q.paramByName("NAME").setValue("Row");
            q.paramByName("PRICE").setValue(i * 0.5);
            q.execSql();
        }
        tx.commit();
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(WriteRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Write100kQueryParams)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4);

// ---- the client interface used directly ---------------------------------------

using namespace Firebird;

// An attachment of its own on a test database, and the calls' status.
struct Raw {
    explicit Raw(const QString &alias) : attachment(env().dbFile(alias), "SYSDBA", QString()) {}
    IAttachment *att() const { return attachment.handle(); }
    // Starts a read-committed transaction that sees the latest committed version of a row even
    // while another transaction is changing it. The writing form also waits on a lock conflict
    // instead of failing at once. The caller has to end the transaction; the runs below do so with
    // commit.
    ITransaction *start(bool readOnly)
    {
        const unsigned char write[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                       isc_tpb_rec_version, isc_tpb_wait};
        const unsigned char read[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                      isc_tpb_rec_version};
        return readOnly ? att()->startTransaction(st, sizeof read, read)
                        : att()->startTransaction(st, sizeof write, write);
    }
    db::fb::Attachment attachment;
    // This is the status object of the thread that creates the Raw, so a Raw should be used on
    // that thread only.
    ThrowStatusWrapper *st = db::fb::threadStatus();
};

void BM_OpenRaw200kFirst50(benchmark::State &state)
{
    // Called only to make sure the table exists; the reading goes through the separate attachment
    // below.
    bigDb();
    Raw raw("POSTMP");
    for (auto _ : state) {
        ITransaction *tra = raw.start(true);
        // The 3 is the SQL dialect. No output format is passed, so the rows arrive in the server's
        // own layout, which the metadata read next describes.
        IResultSet *rs = raw.att()->openCursor(raw.st, tra, 0,
                                               "SELECT B_ID, B_CODE, B_NAME, B_PRICE, B_QTY FROM BENCH_BIG ORDER BY B_ID",
                                               3, nullptr, nullptr, nullptr, nullptr, 0);
        IMessageMetadata *meta = rs->getMetadata(raw.st);
        std::vector<char> row(meta->getMessageLength(raw.st));
        // Columns count from 0, so 1 is B_CODE. The offset holds for every row of the cursor and
        // is looked up once.
        const unsigned code = meta->getOffset(raw.st, 1);
        for (int i = 0; i < 50 && rs->fetchNext(raw.st, row.data()) == IStatus::RESULT_OK; ++i) {
            // A VARCHAR lies in the message as a two-byte length followed by its characters, with
            // no end mark. Row 12 holds 3 and then "C12", which is why the text is read from two
            // bytes further on.
            const unsigned short length = *reinterpret_cast<unsigned short *>(row.data() + code);
            benchmark::DoNotOptimize(QString::fromUtf8(row.data() + code + 2, length));
        }
        // The cursor is closed before the commit that ends the transaction it runs in.
        rs->close(raw.st);
        meta->release();
        tra->commit(raw.st);
    }
}
BENCHMARK(BM_OpenRaw200kFirst50)->Unit(benchmark::kMillisecond);

// Ids start at 0 without gaps, so the condition B_ID < 100000 gives exactly this many rows.
constexpr int ReadRows = 100000;

// The Query is built, given its parameter, opened and read to the end inside the loop, so
// preparing the statement is part of the time, as it is in BM_Read100kRaw.
void BM_Read100kQuery(benchmark::State &state)
{
    db::Database db = bigDb();
    for (auto _ : state) {
        db::Query q(db, "SELECT B_ID, B_CODE, B_NAME, B_PRICE, B_QTY FROM BENCH_BIG WHERE B_ID < :N");
        q.paramByName("N").setValue(ReadRows);
        q.open();
        double sum = 0;
        for (; !q.eof(); q.next())
            sum += q.field(3).asFloat();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(ReadRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Read100kQuery)->Unit(benchmark::kMillisecond);

void BM_Read100kRaw(benchmark::State &state)
{
    bigDb();
    Raw raw("POSTMP");
    for (auto _ : state) {
        ITransaction *tra = raw.start(true);
        // The prefetch flag brings the descriptions of parameters and columns along with the
        // prepare, so asking for them below needs no further trips to the server.
        IStatement *stmt = raw.att()->prepare(raw.st, tra, 0,
                                              "SELECT B_ID, B_CODE, B_NAME, B_PRICE, B_QTY FROM BENCH_BIG WHERE B_ID < ?",
                                              3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *in = stmt->getInputMetadata(raw.st);
        // The parameter message holds the value and a separate two-byte null flag. Both have to be
        // written; a flag of 0 says the value is present.
        std::vector<char> params(in->getMessageLength(raw.st));
        *reinterpret_cast<int *>(params.data() + in->getOffset(raw.st, 0)) = ReadRows;
        *reinterpret_cast<short *>(params.data() + in->getNullOffset(raw.st, 0)) = 0;
        IMessageMetadata *out = stmt->getOutputMetadata(raw.st);
        IResultSet *rs = stmt->openCursor(raw.st, tra, in, params.data(), out, 0);
        std::vector<char> row(out->getMessageLength(raw.st));
        // Offsets of the values and of their null flags, fetched once because each fetch fills the
        // same buffer in the same layout.
        unsigned at[5], null[5];
        for (unsigned i = 0; i < 5; ++i) {
            at[i] = out->getOffset(raw.st, i);
            null[i] = out->getNullOffset(raw.st, i);
        }
        // every column to a value a program can use, as the Query gives them
        struct Item {
            // These defaults are what an item keeps for a column that is NULL, since the loop then
            // skips the assignment.
            int id = 0;
            QString code, name;
            double price = 0;
            int qty = 0;
        };
        // Reads from the shared row buffer, so it gives the text of the row fetched last and must
        // be called before the next fetch.
        auto text = [&](unsigned i) {
            const unsigned short length = *reinterpret_cast<unsigned short *>(row.data() + at[i]);
            return QString::fromUtf8(row.data() + at[i] + 2, length);
        };
        // All the rows are kept until the iteration ends, so the growth of this vector is part of
        // the measured time.
        std::vector<Item> items;
        double sum = 0;
        while (rs->fetchNext(raw.st, row.data()) == IStatus::RESULT_OK) {
            Item item;
            item.id = *reinterpret_cast<int *>(row.data() + at[0]);
            // B_ID and B_CODE are declared NOT NULL, so they are read without looking at a null
            // flag; the other three columns are checked.
            item.code = text(1);
            if (!*reinterpret_cast<short *>(row.data() + null[2]))
                item.name = text(2);
            if (!*reinterpret_cast<short *>(row.data() + null[3])) {
                // NUMERIC(15,2) travels as a 64-bit whole number of hundredths. Row 3 has the
                // price 0.75, which arrives as 75 and is divided by 100.
                qint64 units;
                std::memcpy(&units, row.data() + at[3], sizeof units);
                item.price = double(units) / 100.0;
            }
            if (!*reinterpret_cast<short *>(row.data() + null[4]))
                item.qty = *reinterpret_cast<int *>(row.data() + at[4]);
            sum += item.price;
            items.push_back(std::move(item));
        }
        benchmark::DoNotOptimize(sum);
        rs->close(raw.st);
        in->release();
        out->release();
        stmt->free(raw.st);
        tra->commit(raw.st);
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(ReadRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Read100kRaw)->Unit(benchmark::kMillisecond);

// The lower bound for the write runs: one prepared INSERT and one message buffer, filled by hand
// for each row. Here the prepare falls inside the timed part.
void BM_Write100kRawPrepared(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Must come before the prepare below, which needs the table to exist. The table is made
        // through the layer's own connection and then written through the raw one.
        freshWriteTable();
        Raw raw("POSSYS");
        state.ResumeTiming();
        ITransaction *tra = raw.start(false);
        IStatement *stmt = raw.att()->prepare(raw.st, tra, 0,
                                              "INSERT INTO BENCH_WRITE (W_ID, W_CODE, W_NAME, W_PRICE) VALUES (?, ?, ?, ?)",
                                              3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *in = stmt->getInputMetadata(raw.st);
        std::vector<char> msg(in->getMessageLength(raw.st));
        unsigned at[4];
        for (unsigned i = 0; i < 4; ++i) {
            // No row writes a NULL, so the four null flags are cleared once here and stay 0 for
            // the whole run.
            at[i] = in->getOffset(raw.st, i);
            *reinterpret_cast<short *>(msg.data() + in->getNullOffset(raw.st, i)) = 0;
        }
        // Writes a VARCHAR as its length and then its bytes. Nothing compares the length with the
        // column's size, so callers must stay within it; they pass at most five digits or "Row".
        auto text = [&](unsigned field, const QByteArray &value) {
            const unsigned short length = static_cast<unsigned short>(value.size());
            std::memcpy(msg.data() + at[field], &length, 2);
            std::memcpy(msg.data() + at[field] + 2, value.constData(), length);
        };
        // Each round overwrites the values in the same buffer before executing, so nothing carries
        // over: for i = 3 it holds 3, "3", "Row" and 150.
        for (int i = 0; i < WriteRows; ++i) {
            *reinterpret_cast<int *>(msg.data() + at[0]) = i;
            text(1, QByteArray::number(i));
            text(2, "Row");
            const qint64 cents = qint64(i) * 50;   // i * 0.5 in NUMERIC(15,2)
            std::memcpy(msg.data() + at[3], &cents, sizeof cents);
            stmt->execute(raw.st, tra, in, msg.data(), nullptr, nullptr);
        }
        in->release();
        stmt->free(raw.st);
        tra->commit(raw.st);
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(WriteRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Write100kRawPrepared)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4);

// ---- one database against two in one transaction --------------------------------

db::Database commitTable(const QString &alias)
{
    db::Database db = env().db(alias);
    // The row is inserted only together with a new table, so a second call can't run into the
    // primary key, and the updates below find exactly one row to change.
    if (!db::exists(db, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'BENCH_COMMIT'")) {
        db::runScript(db, "CREATE TABLE BENCH_COMMIT (C_ID INTEGER NOT NULL PRIMARY KEY, C_N INTEGER);");
        db::execSql(db, "INSERT INTO BENCH_COMMIT VALUES (1, 0)");
    }
    return db;
}

// The smallest useful transaction: start, change one row by its key, commit. It is the base that
// BM_CommitTwoDatabases is compared with.
void BM_CommitOneDatabase(benchmark::State &state)
{
    db::Database stock = commitTable("POSSTK");
    for (auto _ : state) {
        db::Transaction tx(stock);
        db::execSql(stock, "UPDATE BENCH_COMMIT SET C_N = C_N + 1 WHERE C_ID = 1");
        tx.commit();
    }
}
BENCHMARK(BM_CommitOneDatabase)->Unit(benchmark::kMicrosecond);

// The extra time over the one-database run covers a second update as well as the commit across two
// databases, so it isn't the price of the two-phase commit alone.
void BM_CommitTwoDatabases(benchmark::State &state)
{
    db::Database stock = commitTable("POSSTK");
    db::Database app = commitTable("POSAPP");
    for (auto _ : state) {
        // Both databases are handed to one Transaction, so a single commit covers the two updates.
        db::Transaction tx({stock, app});
        db::execSql(stock, "UPDATE BENCH_COMMIT SET C_N = C_N + 1 WHERE C_ID = 1");
        db::execSql(app, "UPDATE BENCH_COMMIT SET C_N = C_N + 1 WHERE C_ID = 1");
        tx.commit();
    }
}
BENCHMARK(BM_CommitTwoDatabases)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Interleaving mixes the repetitions of different benchmarks, so a slow spell of the machine
    // doesn't fall on one of them alone.
    return bench::runBenchmarks<QCoreApplication>(argc, argv, bench::Order::RandomInterleaving);
}
