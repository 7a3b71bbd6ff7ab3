/*
 * Lets a user save, reload and administer the named layouts of one grid. Both dialogs open the
 * same filtered list through namedLayouts, keep it in a member table shown by a grid view, and
 * leave the database work on layouts to m_data. In the save and load dialog, OK settles the name,
 * runs SaveLayout or LoadLayout under ui::RunGuarded, and closes once that call has filled
 * m_result. In the manager, an action changes the database and then calls Reopen, so the lists
 * show what is stored. Both destructors detach the views before the tables go.
 */
#include "shell/Session.h"
#include "shell/dlg_SaveLoadGrid.h"

#include "platform/db/Sql.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Read from the session at the moment a layout is saved or assigned, not when the dialog opens.
QString loggedInUser()
{
    return CurrentSession().UserCode();
}

// The named layouts of a grid (the built-in one, with the empty name, is
// never listed).
std::unique_ptr<db::Table> namedLayouts(const QString &grid)
{
    auto table = std::make_unique<db::Table>(SharedApplicationConnection(), "TBL_GRID");
    // The range gives one value for an index of two fields, so it fixes T_GRID and leaves the rows
    // in T_NAME order. Range and filter are set before open, so the table opens with just this
    // grid's named rows. The caller owns the table.
    table->setObjectName("tblGrid");
    table->setIndexFieldNames("T_GRID;T_NAME");
    table->setRange({grid}, {grid});
    table->setFilter("T_NAME <> ''");
    table->setFiltered(true);
    table->open();
    return table;
}

QTableView *layoutGrid(QWidget *parent, db::Table &table)
{
    // The view works on the caller's table without owning it, so the table must live until the
    // view's model is cleared. Both callers switch editing off afterwards, which leaves the
    // Default check box as display only.
    return ui::makeDataGrid(parent, "dbgGrid", table,
                            {ui::column("T_NAME", "Grid Name", 30, ui::EditorKind::ReadOnly),
                             ui::column("T_DEFAULT", "Default", 7, ui::EditorKind::CheckBox)});
}

} // namespace

// ---- save and load ---------------------------------------------------------------------------

TdlgSaveLoadGrid::TdlgSaveLoadGrid(const QString &grid, const QString &currentName, const QString &gridFile,
                                   const QString &, const QString &propertiesFile, const QString &,
                                   const QString &mode, QWidget *parent)
    : ui::ModalDialog(parent), m_grid(grid), m_gridFile(gridFile), m_propertiesFile(propertiesFile),
      m_mode(mode.toUpper()), m_data(SharedApplicationConnection())
{
    setObjectName("dlgSaveLoadGrid");
    setWindowTitle("Save Load Grid");
    m_table = namedLayouts(grid);
    // Done before the view is built and before FollowCursor runs, so the name box starts with the
    // layout now in use when it is in the list.
    m_table->locate("T_NAME", currentName);

    auto *layout = new QVBoxLayout(this);
    dbgGrid = layoutGrid(this, *m_table);
    dbgGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(dbgGrid, 1);
    auto *row = new QGridLayout;
    lblName = ui::makeLabel(this, "lblName", "Grid Name");
    edtName = ui::makeEdit(this, "edtName", 80);
    cbDefault = ui::makeCheckBox(this, "cbDefault", "Default");
    row->addWidget(lblName, 0, 0);
    row->addWidget(edtName, 0, 1);
    row->addWidget(cbDefault, 1, 1);
    layout->addLayout(row);
    btnOK = ui::makeButton(this, "btnOK", "OK");
    btnOK->setDefault(true);
    btnCancel = makeCancelButton();
    layout->addLayout(ui::buttonRow({btnOK, btnCancel}));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    resize(420, 360);

    // The mode was upper-cased on construction, so "save" works as well. Whatever is not SAVE
    // behaves as load: the name controls are hidden and the name comes from the selected row.
    if (m_mode == "SAVE") {
        setWindowTitle("Save Grid Layout");
        // Called once by hand, because the signal connected next reports later cursor moves only.
        FollowCursor();
        connect(m_table.get(), &db::Dataset::currentRowChanged, this, [this] { FollowCursor(); });
        edtName->setFocus();
    } else {
        setWindowTitle("Load Grid Layout");
        lblName->hide();
        edtName->hide();
        cbDefault->hide();
    }
}

