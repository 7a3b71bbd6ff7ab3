// The marketplace manager's documents: the items the marketplace's invoice
// and shipping labels are asked for (the service played by a local Python
// server), and the program's own A5 tax invoice read back from its PDF.
#include "SalesFixture.h"

#include "platform/os/OpenDocument.h"
#include "platform/report/Report.h"
#include "sales/MarketplaceDocuments.h"
#include "sales/MarketplaceFulfilment.h"
#include "tests/sales/MarketplaceServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace sales;

namespace {

// Checks the documents made for marketplace orders and the status reports sent for them. The
// fixture writes orders and lines; read back as ticked selections, they give the item ids for
// fetched PDFs and the lines reported as packed or ready to ship, while the tax invoice is read by
// order id. The requests go to a local server that records them and answers with prepared rows.
// The invoice is rendered to a PDF and read back with command line tools. The fulfilment fixture
// builds on the document fixture and adds a running server and a client for each test.
struct DocLine {
    QString order, item, type, provider, tracking, tick = "T";
};

// Returns standard output alone. A program that is missing or runs past the 60 seconds gives empty
// or partial text, so the failure shows in the caller's checks and not here.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class MarketplaceDocumentsTest : public SalesTest {
protected:
    // The second billing address line is two blanks on purpose: the invoice test expects it to
    // leave no gap in the joined address. The order id serves as the invoice number too, while the
    // order number gets an "N" in front.
    void addOrder(const QString &orderId, const QString &created, double price, double tax)
    {
        db::exec(stk(),
                 "INSERT INTO POS_ONLINESALES (S_ID, S_STORE, S_ORDERID, S_ORDERNUMBER, S_INVOICENUMBER, S_FIRSTNAME,"
                 " S_PAYMENTMETHOD, S_CREATE, S_PRICE, S_TAXAMOUNT, S_STATUS, S_BILL_FIRTNAME, S_BILL_ADDRESS1,"
                 " S_BILL_ADDRESS2, S_BILL_CITY, S_BILL_PHONE1, S_SHIP_FIRTNAME, S_SHIP_ADDRESS1, S_SHIP_POSTCODE)"
                 " VALUES (?, 'S01', ?, ?, ?, 'Aminah', 'COD', ?, ?, ?, 'pending', 'Aminah', '12 Jalan Mawar', '  ',"
                 " 'Ipoh', '0123', 'Aminah B', '7 Lorong Satu', '30450')",
                 {"S01-" + orderId, orderId, "N" + orderId, orderId, created, price, tax});
    }
    // The paid price is the item price less the voucher: 106 with a voucher of 6 is stored as 100.
    // The tax is 6 on each line, whatever its price.
    void addLine(const DocLine &l, const QString &sku = "P1", double price = 106, double voucher = 0,
                 double shipping = 0)
    {
        db::exec(stk(),
                 "INSERT INTO POS_ONLINESALESDTL (S_ID, S_STORE, S_ORDERID, S_ORDERITEMID, S_ORDERNUMBER, S_SKU,"
                 " S_SELLERSKU, S_NAME, S_SHIPPINGTYPE, S_SHIPPINGPROVIDERTYPE, S_TRACKINGCODE, S_ITEMPRICE,"
                 " S_PAIDPRICE, S_VOUCHERAMOUNT, S_SHIPPINGAMOUNT, S_TAXAMOUNT, S_STATUS, S_TICK)"
                 " VALUES (?, 'S01', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 6, 'pending', ?)",
                 {"S01-" + l.order, l.order, l.item, "N" + l.order, sku, "SELLER-" + sku, "Product " + l.item, l.type,
                  l.provider, l.tracking, price, price - voucher, voucher, shipping, l.tick});
    }
};

