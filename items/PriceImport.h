#pragma once
// The price-level import and the store-shelf import from comma-separated
// files, without a window.
//
// Price levels go in two steps: the file's lines become rows of a local work
// table (SQLite, in the user's own work folder, so two users' rows never
// meet), each marked with the reason it cannot be written; the preview shows
// them and its OK hands the passing rows to WritePrices. Every write of one
// user action runs in one transaction: a failure leaves nothing written.
#include "items/PriceMath.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class LocalDatabase;
}

namespace priceimport {

inline const QString SkuNotFound = QStringLiteral("SKU Not Found");
inline const QString ImportDoneMessage = QStringLiteral("Import Done!");
inline const QString ShelfDoneMessage = QStringLiteral("Excel In Done !");
inline const QString RightDeniedMessage = QStringLiteral("Access Denied !");
inline const QString PriceFrom = QStringLiteral("Excel+ PriceLevel");
inline const QString CostFrom = QStringLiteral("Excel_Import");

// ---- the file -----------------------------------------------------------------------

// The lines of a text file (UTF-8, a byte-order mark dropped, LF or CR LF).
// std::runtime_error naming the file when it cannot be read.
QStringList ReadLines(const QString &path);
// Field n (from 0) of a comma-separated line; empty past the last. A field
// in double quotes keeps its commas, and "" inside it stands for one quote.
QString Field(const QString &line, int n);

// ---- the work table -----------------------------------------------------------------

struct WorkRow {
    qint64 id = 0;
    QString plucode, desc, shortDesc, barcode;
    double unitCost = 0;
    QString group, department, category, brand;
    double price = 0;
    QString level, type, uom, supplier;
    QString log;   // empty: the row passes
};

enum class Filter { All, Pass, Error };

class WorkTable {
public:
    // The user's work folder: AppPath/Log/Temp/Stock/<user>/, made with its
    // parents; std::runtime_error "Unable Create Directory\n\r\n\r" + folder
    // when it cannot be.
    static QString Folder(const QString &appPath, const QString &user);
    // A new, empty work table in the folder (an old one is deleted).
    static std::unique_ptr<WorkTable> Create(const QString &folder);
    // The work table the last run left in the folder.
    static std::unique_ptr<WorkTable> Open(const QString &folder);
    ~WorkTable();

    void Append(const std::vector<WorkRow> &rows);   // all or none
    std::vector<WorkRow> Rows(Filter filter) const;
    int Count(Filter filter) const;
    QString path() const;

private:
    explicit WorkTable(const QString &file);
    std::unique_ptr<db::LocalDatabase> m_db;
};

// Each caller's progress: the number done of the total.
using Progress = std::function<void(int done, int total)>;

// Fills the work table from the file's lines; the first line is a header and
// is never read, blank lines are skipped. The row's cost is the item's unit
// cost, or its warehouse cost (M_LOCALCOST) when the level's cost kind is not
// "U"; a code that is not an item whose link code equals its code gets
// "SKU Not Found". A price that is not a number stops the load with the
// conversion error; the rows before it stay in the table. Returns the rows.
int LoadPriceLines(db::Database app, const QStringList &lines, WorkTable &work, const Progress &progress = {});

// ---- the writer -----------------------------------------------------------------------

enum class Kind { Price, Warehouse };   // "PRICE", "WPRICE"

struct WriterContext {
    db::Database app, his;
    QString user;
    QDateTime now;
    // The item window's "Incl. VAT/GST" box ticked while profit is measured
    // without tax, and the rate in its tax box: taxable items' profit is then
    // measured against the price without the tax.
    bool pricesInclTax = false;
    double taxRate = 0;
    pricemath::Rounding rounding;
};

// The status line of a row while it is written.
QString StatusLine(const WorkRow &row);

// Writes the passing rows (rows with a message are skipped) into the items'
// (level, 1, 1) price rows, stamps the items and logs changed prices; kind
// Warehouse also makes the price the item's unit cost and logs it. One
// transaction over the application and history databases: on a database
// error nothing is written and the error is thrown. Returns the rows written.
using RowShown = std::function<void(int done, int total, const WorkRow &row)>;
int WritePrices(const WriterContext &context, Kind kind, const std::vector<WorkRow> &rows,
                const RowShown &shown = {});

// ---- store shelves ----------------------------------------------------------------------

// Writes each line's shelf (store, shelf, item code / ALU / barcode) after
// the header line into MAS_STOCK_SHELF, in one transaction; a line whose code
// names no item is skipped. `shown` receives each statement as a text.
// Returns the rows written.
int ImportShelves(db::Database app, const QStringList &lines, const QDateTime &now,
                  const std::function<void(const QString &)> &shown = {});

} // namespace priceimport
