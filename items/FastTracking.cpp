/*
 * Turns one item filter into two texts, an expression with quoted values and a WHERE clause with
 * bound values, and runs the bulk updates of M_CONS_FLAG and M_CONS_RATE with the second. Both
 * texts take the type code from TypeCode and skip blank linkage codes, so a condition changed in
 * one must change in the other, or the list and the update would cover different items.
 */
#include "items/FastTracking.h"

#include "platform/db/Sql.h"

namespace consignment {

namespace {

// Adds to values while it builds the text, one value per question mark in the same order. Without
// a filter the clause is empty and the statement reaches every row; a filter with nothing chosen
// still leaves out blank PLU codes. Type 1 with brand "B1" gives conditions on M_TYPE and M_BRAND
// and appends "NM", then "B1".
QString where(const std::optional<Filter> &filter, QVariantList *values)
{
    if (!filter)
        return QString();
    QString sql = QStringLiteral(" WHERE M_PLUCODE <> ''");
    const QString type = TypeCode(filter->type);
    if (!type.isEmpty()) {
        sql += " AND M_TYPE = ?";
        *values << type;
    }
    const std::pair<const char *, QString> parts[] = {{" AND M_BRAND = ?", filter->linkage.brand},
                                                      {" AND M_CATEGORY = ?", filter->linkage.category},
                                                      {" AND M_GROUP = ?", filter->linkage.group},
                                                      {" AND M_DEPARTMENT = ?", filter->linkage.department}};
    for (const auto &[condition, code] : parts) {
        if (code.trimmed().isEmpty())
            continue;
        sql += QLatin1String(condition);
        *values << code;
    }
    return sql;
}

} // namespace

// The order must match the codes in TypeCode, since the same index reads both lists.
const QStringList &TypeChoices()
{
    static const QStringList choices = {"All",
                                        "Normal Item",
                                        "Attribute & Size",
                                        "Un-Countable Package",
                                        "Countable Package",
                                        "PLU with Price",
                                        "PLU with Weight",
                                        "Non Inventory Item",
                                        "Non Found PLU"};
    return choices;
}

QString TypeCode(int index)
{
    static const QStringList codes = {"", "NM", "CS", "HM", "CP", "PP", "PW", "SI", "NF"};
    // An index outside the list gives an empty code, so both filter texts then carry no type
    // condition.
    return index > 0 && index < codes.size() ? codes.at(index) : QString();
}

QString FilterExpression(const Filter &filter)
{
    QString expression = QStringLiteral("M_PluCode<>'' ");
    const QString type = TypeCode(filter.type);
    if (!type.isEmpty())
        expression += " And M_Type=" + db::quoted(type) + " ";
    const std::pair<const char *, QString> parts[] = {{" And M_Brand=", filter.linkage.brand},
                                                      {" And M_Category=", filter.linkage.category},
                                                      {" And M_Group=", filter.linkage.group},
                                                      {" And M_Department=", filter.linkage.department}};
    for (const auto &[condition, code] : parts)
        if (!code.trimmed().isEmpty())
            expression += QLatin1String(condition) + db::quoted(code) + " ";
    return expression;
}

QString NextFlag(const QString &currentFlag)
{
    return currentFlag.trimmed() == "T" ? QStringLiteral("F") : QStringLiteral("T");
}

int CopyFlagToAll(db::Database app, const std::optional<Filter> &filter, const QString &flag)
{
    QVariantList values{flag};
    // The new value is already in the list, so the filter's values land behind it, as the question
    // marks stand.
    const QString sql = "UPDATE MAS_STOCK SET M_CONS_FLAG = ?, M_UPDATE = 'NOW'" + where(filter, &values);
    return db::exec(app, sql, values);
}

int CopyRateToAll(db::Database app, const std::optional<Filter> &filter, double rate)
{
    // bound as a number: its text would follow the workstation's decimal sign
    QVariantList values{rate};
    const QString sql = "UPDATE MAS_STOCK SET M_CONS_RATE = ?, M_UPDATE = 'NOW'" + where(filter, &values);
    return db::exec(app, sql, values);
}

} // namespace consignment
