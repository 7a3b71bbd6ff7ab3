#pragma once
// Price presetting without a window: the figures of one task on one price
// row (pure), the conditions that choose the items and their rows, the run
// over the items with its price memos and item stamps, and the run log.
//
// A run is one transaction over the application and history databases. A
// price row whose write (or memo) fails is undone on its own (a savepoint)
// and logged; any other failure undoes the whole run, so the message that
// the database is rolled back is true.
#include "items/PriceMath.h"
#include "platform/db/Connection.h"
#include "platform/db/LostCommit.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariantList>
#include <functional>
#include <vector>

namespace pricepreset {

inline const QString NoLevelMessage = QStringLiteral("No Price Level !\r\nPlease define the price level.");
inline const QString DoneMessage = QStringLiteral("Price Presetting Done !");
inline const QString PriceFrom = QStringLiteral("Price Presetting");
inline const QString OfferFrom = QStringLiteral("Price Pressetting");
QString ConfirmMessage(int count);

enum Task { UnitPriceByPercent = 0, MarkUpMargin = 1, FixedUnitPrice = 2, OfferByPercent = 3, OfferByAmount = 4,
            FixedOfferPrice = 5 };
QString TaskCaption(int task);
// Offer tasks write the offer window.
inline bool IsOfferTask(int task) { return task >= OfferByPercent; }

struct Inputs {
    double pricePercent = 0, markUpPercent = 0, fixedPrice = 0;
    double discountPercent = 0, discountAmount = 0, fixedOffer = 0;
};

// The figures of one price row a task reads and writes.
struct Figures {
    double price = 0, profit = 0, markUp = 0, markDown = 0;
    double discPrice = 0, discAmt = 0, discPerc = 0;
};

// Profit against the cost has been set: mark-up and mark-down from it.
void DeriveMarkUps(Figures &row, double cost, const pricemath::Rounding &r);
// The new price against the row's offer: discount amount and percentage.
void DeriveDiscount(Figures &row, const pricemath::Rounding &r);
// The task's formulas on the row (tasks 4 and 5 leave a zero price alone).
void ApplyTask(int task, const Inputs &in, Figures &row, double cost, const pricemath::Rounding &r);

struct OfferWindow {
    bool dateActive = false, timeActive = false;
    QDate dateFrom, dateTo;
    QTime timeFrom = QTime(0, 0), timeTo = QTime(23, 59);
};

struct Range {
    bool filter = true;
    bool skuOnly = true;
    QString skuFrom, skuTo;
    QString brandFrom, brandTo, categoryFrom, categoryTo, groupFrom, groupTo, departmentFrom, departmentTo;
};

struct Settings {
    QString level;
    int task = OfferByPercent;
    Inputs inputs;
    OfferWindow window;
    Range range;
    bool stockLog = false;   // Setup.ini STOCK_LOG "T": the price memos
};

// A condition with its values bound (empty: every row).
struct Condition {
    QString sql;
    QVariantList values;
};
// Over MAS_STOCK (alias S): the range, and for task 1 a unit cost.
Condition ItemCondition(const Settings &s);
// Over MAS_STOCK_PRICE (alias P): the level's quantity-one row, priced for
// every task but 1 and 2.
Condition PriceCondition(const Settings &s);

// The codes of a look-up master ("MAS_BRAND", "MAS_CATEGORY", "MAS_GROUP",
// "MAS_DEPARTMENT", "MAS_PRICELEVEL") in code order, and the last item code.
QStringList MasterCodes(db::Database app, const QString &table);
QString LastItemCode(db::Database app);

// The items a run would change, in the run's order.
struct PreviewItem {
    QString plucode, desc, odesc, color, size;
};
std::vector<PreviewItem> PreviewItems(db::Database app, const Settings &s);
int CountItems(db::Database app, const Settings &s);

// The log head (lines 1 to 10) of a run that started at `start`.
QStringList LogHead(const Settings &s, const QDateTime &start);
// The item's line: code, ALU and the current price (0 without a row).
QString ItemLogLine(const QString &code, const QString &alu, double price);
// The run log's folder and its file for a run that ended at `end`.
QString LogFolder(const QString &appPath);
QString LogFileName(const QDateTime &end);

struct RunContext {
    db::Database app, his;
    pricemath::Rounding rounding;
    std::function<QDateTime()> now;   // the stamps of rows and items
};

// Each item as the run reaches it (done counted from 1).
using ItemShown = std::function<void(int done, const PreviewItem &item)>;

struct RunResult {
    QStringList log;        // head and item lines as the file gets them
    int items = 0;          // items stamped
    int rows = 0;           // price rows written
    int failedRows = 0;     // price rows skipped with "..ErrorEnd"
    QString error;          // non-empty: the run is not known to have gone through
    db::RunOutcome outcome; // what the run tells and logs
};

// The run: every item of the range gets its line and its stamp, its
// matching row the task. Never throws for a database error: a failed run
// says so in `error`, with nothing written.
RunResult Run(const RunContext &context, const Settings &s, const ItemShown &shown = {});

// Writes the log lines (CR LF) to the folder under the end time's name;
// returns the file. std::runtime_error when it cannot be written.
QString SaveLog(const QStringList &lines, const QString &folder, const QDateTime &end);

} // namespace pricepreset
