// Where the page writes of a posted document go, page by page. On the
// embedded databases, with every connection closed between steps (so the
// engine has written every page it changed and the files are at rest), the
// files are copied before and after each step of a document: the new
// document, its lines, its posting, and the next reader's first read of the
// tables afterwards (which collects the old record versions the posting
// left). Each page that differs is named from its header: a data page by its
// table, an index page by its table and index, pointer, index root,
// transaction inventory, header, page inventory, generator and blob pages by
// their kind. Beside the distinct pages it gives the engine's own count of
// page writes for the step (MON$PAGE_WRITES of the step's connections: a
// page written twice counts twice) and this process's write calls over the
// step including the writes at disconnect (each page write one call), the
// transactions the step started in each database (from the header's next
// transaction number; three of them, in each database, are the monitoring
// reads' own), and each table's records inserted, updated, deleted and
// purged. PAGEWRITES_NUMBERS=1 adds the page numbers, PAGEWRITES_KEEP=folder
// keeps the files after each step; the step marks written to stderr let a
// trace of the write calls (strace -f -y -e trace=pwrite64,write) count how
// often each page was written.
//
// The data are the soak's: 8 stores, 400 items with their balance rows made
// by the stock ledger an item at a time, some documents posted first so the
// ledger is not empty; then an adjustment of PAGEWRITES_LINES lines (default
// 280), a transfer of a quarter of that and a receiving of a fifth. An
// "empty" step (connect, read nothing, disconnect) shows what opening and
// closing the connections alone changes, to be taken off the others.
//
//   build/bench/pagewrites_bench --benchmark_filter=Steps/280
//   PAGEWRITES_WARMUP=40 build/bench/pagewrites_bench
#include "BenchEnv.h"

#include "documents/DocumentPosting.h"
#include "movements/MovementKinds.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "receiving/ReceivingKind.h"
#include "receiving/ReceivingPosting.h"
#include "receiving/dm_Receiving.h"
#include "shell/Settings.h"
#include "stock/StockLedger.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

constexpr int Items = 400;
constexpr int Stores = 8;
constexpr double Opening = 1000000;

const QStringList Aliases{"POSSYS", "POSAPP", "POSSTK", "POSHIS"};
const QStringList Short{"sys", "app", "stk", "his"};

QString storeCode(int i) { return QStringLiteral("S%1").arg(i + 1, 2, 10, QChar('0')); }
QString item(int i) { return QStringLiteral("I%1").arg(i); }

QString connectionName(const QString &alias) { return "CoPw" + alias; }
QString monitorName(const QString &alias) { return "CoPwMon" + alias; }

void closeAll()
{
    for (const QString &name : db::connectionNames())
        db::disconnect(name);
}

// "syscw:" of this process's io: with forced writes each page write is one call.
qint64 writeCalls()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// ---- pages ------------------------------------------------------------------------

quint16 u16(const QByteArray &page, int at)
{
    quint16 v;
    std::memcpy(&v, page.constData() + at, sizeof v);
    return v;
}

// Table and index names by their ids, read once from the system tables.
struct Names {
    std::map<int, QString> relations;
    std::map<std::pair<int, int>, QString> indexes;   // (relation id, index id from 0)
};

Names readNames(const QString &alias)
{
    Names n;
    db::Database c = db::connect(connectionName(alias), alias);
    for (const db::Row &r : db::rows(c, "SELECT RDB$RELATION_ID, TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"))
        n.relations[r[0].toInt()] = r[1].toString();
    for (const db::Row &r : db::rows(c, "SELECT r.RDB$RELATION_ID, i.RDB$INDEX_ID, TRIM(i.RDB$INDEX_NAME)"
                                        " FROM RDB$INDICES i JOIN RDB$RELATIONS r"
                                        " ON r.RDB$RELATION_NAME = i.RDB$RELATION_NAME"))
        n.indexes[{r[0].toInt(), r[1].toInt() - 1}] = r[2].toString();
    return n;
}

