/*
 * Reports ticked lines to the marketplace as packed or ready to ship and brings the local tables
 * into line with its answers. PackedByMarketPlace works once per order, ReadyToShip once per line.
 * Both then fetch the orders' items again through ReRead, apply the answer file to the database
 * and delete the answer files, in that order. Requests, statements and messages share one
 * FulfilmentOutcome; a failed request or statement is noted there and the run goes on.
 */
#include "MarketplaceFulfilment.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"

#include <QFile>
#include <set>

namespace sales {

const QString PackedQuestionText = QStringLiteral("Are you sure want to PackedByMarketPlace?");
const QString ReadyToShipQuestionText = QStringLiteral("Are you sure want to ReadyToShip?");
const QString ReadyToShipDoneText = QStringLiteral("[ ReadyToShip ] done.");
const QString ReadyToShipWithoutTrackingLog =
    QStringLiteral("ReadyToShip > setStatusToReadyToShipParser > Edit1.Text.done");

namespace {

QString text(const QVariant &v) { return v.toString().trimmed(); }

const QString ReadyToShipStatus = QStringLiteral("ready to-ship");

// One statement whose error is shown with the statement and passed over.
void Run(db::Database stk, const QString &sql, const QVariantList &values, FulfilmentOutcome &outcome)
{
    // Catches database errors alone; any other exception ends the whole run. Each statement stands
    // by itself here, so a failure does not undo the ones before it.
    try {
        db::exec(stk, sql, values);
    } catch (const db::DbError &e) {
        QStringList shown;
        for (const QVariant &v : values)
            shown << db::quoted(v.toString());
        outcome.errors << QString::fromUtf8(e.what()) + "\n\r" + sql + " [" + shown.join(", ") + "]";
    }
}

// The order ids of every ticked line, repeats kept.
QStringList TickedOrderIds(const std::vector<MarketplaceFulfilmentLine> &ticked)
{
    QStringList ids;
    for (const MarketplaceFulfilmentLine &l : ticked)
        ids << l.orderId;
    return ids;
}

// A later failure overwrites an earlier message, while a later success leaves it, so requestError
// holds the last failure of the run. An empty answer name is passed where the caller does not read
// the answer.
bool Request(MarketplaceClient &client, const QString &address, const QString &answer, FulfilmentOutcome &outcome)
{
    if (client.request(address, answer))
        return true;
    outcome.requestError = client.error();
    return false;
}

// Asks once for the items of all ticked orders and hands the answer's path to apply. Apply is
// skipped when the request fails or no file is there; the masked address is logged either way.
void ReRead(MarketplaceClient &client, bool fullFilter, const QString &logPrefix,
            const std::vector<MarketplaceFulfilmentLine> &ticked, FulfilmentOutcome &outcome,
            const std::function<void(const QString &path)> &apply)
{
    const QString address = GetOrderItemsOfOrdersAddress(client.login(), fullFilter, TickedOrderIds(ticked));
    outcome.secondAddress = MaskedAddress(address);
    outcome.log << logPrefix + outcome.secondAddress;
    const QString path = client.answerPath(OrderItemsAnswerFile);
    client.browserTimerStart = -5;   // a browser is closed after 15 s
    if (Request(client, address, OrderItemsAnswerFile, outcome) && QFile::exists(path))
        apply(path);
}

} // namespace

// The first four fields are trimmed here, but provider, tracking code, status and tick keep the
// stored text, so code comparing them has to trim first, as ReadyToShip does.
std::vector<MarketplaceFulfilmentLine> ReadFulfilmentLines(db::Database stk, const MarketplaceSearch &search)
{
    std::vector<MarketplaceFulfilmentLine> lines;
    for (const db::Row &r :
         db::rows(stk,
                  "SELECT S_ID, S_ORDERID, S_ORDERITEMID, S_SHIPPINGTYPE, S_SHIPPINGPROVIDERTYPE, S_TRACKINGCODE,"
                  " S_STATUS, S_TICK FROM POS_ONLINESALESDTL WHERE " + search.condition() + " AND S_TICK = 'T'"
                  " ORDER BY S_ID, S_ORDERITEMID, S_ORDERNUMBER",
                  search.values()))
        lines.push_back({text(r.at(0)), text(r.at(1)), text(r.at(2)), text(r.at(3)), r.at(4).toString(),
                         r.at(5).toString(), r.at(6).toString(), r.at(7).toString()});
    return lines;
}

// Reads the answer by position: field 0 is the item id, 22 the tracking code and 26 the purchase
// order id. An unreadable file adds its error and changes nothing.
void ApplyPackedAnswer(db::Database stk, const QString &store, const QString &path, FulfilmentOutcome &outcome)
{
    const AnswerFile answer = ReadAnswerFile(path);
    if (!answer.error.isEmpty()) {
        outcome.errors << answer.error;
        return;
    }
    for (int row = 0; row < answer.rows.size(); ++row) {
        const QString itemId = answer.field(row, 0), tracking = answer.field(row, 22);
        outcome.log << "GET_setStatusToPackedByMarketPlace - OrderiTEMid:" + itemId + " Tracking:" + tracking;
        // The tracking code is cut to 20 characters for the column, while the log line above shows
        // it whole. The store in the condition keeps another store's row with the same item id
        // untouched.
        Run(stk,
            "UPDATE POS_ONLINESALESDTL SET S_PURCHASEORDERID = ?, S_TRACKINGCODE = ?"
            " WHERE S_ORDERITEMID = ? AND S_STORE = ?",
            {answer.field(row, 26), tracking.left(20), itemId, store}, outcome);
    }
}

// Takes back the local status where the marketplace disagrees: an item ReadyToShip has just marked
// returns to 'pending' if field 18 says so. Rows with another status are logged but not written.
void ApplyReadyToShipAnswer(db::Database stk, const QString &store, const QString &path, FulfilmentOutcome &outcome)
{
    const AnswerFile answer = ReadAnswerFile(path);
    if (!answer.error.isEmpty()) {
        outcome.errors << answer.error;
        return;
    }
    for (int row = 0; row < answer.rows.size(); ++row) {
        const QString itemId = answer.field(row, 0);
        outcome.log << "GET_setStatusToPackedByMarketPlace - OrderItemId:" + itemId + " Tracking:" + answer.field(row, 22);
        // the marketplace still holds the item as pending
        if (answer.field(row, 18) == "pending")
            Run(stk, "UPDATE POS_ONLINESALESDTL SET S_STATUS = 'pending' WHERE S_ORDERITEMID = ? AND S_STORE = ?",
                {itemId, store}, outcome);
    }
}

FulfilmentOutcome PackedByMarketPlace(MarketplaceClient &client, db::Database stk, const QString &store,
                                      const std::vector<MarketplaceFulfilmentLine> &ticked)
{
    FulfilmentOutcome outcome;
    std::set<QString> seen;
    for (const MarketplaceFulfilmentLine &t : ticked) {
        // The ticked lines are per item, but the requests cover a whole order, so its first ticked
        // line triggers them and the rest are passed over.
        if (!seen.insert(t.id).second)
            continue;
        // every item of the order, ticked or not
        QStringList items;
        // Each row overwrites these two, so the values of the order's last item line are the ones
        // used.
        QString orderId, provider;
        for (const db::Row &r : db::rows(stk,
                                         "SELECT S_ORDERITEMID, S_ORDERID, S_SHIPPINGPROVIDERTYPE FROM POS_ONLINESALESDTL"
                                         " WHERE S_ID = ? AND S_STORE = ? ORDER BY S_ID, S_ORDERITEMID, S_ORDERNUMBER",
                                         {t.id, store})) {
            items << text(r.at(0));
            orderId = text(r.at(1));
            provider = text(r.at(2));
        }
        if (items.isEmpty())
            continue;
        const QString packed = PackedByMarketPlaceAddress(client.login(), items, provider);
        outcome.firstAddress = MaskedAddress(packed);
        outcome.log << "PackedByMarketPlace > setStatusToPackedByMarketPlaceParser > " + outcome.firstAddress;
        // The address is built and logged even without a provider, but not sent. The invoice
        // number below is handled alike when the order id is missing, and it is sent even if this
        // request failed.
        if (!provider.isEmpty())
            Request(client, packed, QString(), outcome);
        const QString invoice = InvoiceNumberAddress(client.login(), items, orderId);
        outcome.secondAddress = MaskedAddress(invoice);
        outcome.log << "PackedByMarketPlace > setInvoiceNumberParser > " + outcome.secondAddress;
        if (!orderId.isEmpty())
            Request(client, invoice, QString(), outcome);
    }
    // Without ticked lines there are no orders to ask about, so neither the second request nor the
    // file clean-up runs.
    if (ticked.empty())
        return outcome;
    ReRead(client, false, "PackedByMarketPlace > getOrderItemsParser > ", ticked, outcome,
           [&](const QString &path) { ApplyPackedAnswer(stk, store, path, outcome); });
    // Has to come after ReRead, whose apply step still reads the answer file from this folder.
    DeleteAnswerFiles(client.downloadFolder());
    return outcome;
}

FulfilmentOutcome ReadyToShip(MarketplaceClient &client, db::Database stk, const QString &store,
                              const std::vector<MarketplaceFulfilmentLine> &ticked)
{
    FulfilmentOutcome outcome;
    for (const MarketplaceFulfilmentLine &l : ticked) {
        const QString address = ReadyToShipAddress(client.login(), l.orderItemId, l.provider, l.trackingCode);
        // Set before the checks, so after the run it shows the last ticked line's address, even if
        // that line was skipped.
        outcome.firstAddress = MaskedAddress(address);
        outcome.log << ReadyToShipWithoutTrackingLog;
        // A line goes on only with a tracking code, a status of pending and its tick. One already
        // marked ready to ship is therefore not sent again.
        if (l.trackingCode.trimmed().isEmpty() || l.status.trimmed() != "pending" || l.tick.trimmed() != "T")
            continue;
        outcome.log << "ReadyToShip > setStatusToReadyToShipParser > " + outcome.firstAddress;
        // a dropshipping line is marked only once the marketplace took it;
        // other lines are marked here alone
        if (l.shippingType.trimmed() == "Dropshipping" && !Request(client, address, QString(), outcome))
            continue;
        Run(stk, "UPDATE POS_ONLINESALESDTL SET S_STATUS = ? WHERE S_ORDERITEMID = ? AND S_STORE = ?",
            {ReadyToShipStatus, l.orderItemId, store}, outcome);
        // The order's own row is marked as soon as one of its lines gets this far; further lines
        // write the same value again.
        Run(stk, "UPDATE POS_ONLINESALES SET S_STATUS = ? WHERE S_ORDERID = ? AND S_STORE = ?",
            {ReadyToShipStatus, l.orderId, store}, outcome);
    }
    if (ticked.empty())
        return outcome;
    // Runs after the updates above, so that a 'pending' in the marketplace's answer has the last
    // word over the status written here.
    ReRead(client, true, "ReadyToShip > getOrderItemsParser > ", ticked, outcome,
           [&](const QString &path) { ApplyReadyToShipAnswer(stk, store, path, outcome); });
    DeleteAnswerFiles(client.downloadFolder());
    return outcome;
}

} // namespace sales
