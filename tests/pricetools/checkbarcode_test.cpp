/*
 * Drives the barcode dialog on a test database: a batch run lists barcodes whose item is gone and
 * deletes them, and a record page finds and deletes one barcode. SetUp stores four barcodes, two
 * of them without an item, and each test then compares the table, the window and the recorded
 * message boxes. The Data/Log folder has to exist before a batch run; without it the run stops and
 * deletes nothing.
 */
#include "PriceToolsFixture.h"

#include "platform/db/Query.h"
#include "pricetools/CheckBarcode.h"
#include "pricetools/SheetFiles.h"
#include "pricetools/dlg_CheckBarcode.h"
#include "tests/support/RunProbe.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class CheckBarcodeTest : public PriceToolsTest {
protected:
    void SetUp() override
    {
        PriceToolsTest::SetUp();
        AppPath = env.appPath();
        addItem("1001");
        addItem("1002");
        db::exec(app, "UPDATE MAS_STOCK SET M_DESC = '' WHERE M_PLUCODE = '1001'");
        barcode("1001-1001", "B1");   // an item with an empty description keeps its barcode
        barcode("9999-9999", "B2");   // the item is gone
        barcode("1002-1002", "B3");
        barcode("8888-8888", "B4");   // gone too
    }
    void barcode(const QString &key, const QString &code)
    {
        db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES (?, ?)", {key, code});
    }
    // The subselect sorts before LIST joins with commas, so tests can compare one string: the rows
    // of SetUp give B1,B2,B3,B4.
    QString barcodes()
    {
        return db::scalar(app, "SELECT LIST(M_BARCODE) FROM (SELECT M_BARCODE FROM MAS_STOCK_BARCODE ORDER BY 1)")
            .toString();
    }
    CheckBarcodeHost host()
    {
        return {app, [this] { ++refreshed; }};
    }
    int refreshed = 0;
};

TEST_F(CheckBarcodeTest, BatchDeletesTheBarcodesOfMissingItemsAndLogsTheList)
{
    QDir().mkpath(env.path("Data/Log"));
    TdlgCheckBarcode w(host());
    w.show();
    // a line typed into the list is deleted too, without a question
    QTest::keyClicks(w.Memo1, "1002-1002|B3|typed");
    // The search adds 8888 and 9999 below the typed line. Three barcodes go, B3 among them
    // although its item exists.
    w.BitBtn1Click();
    EXPECT_EQ(barcodes(), "B1");
    EXPECT_EQ(w.Label1->text(), "counting 4 of 4");
    EXPECT_EQ(w.Memo1->toPlainText(), "1002-1002|B3|Delete#\n8888-8888|B4|Delete#\n9999-9999|B2|Delete#");
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Updated !"});
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_GE(refreshed, 1);
    // The log keeps the third field as it was before the delete, while the list on screen now says
    // Delete#.
    EXPECT_EQ(sheetfiles::ReadTextLines(env.path("Data/Log/MB093015.txt")),
              QStringList({"1002-1002|B3|typed", "8888-8888|B4|[Error found]", "9999-9999|B2|[Error found]"}));
    // Hour, minute and second take two digits each, so 7:05:09 becomes 070509.
    EXPECT_EQ(checkbarcode::LogFilePath("/p", QTime(7, 5, 9)), "/p/Data/Log/MB070509.txt");
}

TEST_F(CheckBarcodeTest, BatchWithoutTheLogFolderOrWithAFailingDeleteDeletesNothing)
{
    TdlgCheckBarcode w(host());
    w.show();
    w.BitBtn1->click();   // no Data/Log folder
    EXPECT_EQ(barcodes(), "B1,B2,B3,B4");
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("MB093015.txt"));
    EXPECT_TRUE(w.isVisible());

    QDir().mkpath(env.path("Data/Log"));
    // The trigger refuses B2 alone. SET TERM moves the statement end to ^ because the trigger body
    // holds semicolons.
    db::runScript(app, "CREATE EXCEPTION E_NO_DELETE 'no delete';\n"
                       "SET TERM ^ ;\n"
                       "CREATE TRIGGER T_NO_DELETE FOR MAS_STOCK_BARCODE BEFORE DELETE AS BEGIN "
                       "IF (OLD.M_BARCODE = 'B2') THEN EXCEPTION E_NO_DELETE; END^\n"
                       "SET TERM ; ^\n");
    // A run also takes the lines already in the list, so it is emptied to hold one search's
    // result.
    w.Memo1->clear();
    env.dialogs().clear();
    w.BitBtn1->click();
    EXPECT_EQ(barcodes(), "B1,B2,B3,B4");   // B4 was deleted before B2 failed: undone
    EXPECT_TRUE(env.dialogs().last().contains("no delete"));
    EXPECT_EQ(w.Memo1->toPlainText(), "8888-8888|B4|[Error found]\n9999-9999|B2|[Error found]");
    EXPECT_TRUE(w.isVisible());
}

TEST_F(CheckBarcodeTest, RecordPageSearchesAsTypedAndDeletesAfterTheQuestion)
{
    TdlgCheckBarcode w(host());
    w.show();
    // The trailing blank belongs to the search text, so nothing is found although B3 exists.
    QTest::keyClicks(w.Edit1, "B3 ");
    w.BitBtn4->click();
    EXPECT_EQ(env.dialogs().last(), "Record not found!\rB3 ");

    w.Edit1->clear();
    QTest::keyClicks(w.Edit1, "B3");
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_EQ(w.tblBarcode()["M_BARCODE"].asString(), "B3");
    EXPECT_EQ(w.tblBarcode()["STKDESC"].asString(), "Item 1002");

    // No leaves the four barcodes, Yes removes B3. The count of 1 at the end shows that neither
    // the searches nor the No called the refresh.
    env.dialogs().answer(ui::No);
    w.BitBtn5->click();
    EXPECT_EQ(barcodes(), "B1,B2,B3,B4");
    env.dialogs().answer(ui::Yes);
    w.BitBtn5->click();
    EXPECT_EQ(env.dialogs().last(), "Are your sure want to delete?");
    EXPECT_EQ(barcodes(), "B1,B2,B4");
    EXPECT_EQ(refreshed, 1);
}

} // namespace

namespace {

// Esc, the close and a second Begin Search fired while the search runs are
// refused; the barcodes go once and the window closes at the end as ever.
TEST_F(CheckBarcodeTest, BeginSearchRefusesEscCloseAndASecondClickWhileItRuns)
{
    QDir().mkpath(env.path("Data/Log"));
    TdlgCheckBarcode w(host());
    w.show();
    {
        // The block ends the probe before the results are checked.
        testsupport::RunProbe probe;
        w.BitBtn1Click();
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(barcodes(), "B1,B3") << "the orphans deleted once";
    EXPECT_EQ(w.Memo1->toPlainText(), "8888-8888|B4|Delete#\n9999-9999|B2|Delete#");
    EXPECT_EQ(env.dialogs().texts().count("Updated !"), 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

} // namespace
