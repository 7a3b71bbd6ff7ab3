#pragma once
// The data of the user-group window beside the groups themselves: the rights
// rows the access-rights editor reads and writes, and the price levels a
// group's users may use. The window owns it and asks it; the rules for the
// rows that hang off a group live here.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QStringList>
#include <memory>

// "Post Denied!" texts of the price-level rows.
inline const QString PriceLevelDuplicated = QStringLiteral("Post Denied!\n\r\n\rRecord Duplicated.");
inline const QString PriceLevelMissing = QStringLiteral("Post Denied!\n\r\n\rRecord Missing.");

class TdmUserGroup {
public:
    // sys: the window's connection to the system database (groups, rights);
    // app: to the application database (price levels); groups: the window's
    // group table, which the price levels follow.
    TdmUserGroup(db::Database sys, db::Database app, db::Table &groups);
    ~TdmUserGroup();
    TdmUserGroup(const TdmUserGroup &) = delete;
    TdmUserGroup &operator=(const TdmUserGroup &) = delete;

    // Opens the price levels and the group's price-level rows.
    void Open();

    db::Table &tblUserGroupAccess() { return *m_access; }   // the editor writes here
    db::Query &qryusr() { return *m_qryusr; }               // the editor reads here
    db::Table &tblUserPriceLevel() { return *m_priceLevel; } // detail of the group by M_USER
    db::Table &tblPriceLevel() { return *m_levels; }        // MAS_PRICELEVEL

    // A new group is no suppliers' group.
    static void NewGroup(db::Dataset &group);
    // Opens qryusr on the group's rights rows.
    void OpenRights(const QString &group);
    // Deletes the rows that go with a deleted group: its rights and its price
    // levels (its users keep the code).
    void DeleteDependents(const QString &group);
    // Every price-level code, read afresh.
    QStringList PriceLevelCodes();
    // A table of the group's own price-level rows: a new row belongs to the
    // group; a duplicate or a row without a level is refused with its own
    // message and stays open for correction.
    std::unique_ptr<db::Table> GroupPriceLevels(const QString &group);

private:
    db::Database m_sys, m_app;
    std::unique_ptr<db::Table> m_access, m_levels, m_priceLevel;
    std::unique_ptr<db::Query> m_qryusr;
};
