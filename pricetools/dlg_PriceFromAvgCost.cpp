/*
 * Carries rows through a work table, m_work: page 1 reads the file into it, page 2 loads the
 * on-hand figures for the chosen store, and page 3 shows the result. The grid displays m_shown, a
 * copy of the rows picked by m_errorView, and export and update pass on that same choice. The
 * update does not set prices here; it stages the lines in the price import's own work table and
 * opens TdlgDataDetail on that folder. The pages must be passed in order, because each step builds
 * on what the one before left in m_work.
 */
#include "pricetools/dlg_PriceFromAvgCost.h"

#include "items/PriceImport.h"
#include "items/dlg_DataDetail.h"
#include "items/dlg_ImportPrice.h"
#include "items/dm_Stock.h"
#include "items/frm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/WaitWindow.h"
#include "platform/ui/RunGuard.h"
#include "shell/Session.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString CsvFilter = QStringLiteral("CSV (MS-DOS) (*.csv);;All files (*.*)");

QLabel *caption(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

TdlgPriceFromAvgCost::TdlgPriceFromAvgCost(TfrmStock &form, QWidget *parent) : ui::ModalDialog(parent), m_form(form)
{
    setObjectName("dlgPriceFromAvgCost");
    setWindowTitle("Price From Avg Cost");
    // Made before the widgets, because the handlers and showRows() use m_work without testing it
    // for null.
    m_work = std::make_unique<avgcost::WorkTable>(
        avgcost::WorkTable::PrepareFolder(AppPath, CurrentSession().UserCode()));

    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1, 1);

    // page 1: the file
    auto *page1 = new QWidget(PageControl1);
    auto *p1 = new QVBoxLayout(page1);
    p1->addWidget(caption(page1, "Please select your excel file"));
    FilenameEdit1 = ui::makeEdit(page1, "FilenameEdit1");
    btnBrowse = ui::makeButton(page1, "btnBrowse", "...");
    p1->addWidget(ui::sideBySide(page1, {FilenameEdit1, btnBrowse}));
    p1->addWidget(new QLabel("Excel file format:-\n  Sku Code, NewQty, NewCost", page1));
    Memo1 = new QPlainTextEdit(page1);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    p1->addWidget(Memo1, 1);
    lblCounter = ui::makeLabel(page1, "lblCounter", QString());
    cbAppend = ui::makeCheckBox(page1, "cbAppend", "Append if found duplicate");
    p1->addWidget(lblCounter);
    p1->addWidget(cbAppend);
    PageControl1->addWidget(page1);

    // page 2: the store
    auto *page2 = new QWidget(PageControl1);
    auto *p2 = new QVBoxLayout(page2);
    p2->addWidget(caption(page2, "Please select your store for LastQty and LastCost source."));
    cbStore = ui::makeCheckBox(page2, "cbStore", "Store");
    cboStore = new QComboBox(page2);
    cboStore->setObjectName("cboStore");
    // Editable, so that a store code missing from the list can still be typed.
    cboStore->setEditable(true);
    cboStore->setMinimumWidth(120);
    p2->addWidget(ui::sideBySide(page2, {cbStore, cboStore}));
    p2->addStretch(1);
    PageControl1->addWidget(page2);

    // page 3: the review
    auto *page3 = new QWidget(PageControl1);
    auto *p3 = new QVBoxLayout(page3);
    // The eight columns are addressed by number: the labels, the widths below and the texts in
    // showRows() have to keep the same order.
    wwDBGrid1 = new QTableWidget(0, 8, page3);
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setHorizontalHeaderLabels(
        {"Date", "Sku Code", "Description", "NewQty", "NewCost", "LastQty", "LastCost", "Calc.AvgCost"});
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(20);
    const int widths[] = {90, 100, 250, 80, 80, 80, 80, 100};
    for (int c = 0; c < 8; ++c)
        wwDBGrid1->setColumnWidth(c, widths[c]);
    p3->addWidget(wwDBGrid1, 1);
    lblRecordCount = ui::makeLabel(page3, "lblRecordCount", "Record Count = 0");
    edtLevel = ui::makeEdit(page3, "edtLevel", 6);
    edtLevel->setText(avgcost::DefaultLevel);
    cxButton1 = ui::makeButton(page3, "cxButton1", "Excel Out");
    cxButton3 = ui::makeButton(page3, "cxButton3", "All");
    cxButton4 = ui::makeButton(page3, "cxButton4", "Error");
    cxButton2 = ui::makeButton(page3, "cxButton2", "Update To Price");
    auto *bar = new QHBoxLayout;
    bar->addWidget(lblRecordCount);
    bar->addStretch(1);
    bar->addWidget(new QLabel("Price Level =", page3));
    bar->addWidget(edtLevel);
    for (QPushButton *b : {cxButton1, cxButton3, cxButton4, cxButton2})
        bar->addWidget(b);
    p3->addLayout(bar);
    PageControl1->addWidget(page3);

    BitBtnBack = ui::makeButton(this, "BitBtnBack", "<< Back");
    BitBtnNext = ui::makeButton(this, "BitBtnNext", "Next >>");
    BitBtnClose = ui::makeButton(this, "BitBtnClose", "Close");
    // Keeps Enter in an edit box from pressing a button, which a QDialog would otherwise do with
    // its auto-default ones.
    for (QPushButton *b : {BitBtnBack, BitBtnNext, BitBtnClose, cxButton1, cxButton2, cxButton3, cxButton4, btnBrowse})
        b->setAutoDefault(false);
    layout->addLayout(ui::buttonRow({BitBtnBack, BitBtnNext, BitBtnClose}));

    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    // Runs on each keystroke as well as after Browse, hence the test for an existing file before
    // reading. A half-typed path leaves the former text in view.
    connect(FilenameEdit1, &QLineEdit::textChanged, this, [this] {
        // the file's lines in the view as soon as it names a file
        const QString name = FilenameEdit1->text().trimmed();
        if (QFileInfo(name).isFile())
            ui::RunGuarded([&] { Memo1->setPlainText(priceimport::ReadLines(name).join('\n')); });
    });
    connect(BitBtnNext, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtnNextClick(); }); });
    connect(BitBtnBack, &QPushButton::clicked, this, [this] { BitBtnBackClick(); });
    // Close ends the dialog as rejected, while a finished hand-over ends it as accepted.
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxButton1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { cxButton1Click(); }); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { cxButton2Click(); }); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { cxButton3Click(); }); });
    connect(cxButton4, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { cxButton4Click(); }); });
    // The filter sees the grid's key presses before the grid does, which is how Delete reaches
    // DeleteCurrentRow().
    wwDBGrid1->installEventFilter(this);

    ui::RunGuarded([this] {
        cboStore->addItems(avgcost::StoreCodes(m_form.dm().CoStockSysDB));
    });
    // Has to follow addItems(): filling an empty combo box selects its first entry, which would
    // replace this text.
    cboStore->setEditText(DEFAULT_STORE.trimmed());
    PageControl1->setCurrentIndex(0);
    resize(980, 560);
}

