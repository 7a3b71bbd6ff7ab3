#include "items/StockTaxable.h"

#include "items/ItemRules.h"
#include "platform/db/Dataset.h"
#include "platform/db/Filter.h"
#include "platform/db/Sql.h"

namespace taxflags {

namespace {

const char *const Column[4] = {"M_TAX1", "M_TAX2", "M_TAX3", "M_TAX4"};

// A flag as a condition that is never null: an empty flag is off.
QString on(int k)
{
    return QStringLiteral("COALESCE(%1, '') = 'T'").arg(Column[k - 1]);
}

// The linkage conditions of the bulk statements, with their values bound.
void appendLinkage(QString *sql, QVariantList *values, const Linkage &linkage)
{
    const std::pair<const char *, QString> parts[] = {{" AND M_BRAND = ?", linkage.brand},
                                                      {" AND M_CATEGORY = ?", linkage.category},
                                                      {" AND M_GROUP = ?", linkage.group},
                                                      {" AND M_DEPARTMENT = ?", linkage.department}};
    for (const auto &[condition, code] : parts) {
        if (code.trimmed().isEmpty())
            continue;
        *sql += QLatin1String(condition);
        *values << code;
    }
}

// Per flag: the rule of switching it on and the condition under which the
// row would then be refused, both over the row as it stands when written.
// Flag 1 is refused wherever two of 2..4 are on (and then stays off); flag n
// of 2..4 can only be on where the other two are off, so only those two
// being on together refuses the row.
struct LoopSql {
    QString value;
    QString refused;
};
LoopSql loopSql(int n)
{
    if (n == 1) {
        const QString twoOn = QStringLiteral("(IIF(%1, 1, 0) + IIF(%2, 1, 0) + IIF(%3, 1, 0)) >= 2")
                                  .arg(on(2), on(3), on(4));
        return {QStringLiteral("IIF(%1, 'F', 'T')").arg(twoOn), twoOn};
    }
    QList<int> others = {2, 3, 4};
    others.removeOne(n);
    return {QStringLiteral("IIF(%1 OR %2, 'F', 'T')").arg(on(others[0]), on(others[1])),
            QStringLiteral("(%1 AND %2)").arg(on(others[0]), on(others[1]))};
}

} // namespace

TaxSystem ReadTaxSystem(db::Database app)
{
    TaxSystem system;
    const auto rows = db::rows(app, "SELECT FIRST 1 M_STATUS FROM MAS_TAX ORDER BY M_CODE");
    if (rows.empty())
        return system;
    system.defined = true;
    system.digit = rows.front().at(0).toString().left(1);
    return system;
}

QString CaptionSuffix(const TaxSystem &system)
{
    if (!system.defined)
        return QStringLiteral(" - Tax System Not Define");
    if (system.digit == "2")
        return QStringLiteral(" - Canadian Tax System");
    if (system.digit == "3")
        return QStringLiteral(" - Singapore Tax System");
    return QString();
}

bool SwitchOnValue(int n, const Flags &f)
{
    if (n == 1)
        return int(f[1]) + int(f[2]) + int(f[3]) < 2;
    bool otherOn = false;
    for (int k = 2; k <= 4; ++k)
        if (k != n && f[size_t(k - 1)])
            otherOn = true;
    return !otherOn;
}

QString RowRefusal(const Flags &f)
{
    return FourTaxMessage(f[0], f[1], f[2], f[3]);
}

QString FilterExpression(bool ticked, const Linkage &linkage)
{
    QString expression = QStringLiteral("M_PLUCODE<>'0'");
    if (!ticked)
        return expression;
    const std::pair<const char *, QString> parts[] = {{" And M_BRAND=", linkage.brand},
                                                      {" And M_CATEGORY=", linkage.category},
                                                      {" And M_GROUP=", linkage.group},
                                                      {" And M_DEPARTMENT=", linkage.department}};
    for (const auto &[condition, code] : parts)
        if (!code.trimmed().isEmpty())
            expression += QLatin1String(condition) + db::quoted(code);
    return expression;
}

int SetFlagForAll(db::Database app, int n, bool on, bool ticked, const Linkage &linkage)
{
    QString sql = QStringLiteral("UPDATE MAS_STOCK SET %1 = '%2', M_UPDATE = 'NOW' WHERE M_PLUCODE <> '0'")
                      .arg(Column[n - 1], on ? "T" : "F");
    QVariantList values;
    if (ticked)
        appendLinkage(&sql, &values, linkage);
    return db::exec(app, sql, values);
}

QStringList ListedKeys(db::Database app, const QString &filter, const QString &indexFieldNames)
{
    QString where;
    QVariantList values;
    if (!filter.trimmed().isEmpty()) {
        // the list's own expression turned into SQL with its values bound, as the list reads it
        const db::Filter parsed(filter);
        QString condition;
        if (!parsed.toSql([](const QString &name) { return db::quoteIdentifier(name); },
                          [](const QString &) { return QMetaType::QString; }, false, true, &condition, &values))
            throw db::DatasetError("The list's filter cannot be read as a condition: " + filter);
        where = " WHERE " + condition;
    }
    QStringList order;
    for (const QString &f : db::splitFieldNames(indexFieldNames))
        order << db::quoteIdentifier(f);
    if (!db::splitFieldNames(indexFieldNames).contains("M_PLULINKID", Qt::CaseInsensitive))
        order << "M_PLULINKID";
    QStringList keys;
    for (const db::Row &row :
         db::rows(app, "SELECT M_PLULINKID FROM MAS_STOCK" + where + " ORDER BY " + order.join(", "), values))
        keys << row.at(0).toString();
    return keys;
}

LoopResult SwitchOnRowByRow(db::Database app, int n, const QStringList &keys, const QDateTime &now)
{
    // The rule is applied in the statement itself, to the row as it stands
    // under the write's lock: a flag another user set a moment before is
    // seen, and no refused combination is ever written.
    const LoopSql rule = loopSql(n);
    const QString update = QStringLiteral("UPDATE MAS_STOCK SET %1 = %2, M_UPDATE = ? WHERE M_PLULINKID = ? "
                                          "AND NOT %3")
                               .arg(Column[n - 1], rule.value, rule.refused);
    LoopResult result;
    db::Transaction transaction(app);
    for (const QString &key : keys) {
        if (db::exec(app, update, {now, key}) == 1) {
            ++result.written;
            continue;
        }
        const auto row = db::rows(app, "SELECT M_TAX1, M_TAX2, M_TAX3, M_TAX4 FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                  {key});
        if (row.empty())
            continue;   // deleted meanwhile by another user
        Flags flags;
        for (int k = 0; k < 4; ++k)
            flags[size_t(k)] = row.front().at(k).toString().trimmed() == "T";
        flags[size_t(n - 1)] = SwitchOnValue(n, flags);
        result.refusedKey = key;
        result.message = RowRefusal(flags);
        break;
    }
    transaction.commit();
    return result;
}

} // namespace taxflags
