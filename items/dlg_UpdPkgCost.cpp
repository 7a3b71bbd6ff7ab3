/*
 * Lists the packages that hold one item as lines with tick boxes, and runs cost updates, inserts,
 * edits, deletes and a jump to a package from that list. Package data is read and changed through
 * m_utilities; the list is only a copy, so work that changes data leads back to FillList, which
 * rebuilds the lines unticked and points m_views at the current one. Those views feed the two
 * grids and the cost log below. m_itemKey stays the item the dialog was opened for, while
 * m_returnKey is the row the destructor puts tblStock on, and it changes only when a jump
 * succeeds.
 */
#include "items/dlg_UpdPkgCost.h"

#include "items/dlg_PackageMain.h"
#include "items/dm_Stock.h"
#include "items/frm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QMenu>
#include <QFontDatabase>
#include <QSignalBlocker>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Column numbers of ListView1, in the order of its header labels and of the width table in the
// constructor. ColumnCount stands last so that it equals the number of columns, 5; a new column
// has to go in at the same place in all three.
enum Column { Code, Desc, Qty, Unit, Order, ColumnCount };
// The Code cell shows the package's code and keeps its link key under this role. Cost updates, the
// views and the jump work by key; the link check, the edit and the removal work by code.
constexpr int KeyRole = Qt::UserRole;
} // namespace

