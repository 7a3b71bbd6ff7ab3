#include "dm_UserGroupAccess.h"

#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

TdmUserGroupAccess *dmUserGroupAccess = nullptr;

namespace {
const QString SysConnection = QStringLiteral("CoUserGroupAccessDB");
const QString StkConnection = QStringLiteral("CoUserGroupAccessStk");
const QString AppConnection = QStringLiteral("CoUserGroupData");
} // namespace

TdmUserGroupAccess::TdmUserGroupAccess()
{
    const db::Database sys = db::connect(SysConnection, "POSSYS");
    const db::Database stk = db::connect(StkConnection, "POSSTK");
    db::connect(AppConnection, "POSAPP");

    m_fileType1 = std::make_unique<db::Table>(sys, "MAS_FILETYPE1");
    m_fileType2 = std::make_unique<db::Table>(sys, "MAS_FILETYPE2");
    m_fileType2->setMasterSource(m_fileType1.get(), "M_CODE", "M_TYPE1");
    m_fileType3 = std::make_unique<db::Table>(sys, "MAS_FILETYPE3");
    m_fileAccess = std::make_unique<db::Table>(sys, "MAS_FILEACCESS");
    m_fileAccess->setMasterSource(m_fileType1.get(), "M_CODE", "M_TYPE1");
    m_userGroup = std::make_unique<db::Table>(sys, "MAS_USERGROUP");
    m_userGroup->setIndexFieldNames("M_CODE");

    // The description of every code, whatever level it was filed under.
    m_descriptions = std::make_unique<db::Table>(sys, "MAS_FILEACCESS");
    m_userGroupAccess = std::make_unique<db::Table>(sys, "MAS_USERGROUPACCESS");
    m_userGroupAccess->setMasterSource(m_userGroup.get(), "M_CODE", "M_CODE");
    m_userGroupAccess->addLookupField("Description", QMetaType::QString, m_descriptions.get(),
                                      "M_ACCESS", "M_CODE", "M_DESC");
    // A rights row that cannot be written is dropped and the reason shown.
    m_userGroupAccess->onPostError = [](db::Dataset &ds, const db::DbError &e) {
        ds.cancel();
        ui::showError(e.text());
        return db::ErrorAction::Abort;
    };

    m_dateUpdate = std::make_unique<db::Table>(stk, "MAS_DATE_UPDATE");
    m_dateUpdate->setIndexFieldNames("M_FILE");

    m_qryUserGroup = std::make_unique<db::Query>(
        sys, "Select M_Code, M_Desc, M_ODesc From Mas_UserGroup Order By M_Code");

    m_fileType1->open();
    m_fileType2->open();
    m_fileType3->open();
    m_fileAccess->open();
    m_userGroup->open();
    m_descriptions->open();
    m_userGroupAccess->open();
    m_dateUpdate->open();
}

TdmUserGroupAccess::~TdmUserGroupAccess()
{
    if (dmUserGroupAccess == this)
        dmUserGroupAccess = nullptr;
}

db::Database TdmUserGroupAccess::CoUserGroupAccessDB() const { return db::connection(SysConnection); }
db::Database TdmUserGroupAccess::CoUserGroupAccessStk() const { return db::connection(StkConnection); }
db::Database TdmUserGroupAccess::CoUserGroupData() const { return db::connection(AppConnection); }
