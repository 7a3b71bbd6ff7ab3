#pragma once
// Price from average cost without a window: the work table of newly bought
// quantities and costs (a local table in the user's own work folder), the
// stock on hand from the balances, the blended average cost, the export of
// the review and the hand-over to the item tools' price import.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class LocalDatabase;
}
namespace priceimport {
struct WorkRow;
}

namespace avgcost {

inline const QString ErrorDesc = QStringLiteral("*Error*");
inline const QString HandOverHeader = QStringLiteral("CODE,PRICE,LEVEL");
inline const QString DefaultLevel = QStringLiteral("W1");
QString ExportDoneMessage(const QString &file);
QString CountText(int count);   // "Count = n"

// (new cost x new qty + cost on hand x qty on hand) / (qty on hand + new qty);
// the new cost when the quantities sum to 0 (no average to take).
double CalcAvgCost(double newQty, double newCost, double lastQty, double lastCost);

struct Row {
    qint64 id = 0;
    QDate changeDate;
    QString skuCode, desc, linkCode;
    double newQty = 0, newCost = 0, lastQty = 0, lastCost = 0, avgCost = 0;
    bool isError() const { return desc == ErrorDesc; }
};

class WorkTable {
public:
    // AppPath/Data/LOG/PriceFromAvgCost/<user>/, emptied; std::runtime_error
    // "Cannot create " + folder when it cannot be made.
    static QString PrepareFolder(const QString &appPath, const QString &user);
    // A new, empty work table in the folder.
    explicit WorkTable(const QString &folder);
    ~WorkTable();

    // Reads the file's lines (the first is the header) into the table, which
    // is emptied first. A code that is already in the table adds its quantity
    // to that row when `appendDuplicates`, else the line is ignored; a code
    // that is no item becomes an error row. A quantity or cost that is not a
    // number stops the reading (std::runtime_error); rows before it stay.
    // Returns the number of rows.
    int ReadLines(db::Database app, const QStringList &lines, bool appendDuplicates,
                  const std::function<void(int line, int count)> &progress = {});
    // Quantity and average cost on hand from the balances of one store (or of
    // every store when empty), averages recomputed.
    void LoadOnHand(db::Database stk, const QString &store);

    std::vector<Row> Rows(bool errorsOnly) const;
    int Count(bool errorsOnly) const;
    void Delete(qint64 id);

    // The view as comma-separated text, captions first; fields with a comma,
    // quote or line break quoted.
    void ExportCsv(const QString &file, bool errorsOnly) const;
    // "CODE,PRICE,LEVEL" and one line per row of the view that is no error.
    QStringList HandOverLines(bool errorsOnly, const QString &level) const;

private:
    void write(Row &row);
    std::unique_ptr<db::LocalDatabase> m_db;
};

// The stores' codes in code order (system database).
QStringList StoreCodes(db::Database sys);

// The import rows of the hand-over lines (after the header): the item whose
// key is code-code gives its warehouse cost, else the row gets "SKU Not
// Found". Blank lines are skipped.
std::vector<priceimport::WorkRow> StagingRows(db::Database app, const QStringList &lines,
                                              const std::function<void(int percent)> &progress = {});

} // namespace avgcost
