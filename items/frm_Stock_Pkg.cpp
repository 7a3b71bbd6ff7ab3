/*
 * Runs the window that edits the components of a package, and the item form's commands that lead
 * to it. `OpenPackaging` looks at the item's type and opens either this window or the cost update
 * dialog. The window works on the data module's own tables and its `PackageRules`, lending the
 * rules callbacks for the progress bar, the cost tick and the attribute-and-size grid. A component
 * is picked in steps: the drop-down prepares a row, the dialog's choice positions the item table,
 * and the close keeps or cancels the row. While the window lives the other windows are disabled,
 * and its destructor has to take the callbacks back, since the rules can outlive it.
 */
#include "items/frm_Stock_Pkg.h"

#include "items/ItemCommands.h"
#include "items/PackageRules.h"
#include "items/dlg_AttrSizeInput2.h"
#include "items/dlg_CalPrice.h"
#include "items/dlg_UpdPkgCost.h"
#include "items/dm_Stock.h"
#include "items/frm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "platform/ui/MdiHost.h"
#include "shell/LookCboDlg2.h"
#include "shell/LookDlg.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <algorithm>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

// A plain pointer, set by `OpenPackaging` and cleared by the destructor. It is null whenever no
// packaging window exists, and that is what decides between building and reusing one.
TfrmStock_Pkg *frmStock_Pkg = nullptr;

namespace {

// Columns the grid shows from the component's item, not typed: painted in
// the button face colour.
class LookupColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The background is filled before the standard painting, so the text lands on top of it.
        // Selected cells are skipped and keep the usual highlight.
        if (!(option.state & QStyle::State_Selected))
            painter->fillRect(option.rect, option.palette.button());
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// The pick list's search field for DEFAULT_TRIM_SEARCH.
QString searchField(const QString &setting)
{
    if (setting == "D")
        return QStringLiteral("M_DESC");
    if (setting == "B")
        return QStringLiteral("M_BARCODE");
    if (setting == "A")
        return QStringLiteral("M_ALU");
    // Any other setting, an empty one included, searches by code.
    return QStringLiteral("M_PLUCODE");
}

} // namespace

// ---- other windows -----------------------------------------------------------------------

OtherWindowsDisabled::OtherWindowsDisabled(QWidget *self) : m_active(QApplication::activeWindow())
{
    QList<QWidget *> others;
    if (frmSystem && frmSystem->mdi()) {
        // The active child is preferred over the application's active window as the one to return
        // to, because it can be shown again through the MDI host.
        if (ui::MdiChildForm *active = frmSystem->mdi()->activeChild())
            m_active = active;
        for (ui::MdiChildForm *child : frmSystem->mdi()->children())
            others << child;
    } else if (frmStock) {
        // Without an MDI host, the item window is the only one to disable and the one to return
        // to.
        m_active = frmStock;
        others << frmStock;
    }
    // a window holding this one (its parent) would take it along when disabled
    for (QWidget *w : std::as_const(others))
        if (w && w != self && !w->isAncestorOf(self) && w->isEnabled()) {
            // Only windows that were enabled are disabled and remembered. If one of three was
            // already disabled, the destructor enables the other two and leaves that one as it
            // was.
            w->setEnabled(false);
            m_disabled << w;
        }
}

OtherWindowsDisabled::~OtherWindowsDisabled()
{
    // A window closed in the meantime has become a null pointer and is passed over. Enabling comes
    // before activation, so that the window to return to can take the focus.
    for (const QPointer<QWidget> &w : std::as_const(m_disabled))
        if (w)
            w->setEnabled(true);
    if (m_active) {
        if (frmSystem && frmSystem->mdi())
            if (auto *child = qobject_cast<ui::MdiChildForm *>(m_active.data())) {
                frmSystem->mdi()->show(child);
                return;
            }
        m_active->activateWindow();
    }
}

// ---- the window ----------------------------------------------------------------------------

