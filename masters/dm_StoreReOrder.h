#pragma once
// The rules of the per-store order levels of an item: the level rows
// (MAS_STOCK_REORD) mirrored into the item's balance rows (STK_MOVEMENT),
// "Set zero", "Re-Check", and the store-group update that writes one set of
// levels per store group to every store of the chain.
//
// A store-group update is one transaction over the application and stock
// databases: the log of the entered levels, the previous levels kept in the
// _2 fields, the zeroed balance levels and the new level rows commit together
// or not at all.
#include "platform/db/LocalDb.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

inline const QString ItemNotFoundMessage = QStringLiteral("Record not found !");
inline const QString ReCheckQuestion = QStringLiteral("Are you sure want to [Re-Check] ?");
inline const QString ReCheckDoneMessage = QStringLiteral("[Re-Check] done !");
inline const QString RestructureQuestion = QStringLiteral("Are you sure want to create all level (re-structure) ?");
inline const QString UpdateDoneMessage = QStringLiteral("Create ALL Store DONE !");

// The levels entered for one store group (a row of the work table).
struct GroupLevels {
    qint64 id = 0;
    QString group;
    int ordqty = 1, normlevl = 1, minlevel = 1, maxlevel = 1;
    QVariant ordqty2, normlevl2, minlevel2, maxlevel2;   // the last entered, from the log
    QString user, changed;
};

class TdmStoreReOrder {
public:
    TdmStoreReOrder();
    ~TdmStoreReOrder();

    db::Table &tblStock() { return *m_stock; }            // MAS_STOCK, read-only, by code
    db::Table &tblStockOrder() { return *m_levels; }      // the item's level rows by store
    db::Table &tblMovement() { return *m_movement; }      // the item's balance rows by store
    db::Query &qryStore() { return *m_stores; }           // store codes and descriptions

    // The current item's key, code and description.
    QString Item() const;
    QString ItemCode() const;
    QString ItemDescription() const;
    // Moves to the item of a code; false when there is none.
    bool SearchItem(const QString &code);

    // The current item's levels to zero (previous ones kept in the _2 fields),
    // its balance rows' levels too. Nothing while a level row is being edited.
    bool SetZero();
    // The level rows' levels written again into the balance rows, stamped.
    void ReCheck();
    // The store-group update of an item: returns the progress lines.
    QStringList Update(const QString &item, const QString &department, const std::vector<GroupLevels> &groups);
    // The bulk import's run: every item's store-group update, as Update does
    // it, and with recheck the balance rows as ReCheck sets them, all in one
    // transaction: it writes everything or nothing. The stores are read once
    // per department; progress gets the number of items done.
    struct BulkItem {
        QString item, department;
        std::vector<GroupLevels> groups;
    };
    void BulkUpdate(const std::vector<BulkItem> &items, bool recheck,
                    const std::function<void(int)> &progress = {});
    // The last levels entered per store group for an item and department.
    std::vector<GroupLevels> History(const QString &item, const QString &department) const;

    // Reopens the level and balance rows (after statements changed them).
    void Reopen();

private:
    static unsigned ChangedLevels(db::Dataset &ds);
    void LevelsPosted(db::Dataset &ds);
    void LevelsDeleted(const QString &store, const QString &item);
    void ZeroStatements(const QString &item);

    std::unique_ptr<db::Table> m_stock, m_levels, m_movement;
    std::unique_ptr<db::Query> m_stores;
    QString m_deletingStore, m_deletingItem;
    unsigned m_changedLevels = 0;   // what the save in progress writes to the balance row
};

// The store-group dialog's work table: one row per store group in a local
// table "tblorder.db" in the user's folder, made anew each time.
class TStoreGroupWork {
public:
    // The folder AppPath/Log/Temp/StoreOrd/<user>/, created with its parents
    // (std::runtime_error "Cannot create " + folder when it cannot be).
    static QString Folder(const QString &appPath, const QString &user);
    // Deletes an old work table and makes a new one with a row per group
    // (levels 1). A database error of the rows is thrown after the table is
    // made: the rows written so far stay.
    TStoreGroupWork(const QString &folder, const QStringList &groups);

    std::vector<GroupLevels> Rows();
    void SetLevels(qint64 id, int ordqty, int normlevl, int minlevel, int maxlevel);
    void DeleteRow(qint64 id);
    // Puts the log's last levels of each group into the level-2 columns.
    void LoadHistory(const std::vector<GroupLevels> &history);
    QString path() const;

private:
    std::unique_ptr<db::LocalDatabase> m_db;
};

// ---- the bulk import ------------------------------------------------------------------------

// A workbook read for the bulk import: the groups of row 1, and per item row
// its key (or "ERROR-" + code) and the lines of the log memo.
struct BulkWorkbook {
    QStringList readLines;     // the read memo
    QStringList groups;        // the group list
    QStringList items;         // the item list: keys, or "ERROR-" + code
    QStringList logLines;      // item, group, department, re-order, normal
    // Problems that stop the run before anything is written ("Row 4, column
    // 3: 'x' is not a whole number.").
    QStringList problems;
};

// Reads and checks a workbook's first sheet; keysOf gets every item code
// the sheet names at once and gives the key of each one it finds. Throws
// files::FileError when the file cannot be read.
// The widths of the texts the import writes (0: not checked): an item code
// longer than an item's code, or a department longer than its column, is
// named among the problems.
struct BulkWidths {
    int code = 0;
    int department = 0;
};
using BulkKeys = std::function<QHash<QString, QString>(const QStringList &codes)>;
// progress gets "Read line n of R" while the rows are read and "Convert
// line n of count" while they are turned into the log's lines.
BulkWorkbook ReadBulkWorkbook(const QString &path, const BulkKeys &keysOf, const BulkWidths &widths = {},
                              const std::function<void(const QString &)> &progress = {});
// The key of each of these item codes that names an item: the first key of
// a code (by key) when several items share it. Read a slice of codes per
// statement through the code's index, not item by item; from wholeReadFrom
// codes on, in one pass over every item.
QHash<QString, QString> BulkItemKeys(db::Database app, const QStringList &codes, int wholeReadFrom = 5000);
