#include "masters/dm_StoreReOrder.h"
#include "platform/numbers/Numbers.h"

#include "platform/os/Paths.h"
#include "platform/db/Sql.h"
#include "platform/files/Workbook.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/uni_Common.h"
#include "stock/StockLedger.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace {

// A level as a saved level row gives it to its balance row: a whole number,
// halves away from zero.
double whole(const QVariant &v)
{
    return double(std::llround(v.toDouble()));
}

// Keys as the engine compares them: trailing blanks do not count.
QString trailingTrimmed(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

QString logKey(const QString &item, const QString &department)
{
    return trailingTrimmed(item) + QChar(0x1f) + trailingTrimmed(department);
}

} // namespace

TdmStoreReOrder::TdmStoreReOrder()
{
    m_stock = std::make_unique<db::Table>(SharedApplicationConnection(), "MAS_STOCK");
    m_stock->setObjectName("wwTableStock");
    m_stock->setIndexFieldNames("M_PLUCODE;M_LINKCODE");
    auto readOnly = [](db::Dataset &) { throw db::DatasetError("Cannot modify a read-only dataset"); };
    m_stock->beforeInsert = readOnly;
    m_stock->beforeEdit = readOnly;
    m_stock->beforeDelete = readOnly;
    m_stock->open();

    m_stores = std::make_unique<db::Query>(SharedSystemConnection(), "SELECT M_CODE, M_DESC FROM MAS_STORE ORDER BY M_CODE");
    m_stores->open();

    m_levels = std::make_unique<db::Table>(SharedApplicationConnection(), "MAS_STOCK_REORD");
    m_levels->setObjectName("wwTableStockOrder");
    m_levels->setIndexFieldNames("M_PLULINKID;M_STORE");
    m_levels->setMasterSource(m_stock.get(), "M_PLULINKID", "M_PLULINKID");
    for (const char *f : {"M_ORDQTY", "M_NORMLEVL", "M_MINLEVEL", "M_MAXLEVEL", "M_ORDQTY_2", "M_NORMLEVL_2",
                          "M_MINLEVEL_2", "M_MAXLEVEL_2"})
        m_levels->defineField(f).setDisplayFormat("#0");
    m_levels->defineField("M_DATE_UPDATE").setDisplayFormat("dd/mm/yyyy hh:nn");
    m_levels->addLookupField("StoreName", QMetaType::QString, m_stores.get(), "M_STORE", "M_CODE", "M_DESC");
    m_levels->onNewRecord = [](db::Dataset &ds) {
        ds.fieldByName("M_DATE_CREATE").setValue(Now());
    };
    m_levels->beforePost = [this](db::Dataset &ds) {
        ds.fieldByName("M_DATE_UPDATE").setValue(Now());
        m_changedLevels = ChangedLevels(ds);
    };
    m_levels->afterPost = [this](db::Dataset &ds) { LevelsPosted(ds); };
    // a saved level row and its store's balance row agree, or neither changes
    m_levels->setPostTransaction({SharedApplicationConnection(), SharedStockConnection()});
    m_levels->beforeDelete = [this](db::Dataset &ds) {
        m_deletingStore = ds.fieldByName("M_STORE").asString();
        m_deletingItem = ds.fieldByName("M_PLULINKID").asString();
    };
    m_levels->afterDelete = [this](db::Dataset &) { LevelsDeleted(m_deletingStore, m_deletingItem); };
    m_levels->open();

    m_movement = std::make_unique<db::Table>(SharedStockConnection(), "STK_MOVEMENT");
    m_movement->setObjectName("wwTableMovement");
    m_movement->setIndexFieldNames("S_PLULINKID;S_STORE");
    m_movement->setMasterSource(m_stock.get(), "M_PLULINKID", "S_PLULINKID");
    for (const char *f : {"M_ORDQTY", "M_NORMLEVL", "M_MINLEVEL", "M_MAXLEVEL"})
        m_movement->defineField(f).setDisplayFormat("#0.##");
    m_movement->addLookupField("StoreName", QMetaType::QString, m_stores.get(), "S_STORE", "M_CODE", "M_DESC");
    m_movement->beforeInsert = readOnly;
    m_movement->beforeEdit = readOnly;
    m_movement->beforeDelete = readOnly;
    m_movement->open();
}