// tblStock must already stand on the item, because its key and the label text are read here once.
// m_views is built before the body runs, since the grids and the memo are bound to its tables.
TdlgUpdPkgCost::TdlgUpdPkgCost(TdmStock &dm, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_utilities(dm), m_views(std::make_unique<PackageViews>(dm))
{
    setObjectName("dlgUpdPkgCost");
    setWindowTitle("Stock Packaging Utilities");
    m_utilities.caption = windowTitle();
    m_change = UserHasAccess("CHGMAS");
    m_dm.EditStartUnitCost = 0;
    // Both keys start equal, so closing by any way other than a successful jump returns to this
    // item.
    m_itemKey = m_returnKey = m_dm.tblStock->fieldByName("M_PLULINKID").asString();
    // the item form's list stays still while the packages are worked on
    if (frmStock && frmStock->wwDBGrid1)
        frmStock->wwDBGrid1->setUpdatesEnabled(false);

    auto *v = new QVBoxLayout(this);
    v->addWidget(ui::makeLabel(this, "Label1",
                               "Packages holding " + m_dm.tblStock->fieldByName("M_PLUCODE").asTrimmed() + "  " +
                                   m_dm.tblStock->fieldByName("M_DESC").asTrimmed()));
    auto *h = new QHBoxLayout;
    ListView1 = ui::make<QTreeWidget>(this, "ListView1");
    ListView1->setColumnCount(ColumnCount);
    ListView1->setHeaderLabels({"Sku Code", "Description", "Quantity", "Unit Cost", "Order Cost"});
    ListView1->setRootIsDecorated(false);
    for (int c : {Qty, Unit, Order})
        ListView1->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    ListView1->setAlternatingRowColors(true);
    // Highlighting several lines is separate from ticking them: the popup menu turns a highlighted
    // range into ticks, and the buttons then act on the ticks.
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const int charWidth = fontMetrics().horizontalAdvance('0');
    const int chars[] = {18, 32, 12, 12, 12};
    int width = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        // With digits 8 pixels wide the first column gets 18 * 8 + 12 = 156. The five columns add
        // up to 86 * 8 + 5 * 12 = 748, and the list is then kept at least 772 wide so that no
        // column starts out cut off.
        ListView1->setColumnWidth(c, chars[c] * charWidth + 12);
        width += ListView1->columnWidth(c);
    }
    ListView1->setMinimumWidth(width + 24);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(ListView1);
    menu->setObjectName("PopupMenu1");
    menu->addAction("&Tick", this, [this] { TickSelected(true); })->setObjectName("Tick1");
    menu->addAction("&Un-Tick", this, [this] { TickSelected(false); })->setObjectName("UnTick1");
    // A scroll area reports this position in viewport coordinates, so it is mapped through the
    // viewport; mapping through ListView1 itself would shift the menu by the header's height.
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(ListView1->viewport()->mapToGlobal(at)); });
    h->addWidget(ListView1, 1);

    auto *buttons = new QVBoxLayout;
    // Makes one button and appends it to the column, so the order of the calls below is the order
    // on screen. It captures by reference and is used only inside the constructor.
    const auto button = [&](const QString &name, const QString &caption, const QStringList &icons,
                            QStyle::StandardPixmap fallback, std::function<void()> run) {
        QPushButton *b = ui::makeButton(this, name, caption);
        b->setIcon(ui::themeIcon(icons, fallback));
        // Push buttons in a dialog are auto-default, which would let Enter press one of them; a
        // stray Enter must not start an update or a delete.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(run));
        buttons->addWidget(b);
        return b;
    };
    btnTickAll = button("btnTickAll", "Tick All", {"edit-select-all"}, QStyle::SP_DialogApplyButton,
                        [this] { TickAll(true); });
    btnUntick = button("btnUntick", "Un-tick", {"edit-clear"}, QStyle::SP_DialogResetButton, [this] { TickAll(false); });
    buttons->addSpacing(8);
    btnUpdUnit = button("btnUpdUnit", "Upd. Unit Cost", {"view-refresh"}, QStyle::SP_BrowserReload,
                        [this] { UpdateCosts(PackageUtilities::UnitCost); });
    btnUpdOrder = button("btnUpdOrder", "Upd. Order Cost", {"view-refresh"}, QStyle::SP_BrowserReload,
                         [this] { UpdateCosts(PackageUtilities::OrderCost); });
    btnUpdBoth = button("btnUpdBoth", "Upd. Both Cost", {"view-refresh"}, QStyle::SP_BrowserReload,
                        [this] { UpdateCosts(PackageUtilities::BothCosts); });
    buttons->addSpacing(8);
    btnInsert = button("btnInsert", "Insert", {"list-add"}, QStyle::SP_FileDialogNewFolder, [this] { btnInsertClick(); });
    btnEdit = button("btnEdit", "Edit", {"document-edit", "document-properties"}, QStyle::SP_FileDialogDetailedView,
                     [this] { btnEditClick(); });
    btnDelete = button("btnDelete", "Delete", {"list-remove", "edit-delete"}, QStyle::SP_TrashIcon,
                       [this] { btnDeleteClick(); });
    buttons->addSpacing(8);
    btnGoTo = button("btnGoTo", "Go To >>", {"go-next", "go-jump"}, QStyle::SP_ArrowForward, [this] { btnGoToClick(); });
    buttons->addStretch(1);
    btnClose = button("btnClose", "&Close", {"window-close"}, QStyle::SP_DialogCloseButton, [this] { reject(); });
    h->addLayout(buttons);
    v->addLayout(h, 1);

    // the package under the list's cursor, read-only
    pgcPackage = ui::make<QTabWidget>(this, "pgcPackage");
    dbgStockHM = ui::makeDataGrid(pgcPackage, "dbgStockHM", *m_views->tblStockHM,
                                  {ui::column("M_HMPLUCODE", "Sku Code", 15), ui::column("M_DESC", "Description", 30),
                                   ui::column("M_QTY", "Quantity", 10), ui::column("M_UNITCOST", "Unit Cost", 11),
                                   ui::column("Total Cost", "Total Cost", 12),
                                   ui::column("M_ORDERCOST", "Order Cost", 11),
                                   ui::column("Total Order Cost", "Total Order Cost", 14)});
    pgcPackage->addTab(dbgStockHM, "Package Items");
    dbgStockPrice = ui::makeDataGrid(pgcPackage, "dbgStockPrice", *m_views->tblStockPrice,
                                     {ui::column("M_LEVEL", "Level", 6), ui::column("M_QTY", "Qty", 8),
                                      ui::column("M_OFQTY", "Of Qty", 8), ui::column("M_PRICE", "Selling Price", 12),
                                      ui::column("Total Cost", "Total Cost", 12), ui::column("M_PROFIT", "Profit", 11),
                                      ui::column("M_MARKUP", "Mark Up %", 9),
                                      ui::column("M_MARKDOWN", "Mark Dw %", 9)});
    pgcPackage->addTab(dbgStockPrice, "Price Level");
    DBMemoLog = ui::make<TDBMemo>(pgcPackage, "DBMemoLog");
    DBMemoLog->setDataField(m_views->tblStockLog.get(), "M_COST_MEMO");
    DBMemoLog->setReadOnly(true);
    DBMemoLog->setDatasetReadOnly(true);
    DBMemoLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    DBMemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    pgcPackage->addTab(DBMemoLog, "Cost Log");
    v->addWidget(pgcPackage, 1);
    // The signal also passes the previous line, which is not needed. A null line means there is no
    // current one, and the views then get an empty key.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *line) {
        const QString key = line ? line->data(Code, KeyRole).toString() : QString();
        ui::RunGuarded([&] { m_views->Show(key); });
    });

    // Without the CHGMAS right the dialog is for looking only: ticking, jumping and closing still
    // work.
    for (QPushButton *b : {btnUpdOrder, btnUpdUnit, btnUpdBoth, btnInsert, btnEdit, btnDelete})
        b->setEnabled(m_change);
    // Mode "A" comes with an empty code and opens with quantity 1. Mode "M" reads the packages
    // again and takes the item's present quantity, so a package holding 6 of it opens with 6. Both
    // callers refill the list whatever the answer is.
    runPackageEntry = [this](const QString &mode, const QString &packageCode) {
        double qty = 1;
        for (const PackageOfItem &p : m_utilities.PackagesContaining(m_itemKey))
            if (p.code == packageCode)
                qty = p.qty;
        TdlgPackageMain entry(m_dm, m_utilities, mode, m_itemKey, packageCode, qty, this);
        return entry.exec() == QDialog::Accepted;
    };
    // Wide enough for the list with its buttons or for the full component grid, whichever needs
    // more, and 40 text lines high.
    resize(std::max(width + 24 + btnUpdOrder->sizeHint().width() + 40, ui::gridFullWidth(dbgStockHM) + 24),
           fontMetrics().height() * 40);
}