TdlgSaveLoadGrid::~TdlgSaveLoadGrid()
{
    // The view is a child widget, freed by the base class after the members. m_table is therefore
    // gone before the view, and the view must let go of its model here.
    if (dbgGrid)
        dbgGrid->setModel(nullptr);
}

TdlgSaveLoadGrid::Result TdlgSaveLoadGrid::Execute(const QString &grid, const QString &currentName,
                                                   const QString &gridFile, const QString &gridFile2,
                                                   const QString &propertiesFile, const QString &propertiesFile2,
                                                   const QString &mode, QWidget *parent)
{
    TdlgSaveLoadGrid dialog(grid, currentName, gridFile, gridFile2, propertiesFile, propertiesFile2, mode, parent);
    dialog.exec();
    // The outcome travels in m_result, not in exec's return value. After a cancel it still has its
    // initial state: success false and an empty name.
    return dialog.result();
}

// Copies the selected layout's name and default mark into the edit controls, so choosing a row
// offers it for overwriting. With an empty list the controls keep what the user typed.
void TdlgSaveLoadGrid::FollowCursor()
{
    if (m_table->isEmpty())
        return;
    edtName->setText(m_table->fieldByName("T_NAME").asString());
    cbDefault->setChecked(m_table->fieldByName("T_DEFAULT").asTrimmed() == "T");
}

void TdlgSaveLoadGrid::btnOKClick()
{
    const bool saving = m_mode == "SAVE";
    // A typed name is trimmed, so three blanks count as no name and give "Grid Name Blank.". When
    // loading, an empty list yields the empty name and so "Record Not Found.". Either way the
    // dialog stays open.
    const QString name = saving ? edtName->text().trimmed()
                                : (m_table->isEmpty() ? QString() : m_table->fieldByName("T_NAME").asString());
    if (name.isEmpty()) {
        ui::showError(saving ? "Grid Name Blank." : "Record Not Found.");
        return;
    }
    const bool done = ui::RunGuarded([&] {
        if (saving)
            SaveLayout();
        else
            LoadLayout();
    });
    // Both conditions are needed: a user who declines to overwrite, or a layout that can no longer
    // be read, ends the guarded call normally but leaves success false, and the dialog must then
    // stay open.
    if (done && m_result.success)
        accept();
}

void TdlgSaveLoadGrid::SaveLayout()
{
    const QString name = edtName->text().trimmed();
    // The question is put only when the name is taken, as the second operand is not evaluated
    // otherwise. The return leaves m_result untouched.
    if (m_data.Exists(m_grid, name)
        && ui::Dialogs::instance().message("Grid Name Exists.", ui::MsgType::Confirmation, ui::Yes | ui::No)
               != ui::Yes)
        return;
    // both files are read before anything is written
    const GridLayoutTexts texts{ReadLayoutFile(m_gridFile), ReadLayoutFile(m_propertiesFile)};
    m_data.Save(m_grid, name, cbDefault->isChecked(), texts, loggedInUser());
    // Set last, so an error while reading the files or saving cannot leave a success behind.
    m_result = {true, name};
}

void TdlgSaveLoadGrid::LoadLayout()
{
    const QString name = m_table->fieldByName("T_NAME").asString();
    const std::optional<GridLayoutTexts> texts = m_data.Read(m_grid, name);
    // The row may have been deleted since the list was opened; then neither file is touched and
    // the dialog stays open.
    if (!texts)
        return;
    WriteLayoutFile(m_propertiesFile, texts->properties);
    WriteLayoutFile(m_gridFile, texts->grid);
    m_result = {true, name};
}

