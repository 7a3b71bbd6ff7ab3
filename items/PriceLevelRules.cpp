/*
 * Keeps price-level rows consistent with the cost of their item or child, and writes the price
 * log, the item's update stamp and the activity log around each save. The constructor hangs its
 * rules on the item's tables, and BindChildRows adds the child pair; both share the same code
 * through a Side. A typed figure goes through columnChanged, which lets pricemath work out the
 * dependent columns. A save runs beforePost and then afterPost: the first may open a transaction
 * in m_saving, the second commits it, and a post error drops it. A changed cost instead runs
 * costCascade over the stored rows.
 */
#include "items/PriceLevelRules.h"
#include "platform/db/SaveChanges.h"
#include "platform/db/Statements.h"

#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/frm_FileMain.h"
#include "shell/frm_MasterFile.h"
#include "shell/uni_Common.h"
#include "stock/StockLog.h"

#include <vector>
#include <cmath>
#include <optional>

using pricemath::Column;
using pricemath::Kind;
using pricemath::Outcome;

namespace {

// The list is shared by the whole process, not held per PriceLevelRules. A static inside the
// function is built on first use, so a hook can be registered even while other globals are still
// being initialised.
std::vector<PriceRowSavedHook> &priceRowSavedHooks()
{
    static std::vector<PriceRowSavedHook> hooks;
    return hooks;
}

// Rules that need a quantity group: CorrectMixMatch accepts them when M_OFQTY is above 1 and turns
// them into "N" otherwise.
const QStringList ActiveRules = {"R", "O", "C"};

// Detaches the change handlers of some fields for as long as it lives, so
// that writing them starts nothing; they come back whatever happens.
class DetachFields {
public:
    // Keeps pointers to the fields, so the dataset must outlive this object. Give each name once:
    // a second entry would save an already emptied handler, and the destructor, which restores in
    // order, would put that empty one back last.
    DetachFields(db::Dataset &ds, const QStringList &names)
    {
        for (const QString &n : names) {
            db::Field &f = ds.fieldByName(n);
            m_saved.emplace_back(&f, std::move(f.onChange));
            // A moved-from std::function may still hold something, so it is emptied explicitly.
            f.onChange = nullptr;
        }
    }
    // Runs during exception unwinding too, so a failed write does not leave the row without its
    // rules.
    ~DetachFields()
    {
        for (auto &[field, handler] : m_saved)
            field->onChange = std::move(handler);
    }
    // A copy would restore the same handlers a second time, so copying is ruled out.
    DetachFields(const DetachFields &) = delete;
    DetachFields &operator=(const DetachFields &) = delete;

private:
    std::vector<std::pair<db::Field *, std::function<void(db::Field &)>>> m_saved;
};

// The same for a dataset's event handlers.
class DetachEvents {
public:
    // Takes the addresses of the event members themselves; the dataset that owns them must stay
    // alive until the destructor has put the handlers back.
    explicit DetachEvents(std::initializer_list<std::function<void(db::Dataset &)> *> handlers)
    {
        for (auto *h : handlers) {
            m_saved.emplace_back(h, std::move(*h));
            *h = nullptr;
        }
    }
    ~DetachEvents()
    {
        for (auto &[slot, handler] : m_saved)
            *slot = std::move(handler);
    }
    DetachEvents(const DetachEvents &) = delete;
    DetachEvents &operator=(const DetachEvents &) = delete;

private:
    std::vector<std::pair<std::function<void(db::Dataset &)> *, std::function<void(db::Dataset &)>>> m_saved;
};

// Returns a reference, so the same mapping serves for filling a row from the dataset and for
// reading the computed figures back out.
double &slot(pricemath::Row &row, Column c)
{
    switch (c) {
    case Column::Price: return row.price;
    case Column::Profit: return row.profit;
    case Column::MarkUp: return row.markUp;
    case Column::MarkDown: return row.markDown;
    case Column::DiscAmt: return row.discAmt;
    case Column::DiscPerc: return row.discPerc;
    case Column::DiscPrice: return row.discPrice;
    case Column::DiscAmt2: return row.discAmt2;
    case Column::DiscPerc2: return row.discPerc2;
    case Column::DiscPrice2: return row.discPrice2;
    case Column::Qty: return row.qty;
    case Column::OfQty: return row.ofQty;
    }
    // Reached just for a value outside the enumeration; it gives the function a valid reference to
    // return.
    return row.price;
}

// Drives both readRow and bindRows. A new Column must be added here and in slot, or it is neither
// read into the calculation nor given a change handler.
const std::vector<Column> &AllColumns()
{
    static const std::vector<Column> all = {Column::Price,     Column::Profit,    Column::MarkUp,   Column::MarkDown,
                                            Column::DiscAmt,   Column::DiscPerc,  Column::DiscPrice, Column::DiscAmt2,
                                            Column::DiscPerc2, Column::DiscPrice2, Column::Qty,     Column::OfQty};
    return all;
}

// Takes the dataset's current values, including unsaved ones, so within a change handler the row
// already contains the figure just typed.
pricemath::Row readRow(const db::Dataset &ds)
{
    pricemath::Row row;
    for (Column c : AllColumns())
        slot(row, c) = ds.fieldByName(pricemath::FieldName(c)).asFloat();
    return row;
}

QStringList fieldNames(const std::vector<Column> &columns)
{
    QStringList names;
    for (Column c : columns)
        names << pricemath::FieldName(c);
    return names;
}

// Fixed-point amounts with four decimals, as the history compares them.
qint64 fixed4(double v)
{
    // Rounds to the nearest 0.0001, so that binary noise does not count as a change: 12.5 and
    // 12.50001 both give 125000, while 12.5001 gives 125001.
    return qint64(std::llround(v * 10000));
}

// Placeholder for both ends of an offer's date range while its date flag is "F".
const QDateTime Y1980(QDate(1980, 1, 1), QTime(0, 0));
// 30 December 1899 is day zero of the Delphi and OLE date format, so a value on that day stands
// for a bare time.
QDateTime timeOfDay(int h, int m)
{
    return QDateTime(QDate(1899, 12, 30), QTime(h, m));
}

// Resets one offer to no date or time limit in force; the time range left behind covers 00:00 to
// 23:59. An empty suffix addresses the first offer's fields and "2" the second's.
void offerWindows(db::Dataset &row, const QString &suffix)
{
    row.fieldByName("M_DATEACTIVE" + suffix).setValue("F");
    row.fieldByName("M_DATEFROM" + suffix).setValue(Y1980);
    row.fieldByName("M_DATETO" + suffix).setValue(Y1980);
    row.fieldByName("M_TIMEACTIVE" + suffix).setValue("F");
    row.fieldByName("M_TIMEFROM" + suffix).setValue(timeOfDay(0, 0));
    row.fieldByName("M_TIMETO" + suffix).setValue(timeOfDay(23, 59));
}

// Filters on the link id alone, which is also the key the price rows carry, so a stamp needs
// nothing but the price row at hand.
const QString StampSql = QStringLiteral("Update MAS_Stock Set M_Update = 'Now' Where M_PluLinkID = ?");

} // namespace

