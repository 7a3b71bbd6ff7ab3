/*
 * Turns ticked order lines into two kinds of printed document. For the marketplace's own ones,
 * ReadDocumentLines loads the lines, InvoiceItemIds or ShippingLabelItemIds picks item ids from
 * them, and FetchMarketplaceDocument downloads a PDF for that list. For the program's tax invoice,
 * ReadTaxInvoiceData copies orders, lines and store into memory datasets, and TaxInvoiceReport
 * binds these to a template loaded from disk or built by TaxInvoiceLayout. Column and dataset
 * names are the link between data and layout, so a rename must be made on both sides.
 */
#include "MarketplaceDocuments.h"

#include "platform/db/Query.h"
#include "platform/os/OpenDocument.h"
#include "platform/db/Sql.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>

namespace sales {

const QString TaxInvoiceTemplateName = QStringLiteral("LZRTAXINVC.rtm");

namespace {

QString text(const QVariant &v) { return v.toString().trimmed(); }

// The comparisons are exact and case-sensitive; they rely on ReadDocumentLines having trimmed the
// fields, so a tracking code of blanks counts as empty here.
bool takesDocument(const MarketplaceDocumentLine &l)
{
    return l.shippingType == "Dropshipping" && !l.providerType.isEmpty() && !l.trackingCode.isEmpty() && l.tick == "T";
}

// Takes the ids in line order and returns them last first: 11, 12, 13 become "13,12,11". No ids
// give an empty string, which FetchMarketplaceDocument treats as nothing to request.
QString joined(const QStringList &reversed)
{
    // each id was put in front of the list, so the list reads backwards
    QStringList ids = reversed;
    std::reverse(ids.begin(), ids.end());
    return ids.join(',');
}

// The rows of a query with further columns computed from each row.
std::unique_ptr<db::MemoryDataset> Copy(db::Database connection, const QString &sql, const QVariantList &values,
                                        const std::vector<db::MemoryDataset::Column> &extra,
                                        const std::function<void(const std::map<QString, QVariant> &, db::Row &)> &calc)
{
    db::Query q(connection, sql);
    // Values are bound by position to the names P0, P1 and so on, so the SQL must number its marks
    // from 0, as Marks does by default.
    for (int i = 0; i < values.size(); ++i)
        q.paramByName("P" + QString::number(i)) = values.at(i);
    q.open();
    std::vector<db::MemoryDataset::Column> columns;
    for (int i = 0; i < q.fieldCount(); ++i)
        columns.push_back({q.field(i).name(), q.field(i).type()});
    // The computed columns follow the query's own, so calc must append exactly one value per extra
    // column, in the order of extra; otherwise values land under the wrong column.
    columns.insert(columns.end(), extra.begin(), extra.end());
    std::vector<db::Row> rows;
    for (q.first(); !q.eof(); q.next()) {
        db::Row row;
        // The row is also offered by column name. The calc functions read it with at(), which
        // throws when the query did not return a column of exactly that name.
        std::map<QString, QVariant> named;
        for (int i = 0; i < q.fieldCount(); ++i) {
            row << q.field(i).asVariant();
            named[q.field(i).name()] = row.back();
        }
        calc(named, row);
        rows.push_back(std::move(row));
    }
    q.close();
    auto ds = std::make_unique<db::MemoryDataset>();
    ds->setColumns(std::move(columns));
    ds->setRows(std::move(rows));
    ds->open();
    return ds;
}

// Marks(3) gives ":P0, :P1, :P2", and Marks(2, 3) gives ":P3, :P4". A count of 0 gives an empty
// string, which the caller must replace before putting it inside IN ().
QString Marks(int count, int from = 0)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << ":P" + QString::number(from + i);
    return marks.join(", ");
}

// The name followed by each address part that is not blank.
QString Address(const std::map<QString, QVariant> &r, const QString &prefix)
{
    // FIRTNAME is the spelling the lookup needs: at() throws for a name that is not in the row.
    // The prefix, "S_BILL_" or "S_SHIP_", selects which of the two addresses is built.
    QString out = r.at(prefix + "FIRTNAME").toString();
    for (const QString part : {"ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "ADDRESS5", "CITY", "POSTCODE"}) {
        const QString v = text(r.at(prefix + part));
        if (!v.isEmpty())
            out += " " + v;
    }
    // The text is cut at 255 characters from the end, so an overlong address loses its postcode
    // and city first.
    return out.left(255);
}

// A null or a text that is no number counts as 0, so a missing amount does not stop the invoice.
double num(const std::map<QString, QVariant> &r, const QString &column) { return r.at(column).toDouble(); }

} // namespace

// The selected columns stand in the order of the struct's fields, since the rows are unpacked by
// position. Sorting by S_ID and then item id decides which line ShippingLabelItemIds meets first
// for an order.
std::vector<MarketplaceDocumentLine> ReadDocumentLines(db::Database stk, const MarketplaceSearch &search)
{
    std::vector<MarketplaceDocumentLine> lines;
    for (const db::Row &r : db::rows(stk,
                                     "SELECT S_ID, S_ORDERITEMID, S_SHIPPINGTYPE, S_SHIPPINGPROVIDERTYPE, S_TRACKINGCODE,"
                                     " S_TICK FROM POS_ONLINESALESDTL WHERE " + search.condition() + " AND S_TICK = 'T'"
                                     " ORDER BY S_ID, S_ORDERITEMID, S_ORDERNUMBER",
                                     search.values()))
        lines.push_back({text(r.at(0)), text(r.at(1)), text(r.at(2)), text(r.at(3)), text(r.at(4)), text(r.at(5))});
    return lines;
}

QString InvoiceItemIds(const std::vector<MarketplaceDocumentLine> &ticked)
{
    QStringList ids;
    for (const MarketplaceDocumentLine &l : ticked)
        if (takesDocument(l))
            ids << l.orderItemId;
    return joined(ids);
}

QString ShippingLabelItemIds(const std::vector<MarketplaceDocumentLine> &ticked)
{
    QStringList ids;
    std::set<QString> seen;
    for (const MarketplaceDocumentLine &l : ticked) {
        // The order is marked as seen before its line is tested. If its first line has no tracking
        // code and its second has one, the order therefore gets no label id at all.
        if (!seen.insert(l.id).second)
            continue;   // one line per order: its first
        if (takesDocument(l))
            ids << l.orderItemId;
    }
    return joined(ids);
}

// "13,12,11" with "invoice" gives "Lazada_invoice_13.pdf". As the lists run backwards, the name
// carries the last chosen line's item, and two lists that start with the same id share one file
// name.
QString MarketplaceDocumentFileName(const QString &documentType, const QString &itemIds)
{
    QString first = itemIds.section(',', 0, 0);
    // an item id becomes part of a file name: keep it to safe characters
    for (QChar &c : first)
        if (!c.isLetterOrNumber() && c != '-' && c != '_')
            c = '_';
    return "Lazada_" + documentType + "_" + first + ".pdf";
}

MarketplaceDocumentResult FetchMarketplaceDocument(MarketplaceClient &client, const QString &itemIds,
                                                   const QString &documentType)
{
    MarketplaceDocumentResult r;
    // Splitting an empty string would yield one empty id rather than none, and a request would
    // then go out for it.
    const QStringList ids = itemIds.isEmpty() ? QStringList() : itemIds.split(',');
    // The address is filled in before the early return, so the caller has it even when nothing is
    // requested.
    r.address = DocumentAddress(client.login(), ids, documentType);
    if (ids.isEmpty())
        return r;
    r.requested = true;
    r.path = QDir(client.downloadFolder()).filePath(MarketplaceDocumentFileName(documentType, itemIds));
    // A failed download returns with the client's message before anything is opened; path is
    // already set by then, so ok is what tells whether the document was fetched.
    r.ok = client.download(r.address, r.path, "getDocumentParser > ");
    if (!r.ok) {
        r.error = client.error();
        return r;
    }
    // a browser shows the document itself
    if (!client.usesBrowser())
        os::openDocument(r.path);
    return r;
}

// These names go straight into the SELECT on MAS_STORE, so each must be a column there. Whatever
// is listed reaches the "Store" dataset, where a template can refer to it.
QStringList TaxInvoiceStoreColumns()
{
    return {"M_CODE",     "M_DESC",     "M_SHORTDESC", "M_ADDR1",      "M_ADDR2",     "M_ADDR3",
            "M_PTC",      "M_REMARK",   "M_WEB",       "M_EMAIL",      "M_REGION",    "M_TYPE",
            "M_TEL",      "M_COMPREG",  "M_FAX",       "M_POSTCODE",   "M_ODESC",     "M_DEFAULTPRICE",
            "M_QUOTATION", "M_ORDER",   "M_DELIVERY",  "M_PURCHASE",   "M_RECEIVE",   "M_ADJUST",
            "M_RETURN",   "M_TRFIN",    "M_TRFOUT",    "M_STKTAKE",    "M_PRODUCE",   "M_DEFAULT",
            "M_HEADER",   "M_FOOTER",   "M_FORECAST_AMT", "M_LOCALCOST", "M_INVOICEPRICE", "M_DEBTOR",
            "M_DEBTOR_ACC", "M_CREDITOR_ACC", "M_GST_NO", "M_APIEMAIL"};
}

// The store comes from sys, the shelves from app, and orders and lines from stk. The steps build
// on each other: shelves feed the lines, and the lines feed the sums in the order rows.
TaxInvoiceData ReadTaxInvoiceData(db::Database sys, db::Database app, db::Database stk, const QString &store,
                                  const QStringList &orderIds)
{
    TaxInvoiceData data;
    QVariantList ids;
    for (const QString &id : orderIds)
        ids << id;
    // With no orders a literal takes the place of the marks, since IN () is not valid SQL, and no
    // parameter is bound.
    const QString in = ids.isEmpty() ? QStringLiteral("''") : Marks(int(ids.size()));
    // the shelves, read once: the first row of each item, whatever its store
    std::map<QString, QString> shelves;
    // emplace ignores a key that is already present, so the sort order decides which shelf is
    // kept.
    for (const db::Row &r : db::rows(app, "SELECT M_PLULINKID, M_SHELF FROM MAS_STOCK_SHELF"
                                          " ORDER BY M_PLULINKID, M_STORE, M_SHELF"))
        shelves.emplace(text(r.at(0)), text(r.at(1)));
    // Counts lines per order for LINENO. Copy calls the function in query order, so each order's
    // lines are numbered 1, 2, 3 by item id.
    std::map<QString, int> counts;
    data.lines = Copy(stk, "SELECT * FROM POS_ONLINESALESDTL WHERE S_ID IN (" + in + ") ORDER BY S_ID, S_ORDERITEMID",
                      ids,
                      {{"NETLESSVOUCHER", QMetaType::Double},
                       {"NETPAID", QMetaType::Double},
                       {"NETEXCLGST", QMetaType::Double},
                       {"SHELFNUM"},
                       {"LINENO", QMetaType::Int}},
                      [&](const std::map<QString, QVariant> &r, db::Row &row) {
                          // For a price of 100, a voucher of 10, shipping of 5 and tax of 6: 90
                          // after the voucher, 95 paid, 89 without tax.
                          const double lessVoucher = num(r, "S_ITEMPRICE") - num(r, "S_VOUCHERAMOUNT");
                          const double paid = lessVoucher + num(r, "S_SHIPPINGAMOUNT");
                          const QString sku = text(r.at("S_SKU"));
                          // the shelf row is keyed by the SKU, "-" and the SKU again
                          const auto shelf = shelves.find(sku + "-" + sku);
                          // The five values follow the order of the extra columns declared above:
                          // NETLESSVOUCHER, NETPAID, NETEXCLGST, SHELFNUM, LINENO. An item without
                          // a shelf row gets an empty shelf.
                          row << lessVoucher << paid << paid - num(r, "S_TAXAMOUNT")
                              << (shelf == shelves.end() ? QString() : shelf->second.left(10))
                              << ++counts[text(r.at("S_ID"))];
                      });
    // the line sums of each order, printed under its lines
    std::map<QString, std::array<double, 5>> sums;
    for (data.lines->first(); !data.lines->eof(); data.lines->next()) {
        std::array<double, 5> &sum = sums[(*data.lines)["S_ID"].asTrimmed()];
        int i = 0;
        // This order must match the SUM_ columns declared for the orders below, because the sums
        // are appended there by position alone.
        for (const char *column : {"S_ITEMPRICE", "S_VOUCHERAMOUNT", "NETLESSVOUCHER", "S_SHIPPINGAMOUNT", "NETPAID"})
            sum[size_t(i++)] += (*data.lines)[column].asFloat();
    }
    // The summing loop leaves the dataset at its end; this puts it back on the first line for
    // whoever reads it next.
    data.lines->first();
    data.orders = Copy(stk, "SELECT * FROM POS_ONLINESALES WHERE S_ID IN (" + in + ") ORDER BY S_CREATE", ids,
                       {{"PriceInclGST", QMetaType::Double},
                        {"S_BILLING"},
                        {"S_SHIPPING"},
                        {"SUM_ITEMPRICE", QMetaType::Double},
                        {"SUM_VOUCHERAMOUNT", QMetaType::Double},
                        {"SUM_NETLESSVOUCHER", QMetaType::Double},
                        {"SUM_SHIPPINGAMOUNT", QMetaType::Double},
                        {"SUM_NETPAID", QMetaType::Double}},
                       [&](const std::map<QString, QVariant> &r, db::Row &row) {
                           row << num(r, "S_PRICE") + num(r, "S_TAXAMOUNT") << Address(r, "S_BILL_")
                               << Address(r, "S_SHIP_");
                           // An order without lines gets a new entry here, and its five sums print
                           // as zeros.
                           const std::array<double, 5> sum = sums[text(r.at("S_ID"))];
                           for (double v : sum)
                               row << v;
                       });
    // The store row needs no computed columns, so the function is empty. An unknown store code
    // leaves this dataset without rows.
    data.store = Copy(sys, "SELECT " + TaxInvoiceStoreColumns().join(", ") + " FROM MAS_STORE WHERE M_CODE = :P0",
                      {store}, {}, [](const std::map<QString, QVariant> &, db::Row &) {});
    return data;
}

namespace {

// Appends elements to the band that band points at, which must be set before the first call. The
// counter n runs on across bands, so every element of a layout gets its own name: ppInv1, ppInv2
// and so on.
struct LayoutBuilder {
    report::Band *band = nullptr;
    int n = 0;
    report::Element &add(report::ElementKind kind, double x, double y, double w, double h)
    {
        report::Element e;
        e.kind = kind;
        e.name = "ppInv" + QString::number(++n);
        e.x = x;
        e.y = y;
        e.width = w;
        e.height = h;
        e.font.size = 8;
        band->elements.push_back(e);
        // The reference points into the band's vector and may dangle after the next add, so finish
        // changing one element before adding another.
        return band->elements.back();
    }
    report::Element &label(double x, double y, double w, const QString &t, bool bold = false)
    {
        report::Element &e = add(report::ElementKind::Label, x, y, w, 4);
        e.text = t;
        e.font.bold = bold;
        return e;
    }
    report::Element &field(double x, double y, double w, const QString &f, const QString &dataset = QString())
    {
        report::Element &e = add(report::ElementKind::Field, x, y, w, 4);
        e.field = f;
        e.dataset = dataset;
        return e;
    }
    report::Element &amount(double x, double y, double w, const QString &f)
    {
        report::Element &e = field(x, y, w, f);
        e.format = "#,##0.00";
        e.align = report::Align::Right;
        return e;
    }
    // Unlike field, the element may grow beyond its 4 mm, which long addresses and product names
    // need.
    report::Element &memo(double x, double y, double w, const QString &f)
    {
        report::Element &e = add(report::ElementKind::Memo, x, y, w, 4);
        e.field = f;
        e.stretch = true;
        return e;
    }
};

// The returned reference points into bands, and the next push_back may move them. TaxInvoiceLayout
// therefore fills each band completely before asking for another.
report::Band &newBand(std::vector<report::Band> &bands, report::BandKind kind, double height,
                      const QString &group = QString())
{
    report::Band b;
    b.kind = kind;
    b.height = height;
    b.groupField = group;
    bands.push_back(b);
    return bands.back();
}

} // namespace

report::Template TaxInvoiceLayout()
{
    using report::BandKind;
    report::Template t;
    t.name = "Tax Invoice";
    t.page.paper = report::Paper::A5;
    t.page.marginLeft = t.page.marginTop = t.page.marginRight = t.page.marginBottom = 6.35;
    // A5 is 148 mm wide, and two margins of 6.35 leave 135.3; the right-hand columns below are
    // placed to end at that width.
    const double w = t.pageWidth();   // 135.3 mm
    LayoutBuilder b;

    // the store and the order
    b.band = &newBand(t.bands, BandKind::GroupHeader, 92, "S_ID");
    b.field(0, 0, w, "M_DESC", "Store").font.bold = true;
    b.field(0, 4, w, "M_ADDR1", "Store");
    b.field(0, 8, w, "M_ADDR2", "Store");
    b.field(0, 12, w, "M_ADDR3", "Store");
    b.label(0, 16, 40, "GST REGISTRATION NO:.");
    b.field(40, 16, 60, "M_GST_NO", "Store");
    report::Element &title = b.label(0, 22, w, "TAX INVOICE", true);
    title.align = report::Align::Center;
    title.font.size = 12;
    title.height = 6;
    b.label(0, 30, 28, "Invoice Number:");
    b.field(28, 30, 40, "S_INVOICENUMBER");
    b.label(0, 34, 28, "Order Number:");
    b.field(28, 34, 40, "S_ORDERNUMBER");
    report::Element &code = b.add(report::ElementKind::Barcode, 78, 28, 57.3, 12);
    code.field = "S_ORDERNUMBER";
    code.barcode = report::BarcodeType::Code128;
    b.label(0, 38, 28, "Order Date:");
    b.field(28, 38, 40, "S_CREATE");
    b.label(0, 42, 28, "Invoice Date:");
    b.field(28, 42, 40, "S_CREATE");
    b.label(0, 47, 28, "Invoice To:");
    b.field(28, 47, 107, "S_FIRSTNAME");
    b.label(0, 52, 66, "BILLING ADDRESS", true);
    b.label(69, 52, 66, "SHIPPING ADDRESS", true);
    b.memo(0, 56, 66, "S_BILLING");
    b.memo(69, 56, 66, "S_SHIPPING");
    b.label(0, 70, 24, "Contact Phone:");
    b.field(24, 70, 42, "S_BILL_PHONE1");
    b.label(69, 70, 24, "Contact Phone:");
    b.field(93, 70, 42, "S_SHIP_PHONE1");
    b.label(0, 75, 28, "Payment Method: ");
    b.field(28, 75, 60, "S_PAYMENTMETHOD");
    b.label(0, 81, 40, "Your ordered items for ", true);
    b.field(40, 81, 60, "S_ORDERNUMBER").font.bold = true;
    report::Element &rule = b.add(report::ElementKind::Line, 0, 86, w, 1);
    rule.lineWidth = 0.3;

    // the order's lines
    b.band = &newBand(t.bands, BandKind::Detail, 5);
    // The detail band holds nothing but the subreport, so the item lines are printed from the
    // "Lines" dataset while the main report walks the orders.
    report::Element &lines = b.add(report::ElementKind::SubReport, 0, 0, w, 5);
    lines.subReport = "Lines";

    report::SubReport sub;
    sub.name = "Lines";
    // Must equal the name under which TaxInvoiceReport registers the lines. The master and detail
    // fields then limit them to the current order's S_ID.
    sub.dataset = "Lines";
    sub.masterField = "S_ID";
    sub.detailField = "S_ID";
    // columns: # | SKU / Product Name | Seller | Shop SKU | Price | Paid Price
    b.band = &newBand(sub.bands, BandKind::ColumnHeader, 9);
    b.label(0, 0, 6, "#", true);
    b.label(6, 0, 49, "SKU", true);
    b.label(6, 4, 49, "Product Name", true);
    b.label(55, 0, 24, "Seller", true);
    b.label(79, 0, 24, "Shop SKU", true);
    b.label(103, 0, 16, "Price", true).align = report::Align::Right;
    b.label(119, 0, 16.3, "Paid", true).align = report::Align::Right;
    b.label(119, 4, 16.3, "Price", true).align = report::Align::Right;
    b.band = &newBand(sub.bands, BandKind::Detail, 5);
    b.field(0, 0, 6, "LINENO");
    b.memo(6, 0, 49, "S_NAME");
    b.field(55, 0, 24, "S_SELLERSKU");
    b.field(79, 0, 24, "S_SKU");
    b.amount(103, 0, 16, "S_ITEMPRICE");
    b.amount(119, 0, 16.3, "S_PAIDPRICE");
    // The subreport is copied here, so its bands must be complete by now; later changes to sub
    // would not reach the template.
    t.subReports.push_back(sub);

    // the order's totals
    b.band = &newBand(t.bands, BandKind::GroupFooter, 47, "S_ID");
    b.add(report::ElementKind::Line, 0, 0.5, w, 1);
    const std::pair<const char *, const char *> sums[] = {{"Subtotal (incl GST):", "SUM_ITEMPRICE"},
                                                          {"Less: Voucher applied:", "SUM_VOUCHERAMOUNT"},
                                                          {"Total (incl GST):", "SUM_NETLESSVOUCHER"},
                                                          {"Shipping (incl GST):", "SUM_SHIPPINGAMOUNT"},
                                                          {"Net Paid:", "SUM_NETPAID"}};
    // The five rows start at 2, 6.4, 10.8, 15.2 and 19.6. The last ends at 23.6, just above the
    // line at 24.5, so a sixth row would run into the totals below.
    double y = 2;
    for (const auto &[caption, column] : sums) {
        b.label(70, y, 45, caption).align = report::Align::Right;
        b.amount(115, y, 20.3, column);
        y += 4.4;
    }
    b.add(report::ElementKind::Line, 70, 24.5, w - 70, 1);
    b.label(70, 26, 45, "Total (incl GST):", true).align = report::Align::Right;
    b.amount(115, 26, 20.3, "S_PRICE");
    b.label(70, 30.4, 45, "*** GST:").align = report::Align::Right;
    b.amount(115, 30.4, 20.3, "S_TAXAMOUNT");
    b.label(70, 34.8, 45, "Total (excl GST):").align = report::Align::Right;
    b.amount(115, 34.8, 20.3, "PriceInclGST");
    b.label(0, 41, w, "* GST Applied Where Applicable.");
    return t;
}

report::Template TaxInvoiceTemplate(const QString &formFolder)
{
    const QString path = QDir(formFolder).filePath(TaxInvoiceTemplateName);
    // The blank check matters because QDir takes an empty path as the working directory, where a
    // file of the same name could otherwise be picked up.
    if (!formFolder.trimmed().isEmpty() && QFileInfo::exists(path))
        return report::loadTemplate(path);
    return TaxInvoiceLayout();
}

// The report is given plain pointers while data keeps ownership, so data must outlive the report.
std::unique_ptr<report::Report> TaxInvoiceReport(const report::Template &tpl, TaxInvoiceData &data)
{
    auto r = std::make_unique<report::Report>(tpl, data.orders.get());
    r->addDetail("Lines", data.lines.get());
    r->addDetail("Store", data.store.get());
    r->setTitle("Tax Invoice");
    return r;
}

} // namespace sales
