#include "frm_UserGroup.h"

#include "UserRights.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/CopyDSRec.h"
#include "shell/LookDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

TfrmUserGroup *frmUserGroup = nullptr;

namespace {
const QString SysConnection = QStringLiteral("CoUserGroupDB");
const QString StkConnection = QStringLiteral("CoUserGroupStk");
const QString AppConnection = QStringLiteral("CoUserGroupMAS");
const QString StampCode = QStringLiteral("USERGR");
const QString SelectRights = QStringLiteral("Select * from MAS_USERGROUPACCESS where m_Code=");
const QString DeleteRights = QStringLiteral("Delete from MAS_USERGROUPACCESS where m_Code=");
const QString DeletePriceLevels = QStringLiteral("Delete from Mas_User_PriceLevel Where M_User=");
} // namespace

TfrmUserGroup::TfrmUserGroup() : TfrmFileMain("User Group")
{
    setObjectName("frmUserGroup");
    frmUserGroup = this;
    const db::Database sys = db::connect(SysConnection, "POSSYS");
    db::connect(StkConnection, "POSSTK");
    const db::Database app = db::connect(AppConnection, "POSAPP");

    m_group = std::make_unique<db::Table>(sys, "MAS_USERGROUP");
    m_group->setObjectName("tblUserGroup");
    m_group->setIndexFieldNames("M_CODE");
    m_group->defineField("M_CODE").setDisplayLabel("Code");
    m_group->defineField("M_DESC").setDisplayLabel("Description");
    m_group->defineField("M_ODESC").setDisplayLabel("Other Description");
    m_group->defineField("M_DISCOUNT").setDisplayLabel("Discountable %");
    SetRateField(m_group->defineField("M_DISCOUNT"));
    m_group->beforeInsert = [this](db::Dataset &) { tblUserGroupBeforeInsert(); };
    m_group->onNewRecord = [](db::Dataset &ds) { ds.fieldByName("M_SUPPLIER").setValue("F"); };
    m_group->beforeEdit = [this](db::Dataset &) {
        if (m_readOnly)
            throw db::DatasetError("Cannot modify a read-only dataset");
    };
    m_group->afterPost = [this](db::Dataset &) { tblUserGroupAfterPost(); };
    m_group->afterCancel = [this](db::Dataset &) { tblUserGroupAfterCancel(); };
    m_group->beforeDelete = [this](db::Dataset &) { tblUserGroupBeforeDelete(); };
    m_group->afterDelete = [this](db::Dataset &) { tblUserGroupAfterDelete(); };
    m_group->onDeleteError = [this](db::Dataset &, const db::DbError &) {
        m_deleting.Rollback();   // rolls the rights and price levels back as well
        return db::ErrorAction::Fail;
    };
    m_group->onPostError = [](db::Dataset &, const db::DbError &e) -> db::ErrorAction {
        if (e.code() == db::KeyViolationCode)
            throw db::KeyViolation(CodeExistsMessage, e.engineCode());
        return db::ErrorAction::Fail;
    };
    connect(m_group.get(), &db::Dataset::stateChanged, this, [this] {
        if (DBEdit1)
            DBEdit1->setEnabled(m_group->state() != db::Dataset::State::Edit);
    });

    m_access = std::make_unique<db::Table>(sys, "MAS_USERGROUPACCESS");
    m_access->setObjectName("tblUserGroupAccess");
    m_access->setIndexFieldNames("M_CODE");
    m_access->onPostError = [](db::Dataset &ds, const db::DbError &e) -> db::ErrorAction {
        if (e.code() != db::KeyViolationCode)
            return db::ErrorAction::Fail;
        ui::showError(CodeExistsMessage + ds.fieldByName("M_ACCESS").asString());
        return db::ErrorAction::Abort;
    };
    m_qryusr = std::make_unique<db::Query>(sys);
    m_qryusr->setObjectName("qryusr");

    m_levels = std::make_unique<db::Table>(app, "MAS_PRICELEVEL");
    m_levels->setObjectName("tblPriceLevel");
    m_levels->setIndexFieldNames("M_CODE");
    m_priceLevel = std::make_unique<db::Table>(app, "MAS_USER_PRICELEVEL");
    m_priceLevel->setObjectName("tblUserPriceLevel");
    m_priceLevel->setMasterSource(m_group.get(), "M_CODE", "M_USER");
    m_priceLevel->addLookupField("LevelDesc", QMetaType::QString, m_levels.get(), "M_LEVEL", "M_CODE",
                                 "M_DESC");
    m_qryDeletePL = std::make_unique<db::Query>(app);
    m_qryDeletePL->setObjectName("qryDeletePL");

    m_lookup = std::make_unique<db::Query>(sys, "Select M_Code, M_Desc, M_ODesc From Mas_UserGroup");
    LDlgTrim->LookupTable = m_lookup.get();
    CopyRec = new TCopyRec(this);
    CopyRec->setObjectName("CopyRec");
    CopyRec->setDataset(m_group.get());
    CopyRec->Fields = {"M_DESC", "M_ODESC", "M_DISCOUNT", "M_SUPPLIER"};

    buildBrowseTab();
    buildRecordTab();
    setDataSource(m_group.get());
    menuItem("Browse1")->setEnabled(false);
    menuItem("Edit1")->setText("Record");

    // 1. changing groups needs CHGMAS; the administrator's group may always
    m_readOnly = !(GroupHolds("CHGMAS") || IsAdministratorGroup());
    DBNavigator1->setReadOnly(m_readOnly);
    for (TDBEdit *e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4})
        e->setDatasetReadOnly(m_readOnly);
    // 2. the rights and price levels need GROUPA, or the administrator's group
    pnlRights->setVisible(GroupHolds("GROUPA") || IsAdministratorGroup());
    // 3. open the tables and show the record
    m_group->open();
    m_group->fieldByName("M_CODE").setReadOnly(true);
    m_levels->open();
    m_priceLevel->open();
    RefreshRecord();
    showRecordTab();
}

