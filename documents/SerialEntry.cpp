/*
 * Holds the serial numbers of one document line while they are entered, tests them against the
 * rule of the document's kind and saves them. Load must come first: it sets the line, builds a row
 * for each unit and copies the rows into a local table. Edits then go to both m_rows and that
 * table, which are tied together by RID and must stay in step. Check marks the rows using the
 * table, the stock register and the document's saved serials. Save runs Check again and replaces
 * the line's saved set as a whole.
 */
#include "SerialEntry.h"
#include "platform/numbers/Numbers.h"

#include "dm_StkMain.h"
#include "uni_StockW.h"

#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace documents {

const QString SerialBlankText = QStringLiteral("Serial Number Blank");
const QString SerialDuplicatedText = QStringLiteral("Serial Number Duplicated Enter");
const QString SerialFoundText = QStringLiteral("Serial Number Found In Stock Balance");
const QString SerialNotFoundText = QStringLiteral("Serial Number Not Found In Stock Balance");
const QString SerialSoldText = QStringLiteral("Serial Number Sold");
const QString SerialWriteOffText = QStringLiteral("Serial Number Write Off");
const QString SerialInDocumentText = QStringLiteral("Serial Number Duplicated At Same Document");

namespace {

// By default a rule refuses no status and tests the serial against the rest of the document; a
// kind passes only what differs.
SerialRule rule(const char *suffix, SerialRule::StoreRow storeRow,
                std::vector<std::pair<QString, QString>> refused = {}, bool documentTest = true)
{
    SerialRule r;
    r.used = true;
    r.captionSuffix = QString::fromLatin1(suffix);
    r.storeRow = storeRow;
    r.refusedStatuses = std::move(refused);
    r.documentTest = documentTest;
    return r;
}

// Only the characters 0 to 9 count, whereas QChar::isDigit would also accept digits of other
// scripts. Empty text is not a number here.
bool allDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

// "1234567" -> key of a serial under an item in the maps below
QString serialKey(const QString &item, const QString &serial)
{
    // The null character keeps the two parts apart: without it, item "A1" with serial "23" and
    // item "A12" with serial "3" would share a key.
    return item + QChar(0) + serial;
}

// Columns of the buffer a title click may sort by.
const QStringList SortFields = {"S_NO", "S_HM_NO", "S_HMPLU", "S_HMDESC", "S_HMCOLOR", "S_HMSIZE",
                                "S_SN", "S_DELETE", "S_STATUS"};

} // namespace

// Only a register row at the line's own store refuses the serial; one held at another store does
// not.
SerialRule SerialRule::Receiving()
{
    return rule(" | Stock Receiving | ", StoreRow::MustNotExist);
}
// The serial must be held at the line's store. The status list is consulted only after that, so a
// sold serial gets its own message instead of "not found".
SerialRule SerialRule::ReturnOutwards()
{
    return rule(" | Stock Return Out | ", StoreRow::MustExist, {{"T", SerialSoldText}});
}
SerialRule SerialRule::TransferOut()
{
    return rule(" | Transfer Out | ", StoreRow::MustExist, {{"T", SerialSoldText}});
}
SerialRule SerialRule::DeliverySupply()
{
    return rule(" | Delivery | ", StoreRow::MustExist, {{"L", SerialWriteOffText}, {"T", SerialSoldText}});
}
// Goods come back here, so the statuses turn round: "T", refused on a supply, passes, and "F" is
// refused as still in stock.
SerialRule SerialRule::DeliveryReturn()
{
    return rule(" | Delivery | ", StoreRow::MustExist, {{"L", SerialWriteOffText}, {"F", SerialFoundText}});
}
// Needs no status list, since ComingBackIn weighs the status itself in Check.
SerialRule SerialRule::AdjustmentIn()
{
    return rule(" | Adjustment | ", StoreRow::ComingBackIn);
}
SerialRule SerialRule::AdjustmentOut()
{
    return rule(" | Adjustment | ", StoreRow::MustExist, {{"L", SerialWriteOffText}, {"T", SerialSoldText}});
}
// Neither the register nor the document is looked at, which leaves the tests for blank serials and
// for duplicates within the line.
SerialRule SerialRule::StockTake()
{
    return rule(" | Stock Take | ", StoreRow::Ignored, {}, false);
}

