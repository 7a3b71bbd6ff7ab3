// The store exchange's names, dates, quantities and script files, and the
// import of received exchange records as held stock takes on real databases.
#include "StockTakeFixture.h"
#include "stocktake/StoreExchange.h"

#include <QFile>
#include <QTemporaryDir>
#include "tests/support/Races.h"

using namespace stocktake;

// Checks the exchange rules at two levels: names, dates, quantities and script text as plain
// functions without a database, then ImportExchangeRecords against real ones, reading back the
// document header, its lines and the reference counter. The import tests share a fixture:
// context() supplies the databases, a fixed clock, the receiving store and a log sink, and rec()
// builds one record. ParseExchangeFileName runs before each import, since the parsed name gives
// the issuing store, letter and number of the document id, while the id's last part is the
// receiving store.
TEST(StoreExchangeNames, ArchiveAndFileNamesTakeTheFormsStoresAndHeadOfficeExpect)
{
    // The 59 seconds show that the time is cut, not rounded: 22:05:59 gives 2412162205, not
    // 2412162206. Names are only as fine as a minute, so two sends within one minute need
    // FreeArchiveName.
    const QDateTime when(QDate(2024, 12, 16), QTime(22, 5, 59));
    EXPECT_EQ(ArchiveName("S01", when), "S01-T-2412162205-S01.#cg");
    EXPECT_EQ(ExchangeFileName("S01-T-0000000007-S01", "T"), "S01-T-0000000007-S01.#DT");
    // a name the server already holds is never replaced: the next free minute, same form
    EXPECT_EQ(FreeArchiveName("S01", when, {"S01-T-2412162205-S01.#cg", "S01-T-2412162206-S01.#cg"}),
              "S01-T-2412162207-S01.#cg");
    // A listing without the wanted name leaves it as it is, so the minute moves on only for a real
    // clash.
    EXPECT_EQ(FreeArchiveName("S01", when, {"other.#cg"}), "S01-T-2412162205-S01.#cg");
    // the last minute of a year rolls into the next year's name
    EXPECT_EQ(FreeArchiveName("S1", QDateTime(QDate(2024, 12, 31), QTime(23, 59)), {"S1-T-2412312359-S1.#cg"}),
              "S1-T-2501010000-S1.#cg");

    struct Case { const char *name; bool ok; };
    // The rows change one part of a good name at a time. A P in the middle part is refused for
    // letter T whichever extension follows it, the number must have exactly ten digits, and a
    // leading ../ is refused, so an accepted name carries no path.
    const Case cases[] = {
        {"S01-T-0000000012-S01.#DT", true},
        {"S01-T-0000000012-HQ.#dt", true},        // the two stores may differ; the extension in any case
        {"S01-P-0000000012-S01.#DP", false},      // another letter
        {"S01-P-0000000012-S01.#DT", false},
        {"S01-T-000000012-S01.#DT", false},       // nine digits
        {"S01-T-00000000123-S01.#DT", false},
        {"S01-T-0000000012-S01.txt", false},
        {"../S01-T-0000000012-S01.#DT", false},
        {"S01-T-0000000012-S01-X.#DT", false},
        {"S 1-T-0000000012-S01.#DT", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseExchangeFileName(c.name, "T").has_value(), c.ok) << c.name;
    // The two stores differ here so that swapping issuingStore and keyedStore would show.
    const auto parts = ParseExchangeFileName("S01-T-0000000012-HQ.#DT", "T");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->issuingStore, "S01");
    EXPECT_EQ(parts->letter, "T");
    EXPECT_EQ(parts->number, "0000000012");
    EXPECT_EQ(parts->keyedStore, "HQ");
}

TEST(StoreExchangeNames, CountDatesAreDayMonthYearNeverGuessed)
{
    // An invalid QDate() as the expected date means that the text must be refused. The loop maps
    // an empty result to the same invalid date with value_or, so one comparison serves both kinds
    // of row.
    struct Case { const char *text; QDate date; };
    // Day and month may lack the leading zero, outer blanks are ignored and a two-digit 24 means
    // 2024. Both separators must be the same, the year has two or four digits, and the day must
    // exist: 29 February passes for 2024 and fails for 2023.
    const Case cases[] = {
        {"03/04/2024", QDate(2024, 4, 3)},
        {"3-4-2024", QDate(2024, 4, 3)},
        {"03.04.24", QDate(2024, 4, 3)},
        {" 29/02/2024 ", QDate(2024, 2, 29)},
        {"12/31/2024", QDate()},   // month 31: no date, not 31 December
        {"29/02/2023", QDate()},
        {"03/04-2024", QDate()},
        {"2024-04-03", QDate()},
        {"", QDate()},
        {"03/04/202", QDate()},
    };
    for (const Case &c : cases) {
        const auto got = ParseExchangeDate(c.text);
        EXPECT_EQ(got.value_or(QDate()), c.date) << c.text;
    }
    EXPECT_EQ(ExchangeDateText(QDate(2024, 4, 3)), "03/04/2024");
}

