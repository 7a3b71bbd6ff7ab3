// The customer point adjustment window and the loyalty export window as a
// user works them.
#include "../masters/MastersFixture.h"

#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MdiHost.h"
#include "platform/ini/IniFile.h"
#include "promotions/frm_BL.h"
#include "promotions/frm_PointChange.h"
#include "shell/LookCboDlg2.h"
#include "tests/support/RunProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Seeds two customers with the same balance and lets each test drive the real window, then
// compares what the window shows with what the database holds. The expected figures all start from
// the seeded 10 points.
class PointWindowTest : public MastersTest {
protected:
    db::Database app, stk;
    void SetUp() override
    {
        MastersTest::SetUp();
        app = env.db("POSAPP");
        stk = env.db("POSSTK");
        DEFAULT_STORE = "S01";
        // The clock returns one constant moment, so two runs within a test fall on the same date
        // and time and can be recognised as the same run.
        SetClockForTests([] { return QDateTime(QDate(2024, 6, 5), QTime(10, 0)); });
        for (const char *code : {"C1", "C2"}) {
            db::exec(app, "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_STATUS) VALUES (?, ?, '10')",
                     {code, QString("Customer ") + code});
            // Both customers start at 10 points. A run of 15 down therefore ends at -5, and one of
            // 15 up at 25.
            db::exec(stk, "INSERT INTO SAL_CUSTOMER_BAL (CB_CODE, CB_OPOINT, CB_TPOINT) VALUES (?, 0, 10)", {code});
        }
        // Two reasons with different codes are stored so that the list has something to leave out:
        // a count of 1 in the window shows that the ADJUST row was filtered.
        db::exec(app, "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('POINT', 'Goodwill')");
        db::exec(app, "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('ADJUST', 'Broken')");
    }
    // The first test calls this while its window is already open and expects the next Save to go
    // ahead, so the setting has to be read when a run starts, not when the window is built.
    void calculating() { env.writeFile("Setup.ini", "[POS]\r\nCUST_CALCULATE=Y\r\n"); }
    // Sends the text key by key after emptying the field, so whatever the edit does on keystrokes
    // takes part, which setting the text directly would bypass.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Blank lines are dropped, so tests compare only the lines that carry text.
    QStringList runLog(TfrmPointChange &frm) { return frm.Memo_ErrLog->toPlainText().split('\n', Qt::SkipEmptyParts); }
    // Reads the stored balance from the database, independently of what the window displays.
    double points(const QString &code)
    {
        return db::scalar(stk, "SELECT CB_TPOINT FROM SAL_CUSTOMER_BAL WHERE CB_CODE = ?", {code}).toDouble();
    }
};

} // namespace

TEST_F(PointWindowTest, ARunIsCheckedConfirmedAndListed)
{
    TfrmPointChange frm;
    EXPECT_EQ(frm.dbclReason->count(), 1);   // the POINT reasons only
    frm.bbtnNewClick();
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabAdjust);
    EXPECT_EQ(frm.edtUser->text(), "ANN");
    // Twenty Z sort after C1 and C2, so a run with the range left as New sets it reaches both
    // customers.
    EXPECT_EQ(frm.LookupCboDgEndCust->text(), QString(20, 'Z'));

    // without CUST_CALCULATE the run stops at once
    type(frm.edtPoint, "5");
    frm.bbtnSaveClick();
    EXPECT_EQ(runLog(frm), (QStringList{"ErrorLog:-",
                                       "1) System Setup -> Point-of-Sales -> Calculate customer point [Un-tick]"}));
    calculating();
    // "0" stops without a word; a figure that is none is kept as typed and
    // refused naming the field
    type(frm.edtPoint, "0");
    frm.bbtnSaveClick();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    type(frm.edtPoint, "-1x5");
    EXPECT_EQ(frm.edtPoint->text(), "-1x5");
    frm.bbtnSaveClick();
    // Exactly one message is expected here: the stop on "0" added none, and the bad figure adds
    // one.
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("'Point'")) << env.dialogs().last().toStdString();
    env.dialogs().clear();
    type(frm.edtPoint, "15");

    frm.dbclReason->setCurrentIndex(0);
    frm.cbPoint->setCurrentIndex(1);   // "-"
    // The answer is queued before the click because the question is asked, and has to be answered,
    // inside the call.
    env.dialogs().answer(ui::Ok);
    frm.bbtnSaveClick();
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to Point [ADJUST] -15 ?");
    // 10 - 15 = -5: the balance is allowed to fall below zero.
    EXPECT_EQ(points("C1"), -5.0);
    EXPECT_EQ(points("C2"), -5.0);
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabResult);
    EXPECT_EQ(frm.qryList().recordCount(), 2);
    frm.qryList().first();
    EXPECT_EQ(frm.qryList()["AD_DESC"].asString(), "Customer C1");

    // the same run again is a duplicate
    frm.bbtnNewClick();
    type(frm.edtPoint, "15");
    frm.cbPoint->setCurrentIndex(1);
    // The reason is typed as text here, where the first run picked it by index. Figure, sign and
    // reason match that run, so it must still count as the same one.
    frm.dbclReason->setEditText("Goodwill");
    frm.bbtnSaveClick();
    EXPECT_EQ(env.dialogs().last(), "Point ADJ Duplicate Found");
    EXPECT_EQ(runLog(frm), (QStringList{"ErrorLog:-", "1) Point ADJ Duplicate Found"}));

    // "00" passes the check and adjusts by 0
    env.dialogs().answer(ui::Ok);
    type(frm.edtPoint, "00");
    frm.bbtnSaveClick();
    // The sign box was last set to "-", yet the question reads 0 and not -0.
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to Point [ADJUST] 0 ?");
    // Two rows from the -15 run, none from the refused duplicate and two from the run by 0 make 4.
    EXPECT_EQ(db::scalar(stk, "SELECT COUNT(*) FROM AR_CUSTOMER_POINT_ADJ").toInt(), 4);
}

