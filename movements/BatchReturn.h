#pragma once
// The batch return: a workbook of return rows (store, supplier, remark,
// memo, item, quantity, unit cost, supplier invoice) checked whole, then
// every run of consecutive rows of one store and supplier raised as a held
// return through the return's data module and posted through the posting
// engine, quietly. A log of every step, which the dialog shows and saves.
#include "documents/DocumentPosting.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TdmMovement;

namespace movements {

extern const QString BatchCaption;          // "Batch Excel Import & Update"
extern const QString BatchCompletedText;    // "Batch Update Completed"
extern const QString BatchPostedMark;       // " <====== POSTED ======>"
extern const QString BatchPostingFailMark;  // " <====== POSTING FAIL ======>"

// The sheet's rows as text, row 1 (the headings) first: the active sheet of
// an .xlsx or .xls workbook (by content), or a comma-separated file (.csv).
// files::FileError naming the file when it cannot be read.
std::vector<QStringList> ReadBatchSheet(const QString &path);

// One checked row: field 0 ("1" starts a document, "0" continues one) and
// the eight columns, the item replaced by the item code it resolved to.
struct BatchLine {
    int sheetRow = 0;
    bool newDocument = false;
    QString store, supplier, remark, memo, plucode, qty, cost, invoice;
    // The data line as logged: the nine fields joined by "|".
    QString text() const;
};

struct BatchCheck {
    std::vector<BatchLine> lines;
    QStringList errorLines;   // "Row #" + row padded to 20, then the row's error texts
    bool failed() const { return !errorLines.isEmpty(); }
};
// The check phase over the sheet's rows (rows[0] the headings, not read);
// the data end before the first row whose column 1 is empty. Rows are
// grouped by consecutive runs of the same store and supplier, compared as a
// pair. Every text is checked against the column it is written to (the
// header's with stk given) and named when it is longer.
BatchCheck CheckBatchRows(db::Database sys, db::Database app, const std::vector<QStringList> &rows,
                          db::Database stk = {});

struct BatchSettings {
    bool lastPurchaseCost = false;   // ITEM_WITH_LPCOST_RETURN "T"
    bool useStoreAverage = true;     // BATCH_RETURN_USE_STORE_AVGCOST "1"
    bool showGstAll = false;         // SHOW_GST_ALL "T"
    documents::PostingSettings posting;   // quiet and without questions when run
    // From Setup.ini and the program's settings; BATCH_RETURN_USE_STORE_AVGCOST
    // is written as "1" when it is missing or empty.
    static BatchSettings FromProgram();
};

struct BatchOutcome {
    int documents = 0;
    int posted = 0;
    bool stopped = false;   // a quantity or cost that is not a number ended the run
    QString error;          // its message
};
// The insert phase: one held return per group, its lines through the data
// module in one write, then the posting; log gets each line of the log
// window (without its time), progress the percent done.
BatchOutcome RunBatchReturn(TdmMovement &doc, const std::vector<BatchLine> &lines, const BatchSettings &settings,
                            const std::function<void(const QString &)> &log,
                            const std::function<void(int)> &progress = {});

// "yyyy-mm-dd hh:mm:ss AMPM" of a log line.
QString BatchLogTime(const QDateTime &when);
// Saves the log window's lines to <program folder>/Log/MassReturn_Log/
// MassReturn_yyyymmddhhnn.txt and gives the file; the folder is made when
// missing, std::runtime_error "Cannot create " + folder when it cannot be.
QString SaveBatchLog(const QStringList &lines, const QDateTime &when);

} // namespace movements
