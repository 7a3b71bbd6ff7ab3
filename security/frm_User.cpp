#include "frm_User.h"

#include "PasswordRules.h"
#include "UserRights.h"
#include "dlg_EnterPwd.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/CopyDSRec.h"
#include "shell/LookDlg.h"
#include "shell/uni_Cipher.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmUser *frmUser = nullptr;

namespace {
const QString AppConnection = QStringLiteral("CoUserDB");
const QString SysConnection = QStringLiteral("CoUserUserGroupDB");
const QString StkConnection = QStringLiteral("CoUserStk");
const QString StampCode = QStringLiteral("USERXX");
const QString DeleteLinks = QStringLiteral("Delete From Mas_User_Link Where M_User = ");
const QDate TimeBase(1899, 12, 30);

// Times of day are kept as date and time; only hours and minutes count.
void SetTimeField(db::Field &field)
{
    field.onGetText = [](const db::Field &f, bool) {
        return f.isNull() ? QString() : f.asDateTime().time().toString("HH:mm");
    };
    field.onSetText = [](db::Field &f, const QString &text) {
        if (text.trimmed().isEmpty())
            return f.clear();
        const QTime t = QTime::fromString(text.trimmed(), "H:mm");
        if (!t.isValid())
            throw db::DatasetError("'" + text + "' is not a valid time");
        f.setValue(QDateTime(TimeBase, t));
    };
}
} // namespace

QString LinkMasterTable(int linkType)
{
    switch (linkType) {
    case 1: return QStringLiteral("Mas_Brand");
    case 2: return QStringLiteral("Mas_Category");
    case 3: return QStringLiteral("Mas_Group");
    case 4: return QStringLiteral("Mas_Department");
    default: return QString();
    }
}

// ---- TDBCodeCombo ----------------------------------------------------------------------

TDBCodeCombo::TDBCodeCombo(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_codes.size())
            choose(m_codes.at(index));
    });
}

void TDBCodeCombo::setDataField(db::Dataset *dataset, const QString &field, const QStringList &codes,
                                const QStringList &words)
{
    m_dataset = dataset;
    m_field = field;
    setItems(codes, words);
    connect(dataset, &db::Dataset::currentRowChanged, this, [this] { RefreshFromField(); });
    connect(dataset, &db::Dataset::stateChanged, this, [this] { RefreshFromField(); });
    connect(dataset, &db::Dataset::rowsReset, this, [this] { RefreshFromField(); });
}

void TDBCodeCombo::setItems(const QStringList &codes, const QStringList &words)
{
    m_refreshing = true;
    m_codes = codes;
    clear();
    addItems(words);
    m_refreshing = false;
    RefreshFromField();
}

void TDBCodeCombo::choose(const QString &code)
{
    if (m_refreshing || !m_dataset)
        return;
    RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        m_dataset->fieldByName(m_field).setValue(code);
    });
    RefreshFromField();
}

QString TDBCodeCombo::code() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_codes.size() ? m_codes.at(i) : QString();
}

void TDBCodeCombo::RefreshFromField()
{
    if (!m_dataset)
        return;
    m_refreshing = true;
    const QString value = m_dataset->active() && !m_dataset->isEmpty()
                              ? m_dataset->fieldByName(m_field).asString().trimmed()
                              : QString();
    setCurrentIndex(m_codes.indexOf(value));
    m_refreshing = false;
}

