// The two FTP windows driven as a user drives them: ticked posted counts sent
// to a local FTP server, then fetched and imported by head office's window.
#include "StockTakeFixture.h"
#include "stocktake/dlg_FTPRecv.h"
#include "stocktake/dlg_FTPSend.h"
#include "tests/support/FtpServer.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/RunProbe.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Adds three character columns to the shared handheld layout. SetUp builds Template.dbf from this
// list with no rows, so the template carries structure alone.
const QString kExchangeFields = QString(handheld_dbf::kHandheldFields) + "; STORE C(6); SHELF C(6); FILENAME C(10)";

// A file that cannot be opened reads as an empty string. A check that some text is absent would
// therefore pass on a missing file, so pair it with a check that other text is present.
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Adds a local FTP server and a template folder to the stock-take fixture, so both windows run
// against real files and a real login.
class ExchangeWindowTest : public StockTakeTest {
protected:
    void SetUp() override
    {
        StockTakeTest::SetUp();
        // The server's root lies in the temporary folder, so a test can look at uploaded files
        // straight on disk under server/FTP_SEND. A failed start is fatal in SetUp, which keeps
        // the test body from running.
        ASSERT_TRUE(server.start(dir.filePath("server"), "store1", "pw#Secret")) << server.why().toStdString();
        tpl = env.path("Data/PdaPalm");
        QDir().mkpath(tpl);
        handheld_dbf::makeTable(tpl + "/Template.dbf", {}, kExchangeFields);
        writeSettings("pw#Secret");
        // P1 is the item that posted() puts on its count line, so it has to exist before a test
        // makes a document.
        addItem("P1", "N", 2.0);
        setRow("P1", 1, 0, 0, "Y");
    }
    // Writes both ini files whole. The password is a parameter so that a test can put a wrong one
    // in place after the server has started; the tests do that before they make the window.
    void writeSettings(const QString &password)
    {
        env.writeFile("Setup.ini", "[GENERAL]\r\nFTPSEND_SERVER=" + server.host() + "\r\nFTPSEND_USER=store1\r\n"
                                   "FTPSEND_PWD=" + password + "\r\nFTPSEND_FOLDER=FTP_SEND\r\nFTPSEND_PASSIVE=T\r\n");
        env.writeFile("PdaPalm.ini", "[GENERAL]\r\nTEMPLATE_FILE_PATH=" + tpl + "\r\n");
    }
    // A count made and posted through the program, dated today: never sent.
    QString posted(double qty)
    {
        const QString id = document({line("P1", qty)});
        // The tests run on the real date, which also names the day logs. The document is moved to
        // today by a direct update while it is still unposted.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?",
                 {QDateTime(QDate::currentDate(), QTime(0, 0)), id});
        documents::DocumentPosting engine(*dm, posting());
        // EXPECT is used because an ASSERT returns without a value and does not compile in a
        // function that returns a string.
        EXPECT_EQ(engine.Update(id, "H"), documents::PostingResult::Done);
        EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "P");
        return id;
    }
    // Cuts each line at the first " >  ", which has two spaces after the sign. "09:05:07 >
    // Loading... > X" becomes "Loading... > X", because the inner sign has one space and does not
    // split. A line without the separator becomes an empty string.
    QStringList logLines(QPlainTextEdit *memo)
    {
        QStringList lines;
        for (const QString &l : memo->toPlainText().split('\n'))
            lines << l.section(" >  ", 1);   // without the time
        return lines;
    }
    // Declared before the server, so it is destroyed after it: the folder outlives the server that
    // works in it.
    QTemporaryDir dir;
    testsupport::FtpServer server;
    QString tpl;
};