// Hooks run in the order they were registered. There is no check for duplicates: a hook registered
// twice is called twice for each saved price.
void RegisterPriceRowSaved(PriceRowSavedHook hook)
{
    priceRowSavedHooks().push_back(std::move(hook));
}

// Empties the list for every PriceLevelRules in the process, not for one window.
void ClearPriceRowSavedHooks()
{
    priceRowSavedHooks().clear();
}

// ---- free rules ----------------------------------------------------------------------

MixMatchCorrection CorrectMixMatch(const QString &rule, double ofQty, Kind kind)
{
    // The trimmed copy is for comparing. With M_OFQTY 3, "O" stays, "N" becomes "R" with a
    // message, and "E" stays for an item but becomes "R" for a child. With M_OFQTY 1, "O" becomes
    // "N" with a message.
    const QString r = rule.trimmed();
    if (ofQty > 1) {
        if (ActiveRules.contains(r) || (kind == Kind::Item && r == "E"))
            return {r, QString()};
        return {"R", MixMatchToRequiredMessage};
    }
    if (ActiveRules.contains(r))
        return {"N", MixMatchToNoneMessage};
    // A rule outside the active ones needs no correction without a group, so it is handed back as
    // given, blanks included.
    return {rule, QString()};
}

bool PeriodicalOffersActive(const QString &status)
{
    // The first character alone decides; an empty status counts as inactive, and the test for it
    // must come before at(0).
    return !status.isEmpty() && status.at(0) == '1';
}

QString PeriodicalOfferStatus(bool active)
{
    // The flag goes in the first position, where PeriodicalOffersActive looks for it; the other
    // positions are filled with zeros.
    return PadR(active ? "1" : "0", 20, '0');
}

