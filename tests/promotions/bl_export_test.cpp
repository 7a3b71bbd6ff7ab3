// The loyalty programme's files: each record's fields by position, the
// points and campaign tiers, and the two files of an export.
#include "tests/support/TestEnv.h"

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "promotions/BlExport.h"
#include "tests/support/Races.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace promotions;

namespace {

// Positions count from 1, as in a record layout, while mid counts from 0: at(record, 2, 9) reads
// mid(1, 9). A record that is too short gives a shorter text and no error, so the tests check the
// record's size as well.
QString at(const QString &record, int pos, int width)
{
    return record.mid(pos - 1, width);
}

// A file that cannot be opened reads as empty, so the failure shows up in the comparison that
// follows.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A column range of each line, as `cut -c` gives it.
QStringList cut(const QString &path, const QString &range)
{
    QProcess p;
    p.start("cut", {"-c", range, path});
    p.waitForFinished();
    QStringList lines = QString::fromLatin1(p.readAllStandardOutput()).split('\n');
    lines.removeLast();   // after the last line end
    return lines;
}

// An empty store or item stands for every store or item. The period is the whole of June 2024,
// which holds the day the tests use.
BlCampaign campaign(const QString &store, const QString &item, double x, double minSpend = 0, const QString &active = "T")
{
    return {store, item, QDateTime(QDate(2024, 6, 1), QTime(0, 0)), QDateTime(QDate(2024, 6, 30), QTime(0, 0)),
            active, x, minSpend};
}

const QDate day(2024, 6, 10);

// The values derive from the transaction number, so a field in a file shows which receipt it came
// from: transaction 9 gives receipt number 509 and member M9. The gross is 1.1 times the net, so
// 60 becomes 66.00. The refunded receipt is written as store|counter|transaction.
BlReceipt receipt(int transNo, double net, const QString &refundOf = QString())
{
    BlReceipt r;
    r.store = "S01";
    r.counter = "C1";
    r.transNo = transNo;
    r.receiptNo = 500 + transNo;
    r.dateTime = QDateTime(day, QTime(14, 5, 9));
    r.closeDate = QDateTime(day, QTime(0, 0));
    r.netSales = net;
    r.gross = net * 1.1;
    r.memberType = "BONUSLINK";
    r.memberCode = "M" + QString::number(transNo);
    r.refundOf = refundOf;
    return r;
}

// The item key doubles the code, so item A becomes "A-A", the form in which the rates below are
// keyed.
BlLine line(int transNo, int seq, const QString &item, double qty, double net)
{
    BlLine l;
    l.store = "S01";
    l.counter = "C1";
    l.transNo = transNo;
    l.seqNo = seq;
    l.pluNo = item;
    l.itemKey = item + "-" + item;
    l.group = "GRP";
    l.quantity = qty;
    l.netPrice = net;
    l.closeDate = QDateTime(day, QTime(0, 0));
    return l;
}

// Each rate is a number of points and the amount that earns them. A gives 1 point per 1.00; B
// gives 2 per 5.00, so 10.00 of B earns 2 * (10 / 5) = 4.
const QHash<QString, BlItemRate> rates{{"A-A", {1, 1}}, {"B-B", {2, 5}}};

// A lookup that finds nothing, for exports in which no receipt refers back to another.
BlRefundLookup noRefunds()
{
    return [](const QString &, const QString &, int) { return BlRefunded(); };
}

} // namespace

