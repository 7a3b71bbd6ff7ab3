/*
 * Defines receiving as a document kind and gives it the behaviour of its own: setup switches,
 * header defaults, line rules and header totals. FromProgram takes the switches and rounding from
 * Setup.ini and the program's globals, and the hooks work from that settings object. When a line
 * is saved, lineRules either refuses it with a text or fills in its derived cost, tax and currency
 * columns. updateTotals then sums the lines stored in STK_SLEDGER into their STK_MLEDGER header,
 * so it sees a line's figures only once they have been written. RegisterReceivingKind connects the
 * kind, its hooks and its posting steps to the framework.
 */
#include "ReceivingKind.h"

#include "ReceivingRules.h"
#include "shell/CommandRights.h"
#include "ReceivingItemCosts.h"
#include "ReceivingPosting.h"
#include "ReceivingTransit.h"

#include "dlg_ReceivingDoc.h"

#include "documents/MatrixRules.h"
#include "documents/PasteRules.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "shell/Session.h"
#include "shell/Settings.h"

#include <cmath>

namespace receiving {

const QString AccessCode = QStringLiteral("RECEIV");
const QString ReadOnlyCode = QStringLiteral("READRC");
const QString CostCode = QStringLiteral("INVCST");
const QString ReverseTransitCode = QStringLiteral("RVTSIT");

const std::vector<SetupKey> &SetupKeys()
{
    // Each row holds the key, the value used when the key is missing, and whether the value is
    // upper-cased. Upper-casing lets a "t" in the file count as "T"; captions and the folder name
    // keep their case. The table is built on the first call and lives as long as the program, so
    // the returned reference stays valid.
    static const std::vector<SetupKey> keys{
        {"SHOW_SELLING_PRICE", "", true},
        {"CALCULATE_AVG_COST", "", true},
        {"REPLACE_UNIT_COST", "", true},
        {"REPLACE_UNIT_COST_RECV", "", true},
        {"REPLACE_ORDER_COST_RECV", "", true},
        {"REPLACE_SUPPLIER_ORDER_COST_RECV", "", true},
        {"RETRIEVE_BY_RECEIVING_ONCE_ONLY", "", true},
        {"SETTLE_PURCHASE_AFTER_POSTED", "F", true},
        {"PURCHASE_POSTING_WITHOUT_COMMIT_IN", "T", false},
        {"RECV_QTY_NOT_MORE_THAN_PO_QTY", "", true},
        {"NOT_ALLOW_TO_CHANGE_RETRIEVE_PO_DETAILS", "", true},
        {"UPDATE_DEFAULT_SUPPLIER", "F", false},
        {"UPDATE_COST_BY_TOTAL_DEVIDE_QTY", "F", true},
        {"UPDATE_COST_BY_TOTAL_DEVIDE_FOC", "F", true},
        {"UPDATE_LEDGER_DESC", "F", false},
        {"VIEW_DOCUMENT_BY_USERGROUP", "F", false},
        {"SHOW_GST_ALL", "F", true},
        {"ITEM_PROFIT_INCL_TAX", "F", true},
        {"POSTING_EXPORT_FOLDERNAME", "", false},   // the program folder when missing
        {"NON_GST_TAXCODE_RECV", "NR", true},
        {"FORM_TAX_CODE_I", "VAT/GST", false},
        {"FORM_TAX_PCN_I", "VAT/GST%", false},
        {"FORM_TAX_AMT_I", "VAT/GST$", false},
        {"FORM_TAX_COST_I", "VAT/GST+COST", false},
        {"SHOW_CURRENCY_DELIVERY", "F", false},
        {"SHOW_INVOICE_PURCHASE", "", true},
        {"LAST_BALANCE_RECEIVE", "F", true},
        {"REPLACE_UNIT_ORDER_WITH_SUPPLIER_COST_RECV", "", true},
        {"NOT_ALLOW_SUPP_INVC_RECV", "F", false},
        // the line columns the window shows
        {"SHOW_FOC_RECEIVE", "", true},
        {"SHOW_EXPIRED_RECEIVE", "", true},
        {"SHOW_ITEM_REMARK_RECEIVE", "", true},
        {"SHOW_OTHER_COST_RECEIVE", "", true},
        {"SHOW_PERCENTAGE_FIGURE_ALL", "", true},
        {"SHOW_PROFITABLE_AMOUNT_RECEIVE", "", true},
        {"SHOW_BARCODE_ALL", "", true},
        {"SHOW_ALU_ALL", "", true},
        {"SHOW_OTHERDESC_ALL", "", true},
        {"CALCULATE_AVG_COST_RECEIVE", "F", false},
    };
    return keys;
}

// The result is a snapshot: a later change to the file or to the globals does not reach it. The
// globals used here, such as AppPath and COS_PICTURE, must therefore be set before the call.
ReceivingSettings ReceivingSettings::FromProgram(const QString &setupFile)
{
    ReceivingSettings s;
    ini::IniFile setup(setupFile.isEmpty() ? os::joinPath(AppPath, "Setup.ini") : setupFile);
    for (const SetupKey &k : SetupKeys()) {
        QString value = setup.readString("GENERAL", k.key, QString::fromLatin1(k.fallback));
        if (k.upper)
            value = value.toUpper();
        s.setup.insert(QString::fromLatin1(k.key), value);
    }
    // The program folder is known only at run time, so the key table cannot hold it as a fallback.
    // A key that is present but blank ends up here too.
    if (s.setup.value("POSTING_EXPORT_FOLDERNAME").isEmpty())
        s.setup.insert("POSTING_EXPORT_FOLDERNAME", AppPath);
    // held as "T" or "F"
    s.setup.insert("REPLACE_UNIT_ORDER_WITH_SUPPLIER_COST_RECV",
                   s.is("REPLACE_UNIT_ORDER_WITH_SUPPLIER_COST_RECV") ? QStringLiteral("T") : QStringLiteral("F"));
    // Unlike the flags below, this one comes from a program global and not from the setup map.
    s.notAllowKeyInactiveItem = NOT_ALLOW_KEY_INACTIVE_ITEM == "T";
    s.notAllowSupplierInvoice = s.is("NOT_ALLOW_SUPP_INVC_RECV");
    s.showCurrency = s.is("SHOW_CURRENCY_DELIVERY");
    s.showExpired = s.is("SHOW_EXPIRED_RECEIVE");
    s.showOtherCost = s.is("SHOW_OTHER_COST_RECEIVE");
    s.rounding = Rounding::FromProgram(COS_PICTURE);
    s.digits = ShownDigits::FromProgram();
    return s;
}

documents::DocumentKind ReceivingKind()
{
    documents::DocumentKind k;
    k.letter = "R";
    k.caption = "Stock Receive";
    k.pdfFolder = "Receiving";
    k.refusesNonDefaultStore = true;
    k.takesStoreLock = true;
    // Posting also writes item costs and supplier rows through the application connection, so
    // these must commit or roll back together with the stock ledger.
    k.coversApplication = true;
    // the average-cost log commits or rolls back with the posting
    k.coversHistory = true;
    k.linesCopy = documents::LinesCopy::DateStatusInvoiceAccount;
    // the lines take a new header date at once
    k.linesFollowDate = true;
    k.printDialog = ReceivingPrintDialog();
    k.pasteRules = documents::ReceivingPasteRules();
    // a matrix cell becomes a line costed as a typed code is
    k.matrixRules = documents::ReceivingMatrixRules();
    return k;
}

std::vector<std::pair<QString, QVariant>> ReceivingHooks::newHeaderDefaults() const
{
    // A new note starts with NoPurchaseOrder, which lineRules reads as not taken from an order.
    // The money fields start at 0 rather than null.
    return {{"S_REFNO_CALL", NoPurchaseOrder},
            {"S_PRINTLABEL", "T"},
            {"S_TRANSIT", "F"},
            {"S_SALESPERSON", CurrentSession().UserCode()},
            {"S_NETTOTAL", 0.0},
            {"S_COSTDISC", 0.0},
            {"S_COSTTTLDISC", 0.0},
            {"S_COSTNETTTL", 0.0}};
}

QStringList ReceivingHooks::lineRuleColumns() const
{
    return {"S_COSTDISC", "S_COSTTOTAL", "S_DUEQTY", "S_SENTQTY", "S_GST_PCN_I", "S_SEQNO_CALL", "S_FOC", "S_TOTAL"};
}

namespace {
QVariant valueOf(const documents::LineInput &line, const QString &column)
{
    for (const auto &[name, value] : line.values)
        if (name == column)
            return value;
    return QVariant();
}
// Replaces the value where the column is present and appends it otherwise, so setting a column
// never adds a second entry for it.
void set(documents::LineInput &line, const QString &column, const QVariant &value)
{
    for (auto &[name, old] : line.values)
        if (name == column) {
            old = value;
            return;
        }
    line.values.emplace_back(column, value);
}
} // namespace

// An empty result accepts the line; any other text is the reason for refusing it. Both refusals
// return before the first set, so a refused line is left unchanged.
QString ReceivingHooks::lineRules(const documents::LedgerHeader &header, documents::LineInput &line)
{
    const Rounding &r = settings.rounding;
    // a note taken from an order keeps the order's lines as they came (a
    // keyed line carries 0 there, so no line is saved from the grid); the
    // header's order is read only for a line that came from one, so a batch
    // of keyed lines costs no read of the header a line
    if (settings.notAllowChangeRetrieved() && !bulkUpdate && !valueOf(line, "S_SEQNO_CALL").isNull()) {
        const QString purchaseOrder =
            db::scalar(stk, "SELECT S_REFNO_CALL FROM STK_MLEDGER WHERE S_ID = ?", {header.id}).toString().trimmed();
        if (!purchaseOrder.isEmpty() && purchaseOrder != NoPurchaseOrder)
            return RetrievedLineText;
    }
    const QString outOfRange = ReceivedQtyRefusal(line.plucode, line.qty);
    if (!outOfRange.isEmpty())
        return outOfRange;
    set(line, "S_SUPPLIER", header.supplier);
    set(line, "S_LABELQTY", r.qty(line.qty));
    const double costDisc = valueOf(line, "S_COSTDISC").toDouble();
    QVariant total = valueOf(line, "S_COSTTOTAL");
    // Only a null total is calculated; a given one is kept, even 0. S_SENTQTY goes in as an
    // amount, not multiplied by the cost: 10 units at 2.50 with 1.50 there and a discount of 3.00
    // give 1.50 + 25.00 - 3.00 = 23.50 before rounding.
    if (total.isNull())
        total = r.cost(valueOf(line, "S_SENTQTY").toDouble() + line.qty * line.cost - costDisc);
    set(line, "S_COSTTOTAL", total);
    // Tax is worked out on the total just settled, given or calculated, so this must stay after
    // it.
    const purchasing::InputTax tax =
        purchasing::InputTaxOf(total.toDouble(), valueOf(line, "S_GST_PCN_I").toDouble(), r);
    set(line, "S_GST_AMT_I", tax.amount);
    set(line, "S_GST_TAX_I", tax.tax);
    set(line, "S_GST_COST", tax.costWithTax);
    if (settings.showCurrency) {
        // When no conversion comes back, the currency columns stay as the line brought them.
        if (const std::optional<CurrencyCosts> c =
                ConvertCosts(line.qty, line.cost, costDisc, header.foreign, header.local, r)) {
            set(line, "S_CURRENCY", header.currency);
            set(line, "S_FOREIGN", header.foreign);
            set(line, "S_LOCAL", header.local);
            set(line, "S_LOCALCOST", c->localCost);
            set(line, "S_LOCALCOSTDISC", c->localCostDisc);
            set(line, "S_LOCALCOSTTOTAL", c->localCostTotal);
        }
    }
    return QString();
}

void ReceivingHooks::updateTotals(const QString &id, db::Database db)
{
    const Rounding &r = settings.rounding;
    QString groups;
    const QStringList kinds{"S", "Z", "E", "O"};
    QStringList names;
    // Two sides, four types and two figures make 16 sums. The SQL text and the names grow in the
    // same pass, so sum i belongs to names[i]; for example, S_GST_AMT_O of lines whose
    // S_GST_TYPE_O is 'S' goes to S_GST_AMT_S_O.
    for (const QString &side : {QString("O"), QString("I")})
        for (const QString &k : kinds)
            for (const QString &what : {QString("AMT"), QString("TAX")}) {
                groups += ", SUM(CASE WHEN S_GST_TYPE_" + side + " = '" + k + "' THEN S_GST_" + what + "_" + side +
                          " ELSE 0 END)";
                names << "S_GST_" + what + "_" + k + "_" + side;
            }
    // An aggregate without GROUP BY returns one row even when the note has no lines, so front()
    // has a row to take. Its sums are then null and read as 0, which clears the totals of an
    // emptied note.
    const db::Row s = db::rows(db,
                               "SELECT SUM(S_COSTTOTAL), SUM(S_COSTDISC), SUM(S_TOTAL), SUM(S_QTY), SUM(S_GST_TAX_I),"
                               " SUM(S_LOCALCOSTTOTAL)" + groups + " FROM STK_SLEDGER WHERE S_ID = ?",
                               {id})
                          .front();
    const double costTotal = SubTotal(s.at(0).toDouble(), s.at(4).toDouble(), r);
    // This discount belongs to the whole note, so it is read from the header and not summed from
    // the lines. With a cost total of 535 and a discount of 35, S_COSTNETTTL becomes 500.
    const double disc = db::scalar(db, "SELECT S_COSTTTLDISC FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble();
    // The values are bound by position: these seven follow the order of the UPDATE below, then
    // come the 16 tax sums and last the id. The sum of S_TOTAL appears twice because it fills both
    // S_NETTOTAL and S_TOTAL.
    QVariantList values{costTotal,
                        r.cost(s.at(1).toDouble()),
                        r.cost(costTotal - disc),
                        r.price(s.at(2).toDouble()),
                        r.price(s.at(2).toDouble()),
                        r.qty(s.at(3).toDouble()),
                        r.price(s.at(5).toDouble())};
    QStringList sets;
    for (int i = 0; i < names.size(); ++i) {
        // The first six result columns are the fixed sums, so the tax sums start at index 6.
        sets << names[i] + " = ?";
        values << r.amount(s.at(6 + i).toDouble());
    }
    values << id;
    db::exec(db,
             "UPDATE STK_MLEDGER SET S_COSTTOTAL = ?, S_COSTDISC = ?, S_COSTNETTTL = ?, S_NETTOTAL = ?, S_TOTAL = ?,"
             " S_QTY = ?, S_LOCALCOSTTOTAL = ?, " + sets.join(", ") + " WHERE S_ID = ?",
             values);
}

void RegisterReceivingKind()
{
    // the group's read-only right makes the kind's window only show
    rights::RegisterReadOnlyRight(ReceivingKind().letter, {ReadOnlyCode, ReadOnlyText});
    documents::RegisterKind(ReceivingKind(), std::make_shared<ReceivingPostingHooks>());
    // Adds the item cost steps that run for received lines and package components during posting.
    RegisterReceivingItemCosts();
    RegisterTransitAndRetrieval();
}

} // namespace receiving
