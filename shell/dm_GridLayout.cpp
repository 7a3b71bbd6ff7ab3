/*
 * Reads and writes grid layouts as pairs of texts in TBL_GRID and records in TBL_GRID_USER which
 * layout a user or group gets. Choose ties the two tables together: it takes a name from an
 * assignment or the default mark and loads the texts through Read. Methods that touch more than
 * one row or table group their statements in a transaction and commit last, while single-statement
 * writes go straight to the database. The empty name is an ordinary key value here, so it must not
 * be taken for "no layout". Two free functions move a layout text to and from a file.
 */
#include "shell/dm_GridLayout.h"

#include "platform/db/Sql.h"
#include "shell/Clock.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

QString ReadLayoutFile(const QString &path)
{
    // Opened without text translation, so line endings reach the caller exactly as stored.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot open file " + path + ". " + file.errorString()).toStdString());
    return QString::fromUtf8(file.readAll());
}

void WriteLayoutFile(const QString &path, const QString &text)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing layout file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(("Cannot create file " + path + ". " + file.errorString()).toStdString());
}

TdmGridLayout::TdmGridLayout(db::Database application) : m_db(application) {}

bool TdmGridLayout::Exists(const QString &grid, const QString &name) const
{
    return db::exists(m_db, "SELECT 1 FROM TBL_GRID WHERE T_GRID = ? AND T_NAME = ?", {grid, name});
}

std::optional<GridLayoutTexts> TdmGridLayout::Read(const QString &grid, const QString &name) const
{
    const std::vector<db::Row> rows =
        db::rows(m_db, "SELECT T_NOTE_GRID, T_NOTE_PROPERTIES FROM TBL_GRID WHERE T_GRID = ? AND T_NAME = ?",
                 {grid, name});
    // No row gives nullopt, which differs from a row whose two texts are empty.
    if (rows.empty())
        return std::nullopt;
    return GridLayoutTexts{rows[0][0].toString(), rows[0][1].toString()};
}

void TdmGridLayout::Save(const QString &grid, const QString &name, bool makeDefault, const GridLayoutTexts &texts,
                         const QString &user)
{
    db::Transaction tx(m_db);
    const QDateTime now = Now();
    // T_DEFAULT is written on both paths, so saving the current default with makeDefault false
    // takes the mark off it.
    db::exec(m_db,
             "UPDATE OR INSERT INTO TBL_GRID (T_GRID, T_NAME, T_DEFAULT, T_NOTE_GRID, T_NOTE_PROPERTIES, "
             "T_USER_UPDATE, T_DATE_UPDATE) VALUES (?, ?, ?, ?, ?, ?, ?) MATCHING (T_GRID, T_NAME)",
             {grid, name, makeDefault ? "T" : "F", texts.grid, texts.properties, user, now});
    // a new row keeps its creation time; the default of the table gives it
    if (makeDefault)
        db::exec(m_db, "Update Tbl_Grid Set T_Default = 'F' Where T_Grid = ? and T_Name <> ?", {grid, name});
    tx.commit();
}

void TdmGridLayout::StoreBuiltIn(const QString &grid, const GridLayoutTexts &texts, const QString &user)
{
    db::Transaction tx(m_db);
    // Only the two texts are updated, so an existing built-in row keeps its default mark, user and
    // update time. The count of changed rows decides whether the insert below is needed.
    const int changed = db::exec(m_db,
                                 "UPDATE TBL_GRID SET T_NOTE_GRID = ?, T_NOTE_PROPERTIES = ? "
                                 "WHERE T_GRID = ? AND T_NAME = ''",
                                 {texts.grid, texts.properties, grid});
    if (changed == 0)
        db::exec(m_db,
                 "INSERT INTO TBL_GRID (T_GRID, T_NAME, T_DEFAULT, T_NOTE_GRID, T_NOTE_PROPERTIES, T_USER_UPDATE, "
                 "T_DATE_INSERT, T_DATE_UPDATE) VALUES (?, '', 'T', ?, ?, ?, ?, ?)",
                 {grid, texts.grid, texts.properties, user, Now(), Now()});
    tx.commit();
}