TEST(StoreExchangeNames, QuantitiesKeepTheTemplatesDecimals)
{
    // whole-number field: halves to the even number
    EXPECT_EQ(ExchangeQuantity(2.5, 0, 2), 2);
    // 2.5 giving 2 could also be cutting or rounding halves down; 3.5 giving 4 rules both out. The
    // second argument is the field's decimals, the third the quantity digits, and with a field of
    // 0 decimals the 2 digits have no effect.
    EXPECT_EQ(ExchangeQuantity(3.5, 0, 2), 4);
    EXPECT_EQ(ExchangeQuantity(2.4, 0, 2), 2);
    EXPECT_EQ(ExchangeQuantity(-2.5, 0, 2), -2);
    // a field with decimals: the quantity digits, at most the field's
    EXPECT_DOUBLE_EQ(ExchangeQuantity(2.5, 2, 2), 2.5);
    // The smaller of the two limits wins: 2 field decimals against 3 quantity digits leave 2. As a
    // double, 2.675 lies slightly below its decimal value, so rounding the exact binary value
    // would give 2.67; the expected 2.68 treats it as the decimal number it was typed as.
    EXPECT_DOUBLE_EQ(ExchangeQuantity(2.675, 2, 3), 2.68);
    EXPECT_DOUBLE_EQ(ExchangeQuantity(2.675, 3, 3), 2.675);
    // Here the quantity digits are the tighter limit: 3 field decimals but 1 digit, so 2.675
    // becomes 2.7.
    EXPECT_DOUBLE_EQ(ExchangeQuantity(2.675, 3, 1), 2.7);
}