TEST(BlRecords, EveryFieldSitsAtItsPosition)
{
    // The header is record number 1. The file number 42 is padded to five digits and sits at
    // position 17, where the export tests read it back.
    const QString h = BlHeaderRecord(42, day, "SRC");
    EXPECT_EQ(h.size(), 53);
    EXPECT_EQ(h, "H000000001TXN   00042      0000020240610SRC   BLM   Y");

    BlReceiptFields f;
    f.recordNo = 2;
    f.source = "SRC";
    f.store = "S01";
    // The blanks around the member code are trimmed before it is padded to 19 characters, so the
    // number starts exactly at position 40.
    f.memberCode = " 1234 ";
    f.transCode = "2    ";
    f.counter = "C1";
    f.receiptNo = 77;
    // Amounts are written in hundredths without a sign and rounded: -12.345 becomes 1235.
    f.gross = -12.345;
    f.basePoints = 25;
    f.bonusPoints = 51;
    f.dateTime = QDateTime(day, QTime(14, 5, 9));
    f.paymentLetter = 'v';
    const QString p = BlReceiptRecord(f);
    EXPECT_EQ(p.size(), 153);
    EXPECT_EQ(at(p, 1, 1), "P");
    EXPECT_EQ(at(p, 2, 9), "000000002");
    EXPECT_EQ(at(p, 11, 9), "000000000");
    EXPECT_EQ(at(p, 20, 20), "SRCS01              ");
    EXPECT_EQ(at(p, 40, 19), "1234               ");
    EXPECT_EQ(at(p, 59, 2), "BL");
    EXPECT_EQ(at(p, 61, 5), "2    ");
    EXPECT_EQ(at(p, 66, 30), "S01/C1/R000000077             ");
    EXPECT_EQ(at(p, 96, 10), "0000001235");
    EXPECT_EQ(at(p, 106, 8), "00000025");
    EXPECT_EQ(at(p, 114, 8), "00000051");
    EXPECT_EQ(at(p, 122, 8), "20240610");
    EXPECT_EQ(at(p, 130, 6), "140509");
    EXPECT_EQ(at(p, 136, 1), "v");
    EXPECT_EQ(at(p, 137, 17), QString(17, ' '));

    // The first two numbers are the line's own record number and that of the receipt it belongs
    // to. The item is cut to 15 characters and the group to 5, so that the later fields keep their
    // positions. The quantity of -0.25 is written as 1, and -25.4 as 2540.
    BlLineFields d{3, 2, "ITEM-CODE-LONGER-THAN-15", "GROUP1", -0.25, 12, 3, -25.4};
    const QString dl = BlLineRecord(d);
    EXPECT_EQ(dl.size(), 95);
    EXPECT_EQ(at(dl, 1, 19), "D000000003000000002");
    EXPECT_EQ(at(dl, 20, 15), "ITEM-CODE-LONGE");
    EXPECT_EQ(at(dl, 35, 5), "GROUP");
    EXPECT_EQ(at(dl, 40, 7), "0000001");
    EXPECT_EQ(at(dl, 47, 16), "0000001200000003");
    EXPECT_EQ(at(dl, 63, 10), "0000002540");
    EXPECT_EQ(at(dl, 73, 23), QString(23, ' '));

    // The trailer's own number is also the count of records, which is why 5 appears twice. After
    // it come base points, bonus points and the amount already in hundredths: 1 + 9 + 9 + 10 + 10
    // + 12 = 51 characters.
    const QString t = BlTrailerRecord(5, 30, 2, 123456);
    EXPECT_EQ(t.size(), 51);
    EXPECT_EQ(t, QString("T") + "000000005" + "000000005" + "0000000030" + "0000000002" + "000000123456");

    // a number wider than its field takes more digits
    EXPECT_EQ(BlNumber(1234567, 5), "1234567");
}

TEST(BlRecords, QuantitiesAndPaymentLetters)
{
    // The sign is dropped, and a fraction below one counts as a whole piece, so that a weighed
    // item does not appear with quantity 0. A true 0 stays 0.
    struct Q {
        double qty;
        qlonglong written;
    } qs[] = {{0.25, 1}, {-0.25, 1}, {0, 0}, {-3, 3}, {2, 2}, {1, 1}};
    for (const Q &q : qs)
        EXPECT_EQ(BlQuantity(q.qty), q.written) << q.qty;
    // The card name matters only for payment type CR, in either case of letters. "V" under CQ
    // still gives 'o', as do an unlisted card and an empty payment.
    struct L {
        QString pay, mas;
        QChar letter;
    } ls[] = {{"CS", "", 'c'}, {"CR", "Visa", 'v'}, {"CR", "visa", 'v'}, {"CR", "MC", 'm'},
              {"CR", "Amex", 'o'}, {"CQ", "V", 'o'}, {"", "", 'o'}};
    for (const L &l : ls)
        EXPECT_EQ(BlPaymentLetter(l.pay, l.mas), l.letter) << l.pay.toStdString() << l.mas.toStdString();
}

