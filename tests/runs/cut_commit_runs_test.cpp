// Runs that commit, each cut at its commit at every point the platform's
// commit path can be cut (before anything was sent, after every database
// committed and only the answer was lost): what
// the run tells its user and writes to its log agrees with what the
// databases hold once it has learned the outcome. Committed: its own done
// text, no roll-back; not committed: "The database will be roll back." and
// nothing of it held; not known: the program's "not known" words, never a
// roll-back and never a count.
#include "../documents/TestKind.h"

#include "documents/DocumentPosting.h"
#include "documents/dm_StkMain.h"
#include "period/SalesPosting.h"
#include "period/dlg_StkClosing.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "platform/db/LostCommit.h"
#include "platform/db/Sql.h"
#include "pricetools/ExelUtilRun.h"
#include "promotions/dlg_Voucher.h"
#include "pricetools/PricePreset.h"
#include "pricetools/SheetFiles.h"
#include "shell/Settings.h"
#include "stocktake/HandheldPosting.h"
#include "stocktake/StockTakeKind.h"
#include "stocktake/StoreExchange.h"
#include "stocktake/dm_Preparation.h"
#include "shell/uni_Common.h"
#include "tests/support/AnotherWriter.h"
#include "tests/support/ServerDatabases.h"
#include "tests/support/StallingRelay.h"
#include "tests/support/TestServer.h"
#include "platform/db/FbClient.h"
#include "shell/DatabaseSetup.h"
#include "tests/support/StockLogLines.h"
#include "../sales/SalesFixture.h"
#include "items/PriceImport.h"
#include "items/dlg_DataDetail.h"
#include "items/dlg_OpenBalance.h"
#include "items/dm_Stock.h"
#include "movements/Adjustment.h"
#include "movements/MovementKinds.h"
#include "movements/dm_Movements.h"
#include "platform/ui/Guard.h"
#include "purchasing/PurchaseKind.h"
#include "purchasing/dm_Purchase.h"
#include "receiving/ReceivingImports.h"
#include "receiving/ReceivingKind.h"
#include "sales/SalesKinds.h"
#include "sales/SalesPosting.h"
#include "shell/Session.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QTest>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <QThread>

#ifndef DRAVLIN_SOURCE_DIR
#error DRAVLIN_SOURCE_DIR names the source tree the test reads
#endif

namespace {

// What another user does between the cut and the look, for the run's cut
// armed next (see armCut).
db::CutMeanwhile g_meanwhile;
// The run is cut by a server's death or a network's stall, not by the
// commit path: another user's write is armed with no cut of the test's.
bool g_realCut = false;

// A server's death or a network's stall armed at the run's start proper
// (its own preparations made).
std::function<void()> g_armRealCut;

// Arms the run's cut, with what another user does meanwhile.
void armCut(db::CommitCut cut, const db::Database &covering)
{
    if (g_realCut && g_armRealCut)
        std::exchange(g_armRealCut, {})();
    db::cutNextCommit(cut, covering, cut == db::CommitCut::None && !g_realCut ? db::CutMeanwhile() : g_meanwhile);
}

struct Told {
    db::CommitOutcome outcome = db::CommitOutcome::Committed;
    QStringList texts;   // what the user was shown
    QString logWord;     // the action of the run's last log line
};

// One run that commits: it sets its data up once, runs (its commit cut as
// armed), and says whether the databases hold its writes.
struct RunCase {
    const char *name;
    std::function<void(testsupport::TestEnv &)> setUp;
    // runs with its own commit cut at `cut` (armed just before it)
    std::function<Told(testsupport::TestEnv &, db::CommitCut cut)> run;
    std::function<bool(testsupport::TestEnv &)> held;
    QStringList sources;    // the program's files whose run this is (those telling its outcome)
    QString doneText;       // the text of a run that went through (its close)
    QString notKnownStart;  // the start of the text of a run whose outcome is not known
    bool logs = true;       // the run writes a stock log line of its end
};

// What a run's last message says of it: not known, rolled back, or done.
db::CommitOutcome toldBy(const QString &text, const QString &notKnownStart)
{
    if (text.startsWith(notKnownStart))
        return db::CommitOutcome::NotKnown;
    // its roll-back, or a connection lost before its commit ("... so this
    // change was not made", "... so nothing was changed")
    if (text.contains("roll back") || text.contains(db::ConnectionLostText) || text.contains(db::NetworkSilentText) ||
        text.contains(db::ServerUnreachableText))
        return db::CommitOutcome::RolledBack;
    return db::CommitOutcome::Committed;
}

// The action of the run's last log line (a window's own opening and closing
// lines left out).
QString lastLogWord(testsupport::TestEnv &env)
{
    QStringList actions = testsupport::StockLogActions(env.appPath());
    while (!actions.isEmpty() && (actions.last() == "Close" || actions.last() == "Open"))
        actions.removeLast();
    return actions.isEmpty() ? QString() : actions.last();
}

constexpr int PresetItems = 5;

void presetSetUp(testsupport::TestEnv &env)
{
    db::Database app = env.db("POSAPP");
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE, M_AUTO_ADD) VALUES"
                  " ('RETAIL', 'Retail', 'U', 'F')");
    for (int i = 1; i <= PresetItems; ++i) {
        const QString code = QStringLiteral("I%1").arg(i);
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_TYPE, M_BARCODE, M_ALU, "
                 "M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, "
                 "M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT) VALUES (?, ?, ?, ?, "
                 "'NM', ?, ?, 1, 1, 1, 1, 1, 1, 8, 8, 0, ?, 0, 0, 1, 0)",
                 {code, code, code + "-" + code, "Item " + code, code, code, QDateTime(QDate(2080, 1, 1), QTime(0, 0))});
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, "
                 "M_OFQTY, M_DISCPRICE, M_MIX_MATCH) VALUES (?, ?, ?, 'RETAIL', 100, 1, 1, 0, 'N')",
                 {code, code, code + "-" + code});
    }
}

// The price presetting with its price memos: one commit over the
// application and history databases.
RunCase pricePresetting()
{
    RunCase c;
    c.name = "price presetting";
    c.setUp = presetSetUp;
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        pricepreset::Settings s;
        s.level = "RETAIL";
        s.task = pricepreset::UnitPriceByPercent;
        s.inputs.pricePercent = 10;
        s.range.filter = false;
        s.stockLog = true;
        armCut(cut, env.db("POSHIS"));
        const pricepreset::RunResult r =
            pricepreset::Run({env.db("POSAPP"), env.db("POSHIS"), pricemath::Rounding{}, {}}, s, {});
        Told told{r.outcome.outcome, {r.outcome.message}, r.outcome.logWord};
        if (r.outcome.outcome != db::CommitOutcome::Committed && r.items != 0)
            told.texts << QString("a count of %1 items after a commit not made").arg(r.items);
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        const int raised = db::scalar(env.db("POSAPP"), "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_PRICE > 100").toInt();
        const int memos = db::scalar(env.db("POSHIS"), "SELECT COUNT(*) FROM MAS_STOCK_LOG").toInt();
        EXPECT_TRUE((raised == 0 && memos == 0) || (raised == PresetItems && memos > 0))
            << "kept in part: " << raised << " prices, " << memos << " memos";
        return raised == PresetItems;
    };
    c.sources = {"pricetools/PricePreset.cpp"};
    c.doneText = pricepreset::DoneMessage;
    c.notKnownStart = "Outcome Not Known !\r\n";
    return c;
}

// A document's posting over the stock and application databases.
RunCase posting()
{
    RunCase c;
    c.name = "posting";
    c.setUp = [](testsupport::TestEnv &env) {
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        testkind::AddStore(env.db("POSSYS"), "S01");
        testkind::AddItem(env.db("POSAPP"), "P1", 2.5);
    };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        auto hooks = testkind::Register(true);
        hooks->writeApplication = true;
        Told told;
        {
            TdmStkMain dm("P", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
            const QString id = dm.NewDocument();
            EXPECT_TRUE(dm.AddLines(id, "H", {testkind::Line("P1", 3, 1.25)}));
            env.dialogs().clear();
            documents::PostingSettings s;
            s.stockPost = "Y";
            s.confirm = false;
            armCut(cut, env.db("POSSTK"));
            const documents::PostingResult result = documents::DocumentPosting(dm, s).Update(id, "H");
            told.texts = env.dialogs().texts();
            // what the posting says of itself: posted, not posted, or not confirmed
            if (result == documents::PostingResult::Done)
                told.outcome = db::CommitOutcome::Committed;
            else if (!told.texts.isEmpty() && told.texts.last().startsWith("Posting Not Confirmed !"))
                told.outcome = db::CommitOutcome::NotKnown;
            else
                told.outcome = db::CommitOutcome::RolledBack;
        }
        documents::UnregisterKind("P");
        const QStringList actions = testsupport::StockLogActions(env.appPath());
        told.logWord = actions.isEmpty() ? QString() : actions.last();
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        return db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_STATUS = 'P'").toInt() == 1;
    };
    c.sources = {"documents/DocumentPosting.cpp"};
    c.doneText = QString();
    c.notKnownStart = "Posting Not Confirmed !\r\n";
    return c;
}