// Completes a numeric serial to EAN-8 or EAN-13 where the matching setting is "T". With EAN-8 on,
// 1234567 becomes 12345670 silently, and 12345678 becomes 12345670 with a message. A completed
// serial passes through unchanged, so it may be run on the same value again.
QString CompleteSerial(const QString &typed, const QString &ean8, const QString &ean13)
{
    if (!allDigits(typed))
        return typed;
    const auto complete = [&](int body, QString (*checkDigit)(const QString &)) {
        if (typed.size() == body)
            return typed + checkDigit(typed);
        const QString corrected = typed.left(body) + checkDigit(typed.left(body));
        if (corrected != typed)
            ui::showInfo("Incorrect Check Digit !\r\nSystem will auto assign the correct Check Digit.\r\n" + typed +
                         " --> " + corrected);
        return corrected;
    };
    const bool eight = ean8.trimmed().toUpper() == "T", thirteen = ean13.trimmed().toUpper() == "T";
    // The length picks the code, so with only EAN-13 switched on an 8-digit serial is returned as
    // typed.
    if (eight && (typed.size() == 7 || typed.size() == 8))
        return complete(7, Ean8CheckDigit);
    if (thirteen && (typed.size() == 12 || typed.size() == 13))
        return complete(12, Ean13CheckDigit);
    return typed;
}

// The local table is scratch space, dropped and created anew for each entry, so rows left by an
// earlier run never show up. That is also why SQLite may skip waiting for the disk. RID is the
// table's own row number and links a table row to its SerialRow.
SerialEntry::SerialEntry(db::Database app, db::Database stk, SerialRule rule, const QString &localFile)
    : m_app(app), m_stk(stk), m_rule(std::move(rule))
{
    m_buffer = std::make_unique<db::LocalDatabase>(localFile);
    m_buffer->exec("PRAGMA synchronous = OFF");
    m_buffer->exec("DROP TABLE IF EXISTS TMP_SLEDGER_SN");
    m_buffer->exec("CREATE TABLE TMP_SLEDGER_SN (RID INTEGER PRIMARY KEY, S_NO INTEGER, S_HM_NO INTEGER,"
                   " S_HMPLU VARCHAR(15), S_HMDESC VARCHAR(40), S_HMCOLOR VARCHAR(10), S_HMSIZE VARCHAR(10),"
                   " S_SN VARCHAR(40), S_CHGTOSN VARCHAR(40), S_DELETE CHAR(1), S_STATUS VARCHAR(80), S_FLAG CHAR(1),"
                   " S_ID VARCHAR(35), S_SEQNO INTEGER, S_PLUID VARCHAR(56), S_HMPLUID VARCHAR(56))");
    m_buffer->exec("CREATE INDEX TMP_SLEDGER_SN_NO ON TMP_SLEDGER_SN (S_NO, S_HM_NO)");
}

SerialEntry::~SerialEntry() = default;

// Stamps a row with the loaded line's document and number, so m_line must be set before. A saved
// row brings its own pluId and keeps it. Completion can alter sn but leaves changeToSn as it was
// saved, and Check then treats the serial as changed.
void SerialEntry::addRow(SerialRow row)
{
    row.id = m_line.docId;
    row.seqNo = m_line.seqNo;
    if (row.pluId.isEmpty())
        row.pluId = m_line.itemKey;
    // every row the buffer takes has its serial completed
    if (!row.sn.isEmpty())
        row.sn = CompleteSerial(row.sn, SN_EAN_8, SN_EAN_13);
    m_rows.push_back(std::move(row));
}

