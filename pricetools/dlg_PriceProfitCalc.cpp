/*
 * Shows the price rows of one level in a grid and, on START, passes those same rows to
 * profitcalc::Start to have their profit figures rewritten. The vector m_rows is the centre: a
 * search replaces it, showRows copies it into the grid row for row, and the tax bar, START and
 * Goto go back to it by grid row number. Tax mode and rates are read once in the constructor and
 * must be there before the first search. Most button handlers let errors out to the RunGuarded at
 * their connection. The grid and the log share one stacked widget, so one of them is visible at a
 * time.
 */
#include "pricetools/dlg_PriceProfitCalc.h"

#include "items/dm_Stock.h"
#include "items/frm_Stock.h"
#include "platform/db/Field.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "platform/ui/WaitWindow.h"
#include "pricetools/PricePreset.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order is the grid's column order, and ColumnCount, being last, equals 17. The header labels
// and the widths array in the constructor are plain lists in this same order, so a new column
// needs an entry in all three and a cell in showRows.
enum Col { Sku, Desc, Whs, PriceCost, Level, Qty, OfQty, Price, Gst, Companion, Profit, MarkUp, MarkDown,
           Brand, Category, Department, Group, ColumnCount };

// The text is set after the items, because filling an empty combo box makes Qt show the first
// code.
QComboBox *codeBox(QWidget *parent, const QString &name, const QStringList &codes, const QString &text)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->addItems(codes);
    box->setEditText(text);
    box->setMinimumWidth(90);
    return box;
}

} // namespace

