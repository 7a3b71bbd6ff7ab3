#include "DocumentPosting.h"

#include "platform/db/SharedRows.h"
#include "platform/db/WriteConflicts.h"
#include "KeyReads.h"
#include "platform/db/BatchStatement.h"
#include "LedgerRules.h"
#include "StoreMarks.h"
#include "dm_StkMain.h"
#include "uni_StockW.h"

#include "platform/db/Errors.h"
#include "platform/db/LostCommit.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitWindow.h"
#include "shell/CommandRights.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/StoreLock.h"
#include "stock/StockLedger.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <QSet>
#include <algorithm>
#include <stdexcept>
#include <optional>

namespace documents {

const QString SaveDocumentFirstText = QStringLiteral("Please Save The Document First");
const QString SaveItemFirstText = QStringLiteral("Please Save The Item First");
const QString StoreSettingErrorText = QStringLiteral("Access Denied !\n\rStore Setting Error");
const QString NoReferenceText = QStringLiteral("Not Found !\r\nReference No. not exist.");
const QString NoItemText = QStringLiteral("Item Not Found !");
const QString ConfirmUpdateText = QStringLiteral("Confirm To UPDATE The Document ?");
const QString ConfirmHoldBackText = QStringLiteral("Confirm To HOLD BACK The Document ?");
const QString ConfirmEraseText = QStringLiteral("Confirm To ERASE The Document ?");
const QString StoreLockedText = QStringLiteral("Store has been locked for other process");
const QString DatePresetText = QStringLiteral("System Presetted Document Date Save To Today Date !");
const QString RollBackSuffix = QStringLiteral("The database will be roll back.");
const QString PostRight = QStringLiteral("POSTDC");
namespace {
// Back (a held document taken back from the Erased folder) and Erase
const QString BackRight = QStringLiteral("HOLDDC");
const QString EraseRight = QStringLiteral("CANCDC");
} // namespace

bool MayPost(bool tell)
{
    if (CurrentSession().HasAccess(PostRight))
        return true;
    if (tell)
        ui::showError(LevelDeniedText);
    return false;
}
// A posting whose commit the database server did not answer (see
// LostCommit.h), told once the server answers again, or not.
const QString PostedAfterLostCommitText = QStringLiteral(
    "Document Posted !\r\nThe connection to the database server was lost during the posting's commit; the "
    "server has completed it since. The document is posted: do not key or post it again.");
const QString NotPostedText = QStringLiteral("Document Not Posted !");
const QString NotPostedAfterLostCommitText = QStringLiteral(
    "Document Not Posted !\r\nThe connection to the database server was lost during the posting's commit, and "
    "nothing of it was kept. The document is as it was: post it again.");
const QString PostingOutcomeUnknownText = QStringLiteral(
    "Posting Not Confirmed !\r\nThe connection to the database server was lost during the posting's commit, so "
    "whether the document was posted is not known yet. Do not key it again: open it once the server is back, "
    "its status shows whether it was posted.");

QString StoreLockedTextOf(const QString &store)
{
    return StoreLockedText + QStringLiteral("\r\nStore ") + store + QStringLiteral(" is busy with another posting.");
}
namespace {
// What a posting that failed tells: the error (the program's words for a
// server out of reach or a connection lost, saying the document was not
// posted), then, for a failure inside its transaction, the roll-back line.
QString failureText(const std::exception &e, bool rolledBack)
{
    const QString text = rolledBack ? db::failedRun(e).message : db::errorText(e);
    if (dynamic_cast<const db::ServerConnectionError *>(&e))
        return NotPostedText + QStringLiteral("\r\n") + text;
    return text;
}
} // namespace

// Runs of one posting that met another user's change of a shared row.
constexpr int PostingAttempts = 5;

namespace {

// The stores' marks a posting holds, let go together.
struct StoreMarks {
    std::vector<std::unique_ptr<stock::StoreHold>> holds;
    void release()
    {
        for (auto &hold : holds)
            hold->release();
    }
};

// The header's status moved under the posting: another user got there
// first; or the kind's own condition no longer holds (refusal: its text).
struct DocumentChanged {
    QString refusal;
};

// Documents (header table and id) whose posting's commit the server did not
// answer and whose outcome was not read yet: the clerk who posts one again
// is told that the first posting went through, not that another user
// changed the document.
QMutex unconfirmedLock;
QSet<QString> unconfirmedPostings;

} // namespace

PostingSettings PostingSettings::FromProgram()
{
    PostingSettings s;
    s.stockPost = STOCK_POST;
    s.replaceDocDate = REPLACE_DOC_DATE_WITH_POST_DATE.toUpper() == "T";
    const ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    s.updateLedgerDesc = setup.readString("GENERAL", "UPDATE_LEDGER_DESC", "F").toUpper() == "T";
    const ini::IniFile reg(os::joinPath(AppPath, "Register.ini"));
    s.pdfFolder = reg.readString("PRINTER", "DIRECT_PRINTER_PDF", QString()).trimmed();
    return s;
}

PostingSettings PostingSettings::ForSender(PostSender sender, PostingSettings settings)
{
    settings.sender = sender;
    settings.confirm = sender == PostSender::UpdateButton;
    settings.dateMessage = sender == PostSender::UpdateButton;
    settings.stopAfterChecks = sender == PostSender::Other;
    return settings;
}

QString DocumentPdfFolder(const QString &root, std::optional<int> year, const QString &kindFolder)
{
    const QString base = os::nativePath(root.trimmed());
    if (base.isEmpty())
        return QString();
    return os::joinPath(year ? os::joinPath(base, "Y" + QString::number(*year)) : base, kindFolder);
}

QString DocumentPdfFile(const QString &root, std::optional<int> year, const QString &kindFolder, const QString &name,
                        QString *refusal)
{
    if (!IsSafeFileKey(name)) {
        if (refusal)
            *refusal = "PDF Not Created !\r\nThe document name cannot be a file name:\r\n" + name;
        return QString();
    }
    const QString folder = DocumentPdfFolder(root, year, kindFolder);
    if (folder.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("PDF Not Created !\r\nNo folder is set for the PDF copies.");
        return QString();
    }
    return os::joinPath(folder, name + ".pdf");
}

namespace {
QStringList distinctSorted(const QStringList &keys)
{
    QSet<QString> seen;
    QStringList items;
    for (const QString &key : keys)
        if (!seen.contains(key)) {
            seen.insert(key);
            items << key;
        }
    items.sort();
    return items;
}
} // namespace

QStringList DocumentLineItems(db::Database stk, const QString &lineTable, const QString &id)
{
    // Made distinct here, not by a DISTINCT: the engine sorts the whole key
    // column for it, and past its sort memory (some tens of thousands of
    // lines) that sort runs through temporary files.
    QStringList keys;
    for (const db::Row &row : db::rows(stk, "SELECT S_PLULINKID FROM " + lineTable + " WHERE S_ID = ?", {id}))
        keys << row.at(0).toString();
    return distinctSorted(keys);
}

QStringList DocumentLineItems(const PostingContext &context, const QString &lineTable)
{
    if (!context.lines)
        return DocumentLineItems(context.stk, lineTable, context.header.id);
    QStringList keys;
    keys.reserve(qsizetype(context.lines->size()));
    for (const LedgerLine &line : *context.lines)
        keys << line.plulinkid;
    return distinctSorted(keys);
}

int KeysPerReadFor(const QString &connectText)
{
    return db::parseConnectText(connectText).host.isEmpty() ? KeysPerRead : KeysPerRemoteRead;
}

int RowsPerWriteFor(const QString &connectText)
{
    return db::RowsPerBlockFor(connectText);
}

std::vector<db::Row> RowsForKeys(db::Database connection, const QString &select, const QString &keyColumn,
                                 const QStringList &keys, const QString &tail)
{
    std::vector<db::Row> all;
    const int slice = KeysPerReadFor(connection.databaseName());
    for (qsizetype from = 0; from < keys.size(); from += slice) {
        // padded to one of a few list lengths, so a connection keeps few plans
        const db::InList in = db::inList(keys.mid(from, slice));
        std::vector<db::Row> rows =
            db::rows(connection, select + " WHERE " + keyColumn + " IN (" + in.marks + ")" + tail, in.values);
        all.insert(all.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
    return all;
}

std::vector<db::Row> RowsForKeyPairs(db::Database connection, const QString &select, const QString &leadingColumn,
                                     const QVariant &leading, const QString &keyColumn, const QStringList &keys,
                                     const QString &tail)
{
    const QString pair = "(" + leadingColumn + " = ? AND " + keyColumn + " = ?)";
    std::vector<db::Row> all;
    const int slice = KeysPerReadFor(connection.databaseName());
    for (qsizetype from = 0; from < keys.size(); from += slice) {
        // padded like an IN list, so a connection keeps few plans
        const db::InList in = db::inList(keys.mid(from, slice));
        QVariantList values;
        values.reserve(in.values.size() * 2);
        for (const QVariant &key : in.values)
            values << leading << key;
        std::vector<db::Row> rows =
            db::rows(connection, select + " WHERE " + QStringList(in.values.size(), pair).join(" OR ") + tail, values);
        all.insert(all.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
    return all;
}

namespace {

const QString DeletedItemText = QStringLiteral("Sku Code Not Found !");

// A posted line whose item was deleted meanwhile would leave its stock on an
// item nobody can see or delete: the posting is refused, naming the first such
// item. Tested after the lines moved the balances: an item delete running at
// the same moment holds every balance row of its item (in each store), so the
// lines' writes have either waited for it (its delete is seen here) or it
// waits for this posting and sees the stock.
void refuseLinesOfDeletedItems(db::Database app, const std::vector<LedgerLine> &lines)
{
    QStringList keys;
    for (const LedgerLine &line : lines)
        if (!line.plulinkid.trimmed().isEmpty())
            keys << line.plulinkid;
    keys = distinctSorted(keys);
    QSet<QString> found;
    for (const db::Row &r : RowsForKeys(app, "SELECT M_PLULINKID FROM MAS_STOCK", "M_PLULINKID", keys))
        found.insert(r.at(0).toString());
    for (const LedgerLine &line : lines)
        if (!line.plulinkid.trimmed().isEmpty() && !found.contains(line.plulinkid))
            throw std::runtime_error(
                (DeletedItemText + "\r\nSku Code : " + line.plucode.trimmed()).toUtf8().toStdString());
}

} // namespace

DocumentPosting::DocumentPosting(TdmStkMain &document, PostingSettings settings)
    : m_doc(document), m_settings(std::move(settings))
{
}

void DocumentPosting::tell(const QString &text) const
{
    if (!m_settings.quiet)
        ui::showError(text);
}

void DocumentPosting::log(const QString &action, const QString &text) const
{
    TryWriteStockLog("#3  ", m_doc.UserCode(), m_doc.kind().caption, action, AppPath, text);
}

PostingContext DocumentPosting::context(const LedgerHeader &header, db::Database history) const
{
    PostingContext c{m_doc.sys(), m_doc.app(), m_doc.stk(), header, m_doc.UserCode(), QDate::currentDate(), {}, history};
    c.settings = m_settings;
    c.document = &m_doc;
    return c;
}

bool DocumentPosting::runCheck(PostingCheck check, const PostingContext &context)
{
    const LedgerHeader &header = context.header;
    switch (check) {
    case PostingCheck::StoreSetting:
        if (m_doc.kind().refusesNonDefaultStore &&
            db::scalar(m_doc.sys(), "SELECT M_DEFAULT FROM MAS_STORE WHERE M_CODE = ?", {header.storeFrom.trimmed()})
                    .toString() == "F") {
            tell(StoreSettingErrorText);
            return false;
        }
        return true;
    case PostingCheck::Reference:
        if (header.id.isEmpty() || header.refNo.trimmed().isEmpty()) {
            tell(NoReferenceText);
            return false;
        }
        return true;
    case PostingCheck::Header:
        return m_doc.hooks().checkHeaderBeforeLines(context);
    case PostingCheck::Lines:
        if (!m_settings.testsLines)
            return true;
        if (!db::exists(m_doc.stk(), "SELECT 1 FROM " + m_doc.kind().lineTable + " WHERE S_ID = ? AND S_PLUCODE > ''",
                        {header.id})) {
            tell(NoItemText);
            return false;
        }
        return true;
    }
    return true;
}

bool DocumentPosting::commonChecks(const LedgerHeader &header, EditState state, bool needLines)
{
    // the save guard speaks also to a quiet caller
    if (state.headerEditing) {
        ui::showError(SaveDocumentFirstText);
        return false;
    }
    if (state.lineEditing) {
        ui::showError(SaveItemFirstText);
        return false;
    }
    if (!needLines)
        return runCheck(PostingCheck::Reference, context(header));
    const PostingContext checked = context(header);
    for (const PostingCheck check : m_doc.kind().updateChecks)
        if (!runCheck(check, checked))
            return false;
    return true;
}

std::vector<db::Database> DocumentPosting::transactionConnections(const QString &subDocument, db::Database *history)
{
    std::vector<db::Database> connections{m_doc.stk()};
    const std::vector<QString> &writers = m_doc.kind().applicationSubDocuments;
    if (m_doc.kind().coversApplication
        && (writers.empty() || std::find(writers.begin(), writers.end(), subDocument.trimmed().toUpper()) != writers.end()))
        connections.push_back(m_doc.app());
    if (m_doc.kind().coversHistory) {
        *history = m_settings.history.isValid()
                       ? m_settings.history
                       : db::connect(m_doc.stk().connectionName() + "His", QStringLiteral("POSHIS"));
        connections.push_back(*history);
    }
    return connections;
}

namespace {

// What a hook may change of the header (column -> the new value); the key,
// the store, the letter, the number and the status are the engine's.
std::vector<std::pair<QString, QVariant>> headerChanges(const LedgerHeader &before, const LedgerHeader &after)
{
    std::vector<std::pair<QString, QVariant>> out;
    const auto changed = [&](const char *column, const QVariant &was, const QVariant &now) {
        if (was != now)
            out.emplace_back(QString::fromLatin1(column), now);
    };
    changed("S_DATE", DayOf(before.date), DayOf(after.date));
    changed("S_INVOICENO", before.invoiceNo, after.invoiceNo);
    changed("S_ACCTCODE", before.acctCode, after.acctCode);
    changed("S_SUPPLIER", before.supplier, after.supplier);
    changed("S_CUSTOMER", before.customer, after.customer);
    changed("S_STORE_TO", before.storeTo, after.storeTo);
    changed("S_CURRENCY", before.currency, after.currency);
    changed("S_SUB_DOCUMENT", before.subDocument, after.subDocument);
    changed("S_LOCAL", before.local, after.local);
    changed("S_FOREIGN", before.foreign, after.foreign);
    return out;
}

// Two stored values alike: texts without their padding (a null text as an
// empty one), numbers as numbers.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().trimmed() == b.toString().trimmed();
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    bool numberA = false, numberB = false;
    const double x = a.toDouble(&numberA), y = b.toDouble(&numberB);
    if (numberA && numberB)
        return x == y;
    return a == b;
}

} // namespace

DocumentPosting::HeaderRow DocumentPosting::headerRow(const QString &id, bool locked) const
{
    // every column, so that no change of another user's save goes unseen
    // (a destination, a date, an adjustment's type, a credit-note number)
    static QMutex columnsLock;
    static std::map<QString, QStringList> columnsOf;
    QStringList columns;
    {
        QMutexLocker lock(&columnsLock);
        columns = columnsOf[m_doc.kind().headerTable];
    }
    if (columns.isEmpty()) {
        for (const db::Row &r : db::rows(m_doc.stk(), "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                                      " WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION",
                                         {m_doc.kind().headerTable}))
            columns << r.at(0).toString();
        QMutexLocker lock(&columnsLock);
        columnsOf[m_doc.kind().headerTable] = columns;
    }
    HeaderRow row;
    const std::vector<db::Row> found =
        db::rows(m_doc.stk(), "SELECT " + columns.join(", ") + " FROM " + m_doc.kind().headerTable +
                                  " WHERE S_ID = ?" + (locked ? QStringLiteral(" WITH LOCK") : QString()),
                 {id});
    if (found.empty())
        return row;
    for (qsizetype c = 0; c < columns.size(); ++c)
        row[columns.at(c)] = found.front().at(c);
    return row;
}

bool DocumentPosting::SameHeader(const HeaderRow &shown, const HeaderRow &stored)
{
    if (shown.size() != stored.size())
        return false;
    for (const auto &[column, value] : shown) {
        const auto now = stored.find(column);
        if (now == stored.end() || !sameValue(value, now->second))
            return false;
    }
    return true;
}

void DocumentPosting::writeChangedHeader(const LedgerHeader &before, const LedgerHeader &after)
{
    QStringList sets;
    QVariantList values;
    for (const auto &[column, value] : headerChanges(before, after)) {
        sets << column + " = ?";
        values << value;
    }
    if (sets.isEmpty())
        return;
    values << after.id;
    db::exec(m_doc.stk(), "UPDATE " + m_doc.kind().headerTable + " SET " + sets.join(", ") + " WHERE S_ID = ?", values);
}

namespace {
const QString DescriptionColumns = QStringLiteral("S_DESC, S_COLOR, S_SIZE, S_BRAND, S_CATEGORY, S_DEPARTMENT, S_GROUP");
} // namespace

DocumentPosting::LineDescriptions DocumentPosting::readLineDescriptions(const QString &id)
{
    // Only the document's own items are read from the master, a slice of
    // keys at a time.
    const QStringList items = DocumentLineItems(m_doc.stk(), m_doc.kind().lineTable, id);
    LineDescriptions found;
    for (const db::Row &row :
         RowsForKeys(m_doc.app(), "SELECT M_PLULINKID, M_DESC, M_COLOR, M_SIZE, M_BRAND, M_CATEGORY, M_DEPARTMENT, M_GROUP"
                                  " FROM MAS_STOCK", "M_PLULINKID", items))
        found.emplace(row.at(0).toString(), row.mid(1));
    int done = 0;
    for (const QString &item : items) {
        ++done;
        if (!m_settings.progress)
            continue;
        const auto it = found.find(item);
        m_settings.progress(QStringLiteral("%1 / %2  %3")
                                .arg(done)
                                .arg(items.size())
                                .arg(it == found.end() ? item : it->second.at(0).toString()));
    }
    return found;
}

void DocumentPosting::writeLineDescriptions(const QString &id, const LineDescriptions &descriptions)
{
    // Inside the posting's transaction: a posting rolled back leaves the
    // lines' texts as they were. Only lines whose texts differ are written,
    // each by its key; items the master no longer has are left alone.
    for (const db::Row &line : db::rows(m_doc.stk(), "SELECT S_SEQNO, S_PLULINKID, " + DescriptionColumns +
                                                         " FROM " + m_doc.kind().lineTable + " WHERE S_ID = ?",
                                        {id})) {
        const auto it = descriptions.find(line.at(1).toString());
        if (it == descriptions.end() || line.mid(2) == it->second)
            continue;
        QVariantList values = it->second;
        values << id << line.at(0);
        db::exec(m_doc.stk(),
                 "UPDATE " + m_doc.kind().lineTable + " SET S_DESC = ?, S_COLOR = ?, S_SIZE = ?, S_BRAND = ?, S_CATEGORY = ?,"
                 " S_DEPARTMENT = ?, S_GROUP = ? WHERE S_ID = ? AND S_SEQNO = ?",
                 values);
    }
}

void DocumentPosting::copyStatusToLines(const LedgerHeader &header, const QString &status, const QString &extra,
                                        const std::vector<std::pair<QString, QVariant>> &kindValues)
{
    QString sets = QStringLiteral("S_STATUS = ?");
    QVariantList values{status};
    switch (m_doc.kind().linesCopy) {
    case LinesCopy::Status:
        break;
    case LinesCopy::DateAndStatus:
        sets = QStringLiteral("S_EXPIRED = ?, ") + sets;
        values.prepend(DayOf(header.date));
        break;
    case LinesCopy::InvoiceAndStatus:
        sets = QStringLiteral("S_INVOICENO = ?, ") + sets;
        values.prepend(header.invoiceNo);
        break;
    case LinesCopy::InvoiceDateAndStatus:
        sets = QStringLiteral("S_INVOICENO = ?, S_EXPIRED = ?, ") + sets;
        values.prepend(DayOf(header.date));
        values.prepend(header.invoiceNo);
        break;
    case LinesCopy::DateStatusInvoiceAccount:
        sets = QStringLiteral("S_EXPIRED = ?, ") + sets + QStringLiteral(", S_INVOICENO = ?, S_ACCTCODE = ?");
        values.prepend(DayOf(header.date));
        values << header.invoiceNo << header.acctCode;
        break;
    }
    if (!extra.isEmpty())
        sets += ", " + extra;
    // column names come from the kinds' hooks, never from input
    for (const auto &[column, value] : kindValues) {
        sets += ", " + column + " = ?";
        values << value;
    }
    values << header.id;
    db::exec(m_doc.stk(), "UPDATE " + m_doc.kind().lineTable + " SET " + sets + " WHERE S_ID = ?", values);
}

QString DocumentPosting::PdfFile(const QString &id, int year) const
{
    return DocumentPdfFile(m_settings.pdfFolder, year, m_doc.kind().pdfFolder, id);
}

void DocumentPosting::printPdf(const QString &id)
{
    const QString root = os::nativePath(m_settings.pdfFolder.trimmed());
    if (m_settings.quiet || root.isEmpty() || !QDir(root).exists())
        return;
    const QString file = PdfFile(id, QDate::currentDate().year());
    if (file.isEmpty() || !QDir(QFileInfo(file).path()).exists())
        return;
    // the posting is committed by now: a failing copy is only reported
    try {
        m_doc.hooks().printPdf(m_doc, id, file);
    } catch (const std::exception &e) {
        const QString text = dynamic_cast<const db::DbError *>(&e) ? static_cast<const db::DbError &>(e).text()
                                                                    : QString::fromUtf8(e.what());
        ui::showWarning(text);
    }
}

void DocumentPosting::afterCommit(const LedgerHeader &header, bool posts, std::any kindState)
{
    // the posting is committed by now: a failure here is only reported
    PostingContext committed = context(header);
    committed.kindState = std::move(kindState);
    try {
        m_doc.hooks().afterCommit(committed, posts);
    } catch (const std::exception &e) {
        const QString text = dynamic_cast<const db::DbError *>(&e) ? static_cast<const db::DbError &>(e).text()
                                                                    : QString::fromUtf8(e.what());
        log("Warning", header.id);
        if (!m_settings.quiet)
            ui::showWarning(text);
    }
}

const QString StoreWaitText = QStringLiteral("Waiting For Store %1\nBusy With Another Posting\n(Esc To Stop Waiting)");

std::function<bool(qint64)> DocumentPosting::storeWaitShown(const QString &store, bool *gaveUp)
{
    // only where a window can show it: a quiet posting (a batch, a
    // benchmark) waits without one
    if (m_settings.quiet || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {};
    auto shown = std::make_shared<std::unique_ptr<ui::ProgressScope>>();
    return [this, store, gaveUp, shown](qint64 waitedMs) {
        if (waitedMs < StoreWaitShownAfterMs)
            return true;
        if (!*shown) {
            *shown = std::make_unique<ui::ProgressScope>(StoreWaitText.arg(store), m_settings.window, true, true);
        }
        (*shown)->keepAlive();
        if ((*shown)->cancelled()) {
            *gaveUp = true;
            shown->reset();
            return false;
        }
        return true;
    };
}

PostingResult DocumentPosting::Update(const QString &id, const QString &expectedStatus, EditState state)
{
    m_busyStore.clear();
    // the right is the posting's, not its button's: told also to a quiet
    // caller, which would otherwise only see the document stay held
    if (!MayPost())
        return PostingResult::Refused;
    // a group that sees the kind's documents read-only changes none of them,
    // from the window or a batch
    if (rights::WriteRefused(m_doc.kind().letter))
        return PostingResult::Refused;
    // A posting of this document whose commit the server did not answer:
    // once the databases answer again (and the commit left in them is
    // completed) the header says whether it went through, which the
    // window's copy, read before, does not show.
    if (QMutexLocker lock(&unconfirmedLock); unconfirmedPostings.remove(m_doc.kind().headerTable + id)) {
        lock.unlock();
        std::vector<db::Database> connections;
        db::Database history;
        bool answered = false;
        try {
            connections = transactionConnections(m_doc.Header(id).subDocument, &history);
            answered = db::reconnectAfterLostCommit(connections, db::lockTimeout());
        } catch (const db::DbError &) {
        }
        if (!answered) {
            lock.relock();
            unconfirmedPostings.insert(m_doc.kind().headerTable + id);
            lock.unlock();
            tell(PostingOutcomeUnknownText);
            return PostingResult::RolledBack;
        }
        const QString now = m_doc.Header(id).status;
        if (now == "P" || now == "L") {
            if (!m_settings.quiet)
                ui::showInfo(PostedAfterLostCommitText);
            return PostingResult::Changed;
        }
    }
    LedgerHeader header = m_doc.Header(id);
    if (!commonChecks(header, state, true))
        return PostingResult::Refused;
    const QString expected = expectedStatus.isEmpty() ? header.status : expectedStatus;
    if (expected != "H" && !(expected == "L" && m_settings.postsStock())) {
        tell(DocumentChangedText);
        return PostingResult::Changed;
    }
    // the kind's own condition of a document that may still change (a
    // delivery being packed), told before the questions; tested again by the
    // status change itself. A kind without such a condition has nothing to
    // tell here (the status is the status change's own test), so it reads
    // nothing for it.
    if (const QString refusal = m_doc.kind().editable.condition.trimmed().isEmpty()
                                    ? QString()
                                    : m_doc.EditableRefusal(id, expected);
        !refusal.isEmpty() && refusal == m_doc.kind().editable.refusal) {
        tell(refusal);
        return PostingResult::Refused;
    }
    if (!m_doc.hooks().checkBeforePosting(header, m_doc.stk()))
        return PostingResult::Refused;
    if (!m_doc.hooks().checkItemsBeforePosting(header, m_doc.app(), m_doc.stk()))
        return PostingResult::Refused;
    {
        PostingContext checked = context(header);
        if (!m_doc.hooks().checkBeforeQuestion(checked))
            return PostingResult::Refused;
    }
    if (m_settings.stopAfterChecks)
        return PostingResult::Cancelled;
    // The header as the question shows it, after what the kind's checks
    // wrote on a confirmed answer (checked quantities): the posting posts
    // this header or none. Read again inside the transaction, held there, a
    // header another user saved meanwhile is refused, never posted from a
    // copy read before.
    HeaderRow shown = headerRow(id);
    if (m_settings.confirm && !ui::confirm(ConfirmUpdateText))
        return PostingResult::Cancelled;

    // The document-update marks of the stores the posting moves, let go
    // whatever way it ends. All are taken before the transaction, in one
    // order (by store code) for every posting, so a busy store refuses the
    // posting plainly before anything started, never in the middle of it.
    StoreMarks mark;
    if (m_doc.kind().takesStoreLock) {
        const QString own = header.storeFrom.trimmed();
        const auto *others = dynamic_cast<const OtherStoresPosted *>(&m_doc.hooks());
        QStringList stores = others ? others->storesPostedWith(header) : QStringList();
        stores << own;
        stores.removeDuplicates();
        stores.sort();
        for (const QString &store : stores) {
            mark.holds.push_back(std::make_unique<stock::StoreHold>(m_doc.sys(), store));
            QString error;
            bool gaveUp = false;
            const stock::StoreHold::Outcome taken =
                mark.holds.back()->take(header.letter, &error, storeWaitShown(store, &gaveUp));
            if (gaveUp)
                return PostingResult::Cancelled;   // nothing written; the marks go with `mark`
            if (taken != stock::StoreHold::Outcome::Taken) {
                const bool busy = taken == stock::StoreHold::Outcome::Busy;
                if (busy)
                    m_busyStore = store;
                if (!busy || m_settings.tellsBusyStore)
                    tell(!busy ? error : store == own ? StoreLockedText : StoreLockedTextOf(store));
                // the store could not be marked (the database out of reach):
                // nothing was written, and the log says so
                if (!busy)
                    log(db::RollBackWord, id);
                return PostingResult::Refused;
            }
        }
    }
    // The master's texts are read before the transaction; they are written
    // into the lines inside it.
    std::optional<LineDescriptions> descriptions;
    if (m_settings.updateLedgerDesc) {
        try {
            descriptions = readLineDescriptions(id);
        } catch (const db::DbError &e) {
            tell(failureText(e, false));
            return PostingResult::Refused;   // the mark goes with `mark`
        }
    }

    const bool post = m_settings.postsStock();
    const QString target = post ? QStringLiteral("P") : QStringLiteral("L");
    {
        PostingContext before = context(header);
        try {
            m_doc.hooks().beforeTransaction(before, false);
        } catch (const db::DbError &e) {
            tell(failureText(e, false));
            return PostingResult::Refused;   // the mark goes with `mark`
        }
        // what the hook wrote into the header (a credit-note number) is the
        // posting's own change, expected in the row
        for (const auto &[column, value] : headerChanges(header, before.header))
            shown[column] = value;
        header = before.header;
    }
    if (m_settings.replaceDocDate) {
        if (!m_settings.quiet && m_settings.dateMessage)
            ui::showInfo(DatePresetText);
        header.date = QDate::currentDate();
    }
    std::vector<db::Database> connections;
    db::Database history;
    try {
        connections = transactionConnections(header.subDocument, &history);
    } catch (const db::DbError &e) {
        tell(failureText(e, false));
        return PostingResult::Refused;   // the mark goes with `mark`
    }

    std::any kindState;   // what the kind's hooks kept, for afterCommit
    // A posting that meets a row another user's transaction changed while it
    // waited (a chain-wide bookkeeping row such as an item's last receipt, or
    // a deadlock the engine broke against it) is run again from the start:
    // nothing of it was kept, and its conditional status change keeps it from
    // posting twice. Only after the last attempt does it fail.
    const LedgerHeader started = header;
    bool waitedOut = false;   // a lock wait ran out once already
    for (int attempt = 1;; ++attempt) {
        header = started;
        try {
            db::Transaction tx(connections);
            PostingContext posting = context(header, history);
            std::vector<LedgerLine> postedLines;
            // the header read here, held until the commit: what another user
            // saved since it was shown refuses the posting
            HeaderRow stored;
            try {
                stored = headerRow(id, true);
            } catch (const db::DbError &e) {
                if (IsWriteCollision(e))
                    throw DocumentChanged{};
                throw;
            }
            m_doc.hooks().openingUpdate(posting);
            try {
                const int rows = db::exec(
                    m_doc.stk(),
                    "UPDATE " + m_doc.kind().headerTable + " SET S_STATUS = ?, S_USER_POST = ?, S_UPDATE = ?, S_DATE = ? WHERE S_ID = ? AND S_STATUS = ?" +
                        m_doc.EditableClause(),
                    {target, m_doc.UserCode(), QDateTime::currentDateTime(), DayOf(header.date), id, expected});
                if (rows != 1) {
                    const QString refusal = m_doc.EditableRefusal(id, expected);
                    throw DocumentChanged{refusal == m_doc.kind().editable.refusal ? refusal : QString()};
                }
            } catch (const db::DbError &e) {
                if (IsWriteCollision(e))
                    throw DocumentChanged{};
                throw;
            }
            if (!SameHeader(shown, stored))
                throw DocumentChanged{};
            // the lines take the posting's date and texts in the same transaction
            if (m_settings.replaceDocDate)
                UpdateLinesDate(id, header.date, m_doc.stk(), m_doc.kind().lineTable);
            if (descriptions)
                writeLineDescriptions(id, *descriptions);
            log(post ? "Post" : "Lock", id);
            // the header as the status change wrote it; what a hook changes of it
            // from here on is written into the header row too
            header.status = target;
            posting.header.status = target;
            m_doc.hooks().beforePostingLines(posting, post);
            if (post) {
                const std::vector<LedgerLine> lines = m_doc.Lines(id);
                posting.lines = &lines;
                m_doc.hooks().beginPosting(posting);
                int done = 0;
                for (const LedgerLine &line : lines) {
                    m_doc.hooks().postLine(posting, line);
                    m_doc.ShowProgress(++done, int(lines.size()));
                }
                posting.lines = nullptr;
                m_doc.HideProgress();
                postedLines = lines;
            }
            posting.header.id = header.id;
            posting.header.status = target;
            writeChangedHeader(header, posting.header);
            header = posting.header;
            copyStatusToLines(header, target, QString(), m_doc.hooks().postedLinesValues(posting));
            m_doc.hooks().afterPostingLines(posting, post);
            if (post)
                refuseLinesOfDeletedItems(m_doc.app(), postedLines);
            kindState = std::move(posting.kindState);   // also for a commit the server completes later
            // a cut commit is told by the header's status change, which
            // nobody else writes in the moments after
            tx.commit(db::CommitProof(m_doc.stk(), m_doc.kind().headerTable, "S_ID = ?", {id}));
            break;
        } catch (const db::CommitOutcomeUnknown &cut) {
            // The server went away in the middle of the commit, which it may
            // have completed. Once the databases answer again, and the commit
            // left in them is completed, they say which (one database by the
            // header's status change).
            // Logged once known: a posting the server completed keeps its
            // "Post" line as the last word of it.
            m_doc.HideProgress();
            const db::CommitOutcome outcome = db::learnOutcome(cut, db::lockTimeout());
            if (outcome == db::CommitOutcome::Committed) {
                // the rest of the posting goes on over its connections
                try {
                    db::reconnectAfterLostCommit(connections, db::lockTimeout());
                } catch (const db::DbError &) {
                }
                if (!m_settings.quiet)
                    ui::showInfo(PostedAfterLostCommitText);
                break;   // posted: on as after any commit
            }
            if (outcome == db::CommitOutcome::RolledBack) {
                log(db::RollBackWord, id);
                tell(NotPostedAfterLostCommitText);
            } else {
                QMutexLocker lock(&unconfirmedLock);
                unconfirmedPostings.insert(m_doc.kind().headerTable + id);
                lock.unlock();
                log(db::OutcomeNotKnownWord, id);
                tell(PostingOutcomeUnknownText);
            }
            return PostingResult::RolledBack;
        } catch (const DocumentChanged &changed) {
            if (!changed.refusal.isEmpty()) {
                tell(changed.refusal);
                return PostingResult::Refused;
            }
            tell(DocumentChangedText);
            return PostingResult::Changed;
        } catch (const db::LockTimeout &e) {
            // Two postings taking rows in opposite order wait for each other
            // until both lock waits run out (Firebird 3 looks for no deadlock
            // between waits that have a timeout); both are rolled back, and
            // each runs once more after a pause of its own length, so one goes
            // through and the other after it.
            const bool changed = db::isUpdateConflict(e) || db::isDeadlock(e);
            if ((changed || !waitedOut) && attempt < PostingAttempts) {
                waitedOut = waitedOut || !changed;
                m_doc.HideProgress();
                QThread::msleep(QRandomGenerator::global()->bounded(changed ? 20 : 50, changed ? 60 : 1000) * attempt);
                continue;
            }
            m_doc.HideProgress();
            log(db::RollBackWord, id);
            tell(failureText(e, true));
            return PostingResult::RolledBack;
        } catch (const std::exception &e) {
            // The roll-back handler: the transaction is already rolled back by
            // its scope; the mark goes with `mark`, also if showing fails.
            m_doc.HideProgress();
            log(db::RollBackWord, id);
            tell(failureText(e, true));
            return PostingResult::RolledBack;
        }
    }
    mark.release();
    afterCommit(header, post, std::move(kindState));
    if (post)
        printPdf(id);
    return PostingResult::Done;
}

PostingResult DocumentPosting::statusChange(const QString &id, const QString &expected, const QString &target,
                                            EditState state, bool erase)
{
    // as with posting, the right is the status change's own, asked whatever
    // reached it (a button, a menu entry, a batch, another window)
    if (!CurrentSession().HasAccess(erase ? EraseRight : BackRight)) {
        ui::showError(LevelDeniedText);
        return PostingResult::Refused;
    }
    if (rights::WriteRefused(m_doc.kind().letter))
        return PostingResult::Refused;
    LedgerHeader header = m_doc.Header(id);
    if (!commonChecks(header, state, false))
        return PostingResult::Refused;
    if (m_settings.confirm && !ui::confirm(erase ? ConfirmEraseText : ConfirmHoldBackText))
        return PostingResult::Cancelled;
    if (erase) {
        PostingContext before = context(header);
        try {
            m_doc.hooks().beforeTransaction(before, true);
        } catch (const db::DbError &e) {
            tell(failureText(e, false));
            return PostingResult::Refused;
        }
        header = before.header;
    }
    std::optional<LineDescriptions> descriptions;
    if (erase && m_settings.updateLedgerDesc) {
        try {
            descriptions = readLineDescriptions(id);
        } catch (const db::DbError &e) {
            tell(failureText(e, false));
            return PostingResult::Refused;
        }
    }
    // Back and Erase cover the databases the kind's posting covers: a
    // kind's further writes there commit or roll back with the status
    std::vector<db::Database> connections;
    db::Database history;
    try {
        connections = transactionConnections(header.subDocument, &history);
    } catch (const db::DbError &e) {
        tell(failureText(e, false));
        return PostingResult::Refused;
    }
    try {
        db::Transaction tx(connections);
        int rows = 0;
        try {
            rows = db::exec(m_doc.stk(), "UPDATE " + m_doc.kind().headerTable + " SET S_STATUS = ?, S_UPDATE = ? WHERE S_ID = ? AND S_STATUS = ?",
                            {target, QDateTime::currentDateTime(), id, expected});
        } catch (const db::DbError &e) {
            if (IsWriteCollision(e))
                throw DocumentChanged{};
            throw;
        }
        if (rows != 1)
            throw DocumentChanged{};
        QString sets = QStringLiteral("S_STATUS = ?");
        const QString extra = erase ? m_doc.hooks().eraseLinesExtra() : m_doc.hooks().backLinesExtra();
        if (!extra.isEmpty())
            sets = extra + ", " + sets;
        db::exec(m_doc.stk(), "UPDATE " + m_doc.kind().lineTable + " SET " + sets + " WHERE S_ID = ?", {target, id});
        if (descriptions)
            writeLineDescriptions(id, *descriptions);
        PostingContext changed = context(header, history);
        if (erase)
            m_doc.hooks().afterErase(changed);
        else
            m_doc.hooks().afterBack(changed);
        // a cut commit is told by the header's status change
        tx.commit(db::CommitProof(m_doc.stk(), m_doc.kind().headerTable, "S_ID = ?", {id}));
    } catch (const DocumentChanged &) {
        tell(DocumentChangedText);
        return PostingResult::Changed;
    } catch (const db::CommitOutcomeUnknown &e) {
        // never said to be rolled back before the databases tell it
        const db::RunOutcome outcome = db::failedRun(e);
        if (outcome.outcome != db::CommitOutcome::Committed) {
            log(outcome.logWord, id);
            tell(outcome.message);
            return PostingResult::RolledBack;
        }
        if (!m_settings.quiet)
            ui::showInfo(outcome.message);
    } catch (const std::exception &e) {
        tell(failureText(e, true));
        return PostingResult::RolledBack;
    }
    log(erase ? "Trash" : "Hold", id);
    return PostingResult::Done;
}

PostingResult DocumentPosting::Back(const QString &id, EditState state)
{
    return statusChange(id, QStringLiteral("T"), QStringLiteral("H"), state, false);
}

PostingResult DocumentPosting::Erase(const QString &id, const QString &expectedStatus, EditState state)
{
    QString expected = expectedStatus;
    if (expected.isEmpty())
        expected = m_doc.Header(id).status;
    if (expected != "H" && !(expected == "L" && m_settings.postsStock())) {
        tell(DocumentChangedText);
        return PostingResult::Changed;
    }
    return statusChange(id, expected, QStringLiteral("T"), state, true);
}

} // namespace documents
