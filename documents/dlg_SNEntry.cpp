/*
 * Collects the serial numbers of one document line in a grid. A SerialEntry holds the rows and
 * does the loading, checking, numbering, sorting and saving, while SerialBufferModel merely
 * displays those rows and passes edits on. Prepare() has to run before the buttons are used, since
 * it creates the entry through makeEntry(), loads the line and sets the layout. Because the entry
 * changes its rows without telling the model, the actions here end with a reload of the grid.
 */
#include "dlg_SNEntry.h"

#include "platform/os/Paths.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

using documents::SerialRow;

namespace {

// The buffer's columns in the grid: field, title, width in characters.
struct BufferColumn {
    const char *field;
    const char *title;
    int width;
};
// The order must follow the Column enumeration below, which indexes this table for titles, widths
// and sort fields.
const BufferColumn Columns[] = {
    {"S_NO", "No.", 5},           {"S_HM_NO", "HM No.", 6},      {"S_HMPLU", "Plu Code", 14},
    {"S_HMDESC", "Description", 26}, {"S_HMCOLOR", "Attr", 8},  {"S_HMSIZE", "Size", 8},
    {"S_SN", "S/Number", 22},     {"S_DELETE", "Delete ", 7},    {"S_STATUS", "Status", 42},
};
enum Column { No, HmNo, HmPlu, HmDesc, HmColor, HmSize, Sn, Delete, Status, ColumnCount };

} // namespace

// Shows the buffer and passes edits of the serial and the Delete tick to it.
class SerialBufferModel : public QAbstractTableModel {
public:
    explicit SerialBufferModel(QObject *parent) : QAbstractTableModel(parent) {}
    documents::SerialEntry *entry = nullptr;
    bool serialEditable = true;   // false while the saved serials are too many

    // A full reset makes the view ask for the row count and every cell again, which is needed
    // because the entry can add, remove or reorder rows unseen by the model. The view's selection
    // is lost with it.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // Without an entry the grid is simply empty, and that keeps data() from being asked for
        // rows while the pointer is null.
        return parent.isValid() || !entry ? 0 : int(entry->Rows().size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
            return QString::fromLatin1(Columns[section].title);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const SerialRow &r = entry->Rows().at(size_t(index.row()));
        // The flag belongs to the row, so an "F" turns the text of all its cells red, not just the
        // serial.
        if (role == Qt::ForegroundRole && r.flag == "F")
            return QColor(Qt::red);
        if (role == Qt::CheckStateRole && index.column() == Delete)
            return r.deleted ? Qt::Checked : Qt::Unchecked;
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (index.column()) {
        case No: return r.no;
        // An HM number of 0 is shown as a blank cell.
        case HmNo: return r.hmNo ? QVariant(r.hmNo) : QVariant();
        case HmPlu: return r.hmPlu;
        case HmDesc: return r.hmDesc;
        case HmColor: return r.hmColor;
        case HmSize: return r.hmSize;
        case Sn: return r.sn;
        case Status: return r.status;
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // The two kinds of edit exclude each other: normally the serial can be typed, and with too
        // many saved serials only the Delete box can be ticked.
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == Sn && serialEditable)
            f |= Qt::ItemIsEditable;
        if (index.column() == Delete && !serialEditable)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Set after the entry has taken the value, so an edit it refuses by throwing returns false
        // and announces no change.
        bool done = false;
        ui::RunGuarded([&] {
            if (index.column() == Sn && role == Qt::EditRole && serialEditable) {
                entry->SetSerial(index.row(), value.toString().trimmed());
                done = true;
            } else if (index.column() == Delete && role == Qt::CheckStateRole && !serialEditable) {
                entry->SetDeleted(index.row(), value.toInt() == Qt::Checked);
                done = true;
            }
        });
        // The whole row is announced, so its colour and status text are redrawn along with the
        // edited cell.
        if (done)
            emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
        return done;
    }
};

TdlgSNEntry::TdlgSNEntry(TdmStkMain &dm, const QString &stockIn, QWidget *parent)
    : ui::ModalDialog(parent), StockIn(stockIn), m_dm(dm)
{
    setWindowTitle("Serial Number Entry");
    auto *layout = new QVBoxLayout(this);
    wwDBGrid1 = ui::make<QTableView>(this, "wwDBGrid1");
    m_model = new SerialBufferModel(this);
    wwDBGrid1->setModel(m_model);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(wwDBGrid1->fontMetrics().height() + 6);
    wwDBGrid1->verticalHeader()->hide();
    const int charWidth = wwDBGrid1->fontMetrics().horizontalAdvance('0');
    for (int c = 0; c < ColumnCount; ++c)
        wwDBGrid1->setColumnWidth(c, Columns[c].width * charWidth + 12);
    wwDBGrid1->horizontalHeader()->setSectionsClickable(true);
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    connect(wwDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { wwDBGrid1TitleButtonClick(column); });
    layout->addWidget(wwDBGrid1, 1);
    BitBtn4 = ui::makeButton(this, "BitBtn4", "Auto S/N");
    BitBtn3 = ui::makeButton(this, "BitBtn3", "Check S/N");
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Close");
    layout->addLayout(ui::buttonRow({BitBtn4, BitBtn3, BitBtn1, BitBtn2}));
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    resize(760, 480);
}

TdlgSNEntry::~TdlgSNEntry() = default;

