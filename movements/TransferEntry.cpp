/*
 * Turns an item typed or picked on a transfer line into the column values that line takes, and
 * reworks prices, taxes and header sums afterwards. TransferEntry holds the store's average costs
 * and the settings; EnterItem finds the item, checks it, then gathers costs, Pricing and LineTaxes
 * into one LineValues list that it returns rather than stores. The free functions below it do
 * write: they work on stored lines through a DocumentWriter, with lines written before the header
 * is summed from them. Taxes are computed from a line's total, so prices have to be settled first.
 */
#include "TransferEntry.h"

#include "MovementLayout.h"
#include "DocumentWrites.h"
#include "MovementRules.h"

#include "documents/LineLookups.h"
#include "documents/dm_StkMain.h"
#include "documents/uni_StockW.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

namespace movements {

const QString DuplicateSkuText = QStringLiteral("Dupliacte Sku Found !");
const QString RefreshPriceQuestion = QStringLiteral("Would you like to refresh the item's price ?");

// The first five switches are program-wide values compared here; the rest come from the window
// settings read for "O" with Setup.ini. Note that the selling price switch is on with "Y" while
// the others want "T".
TransferSettings TransferSettings::FromProgram()
{
    TransferSettings s;
    s.promptDuplicated = PROMPT_ALERT_MESSAGE_DUPLICATED_O == "T";
    s.notAllowInactive = NOT_ALLOW_KEY_INACTIVE_ITEM == "T";
    s.promptQtyNotEnough = PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH == "T";
    s.notAcceptItem = NOT_ACCEPT_THE_ITEM == "T";
    s.serialNumber = SERIAL_NUMBER == "T";
    const ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    const std::map<QString, QString> window = ReadWindowSettings("O", setup);
    // A key that is absent counts as off, and the comparison is exact, so "t" does not switch on a
    // setting that wants "T".
    auto is = [&](const char *key, const char *value) {
        const auto it = window.find(key);
        return it != window.end() && it->second == value;
    };
    s.showSellingPrice = is("SHOW_SELLING_PRICE_TRANSFER", "Y");
    s.offerPrice = is("CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER", "T");
    s.offerRemark = is("DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_TRANSFER", "T");
    s.showGstAll = is("SHOW_GST_ALL", "T");
    s.updateAvgCostStore = is("UPDATE_AVG_COST_STORE", "T");
    return s;
}

namespace {

double roundQty(double v)
{
    return documents::QtyRounded(v);
}
double roundCost(double v)
{
    return documents::CostRounded(v);
}
// amounts by the general rule (the tax-group sums)
double roundAmount(double v)
{
    return RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v);
}
// Goes by AmountRounded and not by the general rule of roundAmount; line prices and the net total
// use this one, the header's tax groups the other.
double roundPrice(double v)
{
    return documents::AmountRounded(v);
}

// Overwrites a column already in the list, in its old place, so that each column occurs once and
// the later step wins. Filling a LineValues with emplace_back directly would lose that.
void put(LineValues &values, const QString &column, const QVariant &value)
{
    for (auto &[name, old] : values)
        if (name == column) {
            old = value;
            return;
        }
    values.emplace_back(column, value);
}

// Nothing means the column was not written at all, which differs from a column written with an
// empty value. EnterItem relies on this to decide whose total is taxed.
std::optional<QVariant> find(const LineValues &values, const QString &column)
{
    for (const auto &[name, value] : values)
        if (name == column)
            return value;
    return std::nullopt;
}

// The item columns the entry reads, in this order.
const QString ItemColumns = QStringLiteral(
    "M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST, M_TYPE, M_ACTIVE, M_SN,"
    " M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT");
// Positions in a row selected with ItemColumns: the order here must follow that list exactly. The
// last six, from CodeO on, are also handed to LineTaxes as one block, so they have to stay
// together and at the end.
enum ItemColumn { PluCode, LinkCode, PluLinkId, Barcode, UnitCost, Type, Active, Serial, CodeO, TransO, TypeO, CodeI, TransI, TypeI };

// One side's tax code in the active list: rate; nothing when not listed.
std::optional<double> taxRate(db::Database app, const QString &transaction, const QString &symbol)
{
    const std::vector<db::Row> rows = db::rows(app,
                                               "SELECT M_RATE FROM MAS_TAX WHERE M_TAX_SYSTEM = '1' AND M_TAX_TRANSACTION = ?"
                                               " AND M_ACTIVE = 'T' AND M_TAX_SYMBOL = ?",
                                               {transaction, symbol});
    // An unlisted code gives nothing, while a listed code at 0 percent gives 0; LineTaxes treats
    // the two differently.
    if (rows.empty())
        return std::nullopt;
    return rows.front().at(0).toDouble();
}

} // namespace