TfrmUserGroup::~TfrmUserGroup()
{
    if (frmUserGroup == this)
        frmUserGroup = nullptr;
    dbgUserGroup->setModel(nullptr);
    CopyRec->setDataset(nullptr);
    LDlgTrim->LookupTable = nullptr;
    setDataSource(nullptr);
    m_deleting.Rollback();
    m_priceLevel.reset();
    m_levels.reset();
    m_access.reset();
    m_qryusr.reset();
    m_qryDeletePL.reset();
    m_lookup.reset();
    m_group.reset();
}

db::Database TfrmUserGroup::CoUserGroupDB() const { return db::connection(SysConnection); }
db::Database TfrmUserGroup::CoUserGroupStk() const { return db::connection(StkConnection); }
db::Database TfrmUserGroup::CoUserGroupMAS() const { return db::connection(AppConnection); }

void TfrmUserGroup::buildBrowseTab()
{
    auto *layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    dbgUserGroup = MakeBrowseGrid(TabSheet1, "dbgUserGroup", *m_group,
                                  {{"M_CODE", "Code", 10},
                                   {"M_DESC", "Description", 40},
                                   {"M_ODESC", "Other Description", 40},
                                   {"M_DISCOUNT", "Discountable %", 14}});
    layout->addWidget(dbgUserGroup);
    connect(dbgUserGroup->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { TitleClick(GridModel(dbgUserGroup)->column(section).field); });
    connect(dbgUserGroup, &QTableView::doubleClicked, this, [this] { showRecordTab(); });
}

