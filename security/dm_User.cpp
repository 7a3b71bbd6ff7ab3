/*
 * Feeds the user window and the commission-schema dialog with datasets, and holds the rules
 * applied when their rows are saved. In TdmUser the links and stores are details that follow the
 * window's user table, while link changes and the check for existing links go to the database as
 * SQL. The store list serves as lookup source for both store datasets. In TdmSpCommissionSchema
 * the bands follow the schema table, and handlers set up in the constructor save the schema,
 * number the band, stamp its dates and renumber it on a key clash. Both classes create their
 * datasets closed, so Open comes before use.
 */
#include "dm_User.h"

#include "UserRights.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/Settings.h"

#include <QDateTime>

namespace {
// The day a time of day is kept on.
const QDate TimeBase(1899, 12, 30);

// Groups appends the Order By clause directly, so the newline at the end is what separates the
// table name from it.
const char *const SelectGroups = "Select M_Code, M_Desc, M_ODesc From Mas_UserGroup\n";

// Schemas and bands: the day they were created and last changed.
void StampDates(db::Dataset &ds)
{
    // Midnight is used, so the stamps hold a day without a time. This runs before each post of a
    // schema or band; an edit leaves the creation day as it was.
    const QDateTime today(Now().date(), QTime(0, 0));
    if (ds.state() == db::Dataset::State::Insert)
        ds.fieldByName("M_DATE_CREATE").setValue(today);
    ds.fieldByName("M_DATE_CHANGE").setValue(today);
}

// A duplicate key or a missing value is shown with the database's text; the
// row stays open.
db::ErrorAction ShowEngineError(const db::DbError &e)
{
    // Any other error is answered with Fail and shows no message here.
    if (e.code() == db::KeyViolationCode || e.code() == db::RequiredFieldMissingCode) {
        ui::showError(e.text());
        return db::ErrorAction::Abort;
    }
    return db::ErrorAction::Fail;
}
} // namespace

// Type 0, which NewUser sets, gives an empty name, so OpenLinkMaster needs a type from 1 to 4.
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

void SetTimeOfDayField(db::Field &field)
{
    // the picture the editor is masked with
    field.setDisplayFormat("hh:nn");
    field.setEditFormat("hh:nn");
    field.onGetText = [](const db::Field &f, bool) {
        return f.isNull() ? QString() : f.asDateTime().time().toString("HH:mm");
    };
    // Blank text clears the field to null. Otherwise the pictures are tried in turn until one
    // fits: "9:30" fits the first, while "9:5" gets as far as "H:m" and becomes 09:05. The time is
    // stored on TimeBase, so two fields with the same time hold equal values.
    field.onSetText = [](db::Field &f, const QString &text) {
        if (text.trimmed().isEmpty())
            return f.clear();
        QTime t;
        for (const char *picture : {"H:mm", "HH:mm", "H:m"})
            if (!t.isValid())
                t = QTime::fromString(text.trimmed(), picture);
        if (!t.isValid())
            throw db::DatasetError("'" + text + "' is not a valid time");
        f.setValue(QDateTime(TimeBase, t));
    };
}

// ---- TdmUser -------------------------------------------------------------------------------

TdmUser::TdmUser(db::Database app, db::Database sys, db::Database stores, db::Table &users)
    : m_app(app), m_sys(sys)
{
    m_groups = std::make_unique<db::Query>(sys, "Select M_Desc, M_ODesc, M_Code From Mas_UserGroup\nOrder By M_Desc");
    m_groups->setObjectName("tblUserGroup");
    m_schemas = std::make_unique<db::Query>(app, "Select M_Code, M_desc, M_ODesc From Mas_Sp_Schema\nOrder By M_Code");
    m_schemas->setObjectName("qrySchema");
    m_rate = std::make_unique<db::Table>(app, "MAS_RATE");
    m_rate->setObjectName("tblRate");
    m_links = std::make_unique<db::Table>(app, "MAS_USER_LINK");
    m_links->setObjectName("tblUserLink");
    // The links and stores keep following the caller's table, so users must outlive this object.
    m_links->setMasterSource(&users, "M_CODE", "M_USER");
    m_storeList = std::make_unique<db::Query>(stores, "Select M_Code, M_Desc From Mas_Store\nOrder By M_Code");
    m_storeList->setObjectName("qryStore");

    // A user's stores: who saved a row last and when.
    m_stores = std::make_unique<db::Table>(app, "MAS_USER_STORE");
    m_stores->setObjectName("tblUserStore");
    m_stores->setMasterSource(&users, "M_CODE", "M_USERCODE");
    m_stores->defineField("M_STORE").setDisplayLabel("Store");
    // The lookup holds a plain pointer to m_storeList, which is therefore built first. It is also
    // declared before m_stores, so it is destroyed after it.
    m_stores->addLookupField("StoreDesc", QMetaType::QString, m_storeList.get(), "M_STORE", "M_CODE", "M_DESC");
    m_stores->onNewRecord = [](db::Dataset &ds) { ds.fieldByName("M_CREATE").setValue(Now()); };
    m_stores->beforePost = [](db::Dataset &ds) {
        ds.fieldByName("M_USER").setValue(LoggedInUserCode());
        ds.fieldByName("M_CHANGE").setValue(Now());
    };

    // No table name yet: OpenLinkMaster sets it once the link type is known, which is why Open
    // leaves this table out.
    m_linkMaster = std::make_unique<db::Table>();
    m_linkMaster->setConnection(app);
    m_linkMaster->setObjectName("tblLink");
}

