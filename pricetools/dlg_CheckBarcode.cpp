/*
 * Runs the two-page dialog over one query, m_barcodes, which joins the additional barcodes to
 * their items and feeds the grid. The Record page moves that query's cursor to a barcode and
 * deletes the row under the cursor. The Batch page writes the orphaned rows into Memo1, and the
 * delete step then takes its work from the memo text, so the search has to come first. Both
 * deletions end in reopen(), which reads the query again and tells the host. The button handlers
 * run inside RunGuarded, which receives what they throw.
 */
#include "pricetools/dlg_CheckBarcode.h"

#include "items/dm_Stock.h"
#include "items/frm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "pricetools/CheckBarcode.h"
#include "shell/Clock.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// The callback keeps a reference to the form, so the form must outlive the host and the dialog
// that holds it. An inactive barcode table is left closed.
CheckBarcodeHost CheckBarcodeHostOf(TfrmStock &form)
{
    return {form.dm().CoStockDB, [&form] {
                if (form.dm().tblStockBarcode->active())
                    form.dm().tblStockBarcode->refresh();
            }};
}

TdlgCheckBarcode::TdlgCheckBarcode(CheckBarcodeHost host, QWidget *parent)
    : ui::ModalDialog(parent), m_host(std::move(host))
{
    setObjectName("dlgCheckBarcode");
    setWindowTitle("Check Multiple Barcode");
    // The left join keeps a barcode whose item no longer exists; its STKDESC is null, where an
    // inner join would hide the row.
    m_barcodes = std::make_unique<db::Query>(
        m_host.app, "SELECT b.M_PLULINKID, b.M_BARCODE, s.M_DESC AS STKDESC FROM MAS_STOCK_BARCODE b "
                    "LEFT JOIN MAS_STOCK s ON s.M_PLULINKID = b.M_PLULINKID ORDER BY b.M_BARCODE");
    m_barcodes->open();

    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1, 1);

    auto *record = new QWidget(PageControl1);
    record->setObjectName("TabSheet1");
    auto *v1 = new QVBoxLayout(record);
    Edit1 = ui::makeEdit(record, "Edit1");
    BitBtn4 = ui::makeButton(record, "BitBtn4", "Search");
    BitBtn5 = ui::makeButton(record, "BitBtn5", "Delete");
    auto *bar = new QWidget(record);
    bar->setObjectName("Panel1");
    bar->setStyleSheet("#Panel1 { background: #1f4e9c; } QLabel { color: white; }");
    bar->setAutoFillBackground(true);
    auto *barRow = new QHBoxLayout(bar);
    barRow->addWidget(ui::makeLabel(bar, "Label2", "Barcode :"));
    barRow->addWidget(Edit1, 1);
    barRow->addWidget(BitBtn4);
    barRow->addWidget(BitBtn5);
    v1->addWidget(bar);
    wwDBGrid1 = ui::makeDataGrid(record, "wwDBGrid1", *m_barcodes,
                                 {ui::column("M_BARCODE", "Multiple Barcode", 20),
                                  ui::column("STKDESC", "Description", 40)});
    v1->addWidget(wwDBGrid1, 1);
    PageControl1->addTab(record, "Record");

    auto *batch = new QWidget(PageControl1);
    batch->setObjectName("TabSheet2");
    auto *v2 = new QVBoxLayout(batch);
    Label1 = ui::makeLabel(batch, "Label1", QString());
    BitBtn1 = ui::makeButton(batch, "BitBtn1", "Begin Search");
    BitBtn2 = ui::makeButton(batch, "BitBtn2", "Delete");
    BitBtn2->hide();
    auto *row2 = new QHBoxLayout;
    row2->addWidget(BitBtn1);
    row2->addWidget(BitBtn2);
    row2->addWidget(Label1, 1);
    v2->addLayout(row2);
    Memo1 = new QPlainTextEdit(batch);
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setBold(true);
    Memo1->setFont(fixed);
    v2->addWidget(Memo1, 1);
    PageControl1->addTab(batch, "Batch");

    BitBtn3 = ui::makeButton(this, "BitBtn3", "Close");
    // Qt lets Enter press an auto-default button in a dialog; with that off, Enter in Edit1 runs
    // the search and nothing else.
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5})
        b->setAutoDefault(false);
    layout->addLayout(ui::buttonRow({BitBtn3}));
    resize(640, 480);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn3Click(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn4Click(); }); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn5Click(); }); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { ui::RunGuarded([this] { BitBtn4Click(); }); });

    PageControl1->setCurrentIndex(0);
}

