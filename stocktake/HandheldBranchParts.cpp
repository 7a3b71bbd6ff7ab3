/*
 * Turns the records of a posting run into items, line numbers and document rows. A branch picks a
 * Walk from its table, FindItem looks each record up by that walk, and the keys of the items found
 * feed the batched reads of extra data. WriteRunDocument hands out the DocumentWriter through
 * which lines, serial rows and the remark are stored. A record is known by its position, and the
 * same index serves run.records, run.states and KeyAt.
 */
#include "HandheldBranchParts.h"

#include "platform/db/SharedRows.h"
#include "documents/DocumentPosting.h"
#include "documents/LedgerRules.h"
#include "documents/dm_StkMain.h"
#include "documents/uni_StockW.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QSet>

namespace handheld::branch {

// Table order matters: a row with both fields empty matches everything and hides the rows after
// it. The result refers into the table, so the table must outlive it; without a match it is a
// static walk that finds nothing.
const Walk &ChooseWalk(const std::vector<Walk> &table, const QString &codeKind, const QString &extension)
{
    static const Walk none;
    for (const Walk &w : table)
        if ((w.codeKind.isEmpty() || w.codeKind == codeKind) && (w.extension.isEmpty() || w.extension == extension))
            return w;
    return none;
}

// The last row must stay last: with the default empty allKind it matches every code kind that P, B
// and A did not take.
std::vector<Walk> CodeKindWalks(const QString &skuNotFound, const QString &allNotFound, const QString &extension,
                                const QString &allKind)
{
    return {
        {"P", extension, ItemBy::SkuCode, skuNotFound},
        {"B", extension, ItemBy::Barcode, BarcodeNotFoundText},
        {"A", extension, ItemBy::Alu, AluNotFoundText},
        {allKind, extension, ItemBy::ResolvedKey, allNotFound},
    };
}

void ReportProgress(const PostingRun &run, int record)
{
    if (run.progress)
        run.progress(record + 1, int(run.records.size()));
}

// The pointers are followed unchecked, so records without an item must be left out of the list
// beforehand.
QStringList DistinctKeys(const std::vector<const Item *> &found)
{
    QStringList keys;
    for (const Item *item : found)
        keys << item->plulinkid;
    keys.removeDuplicates();
    return keys;
}

// Counting UTF-16 units could split a surrogate pair. A remark of 39 letters and one emoji is 41
// units but 40 characters, and is returned whole.
QString RemarkCut(const QString &remark)
{
    // characters as the database counts them, not UTF-16 units
    const QList<uint> characters = remark.toUcs4();
    if (characters.size() <= 40)
        return remark;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), 40);
}

void AppendCaptionToRemark(documents::DocumentWriter &document, const PostingRun &run)
{
    if (run.captionCode.isEmpty())
        return;
    const db::Row header = document.Header("S_REMARK");
    const QString remark = header.isEmpty() ? QString() : header.front().toString();
    // The cut falls at the end, so a long remark shortens the code: 38 characters plus a code of 5
    // keep only the code's first 2.
    document.SetHeader({{"S_REMARK", RemarkCut(remark + run.captionCode)}});
}

// A position outside run.keys counts as unresolved, so the key list may be shorter than the
// records.
QString KeyAt(const PostingRun &run, int record)
{
    return record >= 0 && record < run.keys.size() ? run.keys.at(record) : QStringLiteral("-1");
}

const Item *FindItem(const ItemMaps &items, const Walk &walk, const PostingRun &run, int record)
{
    const QString code = run.records[size_t(record)].code.trimmed();
    switch (walk.by) {
    case ItemBy::SkuCode: return items.find(items.byPlu, code);
    case ItemBy::Barcode: return items.find(items.byBarcode, code);
    case ItemBy::Alu: return items.find(items.byAlu, code);
    case ItemBy::ResolvedKey: {
        const QString key = KeyAt(run, record);
        // "-1" only marks a missing key and is never looked up as one.
        return key == "-1" ? nullptr : items.byKeyOrNull(key);
    }
    case ItemBy::CodeIsKey: return items.byKeyOrNull(code);
    case ItemBy::Nothing: break;
    }
    return nullptr;
}

const Item *FindOrSayNotFound(const ItemMaps &items, const Walk &walk, const PostingRun &run, int record)
{
    const Item *item = FindItem(items, walk, run, record);
    if (!item)
        ui::showError(walk.notFound + run.records[size_t(record)].code.trimmed());
    return item;
}

bool UnresolvedUnderAllCodes(const Walk &walk, const PostingRun &run, int record)
{
    // Tested before the key, so a posted record that has no key is not reported as not found.
    if (run.states[size_t(record)] == StatePosted)
        return true;
    if (KeyAt(run, record) == "-1") {
        ui::showError(walk.notFound + run.records[size_t(record)].code.trimmed());
        return true;
    }
    return false;
}

// Parameters bind in order, so the marks for `leading` must stand before "%1" in the select.
// Without keys no query runs. A key repeated in two slices delivers its rows twice, so pass
// distinct keys.
void ReadByKeys(db::Database connection, const QString &select, const QVariantList &leading, const QStringList &keys,
                const std::function<void(const db::Row &)> &each)
{
    for (qsizetype from = 0; from < keys.size(); from += documents::KeysPerRead) {
        const db::InList in = db::inList(keys.mid(from, documents::KeysPerRead));
        for (const db::Row &row : db::rows(connection, select.arg(in.marks), leading + in.values))
            each(row);
    }
}