TEST(BlPoints, BaseAndBonusPointsAndTheFourTiersInOrder)
{
    // 1 point per 1.00: a line of 25.40 earns 25, a campaign of x3 adds 51
    const double raw = 1 * (25.40 / 1.00);
    EXPECT_EQ(BlBasePoints(raw), 25);
    // The bonus is the part above the base: (3 - 1) * 25.40 = 50.8, written as 51. It is worked
    // out from the raw points, since the 25 already rounded would give 50. The 60 is the spend
    // compared with the campaign's minimum of 50.
    EXPECT_EQ(BlCampaignIndex({campaign("", "", 3, 50)}).bonus("S01", "I", day, 60, raw), 51);
    // under the minimum spend: base points only
    EXPECT_EQ(BlCampaignIndex({campaign("", "", 3, 50)}).bonus("S01", "I", day, 49.99, raw), 0);

    // The four multipliers differ, so the bonus tells which campaign was chosen. The list runs
    // from the broadest to the narrowest, and S01 with item I, which fits all four, must get the
    // x5.
    const BlCampaignIndex all({campaign("", "", 2), campaign("S01", "", 3), campaign("", "I", 4), campaign("S01", "I", 5)});
    struct Case {
        QString store, item;
        qlonglong bonus;
    } cases[] = {
        {"S01", "I", 4 * 10},   // store and item
        {"S02", "I", 3 * 10},   // item in every store
        {"S01", "J", 2 * 10},   // every item of the store
        {"S02", "J", 1 * 10},   // everything
    };
    for (const Case &c : cases)
        EXPECT_EQ(all.bonus(c.store, c.item, day, 100, 10), c.bonus) << c.store.toStdString() << c.item.toStdString();

    // a multiplier of 1, an inactive campaign and one outside its dates never apply
    const BlCampaignIndex none({campaign("S01", "I", 1), campaign("S01", "I", 5, 0, "F"), campaign("", "", 1)});
    EXPECT_EQ(none.bonus("S01", "I", day, 100, 10), 0);
    // The first of July is one day past the end of the period, so even the campaign for everything
    // is out.
    EXPECT_EQ(all.bonus("S01", "I", QDate(2024, 7, 1), 100, 10), 0);
    // a tier giving 0 points lets the next one decide
    const BlCampaignIndex small({campaign("S01", "I", 1.01), campaign("", "", 3)});
    // The narrow campaign gives 0.01 * 10 = 0.1, which rounds to 0, so the search goes on to the
    // x3 campaign and its 2 * 10 = 20.
    EXPECT_EQ(small.bonus("S01", "I", day, 100, 10), 20);
}