// Each database read has its own guard, so one failure leaves its default in place and the window
// still opens. The order matters: tax mode and rates come before the header captions and the first
// search, which both use them.
TdlgPriceProfitCalc::TdlgPriceProfitCalc(TfrmStock &form, QWidget *parent) : ui::ModalDialog(parent), m_form(form)
{
    setObjectName("dlgPriceProfitCalc");
    setWindowTitle("Price Profit | Recalculation");
    db::Database app = form.dm().CoStockDB;
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel("Price Level", this));
    cboLevel = new QComboBox(this);
    cboLevel->setObjectName("cboLevel");
    cboLevel->setEditable(true);
    cboLevel->setMinimumWidth(140);
    top->addWidget(cboLevel);
    bbtnSearch = ui::makeButton(this, "bbtnSearch", "SEARCH");
    bbtnStart = ui::makeButton(this, "bbtnStart", "START");
    bbtnLog = ui::makeButton(this, "bbtnLog", "Log");
    bbtnGoto = ui::makeButton(this, "bbtnGoto", "#Goto");
    cbFilter = ui::makeCheckBox(this, "cbFilter", "Advance SEARCH");
    for (QWidget *w : std::initializer_list<QWidget *>{bbtnSearch, cbFilter, bbtnStart, bbtnLog, bbtnGoto})
        top->addWidget(w);
    top->addStretch(1);
    layout->addLayout(top);

    pnlRange = new QWidget(this);
    pnlRange->setObjectName("pnlRange");
    auto *range = new QGridLayout(pnlRange);
    range->setContentsMargins(0, 0, 0, 0);
    // Places two ranges side by side, four grid columns each. Row 2 lands in grid row 1 from
    // column 0, and row 3 in grid row 1 from column 4. The caption also forms the object names. If
    // the codes cannot be read the boxes are still made, with empty lists and the wide default
    // span from "-" to "ZZZZZZ".
    const auto pair = [&](const QString &caption, const QString &table, int row, QCheckBox *&tick, QComboBox *&from,
                          QComboBox *&to) {
        QStringList codes;
        ui::RunGuarded([&] { codes = pricepreset::MasterCodes(app, table); });
        tick = ui::makeCheckBox(pnlRange, "cb" + caption, caption);
        from = codeBox(pnlRange, "cbo" + caption + "From", codes, "-");
        to = codeBox(pnlRange, "cbo" + caption + "To", codes, QString(6, 'Z'));
        range->addWidget(tick, row / 2, (row % 2) * 4);
        range->addWidget(from, row / 2, (row % 2) * 4 + 1);
        range->addWidget(new QLabel("To", pnlRange), row / 2, (row % 2) * 4 + 2);
        range->addWidget(to, row / 2, (row % 2) * 4 + 3);
    };
    pair("Brand", "MAS_BRAND", 0, cbBrand, cboBrandFrom, cboBrandTo);
    pair("Category", "MAS_CATEGORY", 1, cbCategory, cboCategoryFrom, cboCategoryTo);
    pair("Department", "MAS_DEPARTMENT", 2, cbDepartment, cboDepartmentFrom, cboDepartmentTo);
    pair("Group", "MAS_GROUP", 3, cbGroup, cboGroupFrom, cboGroupTo);
    pnlRange->hide();
    layout->addWidget(pnlRange);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName("PageControl1");
    wwDBGrid1 = new QTableWidget(0, ColumnCount, this);
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(20);
    wwDBGrid1->verticalHeader()->hide();
    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName("MemoLog");
    MemoLog->setReadOnly(true);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    PageControl1->addWidget(wwDBGrid1);
    PageControl1->addWidget(MemoLog);
    layout->addWidget(PageControl1, 1);
    lblTaxBar = ui::makeLabel(this, "lblTaxBar", QString());
    lblCount = ui::makeLabel(this, "lblCount", QString());
    bbtnClose = ui::makeButton(this, "bbtnClose", "Close");
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblTaxBar, 1);
    bottom->addWidget(lblCount);
    bottom->addWidget(bbtnClose);
    layout->addLayout(bottom);
    // Keeps Enter in the level box from pressing a button, which a QDialog would otherwise do with
    // auto-default buttons.
    for (QPushButton *b : {bbtnSearch, bbtnStart, bbtnLog, bbtnGoto, bbtnClose})
        b->setAutoDefault(false);

    connect(cbFilter, &QCheckBox::toggled, this, [this] { cbFilterClick(); });
    connect(bbtnSearch, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { bbtnSearchClick(); }); });
    connect(bbtnStart, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { bbtnStartClick(); }); });
    connect(bbtnLog, &QPushButton::clicked, this, [this] { bbtnLogClick(); });
    connect(bbtnGoto, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { bbtnGotoClick(); }); });
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // This fires when the user moves through the grid and also when showRows changes it, so
    // showTaxBar has to cope with a grid and m_rows that are briefly out of step.
    connect(wwDBGrid1, &QTableWidget::currentCellChanged, this, [this] { showTaxBar(); });

    // FormCreate: levels and tax mode (an error is shown, the window still
    // opens), the first level's list, labels by the tax mode, the basis switch.
    ui::RunGuarded([&] {
        // Levels and tax mode share a guard: if the levels fail, the tax mode is not read either
        // and stays 0.
        const QStringList entries = profitcalc::LevelEntries(app);
        cboLevel->addItems(entries);
        m_taxMode = profitcalc::ReadTaxCalculation(app);
    });
    ui::RunGuarded([&] { m_rates = profitcalc::OutputRates(app); });
    m_profitInclTax =
        ini::IniFile(SetupIni()).readString("GENERAL", "ITEM_PROFIT_INCL_TAX", "F").trimmed().toUpper() == "T";
    wwDBGrid1->setHorizontalHeaderLabels({"Sku Code", "Description", "WhsCost", "PriceCost", "Level", "Qty", "Of Qty",
                                          profitcalc::StoredPriceCaption(m_taxMode), "VAT/GST",
                                          profitcalc::CompanionPriceCaption(m_taxMode), "Profit", "Mark Up%",
                                          "Mark Dw%", "Brand", "Catg", "Dept", "Group"});
    // Widths are in characters, one for each column. With an average character of 7 pixels the
    // first column asks for 13 * 7 + 6 = 97 pixels; a wider header text plus 14 would win over
    // that. The labels must be set before this loop, since it reads them back from the header
    // items.
    const int widths[] = {13, 32, 10, 10, 9, 6, 6, 10, 10, 10, 10, 10, 10, 6, 6, 6, 6};
    const int charWidth = fontMetrics().averageCharWidth();
    const QFontMetrics header(wwDBGrid1->horizontalHeader()->font());
    for (int c = 0; c < ColumnCount; ++c)
        wwDBGrid1->setColumnWidth(c, qMax(widths[c] * charWidth + 6,
                                          header.horizontalAdvance(wwDBGrid1->horizontalHeaderItem(c)->text()) + 14));
    // The opening list is taken without any range. A failure leaves the grid empty and the window
    // usable for another search.
    ui::RunGuarded([this] {
        m_rows = profitcalc::Search(m_form.dm().CoStockDB, profitcalc::FirstLevel, {}, m_taxMode, m_rates);
        showRows();
    });
    // The count stays blank until the user searches; the opening list does not show one.
    lblCount->clear();
    resize(1280, 640);
}

