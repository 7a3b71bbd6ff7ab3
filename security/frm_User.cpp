/*
 * Builds and runs the window that edits user records, on top of the shared master-file window. The
 * constructor opens the connections, creates the data module, builds the Record and User Store
 * pages and then loads the first row. Most edits are bound to fields of the user table, but the
 * password, the card ID and the photo are not: RefreshRecord copies them from the row to the
 * screen, and their handlers write them back. Moving to another row calls RefreshRecord, which
 * also decides whether the link and schema controls are usable. Database work in the handlers
 * mostly runs inside RunGuarded.
 */
#include "frm_User.h"
#include "platform/numbers/Numbers.h"

#include "PasswordRules.h"
#include "UserRights.h"
#include "dlg_EnterPwd.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Layout.h"
#include "shell/CopyDSRec.h"
#include "shell/uni_Cipher.h"

#include <QAction>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Points to the window once its constructor has finished; the destructor clears it if it still
// points to that window.
TfrmUser *frmUser = nullptr;

namespace {
// The constructor opens the connection under this name and CoUserUserGroupDB() looks it up by the
// same name, so both must use this constant.
const QString SysConnection = QStringLiteral("CoUserUserGroupDB");

} // namespace

std::vector<report::Column> UserListingColumns()
{
    return {{"M_CODE", "CODE", 25, {}, report::Align::Left},
            {"M_DESC", "DESCRIPTION", 50, {}, report::Align::Left},
            {"M_ODESC", "OTHER DESCRIPTION", 50, {}, report::Align::Left},
            {"M_TEL", "TEL", 30, {}, report::Align::Left},
            {"M_EMAIL", "EMAIL", 40, {}, report::Align::Left}};
}

// The definition is built on the first call and kept for the rest of the program, so the reference
// handed to the base class stays valid.
const MasterFileDef &UserDef()
{
    static const MasterFileDef def = [] {
        using ui::EditorKind;
        MasterFileDef d("User", "User", "MAS_USER", "POSAPP", "CoUserDB",
                        "CoUserStk", "USERXX");
        d.sortFields = {"M_CODE", "M_DESC", "M_ODESC", "M_SEX", "M_USERGROUP"};
        d.listing = {"User", "User.rtm", "User Listing", UserListingColumns()};
        d.columns = {ui::column("M_CODE", "Code", 10, EditorKind::ReadOnly),
                     ui::column("M_DESC", "Description", 30, EditorKind::ReadOnly),
                     ui::column("M_ODESC", "Other Description", 30, EditorKind::ReadOnly),
                     ui::column("M_TEL", "Telephone", 16, EditorKind::ReadOnly),
                     ui::column("M_EMAIL", "Email", 24, EditorKind::ReadOnly),
                     ui::column("M_USERGROUP", "User Group", 10, EditorKind::ReadOnly),
                     ui::column("M_ACTIVE", "Active", 6, EditorKind::CheckBox)};
        d.logCancel = true;
        d.editShowsRecord = true;
        return d;
    }();
    return def;
}

// ---- the window ------------------------------------------------------------------------

