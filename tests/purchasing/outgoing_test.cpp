// Outgoing order files as Python's csv reads them, the upload against a
// real FTP server on the loopback address (passive and active) with its
// log, copies and stamps, and the store order tool's wizard.
#include "PurchaseFixture.h"

#include "purchasing/OutgoingOrders.h"
#include "purchasing/dlg_FTPExec.h"
#include "purchasing/dlg_OrderTool.h"
#include "platform/ini/IniFile.h"
#include "tests/support/FtpServer.h"
#include "tests/support/Races.h"
#include "tests/support/RunProbe.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

using namespace purchasing;

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so tests that
// care about a file's absence ask QFile::exists instead.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the content of an existing file. The ASSERT leaves only this helper, and the calling
// test runs on although it is marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The rows Python's csv module reads with the delimiter "|".
QJsonArray pythonCsv(const QString &path)
{
    // An independent reader checks the format, so a mistake shared by our writer and a reader of
    // our own could not hide. newline='' passes the line ends to the csv module unchanged, and the
    // rows come back as JSON on standard output.
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c", "import csv, json, sys\n"
                    "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=''), delimiter='|'))))\n",
              path});
    py.waitForFinished(60000);
    // A function that returns a value cannot use ASSERT, so a failed run is recorded here and the
    // caller goes on with an empty array.
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

} // namespace

// Prepares orders that meet the export's conditions, works out the file each should get, and
// supplies hooks that let an upload run without the dialog. Tests then break one condition at a
// time in the database.
class OutgoingTest : public PurchaseTest {
protected:
    // An order of SUP1 ready to send with that invoice number.
    QString readyOrder(const std::vector<double> &quantities, const QString &invoice = "INV1")
    {
        const QString id = orderWith(quantities);
        // Three things make an order eligible: this ready flag, an invoice number and a tracking
        // field that is still blank. The tests below take them away one by one.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_TOARSYS = 'T', S_INVOICENO = ?, S_REMARK = 'rush' WHERE S_ID = ?",
                 {invoice, id});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_INVOICENO = ? WHERE S_ID = ?", {invoice, id});
        return id;
    }
    QString refNo(const QString &id) { return header(id, "S_REFNO").toString().trimmed(); }
    // Works out the path from the header as it stands now. After a test changes S_REFNO, the same
    // order id leads to another file.
    QString fileOf(const QString &id)
    {
        return OutgoingFolder(env.appPath(), "U1") + "/" + OutgoingFileName("S01", refNo(id), "SUP1");
    }
    QString tracking(const QString &id) { return header(id, "S_TRACKING").toString(); }
    // The returned hooks keep a reference to the caller's list, which must outlive them. No wait
    // hook is set, so tests using these hooks set waitMs to 0 or add a wait of their own.
    FtpSendHooks hooks(QStringList &log)
    {
        FtpSendHooks h;
        h.log = [&log](const QString &t) { log << t; };
        h.stamp = [this](const QString &id) {
            // The fixed time makes the stamp predictable: 9 March 2026, 14:05:06 becomes "+SEND
            // 09-03-26 14:05:06".
            StampOrderSent(stk(), id, QDateTime(QDate(2026, 3, 9), QTime(14, 5, 6)));
            return QString();
        };
        return h;
    }
};

