/*
 * Computes the money side of the sales documents: line tax, foreign-currency amounts, header
 * totals and the figures shown beside them. SalesHeader, SalesLine and TaxCodes are read from the
 * database into plain structs, and the tax and currency functions then change the line in memory
 * only. UpdateSalesTotals instead works in SQL, summing the stored lines and writing the header,
 * so changed lines must be stored before it runs. The SalesDifferences row decides which rounding
 * and which tax rules apply. The remaining functions derive display values and write nothing.
 */
#include "SalesMoney.h"

#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QLocale>

namespace sales {

namespace {
// Same digits as amtGeneral but with the price rounding settings. The two can differ in the last
// digit when the settings differ, so they are not interchangeable.
double amtPrice(double v) { return RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, v); }
double amtGeneral(double v) { return RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double costGeneral(double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double qtyGeneral(double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
// Display figures always round to nearest, whatever rounding the program is set to.
double byDefault(int digits, double v) { return RoundValue(digits, RoundNearest, true, v); }
QString text(const QVariant &v) { return v.toString().trimmed(); }
} // namespace

// An unknown id gives back a default header rather than an error, with its id field unfilled. NULL
// numbers read as 0, and a local of 0 makes CurrencyOnSave skip the line.
SalesHeader SalesHeader::Read(db::Database stk, const QString &id)
{
    SalesHeader h;
    const auto rows = db::rows(stk,
                               "SELECT S_ID, S_STORE_FROM, S_SUB_DOCUMENT, S_STATUS, S_SETTLE, S_CUSTOMER, S_REFNO,"
                               " S_DATE, S_INCL_GST, S_GST_NO, S_CURRENCY, S_FOREIGN, S_LOCAL"
                               " FROM STK_MLEDGER WHERE S_ID = ?",
                               {id});
    if (rows.empty())
        return h;
    const db::Row &r = rows.front();
    h.id = text(r.at(0));
    h.storeFrom = text(r.at(1));
    h.subDocument = text(r.at(2));
    h.status = text(r.at(3));
    h.settle = text(r.at(4));
    h.customer = text(r.at(5));
    h.refNo = text(r.at(6));
    h.date = r.at(7).toDateTime().date();
    h.inclGst = text(r.at(8));
    // Kept untrimmed, unlike the other text fields.
    h.gstNo = r.at(9).toString();
    h.currency = text(r.at(10));
    h.foreign = r.at(11).toDouble();
    h.local = r.at(12).toDouble();
    return h;
}

// The columns to write for a line. S_ID, S_SEQNO, S_SUPPLIER and S_CUSTOMER are not among them, so
// a caller that needs those must add them itself. Free quantity and currency columns go out for a
// delivery only; for Q and S their in-memory values are dropped.
std::vector<std::pair<QString, QVariant>> SalesLine::values(const SalesDifferences &d) const
{
    std::vector<std::pair<QString, QVariant>> v{
        {"S_PLUCODE", plucode},       {"S_LINKCODE", linkcode},     {"S_PLULINKID", plulinkid},
        {"S_BARCODE", barcode},       {"S_QTY", qty},               {"S_PRICE", price},
        {"S_DISCOUNT", discount},     {"S_TOTAL", total},           {"S_COST", cost},
        {"S_COSTTOTAL", costTotal},   {"S_SENTQTY", sentQty},       {"S_DUEQTY", dueQty},
        {"S_REASON", reason},         {"S_SEQNO_CALL", seqNoCall},  {"S_GST_CODE_O", gstCodeO},
        {"S_GST_TRANS_O", gstTransO}, {"S_GST_TYPE_O", gstTypeO},   {"S_GST_PCN_O", gstPcnO},
        {"S_GST_AMT_O", gstAmtO},     {"S_GST_TAX_O", gstTaxO},     {"S_GST_PRICE", gstPrice},
        {"S_GST_CODE_I", gstCodeI},   {"S_GST_TRANS_I", gstTransI}, {"S_GST_TYPE_I", gstTypeI},
        {"S_GST_PCN_I", gstPcnI},     {"S_GST_AMT_I", gstAmtI},     {"S_GST_TAX_I", gstTaxI}};
    if (d.isDelivery) {
        v.insert(v.end(), {{"S_FOC", foc},
                           {"S_CURRENCY", currency},
                           {"S_FOREIGN", foreign},
                           {"S_LOCAL", local},
                           {"S_LOCALCOST", localCost},
                           {"S_LOCALCOSTDISC", localCostDisc},
                           {"S_LOCALCOSTTOTAL", localCostTotal}});
    }
    return v;
}

// With locked set, the select ends in WITH LOCK, which holds the row against other writers until
// the transaction ends. A missing line comes back as a default SalesLine.
SalesLine SalesLine::Read(db::Database stk, const QString &id, int seqNo, bool locked)
{
    SalesLine l;
    const auto rows = db::rows(
        stk,
        "SELECT S_SEQNO, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BARCODE, S_QTY, S_PRICE, S_DISCOUNT, S_TOTAL, S_COST,"
        " S_COSTTOTAL, S_SENTQTY, S_DUEQTY, S_FOC, S_SUPPLIER, S_REASON, S_SEQNO_CALL, S_GST_CODE_O, S_GST_TRANS_O,"
        " S_GST_TYPE_O, S_GST_CODE_I, S_GST_TRANS_I, S_GST_TYPE_I, S_GST_PCN_O, S_GST_AMT_O, S_GST_TAX_O,"
        " S_GST_PRICE, S_GST_PCN_I, S_GST_AMT_I, S_GST_TAX_I, S_CURRENCY, S_FOREIGN, S_LOCAL, S_LOCALCOST,"
        " S_LOCALCOSTDISC, S_LOCALCOSTTOTAL FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?" +
            QString(locked ? " WITH LOCK" : ""),
        {id, seqNo});
    if (rows.empty())
        return l;
    const db::Row &r = rows.front();
    // The index walks the columns in the order of the select, and the pointer lists below follow
    // the same order. A column added to the select needs its read at the same place, otherwise
    // every later field takes its neighbour's value.
    int i = 0;
    l.seqNo = r.at(i++).toInt();
    l.plucode = text(r.at(i++));
    l.linkcode = text(r.at(i++));
    l.plulinkid = text(r.at(i++));
    l.barcode = text(r.at(i++));
    for (double *f : {&l.qty, &l.price, &l.discount, &l.total, &l.cost, &l.costTotal, &l.sentQty, &l.dueQty, &l.foc})
        *f = r.at(i++).toDouble();
    l.supplier = text(r.at(i++));
    l.reason = r.at(i++).toString();
    l.seqNoCall = r.at(i++).toInt();
    for (QString *s : {&l.gstCodeO, &l.gstTransO, &l.gstTypeO, &l.gstCodeI, &l.gstTransI, &l.gstTypeI})
        *s = text(r.at(i++));
    for (double *f : {&l.gstPcnO, &l.gstAmtO, &l.gstTaxO, &l.gstPrice, &l.gstPcnI, &l.gstAmtI, &l.gstTaxI})
        *f = r.at(i++).toDouble();
    l.currency = text(r.at(i++));
    for (double *f : {&l.foreign, &l.local, &l.localCost, &l.localCostDisc, &l.localCostTotal})
        *f = r.at(i++).toDouble();
    return l;
}

// Loads the active codes into two maps keyed by symbol, one for output and one for input tax. An
// inactive code is therefore simply not found, and the tax functions leave the fields that depend
// on it as they were.
TaxCodes TaxCodes::Read(db::Database app)
{
    TaxCodes t;
    for (const db::Row &r : db::rows(app, "SELECT M_TAX_SYMBOL, M_RATE, M_TAX_GROUP, M_TAX_TRANSACTION FROM MAS_TAX"
                                          " WHERE M_TAX_SYSTEM = '1' AND M_ACTIVE = 'T'"
                                          " AND M_TAX_TRANSACTION IN ('O', 'I')"))
        (text(r.at(3)) == "O" ? t.output : t.input)[text(r.at(0))] = {r.at(1).toDouble(), text(r.at(2))};
    return t;
}

// Fills in the codes, rates and first amounts of a line. The total must already be set, and for a
// delivery also cost, quantity and cost total. Tax is added on top here without looking at the
// header's inclusive flag; TaxOnSave is the one that splits an inclusive total.
void TaxOnEntry(const SalesDifferences &d, bool showGst, const SalesHeader &header, const TaxSource &item,
                const TaxSource &customer, const TaxCodes &taxes, SalesLine &line)
{
    // Quotations and orders take their codes from the item alone. A total of 100 at 6 percent
    // gives tax 6 and price 106, in cost digits.
    if (!d.taxNeedsNumber) {
        if (!showGst)
            return;
        line.gstCodeO = item.codeO;
        line.gstTransO = item.transO;
        line.gstTypeO = item.typeO;
        line.gstCodeI = item.codeI;
        const auto o = taxes.output.find(line.gstCodeO);
        if (o != taxes.output.end()) {
            line.gstAmtO = line.total;
            line.gstPcnO = o->second.rate;
            line.gstTaxO = costGeneral(line.total * o->second.rate / 100);
        }
        // Outside the branch on purpose: with an unknown code on a fresh line the tax is 0 and the
        // price equals the total.
        line.gstPrice = costGeneral(line.total + line.gstTaxO);
        return;
    }
    // Clearing the rate alone is enough here, because TaxOnSave leaves the line alone under the
    // same condition.
    if (!showGst || !header.hasTaxNumber()) {
        line.gstPcnO = 0;
        return;
    }
    // The customer's codes replace the item's as a set, decided by the output code only; the two
    // sources are never mixed within a line.
    const TaxSource &src = customer.codeO.isEmpty() ? item : customer;
    line.gstCodeO = src.codeO;
    line.gstTransO = src.transO;
    line.gstTypeO = src.typeO;
    line.gstCodeI = src.codeI;
    line.gstTransI = src.transI;
    line.gstTypeI = src.typeI;
    const auto o = taxes.output.find(line.gstCodeO);
    if (o != taxes.output.end()) {
        line.gstAmtO = line.total;
        line.gstPcnO = o->second.rate;
        line.gstTaxO = amtGeneral(line.total * o->second.rate / 100);
    }
    const auto i = taxes.input.find(line.gstCodeI);
    if (i != taxes.input.end()) {
        // The taxable amount comes from cost times quantity, the tax from the cost total, so both
        // have to be up to date before the call.
        line.gstAmtI = costGeneral(line.cost * line.qty);
        line.gstPcnI = i->second.rate;
        line.gstTaxI = amtGeneral(line.costTotal * i->second.rate / 100);
    }
    line.gstPrice = amtGeneral(line.total + line.gstTaxO);
}

// Recomputes the amounts from the line's total and its own stored output rate, so a later change
// of the rate in the tax table does not alter the output tax of an existing line. The input rate,
// by contrast, is taken from the table again.
void TaxOnSave(const SalesDifferences &d, bool showGst, const SalesHeader &header, const TaxCodes &taxes,
               SalesLine &line)
{
    // A delivery line without tax is left untouched; Q and S lines go on, and a rate of 0 gives
    // them tax 0 and a price equal to the total.
    if (d.taxNeedsNumber && (!showGst || !header.hasTaxNumber()))
        return;
    if (!header.inclusive()) {
        const auto round = [&](double v) { return d.lineTaxInCost ? costGeneral(v) : amtGeneral(v); };
        line.gstAmtO = round(line.total);
        line.gstTaxO = round(line.total * line.gstPcnO / 100);
        line.gstPrice = round(line.total + line.gstTaxO);
    } else {
        // The total already holds the tax: 106 at 6 percent gives net 100 and tax 6. Both figures
        // are rounded from the unrounded net, so 10.00 at 6 percent splits into 9.43 and 0.57 when
        // two digits are kept.
        const double net = line.total / ((100 + line.gstPcnO) / 100);
        line.gstAmtO = amtGeneral(net);
        line.gstTaxO = amtGeneral(line.total - net);
        line.gstPrice = line.total;
    }
    if (d.taxNeedsNumber) {
        const auto i = taxes.input.find(line.gstCodeI);
        if (i != taxes.input.end()) {
            line.gstAmtI = costGeneral(line.cost * line.qty);
            line.gstPcnI = i->second.rate;
            line.gstTaxI = amtGeneral(line.costTotal * i->second.rate / 100);
        }
    }
}

void CurrencyOnSave(const SalesHeader &header, SalesLine &line)
{
    // Guards the divisions below. The currency fields of the line then keep whatever they held.
    if (header.local == 0)
        return;
    line.currency = header.currency;
    line.foreign = header.foreign;
    line.local = header.local;
    line.localCostDisc = amtPrice(header.foreign * (line.discount / header.local));
    // Price divided by local, times foreign: a price of 10 with foreign 1 and local 4 becomes
    // 2.50.
    line.localCost = amtPrice(header.foreign * (line.price / header.local));
    // A converted price that rounds to 0, a price of 0 included, is raised to 0.01. This has to
    // come before the total, which uses the raised value.
    if (line.localCost == 0)
        line.localCost = 0.01;
    line.localCostTotal = amtPrice(line.qty * (line.localCost - line.localCostDisc));
}

// Yields 16 header columns, from S_GST_AMT_S_O and S_GST_TAX_S_O on to S_GST_TAX_O_I. The order is
// a contract: SumTotalSql and UpdateSalesTotals both walk this list and match its entries by
// position.
QStringList TaxSumColumns()
{
    QStringList columns;
    for (const char *side : {"O", "I"})
        for (const char *group : {"S", "Z", "E", "O"})
            for (const char *what : {"AMT", "TAX"})
                columns << QStringLiteral("S_GST_%1_%2_%3").arg(what, group, side);
    return columns;
}

// The nine plain sums take result positions 0 to 8 and the group sums follow from 9.
// UpdateSalesTotals reads them by number, so a new plain sum shifts every group sum and its offset
// must move too.
QString SumTotalSql()
{
    // One pass over the lines: the group sums are sums of CASE expressions,
    // never a sub-select per column.
    QStringList sums{"SUM(S_TOTAL)", "SUM(S_DISCOUNT)", "SUM(S_QTY)", "SUM(S_COSTTOTAL)", "SUM(S_GST_AMT_O)",
                     "SUM(S_GST_TAX_O)", "SUM(S_GST_AMT_I)", "SUM(S_GST_TAX_I)", "SUM(S_LOCALCOSTTOTAL)"};
    for (const QString &column : TaxSumColumns()) {
        // Cuts the name apart by fixed positions: S_GST_AMT_Z_O gives AMT, Z and O, and so sums
        // S_GST_AMT_O over the lines whose S_GST_TYPE_O is Z. A change to the name pattern has to
        // be made here as well.
        const QString what = column.mid(6, 3), group = column.mid(10, 1), side = column.right(1);
        sums << QStringLiteral("SUM(CASE WHEN S_GST_TYPE_%3 = '%2' THEN S_GST_%1_%3 END)").arg(what, group, side);
    }
    return "SELECT " + sums.join(", ") + " FROM STK_SLEDGER WHERE S_ID = ?";
}

void UpdateSalesTotals(const SalesDifferences &d, double taxRate, db::Database stk, const QString &id)
{
    static const QString sql = SumTotalSql();
    // An aggregate without GROUP BY returns one row even for a document with no lines, so front()
    // has something to return.
    const db::Row sums = db::rows(stk, sql, {id}).front();
    const auto sum = [&](int i) { return sums.at(i).toDouble(); };   // an empty sum reads as 0
    const auto header = db::rows(stk, "SELECT S_INCL_GST, S_TOTALDISC, S_ROUNDING FROM STK_MLEDGER WHERE S_ID = ?",
                                 {id});
    if (header.empty())
        return;
    const bool inclusive = text(header.front().at(0)) == "T";
    const double totalDisc = header.front().at(1).toDouble(), rounding = header.front().at(2).toDouble();
    // Exclusive lines need their output tax added, inclusive ones already contain it. Lines of 100
    // with tax 6, a discount of 10 and a rounding of 0.04 give total 106 and net 96.04; as an
    // inclusive document they give 100 and 90.04.
    const double total = amtPrice(inclusive ? sum(0) : sum(0) + sum(5));
    const double net = d.netTotalPriceRounding ? amtPrice(total - totalDisc + rounding)
                                               : amtGeneral(total - totalDisc + rounding);
    const double cost = costGeneral(sum(3));
    // Placeholders are bound by position, so each column added to sets needs its value added to
    // values at the same point, and the id goes in last for the WHERE.
    QStringList sets{"S_TOTAL = ?", "S_DISCOUNT = ?", "S_NETTOTAL = ?", "S_QTY = ?", "S_COSTTOTAL = ?",
                     "S_COSTNETTTL = ?"};
    QVariantList values{total, amtGeneral(sum(1)), net, qtyGeneral(sum(2)), cost, cost};
    if (d.headerTaxRate) {
        sets << "S_TAXABLE = ?" << "S_TAXAMT = ?" << "S_LOCALCOSTTOTAL = ?";
        values << total << amtPrice(total * (taxRate / 100)) << amtPrice(sum(8));
    }
    const QStringList taxColumns = TaxSumColumns();
    for (int i = 0; i < taxColumns.size(); ++i) {
        sets << taxColumns.at(i) + " = ?";
        values << amtGeneral(sum(9 + i));
    }
    values << id;
    db::exec(stk, "UPDATE STK_MLEDGER SET " + sets.join(", ") + " WHERE S_ID = ?", values);
}

// A quotation measures profit from the net total, the others from the output amount before tax.
// Output 100 against cost 60 gives 40.
double HeaderProfit(const SalesDifferences &d, const HeaderFigures &h)
{
    return byDefault(CosRoundDigits, (d.profitFromOutput ? h.gstAmtO : h.netTotal) - h.costNetTotal);
}

double HeaderPercentage(const HeaderFigures &h)
{
    // The second test keeps the division from meeting zero, as with a discount of 10 and a net
    // total of -10. Otherwise a discount of 10 and a net of 90 give 10 percent.
    if (h.totalDisc == 0 || h.totalDisc + h.netTotal == 0)
        return 0;
    return byDefault(RatRoundDigits, h.totalDisc / (h.totalDisc + h.netTotal) * 100);
}

double NetBalance(const HeaderFigures &h)
{
    return byDefault(AmtRoundDigits, h.netTotal - h.deposit);
}

// An unknown code gives an empty text. L means packing here but a lock in StatusText, so the two
// maps cannot be merged.
QString PackStatus(const QString &settle)
{
    static const std::map<QString, QString> texts{{"N", "<NEW>"}, {"R", "Ready"}, {"L", "Packing"}, {"C", "Completed"}};
    const auto it = texts.find(settle.trimmed());
    return it == texts.end() ? QString() : it->second;
}

QString StatusText(const QString &status)
{
    static const std::map<QString, QString> texts{{"H", "Hold"}, {"P", "Post"}, {"T", "Trash"}, {"L", "Lock"}};
    const auto it = texts.find(status.trimmed());
    return it == texts.end() ? QString() : it->second;
}

// Formats by the number of places in the picture: "#,##0.00" has its point two places before the
// end and turns 1234.5 into "1,234.50", while "#,##0" gives no decimals. A picture that fits
// neither form gives an empty text.
QString NetBalanceText(double value, const QString &amtPicture)
{
    // the "." k places before the end (k = 1..4) gives k decimals
    int decimals = -1;
    const qsizetype dot = amtPicture.lastIndexOf('.');
    const qsizetype k = dot < 0 ? -1 : amtPicture.size() - 1 - dot;
    if (k >= 1 && k <= 4)
        decimals = int(k);
    else if (!amtPicture.right(5).contains('.') && amtPicture.endsWith('0'))
        decimals = 0;
    if (decimals < 0)
        return QString();
    // A fixed English locale keeps the separators the same whatever the machine's regional
    // settings are.
    QLocale locale(QLocale::English);
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value, 'f', decimals);
}

// The letters are the same four groups that TaxSumColumns puts into the column names; a new group
// needs both places.
QString GroupDesc(const QString &group)
{
    static const std::map<QString, QString> texts{
        {"S", "Standard-Rated"}, {"Z", "Zero-Rated"}, {"E", "Exempted"}, {"O", "Out-Of-Scope"}};
    const auto it = texts.find(group.trimmed());
    return it == texts.end() ? QString() : it->second;
}

LineFigures LineCalc(const SalesDifferences &d, const SalesHeader &header, const SalesLine &line,
                     bool showOtherCostReceive)
{
    LineFigures f;
    // Takes the tax out only if the header is inclusive: 106 at 6 percent becomes 100, and an
    // exclusive value passes unchanged.
    const auto exclusive = [&](double v) {
        return header.inclusive() ? v / ((line.gstPcnO + 100) / 100) : v;
    };
    // A quantity of 0 would divide by zero, so these figures then keep their defaults. A line
    // discount of 5 on quantity 2 shows as 2.50 each.
    if (line.qty != 0) {
        f.netUnitPrice = byDefault(AmtRoundDigits, exclusive(line.total));
        f.itemDisc = byDefault(AmtRoundDigits, line.discount / line.qty);
    }
    if (showOtherCostReceive && line.discount != 0 && line.discount + line.total != 0)
        f.percentage = byDefault(RatRoundDigits, line.discount / (line.discount + line.total) * 100);
    // Must be set before the profit, which reuses this rounded value for a delivery. It is the
    // whole line's amount there, but the unit price for Q and S.
    f.priceExclGst = byDefault(AmtRoundDigits, exclusive(d.isDelivery ? line.total : line.price));
    // On an inclusive line of 106 at 6 percent with cost 70, a quotation shows 36 because its tax
    // stays in, and an order 30. A delivery shows 30 if the header has a tax number and 36 if not.
    double profit = 0;
    if (d.letter == "Q")
        profit = line.total - line.costTotal;
    else if (d.letter == "S")
        profit = exclusive(line.total) - line.costTotal;
    else
        profit = (header.hasTaxNumber() ? f.priceExclGst : line.total) - line.costTotal;
    f.profit = byDefault(CosRoundDigits, profit);
    return f;
}

} // namespace sales