// Adds a zero-price row with the default quantities for each level the item lacks, and returns how
// many were inserted. Returns 0 when there are no levels or the item does not exist.
int CreateAutoPriceLevels(TdmStock &dm, const QString &pluLinkId, bool inCallersTransaction,
                          const QStringList *levelsGiven)
{
    // A null pointer means the levels configured in dm; a pointer to an empty list means none at
    // all, so nothing is created.
    const QStringList levels = levelsGiven ? *levelsGiven : dm.AutoPriceLevels();
    if (levels.isEmpty())
        return 0;
    const std::vector<db::Row> item =
        db::rows(dm.CoStockDB, "SELECT M_PLUCODE, M_LINKCODE FROM MAS_STOCK WHERE M_PLULINKID = ?", {pluLinkId});
    if (item.empty())
        return 0;
    const double qty = DEFAULT_MIX_MATCH_QTY, ofQty = DEFAULT_MIX_MATCH_OF_QTY;
    // The default rule is corrected against the default quantity just as a typed one would be, but
    // the message is dropped because nobody is typing here.
    const QString rule = CorrectMixMatch(DEFAULT_MIX_MATCH, ofQty, Kind::Item).rule;
    int made = 0;
    // Stays empty when the caller already holds a transaction; committing the new rows is then the
    // caller's job.
    std::optional<db::Transaction> tx;
    if (!inCallersTransaction)
        tx.emplace(dm.CoStockDB);
    for (const QString &level : levels) {
        // The test uses level and both quantities, so a level that has a row with other quantities
        // still gets its default row. It also makes a repeated call harmless: existing rows keep
        // their prices and are not counted.
        if (db::exists(dm.CoStockDB,
                       "SELECT 1 FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = ? AND "
                       "M_OFQTY = ?",
                       {pluLinkId, level, qty, ofQty}))
            continue;
        db::exec(dm.CoStockDB,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY, "
                 "M_MIX_MATCH, M_DATEACTIVE, M_DATEFROM, M_DATETO, M_TIMEACTIVE, M_TIMEFROM, M_TIMETO, "
                 "M_DATEACTIVE2, M_DATEFROM2, M_DATETO2, M_TIMEACTIVE2, M_TIMEFROM2, M_TIMETO2) "
                 "VALUES (?, ?, ?, ?, 0, ?, ?, ?, 'F', ?, ?, 'F', ?, ?, 'F', ?, ?, 'F', ?, ?)",
                 {item.front().at(0), item.front().at(1), pluLinkId, level, qty, ofQty, rule, Y1980, Y1980,
                  timeOfDay(0, 0), timeOfDay(23, 59), Y1980, Y1980, timeOfDay(0, 0), timeOfDay(23, 59)});
        ++made;
    }
    if (tx)
        tx->commit();
    return made;
}

// ---- the bound rules -------------------------------------------------------------------

struct PriceLevelRules::Side {
    // One price table with its owner. The start pointers refer to members of PriceLevelRules,
    // which hold the price and offer price as they were when the edit began; the log compares
    // against them.
    Kind kind;
    db::Table *prices;
    db::Table *owner;   // the item (tblStock) or the child (tblStock3)
    double *startPrice, *startDiscPrice;
};

// The handlers set here capture this object, and bindRows also captures the Side by reference. The
// Side lives on the heap so its address stays fixed, and this object must outlive any event of the
// tables.
PriceLevelRules::PriceLevelRules(TdmStock &dm) : m_dm(dm)
{
    m_item = std::make_unique<Side>(
        Side{Kind::Item, dm.tblStockPrice, dm.tblStock, &EditStartPrice, &EditStartDiscPrice});
    bindRows(*m_item);
    dm.tblStockPrice->onCalcFields = [this](db::Dataset &p) {
        // Calculated for each row, since the cost depends on the row's level and quantity and not
        // on the item alone.
        p.fieldByName("M_COST").setValue(ItemRowCost(p));
        // The tax columns need the tax box callback; without it they are left unset, and
        // ItemRowGst must not be called.
        if (!taxBox)
            return;
        const pricemath::Gst gst = ItemRowGst(p);
        p.fieldByName("M_GST").setValue(gst.gst);
        p.fieldByName("M_GST_PRICE").setValue(gst.otherPrice);
    };
    // both costs drive the cascade; whatever the item rules do with them runs first
    for (const char *cost : {"M_UNITCOST", "M_LOCALCOST"}) {
        db::Field &f = dm.tblStock->defineField(cost);
        // The capture moves the old handler out before the new one is assigned, so the field's
        // earlier rules are kept and can be called first.
        f.onChange = [this, previous = std::move(f.onChange)](db::Field &field) {
            if (previous)
                previous(field);
            ItemCostChanged();
        };
    }
}

PriceLevelRules::~PriceLevelRules() = default;

