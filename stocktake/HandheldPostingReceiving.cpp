/*
 * Writes the passed records of a handheld run as lines of a receiving note, inside the callback
 * given to branch::WriteRunDocument. post turns away a note that may not change, then reads its
 * header in that callback and hands it to writeLines. There each record goes from item lookup
 * through cost, input tax and price to one InsertLine call, with lookups kept in maps for the run.
 * A record is marked posted once its line is in, and the totals follow after the loop if anything
 * was marked.
 */
#include "HandheldPostingReceiving.h"

#include "HandheldBranchParts.h"

#include "receiving/dm_Receiving.h"

#include "documents/dm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <map>
#include <optional>

namespace handheld {

namespace {

struct NoteHeader {
    QString storeFrom, document, supplier, status, refNo, gstNo, refNoCall;
    QDateTime date;
};

// A note without a ledger row yields empty fields rather than an error, and its blank S_GST_NO
// then leaves the lines untaxed. Only the store and S_REFNO_CALL are trimmed here; S_GST_NO is
// trimmed where it is tested.
NoteHeader readHeader(db::Database stk, const QString &id)
{
    NoteHeader h;
    const auto rows = db::rows(stk, "SELECT S_STORE_FROM, S_DATE, S_DOCUMENT, S_SUPPLIER, S_STATUS, S_REFNO, S_GST_NO,"
                                    " S_REFNO_CALL FROM STK_MLEDGER WHERE S_ID = ?",
                               {id});
    if (rows.empty())
        return h;
    const db::Row &r = rows.front();
    h.storeFrom = r.at(0).toString().trimmed();
    h.date = r.at(1).toDateTime();
    h.document = r.at(2).toString();
    h.supplier = r.at(3).toString();
    h.status = r.at(4).toString();
    h.refNo = r.at(5).toString();
    h.gstNo = r.at(6).toString();
    h.refNoCall = r.at(7).toString().trimmed();
    return h;
}

// The three input-tax codes a line takes.
struct InputCodes {
    QString code, trans, type;
};

class ReceivingPosting : public PostingBranch {
public:
    bool post(PostingRun &run) override
    {
        auto *note = dynamic_cast<TdmReceiving *>(run.document);
        if (!note)
            return false;
        const receiving::ReceivingSettings &settings = note->Settings();
        // the note's own refusals of a line change, met before anything is
        // written: the read-only window, a note in transit (silently),
        // another user's change of the status (the header is then held
        // until the run commits) and a note whose order lines are kept
        if (settings.readOnly) {
            ui::showError(receiving::ReadOnlyText);
            return false;
        }
        if (note->InTransit(run.id))
            return false;
        return branch::WriteRunDocument(*note, run, [&](documents::DocumentWriter &w) {
            const NoteHeader header = readHeader(note->stk(), run.id);
            // Tested on the header read within this callback, and before writeLines, so a refusal
            // leaves the remark and the lines untouched.
            if (settings.notAllowChangeRetrieved() && !header.refNoCall.isEmpty() &&
                header.refNoCall != receiving::NoPurchaseOrder) {
                ui::showError(receiving::RetrievedLineText);
                return false;
            }
            return writeLines(run, *note, header, w);
        });
    }

private:
    bool writeLines(PostingRun &run, TdmReceiving &note, const NoteHeader &header, documents::DocumentWriter &w)
    {
        db::Database stk = note.stk();
        db::Database app = note.app();
        const purchasing::Rounding &r = note.Settings().rounding;
        branch::AppendCaptionToRemark(w, run);
        const bool localCost = documents::StoreKeepsLocalCost(note.sys(), header.storeFrom);
        const bool taxed = run.gst && !header.gstNo.trimmed().isEmpty();
        std::optional<InputCodes> supplierCodes;
        if (taxed) {
            const auto s = db::rows(app, "SELECT M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_SUPPLIER"
                                         " WHERE M_CODE = ?",
                                    {header.supplier});
            // Set only when the supplier's code is not blank, so a line takes all three codes from
            // the supplier or all three from the item, never a mixture.
            if (!s.empty() && !s.front().at(0).toString().trimmed().isEmpty())
                supplierCodes = InputCodes{s.front().at(0).toString(), s.front().at(1).toString(),
                                           s.front().at(2).toString()};
        }
        // the items, their first price rows and tax rates, each read once
        std::map<QString, std::optional<documents::ItemRecord>> items;
        // A miss is kept too, as a null here and as an empty optional in rates, so an item without
        // a price row or a code without a rate is queried once however many records repeat it.
        std::map<QString, QVariant> prices;
        std::map<QString, std::optional<double>> rates;

        const branch::LineHeader head{header.storeFrom, header.date, header.document, header.status, header.refNo};
        // The walk hands in seqNo, so a record passed over below leaves a gap in the line numbers
        // instead of shifting the later ones.
        branch::ForEachPassedRecord(stk, run, [&](int i, const QString &key, int seqNo) {
            // the item the validation tested the record as; one gone since
            // is passed over without a word
            auto found = items.find(key);
            if (found == items.end())
                found = items.emplace(key, documents::FindItem(app, key)).first;
            if (!found->second)
                return;
            const documents::ItemRecord &item = *found->second;
            const Record &record = run.records[size_t(i)];

            documents::LineValues line;
            branch::SetLineHead(line, run.id, seqNo, head, item, record);
            line.set("S_SUPPLIER", header.supplier);
            const double qty = r.qty(record.quantity);
            line.set("S_QTY", qty);
            line.set("S_LABELQTY", qty);
            // The scanned price wins when the run takes its costs from the file; otherwise the
            // store decides between local and unit cost. Rounding comes before the multiplication,
            // so S_COSTTOTAL agrees with the stored quantity and cost.
            const double cost = r.cost(run.priceCost ? record.price : localCost ? item.localCost : item.unitCost);
            line.set("S_COST", cost);
            const double costTotal = r.cost(qty * cost);
            line.set("S_COSTTOTAL", costTotal);
            if (taxed) {
                const InputCodes codes = supplierCodes ? *supplierCodes
                                                       : InputCodes{item.gstCodeInput, item.gstTransInput, item.gstTypeInput};
                line.set("S_GST_CODE_I", codes.code);
                line.set("S_GST_TRANS_I", codes.trans);
                line.set("S_GST_TYPE_I", codes.type);
                auto rate = rates.find(codes.code);
                if (rate == rates.end())
                    rate = rates.emplace(codes.code, documents::ActiveTaxRate(app, "I", codes.code)).first;
                double tax = 0;
                if (rate->second) {
                    // With costs kept to two decimals, 3 pieces at 2.50 and a rate of 6 give an
                    // amount of 7.50, a tax of 7.50 * 6 / 100 = 0.45 and an S_GST_COST of 7.95.
                    tax = r.cost(costTotal * *rate->second / 100);
                    line.set("S_GST_AMT_I", costTotal);
                    line.set("S_GST_PCN_I", *rate->second);
                    line.set("S_GST_TAX_I", tax);
                } else {
                    // A missing rate is not a rate of 0: zero is stored with its amount and a tax
                    // of 0, a missing one as nulls. Either way S_GST_COST equals the cost total.
                    line.set("S_GST_AMT_I", QVariant());
                    line.set("S_GST_PCN_I", QVariant());
                    line.set("S_GST_TAX_I", QVariant());
                }
                line.set("S_GST_COST", r.cost(costTotal + tax));
            }
            auto price = prices.find(key);
            if (price == prices.end())
                price = prices.emplace(key, db::scalar(app, "SELECT FIRST 1 M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?"
                                                            " ORDER BY M_LEVEL, M_QTY, M_OFQTY",
                                                       {key}))
                            .first;
            line.set("S_PRICE", price->second);
            line.set("S_DISCOUNT", 0.0);
            line.set("S_TOTAL", r.price(qty * price->second.toDouble() - 0.0));
            branch::InsertLine(w, line);
            run.markPosted(i);
        });
        // the totals once, from every line
        if (!run.posted.empty())
            note.UpdateTotals(w);
        return true;
    }
};

} // namespace

std::shared_ptr<PostingBranch> ReceivingBranch()
{
    return std::make_shared<ReceivingPosting>();
}

} // namespace handheld