// The spreadsheet price tool's cost kind: each line's costs and its level's
// price in the application database, the cost memos in the history
// database, in one commit.
RunCase spreadsheetPriceTool()
{
    RunCase c;
    c.name = "spreadsheet price tool";
    c.setUp = presetSetUp;
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        exelutil::RunContext context;
        context.app = env.db("POSAPP");
        context.his = env.db("POSHIS");
        context.user = "ANN";
        std::vector<sheetfiles::InputLine> lines;
        for (int i = 1; i <= PresetItems; ++i)
            lines.push_back(sheetfiles::CsvLine(QStringLiteral("I%1,8,10,RETAIL").arg(i)));
        QStringList shown;
        armCut(cut, env.db("POSHIS"));
        const exelutil::RunResult r = exelutil::Run(exelutil::Kind::PriceCost, lines,
                                                    std::vector<bool>(lines.size(), true), context,
                                                    [&](const QString &t) { shown << t; });
        Told told{r.outcome, {r.message}, QString()};
        // the result list's last line is the run's end as well
        if (!shown.isEmpty() && r.outcome != db::CommitOutcome::Committed)
            told.texts.prepend(shown.last());
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        const int priced =
            db::scalar(env.db("POSAPP"), "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_PRICE = 10").toInt();
        const int memos = db::scalar(env.db("POSHIS"), "SELECT COUNT(*) FROM MAS_STOCK_LOG").toInt();
        EXPECT_TRUE((priced == 0 && memos == 0) || (priced == PresetItems && memos > 0))
            << "kept in part: " << priced << " prices, " << memos << " memos";
        return priced == PresetItems;
    };
    c.sources = {"pricetools/ExelUtilRun.cpp"};
    c.doneText = QStringLiteral("%1 record updated !").arg(PresetItems);
    c.notKnownStart = "Outcome Not Known !\r\n";
    c.logs = false;
    return c;
}

// The sales update of one store: the tills' lines into the stock balances
// and the lines and receipts flagged posted, in one commit.
RunCase salesUpdate()
{
    RunCase c;
    c.name = "sales update";
    c.setUp = [](testsupport::TestEnv &env) {
        AppPath = env.appPath();
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                 " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN,"
                 " M_STOCKPACK) VALUES ('IT1', '1', 'IT1', 'Item', 'BIT1', 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0,"
                 " 'NM', 'F', 'PCS')",
                 {QDate(2030, 1, 1).startOfDay()});
        db::Database stk = env.db("POSSTK");
        db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                      " VALUES ('S01', 'IT1', '1', 'IT1', 10, 1)");
        const QDateTime close(QDate(2026, 3, 1), QTime(10, 0));
        db::exec(stk, "INSERT INTO POS_SALES (SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_RCPTNO, SALES_DATETIME,"
                      " SALES_CLOSEDATE, SALES_STATUS, SALES_UPDATE, SALES_NETSALES) VALUES ('S01', 'C1', 1, 1, ?, ?,"
                      " 'NS', 'N', 0)",
                 {close, close});
        for (int seq = 1; seq <= 2; ++seq)
            db::exec(stk, "INSERT INTO POS_SALESDTL (SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLUNO,"
                          " SDTL_PLULINKID, SDTL_SHORTDESC, SDTL_QTY, SDTL_UOM, SDTL_NETPRICE, SDTL_DISCAMT,"
                          " SDTL_DISCSUBTOTAL, SDTL_UNITCOST, SDTL_ITEMTYPE, SDTL_STATUS, SDTL_UPDATE, SDTL_CLOSEDATE,"
                          " SDTL_DATETIME) VALUES ('S01', 'C1', 1, ?, 'IT1', 'IT1', 'desc', ?, 'PCS', 10, 0, 0, 2,"
                          " 'NM', 'NS', 'N', ?, ?)",
                     {seq, seq, close, close});
    };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        period::StorePostingInput in;
        in.store = "S01";
        in.from = in.thru = QDate(2026, 3, 1);
        in.keyword = "UPDATE";
        armCut(cut, env.db("POSSTK"));
        const period::StorePostingResult r =
            period::PostStoreSales({env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK")}, in);
        Told told;
        told.outcome = r.outcome == period::StorePostingResult::Outcome::Posted     ? db::CommitOutcome::Committed
                       : r.outcome == period::StorePostingResult::Outcome::NotKnown ? db::CommitOutcome::NotKnown
                                                                                     : db::CommitOutcome::RolledBack;
        told.texts << r.statusText;
        if (!r.log.empty())
            told.texts << r.log.back().message;
        told.logWord = lastLogWord(env);
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        db::Database stk = env.db("POSSTK");
        const double balance =
            db::scalar(stk, "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = 'IT1'")
                .toDouble();
        const int flagged = db::scalar(stk, "SELECT COUNT(*) FROM POS_SALESDTL WHERE SDTL_UPDATE = 'T'").toInt() +
                            db::scalar(stk, "SELECT COUNT(*) FROM POS_SALES WHERE SALES_UPDATE = 'T'").toInt();
        EXPECT_TRUE((balance == 10 && flagged == 0) || (balance == 7 && flagged == 3))
            << "kept in part: balance " << balance << ", " << flagged << " flagged";
        return balance == 7;
    };
    c.sources = {"period/SalesPosting.cpp"};
    c.doneText = "Update Completed";
    c.notKnownStart = "Outcome Not Known !\r\n";
    return c;
}

// The stock-take preparation of one store: the balances frozen and the
// period row in the stock database, the count list in the history
// database, in one commit.
RunCase stockTakePreparation()
{
    RunCase c;
    c.name = "stock-take preparation";
    c.setUp = [](testsupport::TestEnv &env) {
        AppPath = env.appPath();
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
        for (const QString code : {"A1", "A2"}) {
            db::exec(env.db("POSAPP"),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_ALU, M_RECVUNIT,"
                     " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                     " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN,"
                     " M_ACTIVE, M_BRAND, M_CATEGORY, M_GROUP, M_DEPARTMENT, M_SHELF, M_COLOR, M_SIZE) VALUES (?, '1',"
                     " ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, 2.5, 0, ?, 0, 0, 0, 0, 'NM', 'F', 'T', 'B1', 'B1', 'B1',"
                     " 'B1', 'B1', 'RED', 'XL')",
                     {code, code + "-1", "Item " + code, "B" + code, "A" + code,
                      QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
            db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                                       " S_BALANCE, S_STKTAKE_FLAG, S_AVGCOST) VALUES ('S01', ?, '1', ?, 5, 'N', 1)",
                       {code, code + "-1"});
        }
    };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        SetClockForTests([] { return QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30)); });
        TdmPreparation dm(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"), env.db("POSHIS"));
        TdmPreparation::RunRequest request;
        request.store = "S01";
        request.monthEnd = QDate(2026, 3, 31);
        request.user = "ADMIN";
        armCut(cut, env.db("POSHIS"));
        const TdmPreparation::RunOutcome r = dm.Run(request);
        SetClockForTests({});
        Told told;
        told.outcome = r.result == TdmPreparation::Result::Done       ? db::CommitOutcome::Committed
                       : r.result == TdmPreparation::Result::NotKnown ? db::CommitOutcome::NotKnown
                                                                      : db::CommitOutcome::RolledBack;
        told.texts << r.message;
        told.logWord = lastLogWord(env);
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        const int listed = db::scalar(env.db("POSHIS"), "SELECT COUNT(*) FROM MAS_STOCK_TAKE WHERE M_CODE = 'S01'").toInt();
        const int frozen =
            db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_MOVEMENT WHERE S_STKTAKE_FLAG = 'Y'").toInt();
        const int period =
            db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE WHERE S_STORE = 'S01'").toInt();
        EXPECT_TRUE((listed == 0 && frozen == 0 && period == 0) || (listed == 2 && frozen == 2 && period == 1))
            << "kept in part: " << listed << " listed, " << frozen << " frozen, " << period << " period rows";
        return listed == 2;
    };
    c.sources = {"stocktake/dm_Preparation.cpp"};
    c.notKnownStart = "Outcome Not Known !\r\n";
    return c;
}

// The writer of a handheld file's records into the open document: a line
// for each record.
class LinesBranch : public handheld::PostingBranch {
public:
    bool post(handheld::PostingRun &run) override
    {
        for (size_t i = 0; i < run.records.size(); ++i) {
            db::exec(run.document->stk(),
                     "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_PLULINKID, S_QTY) VALUES (?, ?, ?, ?)",
                     {run.id, int(i) + 1, run.records[i].code, run.records[i].quantity});
            run.markPosted(int(i));
        }
        return true;
    }
};

// A handheld file kept nowhere: its states are not written.
class MemoryFiles : public handheld::DataFileAccess {
public:
    std::vector<handheld::Record> read(const QString &) override { return {}; }
    void writeStates(const QString &, const std::vector<QString> &) override {}
};