// The column name becomes part of the SQL text. An item without a balance row has no entry in the
// map, while a NULL value is stored as 0.
std::map<QString, double> BalanceValues(db::Database stk, const QString &column, const QString &store,
                                        const QStringList &keys)
{
    std::map<QString, double> values;
    for (const db::Row &r : documents::RowsForKeyPairs(stk, "SELECT S_PLULINKID, " + column + " FROM STK_MOVEMENT",
                                                       "S_STORE", store, "S_PLULINKID", keys))
        values[r.at(0).toString()] = r.at(1).toDouble();
    return values;
}

void ReadForKeys(db::Database connection, const QString &select, const QString &keyColumn,
                 const QVariantList &leading, const QStringList &keys, const std::function<void(const db::Row &)> &each)
{
    constexpr qsizetype manyKeys = 400;
    if (keys.size() <= manyKeys) {
        // The text put in brings its own "%1", which ReadByKeys then replaces with the marks of
        // each slice. Exactly 400 keys still go this way; 401 take the single pass below.
        ReadByKeys(connection, select.arg(" AND " + keyColumn + " IN (%1)"), leading, keys, each);
        return;
    }
    const QSet<QString> wanted(keys.begin(), keys.end());
    for (const db::Row &row : db::rows(connection, select.arg(QString()), leading))
        if (wanted.contains(row.at(0).toString()))
            each(row);
}

bool WriteRunDocument(TdmStkMain &document, const PostingRun &run,
                      const std::function<bool(documents::DocumentWriter &)> &write)
{
    bool written = false;
    // A refused document leaves `written` false, and the && also turns a write that reported
    // failure into false.
    return documents::WriteDocument(document, run.id, run.expectedStatus,
                                    [&](documents::DocumentWriter &w) { written = write(w); }) &&
           written;
}

int LastSeqNo(TdmStkMain &document, const QString &id)
{
    return db::scalar(document.stk(),
                      "SELECT COALESCE(MAX(S_SEQNO), 0) FROM " + document.kind().lineTable + " WHERE S_ID = ?", {id})
        .toInt();
}

// The two lists run in parallel: lines[k] belongs to records[k]. A record without a serial number
// still uses up its number: from firstSeqNo 11, the third record's row gets 13 even when the
// second has none.
void WriteSerialRows(documents::DocumentWriter &document, const PostingRun &run, int firstSeqNo,
                     const std::vector<int> &records, const std::vector<documents::LineInput> &lines)
{
    for (size_t k = 0; k < records.size(); ++k) {
        const QString &sn = run.records[size_t(records[k])].sn;
        if (sn.trimmed().isEmpty())
            continue;
        document.InsertRow(documents::SerialTable, {{"S_SEQNO", firstSeqNo + int(k)},
                                                    {"S_PLULINKID", lines[k].plulinkid},
                                                    documents::Expr("S_HMPLULINKID", "''"),
                                                    {"S_SN", sn}});
    }
}

void InsertLine(documents::DocumentWriter &document, const documents::LineValues &line)
{
    documents::ColumnValues values;
    values.reserve(line.all().size());
    for (const auto &[column, value] : line.all())
        values.push_back({column, value});
    document.InsertLine(values);
}

void ForEachPassedRecord(db::Database stk, PostingRun &run,
                         const std::function<void(int record, const QString &key, int seqNo)> &each)
{
    // Read once before the loop, so lines that `each` inserts do not shift the numbering.
    int running = db::scalar(stk, "SELECT COALESCE(MAX(S_SEQNO), 0) FROM STK_SLEDGER WHERE S_ID = ?", {run.id}).toInt();
    const int count = int(run.records.size());
    for (int i = 0; i < count; ++i) {
        // Counted before any skip: after a last number of 7, three records with the middle one not
        // passed reach `each` as 8 and 10.
        ++running;
        ReportProgress(run, i);
        if (run.states[size_t(i)] != StatePassed)
            continue;
        const QString key = ValidatedKey(run, i);
        if (!key.isEmpty())
            each(i, key, running);
    }
}

void SetLineHead(documents::LineValues &line, const QString &id, int seqNo, const LineHeader &header,
                 const documents::ItemRecord &item, const Record &record)
{
    line.set("S_ID", id);
    line.set("S_SEQNO", seqNo);
    line.set("S_STORE", header.store);
    line.set("S_DATE", header.date);
    line.set("S_DOCUMENT", header.document);
    line.set("S_STATUS", header.status);
    line.set("S_REFNO", header.refNo);
    line.set("S_PLUCODE", item.plucode);
    line.set("S_LINKCODE", item.linkcode);
    line.set("S_PLULINKID", item.plulinkid);
    // The code as scanned, not the item's own barcode, so this may hold a sku code or an ALU.
    line.set("S_BARCODE", record.code.trimmed());
}

// Replacing in place keeps a column from being listed twice in the line. Names are compared with
// case, so they must be spelled alike everywhere.
void SetValue(documents::LineInput &line, const QString &column, const QVariant &value)
{
    for (auto &[c, v] : line.values)
        if (c == column) {
            v = value;
            return;
        }
    line.values.emplace_back(column, value);
}

} // namespace handheld::branch
