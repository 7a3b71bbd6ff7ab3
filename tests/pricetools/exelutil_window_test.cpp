/*
 * Drives the update wizard through its own buttons and lists, then checks the page reached, the
 * statements shown, the rows stored and the dialogs raised. The fixture seeds two items and an In
 * folder, and host() hands each window the databases and a callback that records item moves in
 * movedTo. A test writes its input files first, goes from folder and kind to files to lines, and
 * the next click runs the ticked lines. Zero-delay timers and probes act while a click is still
 * being handled. The last test reaches the windows from the item window's menu instead.
 */
#include "PriceToolsFixture.h"
#include "tests/support/RunProbe.h"

#include "platform/ini/IniFile.h"
#include "pricetools/dlg_ExelUtil.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Keeps the row order, so a comparison with the result checks the order of the entries as well as
// their text.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class ExelUtilWindowTest : public PriceToolsTest {
protected:
    void SetUp() override
    {
        PriceToolsTest::SetUp();
        AppPath = env.appPath();
        // Only these two codes are seeded here; a line for another code, such as 9999 in the cost
        // test, has no item to locate.
        addItem("1001");
        addItem("1002");
        QDir().mkpath(env.path("In"));
    }
    ExelUtilHost host()
    {
        // The callback holds this and appends to movedTo, so a window must not outlive the
        // fixture, and one move can be told from a move per line.
        ExelUtilHost h{app, his, {}, [this](const QString &code) { movedTo << code; }};
        h.working = [] { return exelutil::WorkingPrice{}; };
        return h;
    }
    // Page 1 to page 3 with the folder typed and the kind chosen.
    void toLines(TdlgExelUtil &w, int kind)
    {
        // The box opens with a folder already in it; without the clear the typed path would be
        // joined to that text.
        w.Edit1->clear();
        QTest::keyClicks(w.Edit1, env.path("In"));
        w.ListBox1->setCurrentRow(kind);
        // The first click lists the files on page 2, the second reads their lines onto page 3.
        // Neither page is checked here, so a failure shows in the caller's expectations.
        w.BitBtn2->click();
        w.BitBtn2->click();
    }
    QStringList movedTo;
};

TEST_F(ExelUtilWindowTest, WizardListsTheKindsFilesTicksLinesAndRunsThem)
{
    env.writeFile("In/shelf-b.csv", "Code,Rack\r\n1001,A12\r\n");
    // The upper-case name must still match the shelf kind's prefix, while item-x.csv below must
    // stay out of its list.
    env.writeFile("In/SHELF-a.csv", "1002,B7\r\n");
    env.writeFile("In/item-x.csv", "1001,x,,,,1,1,1\r\n");
    TdlgExelUtil w(host());
    w.show();
    EXPECT_EQ(w.ListBox1->count(), 15);
    EXPECT_EQ(w.ListBox1->currentRow(), 0);
    EXPECT_EQ(w.Edit1->text(), env.path("Excel"));   // no folder in Setup.ini yet

    w.Edit1->clear();
    QTest::keyClicks(w.Edit1, env.path("In"));
    w.ListBox1->setCurrentRow(2);
    w.BitBtn2->click();
    ASSERT_EQ(w.page(), 2);
    // The folder is saved on leaving page 1, before anything has run.
    EXPECT_EQ(ini::IniFile(env.path("Setup.ini")).readString("EXCEL_SETUP", "EXCEL_FILE_PATH", ""), env.path("In"));
    EXPECT_EQ(w.lblKind2->text(), "Excel for update shelf rack (shelf-)");
    EXPECT_EQ(texts(w.CheckListBox1), QStringList({"SHELF-a.csv", "shelf-b.csv"}));

    w.BitBtn2->click();
    ASSERT_EQ(w.page(), 3);
    EXPECT_EQ(w.Label8->text(), "[done]");
    // Lines follow the order of the files, so index 0 comes from SHELF-a.csv and index 1 is the
    // heading of shelf-b.csv.
    EXPECT_EQ(texts(w.CheckListBox2), QStringList({"1002,B7", "Code,Rack", "1001,A12"}));
    for (int i = 0; i < 3; ++i)
        w.CheckListBox2->item(i)->setCheckState(Qt::Unchecked);
    w.BitBtn2->click();
    EXPECT_EQ(w.page(), 3);   // nothing ticked: Next does nothing
    w.Button2->click();       // TickAll
    w.CheckListBox2->item(1)->setCheckState(Qt::Unchecked);   // the heading
    w.BitBtn2->click();
    ASSERT_EQ(w.page(), 4);
    // The shelf is the first letter of the rack: B7 gives shelf B and A12 gives shelf A.
    EXPECT_EQ(texts(w.ListBox4),
              QStringList({"Update Mas_Stock Set M_COLOR='B7', M_SHELF='B' Where M_PluCode='1002'",
                           "Update Mas_Stock Set M_COLOR='A12', M_SHELF='A' Where M_PluCode='1001'"}));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"2 record updated !"});
    EXPECT_FALSE(w.BitBtn1->isEnabled());
    EXPECT_FALSE(w.BitBtn2->isEnabled());
    EXPECT_TRUE(w.BitBtn3->isEnabled());
    EXPECT_EQ(db::scalar(app, "SELECT M_SHELF FROM MAS_STOCK WHERE M_PLUCODE = '1002'"), "B");

    // the folder comes back from Setup.ini
    TdlgExelUtil again(host());
    EXPECT_EQ(again.Edit1->text(), env.path("In"));
}