// A handheld file posted into an open document: its lines and the records
// it took, in one commit.
RunCase handheldPosting()
{
    RunCase c;
    c.name = "handheld posting";
    c.setUp = [](testsupport::TestEnv &env) {
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        testkind::AddStore(env.db("POSSYS"), "S01");
    };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        auto hooks = testkind::Register(false);   // the stock adjustment, "A"
        handheld::RegisterPostingBranch("A", std::make_shared<LinesBranch>());
        Told told;
        {
            TdmStkMain dm("A", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
            handheld::PostingRun run;
            run.document = &dm;
            run.id = dm.NewDocument();
            run.letter = "A";
            run.path = env.path("none/hand.dat");
            run.fileName = "hand.dat";
            run.extension = ".DAT";
            run.records = {{"P1", 2, handheld::StatePassed, {}, 0, 0}, {"P2", 3, handheld::StatePassed, {}, 0, 0}};
            run.states = {handheld::StatePassed, handheld::StatePassed};
            run.validatedHash = handheld::ContentHash(run.path);
            MemoryFiles files;
            armCut(cut, env.db("POSSTK"));
            const handheld::PostOutcome out = handheld::PostFile(run, files, "Data Details");
            told.outcome = out.posted > 0                                   ? db::CommitOutcome::Committed
                           : out.error.startsWith("Outcome Not Known !") ? db::CommitOutcome::NotKnown
                                                                          : db::CommitOutcome::RolledBack;
            told.texts << out.error;
            if (told.outcome != db::CommitOutcome::Committed && run.states[0] != handheld::StatePassed)
                told.texts << "the records marked posted after a commit not made";
        }
        handheld::RegisterPostingBranch("A", nullptr);
        documents::UnregisterKind("A");
        told.logWord = lastLogWord(env);
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        return db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_SLEDGER").toInt() == 2;
    };
    c.sources = {"stocktake/HandheldPosting.cpp"};
    c.notKnownStart = "Outcome Not Known !\r\n";
    return c;
}

// A store exchange file received: a held stock take with its lines and the
// store's reference number, in one commit.
RunCase storeExchange()
{
    RunCase c;
    c.name = "store exchange";
    c.setUp = [](testsupport::TestEnv &env) {
        AppPath = env.appPath();
        DEFAULT_STORE = "HQ";
        for (const QString store : {"HQ", "S02"})
            testkind::AddStore(env.db("POSSYS"), store, store == "HQ" ? "T" : "F");
        testkind::AddItem(env.db("POSAPP"), "P1", 2);
    };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        stocktake::RegisterStockTakeKind();
        stocktake::ImportContext context;
        context.stk = env.db("POSSTK");
        context.app = env.db("POSAPP");
        context.defaultStore = "HQ";
        context.userCode = "U1";
        context.now = QDateTime(QDate(2026, 5, 2), QTime(9, 30));
        QStringList logged;
        context.log = [&](const QString &t, bool) { logged << t; };
        const QString file = "S02-T-0000000042-S02.#DT";
        armCut(cut, env.db("POSSTK"));
        const stocktake::ImportOutcome r = stocktake::ImportExchangeRecords(
            context, file, *stocktake::ParseExchangeFileName(file, "T"),
            {{"P1", 2.5, "SHELF A", "S02", "1", "03/04/2024", QString()}});
        documents::UnregisterKind("T");
        Told told;
        told.outcome = r == stocktake::ImportOutcome::Imported   ? db::CommitOutcome::Committed
                       : r == stocktake::ImportOutcome::NotKnown ? db::CommitOutcome::NotKnown
                                                                 : db::CommitOutcome::RolledBack;
        // the run's last log text, its word between angle brackets
        if (!logged.isEmpty() && logged.last().endsWith('>')) {
            const QString last = logged.last();
            const qsizetype open = last.lastIndexOf('<');
            told.texts << last.left(open).trimmed();
            told.logWord = last.mid(open + 1, last.size() - open - 2);
            // the exchange log's own word of a failure before the commit
            if (told.logWord == "RollBack")
                told.logWord = db::RollBackWord;
        }
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        const QString id = "S02-T-0000000042-HQ";
        const int headers = db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_ID = ?", {id}).toInt();
        const int lines = db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
        EXPECT_TRUE((headers == 0 && lines == 0) || (headers == 1 && lines == 1))
            << "kept in part: " << headers << " headers, " << lines << " lines";
        return headers == 1;
    };
    c.sources = {"stocktake/StoreExchange.cpp"};
    c.notKnownStart = "Outcome Not Known !\r\n";
    return c;
}

// A range of vouchers added from its window, in one commit.
RunCase voucherRange()
{
    RunCase c;
    c.name = "voucher range";
    c.setUp = [](testsupport::TestEnv &env) {
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        env.writeFile("Register.ini", "[VOUCHER_OPTION]\r\nTYPE=VST\r\nHEAD_FLAG_DIGIT=7\r\nPRICE_FLAG_DIGIT=5\r\n");
    };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        SetClockForTests([] { return QDateTime(QDate(2024, 6, 5), QTime(10, 0)); });
        {
            TdlgVoucherAddRange dlg(env.db("POSSTK"), {});
            const auto type = [](QLineEdit *edit, const QString &text) {
                edit->clear();
                QTest::keyClicks(edit, text);
            };
            type(dlg.Edit1, "99");
            type(dlg.Edit2, "Xmas run");
            type(dlg.Edit3, "12.5");
            dlg.Edit3Exit();
            type(dlg.Edit5, "3");
            dlg.BitBtn1Click();
            EXPECT_EQ(dlg.lblPass->text(), "Pass : 3");
            env.dialogs().answer(ui::Yes);
            armCut(cut, env.db("POSSTK"));
            dlg.BitBtn1Click();
        }
        SetClockForTests({});
        Told told;
        told.texts << env.dialogs().last();
        told.outcome = toldBy(told.texts.last(), "Outcome Not Known !\r\n");
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        const int vouchers = db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM MAS_VOUCHER").toInt();
        EXPECT_TRUE(vouchers == 0 || vouchers == 3) << "kept in part: " << vouchers << " vouchers";
        return vouchers == 3;
    };
    c.sources = {"promotions/dlg_Voucher.cpp"};
    c.doneText = "Add Complete!";
    c.notKnownStart = "Outcome Not Known !\r\n";
    c.logs = false;
    return c;
}

// The month end of one store, run from its window: one commit over the
// stock and history databases.
RunCase monthEnd()
{
    RunCase c;
    c.name = "month end";
    c.setUp = [](testsupport::TestEnv &env) {
        AppPath = env.appPath();
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE) VALUES ('A', 'Store A', 'P1', 'T', 'F', '')");
    };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        SetClockForTests([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); });
        Told told;
        {
            TdlgStkMthProcess w;
            w.show();
            w.DateTimePicker2->setText("01/2024");
            emit w.DateTimePicker2->editingFinished();
            for (int i = 0; i < w.lvStore->topLevelItemCount(); ++i)
                w.lvStore->topLevelItem(i)->setCheckState(0, Qt::Checked);
            env.dialogs().answer(ui::Yes);
            armCut(cut, env.db("POSSTK"));
            w.BitBtn1->click();
        }
        SetClockForTests({});
        told.texts = QStringList{env.dialogs().last()};
        told.outcome = toldBy(told.texts.last(), "Outcome Not Known !\r\n");
        told.logWord = lastLogWord(env);
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        return db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE WHERE S_PERIOD = 'M'").toInt() == 1;
    };
    c.sources = {"period/dlg_StkClosing.cpp"};
    c.doneText = "Processing Completed !\r\nAll records updated.\r\nElapsed Time : ";
    c.notKnownStart = "Outcome Not Known !\r\n";
    return c;
}

// ---- the documents' runs: opening balance, purchase order, receiving
// imports, sales documents -------------------------------------------------------