TfrmUser::TfrmUser() : TfrmMasterFile(UserDef())
{
    const db::Database sys = OpenConnection(SysConnection, "POSSYS");
    // Without the main menu's data module the store data is read through the POSSYS connection
    // instead.
    const db::Database storeDb = dmMMGroupAccess ? dmMMGroupAccess->CoMainMenuDB() : sys;
    m_data = std::make_unique<TdmUser>(masterConnection(), sys, storeDb, tblMaster());
    defineFields();
    // The fields handed to CopyRec. M_CODE and M_CARDID are not among them, while M_PASSWORD is,
    // in its stored form.
    CopyRec->Fields = {"M_ACTIVE", "M_ADDR1", "M_ADDR2", "M_ADDR3", "M_BIRTHDAY", "M_COMMISSION",
                       "M_COMMTYPE", "M_DATEFROM", "M_DATETO", "M_DESC", "M_DRAWER", "M_EMAIL",
                       "M_IC", "M_ODESC", "M_PASSWORD", "M_PHOTO", "M_POSTCODE", "M_REMARK",
                       "M_SEX", "M_TEL", "M_USERGROUP", "M_WEB", "M_LINK"};
    // The password, card ID and photo controls are not bound to the table, so without this handler
    // they would go on showing the previous user after a move.
    tblMaster().afterScroll = [this](db::Dataset &) { RefreshRecord(); };
    tblUserStore().afterPost = [this](db::Dataset &) { WriteStamp(); };

    // settings
    const ini::IniFile setup(SetupIni());
    // Largest photo size in KB. A missing entry reads as 0, and btnLoadPhotoClick takes 0 as no
    // limit.
    m_fileSizeKb = numbers::setting("Setup.ini GENERAL USER_FILESIZE", setup.readString("GENERAL", "USER_FILESIZE", "0"), 0, 0, INT_MAX);
    // Just a capital T, with or without blanks around it, turns this on; "t" or "TRUE" leaves it
    // off.
    m_advanced = setup.readString("GENERAL", "ENABLE_ADVANCE_PASSWORD", "F").trimmed() == "T";

    buildRecordTab();
    buildStoreTab();
    menuItem("Browse1")->setEnabled(true);
    enterToTab = ui::EnterToTab::install(TabSheet2);
    enterToTab->setEnabled(ENTER_TO_TAB == "T");

    // 1. writable with CHGMAS or as the administrator's group
    SetReadOnly(!(GroupHolds("CHGMAS") || IsAdministratorGroup()));
    for (TDBEdit *e : TabSheet3->findChildren<TDBEdit *>())
        e->setDatasetReadOnly(true);   // the page only names the user
    // These buttons change M_PHOTO from code, not through a bound edit, so they are switched off
    // here for a user who may not change records.
    btnLoadPhoto->setEnabled(!readOnly());
    btnClearPhoto->setEnabled(!readOnly());
    // 2. passwords typed in, or set only through their buttons
    btnPassword->setVisible(m_advanced);
    btnCardID->setVisible(m_advanced);
    // A plain line edit does not follow the table's read-only state, so it is set by hand. With
    // advanced passwords on, typing is blocked as well and the "..." button is the way to change
    // the value.
    edtPassword->setReadOnly(m_advanced || readOnly());
    edtCardID->setReadOnly(m_advanced || readOnly());

    // 3. open the tables and show the record
    m_data->Open();
    // The group and schema lists come from the database, so they are filled after Open() and
    // before the first RefreshRecord().
    FillGroupPickers(TdmUser::GroupOrder::ByDesc);
    const QStringList schemas = m_data->SchemaCodes();
    cbSchema->setItems(schemas, schemas);
    showRecordTab();
    pnlPhoto->hide();
    pnlMore->hide();
    RefreshRecord();
    // Set last, so that code reading the global pointer finds a window that is completely built.
    frmUser = this;
}

// Members such as m_data are destroyed before the Qt base class deletes the child widgets. The
// grid and the navigator therefore let go of the store table here; otherwise they would hold on to
// a table that is already gone.
TfrmUser::~TfrmUser()
{
    if (frmUser == this)
        frmUser = nullptr;
    if (dbgUserStore)
        dbgUserStore->setModel(nullptr);
    if (navUserStore)
        navUserStore->setDataSource(nullptr);
}

db::Database TfrmUser::CoUserUserGroupDB() const
{
    return db::connection(SysConnection);
}

