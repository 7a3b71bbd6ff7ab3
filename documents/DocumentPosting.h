#pragma once
// The posting engine every document kind shares: Update (lock or post),
// Back and Erase. It runs without a window: it asks its questions and shows
// its messages through the Dialogs service, and tells the caller what
// happened. Its guarantees:
// - the header's status changes by one conditional UPDATE on the status the
//   caller saw, so a document is never posted twice and a document another
//   user changed is left alone ("Document Changed !");
// - a posting over stock and application commits both or neither;
// - the store's document-update mark, once taken, is released on every path;
// - an error after the transaction began rolls everything back, writes
//   "Roll Back" and shows the error with "The database will be roll back.".
#include "DocumentKind.h"

#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QString>
#include <any>
#include <optional>
#include <functional>
#include <map>

class TdmStkMain;

namespace documents {

// The one rule of a document's PDF copy: the folder
// <root>/Y<year>/<kind folder> (<root>/<kind folder> for the kinds kept
// without a year folder: no year given), and in it <name>.pdf. The root is
// read trimmed; a root that is blank names no folder (empty), so a copy never
// lands beside the program. A name that cannot be a file name gives an
// empty path and, when asked, the refusal's text.
QString DocumentPdfFolder(const QString &root, std::optional<int> year, const QString &kindFolder);
QString DocumentPdfFile(const QString &root, std::optional<int> year, const QString &kindFolder, const QString &name,
                        QString *refusal = nullptr);

// The distinct items (S_PLULINKID) of a document's lines, in key order.
QStringList DocumentLineItems(db::Database stk, const QString &lineTable, const QString &id);
// The same of the document a posting walks: from the lines the engine read
// for it while it walks them, else read from `lineTable`.
QStringList DocumentLineItems(const PostingContext &context, const QString &lineTable);

// The keys a read of many keys asks for in one statement. The engine tests a
// row it found against the list's keys one after the other, so a row costs
// about half its slice in comparisons, and a slice costs a statement: 10,000
// items read in slices of 200 spent more on the comparisons than on the
// lookups. Sixteen keep both small.
constexpr int KeysPerRead = 16;

// Rows of a statement for many keys, a slice of keys at a time, so that a
// batch of lines reads its items set-wise rather than one statement per key:
// select + " WHERE " + keyColumn + " IN (...)" + tail.
std::vector<db::Row> RowsForKeys(db::Database connection, const QString &select, const QString &keyColumn,
                                 const QStringList &keys, const QString &tail = QString());
// The same for rows keyed by two columns, the first given once (a store's
// balance rows by item): select + " WHERE (" + leadingColumn + " = ? AND " +
// keyColumn + " = ?) OR ...". Each pair names the whole key, so the engine
// looks each row up; with the first column outside the list it may instead
// read every row of that value and test the list on each, which makes a batch
// cost its size times the store's rows. `tail` follows the list (such as
// " WITH LOCK").
std::vector<db::Row> RowsForKeyPairs(db::Database connection, const QString &select, const QString &leadingColumn,
                                     const QVariant &leading, const QString &keyColumn, const QStringList &keys,
                                     const QString &tail = QString());

// What the window holds unsaved: the engine refuses while either is true.
struct EditState {
    bool headerEditing = false;
    bool lineEditing = false;
};

enum class PostingResult {
    Done,        // the status changed
    Refused,     // a check refused it; nothing written
    Cancelled,   // the user did not confirm
    Changed,     // another user changed the document first; nothing written
    RolledBack,  // an error during the transaction; everything rolled back
};

// Texts of the skeleton.
extern const QString SaveDocumentFirstText;    // "Please Save The Document First"
extern const QString SaveItemFirstText;        // "Please Save The Item First"
extern const QString StoreSettingErrorText;    // "Access Denied !\n\rStore Setting Error"
extern const QString NoReferenceText;          // "Not Found !\r\nReference No. not exist."
extern const QString NoItemText;               // "Item Not Found !"
extern const QString ConfirmUpdateText;        // "Confirm To UPDATE The Document ?"
extern const QString ConfirmHoldBackText;      // "Confirm To HOLD BACK The Document ?"
extern const QString ConfirmEraseText;         // "Confirm To ERASE The Document ?"
extern const QString StoreLockedText;          // "Store has been locked for other process"
// A posting waiting for a busy store shows the wait window (StoreWaitText,
// the store's code in it) once it has waited this long; Esc or its Cancel
// gives the wait up, before anything of the posting is written.
constexpr int StoreWaitShownAfterMs = 1000;
extern const QString StoreWaitText;
extern const QString DatePresetText;           // "System Presetted Document Date Save To Today Date !"
extern const QString RollBackSuffix;           // "The database will be roll back."

// The right to post a document (lock it, where the installation does not
// post stock): the posting tests it itself for the logged-in user, however
// it is asked (the window's Update, a batch command, a handheld or
// marketplace run, an import that posts), so a path that only hides a
// button cannot post for a user without it.
extern const QString PostRight;   // "POSTDC"
// Whether the logged-in user may post; without the right, the refusal
// (LevelDeniedText) is shown when `tell` says so. A batch asks it once
// before its first document, so that it is refused once rather than per
// document; the posting asks it again for each.
bool MayPost(bool tell = true);

class DocumentPosting {
public:
    DocumentPosting(TdmStkMain &document, PostingSettings settings);