TEST_F(PointWindowTest, AFailedRunShowsItsErrorAndChangesNothing)
{
    calculating();
    TfrmPointChange frm;
    // The hook throws when the run reaches C2, so the failure falls inside the run and not in the
    // checks before it.
    frm.beforeLogStep = [](const QString &code) {
        if (code == "C2")
            throw db::DbError("deadlock", -913, -913);
    };
    frm.bbtnNewClick();
    type(frm.edtPoint, "7");
    env.dialogs().answer(ui::Ok);
    frm.bbtnSaveClick();
    EXPECT_EQ(env.dialogs().last(), "deadlock");
    EXPECT_TRUE(runLog(frm).endsWith("deadlock"));
    EXPECT_TRUE(runLog(frm).contains("ErrorLog:-"));
    // C1 must still have 10 and not 17 (10 + 7): one customer's failure takes back the whole run.
    EXPECT_EQ(points("C1"), 10.0);
    // A failed run stays on the entry page, where a successful one moves to the result page.
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabAdjust);
}

TEST_F(PointWindowTest, TheListGoesToACommaSeparatedFile)
{
    // The reason holds a comma and double quotes, the characters that break a comma-separated line
    // unless the field is quoted. The insert names no columns, so its values must follow the
    // table's column order. It comes before the window is built, since the list is checked
    // straight after that.
    db::exec(stk, "INSERT INTO AR_CUSTOMER_POINT_ADJ VALUES (?, 'S01', 'C1', 'ANN', 12, 'Good, \"very\"', ?)",
             {QDateTime(QDate(2024, 6, 5), QTime(0, 0)), QDateTime(QDate(2024, 6, 5), QTime(9, 1, 2))});
    TfrmPointChange frm;
    ASSERT_EQ(frm.qryList().recordCount(), 1);
    const QString file = env.path("points.csv");
    env.dialogs().answerPath(file);
    frm.bbtnExcelOutClick();
    EXPECT_EQ(env.dialogs().last(), "Excel [OUT] done");
    // A separate csv reader checks the file, so a quoting mistake cannot be hidden by reading it
    // back with the same rules that wrote it. The fields are joined with "|", which none of the
    // test data contains.
    QProcess python;
    // read as a spreadsheet program reads it: UTF-8 by its byte-order mark
    python.start("python3", {"-c", "import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='', "
                                   "encoding='utf-8-sig')): "
                                   "print('|'.join(r))",
                             file});
    // This also fails when python3 cannot be started, so the test needs it on the path.
    ASSERT_TRUE(python.waitForFinished());
    const QStringList rows = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << python.readAllStandardError().toStdString();
    EXPECT_EQ(rows[0], "Trans.Date|Store|Code|Description|User|Point|Reason|Date Time");
    // Fields 0 to 6 of the eight are compared; the last one, the date and time of the entry, is
    // left out.
    EXPECT_EQ(rows[1].section('|', 0, 6), "05/06/2024 00:00:00|S01|C1|Customer C1|ANN|12|Good, \"very\"");
}

