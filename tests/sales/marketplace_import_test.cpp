// The order download's importers on real databases: which lines are taken,
// what each column becomes, an order entering once, long texts cut and long
// keys refused, another store's order number skipped, a bad file rolled back
// whole, and the answer file gone afterwards in every case.
#include "sales/MarketplaceImport.h"
#include "tests/sales/MarketplaceAnswers.h"
#include "tests/support/TestEnv.h"

#include "platform/db/Sql.h"

#include <gtest/gtest.h>

using namespace sales;
using namespace testsupport;

namespace {

// The import date is passed in instead of being read from the clock, so S_DOWNLOAD can be compared
// with this fixed day.
const QDate today(2024, 3, 9);

// Each helper writes an answer file, runs a real importer on the POSSTK database and leaves the
// importer's messages in the log member. Tests then read single columns back by key. GoogleTest
// builds a new fixture object for each test, so neither rows nor log lines are carried from one
// test to the next.
class MarketplaceImportTest : public ::testing::Test {
protected:
    db::Database stk() { return env.db("POSSTK"); }
    // Both kinds of answer share this one path, so a file left behind by one import would be in
    // the way of the next. The Data folder is created first because the file cannot be written
    // without it.
    QString answer(const QStringList &lines, int width)
    {
        const QString path = env.path("Data/data_export_test.csv");
        QDir().mkpath(env.path("Data"));
        WriteAnswer(path, lines, width);
        return path;
    }
    // The log is cleared first, so it describes the latest import only. The check that the file is
    // gone sits here and not in the tests, which makes it hold for taken, skipped, refused and
    // rolled-back orders alike.
    MarketplaceImportResult orders(const QStringList &lines, MarketplaceImportKind kind = MarketplaceImportKind::Pending,
                                   const QString &store = "S01")
    {
        log.clear();
        const QString path = answer(lines, OrderWidth);
        auto result = ImportMarketplaceOrders(stk(), store, kind, path, today, [&](const QString &l) { log << l; });
        EXPECT_FALSE(QFile::exists(path));
        return result;
    }
    // Works as orders() does, but with the item width and without a date, since the item importer
    // is given none.
    MarketplaceImportResult items(const QStringList &lines, MarketplaceImportKind kind = MarketplaceImportKind::Pending,
                                  const QString &store = "S01")
    {
        log.clear();
        const QString path = answer(lines, ItemWidth);
        auto result = ImportMarketplaceItems(stk(), store, kind, path, [&](const QString &l) { log << l; });
        EXPECT_FALSE(QFile::exists(path));
        return result;
    }
    // The column name is joined into the statement because SQL cannot bind an identifier as a
    // parameter; the key is bound. The id is the full S_ID, such as "S01-1001", not the bare order
    // number of the service.
    QVariant order(const QString &id, const QString &field)
    {
        return db::scalar(stk(), "SELECT " + field + " FROM POS_ONLINESALES WHERE S_ID=?", {id});
    }
    // One order can have several lines, so S_ID alone would not pick a row; the order item id
    // completes the key.
    QVariant item(const QString &id, const QString &itemId, const QString &field)
    {
        return db::scalar(stk(), "SELECT " + field + " FROM POS_ONLINESALESDTL WHERE S_ID=? AND S_ORDERITEMID=?",
                          {id, itemId});
    }
    // Counts the rows of every store, so tests that also fill S02 must include its rows in the
    // number they expect.
    int count(const QString &table)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM " + table).toInt();
    }
    QStringList dataLog() const { return log.mid(1); }   // the first line is the file

    TestEnv env;
    QStringList log;
};

} // namespace

