/*
 * Holds the filter window's rules without any window or database: which boxes a listing enables,
 * how it is sorted, and how ranges become conditions and printed text. A list entry is first
 * reduced to a filter mode, from which the enabled ranges and the sort order follow. Separately,
 * the condition builders turn one FilterRanges into pairs of bounds for the SQL, and CriteriaText
 * prints the same ranges as they were typed.
 */
#include "pricetools/StockFilterRules.h"
#include "platform/numbers/Numbers.h"

#include <QRegularExpression>

const QStringList &StockListingNames()
{
    static const QStringList names = {"Stock Listing",
                                      "Stock Listing With Price",
                                      "Stock Listing By Brand",
                                      "Stock Listing By Category",
                                      "Stock Listing By Group",
                                      "Stock Listing By Department",
                                      "Stock Listing By Supplier",
                                      "Stock Listing By Multiple Barcode",
                                      "Stock Listing By Price Change Log",
                                      "Stock Listing by Shelf",
                                      "Stock Listing by Last User Change"};
    return names;
}

int FilterModeOf(int entry)
{
    // Entries 1 to 6 are their own mode. The price change log shares mode 1, and any other entry
    // gets 0.
    if (entry >= 1 && entry <= 6)
        return entry;
    if (entry == EntryPriceChange)
        return 1;
    return 0;
}

// Modes other than 1 and 6 keep the defaults of FilterModeRules unchanged.
FilterModeRules RulesOfMode(int mode)
{
    FilterModeRules r;
    if (mode == 1) {
        r.markRanges = true;
        r.sortEnabled = false;
    } else if (mode == 6) {
        r.supplierRange = true;
        r.classificationRanges = false;
        r.sortEnabled = false;
    }
    return r;
}

// Gives the sort fields separated by semicolons; a sort of 1 puts the description before the item
// code. Entry 3 with sort 1 gives "M_Category;M_Desc;M_PluCode".
QString ListingOrder(int entry, int sort)
{
    const bool byDesc = sort == 1;
    // Decided before the mode, since the mode has no value of its own for the shelf listing.
    if (entry == EntryShelf)
        return byDesc ? "M_SHELF;M_Desc;M_PluCode" : "M_SHELF;M_PluCode;M_Desc";
    const int mode = FilterModeOf(entry);
    static const char *first[] = {nullptr, nullptr, "M_Brand", "M_Category", "M_Group", "M_Department"};
    switch (mode) {
    case 0:
    case 1:
        return byDesc ? "M_Desc;M_PluCode" : "M_PluCode;M_Desc";
    case 6:
        // The supplier listing ignores the sort choice, which its mode disables.
        return "M_Supplier;M_PluCode";
    default:
        // Only modes 2 to 5 arrive here, so the null entries of the array are never read.
        return QString(first[mode]) + (byDesc ? ";M_Desc;M_PluCode" : ";M_PluCode;M_Desc");
    }
}

const QStringList &PriceGroupingNames()
{
    static const QStringList names = {"<No Grouping>", "Brand", "Category", "Group", "Department",
                                      "Default Supplier"};
    return names;
}

std::optional<double> MarkNumber(const QString &text)
{
    // Admits a sign, digits and one decimal point: "5.", ".5" and "-12.75" match, while an empty
    // text, "1e3" and "1,000" don't. A match can still be refused by the range check that follows.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return numbers::accepted(text, numbers::Allowed{-1, -numbers::LargestNumber, numbers::LargestNumber});
}

// Names the first box that holds no number, with its text, or returns an empty string when all
// four are good. "abc" in the second box gives: Mark Up % To "abc". An empty box counts as bad.
QString BadMarkBox(const FilterRanges &r)
{
    const std::pair<const char *, const QString *> boxes[] = {{"Mark Up % From", &r.markUpFrom},
                                                              {"Mark Up % To", &r.markUpTo},
                                                              {"Mark Down % From", &r.markDownFrom},
                                                              {"Mark Down % To", &r.markDownTo}};
    for (const auto &[label, text] : boxes)
        if (!MarkNumber(*text))
            return QString::fromLatin1(label) + " \"" + *text + "\"";
    return QString();
}

