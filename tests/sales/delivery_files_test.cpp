// The delivery's files: the comma export by hand and at posting, its upload
// to a real FTP server, the handheld export and the workbook import.
#include "DeliveryFixture.h"

#include "sales/DeliveryFiles.h"

#include "documents/DocumentKind.h"
#include "documents/LineCommandChecks.h"
#include "platform/files/Workbook.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "tests/support/FtpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>

using namespace sales;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// non-empty expected bytes also fails when the file was never written.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the place of the handheld module: `ExportLines` writes no file, keeps its four arguments
// in `asked` and answers success. The tests thus check the name and mode that were handed over,
// not the contents of a file.
struct Handheld : documents::HandheldFiles {
    QStringList asked;
    bool ChooseFile(const QString &, const QString &, QWidget *, QString &, QString &) override { return false; }
    void Validate(const QString &, const QString &, const QString &, bool, QWidget *) override {}
    bool ExportLines(const QString &letter, const QString &mode, const QString &fileName, const QString &documentId,
                     QWidget *) override
    {
        asked = {letter, mode, fileName, documentId};
        return true;
    }
};

class DeliveryFilesTest : public DeliveryFixture {
protected:
    // The registered handheld object lives outside the fixture, so it is dropped here. Otherwise
    // an object registered by one test would still answer the calls of the next. This runs before
    // the base teardown.
    void TearDown() override
    {
        documents::RegisterHandheldFiles(nullptr);
        DeliveryFixture::TearDown();
    }
    // The reference number is given when the delivery is made, so the tests read it back to build
    // the expected file name. The trim removes padding of the column, which would otherwise end up
    // inside that name.
    QString refNo(const QString &id) { return header(id, "S_REFNO").toString().trimmed(); }
    // A delivery of C1 with two lines and their currency costs.
    QString exported()
    {
        // The quantities and costs have different numbers of decimals, so the export has to pad
        // each to four: 1 becomes 1.0000, 2.5 becomes 2.5000, 12.34 becomes 12.3400 and 0.125
        // becomes 0.1250.
        const QString id = delivery({{"P1", 1}, {"P2", 2.5}});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_LOCALCOST = 12.34 WHERE S_ID = ? AND S_SEQNO = 1", {id});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_LOCALCOST = 0.125 WHERE S_ID = ? AND S_SEQNO = 2", {id});
        return id;
    }
    // Writes one key of the GENERAL section in the test's own Setup.ini. The posting test changes
    // the folder between two postings this way, and its hook reads the settings anew at each
    // posting.
    void setup(const char *key, const QString &value)
    {
        ini::IniFile(os::joinPath(AppPath, "Setup.ini")).writeString("GENERAL", key, value);
    }
};

} // namespace

