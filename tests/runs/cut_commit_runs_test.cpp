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
#include "tests/support/StockLogLines.h"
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
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

#ifndef DRAVLIN_SOURCE_DIR
#error DRAVLIN_SOURCE_DIR names the source tree the test reads
#endif

namespace {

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
    if (text.contains("roll back"))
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
        db::cutNextCommit(cut, env.db("POSHIS"));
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
            db::cutNextCommit(cut, env.db("POSSTK"));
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
        db::cutNextCommit(cut, env.db("POSHIS"));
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
        db::cutNextCommit(cut, env.db("POSSTK"));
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
        db::cutNextCommit(cut, env.db("POSHIS"));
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
            db::cutNextCommit(cut, env.db("POSSTK"));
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
        db::cutNextCommit(cut, env.db("POSSTK"));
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
            db::cutNextCommit(cut, env.db("POSSTK"));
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
            db::cutNextCommit(cut, env.db("POSSTK"));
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
            voucherRange()};
}

} // namespace

TEST(CutCommitRuns, EveryRunTellsWhatTheDatabasesHoldWhenItsCommitIsCut)
{
    const db::Login before = db::adminLogin();
    db::setLockTimeout(2);   // how long a run waits for the databases to answer
    for (const RunCase &c : runsThatCommit()) {
        for (const db::CommitCut cut : {db::CommitCut::BeforeSent, db::CommitCut::AfterAll}) {
            SCOPED_TRACE(std::string(c.name) + ", " + cutName(cut));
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
            for (const QString &text : told.texts)
                EXPECT_FALSE(text.contains("stuck in limbo") || text.contains("Error reading data")) << text.toStdString();
            switch (told.outcome) {
            case db::CommitOutcome::Committed:
                EXPECT_TRUE(held) << "told done, not held: " << all.toStdString();
                EXPECT_FALSE(all.contains("roll back")) << all.toStdString();
                if (!c.doneText.isEmpty())
                    EXPECT_TRUE(all.contains(c.doneText)) << all.toStdString();
                if (c.logs) {
                    EXPECT_NE(told.logWord, db::RollBackWord);
                    EXPECT_NE(told.logWord, db::OutcomeNotKnownWord);
                }
                break;
            case db::CommitOutcome::RolledBack:
                EXPECT_FALSE(held) << "told rolled back, held: " << all.toStdString();
                EXPECT_TRUE(all.contains("roll back") || all.contains("not posted", Qt::CaseInsensitive))
                    << all.toStdString();
                if (c.logs)
                    EXPECT_EQ(told.logWord, db::RollBackWord);
                break;
            case db::CommitOutcome::NotKnown:
                EXPECT_TRUE(all.startsWith(c.notKnownStart)) << all.toStdString();
                EXPECT_FALSE(all.contains("roll back")) << all.toStdString();
                EXPECT_FALSE(all.contains("updated")) << all.toStdString();
                if (c.logs)
                    EXPECT_EQ(told.logWord, db::OutcomeNotKnownWord);
                break;
            }
            // A commit that went through in every database: the databases
            // tell it (one database alone by the run's proof of its writes,
            // its engine marking a transaction it undid whole as committed
            // too), and the run says it went through.
            if (cut == db::CommitCut::AfterAll) {
                EXPECT_TRUE(held) << "a commit every database made was lost";
                EXPECT_EQ(told.outcome, db::CommitOutcome::Committed) << all.toStdString();
            } else {
                EXPECT_FALSE(held) << "a commit never sent was kept";
            }
        }
    }
    db::setAdminLogin(before);
    db::setLockTimeout(10);
}

namespace {

// Runs that tell their outcome through the one outcome place but have no
// case above yet, each with what it writes. Every entry is a run the test
// above does not drive: the list only shrinks.
const std::map<QString, const char *> NotYetDriven{
    {"items/dlg_OpenBalance.cpp", "the opening balance's save"},
    {"purchasing/dm_Purchase.cpp", "the purchase order's writes"},
    {"receiving/ReceivingImports.cpp", "the receiving imports"},
    {"sales/SalesPosting.cpp", "the sales documents' posting"},
    {"security/dlg_FileAccess.cpp", "the file access rights' save"},
    {"security/dlg_UserLink.cpp", "the user links' save"},
    {"shell/frm_MasterFile.cpp", "the master files' saves"},
};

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
    for (const QString &file : telling)
        EXPECT_TRUE(driven.count(file) || NotYetDriven.count(file))
            << file.toStdString() << " tells a run's outcome and has no case cutting its commit";
    for (const auto &[file, run] : NotYetDriven) {
        EXPECT_TRUE(telling.count(file)) << file.toStdString() << " (" << run << ") tells no outcome now";
        EXPECT_FALSE(driven.count(file)) << file.toStdString() << " (" << run << ") has a case: leave the list";
    }
}