// The store S01 and a plain item of each code (unit cost 2.5, order cost 3,
// local cost 1.75) for the document runs below.
void documentSeed(testsupport::TestEnv &env, const QStringList &codes)
{
    AppPath = env.appPath();
    DEFAULT_STORE = "S01";
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    for (const QString &code : codes)
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_LOCALCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_SN, M_CS_ROW,"
                 " M_CS_COL, M_STATUS) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, 1.75, 3, 0, ?, 0, 0, 0, 0, 'NM',"
                 " 'T', 'F', 0, 0, '00000000000000000000')",
                 {code, code + "-1", "Item " + code, code, QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
}

// What a run told since the messages were cleared before it: the outcome
// its last message tells (none: it went through quietly), and its log word.
Told toldByShown(testsupport::TestEnv &env, const QString &notKnownStart)
{
    Told told;
    told.texts = env.dialogs().texts();
    told.outcome = told.texts.isEmpty() ? db::CommitOutcome::Committed : toldBy(told.texts.last(), notKnownStart);
    // a posting tells its own roll-back
    if (!told.texts.isEmpty() && told.texts.last().startsWith("Document Not Posted !"))
        told.outcome = db::CommitOutcome::RolledBack;
    told.logWord = lastLogWord(env);
    return told;
}

// The same of a run that ended a document, checked against the result it
// returned.
Told toldByDocumentRun(testsupport::TestEnv &env, documents::PostingResult result, const QString &notKnownStart)
{
    const Told told = toldByShown(env, notKnownStart);
    EXPECT_EQ(result == documents::PostingResult::Done, told.outcome == db::CommitOutcome::Committed)
        << "the run's result and its words disagree: " << told.texts.join(" | ").toStdString();
    return told;
}

// The opening balance of a new item in the store S01, given from its window:
// the balance row in the stock database, in one commit.
RunCase openingBalance()
{
    RunCase c;
    c.name = "opening balance";
    c.setUp = [](testsupport::TestEnv &env) { documentSeed(env, {"OB1"}); };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        LogSettings logs = GetLogSettings();
        logs.POSE_LOG = true;
        SetLogSettings(logs);
        BeginSession(TSession("ANN", "CLERK", {}));
        SetClockForTests([] { return QDateTime(QDate(2026, 5, 6), QTime(9, 30)); });
        Told told;
        {
            TdmStock dm{ItemSwitches{}};
            EXPECT_TRUE(dm.tblStock->locate("M_PLUCODE", "OB1"));
            TdlgOpenBalance dlg(dm);
            EXPECT_EQ(dlg.wwDBGrid1->rowCount(), 1);
            dlg.typeQuantity(0, "4");
            env.dialogs().clear();
            armCut(cut, env.db("POSSTK"));
            dlg.btnOKClick();
            told = toldByShown(env, "Outcome Not Known !\r\n");
            // OK stays disabled once the opening is given; it is offered
            // again where nothing is known to be written
            EXPECT_EQ(dlg.btnOK->isEnabled(), told.outcome != db::CommitOutcome::Committed);
        }
        SetClockForTests({});
        EndSession();
        // the window's own log: its end is the word after the last "Activate"
        QStringList actions = testsupport::StockLogActions(env.appPath(), "POS_*");
        while (!actions.isEmpty() && (actions.last() == "Close" || actions.last() == "Activate"))
            actions.removeLast();
        told.logWord = actions.isEmpty() ? QString() : actions.last();
        logs.POSE_LOG = false;
        SetLogSettings(logs);
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        return db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_MOVEMENT WHERE S_PLULINKID = 'OB1-1'"
                                            " AND S_BALANCE = 4 AND S_OPENBAL = 4").toInt() == 1;
    };
    c.sources = {"items/dlg_OpenBalance.cpp"};
    c.notKnownStart = "Outcome Not Known !\r\n";
    return c;
}

// A workbook's prices written from the item window's import preview ("Data
// Detail"): each item's price at the level in the application database and
// its price memo in the history database, in one commit.
RunCase itemPriceImport()
{
    RunCase c;
    c.name = "item price import";
    c.setUp = [](testsupport::TestEnv &env) {
        presetSetUp(env);
        AppPath = env.appPath();
        QStringList lines{"CODE,PRICE,LEVEL"};
        for (int i = 1; i <= PresetItems; ++i)
            lines << QStringLiteral("I%1,12,RETAIL").arg(i);
        auto work = priceimport::WorkTable::Create(priceimport::WorkTable::Folder(env.appPath(), "ANN"));
        priceimport::LoadPriceLines(env.db("POSAPP"), lines, *work);
    };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        BeginSession(TSession("ANN", "CLERK", {"CHGPRI"}));
        priceimport::WriterContext context;
        context.app = env.db("POSAPP");
        context.his = env.db("POSHIS");
        context.user = "ANN";
        context.now = QDateTime(QDate(2026, 5, 6), QTime(9, 30));
        Told told;
        {
            TdlgDataDetail preview(priceimport::WorkTable::Folder(env.appPath(), "ANN"), context);
            env.dialogs().clear();
            armCut(cut, env.db("POSHIS"));
            preview.btnOKClick();
            told = toldByShown(env, "Outcome Not Known !\r\n");
            // OK is offered again only where nothing was kept (prices
            // written twice would log their memos twice)
            EXPECT_EQ(preview.btnOK->isEnabled(), told.outcome == db::CommitOutcome::RolledBack)
                << told.texts.join(" | ").toStdString();
        }
        EndSession();
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        const int priced = db::scalar(env.db("POSAPP"), "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_PRICE = 12").toInt();
        const int memos = db::scalar(env.db("POSHIS"), "SELECT COUNT(*) FROM MAS_STOCK_LOG").toInt();
        EXPECT_TRUE((priced == 0 && memos == 0) || (priced == PresetItems && memos > 0))
            << "kept in part: " << priced << " prices, " << memos << " memos";
        return priced == PresetItems;
    };
    c.sources = {"items/dlg_DataDetail.cpp"};
    c.doneText = priceimport::ImportDoneMessage;
    c.notKnownStart = "Outcome Not Known !\r\n";
    c.logs = false;
    return c;
}

documents::PostingSettings purchasePosting()
{
    documents::PostingSettings posting;
    posting.stockPost = "Y";
    posting.confirm = false;
    return posting;
}

// A purchase order of 4 of P1 from SUP1, as its window leaves it: held, or
// posted (the store's commitment in raised).
QString purchaseOrder(testsupport::TestEnv &env, TdmPurchase &dm, bool posted)
{
    purchasing::PurchaseSettings s = dm.Settings();
    s.postingWithoutCommitIn = "F";
    s.discountLogFile = env.path("PODisc.txt");
    dm.SetSettings(s);
    const QString id = dm.NewDocument();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    const int seq = dm.AddItem(id, "H", "P1");
    EXPECT_GT(seq, 0) << env.dialogs().texts().join(" | ").toStdString();
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_QTY = 4, S_DUEQTY = 4 WHERE S_ID = ?", {id});
    if (posted)
        EXPECT_EQ(documents::DocumentPosting(dm, purchasePosting()).Update(id), documents::PostingResult::Done)
            << env.dialogs().texts().join(" | ").toStdString();
    return id;
}

void purchaseSeed(testsupport::TestEnv &env)
{
    documentSeed(env, {"P1"});
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_CURRENCY, M_DISCOUNT, M_INACTIVE, M_TERMS)"
                               " VALUES ('SUP1', 'Supplier SUP1', '', 0, 'F', '30D')");
}

enum class PurchaseRun { Posting, Cancel, Settlement };

// The purchase order's runs from its window: its posting (the status, the
// store's commitment in, and the item's new supplier link in the
// application database), its cancellation (the commitment given back, the
// dues cleared and the flag set, over the stock and application
// databases) and its settlement (the same in the stock database), each in
// one commit.
RunCase purchaseOrderRun(PurchaseRun which)
{
    RunCase c;
    c.name = which == PurchaseRun::Posting  ? "purchase order posting"
             : which == PurchaseRun::Cancel ? "purchase order cancel"
                                            : "purchase order settlement";
    c.setUp = purchaseSeed;
    c.run = [which](testsupport::TestEnv &env, db::CommitCut cut) {
        purchasing::RegisterPurchaseKind();
        Told told;
        {
            TdmPurchase dm(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
            const QString id = purchaseOrder(env, dm, which != PurchaseRun::Posting);
            env.dialogs().clear();
            armCut(cut, env.db("POSSTK"));
            const documents::PostingResult result =
                which == PurchaseRun::Posting  ? documents::DocumentPosting(dm, purchasePosting()).Update(id)
                : which == PurchaseRun::Cancel ? dm.CancelDocument(id, false)
                                               : dm.Settlement(id, false);
            told = toldByDocumentRun(env, result,
                                     which == PurchaseRun::Posting ? "Posting Not Confirmed !\r\n"
                                                                   : "Outcome Not Known !\r\n");
            // a cancellation the server completed is logged as one
            if (which == PurchaseRun::Cancel && told.outcome == db::CommitOutcome::Committed)
                EXPECT_EQ(told.logWord, "Cancel");
        }
        documents::UnregisterKind("P");
        return told;
    };
    c.held = [which](testsupport::TestEnv &env) {
        db::Database stk = env.db("POSSTK");
        const double commitIn =
            db::scalar(stk, "SELECT S_COMMIT_IN FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = 'P1-1'")
                .toDouble();
        const QString status = db::scalar(stk, "SELECT S_STATUS FROM STK_MLEDGER").toString().trimmed();
        const QString settle = db::scalar(stk, "SELECT S_SETTLE FROM STK_MLEDGER").toString().trimmed();
        const double due = db::scalar(stk, "SELECT SUM(S_DUEQTY) FROM STK_SLEDGER").toDouble();
        if (which == PurchaseRun::Posting) {
            const int links = db::scalar(env.db("POSAPP"), "SELECT COUNT(*) FROM MAS_STOCK_SUPP WHERE M_SUPPLIER = 'SUP1'"
                                                           " AND M_PLULINKID = 'P1-1'").toInt();
            EXPECT_TRUE((status == "H" && commitIn == 0 && links == 0) || (status == "P" && commitIn == 4 && links == 1))
                << "kept in part: status " << status.toStdString() << ", commitment " << commitIn << ", " << links
                << " supplier links";
            return status == "P";
        }
        const QString flag = which == PurchaseRun::Cancel ? "C" : "Y";
        EXPECT_TRUE((commitIn == 4 && due == 4 && settle != flag) || (commitIn == 0 && due == 0 && settle == flag))
            << "kept in part: commitment " << commitIn << ", due " << due << ", settle " << settle.toStdString();
        return settle == flag;
    };
    c.sources = {"purchasing/dm_Purchase.cpp"};
    c.doneText = which == PurchaseRun::Settlement ? purchasing::SettlementDoneText : QString();
    c.notKnownStart = which == PurchaseRun::Posting ? "Posting Not Confirmed !\r\n" : "Outcome Not Known !\r\n";
    return c;
}

// The supplier's comma file ("Details+Curr.Total") imported into a held
// receiving note: its lines and the note's totals, in one commit; the
// file is taken (deleted) once its lines are in, and kept otherwise.
RunCase receivingImport()
{
    RunCase c;
    c.name = "receiving import";
    c.setUp = [](testsupport::TestEnv &env) {
        documentSeed(env, {"P1", "P2"});
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_CURRENCY, M_INACTIVE, M_TERMS, M_GST_NO)"
                                   " VALUES ('SUP1', 'Supplier SUP1', '', 'F', '30D', 'GST-SUP1')");
        env.writeFile("EXP-SUP1.csv", "P1,3,1.5\r\nP2,2,4\r\n");
    };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        receiving::RegisterReceivingKind();
        receiving::ImportOutcome result;
        {
            TdmReceiving dm(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
            const QString id = dm.NewDocument();
            db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
            env.dialogs().clear();
            armCut(cut, env.db("POSSTK"));
            result = receiving::ImportDetailsFile(dm, id, env.path("EXP-SUP1.csv"));
        }
        documents::UnregisterKind("R");
        const Told told = toldByShown(env, "Outcome Not Known !\r\n");
        const bool done = result.result == receiving::ImportOutcome::Done;
        EXPECT_EQ(done, told.outcome == db::CommitOutcome::Committed) << told.texts.join(" | ").toStdString();
        // the import's own words: never "nothing was written" after a commit
        // that may have gone through, and a count only of lines that are in
        if (told.outcome != db::CommitOutcome::RolledBack)
            EXPECT_FALSE(told.texts.join(" | ").contains("Nothing was written")) << told.texts.join(" | ").toStdString();
        EXPECT_EQ(result.lines, done ? 2 : 0);
        // the file goes only with lines that are in; else it stays for the next try
        EXPECT_EQ(QFile::exists(env.path("EXP-SUP1.csv")), !done);
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        db::Database stk = env.db("POSSTK");
        const int lines = db::scalar(stk, "SELECT COUNT(*) FROM STK_SLEDGER").toInt();
        const double total = db::scalar(stk, "SELECT S_COSTTOTAL FROM STK_MLEDGER").toDouble();
        EXPECT_TRUE((lines == 0 && total == 0) || (lines == 2 && total == 12.5))
            << "kept in part: " << lines << " lines, cost total " << total;
        return lines == 2;
    };
    c.sources = {"receiving/ReceivingImports.cpp"};
    c.notKnownStart = "Outcome Not Known !\r\n";
    c.logs = false;
    return c;
}

