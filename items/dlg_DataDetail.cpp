/*
 * Lists the rows of a price import's work table under one of three filters, exports them as CSV
 * and passes them to the price writer. `showRows` is the centre: it loads the rows of a filter
 * into the grid's model, and both the export and OK then work from that model, so the filter last
 * chosen decides what leaves the dialog. OK runs the writer under a guard, repaints the progress
 * as rows are done, and sorts the result into written, not written, or a commit whose answer was
 * lost. The kind, set through `SetKind` or `Execute`, picks the writer's mode and must be set
 * before OK.
 */
#include "items/dlg_DataDetail.h"

#include "platform/db/LostCommit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "platform/ui/ShowOutcome.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <iterator>
#include <optional>

using priceimport::Filter;
using priceimport::WorkRow;

namespace {

// The grid's columns: field, caption, width in characters.
struct Column {
    const char *field;
    const char *caption;
    int width;
};
// The order here fixes the column numbers used by `text()` and by the two constants below.
// `M_UnitCost` stands fifth and so is 4, `M_Price` twelfth and so is 11; a column moved or
// inserted here has to be moved there too.
const Column Columns[] = {
    {"M_PluCode", "Sku Code", 10},  {"M_Desc", "Description", 30}, {"M_ShortDesc", "ShortDesc", 20},
    {"M_BarCode", "Barcode", 13},   {"M_UnitCost", "Unit Cost", 10}, {"M_Group", "Group", 10},
    {"M_Department", "Department", 10}, {"M_Category", "Category", 10}, {"M_Brand", "Brand", 10},
    {"M_Default_Supplier", "Supplier", 10}, {"M_Level", "Level", 10}, {"M_Price", "Price", 10},
    {"M_Log", "Message", 20},       {"M_Type", "Item Type", 6},      {"M_UOM", "Uom", 10},
};
constexpr int UnitCostColumn = 4, PriceColumn = 11;

} // namespace

// The work rows of the current filter, read-only, failing rows in red.
class WorkRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The reset makes the view drop its indexes and selection along with the old rows, which is
    // why `showRows` selects a row again afterwards.
    void setRows(std::vector<WorkRow> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const std::vector<WorkRow> &rows() const { return m_rows; }

    // A flat table: a valid parent is a cell, and cells have no children, so both counts answer 0
    // for it.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(std::size(Columns));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columnCount())
            return QString::fromLatin1(Columns[section].caption);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Cost and price have two forms: a cost of 12.3456 is displayed as 12.35, but the edit role
    // gives 12.3456, so rounding for the screen does not reach a reader of the plain text. Other
    // columns give the same text for both roles.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const WorkRow &r = m_rows[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == UnitCostColumn)
                return QString::number(r.unitCost, 'f', 2);
            if (index.column() == PriceColumn)
                return QString::number(r.price, 'f', 2);
            return text(r, index.column());
        case Qt::EditRole:   // the field's plain text, what an export writes
            return text(r, index.column());
        case Qt::ToolTipRole:   // the reason, wherever the user points on the row
            return r.log.trimmed().isEmpty() ? QVariant() : QVariant(r.log);
        case Qt::ForegroundRole:
            // A message of blanks alone counts as none, here and for the tooltip, so such a row
            // keeps the normal colour.
            return r.log.trimmed().isEmpty() ? QVariant() : QVariant(QBrush(Qt::red));
        case Qt::TextAlignmentRole:
            if (index.column() == UnitCostColumn || index.column() == PriceColumn)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
        }
    }

private:
    // The case numbers are positions in `Columns`. Numbers are given with up to 15 significant
    // digits and no trailing zeros: 2.50 becomes 2.5.
    static QString text(const WorkRow &r, int column)
    {
        switch (column) {
        case 0: return r.plucode;
        case 1: return r.desc;
        case 2: return r.shortDesc;
        case 3: return r.barcode;
        case 4: return QString::number(r.unitCost, 'g', 15);
        case 5: return r.group;
        case 6: return r.department;
        case 7: return r.category;
        case 8: return r.brand;
        case 9: return r.supplier;
        case 10: return r.level;
        case 11: return QString::number(r.price, 'g', 15);
        case 12: return r.log;
        case 13: return r.type;
        case 14: return r.uom;
        default: return {};
        }
    }

    std::vector<WorkRow> m_rows;
};

