/*
 * Edits the MAS_ACCT table in a grid with a navigator. The constructor opens the table and binds
 * both controls to it, FormClose posts a row still being typed, and the destructor unbinds the
 * controls again. The global dlgAcctCode points to the dialog made last.
 */
#include "masters/dlg_AcctCode.h"

#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guard.h"
#include "shell/dm_MMGroupAccess.h"

#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TdlgAcctCode *dlgAcctCode = nullptr;

namespace {
db::Database SharedAppConnection()
{
    // The delegating constructor calls this before any part of the dialog exists, so the exception
    // leaves nothing half built.
    if (!dmMMGroupAccess)
        throw db::DatasetError("The access data module is not open");
    return dmMMGroupAccess->CoMainMenuDBApp();
}
} // namespace

TdlgAcctCode::TdlgAcctCode(QWidget *parent) : TdlgAcctCode(SharedAppConnection(), parent) {}

TdlgAcctCode::TdlgAcctCode(db::Database app, QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgAcctCode");
    setWindowTitle("Account Code");
    m_table = std::make_unique<db::Table>(app, "MAS_ACCT");
    m_table->setObjectName("tblAcctCode");
    m_table->setIndexFieldNames("M_CODE");
    m_table->defineField("M_CODE").setDisplayLabel("Acct Code");
    m_table->defineField("M_DESC").setDisplayLabel("Description");
    m_table->open();

    auto *layout = new QVBoxLayout(this);
    navAcctCode = new TDBNavigator("navAcctCode", this);
    for (TDBNavigator::Button b : {TDBNavigator::SaveBookmark, TDBNavigator::RestoreBookmark})
        navAcctCode->button(b)->hide();
    navAcctCode->setDataSource(m_table.get());
    layout->addWidget(navAcctCode);
    dbgAcctCode = ui::makeDataGrid(this, "dbgAcctCode", *m_table,
                                   {ui::column("M_CODE", "Acct Code", 22), ui::column("M_DESC", "Description", 42)},
                                   true);
    layout->addWidget(dbgAcctCode, 1);
    setFixedClientSize(dbgAcctCode->fontMetrics().averageCharWidth() * 76, 420);
    dlgAcctCode = this;
}

TdlgAcctCode::~TdlgAcctCode()
{
    // A later dialog may have taken over the global; that one must stay registered.
    if (dlgAcctCode == this)
        dlgAcctCode = nullptr;
    // m_table is destroyed before the base class deletes the child widgets, so the grid and
    // navigator have to let go of it first.
    dbgAcctCode->setModel(nullptr);
    navAcctCode->setDataSource(nullptr);
}

void TdlgAcctCode::FormClose(bool &canClose)
{
    // a row being typed is saved as the grid saves it when left; a row the
    // database refuses keeps the dialog open
    if (m_table->inEditMode())
        canClose = ui::RunGuarded([this] { m_table->post(); });
}
