/*
 * Resolves a typed code against the server's stock master, keeps typed rows in a local SQLite
 * table and exports them as comma-separated text. Rows pass from PDoxTbl through HandOverRows,
 * which drops those without an item code, to WriteHandOverFile, which formats them with
 * HandOverLine. Opening the work file makes no table, so Create has to come before RowCount,
 * DeleteAll or HandOverRows. The work file goes when its AllCodeWorkTable object does; the
 * exported file is separate and stays.
 */
#include "AllCodeEntry.h"

#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/os/Paths.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace receiving {

const QString CodeNotFoundText = QStringLiteral("CODE not found");
const QString SaveTheItemText = QStringLiteral("Please SAVE the item.");
const QString DeleteAllQuestion = QStringLiteral("Are you sure want to DELETE [ALL]?");
const QString UnitCostKind = QStringLiteral("UNITCOST");
const QString LocalCostKind = QStringLiteral("LOCALCOST");

std::optional<AnyCodeItem> FindItemByAnyCode(db::Database app, const QString &code, const documents::ItemLinks &links)
{
    const QString typed = code.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    QStringList conditions;
    // The two CAST placeholders stand first in the statement, so the typed code is listed twice
    // before the link condition adds its values for the WHERE part. Positional binding needs the
    // same order in both.
    QVariantList values{typed, typed};
    documents::AddItemLinkCondition(links, conditions, values);
    const QString restriction = conditions.isEmpty() ? QString() : " WHERE " + conditions.join(" AND ");
    // K yields a single search key Q: the item key of a matching extra barcode, otherwise the
    // typed text itself. An extra barcode therefore wins over an item whose own code is the same
    // text. Where several items match, ORDER BY makes FIRST 1 pick the same one on each run.
    const std::vector<db::Row> found = db::rows(
        app,
        "SELECT FIRST 1 S.M_PLUCODE, S.M_PLULINKID, S.M_DESC, S.M_BARCODE, S.M_ALU, S.M_ACTIVE, S.M_UNITCOST,"
        " S.M_LOCALCOST"
        " FROM (SELECT COALESCE((SELECT FIRST 1 B.M_PLULINKID FROM MAS_STOCK_BARCODE B"
        "                        WHERE B.M_BARCODE = CAST(? AS VARCHAR(60))),"
        "                       CAST(? AS VARCHAR(60))) AS Q FROM RDB$DATABASE) K"
        " JOIN MAS_STOCK S ON S.M_PLUCODE = K.Q OR S.M_ALU = K.Q OR S.M_BARCODE = K.Q OR S.M_PLULINKID = K.Q" +
            restriction + " ORDER BY S.M_PLUCODE, S.M_LINKCODE",
        values);
    if (found.empty())
        return std::nullopt;
    const db::Row &r = found.front();
    AnyCodeItem item;
    item.plucode = r.at(0).toString().trimmed();
    item.plulinkid = r.at(1).toString().trimmed();
    item.desc = r.at(2).toString().trimmed();
    item.barcode = r.at(3).toString().trimmed();
    item.alu = r.at(4).toString().trimmed();
    // A blank flag counts as active; "F" alone makes an item inactive.
    item.active = r.at(5).toString().trimmed() != "F";
    item.unitCost = r.at(6).toDouble();
    item.localCost = r.at(7).toDouble();
    return item;
}

// ---- the work table ----------------------------------------------------------------------

QString AllCodeWorkTable::FileOf(const QString &folder, const QString &userCode)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    return QDir(folder).filePath("EntrPlu-" + userCode.trimmed() + ".db");
}

AllCodeWorkTable::AllCodeWorkTable(const QString &file)
    : m_file(file), m_db(std::make_unique<db::LocalDatabase>(file))
{
}

AllCodeWorkTable::~AllCodeWorkTable()
{
    // Closed by hand because members are destroyed only after this body has run, and Windows does
    // not delete a file that is still open.
    m_db.reset();
    // the table's own files only: the folder holds other screens' files too
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(m_file + suffix);
}

QStringList AllCodeWorkTable::Create()
{
    QStringList errors;
    for (const QString &statement :
         {QStringLiteral("CREATE TABLE PDoxTbl (ID INTEGER PRIMARY KEY AUTOINCREMENT, ENTERCODE CHAR(20),"
                         " DESCR CHAR(40), PLUCODE CHAR(20), BARCODE CHAR(40), ALU CHAR(20), QTY FLOAT, COST FLOAT,"
                         " PRICE FLOAT, PLULINKID CHAR(60))"),
          QStringLiteral("CREATE INDEX ByDESCR ON PDoxTbl (DESCR)")}) {
        // Caught per statement, so a failed CREATE TABLE still lets the index be tried. With both
        // left from an earlier run the list holds two texts, and the old rows stay until
        // DeleteAll.
        try {
            m_db->exec(statement);
        } catch (const db::DbError &e) {
            errors << e.text();
        }
    }
    return errors;
}

int AllCodeWorkTable::RowCount()
{
    return m_db->scalar("SELECT COUNT(*) FROM PDoxTbl").toInt();
}

void AllCodeWorkTable::DeleteAll()
{
    m_db->exec("DELETE FROM PDoxTbl");
}

// ---- the hand-over file ------------------------------------------------------------------

QString HandOverLine(const HandOverRow &row)
{
    // whole units, halves to the even number
    const double qty = std::nearbyint(row.qty);
    // For code A1, quantity 2.5, cost 3 and key K9 the line is "0,A1,2,3.00,K9,"; a quantity of
    // 3.5 would give 4.
    return "0," + row.plucode.trimmed() + "," + QString::number(qint64(qty)) + "," +
           db::formatFloat("#0.00", row.cost) + "," + row.plulinkid.trimmed() + ",";
}

QString HandOverFileOf(const QString &userCode)
{
    return os::joinPath(os::joinPath(AppPath, "Data"), userCode.trimmed() + "_EntrPlu.txt");
}

std::vector<HandOverRow> HandOverRows(AllCodeWorkTable &table)
{
    std::vector<HandOverRow> rows;
    for (const QVariantList &r :
         table.database().rows("SELECT PLUCODE, QTY, COST, PLULINKID FROM PDoxTbl ORDER BY ID")) {
        const QString plucode = r.at(0).toString().trimmed();
        if (plucode.isEmpty())
            continue;   // an inactive or unknown code
        rows.push_back({plucode, r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toString().trimmed()});
    }
    return rows;
}

int WriteHandOverFile(const QString &path, const std::vector<HandOverRow> &rows)
{
    // Removed before the empty check, so an entry without rows leaves no file behind.
    // ItemEntryScreenAllCode1Click takes a missing file as nothing to import.
    QFile::remove(path);
    if (rows.empty())
        return 0;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader does not
    // meet a half-written list.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error(("Cannot create " + QDir::toNativeSeparators(path)).toStdString());
    for (const HandOverRow &row : rows)
        file.write((HandOverLine(row) + "\n").toUtf8());
    // A failed write is remembered and makes commit fail, which is why the single writes above are
    // not checked.
    if (!file.commit())
        throw std::runtime_error(("Cannot create " + QDir::toNativeSeparators(path)).toStdString());
    return int(rows.size());
}

} // namespace receiving
