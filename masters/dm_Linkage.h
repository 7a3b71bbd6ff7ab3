#pragma once
// The rules of the item classifications (brands, categories, groups,
// departments): the two rows every linkage table keeps and never lets go,
// and the purchasers of a group.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <memory>
#include <vector>

inline const QString DefaultLinkageDenied = QStringLiteral("Delete Denied !\r\nDefault Linkage Cannot Delete.");
inline const QString PurchaserNotFound = QStringLiteral("Purchaser Code Not Found !");
inline const QString PurchaserExists = QStringLiteral("Purchaser Code already exists");

// A row a linkage table must hold: its code and the descriptions it is made with.
struct LinkageDefaultRow {
    QString code;
    QString desc;
};
// The default row (Setup.ini [GENERAL] defaultKey, "-" when missing, its
// descriptions its code) and the NPLU row (DEFAULT_NPLU_LINKAGE, "-NPLU",
// descriptions "NPLU"), as the settings hold them now. A key set to an empty
// value names no row.
std::vector<LinkageDefaultRow> LinkageDefaultRows(const QString &defaultKey);

// The purchasers of the current group: users of MAS_USER, each once per group.
class TdmGroupPurchaser {
public:
    TdmGroupPurchaser(db::Database app, db::Table &groups);
    ~TdmGroupPurchaser();
    TdmGroupPurchaser(const TdmGroupPurchaser &) = delete;
    TdmGroupPurchaser &operator=(const TdmGroupPurchaser &) = delete;

    db::Table &tblPurchaser() { return *m_purchasers; }   // detail of the group by M_GROUP
    db::Query &qryUser() { return *m_users; }             // by user group, then code

    // Without the right to change masters the purchasers refuse every change.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void Open();
    // Deletes every purchaser of a group (part of the group's delete).
    void DeleteGroupPurchasers(const QString &group);

private:
    void RefuseWhenReadOnly() const;
    void CodeValidate(db::Field &code);
    void BeforePost();

    db::Database m_app;
    std::unique_ptr<db::Table> m_purchasers;
    std::unique_ptr<db::Query> m_users;
    bool m_readOnly = false;
};
