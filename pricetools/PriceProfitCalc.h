#pragma once
// Price profit recalculation without a window: the level entries, the tax
// mode, the listed price rows with their companion price and tax, and the
// run that rewrites profit, mark-up and mark-down of every listed row.
#include "platform/db/Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace profitcalc {

inline const QString StartQuestion = QStringLiteral("Are you sure want to [START] ?");
inline const QString FirstLevel = QStringLiteral("1.ALL");

// "W,W1": each level's cost type, a comma and its code, in code order.
QStringList LevelEntries(db::Database app);
// M_CALCULATION of the "TAX1" row as a whole number; 0 without the row.
int ReadTaxCalculation(db::Database app);
// Active output tax rates (percent) by symbol.
QHash<QString, double> OutputRates(db::Database app);

// Captions of the stored and the companion price for the tax mode.
QString StoredPriceCaption(int taxMode);
QString CompanionPriceCaption(int taxMode);

struct Ranges {
    bool brand = false, category = false, department = false, group = false;
    QString brandFrom, brandTo, categoryFrom, categoryTo, departmentFrom, departmentTo, groupFrom, groupTo;
};

struct Row {
    QString costType, plucode, desc;
    double whsCost = 0, priceCost = 0;
    QString key, level;
    double qty = 0, ofQty = 0, price = 0, profit = 0, markUp = 0, markDown = 0;
    QString tax1, tax2, gstCode, brand, category, department, group;
    double gst = 0, priceGst = 0;   // computed
};

// The level code and cost type of an entry ("W,W1" -> W1, W); an entry
// without a comma has an empty code.
QString LevelCode(const QString &entry);
QString CostType(const QString &entry);

// The rows of the level of the entry (nothing for an empty entry), in item
// code order, with the tax columns computed.
std::vector<Row> Search(db::Database app, const QString &entry, const Ranges &ranges, int taxMode,
                        const QHash<QString, double> &rates);
void ComputeTax(Row &row, int taxMode, const QHash<QString, double> &rates);

struct Result {
    double profit = 0, markUp = 0, markDown = 0;   // four decimals
};
Result Recalculate(const Row &row, bool profitInclTax);

// The update's text as the log page shows it.
QString StatementText(const Row &row, const Result &r);

// Rewrites the three figures (and the change time) of every row in one
// transaction, each worked out from the row's price and its item's costs as
// they stand in that transaction, not as listed: the item read WITH LOCK,
// the price row written only while it holds the price the figures come from
// (read again WITH LOCK when another user changed it meanwhile). A row that
// fails is left as it was and its error goes to the log with the others
// written. `log` gets each row's statement text once it is written (or
// before its error's text). Returns the rows written.
int Start(db::Database app, const std::vector<Row> &rows, bool profitInclTax, int taxMode,
          const QHash<QString, double> &rates, const std::function<void(const QString &)> &log);

} // namespace profitcalc
