/*
 * Turns rows of a workbook or comma file into lines of a receiving note. A member definition says
 * which field holds what, how the cost is chosen, which checks apply and what follows the write.
 * The import reads items, prices and taxes, builds a NoteLine for each row whose item is found,
 * and only then hands the whole list to WriteNoteLines, which inserts the lines and updates the
 * header in one document write. A bad figure therefore stops the import with the note untouched.
 * ImportLines does not make the member's checks itself: callers run ImportChecksPass first.
 */
#include "ReceivingImports.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "documents/DocumentPosting.h"
#include "documents/DocumentWriter.h"
#include "documents/LedgerRules.h"
#include "platform/db/Errors.h"
#include "platform/db/LostCommit.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShowOutcome.h"

#include <QFile>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

namespace receiving {

QString ImportStoppedText(const QString &where, const QString &reason)
{
    return "Stopped at " + where + ":\r\n" + reason + "\r\nNothing was written; the note is as it was.";
}

double ImportNumber(const QString &text, const numbers::Allowed &allowed, const QString &field)
{
    const std::optional<double> value = numbers::parse(text);
    // A text that does not parse gets the NotANumber fault and throws, so `value` is sure to hold
    // a number when it is dereferenced at the end. importLines catches the exception and names the
    // row.
    const numbers::Fault fault = value ? numbers::check(*value, allowed) : numbers::Fault::NotANumber;
    if (fault != numbers::Fault::None)
        throw std::runtime_error(numbers::refusal(fault, text, field, allowed).toStdString());
    return numbers::kept(*value, allowed);
}

namespace {

// the carton figures of a container line (per box, cubic metres, cartons)
constexpr numbers::Allowed CartonFigure{4, 0, numbers::LargestQuantity};
// a file's cost the note's rule rounds to the cost decimals: up to six
// decimals are taken, never a negative cost
constexpr numbers::Allowed FileCost{6, 0, numbers::LargestNumber};

// Each key once, in key order.
QStringList distinctKeys(const QStringList &keys)
{
    const std::set<QString> distinct(keys.begin(), keys.end());
    return QStringList(distinct.begin(), distinct.end());
}

// itemOf reads these columns by position: 0 to 10 are single fields, and 11 to 17, from M_DESC to
// M_GROUP, become the snapshot. A column added or moved here must be moved there too.
const QString ItemColumns = QStringLiteral(
    "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_STOCKNO, M_ACTIVE, M_UNITCOST, M_LOCALCOST,"
    " M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT,"
    " M_DESC, M_COLOR, M_SIZE, M_BRAND, M_CATEGORY, M_DEPARTMENT, M_GROUP FROM MAS_STOCK");

ImportItem itemOf(const db::Row &r)
{
    ImportItem item;
    item.plucode = r.at(0).toString();
    item.linkcode = r.at(1).toString();
    item.plulinkid = r.at(2).toString();
    item.barcode = r.at(3).toString();
    item.stockNo = r.at(4).toString();
    // Only "F" makes an item inactive; an empty or null flag counts as active.
    item.active = r.at(5).toString().trimmed() != "F";
    item.unitCost = r.at(6).toDouble();
    item.localCost = r.at(7).toDouble();
    item.gstCode = r.at(8).toString();
    item.gstTrans = r.at(9).toString();
    item.gstType = r.at(10).toString();
    // These seven values fill S_DESC to S_GROUP of the line, so their order must match the end of
    // FixedColumns.
    item.snapshot = r.mid(11, 7);
    return item;
}

// WriteNoteLines binds its values by position against this list: 19 from the header, the item and
// the row, then the 7 of the snapshot. Changing the order here without changing it there would put
// values into the wrong columns.
const QStringList FixedColumns{"S_ID",      "S_SEQNO",     "S_DOCUMENT",  "S_REFNO",    "S_STORE",    "S_DATE",
                               "S_STATUS",  "S_SUPPLIER",  "S_PLUCODE",   "S_LINKCODE", "S_PLULINKID", "S_BARCODE",
                               "S_QTY",     "S_LABELQTY",  "S_COST",      "S_COSTDISC", "S_FOC",      "S_DUEQTY",
                               "S_SENTQTY", "S_DESC",      "S_COLOR",     "S_SIZE",     "S_BRAND",    "S_CATEGORY",
                               "S_DEPARTMENT", "S_GROUP"};

} // namespace

ImportItems ItemsByCode(db::Database app, const QStringList &codes)
{
    ImportItems items;
    // The first link code of a code wins, chosen here: ordered by the
    // engine, each short slice of codes may walk the whole code index.
    for (const db::Row &r : documents::RowsForKeys(app, ItemColumns, "M_PLUCODE", distinctKeys(codes))) {
        ImportItem item = itemOf(r);
        // try_emplace leaves an existing entry alone, so the link codes are compared afterwards:
        // "02" read first is replaced when "01" follows, and a later "03" changes nothing.
        const auto [it, added] = items.try_emplace(item.plucode, item);
        if (!added && item.linkcode < it->second.linkcode)
            it->second = std::move(item);
    }
    return items;
}

ImportItems ItemsByKey(db::Database app, const QStringList &plulinkids)
{
    ImportItems items;
    // emplace keeps the first row read if a key comes back more than once.
    for (const db::Row &r : documents::RowsForKeys(app, ItemColumns, "M_PLULINKID", distinctKeys(plulinkids)))
        items.emplace(r.at(2).toString(), itemOf(r));
    return items;
}

// ---- input tax ------------------------------------------------------------------------

InputTaxOfNote::InputTaxOfNote(TdmReceiving &dm, const QString &id, bool itemCodesOnly)
    : m_rounding(dm.Settings().rounding)
{
    // Tax applies only when the setup shows it and the note carries a GST number. Otherwise the
    // supplier and the rates are not read, and apply writes the plain total.
    const QString gstNo = db::scalar(dm.stk(), "SELECT S_GST_NO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    m_on = dm.Settings().showGstAll() && !gstNo.trimmed().isEmpty();
    if (!m_on)
        return;
    if (!itemCodesOnly) {
        const std::vector<db::Row> supplier =
            db::rows(dm.app(),
                     "SELECT M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_SUPPLIER WHERE M_CODE = ?",
                     {dm.Header(id).supplier});
        // A supplier that is missing or has a blank code leaves m_supplier empty, and each line
        // then uses its item's own codes.
        if (!supplier.empty() && !supplier.front().at(0).toString().trimmed().isEmpty())
            m_supplier = Code{supplier.front().at(0).toString(), supplier.front().at(1).toString(),
                              supplier.front().at(2).toString()};
    }
    // Only active input codes are loaded, so an inactive one is treated like an unknown one.
    for (const db::Row &r : db::rows(dm.app(), "SELECT M_TAX_SYMBOL, M_RATE FROM MAS_TAX WHERE M_TAX_SYSTEM = 1"
                                               " AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'"))
        m_rates.emplace(r.at(0).toString(), r.at(1).toDouble());
}

std::optional<double> InputTaxOfNote::rate(const QString &code) const
{
    const auto it = m_rates.find(code);
    // An empty result means the code is not in the list, which apply treats differently from a
    // code with rate 0.
    return it == m_rates.end() ? std::nullopt : std::optional<double>(it->second);
}

void InputTaxOfNote::apply(NoteLine &line, double costTotal) const
{
    if (!m_on) {
        line.values.emplace_back("S_GST_COST", costTotal);
        return;
    }
    // The supplier's code, when there is one, overrides the item's on every line.
    const Code code = m_supplier ? *m_supplier : Code{line.item.gstCode, line.item.gstTrans, line.item.gstType};
    line.values.emplace_back("S_GST_CODE_I", code.code);
    line.values.emplace_back("S_GST_TRANS_I", code.trans);
    line.values.emplace_back("S_GST_TYPE_I", code.type);
    double tax = 0;
    // An unknown code still leaves its code, transaction and type on the line, but the amount,
    // percentage and tax columns are not set and the tax counts as 0.
    if (const std::optional<double> r = rate(code.code)) {
        const purchasing::InputTax t = purchasing::InputTaxOf(costTotal, *r, m_rounding);
        line.values.emplace_back("S_GST_AMT_I", t.amount);
        line.values.emplace_back("S_GST_PCN_I", *r);
        line.values.emplace_back("S_GST_TAX_I", t.tax);
        tax = t.tax;
    }
    // A total of 100.00 with a tax of 7.00 gives 107.00; with an unknown code it stays 100.00.
    line.values.emplace_back("S_GST_COST", m_rounding.cost(costTotal + tax));
}

// ---- the writer ---------------------------------------------------------------------------

bool WriteNoteLines(TdmReceiving &dm, const QString &id, const std::vector<NoteLine> &lines,
                    const std::function<Values()> &headerValues)
{
    // Points at the line being inserted, so that a database error can name its row. Null means the
    // failure came before or after the lines.
    const NoteLine *current = nullptr;
    try {
        // a document posted meanwhile takes no lines
        return documents::WriteDocument(dm, id, dm.ShownStatusOf(id), [&](documents::DocumentWriter &w) {
            // what the lines copy from the header, as it stands while held
            const documents::LedgerHeader header = dm.Header(id);
            const QVariant date = documents::DayOf(header.date);
            // Numbering goes on from the highest number on the note: after 7 the new lines are 8,
            // 9 and so on, and an empty note starts at 1. It is read inside the document write,
            // while the note is held.
            int seqNo = db::scalar(dm.stk(), "SELECT COALESCE(MAX(S_SEQNO), 0) FROM STK_SLEDGER WHERE S_ID = ?", {id})
                            .toInt();
            for (const NoteLine &line : lines) {
                current = &line;
                // In the order of FixedColumns. The quantity stands twice because it fills both
                // S_QTY and S_LABELQTY.
                QVariantList bound{id,         ++seqNo,
                                   "R",        header.refNo,
                                   header.storeFrom, date,
                                   "H",        header.supplier,
                                   line.item.plucode, line.item.linkcode,
                                   line.item.plulinkid, line.item.barcode,
                                   line.qty,   line.qty,
                                   line.cost,  0.0,
                                   0.0,        0.0,
                                   0.0};
                bound += line.item.snapshot;
                // Fills up with nulls if the snapshot is shorter than expected, so the loop below
                // never reads past the end.
                while (bound.size() < FixedColumns.size())
                    bound << QVariant();
                documents::ColumnValues values;
                values.reserve(size_t(FixedColumns.size()) + line.values.size());
                for (qsizetype c = 0; c < FixedColumns.size(); ++c)
                    values.push_back({FixedColumns.at(c), bound.at(c)});
                // A value for a column already in the fixed list replaces it there, as an insert
                // must not name a column twice; other columns, such as S_STOCKNO, are appended.
                for (const auto &[column, value] : line.values) {
                    const qsizetype at = FixedColumns.indexOf(column);
                    if (at >= 0)
                        values[size_t(at)].value = value;
                    else
                        values.push_back({column, value});
                }
                w.InsertLine(values);
            }
            // Cleared after the last line, so that a failure in the header or the totals is not
            // blamed on that row.
            current = nullptr;
            // Called after the inserts, so what it reads from the note includes the new lines. An
            // empty answer leaves the header values as they are.
            if (headerValues) {
                documents::ColumnValues values;
                for (const auto &[column, value] : headerValues())
                    values.push_back({column, value});
                if (!values.empty())
                    w.SetHeader(values);
            }
            // Comes last so that the totals take in the new lines, still inside the same write.
            dm.UpdateTotals(w);
        });
    } catch (const db::CommitOutcomeUnknown &e) {
        // the commit was cut: the lines are in as the databases tell it
        const db::RunOutcome told = db::failedRun(e);
        ui::showOutcome(told);
        // A commit whose answer was lost may still have gone through. Reporting it as written
        // keeps the caller from treating the lines as missing, since importing them again would
        // double them.
        return told.outcome == db::CommitOutcome::Committed;
    } catch (const db::DbError &e) {
        ui::showError(ImportStoppedText(current ? current->origin : QStringLiteral("the note's header"), e.text()));
        return false;
    }
}

QString PurchaseInvoiceList(TdmReceiving &dm, const QString &id)
{
    return dm.PurchaseInvoices(id).join("\r\n");
}

bool RewriteInvoiceList(TdmReceiving &dm, const QString &id)
{
    return documents::WriteDocument(dm, id, dm.ShownStatusOf(id), [&](documents::DocumentWriter &w) {
        // the lines as they stand with the note held
        const QString invoices = PurchaseInvoiceList(dm, id);
        // An empty list is not written, so S_PURCHASE keeps its text when no invoices are found.
        if (!invoices.isEmpty())
            w.SetHeader({{"S_PURCHASE", invoices}});
    });
}

// ---- the members ----------------------------------------------------------------------------

const ImportMemberDef &MemberOf(ImportMember member)
{
    using C = ImportCheck;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Field numbers count from 0 for the text files and from 1 for the workbooks; a cost
    // field of -1 means the rows carry no cost.
    static const std::vector<ImportMemberDef> members{
        {ImportMember::ExcelIn, "Excel In", false, 1, 2, 3, 0, false, true, true, CostRule::ItemUnlessGiven,
         {C::ReadOnly, C::Saved, C::HoldSilent, C::NotInTransit, C::ReferenceNo, C::Supplier}, AfterRows::None},
        {ImportMember::ContainerIn, "CONTAINER IN", false, 1, 2, -1, 9, true, true, true, CostRule::Item,
         {C::ReadOnly, C::Saved, C::HoldSilent, C::NotInTransit, C::NotFromOrder, C::ReferenceNo, C::Supplier},
         AfterRows::InvoicesRemarkTransit},
        {ImportMember::DetailsCurrTotal, "Details+Curr.Total", true, 0, 1, 2, 0, false, false, false, CostRule::RowRounded,
         {C::ReadOnly, C::Saved, C::ReferenceNo, C::HoldMessage, C::Supplier}, AfterRows::DeleteFile},
        {ImportMember::AllCodeFile, "All-code file", true, 1, 2, 3, 0, false, true, true, CostRule::ItemUnlessGiven,
         {C::ReadOnly, C::Saved, C::HoldSilent, C::NotInTransit, C::ReferenceNo, C::Supplier}, AfterRows::None, 4},
    };
    for (const ImportMemberDef &m : members)
        if (m.member == member)
            return m;
    // A member not in the table gets the definition of the first entry, the workbook import.
    return members.front();
}

bool ImportChecksPass(TdmReceiving &dm, const QString &id, ImportMember member, const std::function<bool()> &isSaved)
{
    // The checks run in the order of the member's list and the first failure ends them, so the
    // order decides which message appears: "Details+Curr.Total" asks for the reference number
    // before it complains about the status.
    for (const ImportCheck check : MemberOf(member).checks) {
        if (check == ImportCheck::ReadOnly) {
            if (dm.Settings().readOnly) {
                ui::showError(ReadOnlyText);
                return false;
            }
            continue;
        }
        if (check == ImportCheck::Saved) {
            // Without a callback this check counts as passed.
            if (isSaved && !isSaved())
                return false;
            continue;
        }
        // With no current note the remaining checks fail without a message.
        if (id.isEmpty())
            return false;
        // Read inside the loop, so the checks listed after Saved see the header as that step left
        // it.
        const documents::LedgerHeader h = dm.Header(id);
        switch (check) {
        case ImportCheck::HoldSilent:
            if (h.status != "H")
                return false;
            break;
        case ImportCheck::HoldMessage:
            if (h.status != "H") {
                ui::showError(documents::OnlyHoldText);
                return false;
            }
            break;
        case ImportCheck::NotInTransit:
            // Refused without a message, as are the silent hold check and the purchase order
            // check.
            if (dm.InTransit(id))
                return false;
            break;
        case ImportCheck::NotFromOrder: {
            const QString order =
                db::scalar(dm.stk(), "SELECT S_REFNO_CALL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed();
            if (order != NoPurchaseOrder)
                return false;
            break;
        }
        case ImportCheck::ReferenceNo:
            if (h.refNo.trimmed().isEmpty()) {
                ui::showError(documents::NoReferenceText);
                return false;
            }
            break;
        case ImportCheck::Supplier:
            if (h.supplier.trimmed().isEmpty()) {
                ui::showError(purchasing::SupplierEmptyText);
                return false;
            }
            break;
        // ReadOnly and Saved were dealt with above the switch and do not reach it.
        default:
            break;
        }
    }
    return true;
}

int ImportPercent(int index, int count)
{
    // With 5 rows, index 0 gives 0, index 1 gives 25 and index 4 gives 100. A single row gives 100
    // at once, which also avoids dividing by zero.
    return count <= 1 ? 100 : int(std::lround(double(index) / double(count - 1) * 100));
}

namespace {

// The first price of each item at the price level: its row of the least
// quantity, then of-quantity (both are part of the row's key, never empty).
std::unordered_map<QString, double> pricesOf(db::Database app, const QString &level, const QStringList &keys)
{
    struct First {
        double qty, ofQty, price;
    };
    std::unordered_map<QString, First> first;
    for (const db::Row &r : documents::RowsForKeyPairs(app,
                                                       "SELECT M_PLULINKID, M_QTY, M_OFQTY, M_PRICE FROM MAS_STOCK_PRICE",
                                                       "M_LEVEL", level, "M_PLULINKID", distinctKeys(keys))) {
        const First row{r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble()};
        const auto [it, added] = first.try_emplace(r.at(0).toString(), row);
        // Pairs compare by quantity first and by of-quantity only on a tie: (1, 3) wins over (2,
        // 1), and (1, 2) wins over (1, 3).
        if (!added && std::pair(row.qty, row.ofQty) < std::pair(it->second.qty, it->second.ofQty))
            it->second = row;
    }
    std::unordered_map<QString, double> prices;
    prices.reserve(first.size());
    for (const auto &[key, row] : first)
        prices.emplace(key, row.price);
    return prices;
}

} // namespace

namespace {
ImportOutcome importLines(TdmReceiving &dm, const QString &id, ImportMember member,
                          const std::vector<documents::ImportRow> &rows, const std::function<void(int)> &progress);
} // namespace

// The import's reads (items, prices, the note's taxes) come before anything
// is written, and the write tells its own outcome: a database failure that
// reaches here (a server lost before the write began) changed nothing, and
// is told so as the import's outcome instead of escaping the run.
ImportOutcome ImportLines(TdmReceiving &dm, const QString &id, ImportMember member,
                          const std::vector<documents::ImportRow> &rows, const std::function<void(int)> &progress)
{
    try {
        return importLines(dm, id, member, rows, progress);
    } catch (const db::DbError &e) {
        ui::showError(ImportStoppedText(QStringLiteral("the note's items"), e.text()));
        ImportOutcome stopped;
        stopped.result = ImportOutcome::Stopped;
        return stopped;
    }
}

namespace {
ImportOutcome importLines(TdmReceiving &dm, const QString &id, ImportMember member,
                          const std::vector<documents::ImportRow> &rows, const std::function<void(int)> &progress)
{
    const ImportMemberDef &m = MemberOf(member);
    const ReceivingSettings &s = dm.Settings();
    const Rounding &r = s.rounding;
    ImportOutcome outcome;
    if (rows.empty())
        return outcome;
    const documents::LedgerHeader header = dm.Header(id);
    // a comma file's fields count from its first cell, a workbook's from the
    // row number
    const auto field = [&m](const documents::ImportRow &row, int n) { return row.field(m.textFile ? n + 1 : n); };
    // All codes are gathered first, so the items are read in batches instead of once per row.
    QStringList codes;
    for (const documents::ImportRow &row : rows)
        codes << field(row, m.codeField).trimmed();
    const ImportItems items = ItemsByCode(dm.app(), codes);
    // an item key names one colour and size of the code
    QStringList givenKeys;
    // Members without a key field have a negative number here. Blank keys are left out, so a file
    // without keys causes no second read.
    if (m.keyField >= 0)
        for (const documents::ImportRow &row : rows)
            if (const QString key = field(row, m.keyField).trimmed(); !key.isEmpty())
                givenKeys << key;
    const ImportItems byKey = givenKeys.isEmpty() ? ImportItems() : ItemsByKey(dm.app(), givenKeys);
    const auto itemOfRow = [&](const documents::ImportRow &row) -> const ImportItem * {
        const QString code = field(row, m.codeField).trimmed();
        if (m.keyField >= 0) {
            const auto keyed = byKey.find(field(row, m.keyField).trimmed());
            // The key counts only when its item has the row's code; a key that is unknown or
            // belongs to another code falls back to the item found by code alone.
            if (keyed != byKey.end() && keyed->second.plucode.trimmed() == code)
                return &keyed->second;
        }
        const auto found = items.find(code);
        return found == items.end() ? nullptr : &found->second;
    };
    // Both maps contribute, since a row may end up with an item from either; pricesOf drops the
    // repeats.
    QStringList keys;
    for (const auto &[code, item] : items)
        keys << item.plulinkid;
    for (const auto &[key, item] : byKey)
        keys << item.plulinkid;
    const std::unordered_map<QString, double> prices = pricesOf(dm.app(), s.priceLevel, keys);
    const InputTaxOfNote tax(dm, id, !m.supplierTaxCodes);
    // The test for a local rate of 0 protects the division by header.local further down.
    const bool converts = m.converts && s.showCurrency && header.local != 0;

    std::vector<NoteLine> lines;
    lines.reserve(rows.size());
    const int count = int(rows.size());
    int index = 0;
    try {
        for (const documents::ImportRow &row : rows) {
            if (progress)
                progress(ImportPercent(index, count));
            // Counted before the row's work, so the handler below finds the failing row at index -
            // 1.
            ++index;
            const ImportItem *found = itemOfRow(row);
            if (!found)
                continue;   // a heading, a blank row or a code no item has
            NoteLine line;
            // The line owns a copy of the item and does not depend on the lookup maps.
            line.item = *found;
            line.origin = "row " + QString::number(row.number);
            line.qty = r.qty(ImportNumber(field(row, m.qtyField), bounds::Quantity(), QStringLiteral("Quantity")));
            // The setup decides whether the item's local or unit cost is used; either is rounded
            // to the cost decimals.
            const double itemCost = r.cost(s.storeLocalCost ? line.item.localCost : line.item.unitCost);
            const QString costText = m.costField >= 0 ? field(row, m.costField) : QString();
            switch (m.cost) {
            case CostRule::ItemUnlessGiven:
                // a given cost as written: at the setup's decimals, more refused
                line.cost = costText.trimmed().isEmpty() ? itemCost
                                                         : ImportNumber(costText, bounds::Cost(), QStringLiteral("Cost"));
                break;
            case CostRule::Item:
                line.cost = itemCost;
                break;
            case CostRule::RowRounded:
                // A finer cost is accepted and rounded here: at two decimals 1.23456 becomes 1.23.
                line.cost = r.cost(ImportNumber(costText, FileCost, QStringLiteral("Cost")));
                break;
            }
            // Worked from the line's cost as it will be stored, so the two agree: 10 pieces at
            // 1.23 give 12.30, although the file's 1.23456 would have given 12.35.
            const double costTotal = r.cost(line.cost * line.qty);
            const auto price = prices.find(line.item.plulinkid);
            // An item without a price at this level is still imported, with its price and selling
            // total at 0.
            const double unitPrice = price == prices.end() ? 0.0 : price->second;
            line.values = {{"S_SEQNO_CALL", m.seqNoCall},
                           {"S_COSTTOTAL", costTotal},
                           {"S_PRICE", unitPrice},
                           {"S_DEFAULT_PRICE", unitPrice},
                           {"S_TOTAL", r.price(unitPrice * line.qty)}};
            tax.apply(line, costTotal);
            if (converts) {
                // A cost of 10.00 with a local rate of 2 and a foreign rate of 1 becomes 5.00, and
                // 3 pieces total 15.00.
                double localCost = r.copy(line.cost / header.local * header.foreign);
                // A converted cost that is 0 after rounding is raised to 0.01, for lines with a
                // cost of 0 as well.
                if (localCost == 0)
                    localCost = 0.01;
                line.values.insert(line.values.end(), {{"S_CURRENCY", header.currency},
                                                       {"S_FOREIGN", header.foreign},
                                                       {"S_LOCAL", header.local},
                                                       {"S_LOCALCOSTDISC", 0.0},
                                                       {"S_LOCALCOST", localCost},
                                                       {"S_LOCALCOSTTOTAL", r.copy(localCost * line.qty)}});
            }
            if (m.containerFields) {
                // Container cells are read by their workbook numbers directly, without the shift
                // the comma files need.
                line.values.emplace_back("S_INVOICENO_CALL", row.field(3));
                line.values.emplace_back("S_CONTAINERDESC", row.field(4));
                const char *figures[] = {"S_QTY_PER_BOX", "S_CBM_PER_CARTON", "S_CARTONTOTAL", "S_CBMTOTAL"};
                // A blank cell leaves its column out of the insert instead of writing 0.
                for (int f = 0; f < 4; ++f)
                    if (!row.field(5 + f).trimmed().isEmpty())
                        line.values.emplace_back(figures[f], ImportNumber(row.field(5 + f), CartonFigure, QString::fromLatin1(figures[f])));
                const QString stockNo = row.field(9);
                // The row's stock number wins; a blank one takes the item's.
                line.values.emplace_back("S_STOCKNO", stockNo.trimmed().isEmpty() ? line.item.stockNo : stockNo);
                // Overwritten by each row with a known item, so the last of them supplies the text
                // for the header's remark.
                outcome.lastContainerDesc = row.field(4);
            }
            lines.push_back(std::move(line));
        }
    } catch (const std::runtime_error &e) {
        // The lines built so far are dropped. WriteNoteLines has not been called yet, which is
        // what makes the "nothing was written" in the message true.
        ui::showError(ImportStoppedText("row " + QString::number(rows[size_t(index - 1)].number),
                                        QString::fromUtf8(e.what())));
        outcome.result = ImportOutcome::Stopped;
        return outcome;
    }
    // No row named a known item: the import ends here without a write or a message.
    if (lines.empty())
        return outcome;
    std::function<Values()> headerValues;
    // The lambda captures by reference; that holds because WriteNoteLines calls it before this
    // function returns.
    if (m.after == AfterRows::InvoicesRemarkTransit)
        headerValues = [&]() -> Values {
            const QString invoices = PurchaseInvoiceList(dm, id);
            if (invoices.isEmpty())
                return {};
            // Old remark, a space and the container text are cut to 40 characters together: a
            // remark of 35 leaves room for the first 4 of the container text.
            const QString remark =
                db::scalar(dm.stk(), "SELECT S_REMARK FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
            // the remark keeps the width of its column, as a typed remark does
            return {{"S_PURCHASE", invoices}, {"S_REMARK", (remark + " " + outcome.lastContainerDesc).left(40)}};
        };
    if (!WriteNoteLines(dm, id, lines, headerValues)) {
        outcome.result = ImportOutcome::Stopped;
        return outcome;
    }
    outcome.result = ImportOutcome::Done;
    // Counts the lines written; rows skipped for want of an item are not in it.
    outcome.lines = int(lines.size());
    return outcome;
}
} // namespace

ImportOutcome ImportDetailsFile(TdmReceiving &dm, const QString &id, const QString &path,
                                const std::function<void(int)> &progress)
{
    return ImportCommaFile(dm, id, ImportMember::DetailsCurrTotal, path, progress);
}

ImportOutcome ImportCommaFile(TdmReceiving &dm, const QString &id, ImportMember member, const QString &path,
                              const std::function<void(int)> &progress)
{
    std::vector<documents::ImportRow> rows;
    // A file that cannot be read is reported and left where it is, and no import is tried.
    try {
        rows = documents::ReadCsvRows(path);
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return {};
    }
    const ImportOutcome outcome = ImportLines(dm, id, member, rows, progress);
    // The file goes only after its lines are written, so it cannot be imported a second time,
    // while a stopped import keeps it for another try.
    if (outcome.result == ImportOutcome::Done)
        QFile::remove(path);
    return outcome;
}

} // namespace receiving
