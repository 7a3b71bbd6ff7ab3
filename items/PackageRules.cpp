/*
 * Keeps a package's component rows in step with the package item, and works out package costs and
 * prices from the components. PackageRules hangs its checks on the component table through Attach,
 * so a typed code is looked up, posted, logged and then reflected in the package's own row. The
 * picked cell and the grid-writing flag are shared state that steers what a code change does.
 * PackageUtilities starts from a component and works on the same tables with direct SQL, while
 * PackageViews points three queries at one package. Costs are rounded per row by TotalCost and
 * then added by SumFixed4 in both classes, so their sums agree.
 */
#include "items/PackageRules.h"
#include "items/dm_Stock.h"
#include "items/dlg_AttrSizeInput2.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"
#include "stock/StockLog.h"

#include <algorithm>
#include <cmath>

// Turns a cost picture into a format for totals with the same number of decimals, from 1 to 4.
// "0.00" has its dot at 1 and a size of 4, so 2 decimals give "#,##0.00". A picture ending in its
// dot still gets one decimal. A dot with more than four characters after it is treated like no
// dot: the result is "#,##0" if the picture ends in 0, else an empty format.
QString TotalDisplayFormat(const QString &picture)
{
    const int dot = picture.lastIndexOf('.');
    if (dot < 0 || dot < picture.size() - 5) {
        if (picture.endsWith('0'))
            return QStringLiteral("#,##0");
        return QString();
    }
    const int decimals = std::clamp(int(picture.size() - dot - 1), 1, 4);
    return "#,##0." + QString(decimals, '0');
}

// Adds in whole ten-thousandths, so binary fractions do not pile up: 0.1 and 0.2 become 1000 and
// 2000, and 3000 gives 0.3. Each value is rounded to four decimals before it is added, so three
// times 0.00004 gives 0. An empty list gives 0.
double SumFixed4(const std::vector<double> &values)
{
    long long sum = 0;   // ten-thousandths
    for (double v : values)
        sum += std::llround(v * 10000.0);
    return double(sum) / 10000.0;
}

PackageRules::PackageRules(TdmStock &dm) : m_dm(dm) {}

// The cost of one component row, rounded by itself so that a sum of rows matches the amounts
// shown. It uses RoundNearest whatever the general rounding settings say; those are applied to a
// finished package cost.
double PackageRules::TotalCost(double qty, double unitCost)
{
    return RoundValue(CosRoundDigits, RoundNearest, true, qty * unitCost);
}

