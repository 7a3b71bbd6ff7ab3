#pragma once
// A kind of stock document, described as data, and the hooks through which
// the kind adds its own rules to the shared frames. The kinds live in their
// own subsystems and register both at start; nothing here asks for a letter
// by name.
#include "SerialRule.h"

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <any>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;
class TdmStkMain;

namespace documents {

// What the lines receive when the header's status is copied into them.
enum class LinesCopy {
    Status,                       // S_STATUS
    DateAndStatus,                // S_EXPIRED := header date, S_STATUS
    InvoiceAndStatus,             // S_INVOICENO := header invoice number, S_STATUS
    DateStatusInvoiceAccount,     // S_EXPIRED, S_STATUS, S_INVOICENO, S_ACCTCODE
    InvoiceDateAndStatus,         // S_INVOICENO, S_EXPIRED, S_STATUS
};

struct SubDocument {
    QString code;      // stored in S_SUB_DOCUMENT ("AQ", "DR", or empty)
    QString caption;   // shown ("Quantity", "Return", "Supply")
};

struct PasteRuleSet;
struct MatrixRuleSet;
struct PrintRequest;

// The common checks of an Update, each refusing with its own message.
enum class PostingCheck {
    StoreSetting,   // "Access Denied !\n\rStore Setting Error" (kinds refusing a non-default store)
    Reference,      // "Not Found !\r\nReference No. not exist."
    Header,         // the kind's checkHeaderBeforeLines (its party, its destination)
    Lines,          // "Item Not Found !"
};
inline std::vector<PostingCheck> DefaultUpdateChecks()
{
    return {PostingCheck::StoreSetting, PostingCheck::Reference, PostingCheck::Header, PostingCheck::Lines};
}

// The header columns only the program changes: the status (the posting
// engine's and the folder tools' conditional writes), the sums of the lines
// (UpdateTotals) and the posting's stamp of who posted.
inline QStringList DefaultProgramColumns()
{
    return {QStringLiteral("S_STATUS"), QStringLiteral("S_QTY"), QStringLiteral("S_COSTTOTAL"),
            QStringLiteral("S_TOTAL"), QStringLiteral("S_USER_POST")};
}

// Who starts a posting: the Update button asks for confirmation and shows
// the date message, a batch does neither, any other caller stops after the
// checks.
enum class PostSender { UpdateButton, Batch, Other };

// The installation's switches a posting reads, and how this one runs.
struct PostingSettings {
    QString stockPost;            // "Y" posts stock; anything else locks
    bool replaceDocDate = false;  // REPLACE_DOC_DATE_WITH_POST_DATE
    bool updateLedgerDesc = false;
    QString pdfFolder;            // DIRECT_PRINTER_PDF
    bool confirm = true;          // ask "Confirm To ... ?" (false for batch callers)
    // Update ends after its checks, before the question (a caller that only
    // checks); the result is Cancelled.
    bool stopAfterChecks = false;
    // The date message of REPLACE_DOC_DATE_WITH_POST_DATE is shown (not to a batch).
    bool dateMessage = true;
    // The history database of a kind whose posting covers it; not given,
    // the engine opens one on the alias POSHIS.
    db::Database history;
    // A batch runs the command: no box but the save guard's ("Please Save
    // ..."), no PDF; the caller reads the outcome from the result.
    bool quiet = false;
    // Who started the posting (see ForSender).
    PostSender sender = PostSender::UpdateButton;
    // The test for lines ("Item Not Found !") of the kind's checks runs; a
    // caller that posts documents without lines turns it off.
    bool testsLines = true;
    // A busy store is told in an error box; a batch that writes it to its
    // own log instead turns this off (BusyStore() names the store).
    bool tellsBusyStore = true;
    // The window the posting runs for: a wait for a busy store of more than
    // a second shows the wait window over it (not for a quiet posting).
    QWidget *window = nullptr;
    // Told one line per item while the line descriptions are refreshed, so a
    // window can show the long refresh running; may be empty.
    std::function<void(const QString &)> progress;
    bool postsStock() const { return stockPost.trimmed().toUpper() == "Y"; }
    bool batch() const { return sender == PostSender::Batch; }
    // From the program's settings.
    static PostingSettings FromProgram();
    // The settings with the sender's switches: confirm and the date message
    // for the Update button only, a stop after the checks for another sender.
    static PostingSettings ForSender(PostSender sender, PostingSettings settings);
};

// The kind's own condition of "this document may still change", besides the
// status its window shows (a delivery being packed): a condition on the
// header row, written by the program over the header table's columns, and
// the text a write is refused with when it does not hold. Empty: the status
// alone decides.
struct EditableState {
    QString condition;
    QString refusal;
};

// Columns of a header and of its lines that stay writable after posting.
struct WritableAfterPosting {
    QStringList header;
    QStringList lines;
    // Columns given once after posting: written only while they are empty
    // (an invoice or credit-note number), so a row that has one keeps it.
    QStringList headerWhileEmpty;
    QStringList linesWhileEmpty;
    // Every column of the header (of the lines) a write after posting may
    // change, given once or not.
    QStringList headerColumns() const { return header + headerWhileEmpty; }
    QStringList lineColumns() const { return lines + linesWhileEmpty; }
};

struct DocumentKind {
    QString letter;                      // S_DOCUMENT
    QString caption;                     // window caption, also of the log lines
    QString pdfFolder;                   // folder of its PDF copies under the year
    // Where the kind keeps its headers and lines (a kind may keep its own
    // tables of the ledger's layout until it is posted).
    QString headerTable = QStringLiteral("STK_MLEDGER");
    QString lineTable = QStringLiteral("STK_SLEDGER");
    // Tested with the status by every write of a document (header, lines,
    // serials, the posting's status change). No kind switches the test off:
    // a line is added or changed only while the document still has the
    // status the window shows.
    EditableState editable;
    // What a tool may still write once the document no longer changes
    // (posted, locked): these columns of the header and of the lines, and
    // nothing else (an arrival date, a cancel or settlement mark, a send
    // stamp). documents::WriteAfterPosting refuses any other column, so the
    // kind's description, not the tool, says what a posted document keeps.
    WritableAfterPosting writableAfterPosting;
    // Header columns only the program changes, read-only at the header
    // dataset's fields (db::Dataset::setProgramColumns): no box and no
    // window's save writes them, whatever a control does. A kind adds the
    // numbers its tools stamp.
    QStringList programColumns = DefaultProgramColumns();
    // Line columns only the program changes in this kind (a line's number,
    // the quantities a later document keeps): read-only at the line
    // dataset's fields in every window of the kind; the kind's rules set
    // them through a db::ProgramWrite.
    QStringList lineProgramColumns;
    // A new header date is written into the stored lines at once (otherwise
    // the lines take it when they are saved).
    bool linesFollowDate = true;
    std::vector<SubDocument> subDocuments;
    QString defaultSubDocument;          // a new header's S_SUB_DOCUMENT
    bool refusesNonDefaultStore = false; // posting refused for a store whose M_DEFAULT is "F"
    bool takesStoreLock = true;          // posting holds the store's document-update mark
    // The databases the transaction of an Update covers besides the stock
    // database; Back and Erase cover the same ones.
    bool coversApplication = false;      // the application database too
    // The sub-documents (in capitals) whose postings write the application
    // database, when only some do (empty: all of them): the others commit on the stock
    // database alone, one commit with no two-phase commit and no prepared
    // record in either database.
    std::vector<QString> applicationSubDocuments;
    bool coversHistory = false;          // and the history database (PostingContext::his)
    // The checks of an Update before the kind's own, in the kind's order
    // (the party test of a return comes before the test for lines).
    std::vector<PostingCheck> updateChecks = DefaultUpdateChecks();
    LinesCopy linesCopy = LinesCopy::Status;
    // What a pasted clipboard line receives; null: the kind has no line clipboard.
    std::shared_ptr<const PasteRuleSet> pasteRules;
    // What a line made from an attribute-and-size matrix cell receives;
    // null: a cell is the line's quantity, above 0.
    std::shared_ptr<const MatrixRuleSet> matrixRules;
    // Opens the kind's print dialog for the open document (filled by the
    // kind's print dialogs); empty: printing is not available yet.
    std::function<void(const PrintRequest &)> printDialog;
};

// The header fields a posting reads.
struct LedgerHeader {
    QString id;
    QString storeFrom;
    QString letter;
    QString refNo;
    QString storeKey;
    QString subDocument;
    QString status;
    QDate date;
    QString invoiceNo;
    QString acctCode;
    QString supplier;
    QString customer;
    QString storeTo;
    QString currency;
    double local = 0;      // local side of the exchange rate; 0: no conversion
    double foreign = 0;
};

// A line as the per-line hook sees it.
struct LedgerLine {
    int seqNo = 0;
    QString store;
    QString plucode;
    QString linkcode;
    QString plulinkid;
    double qty = 0;
    double cost = 0;
    double price = 0;
};

// A line as entered; the ledger fills the copy fields when it saves it.
struct LineInput {
    QString plucode;
    QString linkcode;
    QString plulinkid;
    QString barcode;
    double qty = 0;
    double cost = 0;
    double price = 0;
    QString reason;
    // Further columns of the line (column -> value, names from the program,
    // never from input); they win over the values above. A line saved
    // through the line dataset brings its current values of the columns its
    // kind's rules name (DocumentHooks::lineRuleColumns) here.
    std::vector<std::pair<QString, QVariant>> values;
};

// What a posting offers the kind's hooks: its connections (inside the
// posting's transaction), the header, and the item's unit cost for a new
// balance row.
struct PostingContext {
    db::Database sys;
    db::Database app;
    db::Database stk;
    LedgerHeader header;
    QString user;
    QDate today;
    // M_UNITCOST of the item; 0 for an item the master no longer has.
    double unitCost(const QString &plulinkid) const;
    // What a kind's hooks keep for the length of one posting (set by
    // beginPosting, read by postLine).
    std::any kindState;
    // The history database, for kinds whose posting writes logs that must
    // commit or roll back with it; not open unless the kind's posting opens it.
    db::Database his;
    // How the posting runs (a batch, its sender, quiet).
    PostingSettings settings;
    // The open document module the engine works on; nullptr outside a posting.
    TdmStkMain *document = nullptr;
    // The document's lines as the engine read them, while it walks them
    // (beginPosting, postLine); nullptr elsewhere.
    const std::vector<LedgerLine> *lines = nullptr;
};

// How a new header is numbered: the letter of its numbering row, the letter
// its key carries and its sub-document (a kind whose returns share another
// sequence, a kind numbered by month).
struct NewDocumentNumbering {
    QString sequenceLetter;   // S_DOCUMENT of the STK_REFERENCE row read and written back
    QString keyLetter;        // the letter part of S_ID
    QString subDocument;      // S_SUB_DOCUMENT of the new header
    // Gives the number a new header takes from the next number of the
    // sequence (a kind numbered by year and month); empty: the next number
    // as it is. A typed number is never changed.
    std::function<QString(const QString &next)> shape;
};

class DocumentHooks {
public:
    virtual ~DocumentHooks() = default;
    // Defaults of a new header beyond the common ones (column -> value).
    virtual std::vector<std::pair<QString, QVariant>> newHeaderDefaults() const { return {}; }
    // The kind's rules of a line being saved: may change its values; a
    // refusal gives its text (shown, and nothing is saved).
    virtual QString lineRules(const LedgerHeader &header, LineInput &line) { return {}; }
    // Columns of a line the kind's line rules read besides the common ones.
    virtual QStringList lineRuleColumns() const { return {}; }
    // The kind's own checks before posting; a refusal shows its own message
    // and returns false.
    virtual bool checkBeforePosting(const LedgerHeader &header, db::Database stk) { return true; }
    // The stock movement of one line (only when the installation posts stock).
    virtual void postLine(PostingContext &context, const LedgerLine &line) {}
    // Before the first postLine of a posting, inside its transaction: a kind
    // may read what its lines need once for the whole document.
    virtual void beginPosting(PostingContext &context) {}
    // The kind's own header sums after the common ones (inside the caller's
    // transaction, when there is one).
    virtual void updateTotals(const QString &id, db::Database stk) {}
    // True when updateTotals writes every header sum itself (the common
    // quantity, cost and total sums are then not read twice).
    virtual bool ownsTotals() const { return false; }
    // Extra line columns Back and Erase set besides S_STATUS ("S_DUEQTY = S_QTY").
    virtual QString backLinesExtra() const { return {}; }
    virtual QString eraseLinesExtra() const { return {}; }
    // Further writes of Back and Erase, inside their transaction.
    virtual void afterBack(PostingContext &context) {}
    virtual void afterErase(PostingContext &context) {}
    // Prints the posted document into a PDF file through the module that
    // posted it; false when it could not.
    virtual bool printPdf(TdmStkMain &document, const QString &id, const QString &file) { return false; }
    // New price (or cost) values of a line after the header's party changed
    // (column -> value); empty leaves the line as it is. Throws on an error.
    virtual std::vector<std::pair<QString, QVariant>> repriceLine(const LedgerHeader &header,
                                                                 const LedgerLine &line,
                                                                 db::Database app)
    {
        return {};
    }
    // Whether the kind re-prices its lines at all after a party change.
    virtual bool repricesLines() const { return false; }
    // How the kind checks its lines' serial numbers; stockIn: the line brings
    // its serials in (a kind with both directions chooses by it). A rule
    // that is not `used`: the kind takes no serials.
    virtual SerialRule serialRule(const LedgerHeader &header, bool stockIn) const { return {}; }
    // The kind's checks of the header that come before the test for lines
    // (its party, its destination); a refusal shows its own message unless
    // the posting is quiet, and returns false.
    virtual bool checkHeaderBeforeLines(const PostingContext &context) { return true; }
    // The first writes of an Update, inside its transaction, before the
    // header's status changes (whether it posts or locks).
    virtual void openingUpdate(PostingContext &context) {}
    // Checks before posting that read the item master too (after
    // checkBeforePosting, before the question); a refusal shows its own
    // message and returns false.
    virtual bool checkItemsBeforePosting(const LedgerHeader &header, db::Database app, db::Database stk)
    {
        return true;
    }
    // Writes of Update and Erase made after their checks and confirmation
    // but before their transaction, which stay when it rolls back (a
    // credit-note number); may change the header the command goes on with.
    virtual void beforeTransaction(PostingContext &context, bool erase) {}
    // Further columns the lines receive with the posted status (column -> value).
    virtual std::vector<std::pair<QString, QVariant>> postedLinesValues(const PostingContext &context) { return {}; }
    // The kind's header changes of an Update, inside its transaction, after
    // the status changed and before the lines are walked (posts: stock is
    // posted, otherwise the document is locked). The hook may change
    // context.header (the invoice number, say): the engine writes a changed
    // value into the header row and the lines' copy takes it.
    virtual void beforePostingLines(PostingContext &context, bool posts) {}
    // The last writes of an Update, inside its transaction, after the lines
    // took the posted status and before the commit (a kind kept in tables of
    // its own copies itself into the ledger here); an error rolls it all back.
    virtual void afterPostingLines(PostingContext &context, bool posts) {}
    // The kind's checks after the common and item checks and before the
    // question, knowing how the posting runs (its sender, quiet); may ask
    // questions of its own and write what a confirmed answer asks for. A
    // refusal shows its own message unless the posting is quiet, and
    // returns false.
    virtual bool checkBeforeQuestion(PostingContext &context) { return true; }
    // After an Update committed and the store's mark is let go, in every
    // mode (quiet and batch runs too): what must follow a committed posting
    // only (a file sent to the customer's side, a message). Throwing is
    // reported as a warning; the posting stays.
    virtual void afterCommit(PostingContext &context, bool posts) {}
    // Inside the transaction that deletes an erased document, before its
    // own rows go: further rows that go with it; throwing keeps everything.
    virtual void beforeDeleteDocument(db::Database stk, const QString &id) {}
    // The numbering of a new header of the module; by default the kind's
    // own letter for both and its default sub-document.
    virtual NewDocumentNumbering numbering(const TdmStkMain &document) const;
    // Inside the transaction that deletes lines of a held document (one line:
    // its S_SEQNO; every line: 0), after the status test and before the rows
    // go: what the lines hold elsewhere is released here; throwing keeps
    // everything.
    virtual void deletingLines(TdmStkMain &document, const QString &id, int seqNo) {}
};

// ---- kinds registry --------------------------------------------------------

struct RegisteredKind {
    DocumentKind kind;
    std::shared_ptr<DocumentHooks> hooks;
};

// Registers (or replaces) the kind of its letter.
void RegisterKind(const DocumentKind &kind, std::shared_ptr<DocumentHooks> hooks);
void UnregisterKind(const QString &letter);
// The kind of a letter; nullptr when none registered.
const RegisteredKind *FindKind(const QString &letter);
// The letters of every registered kind, in order.
QStringList RegisteredLetters();

// ---- print dialogs and handheld files ---------------------------------------

// What a kind's print dialog is opened for.
struct PrintRequest {
    TdmStkMain *document = nullptr;   // the open document (its current header)
    QWidget *parent = nullptr;
    // Direct print to PDF: only the dialog's "Print - PDF" command works.
    bool directPdfOnly = false;
};

// The handheld-terminal file dialogs, which the stock-take subsystem
// registers at start: the document windows import handheld files through
// them without knowing that subsystem.
class HandheldFiles {
public:
    virtual ~HandheldFiles() = default;
    // "File List": the document kind's handheld files whose names start with
    // prefix (the working store); true when one was chosen with OK, folder and
    // file then naming it.
    virtual bool ChooseFile(const QString &letter, const QString &prefix, QWidget *parent, QString &folder,
                            QString &file) = 0;
    // Checks each record of the file against the items and the stock, shows
    // them, and on confirmation inserts the accepted ones as lines of the
    // open document of the letter. showGst ticks the dialog's "GST" box.
    virtual void Validate(const QString &letter, const QString &folder, const QString &file, bool showGst,
                          QWidget *parent) = 0;
    // "Export Details To ...": one handheld record per line of the document
    // (code S_PLULINKID, quantity S_QTY, description) written into the file
    // in the mode ("EXPORT"), and the export logged. False when these
    // dialogs do not export.
    virtual bool ExportLines(const QString &letter, const QString &mode, const QString &fileName,
                             const QString &documentId, QWidget *parent)
    {
        (void)letter, (void)mode, (void)fileName, (void)documentId, (void)parent;
        return false;
    }
};
// nullptr unregisters.
void RegisterHandheldFiles(std::shared_ptr<HandheldFiles> files);
// nullptr while nobody registered them.
HandheldFiles *RegisteredHandheldFiles();

} // namespace documents