TEST(StoreExchangeNames, ScriptFilesAndLogsAreWrittenLineForLine)
{
    QTemporaryDir dir;
    ExchangeSettings s;
    s.server = "ftp.example.net";
    s.user = "store1";
    s.password = "pw#1";
    // This path appears only inside the script text; the files themselves are written to the
    // temporary folder, so it need not exist.
    const QString app = "C:\\Kivo";
    WriteScriptFile(dir.filePath("Ftp_SEND.txt"), SendScriptLines(s, app, "T"));
    WriteScriptFile(dir.filePath("Ftp_Run.bat"), SendBatchLines(s));
    QFile script(dir.filePath("Ftp_SEND.txt"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // The order matters to the ftp client, which takes its answers from the script: user and
    // password first, then prompt to turn off the question per file, and mkdir before cd so that a
    // first send finds the folder. The file is opened without text mode, so the comparison sees
    // the real line ends, the last one included.
    EXPECT_EQ(script.readAll(), QByteArray("store1\r\npw#1\r\nlcd C:\\Kivo\\Data\\PdaPalm\\FTP_SEND\r\nbinary\r\n"
                                           "prompt\r\nmkdir FTP_SEND\r\ncd FTP_SEND\r\n"
                                           "mput C:\\Kivo\\Data\\PdaPalm\\FTP_SEND\\*.#DT\r\nbye\r\n"));
    QFile batch(dir.filePath("Ftp_Run.bat"));
    ASSERT_TRUE(batch.open(QIODevice::ReadOnly));
    EXPECT_EQ(batch.readAll(), QByteArray("ftp -s:Ftp_SEND.txt ftp.example.net\r\nexit\r\n"));

    // mget has to stand before mdelete, as the delete removes the archives from the server.
    EXPECT_EQ(ReceiveScriptLines(s, app),
              QStringList({"store1", "pw#1", "lcd C:\\Kivo\\Data\\PdaPalm\\FTP_RECV\\WinRAR", "binary", "prompt",
                           "mkdir FTP_SEND", "cd FTP_SEND", "mget *.#cg", "mdelete *.#cg", "bye"}));
    EXPECT_EQ(ReceiveBatchLines(s, app),
              QStringList({"ftp -s:Ftp_SEND.txt ftp.example.net", "cd C:\\Kivo\\Data\\PdaPalm\\FTP_RECV",
                           "pkunzip C:\\Kivo\\Data\\PdaPalm\\FTP_RECV\\WinRAR\\*.#cg", "exit"}));

    // The clock is the 12-hour one with two-digit hours, so 14:03:09 is logged as 02:03:09 PM.
    EXPECT_EQ(LogLine("+End", QTime(14, 3, 9)), "02:03:09 PM >  +End");
    const QString log = DayLogPath(dir.path(), "FTP_SEND", QDate(2024, 3, 5));
    EXPECT_EQ(log, dir.path() + "/Data/LOG/FTP_SEND/Log240305.txt");
    // The log folders do not exist in the fresh temporary folder, so they must be made on the way
    // to the first append. The second append must add to the file, and neither may add a line end
    // of its own.
    AppendDayLog(log, "a\r\n");
    AppendDayLog(log, "b\r\n");
    QFile day(log);
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    EXPECT_EQ(day.readAll(), QByteArray("a\r\nb\r\n"));
}

// ---- the import on real databases -------------------------------------------------

class ExchangeImportTest : public StockTakeTest {
protected:
    // Adds one size of an item. The item key is the code and the link joined by a dash, so P9 with
    // M gives P9-M; two calls with the same code give two items that differ in key and barcode.
    void addSized(const QString &plucode, const QString &link, double cost)
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE)"
                 " VALUES (?, ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, 0, 0, 'N', 'F', 'T')",
                 {plucode, link, plucode + "-" + link, "Item " + plucode, "B" + plucode + link, cost, cost,
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
    }
    // A fixed clock lets a test check the date given to a document without lines. The log function
    // holds this fixture's pointer, so the context must not outlive the test.
    ImportContext context()
    {
        ImportContext c;
        c.stk = stk();
        c.app = app();
        c.defaultStore = "HQ";
        c.userCode = "U1";
        c.now = QDateTime(QDate(2026, 5, 2), QTime(9, 30));
        // The T: or R: prefix keeps the timed flag in the stored text, so a test can tell a timed
        // line from a raw one.
        c.log = [this](const QString &t, bool timed) { logged << (timed ? "T:" : "R:") + t; };
        return c;
    }
    // The shelf text is what the import stores as the line number, while SHELF A is the remark of
    // the whole document. Two records with the same shelf therefore clash within one document.
    static ExchangeRecord rec(const QString &code, double qty, const QString &shelf, const QString &date = "03/04/2024",
                              const QString &link = QString())
    {
        return {code, qty, "SHELF A", "S02", shelf, date, link};
    }
    QStringList logged;
};

TEST_F(ExchangeImportTest, ImportsAHeldTakeOnceWithTheReceivingStoresKeyAndCosts)
{
    addItem("P1", "N", 2.0);
    addItem("P2", "N", 0.5);
    const auto name = *ParseExchangeFileName("S02-T-0000000042-S02.#DT", "T");
    // The unknown code sits in the middle with quantity 9, so counting it would give 15.5 instead
    // of 6.5, and renumbering the lines would close the gap it leaves.
    const std::vector<ExchangeRecord> records = {rec("P1", 2.5, "1"), rec("ZZ", 9, "2"), rec("P2", 4, "3", "04/04/2024")};
    ASSERT_EQ(ImportExchangeRecords(context(), "S02-T-0000000042-S02.#DT", name, records), ImportOutcome::Imported);

    // Store, letter and number come from the file name, but the last part is the context's HQ, not
    // the S02 at the end of that name.
    const QString sid = "S02-T-0000000042-HQ";
    const auto header = db::rows(stk(), "SELECT S_STORE_KEY, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STATUS, S_QTY,"
                                        " S_REMARK, S_DATE, S_USER, S_REFNO_CALL FROM STK_MLEDGER WHERE S_ID = ?", {sid});
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0][0].toString(), "HQ");
    EXPECT_EQ(header[0][1].toString(), "S02");
    EXPECT_EQ(header[0][2].toString(), "T");
    EXPECT_EQ(header[0][3].toString(), "0000000042");
    EXPECT_EQ(header[0][4].toString(), "H");
    EXPECT_DOUBLE_EQ(header[0][5].toDouble(), 6.5);   // the lines' sum; the unknown code counts nothing
    EXPECT_EQ(header[0][6].toString(), "SHELF A");
    EXPECT_EQ(header[0][7].toDateTime().date(), QDate(2024, 4, 4));   // the last line's date
    EXPECT_EQ(header[0][8].toString(), "U1");
    EXPECT_EQ(header[0][9].toString(), "0000000000");

    const auto lines = db::rows(stk(), "SELECT S_SEQNO, S_PLUCODE, S_PLULINKID, S_QTY, S_COST, S_COSTTOTAL, S_DATE,"
                                       " S_STORE FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {sid});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][0].toInt(), 1);
    EXPECT_EQ(lines[0][2].toString(), "P1-1");
    EXPECT_DOUBLE_EQ(lines[0][3].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(lines[0][4].toDouble(), 2.0);   // this installation's unit cost
    // Quantity times this installation's unit cost: 2.5 * 2.0 = 5.0.
    EXPECT_DOUBLE_EQ(lines[0][5].toDouble(), 5.0);
    EXPECT_EQ(lines[0][6].toDateTime().date(), QDate(2024, 4, 3));   // "03/04/2024" is 3 April
    EXPECT_EQ(lines[0][7].toString(), "S02");
    // The line keeps the 3 from its record; the skipped ZZ leaves number 2 unused.
    EXPECT_EQ(lines[1][0].toInt(), 3);
    EXPECT_TRUE(logged.contains("T:DETAIL+ > ZZ not found"));
    EXPECT_TRUE(logged.contains("T:ReadFile+  > S02-T-0000000042-S02.#DT > " + sid));
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S02' AND S_DOCUMENT = 'T'")
                  .toString(), "0000000042");

    // the same file again writes nothing
    logged.clear();
    EXPECT_EQ(ImportExchangeRecords(context(), "S02-T-0000000042-S02.#DT", name, records), ImportOutcome::Exists);
    EXPECT_TRUE(logged.contains("T:S_ID Found > " + sid));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {sid}).toInt(), 2);

    // a lower number keeps the counter; a higher one raises it
    const auto lower = *ParseExchangeFileName("S02-T-0000000007-S02.#DT", "T");
    EXPECT_EQ(ImportExchangeRecords(context(), "S02-T-0000000007-S02.#DT", lower, {}), ImportOutcome::Imported);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S02'").toString(), "0000000042");
    // an empty file: a held header of quantity 0 dated today
    const auto header7 = db::rows(stk(), "SELECT S_QTY, S_DATE, S_STATUS FROM STK_MLEDGER WHERE S_ID = ?",
                                  {"S02-T-0000000007-HQ"});
    ASSERT_EQ(header7.size(), 1u);
    EXPECT_DOUBLE_EQ(header7[0][0].toDouble(), 0);
    EXPECT_EQ(header7[0][1].toDateTime().date(), QDate(2026, 5, 2));
    EXPECT_EQ(header7[0][2].toString(), "H");
    const auto higher = *ParseExchangeFileName("S02-T-0000000100-S02.#DT", "T");
    EXPECT_EQ(ImportExchangeRecords(context(), "S02-T-0000000100-S02.#DT", higher, {}), ImportOutcome::Imported);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S02'").toString(), "0000000100");
}