TEST(DeliveryFileNames, PlainCodesGiveTheNamesAndOthersStayInTheirFolder)
{
    // Blanks around a code are trimmed, and each "..", slash, backslash and colon becomes one
    // underscore. "../x" gives "__x", one for the dots and one for the slash; "..\\.." gives
    // three; "c:\\d" gives "c__d".
    const struct {
        QString customer, refNo, store, csv, handheld;
    } cases[] = {
        {"C1", "0000000007", "S01", "C1-D-0000000007-S01.csv", "C1#0000000007#S01.#DR"},
        {" C1 ", "0000000007", "S01 ", "C1-D-0000000007-S01.csv", "C1#0000000007#S01.#DR"},
        {"../x", "a/b", "c:\\d", "__x-D-a_b-c__d.csv", "__x#a_b#c__d.#DR"},
        {"..\\..", "1", "S", "___-D-1-S.csv", "___#1#S.#DR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.customer.toStdString());
        const QString csv = DeliveryExportName(c.customer, c.refNo, c.store, ".csv");
        EXPECT_EQ(csv, c.csv);
        EXPECT_EQ(DeliveryHandheldName(c.customer, c.refNo, c.store), c.handheld);
        // The name is later joined to a folder, so a separator or a parent step left in it would
        // put the file somewhere else.
        EXPECT_FALSE(csv.contains('/') || csv.contains('\\') || csv.contains(':') || csv.contains(".."));
    }
    // The extension is taken as it was passed, capitals included. The export at posting uses
    // ".csv" and the one by hand ".CSV".
    EXPECT_EQ(DeliveryExportName("C1", "9", "S01", ".CSV"), "C1-D-9-S01.CSV");
}

TEST(DeliveryFileNames, CustomerTypesAreTrimmedFieldsCompared)
{
    // The list is cut at the commas, each field is trimmed and then compared whole with the type.
    // ", ," yields only blank fields, and these must not match a customer whose type is blank, or
    // such a customer would be exported by a stray comma.
    const struct {
        const char *list, *type;
        bool listed;
    } cases[] = {
        {"WHOLE, RETAIL", "RETAIL", true},   // blanks after the comma
        {"WHOLE,RETAIL ", "RETAIL", true},
        {"WHOLE,RETAIL", "Retail", false},   // the case is kept
        {"ERROR", "ERROR", true},
        {"ERROR", "WHOLE", false},
        {", ,", "", false},                  // a blank field matches nothing
        {"", "WHOLE", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CustomerTypeListed(c.list, c.type), c.listed) << c.list << " / " << c.type;
}

TEST_F(DeliveryFilesTest, ExportIsByteExactInEveryLocaleAndReadsBackAsCsv)
{
    const QString id = exported();
    // One line per item: code, quantity and local cost with four decimals and a decimal point,
    // then a trailing comma and CR LF. The bytes are compared whole, so a change of line ending or
    // padding fails here.
    const QByteArray expected = "P1,1.0000,12.3400,\r\nP2,2.5000,0.1250,\r\n";
    EXPECT_EQ(DeliveryExportText(stk(), id), expected);
    // a German user's decimal comma changes nothing
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const QLocale saved;
    // The C locale and Qt's default locale are separate settings, and number formatting can follow
    // either, so both are turned German. `setlocale` returns null when the system lacks the
    // locale; the test then still covers the Qt half.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray inGerman = DeliveryExportText(stk(), id);
    // Both settings hold for the whole process, so they are put back before the result is
    // compared, or later tests would run in German. The old C locale was copied into a string
    // because `setlocale` may overwrite the text it returned earlier.
    QLocale::setDefault(saved);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(inGerman, expected) << (german ? "" : "(de_DE.UTF-8 not installed: the Qt locale only)");

    QTemporaryDir dir;
    const QString path = dir.filePath(DeliveryExportName("C1", refNo(id), "S01", ".csv"));
    ASSERT_TRUE(WriteDeliveryExport(stk(), id, path));
    EXPECT_EQ(readAll(path), expected);
    // A reader from outside the program checks that the file is valid CSV. `newline=''` hands the
    // CR LF to the csv module untouched, so the line ends are tested too.
    QProcess py;
    py.start("/usr/bin/python3", {"-c", "import csv, sys\nfor r in csv.reader(open(sys.argv[1], newline='')):"
                                        " print('|'.join(r))",
                                  path});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()), "P1|1.0000|12.3400|\nP2|2.5000|0.1250|\n")
        << "the trailing comma reads as an empty last field";

    // no lines: nothing written, an old file kept as it was
    const QString none = delivery({});
    // False means there was nothing to export, while a file that cannot be written throws. The
    // path still holds the first export, so opening it for writing before looking for lines would
    // empty it and fail the next check.
    EXPECT_FALSE(WriteDeliveryExport(stk(), none, path));
    EXPECT_EQ(readAll(path), expected);
    // a folder that is not there: the file error, nothing half-written
    EXPECT_THROW(WriteDeliveryExport(stk(), id, dir.filePath("missing/x.csv")), files::FileError);
}