TEST_F(ExelUtilWindowTest, BarcodeRefusalReturnsToTheLinesAndCostKindsMoveTheItemWindow)
{
    // B1 already belongs to item 1002, so the file's line giving it to 1001 must be refused and
    // this row left as it is.
    db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('1002-1002', 'B1')");
    env.writeFile("In/Bar-1.csv", "Key,Barcode\r\n1001-1001,B1\r\n");
    env.writeFile("In/Cost2-1.csv", "1001,8,10,W1\r\n1002,7,9,W1\r\n9999,1,1,W1\r\n");
    TdlgExelUtil w(host());
    w.show();
    toLines(w, 12);
    w.BitBtn2->click();
    EXPECT_EQ(env.dialogs().last(), "1001-1001,B1 \\ ErrorEnd");
    EXPECT_EQ(w.page(), 3);
    EXPECT_TRUE(w.BitBtn1->isEnabled() && w.BitBtn2->isEnabled());
    EXPECT_EQ(db::scalar(app, "SELECT M_PLULINKID FROM MAS_STOCK_BARCODE WHERE M_BARCODE = 'B1'"), "1002-1002");

    TdlgExelUtil cost(host());
    cost.show();
    toLines(cost, 10);
    cost.BitBtn2->click();
    EXPECT_EQ(env.dialogs().last(), "3 record updated !");
    EXPECT_EQ(movedTo, QStringList{"1002"});   // once, to the last item located
}

TEST_F(ExelUtilWindowTest, CloseIsRefusedWhileTheRunIsUnderWay)
{
    env.writeFile("In/group-1.csv", "1001,G1\r\n1002,G2\r\n");
    TdlgExelUtil w(host());
    w.show();
    toLines(w, 3);
    // Starts as true so that the test fails if the timer never fires during the run.
    bool closedDuringRun = true;
    // the run repaints its lists between lines: a close asked for then
    QTimer::singleShot(0, &w, [&] {
        EXPECT_TRUE(w.running());
        EXPECT_FALSE(w.BitBtn3->isEnabled());
        w.close();
        closedDuringRun = !w.isVisible();
    });
    // The click returns only when the run is over; the timer queued above fires inside it, when
    // the run lets events through.
    w.BitBtn2->click();
    EXPECT_FALSE(closedDuringRun);
    EXPECT_EQ(env.dialogs().last(), "2 record updated !");
    EXPECT_FALSE(w.running());
    w.BitBtn3->click();
    EXPECT_FALSE(w.isVisible());
}

