#pragma once
// The data module every document kind builds on: the ledger operations of a
// kind over its three connections (system, application, stock). It holds no
// widget; a document window asks it and shows its answers, and tests and
// other subsystems call it directly. Refusals show the ledger's own texts
// through the Dialogs service and return a failed result.
#include "DocumentKind.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace documents {

class DocumentWriter;
struct LayerWrites;

// Texts of the ledger's refusals.
extern const QString ReferenceExistsText;     // "Found !\r\nReference No. already exist."
extern const QString InvalidFolderText;       // "Edit Denied !\r\nInvalid status selection."
extern const QString OnlyHoldText;            // "Edit Denied !\r\nOnly Hold document can edit."
extern const QString OnlyTrashText;           // "Delete Denied !\r\nOnly Trash document can delete."
extern const QString SkuEmptyText;            // "Sku Code Empty !\r\nPlease key in the sku code."

// A ledger table whose writes go through a function of its data module,
// which runs them in one transaction with the writes and tests that belong
// to them (the document's status test before a line write, the lines that
// follow a header's new key).
// Only the data module makes one: a table dataset over a document's tables
// made anywhere else is read-only (db::GuardTable).
class LedgerTable : public db::Table {
public:
    enum class Write { Insert, Update, Delete };
    std::function<void(Write, const std::function<void()> &write)> aroundWrite;

protected:
    int sourceInsert(db::Row &buffer, int hint) override;
    int sourceUpdate(int index, db::Row &buffer, const std::vector<bool> &changed) override;
    void sourceDelete(int index) override;
    bool writesAsOwner() const override { return true; }

private:
    friend class ::TdmStkMain;
    LedgerTable(db::Database connection, const QString &table) : db::Table(connection, table) {}
    void around(Write kind, const std::function<void()> &write);
};

// The lines of one document of a kind as a table dataset for a tool's own
// grid (a figure typed per line): each of its writes runs inside the
// guarded write of the document (WriteDocument with the status the window
// shows), so a line changes only while the document may still change; a
// refused write leaves the row unsaved (db::Abort, the refusal shown).
class DocumentLinesTable : public db::Table {
public:
    DocumentLinesTable(db::Database stk, const DocumentKind &kind, std::function<QString()> expectedStatus);

protected:
    int sourceInsert(db::Row &buffer, int hint) override;
    int sourceUpdate(int index, db::Row &buffer, const std::vector<bool> &changed) override;
    void sourceDelete(int index) override;
    bool writesAsOwner() const override { return true; }

private:
    void guarded(const QString &id, const std::function<void()> &write);
    DocumentKind m_kind;
    std::function<QString()> m_expectedStatus;
};

// The lines of a kind's posted documents as a table dataset that writes
// only the line columns the kind declares writable after posting (a
// retrieval's marks typed into a grid of posted lines): a changed column the
// kind does not declare refuses the save (std::logic_error), rows are never
// added or deleted through it, and a row of another kind is not written.
// `aroundWrite` runs each write (the caller's transaction and tests).
class DeclaredColumnsTable : public db::Table {
public:
    DeclaredColumnsTable(db::Database stk, const DocumentKind &kind);
    std::function<void(const std::function<void()> &write)> aroundWrite;

protected:
    int sourceInsert(db::Row &buffer, int hint) override;
    int sourceUpdate(int index, db::Row &buffer, const std::vector<bool> &changed) override;
    void sourceDelete(int index) override;
    bool writesAsOwner() const override { return true; }

private:
    DocumentKind m_kind;
};

// The folders of the document windows, in the folder bar's order.
enum class Folder { InBox = 0, Hold = 1, Updated = 2, Erased = 3, Locked = 4 };
// The status a folder lists ("" for the in-box).
QString FolderStatus(Folder folder);

} // namespace documents

