/*
 * Serves the store window from two databases: stores, departments and re-order groups in one,
 * price levels, terminals and suppliers in the other. Terminals and re-order groups follow the
 * window's current store, and the look-up queries supply the descriptions shown beside the groups.
 * Work that crosses the databases reads from one side first and then writes to the other, since no
 * single statement spans both. Methods that write by SQL leave the open tables as they were, so a
 * reopen is needed to show the result.
 */
#include "masters/dm_Store.h"

#include "platform/db/SaveChanges.h"
#include "platform/db/Sql.h"
#include "shell/Clock.h"

#include <QSet>

namespace {
// Shared filler for a store's M_TIN and a terminal's M_MIN and M_SERIAL.
const QString TwentyZeros(20, QLatin1Char('0'));

std::unique_ptr<db::Query> LookupQuery(db::Database connection, const QString &table, const QString &name)
{
    // The table name is joined into the SQL text, so it must be a fixed name from this code and
    // never typed input.
    auto q = std::make_unique<db::Query>(connection, "Select M_Code, M_Desc, M_ODesc From " + table +
                                                         "\nOrder By M_Desc");
    q->setObjectName(name);
    return q;
}
} // namespace

const std::vector<DocumentPreset> &DocumentPresets()
{
    // The order matters to the panel. The last entry has no caption and so stays off it, but
    // NewStore still writes its preset.
    static const std::vector<DocumentPreset> presets = {
        {"M_QUOTATION", "Quotation", "1Q"},         {"M_ORDER", "Sales Order", "1S"},
        {"M_DELIVERY", "Delivery Order", "1D"},     {"M_PURCHASE", "Purchase Order", "1P"},
        {"M_RECEIVE", "Stock Receiving", "1R"},     {"M_ADJUST", "Stock Change", "1A"},
        {"M_RETURN", "Return Outwards", "1E"},      {"M_TRFOUT", "Stock Transfer", "1O"},
        {"M_PRODUCE", "Stock Production", "1C"},    {"M_STKTAKE", "Stock Take", "1T"},
        {"M_TRFIN", QString(), "1I"},
    };
    return presets;
}

TdmStore::TdmStore(db::Database sys, db::Database app, db::Table &stores) : m_sys(sys), m_app(app)
{
    m_regions = LookupQuery(sys, "Mas_Region", "tblRegion");
    m_storeTypes = LookupQuery(sys, "Mas_StoreType", "tblStoreType");
    m_priceLevels = LookupQuery(app, "Mas_PriceLevel", "tblPriceLevel");
    // Sorted by code, unlike the other look-ups, which LookupQuery sorts by description.
    m_storeDepartments = std::make_unique<db::Query>(
        sys, "Select M_Code, M_Desc, M_ODesc From MAS_STORE_DEPARTMENT\nOrder By M_Code");
    m_storeDepartments->setObjectName("wwQueryStoreDepartment");

    m_terminals = std::make_unique<db::Table>(app, "MAS_WORKSTATION");
    m_terminals->setObjectName("tblStoreTerminal");
    m_terminals->setIndexFieldNames("M_STORE;M_CODE");
    m_terminals->setMasterSource(&stores, "M_CODE", "M_STORE");

    m_orderGroups = std::make_unique<db::Table>(sys, "MAS_STORE_ORDERGROUP");
    m_orderGroups->setObjectName("wwTableStoreOrderGroup");
    m_orderGroups->setIndexFieldNames("M_STORE;M_STORE_DEPARTMENT");
    m_orderGroups->setMasterSource(&stores, "M_CODE", "M_STORE");
    // The look-up fields keep pointers to the department and store type queries, so both must
    // exist before this point.
    m_orderGroups->addLookupField("DeptDesc", QMetaType::QString, m_storeDepartments.get(), "M_STORE_DEPARTMENT",
                                  "M_CODE", "M_DESC");
    m_orderGroups->addLookupField("GroupDesc", QMetaType::QString, m_storeTypes.get(), "M_STORE_GROUP", "M_CODE",
                                  "M_DESC");
}

TdmStore::~TdmStore()
{
    // The re-order groups point to two of the look-up queries, so the detail tables go before the
    // queries do.
    m_orderGroups.reset();
    m_terminals.reset();
}

void TdmStore::Open()
{
    // The look-ups are opened first, so that the re-order groups find their descriptions when they
    // open.
    for (db::Query *q : {m_regions.get(), m_storeTypes.get(), m_priceLevels.get(), m_storeDepartments.get()})
        q->open();
    m_orderGroups->open();
    m_terminals->open();
}

// ---- stores --------------------------------------------------------------------------------

void TdmStore::NewStore(db::Dataset &store)
{
    // The presets are written by field name, so each entry of the list must match a column of the
    // store table.
    for (const DocumentPreset &p : DocumentPresets())
        store.fieldByName(p.field).setValue(p.preset);
    store.fieldByName("M_DEFAULT").setValue("T");
    store.fieldByName("M_TIN").setValue(TwentyZeros);
}