namespace {
// Both bounds are inclusive, so equal From and To values select exactly that value.
void range(ListConditions &out, const QString &column, const QVariant &from, const QVariant &to)
{
    out.push_back({column, ListCondition::Op::AtLeast, from});
    out.push_back({column, ListCondition::Op::AtMost, to});
}
} // namespace

ListConditions ItemConditions(const FilterRanges &r, const QString &q)
{
    ListConditions c;
    range(c, q + ".M_BRAND", r.brandFrom, r.brandTo);
    range(c, q + ".M_CATEGORY", r.categoryFrom, r.categoryTo);
    range(c, q + ".M_GROUP", r.groupFrom, r.groupTo);
    range(c, q + ".M_DEPARTMENT", r.departmentFrom, r.departmentTo);
    range(c, q + ".M_SHELF", r.shelfFrom, r.shelfTo);
    return c;
}

ListConditions PriceConditions(const FilterRanges &r, const QString &q)
{
    ListConditions c;
    range(c, q + ".M_LEVEL", r.levelFrom, r.levelTo);
    // A text that is no number counts as 0 here, so callers check with BadMarkBox first if the
    // bounds are to be those typed.
    range(c, q + ".M_MARKUP", MarkNumber(r.markUpFrom).value_or(0), MarkNumber(r.markUpTo).value_or(0));
    range(c, q + ".M_MARKDOWN", MarkNumber(r.markDownFrom).value_or(0), MarkNumber(r.markDownTo).value_or(0));
    return c;
}

ListConditions PriceChangeConditions(const FilterRanges &r)
{
    ListConditions c = PriceConditions(r, "P");
    // The bounds run from the start of the first day to 23:59:59 on the last, so a change at 15:30
    // on the last day is found. A plain date as upper bound would stop at its midnight.
    range(c, "P.M_UPDATE_PRICE", QDateTime(r.dateFrom, QTime(0, 0, 0)), QDateTime(r.dateTo, QTime(23, 59, 59)));
    return c;
}

ListConditions SupplierConditions(const FilterRanges &r, const QString &column)
{
    ListConditions c;
    range(c, column, r.supplierFrom, r.supplierTo);
    return c;
}

QString CriteriaText(CriteriaForm form, const FilterRanges &r)
{
    // Every label is padded to fourteen characters, so the colons line up in a fixed-width font.
    // Brand A to C gives "Brand       : A To C".
    const auto line = [](const char *label, const QString &from, const QString &to) {
        return QString::fromLatin1(label) + from + " To " + to;
    };
    const QString brand = line("Brand       : ", r.brandFrom, r.brandTo);
    const QString category = line("Category    : ", r.categoryFrom, r.categoryTo);
    const QString group = line("Group       : ", r.groupFrom, r.groupTo);
    const QString department = line("Department  : ", r.departmentFrom, r.departmentTo);
    const QString shelf = line("Shelf       : ", r.shelfFrom, r.shelfTo);
    const QString level = line("Price Level : ", r.levelFrom, r.levelTo);
    const QString supplier = line("Supplier    : ", r.supplierFrom, r.supplierTo);
    const QString markUp = line("Mark Up %   : ", r.markUpFrom, r.markUpTo);
    const QString markDown = line("Mark Down % : ", r.markDownFrom, r.markDownTo);
    QStringList lines{QStringLiteral("Filter Criteria :-")};
    switch (form) {
    case CriteriaForm::Item:
        lines << brand << category << group << department << shelf << level << markUp << markDown;
        break;
    case CriteriaForm::Supplier:
        lines << supplier << level << markUp << markDown;
        break;
    case CriteriaForm::Grouped:
        lines << brand << category << group << department << level << supplier << markUp << markDown << shelf;
        break;
    }
    return lines.join(QStringLiteral("\r\n"));
}