TEST_F(DeliveryFilesTest, ExportAtPostingFollowsTheCustomerTypeAndTheFolder)
{
    const QString id = exported();
    // The type is deliberately not the default ERROR, so the first call is refused by the list
    // alone, although folder and lines are in order.
    db::exec(app(), "UPDATE MAS_CUSTOMER SET M_TYPE = 'RETAIL' WHERE M_CODE = 'C1'");
    QTemporaryDir dir;
    PostingExportSettings s;
    s.folder = dir.path();
    const QString name = DeliveryExportName("C1", refNo(id), "S01", ".csv");

    EXPECT_EQ(ExportPostedDelivery(app(), stk(), id, s), "") << "the default list names the type ERROR only";
    s.customerTypes = "WHOLE, retail";
    EXPECT_EQ(ExportPostedDelivery(app(), stk(), id, s), "") << "other capitals";
    s.customerTypes = "  ";
    EXPECT_EQ(ExportPostedDelivery(app(), stk(), id, s), "");
    // Now the type matches and only the folder is absent, so the empty result here comes from the
    // folder check and not from the list.
    s.customerTypes = "WHOLE, RETAIL";
    s.folder = dir.filePath("missing");
    EXPECT_EQ(ExportPostedDelivery(app(), stk(), id, s), "");
    // None of the four refusals may leave a file or show a message: at posting, a customer who is
    // not listed or a folder that is away is a normal case.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    s.folder = dir.path();
    // The old file is made longer on purpose: 52 bytes against 39 of the new text. An export that
    // overwrote without truncating would leave 13 old bytes at the end, and the comparison below
    // would show them.
    QFile old(dir.filePath(name));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale line that is longer than the new file's text\r\n");
    old.close();
    EXPECT_EQ(ExportPostedDelivery(app(), stk(), id, s), dir.filePath(name));
    EXPECT_EQ(readAll(dir.filePath(name)), "P1,1.0000,12.3400,\r\nP2,2.5000,0.1250,\r\n");

    // This delivery passes the type and folder checks, so only its missing lines stop it. Unlike
    // the earlier refusals, this one tells the user.
    const QString none = delivery({});
    EXPECT_EQ(ExportPostedDelivery(app(), stk(), none, s), "");
    EXPECT_EQ(env.dialogs().last(), NoStockDataText);
}

TEST_F(DeliveryFilesTest, PostingWritesTheExportAfterItsCommitAndAMissingFolderOnlySkipsIt)
{
    // ERROR is the type that the default list names, so the test needs to set only the folder in
    // Setup.ini.
    db::exec(app(), "UPDATE MAS_CUSTOMER SET M_TYPE = 'ERROR' WHERE M_CODE = 'C1'");
    // Posting exports only through this switch and the function installed below. The function
    // takes both connections from the document being posted and drops the returned path, so the
    // outcome of the export does not reach the posting.
    hooks()->delivery->postingExport = true;
    SetDeliveryExport([](TdmStkMain &document, const QString &id) {
        ExportPostedDelivery(document.app(), document.stk(), id, PostingExportSettings::FromProgram());
    });
    QTemporaryDir dir;
    setup("POSTING_EXPORT_FOLDERNAME", dir.filePath("missing"));
    const QString first = delivery({{"P1", 1}});
    // The export folder does not exist yet, but the posting must still end as done with status P.
    // The document may not depend on a file that is only a by-product.
    ASSERT_EQ(post(first), documents::PostingResult::Done) << shown();
    EXPECT_EQ(header(first, "S_STATUS").toString(), "P");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    setup("POSTING_EXPORT_FOLDERNAME", dir.path());
    const QString second = delivery({{"P2", 3}});
    ASSERT_EQ(post(second), documents::PostingResult::Done) << shown();
    // This delivery was given no local cost, so the last figure is 0.0000 and not the item's
    // ordinary cost.
    EXPECT_EQ(readAll(dir.filePath(DeliveryExportName("C1", refNo(second), "S01", ".csv"))), "P2,3.0000,0.0000,\r\n");
}

