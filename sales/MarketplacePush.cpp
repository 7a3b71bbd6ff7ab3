/*
 * Holds the quantities of one posted transfer in a local SQLite table and carries them to the
 * marketplace. The constructor makes or empties the table, FillFromTransfer adds the transfer's
 * lines, Download fetches the marketplace's answer and hands it to ImportProducts, and Upload
 * sends the total of each unstamped line. Lines must be filled before an import can match them,
 * and imported before an upload if the totals are to include the marketplace's own quantities.
 * REMARK1 carries the sent state from one upload to the next, and ReSend blanks it.
 */
#include "MarketplacePush.h"
#include "platform/numbers/Numbers.h"

#include "platform/os/Paths.h"
#include "platform/db/Sql.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <stdexcept>

namespace sales {

const QString PushWorkTableName = QStringLiteral("PDoxTbl.db");
const QString UploadDoneText = QStringLiteral("Upload done.");
const QString RemarkSentPrefix = QStringLiteral("UpdatePriceQuantityParser - ");

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, so a transfer counted with either
// sign rounds to the same size.
qint64 whole(double v) { return qint64(std::llround(v)); }

// A whole number as the answer gives it; std::runtime_error otherwise.
qint64 wholeNumber(const QString &value)
{
    bool ok = false;
    const qint64 n = numbers::readWhole(value, &ok, -qint64(numbers::LargestNumber), qint64(numbers::LargestNumber));
    if (!ok)
        throw std::runtime_error(("'" + value.trimmed() + "' is not a valid integer value").toStdString());
    return n;
}

} // namespace

QString ProductsFileNotFoundText(const QString &folder)
{
    return "File not found.\n\r" + folder + "\\" + ProductsAnswerFile;
}

QString MarketplacePush::PrepareFolder(const QString &appPath, const QString &user)
{
    // cleanPath drops a trailing slash, so the one the callers rely on is added after it.
    const QString folder = QDir::cleanPath(appPath + "/Data/Log/Lazada/" + os::safeName(user)) + "/";
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    return folder;
}

MarketplacePush::MarketplacePush(const QString &folder) : m_folder(folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    m_db = std::make_unique<db::LocalDatabase>(QDir(folder).filePath(PushWorkTableName));
    m_db->exec("CREATE TABLE IF NOT EXISTS PDOXTBL (ID INTEGER PRIMARY KEY AUTOINCREMENT, SELLERSKU VARCHAR(40),"
               " SKUCODE VARCHAR(40), DESCR VARCHAR(40), REMARK1 VARCHAR(40), KIVOQTY REAL, LAZADAQTY REAL,"
               " TOTAL REAL)");
    m_db->exec("CREATE INDEX IF NOT EXISTS BySellerSKU ON PDOXTBL (SELLERSKU)");
    // each opening starts from an empty table
    m_db->exec("DELETE FROM PDOXTBL");
}

MarketplacePush::~MarketplacePush() = default;

