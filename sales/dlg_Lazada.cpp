/*
 * Lets a user work through one store's marketplace order lines, kept in POS_ONLINESALESDTL.
 * OpenStore takes the store's mark, runs the first search and reads the login. The search is kept
 * in m_shown, and the tick, delete, export, posting, document and fulfilment commands act on it.
 * Commands that change lines do so through m_stk rather than m_items, so RefreshItems reloads the
 * grid afterwards. A download requests the orders, then the items, and imports each answer file
 * from the download folder. Closing appends the log to the day's file and releases the mark.
 */
#include "dlg_Lazada.h"

#include "documents/OpenDocuments.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Errors.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/os/OpenDocument.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ColumnBands.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "sales/MarketplaceDelivery.h"
#include "sales/MarketplaceDocuments.h"
#include "sales/MarketplaceFulfilment.h"
#include "platform/report/Report.h"
#include "sales/MarketplaceImport.h"
#include "sales/SalesKinds.h"
#include "shell/Clock.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "shell/dlg_Report.h"
#include "shell/dlg_SmallWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace sales {

// OpenStore appends the store code to this text.
const QString StoreNotFoundText = QStringLiteral("StoreError.Not Found - ");
const QString DownloadDoneText = QStringLiteral("Download done.");
const QString DeleteQuestionText = QStringLiteral("Are you sure want to DELETE selected record?");
const QString SettingsSavedText = QStringLiteral("Settings Save.");
// Written to the program folder by btnExcel_OUTClick, which replaces the file of the previous
// export.
const QString ExcelOutFileName = QStringLiteral("RESULT_Lazada.csv");

namespace {

const QString Caption = QStringLiteral("integration_DOC | Lazada - Manage Orders");
const QString DefaultBrowser = QStringLiteral("C:\\Program Files (x86)\\Internet Explorer\\iexplore.exe");
const QString DefaultApiUrl = QStringLiteral("http://localhost/");
const QString AmountFormat = QStringLiteral("#,###,##0.00");

// Light green for a line with a tracking code, light red for a line ready to
// ship (the stronger of the two), on every cell but the selected ones.
class LineColours : public QStyledItemDelegate {
public:
    LineColours(db::Dataset &items, QObject *parent) : QStyledItemDelegate(parent), m_items(items) {}

protected:
    // The base call has to come first, since it fills the option from the model and would
    // overwrite a brush set earlier. The values are read by the painted row's index, not from the
    // current record, because the view paints many rows while one is current.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected)
            return;
        const db::Field *status = m_items.findField("S_STATUS");
        const db::Field *tracking = m_items.findField("S_TRACKINGCODE");
        // A dataset without either field is painted in its normal colours.
        if (!status || !tracking)
            return;
        const QString s = m_items.rowValue(index.row(), m_items.fieldNames().indexOf("S_STATUS")).toString();
        const QString t = m_items.rowValue(index.row(), m_items.fieldNames().indexOf("S_TRACKINGCODE")).toString();
        // The status is tested before the tracking code, so a ready line that also has a code
        // comes out red, not green.
        if (s.trimmed() == "ready to-ship")
            option->backgroundBrush = QColor(255, 128, 128);
        else if (!t.trimmed().isEmpty())
            option->backgroundBrush = QColor(128, 255, 128);
    }

private:
    // Not owned. It is the dialog's m_items and has to stay alive as long as the grid paints.
    db::Dataset &m_items;
};

ui::GridColumn amount(const QString &field, const QString &caption)
{
    ui::GridColumn c = ui::column(field, caption, 10);
    c.format = AmountFormat;
    return c;
}

// Handlers may throw, as runImport does, and an exception must not travel out of a Qt slot, so
// each click runs through RunGuarded. The lambda copies the handler, because the reference
// parameter is gone by the time of the click.
QPushButton *button(QWidget *parent, const QString &name, const QString &caption,
                    const std::function<void()> &handler)
{
    QPushButton *b = ui::makeButton(parent, name, caption);
    QObject::connect(b, &QPushButton::clicked, parent, [handler] { ui::RunGuarded(handler); });
    return b;
}

} // namespace

// Builds the window without taking the store's mark; OpenStore does that. If FormCreate throws,
// C++ does not run the destructor of this class, and at that point there is no mark to release.
TdlgLazada::TdlgLazada(db::Database sys, db::Database app, db::Database stk, QWidget *parent)
    : QDialog(parent), m_sys(sys), m_app(app), m_stk(stk)
{
    setObjectName("dlgLazada");
    FormCreate();
}

TdlgLazada::~TdlgLazada()
{
    // deleted without being closed (an error while opening, a caller that
    // never showed it): the mark is released all the same
    if (!m_closed)
        ui::RunGuarded([this] { FormClose(); });
}