TEST_F(OutgoingTest, FilesHoldTheTitleAndFourteenValuesPerLine)
{
    // The only order here that meets every condition. Its two lines carry different quantities, so
    // the rows can be told apart.
    const QString a = readyOrder({3, 1.5});
    readyOrder({1}, "");                                  // no invoice number: not exported
    const QString erased = readyOrder({1});
    // An erased order keeps its ready flag and invoice number, so its header status alone must
    // keep it out.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'T' WHERE S_ID = ?", {erased});
    const QString sent = readyOrder({1});
    // A filled tracking field means the order has gone already, and the export must not send it
    // twice.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRACKING = '+SEND 01-03-26 10:00:00' WHERE S_ID = ?", {sent});
    orderWith({1});                                       // not ready to send
    const QString empty = readyOrder({});                 // no lines: no file

    const OutgoingRun run = WriteOutgoingFiles(stk(), env.appPath(), "U1");
    EXPECT_TRUE(run.error.isEmpty());
    EXPECT_TRUE(run.skipped.isEmpty());
    // An upload entry is the file path, a "|" and the order id. The upload needs the path to send
    // and the id to stamp.
    ASSERT_EQ(run.uploads, QStringList({fileOf(a) + "|" + a}));
    // The folder for the sent copies is made by the export, before any upload has run.
    EXPECT_TRUE(QDir(SentCopyFolder(env.appPath(), "U1")).exists());
    EXPECT_TRUE(QFileInfo(fileOf(a)).fileName().startsWith("PO-S01-" + refNo(a) + "-SUP1.dat"));
    EXPECT_FALSE(QFile::exists(fileOf(empty)));

    EXPECT_TRUE(readAll(fileOf(a)).startsWith(
        "S_ID|S_STORE|S_SUPPLIER|S_DATE|S_SEQNO|S_INVOICENO|S_PLUCODE|S_QTY|S_COST|S_COSTDISC|S_COSTTOTAL|S_REMARK|\r\n"));
    const QJsonArray rows = pythonCsv(fileOf(a));
    // One title row and one row for each of the two order lines.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray().size(), 13);   // twelve names, each followed by "|"
    const QString day = header(a, "S_DATE").toDate().toString(ShortDateFormat);
    // Fourteen values, each followed by "|", so the reader sees a fifteenth, empty field. The
    // values outnumber the twelve titles by two, because link code "1" and "P1-1" stand after the
    // item without a title. The amounts are quantity 3.00, cost 3.00, discount 0.00 and total
    // 9.00.
    const QStringList first = {a, "S01", "SUP1", day, "1", "INV1", "P1", "1", "P1-1", "3.00", "3.00", "0.00", "9.00",
                               "rush", ""};
    QStringList read;
    for (const QJsonValue &v : rows[1].toArray())
        read << v.toString();
    EXPECT_EQ(read, first);
    EXPECT_EQ(rows[2].toArray().size(), 15);
    // Index 9 is the quantity, counted from 0, and 1.5 is written with two decimals.
    EXPECT_EQ(rows[2].toArray()[9].toString(), "1.50");
}

TEST_F(OutgoingTest, AFileNameTakenInTheRunLeavesTheLaterOrderForTheNextRun)
{
    const QString a = readyOrder({1});
    const QString b = readyOrder({2});
    // From here on fileOf(a) and fileOf(b) give the same path, which is why the last check of this
    // test can expect b under a name that a used before.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = ? WHERE S_ID = ?", {refNo(a), b});   // same store key, number, supplier
    const OutgoingRun run = WriteOutgoingFiles(stk(), env.appPath(), "U1");
    EXPECT_EQ(run.uploads, QStringList({fileOf(a) + "|" + a}));
    ASSERT_EQ(run.skipped.size(), 1);
    EXPECT_TRUE(run.skipped[0].contains(b));
    EXPECT_TRUE(run.skipped[0].contains(QFileInfo(fileOf(a)).fileName()));
    // Field 0 of the first data row is the order id, so this shows that the file was not
    // overwritten with b's lines.
    EXPECT_EQ(pythonCsv(fileOf(a))[1].toArray()[0].toString(), a);   // the first order's file stands

    // the skipped one is named in the upload log, and written by the next run
    QStringList log;
    FtpSendSettings settings;
    settings.waitMs = 0;
    // The result is not checked, since no server is set. What counts is that the skipped orders
    // reach the log even then.
    RunFtpSend(settings, run.uploads, SentCopyFolder(env.appPath(), "U1"), run.skipped, hooks(log));
    EXPECT_TRUE(log.contains(run.skipped[0]));
    // A tracking value of 'x' is enough to take a out of the next run, so the export looks at
    // whether the field is filled and not for a proper stamp. That frees the file name for b.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRACKING = 'x' WHERE S_ID = ?", {a});
    EXPECT_EQ(WriteOutgoingFiles(stk(), env.appPath(), "U1").uploads, QStringList({fileOf(b) + "|" + b}));
}