// Adds the calculated columns and wraps the table's handlers. Call it once per table, since a
// second call would wrap its own handlers and run each step twice. The handlers hold a plain
// pointer to this object, so it must live as long as the table can still fire them.
void PackageRules::Attach()
{
    db::Table &hm = *m_dm.tblStockHM;
    struct Shown {
        const char *name, *column;
        QMetaType::Type type;
    };
    // The order of these entries must match the column list of the SELECT in onCalcFields, which
    // fills them by position; Unit Cost is also read there by its index, 4. The array is static so
    // that the handler can use it after Attach has returned.
    static const Shown shown[] = {{"Description", "M_DESC", QMetaType::QString},
                                  {"Attribute", "M_COLOR", QMetaType::QString},
                                  {"Size", "M_SIZE", QMetaType::QString},
                                  {"UOM", "M_STOCKPACK", QMetaType::QString},
                                  {"Unit Cost", "M_UNITCOST", QMetaType::Double},
                                  {"Type", "M_TYPE", QMetaType::QString},
                                  {"Short Desc", "M_SHORTDESC", QMetaType::QString},
                                  {"Other Desc", "M_ODESC", QMetaType::QString},
                                  {"Barcode", "M_BARCODE", QMetaType::QString},
                                  {"ALU", "M_ALU", QMetaType::QString}};
    for (const Shown &s : shown)
        hm.addCalculatedField(s.name, s.type);
    hm.fieldByName("Unit Cost").setDisplayFormat(COS_PICTURE);
    hm.addCalculatedField("Total Cost", QMetaType::Double).setDisplayFormat(TotalDisplayFormat(COS_PICTURE));
    hm.onCalcFields = [this, previous = hm.onCalcFields](db::Dataset &row) {
        if (previous)
            previous(row);
        // a package holds a handful of components: one read per row shown
        const auto found = db::rows(m_dm.CoStockDB,
                                    "SELECT M_DESC, M_COLOR, M_SIZE, M_STOCKPACK, M_UNITCOST, M_TYPE, M_SHORTDESC, "
                                    "M_ODESC, M_BARCODE, M_ALU FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                    {row["M_HMPLULINKID"].asString()});
        // A component without a stock row shows null cells and a total cost of 0.
        int i = 0;
        for (const Shown &s : shown) {
            row[s.name].setValue(found.empty() ? QVariant() : found.front().value(i));
            ++i;
        }
        const double unit = found.empty() ? 0.0 : found.front().value(4).toDouble();
        row["Total Cost"].setValue(TotalCost(row["M_QTY"].asFloat(), unit));
    };
    // every handler keeps the one already there
    hm.onNewRecord = [this, previous = hm.onNewRecord](db::Dataset &row) {
        if (previous)
            previous(row);
        NewRow(row);
    };
    db::Field &code = hm.defineField("M_HMPLUCODE");
    code.onChange = [this, previous = code.onChange](db::Field &f) {
        if (previous)
            previous(f);
        const auto state = f.dataset().state();
        // WriteGridComponents sets the code together with the right keys, so the lookup must stay
        // out of its way. Outside insert and edit a change of the field is no typing by the user.
        if (!m_gridWriting && (state == db::Dataset::State::Insert || state == db::Dataset::State::Edit))
            CodeTyped(f.dataset());
    };
    // a component is never changed while its package is unsaved, nor by a
    // user without the right to change items
    for (auto *h : {&hm.beforeInsert, &hm.beforeEdit})
        *h = [this, previous = *h](db::Dataset &row) {
            if (previous)
                previous(row);
            // Tested before the package is posted, so a refused change does not save the package
            // as a side effect.
            if (ReadOnly)
                throw db::DatasetError(QStringLiteral("Cannot modify a read-only dataset"));
            if (m_dm.tblStock->inEditMode())
                m_dm.tblStock->post();
        };
    hm.afterPost = [this, previous = hm.afterPost](db::Dataset &row) {
        if (previous)
            previous(row);
        RowPosted(row);
    };
    hm.onPostError = [this, previous = hm.onPostError](db::Dataset &row, const db::DbError &e) {
        // Here the package's own rule comes first, unlike in the other handlers: an earlier
        // handler is asked only about errors that PostError leaves at Fail.
        const db::ErrorAction action = PostError(row, e);
        if (action == db::ErrorAction::Fail && previous)
            return previous(row, e);
        return action;
    };
    hm.beforeDelete = [this, previous = hm.beforeDelete](db::Dataset &row) {
        if (previous)
            previous(row);
        if (ReadOnly)
            throw db::DatasetError(QStringLiteral("Cannot modify a read-only dataset"));
        RowDeleting(row);
    };
    hm.afterDelete = [this, previous = hm.afterDelete](db::Dataset &row) {
        if (previous)
            previous(row);
        RowDeleted(row);
    };
}

// ---- the rows ----------------------------------------------------------------------------

void PackageRules::NewRow(db::Dataset &row)
{
    // Row 0 and column 0 mean the item itself rather than a cell of its grid. Without this reset,
    // a cell picked for an earlier row would steer the lookup of the code typed into this one.
    PickedRow = 0;
    PickedCol = 0;
    PickedFromList = "N";
    row["M_QTY"].setValue(1.0);
}

// Resolves the code in the row to one stock item and fills in the keys of both package and
// component. A code alone is not enough, since the cells of a grid share it, so the picked row and
// column take part in the lookup. When nothing fits, it throws db::Abort before any key is set.
void PackageRules::CodeTyped(db::Dataset &row)
{
    const QString code = row["M_HMPLUCODE"].asString();
    if (PickedFromList == "Y") {
        db::Table &pick = m_dm.tblStock2();
        PickedRow = int(pick["M_CS_ROW"].asInteger());
        PickedCol = int(pick["M_CS_COL"].asInteger());
    } else {
        // For a code typed by hand, the item at row 0, column 0 tells whether there is a grid to
        // choose from. That takes type CS, a filled M_CS and a handler to open the grid; failing
        // one of these, the code goes on to the plain lookup below.
        const auto type = db::rows(m_dm.CoStockDB,
                                   "SELECT M_TYPE, M_CS FROM MAS_STOCK WHERE M_PLUCODE = ? "
                                   "AND M_CS_ROW = 0 AND M_CS_COL = 0",
                                   {code});
        if (!type.empty() && type.front().value(0).toString() == "CS" &&
            !type.front().value(1).toString().trimmed().isEmpty() && attributeSizeGrid) {
            // The row is given up before the grid opens, because the grid's answer is written as
            // rows of its own. The abort then stops the field change that started this.
            row.cancel();
            attributeSizeGrid(code);
            throw db::Abort{};
        }
    }
    // the pick list's own rule decides which items may be components
    const auto found = db::rows(m_dm.CoStockDB,
                                "SELECT M_LINKCODE, M_PLULINKID FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_CS_ROW = ? "
                                "AND M_CS_COL = ? AND " +
                                    ComponentPickFilter(m_dm.switches().PACKAGE_WITH_PLU_PRICE),
                                {code, PickedRow, PickedCol});
    if (found.empty()) {
        ui::Dialogs::instance().message(SkuNotFoundMessage, ui::MsgType::Error, ui::Ok);
        throw db::Abort{};
    }
    const db::Table &item = *m_dm.tblStock;
    row["M_PLUCODE"].setValue(item["M_PLUCODE"].asString());
    row["M_LINKCODE"].setValue(item["M_LINKCODE"].asString());
    row["M_PLULINKID"].setValue(item["M_PLULINKID"].asString());
    row["M_HMLINKCODE"].setValue(found.front().value(0).toString());
    row["M_HMPLULINKID"].setValue(found.front().value(1).toString());
    // A new code starts again at quantity 1, also when the row being edited held another quantity.
    row["M_QTY"].setValue(1.0);
}

// Writes one activity line that names package and component, such as "P1 RED L # C9 BLUE M".
// Attribute and size of the component are read from its stock row and stay empty when there is
// none.
void PackageRules::log(const QString &action, const db::Dataset &row) const
{
    const db::Table &item = *m_dm.tblStock;
    const auto component = db::rows(m_dm.CoStockDB, "SELECT M_COLOR, M_SIZE FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                     {row["M_HMPLULINKID"].asString()});
    const QString attribute = component.empty() ? QString() : component.front().value(0).toString();
    const QString size = component.empty() ? QString() : component.front().value(1).toString();
    TryWriteActivityLog("#3  ", CurrentSession().UserCode(),
                        caption.isEmpty() ? QStringLiteral("Product Master->Packaging") : caption, action, AppPath,
                        item["M_PLUCODE"].asString() + " " + item["M_COLOR"].asString() + " " +
                            item["M_SIZE"].asString() + " # " + row["M_HMPLUCODE"].asString() + " " + attribute +
                            " " + size);
}

// Counts the stored rows in the database, so a component still being typed is not included.
int PackageRules::componentCount() const
{
    return db::scalar(m_dm.CoStockDB, "SELECT COUNT(*) FROM MAS_STOCK_HM WHERE M_PLULINKID = ?",
                      {m_dm.tblStock->fieldByName("M_PLULINKID").asString()})
        .toInt();
}

// Runs after each stored component. The cost flag M_COST_EFFECT may be "T" only while the package
// has a single component: when a second one arrives, the count is 2, the flag goes to "F" and the
// user is told. SetCostInDocument keeps the same limit from the other side.
void PackageRules::RowPosted(db::Dataset &row)
{
    log("Post", row);
    db::Table &item = *m_dm.tblStock;
    const QString key = item["M_PLULINKID"].asString();
    // Kept before the refresh below, which may move the component table off this row; locate then
    // goes back to it.
    const QString component = row["M_HMPLULINKID"].asString();
    const bool reset = componentCount() >= 2 && item["M_COST_EFFECT"].asString() == "T";
    if (reset)
        db::exec(m_dm.CoStockDB, "UPDATE MAS_STOCK SET M_COST_EFFECT = 'F', M_UPDATE = 'NOW' WHERE M_PLULINKID = ?",
                 {key});
    else
        db::exec(m_dm.CoStockDB, "UPDATE MAS_STOCK SET M_UPDATE = 'NOW' WHERE M_PLULINKID = ?", {key});
    // The update went straight to the database, so the item table has to read its row again to
    // show the new flag and time.
    item.refresh();
    row.locate("M_HMPLULINKID", component);
    if (reset) {
        ui::Dialogs::instance().message(CostDivideResetMessage, ui::MsgType::Warning, ui::Ok);
        if (costEffectReset)
            costEffectReset();
    }
}

// A key violation means the component is already in the package: the user gets a message and the
// post ends quietly with Abort. Other errors stay at Fail, which Attach passes to the earlier
// handler if there is one.
db::ErrorAction PackageRules::PostError(db::Dataset &, const db::DbError &error)
{
    if (error.code() == db::KeyViolationCode) {
        ui::Dialogs::instance().message(SkuLinkedMessage, ui::MsgType::Error, ui::Ok);
        return db::ErrorAction::Abort;
    }
    return db::ErrorAction::Fail;
}

// Throws db::Abort to keep the row when the user lacks the DELMAS right. The log line is written
// here, before the delete, while the row still holds the component's code and key.
void PackageRules::RowDeleting(db::Dataset &row)
{
    if (!UserHasAccess("DELMAS")) {
        ui::Dialogs::instance().message(PackageDeleteDeniedMessage, ui::MsgType::Error, ui::Cancel);
        throw db::Abort{};
    }
    log("Delete", row);
}

void PackageRules::RowDeleted(db::Dataset &)
{
    db::Table &item = *m_dm.tblStock;
    // Without a current package there is no row to stamp.
    if (item.isEmpty())
        return;
    item.edit();
    item["M_UPDATE"].setValue(Now());
    item.post();   // every check and write of an item save
}

// Replaces the package's rows for one item code by the given lines; an empty list just removes
// them. It is all or nothing: on an error the transaction is undone, both tables are read again
// and the error goes on to the caller. The rows are posted through the table, so RowPosted still
// logs them and may clear the cost flag.
void PackageRules::WriteGridComponents(const QString &itemCode, const std::vector<AttrSizeLine> &lines)
{
    db::Table &hm = *m_dm.tblStockHM;
    db::Table &item = *m_dm.tblStock;
    if (hm.inEditMode())
        hm.cancel();
    // Copied up front, because RowPosted refreshes the item table while the loop below is still
    // using these values.
    const QString plucode = item["M_PLUCODE"].asString();
    const QString linkcode = item["M_LINKCODE"].asString();
    const QString key = item["M_PLULINKID"].asString();
    // Keeps CodeTyped off while the rows are written and turns it on again on each way out,
    // exceptions included. It resets the flag to false rather than to its earlier value, so it is
    // not meant to be nested.
    struct Quiet {
        bool &flag;
        explicit Quiet(bool &f) : flag(f) { flag = true; }
        ~Quiet() { flag = false; }
    } quiet(m_gridWriting);
    try {
        // Declared inside the try so that it is gone, and its writes undone, before the handler
        // below reads the tables again.
        db::Transaction tx(m_dm.CoStockDB);
        // by the package's key: children of a parent share their item code,
        // and one package child's components are not its siblings'
        db::exec(m_dm.CoStockDB, "DELETE FROM MAS_STOCK_HM WHERE M_PLULINKID = ? AND M_HMPLUCODE = ?",
                 {key, itemCode});
        hm.refresh();
        for (const AttrSizeLine &line : lines) {
            hm.append();
            hm["M_PLUCODE"].setValue(plucode);
            hm["M_LINKCODE"].setValue(linkcode);
            hm["M_PLULINKID"].setValue(key);
            hm["M_HMPLUCODE"].setValue(itemCode);
            hm["M_HMLINKCODE"].setValue(line.linkcode);
            hm["M_HMPLULINKID"].setValue(line.plulinkid);
            hm["M_QTY"].setValue(line.value);
            hm.post();
        }
        tx.commit();
    } catch (...) {
        // the rows as they are stored again (the refused write was undone)
        if (hm.inEditMode())
            hm.cancel();
        hm.refresh();
        // RowPosted may have loaded values into the item that the rollback has taken back.
        item.refresh();
        throw;
    }
}

// ---- the package -------------------------------------------------------------------------

bool PackageRules::SetCostInDocument(bool ticked)
{
    // Returns the state that really holds, so a caller can set its box back when the tick was
    // refused. The item is saved only if the flag differs; an empty flag counts as different from
    // "F" and is written once.
    db::Table &item = *m_dm.tblStock;
    if (ticked && componentCount() > 1) {
        ui::Dialogs::instance().message(OneToOneMessage, ui::MsgType::Error, ui::Cancel);
        ticked = false;
    }
    if (item["M_COST_EFFECT"].asString() != (ticked ? "T" : "F")) {
        item.edit();
        item["M_COST_EFFECT"].setValue(QString(ticked ? "T" : "F"));
        item.post();
    }
    return ticked;
}

// Works out the package cost from its components and offers to save it. False means only that the
// item is no package; a "No" to the question returns true like a save does. Quantities 2 and 3 at
// unit costs 1.25 and 0.50 give 2.50 + 1.50 = 4.00.
bool PackageRules::CalculateCost()
{
    db::Table &item = *m_dm.tblStock;
    const QString type = item["M_TYPE"].asString();
    if (type != "HM" && type != "CP") {
        ui::Dialogs::instance().message(NotAPackageMessage, ui::MsgType::Error, ui::Cancel);
        return false;
    }
    std::vector<double> totals;
    // The left join keeps a component whose stock row is gone; its null cost reads as 0.
    const auto rows = db::rows(m_dm.CoStockDB,
                               "SELECT H.M_QTY, S.M_UNITCOST FROM MAS_STOCK_HM H "
                               "LEFT JOIN MAS_STOCK S ON S.M_PLULINKID = H.M_HMPLULINKID "
                               "WHERE H.M_PLULINKID = ?",
                               {item["M_PLULINKID"].asString()});
    const int count = int(rows.size());
    // The first call, with 0 done, gives the total before the work starts, even when there are no
    // rows.
    if (progress)
        progress(0, count);
    for (const db::Row &r : rows) {
        totals.push_back(TotalCost(r.value(0).toDouble(), r.value(1).toDouble()));
        if (progress)
            progress(int(totals.size()), count);
    }
    const double sum = SumFixed4(totals);
    m_dm.tblStockHM->refresh();
    if (ui::Dialogs::instance().message("Package Cost Is " + db::formatFloat(COS_PICTURE, sum) +
                                            "\r\nDo you Want To Save It Into The Unit Cost ?",
                                        ui::MsgType::Confirmation, ui::Yes | ui::No) != ui::Yes)
        return true;
    item.edit();
    // Rounded a second time, now by the general settings, because this value becomes a stored unit
    // cost and not just a sum of rows.
    item["M_UNITCOST"].setValue(
        RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, sum));
    item.post();
    m_dm.tblStockHM->first();
    return true;
}

// Adds up what the components would cost the buyer one by one at a price level. `out` may be null;
// otherwise the components are appended to what it already holds, in key order.
double PackageRules::PriceAtLevel(const QString &level, std::vector<ComponentPrice> *out) const
{
    std::vector<double> totals;
    const QString key = m_dm.tblStock->fieldByName("M_PLULINKID").asString();
    for (const db::Row &r : db::rows(m_dm.CoStockDB,
                                     "SELECT H.M_HMPLULINKID, H.M_QTY, H.M_HMPLUCODE, S.M_DESC, S.M_COLOR, S.M_SIZE "
                                     "FROM MAS_STOCK_HM H LEFT JOIN MAS_STOCK S ON S.M_PLULINKID = H.M_HMPLULINKID "
                                     "WHERE H.M_PLULINKID = ? ORDER BY H.M_HMPLULINKID",
                                     {key})) {
        ComponentPrice c;
        c.key = r.value(0).toString();
        c.qty = r.value(1).toDouble();
        c.code = r.value(2).toString().trimmed();
        c.desc = r.value(3).toString().trimmed();
        c.attribute = r.value(4).toString().trimmed();
        c.size = r.value(5).toString().trimmed();
        // The first price in quantity order counts, so the one for the smallest quantity is used.
        // A component without a price at this level adds 0 and is still listed.
        const auto price = db::rows(m_dm.CoStockDB,
                                    "SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ? "
                                    "ORDER BY M_QTY, M_OFQTY",
                                    {c.key, level});
        // The unit price is rounded before it is multiplied, so the line agrees with the price
        // shown: with two digits, 3 at 0.333 gives 3 × 0.33 = 0.99, not 1.00.
        c.unitPrice = price.empty() ? 0.0 : RoundValue(AmtRoundDigits, RoundNearest, true, price.front().value(0).toDouble());
        c.totalPrice = RoundValue(AmtRoundDigits, RoundNearest, true, c.qty * c.unitPrice);
        totals.push_back(c.totalPrice);
        if (out)
            out->push_back(c);
    }
    return SumFixed4(totals);
}

// ---- packages seen from one of their components ------------------------------------------

PriceMargins MarginsForCost(double price, double qty, double unitCost)
{
    // Works out profit, markup on cost and markdown on price for a price that covers `qty` units.
    // A price of 15 for 2 units at cost 5 has a row cost of 10 and a profit of 5, so the markup is
    // 50 and the markdown 33.33 when rates keep two digits.
    PriceMargins m;
    const double rowCost = RoundValue(CosRoundDigits, RoundNearest, true, qty * unitCost);
    m.profit = RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, price - rowCost);
    // Dividing by a zero cost is impossible, so markup is fixed at 100 and markdown at 0, whatever
    // the price.
    if (rowCost == 0) {
        m.markup = 100;
        m.markdown = 0;
        return m;
    }
    m.markup = RoundValue(RatRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION,
                          m.profit / rowCost * 100);
    // A sale below cost has no markdown: price 8 at cost 10 gives profit -2, markup -20 and
    // markdown 0. The test for price 0 also keeps the division valid.
    m.markdown = rowCost > price || price == 0
                     ? 0.0
                     : RoundValue(RatRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION,
                                  m.profit / price * 100);
    return m;
}

