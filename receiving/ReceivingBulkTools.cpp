/*
 * Changes the lines of a receiving note in bulk or singly, and holds the cost and tax arithmetic
 * around them. Changes go through documents::WriteDocument with the status the user was shown, and
 * those that alter money figures call UpdateTotals in the same callback, so that the totals follow
 * the lines. LineTaxValues, OtherCostFromUnit and OtherUnitFromCost only compute; storing the
 * result is left to the caller. GstTotalValues gives one line's GST cost as text, and
 * ApplyGstTotal writes a wanted figure back to such a line.
 */
#include "ReceivingBulkTools.h"
#include "shell/NumberBounds.h"

#include "dm_Receiving.h"

#include "documents/DocumentWriter.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QLocale>

namespace receiving {

ColumnValues LineTaxValues(db::Database app, const QString &symbol, double costTotal, const Rounding &r)
{
    const std::vector<db::Row> found =
        db::rows(app,
                 "SELECT M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE FROM MAS_TAX WHERE M_TAX_SYMBOL = ?"
                 " AND M_TAX_SYSTEM = 1 AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'",
                 {symbol});
    ColumnValues v{{"S_GST_CODE_I", symbol}, {"S_GST_AMT_I", costTotal}};
    if (found.empty()) {
        // A symbol without an active input tax row keeps its code on the line but carries no tax,
        // so the cost with tax equals the plain total.
        v.insert(v.end(), {{"S_GST_TRANS_I", QString()},
                           {"S_GST_TYPE_I", QString()},
                           {"S_GST_PCN_I", 0.0},
                           {"S_GST_TAX_I", 0.0},
                           {"S_GST_COST", costTotal}});
        return v;
    }
    // The rate is a percentage: a total of 200 at 7 gives 14 tax and 214 as cost with tax.
    const double rate = found.front().at(2).toDouble();
    const double tax = r.cost(costTotal * rate / 100);
    v.insert(v.end(), {{"S_GST_TRANS_I", found.front().at(0)},
                       {"S_GST_TYPE_I", found.front().at(1)},
                       {"S_GST_PCN_I", rate},
                       {"S_GST_TAX_I", tax},
                       {"S_GST_COST", r.cost(costTotal + tax)}});
    return v;
}

namespace {
QString twoPlaces(double v)
{
    return QString::number(v, 'f', 2);
}
} // namespace

QString GstTotalValues(TdmReceiving &dm, const QString &id, int seqNo)
{
    const std::vector<db::Row> rows = db::rows(
        dm.stk(), "SELECT S_REFNO, S_PLUCODE, S_DESC, S_GST_COST FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?",
        {id, seqNo});
    // An empty text tells the caller that the line does not exist; an existing line gives at least
    // its commas.
    if (rows.empty())
        return QString();
    const db::Row &r = rows.front();
    const QString amount = twoPlaces(r.at(3).toDouble());
    return r.at(0).toString() + "," + r.at(1).toString() + "," + r.at(2).toString() + "," + amount + "," + amount +
           ",";
}

bool ApplyGstTotal(TdmReceiving &dm, const QString &id, int seqNo, const QString &answer)
{
    double wanted = 0;
    try {
        // Checked before the document is opened for writing, so a refused figure leaves the note
        // as it was.
        wanted = numbers::convert(answer, bounds::SignedAmount(), QStringLiteral("GST Total"));
    } catch (const numbers::Refused &e) {
        ui::showError(e.text());
        return false;
    }
    // Declared outside the callback because the error text below shows them; both are still blank
    // when the failure came before the line was read.
    QString d, plulinkid;
    bool found = false, written = false;
    try {
        // a note posted meanwhile keeps its figures
        written = documents::WriteDocument(dm, id, dm.ShownStatusOf(id), [&](documents::DocumentWriter &w) {
            // the line as it is now, held until the commit: the difference
            // is taken from what the write goes over
            const std::vector<db::Row> line =
                w.Lines("S_GST_COST, S_PLULINKID, S_GST_TAX_I", QStringLiteral("S_SEQNO = ?"), {seqNo});
            if (line.empty())
                return;
            // the difference goes in as the statement's two-decimal figure, sign and all
            d = twoPlaces(wanted - line.front().at(0).toDouble());
            plulinkid = line.front().at(1).toString();
            // Read back from the text, so the amount added is the very one the error message would
            // show.
            const double difference = numbers::read(d, nullptr, bounds::SignedAmount());
            // The same difference goes on both columns, which leaves the cost before tax
            // unchanged. With 107.00 stored, 7.00 of it tax, an answer of 107.05 gives 107.05 and
            // 7.05.
            w.SetLine(seqNo, {{"S_GST_COST", line.front().at(0).toDouble() + difference},
                              {"S_GST_TAX_I", line.front().at(2).toDouble() + difference}});
            dm.UpdateTotals(w);
            found = true;
        });
    } catch (const db::DbError &e) {
        // the statement as the user would read it, values written in
        const QString shownTable = QStringLiteral("Stk_Sledger");
        ui::showError(e.text() + "\r" + "Update " + shownTable + " Set S_GST_COST=S_GST_COST+" + d + "," +
                      "S_GST_TAX_I=S_GST_TAX_I+" + d + " Where S_ID=" + db::quoted(id) +
                      " And S_PluLinkId=" + db::quoted(plulinkid) + " And S_SeqNo=" + QString::number(seqNo));
        return false;
    }
    // The write can succeed although the line was gone and nothing changed, so both flags are
    // needed for a true result.
    return written && found;
}

std::optional<Rates> CurrencyRates(db::Database app, const QString &code)
{
    const std::vector<db::Row> rows =
        db::rows(app, "SELECT M_LOCAL, M_FOREIGN FROM MAS_EXCHANGE WHERE M_CODE = ?", {code.trimmed()});
    // No value means the code is unknown; a row whose rates are 0 is still returned, so callers
    // have to test for zero themselves.
    if (rows.empty())
        return std::nullopt;
    return Rates{rows.front().at(0).toDouble(), rows.front().at(1).toDouble()};
}

bool TakeCurrencyIntoLines(TdmReceiving &dm, const QString &id, const std::function<void(int, int)> &progress)
{
    // lines taken from an order are the note's own here, not typed ones
    TdmReceiving::BulkUpdate bulk(dm);
    bool converted = false;
    documents::WriteDocument(dm, id, dm.ShownStatusOf(id), [&](documents::DocumentWriter &w) {
        // the rates and the lines as they stand while the note is held
        const documents::LedgerHeader header = dm.Header(id);
        // Without a local rate no line is touched, and the function returns false.
        if (header.local == 0)
            return;
        const Rounding &r = dm.Settings().rounding;
        const std::vector<db::Row> lines =
            w.Lines("S_SEQNO, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY, S_COST, S_COSTDISC, S_COSTTOTAL,"
                    " S_DUEQTY, S_SENTQTY, S_GST_PCN_I, S_SEQNO_CALL, S_FOC, S_TOTAL, S_PRICE");
        int done = 0;
        for (const db::Row &l : lines) {
            const double qty = l.at(4).toDouble(), cost = l.at(5).toDouble(), disc = l.at(6).toDouble();
            // A zero cost counts as 0.01 in the local cost only: 5 pieces without discount give a
            // local total of 0.05, while line.cost stays 0.
            const double localCost = cost == 0 ? 0.01 : cost;
            documents::LineInput line;
            line.plucode = l.at(1).toString();
            line.linkcode = l.at(2).toString();
            line.plulinkid = l.at(3).toString();
            line.qty = qty;
            line.cost = cost;
            line.price = l.at(14).toDouble();
            // S_COSTDISC and the entries after it repeat what was just read, so that the line
            // rules see a full line and not only the currency columns.
            line.values = {{"S_CURRENCY", header.currency},
                           {"S_FOREIGN", header.foreign},
                           {"S_LOCAL", header.local},
                           {"S_LOCALCOSTDISC", disc},
                           {"S_LOCALCOST", localCost},
                           // the discount is the whole line's: taken once
                           {"S_LOCALCOSTTOTAL", r.copy(qty * localCost - disc)},
                           {"S_COSTDISC", disc},
                           {"S_COSTTOTAL", l.at(7)},
                           {"S_DUEQTY", l.at(8)},
                           {"S_SENTQTY", l.at(9)},
                           {"S_GST_PCN_I", l.at(10)},
                           {"S_SEQNO_CALL", l.at(11)},
                           {"S_FOC", l.at(12)},
                           {"S_TOTAL", l.at(13)}};
            // A refusal leaves by exception, not by a false result, and the lines after it are not
            // processed. Callers have to be ready for std::runtime_error.
            const QString refusal = dm.hooks().lineRules(header, line);
            if (!refusal.isEmpty())
                throw std::runtime_error(refusal.toStdString());
            documents::ColumnValues values;
            // S_SEQNO_CALL is passed for the rules to see but kept out of the write, so the stored
            // link to the order line stays as it is.
            for (const auto &[column, value] : line.values)
                if (column != "S_SEQNO_CALL")
                    values.push_back({column, value});
            w.SetLine(l.at(0).toInt(), values);
            // Runs after each line's write, counting from 1 up to the number of lines. The note is
            // still held at this point, so the callback should be quick.
            if (progress)
                progress(++done, int(lines.size()));
        }
        dm.UpdateTotals(w);
        converted = true;
    });
    return converted;
}

void OtherCostFromUnit(LineFigures &l, const Rounding &r)
{
    // With quantity 4, other unit cost 1.25, cost 10 and discount 2, the other cost is 5 and the
    // total 40 - 2 + 5 = 43.
    l.otherCost = r.cost(l.qty * l.otherUnit);
    l.costTotal = r.cost(l.cost * l.qty - l.costDisc + l.otherCost);
}

bool OtherUnitFromCost(LineFigures &l, const Rounding &r)
{
    // Nothing can be spread over a zero quantity; the figures are left untouched and false tells
    // the caller so.
    if (l.qty == 0)
        return false;
    // The total uses the other cost as given, not the rounded unit times quantity: 10 over 3
    // pieces gives a unit of 3.33, yet 10 goes into the total, not 9.99.
    l.otherUnit = r.cost(l.otherCost / l.qty);
    l.costTotal = r.cost(l.cost * l.qty - l.costDisc + l.otherCost);
    return true;
}

void HoldNoteLines(db::Database stk, const QString &id)
{
    // Firebird locks each row as it is fetched and keeps the lock until the transaction ends. The
    // result is therefore not needed, but the caller's transaction has to stay open for as long as
    // the lines must be held.
    db::rows(stk, "SELECT S_SEQNO FROM STK_SLEDGER WHERE S_ID = ? WITH LOCK", {id});
}

bool DeleteLineSerials(TdmReceiving &dm, const QString &id, int seqNo)
{
    return documents::WriteDocument(dm, id, dm.ShownStatusOf(id), [&](documents::DocumentWriter &w) {
        // Only serial rows of this line number are removed; the line itself stays, and the totals
        // are not recalculated.
        w.DeleteRows(documents::SerialTable, QStringLiteral("S_SEQNO = ?"), {seqNo});
    });
}

void FinishOtherCosts(TdmReceiving &dm, const QString &id, const std::set<int> &changedLines)
{
    const Rounding &r = dm.Settings().rounding;
    documents::WriteDocument(dm, id, dm.ShownStatusOf(id), [&](documents::DocumentWriter &w) {
        for (const int seqNo : changedLines) {
            const std::vector<db::Row> l = w.Lines("S_COSTTOTAL, S_GST_PCN_I", QStringLiteral("S_SEQNO = ?"), {seqNo});
            if (l.empty())
                continue;   // deleted in the dialog
            // Worked out from the cost total and rate stored on the line, not from the tax master,
            // so a rate changed there later does not alter this note.
            const purchasing::InputTax tax =
                purchasing::InputTaxOf(l.front().at(0).toDouble(), l.front().at(1).toDouble(), r);
            w.SetLine(seqNo, {{"S_GST_AMT_I", tax.amount}, {"S_GST_TAX_I", tax.tax}, {"S_GST_COST", tax.costWithTax}});
        }
        // Called once after the loop, and also when the changed lines have all been deleted, since
        // the totals must then drop their amounts.
        dm.UpdateTotals(w);
    });
}

QStringList RemarkTexts(db::Database app, const QString &code)
{
    // Stays empty when the code has no reasons, which is not treated as an error.
    QStringList texts;
    for (const db::Row &r : db::rows(app, "SELECT M_DESC FROM MAS_REASON WHERE M_CODE = ? ORDER BY M_DESC", {code}))
        texts << r.at(0).toString();
    return texts;
}

} // namespace receiving
