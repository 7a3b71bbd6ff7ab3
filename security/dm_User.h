#pragma once
// The data of the user window beside the users themselves: the groups the
// pickers offer, the user's item links and stores, the link masters, the
// commission schemas; and the rules for a user's rows: the defaults of a new
// user, what a save needs, the links replaced as a whole, the rows that go
// with a deleted user. The window owns it and asks it.
//
// Also here: the data of the commission-schema dialog, whose sales bands are
// numbered 1, 2, ... within their schema.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QStringList>
#include <memory>
#include <vector>

// Why a user cannot be saved.
inline const QString PasswordNotFound = QStringLiteral("Posting Denied!\n\rPassword not found.");
inline const QString UserGroupNotFound = QStringLiteral("Posting Denied!\n\rUser group not found.");

// The table of a link type (1 Brand ... 4 Department), empty for others.
QString LinkMasterTable(int linkType);

// A time of day kept as a date and time: only hours and minutes count, shown
// and typed as "HH:mm".
void SetTimeOfDayField(db::Field &field);

class TdmUser {
public:
    // app: the window's connection to the application database (users, links,
    // stores, schemas, rates); sys: to the system database (groups); stores:
    // the connection the store list is read on; users: the window's user
    // table, which the links and stores follow.
    TdmUser(db::Database app, db::Database sys, db::Database stores, db::Table &users);
    ~TdmUser();
    TdmUser(const TdmUser &) = delete;
    TdmUser &operator=(const TdmUser &) = delete;

    // Opens the groups, schemas, rates, store list, links and stores.
    void Open();

    db::Query &tblUserGroup() { return *m_groups; }       // the group pickers' rows
    db::Query &qrySchema() { return *m_schemas; }
    db::Table &tblRate() { return *m_rate; }
    db::Table &tblUserLink() { return *m_links; }         // detail of the user by M_USER
    db::Table &tblUserStore() { return *m_stores; }       // detail of the user by M_USERCODE
    db::Query &qryStore() { return *m_storeList; }
    db::Table &tblLink() { return *m_linkMaster; }        // the link master, read-only

    // ---- rules ----
    // A new user: female, drawer none, active, no commission, born
    // 01/01/2080, allowed from 00:00 to 23:59, no link type.
    static void NewUser(db::Dataset &user);
    // The message that refuses saving the user, empty when it may be saved.
    static QString PostRefusal(const db::Dataset &user);
    // Does the user have item links? (Its link type is fixed while it has.)
    bool HasLinks(const QString &user);
    // Deletes the rows that go with a deleted user: its links (its stores stay).
    void DeleteDependents(const QString &user);
    // The links the user chose in place of those read when the choice began:
    // only the links taken away are deleted and only those added are
    // inserted, in one transaction, so a link another workstation added or
    // took away meanwhile stays as it left it. Refused (db::RecordChanged)
    // when the user's link type is no longer the one the links were chosen
    // for; throws db::DbError and then leaves the links as they were.
    void ChangeLinks(const QString &user, qint64 linkType, const QStringList &read, const QStringList &chosen);

    enum class GroupOrder { ByCode, ByDesc };
    struct Group {
        QString code, desc, odesc;
    };
    // Every group, read afresh in the order asked.
    std::vector<Group> Groups(GroupOrder order);
    // Every commission schema code, read afresh.
    QStringList SchemaCodes();
    // Opens tblLink on the master of a link type (1 to 4), or closes it.
    void OpenLinkMaster(int linkType);
    void CloseLinkMaster();
    // Every user's stores, by user: the store detail of the user listing,
    // with the store's description as "StoreDesc".
    std::unique_ptr<db::Query> AllUserStores();

private:
    db::Database m_app, m_sys;
    std::unique_ptr<db::Query> m_groups, m_schemas, m_storeList;
    std::unique_ptr<db::Table> m_rate, m_links, m_stores, m_linkMaster;
};

// The salesperson commission schemas and their sales bands.
class TdmSpCommissionSchema {
public:
    explicit TdmSpCommissionSchema(db::Database app);
    ~TdmSpCommissionSchema();
    TdmSpCommissionSchema(const TdmSpCommissionSchema &) = delete;
    TdmSpCommissionSchema &operator=(const TdmSpCommissionSchema &) = delete;

    void Open();
    void Close();
    db::Table &tblSchema() { return *m_schema; }
    db::Table &tblSchemaLink() { return *m_band; }     // detail of the schema by M_SCHEMA_CODE

    // The number of a new sales band: one more than the highest of the
    // schema's bands, 1 for its first.
    static int NextBandId(db::Database app, const QString &schemaCode);
    // How often a new band takes the next number when another user saved a
    // band of the same number first.
    static constexpr int BandRetries = 10;

private:
    void BandBeforeInsert();
    void BandNewRecord();
    db::ErrorAction BandPostError(const db::DbError &error);

    db::Database m_app;
    std::unique_ptr<db::Table> m_schema, m_band;
    int m_retries = 0;
};
