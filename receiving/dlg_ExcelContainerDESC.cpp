/*
 * Loads the rows of an imported sheet into a user's SQLite table, compares them with the store's
 * posted order lines in STK_SLEDGER and shows the outcome in a grid. Load fills the table,
 * Validate writes its findings back into it, and Rows reads it out in sheet order. The grid shows
 * a copy held in a memory dataset, so showRows has to follow every change of the work table. Going
 * on is possible after a validation without errors or when the user ticks the check box.
 */
#include "dlg_ExcelContainerDESC.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Sql.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <set>

namespace receiving {

const QString ItemInvoiceErrorText = QStringLiteral("Item/PURCH.INVC");
const QString SelQtyErrorText = QStringLiteral("SEL.QTY");

namespace {
// Whole units, halves to the even number.
double whole(double v)
{
    // nearbyint follows the current rounding mode, by default to the nearest even: 2.5 gives 2 and
    // 3.5 gives 4.
    return std::nearbyint(v);
}
} // namespace

QString ContainerWorkTable::DefaultFolder()
{
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath("Work");
    // mkpath also answers true when the folder is already there, so only a real failure throws.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    return folder;
}

QString ContainerWorkTable::FileOf(const QString &folder, const QString &userCode)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    return QDir(folder).filePath("ExclContainerDESC-" + userCode.trimmed() + ".db");
}

ContainerWorkTable::ContainerWorkTable(const QString &file) : m_file(file)
{
    // The file has to go before the database is opened, since CREATE TABLE fails on a table that
    // exists.
    QFile::remove(file);   // what a run that never closed left
    m_db = std::make_unique<db::LocalDatabase>(file);
    m_db->exec("CREATE TABLE PDoxTbl (ID INTEGER PRIMARY KEY AUTOINCREMENT, CHECKED CHAR(1), PLUCODE CHAR(20),"
               " SELQTY FLOAT, PURCHINVC CHAR(40), CONTAINERDESC CHAR(40), POQTY FLOAT, DUEQTY FLOAT,"
               " SENTQTY FLOAT, ETA DATE, ETD DATE, SEQNO INTEGER, ERRORMSG CHAR(40))");
    m_db->exec("CREATE INDEX ByName ON PDoxTbl (PLUCODE)");
}

ContainerWorkTable::~ContainerWorkTable()
{
    // The connection is closed before the removal, because Windows does not remove a file that is
    // open. Left to the member's own destruction, it would close only after this body.
    m_db.reset();
    QFile::remove(m_file);
}

// Reads and checks all rows first and inserts them afterwards, so a bad quantity throws before the
// table is touched. Rows already in the table stay; the new ones are added after them.
void ContainerWorkTable::Load(const std::vector<documents::ImportRow> &rows)
{
    std::vector<QVariantList> values;
    // Row 0 is the heading. An empty list is fine too: the loop does not run.
    for (size_t i = 1; i < rows.size(); ++i) {
        const documents::ImportRow &row = rows[i];
        // The text up to the first comma does not count: "7,,,," leaves ",,,", which is empty
        // without its commas, and the row is skipped.
        if (row.text().section(',', 1).remove(',').trimmed().isEmpty())
            continue;   // a blank row
        const QString qty = row.field(2).trimmed();
        bool ok = false;
        // The bounds given are 0 and LargestQuantity, which keeps the number within what the int
        // cast is meant to take; a refusal comes back in ok.
        const int selQty = int(numbers::readWhole(qty, &ok, 0, qint64(numbers::LargestQuantity)));
        if (!ok)
            throw std::runtime_error(QString("Row %1, column 2: '%2' is not a whole number.")
                                         .arg(row.number)
                                         .arg(qty)
                                         .toStdString());
        // The order is that of the question marks below: PLUCODE, SELQTY, PURCHINVC,
        // CONTAINERDESC.
        values.push_back({row.field(1), selQty, row.field(3), row.field(4)});
    }
    // One transaction for all inserts: if one fails, the rollback takes back those before it and
    // the error goes on to the caller.
    m_db->exec("BEGIN");
    try {
        m_db->execEach("INSERT INTO PDoxTbl (CHECKED, PLUCODE, SELQTY, PURCHINVC, CONTAINERDESC, POQTY, DUEQTY,"
                       " SENTQTY, ERRORMSG) VALUES ('F', ?, ?, ?, ?, 0, 0, 0, '')",
                       values);
    } catch (...) {
        m_db->exec("ROLLBACK");
        throw;
    }
    m_db->exec("COMMIT");
}

