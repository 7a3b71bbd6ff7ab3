// The marketplace service client against the service played by a local
// Python HTTP server: the addresses of every request, the values reaching the
// service unchanged, the key kept out of the log, answers saved under their
// file names and deleted once read, failures reported.
#include "platform/files/HttpClient.h"
#include "sales/MarketplaceClient.h"
#include "tests/sales/MarketplaceServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sales;

namespace {

// Covers the client side of the marketplace service, from plain address strings up to real
// transfers. The address tests compare built text with literals and need no server. The fixture
// tests start a local server, send built addresses through a client and then ask the server what
// arrived, so encoding is judged by decoded values as well as by the raw path. Answers land in the
// fixture's download folder, where reading one also removes it. The last test leaves the client
// out and drives the HTTP layer against a socket that stays silent.
const MarketplaceLogin plain{"http://localhost/", "shop@example.com", "KEY123"};

// A failed ASSERT here leaves only this helper, not the calling test, which then runs on without
// the file. The bytes reach the disk when f goes out of scope and closes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class MarketplaceClientTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test talks to a server that
    // isn't there. The server gets its own folder beside the download folder, which keeps its
    // files out of the directory listings the tests compare.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.start(dir.filePath("service"))) << "python3 http.server did not start";
        QDir().mkpath(folder());
    }
    QString folder() const { return dir.filePath("download"); }
    // The server's base address has to end in a slash, since the script name is appended to it
    // directly.
    MarketplaceLogin login(const QString &email, const QString &key) const
    {
        return {server.baseUrl(), email, key};
    }
    // Declared before the server, so destroyed after it: the server is gone before its folder is
    // removed.
    QTemporaryDir dir;
    testsupport::MarketplaceServer server;
};

} // namespace

TEST(MarketplaceAddresses, PlainValuesGiveTheServiceScriptsAddressesAsWritten)
{
    // "@" is no plain character: encoded like every other
    const QString head = "?UserID=shop%40example.com&ApiKEY=KEY123";
    // Both dates are passed to the "pending" case too, where the flag is false and the expected
    // date fields stay empty. With true they appear as 2024-01-05 and 2024-02-29, month and day
    // padded to two digits.
    const QDate from(2024, 1, 5), to(2024, 2, 29);
    // The id lists are joined as given: a repeated order stays repeated ("11,12,11"), the order of
    // items is kept ("502,501"), and an empty list still leaves "OrderItemID=" in the address.
    const struct {
        QString address;
        QString expected;
    } cases[] = {
        {GetOrdersAddress(plain, "pending", false, from, to),
         "http://localhost/getOrdersParser.php/" + head + "&Status=pending&CreatedAFTER=&UpdatedAFTER=&UpdatedBEFORE="},
        {GetOrdersAddress(plain, "delivered", true, from, to),
         "http://localhost/getOrdersParser.php/" + head
             + "&Status=delivered&CreatedAFTER=&UpdatedAFTER=2024-01-05&UpdatedBEFORE=2024-02-29"},
        {GetOrderItemsAddress(plain, "delivered", true, from, to),
         "http://localhost/getOrderItemsParser.php/" + head
             + "&Status=delivered&CreatedAFTER=&UpdatedAFTER=2024-01-05&UpdatedBEFORE=2024-02-29"},
        {GetOrderItemsOfOrdersAddress(plain, false, {"11", "12", "11"}),
         "http://localhost/getOrderItemsParser.php/" + head + "&Status=pending&OrderID=11,12,11"},
        {GetOrderItemsOfOrdersAddress(plain, true, {"11"}),
         "http://localhost/getOrderItemsParser.php/" + head
             + "&Status=pending&CreatedAFTER=&UpdatedAFTER=&UpdatedBEFORE=&OrderID=11"},
        {PackedByMarketPlaceAddress(plain, {"501", "502"}, "LEX MY"),
         "http://localhost/setStatusToPackedByMarketPlaceParser.php/" + head
             + "&OrderItemID=501,502&deliveryTYPE=dropship&shippingPROVIDER=LEX%20MY"},
        {InvoiceNumberAddress(plain, {"501", "502"}, "11"),
         "http://localhost/setInvoiceNumberParser.php/" + head + "&OrderItemID=501,502&invoiceNUMBER=11"},
        {ReadyToShipAddress(plain, "501", "LEX", "MYLM0001"),
         "http://localhost/setStatusToReadyToShipParser.php/" + head
             + "&OrderItemID=501&deliveryTYPE=dropship&shippingPROVIDER=LEX&TrackingNUMBER=MYLM0001"},
        {DocumentAddress(plain, {"502", "501"}, "invoice"),
         "http://localhost/getDocumentParser.php/" + head + "&OrderItemID=502,501&documentTYPE=invoice"},
        {DocumentAddress(plain, {}, "shippingLabel"),
         "http://localhost/getDocumentParser.php/" + head + "&OrderItemID=&documentTYPE=shippingLabel"},
        {ProductsAddress(plain), "http://localhost/getProductParser.php/" + head},
        {UpdatePriceQuantityAddress(plain, "SKU-1_a.b~c", 3),
         "http://localhost/UpdatePriceQuantityParser.php/" + head + "&sellerSKU=SKU-1_a.b~c&quantity=3&price="},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.address.toStdString(), c.expected.toStdString());
}