TEST_F(OutgoingTest, AFolderThatCannotBeMadeStopsBeforeAnyFile)
{
    readyOrder({1});
    // A plain file in the place of the Data folder makes creating the folders below it fail.
    writeFile(env.path("Data"), "a file where the folder should be");
    try {
        WriteOutgoingFiles(stk(), env.appPath(), "U1");
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        // The message names the folder for the sent copies, with the platform's own separators, so
        // the user can see which path is blocked.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "Cannot create " + QDir::toNativeSeparators(SentCopyFolder(env.appPath(), "U1")));
    }
}

// The send stamp is one conditional write: an order erased, gone or stamped
// by another workstation since its file was chosen is left as it stands,
// and two workstations stamping one order at once stamp it once, the
// winner's stamp kept.
TEST_F(OutgoingTest, TheSendStampIsWrittenOnlyOnAnOrderStillWaitingToGo)
{
    // One order for each outcome: still waiting, erased and already sent. An id that does not
    // exist is tried as well, and only the first may be stamped.
    const QString waiting = readyOrder({1});
    const QString erased = readyOrder({1});
    const QString sent = readyOrder({1});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'T' WHERE S_ID = ?", {erased});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRACKING = '+SEND 01-03-26 10:00:00' WHERE S_ID = ?", {sent});
    const QDateTime now(QDate(2026, 3, 9), QTime(14, 5, 6));
    EXPECT_TRUE(StampOrderSent(stk(), waiting, now));
    EXPECT_FALSE(StampOrderSent(stk(), erased, now));
    EXPECT_FALSE(StampOrderSent(stk(), sent, now));
    EXPECT_FALSE(StampOrderSent(stk(), "S01-P-NOSUCHORDER", now));
    EXPECT_EQ(tracking(waiting), "+SEND 09-03-26 14:05:06");
    EXPECT_EQ(tracking(erased), "");
    // The refused call must leave the earlier stamp alone, not merely return false.
    EXPECT_EQ(tracking(sent), "+SEND 01-03-26 10:00:00");

    // A second connection to the same database file plays the other workstation.
    const db::Database other = db::connectDirect("CoStampOtherStk", env.dbFile("POSSTK"));
    // The two sides use times a minute apart, so the stored stamp shows whose write it was.
    const QDateTime later = now.addSecs(60);
    // How two writers interleave is a matter of luck, so the race is repeated forty times, each
    // round on a fresh order.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const QString id = readyOrder({1});
        bool mine = false, theirs = false;
        testsupport::together(testsupport::guarded("mine", [&] { mine = StampOrderSent(stk(), id, now); }),
                              testsupport::guarded("theirs", [&] { theirs = StampOrderSent(other, id, later); }));
        // Exactly one side may report success. Both true would mean a double stamp, both false an
        // order that was sent but never marked.
        EXPECT_NE(mine, theirs);
        EXPECT_EQ(tracking(id), SendStamp(mine ? now : later));
    }
    db::disconnect("CoStampOtherStk");
}

// The bool parameter selects passive or active mode. Each test gets its own server with a fresh
// root folder, and the settings to reach it with a good login.
class FtpUploadTest : public OutgoingTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        OutgoingTest::SetUp();
        root = env.path("ftproot");
        // A fatal failure in SetUp keeps the test body from running, so a server that does not
        // start gives one clear message instead of a chain of upload errors.
        if (!server.start(root, "buyer", "pw-Secret9"))
            GTEST_FAIL() << "FTP server (python3-pyftpdlib, scripts/deps) did not start: " << server.why().toStdString();
        settings.server = server.host();
        settings.user = "buyer";
        settings.password = "pw-Secret9";
        settings.passive = GetParam();
        // No pause between the steps, as nobody is there to read the log.
        settings.waitMs = 0;
        settings.timeoutSeconds = 10;
    }
    QString root;
    testsupport::FtpServer server;
    FtpSendSettings settings;
};

