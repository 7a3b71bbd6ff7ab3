#include "TransferTools.h"
#include "platform/numbers/Numbers.h"

#include "documents/LedgerRules.h"
#include "documents/LineLookups.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/uni_Common.h"

#include "TransferHooks.h"

#include <QCoreApplication>

namespace movements {

const QString CloneCopyDoneText = QStringLiteral("Clone Data - Copy Done.");
const QString ClonePasteQuestion = QStringLiteral("Are you sure want to Clone Data - [Paste] ?");
const QString NoInventoryDataText = QStringLiteral("Stock Inventory : No Data Found !");

const std::array<const char *, CloneWidth> &CloneColumns()
{
    static const std::array<const char *, CloneWidth> columns{
        "S_PLULINKID",  "S_PLUCODE",     "S_LINKCODE",    "S_BARCODE",     "S_QTY",        "S_COST",
        "S_PRICE",      "S_TOTAL",       "S_COSTTOTAL",   "S_AVGCOST",     "S_DEFAULT_PRICE", "S_GST_AMT_O",
        "S_GST_PCN_O",  "S_GST_TAX_O",   "S_GST_CODE_O",  "S_GST_TRANS_O", "S_GST_TYPE_O", "S_GST_AMT_I",
        "S_GST_PCN_I",  "S_GST_TAX_I",   "S_GST_CODE_I",  "S_GST_TRANS_I", "S_GST_PRICE",  "S_GST_COST",
        "S_GST_TYPE_I"};
    return columns;
}

namespace {

// The checks the tools share, in their order; false after the message.
bool saveGuard(const ToolState &state)
{
    if (state.edit.headerEditing) {
        ui::showError(documents::SaveDocumentFirstText);
        return false;
    }
    if (state.edit.lineEditing) {
        ui::showError(documents::SaveItemFirstText);
        return false;
    }
    return true;
}

bool hasReference(const documents::LedgerHeader &header)
{
    if (!header.id.isEmpty() && !header.refNo.isNull() && !header.refNo.trimmed().isEmpty())
        return true;
    ui::showError(documents::NoReferenceText);
    return false;
}

bool hasDestination(const documents::LedgerHeader &header, const ToolState &state)
{
    if (!state.destination.trimmed().isEmpty() && !header.storeTo.trimmed().isEmpty())
        return true;
    ui::showError(StoreCodeEmptyText);
    return false;
}

bool hasLines(db::Database stk, const QString &id)
{
    return db::exists(stk, "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ? AND S_PLUCODE IS NOT NULL", {id});
}

int lastSeqNo(db::Database stk, const QString &id)
{
    return db::scalar(stk, "SELECT COALESCE(MAX(S_SEQNO), 0) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
}

QString joined(const QStringList &columns)
{
    return columns.join(", ");
}

QString marks(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(", ");
}

// The number a cell holds; the conversion's message otherwise.
double numberOf(const QString &text)
{
    const std::optional<double> value = numbers::accepted(text);
    if (!value)
        throw std::runtime_error(("'" + text.trimmed() + "' is not a valid floating point value").toStdString());
    return *value;
}

MarketplacePush &marketplace()
{
    static MarketplacePush registered;
    return registered;
}

} // namespace

bool CloneCopy(TdmStkMain &document, const QString &id, const ToolState &state, CloneBuffer &buffer)
{
    const documents::LedgerHeader header = document.Header(id);
    if (!saveGuard(state) || !hasReference(header) || !hasDestination(header, state))
        return false;
    if (!hasLines(document.stk(), id)) {
        ui::showError(documents::NoItemText);
        return false;
    }
    QStringList columns;
    for (const char *c : CloneColumns())
        columns << c;
    buffer.records.clear();
    for (const db::Row &r : db::rows(document.stk(),
                                     "SELECT " + joined(columns) + " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                                     {id})) {
        CloneRecord record;
        for (int i = 0; i < CloneWidth; ++i)
            record[i] = r.at(i);
        buffer.records.push_back(std::move(record));
    }
    ui::showInfo(CloneCopyDoneText);
    return true;
}

int ClonePaste(TdmStkMain &document, const QString &id, const ToolState &state, const CloneBuffer &buffer)
{
    const documents::LedgerHeader header = document.Header(id);
    if (!saveGuard(state) || !hasReference(header) || !hasDestination(header, state))
        return -1;
    if (header.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return -1;
    }
    if (buffer.records.empty() || !ui::confirm(ClonePasteQuestion))
        return -1;
    QStringList columns;
    for (const char *c : CloneColumns())
        columns << c;
    columns << "S_LABELQTY" << "S_ID" << "S_DATE" << "S_SEQNO" << "S_SEQNO_CALL" << "S_DOCUMENT" << "S_STORE"
            << "S_STORE_TO" << "S_STATUS" << "S_REFNO";
    const QString insert =
        "INSERT INTO STK_SLEDGER (" + joined(columns) + ") VALUES (" + marks(columns.size()) + ")";
    // a document posted meanwhile takes no lines: refused by the ledger's
    // write test inside the transaction that adds them
    const bool written = document.WriteLines(id, QStringLiteral("H"), [&] {
        int seq = lastSeqNo(document.stk(), id);
        for (const CloneRecord &record : buffer.records) {
            QVariantList values(record.begin(), record.end());
            values << record[4] << header.id << documents::DayOf(header.date) << ++seq << 0 << header.letter
                   << header.storeFrom << header.storeTo << QStringLiteral("H") << header.refNo;
            db::exec(document.stk(), insert, values);
        }
        document.UpdateTotals(id);
    });
    return written ? int(buffer.records.size()) : -1;
}

bool FocStock(TdmStkMain &document, const QString &id, int seqNo)
{
    int changed = 0;
    // a document posted meanwhile is left alone, and says so
    const bool written = document.WriteLines(id, QStringLiteral("H"), [&] {
        changed = db::exec(document.stk(),
                           "UPDATE STK_SLEDGER SET S_AVGCOST = 0 WHERE S_ID = ? AND S_SEQNO = ?"
                           " AND S_PLUCODE IS NOT NULL AND S_PLUCODE <> ''",
                           {id, seqNo});
    });
    return written && changed > 0;
}

int ImportWorkbookLines(TdmStkMain &document, const TransferEntry &entry, const QString &id, const ToolState &state,
                        const std::vector<documents::ImportRow> &rows)
{
    if (!saveGuard(state))
        return -1;
    const documents::LedgerHeader header = document.Header(id);
    if (header.status != "H")
        return -1;
    if (!hasReference(header))
        return -1;
    if (state.destination.trimmed().isEmpty()) {
        ui::showError(StoreCodeEmptyText);
        return -1;
    }
    if (rows.empty())
        return 0;
    db::Database stk = document.stk(), app = document.app();
    const QString gstNo = db::scalar(stk, "SELECT S_GST_NO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    const bool taxes = entry.settings().showGstAll && !gstNo.trimmed().isEmpty();
    std::map<QString, double> avgCosts;
    for (const db::Row &r :
         db::rows(stk, "SELECT S_PLULINKID, S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = ?", {header.storeFrom}))
        avgCosts[r.at(0).toString()] = r.at(1).toDouble();

    const QStringList columns{"S_ID",        "S_SEQNO",    "S_SEQNO_CALL", "S_STORE",    "S_DATE",
                              "S_DOCUMENT",  "S_SUPPLIER", "S_STATUS",     "S_REFNO",    "S_STORE_TO",
                              "S_PLUCODE",   "S_LINKCODE", "S_PLULINKID",  "S_BARCODE",  "S_QTY",
                              "S_LABELQTY",  "S_COST",     "S_COSTTOTAL",  "S_AVGCOST",  "S_PRICE",
                              "S_DEFAULT_PRICE", "S_TOTAL"};
    int added = 0;
    QString error;
    // a document posted meanwhile takes no lines; the numbers follow the
    // last line once the document is held, so another user's line added
    // meanwhile keeps its own
    const bool written = document.WriteLines(id, QStringLiteral("H"), [&] {
        int seq = lastSeqNo(stk, id);
        for (size_t i = 0; i < rows.size(); ++i) {
            document.ShowProgress(int(i) + 1, int(rows.size()));
            const QString code = rows[i].field(1);
            const std::vector<db::Row> found = db::rows(
                app,
                "SELECT FIRST 1 M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST, M_GST_CODE_OUTPUT,"
                " M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT"
                " FROM MAS_STOCK WHERE M_PLUCODE = ? ORDER BY M_PLUCODE, M_LINKCODE",
                {code});
            if (found.empty())
                continue;   // the heading row, or a code that is no item
            double qty = 0;
            try {
                qty = documents::QtyRounded(numberOf(rows[i].field(2)));
            } catch (const std::runtime_error &e) {
                error = QString::fromUtf8(e.what());
                break;
            }
            const db::Row &item = found.front();
            const QString plulinkid = item.at(2).toString();
            const double cost = documents::CostRounded(item.at(4).toDouble());
            const auto snapshot = avgCosts.find(plulinkid);
            const double avg = snapshot != avgCosts.end() ? snapshot->second : cost;
            const QVariant priceRow = db::scalar(app,
                                                 "SELECT FIRST 1 M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?"
                                                 " AND M_QTY = 1 AND M_OFQTY = 1 ORDER BY M_LEVEL",
                                                 {plulinkid});
            const double price = priceRow.toDouble();
            const double total = documents::AmountRounded(price * qty);
            QStringList cols = columns;
            QVariantList values{id,     ++seq,           0,        header.storeFrom, documents::DayOf(header.date),
                                "O",    header.supplier, "H",      header.refNo,     header.storeTo,
                                item.at(0), item.at(1),  plulinkid, item.at(3),      qty,
                                qty,    cost,            documents::CostRounded(cost * qty), avg, price,
                                price,  total};
            if (taxes) {
                for (const auto &[column, value] : LineTaxes(app, item.mid(5), total, 0, 0, false)) {
                    cols << column;
                    values << value;
                }
            }
            db::exec(stk, "INSERT INTO STK_SLEDGER (" + joined(cols) + ") VALUES (" + marks(cols.size()) + ")", values);
            ++added;
        }
        document.UpdateTotals(id);   // once, over the lines kept
    });
    document.HideProgress();
    if (!written)
        return -1;
    if (!error.isEmpty())
        ui::showError(error);
    return added;
}

QString HandheldFileName(const QString &storeFrom, const QString &destination, const QString &refNo)
{
    return storeFrom + "#" + destination + "#" + refNo + ".#TO";
}

bool ExportToHandheld(TdmStkMain &document, const QString &id, const ToolState &state, const QString &storeFromText,
                      const QString &refNoText, QWidget *parent)
{
    if (state.destination.trimmed().isEmpty()) {
        ui::showError(StoreCodeEmptyText);
        return false;
    }
    if (!hasLines(document.stk(), id)) {
        ui::showError(NoInventoryDataText);
        return false;
    }
    documents::HandheldFiles *files = documents::RegisteredHandheldFiles();
    if (!files || !files->ExportLines(document.kind().letter, QStringLiteral("EXPORT"),
                                      HandheldFileName(storeFromText, state.destination.trimmed(), refNoText), id,
                                      parent)) {
        ui::showInfo(ToolNotAvailableText);
        return false;
    }
    return true;
}

void RegisterMarketplacePush(MarketplacePush push)
{
    marketplace() = std::move(push);
}

bool PushToMarketplace(TdmStkMain &document, documents::Folder folder, const QString &id)
{
    if (folder != documents::Folder::Updated)
        return false;
    const documents::LedgerHeader header = document.Header(id);
    if (header.storeFrom.trimmed().isEmpty() || !hasLines(document.stk(), id))
        return false;
    if (!marketplace()) {
        ui::showInfo(ToolNotAvailableText);
        return false;
    }
    marketplace()(header.storeTo, header.id, 1);
    return true;
}

} // namespace movements
