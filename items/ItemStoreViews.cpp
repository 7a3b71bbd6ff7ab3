/*
 * Works out the figures of the per-store stock views and ties the store datasets to their rules.
 * InstallStoreRules chains handlers onto the datasets of TdmStock, so inserting, saving or
 * deleting a row runs them in turn, and it adds calculated fields to the current stock view, the
 * purchase lines and the tax look-ups. ItemPeriodViews creates the queries of the other periods on
 * first use. Both kinds of stock view go through addTotals, which feeds the counters of each row
 * to StockViewTotals.
 */
#include "items/ItemStoreViews.h"

#include "items/dm_Stock.h"
#include "masters/dm_Tax.h"
#include "platform/db/Field.h"
#include "platform/db/SaveChanges.h"
#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "stock/StockLedger.h"

#include <QMetaType>
#include <functional>

// Package sales count both as out and as sale, while outbound and delivery count as sale only.
// Receive 40, transfer in 10, transfer out 5, package sale 5 and sale 15 give in 50, out 10 and
// sale 20, so the turn rate is 20 and the sales rate 40.
StockTotals StockViewTotals(const StockCounters &c)
{
    StockTotals t;
    t.totalIn = c.inbound + c.receive + c.transferIn + c.productionIn + c.adjust;
    t.totalOut = c.returned + c.transferOut + c.packageSale + c.productionOut;
    t.totalSale = c.sale + c.packageSale + c.outbound + c.delivery;
    // The turn rate needs stock going out: without it the rate stays 0. With nothing in, or a
    // negative in after adjustments, any out gives a flat 100 instead of a division.
    if (t.totalIn > 0 && t.totalOut > 0)
        t.turnRate = t.totalOut / t.totalIn * 100;
    else if (t.totalIn <= 0 && t.totalOut > 0)
        t.turnRate = 100;
    // Only a zero in is kept from the division here, so a negative in gives a negative rate: in
    // -10 and sale 5 make -50.
    if (t.totalIn != 0)
        t.saleRate = t.totalSale / t.totalIn * 100;
    else if (t.totalSale != 0)
        t.saleRate = 100;
    return t;
}

QString PurchaseStatusDesc(const QString &status)
{
    if (status == "H")
        return "Hold";
    if (status == "P")
        return "Updated";
    if (status == "T")
        return "Erased";
    return QString();
}