// ---- grid manager ----------------------------------------------------------------------------

TdlgGridManager::TdlgGridManager(const QString &grid, QWidget *parent)
    : ui::ModalDialog(parent), m_grid(grid), m_data(SharedApplicationConnection())
{
    setObjectName("dlgGridManager");
    setWindowTitle("Grid Manager");
    m_grids = namedLayouts(grid);
    m_users = std::make_unique<db::Table>(SharedApplicationConnection(), "TBL_GRID_USER");
    m_users->setObjectName("tblGridUser");
    m_users->setIndexFieldNames("T_GRID;T_USER");
    // Limits the assignments to this grid and lists them in T_USER order, so locating by user
    // later finds this grid's row.
    m_users->setRange({grid}, {grid});
    m_users->open();

    auto *layout = new QVBoxLayout(this);
    PageControl1 = ui::make<QTabWidget>(this, "PageControl1");
    layout->addWidget(PageControl1, 1);

    auto *first = ui::make<QWidget>(PageControl1, "TabSheet1");
    auto *firstLayout = new QVBoxLayout(first);
    dbgGrid = layoutGrid(first, *m_grids);
    dbgGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    firstLayout->addWidget(dbgGrid, 1);
    btnSetDefault = ui::makeButton(first, "btnSetDefault", "Set Default");
    btnDelete = ui::makeButton(first, "btnDelete", "Delete");
    firstLayout->addLayout(ui::buttonRow({btnSetDefault, btnDelete}, Qt::AlignLeft));
    PageControl1->addTab(first, "Set Default Grid");

    auto *second = ui::make<QWidget>(PageControl1, "TabSheet2");
    auto *secondLayout = new QVBoxLayout(second);
    auto *choose = new QGridLayout;
    cbUser = ui::make<QComboBox>(second, "cbUser");
    cbLayout = ui::make<QComboBox>(second, "cbLayout");
    choose->addWidget(ui::makeLabel(second, "lblUser", "User"), 0, 0);
    choose->addWidget(cbUser, 0, 1);
    choose->addWidget(ui::makeLabel(second, "lblLayout", "Grid Name"), 1, 0);
    choose->addWidget(cbLayout, 1, 1);
    secondLayout->addLayout(choose);
    btnUserOK = ui::makeButton(second, "btnUserOK", "OK");
    btnUserDelete = ui::makeButton(second, "btnUserDelete", "Delete");
    secondLayout->addLayout(ui::buttonRow({btnUserOK, btnUserDelete}, Qt::AlignLeft));
    dbgUser = ui::makeDataGrid(second, "dbgUser", *m_users,
                               {ui::column("T_USER", "User", 10, ui::EditorKind::ReadOnly),
                                ui::column("T_NAME", "Grid Name", 30, ui::EditorKind::ReadOnly)});
    secondLayout->addWidget(dbgUser, 1);
    PageControl1->addTab(second, "Assign To User");

    btnClose = ui::makeButton(this, "btnClose", "Close");
    layout->addLayout(ui::buttonRow({btnClose}));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSetDefault, &QPushButton::clicked, this, [this] { btnSetDefaultClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnUserOK, &QPushButton::clicked, this, [this] { btnUserOKClick(); });
    connect(btnUserDelete, &QPushButton::clicked, this, [this] { btnUserDeleteClick(); });

    // The blank first entry, with empty data, stands for no user chosen; btnUserOKClick does
    // nothing while it is selected.
    cbUser->addItem(QString(), QString());
    for (const db::Row &r : db::rows(SharedApplicationConnection(), "Select M_Code, M_DESC From MAs_USER ORDER by M_CODE"))
        cbUser->addItem(r[0].toString() + " - " + r[1].toString(), r[0].toString());
    FillLayouts();
    resize(480, 400);
}