// Returns true when no unit was left without a saved serial. In posting mode it must also find no
// excess and pass Check, and it stops at the first missing serial, before the buffer is written.
// Rows left after such a stop are incomplete and not fit to show.
bool SerialEntry::Load(const SerialLine &line, bool postingMode)
{
    // 1.
    m_line = line;
    m_rows.clear();
    SavedCount = 0;
    ExcessSaved = true;
    CheckPassed = true;
    AllFresh = true;
    // 2. the line's store and item
    const std::vector<db::Row> lineRow =
        db::rows(m_stk, "SELECT S_STORE, S_PLUCODE, S_COLOR, S_SIZE FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?",
                 {line.docId, line.seqNo});
    // LineStore is what Check compares the register's store with. Both sides are trimmed, so
    // padding in the columns cannot make equal stores differ.
    if (!lineRow.empty()) {
        LineStore = lineRow.front().at(0).toString().trimmed();
        LinePlucode = lineRow.front().at(1).toString().trimmed();
        LineColor = lineRow.front().at(2).toString().trimmed();
        LineSize = lineRow.front().at(3).toString().trimmed();
    }
    // 3. the package's serial-tracked components
    struct Component {
        QString key, plu, desc, color, size;
        int qty;
    };
    std::vector<Component> components;
    // Only components whose stock record has M_SN "T" need serials. A component without a stock
    // record gives an empty flag through the LEFT JOIN and is left out too.
    if (IsPackage())
        for (const db::Row &r : db::rows(m_app,
                                         "SELECT h.M_HMPLULINKID, h.M_HMPLUCODE, h.M_QTY, s.M_DESC, s.M_COLOR, s.M_SIZE,"
                                         " s.M_SN FROM MAS_STOCK_HM h LEFT JOIN MAS_STOCK s"
                                         " ON s.M_PLULINKID = h.M_HMPLULINKID"
                                         " WHERE h.M_PLULINKID = ? ORDER BY h.M_HMPLULINKID",
                                         {line.itemKey}))
            if (r.at(6).toString().trimmed() == "T")
                components.push_back({r.at(0).toString(), r.at(1).toString(), r.at(3).toString(),
                                      r.at(4).toString(), r.at(5).toString(), int(r.at(2).toDouble())});
    // 4. the saved rows, in serial order
    const std::vector<db::Row> saved =
        db::rows(m_stk, "SELECT S_PLULINKID, S_HMPLULINKID, S_SN FROM STK_SLEDGER_SN"
                        " WHERE S_ID = ? AND S_SEQNO = ? AND S_PLULINKID = ? ORDER BY S_SN",
                 {line.docId, line.seqNo, line.itemKey});
    SavedCount = int(saved.size());
    bool result = true;
    const auto componentRow = [](const Component &c, int no, int hmNo) {
        SerialRow row;
        row.no = no;
        row.hmNo = hmNo;
        row.hmPlu = c.plu;
        row.hmDesc = c.desc;
        row.hmColor = c.color;
        row.hmSize = c.size;
        row.hmPluId = c.key;
        return row;
    };
    // With nothing saved a posting fails at once, while the entry window gets blank rows to fill
    // in.
    if (saved.empty()) {
        // 5. a row for every unit, all empty
        ExcessSaved = false;
        if (postingMode)
            return false;
        if (!IsPackage()) {
            for (int i = 1; i <= line.lineQty; ++i) {
                SerialRow row;
                row.no = i;
                addRow(row);
            }
        } else {
            int no = 0;
            for (const Component &c : components) {
                ++no;
                // A package line of 2 whose component has a quantity of 3 gets 6 rows, numbered 1
                // to 6 under that component's no.
                for (int hmNo = 1; hmNo <= c.qty * line.lineQty; ++hmNo)
                    addRow(componentRow(c, no, hmNo));
            }
        }
        result = false;
    } else if (!IsPackage()) {
        // 6. the saved serials first, then empty rows for the units left
        const int count = std::max(line.lineQty, SavedCount);
        ExcessSaved = SavedCount > line.lineQty;
        for (int i = 1; i <= count; ++i) {
            SerialRow row;
            row.no = i;
            if (i <= SavedCount) {
                row.pluId = saved[size_t(i - 1)].at(0).toString();
                row.sn = saved[size_t(i - 1)].at(2).toString();
                // changeToSn remembers the serial as saved, which lets Check tell an untouched row
                // from an edited one.
                row.changeToSn = row.sn;
                AllFresh = false;
            } else {
                result = false;
                if (postingMode)
                    return false;
            }
            addRow(row);
        }
    } else {
        // 7. per component its saved serials, then empty rows for its units left
        int no = 0;
        for (const Component &c : components) {
            ++no;
            int copied = 0;
            // The saved rows come sorted by serial, and this pass keeps that order within the
            // component while copied numbers them from 1.
            for (const db::Row &s : saved) {
                if (s.at(1).toString() != c.key)
                    continue;
                SerialRow row = componentRow(c, no, ++copied);
                row.pluId = s.at(0).toString();
                row.sn = s.at(2).toString();
                row.changeToSn = row.sn;
                AllFresh = false;
                addRow(row);
            }
            const int needed = c.qty * line.lineQty;
            if (copied > needed)
                continue;
            // With 6 needed and 4 copied, blank rows 5 and 6 are added.
            for (int hmNo = copied + 1; hmNo <= needed; ++hmNo) {
                result = false;
                if (postingMode)
                    return false;
                addRow(componentRow(c, no, hmNo));
            }
            ExcessSaved = false;
        }
    }
    // This must come before Check, whose search for duplicates reads the local table and whose
    // marks are written back by the RIDs assigned here.
    writeRows();
    // 8.
    if (postingMode) {
        if (ExcessSaved)
            return false;
        if (!Check())
            return false;
    }
    return result;
}