TdlgPriceFromAvgCost::~TdlgPriceFromAvgCost() = default;

// Takes only the Delete key pressed in the grid, and returns true so the grid does not handle it
// too. Everything else goes on to the base class.
bool TdlgPriceFromAvgCost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wwDBGrid1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        ui::RunGuarded([this] { DeleteCurrentRow(); });
        return true;
    }
    return ui::ModalDialog::eventFilter(watched, event);
}

int TdlgPriceFromAvgCost::page() const
{
    return PageControl1->currentIndex() + 1;
}

void TdlgPriceFromAvgCost::btnBrowseClick()
{
    const QString file = ui::Dialogs::instance().openFile(windowTitle(), QString(), CsvFilter);
    if (!file.isEmpty())
        FilenameEdit1->setText(file);
}

void TdlgPriceFromAvgCost::BitBtnNextClick()
{
    if (page() == 1) {
        const QString name = FilenameEdit1->text().trimmed();
        if (name.isEmpty() || !QFileInfo(name).isFile())
            return;
        // Read again instead of taken from Memo1, so changes saved to the file since it was
        // displayed are included; the box is then brought up to date.
        const QStringList lines = priceimport::ReadLines(name);
        if (lines.isEmpty())
            return;
        Memo1->setPlainText(lines.join('\n'));
        try {
            // Taken before ReadLines() starts, because the callback pumps events while the work
            // table is still being filled.
            ui::RunGuard run(this);
            m_work->ReadLines(m_form.dm().CoStockDB, lines, cbAppend->isChecked(), [this](int line, int count) {
                lblCounter->setText("* Counting " + QString::number(line) + " of " + QString::number(count) + "*");
                ui::pumpUnderRun(this);
            });
        } catch (...) {
            // Without this the label would go on showing the line count of a read that has
            // stopped. The rethrow also skips the page change, so page 1 stays in view.
            lblCounter->clear();
            throw;   // the rows read before the bad number stay
        }
        lblCounter->setText(avgcost::CountText(m_work->Count(false)));
        PageControl1->setCurrentIndex(1);
    } else if (page() == 2) {
        // With Store unticked an empty code is passed, whatever the combo box shows.
        m_work->LoadOnHand(m_form.dm().CoStockStkDB, cbStore->isChecked() ? cboStore->currentText().trimmed() : QString());
        // Going back to page 2 and on again loads the figures anew, and the review then opens with
        // the full list even if Error was chosen before.
        m_errorView = false;
        showRows();
        PageControl1->setCurrentIndex(2);
    }
}

void TdlgPriceFromAvgCost::BitBtnBackClick()
{
    if (page() > 1)
        PageControl1->setCurrentIndex(PageControl1->currentIndex() - 1);
}

