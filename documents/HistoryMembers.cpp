/*
 * Builds the fixed table of document kinds whose stock history can be shown, and works out from a
 * table entry what the history grid needs. The table is made once on first use and handed out by
 * reference. A caller looks up a kind by its letter and passes the entry on to get grid columns,
 * sortable fields, the attribute switch or a row's percent. What differs between kinds is held as
 * data in the table, so the functions below branch on an entry's fields and not on its letter.
 */
#include "HistoryMembers.h"

#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/DataGrid.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

namespace documents {

namespace {

std::vector<HistoryMember> buildMembers()
{
    // Columns shared by several kinds. A kind that needs another width spells the column out
    // itself, as the supplier and sales grids do for S_REFNO with 14 characters instead of 16.
    const HistoryColumn date{"S_DATE", "Doc.Date", 11}, store{"S_STORE", "Store", 6}, ref{"S_REFNO", "Ref.No.", 16},
        qty{"S_QTY", "Quantity", 10};
    std::vector<HistoryMember> all;

    HistoryMember a;
    a.letter = "A";
    a.dialogClass = "TdlgAdjustmentInfo";
    a.caption = "Adjustment - Stock History";
    a.columns = {date, store, ref, {"S_REASON", "Reason", 24}, qty, {"S_AVGCOST", "Avg.Cost", 10},
                 {"S_COST", "Adjust To", 10}};
    a.bySubDocument = true;
    all.push_back(a);

    HistoryMember c;
    c.letter = "C";
    c.dialogClass = "TdlgProductionInfo";
    c.caption = "Production - Stock History";
    c.columns = {date, store, ref, qty};
    // HistoryAttrSizeShown reads only the switch, not this field: with an empty switch value it
    // still returns true for this kind, so a caller has to test both.
    c.showsAttrSize = false;
    c.partsByQuantity = true;
    all.push_back(c);

    HistoryMember e;
    e.letter = "E";
    e.dialogClass = "TdlgReturnInfo";
    e.caption = "Return Outwards - Stock History";
    // Percentage carries no ratio flag here, so HistoryGridColumns gives it an empty format, where
    // the supplier and sales grids give theirs RAT_PICTURE.
    e.columns = {date,
                 store,
                 {"S_SUPPLIER", "Supplier", 8},
                 ref,
                 qty,
                 {"S_COST", "Unit Cost", 10},
                 {"S_COSTDISC", "Dprc (-)", 9},
                 {"Percentage", "Dprc (%)", 8, false},
                 {"S_COSTTOTAL", "Total", 11}};
    e.partyWord = "Supplier";
    e.partyHeaderField = "S_SUPPLIER";
    e.partyLineField = "S_Supplier";
    e.percent = HistoryPercent::WithOtherCosts;
    all.push_back(e);

    HistoryMember o;
    o.letter = "O";
    o.dialogClass = "TdlgTransferOutInfo";
    o.caption = "Transfer Out - Stock History";
    o.columns = {date,
                 store,
                 {"S_STORE_TO", "Store To", 7},
                 ref,
                 qty,
                 {"S_COST", "Unit Cost", 10},
                 {"S_COSTTOTAL", "Total", 11},
                 {"S_PRICE", "Unit Price", 10},
                 {"S_TOTAL", "Price Total", 11}};
    o.partyWord = "Store To";
    o.partyHeaderField = "S_STORE_TO";
    o.partyLineField = "S_Store_To";
    all.push_back(o);

    // the stock take: the posted counts of the item, without a party
    HistoryMember t;
    t.letter = "T";
    t.dialogClass = "TdlgStockTakeInfo";
    t.caption = "Stock Take - Stock History";
    t.columns = {date, store, ref, qty};
    all.push_back(t);

    // the supplier documents share one grid; every column but the percentage sorts
    const std::vector<HistoryColumn> supplierColumns = {
        date,
        store,
        {"S_SUPPLIER", "Supplier", 9},
        {"S_REFNO", "Ref.No.", 14},
        qty,
        {"S_COST", "Unit Cost", 11},
        {"S_COSTDISC", "Disc (-)", 10},
        {"Percentage", "      Disc (%)", 10, false, true},
        {"S_COSTTOTAL", "Total", 12}};
    HistoryMember p;
    p.letter = "P";
    p.dialogClass = "TdlgPurchaseInfo";
    p.caption = "Purchase Order - Stock History";
    p.word = "Purchase Order";
    p.percent = HistoryPercent::Always;
    HistoryMember r;
    r.letter = "R";
    r.dialogClass = "TdlgReceivingInfo";
    r.caption = "Receiving - Stock History";
    r.word = "Receiving";
    r.percent = HistoryPercent::WithOtherCosts;
    // The shared fields are set through the pointer and the member is then copied into the table,
    // so push_back has to stay last: a field set after it would not reach the table.
    for (HistoryMember *m : {&p, &r}) {
        m->columns = supplierColumns;
        m->partyWord = "Supplier";
        m->partyHeaderField = "S_SUPPLIER";
        m->partyLineField = "S_Supplier";
        m->attrSizeSwitch = AttrSizeSwitch::ShownOnlyOnY;
        all.push_back(*m);
    }

    // the sales documents: the customer's lines at their selling prices
    const std::vector<HistoryColumn> salesColumns = {date,
                                                     store,
                                                     {"S_CUSTOMER", "Customer", 9},
                                                     {"S_REFNO", "Ref.No.", 14},
                                                     qty,
                                                     {"S_PRICE", "Unit Price", 11},
                                                     {"S_DISCOUNT", "Disc (-)", 10},
                                                     {"Percentage", "Disc (%)", 9, false, true},
                                                     {"S_TOTAL", "Total", 12}};
    HistoryMember q;
    q.letter = "Q";
    q.dialogClass = "TdlgQuotationInfo";
    q.caption = "Quotation - Stock History";
    q.word = "Quotation";
    HistoryMember s;
    s.letter = "S";
    s.dialogClass = "TdlgSalesOrderInfo";
    s.caption = "Sales Order - Stock History";
    s.word = "Sales Order";
    s.sortMark = false;
    HistoryMember d;
    d.letter = "D";
    d.dialogClass = "TdlgDeliveryInfo";
    d.caption = "Delivery Order - Stock History";
    d.word = "Delivery Order";
    d.sortMark = false;
    // attrSizeSwitch keeps its default ShownUnlessN here, so an empty switch value shows attribute
    // and size for these kinds but hides them for P and R.
    for (HistoryMember *m : {&q, &s, &d}) {
        m->columns = salesColumns;
        m->partyWord = "Customer";
        m->partyHeaderField = "S_CUSTOMER";
        m->partyLineField = "S_Customer";
        m->partyTable = "MAS_CUSTOMER";
        m->percent = HistoryPercent::WithOtherCosts;
        all.push_back(*m);
    }
    return all;
}

} // namespace

const std::vector<HistoryMember> &HistoryMembers()
{
    // Built on the first call and constant from then on, so the pointers given out by
    // HistoryMemberOf stay valid until the program ends.
    static const std::vector<HistoryMember> members = buildMembers();
    return members;
}

// The letter is compared exactly, without trimming or case folding, so "a" or "A " finds nothing.
const HistoryMember *HistoryMemberOf(const QString &letter)
{
    for (const HistoryMember &m : HistoryMembers())
        if (m.letter == letter)
            return &m;
    return nullptr;
}

QString HistorySetupValue(const QString &key)
{
    // A missing key reads as empty text, which HistoryAttrSizeShown then takes as shown or hidden
    // depending on the kind.
    return ini::IniFile(os::joinPath(AppPath, "Setup.ini")).readString("GENERAL", key, QString()).trimmed().toUpper();
}

bool HistoryAttrSizeShown(const HistoryMember &member, const QString &switchValue)
{
    const QString v = switchValue.trimmed().toUpper();
    // Only one value departs from each default: "N" hides for ShownUnlessN, "Y" shows for
    // ShownOnlyOnY. Blank or unknown text therefore gives true for the first and false for the
    // second.
    return member.attrSizeSwitch == AttrSizeSwitch::ShownOnlyOnY ? v == "Y" : v != "N";
}

double HistoryDiscountPercent(double costDisc, double costTotal)
{
    const double sum = costDisc + costTotal;
    // The sum is tested as well because a discount and a total of opposite sign can cancel out, as
    // 5 and -5 do, and would divide by zero.
    if (costDisc == 0 || sum == 0)
        return 0;
    // The percent is taken of discount and total together: a discount of 10 with a total of 90
    // gives 10 / 100 * 100 = 10.
    return RoundValue(RatRoundDigits, 0, true, costDisc / sum * 100);
}

QVariant HistoryPercentValue(const HistoryMember &member, bool otherCostsShown, double costDisc, double costTotal)
{
    switch (member.percent) {
    case HistoryPercent::Always:
        return HistoryDiscountPercent(costDisc, costTotal);
    case HistoryPercent::WithOtherCosts:
        // Null and 0 differ here: 0 is a row without a discount, null a percent that is not worked
        // out at all.
        return otherCostsShown ? QVariant(HistoryDiscountPercent(costDisc, costTotal)) : QVariant();
    case HistoryPercent::None:
        break;
    }
    return QVariant();
}

QString HistoryColumnPicture(const QString &field)
{
    if (field == "S_QTY")
        return QTY_PICTURE;
    if (field == "S_COST" || field == "S_AVGCOST")
        return COS_PICTURE;
    // The suffix test covers both S_COSTTOTAL and S_TOTAL. Field names are matched in exact case.
    if (field == "S_COSTDISC" || field.endsWith("TOTAL") || field == "S_PRICE" || field == "S_DISCOUNT")
        return AMT_PICTURE;
    return QString();
}

// HistoryGridColumns keeps the order of the member's columns, so this index is also the position
// in the list it returns.
int HistoryColumnIndex(const HistoryMember &member, const QString &field)
{
    for (size_t i = 0; i < member.columns.size(); ++i)
        if (member.columns[i].field == field)
            return int(i);
    return -1;
}

QStringList HistorySortableFields(const HistoryMember &member)
{
    QStringList fields;
    for (const HistoryColumn &c : member.columns)
        if (c.sortable)
            fields << c.field;
    return fields;
}

std::vector<ui::GridColumn> HistoryGridColumns(const HistoryMember &member, const QString &avgCostTitle)
{
    std::vector<ui::GridColumn> columns;
    for (const HistoryColumn &c : member.columns) {
        ui::GridColumn g =
            ui::column(c.field, c.field == "S_AVGCOST" && !avgCostTitle.isEmpty() ? avgCostTitle : c.title, c.width);
        // The ratio flag goes before the field's name, since HistoryColumnPicture has no picture
        // for Percentage.
        g.format = c.ratio ? RAT_PICTURE : HistoryColumnPicture(c.field);
        columns.push_back(g);
    }
    return columns;
}

} // namespace documents