TEST(BlFiles, AReceiptOfTwoLinesAndItsTrailer)
{
    QTemporaryDir dir;
    BlEnquiry e;
    e.receipts = {receipt(1, 60)};
    // The two lines add up to 35.40 and not to the receipt's 60. The minimum spend of 50 is
    // therefore met by the receipt's net, and the trailer's amount can only come from the
    // receipt's gross.
    e.lines = {line(1, 1, "A", 2, 25.40), line(1, 2, "B", 0.25, 10)};
    e.payments = {BlPayment{"S01", "C1", 1, 1, {}, {}, "CS", "", "", 60}};
    // a refund file of an earlier export the same day goes
    QFile old(QDir(dir.path()).filePath("SRCRX20240610.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    const BlFiles files = WriteBlFiles(e, rates, BlCampaignIndex({campaign("", "", 3, 50)}), noRefunds(), dir.path(),
                                       7, "SRC", day);
    // With no refund to write, the file left from before must be removed, or it would pass for
    // part of this export.
    EXPECT_FALSE(QFile::exists(files.refunds));
    const QByteArray bytes = readAll(files.sales);
    const QList<QByteArray> records = bytes.split('\n');
    ASSERT_EQ(records.size(), 6);   // four records and the empty text after the last line end
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Splitting at the line feed leaves the carriage return on each record, so the sizes are one
    // above the record lengths: 53 + 1, 153 + 1, 95 + 1 and 51 + 1.
    EXPECT_EQ(records[0].size(), 54);
    EXPECT_EQ(records[1].size(), 154);
    EXPECT_EQ(records[2].size(), 96);
    EXPECT_EQ(records[4].size(), 52);
    // One run of numbers goes through the whole file, whatever the record type, and the trailer
    // takes the last of them.
    EXPECT_EQ(cut(files.sales, "1-10"), (QStringList{"H000000001", "P000000002", "D000000003", "D000000004",
                                                      "T000000005"}));
    // points: 25 + 51 on the first line, 4 + 8 on the second
    EXPECT_EQ(cut(files.sales, "106-121")[1], "0000002900000059");
    EXPECT_EQ(cut(files.sales, "136")[1], "c");
    // This is the line of item B: quantity 0.25 written as 1, then 4 base points and (3 - 1) * 4 =
    // 8 bonus points.
    EXPECT_EQ(cut(files.sales, "40-62")[3], "00000010000000400000008");
    // The trailer sums the receipts: 5 records, 25 + 4 = 29 base points, 51 + 8 = 59 bonus points
    // and 66.00 gross.
    EXPECT_EQ(cut(files.sales, "11-51")[4], QString("000000005") + "0000000029" + "0000000059" + "000000006600");
}

TEST(BlFiles, RefundsOfOtherReceiptsAreLeftOutWithGaplessNumbers)
{
    QTemporaryDir dir;
    BlEnquiry e;
    // Receipt 1 is a plain sale. Receipts 2 and 3 refund transactions 9 and 8, and the lookup
    // below knows only the first of these.
    e.receipts = {receipt(1, 30), receipt(2, -20, "S01|C1|9"), receipt(3, -10, "S01|C1|8")};
    e.lines = {line(1, 1, "A", 1, 30), line(2, 1, "A", -1, -20), line(2, 2, "B", -1, -5), line(3, 1, "A", -1, -10)};
    // receipt 9 is a programme receipt with item A only; receipt 8 is not one
    BlRefundLookup lookup = [](const QString &store, const QString &counter, int transNo) {
        BlRefunded r;
        if (store == "S01" && counter == "C1" && transNo == 9) {
            r.found = true;
            r.receipt = receipt(9, 45);
            // The refunded receipt is moved to a store of its own, so the records show whether a
            // field was taken from it or from the refund, which was made in S01.
            r.receipt.store = "S09";
            r.receipt.dateTime = QDateTime(QDate(2024, 6, 2), QTime(8, 0, 1));
            BlLine l = line(9, 1, "A", 1, 20);
            l.store = "S09";
            r.lines = {l};
        }
        return r;
    };
    const BlFiles files =
        WriteBlFiles(e, rates, BlCampaignIndex({campaign("S09", "", 2)}), lookup, dir.path(), 7, "SRC", day);
    EXPECT_EQ(files.salesReceipts, 1);
    EXPECT_EQ(files.refundReceipts, 1);
    const QStringList rx = QString::fromLatin1(readAll(files.refunds)).split("\r\n", Qt::SkipEmptyParts);
    // Receipt 3 and the item B line of receipt 2 are dropped before numbers are given out, so the
    // four records run from 1 to 4 without a hole.
    ASSERT_EQ(rx.size(), 4);   // H, P of receipt 2 with its line of item A, T
    EXPECT_EQ(at(rx[0], 11, 6), "TXN   ");
    EXPECT_EQ(at(rx[1], 1, 10), "P000000002");
    // Store, member, receipt number and time all come from the refunded receipt 9. Only the amount
    // further down is the refund's: 20 * 1.1 = 22.00, where receipt 9 would give 49.50.
    EXPECT_EQ(at(rx[1], 20, 20), "SRCS09              ");
    EXPECT_EQ(at(rx[1], 40, 19), "M9                 ");
    EXPECT_EQ(at(rx[1], 61, 5), "2    ");
    EXPECT_EQ(at(rx[1], 66, 30).trimmed(), "S09/C1/R000000509");
    EXPECT_EQ(at(rx[1], 96, 10), "0000002200");   // the refund's own gross
    EXPECT_EQ(at(rx[1], 122, 14), "20240602080001");
    EXPECT_EQ(at(rx[2], 1, 19), "D000000003000000002");
    // base 20, and the S09 campaign of the refunded receipt's store doubles it
    EXPECT_EQ(at(rx[2], 47, 16), "0000002000000020");
    EXPECT_EQ(at(rx[3], 1, 19), "T000000004000000004");
}

namespace {

// Items live in POSAPP and sales in POSSTK, while the file number is kept in OpenMemb.ini. An
// export reads both databases and moves the number in the ini file, so a test has to prepare all
// three.
class BlExportTest : public ::testing::Test {
protected:
    testsupport::TestEnv env;
    db::Database app = env.db("POSAPP");
    db::Database stk = env.db("POSSTK");

    // The link id repeats the code as code-code. addReceipt builds the same text for the sales
    // line, and that is how the line finds its item's points.
    void addItem(const QString &code, double blPoint, double blAmount)
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_ODESC, M_COLOR, M_SIZE, M_TYPE,"
                 " M_BARCODE, M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST,"
                 " M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT,"
                 " M_BL_POINT, M_BL_AMOUNT) VALUES (?, ?, ?, ?, '', '', '', 'NM', '', 1, 1, 1, 1, 1, 1, 1, 0, 0,"
                 " ?, 0, 0, 1, 0, ?, ?)",
                 {code, code, code + "-" + code, "Item " + code, QDateTime(QDate(2080, 1, 1), QTime(0, 0)), blPoint,
                  blAmount});
    }
    // The receipt spells the member type 'BonusLink' and its line 'BONUSLINK'; the enquiry must
    // pick up the receipt all the same. The close date is the day the tests ask for.
    void addReceipt(int transNo, double net, const QString &item)
    {
        const QDateTime close(QDate(2024, 6, 10), QTime(0, 0));
        db::exec(stk,
                 "INSERT INTO POS_SALES (SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_RCPTNO, SALES_DATETIME,"
                 " SALES_CLOSEDATE, SALES_STATUS, SALES_NETSALES, SALES_GROSS, SALES_OPENMEMB_TYPE,"
                 " SALES_OPENMEMB_CODE, SALES_TRANSNO_RF) VALUES ('S01', 'C1', ?, ?, ?, ?, 'NS', ?, ?, 'BonusLink',"
                 " 'M1', '')",
                 {transNo, transNo, close.addSecs(3600), close, net, net});
        db::exec(stk,
                 "INSERT INTO POS_SALESDTL (SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLUNO,"
                 " SDTL_PLULINKID, SDTL_QTY, SDTL_NETPRICE, SDTL_STATUS, SDTL_CLOSEDATE, SDTL_OPENMEMB_TYPE)"
                 " VALUES ('S01', 'C1', ?, 1, ?, ?, 1, ?, 'NS', ?, 'BONUSLINK')",
                 {transNo, item, item + "-" + item, net, close});
    }
    // The ini file is opened afresh on each call, so the number seen is the one last written to
    // disk.
    int seqNo() { return ini::IniFile(env.path("OpenMemb.ini")).readInteger("BONUSLINK", "FILE_SEQNO", 1, 0, 99999999); }
};

} // namespace