void TDBCodeCombo::showPopup()
{
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

// ---- the window ------------------------------------------------------------------------

TfrmUser::TfrmUser() : TfrmFileMain("User")
{
    setObjectName("frmUser");
    frmUser = this;
    const db::Database app = db::connect(AppConnection, "POSAPP");
    const db::Database sys = db::connect(SysConnection, "POSSYS");
    db::connect(StkConnection, "POSSTK");

    m_user = std::make_unique<db::Table>(app, "MAS_USER");
    m_user->setObjectName("tblUser");
    m_user->setIndexFieldNames("M_CODE");
    const QList<QPair<QString, QString>> labels{
        {"M_CODE", "Code"}, {"M_DESC", "Description"}, {"M_ODESC", "Other Description"},
        {"M_SEX", "Sex"}, {"M_USERGROUP", "User Group"}, {"M_ACTIVE", "Active"},
        {"M_TEL", "Telephone"}, {"M_REMARK", "Remark"}, {"M_IC", "IC"}, {"M_BIRTHDAY", "Birthday"},
        {"M_ADDR1", "Address 1"}, {"M_ADDR2", "Address 2"}, {"M_ADDR3", "Address3"},
        {"M_POSTCODE", "Postcode"}, {"M_EMAIL", "Email"}, {"M_WEB", "Web Page"},
        {"M_COMMTYPE", "Commission Type"}, {"M_COMMISSION", "Commission %"}, {"M_DRAWER", "Drawer"},
        {"M_DATEFROM", "Time From"}, {"M_DATETO", "Time To"}, {"M_PHOTO", "Photo"},
        {"M_PASSWORD", "Password"}};
    for (const auto &l : labels)
        m_user->defineField(l.first).setDisplayLabel(l.second);
    m_user->defineField("M_BIRTHDAY").setDisplayFormat("dd/mm/yyyy");
    m_user->defineField("M_BIRTHDAY").setEditFormat("dd/mm/yyyy");
    m_user->defineField("M_FORECAST_AMT").setDisplayFormat("#0.00");
    SetRateField(m_user->defineField("M_COMMISSION"));
    SetTimeField(m_user->defineField("M_DATEFROM"));
    SetTimeField(m_user->defineField("M_DATETO"));
    m_user->beforeInsert = [this](db::Dataset &) { tblUserBeforeInsert(); };
    m_user->onNewRecord = [this](db::Dataset &) { tblUserNewRecord(); };
    m_user->beforeEdit = [this](db::Dataset &) {
        if (m_readOnly)
            throw db::DatasetError("Cannot modify a read-only dataset");
    };
    m_user->beforePost = [this](db::Dataset &) { tblUserBeforePost(); };
    m_user->afterPost = [this](db::Dataset &) { tblUserAfterPost(); };
    m_user->afterCancel = [this](db::Dataset &) { tblUserAfterCancel(); };
    m_user->beforeDelete = [this](db::Dataset &) { tblUserBeforeDelete(); };
    m_user->afterDelete = [this](db::Dataset &) { tblUserAfterDelete(); };
    m_user->onDeleteError = [this](db::Dataset &, const db::DbError &) {
        m_deleting.Rollback();
        return db::ErrorAction::Fail;
    };
    m_user->onPostError = [](db::Dataset &, const db::DbError &e) -> db::ErrorAction {
        if (e.code() == db::KeyViolationCode)
            throw db::KeyViolation(CodeExistsMessage, e.engineCode());
        return db::ErrorAction::Fail;
    };
    m_user->afterScroll = [this](db::Dataset &) { RefreshRecord(); };
    connect(m_user.get(), &db::Dataset::stateChanged, this, [this] {
        if (DBEdit1)
            DBEdit1->setEnabled(m_user->state() != db::Dataset::State::Edit);
    });

    m_groups = std::make_unique<db::Query>(
        sys, "Select M_Desc, M_ODesc, M_Code From Mas_UserGroup\nOrder By M_Desc");
    m_groups->setObjectName("tblUserGroup");
    m_schemas = std::make_unique<db::Query>(app, "Select M_Code, M_desc, M_ODesc From Mas_Sp_Schema\nOrder By M_Code");
    m_schemas->setObjectName("qrySchema");
    m_rate = std::make_unique<db::Table>(app, "MAS_RATE");
    m_links = std::make_unique<db::Table>(app, "MAS_USER_LINK");
    m_links->setObjectName("tblUserLink");
    m_links->setMasterSource(m_user.get(), "M_CODE", "M_USER");
    const db::Database storeDb = dmMMGroupAccess ? dmMMGroupAccess->CoMainMenuDB() : sys;
    m_storeList = std::make_unique<db::Query>(storeDb, "Select M_Code, M_Desc From Mas_Store\nOrder By M_Code");
    m_storeList->setObjectName("qryStore");
    m_stores = std::make_unique<db::Table>(app, "MAS_USER_STORE");
    m_stores->setObjectName("tblUserStore");
    m_stores->setMasterSource(m_user.get(), "M_CODE", "M_USERCODE");
    m_stores->defineField("M_STORE").setDisplayLabel("Store");
    m_stores->addLookupField("StoreDesc", QMetaType::QString, m_storeList.get(), "M_STORE", "M_CODE", "M_DESC");
    m_stores->onNewRecord = [](db::Dataset &ds) { ds.fieldByName("M_CREATE").setValue(QDateTime::currentDateTime()); };
    m_stores->beforePost = [](db::Dataset &ds) {
        ds.fieldByName("M_USER").setValue(LoggedInUserCode());
        ds.fieldByName("M_CHANGE").setValue(QDateTime::currentDateTime());
    };
    m_stores->afterPost = [this](db::Dataset &) {
        try {
            WriteDateUpdate(CoUserStk(), StampCode);
        } catch (const db::DbError &e) {
            ui::showError(e.text());
        }
    };
    m_linkMaster = std::make_unique<db::Table>();
    m_linkMaster->setConnection(app);
    m_linkMaster->setObjectName("tblLink");
    m_qry = std::make_unique<db::Query>(app);
    m_qry->setObjectName("qryQry");
    m_lookup = std::make_unique<db::Query>(app, "Select M_Code, M_Desc, M_ODesc From Mas_User");
    LDlgTrim->LookupTable = m_lookup.get();
    CopyRec = new TCopyRec(this);
    CopyRec->setObjectName("CopyRec");
    CopyRec->setDataset(m_user.get());
    CopyRec->Fields = {"M_ACTIVE", "M_ADDR1", "M_ADDR2", "M_ADDR3", "M_BIRTHDAY", "M_COMMISSION",
                       "M_COMMTYPE", "M_DATEFROM", "M_DATETO", "M_DESC", "M_DRAWER", "M_EMAIL",
                       "M_IC", "M_ODESC", "M_PASSWORD", "M_PHOTO", "M_POSTCODE", "M_REMARK",
                       "M_SEX", "M_TEL", "M_USERGROUP", "M_WEB", "M_LINK"};

    // 1. writable with CHGMAS or as the administrator's group
    m_readOnly = !(GroupHolds("CHGMAS") || IsAdministratorGroup());
    // 2. settings
    const ini::IniFile setup(SetupIni());
    m_fileSizeKb = setup.readString("GENERAL", "USER_FILESIZE", "0").trimmed().toInt();
    m_advanced = setup.readString("GENERAL", "ENABLE_ADVANCE_PASSWORD", "F").trimmed() == "T";

    buildBrowseTab();
    buildRecordTab();
    buildStoreTab();
    setDataSource(m_user.get());
    menuItem("Browse1")->setEnabled(false);
    menuItem("Edit1")->setText("Record");
    DBNavigator1->setReadOnly(m_readOnly);
    for (TDBEdit *e : findChildren<TDBEdit *>())
        if (e->dataSource() == m_user.get())
            e->setDatasetReadOnly(m_readOnly);
    btnLoadPhoto->setEnabled(!m_readOnly);
    btnClearPhoto->setEnabled(!m_readOnly);
    btnPassword->setVisible(m_advanced);
    btnCardID->setVisible(m_advanced);
    edtPassword->setReadOnly(m_advanced || m_readOnly);
    edtCardID->setReadOnly(m_advanced || m_readOnly);

    // 3. open the tables
    m_schemas->open();
    m_groups->open();
    m_rate->open();
    m_storeList->open();
    m_user->open();
    m_user->fieldByName("M_CODE").setReadOnly(true);
    m_links->open();
    m_stores->open();
    RerunGroups("Order By M_Desc");
    QStringList schemaCodes;
    for (m_schemas->first(); !m_schemas->eof(); m_schemas->next())
        schemaCodes << m_schemas->fieldByName("M_CODE").asString();
    cbSchema->setItems(schemaCodes, schemaCodes);
    PageControl1->setCurrentWidget(TabSheet2);
    pnlPhoto->hide();
    pnlMore->hide();
    RefreshRecord();
}

TfrmUser::~TfrmUser()
{
    if (frmUser == this)
        frmUser = nullptr;
    dbgUser->setModel(nullptr);
    dbgUserStore->setModel(nullptr);
    navUserStore->setDataSource(nullptr);
    CopyRec->setDataset(nullptr);
    LDlgTrim->LookupTable = nullptr;
    setDataSource(nullptr);
    m_deleting.Rollback();
    m_stores.reset();
    m_links.reset();
    m_linkMaster.reset();
    m_user.reset();
}

db::Database TfrmUser::CoUserDB() const { return db::connection(AppConnection); }
db::Database TfrmUser::CoUserUserGroupDB() const { return db::connection(SysConnection); }
db::Database TfrmUser::CoUserStk() const { return db::connection(StkConnection); }

void TfrmUser::buildBrowseTab()
{
    auto *layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    dbgUser = MakeBrowseGrid(TabSheet1, "dbgUser", *m_user,
                             {{"M_CODE", "Code", 10}, {"M_DESC", "Description", 30},
                              {"M_ODESC", "Other Description", 30}, {"M_TEL", "Telephone", 16},
                              {"M_EMAIL", "Email", 24}, {"M_USERGROUP", "User Group", 10},
                              {"M_ACTIVE", "Active", 6, {}, ui::EditorKind::CheckBox, {"T", "F"}}});
    layout->addWidget(dbgUser);
    connect(dbgUser->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { TitleClick(GridModel(dbgUser)->column(section).field); });
}

void TfrmUser::buildRecordTab()
{
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet2, "Record");
    auto *outer = new QHBoxLayout(TabSheet2);
    auto *grid = new QGridLayout;
    auto edit = [this](const QString &name, const QString &field, bool upper = false) {
        TDBEdit *e = MakeDBEdit(TabSheet2, name, *m_user, field, upper);
        return e;
    };
    DBEdit1 = edit("DBEdit1", "M_CODE", true);
    DBEdit2 = edit("DBEdit2", "M_DESC");
    DBEdit3 = edit("DBEdit3", "M_ODESC");
    ui::addFieldRow(grid, {"User ID", DBEdit1});
    ui::addFieldRow(grid, {"Name", DBEdit2});
    ui::addFieldRow(grid, {"Other Description", DBEdit3});

    edtPassword = ui::makeEdit(TabSheet2, "edtPassword", PasswordFieldWidth);
    ForceUpperCase(edtPassword);
    edtPassword->setEchoMode(QLineEdit::Password);
    btnPassword = ui::make<QToolButton>(TabSheet2, "btnPassword");
    btnPassword->setText("...");
    btnShowPassword = ui::make<QToolButton>(TabSheet2, "btnShowPassword");
    btnShowPassword->setText("ab");
    auto *pwRow = new QWidget(TabSheet2);
    auto *pwLayout = new QHBoxLayout(pwRow);
    pwLayout->setContentsMargins(0, 0, 0, 0);
    pwLayout->addWidget(edtPassword, 1);
    pwLayout->addWidget(btnShowPassword);
    pwLayout->addWidget(btnPassword);
    ui::addFieldRow(grid, {"Password", pwRow});
    edtCardID = ui::makeEdit(TabSheet2, "edtCardID", CardIdFieldWidth);
    edtCardID->setEchoMode(QLineEdit::Password);
    btnCardID = ui::make<QToolButton>(TabSheet2, "btnCardID");
    btnCardID->setText("...");
    auto *cardRow = new QWidget(TabSheet2);
    auto *cardLayout = new QHBoxLayout(cardRow);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(edtCardID, 1);
    cardLayout->addWidget(btnCardID);
    ui::addFieldRow(grid, {"Card ID", cardRow});
    connect(edtPassword, &QLineEdit::textEdited, this,
            [this] { PasswordTyped(edtPassword, "M_PASSWORD", PasswordFieldWidth, "Password"); });
    connect(edtCardID, &QLineEdit::textEdited, this,
            [this] { PasswordTyped(edtCardID, "M_CARDID", CardIdFieldWidth, "Card ID"); });
    connect(btnPassword, &QToolButton::clicked, this, [this] { btnPasswordClick(); });
    connect(btnCardID, &QToolButton::clicked, this, [this] { btnCardIDClick(); });
    connect(btnShowPassword, &QToolButton::pressed, this, [this] { edtPassword->setEchoMode(QLineEdit::Normal); });
    connect(btnShowPassword, &QToolButton::released, this, [this] { edtPassword->setEchoMode(QLineEdit::Password); });

    cbGroupCode = ui::make<TDBCodeCombo>(TabSheet2, "cbGroupCode");
    cbGroupDesc = ui::make<TDBCodeCombo>(TabSheet2, "cbGroupDesc");
    cbGroupCode->setDataField(m_user.get(), "M_USERGROUP", {}, {});
    cbGroupDesc->setDataField(m_user.get(), "M_USERGROUP", {}, {});
    cbGroupCode->onDropDown = [this] { RerunGroups("Order By M_Code"); };
    cbGroupDesc->onDropDown = [this] { RerunGroups("Order By M_Desc"); };
    auto *groupRow = new QWidget(TabSheet2);
    auto *groupLayout = new QHBoxLayout(groupRow);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->addWidget(cbGroupCode);
    groupLayout->addWidget(cbGroupDesc, 1);
    ui::addFieldRow(grid, {"User Group", groupRow});

    cbActive = ui::make<TDBCodeCombo>(TabSheet2, "cbActive");
    cbActive->setDataField(m_user.get(), "M_ACTIVE", {"T", "F"}, {"Active", "Inactive"});
    ui::addFieldRow(grid, {"Active", cbActive});
    edtTimeFrom = edit("edtTimeFrom", "M_DATEFROM");
    edtTimeTo = edit("edtTimeTo", "M_DATETO");
    ui::addFieldRow(grid, {"Time From", edtTimeFrom});
    ui::addFieldRow(grid, {"Time To", edtTimeTo});
    cbSex = ui::make<TDBCodeCombo>(TabSheet2, "cbSex");
    cbSex->setDataField(m_user.get(), "M_SEX", {"M", "F"}, {"Male", "Female"});
    ui::addFieldRow(grid, {"Sex", cbSex});
    edtBirthday = edit("edtBirthday", "M_BIRTHDAY");
    ui::addFieldRow(grid, {"Birthday", edtBirthday});
    cbDrawer = ui::make<TDBCodeCombo>(TabSheet2, "cbDrawer");
    cbDrawer->setDataField(m_user.get(), "M_DRAWER", {"N", "1", "2", "3", "4"},
                           {"None", "Drawer 1", "Drawer 2", "Drawer 3", "Drawer 4"});
    ui::addFieldRow(grid, {"Drawer", cbDrawer});

    auto *grid2 = new QGridLayout;
    const QList<QPair<QString, QString>> details{
        {"M_IC", "NRIC"}, {"M_TEL", "Telephone"}, {"M_EMAIL", "Email"}, {"M_WEB", "Web Page"},
        {"M_ADDR1", "Address 1"}, {"M_ADDR2", "Address 2"}, {"M_ADDR3", "Address3"},
        {"M_POSTCODE", "Postcode"}, {"M_REMARK", "Remark"}};
    for (const auto &d : details) {
        TDBEdit *e = edit("edt" + d.first.mid(2), d.first);
        detailEdits << e;
        ui::addFieldRow(grid2, {d.second, e});
    }
    btnPhoto = ui::makeButton(TabSheet2, "btnPhoto", "Photo >>");
    btnMore = ui::makeButton(TabSheet2, "btnMore", "More >>");
    connect(btnPhoto, &QPushButton::clicked, this, [this] { btnPhotoClick(); });
    connect(btnMore, &QPushButton::clicked, this, [this] { btnMoreClick(); });

    pnlPhoto = ui::make<QWidget>(TabSheet2, "pnlPhoto");
    auto *photoLayout = new QVBoxLayout(pnlPhoto);
    imgPhoto = ui::makeLabel(pnlPhoto, "imgPhoto", QString());
    imgPhoto->setMinimumSize(120, 140);
    btnLoadPhoto = ui::makeButton(pnlPhoto, "btnLoadPhoto", "Load Photo");
    btnClearPhoto = ui::makeButton(pnlPhoto, "btnClearPhoto", "Clear Photo");
    photoLayout->addWidget(imgPhoto);
    photoLayout->addWidget(btnLoadPhoto);
    photoLayout->addWidget(btnClearPhoto);
    connect(btnLoadPhoto, &QPushButton::clicked, this, [this] { btnLoadPhotoClick(); });
    connect(btnClearPhoto, &QPushButton::clicked, this, [this] { btnClearPhotoClick(); });

    pnlMore = ui::make<QWidget>(TabSheet2, "pnlMore");
    auto *moreGrid = new QGridLayout(pnlMore);
    cbLink = ui::make<TDBCodeCombo>(pnlMore, "cbLink");
    cbLink->setDataField(m_user.get(), "M_LINK", {"0", "1", "2", "3", "4"},
                         {"None", "Brand", "Category", "Group", "Department"});
    connect(cbLink, &QComboBox::activated, this, [this] { cbLinkChange(); });
    btnLink = ui::makeButton(pnlMore, "btnLink", "Link >>");
    connect(btnLink, &QPushButton::clicked, this, [this] { btnLinkClick(); });
    cbCommType = ui::make<TDBCodeCombo>(pnlMore, "cbCommType");
    cbCommType->setDataField(m_user.get(), "M_COMMTYPE", {"N", "F", "I", "S"},
                             {"None", "Fixed Rate", "Inventory Rate", "Schema Rate"});
    connect(cbCommType, &QComboBox::activated, this, [this] { cbCommTypeExit(); });
    cbSchema = ui::make<TDBCodeCombo>(pnlMore, "cbSchema");
    cbSchema->setDataField(m_user.get(), "M_SCHEMA_CODE", {}, {});
    lblSchemaLink = ui::makeButton(pnlMore, "lblSchemaLink", "Schema Link >>");
    lblSchemaLink->setFlat(true);
    connect(lblSchemaLink, &QPushButton::clicked, this, [this] { lblSchemaLinkClick(); });
    edtCommission = MakeDBEdit(pnlMore, "edtCommission", *m_user, "M_COMMISSION");
    ui::addFieldRow(moreGrid, {"Link to", cbLink});
    moreGrid->addWidget(btnLink, moreGrid->rowCount(), 1);
    ui::addFieldRow(moreGrid, {"Commission Group", cbCommType});
    moreGrid->addWidget(lblSchemaLink, moreGrid->rowCount(), 0);
    moreGrid->addWidget(cbSchema, moreGrid->rowCount() - 1, 1);
    ui::addFieldRow(moreGrid, {"Commission %", edtCommission});

    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addStretch(1);
    auto *middle = new QVBoxLayout;
    middle->addLayout(grid2);
    middle->addLayout(ui::buttonRow({btnPhoto, btnMore}));
    middle->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(pnlPhoto);
    right->addWidget(pnlMore);
    right->addStretch(1);
    outer->addLayout(left, 1);
    outer->addLayout(middle, 1);
    outer->addLayout(right);
}