// A workbook's rows imported into a held stock adjustment, as its window
// runs it under the shared error guard: the lines and the header's totals
// in one commit.
RunCase adjustmentImport()
{
    RunCase c;
    c.name = "adjustment import";
    c.setUp = [](testsupport::TestEnv &env) { documentSeed(env, {"P1", "P2"}); };
    c.run = [](testsupport::TestEnv &env, db::CommitCut cut) {
        movements::RegisterMovementKinds();
        {
            TdmAdjustment dm(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
            dm.Store = "S01";
            const QString id = dm.NewDocument();
            db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'AQ' WHERE S_ID = ?", {id});
            std::vector<documents::ImportRow> rows;
            for (const QString &text : {"1,Code,Qty,", "2,P1,-2,", "3,P2,4,"})
                rows.push_back(documents::ImportRow::parse(text));
            env.dialogs().clear();
            armCut(cut, env.db("POSSTK"));
            ui::RunGuarded([&] { movements::ImportAdjustmentRows(dm, id, rows, false); });
        }
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
        const Told told = toldByShown(env, "Outcome Not Known !\r\n");
        if (told.outcome != db::CommitOutcome::RolledBack)
            EXPECT_FALSE(told.texts.join(" | ").contains("Nothing was written")) << told.texts.join(" | ").toStdString();
        return told;
    };
    c.held = [](testsupport::TestEnv &env) {
        db::Database stk = env.db("POSSTK");
        const int lines = db::scalar(stk, "SELECT COUNT(*) FROM STK_SLEDGER").toInt();
        const double qty = db::scalar(stk, "SELECT S_QTY FROM STK_MLEDGER").toDouble();
        EXPECT_TRUE((lines == 0 && qty == 0) || (lines == 2 && qty == 2))
            << "kept in part: " << lines << " lines, header quantity " << qty;
        return lines == 2;
    };
    c.notKnownStart = "Outcome Not Known !\r\n";
    c.logs = false;
    return c;
}

// The sales documents' runs: a sales order of 5 of P1 posted (the store's
// commitment out raised), then cancelled or settled (the commitment given
// back and the flag set), each in one commit; a delivery of 5 of P1 posted
// (the stock taken out and the invoice numbered); a posted delivery
// numbered again ("Re-generate Invoice No.").
enum class SalesRun { OrderPosting, OrderCancel, OrderSettlement, DeliveryPosting, InvoiceNumber };

QString heldSalesOrder(testsupport::TestEnv &env, sales::TdmSalesDocument &dm)
{
    const QString id = dm.NewSalesDocument();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_REFNO_CALL = '0000000000' WHERE S_ID = ?",
             {id});
    dm.CurrentId = id;
    const int seq = dm.AddItem(id, "H", "P1");
    EXPECT_GT(seq, 0) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(dm.ChangeLine(id, "H", seq, sales::LineField::Qty, 5));
    return id;
}

RunCase salesDocumentRun(SalesRun which)
{
    RunCase c;
    c.name = which == SalesRun::OrderPosting      ? "sales order posting"
             : which == SalesRun::OrderCancel     ? "sales order cancel"
             : which == SalesRun::OrderSettlement ? "sales order settlement"
             : which == SalesRun::DeliveryPosting ? "delivery posting"
                                                  : "delivery invoice number";
    c.setUp = [](testsupport::TestEnv &env) {
        documentSeed(env, {"P1"});
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_SHIPDESC, M_SHIP1,"
                                   " M_TERMS, M_SALESPERSON) VALUES ('C1', 'Customer C1', 'P1', 'Ship to', 'Line 1',"
                                   " '30 days', 'SP1')");
        db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                                   " S_COMMIT_OUT, S_AVGCOST) VALUES ('S01', 'P1', '1', 'P1-1', 50, 0, 2.5)");
    };
    c.run = [which](testsupport::TestEnv &env, db::CommitCut cut) {
        sales::RegisterSalesKinds();
        FakeSalesForm form;
        documents::PostingSettings posting;
        posting.stockPost = "Y";
        posting.confirm = false;
        posting.dateMessage = false;
        const bool delivery = which == SalesRun::DeliveryPosting || which == SalesRun::InvoiceNumber;
        if (delivery)
            std::dynamic_pointer_cast<sales::DeliveryHooks>(documents::FindKind("D")->hooks)->delivery =
                sales::DeliveryPostingSettings{};
        Told told;
        {
            std::unique_ptr<sales::TdmSalesDocument> dm;
            if (delivery)
                dm = std::make_unique<sales::TdmDelivery>(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
            else
                dm = std::make_unique<sales::TdmSalesOrder>(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
            dm->Form = &form;
            QString id;
            if (which == SalesRun::InvoiceNumber) {
                // a delivery posted while invoices were not numbered
                id = dm->NewSalesDocument();
                db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_STATUS = 'P' WHERE S_ID = ?",
                         {id});
            } else {
                id = heldSalesOrder(env, *dm);
                if (which != SalesRun::OrderPosting && which != SalesRun::DeliveryPosting)
                    EXPECT_EQ(documents::DocumentPosting(*dm, posting).Update(id, "H"), documents::PostingResult::Done)
                        << env.dialogs().texts().join(" | ").toStdString();
            }
            env.dialogs().clear();
            armCut(cut, env.db("POSSTK"));
            documents::PostingResult result{};
            switch (which) {
            case SalesRun::OrderPosting:
            case SalesRun::DeliveryPosting: result = documents::DocumentPosting(*dm, posting).Update(id, "H"); break;
            case SalesRun::OrderCancel: result = sales::CancelSalesDocument(*dm, id, false); break;
            case SalesRun::OrderSettlement: result = sales::SettleSalesOrder(*dm, id, false); break;
            case SalesRun::InvoiceNumber: result = sales::RegenerateInvoiceNo(*dm, id, true, false); break;
            }
            const bool posts = which == SalesRun::OrderPosting || which == SalesRun::DeliveryPosting;
            const QString notKnown = posts ? "Posting Not Confirmed !\r\n" : "Outcome Not Known !\r\n";
            told = toldByDocumentRun(env, result, notKnown);
        }
        for (const QString &letter : sales::SalesLetters())
            documents::UnregisterKind(letter);
        return told;
    };
    c.held = [which](testsupport::TestEnv &env) {
        db::Database stk = env.db("POSSTK");
        if (which == SalesRun::InvoiceNumber) {
            const int numbered = db::scalar(stk, "SELECT COUNT(*) FROM STK_MLEDGER"
                                                 " WHERE COALESCE(TRIM(S_INVOICENO), '') <> ''").toInt();
            const int counted = db::scalar(stk, "SELECT COUNT(*) FROM STK_REFERENCE WHERE S_STORE_FROM = 'INVC'"
                                                " AND S_DOCUMENT = 'D' AND S_REFNO = '0000000001'").toInt();
            EXPECT_EQ(numbered, counted) << "kept in part: the number without its counter, or the counter alone";
            return numbered == 1;
        }
        const double commitOut =
            db::scalar(stk, "SELECT S_COMMIT_OUT FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = 'P1-1'")
                .toDouble();
        const QString status = db::scalar(stk, "SELECT S_STATUS FROM STK_MLEDGER").toString().trimmed();
        const QString settle = db::scalar(stk, "SELECT S_SETTLE FROM STK_MLEDGER").toString().trimmed();
        if (which == SalesRun::DeliveryPosting) {
            const double balance =
                db::scalar(stk, "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = 'P1-1'")
                    .toDouble();
            const QString invoice = db::scalar(stk, "SELECT S_INVOICENO FROM STK_MLEDGER").toString().trimmed();
            EXPECT_TRUE((status == "H" && balance == 50 && invoice.isEmpty()) ||
                        (status == "P" && balance == 45 && invoice == "0000000001"))
                << "kept in part: status " << status.toStdString() << ", balance " << balance << ", invoice "
                << invoice.toStdString();
            return status == "P";
        }
        if (which == SalesRun::OrderPosting) {
            EXPECT_TRUE((status == "H" && commitOut == 0) || (status == "P" && commitOut == 5))
                << "kept in part: status " << status.toStdString() << ", commitment out " << commitOut;
            return status == "P";
        }
        const QString flag = which == SalesRun::OrderCancel ? "C" : "Y";
        EXPECT_TRUE((settle != flag && commitOut == 5) || (settle == flag && commitOut == 0))
            << "kept in part: settle " << settle.toStdString() << ", commitment out " << commitOut;
        return settle == flag;
    };
    c.sources = {"sales/SalesPosting.cpp"};
    c.doneText = which == SalesRun::OrderSettlement ? sales::SettlementDoneText
                 : which == SalesRun::InvoiceNumber || which == SalesRun::DeliveryPosting
                     ? QStringLiteral("New Invoice No# created successfully - #0000000001")
                     : QString();
    c.notKnownStart = which == SalesRun::OrderPosting || which == SalesRun::DeliveryPosting
                          ? "Posting Not Confirmed !\r\n"
                          : "Outcome Not Known !\r\n";
    c.logs = which != SalesRun::InvoiceNumber;
    return c;
}

} // namespace

