/*
 * Works out the header figures that are derived rather than stored, and fetches the line count,
 * store name and terms table shown with them. The functions share no state, and an empty id or
 * store code is answered without a query.
 */
#include "PurchaseHeaderData.h"

#include "documents/SupplierItem.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "shell/uni_Common.h"

namespace purchasing {

OrderHeaderShown ShownOrderFigures(const OrderHeaderFigures &h, int costDigits, int rateDigits)
{
    // shown figures round half away from zero whatever the installation's
    // rounding mode
    const auto shown = [](int digits, double v) { return RoundValue(digits, 0, true, v); };
    OrderHeaderShown s;
    for (int g = 0; g < 4; ++g) {
        s.inputAmount += h.inputAmount[g];
        s.inputTax += h.inputTax[g];
    }
    s.profit = shown(costDigits, h.netTotal - h.costNetTotal);
    const double before = h.costNetTotal + h.costTtlDisc;
    // The stored net already has the discount taken off, so it is added back first: net 90 and
    // discount 10 give 10 / 100, shown as 10.
    s.percentage = h.costTtlDisc != 0 && before != 0 ? shown(rateDigits, h.costTtlDisc / before * 100) : 0;
    return s;
}

int OrderLineCount(db::Database stk, const QString &id)
{
    if (id.isEmpty())
        return 0;
    return db::scalar(stk, "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
}

QString OrderStoreName(db::Database sys, const QString &code)
{
    return code.isEmpty() ? QString() : documents::SupplierItem::StoreName(sys, code);
}

std::unique_ptr<db::Table> TermsTable(db::Database app)
{
    auto terms = std::make_unique<db::Table>(app, "MAS_TERMS");
    terms->setIndexFieldNames("M_CODE");
    return terms;
}

} // namespace purchasing
