/*
 * Turns the records of a handheld file into lines of a held transfer out. post passes postLines to
 * the document writer; postLines puts a new target store on the header, picks by code kind and
 * extension how a code leads to an item, gathers the usable records, then reads average costs and
 * prices before building the lines. The lines are added together, and serial rows and posted marks
 * follow only when that succeeds. The lists of taken records, found items and lines share
 * positions, so they must grow in step. A ".#TO" file goes without average costs, default prices
 * and serial rows.
 */
#include "HandheldPostingTransfer.h"

#include "HandheldBranchParts.h"

#include "documents/LineLookups.h"
#include "documents/dm_StkMain.h"
#include "movements/TransferHooks.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <QDateTime>
#include <map>

namespace handheld {

// These three stay outside the unnamed namespace because the header declares them extern, and the
// code or store that failed is appended to the end of the text.
const QString AllCodesNotFoundTransferText = QStringLiteral("All COde Not Found !\r\nCode : ");
const QString PluIdNotFoundText = QStringLiteral("Plu ID Not Found !\r\nPlu ID : ");
const QString TargetStoreTooLongText = QStringLiteral("Target Store Code Too Long !\r\nStore Code : ");

namespace {

constexpr int StoreCodeLength = 6;   // D_CODE

using branch::ItemBy;

// By code kind and extension, first match wins: a ".#DO" file by the code
// kind, a ".#TO" file (written by the transfer-out export) by item key
// whatever the code kind, anything else posts nothing.
const std::vector<branch::Walk> &walks()
{
    // Built on the first call rather than at program start, so the texts copied into the table are
    // already constructed by then.
    static const std::vector<branch::Walk> table = [] {
        std::vector<branch::Walk> t = branch::CodeKindWalks(SkuNotFoundText, AllCodesNotFoundTransferText, ".#DO", "Z");
        t.push_back({"", ".#TO", ItemBy::CodeIsKey, PluIdNotFoundText});
        return t;
    }();
    return table;
}

// An item's first price row on the destination level (by M_QTY, M_OFQTY).
struct PriceRow {
    double price = 0, offer = 0;
    QDate from, to;
    bool active = false;
    // Both end days count: an offer from 1 May to 3 May still holds on 3 May. A missing start or
    // end date means no offer, whatever the active flag says.
    bool offerOn(const QDate &date) const
    {
        return active && from.isValid() && to.isValid() && date >= from && date <= to;
    }
};

// Keeps no data of its own; what a posting needs arrives in the run, so one instance can serve one
// run after another.
class TransferOutPosting : public PostingBranch {
public:
    bool post(PostingRun &run) override
    {
        // postLines reports failure by returning false from inside the writer's call, and post
        // passes the writer's result on to its caller.
        return branch::WriteRunDocument(*run.document, run,
                                        [&](documents::DocumentWriter &w) { return postLines(run, w); });
    }

private:
    bool postLines(PostingRun &run, documents::DocumentWriter &w)
    {
        TdmStkMain &doc = *run.document;
        db::Database stk = doc.stk();
        const movements::TransferSettings settings = transferSettings(doc);
        // a store code holds 6 characters: a longer target names no store
        if (run.targetCode.size() > StoreCodeLength) {
            ui::showError(TargetStoreTooLongText + run.targetCode);
            return false;
        }
        if (!run.targetCode.isEmpty()) {
            // the destination and the file's remark (an empty one clears it);
            // lines already there take the new destination, unpriced again
            w.SetHeader({{"S_STORE_TO", run.targetCode}, {"S_REMARK", branch::RemarkCut(run.fileRemark)}});
            w.SetLines({{"S_STORE_TO", run.targetCode}});
        }
        const branch::Walk &walk = branch::ChooseWalk(walks(), run.codeKind, run.extension);
        // A file that matches no walk is not a failure: the header change above stands, no line is
        // added and no record is marked posted.
        if (walk.by == ItemBy::Nothing)
            return true;
        const bool exported = run.extension == ".#TO";
        // Read after the header step, because storeFrom decides the average costs and storeTo the
        // price level used further down.
        const documents::LedgerHeader header = doc.Header(run.id);
        // Only the items and barcodes are needed here, so balances and components stay unloaded.
        // found points into this object, which must therefore live unchanged until the lines are
        // built.
        const ItemMaps items = LoadItemMaps(doc.app(), stk, {header.storeFrom, false, false});

        // the records taken and their items
        std::vector<int> taken;
        std::vector<const Item *> found;
        const int count = int(run.records.size());
        for (int i = 0; i < count; ++i) {
            branch::ReportProgress(run, i);
            const QString &state = run.states[size_t(i)];
            // A record short of stock is taken along with the passed ones unless notAcceptItem is
            // set; records in other states are left as they are.
            if (state != StatePassed && !(state == StateNotEnough && !settings.notAcceptItem))
                continue;
            const Item *item = branch::FindOrSayNotFound(items, walk, run, i);
            // A record without an item enters neither list, so it gets no line and no posted mark
            // while the remaining records go on.
            if (!item)
                continue;
            taken.push_back(i);
            found.push_back(item);
        }
        if (taken.empty())
            return true;

        const QStringList keys = branch::DistinctKeys(found);
        std::map<QString, double> avgCosts;
        // Left empty for a ".#TO" file, whose lines get a null S_AVGCOST below.
        if (!exported)
            avgCosts = branch::BalanceValues(stk, "S_AVGCOST", header.storeFrom, keys);
        std::map<QString, PriceRow> prices;
        if (settings.showSellingPrice || settings.offerRemark)
            prices = readPrices(doc, header.storeTo, keys);

        std::vector<documents::LineInput> lines;
        lines.reserve(taken.size());
        for (size_t k = 0; k < taken.size(); ++k) {
            const Record &r = run.records[size_t(taken[k])];
            const Item &item = *found[k];
            documents::LineInput line;
            line.plucode = item.plucode;
            line.linkcode = item.linkcode;
            line.plulinkid = item.plulinkid;
            if (walk.by == ItemBy::ResolvedKey)
                line.barcode = item.barcode;
            // Rounded before the cost total is worked out, so that S_COSTTOTAL agrees with the
            // stored quantity and cost: 3 at 2.50 gives 7.50.
            line.qty = documents::QtyRounded(r.quantity);
            line.cost = documents::CostRounded(item.unitCost);
            // A transfer line carries no cost discount; the 0.0 taken off in the next total is
            // this same discount.
            branch::SetValue(line, "S_COSTDISC", 0.0);
            branch::SetValue(line, "S_COSTTOTAL", documents::CostRounded(line.qty * line.cost - 0.0));
            if (exported) {
                branch::SetValue(line, "S_AVGCOST", QVariant());
            } else {
                // An item without an average cost at the source store falls back to its unit cost,
                // so the field is still filled.
                auto avg = avgCosts.find(item.plulinkid);
                branch::SetValue(line, "S_AVGCOST", avg != avgCosts.end() ? avg->second : item.unitCost);
            }
            auto price = prices.find(item.plulinkid);
            // Null when the destination has no price row for the item, or when neither setting
            // asked for prices to be read.
            const PriceRow *row = price != prices.end() ? &price->second : nullptr;
            if (settings.showSellingPrice)
                priceLine(line, row, header.date, settings.offerPrice, !exported);
            // With a price row, the reason is the offer remark on the offer's days and empty on
            // other days; without a row it is not touched.
            if (settings.offerRemark && row)
                line.reason = row->offerOn(header.date) ? offerRemark(*row) : QString();
            lines.push_back(std::move(line));
        }
        // Must be read before AddLines: afterwards the last number would already include the new
        // lines, and the serial rows would start from the wrong one.
        const int first = branch::LastSeqNo(doc, run.id) + 1;
        // A refusal ends the posting here, before any serial row is written or any record marked
        // posted.
        if (!doc.AddLines(run.id, run.expectedStatus, lines))
            return false;
        if (!exported)
            branch::WriteSerialRows(w, run, first, taken, lines);
        // Comes last so that a record counts as posted only once its line has been added.
        for (int n : taken)
            run.markPosted(n);
        return true;
    }