// This is a full Load: it replaces the line, the rows and the flags, so unsaved entries held by
// the same object are lost.
bool SerialEntry::Verdict(const SerialLine &line)
{
    return Load(line, true);
}

// The buffer lives in the local table; the rows here are its copy in the
// buffer's current order.
void SerialEntry::writeRows()
{
    // One transaction makes the exchange whole: if an insert fails, the rollback brings the former
    // rows back and the error goes on to the caller.
    m_buffer->exec("BEGIN");
    try {
        m_buffer->exec("DELETE FROM TMP_SLEDGER_SN");
        for (SerialRow &r : m_rows) {
            m_buffer->exec("INSERT INTO TMP_SLEDGER_SN (S_NO, S_HM_NO, S_HMPLU, S_HMDESC, S_HMCOLOR, S_HMSIZE, S_SN,"
                           " S_CHGTOSN, S_DELETE, S_STATUS, S_FLAG, S_ID, S_SEQNO, S_PLUID, S_HMPLUID)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {r.no, r.hmNo ? QVariant(r.hmNo) : QVariant(), r.hmPlu, r.hmDesc, r.hmColor, r.hmSize, r.sn,
                            r.changeToSn, r.deleted ? "T" : "F", r.status, r.flag, r.id, r.seqNo, r.pluId, r.hmPluId});
            // The new RID is what later updates and SortBy use to find this row.
            r.rid = m_buffer->lastInsertId();
        }
        m_buffer->exec("COMMIT");
    } catch (...) {
        m_buffer->exec("ROLLBACK");
        throw;
    }
}

// Updates only the two columns that Check sets, for the rows as writeRows numbered them.
void SerialEntry::writeChecks()
{
    m_buffer->exec("BEGIN");
    try {
        for (const SerialRow &r : m_rows)
            m_buffer->exec("UPDATE TMP_SLEDGER_SN SET S_STATUS = ?, S_FLAG = ? WHERE RID = ?", {r.status, r.flag, r.rid});
        m_buffer->exec("COMMIT");
    } catch (...) {
        m_buffer->exec("ROLLBACK");
        throw;
    }
}

void SerialEntry::SetSerial(int row, const QString &typed)
{
    // at() throws std::out_of_range for a row that does not exist; a negative index becomes a huge
    // size_t and is caught the same way. The row's old mark stays until the next Check.
    SerialRow &r = m_rows.at(size_t(row));
    r.sn = CompleteSerial(typed, SN_EAN_8, SN_EAN_13);
    m_buffer->exec("UPDATE TMP_SLEDGER_SN SET S_SN = ? WHERE RID = ?", {r.sn, r.rid});
}

// The row is only marked and stays in the list; Save leaves it out when it writes the new set.
void SerialEntry::SetDeleted(int row, bool deleted)
{
    SerialRow &r = m_rows.at(size_t(row));
    r.deleted = deleted;
    m_buffer->exec("UPDATE TMP_SLEDGER_SN SET S_DELETE = ? WHERE RID = ?", {deleted ? "T" : "F", r.rid});
}

// Lets the local table do the sorting and then puts m_rows in the same order, with S_NO and
// S_HM_NO deciding between equal values. Row indexes change meaning afterwards, so a caller must
// not keep one across this call.
void SerialEntry::SortBy(const QString &field)
{
    const QString column = field.toUpper();
    if (!SortFields.contains(column))
        return;
    // the column is one of the buffer's own, never typed text
    QHash<qint64, size_t> at;
    for (size_t i = 0; i < m_rows.size(); ++i)
        at.insert(m_rows[i].rid, i);
    std::vector<SerialRow> sorted;
    sorted.reserve(m_rows.size());
    // The lookup relies on the table and m_rows holding the same RIDs, since an unknown RID would
    // yield index 0.
    for (const QVariantList &r : m_buffer->rows("SELECT RID FROM TMP_SLEDGER_SN ORDER BY " + column + ", S_NO, S_HM_NO"))
        sorted.push_back(m_rows[at.value(r.at(0).toLongLong())]);
    m_rows = std::move(sorted);
}

// One failed row fails the whole run; markPassed does not touch CheckPassed, so a later good row
// cannot undo it.
void SerialEntry::markFailed(SerialRow &row, const QString &text)
{
    row.flag = "F";
    row.status = text;
    CheckPassed = false;
}