TEST_F(MarketplaceImportTest, PendingOrdersAreTakenOnceWithEveryColumnWhereItBelongs)
{
    // The pairs are zero-based column numbers with the text to put there. The second order writes
    // its status in capitals to show that the comparison ignores case, and the third has a status
    // the pending import does not take.
    const QStringList lines{
        OrderLine("1001", "N1001", "pending",
                  {{1, "Ali"}, {2, "Baba"}, {4, "COD"}, {5, "VC-5"}, {7, "106.5"}, {8, "F"}, {9, "hi"},
                   {11, "2024-03-01 10:00:00"}, {14, "3"}, {17, "1.25"}, {18, "4.5"},
                   {20, "Bill"}, {22, "B1"}, {23, "B2"}, {24, "Road 1"}, {25, "Block 2"}, {29, "a+b@x.my"},
                   {31, "40000"}, {32, "MY"}, {33, "Ship"}, {35, "S2"}, {36, "S1"}, {37, "Lane 9"}, {38, "Unit 3"}}),
        OrderLine("1002", "N1002", "PENDING"),
        OrderLine("1003", "N1003", "delivered"),
    };
    auto r = orders(lines);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.skipped, 1);
    // The key is the store, a hyphen and the service's order id, which keeps equal order ids of
    // two stores apart.
    const QString id = "S01-1001";
    // Pairs each database column with the value expected from the first order. Besides copied
    // columns it holds values the importer sets itself, such as the empty S_REFNO_CALL, the "F"
    // marks and the download date.
    const struct {
        const char *field;
        QVariant expected;
    } fields[] = {
        {"S_STORE", "S01"}, {"S_ORDERID", "1001"}, {"S_ORDERNUMBER", "N1001"}, {"S_INVOICENUMBER", "1001"},
        {"S_FIRSTNAME", "Ali"}, {"S_LASTNAME", "Baba"}, {"S_PAYMENTMETHOD", "COD"},
        {"S_REMARK", "VC-5"}, {"S_VOUCHERCODE", "\"VC-5\""},   // the remark stripped, the voucher code as is
        {"S_PRICE", 106.5}, {"S_GIFTOPTION", "F"}, {"S_GIFTMESSAGE", "hi"}, {"S_CREATE", "2024-03-01 10:00:00"},
        {"S_ITEMCOUNT", 3}, {"S_VOUCHER", 1.25}, {"S_SHIPPINGFEE", 4.5}, {"S_STATUS", "pending"},
        {"S_BILL_FIRTNAME", "Bill"}, {"S_BILL_PHONE1", "B1"}, {"S_BILL_PHONE2", "B2"},
        {"S_BILL_ADDRESS1", "Road 1"}, {"S_BILL_ADDRESS2", "Block 2"}, {"S_BILL_EMAIL", "a+b@x.my"},
        {"S_BILL_POSTCODE", "40000"}, {"S_BILL_COUNTRY", "MY"}, {"S_SHIP_FIRTNAME", "Ship"},
        {"S_SHIP_PHONE1", "S1"}, {"S_SHIP_PHONE2", "S2"},   // columns 36 and 35
        {"S_SHIP_ADDRESS1", "Lane 9"}, {"S_SHIP_ADDRESS2", "Unit 3"},
        {"S_REFNO_CALL", ""}, {"S_PRINT", "F"}, {"S_TICK", "F"}, {"S_DOWNLOAD", today},
    };
    // EXPECT is used rather than ASSERT, and the column name is printed, so one run shows every
    // wrongly mapped column.
    for (const auto &f : fields)
        EXPECT_EQ(order(id, f.field), f.expected) << f.field;
    // Messages come in file order, one per order. An order that is not taken ends in "[False] "
    // with a trailing blank, which is part of the exact text compared here.
    EXPECT_EQ(dataLog(), QStringList({" > GET_getOrders > S01-1001", " > GET_getOrders > S01-1002",
                                      " > GET_getOrders > S01-1003 [False] "}));

    // the same file again adds nothing
    r = orders(lines);
    // Orders 1001 and 1002 are recognised as already stored, and they are logged with the same
    // "[False] " as order 1003, whose status does not fit.
    EXPECT_EQ(r.imported, 0);
    EXPECT_EQ(count("POS_ONLINESALES"), 2);
    EXPECT_EQ(dataLog(), QStringList({" > GET_getOrders > S01-1001 [False] ", " > GET_getOrders > S01-1002 [False] ",
                                      " > GET_getOrders > S01-1003 [False] "}));
}

