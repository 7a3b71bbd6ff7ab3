/*
 * Shows the last cost and price changes of one item and the logs kept of them, and lets the logs
 * be cleared. The constructor takes the item's key once, and reopen() runs the queries by that
 * key, at the start and again after a clearing. The price grid and the three log memos share one
 * area: toggleMemo shows either the grid or a single memo. The memo on view in turn decides what
 * "Delete" clears. clearLog asks first, clears, reads everything again and records a successful
 * clearing in the activity log.
 */
#include "items/dlg_StockChange.h"

#include "items/ItemRules.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "shell/FeatureRegistry.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QFontDatabase>
#include <algorithm>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The destructor resets this pointer, so it does not dangle once the dialog it points to is
// destroyed.
TdlgStockChange *dlgStockChange = nullptr;

namespace {

// Also the start of the text in the activity log: clearing the cost memo logs "Stock->Price/Cost
// Log- Cost".
const QString Caption = QStringLiteral("Stock->Price/Cost Log");
// Minutes are "nn" here, because "mm" is the month.
const QString StampFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss");

QLabel *title(QWidget *parent, const QString &name, const QString &text)
{
    QLabel *l = ui::makeLabel(parent, name, text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QString &icon,
                    QStyle::StandardPixmap fallback)
{
    QPushButton *b = ui::makeButton(parent, name, caption);
    b->setIcon(ui::themeIcon(icon, fallback));
    return b;
}

} // namespace

TdlgStockChange::TdlgStockChange(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgStockChange");
    setWindowTitle(Caption);
    // Kept as a copy, so the dialog stays with this item even if the stock table moves to another
    // row while it is open.
    m_key = dm.tblStock->fieldByName("M_PLULINKID").asString();

    m_cost = std::make_unique<db::Query>(
        dm.CoStockDB,
        "SELECT M_PLUCODE, M_DESC, M_COLOR, M_SIZE, M_UNITCOST, M_USER, M_UPDATE_COST, M_UNITCOST_OLD, "
        "M_UNITCOST_FROM, M_PLULINKID FROM MAS_STOCK WHERE M_PLULINKID = :M_PLULINKID");
    // The left join keeps a price row whose level is not in MAS_PRICELEVEL; its description is
    // then empty. The order puts the rows of one level together, by quantity.
    m_price = std::make_unique<db::Query>(
        dm.CoStockDB,
        "SELECT P.M_LEVEL, L.M_DESC AS M_LEVEL_DESC, P.M_QTY, P.M_OFQTY, P.M_PRICE_OLD, P.M_PRICE, P.M_USER, "
        "P.M_UPDATE_PRICE, P.M_PRICE_FROM, P.M_PLULINKID FROM MAS_STOCK_PRICE P "
        "LEFT JOIN MAS_PRICELEVEL L ON L.M_CODE = P.M_LEVEL WHERE P.M_PLULINKID = :M_PLULINKID "
        "ORDER BY P.M_LEVEL, P.M_QTY, P.M_OFQTY");
    // The log table is reached through CoStockHisDB, unlike the other three queries; clearLog
    // passes the same database when it clears.
    m_costLog = std::make_unique<db::Query>(
        dm.CoStockHisDB,
        "SELECT M_COST_MEMO, M_PRICE_MEMO, M_DISCPRICE_MEMO FROM MAS_STOCK_LOG WHERE M_PLULINKID = :M_PLULINKID");
    m_user = std::make_unique<db::Query>(dm.CoStockDB, "SELECT M_CODE, M_DESC FROM MAS_USER WHERE M_CODE = :M_CODE");
    m_cost->setObjectName("qryCost");
    m_price->setObjectName("qryPrice");
    m_costLog->setObjectName("qryCostLog");
    m_user->setObjectName("qryUser");

    // display formats
    for (const char *cost : {"M_UNITCOST", "M_UNITCOST_OLD"}) {
        // The fields are defined and given their formats before the queries are first opened,
        // which happens in reopen() near the end of the constructor.
        m_cost->defineField(cost).setDisplayFormat(COS_PICTURE);
        m_cost->defineField(cost).setEditFormat(COS_PICTURE);
    }
    m_cost->defineField("M_UPDATE_COST").setDisplayFormat(StampFormat);
    for (const char *qty : {"M_QTY", "M_OFQTY"})
        m_price->defineField(qty).setDisplayFormat(QTY_PICTURE);
    for (const char *price : {"M_PRICE_OLD", "M_PRICE"})
        m_price->defineField(price).setDisplayFormat(AMT_PICTURE);
    m_price->defineField("M_UPDATE_PRICE").setDisplayFormat(StampFormat);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title(this, "Label10", "Last Cost Changed"));
    auto *costs = new QGridLayout;
    // The width counts average characters, not pixels: at 7 pixels a character, a width of 16
    // gives a box at least 112 pixels wide.
    const auto box = [this](const QString &name, const QString &field, int width) {
        TDBEdit *e = ui::makeDBEdit(this, name, *m_cost, field);
        e->setReadOnly(true);
        e->setMinimumWidth(fontMetrics().averageCharWidth() * width);
        return e;
    };
    // Each logical column takes two grid columns, label then control: col 0 uses 0 and 1, col 1
    // uses 2 and 3. That is why columns 1 and 3 get the stretch below. The label is returned so
    // that the attribute and size labels can be hidden later.
    const auto place = [&](const QString &caption, QWidget *control, int row, int col) {
        QLabel *l = ui::makeLabel(this, "lb" + control->objectName(), caption);
        costs->addWidget(l, row, col * 2);
        costs->addWidget(control, row, col * 2 + 1);
        return l;
    };
    place("Sku Code", box("DBEdit1", "M_PLUCODE", 16), 0, 0);
    place("Description", box("DBEdit2", "M_DESC", 40), 1, 0);
    edAttribute = box("DBEdit3", "M_COLOR", 10);
    edSize = box("DBEdit4", "M_SIZE", 10);
    lbAttribute = place("Attribute", edAttribute, 2, 0);
    lbSize = place("Size", edSize, 3, 0);
    place("New Cost", box("DBEdit5", "M_UNITCOST", 12), 0, 1);
    place("Old Cost", box("DBEdit6", "M_UNITCOST_OLD", 12), 1, 1);
    edUserName = ui::makeEdit(this, "edUserName");
    edUserName->setReadOnly(true);
    TDBEdit *user = box("DBEdit7", "M_USER", 7);
    // Holds the user code's box to almost its minimum, which leaves the rest of the cell to the
    // user's name.
    user->setMaximumWidth(user->minimumWidth() + 12);
    place("User", ui::sideBySide(this, {user, edUserName}), 2, 1);
    place("Date Changed", box("DBEdit8", "M_UPDATE_COST", 20), 3, 1);
    place("Changed From", box("DBEdit9", "M_UNITCOST_FROM", 20), 4, 1);
    costs->setColumnStretch(1, 1);
    costs->setColumnStretch(3, 1);
    layout->addLayout(costs);