TdmUser::~TdmUser() = default;

void TdmUser::Open()
{
    m_schemas->open();
    m_groups->open();
    m_rate->open();
    // Opened ahead of m_stores, whose StoreDesc is looked up in it.
    m_storeList->open();
    m_links->open();
    m_stores->open();
}

void TdmUser::NewUser(db::Dataset &user)
{
    user.fieldByName("M_BIRTHDAY").setValue(QDateTime(QDate(2080, 1, 1), QTime(0, 0)));
    user.fieldByName("M_SEX").setValue("F");
    user.fieldByName("M_DRAWER").setValue("N");
    user.fieldByName("M_ACTIVE").setValue("T");
    user.fieldByName("M_COMMTYPE").setValue("N");
    // Both limits lie on TimeBase, the same form SetTimeOfDayField stores, so defaults and typed
    // times compare correctly.
    user.fieldByName("M_DATEFROM").setValue(QDateTime(TimeBase, QTime(0, 0)));
    user.fieldByName("M_DATETO").setValue(QDateTime(TimeBase, QTime(23, 59)));
    user.fieldByName("M_COMMISSION").setValue(0.0);
    user.fieldByName("M_LINK").setValue(0);
}

// Blanks count as missing. The password is checked first, so a user lacking both gets only the
// password message.
QString TdmUser::PostRefusal(const db::Dataset &user)
{
    if (user.fieldByName("M_PASSWORD").asString().trimmed().isEmpty())
        return PasswordNotFound;
    if (user.fieldByName("M_USERGROUP").asString().trimmed().isEmpty())
        return UserGroupNotFound;
    return QString();
}

bool TdmUser::HasLinks(const QString &user)
{
    return db::exists(m_app, "SELECT 1 FROM MAS_USER_LINK WHERE M_USER = ?", {user});
}

void TdmUser::DeleteDependents(const QString &user)
{
    db::exec(m_app, "Delete From Mas_User_Link Where M_User = ?", {user});
}

void TdmUser::ChangeLinks(const QString &user, qint64 linkType, const QStringList &read, const QStringList &chosen)
{
    db::Transaction transaction(m_app);
    // The lock keeps the user's row, and with it the link type, from being changed by others until
    // this transaction ends. No row means the user was deleted meanwhile; that is refused like a
    // changed type, before any link is touched.
    const std::vector<db::Row> stored =
        db::rows(m_app, "SELECT M_LINK FROM MAS_USER WHERE M_CODE = ? WITH LOCK", {user});
    if (stored.empty() || stored.front().at(0).toLongLong() != linkType)
        throw db::RecordChanged();
    // With read {A, B} and chosen {B, C}, A is deleted here, C is written below and B is not
    // touched at all.
    for (const QString &code : read)
        if (!chosen.contains(code))
            db::exec(m_app, "DELETE FROM MAS_USER_LINK WHERE M_USER = ? AND M_LINK = ? AND M_CODE = ?",
                     {user, linkType, code});
    // Update-or-insert lets a link that another workstation added meanwhile be written again
    // instead of failing on a duplicate.
    for (const QString &code : chosen)
        if (!read.contains(code))
            db::exec(m_app,
                     "UPDATE OR INSERT INTO MAS_USER_LINK (M_USER, M_LINK, M_CODE) VALUES (?, ?, ?) "
                     "MATCHING (M_USER, M_LINK, M_CODE)",
                     {user, linkType, code});
    transaction.commit();
}

std::vector<TdmUser::Group> TdmUser::Groups(GroupOrder order)
{
    // This is the same query that tblUserGroup hands out: it keeps the new order and ends past its
    // last row. Its SQL is replaced while it is closed.
    m_groups->close();
    m_groups->setSql(QString(SelectGroups) + (order == GroupOrder::ByCode ? "Order By M_Code" : "Order By M_Desc"));
    m_groups->open();
    std::vector<Group> groups;
    for (m_groups->first(); !m_groups->eof(); m_groups->next())
        groups.push_back({m_groups->fieldByName("M_CODE").asString(), m_groups->fieldByName("M_DESC").asString(),
                          m_groups->fieldByName("M_ODESC").asString()});
    return groups;
}

QStringList TdmUser::SchemaCodes()
{
    // Closing and reopening runs the query again, so schemas saved since the last read are
    // included. The cursor of qrySchema ends past the last row.
    m_schemas->close();
    m_schemas->open();
    QStringList codes;
    for (m_schemas->first(); !m_schemas->eof(); m_schemas->next())
        codes << m_schemas->fieldByName("M_CODE").asString();
    return codes;
}

