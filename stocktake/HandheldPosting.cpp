/*
 * Validates handheld files and posts their passed records into stock documents. ValidateFile reads
 * a file, marks records already known as posted, settles each state and writes the states back;
 * PostFile then runs the branch registered for the document letter in one transaction. The file
 * cannot be part of that transaction, so the table STK_HANDHELD_POSTED remembers the posted
 * records from the commit until the file carries their marks. A content hash ties validation,
 * posting and that table to the same bytes. OpenFileLock keeps a file to one dialog, with a
 * database row between connections and a set of keys within the process.
 */
#include "HandheldPosting.h"
#include "platform/db/LostCommit.h"
#include "HandheldBranchParts.h"

#include "documents/LineLookups.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <QMutex>
#include <QSet>
#include <map>

namespace handheld {

const QString SkuNotFoundText = QStringLiteral("Sku Code Not Found !\r\nSku Code : ");
const QString BarcodeNotFoundText = QStringLiteral("Barcode Not Found !\r\nBarcode : ");
const QString AluNotFoundText = QStringLiteral("Alu Not Found !\r\nAlu : ");

QString FileKey(const QString &path)
{
    // The absolute path is hashed, so a relative and a full spelling of one path share a key, and
    // the key has 40 characters however long the path is.
    const QString full = QFileInfo(path).absoluteFilePath();
    return QString::fromLatin1(QCryptographicHash::hash(full.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString ContentHash(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty string instead of an exception.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

std::vector<int> PostedRecords(db::Database stk, const QString &path)
{
    std::vector<int> posted;
    const auto rows = db::rows(stk, "SELECT S_RECNO, S_RECNO_TO, S_FILE_HASH FROM STK_HANDHELD_POSTED"
                                    " WHERE S_FILE_KEY = ? ORDER BY S_RECNO",
                               {FileKey(path)});
    // Most files have no rows here, so reading the whole file for its hash is put off until it is
    // needed.
    if (rows.empty())
        return posted;
    const QString hash = ContentHash(path);
    // A row counts only while the file has the bytes it had when the row was written; in a changed
    // file the same position may hold another record. A row from 3 to 5 yields 3, 4 and 5, counted
    // from zero as in the vector of records.
    for (const db::Row &r : rows)
        if (r.at(2).toString() == hash)
            for (int n = r.at(0).toInt(); n <= r.at(1).toInt(); ++n)
                posted.push_back(n);
    return posted;
}

void RecordPostedRecords(db::Database stk, const QString &path, std::vector<int> records, const QString &id)
{
    if (records.empty())
        return;
    // Runs can only be found in ascending order; the vector is passed by value, so the caller's
    // order is kept.
    std::sort(records.begin(), records.end());
    const QString key = FileKey(path);
    const QString hash = ContentHash(path);
    // Keeps the end of a long path, where the file name is.
    const QString full = QFileInfo(path).absoluteFilePath().right(250);
    // one row per run of consecutive records
    size_t from = 0;
    // The loop goes one step past the last record so that the last run is written too. Records 7,
    // 2, 3, 4 are sorted to 2, 3, 4, 7 and become the rows 2 to 4 and 7 to 7.
    for (size_t i = 1; i <= records.size(); ++i) {
        if (i < records.size() && records[i] == records[i - 1] + 1)
            continue;
        // Matching on the key and the first record replaces a row that starts at the same record
        // instead of adding a second one. PostFile calls this inside its transaction, so the rows
        // and the document lines are committed together.
        db::exec(stk, "UPDATE OR INSERT INTO STK_HANDHELD_POSTED (S_FILE_KEY, S_RECNO, S_RECNO_TO, S_FILE_HASH, S_FILE,"
                      " S_ID) VALUES (?, ?, ?, ?, ?, ?) MATCHING (S_FILE_KEY, S_RECNO)",
                 {key, records[from], records[i - 1], hash, full, id});
        from = i;
    }
}

void ClearPostedRecords(db::Database stk, const QString &path)
{
    db::exec(stk, "DELETE FROM STK_HANDHELD_POSTED WHERE S_FILE_KEY = ?", {FileKey(path)});
}

int ApplyPostedRecords(std::vector<Record> &records, const std::vector<int> &posted)
{
    int applied = 0;
    for (int n : posted) {
        // A position outside the records is passed over. The count returned covers only records
        // whose state really changed.
        if (n < 0 || size_t(n) >= records.size())
            continue;
        Record &r = records[size_t(n)];
        if (r.updated != StatePosted) {
            r.updated = StatePosted;
            ++applied;
        }
    }
    return applied;
}

FileValidation ValidateFile(const ValidationEntry &entry, db::Database app, db::Database stk, const QString &store,
                            const QString &path, const ValidationSettings &settings, DataFileAccess &files)
{
    FileValidation v;
    v.records = files.read(path);
    // Kept before the posted marks are applied, so that a mark known only to the database shows up
    // as a difference and gets written to the file.
    std::vector<QString> stored;
    stored.reserve(v.records.size());
    for (const Record &r : v.records)
        stored.push_back(r.updated);
    ApplyPostedRecords(v.records, PostedRecords(stk, path));
    // The stock test needs both the document kind's entry and the user's setting; the maps are
    // loaded accordingly.
    const bool stock = entry.stockTest && settings.promptNotEnough;
    v.maps = LoadItemMaps(app, stk, {store, stock || entry.preparedTest, stock});
    v.outcome = ValidateRecords(entry, v.records, v.maps, settings);
    // Stops at the first difference. A file whose states all stand already is not rewritten.
    bool changed = false;
    for (size_t i = 0; i < v.records.size() && !changed; ++i)
        changed = v.outcome.states[i] != stored[i];
    // every state written at once, after all records are resolved
    if (changed)
        files.writeStates(path, v.outcome.states);
    for (size_t i = 0; i < v.records.size(); ++i)
        v.records[i].updated = v.outcome.states[i];
    // Comes after the write: if writeStates throws, the rows are still there and the next
    // validation applies them again.
    ClearPostedRecords(stk, path);
    // Taken after the states were written. A hash from before would make PostFile take this
    // function's own write for a change by someone else.
    v.contentHash = ContentHash(path);
    return v;
}

// ---- one file, one dialog ------------------------------------------------------

namespace {
// Guards g_openHere, which Acquire and the destructor of OpenFileLock both use.
QMutex g_openMutex;
QSet<QString> g_openHere;   // keys this process holds
} // namespace

QString FileInUseText(const QString &path, const QString &user)
{
    QString text = QStringLiteral("File In Use !\r\n") + path + QStringLiteral(" is open in another data dialog");
    if (!user.trimmed().isEmpty())
        text += QStringLiteral(" (user ") + user.trimmed() + QStringLiteral(")");
    return text + QStringLiteral(".");
}

// Returns the lock, or nullptr when the file is held or the mark could not be set. The mark is a
// row naming the database connection that holds the file, so it can be judged even after its
// program has ended.
std::unique_ptr<OpenFileLock> OpenFileLock::Acquire(db::Database stk, const QString &path, const QString &user,
                                                    QString *heldBy)
{
    // heldBy is emptied first: a nullptr with an empty name means that no holder is known, for
    // example when another connection won the race or the database reported an error.
    const QString key = FileKey(path);
    if (heldBy)
        heldBy->clear();
    try {
        db::Transaction tx(stk);
        // WITH LOCK keeps the row locked until the transaction ends, so two connections cannot
        // both judge the same old mark and take it over.
        const auto rows = db::rows(stk, "SELECT S_USER, S_ATTACHMENT FROM STK_HANDHELD_OPEN WHERE S_FILE_KEY = ? WITH LOCK",
                                   {key});
        const QString file = QFileInfo(path).absoluteFilePath().right(250);
        if (rows.empty()) {
            // A mark another connection commits after the read above is not
            // overwritten: the insert then meets its key and is refused.
            db::exec(stk,
                     "INSERT INTO STK_HANDHELD_OPEN (S_FILE_KEY, S_FILE, S_USER, S_ATTACHMENT, S_OPENED)"
                     " VALUES (?, ?, ?, CURRENT_CONNECTION, CURRENT_TIMESTAMP)",
                     {key, file, user.left(20)});
        } else {
            // The connection number alone does not settle it: the holder may be this connection, a
            // live one or one that has ended. The update below compares with IS NOT DISTINCT FROM
            // because a plain "=" would not match a null S_ATTACHMENT.
            const qint64 holder = rows.front().at(1).toLongLong();
            const qint64 mine = db::scalar(stk, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
            bool held = false;
            if (holder == mine) {
                // this connection: another dialog of this program has it
                QMutexLocker lock(&g_openMutex);
                // A row of this connection without a key in the set is left over, for example from
                // a destructor whose delete failed, and may be taken again.
                held = g_openHere.contains(key);
            } else {
                // a holder whose connection has gone (a program that ended) holds nothing
                held = db::exists(stk, "SELECT 1 FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {holder});
            }
            if (held) {
                if (heldBy)
                    *heldBy = rows.front().at(0).toString();
                return nullptr;
            }
            // the mark is taken over only from the holder that was read
            if (db::exec(stk,
                         "UPDATE STK_HANDHELD_OPEN SET S_FILE = ?, S_USER = ?, S_ATTACHMENT = CURRENT_CONNECTION,"
                         " S_OPENED = CURRENT_TIMESTAMP WHERE S_FILE_KEY = ? AND S_ATTACHMENT IS NOT DISTINCT FROM ?",
                         {file, user.left(20), key, rows.front().at(1)}) == 0)
                return nullptr;
        }
        tx.commit();
    } catch (const db::DbError &) {
        // another workstation took it at the same moment
        return nullptr;
    }
    // The key enters the set only after the commit, so a failed attempt leaves nothing behind that
    // would block this process.
    QMutexLocker lock(&g_openMutex);
    g_openHere.insert(key);
    return std::unique_ptr<OpenFileLock>(new OpenFileLock(stk, path));
}

// Gives the file free by removing the row and the key. Only a row with this connection's number is
// deleted, so a mark that another connection has taken over stays.
OpenFileLock::~OpenFileLock()
{
    const QString key = FileKey(m_path);
    // An exception must not leave a destructor. The key is removed even if the delete fails, and
    // Acquire then treats the remaining row as free.
    try {
        db::exec(m_stk, "DELETE FROM STK_HANDHELD_OPEN WHERE S_FILE_KEY = ? AND S_ATTACHMENT = CURRENT_CONNECTION", {key});
    } catch (const std::exception &) {
        // the row of a connection that is gone holds nothing
    }
    QMutexLocker lock(&g_openMutex);
    g_openHere.remove(key);
}

// ---- branches ---------------------------------------------------------------------

namespace {
std::map<QString, std::shared_ptr<PostingBranch>> &branches()
{
    // A static inside the function is built on first use, so a branch can be registered from
    // another file's start-up code whatever the order.
    static std::map<QString, std::shared_ptr<PostingBranch>> b;
    return b;
}

// Posts a stock take in one of two ways. With a single code kind the lines are gathered and added
// in one call, and a code without an item is reported to the user. With all codes each line is
// inserted by itself, and a code without an item is passed over silently. Either way, records are
// marked posted only after their lines are written.
class StockTakePosting : public PostingBranch {
public:
    bool post(PostingRun &run) override
    {
        // the header stays the held document the dialog opened on, and is
        // held so until the run commits
        return branch::WriteRunDocument(*run.document, run, [&](documents::DocumentWriter &w) {
            TdmStkMain &doc = *run.document;
            // the item table as it is now: an item gone since the validation
            // is not found (read once for the whole run)
            const ItemMaps items = LoadItemMaps(doc.app(), doc.stk(), {doc.Store, false, false});
            // The caption code goes first and the target code is the fallback; with neither, the
            // remark is left alone here.
            const QString target = !run.captionCode.isEmpty() ? run.captionCode : run.targetCode;
            // the remark holds 40 characters: a longer code from a file name is cut
            if (!target.isEmpty())
                w.SetHeader({{"S_REMARK", branch::RemarkCut(target)}});
            return IsAllCodes(run.codeKind) ? allCodes(run, items, w) : byCodeKind(run, items, w);
        });
    }

private:
    static int lastSeqNo(TdmStkMain &doc, const QString &id)
    {
        // COALESCE gives 0 for a document without lines, so its first line gets number 1.
        return db::scalar(doc.stk(), "SELECT COALESCE(MAX(S_SEQNO), 0) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    }

    bool byCodeKind(PostingRun &run, const ItemMaps &maps, documents::DocumentWriter &w)
    {
        TdmStkMain &doc = *run.document;
        // Every kind other than "P" and "B" uses the ALU map and its message; the all-codes
        // setting never gets here, since post sends it to allCodes.
        const QHash<QString, int> &map = run.codeKind == "P" ? maps.byPlu : run.codeKind == "B" ? maps.byBarcode : maps.byAlu;
        const QString &notFound = run.codeKind == "P" ? SkuNotFoundText : run.codeKind == "B" ? BarcodeNotFoundText : AluNotFoundText;
        std::vector<documents::LineInput> lines;
        // Runs parallel to lines: lines[k] was made from record taken[k]. WriteSerialRows is given
        // both, so they must grow together.
        std::vector<int> taken;
        const int count = int(run.records.size());
        for (int i = 0; i < count; ++i) {
            if (run.progress)
                run.progress(i + 1, count);
            if (run.states[size_t(i)] != StatePassed)
                continue;
            const Record &r = run.records[size_t(i)];
            const Item *item = maps.find(map, r.code.trimmed());
            if (!item) {
                ui::showError(notFound + r.code.trimmed());
                // The record is not marked posted, and the run goes on with the next one.
                continue;
            }
            documents::LineInput line;
            line.plucode = item->plucode;
            line.linkcode = item->linkcode;
            line.plulinkid = item->plulinkid;
            line.barcode = item->barcode;
            line.qty = documents::QtyRounded(r.quantity);
            lines.push_back(line);
            taken.push_back(i);
        }
        // Nothing to add is a success, not a refusal: returning false would make PostFile leave
        // without a commit.
        if (lines.empty())
            return true;
        // Must be read before AddLines, which raises the highest number. With 12 lines numbered so
        // far, the serial rows start at 13.
        const int last = lastSeqNo(doc, run.id);
        // A refusal ends the run before any record is marked; PostFile then leaves without
        // committing.
        if (!doc.AddLines(run.id, run.expectedStatus, lines))
            return false;
        branch::WriteSerialRows(w, run, last + 1, taken, lines);
        for (int n : taken)
            run.markPosted(n);
        return true;
    }

    bool allCodes(PostingRun &run, const ItemMaps &maps, documents::DocumentWriter &w)
    {
        TdmStkMain &doc = *run.document;
        branch::AppendCaptionToRemark(w, run);
        const documents::LedgerHeader header = doc.Header(run.id);
        const QDateTime date(header.date, QTime(0, 0));
        // With a last number of 12 and three records of which the second has not passed, the lines
        // get 13 and 15, and 14 stays unused. A line's number thus tells the position of its
        // record in the file.
        int running = lastSeqNo(doc, run.id);
        const int count = int(run.records.size());
        for (int i = 0; i < count; ++i) {
            ++running;   // every record takes a number, posted or not
            if (run.progress)
                run.progress(i + 1, count);
            if (run.states[size_t(i)] != StatePassed)
                continue;
            const Record &r = run.records[size_t(i)];
            const Item *item = maps.byKeyOrNull(StockTakeAllCodesKey(maps, r.code.trimmed()));
            // The record keeps its passed state and takes part again in a later run.
            if (!item)
                continue;
            // S_QTY takes this rounded figure, while S_COSTTOTAL multiplies the unrounded quantity
            // by the unit cost and rounds the product once.
            const double qty = documents::QtyRounded(r.quantity);
            w.InsertLine({{"S_SEQNO", running},
                          {"S_STORE", header.storeFrom},
                          {"S_DATE", date},
                          {"S_DOCUMENT", header.letter},
                          {"S_STATUS", header.status},
                          {"S_REFNO", header.refNo},
                          {"S_EXPIRED", date},
                          {"S_PLUCODE", item->plucode},
                          {"S_LINKCODE", item->linkcode},
                          {"S_PLULINKID", item->plulinkid},
                          {"S_BARCODE", item->barcode},
                          {"S_QTY", qty},
                          {"S_COST", documents::CostRounded(item->unitCost)},
                          {"S_COSTTOTAL", documents::CostRounded(r.quantity * item->unitCost)}});
            run.markPosted(i);
        }
        // Run once after the loop, so that the totals cover the lines inserted above.
        doc.UpdateTotals(w);
        return true;
    }
};
} // namespace

// A second registration for a letter replaces the first, and a null branch removes the letter.
void RegisterPostingBranch(const QString &letter, std::shared_ptr<PostingBranch> branch)
{
    if (branch)
        branches()[letter] = std::move(branch);
    else
        branches().erase(letter);
}

// The map keeps ownership. The pointer must not be held across a new registration for the same
// letter, which may destroy the branch.
PostingBranch *FindPostingBranch(const QString &letter)
{
    auto it = branches().find(letter);
    return it == branches().end() ? nullptr : it->second.get();
}

QString ValidatedKey(const PostingRun &run, int record)
{
    if (record < 0 || size_t(record) >= run.records.size())
        return {};
    // The keys found at validation are used when there is one for each record; otherwise the key
    // is resolved again below. "-1" stands for no item and is returned as an empty string.
    if (IsAllCodes(run.codeKind) && run.keys.size() == qsizetype(run.records.size())) {
        const QString &key = run.keys.at(record);
        return key == QLatin1String("-1") ? QString() : key;
    }
    const ValidationEntry *entry = FindValidationEntry(run.letter);
    if (!entry || !run.maps)
        return {};
    // Only the code kind and the extension are filled in; the other settings keep their initial
    // values for this lookup.
    ValidationSettings settings;
    settings.codeKind = run.codeKind;
    settings.extension = run.extension;
    return ResolveKey(*entry, *run.maps, settings, run.records[size_t(record)].code.trimmed());
}

std::shared_ptr<PostingBranch> StockTakeBranch()
{
    // Only makes the branch; FindPostingBranch knows it once it has been passed to
    // RegisterPostingBranch.
    return std::make_shared<StockTakePosting>();
}

// ---- the frame ------------------------------------------------------------------------

QString FileChangedText(const QString &path)
{
    return QStringLiteral("File Changed !\r\n") + path +
           QStringLiteral(" was changed since it was validated (by another user or program). Nothing was imported; "
                          "the file is validated again and shown as it stands now.");
}

namespace {
// The file the records were read from is still the one validated.
bool stillAsValidated(const PostingRun &run)
{
    // Compares the bytes, not the time stamp, so a file rewritten with the same content still
    // counts as validated.
    return ContentHash(run.path) == run.validatedHash;
}
} // namespace

// Posts one validated file: the branch writes the document lines, the posted records are noted in
// the same transaction, and the file gets its marks after the commit. If the run stops before
// that, the states are put back and the list of posted records is emptied, so the run can be
// started again.
PostOutcome PostFile(PostingRun &run, DataFileAccess &files, const QString &caption)
{
    PostOutcome out;
    run.posted.clear();
    PostingBranch *branch = FindPostingBranch(run.letter);
    out.branch = branch != nullptr;
    if (branch && run.document) {
        TdmStkMain &doc = *run.document;
        // The branch changes run.states as it marks records, so a copy is needed to undo the marks
        // when nothing is committed.
        const std::vector<QString> before = run.states;
        // The document's database comes first, followed by those the branch names, each of them
        // once. One transaction over all of them lets their changes be committed together.
        std::vector<db::Database> databases{doc.stk()};
        for (const db::Database &d : branch->databases(run))
            if (std::find(databases.begin(), databases.end(), d) == databases.end())
                databases.push_back(d);
        // Shared by both hash checks. Returning from inside the try block leaves the transaction
        // without a commit.
        const auto changed = [&] {
            run.states = before;
            run.posted.clear();
            out.fileChanged = true;
            out.error = FileChangedText(run.path);
            return out;
        };
        try {
            db::Transaction tx(databases);
            // Checked before the branch writes anything, because the records in memory are only
            // worth posting if the file still holds them.
            if (!stillAsValidated(run))
                return changed();
            // A refusal leaves out.error unset; the exceptions caught below do fill it in.
            if (!branch->post(run)) {
                run.states = before;
                run.posted.clear();
                return out;
            }
            // once more right before the commit: a writer that came while
            // the lines were written
            if (!stillAsValidated(run))
                return changed();
            // Noted before the file is marked. If the program ends between the commit and the
            // write to the file, the next validation finds these rows and sets the marks.
            RecordPostedRecords(doc.stk(), run.path, run.posted, run.id);
            // a cut commit is told by the file's records marked taken, which
            // only the dialog holding the file writes
            tx.commit(db::CommitProof(doc.stk(), "STK_HANDHELD_POSTED", "S_FILE_KEY = ?", {FileKey(run.path)}));
        } catch (const std::exception &e) {
            // a commit the connection cut is told as the databases tell it
            const db::RunOutcome told = db::failedRun(e);
            // An exception does not prove that nothing was saved: the connection may break after
            // the server has committed. If the outcome is Committed, the run goes on below like a
            // normal success, so that the file still gets its marks.
            if (told.outcome != db::CommitOutcome::Committed) {
                run.states = before;
                run.posted.clear();
                // a cut commit is told in the outcome's words, either way
                out.error = dynamic_cast<const db::CommitOutcomeUnknown *>(&e) ? told.message : db::errorText(e);
                // the file's log line says how the run ended, as every run's does
                TryWriteStockLog(QStringLiteral("#3  "), doc.UserCode(), caption, told.logWord, AppPath,
                                 run.fileName);
                return out;
            }
        }
        out.posted = int(run.posted.size());
        // Runs before the file is marked, so it takes place even when that write fails.
        if (run.afterCommit)
            run.afterCommit();
        if (!run.posted.empty()) {
            try {
                // Only after the commit: marks written earlier would stay in the file if the
                // commit failed, and those records would count as posted without having any lines.
                files.writeStates(run.path, run.states);
                for (int n : run.posted)
                    run.records[size_t(n)].updated = StatePosted;
                // Once the file carries the marks the rows have done their work. They would no
                // longer match anyway, since the write changed the file's hash.
                ClearPostedRecords(doc.stk(), run.path);
            } catch (const std::exception &e) {
                // the table keeps the posted records: the next validation
                // marks them, so they are never posted twice
                out.marksWritten = false;
                out.error = QString::fromUtf8(e.what());
            }
        }
    }
    const QString user = run.document ? run.document->UserCode() : QString();
    // Also reached when there is no branch or no document. Nothing is posted then, yet the run is
    // logged and ends with ok; out.branch tells the caller whether a branch was found. A failed
    // write of the marks ends with ok as well, because the lines are already committed.
    TryWriteStockLog(QStringLiteral("#3  "), user, caption, QStringLiteral("Import"), AppPath, run.fileName);
    out.ok = true;
    return out;
}

} // namespace handheld
