/*
 * Builds a modal editor over one code table whose name and connection the caller passes in. The
 * constructor opens the table and then binds the navigator, the grid and the time edits to it, so
 * they all work on the same current row. The creation and change times are set through the table's
 * events, and closing the dialog posts an edit still in progress. Execute is the guarded way in:
 * it builds the dialog, runs it and frees it.
 */
#include "masters/dlg_StoreDetailSet.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"
#include "shell/dm_MMGroupAccess.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TdlgStoreDetailSet::TdlgStoreDetailSet(const QString &tableName, db::Database connection, QWidget *parent)
    : ui::ModalDialog(parent)
{
    setObjectName("dlgStoreDetailSet");
    setWindowTitle("Store Detail Settings");
    // The fallback needs the access data module to exist; without it the table is given the
    // invalid connection as it stands.
    if (!connection.isValid() && dmMMGroupAccess)
        connection = dmMMGroupAccess->CoMainMenuDB();

    m_table = std::make_unique<db::Table>(connection, tableName);
    m_table->setObjectName("tblSet");
    m_table->setIndexFieldNames("M_CODE");
    // The stamps hang on the table's events, so they apply however a row is saved: from the grid,
    // the navigator or FormClose.
    m_table->onNewRecord = [this](db::Dataset &) { NewRecord(); };
    m_table->beforePost = [this](db::Dataset &) { BeforePost(); };
    m_table->open();
    // a code table without the two times is served all the same
    for (const char *name : {"M_CREATE", "M_CHANGE"})
        if (db::Field *f = m_table->findField(name))
            f->setDisplayFormat("dd/mm/yyyy hh:nn:ss");

    auto *layout = new QVBoxLayout(this);
    navSet = new TDBNavigator("navSet", this);
    navSet->setDataSource(m_table.get());
    for (TDBNavigator::Button hidden : {TDBNavigator::Refresh, TDBNavigator::SaveBookmark,
                                        TDBNavigator::RestoreBookmark})
        navSet->button(hidden)->hide();
    btnClose = ui::makeButton(this, "btnClose", "Close");
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto *top = new QHBoxLayout;
    top->addWidget(navSet);
    top->addStretch(1);
    top->addWidget(btnClose);
    layout->addLayout(top);

    dbgSet = ui::makeDataGrid(this, "dbgSet", *m_table,
                              {ui::column("M_CODE", "Code", 10), ui::column("M_DESC", "Description", 36),
                               ui::column("M_ODESC", "OtherDesc", 32)},
                              true);
    layout->addWidget(dbgSet, 1);

    auto *times = new QHBoxLayout;
    // The edit is made only when the table has the column. Otherwise edtCreate stays null, and
    // edtChange likewise below, so test these pointers before using them.
    if (m_table->findField("M_CREATE")) {
        edtCreate = ui::makeDBEdit(this, "edtCreate", *m_table, "M_CREATE");
        edtCreate->setDatasetReadOnly(true);
        times->addWidget(new QLabel("Date Create", this));
        times->addWidget(edtCreate);
    }
    if (m_table->findField("M_CHANGE")) {
        edtChange = ui::makeDBEdit(this, "edtChange", *m_table, "M_CHANGE");
        edtChange->setDatasetReadOnly(true);
        times->addWidget(new QLabel("Date Change", this));
        times->addWidget(edtChange);
    }
    times->addStretch(1);
    layout->addLayout(times);

    const int ch = fontMetrics().averageCharWidth();
    resize(ch * 96, fontMetrics().height() * 26);
}

TdlgStoreDetailSet::~TdlgStoreDetailSet()
{
    // Child widgets are deleted by the base class destructor, which runs after m_table is gone, so
    // the grid and the navigator let go of the table here.
    if (dbgSet)
        dbgSet->setModel(nullptr);
    navSet->setDataSource(nullptr);
}

void TdlgStoreDetailSet::Execute(const QString &tableName, db::Database connection, QWidget *parent)
{
    std::unique_ptr<TdlgStoreDetailSet> dlg;
    // The table is opened in the constructor, so a failure to open it ends here and no dialog is
    // shown.
    if (!ui::RunGuarded([&] { dlg = std::make_unique<TdlgStoreDetailSet>(tableName, connection, parent); }))
        return;
    dlg->exec();
}

void TdlgStoreDetailSet::NewRecord()
{
    if (db::Field *f = m_table->findField("M_CREATE"))
        f->setValue(Now());
}

void TdlgStoreDetailSet::BeforePost()
{
    if (db::Field *f = m_table->findField("M_CHANGE"))
        f->setValue(Now());
}

// A failed post keeps the dialog open, so the typed row is not lost.
void TdlgStoreDetailSet::FormClose(bool &canClose)
{
    // a row still being typed is saved, as leaving the grid saves it
    if (m_table->inEditMode() && !ui::RunGuarded([this] { m_table->post(); }))
        canClose = false;
}