void TfrmUserGroup::buildRecordTab()
{
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet2, "Record");
    auto *row = new QHBoxLayout(TabSheet2);
    auto *grid = new QGridLayout;
    DBEdit1 = MakeDBEdit(TabSheet2, "DBEdit1", *m_group, "M_CODE", true);
    DBEdit2 = MakeDBEdit(TabSheet2, "DBEdit2", *m_group, "M_DESC");
    DBEdit3 = MakeDBEdit(TabSheet2, "DBEdit3", *m_group, "M_ODESC");
    DBEdit4 = MakeDBEdit(TabSheet2, "DBEdit4", *m_group, "M_DISCOUNT");
    DBEdit1->setMaximumWidth(DBEdit1->fontMetrics().averageCharWidth() * 12);
    ui::addFieldRow(grid, {"Code", DBEdit1});
    ui::addFieldRow(grid, {"Description", DBEdit2});
    ui::addFieldRow(grid, {"Other Description", DBEdit3});
    ui::addFieldRow(grid, {"Discountable %", DBEdit4});
    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addStretch(1);
    row->addLayout(left, 1);

    pnlRights = ui::make<QWidget>(TabSheet2, "pnlRights");
    auto *buttons = new QVBoxLayout(pnlRights);
    btnSystem = ui::makeButton(pnlRights, "btnSystem", "Dravlin System");
    btnReporting = ui::makeButton(pnlRights, "btnReporting", "Dravlin Reporting");
    btnPos = ui::makeButton(pnlRights, "btnPos", "MIRT System");
    btnPriceLevel = ui::makeButton(pnlRights, "btnPriceLevel", "Price Level >>");
    for (QPushButton *b : {btnSystem, btnReporting, btnPos, btnPriceLevel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    row->addWidget(pnlRights);
    connect(btnSystem, &QPushButton::clicked, this, [this] { btnSystemClick(); });
    connect(btnReporting, &QPushButton::clicked, this, [this] { btnReportingClick(); });
    connect(btnPos, &QPushButton::clicked, this, [this] { btnPosClick(); });
    connect(btnPriceLevel, &QPushButton::clicked, this, [this] { btnPriceLevelClick(); });
}

void TfrmUserGroup::RefreshRecord()
{
    for (TDBEdit *e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4})
        e->RefreshFromField();
}

void TfrmUserGroup::showRecordTab()
{
    PageControl1->setCurrentWidget(TabSheet2);
}

// ---- the group table's events --------------------------------------------------------

void TfrmUserGroup::tblUserGroupBeforeInsert()
{
    if (m_readOnly)
        throw db::DatasetError("Cannot modify a read-only dataset");
    showRecordTab();
    m_group->fieldByName("M_CODE").setReadOnly(false);
    DBEdit1->setEnabled(true);
    DBEdit1->setFocus();
}