TransferEntry::TransferEntry(db::Database sys, db::Database app, db::Database stk, QString store,
                             TransferSettings settings)
    : m_sys(sys), m_app(app), m_stk(stk), m_store(std::move(store)), m_settings(settings)
{
    RefreshBalanceSnapshot();
}

void TransferEntry::SetStore(const QString &store)
{
    if (store == m_store)
        return;
    m_store = store;
    RefreshBalanceSnapshot();
}

void TransferEntry::RefreshBalanceSnapshot()
{
    // Emptied first so that no cost of the former store survives. The map holds the costs as they
    // were at this moment; a cost changed later is seen only after the next refresh.
    m_avgCosts.clear();
    for (const db::Row &r :
         db::rows(m_stk, "SELECT S_PLULINKID, S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = ?", {m_store}))
        m_avgCosts[r.at(0).toString()] = r.at(1).toDouble();
}

// The fallback serves only a store that is not in MAS_STORE. A listed store with an empty price
// level returns that empty level.
QString TransferEntry::LevelOf(const QString &store, const QString &missing) const
{
    const std::vector<db::Row> rows =
        db::rows(m_sys, "SELECT M_DEFAULTPRICE FROM MAS_STORE WHERE M_CODE = ?", {store.trimmed()});
    return rows.empty() ? missing : rows.front().at(0).toString();
}

QString TransferEntry::DestinationGstNo(const QString &store) const
{
    return db::scalar(m_sys, "SELECT M_GST_NO FROM MAS_STORE WHERE M_CODE = ?", {store.trimmed()}).toString();
}

// The cost discount is an amount for the whole line, taken off after multiplying: quantity 3, cost
// 2.50 and discount 0.50 give a cost total of 7.00, and a price of 4.00 gives a total of 12.00.
LineValues TransferEntry::QuantityChanged(double qty, double cost, double costDisc, double price)
{
    return {{"S_COSTTOTAL", roundCost(cost * qty - costDisc)}, {"S_TOTAL", roundPrice(price * qty)}};
}

// Tax is added on top of the total: 200.00 at 6 percent gives tax 12.00 and a taxed price of
// 212.00. Transaction and group come from the tax list here, whereas LineTaxes takes them from the
// item.
LineValues TransferEntry::TaxCodeChosen(const QString &symbol, double total) const
{
    const std::vector<db::Row> rows = db::rows(m_app,
                                               "SELECT M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE FROM MAS_TAX WHERE M_TAX_SYSTEM = '1'"
                                               " AND M_TAX_TRANSACTION = 'O' AND M_ACTIVE = 'T' AND M_TAX_SYMBOL = ?",
                                               {symbol});
    // An unlisted code clears the old tax instead of leaving it: transaction and type become
    // empty, rate and tax 0, and the taxed price equals the total.
    if (rows.empty())
        return {{"S_GST_TRANS_O", QString()}, {"S_GST_TYPE_O", QString()}, {"S_GST_AMT_O", total},
                {"S_GST_PCN_O", 0.0},         {"S_GST_TAX_O", 0.0},        {"S_GST_PRICE", total}};
    const double rate = rows.front().at(2).toDouble();
    const double tax = roundCost(total * rate / 100);
    return {{"S_GST_TRANS_O", rows.front().at(0)}, {"S_GST_TYPE_O", rows.front().at(1)}, {"S_GST_AMT_O", total},
            {"S_GST_PCN_O", rate}, {"S_GST_TAX_O", tax}, {"S_GST_PRICE", roundCost(tax + total)}};
}

std::vector<TransferEntry::TaxChoice> TransferEntry::OutputTaxCodes() const
{
    static const std::map<QString, QString> groups{
        {"S", "Standard-Rated"}, {"Z", "Zero-Rated"}, {"E", "Exempted"}, {"O", "Out-Of-Scope"}};
    std::vector<TaxChoice> codes;
    for (const db::Row &r : db::rows(m_app,
                                     "SELECT M_TAX_SYMBOL, M_TAX_GROUP, M_RATE FROM MAS_TAX WHERE M_TAX_SYSTEM = '1'"
                                     " AND M_TAX_TRANSACTION = 'O' AND M_ACTIVE = 'T' ORDER BY M_TAX_SYMBOL")) {
        // A group letter outside the four still yields its code, only with an empty group name.
        const auto group = groups.find(r.at(1).toString().trimmed());
        codes.push_back({r.at(0).toString().trimmed(), group == groups.end() ? QString() : group->second,
                         r.at(2).toDouble()});
    }
    return codes;
}

