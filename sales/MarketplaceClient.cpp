/*
 * Builds the request addresses of the marketplace service, sends them and reads back the answers
 * that arrive as files. The address functions share the base built by MarketplaceAddress and
 * differ in the script and the parameters joined behind it; comma lists are encoded beforehand and
 * joined raw. MarketplaceClient takes such an address and hands it to an outside browser or to the
 * built-in HTTP client, deciding anew for each request. An answer ends up in the download folder,
 * where ReadAnswerFile turns it into rows; reading consumes the file, so it can be read once.
 */
#include "MarketplaceClient.h"

#include "platform/files/HttpClient.h"
#include "platform/os/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <utility>

namespace sales {

const QString OrdersAnswerFile = QStringLiteral("data_export_getOrders.csv");
const QString OrderItemsAnswerFile = QStringLiteral("data_export_getOrderItems.csv");
const QString ProductsAnswerFile = QStringLiteral("data_export_getProducts.csv");
// DeleteAnswerFiles matches on this prefix, so an answer file whose name did not start with it
// would be left behind.
const QString AnswerFilePrefix = QStringLiteral("data_export_");

namespace {

// Each item is encoded alone and the commas are put in afterwards, so a comma inside an item is
// not taken for a separator: "a,b" and "c" give "a%2Cb,c". An empty list gives an empty value.
QString encodeList(const QStringList &values)
{
    QStringList encoded;
    encoded.reserve(values.size());
    for (const QString &value : values)
        encoded << PercentEncode(value);
    return encoded.join(QLatin1Char(','));
}

QString day(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Parameters already encoded are appended as they stand.
QString withRaw(const QString &address, const QString &name, const QString &encodedValue)
{
    return address + QLatin1Char('&') + name + QLatin1Char('=') + encodedValue;
}

// Both order queries send the same four parameters in the same order. Without dates the date
// parameters stay in the address with empty values instead of being left out; CreatedAFTER is
// empty in either case.
QString ordersQuery(const MarketplaceLogin &login, const QString &script, const QString &status,
                    bool withDates, const QDate &from, const QDate &to)
{
    return MarketplaceAddress(login, script,
                              {{"Status", status},
                               {"CreatedAFTER", QString()},
                               {"UpdatedAFTER", withDates ? day(from) : QString()},
                               {"UpdatedBEFORE", withDates ? day(to) : QString()}});
}

} // namespace

// The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing: "+" leaves as "%2B"
// and "é" as "%C3%A9".
QString PercentEncode(const QString &value)
{
    // QUrl::toPercentEncoding keeps exactly RFC 3986's unreserved characters
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The base address and the script go in unencoded, so they must be valid address text as they
// stand. "?UserID=" has already opened the query, which is why every parameter can be joined with
// "&".
QString MarketplaceAddress(const MarketplaceLogin &login, const QString &script,
                           const QVector<RequestParameter> &parameters)
{
    QString address = login.apiUrl + script + QStringLiteral("?UserID=") + PercentEncode(login.email)
        + QStringLiteral("&ApiKEY=") + PercentEncode(login.apiKey);
    for (const RequestParameter &p : parameters)
        address = withRaw(address, p.first, PercentEncode(p.second));
    return address;
}

QString MaskedAddress(const QString &address)
{
    // The match runs to the next "&" or to the end, which covers the whole key because an "&"
    // inside it was encoded as "%26". "?UserID=u&ApiKEY=k1&Status=x" becomes
    // "?UserID=u&ApiKEY=***&Status=x".
    static const QRegularExpression key(QStringLiteral("([?&]ApiKEY=)[^&]*"));
    QString masked = address;
    return masked.replace(key, QStringLiteral("\\1***"));
}

QString GetOrdersAddress(const MarketplaceLogin &login, const QString &status, bool withDates,
                         const QDate &from, const QDate &to)
{
    return ordersQuery(login, QStringLiteral("getOrdersParser.php/"), status, withDates, from, to);
}

QString GetOrderItemsAddress(const MarketplaceLogin &login, const QString &status, bool withDates,
                             const QDate &from, const QDate &to)
{
    return ordersQuery(login, QStringLiteral("getOrderItemsParser.php/"), status, withDates, from, to);
}

QString GetOrderItemsOfOrdersAddress(const MarketplaceLogin &login, bool fullFilter,
                                     const QStringList &orderIds)
{
    QVector<RequestParameter> parameters{{"Status", "pending"}};
    if (fullFilter)
        parameters << RequestParameter{"CreatedAFTER", {}} << RequestParameter{"UpdatedAFTER", {}}
                   << RequestParameter{"UpdatedBEFORE", {}};
    const QString address = MarketplaceAddress(login, QStringLiteral("getOrderItemsParser.php/"), parameters);
    // The list is joined raw because its items are encoded already; as an ordinary parameter its
    // commas would become "%2C" and its "%" signs "%25".
    return withRaw(address, QStringLiteral("OrderID"), encodeList(orderIds));
}

QString PackedByMarketPlaceAddress(const MarketplaceLogin &login, const QStringList &orderItemIds,
                                   const QString &provider)
{
    QString address = MarketplaceAddress(login, QStringLiteral("setStatusToPackedByMarketPlaceParser.php/"), {});
    address = withRaw(address, QStringLiteral("OrderItemID"), encodeList(orderItemIds));
    address = withRaw(address, QStringLiteral("deliveryTYPE"), QStringLiteral("dropship"));
    return withRaw(address, QStringLiteral("shippingPROVIDER"), PercentEncode(provider));
}

QString InvoiceNumberAddress(const MarketplaceLogin &login, const QStringList &orderItemIds,
                             const QString &invoiceNumber)
{
    QString address = MarketplaceAddress(login, QStringLiteral("setInvoiceNumberParser.php/"), {});
    address = withRaw(address, QStringLiteral("OrderItemID"), encodeList(orderItemIds));
    return withRaw(address, QStringLiteral("invoiceNUMBER"), PercentEncode(invoiceNumber));
}

// A single order item needs no comma list, so all values can take the ordinary encoding path of
// MarketplaceAddress.
QString ReadyToShipAddress(const MarketplaceLogin &login, const QString &orderItemId,
                           const QString &provider, const QString &trackingNumber)
{
    return MarketplaceAddress(login, QStringLiteral("setStatusToReadyToShipParser.php/"),
                              {{"OrderItemID", orderItemId},
                               {"deliveryTYPE", "dropship"},
                               {"shippingPROVIDER", provider},
                               {"TrackingNUMBER", trackingNumber}});
}

QString DocumentAddress(const MarketplaceLogin &login, const QStringList &orderItemIds,
                        const QString &documentType)
{
    QString address = MarketplaceAddress(login, QStringLiteral("getDocumentParser.php/"), {});
    address = withRaw(address, QStringLiteral("OrderItemID"), encodeList(orderItemIds));
    return withRaw(address, QStringLiteral("documentTYPE"), PercentEncode(documentType));
}

QString ProductsAddress(const MarketplaceLogin &login)
{
    return MarketplaceAddress(login, QStringLiteral("getProductParser.php/"), {});
}

QString UpdatePriceQuantityAddress(const MarketplaceLogin &login, const QString &sellerSku, qint64 quantity)
{
    return MarketplaceAddress(login, QStringLiteral("UpdatePriceQuantityParser.php/"),
                              {{"sellerSKU", sellerSku}, {"quantity", QString::number(quantity)}, {"price", {}}});
}

QString StripQuotes(const QString &value, QChar quote)
{
    // A lone quote leads to mid(1, -1), where the negative length means the rest of the string, so
    // the result is empty.
    if (!value.isEmpty() && value.at(0) == quote)
        return value.mid(1, value.size() - 2);
    return value;
}

AnswerFile ReadAnswerFile(const QString &path)
{
    AnswerFile answer;
    QFile file(path);
    // A missing file returns with found false and an empty error, which lets the caller tell it
    // from a file that is there but cannot be opened.
    if (!file.exists())
        return answer;
    answer.found = true;
    if (!file.open(QIODevice::ReadOnly)) {
        answer.error = "Cannot open " + QDir::toNativeSeparators(path) + ": " + file.errorString();
    } else {
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        // lines end in CR, LF or CR LF; the first one is the header
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        // Starts at 1 to pass over the header. A header line, then "a|b" and a closing line end
        // split into three parts and give one row with the fields a and b. An empty line in the
        // middle still becomes a row, holding one empty field.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (i == lines.size() - 1 && lines.at(i).isEmpty())
                break;   // the line end closing the file opens no line
            answer.rows << lines.at(i).split(QLatin1Char('|'));
        }
    }
    QFile::remove(path);
    return answer;
}

void DeleteAnswerFiles(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({AnswerFilePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        QFile::remove(dir.filePath(name));
}

MarketplaceClient::MarketplaceClient(const MarketplaceLogin &login, const QString &downloadFolder,
                                     int timeoutSeconds)
    : m_login(login), m_folder(downloadFolder), m_timeoutSeconds(timeoutSeconds)
{
}

QString MarketplaceClient::answerPath(const QString &fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

bool MarketplaceClient::usesBrowser() const
{
    return os::programFound(browser);
}

// With the browser, true says that the program was started, not that it saved an answer;
// AnswerFile::found tells the caller that.
bool MarketplaceClient::request(const QString &address, const QString &answerFile, const QString &logPrefix)
{
    QString path;
    if (!answerFile.isEmpty()) {
        path = answerPath(answerFile);
        QFile::remove(path);   // an answer left from before is never read as this one's
    }
    if (usesBrowser())
        return runBrowser(address, !answerFile.isEmpty(), logPrefix);
    return run(address, path, logPrefix);
}

bool MarketplaceClient::download(const QString &address, const QString &savePath, const QString &logPrefix)
{
    // savePath reaches only the built-in client; the browser is given nothing but the address.
    if (usesBrowser())
        return runBrowser(address, false, logPrefix);
    return run(address, savePath, logPrefix);
}

bool MarketplaceClient::runBrowser(const QString &address, bool wait, const QString &logPrefix)
{
    if (log)
        log(logPrefix + MaskedAddress(address));
    // The start value serves one request: it is read and set back to 0 in one step, also when this
    // request does not wait and leaves the timer alone.
    const int start = std::exchange(browserTimerStart, 0);
    bool started = false;
    if (wait) {
        if (startBrowserTimer)
            startBrowserTimer(start);
        // Any exit code except NotStartedExitCode counts as started, whatever the browser returned
        // when it closed.
        started = os::execAndWait(browser, address, whileBrowserRuns, 50) != os::NotStartedExitCode;
    } else {
        started = os::startClosable(browser, address);
    }
    if (started) {
        m_error.clear();
        return true;
    }
    m_error = QStringLiteral("Cannot start ") + browser;
    if (log)
        log(logPrefix + QStringLiteral("failed: ") + m_error);
    return false;
}

bool MarketplaceClient::run(const QString &address, const QString &path, const QString &logPrefix)
{
    if (log)
        log(logPrefix + MaskedAddress(address));
    // The client lives for one request, so its error text is copied into m_error before it goes.
    files::HttpClient http(m_timeoutSeconds);
    if (http.get(address, path)) {
        m_error.clear();
        return true;
    }
    m_error = http.error();
    if (log)
        log(logPrefix + QStringLiteral("failed: ") + m_error);
    return false;
}

} // namespace sales