TEST_F(MarketplaceDocumentsTest, TheDocumentsTakeDropshippingItemsWithProviderAndTrackingCode)
{
    addOrder("100", "2019-05-03 10:00:00", 0, 0);
    addLine({"100", "A1", "Dropshipping", "LEX MY", "T1"});
    addLine({"100", "A2", "Dropshipping", "LEX MY", "T2"});
    addLine({"100", "A3", "Dropshipping", "LEX MY", ""});   // no tracking code: left out
    addLine({"100", "A4", "Dropshipping", "LEX MY", "T4", "F"});   // not ticked
    addOrder("200", "2019-05-03 11:00:00", 0, 0);
    addLine({"200", "B1", "Lazada-Delivered", "LEX MY", "T5"});   // its first line is no dropshipping
    addLine({"200", "B2", "Dropshipping", "LEX MY", "T6"});
    addOrder("300", "2019-05-03 12:00:00", 0, 0);
    addLine({"300", "C1", "Dropshipping", "", "T7"});   // no provider

    // A1, A2 and B2 pass for the invoice, so the list grows from "A1" to "A2,A1" to "B2,A2,A1".
    // For labels only an order's first line counts: order 200 starts with B1, which is no
    // dropshipping, and B2 doesn't step in for it.
    const std::vector<MarketplaceDocumentLine> ticked = ReadDocumentLines(stk(), MarketplaceSearch{"S01", "All"});
    // each id goes in front of the list: reverse line order
    EXPECT_EQ(InvoiceItemIds(ticked), "B2,A2,A1");
    // one line per order, the order's first
    EXPECT_EQ(ShippingLabelItemIds(ticked), "A1");
    EXPECT_EQ(InvoiceItemIds({}), "");
}

TEST_F(MarketplaceDocumentsTest, TheMarketplaceDocumentIsFetchedIntoTheDownloadFolderAndOpened)
{
    QTemporaryDir dir;
    testsupport::MarketplaceServer server;
    ASSERT_TRUE(server.start(dir.filePath("service")));
    const QString folder = dir.filePath("download");
    QDir().mkpath(folder);
    server.setRawAnswer("getDocumentParser", "%PDF-1.4 invoice document", "pdf");
    QStringList opened;
    // The opener is global. It is replaced so that no viewer starts, and put back at the end of
    // the test, because it holds a reference to the local list.
    os::setDocumentOpener([&](const QString &path) {
        opened << path;
        return true;
    });
    // The "+" and "&" in the login would break the query if sent raw; the server has to get the
    // email back unchanged.
    MarketplaceClient client({server.baseUrl(), "shop+1@example.com", "KEY&1"}, folder, 10);

    // The ids are passed as one finished text, just as InvoiceItemIds makes it, and have to arrive
    // in that order.
    const MarketplaceDocumentResult invoice = FetchMarketplaceDocument(client, "A2,A1", "invoice");
    EXPECT_TRUE(invoice.ok) << invoice.error.toStdString();
    ASSERT_EQ(server.requestsOf("getDocumentParser").size(), 1);
    const QJsonObject request = server.requestsOf("getDocumentParser").front();
    EXPECT_EQ(server.value(request, "OrderItemID"), "A2,A1");
    EXPECT_EQ(server.value(request, "documentTYPE"), "invoice");
    EXPECT_EQ(server.value(request, "UserID"), "shop+1@example.com");
    EXPECT_EQ(opened, QStringList{invoice.path});
    QFile saved(invoice.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("%PDF-1.4 invoice document"));
    EXPECT_EQ(QFileInfo(invoice.path).absolutePath(), QFileInfo(folder).absoluteFilePath());

    // no item: the address is still made, nothing is asked
    const MarketplaceDocumentResult none = FetchMarketplaceDocument(client, "", "shippingLabel");
    // An empty id list ends before the transfer. The address is filled in even so, and the
    // server's count stays at 1.
    EXPECT_FALSE(none.requested);
    EXPECT_TRUE(none.address.contains("&OrderItemID=&documentTYPE=shippingLabel")) << none.address.toStdString();
    EXPECT_EQ(server.requestsOf("getDocumentParser").size(), 1);

    // a refused request opens nothing and leaves no file
    server.failScript("getDocumentParser", 503);
    const MarketplaceDocumentResult refused = FetchMarketplaceDocument(client, "B9", "shippingLabel");
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.isEmpty());
    // The result names a path even for a refused request, so a caller has to look at ok before
    // using it.
    EXPECT_FALSE(QFile::exists(refused.path));
    // Still the one from the invoice at the start.
    EXPECT_EQ(opened.size(), 1);
    os::setDocumentOpener({});
}