void MarketplacePush::FillFromTransfer(db::Database app, db::Database stk, const QString &transferId, int sign)
{
    std::vector<QVariantList> rows;
    // Keeps each description already looked up, so a code that stands on several lines costs one
    // query against the item master.
    std::map<QString, QString> descriptions;
    for (const db::Row &r :
         db::rows(stk, "SELECT S_PLUCODE, S_QTY FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {transferId})) {
        const QString code = r.at(0).toString().trimmed();
        auto d = descriptions.find(code);
        if (d == descriptions.end())
            d = descriptions
                    .emplace(code, db::scalar(app, "SELECT FIRST 1 M_DESC FROM MAS_STOCK WHERE M_PLUCODE = CAST(? AS VARCHAR(100))",
                                              {code})
                                       .toString()
                                       .trimmed()
                                       .left(40))
                    .first;
        // KIVOQTY takes the rounded quantity while TOTAL keeps the unrounded one; a line the
        // marketplace does not answer for keeps this TOTAL, and Upload rounds it when sending.
        const double qty = sign * r.at(1).toDouble();
        rows.push_back({code.left(40), code.left(40), d->second, QString(), double(whole(qty)), 0.0, qty});
    }
    m_db->execEach("INSERT INTO PDOXTBL (SELLERSKU, SKUCODE, DESCR, REMARK1, KIVOQTY, LAZADAQTY, TOTAL)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?)",
                   rows);
}

std::vector<PushRow> MarketplacePush::Rows()
{
    std::vector<PushRow> out;
    for (const QVariantList &r : m_db->rows("SELECT ID, SELLERSKU, SKUCODE, DESCR, REMARK1, KIVOQTY, LAZADAQTY, TOTAL"
                                            " FROM PDOXTBL ORDER BY ID"))
        out.push_back({r.at(0).toLongLong(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                       r.at(4).toString(), r.at(5).toDouble(), r.at(6).toDouble(), r.at(7).toDouble()});
    return out;
}

QString MarketplacePush::ImportProducts(const QString &answerPath)
{
    const AnswerFile answer = ReadAnswerFile(answerPath);
    if (!answer.error.isEmpty())
        return answer.error;
    try {
        for (int row = 0; row < answer.rows.size(); ++row) {
            // a seller SKU the service quotes matches the same SKU bare
            const QString sku = StripQuotes(answer.field(row, 0));
            // MIN gives one row even when nothing matches, with NULL in it, so the null test below
            // tells an unknown SKU from a known one.
            const QVariant id = m_db->scalar("SELECT MIN(ID) FROM PDOXTBL WHERE SELLERSKU = ?", {sku});
            if (id.isNull())
                continue;   // not a line of this transfer
            const qint64 quantity = wholeNumber(answer.field(row, 1));
            // TOTAL is built anew from both quantities and never added to, so importing twice does
            // not count anything twice. With KIVOQTY -5 and an answer of 20, LAZADAQTY becomes 20
            // and TOTAL 15.
            m_db->exec("UPDATE PDOXTBL SET LAZADAQTY = ?, TOTAL = ? + ROUND(KIVOQTY) WHERE ID = ?",
                       {double(quantity), double(quantity), id});
        }
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

PushDownload MarketplacePush::Download(MarketplaceClient &client)
{
    PushDownload result;
    // Without the download folder nothing is requested, and the result has found false with an
    // empty error, so the caller has no message to show.
    if (!QDir(client.downloadFolder()).exists())
        return result;
    const QString path = client.answerPath(ProductsAnswerFile);
    client.request(ProductsAddress(client.login()), ProductsAnswerFile, "UpdatePriceQuantityParser > getProductParser > ");
    if (!QFile::exists(path)) {
        result.error = ProductsFileNotFoundText(client.downloadFolder());
        return result;
    }
    result.found = true;
    result.error = ImportProducts(path);
    return result;
}

PushUpload MarketplacePush::Upload(MarketplaceClient &client, const QDateTime &now)
{
    PushUpload result;
    // One stamp serves the whole run. It is 47 characters long, more than the VARCHAR(40) of
    // REMARK1, which SQLite accepts because it does not enforce declared lengths.
    const QString stamp = RemarkSentPrefix + now.toString("dd/MM/yyyy HH:mm:ss");
    // Rows() returns a copy of the table, so the updates in the loop do not disturb the reading.
    for (const PushRow &row : Rows()) {
        if (row.remark1.trimmed().isEmpty()) {
            const QString address = UpdatePriceQuantityAddress(client.login(), row.sellerSku, whole(row.total));
            if (!client.request(address, QString(), "UpdatePriceQuantityParser > ")) {
                // never received: left to be sent again
                ++result.notSent;
                continue;
            }
            ++result.sent;
        }
        m_db->exec("UPDATE PDOXTBL SET REMARK1 = ? WHERE ID = ?", {stamp, row.id});
    }
    result.message = UploadDoneText;
    if (result.notSent > 0)
        result.message += "\n\r" + QString::number(result.notSent) + " row(s) not sent.";
    return result;
}

void MarketplacePush::ReSend()
{
    // An empty remark is what Upload takes as not yet sent; the quantities and totals stay as they
    // are.
    m_db->exec("UPDATE PDOXTBL SET REMARK1 = ''");
}

void MarketplacePush::DeleteWorkFiles(const QString &folder)
{
    QDir dir(folder);
    // Files directly in the folder go; subfolders and their contents stay.
    for (const QString &name : dir.entryList(QDir::Files))
        QFile::remove(dir.filePath(name));
}

} // namespace sales
