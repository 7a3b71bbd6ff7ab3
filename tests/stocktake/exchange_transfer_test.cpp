// The store exchange end to end on files, a local FTP server and real
// databases: stock takes written into exchange files (read back by Python's
// dbf), packed, uploaded, fetched, unpacked and imported at head office.
#include "StockTakeFixture.h"
#include "stocktake/StoreExchangeRun.h"
#include "platform/files/DbfTable.h"
#include "platform/files/ZipArchive.h"
#include "tests/support/FtpServer.h"
#include "tests/support/HandheldDbf.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace stocktake;

namespace {

// Plays both ends of the exchange on one machine: documents are written into copies of a template
// table, RunSend packs and uploads them, and RunReceive with ImportReceivedFile brings them back
// into the same stock database under store HQ. The fixture keeps the server, store and head office
// folders side by side in one temporary folder. A test calls storeFolder first, because writing,
// sending and receiving all work in the folders it makes. This field list describes those
// templates; tests append PLULINKID when the item key should travel.
const QString kExchangeFields = QString(handheld_dbf::kHandheldFields) + "; STORE C(6); SHELF C(6); FILENAME C(10)";

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The bool parameter is the FTP mode, true for passive, so each test of this fixture runs once per
// mode.
class ExchangeTransferTest : public StockTakeTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the addItem calls below need its databases. A fatal
        // failure in SetUp keeps the test body from running, so no test goes on without a server.
        StockTakeTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        if (!server.start(dir.filePath("server"), "store1", "pw#Secret"))
            GTEST_FAIL() << "FTP server did not start: " << server.why().toStdString();
        addItem("P1", "N", 2.0);
        addItem("P2", "N", 1.0);
    }
    // The password can be replaced so that a test can provoke a failed login; the user and the
    // folder stay the same.
    ExchangeSettings settings(const QString &tpl, const QString &password = "pw#Secret") const
    {
        ExchangeSettings s;
        s.server = server.host();
        s.user = "store1";
        s.password = password;
        s.folder = "FTP_SEND";
        s.passive = GetParam();
        s.templateFolder = tpl;
        return s;
    }
    // A store's template folder with its Template.dbf and the send folders.
    QString storeFolder(const QString &name, const QString &fields)
    {
        // Each name gives two folders: the name itself for the template and the exchange folders,
        // and the name with -app for the application path used by the send and receive jobs.
        const QString tpl = dir.filePath(name);
        QDir().mkpath(tpl);
        handheld_dbf::makeTable(tpl + "/Template.dbf", {}, fields);
        // MakeExchangeFolders reports success as an empty text. EXPECT is used because ASSERT
        // returns without a value, which a function returning QString does not allow.
        EXPECT_EQ(MakeExchangeFolders(dir.filePath(name + "-app"), tpl, "FTP_SEND"), "");
        EXPECT_EQ(MakeExchangeFolders(dir.filePath(name + "-app"), tpl, "FTP_RECV"), "");
        return tpl;
    }
    // Reads the document back from the database and writes it into the WinRAR folder, from which
    // the next send packs its archive. ReadDocumentLines also fills the remark, so it must run
    // before the write. The result is the path of the new table.
    QString writeFile(const QString &tpl, const QString &sid)
    {
        QString remark;
        const auto lines = ReadDocumentLines(stk(), sid, &remark);
        return WriteExchangeFile(tpl, tpl + "/FTP_SEND/WinRAR", sid, "T", remark, lines, 3);
    }
    // The application path is fixed to store-app, so the template folder has to come from
    // storeFolder("store", ...). The log is added to and not cleared here; a test that compares it
    // after a second send must clear it first.
    SendResult send(const QString &tpl, const QDateTime &when, const QString &password = "pw#Secret")
    {
        SendJob job;
        job.settings = settings(tpl, password);
        job.appPath = dir.filePath("store-app");
        job.store = "S01";
        job.letter = "T";
        job.now = when;
        job.timeoutSeconds = 10;
        return RunSend(job, [this](const QString &t) { log << t; });
    }
    // The head office's import, its log lines into `log`.
    ImportContext headOffice(QStringList &log)
    {
        // The log function keeps a reference to the caller's list, so the list must outlive the
        // context. User and clock are left unset; a test that needs them sets them itself.
        ImportContext ctx;
        ctx.stk = stk();
        ctx.app = app();
        ctx.defaultStore = "HQ";
        ctx.log = [&log](const QString &t, bool) { log << t; };
        return ctx;
    }
    QTemporaryDir dir;
    testsupport::FtpServer server;
    QStringList log;
};