TEST_F(ExchangeImportTest, BadValuesRefuseAndDatabaseErrorsRollBackTheWholeFile)
{
    addItem("P1", "N", 1.0);
    const auto name = *ParseExchangeFileName("S02-T-0000000005-S02.#DT", "T");
    struct Case { ExchangeRecord bad; const char *logged; };
    // The bad record comes second, after a good one, so a refusal must also hold back the record
    // before it. Records are counted from 1 in the message.
    const Case cases[] = {
        {rec("P1", 1, "2", "12/31/2024"), "record 2 FILENAME \"12/31/2024\" is no date"},
        {rec("P1", 1, "x2"), "record 2 SHELF \"x2\" is no number"},
    };
    for (const Case &c : cases) {
        logged.clear();
        // The text F.#DT only labels the log lines; the document id is built from the parsed name.
        EXPECT_EQ(ImportExchangeRecords(context(), "F.#DT", name, {rec("P1", 1, "1"), c.bad}), ImportOutcome::Refused);
        EXPECT_TRUE(logged.contains(QString("T:Refused > F.#DT > ") + c.logged)) << logged.join('\n').toStdString();
        EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MLEDGER WHERE S_ID = 'S02-T-0000000005-HQ'"));
        EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = 'S02-T-0000000005-HQ'"));
        EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_REFERENCE WHERE S_STORE_FROM = 'S02'"));
    }
    // two records of the same line number: the key refuses the second, all of it rolls back
    logged.clear();
    EXPECT_EQ(ImportExchangeRecords(context(), "F.#DT", name, {rec("P1", 1, "1"), rec("P1", 2, "1")}),
              ImportOutcome::RolledBack);
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.last().startsWith("R:"));
    EXPECT_TRUE(logged.last().endsWith("\r<RollBack>"));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MLEDGER WHERE S_ID = 'S02-T-0000000005-HQ'"));
    // Header and counter must both be gone, or the import below would find the id and report
    // Exists instead of Imported.
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_REFERENCE WHERE S_STORE_FROM = 'S02'"));
    // the next file imports
    EXPECT_EQ(ImportExchangeRecords(context(), "F.#DT", name, {rec("P1", 1, "1")}), ImportOutcome::Imported);
}