// Gives a child's price rows the same rules. Both tables are kept by address and must outlive the
// binding. Until this has been called, ChildRowCost returns 0 and ChildCostChanged does nothing.
void PriceLevelRules::BindChildRows(db::Table &prices3, db::Table &child3)
{
    m_child = std::make_unique<Side>(Side{Kind::Child, &prices3, &child3, &EditStartPrice3, &EditStartDiscPrice3});
    bindRows(*m_child);
    db::Field &f = child3.defineField("M_UNITCOST");
    f.onChange = [this, previous = std::move(f.onChange)](db::Field &field) {
        if (previous)
            previous(field);
        ChildCostChanged();
    };
}

// Returns 0 when the item table is closed or stands on no row. Otherwise the cost type of the
// row's level, both item costs and the row's quantity go to TotalCost, so two rows of one item can
// have different costs.
double PriceLevelRules::ItemRowCost(const db::Dataset &row) const
{
    const db::Table &item = *m_dm.tblStock;
    if (!item.active() || item.row() < 0)
        return 0;
    const QString type =
        m_dm.tblPriceLevel->lookup("M_CODE", {row.fieldByName("M_LEVEL").asString()}, "M_COSTTYPE").toString();
    return pricemath::TotalCost(type, item.fieldByName("M_UNITCOST").asFloat(),
                                item.fieldByName("M_LOCALCOST").asFloat(), row.fieldByName("M_QTY").asFloat(),
                                CosRoundDigits);
}

// Calls taxBox without testing it, so the callback must be set. An item counts as taxable only
// with M_TAX1 equal to "T"; with no current item the row is treated as untaxed.
pricemath::Gst PriceLevelRules::ItemRowGst(const db::Dataset &row) const
{
    const db::Table &item = *m_dm.tblStock;
    const bool taxable = item.active() && item.row() >= 0 && item.fieldByName("M_TAX1").asTrimmed() == "T";
    const pricemath::TaxBox box = taxBox();
    return pricemath::GstOf(row.fieldByName("M_PRICE").asFloat(), taxable, box.inclusive, box.rate);
}

double PriceLevelRules::ChildRowCost(const db::Dataset &row) const
{
    if (!m_child || !m_child->owner->active() || m_child->owner->row() < 0)
        return 0;
    // A child has no warehouse cost in this calculation: the type is fixed at "U" and the local
    // cost passed as 0, whatever the level's own cost type says.
    return pricemath::TotalCost("U", m_child->owner->fieldByName("M_UNITCOST").asFloat(), 0,
                                row.fieldByName("M_QTY").asFloat(), CosRoundDigits);
}

// Child rows, and item rows while no itemTax callback is set, are calculated with a default Tax.
pricemath::Tax PriceLevelRules::taxOf(const Side &side) const
{
    if (side.kind == Kind::Child || !itemTax)
        return {};
    return itemTax();
}

