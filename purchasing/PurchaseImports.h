#pragma once
// The purchase order's workbook imports. Each runs in one transaction with
// the header changes it makes: a row that stops it (a figure or date that
// does not convert, an item already on the order) leaves the order as it
// was and the message names the row, so a corrected workbook can simply be
// imported again.
//  - ExcelIn: up to 14 columns per row (field 0 the row number), rows of one
//    item merged into one line, costs by the order-cost rule, header values
//    from the last row.
//  - ExcelInFourColumns: item, quantity, cost and W1 cost, through the data
//    module so the line rules run; an item already on the order stops it.
//  - PurchaseInfo: eleven columns read by the purchase-order workbook
//    reader (field 0 is column A), the header updated from the last row.
#include "documents/ExcelDoc.h"

#include <QDateTime>
#include <QString>
#include <vector>

class TdmPurchase;
class QWidget;

namespace purchasing {

extern const QString ReferenceNotFoundText;   // "Not Found !\r\nReference No. not exist."
extern const QString HoldOnlyText;            // "Edit Denied !\r\nOnly Hold document can edit."
extern const QString SupplierErrorText;       // "Supplier Error."

// The message of an import stopped at a row.
QString ImportStoppedText(int row, const QString &reason);

enum class ImportResult {
    Refused,   // a check refused the command (message shown)
    Empty,     // nothing to import
    Stopped,   // a row stopped it; the order is unchanged (message shown)
    Done,
};

// What the window shows that changes an import.
struct ImportOptions {
    bool showCurrency = false;   // the currency controls are shown (SHOW_CURRENCY_DELIVERY)
    QDateTime now;               // the header's S_UPDATE stamp; invalid: the current time
    // progress of the rows (row index, rows - 1), and its end
    std::function<void(int percent)> onProgress;
};

// The checks the three commands share before the reader opens; readOnly
// refusal first where the command has it.
bool ImportAllowed(TdmPurchase &dm, const QString &id, bool checkReadOnly);

ImportResult ExcelIn(TdmPurchase &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                     const ImportOptions &options = {});
ImportResult ExcelInFourColumns(TdmPurchase &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                                const ImportOptions &options = {});
ImportResult PurchaseInfo(TdmPurchase &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                          const ImportOptions &options = {});

// The purchase-order reader's lines of a workbook (.xlsx, .xls) or a comma
// file: n = the leading non-empty cells of row 1 (at most 20), then rows 1
// to 9999 up to the first whose column A is empty, each line its first n
// cells each followed by "," (a cell with a comma shown in quotes).
// files::FileError when the file cannot be read.
// At most GpoRowLimit rows are read; `unread` receives how many rows after
// them held data and were left out.
constexpr int GpoRowLimit = 9999;
QStringList ReadGpoLines(const QString &path, int *unread = nullptr);
// "Only the first 9999 rows were read; 90,002 rows were not imported."
QString RowsLeftUnreadMessage(int read, int unread);

// The purchase-order reader's rows: each cell of a line a field from 0.
std::vector<documents::ImportRow> GpoRowsFromLines(const QStringList &lines);
QString GpoField(const documents::ImportRow &row, int n);

// The commands as the purchase order window runs them: the checks, the
// reader shown modally, then the import. The window calls its IsSaved()
// first and refreshes its datasets afterwards.
ImportResult BtnExcel_InClick(TdmPurchase &dm, const QString &id, QWidget *parent);
ImportResult BitBtn1Click(TdmPurchase &dm, const QString &id, QWidget *parent);
ImportResult cxButton1Click(TdmPurchase &dm, const QString &id, QWidget *parent, bool showCurrency);

} // namespace purchasing