namespace {

// Seeds one receipt with one line and one payment, all on the same close date, so an enquiry for
// 10 June 2024 finds exactly one receipt and the export has a known number of records.
class BlWindowTest : public MastersTest {
protected:
    db::Database app, stk;
    void SetUp() override
    {
        MastersTest::SetUp();
        app = env.db("POSAPP");
        stk = env.db("POSSTK");
        SetClockForTests([] { return QDateTime(QDate(2024, 6, 10), QTime(10, 0)); });
        // The file number starts at 9, so one export leaves 10. The source HQ is the start of the
        // expected file name, HQTX20240610.txt.
        env.writeFile("OpenMemb.ini", "[BONUSLINK]\r\nFILE_SEQNO=9\r\nSOURCE=HQ\r\n");
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_ODESC, M_COLOR, M_SIZE, M_TYPE,"
                 " M_BARCODE, M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST,"
                 " M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT,"
                 " M_BL_POINT, M_BL_AMOUNT) VALUES ('A', 'A', 'A-A', 'Item A', '', '', '', 'NM', '', 1, 1, 1, 1, 1,"
                 " 1, 1, 0, 0, ?, 0, 0, 1, 0, 1, 1)",
                 {QDateTime(QDate(2080, 1, 1), QTime(0, 0))});
        // The close date is midnight of the day, while the sale itself is stamped 3600 seconds
        // later, at 01:00.
        const QDateTime close(QDate(2024, 6, 10), QTime(0, 0));
        db::exec(stk,
                 "INSERT INTO POS_SALES (SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_RCPTNO, SALES_DATETIME,"
                 " SALES_CLOSEDATE, SALES_STATUS, SALES_NETSALES, SALES_GROSS, SALES_ROUND_ADJ, SALES_OPENMEMB_TYPE,"
                 " SALES_OPENMEMB_CODE, SALES_TRANSNO_RF) VALUES ('S01', 'C1', 1, 1, ?, ?, 'NS', 60, 60, 0.05,"
                 " 'BONUSLINK', 'M1', '')",
                 {close.addSecs(3600), close});
        db::exec(stk,
                 "INSERT INTO POS_SALESDTL (SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLUNO,"
                 " SDTL_PLULINKID, SDTL_QTY, SDTL_NETPRICE, SDTL_STATUS, SDTL_CLOSEDATE, SDTL_OPENMEMB_TYPE)"
                 " VALUES ('S01', 'C1', 1, 1, 'A', 'A-A', 1, 25.4, 'NS', ?, 'BONUSLINK')",
                 {close});
        db::exec(stk,
                 "INSERT INTO POS_PAYMENT (PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE,"
                 " PYMT_STATUS, PYMT_PAYBYCODE, PYMT_MASCODE, PYMT_OPENMEMB_TYPE) VALUES ('S01', 'C1', 1, 1, ?,"
                 " 'NS', 'CR', 'MASTER', 'BONUSLINK')",
                 {close});
    }
};

} // namespace