// Installs the field and dataset events of one side. Some of them replace what was there and
// others call the earlier handler first, so handlers that must survive have to be on the table
// before this runs.
void PriceLevelRules::bindRows(Side &side)
{
    db::Table &prices = *side.prices;
    for (Column c : AllColumns()) {
        // The second offer belongs to item rows; a child's table gets no handlers for it, matching
        // newRow, which fills those windows for items alone.
        if (side.kind == Kind::Child && (c == Column::DiscAmt2 || c == Column::DiscPerc2 || c == Column::DiscPrice2))
            continue;
        prices.defineField(pricemath::FieldName(c)).onChange = [this, &side, c](db::Field &f) {
            columnChanged(side, f, c);
        };
    }
    // typed figures are stored rounded to their digits; the second offer as typed
    const std::pair<const char *, const int *> typed[] = {
        {"M_PRICE", &AmtRoundDigits},     {"M_DISCAMT", &AmtRoundDigits},      {"M_DISCPRICE", &AmtRoundDigits},
        {"M_PRICE_OLD", &AmtRoundDigits}, {"M_DISCPRICE_OLD", &AmtRoundDigits}, {"M_PROFIT", &CosRoundDigits},
        {"M_MARKUP", &RatRoundDigits},    {"M_MARKDOWN", &RatRoundDigits},     {"M_DISCPERC", &RatRoundDigits},
        {"M_QTY", &QtyRoundDigits},       {"M_OFQTY", &QtyRoundDigits}};
    for (const auto &[name, digits] : typed) {
        db::Field &f = prices.defineField(name);
        SetRoundedField(f, *digits, f.displayFormat(), f.editFormat(), true);
    }
    // a mark-down of 100 % or more has no price: refused as typed
    prices.defineField("M_MARKDOWN").onValidate = [this, &side](db::Field &f) {
        const double cost = side.kind == Kind::Item ? ItemRowCost(f.dataset()) : ChildRowCost(f.dataset());
        // With a cost of 80, a mark-down of 99.99 passes and 100 is refused. With a cost of 0 this
        // check lets any figure through.
        if (cost > 0 && f.asFloat() >= 100) {
            ui::showError(pricemath::MarkDownTooHighMessage);
            throw db::Abort();
        }
    };

    prices.onNewRecord = [this, &side, previous = std::move(prices.onNewRecord)](db::Dataset &row) {
        // defaults are values, not typing: they start no cascade
        db::DisableHandlers quiet(row, db::FieldHandlers);
        if (previous)
            previous(row);
        // Runs after the earlier handler, so where both set a field the value from newRow stands.
        newRow(side, row);
    };
    if (side.kind == Kind::Item) {
        // a price row is never edited while its item is unsaved
        const auto saveItemFirst = [this](db::Dataset &) {
            if (m_dm.tblStock->inEditMode())
                m_dm.tblStock->post();
        };
        // Both ways into a row are covered, new and existing. The earlier handler runs first, and
        // then the pending item is posted.
        for (auto *h : {&prices.beforeInsert, &prices.beforeEdit})
            *h = [saveItemFirst, previous = std::move(*h)](db::Dataset &d) {
                if (previous)
                    previous(d);
                saveItemFirst(d);
            };
    }
    // Takes the starting figures for the log, at the same four decimals that PriceLogOf compares.
    // This is the baseline for an existing row; newRow sets it to zero for a new one.
    prices.afterEdit = [this, &side](db::Dataset &row) {
        *side.startPrice = double(fixed4(row.fieldByName("M_PRICE").asFloat())) / 10000;
        *side.startDiscPrice = double(fixed4(row.fieldByName("M_DISCPRICE").asFloat())) / 10000;
        if (side.kind == Kind::Item && m_dm.switches().PRESS_EDIT_TO_CHANGE_DETAIL == "T" && detailEditable)
            detailEditable(true);
    };
    prices.beforePost = [this, &side](db::Dataset &row) { beforePost(side, row); };
    prices.afterPost = [this, &side](db::Dataset &row) { afterPost(side, row); };
    prices.beforeDelete = [this, &side, previous = std::move(prices.beforeDelete)](db::Dataset &row) {
        if (previous)
            previous(row);
        beforeDelete(side, row);
    };
    prices.afterDelete = [this, &side](db::Dataset &row) { afterDelete(side, row); };
    prices.onPostError = [this](db::Dataset &, const db::DbError &e) {
        // Without this the transaction opened by beforePost would stay open after the failed post,
        // because afterPost is not reached to commit it.
        m_saving.reset();   // the log lines go with the row
        if (e.code() == db::KeyViolationCode) {
            ui::showError(SamePriceLevelMessage);
            return db::ErrorAction::Abort;
        }
        return db::ErrorAction::Fail;
    };
}

// Recalculates the columns that depend on the one just typed. Changed works on a copy of the row,
// so nothing reaches the dataset unless the outcome is Done.
void PriceLevelRules::columnChanged(Side &side, db::Field &field, Column column)
{
    db::Dataset &ds = field.dataset();
    pricemath::Row row = readRow(ds);
    const double cost = side.kind == Kind::Item ? ItemRowCost(ds) : ChildRowCost(ds);
    const Outcome outcome =
        pricemath::Changed(column, row, cost, taxOf(side), pricemath::Rounding::FromSettings(), side.kind);
    switch (outcome) {
    case Outcome::Done: {
        // Detached names the columns this change may write. The same list is used for removing
        // handlers and for writing, so no written column can start another round.
        const std::vector<Column> written = pricemath::Detached(column, side.kind);
        DetachFields detached(ds, fieldNames(written));
        for (Column c : written)
            ds.fieldByName(pricemath::FieldName(c)).setValue(slot(row, c));
        return;
    }
    case Outcome::QtyZero: ui::showError(pricemath::QtyZeroMessage); break;
    case Outcome::QtyOverOfQty: ui::showError(pricemath::QtyOverOfQtyMessage); break;
    case Outcome::MarkDownTooHigh: ui::showError(pricemath::MarkDownTooHighMessage); break;
    case Outcome::CancelRow: break;
    }
    // every unsaved change of the row goes, not only the one just typed
    ds.cancel();
    throw db::Abort();
}