TEST_P(FtpUploadTest, SentFilesAreUploadedCopiedDeletedAndStamped)
{
    const QString a = readyOrder({1});
    const QString b = readyOrder({2, 3});
    const QString c = readyOrder({4});
    const OutgoingRun run = WriteOutgoingFiles(stk(), env.appPath(), "U1");
    ASSERT_EQ(run.uploads.size(), 3);
    const QByteArray bytesB = readAll(fileOf(b)), bytesC = readAll(fileOf(c));
    // The file goes after the entries were collected, so the upload meets an entry with nothing
    // behind it.
    QFile::remove(fileOf(a));   // deleted meanwhile
    // the remote folder exists already and holds an older file of c
    QDir().mkpath(root + "/Kivo_doc/All_doc");
    // The old remote content is longer than many a short text on purpose of the check: were it not
    // cut off on overwriting, its tail could remain and the comparison below would fail.
    writeFile(root + "/Kivo_doc/All_doc/" + QFileInfo(fileOf(c)).fileName(), "older and longer content");
    // a copy of b from an earlier run stays
    const QString copies = SentCopyFolder(env.appPath(), "U1");
    writeFile(copies + "/" + QFileInfo(fileOf(b)).fileName(), "earlier copy");

    QStringList log;
    // The run counts as successful although a's file is missing. A missing file is logged but is
    // not an upload error.
    EXPECT_TRUE(RunFtpSend(settings, run.uploads, copies, {}, hooks(log)));
    const QString nameA = QFileInfo(fileOf(a)).fileName(), nameB = QFileInfo(fileOf(b)).fileName(),
                  nameC = QFileInfo(fileOf(c)).fileName();
    // The whole log is compared, so its wording and order are fixed. Each file that goes out gives
    // three lines: start, deletion of the local file and end. The missing one has "[.dat Not
    // Found]" in place of the deletion.
    EXPECT_EQ(log, QStringList({"FTP_Send    >", "FTP server  > " + server.host() + (GetParam() ? " -Passive" : ""),
                                "Connecting > " + server.host() + " -buyer",
                                "uploading. > " + nameA, "Uploading. >  [.dat Not Found]",
                                "Uploading. > " + nameA + " [Normal End]",
                                "uploading. > " + nameB, "   delete. > " + nameB,
                                "Uploading. > " + nameB + " [Normal End]",
                                "uploading. > " + nameC, "   delete. > " + nameC,
                                "Uploading. > " + nameC + " [Normal End]", "FTP_Send - Normal End"}));
    EXPECT_EQ(readAll(root + "/Kivo_doc/All_doc/" + nameB), bytesB);
    EXPECT_EQ(readAll(root + "/Kivo_doc/All_doc/" + nameC), bytesC);   // overwritten
    // An existing copy wins over the new file, whereas c, which had no copy, gets one with the
    // bytes that were sent.
    EXPECT_EQ(readAll(copies + "/" + nameB), QByteArray("earlier copy"));
    EXPECT_EQ(readAll(copies + "/" + nameC), bytesC);
    EXPECT_FALSE(QFile::exists(fileOf(b)));
    EXPECT_FALSE(QFile::exists(fileOf(c)));
    // Without a stamp the order still counts as waiting, and this is what lets the next run write
    // its file again.
    EXPECT_EQ(tracking(a), "");
    EXPECT_EQ(tracking(b), "+SEND 09-03-26 14:05:06");
    EXPECT_EQ(tracking(c), "+SEND 09-03-26 14:05:06");
    EXPECT_FALSE(log.join('\n').contains("pw-Secret9"));
    // the next run writes only the order whose file had gone
    EXPECT_EQ(WriteOutgoingFiles(stk(), env.appPath(), "U1").uploads, QStringList({fileOf(a) + "|" + a}));
}

