/*
 * Edits the offers stored under one price row, together with the status on that row that switches
 * periodical offers on. `Execute` refuses an unsaved price row, then builds the dialog under a
 * guard and runs it. The offers table has the caller's price row as its master, so that table must
 * outlive the dialog. OK posts a pending offer and then writes the status to the price row; Close
 * leaves the status as it was.
 */
#include "items/dlg_StockOfferPrice.h"

#include "items/PriceLevelRules.h"
#include "platform/db/Field.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("Stock->Periodical Offer Price");

void log(const QString &action)
{
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), Caption, action, AppPath, QString());
}

} // namespace

TdlgStockOfferPrice::TdlgStockOfferPrice(db::Table &priceRow, QWidget *parent)
    : ui::ModalDialog(parent), m_price(priceRow)
{
    setObjectName("dlgStockOfferPrice");
    setWindowTitle(Caption);

    // The same four fields serve as index and as both sides of the link, so an offer shows only
    // when all four match: one for level 2 is not listed under the level 1 row of the same item.
    const QString key = QStringLiteral("M_PLULINKID;M_LEVEL;M_QTY;M_OFQTY");
    m_offers = std::make_unique<db::Table>(priceRow.connection(), "MAS_STOCK_PRICE_M");
    m_offers->setObjectName("tblOfferPrice");
    m_offers->setIndexFieldNames(key);
    m_offers->setMasterSource(&priceRow, key, key);
    m_offers->open();
    m_offers->fieldByName("M_DISCPERC").setDisplayFormat(RAT_PICTURE);
    for (const char *amount : {"M_DISCAMT", "M_DISCPRICE"})
        m_offers->fieldByName(amount).setDisplayFormat(AMT_PICTURE);
    // In these pictures "mm" is the month and "nn" the minutes, unlike Qt's "MM" and "mm".
    for (const char *date : {"M_DATEFROM", "M_DATETO"})
        m_offers->fieldByName(date).setDisplayFormat("dd/mm/yyyy");
    for (const char *time : {"M_TIMEFROM", "M_TIMETO"})
        m_offers->fieldByName(time).setDisplayFormat("hh:nn");

    auto *layout = new QVBoxLayout(this);
    wwDBNavigator1 = new TDBNavigator("wwDBNavigator1", this);
    wwDBNavigator1->setDataSource(m_offers.get());
    layout->addWidget(wwDBNavigator1, 0, Qt::AlignLeft);

    const auto check = [](const QString &f, const QString &caption) {
        return ui::GridColumn{f, caption, 7, {}, ui::EditorKind::CheckBox, {"T", "F"}, {}};
    };
    // The mix and match codes pair with their captions by position: a stored "O" reads "Once
    // Only".
    wwDBGrid1 = ui::makeDataGrid(
        this, "wwDBGrid1", *m_offers,
        {ui::column("M_DISCPERC", "Discount %", 9), ui::column("M_DISCAMT", " Discount -", 10),
         ui::column("M_DISCPRICE", " Offer Price", 10), check("M_DATEACTIVE", "  D.Active"),
         ui::column("M_DATEFROM", "Date From", 10), ui::column("M_DATETO", "Date To", 10),
         check("M_TIMEACTIVE", "  T.Active"), ui::column("M_TIMEFROM", "Time From", 7),
         ui::column("M_TIMETO", "Time To", 7),
         ui::GridColumn{"M_MIX_MATCH", "Mix & Match", 18, {}, ui::EditorKind::DropDown, {"R", "O", "C", "N"},
                        {"Every Required Qty", "Once Only", "Continuously", "None"}}},
        true);
    layout->addWidget(wwDBGrid1, 1);

    CheckBox1 = ui::makeCheckBox(this, "CheckBox1", "Activate Periodical Offer Price");
    CheckBox1->setChecked(PeriodicalOffersActive(priceRow.fieldByName("M_STATUS").asString()));
    bbtnSetting2 = ui::makeButton(this, "bbtnSetting2", "&OK");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "&Close");
    connect(bbtnSetting2, &QPushButton::clicked, this, [this] { bbtnSetting2Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(bbtnSetting2);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);

    const int ch = fontMetrics().averageCharWidth();
    // wide enough for every column of the grid
    const int gridWidth = wwDBGrid1->horizontalHeader()->length() + wwDBGrid1->verticalHeader()->sizeHint().width() +
                          wwDBGrid1->verticalScrollBar()->sizeHint().width() + 4 * ch;
    resize(qMax(ch * 118, gridWidth), fontMetrics().height() * 22);
}

TdlgStockOfferPrice::~TdlgStockOfferPrice()
{
    // The grid and navigator are child widgets, deleted by the base destructor after `m_offers` is
    // gone, so they have to let go of the table first.
    wwDBGrid1->setModel(nullptr);
    wwDBNavigator1->setDataSource(nullptr);
}

void TdlgStockOfferPrice::Execute(db::Table &priceRow, QWidget *parent)
{
    // The offers hang on the key values of the price row, and OK later edits and posts that same
    // row, so it must exist and have no edit pending.
    if (!priceRow.active() || priceRow.isEmpty() || priceRow.inEditMode()) {
        ui::showInfo(SavePriceFirstMessage);
        return;
    }
    std::unique_ptr<TdlgStockOfferPrice> dlg;
    if (!ui::RunGuarded([&] { dlg = std::make_unique<TdlgStockOfferPrice>(priceRow, parent); }))
        return;
    dlg->exec();
}

void TdlgStockOfferPrice::FormShow()
{
    log("Activate");
}

void TdlgStockOfferPrice::FormClose(bool &)
{
    log("Close");
}

void TdlgStockOfferPrice::bbtnSetting2Click()
{
    // The pending offer goes first: if its post throws, the price row is not touched and the
    // dialog stays open. If the price row fails afterwards, the offer has already been posted.
    const bool saved = ui::RunGuarded([this] {
        if (m_offers->inEditMode())
            m_offers->post();
        m_price.edit();
        m_price.fieldByName("M_STATUS").setValue(PeriodicalOfferStatus(CheckBox1->isChecked()));
        m_price.post();
    });
    if (saved)
        accept();
}
