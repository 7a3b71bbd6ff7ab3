// Pictures of the stock take's print dialog, its stock history (an item and
// a package), the handheld data listing dialog over the main window
// (1366 x 768), the window with its "Excel In" button, and the first page of
// a printed count, for a person to look at. Not part of the test suite (it
// checks nothing); the pictures go to /tmp/shots/64.
#include "stocktake/StockTakeKind.h"
#include "stocktake/dlg_PdaDataDetail.h"
#include "stocktake/dlg_StockTakeDoc.h"
#include "stocktake/dlg_StockTakeInfo.h"
#include "stocktake/frm_StockTake.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WindowPictures.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

namespace {

// Produces sample pictures of the stock take's side dialogs and a printed count. SetUp prepares
// two stores, eight items (one of them a package) and their balances; module() adds posted counts
// as history and one held document with serial numbers. The test opens the window on that module,
// makes the held document current and then opens the dialogs one after another on the same data.
// For the print, a PdfOutput stands in for the screen preview, and the resulting PDF is turned
// into a PNG.
const QString Folder = "/tmp/shots/64";

// Preview renders the count into a PDF file.
class PdfOutput : public ReportOutput {
public:
    // Installs itself as the report output on construction, so a local variable is all that is
    // needed to redirect previews. The object must outlive every preview made while it is
    // installed.
    explicit PdfOutput(QString file) : m_file(std::move(file)) { install(this); }
    // Clears the installed output and does not put back an earlier one, so two of these must not
    // be nested.
    ~PdfOutput() override { install(nullptr); }
    // Writes the file and returns without opening a window, so the click that starts the preview
    // does not wait for a user.
    void preview(report::Report &r, QWidget *) override { r.renderPdf(m_file); }

private:
    QString m_file;
};

class StockTakeToolsShots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        // The serial-number settings go with the serials that module() inserts and with the
        // tracking box ticked in the print dialog.
        SERIAL_NUMBER = "T";
        SN_COLUMN = "4";
        SN_LENGTH = "10";
        QTY_PICTURE = "#,##0";
        COS_PICTURE = "#,##0.00";
        // Form files are looked for below the picture folder, which keeps the run away from the
        // forms of an installation.
        FORM = Folder + "/forms";
        window->UserCode = "MARY";
        window->UserGroup = "STORES";
        BeginSession("MARY", "STORES");
        grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL", "SDESIG"});
        stocktake::RegisterStockTakeKind();
        addStore("S01", "Harbour Street");
        addStore("S02", "Riverside Mall");
        const QStringList names{"Blue cotton shirt", "Canvas tote bag", "Ceramic mug 350 ml", "Desk lamp",
                                "Garden gloves",     "Linen napkins (4)", "Notebook A5",      "Steel water bottle"};
        // Previous balance is 10 + i and the count 8 + i % 4: ST002 (i = 1) has 11 and 9. ST004 (i
        // = 3) is the only item of type HM, the package.
        for (int i = 0; i < names.size(); ++i)
            addItem(code(i), names[i], 10 + i, 8 + i % 4, i == 3 ? "HM" : "NM");
        // Makes ST001 and ST002 the components of the package ST004, one of each. The package
        // history picture depends on these rows.
        for (int i : {0, 1})
            db::exec(env.db("POSAPP"), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE,"
                                       " M_HMLINKCODE, M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, 1)",
                     {code(3), code(3) + "-1", code(i), code(i) + "-1"});
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        documents::UnregisterKind("T");
        STOCK_POST.clear();
        // SERIAL_NUMBER goes back to "F" and is not cleared like the two settings beside it.
        SERIAL_NUMBER = "F";
        FORM.clear();
    }
    static QString code(int i) { return QStringLiteral("ST%1").arg(i + 1, 3, 10, QChar('0')); }
    void addStore(const QString &store, const QString &name)
    {
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE, M_STKTAKE, M_ADDR1) VALUES (?, ?, 'P1', 'T', 'F', '', 'Y', ?)",
                 {store, name, "12 " + name});
    }
    void addItem(const QString &plucode, const QString &desc, double prev, double counted, const QString &type)
    {
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_STOCKPACK)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, ?, 'F', 'UNIT')",
                 {plucode, plucode + "-1", desc, "955" + plucode, QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type});
        // Both stores get a row, so the history has balances to compare. S02 holds twice the
        // count: ST002 has 9 in S01 and 18 in S02.
        for (const QString &store : {QString("S01"), QString("S02")})
            db::exec(env.db("POSSTK"),
                     "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE_PREV, S_STKTAKE,"
                     " S_BALANCE, S_STKTAKE_FLAG, S_AVGCOST, S_COMMIT_IN, S_COMMIT_OUT) VALUES (?, ?, '1', ?, ?, ?, ?,"
                     " 'K', 2.5, 0, 0)",
                     {store, plucode, plucode + "-1", prev, counted, store == "S01" ? counted : counted * 2});
    }
    std::unique_ptr<TdmStockTake> module()
    {
        auto dm = std::make_unique<TdmStockTake>(env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"), env.db("POSHIS"));
        dm->Store = "S01";
        // three posted counts of the first item, then the held one shown
        for (int n = 0; n < 3; ++n) {
            // The three counts alternate S01, S02, S01, with quantities 4, 5 and 6 dated the 15th
            // of January, February and March 2026. The history therefore has more than one store
            // and date to show.
            dm->Store = n == 1 ? "S02" : "S01";
            const QString id = dm->NewDocument();
            dm->AddLines(id, "H", {{code(0), "1", code(0) + "-1", "955" + code(0), double(4 + n), 0, 0, QString(), {}}});
            // The status is set to posted directly in the header here and in the line below,
            // without running a real posting. Both tables need it, as the header and the lines
            // each carry their own S_STATUS.
            db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
            db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_STATUS = 'P', S_DATE = ? WHERE S_ID = ?",
                     {QDateTime(QDate(2026, 1 + n, 15), QTime(0, 0)), id});
        }
        // Set again so that the held document belongs to S01 whatever store the loop ended on.
        dm->Store = "S01";
        const QString id = dm->NewDocument();
        db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_REMARK = 'AISLE 3 AND 4' WHERE S_ID = ?", {id});
        std::vector<documents::LineInput> lines;
        for (int i = 0; i < 8; ++i)
            lines.push_back({code(i), "1", code(i) + "-1", "955" + code(i), double(7 + i), 0, 0, QString(), {}});
        dm->AddLines(id, "H", lines);
        // Adds serials SN-001 to SN-005. They are tied to sequence number 1 and the link id of
        // ST001, which is the first line added above; reordering the lines would detach them.
        for (int s = 1; s <= 5; ++s)
            db::exec(env.db("POSSTK"), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, ?, ?)",
                     {id, code(0) + "-1", QStringLiteral("SN-00%1").arg(s)});
        // Makes the held document current, since the posted ones were created before it on the
        // same module.
        dm->CurrentId = id;
        return dm;
    }
};

} // namespace