TEST_F(MarketplaceImportTest, DeliveredOrdersContinueALongAddressInLineTwoAndCutOtherLongTexts)
{
    const QString line1 = QString(80, 'a') + QString(15, 'b');
    // The billing address overflows while the shipping address does not, so both paths run in one
    // order. The first name of 85 characters has no second column to continue in and loses its
    // last five.
    auto r = orders({OrderLine("2001", "N2001", "Delivered",
                               {{24, line1}, {25, "Taman"}, {37, "short"}, {38, "Jalan"}, {1, QString(85, 'n')}}),
                     OrderLine("2002", "N2002", "pending")},
                    MarketplaceImportKind::Delivered);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(order("S01-2001", "S_BILL_ADDRESS1"), QString(80, 'a'));
    // The overflow comes first, then a blank, then the file's own second line: 15 times "b"
    // followed by " Taman", 21 characters in all.
    EXPECT_EQ(order("S01-2001", "S_BILL_ADDRESS2"), QString(15, 'b') + " Taman");
    EXPECT_EQ(order("S01-2001", "S_SHIP_ADDRESS1"), "short");
    // "short" leaves no overflow, so the second line is stored without a leading blank.
    EXPECT_EQ(order("S01-2001", "S_SHIP_ADDRESS2"), "Jalan");
    EXPECT_EQ(order("S01-2001", "S_FIRSTNAME"), QString(80, 'n'));
    EXPECT_TRUE(order("S01-2001", "S_INVOICENUMBER").toString().isEmpty());   // pending import only
    // "[cut]" is added once for the order although more than one of its texts was too long. The
    // skipped order is logged without the word DELIVERED, even in a delivered import.
    EXPECT_EQ(dataLog(), QStringList({" > GET_getOrders > DELIVERED > S01-2001 [cut]",
                                      " > GET_getOrders > S01-2002 [False] "}));

    // the pending import takes column 25 alone: line 1 is cut, line 2 kept
    r = orders({OrderLine("2003", "N2003", "pending", {{24, line1}, {25, "Taman"}})});
    EXPECT_EQ(order("S01-2003", "S_BILL_ADDRESS1"), QString(80, 'a'));
    EXPECT_EQ(order("S01-2003", "S_BILL_ADDRESS2"), "Taman");
    EXPECT_EQ(dataLog(), QStringList{" > GET_getOrders > S01-2003 [cut]"});
}

TEST_F(MarketplaceImportTest, AnOrderNumberOfAnotherStoreOrALongKeyRefusesOnlyThatOrder)
{
    // Store S02 gets N3001 first. Its key S02-3001 differs from S01-3001, so the clash tested
    // below comes from the order number alone.
    ASSERT_TRUE(orders({OrderLine("3001", "N3001", "pending")}, MarketplaceImportKind::Pending, "S02").error.isEmpty());
    // One good order stands among three that must be refused: a number held by S02, an S_ID of 17
    // characters where 16 fit, and an order number of 21 characters where 20 fit. Keys are refused
    // and not cut, because two long keys could become equal once shortened.
    auto r = orders({OrderLine("3001", "N3001", "pending"), OrderLine("3002", "N3002", "pending"),
                     OrderLine("1234567890123", "N3003", "pending"),       // "S01-" + 13: 17 characters
                     OrderLine("3004", QString(21, '9'), "pending")});
    // A refusal is no error of the file: error stays empty and the good order is kept, unlike a
    // bad number, which rolls everything back.
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.refused, 3);
    EXPECT_EQ(dataLog(), QStringList({" > GET_getOrders > S01-3001 [refused: order number N3001 is held by S02-3001]",
                                      " > GET_getOrders > S01-3002",
                                      " > GET_getOrders > S01-1234567890123 [refused: S_ID longer than 16 characters]",
                                      " > GET_getOrders > S01-3004 [refused: S_ORDERNUMBER longer than 20 characters]"}));
    EXPECT_EQ(order("S02-3001", "S_STORE"), "S02");
    EXPECT_EQ(order("S01-3002", "S_ORDERNUMBER"), "N3002");
    // The two rows are S02-3001 and S01-3002.
    EXPECT_EQ(count("POS_ONLINESALES"), 2);

    // the items of a refused order: none written, the other orders' are
    r = items({ItemLine("9001", "1234567890123", "P1", "Dropshipping", "pending"),
               ItemLine("9002", "3002", "P1", "Dropshipping", "pending"),
               ItemLine(QString(21, '7'), "3002", "P1", "Dropshipping", "pending"),
               ItemLine("9004", "3005", "P1", "Dropshipping", "pending")});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // Item 9001 has an S_ID that is too long, and the item id of 21 digits does not fit either.
    // Item 9002 is the third one refused: it belongs to order 3002, like the line with the long
    // item id, and nothing of that order is written.
    EXPECT_EQ(r.refused, 3);
    EXPECT_EQ(r.imported, 1);
    // Order 3005 is not stored at all, which is not a refusal: its line is written with "<Error>"
    // in place of the order number, so that a later download can complete it.
    EXPECT_EQ(item("S01-3005", "9004", "S_ORDERNUMBER"), "<Error>");
    EXPECT_EQ(count("POS_ONLINESALESDTL"), 1);
}

