/*
 * Keeps a list of invoice prefixes in MAS_SETTINGS. The list is read into memory, grown there one
 * entry at a time, and written back as a whole; until ApplyInvoicePrefixes runs, additions exist
 * only in the caller's list.
 */
#include "InvoicePrefixes.h"

#include "platform/db/Sql.h"

namespace purchasing {

const QString PrefixFoundText = QStringLiteral("PREFIX found.");

namespace {
const QString Section = QStringLiteral("Purchase");
const QString KeyName = QStringLiteral("Invoice Prefix");
} // namespace

QStringList ReadInvoicePrefixes(db::Database app)
{
    QStringList prefixes;
    for (const db::Row &row : db::rows(app,
                                       "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = ? AND M_KEYNAME LIKE ?"
                                       " ORDER BY M_KEYVALUE",
                                       {Section, KeyName + "%"}))
        prefixes << row.at(0).toString();
    return prefixes;
}

QString AddInvoicePrefix(QStringList &list, const QString &text)
{
    const QString prefix = text.trimmed();
    if (prefix.isEmpty())
        return QString();
    // The comparison is case-sensitive, so "inv" can stand beside "INV".
    if (list.contains(prefix))
        return PrefixFoundText;
    list << prefix;
    return QString();
}

QStringList ApplyInvoicePrefixes(db::Database app, const QStringList &list)
{
    QStringList log;
    if (list.isEmpty())
        return log;
    db::Transaction tx(app);
    log << "Delete From MAS_SETTINGS Where M_SECTION='" + Section + "' AND M_KEYNAME Like '" + KeyName + "%'";
    // Old rows go first because the keys are positions: saving three prefixes over five would
    // otherwise leave the rows ending in 3 and 4 behind.
    db::exec(app, "DELETE FROM MAS_SETTINGS WHERE M_SECTION = ? AND M_KEYNAME LIKE ?", {Section, KeyName + "%"});
    for (int i = 0; i < list.size(); ++i) {
        // Positions count from 0, so the first key is "Invoice Prefix0".
        const QString key = KeyName + QString::number(i);
        // This text is only for the log; the statement that runs binds its values.
        log << "INSERT INTO MAS_SETTINGS (M_SECTION,M_KEYNAME,M_KEYVALUE) VALUES ('" + Section + "','" + key + "','" +
                   list.at(i) + "')";
        db::exec(app, "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES (?, ?, ?)",
                 {Section, key, list.at(i)});
    }
    tx.commit();
    return log;
}

} // namespace purchasing