TEST_F(DeliveryFilesTest, ExportByHandAsksForTheFileAndRefusesWithoutCustomerOrLines)
{
    const QString id = exported();
    QTemporaryDir dir;
    QString proposed;
    // Stands for the file dialog: it keeps the proposed name and accepts it inside the temporary
    // folder. An empty `proposed` therefore proves that the user was never asked.
    const auto choose = [&](const QString &name) {
        proposed = name;
        return dir.filePath(name);
    };
    // A customer of blanks only counts as missing. The refusal has to come before the file
    // question, which the empty `proposed` below confirms.
    EXPECT_EQ(ExportDeliveryByHand(*modules.back(), id, " ", choose, {}), "");
    EXPECT_EQ(env.dialogs().last(), StoreCodeEmptyText);
    EXPECT_TRUE(proposed.isEmpty());

    const QString path = ExportDeliveryByHand(*modules.back(), id, "C1", choose, {});
    EXPECT_EQ(proposed, "C1-D-" + refNo(id) + "-S01.CSV");
    EXPECT_EQ(path, dir.filePath(proposed));
    EXPECT_EQ(readAll(path), "P1,1.0000,12.3400,\r\nP2,2.5000,0.1250,\r\n");

    // the chooser cancelled: nothing written
    EXPECT_EQ(ExportDeliveryByHand(*modules.back(), id, "C1", [](const QString &) { return QString(); }, {}), "");
    const QString none = delivery({});
    // Cleared so that the next comparison sees only the messages of this call: exactly one, about
    // the missing lines.
    env.dialogs().clear();
    EXPECT_EQ(ExportDeliveryByHand(*modules.back(), none, "C1", choose, {}), "");
    EXPECT_EQ(env.dialogs().texts(), QStringList{NoStockDataText});
}

TEST_F(DeliveryFilesTest, UploadReachesTheServerOffTheCallingThreadAndKeepsThePasswordToItself)
{
    QTemporaryDir root;
    // Declared after its root folder, so it is destroyed first and the server is gone before its
    // files are removed.
    testsupport::FtpServer server;
    if (!server.start(root.filePath("ftp"), "shop", "s3cret-Pw"))
        FAIL() << "no FTP server: " << server.why().toStdString();
    const QString id = exported();
    QTemporaryDir dir;
    const QString path = dir.filePath(DeliveryExportName("C1", refNo(id), "S01", ".csv"));
    ASSERT_TRUE(WriteDeliveryExport(stk(), id, path));

    DeliveryFtpSettings s;
    s.server = server.host();
    s.user = "shop";
    s.password = "s3cret-Pw";
    // The folder is given with a backslash, yet the file must arrive in Day below Ftp_DO on the
    // server. Without the conversion the server could take the whole text as one folder name.
    s.folder = "Ftp_DO\\Day";   // as Setup.ini writes it
    bool reported = false;
    SendResult result;
    // The upload runs on a worker thread, but its report has to arrive on the application's
    // thread, because the receiver may touch windows. The check inside the callback holds that
    // rule.
    QThread *worker = SendExportFile(s, path, [&](const SendResult &r) {
        reported = true;
        result = r;
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
    });
    ASSERT_NE(worker, nullptr);
    // This wait keeps the event loop turning, so a report queued for the main thread can be
    // delivered. A plain sleep would block it until the time ran out.
    QTRY_VERIFY_WITH_TIMEOUT(reported, 30000);
    EXPECT_TRUE(result.sent) << result.message.toStdString();
    EXPECT_EQ(result.message, SendDoneText(QFileInfo(path).fileName()));
    EXPECT_EQ(readAll(root.filePath("ftp/Ftp_DO/Day/" + QFileInfo(path).fileName())), readAll(path));

    // an empty password sends nothing and starts nothing
    DeliveryFtpSettings blank = s;
    blank.password = " ";
    // The null return tells the caller that no thread was started, and the callback must then stay
    // silent; it fails the test if it is ever called.
    EXPECT_EQ(SendExportFile(blank, path, [&](const SendResult &) { ADD_FAILURE() << "reported"; }), nullptr);
    EXPECT_FALSE(SendExportFileNow(blank, path).tried);

    // a refused login is reported, without the password
    DeliveryFtpSettings wrong = s;
    wrong.password = "not-the-Pw";
    // The result has three states: not tried, as with the blank password above; tried but not
    // sent, as here; and sent. The direct call gives the result at once, without a worker.
    const SendResult refused = SendExportFileNow(wrong, path);
    EXPECT_TRUE(refused.tried);
    EXPECT_FALSE(refused.sent);
    // The error text made with an empty detail serves as the expected beginning, so the server's
    // own wording after it may vary.
    EXPECT_TRUE(refused.message.startsWith(SendErrorText(QString()))) << refused.message.toStdString();
    EXPECT_FALSE(refused.message.contains("not-the-Pw"));
    ShowSendResult(refused);
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Warning);

    // no file the program wrote holds the password
    for (const QString &folder : {env.appPath(), dir.path()}) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            EXPECT_FALSE(readAll(file).contains("s3cret-Pw")) << file.toStdString();
        }
    }
}

