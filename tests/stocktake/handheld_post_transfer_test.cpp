// Handheld files posted into a held transfer out on real databases: the walk
// by code kind and extension, costs, average costs, the destination's price
// level with its offers, serial rows, the file name's destination and
// remark, and a refused run writing nothing.
#include "HandheldPostingFixture.h"

#include "tests/movements/TransferFixture.h"
#include "tests/support/Races.h"
#include "tests/support/RowsRead.h"

#include "documents/uni_StockW.h"

#include "stocktake/HandheldPostingTransfer.h"

#include <QJsonArray>
#include <QJsonObject>

// Sets up a held transfer out from S01 to S02 with known stock, costs, date and remark, and a
// folder of handheld files to post into it. Tests write a file with files->make, run it with
// files->post, then read the lines back by id.
class HandheldTransferTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        handheld::RegisterPostingBranch("O", handheld::TransferOutBranch());
        files = std::make_unique<HandheldFolder>(env);
        db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULTPRICE = 'L2' WHERE M_CODE = 'S02'");
        // P1 becomes BP1 and AP1, so a code shows which field it must be looked up in. Items added
        // after this point do not get these values.
        db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = 'B' || M_PLUCODE, M_ALU = 'A' || M_PLUCODE");
        // P1's average cost of 2.75 differs from its item cost of 2.5, so a test can tell which
        // one a line took. The 50 on hand is what the shortage test goes beyond.
        stockRow("S01", "P1", 50, 2.75);
        stockRow("S01", "P2", 50, 3.5);
        id = dm->NewDocument();
        // A fixed date keeps the offer periods independent of the day the tests run, and the
        // remark OLD lets a test see whether a refused run changed the header.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S02', S_REMARK = 'OLD', S_DATE = ? WHERE S_ID = ?",
                 {QDateTime(QDate(2026, 3, 14), QTime(0, 0)), id});
        dm->CurrentId = id;
    }
    void TearDown() override
    {
        handheld::RegisterPostingBranch("O", nullptr);
        // The folder was built on env, so it is released before the base class tears its part
        // down.
        files.reset();
        TransferTest::TearDown();
    }
    // Each entry reads sequence number, item key and quantity, as in "1:P1-1:2".
    QStringList lines() { return LineList(stk(), "STK_SLEDGER", id); }
    QVariant lineValue(int seqNo, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    }
    // Adds one price row for the item key plucode plus "-1". Without dates both ends of the period
    // are NULL, and active defaults to "F", so a caller that wants the offer to apply passes "T"
    // with a period around the document's date.
    void priceRow(const QString &plucode, const QString &level, double qty, double ofQty, double price,
                  double offer = 0, const QDate &from = {}, const QDate &to = {}, const QString &active = "F")
    {
        db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY,"
                        " M_PRICE, M_DISCPRICE, M_DATEFROM, M_DATETO, M_DATEACTIVE) VALUES (?, '1', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {plucode, plucode + "-1", level, qty, ofQty, price, offer,
                  from.isValid() ? QVariant(QDateTime(from, QTime(0, 0))) : QVariant(),
                  to.isValid() ? QVariant(QDateTime(to, QTime(0, 0))) : QVariant(), active});
    }
    void dropItem(const QString &plucode) { db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLUCODE = ?", {plucode}); }

    std::unique_ptr<HandheldFolder> files;
    QString id;
};