TEST(MarketplaceAddresses, TheKeyIsMaskedAndQuotesAreStrippedOnlyWhenLeading)
{
    // Here the key stands in the middle, so the mask has to stop at the next "&" and keep
    // sellerSKU and the rest readable.
    EXPECT_EQ(MaskedAddress(UpdatePriceQuantityAddress(plain, "A", 1)).toStdString(),
              "http://localhost/UpdatePriceQuantityParser.php/?UserID=shop%40example.com&ApiKEY=***&sellerSKU=A&quantity=1&price=");
    // The key is last and empty here. It is masked all the same, so the log doesn't show that no
    // key is set.
    EXPECT_EQ(MaskedAddress(ProductsAddress({"http://h/", "e", ""})).toStdString(),
              "http://h/getProductParser.php/?UserID=e&ApiKEY=***");

    // The first character decides: a"b" doesn't start with a quote and keeps its closing one,
    // while a lone quote and an empty pair both become the empty text.
    const struct {
        QString in, out;
    } quotes[] = {{"\"Ali\"", "Ali"}, {"Ali", "Ali"}, {"\"", ""}, {"", ""}, {"a\"b\"", "a\"b\""}, {"\"\"", ""}};
    for (const auto &q : quotes)
        EXPECT_EQ(StripQuotes(q.in, '"').toStdString(), q.out.toStdString()) << q.in.toStdString();
}