PackageUtilities::PackageUtilities(TdmStock &dm) : m_dm(dm) {}

// Looks from a component up to its packages, so the join goes to the package's stock row:
// description and costs are the package's, while the quantity is that of the component in it. A
// package without a stock row stays in the list with an empty description and zero costs.
std::vector<PackageOfItem> PackageUtilities::PackagesContaining(const QString &itemKey) const
{
    std::vector<PackageOfItem> list;
    for (const db::Row &r : db::rows(m_dm.CoStockDB,
                                     "SELECT H.M_PLUCODE, H.M_PLULINKID, H.M_LINKCODE, S.M_DESC, H.M_QTY, "
                                     "S.M_UNITCOST, S.M_ORDERCOST FROM MAS_STOCK_HM H "
                                     "LEFT JOIN MAS_STOCK S ON S.M_PLULINKID = H.M_PLULINKID "
                                     "WHERE H.M_HMPLULINKID = ? ORDER BY H.M_PLULINKID",
                                     {itemKey})) {
        PackageOfItem p;
        p.code = r.value(0).toString().trimmed();
        p.key = r.value(1).toString();
        p.linkCode = r.value(2).toString();
        p.desc = r.value(3).toString();
        p.qty = r.value(4).toDouble();
        p.unitCost = r.value(5).toDouble();
        p.orderCost = r.value(6).toDouble();
        list.push_back(p);
    }
    return list;
}