// Runs one four-record file per way of finding items. The callback deletes GONE after validation,
// so the file holds two good records, one that vanishes and one that never existed, and each ends
// in its own state.
TEST_F(HandheldTransferTest, EachWalkPostsTheRecordsFoundAndNamesTheOthersOnce)
{
    struct Case {
        // Codes as scanned for P1, P2 and the item to be deleted. The Z case mixes an alu, a
        // barcode and a sku code to show that one file may hold all of them.
        QString kind, extension, p1, p2, gone;
        QString text;       // the message for the item gone since validation
        bool barcode;       // S_BARCODE written
    };
    const Case cases[] = {
        {"P", ".#DO", "P1", "P2", "GONE", "Sku Code Not Found !\r\nSku Code : GONE", false},
        {"B", ".#DO", "BP1", "BP2", "BGONE", "Barcode Not Found !\r\nBarcode : BGONE", false},
        {"A", ".#DO", "AP1", "AP2", "AGONE", "Alu Not Found !\r\nAlu : AGONE", false},
        {"Z", ".#DO", "AP1", "BP2", "GONE", "All COde Not Found !\r\nCode : GONE", true},
        // an export file carries item keys, whatever the code kind
        {"B", ".#TO", "P1-1", "P2-1", "GONE-1", "Plu ID Not Found !\r\nPlu ID : GONE-1", false},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE((c.kind + c.extension).toStdString());
        // Added anew each round, since the previous round's callback deleted it.
        addItem("GONE", "NM", 1);
        db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = 'BGONE', M_ALU = 'AGONE' WHERE M_PLUCODE = 'GONE'");
        files->setCodeKind(c.kind);
        const QString name = QString("T%1%2").arg(++round).arg(c.extension);
        const QString path = files->make(name, {HandheldFolder::scan(c.p1, 2, "N", "SN-" + c.kind),
                                                HandheldFolder::scan(c.gone, 1), HandheldFolder::scan("NONE", 1),
                                                HandheldFolder::scan(c.p2, 3)});
        // Lines of earlier rounds stay in the document, so positions count from here: in the
        // second round last is 2 and the new lines are 3 and 4.
        const int last = lines().size();
        const QStringList shown = files->post("O", name, false, [&] { dropItem("GONE"); });
        EXPECT_EQ(shown, QStringList({c.text})) << "one message, none for the record validation did not pass";
        EXPECT_EQ(lines().mid(last), QStringList({QString("%1:P1-1:2").arg(last + 1), QString("%1:P2-1:3").arg(last + 2)}))
            << "no empty line for the record not found";
        // The second record passed validation and keeps V when its item is missing at posting;
        // NONE failed validation with E. Neither uses up a line number.
        EXPECT_EQ(HandheldFolder::states(path), QStringList({"Y", "V", "E", "Y"}));
        EXPECT_DOUBLE_EQ(lineValue(last + 1, "S_COST").toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(lineValue(last + 1, "S_COSTTOTAL").toDouble(), 5);
        EXPECT_EQ(lineValue(last + 2, "S_STORE_TO").toString().trimmed(), "S02");
        EXPECT_EQ(lineValue(last + 1, "S_BARCODE").toString(), c.barcode ? "BP1" : "");
        const bool exported = c.extension == ".#TO";
        // An export file leaves the average cost NULL, while the others take 2.75 from the issuing
        // store's balance row.
        if (exported)
            EXPECT_TRUE(lineValue(last + 1, "S_AVGCOST").isNull());
        else
            EXPECT_DOUBLE_EQ(lineValue(last + 1, "S_AVGCOST").toDouble(), 2.75);
        // The scan carries a serial in all five cases, but a .#TO file writes no serial row for
        // it.
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ? AND S_SEQNO = ? AND S_SN = ?",
                             {id, last + 1, "SN-" + c.kind})
                      .toInt(),
                  exported ? 0 : 1);
        // a second run on the same file posts nothing
        EXPECT_TRUE(files->post("O", name).isEmpty());
        EXPECT_EQ(lines().size(), last + 2);
    }
    // Five rounds of 2 + 3 units give 25.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 25)
        << "the header totals follow the lines";
}

// A long file's items have their balance rows looked up by key: a store
// with many other rows is not read whole again for each slice of items.
TEST_F(HandheldTransferTest, ALongFileReadsItsItemsBalanceRowsByKey)
{
    // The limit of four reads per item comes to 1,800 rows. S01 holds at least 2,452 balance rows
    // here (450 + 2,000 + P1 and P2), so reading that store whole even once fails the test.
    constexpr int Items = 450;
    std::vector<handheld_dbf::Row> records;
    {
        db::Transaction tx({app(), stk()});
        for (int i = 0; i < Items; ++i) {
            const QString code = QString("L%1").arg(i, 3, 10, QChar('0'));
            addItem(code, "NM", 1);
            // The average cost rises by 0.01 per item, from 1 for L000 to 5.49 for L449, and S02
            // gets 99 throughout, so a cost from the wrong store, or from the wrong item at either
            // end of the file, shows in the checks.
            stockRow("S01", code, 100, 1 + i / 100.0);
            stockRow("S02", code, 100, 99);
            records.push_back(HandheldFolder::scan(code, 1));
        }
        // the issuing store's other items, none of them in the file
        db::exec(stk(), "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN"
                        " WHILE (i < 2000) DO BEGIN"
                        " INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID, S_AVGCOST) VALUES ('S01', 'X' || :i, 7);"
                        " i = i + 1; END END");
        tx.commit();
    }
    files->make("LONG.#DO", records);
    const qint64 before = testsupport::RowsReadOf(stk(), "STK_MOVEMENT");
    EXPECT_TRUE(files->post("O", "LONG.#DO").isEmpty());
    const qint64 read = testsupport::RowsReadOf(stk(), "STK_MOVEMENT") - before;
    ASSERT_EQ(lines().size(), Items);
    EXPECT_LT(read, 4 * Items) << read << " balance rows read for " << Items << " items";
    EXPECT_DOUBLE_EQ(lineValue(1, "S_AVGCOST").toDouble(), 1);
    EXPECT_DOUBLE_EQ(lineValue(Items, "S_AVGCOST").toDouble(), 5.49) << "the issuing store's cost";
}