// Collects the distinct invoices of the rows, reads their order lines in slices, then matches each
// row by item code and invoice. The answer is the number of rows with an error; 0 also for an
// empty table.
int ContainerWorkTable::Validate(db::Database stk, const QString &store)
{
    const std::vector<ContainerRow> rows = Rows();
    std::set<QString> invoices;
    for (const ContainerRow &r : rows)
        invoices.insert(r.purchInvc);
    // the posted order lines of the store under these invoices, read once;
    // the first line of an item and invoice counts
    struct OrderLine {
        double qty, due, sent;
    };
    std::map<std::pair<QString, QString>, OrderLine> lines;
    QVariantList slice;
    const auto read = [&] {
        // Without this an empty slice would give "IN ()". It happens with no rows at all, or when
        // the last slice was exactly full: 1000 invoices are read in two slices and the final call
        // finds nothing.
        if (slice.isEmpty())
            return;
        QVariantList values{store};
        values += slice;
        // emplace leaves an existing key alone, so with this ORDER BY the lowest S_ID and S_SEQNO
        // win. This holds across slices as well, because the set puts each invoice into one slice
        // only.
        for (const db::Row &l :
             db::rows(stk,
                      "SELECT S_PLUCODE, S_INVOICENO, S_QTY, S_DUEQTY, S_SENTQTY FROM STK_SLEDGER WHERE S_STORE = ?"
                      " AND S_DOCUMENT = 'P' AND S_STATUS = 'P' AND S_INVOICENO <> '' AND S_INVOICENO IN (" +
                          QStringList(slice.size(), "?").join(", ") + ") ORDER BY S_ID, S_SEQNO",
                      values))
            lines.emplace(std::pair{l.at(0).toString(), l.at(1).toString()},
                          OrderLine{l.at(2).toDouble(), l.at(3).toDouble(), l.at(4).toDouble()});
        slice.clear();
    };
    for (const QString &invoice : invoices) {
        slice << invoice;
        // Keeps a statement at no more than 501 parameters, the store and 500 invoices.
        if (slice.size() == 500)
            read();
    }
    read();
    int errors = 0;
    std::vector<QVariantList> updates;
    updates.reserve(rows.size());
    for (const ContainerRow &r : rows) {
        // Both texts must match exactly, upper and lower case included.
        const auto found = lines.find({r.plucode, r.purchInvc});
        if (found == lines.end()) {
            updates.push_back({"F", 0.0, 0.0, 0.0, ItemInvoiceErrorText, r.id});
            ++errors;
            continue;
        }
        const OrderLine &l = found->second;
        const double due = whole(l.due);
        // Both sides are whole numbers here, so this means more than is due: with 10 due, 10
        // passes and 11 is an error. A due quantity of 9.5 counts as 10.
        const bool tooMany = whole(r.selQty) >= due + 1;
        errors += tooMany ? 1 : 0;
        // "T" says that an order line was found, even when the quantity is too large; the error
        // text tells the two apart. An empty text also replaces the message of an earlier
        // validation.
        updates.push_back({"T", whole(l.qty), due, whole(l.sent), tooMany ? SelQtyErrorText : QString(), r.id});
    }
    m_db->exec("BEGIN");
    m_db->execEach("UPDATE PDoxTbl SET CHECKED = ?, POQTY = ?, DUEQTY = ?, SENTQTY = ?, ERRORMSG = ? WHERE ID = ?",
                   updates);
    m_db->exec("COMMIT");
    return errors;
}