TfrmStock_Pkg::TfrmStock_Pkg(TdmStock &dm, QWidget *parent) : ui::MdiChildForm(parent), m_dm(dm)
{
    setObjectName("frmStock_Pkg");
    setWindowTitle("Stock - Packaging");
    // Held as a member, so if the rest of the constructor throws, its destructor still enables the
    // other windows again. In the normal course `FormDestroy` releases it.
    m_others = std::make_unique<OtherWindowsDisabled>(this);
    PackageRules &rules = m_dm.packageRules();
    db::Table &hm = *m_dm.tblStockHM;
    db::Table &item = *m_dm.tblStock;
    m_dm.tblStock2();
    const bool change = UserHasAccess("CHGMAS");
    // The rules belong to the data module, not to this window. Whatever is set on them from here
    // on has to be undone in the destructor.
    rules.ReadOnly = !change;
    rules.caption = windowTitle();
    // The callbacks read `cbCostEffect` and `ProgressBar1` when they run, not now. They may be set
    // before those widgets exist, as long as nothing calls them until the constructor has
    // finished.
    rules.costEffectReset = [this] {
        const QSignalBlocker quiet(cbCostEffect);
        cbCostEffect->setChecked(false);
    };
    rules.progress = [this](int done, int total) {
        // A total of 0 gives the range 0 to 1, because a `QProgressBar` with the range 0 to 0
        // shows a busy animation instead of a value.
        ProgressBar1->setRange(0, std::max(total, 1));
        ProgressBar1->setValue(done);
        ProgressBar1->show();
        // Paints at once, so progress shows even though the calculation does not return to the
        // event loop between steps.
        ProgressBar1->repaint();
    };
    // an attribute-and-size parent's code: its children in one grid, each
    // given a quantity becoming a component
    rules.attributeSizeGrid = [this](const QString &code) {
        // The package's codes are read when the grid is opened, not when the window is built, so
        // they belong to the item that is current at that moment.
        db::Table &package = *m_dm.tblStock;
        ShowAttrSizeForPackage(m_dm.packageRules(), m_dm.CoStockDB,
                               {package["M_PLUCODE"].asTrimmed(), package["M_LINKCODE"].asTrimmed(),
                                package["M_PLULINKID"].asTrimmed()},
                               code, this, [this] { ui::RunGuarded([this] { m_dm.tblStockHM->refresh(); }); });
    };

    auto *v = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    edCode = ui::makeEdit(this, "edCode");
    edDesc = ui::makeEdit(this, "edDesc");
    for (QLineEdit *e : {edCode, edDesc}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    edCode->setText(item["M_PLUCODE"].asTrimmed());
    edDesc->setText(item["M_DESC"].asTrimmed());
    edCode->setFixedWidth(edCode->fontMetrics().horizontalAdvance(QString(17, '0')));
    head->addWidget(ui::makeLabel(this, "Label1", "Sku Code :"));
    head->addWidget(edCode);
    head->addSpacing(12);
    head->addWidget(ui::makeLabel(this, "Label2", "Description :"));
    head->addWidget(edDesc, 1);
    v->addLayout(head);

    auto *tools = new QHBoxLayout;
    wwDBNavigator1 = new TDBNavigator("wwDBNavigator1", this);
    wwDBNavigator1->setDataSource(&hm);
    wwDBNavigator1->setReadOnly(!change);
    tools->addWidget(wwDBNavigator1);
    tools->addSpacing(12);
    tools->addWidget(ui::makeLabel(this, "Label3", "Component :"));
    LookupComboDg1 = ui::make<TLookupComboDg>(this, "LookupComboDg1");
    LookupComboDg1->Caption = "Trimming Search Record";
    LookupComboDg1->LookupTable = &m_dm.qryStock2();
    LookupComboDg1->LookupField = "M_PLUCODE";
    LookupComboDg1->DefaultFieldSearch = searchField(DEFAULT_TRIM_SEARCH);
    QStringList columns = {"M_PLUCODE\t15\tSku Code", "M_DESC\t30\tDescription", "M_COLOR\t9\tAttribute",
                           "M_SIZE\t9\tSize",         "M_BARCODE\t15\tBarcode",  "M_ALU\t15\tALU",
                           "M_TYPE\t4\tType",          "M_STOCKPACK\t8\tUOM"};
    // Without attributes, the two columns are taken out of the list. The test can use the start of
    // the text because each entry begins with its field name.
    if (ATTRIBUTE_SIZE != "T")
        columns.erase(std::remove_if(columns.begin(), columns.end(),
                                     [](const QString &c) {
                                         return c.startsWith("M_COLOR") || c.startsWith("M_SIZE");
                                     }),
                      columns.end());
    // the default search's field comes first
    const QString first = LookupComboDg1->DefaultFieldSearch;
    // The partition is stable, so the other columns keep their order. With the setting "B" the
    // list runs Barcode, Sku Code, Description, Attribute, Size, ALU, Type, UOM.
    std::stable_partition(columns.begin(), columns.end(),
                          [&](const QString &c) { return c.section('\t', 0, 0) == first; });
    LookupComboDg1->setSelected(columns);
    LookupComboDg1->setDataSource(&hm, "M_HMPLUCODE");
    LookupComboDg1->setReadOnly(!change);
    LookupComboDg1->setFixedWidth(edCode->width() + 30);
    LookupComboDg1->OnDropDown = [this](TLookupComboDg &) { LookupComboDg1DropDown(); };
    // Two hooks share the work of a pick: this one sees the dialog and its chosen row, the next
    // one only learns whether the value was modified.
    LookupComboDg1->OnCloseDialog = [this](TfrmLookupDlg &d, bool &) { LookupChosen(d); };
    LookupComboDg1->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
        LookupComboDg1CloseUp(modified);
    };
    tools->addWidget(LookupComboDg1);
    tools->addStretch(1);
    btnCalc = ui::makeButton(this, "btnCalc", "Calc");
    btnCalc->setIcon(ui::themeIcon({"accessories-calculator", "x-office-spreadsheet"}, QStyle::SP_FileDialogDetailedView));
    btnCalc->setEnabled(change);
    connect(btnCalc, &QPushButton::clicked, this, [this] { btnCalcClick(); });
    cbCostEffect = ui::makeCheckBox(this, "cbCostEffect", "Calc. Cost In Document");
    cbCostEffect->setToolTip("Cost Divide Into Sub Item");
    cbCostEffect->setEnabled(change);
    connect(cbCostEffect, &QCheckBox::clicked, this, [this] { cbCostEffectClick(); });
    tools->addWidget(cbCostEffect);
    ProgressBar1 = ui::make<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setFixedWidth(fontMetrics().horizontalAdvance('0') * 16);
    ProgressBar1->hide();   // until "Calc" runs
    tools->addWidget(ProgressBar1);
    tools->addWidget(btnCalc);
    v->addLayout(tools);

    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", hm,
                                 {ui::column("M_HMPLUCODE", "Sku Code", 15), ui::column("Description", "Description", 30),
                                  ui::column("Attribute", "Attribute", 9), ui::column("Size", "Size", 9),
                                  ui::column("UOM", "UOM", 8), ui::column("M_QTY", "Qty", 10),
                                  ui::column("Unit Cost", "Unit Cost", 12), ui::column("Total Cost", "Total Cost", 12),
                                  ui::column("Type", "Type", 5), ui::column("Barcode", "Barcode", 15),
                                  ui::column("ALU", "ALU", 15)},
                                 change);
    // One delegate serves all four columns. A view does not own its delegates, so the grid is made
    // its parent and deletes it.
    auto *shaded = new LookupColumnDelegate(wwDBGrid1);
    // These are positions in the column list above: Description, Attribute, Size and Type. Moving
    // or inserting a column there means changing these numbers, and the two hidden below, as well.
    for (int c : {1, 2, 3, 8})
        wwDBGrid1->setItemDelegateForColumn(c, shaded);
    // The columns are hidden rather than left out, so the positions used for shading hold with and
    // without attributes.
    if (ATTRIBUTE_SIZE != "T") {
        wwDBGrid1->setColumnHidden(2, true);
        wwDBGrid1->setColumnHidden(3, true);
    }
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(wwDBGrid1, 1);

    unsavedRecords().watch(hm, ui::OnClose::Ask);
    // The width is the grid's plus 48, but at least 760: a grid of 700 gives 748 and so 760, while
    // one of 900 gives 948.
    m_size = QSize(qMax(ui::gridFullWidth(wwDBGrid1) + 48, 760), fontMetrics().height() * 26);
    resize(m_size);
}