TEST_P(ExchangeTransferTest, ExchangeFilesCarryTheTemplatesFormat)
{
    const QString sid = document({line("P1", 2.5), line("P2", 3.5)}, "SHELF A");
    const QString empty = document({}, "EMPTY");
    // a template with a whole-number QUANTITY and no item key
    const QString whole = storeFolder("whole", kExchangeFields.section(';', 0, 0) + "; QUANTITY N(10,0);"
                                                   + kExchangeFields.section(';', 2));
    // Kept to show below that records go into a copy and the template stays byte for byte the
    // same.
    const QByteArray templateBefore = fileBytes(whole + "/Template.dbf");
    const QJsonArray a = handheld_dbf::readTable(writeFile(whole, sid));
    ASSERT_EQ(a.size(), 2);
    const auto A = [&a](int i) { return a.at(i).toObject(); };
    EXPECT_EQ(A(0)["CODE"].toString(), "P1");
    EXPECT_DOUBLE_EQ(A(0)["QUANTITY"].toDouble(), 2);   // halves to the even number
    EXPECT_DOUBLE_EQ(A(1)["QUANTITY"].toDouble(), 4);
    EXPECT_EQ(A(0)["UPDATED"].toString(), "V");
    EXPECT_EQ(A(0)["DESCRIP"].toString(), "SHELF A");
    EXPECT_EQ(A(1)["DESCRIP"].toString(), "SHELF A");
    EXPECT_EQ(A(0)["STORE"].toString(), "S01");
    // SHELF carries the line number, while the shelf's text travels as the remark in DESCRIP.
    EXPECT_EQ(A(0)["SHELF"].toString(), "1");
    EXPECT_EQ(A(1)["SHELF"].toString(), "2");
    // Despite its name, FILENAME carries the document's date as day/month/year, which fills its
    // ten characters exactly.
    EXPECT_EQ(A(0)["FILENAME"].toString(), "14/03/2026");
    // The template decides what is carried: a field it lacks is left out, not added.
    EXPECT_FALSE(A(0).contains("PLULINKID"));
    EXPECT_EQ(fileBytes(whole + "/Template.dbf"), templateBefore);

    // with two decimals and the item key: 2.5 stays 2.5 and the key travels
    const QString keyed = storeFolder("keyed", kExchangeFields + "; PLULINKID C(56)");
    const QJsonArray b = handheld_dbf::readTable(writeFile(keyed, sid));
    ASSERT_EQ(b.size(), 2);
    const auto B = [&b](int i) { return b.at(i).toObject(); };
    EXPECT_DOUBLE_EQ(B(0)["QUANTITY"].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(B(1)["QUANTITY"].toDouble(), 3.5);
    EXPECT_EQ(B(0)["PLULINKID"].toString(), "P1-1");
    // a key field too narrow for an item key is left alone
    const QString narrow = storeFolder("narrow", kExchangeFields + "; PLULINKID C(20)");
    // The width of the field decides, not the value: P1-1 would fit into 20 characters but is
    // still not written, so a longer key can never arrive cut short.
    EXPECT_EQ(handheld_dbf::readTable(writeFile(narrow, sid)).at(0).toObject()["PLULINKID"].toString(), "");

    // a document without lines: a file without records
    EXPECT_EQ(handheld_dbf::readTable(writeFile(keyed, empty)).size(), 0);
    // a template without the exchange fields is refused naming the field
    const QString plain = storeFolder("plain", handheld_dbf::kHandheldFields);
    try {
        writeFile(plain, sid);
        // Reached only if the write did not throw; without it a template that was wrongly accepted
        // would pass the test.
        ADD_FAILURE() << "no error";
    } catch (const files::DbfError &e) {
        EXPECT_TRUE(e.text().contains("STORE")) << e.text().toStdString();
    }
}

TEST_P(ExchangeTransferTest, SendUploadsTheArchiveAndHeadOfficeImportsItOnce)
{
    const QString tpl = storeFolder("store", kExchangeFields + "; PLULINKID C(56)");
    const QString one = document({line("P1", 2.5), line("P2", 4)}, "SHELF A");
    const QString two = document({}, "EMPTY");
    writeFile(tpl, one);
    writeFile(tpl, two);
    const QDateTime when(QDate(2026, 3, 14), QTime(10, 30));
    SendResult sent = send(tpl, when);
    ASSERT_TRUE(sent.delivered) << sent.error.toStdString() << log.join('\n').toStdString();
    EXPECT_EQ(sent.archiveName, "S01-T-2603141030-S01.#cg");
    EXPECT_EQ(log, QStringList({"Connecting > FTP " + server.host() + " -store1",
                                "Connecting > FTP " + server.host() + " -store1 [Normal End]",
                                "Uploading. > S01-T-2603141030-S01.#cg",
                                "Uploading. > S01-T-2603141030-S01.#cg [Normal End]"}));
    const QString remote = dir.filePath("server/FTP_SEND/S01-T-2603141030-S01.#cg");
    // The archive is read straight from the server's folder on disk, independent of the FTP code
    // under test. The names are compared as sets because their order in the archive does not
    // matter.
    const auto names = files::ZipEntryNames(remote);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), QSet<QString>({one + ".#DT", two + ".#DT"}));
    // the local archive is gone, the exchange files moved to the backup folder
    EXPECT_FALSE(QFile::exists(tpl + "/FTP_SEND/S01-T-2603141030-S01.#cg"));
    EXPECT_TRUE(QDir(tpl + "/FTP_SEND/WinRAR").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(tpl + "/FTP_SEND/BKP/" + one + ".#DT"));
    // The password has to stand in the script file checked below, but must not reach the log.
    EXPECT_FALSE(log.join('\n').contains("pw#Secret"));
    // the script files are written, never run
    EXPECT_TRUE(fileBytes(dir.filePath("store-app/Ftp_SEND.txt")).startsWith("store1\r\npw#Secret\r\nlcd "));
    EXPECT_EQ(fileBytes(dir.filePath("store-app/Ftp_Run.bat")), "ftp -s:Ftp_SEND.txt " + server.host().toUtf8()
                                                                    + "\r\nexit\r\n");

    // a second send in the same minute takes the next minute's name
    const QByteArray first = fileBytes(remote);
    // The first send moved this file to the backup folder, so it is written again. Its second move
    // meets a file of the same name there and must still work.
    writeFile(tpl, one);
    log.clear();
    // 10:30:20 still falls in the minute of the first archive, so 2603141030 is taken on the
    // server and the name moves to 2603141031.
    sent = send(tpl, when.addSecs(20));
    ASSERT_TRUE(sent.delivered);
    EXPECT_EQ(sent.archiveName, "S01-T-2603141031-S01.#cg");
    EXPECT_EQ(fileBytes(remote), first);

    // head office: fetches both, imports the documents once, backs every file up
    DEFAULT_STORE = "HQ";
    // The head office has its own template and folders, so nothing can reach it except through the
    // server.
    const QString hq = storeFolder("hq", kExchangeFields + "; PLULINKID C(56)");
    ReceiveJob job;
    job.settings = settings(hq);
    job.appPath = dir.filePath("hq-app");
    job.letter = "T";
    job.timeoutSeconds = 10;
    QStringList rlog;
    const auto logTo = [&rlog](const QString &t) { rlog << t; };
    const ReceiveResult got = RunReceive(job, logTo);
    ASSERT_TRUE(got.connected) << got.error.toStdString();
    EXPECT_EQ(got.fetched.size(), 2);
    EXPECT_TRUE(QDir(dir.filePath("server/FTP_SEND")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(hq + "/FTP_RECV/BKP").entryList({"*.#cg"}, QDir::Files).size(), 2);
    EXPECT_TRUE(QDir(hq + "/FTP_RECV/WinRAR").entryList(QDir::Files).isEmpty());
    const QStringList waiting = ReceivedFiles(hq, "T");
    // The first archive holds both documents and the second holds the first one again, so three
    // entries leave two files.
    EXPECT_EQ(waiting.size(), 2);   // the same file twice in two archives lands once
    ImportContext ctx = headOffice(rlog);
    ctx.userCode = "U1";
    for (const QString &name : waiting)
        ImportReceivedFile(ctx, hq, "T", name);
    // Replaces the last part of the id with HQ. This is also what lets the original and its import
    // live side by side in the one test database.
    const QString imported = one.left(one.lastIndexOf('-')) + "-HQ";
    // 2.5 + 4 = 6.5, so the decimals survived the whole way through the table, the archive and the
    // import.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {imported}).toDouble(), 6.5);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {imported}).toString(), "H");
    EXPECT_TRUE(ReceivedFiles(hq, "T").isEmpty());
    EXPECT_EQ(QDir(hq + "/FTP_RECV/BKP").entryList({"*.#DT"}, QDir::Files).size(), 2);

    // a later receive finds nothing new: the archives are not unpacked again
    rlog.clear();
    // The fetched archives now lie in the backup folder and no longer in WinRAR, and the server is
    // empty, so there is nothing to fetch or to unpack.
    EXPECT_TRUE(RunReceive(job, logTo).fetched.isEmpty());
    EXPECT_TRUE(ReceivedFiles(hq, "T").isEmpty());
    EXPECT_FALSE(rlog.join('\n').contains("pw#Secret"));
}