// What a page is and whose, from its header (the engine's on-disk layout of
// ODS 12: the type in the first byte, the owner's id after the 16-byte header).
QString pageOwner(const QByteArray &page, const Names &names)
{
    auto relation = [&](int id) {
        const auto it = names.relations.find(id);
        return it == names.relations.end() ? QStringLiteral("relation %1").arg(id) : it->second;
    };
    switch (quint8(page[0])) {
    case 1: return "header page";
    case 2: return "page inventory";
    case 3: return "transaction inventory";
    case 4: return "pointer page " + relation(u16(page, 26));
    case 5: return "data " + relation(u16(page, 20));
    case 6: return "index root " + relation(u16(page, 16));
    case 7: {
        const int rel = u16(page, 28), id = quint8(page[32]), level = quint8(page[33]);
        const auto it = names.indexes.find({rel, id});
        return QStringLiteral("index %1%2").arg(it == names.indexes.end() ? relation(rel) + " #" + QString::number(id)
                                                                          : it->second,
                                                 level ? " (upper level)" : "");
    }
    case 8: return "blob page";
    case 9: return "generator page";
    case 10: return "SCN page";
    default: return QStringLiteral("page type %1").arg(quint8(page[0]));
    }
}

struct Files {
    std::vector<QByteArray> contents;   // by alias, in Aliases' order
};