class TdmStkMain {
public:
    // The kind of the letter must be registered. Registers itself as the
    // letter's open document and removes itself when destroyed.
    TdmStkMain(const QString &letter, db::Database sys, db::Database app, db::Database stk);
    virtual ~TdmStkMain();
    TdmStkMain(const TdmStkMain &) = delete;
    TdmStkMain &operator=(const TdmStkMain &) = delete;

    const documents::DocumentKind &kind() const { return m_kind; }
    documents::DocumentHooks &hooks() const { return *m_hooks; }
    db::Database sys() const { return m_sys; }
    db::Database app() const { return m_app; }
    db::Database stk() const { return m_stk; }

    // The headers of the selected folder and the lines of the current one,
    // for the window's grids; opened by SelectFolder.
    db::Table &tblMLedger() { return *m_tblMLedger; }
    db::Table &tblSLedger() { return *m_tblSLedger; }
    // Lists the headers of the kind, the issuing store and the folder's
    // status (the in-box: every status) and makes the first one current.
    void SelectFolder(documents::Folder folder);
    // A window's own list of a folder (a kind with sub-documents listed
    // apart); empty: the kind, the store and the folder's status.
    std::function<QString(documents::Folder folder)> folderFilter;
    documents::Folder CurrentFolder() const { return m_folder; }
    // Re-reads both after a change made by statements.
    void RefreshDatasets();

    // The issuing store (the window's store) and the open document.
    QString Store;
    QString CurrentId;

    // ---- headers ----
    // Starts a new document: takes the next number (or the typed one), fills
    // and saves the header at once, logs "Insert" and makes it current.
    // Returns its key; empty when refused (duplicate key: nothing stored, the
    // numbering row untouched) or when the numbering row is unreadable.
    QString NewDocument(const QString &typedRefNo = QString());
    // Header changes: refused outside the Hold folder, for a header not on
    // hold and where the kind's own condition does not hold (its text); gives
    // the refusal's text, empty when the change may go on.
    QString EditDenied(documents::Folder folder, const QString &id) const;
    // Deletes an erased header with its lines and their serials in one
    // transaction and logs "Delete"; refused for any other status, also when
    // another user turned it back to hold meanwhile (the lines stay).
    bool DeleteDocument(const QString &id);

    documents::LedgerHeader Header(const QString &id) const;
    std::vector<documents::LedgerLine> Lines(const QString &id) const;

