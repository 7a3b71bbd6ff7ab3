/*
 * Describes the quotation, the sales order and the delivery to the shared document code, and
 * supplies the rules that code calls back for. RegisterSalesKinds hands over each description
 * together with its hook object. The hooks are largely common to the three documents and branch on
 * a SalesDifferences row and on the SalesSettings read from Setup.ini. Repricing a line runs from
 * the price table through LinePrice to the tax rules, while header totals are passed on to
 * UpdateSalesTotals. Deleting lines matters only for a delivery, whose committed lines first give
 * back the stock they had reserved.
 */
#include "SalesKinds.h"
#include "platform/numbers/Numbers.h"

#include "DeliveryPacking.h"
#include "SalesHooks.h"
#include "SalesPosting.h"
#include "dlg_DeliveryPrint.h"
#include "dlg_SalesDocPrint.h"
#include "dm_Sales.h"

#include "documents/MatrixRules.h"
#include "documents/PasteRules.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/uni_Common.h"
#include "stock/StockLedger.h"

#include <QDateTime>
#include <QSet>

namespace sales {

namespace {
// The order's row starts as a copy of the quotation's, so validDate, costTotals and dueQuantities
// are on for S too, and a flag newly set on q reaches S unless it is reset there. The delivery's
// row starts from the struct's own defaults and inherits nothing from the other two.
std::vector<SalesDifferences> table()
{
    SalesDifferences q;
    q.letter = "Q";
    q.moduleClass = "TdmQuotation";
    q.sysDatabase = "CoQuotationSysDB";
    q.appDatabase = "CoQuotationAppDB";
    q.stkDatabase = "CoQuotationStkDB";
    q.validDate = true;
    q.costTotals = true;
    q.dueQuantities = true;

    SalesDifferences s = q;
    s.letter = "S";
    s.moduleClass = "TdmSalesOrder";
    s.sysDatabase = "CoSalesOrderSysDB";
    s.appDatabase = "CoSalesOrderAppDB";
    s.stkDatabase = "CoSalesOrderStkDB";
    s.refNoCall = true;
    s.shipDate = true;
    s.seqNoCall = true;
    s.netTotalPriceRounding = false;
    s.profitFromOutput = true;

    SalesDifferences d;
    d.letter = "D";
    d.moduleClass = "TdmDelivery";
    d.sysDatabase = "CoDeliverySysDB";
    d.appDatabase = "CoDeliveryAppDB";
    d.stkDatabase = "CoDeliveryStkDB";
    d.isDelivery = true;
    d.refNoCall = true;
    d.taxFields = true;
    d.salesPersonAlways = true;
    d.emptyShipTo = true;
    d.seqNoCall = true;
    d.taxNeedsNumber = true;
    d.lineTaxInCost = false;
    d.headerTaxRate = true;
    d.profitFromOutput = true;
    return {q, s, d};
}
QString text(const QVariant &v) { return v.toString().trimmed(); }
} // namespace

// The rows are built on the first call and live until the program ends, so a caller may keep the
// reference. The letter is compared exactly: "q" finds no row and throws.
const SalesDifferences &Differences(const QString &letter)
{
    static const std::vector<SalesDifferences> all = table();
    for (const SalesDifferences &d : all)
        if (d.letter == letter)
            return d;
    throw std::logic_error(("no sales document " + letter).toStdString());
}

std::vector<QString> SalesLetters() { return {"Q", "S", "D"}; }

// Setup.ini is read anew on each call, so an edited file reaches only the settings made
// afterwards; a SalesSettings already handed out keeps its values.
SalesSettings SalesSettings::FromProgram(const QString &letter)
{
    SalesSettings s;
    ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    const auto general = [&](const char *key, const QString &fallback) {
        return setup.readString("GENERAL", key, fallback).trimmed();
    };
    // Any letter other than Q and S falls through to the delivery's key.
    const char *avgKey = letter == "Q" ? "SET_AS_AVG_COST_QUOTATION"
                         : letter == "S" ? "SET_AS_AVG_COST_SALES_ORDER"
                                         : "SET_AS_AVG_COST_DELIVERY";
    const QString avg = general(avgKey, "False").toUpper();
    // This switch takes TRUE, T or 1 in either case, while the other switches tested in this
    // function count only T as on.
    s.setAsAvgCost = avg == "TRUE" || avg == "T" || avg == "1";
    s.showGst = general("SHOW_GST_ALL", "F").toUpper() == "T";
    s.inclTaxDefault = general("FORM_INCL_TAX_O", "F");
    // A missing key reads as "0" and passes without a warning. Text that is not a number also ends
    // as 0, but NumberSetting reports it.
    s.taxRate = NumberSetting("TAX_RATE", general("TAX_RATE", "0"));
    // Kept as written in the file, because ReturnNumberingOn trims and upper-cases it at each
    // test.
    s.newReturnRefNo = general("NEW_RETURN_REFNO_DELIVERY", "F");
    // LinePrice compares this with a plain "T", so without the upper-casing a "t" in the file
    // would leave the offer price off.
    s.offerPrice = general("CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY", "").toUpper();
    s.offerRemark = general("DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY", "").toUpper();
    s.currencyVisible = general("SHOW_CURRENCY_DELIVERY", "F").toUpper() == "T";
    s.showOtherCostReceive = general("SHOW_OTHER_COST_RECEIVE", "F").toUpper() == "T";
    return s;
}

bool ReturnNumberingOn(const QString &newReturnRefNo) { return newReturnRefNo.trimmed().toUpper() == "T"; }

QString NotANumberText(const QString &key, const QString &value)
{
    return key + " \"" + value + "\" is not a number: 0 is used.";
}

namespace {
// What each setting drives: days added to today (the setup's box takes 0 to
// 99,999; more would leave the dates the engine keeps) and a tax rate.
numbers::Allowed settingBounds(const QString &key)
{
    // Every key but TAX_RATE gets the day range, so a new setting with other limits needs its own
    // branch here.
    if (key == QLatin1String("TAX_RATE"))
        return numbers::Allowed{6, 0, 100};
    return numbers::Allowed{0, 0, 99999};   // VALID_DAYS, CUST_SHIP_DAYS
}
} // namespace

double NumberSetting(const QString &key, const QString &value)
{
    bool ok = false;
    const double number = numbers::read(value, &ok, settingBounds(key));
    if (ok)
        return number;
    // The set remembers keys, not values: once VALID_DAYS has been reported, a different bad value
    // for it gives 0 silently until the program restarts. Without the set, each new header would
    // raise the same box, since newHeaderDefaults comes through here.
    static QSet<QString> warned;
    if (!warned.contains(key)) {
        warned.insert(key);
        ui::showWarning(NotANumberText(key, value));
    }
    return 0;
}

namespace {
// Builds what the three documents have in common. The callers add to the returned copy, so a
// column put into the header list here stays writable after posting in all three, while the line
// lists are set by each caller.
documents::DocumentKind kind(const QString &letter, const QString &caption, const QString &pdfFolder)
{
    documents::DocumentKind k;
    k.letter = letter;
    k.caption = caption;
    k.pdfFolder = pdfFolder;
    k.coversApplication = false;   // all three post on the stock database
    // a posted document is still cancelled or settled (with its change stamp)
    k.writableAfterPosting.header = {"S_SETTLE", "S_UPDATE"};
    // what a later document took of a line (a sales order of a quotation's,
    // a delivery of an order's) and what is still due are the postings'
    k.lineProgramColumns = {QStringLiteral("S_SENTQTY"), QStringLiteral("S_DUEQTY")};
    return k;
}
} // namespace

documents::DocumentKind QuotationKind()
{
    documents::DocumentKind k = kind("Q", "Quotation", "Quotation");
    k.refusesNonDefaultStore = false;
    k.takesStoreLock = false;
    k.linesCopy = documents::LinesCopy::DateAndStatus;   // a posting dates the lines
    k.printDialog = SalesPrintDialog("Q");
    k.pasteRules = documents::QuotationPasteRules();
    k.matrixRules = documents::QuotationMatrixRules();
    // a posted quotation's lines keep the quantity a retrieval into a sales
    // order selects
    k.writableAfterPosting.lines = {"S_SELQTY"};
    return k;
}

// Differs from the quotation in taking the store lock; like the quotation it accepts a store other
// than the default.
documents::DocumentKind SalesOrderKind()
{
    documents::DocumentKind k = kind("S", "Sales Order", "SalesOrder");
    k.refusesNonDefaultStore = false;
    k.takesStoreLock = true;
    k.linesCopy = documents::LinesCopy::DateAndStatus;
    k.printDialog = SalesPrintDialog("S");
    k.pasteRules = documents::SalesOrderPasteRules();
    k.matrixRules = documents::SalesOrderMatrixRules();
    // a posted order's lines keep the quantity a retrieval into a delivery
    // selects
    k.writableAfterPosting.lines = {"S_SELQTY"};
    return k;
}

// The editable condition is SQL over the header row. Status H with settle R or L fails it, H with
// settle N passes, and any other status passes whatever the settle value is. The IS NULL test is
// needed because NULL NOT IN ('R', 'L') is not true in SQL, so a held delivery without a settle
// value would otherwise be locked.
documents::DocumentKind DeliveryKind()
{
    documents::DocumentKind k = kind("D", "Delivery Order", "Delivery");
    k.subDocuments = {{"", "Delivery"}, {"DR", "Return"}};
    // the invoice number is stamped by the invoicing, never typed
    k.programColumns << QStringLiteral("S_INVOICENO");
    k.refusesNonDefaultStore = true;
    k.takesStoreLock = true;
    k.pasteRules = documents::DeliveryPasteRules();
    k.matrixRules = documents::DeliveryMatrixRules();
    k.printDialog = DeliveryPrintDialog();
    // a posting dates its lines and gives them the invoice and account
    k.linesCopy = documents::LinesCopy::DateStatusInvoiceAccount;
    // A held delivery ready to pack or being packed is the packing
    // program's: no write of the document (header, lines, serials, its
    // posting) until the packing is done.
    k.editable = {QStringLiteral("S_STATUS <> 'H' OR S_SETTLE IS NULL OR S_SETTLE NOT IN ('R', 'L')"),
                  AccessDeniedText};
    // posting and erase give the lines' reservations back and clear their
    // marks (the reserved quantity and "COMMIT") after the status changed
    k.writableAfterPosting.lines = {"S_FOC", "S_SUPPLIER"};
    // "Re-generate Invoice No." numbers a posted delivery that has none
    k.writableAfterPosting.headerWhileEmpty = {"S_INVOICENO"};
    k.writableAfterPosting.linesWhileEmpty = {"S_INVOICENO"};
    return k;
}

void RegisterSalesKinds()
{
    documents::RegisterKind(QuotationKind(), std::make_shared<QuotationHooks>());
    documents::RegisterKind(SalesOrderKind(), std::make_shared<SalesOrderHooks>());
    documents::RegisterKind(DeliveryKind(), std::make_shared<DeliveryHooks>());
}

// ---- hooks ----------------------------------------------------------------------------

ItemPrice ItemPrice::Read(db::Database app, const QString &customer, const QString &plulinkid)
{
    ItemPrice p;
    // The customer's price level selects the price row, and only the row with M_QTY and M_OFQTY
    // both 1 is considered. A customer without a level therefore joins to nothing.
    const auto rows = db::rows(app,
                               "SELECT P.M_PRICE, P.M_DISCPRICE, P.M_DATEFROM, P.M_DATETO, P.M_DATEACTIVE"
                               " FROM MAS_CUSTOMER C JOIN MAS_STOCK_PRICE P ON P.M_LEVEL = C.M_PRICELEVEL"
                               " WHERE C.M_CODE = ? AND P.M_PLULINKID = ? AND P.M_QTY = 1 AND P.M_OFQTY = 1",
                               {customer, plulinkid});
    // hasRow stays false here, which lets a caller tell "no price kept" from a price of 0.
    if (rows.empty())
        return p;
    const db::Row &r = rows.front();
    p.hasRow = true;
    p.price = r.at(0).toDouble();
    p.offer = r.at(1).toDouble();
    // A NULL date turns into an invalid QDate, so an open-ended offer reaches offerValidOn in that
    // form.
    p.from = r.at(2).toDateTime().date();
    p.to = r.at(3).toDateTime().date();
    p.offerActive = text(r.at(4)) == "T";
    return p;
}

// Only a delivery with the offer switch on looks at the offer; a quotation or an order takes the
// normal price even while an offer runs. With price 10 and offer 8, a delivery dated inside the
// offer gets 8 and a quotation of the same day 10. An item without a price row costs 0 in every
// case.
double LinePrice(const SalesDifferences &d, const SalesSettings &settings, const ItemPrice &price, const QDate &date)
{
    if (d.isDelivery && settings.offerPrice == "T") {
        if (!price.hasRow)
            return 0;
        return price.offerValidOn(date) ? price.offer : price.price;
    }
    return price.hasRow ? price.price : 0;
}

std::vector<std::pair<QString, QVariant>> SalesHooks::newHeaderDefaults() const
{
    // Read once, so that the valid date and the ship date count from the same day even around
    // midnight.
    const QDate today = QDate::currentDate();
    // Dates are stored as midnight, without the time of entry.
    const auto day = [](const QDate &date) { return QDateTime(date, QTime(0, 0)); };
    std::vector<std::pair<QString, QVariant>> v{{"S_TOTAL", 0.0}, {"S_ROUNDING", 0.0},
                                                {"S_INCL_GST", settings.inclTaxDefault}};
    if (d.refNoCall)
        v.emplace_back("S_REFNO_CALL", "0000000000");
    // With VALID_DAYS at 30, a document opened on 1 March is valid until 31 March. A setting that
    // cannot be used counts as 0 and gives today.
    if (d.validDate)
        v.emplace_back("S_VALIDDATE", day(today.addDays(qint64(NumberSetting("VALID_DAYS", VALID_DAYS)))));
    if (d.shipDate)
        v.emplace_back("S_SHIPDATE", day(today.addDays(qint64(NumberSetting("CUST_SHIP_DAYS", CUST_SHIP_DAYS)))));
    if (d.costTotals) {
        v.emplace_back("S_COSTTOTAL", 0.0);
        v.emplace_back("S_COSTNETTTL", 0.0);
    }
    if (d.taxFields) {
        v.emplace_back("S_TAXABLE", 0.0);
        v.emplace_back("S_TAXAMT", 0.0);
        v.emplace_back("S_TAXRATE", settings.taxRate);
    }
    // Outside the delivery, the salesperson is filled in only when a user link type is set.
    if (d.salesPersonAlways || UserLinkType != 0)
        v.emplace_back("S_SALESPERSON", CurrentSession().UserCode());
    if (d.emptyShipTo)
        for (const char *c : {"S_SHIPDESC", "S_SHIP1", "S_SHIP2", "S_SHIP3", "S_SHIPPOST", "S_SHIPTEL", "S_SHIPFAX",
                              "S_SHIPPTC", "S_INVOICENO"})
            v.emplace_back(c, QString());
    return v;
}

// A return is numbered under C only while the setup switch is on; with it off it shares the letter
// D and is told apart by the sub-document "DR". Quotations and orders pass no sub-document at all.
documents::NewDocumentNumbering SalesHooks::numbering(const TdmStkMain &document) const
{
    // A document that is not a TdmSalesDocument gives a null pointer here and is numbered as one
    // without a sub-document.
    const auto *module = dynamic_cast<const TdmSalesDocument *>(&document);
    const QString sub = module ? module->SubDocumentMode.trimmed().toUpper() : QString();
    if (d.isDelivery && sub == "DR" && ReturnNumberingOn(settings.newReturnRefNo))
        return {"C", "C", sub};
    return {d.letter, d.letter, d.isDelivery ? sub : QString()};
}

QString SalesHooks::lineRules(const documents::LedgerHeader &header, documents::LineInput &line)
{
    // The line carries its own copy of the header's customer; repriceLine writes the same column
    // again, so the copy follows when the line is repriced.
    line.values.emplace_back("S_CUSTOMER", header.customer);
    return QString();
}

void SalesHooks::updateTotals(const QString &id, db::Database stk)
{
    UpdateSalesTotals(d, settings.taxRate, stk, id);
}

std::vector<std::pair<QString, QVariant>> SalesHooks::repriceLine(const documents::LedgerHeader &header,
                                                                 const documents::LedgerLine &ledgerLine,
                                                                 db::Database app)
{
    // Header and line are read back from the stock database; of the arguments only the id and the
    // sequence number are used, so the result rests on what is stored.
    const SalesHeader h = SalesHeader::Read(stk, header.id);
    SalesLine line = SalesLine::Read(stk, header.id, ledgerLine.seqNo);
    // The price must come first, since the total is built on it and TaxOnSave works from the
    // total. Price 12.50, quantity 3 and discount 2.50 give 35.00: the discount is for the whole
    // line, not per unit.
    line.price = LinePrice(d, settings, ItemPrice::Read(app, h.customer, line.plulinkid), h.date);
    line.total = RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION,
                            line.price * line.qty - line.discount);
    TaxOnSave(d, settings.showGst, h, TaxCodes::Read(app), line);
    // Only the selling side goes back to the caller. Cost and input tax keep their stored values,
    // although TaxOnSave may have changed them in the local copy.
    return {{"S_CUSTOMER", h.customer}, {"S_PRICE", line.price},     {"S_TOTAL", line.total},
            {"S_GST_AMT_O", line.gstAmtO}, {"S_GST_TAX_O", line.gstTaxO}, {"S_GST_PRICE", line.gstPrice}};
}