    static movements::TransferSettings transferSettings(TdmStkMain &doc)
    {
        // Settings held by the document's own transfer hooks take precedence; a document with
        // other hooks uses the program's settings.
        if (auto *hooks = dynamic_cast<movements::TransferHooks *>(&doc.hooks()))
            return hooks->transfer;
        return movements::TransferSettings::FromProgram();
    }

    // The destination's level (M_DEFAULTPRICE) and each item's first row on it.
    static std::map<QString, PriceRow> readPrices(TdmStkMain &doc, const QString &destination, const QStringList &keys)
    {
        std::map<QString, PriceRow> prices;
        const QString level =
            db::scalar(doc.sys(), "SELECT M_DEFAULTPRICE FROM MAS_STORE WHERE M_CODE = ?", {destination.trimmed()})
                .toString()
                .trimmed();
        // A store that is not found or has no default level yields an empty map, so its items are
        // treated as having no price row.
        if (level.isEmpty())
            return prices;
        branch::ReadForKeys(doc.app(),
                            "SELECT M_PLULINKID, M_PRICE, M_DISCPRICE, M_DATEFROM, M_DATETO, M_DATEACTIVE"
                            " FROM MAS_STOCK_PRICE WHERE M_LEVEL = ?%1 ORDER BY M_PLULINKID, M_QTY, M_OFQTY",
                            "M_PLULINKID", {level}, keys, [&](const db::Row &r) {
                                const QString key = r.at(0).toString();
                                // The rows arrive ordered by M_QTY and M_OFQTY, so the first one
                                // seen for an item is its lowest quantity step; later ones must
                                // not replace it.
                                if (prices.count(key))
                                    return;
                                PriceRow p;
                                p.price = r.at(1).toDouble();
                                p.offer = r.at(2).toDouble();
                                // The time of day is dropped so that the offer's last day counts
                                // in full.
                                p.from = r.at(3).toDateTime().date();
                                p.to = r.at(4).toDateTime().date();
                                p.active = r.at(5).toString().trimmed() == "T";
                                prices[key] = p;
                            });
        return prices;
    }