TdmStoreReOrder::~TdmStoreReOrder()
{
    m_movement->clearMasterSource();
    m_levels->clearMasterSource();
}

QString TdmStoreReOrder::Item() const
{
    return m_stock->isEmpty() ? QString() : m_stock->fieldByName("M_PLULINKID").asString();
}

QString TdmStoreReOrder::ItemCode() const
{
    return m_stock->isEmpty() ? QString() : m_stock->fieldByName("M_PLUCODE").asString();
}

QString TdmStoreReOrder::ItemDescription() const
{
    return m_stock->isEmpty() ? QString() : m_stock->fieldByName("M_DESC").asString();
}

bool TdmStoreReOrder::SearchItem(const QString &code)
{
    return m_stock->locate("M_PLUCODE", code.trimmed());
}

// The levels a save of a level row writes: every level of a new row, the
// levels the user changed of an existing one.
unsigned TdmStoreReOrder::ChangedLevels(db::Dataset &ds)
{
    if (ds.state() == db::Dataset::State::Insert)
        return stock::ReorderLevel | stock::MinimumLevel | stock::NormalLevel | stock::MaximumLevel;
    unsigned which = 0;
    const struct {
        const char *field;
        stock::OrderLevel level;
    } levels[] = {{"M_ORDQTY", stock::ReorderLevel},
                  {"M_MINLEVEL", stock::MinimumLevel},
                  {"M_NORMLEVL", stock::NormalLevel},
                  {"M_MAXLEVEL", stock::MaximumLevel}};
    for (const auto &l : levels) {
        const db::Field &f = ds.fieldByName(l.field);
        const QVariant was = f.oldValue(), now = f.asVariant();
        if (was.isNull() != now.isNull() || whole(was) != whole(now))
            which |= l.level;
    }
    return which;
}

// A saved level row is mirrored into the item's balance row of its store:
// the levels this save changed, in the save's own transaction. Another
// user's levels saved meanwhile stay in both rows.
void TdmStoreReOrder::LevelsPosted(db::Dataset &ds)
{
    // rounded here: the ledger's own rounding takes halves to the even
    // neighbour, and a whole number passes it unchanged
    stock::SetOrderLevels(SharedStockConnection(), ds.fieldByName("M_STORE").asString(),
                          ds.fieldByName("M_PLULINKID").asString(),
                          {whole(ds.fieldByName("M_ORDQTY").asVariant()), whole(ds.fieldByName("M_MINLEVEL").asVariant()),
                           whole(ds.fieldByName("M_NORMLEVL").asVariant()),
                           whole(ds.fieldByName("M_MAXLEVEL").asVariant())},
                          m_changedLevels);
    m_movement->refresh();
}

// A deleted level row leaves the store's balance row without levels.
void TdmStoreReOrder::LevelsDeleted(const QString &store, const QString &item)
{
    stock::SetOrderLevels(SharedStockConnection(), store, item, {});
    m_movement->refresh();
}

void TdmStoreReOrder::ZeroStatements(const QString &item)
{
    for (const db::Row &r :
         db::rows(SharedApplicationConnection(), "SELECT M_STORE FROM MAS_STOCK_REORD WHERE M_PLULINKID = ?", {item}))
        stock::SetOrderLevels(SharedStockConnection(), r[0].toString(), item, {});
    db::exec(SharedApplicationConnection(),
             "UPDATE MAS_STOCK_REORD Set M_ORDQTY_2=M_ORDQTY, M_MINLEVEL_2=M_MINLEVEL, M_NORMLEVL_2=M_NORMLEVL, "
             "M_MAXLEVEL_2=M_MAXLEVEL, M_ORDQTY=0, M_MINLEVEL=0, M_NORMLEVL=0, M_MAXLEVEL=0, M_USER=?, "
             "M_DATE_UPDATE=? where m_plulinkid=?",
             {CurrentSession().UserCode(), Now(), item});
}

bool TdmStoreReOrder::SetZero()
{
    if (m_levels->inEditMode() || Item().isEmpty())
        return false;
    const QString item = Item();
    {
        db::Transaction tx({SharedApplicationConnection(), SharedStockConnection()});
        ZeroStatements(item);
        tx.commit();
    }
    Reopen();
    return true;
}