TEST_F(MarketplaceDocumentsTest, TheTaxInvoiceIsAnA5PdfOfTheOrdersByCreationWithAllTheirLinesAndTheOrderBarcode)
{
    // Fills the password and the key so that the test can show they don't get from the store's
    // record into the report.
    db::exec(sys(), "UPDATE MAS_STORE SET M_ADDR1 = 'Lot 5 Jalan Besar', M_GST_NO = 'GST-777',"
                    " M_APIEMAIL = 'shop@example.com', M_APIPASSWORD = 'PASSWORD-X', M_APIKEY = 'SECRETKEY-X'"
                    " WHERE M_CODE = 'S01'");
    addOrder("100", "2019-05-03 14:10:00", 159.00, 9.00);
    addOrder("200", "2019-05-02 09:00:00", 53.00, 3.00);   // created first: printed first
    addLine({"100", "A1", "Dropshipping", "LEX", "T1"}, "P1", 106.00, 6.00, 4.50);
    addLine({"100", "A2", "Dropshipping", "LEX", "T2", "F"}, "P2", 53.00);   // not ticked, still printed
    addLine({"200", "B1", "Dropshipping", "LEX", "T3"}, "P2", 53.00);
    // a shelf row of another store still names the shelf
    db::exec(app(), "INSERT INTO MAS_STOCK_SHELF (M_PLULINKID, M_STORE, M_SHELF) VALUES ('P1-P1', 'S02', 'R7')");

    // The ids are given with order 100 first, but the result goes by creation time, which puts
    // order 200 of 2 May in front.
    TaxInvoiceData data = ReadTaxInvoiceData(sys(), app(), stk(), "S01", {"S01-100", "S01-200"});
    // Of the three M_API columns filled above only the email is left in the report's data.
    EXPECT_EQ(data.store->fieldNames().filter("M_API").join(","), "M_APIEMAIL");
    ASSERT_EQ(data.orders->recordCount(), 2);
    data.orders->first();
    EXPECT_EQ((*data.orders)["S_ID"].asTrimmed(), "S01-200");
    // Price and tax of order 200: 53.00 + 3.00.
    EXPECT_DOUBLE_EQ((*data.orders)["PriceInclGST"].asFloat(), 56.00);
    // blank parts left out
    EXPECT_EQ((*data.orders)["S_BILLING"].asString(), "Aminah 12 Jalan Mawar Ipoh");
    EXPECT_EQ((*data.orders)["S_SHIPPING"].asString(), "Aminah B 7 Lorong Satu 30450");
    data.lines->first();
    EXPECT_EQ((*data.lines)["S_ORDERITEMID"].asTrimmed(), "A1");
    // The three amounts build on each other: 106.00 less the voucher of 6.00 is 100.00, plus 4.50
    // shipping is 104.50, less the 6.00 tax is 98.50.
    EXPECT_DOUBLE_EQ((*data.lines)["NETLESSVOUCHER"].asFloat(), 100.00);
    EXPECT_DOUBLE_EQ((*data.lines)["NETPAID"].asFloat(), 104.50);
    EXPECT_DOUBLE_EQ((*data.lines)["NETEXCLGST"].asFloat(), 98.50);
    EXPECT_EQ((*data.lines)["SHELFNUM"].asTrimmed(), "R7");

    QTemporaryDir dir;
    const QString pdf = dir.filePath("invoice.pdf");
    TaxInvoiceReport(TaxInvoiceTemplate(QString()), data)->renderPdf(pdf);

    const QString info = run("pdfinfo", {pdf});
    // A5 is 148 by 210 mm, about 420 by 595 points.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+420 x 595 pts"))) << info.toStdString();
    // "-layout" keeps the columns side by side as on the page, and the final "-" sends the text to
    // standard output, which is all that run returns. For order 100 it has to show 157.50 net paid
    // (104.50 + 53.00) and 168.00 (159.00 + 9.00).
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    for (const QString expected :
         {"TAX INVOICE", "Lot 5 Jalan Besar", "GST-777", "Invoice Number:", "Order Number:", "Aminah 12 Jalan Mawar Ipoh",
          "Payment Method:", "Your ordered items for", "Product A1", "Product A2", "Net Paid:", "157.50",
          "Total (excl GST):", "168.00", "* GST Applied Where Applicable."})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_LT(text.indexOf("N200"), text.indexOf("N100"));
    EXPECT_FALSE(text.contains("SECRETKEY-X"));
    EXPECT_FALSE(text.contains("PASSWORD-X"));

    const QString png = dir.filePath("page");
    // pdftoppm writes one picture per page and adds the page number to the name, so the files are
    // collected by pattern. 300 dpi keeps the bars sharp enough to be read.
    run("pdftoppm", {"-r", "300", "-png", pdf, png});
    QStringList pages;
    for (const QString &name : QDir(dir.path()).entryList({"page*.png"}))
        pages << dir.filePath(name);
    ASSERT_FALSE(pages.isEmpty());
    const QString codes = run("zbarimg", QStringList{"-q"} + pages);
    // zbarimg puts the kind of code in front of the text. The barcode holds the order number,
    // "N200", not the order id.
    EXPECT_TRUE(codes.contains("CODE-128:N200")) << codes.toStdString();
    EXPECT_TRUE(codes.contains("CODE-128:N100")) << codes.toStdString();
}

