// The store exchange of stock takes with 100 posted stock takes of 500 lines
// each (50,000 lines over 5,000 items):
// - Send: every document written into its exchange file from the template
//   (QUANTITY with three decimals, the item key carried), the files packed
//   into the archive and uploaded to a local FTP server. Target: under 10 s.
// - Receive: the archive downloaded, deleted on the server, unpacked, and
//   every exchange file imported as a held stock take and backed up.
//   Target: under 20 s.
// The documents, the template and the archive the receive fetches are made
// before the timing; each run starts from the same folders, server and
// database rows (the imported documents deleted, the reference counter put
// back), cleared outside the timing.
//
//   build/bench/store_exchange_bench
#include "MovementBenchData.h"

#include "documents/DocumentPosting.h"
#include "stocktake/StockTakeKind.h"
#include "stocktake/StoreExchangeRun.h"
#include "stocktake/dm_StockTake.h"
#include "tests/support/FtpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace {

constexpr int Documents = 100;
constexpr int LinesPerDocument = 500;
constexpr int Items = 5000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

const char *const Fields = "CODE C(40); QUANTITY N(15,3); UPDATED C(1); DESCRIP C(40); SN C(40); PRICE N(15,3);"
                           " COST N(15,3); STORE C(6); SHELF C(6); FILENAME C(10); PLULINKID C(56)";

QString item(int i) { return QStringLiteral("X%1").arg(i, 5, 10, QLatin1Char('0')); }

void makeTemplate(const QString &path)
{
    QProcess p;
    p.start("/usr/bin/python3", {"-c",
                                 "import dbf, sys\n"
                                 "t = dbf.Table(sys.argv[1], sys.argv[2], dbf_type='db3')\n"
                                 "t.open(dbf.READ_WRITE)\nt.close()\n",
                                 path, Fields});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("the template could not be made with python3-dbf");
}