// Adds up unit and order cost from the components as they are now, without looking at the costs
// stored on the package. No components give 0 for both. The sums are not yet rounded by the
// general settings; UpdateCosts does that.
PackageCosts PackageUtilities::CostsOf(const QString &packageKey) const
{
    std::vector<double> unit, order;
    for (const db::Row &r : db::rows(m_dm.CoStockDB,
                                     "SELECT H.M_QTY, S.M_UNITCOST, S.M_ORDERCOST FROM MAS_STOCK_HM H "
                                     "LEFT JOIN MAS_STOCK S ON S.M_PLULINKID = H.M_HMPLULINKID "
                                     "WHERE H.M_PLULINKID = ?",
                                     {packageKey})) {
        unit.push_back(PackageRules::TotalCost(r.value(0).toDouble(), r.value(1).toDouble()));
        order.push_back(PackageRules::TotalCost(r.value(0).toDouble(), r.value(2).toDouble()));
    }
    return {SumFixed4(unit), SumFixed4(order)};
}

// Stores freshly added costs on the package. `costs` is a set of bits, UnitCost and OrderCost, so
// either or both can be asked for. An unknown key does nothing.
void PackageUtilities::UpdateCosts(const QString &packageKey, int costs)
{
    const auto package = db::rows(m_dm.CoStockDB,
                                  "SELECT M_PLUCODE, M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID = ?", {packageKey});
    if (package.empty())
        return;
    const QString code = package.front().value(0).toString().trimmed();
    const double oldUnit = package.front().value(1).toDouble();
    const PackageCosts sums = CostsOf(packageKey);
    const auto rounded = [](double v) {
        return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v);
    };
    const double unit = rounded(sums.unit), order = rounded(sums.order);
    const QString user = CurrentSession().UserCode();
    {
        // Covers both databases, because the cost memo lives in the history database and must not
        // be kept without the matching cost, or the other way round.
        db::Transaction transaction({m_dm.CoStockDB, m_dm.CoStockHisDB});
        // One time for the whole run, so the stock row and its log line carry the same stamp.
        const QDateTime now = Now();
        if (costs & OrderCost)
            db::exec(m_dm.CoStockDB, "UPDATE MAS_STOCK SET M_ORDERCOST = ?, M_UPDATE = ? WHERE M_PLULINKID = ?",
                     {order, now, packageKey});
        // costs are compared as the ten-thousandths they are kept in
        const bool unitChanged = (costs & UnitCost) && std::llround(oldUnit * 10000) != std::llround(unit * 10000);
        // Written even when the cost is the same, which renews M_UPDATE; the log and the margins
        // below wait for a real change.
        if (costs & UnitCost)
            db::exec(m_dm.CoStockDB, "UPDATE MAS_STOCK SET M_UNITCOST = ?, M_UPDATE = ? WHERE M_PLULINKID = ?",
                     {unit, now, packageKey});
        if (unitChanged && m_dm.switches().STOCK_LOG == "T") {
            db::exec(m_dm.CoStockDB,
                     "UPDATE MAS_STOCK SET M_USER = ?, M_UPDATE_COST = ?, M_UNITCOST_OLD = ?, M_UNITCOST_FROM = ? "
                     "WHERE M_PLULINKID = ?",
                     {user, now, oldUnit, PackageUtilitiesSource, packageKey});
            stocklog::AppendLogLineWithin(m_dm.CoStockHisDB, packageKey, stocklog::Memo::Cost,
                                          stocklog::CostLogLine(now, user, oldUnit, unit, PackageUtilitiesSource));
        }
        // The prices stay as they are, but profit, markup and markdown depend on the cost and
        // would be out of date. Each price row is worked out for its own quantity and found again
        // by level and both quantities.
        if (unitChanged)
            for (const db::Row &p : db::rows(m_dm.CoStockDB,
                                             "SELECT M_LEVEL, M_QTY, M_OFQTY, M_PRICE FROM MAS_STOCK_PRICE "
                                             "WHERE M_PLULINKID = ?",
                                             {packageKey})) {
                const PriceMargins m = MarginsForCost(p.value(3).toDouble(), p.value(1).toDouble(), unit);
                db::exec(m_dm.CoStockDB,
                         "UPDATE MAS_STOCK_PRICE SET M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ? "
                         "WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = ? AND M_OFQTY = ?",
                         {m.profit, m.markup, m.markdown, packageKey, p.value(0), p.value(1), p.value(2)});
            }
        transaction.commit();
    }
    // Logged after the commit, so an update that failed leaves no activity line.
    if (costs & UnitCost)
        TryWriteActivityLog("#3  ", user, caption + " - Unit Cost", "Post", AppPath, code);
    if (costs & OrderCost)
        TryWriteActivityLog("#3  ", user, caption + " - Order Cost", "Post", AppPath, code);
}