namespace {

const char *cutName(db::CommitCut cut)
{
    switch (cut) {
    case db::CommitCut::None: return "not cut";
    case db::CommitCut::BeforeSent: return "cut before the commit was sent";
    case db::CommitCut::AfterAll: return "cut after every database committed";
    }
    return "";
}

// Every run that commits over the program's databases, with what it writes.
std::vector<RunCase> runsThatCommit()
{
    return {pricePresetting(), posting(), monthEnd(), spreadsheetPriceTool(), salesUpdate(),
            stockTakePreparation(), handheldPosting(), storeExchange(),
            voucherRange(),
            openingBalance(), purchaseOrderRun(PurchaseRun::Posting), purchaseOrderRun(PurchaseRun::Cancel),
            purchaseOrderRun(PurchaseRun::Settlement), receivingImport(),
            adjustmentImport(), salesDocumentRun(SalesRun::OrderPosting), salesDocumentRun(SalesRun::OrderCancel),
            salesDocumentRun(SalesRun::OrderSettlement), salesDocumentRun(SalesRun::DeliveryPosting),
            salesDocumentRun(SalesRun::InvoiceNumber), itemPriceImport()};
}

} // namespace

namespace {

// Whether what a run told of its cut commit is what the databases hold.
enum class Truth { True, Untrue, NotKnown };

// Checks what a run told (its words, its log) against whether the databases
// hold its writes; an untrue outcome fails the test as well.
Truth judge(const RunCase &c, const Told &told, bool held)
{
    const QString all = told.texts.join(" | ");
    for (const QString &text : told.texts)
        EXPECT_FALSE(text.contains("stuck in limbo") || text.contains("Error reading data")) << text.toStdString();
    switch (told.outcome) {
    case db::CommitOutcome::Committed:
        EXPECT_TRUE(held) << "told done, not held: " << all.toStdString();
        EXPECT_FALSE(all.contains("roll back")) << all.toStdString();
        if (!c.doneText.isEmpty()) {
            EXPECT_TRUE(all.contains(c.doneText)) << all.toStdString();
        }
        if (c.logs) {
            EXPECT_NE(told.logWord, db::RollBackWord);
            EXPECT_NE(told.logWord, db::OutcomeNotKnownWord);
        }
        break;
    case db::CommitOutcome::RolledBack:
        EXPECT_FALSE(held) << "told rolled back, held: " << all.toStdString();
        // its own roll-back, or the connection lost before its commit in the
        // program's words ("... so this change was not made")
        EXPECT_TRUE(all.contains("roll back") || all.contains("not posted", Qt::CaseInsensitive) ||
                    all.contains(db::ConnectionLostText) || all.contains(db::NetworkSilentText) ||
                    all.contains(db::ServerUnreachableText))
            << all.toStdString();
        if (c.logs) {
            EXPECT_EQ(told.logWord, db::RollBackWord);
        }
        break;
    case db::CommitOutcome::NotKnown:
        EXPECT_TRUE(all.startsWith(c.notKnownStart)) << all.toStdString();
        EXPECT_FALSE(all.contains("roll back")) << all.toStdString();
        EXPECT_FALSE(all.contains("updated")) << all.toStdString();
        if (c.logs) {
            EXPECT_EQ(told.logWord, db::OutcomeNotKnownWord);
        }
        break;
    }
    if (told.outcome == db::CommitOutcome::NotKnown)
        return Truth::NotKnown;
    return (told.outcome == db::CommitOutcome::Committed) == held ? Truth::True : Truth::Untrue;
}

} // namespace

TEST(CutCommitRuns, EveryRunTellsWhatTheDatabasesHoldWhenItsCommitIsCut)
{
    const db::Login before = db::adminLogin();
    db::setLockTimeout(2);   // how long a run waits for the databases to answer
    struct Cut {
        db::CommitCut at;
        bool otherWrites;   // another user writes the run's rows between the cut and the look
    };
    for (const RunCase &c : runsThatCommit()) {
        for (const auto [cut, otherWrites] : {Cut{db::CommitCut::BeforeSent, false}, Cut{db::CommitCut::AfterAll, false},
                                              Cut{db::CommitCut::BeforeSent, true}, Cut{db::CommitCut::AfterAll, true}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + cutName(cut) + (otherWrites ? ", another user wrote since" : ""));
            const auto written = std::make_shared<int>(0);
            g_meanwhile = otherWrites ? testsupport::anotherUserWritesTheProof(written) : db::CutMeanwhile();
            testsupport::TestEnv env;
            db::setAdminLogin({"SYSDBA", QString()});
            LogSettings logs = GetLogSettings();
            logs.STOCKE_LOG = true;
            SetLogSettings(logs);
            c.setUp(env);
            const Told told = c.run(env, cut);
            db::cutNextCommit(db::CommitCut::None, db::Database());
            const bool held = c.held(env);
            const QString all = told.texts.join(" | ");
            judge(c, told, held);
            // A commit that went through in every database: the databases
            // tell it (one database alone by the run's proof of its writes,
            // its engine marking a transaction it undid whole as committed
            // too), and the run says it went through. Where another user
            // wrote the run's rows since, their version hides the run's: the
            // run says it went through, or that this is not known, never
            // that nothing of it was kept.
            if (cut == db::CommitCut::AfterAll && otherWrites) {
                EXPECT_TRUE(held) << "a commit every database made was lost";
                EXPECT_NE(told.outcome, db::CommitOutcome::RolledBack) << all.toStdString();
            } else if (cut == db::CommitCut::AfterAll) {
                EXPECT_TRUE(held) << "a commit every database made was lost";
                EXPECT_EQ(told.outcome, db::CommitOutcome::Committed) << all.toStdString();
            } else {
                EXPECT_FALSE(held) << "a commit never sent was kept";
            }
            g_meanwhile = {};
        }
    }
    db::setAdminLogin(before);
    db::setLockTimeout(10);
}