TEST_F(HandheldTransferTest, ADoFileWithAnotherCodeKindPostsNothingSilently)
{
    files->setCodeKind("X");
    const QString path = files->make("T.#DO", {HandheldFolder::scan("P1", 1)});
    EXPECT_TRUE(files->post("O", "T.#DO").isEmpty());
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(HandheldFolder::states(path), QStringList({"V"})) << "passed by validation, never taken";
}

TEST_F(HandheldTransferTest, RecordsShortOfStockAreTakenUnlessTheInstallationRefusesThem)
{
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse);
        hooks()->transfer.notAcceptItem = refuse;
        const QString name = refuse ? "T1.#DO" : "T2.#DO";
        // P1 has 50 on hand in S01, so 80 is short, while P2's single unit is covered. A refused
        // record gets H and no line.
        const QString path = files->make(name, {HandheldFolder::scan("P1", 80), HandheldFolder::scan("P2", 1)});
        const int before = lines().size();
        EXPECT_TRUE(files->post("O", name).isEmpty());
        EXPECT_EQ(HandheldFolder::states(path), QStringList({refuse ? "H" : "Y", "Y"}));
        EXPECT_EQ(lines().size(), before + (refuse ? 1 : 2));
    }
}

TEST_F(HandheldTransferTest, TheFileNameSetsTheDestinationAndItsRemark)
{
    addStore("S03");
    db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULTPRICE = 'L3' WHERE M_CODE = 'S03'");
    hooks()->transfer.showSellingPrice = true;
    priceRow("P1", "L2", 1, 1, 9);
    priceRow("P1", "L3", 1, 1, 7);
    // The name's second part is the destination and the third the remark without its last
    // character, so FRONTSHELF1 becomes FRONTSHELF.
    files->make("X#S03#FRONTSHELF1.#DO", {HandheldFolder::scan("P1", 1)});
    files->post("O", "X#S03#FRONTSHELF1.#DO");
    EXPECT_EQ(column("STK_MLEDGER", "S_STORE_TO", id).trimmed(), "S03");
    EXPECT_EQ(column("STK_MLEDGER", "S_REMARK", id), "FRONTSHELF");
    EXPECT_DOUBLE_EQ(lineValue(1, "S_PRICE").toDouble(), 7) << "priced at the new destination's level";
    EXPECT_EQ(lineValue(1, "S_STORE_TO").toString().trimmed(), "S03");

    files->make("X#S02.#DO", {HandheldFolder::scan("P1", 1)});
    files->post("O", "X#S02.#DO");
    EXPECT_EQ(column("STK_MLEDGER", "S_STORE_TO", id).trimmed(), "S02");
    EXPECT_EQ(column("STK_MLEDGER", "S_REMARK", id), "") << "one \"#\": the remark cleared";
    EXPECT_DOUBLE_EQ(lineValue(2, "S_PRICE").toDouble(), 9);
    EXPECT_EQ(lineValue(1, "S_STORE_TO").toString().trimmed(), "S02") << "earlier lines follow the destination";
}

// A destination longer than a store code names no store: the run is refused
// with its message before anything is written, never a raw database error.
TEST_F(HandheldTransferTest, ADestinationLongerThanAStoreCodeIsRefusedAndNothingWritten)
{
    // The store part is eight characters long. The remark part would also change the header, so
    // OLD must survive along with S02.
    const QString name = "X#S0300012#SHELF.#DO";
    const QString path = files->make(name, {HandheldFolder::scan("P1", 1)});
    const QStringList shown = files->post("O", name);
    EXPECT_EQ(shown, QStringList({"Target Store Code Too Long !\r\nStore Code : S0300012"}));
    EXPECT_EQ(column("STK_MLEDGER", "S_STORE_TO", id).trimmed(), "S02");
    EXPECT_EQ(column("STK_MLEDGER", "S_REMARK", id), "OLD");
    EXPECT_TRUE(lines().isEmpty());
    // Validation may already have written a state, so each record is checked for not being Y
    // rather than for unchanged bytes.
    for (const QJsonValue &record : handheld_dbf::readTable(path))
        EXPECT_NE(record.toObject().value("UPDATED").toString(), "Y") << "no record marked posted";
}