// Finds only items of type HM or CP and returns key and link code. Both are empty when there is
// none, which AddToPackage tests through the key.
std::pair<QString, QString> PackageUtilities::PackageByCode(const QString &packageCode) const
{
    const auto found = db::rows(m_dm.CoStockDB,
                                "SELECT M_PLULINKID, M_LINKCODE FROM MAS_STOCK WHERE M_PLUCODE = ? "
                                "AND (M_TYPE = 'HM' OR M_TYPE = 'CP')",
                                {packageCode.trimmed()});
    if (found.empty())
        return {};
    return {found.front().value(0).toString(), found.front().value(1).toString()};
}

// Goes by the package's code, not its key, so a link under any package row with that code counts.
bool PackageUtilities::IsLinked(const QString &packageCode, const QString &itemKey) const
{
    return db::exists(m_dm.CoStockDB, "SELECT 1 FROM MAS_STOCK_HM WHERE M_PLUCODE = ? AND M_HMPLULINKID = ?",
                      {packageCode.trimmed(), itemKey});
}

// Links an item to a package once. The package must exist, the item must not be linked yet and
// must have a stock row; the first test that fails shows its message and returns false with
// nothing written. The package's stored costs stay as they were until UpdateCosts is called.
bool PackageUtilities::AddToPackage(const QString &packageCode, const QString &itemKey, double qty)
{
    const auto [packageKey, packageLink] = PackageByCode(packageCode);
    if (packageKey.isEmpty()) {
        ui::Dialogs::instance().message(SkuNotFoundMessage, ui::MsgType::Error, ui::Ok);
        return false;
    }
    if (IsLinked(packageCode, itemKey)) {
        ui::Dialogs::instance().message(SkuLinkedMessage, ui::MsgType::Error, ui::Ok);
        return false;
    }
    const auto item = db::rows(m_dm.CoStockDB, "SELECT M_PLUCODE, M_LINKCODE FROM MAS_STOCK WHERE M_PLULINKID = ?",
                               {itemKey});
    if (item.empty()) {
        ui::Dialogs::instance().message(SkuNotFoundMessage, ui::MsgType::Error, ui::Ok);
        return false;
    }
    db::exec(m_dm.CoStockDB,
             "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE, "
             "M_HMPLULINKID, M_QTY) VALUES (?, ?, ?, ?, ?, ?, ?)",
             {packageCode.trimmed(), packageLink, packageKey, item.front().value(0), item.front().value(1), itemKey,
              qty});
    return true;
}