TEST_F(BlExportTest, ACompletedExportAdvancesTheSequenceOnceAndAStoppedOneNot)
{
    env.writeFile("OpenMemb.ini", "[BONUSLINK]\r\nFILE_SEQNO=4\r\nSOURCE=ABC\r\n");
    addItem("A", 1, 2);
    // Item Z has points but an amount of 0. The amount is the divisor of the rate, so no points
    // can be worked out for it.
    addItem("Z", 1, 0);
    addReceipt(1, 40, "A");
    BlEnquiry e = ReadBlEnquiry(stk, QDate(2024, 6, 10), QDate(2024, 6, 10), "", "");
    ASSERT_EQ(e.receipts.size(), 1u);
    BlFiles files;
    try {
        // Caught here only so that a failure shows the message of the exception.
        files = ExportBl(app, stk, e, env.appPath(), day);
    } catch (const std::exception &error) {
        FAIL() << error.what();
    }
    // The file carries the number found in the ini file, 00004, and the ini file then holds the
    // next one, 5.
    EXPECT_EQ(seqNo(), 5);
    EXPECT_TRUE(files.sales.endsWith("/Log/BonusLink/ABCTX20240610.txt")) << files.sales.toStdString();
    EXPECT_FALSE(QFile::exists(files.refunds));
    EXPECT_EQ(at(QString::fromLatin1(readAll(files.sales)), 17, 5), "00004");

    // an item without a BonusLink amount stops the export: no file, no step
    QFile::remove(files.sales);
    addReceipt(2, 30, "Z");
    e = ReadBlEnquiry(stk, QDate(2024, 6, 10), QDate(2024, 6, 10), "S01", "C1");
    ASSERT_EQ(e.receipts.size(), 2u);
    try {
        ExportBl(app, stk, e, env.appPath(), day);
        ADD_FAILURE() << "the export went on";
    } catch (const BlExportStopped &stop) {
        EXPECT_TRUE(stop.text().contains("item Z of receipt S01/C1/2")) << stop.text().toStdString();
    }
    // Receipt 1 could have been exported, but one bad item stops the whole export, so not even a
    // partial file remains and the number stays at 5.
    EXPECT_FALSE(QFile::exists(files.sales));
    EXPECT_EQ(seqNo(), 5);
}