namespace {

// The program's files (outside the tests, benchmarks, builds and the
// platform that makes the outcome) whose code tells a run's outcome through
// db::failedRun or db::finishedRun, as paths under the source tree.
std::set<QString> filesTellingOutcomes()
{
    const QDir root(QStringLiteral(DRAVLIN_SOURCE_DIR));
    const QRegularExpression call(QStringLiteral("\\b(failedRun|finishedRun)\\s*\\("));
    const QRegularExpression comments(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                      QRegularExpression::DotMatchesEverythingOption);
    std::set<QString> files;
    QDirIterator it(root.path(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        if (path.startsWith("tests/") || path.startsWith("bench/") || path.startsWith("build") ||
            path.startsWith("platform/"))
            continue;
        QFile f(root.filePath(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (QString::fromUtf8(f.readAll()).remove(comments).contains(call))
            files.insert(path);
    }
    return files;
}

} // namespace

// The program's files whose saves cut_commit_masters_test.cpp cuts at their
// commit from their windows (the master windows', the rights', the links').
QStringList CutCommitMastersSources();

// A run that tells its outcome (the one outcome place) has a case in the
// table above, so a new run that commits is cut at its commit too.
TEST(CutCommitRuns, EveryRunTellingItsOutcomeHasACase)
{
    const std::set<QString> telling = filesTellingOutcomes();
    ASSERT_FALSE(telling.empty()) << "no run found under " << DRAVLIN_SOURCE_DIR;
    std::set<QString> driven;
    for (const RunCase &c : runsThatCommit())
        for (const QString &file : c.sources) {
            driven.insert(file);
            EXPECT_TRUE(telling.count(file)) << c.name << ": " << file.toStdString()
                                             << " tells no outcome through the one place";
        }
    for (const QString &file : CutCommitMastersSources()) {
        driven.insert(file);
        EXPECT_TRUE(telling.count(file)) << file.toStdString() << " tells no outcome through the one place";
    }
    for (const QString &file : telling)
        EXPECT_TRUE(driven.count(file))
            << file.toStdString() << " tells a run's outcome and has no case cutting its commit";
}

// ---- the same runs on a database server killed, or on a network that stalls --

namespace {

// A server of the sweep's own on a thread of its own (its process object
// lives there), started again whenever it dies (killed by the sweep).
class KeptServer {
public:
    KeptServer()
    {
        m_thread = std::thread([this] { keep(); });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready; });
    }
    ~KeptServer()
    {
        m_end = true;
        m_thread.join();
    }
    KeptServer(const KeptServer &) = delete;
    KeptServer &operator=(const KeptServer &) = delete;

    bool ok() const { return m_ok; }
    QString reason() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reason;
    }
    const QString &prefix() const { return m_prefix; }
    const QString &password() const { return m_password; }
    int port() const { return m_prefix.section('/', 1).section(':', 0, 0).toInt(); }
    int deaths() const { return m_deaths; }
    // Kills the server's process (SIGKILL), as a power cut or the
    // administrator's kill -9 would; it is started again.
    void kill() const
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGKILL);
    }

private:
    void keep()
    {
        testsupport::TestServer server;
        QString reason;
        const bool started = server.start(&reason);
        m_pid = server.pid();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ok = started;
            m_reason = reason;
            m_prefix = server.prefix();
            m_password = server.password();
            m_ready = true;
        }
        m_changed.notify_all();
        while (m_ok && !m_end) {
            if (!server.finished(50))
                continue;
            ++m_deaths;
            m_pid = 0;
            const bool again = server.restart(&reason);
            m_pid = server.pid();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ok = again;
            m_reason = reason;
        }
        m_pid = 0;
        server.stop();
    }

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    QString m_prefix, m_password, m_reason;
    std::atomic<bool> m_ok{false}, m_end{false};
    std::atomic<int> m_deaths{0};
    std::atomic<qint64> m_pid{0};
};

// When the program first raised its lost-connection error after a stall
// (the layer logs each one as it is made).
std::atomic<qint64> g_firstLostMs{0};
QtMessageHandler g_previousHandler = nullptr;
void noteLost(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    qint64 none = 0;
    if (text.contains("Database server:"))
        g_firstLostMs.compare_exchange_strong(none, testsupport::StallingRelay::nowMs());
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// Every connection closed, and the test's databases and the aliases opened
// anew on `prefix` (the server's, or a relay's).
void pointAt(testsupport::TestEnv &env, const QString &prefix)
{
    for (const QString &name : db::connectionNames())
        db::disconnect(name);
    testsupport::setDatabasePrefix(prefix);
    for (const TLogicalDatabase &d : LogicalDatabases())
        db::AliasTable::instance().set(d.alias, prefix + env.dbFile(d.alias));
}

// Whether the databases hold the run's writes, read once the server answers
// again.
bool heldOnceBack(const RunCase &c, testsupport::TestEnv &env, const QString &prefix)
{
    for (int tries = 1;; ++tries) {
        try {
            pointAt(env, prefix);
            return c.held(env);
        } catch (const db::DbError &e) {
            if (tries >= 60)
                throw;
            QThread::msleep(500);
        }
    }
}

struct Round {
    Told told;
    bool held = false;
    bool threw = false;        // the run let an error out instead of its outcome
    QString thrown;            // what it let out
    bool cut = false;          // the server died, or the network stalled, before the run ended
    long requests = 0;         // the run's messages to the server (a stall round)
    qint64 stallToEndMs = -1;  // from the stall to the run's end
    qint64 stallToLostMs = -1; // from the stall to the program's lost-connection error
};

// One round: the run's data set up on the server, then the run with another
// user ready to write its proof rows between the cut and the look; `cut`
// arms the cut just before the run.
Round round(const RunCase &c, KeptServer &server, const std::function<void(testsupport::TestEnv &)> &before,
            const std::function<void()> &cut, const std::function<void(testsupport::TestEnv &, Round &)> &after)
{
    testsupport::TestEnv env;
    db::setAdminLogin({"SYSDBA", server.password()});
    LogSettings logs = GetLogSettings();
    logs.STOCKE_LOG = true;
    SetLogSettings(logs);
    pointAt(env, server.prefix());
    c.setUp(env);
    g_realCut = true;
    g_meanwhile = testsupport::anotherUserWritesTheProof();
    before(env);
    g_armRealCut = cut;
    Round r;
    try {
        r.told = c.run(env, db::CommitCut::None);
    } catch (const std::exception &e) {
        // a run returns its outcome on every way out
        ADD_FAILURE() << c.name << " threw instead of telling its outcome: " << db::errorText(e).toStdString();
        r.threw = true;
        r.thrown = db::errorText(e);
    }
    EXPECT_FALSE(g_armRealCut) << c.name << " armed no cut (its run calls no armCut)";
    g_armRealCut = {};
    after(env, r);
    db::cutNextCommit(db::CommitCut::None, db::Database());
    g_realCut = false;
    g_meanwhile = {};
    r.held = heldOnceBack(c, env, server.prefix());
    pointAt(env, QString());
    testsupport::setDatabasePrefix(QString());
    return r;
}

using Fault = testsupport::StallingRelay::Fault;

// The run's connections through a relay to the server: the relay made
// before the run, the cut armed at the run's start proper (`arm`), the
// figures taken as it ends.
Round relayedRound(const RunCase &c, KeptServer &server,
                   const std::function<void(testsupport::StallingRelay &)> &arm)
{
    std::unique_ptr<testsupport::StallingRelay> relay;
    long armedAt = 0;
    return round(
        c, server,
        [&](testsupport::TestEnv &env) {
            relay = std::make_unique<testsupport::StallingRelay>(server.port());
            pointAt(env, QStringLiteral("127.0.0.1/%1:").arg(relay->port()));
        },
        [&] {
            armedAt = relay->requests();
            g_firstLostMs = 0;
            arm(*relay);
        },
        [&](testsupport::TestEnv &, Round &r) {
            const qint64 ended = testsupport::StallingRelay::nowMs();
            r.requests = relay->requests() - armedAt;
            const qint64 struck = relay->struckAtMs();
            r.cut = struck > 0;
            if (r.cut) {
                r.stallToEndMs = ended - struck;
                if (g_firstLostMs > struck)
                    r.stallToLostMs = g_firstLostMs - struck;
            }
            // the network back for the look, at the address the server
            // recorded a prepared commit's parts by
            relay->heal();
        });
}

// The server killed once the run's `request`th message has reached it (its
// answer lost); started again at once.
Round killRound(const RunCase &c, KeptServer &server, long request)
{
    return relayedRound(c, server, [&](testsupport::StallingRelay &relay) {
        relay.onStrike([&server] { server.kill(); });
        relay.failAfterRequests(request, Fault::None);
    });
}



// The network between the program and the server stalls once the run's
// `request`th message has passed (0: never), healing after `healMs` (never
// when negative).
Round stallRound(const RunCase &c, KeptServer &server, long request, Fault fault, int healMs)
{
    return relayedRound(c, server, [&](testsupport::StallingRelay &relay) {
        if (request > 0)
            relay.failAfterRequests(request, fault, healMs);
    });
}

const char *faultName(Fault f)
{
    switch (f) {
    case Fault::PortClosed: return "port closed";
    case Fault::NothingPasses: return "nothing passes, port answering, back after the bound";
    case Fault::OldConnectionsStall: return "its connections stall, new ones pass";
    case Fault::None: break;
    }
    return "none";
}

int setting(const char *name, int otherwise)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : otherwise;
}

struct Tally {
    int rounds = 0, cut = 0, threw = 0, told[3] = {0, 0, 0};
    std::vector<qint64> stallToEnd, stallToLost;
    void add(Truth t) { ++told[int(t)]; }
};