// Quotations and orders get the default rule. For a delivery the sub-document decides between
// supply and return.
documents::SerialRule SalesHooks::serialRule(const documents::LedgerHeader &header, bool) const
{
    if (!d.isDelivery)
        return {};
    return header.subDocument.trimmed().toUpper() == "DR" ? documents::SerialRule::DeliveryReturn()
                                                          : documents::SerialRule::DeliverySupply();
}

// Finds the reservations by reading the lines, so it has to run while they still exist; once they
// are deleted the query returns nothing and the stock stays committed.
void SalesHooks::deletingLines(TdmStkMain &document, const QString &id, int seqNo)
{
    if (!d.isDelivery)
        return;
    db::Database stk = document.stk();
    // the header is held by the editable-state test of this transaction
    const auto header = db::rows(stk, "SELECT S_STORE_FROM FROM STK_MLEDGER WHERE S_ID = ?", {id});
    if (header.empty())
        return;
    const QString store = text(header.front().at(0));
    // A committed line gives its reservation back to its own balance row:
    // the committed quantity as kept (two decimals), bound as a number.
    QString sql = "SELECT S_PLUCODE, S_LINKCODE, S_PLULINKID, S_FOC FROM STK_SLEDGER"
                  " WHERE S_ID = ? AND S_SUPPLIER = 'COMMIT'";
    QVariantList values{id};
    // Sequence number 0 stands for the whole document, so the filter is added only for a single
    // line.
    if (seqNo != 0) {
        sql += " AND S_SEQNO = ?";
        values << seqNo;
    }
    for (const db::Row &r : db::rows(stk, sql, values)) {
        const double committed = ReservedQuantity(r.at(3));
        // The quantity goes in negated: a line holding 2.50 books -2.50 against the same store and
        // item codes. A zero reservation is skipped, as it would change nothing.
        if (committed != 0)
            stock::AddCommitOut(stk, {store, text(r.at(0)), text(r.at(1)), text(r.at(2))}, -committed);
    }
}

} // namespace sales