// Works out the price columns from the price row for one unit at the given level. On a refresh
// S_DEFAULT_PRICE is left as it stands on the line; on a first entry it is set from the normal
// price. With selling prices switched off no price or total is returned, though the offer remark
// may still be.
LineValues TransferEntry::Pricing(const QString &plulinkid, const QString &level, const QDate &date,
                                  const PricedLine &line, bool roundTotal, bool refresh) const
{
    LineValues out;
    const std::vector<db::Row> rows =
        db::rows(m_app,
                 "SELECT M_PRICE, M_DISCPRICE, M_DATEFROM, M_DATETO, M_DATEACTIVE FROM MAS_STOCK_PRICE"
                 " WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = 1 AND M_OFQTY = 1",
                 {plulinkid, level});
    const bool found = !rows.empty();
    bool active = false;
    double normal = 0, offer = 0;
    QDate from, to;
    if (found) {
        const db::Row &r = rows.front();
        normal = r.at(0).toDouble();
        offer = r.at(1).toDouble();
        // Only the day counts, so a time of day stored with the end date cannot cut the last day
        // short. An offer with either date missing is never active.
        from = r.at(2).toDateTime().date();
        to = r.at(3).toDateTime().date();
        // both ends of the offer count
        active = from.isValid() && to.isValid() && date >= from && date <= to && r.at(4).toString() == "T";
    }
    const auto totalOf = [&](double price) {
        return roundTotal ? roundPrice(price * line.qty) : price * line.qty;
    };
    if (m_settings.showSellingPrice) {
        if (!m_settings.offerPrice) {
            // Without a price row the default price is written as empty, not as 0, while S_PRICE
            // below takes 0.
            const QVariant price = found ? QVariant(normal) : QVariant();
            if (!refresh)
                put(out, "S_DEFAULT_PRICE", price);
            put(out, "S_PRICE", found ? normal : 0.0);   // an empty price becomes 0
            put(out, "S_TOTAL", totalOf(found ? normal : 0.0));
        } else if (found) {
            if (!refresh)
                put(out, "S_DEFAULT_PRICE", normal);
            // With a normal price of 10.00, an offer of 8.00 and quantity 3, a date inside the
            // offer gives price 8.00 and total 24.00; S_DEFAULT_PRICE keeps 10.00 either way.
            const double price = active ? offer : normal;
            put(out, "S_PRICE", price);
            put(out, "S_TOTAL", totalOf(price));
        } else {
            // On a first entry neither the default price nor the total is written here, so
            // EnterItem finds no S_TOTAL and taxes the line's current total instead.
            put(out, "S_PRICE", 0.0);
            if (refresh)
                put(out, "S_TOTAL", 0.0);
        }
    }
    // An ended offer writes an empty remark over the old one. A first entry without a price row
    // leaves the remark alone.
    if (m_settings.offerRemark && (found || refresh)) {
        put(out, "S_REASON", active ? documents::OfferRemark(from, to, normal) : QString());
    }
    return out;
}

// Tells whether the item may be entered, warning of short stock on the way. True does not mean
// that stock suffices: a shortage refuses the item only with notAcceptItem on. Balances are
// queried afresh, unlike the average costs.
bool TransferEntry::balanceAccepted(const QString &plulinkid, const QString &type) const
{
    if (!m_settings.promptQtyNotEnough)
        return true;
    auto balanceAt = [&](const QString &item) -> std::optional<double> {
        const std::vector<db::Row> rows = db::rows(
            m_stk, "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?", {m_store, item});
        if (rows.empty())
            return std::nullopt;
        return rows.front().at(0).toDouble();
    };
    if (type != "HM") {
        // also an item that keeps no stock: a transfer checks every item but a package
        const std::optional<double> balance = balanceAt(plulinkid);
        // Tested for the one unit that EnterItem enters: a balance of 1 passes, 0.5 does not. An
        // item without a balance row at the store counts as short.
        if (balance && *balance - 1 >= 0)
            return true;
        ui::showWarning(QtyNotEnoughText);
        return !m_settings.notAcceptItem;
    }
    // A package is judged by its components: one needing 2 passes with a balance of 2 and warns
    // with 1. When shortages are tolerated, each short component gets its own warning; otherwise
    // the first one ends the check. A package without components is accepted.
    for (const db::Row &part : db::rows(m_app,
                                        "SELECT M_HMPLUCODE, M_HMPLULINKID, M_QTY FROM MAS_STOCK_HM WHERE M_PLULINKID = ?"
                                        " ORDER BY M_HMPLULINKID",
                                        {plulinkid})) {
        const std::optional<double> balance = balanceAt(part.at(1).toString());
        if (balance && *balance - part.at(2).toDouble() * 1 >= 0)
            continue;
        ui::showWarning(PackageNotEnoughText + part.at(0).toString());
        if (m_settings.notAcceptItem)
            return false;
    }
    return true;
}

