/*
 * Builds and runs the window that edits user groups, with each group's discount, access rights and
 * price levels. It follows the shared master-file window and adds a panel of buttons for the
 * rights and price-level editors, which depends on the GROUPA right. Both editors work on a saved
 * group, so PostPending posts an open edit before either is created. The price-level dialog works
 * on a table of its own for one group, and the window reads its own price-level table again
 * afterwards. A small listing class for printing closes the code.
 */
#include "frm_UserGroup.h"

#include "UserRights.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/CommandRights.h"
#include "shell/CopyDSRec.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Set at the end of the constructor, when the window is complete, and cleared by the destructor if
// it still points to that window.
TfrmUserGroup *frmUserGroup = nullptr;

namespace {
// The name the POSAPP connection is opened under; CoUserGroupMAS() finds it again by this name.
const QString AppConnection = QStringLiteral("CoUserGroupMAS");
// Used both to show the panel and to check each click on its buttons, so the two tests cannot
// drift apart.
const QString GroupAccessRight = QStringLiteral("GROUPA");
} // namespace

// Built on the first call and kept for the rest of the program, because the base class and the
// listing refer to it. The listing entry names no columns of its own.
const MasterFileDef &UserGroupDef()
{
    static const MasterFileDef def = [] {
        using ui::EditorKind;
        MasterFileDef d("User Group", "UserGroup", "MAS_USERGROUP", "POSSYS", "CoUserGroupDB",
                        "CoUserGroupStk", "USERGR");
        d.sortFields = {"M_CODE", "M_DESC", "M_ODESC"};
        d.listing = {"User Group", "User Group.rtm", "User Group Listing", {}};
        d.columns = {ui::column("M_CODE", "Code", 10, EditorKind::ReadOnly),
                     ui::column("M_DESC", "Description", 40, EditorKind::ReadOnly),
                     ui::column("M_ODESC", "Other Description", 40, EditorKind::ReadOnly),
                     ui::column("M_DISCOUNT", "Discountable %", 14, EditorKind::ReadOnly)};
        d.logCancel = true;
        d.editShowsRecord = true;
        return d;
    }();
    return def;
}

TfrmUserGroup::TfrmUserGroup() : TfrmMasterFile(UserGroupDef())
{
    const db::Database app = OpenConnection(AppConnection, "POSAPP");
    // Works on two connections: the master one for the groups, and POSAPP.
    m_data = std::make_unique<TdmUserGroup>(masterConnection(), app, tblMaster());
    // The field gets its label and rate format before buildRecordTab binds an edit to it.
    db::Field &discount = tblMaster().defineField("M_DISCOUNT");
    discount.setDisplayLabel("Discountable %");
    SetRateField(discount);
    // The fields handed to CopyRec; M_CODE is not one of them.
    CopyRec->Fields = {"M_DESC", "M_ODESC", "M_DISCOUNT", "M_SUPPLIER"};
    buildRecordTab();
    connect(dbgMaster, &QTableView::doubleClicked, this, [this] { showRecordTab(); });

    // 1. changing groups needs CHGMAS; the administrator's group may always
    SetReadOnly(!(GroupHolds("CHGMAS") || IsAdministratorGroup()));
    // 2. the rights and price levels need GROUPA, or the administrator's group
    pnlRights->setVisible(GroupHolds(GroupAccessRight) || IsAdministratorGroup());
    // 3. open the price levels and show the record
    m_data->Open();
    RefreshRecord();
    showRecordTab();
    frmUserGroup = this;
}

TfrmUserGroup::~TfrmUserGroup()
{
    if (frmUserGroup == this)
        frmUserGroup = nullptr;
}

db::Database TfrmUserGroup::CoUserGroupMAS() const
{
    return db::connection(AppConnection);
}