    // ---- the document's editable state ----
    // Every write of a document (its header, its lines, their serials) tests,
    // inside its own transaction, that the document may still change: it
    // still has the status the window shows (expectedStatus) and the kind's
    // own condition holds (DocumentKind::editable); a window showing it in a
    // status other than held or locked (posted, erased) changes nothing of
    // it (ChangesInStatus). The test is one conditional write of the header, which also keeps a posting, or a
    // change of the kind's state, waiting until the write commits. So a line
    // either lands before a posting (and is posted with the document) or is
    // refused; it is never left on hold in a posted one. These are the
    // module's forms of documents::WriteDocument and its companions below.
    //
    // The test alone, inside the caller's open transaction on stk(): true
    // when the document may change (the header is then held until the
    // transaction ends); false otherwise, after showing the refusal unless
    // quiet: the changed-by-another-user text, or the kind's own text.
    bool LinesMayChange(const QString &id, const QString &expectedStatus, bool quiet = false) const;
    // The same test read without holding anything (a command's early check,
    // before its questions): empty when the document may change, else the
    // refusal's text.
    QString EditableRefusal(const QString &id, const QString &expectedStatus) const;
    // The kind's own condition as a clause to add to a statement's WHERE on
    // the header table (" AND (...)"), empty for a kind without one.
    QString EditableClause() const;
    // Runs `write` in one transaction on stk() after the test (in the
    // transaction already open on stk(), when there is one). False when
    // refused; nothing of `write` is then done. Errors of `write` reach the
    // caller with the transaction rolled back.
    bool WriteLines(const QString &id, const QString &expectedStatus, const std::function<void()> &write,
                    bool quiet = false);
    // The status the window shows for the open document: its row of the
    // header dataset; "H" when the dataset does not show it.
    QString ShownStatus() const;
    // After the program's own statements wrote a document (a line's save
    // that summed the header, a tool's values through its writer): its
    // header and the lines this module's datasets have read are read again,
    // so that the user's next edit of them is tested on what is stored and
    // only another user's change refuses it. Each row keeps its place and
    // an edit in progress keeps what was typed. WriteLines and the module's
    // WriteDocument do it on every write.
    void ShowWritten(const QString &id);
    // Adds a line: refused when another user changed the document's status
    // (expected: the status this window shows) or the link code is empty;
    // returns its S_SEQNO, 0 when refused. Header totals follow in the same
    // transaction.
    int AddLine(const QString &id, const QString &expectedStatus, const documents::LineInput &line);
    // Adds many lines in one transaction and computes the totals once.
    // A line's further columns travel in its LineInput::values.
    bool AddLines(const QString &id, const QString &expectedStatus,
                  const std::vector<documents::LineInput> &lines);
    // The lines AddLines writes a statement (1 to 63; a line's values take
    // about 1.5 KB of a statement's message, at most 64 KB): by where the
    // stock database is (documents::RowsPerWriteFor). The lines stored are
    // the same whatever the number.
    int LinesPerStatement = 1;
    bool DeleteLine(const QString &id, const QString &expectedStatus, int seqNo);
    // Clear All: deletes every line with its serials in one transaction, so
    // that a later line given a freed number inherits no serials.
    bool ClearLines(const QString &id, const QString &expectedStatus);
    // Writes values of one line (column -> value) and its cost total, with
    // the writer of the guarded write that holds the document (its key is
    // the writer's): a tool reaches these writes only from inside
    // documents::WriteDocument or CreateDocument. std::logic_error for a
    // writer of another kind.
    void WriteLineValues(documents::DocumentWriter &writer, int seqNo,
                         const std::vector<std::pair<QString, QVariant>> &values);
    // Header totals from the lines, with the writer as above.
    void UpdateTotals(documents::DocumentWriter &writer);
    // The header totals of a posted document whose declared line columns a
    // tool just wrote (a posted order's adjustment), inside the caller's
    // transaction that holds it posted (documents::HoldPostedDocument):
    // std::logic_error outside a transaction or for a document that is not
    // posted.
    void UpdatePostedTotals(const QString &id);
    // Whether a line of the item may carry a description of its own (the
    // item's "Edit Description"); false for an item the master lacks.
    bool DescriptionEditable(const QString &plulinkid) const;

    // Progress of the line loops (a window shows its progress bar).
    std::function<void(int position, int maximum)> onProgress;
    std::function<void()> onProgressDone;
    void ShowProgress(int position, int maximum) const;
    void HideProgress() const;

    // The user and caption the log lines carry.
    QString UserCode() const;

