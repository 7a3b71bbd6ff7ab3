#pragma once
// What the posting branches of the documents share: the walk chosen by code
// kind (and file extension) from a kind's table, the item of a record by
// that walk, reads of a run's extra item data a slice of keys at a time,
// and the serial rows of the lines a run stored.
#include "HandheldPosting.h"

#include "documents/DocumentKind.h"
#include "documents/DocumentWriter.h"
#include "documents/LineLookups.h"
#include "platform/db/Sql.h"

#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace handheld::branch {

// How a walk finds the record's item.
enum class ItemBy {
    SkuCode,       // M_PLUCODE equals CODE
    Barcode,       // M_BARCODE equals CODE
    Alu,           // M_ALU equals CODE
    ResolvedKey,   // the key validation resolved for the record (all codes)
    CodeIsKey,     // CODE is the item key (files of the transfer-out export)
    Nothing,       // nothing is posted, nothing shown
};

// One row of a kind's walk table: an empty code kind or extension matches
// any; the first row that matches is the walk.
struct Walk {
    QString codeKind;
    QString extension;
    ItemBy by = ItemBy::Nothing;
    QString notFound;   // followed by CODE
};
const Walk &ChooseWalk(const std::vector<Walk> &table, const QString &codeKind, const QString &extension);

// The walks of a file by code kind (sku code, barcode, ALU, then the key
// validation resolved under `allKind`), one table for the kinds that read so.
std::vector<Walk> CodeKindWalks(const QString &skuNotFound, const QString &allNotFound,
                                const QString &extension = QString(), const QString &allKind = QString());

// Tells the run's progress report that the record at this position is reached.
void ReportProgress(const PostingRun &run, int record);

// The item keys of the items found, each once, in the order first found
// (the key list of the reads that follow a walk).
QStringList DistinctKeys(const std::vector<const Item *> &found);

// A header remark as stored: its first 40 characters.
QString RemarkCut(const QString &remark);

// The caption's code added to the header's remark (cut to the remark's 40
// characters), the remark read where it is written; nothing without a
// caption code.
void AppendCaptionToRemark(documents::DocumentWriter &document, const PostingRun &run);

// The key validation resolved for the record at this position ("-1": none).
QString KeyAt(const PostingRun &run, int record);

// The record's item in the current item table; nullptr when not found.
const Item *FindItem(const ItemMaps &items, const Walk &walk, const PostingRun &run, int record);

// The record's item by the walk; names the code as not found when there is none.
const Item *FindOrSayNotFound(const ItemMaps &items, const Walk &walk, const PostingRun &run, int record);

// Under all codes a record already posted when validated is passed over
// silently and one validation resolved no key for is named; true for either
// (the record goes no further).
bool UnresolvedUnderAllCodes(const Walk &walk, const PostingRun &run, int record);

// Runs `select` (with "%1" where the IN list goes, after the `leading`
// parameters) over the keys a slice at a time and hands every row to `each`.
void ReadByKeys(db::Database connection, const QString &select, const QVariantList &leading, const QStringList &keys,
                const std::function<void(const db::Row &)> &each);

// A column of the items' balance rows at the store, by item key. Each row is
// looked up by its whole key (store, item): a long item list beside the store
// alone would have the engine read the store's every row once a slice.
std::map<QString, double> BalanceValues(db::Database stk, const QString &column, const QString &store,
                                        const QStringList &keys);

// The rows of `select` whose first column is one of the keys. "%1" in the
// select is where " AND <keyColumn> IN (...)" goes for a few keys; many keys
// are read in one pass without it and picked here (long key lists against a
// large table cost far more than reading its rows once).
void ReadForKeys(db::Database connection, const QString &select, const QString &keyColumn,
                 const QVariantList &leading, const QStringList &keys, const std::function<void(const db::Row &)> &each);

// A branch's writes of the document, inside the run's transaction, through
// the document layer's guarded write: the header is still the document the
// dialog opened on, with the status it had then and the kind's editable
// condition holding, and is held so until the run commits. When not, the
// kind's refusal is shown and `write` does not run. False then, or when
// `write` says so (the run then rolls back whatever it wrote).
bool WriteRunDocument(TdmStkMain &document, const PostingRun &run,
                      const std::function<bool(documents::DocumentWriter &)> &write);

// The highest line number of the document (0 without lines).
int LastSeqNo(TdmStkMain &document, const QString &id);

// The serial row of each stored line whose record has a serial number:
// lines numbered from firstSeqNo in the order of `records`.
void WriteSerialRows(documents::DocumentWriter &document, const PostingRun &run, int firstSeqNo,
                     const std::vector<int> &records, const std::vector<documents::LineInput> &lines);

// One whole line of the document, its values as set (S_ID is the document's).
void InsertLine(documents::DocumentWriter &document, const documents::LineValues &line);

// The passed records with the key validation tested each as (one without a
// key, or not passed, is skipped without a word). Every record takes the next
// line number after the document's last, posted or not, so the numbers keep
// the file's order.
void ForEachPassedRecord(db::Database stk, PostingRun &run,
                         const std::function<void(int record, const QString &key, int seqNo)> &each);

// The header fields every ledger line of a note or an order copies.
struct LineHeader {
    QString store;
    QVariant date, document;
    QString status, refNo;
};

// A ledger line's id, number, header fields, item and scanned code.
void SetLineHead(documents::LineValues &line, const QString &id, int seqNo, const LineHeader &header,
                 const documents::ItemRecord &item, const Record &record);

// A line value set or replaced.
void SetValue(documents::LineInput &line, const QString &column, const QVariant &value);

} // namespace handheld::branch