void TdmGridLayout::SetDefault(const QString &grid, const QString &name)
{
    db::Transaction tx(m_db);
    db::exec(m_db, "UPDATE TBL_GRID SET T_DEFAULT = 'T' WHERE T_GRID = ? AND T_NAME = ?", {grid, name});
    db::exec(m_db, "Update Tbl_Grid Set T_Default = 'F' Where T_Grid = ? and T_Name <> ?", {grid, name});
    tx.commit();
}

void TdmGridLayout::RevertToBuiltIn(const QString &grid, const GridLayoutTexts &texts, const QString &user)
{
    // Rows in TBL_GRID_USER are not touched, so a user with an assignment still gets that layout
    // from Choose after a revert.
    db::Transaction tx(m_db);
    db::exec(m_db,
             "UPDATE OR INSERT INTO TBL_GRID (T_GRID, T_NAME, T_DEFAULT, T_NOTE_GRID, T_NOTE_PROPERTIES, "
             "T_USER_UPDATE, T_DATE_UPDATE) VALUES (?, '', 'T', ?, ?, ?, ?) MATCHING (T_GRID, T_NAME)",
             {grid, texts.grid, texts.properties, user, Now()});
    db::exec(m_db, "Update Tbl_Grid Set T_Default = 'F' Where T_Grid = ? and T_Name <> ''", {grid});
    tx.commit();
}

void TdmGridLayout::Delete(const QString &grid, const QString &name)
{
    db::Transaction tx(m_db);
    db::exec(m_db, "DELETE FROM TBL_GRID WHERE T_GRID = ? AND T_NAME = ?", {grid, name});
    db::exec(m_db, "Delete From Tbl_Grid_User Where T_Grid = ? and T_Name = ?", {grid, name});
    tx.commit();
}

// An empty string in the result means the built-in layout was picked on purpose; nullopt means
// nothing was picked.
std::optional<QString> TdmGridLayout::Assignment(const QString &user, const QString &grid) const
{
    const std::vector<db::Row> rows =
        db::rows(m_db, "SELECT T_NAME FROM TBL_GRID_USER WHERE T_USER = ? AND T_GRID = ?", {user, grid});
    if (rows.empty())
        return std::nullopt;
    return rows[0][0].toString();
}

// There is one row per user and grid, so a new choice replaces the earlier one. The name is not
// checked against TBL_GRID.
void TdmGridLayout::Assign(const QString &user, const QString &grid, const QString &name, const QString &byUser)
{
    db::exec(m_db,
             "UPDATE OR INSERT INTO TBL_GRID_USER (T_USER, T_GRID, T_NAME, T_USER_UPDATE, T_DATE_UPDATE) "
             "VALUES (?, ?, ?, ?, ?) MATCHING (T_USER, T_GRID)",
             {user, grid, name, byUser, Now()});
}

void TdmGridLayout::Unassign(const QString &user, const QString &grid)
{
    db::exec(m_db, "DELETE FROM TBL_GRID_USER WHERE T_USER = ? AND T_GRID = ?", {user, grid});
}

std::optional<ChosenGridLayout> TdmGridLayout::Choose(const QString &grid, const QString &user,
                                                      const QString &group) const
{
    // Gives nullopt when the name has no row, which lets each step below fall through to the next.
    auto named = [&](const QString &name) -> std::optional<ChosenGridLayout> {
        if (const auto texts = Read(grid, name))
            return ChosenGridLayout{name, *texts};
        return std::nullopt;
    };
    // An assignment counts only if its layout exists: with the user assigned "Wide", which has no
    // row, and the group assigned "Narrow", which has one, the result is "Narrow".
    for (const QString &who : {user, group}) {
        if (who.isEmpty())
            continue;
        if (const auto name = Assignment(who, grid))
            if (const auto chosen = named(*name))
                return chosen;
    }
    // The order by name makes the pick repeatable should several rows carry the mark.
    const std::vector<db::Row> defaults =
        db::rows(m_db, "SELECT T_NAME FROM TBL_GRID WHERE T_GRID = ? AND T_DEFAULT = 'T' ORDER BY T_NAME", {grid});
    if (!defaults.empty())
        if (const auto chosen = named(defaults[0][0].toString()))
            return chosen;
    // Still nullopt when the built-in layout was never stored, so callers must handle an empty
    // result.
    return named(QString(""));
}