// Fetches the rows afresh and rebuilds the whole grid, so it must be called after each change to
// the work table or to m_errorView. Grid row r is m_shown[r], and DeleteCurrentRow() depends on
// that; letting the grid sort itself would break the link.
void TdlgPriceFromAvgCost::showRows()
{
    m_shown = m_work->Rows(m_errorView);
    wwDBGrid1->setRowCount(int(m_shown.size()));
    const QColor tip = palette().color(QPalette::ToolTipBase), lightYellow(255, 255, 128);
    for (int r = 0; r < int(m_shown.size()); ++r) {
        const avgcost::Row &row = m_shown[size_t(r)];
        // The formats affect the display only; m_shown keeps the figures as they came from the
        // work table.
        const QString texts[] = {row.changeDate.toString("dd/MM/yyyy"), row.skuCode, row.desc,
                                 db::formatFloat("#0", row.newQty), db::formatFloat("#0.00", row.newCost),
                                 db::formatFloat("#0", row.lastQty), db::formatFloat("#0.00", row.lastCost),
                                 db::formatFloat("#0.00", row.avgCost)};
        // Columns 3 to 7 hold numbers and align right; 1 to 4 get the tip colour and 5 and 6 the
        // yellow. So NewQty, column 3, is right-aligned on the tip colour, while Calc.AvgCost,
        // column 7, is right-aligned on the plain background.
        for (int c = 0; c < 8; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            if (c >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c >= 1 && c <= 4)
                item->setBackground(tip);
            else if (c == 5 || c == 6)
                item->setBackground(lightYellow);
            if (row.isError())
                item->setForeground(Qt::red);
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // calls do not pile up items.
            wwDBGrid1->setItem(r, c, item);
        }
    }
    // Counts the rows in view, so the figure changes when switching between All and Error.
    lblRecordCount->setText(avgcost::CountText(int(m_shown.size())));
}

void TdlgPriceFromAvgCost::cxButton3Click()
{
    m_errorView = false;
    showRows();
}

void TdlgPriceFromAvgCost::cxButton4Click()
{
    // More than a display switch: the export and the update take their rows by this flag as well.
    m_errorView = true;
    showRows();
}

void TdlgPriceFromAvgCost::DeleteCurrentRow()
{
    const int r = wwDBGrid1->currentRow();
    // currentRow() is -1 when no cell is current, for instance in an empty grid.
    if (r < 0 || r >= int(m_shown.size()))
        return;
    if (!ui::confirm("Delete record?"))
        return;
    // Deletes by id and not by grid row, since in the Error view a row's position says nothing
    // about its place in the work table. The input file is not touched.
    m_work->Delete(m_shown[size_t(r)].id);
    showRows();
    // Selects the row that moved up, or the new last one, so Delete can be pressed again. Removing
    // row 4 of rows 0 to 4 leaves four rows, and min(4, 3) selects row 3.
    if (wwDBGrid1->rowCount() > 0)
        wwDBGrid1->setCurrentCell(qMin(r, wwDBGrid1->rowCount() - 1), 0);
}

void TdlgPriceFromAvgCost::cxButton1Click()
{
    const QString file = ui::Dialogs::instance().saveFile("Excel Out", QString(), CsvFilter);
    if (file.isEmpty())
        return;
    // A name typed without an extension gets one: "costs" becomes "costs.csv", while "costs.txt"
    // is kept. The message below names the file actually written.
    const QString named = QFileInfo(file).suffix().isEmpty() ? file + ".csv" : file;
    m_work->ExportCsv(named, m_errorView);
    ui::showInfo(avgcost::ExportDoneMessage(named));
}

void TdlgPriceFromAvgCost::cxButton2Click()
{
    // With nothing in the work table the button does nothing and the wizard stays open.
    if (m_work->Count(false) == 0)
        return;
    // Only the rows of the current view are handed over, each line built with the level from the
    // edit box.
    const QStringList lines = m_work->HandOverLines(m_errorView, edtLevel->text().trimmed());
    // This WorkTable is the price import's, not the avgcost one behind m_work. The folder is the
    // link between the two windows: rows are staged there and TdlgDataDetail is given the same
    // path.
    const QString folder = priceimport::WorkTable::Folder(AppPath, CurrentSession().UserCode());
    {
        // The inner block ends the progress display before the next window opens.
        ui::ProgressScope progress("Progress", this);
        progress.setRange(0, 100);
        const auto rows = avgcost::StagingRows(m_form.dm().CoStockDB, lines, [&](int percent) {
            progress.setValue(percent);
            progress.keepAlive();
        });
        priceimport::WorkTable::Create(folder)->Append(rows);
    }
    TdlgDataDetail preview(folder, PriceWriterContext(m_form), this);
    // The item window's two tables are read again after a write, so that it shows the new prices.
    // Capturing this is sound because preview is a local and ends before the wizard does.
    preview.afterWrite = [this] {
        m_form.dm().tblStock->refresh();
        m_form.dm().tblStockPrice->refresh();
    };
    preview.Execute("WPRICE");
    // Reached whenever Execute() returns, without looking at whether anything was written, so the
    // wizard ends after one hand-over.
    accept();
}