namespace {

// Chains a handler after the one a dataset has (the rights checks stay first).
void after(std::function<void(db::Dataset &)> &slot, std::function<void(db::Dataset &)> next)
{
    // The old handler is copied before the slot is overwritten, otherwise the new one would call
    // itself. It runs first, and if it throws, the added rule does not run.
    auto previous = slot;
    slot = [previous, next](db::Dataset &d) {
        if (previous)
            previous(d);
        next(d);
    };
}

// Calculated totals of a stock view; the year views read the year twins.
void addTotals(db::Dataset &view, bool year, bool current, db::Dataset *stores)
{
    // The fields have to exist before the view opens, so callers run this on a closed or newly
    // made dataset.
    for (const char *name : {"TotalIn", "TotalOut", "TotalSale", "TotalRate", "TotalSaleRate"})
        view.addCalculatedField(name, QMetaType::Double);
    view.fieldByName("TotalRate").setDisplayLabel(" Turn (%)");
    view.fieldByName("TotalSaleRate").setDisplayLabel("Sales Turn%");
    view.addCalculatedField("StoreDesc", QMetaType::QString, 40);
    if (current) {
        view.addCalculatedField("TotalBalWHS", QMetaType::Double);
        view.addCalculatedField("TotalBalEST", QMetaType::Double);
    }
    // This assignment replaces a handler the view already has, unlike after(); a caller wanting
    // more calculated values has to wrap the result, as is done for tblSOH.
    view.onCalcFields = [year, current, stores](db::Dataset &d) {
        const auto v = [&d, year](const char *name) {
            // Skips the leading "S_" and puts "S_Y" in its place, so S_SALE becomes S_YSALE. Names
            // passed in must therefore start with those two characters. A column the view lacks
            // counts as 0 and raises no error.
            const QString field = year ? QString("S_Y") + (name + 2) : QString(name);
            db::Field *f = d.findField(field);
            return f ? f->asFloat() : 0.0;
        };
        StockCounters c;
        c.inbound = v("S_INBOUND");
        c.receive = v("S_RECEIVE");
        c.transferIn = v("S_TRFIN");
        c.productionIn = v("S_PROIN");
        c.adjust = v("S_ADJUST");
        c.returned = v("S_RETURN");
        c.transferOut = v("S_TRFOUT");
        c.packageSale = v("S_HMSALE");
        c.productionOut = v("S_PROOUT");
        c.sale = v("S_SALE");
        c.outbound = v("S_OUTBOUND");
        c.delivery = v("S_DELIVERY");
        const StockTotals t = StockViewTotals(c);
        d.fieldByName("TotalIn").setValue(t.totalIn);
        d.fieldByName("TotalOut").setValue(t.totalOut);
        d.fieldByName("TotalSale").setValue(t.totalSale);
        d.fieldByName("TotalRate").setValue(t.turnRate);
        d.fieldByName("TotalSaleRate").setValue(t.saleRate);
        // Without a store list, or with a store code it does not know, StoreDesc is not filled and
        // the totals still show.
        if (stores) {
            const QVariant desc = stores->lookup("M_CODE", {d.fieldByName("S_STORE").asVariant()}, "M_DESC");
            if (!desc.isNull())
                d.fieldByName("StoreDesc").setValue(desc);
        }
        // Only the current view asks for these, since the statement of the period views selects no
        // transit columns. Balance 10 with 3 in transit out and 4 in transit in gives 7 for
        // TotalBalWHS and 11 for TotalBalEST.
        if (current) {
            const double balance = d.fieldByName("S_BALANCE").asFloat();
            const double out = d.fieldByName("S_TRANSIT_OUT").asFloat();
            d.fieldByName("TotalBalWHS").setValue(balance - out);
            d.fieldByName("TotalBalEST").setValue(balance - out + d.fieldByName("S_TRANSIT_IN").asFloat());
        }
    };
}

} // namespace