// The work table is opened first and the rows are loaded last, because `showRows` needs the table,
// the model, the grid and the count label.
TdlgDataDetail::TdlgDataDetail(const QString &workFolder, const priceimport::WriterContext &context, QWidget *parent)
    : ui::ModalDialog(parent), m_caption(QStringLiteral("Data Detail")), m_context(context)
{
    setObjectName("dlgDataDetail");
    setWindowTitle(m_caption);
    m_work = priceimport::WorkTable::Open(workFolder);

    auto *v = new QVBoxLayout(this);
    btnAll = ui::makeButton(this, "btnAll", "Record #");
    btnPass = ui::makeButton(this, "btnPass", "Pass");
    btnError = ui::makeButton(this, "btnError", "Error");
    btnExcelOut = ui::makeButton(this, "btnExcelOut", "Excel Out");
    btnPass->setIcon(ui::themeIcon("emblem-ok-symbolic", QStyle::SP_DialogApplyButton));
    btnError->setIcon(ui::themeIcon("dialog-error", QStyle::SP_MessageBoxCritical));
    btnExcelOut->setIcon(ui::themeIcon("document-save-as", QStyle::SP_DialogSaveButton));
    btnAll->setIcon(ui::themeIcon("view-list", QStyle::SP_FileDialogListView));
    lblCount = ui::makeLabel(this, "lblCount", QString());
    auto *top = new QHBoxLayout;
    top->addWidget(btnAll);
    top->addWidget(btnPass);
    top->addWidget(btnError);
    top->addSpacing(12);
    top->addWidget(lblCount);
    top->addStretch(1);
    top->addWidget(btnExcelOut);
    v->addLayout(top);

    wwDBGrid1 = ui::make<QTableView>(this, "wwDBGrid1");
    m_model = new WorkRowsModel(this);
    wwDBGrid1->setModel(m_model);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(wwDBGrid1->fontMetrics().height() + 6);
    wwDBGrid1->verticalHeader()->hide();
    // widths in average characters, so that the columns up to the message fit a 1366-pixel screen
    const int charWidth = wwDBGrid1->fontMetrics().averageCharWidth();
    // The larger of two widths wins, so a caption is not cut off over a narrow column. With
    // 7-pixel characters, Item Type asks for 6 * 7 + 4 = 46 pixels; if its caption measures 55, 55
    // + 12 = 67 is used.
    for (int c = 0; c < int(std::size(Columns)); ++c)
        wwDBGrid1->setColumnWidth(c, std::max(Columns[c].width * charWidth + 4,
                                              wwDBGrid1->fontMetrics().horizontalAdvance(Columns[c].caption) + 12));
    v->addWidget(wwDBGrid1, 1);

    lblStatus = ui::makeLabel(this, "lblStatus", QString());
    QFont mono = lblStatus->font();
    mono.setFamily("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    lblStatus->setFont(mono);
    v->addWidget(lblStatus);
    ProgressBar1 = ui::make<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    v->addWidget(ProgressBar1);

    btnOK = ui::makeButton(this, "btnOK", "OK");
    btnOK->setIcon(ui::themeIcon("dialog-ok", QStyle::SP_DialogOkButton));
    btnCancel = makeCancelButton();
    btnCancel->setIcon(ui::themeIcon("dialog-cancel", QStyle::SP_DialogCancelButton));
    v->addLayout(ui::buttonRow({btnOK, btnCancel}));

    connect(btnAll, &QPushButton::clicked, this, [this] { btnAllClick(); });
    connect(btnPass, &QPushButton::clicked, this, [this] { btnPassClick(); });
    connect(btnError, &QPushButton::clicked, this, [this] { btnErrorClick(); });
    connect(btnExcelOut, &QPushButton::clicked, this, [this] { btnExcelOutClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

    // wide enough to show the message column on a 1366-pixel screen
    resize(1350, 680);
    showRows(Filter::All);
}

TdlgDataDetail::~TdlgDataDetail() = default;

// The text is compared exactly: a kind other than "WPRICE" gets the plain title, and OK treats it
// as an ordinary price import.
void TdlgDataDetail::SetKind(const QString &kind)
{
    m_kind = kind;
    setWindowTitle(kind == QLatin1String("WPRICE") ? m_caption + " - " + "Price Level (Warehouse)" : m_caption);
}

int TdlgDataDetail::Execute(const QString &kind)
{
    SetKind(kind);
    return exec();
}

int TdlgDataDetail::rowCount() const
{
    return m_model->rowCount();
}

// Reads the rows from the work table again on each call and replaces the model's rows with them.
// With no rows the selection is left empty. OK's enabled state is not touched, so changing the
// filter does not offer a finished write again.
void TdlgDataDetail::showRows(Filter filter)
{
    m_filter = filter;
    m_model->setRows(m_work->Rows(filter));
    lblCount->setText(QString::number(m_model->rowCount()) + " record(s)");
    if (m_model->rowCount() > 0)
        wwDBGrid1->selectRow(0);
}

void TdlgDataDetail::btnAllClick()
{
    showRows(Filter::All);
}

void TdlgDataDetail::btnPassClick()
{
    showRows(Filter::Pass);
}

void TdlgDataDetail::btnErrorClick()
{
    showRows(Filter::Error);
}

void TdlgDataDetail::btnExcelOutClick()
{
    QString file = ui::Dialogs::instance().saveFile(windowTitle(), QString(),
                                                    "CSV (Comma delimited) (*.csv);;All files (*.*)");
    if (file.isEmpty())
        return;
    // A name without an extension gets one, "prices" becoming "prices.csv"; "prices.txt" is kept
    // as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += ".csv";
    ExportTo(file);
}

void TdlgDataDetail::ExportTo(const QString &file)
{
    // every row of the filter is written, whatever row is selected
    const QModelIndex current = wwDBGrid1->currentIndex();
    wwDBGrid1->clearSelection();
    const bool done = ui::RunGuarded([&] { GridToCsv(wwDBGrid1, file); });
    // The selection is put back after a failed export too, since `RunGuarded` reports failure by
    // its result; only the done message depends on success.
    if (current.isValid())
        wwDBGrid1->selectRow(current.row());
    if (done)
        ui::showInfo("Excel [OUT] Done.\n\r\n\r" + file);
}

// Checks the user's right, writes the model's rows and reports the outcome. It does not close the
// dialog, so the status line and the progress stay readable afterwards.
void TdlgDataDetail::btnOKClick()
{
    if (!UserHasAccess("CHGPRI")) {
        ui::showError(priceimport::RightDeniedMessage);
        return;
    }
    // Off for the whole run. It comes back on only on the paths where nothing was written, so
    // after a success the same rows cannot be sent twice by this button.
    btnOK->setEnabled(false);
    ProgressBar1->setValue(0);
    const priceimport::Kind kind =
        m_kind == QLatin1String("WPRICE") ? priceimport::Kind::Warehouse : priceimport::Kind::Price;
    QElapsedTimer painted;
    painted.start();
    const auto shown = [&](int done, int total, const WorkRow &row) {
        // the window is repainted a few times a second, not once per row
        if (done != total && painted.elapsed() < 100)
            return;
        painted.restart();
        // Widened before multiplying, since 30,000,000 rows times 100 no longer fits an int. Row
        // 50 of 200 gives 25, and a total of 0 gives 100 instead of a division by zero.
        ProgressBar1->setValue(total > 0 ? int(qint64(done) * 100 / total) : 100);
        lblStatus->setText(priceimport::StatusLine(row));
        ui::pumpUnderRun(this);
    };
    // a commit the connection cut is told as the databases tell it
    std::optional<db::RunOutcome> cut;
    const bool written =
        ui::RunGuarded([&] {
            ui::RunGuard run(this);
            // Caught inside the guarded body, so `RunGuarded` sees a normal end and returns true.
            // `cut` alone then tells that the commit's answer was lost; other errors pass on to
            // the guard and make `written` false.
            try {
                priceimport::WritePrices(m_context, kind, m_model->rows(), shown);
            } catch (const db::CommitOutcomeUnknown &e) {
                cut = db::failedRun(e, priceimport::ImportDoneMessage, QString());
            }
        });
    // Tested before `written`, which is true in this case as well. A cut commit found to be
    // completed falls through and is handled as a success.
    if (cut && cut->outcome != db::CommitOutcome::Committed) {
        ui::showOutcome(*cut);
        lblStatus->setText(QString());
        // offered again only when nothing was kept: prices written twice
        // would log their memos twice
        btnOK->setEnabled(cut->outcome == db::CommitOutcome::RolledBack);
        return;
    }
    if (!written) {
        // nothing was written: the user may try again
        btnOK->setEnabled(true);
        lblStatus->setText(QString());
        return;
    }
    // Guarded on its own and its result ignored: the prices are already written, so a failing
    // refresh in the caller must not hide the done message.
    if (afterWrite)
        ui::RunGuarded(afterWrite);
    ProgressBar1->setValue(100);
    if (cut)
        ui::showOutcome(*cut);   // the server completed it: said so, with the done text
    else
        ui::showInfo(priceimport::ImportDoneMessage);
    lblStatus->setText("Done!");
}