void TdmStoreReOrder::ReCheck()
{
    const QString item = Item();
    if (item.isEmpty())
        return;
    {
        db::Transaction tx(SharedStockConnection());
        for (const db::Row &r : db::rows(SharedApplicationConnection(),
                                         "SELECT M_STORE, M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL FROM "
                                         "MAS_STOCK_REORD WHERE M_PLULINKID = ? ORDER BY M_STORE",
                                         {item}))
            stock::RecheckOrderLevels(SharedStockConnection(), r[0].toString(), item,
                                      {r[1].toDouble(), r[2].toDouble(), r[3].toDouble(), r[4].toDouble()}, Now());
        tx.commit();
    }
    m_movement->refresh();
}

std::vector<GroupLevels> TdmStoreReOrder::History(const QString &item, const QString &department) const
{
    std::vector<GroupLevels> out;
    for (const db::Row &r : db::rows(SharedApplicationConnection(),
                                     "SELECT M_STORETYPE, M_ORDQTY_2, M_MINLEVEL_2, M_NORMLEVL_2, M_MAXLEVEL_2, M_USER, "
                                     "M_DATE_UPDATE FROM MAS_STOCK_REORD_LOG WHERE M_PLULINKID=? AND "
                                     "M_STORE_DEPARTMENT=?",
                                     {item, department})) {
        GroupLevels g;
        g.group = r[0].toString();
        g.ordqty2 = r[1];
        g.minlevel2 = r[2];
        g.normlevl2 = r[3];
        g.maxlevel2 = r[4];
        g.user = r[5].toString();
        g.changed = r[6].toString();
        out.push_back(g);
    }
    return out;
}

QStringList TdmStoreReOrder::Update(const QString &item, const QString &department,
                                    const std::vector<GroupLevels> &groups)
{
    QStringList progress;
    const std::vector<db::Row> stores = db::rows(
        SharedSystemConnection(),
        " Select M_Code, M_Type, M_store_department, m_store_group from MAS_STORE  Left join Mas_Store_Ordergroup "
        "on M_Store=M_code and M_Store_Department=? Order by M_Code",
        {department});
    const QString user = CurrentSession().UserCode();
    const QString today = Now().date().toString("dd/MM/yyyy");
    db::Transaction tx({SharedApplicationConnection(), SharedStockConnection()});
    db::exec(SharedApplicationConnection(), "DELETE FROM MAS_STOCK_REORD_LOG WHERE M_PLULINKID=? AND M_STORE_DEPARTMENT=?",
             {item, department});
    for (const GroupLevels &g : groups)
        db::exec(SharedApplicationConnection(),
                 "INSERT INTO MAS_STOCK_REORD_LOG(M_PLULINKID,M_STORE_DEPARTMENT,M_STORETYPE,M_ORDQTY_2,M_MINLEVEL_2,"
                 "M_NORMLEVL_2,M_MAXLEVEL_2,M_USER,M_DATE_UPDATE) VALUES (?,?,?,?,?,?,?,?,?)",
                 {item, department, g.group, g.ordqty, g.minlevel, g.normlevl, g.maxlevel, user, today});
    // the previous levels move to the _2 fields; current and balance levels become 0
    ZeroStatements(item);
    for (const db::Row &s : stores) {
        const QString store = s[0].toString();
        const QString orderGroup = s[3].toString();
        const QString group = orderGroup.isEmpty() ? s[1].toString() : orderGroup;
        progress << "CHECK Update " + store + " --- " + orderGroup + " --- " + group;
        if (group.isEmpty())
            continue;
        const auto levels = std::find_if(groups.begin(), groups.end(),
                                         [&](const GroupLevels &g) { return g.group == group; });
        if (levels == groups.end())
            continue;   // a store whose group has no levels keeps zeros
        db::exec(SharedApplicationConnection(),
                 "UPDATE or INSERT INTO MAS_STOCK_REORD (M_PLULINKID, M_STORE, M_ORDQTY, M_NORMLEVL, M_MINLEVEL, "
                 "M_MAXLEVEL) values (?,?,?,?,?,?)",
                 {item, store, levels->ordqty, levels->normlevl, levels->minlevel, levels->maxlevel});
    }
    tx.commit();
    Reopen();
    return progress;
}