    Label11 = title(this, "Label11", "Last Selling Price Changed");
    layout->addWidget(Label11);
    dbgStockPrice2 = ui::makeDataGrid(this, "dbgStockPrice2", *m_price,
                                      {ui::column("M_LEVEL", "Price Level", 8),
                                       ui::column("M_LEVEL_DESC", "Description", 20),
                                       ui::column("M_QTY", "      Qty", 9), ui::column("M_OFQTY", " Of Qty", 9),
                                       ui::column("M_PRICE_OLD", " Old Price", 10),
                                       ui::column("M_PRICE", "New Price", 10), ui::column("M_USER", "User", 7),
                                       ui::column("M_UPDATE_PRICE", "Date Changed", 25),
                                       ui::column("M_PRICE_FROM", "Changed From", 20)});
    dbgStockPrice2->setAlternatingRowColors(true);
    dbgStockPrice2->setWordWrap(false);
    layout->addWidget(dbgStockPrice2, 1);

    // the memos: fixed-width lines, shown one at a time
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Each memo starts hidden and has the same stretch as the price grid, so the one made visible
    // takes over the grid's room. Without wrapping, the columns of the fixed-width lines stay
    // aligned.
    const auto memo = [&](const QString &name, const QString &field) {
        auto *m = ui::make<TDBMemo>(this, name);
        m->setDataField(m_costLog.get(), field);
        m->setReadOnly(true);
        m->setDatasetReadOnly(true);
        m->setFont(fixed);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->hide();
        layout->addWidget(m, 1);
        return m;
    };
    DBMemo1 = memo("DBMemo1", "M_COST_MEMO");
    DBMemo2 = memo("DBMemo2", "M_PRICE_MEMO");
    DBMemo3 = memo("DBMemo3", "M_DISCPRICE_MEMO");