TEST_P(ExchangeTransferTest, AFailedSendKeepsEverythingForTheNextOne)
{
    const QString tpl = storeFolder("store", kExchangeFields);
    const QString one = document({line("P1", 1)});
    writeFile(tpl, one);
    const QDateTime when(QDate(2026, 3, 14), QTime(10, 30));
    SendResult sent = send(tpl, when, "wrong");
    EXPECT_FALSE(sent.delivered);
    EXPECT_FALSE(sent.error.isEmpty());
    // The failed login ends the run: a Disconnect line follows and no upload is tried.
    EXPECT_EQ(log, QStringList({"Connecting > FTP " + server.host() + " -store1",
                                "Connecting > FTP " + server.host() + " -store1 [Error End]",
                                "Disconnect > FTP " + server.host() + " -store1 [Error End]"}));
    // The file stays where the next send looks for it, so nothing has to be exported again after a
    // failure.
    EXPECT_TRUE(QFile::exists(tpl + "/FTP_SEND/WinRAR/" + one + ".#DT"));
    EXPECT_FALSE(sent.error.contains("wrong"));

    // a server that refuses the upload (no write right): failure, files kept
    testsupport::FtpServer readOnly;
    // The login still works with these rights, so the failure comes at the upload and not at the
    // connection as in the first half.
    ASSERT_TRUE(readOnly.start(dir.filePath("ro"), "store1", "pw#Secret", "elr"));
    // Made directly on disk, because this login has no right to create the folder on the server.
    QDir().mkpath(dir.filePath("ro/FTP_SEND"));
    SendJob job;
    job.settings = settings(tpl);
    job.settings.server = readOnly.host();
    job.appPath = dir.filePath("store-app");
    job.store = "S01";
    job.letter = "T";
    job.now = when;
    job.timeoutSeconds = 10;
    log.clear();
    sent = RunSend(job, [this](const QString &t) { log << t; });
    EXPECT_FALSE(sent.delivered);
    EXPECT_TRUE(log.contains("Uploading. > S01-T-2603141030-S01.#cg [Error End]")) << log.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(tpl + "/FTP_SEND/WinRAR/" + one + ".#DT"));
    // Files may move to the backup folder only after a finished upload; moved earlier, they would
    // be missing from the next send.
    EXPECT_TRUE(QDir(tpl + "/FTP_SEND/BKP").entryList(QDir::Files).isEmpty());
}