TEST_F(DeliveryFilesTest, HandheldExportNamesTheFileAfterCustomerReferenceAndStore)
{
    const QString id = exported();
    const QString none = delivery({});
    TdmStkMain &dm = *modules.back();
    // Both refusals are tested while no handheld object is registered, so they must be decided
    // before one is needed.
    EXPECT_FALSE(ExportDeliveryToHandheld(dm, id, "", nullptr));
    EXPECT_EQ(env.dialogs().last(), StoreCodeEmptyText);
    EXPECT_FALSE(ExportDeliveryToHandheld(dm, none, "C1", nullptr));
    EXPECT_EQ(env.dialogs().last(), NoStockDataText);
    auto files = std::make_shared<Handheld>();
    documents::RegisterHandheldFiles(files);
    env.dialogs().clear();
    EXPECT_TRUE(ExportDeliveryToHandheld(dm, id, "C1", nullptr));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // The four values are the document letter, the mode, the file name and the document's id. The
    // name joins customer, reference and store with "#".
    EXPECT_EQ(files->asked, (QStringList{"D", "EXPORT", "C1#" + refNo(id) + "#S01.#DR", id}));
}

TEST_F(DeliveryFilesTest, HandheldImportTakesOnlyThePosTarget)
{
    // The target in this file decides who gets the import. With WMS the caller receives null and
    // the user a message naming that target.
    env.writeFile("PdaPalm.ini", "[GENERAL]\nDEFAULT_TARGET=WMS\n");
    EXPECT_EQ(documents::HandheldFilesForImport(), nullptr);
    EXPECT_EQ(env.dialogs().last(), "WMS Data Not Found !");
}

// ---- "Excel In" ---------------------------------------------------------------------

namespace {
// The text reads as row number, code, quantity and price, so "2,P2,2,7.25" is two pieces of P2 at
// 7.25. An empty last field means no price was given.
documents::ImportRow row(const QString &text) { return documents::ImportRow::parse(text); }
} // namespace

TEST_F(DeliveryFilesTest, WorkbookRowsBecomeCostedPricedTaxedLinesInOneTransaction)
{
    sales::TdmSalesDocument &dm = module("D");
    const QString id = document(dm);
    // The return value counts the lines added, not the rows read: NOPE is skipped, so three rows
    // give 2.
    const int added = ImportDeliveryWorkbook(dm, id, {row("1,P1,3,"), row("2,P2,2,7.25"), row("3,NOPE,5,1")});
    ASSERT_EQ(added, 2) << shown();
    // a blank price is the level price, a given one kept as given
    EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 10);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_TOTAL").toDouble(), 30);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_PRICE").toDouble(), 7.25);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_TOTAL").toDouble(), 14.5);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_QTY").toDouble(), 2);
    EXPECT_TRUE(line(id, 3, "S_QTY").isNull()) << "an unknown code adds no line";
    // The header is brought up to date with the lines: 3 + 2 = 5 pieces, and 3 x 10 + 2 x 7.25 =
    // 44.5.
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 5);
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 44.5);

    // a text quantity (or price) anywhere: nothing of the run is written
    env.dialogs().clear();
    EXPECT_EQ(ImportDeliveryWorkbook(dm, id, {row("1,P1,1,"), row("2,P2,two,")}), -1);
    EXPECT_EQ(env.dialogs().texts(), QStringList{BadNumberText("2,P2,two,")});
    EXPECT_EQ(ImportDeliveryWorkbook(dm, id, {row("1,P1,1,"), row("2,P2,1,ten")}), -1);
    EXPECT_TRUE(line(id, 3, "S_QTY").isNull());
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 5);

    // a packed document refuses the whole import
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'R' WHERE S_ID = ?", {id});
    env.dialogs().clear();
    EXPECT_EQ(ImportDeliveryWorkbook(dm, id, {row("1,P1,1,")}), -1);
    EXPECT_EQ(env.dialogs().texts(), QStringList{AccessDeniedText});
    // and a posted one
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'N', S_STATUS = 'P' WHERE S_ID = ?", {id});
    EXPECT_EQ(ImportDeliveryWorkbook(dm, id, {row("1,P1,1,")}), -1);
    EXPECT_TRUE(line(id, 3, "S_QTY").isNull());
}

