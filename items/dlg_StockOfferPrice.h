#pragma once
// "Stock->Periodical Offer Price": the periodical offers of one saved price
// row of the item window (MAS_STOCK_PRICE_M rows under the row's key) and
// the switch on the row that makes them active.
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QCheckBox;
class QPushButton;
class QTableView;
class TDBNavigator;

inline const QString SavePriceFirstMessage = QStringLiteral("Please Save The Price First !");

class TdlgStockOfferPrice : public ui::ModalDialog {
    Q_OBJECT
public:
    // priceRow: the item data module's price rows, on the row to edit.
    explicit TdlgStockOfferPrice(db::Table &priceRow, QWidget *parent = nullptr);
    ~TdlgStockOfferPrice() override;

    // Opens the dialog modally for the current price row; a row that is new,
    // in edit or missing gets "Please Save The Price First !" instead.
    static void Execute(db::Table &priceRow, QWidget *parent = nullptr);

    db::Table &tblOfferPrice() { return *m_offers; }
    QTableView *wwDBGrid1 = nullptr;
    TDBNavigator *wwDBNavigator1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;       // "Activate Periodical Offer Price"
    QPushButton *bbtnSetting2 = nullptr;  // "&OK"
    QPushButton *BitBtn2 = nullptr;       // "&Close"

    // "&OK": the switch is written to the price row, which is saved with all
    // its rules; the dialog closes. An error leaves the row in edit.
    void bbtnSetting2Click();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    db::Table &m_price;
    std::unique_ptr<db::Table> m_offers;
};