// Defined here because the header just forward-declares db::Query, and unique_ptr needs the full
// type to delete it.
TdlgCheckBarcode::~TdlgCheckBarcode() = default;

void TdlgCheckBarcode::reopen()
{
    // The position is kept as a row number, not a key: after the row at 5 is deleted, 5 stands for
    // the row that followed it.
    const int row = m_barcodes->row();
    m_barcodes->close();
    m_barcodes->open();
    if (row > 0)
        m_barcodes->setRow(row);
    if (m_host.barcodesChanged)
        m_host.barcodesChanged();
}

void TdlgCheckBarcode::BitBtn1Click()
{
    {
        // Begin Search waits with every other command until the list is made
        ui::RunGuard run(this);
        const std::vector<checkbarcode::BarcodeRow> rows = checkbarcode::ExamineBarcodes(m_host.app);
        int done = 0;
        for (const checkbarcode::BarcodeRow &r : rows) {
            if (r.orphan)
                Memo1->appendPlainText(checkbarcode::FoundLine(r.key, r.barcode));
            // Counts rows examined, not orphans found: with 3 rows of which one is an orphan, the
            // memo gains one line and the label changes three times.
            Label1->setText(checkbarcode::CountingText(++done, int(rows.size())));
            run.pump();
        }
    }
    // The guard of the search has ended with its block, so the delete step can set up its own.
    BitBtn2Click();
}

void TdlgCheckBarcode::BitBtn2Click()
{
    const QString before = Memo1->toPlainText();
    // Splitting an empty string would give a list of one empty line, so an empty memo is turned
    // into an empty list here.
    const QStringList lines = before.isEmpty() ? QStringList() : before.split('\n');
    const QString log = checkbarcode::LogFilePath(AppPath, Now().time());
    // The memo now takes the progress lines; before holds the list for the restore below.
    Memo1->clear();
    try {
        ui::RunGuard run(this);
        checkbarcode::DeleteListed(m_host.app, lines, log, [this](const QString &line) {
            Memo1->appendPlainText(line);
            ui::pumpUnderRun(this);
        });
    } catch (...) {
        Memo1->setPlainText(before);   // nothing was deleted
        reopen();
        throw;
    }
    reopen();
    ui::Dialogs::instance().message(checkbarcode::UpdatedMessage, ui::MsgType::Information, ui::Ok);
    accept();
}

void TdlgCheckBarcode::BitBtn3Click()
{
    close();
}

void TdlgCheckBarcode::BitBtn4Click()
{
    if (Edit1->text().trimmed().isEmpty())
        return;
    // the text as typed, blanks included: the engine's comparison ignores
    // trailing blanks, so the row found must hold exactly the text
    const QString text = Edit1->text();
    // Typed "123 " can match a stored "123" in the engine, but the QString comparison tells them
    // apart and the not-found message appears.
    const bool found = m_barcodes->lookup("M_BARCODE", {text}, "M_BARCODE").toString() == text;
    if (!found || !m_barcodes->locate("M_BARCODE", text))
        ui::Dialogs::instance().message(checkbarcode::NotFoundMessage(Edit1->text()), ui::MsgType::Information,
                                        ui::Ok);
}

void TdlgCheckBarcode::BitBtn5Click()
{
    if (ui::Dialogs::instance().message(checkbarcode::DeleteQuestion, ui::MsgType::Information, ui::Yes | ui::No) ==
        ui::No)
        return;
    // An empty query has no current row to take the two key values from. The row deleted is the
    // one under the cursor, whatever Edit1 holds.
    if (m_barcodes->isEmpty())
        throw std::runtime_error("Cannot perform this operation on an empty dataset");
    checkbarcode::DeleteBarcode(m_host.app, (*m_barcodes)["M_PLULINKID"].asString(),
                                (*m_barcodes)["M_BARCODE"].asString());
    reopen();
}