// Expects the owner to stand on the item or child the row belongs to, since its keys are copied.
// The zero starting prices mean that a new row saved at 5 is logged as a change from 0 to 5, while
// one saved at 0 logs nothing.
void PriceLevelRules::newRow(Side &side, db::Dataset &row)
{
    const db::Table &owner = *side.owner;
    for (const char *f : {"M_PLUCODE", "M_LINKCODE", "M_PLULINKID"})
        row.fieldByName(f).setValue(owner.fieldByName(f).asVariant());
    offerWindows(row, QString());
    if (side.kind == Kind::Item) {
        row.fieldByName("M_OFQTY").setValue(DEFAULT_MIX_MATCH_OF_QTY);
        row.fieldByName("M_QTY").setValue(DEFAULT_MIX_MATCH_QTY);
        row.fieldByName("M_MIX_MATCH").setValue(DEFAULT_MIX_MATCH);
        offerWindows(row, "2");
    } else {
        row.fieldByName("M_MIX_MATCH").setValue("N");
    }
    *side.startPrice = 0;
    *side.startDiscPrice = 0;
}

void PriceLevelRules::beforePost(Side &side, db::Dataset &row)
{
    // A row without a level is discarded, not held open for correction. This comes first, so no
    // transaction is open yet when it aborts.
    if (row.fieldByName("M_LEVEL").asTrimmed().isEmpty()) {
        row.cancel();
        throw db::Abort();
    }
    // The rule is checked here because it depends on M_OFQTY, and both can still change until the
    // row is saved. The user is told, but the save goes on with the corrected rule.
    const MixMatchCorrection mix =
        CorrectMixMatch(row.fieldByName("M_MIX_MATCH").asString(), row.fieldByName("M_OFQTY").asFloat(), side.kind);
    if (!mix.message.isEmpty()) {
        ui::showInfo(mix.message);
        row.fieldByName("M_MIX_MATCH").setValue(mix.rule);
    }
    const QString key = row.fieldByName("M_PLULINKID").asString();
    const PriceLog log = PriceLogOf(row.fieldByName("M_LEVEL").asTrimmed(), row.fieldByName("M_QTY").asFloat(),
                                    row.fieldByName("M_OFQTY").asFloat(), *side.startPrice,
                                    row.fieldByName("M_PRICE").asFloat(), *side.startDiscPrice,
                                    row.fieldByName("M_DISCPRICE").asFloat());
    // With nothing to log no transaction is started; m_saving stays empty, which tells afterPost
    // that it has nothing to commit.
    if (log.empty())
        return;
    // the row and its log lines are saved together or not at all
    // a caller's transaction over both databases carries the row and its lines
    if (!db::detail::inTransaction(m_dm.CoStockDB))
        m_saving = std::make_unique<db::Transaction>(std::initializer_list<db::Database>{m_dm.CoStockDB, m_dm.CoStockHisDB});
    try {
        // The old price, user, time and source are set while the row is still being edited, so
        // they are stored by the same post as the new price.
        for (const auto &[field, value] : log.fields)
            row.fieldByName(field).setValue(value);
        WritePriceLog(key, log);
    } catch (...) {
        // The post will not follow, so the transaction must end here and not wait for afterPost or
        // onPostError.
        m_saving.reset();
        throw;
    }
}

// Works out the log without writing anything. Going from price 10 to 12 with the offer unchanged
// gives the four price fields and one price line, and no offer entries. The result is empty when
// STOCK_LOG is not "T" or neither figure changed.
PriceLevelRules::PriceLog PriceLevelRules::PriceLogOf(const QString &level, double qty, double ofQty,
                                                      double startPrice, double price, double startOffer,
                                                      double offer) const
{
    PriceLog log;
    if (m_dm.switches().STOCK_LOG != "T")
        return log;
    // Compared as whole numbers of 0.0001, so 12 against 12.00001 is no change: both give 120000.
    const bool priceChanged = fixed4(price) != fixed4(startPrice);
    const bool offerChanged = fixed4(offer) != fixed4(startOffer);
    if (!priceChanged && !offerChanged)
        return log;
    // Read once, so the row's fields and the log lines carry the same time even when price and
    // offer change together.
    const QDateTime now = Now();
    const QString user = CurrentSession().UserCode();
    if (priceChanged) {
        log.fields.insert(log.fields.end(), {{"M_USER", user},
                                             {"M_UPDATE_PRICE", now},
                                             {"M_PRICE_OLD", startPrice},
                                             {"M_PRICE_FROM", PriceChangeSource}});
        log.priceLines << stocklog::PriceLogLine(now, user, level, qty, ofQty, startPrice, price, PriceChangeSource);
    }
    if (offerChanged) {
        log.fields.insert(log.fields.end(), {{"M_USER_DISCPRICE", user},
                                             {"M_UPDATE_DISCPRICE", now},
                                             {"M_DISCPRICE_OLD", startOffer},
                                             {"M_DISCPRICE_FROM", PriceChangeSource}});
        log.offerLines << stocklog::PriceLogLine(now, user, level, qty, ofQty, startOffer, offer, PriceChangeSource);
    }
    return log;
}

