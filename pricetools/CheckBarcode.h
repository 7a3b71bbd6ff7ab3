#pragma once
// The multiple-barcode check without a window: the additional barcodes
// whose item is gone (no MAS_STOCK row has their item key), the batch list's
// lines, the log file the list is saved to, and the deletes.
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <vector>

namespace checkbarcode {

inline const QString UpdatedMessage = QStringLiteral("Updated !");
inline const QString DeleteQuestion = QStringLiteral("Are your sure want to delete?");
QString NotFoundMessage(const QString &barcode);   // "Record not found!" CR barcode

struct BarcodeRow {
    QString key, barcode;
    bool orphan = false;   // no item has the key
};
// Every additional barcode, each marked when its item is gone.
std::vector<BarcodeRow> ExamineBarcodes(db::Database app);

QString FoundLine(const QString &key, const QString &barcode);     // key|barcode|[Error found]
QString DeletedLine(const QString &key, const QString &barcode);   // key|barcode|Delete#
QString CountingText(int done, int of);                            // "counting k of n"

// AppPath/Data/Log/MB + hhmmss + ".txt" for a delete started at `at`.
QString LogFilePath(const QString &appPath, const QTime &at);

// Saves the list lines to the log file (std::runtime_error naming it when it
// cannot be written: nothing is deleted then), then deletes the row of each
// line's key and barcode (the parts before the first and the second "|") in
// one transaction: a database error undoes every delete. Gives the list's
// new lines. `deleted` is told each line as it goes.
QStringList DeleteListed(db::Database app, const QStringList &listLines, const QString &logPath,
                         const std::function<void(const QString &)> &deleted = {});

// Deletes one row of the table.
void DeleteBarcode(db::Database app, const QString &key, const QString &barcode);

} // namespace checkbarcode