// Replaces the entry for a new line. The model's pointer is cleared first, because assigning
// m_entry destroys the old entry; if building the new one throws, the model is left empty instead
// of pointing at something stale.
void TdlgSNEntry::makeEntry(const QString &docId)
{
    // the buffer is a work table of this machine and user, emptied each time
    const QString folder = QDir(AppPath).filePath("Log/Temp/SNEntry/" + os::safeName(CurrentSession().UserCode()));
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    m_model->entry = nullptr;
    // Apart from "N", in either case and with surrounding blanks ignored, any StockIn value counts
    // as true for the serial rule, an empty one included.
    m_entry = std::make_unique<documents::SerialEntry>(
        m_dm.app(), m_dm.stk(), m_dm.hooks().serialRule(m_dm.Header(docId), StockIn.trimmed().toUpper() != "N"),
        QDir(folder).filePath("PosTmp.db"));
    m_model->entry = m_entry.get();
}

// Loading comes before the title and the layout, as the item code, the package state and the
// excess state they use are known only afterwards. The result is what the entry's Load() returned.
bool TdlgSNEntry::Prepare(const QString &docId, const QString &itemType, int lineQty, const QString &itemKey,
                          int lineSeqNo)
{
    makeEntry(docId);
    const bool result = m_entry->Load({docId, lineSeqNo, itemKey, itemType, lineQty});
    setWindowTitle("Serial Number Entry" + m_entry->rule().captionSuffix + m_entry->LinePlucode);
    applyLayout();
    m_model->reload();
    return result;
}

// The sender's object name picks the path: from bbtnPost1 the entry just gives its verdict and no
// window opens; any other sender, or none, shows the window. In that case the value returned was
// settled by Prepare() before the window opened, so it does not tell whether the user pressed OK
// or Close.
bool TdlgSNEntry::Load(QObject *sender, const QString &docId, const QString &itemType, int lineQty,
                       const QString &itemKey, int lineSeqNo)
{
    if (sender && sender->objectName() == "bbtnPost1") {
        makeEntry(docId);
        return m_entry->Verdict({docId, lineSeqNo, itemKey, itemType, lineQty});
    }
    const bool result = Prepare(docId, itemType, lineQty, itemKey, lineSeqNo);
    exec();
    return result;
}

QStringList TdlgSNEntry::VisibleColumns() const
{
    QStringList shown;
    for (int c = 0; c < ColumnCount; ++c)
        if (!wwDBGrid1->isColumnHidden(c))
            shown << QString::fromLatin1(Columns[c].title);
    return shown;
}

// Chooses columns from the loaded line: number, serial and status stay, the HM columns need a
// package, attribute and size also need the ATTRIBUTE_SIZE setting, and Delete needs excess
// serials.
void TdlgSNEntry::applyLayout()
{
    const bool package = m_entry->IsPackage(), excess = m_entry->ExcessSaved;
    const bool attrSize = ATTRIBUTE_SIZE.trimmed().toUpper() == "T";
    const bool shown[ColumnCount] = {true,         package, package, package, package && attrSize,
                                     package && attrSize, true, excess, true};
    for (int c = 0; c < ColumnCount; ++c)
        wwDBGrid1->setColumnHidden(c, !shown[c]);
    // with too many saved serials only the ticks for deletion can change
    m_model->serialEditable = !excess;
    BitBtn4->setVisible(!package && !excess);
    // wide enough for every column shown, the serial's among them
    int width = 0;
    // Adds up the columns actually shown. With digits 8 pixels wide and no stretching, a plain
    // item has 5, 22 and 42 characters, so 552 + 3 * 12 = 588, and the window becomes 648 wide.
    for (int c = 0; c < ColumnCount; ++c)
        if (shown[c])
            width += wwDBGrid1->columnWidth(c);
    resize(std::min(width + 60, 1340), height());
}

void TdlgSNEntry::BitBtn4Click()
{
    const std::optional<QString> answer =
        ui::Dialogs::instance().inputBox("Auto Serial Number Input", "Serial Number Start From : ", QString());
    // No value means the box was cancelled; an empty text is still an answer and goes on to
    // AutoNumber().
    if (!answer)
        return;
    ui::RunGuarded([&] { m_entry->AutoNumber(*answer); });
    m_model->reload();
}

void TdlgSNEntry::BitBtn3Click()
{
    ui::RunGuarded([&] { m_entry->Check(); });
    m_model->reload();
}

// The window closes only if Save() reports success. After a refusal or an error it stays open, and
// the reload shows the rows as the entry left them.
void TdlgSNEntry::BitBtn1Click()
{
    bool saved = false;
    ui::RunGuarded([&] { saved = m_entry->Save(m_dm, m_dm.ShownStatus()); });
    m_model->reload();
    if (saved)
        accept();
}

void TdlgSNEntry::BitBtn2Click()
{
    reject();
}

// Sorting is done in the entry, not in the view, so grid rows and entry rows keep the same numbers
// and an edit reaches the right serial.
void TdlgSNEntry::wwDBGrid1TitleButtonClick(int column)
{
    if (column < 0 || column >= ColumnCount || !m_entry)
        return;
    ui::RunGuarded([&] { m_entry->SortBy(QString::fromLatin1(Columns[column].field)); });
    m_model->reload();
}

// Opening and closing are both logged under the window title, which after Prepare() also carries
// the item code of the line.
void TdlgSNEntry::FormShow()
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Activate", AppPath, QString());
}

void TdlgSNEntry::FormClose(bool &canClose)
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Close", AppPath, QString());
}