void TdlgPriceProfitCalc::cbFilterClick()
{
    pnlRange->setVisible(cbFilter->isChecked());
}

// A blank level does nothing. Ranges are filled only while the advanced box is ticked, so values
// left in the hidden panel have no effect. If Search throws, the assignment never happens, and
// both m_rows and the grid keep the previous list.
void TdlgPriceProfitCalc::bbtnSearchClick()
{
    const QString entry = cboLevel->currentText().trimmed();
    if (entry.isEmpty())
        return;
    profitcalc::Ranges r;
    if (cbFilter->isChecked()) {
        r.brand = cbBrand->isChecked();
        r.category = cbCategory->isChecked();
        r.department = cbDepartment->isChecked();
        r.group = cbGroup->isChecked();
        r.brandFrom = cboBrandFrom->currentText();
        r.brandTo = cboBrandTo->currentText();
        r.categoryFrom = cboCategoryFrom->currentText();
        r.categoryTo = cboCategoryTo->currentText();
        r.departmentFrom = cboDepartmentFrom->currentText();
        r.departmentTo = cboDepartmentTo->currentText();
        r.groupFrom = cboGroupFrom->currentText();
        r.groupTo = cboGroupTo->currentText();
    }
    m_rows = profitcalc::Search(m_form.dm().CoStockDB, entry, r, m_taxMode, m_rates);
    showRows();
    lblCount->setText("Record " + QString::number(m_rows.size()));
}

// Rebuilds the grid so that grid row r shows m_rows[r]. The other methods index m_rows by the
// current grid row, so sorting or filtering inside the grid would make them pick the wrong item.
void TdlgPriceProfitCalc::showRows()
{
    wwDBGrid1->setRowCount(int(m_rows.size()));
    const QColor olive(222, 222, 160), yellow(Qt::yellow), face = palette().color(QPalette::Button);
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const profitcalc::Row &row = m_rows[size_t(r)];
        // Colours depend on the column alone: cost and level cells are olive, the stored price
        // yellow, the two tax cells take the button colour, and the profit figures are written in
        // blue. Text columns pass false to stay left-aligned.
        const auto cell = [&](int c, const QString &text, bool number = true) {
            auto *item = new QTableWidgetItem(text);
            if (number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == Whs || c == PriceCost || c == Level)
                item->setBackground(olive);
            else if (c == Price)
                item->setBackground(yellow);
            else if (c == Gst || c == Companion)
                item->setBackground(face);
            if (c == Profit || c == MarkUp || c == MarkDown)
                item->setForeground(Qt::blue);
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // searches do not pile up items.
            wwDBGrid1->setItem(r, c, item);
        };
        cell(Sku, row.plucode, false);
        cell(Desc, row.desc, false);
        cell(Whs, db::formatFloat(COS_PICTURE, row.whsCost));
        cell(PriceCost, db::formatFloat(COS_PICTURE, row.priceCost));
        cell(Level, row.level, false);
        cell(Qty, db::formatFloat(QTY_PICTURE, row.qty));
        cell(OfQty, db::formatFloat(QTY_PICTURE, row.ofQty));
        cell(Price, db::formatFloat(AMT_PICTURE, row.price));
        cell(Gst, db::formatFloat(AMT_PICTURE, row.gst));
        cell(Companion, db::formatFloat(AMT_PICTURE, row.priceGst));
        cell(Profit, db::formatFloat(COS_PICTURE, row.profit));
        cell(MarkUp, db::formatFloat(RAT_PICTURE, row.markUp));
        cell(MarkDown, db::formatFloat(RAT_PICTURE, row.markDown));
        cell(Brand, row.brand, false);
        cell(Category, row.category, false);
        cell(Department, row.department, false);
        cell(Group, row.group, false);
    }
    if (!m_rows.empty())
        wwDBGrid1->setCurrentCell(0, 0);
    // Called directly because Qt sends no change signal when the current cell was already 0,0, and
    // with no rows the old text has to be cleared.
    showTaxBar();
}

