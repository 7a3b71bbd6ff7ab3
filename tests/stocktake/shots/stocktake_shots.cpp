// Pictures of the stock-take window with a held document and both quantity
// columns, the by-store batch dialog and the batch progress window, at
// 1366 x 768, for a person to look at. Not part of the test suite (it
// checks nothing); the pictures go to /tmp/shots/50.
#include "stocktake/StockTakeKind.h"
#include "stocktake/dlg_StockTakeBatchByStore.h"
#include "stocktake/frm_StockTake.h"

#include "documents/dlg_BatchProgress.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WindowPictures.h"

#include <QDateTime>
#include <QDir>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

void addStore(testsupport::TestEnv &env, const QString &code, const QString &name)
{
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
             {code, name});
}

void addItem(testsupport::TestEnv &env, const QString &code, const QString &desc, double prev, double counted,
             const QString &store = "S01")
{
    db::exec(env.db("POSAPP"),
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
             " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
             " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN)"
             " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, 'NM', 'F')",
             {code, code + "-1", desc, "955" + code, QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
    db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE_PREV,"
                               " S_STKTAKE, S_BALANCE, S_STKTAKE_FLAG, S_AVGCOST) VALUES (?, ?, '1', ?, ?, ?, ?, 'Y', 2)",
             {store, code, code + "-1", prev, counted, counted});
}

} // namespace

TEST(StockTakeShots, WindowDialogAndProgress)
{
    testsupport::TestEnv env;
    AppPath = env.appPath();
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    QDir().mkpath("/tmp/shots/50");
    env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_BALANCE_TAKE=T\r\n");
    stocktake::RegisterStockTakeKind();
    addStore(env, "S01", "Harbour Street");
    addStore(env, "S02", "Riverside Mall");
    addStore(env, "S03", "Station Square");
    const QStringList names{"Blue cotton shirt", "Canvas tote bag", "Ceramic mug 350 ml", "Desk lamp",
                            "Garden gloves", "Linen napkins (4)", "Notebook A5", "Steel water bottle"};
    for (int i = 0; i < names.size(); ++i)
        addItem(env, QStringLiteral("ST%1").arg(i + 1, 3, 10, QChar('0')), names[i], 10 + i, i % 3);
    auto module = std::make_unique<TdmStockTake>(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"), env.db("POSHIS"));
    module->Store = "S01";
    const QString id = module->NewDocument();
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_REMARK = 'AISLE 3 AND 4' WHERE S_ID = ?", {id});
    std::vector<documents::LineInput> lines;
    for (int i = 0; i < names.size(); ++i) {
        const QString code = QStringLiteral("ST%1").arg(i + 1, 3, 10, QChar('0'));
        lines.push_back({code, "1", code + "-1", "955" + code, double(5 + i), 0, 0, QString(), {}});
    }
    module->AddLines(id, "H", lines);
    for (const QString &store : {QString("S02"), QString("S03")}) {
        module->Store = store;
        module->NewDocument();
    }
    module->Store = "S01";

    TfrmStockTake window(std::move(module));
    window.lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    window.lvStockMainOLSelectItem(int(documents::Folder::Hold));
    testsupport::saveWindowPicture(&window, "/tmp/shots/50/stock_take_window.png");

    TdlgStockTakeBatchUpateByStore dialog(env.db("POSSTK"), env.db("POSSYS"), &window);
    dialog.Tick("S02");
    testsupport::saveDialogPicture(&dialog, "/tmp/shots/50/batch_by_store.png");

    TdlgBatchProgress progress(&window);
    progress.ShowDocument("S01", "0000000001", "1 / 3", "AISLE 3 AND 4");
    progress.ShowItem("ST004", "Desk lamp");
    testsupport::saveDialogPicture(&progress, "/tmp/shots/50/batch_progress.png");
}