void TfrmUser::buildStoreTab()
{
    TabSheet3 = new QWidget(PageControl1);
    TabSheet3->setObjectName("TabSheet3");
    PageControl1->addTab(TabSheet3, "User Store");
    auto *layout = new QVBoxLayout(TabSheet3);
    auto *head = new QHBoxLayout;
    head->addWidget(MakeDBEdit(TabSheet3, "edtStoreUserCode", *m_user, "M_CODE"));
    head->addWidget(MakeDBEdit(TabSheet3, "edtStoreUserName", *m_user, "M_DESC"), 1);
    for (TDBEdit *e : TabSheet3->findChildren<TDBEdit *>())
        e->setReadOnly(true);
    layout->addLayout(head);
    QStringList codes;
    dbgUserStore = MakeBrowseGrid(TabSheet3, "dbgUserStore", *m_stores,
                                  {{"M_STORE", "Store", 12}, {"StoreDesc", "Description", 40, {}, ui::EditorKind::ReadOnly}},
                                  true);
    layout->addWidget(dbgUserStore, 1);
    navUserStore = new TDBNavigator("navUserStore", TabSheet3);
    navUserStore->setDataSource(m_stores.get());
    layout->addWidget(navUserStore);
}

// ---- showing the record ------------------------------------------------------------------