void TdmStoreReOrder::BulkUpdate(const std::vector<BulkItem> &items, bool recheck,
                                 const std::function<void(int)> &progress)
{
    const db::Database app = SharedApplicationConnection();
    const db::Database stk = SharedStockConnection();
    const QString user = CurrentSession().UserCode();
    const QDateTime now = Now();
    const QString today = now.date().toString("dd/MM/yyyy");

    // the stores of each department with the group that orders for them,
    // read once per department
    struct Store {
        QString code, group;
    };
    std::map<QString, std::vector<Store>> storesOf;
    auto stores = [&](const QString &department) -> const std::vector<Store> & {
        auto it = storesOf.find(department);
        if (it != storesOf.end())
            return it->second;
        std::vector<Store> list;
        for (const db::Row &s : db::rows(SharedSystemConnection(),
                                         " Select M_Code, M_Type, M_store_department, m_store_group from MAS_STORE  "
                                         "Left join Mas_Store_Ordergroup on M_Store=M_code and M_Store_Department=? "
                                         "Order by M_Code",
                                         {department})) {
            const QString orderGroup = s[3].toString();
            list.push_back({s[0].toString(), orderGroup.isEmpty() ? s[1].toString() : orderGroup});
        }
        return storesOf.emplace(department, std::move(list)).first->second;
    };
    db::Transaction tx({app, stk});
    // Read inside the transaction, once for the whole run: the stores each
    // item has level rows for, and the items and departments that have a
    // last-entered row (a delete that would find none is not run; a row
    // another user adds meanwhile makes the insert fail, and nothing is written).
    std::map<QString, std::vector<QString>> levelStores;
    QSet<QString> logged;
    {
        QSet<QString> wanted;
        for (const BulkItem &b : items)
            wanted.insert(trailingTrimmed(b.item));
        for (const db::Row &r : db::rows(app, "SELECT M_PLULINKID, M_STORE FROM MAS_STOCK_REORD ORDER BY M_STORE")) {
            const QString item = trailingTrimmed(r[0].toString());
            if (wanted.contains(item))
                levelStores[item].push_back(r[1].toString());
        }
        for (const db::Row &r :
             db::rows(app, "SELECT DISTINCT M_PLULINKID, M_STORE_DEPARTMENT FROM MAS_STOCK_REORD_LOG"))
            if (wanted.contains(trailingTrimmed(r[0].toString())))
                logged.insert(logKey(r[0].toString(), r[1].toString()));
    }

    int done = 0;
    for (const BulkItem &b : items) {
        if (logged.contains(logKey(b.item, b.department)))
            db::exec(app, "DELETE FROM MAS_STOCK_REORD_LOG WHERE M_PLULINKID=? AND M_STORE_DEPARTMENT=?",
                     {b.item, b.department});
        for (const GroupLevels &g : b.groups)
            db::exec(app,
                     "INSERT INTO MAS_STOCK_REORD_LOG(M_PLULINKID,M_STORE_DEPARTMENT,M_STORETYPE,M_ORDQTY_2,"
                     "M_MINLEVEL_2,M_NORMLEVL_2,M_MAXLEVEL_2,M_USER,M_DATE_UPDATE) VALUES (?,?,?,?,?,?,?,?,?)",
                     {b.item, b.department, g.group, g.ordqty, g.minlevel, g.normlevl, g.maxlevel, user, today});
        // an item listed twice finds the rows its first listing wrote
        logged.insert(logKey(b.item, b.department));
        // the previous levels move to the _2 fields; current and balance levels become 0
        std::vector<QString> &known = levelStores[trailingTrimmed(b.item)];
        // with the Re-Check the balance rows of these stores are set below
        for (const QString &store : recheck ? std::vector<QString>() : known)
            stock::SetOrderLevels(stk, store, b.item, {});
        // the levels each store's group has; the rest keep their zeros
        std::map<QString, const GroupLevels *> levelsOf;
        for (const GroupLevels &g : b.groups)
            levelsOf.emplace(g.group, &g);
        std::map<QString, const GroupLevels *> written;
        for (const Store &s : stores(b.department)) {
            if (s.group.isEmpty())
                continue;
            if (const auto levels = levelsOf.find(s.group); levels != levelsOf.end())
                written[s.code] = levels->second;
        }
        // Each level row is written once: its previous levels go aside in
        // the same statement that sets its new ones. A row written twice in
        // one transaction keeps its middle version in the engine's undo
        // space, which a run of 100,000 items overflows to disk.
        // The item's other rows (run for every item: a row another user
        // added since the read above still has its levels moved aside):
        QString others = QStringLiteral(
            "UPDATE MAS_STOCK_REORD Set M_ORDQTY_2=M_ORDQTY, M_MINLEVEL_2=M_MINLEVEL, M_NORMLEVL_2=M_NORMLEVL, "
            "M_MAXLEVEL_2=M_MAXLEVEL, M_ORDQTY=0, M_MINLEVEL=0, M_NORMLEVL=0, M_MAXLEVEL=0, M_USER=?, "
            "M_DATE_UPDATE=? where m_plulinkid=?");
        QVariantList otherValues{user, now, b.item};
        if (!written.empty()) {
            others += " AND M_STORE NOT IN (" + QStringList(qsizetype(written.size()), QStringLiteral("?")).join(",") + ")";
            for (const auto &w : written)
                otherValues << w.first;
        }
        db::exec(app, others, otherValues);
        for (const auto &[store, levels] : written) {
            const GroupLevels &l = *levels;
            const int moved = db::exec(
                app,
                "UPDATE MAS_STOCK_REORD Set M_ORDQTY_2=M_ORDQTY, M_MINLEVEL_2=M_MINLEVEL, M_NORMLEVL_2=M_NORMLEVL, "
                "M_MAXLEVEL_2=M_MAXLEVEL, M_ORDQTY=?, M_MINLEVEL=?, M_NORMLEVL=?, M_MAXLEVEL=?, M_USER=?, "
                "M_DATE_UPDATE=? where m_plulinkid=? AND M_STORE=?",
                {l.ordqty, l.minlevel, l.normlevl, l.maxlevel, user, now, b.item, store});
            // a store without a row yet gets one with the levels alone
            if (moved == 0)
                db::exec(app,
                         "UPDATE or INSERT INTO MAS_STOCK_REORD (M_PLULINKID, M_STORE, M_ORDQTY, M_NORMLEVL, "
                         "M_MINLEVEL, M_MAXLEVEL) values (?,?,?,?,?,?)",
                         {b.item, store, l.ordqty, l.normlevl, l.minlevel, l.maxlevel});
            if (std::find(known.begin(), known.end(), store) == known.end())
                known.push_back(store);
        }
        if (recheck) {
            // the balance rows take every level row of the item, as a Re-Check sets them
            std::sort(known.begin(), known.end());
            for (const QString &store : known) {
                const auto w = written.find(store);
                const GroupLevels zero{0, QString(), 0, 0, 0, 0};
                const GroupLevels &l = w == written.end() ? zero : *w->second;
                stock::RecheckOrderLevels(
                    stk, store, b.item,
                    {double(l.ordqty), double(l.minlevel), double(l.normlevl), double(l.maxlevel)}, now);
            }
        }
        if (progress)
            progress(++done);
    }
    tx.commit();
    Reopen();
}