// Meant to run once for a data module: a second call would chain every rule again behind itself.
// The handlers keep references to dm and its tables, so dm has to outlive any event that fires
// them.
void InstallStoreRules(TdmStock &dm)
{
    db::Table &reord = *dm.tblStoreReord;
    db::Table &item = *dm.tblStock;
    // the item must be saved before its stores get levels
    after(reord.beforeInsert, [&item](db::Dataset &) {
        // Throwing here stops the insert before a row exists, so no level row can start without a
        // saved item behind it.
        if (item.inEditMode())
            throw db::Abort();
    });
    // Without a current item, or with one that has no key yet, the row keeps its own empty key.
    after(reord.onNewRecord, [&item](db::Dataset &row) {
        if (!item.isEmpty() && !item.fieldByName("M_PLULINKID").isNull())
            row.fieldByName("M_PLULINKID").setValue(item.fieldByName("M_PLULINKID").asVariant());
    });
    after(reord.beforePost, [](db::Dataset &row) {
        // One reading of the clock serves both stamps, so a new row has equal creation and update
        // times; later saves move only the update time.
        const QDateTime now = Now();
        if (row.state() == db::Dataset::State::Insert)
            row.fieldByName("M_DATE_CREATE").setValue(now);
        row.fieldByName("M_DATE_UPDATE").setValue(now);
    });
    // A saved level row is mirrored into the store's balance row the ordering
    // reads: the levels this save changed, as the row holds them, in the
    // save's own transaction. Levels another user saved meanwhile stay.
    reord.setPostTransaction({dm.CoStockDB, dm.CoStockStkDB});
    after(reord.afterPost, [&dm](db::Dataset &row) {
        const QString store = row.fieldByName("M_STORE").asString();
        const QString key = row.fieldByName("M_PLULINKID").asString();
        const QStringList changed = db::ChangedInSave(row);
        // Collects one flag for each changed level. When only M_MINLEVEL changed, which holds just
        // stock::MinimumLevel; when none did, the balance row is not written at all.
        unsigned which = 0;
        for (const auto &[column, level] : {std::pair{"M_ORDQTY", stock::ReorderLevel}, std::pair{"M_MINLEVEL", stock::MinimumLevel},
                                            std::pair{"M_NORMLEVL", stock::NormalLevel}, std::pair{"M_MAXLEVEL", stock::MaximumLevel}})
            if (changed.contains(QLatin1String(column)))
                which |= level;
        // Reads the levels back from the table by item and store. The column order must stay that
        // of the braces below, because the values are handed on by position.
        const std::vector<db::Row> saved =
            db::rows(dm.CoStockDB,
                     "SELECT M_ORDQTY, M_MINLEVEL, M_NORMLEVL, M_MAXLEVEL FROM MAS_STOCK_REORD "
                     "WHERE M_PLULINKID = ? AND M_STORE = ?",
                     {key, store});
        if (which != 0 && !saved.empty()) {
            const db::Row &r = saved.front();
            stock::SetOrderLevels(dm.CoStockStkDB, store, key,
                                  {r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble()},
                                  which);
        }
        // Only an open movement view is refreshed; a closed one reads current rows when it is next
        // opened.
        if (dm.tblMovement->active())
            dm.tblMovement->refresh();
    });
    // Done before the delete because store and key are still to be read from the row; the empty
    // braces stand for four zero levels.
    after(reord.beforeDelete, [&dm](db::Dataset &row) {
        stock::SetOrderLevels(dm.CoStockStkDB, row.fieldByName("M_STORE").asString(),
                              row.fieldByName("M_PLULINKID").asString(), {});
    });
    after(reord.afterDelete, [&dm](db::Dataset &) {
        if (dm.tblMovement->active())
            dm.tblMovement->refresh();
    });

    db::Table &shelf = *dm.tblStoreShelf;
    // RememberedShelf links the next three handlers: cleared for a new row, filled when an edit
    // begins and compared on save. It is a single value in dm, so it belongs to the one row being
    // edited.
    after(shelf.onNewRecord, [&dm](db::Dataset &row) {
        dm.RememberedShelf.clear();
        row.fieldByName("M_CREATE").setValue(Now());
    });
    after(shelf.afterEdit, [&dm](db::Dataset &row) { dm.RememberedShelf = row.fieldByName("M_SHELF").asString(); });
    after(shelf.beforePost, [&dm](db::Dataset &row) {
        // Changing A1 to B2 stores A1 as the old shelf. A save that leaves the shelf alone keeps
        // the old shelf recorded earlier, and a new row with a shelf gets an empty one.
        if (row.fieldByName("M_SHELF").asString() != dm.RememberedShelf) {
            db::Field &old = row.fieldByName("M_SHELF_OLD");
            // The field is locked against typing at the end of the shelf rules, so the lock is
            // lifted for this one write and then put back as it was.
            const bool readOnly = old.readOnly();
            old.setReadOnly(false);
            old.setValue(dm.RememberedShelf);
            old.setReadOnly(readOnly);
        }
        row.fieldByName("M_UPDATE").setValue(Now());
    });
    shelf.fieldByName("M_SHELF_OLD").setReadOnly(true);

    // shown values of the current stock view, the purchase lines and the tax
    // look-ups (fields are added while a dataset is closed)
    const auto closed = [](db::Dataset &d, const std::function<void()> &define) {
        // A dataset that was closed stays closed; only one found open is opened again.
        const bool wasOpen = d.active();
        d.close();
        define();
        if (wasOpen)
            d.open();
    };
    closed(*dm.tblSOH, [&dm] {
        dm.tblSOH->addCalculatedField("S_VALUE", QMetaType::Double);
        addTotals(*dm.tblSOH, false, true, dm.qryStore);
        // addTotals has just set this handler. It is copied and called first, so the value is
        // added to the totals instead of replacing them. The period views get S_VALUE from their
        // statement.
        const auto totals = dm.tblSOH->onCalcFields;
        dm.tblSOH->onCalcFields = [totals](db::Dataset &d) {
            totals(d);
            d.fieldByName("S_VALUE").setValue(d.fieldByName("S_AVGCOST").asFloat() *
                                              d.fieldByName("S_BALANCE").asFloat());
        };
    });
    // The purchase lines may be absent, so the pointer is tested; the other datasets here are used
    // without a test and must exist.
    if (dm.tblSPurchase)
        closed(*dm.tblSPurchase, [&dm] {
            dm.tblSPurchase->addCalculatedField("StatusDesc", QMetaType::QString, 10);
            dm.tblSPurchase->onCalcFields = [](db::Dataset &d) {
                d.fieldByName("StatusDesc").setValue(PurchaseStatusDesc(d.fieldByName("S_STATUS").asString()));
            };
        });
    for (db::Query *tax : {dm.tblTaxI, dm.tblTaxO})
        closed(*tax, [tax] {
            tax->addCalculatedField("GroupDesc", QMetaType::QString, 20);
            tax->onCalcFields = [](db::Dataset &d) {
                d.fieldByName("GroupDesc").setValue(TaxGroupName(d.fieldByName("M_TAX_GROUP").asString()));
            };
        });
}