TfrmStock_Pkg::~TfrmStock_Pkg()
{
    // Clears the global only when it points to this window, so destroying another instance leaves
    // it intact.
    if (frmStock_Pkg == this)
        frmStock_Pkg = nullptr;
    // The child widgets are deleted only after this body has run, by the base class. They are
    // detached from the data module's tables first, so that they do not reach for them on the way
    // out.
    wwDBGrid1->setModel(nullptr);
    wwDBNavigator1->setDataSource(nullptr);
    LookupComboDg1->setDataSource(nullptr, QString());
    // Compares addresses only and does not touch the module. When the global no longer points to
    // it, `m_dm` may refer to a destroyed object, so the clean-up of its rules is skipped.
    if (dmStock != &m_dm)
        return;   // the item window went first
    PackageRules &rules = m_dm.packageRules();
    rules.ReadOnly = false;
    rules.caption.clear();
    // The three callbacks captured `this`. Left in place, the next calculation or parent code
    // would call into a deleted window.
    rules.costEffectReset = nullptr;
    rules.progress = nullptr;
    rules.attributeSizeGrid = nullptr;
}

void TfrmStock_Pkg::log(const QString &action)
{
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), windowTitle(), action, AppPath, QString());
}

void TfrmStock_Pkg::FormShow()
{
    // Records that "Activate" was logged, so `FormClose` writes "Close" only for a window that was
    // really shown.
    m_logged = true;
    log("Activate");
    db::Table &item = *m_dm.tblStock;
    const QSignalBlocker quiet(cbCostEffect);
    cbCostEffect->setChecked(item["M_COST_EFFECT"].asString() == "T");
    // The tick is offered for type "HM" only; a "CP" item opens the same window without it.
    cbCostEffect->setVisible(item["M_TYPE"].asString() == "HM");
    edCode->setText(item["M_PLUCODE"].asTrimmed());
    edDesc->setText(item["M_DESC"].asTrimmed());
}