// Appends to the history database inside a transaction that is already open. It starts none
// itself, so the caller must hold one for the lines to stand or fall with the price row.
void PriceLevelRules::WritePriceLog(const QString &pluLinkId, const PriceLog &log)
{
    for (const QString &line : log.priceLines)
        stocklog::AppendLogLineWithin(m_dm.CoStockHisDB, pluLinkId, stocklog::Memo::Price, line);
    for (const QString &line : log.offerLines)
        stocklog::AppendLogLineWithin(m_dm.CoStockHisDB, pluLinkId, stocklog::Memo::OfferPrice, line);
}

// Builds the activity log text, such as "A1 RED M # L2" for code A1, colour RED, size M and level
// L2. The first three come from the owner, so it must still stand on the matching record.
QString PriceLevelRules::logText(const Side &side, const db::Dataset &row) const
{
    const db::Table &owner = *side.owner;
    return owner.fieldByName("M_PLUCODE").asTrimmed() + " " + owner.fieldByName("M_COLOR").asTrimmed() + " " +
           owner.fieldByName("M_SIZE").asTrimmed() + " # " + row.fieldByName("M_LEVEL").asTrimmed();
}

// The stamp is written by SQL, past the datasets, so the owner's edit and post events do not run.
// The refreshes are needed for the open tables to show it; a child needs its own table refreshed
// as well.
void PriceLevelRules::stampItem(Side &side, const QString &pluLinkId)
{
    db::exec(m_dm.CoStockDB, StampSql, {pluLinkId});
    m_dm.tblStock->refresh();
    if (side.kind == Kind::Child)
        side.owner->refresh();
}

void PriceLevelRules::afterPost(Side &side, db::Dataset &row)
{
    if (m_saving) {
        // Moved to a local first, so m_saving is empty for the next save whether or not the commit
        // succeeds.
        std::unique_ptr<db::Transaction> saving = std::move(m_saving);
        try {
            saving->commit();
        } catch (...) {
            // neither the row nor its lines were stored: show the row as it is
            row.refresh();
            throw;
        }
    }
    const QString caption = (windowCaption ? windowCaption() : QStringLiteral("Product Master")) + "->Price Level";
    // Comes after the commit, so a save that failed there leaves no "Post" entry.
    TryWriteActivityLog("#3  ", CurrentSession().UserCode(), caption, "Post", AppPath, logText(side, row));
    const QString key = row.fieldByName("M_PLULINKID").asString();
    if (side.kind == Kind::Item) {
        stampItem(side, key);
        if (m_dm.switches().PRESS_EDIT_TO_CHANGE_DETAIL == "T" && detailEditable)
            detailEditable(false);
        // a price this save wrote, as the row holds it: a row saved for its
        // offer alone tells nobody a price the window read long ago
        if (db::ChangedInSave(row, "M_PRICE")) {
            const QString level = row.fieldByName("M_LEVEL").asString();
            // Reads the stored price back by the row's full key, since hooks should get what the
            // database holds. If no price is found, the value in the row is used instead.
            const QVariant price =
                db::scalar(m_dm.CoStockDB,
                           "SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLUCODE = ? AND M_LINKCODE = ? AND M_LEVEL = ?"
                           " AND M_QTY = ? AND M_OFQTY = ?",
                           {row.fieldByName("M_PLUCODE").asVariant(), row.fieldByName("M_LINKCODE").asVariant(),
                            row.fieldByName("M_LEVEL").asVariant(), row.fieldByName("M_QTY").asVariant(),
                            row.fieldByName("M_OFQTY").asVariant()});
            const SavedPriceRow saved{key, level, price.isNull() ? row.fieldByName("M_PRICE").asFloat() : price.toDouble()};
            // Called after this save's own transaction is committed; when the caller holds the
            // transaction, the price is not yet committed at this point.
            for (const PriceRowSavedHook &hook : priceRowSavedHooks())
                hook(m_dm.CoStockDB, saved);
        }
    } else if (UserHasAccess("CHGMAS")) {
        // A user with this right updates the child through its dataset, so the table's own events
        // run. Without the right, the stamp goes in by SQL.
        side.owner->edit();
        side.owner->fieldByName("M_UPDATE").setValue(Now());
        side.owner->post();
    } else {
        stampItem(side, key);
    }
}