// Ordered by ID, which is the order of insertion and so that of the sheet. The indexes below
// follow the column order of the SELECT.
std::vector<ContainerRow> ContainerWorkTable::Rows()
{
    std::vector<ContainerRow> rows;
    for (const QVariantList &r : m_db->rows("SELECT ID, CHECKED, PLUCODE, SELQTY, PURCHINVC, CONTAINERDESC, POQTY,"
                                            " DUEQTY, SENTQTY, ERRORMSG FROM PDoxTbl ORDER BY ID")) {
        ContainerRow row;
        row.id = r.at(0).toLongLong();
        row.checked = r.at(1).toString() == "T";
        row.plucode = r.at(2).toString();
        row.selQty = r.at(3).toDouble();
        row.purchInvc = r.at(4).toString();
        row.containerDesc = r.at(5).toString();
        row.poQty = r.at(6).toDouble();
        row.dueQty = r.at(7).toDouble();
        row.sentQty = r.at(8).toDouble();
        row.errorMsg = r.at(9).toString();
        rows.push_back(row);
    }
    return rows;
}

} // namespace receiving

using namespace receiving;

namespace {

// SELQTY in yellow, rows with an error in red.
class ContainerModel : public ui::DatasetModel {
public:
    using ui::DatasetModel::DatasetModel;
    // Colours are decided per cell from the row asked for, not from the current record. Text and
    // background are separate roles, so SELQTY of a row with an error is red on yellow.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int error = int(dataset().fieldNames().indexOf("ERRORMSG"));
        const bool wrong = !dataset().rowValue(index.row(), error).toString().isEmpty();
        if (role == Qt::ForegroundRole && wrong)
            return QColor(Qt::red);
        if (role == Qt::BackgroundRole && column(index.column()).field == "SELQTY")
            return QColor(Qt::yellow);
        return ui::DatasetModel::data(index, role);
    }
};

} // namespace

