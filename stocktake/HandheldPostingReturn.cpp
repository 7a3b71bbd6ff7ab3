/*
 * Posts handheld records into the two kinds of return, with a ReturnFamily row deciding where they
 * differ. postLines first applies a supplier named by the file, then collects the records to take
 * with their items, reads costs and tax data for those items in bulk, builds the lines in memory
 * and adds them in one AddLines call. Serial rows and the posted marks follow only when that call
 * succeeds. The order matters, since the tax codes depend on the supplier set at the start.
 */
#include "HandheldPostingReturn.h"

#include "HandheldBranchParts.h"

#include "documents/LineLookups.h"
#include "documents/dm_StkMain.h"
#include "movements/ReturnPosting.h"
#include "movements/ReturnRules.h"
#include "movements/SupplierReturnPosting.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <map>

namespace handheld {

const QString PluCodeNotFoundText = QStringLiteral("Plu Code Not Found !\r\nSku Code : ");
const QString AllCodeNotFoundText = QStringLiteral("All Code Not Found !\r\nCode : ");

const std::vector<ReturnFamily> &ReturnFamilies()
{
    // An "N" line found by SKU code goes without a barcode, and "N" writes no serial rows; "E"
    // does both. The table is static, so the returned reference stays valid.
    static const std::vector<ReturnFamily> rows{
        {"E", true, true},
        {"N", false, false},
    };
    return rows;
}

namespace {

using branch::ItemBy;

const std::vector<branch::Walk> &walks()
{
    static const std::vector<branch::Walk> table = branch::CodeKindWalks(PluCodeNotFoundText, AllCodeNotFoundText);
    return table;
}

// What a line reads of its item besides the item table of the run.
struct ItemCosts {
    // Used by item costs alone; the supplier's entry in TaxRule shares this type for its codes and
    // carries 0 here.
    double localCost = 0;
    QString code, trans, type;   // input tax
};

class ReturnPostingBranch : public PostingBranch {
public:
    explicit ReturnPostingBranch(ReturnFamily family) : m_family(std::move(family)) {}

