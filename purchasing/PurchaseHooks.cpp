/*
 * Prices and checks purchase order lines, keeps the order's totals, and on posting carries costs
 * back to the item and supplier masters. lineRules refuses a line or fills in its derived columns,
 * while repriceLine works the costs out afresh from the supplier's link, terms and exchange rates.
 * At posting, checkBeforePosting can refuse the order, beforePostingLines stamps the header and
 * takes a snapshot of some line columns, and postLine draws on that snapshot. updateTotals sums
 * the stored lines into the header, so it counts only what has already been saved. Refusals travel
 * as text, an empty string meaning accepted.
 */
#include "PurchaseHooks.h"

#include "documents/LedgerRules.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Session.h"
#include "stock/StockLedger.h"

#include <QDateTime>

namespace purchasing {

// PriceForSupplier appends the currency code to this text, so the line break puts the code on a
// line of its own.
const QString UnknownCurrencyText = QStringLiteral("Currency Not Found !\r\n");

namespace {
// The posted order's own line columns the posting carries elsewhere, read
// once per posting; kept per thread, as each posting runs in one.
struct OwnColumns {
    QString containerDesc, stockNo;
    double localCost = 0;
};
// postLine compares this id with its own order before using t_own, so a snapshot left by an
// earlier posting on the same thread is not taken for the current one.
thread_local QString t_postingId;
thread_local std::map<int, OwnColumns> t_own;
} // namespace

namespace {

// A NULL date becomes an invalid QDateTime, which isValid() reports as not set.
QDateTime dateOf(const QVariant &v)
{
    return v.isNull() ? QDateTime() : v.toDateTime();
}

// Keeps NULL apart from zero: a NULL cost comes back as no value, a stored 0 as a cost of 0.
std::optional<double> valueOf(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

// A column missing from the line and one holding NULL look alike to callers, since both give a
// QVariant whose isNull() is true. lineRules relies on this to spot figures still to be worked
// out.
QVariant column(const documents::LineInput &line, const QString &name)
{
    for (const auto &[column, value] : line.values)
        if (column == name)
            return value;
    return QVariant();
}

// Overwrites the entry of that name if there is one and appends otherwise, so setting a column
// twice does not leave two entries for it.
void set(documents::LineInput &line, const QString &name, const QVariant &value)
{
    for (auto &[column, v] : line.values)
        if (column == name) {
            v = value;
            return;
        }
    line.values.emplace_back(name, value);
}

} // namespace

// An item the supplier has no link for gives nullopt, which is different from a link whose costs
// are zero. The positions read below follow the SELECT list, so a column inserted in the middle
// shifts those after it.
std::optional<SupplierLink> ReadSupplierLink(db::Database app, const QString &supplier, const QString &plulinkid)
{
    const std::vector<db::Row> rows = db::rows(
        app,
        "SELECT M_CURRENCY, M_CURRENCY_AMT, M_ORDERCOST, M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_ORDERCOST2,"
        " M_COSTDATE2, M_DISCOUNT, M_DISCOUNT_DATEFROM, M_DISCOUNT_DATETO FROM MAS_STOCK_SUPP"
        " WHERE M_SUPPLIER = ? AND M_PLULINKID = ?",
        {supplier, plulinkid});
    if (rows.empty())
        return std::nullopt;
    const db::Row &r = rows.front();
    SupplierLink l;
    l.currency = r.at(0).toString().trimmed();
    l.currencyAmount = r.at(1).toDouble();
    l.orderCost = r.at(2).toDouble();
    l.specialCost = valueOf(r.at(3));
    l.specialFrom = dateOf(r.at(4));
    l.specialTo = dateOf(r.at(5));
    l.secondCost = valueOf(r.at(6));
    l.secondFrom = dateOf(r.at(7));
    l.discount = r.at(8).toDouble();
    l.discountFrom = dateOf(r.at(9));
    l.discountTo = dateOf(r.at(10));
    return l;
}

// Unlike the link, an unknown supplier gives default terms rather than nullopt, so callers use the
// result without a check.
SupplierTerms ReadSupplierTerms(db::Database app, const QString &supplier)
{
    SupplierTerms t;
    const std::vector<db::Row> rows =
        db::rows(app, "SELECT M_CURRENCY, M_DISCOUNT, M_DATEFROM, M_DATETO FROM MAS_SUPPLIER WHERE M_CODE = ?",
                 {supplier});
    if (rows.empty())
        return t;
    t.currency = rows.front().at(0).toString().trimmed();
    t.discount = rows.front().at(1).toDouble();
    t.discountFrom = dateOf(rows.front().at(2));
    t.discountTo = dateOf(rows.front().at(3));
    return t;
}

double ItemOrderCost(db::Database app, const QString &plulinkid)
{
    return db::scalar(app, "SELECT M_ORDERCOST FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toDouble();
}

// nullopt means the currency has no exchange row; PriceForSupplier turns that into an exception
// instead of pricing with made-up rates.
std::optional<Rates> ReadRates(db::Database app, const QString &currency)
{
    const std::vector<db::Row> rows =
        db::rows(app, "SELECT M_FOREIGN, M_LOCAL FROM MAS_EXCHANGE WHERE M_CODE = ?", {currency});
    if (rows.empty())
        return std::nullopt;
    return Rates{rows.front().at(0).toDouble(), rows.front().at(1).toDouble()};
}

// The invoice number starts blank and the commit flag at "F"; beforePostingLines later fills the
// number if it is still blank and sets the flag to match what posting does.
std::vector<std::pair<QString, QVariant>> PurchaseHooks::newHeaderDefaults() const
{
    const QDate today = QDate::currentDate();
    return {{"S_SETTLE", "N"},
            {"S_INVOICENO", ""},
            {"S_SHIPDATE", documents::DayOf(today.addDays(settings.shipDays))},
            {"S_VALIDDATE", documents::DayOf(today.addDays(settings.validDays))},
            {"S_NETTOTAL", 0.0},
            {"S_COSTDISC", 0.0},
            {"S_COSTTTLDISC", 0.0},
            {"S_COSTNETTTL", 0.0},
            {"S_SALESPERSON", CurrentSession().UserCode()},
            {"S_COMMIT_ADDED", "F"}};
}

// These are the names lineRules looks up with column(), so the two have to change together.
QStringList PurchaseHooks::lineRuleColumns() const
{
    return {"S_COSTDISC", "S_COSTTOTAL", "S_LOCALCOST", "S_LOCALCOSTDISC", "S_LOCALCOSTTOTAL", "S_CURRENCY",
            "S_FOREIGN", "S_LOCAL", "S_RECVUNIT", "S_SENTQTY", "S_DUEQTY", "S_GST_PCN_I", "S_TOTAL"};
}

// The refusals come first, so a refused line is left unchanged. After that the figures are
// gathered into f, falling back to computed values where the line has none, the supplier's
// discount is applied to a line not yet derived, and the results are written back into the line.
QString PurchaseHooks::lineRules(const documents::LedgerHeader &header, documents::LineInput &line)
{
    const Rounding &r = settings.rounding;
    const QString outOfRange = OrderQtyRefusal(line.plucode, line.qty);
    if (!outOfRange.isEmpty())
        return outOfRange;
    const QString overMax = LineMaxLevelRefusal(header.storeFrom, line.plulinkid, line.qty);
    if (!overMax.isEmpty())
        return overMax;
    const std::vector<db::Row> h = db::rows(stk,
                                            "SELECT S_SHIPDATE, S_VALIDDATE, S_INVOICENO FROM STK_MLEDGER"
                                            " WHERE S_ID = ?",
                                            {header.id});
    // The line takes over the header's two dates as its S_ETD and S_ETA, but its own invoice
    // number is replaced only when the header has one.
    if (!h.empty()) {
        set(line, "S_ETD", h.front().at(0));
        set(line, "S_ETA", h.front().at(1));
        if (!h.front().at(2).toString().trimmed().isEmpty())
            set(line, "S_INVOICENO", h.front().at(2).toString().trimmed());
    }
    set(line, "S_SUPPLIER", header.supplier);

    LineFigures f;
    f.qty = line.qty;
    f.cost = line.cost;
    f.costDisc = column(line, "S_COSTDISC").toDouble();
    const QVariant typedTotal = column(line, "S_COSTTOTAL");
    // A total already on the line is kept as it is. Otherwise 10 units at 2.50 with a discount of
    // 1.00 give 10 * 2.50 - 1.00 = 24.00.
    f.costTotal = typedTotal.isNull() ? r.cost(f.qty * f.cost - f.costDisc) : typedTotal.toDouble();
    const QVariant localCost = column(line, "S_LOCALCOST");
    // Missing local figures start equal to the order-currency ones. This has to happen before the
    // discount step below, which works on f as a whole.
    f.localCost = localCost.isNull() ? f.cost : localCost.toDouble();
    f.localCostDisc = column(line, "S_LOCALCOSTDISC").isNull() ? f.costDisc : column(line, "S_LOCALCOSTDISC").toDouble();
    f.localCostTotal =
        column(line, "S_LOCALCOSTTOTAL").isNull() ? f.costTotal : column(line, "S_LOCALCOSTTOTAL").toDouble();
    f.foreign = column(line, "S_FOREIGN").toDouble();
    f.local = column(line, "S_LOCAL").toDouble();
    const QVariant recv = column(line, "S_RECVUNIT");
    // a line that comes without its rate has never been derived
    f.recvUnit = recv.isNull() ? -1 : recv.toDouble();
    const bool inCurrency = !column(line, "S_CURRENCY").toString().trimmed().isEmpty() ||
                            !header.currency.trimmed().isEmpty();
    // A stored rate marks the line as derived, so passing through here again does not apply the
    // supplier's discount a second time. The due quantity is likewise filled only on this first
    // pass and only if absent: 10 ordered with 4 sent leaves 6.
    if (f.recvUnit == -1) {
        const std::optional<SupplierLink> link = ReadSupplierLink(app, header.supplier, line.plulinkid);
        const SupplierTerms terms = ReadSupplierTerms(app, header.supplier);
        ApplyDiscountRate(f, DiscountRate(link, terms, terms.discount, documents::DayOf(header.date)), inCurrency, r);
        const QVariant due = column(line, "S_DUEQTY");
        if (due.isNull())
            set(line, "S_DUEQTY", r.qty(line.qty - column(line, "S_SENTQTY").toDouble()));
    }
    // The tax is taken from f.costTotal after the discount step, since that step may change the
    // figures; moving this up would tax the total as it was before.
    const InputTax tax = InputTaxOf(f.costTotal, column(line, "S_GST_PCN_I").toDouble(), r);
    set(line, "S_COSTDISC", f.costDisc);
    set(line, "S_COSTTOTAL", f.costTotal);
    set(line, "S_LOCALCOST", f.localCost);
    set(line, "S_LOCALCOSTDISC", f.localCostDisc);
    set(line, "S_LOCALCOSTTOTAL", f.localCostTotal);
    set(line, "S_RECVUNIT", f.recvUnit);
    set(line, "S_GST_AMT_I", tax.amount);
    set(line, "S_GST_TAX_I", tax.tax);
    set(line, "S_GST_COST", tax.costWithTax);
    if (column(line, "S_TOTAL").isNull())
        set(line, "S_TOTAL", r.price(line.qty * line.price));
    return QString();
}

// Reaching the maximum is allowed and only going past it is refused: with a maximum of 100 and a
// balance of 80, a quantity of 20 passes and 21 does not.
QString PurchaseHooks::LineMaxLevelRefusal(const QString &store, const QString &plulinkid, double qty) const
{
    if (!settings.notAllowMoreThanMaxLevel || settings.handheldImport)
        return QString();
    const double max = db::scalar(app, "SELECT M_MAXLEVEL FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toDouble();
    const double balance = stock::Balance(stk, store.trimmed(), plulinkid);
    return qty + balance > max ? MaxLevelText(balance, max) : QString();
}

// Goes through the stored lines in sequence order and returns the text for the first one over its
// maximum. An item the master no longer has counts as having a maximum of 0. Handheld import does
// not switch this check off, as it does for the single-line one.
QString PurchaseHooks::MaxLevelRefusal(const QString &id, const QString &store) const
{
    for (const db::Row &l : db::rows(stk, "SELECT S_PLUCODE, S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ?"
                                          " ORDER BY S_SEQNO",
                                     {id})) {
        const std::vector<db::Row> item =
            db::rows(app, "SELECT M_MAXLEVEL, M_DESC FROM MAS_STOCK WHERE M_PLULINKID = ?", {l.at(1)});
        const double max = item.empty() ? 0 : item.front().at(0).toDouble();
        const double balance = stock::Balance(stk, store.trimmed(), l.at(1).toString());
        if (l.at(2).toDouble() + balance > max)
            return MaxLevelPostingText(l.at(0).toString(), item.empty() ? QString() : item.front().at(1).toString(),
                                       balance, max);
    }
    return QString();
}

// Only one refusal is shown, the read-only one taking precedence over the level check and that
// over the missing supplier. The level check queries each line, so it is skipped when the
// installation is read-only.
bool PurchaseHooks::checkBeforePosting(const documents::LedgerHeader &header, db::Database)
{
    QString refusal;
    if (settings.readOnly)
        refusal = ReadOnlyText;
    else if (settings.notAllowMoreThanMaxLevel)
        refusal = MaxLevelRefusal(header.id, header.storeFrom);
    if (refusal.isEmpty() && header.supplier.trimmed().isEmpty())
        refusal = SupplierEmptyText;
    if (refusal.isEmpty())
        return true;
    ui::showError(refusal);
    return false;
}

void PurchaseHooks::beforePostingLines(documents::PostingContext &context, bool posts)
{
    documents::LedgerHeader &h = context.header;
    QStringList sets;
    QVariantList values;
    // When the document date is replaced, the two dates are counted again from the posting day,
    // keeping the same day offsets that newHeaderDefaults used. This applies whether or not the
    // call posts.
    if (settings.replaceDocDate && settings.autoEffectValidShippingDate) {
        sets << "S_SHIPDATE = ?" << "S_VALIDDATE = ?";
        values << documents::DayOf(context.today.addDays(settings.shipDays))
               << documents::DayOf(context.today.addDays(settings.validDays));
    }
    if (posts) {
        // The snapshot is cleared before it is filled, so sequence numbers of a previous order
        // cannot linger in it. Its local cost and item texts are what postLine later writes to the
        // masters.
        t_postingId = h.id;
        t_own.clear();
        for (const db::Row &r : db::rows(context.stk,
                                         "SELECT S_SEQNO, S_CONTAINERDESC, S_STOCKNO, S_LOCALCOST FROM STK_SLEDGER"
                                         " WHERE S_ID = ?",
                                         {h.id}))
            t_own[r.at(0).toInt()] = {r.at(1).toString().trimmed(), r.at(2).toString().trimmed(), r.at(3).toDouble()};
        // A blank invoice number is made from store and order number, such as "01-123" for store
        // 01 and order 123. As h refers to the context's own header, later steps of the posting
        // see the new number too.
        if (h.invoiceNo.trimmed().isEmpty())
            h.invoiceNo = h.storeFrom.trimmed() + "-" + h.refNo.trimmed();
        sets << "S_INVOICENO = ?" << "S_COMMIT_ADDED = ?";
        // The flag records the same setting that postLine tests before adding to the commitments,
        // so the order shows whether its quantities were added.
        values << h.invoiceNo << (settings.commitsOnPosting() ? "T" : "F");
    }
    if (sets.isEmpty())
        return;
    values << h.id;
    db::exec(context.stk, "UPDATE STK_MLEDGER SET " + sets.join(", ") + " WHERE S_ID = ?", values);
}

void PurchaseHooks::postLine(documents::PostingContext &context, const documents::LedgerLine &line)
{
    OwnColumns own;
    // Without a snapshot for this order and line, the same three columns are read directly; if
    // that finds nothing either, the texts stay empty and the local cost 0.
    if (t_postingId == context.header.id && t_own.count(line.seqNo)) {
        own = t_own.at(line.seqNo);
    } else {
        const std::vector<db::Row> mine =
            db::rows(context.stk,
                     "SELECT S_CONTAINERDESC, S_STOCKNO, S_LOCALCOST FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?",
                     {context.header.id, line.seqNo});
        if (!mine.empty())
            own = {mine.front().at(0).toString().trimmed(), mine.front().at(1).toString().trimmed(),
                   mine.front().at(2).toDouble()};
    }
    const double cost = line.cost;
    // the item: container and stock number as ordered, the order date
    // cleared, the order cost replaced when so set (an item the master no
    // longer has is left alone)
    {
        // The statement grows with the settings, and each added column appends its value at the
        // same moment, because the placeholders are matched by position. An empty container or
        // stock number adds nothing, so the item keeps the one it has.
        QString sql = QStringLiteral("UPDATE MAS_STOCK SET M_ORDERDATE = NULL, M_UPDATE = ?");
        QVariantList values{QDateTime::currentDateTime()};
        if (!own.containerDesc.isEmpty()) {
            sql += ", M_CONTAINERDESC = ?";
            values << own.containerDesc;
        }
        if (!own.stockNo.isEmpty()) {
            sql += ", M_STOCKNO = ?";
            values << own.stockNo;
        }
        if (settings.replaceOrderCost) {
            sql += ", M_ORDERCOST = ?";
            values << cost;
        }
        values << line.plulinkid;
        db::exec(context.app, sql + " WHERE M_PLULINKID = ?", values);
    }
    // This has to stay after the item update above: the callback reads the order cost back from
    // the master, and running it earlier would pick up the cost from before a replacement.
    if (settings.commitsOnPosting()) {
        // a new balance row starts at the item's order cost (as this posting left it)
        stock::AddCommitIn(context.stk, {context.header.storeFrom.trimmed(), line.plucode, line.linkcode, line.plulinkid},
                           line.qty, [&] { return ItemOrderCost(context.app, line.plulinkid); });
    }
    const QString supplier = context.header.supplier.trimmed();
    if (supplier.isEmpty())
        return;
    // With replacement on, an update that touches no row means there is no link yet, and control
    // falls through to the insert. With it off, an existing link is left untouched. The inserted
    // link gets a second cost dated 2050 and a special period that begins and ends in 1980, which
    // keeps both out of use.
    if (settings.replaceSupplierOrderCost) {
        if (db::exec(context.app,
                     "UPDATE MAS_STOCK_SUPP SET M_ORDERCOST = ?, M_CURRENCY_AMT = ? WHERE M_SUPPLIER = ? AND M_PLULINKID = ?",
                     {cost, own.localCost, supplier, line.plulinkid}) > 0)
            return;
    } else if (db::exists(context.app, "SELECT 1 FROM MAS_STOCK_SUPP WHERE M_SUPPLIER = ? AND M_PLULINKID = ?",
                          {supplier, line.plulinkid})) {
        return;
    }
    // a new link: neither its second cost nor its special cost applies
    // until the user sets their dates
    db::exec(context.app,
             "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_CS_ROW, M_CS_COL,"
             " M_ORDERCOST, M_ORDERCOST2, M_COSTDATE2, M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_COUNTRY, M_CURRENCY,"
             " M_CURRENCY_AMT)"
             " SELECT ?, ?, ?, ?, COALESCE((SELECT M_CS_ROW FROM MAS_STOCK WHERE M_PLULINKID = ?), 0),"
             " COALESCE((SELECT M_CS_COL FROM MAS_STOCK WHERE M_PLULINKID = ?), 0), ?, 0, ?, 0, ?, ?, '', '', ?"
             " FROM RDB$DATABASE",
             {line.plucode, line.linkcode, line.plulinkid, supplier, line.plulinkid, line.plulinkid, cost,
              QDateTime(QDate(2050, 1, 1), QTime()), QDateTime(QDate(1980, 1, 1), QTime()),
              QDateTime(QDate(1980, 1, 1), QTime()), own.localCost});
}

// Recomputes the header from the lines instead of adjusting it by differences, so running it twice
// gives the same result.
void PurchaseHooks::updateTotals(const QString &id, db::Database db)
{
    const Rounding &r = settings.rounding;
    const std::vector<db::Row> sums = db::rows(
        db,
        "SELECT SUM(S_COSTTOTAL), SUM(S_COSTDISC), SUM(S_TOTAL), SUM(S_QTY), SUM(S_GST_TAX_I), SUM(S_LOCALCOSTTOTAL)"
        " FROM STK_SLEDGER WHERE S_ID = ? AND (S_STATUS IS NULL OR S_STATUS <> 'T')",
        {id});
    // An aggregate without GROUP BY returns one row even for an order with no lines; its sums are
    // then NULL and read as 0.
    const db::Row &s = sums.front();
    // the sixteen tax-group sums count every line, trashed ones too
    QStringList groups;
    QVariantList values;
    // The cost total includes input tax, and the header's own discount is read back and taken off
    // it: lines of 100 with tax of 6 and a discount of 10 give a total of 106 and a net of 96.
    const double costTotal = r.cost(s.at(0).toDouble() + s.at(4).toDouble());
    const double disc = db::scalar(db, "SELECT S_COSTTTLDISC FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble();
    values << costTotal << r.cost(s.at(1).toDouble()) << r.cost(costTotal - disc) << r.price(s.at(2).toDouble())
           << r.price(s.at(2).toDouble()) << r.qty(s.at(3).toDouble()) << r.price(s.at(5).toDouble());
    const std::vector<db::Row> taxes = db::rows(
        db,
        "SELECT S_GST_TYPE_O, SUM(S_GST_AMT_O), SUM(S_GST_TAX_O), S_GST_TYPE_I, SUM(S_GST_AMT_I), SUM(S_GST_TAX_I)"
        " FROM STK_SLEDGER WHERE S_ID = ? GROUP BY S_GST_TYPE_O, S_GST_TYPE_I",
        {id});
    const QStringList kinds{"S", "Z", "E", "O"};
    // Rows are grouped by the pair of output and input types, so one type can turn up in several
    // rows: the pairs S/S and S/Z both add to the output sums of S. Hence the sums accumulate, and
    // types outside the four kinds are left out.
    std::map<QString, double> group;
    for (const db::Row &t : taxes) {
        const QString o = t.at(0).toString().trimmed(), i = t.at(3).toString().trimmed();
        if (kinds.contains(o)) {
            group["S_GST_AMT_" + o + "_O"] += t.at(1).toDouble();
            group["S_GST_TAX_" + o + "_O"] += t.at(2).toDouble();
        }
        if (kinds.contains(i)) {
            group["S_GST_AMT_" + i + "_I"] += t.at(4).toDouble();
            group["S_GST_TAX_" + i + "_I"] += t.at(5).toDouble();
        }
    }
    // Each name and its value are appended together to keep the placeholders in step. A group no
    // line belongs to reads as 0 from the map, which clears a figure left from before.
    for (const QString &side : {QString("O"), QString("I")})
        for (const QString &k : kinds)
            for (const QString &what : {QString("AMT"), QString("TAX")}) {
                const QString name = "S_GST_" + what + "_" + k + "_" + side;
                groups << name + " = ?";
                values << r.amount(group[name]);
            }
    values << id;
    db::exec(db,
             "UPDATE STK_MLEDGER SET S_COSTTOTAL = ?, S_COSTDISC = ?, S_COSTNETTTL = ?, S_NETTOTAL = ?, S_TOTAL = ?,"
             " S_QTY = ?, S_LOCALCOSTTOTAL = ?, " + groups.join(", ") + " WHERE S_ID = ?",
             values);
}

// The steps depend on each other: the cost rule decides the currency, the currency decides the
// rates, and the line's figures need both. No currency means no rates and no lookup, while a
// currency without an exchange row throws std::runtime_error, so callers must be ready for it.
PricedLine PriceForSupplier(db::Database app, const documents::LedgerHeader &header, const QString &plulinkid,
                            double itemOrderCost, double qty, const PurchaseSettings &settings)
{
    PricedLine p;
    p.price = OrderCostRule(itemOrderCost, ReadSupplierLink(app, header.supplier, plulinkid),
                            ReadSupplierTerms(app, header.supplier), documents::DayOf(header.date), header.local,
                            header.foreign, settings.rounding);
    if (!p.price.currency.isEmpty()) {
        p.rates = ReadRates(app, p.price.currency);
        if (!p.rates)
            throw std::runtime_error((UnknownCurrencyText + p.price.currency).toStdString());
    }
    p.figures = NewLineCosts(p.price, qty, p.rates, settings.alwaysGeneralOrderCost, itemOrderCost, settings.rounding);
    return p;
}

// The currency is written only when rates were found for it, and is blank otherwise.
std::vector<std::pair<QString, QVariant>> PricedLine::costColumns() const
{
    const LineFigures &f = figures;
    return {{"S_COST", f.cost},
            {"S_COSTDISC", f.costDisc},
            {"S_COSTTOTAL", f.costTotal},
            {"S_LOCALCOST", f.localCost},
            {"S_LOCALCOSTDISC", f.localCostDisc},
            {"S_LOCALCOSTTOTAL", f.localCostTotal},
            {"S_CURRENCY", rates ? price.currency : QString()},
            {"S_FOREIGN", f.foreign},
            {"S_LOCAL", f.local}};
}

// Works from the item's present order cost and the supplier's terms, ignoring the costs now on the
// line. It only returns the new column values and saves nothing itself.
std::vector<std::pair<QString, QVariant>> PurchaseHooks::repriceLine(const documents::LedgerHeader &header,
                                                                    const documents::LedgerLine &line,
                                                                    db::Database appDb)
{
    const Rounding &r = settings.rounding;
    const PricedLine priced =
        PriceForSupplier(appDb, header, line.plulinkid, ItemOrderCost(appDb, line.plulinkid), line.qty, settings);
    // The tax percentage is not part of the pricing, so the one stored on the line is kept and
    // applied to the new total.
    const InputTax tax = InputTaxOf(
        priced.figures.costTotal,
        db::scalar(stk, "SELECT S_GST_PCN_I FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {header.id, line.seqNo})
            .toDouble(),
        r);
    // The discount is stored as a fraction, 5 percent becoming 0.05. Having a rate on the line
    // also tells lineRules that its costs are already derived.
    std::vector<std::pair<QString, QVariant>> values = priced.costColumns();
    values.insert(values.end(), {{"S_SUPPLIER", header.supplier},
                                 {"S_RECVUNIT", r.unitCost(priced.price.discount / 100)},
                                 {"S_GST_AMT_I", tax.amount},
                                 {"S_GST_TAX_I", tax.tax},
                                 {"S_GST_COST", tax.costWithTax}});
    return values;
}

} // namespace purchasing