TdlgGridManager::~TdlgGridManager()
{
    // Both tables are members and are destroyed before the child views, so each view that was
    // created drops its model first.
    for (QTableView *v : {dbgGrid, dbgUser})
        if (v)
            v->setModel(nullptr);
}

void TdlgGridManager::Execute(const QString &grid, QWidget *parent)
{
    TdlgGridManager dialog(grid, parent);
    dialog.exec();
}

void TdlgGridManager::FillLayouts()
{
    // the chosen layout stays chosen while it exists
    const QString chosen = cbLayout->currentText();
    // Clearing also loses the selection, which is why the text was saved above. With layouts A, B
    // and C the entries are blank, A, B, C; if the chosen B is deleted, findText gives -1 and max
    // turns that into 0, the blank entry.
    cbLayout->clear();
    cbLayout->addItem(QString());
    for (int r = 0; r < m_grids->recordCount(); ++r)
        cbLayout->addItem(m_grids->rowDisplayText(r, m_grids->fieldByName("T_NAME").index()));
    cbLayout->setCurrentIndex(std::max(0, cbLayout->findText(chosen)));
}

void TdlgGridManager::Reopen()
{
    // Both tables are refreshed together, because deleting a layout also removes users' choices of
    // it. FillLayouts comes last, since it reads the refreshed m_grids.
    ui::RunGuarded([this] {
        for (db::Table *t : {m_grids.get(), m_users.get()}) {
            t->refresh();
            if (t->row() < 0)   // a list that was empty shows its first row
                t->first();
        }
        FillLayouts();
    });
}

void TdlgGridManager::btnSetDefaultClick()
{
    if (m_grids->isEmpty())
        return;
    // The name is copied before the refresh, which may move the cursor, and then used to return to
    // the same row. Reopen runs even if the change failed, so the list shows the stored state.
    const QString name = m_grids->fieldByName("T_NAME").asString();
    ui::RunGuarded([&] { m_data.SetDefault(m_grid, name); });
    Reopen();
    m_grids->locate("T_NAME", name);
}

void TdlgGridManager::btnDeleteClick()
{
    if (m_grids->isEmpty())
        return;
    if (ui::Dialogs::instance().message("Are you sure want to [ DELETE ] ?", ui::MsgType::Confirmation,
                                        ui::Yes | ui::No)
        != ui::Yes)
        return;
    const QString name = m_grids->fieldByName("T_NAME").asString();
    ui::RunGuarded([&] { m_data.Delete(m_grid, name); });
    Reopen();
}

void TdlgGridManager::btnUserOKClick()
{
    const QString user = cbUser->currentData().toString();
    const QString name = cbLayout->currentText();
    if (user.isEmpty() || name.isEmpty())
        return;
    ui::RunGuarded([&] {
        // The lookup sits inside the guard because it can fail like the write. Answering No leaves
        // only this lambda: the lists are still refreshed and the cursor goes to the user's
        // existing assignment.
        if (m_data.Assignment(user, m_grid)
            && ui::Dialogs::instance().message("User Exists.", ui::MsgType::Confirmation, ui::Yes | ui::No)
                   != ui::Yes)
            return;
        m_data.Assign(user, m_grid, name, loggedInUser());
    });
    Reopen();
    m_users->locate("T_USER", user);
}

void TdlgGridManager::btnUserDeleteClick()
{
    // Without a current row there would be no user to read below, so the first row is taken. The
    // empty check follows, as an empty list has no first row either.
    if (m_users->row() < 0)
        m_users->first();
    if (m_users->isEmpty())
        return;
    if (ui::Dialogs::instance().message("Are you sure want to [ DELETE ] user?", ui::MsgType::Confirmation,
                                        ui::Yes | ui::No)
        != ui::Yes)
        return;
    const QString user = m_users->fieldByName("T_USER").asString();
    ui::RunGuarded([&] { m_data.Unassign(user, m_grid); });
    Reopen();
}