TEST_P(FtpUploadTest, ARefusedLoginABlankServerAndAFailedUploadLeaveOrdersUnsent)
{
    const QString a = readyOrder({1});
    // These entries serve all three attempts. The first two must leave the file on disk, because
    // the third expects a failed upload and not a missing file.
    const QStringList entries = WriteOutgoingFiles(stk(), env.appPath(), "U1").uploads;
    QStringList log;
    FtpSendSettings wrong = settings;
    wrong.password = "not-the-password";
    EXPECT_FALSE(RunFtpSend(wrong, entries, SentCopyFolder(env.appPath(), "U1"), {}, hooks(log)));
    // Only the first four lines are fixed: the attempt is announced with server and user, and the
    // failed connection is closed off with "[Error End]".
    EXPECT_EQ(log.mid(0, 4), QStringList({"FTP_Send    >",
                                          "FTP server  > " + server.host() + (GetParam() ? " -Passive" : ""),
                                          "Connecting > " + server.host() + " -buyer",
                                          "Connecting > FTP " + server.host() + " -buyer [Error End]"}));
    EXPECT_FALSE(log.join('\n').contains("not-the-password"));
    EXPECT_EQ(tracking(a), "");

    log.clear();
    FtpSendSettings blank = settings;
    blank.server = "";
    QList<int> waits;
    FtpSendHooks h = hooks(log);
    // The hook notes the pause instead of sleeping, so the 3000 ms can be checked without costing
    // the test any time.
    h.wait = [&](int ms) { waits << ms; };
    blank.waitMs = 3000;
    EXPECT_FALSE(RunFtpSend(blank, entries, SentCopyFolder(env.appPath(), "U1"), {}, h));
    // With a blank server name the run ends before it tries to connect, so no "Connecting" line
    // appears.
    EXPECT_EQ(log, QStringList({"FTP_Send    >", "FTP server  > " + QString(GetParam() ? " -Passive" : ""),
                                "FTP server  < ftp_host < Error_End"}));
    EXPECT_EQ(waits, QList<int>({3000}));

    // a server that takes no files: the upload fails, the file goes, the order stays unsent
    testsupport::FtpServer readOnly;
    // In pyftpdlib's permission letters "elr" allows changing folder, listing and reading, but no
    // storing and no making of folders.
    ASSERT_TRUE(readOnly.start(env.path("roroot"), "buyer", "pw-Secret9", "elr"));
    // This user could not create the remote folder, so it has to be there for the run to get as
    // far as the upload itself.
    QDir().mkpath(env.path("roroot/Kivo_doc/All_doc"));
    FtpSendSettings ro = settings;
    ro.server = readOnly.host();
    log.clear();
    EXPECT_FALSE(RunFtpSend(ro, entries, SentCopyFolder(env.appPath(), "U1"), {}, hooks(log)));
    EXPECT_TRUE(log.contains("Uploading. > " + QFileInfo(fileOf(a)).fileName() + " [Error End]"));
    EXPECT_FALSE(log.contains("FTP_Send - Normal End"));
    // The local file is removed even after a failed upload. Nothing is lost, because the unstamped
    // order is picked up again by a later export.
    EXPECT_FALSE(QFile::exists(fileOf(a)));
    EXPECT_EQ(tracking(a), "");
}