    // expectedStatus: the status the caller shows; empty takes the stored one.
    PostingResult Update(const QString &id, const QString &expectedStatus = QString(), EditState state = {});
    PostingResult Back(const QString &id, EditState state = {});
    PostingResult Erase(const QString &id, const QString &expectedStatus = QString(), EditState state = {});

    // The PDF file of a posted document (DocumentPdfFile on the settings'
    // folder); empty when the key could name another place.
    QString PdfFile(const QString &id, int year) const;

    // The store whose document-update mark another process held when the
    // last Update was refused for it (Refused, the store was busy); empty
    // otherwise.
    const QString &BusyStore() const { return m_busyStore; }

    // A header row, column -> value.
    using HeaderRow = std::map<QString, QVariant>;
    // Whether the stored header is the one shown: every column alike (texts
    // without their padding).
    static bool SameHeader(const HeaderRow &shown, const HeaderRow &stored);

private:
    // Every column of the header; locked: read WITH LOCK, inside the
    // caller's transaction. Empty when there is no such header.
    HeaderRow headerRow(const QString &id, bool locked = false) const;
    PostingResult statusChange(const QString &id, const QString &expected, const QString &target, EditState state,
                               bool erase);
    bool commonChecks(const LedgerHeader &header, EditState state, bool needLines);
    // The item master's current texts of the document's items (key ->
    // description, colour, size, brand, category, department, group).
    using LineDescriptions = std::map<QString, QVariantList>;
    LineDescriptions readLineDescriptions(const QString &id);
    void writeLineDescriptions(const QString &id, const LineDescriptions &descriptions);
    bool runCheck(PostingCheck check, const PostingContext &context);
    PostingContext context(const LedgerHeader &header, db::Database history = {}) const;
    // The databases a kind's transaction covers: stock, and the application
    // and history databases where its description says so.
    std::vector<db::Database> transactionConnections(const QString &subDocument, db::Database *history);
    void writeChangedHeader(const LedgerHeader &before, const LedgerHeader &after);
    void copyStatusToLines(const LedgerHeader &header, const QString &status, const QString &extra,
                           const std::vector<std::pair<QString, QVariant>> &kindValues = {});
    void printPdf(const QString &id);
    void afterCommit(const LedgerHeader &header, bool posts, std::any kindState);
    void log(const QString &action, const QString &text) const;
    void tell(const QString &text) const;   // an error box unless quiet
    // What StoreHold::take asks while the store is busy: the wait window
    // after StoreWaitShownAfterMs; `gaveUp` set when the user stopped it.
    std::function<bool(qint64)> storeWaitShown(const QString &store, bool *gaveUp);

    TdmStkMain &m_doc;
    PostingSettings m_settings;
    QString m_busyStore;
};

} // namespace documents
