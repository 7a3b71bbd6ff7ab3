// The ledger's rules on the data module's datasets: what happens when the
// header or a line is changed through the datasets themselves (the window's
// navigators and grids) instead of through the data module's operations.
// Both paths keep the same rules: a new header is numbered and saved at once,
// the key follows the reference number, only held headers change, a line is
// only changed while the document still has the status the window shows.
#include "dm_StkMain.h"

#include <stdexcept>

#include "LedgerRules.h"
#include "uni_StockW.h"

#include "platform/db/Errors.h"
#include "platform/db/ProgramColumns.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDateTime>
#include <optional>
#include <utility>

using namespace documents;

namespace {

double roundCost(double value)
{
    return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

[[noreturn]] void refuse(const QString &text)
{
    ui::showError(text);
    throw db::Abort{};
}

} // namespace

int LedgerTable::sourceInsert(db::Row &buffer, int hint)
{
    int position = 0;
    around(Write::Insert, [&] { position = db::Table::sourceInsert(buffer, hint); });
    return position;
}

int LedgerTable::sourceUpdate(int index, db::Row &buffer, const std::vector<bool> &changed)
{
    int position = 0;
    around(Write::Update, [&] { position = db::Table::sourceUpdate(index, buffer, changed); });
    return position;
}

void LedgerTable::sourceDelete(int index)
{
    around(Write::Delete, [&] { db::Table::sourceDelete(index); });
}

void LedgerTable::around(Write kind, const std::function<void()> &write)
{
    if (aroundWrite)
        aroundWrite(kind, write);
    else
        write();
}

DocumentLinesTable::DocumentLinesTable(db::Database stk, const DocumentKind &kind,
                                       std::function<QString()> expectedStatus)
    : db::Table(stk, kind.lineTable), m_kind(kind), m_expectedStatus(std::move(expectedStatus))
{
}

void DocumentLinesTable::guarded(const QString &id, const std::function<void()> &write)
{
    if (!WriteDocument(connection(), m_kind, id, m_expectedStatus ? m_expectedStatus() : QStringLiteral("H"), write))
        throw db::Abort{};
}

int DocumentLinesTable::sourceInsert(db::Row &buffer, int hint)
{
    int position = 0;
    guarded(buffer.at(fieldByName("S_ID").index()).toString(),
            [&] { position = db::Table::sourceInsert(buffer, hint); });
    return position;
}

int DocumentLinesTable::sourceUpdate(int index, db::Row &buffer, const std::vector<bool> &changed)
{
    int position = 0;
    guarded(buffer.at(fieldByName("S_ID").index()).toString(),
            [&] { position = db::Table::sourceUpdate(index, buffer, changed); });
    return position;
}

void DocumentLinesTable::sourceDelete(int index)
{
    guarded(fieldByName("S_ID").asString(), [&] { db::Table::sourceDelete(index); });
}

DeclaredColumnsTable::DeclaredColumnsTable(db::Database stk, const DocumentKind &kind)
    : db::Table(stk, kind.lineTable), m_kind(kind)
{
}

int DeclaredColumnsTable::sourceInsert(db::Row &, int)
{
    throw std::logic_error(QString("no line is added to a posted %1 here").arg(m_kind.caption).toStdString());
}

void DeclaredColumnsTable::sourceDelete(int)
{
    throw std::logic_error(QString("no line is deleted from a posted %1 here").arg(m_kind.caption).toStdString());
}

int DeclaredColumnsTable::sourceUpdate(int index, db::Row &buffer, const std::vector<bool> &changed)
{
    const QStringList names = fieldNames();
    for (size_t i = 0; i < changed.size() && qsizetype(i) < names.size(); ++i)
        if (changed[i] && !m_kind.writableAfterPosting.lines.contains(names.at(qsizetype(i)), Qt::CaseInsensitive))
            throw std::logic_error(QString("%1 of a %2 is not writable after posting")
                                       .arg(names.at(qsizetype(i)), m_kind.caption)
                                       .toStdString());
    if (const qsizetype letter = names.indexOf(QStringLiteral("S_DOCUMENT"));
        letter >= 0 && buffer.at(letter).toString().trimmed() != m_kind.letter)
        throw std::logic_error(QString("a line of another kind than %1").arg(m_kind.caption).toStdString());
    int position = 0;
    const auto write = [&] { position = db::Table::sourceUpdate(index, buffer, changed); };
    if (aroundWrite)
        aroundWrite(write);
    else
        write();
    return position;
}

void TdmStkMain::hookDatasetEvents()
{
    m_tblMLedger->aroundWrite = [this](LedgerTable::Write kind, const std::function<void()> &write) {
        headerWrite(kind, write);
    };
    m_tblSLedger->aroundWrite = [this](LedgerTable::Write kind, const std::function<void()> &write) {
        lineWrite(kind, write);
    };

    db::Table &h = *m_tblMLedger;
    h.beforeInsert = [this](db::Dataset &) { tblMLedgerBeforeInsert(); };
    h.beforeEdit = [this](db::Dataset &) { tblMLedgerBeforeEdit(); };
    h.beforePost = [this](db::Dataset &) { tblMLedgerBeforePost(); };
    h.afterPost = [this](db::Dataset &) { tblMLedgerAfterPost(); };
    h.beforeDelete = [this](db::Dataset &) { tblMLedgerBeforeDelete(); };

    db::Table &l = *m_tblSLedger;
    l.beforeInsert = [this](db::Dataset &) { tblSLedgerBeforeChange(); };
    l.beforeEdit = [this](db::Dataset &) { tblSLedgerBeforeChange(); };
    l.beforePost = [this](db::Dataset &) { tblSLedgerBeforePost(); };
    l.beforeDelete = [this](db::Dataset &ds) {
        tblSLedgerBeforeChange();
        m_deletingSeqNo = ds["S_SEQNO"].asInteger();
    };

    // Balance rows have one writer, the stock ledger, so that every balance
    // rule (new-row defaults, counters and their year twins) is in one place.
    const auto readOnly = [](db::Dataset &) {
        throw db::DatasetError(QStringLiteral("Balances are changed by postings only."));
    };
    m_tblMovement->beforeInsert = readOnly;
    m_tblMovement->beforeEdit = readOnly;
    m_tblMovement->beforeDelete = readOnly;
}

void TdmStkMain::openModelDatasets()
{
    if (!m_tblStore->active())
        m_tblStore->open();
    m_tblStore->locate("M_CODE", Store);
    if (!m_tblReference->active())
        m_tblReference->open();
    if (!m_tblMovement->active())
        m_tblMovement->open();
    if (!m_tblStock->active())
        m_tblStock->open();
}

void TdmStkMain::SelectStore(const QString &code)
{
    if (code.trimmed().isEmpty())
        return;
    Store = code.trimmed();
    SelectFolder(m_folder);
}

// ---- header --------------------------------------------------------------------

void TdmStkMain::tblMLedgerBeforeInsert()
{
    // A new header is numbered and stored at once, so that the number is
    // taken; the dataset's own blank row gives way to it, and the new header
    // is opened for editing in the Hold folder.
    OpenNewHeader(NewDocument());
    throw db::Abort{};
}

void TdmStkMain::OpenNewHeader(const QString &id)
{
    if (id.isEmpty())
        return;
    if (m_folder != Folder::Hold)
        SelectFolder(Folder::Hold);
    m_tblMLedger->refresh();
    m_tblMLedger->locate("S_ID", id);
    CurrentId = id;
    m_tblMLedger->edit();
}

void TdmStkMain::tblMLedgerBeforeEdit()
{
    const QString denied = EditDenied(m_folder, CurrentId);
    if (!denied.isEmpty())
        refuse(denied);
}

void TdmStkMain::tblMLedgerBeforePost()
{
    db::Table &h = *m_tblMLedger;
    const QString oldId = h["S_ID"].oldValue().toString();
    const QString refNo = PadReferenceNumber(h["S_REFNO"].asTrimmed());
    // the key keeps its letter part (a return numbered on another sequence)
    const QString storeFrom = h["S_STORE_FROM"].asTrimmed();
    QString keyLetter = m_kind.letter;
    if (oldId.startsWith(storeFrom + "-"))
        keyLetter = oldId.mid(storeFrom.size() + 1).section('-', 0, 0);
    const QString newId = DocumentKey(storeFrom, keyLetter, refNo, h["S_STORE_KEY"].asTrimmed());
    if (newId != oldId && db::exists(m_stk, "SELECT 1 FROM " + m_kind.headerTable + " WHERE S_ID = ?", {newId}))
        refuse(ReferenceExistsText);
    h["S_UPDATE"].setValue(QDateTime::currentDateTime());
    h["S_REFNO"].setValue(refNo);
    h["S_ID"].setValue(newId);
    m_postingFromId = oldId;
    m_postingFromDate = h["S_DATE"].oldValue().toDateTime().date();
    m_postingFromStatus = h["S_STATUS"].oldValue().toString().trimmed();
}

void TdmStkMain::headerWrite(LedgerTable::Write kind, const std::function<void()> &write)
{
    db::Table &h = *m_tblMLedger;
    if (kind != LedgerTable::Write::Update) {
        write();
        return;
    }
    // the row as the window showed it when the change began (also for a save
    // made with the header's events switched off)
    const QString fromId = m_postingFromId.isEmpty() ? h["S_ID"].oldValue().toString() : m_postingFromId;
    const QString fromStatus =
        m_postingFromId.isEmpty() ? h["S_STATUS"].oldValue().toString().trimmed() : m_postingFromStatus;
    const QString id = h["S_ID"].asString();
    const QDate date = h["S_DATE"].asDateTime().date();
    const bool keyChanged = !m_postingFromId.isEmpty() && m_postingFromId != id;
    const bool dateChanged = !m_postingFromId.isEmpty() && m_kind.linesFollowDate && date.isValid() &&
                             date != m_postingFromDate;
    // The header is saved only while the document may still change, tested
    // in the save's own transaction: a header posted, erased or (a kind's
    // own state) packed by another user since the edit began keeps what
    // they left. The header and what its lines take from it are saved
    // together: a key change that saved the header but not the lines would
    // leave them without a header.
    const bool joined = db::detail::inTransaction(m_stk);
    std::optional<db::Transaction> tx;
    if (!joined)
        tx.emplace(m_stk);
    if (!LinesMayChange(fromId, fromStatus))
        throw db::Abort{};
    // a figure typed into the header (a discount on the whole document)
    // moves the totals the header shows, saved with it
    bool figureTyped = false;
    for (int i = 0; i < h.fieldCount() && !figureTyped; ++i) {
        const db::Field &f = h.field(i);
        figureTyped = f.isData() && f.isNumeric() && f.value() != f.oldValue();
    }
    try {
        write();
    } catch (const db::KeyViolation &e) {
        // another clerk saved a header of the typed number since the test
        // before the save
        if (!keyChanged)
            throw;
        throw db::KeyViolation(ReferenceExistsText, e.engineCode());
    }
    if (keyChanged) {
        db::exec(m_stk, "UPDATE " + m_kind.lineTable + " SET S_ID = ?, S_REFNO = ? WHERE S_ID = ?",
                 {id, h["S_REFNO"].asString(), m_postingFromId});
        db::exec(m_stk, "UPDATE STK_SLEDGER_SN SET S_ID = ? WHERE S_ID = ?", {id, m_postingFromId});
    }
    if (dateChanged)
        UpdateLinesDate(id, date, m_stk, m_kind.lineTable);
    // after the lines have followed a new key, so the totals sum them
    const bool totalsFollow = figureTyped && !m_hooks->ownsTotals();
    if (totalsFollow)
        updateTotals(id);
    if (tx)
        tx->commit();
    if (keyChanged || dateChanged)
        m_linesFollowedHeader = true;
}

void TdmStkMain::tblMLedgerAfterPost()
{
    db::Table &h = *m_tblMLedger;
    const QString id = h["S_ID"].asString();
    const bool linesChanged = m_linesFollowedHeader;
    m_linesFollowedHeader = false;
    m_postingFromId.clear();
    CurrentId = id;
    if (linesChanged && m_tblSLedger->active())
        m_tblSLedger->refresh();
    // (the totals the save wrote into the header are read again by the
    // save itself, once its followers here and a kind's have run)
}

void TdmStkMain::tblMLedgerBeforeDelete()
{
    // DeleteDocument refuses a header that is not erased, and takes the
    // lines and their serials with the header in one transaction.
    if (DeleteDocument(CurrentId))
        m_tblMLedger->refresh();
    throw db::Abort{};
}

// ---- lines -----------------------------------------------------------------------

void TdmStkMain::tblSLedgerBeforeChange()
{
    if (m_tblMLedger->inEditMode())
        m_tblMLedger->post();
    if (CurrentId.isEmpty())
        throw db::Abort{};
    const QString shown = (*m_tblMLedger)["S_STATUS"].asTrimmed();
    const QString refusal = EditableRefusal(CurrentId, shown);
    if (refusal.isEmpty())
        return;
    ui::showError(refusal);
    if (refusal == DocumentChangedText)
        m_tblMLedger->refresh();
    throw db::Abort{};
}

void TdmStkMain::tblSLedgerBeforePost()
{
    db::Table &l = *m_tblSLedger;
    if (l["S_LINKCODE"].asTrimmed().isEmpty())
        refuse(SkuEmptyText);
    const LedgerHeader header = Header(CurrentId);
    LineInput input;
    input.plucode = l["S_PLUCODE"].asTrimmed();
    input.linkcode = l["S_LINKCODE"].asTrimmed();
    input.plulinkid = l["S_PLULINKID"].asTrimmed();
    if (input.plulinkid.isEmpty())
        input.plulinkid = input.plucode + "-" + input.linkcode;
    input.barcode = l["S_BARCODE"].asString();
    input.qty = l["S_QTY"].asFloat();
    input.cost = l["S_COST"].asFloat();
    input.price = l["S_PRICE"].asFloat();
    input.reason = l["S_REASON"].asString();
    for (const QString &column : m_hooks->lineRuleColumns())
        if (const db::Field *field = l.findField(column))
            input.values.emplace_back(column, field->value());
    const QString refusal = m_hooks->lineRules(header, input);
    if (!refusal.isEmpty())
        refuse(refusal);

    // the line's number and what the kind's rules work out are set here
    // whatever the kind keeps from the user
    const db::ProgramWrite rules(l, l.programColumns());
    const bool inserting = l.state() == db::Dataset::State::Insert;
    // a saved line given another item's code becomes that item's line
    // whole: none of the old item's words stay beside the new code
    const bool itemChanged = !inserting && l["S_PLULINKID"].oldValue().toString().trimmed() != input.plulinkid;
    if (inserting)
        l["S_SEQNO"].setValue(
            db::scalar(m_stk, "SELECT COALESCE(MAX(S_SEQNO), 0) + 1 FROM " + m_kind.lineTable + " WHERE S_ID = ?", {header.id}));
    if (inserting || itemChanged) {
        // the item's description and classification as they are now
        const std::vector<db::Row> item =
            db::rows(m_app, "SELECT M_DESC, M_COLOR, M_SIZE, M_BRAND, M_CATEGORY, M_DEPARTMENT, M_GROUP FROM MAS_STOCK"
                            " WHERE M_PLULINKID = ?",
                     {input.plulinkid});
        const char *snapshot[] = {"S_DESC", "S_COLOR", "S_SIZE", "S_BRAND", "S_CATEGORY", "S_DEPARTMENT", "S_GROUP"};
        for (int i = 0; i < 7 && !item.empty(); ++i)
            if (itemChanged || l[snapshot[i]].asTrimmed().isEmpty())
                l[snapshot[i]].setValue(item.front().at(i));
    }
    l["S_ID"].setValue(header.id);
    l["S_PLULINKID"].setValue(input.plulinkid);
    l["S_STORE"].setValue(header.storeFrom);
    l["S_DATE"].setValue(DayOf(header.date));
    l["S_REFNO"].setValue(header.refNo);
    l["S_STATUS"].setValue(QStringLiteral("H"));
    l["S_DOCUMENT"].setValue(m_kind.letter);
    l["S_QTY"].setValue(input.qty);
    l["S_AVGCOST"].setValue(roundCost(
        db::scalar(m_stk, "SELECT S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                   {header.storeFrom, input.plulinkid})
            .toDouble()));
    l["S_COSTTOTAL"].setValue(roundCost(input.qty * input.cost));
    // the kind's own columns of the line, as its rules set them
    for (const auto &[column, value] : input.values)
        if (db::Field *field = l.findField(column))
            field->setValue(value);
}

void TdmStkMain::lineWrite(LedgerTable::Write kind, const std::function<void()> &write)
{
    // the status the window shows, tested in the write's own transaction
    const bool written = WriteLines(CurrentId, ShownStatus(), [&] {
        if (kind == LedgerTable::Write::Delete) {
            deleteLineWith(CurrentId, m_deletingSeqNo, write);
            return;
        }
        write();
        // the header's totals in the same transaction: a line kept while its
        // header was left with the old totals is a document that lies
        updateTotals(CurrentId);
    });
    if (!written)
        throw db::Abort{};
}