TEST_P(ExchangeTransferTest, HostileAndForeignFilesNeverImport)
{
    DEFAULT_STORE = "HQ";
    const QString hq = storeFolder("hq", kExchangeFields);
    // a good file of another store where keyed, one of another letter, one misnamed
    const auto make = [&](const QString &name) {
        // Puts the table straight into the receive folder, where unpacking would have left it, so
        // the import is tested without an archive.
        handheld_dbf::makeTable(hq + "/FTP_RECV/" + name,
                                {handheld_dbf::Row{QJsonObject{{"CODE", "P1"}, {"QUANTITY", 2}, {"DESCRIP", "R"},
                                                               {"SHELF", "1"}, {"FILENAME", "03/04/2024"}}}},
                                kExchangeFields);
    };
    // The keyed store S03 in the name does not hinder the import; HQ takes its place in the new
    // document's id.
    make("S02-T-0000000009-S03.#DT");
    make("S02-T-0000000010-S02.#DP");
    make("S02-P-0000000011-S02.#DT");
    make("notes.#DT");
    QStringList rlog;
    const ImportContext ctx = headOffice(rlog);
    // The listing goes by the extension, so the P file ending in .#DT and notes.#DT are both
    // handed to the import, which judges the full name.
    for (const QString &name : ReceivedFiles(hq, "T"))
        ImportReceivedFile(ctx, hq, "T", name);
    EXPECT_TRUE(db::exists(stk(), "SELECT 1 FROM STK_MLEDGER WHERE S_ID = 'S02-T-0000000009-HQ'"));
    // One document in all: of the four files only number 9 was imported.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_STORE_KEY = 'HQ'").toInt(), 1);
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_REFERENCE WHERE S_DOCUMENT = 'P'"));
    EXPECT_TRUE(rlog.contains("Refused > S02-P-0000000011-S02.#DT > not a store exchange file name"));
    // A refused file is backed up as well, so it does not come up again at the next import.
    EXPECT_TRUE(QFile::exists(hq + "/FTP_RECV/BKP/notes.#DT"));
    EXPECT_TRUE(QFile::exists(hq + "/FTP_RECV/S02-T-0000000010-S02.#DP"));   // another kind's file is left alone

    // an archive with hostile names writes nothing outside the receive folder
    const QString archive = hq + "/FTP_RECV/WinRAR/evil.#cg";
    // Python writes the entry names just as given. They cover a parent path, an absolute path, a
    // subfolder and a wrong extension, followed by one good name that must still be unpacked.
    handheld_dbf::runPython("import sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                            "for n in ['../x.#DT', sys.argv[2], 'sub/y.#DT', 'z.txt', 'S02-T-0000000012-S02.#DT']:\n"
                            "    z.writestr(zipfile.ZipInfo(n), b'x')\n"
                            "z.close()\n",
                            {archive, dir.filePath("abs.#DT")});
    QStringList ulog;
    UnpackReceived(hq, "T", [&ulog](const QString &t) { ulog << t; });
    EXPECT_FALSE(QFile::exists(hq + "/x.#DT"));
    EXPECT_FALSE(QFile::exists(dir.filePath("abs.#DT")));
    EXPECT_FALSE(QFile::exists(hq + "/FTP_RECV/sub/y.#DT"));
    EXPECT_FALSE(QFile::exists(hq + "/FTP_RECV/z.txt"));
    EXPECT_TRUE(QFile::exists(hq + "/FTP_RECV/S02-T-0000000012-S02.#DT"));
    // Four of the five entries are refused one by one. The fifth holds a single x and is still
    // unpacked, so the content is not judged at this stage.
    EXPECT_EQ(ulog.filter("[Refused]").size(), 4);
    EXPECT_TRUE(QFile::exists(hq + "/FTP_RECV/BKP/evil.#cg"));
}

