// Attribute-and-size parents: creating a 20 x 15 matrix (300 children, each
// with the parent's 3 price rows and 2 supplier links) in one transaction,
// and copying the parent's fields, price rows and supplier links to all 300
// children child by child through their rules.
#include "bench/BenchEnv.h"
#include "items/ColourSize.h"
#include "items/dm_Stock.h"
#include "items/frm_UpdateAll.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/Session.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/Settings.h"

#include <QApplication>
#include <memory>
#include <benchmark/benchmark.h>

namespace {

// Numbered from 1: lines("C", 3) gives the memo text of C1, C2 and C3. With 20 and 15 names the
// matrix has 300 cells.
QString lines(const QString &prefix, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << prefix + QString::number(i);
    return coloursize::MemoText(names);
}

// A fresh parent P1 / P1 of type CS with 3 price rows and 2 supplier links.
void freshParent()
{
    // Works in two parts: settings, rights and look-up rows are made on the first call only, while
    // the item tables are emptied and the parent is written anew on every call. Each round
    // therefore starts from the same rows, whatever the last one created.
    testsupport::TestEnv &env = bench::env();
    db::Database app = env.db("POSAPP");
    static bool once = false;
    if (!once) {
        once = true;
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
        QtyRoundDigits = -3;
        DEFAULT_MIX_MATCH = "N";
        DEFAULT_MIX_MATCH_QTY = 1;
        DEFAULT_MIX_MATCH_OF_QTY = 1;
        env.writeFile("Setup.ini", "[GENERAL]\r\n");
        env.writeFile("Register.ini", "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n");
        AppPath = env.appPath();
        // kept for every run, and gone before the environment's connections
        static std::unique_ptr<TdmMMGroupAccess> access;
        access = std::make_unique<TdmMMGroupAccess>(env.appPath());
        dmMMGroupAccess = access.get();
        // The global pointer is cleared before the object goes, so it never points at a deleted
        // module. The lambda needs no capture because access is static.
        bench::clearBeforeExit([] {
            dmMMGroupAccess = nullptr;
            access.reset();
        });
        // The levels and suppliers that the parent's price rows and links name further down. The
        // clean-up leaves these tables alone, so one insert serves all runs.
        for (const char *level : {"L1", "L2", "L3"})
            db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES (?, ?, 'U')",
                     {QString(level), QString(level)});
        for (const char *supplier : {"S1", "S2"})
            db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES (?, ?)",
                     {QString(supplier), QString(supplier)});
        // The rights belong to group G, the group of the session begun below, and are in place
        // before it begins.
        for (const char *right : {"CHGMAS", "CHGPRI", "DELMAS"})
            db::exec(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('G', ?)",
                     {QString(right)});
        BeginSession("U", "G");
    }
    // what a created child brings beside it (balance row, logs, extra barcode) goes too
    db::Database stk = env.db("POSSTK"), his = env.db("POSHIS");
    // One transaction over the three databases covers both the clean-up and the new parent, up to
    // the commit at the end.
    db::Transaction tx({app, stk, his});
    // MAS_STOCK comes last, after the tables whose rows refer to its items.
    for (const char *table : {"MAS_STOCK_PRICE", "MAS_STOCK_SUPP", "MAS_STOCK_CS", "MAS_STOCK_BARCODE", "MAS_STOCK"})
        db::exec(app, QString("DELETE FROM ") + table);
    db::exec(stk, "DELETE FROM STK_MOVEMENT");
    db::exec(his, "DELETE FROM MAS_STOCK_LOG");
    // The link id P1-P1 is what both benchmarks look the parent up by, so it must stay the same
    // here, in the rows below and in their locate calls.
    db::exec(app,
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_TYPE, M_BARCODE, M_ALU, "
             "M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, "
             "M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_CS_ROW, M_CS_COL, "
             "M_STATUS) VALUES ('P1', 'P1', 'P1-P1', 'Shirt', 'CS', 'P1', 'P1', 1, 1, 1, 1, 1, 1, 5, 0, 0, ?, 0, 0, "
             "1, 0, -1, -1, '00000000000000000000')",
             {QDateTime(QDate(2080, 1, 1), QTime(0, 0))});
    // L1, L2 and L3 get the prices 10, 20 and 30. The count of 903 in BM_CreateTwentyByFifteen
    // rests on there being three rows.
    for (int l = 1; l <= 3; ++l)
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, "
                 "M_OFQTY, M_MIX_MATCH) VALUES ('P1', 'P1', 'P1-P1', ?, ?, 1, 1, 'N')",
                 {"L" + QString::number(l), 10.0 * l});
    for (const char *supplier : {"S1", "S2"})
        db::exec(app,
                 "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST) "
                 "VALUES ('P1', 'P1', 'P1-P1', ?, 4)",
                 {QString(supplier)});
    tx.commit();
}