TEST_F(MarketplaceImportTest, PendingItemsTakeDropshippingLinesAndAnItemWithoutItsOrderIsReadAgainLater)
{
    ASSERT_TRUE(orders({OrderLine("1001", "N1001", "pending")}).error.isEmpty());
    // Items 501 and 502 differ in letter case only and are both taken. Item 503 fails on its
    // shipping type and 504 on its status, one condition each, so neither check can hide behind
    // the other.
    const QStringList lines{
        ItemLine("501", "1001", "P1", "Dropshipping", "pending",
                 {{1, "x"}, {3, "Mug"}, {5, "SS-1"}, {7, "106"}, {8, "100"}, {9, "MYR"}, {11, "6"}, {12, "5"},
                  {13, "2.5"}, {14, "1"}, {15, "V1"}, {19, "LEX MY"}, {22, "TRK1"}, {26, "PO1"}, {28, "PK1"},
                  {32, "2019-05-04 09:00:00"}, {33, "none"}}),
        ItemLine("502", "1001", "P1", "DROPSHIPPING", "Pending"),
        ItemLine("503", "1001", "P1", "Own Warehouse", "pending"),
        ItemLine("504", "1001", "P1", "Dropshipping", "canceled"),
        ItemLine("601", "1002", "P2", "Dropshipping", "pending"),   // its order comes later
    };
    auto r = items(lines);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // The three are 501, 502 and 601; the last counts as imported although its order is still
    // unknown.
    EXPECT_EQ(r.imported, 3);
    // S_ORDERNUMBER comes from the stored order. S_ORDERDATE is the day of S_CREATEDAT,
    // 2019-05-03, and not that of S_UPDATEDAT, 2019-05-04; the delivered import takes the later
    // column instead.
    const struct {
        const char *field;
        QVariant expected;
    } fields[] = {
        {"S_STORE", "S01"}, {"S_ORDERID", "1001"}, {"S_ORDERNUMBER", "N1001"}, {"S_INVOICENUMBER", "1001"},
        {"S_NAME", "Mug"}, {"S_SKU", "P1"}, {"S_SELLERSKU", "SS-1"}, {"S_SHIPPINGTYPE", "Dropshipping"},
        {"S_ITEMPRICE", 106.0}, {"S_PAIDPRICE", 100.0}, {"S_CURRENCY", "MYR"}, {"S_TAXAMOUNT", 6.0},
        {"S_SHIPPINGAMOUNT", 5.0}, {"S_SHIPPPINGSVRCOST", 2.5}, {"S_VOUCHERAMOUNT", 1.0}, {"S_VOUCHERCODE", "V1"},
        {"S_STATUS", "pending"}, {"S_SHIPPINGPROVIDERTYPE", "LEX MY"}, {"S_TRACKINGCODE", "TRK1"},
        {"S_PURCHASEORDERID", "PO1"}, {"S_PACKAGEID", "PK1"}, {"S_CREATEDAT", "2019-05-03 14:10:00"},
        {"S_UPDATEDAT", "2019-05-04 09:00:00"}, {"S_ORDERDATE", "2019-05-03"}, {"S_RETURNSTATUS", "none"},
        {"S_REFNO_CALL", ""}, {"S_TICK", "F"},
    };
    for (const auto &f : fields)
        EXPECT_EQ(item("S01-1001", "501", f.field), f.expected) << f.field;
    EXPECT_TRUE(item("S01-1001", "501", "S_WALLETCREDITS").isNull());   // delivered import only
    EXPECT_EQ(item("S01-1002", "601", "S_ORDERNUMBER"), "<Error>");
    // Item messages name the order and not the item, so the lines of 501 and 502 read the same.
    EXPECT_EQ(dataLog(), QStringList({" > GET_getOrderItems > S01-1001", " > GET_getOrderItems > S01-1001",
                                      " > GET_getOrderItems > S01-1001 [False] ",
                                      " > GET_getOrderItems > S01-1001 [False] ", " > GET_getOrderItems > S01-1002"}));

    // next download: the order has arrived, the "<Error>" line is read again
    ASSERT_TRUE(orders({OrderLine("1002", "N1002", "pending")}).error.isEmpty());
    // S02 receives the same order id 1002 with another number, N9. If the item import looked
    // orders up without the store, S01's line could end up with N9 instead of N1002.
    ASSERT_TRUE(orders({OrderLine("1002", "N9", "pending")}, MarketplaceImportKind::Pending, "S02").error.isEmpty());
    // A waiting line of S02 with the same order item id 601 is inserted by hand, so only the store
    // tells it from the line that has to go.
    db::exec(stk(), "INSERT INTO POS_ONLINESALESDTL (S_ID, S_STORE, S_ORDERITEMID, S_ORDERNUMBER, S_SKU) "
                    "VALUES ('S02-1002', 'S02', '601', '<Error>', 'P2')");
    // Removing the waiting line first lets the import below take item 601 as new. Lines with a
    // real order number stay and are not taken twice.
    DeleteErrorItems(stk(), "S01");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM POS_ONLINESALESDTL WHERE S_ORDERNUMBER='<Error>'").toInt(), 1)
        << "another store's waiting line stays";
    r = items(lines);
    // Only 601 is new; 501 and 502 are still stored, and 503 and 504 still fail their conditions.
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(item("S01-1002", "601", "S_ORDERNUMBER"), "N1002");
    // Three lines belong to S01 (501, 502 and 601); the fourth is S02's waiting line.
    EXPECT_EQ(count("POS_ONLINESALESDTL"), 4);
}

