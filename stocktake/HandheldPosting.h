#pragma once
// OK of the handheld data dialog: the passed records of the file become
// lines of the open document. The frame is one transaction over the
// databases the kind writes; the kind's branch (one per document letter,
// registered here) writes the lines inside it and names the records it
// took. The same transaction records those records in STK_HANDHELD_POSTED;
// after the commit the "Y" marks go into a copy of the file that replaces
// it, and the rows are cleared. A validation that still finds rows for a
// file (the process ended between commit and replacement) marks them posted.
#include "HandheldValidation.h"

#include "platform/db/Connection.h"

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TdmStkMain;

namespace handheld {

// A data file that cannot be read as one (not dBase, a field missing, a
// number that does not read): the text names the file and the record.
class DataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the dialog reads a data file and writes its states back.
class DataFileAccess {
public:
    virtual ~DataFileAccess() = default;
    // Every record in file order; throws DataFileError.
    virtual std::vector<Record> read(const QString &path) = 0;
    // The states (one per record, in file order) written into a copy of the
    // file that then replaces it, so that the file holds either the old
    // states or all the new ones. Throws on failure, the file untouched.
    virtual void writeStates(const QString &path, const std::vector<QString> &states) = 0;
};
// The dBase files of the terminals.
std::shared_ptr<DataFileAccess> DbaseFiles();

// The hash of a file's full path that keys its rows.
QString FileKey(const QString &path);

// The hash of a file's content (empty when it cannot be read).
QString ContentHash(const QString &path);
// Records a posting took from the file and whose marks may not have reached
// it (numbers from 0, in file order): only while the file is still the one
// that was posted (same content), else none.
std::vector<int> PostedRecords(db::Database stk, const QString &path);
// Writes the rows of a posting's records (inside its transaction).
void RecordPostedRecords(db::Database stk, const QString &path, std::vector<int> records, const QString &id);
void ClearPostedRecords(db::Database stk, const QString &path);
// Gives "Y" to those records; the number changed.
int ApplyPostedRecords(std::vector<Record> &records, const std::vector<int> &posted);

// One file open in one data dialog: held from validation to close. A file
// another dialog holds (here or at another workstation, while its
// connection lives) is refused.
class OpenFileLock {
public:
    // nullptr when another dialog holds it; heldBy then names its user
    // (empty when unknown).
    static std::unique_ptr<OpenFileLock> Acquire(db::Database stk, const QString &path, const QString &user,
                                                 QString *heldBy = nullptr);
    ~OpenFileLock();
    OpenFileLock(const OpenFileLock &) = delete;
    OpenFileLock &operator=(const OpenFileLock &) = delete;

private:
    OpenFileLock(db::Database stk, QString path) : m_stk(stk), m_path(std::move(path)) {}
    db::Database m_stk;
    QString m_path;
};
// "File In Use !\r\n<file> is open in the data dialog of <user>."
QString FileInUseText(const QString &path, const QString &user);

// A validation run over a file: its records (with the posted table's marks),
// the maps read for it and the states given.
struct FileValidation {
    std::vector<Record> records;
    ItemMaps maps;
    ValidationOutcome outcome;
    QString contentHash;   // the file as validated, its states written
};
// Reads the file, gives "Y" to the records the posted table names,
// validates every record, writes all states back at once when one changed
// and clears the posted table's rows of the file. Throws DataFileError (the
// file untouched) or db::DbError.
FileValidation ValidateFile(const ValidationEntry &entry, db::Database app, db::Database stk, const QString &store,
                            const QString &path, const ValidationSettings &settings, DataFileAccess &files);

// What OK works on: the dialog's run state.
struct PostingRun {
    TdmStkMain *document = nullptr;
    QString id;                 // the open document
    QString expectedStatus = QStringLiteral("H");   // its status when the dialog opened
    QString letter;
    QString path;               // folder + file name
    QString fileName;
    QString extension;          // upper case
    QString codeKind = QStringLiteral("P");
    QString targetCode, fileRemark, captionCode;
    bool priceCost = false, gst = false;
    std::vector<Record> records;
    std::vector<QString> states;   // current states, one per record
    QStringList keys;              // the resolved key list (all codes)
    const ItemMaps *maps = nullptr;
    // The content hash of the file as the dialog validated and showed it
    // (FileValidation::contentHash): the posting takes the records only
    // while the file still has it.
    QString validatedHash;
    std::function<void(int position, int maximum)> progress;
    // Runs right after the commit, before the marks are written (tests).
    std::function<void()> afterCommit;

    std::vector<int> posted;   // record numbers the branch took
    void markPosted(int record)
    {
        states[size_t(record)] = StatePosted;
        posted.push_back(record);
    }
};

// The posting of one document letter.
class PostingBranch {
public:
    virtual ~PostingBranch() = default;
    // The databases the branch writes besides the document's stock database.
    virtual std::vector<db::Database> databases(const PostingRun &run) const { (void)run; return {}; }
    // Inside the run's transaction: writes the lines and marks the records
    // taken. False (its message shown) or a throw stops the run: nothing is
    // written.
    virtual bool post(PostingRun &run) = 0;
};
void RegisterPostingBranch(const QString &letter, std::shared_ptr<PostingBranch> branch);
PostingBranch *FindPostingBranch(const QString &letter);
// The item key validation resolved for a record (empty when none): in the
// all-codes kind the run's key list, else the kind's validation order over
// the maps the validation read. A branch posts the record with this key, so
// a code two items answer to is posted as the item it was tested as.
QString ValidatedKey(const PostingRun &run, int record);
// The stock take's branch (registered for "T" by RegisterHandheldDialogs).
std::shared_ptr<PostingBranch> StockTakeBranch();

// Texts.
extern const QString SkuNotFoundText;       // "Sku Code Not Found !\r\nSku Code : "
extern const QString BarcodeNotFoundText;   // "Barcode Not Found !\r\nBarcode : "
extern const QString AluNotFoundText;       // "Alu Not Found !\r\nAlu : "

// "File Changed !\r\n<file> was changed since it was validated ..."
QString FileChangedText(const QString &path);

struct PostOutcome {
    bool ok = false;        // committed (or nothing to post)
    bool fileChanged = false;   // refused: the file is no longer the one validated
    QString error;          // a failure not yet shown
    int posted = 0;
    bool marksWritten = true;
    bool branch = false;    // the letter has a posting branch
};
// Head, branch, record of the posted records, commit, marks, tail. A letter
// without a branch posts nothing and goes to the tail. A file whose content
// is no longer the validated one (another user combined counts into it, a
// program wrote it) is refused inside the run's transaction: nothing is
// written, fileChanged set and FileChangedText the error.
PostOutcome PostFile(PostingRun &run, DataFileAccess &files, const QString &caption);

} // namespace handheld