void TfrmUserGroup::tblUserGroupAfterPost()
{
    const QString code = m_group->fieldByName("M_CODE").asString();
    try {
        WriteDateUpdate(CoUserGroupStk(), StampCode);
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
    m_group->fieldByName("M_CODE").setReadOnly(true);
    RefreshRecord();
    WriteLog("#3  ", "Post", code);
}

void TfrmUserGroup::tblUserGroupAfterCancel()
{
    m_group->fieldByName("M_CODE").setReadOnly(true);
    RefreshRecord();
    WriteLog("#3  ", "Cancel", m_group->isEmpty() ? QString() : m_group->fieldByName("M_CODE").asString());
}

// The group's rights and price levels go in the same transaction as the group
// row itself: the transaction begun here is committed after the row is
// deleted, or rolled back when anything fails on the way.
void TfrmUserGroup::tblUserGroupBeforeDelete()
{
    if (m_readOnly)
        throw db::DatasetError("Cannot modify a read-only dataset");
    if (!GroupHolds("DELMAS")) {
        ui::Dialogs::instance().message(DeleteDeniedText, ui::MsgType::Error, ui::Cancel);
        throw db::Abort{};
    }
    const QString code = m_group->fieldByName("M_CODE").asString();
    m_deleting.Begin({CoUserGroupDB(), CoUserGroupMAS()}, code,
                     {{m_qryusr.get(), DeleteRights + db::quoted(code)},
                      {m_qryDeletePL.get(), DeletePriceLevels + db::quoted(code)}});
}

void TfrmUserGroup::tblUserGroupAfterDelete()
{
    if (!m_deleting.Commit()) {
        RunGuarded([this] { m_group->refresh(); });
        return;
    }
    WriteLog("#3  ", "Delete", m_deleting.code());
    RunGuarded([this] { m_priceLevel->refresh(); });
}

// ---- commands ------------------------------------------------------------------------

void TfrmUserGroup::PostPending()
{
    if (m_group->inEditMode())
        m_group->post();
}

void TfrmUserGroup::RightsClick(AccessArea area)
{
    RunGuarded([&] {
        PostPending();
        if (m_group->isEmpty())
            return;
        const QString code = m_group->fieldByName("M_CODE").asString();
        m_qryusr->close();
        m_qryusr->setSql(SelectRights + db::quoted(code));
        m_qryusr->open();
        TdlgFileAccess editor(*m_qryusr, *m_access, code, this);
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
        PostPending();
        if (m_group->isEmpty())
            return;
        TdlgUserPriceLevel dialog(*this, this);
        dialog.exec();
    });
    RunGuarded([this] { m_priceLevel->refresh(); });
}

void TfrmUserGroup::bbtnPrintClick()
{
    TfrmFileMain::bbtnPrintClick();
    TdlgUserGroupDoc doc(m_group.get());
    doc.exec();
}

void TfrmUserGroup::Edit1Click()
{
    TfrmFileMain::Edit1Click();
    showRecordTab();
}

void TfrmUserGroup::TitleClick(const QString &field)
{
    if (!QStringList{"M_CODE", "M_DESC", "M_ODESC"}.contains(field, Qt::CaseInsensitive))
        return;
    RunGuarded([&] { m_group->setIndexFieldNames(field.toUpper()); });
}

// ---- price levels ----------------------------------------------------------------------

TdlgUserPriceLevel::TdlgUserPriceLevel(TfrmUserGroup &window, QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgUserPriceLevel");
    const QString group = window.tblUserGroup().fieldByName("M_CODE").asString();
    setWindowTitle("User Group | Price Level | " + group);

    m_table = std::make_unique<db::Table>(window.CoUserGroupMAS(), "MAS_USER_PRICELEVEL");
    m_table->setObjectName("tblUserPriceLevel");
    m_table->setRange({group}, {group});
    m_table->defineField("M_LEVEL").setDisplayLabel("Price Level");
    m_table->onNewRecord = [group](db::Dataset &ds) { ds.fieldByName("M_USER").setValue(group); };
    m_table->onPostError = [](db::Dataset &, const db::DbError &e) -> db::ErrorAction {
        if (e.code() == db::KeyViolationCode) {
            ui::showError(PriceLevelDuplicated);
            return db::ErrorAction::Abort;
        }
        if (e.code() == db::RequiredFieldMissingCode) {
            ui::showError(PriceLevelMissing);
            return db::ErrorAction::Abort;
        }
        return db::ErrorAction::Fail;
    };
    m_table->open();
    window.tblPriceLevel().refresh();

    QStringList levels;
    db::Table &all = window.tblPriceLevel();
    for (all.first(); !all.eof(); all.next())
        levels << all.fieldByName("M_CODE").asString();

    auto *layout = new QVBoxLayout(this);
    dbgPriceLevel = MakeBrowseGrid(this, "dbgPriceLevel", *m_table,
                                   {{"M_LEVEL", "Price Level", 14, {}, ui::EditorKind::DropDown, levels, levels}},
                                   true);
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
}

TdlgUserPriceLevel::~TdlgUserPriceLevel()
{
    dbgPriceLevel->setModel(nullptr);
    DBNavigator1->setDataSource(nullptr);
}

void TdlgUserPriceLevel::btnCloseClick()
{
    reject();
}

void TdlgUserPriceLevel::FormClose(bool &)
{
    if (m_table->inEditMode())
        m_table->cancel();
}

// ---- listing ------------------------------------------------------------------------------

TdlgUserGroupDoc::TdlgUserGroupDoc(db::Dataset *dataset, QWidget *parent)
    : TdlgSecurityListing("User Group", "User Group.rtm", "User Group Listing",
                          {{"M_CODE", "CODE", 30}, {"M_DESC", "DESCRIPTION", 75},
                           {"M_ODESC", "OTHER DESCRIPTION", 75}},
                          dataset, parent)
{
    setObjectName("dlgUserGroupDoc");
}