TEST_F(ExchangeImportTest, SizesSharingAPluCodeLandByTheirKeyWhenTheFileCarriesIt)
{
    addSized("P9", "M", 1);
    addSized("P9", "L", 1);
    const auto withKey = *ParseExchangeFileName("S02-T-0000000001-S02.#DT", "T");
    ASSERT_EQ(ImportExchangeRecords(context(), "a.#DT", withKey,
                                    {rec("P9", 1, "1", "03/04/2024", "P9-M"), rec("P9", 2, "2", "03/04/2024", "P9-L")}),
              ImportOutcome::Imported);
    // The sums run over all documents, so they must be read before the second import adds its 3
    // pieces to one of the sizes. The quantities 1 and 2 differ so that swapped sizes would show.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT SUM(S_QTY) FROM STK_SLEDGER WHERE S_PLULINKID = 'P9-M'").toDouble(), 1);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT SUM(S_QTY) FROM STK_SLEDGER WHERE S_PLULINKID = 'P9-L'").toDouble(), 2);
    // without the key: the first item of the code takes both (a known limit)
    const auto without = *ParseExchangeFileName("S02-T-0000000002-S02.#DT", "T");
    ASSERT_EQ(ImportExchangeRecords(context(), "b.#DT", without, {rec("P9", 1, "1"), rec("P9", 2, "2")}),
              ImportOutcome::Imported);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(DISTINCT S_PLULINKID) FROM STK_SLEDGER WHERE S_ID = ?",
                         {"S02-T-0000000002-HQ"}).toInt(), 1);
}

TEST_F(ExchangeImportTest, TwoReceiversImportingAtOnceLeaveTheHigherNumber)
{
    // each import reads the counter WITH LOCK inside its transaction: the
    // later one waits for the earlier and compares with what it wrote
    db::Database other = db::connectDirect("CoRaceXStk", env.dbFile("POSSTK"));
    // The second receiver gets its own pair of connections, so that each import runs in a
    // transaction of its own and the two can really wait for each other.
    db::Database otherApp = db::connectDirect("CoRaceXApp", env.dbFile("POSAPP"));
    addItem("P1", "N", 1.0);
    for (int round = 0; round < 4; ++round) {
        // Round 0 uses 50 and 60, round 1 uses 150 and 160. Both numbers lie above what earlier
        // rounds left, so a stale counter cannot pass for this round's result.
        const QString low = QString("%1").arg(round * 100 + 50, 10, 10, QChar('0'));
        const QString high = QString("%1").arg(round * 100 + 60, 10, 10, QChar('0'));
        const auto a = *ParseExchangeFileName("S02-T-" + low + "-S02.#DT", "T");
        const auto b = *ParseExchangeFileName("S02-T-" + high + "-S02.#DT", "T");
        ImportContext mine = context(), theirs = context();
        // context() logs into the one shared list, which two threads may not append to at once, so
        // both imports run without a log.
        mine.log = theirs.log = nullptr;
        theirs.stk = other;
        theirs.app = otherApp;
        ImportOutcome first{}, second{};
        const std::vector<ExchangeRecord> lines = {rec("P1", 1, "1")};
        testsupport::together([&] { first = ImportExchangeRecords(mine, "a", a, lines); },
                              [&] { second = ImportExchangeRecords(theirs, "b", b, lines); });
        EXPECT_EQ(first, ImportOutcome::Imported) << "round " << round;
        EXPECT_EQ(second, ImportOutcome::Imported) << "round " << round;
        // The result must not depend on who wins: if the lower number commits last it leaves the
        // counter alone, and if the higher one does it raises it.
        EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S02'").toString(), high)
            << "round " << round;
    }
    db::disconnect("CoRaceXStk");
    db::disconnect("CoRaceXApp");
}
