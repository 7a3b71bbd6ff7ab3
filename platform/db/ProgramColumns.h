#pragma once
// The columns only the program changes, declared once per table: a status,
// a sum, a line number, a quantity a posting keeps, a mark a run stamps.
// Every table dataset opened over the table makes their fields read-only
// (Dataset::setProgramColumns), so no box, grid column or paste of any
// window writes them and no window can forget to say so. Where one table
// holds the rows of several kinds that use a column differently (the
// documents' ledgers, told apart by the kind's letter), a kind declares its
// own as well and the data module of that kind applies them.
//
// The program sets such a column through the dataset only inside a
// ProgramWrite (a line's number and the quantities its rules work out, at
// the line's save): what it sets there is written with the save, what a
// control tries anywhere else is refused by the field.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace db {

class Dataset;

// Declares (adds to) the program's columns of `table`; `kind` empty: of
// every row of the table, otherwise of the rows of that kind only.
void DeclareProgramColumns(const QString &table, const QStringList &columns, const QString &kind = QString());
// The columns of every row of the table and, given a kind, of that kind's
// rows too; names in upper case.
QStringList ProgramColumnsOf(const QString &table, const QString &kind = QString());
// Every declaration as (table, kind), for the tests that walk them.
std::vector<std::pair<QString, QString>> ProgramColumnDeclarations();
// Adds the declared columns of the table (and kind) to the dataset's own.
void ApplyProgramColumns(Dataset &dataset, const QString &table, const QString &kind = QString());

// Within its scope the program sets the named program columns of the
// dataset itself; they are the program's again when it ends, also on an
// error.
class ProgramWrite {
public:
    ProgramWrite(Dataset &dataset, const QStringList &columns);
    ~ProgramWrite();
    ProgramWrite(const ProgramWrite &) = delete;
    ProgramWrite &operator=(const ProgramWrite &) = delete;

private:
    QPointer<Dataset> m_dataset;
    QStringList m_owned;   // the dataset's program columns before the scope
};

} // namespace db