void TfrmUser::RefreshRecord()
{
    if (!m_user || !edtPassword)
        return;
    const bool has = m_user->active() && !m_user->isEmpty();
    // the edits show the stored texts decoded; they are never shown unmasked
    // except through the show button
    edtPassword->setText(has ? DecodePassword(m_user->fieldByName("M_PASSWORD").asString(), PasswordKey) : QString());
    edtCardID->setText(has ? DecodePassword(m_user->fieldByName("M_CARDID").asString(), PasswordKey) : QString());
    if (has && !m_user->fieldByName("M_PHOTO").isNull()) {
        QPixmap picture;
        picture.loadFromData(m_user->fieldByName("M_PHOTO").asVariant().toByteArray());
        imgPhoto->setPixmap(picture);
    } else {
        imgPhoto->clear();
    }
    UpdateLinkTypeEnabled();
    UpdateSchemaVisible();
}

bool TfrmUser::UserHasLinks()
{
    if (!m_user->active() || m_user->isEmpty())
        return false;
    return db::exists(CoUserDB(), "SELECT 1 FROM MAS_USER_LINK WHERE M_USER = ?",
                      {m_user->fieldByName("M_CODE").asString()});
}

void TfrmUser::UpdateLinkTypeEnabled()
{
    cbLink->setEnabled(!UserHasLinks());
    btnLink->setEnabled(m_user->active() && !m_user->isEmpty() &&
                        m_user->fieldByName("M_LINK").asInteger() > 0);
}

