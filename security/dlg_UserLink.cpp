// The dialogs of the user window: user links, commission schemas, listings.
#include "frm_User.h"

#include "UserRights.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// ---- user links ---------------------------------------------------------------------------

TDLDlgUserLink::TDLDlgUserLink(TfrmUser &window, QWidget *parent) : ui::ModalDialog(parent), m_window(window)
{
    setObjectName("DLDlgUserLink");
    setWindowTitle("User > " + window.cbLink->currentText() + " Link");
    auto *layout = new QGridLayout(this);
    SrcList = ui::make<QListWidget>(this, "SrcList");
    DstList = ui::make<QListWidget>(this, "DstList");
    for (QListWidget *l : {SrcList, DstList})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto tool = [this](const QString &name, const QString &text) {
        auto *b = ui::make<QToolButton>(this, name);
        b->setText(text);
        return b;
    };
    IncludeBtn = tool("IncludeBtn", ">");
    IncAllBtn = tool("IncAllBtn", ">>");
    ExcludeBtn = tool("ExcludeBtn", "<");
    ExAllBtn = tool("ExAllBtn", "<<");
    auto *middle = new QVBoxLayout;
    for (QToolButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        middle->addWidget(b);
    layout->addWidget(new QLabel("Source List", this), 0, 0);
    layout->addWidget(new QLabel("Destination List", this), 0, 2);
    layout->addWidget(SrcList, 1, 0);
    layout->addLayout(middle, 1, 1);
    layout->addWidget(DstList, 1, 2);
    OKBtn = ui::makeButton(this, "OKBtn", "OK");
    CancelBtn = ui::makeButton(this, "CancelBtn", "Cancel");
    layout->addLayout(ui::buttonRow({OKBtn, CancelBtn}), 2, 0, 1, 3);
    connect(IncludeBtn, &QToolButton::clicked, this, [this] { IncludeBtnClick(); });
    connect(ExcludeBtn, &QToolButton::clicked, this, [this] { ExcludeBtnClick(); });
    connect(IncAllBtn, &QToolButton::clicked, this, [this] { IncAllBtnClick(); });
    connect(ExAllBtn, &QToolButton::clicked, this, [this] { ExcAllBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    OKBtn->setEnabled(GroupHolds("CHGMAS") || IsAdministratorGroup());
    db::Table &links = window.tblUserLink();
    db::Table &master = window.tblLink();
    QStringList linked;
    for (links.first(); !links.eof(); links.next()) {
        const QString code = links.fieldByName("M_CODE").asString();
        linked << code;
        const QVariant desc = master.lookup("M_CODE", {code}, "M_DESC");
        DstList->addItem(code + " ( " + desc.toString() + " )");
    }
    for (master.first(); !master.eof(); master.next()) {
        const QString code = master.fieldByName("M_CODE").asString();
        if (!linked.contains(code))
            SrcList->addItem(code + " ( " + master.fieldByName("M_DESC").asString() + " )");
    }
    SetButtons();
}

void TDLDlgUserLink::SetButtons()
{
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}

void TDLDlgUserLink::MoveSelected(QListWidget *from, QListWidget *to)
{
    int first = -1;
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!from->item(i)->isSelected())
            continue;
        first = i;
        to->addItem(from->takeItem(i)->text());
    }
    from->setFocus();
    if (from->count() > 0 && first >= 0)
        from->setCurrentRow(qMin(first, from->count() - 1));
    SetButtons();
}

void TDLDlgUserLink::MoveAll(QListWidget *from, QListWidget *to)
{
    while (from->count() > 0)
        to->addItem(from->takeItem(0)->text());
    to->setFocus();
    if (to->count() > 0)
        to->setCurrentRow(0);
    SetButtons();
}

void TDLDlgUserLink::IncludeBtnClick() { MoveSelected(SrcList, DstList); }
void TDLDlgUserLink::ExcludeBtnClick() { MoveSelected(DstList, SrcList); }
void TDLDlgUserLink::IncAllBtnClick() { MoveAll(SrcList, DstList); }
void TDLDlgUserLink::ExcAllBtnClick() { MoveAll(DstList, SrcList); }

// The user's links are replaced as a whole, in one transaction: a failure
// leaves the links as they were.
void TDLDlgUserLink::OKBtnClick()
{
    db::Table &user = m_window.tblUser();
    const QString code = user.fieldByName("M_CODE").asString();
    const qint64 linkType = user.fieldByName("M_LINK").asInteger();
    try {
        db::Transaction transaction(m_window.CoUserDB());
        db::execSql(m_window.CoUserDB(), "Delete From Mas_User_Link Where M_User = " + db::quoted(code));
        for (int i = 0; i < DstList->count(); ++i) {
            const QString entry = DstList->item(i)->text();
            db::execSql(m_window.CoUserDB(),
                        "INSERT INTO MAS_USER_LINK (M_USER, M_LINK, M_CODE) VALUES (?, ?, ?)",
                        {code, linkType, entry.left(entry.indexOf(" ( "))});
        }
        transaction.commit();
    } catch (const db::DbError &e) {
        ui::showError(e.text() + "\r\n" + RollBackMessage);
        RunGuarded([&] { m_window.tblUserLink().refresh(); });
        return;
    }
    RunGuarded([&] { m_window.tblUserLink().refresh(); });
    LogActivity("#3  ", windowTitle(), "Post", code);
    accept();
}

void TDLDlgUserLink::FormShow()
{
    LogActivity("#2  ", windowTitle(), "Activate");
}

void TDLDlgUserLink::FormClose(bool &)
{
    LogActivity("#2  ", windowTitle(), "Close");
}

// ---- commission schemas -----------------------------------------------------------------

int NextSchemaBandId(db::Database connection, const QString &schemaCode)
{
    const int highest =
        db::scalar(connection, "Select max(M_Id) From MAS_SP_SCHEMA_LINK Where M_SCHEMA_CODE=?", {schemaCode})
            .toInt();
    int id = db::scalar(connection, "SELECT NEXT VALUE FOR GEN_SP_SCHEMA_LINK_ID FROM RDB$DATABASE").toInt();
    if (id <= highest) {
        // bands written before the sequence existed: move it past them
        id = db::scalar(connection, "SELECT GEN_ID(GEN_SP_SCHEMA_LINK_ID, " + QString::number(highest + 1 - id) +
                                        ") FROM RDB$DATABASE")
                 .toInt();
    }
    return id;
}

namespace {
void StampDates(db::Dataset &ds)
{
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    if (ds.state() == db::Dataset::State::Insert)
        ds.fieldByName("M_DATE_CREATE").setValue(today);
    ds.fieldByName("M_DATE_CHANGE").setValue(today);
}

db::ErrorAction ShowEngineError(db::Dataset &, const db::DbError &e)
{
    if (e.code() == db::KeyViolationCode || e.code() == db::RequiredFieldMissingCode) {
        ui::showError(e.text());
        return db::ErrorAction::Abort;
    }
    return db::ErrorAction::Fail;
}
} // namespace

TdlgSpCommissionSchema::TdlgSpCommissionSchema(db::Database connection, QWidget *parent)
    : ui::ModalDialog(parent)
{
    setObjectName("dlgSpCommissionSchema");
    setWindowTitle("S/p Commission Schema Setup");
    m_schema = std::make_unique<db::Table>(connection, "MAS_SP_SCHEMA");
    m_schema->setIndexFieldNames("M_CODE");
    m_schema->beforePost = StampDates;
    m_schema->onPostError = ShowEngineError;
    m_link = std::make_unique<db::Table>(connection, "MAS_SP_SCHEMA_LINK");
    m_link->setMasterSource(m_schema.get(), "M_CODE", "M_SCHEMA_CODE");
    m_link->setIndexFieldNames("M_SCHEMA_CODE;M_ID");
    m_link->defineField("M_SALES_FROM").setDisplayFormat(CUR_PICTURE);
    m_link->defineField("M_SALES_TO").setDisplayFormat(CUR_PICTURE);
    m_link->defineField("M_COMMISSION").setDisplayFormat(RAT_PICTURE);
    m_link->beforeInsert = [this](db::Dataset &) {
        if (m_schema->inEditMode())
            m_schema->post();
        if (m_schema->isEmpty() || m_schema->fieldByName("M_CODE").asString().trimmed().isEmpty())
            throw db::Abort{};
    };
    m_link->onNewRecord = [this, connection](db::Dataset &ds) {
        const QString code = m_schema->fieldByName("M_CODE").asString();
        ds.fieldByName("M_SCHEMA_CODE").setValue(code);
        ds.fieldByName("M_ID").setValue(NextSchemaBandId(connection, code));
    };
    m_link->beforePost = StampDates;
    m_link->onPostError = ShowEngineError;

    auto *layout = new QVBoxLayout(this);
    dbgSchema = MakeBrowseGrid(this, "dbgSchema", *m_schema,
                               {{"M_CODE", "Code", 10}, {"M_DESC", "Description", 30},
                                {"M_ODESC", "Other Description", 30}},
                               true);
    navSchema = new TDBNavigator("navSchema", this);
    navSchema->setDataSource(m_schema.get());
    btnClose = navSchema->addCustomButton("btnClose", "Close");
    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
    dbgSchemaLink = MakeBrowseGrid(this, "dbgSchemaLink", *m_link,
                                   {{"M_SALES_FROM", "Sales From", 14}, {"M_SALES_TO", "Sales To", 14},
                                    {"M_COMMISSION", "Commission Rate %", 14}},
                                   true);
    navSchemaLink = new TDBNavigator("navSchemaLink", this);
    navSchemaLink->setDataSource(m_link.get());
    layout->addWidget(dbgSchema, 1);
    layout->addWidget(navSchema);
    layout->addWidget(dbgSchemaLink, 1);
    layout->addWidget(navSchemaLink);
    m_schema->open();
    m_link->open();
}

TdlgSpCommissionSchema::~TdlgSpCommissionSchema()
{
    dbgSchema->setModel(nullptr);
    dbgSchemaLink->setModel(nullptr);
    navSchema->setDataSource(nullptr);
    navSchemaLink->setDataSource(nullptr);
}

void TdlgSpCommissionSchema::FormClose(bool &)
{
    m_link->close();
    m_schema->close();
}

// ---- listings ------------------------------------------------------------------------------

namespace {
std::vector<report::Column> UserColumns()
{
    return {{"M_CODE", "CODE", 25}, {"M_DESC", "DESCRIPTION", 50}, {"M_ODESC", "OTHER DESCRIPTION", 50},
            {"M_TEL", "TEL", 30}, {"M_EMAIL", "EMAIL", 40}};
}
} // namespace

TdlgUserFilter::TdlgUserFilter(TfrmUser &window, QWidget *parent) : ui::ModalDialog(parent), m_window(window)
{
    setObjectName("dlgUserFilter");
    setWindowTitle("Filter");
    auto *layout = new QVBoxLayout(this);
    rbUser = ui::make<QRadioButton>(this, "rbUser");
    rbUser->setText("User Listing");
    rbUserGroup = ui::make<QRadioButton>(this, "rbUserGroup");
    rbUserGroup->setText("User Listing By Group");
    rbUser->setChecked(true);
    layout->addWidget(rbUser);
    layout->addWidget(rbUserGroup);
    OKBtn = ui::makeButton(this, "OKBtn", "OK");
    CancelBtn = ui::makeButton(this, "CancelBtn", "Cancel");
    layout->addLayout(ui::buttonRow({OKBtn, CancelBtn}));
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgUserFilter::OKBtnClick()
{
    if (rbUser->isChecked()) {
        TdlgUserDoc doc(&m_window.tblUser(), this);
        doc.exec();
    } else {
        TdlgUserDocG doc(m_window.tblUser(), this);
        doc.exec();
    }
}

void TdlgUserFilter::FormClose(bool &)
{
    RunGuarded([&] { m_window.tblUser().setIndexFieldNames("M_CODE"); });
}

TdlgUserDoc::TdlgUserDoc(db::Dataset *dataset, QWidget *parent)
    : TdlgSecurityListing("User", "User.rtm", "User Listing", UserColumns(), dataset, parent)
{
    setObjectName("dlgUserDoc");
}

TdlgUserDocG::TdlgUserDocG(db::Table &users, QWidget *parent)
    : TdlgSecurityListing("User By Group", "User By Group.rtm", "User Listing By Group",
                          [] {
                              auto c = UserColumns();
                              c.insert(c.begin(), {"M_USERGROUP", "GROUP", 20});
                              return c;
                          }(),
                          &users, parent),
      m_users(users), m_order(users.indexFieldNames())
{
    setObjectName("dlgUserDocG");
    RunGuarded([&] { m_users.setIndexFieldNames("M_USERGROUP;M_CODE"); });
}

TdlgUserDocG::~TdlgUserDocG()
{
    RunGuarded([&] { m_users.setIndexFieldNames(m_order); });
}