TdlgUpdPkgCost::~TdlgUpdPkgCost()
{
    // An empty list leaves tblStock where it is. Otherwise it is moved to m_returnKey, the opening
    // item or the package jumped to.
    if (ListView1->topLevelItemCount() > 0)
        ui::RunGuarded([this] { m_dm.tblStock->locate("M_PLULINKID", m_returnKey); });
    // Undoes the constructor's switch-off. It comes after the locate, so the item list is drawn
    // once, on its final row.
    if (frmStock && frmStock->wwDBGrid1)
        frmStock->wwDBGrid1->setUpdatesEnabled(true);
    // the grids go after the views they show
    dbgStockHM->setModel(nullptr);
    dbgStockPrice->setModel(nullptr);
    DBMemoLog->setDataField(nullptr, QString());
}

void TdlgUpdPkgCost::log(const QString &action)
{
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), windowTitle(), action, AppPath, QString());
}

void TdlgUpdPkgCost::FormShow()
{
    // The flag lets a repeated show refill the list without logging a second "Activate".
    if (!m_logged) {
        m_logged = true;
        log("Activate");
    }
    FillList();
}

// Logs "Close" only when the close goes ahead and an "Activate" was logged. Clearing the flag
// keeps the two entries in pairs if the dialog is shown again.
void TdlgUpdPkgCost::FormClose(bool &canClose)
{
    if (canClose && m_logged) {
        m_logged = false;
        log("Close");
    }
}

// Rebuilds the list from the database, which drops all ticks; a caller that needs them afterwards
// has to collect or set them itself.
void TdlgUpdPkgCost::FillList()
{
    const QSignalBlocker quiet(ListView1);   // the views are read once, at the end
    ListView1->clear();
    // Declared outside the guarded call, so a failed read leaves it empty and the dialog shows no
    // lines.
    std::vector<PackageOfItem> packages;
    ui::RunGuarded([&] { packages = m_utilities.PackagesContaining(m_itemKey); });
    for (const PackageOfItem &p : packages) {
        auto *line = new QTreeWidgetItem(ListView1);
        line->setText(Code, p.code);
        line->setData(Code, KeyRole, p.key);
        line->setCheckState(Code, Qt::Unchecked);
        line->setText(Desc, p.desc.trimmed());
        // The figures are display text. Handlers read back only the code, the key and the tick.
        line->setText(Qty, db::formatFloat(QTY_PICTURE, p.qty));
        line->setText(Unit, db::formatFloat(COS_PICTURE, p.unitCost));
        line->setText(Order, db::formatFloat(COS_PICTURE, p.orderCost));
        for (int c : {Qty, Unit, Order})
            line->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    const bool any = !packages.empty();
    // the views follow the first package; a package still listed stays shown
    QTreeWidgetItem *current = any ? ListView1->topLevelItem(0) : nullptr;
    // If the package shown before the refill is gone, for example after a delete, no line matches
    // and the first one stays chosen.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->data(Code, KeyRole).toString() == m_views->packageKey())
            current = ListView1->topLevelItem(i);
    ListView1->setCurrentItem(current);
    // The list's signals are blocked here, so the views have to be told directly; with no line
    // they get an empty key.
    ui::RunGuarded([&] { m_views->Show(current ? current->data(Code, KeyRole).toString() : QString()); });
    for (QPushButton *b : {btnTickAll, btnUntick, btnGoTo})
        b->setEnabled(any);
    for (QPushButton *b : {btnUpdUnit, btnUpdOrder})
        b->setEnabled(any && m_change);
}

void TdlgUpdPkgCost::TickAll(bool ticked)
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(Code, ticked ? Qt::Checked : Qt::Unchecked);
}

