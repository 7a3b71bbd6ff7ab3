/*
 * Settles what a stock line must satisfy and carry before it is stored. The movement description
 * picks the branch to run, and a snapshot of settings switches parts of it on or off. SaveLine and
 * SupplierInvoiceRefusal hand back a refusal text, empty when accepted, and leave showing it to
 * the caller, while QuantityAccepted shows its own warnings and returns a bool. The databases are
 * only read here; results are written into the line passed in.
 */
#include "MovementRules.h"

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <optional>

namespace movements {

const QString SkuNotFoundText = QStringLiteral("Sku Code Not Found !");
const QString InactiveItemText = QStringLiteral("Inactive Item !\r\nOnly active item allow to enter.");
const QString ZeroQuantityText = QStringLiteral("0 is not a valid for field 'Quantity'. The allowed range is not 0.");
const QString QtyNotEnoughText = QStringLiteral("Quantity On Hand Not Enough !");
// Ends in an open label: QuantityAccepted appends the code of the part that is short.
const QString PackageNotEnoughText = QStringLiteral("Package Item Quantity On Hand Not Enough !\r\nPlu Code : ");
const QString SerialChangeDeniedText = QStringLiteral("Change Denied!\n\r\n\rSerial Number Items Not Allow to Change");
const QString DuplicateInvoiceText = QStringLiteral("Found duplicate Supplier INV#");

// Copies the values as they stand now, so a setting changed later has no effect until this is
// called again. A key absent from Setup.ini counts as "F".
MovementSettings MovementSettings::FromProgram()
{
    MovementSettings s;
    s.promptQtyNotEnough = PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH == "T";
    s.notAcceptItem = NOT_ACCEPT_THE_ITEM == "T";
    const ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    s.showCurrency = setup.readString("GENERAL", "SHOW_CURRENCY_DELIVERY", "F") == "T";
    s.notAllowSuppInvcReturn = setup.readString("GENERAL", "NOT_ALLOW_SUPP_INVC_RETURN", "F") == "T";
    s.showOtherCost = setup.readString("GENERAL", "SHOW_OTHER_COST_RECEIVE", "F").trimmed().toUpper() == "T";
    return s;
}

namespace {

double roundCost(double value)
{
    return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

// Uses the same digits as roundCost but the price rounding method, so the two can differ on one
// value.
double roundPriceRule(double value)
{
    return RoundValue(CosRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, value);
}

// A null value counts as absent and yields the fallback; a stored 0 does not.
double valueOf(const documents::LineInput &line, const QString &column, double fallback)
{
    for (const auto &[name, value] : line.values)
        if (name == column && !value.isNull())
            return value.toDouble();
    return fallback;
}

// Overwrites an existing entry and appends only when there is none, so saving a line again adds no
// second entry for a column.
void set(documents::LineInput &line, const QString &column, const QVariant &value)
{
    for (auto &[name, old] : line.values)
        if (name == column) {
            old = value;
            return;
        }
    line.values.emplace_back(column, value);
}

// Tax on a base at a percent: base, tax and the sum, rounded at the cost digits.
struct Taxed {
    double base, tax, withTax;
};
// The tax comes on top of the base and is rounded before the sum is formed: 200 at 7 percent gives
// 14 and 214. The base is returned as it came in.
Taxed taxed(double base, double percent)
{
    const double tax = roundCost(base * percent / 100);
    return {base, tax, roundCost(base + tax)};
}

} // namespace

// Changes the line in place and returns an empty string on success. Only an adjustment can be
// refused, and then the line is still untouched.
QString SaveLine(const MovementDescription &description, const MovementSettings &settings,
                 const documents::LedgerHeader &header, documents::LineInput &line)
{
    switch (description.lineSave) {
    case LineSave::Plain:
        break;
    case LineSave::Adjustment:
        // This test must come before the zero test, or every "AC" line would be refused for the
        // quantity it is given here.
        if (header.subDocument.trimmed().toUpper() == "AC")
            line.qty = 0;   // by average cost no quantity moves; S_COST is the cost to adjust to
        else if (line.qty == 0)
            return ZeroQuantityText;
        break;
    case LineSave::InputTax: {
        const double costTotal = roundCost(line.qty * line.cost);
        set(line, "S_SUPPLIER", header.supplier);
        const Taxed in = taxed(costTotal, valueOf(line, "S_GST_PCN_I", 0));
        set(line, "S_GST_AMT_I", in.base);
        set(line, "S_GST_TAX_I", in.tax);
        set(line, "S_GST_COST", in.withTax);
        // The header's local figure is a divisor below, so 0 skips the conversion and leaves the
        // currency columns as they were.
        if (settings.showCurrency && header.local != 0) {
            set(line, "S_CURRENCY", header.currency);
            set(line, "S_FOREIGN", header.foreign);
            set(line, "S_LOCAL", header.local);
            // Amounts convert as amount / local * foreign. With local 4 and foreign 1, a total of
            // 100 becomes 25 and a discount of 10 becomes 2.5. The discount covers the whole line,
            // so 5 units cost (25 - 2.5) / 5 = 4.5 each.
            const double localDisc = roundPriceRule(valueOf(line, "S_COSTDISC", 0) / header.local * header.foreign);
            const double localTotal = roundPriceRule(costTotal / header.local * header.foreign);
            set(line, "S_LOCALCOSTDISC", localDisc);
            set(line, "S_LOCALCOSTTOTAL", localTotal);
            // a quantity of 0 has no cost per unit: the stored one stays
            if (line.qty != 0)
                set(line, "S_LOCALCOST", roundPriceRule((localTotal - localDisc) / line.qty));
        }
        break;
    }
    case LineSave::TransferTaxes: {
        set(line, "S_STORE_TO", header.storeTo);
        // A total already on the line wins, even 0; quantity times price serves only when it is
        // absent or null.
        const double total = valueOf(line, "S_TOTAL", line.qty * line.price);
        const Taxed out = taxed(total, valueOf(line, "S_GST_PCN_O", 0));
        const Taxed in = taxed(total, valueOf(line, "S_GST_PCN_I", 0));
        set(line, "S_GST_AMT_O", out.base);
        set(line, "S_GST_TAX_O", out.tax);
        set(line, "S_GST_PRICE", out.withTax);
        set(line, "S_GST_AMT_I", in.base);
        set(line, "S_GST_TAX_I", in.tax);
        set(line, "S_GST_COST", in.withTax);
        break;
    }
    }
    return QString();
}

namespace {

// An empty result means no stock row, which callers must tell apart from a balance of 0.
std::optional<double> balanceAt(db::Database stk, const QString &store, const QString &plulinkid)
{
    const std::vector<db::Row> rows =
        db::rows(stk, "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?", {store, plulinkid});
    if (rows.empty())
        return std::nullopt;
    return rows.front().at(0).toDouble();
}

} // namespace

// True means the line may stay, which includes a shortage that was warned about but is tolerated
// by the settings.
bool QuantityAccepted(const MovementDescription &description, const MovementSettings &settings, db::Database stk,
                      db::Database app, const QString &store, const QString &plulinkid, const QString &subDocument,
                      double q)
{
    if (!settings.promptQtyNotEnough)
        return true;
    // which test, and the sign the quantity moves the balance by
    bool packageTest = false;
    // A test passes when balance + sign * q is not negative. With -1 a positive quantity takes
    // stock out: 5 on hand and q 3 leaves 2. Reductions arrive negative and so use +1: 5 and -8
    // gives -3, which is short.
    double ownSign = -1, partSign = -1;
    const QString type =
        db::scalar(app, "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toString().trimmed();
    switch (description.onHand) {
    case OnHandCheck::Reductions:
        if (q >= 0 || subDocument.trimmed().toUpper() == "AC")
            return true;
        ownSign = partSign = 1;
        packageTest = type == "HM";
        break;
    case OnHandCheck::Production:
        if (q == 0)
            return true;
        // Producing (q > 0) uses up the parts, so these are tested with -1; a negative q takes
        // back the product itself, tested on its own balance.
        ownSign = 1;
        packageTest = q > 0;
        break;
    case OnHandCheck::Always:
        packageTest = type == "HM";
        break;
    }
    // Placed after the switch so that the exemption also overrides a package test chosen there.
    if (description.nonInventoryExempt && type == "SI")
        return true;

    if (!packageTest) {
        const std::optional<double> balance = balanceAt(stk, store, plulinkid);
        if (balance && *balance + ownSign * q >= 0)
            return true;
        ui::showWarning(QtyNotEnoughText);
        return !settings.notAcceptItem;
    }
    for (const db::Row &part : db::rows(app, "SELECT M_HMPLUCODE, M_HMPLULINKID, M_QTY FROM MAS_STOCK_HM"
                                             " WHERE M_PLULINKID = ? ORDER BY M_HMPLULINKID",
                                        {plulinkid})) {
        const std::optional<double> balance = balanceAt(stk, store, part.at(1).toString());
        // The part's quantity is per package: q 2 with 3 per package needs 6 on hand. A part
        // without a stock row counts as short.
        if (balance && *balance + partSign * q * part.at(2).toDouble() >= 0)
            continue;
        ui::showWarning(PackageNotEnoughText + part.at(0).toString());
        if (settings.notAcceptItem)
            return false;   // the first short part ends the check
    }
    // Also reached when the package has no parts listed, or when each shortage was warned about
    // and tolerated.
    return true;
}

QString SupplierInvoiceRefusal(const MovementDescription &description, const MovementSettings &settings,
                               db::Database stk, const QString &invoiceNo, const QString &currentId)
{
    if (!description.testsSupplierInvoice || invoiceNo.trimmed().isEmpty())
        return QString();
    if (!description.refusesDuplicateInvoiceAlways && !settings.notAllowSuppInvcReturn)
        return QString();   // a duplicate is allowed: the test changes nothing
    const QString &letter = description.kind.letter;
    // The document's own id is left out, so saving it again does not clash with itself, and only
    // documents of the same letter are compared.
    const bool found = db::exists(stk,
                                  "SELECT S_ID FROM " + description.kind.headerTable +
                                      " WHERE S_DOCUMENT = ? AND S_INVOICENO = ? AND S_ID <> ?",
                                  {letter, invoiceNo, currentId});
    return found ? DuplicateInvoiceText : QString();
}

bool IsSerialItem(db::Database app, const QString &plulinkid)
{
    return db::scalar(app, "SELECT M_SN FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toString().trimmed() == "T";
}

} // namespace movements