TEST_F(MarketplaceClientTest, EveryValueReachesTheServiceUnchangedAndTheKeyNeverReachesTheLog)
{
    // Characters that change meaning in a query if sent raw: "&" and "=" would cut the value into
    // further fields, and "+" would be read back as a blank.
    const QString email = "ali+shop@example.com", key = "k&y=1+2 z";
    const QString sku = "SKU&1=2 ü", provider = "Lazada Express", tracking = "T&1=x+y";
    MarketplaceClient client(login(email, key), folder(), 10);
    QStringList logged;
    client.log = [&](const QString &line) { logged << line; };

    // The third argument is put in front of the log line, which is checked further down. The
    // negative quantity has to arrive with its sign.
    ASSERT_TRUE(client.request(UpdatePriceQuantityAddress(client.login(), sku, -4), {}, "push > ")) << client.error().toStdString();
    ASSERT_TRUE(client.request(ReadyToShipAddress(client.login(), "9&9", provider, tracking)));
    ASSERT_TRUE(client.request(PackedByMarketPlaceAddress(client.login(), {"1,2", "3"}, provider)));

    // The size check guards the indexing below, which counts on the requests being held in the
    // order they were sent.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    using S = testsupport::MarketplaceServer;
    for (const QJsonObject &r : requests) {
        EXPECT_EQ(S::value(r, "UserID"), email);
        EXPECT_EQ(S::value(r, "ApiKEY"), key);
        EXPECT_FALSE(r["query"].toObject().contains("Password"));
    }
    EXPECT_EQ(requests[0]["script"].toString(), "UpdatePriceQuantityParser");
    EXPECT_EQ(S::value(requests[0], "sellerSKU"), sku);
    EXPECT_EQ(S::value(requests[0], "quantity"), "-4");
    // The price is sent empty, so only the presence of the field is checked.
    EXPECT_TRUE(requests[0]["query"].toObject().contains("price"));
    EXPECT_EQ(S::value(requests[1], "OrderItemID"), "9&9");
    EXPECT_EQ(S::value(requests[1], "shippingPROVIDER"), provider);
    EXPECT_EQ(S::value(requests[1], "TrackingNUMBER"), tracking);
    // The raw path is needed here: "%20" and "+" would both decode to the same blank.
    EXPECT_TRUE(requests[1]["path"].toString().contains("shippingPROVIDER=Lazada%20Express&"));
    // the list's commas separate items; a comma inside an item is encoded
    EXPECT_EQ(S::value(requests[2], "OrderItemID"), "1,2,3");
    // Decoded, the two items "1,2" and "3" look like three. Only the raw path shows which comma
    // separates items.
    EXPECT_TRUE(requests[2]["path"].toString().contains("OrderItemID=1%2C2,3&"));

    // A request that succeeds logs one line, its masked address; a failure would add a second.
    ASSERT_EQ(logged.size(), 3);
    EXPECT_TRUE(logged[0].startsWith("push > " + server.baseUrl() + "UpdatePriceQuantityParser.php/?UserID="));
    for (const QString &line : logged) {
        EXPECT_TRUE(line.contains("ApiKEY=***&")) << line.toStdString();
        // Searched in its encoded form, since that is how the key would stand in an address.
        EXPECT_FALSE(line.contains(PercentEncode(key))) << line.toStdString();
    }
}