// Changes only the highlighted lines and leaves other ticks alone, so ticks can be built up in
// several goes.
void TdlgUpdPkgCost::TickSelected(bool ticked)
{
    for (QTreeWidgetItem *line : ListView1->selectedItems())
        line->setCheckState(Code, ticked ? Qt::Checked : Qt::Unchecked);
}

// Returns codes from top to bottom of the list, as a copy that stays valid when the list is
// refilled.
QStringList TdlgUpdPkgCost::tickedCodes() const
{
    QStringList codes;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->checkState(Code) == Qt::Checked)
            codes << ListView1->topLevelItem(i)->text(Code);
    return codes;
}

// Guard for handlers that need at least one tick: it tells the user when there is none, and the
// handler returns without doing anything.
bool TdlgUpdPkgCost::needTick() const
{
    if (!tickedCodes().isEmpty())
        return true;
    ui::Dialogs::instance().message(NoPackageSelectionMessage, ui::MsgType::Error, ui::Ok);
    return false;
}

// costs is one of the PackageUtilities cost choices. Packages are updated one call at a time: with
// A, B and C ticked and B refused, A keeps its new costs and C is not tried.
void TdlgUpdPkgCost::UpdateCosts(int costs)
{
    if (!needTick())
        return;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *line = ListView1->topLevelItem(i);
        if (line->checkState(Code) != Qt::Checked)
            continue;
        const QString key = line->data(Code, KeyRole).toString();
        // a refused package stops the loop; those before it stay updated
        if (!ui::RunGuarded([&] { m_utilities.UpdateCosts(key, costs); }))
            break;
    }
    // Runs after a refusal too, so the list shows the costs as they now stand.
    FillList();
}

// Takes the first ticked package that tblStock can find. A ticked one that is not found is passed
// over, and if none is found the dialog stays open with m_returnKey unchanged.
void TdlgUpdPkgCost::btnGoToClick()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *line = ListView1->topLevelItem(i);
        if (line->checkState(Code) != Qt::Checked)
            continue;
        const QString key = line->data(Code, KeyRole).toString();
        bool found = false;
        ui::RunGuarded([&] { found = m_dm.tblStock->locate("M_PLULINKID", key); });
        if (found) {
            // Without this the destructor would move tblStock back to the item the dialog was
            // opened for.
            m_returnKey = key;
            accept();
            return;
        }
    }
}

void TdlgUpdPkgCost::btnInsertClick()
{
    runPackageEntry("A", QString());
    FillList();
}

void TdlgUpdPkgCost::btnEditClick()
{
    if (!needTick())
        return;
    // Only the topmost ticked package is edited. needTick has made sure there is one, so first()
    // has something to return.
    const QString code = tickedCodes().first();
    // The list may be older than the data, so the link is checked again before the entry opens.
    if (!m_utilities.IsLinked(code, m_itemKey)) {
        ui::Dialogs::instance().message(SkuNotFoundMessage, ui::MsgType::Error, ui::Ok);
        return;
    }
    runPackageEntry("M", code);
    FillList();
    // The refill has cleared the ticks and UpdateCosts works from them, so the edited package
    // alone is ticked again and its costs follow the quantity.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(
            Code, ListView1->topLevelItem(i)->text(Code) == code ? Qt::Checked : Qt::Unchecked);
    UpdateCosts(PackageUtilities::BothCosts);
}

// Takes the item out of the ticked packages; the call names both the package and the item.
void TdlgUpdPkgCost::btnDeleteClick()
{
    if (!needTick())
        return;
    if (ui::Dialogs::instance().message("Delete record ?", ui::MsgType::Confirmation, ui::Yes | ui::No) != ui::Yes)
        return;
    // Each removal is guarded by itself, so a refused one does not stop the rest, unlike in
    // UpdateCosts.
    for (const QString &code : tickedCodes())
        ui::RunGuarded([&] { m_utilities.RemoveFromPackage(code, m_itemKey); });
    FillList();
}