TEST_F(MarketplaceDocumentsTest, TheShippedTemplateIsTheBuiltInLayoutAndAFileOfTheFormFolderReplacesIt)
{
    // The file in the reports folder has to match the built-in layout character for character, so
    // whoever changes TaxInvoiceLayout must save that file anew.
    QFile shipped(QStringLiteral(DRAVLIN_REPORTS_DIR) + "/Form/" + TaxInvoiceTemplateName);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(shipped.readAll()), report::templateToText(TaxInvoiceLayout()));

    QTemporaryDir dir;
    report::Template own = TaxInvoiceLayout();
    own.name = "Our Invoice";
    // Saved under the fixed file name, which is what the lookup goes by; the name inside the
    // template is free.
    report::saveTemplate(own, dir.filePath(TaxInvoiceTemplateName));
    EXPECT_EQ(TaxInvoiceTemplate(dir.path()).name, "Our Invoice");
    // This folder doesn't exist, and the built-in layout is used without an error.
    EXPECT_EQ(TaxInvoiceTemplate(dir.filePath("empty")).name, TaxInvoiceLayout().name);
}

// ---- fulfilment -------------------------------------------------------------------------

class MarketplaceFulfilmentTest : public MarketplaceDocumentsTest {
protected:
    // The client is made last because it copies the address of a server that has to be running by
    // then.
    void SetUp() override
    {
        MarketplaceDocumentsTest::SetUp();
        ASSERT_TRUE(server.start(dir.filePath("service")));
        QDir().mkpath(folder());
        client = std::make_unique<MarketplaceClient>(MarketplaceLogin{server.baseUrl(), "shop@example.com", "KEY-9"},
                                                     folder(), 10);
    }
    QString folder() const { return dir.filePath("download"); }
    // The store is part of the condition because two tests put item A1 into two stores. The column
    // is joined into the text, since SQL can't bind a column name; pass only fixed names.
    QString lineValue(const QString &store, const QString &item, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM POS_ONLINESALESDTL WHERE S_STORE = ? AND S_ORDERITEMID = ?",
                          {store, item})
            .toString()
            .trimmed();
    }
    // An order-items answer row: column 0 the item, 18 the status, 22 the
    // tracking code, 26 the purchase order id.
    static QStringList itemsRow(const QString &item, const QString &status, const QString &tracking = QString(),
                                const QString &purchaseOrder = QString())
    {
        // 38 empty columns, of which a test fills just the ones it needs.
        QStringList row(38);
        row[0] = item;
        row[18] = status;
        row[22] = tracking;
        row[26] = purchaseOrder;
        return row;
    }
    // Destroyed in reverse order: first the client, then the server, then the folder both of them
    // use.
    QTemporaryDir dir;
    testsupport::MarketplaceServer server;
    std::unique_ptr<MarketplaceClient> client;
};

