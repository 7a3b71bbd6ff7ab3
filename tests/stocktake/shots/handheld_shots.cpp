// Pictures of the handheld data dialog over the main window (1366 x 768):
// a stock-take file with records in every state a count gives (passed,
// posted, not found, not prepared, inactive) and a return file with records
// short of stock, each filter shown, for a person to look at. Not part of the
// test suite (it checks nothing); the pictures go to /tmp/shots/59.
#include "movements/MovementKinds.h"
#include "stocktake/StockTakeKind.h"
#include "stocktake/dlg_PdaPalm.h"
#include "stocktake/dm_StockTake.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QDateTime>
#include <QDir>

namespace {

// Loads a small handheld file into the data dialog and saves one picture for each record filter.
// SetUp fills the databases with one store and eight items, two of which differ from the rest: one
// is inactive and one is not prepared. Each test makes a document, writes a DBF file whose rows
// refer to those items by code, barcode or ALU, and has the dialog validate it. When Validate
// succeeds, shoot steps through the filters and saves what each one shows.
const QString Folder = "/tmp/shots/59";

class HandheldShots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        QTY_PICTURE = "0.000";
        NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
        window->UserCode = "MARY";
        window->UserGroup = "STORES";
        BeginSession("MARY", "STORES");
        // Both kinds of document used here have to be registered before the tests create any: the
        // stock take for the first test, the movements for the return in the second.
        stocktake::RegisterStockTakeKind();
        movements::RegisterMovementKinds();
        env.writeFile("PdaPalm.ini", "[GENERAL]\r\nSOURCE_ITEMS_OUTPUT=Z\r\n");
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE) VALUES ('S01', 'Harbour Street', 'P1', 'T', 'F', '')");
        const QStringList names{"Blue cotton shirt", "Canvas tote bag", "Ceramic mug 350 ml", "Desk lamp",
                                "Garden gloves",     "Linen napkins",   "Notebook A5",        "Steel water bottle"};
        // Item i gets code ST00(i+1), a barcode of 955000 plus the last three digits, and an ALU
        // of A plus the code. For i = 2 that is ST003, 955000003 and AST003. Only i = 4, ST005, is
        // inactive.
        for (int i = 0; i < names.size(); ++i) {
            const QString c = code(i);
            db::exec(env.db("POSAPP"),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_ALU, M_RECVUNIT,"
                     " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                     " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE)"
                     " VALUES (?, '1', ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 4.5, 4.5, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'F', ?)",
                     {c, c + "-1", names[i], "955000" + c.right(3), "A" + c, i == 4 ? "F" : "T"});
            // ST006 is not prepared for the count
            db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                                       " S_AVGCOST, S_STKTAKE_FLAG) VALUES ('S01', ?, '1', ?, 5, 4.5, ?)",
                     {c, c + "-1", i == 5 ? "N" : "Y"});
        }
        QDir().mkpath(env.path("Pda"));
    }
    void TearDown() override
    {
        // These are program settings and not members of the fixture, so a value left in them would
        // still be there for the next test in the same process.
        NOT_ALLOW_KEY_INACTIVE_ITEM.clear();
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH.clear();
        ProgramTest::TearDown();
        documents::UnregisterKind("T");
    }
    // Turns a zero-based index into a padded item code: 0 gives ST001 and 7 gives ST008.
    static QString code(int i) { return QStringLiteral("ST%1").arg(i + 1, 3, 10, QChar('0')); }

    void shoot(TdlgPdaPalm &dialog, const QString &name)
    {
        // Pairs a record state with the suffix of its picture. The empty state stands for no
        // filter and gives the "All" picture.
        for (const auto &[state, suffix] : std::vector<std::pair<QString, QString>>{{"", "All"}, {"V", "Pass"},
                                                                                    {"H", "NEnough"}, {"N", "NPrepare"}}) {
            // A state whose counter the dialog does not show gets no picture, so the set of files
            // depends on the kind of document. The empty state is exempt and is saved every time.
            if (!dialog.counterShown(state) && !state.isEmpty())
                continue;
            dialog.ShowState(state);
            testsupport::saveDialogOverMainWindow(*window, &dialog, Folder + "/" + name + "_" + suffix + ".png");
        }
    }
};

TEST_F(HandheldShots, StockTakeFile)
{
    TdmStockTake dm(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"), env.db("POSHIS"));
    dm.Store = "S01";
    dm.CurrentId = dm.NewDocument();
    std::vector<handheld_dbf::Row> rows;
    // Even indexes are written by item code and odd ones by barcode, with quantity i + 1. Index 1
    // gives 955000002 with quantity 2; index 7 gives 955000008 with quantity 8 and is the only row
    // flagged Y.
    for (int i = 0; i < 8; ++i)
        rows.push_back(handheld_dbf::row(i % 2 ? "955000" + code(i).right(3) : code(i), 1 + i, i == 7 ? "Y" : "N"));
    // No item inserted by SetUp has this barcode, so the row cannot be matched to the stock table.
    rows.push_back(handheld_dbf::row("4006381333931", 2));
    // Refers to ST003 by its ALU, AST003, with a fractional quantity. The same item is already in
    // the file by code with quantity 3.
    rows.push_back(handheld_dbf::row("A" + code(2), 12.5));
    handheld_dbf::makeTable(env.path("Pda") + "/S01#A07.#dt", rows);
    TdlgPdaPalm dialog(window.get());
    // Pictures are saved only when Validate returns true. If PdaPalm_StockTake_All.png is missing
    // after a run, look at this call first.
    if (dialog.Validate("T", env.path("Pda"), "S01#A07.#dt", false))
        shoot(dialog, "PdaPalm_StockTake");
    dialog.reject();
}

TEST_F(HandheldShots, ReturnFileShortOfStock)
{
    TdmStkMain dm("E", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
    dm.Store = "S01";
    dm.CurrentId = dm.NewDocument();
    std::vector<handheld_dbf::Row> rows;
    // Every item has a balance of 5. Indexes 0, 3 and 6 (ST001, ST004, ST007) ask for 9 and are
    // short by 4; the others ask for 2 and are covered.
    for (int i = 0; i < 8; ++i)
        rows.push_back(handheld_dbf::row(code(i), i % 3 == 0 ? 9 : 2));
    rows.push_back(handheld_dbf::row("UNKNOWN-1", 1));
    handheld_dbf::makeTable(env.path("Pda") + "/S01#SUP01.#de", rows);
    TdlgPdaPalm dialog(window.get());
    if (dialog.Validate("E", env.path("Pda"), "S01#SUP01.#de", true))
        shoot(dialog, "PdaPalm_Return");
    dialog.reject();
}

} // namespace