    bool post(PostingRun &run) override
    {
        // a posted note would otherwise take lines after its copy into the ledger
        return branch::WriteRunDocument(*run.document, run,
                                        [&](documents::DocumentWriter &w) { return postLines(run, w); });
    }

private:
    bool postLines(PostingRun &run, documents::DocumentWriter &w)
    {
        TdmStkMain &doc = *run.document;
        db::Database stk = doc.stk();
        // A file that names no supplier leaves header and remark as they are. The name is cut to
        // six characters, so "SUP00123" is stored as "SUP001".
        if (!run.targetCode.isEmpty()) {
            const db::Row stored = w.Header("S_REMARK");
            const QString remark = stored.isEmpty() ? QString() : stored.front().toString();
            w.SetHeader({{"S_SUPPLIER", run.targetCode.left(6)},
                         {"S_REMARK", branch::RemarkCut(remark + run.captionCode)}});
            // the lines already there belong to the new supplier too
            if (auto *movement = dynamic_cast<TdmMovement *>(&doc))
                movements::ApplySupplierToLines(*movement, run.id);
        }
        // Read after the supplier change, because taxRule looks up the input codes by
        // header.supplier; an earlier read would give the former supplier's codes.
        const documents::LedgerHeader header = doc.Header(run.id);
        const branch::Walk &walk = branch::ChooseWalk(walks(), run.codeKind, run.extension);
        const bool allCodes = walk.by == ItemBy::ResolvedKey;
        const bool notAccept = notAcceptItem(doc);
        const ItemMaps items = LoadItemMaps(doc.app(), stk, {header.storeFrom, false, false});

        // Parallel lists: taken[k] is the record index and found[k] its item, so both must grow
        // together. The pointers lead into items, which has to outlive them.
        std::vector<int> taken;
        std::vector<const Item *> found;
        const int count = int(run.records.size());
        for (int i = 0; i < count; ++i) {
            branch::ReportProgress(run, i);
            const QString &state = run.states[size_t(i)];
            if (allCodes) {
                if (branch::UnresolvedUnderAllCodes(walk, run, i))
                    continue;
                if (state != StatePassed)
                    continue;
                // a key whose item has gone since: passed over silently
                if (const Item *item = branch::FindItem(items, walk, run, i)) {
                    taken.push_back(i);
                    found.push_back(item);
                }
                continue;
            }
            // A record short of stock is still taken here when the settings accept such items. The
            // all-codes branch above has no such allowance and takes passed records alone.
            if (state != StatePassed && !(state == StateNotEnough && !notAccept))
                continue;
            const Item *item = branch::FindOrSayNotFound(items, walk, run, i);
            if (!item)
                continue;
            taken.push_back(i);
            found.push_back(item);
        }
        // Nothing to add counts as success, not as a refusal; a supplier change may already have
        // been written above.
        if (taken.empty())
            return true;

        const QStringList keys = branch::DistinctKeys(found);
        std::map<QString, ItemCosts> costs;
        branch::ReadByKeys(doc.app(),
                           "SELECT M_PLULINKID, M_LOCALCOST, M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT"
                           " FROM MAS_STOCK WHERE M_PLULINKID IN (%1)",
                           {}, keys, [&](const db::Row &r) {
                               costs[r.at(0).toString()] = {r.at(1).toDouble(), r.at(2).toString(), r.at(3).toString(),
                                                            r.at(4).toString()};
                           });
        // the last purchase costs at the window's store
        std::map<QString, double> lastCosts;
        if (lastPurchaseCost(doc))
            lastCosts = branch::BalanceValues(stk, "S_LPCOST", doc.Store, keys);
        // Under all codes the store is not even asked and the unit cost stands. A store without a
        // row gives an empty text, which also means unit cost.
        const bool localCost =
            !allCodes && db::scalar(doc.sys(), "SELECT M_LOCALCOST FROM MAS_STORE WHERE M_CODE = ?", {header.storeFrom})
                                 .toString()
                                 .trimmed() == "T";
        const TaxRule tax = taxRule(doc, run, header);

        std::vector<documents::LineInput> lines;
        lines.reserve(taken.size());
        for (size_t k = 0; k < taken.size(); ++k) {
            const Item &item = *found[k];
            // An item without a row gets a zeroed entry from operator[], hence a local cost of 0
            // and empty tax codes.
            const ItemCosts &extra = costs[item.plulinkid];
            documents::LineInput line;
            line.plucode = item.plucode;
            line.linkcode = item.linkcode;
            line.plulinkid = item.plulinkid;
            if (m_family.barcodeBySkuCode || walk.by != ItemBy::SkuCode)
                line.barcode = item.barcode;
            line.qty = documents::QtyRounded(run.records[size_t(taken[k])].quantity);
            double cost = localCost ? extra.localCost : item.unitCost;
            // A last purchase cost overrides the others unless it is 0. With unit cost 10, local
            // cost 9 and localCost set, a last cost of 8.5 gives 8.5, while 0 leaves 9.
            auto last = lastCosts.find(item.plulinkid);
            if (last != lastCosts.end() && last->second != 0)
                cost = last->second;
            line.cost = documents::CostRounded(cost);
            branch::SetValue(line, "S_COSTDISC", 0.0);
            const double costTotal = documents::CostRounded(line.qty * line.cost - 0.0);
            branch::SetValue(line, "S_COSTTOTAL", costTotal);
            if (tax.applies) {
                const bool fromSupplier = !tax.supplier.code.isEmpty();
                const ItemCosts &codes = fromSupplier ? tax.supplier : extra;
                branch::SetValue(line, "S_GST_CODE_I", codes.code);
                branch::SetValue(line, "S_GST_TRANS_I", codes.trans);
                branch::SetValue(line, "S_GST_TYPE_I", codes.type);
                // the line rules compute amount, tax and cost with tax from
                // the rate; a code outside the active list has none (tax 0)
                auto rate = tax.rates.find(codes.code.trimmed());
                if (rate != tax.rates.end())
                    branch::SetValue(line, "S_GST_PCN_I", rate->second);
            }
            lines.push_back(std::move(line));
        }
        // Must be read before AddLines: afterwards the last number would include the new lines,
        // and the serial rows would start past them. If the last line is 7, first is 8.
        const int first = branch::LastSeqNo(doc, run.id) + 1;
        if (!doc.AddLines(run.id, run.expectedStatus, lines))
            return false;
        if (m_family.serialRows)
            branch::WriteSerialRows(w, run, first, taken, lines);
        // Marking waits until lines and serial rows are written, so a refused AddLines leaves
        // every record unmarked.
        for (int n : taken)
            run.markPosted(n);
        return true;
    }

