/*
 * Runs the dialog that pushes a transfer's quantities to a marketplace store. The constructor
 * builds the widgets and makes the push object on a work folder; LoadTransfer then reads the
 * store's row into the edits and has the push filled from the transfer. The grid is only a view of
 * the push's rows and is drawn again after a download, an upload or a re-send. Download and upload
 * build their client from what the edits hold at the click. On closing, the push object goes first
 * and its work files after it. The function at the end registers the dialog with the transfer code
 * as a callback.
 */
#include "dlg_UpdatePriceQuantityParser.h"

#include "movements/TransferTools.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/uni_Common.h"

#include <QDateTime>
#include <QDir>
#include <cmath>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sales {

const QString PushCaption = QStringLiteral("integration_DOC | UpdatePriceQuantityParser");

namespace {

// Read-only stops typing but not setText(), which is how LoadTransfer fills these edits from the
// store's row.
QLineEdit *readOnlyEdit(QWidget *parent, const QString &name)
{
    QLineEdit *e = ui::makeEdit(parent, name);
    e->setReadOnly(true);
    return e;
}

// Rounds halves away from zero, so 2.5 is shown as "3" and -2.5 as "-3". This touches the shown
// text only; the row keeps its exact quantity.
QString wholeText(double v) { return QString::number(qint64(std::llround(v))); }

} // namespace