void TfrmUser::UpdateSchemaVisible()
{
    const bool schema = m_user->active() && !m_user->isEmpty() &&
                        m_user->fieldByName("M_COMMTYPE").asString() == "S";
    cbSchema->setVisible(schema);
    lblSchemaLink->setVisible(schema);
}

void TfrmUser::cbCommTypeExit()
{
    UpdateSchemaVisible();
}

void TfrmUser::cbLinkChange()
{
    btnLink->setEnabled(cbLink->code() != "0" && !cbLink->code().isEmpty());
}

void TfrmUser::RerunGroups(const QString &order)
{
    RunGuarded([&] {
        m_groups->close();
        m_groups->setSql("Select M_Code, M_Desc, M_ODesc From Mas_UserGroup\n" + order);
        m_groups->open();
        QStringList codes, byCode, byDesc;
        for (m_groups->first(); !m_groups->eof(); m_groups->next()) {
            const QString code = m_groups->fieldByName("M_CODE").asString();
            const QString desc = m_groups->fieldByName("M_DESC").asString();
            const QString odesc = m_groups->fieldByName("M_ODESC").asString();
            codes << code;
            byCode << code + "  " + desc + "  " + odesc;
            byDesc << desc + "  " + odesc + "  " + code;
        }
        cbGroupCode->setItems(codes, byCode);
        cbGroupDesc->setItems(codes, byDesc);
    });
}