// Esc, the close and a second click of Next, Back and the rest fired while
// the files are read and while their lines run are refused: each line is
// read once and runs once.
TEST_F(ExelUtilWindowTest, ReadingAndRunningRefuseEscCloseAndASecondClick)
{
    env.writeFile("In/shelf-b.csv", "1001,A12\r\n1002,B7\r\n");
    TdlgExelUtil w(host());
    w.show();
    w.Edit1->clear();
    QTest::keyClicks(w.Edit1, env.path("In"));
    w.ListBox1->setCurrentRow(2);
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    ASSERT_EQ(w.page(), 2);
    {
        SCOPED_TRACE("reading the files");
        // Made just before the click so that it can act while the click is handled; the block ends
        // its life before the next step makes its own.
        testsupport::RunProbe probe;
        QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        ASSERT_EQ(w.page(), 3);
        // A second reading would show as four entries instead of two.
        EXPECT_EQ(texts(w.CheckListBox2), QStringList({"1001,A12", "1002,B7"}));
        EXPECT_TRUE(w.BitBtn1->isEnabled() && w.BitBtn2->isEnabled() && w.BitBtn3->isEnabled());
    }
    {
        SCOPED_TRACE("running the lines");
        env.dialogs().clear();
        testsupport::RunProbe probe;
        QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        EXPECT_EQ(w.page(), 4);
        EXPECT_EQ(w.ListBox4->count(), 2);
        // Joining the matches exposes a second run: two messages would give a longer text than the
        // one expected.
        EXPECT_EQ(env.dialogs().texts().filter("record updated").join(""), "2 record updated !");
        EXPECT_TRUE(w.BitBtn3->isEnabled());
        EXPECT_TRUE(w.isVisible());
    }
}

} // namespace

#include "items/frm_Stock.h"
#include "pricetools/Register.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>

namespace {

// The item window's menu entries open the three windows (the item window's
// tool registry holds them once the price tools are registered).
TEST_F(ExelUtilWindowTest, TheItemWindowsEntriesOpenTheThreeWindows)
{
    RegisterPriceToolWindows();
    TfrmStock &f = open();
    const struct {
        const char *action, *dialog;
    } entries[] = {{"ExcelUpdate1", "dlgExelUtil"},
                   {"ExcelImportDataMaintenance1", "dlgPluExcel"},
                   {"CheckMultipleBarcode1", "dlgCheckBarcode"}};
    for (const auto &e : entries) {
        SCOPED_TRACE(e.action);
        QAction *action = f.findChild<QAction *>(e.action);
        ASSERT_NE(action, nullptr);
        QString opened;
        // A modal dialog keeps trigger() from returning, so the timer is queued first: it notes
        // the dialog's name and rejects it. If no dialog is up, opened stays empty and the
        // comparison fails.
        QTimer::singleShot(0, &f, [&opened] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = d->objectName();
                d->reject();
            }
        });
        action->trigger();
        EXPECT_EQ(opened, e.dialog);
    }
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    // the cost kinds measure profit net of the item window's tax box
    const ExelUtilHost host = ExelUtilHostOf(f);
    // The host is made before the box, the rate and the flag are set, so each working() call has
    // to read the window's present state.
    f.cbInclGST->setChecked(true);
    f.EditGST->setText("6");
    f.ProfitInclTax = false;
    EXPECT_TRUE(host.working().net);
    // The 6 percent inside the price is divided out: 10.60 / 1.06 = 10.0.
    EXPECT_DOUBLE_EQ(host.working().of(10.60), 10.0);
    // Net needs both the box ticked and ProfitInclTax false; each is switched in turn to show that
    // either one alone turns it off.
    f.ProfitInclTax = true;
    EXPECT_FALSE(host.working().net);
    f.ProfitInclTax = false;
    f.cbInclGST->setChecked(false);
    EXPECT_FALSE(host.working().net);
}

} // namespace