void TdmStoreReOrder::Reopen()
{
    m_levels->refresh();
    m_movement->refresh();
    if (m_levels->row() < 0)
        m_levels->first();
    if (m_movement->row() < 0)
        m_movement->first();
}

// ---- the work table ----------------------------------------------------------------------------

QString TStoreGroupWork::Folder(const QString &appPath, const QString &user)
{
    const QString folder = QDir(appPath).filePath("Log/Temp/StoreOrd/" + os::safeName(user)) + "/";
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    return folder;
}

TStoreGroupWork::TStoreGroupWork(const QString &folder, const QStringList &groups)
{
    const QString file = folder + "tblorder.db";
    QFile::remove(file);
    m_db = std::make_unique<db::LocalDatabase>(file);
    m_db->exec("CREATE TABLE tblorder (ID INTEGER PRIMARY KEY AUTOINCREMENT, M_GROUPID CHAR(255), "
               "M_ORDQTY INTEGER, M_NORMLEVL INTEGER, M_MINLEVEL INTEGER, M_MAXLEVEL INTEGER, M_ORDQTY2 INTEGER, "
               "M_NORMLEVL2 INTEGER, M_MINLEVEL2 INTEGER, M_MAXLEVEL2 INTEGER, M_USER VARCHAR(10), "
               "M_DateTime VARCHAR(20))");
    m_db->exec("CREATE INDEX ByName ON tblorder (M_GROUPID)");
    for (const QString &g : groups)
        m_db->exec("INSERT INTO tblorder (M_GROUPID, M_ORDQTY, M_NORMLEVL, M_MINLEVEL, M_MAXLEVEL) "
                   "VALUES (?, 1, 1, 1, 1)",
                   {g});
}