// ---- the period views -----------------------------------------------------------------

ItemPeriodViews::ItemPeriodViews(TdmStock &dm) : m_dm(dm) {}

// The views are owned here as plain pointers. One never asked for is still null, and deleting null
// does nothing.
ItemPeriodViews::~ItemPeriodViews()
{
    delete m_lmth;
    delete m_ytd;
    delete m_lyr;
}

namespace {

// Fills %1 with "Y" or nothing and %2 with the table, so S_%1Sale becomes S_YSale or S_Sale.
// Balance, cost and dates have no year twin. The counters must stay in step with the names
// addTotals looks up, as one left out here would silently count as 0 in the totals.
QString viewSql(const QString &table, bool year)
{
    const QString y = year ? "Y" : "";
    return QString("Select S_Store, S_PluLinkId, S_AvgCost, S_Balance, S_AvgCost * S_Balance As S_Value, S_LPDate, "
                   "S_LSDate, S_Commit_In, S_Commit_Out, "
                   "S_%1INBOUND, S_%1Receive, S_%1TrfIn, S_%1ProIn, S_%1Adjust, "
                   "S_%1Return, S_%1TrfOut, S_%1HMSale, S_%1ProOut, "
                   "S_%1Sale, S_%1OUTBOUND, S_%1Delivery From %2 Where S_PluLinkId = :M_PLULINKID")
        .arg(y, table);
}

} // namespace

// Takes the member pointer by reference so that the new query is kept for the next call. Later
// calls return it as it stands: name, statement and year matter only the first time.
db::Query &ItemPeriodViews::open(db::Query *&view, const QString &name, const QString &sql, bool year)
{
    if (!view) {
        view = new db::Query(m_dm.CoStockStkDB, sql);
        view->setObjectName(name);
        addTotals(*view, year, false, m_dm.qryStore);
        // The master source supplies :M_PLULINKID from the current item, so it is set before the
        // query opens.
        view->setMasterSource(m_dm.tblStock);
        view->open();
    }
    return *view;
}

db::Query &ItemPeriodViews::tblSohLmth()
{
    return open(m_lmth, "tblSohLmth", viewSql("Stk_Movement_Lmth", false), false);
}

// Reads the same kind of figures from Stk_Movement through its year columns. The year flag goes
// both to viewSql and to open and must agree, or the totals would look for columns the statement
// does not select.
db::Query &ItemPeriodViews::tblSohYTD()
{
    return open(m_ytd, "tblSohYTD", viewSql("Stk_Movement", true), true);
}

db::Query &ItemPeriodViews::tblSohLyr()
{
    return open(m_lyr, "tblSohLyr", viewSql("Stk_Movement_Lyr", true), true);
}
