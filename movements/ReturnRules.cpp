/*
 * Holds the arithmetic, entry rules and tools of a supplier return: pricing an item, keeping a
 * line's cost and total in step, taxing, currency conversion, depreciation, imports and the header
 * sums. Values to be stored travel as lists of column and value, which PriceItem, TaxCodeValues
 * and SupplierValues build and ReturnLineSave completes. The tools that rewrite stored lines check
 * the document first, then read and write inside one heldWrite, so figures are computed from rows
 * that are held. After changing line amounts they call UpdateTotals in that same write, which
 * keeps the header sums in step with the lines. The program's rounding settings reach nearly all
 * figures through the small round helpers, while a few tools round to two places on purpose.
 */
#include "ReturnRules.h"

#include "DocumentWrites.h"
#include "dm_Movements.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Field.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/NumberBounds.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDateTime>
#include <cmath>
#include <map>
#include <memory>

namespace movements {

const QString SupplierEmptyText = QStringLiteral("Supplier Code Empty !\r\nPlease key in the supplier code.");
const QString ConfirmClearAllText = QStringLiteral("Are You Sure Want to [CLEAR] All ?");
const QString ClearAllDoneText = QStringLiteral("[CLEAR] All done !");

namespace {

// The first three share the general rounding rule and differ only in their digits. roundPriceRule
// takes the cost digits under the price rule, and fixedRound passes a constant method, so the
// percentages and per-unit discounts made with it do not follow the configured method, only the
// digits.
double roundCost(double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double roundQty(double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double roundAmt(double v) { return RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double roundPriceRule(double v) { return RoundValue(CosRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, v); }
double fixedRound(int digits, double v) { return RoundValue(digits, 0, true, v); }

std::optional<QVariant> valueOf(const documents::LineInput &line, const QString &column)
{
    // A null value counts as absent, so the caller's value_or default applies to it just as to a
    // missing column.
    for (const auto &[name, value] : line.values)
        if (name == column && !value.isNull())
            return value;
    return std::nullopt;
}

void set(Values &values, const QString &column, const QVariant &value)
{
    // An existing entry is replaced in place, so a column set twice through here stays in the list
    // once and with its latest value. Later steps rely on this when they override what PriceItem
    // put in.
    for (auto &[name, old] : values)
        if (name == column) {
            old = value;
            return;
        }
    values.emplace_back(column, value);
}

// An active input tax symbol: transaction code, group, rate.
struct InputTax {
    QString transaction, group;
    double rate = 0;
};
std::optional<InputTax> activeInputTax(db::Database app, const QString &symbol)
{
    // Only an active input symbol of tax system 1 counts. An empty symbol gives no tax even if the
    // table should hold a row for it, and of several matching rows the first is taken.
    const std::vector<db::Row> rows = db::rows(
        app, "SELECT M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE FROM MAS_TAX WHERE M_TAX_SYMBOL = ? AND M_TAX_SYSTEM = '1'"
             " AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'",
        {symbol});
    if (symbol.isEmpty() || rows.empty())
        return std::nullopt;
    return InputTax{rows.front().at(0).toString(), rows.front().at(1).toString(), rows.front().at(2).toDouble()};
}

// The lines of a document as the tools rewrite them: read with their rows
// held, inside the tool's guarded write, so what a tool computes from them
// is what it writes over.
struct StoredLine {
    // storedLines fills these members by position, so their order must follow its column list:
    // quantity, cost, discount, tax rate, total.
    int seqNo;
    double qty, cost, disc, pcn, costTotal;
};
std::vector<StoredLine> storedLines(const documents::DocumentWriter &w, const QString &condition = QString(),
                                    const QVariantList &bound = {})
{
    std::vector<StoredLine> lines;
    // With no condition every line of the document is read; ItemDepreciation passes one to get a
    // single line.
    for (const db::Row &r : w.Lines("S_SEQNO, S_QTY, S_COST, S_COSTDISC, S_GST_PCN_I, S_COSTTOTAL", condition, bound))
        lines.push_back({r.at(0).toInt(), r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble(),
                         r.at(4).toDouble(), r.at(5).toDouble()});
    return lines;
}

// The header's values a line save takes (supplier, currency and rates), read
// held inside the tool's guarded write.
documents::LedgerHeader heldHeader(const documents::DocumentWriter &w)
{
    documents::LedgerHeader header;
    // Status and reference number are not read here, so this header serves ReturnLineSave but not
    // the checks that look at those two.
    header.id = w.id();
    const db::Row r = w.Header("S_SUPPLIER, S_CURRENCY, S_LOCAL, S_FOREIGN");
    if (r.isEmpty())
        return header;
    header.supplier = r.at(0).toString();
    header.currency = r.at(1).toString();
    header.local = r.at(2).toDouble();
    header.foreign = r.at(3).toDouble();
    return header;
}

// A figure rounded to two places as the database's ROUND rounds a double.
double round2(double v)
{
    // Halves go away from zero: 10.126 gives 10.13 and -0.125 gives -0.13. The cost digits of the
    // settings have no influence.
    return std::round(v * 100) / 100;
}

// Writes one line's values and its return save values (tax, currency) again.
void resaveLine(documents::DocumentWriter &w, const documents::LedgerHeader &header, int seqNo, double qty,
                double cost, double disc, double pcn, std::optional<double> costTotal, bool showCurrency)
{
    documents::LineInput line;
    line.qty = qty;
    line.cost = cost;
    line.values = {{"S_COSTDISC", disc}, {"S_GST_PCN_I", pcn}};
    // A total given by the caller is kept as it is. Without one, ReturnLineSave works it out from
    // cost, quantity and discount, which replaces the stored total.
    if (costTotal)
        line.values.emplace_back("S_COSTTOTAL", *costTotal);
    ReturnLineSave(header, showCurrency, line);
    documents::ColumnValues values;
    for (const auto &[column, value] : line.values)
        values.push_back({column, value});
    // Quantity and cost only feed the calculation; they are not among the values written, so the
    // stored S_QTY and S_COST stay as they are.
    w.SetLine(seqNo, values);
}

bool documentChecks(const documents::LedgerHeader &header, bool needSupplier)
{
    // An empty id and a blank reference number get the same text, since either way there is no
    // numbered document to work on.
    if (header.id.isEmpty() || header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return false;
    }
    if (needSupplier && header.supplier.trimmed().isEmpty()) {
        ui::showError(SupplierEmptyText);
        return false;
    }
    return true;
}

// A tool's writes on a document: one transaction, through the document's
// writer, run only while the document still has the status the window shows
// and its kind lets it change (tested by the
// ledger's one conditional write inside that transaction); refused with the
// ledger's text otherwise. A database error is shown and nothing is kept.
bool heldWrite(TdmMovement &doc, const QString &id, const std::function<void(documents::DocumentWriter &)> &write)
{
    try {
        // False stands for a refusal as well as for a database error. The write function may
        // already have set its caller's flag when a later step fails, which is why callers combine
        // such a flag with this result instead of trusting the flag alone.
        return documents::WriteDocument(doc, id, ExpectedStatus(doc, id), write);
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return false;
    }
}

// The early test of a tool on a document that is plainly not on hold (the
// Updated folder): its text, before any question; the write still tests it.
bool onHold(const documents::LedgerHeader &header)
{
    if (header.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return false;
    }
    return true;
}

// Depreciation: a numbered document on hold.
bool depreciationAllowed(const documents::LedgerHeader &header)
{
    if (header.id.isEmpty() || header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return false;
    }
    if (header.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return false;
    }
    return true;
}

} // namespace

void SetValue(Values &values, const QString &column, const QVariant &value)
{
    set(values, column, value);
}

QStringList UncutSuppliers(const QString &setting)
{
    // Reading stops at the first blank field and at 100 codes: "A1, B2,,C3" gives A1 and B2. An
    // empty setting splits into one blank field and so gives no code.
    QStringList codes;
    for (const QString &field : setting.split(',')) {
        const QString code = field.trimmed();
        if (code.isEmpty() || codes.size() == 100)
            break;
        codes << code;
    }
    return codes;
}

ReturnSettings ReturnSettings::FromProgram(db::Database sys, const QString &store)
{
    ReturnSettings s;
    const ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    // Keys read through this helper accept blanks and lower case, so " t " is on. The keys
    // compared directly below need exactly "T".
    auto flag = [&](const char *key) { return setup.readString("GENERAL", key, "F").trimmed().toUpper() == "T"; };
    s.showGstAll = flag("SHOW_GST_ALL");
    s.showCurrency = setup.readString("GENERAL", "SHOW_CURRENCY_DELIVERY", "F") == "T";
    s.lastPurchaseCost = setup.readString("GENERAL", "ITEM_WITH_LPCOST_RETURN", "F") == "T";
    s.notAllowInactive = NOT_ALLOW_KEY_INACTIVE_ITEM == "T";
    // A store without a row gives an empty text, and pricing then uses the item's general unit
    // cost.
    s.warehouseCosting =
        db::scalar(sys, "SELECT M_LOCALCOST FROM MAS_STORE WHERE M_CODE = ?", {store}).toString().trimmed() == "T";
    s.uncutSuppliers = UncutSuppliers(setup.readString("GENERAL", "UNCUT_SOH_SUPPLIER", QString()));
    s.autoCnSupplier = setup.readString("GENERAL", "AUTO_CN_SUPPLIER", QString());
    s.autoCnFormat = setup.readString("GENERAL", "AUTO_CN_FORMAT", "CN-");
    // Both must hold: the setting alone does nothing unless the program's cost method is the
    // average one.
    s.calculateAverage = setup.readString("GENERAL", "CALCULATE_AVG_COST_RETURN", "F") == "T" &&
                         COST_METHOD.trimmed().toUpper() == "AVERAGE";
    s.nonGstTaxCode = setup.readString("GENERAL", "NON_GST_TAXCODE_RETURN", "NR").toUpper();
    s.replaceDocDate = REPLACE_DOC_DATE_WITH_POST_DATE.toUpper() == "T";
    s.cardStore = DEFAULT_STORE;
    return s;
}

// ---- line arithmetic ----------------------------------------------------------------

double LineTotal(double cost, double qty, double discount) { return roundCost(cost * qty - discount); }

// Turns LineTotal round: total 95, discount 5 and quantity 10 give (5 + 95) / 10 = 10. A quantity
// of 0 has no answer, and the caller then leaves the cost alone. Rounding makes the way back
// inexact: at two digits a total of 10 for quantity 3 gives 3.33, which multiplies to 9.99.
std::optional<double> UnitCostFromTotal(double total, double discount, double qty)
{
    if (qty == 0)
        return std::nullopt;
    return roundCost((discount + total) / qty);
}

// The discount as a share of the amount before discount: 5 off with 95 left is 5 percent, not
// 5.26. It is 0 when other costs are not shown, and the test of the sum prevents a division by
// zero when discount and total cancel out.
double LinePercentage(double discount, double total, bool showOtherCost)
{
    if (!showOtherCost || discount == 0 || discount + total == 0)
        return 0;
    return fixedRound(RatRoundDigits, discount / (discount + total) * 100);
}

// The discount of one unit: 5 on a quantity of 10 is 0.5, and a quantity of 0 gives 0 instead of a
// division by zero.
double ItemDprc(double discount, double qty) { return qty == 0 ? 0 : fixedRound(CosRoundDigits, discount / qty); }

void AddReturnLineFigures(db::Table &lines, std::function<bool()> showOtherCost)
{
    lines.addCalculatedField("Percentage", QMetaType::Double);
    lines.addCalculatedField("ItemDprc", QMetaType::Double);
    // The handler already on the table is kept and runs first. showOtherCost is asked again at
    // each calculation, so a changed display option takes effect the next time the fields are
    // calculated. Each call of this function wraps the handler once more, so it belongs in the
    // one-time setup of a table.
    lines.onCalcFields = [showOtherCost = std::move(showOtherCost), previous = lines.onCalcFields](db::Dataset &ds) {
        if (previous)
            previous(ds);
        const double discount = ds["S_COSTDISC"].asFloat();
        ds["Percentage"].setValue(LinePercentage(discount, ds["S_COSTTOTAL"].asFloat(), showOtherCost()));
        ds["ItemDprc"].setValue(ItemDprc(discount, ds["S_QTY"].asFloat()));
    };
}

// The same share as LinePercentage for the whole document, without the display option: 50 off with
// 950 left is 5 percent.
double HeaderPercentage(double totalDiscount, double netTotal)
{
    if (totalDiscount == 0 || totalDiscount + netTotal == 0)
        return 0;
    return fixedRound(RatRoundDigits, totalDiscount / (totalDiscount + netTotal) * 100);
}

double NetTotal(double costTotal, double totalDiscount) { return roundCost(costTotal - totalDiscount); }

// Rounded once after adding, so the four parts are not rounded one by one.
double GroupSum(double s, double z, double e, double o) { return fixedRound(AmtRoundDigits, s + z + e + o); }

void AttachReturnLineRules(db::Table &lines)
{
    // each rule writes the other field with that field's rule kept silent,
    // so the two never call each other
    auto writing = std::make_shared<bool>(false);
    // The flag is shared because both handlers outlive this function and must see the same state.
    // It is tested before anything is computed, so a cost written by the total's rule does not
    // recompute that total.
    auto total = [writing](db::Field &field) {
        if (*writing)
            return;
        db::Dataset &ds = field.dataset();
        *writing = true;
        try {
            ds["S_COSTTOTAL"].setValue(LineTotal(ds["S_COST"].asFloat(), ds["S_QTY"].asFloat(), ds["S_COSTDISC"].asFloat()));
        } catch (...) {
            *writing = false;
            // The flag has to be cleared on this way out too; left set, it would silence both
            // rules for as long as the handlers live.
            throw;
        }
        *writing = false;
    };
    for (const char *name : {"S_QTY", "S_COST", "S_COSTDISC"}) {
        db::Field &f = lines[name];
        // A handler set earlier on the field still runs first, even while the flag keeps this rule
        // silent.
        f.onChange = [total, previous = f.onChange](db::Field &field) {
            if (previous)
                previous(field);
            total(field);
        };
    }
    db::Field &t = lines["S_COSTTOTAL"];
    t.onChange = [writing, previous = t.onChange](db::Field &field) {
        if (previous)
            previous(field);
        if (*writing)
            return;
        db::Dataset &ds = field.dataset();
        // Typing 95 as the total of quantity 10 with discount 5 sets the cost to 10. The discount
        // is not touched, and the typed total stays even where cost times quantity would round to
        // something else.
        const std::optional<double> cost =
            UnitCostFromTotal(field.asFloat(), ds["S_COSTDISC"].asFloat(), ds["S_QTY"].asFloat());
        // With quantity 0 the typed total stands and the cost keeps its value.
        if (!cost)
            return;
        *writing = true;
        try {
            ds["S_COST"].setValue(*cost);
        } catch (...) {
            *writing = false;
            throw;
        }
        *writing = false;
    };
}

// ---- item entry ----------------------------------------------------------------------

Values PriceItem(db::Database app, db::Database stk, const QString &store, const QString &plulinkid, double qty,
                 const documents::LedgerHeader &header, const QString &gstNo, const ReturnSettings &settings)
{
    Values v;
    // Works in the order cost, total, tax, because each builds on the one before. An item the
    // master does not have gives an empty list, so callers must not count on S_COST being there.
    const std::vector<db::Row> item = db::rows(
        app, "SELECT M_UNITCOST, M_LOCALCOST, M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_STOCK"
             " WHERE M_PLULINKID = ?",
        {plulinkid});
    if (item.empty())
        return v;
    const db::Row &it = item.front();
    double cost = roundCost((settings.warehouseCosting ? it.at(1) : it.at(0)).toDouble());
    if (settings.lastPurchaseCost) {
        const double lp = db::scalar(stk, "SELECT S_LPCOST FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                                     {store, plulinkid})
                              .toDouble();
        // No movement row reads as 0, and 0 means there is no last purchase cost, so the cost from
        // the item master stays.
        if (lp != 0)
            cost = roundCost(lp);
    }
    const double total = LineTotal(cost, qty, 0);
    set(v, "S_COST", cost);
    set(v, "S_COSTDISC", 0.0);
    set(v, "S_COSTTOTAL", total);
    // Tax columns are added only when the tax display is on and the document has a tax number;
    // otherwise the list holds just cost, discount and total.
    if (settings.showGstAll && !gstNo.trimmed().isEmpty()) {
        QString code = it.at(2).toString(), trans = it.at(3).toString(), type = it.at(4).toString();
        const std::vector<db::Row> supp = db::rows(
            app, "SELECT M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_SUPPLIER WHERE M_CODE = ?",
            {header.supplier});
        // The supplier's code, transaction and type replace the item's as a set. A supplier with a
        // blank code changes none of them, so values of the two sources are not mixed.
        if (!supp.empty() && !supp.front().at(0).toString().isEmpty()) {
            code = supp.front().at(0).toString();
            trans = supp.front().at(1).toString();
            type = supp.front().at(2).toString();
        }
        set(v, "S_GST_CODE_I", code);
        set(v, "S_GST_TRANS_I", trans);
        set(v, "S_GST_TYPE_I", type);
        double tax = 0;
        // With total 200 and rate 6 the tax is 12 and S_GST_COST 212. A code that is not an active
        // input symbol still has its code, transaction and type set, but no amount, rate or tax,
        // and S_GST_COST equals the total.
        if (const std::optional<InputTax> t = activeInputTax(app, code)) {
            tax = roundCost(total * t->rate / 100);
            set(v, "S_GST_AMT_I", total);
            set(v, "S_GST_PCN_I", t->rate);
            set(v, "S_GST_TAX_I", tax);
        }
        set(v, "S_GST_COST", roundCost(tax + total));
    }
    return v;
}

// Builds a line of quantity 1 for an item code, without storing it. A refusal returns the entry as
// it was created, so the caller has to look at the outcome before using the line.
ReturnItemEntry EnterItem(TdmMovement &doc, const QString &id, const QString &plucode, int row, int col,
                    const ReturnSettings &settings)
{
    ReturnItemEntry entry;
    // Cell 0/0 of an item of type CS with a filled M_CS is answered with Matrix and no line. A
    // call that already names a cell skips this test.
    if (row == 0 && col == 0 &&
        db::exists(doc.app(), "SELECT 1 FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_TYPE = 'CS' AND M_CS > ''", {plucode})) {
        entry.outcome = ReturnItemEntry::Outcome::Matrix;
        return entry;
    }
    // Items without a cell may hold null in both columns; COALESCE lets them match 0/0.
    const std::vector<db::Row> found = db::rows(
        doc.app(), "SELECT M_LINKCODE, M_PLULINKID, M_BARCODE, M_ACTIVE, M_TYPE FROM MAS_STOCK"
                   " WHERE M_PLUCODE = ? AND COALESCE(M_CS_ROW, 0) = ? AND COALESCE(M_CS_COL, 0) = ?",
        {plucode, row, col});
    if (found.empty()) {
        ui::showError(SkuNotFoundText);
        return entry;
    }
    const db::Row &it = found.front();
    // Only an explicit F refuses the item; a blank or null M_ACTIVE passes.
    if (settings.notAllowInactive && it.at(3).toString() == "F") {
        ui::showError(InactiveItemText);
        return entry;
    }
    documents::LineInput &line = entry.line;
    line.plucode = plucode;
    line.linkcode = it.at(0).toString();
    line.plulinkid = it.at(1).toString();
    line.barcode = it.at(2).toString();
    // This comes before pricing because a quantity that is not accepted needs no cost or tax.
    if (!doc.QuantityAccepted(id, line.plulinkid, 1))
        return entry;
    line.qty = 1;
    const documents::LedgerHeader header = doc.Header(id);
    const QString gstNo = db::scalar(doc.stk(), "SELECT S_GST_NO FROM " + doc.kind().headerTable + " WHERE S_ID = ?",
                                     {id})
                              .toString();
    line.values = PriceItem(doc.app(), doc.stk(), doc.Store, line.plulinkid, 1, header, gstNo, settings);
    // The cost is needed twice: as a column value and as line.cost, from which ReturnLineSave
    // computes when no total is given.
    for (const auto &[column, value] : line.values)
        if (column == "S_COST")
            line.cost = value.toDouble();
    entry.outcome = ReturnItemEntry::Outcome::Accepted;
    return entry;
}

ReturnPick ReturnPickOf(db::Database app, const QString &plulinkid)
{
    ReturnPick picked;
    const std::vector<db::Row> r = db::rows(
        app, "SELECT M_PLUCODE, COALESCE(M_CS_ROW, 0), COALESCE(M_CS_COL, 0), M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?",
        {plulinkid});
    if (r.empty())
        return picked;
    picked.plucode = r.front().at(0).toString();
    picked.csRow = r.front().at(1).toInt();
    picked.csCol = r.front().at(2).toInt();
    // The parent of a matrix is the row of type CS with -1 in both cell columns; a cell such as
    // 2/3 or a plain item at 0/0 is not one. An unknown link id returns the empty pick before
    // this.
    picked.matrixParent = r.front().at(3).toString().trimmed() == "CS" && picked.csRow == -1 && picked.csCol == -1;
    return picked;
}

Values TaxCodeValues(db::Database app, const QString &symbol, double costTotal)
{
    Values v;
    set(v, "S_GST_CODE_I", symbol);
    set(v, "S_GST_AMT_I", costTotal);
    // Both branches fill the same columns, so a change of code leaves nothing of the former tax
    // behind. A total of 100 at rate 6 gives tax 6 and S_GST_COST 106; a symbol that is unknown or
    // inactive gives rate 0, tax 0 and S_GST_COST 100.
    if (const std::optional<InputTax> t = activeInputTax(app, symbol)) {
        const double tax = roundCost(costTotal * t->rate / 100);
        set(v, "S_GST_TRANS_I", t->transaction);
        set(v, "S_GST_TYPE_I", t->group);
        set(v, "S_GST_PCN_I", t->rate);
        set(v, "S_GST_TAX_I", tax);
        set(v, "S_GST_COST", roundCost(tax + costTotal));
    } else {
        set(v, "S_GST_TRANS_I", QString());
        set(v, "S_GST_TYPE_I", QString());
        set(v, "S_GST_PCN_I", 0.0);
        set(v, "S_GST_TAX_I", 0.0);
        set(v, "S_GST_COST", costTotal);
    }
    return v;
}

Values SupplierValues(db::Database app, const QString &supplier, bool inserting)
{
    Values v;
    const std::vector<db::Row> rows =
        db::rows(app, "SELECT M_GST_NO, M_CURRENCY FROM MAS_SUPPLIER WHERE M_CODE = ?", {supplier});
    // An unknown supplier yields an empty tax number and currency, which are set all the same, so
    // those of the former supplier do not linger.
    const QString gstNo = rows.empty() ? QString() : rows.front().at(0).toString();
    const QString currency = rows.empty() ? QString() : rows.front().at(1).toString();
    set(v, "S_GST_NO", gstNo);
    set(v, "S_CURRENCY", currency);
    // Rates are looked up only for a header that already exists. A currency without an exchange
    // row adds no rates to the list at all.
    if (!inserting)
        for (const auto &pair : CurrencyValues(app, currency))
            set(v, pair.first, pair.second);
    return v;
}

// True only when the write went through and at least one line was changed, so false does not by
// itself mean an error.
bool ApplySupplierToLines(TdmMovement &doc, const QString &id)
{
    int changed = 0;
    // the supplier is read after the header is held: the one the lines take
    // is the one the document keeps
    if (!heldWrite(doc, id, [&](documents::DocumentWriter &w) { changed = LinesTakeSupplier(w); }))
        return false;
    return changed > 0;
}

int LinesTakeSupplier(documents::DocumentWriter &w)
{
    const db::Row header = w.Header("S_SUPPLIER");
    // No condition is given, so the supplier goes to all lines of the document. A header that
    // cannot be read changes nothing and counts as 0.
    return header.isEmpty() ? 0 : w.SetLines({{"S_SUPPLIER", header.at(0)}});
}

// Hands the line update to the header save, so that saving a changed supplier also brings the
// lines along; the result tells whether any line was changed.
bool SaveHeaderWithSupplier(TdmMovement &doc, const std::function<void()> &save)
{
    int changed = 0;
    SaveHeaderWith(doc, save, [&](documents::DocumentWriter &w) { changed = LinesTakeSupplier(w); });
    return changed > 0;
}

Values CurrencyValues(db::Database app, const QString &currency)
{
    Values v;
    const std::vector<db::Row> rows =
        db::rows(app, "SELECT M_LOCAL, M_FOREIGN FROM MAS_EXCHANGE WHERE M_CODE = ?", {currency});
    // A missing rate row gives an empty list rather than zeros, so the caller can tell an unknown
    // currency from a stored rate and overwrites nothing.
    if (!rows.empty()) {
        set(v, "S_LOCAL", rows.front().at(0).toDouble());
        set(v, "S_FOREIGN", rows.front().at(1).toDouble());
    }
    return v;
}

// ---- header sums ------------------------------------------------------------------------

void ReturnHeaderSums(db::Database stk, const QString &id)
{
    WriteHeaderSums(stk, QStringLiteral("STK_MLEDGER"), QStringLiteral("STK_SLEDGER"), id,
                    [&](documents::DocumentWriter &w) {
        // A sum without grouping returns one row even when the document has no lines, so taking
        // the front is valid; the null sums then read as 0.
        const db::Row sums =
            db::rows(stk, "SELECT SUM(S_COSTTOTAL), SUM(S_COSTDISC), SUM(S_QTY), SUM(S_GST_TAX_I), SUM(S_LOCALCOSTTOTAL)"
                          " FROM STK_SLEDGER WHERE S_ID = ?",
                     {id})
                .front();
        // one sum per tax group and side
        std::map<QString, std::pair<double, double>> in, out;
        // The group code is trimmed to match the one-letter keys looked up below. Lines whose
        // group is blank or none of those four still count in the document totals but land in no
        // group column.
        for (const db::Row &r : db::rows(stk, "SELECT S_GST_TYPE_I, SUM(S_GST_AMT_I), SUM(S_GST_TAX_I) FROM STK_SLEDGER"
                                              " WHERE S_ID = ? GROUP BY S_GST_TYPE_I",
                                         {id}))
            in[r.at(0).toString().trimmed()] = {r.at(1).toDouble(), r.at(2).toDouble()};
        for (const db::Row &r : db::rows(stk, "SELECT S_GST_TYPE_O, SUM(S_GST_AMT_O), SUM(S_GST_TAX_O) FROM STK_SLEDGER"
                                              " WHERE S_ID = ? GROUP BY S_GST_TYPE_O",
                                         {id}))
            out[r.at(0).toString().trimmed()] = {r.at(1).toDouble(), r.at(2).toDouble()};
        // The document discount is the header's own figure, set by SubTotalDepreciation, and no
        // line holds it. It is read and not recomputed, so only the net changes when the lines do.
        const db::Row header = w.Header("S_COSTTTLDISC");
        const double ttlDisc = header.isEmpty() ? 0 : header.at(0).toDouble();
        // The header total includes input tax: lines of 100 and 50 with tax 6 and 3 give 159, and
        // a document discount of 9 leaves a net of 150.
        const double costTotal = roundCost(sums.at(0).toDouble() + sums.at(3).toDouble());
        documents::ColumnValues values{{"S_COSTTOTAL", costTotal},
                                       {"S_COSTDISC", roundCost(sums.at(1).toDouble())},
                                       {"S_COSTNETTTL", roundCost(costTotal - ttlDisc)},
                                       {"S_QTY", roundQty(sums.at(2).toDouble())},
                                       {"S_LOCALCOSTTOTAL", roundPriceRule(sums.at(4).toDouble())}};
        // All sixteen columns are written, from S_GST_AMT_S_O to S_GST_TAX_O_I. A group with no
        // lines gets 0, otherwise its old sum would stay after its last line is removed or given
        // another code.
        for (const auto &[side, groups] : {std::pair{QStringLiteral("O"), &out}, std::pair{QStringLiteral("I"), &in}})
            for (const QString g : {"S", "Z", "E", "O"}) {
                const auto it = groups->find(g);
                const std::pair<double, double> s = it == groups->end() ? std::pair{0.0, 0.0} : it->second;
                values.push_back({"S_GST_AMT_" + g + "_" + side, roundAmt(s.first)});
                values.push_back({"S_GST_TAX_" + g + "_" + side, roundAmt(s.second)});
            }
        w.SetHeader(values);
    });
}

// ---- line save --------------------------------------------------------------------------

void ReturnLineSave(const documents::LedgerHeader &header, bool showCurrency, documents::LineInput &line)
{
    // Fills the derived columns of a line before it is stored. Cost 10, quantity 3 and discount 5
    // give a total of 25; at rate 6 the tax is 1.5 and S_GST_COST 26.5.
    const double disc = valueOf(line, "S_COSTDISC").value_or(0).toDouble();
    const std::optional<QVariant> typed = valueOf(line, "S_COSTTOTAL");
    // A total already in the values wins over the calculated one, so a total that was typed
    // survives the rounding of its unit cost.
    const double total = typed ? typed->toDouble() : LineTotal(line.cost, line.qty, disc);
    const double pcn = valueOf(line, "S_GST_PCN_I").value_or(0).toDouble();
    const double tax = roundCost(total * pcn / 100);
    set(line.values, "S_SUPPLIER", header.supplier);
    set(line.values, "S_COSTDISC", disc);
    set(line.values, "S_COSTTOTAL", total);
    set(line.values, "S_GST_AMT_I", total);
    set(line.values, "S_GST_TAX_I", tax);
    set(line.values, "S_GST_COST", roundCost(tax + total));
    // The rate is a divisor below, so a header without one leaves the currency columns out. They
    // are also left out, not cleared, when the currency display is off.
    if (showCurrency && header.local != 0) {
        set(line.values, "S_CURRENCY", header.currency);
        set(line.values, "S_FOREIGN", header.foreign);
        set(line.values, "S_LOCAL", header.local);
        // Amounts are divided by S_LOCAL and multiplied by S_FOREIGN: with 4 and 1, a total of 100
        // becomes 25. Discount and total are converted and rounded each on its own.
        const double localDisc = roundPriceRule(disc / header.local * header.foreign);
        const double localTotal = roundPriceRule(total / header.local * header.foreign);
        set(line.values, "S_LOCALCOSTDISC", localDisc);
        set(line.values, "S_LOCALCOSTTOTAL", localTotal);
        // a quantity of 0 has no cost per unit: the stored one stays
        if (line.qty != 0)
            set(line.values, "S_LOCALCOST", roundPriceRule((localTotal - localDisc) / line.qty));
    }
}

// ---- tools --------------------------------------------------------------------------------

bool RecomputeCurrency(TdmMovement &doc, const QString &id, bool showCurrency)
{
    // Supplier and lines are checked before the write so that the user gets a precise text. The
    // header read here is used for nothing else, as its rates could be out of date by the time the
    // document is held.
    if (!documentChecks(doc.Header(id), true))
        return false;
    if (!db::exists(doc.stk(), "SELECT 1 FROM " + doc.kind().lineTable + " WHERE S_ID = ?", {id})) {
        ui::showError(documents::NoItemText);
        return false;
    }
    bool converted = false;
    const bool written = heldWrite(doc, id, [&](documents::DocumentWriter &w) {
        // the rates and the lines as they are once the document is held
        const documents::LedgerHeader header = heldHeader(w);
        // Without a rate nothing is written and converted stays false, so the caller gets false
        // although no message was shown.
        if (header.local == 0)
            return;
        const std::vector<StoredLine> lines = storedLines(w);
        int done = 0;
        for (const StoredLine &l : lines) {
            // No total is passed, so each line's total is worked out again from its stored cost,
            // quantity and discount, and its tax follows.
            resaveLine(w, header, l.seqNo, l.qty, l.cost, l.disc, l.pcn, std::nullopt, showCurrency);
            doc.ShowProgress(++done, int(lines.size()));
        }
        doc.UpdateTotals(w);
        converted = true;
    });
    // Reached after a database error as well, because heldWrite has already caught it; the
    // progress display does not stay open.
    doc.HideProgress();
    return written && converted;
}

namespace {
const QString IssueTaxSection = QStringLiteral("Stock_Return_Setting");
const QString IssueTaxKey = QStringLiteral("Issue_Tax");
} // namespace

bool ApplyIssueTax(TdmMovement &doc, const QString &id, const QString &symbol, const QString &percentage)
{
    // the percentage box takes two characters; it reaches the statement as a
    // bound number, never as text
    double pct = 0;
    try {
        // Conversion comes first, so a percentage that is refused costs no database access.
        pct = numbers::convert(percentage, bounds::Percent(), QStringLiteral("Issue Tax %"));
    } catch (const numbers::Refused &e) {
        ui::showError(e.text());
        return false;
    }
    // a posted return keeps its tax: refused before anything is written,
    // the setting included
    if (!onHold(doc.Header(id)))
        return false;
    const bool written = heldWrite(doc, id, [&](documents::DocumentWriter &w) {
        // every line taxed on its total at two places
        const std::vector<StoredLine> lines = storedLines(w);
        for (const StoredLine &l : lines) {
            // A line total of 33.33 at 6 percent gives 1.9998, stored as 2.00, and S_GST_COST
            // becomes 35.33. The stored total itself is not changed.
            const double tax = round2(l.costTotal * pct / 100);
            w.SetLine(l.seqNo, {{"S_GST_AMT_I", l.costTotal},
                                {"S_GST_PCN_I", pct},
                                {"S_GST_CODE_I", symbol},
                                {"S_GST_TAX_I", tax},
                                {"S_GST_COST", l.costTotal + tax}});
        }
        // the current (first) line is saved once more: its tax at the cost
        // digits, and the header sums follow
        if (!lines.empty()) {
            const StoredLine &l = lines.front();
            // The stored total is passed on so that it is not recomputed, and the currency flag is
            // false so that the converted amounts stay untouched. This must come before
            // UpdateTotals, or the header would sum the earlier tax of this line.
            resaveLine(w, heldHeader(w), l.seqNo, l.qty, l.cost, l.disc, pct, l.costTotal, false);
            doc.UpdateTotals(w);
        }
    });
    if (!written)
        return false;
    try {
        // Remembers the choice as symbol, bar and percentage as typed, for example "TX|6". It runs
        // after the document's write has succeeded and in another database, so an error here
        // returns false while the tax on the lines stays.
        db::exec(doc.app(), "UPDATE MAS_SETTINGS SET M_KEYVALUE = ? WHERE M_SECTION = ? AND M_KEYNAME = ?",
                 {symbol + "|" + percentage, IssueTaxSection, IssueTaxKey});
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return false;
    }
    return true;
}

QString GstTotalDetails(TdmMovement &doc, const QString &id, int seqNo)
{
    const std::vector<db::Row> rows = db::rows(doc.stk(), "SELECT S_REFNO, S_PLUCODE, S_DESC, S_GST_COST FROM " +
                                                              doc.kind().lineTable + " WHERE S_ID = ? AND S_SEQNO = ?",
                                               {id, seqNo});
    if (rows.empty())
        return QString();
    // The amount has two decimals and appears twice, and the text ends with a comma:
    // "RN1,A100,Cup,106.00,106.00,". A line that is not found gives an empty text instead.
    const db::Row &r = rows.front();
    const QString amount = QString::number(r.at(3).toDouble(), 'f', 2);
    return r.at(0).toString() + "," + r.at(1).toString() + "," + r.at(2).toString() + "," + amount + "," + amount + ",";
}

bool GstTotalAllowed(TdmMovement &doc, const QString &id, int seqNo, EditStateOfWindow state)
{
    const documents::LedgerHeader header = doc.Header(id);
    if (header.id.isEmpty() || header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return false;
    }
    if (!db::exists(doc.stk(), "SELECT 1 FROM " + doc.kind().lineTable + " WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo})) {
        ui::showError(documents::NoItemText);
        return false;
    }
    // Unsaved edits are tested after the document and the line are known to exist, the header's
    // before the line's, so one text at a time is shown.
    if (state.headerEditing) {
        ui::showError(LedgerNotSavedText);
        return false;
    }
    if (state.lineEditing) {
        ui::showError(StockRecordNotSavedText);
        return false;
    }
    return true;
}

bool ApplyGstTotal(TdmMovement &doc, const QString &id, int seqNo, const QString &answer, EditStateOfWindow state,
                   bool inHold)
{
    // The checks run again here because the line or the window's state may have changed while the
    // answer was being typed.
    if (!GstTotalAllowed(doc, id, seqNo, state))
        return false;
    // A blank answer or a document not in the hold view ends quietly; this is treated as no entry,
    // not as an error.
    if (!inHold || answer.trimmed().isEmpty())
        return false;
    double a = 0;
    try {
        a = numbers::convert(answer, bounds::SignedAmount(), QStringLiteral("GST Total"));
    } catch (const numbers::Refused &e) {
        ui::showError(e.text());
        return false;
    }
    bool found = false;
    const bool written = heldWrite(doc, id, [&](documents::DocumentWriter &w) {
        // the difference from the line as it is now, held until the commit
        const std::vector<db::Row> line = w.Lines("S_GST_COST, S_GST_TAX_I", "S_SEQNO = ?", {seqNo});
        // The line may have gone since the check above. Nothing is written then and found stays
        // false, which turns the result into false.
        if (line.empty())
            return;
        const double cost = line.front().at(0).toDouble(), tax = line.front().at(1).toDouble();
        // Going through two-decimal text removes the binary remainder of the subtraction. With a
        // cost of 106.00, tax of 6.00 and an answer of 106.05 the difference is 0.05: the tax
        // becomes 6.05 and the amount before tax does not move.
        const double d = QString::number(a - cost, 'f', 2).toDouble();
        w.SetLine(seqNo, {{"S_GST_COST", cost + d}, {"S_GST_TAX_I", tax + d}});
        doc.UpdateTotals(w);
        found = true;
    });
    return written && found;
}

bool SubTotalDepreciation(TdmMovement &doc, const QString &id, double percentage)
{
    const documents::LedgerHeader header = doc.Header(id);
    if (!depreciationAllowed(header))
        return false;
    return heldWrite(doc, id, [&](documents::DocumentWriter &w) {
        // the header is held by the guard: its total is the one written over
        const db::Row total = w.Header("S_COSTTOTAL");
        const double costTotal = total.isEmpty() ? 0 : total.at(0).toDouble();
        // Only the header changes. A total of 159 at 10 percent gives a discount of 15.9 and a net
        // of 143.1. The amount is stored, not the percentage, so later line changes alter the net
        // but not this discount.
        const double disc = roundCost(percentage * costTotal / 100);
        w.SetHeader({{"S_COSTTTLDISC", disc}, {"S_COSTNETTTL", NetTotal(costTotal, disc)}});
    });
}

bool ItemDepreciation(TdmMovement &doc, const QString &id, int seqNo, double percentage, bool applyToAll)
{
    const documents::LedgerHeader header = doc.Header(id);
    if (!depreciationAllowed(header))
        return false;
    if (applyToAll) {
        // every line's depreciation, total and tax at two places
        return heldWrite(doc, id, [&](documents::DocumentWriter &w) {
            for (const StoredLine &l : storedLines(w)) {
                // The discount is taken from quantity times cost, not from the stored total, so
                // running the tool twice does not compound. Quantity 3 at 9.99 and 10 percent:
                // 29.97 gives a discount of 3.00, total 26.97, and at rate 6 a tax of 1.62.
                const double disc = round2(l.qty * l.cost * percentage / 100);
                const double total = round2(l.qty * l.cost - disc);
                const double tax = round2(total * l.pcn / 100);
                w.SetLine(l.seqNo, {{"S_COSTDISC", disc},
                                    {"S_COSTTOTAL", total},
                                    {"S_GST_AMT_I", total},
                                    {"S_GST_TAX_I", tax},
                                    {"S_GST_COST", total + tax}});
            }
            doc.UpdateTotals(w);
        });
    }
    bool found = false;
    const bool written = heldWrite(doc, id, [&](documents::DocumentWriter &w) {
        for (const StoredLine &l : storedLines(w, "S_SEQNO = ?", {seqNo}))
            if (l.seqNo == seqNo) {
                // One line takes the ordinary line save instead: cost digits rather than two
                // places, with supplier and, where shown, currency amounts rewritten too. The
                // total is left out so that it is computed from the new discount.
                resaveLine(w, heldHeader(w), l.seqNo, l.qty, l.cost, roundCost(l.cost * l.qty * percentage / 100),
                           l.pcn, std::nullopt, doc.Settings().showCurrency);
                doc.UpdateTotals(w);
                found = true;
                return;
            }
    });
    return written && found;
}

int ReadReturnCard(TdmMovement &doc, const QString &id, const ReturnSettings &settings)
{
    const documents::LedgerHeader header = doc.Header(id);
    // Ends without a message: a document that is not on hold, or has no supplier to match the card
    // rows with, simply takes 0 lines.
    if (header.status != "H" || header.supplier.trimmed().isEmpty())
        return 0;
    std::vector<documents::LineInput> lines;
    // The card rows are found by the configured card store, not the document's store, and by the
    // supplier code, which S_LINKCODE holds in this table. S_ID order decides the order of the new
    // lines.
    for (const db::Row &card : db::rows(doc.stk(), "SELECT S_PLULINKID, S_QTY FROM TMP_STORAGE WHERE S_STORE = ?"
                                                   " AND S_LINKCODE = ? AND S_IMPORTED = 'H' ORDER BY S_ID",
                                        {settings.cardStore, header.supplier})) {
        const std::vector<db::Row> item = db::rows(
            doc.app(), "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID = ?",
            {card.at(0)});
        if (item.empty())
            continue;   // an item the master no longer has
        const db::Row &it = item.front();
        documents::LineInput line;
        line.plucode = it.at(0).toString();
        line.linkcode = it.at(1).toString();
        line.plulinkid = it.at(2).toString();
        line.barcode = it.at(3).toString();
        line.qty = roundQty(card.at(1).toDouble());
        // The cost is the item master's unit cost directly; the warehouse and last purchase cost
        // settings that PriceItem follows play no part here.
        line.cost = roundCost(it.at(4).toDouble());
        line.values = {{"S_COSTDISC", 0.0}, {"S_COSTTOTAL", LineTotal(line.cost, line.qty, 0)}, {"S_DUEQTY", -9.0}};
        lines.push_back(line);
    }
    if (lines.empty())
        return 0;
    // All lines go in with one call, together with the status read at the start. If it refuses,
    // the count returned is 0.
    return doc.AddLines(id, header.status, lines) ? int(lines.size()) : 0;
}

bool ClearAllLines(TdmMovement &doc, const QString &id)
{
    const documents::LedgerHeader header = doc.Header(id);
    // A document not on hold is left without a message, before any check that would show one.
    if (header.status != "H")
        return false;
    if (!documentChecks(header, true))
        return false;
    // The question comes after the checks, so the user is not asked to confirm something that
    // would then be refused.
    if (!ui::confirm(ConfirmClearAllText))
        return false;
    try {
        // serial rows go with their lines, so that a later line given a
        // freed number inherits none
        if (!doc.ClearLines(id, header.status))
            return false;
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return false;
    }
    ui::showInfo(ClearAllDoneText);
    return true;
}

int ExcelIn(TdmMovement &doc, const QString &id, const std::vector<documents::ImportRow> &rows,
            const ReturnSettings &settings)
{
    const documents::LedgerHeader header = doc.Header(id);
    if (header.status != "H")
        return 0;
    if (!documentChecks(header, true))
        return 0;
    const QString gstNo =
        db::scalar(doc.stk(), "SELECT S_GST_NO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    std::vector<documents::LineInput> lines;
    // Row 0 is skipped as the heading row, so a file with only that row adds nothing. Item code,
    // quantity and cost come from fields 1, 2 and 3.
    for (size_t i = 1; i < rows.size(); ++i) {
        const documents::ImportRow &row = rows[i];
        const std::vector<db::Row> item = db::rows(
            doc.app(), "SELECT M_LINKCODE, M_PLULINKID, M_BARCODE FROM MAS_STOCK WHERE M_PLUCODE = ?", {row.field(1).trimmed()});
        if (item.empty())
            continue;   // codes no item has are skipped
        documents::LineInput line;
        line.plucode = row.field(1).trimmed();
        line.linkcode = item.front().at(0).toString();
        line.plulinkid = item.front().at(1).toString();
        line.barcode = item.front().at(2).toString();
        // every figure of the file is checked before a line is written:
        // a refusal names the row and the column
        double typedCost = -1;
        // A typed cost of -1 stands for an empty cell, so that a cost of 0 in the file still
        // counts as given. A refused figure ends the import before AddLines is reached, so lines
        // gathered from earlier rows are not stored either.
        try {
            line.qty = numbers::fromFile(row.field(2), bounds::Quantity(), QStringLiteral("Quantity"), row.number);
            if (!row.field(3).trimmed().isEmpty())
                typedCost = numbers::fromFile(row.field(3), bounds::Cost(), QStringLiteral("Cost"), row.number);
        } catch (const numbers::Refused &e) {
            doc.HideProgress();
            ui::showError(e.text());
            return 0;
        }
        // column C replaces the item's cost as written; the last purchase
        // cost wins over both
        ReturnSettings costing = settings;
        // The last purchase cost is switched off for this call so that PriceItem returns the
        // master's cost, and the file's cost can be put in before the last purchase cost is
        // applied below.
        costing.lastPurchaseCost = false;
        Values v = PriceItem(doc.app(), doc.stk(), doc.Store, line.plulinkid, line.qty, header, gstNo, costing);
        double cost = 0;
        for (const auto &[c, value] : v)
            if (c == "S_COST")
                cost = value.toDouble();
        // With a master cost of 8, a file cost of 7.5 and a last purchase cost of 7.2, the line
        // gets 7.2 when that setting is on and 7.5 when it is off.
        if (typedCost >= 0)
            cost = typedCost;
        if (settings.lastPurchaseCost) {
            const double lp = db::scalar(doc.stk(), "SELECT S_LPCOST FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                                         {doc.Store, line.plulinkid})
                                  .toDouble();
            if (lp != 0)
                cost = roundCost(lp);
        }
        line.cost = cost;
        // The discount of an imported line is 0, so the total is cost times quantity. Both replace
        // what PriceItem set, since the cost may have changed after it ran.
        const double total = roundCost(cost * line.qty);
        set(v, "S_COST", cost);
        set(v, "S_COSTTOTAL", total);
        set(v, "S_LABELQTY", line.qty);
        set(v, "S_SEQNO_CALL", 0);
        const double price = db::scalar(doc.app(), "SELECT FIRST 1 M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?",
                                        {line.plulinkid})
                                 .toDouble();
        line.price = price;
        set(v, "S_DEFAULT_PRICE", price);
        set(v, "S_TOTAL", RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, price * line.qty));
        line.values = v;
        lines.push_back(line);
        // The heading row is left out of the count: with 11 rows the display runs to 10. Rows with
        // unknown codes do not move it themselves, but the next accepted row catches up.
        doc.ShowProgress(int(i), int(rows.size()) - 1);
    }
    doc.HideProgress();
    if (lines.empty())
        return 0;
    // Returns the number of lines added, not the rows read; skipped codes are not counted, and a
    // refused write gives 0.
    return doc.AddLines(id, header.status, lines) ? int(lines.size()) : 0;
}

} // namespace movements
