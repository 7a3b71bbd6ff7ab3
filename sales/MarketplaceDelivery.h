#pragma once
// "Posting D/O" of the marketplace order manager: each ticked marketplace
// order becomes a held delivery order of the manager's store, one line of
// quantity 1 per item line of the order, and every item line written is
// marked with the delivery's reference. Widget-free: the manager asks the
// question and shows the messages; tests and benchmarks call it directly.
#include "MarketplaceOrders.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace sales {

extern const QString PostToDeliveryText;   // "Are you sure want Post to delivery ?"
extern const QString PostingDoneText;      // "Posting D/O Done."

// An item line of the manager's grid as the command sees it: the ticked
// lines of the current search, in the grid's order.
struct MarketplaceTickedLine {
    QString id;            // S_ID of the order
    QString orderItemId;   // S_ORDERITEMID
    QString sku;           // S_SKU
    QString createdAt;     // S_CREATEDAT "yyyy-mm-dd hh:mm:ss"
    QString orderNumber;   // S_ORDERNUMBER
    QString refNoCall;     // S_REFNO_CALL, empty before a delivery took it
};

struct MarketplacePostingCall {
    QString store;       // the manager's store: the deliveries' issuing store
    QString customer;    // "D/O Customer" (Setup.ini [LAZADA] CUSTOMER_CODE)
    bool showGst = false;   // the delivery form's SHOW_GST_ALL "T"
    // Progress in percent after each order is started.
    std::function<void(int percent)> progress;
};

struct MarketplacePostingResult {
    QStringList deliveries;   // S_ID of each delivery written, in order
    QString error;            // the message of the error that ended the run
};

// The ticked lines that the manager's search shows, in key order: a line
// ticked under an earlier search and hidden now is not taken.
std::vector<MarketplaceTickedLine> ReadTickedLines(db::Database stk, const MarketplaceSearch &search);

// The distinct orders of the lines, each once, in the lines' order.
QStringList CollectTickedOrders(const std::vector<MarketplaceTickedLine> &lines);

// Writes one delivery per order of the ticked lines, each in one
// transaction of its own (its number, header, lines, totals and the item
// lines' back-references commit together). An error ends the run with its
// message; the deliveries written before stay. The order's free item lines
// are locked before its delivery is numbered: an order whose lines another
// run took meanwhile makes no delivery and ends the run with "The order ...
// was written into a delivery order by another user." The deliveries are made by a
// delivery module of the command's own: the delivery window's module stays
// the open delivery document. Nothing is posted: the deliveries wait in Hold.
MarketplacePostingResult PostTickedOrders(db::Database sys, db::Database app, db::Database stk,
                                          const MarketplacePostingCall &call,
                                          const std::vector<MarketplaceTickedLine> &ticked);

// "LAZADA/" + the order number.
QString MarketplaceDeliveryRemark(const QString &orderNumber);
// The day of "2019-05-03 14:10:00" read day/month/year; invalid when the
// text is no such date.
QDate MarketplaceOrderDate(const QString &createdAt);

} // namespace sales