    // ---- the model's other datasets (opened with the first folder) ----
    // The balance rows of the current line's item. Read-only here: balances
    // are written by the stock ledger alone.
    db::Table &tblMovement() { return *m_tblMovement; }
    // The numbering row of the issuing store and the kind's letter.
    db::Table &tblReference() { return *m_tblReference; }
    // Its current record is the issuing store.
    db::Table &tblStore() { return *m_tblStore; }
    // Item look-ups.
    db::Table &tblStock() { return *m_tblStock; }
    // Sums over the lines of one document (parameter S_ID): S_QTY,
    // S_COSTTOTAL, S_TOTAL.
    db::Query &qrySumTotal() { return *m_qrySumTotal; }
    // Makes another store the issuing store and lists its documents of the
    // current folder.
    void SelectStore(const QString &code);

protected:
    // A new header just numbered and saved (id empty: refused, nothing
    // happens): the Hold folder lists it, and it is opened for editing.
    void OpenNewHeader(const QString &id);

private:
    // The writes above by key, for the document layer's own code inside its
    // guarded writes (documents/LayerWrites.h).
    friend struct documents::LayerWrites;
    void writeLineValues(const QString &id, int seqNo, const std::vector<std::pair<QString, QVariant>> &values);
    void updateTotals(const QString &id);
    // A writer of this module's kind (std::logic_error otherwise).
    void checkWriter(const documents::DocumentWriter &writer) const;
    // The item's average cost at the store and its description snapshot,
    // read once per item within one batch of lines.
    struct ItemSnapshot {
        double avgCost = 0;
        QVariantList fields;
    };
    using SnapshotCache = std::map<QString, ItemSnapshot>;
    // The ledger's rules on the header and line datasets, for changes made
    // through them (navigators, grids) rather than through the operations.
    void hookDatasetEvents();
    void openModelDatasets();
    void tblMLedgerBeforeInsert();
    void tblMLedgerBeforeEdit();
    void tblMLedgerBeforePost();
    void tblMLedgerAfterPost();
    void tblMLedgerBeforeDelete();
    void tblSLedgerBeforeChange();
    void tblSLedgerBeforePost();
    void headerWrite(documents::LedgerTable::Write kind, const std::function<void()> &write);
    void lineWrite(documents::LedgerTable::Write kind, const std::function<void()> &write);
    // One line's delete, by the data module or by the line dataset (whose
    // own row delete is deleteRow): the kind's extras first, the line's
    // serials with it and the header's totals, inside the caller's write.
    void deleteLineWith(const QString &id, int seqNo, const std::function<void()> &deleteRow);
    QString m_postingFromId;     // the key a header had before the save being made
    QDate m_postingFromDate;     // and its date
    QString m_postingFromStatus; // and the status the window showed
    bool m_linesFollowedHeader = false;   // the save moved or re-dated the lines
    int m_deletingSeqNo = 0;     // the line being deleted

    // The snapshots of a batch's items, read set-wise before its lines are written.
    SnapshotCache readSnapshots(const QString &store, const std::vector<documents::LineInput> &lines) const;
    // What every line of a batch is written with: the statement and the day.
    struct LineWriting {
        LineWriting(const QString &lineTable, const documents::LedgerHeader &header);
        QString plainInsert;
        QDateTime day;
    };
    // A line's row: its values, in the order of the line columns, followed
    // by its further columns (columns: empty when it has none).
    struct LineRow {
        QStringList columns;
        QVariantList values;
    };
    LineRow lineRow(const QString &id, const documents::LedgerHeader &header, int seqNo,
                    const documents::LineInput &line, SnapshotCache *cache = nullptr,
                    const LineWriting *writing = nullptr);
    int insertLine(const QString &id, const documents::LedgerHeader &header, int seqNo,
                   const documents::LineInput &line);
    void log(const QString &action, const QString &text) const;

    documents::DocumentKind m_kind;
    std::shared_ptr<documents::DocumentHooks> m_hooks;
    db::Database m_sys, m_app, m_stk;
    std::unique_ptr<documents::LedgerTable> m_tblMLedger, m_tblSLedger;
    std::unique_ptr<db::Table> m_tblMovement, m_tblReference, m_tblStore, m_tblStock;
    std::unique_ptr<db::Query> m_qrySumTotal;
    documents::Folder m_folder = documents::Folder::Hold;
};