void SerialEntry::markPassed(SerialRow &row)
{
    row.flag = "T";
    row.status.clear();
}

// Tests each row in a fixed order: blank, entered twice, register, refused status, then the
// document's other serials. The first failure gives the row its message and ends its tests. The
// lookups are gathered beforehand so that the loop itself makes no database reads.
bool SerialEntry::Check()
{
    CheckPassed = true;
    // serials entered more than once for the same item (the buffer's own query)
    QSet<QString> doubled;
    // Grouping by component allows the same serial under two different components of a package. On
    // a plain line the component is empty, so the serial alone decides.
    for (const QVariantList &r : m_buffer->rows("SELECT S_SN, COALESCE(S_HMPLUID, '') FROM TMP_SLEDGER_SN"
                                                " WHERE S_SN <> '' GROUP BY S_SN, COALESCE(S_HMPLUID, '')"
                                                " HAVING COUNT(*) > 1"))
        doubled.insert(serialKey(r.at(1).toString(), r.at(0).toString()));

    // the register's rows of the serials entered, one read per item and
    // a hundred serials
    QHash<QString, StoreSerial> held;
    if (m_rule.storeRow != SerialRule::StoreRow::Ignored) {
        QHash<QString, QStringList> byItem;
        for (const SerialRow &r : m_rows)
            if (!r.sn.isEmpty())
                byItem[r.key()] << r.sn;
        for (auto it = byItem.cbegin(); it != byItem.cend(); ++it) {
            const QStringList &serials = it.value();
            // For 250 serials of one item this makes three reads, of 100, 100 and 50. Only the
            // question marks enter the SQL text; the item comes first in values, followed by the
            // serials.
            for (qsizetype from = 0; from < serials.size(); from += 100) {
                const QStringList part = serials.mid(from, 100);
                QVariantList values{it.key()};
                for (const QString &s : part)
                    values << s;
                const QString marks = QStringList(part.size(), QStringLiteral("?")).join(", ");
                for (const db::Row &r : db::rows(m_stk,
                                                 "SELECT S_SN, S_STORE, S_STATUS FROM STK_MOVEMENT_SN"
                                                 " WHERE S_PLULINKID = ? AND S_SN IN (" + marks + ")",
                                                 values))
                    held.insert(serialKey(it.key(), r.at(0).toString()),
                                {r.at(1).toString().trimmed(), r.at(2).toString().trimmed()});
            }
        }
    }
    // the serials the document's lines hold, counted per item
    QHash<QString, int> inDocument;
    // The count covers the whole document, including what this line has already saved. The
    // component's key is used where there is one and otherwise the line's item, to match the
    // register's keys.
    if (m_rule.documentTest)
        for (const db::Row &r : db::rows(m_stk,
                                         "SELECT COALESCE(NULLIF(S_HMPLULINKID, ''), S_PLULINKID), S_SN, COUNT(*)"
                                         " FROM STK_SLEDGER_SN WHERE S_ID = ?"
                                         " GROUP BY COALESCE(NULLIF(S_HMPLULINKID, ''), S_PLULINKID), S_SN",
                                         {m_line.docId}))
            inDocument.insert(serialKey(r.at(0).toString(), r.at(1).toString()), r.at(2).toInt());

    for (SerialRow &row : m_rows) {
        if (row.sn.isEmpty()) {
            markFailed(row, SerialBlankText);
            continue;
        }
        // Looked up with hmPluId and not key(), because the duplicate query groups by the
        // component column, which is empty on a plain line.
        if (doubled.contains(serialKey(row.hmPluId, row.sn))) {
            markFailed(row, SerialDuplicatedText);
            continue;
        }
        const QString key = serialKey(row.key(), row.sn);
        const auto found = held.constFind(key);
        // True only when a register row was found, so found may be read wherever this holds.
        const bool inThisStore = found != held.cend() && found->store == LineStore;
        QString refusal;
        switch (m_rule.storeRow) {
        case SerialRule::StoreRow::Ignored:
            break;
        case SerialRule::StoreRow::MustNotExist:
            if (inThisStore)
                refusal = SerialFoundText;
            break;
        case SerialRule::StoreRow::MustExist:
            if (!inThisStore)
                refusal = SerialNotFoundText;
            break;
        // For the line's own item, a serial held at this store with a status such as "T" passes,
        // while one held here as "F" or at another store is refused. A serial the register does
        // not know passes as well.
        case SerialRule::StoreRow::ComingBackIn:
            // the register is read by the serial's item; the line's own item
            // is the one whose rows refuse a serial already known
            if (!(inThisStore && found->status != "F") && found != held.cend() && row.key() == m_line.itemKey)
                refusal = SerialFoundText;
            break;
        }
        // The status belongs to the register row at this store, and a refusal already given by the
        // switch above is kept.
        if (refusal.isEmpty() && inThisStore)
            for (const auto &[status, text] : m_rule.refusedStatuses)
                if (found->status == status) {
                    refusal = text;
                    break;
                }
        if (!refusal.isEmpty()) {
            markFailed(row, refusal);
            continue;
        }
        if (m_rule.documentTest) {
            // an unchanged loaded serial finds its own saved row
            const int allowed = !AllFresh && row.sn == row.changeToSn ? 1 : 0;
            // An untouched saved serial may occur once, as its own row; a count of 2 means that
            // another row of the document has it too. A newly typed serial may not occur at all,
            // so a count of 1 already fails it.
            if (inDocument.value(key) > allowed) {
                markFailed(row, SerialInDocumentText);
                continue;
            }
        }
        markPassed(row);
    }
    // Passed rows are written too, which clears the marks of an earlier run.
    writeChecks();
    return CheckPassed;
}