// ---- the user table's events ----------------------------------------------------------------

void TfrmUser::tblUserBeforeInsert()
{
    if (m_readOnly)
        throw db::DatasetError("Cannot modify a read-only dataset");
    PageControl1->setCurrentWidget(TabSheet2);
    m_user->fieldByName("M_CODE").setReadOnly(false);
    DBEdit1->setEnabled(true);
    DBEdit1->setFocus();
}

void TfrmUser::tblUserNewRecord()
{
    db::Dataset &u = *m_user;
    u.fieldByName("M_BIRTHDAY").setValue(QDateTime(QDate(2080, 1, 1), QTime(0, 0)));
    u.fieldByName("M_SEX").setValue("F");
    u.fieldByName("M_DRAWER").setValue("N");
    u.fieldByName("M_ACTIVE").setValue("T");
    u.fieldByName("M_COMMTYPE").setValue("N");
    u.fieldByName("M_DATEFROM").setValue(QDateTime(TimeBase, QTime(0, 0)));
    u.fieldByName("M_DATETO").setValue(QDateTime(TimeBase, QTime(23, 59)));
    u.fieldByName("M_COMMISSION").setValue(0.0);
    u.fieldByName("M_LINK").setValue(0);
}

void TfrmUser::tblUserBeforePost()
{
    if (m_user->fieldByName("M_PASSWORD").asString().trimmed().isEmpty()) {
        ui::showError(PasswordNotFound);
        throw db::Abort{};
    }
    if (m_user->fieldByName("M_USERGROUP").asString().trimmed().isEmpty()) {
        ui::showError(UserGroupNotFound);
        throw db::Abort{};
    }
}

