#pragma once
// The two dialogs over saved grid layouts.
//
// `TdlgSaveLoadGrid` saves the grid's current layout under a name (mode
// "SAVE") or writes a saved layout back into the window's layout files (mode
// "LOAD"). The window writes its grid and its grid settings into two files,
// names them here and reads them again after a load; the layout rows hold
// the files' texts.
//
// `TdlgGridManager` makes a layout the grid's default, deletes layouts (and
// every user's choice of them) and chooses a layout for a user.
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"
#include "shell/dm_GridLayout.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

class TdlgSaveLoadGrid : public ui::ModalDialog {
    Q_OBJECT
public:
    // Only the first grid file and the first settings file are used.
    TdlgSaveLoadGrid(const QString &grid, const QString &currentName, const QString &gridFile,
                     const QString &gridFile2, const QString &propertiesFile, const QString &propertiesFile2,
                     const QString &mode, QWidget *parent = nullptr);
    ~TdlgSaveLoadGrid() override;

    struct Result {
        bool success = false;   // a layout was saved or loaded
        QString name;           // the layout saved or loaded
    };
    // Shows the dialog modally and tells what it did.
    static Result Execute(const QString &grid, const QString &currentName, const QString &gridFile,
                          const QString &gridFile2, const QString &propertiesFile,
                          const QString &propertiesFile2, const QString &mode, QWidget *parent = nullptr);

    // ---- controls ----
    QTableView *dbgGrid = nullptr;     // "Grid Name", "Default"
    QLabel *lblName = nullptr;         // "Grid Name"
    QLineEdit *edtName = nullptr;
    QCheckBox *cbDefault = nullptr;    // "Default"
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    db::Table &tblGrid() { return *m_table; }   // the grid's named layouts
    const Result &result() const { return m_result; }

    // ---- handlers ----
    void btnOKClick();

private:
    void FollowCursor();
    void SaveLayout();
    void LoadLayout();

    QString m_grid, m_gridFile, m_propertiesFile, m_mode;
    TdmGridLayout m_data;
    std::unique_ptr<db::Table> m_table;
    Result m_result;
};

class TdlgGridManager : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgGridManager(const QString &grid, QWidget *parent = nullptr);
    ~TdlgGridManager() override;

    static void Execute(const QString &grid, QWidget *parent = nullptr);

    // ---- controls ----
    QTabWidget *PageControl1 = nullptr;      // "Set Default Grid", "Assign To User"
    QTableView *dbgGrid = nullptr;           // the layouts: "Grid Name", "Default"
    QPushButton *btnSetDefault = nullptr;    // "Set Default"
    QPushButton *btnDelete = nullptr;        // "Delete"
    QComboBox *cbUser = nullptr;             // users: code, description
    QComboBox *cbLayout = nullptr;           // the grid's named layouts
    QPushButton *btnUserOK = nullptr;        // "OK"
    QPushButton *btnUserDelete = nullptr;    // "Delete"
    QTableView *dbgUser = nullptr;           // "User", "Grid Name"
    QPushButton *btnClose = nullptr;         // "Close"

    db::Table &tblGrid() { return *m_grids; }
    db::Table &tblGridUser() { return *m_users; }

    // ---- handlers ----
    void btnSetDefaultClick();
    void btnDeleteClick();
    void btnUserOKClick();
    void btnUserDeleteClick();

private:
    void FillLayouts();
    void Reopen();

    QString m_grid;
    TdmGridLayout m_data;
    std::unique_ptr<db::Table> m_grids, m_users;
};