QString TdmStore::PostRefusal(const db::Dataset &store)
{
    // A price level of blanks counts as none.
    return store.fieldByName("M_DEFAULTPRICE").asString().trimmed().isEmpty() ? NoPriceLevelMessage : QString();
}

// The store's columns and the supplier's that take them.
static const std::pair<const char *, const char *> StoreToSupplier[] = {
    {"M_DESC", "M_DESC"},   {"M_SHORTDESC", "M_SHORTDESC"}, {"M_ODESC", "M_ODESC"},     {"M_ADDR1", "M_ADDR1"},
    {"M_ADDR2", "M_ADDR2"}, {"M_ADDR3", "M_ADDR3"},         {"M_PTC", "M_PTC"},         {"M_FAX", "M_FAX"},
    {"M_TEL", "M_TEL"},     {"M_POSTCODE", "M_POSTCODE"},   {"M_GST_NO", "M_GST_NO"}, {"M_COMPREG", "M_REG_NO"}};

// Call this after the store's save: it asks which columns that save changed. A new supplier gets
// every mapped column, an existing one only the changed ones.
void TdmStore::CopyToSupplier(const db::Dataset &store)
{
    const QString code = store.fieldByName("M_CODE").asString();
    const QStringList changed = db::ChangedInSave(store);
    // the store as saved, not as the window read it: a column this save left
    // may hold another user's value since
    QStringList storeColumns;
    for (const auto &[from, to] : StoreToSupplier)
        storeColumns << from;
    const std::vector<db::Row> found =
        db::rows(m_sys, "SELECT " + storeColumns.join(", ") + " FROM MAS_STORE WHERE M_CODE = ?", {code});
    // The store is no longer there, so the supplier is left alone and no transaction is started.
    if (found.empty())
        return;
    const db::Row &saved = found.front();
    // The index is the position in StoreToSupplier, which is also the column order of the query
    // above.
    const auto valueOf = [&](int i) {
        // the supplier keeps a contact person of 20 characters, the store one of 40
        const QVariant v = saved.at(i);
        // Only the contact person is cut, so 25 characters become the first 20; a null stays null
        // instead of becoming an empty text.
        return QLatin1String(StoreToSupplier[i].first) == QLatin1String("M_PTC") && !v.isNull()
                   ? QVariant(v.toString().left(20))
                   : v;
    };
    db::Transaction copy(m_app);
    // The lock holds an existing supplier row until the commit, so nobody else can change it
    // between this test and the update.
    const bool exists =
        !db::rows(m_app, "SELECT M_CODE FROM MAS_SUPPLIER WHERE M_CODE = ? WITH LOCK", {code}).empty();
    QStringList columns{"M_CODE"}, sets;
    // The code comes first in the values because the insert needs it there; the update skips it.
    QVariantList values{code};
    for (int i = 0; i < int(std::size(StoreToSupplier)); ++i) {
        const auto &[from, to] = StoreToSupplier[i];
        if (exists && !changed.contains(QLatin1String(from)))
            continue;   // a supplier's column the store's save did not change stays as it is
        columns << to;
        sets << QLatin1String(to) + QStringLiteral(" = ?");
        values << valueOf(i);
    }
    if (exists) {
        // Dropping the first value and adding the code at the end puts it on the WHERE mark. If
        // only M_DESC and M_TEL changed, the values are the description, the telephone,
        // "POS_STORE", the time and the code. With no mapped column changed, the remark and time
        // are still written.
        db::exec(m_app, "UPDATE MAS_SUPPLIER SET " + (sets + QStringList{"M_REMARK = ?", "M_UPDATE = ?"}).join(", ") +
                            " WHERE M_CODE = ?",
                 values.mid(1) << QStringLiteral("POS_STORE") << Now() << code);
    } else {
        columns << "M_REMARK" << "M_UPDATE";
        values << QStringLiteral("POS_STORE") << Now();
        QStringList marks;
        // One mark for each column: the code, twelve mapped columns, the remark and the time make
        // fifteen.
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        db::exec(m_app, "INSERT INTO MAS_SUPPLIER (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")",
                 values);
    }
    copy.commit();
}

// ---- look-up lists -------------------------------------------------------------------------

std::vector<CodeDesc> TdmStore::LookupList(const QString &table, Order order)
{
    // Price levels are the only list kept in the application database; any other name is read from
    // the system one. The name goes into the SQL as it is, so pass only the table names given in
    // the header.
    const db::Database connection = table.compare("Mas_PriceLevel", Qt::CaseInsensitive) == 0 ? m_app : m_sys;
    QString sql = "Select M_Code, M_Desc, M_ODesc From " + table;
    // Without this clause the rows come in whatever order the database returns them.
    if (order == Order::ByDesc)
        sql += "\nOrder By M_Desc";
    std::vector<CodeDesc> list;
    for (const db::Row &r : db::rows(connection, sql))
        list.push_back({r.at(0).toString(), r.at(1).toString(), r.at(2).toString()});
    return list;
}