// The number of updated rows serves as the test for the link: 0 means the item is not in the
// package. Stored costs are not touched here either.
bool PackageUtilities::ChangeQuantity(const QString &packageCode, const QString &itemKey, double qty)
{
    if (db::exec(m_dm.CoStockDB, "UPDATE MAS_STOCK_HM SET M_QTY = ? WHERE M_PLUCODE = ? AND M_HMPLULINKID = ?",
                 {qty, packageCode.trimmed(), itemKey}) == 0) {
        ui::Dialogs::instance().message(SkuNotFoundMessage, ui::MsgType::Error, ui::Ok);
        return false;
    }
    return true;
}

// Takes an item out of a package and brings the package's costs in line. The quantity goes to 0
// first, so that UpdateCosts adds nothing for the item: with 2 at 5.00 and 1 at 3.00, removing the
// first takes the cost from 13.00 to 3.00.
bool PackageUtilities::RemoveFromPackage(const QString &packageCode, const QString &itemKey)
{
    const auto row = db::rows(m_dm.CoStockDB,
                              "SELECT M_PLULINKID FROM MAS_STOCK_HM WHERE M_PLUCODE = ? AND M_HMPLULINKID = ?",
                              {packageCode.trimmed(), itemKey});
    if (row.empty()) {
        ui::Dialogs::instance().message(SkuNotFoundMessage + "\r\nPlu Code : " + packageCode.trimmed(),
                                        ui::MsgType::Error, ui::Ok);
        return false;
    }
    // From here on the key is used instead of the code, since packages that share a code have
    // different keys.
    const QString packageKey = row.front().value(0).toString();
    // the package's costs without the item first, then the row goes
    db::exec(m_dm.CoStockDB, "UPDATE MAS_STOCK_HM SET M_QTY = 0 WHERE M_PLULINKID = ? AND M_HMPLULINKID = ?",
             {packageKey, itemKey});
    // A package whose stock row is gone or has another type gets no costs, but the link is still
    // removed.
    if (db::exists(m_dm.CoStockDB, "SELECT 1 FROM MAS_STOCK WHERE M_PLULINKID = ? AND (M_TYPE = 'HM' OR M_TYPE = 'CP')",
                   {packageKey}))
        UpdateCosts(packageKey, BothCosts);
    db::exec(m_dm.CoStockDB, "DELETE FROM MAS_STOCK_HM WHERE M_PLULINKID = ? AND M_HMPLULINKID = ?",
             {packageKey, itemKey});
    return true;
}

