#pragma once
// The marketplace manager's printed documents: which order items the
// marketplace's invoice and shipping-label documents are asked for, and the
// program's own A5 tax invoice ("LZRTAXINVC.rtm") of the ticked orders.
// Widget-free: the manager shows the request and the preview.
#include "MarketplaceClient.h"

#include "MarketplaceOrders.h"
#include "platform/db/Connection.h"
#include "platform/db/MemoryDataset.h"
#include "platform/report/Report.h"

#include <QString>
#include <memory>
#include <vector>

namespace sales {

extern const QString TaxInvoiceTemplateName;   // "LZRTAXINVC.rtm"

// A ticked line as the documents see it.
struct MarketplaceDocumentLine {
    QString id;                 // S_ID of the order
    QString orderItemId;        // S_ORDERITEMID
    QString shippingType;       // S_SHIPPINGTYPE
    QString providerType;       // S_SHIPPINGPROVIDERTYPE
    QString trackingCode;       // S_TRACKINGCODE
    QString tick;               // S_TICK
};

// The ticked lines that the manager's search shows, in key order.
std::vector<MarketplaceDocumentLine> ReadDocumentLines(db::Database stk, const MarketplaceSearch &search);

// "Invoice" with "Lazada-InvC": every dropshipping line with a provider and
// a tracking code, the list in reverse line order, comma-separated.
QString InvoiceItemIds(const std::vector<MarketplaceDocumentLine> &ticked);
// "Ship.Label": the first ticked line of each order (orders in line
// order), taken when it meets the same conditions; reverse order too.
QString ShippingLabelItemIds(const std::vector<MarketplaceDocumentLine> &ticked);

// The marketplace's own document ("invoice" or "shippingLabel") of the
// items: the request's address (the manager shows it even when the list is
// empty), and, when there are items, the document fetched into the
// download folder under a name of its own and opened with the desktop's
// program. The documents stay there: they are the user's.
struct MarketplaceDocumentResult {
    QString address;
    bool requested = false;
    bool ok = false;
    QString path;     // the saved document
    QString error;
};
MarketplaceDocumentResult FetchMarketplaceDocument(MarketplaceClient &client, const QString &itemIds,
                                                   const QString &documentType);
// "Lazada_invoice_<first item>.pdf", "Lazada_shippingLabel_<first item>.pdf"
QString MarketplaceDocumentFileName(const QString &documentType, const QString &itemIds);

// The three datasets of the tax invoice: the orders (by S_CREATE) with
// PriceInclGST, S_BILLING, S_SHIPPING and the sums of their lines
// (SUM_ITEMPRICE, SUM_VOUCHERAMOUNT, SUM_NETLESSVOUCHER, SUM_SHIPPINGAMOUNT,
// SUM_NETPAID); all lines of each order with
// NETLESSVOUCHER, NETPAID, NETEXCLGST and SHELFNUM; the store row without
// its marketplace credentials.
struct TaxInvoiceData {
    std::unique_ptr<db::MemoryDataset> orders, lines, store;
};
TaxInvoiceData ReadTaxInvoiceData(db::Database sys, db::Database app, db::Database stk, const QString &store,
                                  const QStringList &orderIds);
// The store columns the invoice may print (M_APIPASSWORD and M_APIKEY are
// never among them).
QStringList TaxInvoiceStoreColumns();

// The built-in A5 layout; the template file, when present, replaces it.
report::Template TaxInvoiceLayout();
// The form folder's "LZRTAXINVC.rtm" when it exists, else the built-in layout.
report::Template TaxInvoiceTemplate(const QString &formFolder);
// The report over the data: the orders walked, "Lines" and "Store" its details.
std::unique_ptr<report::Report> TaxInvoiceReport(const report::Template &tpl, TaxInvoiceData &data);

} // namespace sales