// Gives the user table's fields their labels and formats. It runs before the pages are built, so
// the bound edits find the fields ready.
void TfrmUser::defineFields()
{
    db::Table &u = tblMaster();
    const QList<QPair<QString, QString>> labels{
        {"M_SEX", "Sex"}, {"M_USERGROUP", "User Group"}, {"M_ACTIVE", "Active"},
        {"M_TEL", "Telephone"}, {"M_REMARK", "Remark"}, {"M_IC", "IC"}, {"M_BIRTHDAY", "Birthday"},
        {"M_ADDR1", "Address 1"}, {"M_ADDR2", "Address 2"}, {"M_ADDR3", "Address3"},
        {"M_POSTCODE", "Postcode"}, {"M_EMAIL", "Email"}, {"M_WEB", "Web Page"},
        {"M_COMMTYPE", "Commission Type"}, {"M_COMMISSION", "Commission %"}, {"M_DRAWER", "Drawer"},
        {"M_DATEFROM", "Time From"}, {"M_DATETO", "Time To"}, {"M_PHOTO", "Photo"},
        {"M_PASSWORD", "Password"}};
    for (const auto &l : labels)
        u.defineField(l.first).setDisplayLabel(l.second);
    // M_BIRTHDAY already got its label in the loop above; the code counts on defineField handing
    // back the same field each time it is called with that name.
    u.defineField("M_BIRTHDAY").setDisplayFormat("dd/mm/yyyy");
    u.defineField("M_BIRTHDAY").setEditFormat("dd/mm/yyyy");
    u.defineField("M_FORECAST_AMT").setDisplayFormat("#0.00");
    SetRateField(u.defineField("M_COMMISSION"));
    SetTimeOfDayField(u.defineField("M_DATEFROM"));
    SetTimeOfDayField(u.defineField("M_DATETO"));
}