void TdlgPriceProfitCalc::showTaxBar()
{
    const int r = wwDBGrid1->currentRow();
    // The row is -1 when nothing is selected. It can also lie past the end: m_rows is replaced
    // before the grid shrinks, so going from 50 rows to 10 may signal a row that no longer exists
    // in the vector.
    if (r < 0 || r >= int(m_rows.size())) {
        lblTaxBar->clear();
        return;
    }
    const profitcalc::Row &row = m_rows[size_t(r)];
    const auto flag = [](const QString &v) { return QString(v == "T" ? "[x]" : "[ ]"); };
    lblTaxBar->setText("VAT/GST: " + row.gstCode + "   " + flag(row.tax1) + " TAX1   " + flag(row.tax2) + " TAX2");
}

// Works on the rows as they were listed, not on a new read, and does nothing when the list is
// empty. On an error the exception passes the last line, so the log page stays in front with what
// was written so far.
void TdlgPriceProfitCalc::bbtnStartClick()
{
    if (m_rows.empty())
        return;
    if (!ui::confirm(profitcalc::StartQuestion))
        return;
    // The log page is shown first so the lines can be seen arriving. It is never cleared here, so
    // a second run adds its lines below the first.
    PageControl1->setCurrentWidget(MemoLog);
    {
        // SEARCH replaces the rows Start walks: it waits with every other command
        ui::RunGuard run(this);
        // The log page takes the statements in batches and the window's
        // messages run at most every pump interval: a paint and an append for
        // each row cost many times the row's own writing, and more as the log
        // grew.
        QStringList pending;
        // Left unstarted on purpose of the test below: isValid() is false for the first line,
        // which is therefore shown at once.
        QElapsedTimer sincePump;
        const auto flush = [&] {
            if (pending.isEmpty())
                return;
            MemoLog->appendPlainText(pending.join('\n'));
            pending.clear();
        };
        try {
            profitcalc::Start(m_form.dm().CoStockDB, m_rows, m_profitInclTax, m_taxMode, m_rates,
                              [&](const QString &line) {
                                  pending << line;
                                  if (sincePump.isValid() && sincePump.elapsed() < ui::ProgressScope::PumpIntervalMs)
                                      return;
                                  flush();
                                  run.pump();
                                  // Restarted after the pump, so the time spent painting is not
                                  // counted against the next interval.
                                  sincePump.start();
                              });
        } catch (...) {
            flush();   // the lines of the rows before a failed commit stay on the log page
            throw;
        }
        // Lines that came in after the last pump are still waiting here; without this the end of
        // the log would be missing.
        flush();
    }
    // The list is not read again: it shows the figures from before the run
    // until the next search.
    PageControl1->setCurrentWidget(wwDBGrid1);
}

void TdlgPriceProfitCalc::bbtnLogClick()
{
    // Swaps the two pages. The cast gives both branches a common type, since the two widget
    // pointers do not convert to each other.
    PageControl1->setCurrentWidget(PageControl1->currentWidget() == wwDBGrid1 ? static_cast<QWidget *>(MemoLog)
                                                                              : wwDBGrid1);
}

// Hands the selected item code to the stock form and has it act on it before this window closes.
// The text must be set before the click handler is called, and if that handler throws, accept() is
// not reached and the window stays open.
void TdlgPriceProfitCalc::bbtnGotoClick()
{
    const int r = wwDBGrid1->currentRow();
    if (m_rows.empty() || r < 0)
        return;
    m_form.Edit4->setText(m_rows[size_t(r)].plucode);
    m_form.ToolButton2Click(true);
    accept();
}
