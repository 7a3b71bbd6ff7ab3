#pragma once
// The rules of the item listing filter that need no window: which mode each
// listing runs in and what the mode allows, the orders, the conditions of
// each listing dataset and the criteria text the listings print.
#include "items/StockListing.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The listings, in the order of the filter's list.
enum StockListingEntry {
    EntryStock = 0,
    EntryWithPrice = 1,
    EntryBrand = 2,
    EntryCategory = 3,
    EntryGroup = 4,
    EntryDepartment = 5,
    EntrySupplier = 6,
    EntryBarcode = 7,
    EntryPriceChange = 8,
    EntryShelf = 9,
    EntryLastUser = 10,
};
const QStringList &StockListingNames();

// The hidden mode of an entry: entries 1 to 6 their own number, 8 mode 1,
// the others 0.
int FilterModeOf(int entry);

// What a mode allows.
struct FilterModeRules {
    bool supplierRange = false;
    bool classificationRanges = true;   // brand, category, group, department
    bool markRanges = false;            // mark-up and mark-down
    bool sortEnabled = true;            // false: the sort is set to "Sku Code"
};
FilterModeRules RulesOfMode(int mode);

// The index fields of the table a listing reads: "M_SHELF;M_PluCode;M_Desc"
// ... and, in mode 6, the item-supplier table's "M_Supplier;M_PluCode".
// sort: 0 "Sku Code", 1 "Description".
QString ListingOrder(int entry, int sort);
// True when the entry orders the item-supplier table (mode 6) rather than
// the item table.
inline bool OrdersSupplierTable(int entry) { return FilterModeOf(entry) == 6; }

// The grouping of the price listing ("Price Group by :").
enum class PriceGrouping { None = 0, Brand, Category, Group, Department, DefaultSupplier };
const QStringList &PriceGroupingNames();   // "<No Grouping>", "Brand", ...

// What the user chose in the range panel, as typed.
struct FilterRanges {
    QString brandFrom, brandTo, categoryFrom, categoryTo, groupFrom, groupTo;
    QString departmentFrom, departmentTo, shelfFrom, shelfTo, levelFrom, levelTo;
    QString supplierFrom, supplierTo;
    QString markUpFrom = QStringLiteral("-999"), markUpTo = QStringLiteral("999");
    QString markDownFrom = QStringLiteral("-999"), markDownTo = QStringLiteral("999");
    QDate dateFrom, dateTo;
};

// A mark-up or mark-down box as a number: plain decimal text with a point,
// blanks around it allowed; nothing when it is not a number.
std::optional<double> MarkNumber(const QString &text);
// The first of the four mark boxes that is not a number ("Mark Up %" From,
// To, "Mark Down %" From, To) as its label and text; empty when all are.
QString BadMarkBox(const FilterRanges &ranges);

// The conditions of the datasets. `qualifier` is the alias of the table the
// columns belong to ("S", "P", "STK", "LVL"). The mark numbers must be valid
// (BadMarkBox empty).
ListConditions ItemConditions(const FilterRanges &r, const QString &qualifier = QStringLiteral("S"));
ListConditions PriceConditions(const FilterRanges &r, const QString &qualifier = QStringLiteral("P"));
// The price conditions and the change date from 00:00:00 of the first date
// to 23:59:59 of the second.
ListConditions PriceChangeConditions(const FilterRanges &r);
ListConditions SupplierConditions(const FilterRanges &r, const QString &column = QStringLiteral("SS.M_SUPPLIER"));

// The criteria text: "Filter Criteria :-", then one line per range, lines
// separated by CR LF, none after the last.
enum class CriteriaForm { Item, Supplier, Grouped };
QString CriteriaText(CriteriaForm form, const FilterRanges &r);