    struct TaxRule {
        bool applies = false;
        ItemCosts supplier;                 // the supplier's input codes
        std::map<QString, double> rates;    // active input taxes of system 1
    };

    static TaxRule taxRule(TdmStkMain &doc, const PostingRun &run, const documents::LedgerHeader &header)
    {
        TaxRule rule;
        if (!run.gst)
            return rule;
        const QString gstNo =
            db::scalar(doc.stk(), "SELECT S_GST_NO FROM " + doc.kind().headerTable + " WHERE S_ID = ?", {run.id})
                .toString();
        if (gstNo.trimmed().isEmpty())
            return rule;
        rule.applies = true;
        const auto supplier = db::rows(doc.app(), "SELECT M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT"
                                                  " FROM MAS_SUPPLIER WHERE M_CODE = ?",
                                       {header.supplier});
        if (!supplier.empty())
            rule.supplier = {0, supplier.front().at(0).toString(), supplier.front().at(1).toString(),
                             supplier.front().at(2).toString()};
        // All active rates are loaded at once because lines may fall back on different item codes.
        // If a symbol occurs twice, emplace keeps the first row.
        for (const db::Row &r : db::rows(doc.app(), "SELECT M_TAX_SYMBOL, M_RATE FROM MAS_TAX WHERE M_TAX_SYSTEM = '1'"
                                                    " AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'"))
            rule.rates.emplace(r.at(0).toString().trimmed(), r.at(1).toDouble());
        return rule;
    }

    bool notAcceptItem(TdmStkMain &doc) const
    {
        if (auto *movement = dynamic_cast<TdmMovement *>(&doc))
            return movement->Settings().notAcceptItem;
        return movements::MovementSettings::FromProgram().notAcceptItem;
    }

    // The window's "Item w/ LP COST".
    bool lastPurchaseCost(TdmStkMain &doc) const
    {
        if (auto *note = dynamic_cast<TdmSupplierReturn *>(&doc)) {
            const auto hooks = movements::SupplierReturnHooksOf();
            // A choice set on the note itself wins, even when it is false; only an unset one falls
            // back to the shared settings, and absent hooks count as off.
            return note->ItemWithLpCost.value_or(hooks && hooks->returnSettings.lastPurchaseCost);
        }
        if (auto *hooks = dynamic_cast<movements::ReturnHooks *>(&doc.hooks()))
            return hooks->returnSettings.lastPurchaseCost;
        return false;
    }

    ReturnFamily m_family;
};

} // namespace

std::shared_ptr<PostingBranch> ReturnBranch(const QString &letter)
{
    // The letter must match exactly, case included; any other gives a null pointer, which the
    // caller has to expect.
    for (const ReturnFamily &f : ReturnFamilies())
        if (f.letter == letter)
            return std::make_shared<ReturnPostingBranch>(f);
    return nullptr;
}

} // namespace handheld
