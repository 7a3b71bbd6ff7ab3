/*
 * Decides, for each record of a handheld file, whether it can be posted to the calling document.
 * LoadItemMaps reads items, barcodes and, on request, stock into keyed maps; ValidateRecords then
 * resolves each code to an item key through ResolveKey and applies the tests its ValidationEntry
 * switches on. The result holds states, keys and counters and changes neither the records nor the
 * maps. An entry that tests stock or preparation needs maps loaded with balances, and package
 * tests need the components as well.
 */
#include "HandheldValidation.h"

#include "platform/db/Sql.h"

namespace handheld {

const std::vector<ValidationEntry> &ValidationEntries()
{
    // letter, resolution, qty > 0, prepared, stock, GST, cost = price; the caption from the file's kinds
    auto entry = [](const QString &letter, Resolution r, bool qty, bool prepared, bool stock, bool gst, bool priceCost) {
        // The kind is dereferenced without a test, so every letter in the table below must be
        // known to HandheldKindOf.
        return ValidationEntry{letter, stocktake::HandheldKindOf(letter)->validationCaption(), r, qty, prepared, stock,
                               gst, priceCost};
    };
    // The flags follow the order named above. "R" and "T" accept quantities of zero and below,
    // only "T" asks for a prepared item, and "D", "E", "N" and "O" test stock.
    static const std::vector<ValidationEntry> entries = {
        entry("S", Resolution::ByCodeKind, true, false, false, false, false),
        entry("D", Resolution::ByCodeKind, true, false, true, true, false),
        entry("P", Resolution::ByCodeKind, true, false, false, false, false),
        entry("R", Resolution::ReceivingKinds, false, false, false, true, true),
        entry("E", Resolution::ByCodeKind, true, false, true, true, false),
        entry("N", Resolution::ByCodeKind, true, false, true, true, false),
        entry("O", Resolution::TransferOutExtension, true, false, true, false, false),
        entry("T", Resolution::StockTakeBarcodeFirst, false, true, false, false, false),
    };
    return entries;
}

// The pointer leads into the static table, so it stays valid and must not be deleted.
const ValidationEntry *FindValidationEntry(const QString &letter)
{
    for (const ValidationEntry &e : ValidationEntries())
        if (e.letter == letter)
            return &e;
    return nullptr;
}

QString TargetCode(const ValidationEntry &entry, const QString &fileName, const QString &storeCode, QString *remark)
{
    const stocktake::HandheldKind *kind = stocktake::HandheldKindOf(entry.letter);
    // The remark is always written when asked for: a kind without file remarks clears it, so no
    // old text remains.
    if (remark)
        *remark = kind && kind->fileRemark ? stocktake::FileRemark(fileName) : QString();
    return stocktake::TargetCode(entry.letter, fileName, storeCode);
}

bool IsAllCodes(const QString &codeKind)
{
    // Any other value counts as all codes, including "Z" and an empty code kind.
    return codeKind != "P" && codeKind != "B" && codeKind != "A";
}

// ---- keyed maps ---------------------------------------------------------------

namespace {
// Keeps the map on the item with the lowest key, so the result does not depend on the order of the
// rows. If items "0007" and "0003" share a barcode, it ends at "0003". Keys compare as text, and
// blank codes are never entered.
void keepLowest(QHash<QString, int> &map, const QString &code, int index, const std::vector<Item> &items)
{
    if (code.isEmpty())
        return;
    auto it = map.find(code);
    if (it == map.end())
        map.insert(code, index);
    else if (items[index].plulinkid < items[it.value()].plulinkid)
        it.value() = index;
}
// An empty key means no candidate rather than the lowest one: "" and "0005" give "0005", while
// "0003" and "0005" give "0003".
QString lowerKey(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return b < a ? b : a;
}
} // namespace

void ItemMaps::addItem(const Item &item)
{
    // The maps store positions, not pointers, because the vector may move its items as it grows.
    // The item must be appended before keepLowest runs, which reads items at this index.
    const int index = int(items.size());
    items.push_back(item);
    byKey.insert(item.plulinkid, index);
    keepLowest(byPlu, item.plucode, index, items);
    keepLowest(byBarcode, item.barcode, index, items);
    keepLowest(byAlu, item.alu, index, items);
}

const Item *ItemMaps::byKeyOrNull(const QString &key) const
{
    // The returned pointer leads into items and is good only until the next addItem.
    auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : &items[it.value()];
}

const Item *ItemMaps::find(const QHash<QString, int> &map, const QString &code) const
{
    auto it = map.find(code);
    return it == map.end() ? nullptr : &items[it.value()];
}

ItemMaps LoadItemMaps(db::Database app, db::Database stk, const MapOptions &options)
{
    ItemMaps maps;
    const auto items = db::rows(app, "SELECT M_PLULINKID, M_PLUCODE, M_LINKCODE, M_BARCODE, M_ALU, M_TYPE, M_ACTIVE,"
                                     " M_UNITCOST FROM MAS_STOCK");
    maps.items.reserve(items.size());
    maps.byKey.reserve(int(items.size()));
    for (const db::Row &r : items) {
        Item item;
        item.plulinkid = r.at(0).toString().trimmed();
        item.plucode = r.at(1).toString().trimmed();
        item.linkcode = r.at(2).toString().trimmed();
        item.barcode = r.at(3).toString().trimmed();
        item.alu = r.at(4).toString().trimmed();
        item.type = r.at(5).toString().trimmed();
        // Only "F" makes an item inactive; a blank or null flag counts as active.
        item.active = r.at(6).toString().trimmed() != "F";
        item.unitCost = r.at(7).toDouble();
        maps.addItem(item);
    }
    for (const db::Row &r : db::rows(app, "SELECT M_BARCODE, M_PLULINKID FROM MAS_STOCK_BARCODE")) {
        const QString barcode = r.at(0).toString().trimmed();
        const QString key = r.at(1).toString().trimmed();
        if (barcode.isEmpty())
            continue;
        // A barcode listed for several items keeps the lowest key, the same rule keepLowest
        // applies to the item's own codes.
        auto it = maps.extraBarcodes.find(barcode);
        if (it == maps.extraBarcodes.end())
            maps.extraBarcodes.insert(barcode, key);
        else if (key < it.value())
            it.value() = key;
    }
    // Without this option the map stays empty, and a stock test would then find no row for a plain
    // item and report it as not enough.
    if (options.balances) {
        for (const db::Row &r : db::rows(stk, "SELECT S_PLULINKID, S_BALANCE, S_COMMIT_OUT, S_STKTAKE_FLAG"
                                              " FROM STK_MOVEMENT WHERE S_STORE = ?",
                                         {options.store})) {
            Balance b;
            b.balance = r.at(1).toDouble();
            b.commitOut = r.at(2).toDouble();
            b.stockTakeFlag = r.at(3).toString().trimmed();
            maps.balances.insert(r.at(0).toString().trimmed(), b);
        }
    }
    // Without this option, a package looks as if it had no components and passes the stock test.
    if (options.components) {
        for (const db::Row &r : db::rows(app, "SELECT M_PLULINKID, M_HMPLULINKID, M_QTY FROM MAS_STOCK_HM"))
            maps.components[r.at(0).toString().trimmed()].push_back({r.at(1).toString().trimmed(), r.at(2).toDouble()});
    }
    return maps;
}

// ---- validation -----------------------------------------------------------------

QString StockTakeAllCodesKey(const ItemMaps &maps, const QString &code)
{
    // A hit in the barcode table decides at once, even when an item with a lower key carries the
    // same code as its SKU, barcode or ALU.
    auto extra = maps.extraBarcodes.find(code);
    if (extra != maps.extraBarcodes.end())
        return extra.value();
    // All three maps are asked and the lowest key wins: a code that is the SKU of "0009" and the
    // ALU of "0004" gives "0004".
    QString key;
    if (const Item *i = maps.find(maps.byPlu, code))
        key = lowerKey(key, i->plulinkid);
    if (const Item *i = maps.find(maps.byBarcode, code))
        key = lowerKey(key, i->plulinkid);
    if (const Item *i = maps.find(maps.byAlu, code))
        key = lowerKey(key, i->plulinkid);
    return key;
}

namespace {
// "P", "B" and "A" search one map each. Any other kind stops at the first hit, unlike the stock
// take's order: a code that is the SKU of "0009" and the ALU of "0004" gives "0009" here.
QString keyByCodeKind(const ItemMaps &maps, const QString &codeKind, const QString &code)
{
    const Item *item = nullptr;
    if (codeKind == "P")
        item = maps.find(maps.byPlu, code);
    else if (codeKind == "B")
        item = maps.find(maps.byBarcode, code);
    else if (codeKind == "A")
        item = maps.find(maps.byAlu, code);
    else {
        item = maps.find(maps.byPlu, code);
        if (!item)
            item = maps.find(maps.byAlu, code);
        if (!item)
            item = maps.find(maps.byBarcode, code);
        // The barcode table is a last resort for all codes; with kind "B" a code found only in
        // that table stays unresolved.
        if (!item) {
            auto extra = maps.extraBarcodes.find(code);
            return extra == maps.extraBarcodes.end() ? QString() : extra.value();
        }
    }
    return item ? item->plulinkid : QString();
}

bool covers(double available, double wanted)
{
    // The small tolerance absorbs floating-point error: 3 times 0.1 comes out slightly above 0.3,
    // yet a balance of 0.3 must cover it.
    return available - wanted >= -1e-9;
}

// The not-enough test: true when the store's stock covers the record.
bool stockCovers(const ValidationEntry &entry, const Item &item, double qty, const ItemMaps &maps,
                 const ValidationSettings &settings)
{
    // Items of this type pass without a look at the balances.
    if (item.type == "SI")
        return true;
    if (item.type == "HM") {
        auto parts = maps.components.find(item.plulinkid);
        // A package without listed components has nothing that could run short, so it is covered.
        if (parts == maps.components.end())
            return true;
        // Each component must suffice by itself: 2 packages with 3 of a component need 6 of it,
        // and a component without a balance row fails the package.
        for (const Component &c : parts.value()) {
            auto row = maps.balances.find(c.plulinkid);
            if (row == maps.balances.end() || !covers(row->balance, qty * c.qty))
                return false;
        }
        return true;
    }
    // A plain item needs its own balance row. With balance 10 and 4 committed out, a delivery
    // scanned by barcode can take 6, while one scanned by "P" can take 10.
    auto row = maps.balances.find(item.plulinkid);
    if (row == maps.balances.end())
        return false;
    // a delivery scanned by barcode or all codes keeps the open commitments
    if (entry.letter == "D" && (settings.codeKind == "B" || IsAllCodes(settings.codeKind)))
        return covers(row->balance - row->commitOut, qty);
    return covers(row->balance, qty);
}
} // namespace

QString ResolveKey(const ValidationEntry &entry, const ItemMaps &maps, const ValidationSettings &settings,
                   const QString &code, bool *noState)
{
    // Cleared first, so the caller can tell an unknown code from a file whose kind is not handled;
    // both return an empty key.
    if (noState)
        *noState = false;
    switch (entry.resolution) {
    case Resolution::ByCodeKind:
        return keyByCodeKind(maps, settings.codeKind, code);
    case Resolution::ReceivingKinds:
        if (settings.codeKind != "P" && settings.codeKind != "B" && settings.codeKind != "A" && settings.codeKind != "Z") {
            if (noState)
                *noState = true;
            return {};
        }
        return keyByCodeKind(maps, settings.codeKind, code);
    case Resolution::TransferOutExtension:
        if (settings.extension == ".#DO")
            return keyByCodeKind(maps, settings.codeKind, code);
        // The code is itself the item key here, and it is returned only if such an item exists.
        if (settings.extension == ".#TO")
            return maps.byKeyOrNull(code) ? code : QString();
        if (noState)
            *noState = true;
        return {};
    case Resolution::StockTakeBarcodeFirst:
        if (IsAllCodes(settings.codeKind))
            return StockTakeAllCodesKey(maps, code);
        return keyByCodeKind(maps, settings.codeKind, code);
    }
    return {};
}

// Runs the tests in a fixed order, and the first one that fails gives the record its state: item
// and quantity, preparation, inactive item, stock. states always gets one entry per record, in the
// order of the records.
ValidationOutcome ValidateRecords(const ValidationEntry &entry, const std::vector<Record> &records,
                                  const ItemMaps &maps, const ValidationSettings &settings)
{
    ValidationOutcome out;
    out.states.reserve(records.size());
    const bool allCodes = IsAllCodes(settings.codeKind);
    Counters &c = out.counters;
    c.records = int(records.size());
    // Settled once for the run: the entry must ask for the test, the setting must be on, and a
    // delivery with sub-document "DR" is exempt.
    const bool stockTest = entry.stockTest && settings.promptNotEnough && !(entry.letter == "D" && settings.subDocument == "DR");
    for (const Record &record : records) {
        if (record.updated == StatePosted) {
            ++c.posted;
            out.states.push_back(record.updated);
            // The placeholder keeps keys in step with the records: if the second of three is
            // already posted, the list reads first key, "-1", third key.
            if (allCodes)
                out.keys << QStringLiteral("-1");
            continue;
        }
        bool noState = false;
        const QString code = record.code.trimmed();
        const QString key = ResolveKey(entry, maps, settings, code, &noState);
        if (allCodes)
            out.keys << (key.isEmpty() ? QStringLiteral("-1") : key);
        // The record keeps the state it came with and enters no counter but the total, so the
        // other counters may add up to less than records.
        if (noState) {
            out.states.push_back(record.updated);
            continue;
        }
        const Item *item = key.isEmpty() ? nullptr : maps.byKeyOrNull(key);
        QString state;
        // A known item with a quantity of zero or below also ends as not found when the entry
        // demands more than zero, though its key stays in keys.
        if (!item || (entry.quantityAboveZero && record.quantity <= 0)) {
            state = StateNotFound;
        } else if (entry.preparedTest) {
            // An item counts as prepared when its balance row carries flag "Y" or "K"; without a
            // row it is not prepared.
            auto row = maps.balances.find(item->plulinkid);
            const bool prepared = row != maps.balances.end() &&
                                  (row->stockTakeFlag == "Y" || row->stockTakeFlag == "K");
            if (!prepared)
                state = StateNew;
        }
        // An empty state means no test has failed yet. item can be used here because a missing one
        // has already set the state to not found.
        if (state.isEmpty() && settings.notAllowInactive && !item->active)
            state = StateInactive;
        if (state.isEmpty() && stockTest && !stockCovers(entry, *item, record.quantity, maps, settings))
            state = StateNotEnough;
        if (state.isEmpty())
            state = StatePassed;
        out.states.push_back(state);
        // Counted from the final state, so a record enters one of these counters at most.
        if (state == StatePassed)
            ++c.passed;
        else if (state == StateNotFound)
            ++c.notFound;
        else if (state == StateNew)
            ++c.notPrepared;
        else if (state == StateInactive)
            ++c.inactive;
        else if (state == StateNotEnough)
            ++c.notEnough;
    }
    return out;
}

} // namespace handheld