// Expects codes as six values: code, transaction and type for output, then the same for input. For
// a total of 50.00 at 6 percent a side gets tax 3.00 and 53.00 with tax. The total passed in is
// taxed on both sides, also for the cost side's S_GST_COST.
LineValues LineTaxes(db::Database app, const QVariantList &codes, double total, double currentOut, double currentIn,
                     bool roundSums)
{
    struct Side {
        const char *transaction, *codeField, *transField, *typeField, *amount, *percent, *tax, *withTax;
        double current;
    };
    const Side sides[] = {
        {"O", "S_GST_CODE_O", "S_GST_TRANS_O", "S_GST_TYPE_O", "S_GST_AMT_O", "S_GST_PCN_O", "S_GST_TAX_O",
         "S_GST_PRICE", currentOut},
        {"I", "S_GST_CODE_I", "S_GST_TRANS_I", "S_GST_TYPE_I", "S_GST_AMT_I", "S_GST_PCN_I", "S_GST_TAX_I",
         "S_GST_COST", currentIn},
    };
    LineValues out;
    int at = 0;
    for (const Side &s : sides) {
        const QString symbol = codes.value(at).toString();
        put(out, s.codeField, symbol);
        put(out, s.transField, codes.value(at + 1));
        put(out, s.typeField, codes.value(at + 2));
        at += 3;
        // When the code is not in the active list, the line's present tax goes into the sum with
        // tax, and the amount, percent and tax columns are not returned, so the caller's line
        // keeps its own.
        double tax = s.current;
        if (const std::optional<double> rate = taxRate(app, s.transaction, symbol)) {
            tax = roundCost(total * *rate / 100);
            put(out, s.amount, total);
            put(out, s.percent, *rate);
            put(out, s.tax, tax);
        }
        put(out, s.withTax, roundSums ? roundCost(tax + total) : tax + total);
    }
    return out;
}

