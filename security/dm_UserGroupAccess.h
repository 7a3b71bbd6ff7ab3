#pragma once
// The data module over the catalogue tables of the database and the groups'
// rights: its own connections to the system, stock and application
// databases, the three catalogue levels, the codes with their descriptions,
// the groups, the rights of the current group (with each code's description
// looked up) and the change stamps.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QSet>
#include <QString>
#include <functional>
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

// ---- the rights of one group -----------------------------------------------------------

// Opens a query (the user-group window's qryusr) on the rights rows of a group.
void OpenGroupRights(db::Query &qryusr, const QString &group);
// Deletes every rights row of a group on a connection to the system database.
void DeleteGroupRights(db::Database sys, const QString &group);
// The statement that clears a group's rights, as the editor's log shows it.
QString ClearRightsText(const QString &group);

// The rights of one group as the access-rights editor works on them: the set
// of codes the group holds, read once from its rows, changed entry by entry,
// and written back as a whole.
class TGroupRights {
public:
    // qryusr: a query on the group's rows (OpenGroupRights); tblUserGroupAccess:
    // the table new rows are written through, whose post-error handler speaks
    // for a refused row.
    TGroupRights(db::Query &qryusr, db::Table &tblUserGroupAccess, const QString &group);

    const QString &group() const { return m_group; }
    // The codes of the rows the query holds (one pass over them).
    void Load();
    bool holds(const QString &code) const { return m_held.contains(code); }
    void set(const QString &code, bool held);
    // The codes held that the catalogue knows, in catalogue order: what a
    // save writes.
    QStringList codes() const;

    // What a save tells while it works: a status line, and the lines of its log.
    struct Progress {
        std::function<void(const QString &)> status;
        std::function<void(const QString &)> log;
    };
    // Writes what was changed since Load, in one transaction: a right
    // taken away loses its row, a right granted gets one; the group's other
    // rows, as another administrator may have saved them meanwhile, are not
    // touched. A row the catalogue does not know counts as taken away. Any
    // failure rolls everything back, so the group keeps its rights, and is
    // thrown: db::DbError, or db::Abort when the table's handler has
    // already shown it.
    void Save(const Progress &progress);

private:
    db::Query &m_qryusr;
    db::Table &m_table;
    QString m_group;
    QSet<QString> m_held;
    QSet<QString> m_read;   // as Load read them
};