TEST_F(MarketplaceImportTest, DeliveredItemsNeedOwnWarehouseInQuotesInAnyCase)
{
    ASSERT_TRUE(orders({OrderLine("2001", "N2001", "delivered")}, MarketplaceImportKind::Delivered).error.isEmpty());
    // The quotes belong to the value being compared. Items 701 and 702 have them, in different
    // letter case, and are taken; 703 lacks them and 704 has the wrong status.
    auto r = items({ItemLine("701", "2001", "P1", "\"OWN WAREHOUSE\"", "delivered",
                             {{10, "0.75"}, {32, "2019-06-01 08:00:00"}, {37, "INV-9"}}),
                    ItemLine("702", "2001", "P1", "\"own Warehouse\"", "DELIVERED"),
                    ItemLine("703", "2001", "P1", "OWN WAREHOUSE", "delivered"),
                    ItemLine("704", "2001", "P1", "\"OWN WAREHOUSE\"", "pending")},
                   MarketplaceImportKind::Delivered);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.skipped, 2);
    // The delivered import stores its own shipping type instead of the file's text, so these lines
    // can be told from the pending ones later on.
    EXPECT_EQ(item("S01-2001", "701", "S_SHIPPINGTYPE"), "Lazada-Delivered");
    EXPECT_EQ(item("S01-2001", "701", "S_WALLETCREDITS"), 0.75);
    // The date comes from column 32, the update time, whereas a pending line uses its creation
    // time.
    EXPECT_EQ(item("S01-2001", "701", "S_ORDERDATE"), "2019-06-01");
    EXPECT_EQ(item("S01-2001", "701", "S_INVOICENUMBER"), "INV-9");
    EXPECT_EQ(dataLog().first(), " > GET_getOrderItems > DELIVERED > S01-2001");
    // Unlike the order import, the item import keeps the word DELIVERED in the message of a
    // skipped line.
    EXPECT_EQ(dataLog().last(), " > GET_getOrderItems > DELIVERED > S01-2001 [False] ");
}