Files readFiles()
{
    Files f;
    for (const QString &alias : Aliases) {
        QFile file(bench::env().dbFile(alias));
        f.contents.push_back(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return f;
}

// The changed pages of each database, counted by owner.
struct Changes {
    std::map<QString, int> byOwner;   // "stk data STK_MOVEMENT" -> pages
    std::map<QString, QList<qsizetype>> numbers;   // the page numbers, by owner
    int pages = 0;
    QStringList transactions;   // transactions started, by database ("stk 3")
};

Changes compare(const Files &before, const Files &after, const std::vector<Names> &names)
{
    Changes c;
    for (size_t d = 0; d < after.contents.size(); ++d) {
        const QByteArray &a = before.contents[d], &b = after.contents[d];
        if (b.size() < 32)
            continue;
        const int pageSize = u16(b, 16);
        // the header's next transaction number (offset 36) counts the
        // transactions the step started there
        quint32 nextBefore = 0, nextAfter = 0;
        std::memcpy(&nextBefore, a.constData() + 36, 4);
        std::memcpy(&nextAfter, b.constData() + 36, 4);
        c.transactions << Short[int(d)] + " " + QString::number(qint64(nextAfter) - qint64(nextBefore));
        for (qsizetype at = 0; at + pageSize <= b.size(); at += pageSize) {
            const bool changed = at + pageSize > a.size()
                                 || std::memcmp(a.constData() + at, b.constData() + at, size_t(pageSize)) != 0;
            if (!changed)
                continue;
            ++c.pages;
            const QString owner = Short[int(d)] + " " + pageOwner(b.mid(at, pageSize), names[d]);
            ++c.byOwner[owner];
            c.numbers[owner] << at / pageSize;
        }
    }
    return c;
}

// ---- the clerk ---------------------------------------------------------------------

// One clerk's connections and document modules, open for one step.
class Clerk {
public:
    Clerk()
    {
        m_sys = db::connect(connectionName("POSSYS"), "POSSYS");
        m_app = db::connect(connectionName("POSAPP"), "POSAPP");
        m_stk = db::connect(connectionName("POSSTK"), "POSSTK");
        m_his = db::connect(connectionName("POSHIS"), "POSHIS");
        adjustment = std::make_unique<TdmAdjustment>(m_sys, m_app, m_stk);
        transfer = std::make_unique<TdmTransferOut>(m_sys, m_app, m_stk);
        receiving = std::make_unique<TdmReceiving>(m_sys, m_app, m_stk);
    }
    ~Clerk()
    {
        adjustment.reset();
        transfer.reset();
        receiving.reset();
        closeAll();
    }

    // Page writes of every attachment but the monitoring ones, per database.
    static qint64 engineWrites()
    {
        qint64 writes = 0;
        for (const QString &alias : Aliases) {
            db::Database mon = db::connect(monitorName(alias), alias);
            db::Transaction tx(mon);
            writes += db::scalar(mon, "SELECT COALESCE(SUM(i.MON$PAGE_WRITES), 0) FROM MON$ATTACHMENTS a"
                                      " JOIN MON$IO_STATS i ON i.MON$STAT_ID = a.MON$STAT_ID"
                                      " WHERE a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                          .toLongLong();
            tx.commit();
        }
        return writes;
    }

    // Records inserted, updated, deleted and purged by every attachment but
    // the monitoring ones, by database and table ("stk STK_MOVEMENT upd").
    static std::map<QString, qint64> recordWork()
    {
        std::map<QString, qint64> work;
        for (int d = 0; d < Aliases.size(); ++d) {
            db::Database mon = db::connect(monitorName(Aliases[d]), Aliases[d]);
            db::Transaction tx(mon);
            for (const db::Row &r :
                 db::rows(mon, "SELECT TRIM(t.MON$TABLE_NAME), SUM(r.MON$RECORD_INSERTS), SUM(r.MON$RECORD_UPDATES),"
                               " SUM(r.MON$RECORD_DELETES), SUM(r.MON$RECORD_PURGES + r.MON$RECORD_EXPUNGES)"
                               " FROM MON$ATTACHMENTS a JOIN MON$TABLE_STATS t ON t.MON$STAT_ID = a.MON$STAT_ID"
                               " JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = t.MON$RECORD_STAT_ID"
                               " WHERE a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION GROUP BY 1")) {
                static const char *const what[] = {"ins", "upd", "del", "purge"};
                for (int k = 0; k < 4; ++k)
                    if (r.at(k + 1).toLongLong())
                        work[Short[d] + " " + r.at(0).toString() + " " + what[k]] += r.at(k + 1).toLongLong();
            }
            tx.commit();
        }
        return work;
    }

    documents::PostingSettings settings() const
    {
        documents::PostingSettings s;
        s.stockPost = "Y";
        s.confirm = false;
        s.quiet = false;
        return s;
    }

    db::Database stk() const { return m_stk; }
    std::unique_ptr<TdmAdjustment> adjustment;
    std::unique_ptr<TdmTransferOut> transfer;
    std::unique_ptr<TdmReceiving> receiving;

private:
    db::Database m_sys, m_app, m_stk, m_his;
};

QRandomGenerator &rng()
{
    static QRandomGenerator r(20261218);
    return r;
}

std::vector<documents::LineInput> lines(int count, bool signedQty, double cost)
{
    std::vector<documents::LineInput> out;
    const int first = int(rng().bounded(Items));
    for (int i = 0; i < count; ++i) {
        const QString code = item((first + i * 7) % Items);
        double qty = 1 + rng().bounded(5);
        if (signedQty && rng().bounded(2))
            qty = -qty;
        out.push_back({code, "1", code + "-1", code, qty, cost, 0, QString(), {}});
    }
    return out;
}

QString store() { return storeCode(int(rng().bounded(Stores))); }

// A document of one kind in its steps; each step runs on fresh connections
// closed again at its end.
struct Document {
    QString kind;
    std::function<QString(Clerk &)> make;                       // the new document
    std::function<void(Clerk &, const QString &)> addLines;     // its lines
    std::function<bool(Clerk &, const QString &)> post;         // its posting
};

Document adjustmentOf(int count)
{
    return {"adjustment",
            [](Clerk &c) {
                c.adjustment->Store = store();
                return c.adjustment->NewDocument();
            },
            [count](Clerk &c, const QString &id) { c.adjustment->AddLines(id, "H", lines(count, true, 1)); },
            [](Clerk &c, const QString &id) {
                return documents::DocumentPosting(*c.adjustment, c.settings()).Update(id, "H")
                       == documents::PostingResult::Done;
            }};
}

Document transferOf(int count)
{
    return {"transfer",
            [](Clerk &c) {
                const QString from = store();
                QString to = store();
                while (to == from)
                    to = store();
                c.transfer->Store = from;
                const QString id = c.transfer->NewDocument();
                db::exec(c.stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = ? WHERE S_ID = ?", {to, id});
                return id;
            },
            [count](Clerk &c, const QString &id) { c.transfer->AddLines(id, "H", lines(count, false, 1)); },
            [](Clerk &c, const QString &id) {
                return documents::DocumentPosting(*c.transfer, c.settings()).Update(id, "H")
                       == documents::PostingResult::Done;
            }};
}

Document receivingOf(int count)
{
    return {"receiving",
            [](Clerk &c) {
                c.receiving->Store = store();
                const QString id = c.receiving->NewDocument();
                db::exec(c.stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1', S_TRANSIT = 'F' WHERE S_ID = ?",
                         {id});
                return id;
            },
            [count](Clerk &c, const QString &id) {
                c.receiving->AddLines(id, "H", lines(count, false, 2 + rng().bounded(3)));
            },
            [](Clerk &c, const QString &id) {
                c.receiving->CurrentId = id;
                return receiving::PostReceiving(*c.receiving, receiving::PostSender::Batch, c.settings(), {})
                       == documents::PostingResult::Done;
            }};
}

// The next reader: every row of the tables a posting rewrites read in a new
// transaction, which removes the versions no transaction needs any more.
void nextReader(Clerk &c)
{
    db::Transaction tx(c.stk());
    for (const char *table : {"STK_MOVEMENT", "STK_SLEDGER", "STK_MLEDGER"})
        db::scalar(c.stk(), QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
    tx.commit();
}

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    movements::RegisterMovementKinds();
    receiving::RegisterReceivingKind();
    db::Database sys = db::connect(connectionName("POSSYS"), "POSSYS"),
                 app = db::connect(connectionName("POSAPP"), "POSAPP"),
                 stk = db::connect(connectionName("POSSTK"), "POSSTK");
    db::Transaction tx({sys, app, stk});
    for (int s = 0; s < Stores; ++s)
        db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES (?, 'Store', 'P1', 'T', 'F', '')",
                 {storeCode(s)});
    db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'Supplier', 'F')");
    for (int i = 0; i < Items; ++i)
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW,"
                 " M_CS_COL, M_SN) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 1, 1, 0, '2030-01-01', 0, 0, 0, 0,"
                 " 'NM', 'T', 0, 0, 'F')",
                 {item(i), item(i) + "-1", "Item " + item(i), item(i)});
    // an item's rows of every store together, as items made one at a time leave them
    std::vector<QVariantList> rows;
    for (int i = 0; i < Items; ++i)
        for (int s = 0; s < Stores; ++s)
            rows.push_back({storeCode(s), item(i), "1", item(i) + "-1", Opening, 1});
    stock::MakeBalanceRows(stk, {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_BALANCE", "S_AVGCOST"},
                           rows);
    tx.commit();
    closeAll();
    // documents before the measured ones, so the ledger is not empty
    const int warmup = bench::setting("PAGEWRITES_WARMUP", 24);
    Clerk c;
    for (int d = 0; d < warmup; ++d) {
        const int pick = d % 3;
        const Document doc = pick == 0 ? adjustmentOf(50 + int(rng().bounded(451)))
                             : pick == 1 ? transferOf(20 + int(rng().bounded(181)))
                                         : receivingOf(20 + int(rng().bounded(81)));
        const QString id = doc.make(c);
        doc.addLines(c, id);
        if (!doc.post(c, id))
            std::fprintf(stderr, "a warm-up %s did not post\n", qPrintable(doc.kind));
    }
    nextReader(c);
}

struct StepFigures {
    Changes changes;
    std::map<QString, qint64> records;   // the step's record work by table
    qint64 engineWrites = 0, writeCalls = 0;
};

// Runs `step` on fresh connections and compares the files before and after.
StepFigures measure(const std::vector<Names> &names, const std::function<void(Clerk &)> &step)
{
    closeAll();
    const Files before = readFiles();
    StepFigures f;
    const qint64 callsBefore = writeCalls();
    {
        Clerk c;
        const qint64 engineBefore = Clerk::engineWrites();
        step(c);
        f.engineWrites = Clerk::engineWrites() - engineBefore;
        // the connections are new: their record work is the step's
        f.records = Clerk::recordWork();
    }
    f.writeCalls = writeCalls() - callsBefore;
    const Files after = readFiles();
    f.changes = compare(before, after, names);
    // PAGEWRITES_KEEP=folder: the files after each step kept there, numbered
    static int kept = 0;
    if (const QString keep = qEnvironmentVariable("PAGEWRITES_KEEP"); !keep.isEmpty()) {
        ++kept;
        for (size_t d = 0; d < after.contents.size(); ++d) {
            QFile out(QStringLiteral("%1/%2-%3.fdb").arg(keep).arg(kept, 2, 10, QChar('0')).arg(Short[int(d)]));
            if (out.open(QIODevice::WriteOnly))
                out.write(after.contents[d]);
        }
    }
    return f;
}

void report(const QString &title, const StepFigures &f)
{
    // a mark in the process's own writes (seen by a trace of its write
    // calls) where each step's writes end
    std::fprintf(stderr, "pagewrites: end of %s\n", qPrintable(title));
    std::printf("%-28s pages changed %4d  engine page writes %4lld  write calls %4lld  transactions %s\n",
                qPrintable(title), f.changes.pages, (long long)f.engineWrites, (long long)f.writeCalls,
                qPrintable(f.changes.transactions.join(", ")));
    std::vector<std::pair<int, QString>> owners;
    for (const auto &[owner, pages] : f.changes.byOwner)
        owners.push_back({pages, owner});
    std::sort(owners.begin(), owners.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList records;
    for (const auto &[what, n] : f.records)
        records << what + " " + QString::number(n);
    if (!records.isEmpty())
        std::printf("    records: %s\n", qPrintable(records.join(", ")));
    // PAGEWRITES_NUMBERS=1: the page numbers of owners of several pages too
    const bool numbers = qEnvironmentVariableIntValue("PAGEWRITES_NUMBERS") == 1;
    for (const auto &[pages, owner] : owners) {
        QStringList list;
        if (numbers && pages > 1)
            for (const qsizetype n : f.changes.numbers.at(owner))
                list << QString::number(n);
        std::printf("    %5d  %s%s\n", pages, qPrintable(owner), qPrintable(list.isEmpty() ? QString() : ": " + list.join(' ')));
    }
}

void BM_Steps(benchmark::State &state)
{
    const int count = int(state.range(0));
    try {
        prepare();
        closeAll();
        std::vector<Names> names;
        for (const QString &alias : Aliases)
            names.push_back(readNames(alias));
        closeAll();
        for (auto _ : state) {
            report("empty (connect, disconnect)", measure(names, [](Clerk &) {}));
            for (const Document &doc : {adjustmentOf(count), transferOf(count / 4), receivingOf(count / 5)}) {
                QString id;
                int lineCount = doc.kind == "adjustment" ? count : doc.kind == "transfer" ? count / 4 : count / 5;
                std::printf("== %s of %d lines\n", qPrintable(doc.kind), lineCount);
                report("new document", measure(names, [&](Clerk &c) { id = doc.make(c); }));
                report("lines", measure(names, [&](Clerk &c) { doc.addLines(c, id); }));
                bool posted = false;
                report("posting", measure(names, [&](Clerk &c) { posted = doc.post(c, id); }));
                if (!posted)
                    state.SkipWithError(qPrintable(doc.kind + " did not post"));
                report("next reader", measure(names, nextReader));
            }
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_Steps)->Arg(280)->Arg(20)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return bench::runBenchmarks<QCoreApplication>(argc, argv); }
