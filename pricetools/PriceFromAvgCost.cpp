/*
 * Blends newly bought quantities and costs with the stock on hand into an average cost per item,
 * and hands that cost on as a price. A WorkTable keeps the rows in a local database file:
 * ReadLines fills it, LoadOnHand adds the on-hand figures, and the export and the hand-over read
 * it back through Rows. Each insert or update of a row goes through write, which refigures the
 * average first, so the stored average fits the stored figures. StagingRows then turns hand-over
 * lines into rows for the price import.
 */
#include "pricetools/PriceFromAvgCost.h"
#include "shell/NumberBounds.h"

#include "items/PriceImport.h"
#include "platform/os/Paths.h"
#include "platform/db/Field.h"
#include "platform/db/LocalDb.h"
#include "platform/db/Sql.h"
#include "shell/uni_Common.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <cmath>
#include <stdexcept>

namespace avgcost {

QString ExportDoneMessage(const QString &file)
{
    return "Excel Out to CSV done.\r" + file;
}

QString CountText(int count)
{
    return "Count = " + QString::number(count);
}

// Weighted by quantity: 10 new at 5.00 and 30 on hand at 3.00 give (50 + 90) / 40 = 3.50. A
// negative balance can cancel the new quantity, as 5 and -5 do; the check then avoids a division
// by zero.
double CalcAvgCost(double newQty, double newCost, double lastQty, double lastCost)
{
    const double qty = lastQty + newQty;
    if (qty == 0)
        return newCost;
    return (newCost * newQty + lastCost * lastQty) / qty;
}

QString WorkTable::PrepareFolder(const QString &appPath, const QString &user)
{
    const QString folder = QDir::cleanPath(appPath + "/Data/LOG/PriceFromAvgCost/" + os::safeName(user)) + "/";
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    // mkpath also succeeds when the folder already exists, so older files may be in it. Emptying
    // it has to come before a WorkTable opens its file there.
    DeleteFolderFiles(folder);
    return folder;
}

WorkTable::WorkTable(const QString &folder)
{
    const QString path = QDir(folder).filePath("PriceTbl.db");
    // The table is created without IF NOT EXISTS, so a file left from before would make that
    // statement fail.
    QFile::remove(path);
    m_db = std::make_unique<db::LocalDatabase>(path);
    m_db->exec("CREATE TABLE PRICETBL (ID INTEGER PRIMARY KEY AUTOINCREMENT, CHANGEDATE TEXT, SKUCODE VARCHAR(20), "
               "DESCR VARCHAR(40), ATTR VARCHAR(10), SIXE VARCHAR(10), LINKCODE VARCHAR(40), BARCODE VARCHAR(40), "
               "ALU VARCHAR(40), NQTY REAL, NCOST REAL, LQTY REAL, LCOST REAL, CALC_AVGCOST REAL)");
    m_db->exec("CREATE INDEX BYNAME ON PRICETBL (SKUCODE)");
}

// Defined here because the header only forward-declares db::LocalDatabase, and the unique_ptr
// needs the whole type to destroy it.
WorkTable::~WorkTable() = default;

// A row with id 0 is new: it is inserted and receives its id, so passing the same object again
// updates it instead of adding a second row. The average is set in the caller's row as well.
void WorkTable::write(Row &row)
{
    row.avgCost = CalcAvgCost(row.newQty, row.newCost, row.lastQty, row.lastCost);
    const QVariantList values{row.changeDate.toString(Qt::ISODate), row.skuCode, row.desc, row.linkCode,
                              row.newQty, row.newCost, row.lastQty, row.lastCost, row.avgCost};
    if (row.id == 0) {
        m_db->exec("INSERT INTO PRICETBL (CHANGEDATE, SKUCODE, DESCR, LINKCODE, NQTY, NCOST, LQTY, LCOST, "
                   "CALC_AVGCOST) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   values);
        row.id = m_db->lastInsertId();
    } else {
        m_db->exec("UPDATE PRICETBL SET CHANGEDATE = ?, SKUCODE = ?, DESCR = ?, LINKCODE = ?, NQTY = ?, NCOST = ?, "
                   "LQTY = ?, LCOST = ?, CALC_AVGCOST = ? WHERE ID = ?",
                   QVariantList(values) << row.id);
    }
}

int WorkTable::ReadLines(db::Database app, const QStringList &lines, bool appendDuplicates,
                         const std::function<void(int, int)> &progress)
{
    m_db->exec("DELETE FROM PRICETBL");
    // Only codes that are items are entered. An unknown code is not, so it gets an error row each
    // time it occurs in the file.
    QHash<QString, Row> found;   // the item rows by code, to add duplicates to
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const QString code = GetField(line, ",", 0);
        const auto item = db::rows(app, "SELECT FIRST 1 M_DESC, M_LINKCODE FROM MAS_STOCK WHERE M_PLUCODE = ? "
                                        "ORDER BY M_PLULINKID",
                                   {code});
        if (!item.empty() && found.contains(code)) {
            if (appendDuplicates) {
                Row &row = found[code];
                // Lines "A,5,2" and "A,3,2" leave A at quantity 8. The reference changes the copy
                // in found too, so a third line adds to 8 and not to 5.
                row.newQty += numbers::fromFile(GetField(line, ",", 1), bounds::Quantity(), QStringLiteral("Quantity"), i + 1);
                write(row);
            }
        } else {
            Row row;
            row.changeDate = QDate::currentDate();
            row.skuCode = code;
            // An unknown code takes itself as link code and the error text as description; isError
            // and the errors-only queries know the row by that text alone.
            row.desc = item.empty() ? ErrorDesc : item.front().at(0).toString();
            row.linkCode = item.empty() ? code : item.front().at(1).toString();
            row.newQty = numbers::fromFile(GetField(line, ",", 1), bounds::Quantity(), QStringLiteral("Quantity"), i + 1);
            row.newCost = numbers::fromFile(GetField(line, ",", 2), bounds::Cost(), QStringLiteral("Cost"), i + 1);
            // Written before it goes into found, so the copy kept there carries the new id;
            // otherwise the next duplicate would insert a second row.
            write(row);
            if (!item.empty())
                found.insert(code, row);
        }
        if (progress)
            progress(i + 1, int(lines.size()));
    }
    return Count(false);
}

// Reads the balances in one grouped query and looks each row up by link code, instead of asking
// once per row. Rows without a balance are left as they are; write refigures the average of the
// others.
void WorkTable::LoadOnHand(db::Database stk, const QString &store)
{
    QHash<QString, std::pair<double, double>> onHand;   // link code -> (average cost, balance)
    const auto summary =
        store.isEmpty()
            ? db::rows(stk, "SELECT S_LINKCODE, AVG(S_AVGCOST), SUM(S_BALANCE) FROM STK_MOVEMENT GROUP BY S_LINKCODE")
            : db::rows(stk,
                       "SELECT S_LINKCODE, AVG(S_AVGCOST), SUM(S_BALANCE) FROM STK_MOVEMENT WHERE S_STORE = ? "
                       "GROUP BY S_LINKCODE",
                       {store});
    for (const db::Row &r : summary)
        onHand.insert(r.at(0).toString(), {r.at(1).toDouble(), r.at(2).toDouble()});
    for (Row row : Rows(false)) {
        const auto it = onHand.constFind(row.linkCode);
        if (it == onHand.constEnd())
            continue;
        row.lastCost = it->first;
        row.lastQty = it->second;
        write(row);
    }
}

// Ordering by ID gives the rows in the order they were inserted, so exports follow the file read.
// Columns are fetched by position and must keep the order of the select list.
std::vector<Row> WorkTable::Rows(bool errorsOnly) const
{
    std::vector<Row> rows;
    const QString sql = "SELECT ID, CHANGEDATE, SKUCODE, DESCR, LINKCODE, NQTY, NCOST, LQTY, LCOST, CALC_AVGCOST "
                        "FROM PRICETBL"
                        + QString(errorsOnly ? " WHERE DESCR = ?" : "") + " ORDER BY ID";
    for (const auto &r : m_db->rows(sql, errorsOnly ? QVariantList{ErrorDesc} : QVariantList{})) {
        Row row;
        row.id = r.at(0).toLongLong();
        row.changeDate = QDate::fromString(r.at(1).toString(), Qt::ISODate);
        row.skuCode = r.at(2).toString();
        row.desc = r.at(3).toString();
        row.linkCode = r.at(4).toString();
        row.newQty = r.at(5).toDouble();
        row.newCost = r.at(6).toDouble();
        row.lastQty = r.at(7).toDouble();
        row.lastCost = r.at(8).toDouble();
        row.avgCost = r.at(9).toDouble();
        rows.push_back(row);
    }
    return rows;
}

int WorkTable::Count(bool errorsOnly) const
{
    return errorsOnly ? m_db->scalar("SELECT COUNT(*) FROM PRICETBL WHERE DESCR = ?", {ErrorDesc}).toInt()
                      : m_db->scalar("SELECT COUNT(*) FROM PRICETBL").toInt();
}

void WorkTable::Delete(qint64 id)
{
    m_db->exec("DELETE FROM PRICETBL WHERE ID = ?", {id});
}

void WorkTable::ExportCsv(const QString &file, bool errorsOnly) const
{
    QStringList lines{"Date,Sku Code,Description,NewQty,NewCost,LastQty,LastCost,Calc.AvgCost"};
    for (const Row &r : Rows(errorsOnly)) {
        const QStringList fields{r.changeDate.toString("dd/MM/yyyy"), r.skuCode, r.desc,
                                 db::formatFloat("#0", r.newQty), db::formatFloat("#0.00", r.newCost),
                                 db::formatFloat("#0", r.lastQty), db::formatFloat("#0.00", r.lastCost),
                                 db::formatFloat("#0.00", r.avgCost)};
        QStringList quoted;
        for (const QString &f : fields)
            quoted << CsvField(f);
        lines << quoted.join(',');
    }
    QFile out(file);
    // marked UTF-8, so a spreadsheet program opens accented names as written
    const QByteArray text = QByteArrayLiteral("\xEF\xBB\xBF") + (lines.join("\r\n") + "\r\n").toUtf8();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
        throw std::runtime_error(("Cannot write " + file).toStdString());
}

// Error rows have no item to price and are left out even when errorsOnly asks for nothing else;
// the result is then the header alone.
QStringList WorkTable::HandOverLines(bool errorsOnly, const QString &level) const
{
    QStringList lines{HandOverHeader};
    for (const Row &r : Rows(errorsOnly))
        if (!r.isError())
            lines << r.skuCode + "," + db::formatFloat("#0.00", r.avgCost) + "," + level;
    return lines;
}

QStringList StoreCodes(db::Database sys)
{
    QStringList codes;
    for (const db::Row &r : db::rows(sys, "SELECT M_CODE FROM MAS_STORE ORDER BY M_CODE"))
        codes << r.at(0).toString().trimmed();
    return codes;
}

// The first line is taken as the header and passed over, as HandOverLines puts it there. A refused
// price ends the call with an exception, so no rows are returned.
std::vector<priceimport::WorkRow> StagingRows(db::Database app, const QStringList &lines,
                                              const std::function<void(int)> &progress)
{
    // The warehouse costs of the items named, read in one pass.
    QHash<QString, double> localCost;
    for (const db::Row &r : db::rows(app, "SELECT M_PLULINKID, M_LOCALCOST FROM MAS_STOCK"))
        localCost.insert(r.at(0).toString(), r.at(1).toDouble());
    std::vector<priceimport::WorkRow> rows;
    // The header is not counted: four lines report 33, 67 and 100 percent. With the header alone
    // the loop does not run, so a count of 0 is never divided by.
    const int count = int(lines.size()) - 1;
    for (int c = 1; c < lines.size(); ++c) {
        if (progress)
            progress(int(std::lround(double(c) / count * 100.0)));
        const QString &line = lines[c];
        if (line.trimmed().isEmpty())
            continue;
        priceimport::WorkRow row;
        row.plucode = GetField(line, ",", 0);
        row.barcode = row.plucode;
        row.price = numbers::fromFile(GetField(line, ",", 1), bounds::Price(), QStringLiteral("Price"), c + 1);
        row.level = GetField(line, ",", 2);
        // Code "A1" looks up the key "A1-A1". An item not found is still returned, carrying the
        // log text and no cost from here.
        const auto it = localCost.constFind(row.plucode + "-" + row.plucode);
        if (it != localCost.constEnd())
            row.unitCost = *it;
        else
            row.log = priceimport::SkuNotFound;
        rows.push_back(row);
    }
    return rows;
}

} // namespace avgcost
