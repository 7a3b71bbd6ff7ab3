#pragma once
// The data of the store window beside the stores themselves: the look-up
// lists (regions, store groups, price levels, store departments), the store's
// till terminals and re-order groups; and the rules: a new store's presets, what
// a save needs, the copy of a saved store into the supplier master, a new
// terminal's defaults, copying re-order groups from store to store, and
// filling the store departments from the item departments.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

inline const QString NoPriceLevelMessage = QStringLiteral("No Price Level !\r\nPlease define the price level.");
// The footer a terminal gets when the tax authority's fields are in use.
inline const QString BirFooterMessage =
    QStringLiteral("THIS INVOICE/RECEIPT SHALL BE VALID\rFIVE (5) YEARS FROM THE DATE OF\rTHE PERMIT TO USE");

// A store's document preset per document kind: field, caption, preset of a new store.
struct DocumentPreset {
    QString field;
    QString caption;   // empty: not on the "Document Preset" panel
    QString preset;
};
// In the panel's order, then the transfer-in preset the panel does not show.
const std::vector<DocumentPreset> &DocumentPresets();

// A row of a look-up list.
struct CodeDesc {
    QString code, desc, odesc;
};

class TdmStore {
public:
    // sys: the window's connection to the system database (stores, groups,
    // regions, store departments, re-order groups); app: to the application
    // database (price levels, terminals, item departments, suppliers);
    // stores: the window's store table, which terminals and re-order groups follow.
    TdmStore(db::Database sys, db::Database app, db::Table &stores);
    ~TdmStore();
    TdmStore(const TdmStore &) = delete;
    TdmStore &operator=(const TdmStore &) = delete;

    void Open();
    db::Database sys() const { return m_sys; }
    db::Database app() const { return m_app; }
    db::Query &tblRegion() { return *m_regions; }
    db::Query &tblStoreType() { return *m_storeTypes; }
    db::Query &tblPriceLevel() { return *m_priceLevels; }
    db::Query &wwQueryStoreDepartment() { return *m_storeDepartments; }
    db::Table &tblStoreTerminal() { return *m_terminals; }            // detail of the store by M_STORE
    db::Table &wwTableStoreOrderGroup() { return *m_orderGroups; }    // detail of the store by M_STORE

    // ---- stores ----
    // A new store: the document presets, stock updating on, a TIN of twenty zeros.
    static void NewStore(db::Dataset &store);
    // The message that refuses saving the store, empty when it may be saved.
    static QString PostRefusal(const db::Dataset &store);
    // Creates or overwrites the supplier of the store's code with the store's
    // name, addresses, contacts and registration numbers, remark "POS_STORE".
    // Throws db::DbError.
    void CopyToSupplier(const db::Dataset &store);

    // ---- look-up lists, read afresh ----
    enum class Order { Database, ByDesc };
    // table: "Mas_Region", "Mas_StoreType" (system) or "Mas_PriceLevel" (application).
    std::vector<CodeDesc> LookupList(const QString &table, Order order);
    std::vector<CodeDesc> StoreDepartments();

    // ---- terminals ----
    // A new terminal of the store: type "C", not connected, MIN and serial of
    // twenty zeros, permit dates today; with the tax authority's fields in
    // use also the three-line footer.
    static void NewTerminal(db::Dataset &terminal, const QString &store, bool birEnabled);

    // ---- re-order groups ----
    int OrderGroupCount();
    // "department,group" for each of the current store's re-order groups, in order.
    QStringList CopyOrderGroups();
    // Writes each "department,group" for the store, replacing the group of a
    // department it already has; a failing row stops the paste there (the
    // rows before it stay) and is thrown as db::DbError.
    void PasteOrderGroups(const QString &store, const QStringList &clipboard);
    void ClearOrderGroups(const QString &store);
    // Reads the re-order groups of the current store again.
    void ReopenOrderGroups();

    // ---- store departments ----
    // Inserts a store department for each item department whose code has
    // none yet, reporting progress (n of total) as it goes; existing ones are
    // left as they are. Returns the number inserted; a failing insert stops
    // the copy there and is thrown as db::DbError.
    int CopyFromDepartment(const std::function<void(int done, int total)> &progress);

private:
    db::Database m_sys, m_app;
    std::unique_ptr<db::Query> m_regions, m_storeTypes, m_priceLevels, m_storeDepartments;
    std::unique_ptr<db::Table> m_terminals, m_orderGroups;
};