TEST_F(HandheldTransferTest, PricesComeFromTheDestinationLevelWithItsOffers)
{
    hooks()->transfer.showSellingPrice = true;
    AMT_PICTURE = "#,##0.00";
    ShortDateFormat = "dd/MM/yyyy";
    // the row with the lowest quantity, then the lowest offer quantity
    priceRow("P1", "L2", 5, 1, 4);
    // At L2 the rows with quantity 1 beat the one with 5, and of those offer quantity 2 beats 3,
    // so P1's price is 6, not 4 or 5.
    priceRow("P1", "L2", 1, 3, 5);
    priceRow("P1", "L2", 1, 2, 6, 5.5, QDate(2026, 3, 1), QDate(2026, 3, 14), "T");
    priceRow("P1", "P1", 1, 1, 99);   // another level
    priceRow("P2", "L2", 1, 1, 8, 7, QDate(2026, 3, 1), QDate(2026, 3, 14), "F");   // offer off
    struct Case {
        bool offers, remark;
        QDate date;
        double p1Price, p1Default;
        QString p1Reason;
        double p2Price;
    };
    // The offer runs from 1 to 14 March, both days included: the 14th and the 1st give 5.5, the
    // 15th gives 6. With the remark option off the offer still prices the line, but leaves the
    // reason empty.
    const Case cases[] = {
        {false, false, QDate(2026, 3, 14), 6, 6, "", 8},
        {true, true, QDate(2026, 3, 14), 5.5, 6, "01/03/2026 - 14/03/2026 (Default 6.00)", 8},   // on M_DATETO itself
        {true, true, QDate(2026, 3, 15), 6, 6, "", 8},
        {true, false, QDate(2026, 3, 1), 5.5, 6, "", 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        hooks()->transfer.offerPrice = c.offers;
        hooks()->transfer.offerRemark = c.remark;
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(c.date, QTime(0, 0)), id});
        const int last = lines().size();
        files->make("T.#DO", {HandheldFolder::scan("P1", 2), HandheldFolder::scan("P2", 1), HandheldFolder::scan("C1", 1)});
        files->post("O", "T.#DO");
        EXPECT_DOUBLE_EQ(lineValue(last + 1, "S_PRICE").toDouble(), c.p1Price);
        EXPECT_DOUBLE_EQ(lineValue(last + 1, "S_DEFAULT_PRICE").toDouble(), c.p1Default);
        EXPECT_DOUBLE_EQ(lineValue(last + 1, "S_TOTAL").toDouble(), 2 * c.p1Price);
        EXPECT_EQ(lineValue(last + 1, "S_REASON").toString(), c.p1Reason);
        EXPECT_DOUBLE_EQ(lineValue(last + 2, "S_PRICE").toDouble(), c.p2Price);
        // no row on the level: no price, and with offers no price field at all
        EXPECT_DOUBLE_EQ(lineValue(last + 3, "S_TOTAL").toDouble(), 0);
        EXPECT_TRUE(lineValue(last + 3, "S_DEFAULT_PRICE").isNull());
    }
    // The picture is a global setting, so it is cleared for the tests that follow.
    AMT_PICTURE.clear();
}

TEST_F(HandheldTransferTest, ASerialOfBlanksGivesNoSerialRow)
{
    files->make("T.#DO", {HandheldFolder::scan("P1", 1, "N", "   "), HandheldFolder::scan("P2", 1, "N", " S-2 ")});
    files->post("O", "T.#DO");
    const auto rows = db::rows(stk(), "SELECT S_SEQNO, S_SN, S_PLULINKID FROM STK_SLEDGER_SN WHERE S_ID = ?", {id});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().at(0).toInt(), 2);
    EXPECT_EQ(rows.front().at(2).toString(), "P2-1");
}

