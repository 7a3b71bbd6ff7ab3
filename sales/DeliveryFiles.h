#pragma once
// The delivery order's files: lines read from a workbook, the lines written
// as a handheld file, and the comma-separated export of items, quantities
// and currency costs (by hand, and at posting for chosen customer types)
// with its upload to the FTP server of Setup.ini. No widget: the window
// calls these and shows what they return.
#include "DeliveryPacking.h"   // StoreCodeEmptyText, StoreBlockedText

#include "documents/ExcelDoc.h"
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class QObject;
class QThread;
class QWidget;
class TdmStkMain;

namespace sales {

class TdmSalesDocument;

extern const QString NoStockDataText;      // "Stock Inventory : No Data Found !"

// Codes become parts of file names through FileNameCode (dlg_DeliveryPrint.h).
// customer + "-D-" + reference number + "-" + store + extension (".CSV" by
// hand, ".csv" at posting).
QString DeliveryExportName(const QString &customer, const QString &refNo, const QString &storeFrom,
                           const QString &extension);
// customer + "#" + reference number + "#" + store + ".#DR"
QString DeliveryHandheldName(const QString &customer, const QString &refNo, const QString &store);

// The export's text: one line per document line in line order, code,
// quantity and currency cost ("#0.0000", always with a "."), each followed
// by ","; lines end with CR LF. Empty when the document has no lines.
QByteArray DeliveryExportText(db::Database stk, const QString &id);
// Writes the export into path whole or not at all; false (nothing written)
// when the document has no lines. files::FileError when it cannot be written.
bool WriteDeliveryExport(db::Database stk, const QString &id, const QString &path);

// ---- the upload ------------------------------------------------------------------

// Setup.ini [GENERAL] FTPSEND_SERVER, FTPSEND_USER, FTPSEND_PWD, FTPSEND_FOLDER
// (default "Ftp_DO\").
struct DeliveryFtpSettings {
    QString server, user, password;
    QString folder = QStringLiteral("Ftp_DO\\");
    int timeoutSeconds = 30;
    // Sending is tried only with a server, a user and a password.
    bool complete() const;
    static DeliveryFtpSettings FromSetupIni(const QString &setupIni);
};

struct SendResult {
    bool tried = false;   // false: the settings were incomplete, nothing was sent
    bool sent = false;
    QString message;      // the text shown; never holds the password
};
// "FTP Send Done !\r\n" + name
QString SendDoneText(const QString &name);
// "FTP Send Error !\r\n" + what went wrong
QString SendErrorText(const QString &why);

// Uploads the file into the remote folder ("\" read as "/", each folder
// made when missing) under its own name, in binary; waits for the end.
SendResult SendExportFileNow(const DeliveryFtpSettings &settings, const QString &localPath);
// The same off the calling thread: done(result) runs later on the thread
// of `context` (the application when null), unless context is gone. Null,
// without calling done, when the settings are incomplete.
QThread *SendExportFile(const DeliveryFtpSettings &settings, const QString &localPath,
                        const std::function<void(const SendResult &)> &done, QObject *context = nullptr);
// Shows the result of a send as an information or a warning.
void ShowSendResult(const SendResult &result);

// ---- the export ---------------------------------------------------------------------

// The posting's export settings (Setup.ini [GENERAL]).
struct PostingExportSettings {
    QString customerTypes = QStringLiteral("ERROR");   // POSTING_EXPORT_CUSTOMER_GROUP
    QString folder;                                    // POSTING_EXPORT_FOLDERNAME (the program folder)
    DeliveryFtpSettings ftp;
    static PostingExportSettings FromProgram();
};
// Whether the customer type is one of the comma list's (fields trimmed,
// blank fields ignored, case kept).
bool CustomerTypeListed(const QString &list, const QString &type);

// The export at posting: for a customer whose type is listed and an
// existing folder, the file folder/name.csv replaced by the posted lines
// and sent (its result shown when it comes). The path written; empty when
// nothing was written (a document without lines shows NoStockDataText
// unless quiet).
QString ExportPostedDelivery(db::Database app, db::Database stk, const QString &id,
                             const PostingExportSettings &settings, bool quiet = false);

// "Details+Curr.Total": the refusals (no customer, no lines), then the
// export into path and its send. chooseFile(proposed name) gives the path;
// an empty path stops with nothing written or sent. The path written.
QString ExportDeliveryByHand(TdmStkMain &dm, const QString &id, const QString &customerText,
                             const std::function<QString(const QString &proposedName)> &chooseFile,
                             const DeliveryFtpSettings &ftp);

// "Export Details To ...": the refusals, then the handheld file through the
// registered handheld dialogs. False when refused or not available.
bool ExportDeliveryToHandheld(TdmStkMain &dm, const QString &id, const QString &customerText, QWidget *parent);

// ---- "Excel In" ---------------------------------------------------------------------

// "Invalid Number !\r\n" + row text
QString BadNumberText(const QString &row);
// The rows (field 1 item code, 2 quantity, 3 price, blank for the
// customer's level price) written as lines of the held delivery in one
// transaction with the totals once: each line costed (the store's local
// cost when it uses one), priced, totalled and taxed as a typed line is.
// Codes no item has (within the user's item links) add nothing. A quantity
// or price that is not a number writes nothing and shows its message.
// progress(percent) after each row. The lines written; -1 when refused.
int ImportDeliveryWorkbook(TdmSalesDocument &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                           const std::function<void(int percent)> &progress = {});

} // namespace sales