TEST_F(DeliveryFilesTest, WorkbookPriceIsAPriceAtTheSetupsDecimalsOrTheRunWritesNothing)
{
    // the setup keeps two decimals of an amount: a given price of more, a
    // negative one or one beyond every column is no price of a line
    sales::TdmSalesDocument &dm = module("D");
    // The prices fail for different reasons: 7.125 and 1.23456 have too many decimals, 1e-300
    // would round to nothing, -5 is negative, 1e300 fits no column, and "nan" can pass a number
    // parser without being an amount.
    for (const QString &price : QStringList{"7.125", "1.23456", "1e-300", "-5", "1e300", "nan"}) {
        const QString id = document(dm);
        env.dialogs().clear();
        EXPECT_EQ(ImportDeliveryWorkbook(dm, id, {row("1,P1,1,"), row("2,P2,1," + price)}), -1) << price.toStdString();
        EXPECT_EQ(env.dialogs().texts(), QStringList{BadNumberText("2,P2,1," + price)}) << price.toStdString();
        EXPECT_TRUE(line(id, 1, "S_QTY").isNull()) << price.toStdString() << ": nothing of the run is written";
    }
}

TEST_F(DeliveryFilesTest, WorkbookLinesTakeTheStoresLocalCostAndTheItemsOutputTax)
{
    // With this store flag the cost comes from the item's local cost, 1.75, instead of the 2.5
    // that the import takes for P1 without it.
    db::exec(sys(), "UPDATE MAS_STORE SET M_LOCALCOST = 'T' WHERE M_CODE = 'S01'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_LOCALCOST = 1.75 WHERE M_PLUCODE = 'P1'");
    sales::SalesSettings settings;
    settings.showGst = true;
    sales::TdmSalesDocument &dm = module("D", settings);
    const QString id = document(dm);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_GST_NO = 'GST-1' WHERE S_ID = ?", {id});
    ASSERT_EQ(ImportDeliveryWorkbook(dm, id, {row("1,P1,2,")}), 1) << shown();
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 1.75);
    EXPECT_EQ(line(id, 1, "S_GST_CODE_O").toString().trimmed(), "SR");
    // Two pieces at the level price of 10 make 20, and the expected tax of 1.2 is six percent of
    // that.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), 1.2);
}

TEST_F(DeliveryFilesTest, WorkbooksMadeByLibreOfficeImportAsTheirRowsSay)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        FAIL() << "LibreOffice (soffice) missing: run scripts/deps";
    QTemporaryDir dir;
    // Builds a real workbook: the text is saved as CSV, converted to xlsx by LibreOffice and read
    // back through the program's own reader. The import thus gets cells as a spreadsheet program
    // stores them, not hand-made rows.
    const auto book = [&](const QString &name, const QByteArray &csv) {
        QFile f(dir.filePath(name + ".csv"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
        f.close();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A profile of its own inside the temporary folder keeps the conversion apart from the
        // user's settings and from a LibreOffice that is already open.
        p.start(soffice, {"-env:UserInstallation=file://" + dir.path() + "/profile", "--headless", "--norestore",
                          "--infilter=CSV:44,34,76,1", "--convert-to", "xlsx", "--outdir", dir.path(),
                          f.fileName()});
        EXPECT_TRUE(p.waitForFinished(240000));
        return documents::RowsForCallers(documents::ReadWorkbookRows(dir.filePath(name + ".xlsx")));
    };
    sales::TdmSalesDocument &dm = module("D");
    const QString id = document(dm);
    // column A the code, B the quantity, C the price
    EXPECT_EQ(ImportDeliveryWorkbook(dm, id, book("bad", "P1,1,\nP2,lots,\n")), -1);
    EXPECT_TRUE(line(id, 1, "S_QTY").isNull()) << "a text quantity writes nothing";
    ASSERT_EQ(ImportDeliveryWorkbook(dm, id, book("good", "P1,4,\nZZ,1,1\nP2,1,3.35\n")), 2) << shown();
    EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 10);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 4);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_PRICE").toDouble(), 3.35);
    EXPECT_TRUE(line(id, 3, "S_QTY").isNull());
}