void TfrmStock_Pkg::FormActivate()
{
    ActiveItemWindow = "Stock_Pkg";
}

void TfrmStock_Pkg::FormClose(bool &canClose)
{
    // Nothing happens when the close has already been refused, and `m_closed` keeps the message
    // and the log entry from coming twice if the handler runs again.
    if (!canClose || m_closed)
        return;
    m_closed = true;
    // This only informs: `canClose` is not changed, so a package without components can still be
    // closed.
    if (m_dm.tblStockHM->isEmpty())
        ui::Dialogs::instance().message(NoComponentsMessage, ui::MsgType::Information, ui::Ok);
    if (m_logged)
        log("Close");
}

void TfrmStock_Pkg::FormDestroy()
{
    // Enables the other windows and returns to the earlier one now, without waiting for this
    // object's destructor.
    m_others.reset();
}

void TfrmStock_Pkg::btnCalcClick()
{
    ui::RunGuarded([this] { m_dm.packageRules().CalculateCost(); });
}

// The box ends up showing what the rules decided, not what was clicked. If `SetCostInDocument`
// returns false for a tick, the box is unticked again; if the call fails, the box goes back to the
// value stored in `M_COST_EFFECT`.
void TfrmStock_Pkg::cbCostEffectClick()
{
    bool ticked = cbCostEffect->isChecked();
    if (!ui::RunGuarded([&] { ticked = m_dm.packageRules().SetCostInDocument(ticked); }))
        ticked = m_dm.tblStock->fieldByName("M_COST_EFFECT").asString() == "T";
    const QSignalBlocker quiet(cbCostEffect);
    cbCostEffect->setChecked(ticked);
}

void TfrmStock_Pkg::LookupComboDg1DropDown()
{
    db::Table &hm = *m_dm.tblStockHM;
    // a package without components gets its first row from the list
    if (!hm.inEditMode() && hm.isEmpty())
        ui::RunGuarded([&] { hm.append(); });
    // Stays "Y" only while the list is open; `LookupComboDg1CloseUp` sets it back to "N" with or
    // without a choice.
    m_dm.packageRules().PickedFromList = "Y";
}