// Lays the page out in three parts: the base class's grid on the left, the personal details with
// the two panel buttons in the middle, and the photo and "More" panels on the right.
void TfrmUser::buildRecordTab()
{
    db::Table &u = tblMaster();
    QGridLayout *grid = recordGrid;
    auto edit = [&](const QString &name, const QString &field) { return AddEdit(TabSheet2, name, field); };

    // Not bound to M_PASSWORD, because the field holds encoded text. RefreshRecord decodes it into
    // this edit and PasswordTyped encodes it on the way back.
    edtPassword = ui::makeEdit(TabSheet2, "edtPassword", PasswordFieldWidth);
    ForceUpperCase(edtPassword);
    edtPassword->setEchoMode(QLineEdit::Password);
    btnPassword = ui::make<QToolButton>(TabSheet2, "btnPassword");
    btnPassword->setText("...");
    btnShowPassword = ui::make<QToolButton>(TabSheet2, "btnShowPassword");
    btnShowPassword->setText("ab");
    ui::addFieldRow(grid, {"Password", ui::sideBySide(TabSheet2, {edtPassword, btnShowPassword, btnPassword})});
    edtCardID = ui::makeEdit(TabSheet2, "edtCardID", CardIdFieldWidth);
    edtCardID->setEchoMode(QLineEdit::Password);
    btnCardID = ui::make<QToolButton>(TabSheet2, "btnCardID");
    btnCardID->setText("...");
    ui::addFieldRow(grid, {"Card ID", ui::sideBySide(TabSheet2, {edtCardID, btnCardID})});
    // textEdited is sent for typing but not for setText(), so filling the edit in RefreshRecord
    // does not come back here and put the record into edit mode.
    connect(edtPassword, &QLineEdit::textEdited, this,
            [this] { PasswordTyped(edtPassword, "M_PASSWORD", PasswordFieldWidth, "Password"); });
    connect(edtCardID, &QLineEdit::textEdited, this,
            [this] { PasswordTyped(edtCardID, "M_CARDID", CardIdFieldWidth, "Card ID"); });
    connect(btnPassword, &QToolButton::clicked, this, [this] { btnPasswordClick(); });
    connect(btnCardID, &QToolButton::clicked, this, [this] { btnCardIDClick(); });
    // The password is readable just while the button is held down; letting go masks it again.
    connect(btnShowPassword, &QToolButton::pressed, this, [this] { edtPassword->setEchoMode(QLineEdit::Normal); });
    connect(btnShowPassword, &QToolButton::released, this, [this] { edtPassword->setEchoMode(QLineEdit::Password); });

    cbGroupCode = ui::make<TDBCodeCombo>(TabSheet2, "cbGroupCode");
    cbGroupDesc = ui::make<TDBCodeCombo>(TabSheet2, "cbGroupDesc");
    // Both combos are bound to the same field and differ in how they word and sort the groups.
    // Their lists stay empty until FillGroupPickers runs.
    cbGroupCode->setDataField(&u, "M_USERGROUP", {}, {});
    cbGroupDesc->setDataField(&u, "M_USERGROUP", {}, {});
    // The groups are read again each time the list drops down, so changes made to them meanwhile
    // show up, in the order that suits this combo.
    cbGroupCode->onDropDown = [this] { FillGroupPickers(TdmUser::GroupOrder::ByCode); };
    cbGroupDesc->onDropDown = [this] { FillGroupPickers(TdmUser::GroupOrder::ByDesc); };
    ui::addFieldRow(grid, {"User Group", ui::sideBySide(TabSheet2, {cbGroupDesc, cbGroupCode})});

    cbActive = ui::make<TDBCodeCombo>(TabSheet2, "cbActive");
    // Codes and words are matched by position: "T" is stored for Active and "F" for Inactive.
    // Adding a choice means extending both lists at the same place.
    cbActive->setDataField(&u, "M_ACTIVE", {"T", "F"}, {"Active", "Inactive"});
    ui::addFieldRow(grid, {"Active", cbActive});
    edtTimeFrom = edit("edtTimeFrom", "M_DATEFROM");
    edtTimeTo = edit("edtTimeTo", "M_DATETO");
    ui::addFieldRow(grid, {"Time From", edtTimeFrom});
    ui::addFieldRow(grid, {"Time To", edtTimeTo});
    cbSex = ui::make<TDBCodeCombo>(TabSheet2, "cbSex");
    cbSex->setDataField(&u, "M_SEX", {"M", "F"}, {"Male", "Female"});
    ui::addFieldRow(grid, {"Sex", cbSex});
    edtBirthday = edit("edtBirthday", "M_BIRTHDAY");
    ui::addFieldRow(grid, {"Birthday", edtBirthday});
    cbDrawer = ui::make<TDBCodeCombo>(TabSheet2, "cbDrawer");
    cbDrawer->setDataField(&u, "M_DRAWER", {"N", "1", "2", "3", "4"},
                           {"None", "Drawer 1", "Drawer 2", "Drawer 3", "Drawer 4"});
    ui::addFieldRow(grid, {"Drawer", cbDrawer});

    auto *grid2 = new QGridLayout;
    const QList<QPair<QString, QString>> details{
        {"M_IC", "NRIC"}, {"M_TEL", "Telephone"}, {"M_EMAIL", "Email"}, {"M_WEB", "Web Page"},
        {"M_ADDR1", "Address 1"}, {"M_ADDR2", "Address 2"}, {"M_ADDR3", "Address3"},
        {"M_POSTCODE", "Postcode"}, {"M_REMARK", "Remark"}};
    for (const auto &d : details) {
        // The object name is the field name without its "M_" prefix, so M_IC becomes "edtIC" and
        // M_ADDR1 becomes "edtADDR1".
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
    cbLink->setDataField(&u, "M_LINK", {"0", "1", "2", "3", "4"},
                         {"None", "Brand", "Category", "Group", "Department"});
    // activated is sent when the user picks an entry, not when code changes the combo. Moving
    // between records is covered by UpdateLinkTypeEnabled instead.
    connect(cbLink, &QComboBox::activated, this, [this] { cbLinkChange(); });
    btnLink = ui::makeButton(pnlMore, "btnLink", "Link >>");
    connect(btnLink, &QPushButton::clicked, this, [this] { btnLinkClick(); });
    cbCommType = ui::make<TDBCodeCombo>(pnlMore, "cbCommType");
    cbCommType->setDataField(&u, "M_COMMTYPE", {"N", "F", "I", "S"},
                             {"None", "Fixed Rate", "Inventory Rate", "Schema Rate"});
    connect(cbCommType, &QComboBox::activated, this, [this] { cbCommTypeExit(); });
    cbSchema = ui::make<TDBCodeCombo>(pnlMore, "cbSchema");
    cbSchema->setDataField(&u, "M_SCHEMA_CODE", {}, {});
    lblSchemaLink = ui::makeButton(pnlMore, "lblSchemaLink", "Schema Link >>");
    lblSchemaLink->setFlat(true);
    connect(lblSchemaLink, &QPushButton::clicked, this, [this] { lblSchemaLinkClick(); });
    edtCommission = AddEdit(pnlMore, "edtCommission", "M_COMMISSION");
    ui::addFieldRow(moreGrid, {"Link to", cbLink});
    moreGrid->addWidget(btnLink, moreGrid->rowCount(), 1);
    ui::addFieldRow(moreGrid, {"Commission Group", cbCommType});
    moreGrid->addWidget(lblSchemaLink, moreGrid->rowCount(), 0);
    // The label just added has made the grid one row longer, so one is subtracted to land beside
    // it: with 3 rows before, the label goes into row 3, the count becomes 4, and the combo also
    // goes into row 3.
    moreGrid->addWidget(cbSchema, moreGrid->rowCount() - 1, 1);
    ui::addFieldRow(moreGrid, {"Commission %", edtCommission});

    auto *middle = new QVBoxLayout;
    middle->addLayout(grid2);
    middle->addLayout(ui::buttonRow({btnPhoto, btnMore}));
    middle->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(pnlPhoto);
    right->addWidget(pnlMore);
    right->addStretch(1);
    recordRow->addLayout(middle, 1);
    recordRow->addLayout(right);
}

// Must run before the constructor's loop over TabSheet3, which makes the two edits at the top
// read-only. In the grid the store code can be entered, while its description is for display.
void TfrmUser::buildStoreTab()
{
    TabSheet3 = AddPage("TabSheet3", "User Store");
    auto *layout = new QVBoxLayout(TabSheet3);
    auto *head = new QHBoxLayout;
    head->addWidget(ui::makeDBEdit(TabSheet3, "edtStoreUserCode", tblMaster(), "M_CODE"));
    head->addWidget(ui::makeDBEdit(TabSheet3, "edtStoreUserName", tblMaster(), "M_DESC"), 1);
    layout->addLayout(head);
    dbgUserStore = ui::makeDataGrid(TabSheet3, "dbgUserStore", tblUserStore(),
                                    {ui::column("M_STORE", "Store", 12),
                                     ui::column("StoreDesc", "Description", 40, ui::EditorKind::ReadOnly)},
                                    true);
    layout->addWidget(dbgUserStore, 1);
    navUserStore = new TDBNavigator("navUserStore", TabSheet3);
    navUserStore->setDataSource(&tblUserStore());
    layout->addWidget(navUserStore);
}

// ---- showing the record ------------------------------------------------------------------

bool TfrmUser::hasRecord() const
{
    // active() is tested first so that a table not yet opened simply counts as having no record.
    return tblMaster().active() && !tblMaster().isEmpty();
}

// Lets the base class refresh its part, then fills the controls that are not bound to fields.
// Handlers also call it to drop what is on screen and show the record's current values again.
void TfrmUser::RefreshRecord()
{
    TfrmMasterFile::RefreshRecord();
    // A call that arrives before the constructor has made the data module and the password edit
    // ends here, as there is nothing to fill yet.
    if (!m_data || !edtPassword)
        return;
    const db::Table &u = tblMaster();
    const bool has = hasRecord();
    // the edits show the stored texts decoded; they are never shown unmasked
    // except through the show button
    edtPassword->setText(has ? DecodePassword(u.fieldByName("M_PASSWORD").asString(), PasswordKey) : QString());
    edtCardID->setText(has ? DecodePassword(u.fieldByName("M_CARDID").asString(), PasswordKey) : QString());
    if (has && !u.fieldByName("M_PHOTO").isNull()) {
        // The field holds the bytes of the picture file as loaded. If they cannot be read as a
        // picture the pixmap stays null and the label shows nothing.
        QPixmap picture;
        picture.loadFromData(u.fieldByName("M_PHOTO").asVariant().toByteArray());
        imgPhoto->setPixmap(picture);
    } else {
        imgPhoto->clear();
    }
    UpdateLinkTypeEnabled();
    UpdateSchemaVisible();
}

// A user's links are codes from the master that M_LINK selects, so a new type would leave existing
// rows pointing into the wrong master. With type 2 and some rows the combo is locked but the
// button works; with type 0 the button is off.
void TfrmUser::UpdateLinkTypeEnabled()
{
    bool links = false;
    if (hasRecord())
        RunGuarded([&] { links = m_data->HasLinks(tblMaster().fieldByName("M_CODE").asString()); });
    cbLink->setEnabled(!links);
    btnLink->setEnabled(hasRecord() && tblMaster().fieldByName("M_LINK").asInteger() > 0);
}

void TfrmUser::UpdateSchemaVisible()
{
    // Tests the record's field and not the combo, so the same check serves both a move to another
    // row and a new choice.
    const bool schema = hasRecord() && tblMaster().fieldByName("M_COMMTYPE").asString() == "S";
    cbSchema->setVisible(schema);
    lblSchemaLink->setVisible(schema);
}

void TfrmUser::cbCommTypeExit()
{
    UpdateSchemaVisible();
}

void TfrmUser::cbLinkChange()
{
    // Goes by the choice on screen, before the record is saved. btnLinkClick still does nothing
    // until the edit has been posted.
    btnLink->setEnabled(cbLink->code() != "0" && !cbLink->code().isEmpty());
}

// Refills both combos whichever one was opened, so both take the requested order. A group A1 with
// description Cashier and other description Till reads "A1  Cashier  Till" in one and "Cashier
// Till  A1" in the other. The codes list must stay in step with both word lists.
void TfrmUser::FillGroupPickers(TdmUser::GroupOrder order)
{
    RunGuarded([&] {
        QStringList codes, byCode, byDesc;
        for (const TdmUser::Group &g : m_data->Groups(order)) {
            codes << g.code;
            byCode << g.code + "  " + g.desc + "  " + g.odesc;
            byDesc << g.desc + "  " + g.odesc + "  " + g.code;
        }
        // Reached after the groups have been read in full; if reading throws, both combos keep
        // their former lists.
        cbGroupCode->setItems(codes, byCode);
        cbGroupDesc->setItems(codes, byDesc);
    });
}

// ---- the user table's events ----------------------------------------------------------------

void TfrmUser::NewRecord()
{
    TfrmMasterFile::NewRecord();
    TdmUser::NewUser(tblMaster());
}

void TfrmUser::BeforePost()
{
    // The base class's checks come first. A refusal is shown to the user here, and the Abort then
    // leaves before the record is written.
    TfrmMasterFile::BeforePost();
    const QString refusal = TdmUser::PostRefusal(tblMaster());
    if (!refusal.isEmpty()) {
        ui::showError(refusal);
        throw db::Abort{};
    }
}

void TfrmUser::AfterPost()
{
    UpdateLinkTypeEnabled();
    TfrmMasterFile::AfterPost();
}

std::vector<db::Database> TfrmUser::DependentConnections() const
{
    return {CoUserDB()};
}

void TfrmUser::DeleteDependents(const QString &code)
{
    m_data->DeleteDependents(code);
}

void TfrmUser::AfterDelete()
{
    TfrmMasterFile::AfterDelete();
    // The link rows went with the user through DeleteDependents, so the open link table is read
    // again before the window shows the next record.
    RunGuarded([this] { tblUserLink().refresh(); });
    RefreshRecord();
}

// ---- passwords and card IDs -------------------------------------------------------------------

// Typed straight into the edit: stored encoded all the same.
void TfrmUser::PasswordTyped(QLineEdit *edit, const QString &field, int width, const QString &purpose)
{
    // Runs on each keystroke. The text is put in capitals here, so a card ID typed as "ab12" is
    // stored as "AB12" in encoded form even though its edit does not force capitals.
    const QString typed = edit->text().toUpper();
    // The fit is checked before anything is written. On refusal RefreshRecord puts back the value
    // still in the field, which is the text as it was before the last keystroke.
    if (!typed.isEmpty() && !StoredPasswordFits(typed, width)) {
        ui::showError(TooLongMessage(purpose, width));
        RefreshRecord();
        return;
    }
    RunGuarded([&] {
        // Typing starts an edit if none is open but does not post, so the change is saved or
        // cancelled together with the rest of the record.
        if (!tblMaster().inEditMode())
            tblMaster().edit();
        // An emptied edit is stored as an empty text and is not passed through the encoding.
        tblMaster().fieldByName(field).setValue(typed.isEmpty() ? QString() : StoredPassword(typed));
    });
}

// Asks for a new value and saves it at once, unlike typing into the edit. The stored text goes in
// and the answer is written back unchanged, so the prompt must return it already in stored form.
void TfrmUser::SetByButton(const QString &purpose, const QString &field, bool strict)
{
    if (tblMaster().isEmpty())
        return;
    const QString stored = tblMaster().fieldByName(field).asString();
    QString result;
    if (EnterPasswordPrompt) {
        result = EnterPasswordPrompt(purpose, stored, strict);
    } else {
        TdlgEnterPwd dialog;
        result = dialog.Prompt(purpose, stored, strict);
    }
    // Getting the same text back means nothing changed: no post, and no message that it was
    // updated.
    if (result == stored)
        return;
    const bool ok = RunGuarded([&] {
        // A record already being edited or inserted stays in that state, so the post below also
        // saves its other pending changes.
        if (tblMaster().state() == db::Dataset::State::Browse)
            tblMaster().edit();
        tblMaster().fieldByName(field).setValue(result);
        tblMaster().post();
    });
    // Needed after success and failure alike, since the edits do not follow the field by
    // themselves.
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
    // isHidden() tells whether the panel itself was hidden. isVisible() would also be false while
    // the page around it is not showing.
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
    // The cast keeps the product from overflowing an int: 3000000 KB is 3072000000 bytes. With a
    // limit of 50, a file of 51200 bytes is accepted and one of 51201 is refused, before any of it
    // is read.
    if (m_fileSizeKb > 0 && f.size() > qint64(m_fileSizeKb) * 1024) {
        ui::showError("Photo too large !\r\nThe photo may hold at most " + QString::number(m_fileSizeKb) +
                      " KB.");
        return;
    }
    const QByteArray bytes = f.readAll();
    RunGuarded([&] {
        if (!tblMaster().inEditMode())
            tblMaster().edit();
        // The file's bytes go into the record as they are. The record stays in edit mode, so the
        // photo is kept once the user saves.
        tblMaster().fieldByName("M_PHOTO").setValue(bytes);
    });
    RefreshRecord();
}

void TfrmUser::btnClearPhotoClick()
{
    RunGuarded([&] {
        if (!tblMaster().inEditMode())
            tblMaster().edit();
        // Clears the field to null, which is what RefreshRecord tests to decide whether there is a
        // picture.
        tblMaster().fieldByName("M_PHOTO").clear();
    });
    RefreshRecord();
}

void TfrmUser::btnLinkClick()
{
    db::Table &u = tblMaster();
    // Links are kept by user code, so the record has to be saved and have a code before any can be
    // chosen.
    if (u.inEditMode() || u.isEmpty() || u.fieldByName("M_CODE").asString().isEmpty())
        return;
    const int type = int(u.fieldByName("M_LINK").asInteger());
    if (type <= 0)
        return;
    RunGuarded([&] {
        // The master for this link type is opened before the dialog is created, so that the dialog
        // finds it ready.
        m_data->OpenLinkMaster(type);
        TDLDlgUserLink dialog(*this, this);
        dialog.exec();
    });
    // Placed after the guarded block, so the link master is closed whether the dialog ran or
    // opening it failed.
    m_data->CloseLinkMaster();
    UpdateLinkTypeEnabled();
}

void TfrmUser::lblSchemaLinkClick()
{
    RunGuarded([&] {
        TdlgSpCommissionSchema dialog(CoUserDB(), this);
        dialog.exec();
    });
    // Guarded separately, so the picker's list is read again even if the dialog failed; schemas
    // may have been added or removed in it.
    RunGuarded([&] {
        const QStringList codes = m_data->SchemaCodes();
        cbSchema->setItems(codes, codes);
    });
}

// ---- commands ------------------------------------------------------------------------------------

void TfrmUser::bbtnPrintClick()
{
    TfrmFileMain::bbtnPrintClick();
    // An edit still open after the inherited step is cancelled, so its unsaved changes are dropped
    // and the listings work from saved records.
    if (tblMaster().inEditMode())
        RunGuarded([this] { tblMaster().cancel(); });
    TdlgUserFilter filter(*this, this);
    filter.exec();
}
