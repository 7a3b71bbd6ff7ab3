/*
 * Moves a delivery's lines between the stock ledger and files. On the way out, the lines of a
 * document id become comma-separated text, are written under a name built from the header, and go
 * to a worker thread that uploads the file by FTP; the export at posting and the one by hand share
 * this path and differ in the checks before it. The handheld export goes through a registered
 * provider instead. On the way in, workbook rows become costed, priced and taxed lines, held in
 * memory until the last row is read and then added in one call.
 */
#include "DeliveryFiles.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "dm_Sales.h"

#include "documents/DocumentKind.h"
#include "documents/DocumentPosting.h"
#include "documents/SupplierItem.h"
#include "platform/db/Sql.h"
#include "platform/files/FtpClient.h"
#include "platform/files/Workbook.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <map>

namespace sales {

const QString NoStockDataText = QStringLiteral("Stock Inventory : No Data Found !");

namespace {

// A NULL column becomes an empty string and padding is dropped, so tests such as == "T" and the
// file names work on the bare value.
QString text(const QVariant &v) { return v.toString().trimmed(); }
// Quantities and costs take the general rounding, amounts the price rounding; each has its own
// number of digits from the setup.
double qtyGeneral(double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double costGeneral(double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double amtPrice(double v) { return RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, v); }

// Asks for a single row, so the test costs the same however long the document is.
bool hasLines(db::Database stk, const QString &id)
{
    return !db::rows(stk, "SELECT FIRST 1 S_SEQNO FROM STK_SLEDGER WHERE S_ID = ?", {id}).empty();
}

// "#0.0000" with a "." whatever the user's locale
QString fixed4(double v)
{
    // QString::number ignores the locale and sets no thousands separator, so 1234.5 gives
    // 1234.5000; a decimal or grouping comma would split the field in two.
    return QString::number(v, 'f', 4);
}

} // namespace

// Makes a code usable as one part of a file name, so that it can't lead into another folder. ".."
// is replaced before the separators: "A/../B" becomes "A/_/B" and then "A___B". A single dot
// stays.
QString FileNameCode(const QString &code)
{
    QString s = code;
    s.replace(QLatin1String(".."), QLatin1String("_"));
    for (const QChar c : {QChar('/'), QChar('\\'), QChar(':')})
        s.replace(c, QChar('_'));
    return s;
}

// Customer C01, reference D/15, store S1 and ".csv" give "C01-D-D_15-S1.csv". The extension is
// added as it is, without passing through FileNameCode.
QString DeliveryExportName(const QString &customer, const QString &refNo, const QString &storeFrom,
                           const QString &extension)
{
    return FileNameCode(customer.trimmed()) + "-D-" + FileNameCode(refNo.trimmed()) + "-" +
           FileNameCode(storeFrom.trimmed()) + extension;
}

QString DeliveryHandheldName(const QString &customer, const QString &refNo, const QString &store)
{
    return FileNameCode(customer.trimmed()) + "#" + FileNameCode(refNo.trimmed()) + "#" +
           FileNameCode(store.trimmed()) + ".#DR";
}

// A line with code A10, quantity 2 and currency cost 1.5 becomes "A10,2.0000,1.5000," and CR LF. A
// NULL quantity or cost reads as 0 and is written as 0.0000.
QByteArray DeliveryExportText(db::Database stk, const QString &id)
{
    QByteArray out;
    for (const db::Row &r : db::rows(stk, "SELECT S_PLUCODE, S_QTY, S_LOCALCOST FROM STK_SLEDGER WHERE S_ID = ?"
                                          " ORDER BY S_SEQNO",
                                     {id}))
        out += (text(r.at(0)) + "," + fixed4(r.at(1).toDouble()) + "," + fixed4(r.at(2).toDouble()) + ",\r\n")
                   .toUtf8();
    return out;
}

bool WriteDeliveryExport(db::Database stk, const QString &id, const QString &path)
{
    // The text is built before the file is opened, so a document without lines leaves an existing
    // target untouched.
    const QByteArray bytes = DeliveryExportText(stk, id);
    if (bytes.isEmpty())
        return false;
    // written beside the target and moved over it at the end: a reader (or
    // the upload) never meets half a file
    QSaveFile file(path);
    // The checks run in order and commit comes last: when opening or writing fails, the target
    // keeps its old content and the exception carries the reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw files::FileError("Cannot write " + QDir::toNativeSeparators(path) + ": " + file.errorString());
    return true;
}

// ---- the upload ------------------------------------------------------------------

bool DeliveryFtpSettings::complete() const
{
    // The folder isn't asked for: with a blank one the file goes where the login lands.
    return !server.trimmed().isEmpty() && !user.trimmed().isEmpty() && !password.trimmed().isEmpty();
}

DeliveryFtpSettings DeliveryFtpSettings::FromSetupIni(const QString &setupIni)
{
    const ini::IniFile ini(setupIni);
    DeliveryFtpSettings s;
    s.server = ini.readString("GENERAL", "FTPSEND_SERVER", QString()).trimmed();
    s.user = ini.readString("GENERAL", "FTPSEND_USER", QString()).trimmed();
    // The password is the one value taken untrimmed, since blanks at its ends may belong to it.
    s.password = ini.readString("GENERAL", "FTPSEND_PWD", QString());
    s.folder = ini.readString("GENERAL", "FTPSEND_FOLDER", "Ftp_DO\\").trimmed();
    return s;
}

QString SendDoneText(const QString &name) { return "FTP Send Done !\r\n" + name; }
QString SendErrorText(const QString &why) { return "FTP Send Error !\r\n" + why; }

// Blocks until the transfer ends or fails, so a window should go through SendExportFile.
// Incomplete settings return with tried still false, which ShowSendResult passes over in silence.
SendResult SendExportFileNow(const DeliveryFtpSettings &settings, const QString &localPath)
{
    SendResult result;
    if (!settings.complete())
        return result;
    result.tried = true;
    const QString name = QFileInfo(localPath).fileName();
    files::FtpLogin login;
    login.host = settings.server.trimmed();
    login.user = settings.user.trimmed();
    login.password = settings.password;
    login.timeoutSeconds = settings.timeoutSeconds;
    files::FtpClient ftp(login);
    // Shared exit for each failing step: the reason is put into the message before the connection
    // is closed, and sent stays false.
    const auto failed = [&](const QString &why) {
        result.message = SendErrorText(name + "\r\n" + why);
        ftp.close();
        return result;
    };
    if (!ftp.connect())
        return failed(ftp.error());
    // the remote folder as the settings write it: "Ftp_DO\" or "a\b"
    QString folder = settings.folder;
    // "a\b" is entered as a and then b, each step relative to the one before. Empty parts are
    // skipped, so the closing backslash of "Ftp_DO\" adds no step and a leading one doesn't lead
    // to the root.
    folder.replace('\\', '/');
    for (const QString &part : folder.split('/', Qt::SkipEmptyParts))
        if (!ftp.enterFolder(part))
            return failed(ftp.error());
    if (!ftp.upload(localPath, name))
        return failed(ftp.error());
    ftp.close();
    result.sent = true;
    result.message = SendDoneText(name);
    return result;
}

QThread *SendExportFile(const DeliveryFtpSettings &settings, const QString &localPath,
                        const std::function<void(const SendResult &)> &done, QObject *context)
{
    if (!settings.complete())
        return nullptr;
    QObject *target = context ? context : QCoreApplication::instance();
    // Lets the worker notice that the context was destroyed during the upload; the file is still
    // sent then, but its result is dropped.
    QPointer<QObject> alive(target);
    // Everything is captured by value because the caller's references may be gone before the
    // worker runs. The file itself is read during the upload, so it must stay in place until then.
    QThread *worker = QThread::create([settings, localPath, done, alive] {
        const SendResult result = SendExportFileNow(settings, localPath);
        if (!alive || !done)
            return;
        // reported on the thread of the one who asked
        QMetaObject::invokeMethod(
            alive.data(), [done, result] { done(result); }, Qt::QueuedConnection);
    });
    // The thread object deletes itself after it finishes, so a caller must not delete the returned
    // pointer or use it after that.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return worker;
}

void ShowSendResult(const SendResult &result)
{
    if (!result.tried)
        return;
    if (result.sent)
        ui::showInfo(result.message);
    else
        ui::showWarning(result.message);
}

// ---- the export ---------------------------------------------------------------------

PostingExportSettings PostingExportSettings::FromProgram()
{
    const ini::IniFile setup(SetupIni());
    PostingExportSettings s;
    // Without the key the list is the single word ERROR, so the export runs just for a customer
    // type spelled that way.
    s.customerTypes = setup.readString("GENERAL", "POSTING_EXPORT_CUSTOMER_GROUP", "ERROR");
    s.folder = setup.readString("GENERAL", "POSTING_EXPORT_FOLDERNAME", AppPath).trimmed();
    s.ftp = DeliveryFtpSettings::FromSetupIni(SetupIni());
    return s;
}

// With the list "A, B,,C" the type "B" is found and "b" is not. The type is compared as passed, so
// the caller trims it. Fields after the hundredth are not looked at.
bool CustomerTypeListed(const QString &list, const QString &type)
{
    const QStringList fields = list.split(',');
    for (int i = 0; i < fields.size() && i < 100; ++i) {
        const QString field = fields[i].trimmed();
        if (!field.isEmpty() && field == type)
            return true;
    }
    return false;
}

// Each unmet condition ends the export quietly with an empty path; only a document without lines
// has a message. A failed write throws files::FileError to the caller. The returned path says that
// the file was written, not that it was sent.
QString ExportPostedDelivery(db::Database app, db::Database stk, const QString &id,
                             const PostingExportSettings &settings, bool quiet)
{
    if (settings.customerTypes.trimmed().isEmpty())
        return QString();
    const auto h = db::rows(stk, "SELECT S_CUSTOMER, S_REFNO, S_STORE_FROM FROM STK_MLEDGER WHERE S_ID = ?", {id});
    if (h.empty())
        return QString();
    const QString customer = text(h.front().at(0));
    const auto type = db::rows(app, "SELECT M_TYPE FROM MAS_CUSTOMER WHERE M_CODE = ?", {customer});
    if (type.empty() || !CustomerTypeListed(settings.customerTypes, text(type.front().at(0))))
        return QString();
    const QString folder = os::findFile(settings.folder);
    if (settings.folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    const QString path =
        os::joinPath(folder, DeliveryExportName(customer, text(h.front().at(1)), text(h.front().at(2)), ".csv"));
    // The old file goes before the lines are read, so a document without lines leaves no earlier
    // export behind under its name.
    if (QFileInfo::exists(path))
        QFile::remove(path);
    if (!WriteDeliveryExport(stk, id, path)) {
        if (!quiet)
            ui::showError(NoStockDataText);
        return QString();
    }
    // Returns at once; the result is shown later through the application's event loop, whatever
    // the quiet flag says. With incomplete FTP settings the file simply stays local.
    SendExportFile(settings.ftp, path, ShowSendResult);
    return path;
}

QString ExportDeliveryByHand(TdmStkMain &dm, const QString &id, const QString &customerText,
                             const std::function<QString(const QString &proposedName)> &chooseFile,
                             const DeliveryFtpSettings &ftp)
{
    if (customerText.trimmed().isEmpty()) {
        ui::showError(StoreCodeEmptyText);
        return QString();
    }
    // The proposed name comes from the stored header; customerText serves just for the check
    // above.
    const documents::LedgerHeader h = dm.Header(id);
    const QString path = chooseFile(DeliveryExportName(h.customer, h.refNo, h.storeFrom, ".CSV"));
    if (path.isEmpty())
        return QString();
    // Checked before writing, so the result of WriteDeliveryExport needs no test below. If the
    // write throws, the send is not reached.
    if (!hasLines(dm.stk(), id)) {
        ui::showError(NoStockDataText);
        return QString();
    }
    WriteDeliveryExport(dm.stk(), id, path);
    SendExportFile(ftp, path, ShowSendResult);
    return path;
}

bool ExportDeliveryToHandheld(TdmStkMain &dm, const QString &id, const QString &customerText, QWidget *parent)
{
    if (customerText.trimmed().isEmpty()) {
        ui::showError(StoreCodeEmptyText);
        return false;
    }
    if (!hasLines(dm.stk(), id)) {
        ui::showError(NoStockDataText);
        return false;
    }
    const documents::LedgerHeader h = dm.Header(id);
    documents::HandheldFiles *files = documents::RegisteredHandheldFiles();
    // A provider that returns false leads to the same message as having none registered.
    if (!files || !files->ExportLines(dm.kind().letter, QStringLiteral("EXPORT"),
                                      DeliveryHandheldName(h.customer, h.refNo, h.storeFrom), id, parent)) {
        ui::showInfo(NotAvailableText);
        return false;
    }
    return true;
}

// ---- "Excel In" ---------------------------------------------------------------------

QString BadNumberText(const QString &row) { return "Invalid Number !\r\n" + row; }

// Returns 0 when there are no rows or no row has a known code, and -1 after a bad number or when
// AddGuardedLines refuses. Header, tax codes and store switch are read once before the loop, so
// all rows are worked out on the same basis.
int ImportDeliveryWorkbook(TdmSalesDocument &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                           const std::function<void(int percent)> &progress)
{
    if (rows.empty())
        return 0;
    const SalesDifferences &d = dm.differences();
    const SalesHeader header = SalesHeader::Read(dm.stk(), id);
    const TaxCodes taxes = TaxCodes::Read(dm.app());
    const bool showGst = dm.Settings().showGst;
    const bool localCost =
        text(db::scalar(dm.sys(), "SELECT M_LOCALCOST FROM MAS_STORE WHERE M_CODE = ?", {header.storeFrom})) == "T";
    TaxSource customerTax;
    // Where the tax doesn't need a number, or the header has no customer, customerTax stays empty
    // and is passed on that way.
    if (d.taxNeedsNumber && !header.customer.isEmpty()) {
        const auto c = db::rows(dm.app(), "SELECT M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT,"
                                          " M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_CUSTOMER"
                                          " WHERE M_CODE = ?",
                                {header.customer});
        if (!c.empty())
            customerTax = {text(c.front().at(0)), text(c.front().at(1)), text(c.front().at(2)),
                           text(c.front().at(3)), text(c.front().at(4)), text(c.front().at(5))};
    }
    // the items the user may pick, read once per code
    QStringList conditions{"M_PLUCODE = CAST(? AS VARCHAR(100))"};
    QVariantList linkValues;
    documents::AddItemLinkCondition(documents::ItemLinks::OfUser(), conditions, linkValues);
    // Several stock rows can share a code; the first by row and column is the one used, with NULL
    // positions counted as 0.
    const QString itemSql = "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST, M_LOCALCOST,"
                            " M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT,"
                            " M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_STOCK WHERE " +
                            conditions.join(" AND ") + " ORDER BY COALESCE(M_CS_ROW, 0), COALESCE(M_CS_COL, 0)";
    // Misses are kept too, as nullopt, so an unknown code that repeats in the workbook is looked
    // up once.
    std::map<QString, std::optional<db::Row>> items;

    std::vector<documents::LineInput> lines;
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        const documents::ImportRow &row = rows[size_t(i)];
        // Dividing by n - 1 makes the last row 100: five rows report 0, 25, 50, 75 and 100. A
        // single row is handled apart, as it would divide by zero.
        if (progress)
            progress(n == 1 ? 100 : int(std::lround(double(i) / (n - 1) * 100)));
        const QString code = row.field(1).trimmed();
        auto found = items.find(code);
        if (found == items.end()) {
            // Values bind by position: the code belongs to the first condition and the link values
            // follow in the order their conditions were added.
            QVariantList values{code};
            values += linkValues;
            const auto r = db::rows(dm.app(), itemSql, values);
            found = items.emplace(code, r.empty() ? std::nullopt : std::optional<db::Row>(r.front())).first;
        }
        if (!found->second)
            continue;   // an unknown code adds no line
        const db::Row &it = *found->second;
        bool ok = false;
        const double qty = numbers::read(row.field(2), &ok, bounds::Quantity());
        const QString priceText = row.field(3).trimmed();
        double typedPrice = 0;
        // The price is read only after a good quantity, so a valid price can't overwrite the
        // quantity's failure in ok.
        if (ok && !priceText.isEmpty())
            typedPrice = numbers::read(priceText, &ok, bounds::Price());
        if (!ok) {
            // nothing is written: a second run never adds the first rows twice
            ui::showError(BadNumberText(row.text()));
            return -1;
        }
        SalesLine line;
        line.plucode = text(it.at(0));
        line.linkcode = text(it.at(1));
        line.plulinkid = text(it.at(2));
        line.barcode = text(it.at(3));
        line.qty = qtyGeneral(qty);
        // Column 5 is M_LOCALCOST and column 4 M_UNITCOST. The cost is rounded before it is
        // multiplied, so the total agrees with the cost stored on the line.
        line.cost = costGeneral(localCost ? it.at(5).toDouble() : it.at(4).toDouble());
        line.costTotal = costGeneral(line.cost * line.qty);
        // a given price is kept as given (at the setup's decimals, or the run is
        // refused); a blank one is the customer's level price
        line.price = priceText.isEmpty()
                         ? LinePrice(d, dm.Settings(), ItemPrice::Read(dm.app(), header.customer, line.plulinkid),
                                     header.date)
                         : typedPrice;
        line.total = amtPrice(line.price * line.qty);
        if (header.settle == "N")
            line.sentQty = costGeneral(line.qty);
        line.foc = costGeneral(line.qty);   // as a typed new line
        const TaxSource itemTax{text(it.at(6)), text(it.at(7)), text(it.at(8)),
                                text(it.at(9)), text(it.at(10)), text(it.at(11))};
        // Both tax steps get the line with quantity, price and total already set, the entry step
        // before the save step. line.values must come after them, because it takes the columns
        // from the finished line.
        TaxOnEntry(d, showGst, header, itemTax, customerTax, taxes, line);
        TaxOnSave(d, showGst, header, taxes, line);
        lines.push_back({line.plucode, line.linkcode, line.plulinkid, line.barcode, line.qty, line.cost, line.price,
                         QString(), line.values(d)});
    }
    if (lines.empty())
        return 0;
    // All lines go in together after the last row has passed; the datasets are refreshed only once
    // they have been accepted.
    if (!dm.AddGuardedLines(id, lines))
        return -1;
    dm.RefreshDatasets();
    return int(lines.size());
}

} // namespace sales