// Removes every file of a folder (its subfolders stay).
void emptyFolder(const QString &folder)
{
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

struct World {
    QString tpl;        // the store's and head office's template folder
    QString serverRoot; // the FTP server's root; the archives land in FTP_SEND
    QString archive;    // a copy of one send's archive, for the receive
    QStringList sids;   // the posted documents
    QVariant reference; // STK_REFERENCE's S01/T number once the documents are made
    testsupport::FtpServer server;
};

stocktake::ExchangeSettings settings(const World &w)
{
    stocktake::ExchangeSettings s;
    s.server = w.server.host();
    s.user = "store1";
    s.password = "pw#Secret";
    s.folder = "FTP_SEND";
    s.passive = true;
    s.templateFolder = w.tpl;
    return s;
}

// The send's timed part: the files from the documents, the archive, the upload.
stocktake::SendResult send(const World &w, const QDateTime &when)
{
    for (const QString &sid : w.sids) {
        QString remark;
        const auto lines = stocktake::ReadDocumentLines(stkDb(), sid, &remark);
        stocktake::WriteExchangeFile(w.tpl, w.tpl + "/FTP_SEND/WinRAR", sid, "T", remark, lines, 3);
    }
    stocktake::SendJob job;
    job.settings = settings(w);
    job.appPath = bench::env().appPath();
    job.store = "S01";
    job.letter = "T";
    job.now = when;
    job.timeoutSeconds = 60;
    return stocktake::RunSend(job, [](const QString &) {});
}

void clearSendSide(const World &w)
{
    emptyFolder(w.tpl + "/FTP_SEND/WinRAR");
    emptyFolder(w.tpl + "/FTP_SEND/BKP");
    emptyFolder(w.tpl + "/FTP_SEND");
    emptyFolder(w.serverRoot + "/FTP_SEND");
}

// The head office's documents gone and the counter as before, with the old
// row versions swept outside the timing.
void clearReceiveSide(const World &w)
{
    emptyFolder(w.tpl + "/FTP_RECV");
    emptyFolder(w.tpl + "/FTP_RECV/WinRAR");
    emptyFolder(w.tpl + "/FTP_RECV/BKP");
    emptyFolder(w.serverRoot + "/FTP_SEND");
    db::Transaction tx(stkDb());
    db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID LIKE '%-S02'");
    db::exec(stkDb(), "DELETE FROM STK_MLEDGER WHERE S_ID LIKE '%-S02'");
    db::exec(stkDb(), "UPDATE STK_REFERENCE SET S_REFNO = ? WHERE S_STORE_FROM = 'S01' AND S_DOCUMENT = 'T'",
             {w.reference});
    tx.commit();
    bench::CollectOldVersions();
}

World &world()
{
    static World *made = nullptr;
    if (made)
        return *made;
    made = new World;
    World &w = *made;
    bench::clearBeforeExit([] { delete made; made = nullptr; });
    bench::PrepareMovementStores({"S01", "S02"});
    stocktake::RegisterStockTakeKind();
    w.tpl = bench::env().path("tpl");
    w.serverRoot = bench::env().path("server");
    QDir().mkpath(w.tpl);
    QDir().mkpath(w.serverRoot + "/FTP_SEND");
    makeTemplate(w.tpl + "/Template.dbf");
    for (const QString &kind : {"FTP_SEND", "FTP_RECV"})
        if (!stocktake::MakeExchangeFolders(bench::env().appPath(), w.tpl, kind).isEmpty())
            throw std::runtime_error("the exchange folders could not be made");
    if (!w.server.start(w.serverRoot, "store1", "pw#Secret"))
        throw std::runtime_error("FTP server did not start: " + w.server.why().toStdString());

    {
        db::Transaction tx({appDb(), stkDb()});
        for (int i = 0; i < Items; ++i)
            bench::AddBenchItem({item(i)});
        tx.commit();
    }
    TdmStockTake dm(sysDb(), appDb(), stkDb(), {});
    dm.Store = "S01";
    documents::PostingSettings posting;
    posting.stockPost = "Y";
    posting.confirm = false;
    for (int d = 0; d < Documents; ++d) {
        std::vector<documents::LineInput> lines;
        for (int l = 0; l < LinesPerDocument; ++l) {
            const QString code = item((d * 50 + l) % Items);
            // every fourth count a half, which the three-decimal template keeps
            lines.push_back({code, "1", code + "-1", code, 1 + l % 7 + (l % 4 == 0 ? 0.5 : 0), 0, 0, QString(), {}});
        }
        const QString sid = dm.NewDocument();
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_REMARK = ? WHERE S_ID = ?", {QStringLiteral("SHELF %1").arg(d), sid});
        if (!dm.AddLines(sid, "H", lines))
            throw std::runtime_error("the lines could not be added");
        if (documents::DocumentPosting(dm, posting).Update(sid) != documents::PostingResult::Done)
            throw std::runtime_error("a document could not be posted");
        w.sids << sid;
    }
    w.reference = db::scalar(stkDb(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S01' AND S_DOCUMENT = 'T'");

    // one send, kept as the archive every receive fetches
    const stocktake::SendResult sent = send(w, QDateTime(QDate(2026, 3, 14), QTime(10, 30)));
    if (!sent.delivered)
        throw std::runtime_error("the first send failed: " + sent.error.toStdString());
    w.archive = bench::env().path("fetched.#cg");
    QFile::copy(w.serverRoot + "/FTP_SEND/" + sent.archiveName, w.archive);
    return w;
}

void BM_SendStockTakes(benchmark::State &state)
{
    World &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        clearSendSide(w);
        state.ResumeTiming();
        const stocktake::SendResult sent = send(w, QDateTime(QDate(2026, 3, 14), QTime(11, 0)));
        if (!sent.delivered || sent.packed.size() != Documents) {
            state.SkipWithError(("the send failed: " + sent.error).toStdString().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Documents * LinesPerDocument);
}

void BM_ReceiveAndImportStockTakes(benchmark::State &state)
{
    World &w = world();
    const QString archiveName = "S01-T-2603141030-S01.#cg";
    stocktake::ReceiveJob job;
    job.settings = settings(w);
    job.appPath = bench::env().appPath();
    job.letter = "T";
    job.timeoutSeconds = 60;
    stocktake::ImportContext ctx;
    ctx.stk = stkDb();
    ctx.app = appDb();
    ctx.defaultStore = "S02";
    ctx.userCode = "U1";
    QStringList log;
    ctx.log = [&log](const QString &text, bool) { log << text; };
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        clearReceiveSide(w);
        QFile::copy(w.archive, w.serverRoot + "/FTP_SEND/" + archiveName);
        log.clear();
        state.ResumeTiming();
        const stocktake::ReceiveResult got = stocktake::RunReceive(job, [&log](const QString &text) { log << text; });
        int imported = 0;
        for (const QString &name : stocktake::ReceivedFiles(w.tpl, "T"))
            imported += stocktake::ImportReceivedFile(ctx, w.tpl, "T", name) == stocktake::ImportOutcome::Imported;
        if (got.fetched.size() != 1 || imported != Documents) {
            failed = true;
            state.SkipWithError(QStringLiteral("fetched %1 archives, imported %2 documents: %3")
                                    .arg(got.fetched.size())
                                    .arg(imported)
                                    .arg(log.mid(0, 12).join(" | "))
                                    .toStdString()
                                    .c_str());
            break;
        }
    }
    if (failed)
        return;
    const int lines = db::scalar(stkDb(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID LIKE '%-S02'").toInt();
    if (lines != Documents * LinesPerDocument)
        state.SkipWithError(QStringLiteral("%1 lines imported").arg(lines).toStdString().c_str());
    state.SetItemsProcessed(state.iterations() * Documents * LinesPerDocument);
}

} // namespace

BENCHMARK(BM_SendStockTakes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReceiveAndImportStockTakes)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