QString TStoreGroupWork::path() const
{
    return m_db->path();
}

std::vector<GroupLevels> TStoreGroupWork::Rows()
{
    std::vector<GroupLevels> out;
    for (const QVariantList &r : m_db->rows("SELECT ID, M_GROUPID, M_ORDQTY, M_NORMLEVL, M_MINLEVEL, M_MAXLEVEL, "
                                            "M_ORDQTY2, M_NORMLEVL2, M_MINLEVEL2, M_MAXLEVEL2, M_USER, M_DateTime "
                                            "FROM tblorder ORDER BY ID")) {
        GroupLevels g;
        g.id = r[0].toLongLong();
        g.group = r[1].toString().trimmed();
        g.ordqty = r[2].toInt();
        g.normlevl = r[3].toInt();
        g.minlevel = r[4].toInt();
        g.maxlevel = r[5].toInt();
        g.ordqty2 = r[6];
        g.normlevl2 = r[7];
        g.minlevel2 = r[8];
        g.maxlevel2 = r[9];
        g.user = r[10].toString();
        g.changed = r[11].toString();
        out.push_back(g);
    }
    return out;
}

void TStoreGroupWork::SetLevels(qint64 id, int ordqty, int normlevl, int minlevel, int maxlevel)
{
    m_db->exec("UPDATE tblorder SET M_ORDQTY = ?, M_NORMLEVL = ?, M_MINLEVEL = ?, M_MAXLEVEL = ? WHERE ID = ?",
               {ordqty, normlevl, minlevel, maxlevel, id});
}

void TStoreGroupWork::DeleteRow(qint64 id)
{
    m_db->exec("DELETE FROM tblorder WHERE ID = ?", {id});
}

void TStoreGroupWork::LoadHistory(const std::vector<GroupLevels> &history)
{
    for (const GroupLevels &h : history)
        m_db->exec("UPDATE tblorder SET M_ORDQTY2 = ?, M_NORMLEVL2 = ?, M_MINLEVEL2 = ?, M_MAXLEVEL2 = ?, M_USER = ?, "
                   "M_DateTime = ? WHERE M_GROUPID = ?",
                   {h.ordqty2, h.normlevl2, h.minlevel2, h.maxlevel2, h.user, h.changed, h.group});
}

// ---- the bulk import ------------------------------------------------------------------------

QHash<QString, QString> BulkItemKeys(db::Database app, const QStringList &codes, int wholeReadFrom)
{
    QHash<QString, QString> keys;
    const auto take = [&keys](const db::Row &r) {
        const QString code = trailingTrimmed(r[0].toString());
        const QString key = r[1].toString();
        auto it = keys.find(code);
        if (it == keys.end())
            keys.insert(code, key);
        else if (key < it.value())
            it.value() = key;
    };
    if (codes.size() >= wholeReadFrom) {
        // many codes: one pass over every item costs less than the slices
        const QSet<QString> wanted(codes.begin(), codes.end());
        for (const db::Row &r : db::rows(app, "SELECT M_PLUCODE, M_PLULINKID FROM MAS_STOCK"))
            if (wanted.contains(trailingTrimmed(r[0].toString())))
                take(r);
        return keys;
    }
    constexpr int Slice = 200;
    for (int from = 0; from < codes.size(); from += Slice) {
        const QStringList slice = codes.mid(from, Slice);
        QString marks = "?";
        marks += QString(",?").repeated(int(slice.size()) - 1);
        QVariantList values;
        for (const QString &c : slice)
            values << c;
        for (const db::Row &r :
             db::rows(app, "SELECT M_PLUCODE, M_PLULINKID FROM MAS_STOCK WHERE M_PLUCODE IN (" + marks + ")", values))
            take(r);
    }
    return keys;
}