// ---- the package under the utilities' cursor ------------------------------------------------

PackageViews::PackageViews(TdmStock &dm)
{
    // The three queries share the parameter PKGKEY and stay closed here; Show sets it and opens
    // them. The log query reads the history database, the other two the stock database.
    tblStockHM = std::make_unique<db::Query>(
        dm.CoStockDB, "SELECT H.M_HMPLUCODE, S.M_DESC, H.M_QTY, S.M_UNITCOST, S.M_ORDERCOST, H.M_HMPLULINKID "
                      "FROM MAS_STOCK_HM H LEFT JOIN MAS_STOCK S ON S.M_PLULINKID = H.M_HMPLULINKID "
                      "WHERE H.M_PLULINKID = :PKGKEY ORDER BY H.M_HMPLUCODE, H.M_HMPLULINKID");
    tblStockHM->setObjectName("tblStockHM");
    tblStockPrice = std::make_unique<db::Query>(
        dm.CoStockDB, "SELECT P.M_LEVEL, P.M_QTY, P.M_OFQTY, P.M_PRICE, P.M_PROFIT, P.M_MARKUP, P.M_MARKDOWN, "
                      "S.M_UNITCOST FROM MAS_STOCK_PRICE P JOIN MAS_STOCK S ON S.M_PLULINKID = P.M_PLULINKID "
                      "WHERE P.M_PLULINKID = :PKGKEY ORDER BY P.M_LEVEL, P.M_QTY, P.M_OFQTY");
    tblStockPrice->setObjectName("tblStockPrice");
    tblStockLog = std::make_unique<db::Query>(
        dm.CoStockHisDB, "SELECT M_COST_MEMO FROM MAS_STOCK_LOG WHERE M_PLULINKID = :PKGKEY");
    tblStockLog->setObjectName("tblStockLog");

    const QString total = TotalDisplayFormat(COS_PICTURE);
    db::Query &hm = *tblStockHM;
    hm.defineField("M_QTY").setDisplayFormat(QTY_PICTURE);
    hm.defineField("M_UNITCOST").setDisplayFormat(COS_PICTURE);
    hm.defineField("M_ORDERCOST").setDisplayFormat(COS_PICTURE);
    hm.addCalculatedField("Total Cost", QMetaType::Double).setDisplayFormat(total);
    hm.addCalculatedField("Total Order Cost", QMetaType::Double).setDisplayFormat(total);
    // Worked out with the same TotalCost as the stored sums, so the rows shown add up to the
    // package cost before its final rounding. The handler captures nothing and so does not depend
    // on this object.
    hm.onCalcFields = [](db::Dataset &row) {
        const double qty = row.fieldByName("M_QTY").asFloat();
        row.fieldByName("Total Cost").setValue(PackageRules::TotalCost(qty, row.fieldByName("M_UNITCOST").asFloat()));
        row.fieldByName("Total Order Cost")
            .setValue(PackageRules::TotalCost(qty, row.fieldByName("M_ORDERCOST").asFloat()));
    };
    db::Query &price = *tblStockPrice;
    price.defineField("M_QTY").setDisplayFormat(QTY_PICTURE);
    price.defineField("M_OFQTY").setDisplayFormat(QTY_PICTURE);
    price.defineField("M_PRICE").setDisplayFormat(AMT_PICTURE);
    price.defineField("M_PROFIT").setDisplayFormat(AMT_PICTURE);
    price.addCalculatedField("Total Cost", QMetaType::Double).setDisplayFormat(total);
    // The unit cost here is the package's own, joined to each price row, so the total is the cost
    // of the quantity that the price covers.
    price.onCalcFields = [](db::Dataset &row) {
        row.fieldByName("Total Cost")
            .setValue(PackageRules::TotalCost(row.fieldByName("M_QTY").asFloat(),
                                              row.fieldByName("M_UNITCOST").asFloat()));
    };
}

PackageViews::~PackageViews() = default;

// Moves all three queries to another package. Each is closed before its parameter changes, so that
// opening it runs the query with the new key. An empty key leaves them closed, and the views then
// show no rows from the package before.
void PackageViews::Show(const QString &packageKey)
{
    m_key = packageKey;
    for (db::Query *q : {tblStockHM.get(), tblStockPrice.get(), tblStockLog.get()}) {
        q->close();
        q->paramByName("PKGKEY").setValue(packageKey);
        if (!packageKey.isEmpty())
            q->open();
    }
}