// Generated bad exchange files through the receive: an entry past the size
// limit is never unpacked and leaves nothing behind; a record whose code is
// longer than an item code refuses its file by name, record and field,
// and writes no document.
TEST_P(ExchangeTransferTest, OversizeEntriesAndOverlongCodesAreRefusedByName)
{
    DEFAULT_STORE = "HQ";
    const QString hq = storeFolder("hq", kExchangeFields);
    const QString recv = hq + "/FTP_RECV";
    // 65 << 20 is 68157440 bytes, one megabyte more than the limit of 64. The second, small entry
    // shows that the refusal concerns the entry and not the whole archive.
    handheld_dbf::runPython("import sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                            "z.writestr('S02-T-0000000030-S02.#DT', b'\\0' * (65 << 20))\n"
                            "z.writestr('S02-T-0000000031-S02.#DT', b'small')\n"
                            "z.close()\n",
                            {recv + "/WinRAR/big.#cg"});
    // Zeros pack very tightly, so the archive itself stays under 1 MB and the limit has to look at
    // the unpacked size.
    EXPECT_LT(QFileInfo(recv + "/WinRAR/big.#cg").size(), 1024 * 1024);
    QStringList ulog;
    UnpackReceived(hq, "T", [&ulog](const QString &t) { ulog << t; });
    EXPECT_TRUE(ulog.contains("Unzip > big.#cg > S02-T-0000000030-S02.#DT [Refused: larger than 64 MB]"))
        << ulog.join("\n").toStdString();
    // Hidden files are listed too, so that a half-written temporary file would also show.
    EXPECT_EQ(QDir(recv).entryList(QDir::Files | QDir::Hidden), QStringList{"S02-T-0000000031-S02.#DT"})
        << "nothing of the refused entry stays";

    // This entry was only the text small and no table; without it the next part has a single
    // received file to deal with.
    QFile::remove(recv + "/S02-T-0000000031-S02.#DT");
    const QString name = "S02-T-0000000040-S02.#DT";
    // 30 characters, twice the 15 an item code may have. It goes into the second record, after a
    // good one, so the refusal must also hold back the first.
    const QString code(30, 'P');
    handheld_dbf::makeTable(recv + "/" + name,
                            {handheld_dbf::Row{QJsonObject{{"CODE", "P2"}, {"QUANTITY", 1}, {"DESCRIP", "R"},
                                                           {"SHELF", "1"}, {"FILENAME", "03/04/2024"}}},
                             handheld_dbf::Row{QJsonObject{{"CODE", code}, {"QUANTITY", 2}, {"DESCRIP", "R"},
                                                           {"SHELF", "1"}, {"FILENAME", "03/04/2024"}}}},
                            kExchangeFields);
    QStringList rlog;
    const ImportContext ctx = headOffice(rlog);
    EXPECT_EQ(ImportReceivedFile(ctx, hq, "T", name), ImportOutcome::Refused);
    EXPECT_TRUE(rlog.contains("Refused > " + name + " > record 2 CODE \"" + code +
                              "\" is longer than an item code (15 characters)"))
        << rlog.join("\n").toStdString();
    // Such a word would come from the database's own error, so its absence shows that the length
    // is checked before the record is written.
    EXPECT_FALSE(rlog.join("\n").contains("truncation", Qt::CaseInsensitive));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MLEDGER WHERE S_ID = 'S02-T-0000000040-HQ'"));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = 'S02-T-0000000040-HQ'"));
    EXPECT_TRUE(QFile::exists(recv + "/BKP/" + name));
    EXPECT_FALSE(QFile::exists(recv + "/" + name));
}