TEST_P(FtpUploadTest, TheDialogRunsTheUploadOffItsThreadAndLogsWithTimes)
{
    const QString a = readyOrder({1});
    const OutgoingRun run = WriteOutgoingFiles(stk(), env.appPath(), "U1");
    {
        // The block ends the life of this IniFile before the dialog opens the same file.
        ini::IniFile setup(SetupIni());
        setup.writeString("GENERAL", "FTPSEND_SERVER", settings.server);
        setup.writeString("GENERAL", "FTPSEND_USER", "buyer");
        setup.writeString("GENERAL", "FTPSEND_PWD", "pw-Secret9");
        setup.writeString("GENERAL", "FTPSEND_PASSIVE", GetParam() ? "T" : "F");
    }
    TdlgFTPExec dialog(stk(), SetupIni(), SentCopyFolder(env.appPath(), "U1"));
    // The settings are there right after construction, so a test can still change them before
    // SendFiles, as the next lines do with the pause.
    EXPECT_EQ(dialog.Settings.passive, GetParam());
    EXPECT_EQ(dialog.Settings.password, "pw-Secret9");
    dialog.Settings.waitMs = 0;
    // The upload works on another thread, yet SendFiles comes back only when it has ended, so the
    // results can be checked straight away.
    dialog.SendFiles(run.uploads);
    EXPECT_TRUE(dialog.NormalEnd) << dialog.MemoLog->toPlainText().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    const QStringList lines = dialog.MemoLog->toPlainText().split('\n');
    // Three opening lines, three for the one file and the closing line make seven.
    ASSERT_EQ(lines.size(), 7);
    const QRegularExpression timed("^\\d\\d:\\d\\d:\\d\\d > ");
    for (const QString &line : lines)
        EXPECT_TRUE(timed.match(line).hasMatch()) << line.toStdString();
    // The time "hh:mm:ss" takes eight characters and " > " three, so the text begins at position
    // 11.
    EXPECT_EQ(lines.last().mid(11), "FTP_Send - Normal End");
    EXPECT_FALSE(dialog.MemoLog->toPlainText().contains("pw-Secret9"));
    // The dialog stamps with the real clock, so only the beginning of the stamp is known.
    EXPECT_TRUE(tracking(a).startsWith("+SEND "));
    EXPECT_TRUE(QFile::exists(root + "/Kivo_doc/All_doc/" + QFileInfo(fileOf(a)).fileName()));
}

// Esc and the close fired while the upload is waited for (a timer of the
// wait's own loop) are refused: the dialog lives until the upload ends, the
// order is stamped once, and then the dialog closes as it does.
TEST_P(FtpUploadTest, TheWaitRefusesEscAndTheClose)
{
    const QString a = readyOrder({1});
    const OutgoingRun run = WriteOutgoingFiles(stk(), env.appPath(), "U1");
    {
        ini::IniFile setup(SetupIni());
        setup.writeString("GENERAL", "FTPSEND_SERVER", settings.server);
        setup.writeString("GENERAL", "FTPSEND_USER", "buyer");
        setup.writeString("GENERAL", "FTPSEND_PWD", "pw-Secret9");
        setup.writeString("GENERAL", "FTPSEND_PASSIVE", GetParam() ? "T" : "F");
    }
    TdlgFTPExec dialog(stk(), SetupIni(), SentCopyFolder(env.appPath(), "U1"));
    dialog.Settings.waitMs = 0;
    {
        // The probe is confined to this block, so it covers the run and nothing after it.
        testsupport::RunProbe probe;
        // the upload stamps the order through the window's thread, so the
        // wait is under way when this timer fires
        QTimer::singleShot(0, &dialog, [&dialog] { ui::pumpUnderRun(&dialog); });
        dialog.SendFiles(run.uploads);
        probe.expectRefused(env.dialogs());
        // Makes sure that the window which was asked to close was this dialog and not some other
        // one.
        EXPECT_EQ(probe.window(), &dialog);
    }
    EXPECT_TRUE(dialog.NormalEnd) << dialog.MemoLog->toPlainText().toStdString();
    // A second closing line would mean that the attempts to close had led to another run.
    EXPECT_EQ(dialog.MemoLog->toPlainText().count("FTP_Send - Normal End"), 1);
    EXPECT_TRUE(tracking(a).startsWith("+SEND "));
    EXPECT_TRUE(QFile::exists(root + "/Kivo_doc/All_doc/" + QFileInfo(fileOf(a)).fileName()));
    EXPECT_FALSE(dialog.isVisible()) << "closed by the run's end";
}

