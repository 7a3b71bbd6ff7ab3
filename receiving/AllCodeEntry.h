#pragma once
// The all-code item entry screen's data side: the user's work table of
// typed codes (SQLite, one file per program user for this screen, in the
// user's work folder, removed when the screen closes), the search of an
// item by any of its codes in one server query, and the hand-over file
// through which the rows reach the note's import.
#include "documents/SupplierItem.h"
#include "platform/db/Connection.h"
#include "platform/db/LocalDb.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace receiving {

extern const QString CodeNotFoundText;    // "CODE not found"
extern const QString SaveTheItemText;     // "Please SAVE the item."
extern const QString DeleteAllQuestion;   // "Are you sure want to DELETE [ALL]?"
extern const QString UnitCostKind;        // "UNITCOST"
extern const QString LocalCostKind;       // "LOCALCOST"

// An item as the screen shows it.
struct AnyCodeItem {
    QString plucode, plulinkid, desc, barcode, alu;
    bool active = true;
    double unitCost = 0, localCost = 0;
};

// The item a typed code names: an extra barcode names its item key, which
// is then searched like any other code among the item codes, ALUs,
// barcodes and item keys of the items the user's links allow; the first by
// item code and link code. One statement, every value bound.
std::optional<AnyCodeItem> FindItemByAnyCode(db::Database app, const QString &code,
                                             const documents::ItemLinks &links);

// The work table "PDoxTbl" of one user's screen.
class AllCodeWorkTable {
public:
    // The user's file in the folder (created when missing; std::runtime_error
    // "Cannot create " + folder when it cannot be).
    static QString FileOf(const QString &folder, const QString &userCode);
    // Opens the file; the table is made by Create.
    explicit AllCodeWorkTable(const QString &file);
    // Closes the table and removes its files.
    ~AllCodeWorkTable();
    AllCodeWorkTable(const AllCodeWorkTable &) = delete;
    AllCodeWorkTable &operator=(const AllCodeWorkTable &) = delete;

    // Creates the table and its index; the error texts of the statements
    // that failed (a table left by a run that never closed), the table
    // found being used then.
    QStringList Create();
    int RowCount();
    void DeleteAll();

    db::LocalDatabase &database() { return *m_db; }
    const QString &path() const { return m_file; }

private:
    QString m_file;
    std::unique_ptr<db::LocalDatabase> m_db;
};

// A line of the hand-over file.
struct HandOverRow {
    QString plucode;
    double qty = 0;
    double cost = 0;
    QString plulinkid;
};

// "0," + code + "," + whole quantity (halves to even) + "," + cost "#0.00"
// + "," + item key + ",": fields 1 to 3 as the import reads them; the item
// key after them keeps the colour and size the code named.
QString HandOverLine(const HandOverRow &row);
// The user's hand-over file: the program folder's Data folder + the user's
// code + "_EntrPlu.txt".
QString HandOverFileOf(const QString &userCode);
// The rows of the work table that name an item (inactive and unknown codes
// are left out), in the order typed.
std::vector<HandOverRow> HandOverRows(AllCodeWorkTable &table);
// Deletes the file, then writes the rows into it when there are any; the
// number written. std::runtime_error when it cannot be written.
int WriteHandOverFile(const QString &path, const std::vector<HandOverRow> &rows);

} // namespace receiving
