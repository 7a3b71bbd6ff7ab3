/*
 * Shows a purchase order's lines in a grid, where the user corrects quantities and costs, changes
 * ship and arrival dates, or closes and reopens single lines. Grid row r shows m_lines[r], the
 * lines last read, so the row number serves as index. A change goes from its handler to a function
 * on the data module, then ReadOrderLines fetches the lines anew and fillGrid redraws them, with
 * m_filling keeping the redraw from being taken for typing. Load must come first, since it sets
 * the m_id that changes are saved under.
 */
#include "dlg_PurchaseADjust.h"
#include "platform/ui/NumberCells.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "dm_Purchase.h"

#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace purchasing;

namespace {

// Fifteen titles in the order of Col; the widths in the constructor and the texts in fillGrid
// follow the same order. A new column needs an entry at the same place in all four, or values land
// under the wrong heading.
const QStringList Titles{"Sku Code",  "Description",   "Quantity",       "DueQty",      "SentQty",
                         "Order Cost", "Curr. Cost",   "W1",             "Doc.Date",    "ETD-Ship Date",
                         "ETA-Valid Date", "Qty/Box",  "Cbm/Carton",     "CartonTotal", "CbmTotal"};
enum Col { Sku, Desc, Qty, Due, Sent, Cost, LocalCost, W1, DocDate, Etd, Eta, PerBox, Cbm, Cartons, CbmTotal };

QString number(double v, const QString &picture)
{
    return db::formatFloat(picture, v);
}

} // namespace