    BitBtn1 = button(this, "BitBtn1", "Cost Chged", "document-properties", QStyle::SP_FileDialogDetailedView);
    BitBtn2 = button(this, "BitBtn2", "Selling Price Chged", "document-properties", QStyle::SP_FileDialogDetailedView);
    BitBtn3 = button(this, "BitBtn3", "Offer Price Chged", "document-properties", QStyle::SP_FileDialogDetailedView);
    BitBtn5 = button(this, "BitBtn5", "Delete", "edit-delete", QStyle::SP_TrashIcon);
    BitBtn6 = button(this, "BitBtn6", "Delete All", "edit-clear-all", QStyle::SP_DialogDiscardButton);
    BitBtnPrint = button(this, "BitBtnPrint", "Print", "document-print", QStyle::SP_FileIcon);
    BitBtn4 = button(this, "BitBtn4", "Close", "window-close", QStyle::SP_DialogCloseButton);
    auto *buttons = ui::buttonRow({BitBtn1, BitBtn2, BitBtn3, BitBtn5, BitBtn6, BitBtnPrint, BitBtn4});
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    connect(BitBtnPrint, &QPushButton::clicked, this, [this] { BitBtnPrintClick(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { reject(); });

    // The boxes are created and bound in either case and only hidden here, so their pointers stay
    // valid. The casts give the labels and edits one common type for the list.
    if (ATTRIBUTE_SIZE != "T")
        for (QWidget *w : {static_cast<QWidget *>(lbAttribute), static_cast<QWidget *>(edAttribute),
                           static_cast<QWidget *>(lbSize), static_cast<QWidget *>(edSize)})
            w->hide();
    // Has to come after the memos and edUserName are created, because reopen() fills them.
    reopen();
    // No memo is on view yet; toggleMemo enables both buttons when one is.
    BitBtn5->setEnabled(false);
    BitBtn6->setEnabled(false);
    resize(std::max(ui::gridFullWidth(dbgStockPrice2) + 24, 900), 560);
    setFixedSize(size());
}

TdlgStockChange::~TdlgStockChange()
{
    // Another dialog may have been registered since, and its pointer must survive the end of this
    // one.
    if (dlgStockChange == this)
        dlgStockChange = nullptr;
}

// Closes each query, gives it the key and opens it again, so it serves both the first load and a
// refresh. The user query comes after the loop because its parameter is the M_USER just read by
// the cost query. If the item no longer exists, the user code is blank; if no user is found, the
// name box is emptied.
void TdlgStockChange::reopen()
{
    for (db::Query *q : {m_cost.get(), m_price.get(), m_costLog.get()}) {
        q->close();
        q->paramByName("M_PLULINKID").setValue(m_key);
        q->open();
    }
    m_user->close();
    m_user->paramByName("M_CODE").setValue(m_cost->isEmpty() ? QString() : m_cost->fieldByName("M_USER").asString());
    m_user->open();
    edUserName->setText(m_user->isEmpty() ? QString() : m_user->fieldByName("M_DESC").asString());
    for (TDBMemo *m : {DBMemo1, DBMemo2, DBMemo3})
        m->RefreshFromField();
}

void TdlgStockChange::FormShow()
{
    // Decides only whether the buttons are seen; whether they can be pressed is up to toggleMemo.
    const bool clearing = UserHasAccess("DELCPL");
    BitBtn5->setVisible(clearing);
    BitBtn6->setVisible(clearing);
}

// Pressing a memo's button again brings the grid back. From the grid, "Cost Chged" shows DBMemo1
// and hides the grid; "Selling Price Chged" then swaps in DBMemo2; pressing that once more hides
// all memos and restores the grid and its title.
void TdlgStockChange::toggleMemo(TDBMemo *memo)
{
    // isHidden() reads the memo's own state; isVisible() would also be false whenever the dialog
    // itself is not on screen.
    const bool show = memo->isHidden();
    for (TDBMemo *m : {DBMemo1, DBMemo2, DBMemo3})
        m->setVisible(m == memo && show);
    dbgStockPrice2->setVisible(!show);
    // The keys are the object names given in the constructor; a memo renamed there would get an
    // empty title.
    static const QHash<QString, QString> titles = {{"DBMemo1", "Cost Changes"},
                                                   {"DBMemo2", "Selling Price Changes"},
                                                   {"DBMemo3", "Offer Price Changes"}};
    Label11->setText(show ? titles.value(memo->objectName()) : QStringLiteral("Last Selling Price Changed"));
    // "Delete All" follows the same condition, so it too can be pressed only while some memo is
    // shown.
    const bool enabled = show && UserHasAccess("CHGMAS");
    BitBtn5->setEnabled(enabled);
    BitBtn6->setEnabled(enabled);
}

void TdlgStockChange::BitBtn1Click()
{
    toggleMemo(DBMemo1);
}

void TdlgStockChange::BitBtn2Click()
{
    toggleMemo(DBMemo2);
}

void TdlgStockChange::BitBtn3Click()
{
    toggleMemo(DBMemo3);
}

void TdlgStockChange::clearLog(bool all)
{
    if (ui::Dialogs::instance().message("Are You Sure To Clear ?", ui::MsgType::Confirmation, ui::Yes | ui::No) !=
        ui::Yes)
        return;
    // Left empty for "Delete All", which asks ClearStockLogMemos for all the memos instead of one.
    std::optional<StockLogMemo> which;
    QString word = "- All";
    if (!all) {
        if (!DBMemo1->isHidden()) {
            which = StockLogMemo::Cost;
            word = "- Cost";
        } else if (!DBMemo2->isHidden()) {
            which = StockLogMemo::Price;
            word = "- Selling Price";
        } else if (!DBMemo3->isHidden()) {
            which = StockLogMemo::OfferPrice;
            word = "- Offer Price";
        } else {
            // With no memo on view there is nothing to choose, so nothing is cleared or logged.
            return;
        }
    }
    const bool cleared = RunGuarded([&] { ClearStockLogMemos(m_dm.CoStockHisDB, m_key, which); });
    // Runs even when the clearing failed, so the dialog shows what the database now holds. It is
    // guarded on its own, and an error in it does not keep a successful clearing out of the
    // activity log.
    RunGuarded([this] { reopen(); });
    if (!cleared)
        return;
    db::Query &cost = *m_cost;
    // Code, colour and size are joined by blanks: "A100", "RED" and "M" give "A100 RED M". An
    // empty colour leaves two blanks in a row.
    const QString text = cost.isEmpty() ? QString()
                                        : cost.fieldByName("M_PLUCODE").asString() + " " +
                                              cost.fieldByName("M_COLOR").asString() + " " +
                                              cost.fieldByName("M_SIZE").asString();
    TryWriteActivityLog("#3  ", CurrentSession().UserCode(), Caption + word, "Delete", AppPath, text);
}

void TdlgStockChange::BitBtn5Click()
{
    clearLog(false);
}

void TdlgStockChange::BitBtn6Click()
{
    clearLog(true);
}

void TdlgStockChange::BitBtnPrintClick()
{
    // The document is asked for by name, so this string must match the name it is registered
    // under.
    CreateFeature("TdlgStockChangeDoc");
}