TEST_F(BlWindowTest, AnEnquiryIsExportedIntoTheDaysFile)
{
    TfrmBL frm;
    frm.show();
    EXPECT_FALSE(frm.PageControl1->isTabVisible(1));   // no PROMON
    frm.cxButton1Click();                              // no enquiry yet: nothing
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    frm.DateTimePicker1->setDate(QDate(2024, 6, 10));
    frm.BitBtn2Click();
    ASSERT_EQ(frm.enquiry().receipts.size(), 1u);
    env.dialogs().answer(ui::Yes);
    frm.cxButton1Click();
    const QString file = env.path("Log/BonusLink/HQTX20240610.txt");
    // The first text is the question and the last one the closing message. value(0) gives an empty
    // string if nothing was asked, so the check fails instead of reading past the list.
    EXPECT_TRUE(env.dialogs().texts().value(0).startsWith("Are You Sure Export To BonusLink File ?\r\r\n"));
    EXPECT_TRUE(env.dialogs().texts().value(0).endsWith("HQTX20240610.txt"));
    EXPECT_TRUE(env.dialogs().last().startsWith("Export Process Done !\r\r\n"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> records = f.readAll().split('\n');
    // At least 4, because a line end after the last record adds an empty piece to the split.
    ASSERT_GE(records.size(), 4);
    EXPECT_EQ(records[1].mid(135, 1), "m");
    // Eight characters padded with zeros: 25 fits the line's 25.4 without its fraction, not the
    // receipt's 60.
    EXPECT_EQ(records[2].mid(46, 8), "00000025");
    EXPECT_EQ(ini::IniFile(env.path("OpenMemb.ini")).readInteger("BONUSLINK", "FILE_SEQNO", 0, 0, 99999999), 10);
}

TEST_F(BlWindowTest, TheSettingPageKeepsCampaignsByItemCode)
{
    grant({"PROMON"});
    // The session is begun again after the grant and before the window is built, since the window
    // is expected to show the page as soon as it opens. Without the right the page stays hidden.
    BeginSession(window->UserCode, window->UserGroup);
    TfrmBL frm;
    frm.show();
    EXPECT_TRUE(frm.PageControl1->isTabVisible(1));
    db::Table &t = frm.tblBLSetup();
    // The new record must already carry its defaults, active and a factor of 1, before a field is
    // filled in.
    t.append();
    EXPECT_EQ(t["M_ACTIVE"].asString(), "T");
    EXPECT_EQ(t["M_XPOINTS"].asFloat(), 1.0);
    t["M_DATEFROM"].setValue(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    t["M_DATETO"].setValue(QDateTime(QDate(2024, 6, 30), QTime(0, 0)));
    QTest::keyClicks(frm.LookupComboDg1->edit(), "A");
    // Leaving the lookup is what turns the typed code A into the link id A-A on the open record,
    // so it has to happen before the post.
    frm.LookupComboDg1Exit();
    EXPECT_EQ(t["M_PLULINKID"].asString(), "A-A");
    t.post();
    EXPECT_EQ(db::scalar(app, "SELECT M_PLULINKID FROM MAS_BL_SETUP").toString(), "A-A");
}

// As the promotion window: active, the window covers the main window's
// background panel; closed, the panel shows again.
TEST_F(PointWindowTest, ActiveItCoversTheBackgroundPanelWhichClosingShowsAgain)
{
    QMdiArea area;
    area.resize(1200, 700);
    area.show();
    ui::MdiHost host(&area);
    // Created on the heap and not deleted by the test: it is handed to the host, and after the
    // close the area must hold no window.
    auto *frm = new TfrmPointChange;
    QMdiSubWindow *frame = host.show(frm);   // opened as a normal window
    // Lets the queued show and resize events run before the geometry is compared.
    QApplication::processEvents();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), area.viewport()->rect());
    frm->close();
    QApplication::processEvents();
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// Esc, the close and a second click of Save and every other command fired
// while the points are adjusted are refused: each customer is adjusted once.
TEST_F(PointWindowTest, AdjustingRefusesEscCloseAndASecondClick)
{
    calculating();
    TfrmPointChange frm;
    frm.show();
    frm.bbtnNewClick();
    type(frm.edtPoint, "15");
    frm.dbclReason->setCurrentIndex(0);
    env.dialogs().answer(ui::Ok);
    {
        // The probe is set up before the click and lives only in this block, so its attempts fall
        // within the run. The click returns after its handler has finished, and then the probe is
        // asked whether they were refused.
        testsupport::RunProbe probe;
        QTest::mouseClick(frm.bbtnSave, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    // 10 + 15 = 25; a second run getting through would give 40.
    EXPECT_EQ(points("C1"), 25.0);
    EXPECT_EQ(points("C2"), 25.0);
    EXPECT_EQ(db::scalar(stk, "SELECT COUNT(*) FROM AR_CUSTOMER_POINT_ADJ").toInt(), 2);
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabResult);
    EXPECT_TRUE(frm.isVisible());
    EXPECT_TRUE(frm.bbtnNew->isEnabled());
}

// The same for the loyalty export: the day's file is written once and the
// file number taken once.
TEST_F(BlWindowTest, ExportRefusesEscCloseAndASecondClick)
{
    TfrmBL frm;
    frm.show();
    frm.DateTimePicker1->setDate(QDate(2024, 6, 10));
    frm.BitBtn2Click();
    ASSERT_EQ(frm.enquiry().receipts.size(), 1u);
    env.dialogs().answer(ui::Yes);
    {
        testsupport::RunProbe probe;
        QTest::mouseClick(frm.cxButton1, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_TRUE(env.dialogs().last().startsWith("Export Process Done !\r\r\n"));
    // One step from 9 to 10; a second export would have taken 11.
    EXPECT_EQ(ini::IniFile(env.path("OpenMemb.ini")).readInteger("BONUSLINK", "FILE_SEQNO", 0, 0, 99999999), 10);
    QFile f(env.path("Log/BonusLink/HQTX20240610.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Trimming removes the final line end, so the split gives the records alone and the count can
    // be exact.
    const QList<QByteArray> records = f.readAll().trimmed().split('\n');
    EXPECT_EQ(records.size(), 4) << "a head, the receipt, its line and its payment, once";
    EXPECT_TRUE(frm.isVisible());
    EXPECT_TRUE(frm.cxButton1->isEnabled());
    EXPECT_TRUE(frm.gridSales->isEnabled());
}

// The campaigns of the "Setting" page are the right's: a group without
// PROMON, whose page the window hides, reaches it by no key that turns pages,
// and changes no campaign by its navigator's buttons, even clicked.
TEST_F(BlWindowTest, WithoutTheRightNoPathChangesACampaign)
{
    db::exec(app,
             "INSERT INTO MAS_BL_SETUP (M_STORE, M_DATEFROM, M_DATETO, M_PLULINKID, M_ACTIVE, M_PLUCODE, M_XPOINTS,"
             " M_RCPTMINSPEND) VALUES ('', ?, ?, 'A-A', 'T', 'A', 2, 0)",
             {QDateTime(QDate(2024, 6, 1), QTime(0, 0)), QDateTime(QDate(2024, 6, 30), QTime(0, 0))});
    // Row count and sum of the factors in one string. A delete or an insert changes the count, and
    // an edit to 9 changes the sum. COALESCE keeps the text readable when the table is empty,
    // where SUM gives null.
    const auto campaigns = [&] {
        return db::scalar(app, "SELECT COUNT(*) || '/' || COALESCE(SUM(M_XPOINTS), 0) FROM MAS_BL_SETUP").toString();
    };
    const QString before = campaigns();
    TfrmBL frm;
    frm.show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(frm.PageControl1->isTabVisible(1));

    // the keys that turn a page, on the pages and on their tabs
    for (const char *key : {"Ctrl+Tab", "Ctrl+PgDown", "Ctrl+Shift+Tab", "Ctrl+PgUp"}) {
        // Each key starts again from the first page, so one that did turn the page cannot affect
        // the check of the next.
        frm.PageControl1->setCurrentIndex(0);
        frm.PageControl1->setFocus();
        QTest::keySequence(frm.PageControl1, QKeySequence(key));
        EXPECT_EQ(frm.PageControl1->currentIndex(), 0) << key;
    }
    if (auto *tabs = frm.PageControl1->findChild<QTabBar *>()) {
        tabs->setFocus();
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_End}) {
            QTest::keyClick(tabs, key);
            EXPECT_EQ(frm.PageControl1->currentIndex(), 0) << int(key);
        }
    }

    // the hidden page's navigator, its buttons clicked
    for (const TDBNavigator::Button button : {TDBNavigator::Delete, TDBNavigator::Insert, TDBNavigator::Edit}) {
        SCOPED_TRACE(int(button));
        env.dialogs().clear();
        // Several Yes answers are queued so that a confirmation, if one is asked, is agreed to:
        // the campaigns must stay because the change is refused, not because a question was
        // declined.
        for (int i = 0; i < 3; ++i)
            env.dialogs().answer(ui::Yes);
        QToolButton *b = frm.DBNavigator1->button(button);
        ASSERT_NE(b, nullptr);
        // A click on a disabled button does nothing in Qt, so the button is enabled by force to
        // reach the refusal behind it.
        b->setEnabled(true);
        b->click();
        // Opening a record alone changes nothing stored. If a button does get that far, the edit
        // is carried through to the post, so the comparison below would show it.
        if (frm.tblBLSetup().inEditMode()) {
            frm.tblBLSetup()["M_XPOINTS"].setValue(9.0);
            frm.DBNavigator1->BtnClick(TDBNavigator::Post);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(campaigns(), before);
        EXPECT_FALSE(frm.tblBLSetup().inEditMode());
        // EXPECT lets the loop go on after a failure, so an open edit is cancelled to give the
        // next button a clean start.
        if (frm.tblBLSetup().inEditMode())
            frm.tblBLSetup().cancel();
    }
}