TdlgPurchaseADjust::TdlgPurchaseADjust(TdmPurchase &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgPurchaseADjust");
    m_caption = "Purchase Adjustment";
    setWindowTitle(m_caption);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Label1 = ui::makeLabel(this, "Label1", "PURCHASE ORDER:");
    DBText1 = ui::makeLabel(this, "DBText1", QString());
    DBText2 = ui::makeLabel(this, "DBText2", QString());
    Label2 = ui::makeLabel(this, "Label2", "Purch.InvC :");
    DBText3 = ui::makeLabel(this, "DBText3", QString());
    for (QLabel *l : {Label1, DBText1, DBText2, Label2, DBText3})
        l->setStyleSheet("font-weight: bold;");
    top->addWidget(Label1);
    top->addWidget(DBText1);
    top->addWidget(DBText2);
    top->addSpacing(24);
    top->addWidget(Label2);
    top->addWidget(DBText3);
    top->addStretch(1);
    EditSch = ui::makeEdit(this, "EditSch");
    EditSch->setPlaceholderText("Search...");
    EditSch->setToolTip("Search Sku Code");
    EditSch->setMinimumWidth(160);
    SpeedButton1 = ui::makeButton(this, "SpeedButton1", "Search");
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    top->addWidget(EditSch);
    top->addWidget(SpeedButton1);
    layout->addLayout(top);

    wwDBGrid1 = new QTableWidget(this);
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setColumnCount(int(Titles.size()));
    wwDBGrid1->setHorizontalHeaderLabels(Titles);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(22);
    // Key presses on the grid pass through eventFilter first, which can stop them before the table
    // acts on them.
    wwDBGrid1->installEventFilter(this);
    // an order's quantity is never negative; its costs are costs
    ui::markNumberColumn(wwDBGrid1, Qty, Titles[Qty], bounds::Count());
    ui::markNumberColumn(wwDBGrid1, Cost, Titles[Cost], bounds::Cost());
    ui::markNumberColumn(wwDBGrid1, LocalCost, Titles[LocalCost], bounds::Cost());
    const int widths[] = {80, 150, 75, 70, 70, 85, 85, 75, 85, 105, 105, 65, 85, 85, 75};
    for (int i = 0; i < int(std::size(widths)); ++i)
        wwDBGrid1->setColumnWidth(i, widths[i]);
    layout->addWidget(wwDBGrid1, 1);

    auto *commands = new QHBoxLayout;
    cbETDDate = ui::makeCheckBox(this, "cbETDDate", "ETD");
    wwDBDateTimePicker1 = ui::make<QDateEdit>(this, "wwDBDateTimePicker1");
    cbETADate = ui::makeCheckBox(this, "cbETADate", "ETA");
    wwDBDateTimePicker2 = ui::make<QDateEdit>(this, "wwDBDateTimePicker2");
    for (QDateEdit *d : {wwDBDateTimePicker1, wwDBDateTimePicker2}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
    }
    CheckBox1 = ui::makeCheckBox(this, "CheckBox1", "Effect to Purchase Header");
    CheckBox1->setChecked(true);
    Label3 = ui::makeButton(this, "Label3", "Mass.Chg");
    Label4 = ui::makeButton(this, "Label4", "MarkDelete");
    Label5 = ui::makeButton(this, "Label5", "UndoDelete");
    Label6 = ui::makeButton(this, "Label6", "Line Settlement");
    Label7 = ui::makeButton(this, "Label7", "Undo Settlement");
    for (QWidget *w : std::initializer_list<QWidget *>{cbETDDate, wwDBDateTimePicker1, cbETADate, wwDBDateTimePicker2,
                                                       CheckBox1, Label3})
        commands->addWidget(w);
    commands->addSpacing(24);
    for (QWidget *w : {Label4, Label5, Label6, Label7})
        commands->addWidget(w);
    commands->addStretch(1);
    layout->addLayout(commands);
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Close");
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    layout->addLayout(ui::buttonRow({BitBtn2}));

    connect(Label3, &QPushButton::clicked, this, [this] { Label3Click(); });
    connect(Label4, &QPushButton::clicked, this, [this] { Label4Click(false); });
    connect(Label6, &QPushButton::clicked, this, [this] { Label4Click(true); });
    connect(Label5, &QPushButton::clicked, this, [this] { Label5Click(); });
    connect(Label7, &QPushButton::clicked, this, [this] { Label7Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(EditSch, &QLineEdit::returnPressed, this, [this] { SpeedButton1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { accept(); });
    // itemChanged fires for typed text and also for the items fillGrid sets. Row and column are
    // passed on as plain numbers because the refill deletes this item, so it must not be used
    // after EditLine or fillGrid.
    connect(wwDBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling)
            return;
        const int c = item->column();
        // fillGrid leaves three columns open to typing, so what is neither Qty nor Cost is
        // LocalCost. The names must match those EditLine compares.
        const QString column = c == Qty ? "Quantity" : c == Cost ? "Order Cost" : "Curr. Cost";
        double value = 0;
        try {
            value = ui::typedCell(wwDBGrid1, item->row(), c);
        } catch (const numbers::Refused &refused) {
            ui::showError(refused.text());
            fillGrid();
            return;
        }
        EditLine(item->row(), column, value);
    });
    resize(1350, 620);
}

void TdlgPurchaseADjust::Load(const QString &id)
{
    m_id = id;
    // Built from m_caption and not from the present title, so a second Load replaces the id
    // instead of adding another.
    setWindowTitle(m_caption + " " + id);
    const std::vector<db::Row> h =
        db::rows(m_dm.stk(), "SELECT S_REFNO, S_STORE_FROM, S_INVOICENO FROM STK_MLEDGER WHERE S_ID = ?", {id});
    if (!h.empty()) {
        DBText1->setText(h.front().at(0).toString().trimmed());
        DBText2->setText(h.front().at(1).toString().trimmed());
        DBText3->setText(h.front().at(2).toString().trimmed());
    }
    m_lines = ReadOrderLines(m_dm.stk(), m_dm.app(), id);
    fillGrid();
}

void TdlgPurchaseADjust::ShowOrder(const QString &id)
{
    Load(id);
    exec();
}

// The row is also the index into m_lines, as fillGrid writes line r to row r; sorting the grid
// would break this. It is -1 when no cell is current, so callers check the range.
int TdlgPurchaseADjust::CurrentLine() const
{
    return wwDBGrid1->currentRow();
}

void TdlgPurchaseADjust::SetCurrentLine(int index)
{
    wwDBGrid1->setCurrentCell(index, Sku);
}

// Redraws the cells from m_lines without reading the lines again. The current row is remembered
// first and set again at the end, so the user keeps the place after a change.
void TdlgPurchaseADjust::fillGrid()
{
    // setItem raises itemChanged; without this flag each drawn cell would be saved as if typed,
    // and the save would redraw the grid again.
    m_filling = true;
    const int current = std::max(0, wwDBGrid1->currentRow());
    const QString costPicture = m_dm.Settings().unitCostPicture;
    wwDBGrid1->setRowCount(int(m_lines.size()));
    const QColor grey = palette().color(QPalette::Button), yellow(255, 255, 204), white(Qt::white);
    for (int r = 0; r < int(m_lines.size()); ++r) {
        const OrderLine &l = m_lines[size_t(r)];
        const bool currency = !l.currency.isEmpty();
        // A box size of 0 gives 0 cartons instead of a division by zero. With 120 pieces at 24 per
        // box this is 5 cartons, and at 0.05 per carton CbmTotal shows 0.250.
        const double cartons = l.qtyPerBox != 0 ? l.qty / l.qtyPerBox : 0;
        const QString texts[] = {l.plucode,
                                 l.description,
                                 number(l.qty, QTY_PICTURE),
                                 number(l.dueQty, QTY_PICTURE),
                                 number(l.sentQty, QTY_PICTURE),
                                 number(l.cost, costPicture),
                                 number(l.localCost, costPicture),
                                 number(l.avgCost, costPicture),
                                 l.date.date().toString("dd/MM/yyyy"),
                                 l.etd.date().toString("dd/MM/yyyy"),
                                 l.eta.date().toString("dd/MM/yyyy"),
                                 number(l.qtyPerBox, QTY_PICTURE),
                                 number(l.cbmPerCarton, "#,##0.000"),
                                 number(cartons, "#,##0.00"),
                                 number(cartons * l.cbmPerCarton, "#,##0.000")};
        for (int c = 0; c < int(std::size(texts)); ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // A line without a currency takes its cost in Order Cost, one with a currency in Curr.
            // Cost; the quantity is open in both cases. Status E locks the whole line. EditLine
            // repeats these tests and must change with them.
            const bool editable = l.status != "E" && (c == Qty || (c == Cost && !currency) || (c == LocalCost && currency));
            if (!editable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c >= Qty && c != DocDate && c != Etd && c != Eta)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QColor back = white;
            if (c == Sku || c == Desc || c == Due || c == Sent)
                back = grey;
            else if (c == Qty)
                back = yellow;
            else if (c == LocalCost)
                back = currency ? white : grey;
            else if (c == Cost)
                back = currency ? grey : white;
            item->setBackground(back);
            QFont f = item->font();
            f.setStrikeOut(l.status == "T");
            item->setFont(f);
            // Red starts at a whole unit below zero: a due quantity of -1 colours the row, -0.5
            // does not.
            if (l.dueQty <= -1)
                item->setForeground(Qt::red);
            wwDBGrid1->setItem(r, c, item);
        }
    }
    // The line count may have shrunk: with row 4 current and 3 lines left, min(4, 2) picks the
    // last row. A grid without a current column, -1, gets column 0.
    if (!m_lines.empty())
        wwDBGrid1->setCurrentCell(std::min(current, int(m_lines.size()) - 1), wwDBGrid1->currentColumn() < 0 ? 0 : wwDBGrid1->currentColumn());
    m_filling = false;
}

// Saves one typed value by handing SaveAdjustedLine the line before and after the change, and
// returns what that call reports. An index out of range, a line of status E or a cost of the other
// currency mode gives false.
bool TdlgPurchaseADjust::EditLine(int index, const QString &column, double value)
{
    if (index < 0 || index >= int(m_lines.size()))
        return false;
    const OrderLine &before = m_lines[size_t(index)];
    const bool currency = !before.currency.isEmpty();
    bool saved = false;
    // a line of status "E" is not edited; a cost only in the line's own currency mode
    if (before.status != "E" && !(column == "Order Cost" && currency) && !(column == "Curr. Cost" && !currency)) {
        OrderLine after = before;
        if (column == "Quantity")
            after.qty = value;
        else if (column == "Order Cost")
            after.cost = value;
        else if (column == "Curr. Cost")
            after.localCost = value;
        saved = SaveAdjustedLine(m_dm, m_id, before, after);
    }
    // Read again even when nothing was saved, so a refused value disappears from the cell and a
    // saved line shows what the database now holds.
    m_lines = ReadOrderLines(m_dm.stk(), m_dm.app(), m_id);
    fillGrid();
    return saved;
}

void TdlgPurchaseADjust::Label3Click()
{
    const bool etd = cbETDDate->isChecked(), eta = cbETADate->isChecked();
    if (!etd && !eta)
        return;
    if (!ui::confirm("Are you sure want to [Mass.Chg] the item ?\n\rETD or ETA"))
        return;
    // An unticked date goes in as nullopt, whatever its picker shows. With ETD alone ticked, the
    // first date argument holds a value and the second is empty.
    MassChangeDates(m_dm, m_id, etd ? std::optional<QDate>(wwDBDateTimePicker1->date()) : std::nullopt,
                    eta ? std::optional<QDate>(wwDBDateTimePicker2->date()) : std::nullopt, CheckBox1->isChecked());
    m_lines = ReadOrderLines(m_dm.stk(), m_dm.app(), m_id);
    fillGrid();
}

// Closes the current line in one of two ways. CanCloseLine is asked before the user is, so a line
// that cannot be closed, or no current line, ends silently.
void TdlgPurchaseADjust::Label4Click(bool settlement)
{
    const int i = CurrentLine();
    if (i < 0 || i >= int(m_lines.size()) || !CanCloseLine(m_lines[size_t(i)]))
        return;
    const OrderLine line = m_lines[size_t(i)];
    if (!ui::confirm(LineQuestion(settlement ? "[LINE-SETTLEMENT]" : "[MARK-DELETE]", line)))
        return;
    CloseLine(m_dm, m_id, line, settlement ? LineClose::Settlement : LineClose::MarkDelete);
    m_lines = ReadOrderLines(m_dm.stk(), m_dm.app(), m_id);
    fillGrid();
}

// Same steps as Label4Click: range, rule, question, change, reread. The range test must stay first
// because the next test indexes m_lines.
void TdlgPurchaseADjust::Label5Click()
{
    const int i = CurrentLine();
    if (i < 0 || i >= int(m_lines.size()) || !CanUndoDelete(m_lines[size_t(i)]))
        return;
    const OrderLine line = m_lines[size_t(i)];
    if (!ui::confirm(LineQuestion("[UNDO-DELETE]", line)))
        return;
    UndoDelete(m_dm, m_id, line);
    m_lines = ReadOrderLines(m_dm.stk(), m_dm.app(), m_id);
    fillGrid();
}

void TdlgPurchaseADjust::Label7Click()
{
    const int i = CurrentLine();
    if (i < 0 || i >= int(m_lines.size()) || !CanUndoSettlement(m_lines[size_t(i)]))
        return;
    const OrderLine line = m_lines[size_t(i)];
    if (!ui::confirm(LineQuestion("[UNDO-SETTLEMENT]", line)))
        return;
    UndoSettlement(m_dm, m_id, line);
    m_lines = ReadOrderLines(m_dm.stk(), m_dm.app(), m_id);
    fillGrid();
}

// Searches the lines already read, not the database; a negative result means no match and leaves
// the current row alone.
void TdlgPurchaseADjust::SpeedButton1Click()
{
    if (EditSch->text().trimmed().isEmpty())
        return;
    const int i = FindOrderLine(m_lines, EditSch->text());
    if (i < 0) {
        ui::showInfo(SearchNotFoundText);
        return;
    }
    SetCurrentLine(i);
}

void TdlgPurchaseADjust::RefuseInsertOrDelete()
{
    ui::showError(AdjustDeniedText);
}

// Blocks the keys for adding and deleting a row: Insert, Down on the last row, and Ctrl+Delete.
// Returning true stops the event; other keys, plain Delete among them, go on to the base class.
bool TdlgPurchaseADjust::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wwDBGrid1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // In a grid without rows both sides of the row test are -1, so Down is refused there too.
        const bool insert = key->key() == Qt::Key_Insert ||
                            (key->key() == Qt::Key_Down && wwDBGrid1->currentRow() == wwDBGrid1->rowCount() - 1);
        const bool remove = key->key() == Qt::Key_Delete && key->modifiers() & Qt::ControlModifier;
        if (insert || remove) {
            RefuseInsertOrDelete();
            return true;
        }
    }
    return ui::ModalDialog::eventFilter(watched, event);
}
