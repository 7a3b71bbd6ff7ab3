/*
 * Edits the selling prices of one item, one row per price level, and recalculates the figures that
 * depend on a price as soon as it changes. A change of M_PRICE in the table calls priceChanged(),
 * which copies the row into a PriceFigures, lets PriceChanged() work on it and writes the results
 * back to the same record. The cost is taken once from the caller's row and stays fixed while the
 * window is open.
 */
#include "dlg_PriceChange.h"

#include "platform/db/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace documents {

namespace {

double general(int digits, double value)
{
    return RoundValue(digits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

} // namespace

double RoundTypedPrice(double price)
{
    return RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, price);
}

// Profit is rounded first and the percentages are taken from the rounded figure. With cost 8,
// price 12 and discPrice 9, profit is 4, mark-up 4 / 8 = 50 percent and mark-down 4 / 12 = about
// 33.33 before rounding; discAmt is 3 and discPerc 3 / 12 = 25.
void PriceChanged(PriceFigures &row, double cost)
{
    row.profit = general(CosRoundDigits, row.price - cost);
    if (cost != 0) {
        row.markUp = general(RatRoundDigits, row.profit / cost * 100);
        row.markDown = row.price != 0 ? general(RatRoundDigits, row.profit / row.price * 100) : 0;
    } else {
        row.markUp = 0;
        row.markDown = 0;
    }
    row.discAmt = general(AmtRoundDigits, row.price - row.discPrice);
    row.discPerc = row.price != 0 ? general(RatRoundDigits, row.discAmt / row.price * 100) : 0;
}

} // namespace documents

TdlgPriceChange::TdlgPriceChange(db::Database app, const documents::SupplierItemRow &row, QWidget *parent)
    : ui::ModalDialog(parent), m_cost(row.origCost)
{
    setObjectName("dlgPriceChange");
    setWindowTitle("Price Change");

    // the unit price of each level: never a quantity deal or an offer row
    m_prices = std::make_unique<db::Table>(app, "MAS_STOCK_PRICE");
    m_prices->setObjectName("tblPrice");
    m_prices->setIndexFieldNames("M_PLULINKID;M_QTY;M_OFQTY;M_LEVEL");
    // Equal lower and upper bounds pin the first three index fields and leave M_LEVEL free, so the
    // rows come in order of level.
    m_prices->setRange({row.plulinkid, 1, 1}, {row.plulinkid, 1, 1});
    m_prices->open();
    m_prices->fieldByName("M_LEVEL").setReadOnly(true);
    m_prices->fieldByName("M_PRICE").setDisplayFormat(AMT_PICTURE);
    m_prices->fieldByName("M_PRICE").onChange = [this](db::Field &) { priceChanged(); };
    // a price still in edit is saved when the window closes; a refused save
    // is shown and keeps the window open
    unsavedRecords().watch(*m_prices, ui::OnClose::Save);

    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const auto shown = [&](const char *name, const QString &caption, const QString &text, int chars) {
        auto *edit = ui::make<QLineEdit>(this, name);
        edit->setText(text);
        edit->setReadOnly(true);
        edit->setMinimumWidth(fontMetrics().averageCharWidth() * chars);
        form->addRow(caption, edit);
        return edit;
    };
    edtSku = shown("edtSku", "Sku Code", row.plucode, 18);
    edtDesc = shown("edtDesc", "Description", row.desc, 40);
    edtAttr = shown("edtAttr", "Attribute", row.color, 12);
    edtSize = shown("edtSize", "Size", row.size, 12);
    outer->addLayout(form);

    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_prices,
                                 {ui::column("M_LEVEL", "Price Level", 12),
                                  ui::column("M_PRICE", "          Selling Price", 20)},
                                 true);
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    outer->addWidget(wwDBGrid1, 1);

    BitBtn1 = ui::makeButton(this, "BitBtn1", "Close");
    BitBtn1->setIcon(ui::themeIcon("window-close-symbolic", QStyle::SP_DialogCloseButton));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    outer->addLayout(bottom);

    resize(qMax(ui::gridFullWidth(wwDBGrid1), fontMetrics().averageCharWidth() * 60), fontMetrics().height() * 22);
}

// Members are destroyed before the base class deletes the child widgets, so the grid must let go
// of its model while m_prices still exists.
TdlgPriceChange::~TdlgPriceChange()
{
    wwDBGrid1->setModel(nullptr);
}

// The constructor opens the table and may fail; it runs guarded so that a failure ends here with
// no window shown.
void TdlgPriceChange::Execute(db::Database app, const documents::SupplierItemRow &row, QWidget *parent)
{
    std::unique_ptr<TdlgPriceChange> dlg;
    if (!ui::RunGuarded([&] { dlg = std::make_unique<TdlgPriceChange>(app, row, parent); }))
        return;
    dlg->exec();
}

// Setting M_PRICE below is itself a change of that field, so m_writing stops the handler from
// entering itself again.
void TdlgPriceChange::priceChanged()
{
    if (m_writing)
        return;
    m_writing = true;
    ui::RunGuarded([this] {
        db::Table &t = *m_prices;
        documents::PriceFigures row;
        // The rounded price feeds the other figures and is also written back, so the profit shown
        // agrees with the price shown.
        row.price = documents::RoundTypedPrice(t.fieldByName("M_PRICE").asFloat());
        // The discounted price is read but not written back: a new price moves the discount amount
        // and percent around it.
        row.discPrice = t.fieldByName("M_DISCPRICE").asFloat();
        documents::PriceChanged(row, m_cost);
        t.fieldByName("M_PRICE").setValue(row.price);
        t.fieldByName("M_PROFIT").setValue(row.profit);
        t.fieldByName("M_MARKUP").setValue(row.markUp);
        t.fieldByName("M_MARKDOWN").setValue(row.markDown);
        t.fieldByName("M_DISCAMT").setValue(row.discAmt);
        t.fieldByName("M_DISCPERC").setValue(row.discPerc);
    });
    // Reached after a guarded failure too; if the flag stayed set, later price changes would no
    // longer update the figures.
    m_writing = false;
}