// Follows one count through the whole exchange: listed, ticked, packed, uploaded, fetched and
// imported under a new id. The second count is there to show how the lists treat a document
// already sent.
TEST_F(ExchangeWindowTest, SendListsTicksAndUploadsThenHeadOfficeReceives)
{
    const QString a = posted(2.5);
    const QString b = posted(4);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TOARSYS = 'T' WHERE S_ID = ?", {b});   // sent before

    TdlgFTPSend send(stk());
    send.timeoutSeconds = 10;
    ASSERT_TRUE(send.Prepare("T", "S01"));
    send.show();
    EXPECT_EQ(send.windowTitle(), "FTP Send | Stock TAKE");
    EXPECT_EQ(send.edtFtpPwd->echoMode(), QLineEdit::Password);
    // Fatal on a wrong count, because the next line dereferences the first row.
    ASSERT_EQ(send.ListViewFtpSend->topLevelItemCount(), 1);   // only what was not sent
    EXPECT_EQ(send.ListViewFtpSend->topLevelItem(0)->text(4), "NoSend");
    // Search lists the period's documents, sent or not
    QTest::mouseClick(send.bbtnExtra, Qt::LeftButton);
    EXPECT_EQ(send.height(), 472);
    QTest::mouseClick(send.bbtnSearch, Qt::LeftButton);
    ASSERT_EQ(send.ListViewFtpSend->topLevelItemCount(), 2);
    EXPECT_EQ(send.ListViewFtpSend->topLevelItem(1)->text(4), "SentOut");
    QTest::mouseClick(send.btnUntick, Qt::LeftButton);
    // Starting from no ticks makes the next send a test of the empty selection, and leaves the
    // single tick set below as the whole selection.
    EXPECT_TRUE(send.Ticked().isEmpty());
    QTest::mouseClick(send.bbtnSend, Qt::LeftButton);   // nothing ticked: nothing happens, no question
    EXPECT_TRUE(env.dialogs().shown().isEmpty());
    send.ListViewFtpSend->topLevelItem(0)->setCheckState(0, Qt::Checked);

    // the log page disables Extra, FtpSend and Close until Log brings the list back
    QTest::mouseClick(send.bbtnLog, Qt::LeftButton);
    EXPECT_EQ(send.pages->currentWidget(), send.pageLog);
    EXPECT_FALSE(send.bbtnSend->isEnabled());
    EXPECT_FALSE(send.bbtnClose->isEnabled());
    QTest::mouseClick(send.bbtnLog, Qt::LeftButton);
    EXPECT_TRUE(send.bbtnSend->isEnabled());

    // The answer is queued before the click because the question comes up inside it, and the click
    // returns after the send has run.
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(send.bbtnSend, Qt::LeftButton);
    EXPECT_EQ(env.dialogs().last(), "FtpSend [Done]");
    EXPECT_EQ(send.LabelMsg->text(), "+End");
    EXPECT_EQ(send.pages->currentWidget(), send.pageList);
    const QStringList lines = logLines(send.MemoLog);
    // The expected log lines are found by their distance from this one: connecting at +1, its
    // normal end at +2, uploading at +3 and the upload's end at +4.
    const int at = lines.indexOf("Loading... > " + a + ".#DT");
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    const QString who = "Connecting > FTP " + server.host() + " -store1";
    // The third entry is compared with itself, so this checks the first two and that a third line
    // exists. A shorter log makes mid() return fewer entries and the comparison fail.
    EXPECT_EQ(lines.mid(at + 1, 3), QStringList({who, who + " [Normal End]",
                                                 lines.value(at + 3)}));
    EXPECT_TRUE(lines.value(at + 3).startsWith("Uploading. > S01-T-"));
    EXPECT_TRUE(lines.value(at + 4).endsWith(".#cg [Normal End]"));
    EXPECT_EQ(QDir(dir.filePath("server/FTP_SEND")).entryList({"*.#cg"}, QDir::Files).size(), 1);
    // the send does not mark documents
    EXPECT_EQ(column("STK_MLEDGER", "S_TOARSYS", a), "F");
    send.close();
    // The name carries the date as yyMMdd, so 3 December 2014 would give Log141203.txt.
    const QString dayLog = fileText(env.path("Data/LOG/FTP_SEND/Log" + QDate::currentDate().toString("yyMMdd") + ".txt"));
    // Finding this line proves that the log was read, which gives the password check after it its
    // meaning.
    EXPECT_TRUE(dayLog.contains(" >  " + who + " [Normal End]\r\n")) << dayLog.toStdString();
    EXPECT_FALSE(dayLog.contains("pw#Secret"));

    // head office (another default store) receives and imports
    DEFAULT_STORE = "HQ";
    env.dialogs().clear();
    TdlgFTPRecv recv(stk(), app(), "U9");
    recv.timeoutSeconds = 10;
    ASSERT_TRUE(recv.Prepare("T", "HQ"));
    recv.show();
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(recv.bbtnRecv, Qt::LeftButton);
    // Replaces what follows the last dash: an id of the form A-B-C is imported as A-B-HQ. The
    // sender's own document can thus stay in the same table.
    const QString imported = a.left(a.lastIndexOf('-')) + "-HQ";
    // The sent count had status P after posting; its import arrives with status H.
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", imported), "H");
    EXPECT_EQ(column("STK_MLEDGER", "S_USER", imported), "U9");
    EXPECT_EQ(recv.ListBox_FileList->count(), 1);
    // The receive takes the fetched package off the server, so a second receive would not find it
    // again.
    EXPECT_TRUE(QDir(dir.filePath("server/FTP_SEND")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(recv.bbtnRecv->isEnabled());
    EXPECT_TRUE(logLines(recv.MemoLog).contains("START+ > " + imported));
    // Data In with nothing waiting imports nothing
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(recv.bbtnDataIn, Qt::LeftButton);
    // The list describes the latest run: the file name left by the receive is gone.
    EXPECT_EQ(recv.ListBox_FileList->count(), 0);
    recv.close();
    EXPECT_FALSE(fileText(env.path("Data/LOG/FTP_RECV/Log" + QDate::currentDate().toString("yyMMdd") + ".txt"))
                     .isEmpty());
}

TEST_F(ExchangeWindowTest, ARefusedLoginKeepsTheFilesAndSaysSo)
{
    const QString a = posted(1);
    writeSettings("wrong-one");
    TdlgFTPSend send(stk());
    send.timeoutSeconds = 10;
    ASSERT_TRUE(send.Prepare("T", "S01"));
    env.dialogs().answer(ui::Yes);
    QTest::mouseClick(send.bbtnSend, Qt::LeftButton);
    const QStringList lines = logLines(send.MemoLog);
    EXPECT_TRUE(lines.contains("Connecting > FTP " + server.host() + " -store1 [Error End]"));
    EXPECT_FALSE(env.dialogs().texts().contains("FtpSend [Done]"));
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Error);
    // After a failure the window stays on the log page, whereas a successful send goes back to the
    // list.
    EXPECT_EQ(send.pages->currentWidget(), send.pageLog);
    // The packed file remains in the working folder after the refused login; a send that succeeds
    // removes it.
    EXPECT_TRUE(QFile::exists(tpl + "/FTP_SEND/WinRAR/" + a + ".#DT"));
    EXPECT_FALSE(send.MemoLog->toPlainText().contains("wrong-one"));
}

// A password typed over a wrong one on the settings page is the one the send
// logs in with; the log never shows it.
TEST_F(ExchangeWindowTest, APasswordTypedOnTheSettingsPageLogsIn)
{
    const QString a = posted(1);
    writeSettings("wrong-one");
    TdlgFTPSend send(stk());
    send.timeoutSeconds = 10;
    ASSERT_TRUE(send.Prepare("T", "S01"));
    send.show();
    send.edtFtpPwd->setFocus();
    // Typing replaces the selected text. Without the selection the new password would be mixed
    // with the one loaded from the settings.
    send.edtFtpPwd->selectAll();
    QTest::keyClicks(send.edtFtpPwd, "pw#Secret");
    env.dialogs().answer(ui::Yes);
    // Moving the focus off the field ends the editing, as tabbing to the button would; Space then
    // presses the button.
    send.bbtnSend->setFocus();
    QTest::keyClick(send.bbtnSend, Qt::Key_Space);
    const QStringList lines = logLines(send.MemoLog);
    // Setup.ini was written with the wrong password, so a normal end shows that the typed one was
    // used.
    EXPECT_TRUE(lines.contains("Connecting > FTP " + server.host() + " -store1 [Normal End]"))
        << send.MemoLog->toPlainText().toStdString();
    EXPECT_FALSE(send.MemoLog->toPlainText().contains("pw#Secret"));
    EXPECT_FALSE(QFile::exists(tpl + "/FTP_SEND/WinRAR/" + a + ".#DT"));
}

// Esc, the close and a second click of every command fired while the send
// uploads, while the receive fetches and imports, and while Data In imports
// are refused; one file goes up and one document comes in each time, and
// both windows work on afterwards.
TEST_F(ExchangeWindowTest, SendAndReceiveRefuseEscCloseAndASecondClick)
{
    const QString a = posted(3);
    TdlgFTPSend send(stk());
    send.timeoutSeconds = 10;
    ASSERT_TRUE(send.Prepare("T", "S01"));
    send.show();
    send.ListViewFtpSend->topLevelItem(0)->setCheckState(0, Qt::Checked);
    env.dialogs().answer(ui::Yes);
    {
        // The probe has to exist before the click, since its attempts are made while the click is
        // still running.
        testsupport::RunProbe probe;
        QTest::mouseClick(send.bbtnSend, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().last(), "FtpSend [Done]");
    EXPECT_EQ(QDir(dir.filePath("server/FTP_SEND")).entryList({"*.#cg"}, QDir::Files).size(), 1);
    // One loading line shows that a repeated click did not start a second run.
    EXPECT_EQ(send.MemoLog->toPlainText().count("Loading... > " + a + ".#DT"), 1);
    EXPECT_TRUE(send.isVisible());
    for (QPushButton *b : {send.bbtnSend, send.bbtnLog, send.bbtnExtra, send.bbtnClose, send.btnTick,
                           send.btnUntick, send.bbtnSearch})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    send.close();

    DEFAULT_STORE = "HQ";
    env.dialogs().clear();
    TdlgFTPRecv recv(stk(), app(), "U9");
    recv.timeoutSeconds = 10;
    ASSERT_TRUE(recv.Prepare("T", "HQ"));
    recv.show();
    env.dialogs().answer(ui::Yes);
    {
        // at every pump: the import's steps after the transfer too
        testsupport::RunProbe probe;
        probe.atEveryPump();
        QTest::mouseClick(recv.bbtnRecv, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        // More than one pump shows that the probe really acted during the run and not just at its
        // start.
        EXPECT_GT(probe.pumps(), 1);
    }
    const QString imported = a.left(a.lastIndexOf('-')) + "-HQ";
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", imported), "H");
    // The pattern matches both the sent id and the imported one, so the right count is 2; a second
    // import under another id would make it 3.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_ID LIKE ?",
                         {a.left(a.lastIndexOf('-')) + "-%"}).toInt(), 2)
        << "the sent count and one import of it";
    EXPECT_EQ(recv.ListBox_FileList->count(), 1);
    EXPECT_TRUE(recv.isVisible());
    for (QPushButton *b : {recv.bbtnRecv, recv.bbtnDataIn, recv.bbtnLog, recv.bbtnClose})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();

    // "Data In" of the same file waiting again (its document gone): the same
    // refusals, one import
    const QString name = recv.ListBox_FileList->item(0)->text();
    const QString waiting = tpl + "/FTP_RECV/" + name;
    // The receive has moved the file to BKP. Copying it back makes it look newly arrived.
    ASSERT_TRUE(QFile::copy(tpl + "/FTP_RECV/BKP/" + name, waiting));
    // A table name cannot be a bound parameter, so it is put into the text while the id is bound.
    for (const char *table : {"STK_SLEDGER", "STK_MLEDGER"})
        db::exec(stk(), QString("DELETE FROM %1 WHERE S_ID = ?").arg(table), {imported});
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    {
        testsupport::RunProbe probe;
        probe.atEveryPump();
        QTest::mouseClick(recv.bbtnDataIn, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().filter("Are you sure want to [Data In]?").size(), 1);
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", imported), "H");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_ID LIKE ?",
                         {a.left(a.lastIndexOf('-')) + "-%"}).toInt(), 2);
    EXPECT_FALSE(QFile::exists(waiting)) << "imported once, then moved to the backup";
    // The log is kept across both runs in this window, so one loading line from each adds up to 2.
    EXPECT_EQ(recv.MemoLog->toPlainText().count("Loading... > " + name), 2) << "the receive's and Data In's";
    for (QPushButton *b : {recv.bbtnRecv, recv.bbtnDataIn, recv.bbtnLog, recv.bbtnClose})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    recv.close();
    EXPECT_FALSE(recv.isVisible());
}
