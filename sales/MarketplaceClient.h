#pragma once
// The marketplace parser service: the request addresses of every marketplace
// feature, running a request over HTTP with its answer saved under the
// answer's file name in the download folder, and reading an answer file.
// Widget-free; the order manager and the quantity push use it.
//
// An address is the base address, the script, "?UserID=" the store's API
// e-mail, "&ApiKEY=" its key, then the script's own parameters in a fixed
// order. Every value is percent-encoded (RFC 3986: letters, digits and
// "-._~" stay as they are), so an e-mail with "+" or a code holding "&"
// reaches the service unchanged; a comma list keeps its commas between the
// encoded items. The store's API password is never part of an address: the
// login below has no place for it. Logs see MaskedAddress() only.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <utility>

namespace sales {

struct MarketplaceLogin {
    QString apiUrl;   // the service's base address, ending in "/"
    QString email;    // MAS_STORE.M_APIEMAIL
    QString apiKey;   // MAS_STORE.M_APIKEY
};

// The answer files the manager and the push read, by these names only.
extern const QString OrdersAnswerFile;       // "data_export_getOrders.csv"
extern const QString OrderItemsAnswerFile;   // "data_export_getOrderItems.csv"
extern const QString ProductsAnswerFile;     // "data_export_getProducts.csv"
extern const QString AnswerFilePrefix;       // "data_export_"

using RequestParameter = std::pair<QString, QString>;

// RFC 3986 percent-encoding of one value (UTF-8).
QString PercentEncode(const QString &value);
// base + script + "?UserID=..&ApiKEY=.." + "&name=value" per parameter.
QString MarketplaceAddress(const MarketplaceLogin &login, const QString &script,
                           const QVector<RequestParameter> &parameters);
// The address with the value of ApiKEY shown as "***".
QString MaskedAddress(const QString &address);

// The requests. Dates go out as yyyy-MM-dd, and only when withDates.
QString GetOrdersAddress(const MarketplaceLogin &login, const QString &status, bool withDates,
                         const QDate &from, const QDate &to);
QString GetOrderItemsAddress(const MarketplaceLogin &login, const QString &status, bool withDates,
                             const QDate &from, const QDate &to);
// The re-read of given orders' items: fullFilter adds the empty
// CreatedAFTER, UpdatedAFTER and UpdatedBEFORE after "Status=pending".
QString GetOrderItemsOfOrdersAddress(const MarketplaceLogin &login, bool fullFilter,
                                     const QStringList &orderIds);
QString PackedByMarketPlaceAddress(const MarketplaceLogin &login, const QStringList &orderItemIds,
                                   const QString &provider);
QString InvoiceNumberAddress(const MarketplaceLogin &login, const QStringList &orderItemIds,
                             const QString &invoiceNumber);
QString ReadyToShipAddress(const MarketplaceLogin &login, const QString &orderItemId,
                           const QString &provider, const QString &trackingNumber);
// documentType "invoice" or "shippingLabel".
QString DocumentAddress(const MarketplaceLogin &login, const QStringList &orderItemIds,
                        const QString &documentType);
QString ProductsAddress(const MarketplaceLogin &login);
QString UpdatePriceQuantityAddress(const MarketplaceLogin &login, const QString &sellerSku,
                                   qint64 quantity);

// The value without its first and last characters when it starts with quote.
QString StripQuotes(const QString &value, QChar quote = QLatin1Char('"'));

// An answer file read whole: the lines after the header, each cut at every
// "|" (fields counted from 0; a field past the end reads empty).
struct AnswerFile {
    bool found = false;          // the file was there
    QString error;               // why it could not be read; empty when read
    QVector<QStringList> rows;
    // Field `column` of row `row`, empty when the line is shorter.
    QString field(int row, int column) const
    {
        const QStringList &fields = rows.at(row);
        return column < fields.size() ? fields.at(column) : QString();
    }
};

// Reads the answer file (UTF-8) and deletes it, also when reading failed.
AnswerFile ReadAnswerFile(const QString &path);

// Deletes the answer files directly inside folder (names beginning with
// "data_export_"); every other file stays.
void DeleteAnswerFiles(const QString &folder);

// Runs requests against the service, saving answers into the download folder.
class MarketplaceClient {
public:
    MarketplaceClient(const MarketplaceLogin &login, const QString &downloadFolder,
                      int timeoutSeconds = 60);

    const MarketplaceLogin &login() const { return m_login; }
    const QString &downloadFolder() const { return m_folder; }
    // The answer file's full path in the download folder.
    QString answerPath(const QString &fileName) const;

    // Each request is reported here as logPrefix + MaskedAddress(address).
    std::function<void(const QString &)> log;

    // The browser each request is handed to (Setup.ini [LAZADA] HTTP_GET),
    // when it names a program that is there to start; otherwise the
    // built-in HTTP client fetches the answer. A request with an answer file
    // starts the browser with the address, starts the asking window's
    // browser timer from browserTimerStart (then 0 again) and waits until
    // the browser has ended (the timer closes it); the answer is the file the
    // browser saved in the download folder. A request without one (and a
    // document) only opens the browser with the address, without waiting.
    QString browser;
    int browserTimerStart = 0;
    std::function<void(int start)> startBrowserTimer;
    std::function<void()> whileBrowserRuns;   // lets the timer tick
    bool usesBrowser() const;

    // GETs address. answerFile non-empty: the body is saved under that name
    // in the download folder (an old file of that name is deleted first, so
    // a failed request leaves none). False with error() on a failure or an
    // answer that is not 2xx; the failure is logged too.
    bool request(const QString &address, const QString &answerFile = QString(),
                 const QString &logPrefix = QString());
    // The same, the body saved at savePath (a document).
    bool download(const QString &address, const QString &savePath, const QString &logPrefix = QString());

    const QString &error() const { return m_error; }

private:
    bool run(const QString &address, const QString &path, const QString &logPrefix);
    bool runBrowser(const QString &address, bool wait, const QString &logPrefix);

    MarketplaceLogin m_login;
    QString m_folder;
    int m_timeoutSeconds;
    QString m_error;
};

} // namespace sales
