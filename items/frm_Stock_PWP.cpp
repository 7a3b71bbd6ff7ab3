/*
 * Builds the window for purchase offers and keeps it in step with a `PwpRules` object, which holds
 * the datasets and the logic for a picked item. The constructor opens the rules, then binds the
 * offers grid, the offer-items grid and the reference prices to the rules' tables. A pick from the
 * search list goes through `LookupComboDg1CloseUp`, which makes sure a row is in edit mode and
 * then hands the item's two codes to the rules. The destructor unbinds the views before it closes
 * the rules. `ShowPurchaseWithPurchase` keeps a single window and raises it when asked again.
 */
#include "items/frm_Stock_PWP.h"

#include "items/dlg_AttrSizeInput2.h"
#include "items/frm_Stock_CS.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The `QPointer` becomes null by itself when the window is deleted, so after a close the next call
// builds a new window instead of using a dead pointer.
QPointer<TfrmStock_PWP> frmStock_PWP;

} // namespace

TfrmStock_PWP::TfrmStock_PWP(db::Database app, QWidget *parent)
    : ui::ModalDialog(parent), m_rules(std::make_unique<PwpRules>(app, this))
{
    setObjectName("frmStock_PWP");
    setWindowTitle("Purchase With Purchase");
    PwpRules &r = *m_rules;
    // `frmSystem` can be null, in which case the log entries carry an empty user.
    r.user = frmSystem ? frmSystem->UserCode : QString();
    r.attributeSizeGrid = [this](const QString &code) {
        ShowAttrSizeForOffer(*m_rules, code, this);
    };

    // One right governs the whole window. Its result goes, directly or negated, to the rules, both
    // navigators, the two editing grids and the pick list, so a new editing control has to take it
    // too.
    const bool canChange = UserHasAccess("CHGMAS");
    r.open(!canChange);

    for (const char *f : {"M_PRICEFROM", "M_PRICETO"})
        r.tblPAmt->fieldByName(f).setDisplayFormat(AMT_PICTURE);
    r.tblPAmt->fieldByName("M_DATEFROM").setDisplayFormat("dd/mm/yyyy");
    r.tblPAmt->fieldByName("M_DATETO").setDisplayFormat("dd/mm/yyyy");
    r.tblPAmt->fieldByName("M_TIMEFROM").setDisplayFormat("hh:nn");
    r.tblPAmt->fieldByName("M_TIMETO").setDisplayFormat("hh:nn");
    r.tblPAmtStk->fieldByName("M_PRICE").setDisplayFormat(AMT_PICTURE);
    r.tblPAmtStk->fieldByName("M_QTY").setDisplayFormat(QTY_PICTURE);
    r.tblStkPricePWP->fieldByName("M_PRICE").setDisplayFormat(AMT_PICTURE);

    auto *main = new QVBoxLayout(this);
    auto *page = new QGroupBox("By Receipt Amount", this);
    page->setObjectName("TabSheet1");
    main->addWidget(page, 1);
    auto *v = new QVBoxLayout(page);

    wwDBNavigator1 = new TDBNavigator("wwDBNavigator1", page);
    wwDBNavigator1->setDataSource(r.tblPAmt);
    wwDBNavigator1->setReadOnly(!canChange);
    v->addWidget(wwDBNavigator1, 0, Qt::AlignLeft);
    ui::GridColumn dateOn = ui::column("M_DATEACTIVE", " Date", 6, ui::EditorKind::CheckBox);
    ui::GridColumn timeOn = ui::column("M_TIMEACTIVE", " Time", 6, ui::EditorKind::CheckBox);
    wwDBGrid1 = ui::makeDataGrid(page, "wwDBGrid1", *r.tblPAmt,
                                 {ui::column("M_CODE", "Code", 8), ui::column("M_DESC", "Description", 30), dateOn,
                                  ui::column("M_DATEFROM", "Date From", 11), ui::column("M_DATETO", "Date To", 11),
                                  timeOn, ui::column("M_TIMEFROM", "Time From", 9),
                                  ui::column("M_TIMETO", "Time To", 9), ui::column("M_PRICEFROM", " Amt From", 12),
                                  ui::column("M_PRICETO", "    Amt To", 12)},
                                 canChange);
    v->addWidget(wwDBGrid1, 2);

    auto *itemBar = new QHBoxLayout;
    wwDBNavigator2 = new TDBNavigator("wwDBNavigator2", page);
    wwDBNavigator2->setDataSource(r.tblPAmtStk);
    wwDBNavigator2->setReadOnly(!canChange);
    itemBar->addWidget(wwDBNavigator2);
    itemBar->addSpacing(12);
    itemBar->addWidget(ui::makeLabel(page, "Label1", "Plu Code"));
    LookupComboDg1 = ui::make<TLookupComboDg>(page, "LookupComboDg1");
    LookupComboDg1->Caption = "Trimming Search Record";
    // An empty setting falls back to "P"; a setting with content is passed on unchanged.
    LookupComboDg1->DefaultMatch = DEFAULT_TRIMING_SEARCH_RECORD.isEmpty() ? QString("P")
                                                                            : DEFAULT_TRIMING_SEARCH_RECORD;
    LookupComboDg1->LookupTable = r.tblStockPWP;
    LookupComboDg1->LookupField = "M_PLUCODE";
    // Each entry is field, width and caption, parted by tabs. Attribute and size are inserted
    // after the description, and only when `ATTRIBUTE_SIZE` is "T".
    QStringList pick{"M_PLUCODE\t15\tPlu Code", "M_DESC\t30\tDescription"};
    if (ATTRIBUTE_SIZE == "T")
        pick << "M_COLOR\t10\tAttribute" << "M_SIZE\t10\tSize";
    pick << "M_BARCODE\t15\tBarcode" << "M_ALU\t15\tAlu" << "M_STOCKPACK\t6\tUOM" << "M_BRAND\t8\tBrand"
         << "M_CATEGORY\t8\tCategory" << "M_GROUP\t8\tGroup" << "M_DEPARTMENT\t8\tDepartment";
    LookupComboDg1->setSelected(pick);
    LookupComboDg1->edit()->setReadOnly(true);
    LookupComboDg1->setFixedWidth(160);
    LookupComboDg1->setEnabled(canChange);
    LookupComboDg1->OnDropDown = [this](TLookupComboDg &) { LookupComboDg1DropDown(); };
    // Only whether a table came back matters here: null means the list was closed without a
    // choice. The chosen row itself is read from `tblStockPWP`.
    LookupComboDg1->OnCloseUp = [this](TLookupComboDg &, db::Dataset *table, bool) {
        LookupComboDg1CloseUp(table != nullptr);
    };
    itemBar->addWidget(LookupComboDg1);
    itemBar->addStretch(1);
    v->addLayout(itemBar);

    auto *lower = new QHBoxLayout;
    // The Plu Code has to stay in column 0, because the loop that shades the `LK_` columns starts
    // at 1. With attributes on, columns 1 to 3 are shaded; with them off, only column 1 is.
    std::vector<ui::GridColumn> itemColumns{ui::column("M_PLUCODE", "Plu Code", 15),
                                            ui::column("LK_M_DESC", "Description", 30, ui::EditorKind::ReadOnly)};
    if (ATTRIBUTE_SIZE == "T") {
        itemColumns.push_back(ui::column("LK_M_COLOR", "Attribute", 10, ui::EditorKind::ReadOnly));
        itemColumns.push_back(ui::column("LK_M_SIZE", "Size", 10, ui::EditorKind::ReadOnly));
    }
    ui::GridColumn level = ui::column("M_LEVEL", "P.Level", 10, ui::EditorKind::DropDown);
    // The level codes are read once, while the window is built, so a level added later appears in
    // the drop-down only after the window is closed and opened again.
    for (const auto &row : db::rows(app, "SELECT M_CODE FROM MAS_PRICELEVEL ORDER BY M_CODE"))
        level.codes << row.value(0).toString().trimmed();
    // The drop-down shows the same text that it stores.
    level.words = level.codes;
    itemColumns.push_back(level);
    itemColumns.push_back(ui::column("M_PRICE", "     Price", 12));
    itemColumns.push_back(ui::column("M_QTY", "Max.Qty ", 10));
    wwDBGrid2 = ui::makeDataGrid(page, "wwDBGrid2", *r.tblPAmtStk, itemColumns, canChange);
    // description, attribute and size are shown, not typed: dark grey on light
    for (int c = 1; c < int(itemColumns.size()); ++c)
        if (itemColumns[size_t(c)].field.startsWith("LK_"))
            wwDBGrid2->setItemDelegateForColumn(c, new ColourCellDelegate(QColor(85, 85, 85), QColor(240, 240, 240), wwDBGrid2));
    lower->addWidget(wwDBGrid2, 3);

    auto *refBox = new QGroupBox("Pricing Reference", page);
    refBox->setObjectName("Panel3");
    auto *rv = new QVBoxLayout(refBox);
    wwDBGrid3 = ui::makeDataGrid(refBox, "wwDBGrid3", *r.tblStkPricePWP,
                                 {ui::column("M_LEVEL", "Level", 8), ui::column("M_PRICE", "Selling Price", 12)});
    rv->addWidget(wwDBGrid3);
    lower->addWidget(refBox, 1);
    v->addLayout(lower, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = makeCancelButton("BitBtn1", "Cancel");
    buttons->addWidget(BitBtn1);
    main->addLayout(buttons);

    // The callback uses `wwDBGrid2`, so it is set only now that the grid exists.
    r.offerItemChanged = [this] { wwDBGrid2->setFocus(); };
    unsavedRecords().watch(*r.tblPAmtStk, ui::OnClose::Ask);
    unsavedRecords().watch(*r.tblPAmt, ui::OnClose::Ask);
    resize(1000, 640);
}

TfrmStock_PWP::~TfrmStock_PWP()
{
    // The members, `m_rules` among them, are destroyed before the base class deletes the child
    // widgets. The grids and navigators therefore let go of the datasets here, while these still
    // exist.
    for (QTableView *g : {wwDBGrid1, wwDBGrid2, wwDBGrid3})
        g->setModel(nullptr);
    wwDBNavigator1->setDataSource(nullptr);
    wwDBNavigator2->setDataSource(nullptr);
    m_rules->close();
}

void TfrmStock_PWP::log(const QString &action)
{
    TryWriteActivityLog("#2  ", m_rules->user, windowTitle(), action, AppPath, QString());
}

void TfrmStock_PWP::FormShow()
{
    log("Activate");
}

// The close flag is left alone, so this handler never refuses a close; it only writes the log
// entry.
void TfrmStock_PWP::FormClose(bool &)
{
    log("Close");
}

void TfrmStock_PWP::LookupComboDg1DropDown()
{
    m_rules->PickedFromList = "Y";
}

// Turns the end of a pick into a change of the offer's item rows. Without a choice, a row in edit
// mode is cancelled and a table that is only being browsed stays as it is. With a choice, a row
// already in edit mode receives the item, and otherwise a new row is appended for it.
void TfrmStock_PWP::LookupComboDg1CloseUp(bool chosen)
{
    PwpRules &r = *m_rules;
    ui::RunGuarded([&] {
        if (!chosen) {
            if (r.tblPAmtStk->inEditMode())
                r.tblPAmtStk->cancel();
            return;
        }
        // the chosen item, before a new row moves the item list to its top
        const QString plucode = (*r.tblStockPWP)["M_PLUCODE"].asString();
        // Both codes are copied into strings, so the append below cannot change what is passed to
        // `ItemPicked`.
        const QString linkcode = (*r.tblStockPWP)["M_LINKCODE"].asString();
        if (!r.tblPAmtStk->inEditMode())
            r.tblPAmtStk->append();
        r.ItemPicked(plucode, linkcode);
    });
}

// When the window is already open, `app` and `parent` are ignored and the existing window is
// brought to the front.
void ShowPurchaseWithPurchase(db::Database app, QWidget *parent)
{
    if (!frmStock_PWP) {
        frmStock_PWP = new TfrmStock_PWP(app, parent);
        // Closing must delete the window: that runs the destructor, which closes the rules, and
        // clears `frmStock_PWP`.
        frmStock_PWP->setAttribute(Qt::WA_DeleteOnClose);
    }
    frmStock_PWP->show();
    frmStock_PWP->raise();
}