TEST_P(ExchangeTransferTest, OnlyWholeListedArchivesLeaveTheServer)
{
    DEFAULT_STORE = "HQ";
    const QString hq = storeFolder("hq", kExchangeFields);
    const QString remote = dir.filePath("server/FTP_SEND/");
    QDir().mkpath(remote);
    // a whole archive, and one cut short as an upload in progress leaves it
    const QString base = dir.filePath("pack");
    QDir().mkpath(base);
    // The table needs no records, as this test follows the archives and not the import.
    handheld_dbf::makeTable(base + "/S02-T-0000000001-S02.#DT", {}, kExchangeFields);
    files::WriteZip(remote + "S02-T-2603141030-S02.#cg", base, {"S02-T-0000000001-S02.#DT"});
    const QByteArray whole = fileBytes(remote + "S02-T-2603141030-S02.#cg");
    {
        // The block closes the file before the receive starts, so that all its bytes are on disk
        // when the server reads it.
        QFile cut(remote + "S03-T-2603141030-S03.#cg");
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        // A zip file ends with the directory of its entries and an end record of at least 22
        // bytes. Dropping the last 30 bytes removes that record, so the archive can be recognised
        // as incomplete.
        cut.write(whole.left(whole.size() - 30));
    }
    ReceiveJob job;
    job.settings = settings(hq);
    job.appPath = dir.filePath("hq-app");
    job.letter = "T";
    job.timeoutSeconds = 10;
    // an archive uploaded between the listing and the deletes
    job.afterListing = [&] { QFile::copy(remote + "S02-T-2603141030-S02.#cg", remote + "S04-T-2603141031-S04.#cg"); };
    QStringList rlog;
    const ReceiveResult got = RunReceive(job, [&rlog](const QString &t) { rlog << t; });
    // S03 was cut short and S04 came after the listing, so only the one archive that was both
    // listed and whole counts as fetched.
    EXPECT_EQ(got.fetched, QStringList({"S02-T-2603141030-S02.#cg"}));
    EXPECT_TRUE(rlog.contains("Downloading > S03-T-2603141030-S03.#cg [Incomplete]")) << rlog.join('\n').toStdString();
    const QStringList left = QDir(remote).entryList(QDir::Files, QDir::Name);
    // Deleting goes by the archives really fetched and not by a pattern such as *.#cg, which would
    // also remove S04 unread. S03 stays so that a later receive can take it once its upload is
    // complete.
    EXPECT_EQ(left, QStringList({"S03-T-2603141030-S03.#cg", "S04-T-2603141031-S04.#cg"}));
    EXPECT_EQ(ReceivedFiles(hq, "T"), QStringList({"S02-T-0000000001-S02.#DT"}));
}

// Names the two runs Passive and Active, so a failure shows its FTP mode in the test name. The
// names must be unique and free of blanks or signs.
INSTANTIATE_TEST_SUITE_P(Modes, ExchangeTransferTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Passive" : "Active"; });