TEST_F(MarketplaceFulfilmentTest, PackedSendsEveryItemOfTheOrderAndTakesTheTrackingCodesBack)
{
    addOrder("100", "2019-05-03 10:00:00", 0, 0);
    addLine({"100", "A1", "Dropshipping", "LEX MY", ""});
    addLine({"100", "A2", "Dropshipping", "LEX MY", "", "F"});
    // another store's line of the same item id is not touched
    db::exec(stk(), "INSERT INTO POS_ONLINESALESDTL (S_ID, S_STORE, S_ORDERID, S_ORDERITEMID, S_ORDERNUMBER, S_SKU)"
                    " VALUES ('S02-100', 'S02', '100', 'A1', 'M100', 'P1')");
    server.setAnswer("getOrderItemsParser",
                     {itemsRow("A1", "pending", "TRACK-0123456789-ABCDEFGH", "PO-1"), itemsRow("A2", "pending", "T2", "PO-2")},
                     {});
    // Doesn't carry the name of an answer file, so clearing the answers must leave it alone.
    QFile kept(QDir(folder()).filePath("Lazada_invoice_A1.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();

    const FulfilmentOutcome out = PackedByMarketPlace(*client, stk(), "S01", ReadFulfilmentLines(stk(), MarketplaceSearch{"S01", "All"}));
    EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join("|").toStdString();
    const auto packed = server.requestsOf("setStatusToPackedByMarketPlaceParser");
    ASSERT_EQ(packed.size(), 1);
    // A2 isn't ticked but goes along: the marketplace packs the order as a whole, in a single
    // request.
    EXPECT_EQ(server.value(packed.front(), "OrderItemID"), "A1,A2");
    EXPECT_EQ(server.value(packed.front(), "shippingPROVIDER"), "LEX MY");
    EXPECT_TRUE(packed.front()["path"].toString().contains("shippingPROVIDER=LEX%20MY"));
    const auto invoice = server.requestsOf("setInvoiceNumberParser");
    ASSERT_EQ(invoice.size(), 1);
    EXPECT_EQ(server.value(invoice.front(), "invoiceNUMBER"), "100");
    const auto reread = server.requestsOf("getOrderItemsParser");
    ASSERT_EQ(reread.size(), 1);
    // The tracking codes are asked for by order id, while the packed report went by item ids.
    EXPECT_EQ(server.value(reread.front(), "OrderID"), "100");
    EXPECT_EQ(server.value(reread.front(), "Status"), "pending");

    // a 25-character tracking code is stored as its first 20
    EXPECT_EQ(lineValue("S01", "A1", "S_TRACKINGCODE"), "TRACK-0123456789-ABC");
    EXPECT_EQ(lineValue("S01", "A1", "S_PURCHASEORDERID"), "PO-1");
    EXPECT_EQ(lineValue("S01", "A2", "S_TRACKINGCODE"), "T2");
    // Store S02 has an item A1 as well; the answer belongs to S01 and must not reach it.
    EXPECT_EQ(lineValue("S02", "A1", "S_TRACKINGCODE"), "");
    // The log keeps the code in full length, unlike the table.
    EXPECT_TRUE(out.log.contains("GET_setStatusToPackedByMarketPlace - OrderiTEMid:A1 Tracking:TRACK-0123456789-ABCDEFGH"));
    for (const QString &line : out.log)
        EXPECT_FALSE(line.contains("KEY-9")) << line.toStdString();
    // the answer is gone, the user's document stays
    EXPECT_FALSE(QFile::exists(client->answerPath(OrderItemsAnswerFile)));
    EXPECT_TRUE(kept.exists());
}

TEST_F(MarketplaceFulfilmentTest, ReadyToShipMarksWhatWasReportedAndTheReReadReturnsPendingItems)
{
    addOrder("100", "2019-05-03 10:00:00", 0, 0);
    addLine({"100", "A1", "Dropshipping", "LEX MY", "T1"});
    addLine({"100", "A2", "Dropshipping", "LEX MY", ""});   // no tracking code: nothing changes
    addOrder("200", "2019-05-03 11:00:00", 0, 0);
    addLine({"200", "B1", "Lazada-Delivered", "LEX", "T3"});   // marked here alone
    addOrder("300", "2019-05-03 12:00:00", 0, 0);
    addLine({"300", "C1", "Dropshipping", "LEX", "T4"});
    db::exec(stk(), "INSERT INTO POS_ONLINESALESDTL (S_ID, S_STORE, S_ORDERID, S_ORDERITEMID, S_ORDERNUMBER, S_SKU,"
                    " S_STATUS) VALUES ('S02-100', 'S02', '100', 'A1', 'M100', 'P1', 'pending')");
    // the marketplace still holds C1 as pending
    server.setAnswer("getOrderItemsParser", {itemsRow("C1", "pending"), itemsRow("A1", "ready_to_ship")}, {});

    const FulfilmentOutcome out = ReadyToShip(*client, stk(), "S01", ReadFulfilmentLines(stk(), MarketplaceSearch{"S01", "All"}));
    EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join("|").toStdString();
    const auto sent = server.requestsOf("setStatusToReadyToShipParser");
    // Only A1 and C1 are sent. A2 has no tracking code, and B1 isn't dropshipping, so it is marked
    // without a request.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(server.value(sent[0], "OrderItemID"), "A1");
    EXPECT_EQ(server.value(sent[0], "TrackingNUMBER"), "T1");
    EXPECT_EQ(server.value(sent[1], "OrderItemID"), "C1");
    const auto reread = server.requestsOf("getOrderItemsParser");
    ASSERT_EQ(reread.size(), 1);
    // One order id per ticked line, not per order: 100 stands twice for A1 and A2.
    EXPECT_EQ(server.value(reread.front(), "OrderID"), "100,100,200,300");
    EXPECT_TRUE(reread.front()["path"].toString().contains("&Status=pending&CreatedAFTER=&UpdatedAFTER=&UpdatedBEFORE="));

    // The table's own wording, with a blank and a hyphen. The answer's "ready_to_ship" for A1
    // isn't copied over it.
    EXPECT_EQ(lineValue("S01", "A1", "S_STATUS"), "ready to-ship");
    EXPECT_EQ(lineValue("S01", "A2", "S_STATUS"), "pending");
    EXPECT_EQ(lineValue("S01", "B1", "S_STATUS"), "ready to-ship");
    // C1 was sent and marked, then set back, because the marketplace's answer still lists it as
    // pending.
    EXPECT_EQ(lineValue("S01", "C1", "S_STATUS"), "pending");   // re-read back
    EXPECT_EQ(lineValue("S02", "A1", "S_STATUS"), "pending");   // another store's
    // The order's header is marked as soon as one of its lines was reported, although A2 is still
    // pending.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_STATUS FROM POS_ONLINESALES WHERE S_ID = 'S01-100'").toString().trimmed(),
              "ready to-ship");
    // As many entries as there are ticked lines: A1, A2, B1 and C1.
    EXPECT_EQ(out.log.count(ReadyToShipWithoutTrackingLog), 4);
    EXPECT_FALSE(QFile::exists(client->answerPath(OrderItemsAnswerFile)));
}

TEST_F(MarketplaceFulfilmentTest, ARefusedReadyToShipLeavesTheDropshippingLinePending)
{
    addOrder("100", "2019-05-03 10:00:00", 0, 0);
    addLine({"100", "A1", "Dropshipping", "LEX", "T1"});
    addOrder("200", "2019-05-03 11:00:00", 0, 0);
    addLine({"200", "B1", "Lazada-Delivered", "LEX", "T3"});
    server.failScript("setStatusToReadyToShipParser", 500);

    const FulfilmentOutcome out = ReadyToShip(*client, stk(), "S01", ReadFulfilmentLines(stk(), MarketplaceSearch{"S01", "All"}));
    // A refused request is reported in requestError, apart from the list in errors.
    EXPECT_FALSE(out.requestError.isEmpty());
    EXPECT_EQ(lineValue("S01", "A1", "S_STATUS"), "pending");
    EXPECT_EQ(db::scalar(stk(), "SELECT S_STATUS FROM POS_ONLINESALES WHERE S_ID = 'S01-100'").toString().trimmed(),
              "pending");
    // B1 needs no request, so the refusal of A1 doesn't keep it from being marked.
    EXPECT_EQ(lineValue("S01", "B1", "S_STATUS"), "ready to-ship");
}