TEST_F(HandheldTransferTest, ARefusalOnTheThirdOfFiveRecordsLeavesDocumentTotalsAndFileAsBefore)
{
    for (const QString c : {"R3", "R4", "R5"})
        addItem(c, "NM", 1);
    EXPECT_TRUE(dm->AddLines(id, "H", {line("P2", 4, 4)}));
    const QString path = files->make("X#S02#NEWREMARK1.#DO",
                                     {HandheldFolder::scan("P1", 1), HandheldFolder::scan("P2", 1, "N", "SN1"),
                                      HandheldFolder::scan("R3", 1), HandheldFolder::scan("R4", 1),
                                      HandheldFolder::scan("R5", 1)});
    // Taken before validation, which writes to the file but must leave the document alone; the
    // file's own reference copy is taken later, in the callback.
    const QString before = DocumentDump(stk(), "STK_MLEDGER", "STK_SLEDGER", id);
    QByteArray fileBefore;
    bool accepted = true;
    // the third record's item loses its link code after validation: the line rules refuse it
    const QStringList shown = files->post("O", "X#S02#NEWREMARK1.#DO", false, [&] {
        // Read after validation, because validation itself writes the states into the file.
        fileBefore = HandheldFolder::bytes(path);
        db::exec(app(), "UPDATE MAS_STOCK SET M_LINKCODE = '' WHERE M_PLUCODE = 'R3'");
    }, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(shown, QStringList({documents::SkuEmptyText}));
    EXPECT_EQ(DocumentDump(stk(), "STK_MLEDGER", "STK_SLEDGER", id), before) << "header, remark, totals, lines, serials";
    EXPECT_EQ(HandheldFolder::bytes(path), fileBefore);
    // No record may be kept as posted, or the next validation would mark it Y and its line would
    // never be posted.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_HANDHELD_POSTED").toInt(), 0);
}

TEST_F(HandheldTransferTest, ATransferPostedByAnotherUserBeforeOkTakesNothing)
{
    EXPECT_TRUE(dm->AddLines(id, "H", {line("P2", 1, 4)}));
    const QString path = files->make("X#S02#NEWREMARK1.#DO", {HandheldFolder::scan("P1", 2)});
    QByteArray validated;
    bool accepted = true;
    const QStringList shown = files->post("O", "X#S02#NEWREMARK1.#DO", false, [&] {
        validated = HandheldFolder::bytes(path);
        testsupport::Workstation<TdmTransferOut> other(env, "O");
        other.dm->Store = "S01";
        ASSERT_EQ(documents::DocumentPosting(*other.dm, posting()).Update(id, "H"), documents::PostingResult::Done);
    }, &accepted);
    // The ASSERT in the callback leaves only the callback when it fails, so the status is checked
    // again here before the refusal is judged.
    ASSERT_EQ(status(id), "P");
    EXPECT_FALSE(accepted);
    EXPECT_EQ(shown, QStringList({documents::DocumentChangedText}));
    EXPECT_EQ(lines().size(), 1) << "no line lands in the posted transfer";
    EXPECT_EQ(column("STK_MLEDGER", "S_REMARK", id), "OLD");
    EXPECT_EQ(HandheldFolder::bytes(path), validated);
}

TEST_F(HandheldTransferTest, ADatabaseErrorAfterTheLinesLeavesDocumentAndFileAsBefore)
{
    // the serial row of the third record fails after every line was written
    db::exec(stk(), "CREATE EXCEPTION HANDHELD_TEST_SN 'serial refused'");
    // S1 and S2 are accepted first, so there are serial rows as well as lines to take back when
    // BAD fails.
    db::exec(stk(), "CREATE TRIGGER HANDHELD_TEST_SN FOR STK_SLEDGER_SN BEFORE INSERT AS"
                    " BEGIN IF (NEW.S_SN = 'BAD') THEN EXCEPTION HANDHELD_TEST_SN; END");
    EXPECT_TRUE(dm->AddLines(id, "H", {line("P2", 4, 4)}));
    const QString path = files->make("X#S02#NEWREMARK1.#DO",
                                     {HandheldFolder::scan("P1", 1, "N", "S1"), HandheldFolder::scan("P2", 1, "N", "S2"),
                                      HandheldFolder::scan("P1", 1, "N", "BAD"), HandheldFolder::scan("P2", 1),
                                      HandheldFolder::scan("P1", 1)});
    const QString before = DocumentDump(stk(), "STK_MLEDGER", "STK_SLEDGER", id);
    QByteArray validated;
    bool accepted = true;
    const QStringList shown = files->post("O", "X#S02#NEWREMARK1.#DO", false,
                                          [&] { validated = HandheldFolder::bytes(path); }, &accepted);
    EXPECT_FALSE(accepted);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().contains("serial refused")) << shown.front().toStdString();
    EXPECT_EQ(DocumentDump(stk(), "STK_MLEDGER", "STK_SLEDGER", id), before);
    EXPECT_EQ(HandheldFolder::bytes(path), validated);
    // The trigger uses the exception, so it has to be dropped first.
    db::exec(stk(), "DROP TRIGGER HANDHELD_TEST_SN");
    db::exec(stk(), "DROP EXCEPTION HANDHELD_TEST_SN");
}