    // The price rule: the level's price, or its offer on the offer's days
    // when offers count; the total from the price.
    static void priceLine(documents::LineInput &line, const PriceRow *row, const QDate &date, bool offers,
                          bool defaultPrice)
    {
        // Both begin as null, which is how "no price" differs from a price of zero when the fields
        // are set below.
        QVariant price, listPrice;
        if (!offers) {
            if (row)
                price = listPrice = row->price;
        } else if (row) {
            listPrice = row->price;
            // With price 10, offer 8 and quantity 3, an offer day gives S_PRICE 8 and S_TOTAL 24,
            // while the list price stays 10; on another day S_PRICE is 10 and S_TOTAL 30.
            price = row->offerOn(date) ? row->offer : row->price;
        } else {
            return;   // no row: no price field is set
        }
        // Requested for files other than ".#TO"; it holds the list price even on a day when the
        // offer is charged.
        if (defaultPrice)
            branch::SetValue(line, "S_DEFAULT_PRICE", listPrice);
        branch::SetValue(line, "S_PRICE", price);
        line.price = price.toDouble();
        // Without a price the total is null too, not zero, although line.price itself becomes 0.
        branch::SetValue(line, "S_TOTAL", price.isNull() ? QVariant() : QVariant(documents::AmountRounded(line.qty * line.price)));
    }

    static QString offerRemark(const PriceRow &row) { return documents::OfferRemark(row.from, row.to, row.price); }
};

} // namespace

std::shared_ptr<PostingBranch> TransferOutBranch()
{
    return std::make_shared<TransferOutPosting>();
}

} // namespace handheld
