#pragma once
// The data module over the catalogue tables of the database and the groups'
// rights: its own connections to the system, stock and application
// databases, the three catalogue levels, the codes with their descriptions,
// the groups, the rights of the current group (with each code's description
// looked up) and the change stamps.
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include "platform/db/Connection.h"
#include <memory>

class TdmUserGroupAccess {
public:
    // Opens CoUserGroupAccessDB (POSSYS), CoUserGroupAccessStk (POSSTK) and
    // CoUserGroupData (POSAPP) and the seven tables. Throws db::DbError when
    // one cannot be opened.
    TdmUserGroupAccess();
    ~TdmUserGroupAccess();
    TdmUserGroupAccess(const TdmUserGroupAccess &) = delete;
    TdmUserGroupAccess &operator=(const TdmUserGroupAccess &) = delete;

    db::Database CoUserGroupAccessDB() const;
    db::Database CoUserGroupAccessStk() const;
    db::Database CoUserGroupData() const;

    db::Table &tblFileType1() { return *m_fileType1; }        // MAS_FILETYPE1
    db::Table &tblFileType2() { return *m_fileType2; }        // detail of type 1 by M_TYPE1
    db::Table &tblFileType3() { return *m_fileType3; }        // MAS_FILETYPE3
    db::Table &tblFileAccess() { return *m_fileAccess; }      // detail of type 1 by M_TYPE1
    db::Table &tblUserGroup() { return *m_userGroup; }        // MAS_USERGROUP by M_CODE
    // MAS_USERGROUPACCESS of the current group, with "Description" looked up
    // from MAS_FILEACCESS by M_ACCESS.
    db::Table &tblUserGroupAccess() { return *m_userGroupAccess; }
    db::Table &tblDateUpdate() { return *m_dateUpdate; }      // MAS_DATE_UPDATE by M_FILE
    db::Query &qryUserGroup() { return *m_qryUserGroup; }     // code and descriptions of the groups

private:
    std::unique_ptr<db::Table> m_fileType1, m_fileType2, m_fileType3, m_fileAccess, m_userGroup,
        m_userGroupAccess, m_dateUpdate, m_descriptions;
    std::unique_ptr<db::Query> m_qryUserGroup;
};

extern TdmUserGroupAccess *dmUserGroupAccess;