// The order matters: m_items must exist before buildItemsPage binds the grid to it, and the
// settings page must exist before its fields are filled from the ini file. The table is opened
// near the end, once its calculated fields and their handler are in place.
void TdlgLazada::FormCreate()
{
    auto *layout = new QVBoxLayout(this);
    PageControl1 = ui::make<QTabWidget>(this, "PageControl1");
    auto *itemsPage = ui::make<QWidget>(PageControl1, "TabOrderItems");
    auto *logPage = ui::make<QWidget>(PageControl1, "TabLog");
    auto *settingsPage = ui::make<QWidget>(PageControl1, "TabSettings");
    // order rows are never shown as a grid: the page of orders is left out
    PageControl1->addTab(itemsPage, "Order Items");
    PageControl1->addTab(logPage, "Log");
    PageControl1->addTab(settingsPage, "Settings");
    layout->addWidget(PageControl1);
    BtnClose = ui::makeButton(this, "BtnClose", "&Close");
    BtnClose->setAutoDefault(false);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(ui::buttonRow({BtnClose}));

    m_items = std::make_unique<db::Table>(m_stk, "POS_ONLINESALESDTL");
    m_items->addCalculatedField("S_PENDINGSINCE", QMetaType::QString, 20);
    m_items->addCalculatedField("SHELFNUM", QMetaType::QString, 10);
    // S_PENDINGSINCE is worked out from status, shipping type and creation time against the clock,
    // so its text depends on when the line is calculated and is not stored.
    m_items->onCalcFields = [](db::Dataset &d) {
        d["S_PENDINGSINCE"].setValue(PendingSince(d["S_STATUS"].asString().trimmed(),
                                                  d["S_SHIPPINGTYPE"].asString().trimmed(),
                                                  d["S_CREATEDAT"].asString(), Now()));
    };

    buildItemsPage(itemsPage);
    buildLogPage(logPage);
    buildSettingsPage(settingsPage);

    // the day's log file, under the year and month
    const QDateTime now = Now();
    // Month and day are written without a leading zero: on 9 March 2024 the file is
    // Data/Log/Lazada_log/2024M3/log_9.txt.
    const QString logFolder = os::joinPath(AppPath, "Data/Log/Lazada_log/" + QString::number(now.date().year()) + "M"
                                                        + QString::number(now.date().month()));
    if (!QDir().mkpath(logFolder))
        throw std::runtime_error(("Cannot create " + QDir::toNativeSeparators(logFolder)).toStdString());
    LogFileName = logFolder + "/log_" + QString::number(now.date().day()) + ".txt";

    ini::IniFile setup(SetupIni());
    // DownloadDirectory is read here once. A new folder typed on the settings page takes effect
    // after it is saved and the window is opened again.
    DownloadDirectory = setup.readString("LAZADA", "DOWNLOAD_DIRECTORY", AppPath + "\\Data");
    EditDownloadDir->setText(DownloadDirectory);
    EditHttpGet->setText(setup.readString("LAZADA", "HTTP_GET", DefaultBrowser));
    EditCustomer->setText(setup.readString("LAZADA", "CUSTOMER_CODE", "LAZADA"));
    ApiUrl = setup.readString("GENERAL", "API_URL", DefaultApiUrl);
    setWindowTitle(Caption + " | " + ApiUrl);

    const QString folder = os::nativePath(DownloadDirectory);
    // mkpath also succeeds when the folder is already there, so the error means that it could not
    // be made.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + QDir::toNativeSeparators(folder)).toStdString());
    // only the service's answers: the folder may hold the user's documents
    // (saved invoices) or, set to the program folder, the settings files
    DeleteAnswerFiles(folder);

    m_items->open();
    // the creation time shows whole; the SKU's column needs not its field's 80 characters
    const QFontMetrics metrics(gridItems->font());
    // Columns 2, 5 and 6 are the order date, the SKU and the seller SKU, counted from 0 in the
    // column list of buildItemsPage. Moving a column there means changing these numbers.
    gridItems->setColumnWidth(2, metrics.horizontalAdvance("2024-03-09 15:30:00") + 16);
    gridItems->setColumnWidth(5, metrics.horizontalAdvance(QString(16, QLatin1Char('0'))));
    gridItems->setColumnWidth(6, metrics.horizontalAdvance(QString(14, QLatin1Char('0'))));
    resize(1300, 720);
}