// Refusal is by exception, which stops the delete. The log entry is written here because the row's
// level can still be read; it therefore records a delete about to happen.
void PriceLevelRules::beforeDelete(Side &side, db::Dataset &row)
{
    if (!UserHasAccess("DELMAS")) {
        ui::showError(PriceDeleteDeniedMessage);
        throw db::Abort();
    }
    const QString caption = (windowCaption ? windowCaption() : QStringLiteral("Product Master")) + "->Price Level";
    TryWriteActivityLog("#3  ", CurrentSession().UserCode(), caption, "Delete", AppPath, logText(side, row));
}

// The price row is gone, so the key for the stamp comes from the owner. Items and children alike
// take the dataset path when the user may change masters, unlike afterPost, where an item is
// stamped by SQL.
void PriceLevelRules::afterDelete(Side &side, db::Dataset &)
{
    db::Table &owner = side.kind == Kind::Item ? *m_dm.tblStock : *side.owner;
    if (UserHasAccess("CHGMAS")) {
        owner.edit();
        owner.fieldByName("M_UPDATE").setValue(Now());
        owner.post();
    } else {
        stampItem(side, owner.fieldByName("M_PLULINKID").asString());
    }
}

// Runs for either of the item's two costs, since some levels may be based on one and some on the
// other.
void PriceLevelRules::ItemCostChanged()
{
    costCascade(*m_item);
}

void PriceLevelRules::ChildCostChanged()
{
    if (m_child)
        costCascade(*m_child);
}

// Recalculates profit, mark-up and mark-down of every row of one side after its cost changed; the
// prices themselves are not written. A closed price table or an owner still being inserted ends it
// at once.
void PriceLevelRules::costCascade(Side &side)
{
    db::Table &prices = *side.prices;
    // a new item or child has no price rows yet
    if (!prices.active() || side.owner->state() == db::Dataset::State::Insert)
        return;
    const bool item = side.kind == Kind::Item;
    // a row still being typed is saved with its own rules before the cascade takes the rows over
    if (prices.inEditMode())
        prices.post();
    // a user who may not change prices still gets profits that match the cost
    struct Writable {
        // Sets the price table back to read-only on any way out, exceptions included. It is
        // declared before the detached handlers, so it is destroyed after them and they are back
        // in place first.
        TdmStock &dm;
        bool lifted;
        ~Writable()
        {
            if (lifted)
                dm.SetPriceReadOnly(true);
        }
    } writable{m_dm, item && m_dm.priceReadOnly()};
    if (writable.lifted)
        m_dm.SetPriceReadOnly(false);
    // per-row logs and item stamps do not run for a cost change
    DetachEvents events = item ? DetachEvents{&prices.beforeEdit, &prices.afterPost, &prices.afterDelete}
                               : DetachEvents{&prices.afterPost};
    // These are the three columns written below; with their handlers on, each setValue would start
    // columnChanged and recalculate the row from a half-written state.
    DetachFields fields(prices, {"M_PROFIT", "M_MARKUP", "M_MARKDOWN"});
    db::DisableControls quiet(prices);
    const pricemath::Tax tax = taxOf(side);
    const pricemath::Rounding rounding = pricemath::Rounding::FromSettings();
    try {
        // in the caller's transaction when it holds one
        std::optional<db::Transaction> tx;
        // With no transaction held, one is opened for the whole loop, so that a failure on a later
        // row does not leave earlier rows at the new cost.
        if (!db::detail::inTransaction(m_dm.CoStockDB))
            tx.emplace(m_dm.CoStockDB);
        if (item)
            prices.refresh();
        for (prices.first(); !prices.eof(); prices.next()) {
            pricemath::Row row = readRow(prices);
            pricemath::CostChanged(row, item ? ItemRowCost(prices) : ChildRowCost(prices), tax, rounding);
            // afterEdit is still attached and takes the row's present price as the baseline. As
            // the loop leaves prices alone, beforePost finds nothing to log and opens no m_saving,
            // which the detached afterPost could not commit.
            prices.edit();
            prices.fieldByName("M_PROFIT").setValue(row.profit);
            prices.fieldByName("M_MARKUP").setValue(row.markUp);
            prices.fieldByName("M_MARKDOWN").setValue(row.markDown);
            prices.post();
        }
        if (tx)
            tx->commit();
    } catch (...) {
        // nothing was stored: show every row as the database holds it
        if (prices.inEditMode())
            prices.cancel();
        // The refresh needs the row out of edit mode, hence the cancel before it. The exception
        // that stopped the cascade is passed on afterwards.
        RunGuarded([&prices] { prices.refresh(); });
        prices.first();
        throw;
    }
    // The loop ends past the last row; this puts the cursor on the first one. The row that was
    // current before the cascade is not restored.
    prices.first();
}