void TfrmStock_Pkg::LookupChosen(TfrmLookupDlg &dialog)
{
    // the component is looked for at the chosen item's own attribute and size
    if (dialog.result() != QDialog::Accepted)
        return;
    // The search uses the link id rather than the code shown in the list, and copies it from the
    // dialog before the item table is moved.
    const QString key = dialog.dataset().fieldByName("M_PLULINKID").asString();
    ui::RunGuarded([&] { m_dm.tblStock2().locate("M_PLULINKID", key); });
}

void TfrmStock_Pkg::LookupComboDg1CloseUp(bool modified)
{
    // closing the list without a choice drops the row it was opened for
    db::Table &hm = *m_dm.tblStockHM;
    // An unmodified close cancels whatever row is in edit mode, be it the one appended by the
    // drop-down or one the user was already editing.
    if (!modified && hm.inEditMode())
        hm.cancel();
    m_dm.packageRules().PickedFromList = "N";
}

// ---- the item form's commands --------------------------------------------------------------

void OpenPackaging(TfrmStock &form)
{
    TdmStock &dm = form.dm();
    db::Table &item = *dm.tblStock;
    // An item with pending edits is refused before anything opens, so the package is never built
    // on an unsaved item.
    if (item.inEditMode()) {
        ui::showError("Please Save The Stock First !");
        return;
    }
    if (item.isEmpty())
        return;
    const QString type = item["M_TYPE"].asString();
    // Only "HM" and "CP" items have a packaging window. Any other type gets the cost update
    // dialog, which runs modally and is gone when this returns.
    if (type != "HM" && type != "CP") {
        ui::RunGuarded([&] {
            TdlgUpdPkgCost dialog(dm, &form);
            dialog.exec();
        });
        return;
    }
    // An existing window is reused. If the constructor throws, the assignment does not take place,
    // the pointer stays null and the command ends here.
    if (!frmStock_Pkg) {
        ui::RunGuarded([&] { frmStock_Pkg = new TfrmStock_Pkg(dm); });
        if (!frmStock_Pkg)
            return;
    }
    if (frmSystem && frmSystem->mdi()) {
        frmSystem->mdi()->show(frmStock_Pkg);
    } else {
        // Without an MDI host the window has to delete itself on closing; its destructor then
        // clears `frmStock_Pkg` and enables the other windows.
        frmStock_Pkg->setAttribute(Qt::WA_DeleteOnClose);
        frmStock_Pkg->show();
        frmStock_Pkg->raise();
    }
}

void OpenPackagePrice(TfrmStock &form)
{
    TdmStock &dm = form.dm();
    const QString type = dm.tblStock->fieldByName("M_TYPE").asString();
    // An empty table is refused with the same message as an item of the wrong type.
    if (dm.tblStock->isEmpty() || (type != "HM" && type != "CP")) {
        ui::Dialogs::instance().message("Not A Package Item !\r\nCalculate price denied.", ui::MsgType::Error,
                                        ui::Cancel);
        return;
    }
    // held by the main window: the item window is disabled while it is open
    QWidget *owner = frmSystem ? static_cast<QWidget *>(frmSystem) : static_cast<QWidget *>(&form);
    TdlgCalPrice *dialog = nullptr;
    // If building the dialog fails, `dialog` stays null and nothing is shown.
    ui::RunGuarded([&] { dialog = new TdlgCalPrice(dm, owner); });
    if (!dialog)
        return;
    // The dialog is shown without waiting for it, so this function returns while it is still open
    // and the dialog deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void InstallPackageCommands(TfrmStock &)
{
    // the item window's commands check their preconditions and run these
    RegisterItemTool(PackageWindowName, [](TfrmStock &f) { OpenPackaging(f); });
    // Both names lead to the same function, so the item's type, not the command chosen, decides
    // which window opens. The form is passed in at each call, so the entries hold no reference to
    // the one given here.
    RegisterItemTool(PackageUtilityName, [](TfrmStock &f) { OpenPackaging(f); });
    RegisterItemTool(PackagePriceWindowName, [](TfrmStock &f) { OpenPackagePrice(f); });
}