TEST_F(MarketplaceImportTest, ABadNumberRollsTheWholeFileBackAndEmptyOrMissingFilesImportNothing)
{
    // The good order stands before the bad one, so a row has already been accepted when "12,50"
    // with its decimal comma is met. The count of zero therefore proves a rollback and not merely
    // an early stop.
    auto r = orders({OrderLine("1001", "N1001", "pending"), OrderLine("1002", "N1002", "pending", {{7, "12,50"}})});
    EXPECT_EQ(r.error, "'12,50' is not a valid floating point value");
    // The counter is taken back together with the rows, so a caller does not report an order that
    // is no longer there.
    EXPECT_EQ(r.imported, 0);
    EXPECT_EQ(count("POS_ONLINESALES"), 0);

    // The same order goes in without trouble after the rollback, and the item import below needs
    // it as its parent.
    ASSERT_TRUE(orders({OrderLine("1001", "N1001", "pending")}).error.isEmpty());
    r = items({ItemLine("501", "1001", "P1", "Dropshipping", "pending"),
               ItemLine("502", "1001", "P1", "Dropshipping", "pending", {{11, "x"}})});
    EXPECT_EQ(r.error, "'x' is not a valid floating point value");
    EXPECT_EQ(count("POS_ONLINESALESDTL"), 0);

    // The answer consists of the header line only: the file is found, nothing is counted and there
    // is no error.
    r = orders({});   // the header alone
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.imported + r.skipped, 0);

    // The importer is called directly because items() would create the file. A missing file is
    // told apart by found being false, not by an error text, and the log callback may be left out.
    r = ImportMarketplaceItems(stk(), "S01", MarketplaceImportKind::Pending, env.path("Data/none.csv"));
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.error.isEmpty());
}

TEST_F(MarketplaceImportTest, APriceOrAmountBeyondItsBoundsOrTheSetupsDecimalsRollsTheWholeFileBack)
{
    // a price is never negative; no amount is below the smallest unit the
    // setup's decimals keep, nor holds more of them: the delivery made of
    // the order would take the item price as its line's price
    const QStringList bad{"-5", "1.23456", "1e-300", "1e300", "99999999999999999999"};
    // Each value stands in the second order, behind a good one, so an empty table shows that the
    // good order was withdrawn too.
    for (const QString &v : bad) {
        // Starts every round with an empty table, so the count below belongs to the value under
        // test.
        db::exec(stk(), "DELETE FROM POS_ONLINESALES");
        auto r = orders({OrderLine("1001", "N1001", "pending"), OrderLine("1002", "N1002", "pending", {{7, v}})});
        EXPECT_FALSE(r.error.isEmpty()) << "order S_PRICE " << v.toStdString();
        EXPECT_EQ(count("POS_ONLINESALES"), 0) << "order S_PRICE " << v.toStdString();
    }
    // The loop above leaves no order behind, so the parent of the item lines has to be imported
    // again.
    ASSERT_TRUE(orders({OrderLine("1001", "N1001", "pending")}).error.isEmpty());
    // The columns are item price, paid price, tax, shipping amount, shipping service cost and
    // voucher amount. Six columns with five values make 30 pairs, less the four where a negative
    // amount is allowed, which leaves 26 imports.
    for (int column : {7, 8, 11, 12, 13, 14})
        for (const QString &v : bad) {
            if (v == "-5" && column > 8)
                continue;   // an amount other than a price may be negative
            db::exec(stk(), "DELETE FROM POS_ONLINESALESDTL");
            // Item 501 is valid and comes first, so here too a count of zero means that an
            // accepted line was rolled back.
            auto r = items({ItemLine("501", "1001", "P1", "Dropshipping", "pending"),
                            ItemLine("502", "1001", "P1", "Dropshipping", "pending", {{column, v}})});
            EXPECT_FALSE(r.error.isEmpty()) << "item column " << column << " " << v.toStdString();
            EXPECT_EQ(count("POS_ONLINESALESDTL"), 0) << "item column " << column << " " << v.toStdString();
        }
}