TdlgUpdatePriceQuantityParser::TdlgUpdatePriceQuantityParser(db::Database sys, db::Database app, db::Database stk,
                                                             QWidget *parent, const QString &workFolder)
    : ui::ModalDialog(parent), m_sys(sys), m_app(app), m_stk(stk)
{
    setObjectName("dlgUpdatePriceQuantityParser");
    // A folder given by the caller is used as it stands; an empty one makes PrepareFolder choose
    // the user's. The path is kept because FormClose needs it after the push object is gone.
    m_workFolder = workFolder.isEmpty() ? MarketplacePush::PrepareFolder(AppPath, CurrentSession().UserCode())
                                        : workFolder;
    m_push = std::make_unique<MarketplacePush>(m_workFolder);
    ini::IniFile setup(SetupIni());
    // Read when the dialog is built, so a change in the setup file counts from the next opening.
    ApiUrl = setup.readString("GENERAL", "API_URL", "http://localhost/");
    setWindowTitle(PushCaption + " | " + ApiUrl);

    auto *layout = new QVBoxLayout(this);
    lblStore = ui::makeLabel(this, "lblStore", QString());
    QFont bold = lblStore->font();
    bold.setBold(true);
    lblStore->setFont(bold);
    layout->addWidget(lblStore);
    auto *form = new QFormLayout;
    edtEmail = readOnlyEdit(this, "edtEmail");
    edtPassword = readOnlyEdit(this, "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    edtApiKey = readOnlyEdit(this, "edtApiKey");
    // Masks the display only: text() still returns the real key, which client() hands on.
    edtApiKey->setEchoMode(QLineEdit::Password);
    edtDownload = ui::makeEdit(this, "edtDownload");
    // Only a starting value. The download reads the edit at the click, so a folder typed here
    // counts at once, and nothing in this class writes it back to the setup.
    edtDownload->setText(os::nativePath(
        setup.readString("LAZADA", "DOWNLOAD_DIRECTORY", QDir::cleanPath(AppPath + "/Data"))));
    edtHttpGet = ui::makeEdit(this, "edtHttpGet");
    edtHttpGet->setText(
        setup.readString("LAZADA", "HTTP_GET", "C:\\Program Files (x86)\\Internet Explorer\\iexplore.exe"));
    form->addRow("Login E-mail", edtEmail);
    form->addRow("Login Password", edtPassword);
    form->addRow("lazada.api.key", edtApiKey);
    form->addRow("Download directory", edtDownload);
    form->addRow("Http_GET ->", edtHttpGet);
    layout->addLayout(form);

    wwDBGrid1 = new QTableWidget(0, 6, this);
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setHorizontalHeaderLabels({"Seller SKU", "SKU", "Description", "Quantity", "Lazada Qty", "Total Qty"});
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    wwDBGrid1->setColumnWidth(0, 160);
    wwDBGrid1->setColumnWidth(1, 160);
    layout->addWidget(wwDBGrid1, 1);

    auto *buttons = new QHBoxLayout;
    // A button styled as a link, so it keeps the click signal and keyboard use of a button.
    Label1 = ui::makeButton(this, "Label1", "Re-Send");
    Label1->setFlat(true);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->setStyleSheet("QPushButton { color: #0000c0; text-decoration: underline; border: none; }");
    btnDownload = ui::makeButton(this, "btnDownload", "> Download");
    btnUpload = ui::makeButton(this, "btnUpload", "< Upload");
    btnClose = ui::makeButton(this, "btnClose", "Close");
    buttons->addWidget(Label1);
    buttons->addStretch(1);
    buttons->addWidget(btnDownload);
    buttons->addWidget(btnUpload);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    connect(btnUpload, &QPushButton::clicked, this, [this] { btnUploadClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(Label1, &QPushButton::clicked, this, [this] { Label1Click(); });
    resize(900, 560);
}

TdlgUpdatePriceQuantityParser::~TdlgUpdatePriceQuantityParser() = default;

// Made afresh for each command, so a folder typed between two clicks is respected. The password is
// not passed.
MarketplaceClient TdlgUpdatePriceQuantityParser::client() const
{
    return MarketplaceClient({ApiUrl, edtEmail->text().trimmed(), edtApiKey->text()},
                             os::nativePath(edtDownload->text().trimmed()));
}

// Expects the push object to exist, so it must run before FormClose. For an unknown store the
// edits stay as they were, empty in a new dialog, which also switches both service buttons off
// below.
void TdlgUpdatePriceQuantityParser::LoadTransfer(const QString &store, const QString &transferId, int sign)
{
    StoreCode = store;
    const auto found = db::rows(m_sys,
                                "SELECT M_CODE, M_DESC, M_APIEMAIL, M_APIPASSWORD, M_APIKEY FROM MAS_STORE"
                                " WHERE M_CODE = CAST(? AS VARCHAR(100))",
                                {store});
    if (!found.empty()) {
        const db::Row &r = found.front();
        lblStore->setText(r.at(0).toString().trimmed() + " - " + r.at(1).toString().trimmed());
        edtEmail->setText(r.at(2).toString().trimmed());
        // Not trimmed, unlike the other columns: a password may begin or end with a blank.
        edtPassword->setText(r.at(3).toString());
        edtApiKey->setText(r.at(4).toString().trimmed());
    }
    m_push->FillFromTransfer(m_app, m_stk, transferId, sign);
    // no e-mail: the list is shown, the service is not reached
    const bool service = !edtEmail->text().trimmed().isEmpty();
    btnDownload->setEnabled(service);
    btnUpload->setEnabled(service);
    RefreshGrid();
}

void TdlgUpdatePriceQuantityParser::ShowTransfer(const QString &store, const QString &transferId, int sign)
{
    std::unique_ptr<TdlgUpdatePriceQuantityParser> dlg;
    ui::RunGuarded([&] {
        dlg = std::make_unique<TdlgUpdatePriceQuantityParser>(SharedSystemConnection(), SharedApplicationConnection(),
                                                              SharedStockConnection());
        dlg->LoadTransfer(store, transferId, sign);
    });
    // The pointer stays empty when the constructor fails, and then there is no dialog to run.
    if (dlg)
        dlg->exec();
}

// Draws the whole grid again from the push's rows; no selection or cell text is carried over on
// purpose.
void TdlgUpdatePriceQuantityParser::RefreshGrid()
{
    // FormClose resets the push object, so a refresh after that finds nothing to read.
    if (!m_push)
        return;
    const std::vector<PushRow> rows = m_push->Rows();
    // Shrinking the count also deletes the cells of the rows that fall away.
    wwDBGrid1->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const PushRow &r = rows[size_t(i)];
        const QStringList cells{r.sellerSku, r.skuCode, r.descr, wholeText(r.kivoQty), wholeText(r.lazadaQty),
                                wholeText(r.total)};
        // downloaded and not yet sent: light yellow; downloaded and sent: light green
        QColor colour;
        // A row with lazadaQty 0 keeps the invalid default colour and so gets no background. With
        // lazadaQty 5 it turns yellow while remark1 is blank and green once remark1 is filled.
        if (r.lazadaQty != 0)
            colour = r.remark1.trimmed().isEmpty() ? QColor(255, 255, 128) : QColor(128, 255, 128);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (colour.isValid())
                item->setBackground(colour);
            // The table takes ownership of the item and deletes the one that was in the cell, so
            // repeated refreshes do not pile up items.
            wwDBGrid1->setItem(i, c, item);
        }
    }
}

// Does nothing, without a message, when the download folder does not exist; the button then stays
// as it was.
void TdlgUpdatePriceQuantityParser::btnDownloadClick()
{
    if (!QDir(os::nativePath(edtDownload->text().trimmed())).exists())
        return;
    btnDownload->setEnabled(false);
    // Declared outside the guarded block so that it is still known afterwards. An error whose
    // result has found unset leaves it false, and the button comes back for another try.
    bool failed = false;
    ui::RunGuarded([&] {
        MarketplaceClient c = client();
        const PushDownload result = m_push->Download(c);
        if (!result.error.isEmpty()) {
            ui::showError(result.error);
            // a quantity the answer spoils keeps the download off until the next opening
            failed = result.found;
        }
    });
    RefreshGrid();
    btnDownload->setEnabled(!failed);
}

void TdlgUpdatePriceQuantityParser::btnUploadClick()
{
    btnUpload->setEnabled(false);
    ui::RunGuarded([&] {
        MarketplaceClient c = client();
        const PushUpload result = m_push->Upload(c, QDateTime::currentDateTime());
        // Drawn before the message opens, so the user sees the new row colours behind it.
        RefreshGrid();
        ui::showInfo(result.message);
    });
    btnUpload->setEnabled(true);
}

void TdlgUpdatePriceQuantityParser::Label1Click()
{
    ui::RunGuarded([&] { m_push->ReSend(); });
    RefreshGrid();
}

void TdlgUpdatePriceQuantityParser::btnCloseClick() { reject(); }

// After this push() must not be called, as it dereferences the pointer reset here. The files are
// deleted last because the push object works on them until it is destroyed. The argument is
// unused, so closing is not refused here.
void TdlgUpdatePriceQuantityParser::FormClose(bool &)
{
    // the work table goes with the dialog
    m_push.reset();
    MarketplacePush::DeleteWorkFiles(m_workFolder);
}

// Must run before a transfer window asks for the push. The transfer code then needs to know only
// the callback's three arguments, not this class.
void RegisterMarketplacePushDialog()
{
    movements::RegisterMarketplacePush([](const QString &store, const QString &id, int sign) {
        TdlgUpdatePriceQuantityParser::ShowTransfer(store, id, sign);
    });
}

} // namespace sales
