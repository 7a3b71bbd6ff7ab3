// Pictures of the stock-take preparation window (with its filter panel and
// after a run), the pre-listing, the batch preparation window with a
// prepared store and both preview lists, over the main window on a 1366 x 768
// screen, for a person to look at: run the program and look in the folder
// (/tmp/shots/55 unless SHOTS_FOLDER says otherwise).
// Not part of the test suite (it checks nothing).
#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "stocktake/dlg_Preparation.h"
#include "stocktake/dlg_StkPreview.h"
#include "stocktake/dlg_StockTakeBatchPreparation.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QTreeWidget>

namespace {

QString folder()
{
    const QString f = qEnvironmentVariable("SHOTS_FOLDER");
    return f.isEmpty() ? QStringLiteral("/tmp/shots/55") : f;
}

class Shots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        AppPath = env.appPath();
        window->UserCode = "ADM";
        DEFAULT_STORE = "KL01";
        MAIN_STORE = "Y";
        QDir().mkpath(folder());
        for (const auto &s : {std::pair{"KL01", "Kuala Lumpur Central"}, {"PG01", "Penang Gurney"},
                              {"JB01", "Johor Bahru City Square"}, {"IP01", "Ipoh Parade"}})
            db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES (?, ?, 'NORM')",
                     {s.first, s.second});
        for (const char *table : {"MAS_BRAND", "MAS_CATEGORY", "MAS_GROUP", "MAS_DEPARTMENT", "MAS_SHELF"})
            for (const char *code : {"APP", "BEV", "HOM", "TOY"})
                db::exec(env.db("POSAPP"), QString("INSERT INTO %1 (M_CODE, M_DESC) VALUES (?, ?)").arg(table),
                         {code, code});
        const char *brands[] = {"APP", "BEV", "HOM", "TOY"};
        for (int i = 1; i <= 40; ++i) {
            const QString code = QString("ITM%1").arg(i, 4, 10, QChar('0'));
            const QString b = brands[i % 4];
            db::exec(env.db("POSAPP"),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_ALU, M_RECVUNIT,"
                     " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                     " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE, M_BRAND,"
                     " M_CATEGORY, M_GROUP, M_DEPARTMENT, M_SHELF, M_COLOR, M_SIZE)"
                     " VALUES (?, '1', ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 3.5, 3.5, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'F',"
                     " 'T', ?, ?, ?, ?, ?, 'BLUE', 'M')",
                     {code, code + "-1", "Cotton shirt long sleeve " + QString::number(i), "955" + code,
                      i == 7 ? QString() : "A" + code, b, b, b, b, b});
        }
        db::exec(env.db("POSSTK"), "INSERT INTO STK_PERIOD_CLOSE (S_DATE, S_STORE, S_PERIOD, S_MEMO)"
                                   " VALUES (?, 'PG01', 'P', 'x')",
                 {QDateTime(QDate::currentDate().addDays(1 - QDate::currentDate().day()).addMonths(1).addDays(-1),
                            QTime(0, 0))});
    }
    void TearDown() override
    {
        MAIN_STORE.clear();
        ProgramTest::TearDown();
    }
    void shoot(QWidget *dialog, const QString &name)
    {
        testsupport::saveDialogOverMainWindow(*window, dialog, folder() + "/" + name + ".png");
    }
};

} // namespace

TEST_F(Shots, PreparationWindows)
{
    TdlgPreparation preparation;
    preparation.showPreview = [this](TdlgStkPreview &p) { shoot(&p, p.PreviewMode == "V" ? "ErrorListing" : "PreparationList"); };
    preparation.cbFilterCriteria->setChecked(true);
    shoot(&preparation, "Preparation_Filter");

    preparation.BitBtn3Click();           // the preparation list
    env.dialogs().answer(ui::Yes);
    preparation.BitBtn1Click();           // an item without an ALU: the error listing

    TdlgStockTakeBatchPreparation batch(preparation);
    batch.btnSearchClick();
    batch.lvStore->setCurrentItem(nullptr);
    shoot(&batch, "BatchPreparation");

    TdlgPreparation listing;
    listing.PreparePreListing();
    shoot(&listing, "PreListing");
}
