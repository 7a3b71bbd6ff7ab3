/*
 * Supplies the user-group window with a group's access rights, kept in the system database, and
 * its price levels, kept in the application database. The rights work is passed on to the
 * functions shared with the access-rights editor. Open covers only the price-level tables; the
 * rights query is opened for one group by OpenRights.
 */
#include "dm_UserGroup.h"

#include "dm_UserGroupAccess.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/frm_MasterFile.h"

TdmUserGroup::TdmUserGroup(db::Database sys, db::Database app, db::Table &groups) : m_sys(sys), m_app(app)
{
    m_access = std::make_unique<db::Table>(sys, "MAS_USERGROUPACCESS");
    m_access->setObjectName("tblUserGroupAccess");
    m_access->setIndexFieldNames("M_CODE");
    // A right the group already holds is named in the refusal.
    m_access->onPostError = [](db::Dataset &ds, const db::DbError &e) -> db::ErrorAction {
        // Only a duplicate key is explained here; other errors are left to fail.
        if (e.code() != db::KeyViolationCode)
            return db::ErrorAction::Fail;
        ui::showError(DuplicateCodeMessage + ds.fieldByName("M_ACCESS").asString());
        return db::ErrorAction::Abort;
    };
    m_qryusr = std::make_unique<db::Query>(sys);
    m_qryusr->setObjectName("qryusr");

    m_levels = std::make_unique<db::Table>(app, "MAS_PRICELEVEL");
    m_levels->setObjectName("tblPriceLevel");
    m_levels->setIndexFieldNames("M_CODE");
    m_priceLevel = std::make_unique<db::Table>(app, "MAS_USER_PRICELEVEL");
    m_priceLevel->setObjectName("tblUserPriceLevel");
    // M_USER holds a group code in this table, so the rows follow the group's M_CODE.
    m_priceLevel->setMasterSource(&groups, "M_CODE", "M_USER");
    m_priceLevel->addLookupField("LevelDesc", QMetaType::QString, m_levels.get(), "M_LEVEL", "M_CODE",
                                 "M_DESC");
}

TdmUserGroup::~TdmUserGroup() = default;

void TdmUserGroup::Open()
{
    // The level list opens first, as LevelDesc is looked up in it.
    m_levels->open();
    m_priceLevel->open();
}

void TdmUserGroup::NewGroup(db::Dataset &group)
{
    group.fieldByName("M_SUPPLIER").setValue("F");
}

void TdmUserGroup::OpenRights(const QString &group)
{
    OpenGroupRights(*m_qryusr, group);
}

void TdmUserGroup::DeleteDependents(const QString &group)
{
    // The two kinds of rows lie in different databases, so each needs its own delete on its own
    // connection.
    DeleteGroupRights(m_sys, group);
    db::exec(m_app, "Delete from Mas_User_PriceLevel Where M_User=?", {group});
}

QStringList TdmUserGroup::PriceLevelCodes()
{
    // The refresh picks up levels saved since Open. The walk moves the cursor of the shared
    // tblPriceLevel and leaves it past the last row.
    m_levels->refresh();
    QStringList codes;
    for (m_levels->first(); !m_levels->eof(); m_levels->next())
        codes << m_levels->fieldByName("M_CODE").asString();
    return codes;
}

std::unique_ptr<db::Table> TdmUserGroup::GroupPriceLevels(const QString &group)
{
    auto table = std::make_unique<db::Table>(m_app, "MAS_USER_PRICELEVEL");
    table->setObjectName("tblUserPriceLevel");
    // Equal ends of the range leave only this group's rows, independent of the group the window
    // stands on.
    table->setRange({group}, {group});
    table->defineField("M_LEVEL").setDisplayLabel("Price Level");
    // The group is captured by value because the caller owns the table and uses it after this call
    // has returned.
    table->onNewRecord = [group](db::Dataset &ds) { ds.fieldByName("M_USER").setValue(group); };
    table->onPostError = [](db::Dataset &, const db::DbError &e) -> db::ErrorAction {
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
    table->open();
    return table;
}