std::vector<CodeDesc> TdmStore::StoreDepartments()
{
    // Closing and opening runs the query again, so departments added meanwhile are listed. The
    // query is shared with the re-order groups' description field and is left at its end by the
    // loop.
    m_storeDepartments->close();
    m_storeDepartments->open();
    std::vector<CodeDesc> list;
    db::Query &q = *m_storeDepartments;
    for (q.first(); !q.eof(); q.next())
        list.push_back({q["M_CODE"].asString(), q["M_DESC"].asString(), q["M_ODESC"].asString()});
    return list;
}

// ---- terminals -----------------------------------------------------------------------------

void TdmStore::NewTerminal(db::Dataset &terminal, const QString &store, bool birEnabled)
{
    // The clock is read once, so both permit dates get the same day even around midnight.
    const QDateTime today(Now().date(), QTime(0, 0));
    terminal.fieldByName("M_STORE").setValue(store);
    terminal.fieldByName("M_WSTYPE").setValue("C");
    terminal.fieldByName("M_CONNECT").setValue("F");
    terminal.fieldByName("M_MIN").setValue(TwentyZeros);
    terminal.fieldByName("M_SERIAL").setValue(TwentyZeros);
    terminal.fieldByName("M_PTUISSUED").setValue(today);
    terminal.fieldByName("M_PTUVALID").setValue(today);
    if (birEnabled)
        terminal.fieldByName("M_FOOTMSG").setValue(BirFooterMessage);
}

// ---- re-order groups -----------------------------------------------------------------------

int TdmStore::OrderGroupCount()
{
    // A table that is not open counts as having no groups.
    return m_orderGroups->active() ? m_orderGroups->recordCount() : 0;
}

QStringList TdmStore::CopyOrderGroups()
{
    QStringList clipboard;
    db::Table &t = *m_orderGroups;
    // The walk moves the window's own cursor, which is then put on the first group and not back
    // where it was.
    for (t.first(); !t.eof(); t.next())
        clipboard << t["M_STORE_DEPARTMENT"].asString() + "," + t["M_STORE_GROUP"].asString();
    t.first();
    return clipboard;
}

void TdmStore::PasteOrderGroups(const QString &store, const QStringList &clipboard)
{
    for (const QString &line : clipboard) {
        // The first comma divides the line, so "KIT,G1" gives department KIT and group G1. The
        // lines are expected in the form CopyOrderGroups makes.
        const int comma = line.indexOf(',');
        // Without a MATCHING clause the statement looks for an existing row by the table's primary
        // key.
        db::exec(m_sys,
                 "update or insert into MAS_STORE_ORDERGROUP (M_STORE, M_STORE_DEPARTMENT, M_STORE_GROUP) "
                 "VALUES (?, ?, ?)",
                 {store, line.left(comma), line.mid(comma + 1)});
    }
}

void TdmStore::ClearOrderGroups(const QString &store)
{
    // The rows are deleted in the database only; ReopenOrderGroups makes the open table show it.
    db::exec(m_sys, "DELETE FROM MAS_STORE_ORDERGROUP WHERE M_STORE=?", {store});
}

void TdmStore::ReopenOrderGroups()
{
    // The look-ups are read again before the groups, so that the refreshed rows take current
    // descriptions.
    m_storeTypes->close();
    m_storeTypes->open();
    m_storeDepartments->close();
    m_storeDepartments->open();
    m_orderGroups->refresh();
}

// ---- store departments ---------------------------------------------------------------------

int TdmStore::CopyFromDepartment(const std::function<void(int, int)> &progress)
{
    // both lists read once and compared in memory: they live in two databases
    const std::vector<db::Row> departments =
        db::rows(m_app, "Select M_Code, M_Desc, M_ODesc From MAS_DEPARTMENT Order By M_Code");
    // Only the codes are needed to tell which departments exist, and the set answers that without
    // a query for each one.
    QSet<QString> existing;
    for (const db::Row &r : db::rows(m_sys, "Select M_Code From MAS_STORE_DEPARTMENT"))
        existing.insert(r.at(0).toString());
    const int total = int(departments.size());
    int inserted = 0;
    for (int n = 0; n < total; ++n) {
        const db::Row &d = departments[size_t(n)];
        // Reported before the test for existing codes, so the count also moves for skipped
        // departments and ends at the total. With five departments of which three exist, it runs
        // to 5 of 5 and the result is 2.
        if (progress)
            progress(n + 1, total);
        if (existing.contains(d.at(0).toString()))
            continue;
        // The values are passed on as read, so a null description stays null.
        db::exec(m_sys, "INSERT INTO MAS_STORE_DEPARTMENT (M_Code, M_Desc, M_ODesc) Values (?, ?, ?)",
                 {d.at(0), d.at(1), d.at(2)});
        ++inserted;
    }
    return inserted;
}