void TfrmUser::tblUserAfterPost()
{
    const QString code = m_user->fieldByName("M_CODE").asString();
    UpdateLinkTypeEnabled();
    try {
        WriteDateUpdate(CoUserStk(), StampCode);
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
    m_user->fieldByName("M_CODE").setReadOnly(true);
    DBEdit1->RefreshFromField();
    WriteLog("#3  ", "Post", code);
}

void TfrmUser::tblUserAfterCancel()
{
    m_user->fieldByName("M_CODE").setReadOnly(true);
    RefreshRecord();
    WriteLog("#3  ", "Cancel", m_user->isEmpty() ? QString() : m_user->fieldByName("M_CODE").asString());
}

// The user's links go in the same transaction as the user row.
void TfrmUser::tblUserBeforeDelete()
{
    if (m_readOnly)
        throw db::DatasetError("Cannot modify a read-only dataset");
    if (!GroupHolds("DELMAS")) {
        ui::Dialogs::instance().message(DeleteDeniedText, ui::MsgType::Error, ui::Cancel);
        throw db::Abort{};
    }
    const QString code = m_user->fieldByName("M_CODE").asString();
    m_deleting.Begin({CoUserDB()}, code, {{m_qry.get(), DeleteLinks + db::quoted(code)}});
}

void TfrmUser::tblUserAfterDelete()
{
    if (!m_deleting.Commit()) {
        RunGuarded([this] { m_user->refresh(); });
        return;
    }
    WriteLog("#3  ", "Delete", m_deleting.code());
    RunGuarded([this] { m_links->refresh(); });
    RefreshRecord();
}

// ---- passwords and card IDs -------------------------------------------------------------------

// Typed straight into the edit: stored encoded all the same.
void TfrmUser::PasswordTyped(QLineEdit *edit, const QString &field, int width, const QString &purpose)
{
    const QString typed = edit->text().toUpper();
    if (!typed.isEmpty() && !StoredPasswordFits(typed, width)) {
        ui::showError(TooLongMessage(purpose, width));
        RefreshRecord();
        return;
    }
    RunGuarded([&] {
        if (!m_user->inEditMode())
            m_user->edit();
        m_user->fieldByName(field).setValue(typed.isEmpty() ? QString() : StoredPassword(typed));
    });
}

void TfrmUser::SetByButton(const QString &purpose, const QString &field, bool strict)
{
    if (m_user->isEmpty())
        return;
    const QString stored = m_user->fieldByName(field).asString();
    QString result;
    if (EnterPasswordPrompt) {
        result = EnterPasswordPrompt(purpose, stored, strict);
    } else {
        TdlgEnterPwd dialog;
        result = dialog.Prompt(purpose, stored, strict);
    }
    if (result == stored)
        return;
    const bool ok = RunGuarded([&] {
        if (m_user->state() == db::Dataset::State::Browse)
            m_user->edit();
        m_user->fieldByName(field).setValue(result);
        m_user->post();
    });
    RefreshRecord();
    if (ok)
        ui::showInfo(purpose + " updated.");
}

void TfrmUser::btnPasswordClick()
{
    SetByButton("Password", "M_PASSWORD", true);
}

void TfrmUser::btnCardIDClick()
{
    SetByButton("Card ID", "M_CARDID", false);
}

// ---- panels, photo, links, schemas ---------------------------------------------------------------

void TfrmUser::btnPhotoClick()
{
    pnlPhoto->setVisible(pnlPhoto->isHidden());
}

void TfrmUser::btnMoreClick()
{
    pnlMore->setVisible(pnlMore->isHidden());
}

void TfrmUser::btnLoadPhotoClick()
{
    const QString file = ui::Dialogs::instance().openFile("Photo", QString(), "Bitmaps (*.bmp)");
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ui::showError("Cannot open " + file);
        return;
    }
    if (m_fileSizeKb > 0 && f.size() > qint64(m_fileSizeKb) * 1024) {
        ui::showError("Photo too large !\r\nThe photo may hold at most " + QString::number(m_fileSizeKb) +
                      " KB.");
        return;
    }
    const QByteArray bytes = f.readAll();
    RunGuarded([&] {
        if (!m_user->inEditMode())
            m_user->edit();
        m_user->fieldByName("M_PHOTO").setValue(bytes);
    });
    RefreshRecord();
}