// Checks come first and values last: each outcome other than Filled leaves the value list empty. A
// picked item is looked up by its link id, a typed one by code with its matrix row and column.
EntryResult TransferEntry::EnterItem(const documents::LedgerHeader &header, const QString &gstNo,
                                     const ItemEntry &entry)
{
    EntryResult result;
    // A failed pick on a line being edited cancels that line; a typed code, or a pick on a line
    // not being edited, is only refused.
    const EntryOutcome refused = entry.picked && entry.lineEditing ? EntryOutcome::LineCancelled : EntryOutcome::Refused;
    std::vector<db::Row> found;
    if (entry.picked) {
        // It is the item already on the line that matters here, not the new one: a line holding a
        // serial item may not be changed to another by picking.
        if (!entry.lineItem.isEmpty() && entry.lineEditing && IsSerialItem(m_app, entry.lineItem)) {
            ui::showError(SerialChangeDeniedText);
            result.outcome = EntryOutcome::LineCancelled;
            return result;
        }
        found = db::rows(m_app, "SELECT " + ItemColumns + " FROM MAS_STOCK WHERE M_PLULINKID = ?", {entry.plulinkid});
    } else {
        const QString code = entry.code.trimmed();
        // A typed code of a matrix item on an edited line is not entered itself; the code goes
        // back so that the caller can open the matrix. A code taken from the dropped-down list
        // skips this.
        if (!entry.droppedDown && entry.lineEditing &&
            db::exists(m_app,
                       "SELECT 1 FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_TYPE = 'CS' AND COALESCE(TRIM(M_CS), '') <> ''",
                       {code})) {
            result.outcome = EntryOutcome::OpenMatrix;
            result.matrixCode = code;
            return result;
        }
        // One code can belong to several items, so row and column narrow it down, with an empty
        // position counting as 0. The order by link code settles which row is taken if more than
        // one remains.
        found = db::rows(m_app,
                         "SELECT FIRST 1 " + ItemColumns +
                             " FROM MAS_STOCK WHERE M_PLUCODE = ? AND COALESCE(M_CS_ROW, 0) = ? AND COALESCE(M_CS_COL, 0) = ?"
                             " ORDER BY M_LINKCODE",
                         {code, entry.csRow, entry.csCol});
    }
    if (found.empty()) {
        ui::showError(SkuNotFoundText);
        result.outcome = refused;
        return result;
    }
    const db::Row &item = found.front();
    const QString plulinkid = item.at(PluLinkId).toString();
    if (m_settings.notAllowInactive && item.at(Active).toString() == "F") {
        ui::showError(InactiveItemText);
        result.outcome = refused;
        return result;
    }
    if (m_settings.promptDuplicated &&
        db::scalar(m_stk, "SELECT COUNT(S_PLUCODE) FROM STK_SLEDGER WHERE S_ID = ? AND S_PLULINKID = ?",
                   {header.id, plulinkid})
                .toInt() > 0)
        ui::showError(DuplicateSkuText);   // a warning: the entry goes on

    LineValues &v = result.values;
    put(v, "S_PLUCODE", item.at(PluCode));
    put(v, "S_LINKCODE", item.at(LinkCode));
    put(v, "S_PLULINKID", plulinkid);
    // The barcode chosen in the list wins over the item's own, since an item may be picked by
    // another barcode; a blank one falls back to the item's.
    const QString barcode = entry.picked && !entry.pickedBarcode.trimmed().isEmpty() ? entry.pickedBarcode
                                                                                      : item.at(Barcode).toString();
    put(v, "S_BARCODE", barcode);
    const double unitCost = item.at(UnitCost).toDouble();
    const auto snapshot = m_avgCosts.find(plulinkid);
    // An item with no movement row at the store has no average cost yet, so its unit cost stands
    // in.
    put(v, "S_AVGCOST", snapshot != m_avgCosts.end() ? snapshot->second : unitCost);

    // By now the item's codes and costs are already in the list, so a refusal has to clear them,
    // or the caller would get half a line.
    if (!balanceAccepted(plulinkid, item.at(Type).toString().trimmed())) {
        result.values.clear();
        result.outcome = refused;
        return result;
    }
    const double qty = 1;
    put(v, "S_QTY", qty);
    // a typed item is rounded at once, a picked one when its quantity changes
    const bool round = !entry.picked;
    const double cost = round ? roundCost(unitCost) : unitCost;
    put(v, "S_COST", cost);
    put(v, "S_COSTDISC", 0.0);
    put(v, "S_COSTTOTAL", round ? roundCost(qty * cost) : qty * cost);

    // Prices follow the destination's level, not that of the sending store. For an unlisted
    // destination a typed item is priced at "NM", a picked one at an empty level.
    const QString level = LevelOf(entry.destination, entry.picked ? QString() : QStringLiteral("NM"));
    PricedLine priced{qty, entry.currentDefaultPrice, entry.currentTotal};
    for (auto &[column, value] : Pricing(plulinkid, level, header.date, priced, round, false))
        put(v, column, value);

    // Taxes are filled only with a tax number passed in; without one the tax columns are not
    // returned at all.
    if (m_settings.showGstAll && !gstNo.trimmed().isEmpty()) {
        const std::optional<QVariant> total = find(v, "S_TOTAL");
        // The mid call passes the six tax columns at the end of the item row. If Pricing wrote no
        // total, the line's current one is taxed, or 0 if it has none.
        for (auto &[column, value] : LineTaxes(m_app, item.mid(CodeO), total ? total->toDouble() : entry.currentTotal.value_or(0),
                                               entry.currentTaxOut, entry.currentTaxIn, true))
            put(v, column, value);
    }
    result.outcome = EntryOutcome::Filled;
    return result;
}

