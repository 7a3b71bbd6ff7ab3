#pragma once
// The quantity push of a posted transfer into the marketplace store that
// received it: the transfer's lines in the work table "PDoxTbl.db" (SQLite,
// in the user's work folder), the marketplace's quantities of the same
// seller SKUs added, and each line's quantity sent to the marketplace.
// Widget-free: TdlgUpdatePriceQuantityParser shows it.
#include "MarketplaceClient.h"

#include "platform/db/Connection.h"
#include "platform/db/LocalDb.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace sales {

extern const QString PushWorkTableName;     // "PDoxTbl.db"
extern const QString UploadDoneText;        // "Upload done."
extern const QString RemarkSentPrefix;      // "UpdatePriceQuantityParser - "

struct PushRow {
    qint64 id = 0;
    QString sellerSku, skuCode, descr, remark1;
    double kivoQty = 0, lazadaQty = 0, total = 0;
};

struct PushDownload {
    bool found = false;   // the products answer arrived
    QString error;        // the message to show; empty when none
};

struct PushUpload {
    int sent = 0;         // rows whose request succeeded
    int notSent = 0;      // rows whose request failed: left unstamped
    QString message;      // "Upload done." and, when rows failed, how many
};

class MarketplacePush {
public:
    // AppPath/Data/Log/Lazada/<user>/, made when missing; std::runtime_error
    // "Cannot create " + folder when it cannot be.
    static QString PrepareFolder(const QString &appPath, const QString &user);
    // Creates the work table in the folder (a table left from before is
    // emptied first).
    explicit MarketplacePush(const QString &folder);
    ~MarketplacePush();

    const QString &folder() const { return m_folder; }
    db::LocalDatabase &database() { return *m_db; }

    // One row per line of the transfer in line order; Sign times the
    // quantity, shown as a whole number.
    void FillFromTransfer(db::Database app, db::Database stk, const QString &transferId, int sign);
    std::vector<PushRow> Rows();

    // "> Download": the marketplace's quantities of the seller SKUs.
    PushDownload Download(MarketplaceClient &client);
    // The products answer: the first row of each seller SKU takes the
    // quantity. An error (a quantity that is no whole number) ends it; rows
    // updated before stay. The file is deleted.
    QString ImportProducts(const QString &answerPath);
    // "< Upload": sends every row not yet sent; a row is stamped only when
    // its request succeeded, a row sent before has its stamp renewed.
    PushUpload Upload(MarketplaceClient &client, const QDateTime &now);
    // "Re-Send": every row is sent again at the next upload.
    void ReSend();

    // Deletes every file of the work folder (the dialog closes the table first).
    static void DeleteWorkFiles(const QString &folder);

private:
    QString m_folder;
    std::unique_ptr<db::LocalDatabase> m_db;
};

// "File not found.\n\r" + folder + "\data_export_getProducts.csv"
QString ProductsFileNotFoundText(const QString &folder);

} // namespace sales