// Runs each of the FTP tests once per mode and puts Passive or Active into the test name, so a
// failure shows its mode at once.
INSTANTIATE_TEST_SUITE_P(Modes, FtpUploadTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Passive" : "Active"; });

TEST_F(OutgoingTest, OutGoingPoAsksFirst)
{
    readyOrder({1});
    // The answer has to be laid ready before the click, because the question is asked inside the
    // call.
    env.dialogs().answer(ui::No);
    EXPECT_FALSE(btnOutgoingPOClick(stk(), env.appPath(), "U1", SetupIni()));
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to send Out-going PO ?");
    // Not even the folder may exist, which shows that the question comes before any file work.
    EXPECT_FALSE(QDir(OutgoingFolder(env.appPath(), "U1")).exists());
}

// ---- the store order tool ------------------------------------------------------

class OrderToolTest : public PurchaseTest {
protected:
    // Adds a store with a region, the value by which the wizard can tick stores in one go.
    void addStore(const QString &code, const QString &region)
    {
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE, M_REGION) VALUES (?, ?, 'P1', 'F', 'F', '', ?)",
                 {code, "Store " + code, region});
    }
    QString ticks(TdlgOrderTool &d) { return d.TickedStores().join(','); }
    // Puts four enabled states into one string, in the order cxButton4 (back), cxButton5 (next),
    // cxButton6 and Button1 (stop). "0111" means that only going back is disabled.
    QString buttons(TdlgOrderTool &d)
    {
        return QString("%1%2%3%4").arg(d.cxButton4->isEnabled()).arg(d.cxButton5->isEnabled())
            .arg(d.cxButton6->isEnabled()).arg(d.Button1->isEnabled());
    }
};

TEST_F(OrderToolTest, TheWizardPicksStoresChecksTheTemplateAndStartsAnEmptyJob)
{
    // Two stores in NORTH and one in SOUTH, next to S01, so ticking by region must pick some
    // stores and leave others.
    addStore("S02", "NORTH");
    addStore("S03", "SOUTH");
    addStore("S04", "NORTH");
    db::exec(sys(), "INSERT INTO MAS_REGION (M_CODE, M_DESC) VALUES ('NORTH', 'North')");
    db::exec(sys(), "INSERT INTO MAS_REGION (M_CODE, M_DESC) VALUES ('SOUTH', 'South')");
    const QString pda = env.path("pda");
    QDir().mkpath(pda);
    // DEFAULT_TARGET names the section to use, and DESTINATION_DIR in that section becomes the
    // folder the wizard starts with.
    writeFile(env.path("PdaPalm.ini"), ("[GENERAL]\r\nDEFAULT_TARGET=PALM1\r\n[PALM1]\r\nDESTINATION_DIR=" + pda + "\r\n").toUtf8());

    // Stores, regions and the ini file are in place before this, because the list and the folder
    // are already filled after construction.
    TdlgOrderTool tool(sys(), env.appPath());
    EXPECT_EQ(tool.ListViewStore->topLevelItemCount(), 4);
    EXPECT_EQ(tool.ListViewStore->topLevelItem(1)->text(2), "NORTH");
    EXPECT_EQ(tool.DirectoryEdit2->text(), pda);
    EXPECT_EQ(tool.CurrentPage(), 1);
    EXPECT_EQ(buttons(tool), "0111");

    // A refused step leaves the page number and the buttons as they were.
    tool.cxButton5Click();   // nothing ticked
    EXPECT_EQ(env.dialogs().last(), "Please tick a store !");
    EXPECT_EQ(tool.CurrentPage(), 1);
    EXPECT_FALSE(tool.cxButton4->isEnabled());

    tool.cxButton3Click();   // an empty region box ticks nothing
    EXPECT_EQ(ticks(tool), "");
    // A region that no store has ticks nothing, just like an empty box.
    tool.wwDBLookupCombo1->setEditText("EAST");
    tool.cxButton3Click();
    EXPECT_EQ(ticks(tool), "");
    tool.wwDBLookupCombo1->setEditText("NORTH");
    tool.cxButton3Click();
    EXPECT_EQ(ticks(tool), "S02,S04");
    tool.cxButton1Click();
    EXPECT_EQ(ticks(tool), "S01,S02,S03,S04");
    tool.cxButton2Click();
    EXPECT_EQ(ticks(tool), "");
    // Rows count from 0 and follow the store codes, so this is S03. One tick made by hand is
    // enough to move on.
    tool.ListViewStore->topLevelItem(2)->setCheckState(0, Qt::Checked);

    tool.cxButton5Click();
    EXPECT_EQ(tool.CurrentPage(), 2);
    // Tabs count from 0 and pages from 1, so page 2 is tab 1. The page left behind is hidden, and
    // the user cannot jump between steps.
    EXPECT_TRUE(tool.PageControl->isTabVisible(1));
    EXPECT_FALSE(tool.PageControl->isTabVisible(0));
    // A different .dbf in the folder must not satisfy the check, which asks for Template.dbf by
    // name.
    writeFile(pda + "/Other.dbf", "x");
    tool.cxButton5Click();   // no Template.dbf
    EXPECT_EQ(env.dialogs().last(), "File not found !\n\r" + pda + "\\Template.dbf");
    EXPECT_EQ(tool.CurrentPage(), 2);
    EXPECT_TRUE(tool.cxButton4->isEnabled());
    // One byte is enough to pass, so the wizard looks only for the file's presence and not at its
    // content.
    writeFile(pda + "/Template.dbf", "x");
    tool.cxButton5Click();
    EXPECT_EQ(tool.CurrentPage(), 3);

    tool.Memo1->setPlainText("old");
    // Emptied so that the list compared below holds only what the start itself brings up.
    env.dialogs().clear();
    tool.cxButton5Click();   // the start
    EXPECT_EQ(tool.CurrentPage(), 4);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Start JOB"}));
    EXPECT_EQ(tool.Memo1->toPlainText(), "");
    EXPECT_FALSE(tool.StopRequested);
    // While the job counts as running, only back and stop are enabled.
    EXPECT_EQ(buttons(tool), "1001");
    tool.Button1Click();
    EXPECT_TRUE(tool.StopRequested);
    // Stopping sets the flag and turns the buttons round: next and cxButton6 come back, and stop
    // goes off until another start.
    EXPECT_EQ(buttons(tool), "1110");
    tool.cxButton4Click();
    EXPECT_EQ(tool.CurrentPage(), 3);
    tool.cxButton5Click();   // a new start can be stopped again
    EXPECT_EQ(buttons(tool), "1001");
    tool.Button1Click();
    // Leads from page 4 back to the first, one page per click.
    for (int page : {3, 2, 1}) {
        tool.cxButton4Click();
        EXPECT_EQ(tool.CurrentPage(), page);
    }
    // Differs from the "0111" at the beginning in the last digit: after a stop, Button1 stays off
    // even on page 1.
    EXPECT_EQ(buttons(tool), "0110");
}