BulkWorkbook ReadBulkWorkbook(const QString &path, const BulkKeys &keysOf, const BulkWidths &widths,
                              const std::function<void(const QString &)> &progress)
{
    const files::Sheet sheet = files::readFirstSheet(path);
    BulkWorkbook book;
    const int rows = sheet.rowCount();
    const int columns = sheet.columnCount();
    // every code that may name an item, looked up at once
    QHash<QString, QString> keys;
    {
        QStringList codes;
        QSet<QString> seen;
        for (int r = 3; r <= rows; ++r) {
            const QString code = sheet.cell(r, 1).trimmed();
            if (!code.isEmpty() && (widths.code <= 0 || code.size() <= widths.code) && !seen.contains(code)) {
                seen.insert(code);
                codes << code;
            }
        }
        if (!codes.isEmpty())
            keys = keysOf(codes);
    }
    // row 1: the groups, one in the first column of each pair
    QString header = "<EMPTY>,";
    for (int c = 2; c <= columns - 1; ++c) {
        const QString group = sheet.cell(1, c).trimmed();
        if (group.isEmpty())
            continue;
        book.groups << group;
        header += group + "," + group + ",";
    }
    book.readLines << header.trimmed();
    // rows 2 to R: the item's key in place of its code, then every column
    QList<QStringList> fields;
    for (int r = 2; r <= rows; ++r) {
        if (progress)
            progress(QString("Read line %1 of %2").arg(r).arg(rows));
        const QString code = sheet.cell(r, 1);
        QString line;
        QStringList cells;
        // a code longer than any item's is no item: it is not looked up
        const QString tooLong = r >= 3 ? files::textTooLong(r, 1, code.trimmed(), widths.code) : QString();
        if (!tooLong.isEmpty())
            book.problems << tooLong + ".";
        const QString key = r >= 3 && tooLong.isEmpty() ? keys.value(code.trimmed()) : QString();
        const QString first = r < 3 ? code : (key.isEmpty() ? "ERROR-" + code : key);
        line = first + ",";
        cells << first;
        for (int c = 2; c <= columns; ++c) {
            line += sheet.cell(r, c) + ",";
            cells << sheet.cell(r, c);
        }
        book.readLines << line.trimmed();
        fields << cells;
    }
    // from sheet row 3: per item and group, its department and two values
    for (int i = 1; i < fields.size(); ++i) {
        if (progress)
            progress(QString("Convert line %1 of %2").arg(i).arg(fields.size() - 1));
        const QStringList &cells = fields[i];
        const QString item = cells.value(0);
        book.items << item;
        const QString department = cells.value(columns - 1);
        const QString longDepartment = files::textTooLong(i + 2, columns, department.trimmed(), widths.department);
        if (!longDepartment.isEmpty() && !item.startsWith("ERROR-"))
            book.problems << longDepartment + ".";
        for (int g = 0; g < book.groups.size(); ++g) {
            const QString reorder = cells.value(2 * g + 1);
            const QString normal = cells.value(2 * g + 2);
            book.logLines << item + "," + book.groups[g] + "," + department + "," + reorder + "," + normal + ",";
            if (item.startsWith("ERROR-"))
                continue;   // skipped: its values are never written
            for (const auto &[text, column] : {std::pair{reorder, 2 * g + 2}, {normal, 2 * g + 3}}) {
                bool ok = false;
                numbers::readWhole(text, &ok, 0, INT_MAX);
                if (!ok)
                    book.problems << QString("Row %1, column %2: '%3' is not a whole number.")
                                         .arg(i + 2)
                                         .arg(column)
                                         .arg(text);
            }
        }
    }
    return book;
}
