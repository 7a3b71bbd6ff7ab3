#include "dm_StkMain.h"
#include "LineFigures.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "DocumentPosting.h"
#include "DocumentWriter.h"
#include "KeyReads.h"
#include "LedgerRules.h"
#include "OpenDocuments.h"
#include "uni_StockW.h"

#include "platform/db/BatchStatement.h"
#include "platform/db/WriteConflicts.h"
#include "platform/db/Errors.h"
#include "platform/db/ProgramColumns.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/ui/Dialogs.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <optional>
#include <stdexcept>

namespace documents {

const QString ReferenceExistsText = QStringLiteral("Found !\r\nReference No. already exist.");
const QString InvalidFolderText = QStringLiteral("Edit Denied !\r\nInvalid status selection.");
const QString OnlyHoldText = QStringLiteral("Edit Denied !\r\nOnly Hold document can edit.");
const QString OnlyTrashText = QStringLiteral("Delete Denied !\r\nOnly Trash document can delete.");
const QString SkuEmptyText = QStringLiteral("Sku Code Empty !\r\nPlease key in the sku code.");

QString FolderStatus(Folder folder)
{
    switch (folder) {
    case Folder::Hold:
        return QStringLiteral("H");
    case Folder::Updated:
        return QStringLiteral("P");
    case Folder::Erased:
        return QStringLiteral("T");
    case Folder::Locked:
        return QStringLiteral("L");
    case Folder::InBox:
        break;
    }
    return QString();
}

namespace {


double roundCost(double value)
{
    return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

// The balance's average as a line keeps it: rounded at the setup's cost
// decimals by its rounding mode, whether or not the setup rounds its other
// sums (an average is worked out, never typed).
double keptAverage(double value)
{
    const numbers::Allowed cost = bounds::Cost();
    return numbers::kept(RoundValue(-cost.decimals, GENERAL_ROUNDING_METHOD, true, value), cost);
}

double roundQty(double value)
{
    return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}


const QString HeaderColumns = QStringLiteral(
    "S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_SUB_DOCUMENT, S_STATUS, S_DATE, S_INVOICENO,"
    " S_ACCTCODE, S_SUPPLIER, S_CUSTOMER, S_STORE_TO, S_CURRENCY, S_LOCAL, S_FOREIGN");

} // namespace

} // namespace documents

using namespace documents;

TdmStkMain::TdmStkMain(const QString &letter, db::Database sys, db::Database app, db::Database stk)
    : m_sys(sys), m_app(app), m_stk(stk)
{
    const RegisteredKind *registered = FindKind(letter);
    if (!registered)
        throw std::logic_error(("no document kind registered for " + letter).toStdString());
    m_kind = registered->kind;
    m_hooks = registered->hooks;
    Store = DEFAULT_STORE;
    LinesPerStatement = RowsPerWriteFor(m_stk.databaseName());
    m_tblMLedger.reset(new LedgerTable(m_stk, m_kind.headerTable));
    m_tblMLedger->setIndexFieldNames("S_REFNO");
    m_tblMLedger->setProgramColumns(m_kind.programColumns);
    db::ApplyProgramColumns(*m_tblMLedger, m_kind.headerTable, m_kind.letter);
    m_tblSLedger.reset(new LedgerTable(m_stk, m_kind.lineTable));
    m_tblSLedger->setIndexFieldNames("S_ID;S_SEQNO");
    m_tblSLedger->setProgramColumns(m_kind.lineProgramColumns);
    db::ApplyProgramColumns(*m_tblSLedger, m_kind.lineTable, m_kind.letter);
    m_tblSLedger->setMasterSource(m_tblMLedger.get(), "S_ID", "S_ID");
    // no kind's line holds more than this quantity, out or in
    m_tblSLedger->defineField("S_QTY").setNumberRange(-numbers::LargestQuantity, numbers::LargestQuantity);
    m_tblMLedger->afterScroll = [this](db::Dataset &ds) {
        CurrentId = ds.isEmpty() ? QString() : ds["S_ID"].asString();
    };
    m_tblMovement = std::make_unique<db::Table>(m_stk, "STK_MOVEMENT");
    m_tblMovement->setMasterSource(m_tblSLedger.get(), "S_PLUCODE;S_LINKCODE;S_PLULINKID",
                                   "S_PLUCODE;S_LINKCODE;S_PLULINKID");
    m_tblStore = std::make_unique<db::Table>(m_sys, "MAS_STORE");
    m_tblReference = std::make_unique<db::Table>(m_stk, "STK_REFERENCE");
    m_tblReference->setFilter("S_DOCUMENT = " + db::quoted(m_kind.letter));
    m_tblReference->setFiltered(true);
    m_tblReference->setMasterSource(m_tblStore.get(), "M_CODE", "S_STORE_FROM");
    m_tblStock = std::make_unique<db::Table>(m_app, "MAS_STOCK");
    m_qrySumTotal = std::make_unique<db::Query>(
        m_stk, "Select Sum(S_Qty) As S_QTY, Sum(S_CostTotal) As S_COSTTOTAL, Sum(S_Total) As S_TOTAL\n"
               "From " + m_kind.lineTable + " Where S_ID = :S_ID");
    hookDatasetEvents();
    RegisterOpenDocument(m_kind.letter, this);
}

void TdmStkMain::SelectFolder(Folder folder)
{
    m_folder = folder;
    QString filter = "S_DOCUMENT = " + db::quoted(m_kind.letter) + " and S_STORE_FROM = " + db::quoted(Store);
    const QString status = FolderStatus(folder);
    if (!status.isEmpty())
        filter += " and S_STATUS = " + db::quoted(status);
    if (folderFilter)
        filter = folderFilter(folder);
    m_tblMLedger->setFilter(filter);
    m_tblMLedger->setFiltered(true);
    if (!m_tblMLedger->active())
        m_tblMLedger->open();
    if (!m_tblSLedger->active())
        m_tblSLedger->open();
    m_tblMLedger->first();
    CurrentId = m_tblMLedger->isEmpty() ? QString() : (*m_tblMLedger)["S_ID"].asString();
    openModelDatasets();
}

void TdmStkMain::RefreshDatasets()
{
    if (!m_tblMLedger->active())
        return;
    const QString keep = CurrentId;
    m_tblMLedger->refresh();
    if (!keep.isEmpty())
        m_tblMLedger->locate("S_ID", keep);
    if (m_tblSLedger->active())
        m_tblSLedger->refresh();
}

TdmStkMain::~TdmStkMain()
{
    UnregisterOpenDocument(m_kind.letter, this);
}

QString TdmStkMain::UserCode() const
{
    return CurrentSession().UserCode();
}

void TdmStkMain::log(const QString &action, const QString &text) const
{
    TryWriteStockLog("#3  ", UserCode(), m_kind.caption, action, AppPath, text);
}

void TdmStkMain::ShowProgress(int position, int maximum) const
{
    if (onProgress)
        onProgress(position, maximum);
}

void TdmStkMain::HideProgress() const
{
    if (onProgressDone)
        onProgressDone();
}

QString TdmStkMain::NewDocument(const QString &typedRefNo)
{
    const NewDocumentNumbering numbering = m_hooks->numbering(*this);
    const QString storeKey = DEFAULT_STORE;
    const bool typed = !typedRefNo.trimmed().isEmpty();
    QStringList columns{"S_ID", "S_STORE_FROM", "S_DOCUMENT", "S_REFNO", "S_STORE_KEY", "S_SUB_DOCUMENT",
                        "S_DATE", "S_STATUS", "S_USER", "S_APPROVE_NAME_1", "S_UPDATE", "S_QTY",
                        "S_COSTTOTAL", "S_TOTAL"};
    QVariantList values{QString(), Store, m_kind.letter, QString(), storeKey, numbering.subDocument,
                        DayOf(QDate::currentDate()), "H", UserCode(), CurrentSession().Group(),
                        QDateTime::currentDateTime(), 0.0, 0.0, 0.0};
    for (const auto &[column, value] : m_hooks->newHeaderDefaults()) {
        const qsizetype at = columns.indexOf(column);
        if (at >= 0) {
            values[at] = value;
        } else {
            columns << column;
            values << value;
        }
    }
    const QString insertHeader = "INSERT INTO " + m_kind.headerTable + " (" + columns.join(", ") + ") VALUES (" +
                                 QStringList(columns.size(), QStringLiteral("?")).join(", ") + ")";
    const QString keyOf = "SELECT 1 FROM " + m_kind.headerTable + " WHERE S_ID = ?";

    // The numbering row is taken (WITH LOCK) in the transaction that inserts
    // the header and writes the number back, so a second clerk starting the
    // same kind in the same store waits for this one and then draws the next
    // number. A drawn number some document already has (typed by hand, or a
    // year-month number whose row ran ahead) is passed over, so the sequence
    // never sticks; a typed one is refused.
    enum class Outcome { Made, Exists, Invalid };
    const bool callersTransaction = db::detail::inTransaction(m_stk);
    QString id;
    QString failure;
    const auto take = [&]() -> Outcome {
        const std::vector<db::Row> row =
            db::rows(m_stk, "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = ? AND S_DOCUMENT = ? WITH LOCK",
                     {Store, numbering.sequenceLetter});
        QVariant last = row.empty() ? QVariant() : row.front().at(0);
        QString refNo;
        for (int passed = 0;; ++passed) {
            try {
                refNo = NextReferenceNumber(last);
                if (numbering.shape)
                    refNo = PadReferenceNumber(numbering.shape(refNo));
            } catch (const std::invalid_argument &e) {
                failure = QString::fromUtf8(e.what());
                return Outcome::Invalid;
            }
            if (typed)
                refNo = PadReferenceNumber(typedRefNo);
            id = DocumentKey(Store, numbering.keyLetter, refNo, storeKey);
            if (!db::exists(m_stk, keyOf, {id}))
                break;
            if (typed || passed >= 10000)
                return Outcome::Exists;
            last = refNo;
        }
        values[0] = id;
        values[3] = refNo;
        try {
            db::exec(m_stk, insertHeader, values);
        } catch (const db::KeyViolation &) {
            // a drawn number another clerk took with the store's first
            // numbering row: drawn again, after theirs
            if (typed || callersTransaction)
                return Outcome::Exists;
            throw;
        }
        // the row says the number just taken, as the header's first save does
        if (row.empty())
            db::exec(m_stk, "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES (?, ?, ?)",
                     {Store, numbering.sequenceLetter, refNo});
        else
            db::exec(m_stk, "UPDATE STK_REFERENCE SET S_REFNO = ? WHERE S_STORE_FROM = ? AND S_DOCUMENT = ?",
                     {refNo, Store, numbering.sequenceLetter});
        return Outcome::Made;
    };

    // The "Insert" line comes before the first save, so that a refused
    // save leaves its trace too (its key is the one the number gives now).
    const auto logged = [&](Outcome outcome) {
        if (outcome == Outcome::Invalid) {
            ui::showError(failure);
            return QString();
        }
        log("Insert", id);
        if (outcome == Outcome::Exists) {
            ui::showError(ReferenceExistsText);
            return QString();
        }
        CurrentId = id;
        return id;
    };
    // A caller that makes the whole document in one transaction of its own
    // gets the number with it: rolled back, the number is not used either.
    if (callersTransaction)
        return logged(take());
    constexpr int Attempts = 20;
    for (int attempt = 1;; ++attempt) {
        try {
            db::Transaction tx(m_stk);
            const Outcome outcome = take();
            if (outcome == Outcome::Made)
                tx.commit();
            return logged(outcome);
        } catch (const db::KeyViolation &) {
            // another clerk made the store's first numbering row (and maybe
            // the first number with it): draw again after theirs
            if (attempt == Attempts)
                throw;
        } catch (const db::DbError &e) {
            // the row was taken by a clerk whose transaction ended meanwhile;
            // a lock wait that ran out has waited long enough
            const bool waitedOut = dynamic_cast<const db::LockTimeout *>(&e) && !db::isUpdateConflict(e) &&
                                   !db::isDeadlock(e);
            if (!IsWriteCollision(e) || waitedOut || attempt == Attempts)
                throw;
        }
    }
}

QString TdmStkMain::EditDenied(Folder folder, const QString &id) const
{
    if (folder != Folder::Hold)
        return InvalidFolderText;
    if (Header(id).status != "H")
        return OnlyHoldText;
    // the kind's own guard (a delivery being packed)
    const QString refusal = EditableRefusal(id, QStringLiteral("H"));
    return refusal == m_kind.editable.refusal ? refusal : QString();
}

bool TdmStkMain::DeleteDocument(const QString &id)
{
    if (Header(id).status != "T") {
        ui::showError(OnlyTrashText);
        return false;
    }
    try {
        db::Transaction tx(m_stk);
        m_hooks->beforeDeleteDocument(m_stk, id);
        // The header goes first and only while it is still erased: a Back by
        // another user in between keeps it, and then the lines stay with it.
        if (db::exec(m_stk, "DELETE FROM " + m_kind.headerTable + " WHERE S_ID = ? AND S_STATUS = 'T'", {id}) != 1) {
            ui::showError(DocumentChangedText);
            return false;
        }
        // The line serials go with their lines: left behind, they would be
        // inherited by a later document that is given the same key.
        db::exec(m_stk, "DELETE FROM STK_SLEDGER_SN WHERE S_ID = ?", {id});
        db::exec(m_stk, "DELETE FROM " + m_kind.lineTable + " WHERE S_ID = ?", {id});
        tx.commit();
    } catch (const db::DbError &e) {
        if (!IsWriteCollision(e))
            throw;
        ui::showError(DocumentChangedText);
        return false;
    }
    log("Delete", id);
    if (CurrentId == id)
        CurrentId.clear();
    return true;
}

LedgerHeader TdmStkMain::Header(const QString &id) const
{
    LedgerHeader h;
    const std::vector<db::Row> rows = db::rows(m_stk, "SELECT " + HeaderColumns + " FROM " + m_kind.headerTable + " WHERE S_ID = ?", {id});
    if (rows.empty())
        return h;
    const db::Row &r = rows.front();
    h.id = r.at(0).toString();
    h.storeFrom = r.at(1).toString();
    h.letter = r.at(2).toString();
    h.refNo = r.at(3).toString();
    h.storeKey = r.at(4).toString();
    h.subDocument = r.at(5).toString();
    h.status = r.at(6).toString();
    h.date = r.at(7).toDateTime().date();
    h.invoiceNo = r.at(8).toString();
    h.acctCode = r.at(9).toString();
    h.supplier = r.at(10).toString();
    h.customer = r.at(11).toString();
    h.storeTo = r.at(12).toString();
    h.currency = r.at(13).toString();
    h.local = r.at(14).toDouble();
    h.foreign = r.at(15).toDouble();
    return h;
}

std::vector<LedgerLine> TdmStkMain::Lines(const QString &id) const
{
    std::vector<LedgerLine> lines;
    for (const db::Row &r : db::rows(m_stk,
                                     "SELECT S_SEQNO, S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY, S_COST, S_PRICE"
                                     " FROM " + m_kind.lineTable + " WHERE S_ID = ? ORDER BY S_SEQNO",
                                     {id}))
        lines.push_back({r.at(0).toInt(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                         r.at(4).toString(), r.at(5).toDouble(), r.at(6).toDouble(), r.at(7).toDouble()});
    return lines;
}

namespace documents {

namespace {
QString editableClauseOf(const DocumentKind &kind)
{
    const QString condition = kind.editable.condition.trimmed();
    return condition.isEmpty() ? QString() : " AND (" + condition + ")";
}
} // namespace

bool ChangesInStatus(const QString &status, const QString &stockPost)
{
    // a locked document is completed, and then posted, only where stock is
    // posted; at any other workstation it is as finished as a posted one
    const QString s = status.trimmed();
    return s == QLatin1String("H") || (s == QLatin1String("L") && stockPost.trimmed().toUpper() == QLatin1String("Y"));
}

bool ChangesInStatus(const QString &status)
{
    return ChangesInStatus(status, STOCK_POST);
}

QString EditableRefusalOf(db::Database stk, const DocumentKind &kind, const QString &id, const QString &expectedStatus)
{
    const QString condition = kind.editable.condition.trimmed();
    const std::vector<db::Row> found = db::rows(
        stk, "SELECT S_STATUS, " + (condition.isEmpty() ? QStringLiteral("1") : "IIF(" + condition + ", 1, 0)") +
                 " FROM " + kind.headerTable + " WHERE S_ID = ?",
        {id});
    if (found.empty() || found.front().at(0).toString().trimmed() != expectedStatus.trimmed())
        return DocumentChangedText;
    if (!ChangesInStatus(expectedStatus))
        return OnlyHoldText;
    if (found.front().at(1).toInt() != 1)
        return kind.editable.refusal.isEmpty() ? DocumentChangedText : kind.editable.refusal;
    return QString();
}

bool MayStillChange(db::Database stk, const DocumentKind &kind, const QString &id, const QString &expectedStatus,
                    bool quiet)
{
    // a window showing the document posted or erased changes nothing of it,
    // whatever the row says now
    if (!ChangesInStatus(expectedStatus)) {
        if (!quiet)
            ui::showError(EditableRefusalOf(stk, kind, id, expectedStatus));
        return false;
    }
    int rows = 0;
    // Another user's write holds the header only until its commit; the
    // statement then meets the newer version and is run again, which sees it.
    // A holder that keeps it past the lock wait (a posting), a changed
    // status or the kind's condition no longer holding refuses the write.
    RunPastWriteCollisions([&] {
        rows = db::exec(stk,
                        "UPDATE " + kind.headerTable + " SET S_STATUS = S_STATUS WHERE S_ID = ? AND S_STATUS = ?" +
                            editableClauseOf(kind),
                        {id, expectedStatus});
    });
    if (rows == 1)
        return true;
    if (!quiet) {
        // which of the two refused it, read after the refusal
        const QString refusal = EditableRefusalOf(stk, kind, id, expectedStatus);
        ui::showError(refusal.isEmpty() ? DocumentChangedText : refusal);
    }
    return false;
}

bool WriteDocument(db::Database stk, const DocumentKind &kind, const QString &id, const QString &expectedStatus,
                   const std::function<void()> &write, bool quiet)
{
    if (db::detail::inTransaction(stk)) {
        if (!MayStillChange(stk, kind, id, expectedStatus, quiet))
            return false;
        write();
        return true;
    }
    db::Transaction tx(stk);
    if (!MayStillChange(stk, kind, id, expectedStatus, quiet))
        return false;
    write();
    // the header's status was written above: it tells a cut commit's fate
    tx.commit(db::CommitProof(stk, kind.headerTable, "S_ID = ?", {id}));
    return true;
}

bool HoldPostedDocument(db::Database stk, const DocumentKind &kind, const QString &id, bool quiet)
{
    int rows = 0;
    RunPastWriteCollisions([&] {
        rows = db::exec(stk, "UPDATE " + kind.headerTable + " SET S_STATUS = S_STATUS WHERE S_ID = ? AND S_STATUS = 'P'",
                        {id});
    });
    if (rows == 1)
        return true;
    if (!quiet)
        ui::showError(DocumentChangedText);
    return false;
}

std::vector<db::Row> LockedLines(db::Database stk, const DocumentKind &kind, const QString &id, const QString &columns)
{
    return db::rows(stk, "SELECT " + columns + " FROM " + kind.lineTable + " WHERE S_ID = ? ORDER BY S_SEQNO WITH LOCK",
                    {id});
}

int WriteAfterPosting(db::Database stk, const DocumentKind &kind, const QString &id, int seqNo,
                      const std::vector<std::pair<QString, QVariant>> &values, const QString &extraCondition,
                      const QVariantList &extraBound)
{
    if (values.empty())
        return 0;
    ColumnValues columns;
    for (const auto &[column, value] : values)
        columns.push_back({column, value});
    return WriteDeclaredColumns(stk, kind, id, seqNo, columns, extraCondition, extraBound);
}

} // namespace documents

QString TdmStkMain::EditableClause() const
{
    return editableClauseOf(m_kind);
}

QString TdmStkMain::EditableRefusal(const QString &id, const QString &expectedStatus) const
{
    return EditableRefusalOf(m_stk, m_kind, id, expectedStatus);
}

bool TdmStkMain::LinesMayChange(const QString &id, const QString &expectedStatus, bool quiet) const
{
    return MayStillChange(m_stk, m_kind, id, expectedStatus, quiet);
}

bool TdmStkMain::WriteLines(const QString &id, const QString &expectedStatus, const std::function<void()> &write,
                            bool quiet)
{
    const bool written = WriteDocument(m_stk, m_kind, id, expectedStatus, write, quiet);
    if (written)
        ShowWritten(id);
    return written;
}

void TdmStkMain::ShowWritten(const QString &id)
{
    if (id.isEmpty())
        return;
    for (db::Table *shown : {m_tblMLedger.get(), m_tblSLedger.get()})
        if (shown->active())
            shown->rereadRows(QStringLiteral("S_ID"), {id});
}

QString TdmStkMain::ShownStatus() const
{
    db::Table &h = *m_tblMLedger;
    if (!CurrentId.isEmpty() && h.active() && !h.isEmpty() && h.fieldByName("S_ID").asString() == CurrentId)
        return h.fieldByName("S_STATUS").asTrimmed();
    return QStringLiteral("H");
}

namespace {
// Keys as the engine compares them: trailing blanks do not count.
QString comparedKey(const QString &key)
{
    qsizetype end = key.size();
    while (end > 0 && key.at(end - 1) == QLatin1Char(' '))
        --end;
    return key.left(end);
}
const QString SnapshotItemColumns =
    QStringLiteral("M_DESC, M_COLOR, M_SIZE, M_BRAND, M_CATEGORY, M_DEPARTMENT, M_GROUP");
} // namespace

TdmStkMain::SnapshotCache TdmStkMain::readSnapshots(const QString &store, const std::vector<LineInput> &lines) const
{
    // Read set-wise, a slice of keys per statement: a batch of thousands of
    // lines would otherwise read its balance rows and items one at a time.
    SnapshotCache cache;
    QStringList keys;
    for (const LineInput &line : lines) {
        const QString key = comparedKey(line.plulinkid);
        if (cache.emplace(key, ItemSnapshot{0, db::Row(7)}).second)
            keys << key;
    }
    for (const db::Row &r : documents::RowsForKeyPairs(m_stk, "SELECT S_PLULINKID, S_AVGCOST FROM STK_MOVEMENT",
                                                       "S_STORE", store, "S_PLULINKID", keys))
        if (auto it = cache.find(comparedKey(r.at(0).toString())); it != cache.end())
            it->second.avgCost = keptAverage(r.at(1).toDouble());
    for (const db::Row &r : documents::RowsForKeys(m_app, "SELECT M_PLULINKID, " + SnapshotItemColumns + " FROM MAS_STOCK",
                                                   "M_PLULINKID", keys))
        if (auto it = cache.find(comparedKey(r.at(0).toString())); it != cache.end())
            it->second.fields = r.mid(1);
    return cache;
}

namespace {
// The columns every line is written with, in the order of the bound values.
const QStringList &LineColumns()
{
    static const QStringList columns{
        "S_ID",     "S_SEQNO",  "S_DOCUMENT",  "S_REFNO",  "S_STORE", "S_DATE",     "S_STATUS",   "S_PLUCODE",
        "S_LINKCODE", "S_PLULINKID", "S_BARCODE", "S_QTY", "S_COST",  "S_COSTTOTAL", "S_AVGCOST", "S_PRICE",
        "S_TOTAL",  "S_REASON", "S_DESC",      "S_COLOR",  "S_SIZE",  "S_BRAND",    "S_CATEGORY", "S_DEPARTMENT",
        "S_GROUP"};
    return columns;
}

QString LineInsert(const QString &table, const QStringList &columns)
{
    return "INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" +
           QStringList(columns.size(), QStringLiteral("?")).join(", ") + ")";
}

// Each value of a block of lines is declared as its column is, so it is
// converted exactly as the single insert converts it.
QStringList ColumnTypes(const QString &table, const QStringList &columns)
{
    QStringList types;
    types.reserve(columns.size());
    for (const QString &column : columns)
        types << "TYPE OF COLUMN " + table + "." + column;
    return types;
}
} // namespace

TdmStkMain::LineWriting::LineWriting(const QString &lineTable, const LedgerHeader &header)
    : plainInsert(LineInsert(lineTable, LineColumns())), day(DayOf(header.date))
{
}

TdmStkMain::LineRow TdmStkMain::lineRow(const QString &id, const LedgerHeader &header, int seqNo,
                                        const LineInput &line, SnapshotCache *cache, const LineWriting *writing)
{
    auto read = [&] {
        ItemSnapshot item;
        item.avgCost = keptAverage(
            db::scalar(m_stk, "SELECT S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                       {header.storeFrom, line.plulinkid})
                .toDouble());
        // the item's description and classification as they are now
        std::vector<db::Row> found =
            db::rows(m_app, "SELECT " + SnapshotItemColumns + " FROM MAS_STOCK WHERE M_PLULINKID = ?", {line.plulinkid});
        item.fields = found.empty() ? db::Row(7) : found.front();
        return item;
    };
    // whatever path made the line, its figures are bounded before it is
    // written
    CheckLineFigures(line, seqNo);
    ItemSnapshot once;
    const ItemSnapshot *item = &once;
    if (cache) {
        const QString key = comparedKey(line.plulinkid);
        auto it = cache->find(key);
        if (it == cache->end())
            it = cache->emplace(key, read()).first;
        item = &it->second;
    } else
        once = read();
    // a batch builds its statement and the day once, not once a line
    std::optional<LineWriting> own;
    if (!writing)
        writing = &own.emplace(m_kind.lineTable, header);
    LineRow row;
    QVariantList &bound = row.values;
    bound.reserve(LineColumns().size() + qsizetype(line.values.size()));
    // the figures as they are stored: a text read as its number
    const double qty = LineFigureStored(QStringLiteral("S_QTY"), line.qty).toDouble();
    const double cost = LineFigureStored(QStringLiteral("S_COST"), line.cost).toDouble();
    const double price = LineFigureStored(QStringLiteral("S_PRICE"), line.price).toDouble();
    bound << id << seqNo << header.letter << header.refNo << header.storeFrom << writing->day << QStringLiteral("H")
          << line.plucode << line.linkcode << line.plulinkid << line.barcode << qty << cost << roundCost(qty * cost)
          << item->avgCost << price << qty * price << line.reason;
    bound << item->fields;
    if (line.values.empty())
        return row;
    row.columns = LineColumns();
    for (const auto &[column, value] : line.values) {
        const qsizetype at = row.columns.indexOf(column);
        if (at >= 0)
            bound[at] = LineFigureStored(column, value);
        else {
            row.columns << column;
            bound << LineFigureStored(column, value);
        }
    }
    return row;
}

int TdmStkMain::insertLine(const QString &id, const LedgerHeader &header, int seqNo, const LineInput &line)
{
    const LineRow row = lineRow(id, header, seqNo, line);
    db::exec(m_stk, LineInsert(m_kind.lineTable, row.columns.isEmpty() ? LineColumns() : row.columns), row.values);
    return seqNo;
}

int TdmStkMain::AddLine(const QString &id, const QString &expectedStatus, const LineInput &line)
{
    if (line.linkcode.trimmed().isEmpty()) {
        ui::showError(SkuEmptyText);
        return 0;
    }
    if (const QString refusal = LineFigureRefusal(line, 1); !refusal.isEmpty()) {
        ui::showError(refusal);
        return 0;
    }
    const LedgerHeader header = Header(id);
    LineInput ruled = line;
    const QString refusal = m_hooks->lineRules(header, ruled);
    if (!refusal.isEmpty()) {
        ui::showError(refusal);
        return 0;
    }
    int seqNo = 0;
    const bool written = WriteLines(id, expectedStatus, [&] {
        seqNo = db::scalar(m_stk, "SELECT COALESCE(MAX(S_SEQNO), 0) + 1 FROM " + m_kind.lineTable + " WHERE S_ID = ?", {id}).toInt();
        insertLine(id, header, seqNo, ruled);
        updateTotals(id);
    });
    return written ? seqNo : 0;
}

namespace {
// Column names come from the kinds' hooks and the data modules, never from input.
void updateLineColumns(db::Database stk, const QString &lineTable, const QString &id, int seqNo,
                       const std::vector<std::pair<QString, QVariant>> &values)
{
    QStringList sets;
    QVariantList bound;
    for (const auto &[column, value] : values) {
        CheckLineFigure(column, value, seqNo);
        sets << column + " = ?";
        bound << LineFigureStored(column, value);
    }
    bound << id << seqNo;
    db::exec(stk, "UPDATE " + lineTable + " SET " + sets.join(", ") + " WHERE S_ID = ? AND S_SEQNO = ?", bound);
}
} // namespace

bool TdmStkMain::AddLines(const QString &id, const QString &expectedStatus, const std::vector<LineInput> &lines)
{
    // every line's figures before anything is written: a bad one names its
    // row and nothing of the lines is added
    for (size_t i = 0; i < lines.size(); ++i)
        if (const QString refusal = LineFigureRefusal(lines[i], qint64(i) + 1); !refusal.isEmpty()) {
            ui::showError(refusal);
            return false;
        }
    const LedgerHeader header = Header(id);
    std::vector<LineInput> ruled = lines;
    for (LineInput &line : ruled) {
        QString refusal = line.linkcode.trimmed().isEmpty() ? SkuEmptyText : m_hooks->lineRules(header, line);
        if (!refusal.isEmpty()) {
            ui::showError(refusal);
            return false;
        }
    }
    return WriteLines(id, expectedStatus, [&] {
        int seqNo = db::scalar(m_stk, "SELECT COALESCE(MAX(S_SEQNO), 0) FROM " + m_kind.lineTable + " WHERE S_ID = ?", {id}).toInt();
        SnapshotCache cache = readSnapshots(header.storeFrom, ruled);
        const LineWriting writing(m_kind.lineTable, header);
        // Several lines a statement (one round trip to a server for a block
        // of lines), in the order of their numbers. Lines with further
        // columns of their own go in blocks of lines with the same columns.
        std::optional<db::BatchStatement> batch;
        QStringList batchColumns;
        for (const LineInput &line : ruled) {
            LineRow row = lineRow(id, header, ++seqNo, line, &cache, &writing);
            const QStringList &columns = row.columns.isEmpty() ? LineColumns() : row.columns;
            if (!batch || columns != batchColumns) {
                if (batch)
                    batch->flush();
                batchColumns = columns;
                batch.emplace(m_stk, row.columns.isEmpty() ? writing.plainInsert : LineInsert(m_kind.lineTable, columns),
                              ColumnTypes(m_kind.lineTable, columns), LinesPerStatement);
            }
            batch->add(row.values);
        }
        if (batch)
            batch->flush();
        updateTotals(id);
    });
}

bool TdmStkMain::DeleteLine(const QString &id, const QString &expectedStatus, int seqNo)
{
    return WriteLines(id, expectedStatus, [&] {
        deleteLineWith(id, seqNo, [&] {
            db::exec(m_stk, "DELETE FROM " + m_kind.lineTable + " WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
        });
    });
}

void TdmStkMain::deleteLineWith(const QString &id, int seqNo, const std::function<void()> &deleteRow)
{
    m_hooks->deletingLines(*this, id, seqNo);
    deleteRow();
    // the serials of a deleted line go with it; left behind, a later line
    // given the same number would inherit them
    db::exec(m_stk, "DELETE FROM STK_SLEDGER_SN WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    // the header's totals in the same transaction: a line gone while its
    // header kept the old totals is a document that lies
    updateTotals(id);
}

bool TdmStkMain::ClearLines(const QString &id, const QString &expectedStatus)
{
    return WriteLines(id, expectedStatus, [&] {
        m_hooks->deletingLines(*this, id, 0);
        db::exec(m_stk, "DELETE FROM STK_SLEDGER_SN WHERE S_ID = ?", {id});
        db::exec(m_stk, "DELETE FROM " + m_kind.lineTable + " WHERE S_ID = ?", {id});
        updateTotals(id);
    });
}

void TdmStkMain::checkWriter(const documents::DocumentWriter &writer) const
{
    if (writer.kind().letter != m_kind.letter || writer.kind().lineTable != m_kind.lineTable ||
        writer.kind().headerTable != m_kind.headerTable)
        throw std::logic_error(
            QString("a writer of a %1 used on a %2").arg(writer.kind().caption, m_kind.caption).toStdString());
}

void TdmStkMain::WriteLineValues(documents::DocumentWriter &writer, int seqNo,
                                 const std::vector<std::pair<QString, QVariant>> &values)
{
    checkWriter(writer);
    writeLineValues(writer.id(), seqNo, values);
}

void TdmStkMain::UpdateTotals(documents::DocumentWriter &writer)
{
    checkWriter(writer);
    updateTotals(writer.id());
}

void TdmStkMain::UpdatePostedTotals(const QString &id)
{
    if (!db::detail::inTransaction(m_stk))
        throw std::logic_error("a posted document's totals written outside the transaction that holds it");
    const QString status =
        db::scalar(m_stk, "SELECT S_STATUS FROM " + m_kind.headerTable + " WHERE S_ID = ? WITH LOCK", {id})
            .toString()
            .trimmed();
    if (status != QLatin1String("P"))
        throw std::logic_error(QString("the totals of %1, which is not posted, written as a posted one's")
                                   .arg(id)
                                   .toStdString());
    updateTotals(id);
}

void TdmStkMain::writeLineValues(const QString &id, int seqNo, const std::vector<std::pair<QString, QVariant>> &values)
{
    updateLineColumns(m_stk, m_kind.lineTable, id, seqNo, values);
    // a kind that writes its own cost total keeps it
    for (const auto &value : values)
        if (value.first == "S_COSTTOTAL")
            return;
    const db::Row qc = db::rows(m_stk, "SELECT S_QTY, S_COST FROM " + m_kind.lineTable + " WHERE S_ID = ? AND S_SEQNO = ?",
                                {id, seqNo})
                           .front();
    db::exec(m_stk, "UPDATE " + m_kind.lineTable + " SET S_COSTTOTAL = ? WHERE S_ID = ? AND S_SEQNO = ?",
             {roundCost(qc.at(0).toDouble() * qc.at(1).toDouble()), id, seqNo});
}

bool TdmStkMain::DescriptionEditable(const QString &plulinkid) const
{
    if (plulinkid.isEmpty())
        return false;
    return db::scalar(m_app, "SELECT M_EDITDESC FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toString().trimmed() ==
           "T";
}

void TdmStkMain::updateTotals(const QString &id)
{
    if (m_hooks->ownsTotals()) {
        m_hooks->updateTotals(id, m_stk);
        return;
    }
    db::Query &sums = *m_qrySumTotal;
    sums.close();
    sums.paramByName("S_ID") = id;
    sums.open();
    const double qty = sums["S_QTY"].asFloat(), cost = sums["S_COSTTOTAL"].asFloat(), total = sums["S_TOTAL"].asFloat();
    sums.close();
    db::exec(m_stk, "UPDATE " + m_kind.headerTable + " SET S_QTY = ?, S_COSTTOTAL = ?, S_TOTAL = ? WHERE S_ID = ?",
             {roundQty(qty), roundCost(cost), total, id});
    m_hooks->updateTotals(id, m_stk);
}
