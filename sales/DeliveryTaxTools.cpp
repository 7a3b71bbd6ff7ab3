/*
 * Recomputes the tax, price and currency figures stored on one sales document's lines, and answers
 * beforehand whether such a command may start. The refusal functions and the editable test only
 * judge the values handed to them. The commands that change data go through writeCommand, which
 * ties their line writes and the new totals into a single guarded write. Tax recalculation, price
 * conversion and code changes first collect line numbers, then let saveLines re-read each line,
 * alter it and run it through the line tax rules. The total correction, the currency recalculation
 * and the input tax choice write their columns directly, without that pass.
 */
#include "DeliveryTaxTools.h"
#include "platform/numbers/Numbers.h"

#include "SalesDocTools.h"
#include "SalesHooks.h"
#include "SalesMoney.h"
#include "dm_Sales.h"

#include "documents/DocumentWriter.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QLocale>

#include <cmath>

namespace sales {

const QString UnitPriceExclDoneText = QStringLiteral("Unit Price to Excl.TAX [DONE].");
const QString SrToRsDoneText = QStringLiteral("Test");

namespace {

// A null value comes out as an empty string, so the comparisons on status, settle and codes below
// need no separate null case.
QString text(const QVariant &v) { return v.toString().trimmed(); }
// Used for unit prices and tax amounts; line totals go through amtPrice instead, whose method and
// calculation are configured separately, so the two can round the same figure differently.
double amtGeneral(double v) { return RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double amtPrice(double v) { return RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, v); }

// Runs the command's writes through the document's writer, in one
// transaction after the test of the document's editable state (its status,
// and a packing begun meanwhile refuses the whole command); the totals once
// at the end. False when refused.
bool writeCommand(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus,
                  const std::function<void(documents::DocumentWriter &)> &write)
{
    // UpdateTotals runs inside the callback, after the command's own writes, so it works on the
    // new line values and commits or fails with them. It also runs when a command returns early
    // without changing a line.
    const bool written = documents::WriteDocument(dm, id, expectedStatus, [&](documents::DocumentWriter &w) {
        write(w);
        dm.UpdateTotals(w);
    });
    // A refused command wrote nothing, so the datasets are left as they are; the caller learns of
    // it from the false result.
    if (written)
        dm.RefreshDatasets();
    return written;
}

// The numbers of the lines the condition names, read WITH LOCK.
std::vector<int> lineNumbers(const documents::DocumentWriter &w, const QString &condition = QString(),
                             const QVariantList &values = {})
{
    // The numbers are copied out before the caller writes anything. Commands that change the very
    // column named in the condition depend on this, since the same condition would no longer find
    // their lines afterwards.
    std::vector<int> v;
    for (const db::Row &r : w.Lines(QStringLiteral("S_SEQNO"), condition, values))
        v.push_back(r.at(0).toInt());
    return v;
}

// A line saved by the delivery's line rules: its output tax from the
// header's "Incl VAT/GST", its currency values while the currency shows.
void saveLine(TdmSalesDocument &dm, documents::DocumentWriter &w, const SalesHeader &header, const TaxCodes &taxes,
              SalesLine &line)
{
    // Tax comes first, so the currency step works on the line as the tax rules left it.
    TaxOnSave(dm.differences(), dm.Settings().showGst, header, taxes, line);
    if (dm.differences().isDelivery && dm.Settings().currencyVisible)
        CurrencyOnSave(header, line);
    // Only these columns are stored. Quantity and discount are not among them, so a change
    // function that alters either would affect the computed figures but not the saved line; add
    // the column here if a new command needs it.
    dm.WriteLineValues(w, line.seqNo,
                       {{"S_PRICE", line.price},
                        {"S_TOTAL", line.total},
                        {"S_GST_CODE_O", line.gstCodeO},
                        {"S_GST_TRANS_O", line.gstTransO},
                        {"S_GST_TYPE_O", line.gstTypeO},
                        {"S_GST_PCN_O", line.gstPcnO},
                        {"S_GST_AMT_O", line.gstAmtO},
                        {"S_GST_TAX_O", line.gstTaxO},
                        {"S_GST_PRICE", line.gstPrice},
                        {"S_GST_PCN_I", line.gstPcnI},
                        {"S_GST_AMT_I", line.gstAmtI},
                        {"S_GST_TAX_I", line.gstTaxI},
                        {"S_CURRENCY", line.currency},
                        {"S_FOREIGN", line.foreign},
                        {"S_LOCAL", line.local},
                        {"S_LOCALCOST", line.localCost},
                        {"S_LOCALCOSTDISC", line.localCostDisc},
                        {"S_LOCALCOSTTOTAL", line.localCostTotal}});
}

// Every line of the numbers read and saved again after `change`.
void saveLines(TdmSalesDocument &dm, documents::DocumentWriter &w, const QString &id, const std::vector<int> &seqNos,
               const std::function<void(SalesLine &)> &change = {})
{
    // The header and the tax codes are read once and serve every line of the run, so a command
    // that changes header values must do so before calling this.
    const SalesHeader header = SalesHeader::Read(dm.stk(), id);
    const TaxCodes taxes = TaxCodes::Read(dm.app());
    int done = 0;
    for (int seqNo : seqNos) {
        SalesLine line = SalesLine::Read(dm.stk(), id, seqNo, true);
        // A sequence number of 0 marks a line that could not be read. It is skipped without
        // counting as done, so the progress shown can end below the number of lines.
        if (line.seqNo == 0)
            continue;
        // The change comes before the tax rules, which take its values as input; whatever
        // TaxOnSave sets itself replaces what the change put there.
        if (change)
            change(line);
        saveLine(dm, w, header, taxes, line);
        dm.ShowProgress(++done, int(seqNos.size()));
    }
    dm.HideProgress();
}

// A number as the statements take it: an exact decimal of four places, as
// the text "#0.0000" would have been.
QString decimal4(double v) { return QString::number(v, 'f', 4); }

} // namespace

TaxToolHeader TaxToolHeader::Read(db::Database stk, const QString &id)
{
    TaxToolHeader h;
    const auto rows = db::rows(stk,
                               "SELECT S_REFNO, S_CUSTOMER, S_STATUS, S_SETTLE, S_NETTOTAL, S_DEPOSIT, S_LOCAL,"
                               " S_FOREIGN, S_CURRENCY FROM STK_MLEDGER WHERE S_ID = ?",
                               {id});
    // With no row, found stays false, which callers must test before relying on the other fields.
    if (rows.empty())
        return h;
    const db::Row &r = rows.front();
    h.found = true;
    h.refNo = text(r.at(0));
    h.customer = text(r.at(1));
    h.status = text(r.at(2));
    h.settle = text(r.at(3));
    h.netTotal = r.at(4).toDouble();
    h.deposit = r.at(5).toDouble();
    h.local = r.at(6).toDouble();
    h.foreign = r.at(7).toDouble();
    h.currency = text(r.at(8));
    return h;
}

// Returns the first reason that applies, or an empty string when the command may go on. The
// customer tested is the text of the box passed in, not the one stored in the header.
QString SavedHeaderRefusal(const TaxToolHeader &header, const QString &customerBox, const QString &lineItem)
{
    if (!header.found || header.refNo.isEmpty())
        return RefNoMissingText;
    if (customerBox.trimmed().isEmpty())
        return CustomerEmptyText;
    if (lineItem.trimmed().isEmpty())
        return ItemNotFoundText;
    // The settle state matters here only together with status "H": "H" with "R" or "L" is refused,
    // "H" with "N" passes, and any other status passes whatever its settle.
    if (header.status == "H" && (header.settle == "R" || header.settle == "L"))
        return AccessDeniedText;
    return QString();
}

// The order decides which message is shown: with both header and line unsaved, the header's text
// is returned. An empty string means no objection.
QString HoldFolderRefusal(const QString &refNo, const QString &lineItem, bool headerEditing, bool lineEditing)
{
    if (refNo.trimmed().isEmpty())
        return RefNoMissingText;
    if (lineItem.trimmed().isEmpty())
        return ItemNotFoundText;
    if (headerEditing)
        return QStringLiteral("Ledger Not Save Yet !");
    if (lineEditing)
        return QStringLiteral("Access Denied !\n\rStock record not save yet.");
    return QString();
}

// The settle test comes first and overrules the status. "H" with "N" gives true, "H" with "R"
// false, "L" with "N" and stock post "y" true, and "L" with "N" and an empty stock post false.
// Only the stock post value is compared without regard to case.
bool DeliveryLinesEditable(const QString &status, const QString &settle, const QString &stockPost)
{
    const QString s = status.trimmed();
    const QString p = settle.trimmed();
    if (p == "R" || p == "L")
        return false;
    return s == "H" || (s == "L" && stockPost.trimmed().toUpper() == "Y");
}

bool RecalculateDeliveryTaxes(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus)
{
    // No change function is passed: each line is re-read and saved as it stands, which is enough
    // to run the tax rules over it again.
    return writeCommand(dm, id, expectedStatus,
                        [&](documents::DocumentWriter &w) { saveLines(dm, w, id, lineNumbers(w)); });
}

bool CorrectGstTotal(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus, int seqNo,
                     double newTotal)
{
    // Tells a missing line apart from a refused write. The guarded write can succeed without
    // finding the line, and the result is then still false.
    bool found = false;
    const bool written = writeCommand(dm, id, expectedStatus, [&](documents::DocumentWriter &w) {
        const auto line = w.Lines("S_GST_PRICE", "S_SEQNO = ?", {seqNo});
        if (line.empty())
            return;
        found = true;
        // the difference as the user sees it, two places, added by the
        // database to the figures as they stand under the lock
        const QString d = QString::number(newTotal - line.front().at(0).toDouble(), 'f', 2);
        // The same difference goes to the tax-inclusive price and the output tax, keeping the two
        // in step. For a line with 10.60 and 0.60, a new total of 10.61 gives the difference
        // "0.01" and stores 10.61 and 0.61. The row is there to take with front() because the
        // locked read above has just found it.
        const db::Row added = db::rows(dm.stk(),
                                       "SELECT S_GST_PRICE + CAST(? AS NUMERIC(18,2)),"
                                       " S_GST_TAX_O + CAST(? AS NUMERIC(18,2)) FROM STK_SLEDGER"
                                       " WHERE S_ID = ? AND S_SEQNO = ?",
                                       {d, d, id, seqNo})
                                  .front();
        // Written directly instead of through saveLines, so the user's correction is not
        // recomputed by the tax rules in the same command.
        w.SetLine(seqNo, {{"S_GST_PRICE", added.at(0)}, {"S_GST_TAX_O", added.at(1)}});
    });
    return written && found;
}

double TaxOneFactor(db::Database app)
{
    const auto row = db::rows(app, "Select M_RATE From Mas_Tax Where M_CODE='TAX1' And M_ACTIVE='T'");
    // A rate of 6 gives 1.06. Without an active TAX1 row the factor is 1, which leaves a price
    // undivided.
    return row.empty() ? 1.0 : row.front().at(0).toDouble() / 100 + 1;
}

bool UnitPriceToExclTax(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus, double factor)
{
    // Keeps the division below defined; a factor of 0 is treated as no tax.
    if (factor == 0)
        factor = 1;
    return writeCommand(dm, id, expectedStatus, [&](documents::DocumentWriter &w) {
        // Takes only lines whose output tax percentage is 0 or null; lines that already carry a
        // percentage keep their price.
        saveLines(dm, w, id, lineNumbers(w, "COALESCE(S_GST_PCN_O, 0) = 0"), [&](SalesLine &line) {
            line.price = amtGeneral(line.price / factor);
            // Uses the price just rounded, not the raw quotient, so the total agrees with the
            // price shown. With factor 1.06 and rounding to two digits, price 10.60, quantity 2
            // and discount 1 become price 10.00 and total 19.00.
            line.total = amtPrice(line.price * line.qty - line.discount);
        });
    });
}

bool SrToRs(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus, const QString &stockPost)
{
    // An early exit before any write is opened; writeCommand still tests the expected status
    // afterwards, in case the document changed in between.
    const TaxToolHeader h = TaxToolHeader::Read(dm.stk(), id);
    if (!h.found || !DeliveryLinesEditable(h.status, h.settle, stockPost))
        return false;
    return writeCommand(dm, id, expectedStatus, [&](documents::DocumentWriter &w) {
        // Must come before the statement below, which replaces 'SR' with 'ES' and so empties this
        // condition. A price of 10.60 becomes 10.00 there.
        const std::vector<int> moved = lineNumbers(w, "S_GST_CODE_O = 'SR'");
        // every right-hand side reads the line as it was before the statement
        w.SetLines({documents::Expr("S_PRICE", "ROUND(S_PRICE / 1.06, 2)"),
                    documents::Expr("S_TOTAL", "ROUND(S_PRICE / 1.06, 2) * S_QTY"),
                    {"S_GST_CODE_O", QStringLiteral("ES")},
                    documents::Expr("S_GST_AMT_O", "ROUND(S_PRICE / 1.06, 2) * S_QTY"),
                    {"S_GST_PCN_O", 0},
                    {"S_GST_TAX_O", 0}},
                   "S_GST_CODE_O = 'SR'");
        // Reads the lines again after the statement, so the tax rules start from the new price and
        // code.
        saveLines(dm, w, id, moved);
    });
}

std::optional<GstAdjustChoice> GstAdjustChoice::Parse(const QString &answer)
{
    const QStringList f = answer.split(',');
    // Four comma-separated fields are needed, in the order divide flag, divisor, old code, new
    // code; further fields are ignored. "T,1.06,SR,ZR" asks for division by 1.06 and a move from
    // SR to ZR.
    if (answer.trimmed().isEmpty() || f.size() < 4)
        return std::nullopt;
    GstAdjustChoice c;
    c.divide = f[0].trimmed() == "T";
    c.divisor = f[1].trimmed();
    c.from = f[2].trimmed();
    c.to = f[3].trimmed();
    bool ok = false;
    // The number read here serves only the check; the divisor stays text because AdjustGst binds
    // it to its statement. It must be valid only when division is asked for, so "F,,SR,ZR" is
    // accepted.
    const double divisor = numbers::read(c.divisor, &ok, numbers::Allowed{6, 0, 1000000});
    if (c.divide && (!ok || divisor <= 0))
        return std::nullopt;
    return c;
}

int AdjustRate(double rate) { return int(std::nearbyint(rate)); }

bool AdjustGst(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus, const GstAdjustChoice &choice,
               bool inclusive)
{
    // These defaults also hold when the new code is not in the table: the lines still move to it,
    // with rate 0 and an empty group, and no message appears.
    int rate = 0;
    QString group;
    try {
        const auto row = db::rows(dm.app(), "Select M_RATE, M_TAX_GROUP From MAS_TAX Where M_TAX_SYMBOL=?", {choice.to});
        if (!row.empty()) {
            rate = AdjustRate(row.front().at(0).toDouble());
            group = text(row.front().at(1));
        }
    } catch (const db::DbError &e) {
        // the code's rate stays 0, as the user is told
        ui::showError(QString::fromUtf8(e.what()));
    }
    return writeCommand(dm, id, expectedStatus, [&](documents::DocumentWriter &w) {
        // Lines are picked by their old code here and in the division below, so both must run
        // before saveLines gives them the new one.
        const std::vector<int> moved = lineNumbers(w, "S_GST_CODE_O = ?", {choice.from});
        if (choice.divide) {
            // the new figures computed by the database from the lines as they
            // stand under the lock, the divisor bound as typed
            for (const db::Row &r : db::rows(dm.stk(),
                                             "SELECT S_SEQNO, ROUND(S_PRICE / CAST(? AS NUMERIC(18,4)), 2),"
                                             " (ROUND(S_PRICE / CAST(? AS NUMERIC(18,4)), 2) * S_QTY) - S_DISCOUNT"
                                             " FROM STK_SLEDGER WHERE S_ID = ? AND S_GST_CODE_O = ?"
                                             " ORDER BY S_SEQNO",
                                             {choice.divisor, choice.divisor, id, choice.from}))
                w.SetLine(r.at(0).toInt(), {{"S_PRICE", r.at(1)}, {"S_TOTAL", r.at(2)}});
        }
        // The lines are re-read after the division, so line.total is already the divided one. For
        // a total of 106 at rate 6, the inclusive tax is 106 - 106 / 1.06 = 6 and the exclusive
        // tax is 6.36. The tax rules then run on these values.
        saveLines(dm, w, id, moved, [&](SalesLine &line) {
            line.gstCodeO = choice.to;
            line.gstPcnO = rate;
            line.gstTypeO = group;
            line.gstAmtO = line.total;
            line.gstTaxO = inclusive ? amtGeneral(line.total - line.total / (double(rate) / 100 + 1))
                                     : amtGeneral(line.total * rate / 100);
        });
    });
}

bool RecalculateCurrency(TdmSalesDocument &dm, const QString &id, const QString &expectedStatus)
{
    // A local rate of 0 means there is no conversion, and it is also the divisor in the statement
    // below, so the command stops before opening a write.
    if (const TaxToolHeader read = TaxToolHeader::Read(dm.stk(), id); !read.found || read.local == 0)
        return false;
    // both statements commit together: no line is left with the new rates
    // and the old total
    return writeCommand(dm, id, expectedStatus, [&](documents::DocumentWriter &w) {
        // the rates as they are now: the header is held by the test, so
        // another user's rate saved since the command began is the one used
        const TaxToolHeader h = TaxToolHeader::Read(dm.stk(), id);
        // Leaves only the callback: the totals are still updated, and the command counts as
        // written although no line changed.
        if (h.local == 0)
            return;   // no conversion any more
        const QString local = decimal4(h.local), foreign = decimal4(h.foreign);
        // each line's local figures computed by the database from the line as
        // it stands under the lock, the rates bound as exact decimals
        w.Lines(QStringLiteral("S_SEQNO"));
        // The six rate values must follow the order of the placeholders: foreign and local to be
        // stored on the line, then local as divisor and foreign as multiplier, twice. With local 4
        // and foreign 1, a price of 10 gives a local cost of 2.50. The stored rates are cast from
        // the same four-place decimals used in the division.
        for (const db::Row &r :
             db::rows(dm.stk(),
                      "SELECT S_SEQNO, CAST(CAST(? AS NUMERIC(18,4)) AS DOUBLE PRECISION),"
                      " CAST(CAST(? AS NUMERIC(18,4)) AS DOUBLE PRECISION),"
                      " Round(S_DISCOUNT / CAST(? AS NUMERIC(18,4)) * CAST(? AS NUMERIC(18,4)), 2),"
                      " Round(S_PRICE / CAST(? AS NUMERIC(18,4)) * CAST(? AS NUMERIC(18,4)), 2)"
                      " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                      {foreign, local, local, foreign, local, foreign, id}))
            w.SetLine(r.at(0).toInt(), {{"S_CURRENCY", h.currency},
                                        {"S_FOREIGN", r.at(1)},
                                        {"S_LOCAL", r.at(2)},
                                        {"S_LOCALCOSTDISC", r.at(3)},
                                        {"S_LOCALCOST", r.at(4)}});
        // Has to follow the loop, because it reads the cost and discount columns the loop has just
        // written. It has no condition and so covers every line of the document.
        w.SetLines({documents::Expr("S_LOCALCOSTTOTAL", "Round((S_LOCALCOST - S_LOCALCOSTDISC) * S_QTY, 2)")});
    });
}

std::optional<std::pair<double, double>> CurrencyRates(db::Database app, const QString &code)
{
    const auto row = db::rows(app, "SELECT M_LOCAL, M_FOREIGN FROM MAS_EXCHANGE WHERE M_CODE = CAST(? AS VARCHAR(100))",
                              {code.trimmed()});
    // A blank code never yields rates, even if the table holds a row that matches it.
    if (code.trimmed().isEmpty() || row.empty())
        return std::nullopt;
    // The local rate comes first and the foreign second; both are plain doubles, so callers can
    // swap them without the compiler noticing.
    return std::pair(row.front().at(0).toDouble(), row.front().at(1).toDouble());
}

bool ChooseInputTaxCode(TdmSalesDocument &dm, const QString &id, int seqNo, const QString &code)
{
    const TaxCodes taxes = TaxCodes::Read(dm.app());
    const auto found = taxes.input.find(code.trimmed());
    // An unknown or empty code is still written to the line, but its transaction and type are then
    // emptied, so nothing from the previous code lingers beside it.
    const bool known = found != taxes.input.end();
    // The test is made against the status on display, since this command takes no expected status
    // from its caller. The line is not passed through saveLines, so input tax percentages and
    // amounts are not recomputed here.
    return writeCommand(dm, id, dm.ShownStatus(), [&](documents::DocumentWriter &w) {
        dm.WriteLineValues(w, seqNo,
                           {{"S_GST_CODE_I", code.trimmed()},
                            {"S_GST_TRANS_I", known ? QStringLiteral("I") : QString()},
                            {"S_GST_TYPE_I", known ? found->second.group : QString()}});
    });
}

} // namespace sales