// Stands in for a user, so that no dialog holds up a run: a message gets Yes whatever its buttons,
// and the other questions get no value or an empty path.
struct Answers : ui::Dialogs {
    int message(const QString &, ui::MsgType, ui::Buttons, const QString &, ui::Button) override { return ui::Yes; }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};

void BM_CreateTwentyByFifteen(benchmark::State &state)
{
    bench::env();   // its scripted dialogs first, then ours answer Yes
    Answers answers;
    // The installed object is a local of this function, so the pointer has to be taken back before
    // the function returns.
    ui::Dialogs::install(&answers);
    ItemSwitches switches;
    for (auto _ : state) {
        state.PauseTiming();
        // The parent is rewritten with plain SQL, so this comes before the data module that reads
        // it is made.
        freshParent();
        TdmStock dm(switches);
        // Nothing passed to the matrix names the parent, so the module must stand on its row
        // first.
        dm.tblStock->locate("M_PLULINKID", QString("P1-P1"));
        ColourSizeMatrix matrix(dm);
        state.ResumeTiming();
        if (!matrix.Create("M20", lines("C", 20), lines("S", 15)))
            state.SkipWithError("Create refused");
        state.PauseTiming();
        // Every child has its own copy of the parent's price rows: 3 for the parent and 300 x 3
        // for the children make 903. The count runs with the clock stopped.
        if (db::scalar(bench::env().db("POSAPP"), "SELECT COUNT(*) FROM MAS_STOCK_PRICE").toInt() != 903)
            state.SkipWithError("wrong number of price rows");
        // Each pause needs its resume, as the next round begins by pausing again. The matrix and
        // the data module are destroyed after this, with the clock running.
        state.ResumeTiming();
    }
    ui::Dialogs::install(nullptr);
}
BENCHMARK(BM_CreateTwentyByFifteen)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateAllThreeHundredChildren(benchmark::State &state)
{
    bench::env();   // its scripted dialogs first, then ours answer Yes
    Answers answers;
    ui::Dialogs::install(&answers);
    ItemSwitches switches;
    for (auto _ : state) {
        state.PauseTiming();
        freshParent();
        TdmStock dm(switches);
        dm.tblStock->locate("M_PLULINKID", QString("P1-P1"));
        ColourSizeMatrix matrix(dm);
        // The children are created and opened while the clock is stopped, so only the copying to
        // them is measured.
        matrix.Create("M20", lines("C", 20), lines("S", 15));
        matrix.OpenChildren();
        // The braces start all ticks as off and fill turns every one on, so the run covers the
        // whole set of things that can be copied.
        UpdateTicks ticks{};
        ticks.fill(true);
        ChildrenUpdate update(dm);
        state.ResumeTiming();
        if (!update.Run(ticks))
            state.SkipWithError("update stopped");
    }
    ui::Dialogs::install(nullptr);
}
// A single round, since each one has to create all 300 children again before its timed part.
BENCHMARK(BM_UpdateAllThreeHundredChildren)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