TdlgExcelContainerDESC::TdlgExcelContainerDESC(TdmReceiving &dm, const QString &receivingId, QWidget *parent,
                                               const QString &workFolder, const QString &userCode)
    : ui::ModalDialog(parent), m_dm(dm), m_receivingId(receivingId)
{
    setObjectName("dlgExcelContainerDESC");
    setWindowTitle("Excel In / Container DESC Validation");
    const QString folder = workFolder.isEmpty() ? ContainerWorkTable::DefaultFolder() : workFolder;
    m_work = std::make_unique<ContainerWorkTable>(ContainerWorkTable::FileOf(folder, userCode.isEmpty() ? CurrentSession().UserCode() : userCode));

    m_rows = std::make_unique<db::MemoryDataset>();
    // showRows fills these columns by position; a change of order here needs the same change
    // there.
    m_rows->setColumns({{"ID", QMetaType::LongLong},       {"CHECKED", QMetaType::QString},
                        {"PLUCODE", QMetaType::QString},   {"SELQTY", QMetaType::Double},
                        {"PURCHINVC", QMetaType::QString}, {"CONTAINERDESC", QMetaType::QString},
                        {"DUEQTY", QMetaType::Double},     {"ETA", QMetaType::QDate},
                        {"ERRORMSG", QMetaType::QString}});
    m_rows->open();
    m_rows->fieldByName("SELQTY").setDisplayFormat("#,##0");
    m_rows->fieldByName("DUEQTY").setDisplayFormat("#,##0");
    m_rows->fieldByName("ETA").setDisplayFormat("dd/MM/yyyy");

    auto *layout = new QVBoxLayout(this);
    Label1 = ui::makeLabel(this, "Label1", QDir::toNativeSeparators(m_work->path()));
    layout->addWidget(Label1);
    const auto ro = ui::EditorKind::ReadOnly;
    std::vector<ui::GridColumn> columns{
        ui::column("CHECKED", "CHECKED", 8, ro),       ui::column("PLUCODE", "SKUCODE", 14, ro),
        ui::column("SELQTY", "SELQTY", 8, ro),         ui::column("PURCHINVC", "PURCHINVC", 16, ro),
        ui::column("CONTAINERDESC", "CONTAINERDESC", 18, ro), ui::column("DUEQTY", "DUE.QTY", 8, ro),
        ui::column("ETA", "ETA-Date", 10, ro),         ui::column("ERRORMSG", "ERRORMSG", 18, ro)};
    columns.front().editor = ui::EditorKind::CheckBox;
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_rows, columns, false);
    // makeDataGrid has already given the grid a plain model. It is kept until the colouring one is
    // attached and deleted only then, as a Qt view does not delete the model it is taken off.
    ui::DatasetModel *plain = ui::gridModel(wwDBGrid1);
    const int ch = wwDBGrid1->fontMetrics().averageCharWidth();
    // The widths above are in characters and are turned into pixels for the new model: 14
    // characters of 7 pixels make 98.
    for (ui::GridColumn &c : columns)
        c.width *= ch;
    (new ContainerModel(*m_rows, std::move(columns), wwDBGrid1))->attach(wwDBGrid1);
    delete plain;
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(wwDBGrid1, 1);

    BitBtn1 = ui::makeButton(this, "BitBtn1", "VALIDATE");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "PROCEED");
    BitBtn2->setEnabled(false);
    BitBtn3 = ui::makeButton(this, "BitBtn3", "CANCEL");
    CheckBox1 = ui::makeCheckBox(this, "CheckBox1", "Allow To Proceed");
    auto *buttons = ui::buttonRow({CheckBox1, BitBtn1, BitBtn2, BitBtn3});
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // clicked comes only from the user's own click, not when code sets the box.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    resize(900, 520);
}

TdlgExcelContainerDESC::~TdlgExcelContainerDESC() = default;

// Copies the work table into the grid's dataset, replacing what was there. The empty value stands
// in the ETA column; the ordered and sent quantities are not shown.
void TdlgExcelContainerDESC::showRows()
{
    std::vector<db::Row> shown;
    for (const ContainerRow &r : m_work->Rows())
        shown.push_back({r.id, r.checked ? "T" : "F", r.plucode, r.selQty, r.purchInvc, r.containerDesc, r.dueQty,
                         QVariant(), r.errorMsg});
    m_rows->setRows(std::move(shown));
}

void TdlgExcelContainerDESC::PrepareLines(const std::vector<documents::ImportRow> &rows)
{
    m_work->Load(rows);
    // Not validated yet: the rows appear with CHECKED "F" and a due quantity of 0.
    showRows();
}

int TdlgExcelContainerDESC::LoadLines(const std::vector<documents::ImportRow> &rows)
{
    PrepareLines(rows);
    return exec();
}

void TdlgExcelContainerDESC::BitBtn1Click()
{
    // The store is taken from the note's header at each press, and every row is checked again.
    const int errors = m_work->Validate(m_dm.stk(), m_dm.Header(m_receivingId).storeFrom);
    showRows();
    // With errors PROCEED keeps its state, so the check box decides. Without errors the box is
    // disabled, since a click on it could switch PROCEED off again.
    if (errors == 0) {
        BitBtn2->setEnabled(true);
        CheckBox1->setEnabled(false);
    }
}

void TdlgExcelContainerDESC::BitBtn2Click()
{
    // Nothing is copied back from the work table: the import rows go on as they were read, and the
    // findings are dropped with the dialog.
    accept();
}

void TdlgExcelContainerDESC::BitBtn3Click()
{
    documents::ImportRows().clear();
    reject();
}

void TdlgExcelContainerDESC::CheckBox1Click()
{
    // Unticking the box disables PROCEED again.
    BitBtn2->setEnabled(CheckBox1->isChecked());
}