void TdmUser::OpenLinkMaster(int linkType)
{
    // The table must be closed before it is pointed at another master.
    m_linkMaster->close();
    m_linkMaster->setTableName(LinkMasterTable(linkType));
    m_linkMaster->open();
    m_links->refresh();
}

void TdmUser::CloseLinkMaster()
{
    m_linkMaster->close();
}

std::unique_ptr<db::Query> TdmUser::AllUserStores()
{
    auto stores = std::make_unique<db::Query>(
        m_app, "Select M_USERCODE, M_STORE From MAS_USER_STORE Order By M_USERCODE, M_STORE");
    // The caller owns the query, but its lookup reads this object's m_storeList, so the query must
    // not outlive the TdmUser.
    stores->addLookupField("StoreDesc", QMetaType::QString, m_storeList.get(), "M_STORE", "M_CODE", "M_DESC");
    stores->open();
    return stores;
}

// ---- TdmSpCommissionSchema -----------------------------------------------------------------

TdmSpCommissionSchema::TdmSpCommissionSchema(db::Database app) : m_app(app)
{
    m_schema = std::make_unique<db::Table>(app, "MAS_SP_SCHEMA");
    m_schema->setObjectName("tblSchema");
    m_schema->setIndexFieldNames("M_CODE");
    m_schema->beforePost = StampDates;
    m_schema->onPostError = [](db::Dataset &, const db::DbError &e) { return ShowEngineError(e); };

    m_band = std::make_unique<db::Table>(app, "MAS_SP_SCHEMA_LINK");
    m_band->setObjectName("tblSchemaLink");
    m_band->setMasterSource(m_schema.get(), "M_CODE", "M_SCHEMA_CODE");
    m_band->setIndexFieldNames("M_SCHEMA_CODE;M_ID");
    m_band->defineField("M_SALES_FROM").setDisplayFormat(CUR_PICTURE);
    m_band->defineField("M_SALES_TO").setDisplayFormat(CUR_PICTURE);
    m_band->defineField("M_COMMISSION").setDisplayFormat(RAT_PICTURE);
    // These handlers capture this, which is one reason the class cannot be copied.
    m_band->beforeInsert = [this](db::Dataset &) { BandBeforeInsert(); };
    m_band->onNewRecord = [this](db::Dataset &) { BandNewRecord(); };
    m_band->beforePost = StampDates;
    m_band->onPostError = [this](db::Dataset &, const db::DbError &e) { return BandPostError(e); };
}

TdmSpCommissionSchema::~TdmSpCommissionSchema()
{
    // The band table goes first because its master source points at the schema table.
    m_band.reset();
    m_schema.reset();
}

void TdmSpCommissionSchema::Open()
{
    m_schema->open();
    m_band->open();
}

void TdmSpCommissionSchema::Close()
{
    // The detail closes before its master, the reverse of Open.
    m_band->close();
    m_schema->close();
}

int TdmSpCommissionSchema::NextBandId(db::Database app, const QString &schemaCode)
{
    // For a schema without bands max gives null, which toInt turns into 0, so the first number is
    // 1. Bands 1, 2 and 5 give 6: gaps are not filled, but the number of a deleted highest band is
    // used again.
    return db::scalar(app, "Select max(M_Id) From MAS_SP_SCHEMA_LINK Where M_SCHEMA_CODE=?", {schemaCode}).toInt() +
           1;
}

// A band belongs to a saved schema.
void TdmSpCommissionSchema::BandBeforeInsert()
{
    // A schema still being typed is saved first, so its bands have a stored row to belong to. If
    // there is then no schema, or its code is blank, the insert is dropped without a message.
    if (m_schema->inEditMode())
        m_schema->post();
    if (m_schema->isEmpty() || m_schema->fieldByName("M_CODE").asString().trimmed().isEmpty())
        throw db::Abort{};
}

void TdmSpCommissionSchema::BandNewRecord()
{
    const QString code = m_schema->fieldByName("M_CODE").asString();
    m_band->fieldByName("M_SCHEMA_CODE").setValue(code);
    m_band->fieldByName("M_ID").setValue(NextBandId(m_app, code));
    // The count belongs to one new band, so each starts with all its retries.
    m_retries = 0;
}

// Two users adding a band to one schema at once both read the same highest
// number; the key (schema, number) lets only the first save it, and the
// second takes the number after the one saved meanwhile.
db::ErrorAction TdmSpCommissionSchema::BandPostError(const db::DbError &error)
{
    // Say both users read 3 and take 4: the second post fails, reads 4 as the highest and retries
    // with 5. Only a row being inserted is renumbered; an edited band keeps its number and gets
    // the message. So does a new band whose retries are used up.
    if (error.code() == db::KeyViolationCode && m_band->state() == db::Dataset::State::Insert &&
        m_retries < BandRetries) {
        ++m_retries;
        m_band->fieldByName("M_ID").setValue(
            NextBandId(m_app, m_band->fieldByName("M_SCHEMA_CODE").asString()));
        return db::ErrorAction::Retry;
    }
    return ShowEngineError(error);
}