// Runs the tests again first, as rows may have been edited since the last Check. Returns true only
// when the new set has been written.
bool SerialEntry::Save(TdmStkMain &document, const QString &expectedStatus)
{
    if (!Check())
        return false;
    // the old set stays unless the whole new one is written; the document
    // may still change (tested on the document module's connection, which
    // is the one written here) and the line is still its line: serials of a
    // line deleted meanwhile would stay behind as rows of no line, taken by
    // the next line given its number
    bool lineThere = false;
    const bool written = document.WriteLines(m_line.docId, expectedStatus, [&] {
        // WITH LOCK, as Firebird has it, holds the line's row until the transaction ends, so the
        // line cannot be deleted between this test and the inserts. The result goes into lineThere
        // because the function has no other way to tell Save why nothing was written.
        lineThere = db::exists(document.stk(),
                               "SELECT 1 FROM " + document.kind().lineTable +
                                   " WHERE S_ID = ? AND S_SEQNO = ? AND S_PLULINKID = ? WITH LOCK",
                               {m_line.docId, m_line.seqNo, m_line.itemKey});
        if (!lineThere)
            return;
        db::Database stk = document.stk();
        // The old set has to go before the inserts, since the new rows carry the same three key
        // values and would be deleted with it.
        db::exec(stk, "DELETE FROM STK_SLEDGER_SN WHERE S_ID = ? AND S_SEQNO = ? AND S_PLULINKID = ?",
                 {m_line.docId, m_line.seqNo, m_line.itemKey});
        for (const SerialRow &r : m_rows)
            if (!r.deleted)
                db::exec(stk, "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN)"
                              " VALUES (?, ?, ?, ?, ?)",
                         {r.id, r.seqNo, r.pluId, r.hmPluId, r.sn});
    });
    if (!written)
        return false;
    if (!lineThere) {
        ui::showError(DocumentChangedText);
        return false;
    }
    // The log entry is made only after the write has succeeded, so a refused save leaves none.
    TryWriteStockLog("#3  ", CurrentSession().UserCode(), "Serial Number Entry" + m_rule.captionSuffix + LinePlucode,
                     "Post", AppPath, m_line.docId + " : " + LinePlucode + " " + LineColor + " " + LineSize);
    return true;
}

// Numbers the rows upwards from the answer in their present order, so a SortBy beforehand decides
// who gets which number: 100 on three rows gives 100, 101 and 102. A blank answer changes nothing.
void SerialEntry::AutoNumber(const QString &answer)
{
    if (answer.trimmed().isEmpty())
        return;
    bool ok = false;
    const qint64 start = numbers::readWhole(answer, &ok, 0, qint64(numbers::LargestNumber));
    if (!ok) {
        ui::showError("'" + answer + "' is not a valid integer value");
        return;
    }
    // Packages are not numbered, and the entered serials stay as they are.
    if (IsPackage())
        return;
    // SetSerial also completes the number, so with EAN-8 on a start of 1234567 gives 12345670 and
    // then 12345687.
    for (size_t i = 0; i < m_rows.size(); ++i)
        SetSerial(int(i), QString::number(start + qint64(i)));
    // Run for its marks: the rows show at once which of the new numbers are refused.
    Check();
}

} // namespace documents