// False means only that the document has no stored lines. True means it has some, whichever way
// the question was answered, and also when the write below ended in a shown database error.
bool DestinationSaved(TdmStkMain &document, const QString &id, bool linesTookIt)
{
    if (!db::exists(document.stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {id}))
        return false;
    if (ui::confirm(RefreshPriceQuestion)) {
        // the new prices and the taxes on their totals in one transaction: a
        // process ended between them would leave taxes of the old totals. A
        // refused re-pricing (the document posted meanwhile) has said so.
        documents::RefreshLinePrices(document.kind().letter, [&] {
            // The callback returns nothing, so a refused tax write has to be thrown; otherwise new
            // prices would go on with old taxes.
            if (!documents::WriteDocument(document, id, ExpectedStatus(document, id), WriteLineTaxes, true))
                throw std::runtime_error(documents::DocumentChangedText.toStdString());
        });
        return true;
    }
    // Reached when re-pricing is declined: the lines keep their prices, and the new destination is
    // written to them only if they do not have it yet.
    if (linesTookIt)
        return true;
    try {
        documents::WriteDocument(document, id, ExpectedStatus(document, id), LinesTakeDestination);
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
    return true;
}

// Copies the destination from the stored header, so the header must be saved before this runs.
// Without a header row the lines stay untouched.
void LinesTakeDestination(documents::DocumentWriter &w)
{
    const db::Row header = w.Header("S_STORE_TO");
    if (!header.isEmpty())
        w.SetLines({{"S_STORE_TO", header.at(0)}});
}

// Uses the percentages stored on each line and not the tax list, so a rate changed there does not
// alter existing lines. A total of 80.00 at 6 percent gives tax 4.80 and 84.80 with tax; an empty
// percentage counts as 0.
void WriteLineTaxes(documents::DocumentWriter &w)
{
    // the lines' totals and rates as they are now, held until the commit
    for (const db::Row &r : w.Lines("S_SEQNO, S_TOTAL, S_GST_PCN_O, S_GST_PCN_I")) {
        const double total = r.at(1).toDouble();
        const double out = roundCost(total * r.at(2).toDouble() / 100);
        const double in = roundCost(total * r.at(3).toDouble() / 100);
        w.SetLine(r.at(0).toInt(), {{"S_GST_AMT_O", total},
                                    {"S_GST_TAX_O", out},
                                    {"S_GST_PRICE", roundCost(total + out)},
                                    {"S_GST_AMT_I", total},
                                    {"S_GST_TAX_I", in},
                                    {"S_GST_COST", roundCost(total + in)}});
    }
}

// The taxes go first and UpdateTotals second, inside the same write, so that the totals are worked
// from the new line taxes. A database error is shown and returned as false; other exceptions reach
// the caller.
bool RecomputeLineTaxes(TdmStkMain &document, const QString &id)
{
    try {
        return documents::WriteDocument(document, id, ExpectedStatus(document, id), [&](documents::DocumentWriter &w) {
            WriteLineTaxes(w);
            document.UpdateTotals(w);
        });
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return false;
    }
}

// Builds one query for all the sums. The first four are fixed; after them sums and targets grow in
// step, so sum number i belongs to target i - 4. Another fixed sum would need that offset changed
// in the loop below too.
void UpdateTransferTotals(db::Database stk, const QString &id)
{
    static const char *groups[] = {"S", "Z", "E", "O"};
    QStringList sums{"SUM(S_COSTTOTAL)", "SUM(S_TOTAL)", "SUM(S_QTY)", "SUM(S_GST_TAX_O)"};
    QStringList targets;
    for (const char *side : {"O", "I"})
        for (const char *g : groups)
            for (const char *what : {"AMT", "TAX"}) {
                // For side O, group S and AMT this adds up S_GST_AMT_O over the lines whose
                // S_GST_TYPE_O is S, and the result goes to S_GST_AMT_S_O. Lines of other groups
                // add nothing.
                sums << QStringLiteral("SUM(CASE WHEN S_GST_TYPE_%1 = '%2' THEN S_GST_%3_%1 END)").arg(side, g, what);
                targets << QStringLiteral("S_GST_%1_%2_%3").arg(what, g, side);
            }
    WriteHeaderSums(stk, QStringLiteral("STK_MLEDGER"), QStringLiteral("STK_SLEDGER"), id,
                    [&](documents::DocumentWriter &w) {
        // An aggregate without grouping returns one row even for a document without lines, so
        // front() has a row to take. Its empty sums read as 0, which also resets a tax group whose
        // last line is gone.
        const db::Row r = db::rows(stk, "SELECT " + sums.join(", ") + " FROM STK_SLEDGER WHERE S_ID = ?", {id}).front();
        documents::ColumnValues values{{"S_COSTNETTTL", roundCost(r.at(0).toDouble())},
                                       {"S_NETTOTAL", roundPrice(r.at(1).toDouble() + r.at(3).toDouble())},
                                       {"S_QTY", roundQty(r.at(2).toDouble())}};
        for (int i = 4; i < int(r.size()); ++i)
            values.push_back({targets.at(i - 4), roundAmount(r.at(i).toDouble())});
        w.SetHeader(values);
    });
}

} // namespace movements
