#pragma once
// The receiving note's tools that set or correct many figures at once, as
// the data side of the window's commands: the input tax of a line chosen by
// its code, "GST Total" (a line's cost plus tax set by hand), the document
// currency taken into every line ("="), the other cost of a line (per unit
// or in total), the remark texts the lines offer, and the lock the
// other-cost dialog holds on a note's lines. Writers of several lines run in
// one transaction and rebuild the header totals once, at the end.
#include "ReceivingRules.h"

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class TdmReceiving;

namespace receiving {

using ColumnValues = std::vector<std::pair<QString, QVariant>>;

// ---- input tax of a line ------------------------------------------------------

// The tax columns a line of this total gets from an input tax code: found
// among the active input codes, its transaction, group and rate with the tax
// and cost plus tax cost-rounded; not found, no group, rate 0, tax 0 and the
// total as cost plus tax.
ColumnValues LineTaxValues(db::Database app, const QString &symbol, double costTotal, const Rounding &r);

// ---- "GST Total" -----------------------------------------------------------------

// The change dialog's values of a line: reference number, item code,
// description, cost plus tax twice ("#0.00"), each followed by ",".
QString GstTotalValues(TdmReceiving &dm, const QString &id, int seqNo);
// The answer becomes the line's cost plus tax, the difference (to two
// decimals) going into its tax amount too; the header totals follow, also
// after a database error (shown with the statement). An answer that is not
// a number changes nothing (its conversion error shown). False when nothing
// was written.
bool ApplyGstTotal(TdmReceiving &dm, const QString &id, int seqNo, const QString &answer);

// ---- currency --------------------------------------------------------------------

struct Rates {
    double local = 0, foreign = 0;
};
// The rates of a currency of the exchange list; empty when it has none.
std::optional<Rates> CurrencyRates(db::Database app, const QString &code);

// "=": every line takes the note's currency and rates, its costs in the
// currency (a cost of 0 as 0.01) and the currency total quantity x cost -
// discount, the discount taken once; then the line's save rules, which
// convert again from the rates when the rate is a whole number other than
// 0. One transaction, the header totals once. False (nothing changed) when
// the note's rate S_LOCAL is 0. progress(k, n) after each line.
bool TakeCurrencyIntoLines(TdmReceiving &dm, const QString &id,
                           const std::function<void(int, int)> &progress = {});

// ---- other costs ------------------------------------------------------------------

// The per-unit other cost (S_DUEQTY) typed: the line's other cost and total.
void OtherCostFromUnit(LineFigures &line, const Rounding &r);
// The line's other cost (S_SENTQTY) typed: the per-unit cost and the total;
// a line of quantity 0 changes nothing else (false).
bool OtherUnitFromCost(LineFigures &line, const Rounding &r);

// Takes the note's lines for the caller's transaction on stk: a posting or
// another window that writes them waits until it ends.
void HoldNoteLines(db::Database stk, const QString &id);
// The serial numbers of a line, deleted with it inside the caller's
// transaction while the note may still change; false when refused.
bool DeleteLineSerials(TdmReceiving &dm, const QString &id, int seqNo);
// After other costs changed inside the caller's transaction: the changed
// lines' input tax from their new totals, then the header totals, while the
// note may still change (refused: nothing written, shown).
void FinishOtherCosts(TdmReceiving &dm, const QString &id, const std::set<int> &changedLines);

// ---- remark texts --------------------------------------------------------------------

// The texts of a remark code ("RECEIV"), in order.
QStringList RemarkTexts(db::Database app, const QString &code);

} // namespace receiving
