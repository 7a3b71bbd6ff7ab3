#pragma once
// The saved layouts of data grids (TBL_GRID) and the layout chosen for each
// user (TBL_GRID_USER), in the application database.
//
// A grid is known by an identifier its window chooses ("frmStoreDetail.1").
// Its layouts are named; the empty name is the window's built-in layout. One
// layout of a grid is its default. A layout is two texts: the grid's columns
// and the window's own settings of the grid.
//
// Writing a layout and taking the default from the others is one
// transaction, as is deleting a layout with every user's choice of it.
#include "platform/db/Connection.h"

#include <QString>
#include <optional>

struct GridLayoutTexts {
    QString grid;         // T_NOTE_GRID
    QString properties;   // T_NOTE_PROPERTIES
};

struct ChosenGridLayout {
    QString name;
    GridLayoutTexts texts;
};

// The layout files a window exchanges with the layout dialogs. A file that
// cannot be read or written throws std::runtime_error naming it.
QString ReadLayoutFile(const QString &path);
void WriteLayoutFile(const QString &path, const QString &text);

class TdmGridLayout {
public:
    explicit TdmGridLayout(db::Database application);

    bool Exists(const QString &grid, const QString &name) const;
    std::optional<GridLayoutTexts> Read(const QString &grid, const QString &name) const;
    // Inserts the named layout or replaces its texts; with makeDefault it
    // becomes the grid's only default, else it is not the default.
    void Save(const QString &grid, const QString &name, bool makeDefault, const GridLayoutTexts &texts,
              const QString &user);
    // The built-in layout (empty name): created as the default when missing,
    // its texts replaced otherwise.
    void StoreBuiltIn(const QString &grid, const GridLayoutTexts &texts, const QString &user);
    // The named layout becomes the grid's only default (the built-in one included).
    void SetDefault(const QString &grid, const QString &name);
    // "Revert To Original": the built-in layout with these texts is the only default.
    void RevertToBuiltIn(const QString &grid, const GridLayoutTexts &texts, const QString &user);
    // Deletes the layout and every user's choice of it.
    void Delete(const QString &grid, const QString &name);

    // The layout chosen for a user (or a group, by its code) on the grid.
    std::optional<QString> Assignment(const QString &user, const QString &grid) const;
    void Assign(const QString &user, const QString &grid, const QString &name, const QString &byUser);
    void Unassign(const QString &user, const QString &grid);

    // The layout to show a user: the user's own choice, the group's choice,
    // the grid's default, the built-in layout, the first that exists.
    std::optional<ChosenGridLayout> Choose(const QString &grid, const QString &user, const QString &group) const;

private:
    db::Database m_db;
};