TEST_F(StockTakeToolsShots, PrintHistoryAndListingDialogs)
{
    auto *f = new TfrmStockTake(module());
    f->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    testsupport::shootInMainWindow(*window, *window->mdi(), f, Folder + "/StockTake");
    TdmStockTake &dm = f->dmStockTake();
    // Moves to the last header row before its id is read. The id then becomes the current
    // document, and only after that are the dependent datasets refreshed, so that they load the
    // lines of that document.
    dm.tblMLedger().last();
    dm.CurrentId = dm.tblMLedger()["S_ID"].asString();
    dm.RefreshDatasets();
    {
        TdlgStockTakeDoc dialog(dm, dm.CurrentId, window.get());
        dialog.cbTracking->setChecked(true);
        testsupport::saveDialogOverMainWindow(*window, &dialog, Folder + "/PrintDialog_OverMainWindow.png");
        // Has to exist before the click below, because the click sends the report to whatever
        // output is installed. It is declared after the dialog and so is destroyed first, which
        // ends the redirection with this block.
        PdfOutput output(Folder + "/StockTake.pdf");
        dialog.BitBtn1->click();
        // Converts page 1 only (-f 1 -l 1) at 80 dpi. execute waits for the tool to finish, and
        // the PDF must already be complete. Where pdftoppm is not installed, the PDF is still
        // written but the PNG is not.
        QProcess::execute("pdftoppm", {"-r", "80", "-png", "-f", "1", "-l", "1", Folder + "/StockTake.pdf",
                                       Folder + "/StockTakePrint"});
        dialog.reject();
    }
    {
        TdlgStockTakeInfo history(dm, "S01", "Harbour Street", window.get());
        // ST001 is the item with the three posted counts, so this picture shows a filled history.
        history.Fill(code(0) + "-1");
        testsupport::saveDialogOverMainWindow(*window, &history, Folder + "/History_Item_OverMainWindow.png");
        history.reject();
    }
    {
        TdlgStockTakeInfo history(dm, "S01", "Harbour Street", window.get());
        // ST004 is the package, so the same dialog shows its components here.
        history.Fill(code(3) + "-1");
        testsupport::saveDialogOverMainWindow(*window, &history, Folder + "/History_Package_OverMainWindow.png");
        history.reject();
    }
    {
        // One record for each of three states, with the code, quantity and state given first.
        // XX-17 is a code that SetUp never adds. The list passed to the dialog names all three
        // states, so no record is filtered out.
        std::vector<handheld::Record> records = {{"ST001", 4, "V", "", 0, 0}, {"XX-17", 2, "E", "", 0, 0},
                                                 {"ST002", 1, "Y", "", 0, 0}};
        TdlgPdaDataDetail listing(records, {"V", "E", "Y"}, "", window.get());
        testsupport::saveDialogOverMainWindow(*window, &listing, Folder + "/PdaListing_OverMainWindow.png");
        listing.reject();
    }
    f->close();
    testsupport::settleEvents();
}
