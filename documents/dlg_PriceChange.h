#pragma once
// "Price Change": the unit selling price of each price level of one row of
// the item entry screen, changed while quantities are keyed into a goods
// receiving. Profit, mark-up, mark-down and the discount figures follow each
// price against the row's cost.
#include "SupplierItem.h"

#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;

namespace documents {

// The figures of a price row that follow its price.
struct PriceFigures {
    double price = 0, profit = 0, markUp = 0, markDown = 0, discAmt = 0, discPerc = 0, discPrice = 0;
};

// A typed price rounded as a price (the price rounding settings).
double RoundTypedPrice(double price);
// Profit, mark-up, mark-down, discount amount and percent after the price
// changed, against the cost (the general rounding settings). A cost or
// price of 0 gives 0 for the percentages that would divide by it.
void PriceChanged(PriceFigures &row, double cost);

} // namespace documents

class TdlgPriceChange : public ui::ModalDialog {
    Q_OBJECT
public:
    // app: the application database of the document's module; row: the
    // screen's current row, whose M_ORIGCOST is the cost of the figures.
    TdlgPriceChange(db::Database app, const documents::SupplierItemRow &row, QWidget *parent = nullptr);
    ~TdlgPriceChange() override;

    // Opens the window modally for the row (mode "R" only: the caller
    // offers it in receiving alone).
    static void Execute(db::Database app, const documents::SupplierItemRow &row, QWidget *parent = nullptr);

    db::Table &tblPrice() { return *m_prices; }
    QLineEdit *edtSku = nullptr, *edtDesc = nullptr, *edtAttr = nullptr, *edtSize = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    QPushButton *BitBtn1 = nullptr;   // "Close"

private:
    void priceChanged();
    std::unique_ptr<db::Table> m_prices;
    double m_cost = 0;
    bool m_writing = false;
};
