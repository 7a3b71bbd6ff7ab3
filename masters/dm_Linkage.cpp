/*
 * Reads the required linkage rows from the settings and guards the purchaser rows shown under the
 * current group. The purchaser table follows the caller's groups table, and its handlers rule on a
 * change in turn: the read-only flag when it starts, the code when it is typed, the whole row when
 * it is posted. The user query feeds both the code check and the description column, so it is
 * built and opened before the table.
 */
#include "masters/dm_Linkage.h"

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

std::vector<LinkageDefaultRow> LinkageDefaultRows(const QString &defaultKey)
{
    const ini::IniFile setup(SetupIni());
    const QString code = setup.readString("GENERAL", defaultKey, "-");
    const QString nplu = setup.readString("GENERAL", "DEFAULT_NPLU_LINKAGE", "-NPLU");
    std::vector<LinkageDefaultRow> rows;
    if (!code.isEmpty())
        rows.push_back({code, code});
    // When both keys give the same code, one row is returned with the code as its description.
    // With both keys missing the rows are "-" / "-" and "-NPLU" / "NPLU".
    if (!nplu.isEmpty() && nplu != code)
        rows.push_back({nplu, "NPLU"});
    return rows;
}

TdmGroupPurchaser::TdmGroupPurchaser(db::Database app, db::Table &groups) : m_app(app)
{
    m_users = std::make_unique<db::Query>(
        app, "SELECT M_CODE, M_DESC, M_USERGROUP FROM MAS_USER ORDER BY M_USERGROUP, M_CODE");
    m_users->setObjectName("qryUser");

    m_purchasers = std::make_unique<db::Table>(app, "MAS_GROUP_PURCHASER");
    m_purchasers->setObjectName("tblPurchaser");
    m_purchasers->setIndexFieldNames("M_GROUP;M_CODE");
    m_purchasers->setMasterSource(&groups, "M_CODE", "M_GROUP");
    m_purchasers->defineField("M_CODE").setDisplayLabel("Code");
    m_purchasers->defineField("M_CODE").onValidate = [this](db::Field &f) { CodeValidate(f); };
    m_purchasers->addLookupField("Purchaser", QMetaType::QString, m_users.get(), "M_CODE", "M_CODE", "M_DESC");
    m_purchasers->beforeInsert = [this](db::Dataset &) { RefuseWhenReadOnly(); };
    m_purchasers->beforeEdit = [this](db::Dataset &) { RefuseWhenReadOnly(); };
    m_purchasers->beforeDelete = [this](db::Dataset &) { RefuseWhenReadOnly(); };
    m_purchasers->beforePost = [this](db::Dataset &) { BeforePost(); };
    // A key violation is thrown again with the purchaser wording and the engine's code; other
    // errors fail the post as they are.
    m_purchasers->onPostError = [](db::Dataset &, const db::DbError &e) {
        if (e.code() == db::KeyViolationCode)
            throw db::KeyViolation(PurchaserExists, e.engineCode());
        return db::ErrorAction::Fail;
    };
}

TdmGroupPurchaser::~TdmGroupPurchaser() = default;

void TdmGroupPurchaser::Open()
{
    m_users->open();
    m_purchasers->open();
}

void TdmGroupPurchaser::RefuseWhenReadOnly() const
{
    if (m_readOnly)
        throw db::DatasetError("Cannot modify a read-only dataset");
}

void TdmGroupPurchaser::CodeValidate(db::Field &code)
{
    const QString typed = code.asTrimmed();
    if (typed.isEmpty())
        return;   // an empty code drops the row when it is saved
    // Read the users again, so that one added since Open is accepted.
    m_users->refresh();
    if (m_users->lookup("M_CODE", {typed}, "M_CODE").isNull()) {
        ui::Dialogs::instance().message(PurchaserNotFound, ui::MsgType::Error, ui::Ok);
        throw db::Abort{};
    }
}

void TdmGroupPurchaser::BeforePost()
{
    // a purchaser row without a code is not kept
    if (m_purchasers->fieldByName("M_CODE").asTrimmed().isEmpty()) {
        // Cancel gives up the pending row, and the Abort keeps the post from going on with it.
        m_purchasers->cancel();
        throw db::Abort{};
    }
}

void TdmGroupPurchaser::DeleteGroupPurchasers(const QString &group)
{
    // Plain SQL does not pass through the table's handlers, so the read-only flag is not consulted
    // here.
    db::exec(m_app, "Delete From Mas_Group_Purchaser Where M_Group = ?", {group});
}