void TfrmUser::btnClearPhotoClick()
{
    RunGuarded([&] {
        if (!m_user->inEditMode())
            m_user->edit();
        m_user->fieldByName("M_PHOTO").clear();
    });
    RefreshRecord();
}

void TfrmUser::btnLinkClick()
{
    if (m_user->inEditMode() || m_user->isEmpty() || m_user->fieldByName("M_CODE").asString().isEmpty())
        return;
    const int type = int(m_user->fieldByName("M_LINK").asInteger());
    if (type <= 0)
        return;
    RunGuarded([&] {
        m_linkMaster->close();
        m_linkMaster->setTableName(LinkMasterTable(type));
        m_linkMaster->open();
        m_links->refresh();
        TDLDlgUserLink dialog(*this, this);
        dialog.exec();
    });
    m_linkMaster->close();
    UpdateLinkTypeEnabled();
}

void TfrmUser::lblSchemaLinkClick()
{
    RunGuarded([&] {
        TdlgSpCommissionSchema dialog(CoUserDB(), this);
        dialog.exec();
    });
    RunGuarded([&] {
        m_schemas->close();
        m_schemas->open();
        QStringList codes;
        for (m_schemas->first(); !m_schemas->eof(); m_schemas->next())
            codes << m_schemas->fieldByName("M_CODE").asString();
        cbSchema->setItems(codes, codes);
    });
}

// ---- commands ------------------------------------------------------------------------------------

void TfrmUser::bbtnPrintClick()
{
    TfrmFileMain::bbtnPrintClick();
    if (m_user->inEditMode())
        m_user->cancel();
    TdlgUserFilter filter(*this, this);
    filter.exec();
}

void TfrmUser::Browse1Click()
{
    PageControl1->setCurrentWidget(TabSheet1);
}

void TfrmUser::Edit1Click()
{
    PageControl1->setCurrentWidget(TabSheet2);
}

void TfrmUser::TitleClick(const QString &field)
{
    if (!QStringList{"M_CODE", "M_DESC", "M_ODESC", "M_SEX", "M_USERGROUP"}.contains(field, Qt::CaseInsensitive))
        return;
    RunGuarded([&] { m_user->setIndexFieldNames(field.toUpper()); });
}