TEST_F(MarketplaceClientTest, AnAnswerIsSavedUnderItsNameReadAndDeletedAfterReading)
{
    // The values at indexes 1, 3 and 6 come back in quotes, and so does "x|y" at index 2. The
    // short second row is there for reading past a line's end.
    server.setAnswer("getOrdersParser",
                     {{"11", "Ali \"A\" B", "x|y", "OWN WAREHOUSE", "pending", "2.50", "Zoë"},
                      {"12"}},
                     {1, 3, 6}, 8);
    MarketplaceClient client(login("a@b.c", "k"), folder(), 10);
    const QString address = GetOrdersAddress(client.login(), "pending", false, {}, {});
    ASSERT_TRUE(client.request(address, OrdersAnswerFile)) << client.error().toStdString();
    const QString path = folder() + "/data_export_getOrders.csv";
    ASSERT_TRUE(QFile::exists(path));

    const AnswerFile answer = ReadAnswerFile(path);
    EXPECT_TRUE(answer.found);
    EXPECT_TRUE(answer.error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(answer.rows.size(), 2);   // the header line is not a row
    EXPECT_EQ(answer.field(0, 0), "11");
    EXPECT_EQ(StripQuotes(answer.field(0, 1), '"'), "Ali \"\"A\"\" B");   // csv doubles inner quotes; kept
    // a "|" inside a value splits it, as the service's files are read
    EXPECT_EQ(answer.field(0, 2), "\"x");
    EXPECT_EQ(answer.field(0, 3), "y\"");
    // The split of "x|y" moves what follows by one: "OWN WAREHOUSE" was written at index 3 and is
    // read at 4, "Zoë" moves from 6 to 7.
    EXPECT_EQ(answer.field(0, 4), "\"OWN WAREHOUSE\"");
    EXPECT_EQ(answer.field(0, 7), "\"Zoë\"");
    EXPECT_EQ(answer.field(1, 0), "12");
    EXPECT_EQ(answer.field(1, 5), "");   // past the line's end

    // The first read deleted the file, so a second one reports it as not found and can't return
    // the same rows twice.
    const AnswerFile missing = ReadAnswerFile(path);
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(missing.rows.isEmpty());
}

TEST_F(MarketplaceClientTest, ARefusedRequestLeavesNoAnswerFileAndSaysWhy)
{
    const QString path = folder() + "/data_export_getOrderItems.csv";
    // A failed request has to remove this file as well, or the next read would take old rows for
    // the new answer.
    writeFile(path, "old|answer\n1|2\n");   // left from an earlier run
    server.failScript("getOrderItemsParser", 503);
    MarketplaceClient client(login("a@b.c", "secret-key"), folder(), 10);
    QStringList logged;
    client.log = [&](const QString &line) { logged << line; };

    EXPECT_FALSE(client.request(GetOrderItemsAddress(client.login(), "pending", false, {}, {}), OrderItemsAnswerFile,
                                "download > "));
    EXPECT_EQ(client.error(), "HTTP 503");
    EXPECT_FALSE(QFile::exists(path));
    // The address first, then the failure, both with the caller's prefix.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[1], "download > failed: HTTP 503");
    EXPECT_FALSE(logged.join("\n").contains("secret-key"));

    // nobody listening: a transfer error, the address not in it
    MarketplaceClient nowhere({"http://127.0.0.1:1/", "a@b.c", "secret-key"}, folder(), 5);
    EXPECT_FALSE(nowhere.request(ProductsAddress(nowhere.login()), ProductsAnswerFile));
    EXPECT_FALSE(nowhere.error().isEmpty());
    EXPECT_FALSE(nowhere.error().contains("secret-key"));
    EXPECT_FALSE(QFile::exists(folder() + "/data_export_getProducts.csv"));
}

TEST_F(MarketplaceClientTest, ADocumentIsSavedWhereAskedAndOnlyAnswerFilesAreDeleted)
{
    // Line ends and bytes above 127 show up any text conversion between the server and the saved
    // file.
    const QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
    server.setRawAnswer("getDocumentParser", pdf, "pdf");
    MarketplaceClient client(login("a@b.c", "k"), folder(), 10);
    const QString saved = folder() + "/Lazada-invoice-11.pdf";
    ASSERT_TRUE(client.download(DocumentAddress(client.login(), {"501"}, "invoice"), saved));
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pdf);
    f.close();

    writeFile(folder() + "/data_export_getOrders.csv", "h\n");
    // A name that no request here uses; it goes too, so the deletion follows the name's pattern
    // and not a list of known answers.
    writeFile(folder() + "/data_export_other.csv", "h\n");
    writeFile(folder() + "/Setup.ini", "[GENERAL]\n");
    QDir().mkpath(folder() + "/sub");
    writeFile(folder() + "/sub/data_export_getOrders.csv", "h\n");
    DeleteAnswerFiles(folder());
    // Sorted by name, so the list can be compared as a whole. QDir::Files leaves out the folder
    // "sub", whose answer file is checked separately.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name),
              QStringList({"Lazada-invoice-11.pdf", "Setup.ini"}));
    EXPECT_TRUE(QFile::exists(folder() + "/sub/data_export_getOrders.csv"));
}

TEST(HttpClient, AServerThatNeverAnswersRunsIntoTheTimeLimit)
{
    // a listening socket: the kernel completes the connection, nobody answers
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    // The port stays 0, which lets the kernel pick a free one; getsockname reads it back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr *>(&address), size), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr *>(&address), &size), 0);
    const int port = ntohs(address.sin_port);
    QTemporaryDir dir;
    files::HttpClient http(1);
    const QString path = dir.filePath("answer.csv");
    EXPECT_FALSE(http.get("http://127.0.0.1:" + QString::number(port) + "/x?ApiKEY=zzz", path));
    // No status line ever came, so the status stays 0, which tells a timeout from a refusal such
    // as 503.
    EXPECT_EQ(http.status(), 0);
    EXPECT_FALSE(http.error().isEmpty());
    EXPECT_FALSE(http.error().contains("zzz"));
    EXPECT_FALSE(QFile::exists(path));

    EXPECT_FALSE(http.get("file:///etc/passwd"));   // only http and https
    close(silent);
}