namespace documents {

// ---- the one writer of a document's tables ---------------------------------
//
// Only the document layer (and the stock ledger, for balances) writes a
// document's header, line, serial and status rows. A kind's tool that
// changes a document (a tax applied to every line, a currency converted, a
// memo saved, a retrieval's values) writes through WriteDocument:
//
//     documents::WriteDocument(dm, id, dm.ShownStatus(), [&] {
//         for (const db::Row &line : documents::LockedLines(dm.stk(), dm.kind(), id,
//                                                            "S_SEQNO, S_QTY, S_COST"))
//             ... one UPDATE of the line by its key, values computed from `line` ...
//         dm.UpdateTotals(id);
//     });
//
// The write runs in one transaction on the stock connection (the caller's,
// when one is open there), after one conditional write of the header that
// applies the kind's editable condition: the status the window showed
// (expectedStatus) and DocumentKind::editable. When it no longer holds
// (another user posted, erased or packed the document since the window
// read it) nothing of `write` runs and the kind's refusal is shown (unless
// quiet); the result is false. The header then stays held until the
// transaction ends, so a posting waits for the tool's write and posts what
// it wrote, or the tool waits for the posting and is refused. A value the
// tool computes from the lines is read inside `write` with LockedLines (or
// any read WITH LOCK), never from the window's datasets or a read made
// before. Errors of `write` reach the caller with the transaction rolled
// back.
//
// What may change on a document that no longer changes is the kind's to
// declare (DocumentKind::writableAfterPosting); WriteAfterPosting writes
// those columns and refuses, by an exception, any column not declared.

// The statuses in which a document's contents change: held, and locked at a
// workstation that posts stock (STOCK_POST "Y"), where a document locked
// elsewhere is completed before its posting. At any other workstation a
// locked document is as finished as a posted one. A write from a window that
// shows the document in any other status (posted, erased) is refused,
// whatever the row holds now: with OnlyHoldText, or DocumentChangedText when
// the row no longer has it. The one-argument form asks this workstation's
// STOCK_POST.
bool ChangesInStatus(const QString &status, const QString &stockPost);
bool ChangesInStatus(const QString &status);
// The editable test alone, inside the caller's open transaction on stk.
bool MayStillChange(db::Database stk, const DocumentKind &kind, const QString &id, const QString &expectedStatus,
                    bool quiet = false);
// The same test read without holding anything (a command's early check,
// before its questions): empty when the document may change, else the text
// a write would be refused with.
QString EditableRefusalOf(db::Database stk, const DocumentKind &kind, const QString &id,
                          const QString &expectedStatus);
// The guarded write (see above).
bool WriteDocument(db::Database stk, const DocumentKind &kind, const QString &id, const QString &expectedStatus,
                   const std::function<void()> &write, bool quiet = false);
inline bool WriteDocument(TdmStkMain &document, const QString &id, const QString &expectedStatus,
                          const std::function<void()> &write, bool quiet = false)
{
    return document.WriteLines(id, expectedStatus, write, quiet);
}
// The document's lines, columns as named (program text, never input), in
// S_SEQNO order, read WITH LOCK inside the caller's transaction: the values
// a tool writes back are computed from rows no other user can change until
// it commits.
std::vector<db::Row> LockedLines(db::Database stk, const DocumentKind &kind, const QString &id,
                                 const QString &columns);
// For a write of a posted document's declared columns that must see the
// document still posted and keep it so until the caller's transaction ends
// (a settlement, a change of the arrival dates): holds the posted header
// by one conditional write; false (with DocumentChangedText unless quiet)
// when it is not posted.
bool HoldPostedDocument(db::Database stk, const DocumentKind &kind, const QString &id, bool quiet = false);
// Writes columns the kind declares writable after posting, in the caller's
// transaction on stk (or autocommitted): the header's (seqNo HeaderRow), one
// line's, or every line's (EveryLine); the extra condition (with its bound
// values) narrows the rows written; a column the kind gives once
// (headerWhileEmpty, linesWhileEmpty) is written only into rows where it is
// empty. Returns the rows written. Throws std::logic_error for a column the
// kind does not declare: such a write belongs in WriteDocument.
constexpr int HeaderRow = 0;
constexpr int EveryLine = -1;
int WriteAfterPosting(db::Database stk, const DocumentKind &kind, const QString &id, int seqNo,
                      const std::vector<std::pair<QString, QVariant>> &values, const QString &extraCondition = QString(),
                      const QVariantList &extraBound = {});

} // namespace documents