TEST_F(OrderToolTest, WithoutPdaPalmIniOrItsTargetTheFolderStartsEmpty)
{
    EXPECT_EQ(HandheldTemplateFolder(env.appPath()), "");
    // The section and its folder exist, but without DEFAULT_TARGET nothing points to them, so the
    // result is still empty.
    writeFile(env.path("PdaPalm.ini"), "[GENERAL]\r\n[PALM1]\r\nDESTINATION_DIR=C:\\PDA\r\n");
    EXPECT_EQ(HandheldTemplateFolder(env.appPath()), "");
    writeFile(env.path("PdaPalm.ini"), "[GENERAL]\r\nDEFAULT_TARGET=PALM1\r\n[PALM1]\r\nDESTINATION_DIR=C:\\PDA\r\n");
    // The folder comes back as written in the file, and it need not exist on this machine.
    EXPECT_EQ(HandheldTemplateFolder(env.appPath()), "C:\\PDA");
    db::exec(sys(), "DELETE FROM MAS_STORE");
    TdlgOrderTool tool(sys(), env.appPath());
    EXPECT_EQ(tool.ListViewStore->topLevelItemCount(), 0);
    // Ticking all in an empty list ticks nothing, so the next step meets the same refusal as a
    // list with no ticks.
    tool.cxButton1Click();
    tool.cxButton5Click();
    EXPECT_EQ(env.dialogs().last(), "Please tick a store !");
}
