#pragma once
// What the purchase order's header shows besides its stored boxes: the
// figures worked out from the stored ones (the Sub.Disc. as a percentage,
// the profit, the input-tax sums), the order's line count, the stores'
// names and the payment terms to choose from.
#include "platform/db/Connection.h"

#include <QString>
#include <memory>

namespace db {
class Table;
}

namespace purchasing {

// The stored header figures the worked-out ones come from; the input-tax
// amounts and taxes of the groups S, Z, E and O in that order.
struct OrderHeaderFigures {
    double costTtlDisc = 0;    // S_COSTTTLDISC
    double costNetTotal = 0;   // S_COSTNETTTL
    double netTotal = 0;       // S_NETTOTAL
    double inputAmount[4] = {0, 0, 0, 0};   // S_GST_AMT_S_I ... S_GST_AMT_O_I
    double inputTax[4] = {0, 0, 0, 0};      // S_GST_TAX_S_I ... S_GST_TAX_O_I
};

struct OrderHeaderShown {
    double percentage = 0;    // the Sub.Disc. as a share of the total before it
    double profit = 0;        // the selling value less the Grd.Total
    double inputAmount = 0;   // the four groups' amounts
    double inputTax = 0;      // the four groups' taxes
};
OrderHeaderShown ShownOrderFigures(const OrderHeaderFigures &h, int costDigits, int rateDigits);

// The number of lines of an order, trashed ones included.
int OrderLineCount(db::Database stk, const QString &id);
// The name of a store; empty for a store the system does not know.
QString OrderStoreName(db::Database sys, const QString &code);
// The payment terms, by code, for the header's chooser.
std::unique_ptr<db::Table> TermsTable(db::Database app);

} // namespace purchasing
