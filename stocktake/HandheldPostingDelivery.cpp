/*
 * Turns the passed records of a handheld file into lines of an open delivery document, in the
 * callback given to branch::WriteRunDocument. The settings, header, tax tables and customer tax
 * codes are read once up front. Then a passed record takes its item's cost and price from a
 * per-run cache, is taxed, converted when a currency applies, inserted and marked posted, in that
 * order. The order's totals come last, since they depend on the inserted lines, and are skipped
 * when nothing was posted.
 */
#include "HandheldPostingDelivery.h"

#include "HandheldBranchParts.h"

#include "sales/dm_Sales.h"

#include "documents/LineLookups.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <map>
#include <optional>

namespace handheld {

namespace {

// Rounding for the stored figures. asPrice shares its digits with asAmount but uses the price
// rounding method, so the two may round the same value differently and are not interchangeable.
double asQty(double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double asCost(double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double asAmount(double v) { return RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double asPrice(double v) { return RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, v); }

// The six tax codes of an item or a customer.
struct TaxSource {
    QString codeO, transO, typeO, codeI, transI, typeI;
};

class DeliveryPosting : public PostingBranch {
public:
    bool post(PostingRun &run) override
    {
        auto *order = dynamic_cast<sales::TdmSalesDocument *>(run.document);
        // A sales document of another kind is refused here, before WriteRunDocument is entered, so
        // nothing has been written yet.
        if (!order || !order->differences().isDelivery)
            return false;
        // the document's editable state: the header is still the held
        // document the dialog opened on, its packing has not begun, and it
        // is held so until the run commits
        return branch::WriteRunDocument(*order, run, [&](documents::DocumentWriter &w) {
            // Read inside the callback, so the lines are computed from the header as it stands
            // while the document is held.
            const sales::SalesHeader header = sales::SalesHeader::Read(order->stk(), run.id);
            return writeLines(run, *order, header, w);
        });
    }

private:
    bool writeLines(PostingRun &run, sales::TdmSalesDocument &order, const sales::SalesHeader &header,
                    documents::DocumentWriter &w)
    {
        db::Database stk = order.stk();
        db::Database app = order.app();
        const sales::SalesSettings &settings = order.Settings();
        branch::AppendCaptionToRemark(w, run);
        const auto h = db::rows(stk, "SELECT S_DATE, S_DOCUMENT FROM STK_MLEDGER WHERE S_ID = ?", {run.id});
        const QVariant date = h.empty() ? QVariant() : h.front().at(0);
        const QVariant document = h.empty() ? QVariant() : h.front().at(1);
        const bool isReturn = header.isReturn();
        const bool localCost = documents::StoreKeepsLocalCost(order.sys(), order.Store);
        const bool offers = settings.offerPrice == "T";
        // The test for a non-zero local rate also guards the divisions by header.local in the
        // currency block further down.
        const bool currency = settings.currencyVisible && header.local != 0;
        std::optional<TaxSource> customerCodes;
        std::optional<sales::TaxCodes> taxes;
        if (run.gst) {
            taxes = sales::TaxCodes::Read(app);
            const auto c = db::rows(app, "SELECT M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT,"
                                         " M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_CUSTOMER WHERE M_CODE = ?",
                                    {header.customer});
            // The customer's codes replace the item's as a set of six, and the output code alone
            // decides it. A customer with an input code but no output code is taxed by the item's
            // codes.
            if (!c.empty() && !c.front().at(0).toString().isEmpty()) {
                const db::Row &r = c.front();
                customerCodes = TaxSource{r.at(0).toString(), r.at(1).toString(), r.at(2).toString(),
                                          r.at(3).toString(), r.at(4).toString(), r.at(5).toString()};
            }
        }
        // each item's record, cost and price read once for the run
        struct ItemFigures {
            std::optional<documents::ItemRecord> item;
            double cost = 0;
            sales::ItemPrice price;
        };
        // Keyed by the validated item key. References into a std::map stay valid while other items
        // are added, so figuresOf can hand out a reference to the stored entry.
        std::map<QString, ItemFigures> figures;
        const auto figuresOf = [&](const QString &key) -> const ItemFigures & {
            auto found = figures.find(key);
            if (found != figures.end())
                return found->second;
            // An item that is not found is cached as well, with an empty item field, so further
            // records with that key cost no second query.
            ItemFigures f;
            f.item = documents::FindItem(app, key);
            if (f.item) {
                // The store's average, when the setting asks for it and one exists, goes before
                // the item's unit cost. A store that keeps local cost overrides both: with unit
                // cost 5, average 4 and local cost 6, the line is costed at 6.
                std::optional<double> average;
                if (settings.setAsAvgCost)
                    average = documents::StoreAverageCost(stk, order.Store, key);
                f.cost = asCost(average ? *average : f.item->unitCost);
                if (localCost)
                    f.cost = asCost(f.item->localCost);
                f.price = sales::ItemPrice::Read(app, header.customer, key);
            }
            return figures.emplace(key, std::move(f)).first->second;
        };

        const branch::LineHeader head{header.storeFrom, date, document, header.status, header.refNo};
        branch::ForEachPassedRecord(stk, run, [&](int i, const QString &key, int seqNo) {
            // the item the validation tested the record as; one gone since
            // is passed over without a word
            const ItemFigures &f = figuresOf(key);
            // The record is left unmarked, so its state stays as it was and no line is written for
            // it.
            if (!f.item)
                return;
            const documents::ItemRecord &item = *f.item;
            const Record &record = run.records[size_t(i)];

            documents::LineValues line;
            branch::SetLineHead(line, run.id, seqNo, head, item, record);
            line.set("S_CUSTOMER", header.customer);
            // The sign is turned once, before anything is derived from the quantity, so the totals
            // and tax bases of a return follow it. Returning 3 pieces at cost 2.50 and price 4
            // gives S_QTY -3, a cost total of -7.50 and a total of -12.
            double qty = asQty(record.quantity);
            if (isReturn)
                qty = -qty;
            line.set("S_QTY", qty);
            line.set("S_FOC", qty);
            line.set("S_LABELQTY", qty);
            line.set("S_COST", f.cost);
            const double costTotal = asCost(qty * f.cost);
            line.set("S_COSTTOTAL", costTotal);
            // the price row's price, or its offer while the offer runs on the
            // document's date; empty without a row
            QVariant price;
            if (f.price.hasRow)
                price = offers && f.price.offerValidOn(header.date) ? f.price.offer : f.price.price;
            line.set("S_PRICE", price);
            const double discount = 0;
            line.set("S_DISCOUNT", discount);
            // An empty price reads as 0 here, so an item without a price row gets the total 0
            // while S_PRICE itself stays empty.
            const double total = asPrice(qty * price.toDouble() - discount);
            line.set("S_TOTAL", total);
            // An engaged taxes doubles as the flag that the run was started with the tax tick.
            if (taxes)
                applyTax(*taxes, customerCodes ? *customerCodes : itemCodes(item), header.inclusive(), total, costTotal, line);
            else
                noTax(line);
            if (currency) {
                line.set("S_CURRENCY", header.currency);
                line.set("S_FOREIGN", header.foreign);
                line.set("S_LOCAL", header.local);
                line.set("S_LOCALCOSTDISC", asPrice(discount / header.local * header.foreign));
                // The selling price converted into the header's currency: price 10 with local 2
                // and foreign 1 gives 5. Inside this block the name hides the store's local cost
                // flag.
                double localCost = asPrice(price.toDouble() / header.local * header.foreign);
                // A converted price of 0, also one that rounds to 0 or comes from a missing price
                // row, is raised to 0.01 before the total is taken from it. S_PRICE is not changed
                // by this.
                if (localCost == 0)
                    localCost = 0.01;
                line.set("S_LOCALCOST", localCost);
                line.set("S_LOCALCOSTTOTAL", asPrice(localCost * qty));
            }
            branch::InsertLine(w, line);
            // Marked after the insert, so run.posted names just the records whose line was
            // written.
            run.markPosted(i);
        });
        // the totals once, from every line
        if (!run.posted.empty())
            order.UpdateTotals(w);
        // Also true when no record was taken, because false would stop the run and with it the
        // remark written above.
        return true;
    }

    static TaxSource itemCodes(const documents::ItemRecord &item)
    {
        // Filled by position, so the order must follow the fields of TaxSource: output code, trans
        // and type, then the same for input.
        return {item.gstCodeOutput, item.gstTransOutput, item.gstTypeOutput,
                item.gstCodeInput,  item.gstTransInput,  item.gstTypeInput};
    }

    // Without the tick only the output percent is written.
    static void noTax(documents::LineValues &line)
    {
        line.set("S_GST_PCN_O", 0.0);
        for (const char *column : {"S_GST_AMT_O", "S_GST_TAX_O", "S_GST_AMT_I", "S_GST_PCN_I", "S_GST_TAX_I",
                                   "S_GST_PRICE", "S_GST_COST"})
            line.set(column, QVariant());
    }

    static void applyTax(const sales::TaxCodes &taxes, const TaxSource &codes, bool inclusive, double total,
                         double costTotal, documents::LineValues &line)
    {
        // The codes are written even when the lookups below do not find them; then just the
        // percent, amount and tax columns are left empty.
        line.set("S_GST_CODE_O", codes.codeO);
        line.set("S_GST_TRANS_O", codes.transO);
        line.set("S_GST_TYPE_O", codes.typeO);
        line.set("S_GST_CODE_I", codes.codeI);
        line.set("S_GST_TRANS_I", codes.transI);
        line.set("S_GST_TYPE_I", codes.typeI);
        // an output code outside the active list counts as rate 0
        double rateO = 0;
        // Stays empty for an unlisted output code and then adds 0 to the tax-exclusive price
        // below.
        QVariant taxO;
        const auto o = taxes.output.find(codes.codeO);
        if (o != taxes.output.end()) {
            rateO = o->second.rate;
            line.set("S_GST_PCN_O", rateO);
            line.set("S_GST_AMT_O", total);
            taxO = asAmount(total * rateO / 100);
            line.set("S_GST_TAX_O", taxO);
        } else {
            for (const char *column : {"S_GST_PCN_O", "S_GST_AMT_O", "S_GST_TAX_O"})
                line.set(column, QVariant());
        }
        // Input tax is figured on the line's cost total, not on the selling total, and does not
        // depend on the inclusive flag: a cost total of 50 at 7 percent gives 3.50.
        const auto in = taxes.input.find(codes.codeI);
        if (in != taxes.input.end()) {
            line.set("S_GST_PCN_I", in->second.rate);
            line.set("S_GST_AMT_I", costTotal);
            line.set("S_GST_TAX_I", asAmount(costTotal * in->second.rate / 100));
        } else {
            for (const char *column : {"S_GST_PCN_I", "S_GST_AMT_I", "S_GST_TAX_I"})
                line.set(column, QVariant());
        }
        // Exclusive: tax goes on top, so a total of 100 at 7 percent gives S_GST_PRICE 107.
        if (!inclusive) {
            line.set("S_GST_PRICE", asCost(total + taxO.toDouble()));
        } else {
            // Inclusive: tax is taken out of the total, so 107 at 7 percent gives net 100 and tax
            // 7. These sets must come after the output block, whose amount and tax they replace.
            // With rate 0 the net equals the total and the tax is 0.
            const double net = total / ((100 + rateO) / 100);
            line.set("S_GST_AMT_O", asAmount(net));
            line.set("S_GST_TAX_O", asAmount(total - net));
            line.set("S_GST_PRICE", asAmount(total));
        }
    }
};

} // namespace

std::shared_ptr<PostingBranch> DeliveryBranch()
{
    // DeliveryPosting has no fields; what belongs to a run lives in PostingRun or in locals of
    // writeLines, so one registered instance can serve successive runs.
    return std::make_shared<DeliveryPosting>();
}

} // namespace handheld