void TdlgLazada::buildItemsPage(QWidget *page)
{
    lblStore = ui::makeLabel(page, "lblStore", QString());
    QFont bold = lblStore->font();
    bold.setBold(true);
    lblStore->setFont(bold);
    cbStatus = ui::make<QComboBox>(page, "cbStatus");
    cbStatus->addItems(MarketplaceStatusChoices);
    cbDate = ui::makeCheckBox(page, "cbDate", "Date");
    DateFrom = ui::make<QDateEdit>(page, "DateFrom");
    DateTo = ui::make<QDateEdit>(page, "DateTo");
    for (QDateEdit *d : {DateFrom, DateTo}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    // The range starts on the last seven days: on 9 March 2024 it runs from 02/03/2024 to
    // 09/03/2024. The dates limit the search if "Date" is ticked.
    DateFrom->setDate(Now().date().addDays(-7));
    DateTo->setDate(Now().date());
    btnSearch = button(page, "btnSearch", "Search", [this] { btnSearchClick(); });
    wwDBEditSearch = ui::makeEdit(page, "wwDBEditSearch");
    wwDBEditSearch->setToolTip("Search Order Num.");
    wwDBEditSearch->setText("Search...");
    // Lets eventFilter catch Enter in this field, which a scanner or a user sends after the
    // number.
    wwDBEditSearch->installEventFilter(this);
    cbTrackingNum = ui::makeCheckBox(page, "cbTrackingNum", "Tracking Num.");
    cbTrackingNum->setChecked(true);
    cbDelivered = ui::makeCheckBox(page, "cbDelivered", "Delivered");
    cbDataGrid_Lock = ui::makeCheckBox(page, "cbDataGrid_Lock", "DataGrid -> Lock");
    cbDataGrid_Lock->setChecked(true);
    connect(cbDataGrid_Lock, &QCheckBox::clicked, this, [this] { cbDataGrid_LockClick(); });
    lblCount = ui::makeLabel(page, "lblCount", "[ 0 ]");
    lblTimer = ui::makeLabel(page, "lblTimer", QString());
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // One tick a second, so TimerCount counts seconds while a browser is open.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    auto *searchRow = new QHBoxLayout;
    for (QWidget *w : QList<QWidget *>{lblStore, cbStatus, cbDate, DateFrom, DateTo, btnSearch, wwDBEditSearch,
                                       cbTrackingNum, cbDelivered, cbDataGrid_Lock, lblCount})
        searchRow->addWidget(w);
    searchRow->setStretchFactor(wwDBEditSearch, 1);

    lblInvoiceNum = ui::makeLabel(page, "lblInvoiceNum", "INVOICENum: ");
    lblOrderItemId = ui::makeLabel(page, "lblOrderItemId", "Order Item ID:");
    lblCreate = ui::makeLabel(page, "lblCreate", "Create");
    lblChange = ui::makeLabel(page, "lblChange", "Change");
    auto *infoRow = new QHBoxLayout;
    for (QWidget *w : QList<QWidget *>{lblInvoiceNum, lblOrderItemId, lblCreate, lblChange})
        infoRow->addWidget(w);
    infoRow->addStretch(1);

    ui::GridColumn tick = ui::column("S_TICK", "Selct", 4, ui::EditorKind::CheckBox);
    // The tick box stores T and F, the same codes btnTickClick names in its error text.
    tick.codes = {"T", "F"};
    std::vector<ui::GridColumn> columns{
        tick,
        ui::column("S_ORDERNUMBER", "Order Num.", 14),
        ui::column("S_CREATEDAT", "Order Date", 22),
        ui::column("S_REFNO_CALL", "Reference Num.", 14),
        ui::column("S_PENDINGSINCE", "Pending Since", 16, ui::EditorKind::ReadOnly),
        ui::column("S_SKU", "Sku Item", 14),
        ui::column("S_SELLERSKU", "Seller Sku", 12),
        ui::column("S_NAME", "Product Description", 28),
        amount("S_ITEMPRICE", "Item Price"),
        amount("S_PAIDPRICE", "Paid Paid"),
        ui::column("S_CURRENCY", "Curr.", 5),
        ui::column("S_SHIPPINGTYPE", "Type", 12),
        ui::column("S_SHIPPINGPROVIDERTYPE", "Provider", 12),
        ui::column("S_TRACKINGCODE", "Tracking", 14),
        amount("S_SHIPPINGAMOUNT", "Amount"),
        amount("S_SHIPPPINGSVRCOST", "Svr.Cost"),
        ui::column("S_VOUCHERCODE", "Code", 10),
        amount("S_VOUCHERAMOUNT", "Amount"),
        ui::column("S_STATUS", "Status", 10),
        ui::column("S_INVOICENUMBER", "Invoice Num.", 12),
    };
    gridItems = ui::makeDataGrid(page, "gridItems", *m_items, columns, true);
    // A view does not own its delegate; the parent gridItems deletes it.
    gridItems->setItemDelegate(new LineColours(*m_items, gridItems));
    gridItems->setWordWrap(false);
    gridItems->setEditTriggers(QAbstractItemView::NoEditTriggers);   // "DataGrid -> Lock" ticked
    // Keeps the labels and the product name in step with the row the user moves to. RefreshItems
    // calls showCurrentLine as well, for a reload that leaves the row number as it was.
    connect(m_items.get(), &db::Dataset::currentRowChanged, this, [this] { showCurrentLine(); });
    // the order's, the shipping's and the voucher's columns under a caption each
    gridItemsBands = new ui::ColumnBands(gridItems, page);
    gridItemsBands->setObjectName("gridItemsBands");
    // The numbers are the first and last column of each band, counted from 0 with the tick column
    // as 0. Shipping runs from S_SHIPPINGTYPE (11) to S_SHIPPPINGSVRCOST (15), the voucher from 16
    // to 17. They must follow any change in the column list.
    gridItemsBands->addBand("Customer Order", 1, 3);
    gridItemsBands->addBand("Shipping", 11, 15);
    gridItemsBands->addBand("Voucher", 16, 17);

    RichName = ui::make<QPlainTextEdit>(page, "RichName");
    RichName->setReadOnly(true);
    RichName->setMaximumHeight(48);

    BtnDownload = button(page, "BtnDownload", "Download", [this] { BtnDownloadClick(); });
    BtnPosting = button(page, "BtnPosting", "Posting D/O", [this] { BtnPostingClick(); });
    BtnPackedByMarketPlace =
        button(page, "BtnPackedByMarketPlace", "PackedByMarketPlace", [this] { BtnPackedByMarketPlaceClick(); });
    btnReadyToShip = button(page, "btnReadyToShip", "ReadyToShip", [this] { btnReadyToShipClick(); });
    btnPrintINVC = button(page, "btnPrintINVC", "Invoice", [this] { btnPrintINVCClick(); });
    BtnPrintShip = button(page, "BtnPrintShip", "Ship.Label", [this] { BtnPrintShipClick(); });
    cbLazadaInvC = ui::makeCheckBox(page, "cbLazadaInvC", "Lazada-InvC");
    btnTickAll = button(page, "btnTickAll", "Tick All", [this] { btnTickClick(true); });
    btnUnTick = button(page, "btnUnTick", "Un-tick", [this] { btnTickClick(false); });
    Label15 = button(page, "Label15", "Delete(?)", [this] { Label15Click(); });
    Label15->setFlat(true);
    btnTickCount = button(page, "btnTickCount", "Tick=0", [this] { btnTickCountClick(); });
    btnExcel_OUT = button(page, "btnExcel_OUT", "Excel-OUT", [this] { btnExcel_OUTClick(); });
    ProgressBar1 = ui::make<QProgressBar>(page, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximumWidth(160);

    auto *commandRow = new QHBoxLayout;
    for (QWidget *w : QList<QWidget *>{BtnDownload, BtnPosting, BtnPackedByMarketPlace, btnReadyToShip, btnPrintINVC,
                                       BtnPrintShip, cbLazadaInvC, ProgressBar1})
        commandRow->addWidget(w);
    commandRow->addStretch(1);
    for (QWidget *w : QList<QWidget *>{btnTickAll, btnUnTick, Label15, btnTickCount, btnExcel_OUT})
        commandRow->addWidget(w);

    auto *v = new QVBoxLayout(page);
    v->addLayout(searchRow);
    v->addLayout(infoRow);
    v->addWidget(gridItemsBands);
    v->addWidget(gridItems, 1);
    v->addWidget(RichName);
    v->addLayout(commandRow);
}

// The two narrow memos are filled by CollectTickedOrders and the wide one by AddLog. What MemoLog
// holds at closing is what FormClose writes to the log file, so clearing it earlier would lose
// those lines.
void TdlgLazada::buildLogPage(QWidget *page)
{
    MemoOrderNum = ui::make<QPlainTextEdit>(page, "MemoOrderNum");
    MemoOrderId = ui::make<QPlainTextEdit>(page, "MemoOrderId");
    MemoLog = ui::make<QPlainTextEdit>(page, "MemoLog");
    MemoLog->setReadOnly(true);
    MemoOrderNum->setMaximumWidth(220);
    MemoOrderId->setMaximumWidth(220);
    auto *h = new QHBoxLayout(page);
    h->addWidget(MemoOrderNum);
    h->addWidget(MemoOrderId);
    h->addWidget(MemoLog, 1);
}

// Login, password and key are read-only because OpenStore fills them from the store's row. The
// three fields below them are the ones LabelSaveClick writes to the ini file. Edit1 and Edit2 show
// the addresses of the latest requests.
void TdlgLazada::buildSettingsPage(QWidget *page)
{
    EditEmail = ui::makeEdit(page, "EditEmail");
    EditPassword = ui::makeEdit(page, "EditPassword");
    EditPassword->setEchoMode(QLineEdit::Password);
    EditApiKey = ui::makeEdit(page, "EditApiKey");
    for (QLineEdit *e : {EditEmail, EditPassword, EditApiKey})
        e->setReadOnly(true);
    EditDownloadDir = ui::makeEdit(page, "EditDownloadDir");
    EditHttpGet = ui::makeEdit(page, "EditHttpGet");
    EditCustomer = ui::makeEdit(page, "EditCustomer");
    LabelSave = button(page, "LabelSave", "Save", [this] { LabelSaveClick(); });
    LabelSave->setFlat(true);
    Edit1 = ui::makeEdit(page, "Edit1");
    Edit2 = ui::makeEdit(page, "Edit2");
    Edit1->setReadOnly(true);
    Edit2->setReadOnly(true);
    BtnDesigner = button(page, "BtnDesigner", "ReportDesigner", [this] { BtnDesignerClick(); });
    QGridLayout *grid = ui::fieldGrid({{"Login E-mail", EditEmail},
                                       {"Login Password", EditPassword},
                                       {"lazada.api.key", EditApiKey},
                                       {"Download directory", EditDownloadDir},
                                       {"Http_GET ->", EditHttpGet},
                                       {"D/O Customer", EditCustomer},
                                       {"Request", Edit1},
                                       {"Request", Edit2}});
    auto *v = new QVBoxLayout(page);
    v->addLayout(grid);
    v->addLayout(ui::buttonRow({LabelSave, BtnDesigner}, Qt::AlignLeft));
    v->addStretch(1);
}

// Returns false if the mark cannot be taken, and the caller must then not show the window. A store
// row that is missing or cannot be read does not stop the opening: the login is then built from
// empty fields.
bool TdlgLazada::OpenStore(const QString &store)
{
    StoreCode = store;
    if (!TakeMarketplaceMark(m_sys, store)) {
        ui::showError(ApiConnectedByOtherText);
        return false;
    }
    // Set before the search, so that the mark is still released by FormClose if the search throws.
    // After a refused mark it stays false, which keeps FormClose from releasing a mark held
    // elsewhere.
    m_markTaken = true;
    btnSearchClick();
    std::optional<MarketplaceStore> row;
    // RunGuarded returns false when the read failed. The not-found message is therefore kept for a
    // read that worked and found no row.
    if (!ui::RunGuarded([&] { row = ReadMarketplaceStore(m_sys, store); }))
        row.reset();
    else if (!row)
        ui::showError(StoreNotFoundText + store);
    if (row) {
        lblStore->setText(row->code + " - " + row->desc);
        EditEmail->setText(row->email);
        EditPassword->setText(row->password);
        EditApiKey->setText(row->apiKey);
    }
    // the password stays on the settings page: no request carries it
    m_login = {ApiUrl, EditEmail->text(), EditApiKey->text()};
    return true;
}

int TdlgLazada::ShowStore(const QString &store)
{
    // A refused store counts as a cancelled dialog, and the window is not shown.
    if (!OpenStore(store))
        return QDialog::Rejected;
    return exec();
}

// QDialog's accept, reject, Esc and the window's close button all end in done, so this one
// override covers every way a shown dialog is closed.
void TdlgLazada::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TdlgLazada::FormClose()
{
    if (m_closed)
        return;
    // Set first, so the destructor's later call does nothing after a normal close, and a failure
    // further down is not tried a second time.
    m_closed = true;
    if (!MemoLog->toPlainText().isEmpty()) {
        QFile log(LogFileName);
        // A log file that cannot be opened is passed over, because the mark below must be released
        // in any case. Appending keeps the text of earlier sessions of the same day.
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(MemoLog->toPlainText().toUtf8() + "\r\n");
    }
    if (m_markTaken) {
        m_markTaken = false;
        ReleaseMarketplaceMark(m_sys, StoreCode);
    }
}

bool TdlgLazada::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wwDBEditSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::RunGuarded([this] { wwDBEditSearchKeyPress(); });
            // Returning true ends the key's journey here. Otherwise the dialog would also take
            // Enter as a press of its default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Takes a snapshot of the search fields. btnSearchClick stores it in m_shown, so changing a field
// afterwards does not alter what the commands act on until the next search.
MarketplaceSearch TdlgLazada::search() const
{
    MarketplaceSearch s;
    s.store = StoreCode;
    s.status = cbStatus->currentText();
    s.byDate = cbDate->isChecked();
    s.from = DateFrom->date();
    s.to = DateTo->date();
    return s;
}

// Looks at the combo as it stands now, while the lines of a command come from m_shown. The
// document and fulfilment commands return silently when it is false.
bool TdlgLazada::pendingChoice() const
{
    return cbStatus->currentText() == "pending";
}

void TdlgLazada::AddLog(const QString &text)
{
    // With AP in the format the hours run to 12: 15:30:00 is logged as 03:30:00 PM.
    MemoLog->appendPlainText(Now().toString("dd/MM/yyyy hh:mm:ss AP") + " " + text);
    ui::pumpUnderRun(this);
}

// Needed after each change made by SQL on m_stk, since m_items would go on showing the rows it had
// read before.
void TdlgLazada::RefreshItems()
{
    m_items->refresh();
    lblCount->setText("[ " + QString::number(m_items->recordCount()) + " ]");
    showCurrentLine();
}

void TdlgLazada::showCurrentLine()
{
    // The row signal can also arrive with no line to show, for instance after a search without
    // hits. Reading a field then would have no record behind it.
    if (!m_items->active() || m_items->isEmpty() || m_items->row() < 0) {
        lblOrderItemId->setText("Order Item ID:");
        RichName->clear();
        return;
    }
    const db::Dataset &d = *m_items;
    const QString id = d["S_ID"].asString();
    // The name is looked up in the database on each row change, so a slow query here is felt while
    // scrolling.
    const QString first = OrderFirstName(m_stk, id);
    lblInvoiceNum->setText("INVOICENum: " + d["S_ORDERID"].asString() + "  " + d["S_ORDERNUMBER"].asString() + "  "
                           + first);
    lblOrderItemId->setText("Order Item ID: " + d["S_ORDERITEMID"].asString());
    lblCreate->setText("Create " + d["S_CREATEDAT"].asString());
    lblChange->setText("Change " + d["S_UPDATEDAT"].asString());
    RichName->setPlainText(d["S_NAME"].asString());
}

// Besides returning the ticked orders of the shown search, it lists them on the log page: S_ID
// values in MemoOrderNum, order ids in MemoOrderId. Some callers want just that listing and drop
// the result.
std::vector<TickedOrder> TdlgLazada::CollectTickedOrders()
{
    const std::vector<TickedOrder> orders = TickedOrders(m_stk, m_shown);
    QStringList ids, orderIds;
    for (const TickedOrder &o : orders) {
        ids << o.id;
        orderIds << o.orderId;
    }
    MemoOrderNum->setPlainText(ids.join('\n'));
    MemoOrderId->setPlainText(orderIds.join('\n'));
    return orders;
}

void TdlgLazada::btnSearchClick()
{
    // Ticks are stored in the table and outlast a search. Clearing them before the filter changes
    // keeps ticks set under the old search from being acted on under the new one.
    UntickAllOrders(m_stk);
    // every command works on what this search shows, until the next one
    m_shown = search();
    // The same filter text appears in the failure message of btnTickClick, so the grid and that
    // message describe the same lines.
    m_items->setFilter(m_shown.filterText());
    m_items->setFiltered(true);
    RefreshItems();
}

// Finds one line by its tracking code or order number and ticks by that line's S_ID, so a scan
// addresses the order and not the single line. When nothing is found the typed text stays in the
// field for correction.
void TdlgLazada::wwDBEditSearchKeyPress()
{
    const QString field = cbTrackingNum->isChecked() ? QStringLiteral("S_TRACKINGCODE") : QStringLiteral("S_ORDERNUMBER");
    const QString text = wwDBEditSearch->text();
    if (!m_items->locate(field, text)) {
        ui::showError(field + " not found.");
        return;
    }
    TickOrderLines(m_stk, (*m_items)["S_ID"].asString());
    wwDBEditSearch->clear();
    wwDBEditSearch->setFocus();   // ready for the next scan
    RefreshItems();
}

void TdlgLazada::btnTickClick(bool tick)
{
    // Settles an edit still open in the grid before SQL changes the same table behind the dataset.
    // The other commands do this for the same reason.
    m_items->checkBrowseMode();
    try {
        TickSearchLines(m_stk, m_shown, tick);
    } catch (const db::DbError &e) {
        // The text shows the attempted change with its condition and then the database's own
        // message. Other kinds of error pass on to the button's guard.
        ui::showError("UPDATE POS_ONLINESALESDTL SET S_TICK=" + db::quoted(tick ? "T" : "F") + " where "
                      + m_shown.filterText() + "\r" + e.text());
        return;
    }
    RefreshItems();
}

// Deletes what is ticked within the shown search. The question comes first, so a refusal leaves
// the table and any open edit untouched.
void TdlgLazada::Label15Click()
{
    if (!ui::confirm(DeleteQuestionText))
        return;
    m_items->checkBrowseMode();
    DeleteTickedOrders(m_stk, m_shown);
    RefreshItems();
}

void TdlgLazada::btnTickCountClick()
{
    m_items->checkBrowseMode();
    const int count = int(CollectTickedOrders().size());
    // Counting also turns "Posting D/O" back on, including after a posting that ended with an
    // error.
    BtnPosting->setEnabled(true);
    ui::showInfo("OrderNum Tick Count -> " + QString::number(count));
    // The caption keeps this number until the next count; ticking or searching does not update it.
    btnTickCount->setText("Tick=" + QString::number(count));
}

void TdlgLazada::btnExcel_OUTClick()
{
    m_items->checkBrowseMode();
    btnExcel_OUT->setEnabled(false);
    const std::vector<TickedOrder> orders = TickedOrders(m_stk, m_shown);
    const QString path = os::joinPath(AppPath, ExcelOutFileName);
    // The result of remove is not looked at: if another program holds the old file, the open below
    // fails and reports it.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        btnExcel_OUT->setEnabled(true);
        ui::showError("Cannot create " + QDir::toNativeSeparators(path));
        return;
    }
    QByteArray text = "No, ORDER_NUMBER\r\n";
    int n = 0;
    // Two orders 1001 and 1002 give the rows "1,#1001" and "2,#1002". With the # in front a
    // spreadsheet takes the number as text and does not round it or show it with an exponent.
    for (const TickedOrder &o : orders)
        text += QString::number(++n).toUtf8() + ",#" + o.orderNumber.trimmed().toUtf8() + "\r\n";
    file.write(text);
    // Closed before the file is handed to another program, so that everything written is on disk
    // when it is read.
    file.close();
    os::openDocument(path);
    btnExcel_OUT->setEnabled(true);
}

void TdlgLazada::cbDataGrid_LockClick()
{
    // Unlocked, a cell is edited by double click, by the edit key or by clicking a selected cell.
    // Locking again bars new edits from the view.
    gridItems->setEditTriggers(cbDataGrid_Lock->isChecked()
                                   ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                         | QAbstractItemView::SelectedClicked);
}

void TdlgLazada::LabelSaveClick()
{
    {
        // The block ends the life of the IniFile before the message box opens. The browser and
        // customer fields are read directly at each use, so their new text counts even without
        // saving.
        ini::IniFile setup(SetupIni());
        setup.writeString("LAZADA", "DOWNLOAD_DIRECTORY", EditDownloadDir->text());
        setup.writeString("LAZADA", "HTTP_GET", EditHttpGet->text());
        setup.writeString("LAZADA", "CUSTOMER_CODE", EditCustomer->text());
    }
    ui::showInfo(SettingsSavedText);
}

// ---- the browser ---------------------------------------------------------------------------

void TdlgLazada::StartBrowserTimer(int start)
{
    // The start may be negative to give the browser more time: Timer1Timer closes it at 10, so -5
    // allows 15 ticks and 0 allows 10. Starting a timer that already runs begins its interval
    // anew.
    TimerCount = start;
    Timer1->start();
}

void TdlgLazada::Timer1Timer()
{
    ++TimerCount;
    lblTimer->setText(QString::number(TimerCount));
    // An exact comparison, so a start value has to lie below 10; from 10 upwards the count would
    // pass by without closing anything.
    if (TimerCount == 10) {
        CloseBrowserWindows();
        Timer1->stop();
    }
}

void TdlgLazada::CloseBrowserWindows()
{
    // the browsers this program handed a request to: the windows a user
    // opened with any other program stay
    os::closePrograms(EditHttpGet->text().trimmed());
}

// Builds a client bound to this window and to the given run. The callback holds run by reference,
// so the client must not outlive it. Callers declare the run first, which makes C++ destroy the
// client before it.
MarketplaceClient TdlgLazada::client(ui::RunGuard &run)
{
    MarketplaceClient c(login(), os::nativePath(DownloadDirectory));
    c.log = [this](const QString &line) { AddLog(line); };
    // Trimmed the same way as in CloseBrowserWindows, so that the program closed by the timer is
    // the one the request was handed to.
    c.browser = EditHttpGet->text().trimmed();
    c.startBrowserTimer = [this](int start) { StartBrowserTimer(start); };
    c.whileBrowserRuns = [&run] { run.pump(); };
    return c;
}

void TdlgLazada::runImport(const QString &answerFile, bool orders)
{
    const QString path = os::joinPath(os::nativePath(DownloadDirectory), answerFile);
    if (!QFile::exists(path))
        return;   // a missing answer is not reported: that import is skipped
    // Follows the same tick box that chose the requested status in BtnDownloadClick, so the answer
    // is imported as the kind that was asked for.
    const MarketplaceImportKind kind =
        cbDelivered->isChecked() ? MarketplaceImportKind::Delivered : MarketplaceImportKind::Pending;
    auto window = std::make_unique<TdlgMemoLog>(this);
    const ImportLog log = [&](const QString &line) { window->AddLine(line); };
    const MarketplaceImportResult result = orders
        ? ImportMarketplaceOrders(m_stk, StoreCode, kind, path, Now().date(), log)
        : ImportMarketplaceItems(m_stk, StoreCode, kind, path, log);
    // The progress window goes away before the error is thrown; otherwise it would still stand
    // there when the message appears.
    window.reset();
    if (!result.error.isEmpty())
        throw std::runtime_error(result.error.toStdString());
}

// Runs in a fixed order: old error items are removed, the orders are fetched and imported, then
// the items. An import that throws ends the chain, so the later steps and the "done" message do
// not follow. A download folder that has vanished ends it silently at the start.
void TdlgLazada::BtnDownloadClick()
{
    const QString folder = os::nativePath(DownloadDirectory);
    if (!QDir(folder).exists())
        return;
    ui::RunGuard run(this);
    DeleteErrorItems(m_stk, StoreCode);
    RefreshItems();

    const bool delivered = cbDelivered->isChecked();
    const QString status = delivered ? QStringLiteral("delivered") : QStringLiteral("pending");
    MarketplaceClient service = client(run);

    const QString orders = GetOrdersAddress(login(), status, delivered, DateFrom->date(), DateTo->date());
    // The field shows the masked form of the address, while the request below uses the full one.
    Edit1->setText(MaskedAddress(orders));
    // Must be set before the request, which starts the timer. It counts from -5 to 10.
    service.browserTimerStart = -5;   // a browser is closed after 15 s
    service.request(orders, OrdersAnswerFile, "download > getOrdersParser > ");
    runImport(OrdersAnswerFile, true);

    const QString items = GetOrderItemsAddress(login(), status, delivered, DateFrom->date(), DateTo->date());
    Edit2->setText(MaskedAddress(items));
    // The second request gets its own, longer limit: from -50 to 10 are 60 ticks.
    service.browserTimerStart = -50;   // and after 60 s
    service.request(items, OrderItemsAnswerFile, "download > getOrderItemsParser > ");
    runImport(OrderItemsAnswerFile, false);

    RefreshItems();
    ui::showInfo(DownloadDoneText);
}

void TdlgLazada::BtnPostingClick()
{
    m_items->checkBrowseMode();
    if (ui::Dialogs::instance().message(PostToDeliveryText, ui::MsgType::Confirmation, ui::Ok | ui::Cancel)
        != ui::Ok)
        return;
    // Off while the posting runs, so a second click cannot post the same ticks again while events
    // are being pumped.
    BtnPosting->setEnabled(false);
    // Called for its listing on the log page; the lines to post are read separately below.
    CollectTickedOrders();
    ProgressBar1->setValue(0);
    MarketplacePostingCall call;
    call.store = StoreCode;
    call.customer = EditCustomer->text().trimmed();
    // Uses the delivery's own setting, since the posted documents are delivery orders.
    call.showGst = SalesSettings::FromProgram("D").showGst;
    // The lambda ends the RunGuard before the grid is reloaded and a message is shown. The
    // progress callback refers to that guard, so call.progress must not be used after this block.
    const MarketplacePostingResult result = [&] {
        ui::RunGuard run(this);
        call.progress = [this, &run](int percent) {
            ProgressBar1->setValue(percent);
            run.pump();
        };
        return PostTickedOrders(m_sys, m_app, m_stk, call, ReadTickedLines(m_stk, m_shown));
    }();
    RefreshItems();
    if (!result.error.isEmpty()) {
        // "Posting D/O" stays off until the manager is opened again
        ui::showError(result.error);
        return;
    }
    BtnPosting->setEnabled(true);
    ui::showInfo(PostingDoneText);
}

// ---- documents ----------------------------------------------------------------------------

void TdlgLazada::fetchDocument(const QString &itemIds, const QString &documentType)
{
    // Shared by the invoice and the shipping label. If nothing was requested the failure is not
    // reported; an error appears just for a request that was sent and did not succeed.
    ui::RunGuard run(this);
    MarketplaceClient service = client(run);
    const MarketplaceDocumentResult result = FetchMarketplaceDocument(service, itemIds, documentType);
    Edit1->setText(MaskedAddress(result.address));
    if (result.requested && !result.ok)
        ui::showError(result.error);
}

// Prints in one of two ways. With "Lazada-InvC" ticked the marketplace's own invoice is fetched
// for the ticked lines; otherwise a tax invoice is built from the database with the local template
// and previewed, provided at least one order is ticked.
void TdlgLazada::btnPrintINVCClick()
{
    if (!pendingChoice())
        return;
    m_items->checkBrowseMode();
    const std::vector<TickedOrder> orders = CollectTickedOrders();
    if (cbLazadaInvC->isChecked()) {
        fetchDocument(InvoiceItemIds(ReadDocumentLines(m_stk, m_shown)), "invoice");
        return;
    }
    if (orders.empty())
        return;
    QStringList ids;
    for (const TickedOrder &o : orders)
        ids << o.id;
    // Declared before the report that is built from it, so it is destroyed after the report. Keep
    // this order.
    TaxInvoiceData data = ReadTaxInvoiceData(m_sys, m_app, m_stk, StoreCode, ids);
    std::unique_ptr<report::Report> report = TaxInvoiceReport(TaxInvoiceTemplate(os::nativePath(FORM)), data);
    report->setPrinterName(DEFAULT_PRINTER);
    report->setTitle("TAX INVOICE");
    report->preview(this);
}

void TdlgLazada::BtnPrintShipClick()
{
    if (!pendingChoice())
        return;
    m_items->checkBrowseMode();
    CollectTickedOrders();
    // The line selection is left to ShippingLabelItemIds, as InvoiceItemIds does it for the
    // invoice, so the two requests may name different items.
    fetchDocument(ShippingLabelItemIds(ReadDocumentLines(m_stk, m_shown)), "shippingLabel");
}

void TdlgLazada::BtnDesignerClick()
{
    // The same folder and name that btnPrintINVCClick takes its template from, so a saved change
    // shows in the next invoice. The built-in layout is handed to the designer along with the
    // path.
    const QString path = os::joinPath(os::nativePath(FORM), TaxInvoiceTemplateName);
    OpenReportDesigner(path, this, {}, TaxInvoiceLayout());
}

// ---- fulfilment ---------------------------------------------------------------------------

void TdlgLazada::showFulfilment(const FulfilmentOutcome &outcome)
{
    // The lines were gathered during the run and are logged here, so their times are those of this
    // display and not of the single requests. An empty address leaves the field as it was, and
    // errors come last, one message each.
    for (const QString &line : outcome.log)
        AddLog(line);
    if (!outcome.firstAddress.isEmpty())
        Edit1->setText(outcome.firstAddress);
    if (!outcome.secondAddress.isEmpty())
        Edit2->setText(outcome.secondAddress);
    for (const QString &error : outcome.errors)
        ui::showError(error);
}

// Marks the ticked lines as packed, then fetches the shipping label and prints the invoice for the
// same ticks in one go. The two print commands run even if the outcome carries errors, and each
// checks the pending choice again for itself.
void TdlgLazada::BtnPackedByMarketPlaceClick()
{
    if (!pendingChoice())
        return;
    if (ui::Dialogs::instance().message(PackedQuestionText, ui::MsgType::Confirmation, ui::Ok | ui::Cancel) != ui::Ok)
        return;
    m_items->checkBrowseMode();
    BtnPackedByMarketPlace->setEnabled(false);
    CollectTickedOrders();
    const std::vector<MarketplaceFulfilmentLine> ticked = ReadFulfilmentLines(m_stk, m_shown);
    // Nothing ticked: the button has to be turned on again before leaving, and no request is made.
    if (ticked.empty()) {
        BtnPackedByMarketPlace->setEnabled(true);
        return;
    }
    const QString folder = os::nativePath(DownloadDirectory);
    // The lambda closes this run before the print commands below open their own.
    const FulfilmentOutcome outcome = [&] {
        ui::RunGuard run(this);
        MarketplaceClient service = client(run);
        service.log = {};   // the outcome carries the lines to log
        return PackedByMarketPlace(service, m_stk, StoreCode, ticked);
    }();
    BtnPackedByMarketPlace->setEnabled(true);
    RefreshItems();
    showFulfilment(outcome);
    BtnPrintShipClick();
    btnPrintINVCClick();
    // Comes last because the label and the invoice are still fetched through the same folder.
    // Deleting earlier would leave their answers behind.
    DeleteAnswerFiles(folder);
}

// Built like the packed command but without printing, and the ticked lines are read inside the
// run. An empty list is not caught here; it goes to ReadyToShip as it is.
void TdlgLazada::btnReadyToShipClick()
{
    if (!pendingChoice())
        return;
    if (ui::Dialogs::instance().message(ReadyToShipQuestionText, ui::MsgType::Confirmation, ui::Ok | ui::Cancel)
        != ui::Ok)
        return;
    m_items->checkBrowseMode();
    btnReadyToShip->setEnabled(false);
    const QString folder = os::nativePath(DownloadDirectory);
    const FulfilmentOutcome outcome = [&] {
        ui::RunGuard run(this);
        MarketplaceClient service = client(run);
        service.log = {};   // the outcome carries the lines to log
        // The lines are read after the button is off and the run has begun, so they are the ticks
        // as they stand at that moment.
        return ReadyToShip(service, m_stk, StoreCode, ReadFulfilmentLines(m_stk, m_shown));
    }();
    btnReadyToShip->setEnabled(true);
    RefreshItems();
    showFulfilment(outcome);
    ui::showInfo(ReadyToShipDoneText);
    DeleteAnswerFiles(folder);
}

// Registers a factory that opens the manager for the store of the open delivery and shares its
// three databases. It returns null when no delivery is open, when the mark is refused or when the
// opening fails.
void RegisterMarketplaceManager()
{
    RegisterFeature("TdlgLazada", []() -> QWidget * {
        TdmStkMain *delivery = documents::OpenDocumentOf("D");
        if (!delivery)
            return nullptr;
        TdlgLazada *dialog = nullptr;
        ui::RunGuarded([&] {
            // The unique_ptr owns the dialog until OpenStore has succeeded. On a refusal or an
            // exception it is deleted, and its destructor releases a mark already taken. After
            // release the caller owns the returned widget.
            auto made = std::make_unique<TdlgLazada>(delivery->sys(), delivery->app(), delivery->stk());
            if (made->OpenStore(delivery->Store))
                dialog = made.release();
        });
        return dialog;
    });
}

} // namespace sales