// Two workstations of one program folder export at the same moment (each on
// connections of its own): each export takes a number of its own, and the
// number is advanced by both.
TEST_F(BlExportTest, TwoExportsAtOnceTakeDistinctFileNumbers)
{
    env.writeFile("OpenMemb.ini", "[BONUSLINK]\r\nFILE_SEQNO=4\r\nSOURCE=ABC\r\n");
    addItem("A", 1, 2);
    for (int t = 1; t <= 40; ++t)
        addReceipt(t, 40, "A");
    const BlEnquiry e = ReadBlEnquiry(stk, QDate(2024, 6, 10), QDate(2024, 6, 10), "", "");
    const db::Database otherApp = db::connectDirect("CoRaceBlApp", env.dbFile("POSAPP"));
    const db::Database otherStk = db::connectDirect("CoRaceBlStk", env.dbFile("POSSTK"));
    // The overlap of the two threads differs from run to run, so several rounds give a clash more
    // chances to show.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const int first = seqNo();
        BlFiles mine, theirs;
        // The two exports share a folder and take their file names from the date. Different days
        // keep them from writing the same file, in which case both reads below would return one
        // number.
        testsupport::together([&] { mine = ExportBl(app, stk, e, env.appPath(), QDate(2024, 6, 10)); },
                              [&] { theirs = ExportBl(otherApp, otherStk, e, env.appPath(), QDate(2024, 6, 11)); });
        const QString a = at(QString::fromLatin1(readAll(mine.sales)), 17, 5);
        const QString b = at(QString::fromLatin1(readAll(theirs.sales)), 17, 5);
        EXPECT_NE(a, b);
        // Either side may come first, so the numbers are compared as a set: in the first round
        // 00004 and 00005, after which the ini file holds 6.
        EXPECT_EQ(QSet<QString>({a, b}), QSet<QString>({QString("%1").arg(first, 5, 10, QChar('0')),
                                                        QString("%1").arg(first + 1, 5, 10, QChar('0'))}));
        EXPECT_EQ(seqNo(), first + 2);
    }
    db::disconnect("CoRaceBlApp");
    db::disconnect("CoRaceBlStk");
}
