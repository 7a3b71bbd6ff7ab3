/*
 * Turns a listing request into one select over price rows or items, along with the parameter names
 * and values it needs and the lines to print on dates, criteria and sort order. Build writes the
 * conditions from left to right through a small binding helper, so the text and both lists grow
 * together. Nothing is run here; shown rewrites the same text with literals in place of the
 * parameters.
 */
#include "items/StockChangeListing.h"

#include "platform/db/Connection.h"

#include <QDateTime>

namespace changelisting {

namespace {

struct Column {
    const char *column;
    const char *label;
};

// Build pairs these with the request's ranges by position, so a column added or moved here must
// move in Request::ranges too: a price listing has eight, a cost listing seven. The user is the
// one on the price row for prices and the one on the item for costs.
std::vector<Column> columns(Kind kind)
{
    std::vector<Column> c = {{"M.M_PluCode", "Plu Code From "},   {"M.M_Brand", "Brand From "},
                             {"M.M_Category", "Category From "},  {"M.M_Department", "Department From "},
                             {"M.M_Group", "Group From "},        {"M.M_Default_Supplier", "Default Supplier From "}};
    if (kind == Kind::Price) {
        c.push_back({"P.M_User", "User From "});
        c.push_back({"P.M_Level", "Price Level From "});
    } else {
        c.push_back({"M.M_User", "User From "});
    }
    return c;
}

// The user's name beside the code, read by the server with the rows. A join
// on the user's key, not a sub-select per row: the server reads the name in
// the same pass, and the listing fetches as fast as one without the names
// (the key is unique, so the rows are the same, a missing user giving no name).
const QString UserName = QStringLiteral("U.M_Desc M_USER_TEXT,");
QString userJoin(const char *userColumn)
{
    return QStringLiteral(" Left Join Mas_User U on U.M_Code=%1").arg(userColumn);
}

} // namespace

Statement Build(const Request &r)
{
    Statement s;
    // Name and value go in at the same index and the placeholder comes back for the text: F0 joins
    // the lists and ":F0" is returned. shown relies on the two lists staying level.
    const auto bind = [&s](const QString &name, const QVariant &value) {
        s.names << name;
        s.values << value;
        return ":" + name;
    };
    s.dateText = "Date Range : " + r.from.toString("dd/MM/yyyy") + " To " + r.to.toString("dd/MM/yyyy");
    QString condition;
    if (r.criteria) {
        const auto cols = columns(r.kind);
        QString lines;
        for (size_t i = 0; i < cols.size(); ++i) {
            // A range the request lacks counts as two empty texts and its condition is still
            // written, so a short list does not leave a column unlimited.
            const Range range = i < r.ranges.size() ? r.ranges[i] : Range{};
            condition += QString(i == 0 ? " Where " : " And ") + cols[i].column + ">=" +
                         bind(QStringLiteral("F%1").arg(i), range.from) + " And " + cols[i].column + "<=" +
                         bind(QStringLiteral("T%1").arg(i), range.to);
            lines += cols[i].label + range.from + " To " + range.to + "\r";
        }
        s.criteriaText = "Filter Criteria:-\r" + lines;
    }
    const QString date = r.kind == Kind::Price ? "P.M_Update_Price" : "M.M_Update_Cost";
    // Both days count in full, to the second: 1 March to 3 March runs from 1 March 00:00:00 to 3
    // March 23:59:59. Without criteria this condition opens the Where.
    condition += (condition.isEmpty() ? " Where " : " And ") + date + ">=" +
                 bind("DFROM", QDateTime(r.from, QTime(0, 0, 0))) + " And " + date + "<=" +
                 bind("DTO", QDateTime(r.to, QTime(23, 59, 59)));
    const QString key = r.byDescription ? "M.M_desc" : "M.M_PluCode";
    s.sortText = r.byDescription ? "Sort Order by : Description" : "Sort Order by : Plu Code";
    if (r.kind == Kind::Price)
        s.sql = "Select P.M_User, " + UserName + " M.M_PluCode, P.M_Level, P.M_Qty, P.M_OfQty,P.M_Price_Old, P.M_Price M_Price_New, "
                "P.M_Update_Price M_Price_Update,M.M_desc, M.M_ShortDesc, M.M_Color, M.M_Size, M.M_Barcode, M.M_Alu, "
                "M.M_Group, M.M_Brand, M.M_Department, M.M_Category, M.M_Default_Supplier From Mas_Stock_price P "
                "Left Join Mas_Stock M on M.M_PluLinkId=P.M_PluLinkId" + userJoin("P.M_User") + " " +
                condition + " Order by P.M_User," + key + ",P.M_Level";
    else
        s.sql = "Select M.M_User, " + UserName + " M.M_PluCode,M.M_UnitCost_Old, M.M_UnitCost M_UnitCost_New, "
                "M.M_Update_Cost M_UnitCost_Update,M.M_desc, M.M_ShortDesc, M.M_Color, M.M_Size, M.M_Barcode, "
                "M.M_Alu, M.M_Group, M.M_Brand, M.M_Department, M.M_Category, M.M_Default_Supplier From Mas_Stock M" +
                userJoin("M.M_User") + " " + condition + " Order by M.M_User," + key;
    return s;
}

QString Statement::shown() const
{
    QString text = sql;
    // longest names first, so ":F1" does not eat the start of ":F10"
    for (int i = names.size() - 1; i >= 0; --i) {
        const QVariant &v = values.at(i);
        // Date literals are month first, unlike the day-first date text of the listing.
        const QString literal = v.typeId() == QMetaType::QDateTime
                                    ? db::quoted(v.toDateTime().toString("MM/dd/yyyy hh:mm:ss"))
                                    : db::quoted(v.toString());
        text.replace(":" + names.at(i), literal);
    }
    return text;
}

} // namespace changelisting