qint64 median(std::vector<qint64> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// Every run that commits, on a database server of the test's own: the server
// killed once a message of the run's has reached it, and the network stalled
// after one (its port closed; nothing passing with the port answering, back
// after the bound; its connections stalled while new ones pass; in turn),
// another user writing the run's proof rows between the cut and the look.
// What the run tells is what the databases hold (or that it is not known),
// it tells it rather than letting an error out, and a stalled run ends
// within the network bound and 5 seconds. A run no cut reached is named.
// Here one kill (after the run's last message, its commit's) and one stall
// a run; bench/run_sweep.sh cuts at more points over rounds (SWEEP_*
// variables) and prints the figures.
TEST(CutCommitRuns, EveryRunTellsTheTruthWhenItsServerDiesOrItsNetworkStalls)
{
    const int rounds = std::max(1, setting("SWEEP_ROUNDS", 1));
    const int killPoints = setting("SWEEP_KILL_POINTS", 1);     // messages spread over the run, up to its last
    const int stallPoints = setting("SWEEP_STALL_POINTS", 1);   // messages spread over the run
    const int bound = std::max(1, setting("SWEEP_NETWORK_WAIT", 2));
    const bool verbose = setting("SWEEP_VERBOSE", 0) != 0;
    // the runs whose names hold this text (all of them by default)
    const QString only = qEnvironmentVariable("SWEEP_ONLY");
    const db::Login before = db::adminLogin();
    testsupport::TestEnv::prepareEngine();
    KeptServer server;
    ASSERT_TRUE(server.ok()) << "No Firebird server: " << server.reason().toStdString();
    db::fb::setNetworkWait(bound);
    db::setLockTimeout(10);   // the program's own wait, for the server back too
    g_previousHandler = qInstallMessageHandler(noteLost);
    const Fault faults[] = {Fault::OldConnectionsStall, Fault::NothingPasses, Fault::PortClosed};
    Tally kills, stalls;
    std::set<std::string> killCut, stallCut;
    const std::vector<RunCase> runs = runsThatCommit();
    for (int r = 1; r <= rounds; ++r) {
        for (size_t i = 0; i < runs.size(); ++i) {
            const RunCase &c = runs[i];
            if (!QString::fromUtf8(c.name).contains(only))
                continue;
            // the run whole, through a relay that passes everything: its
            // messages counted
            long requests = 0;
            {
                SCOPED_TRACE(std::string(c.name) + ", uncut on the server");
                const Round whole = stallRound(c, server, 0, Fault::None, -1);
                EXPECT_EQ(whole.told.outcome, db::CommitOutcome::Committed)
                    << whole.told.texts.join(" | ").toStdString();
                EXPECT_TRUE(whole.held);
                requests = whole.requests;
            }
            for (int p = 1; p <= killPoints && requests > 1; ++p) {
                // from the run's first message to its last (its commit's)
                const long at = std::max(1L, requests * p / killPoints);
                SCOPED_TRACE(std::string(c.name) + ", server killed after message " + std::to_string(at) + " of " +
                             std::to_string(requests));
                Round k = killRound(c, server, at);
                // a run may send a message or two fewer than when it was
                // counted (a store found free needs no look first): the
                // kill moves back to fall inside it
                for (long back = 1; !k.cut && back <= 3 && at - back >= 1; ++back)
                    k = killRound(c, server, at - back);
                ++kills.rounds;
                if (!k.cut)
                    continue;   // the run sent fewer messages this time
                ++kills.cut;
                killCut.insert(c.name);
                if (k.threw) {
                    ++kills.threw;
                    std::printf("round %d, %s, kill at %ld/%ld: threw %s\n", r, c.name, at, requests,
                                qPrintable(k.thrown.simplified()));
                    continue;
                }
                const Truth t = judge(c, k.told, k.held);
                kills.add(t);
                if (verbose)
                    std::printf("round %d, %s, kill at %ld/%ld: told %d held %d -> %s\n", r, c.name, at, requests,
                                int(k.told.outcome), int(k.held),
                                t == Truth::True ? "true" : t == Truth::Untrue ? "UNTRUE" : "not known");
            }
            for (int p = 1; p <= stallPoints && requests > 1; ++p) {
                const long at = std::max(1L, requests * p / (stallPoints + 1));
                const Fault fault = faults[(size_t(p) + i + size_t(r)) % 3];
                SCOPED_TRACE(std::string(c.name) + ", network stalled after message " + std::to_string(at) + " of " +
                             std::to_string(requests) + ", " + faultName(fault));
                const Round s = stallRound(c, server, at, fault,
                                           fault == Fault::NothingPasses ? bound * 1000 + 1500 : -1);
                ++stalls.rounds;
                if (!s.cut)
                    continue;   // the run sent fewer messages this time
                ++stalls.cut;
                stallCut.insert(c.name);
                if (s.threw) {
                    ++stalls.threw;
                    std::printf("round %d, %s, stall at %ld/%ld (%s): threw %s, end after %lld ms\n", r, c.name, at,
                                requests, faultName(fault), qPrintable(s.thrown.simplified()), s.stallToEndMs);
                    continue;
                }
                const Truth t = judge(c, s.told, s.held);
                stalls.add(t);
                stalls.stallToEnd.push_back(s.stallToEndMs);
                if (s.stallToLostMs >= 0)
                    stalls.stallToLost.push_back(s.stallToLostMs);
                EXPECT_LE(s.stallToEndMs, (bound + 5) * 1000)
                    << "the stalled run ended " << s.stallToEndMs << " ms after the stall";
                if (verbose)
                    std::printf("round %d, %s, stall at %ld/%ld (%s): told %d held %d -> %s, end after %lld ms, "
                                "lost after %lld ms\n",
                                r, c.name, at, requests, faultName(fault), int(s.told.outcome), int(s.held),
                                t == Truth::True ? "true" : t == Truth::Untrue ? "UNTRUE" : "not known",
                                s.stallToEndMs, s.stallToLostMs);
            }
            std::fflush(stdout);
        }
    }
    qInstallMessageHandler(g_previousHandler);
    for (const RunCase &c : runs) {
        if (!QString::fromUtf8(c.name).contains(only))
            continue;
        EXPECT_TRUE(killCut.count(c.name)) << c.name << ": no kill of the server fell inside the run";
        EXPECT_TRUE(stallCut.count(c.name)) << c.name << ": no stall of the network fell inside the run";
    }
    const auto maxOf = [](const std::vector<qint64> &v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); };
    std::printf("sweep: %d round(s), %zu runs, network bound %d s\n", rounds, runs.size(), bound);
    std::printf("server kills: %d cuts tried, %d inside a run: %d true, %d untrue, %d not known, %d thrown\n",
                kills.rounds, kills.cut, kills.told[int(Truth::True)], kills.told[int(Truth::Untrue)],
                kills.told[int(Truth::NotKnown)], kills.threw);
    std::printf("network stalls: %d cuts tried, %d inside a run: %d true, %d untrue, %d not known, %d thrown; stall to the "
                "run's end max %lld ms, median %lld ms; stall to \"Connection Lost !\" max %lld ms, median %lld ms "
                "(%zu); bound + 5 s = %d ms\n",
                stalls.rounds, stalls.cut, stalls.told[int(Truth::True)], stalls.told[int(Truth::Untrue)],
                stalls.told[int(Truth::NotKnown)], stalls.threw, maxOf(stalls.stallToEnd), median(stalls.stallToEnd),
                maxOf(stalls.stallToLost), median(stalls.stallToLost), stalls.stallToLost.size(), (bound + 5) * 1000);
    std::fflush(stdout);
    db::fb::setNetworkWait(60);
    db::setAdminLogin(before);
}

// Every run that tells its outcome (the one outcome place) is swept on a
// server by the test above: a file telling an outcome that no run of its
// table drives is named.
TEST(CutCommitRuns, EveryRunTellingItsOutcomeIsSweptOnAServer)
{
    const std::set<QString> telling = filesTellingOutcomes();
    ASSERT_FALSE(telling.empty()) << "no run found under " << DRAVLIN_SOURCE_DIR;
    std::set<QString> swept;
    for (const RunCase &c : runsThatCommit())
        for (const QString &file : c.sources)
            swept.insert(file);
    // Saves made through a window, cut only in-process so far (by
    // CutCommitMasterWindows and the link and rights tests): carrying them
    // to a server needs their windows driven over a relay. The list may only
    // shrink: one swept now is a failure too, so that it comes off.
    static const std::map<QString, QString> notYetOnAServer = {
        {"shell/frm_MasterFile.cpp", "master record saves and deletes, cut in-process"},
        {"security/dlg_FileAccess.cpp", "the rights editor's save, cut in-process"},
        {"security/dlg_UserLink.cpp", "the user link save, cut in-process"},
    };
    for (const QString &file : telling)
        if (!notYetOnAServer.count(file))
            EXPECT_TRUE(swept.count(file)) << file.toStdString()
                                           << " tells a run's outcome and is not swept on a server";
    for (const auto &[file, why] : notYetOnAServer) {
        EXPECT_TRUE(telling.count(file)) << file.toStdString() << " tells no outcome now: take it off the list";
        EXPECT_FALSE(swept.count(file)) << file.toStdString() << " is swept on a server now (" << why.toStdString()
                                        << "): take it off the list";
    }
}