// Called before the rights are checked in the constructor, since that check shows or hides the
// panel made here.
void TfrmUserGroup::buildRecordTab()
{
    DBEdit4 = AddEdit(TabSheet2, "DBEdit4", "M_DISCOUNT");
    ui::addFieldRow(recordGrid, {"Discountable %", DBEdit4});

    pnlRights = ui::make<QWidget>(TabSheet2, "pnlRights");
    auto *buttons = new QVBoxLayout(pnlRights);
    btnSystem = ui::makeButton(pnlRights, "btnSystem", "Dravlin System");
    btnReporting = ui::makeButton(pnlRights, "btnReporting", "Dravlin Reporting");
    btnPos = ui::makeButton(pnlRights, "btnPos", "MIRT System");
    btnPriceLevel = ui::makeButton(pnlRights, "btnPriceLevel", "Price Level >>");
    for (QPushButton *b : {btnSystem, btnReporting, btnPos, btnPriceLevel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    recordRow->addWidget(pnlRights);
    // the rights and price-level editors need GROUPA (the administrator's
    // group passes), asked when they are clicked, shown or not
    rights::Command(btnSystem, {GroupAccessRight}, this, [this] { btnSystemClick(); });
    rights::Command(btnReporting, {GroupAccessRight}, this, [this] { btnReportingClick(); });
    rights::Command(btnPos, {GroupAccessRight}, this, [this] { btnPosClick(); });
    rights::Command(btnPriceLevel, {GroupAccessRight}, this, [this] { btnPriceLevelClick(); });
}

void TfrmUserGroup::RefreshRecord()
{
    TfrmMasterFile::RefreshRecord();
    // The edit is still null until buildRecordTab has run, so an earlier refresh skips it.
    if (DBEdit4)
        DBEdit4->RefreshFromField();
}

// ---- the group table's events --------------------------------------------------------

void TfrmUserGroup::NewRecord()
{
    TfrmMasterFile::NewRecord();
    TdmUserGroup::NewGroup(tblMaster());
}

std::vector<db::Database> TfrmUserGroup::DependentConnections() const
{
    // Names two connections, as the data module that removes the dependents was also given two.
    return {CoUserGroupDB(), CoUserGroupMAS()};
}

void TfrmUserGroup::DeleteDependents(const QString &code)
{
    m_data->DeleteDependents(code);
}

void TfrmUserGroup::AfterDelete()
{
    TfrmMasterFile::AfterDelete();
    // The deleted group's price levels went with it, so the open table is read again to drop them
    // from view.
    RunGuarded([this] { tblUserPriceLevel().refresh(); });
}

// ---- commands ------------------------------------------------------------------------

bool TfrmUserGroup::PostPending()
{
    // The editors store their rows under the group's code, so a new or changed group is saved
    // first. If the post throws, the caller's RunGuarded ends the whole action and no editor
    // opens. An empty table gives false, and the callers then do nothing.
    if (tblMaster().inEditMode())
        tblMaster().post();
    return !tblMaster().isEmpty();
}

// Shared by the three rights buttons; the area just decides which part of the editor is shown.
void TfrmUserGroup::RightsClick(AccessArea area)
{
    RunGuarded([&] {
        if (!PostPending())
            return;
        // Read after posting, so it is the code as saved and not one still being typed.
        const QString code = tblMaster().fieldByName("M_CODE").asString();
        // Must come before the editor is created, which is handed the tables that hold this
        // group's rights.
        m_data->OpenRights(code);
        TdlgFileAccess editor(qryusr(), tblUserGroupAccess(), code, this);
        switch (area) {
        case AccessArea::System: editor.ShowSystemArea(); break;
        case AccessArea::Pos: editor.ShowPosArea(); break;
        case AccessArea::Reporting: editor.ShowReportingArea(); break;
        }
    });
}

void TfrmUserGroup::btnPriceLevelClick()
{
    RunGuarded([&] {
        if (!PostPending())
            return;
        TdlgUserPriceLevel dialog(*this, this);
        dialog.exec();
    });
    // The dialog edits a separate table, so the window's own price-level table would not notice
    // the changes. It is read again even if the dialog failed or never opened.
    RunGuarded([this] { tblUserPriceLevel().refresh(); });
}

TdlgMasterDoc *TfrmUserGroup::CreateListing()
{
    // Nothing here keeps or deletes the listing; it passes to the caller.
    return new TdlgUserGroupDoc(&tblMaster());
}

// ---- price levels ----------------------------------------------------------------------

TdlgUserPriceLevel::TdlgUserPriceLevel(TfrmUserGroup &window, QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgUserPriceLevel");
    // The code is read once, for both the title and the choice of rows. btnPriceLevelClick has
    // already saved the group, so the code is final.
    const QString group = window.tblUserGroup().fieldByName("M_CODE").asString();
    setWindowTitle("User Group | Price Level | " + group);
    m_table = window.data().GroupPriceLevels(group);
    const QStringList levels = window.data().PriceLevelCodes();

    auto *layout = new QVBoxLayout(this);
    ui::GridColumn level = ui::column("M_LEVEL", "Price Level", 14, ui::EditorKind::DropDown);
    // Codes and words are the same list, so the drop-down shows exactly the text it stores.
    level.codes = level.words = levels;
    dbgPriceLevel = ui::makeDataGrid(this, "dbgPriceLevel", *m_table, {level}, true);
    layout->addWidget(dbgPriceLevel, 1);
    DBNavigator1 = new TDBNavigator("DBNavigator1", this);
    DBNavigator1->setDataSource(m_table.get());
    btnClose = ui::makeButton(this, "btnClose", "Close");
    auto *bar = new QHBoxLayout;
    bar->addWidget(DBNavigator1);
    bar->addStretch(1);
    bar->addWidget(btnClose);
    layout->addLayout(bar);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    // a level chosen but not yet saved is never dropped without a word
    unsavedRecords().watch(*m_table, ui::OnClose::Ask);
}

// The dialog's table is a member and is destroyed before Qt deletes the child widgets, so the grid
// and the navigator are detached from it first.
TdlgUserPriceLevel::~TdlgUserPriceLevel()
{
    dbgPriceLevel->setModel(nullptr);
    DBNavigator1->setDataSource(nullptr);
}

void TdlgUserPriceLevel::btnCloseClick()
{
    // The caller ignores how the dialog ended, so closing needs no separate accept; rows are saved
    // through the grid and the navigator.
    reject();
}


// ---- listing ------------------------------------------------------------------------------

TdlgUserGroupDoc::TdlgUserGroupDoc(db::Dataset *dataset, QWidget *parent)
    : TdlgMasterDoc(UserGroupDef().listing, dataset, parent)
{
    setObjectName("dlgUserGroupDoc");
}
